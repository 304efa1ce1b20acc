// The seven routines of every module, in each of the frame's three forms: the host calls that
// each routine makes, in order and with their arguments, host values passed on unchanged; and
// every function that crosses the boundary removes exactly its own arguments from the stack.
// One table of modules: the test-only fixtures (one per form) and the four gauges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaded_gauge.h"
#include "stdcall_probe.h"

namespace {

using gauge::ServiceSlot;
using host::HostCall;

struct ModuleForm {
  const char* fileName;
  bool mouseAreas;  // Install installs and registers a mouse-area list, Kill unregisters it
  bool variable;    // Initialize and Update refresh a module variable after the elements
  uint32_t helpId;  // of the list's first record (the Parent), which names the list as the gauge's
};

const ModuleForm kModules[] = {
    {.fileName = "fixture.plain.gau", .mouseAreas = false, .variable = false, .helpId = 0},
    {.fileName = "fixture.mouse.gau", .mouseAreas = true, .variable = false, .helpId = 77},
    {.fileName = "fixture.variable.gau", .mouseAreas = true, .variable = true, .helpId = 77},
    {.fileName = "Quon.Oil.gau", .mouseAreas = false, .variable = false, .helpId = 0},
    {.fileName = "VELK_TORVANE_RPM.gau", .mouseAreas = true, .variable = true, .helpId = 40992},
    {.fileName = "k.throttle.gau", .mouseAreas = true, .variable = false, .helpId = 40985},
    {.fileName = "k.mixture.gau", .mouseAreas = true, .variable = false, .helpId = 40997},
};

void PrintTo(const ModuleForm& form, std::ostream* os) { *os << form.fileName; }

uint32_t word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

std::string text(ServiceSlot slot, std::vector<uint32_t> args) {
  return HostCall{static_cast<uint32_t>(slot), std::move(args)}.text();
}

class Routines : public test_modules::ModuleTest<ModuleForm> {
 protected:
  /// The calls since the last take, as the trace writes them; each routine must also have left
  /// the stack and the host clean.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> texts;
    for (const HostCall& call : host().calls()) texts.push_back(call.text());
    host().clearCalls();
    EXPECT_EQ(host().fault(), std::nullopt);
    EXPECT_EQ(host().lastStackImbalance(), 0);
    return texts;
  }
};

