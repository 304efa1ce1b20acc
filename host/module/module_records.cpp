// The records the host reads, checked before first use: Linkage, ImportTable, the gauge header,
// the element tree with its tables and failure lists, and the mouse-area list the gauge hands
// over in Install. Each check runs before the field it guards is read, so a broken module gets
// one line naming the record and field, never a crash.
#include <limits>
#include <set>

#include "common/text_format.h"
#include "module/module_loader.h"
#include "module/record_names.h"

namespace host {
namespace {

using gauge::ElementHeader;
using gauge::ElementKind;

// The full size of a kind's record, which visit needs before fields may cast the header to that
// kind. The 0 is for kinds without a record, and visit refuses unnamed kinds before asking. A new
// kind needs a case here and in fields.
size_t kindRecordSize(ElementKind kind) {
  switch (kind) {
    case ElementKind::StaticImage: return sizeof(gauge::StaticImageElement);
    case ElementKind::Needle: return sizeof(gauge::NeedleElement);
    case ElementKind::Slider: return sizeof(gauge::SliderElement);
  }
  return 0;
}

std::string hex(uint32_t value) { return formatHex(value); }

std::string expected(const std::string& field, const std::string& found, const std::string& want) {
  return field + ": " + found + ", expected " + want;
}

// Bounds on what the host draws with, so that no record can overflow the drawing arithmetic
// or place anything outside every possible picture: a coordinate lies within the largest
// bitmap side the host draws either way from the background's corner, and a slider moves at
// most that many pixels per unit. Real gauges use a few hundred pixels and scales below 0.01.
constexpr int32_t kMaxCoordinate = 16384;
constexpr double kMaxSliderScale = 16384.0;

void coordinate(int32_t value, const std::string& field) {
  if (value < -kMaxCoordinate || value > kMaxCoordinate)
    fail(field + ": " + std::to_string(value) + ", outside -" + std::to_string(kMaxCoordinate) +
         ".." + std::to_string(kMaxCoordinate));
}

void point(const gauge::PixelPoint& p, const std::string& field) {
  coordinate(p.x, field + ".x");
  coordinate(p.y, field + ".y");
}

void finite(double value, double limit, const std::string& field) {
  if (!(value >= -limit && value <= limit))
    fail(field + ": " + formatDouble(value) + ", expected a finite number from " +
         formatDouble(-limit) + " to " + formatDouble(limit));
}

template <typename Pointer>
uintptr_t address(Pointer pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}

/// Walks the tree from the root, checking each element before reading past its header.
class TreeCheck {
 public:
  // Only references are kept, so the module, the checks and the list must outlive the walk. The
  // list is the result: it receives each accepted element in the order visited.
  TreeCheck(Module& module, const ImageChecks& check, std::vector<ElementHeader*>& elements)
      : module_(module), check_(check), elements_(elements) {}

  void walk(uintptr_t root, const std::string& field) {
    visit(root, field);
  }

