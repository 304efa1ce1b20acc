// The records the host reads, checked before first use: Linkage, ImportTable, the gauge header,
// and the element tree with its tables and failure lists. Each check runs before the field it
// guards is read, so a broken module gets one line naming the record and field, never a crash.
#include <limits>
#include <vector>

#include "common/text_format.h"
#include "module/field_checks.h"
#include "module/image_checks.h"
#include "module/loader.h"
#include "module/record_names.h"

namespace host {
namespace {

using gauge::ElementHeader;
using gauge::ElementKind;

// Size of the whole record, header included. It must cover the same kinds as kElementKindNames,
// because visit rejects a kind without a record name before asking for its size; 0 is therefore
// never used as a size there.
size_t kindRecordSize(ElementKind kind) {
  switch (kind) {
    case ElementKind::StaticImage: return sizeof(gauge::StaticImageElement);
    case ElementKind::Needle: return sizeof(gauge::NeedleElement);
    case ElementKind::Slider: return sizeof(gauge::SliderElement);
  }
  return 0;
}

/// Walks the tree from the root, checking each element before reading past its header.
class TreeCheck {
 public:
  // `elements` is filled as the walk proceeds and belongs to the caller, as do the module and the
  // checks; all three must outlive this object.
  TreeCheck(Module& module, const ImageChecks& check, std::vector<ElementHeader*>& elements)
      : module_(module), check_(check), elements_(elements) {}

  Result<void> walk(uintptr_t root, const std::string& field) { return visit(root, field); }

 private:
  // Visits depth first, a parent before its children, so the root gets index 0. Each level of
  // recursion has added one new element, so a loop in the tree ends in the duplicate failure
  // instead of endless recursion.
  Result<void> visit(uintptr_t at, const std::string& field) {
    // Just the header is checked at first, because the kind inside it decides how large the full
    // record is.
    if (auto r = check_.record(at, sizeof(ElementHeader), field, "ElementHeader"); !r) return r;
    auto* element = reinterpret_cast<ElementHeader*>(at);
    // The current list size is the index this element will get when it is added below, so messages
    // agree with later lookups: with three elements listed, a needle is "NeedleElement[3]".
    const std::string name = recordName(element, elements_.size());
    const char* kindName = elementRecordName(element->kind);
    if (!kindName)
      return fail(name + ".kind: unknown element kind " +
                  std::to_string(static_cast<uint32_t>(element->kind)));
    // An address may occur once in the tree. This catches both a child shared by two parents and
    // an element that is its own ancestor, and names the earlier place.
    for (size_t i = 0; i < elements_.size(); ++i)
      if (elements_[i] == element)
        return fail(field + ": " + check_.shown(at) + " is already in the tree as " +
                    recordName(elements_[i], i));
    // From here on the full record may be read through its own type, which needle and slider rely
    // on.
    if (auto r = check_.writableRecord(at, kindRecordSize(element->kind), field, kindName); !r) return r;
    // Added before its children are visited, so that a descendant pointing back here is found as a
    // duplicate. Nothing here removes the element again if a later check fails.
    elements_.push_back(element);

    if (auto r = fields(*element, name); !r) return r;
    const Result<uintptr_t> list = check_.pointer(&element->children, name + ".children");
    if (!list) return list.failure();
    // A NULL child list marks a leaf; it is not an error.
    if (*list == 0) return success();
    const Result<std::vector<uintptr_t>> children = childList(*list, name);
    if (!children) return children.failure();
    for (size_t i = 0; i < children->size(); ++i)
      if (auto r = visit((*children)[i], name + ".children[" + std::to_string(i) + "]"); !r) return r;
    return success();
  }

