// The records of every gauge module, byte for byte at the offsets the host reads, as loaded and
// before the host has written anything into them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "gauge_modules.h"
#include "raw_bytes.h"

namespace gauges_test {
namespace {

using raw::bits;

struct ExpectedElement {
  uint32_t kind;
  uint32_t resourceId;
  int32_t positionX, positionY;
  int32_t anchorX, anchorY;
  uint32_t imageFlags;
};

struct ExpectedRow {
  int32_t x, y;
  double value;
};

struct ExpectedNeedle {
  ExpectedElement element;
  uint32_t token;
  int32_t needlePointX, needlePointY;
  std::vector<ExpectedRow> rows;
};

struct DialCase {
  const char* fileName;
  const char* gaugeName;
  uint32_t defaultSize;
  ExpectedElement root;
  std::vector<ExpectedNeedle> needles;  // in child-list order
};

const DialCase kDialCases[] = {
    {.fileName = "VELK_TORVANE_RPM.gau",
     .gaugeName = "VELK_TORVANE_RPM",
     .defaultSize = 100,
     .root = {0, 255, 0, 0, 0, 0, 0x4001},
     .needles = {{.element = {1, 4096, 148, 153, 10, 10, 0x4003},
                  .token = 135,
                  .needlePointX = 15, .needlePointY = 15,
                  .rows = {{58, 226, 3500.0}, {30, 156, 3000.0}, {50, 86, 2500.0},
                           {114, 39, 2000.0}, {192, 41, 1500.0}, {252, 92, 1000.0},
                           {267, 165, 500.0}, {247, 217, 0.0}}}}},
    {.fileName = "Quon.Oil.gau",
     .gaugeName = "quon.oil",
     .defaultSize = 300,
     .root = {0, 4096, 0, 0, 0, 0, 0x4001},
     .needles = {{.element = {1, 8192, 151, 151, 1, 5, 0x4003},  // oil temperature
                  .token = 147,
                  .needlePointX = 109, .needlePointY = 5,
                  .rows = {{29, 151, 0.0}, {53, 75, 10.0}, {97, 43, 30.0}, {131, 33, 40.0},
                           {148, 26, 50.0}, {185, 31, 60.0}, {202, 36, 70.0}, {248, 75, 90.0},
                           {265, 108, 95.0}, {272, 151, 100.0}}},
                 {.element = {1, 8195, 128, 205, 4, 3, 0x4003},  // oil pressure
                  .token = 148,
                  .needlePointX = 61, .needlePointY = 3,
                  .rows = {{128, 268, 0.0}, {82, 249, 25.0}, {65, 204, 50.0}, {82, 156, 75.0},
                           {128, 139, 100.0}}},
                 {.element = {1, 8195, 173, 205, 4, 3, 0x4003},  // fuel pressure
                  .token = 148,
                  .needlePointX = 61, .needlePointY = 3,
                  .rows = {{173, 140, 10.0}, {236, 203, 5.0}, {225, 237, 3.0},
                           {173, 264, 0.0}}}}},
};

void PrintTo(const DialCase& c, std::ostream* os) { *os << c.fileName; }

/// The gauge header that Linkage lists.
uintptr_t gaugeHeaderOf(host::Module& module) {
  const auto linkage = reinterpret_cast<uintptr_t>(&module.linkage());
  EXPECT_EQ(raw::pointer(linkage, 28), 0u);  // gauge list, entry 1: the terminator
  return raw::pointer(linkage, 24);          // gauge list, entry 0
}

/// Checks the 88-byte GaugeHeader and returns its root element list.
uintptr_t expectGaugeHeader(host::Module& module, uintptr_t header, const char* name,
                            uint32_t defaultSize) {
  EXPECT_EQ(raw::u32(header, 0), 610u);  // header version
  EXPECT_STREQ(reinterpret_cast<const char*>(raw::pointer(header, 4)), name);  // gauge name
  std::set<uintptr_t> routines;
  for (size_t offset = 12; offset <= 36; offset += 4) {  // Query, Install, ..., Kill
    const uintptr_t routine = raw::pointer(header, offset);
    EXPECT_TRUE(module.executable(routine)) << "routine at header offset " << offset;
    routines.insert(routine);
  }
  EXPECT_EQ(routines.size(), 7u);  // seven distinct routines
  EXPECT_EQ(raw::u32(header, 40), 0u);  // reserved
  EXPECT_EQ(raw::u32(header, 44), defaultSize);  // default size
  EXPECT_TRUE(raw::zero(header, 48, 40));  // ten reserved fields
  return raw::pointer(header, 8);  // root element list
}

/// Checks the 60-byte ElementHeader; returns its child list.
uintptr_t expectElementHeader(uintptr_t element, const ExpectedElement& expected, uintptr_t header,
                              uintptr_t failures) {
  EXPECT_EQ(raw::u32(element, 0), expected.kind);  // kind
  EXPECT_EQ(raw::u32(element, 4), expected.resourceId);  // resourceId
  EXPECT_EQ(raw::i32(element, 8), expected.positionX);  // position.x
  EXPECT_EQ(raw::i32(element, 12), expected.positionY);  // position.y
  EXPECT_TRUE(raw::zero(element, 16, 8));  // reserved point
  EXPECT_EQ(raw::i32(element, 24), expected.anchorX);  // imageAnchor.x
  EXPECT_EQ(raw::i32(element, 28), expected.anchorY);  // imageAnchor.y
  EXPECT_EQ(raw::pointer(element, 32), header);  // gauge
  EXPECT_EQ(raw::pointer(element, 36), 0u);  // reserved pointer
  EXPECT_EQ(raw::pointer(element, 44), failures);  // failures
  EXPECT_EQ(raw::u32(element, 48), expected.imageFlags);  // imageFlags
  EXPECT_EQ(raw::u32(element, 52), 0u);  // reserved
  EXPECT_EQ(raw::u32(element, 56), 0u);  // reserved
  return raw::pointer(element, 40);  // children
}

/// Checks a 28-byte ModuleVariable as built: the token and zeros.
void expectVariable(uintptr_t variable, uint32_t token) {
  EXPECT_EQ(raw::u32(variable, 0), token);  // token
  EXPECT_EQ(raw::u32(variable, 4), 0u);  // reserved
  EXPECT_EQ(raw::u32(variable, 8), 0u);  // reserved
  EXPECT_EQ(raw::f64(variable, 12), bits(0.0));  // currentValue
  EXPECT_EQ(raw::f64(variable, 20), bits(0.0));  // reserved double
}

/// Checks the 80-byte root StaticImageElement; returns its child list.
uintptr_t expectRoot(uintptr_t root, const ExpectedElement& expected, uintptr_t header,
                     uintptr_t failures) {
  const uintptr_t children = expectElementHeader(root, expected, header, failures);
  EXPECT_EQ(raw::pointer(root, 60), 0u);  // image, the host's from InstallElements on
  EXPECT_TRUE(raw::zero(root, 64, 16));  // four reserved fields
  return children;
}

/// Reads a NULL-terminated element list.
std::vector<uintptr_t> elementList(uintptr_t list) {
  std::vector<uintptr_t> entries;
  for (size_t offset = 0; raw::pointer(list, offset) != 0 && entries.size() < 16; offset += 4)
    entries.push_back(raw::pointer(list, offset));
  return entries;
}

void expectNeedle(host::Module& module, uintptr_t needle, const ExpectedNeedle& expected,
                  uintptr_t header, uintptr_t failures) {
  EXPECT_EQ(expectElementHeader(needle, expected.element, header, failures), 0u);  // children
  expectVariable(needle + 60, expected.token);  // variable
  EXPECT_TRUE(module.executable(raw::pointer(needle, 88)));  // valueCallback
  EXPECT_TRUE(raw::zero(needle, 92, 12));  // three reserved fields
  EXPECT_EQ(raw::i32(needle, 104), expected.needlePointX);  // needlePoint.x
  EXPECT_EQ(raw::i32(needle, 108), expected.needlePointY);  // needlePoint.y
  const uintptr_t table = raw::pointer(needle, 112);  // nonlinearityTable
  ASSERT_EQ(raw::u32(needle, 116), expected.rows.size());  // rowCount
  EXPECT_EQ(raw::i32(needle, 120), 6);  // needleSetting
  EXPECT_TRUE(raw::zero(needle, 124, 100));  // reserved bytes
  ASSERT_TRUE(module.readable(table, 24 * expected.rows.size()));
  for (size_t i = 0; i < expected.rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    const uintptr_t row = table + 24 * i;
    EXPECT_EQ(raw::i32(row, 0), expected.rows[i].x);  // point.x
    EXPECT_EQ(raw::i32(row, 4), expected.rows[i].y);  // point.y
    EXPECT_EQ(raw::f64(row, 8), bits(expected.rows[i].value));  // value
    EXPECT_EQ(raw::f64(row, 16), bits(0.0));  // reserved double
  }
}

/// Checks the one failure list of a dial gauge: (1, 2), then two all-zero entries.
void expectStandardFailures(host::Module& module, uintptr_t failures) {
  ASSERT_TRUE(module.readable(failures, 24));
  EXPECT_EQ(raw::u32(failures, 0), 1u);  // entry 0: failureKey
  EXPECT_EQ(raw::u32(failures, 4), 2u);  // entry 0: failureAction
  EXPECT_TRUE(raw::zero(failures, 8, 16));  // entries 1 and 2
}

struct ExpectedArea {
  uint32_t kind;
  int32_t x, y, width, height;
  int32_t cursor;
  uint32_t helpId;
  uint32_t mouseFlags;
  bool hasFunction;
};

/// Checks a mouse-area list record by record; returns the functions of its children.
std::vector<uintptr_t> expectMouseAreas(host::Module& module, uintptr_t list,
                                        const std::vector<ExpectedArea>& expected) {
  std::vector<uintptr_t> functions;
  EXPECT_TRUE(module.writable(list, 44 * expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "MouseArea[" << i << "]");
    const uintptr_t area = list + 44 * i;
    EXPECT_EQ(raw::u32(area, 0), expected[i].kind);  // kind
    EXPECT_EQ(raw::i32(area, 4), expected[i].x);  // box.x
    EXPECT_EQ(raw::i32(area, 8), expected[i].y);  // box.y
    EXPECT_EQ(raw::i32(area, 12), expected[i].width);  // box.width
    EXPECT_EQ(raw::i32(area, 16), expected[i].height);  // box.height
    EXPECT_EQ(raw::i32(area, 20), expected[i].cursor);  // cursor
    EXPECT_EQ(raw::u32(area, 24), expected[i].helpId);  // helpId
    EXPECT_EQ(raw::u32(area, 28), expected[i].mouseFlags);  // mouseFlags
    EXPECT_EQ(raw::u32(area, 32), 0u);  // eventId
    const uintptr_t function = raw::pointer(area, 36);  // function
    if (expected[i].hasFunction) {
      EXPECT_TRUE(module.executable(function));
      functions.push_back(function);
    } else {
      EXPECT_EQ(function, 0u);
    }
    EXPECT_EQ(raw::u32(area, 40), 0u);  // reserved
  }
  return functions;
}

/// Installs the gauge and returns the mouse-area list it handed to InstallMouseAreas.
uintptr_t installedMouseAreas(host::GaugeRun& host) {
  test_modules::callRoutine(host, host::Routine::Install);
  for (const host::HostCall& call : host.calls())
    if (call.slot == static_cast<uint32_t>(gauge::ServiceSlot::InstallMouseAreas)) {
      EXPECT_EQ(call.args.at(0), reinterpret_cast<uintptr_t>(host.mouseAreas().data()));
      return call.args.at(0);
    }
  ADD_FAILURE() << "Install called no InstallMouseAreas";
  return 0;
}

class DialRecords : public testing::TestWithParam<DialCase> {};

TEST_P(DialRecords, HeaderTreeNeedlesTablesAndFailureList) {
  const DialCase& dial = GetParam();
  LoadedGauge gauge(dial.fileName);
  ASSERT_TRUE(gauge.loaded()) << gauge.error();

  const uintptr_t header = gaugeHeaderOf(gauge.module());
  const uintptr_t rootList = expectGaugeHeader(gauge.module(), header, dial.gaugeName,
                                               dial.defaultSize);
  // The root element list: one entry, the root; nothing reads past it.
  const uintptr_t root = raw::pointer(rootList, 0);
  ASSERT_TRUE(gauge.module().readable(root, 80));
  EXPECT_TRUE(gauge.module().writable(root, 80));

  // Every element points to the module's one failure list.
  const uintptr_t failures = raw::pointer(root, 44);
  expectStandardFailures(gauge.module(), failures);

  const uintptr_t children = expectRoot(root, dial.root, header, failures);
  const std::vector<uintptr_t> needles = elementList(children);
  ASSERT_EQ(needles.size(), dial.needles.size());  // then the NULL terminator
  std::set<uintptr_t> callbacks;
  for (size_t i = 0; i < needles.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "NeedleElement " << i);
    ASSERT_TRUE(gauge.module().writable(needles[i], 224));
    expectNeedle(gauge.module(), needles[i], dial.needles[i], header, failures);
    callbacks.insert(raw::pointer(needles[i], 88));
  }
  EXPECT_EQ(callbacks.size(), needles.size());  // one callback of its own per needle
  EXPECT_EQ(gauge.host().fault(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Dials, DialRecords, testing::ValuesIn(kDialCases), FileCaseName());

TEST(RpmRecords, HelpOnlyMouseAreaListIsThreeRecords) {
  LoadedGauge gauge("VELK_TORVANE_RPM.gau");
  ASSERT_TRUE(gauge.loaded()) << gauge.error();
  const uintptr_t list = installedMouseAreas(gauge.host());
  const std::vector<uintptr_t> functions = expectMouseAreas(
      gauge.module(), list,
      {
          {1, 0, 0, 0, 0, -1, 40992, 0, false},  // Parent: the gauge area with its help text
          {3, 0, 0, 0, 0, -1, 0, 0, false},  // ParentEnd
          {0, 0, 0, 0, 0, -1, 0, 0, false},  // ListEnd
      });
  EXPECT_TRUE(functions.empty());
  EXPECT_EQ(gauge.host().mouseAreas().size(), 3u);
  EXPECT_EQ(gauge.host().fault(), std::nullopt);
}

TEST(RpmRecords, ScaleVariableIsToken154AndZeroAsBuilt) {
  LoadedGauge gauge("VELK_TORVANE_RPM.gau");
  ASSERT_TRUE(gauge.loaded()) << gauge.error();
  const raw::WritableSnapshot asBuilt(gauge.module().base());
  test_modules::callRoutine(gauge.host(), host::Routine::Initialize);
  ASSERT_EQ(gauge.host().calls().size(), 2u);
  const uintptr_t variable = gauge.host().calls()[1].args.at(0);  // InitializeVariable's record
  const std::vector<uint8_t> bytes = asBuilt.bytesAt(variable, 28);
  ASSERT_EQ(bytes.size(), 28u) << "the scale variable lies outside the writable sections";
  const auto record = reinterpret_cast<uintptr_t>(bytes.data());
  expectVariable(record, 154);
  // Outside the element tree: no needle's variable.
  for (gauge::ElementHeader* element : gauge.module().elements())
    EXPECT_NE(reinterpret_cast<uintptr_t>(element) + 60, variable);
  EXPECT_EQ(gauge.host().fault(), std::nullopt);
}

class KnobRecords : public testing::TestWithParam<KnobCase> {};

TEST_P(KnobRecords, HeaderBackgroundSliderAndMouseAreas) {
  const KnobCase& knob = GetParam();
  LoadedGauge gauge(knob.fileName);
  ASSERT_TRUE(gauge.loaded()) << gauge.error();

  const uintptr_t header = gaugeHeaderOf(gauge.module());
  const uintptr_t rootList = expectGaugeHeader(gauge.module(), header, knob.gaugeName, 60);
  const uintptr_t root = raw::pointer(rootList, 0);  // root element list: the background,
  EXPECT_EQ(raw::pointer(rootList, 4), 0u);          // then NULL
  ASSERT_TRUE(gauge.module().writable(root, 80));
  const uintptr_t children = expectRoot(root, {0, 4096, 0, 0, 0, 0, 0x0001}, header, 0);
  const std::vector<uintptr_t> sliders = elementList(children);
  ASSERT_EQ(sliders.size(), 1u);  // the knob, then the NULL terminator

  const uintptr_t slider = sliders[0];
  ASSERT_TRUE(gauge.module().writable(slider, 168));
  EXPECT_EQ(expectElementHeader(slider, {3, 8192, knob.positionX, knob.positionY, 0, 0, 0x0003},
                                header, 0),
            0u);  // children
  expectVariable(slider + 60, knob.leverToken);  // xVariable
  const uintptr_t xCallback = raw::pointer(slider, 88);  // xCallback
  EXPECT_EQ(raw::f64(slider, 92), knob.xScaleBits);  // xScale
  EXPECT_EQ(raw::u32(slider, 100), 0u);  // reserved
  expectVariable(slider + 104, knob.leverToken);  // yVariable
  const uintptr_t yCallback = raw::pointer(slider, 132);  // yCallback
  EXPECT_EQ(raw::f64(slider, 136), knob.yScaleBits);  // yScale
  EXPECT_EQ(raw::u32(slider, 144), 0u);  // reserved
  EXPECT_TRUE(raw::zero(slider, 148, 20));  // reserved bytes
  EXPECT_TRUE(gauge.module().executable(xCallback));
  EXPECT_TRUE(gauge.module().executable(yCallback));
  EXPECT_NE(xCallback, yCallback);  // one function per axis

  const uintptr_t list = installedMouseAreas(gauge.host());
  const std::vector<uintptr_t> functions = expectMouseAreas(
      gauge.module(), list,
      {
          {1, 0, 0, 0, 0, -1, knob.helpId, 0, false},  // Parent: the gauge area
          {2, knob.areaX, knob.areaY, knob.areaWidth, knob.areaHeight, 5, 0, 0x800000,
           true},  // Child: the knob area with KnobMouse
          {3, 0, 0, 0, 0, -1, 0, 0, false},  // ParentEnd
          {0, 0, 0, 0, 0, -1, 0, 0, false},  // ListEnd
      });
  EXPECT_EQ(functions.size(), 1u);
  EXPECT_EQ(gauge.host().mouseAreas().size(), 4u);
  EXPECT_EQ(gauge.host().fault(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Knobs, KnobRecords, testing::ValuesIn(kKnobCases), FileCaseName());

}  // namespace
}  // namespace gauges_test
