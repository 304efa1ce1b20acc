// The worker's board as the supervisor reads it: module code runs in the worker and may have
// written anything there, so a name is held to printable text within its field and the depth to
// the calls that have names; a name is written cut to its field, on one line.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>

#include "worker/worker_board.h"

namespace {

struct NameCase {
  const char* what;
  std::string field;  // the field's bytes up to its first zero
  const char* read;
};

const NameCase kNames[] = {
    {"a file name as it is", "k.throttle.gau", "k.throttle.gau"},
    {"empty", "", ""},
    {"a tab", "tab\there", "tab?here"},
    {"a line break", "one\ntwo\r", "one?two?"},
    {"an escape sequence", "\x1b[31mred", "?[31mred"},
    {"bytes past ASCII", "caf\xC3\xA9", "caf??"},
    {"DEL", "\x7F", "?"},
    {"nothing after the first zero", std::string("before\0after", 12), "before"},
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class BoardName : public testing::TestWithParam<NameCase> {};

TEST_P(BoardName, IsReadAsPrintableText) {
  const NameCase& c = GetParam();
  host::WorkerBoard::Call call{};
  c.field.copy(call.file, sizeof call.file);
  c.field.copy(call.what, sizeof call.what);
  const host::BoardCall read = host::readBoardCall(call);
  EXPECT_EQ(read.file, c.read);
  EXPECT_EQ(read.what, c.read);
}

INSTANTIATE_TEST_SUITE_P(Names, BoardName, testing::ValuesIn(kNames));

TEST(WorkerBoard, NameWithoutItsZeroIsReadNoFurtherThanItsField) {
  host::WorkerBoard::Call call;
  std::memset(&call, 'x', sizeof call);
  const host::BoardCall read = host::readBoardCall(call);
  EXPECT_EQ(read.file, std::string(sizeof call.file, 'x'));
  EXPECT_EQ(read.what, std::string(sizeof call.what, 'x'));
}

TEST(WorkerBoard, NameIsWrittenOnOneLineCutToItsField) {
  host::WorkerBoard::Call call;
  std::memset(&call, 'x', sizeof call);
  const std::string longName(300, 'n');
  host::writeBoardCall(call, longName.c_str(), "a\nb\tc\rd");
  EXPECT_EQ(call.file[sizeof call.file - 1], 0);
  const host::BoardCall read = host::readBoardCall(call);
  EXPECT_EQ(read.file, std::string(sizeof call.file - 1, 'n'));
  EXPECT_EQ(read.what, "a b c d");
  host::writeBoardCall(call, nullptr, "");
  EXPECT_EQ(host::readBoardCall(call).file, "");
  EXPECT_EQ(host::readBoardCall(call).what, "");
}

struct DepthCase {
  int32_t depth;  // as module code may have left it
  int running;
  const char* current;  // the call named
};

const DepthCase kDepths[] = {
    {INT32_MIN, 0, "latest"},
    {-1, 0, "latest"},
    {0, 0, "latest"},
    {1, 1, "call 1"},
    {3, 3, "call 3"},
    {host::WorkerBoard::kNamedCalls, host::WorkerBoard::kNamedCalls, "call 8"},
    {host::WorkerBoard::kNamedCalls + 1, host::WorkerBoard::kNamedCalls + 1, "latest"},  // too deep to be named
    {INT32_MAX, INT32_MAX, "latest"},
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << "depth " << c.depth; }

class BoardDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(BoardDepth, NamesOnlyACallThatHasAName) {
  const DepthCase& c = GetParam();
  host::WorkerBoard board{};
  for (int i = 0; i < host::WorkerBoard::kNamedCalls; ++i)
    host::writeBoardCall(board.calls[i], "k.throttle.gau", ("call " + std::to_string(i + 1)).c_str());
  host::writeBoardCall(board.latest, "k.throttle.gau", "latest");
  board.depth = c.depth;
  EXPECT_EQ(host::runningCalls(board), c.running);
  EXPECT_EQ(host::currentCall(board).what, c.current);
  EXPECT_EQ(host::currentCall(board).file, "k.throttle.gau");
}

INSTANTIATE_TEST_SUITE_P(Depths, BoardDepth, testing::ValuesIn(kDepths));

}  // namespace
