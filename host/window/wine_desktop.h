// A Wine desktop of the window's own, ready before the window is opened on it.
//
// Under Wine the desktop window, and with it the display driver of every window on the
// desktop, belongs to a desktop process (explorer.exe /desktop) bound to the X display it was
// started with. The first program that needs a desktop starts that process and waits for it only
// 10 seconds; when it takes longer (a heavily loaded machine), Wine makes a desktop window of its
// own with no display driver behind it, and every CreateWindow on that desktop fails for as long
// as any program uses it. A desktop shared with other programs brings more of the same: one
// started by a program without a display, one whose process belongs to a command that is ending.
// So the window makes a desktop of its own, starts its desktop process itself, as Wine would, and
// waits for it as long as it takes, before its first use of a desktop. The desktop process runs
// in the command's job and ends with it. The desktop is as large as Wine's record of the
// screen, which the desktop process is made to read afresh from its X display (a record kept
// from a display-less program or another screen would make it smaller); the window still holds
// its zoom to the desktop's size, since no part of it past the desktop is drawn (zoom_fit.h).
#pragma once

#include <string>
#include <utility>

#include "common/result.h"
#include "common/win32_handle.h"

namespace host {

/// The window's own desktop process while the window uses its desktop. Ends with it: asked to
/// close as Wine asks an unused desktop's process, and stopped when it has not ended within a
/// few seconds. So the window's command leaves none behind, and a later window in the same Wine
/// prefix never meets one still going away.
class WineDesktop {
 public:
  WineDesktop() = default;  // outside Wine, where the desktop always exists: none
  explicit WineDesktop(Win32Handle process) : process_(std::move(process)) {}
  WineDesktop(WineDesktop&&) = default;
  WineDesktop& operator=(WineDesktop&&) = delete;
  ~WineDesktop();

 private:
  Win32Handle process_;
};

/// Why no window opens on a display whose desktop has no display driver, in words.
inline constexpr const char* kNoDisplayDriver =
    "no display driver (Wine could not open that display: no X server there, or one that refuses this user)";

/// Under Wine: the calling thread moves to a new desktop of this process's own, whose desktop
/// process has been started and has come up, waited for up to `limitSeconds`, with a display
/// driver: a desktop whose process could not open the display is given up for a new one, a few
/// times. Fails when none can be made, comes up in that time or has a driver. Call on the thread that makes the window,
/// before anything on it uses a desktop (GetDesktopWindow, RegisterClass, CreateWindow), and
/// keep what it returns until the window is gone. `display` (DISPLAY) names the X display in
/// the failure that its desktop process could not open it.
Result<WineDesktop> useOwnWineDesktop(int limitSeconds, const std::string& display);

}  // namespace host
