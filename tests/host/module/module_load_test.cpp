// Loading and checking modules: each malformed module is the good fixture with one defect, and
// the host refuses it with exactly one line naming the file, the record and the field.
#include <fstream>

#include "common/file_paths.h"
#include "module/checked_file.h"

#include "module_files.h"

namespace {

using hosttest::imageRange;
using hosttest::modulePath;

struct MalformedCase {
  const char* name;
  const char* file;
  // After "<file>: "; {image} stands for the module's image range, {Linkage} for the address
  // of its Linkage record.
  const char* error;
};

const MalformedCase kMalformed[] = {
    {"ChildListWithoutNull", "malformed.children_without_null.gau",
     "StaticImageElement[0].children[1]: 0x00000001 lies outside the image {image} "
     "(no NULL entry ended the list before it)"},
    {"PointerOutsideImage", "malformed.pointer_outside.gau",
     "NeedleElement[1].nonlinearityTable: 0x70000000 lies outside the image {image}"},
    {"ZeroRows", "malformed.zero_rows.gau", "NeedleElement[1].rowCount: 0 rows"},
    {"RowsPastImageEnd", "malformed.rows_past_end.gau",
     "NeedleElement[1].rowCount: 100000 rows run past the end of the image {image}"},
    {"UnknownElementKind", "malformed.kind_2.gau", "ElementHeader[1].kind: unknown element kind 2"},
    {"ThirdExport", "malformed.third_export.gau", "exports: unexpected third export \"Extra\""},
    // Module code is only ever called inside the module's own code.
    {"CallbackInDataSection", "malformed.callback_in_data.gau",
     "NeedleElement[1].valueCallback: {Linkage} is not in an executable section"},
    {"RoutineOutsideImage", "malformed.routine_outside.gau",
     "GaugeHeader.routines.draw: 0x70000000 lies outside the image {image}"},
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.file; }

std::string expectedError(const MalformedCase& c) {
  std::string text = std::string(c.file) + ": " + c.error;
  const std::pair<std::string, std::string> placeholders[] = {
      {"{image}", imageRange(modulePath(c.file))},
      {"{Linkage}", hosttest::exportAddress(modulePath(c.file), "Linkage")},
  };
  for (const auto& [name, value] : placeholders) {
    const size_t at = text.find(name);
    if (at != std::string::npos) text.replace(at, name.size(), value);
  }
  return text;
}

class MalformedModule : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedModule, IsRefusedWithOneLineNamingTheField) {
  const auto module = host::Module::load(modulePath(GetParam().file));
  EXPECT_FALSE(module.ok());
  EXPECT_EQ(module.reason(), expectedError(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Defects, MalformedModule, testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that never reach the records: made at run time from a good module or from nothing.
struct FileCase {
  const char* name;
  std::vector<uint8_t> (*bytes)(const std::vector<uint8_t>& good);
  std::string (*error)(const std::vector<uint8_t>& good);  // after "<file>: cannot load: "
};

const FileCase kFiles[] = {
    {"TruncatedToHalf",
     [](const std::vector<uint8_t>& good) {
       return std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2);
     },
     [](const std::vector<uint8_t>& good) {
       // A stripped module ends with its last section: the whole file is what the sections need.
       return "truncated: the file has " + std::to_string(good.size() / 2) +
              " bytes, its sections need " + std::to_string(good.size());
     }},
    {"TruncatedInsideHeaders",
     [](const std::vector<uint8_t>& good) {
       return std::vector<uint8_t>(good.begin(), good.begin() + 0x90);
     },
     [](const std::vector<uint8_t>&) { return std::string("truncated: the file ends inside its PE header"); }},
    {"Empty", [](const std::vector<uint8_t>&) { return std::vector<uint8_t>(); },
     [](const std::vector<uint8_t>&) {
       return std::string("not a PE file: 0 bytes, too short for a DOS header");
     }},
    {"Text",
     [](const std::vector<uint8_t>&) {
       const std::string text(200, 'x');
       return std::vector<uint8_t>(text.begin(), text.end());
     },
     [](const std::vector<uint8_t>&) { return std::string("not a PE file: no MZ signature"); }},
};

class UnloadableFile : public testing::TestWithParam<FileCase> {};

TEST_P(UnloadableFile, IsRefusedBeforeWindowsLoadsIt) {
  const std::vector<uint8_t> good = hosttest::readFile(modulePath("fixture.plain.gau"));
  ASSERT_GT(good.size(), 1024u);
  const std::string path = hosttest::scratchFolder() + "\\broken.gau";
  const std::vector<uint8_t> bytes = GetParam().bytes(good);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto module = host::Module::load(path);
  EXPECT_FALSE(module.ok());
  EXPECT_EQ(module.reason(), "broken.gau: cannot load: " + GetParam().error(good));
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, UnloadableFile, testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// What is wrong with a module path that names no module file, said with where it was looked for.
struct MissingCase {
  const char* what;
  const char* path;  // {M} stands for the module folder, {S} for a scratch folder
  const char* error;
};

const MissingCase kMissing[] = {
    {"no such file", "{M}/no.such.module.gau", "no.such.module.gau: cannot load: no such file (looked in {M})"},
    {"no such folder", "{M}/no.such.folder/k.throttle.gau",
     "k.throttle.gau: cannot load: no such file (looked in {M}/no.such.folder, a folder that is not there)"},
    {"a folder", "{S}\\folder.gau", "folder.gau: cannot load: is a folder"},
};

std::string withFolders(std::string text) {
  const std::pair<std::string, std::string> folders[] = {{"{M}", test_modules::moduleDir()},
                                                         {"{S}", hosttest::scratchFolder()}};
  for (const auto& [name, folder] : folders)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), folder);
  return text;
}

TEST(ModuleLoad, AMissingModuleSaysWhereItWasLookedFor) {
  const std::string folder = withFolders("{S}\\folder.gau");
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const MissingCase& c : kMissing) {
    SCOPED_TRACE(c.what);
    for (const auto load : {&host::Module::load, &host::Module::map}) {
      const auto module = load(withFolders(c.path));
      EXPECT_FALSE(module.ok());
      EXPECT_EQ(module.reason(), withFolders(c.error));
    }
  }
  RemoveDirectoryA(folder.c_str());
}

