// Command lines and the start of a child process (child_process.h).
#include "common/child_process.h"

#include <windows.h>

#include "common/error_words.h"

namespace host {

// Builds a command line out of separate arguments and starts a program with it. startProcess has
// commandLine join the arguments, and commandLine passes each one after the program through
// quotedArgument. The handles that CreateProcessA returns go straight into a ChildProcess, which
// keeps the thread handle only for a suspended child, until resume.
std::string quotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    // Held back and counted, because how many to write depends on what follows: one before a
    // double quote becomes 1 * 2 + 1 = 3, one before a letter stays one.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a double quote escape each other, and one more escapes the quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // A run at the end stands before the closing quote; undoubled, its last backslash would escape
  // that quote.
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
  // Empty for a child already running, so a second call does nothing.
  if (!thread) return;
  ResumeThread(thread.get());
  thread.close();
}

Result<ChildProcess> startProcess(const ProcessStart& start) {
  // CreateProcessA wants both as writable strings.
  std::string line = commandLine(start.args);
  std::string desktop = start.desktop;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!desktop.empty()) startup.lpDesktop = desktop.data();
  if (start.standardHandles) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = start.standardHandles->input;
    startup.hStdOutput = start.standardHandles->output;
    startup.hStdError = start.standardHandles->error;
  }
  const DWORD flags = (start.suspended ? CREATE_SUSPENDED : 0) | (start.noWindow ? CREATE_NO_WINDOW : 0);
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(start.program.empty() ? nullptr : start.program.c_str(), line.data(), nullptr,
                      nullptr, start.inheritHandles, flags, nullptr,
                      start.folder.empty() ? nullptr : start.folder.c_str(), &startup, &started))
    return fail(lastErrorWords());
  ChildProcess child{.process = Win32Handle(started.hProcess), .thread = Win32Handle(started.hThread)};
  if (!start.suspended) child.thread.close();
  return child;
}

}  // namespace host
