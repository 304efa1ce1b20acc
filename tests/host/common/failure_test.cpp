// The one printer of a verb's failure: the exit status of a failure, and, where a reporter is
// named (a worker's channel), the line handed to it whole and nothing printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/failure.h"

namespace {

std::string reported;
int reports = 0;

void takeLine(const char* line) {
  reported = line;
  ++reports;
}

TEST(Failure, TheNamedReporterTakesTheLineWhole) {
  reported.clear();
  reports = 0;
  host::setFailureReporter(takeLine);
  testing::internal::CaptureStderr();
  const int status = host::failure("k.throttle.gau: Install: module code crashed");
  const std::string printed = testing::internal::GetCapturedStderr();
  host::setFailureReporter(nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(reported, "k.throttle.gau: Install: module code crashed");
  EXPECT_EQ(printed, "");
}

TEST(Failure, WithoutAReporterTheLineGoesToStderr) {
  reports = 0;
  testing::internal::CaptureStderr();
  const int status = host::failure("panel.txt:3: no such module");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(printed, "panel.txt:3: no such module\n");
}

}  // namespace
