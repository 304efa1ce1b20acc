// Wine's desktop process, started and waited for (wine_desktop.h).
#include <windows.h>
#include <tlhelp32.h>

#include "wine_desktop.h"

namespace cli {
namespace {

bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

/// The desktop process that this Wine server runs already, opened for waiting; null if none.
HANDLE runningDesktopProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  HANDLE process = nullptr;
  for (BOOL more = Process32First(snapshot, &entry); more && !process;
       more = Process32Next(snapshot, &entry))
    if (lstrcmpiA(entry.szExeFile, "explorer.exe") == 0)
      process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
  CloseHandle(snapshot);
  return process;
}

/// The desktop process started the way Wine starts it for the first program that needs it: the
/// same command line and folder, this process's environment (its DISPLAY names the X server),
/// and no standard handles, so it holds none of the caller's output open.
HANDLE startDesktopProcess() {
  char commandLine[] = "\"C:\\windows\\system32\\explorer.exe\" /desktop";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                      "C:\\windows\\system32", &startup, &started))
    return nullptr;
  CloseHandle(started.hThread);
  return started.hProcess;
}

}  // namespace

bool waitForWineDesktop(int limitSeconds, std::string& error) {
  if (!underWine()) return true;
  // Two gaugehost windows opening at once look for the desktop process one after the other, so
  // the second finds the one the first started instead of starting another.
  const HANDLE lock = CreateMutexA(nullptr, FALSE, "Local\\gaugehost.wine-desktop");
  if (lock) WaitForSingleObject(lock, INFINITE);
  HANDLE desktop = runningDesktopProcess();
  if (!desktop) desktop = startDesktopProcess();
  if (lock) {
    ReleaseMutex(lock);
    CloseHandle(lock);
  }
  if (!desktop) {
    error = "gaugehost window: cannot start Wine's desktop process explorer.exe (Windows error " +
            std::to_string(GetLastError()) + ")";
    return false;
  }
  // Idle: the desktop process has made the desktop window and waits for its messages. This is
  // Wine's own sign that the desktop is ready, waited for here without Wine's 10 s limit. A
  // desktop process that ended instead leaves the reason to the window's own opening.
  const DWORD waited = WaitForInputIdle(desktop, static_cast<DWORD>(limitSeconds) * 1000);
  CloseHandle(desktop);
  if (waited == WAIT_TIMEOUT) {
    error = "gaugehost window: Wine's desktop process explorer.exe did not come up within " +
            std::to_string(limitSeconds) + " s";
    return false;
  }
  return true;
}

}  // namespace cli
