# Cross build for 32-bit x86 Windows with MinGW-w64 (posix-thread variant: GoogleTest needs std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Gauge modules with GCC and GNU ld (read by add_gauge_module): code for the 486 and its built-in
# x87 unit, the oldest processor the host runs on (no CMOV, FCOMI or anything later), no runtime,
# no unwind data, no build paths; GNU ld takes the .def file itself and the linker script
# frame/module.ld lays out the sections and drops the import table that ld always makes.
set(GAUGE_MODULE_COMPILE_OPTIONS
  -Os -march=i486 -mfpmath=387 -mno-sse -ffreestanding
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-ident -fno-threadsafe-statics -fno-zero-initialized-in-bss
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
  -Wall -Wextra -Werror -Wno-missing-field-initializers)
set(GAUGE_MODULE_LINK_OPTIONS
  -nostdlib -s
  -Wl,--entry,_ModuleEntry@12
  -Wl,--no-insert-timestamp
  -Wl,--dynamicbase -Wl,--nxcompat
  -Wl,--enable-reloc-section
  -Wl,--image-base,0x10000000 -Wl,--disable-auto-image-base
  -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/../frame/module.ld)
set(GAUGE_MODULE_LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../frame/module.ld)
set(GAUGE_MODULE_EXPORTS_BY_LINKER ON)
# GNU ld writes the header checksum.
set(GAUGE_MODULE_CHECKSUM_BY_LINKER ON)
