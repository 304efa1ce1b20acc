// Wine's desktop, made ready before a window is opened on it.
//
// Under Wine the desktop window, and with it the display driver of every window on the
// desktop, belongs to a desktop process (explorer.exe /desktop). The first program that needs the
// desktop starts that process and waits for it only 10 seconds; when it takes longer (a heavily
// loaded machine), Wine makes a desktop window of its own with no display driver behind it, and
// every CreateWindow on that desktop fails for as long as any program uses it. The window verb
// therefore starts the desktop process itself, as Wine would, and waits for it as long as it
// takes, before its first use of the desktop.
#pragma once

#include <string>

namespace cli {

/// Under Wine: the desktop process of this Wine server runs and has come up (the one already
/// running, else one started now), waited for up to `limitSeconds`. False and the reason when it
/// does not come up in that time. True at once outside Wine, where the desktop always exists.
/// Call before anything in this process uses the desktop (GetDesktopWindow, RegisterClass,
/// CreateWindow).
bool waitForWineDesktop(int limitSeconds, std::string& error);

}  // namespace cli
