// The host's services as the fixture gauge uses them: the call log's text, the image records,
// variables by token, lever events, the query result, and the mouse-area list.
#include <bit>
#include <cstring>

#include "module_files.h"

namespace {

using gauge::ServiceSlot;
using host::HostCall;

// Narrows an address to 32 bits, the form in which a HostCall holds its arguments, so that it can
// be compared with a recorded one.
uint32_t word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Builds by hand the record that the host would log for a service call. Signed arguments have to
// be cast to uint32_t first, as the -3 below is.
HostCall call(ServiceSlot slot, std::vector<uint32_t> args) {
  return {static_cast<uint32_t>(slot), std::move(args)};
}

// Lets whole call logs be compared as text, so that a mismatch prints readable calls instead of
// raw slot numbers and words.
std::vector<std::string> texts(const std::vector<HostCall>& calls) {
  std::vector<std::string> out;
  for (const HostCall& c : calls) out.push_back(c.text());
  return out;
}

// Compares representations, because == takes -0.0 for 0.0 and would miss a lost sign.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST(HostCall, TextShowsTheServiceAndItsArguments) {
  EXPECT_EQ(call(ServiceSlot::InstallElements, {0x10002040, 0x10000000}).text(),
            "InstallElements(0x10002040, 0x10000000)");
  // The log holds -3 as the unsigned word 4294967293; the text turns it back into a signed number.
  // Event arguments print in decimal, the addresses above in hex.
  EXPECT_EQ(call(ServiceSlot::SendEvent, {65697, static_cast<uint32_t>(-3)}).text(),
            "SendEvent(65697, -3)");
  EXPECT_EQ((HostCall{30, {}}).text(), "slot 30()");
}

// The host's own side of Install and Kill: InstallElements stores the host's image record of
// the root in its `image` field, the size a gauge hands on lies kImageSizeOffset bytes into it,
// the list that InstallMouseAreas receives is checked and kept, and KillElements lets go of it all.
// (What each routine calls, in which order, is tested on every module in tests/frame.)
TEST(Services, InstallElementsStoresTheImageRecordAndKillElementsLetsGo) {
  // One module without mouse areas and one with them, so both shapes of Install go through the
  // same checks.
  for (const char* file : {"fixture.plain.gau", "fixture.mouse.gau"}) {
    SCOPED_TRACE(file);
    auto module = hosttest::loadModule(file);
    ASSERT_NE(module, nullptr);
    const bool mouseAreas = std::string(file) == "fixture.mouse.gau";
    host::GaugeRun host(*module);
    test_modules::callRoutine(host, host::Routine::Install);
    ASSERT_EQ(host.fault(), std::nullopt);
    ASSERT_FALSE(host.images().empty());
    EXPECT_EQ(module->root().image, host.images().front().get());
    if (mouseAreas) {
      // Entry 1 of the log hands over the mouse areas: argument 0 is the address of the list,
      // argument 2 the address of the size inside the root's image record.
      ASSERT_EQ(host.calls().size(), 3u);
      EXPECT_EQ(host.calls()[1].args.at(2), word(host.images().front().get()) + gauge::kImageSizeOffset);
      // The run keeps the very address it was given, not a copy, so the list stays in the module's
      // memory.
      EXPECT_EQ(word(host.mouseAreas().data()), host.calls()[1].args.at(0));
      // The count takes in the closing records as well as the parent and its child.
      EXPECT_EQ(host.mouseAreas().size(), 4u);
    } else {
      EXPECT_TRUE(host.mouseAreas().empty());
    }
    test_modules::callRoutine(host, host::Routine::Kill);
    EXPECT_EQ(host.fault(), std::nullopt);
    // The record that this field pointed to leaves images() in the same step, so a pointer left
    // here would dangle.
    EXPECT_EQ(module->root().image, nullptr);
    EXPECT_TRUE(host.images().empty());
  }
}

