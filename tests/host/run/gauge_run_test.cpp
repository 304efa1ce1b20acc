// What belongs to one gauge run: its mouse-area list. A run lets go of the list when the gauge
// is killed, and two runs of one module each keep the list that their own Install handed over.
// What does not: the simulation, which the runs of a panel share. A click whose mouse function
// faulted returned nothing.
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
  test_modules::callRoutine(run, host::Routine::Install);
  ASSERT_EQ(run.click(kInsideChild).area, 1);
  EXPECT_EQ(sendEvents(run), 1u);
  test_modules::callRoutine(run, host::Routine::Kill);
  ASSERT_EQ(run.fault(), std::nullopt);
  EXPECT_TRUE(run.mouseAreas().empty());
  EXPECT_EQ(run.mouseAreas().size(), 0u);
  run.clearCalls();
  const host::Click click = run.click(kInsideChild);
  EXPECT_EQ(click.area, -1);
  EXPECT_EQ(click.text(), "click (2,3): outside every mouse area, nothing called");
  EXPECT_TRUE(run.calls().empty());
}

TEST(GaugeRun, AClickWhoseFunctionFaultedReturnedNothing) {
  auto module = hosttest::loadModule("fixture.mouse.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun run(*module);
  test_modules::callRoutine(run, host::Routine::Install);
  ASSERT_EQ(run.fault(), std::nullopt);
  // The mouse function sends its event through the table in ImportTable: none, so it crashes.
  module->importTable().serviceTable = nullptr;
  const host::Click click = run.click(kInsideChild);
  module->importTable().serviceTable = run.serviceTable();
  EXPECT_EQ(click.area, 1);
  EXPECT_EQ(click.result, std::nullopt);
  EXPECT_EQ(click.text(), "click (2,3): MouseArea[1] box (1,2,3,4) at (1,1), flags 0x00800000, faulted");
  ASSERT_NE(run.fault(), std::nullopt);
  EXPECT_EQ(run.fault()->rfind("mouse function: module code crashed (", 0), 0u) << *run.fault();
}

TEST(GaugeRun, TwoRunsOfOneModuleKeepTheirOwnAreas) {
  auto module = hosttest::loadModule("fixture.mouse.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun first(*module);
  host::GaugeRun second(*module);
  // The module calls through whichever table sits in its ImportTable: the latest run's.
  test_modules::callRoutine(second, host::Routine::Install);
  ASSERT_EQ(second.fault(), std::nullopt);
  EXPECT_FALSE(second.mouseAreas().empty());
  EXPECT_TRUE(first.mouseAreas().empty());
  EXPECT_EQ(first.click(kInsideChild).area, -1);
  EXPECT_TRUE(first.calls().empty());

  // Killing the second run leaves the first one's list alone, and the other way round.
  module->importTable().serviceTable = first.serviceTable();
  test_modules::callRoutine(first, host::Routine::Install);
  ASSERT_EQ(first.fault(), std::nullopt);
  ASSERT_FALSE(first.mouseAreas().empty());
  module->importTable().serviceTable = second.serviceTable();
  test_modules::callRoutine(second, host::Routine::Kill);
  ASSERT_EQ(second.fault(), std::nullopt);
  EXPECT_TRUE(second.mouseAreas().empty());
  EXPECT_FALSE(first.mouseAreas().empty());
  module->importTable().serviceTable = first.serviceTable();
  first.clearCalls();
  EXPECT_EQ(first.click(kInsideChild).area, 1);
  EXPECT_EQ(sendEvents(first), 1u);
  EXPECT_EQ(first.fault(), std::nullopt);
}

TEST(GaugeRun, RunsOnOneSimulationSeeEachOthersLeverEvents) {
  auto mouse = hosttest::loadModule("fixture.mouse.gau");
  auto plain = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(mouse, nullptr);
  ASSERT_NE(plain, nullptr);
  host::Simulation simulation;
  host::GaugeRun clicked(*mouse, simulation);
  host::GaugeRun other(*plain, simulation);
  ASSERT_TRUE(clicked.run({host::Routine::Install}));
  // The fixture's mouse function sends (flags, y): the throttle event sets token 128.
  EXPECT_EQ(clicked.callMouse(clicked.mouseAreas()[1].function, {3, 8192}, 65697), 0);
  EXPECT_EQ(&other.simulation(), &simulation);
  EXPECT_EQ(other.simulation().variable(128), 8192.0);
  // The plain fixture's needle shows token 135 unchanged, as the shared simulation holds it.
  const host::TokenSetting settings[] = {{135, 42.5}};
  ASSERT_TRUE(other.start(settings));
  ASSERT_EQ(other.shownValues().size(), 1u);
  EXPECT_EQ(other.shownValues()[0].value, 42.5);
  EXPECT_EQ(clicked.simulation().variable(135), 42.5);
  // A lone run has a simulation of its own.
  host::GaugeRun lone(*plain);
  EXPECT_NE(&lone.simulation(), &simulation);
  EXPECT_EQ(lone.simulation().variable(135), 0.0);
  EXPECT_TRUE(clicked.run({host::Routine::Kill}));
  EXPECT_EQ(clicked.fault(), std::nullopt);
}

}  // namespace
