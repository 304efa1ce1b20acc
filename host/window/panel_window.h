// The live panel in a window of its own: plain Win32, GDI and a DIB section. The window's
// client area is the panel's size and shows exactly the picture that the live panel composes
// (live_panel.h): the window only copies it into its DIB section and blits it.
//
// Frames run at the display's refresh rate (60 a second when the display names none) while
// anything may move: a profile playing, a knob held under the mouse, a variable just changed;
// once a frame comes out like the one before and nothing else moves, no frame runs and nothing
// is redrawn until the next input.
//
// Mouse: over a gauge the cursor is the one its mouse areas name (the child's code under the
// pointer, else the parent's): code 5 the up-down arrows (IDC_SIZENS), any other code the hand,
// -1 the arrow. The title bar is the status line: the parent area's help number and cursor
// code, the variables, which of them the keys change. A press in a child area calls its mouse
// function as --click does; holding the button, every move calls it again with the new point
// (relative to the same area, even outside it) so a knob follows the pointer.
//
// Keys: Tab / Shift+Tab choose a variable (135, 154, 147, 148, 128, 130); Up / Down step it,
// Page Up / Page Down ten steps; Escape closes the window.
#pragma once

#include <string>

#include "common/result.h"
#include "drawing/live_panel.h"
#include "files/profile_file.h"

namespace cli {

/// How the window spent its time, for the benchmark.
struct WindowStats {
  long frames = 0;  // frames run (every gauge's Update and Draw)
  long redrawn = 0;  // frames whose picture changed and was blitted
  double seconds = 0;  // from the window's opening until it was asked to close
  int refresh = 0;  // frames a second while anything moves
};

/// Runs the window until it is closed, each way alike: Escape, the close box or the window
/// manager's close, its X window destroyed by another program, or a stop asked for (Ctrl+C, a
/// signal to the command, host::requestStop). `profile` (may be null) plays once from the
/// window's opening, in real time. Prints each mouse call and each gauge's fault
/// as it happens. Returns how the window spent its time; fails when no window can be opened.
host::Result<WindowStats> runPanelWindow(host::LivePanel& panel,
                                         const host::Profile* profile,
                                         const std::string& title);

}  // namespace cli
