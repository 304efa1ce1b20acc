// The one listener to module calls.
#include "common/module_calls.h"

namespace host {
namespace {
// Borrowed, not copied: the listener must outlive its registration, and all three of its functions
// must be set, since only this pointer is tested before a call.
const ModuleCallListener* listener = nullptr;
}

void setModuleCallListener(const ModuleCallListener* value) { listener = value; }

void enteringModuleCode(const char* file, const char* what) {
  if (listener) listener->entering(file, what);
}

void leftModuleCode() {
  if (listener) listener->left();
}

WaitingOutsideModuleCode::WaitingOutsideModuleCode() {
  if (listener) listener->waiting(true);
}

WaitingOutsideModuleCode::~WaitingOutsideModuleCode() {
  if (listener) listener->waiting(false);
}

}  // namespace host