 private:
  void visit(uintptr_t at, const std::string& field) {
    check_.record(at, sizeof(ElementHeader), field, "ElementHeader");
    auto* element = reinterpret_cast<ElementHeader*>(at);
    const std::string name = recordName(element, elements_.size());
    const char* kindName = elementRecordName(element->kind);
    if (!kindName)
      fail(name + ".kind: unknown element kind " + std::to_string(static_cast<uint32_t>(element->kind)));
    for (size_t i = 0; i < elements_.size(); ++i)
      if (elements_[i] == element)
        fail(field + ": " + formatAddress(at) + " is already in the tree as " +
             recordName(elements_[i], i));
    check_.writableRecord(at, kindRecordSize(element->kind), field, kindName);
    elements_.push_back(element);

    if (address(element->gauge) != address(&module_.gauge()))
      fail(expected(name + ".gauge", formatAddress(address(element->gauge)),
                    "the module's GaugeHeader " + formatAddress(address(&module_.gauge()))));
    failures(address(element->failures), name + ".failures");
    point(element->position, name + ".position");
    point(element->imageAnchor, name + ".imageAnchor");
    switch (element->kind) {
      case ElementKind::StaticImage: break;
      case ElementKind::Needle: needle(*reinterpret_cast<gauge::NeedleElement*>(element), name); break;
      case ElementKind::Slider: slider(*reinterpret_cast<gauge::SliderElement*>(element), name); break;
    }
    if (element->children == nullptr) return;
    // Entries up to the NULL, all checked before any child is visited.
    const uintptr_t list = address(element->children);
    check_.record(list, sizeof(void*), name + ".children", "child list");
    std::vector<uintptr_t> children;
    for (uintptr_t entry = list;; entry += sizeof(void*)) {
      if (!module_.readable(entry, sizeof(void*)))
        fail(name + ".children: no NULL entry before the end of the image");
      const uintptr_t child = *reinterpret_cast<const uintptr_t*>(entry);
      if (child == 0) break;
      const std::string field = name + ".children[" + std::to_string(children.size()) + "]";
      // Past the first entry, a stray value usually means the list lost its NULL.
      if (!children.empty() && !module_.readable(child, sizeof(ElementHeader)))
        fail(field + ": " + formatAddress(child) + " lies outside the image " +
             check_.imageRange() + " (no NULL entry ended the list before it)");
      check_.record(child, sizeof(ElementHeader), field, "ElementHeader");
      children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i)
      visit(children[i], name + ".children[" + std::to_string(i) + "]");
  }

  void failures(uintptr_t list, const std::string& field) {
    if (list == 0) return;
    check_.record(list, sizeof(gauge::FailureEntry), field, "failure list");
    for (uintptr_t entry = list;; entry += sizeof(gauge::FailureEntry)) {
      if (!module_.readable(entry, sizeof(gauge::FailureEntry)))
        fail(field + ": no all-zero entry before the end of the image");
      const auto& f = *reinterpret_cast<const gauge::FailureEntry*>(entry);
      if (f.failureKey == 0 && f.failureAction == 0) return;
    }
  }

  void needle(gauge::NeedleElement& n, const std::string& name) {
    check_.function(address(n.valueCallback), name + ".valueCallback");
    const uintptr_t table = address(n.nonlinearityTable);
    check_.record(table, sizeof(gauge::NonlinearityRow), name + ".nonlinearityTable",
                  "NonlinearityRow");
    if (n.rowCount == 0) fail(name + ".rowCount: 0 rows");
    const uint64_t bytes = uint64_t{n.rowCount} * sizeof(gauge::NonlinearityRow);
    if (bytes > module_.imageSize() || !module_.readable(table, static_cast<size_t>(bytes)))
      fail(name + ".rowCount: " + std::to_string(n.rowCount) +
           " rows run past the end of the image " + check_.imageRange());
    point(n.needlePoint, name + ".needlePoint");
    for (uint32_t i = 0; i < n.rowCount; ++i) {
      const std::string row = name + ".nonlinearityTable[" + std::to_string(i) + "]";
      point(n.nonlinearityTable[i].point, row + ".point");
      finite(n.nonlinearityTable[i].value, std::numeric_limits<double>::max(), row + ".value");
    }
  }

  void slider(gauge::SliderElement& s, const std::string& name) {
    check_.function(address(s.xCallback), name + ".xCallback");
    check_.function(address(s.yCallback), name + ".yCallback");
    finite(s.xScale, kMaxSliderScale, name + ".xScale");
    finite(s.yScale, kMaxSliderScale, name + ".yScale");
  }

  // Reads the kind, so the header must be readable already. visit builds the name before it tests
  // the kind, which is why an unknown kind falls back to a plain name such as ElementHeader[3].
  static std::string recordName(const ElementHeader* element, size_t index) {
    const char* kind = elementRecordName(element->kind);
    return std::string(kind ? kind : "ElementHeader") + "[" + std::to_string(index) + "]";
  }