  /// The fields of an element that is in the tree now, but not its children.
  Result<void> fields(ElementHeader& element, const std::string& name) {
    // The back pointer must lead to this module's own header, so the module's gauge has to be set
    // before the walk starts.
    const Result<uintptr_t> gauge = check_.pointer(&element.gauge, name + ".gauge");
    if (!gauge) return gauge.failure();
    if (*gauge != address(&module_.gauge()))
      return fail(expected(name + ".gauge", check_.shown(*gauge),
                           "the module's GaugeHeader " + check_.shown(address(&module_.gauge()))));
    const Result<uintptr_t> failureList = check_.pointer(&element.failures, name + ".failures");
    if (!failureList) return failureList.failure();
    if (auto r = failures(*failureList, name + ".failures"); !r) return r;
    if (auto r = point(element.position, name + ".position"); !r) return r;
    if (auto r = point(element.imageAnchor, name + ".imageAnchor"); !r) return r;
    // A StaticImage has no further fields to check here. The casts for the other kinds hold
    // because visit has already checked the record at its full size.
    switch (element.kind) {
      case ElementKind::StaticImage: break;
      case ElementKind::Needle: return needle(*reinterpret_cast<gauge::NeedleElement*>(&element), name);
      case ElementKind::Slider: return slider(*reinterpret_cast<gauge::SliderElement*>(&element), name);
    }
    return success();
  }

  /// The entries of a child list up to its NULL, all checked before any child is visited.
  Result<std::vector<uintptr_t>> childList(uintptr_t list, const std::string& name) const {
    // This covers the first slot of the list; the loop tests each slot again before reading it, as
    // the length is unknown until the NULL.
    if (auto r = check_.record(list, sizeof(void*), name + ".children", "child list"); !r)
      return r.failure();
    std::vector<uintptr_t> children;
    for (uintptr_t entry = list;; entry += sizeof(void*)) {
      if (!module_.readable(entry, sizeof(void*)))
        return fail(name + ".children: no NULL entry before the end of the image");
      const std::string field = name + ".children[" + std::to_string(children.size()) + "]";
      const Result<uintptr_t> pointer = check_.pointer(reinterpret_cast<const void*>(entry), field);
      if (!pointer) return pointer.failure();
      const uintptr_t child = *pointer;
      // A list that starts with NULL yields an empty vector, which visit treats like no children.
      if (child == 0) return children;
      // Past the first entry, a stray value usually means the list lost its NULL.
      if (!children.empty() && !module_.readable(child, sizeof(ElementHeader)))
        return fail(field + ": " + check_.shown(child) + " lies outside the image " +
                    check_.imageRange() + " (no NULL entry ended the list before it)");
      // A bad first entry gets its message from here. Duplicates are not looked for in the list;
      // visit finds them when it reaches the second one.
      if (auto r = check_.record(child, sizeof(ElementHeader), field, "ElementHeader"); !r)
        return r.failure();
      children.push_back(child);
    }
  }

  // A NULL list is allowed and means there are no failure entries. Otherwise the entries are
  // walked to the closing one, and their values are not judged.
  Result<void> failures(uintptr_t list, const std::string& field) const {
    if (list == 0) return success();
    if (auto r = check_.record(list, sizeof(gauge::FailureEntry), field, "failure list"); !r) return r;
    for (uintptr_t entry = list;; entry += sizeof(gauge::FailureEntry)) {
      if (!module_.readable(entry, sizeof(gauge::FailureEntry)))
        return fail(field + ": no all-zero entry before the end of the image");
      const auto& f = *reinterpret_cast<const gauge::FailureEntry*>(entry);
      // Both fields must be zero to end the list; an entry with just one of them zero is an
      // ordinary entry, and the walk goes on.
      if (f.failureKey == 0 && f.failureAction == 0) return success();
    }
  }

