// The shared stop request (stop_request.h).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/stop_request.h"

namespace host {
namespace {

HANDLE request = nullptr;

BOOL WINAPI onConsoleEvent(DWORD) {
  // Every console event (Ctrl+C, Ctrl+Break, the console closing) is a request to stop; the
  // process ends by itself once whoever waits has seen it.
  if (request) SetEvent(request);
  return TRUE;
}

/// The command's request, inherited, from the handle value in the environment; null when this
/// process was not handed one.
HANDLE inheritedRequest() {
  char text[32] = {};
  const DWORD length = GetEnvironmentVariableA(kStopRequestVariable, text, sizeof text);
  if (length == 0 || length >= sizeof text) return nullptr;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end != 0 || value == 0) return nullptr;
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  // A value that names no handle of this process is no request.
  return WaitForSingleObject(handle, 0) != WAIT_FAILED ? handle : nullptr;
}

}  // namespace

void listenForStopRequests() {
  if (request) return;
  request = inheritedRequest();
  if (!request) {
    SECURITY_ATTRIBUTES inherited{.nLength = sizeof inherited, .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
    request = CreateEventA(&inherited, TRUE, FALSE, nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%lX",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(request)));
    if (request) SetEnvironmentVariableA(kStopRequestVariable, text);
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopRequested() { return request && WaitForSingleObject(request, 0) == WAIT_OBJECT_0; }

void* stopRequestEvent() { return request; }

void requestStop() {
  if (request) SetEvent(request);
}

}  // namespace host
