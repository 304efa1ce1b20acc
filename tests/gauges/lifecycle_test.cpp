// The seven routines of every gauge module: which host services each calls, in which order and
// with which arguments, and that host values pass through unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "gauge_modules.h"

namespace gauges_test {
namespace {

using Slot = gauge::ServiceSlot;

struct LifecycleCase {
  const char* fileName;
  bool mouseAreas;  // installs, registers and unregisters a mouse-area list
  bool scaleVariable;  // has the host initialise and re-read RpmScaleVariable
};

// The rows cover three shapes: elements only, mouse areas with the scale variable, and mouse areas
// alone.
const LifecycleCase kLifecycleCases[] = {
    {"Quon.Oil.gau", false, false},
    {"VELK_TORVANE_RPM.gau", true, true},
    {"k.throttle.gau", true, false},
    {"k.mixture.gau", true, false},
};

void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.fileName; }

// Recorded call arguments are 32-bit words, so record addresses are narrowed to the same type
// before comparison.
uint32_t address(const void* record) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)); }

// Order and repeats are kept, so comparing the result with expectedSlots also rejects an extra,
// missing or reordered service call.
std::vector<uint32_t> slots(const std::vector<host::HostCall>& calls) {
  std::vector<uint32_t> result;
  for (const host::HostCall& call : calls) result.push_back(call.slot);
  return result;
}

std::vector<uint32_t> expectedSlots(std::initializer_list<Slot> list) {
  std::vector<uint32_t> result;
  for (Slot slot : list) result.push_back(static_cast<uint32_t>(slot));
  return result;
}

// root() and header() give the two record addresses that the modules pass to the services, in the
// form the host records them.
class Lifecycle : public ModuleTest<LifecycleCase> {
 protected:
  uint32_t root() { return address(&module().root()); }
  uint32_t header() { return address(&module().gauge()); }
};

TEST_P(Lifecycle, InstallHandsOnTheResourcesThenTheMouseAreas) {
  // A stale value in `image` is never used: Install reads the field after InstallElements.
  module().root().image = reinterpret_cast<void*>(0x7E570000);
  host().install();
  const std::vector<host::HostCall>& calls = host().calls();
  if (!GetParam().mouseAreas) {
    ASSERT_EQ(slots(calls), expectedSlots({Slot::InstallElements}));
  } else {
    ASSERT_EQ(slots(calls), expectedSlots({Slot::InstallElements, Slot::InstallMouseAreas,
                                           Slot::RegisterMouseAreas}));
    const uint32_t list = calls[1].args.at(0);
    // Read back after Install, when InstallElements has replaced the planted value. The module
    // must pass this address plus 4 bytes; had it read the field too early, the argument would be
    // 0x7E570004.
    const uint32_t image = address(module().root().image);
    ASSERT_NE(image, 0x7E570000u);
    EXPECT_EQ(calls[1].args, (std::vector<uint32_t>{list, header(), image + 4}));
    EXPECT_EQ(calls[2].args, (std::vector<uint32_t>{list, header()}));
  }
  // Checked for both shapes, since InstallElements comes first with or without mouse areas.
  EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{root(), address(module().handle())}));
}

TEST_P(Lifecycle, InitializeAndUpdateRefreshTheScaleAfterTheElements) {
  host().install();
  host().clearCalls();
  host().initialize();
  // Update's calls are appended to the same log, so this count marks where they start: index 2
  // with the scale variable, index 1 without.
  const size_t initializeCalls = host().calls().size();
  host().update();
  const std::vector<host::HostCall> calls = host().calls();
  if (GetParam().scaleVariable) {
    ASSERT_EQ(initializeCalls, 2u);
    ASSERT_EQ(slots(calls), expectedSlots({Slot::InitializeElements, Slot::InitializeVariable,
                                           Slot::UpdateElements, Slot::ReadVariable}));
    // Initialize and Update must name the same record, otherwise the value refreshed would not be
    // the one initialised.
    EXPECT_EQ(calls[1].args, calls[3].args);  // the one module-level variable
  } else {
    ASSERT_EQ(initializeCalls, 1u);
    ASSERT_EQ(slots(calls), expectedSlots({Slot::InitializeElements, Slot::UpdateElements}));
  }
  EXPECT_EQ(calls.front().args, std::vector<uint32_t>{root()});
  EXPECT_EQ(calls[initializeCalls].args, std::vector<uint32_t>{root()});
}

TEST_P(Lifecycle, QueryReturnsTheHostResultUnchanged) {
  // The high-bit and all-ones values would expose a result narrowed or reduced to a bool on its
  // way back; 0 and 1 alone would not.
  for (uint32_t result : {host::kDefaultQueryResult, 0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    host().clearCalls();
    host().setQueryResult(result);
    EXPECT_EQ(host().query(), result);
    ASSERT_EQ(slots(host().calls()), expectedSlots({Slot::QueryElements}));
    EXPECT_EQ(host().calls()[0].args, std::vector<uint32_t>{root()});
  }
}

TEST_P(Lifecycle, GenerateAndDrawForwardTheRoot) {
  host().install();
  // The argument is opaque to the module, so arbitrary patterns must arrive as the second word,
  // after the root.
  for (uint32_t value : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
    host().clearCalls();
    host().generate(value);
    ASSERT_EQ(slots(host().calls()), expectedSlots({Slot::GenerateElements}));
    EXPECT_EQ(host().calls()[0].args, (std::vector<uint32_t>{root(), value}));
  }
  host().clearCalls();
  host().draw();
  ASSERT_EQ(slots(host().calls()), expectedSlots({Slot::DrawElements}));
  EXPECT_EQ(host().calls()[0].args, std::vector<uint32_t>{root()});
}

TEST_P(Lifecycle, KillUnregistersTheMouseAreasBeforeTheElements) {
  host().install();
  // A copy, not a reference, because the log is cleared before Kill and Install's arguments are
  // still needed afterwards.
  const std::vector<host::HostCall> installCalls = host().calls();
  host().clearCalls();
  host().kill();
  const std::vector<host::HostCall>& calls = host().calls();
  if (!GetParam().mouseAreas) {
    ASSERT_EQ(slots(calls), expectedSlots({Slot::KillElements}));
  } else {
    ASSERT_EQ(slots(calls), expectedSlots({Slot::UnregisterMouseAreas, Slot::KillElements}));
    // Index 2 of Install's calls is RegisterMouseAreas, after InstallElements and
    // InstallMouseAreas. Kill must unregister with exactly the same pair.
    EXPECT_EQ(calls[0].args, installCalls.at(2).args);  // the list and header registered
  }
  // KillElements is the last call in both shapes, so back() finds it whether one or two calls were
  // made.
  EXPECT_EQ(calls.back().args, std::vector<uint32_t>{root()});
}

TEST_P(Lifecycle, WholeLifecycleRunsWithoutFault) {
  // Only the overall outcome is checked here; on failure the host's fault text is printed.
  EXPECT_TRUE(host().runLifecycle()) << host().fault();
}

// Six tests over four modules give 24 runs, each named through FileCaseName. A new gauge needs
// only a row in kLifecycleCases, provided its calls fit the two flags.
INSTANTIATE_TEST_SUITE_P(Gauges, Lifecycle, testing::ValuesIn(kLifecycleCases),
                         FileCaseName());

}  // namespace
}  // namespace gauges_test
