#include "module_binding.h"

namespace gauge {
namespace {

void HOSTCALL ModuleInit() {}
void HOSTCALL ModuleDeinit() {}

}  // namespace

}  // namespace gauge

extern "C" {

constinit gauge::Linkage Linkage{
    .moduleId = gauge::kModuleId,
    .moduleInit = gauge::ModuleInit,
    .moduleDeinit = gauge::ModuleDeinit,
    .reserved0 = 0,
    .reserved1 = 0,
    .reserved2 = 0,
    .gauges = {&gauge::moduleGauge, nullptr},
};

constinit gauge::ImportTable ImportTable{
    .serviceId = gauge::kServiceTableId,
    .serviceTable = nullptr,
    .terminatorId = 0,
    .terminatorPointer = nullptr,
};

/// The Windows library entry: every notification succeeds and nothing is kept.
int HOSTCALL ModuleEntry(void* /*instance*/, uint32_t /*reason*/, void* /*reserved*/) { return 1; }

}  // extern "C"
