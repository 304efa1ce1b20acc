// A host service table whose every service gauge code calls is an empty stdcall function of
// that service's arguments, and the empty functions of each gauge-function shape: what a call
// costs when the far side does nothing.
#pragma once

#include "gauge_abi.h"

namespace bench {

/// The table; slots gauge code never calls are NULL.
gauge::HostServiceTable& doNothingServices();

// Empty functions with the arguments and results of the gauge's own functions.
double HOSTCALL emptyValueCallback(gauge::ModuleVariable* variable);
int32_t HOSTCALL emptyMouseFunction(gauge::PixelPoint* point, uint32_t flags);
uint32_t HOSTCALL emptyQuery();
void HOSTCALL emptyRoutine();  // Initialize, Update, Draw, Kill
void HOSTCALL emptyRoutineWithArgument(uint32_t argument);  // Install, Generate

}  // namespace bench
