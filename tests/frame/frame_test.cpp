// What the frame promises every module, checked on the test-only fixture modules: binding
// records, the entry point, relocation, and the service table read afresh before every call.
// The routines themselves, on every module, are in routines_test.cpp.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "loaded_gauge.h"
#include "module_view.h"
#include "run/gauge_run.h"
#include "stdcall_probe.h"

namespace {

using Call = std::pair<uint32_t, std::vector<uint32_t>>;  // slot, arguments in order

// Slot numbers as the host logs them in `call.slot`. The test's own table logs the same numbers,
// so calls through either table can be compared directly.
constexpr uint32_t kInstallElements = 25, kUpdateElements = 27, kDrawElements = 29,
                   kKillElements = 31, kReadVariable = 40;

// Module records hold 32-bit pointers, so the narrowing keeps the whole address only in a 32-bit
// process.
uint32_t address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A failed load is reported without ending the test, and the caller gets nullptr.
std::unique_ptr<host::Module> load(const char* file) {
  auto module = host::Module::load(test_modules::modulePath(file));
  EXPECT_TRUE(module.ok()) << module.reason();
  return module ? std::move(*module) : nullptr;
}

// Empties the host's log once it is copied, so each take holds only the calls made since the last
// one.
std::vector<Call> takeCalls(host::GaugeRun& host) {
  std::vector<Call> calls;
  for (const auto& call : host.calls()) calls.emplace_back(call.slot, call.args);
  host.clearCalls();
  return calls;
}

// The end is exclusive: with base 0x10000000 and size 0x5000, 0x10004FFF is inside and 0x10005000
// is not.
bool inside(const host::Module& module, uint32_t address) {
  return address >= module.base() && address < module.base() + module.imageSize();
}

}  // namespace

TEST(ModuleBinding, ExportsTheTwoRecordsByNameAndByOrdinal) {
  auto module = load("fixture.plain.gau");
  HMODULE h = module->handle();
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, "ImportTable")), &module->importTable());
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, "Linkage")), &module->linkage());
  // MAKEINTRESOURCEA puts the number where the name pointer would go, which GetProcAddress takes
  // as an ordinal.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(1)), GetProcAddress(h, "ImportTable"));
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(2)), GetProcAddress(h, "Linkage"));
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(3)), nullptr);
}

TEST(ModuleBinding, RecordsReadAsBuiltBeforeTheHostBinds) {
  auto module = load("fixture.plain.gau");
  // Read as raw words instead of through the struct, so the binary layout itself is checked: word
  // n lies at byte offset 4n.
  auto imports = reinterpret_cast<const uint32_t*>(&module->importTable());
  EXPECT_EQ(imports[0], 15u);  // service identifier
  EXPECT_EQ(imports[1], 0u);   // service-table field: the host's to fill
  EXPECT_EQ(imports[2], 0u);   // terminator identifier
  EXPECT_EQ(imports[3], 0u);   // terminator pointer

  auto linkage = reinterpret_cast<const uint32_t*>(&module->linkage());
  EXPECT_EQ(linkage[0], 19u);  // module identifier
  EXPECT_TRUE(module->executable(linkage[1]));  // ModuleInit
  EXPECT_TRUE(module->executable(linkage[2]));  // ModuleDeinit
  EXPECT_EQ(linkage[3], 0u);
  EXPECT_EQ(linkage[4], 0u);
  EXPECT_EQ(linkage[5], 0u);
  EXPECT_EQ(linkage[6], address(&module->gauge()));  // gauge list, entry 0
  EXPECT_EQ(linkage[7], 0u);                         // gauge list end

  auto header = reinterpret_cast<const uint32_t*>(&module->gauge());
  EXPECT_EQ(header[0], 610u);  // header version
  EXPECT_STREQ(reinterpret_cast<const char*>(header[1]), "fixture");
  // Word 2 points to the list, not to the root, hence the extra dereference to reach entry 0.
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(header[2]), address(&module->root()));  // root list
  // The seven routines, query to kill, at byte offsets 12 to 36.
  for (int routine = 3; routine <= 9; ++routine) EXPECT_TRUE(module->executable(header[routine]));
  EXPECT_EQ(header[10], 0u);
  EXPECT_EQ(header[11], 42u);  // default size
  for (int reserved = 12; reserved < 22; ++reserved) EXPECT_EQ(header[reserved], 0u);
}

TEST(ModuleBinding, EntryPointSucceedsForEveryNotificationAndKeepsNothing) {
  auto module = load("fixture.plain.gau");
  HMODULE h = module->handle();
  const auto before = sectionBytes(h, ".data");
  // 1 is process attach, 2 thread attach, 3 thread detach and 0 process detach. The order includes
  // repeats and an attach after nothing but detaches would be expected.
  for (uint32_t reason : {1u, 2u, 3u, 0u, 3u, 3u, 2u, 1u, 0u, 0u}) {
    auto result = probeCall(entryPoint(h), {address(h), reason, 0});
    EXPECT_EQ(result.eax, 1u) << "reason " << reason;
    // Zero means the entry point itself removed its three arguments, 12 bytes, from the stack.
    EXPECT_EQ(result.stackLeft, 0) << "reason " << reason;
  }
  EXPECT_EQ(sectionBytes(h, ".data"), before);
}

