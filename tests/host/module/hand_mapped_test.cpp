// The image inspect reads: mapped by the host itself, never by the loader, and the same dump
// wherever it lands, because its base relocations are applied and addresses are printed as
// they read at the preferred base.
#include "module_files.h"
#include "run/inspect.h"

namespace {

using hosttest::modulePath;

class HandMapped : public testing::TestWithParam<const char*> {};

TEST_P(HandMapped, NoLoaderSeesItAndTheDumpIsTheSameAtAnyBase) {
  const auto firstMap = host::Module::map(modulePath(GetParam()));
  ASSERT_TRUE(firstMap.ok()) << firstMap.reason();
  const auto secondMap = host::Module::map(modulePath(GetParam()));
  ASSERT_TRUE(secondMap.ok()) << secondMap.reason();
  const auto& first = *firstMap;
  const auto& second = *secondMap;
  EXPECT_EQ(first->handle(), nullptr);
  EXPECT_EQ(GetModuleHandleA(GetParam()), nullptr);
  EXPECT_EQ(first->base(), first->preferredBase());  // nothing else lies there in this test
  EXPECT_NE(second->base(), first->base());  // so the second copy was relocated
  EXPECT_EQ(host::dumpRecords(*second), host::dumpRecords(*first));
  EXPECT_EQ(host::dumpResources(*second), host::dumpResources(*first));
  EXPECT_EQ(host::dumpResources(*first).find("not a readable bitmap"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modules, HandMapped,
                         testing::Values("VELK_TORVANE_RPM.gau", "Quon.Oil.gau", "k.throttle.gau",
                                         "k.mixture.gau"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(HandMapped, DumpIsTheLoadedModulesDump) {
  auto loaded = hosttest::loadModule("k.throttle.gau");
  ASSERT_NE(loaded, nullptr);
  const auto mapped = host::Module::map(modulePath("k.throttle.gau"));
  ASSERT_TRUE(mapped.ok()) << mapped.reason();
  EXPECT_EQ(host::dumpRecords(**mapped), host::dumpRecords(*loaded));
  EXPECT_EQ(host::dumpResources(**mapped), host::dumpResources(*loaded));
}

}  // namespace