// The file the loader mapped, compared with the file the host checked: fixture.plain.gau was
// checked; the loader is handed one file or the other, and the checked bytes kept or changed.
struct MappedCase {
  const char* what;
  const char* loaded;
  bool bytesChanged;
  const char* error;  // "" for none; {M} stands for the module folder
};

const MappedCase kMapped[] = {
    {"the file checked", "fixture.plain.gau", false, ""},
    {"another file", "fixture.mouse.gau", false,
     "the loader mapped {M}/fixture.mouse.gau, not the file the host checked, {M}/fixture.plain.gau"},
    {"the file checked, since changed", "fixture.plain.gau", true,
     "the loader mapped {M}/fixture.plain.gau, whose bytes are no longer those the host checked"},
};

TEST(ModuleLoad, TheFileTheLoaderMappedMustBeTheFileChecked) {
  for (const MappedCase& c : kMapped) {
    SCOPED_TRACE(c.what);
    auto checked = host::readCheckedFile(host::fullPath(modulePath("fixture.plain.gau")), "fixture.plain.gau");
    ASSERT_TRUE(checked) << checked.reason();
    if (c.bytesChanged) checked->bytes[0x200] ^= 1;
    const HMODULE loaded = LoadLibraryA(host::fullPath(modulePath(c.loaded)).c_str());
    ASSERT_NE(loaded, nullptr);
    const host::Result<void> same = host::loadedFromCheckedFile(loaded, *checked);
    FreeLibrary(loaded);
    EXPECT_EQ(same.reason(), withFolders(c.error));
  }
}

TEST(ModuleLoad, GoodFixtureGivesItsTreeRootFirst) {
  for (const char* file : {"fixture.plain.gau", "fixture.mouse.gau", "fixture.variable.gau"}) {
    SCOPED_TRACE(file);
    auto module = hosttest::loadModule(file);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->fileName(), file);
    ASSERT_EQ(module->elements().size(), 2u);
    EXPECT_EQ(module->elements()[0], &module->root().header);
    EXPECT_EQ(module->elements()[1]->kind, gauge::ElementKind::Needle);
    EXPECT_EQ(module->elementName(module->elements()[1]), "NeedleElement[1]");
    EXPECT_EQ(&module->gauge(), module->linkage().gauges[0]);
    EXPECT_EQ(module->importTable().serviceTable, nullptr);
  }
}

}  // namespace