TEST_P(Routines, MakeTheirHostCallsInOrder) {
  const ModuleForm& form = GetParam();
  const uint32_t root = word(&module().root());
  const uint32_t header = word(&module().gauge());

  // Query hands on what QueryElements returned, whatever its bits.
  for (uint32_t value : {host::kDefaultQueryResult, 0u, 1u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
    host().setQueryResult(value);
    EXPECT_EQ(test_modules::callRoutine(host(), host::Routine::Query), value);
    EXPECT_EQ(takeCalls(), (std::vector{text(ServiceSlot::QueryElements, {root})}));
  }

  // Install reads the root's `image` only after InstallElements has filled it: a stale value
  // there before the call never reaches InstallMouseAreas.
  const uint32_t stale = 0x0BADF00D;
  module().root().image = reinterpret_cast<void*>(stale);
  test_modules::callRoutine(host(), host::Routine::Install);
  const uint32_t image = word(module().root().image);
  EXPECT_NE(image, stale);
  const uint32_t list = word(host().mouseAreas().data());
  std::vector expected{text(ServiceSlot::InstallElements, {root, word(module().handle())})};
  if (form.mouseAreas) {
    ASSERT_FALSE(host().mouseAreas().empty()) << "no list reached InstallMouseAreas";
    EXPECT_EQ(host().mouseAreas()[0].kind, gauge::MouseAreaKind::Parent);
    EXPECT_EQ(host().mouseAreas()[0].helpId, form.helpId);
    expected.push_back(text(ServiceSlot::InstallMouseAreas, {list, header, image + 4}));
    expected.push_back(text(ServiceSlot::RegisterMouseAreas, {list, header}));
  } else {
    EXPECT_TRUE(host().mouseAreas().empty());
  }
  EXPECT_EQ(takeCalls(), expected);

  // Initialize and Update: the elements first, then the module variable (one record of the
  // module's own, token 154, not reachable from the element tree).
  test_modules::callRoutine(host(), host::Routine::Initialize);
  const std::vector<HostCall> initializeCalls = host().calls();
  uint32_t variable = 0;
  if (form.variable && initializeCalls.size() == 2) {
    variable = initializeCalls[1].args.at(0);
    EXPECT_TRUE(module().readable(variable, sizeof(gauge::ModuleVariable)));
    EXPECT_EQ(reinterpret_cast<const gauge::ModuleVariable*>(variable)->token, 154u);
  }
  expected = {text(ServiceSlot::InitializeElements, {root})};
  if (form.variable) expected.push_back(text(ServiceSlot::InitializeVariable, {variable}));
  EXPECT_EQ(takeCalls(), expected);
  test_modules::callRoutine(host(), host::Routine::Update);
  expected = {text(ServiceSlot::UpdateElements, {root})};
  if (form.variable) expected.push_back(text(ServiceSlot::ReadVariable, {variable}));
  EXPECT_EQ(takeCalls(), expected);

  // Generate hands on its value; Draw forwards the root.
  for (uint32_t value : {0u, 1u, 7u, 0x12345678u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    test_modules::callRoutine(host(), host::Routine::Generate, value);
    EXPECT_EQ(takeCalls(), (std::vector{text(ServiceSlot::GenerateElements, {root, value})}));
  }
  test_modules::callRoutine(host(), host::Routine::Draw);
  EXPECT_EQ(takeCalls(), (std::vector{text(ServiceSlot::DrawElements, {root})}));

  // Kill undoes Install in reverse: the list first, the tree last.
  test_modules::callRoutine(host(), host::Routine::Kill);
  expected.clear();
  if (form.mouseAreas) expected.push_back(text(ServiceSlot::UnregisterMouseAreas, {list, header}));
  expected.push_back(text(ServiceSlot::KillElements, {root}));
  EXPECT_EQ(takeCalls(), expected);
}

// Called directly, outside the host's guard: the routines, the value callbacks of the first
// element below the root, and the functions of the mouse areas.
TEST_P(Routines, EveryBoundaryFunctionRemovesExactlyItsOwnArguments) {
  struct Probe {
    std::string name;
    const void* function;
    std::vector<uint32_t> args;
  };
  const auto fn = [](auto function) { return reinterpret_cast<const void*>(function); };
  const gauge::GaugeRoutines& routines = module().gauge().routines;
  std::vector<Probe> probes{
      {"Query", fn(routines.query), {}},
      {"Install", fn(routines.install), {word(module().handle())}},
      {"Initialize", fn(routines.initialize), {}},
      {"Update", fn(routines.update), {}},
      {"Generate", fn(routines.generate), {5}},
      {"Draw", fn(routines.draw), {}},
      {"Kill", fn(routines.kill), {}},
  };
  gauge::ElementHeader* element = module().elements().at(1);
  if (element->kind == gauge::ElementKind::Needle) {
    auto& needle = *reinterpret_cast<gauge::NeedleElement*>(element);
    probes.push_back({"value callback", fn(needle.valueCallback), {word(&needle.variable)}});
  } else {
    auto& slider = *reinterpret_cast<gauge::SliderElement*>(element);
    probes.push_back({"x callback", fn(slider.xCallback), {word(&slider.xVariable)}});
    probes.push_back({"y callback", fn(slider.yCallback), {word(&slider.yVariable)}});
  }
  gauge::PixelPoint point{3, 4};
  test_modules::callRoutine(host(), host::Routine::Install);
  for (size_t i = 0; i < host().mouseAreas().size(); ++i)
    if (host().mouseAreas()[i].function)
      probes.push_back({"MouseArea[" + std::to_string(i) + "].function",
                        fn(host().mouseAreas()[i].function), {word(&point), 0x800000}});
  for (const Probe& probe : probes) {
    int32_t left = 0;
    probeStdcall(probe.function, probe.args.data(), static_cast<uint32_t>(probe.args.size()), &left);
    EXPECT_EQ(left, 0) << probe.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, Routines, testing::ValuesIn(kModules), test_modules::FileCaseName());

}  // namespace
