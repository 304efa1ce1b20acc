// The worker's messages: each well-formed kind read back field by field, and each malformed line
// (the good one with one defect) refused, so the supervisor stops a worker that says anything else;
// a line without the worker's mark, as module code writes it, is refused whatever it says.
#include <gtest/gtest.h>

#include "worker/worker_message.h"

namespace {

using Kind = host::WorkerMessage::Kind;

// Each result is asserted before its fields are read, since a refused line gives an empty result
// and dereferencing that would be undefined. ASSERT_TRUE leaves the test at the first refusal, so
// the kinds after it go unchecked in that run.
TEST(WorkerMessage, WellFormedMessagesReadBack) {
  auto up = host::parseWorkerMessage("@up");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->kind, Kind::Up);

  // The text is all that follows the kind and its one space, kept whole: the address and the 4 are
  // not parsed here.
  auto reply = host::parseWorkerMessage("@reply areas 0x10002060 4");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, Kind::Reply);
  EXPECT_EQ(reply->text, "areas 0x10002060 4");

  auto failed = host::parseWorkerMessage("@fail k.throttle.gau: Draw: the module has no bitmap 3");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, Kind::Failure);
  EXPECT_EQ(failed->text, "k.throttle.gau: Draw: the module has no bitmap 3");
  // A failure has to carry a reason: with nothing after the space the line is refused, not read as
  // a Failure with empty text.
  EXPECT_FALSE(host::parseWorkerMessage("@fail "));

  // The depth ends at the first space and the file at the tab; the rest, spaces and brackets
  // included, is what is called.
  auto call = host::parseWorkerMessage("@call 2 k.throttle.gau\tvalue callback of NeedleElement[1]");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->kind, Kind::Call);
  EXPECT_EQ(call->depth, 2);
  EXPECT_EQ(call->call.file, "k.throttle.gau");
  EXPECT_EQ(call->call.what, "value callback of NeedleElement[1]");
  // The tab is what lets a file name hold a space: split at spaces, this one would be read as
  // "my".
  EXPECT_EQ(host::parseWorkerMessage("@call 1 my gauges.gau\tInstall")->call.file, "my gauges.gau");

  auto back = host::parseWorkerMessage("@back 1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, Kind::Back);
  EXPECT_EQ(back->depth, 1);

  auto exit = host::parseWorkerMessage("@exit 2");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->kind, Kind::Exit);
  EXPECT_EQ(exit->status, 2);

  // Without the two optional words at the end, access reads as None.
  auto crash = host::parseWorkerMessage("@crash 0xC0000005 0x10001042 module");
  ASSERT_TRUE(crash);
  EXPECT_EQ(crash->kind, Kind::Crash);
  EXPECT_EQ(crash->crash.code, 0xC0000005u);
  EXPECT_EQ(crash->crash.address, 0x10001042u);
  EXPECT_EQ(crash->crash.cause, host::CrashCause::ModuleCode);
  EXPECT_EQ(crash->crash.access, host::CrashAccess::None);
  EXPECT_EQ(host::parseWorkerMessage("@crash 0x80000004 0x7BC40000 host")->crash.cause,
            host::CrashCause::HostCode);
  EXPECT_EQ(host::parseWorkerMessage("@crash 0xC0000005 0x00449393 reached-host")->crash.cause,
            host::CrashCause::ReachedHostCode);
  EXPECT_EQ(host::parseWorkerMessage("@crash 0xC00000FD 0x0047B374 used-up-stack")->crash.cause,
            host::CrashCause::UsedUpStack);

  // A target of 0 is a real address here, a jump to null, so only access tells whether a target
  // was given.
  auto jump = host::parseWorkerMessage("@crash 0xC0000005 0x00000000 returned-nowhere executing 0x00000000");
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->crash.cause, host::CrashCause::ReturnedNowhere);
  EXPECT_EQ(jump->crash.access, host::CrashAccess::Executing);
  EXPECT_EQ(jump->crash.target, 0u);
  auto write = host::parseWorkerMessage("@crash 0xC0000005 0x10001178 wrote-own-code writing 0x10001177");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->crash.cause, host::CrashCause::WroteOwnCode);
  EXPECT_EQ(write->crash.access, host::CrashAccess::Writing);
  EXPECT_EQ(write->crash.target, 0x10001177u);
  EXPECT_EQ(host::parseWorkerMessage("@crash 0x80000004 0x7BC40000 cannot-tell")->crash.cause,
            host::CrashCause::CannotTell);
}

// Numbers have one accepted spelling: no sign, leading zero or trailing character, and hex as 0x
// with eight upper-case digits. A depth starts at 1, so 0 is refused, while a status may be 0 but
// not 256.
const char* const kMalformed[] = {
    "",
    "hello",
    // Well-formed but for the mark: what module code writes on the channel.
    "call 1 k.throttle.gau\tInstall",
    "up",
    "exit 0",
    "reply areas 0x10002060 4",
    "@",
    "@return",
    "@call k.throttle.gau\tInstall",  // no depth
    "@call 0 k.throttle.gau\tInstall",
    "@call 01 k.throttle.gau\tInstall",
    "@call 1 k.throttle.gau Install",  // no tab
    "@call 1 k.throttle.gau\tInstall\tagain",
    "@back",
    "@back 0",
    "@back 1 ",
    "@back x",
    "@up ",
    "@Up",
    "@Reply x",
    "@exit",
    "@exit 256",
    "@exit -1",
    "@exit 01",
    "@exit 1x",
    "@crash 0xC0000005 0x10001042",  // no module or host
    "@crash 0xC0000005 0x10001042 elsewhere",
    "@crash 0xc0000005 0x10001042 module",  // lower-case digits
    "@crash 0xC000005 0x10001042 module",  // seven digits
    "@crash C0000005 0x10001042 module",
    "@crash 0xC0000005 0x10001042 module ",  // a word too many, and empty
    "@crash 0xC0000005  0x10001042 module",
    "@crash 0xC0000005 0x10001042 module reading",  // an access with no target
    "@crash 0xC0000005 0x10001042 module peeking 0x00000000",
    "@crash 0xC0000005 0x10001042 module reading 0x0000000",
    "@crash 0xC0000005 0x10001042 module reading 0x00000000 more",
};

TEST(WorkerMessage, AnythingElseIsRefused) {
  for (const char* line : kMalformed) EXPECT_FALSE(host::parseWorkerMessage(line)) << line;
  // The limit counts the mark and the kind too: the text alone is exactly kLongestMessage long,
  // and the 7 characters of "@reply " take the line past it.
  EXPECT_FALSE(host::parseWorkerMessage("@reply " + std::string(host::kLongestMessage, 'x')));
}

}  // namespace
