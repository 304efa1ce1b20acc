// The guard around module code: x87 control word 0x027F (or the one set) inside and the
// caller's afterwards,
// stdcall argument removal, preserved registers, and faults instead of crashes for a service
// slot the host does not offer or a crash in the callee. The callees here are the test's own
// functions, handed to the host as a gauge would hand it callbacks and mouse functions.
#include <cmath>
#include <cstdio>

#include "module_files.h"
#include "run/call_guard.h"

namespace {

using gauge::ModuleVariable;
using gauge::PixelPoint;

uint16_t controlWord() {
  uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

double HOSTCALL ControlWordCallback(ModuleVariable*) { return controlWord(); }

int32_t HOSTCALL ControlWordMouse(PixelPoint*, uint32_t) { return controlWord(); }

// A callback with the wrong convention: it leaves its argument on the stack.
double __cdecl CdeclCallback(ModuleVariable* variable) { return variable->currentValue; }

// A mouse function that believes it has one argument: it removes 4 of the 8 bytes.
int32_t HOSTCALL OneArgumentMouse(PixelPoint* point) { return point->y; }

double HOSTCALL CrashingCallback(ModuleVariable*) {
  volatile double* nowhere = nullptr;
  return *nowhere;
}

}  // namespace

// A callback that returns 0.0 but leaves EBX changed.
extern "C" double HOSTCALL ClobberingCallback(ModuleVariable*);
asm(R"(
  .text
  .globl _ClobberingCallback@4
_ClobberingCallback@4:
  mov $0x12345678, %ebx
  fldz
  ret $4
)");

namespace {

// Calls a slot of the service table that is current while it runs, as gauge code would.
gauge::HostServiceTable* table = nullptr;
uint32_t slotToCall = 0;
int32_t HOSTCALL CallsSlot(PixelPoint*, uint32_t) {
  using Service = void(HOSTCALL*)();
  reinterpret_cast<Service*>(table)[slotToCall]();
  return 7;  // never reached: the host ends the call
}

class CallGuard : public testing::Test {
 protected:
  void SetUp() override {
    module_ = hosttest::loadModule("fixture.plain.gau");
    ASSERT_NE(module_, nullptr);
    host_ = std::make_unique<host::GaugeRun>(*module_);
  }
  std::unique_ptr<host::Module> module_;
  std::unique_ptr<host::GaugeRun> host_;
  ModuleVariable variable_{.token = 1, .reserved0 = 0, .reserved1 = 0, .currentValue = 2.5, .reserved2 = 0};
};

TEST_F(CallGuard, ModuleCodeRunsAtTheWindowsDefaultControlWord) {
  const uint16_t before = controlWord();
  EXPECT_EQ(host_->callValue(ControlWordCallback, &variable_), 0x027F);
  EXPECT_EQ(controlWord(), before);
  EXPECT_EQ(host_->callMouse(ControlWordMouse, {0, 0}, 0), 0x027F);
  EXPECT_EQ(controlWord(), before);
  EXPECT_EQ(host_->fault(), std::nullopt);
}

TEST_F(CallGuard, ModuleCodeRunsAtTheControlWordThatIsSet) {
  const uint16_t before = controlWord();
  host_->setModuleControlWord(0x037F);  // 64-bit precision
  EXPECT_EQ(host_->callValue(ControlWordCallback, &variable_), 0x037F);
  EXPECT_EQ(host_->callMouse(ControlWordMouse, {0, 0}, 0), 0x037F);
  EXPECT_EQ(host_->lastModuleControlWord(), 0x037F);
  EXPECT_EQ(controlWord(), before);
  EXPECT_EQ(host_->fault(), std::nullopt);
}

TEST_F(CallGuard, CallerControlWordIsRestoredWhateverItWas) {
  const uint16_t saved = controlWord();
  const uint16_t other = 0x037F;  // 64-bit precision, the MinGW start-up state
  asm volatile("fldcw %0" : : "m"(other));
  EXPECT_EQ(host_->callValue(ControlWordCallback, &variable_), 0x027F);
  EXPECT_EQ(controlWord(), other);
  asm volatile("fldcw %0" : : "m"(saved));
}

TEST_F(CallGuard, CorrectStdcallCalleesLeaveNoImbalance) {
  EXPECT_EQ(host_->callValue(ControlWordCallback, &variable_), 0x027F);
  EXPECT_EQ(host_->lastStackImbalance(), 0);
  test_modules::callRoutine(*host_, host::Routine::Install);
  EXPECT_EQ(host_->lastStackImbalance(), 0);
  EXPECT_EQ(host_->fault(), std::nullopt);
}

TEST_F(CallGuard, CalleeThatLeavesItsArgumentsIsAFault) {
  host_->callValue(reinterpret_cast<gauge::ValueCallback>(CdeclCallback), &variable_);
  EXPECT_EQ(host_->lastStackImbalance(), -4);
  EXPECT_EQ(host_->fault(), "value callback removed 0 bytes of arguments from the stack, expected its 4");
  host_->clearFault();
  host_->callMouse(reinterpret_cast<gauge::MouseFunction>(OneArgumentMouse), {0, 0}, 0);
  EXPECT_EQ(host_->lastStackImbalance(), -4);
  EXPECT_EQ(host_->fault(), "mouse function removed 4 bytes of arguments from the stack, expected its 8");
}

TEST_F(CallGuard, CalleeThatChangesARegisterItMustKeepIsAFault) {
  host_->callValue(ClobberingCallback, &variable_);
  EXPECT_EQ(host_->fault(), "value callback did not preserve register EBX");
}

TEST_F(CallGuard, CrashOutsideTheModulesCodeIsTheHostsOwn) {
  // The callee lies in this test program, not in the module: not the module's fault.
  EXPECT_EQ(host_->callValue(CrashingCallback, &variable_), std::nullopt);
  const std::string fault = host_->fault().value_or("");
  EXPECT_EQ(fault.substr(0, 54), "value callback: the host crashed (access violation at ");
  EXPECT_EQ(fault.substr(fault.size() - 21), ", reading 0x00000000)") << fault;
  // The host goes on.
  host_->clearFault();
  EXPECT_TRUE(host_->run(test_modules::kLifecycle));
  EXPECT_EQ(host_->fault(), std::nullopt);
}

// Module code that breaks the rules, from the module's own code: each a fault of its routine, after
// which the guard has put the caller's state back (direction flag clear, x87 as it was).
struct MisbehavingCase {
  const char* fileName;
  const char* fault;  // with %08X for the address it names (twice: the same one)
  uint32_t offset;  // that address from Install's first byte
  bool atImportTable = false;  // that address is the module's ImportTable instead
};
const MisbehavingCase kMisbehaving[] = {
    // xor eax, eax (2 bytes), then the read of address 0
    {"misbehaving.install_crash.gau",
     "Install: module code crashed (access violation at 0x%08X, reading 0x00000000)", 2},
    {"misbehaving.install_sets_df.gau", "Install left the direction flag set", 0},
    // int1 traps after its one byte
    {"misbehaving.install_int1.gau", "Install: module code crashed (single step at 0x%08X)", 1},
    // a call to address 0: the fault lies in no module, the call that made it in Install
    {"misbehaving.install_calls_null.gau",
     "Install: the module's code jumped to 0x00000000, where no code lies", 0},
    // a jump into the module's own data (ImportTable)
    {"misbehaving.install_jumps_into_data.gau", "Install: the module's code jumped to 0x%08X, in its own data",
     0, true},
    // a return to address 0: the word on top of the stack is the host's own return address
    {"misbehaving.install_returns_to_null.gau",
     "Install: the module's code returned to 0x00000000, where no code lies", 0},
    // a store over Install's own first byte
    {"misbehaving.install_writes_own_code.gau",
     "Install: the module's code wrote to its own read-only code at 0x%08X", 0},
    // a jump, with no call, to where no code lies
    {"misbehaving.install_jumps_nowhere.gau",
     "Install: the module's code jumped to 0x7FFF0000, where no code lies", 0},
};

uint32_t flags() {
  uint32_t value = 0;
  asm volatile("pushfl; popl %0" : "=r"(value));
  return value;
}

TEST(MisbehavingModule, IsAFaultOfItsRoutineAndTheHostGoesOn) {
  for (const MisbehavingCase& c : kMisbehaving) {
    SCOPED_TRACE(c.fileName);
    auto module = hosttest::loadModule(c.fileName);
    ASSERT_NE(module, nullptr);
    host::GaugeRun host(*module);
    const uint16_t word = controlWord();
    const host::Result<void> ran = host.run({host::Routine::Install});
    EXPECT_FALSE(ran);
    const auto address = [](const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); };
    const unsigned at = c.atImportTable ? address(&module->importTable())
                                        : address(reinterpret_cast<const void*>(module->gauge().routines.install)) + c.offset;
    char fault[120];
    std::snprintf(fault, sizeof fault, c.fault, at, at);
    EXPECT_EQ(host.fault(), fault);
    EXPECT_EQ(ran.reason(), module->fileName() + ": " + fault);  // the run's fault line
    EXPECT_EQ(flags() & host::kDirectionFlag, 0u);
    EXPECT_EQ(controlWord(), word);
  }
}

// Every slot the host does not offer faults, names the slot, and returns control to the host.
class UnknownSlot : public CallGuard, public testing::WithParamInterface<uint32_t> {};

TEST_P(UnknownSlot, FaultsAndEndsTheModuleCall) {
  table = host_->serviceTable();
  slotToCall = GetParam();
  EXPECT_EQ(host_->callMouse(CallsSlot, {0, 0}, 0), std::nullopt);
  EXPECT_EQ(host_->fault(), "module called service slot " + std::to_string(GetParam()) +
                                ", which this host does not offer");
  ASSERT_EQ(host_->calls().size(), 1u);
  EXPECT_EQ(host_->calls()[0].slot, GetParam());
  EXPECT_EQ(host_->calls()[0].text(), "slot " + std::to_string(GetParam()) + "()");
  // The host's state is sound: the gauge still runs its whole lifecycle.
  host_->clearFault();
  EXPECT_EQ(controlWord() & 0x0F3F, 0x033F & 0x0F3F);  // all exceptions still masked
  EXPECT_TRUE(host_->run(test_modules::kLifecycle));
}

INSTANTIATE_TEST_SUITE_P(Slots, UnknownSlot, testing::Values(0u, 23u, 30u, 35u, 37u, 39u, 41u, 63u),
                         [](const auto& info) { return "Slot" + std::to_string(info.param); });

}  // namespace
