// What belongs to one gauge run: its mouse-area list. A run lets go of the list when the gauge
// is killed, and two runs of one module each keep the list that their own Install handed over.
#include "module_files.h"

namespace {

using gauge::ServiceSlot;

// Inside the fixture's one child area, box (1, 2, 3, 4).
constexpr gauge::PixelPoint kInsideChild{2, 3};

size_t sendEvents(const host::GaugeRun& run) {
  size_t count = 0;
  for (const host::HostCall& call : run.calls())
    if (call.slot == static_cast<uint32_t>(ServiceSlot::SendEvent)) ++count;
  return count;
}

TEST(GaugeRun, ClickAfterKillCallsNothing) {
  auto module = hosttest::loadModule("fixture.mouse.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun run(*module);
  run.install();
  ASSERT_EQ(run.click(kInsideChild).area, 1);
  EXPECT_EQ(sendEvents(run), 1u);
  run.kill();
  ASSERT_EQ(run.fault(), "");
  EXPECT_EQ(run.mouseAreas(), nullptr);
  EXPECT_EQ(run.mouseAreaCount(), 0u);
  run.clearCalls();
  const host::Click click = run.click(kInsideChild);
  EXPECT_EQ(click.area, -1);
  EXPECT_EQ(click.text(), "click (2,3): outside every mouse area, nothing called");
  EXPECT_TRUE(run.calls().empty());
}

TEST(GaugeRun, TwoRunsOfOneModuleKeepTheirOwnAreas) {
  auto module = hosttest::loadModule("fixture.mouse.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun first(*module);
  host::GaugeRun second(*module);
  // The module calls through whichever table sits in its ImportTable: the latest run's.
  second.install();
  ASSERT_EQ(second.fault(), "");
  EXPECT_NE(second.mouseAreas(), nullptr);
  EXPECT_EQ(first.mouseAreas(), nullptr);
  EXPECT_EQ(first.click(kInsideChild).area, -1);
  EXPECT_TRUE(first.calls().empty());

  // Killing the second run leaves the first one's list alone, and the other way round.
  module->importTable().serviceTable = first.serviceTable();
  first.install();
  ASSERT_EQ(first.fault(), "");
  ASSERT_NE(first.mouseAreas(), nullptr);
  module->importTable().serviceTable = second.serviceTable();
  second.kill();
  ASSERT_EQ(second.fault(), "");
  EXPECT_EQ(second.mouseAreas(), nullptr);
  EXPECT_NE(first.mouseAreas(), nullptr);
  module->importTable().serviceTable = first.serviceTable();
  first.clearCalls();
  EXPECT_EQ(first.click(kInsideChild).area, 1);
  EXPECT_EQ(sendEvents(first), 1u);
  EXPECT_EQ(first.fault(), "");
}

}  // namespace
