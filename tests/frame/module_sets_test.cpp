// The two module sets, MinGW-built and built in the Windows compiler's ABI, hold the same records.
// Each module is loaded from both folders and its records are walked from Linkage as the host
// reads them (the element tree in the host's order, the mouse-area list and the module variable
// as the gauge hands them over): every record has the same bytes in both images except its
// pointers, which must point to corresponding things. Two pointers correspond when both are
// NULL, or when they are the first pair seen for either address and they point to the same kind
// of thing (a function, a record, a table); the walk pairs every address once, so a record
// shared in one image is shared in the other.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "loaded_gauge.h"
#include "run/gauge_run.h"

namespace {

using gauge::ElementHeader;
using gauge::ElementKind;

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/// One module in both sets, loaded and driven by its own host.
struct ModulePair {
  std::unique_ptr<host::Module> module[2];
  std::unique_ptr<host::GaugeRun> host[2];
};

/// The pairing of addresses of the first image with addresses of the second.
class Correspondence {
 public:
  /// True when `a` (first image) and `b` (second) may name the same thing; remembers the pair.
  bool pair(uintptr_t a, uintptr_t b) {
    if (a == 0 || b == 0) return a == b;
    const auto forward = forward_.emplace(a, b).first;
    const auto backward = backward_.emplace(b, a).first;
    return forward->second == b && backward->second == a;
  }

 private:
  std::map<uintptr_t, uintptr_t> forward_, backward_;
};

/// A pointer field of a record: its offset and what it points to.
enum class Points { Function, Record, Text };
struct PointerField {
  size_t offset;
  const char* name;
  Points to;
};

class RecordWalk {
 public:
  RecordWalk(host::Module& first, host::Module& second) : module_{&first, &second} {}

  /// Compares the `size` bytes of records `a` and `b` outside `pointers`, then each pointer pair.
  void record(const std::string& name, uintptr_t a, uintptr_t b, size_t size,
              const std::vector<PointerField>& pointers) {
    if (!correspondence_.pair(a, b)) {
      ADD_FAILURE() << name << ": " << host::formatAddress(a) << " and " << host::formatAddress(b)
                    << " are paired with other records";
      return;
    }
    std::vector<uint8_t> first(size), second(size);
    std::memcpy(first.data(), reinterpret_cast<const void*>(a), size);
    std::memcpy(second.data(), reinterpret_cast<const void*>(b), size);
    for (const PointerField& field : pointers) {
      uint32_t pa, pb;
      std::memcpy(&pa, &first[field.offset], 4);
      std::memcpy(&pb, &second[field.offset], 4);
      std::memset(&first[field.offset], 0, 4);
      std::memset(&second[field.offset], 0, 4);
      pointer(name + "." + field.name, pa, pb, field.to);
    }
    for (size_t i = 0; i < size; ++i)
      EXPECT_EQ(first[i], second[i]) << name << ": byte " << i << " differs";
  }

  void pointer(const std::string& name, uintptr_t a, uintptr_t b, Points to) {
    EXPECT_TRUE(correspondence_.pair(a, b))
        << name << ": " << host::formatAddress(a) << " and " << host::formatAddress(b)
        << " do not point to corresponding things";
    if (a == 0 || b == 0) return;
    if (to == Points::Function) {
      EXPECT_TRUE(module_[0]->executable(a)) << name << " in the first image";
      EXPECT_TRUE(module_[1]->executable(b)) << name << " in the second image";
    } else if (to == Points::Text) {
      EXPECT_STREQ(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) << name;
    }
  }

