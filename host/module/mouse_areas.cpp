// The mouse-area list a gauge hands over in Install: Parent first, then Children, then
// ParentEnd, then ListEnd. The closing records carry an all-zero box, cursor -1 and nothing
// else; a Child names its function.
#include <utility>

#include "common/text_format.h"
#include "module/field_checks.h"
#include "module/image.h"
#include "module/image_checks.h"
#include "module/record_names.h"

namespace host {
namespace {

using gauge::MouseArea;
using gauge::MouseAreaKind;

// The number is the fallback for a kind that mouseAreaKindName has no name for, so the caller can
// build its message without testing for nullptr.
std::string kindText(uint32_t kind) {
  if (const char* known = mouseAreaKindName(static_cast<MouseAreaKind>(kind))) return known;
  return "kind " + std::to_string(kind);
}

/// The record's kind, in its place after the record before it (`previous`; none for the first).
Result<void> areaKind(const MouseArea& area, size_t index, MouseAreaKind previous,
                      const std::string& name) {
  // The kind comes straight from the module's memory and may hold a number that names no
  // enumerator, so it is compared as a plain number before the order rules look at it.
  const uint32_t kind = static_cast<uint32_t>(area.kind);
  if (kind > 3) return fail(name + ".kind: unknown mouse-area kind " + std::to_string(kind));
  // The first record has no predecessor: `previous` is a placeholder here and must not be
  // consulted.
  if (index == 0) {
    if (area.kind != MouseAreaKind::Parent)
      return fail(name + ".kind: " + kindText(kind) + ", expected Parent first");
    return success();
  }
  // A Child or ParentEnd may follow a Parent or a Child, and ListEnd may follow only ParentEnd. A
  // Parent past index 0 fits nowhere, so a list has exactly one. Parent, ParentEnd, ListEnd passes
  // without a Child, while Parent, ListEnd fails as "ListEnd after Parent, expected Child or
  // ParentEnd".
  const bool fits = (area.kind == MouseAreaKind::Child || area.kind == MouseAreaKind::ParentEnd)
                        ? (previous == MouseAreaKind::Parent || previous == MouseAreaKind::Child)
                        : area.kind == MouseAreaKind::ListEnd && previous == MouseAreaKind::ParentEnd;
  // Two wordings cover every case, because checkMouseAreas stops at a ListEnd and so `previous` is
  // Parent, Child or ParentEnd here.
  if (!fits)
    return fail(name + ".kind: " + kindText(kind) + " after " + kindText(static_cast<uint32_t>(previous)) +
                ", expected " + (previous == MouseAreaKind::ParentEnd ? "ListEnd" : "Child or ParentEnd"));
  return success();
}

/// The box of a Parent or a Child: where on the background it takes clicks.
Result<void> areaBox(const gauge::PixelBox& box, const std::string& name) {
  if (auto r = point({box.x, box.y}, name + ".box"); !r) return r;
  // Zero is accepted for width and height. Each is bounded on its own, apart from the corner.
  if (box.width < 0 || box.width > kMaxCoordinate)
    return fail(name + ".box.width: " + std::to_string(box.width) + ", outside 0.." +
                std::to_string(kMaxCoordinate));
  if (box.height < 0 || box.height > kMaxCoordinate)
    return fail(name + ".box.height: " + std::to_string(box.height) + ", outside 0.." +
                std::to_string(kMaxCoordinate));
  return success();
}

/// A ParentEnd or ListEnd record: nothing but its kind and cursor -1.
Result<void> closingRecord(const MouseArea& area, const std::string& name) {
  const gauge::PixelBox& b = area.box;
  if (b.x || b.y || b.width || b.height)
    return fail(name + ".box: (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
                std::to_string(b.width) + ", " + std::to_string(b.height) +
                "), expected all zero in a closing record");
  if (area.cursor != gauge::kCursorNone)
    return fail(expected(name + ".cursor", std::to_string(area.cursor),
                         std::to_string(gauge::kCursorNone) + " in a closing record"));
  // Pairing value with field name lets one loop report the first nonzero field by name. The
  // function field is missing here because areaFields has already required it to be NULL.
  const std::pair<uint32_t, const char*> rest[] = {{area.helpId, "helpId"},
                                                   {area.mouseFlags, "mouseFlags"},
                                                   {area.eventId, "eventId"},
                                                   {area.reserved0, "reserved0"}};
  for (const auto& [value, field] : rest)
    if (value != 0) return fail(expected(name + "." + field, formatHex(value), "0 in a closing record"));
  return success();
}

/// Everything of a record but its kind, which has been checked.
Result<void> areaFields(const MouseArea& area, const ImageChecks& check, const std::string& name) {
  const bool opening = area.kind == MouseAreaKind::Parent || area.kind == MouseAreaKind::Child;
  if (opening)
    if (auto r = areaBox(area.box, name); !r) return r;
  const uintptr_t function = address(reinterpret_cast<const void*>(area.function));
  // Only a Child must have a function; the other three kinds must leave it NULL, a Parent
  // included.
  if (area.kind == MouseAreaKind::Child) {
    if (auto r = check.function(function, name + ".function"); !r) return r;
  } else if (function != 0) {
    return fail(expected(name + ".function", formatAddress(function), "NULL outside a Child"));
  }
  return opening ? success() : closingRecord(area, name);
}

}  // namespace

// Returns the number of records with the closing ones counted: Parent, Child, ParentEnd, ListEnd
// gives 4. The first record that breaks a rule ends the check with its failure.
Result<size_t> Module::checkMouseAreas(uintptr_t list) const {
  const ImageChecks check(*this);
  if (auto r = check.record(list, sizeof(MouseArea), "mouse-area list", "MouseArea"); !r) return r.failure();
  // The list carries no length, so the loop ends at ListEnd, at a bad record, or where the next
  // record is no longer readable.
  for (size_t count = 0;; ++count) {
    const uintptr_t at = list + count * sizeof(MouseArea);
    const std::string name = "MouseArea[" + std::to_string(count) + "]";
    if (!readable(at, sizeof(MouseArea)))
      return fail(name + ": the list runs past the end of the image without a ListEnd record");
    const MouseArea& area = *reinterpret_cast<const MouseArea*>(at);
    // Reading one record back needs no new check, since the round before found it readable.
    // ListEnd for the first record is just a filler that areaKind ignores.
    const MouseAreaKind previous =
        count == 0 ? MouseAreaKind::ListEnd : reinterpret_cast<const MouseArea*>(at - sizeof(MouseArea))->kind;
    // The kind must be settled first: areaFields treats whatever is not a Parent or Child as a
    // closing record.
    if (auto r = areaKind(area, count, previous, name); !r) return r.failure();
    if (auto r = areaFields(area, check, name); !r) return r.failure();
    if (area.kind == MouseAreaKind::ListEnd) return count + 1;
  }
}

}  // namespace host
