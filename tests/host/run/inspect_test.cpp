// The dump of the fixture's records, compared with expected text. Addresses come from the
// loaded module, so the text does not depend on where the linker placed each record.
#include "common/text_format.h"
#include "module_files.h"
#include "run/inspect.h"

namespace {

std::string at(const void* pointer) { return host::formatAddress(reinterpret_cast<uintptr_t>(pointer)); }

/// The lines of `dump` from the first one starting with `from` up to, not including, the first
/// one starting with `to` after it.
std::string section(const std::string& dump, const std::string& from, const std::string& to) {
  // The leading newline ties the match to the start of a line, and + 1 steps over it. If nothing
  // matches, npos + 1 wraps to 0 and the section starts at the top of the dump.
  const size_t begin = dump.find("\n" + from) + 1;
  // Finds the newline that ends the last wanted line, and end + 1 keeps it. In "a\nb\nc\n" from
  // "b" to "c", begin is 2 and end is 3, which gives the two characters "b\n".
  const size_t end = dump.find("\n" + to, begin);
  return dump.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

TEST(Inspect, NeedleDumpListsEveryField) {
  auto module = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(module, nullptr);
  // Read from the loaded module, so the expected addresses are those of the same records that the
  // dump walks.
  const auto& needle = *reinterpret_cast<const gauge::NeedleElement*>(module->elements()[1]);
  const std::string expected =
      "NeedleElement[1]: " + at(&needle) + "\n"
      "NeedleElement[1].kind: Needle (1)\n"
      "NeedleElement[1].resourceId: 2\n"
      "NeedleElement[1].position: (20, 20)\n"
      "NeedleElement[1].imageAnchor: (1, 1)\n"
      "NeedleElement[1].gauge: " + at(&module->gauge()) + "\n"
      "NeedleElement[1].children: NULL\n"
      "NeedleElement[1].failures: " + at(needle.header.failures) + " [(1, 2), end]\n"
      "NeedleElement[1].imageFlags: Drawn | Moving | DialGauge (0x00004003)\n"
      "NeedleElement[1].variable.token: 135\n"
      "NeedleElement[1].variable.currentValue: 0\n"
      "NeedleElement[1].variable.reserved: zero\n"
      "NeedleElement[1].valueCallback: " + at(reinterpret_cast<const void*>(needle.valueCallback)) + "\n"
      "NeedleElement[1].needlePoint: (5, 1)\n"
      "NeedleElement[1].nonlinearityTable: " + at(needle.nonlinearityTable) + "\n"
      "NeedleElement[1].rowCount: 2\n"
      "NeedleElement[1].nonlinearityTable[0]: (10, 20) 0\n"
      "NeedleElement[1].nonlinearityTable[1]: (30, 20) 100\n"
      "NeedleElement[1].needleSetting: 6\n"
      "NeedleElement[1].reserved: zero\n";
  // The colon picks the record's heading line, not one of its fields. The section runs on to a
  // line starting with "end of dump", or to the end of the text if there is none, so an extra line
  // after the needle's last field fails the comparison.
  EXPECT_EQ(section(host::dumpRecords(*module), "NeedleElement[1]:", "end of dump"), expected);
}

TEST(Inspect, HeaderAndBindingRecords) {
  auto module = hosttest::loadModule("fixture.plain.gau");
  ASSERT_NE(module, nullptr);
  const std::string dump = host::dumpRecords(*module);
  // Each section is bounded by the name of the field that follows it, so a line added or moved
  // between the two shows up as a difference.
  EXPECT_EQ(section(dump, "Linkage.moduleId", "Linkage.moduleInit"), "Linkage.moduleId: 19\n");
  // The service table is NULL because no GaugeRun exists for this module; a run writes its own
  // table there when it is constructed.
  EXPECT_EQ(section(dump, "Linkage.gauges[0]", "GaugeHeader:"),
            "Linkage.gauges[0]: " + at(&module->gauge()) + "\n"
            "Linkage.gauges[1]: NULL\n"
            "ImportTable.serviceId: 15\n"
            "ImportTable.serviceTable: NULL\n"
            "ImportTable.terminatorId: 0\n"
            "ImportTable.terminatorPointer: NULL\n");
  EXPECT_EQ(section(dump, "GaugeHeader.headerVersion", "GaugeHeader.rootElements:"),
            "GaugeHeader.headerVersion: 610\n"
            "GaugeHeader.name: \"fixture\"\n");
  // The first element's heading closes this section, so the header's reserved field has to be the
  // last line before the elements.
  EXPECT_EQ(section(dump, "GaugeHeader.defaultSize", "StaticImageElement[0]:"),
            "GaugeHeader.defaultSize: 42\n"
            "GaugeHeader.reserved: zero\n");
}

TEST(Inspect, MouseAreasAreKnownAfterInstall) {
  auto module = hosttest::loadModule("fixture.mouse.gau");
  ASSERT_NE(module, nullptr);
  host::GaugeRun host(*module);
  // The dump takes the run and not the module, since the list becomes known only through the
  // InstallMouseAreas call that Install makes.
  EXPECT_EQ(host::dumpMouseAreas(host), "mouse areas: none\n");
  test_modules::callRoutine(host, host::Routine::Install);
  const std::string dump = host::dumpMouseAreas(host);
  // A closing record is zero apart from its kind and its cursor, which has to be -1: a 0 there is
  // what makes Install fault on the malformed fixture.
  EXPECT_EQ(section(dump, "MouseArea[2].kind", "MouseArea[3].kind"),
            "MouseArea[2].kind: ParentEnd (3)\n"
            "MouseArea[2].box: (0, 0, 0, 0)\n"
            "MouseArea[2].cursor: None (-1)\n"
            "MouseArea[2].helpId: 0\n"
            "MouseArea[2].mouseFlags: 0x00000000\n"
            "MouseArea[2].eventId: 0\n"
            "MouseArea[2].function: NULL\n"
            "MouseArea[2].reserved0: 0\n");
  // A set flag is shown by name with the raw value in brackets, while the zero flags of the
  // closing record above print as the bare number.
  EXPECT_EQ(section(dump, "MouseArea[1].mouseFlags", "MouseArea[1].eventId"),
            "MouseArea[1].mouseFlags: Drag (0x00800000)\n");
}

}  // namespace
