// The window's own Wine desktop and its desktop process (wine_desktop.h).
#include <windows.h>

#include "window/wine_desktop.h"

namespace cli {
namespace {

bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

/// The desktop process for the desktop `name` of the window station WinSta0, started the way
/// Wine starts one for the first program that needs a desktop: the same command line and folder,
/// this process's environment (its DISPLAY names the X server), and no standard handles, so it
/// holds none of the caller's output open. Null if it cannot be started.
HANDLE startDesktopProcess(const std::string& name) {
  char commandLine[] = "\"C:\\windows\\system32\\explorer.exe\" /desktop";
  std::string desktop = "WinSta0\\" + name;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = desktop.data();
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                      "C:\\windows\\system32", &startup, &started))
    return nullptr;
  CloseHandle(started.hThread);
  return started.hProcess;
}

std::string windowsError(const std::string& what) {
  return "gaugehost window: " + what + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool useOwnWineDesktop(int limitSeconds, std::string& error) {
  if (!underWine()) return true;
  const std::string name = "gaugehost-" + std::to_string(GetCurrentProcessId());
  const HDESK own = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!own || !SetThreadDesktop(own)) {
    error = windowsError("cannot make a Wine desktop of its own");
    return false;
  }
  const HANDLE process = startDesktopProcess(name);
  if (!process) {
    error = windowsError("cannot start Wine's desktop process explorer.exe");
    return false;
  }
  // Idle: the desktop process has made the desktop window and waits for its messages. This is
  // Wine's own sign that a desktop is ready, waited for here without Wine's 10 s limit. A
  // desktop process that ended instead leaves the reason to the window's own opening.
  const DWORD waited = WaitForInputIdle(process, static_cast<DWORD>(limitSeconds) * 1000);
  CloseHandle(process);
  if (waited == WAIT_TIMEOUT) {
    error = "gaugehost window: Wine's desktop process explorer.exe did not come up within " +
            std::to_string(limitSeconds) + " s";
    return false;
  }
  return true;
}

}  // namespace cli
