// Dumps of a checked module. Every pointer printed here was checked when the module loaded;
// module addresses are printed as they read at the module's preferred base.
#include "run/inspect.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>

#include "common/text_format.h"
#include "module/record_names.h"

namespace host {
namespace {

using gauge::ElementHeader;
using gauge::ElementKind;

/// A module address as it reads at the module's preferred base, wherever the image lies now.
std::string addr(const Module& module, const void* p) {
  // Testing the lower bound first keeps the unsigned subtraction from wrapping, and comparing the
  // distance with the image size avoids an end address that could overflow. With the image at
  // 0x20000 and a preferred base of 0x10000, a pointer to 0x20010 reads as 0x10010. A pointer
  // outside the image, null included, keeps its own value.
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  if (at >= module.base() && at - module.base() < module.imageSize())
    at = at - module.base() + module.preferredBase();
  return formatAddress(at);
}

std::string point(const gauge::PixelPoint& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string hex32(uint32_t value) { return formatHex(value, 8); }

/// "Drawn | Moving | DialGauge (0x00004003)": each bit by its name, or in hex where it has none,
/// then the whole word; a word without bits is its hex alone.
std::string namedFlags(uint32_t flags, const char* (*nameOf)(uint32_t)) {
  // Bits are tried from the lowest up, so the names come out in bit order whatever order the name
  // table has. The loop ends because shifting 0x80000000 left once more leaves 0 in an unsigned
  // 32-bit word.
  std::string names;
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(flags & bit)) continue;
    // A null name marks a bit without one. It has to be tested before a std::string is built from
    // it.
    const char* name = nameOf(bit);
    names += (names.empty() ? "" : " | ") + (name ? std::string(name) : hex32(bit));
  }
  return names.empty() ? hex32(flags) : names + " (" + hex32(flags) + ")";
}

/// "UpDown (5)", or the bare code where it has no name.
std::string namedCursor(int32_t code) {
  const char* name = gauge::cursorName(code);
  return name ? std::string(name) + " (" + std::to_string(code) + ")" : std::to_string(code);
}

/// Bytes of a record that only its reserved fields hold: where they start, how many.
struct ReservedBytes {
  // Counted from the start of the whole record, so that it can index the bytes of the pointer
  // handed to Lines::reserved.
  size_t offset;
  size_t size;
};
using gauge::GaugeHeader;
using gauge::Linkage;
using gauge::ModuleVariable;
using gauge::NeedleElement;
using gauge::SliderElement;
using gauge::StaticImageElement;
// These tables are all that Lines::reserved looks at: a reserved field added to a record is
// reported only once it is listed here too. offsetof and sizeof keep the entries in step when the
// layout moves.
constexpr ReservedBytes kLinkageReserved[] = {
    {offsetof(Linkage, reserved0), sizeof Linkage::reserved0},
    {offsetof(Linkage, reserved1), sizeof Linkage::reserved1},
    {offsetof(Linkage, reserved2), sizeof Linkage::reserved2},
};
constexpr ReservedBytes kGaugeHeaderReserved[] = {
    {offsetof(GaugeHeader, reserved0), sizeof GaugeHeader::reserved0},
    {offsetof(GaugeHeader, reserved1), sizeof GaugeHeader::reserved1},
};
constexpr ReservedBytes kVariableReserved[] = {
    {offsetof(ModuleVariable, reserved0), sizeof ModuleVariable::reserved0},
    {offsetof(ModuleVariable, reserved1), sizeof ModuleVariable::reserved1},
    {offsetof(ModuleVariable, reserved2), sizeof ModuleVariable::reserved2},
};
// Every element record opens with its ElementHeader.
constexpr ReservedBytes kElementHeaderReserved[] = {
    {offsetof(ElementHeader, reserved0), sizeof ElementHeader::reserved0},
    {offsetof(ElementHeader, reserved1), sizeof ElementHeader::reserved1},
    {offsetof(ElementHeader, reserved2), sizeof ElementHeader::reserved2},
    {offsetof(ElementHeader, reserved3), sizeof ElementHeader::reserved3},
};
// The offsets of an element's own fields also count from the start of the element, header
// included. That lets this list and kElementHeaderReserved be checked against the same pointer in
// one call.
constexpr ReservedBytes kStaticImageReserved[] = {
    {offsetof(StaticImageElement, reserved0), sizeof StaticImageElement::reserved0},
};
constexpr ReservedBytes kNeedleReserved[] = {
    {offsetof(NeedleElement, reserved0), sizeof NeedleElement::reserved0},
    {offsetof(NeedleElement, reserved1), sizeof NeedleElement::reserved1},
};
constexpr ReservedBytes kSliderReserved[] = {
    {offsetof(SliderElement, reserved0), sizeof SliderElement::reserved0},
    {offsetof(SliderElement, reserved1), sizeof SliderElement::reserved1},
    {offsetof(SliderElement, reserved2), sizeof SliderElement::reserved2},
};

// Collects a dump as text, one line per add. The functions that dump parts of a record take it by
// reference and append, so the order of the calls is the order of the output.
class Lines {
 public:
  void add(const std::string& name, const std::string& value) { text_ += name + ": " + value + "\n"; }
  /// One line for a record's reserved bytes: "zero", or the offsets that are not.
  void reserved(const std::string& name, const void* record,
                std::initializer_list<std::span<const ReservedBytes>> lists) {
    // Each entry begins with a space, so the text joins straight onto "nonzero at": a byte 12
    // holding 255 gives "nonzero at +12=255". Offset and value are both decimal.
    std::string nonzero;
    const auto* bytes = static_cast<const uint8_t*>(record);
    // Bytes are compared one by one instead of as fields, so the fields' types don't matter and a
    // field that is partly zero shows exactly which bytes are set.
    for (const std::span<const ReservedBytes> ranges : lists)
      for (const auto& [offset, size] : ranges)
        for (size_t i = offset; i < offset + size; ++i)
          if (bytes[i] != 0) nonzero += " +" + std::to_string(i) + "=" + std::to_string(bytes[i]);
    add(name + ".reserved", nonzero.empty() ? "zero" : "nonzero at" + nonzero);
  }
  // Moves the text out, so this is the last call on a Lines object.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Prints the value the record holds at this moment; nothing is read from the simulation here.
void dumpVariable(Lines& out, const std::string& name, const gauge::ModuleVariable& v) {
  out.add(name + ".token", std::to_string(v.token));
  out.add(name + ".currentValue", formatDouble(v.currentValue));
  out.reserved(name, &v, {kVariableReserved});
}

// Prints the header fields that all kinds share, then those of the element's own kind. Children
// are listed by name and not descended into: dumpRecords calls this for each entry of
// module.elements().
void dumpElement(Lines& out, Module& module, ElementHeader* element) {
  const std::string name = module.elementName(element);
  const ElementHeader& h = *element;
  const char* kind = elementKindName(h.kind);
  out.add(name, addr(module, element));
  out.add(name + ".kind", std::string(kind ? kind : "unknown") + " (" + std::to_string(static_cast<uint32_t>(h.kind)) + ")");
  out.add(name + ".resourceId", std::to_string(h.resourceId));
  out.add(name + ".position", point(h.position));
  out.add(name + ".imageAnchor", point(h.imageAnchor));
  out.add(name + ".gauge", addr(module, h.gauge));
  std::string children = addr(module, h.children);
  // The list ends at its first null pointer. A null list prints as its address alone, while an
  // empty one adds "[]".
  if (h.children) {
    children += " [";
    for (size_t i = 0; h.children[i]; ++i)
      children += (i ? ", " : "") + module.elementName(h.children[i]);
    children += "]";
  }
  out.add(name + ".children", children);
  std::string failures = addr(module, h.failures);
  if (h.failures) {
    failures += " [";
    // Declared outside the loop because the count decides afterwards whether "end" needs a comma
    // before it: an empty list prints "[end]", one with the single pair 3 and 1 prints "[(3, 1),
    // end]".
    size_t i = 0;
    // Only a pair with both fields zero ends the list; a pair with one zero field is an entry and
    // is printed.
    for (; h.failures[i].failureKey || h.failures[i].failureAction; ++i)
      failures += (i ? ", (" : "(") + std::to_string(h.failures[i].failureKey) + ", " +
                  std::to_string(h.failures[i].failureAction) + ")";
    failures += std::string(i ? ", " : "") + "end]";
  }
  out.add(name + ".failures", failures);
  out.add(name + ".imageFlags", namedFlags(h.imageFlags, gauge::imageFlagName));
  // The kind decides which record type the header pointer is cast to, so each case may read only
  // the fields of its own type. A kind without a case gets the shared fields alone and no
  // ".reserved" line.
  switch (h.kind) {
    case ElementKind::StaticImage: {
      const auto& s = *reinterpret_cast<const gauge::StaticImageElement*>(element);
      out.add(name + ".image", addr(module, s.image));
      out.reserved(name, element, {kElementHeaderReserved, kStaticImageReserved});
      break;
    }
    case ElementKind::Needle: {
      const auto& n = *reinterpret_cast<const gauge::NeedleElement*>(element);
      dumpVariable(out, name + ".variable", n.variable);
      // A function pointer does not convert to const void* implicitly, hence the cast here and at
      // the other callbacks.
      out.add(name + ".valueCallback", addr(module, reinterpret_cast<const void*>(n.valueCallback)));
      out.add(name + ".needlePoint", point(n.needlePoint));
      out.add(name + ".nonlinearityTable", addr(module, n.nonlinearityTable));
      out.add(name + ".rowCount", std::to_string(n.rowCount));
      // The row count bounds the table, which has no end marker that this loop looks for. With a
      // count of 0 the table pointer is printed above but not followed.
      for (uint32_t i = 0; i < n.rowCount; ++i) {
        const gauge::NonlinearityRow& row = n.nonlinearityTable[i];
        const std::string rowName = name + ".nonlinearityTable[" + std::to_string(i) + "]";
        // The reserved double is shown unless it is exactly +0.0. Since -0.0 == 0.0 holds, the
        // sign bit is tested as well; a NaN compares unequal to 0.0 and so is shown too.
        out.add(rowName, point(row.point) + " " + formatDouble(row.value) +
                             (row.reserved0 == 0.0 && !std::signbit(row.reserved0)
                                  ? ""
                                  : " reserved " + formatDouble(row.reserved0)));
      }
      out.add(name + ".needleSetting", std::to_string(n.needleSetting));
      out.reserved(name, element, {kElementHeaderReserved, kNeedleReserved});
      break;
    }
    case ElementKind::Slider: {
      const auto& s = *reinterpret_cast<const gauge::SliderElement*>(element);
      dumpVariable(out, name + ".xVariable", s.xVariable);
      out.add(name + ".xCallback", addr(module, reinterpret_cast<const void*>(s.xCallback)));
      out.add(name + ".xScale", formatDouble(s.xScale));
      dumpVariable(out, name + ".yVariable", s.yVariable);
      out.add(name + ".yCallback", addr(module, reinterpret_cast<const void*>(s.yCallback)));
      out.add(name + ".yScale", formatDouble(s.yScale));
      out.reserved(name, element, {kElementHeaderReserved, kSliderReserved});
      break;
    }
  }
}

}  // namespace

// A type given by name returns before the switch, so its id is not consulted.
std::string resourceTypeText(const ResourceName& type) {
  if (!type.name.empty()) return type.text();
  // The predefined Windows resource type numbers. One that is not listed, such as 9, falls through
  // to its plain text below.
  switch (type.id) {
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 4: return "MENU";
    case 5: return "DIALOG";
    case 6: return "STRING";
    case 10: return "RCDATA";
    case 12: return "GROUP_CURSOR";
    case 14: return "GROUP_ICON";
    case 16: return "VERSION";
    case 24: return "MANIFEST";
  }
  return type.text();
}

// Goes from the outside in: image and exports, the two exported records, the gauge header, then
// the elements. The module's addresses go through addr, so two loads at different places print the
// same ones.
std::string dumpRecords(Module& module) {
  Lines out;
  out.add("file", module.fileName());
  // The second address is one past the last byte: base 0x10000000 with 0x5000 bytes ends at
  // 0x10005000. Both come from the preferred base, in line with what addr prints.
  out.add("image", formatAddress(module.preferredBase()) + ".." +
                       formatAddress(module.preferredBase() + module.imageSize()) + " (" +
                       std::to_string(module.imageSize()) + " bytes)");
  // The ordinals are fixed text; only the two addresses are taken from the module.
  out.add("exports", "ImportTable @1 " + addr(module, &module.importTable()) + ", Linkage @2 " +
                         addr(module, &module.linkage()));

  const gauge::Linkage& l = module.linkage();
  out.add("Linkage.moduleId", std::to_string(l.moduleId));
  out.add("Linkage.moduleInit", addr(module, reinterpret_cast<const void*>(l.moduleInit)));
  out.add("Linkage.moduleDeinit", addr(module, reinterpret_cast<const void*>(l.moduleDeinit)));
  out.reserved("Linkage", &l, {kLinkageReserved});
  // Both entries are printed as plain addresses and not followed; the header dumped further down
  // comes from module.gauge().
  out.add("Linkage.gauges[0]", addr(module, l.gauges[0]));
  out.add("Linkage.gauges[1]", addr(module, l.gauges[1]));

  const gauge::ImportTable& t = module.importTable();
  out.add("ImportTable.serviceId", std::to_string(t.serviceId));
  out.add("ImportTable.serviceTable", addr(module, t.serviceTable));
  out.add("ImportTable.terminatorId", std::to_string(t.terminatorId));
  out.add("ImportTable.terminatorPointer", addr(module, t.terminatorPointer));

  const gauge::GaugeHeader& g = module.gauge();
  out.add("GaugeHeader", addr(module, &g));
  out.add("GaugeHeader.headerVersion", std::to_string(g.headerVersion));
  // Building the string reads up to the terminating NUL, so the name must be a valid C string.
  out.add("GaugeHeader.name", "\"" + std::string(g.name) + "\"");
  out.add("GaugeHeader.rootElements", addr(module, g.rootElements));
  out.add("GaugeHeader.rootElements[0]", addr(module, g.rootElements[0]));
  // kRoutineNames supplies both the printed field name and the key for routineAddress, so a
  // routine shows up here once it has an entry there.
  for (const RoutineName& routine : kRoutineNames)
    out.add(std::string("GaugeHeader.routines.") + routine.field,
            addr(module, routineAddress(g.routines, routine.routine)));
  out.add("GaugeHeader.defaultSize", std::to_string(g.defaultSize));
  out.reserved("GaugeHeader", &g, {kGaugeHeaderReserved});

  for (ElementHeader* element : module.elements()) dumpElement(out, module, element);
  return out.take();
}

std::string dumpMouseAreas(const GaugeRun& run) {
  Lines out;
  const Module& module = run.module();
  const std::span<const gauge::MouseArea> areas = run.mouseAreas();
  // Returns before the list's address is printed, so an empty list gives this one line.
  if (areas.empty()) {
    out.add("mouse areas", "none");
    return out.take();
  }
  out.add("mouse areas", addr(module, areas.data()) + " (" + std::to_string(areas.size()) + " records)");
  for (size_t i = 0; i < areas.size(); ++i) {
    const gauge::MouseArea& a = areas[i];
    const std::string name = "MouseArea[" + std::to_string(i) + "]";
    // Checked when the gauge handed the list over; module code may have written it since.
    const uint32_t kind = static_cast<uint32_t>(a.kind);
    // Null for a kind without a name, which prints as "unknown" with its number.
    const char* kindName = mouseAreaKindName(a.kind);
    out.add(name + ".kind", std::string(kindName ? kindName : "unknown") + " (" + std::to_string(kind) + ")");
    // The last two numbers are width and height, not the opposite corner.
    out.add(name + ".box", "(" + std::to_string(a.box.x) + ", " + std::to_string(a.box.y) + ", " +
                               std::to_string(a.box.width) + ", " + std::to_string(a.box.height) + ")");
    out.add(name + ".cursor", namedCursor(a.cursor));
    out.add(name + ".helpId", std::to_string(a.helpId));
    out.add(name + ".mouseFlags", namedFlags(a.mouseFlags, gauge::mouseFlagName));
    out.add(name + ".eventId", std::to_string(a.eventId));
    out.add(name + ".function", addr(module, reinterpret_cast<const void*>(a.function)));
    out.add(name + ".reserved0", std::to_string(a.reserved0));
  }
  return out.take();
}

std::string dumpResources(const Module& module) {
  Lines out;
  out.add("resources", std::to_string(module.resources().size()));
  for (size_t i = 0; i < module.resources().size(); ++i) {
    const ResourceEntry& r = module.resources()[i];
    std::string value = "type " + resourceTypeText(r.type) + ", id " + r.id.text() +
                        ", language " + std::to_string(r.language) + ", size " +
                        std::to_string(r.size);
    // Only a numeric id can be handed to module.bitmap, so a bitmap with a named id gets no
    // dimensions. The type's name is tested as well because its id counts only when the name is
    // empty.
    if (r.type.name.empty() && r.type.id == 2 && r.id.name.empty()) {
      // The lookup gets the id but not the entry's language, which is why the failure text names
      // kResourceLanguage and not r.language.
      const Result<BitmapInfo> info = Module::bitmapInfo(module.bitmap(r.id.id));
      if (info)
        value += ", " + std::to_string(info->width) + "x" + std::to_string(info->height) + "x" +
                 std::to_string(info->bitsPerPixel);
      else
        value += ", not a readable bitmap in language " + std::to_string(kResourceLanguage);
    }
    out.add("resource[" + std::to_string(i) + "]", value);
  }
  return out.take();
}

std::string dumpImages(const GaugeRun& host) {
  Lines out;
  for (const auto& image : host.images()) {
    const std::string name = "image of " + host.module().elementName(image->element);
    // The record belongs to the host, so its address normally lies outside the module image and
    // addr leaves it as it is. Dimensions are printed only for a bitmap that was found.
    out.add(name, addr(host.module(), image.get()) + ", bitmap " + std::to_string(image->resourceId) +
                      (image->found ? ", " + std::to_string(image->width) + "x" +
                                          std::to_string(image->height) + "x" +
                                          std::to_string(image->bitsPerPixel)
                                    : ", missing"));
  }
  return out.take();
}

}  // namespace host