  Module& module_;
  const ImageChecks& check_;
  std::vector<ElementHeader*>& elements_;
};

}  // namespace

void ModuleLoader::checkRecords(Module& module) {
  const ImageChecks check(module);
  gauge::Linkage& linkage = *module.linkage_;
  if (linkage.moduleId != gauge::kModuleId)
    fail(expected("Linkage.moduleId", std::to_string(linkage.moduleId), std::to_string(gauge::kModuleId)));
  check.function(address(reinterpret_cast<void*>(linkage.moduleInit)), "Linkage.moduleInit");
  check.function(address(reinterpret_cast<void*>(linkage.moduleDeinit)), "Linkage.moduleDeinit");
  if (linkage.gauges[0] == nullptr) fail("Linkage.gauges[0]: NULL, the module lists no gauge");
  if (linkage.gauges[1] != nullptr)
    fail(expected("Linkage.gauges[1]", formatAddress(address(linkage.gauges[1])),
                  "NULL after the module's one gauge"));

  gauge::ImportTable& imports = *module.importTable_;
  if (imports.serviceId != gauge::kServiceTableId)
    fail(expected("ImportTable.serviceId", std::to_string(imports.serviceId),
                  std::to_string(gauge::kServiceTableId)));
  if (imports.terminatorId != 0)
    fail(expected("ImportTable.terminatorId", std::to_string(imports.terminatorId), "0"));
  if (imports.terminatorPointer != nullptr)
    fail(expected("ImportTable.terminatorPointer", formatAddress(address(imports.terminatorPointer)), "NULL"));

  check.record(address(linkage.gauges[0]), sizeof(gauge::GaugeHeader), "Linkage.gauges[0]",
               "GaugeHeader");
  gauge::GaugeHeader& header = *linkage.gauges[0];
  module.gauge_ = &header;
  if (header.headerVersion != gauge::kHeaderVersion)
    fail(expected("GaugeHeader.headerVersion", std::to_string(header.headerVersion),
                  std::to_string(gauge::kHeaderVersion)));
  check.string(address(header.name), "GaugeHeader.name");
  check.record(address(header.rootElements), sizeof(void*), "GaugeHeader.rootElements",
               "root element list");
  const gauge::GaugeRoutines& r = header.routines;
  for (const RoutineName& routine : kRoutineNames)
    check.function(address(routineAddress(r, routine.routine)),
                   std::string("GaugeHeader.routines.") + routine.field);

  const uintptr_t root = address(header.rootElements[0]);
  check.record(root, sizeof(ElementHeader), "GaugeHeader.rootElements[0]", "ElementHeader");
  const auto kind = reinterpret_cast<const ElementHeader*>(root)->kind;
  if (kind != ElementKind::StaticImage && elementRecordName(kind) != nullptr)
    fail(std::string("GaugeHeader.rootElements[0]: the root is a ") + elementRecordName(kind) +
         ", expected a StaticImageElement");
  TreeCheck(module, check, module.elements_).walk(root, "GaugeHeader.rootElements[0]");
  module.root_ = reinterpret_cast<gauge::StaticImageElement*>(root);
}

// Compares addresses and does not read through the pointer, so it can be asked about any value. It
// gives the element's place in the order of the walk, or -1 when the tree does not hold it.
int Module::elementIndex(const gauge::ElementHeader* element) const {
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i] == element) return static_cast<int>(i);
  return -1;
}

// The index is looked up before the kind is read, so a pointer that is not in the tree is shown as
// an address and is not followed.
std::string Module::elementName(const gauge::ElementHeader* element) const {
  const int index = elementIndex(element);
  if (index < 0) return "element " + formatAddress(address(element));
  // The kind was checked on load, but module code may have written it since: name what is there.
  const char* record = elementRecordName(element->kind);
  return std::string(record ? record : "Element") + "[" + std::to_string(index) + "]";
}

// ---------------------------------------------------------------------------------------------
// Mouse areas: Parent first, then Children, then ParentEnd, then ListEnd. The closing records
// carry an all-zero box, cursor -1 and nothing else; a Child names its function.

