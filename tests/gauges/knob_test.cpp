// The knob design's three functions, run against both knob modules: the pass-through value
// callbacks of the two slider axes and KnobMouse, which turns the pointer's height into one
// lever event.
#include <gtest/gtest.h>

#include <limits>

#include "gauge_modules.h"
#include "raw_bytes.h"

namespace gauges_test {
namespace {

using raw::bits;

// Calls the knob's functions directly and compares exact results: the mouse function must answer a
// point with a single SendEvent call, and the axis callbacks must return their input bit for bit.
// The mouse function is found by running Install, so knobMouse comes before the mouse calls, while
// the axis callbacks are read from the slider's record. Snapshots of the module's writable
// sections around the calls show whether a function stored anything there. The last test takes the
// longer way, through Install, Initialize and Update.
class Knob : public ModuleTest<KnobCase> {
 protected:
  // Entry 0 is the background and entry 1 the knob. The cast holds because the element header sits
  // at the start of the slider record.
  gauge::SliderElement& slider() {
    return *reinterpret_cast<gauge::SliderElement*>(module().elements().at(1));
  }
  /// KnobMouse, from the knob area of the list that Install hands the host.
  gauge::MouseFunction knobMouse() {
    test_modules::callRoutine(host(), host::Routine::Install);
    // Drops what Install called, so a test that counts calls starts from zero.
    host().clearCalls();
    // The list is parent, knob area, parent end and list end. Any other length gives null, which
    // the tests assert against before calling.
    if (host().mouseAreas().size() != 4) return nullptr;
    return host().mouseAreas()[1].function;
  }
};

struct MouseCase {
  int32_t y;  // pixels below the knob area's top edge
  int32_t value;  // 16384 - 225 × y
};

// In the last row 225 × 10000000 is 2250000000, so the exact result is -2249983616; adding 2^32
// gives 2044983680.
const MouseCase kMouseCases[] = {
    {0, 16384},  // top edge
    {1, 16159},
    {72, 184},
    {73, -41},  // the first negative value
    {80, -1616},
    {89, -3641},
    {-1, 16609},  // above the area
    {10000000, 2044983680},  // 32-bit arithmetic wraps
};

const int32_t kPointXs[] = {0, 30, 58, -5, 1000};
const uint32_t kMouseFlags[] = {0, 0x800000, 0x20000000, 0xFFFFFFFF};

TEST_P(Knob, MouseSendsOneLeverEventPerCallWhateverXAndFlags) {
  const gauge::MouseFunction mouse = knobMouse();
  ASSERT_NE(mouse, nullptr);
  // Taken after Install has run, so what Install writes does not count as a change.
  const raw::WritableSnapshot before(module().base());
  for (const MouseCase& c : kMouseCases)
    for (int32_t x : kPointXs)
      for (uint32_t flags : kMouseFlags) {
        SCOPED_TRACE(testing::Message() << "point (" << x << ", " << c.y << "), flags 0x"
                                        << std::hex << flags);
        host().clearCalls();
        EXPECT_EQ(host().callMouse(mouse, {x, c.y}, flags), 0);
        EXPECT_EQ(host().lastStackImbalance(), 0);
        ASSERT_EQ(host().calls().size(), 1u);
        EXPECT_EQ(host().calls()[0].slot, static_cast<uint32_t>(gauge::ServiceSlot::SendEvent));
        // Arguments are recorded as unsigned words, so a negative value is compared in two's
        // complement: -41 is 0xFFFFFFD7.
        EXPECT_EQ(host().calls()[0].args,
                  (std::vector<uint32_t>{GetParam().leverEvent, static_cast<uint32_t>(c.value)}));
      }
  EXPECT_TRUE(before.changedBytes(raw::WritableSnapshot(module().base())).empty())
      << "KnobMouse wrote into the module";
}

// The same point must send 7384 (16384 - 9000) three times; a function that remembered its last
// value and skipped repeats would fail here.
TEST_P(Knob, MouseRepeatsAreNotSuppressed) {
  const gauge::MouseFunction mouse = knobMouse();
  ASSERT_NE(mouse, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host().callMouse(mouse, {10, 40}, 0x800000), 0);
  const std::vector<uint32_t> event{GetParam().leverEvent, static_cast<uint32_t>(16384 - 225 * 40)};
  ASSERT_EQ(host().calls().size(), 3u);
  for (const host::HostCall& call : host().calls()) {
    EXPECT_EQ(call.slot, static_cast<uint32_t>(gauge::ServiceSlot::SendEvent));
    EXPECT_EQ(call.args, event);
  }
}

// A clamp would show at -1 and 20000, and a conversion to integer at 0.5.
const double kLeverValues[] = {
    0.0, 16384.0, -1.0, 20000.0, 0.5, 1e300, -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

TEST_P(Knob, AxisCallbacksPassTheLeverValueThrough) {
  gauge::SliderElement& knob = slider();
  struct Axis {
    char name;
    gauge::ValueCallback callback;
    gauge::ModuleVariable* variable;
  };
  for (uint16_t word : kControlWords)
    for (const Axis& axis :
         {Axis{'x', knob.xCallback, &knob.xVariable}, Axis{'y', knob.yCallback, &knob.yVariable}})
      for (double value : kLeverValues) {
        SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << word << std::dec
                                        << ", axis " << axis.name << ", value " << value);
        host().setModuleControlWord(word);
        // Must come before the snapshot: the variable lies in the module's writable memory, so
        // this write would otherwise count as the callback's.
        axis.variable->currentValue = value;
        const raw::WritableSnapshot before(module().base());
        const double result = host().callValue(axis.callback, axis.variable).value();
        // Compared as bits because NaN is unequal to itself as a double.
        EXPECT_EQ(bits(result), bits(value)) << result;
        EXPECT_EQ(host().lastStackImbalance(), 0);
        EXPECT_EQ(host().lastModuleControlWord(), word);
        EXPECT_TRUE(before.changedBytes(raw::WritableSnapshot(module().base())).empty())
            << "the callback wrote into the module";
      }
}

// Through the host's own refresh: both axes read the lever token and show it unchanged.
TEST_P(Knob, UpdateShowsTheLeverTokenOnBothAxes) {
  test_modules::callRoutine(host(), host::Routine::Install);
  test_modules::callRoutine(host(), host::Routine::Initialize);
  host().simulation().setVariable(GetParam().leverToken, 12345.0);
  test_modules::callRoutine(host(), host::Routine::Update);
  // One value for each axis, so the background shows none.
  ASSERT_EQ(host().shownValues().size(), 2u);
  for (const host::ShownValue& shown : host().shownValues()) {
    EXPECT_EQ(shown.element, &slider().header);
    EXPECT_EQ(bits(shown.value), bits(12345.0)) << shown.axis;
  }
}

INSTANTIATE_TEST_SUITE_P(Knobs, Knob, testing::ValuesIn(kKnobCases), FileCaseName());

}  // namespace
}  // namespace gauges_test
