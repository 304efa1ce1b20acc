// The window's own Wine desktop and its desktop process (wine_desktop.h).
#include <windows.h>

#include <string>
#include <utility>

#include "common/child_process.h"
#include "common/error_words.h"
#include "window/wine_desktop.h"

namespace host {
namespace {

/// How long the desktop process gets to end once asked to, and then once stopped. In a Wine
/// prefix made minutes before, it often takes longer than the first to end by itself.
constexpr DWORD kDesktopCloseMs = 1000;
constexpr DWORD kDesktopStopMs = 2000;
/// Desktops tried before the window gives up on a display that no desktop process could use.
constexpr int kDesktopAttempts = 4;
/// The pause before a new try: a display that failed a desktop process may be busy for a moment.
constexpr DWORD kDesktopRetryMs = 500;

bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

/// The desktop process for the desktop `name` of the window station WinSta0, started the way
/// Wine starts one for the first program that needs a desktop: the same command line and folder,
/// this process's environment (its DISPLAY names the X server), and no standard handles, so it
/// holds none of the caller's output open.
Result<ChildProcess> startDesktopProcess(const std::string& name) {
  return startProcess({.args = {"C:\\windows\\system32\\explorer.exe", "/desktop"},
                             .folder = "C:\\windows\\system32",
                             .desktop = "WinSta0\\" + name,
                             .standardHandles = StandardHandles{}});
}

/// Waits until the desktop process `process` is idle: it has made the desktop window and waits
/// for its messages. This is Wine's own sign that a desktop is ready, waited for here without
/// Wine's 10 s limit. Until the new process has set itself up there is nothing to wait on, and
/// Wine says so at once (WAIT_FAILED): the wait is tried again while the process runs, for no
/// window may be opened before the desktop's own (a window opened then makes Wine start a
/// second desktop process, which fails the window). A desktop process that ended instead could
/// not open the display, and the desktop has no display driver.
Result<void> desktopCameUp(HANDLE process, int limitSeconds, const std::string& display) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limitSeconds) * 1000;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD waited = WaitForInputIdle(process, left);
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
      DWORD status = 0;
      GetExitCodeProcess(process, &status);
      return fail("gaugehost window: cannot open the display " + display +
                        ": Wine's desktop process explorer.exe could not open it and ended (exit status " +
                        std::to_string(status) + "), so there is no display driver");
    }
    if (waited == 0) return success();
    if (waited == WAIT_TIMEOUT || left == 0)
      return fail("gaugehost window: Wine's desktop process explorer.exe did not come up within " +
                        std::to_string(limitSeconds) + " s");
    Sleep(20);
  }
}

/// Whether the desktop process could give the thread's desktop a display driver, as Wine's
/// programs look it up before their first window: the desktop window names its display device
/// by a GUID (an atom in its property "__wine_display_device_guid"), under whose key the
/// process wrote either the driver it loaded, GraphicsDriver, or why it loaded none,
/// DriverError. True unless DriverError stands there (when nothing can be read, CreateWindow
/// says what it finds). Reads only: no display driver is loaded here.
bool desktopHasDriver() {
  const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(
      GetPropA(GetDesktopWindow(), "__wine_display_device_guid")));
  char guid[64] = {};
  if (!atom || !GlobalGetAtomNameA(atom, guid, sizeof guid)) return true;
  std::string id = guid;
  if (!id.empty() && id.front() == '{') id = id.substr(1, id.size() - 2);
  const std::string key = "System\\CurrentControlSet\\Control\\Video\\{" + id + "}\\0000";
  HKEY device = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &device) != ERROR_SUCCESS) return true;
  const bool driver = RegQueryValueExA(device, "GraphicsDriver", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  const bool error = RegQueryValueExA(device, "DriverError", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(device);
  return driver || !error;
}

/// Makes Wine read the screen afresh for the desktop to come. Wine keeps its record of the
/// screens (their sizes, the desktop's with them) under the volatile key HARDWARE\DEVICEMAP\VIDEO
/// and refreshes it from the display driver only when the key is missing (a new Wine server)
/// or the X server reports a change: a record made by a program without a display (Wine's
/// stand-in screen of 1024 x 768) or on another screen stays while the server runs, and sizes
/// every desktop made meanwhile. With the key gone, the desktop process rebuilds the record
/// from its X display before it sizes the desktop.
void forgetWineScreenRecord() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\VIDEO"); }

/// One try: a new desktop of this thread's own, its desktop process started and come up.
Result<ChildProcess> makeDesktop(int limitSeconds, const std::string& display) {
  // Wine hands out process ids again as soon as a process ends, and a desktop of an earlier
  // window whose process had this id may still be going away: the name is this window's alone.
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::string name = "gaugehost-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(now.QuadPart);
  const HDESK own = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!own || !SetThreadDesktop(own))
    return fail("gaugehost window: cannot make a Wine desktop of its own: " + lastErrorWords());
  auto desktop = startDesktopProcess(name);
  if (!desktop)
    return fail("gaugehost window: cannot start Wine's desktop process explorer.exe: " +
                      desktop.reason());
  if (const auto up = desktopCameUp(desktop->process.get(), limitSeconds, display); !up) return up.failure();
  return desktop;
}

}  // namespace

WineDesktop::~WineDesktop() {
  if (!process_) return;
  const HWND desktop = GetDesktopWindow();
  if (desktop) PostMessageA(desktop, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.get(), kDesktopCloseMs) == WAIT_OBJECT_0) return;
  TerminateProcess(process_.get(), 1);
  WaitForSingleObject(process_.get(), kDesktopStopMs);
}

Result<WineDesktop> useOwnWineDesktop(int limitSeconds, const std::string& display) {
  if (!underWine()) return WineDesktop();
  // A desktop process may come up without the display (on a loaded machine its connection to
  // the X server can fail), and every window on its desktop would then fail. Its record says
  // so before this process loads a driver of its own: such a desktop is left for a new one.
  for (int attempt = 0; attempt < kDesktopAttempts; ++attempt) {
    if (attempt > 0) Sleep(kDesktopRetryMs);
    forgetWineScreenRecord();
    auto made = makeDesktop(limitSeconds, display);
    if (!made) return made.failure();
    // A desktop given up ends as every other: its process asked to close, then stopped.
    WineDesktop desktop(std::move(made->process));
    if (desktopHasDriver()) return desktop;
  }
  return fail("gaugehost window: cannot open a window on display " + display + ": " + kNoDisplayDriver);
}

}  // namespace host
