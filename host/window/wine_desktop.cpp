// The window's own Wine desktop and its desktop process (wine_desktop.h).
#include <windows.h>

#include <string>

#include "common/child_process.h"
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
/// holds none of the caller's output open.
host::Result<host::ChildProcess> startDesktopProcess(const std::string& name) {
  return host::startProcess({.args = {"C:\\windows\\system32\\explorer.exe", "/desktop"},
                             .folder = "C:\\windows\\system32",
                             .desktop = "WinSta0\\" + name,
                             .standardHandles = host::StandardHandles{}});
}

std::string windowsError(const std::string& what) {
  return "gaugehost window: " + what + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

host::Result<void> useOwnWineDesktop(int limitSeconds) {
  if (!underWine()) return host::success();
  // Wine hands out process ids again as soon as a process ends, and a desktop of an earlier
  // window whose process had this id may still be going away: the name is this window's alone.
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::string name = "gaugehost-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(now.QuadPart);
  const HDESK own = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!own || !SetThreadDesktop(own)) return host::fail(windowsError("cannot make a Wine desktop of its own"));
  const auto desktop = startDesktopProcess(name);
  if (!desktop)
    return host::fail("gaugehost window: cannot start Wine's desktop process explorer.exe (" +
                      desktop.reason() + ")");
  // Idle: the desktop process has made the desktop window and waits for its messages. This is
  // Wine's own sign that a desktop is ready, waited for here without Wine's 10 s limit. Until
  // the new process has set itself up there is nothing to wait on, and Wine says so at once
  // (WAIT_FAILED): the wait is tried again while the process runs, for no window may be opened
  // before the desktop's own (a window opened then makes Wine start a second desktop process,
  // which fails the window). A desktop process that ended instead leaves the reason to the
  // window's own opening.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limitSeconds) * 1000;
  HANDLE process = desktop->process.get();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD waited = WaitForInputIdle(process, left);
    if (waited == 0) break;
    if (waited == WAIT_TIMEOUT || left == 0)
      return host::fail("gaugehost window: Wine's desktop process explorer.exe did not come up within " +
                        std::to_string(limitSeconds) + " s");
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) break;
    Sleep(20);
  }
  return host::success();
}

}  // namespace cli