 private:
  host::Module* module_[2];
  Correspondence correspondence_;
};

const std::vector<PointerField> kLinkagePointers = {
    {4, "moduleInit", Points::Function},
    {8, "moduleDeinit", Points::Function},
    {24, "gauges[0]", Points::Record},
    {28, "gauges[1]", Points::Record},
};
const std::vector<PointerField> kImportTablePointers = {
    {4, "serviceTable", Points::Record},
    {12, "terminatorPointer", Points::Record},
};
const std::vector<PointerField> kGaugeHeaderPointers = {
    {4, "name", Points::Text},
    {8, "rootElements", Points::Record},
    {12, "routines.query", Points::Function},
    {16, "routines.install", Points::Function},
    {20, "routines.initialize", Points::Function},
    {24, "routines.update", Points::Function},
    {28, "routines.generate", Points::Function},
    {32, "routines.draw", Points::Function},
    {36, "routines.kill", Points::Function},
};
// Every element record opens with these.
const std::vector<PointerField> kElementHeaderPointers = {
    {32, "gauge", Points::Record},
    {36, "reserved1", Points::Record},
    {40, "children", Points::Record},
    {44, "failures", Points::Record},
};
const std::vector<PointerField> kMouseAreaPointers = {{36, "function", Points::Function}};

/// An element record's size and its pointers beyond those of its header.
struct ElementLayout {
  size_t size;
  std::vector<PointerField> pointers;
};
ElementLayout layout(ElementKind kind) {
  switch (kind) {
    case ElementKind::StaticImage:
      return {sizeof(gauge::StaticImageElement), {{60, "image", Points::Record}}};
    case ElementKind::Needle:
      return {sizeof(gauge::NeedleElement),
              {{88, "valueCallback", Points::Function}, {112, "nonlinearityTable", Points::Record}}};
    case ElementKind::Slider:
      return {sizeof(gauge::SliderElement),
              {{88, "xCallback", Points::Function}, {132, "yCallback", Points::Function}}};
  }
  return {sizeof(ElementHeader), {}};
}

/// The module variable that the gauge hands to InitializeVariable, or 0.
uintptr_t initializedVariable(const host::GaugeRun& host) {
  for (const host::HostCall& call : host.calls())
    if (call.slot == static_cast<uint32_t>(gauge::ServiceSlot::InitializeVariable)) return call.args[0];
  return 0;
}

/// Loads module file `fileName` from the MinGW set into module[0], from the other into module[1].
bool loadBoth(const char* fileName, std::unique_ptr<host::Module> (&module)[2]) {
  const std::string folders[2] = {MINGW_MODULE_DIR, MSVC_ABI_MODULE_DIR};
  for (int set = 0; set < 2; ++set) {
    auto loaded = host::Module::load(folders[set] + "/" + fileName);
    if (!loaded) {
      ADD_FAILURE() << loaded.reason();
      return false;
    }
    module[set] = std::move(*loaded);
  }
  return true;
}

class ModuleSets : public testing::TestWithParam<const char*> {};

TEST_P(ModuleSets, EveryRecordHasTheSameBytesAndCorrespondingPointers) {
  ModulePair pair;
  ASSERT_TRUE(loadBoth(GetParam(), pair.module));
  host::Module& a = *pair.module[0];
  host::Module& b = *pair.module[1];
  RecordWalk walk(a, b);

  // As built, before any host binds: the two exported records, the header, the element tree.
  walk.record("Linkage", address(&a.linkage()), address(&b.linkage()), sizeof(gauge::Linkage),
              kLinkagePointers);
  walk.record("ImportTable", address(&a.importTable()), address(&b.importTable()),
              sizeof(gauge::ImportTable), kImportTablePointers);
  walk.record("GaugeHeader", address(&a.gauge()), address(&b.gauge()), sizeof(gauge::GaugeHeader),
              kGaugeHeaderPointers);
  walk.record("GaugeHeader.rootElements", address(a.gauge().rootElements),
              address(b.gauge().rootElements), sizeof(void*), {{0, "[0]", Points::Record}});

  ASSERT_EQ(a.elements().size(), b.elements().size());
  for (size_t i = 0; i < a.elements().size(); ++i) {
    const ElementHeader& ea = *a.elements()[i];
    const ElementHeader& eb = *b.elements()[i];
    const std::string name = a.elementName(&ea);
    ASSERT_EQ(ea.kind, eb.kind) << name;
    ElementLayout element = layout(ea.kind);
    std::vector<PointerField> pointers = kElementHeaderPointers;
    pointers.insert(pointers.end(), element.pointers.begin(), element.pointers.end());
    walk.record(name, address(&ea), address(&eb), element.size, pointers);

    if (ea.children != nullptr && eb.children != nullptr) {
      size_t count = 0;
      while (ea.children[count] != nullptr) ++count;
      std::vector<PointerField> entries;
      for (size_t c = 0; c < count; ++c) entries.push_back({4 * c, "children[]", Points::Record});
      walk.record(name + ".children", address(ea.children), address(eb.children),
                  4 * (count + 1), entries);
    }
    if (ea.failures != nullptr && eb.failures != nullptr) {
      size_t count = 1;
      while (ea.failures[count - 1].failureKey != 0 || ea.failures[count - 1].failureAction != 0) ++count;
      walk.record(name + ".failures", address(ea.failures), address(eb.failures),
                  count * sizeof(gauge::FailureEntry), {});
    }
    if (ea.kind == ElementKind::Needle) {
      const auto& na = reinterpret_cast<const gauge::NeedleElement&>(ea);
      const auto& nb = reinterpret_cast<const gauge::NeedleElement&>(eb);
      walk.record(name + ".nonlinearityTable", address(na.nonlinearityTable),
                  address(nb.nonlinearityTable), na.rowCount * sizeof(gauge::NonlinearityRow), {});
    }
  }

  // What the gauge hands over when it runs: its mouse-area list in Install, its module variable
  // in Initialize. Both hosts make the same calls, so the host's own writes are the same too.
  for (int set = 0; set < 2; ++set) {
    pair.host[set] = std::make_unique<host::GaugeRun>(*pair.module[set]);
    test_modules::callRoutine(*pair.host[set], host::Routine::Install);
    test_modules::callRoutine(*pair.host[set], host::Routine::Initialize);
    ASSERT_EQ(pair.host[set]->fault(), std::nullopt);
  }
  const host::GaugeRun& ra = *pair.host[0];
  const host::GaugeRun& rb = *pair.host[1];
  ASSERT_EQ(ra.mouseAreas().size(), rb.mouseAreas().size());
  for (size_t i = 0; i < ra.mouseAreas().size(); ++i)
    walk.record("MouseArea[" + std::to_string(i) + "]", address(ra.mouseAreas().data() + i),
                address(rb.mouseAreas().data() + i), sizeof(gauge::MouseArea), kMouseAreaPointers);
  const uintptr_t va = initializedVariable(*pair.host[0]);
  const uintptr_t vb = initializedVariable(*pair.host[1]);
  ASSERT_EQ(va == 0, vb == 0);
  if (va != 0) walk.record("ModuleVariable", va, vb, sizeof(gauge::ModuleVariable), {});
}

/// The bytes of one resource as the module's resource directory holds them.
std::vector<uint8_t> resourceBytes(const host::Module& module, const host::ResourceEntry& entry) {
  auto name = [](const host::ResourceName& n) {
    return n.name.empty() ? MAKEINTRESOURCEA(n.id) : n.name.c_str();
  };
  HRSRC found = FindResourceExA(module.handle(), name(entry.type), name(entry.id), entry.language);
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module.handle(), found)));
  return std::vector<uint8_t>(bytes, bytes + SizeofResource(module.handle(), found));
}

// Both resource compilers make the same resources from the same .rc files and bitmaps.
TEST_P(ModuleSets, EveryResourceHasTheSameBytes) {
  std::unique_ptr<host::Module> module[2];
  ASSERT_TRUE(loadBoth(GetParam(), module));
  const auto& a = module[0]->resources();
  const auto& b = module[1]->resources();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string name = a[i].type.text() + " " + a[i].id.text();
    EXPECT_EQ(name, b[i].type.text() + " " + b[i].id.text());
    EXPECT_EQ(a[i].language, b[i].language) << name;
    EXPECT_EQ(resourceBytes(*module[0], a[i]), resourceBytes(*module[1], b[i])) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleSets,
                         testing::Values("VELK_TORVANE_RPM.gau", "Quon.Oil.gau", "k.throttle.gau",
                                         "k.mixture.gau", "fixture.plain.gau", "fixture.mouse.gau",
                                         "fixture.variable.gau"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return test_modules::testName(info.param);
                         });

}  // namespace