  Result<void> needle(gauge::NeedleElement& n, const std::string& name) const {
    if (auto r = check_.functionAt(&n.valueCallback, name + ".valueCallback"); !r) return r;
    const Result<uintptr_t> tablePointer = check_.pointer(&n.nonlinearityTable, name + ".nonlinearityTable");
    if (!tablePointer) return tablePointer.failure();
    const uintptr_t table = *tablePointer;
    // One row is checked before the row count is considered, so a bad table pointer is reported
    // under the table's name and not as a bad count.
    if (auto r = check_.record(table, sizeof(gauge::NonlinearityRow), name + ".nonlinearityTable",
                               "NonlinearityRow");
        !r)
      return r;
    if (n.rowCount == 0) return fail(name + ".rowCount: 0 rows");
    // The product is taken in 64 bits because 32 could wrap: 0x10000001 rows of 16 bytes, say,
    // would come out as 16. Comparing it with the image size first also makes the narrowing to
    // size_t lossless.
    const uint64_t bytes = uint64_t{n.rowCount} * sizeof(gauge::NonlinearityRow);
    if (bytes > module_.imageSize() || !module_.readable(table, static_cast<size_t>(bytes)))
      return fail(name + ".rowCount: " + std::to_string(n.rowCount) +
                  " rows run past the end of the image " + check_.imageRange());
    if (auto r = point(n.needlePoint, name + ".needlePoint"); !r) return r;
    // The rows can be read directly now that the whole table is known to be readable. The largest
    // double as limit sets no narrower range for the values, unlike the slider scales.
    for (uint32_t i = 0; i < n.rowCount; ++i) {
      const std::string row = name + ".nonlinearityTable[" + std::to_string(i) + "]";
      if (auto r = point(n.nonlinearityTable[i].point, row + ".point"); !r) return r;
      if (auto r = finite(n.nonlinearityTable[i].value, std::numeric_limits<double>::max(), row + ".value"); !r)
        return r;
    }
    return success();
  }

  // Both axes are checked alike: each needs its callback, and each scale is held to
  // kMaxSliderScale.
  Result<void> slider(gauge::SliderElement& s, const std::string& name) const {
    if (auto r = check_.functionAt(&s.xCallback, name + ".xCallback"); !r) return r;
    if (auto r = check_.functionAt(&s.yCallback, name + ".yCallback"); !r) return r;
    if (auto r = finite(s.xScale, kMaxSliderScale, name + ".xScale"); !r) return r;
    return finite(s.yScale, kMaxSliderScale, name + ".yScale");
  }

  // Also called before the kind is known to be valid, hence the fallback: an unknown kind at index
  // 2 is named "ElementHeader[2]".
  static std::string recordName(const ElementHeader* element, size_t index) {
    const char* kind = elementRecordName(element->kind);
    return std::string(kind ? kind : "ElementHeader") + "[" + std::to_string(index) + "]";
  }

