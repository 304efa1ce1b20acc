// The supervising command's own look at where the worker runs. Module code may write anything on
// the board, the depth, the waits and the steps, so the board alone cannot tell the command that
// a module call is still running. The thread that makes the worker's module calls can be seen
// from outside: at every look the command holds that thread for a moment and reads its
// instruction pointer, and the system says which image holds it. Module code that loops is found
// in its module's image at every look; a sound gauge, whose calls take microseconds, never is
// for long: the worker spends its time in the host's code and the system's between calls. So a
// thread that is found in a gauge module's image at every look for the call limit is in a module
// call that has not returned, whatever the board says.
//
// This is built from what Wine does as Windows does: SuspendThread and GetThreadContext on a
// thread of another process (the context of a thread inside a system call is the one it entered
// the call with), VirtualQueryEx and GetMappedFileNameA for the image. A loop that module code
// runs inside a system function it found for itself shows as the system's code, and is timed by
// the board and the overall limit only. The looks run on a thread of their own: a look that
// the system keeps waiting counts as no sighting, and the command goes on watching.
//
// One hazard is Wine's own: a thread that raises a debug trap (int1, 0xF1) asks the system for
// its own debug registers while handling it, and if a hold from outside is pending at that
// instant, it waits for itself to answer that hold, which it cannot do until the trap is
// handled: the worker never moves again. The instant lasts as long as the system takes to
// answer the trap's own question, up to milliseconds on a busy machine. So the command looks
// on a steady clock of its own, never at the moments the worker writes (those are when module
// calls begin), and not at all in the first half time limit after the worker is up, when the
// first module calls run: a trap there is never met by a look, and one later meets a look only
// by rare chance. (The worker is then still stopped for time, and its module call named.)
#pragma once

#include <cstdint>
#include <string>

#include "common/win32_handle.h"
#include "worker/board_names.h"

namespace host {

class ModuleCodeWatch {
 public:
  /// Watches `thread` of `process` (the worker's first thread, which runs its verb and every
  /// module call); names files by `files`. An empty thread handle watches nothing.
  ModuleCodeWatch(void* process, Win32Handle thread, const KnownModuleFiles& files);
  ~ModuleCodeWatch();
  ModuleCodeWatch(const ModuleCodeWatch&) = delete;
  ModuleCodeWatch& operator=(const ModuleCodeWatch&) = delete;

  /// Looks where the thread is, at `nowMs` (GetTickCount64's clock).
  void look(uint64_t nowMs);
  /// How long every look has found the thread in a gauge module's image, from the first look of
  /// that unbroken run to the latest; 0 when the latest look found it elsewhere.
  uint64_t inModuleCodeMs() const;
  /// Whether the latest look found the thread in a gauge module's image.
  bool inModuleCode() const { return inModule_; }
  /// The module file whose image the latest look found the thread in, when it is one the command
  /// handed the worker; "" otherwise.
  const std::string& file() const { return file_; }

 private:
  const KnownModuleFiles& files_;
  struct Looker* looker_ = nullptr;  // the thread that looks (module_code_watch.cpp); null: none
  Win32Handle lookerThread_;  // waited for when the watch ends
  bool pending_ = false;  // a look asked for has not answered yet
  bool inModule_ = false;
  uint64_t since_ = 0, latest_ = 0;
  std::string file_;
};

}  // namespace host
