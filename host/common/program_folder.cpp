// Where the running program lies.
#include "common/program_folder.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace host {

// Takes the executable's full name and cuts it at the last separator. A result that fills the
// buffer may be truncated, so it counts as unknown and gives ".".
std::string programFolder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string path = length > 0 && length < sizeof self ? std::string(self, length) : std::string();
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace host