  Module& module_;
  const ImageChecks& check_;
  // In order of visit; an element's position here is the number shown in its name.
  std::vector<ElementHeader*>& elements_;
};

Result<void> checkLinkage(const gauge::Linkage& linkage, const ImageChecks& check) {
  if (linkage.moduleId != gauge::kModuleId)
    return fail(expected("Linkage.moduleId", std::to_string(linkage.moduleId),
                         std::to_string(gauge::kModuleId)));
  if (auto r = check.functionAt(&linkage.moduleInit, "Linkage.moduleInit"); !r) return r;
  if (auto r = check.functionAt(&linkage.moduleDeinit, "Linkage.moduleDeinit"); !r) return r;
  // Exactly one gauge is accepted: the first slot filled, the second NULL. What the first one
  // points to is left to checkRecords.
  if (linkage.gauges[0] == nullptr) return fail("Linkage.gauges[0]: NULL, the module lists no gauge");
  if (linkage.gauges[1] != nullptr)
    return fail(expected("Linkage.gauges[1]", check.shown(address(linkage.gauges[1])),
                         "NULL after the module's one gauge"));
  return success();
}

// The table must hold one service entry followed by a terminator whose id and pointer are both
// zero.
Result<void> checkImportTable(const gauge::ImportTable& imports, const ImageChecks& check) {
  if (imports.serviceId != gauge::kServiceTableId)
    return fail(expected("ImportTable.serviceId", std::to_string(imports.serviceId),
                         std::to_string(gauge::kServiceTableId)));
  if (imports.terminatorId != 0)
    return fail(expected("ImportTable.terminatorId", std::to_string(imports.terminatorId), "0"));
  if (imports.terminatorPointer != nullptr)
    return fail(expected("ImportTable.terminatorPointer", check.shown(address(imports.terminatorPointer)),
                         "NULL"));
  return success();
}

/// The gauge header's own fields, up to its root element list.
Result<void> checkGaugeHeader(const gauge::GaugeHeader& header, const ImageChecks& check) {
  // A version mismatch ends the check before the other header fields are interpreted.
  if (header.headerVersion != gauge::kHeaderVersion)
    return fail(expected("GaugeHeader.headerVersion", std::to_string(header.headerVersion),
                         std::to_string(gauge::kHeaderVersion)));
  const Result<uintptr_t> name = check.pointer(&header.name, "GaugeHeader.name");
  if (!name) return name.failure();
  if (auto r = check.string(*name, "GaugeHeader.name"); !r) return r.failure();
  // This covers the list's first slot; checkRecords then checks the element that slot points to.
  if (auto r = check.recordAt(&header.rootElements, sizeof(void*), "GaugeHeader.rootElements",
                              "root element list");
      !r)
    return r;
  // The routines are read as an array of pointers indexed by Routine, so the enum must keep the
  // order of the fields in GaugeRoutines. A failure names the field, as in
  // "GaugeHeader.routines.install".
  const auto* routines = reinterpret_cast<const void* const*>(&header.routines);
  for (const RoutineName& routine : kRoutineNames)
    if (auto r = check.functionAt(routines + static_cast<uint32_t>(routine.routine),
                                  std::string("GaugeHeader.routines.") + routine.field);
        !r)
      return r;
  return success();
}

}  // namespace

// Needs linkage_ and importTable_ to be set, as both are dereferenced at once. Each stage opens
// the way to the next: the linkage gives the gauge header, the header gives the root, and the root
// gives the tree. On success gauge_, elements_ and root_ are filled in.
Result<void> ModuleLoader::checkRecords(Module& module) {
  const ImageChecks check(module);
  const gauge::Linkage& linkage = *module.linkage_;
  if (auto r = checkLinkage(linkage, check); !r) return r;
  if (auto r = checkImportTable(*module.importTable_, check); !r) return r;
  if (auto r = check.recordAt(&linkage.gauges[0], sizeof(gauge::GaugeHeader), "Linkage.gauges[0]",
                              "GaugeHeader");
      !r)
    return r;
  // Set before the tree is walked, because TreeCheck compares each element's gauge pointer with
  // it. It stays set if a later check fails.
  module.gauge_ = linkage.gauges[0];
  if (auto r = checkGaugeHeader(*module.gauge_, check); !r) return r;

  if (auto r = check.recordAt(&module.gauge_->rootElements[0], sizeof(ElementHeader),
                              "GaugeHeader.rootElements[0]", "ElementHeader");
      !r)
    return r;
  const uintptr_t root = address(module.gauge_->rootElements[0]);
  const auto kind = reinterpret_cast<const ElementHeader*>(root)->kind;
  // An unknown kind is let through on purpose of the message: the walk below rejects it and gives
  // its number, while a known but wrong kind is named here.
  if (kind != ElementKind::StaticImage && elementRecordName(kind) != nullptr)
    return fail(std::string("GaugeHeader.rootElements[0]: the root is a ") + elementRecordName(kind) +
                ", expected a StaticImageElement");
  if (auto r = TreeCheck(module, check, module.elements_).walk(root, "GaugeHeader.rootElements[0]"); !r)
    return r;
  // The cast holds because the walk has refused unknown kinds and the test above has refused the
  // known ones other than StaticImage.
  module.root_ = reinterpret_cast<gauge::StaticImageElement*>(root);
  return success();
}

// Compares addresses without reading through `element`, so a pointer that is not in the tree, NULL
// included, gives -1.
int Module::elementIndex(const gauge::ElementHeader* element) const {
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i] == element) return static_cast<int>(i);
  return -1;
}

std::string Module::elementName(const gauge::ElementHeader* element) const {
  const int index = elementIndex(element);
  // Returns before the kind is read, since an address outside the list has not been checked as an
  // element.
  if (index < 0) return "element " + formatAddress(address(element));
  // The kind was checked on load, but module code may have written it since: name what is there.
  const char* record = elementRecordName(element->kind);
  // The index still identifies the element when its kind has become unknown, as in "Element[4]".
  return std::string(record ? record : "Element") + "[" + std::to_string(index) + "]";
}

}  // namespace host