TEST(Services, QueryElementsAnswersTheDefaultUntilATestSetsAnother) {
  auto module = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun host(*module);
  EXPECT_EQ(host.queryResult(), host::kDefaultQueryResult);
  // The routine hands back the host's answer unchanged, so its return value equals queryResult().
  EXPECT_EQ(test_modules::callRoutine(host, host::Routine::Query), host::kDefaultQueryResult);
  EXPECT_EQ(host.fault(), std::nullopt);
}

TEST(Services, ElementVariablesComeFromTheirTokens) {
  auto module = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun host(*module);
  // The cast holds only while the fixture's element 1 is a needle; the check of token 135 stops
  // the test early if the fixture changes.
  auto& needle = *reinterpret_cast<gauge::NeedleElement*>(module->elements()[1]);
  ASSERT_EQ(needle.variable.token, 135u);
  test_modules::callRoutine(host, host::Routine::Install);
  test_modules::callRoutine(host, host::Routine::Initialize);
  // Never set: 0.0.
  ASSERT_EQ(host.shownValues().size(), 1u);
  EXPECT_TRUE(sameBits(needle.variable.currentValue, 0.0));
  // Each value catches a different loss: -0.0 a dropped sign, while 1e300 would overflow and 0.1
  // would be rounded if it passed through a float.
  for (double value : {42.5, -0.0, 1e300, 0.1}) {
    host.simulation().setVariable(135, value);
    host.simulation().setVariable(136, 7.0);  // a neighbouring token changes nothing
    test_modules::callRoutine(host, host::Routine::Update);
    EXPECT_TRUE(sameBits(needle.variable.currentValue, value));
    // Still one entry after every pass: an Update replaces the shown values of the pass before
    // instead of adding to them.
    ASSERT_EQ(host.shownValues().size(), 1u);
    EXPECT_EQ(host.shownValues()[0].element, &needle.header);
    EXPECT_EQ(host.shownValues()[0].axis, 'n');
    EXPECT_TRUE(sameBits(host.shownValues()[0].value, value));  // the fixture shows it unchanged
  }
  EXPECT_EQ(host.fault(), std::nullopt);
}

