// The live panel in a window of its own: plain Win32, GDI and a DIB section. The window's
// client area is always the zoom (1x to 4x) times the panel's size and shows exactly the
// picture that the live panel composes (live_panel.h), every pixel as a zoom x zoom block of
// copies: the window only copies it into its DIB section and blits it. The window has no sizing
// border; the keys choose the zoom, held to the largest whose window fits the screen's work
// area, and the window's size follows; the window is kept on the screen (zoom_fit.h).
//
// Frames run at the display's refresh rate (60 a second when the display names none) while
// anything may move: a profile playing, a knob held under the mouse, a variable just changed;
// once a frame comes out like the one before and nothing else moves, no frame runs and nothing
// is redrawn until the next input.
//
// Mouse: a point of the client area goes to the panel's pixel that its block copies. Over a
// gauge the cursor is the one its mouse areas name (the child's code under the pointer, else the
// parent's): code 5 the up-down arrows (IDC_SIZENS), any other code the hand, -1 the arrow. A
// press in a child area calls its mouse function as --click does; holding the button, every move
// calls it again with the new point (relative to the same area, even outside it) so a knob
// follows the pointer. While a knob is held the variables it moved are the user's: the profile
// sets them again after the release.
//
// The title bar is the status line: the gauge under the pointer, its parent area's help number
// and cursor code, and the tokens it reads by name, raw value and what the gauge shows of it
// (token_readings.h); the variable the keys change; the profile's time; the zoom; the latest
// picture saved.
//
// Keys: Tab / Shift+Tab choose a variable (135, 154, 147, 148, 128, 130); Up / Down step it,
// Page Up / Page Down ten steps; Space pauses and resumes the profile, R or Home restarts it
// (a paused one stays paused, at 0 s); 1 to 4 choose the zoom, + and - change it by one;
// S saves what the window shows as PANEL-N.png beside the panel file (saved_picture.h);
// Escape closes the window.
#pragma once

#include <string>

#include "common/result.h"
#include "files/profile_file.h"
#include "panel/live_panel.h"

namespace host {

/// How the window spent its time, for the benchmark.
struct WindowStats {
  long frames = 0;  // frames run (every gauge's Update and Draw)
  long redrawn = 0;  // frames whose picture changed and was blitted
  double seconds = 0;  // from the window's opening until it was asked to close
  int refresh = 0;  // frames a second while anything moves
};

/// Runs the window until it is closed, each way alike: Escape, the close box or the window
/// manager's close, its X window destroyed by another program, or a stop asked for (Ctrl+C, a
/// signal to the command, requestStop). `profile` (may be null) plays once from the
/// window's opening, in real time. Prints each mouse call, each key's change (a variable, the
/// profile, the zoom) and each gauge's fault as it happens. Returns how the window spent its
/// time; fails when no window can be opened.
/// `panelFile` names the panel file, beside which the S key saves the window's picture.
Result<WindowStats> runPanelWindow(LivePanel& panel,
                                         const Profile* profile,
                                         const std::string& title,
                                         const std::string& panelFile);

}  // namespace host
