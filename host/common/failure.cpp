// The one way a verb reports its failure.
#include "common/failure.h"

#include <cstdio>

namespace host {
namespace {
FailureReporter reporter = nullptr;
}

void setFailureReporter(FailureReporter value) { reporter = value; }

int failure(const std::string& line) {
  std::fflush(stdout);
  if (reporter)
    reporter(line.c_str());
  else
    std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace host
