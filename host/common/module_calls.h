// Who is told of every call into module code. The stand-in host runs module code in two places:
// the module's entry point (when the loader maps and unmaps it) and the guarded calls of a gauge
// run. A worker process listens so that the command supervising it always knows which module
// call is running, and that the worker is making progress; with no listener the host runs as a
// library and nobody is told.
#pragma once

namespace host {

/// Both functions run in host code outside the module call, allocate nothing and return
/// quickly; `what` is the routine, callback or function ("Install", "entry point",
/// "value callback of NeedleElement[1]"), `file` the module's file name.
struct ModuleCallListener {
  void (*entering)(const char* file, const char* what);
  void (*left)();
  /// The host begins (true) or ends (false) a stretch of its own code that may wait long, and
  /// is meant to: a window that waits for the user and talks to the display, a tool it
  /// started. Such stretches nest; module calls made inside one are told as ever.
  void (*waiting)(bool waiting);
};

/// nullptr: nobody listens (the default).
void setModuleCallListener(const ModuleCallListener* listener);

/// Told by the host around each module call.
void enteringModuleCode(const char* file, const char* what);
void leftModuleCode();

/// Marks a meant wait of the host's own while it lives (see ModuleCallListener::waiting).
class WaitingOutsideModuleCode {
 public:
  WaitingOutsideModuleCode();
  ~WaitingOutsideModuleCode();
  WaitingOutsideModuleCode(const WaitingOutsideModuleCode&) = delete;
  WaitingOutsideModuleCode& operator=(const WaitingOutsideModuleCode&) = delete;
};

}  // namespace host
