// Command lines and the start of a child process (child_process.h).
#include "common/child_process.h"

#include <windows.h>

#include "common/error_words.h"

namespace host {

// Turns an argv into a Windows command line and starts a child process from it, with control over
// the handles the child inherits. commandLine quotes each argument so that the child's runtime
// splits the line back into the same argv, and startProcess feeds that line to CreateProcessA. An
// InheritedHandles object holds the optional handle list and has to outlive that call. The caller
// gets a ChildProcess that owns the process handle, and the thread handle too while the child is
// suspended.
std::string quotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  // Counts backslashes not yet written, since how many to write depends on what follows. Before a
  // double quote one backslash becomes three, two for itself and one for the quote; before any
  // other character it stays one.
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a double quote escape each other, and one more escapes the quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string commandLine(const std::vector<std::string>& args) {
  if (args.empty()) return "";
  std::string line = "\"" + args[0] + "\"";
  for (size_t i = 1; i < args.size(); ++i) line += " " + quotedArgument(args[i]);
  return line;
}

void ChildProcess::resume() {
  // Nothing to do for a child that was not started suspended or was already resumed: its thread
  // handle is closed, so a second call is harmless.
  if (!thread) return;
  ResumeThread(thread.get());
  thread.close();
}

namespace {

/// The attribute list that limits what a child inherits to `handles`; empty when none is
/// asked for. Owns its storage; `get` is null for none.
class InheritedHandles {
 public:
  explicit InheritedHandles(const std::vector<void*>& handles) : handles_(handles) {
    if (handles_.empty()) return;
    SIZE_T size = 0;
    // This first call is expected to fail; it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                  handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      list_ = list;
  }
  ~InheritedHandles() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  // A copy would hold a pointer into the other object's storage, and both destructors would delete
  // the same list.
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  /// Asked for, and could not be made.
  bool failed() const { return !handles_.empty() && !list_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  // Kept as a member because the attribute list refers to this array rather than copying it, so it
  // must live as long as the list.
  std::vector<void*> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

Result<ChildProcess> startProcess(const ProcessStart& start) {
  // CreateProcessA wants both as writable strings.
  std::string line = commandLine(start.args);
  std::string desktop = start.desktop;
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  if (!desktop.empty()) startup.StartupInfo.lpDesktop = desktop.data();
  if (start.standardHandles) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = start.standardHandles->input;
    startup.StartupInfo.hStdOutput = start.standardHandles->output;
    startup.StartupInfo.hStdError = start.standardHandles->error;
  }
  std::vector<void*> only;
  for (void* handle : start.inheritOnly)
    if (handle) only.push_back(handle);
  // Without inheritHandles the list is left empty, as nothing is inherited anyway. If inheritOnly
  // holds only nulls, the list is empty too and no limit applies.
  const InheritedHandles inherited(start.inheritHandles ? only : std::vector<void*>{});
  if (inherited.failed()) return fail(lastErrorWords());
  startup.lpAttributeList = inherited.get();
  const DWORD flags = (start.suspended ? CREATE_SUSPENDED : 0) | (start.noWindow ? CREATE_NO_WINDOW : 0) |
                      (inherited.get() ? EXTENDED_STARTUPINFO_PRESENT : 0);
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(start.program.empty() ? nullptr : start.program.c_str(), line.data(), nullptr,
                      nullptr, start.inheritHandles, flags, nullptr,
                      start.folder.empty() ? nullptr : start.folder.c_str(), &startup.StartupInfo, &started))
    return fail(lastErrorWords());
  ChildProcess child{.process = Win32Handle(started.hProcess), .thread = Win32Handle(started.hThread)};
  // Closing the thread handle of a running child does not affect the thread; it makes a later
  // resume do nothing.
  if (!start.suspended) child.thread.close();
  return child;
}

}  // namespace host