std::string Module::checkMouseAreas(uintptr_t list, size_t& count) const {
  using gauge::MouseArea;
  using gauge::MouseAreaKind;
  const ImageChecks check(*this);
  try {
    check.record(list, sizeof(MouseArea), "mouse-area list", "MouseArea");
    count = 0;
    for (uintptr_t at = list;; at += sizeof(MouseArea), ++count) {
      const std::string name = "MouseArea[" + std::to_string(count) + "]";
      if (!readable(at, sizeof(MouseArea)))
        fail(name + ": the list runs past the end of the image without a ListEnd record");
      const MouseArea& area = *reinterpret_cast<const MouseArea*>(at);
      const uint32_t kind = static_cast<uint32_t>(area.kind);
      auto kindText = [](uint32_t k) -> std::string {
        if (const char* known = mouseAreaKindName(static_cast<MouseAreaKind>(k))) return known;
        return "kind " + std::to_string(k);
      };
      const MouseAreaKind previous =
          count == 0 ? MouseAreaKind::ListEnd
                     : reinterpret_cast<const MouseArea*>(at - sizeof(MouseArea))->kind;
      if (kind > 3) fail(name + ".kind: unknown mouse-area kind " + std::to_string(kind));
      if (count == 0 && area.kind != MouseAreaKind::Parent)
        fail(name + ".kind: " + kindText(kind) + ", expected Parent first");
      if (count != 0) {
        const bool fits =
            (area.kind == MouseAreaKind::Child || area.kind == MouseAreaKind::ParentEnd)
                ? (previous == MouseAreaKind::Parent || previous == MouseAreaKind::Child)
                : area.kind == MouseAreaKind::ListEnd && previous == MouseAreaKind::ParentEnd;
        if (!fits)
          fail(name + ".kind: " + kindText(kind) + " after " +
               kindText(static_cast<uint32_t>(previous)) + ", expected " +
               (previous == MouseAreaKind::ParentEnd ? "ListEnd" : "Child or ParentEnd"));
      }
      if (area.kind == MouseAreaKind::Parent || area.kind == MouseAreaKind::Child) {
        point({area.box.x, area.box.y}, name + ".box");
        if (area.box.width < 0 || area.box.width > kMaxCoordinate)
          fail(name + ".box.width: " + std::to_string(area.box.width) + ", outside 0.." +
               std::to_string(kMaxCoordinate));
        if (area.box.height < 0 || area.box.height > kMaxCoordinate)
          fail(name + ".box.height: " + std::to_string(area.box.height) + ", outside 0.." +
               std::to_string(kMaxCoordinate));
      }
      if (area.kind == MouseAreaKind::Child) {
        check.function(address(reinterpret_cast<const void*>(area.function)), name + ".function");
      } else if (area.function != nullptr) {
        fail(expected(name + ".function", formatAddress(address(reinterpret_cast<const void*>(area.function))),
                      "NULL outside a Child"));
      }
      if (area.kind == MouseAreaKind::ParentEnd || area.kind == MouseAreaKind::ListEnd) {
        const gauge::PixelBox& b = area.box;
        if (b.x || b.y || b.width || b.height)
          fail(name + ".box: (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
               std::to_string(b.width) + ", " + std::to_string(b.height) +
               "), expected all zero in a closing record");
        if (area.cursor != -1)
          fail(expected(name + ".cursor", std::to_string(area.cursor), "-1 in a closing record"));
        const std::pair<uint32_t, const char*> rest[] = {{area.helpId, "helpId"},
                                                         {area.mouseFlags, "mouseFlags"},
                                                         {area.eventId, "eventId"},
                                                         {area.reserved0, "reserved0"}};
        for (const auto& [value, field] : rest)
          if (value != 0)
            fail(expected(name + "." + field, hex(value), "0 in a closing record"));
      }
      if (area.kind == MouseAreaKind::ListEnd) {
        ++count;
        return "";
      }
    }
  } catch (const CheckError& e) {
    return e.message;
  }
}

}  // namespace host
