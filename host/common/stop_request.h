// A request from outside to stop: Ctrl+C on the terminal, or SIGINT, SIGTERM or SIGHUP sent to
// the command (its Wine runner, wine-run.sh, passes each on to the program as Ctrl+C). The
// request is an event that the command and its worker share: the command makes it and hands it
// down to the worker it starts, so a signal that reaches only the command stops both. Whoever
// waits (a message loop, the supervisor, a long recording) looks at it and ends in its own
// words, leaving nothing half-done.
#pragma once

namespace host {

/// Starts listening: from then on Ctrl+C no longer ends the process at once but sets the
/// request. In a worker, the request is the one its command made; otherwise a new one.
void listenForStopRequests();

/// A stop has been asked for.
bool stopRequested();

/// The request as a waitable Win32 event (a HANDLE), or null before listenForStopRequests().
void* stopRequestEvent();

/// Asks for a stop from inside, as Ctrl+C does (a window closed by its user, a test).
void requestStop();

/// The exit status of a command stopped on request: 128 + SIGINT, as a shell reports a program
/// that SIGINT ended.
inline constexpr int kStoppedOnRequestStatus = 130;

/// The environment variable that hands the request down to a worker.
inline constexpr const char* kStopRequestVariable = "GAUGEHOST_STOP_REQUEST";

}  // namespace host