TEST(ModuleBinding, ModuleRoutinesCanBeCalledInAnyOrderWithoutEffect) {
  auto module = load("fixture.plain.gau");
  const auto before = sectionBytes(module->handle(), ".data");
  auto init = reinterpret_cast<const void*>(module->linkage().moduleInit);
  auto deinit = reinterpret_cast<const void*>(module->linkage().moduleDeinit);
  // Covers deinit before any init, and each routine twice in a row.
  for (const void* routine : {deinit, init, init, deinit, deinit, init}) {
    EXPECT_EQ(probeCall(routine, {}).stackLeft, 0);
  }
  EXPECT_EQ(sectionBytes(module->handle(), ".data"), before);
}

TEST(ModuleBinding, TwoModulesWithOnePreferredBaseLoadSideBySide) {
  auto first = load("fixture.plain.gau");
  auto second = load("fixture.mouse.gau");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(preferredBase(first->handle()), 0x10000000u);
  EXPECT_EQ(preferredBase(second->handle()), 0x10000000u);
  // Only one image can occupy the shared preferred base, so at least one of the two has been
  // relocated. Which one moves is left open.
  EXPECT_NE(first->base(), second->base());

  for (host::Module* module : {first.get(), second.get()}) {
    // A pointer left unrelocated would still be based on 0x10000000 and so fall outside an image
    // that was moved.
    EXPECT_TRUE(inside(*module, address(module->linkage().gauges[0])));
    EXPECT_TRUE(inside(*module, address(module->gauge().rootElements[0])));
    host::GaugeRun host(*module);
    const host::Result<void> lived = host.run(test_modules::kLifecycle);
    EXPECT_TRUE(lived) << lived.reason();
    for (const auto& call : host.calls()) {
      if (call.slot == kInstallElements || call.slot == kKillElements) {
        // This address is passed by the module's running code, so the check reaches beyond the
        // pointers stored in its records.
        EXPECT_EQ(call.args[0], address(&module->root())) << module->fileName();
      }
    }
  }
}

// A second service table, the test's own, that only records which slots were called.
namespace {

// Global because the table's entries are plain functions with no context to carry a log. Clear it
// before each step that checks it.
std::vector<uint32_t> otherTableCalls;

// One instance per slot, since a call does not tell the function which slot it came through. The
// single parameter matches the one argument these services receive.
template <uint32_t Slot>
uint32_t HOSTCALL recordOneArgument(void*) {
  otherTableCalls.push_back(Slot);
  return 0;
}

// Slots not set here stay null, so only routines limited to these three services may run while
// this table is installed. That holds for Draw and Update of the variable fixture.
gauge::HostServiceTable otherTable() {
  gauge::HostServiceTable table{};
  table.updateElements = reinterpret_cast<decltype(table.updateElements)>(recordOneArgument<kUpdateElements>);
  table.drawElements = reinterpret_cast<decltype(table.drawElements)>(recordOneArgument<kDrawElements>);
  table.readVariable = reinterpret_cast<decltype(table.readVariable)>(recordOneArgument<kReadVariable>);
  return table;
}

}  // namespace

TEST(ServiceTable, EveryCallReadsTheTableAfresh) {
  auto module = load("fixture.variable.gau");
  host::GaugeRun host(*module);
  gauge::HostServiceTable other = otherTable();
  otherTableCalls.clear();
  // A reference into the loaded module: assigning to it changes the pointer the module's own code
  // reads.
  auto& field = module->importTable().serviceTable;

  // Swapped between two calls: the next call goes through the new table.
  field = &other;
  test_modules::callRoutine(host, host::Routine::Draw);
  // An empty host log shows that nothing still went through the old table.
  EXPECT_TRUE(takeCalls(host).empty());
  EXPECT_EQ(otherTableCalls, std::vector<uint32_t>{kDrawElements});

  // Swapped inside UpdateElements: Update's next call, ReadVariable, already uses the new table.
  field = host.serviceTable();
  otherTableCalls.clear();
  // Runs while the host is serving UpdateElements, so the swap lands in the middle of Update.
  host.onUpdateElements = [&] { field = &other; };
  test_modules::callRoutine(host, host::Routine::Update);
  // Had Update kept the table pointer from its start, ReadVariable would appear here as a second
  // host call and the other log would be empty.
  EXPECT_EQ(takeCalls(host), (std::vector<Call>{{kUpdateElements, {address(&module->root())}}}));
  EXPECT_EQ(otherTableCalls, std::vector<uint32_t>{kReadVariable});

  // And back again.
  host.onUpdateElements = nullptr;
  // The hook is removed and the host's table put back before Draw, so the call must show up in the
  // host's log again.
  field = host.serviceTable();
  otherTableCalls.clear();
  test_modules::callRoutine(host, host::Routine::Draw);
  EXPECT_EQ(takeCalls(host), (std::vector<Call>{{kDrawElements, {address(&module->root())}}}));
  EXPECT_TRUE(otherTableCalls.empty());
}