TEST(Services, ModuleVariableIsFilledByInitializeAndReadVariable) {
  auto module = hosttest::loadModule("fixture.variable.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun host(*module);
  test_modules::callRoutine(host, host::Routine::Install);
  // Set before Initialize, so that 3.25 can only have come from the InitializeVariable call.
  host.simulation().setVariable(154, 3.25);
  test_modules::callRoutine(host, host::Routine::Initialize);
  ASSERT_EQ(host.fault(), std::nullopt);
  const HostCall& init = host.calls().back();
  ASSERT_EQ(init.slot, static_cast<uint32_t>(ServiceSlot::InitializeVariable));
  // Argument 0 is the address of the variable inside the module, widened back to a pointer. The
  // test keeps it to watch the same record change on Update.
  auto* variable = reinterpret_cast<gauge::ModuleVariable*>(static_cast<uintptr_t>(init.args[0]));
  EXPECT_EQ(variable->token, 154u);
  EXPECT_TRUE(sameBits(variable->currentValue, 3.25));
  // The new value reaches the module's record only when Update calls ReadVariable.
  host.simulation().setVariable(154, 8.5);
  test_modules::callRoutine(host, host::Routine::Update);
  EXPECT_EQ(host.calls().back().slot, static_cast<uint32_t>(ServiceSlot::ReadVariable));
  EXPECT_TRUE(sameBits(variable->currentValue, 8.5));
}

TEST(Services, UpdateHookRunsAfterTheCallbacks) {
  auto module = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun host(*module);
  test_modules::callRoutine(host, host::Routine::Install);
  host.simulation().setVariable(135, 9.0);
  // Starts at 0, the value that would remain if the hook never ran or ran before the needle's
  // callback. Initialize is not called here, so the one shown value comes from this Update.
  size_t shownInHook = 0;
  uint16_t controlWord = 0;
  host.onUpdateElements = [&] {
    shownInHook = host.shownValues().size();
    // Reads the x87 control word while the hook runs; after Update returns it could no longer tell
    // which word was in force inside.
    asm volatile("fnstcw %0" : "=m"(controlWord));
  };
  test_modules::callRoutine(host, host::Routine::Update);
  EXPECT_EQ(shownInHook, 1u);
  EXPECT_EQ(controlWord, host::kModuleControlWord);  // still inside the gauge's Update
  EXPECT_EQ(host.fault(), std::nullopt);
}

// The fixture's mouse function sends (flags, y); the lever events set their tokens, clamped.
struct LeverCase {
  uint32_t event;
  int32_t y;
  uint32_t token;  // 0: no token moves
  double value;
};
// The range is 0 to 16384: -5 becomes 0, 20000 becomes 16384, and both ends pass unchanged. Event
// 1 is no lever event, so it moves nothing.
const LeverCase kLevers[] = {
    {65697, 8192, 128, 8192.0}, {65697, -5, 128, 0.0},     {65697, 20000, 128, 16384.0},
    {65773, 16384, 130, 16384.0}, {65773, 0, 130, 0.0},    {65773, 123, 130, 123.0},
    {1, 500, 0, 0.0},
};

TEST(Services, LeverEventsSetTheirTokensClamped) {
  for (const LeverCase& c : kLevers) {
    SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.y));
    // A fresh module and run for each case, so no token set by an earlier one is left over; the
    // check for an empty variable list relies on that.
    auto module = hosttest::loadModule("fixture.mouse.gau");
    ASSERT_NE(module, nullptr);
    host::GaugeRun host(*module);
    test_modules::callRoutine(host, host::Routine::Install);
    ASSERT_FALSE(host.mouseAreas().empty());
    host.clearCalls();
    const gauge::MouseFunction function = host.mouseAreas()[1].function;
    // Calls the function directly, without the hit-test of click(), so y may lie far outside the
    // area's box. The flags argument carries the event number because the fixture sends its flags
    // on as the event.
    EXPECT_EQ(host.callMouse(function, {3, c.y}, c.event), 0);
    // The log shows what the gauge sent, before clamping: y 20000 is logged as 20000 although the
    // token ends at 16384.
    EXPECT_EQ(texts(host.calls()),
              texts({call(ServiceSlot::SendEvent, {c.event, static_cast<uint32_t>(c.y)})}));
    const host::LeverEvent* lever = host::leverEvent(c.event);
    if (c.token) {
      EXPECT_TRUE(sameBits(host.simulation().variable(c.token), c.value));
      ASSERT_NE(lever, nullptr);
      EXPECT_EQ(lever->token, c.token);
    } else {
      EXPECT_TRUE(host.simulation().variables().empty());
      EXPECT_EQ(lever, nullptr);
    }
    EXPECT_EQ(host.fault(), std::nullopt);
  }
}

TEST(Services, MalformedMouseListFaultsInsideInstall) {
  auto module = hosttest::loadModule("malformed.closing_cursor.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun host(*module);
  EXPECT_FALSE(host.call(host::Routine::Install));
  EXPECT_EQ(host.fault(), "InstallMouseAreas: MouseArea[2].cursor: 0, expected -1 in a closing record");
  // Install ended at the fault: the list was never registered.
  ASSERT_EQ(host.calls().size(), 2u);
  // The refused call is still in the log, as its last entry, so a call is recorded before its
  // arguments are checked.
  EXPECT_EQ(host.calls().back().slot, static_cast<uint32_t>(ServiceSlot::InstallMouseAreas));
  EXPECT_TRUE(host.mouseAreas().empty());
}

TEST(Services, TableIsWrittenIntoTheModuleAndTakenOutAgain) {
  auto module = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(module, nullptr);
  {
    // The inner scope ends the run while the module is still loaded, so the pointer can be read
    // after the run's destructor has cleared it.
    host::GaugeRun host(*module);
    EXPECT_EQ(module->importTable().serviceTable, host.serviceTable());
  }
  EXPECT_EQ(module->importTable().serviceTable, nullptr);
}

}  // namespace
