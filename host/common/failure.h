// How a verb says that it failed: one line, and the exit status 1. The line goes to stderr, or,
// in a worker process, to whoever the worker has named to take it (its channel to the command,
// which prints it as the run's one line).
#pragma once

#include <string>

namespace host {

/// Takes the line of a failure in place of stderr. It allocates nothing and returns quickly.
using FailureReporter = void (*)(const char* line);

/// nullptr: failures go to stderr (the default).
void setFailureReporter(FailureReporter reporter);

/// Prints `line` (stdout flushed first, so the line follows what the verb printed) and returns
/// the exit status of a failure, 1.
int failure(const std::string& line);

}  // namespace host
