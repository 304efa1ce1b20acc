// Starting another program. Every process the host starts (the worker, Wine's desktop process,
// the shell that starts the GIF writer) is started by startProcess from the argv it is to see: the
// command line is written by the rules by which the child's C runtime (or Wine, for a Linux
// program) splits it back up, so that every argument arrives unchanged, spaces, double quotes
// and backslashes included.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/win32_handle.h"

namespace host {

/// One argument after the program on a command line: as it is when it is not empty and holds
/// no space, tab, line break or double quote; else in double quotes, with a backslash before
/// each double quote it holds and the backslashes that come right before a double quote (one
/// of its own or the closing one) doubled. Other backslashes stand for themselves.
std::string quotedArgument(const std::string& argument);

/// The command line of `args`: args[0], the program, in double quotes and taken literally, as
/// Windows reads a program's name (a file name holds no double quote); then each further
/// argument by quotedArgument, one space before each.
std::string commandLine(const std::vector<std::string>& args);

/// The standard input, output and error a child starts with: handles it inherits (inheritable
/// ones, which stay the caller's), or null for none.
struct StandardHandles {
  void* input = nullptr;
  void* output = nullptr;
  void* error = nullptr;
};

/// A program to start and how.
struct ProcessStart {
  /// The child's argv, the program first.
  std::vector<std::string> args;
  /// The program file; "" to find args[0] the way Windows finds a command line's program.
  std::string program = {};
  /// The child's current folder; "" for this process's.
  std::string folder = {};
  /// The window station and desktop the child runs on ("WinSta0\\name"); "" for this process's.
  std::string desktop = {};
  /// The child's standard handles; none given: those the system gives a child by default.
  std::optional<StandardHandles> standardHandles = {};
  /// The child inherits every inheritable handle of this process.
  bool inheritHandles = false;
  /// With inheritHandles: the child inherits these handles (each inheritable, the standard
  /// handles among them) and no other; empty: every inheritable one.
  std::vector<void*> inheritOnly = {};
  /// The child's first thread waits until ChildProcess::resume.
  bool suspended = false;
  /// A console program gets no console window of its own.
  bool noWindow = false;
};

/// A started program: owns the handle of its process and, while the child is held suspended,
/// the handle of its first thread.
struct ChildProcess {
  Win32Handle process;
  Win32Handle thread;  // empty unless started suspended and not yet resumed
  /// Lets a child started suspended run.
  void resume();
};

/// Starts the program; fails with what Windows said of the start in plain words ("no such
/// file", common/error_words.h).
Result<ChildProcess> startProcess(const ProcessStart& start);

}  // namespace host
