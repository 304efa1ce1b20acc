// What a module built in the Windows compiler's ABI needs from the frame and gets from no
// runtime: the compiler refers to _fltused from every object that uses floating point, as the
// mark by which a runtime would load its floating-point support. Nothing reads it. Every object
// defines it as selectany and the linker keeps one. Given to each compile by the toolchain file.
#pragma once

extern "C" __declspec(selectany) constinit int _fltused = 0;
