# Gauge modules with clang in the Windows compiler's ABI (i686-pc-windows-msvc), lld-link and
# llvm-rc, from Debian's LLVM packages clang, lld and llvm. Freestanding: no Windows SDK, no C
# runtime, so nothing here can link a program; only gauge modules are built with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The main build hands on the tools it has checked (cmake/MsvcAbiTools.cmake); else those on PATH.
set(MSVC_ABI_CLANG clang CACHE FILEPATH "clang, compiling for i686-pc-windows-msvc")
set(MSVC_ABI_LLD_LINK lld-link CACHE FILEPATH "lld-link")
set(MSVC_ABI_LLVM_RC llvm-rc CACHE FILEPATH "llvm-rc")
set(MSVC_ABI_LLVM_AR llvm-ar CACHE FILEPATH "llvm-ar")

set(CMAKE_CXX_COMPILER ${MSVC_ABI_CLANG})
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_RC_COMPILER ${MSVC_ABI_LLVM_RC})
set(CMAKE_LINKER ${MSVC_ABI_LLD_LINK})
set(CMAKE_AR ${MSVC_ABI_LLVM_AR})
# The compiler checks build a library: there is nothing to link a program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No runtime library is chosen for the objects: they link none.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
set(CMAKE_MSVC_DEBUG_INFORMATION_FORMAT "")
# A module is linked by lld-link itself, with only the options below.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/clang-msvc-rules.cmake)

# Gauge modules (read by add_gauge_module): the same code for the 486 and its x87 unit as the
# MinGW build, no runtime, no unwind data; frame/msvc_abi.h gives each object what the compiler
# asks of a runtime.
set(GAUGE_MODULE_COMPILE_OPTIONS
  -Os -march=i486 -mfpmath=387 -mno-sse -ffreestanding
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-threadsafe-statics -fno-zero-initialized-in-bss
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
  -include ${CMAKE_CURRENT_LIST_DIR}/../frame/msvc_abi.h
  -Wall -Wextra -Werror -Wno-missing-field-initializers)
# No default libraries and our own entry; relocatable at the preferred base every module shares;
# no time stamp, no import library, no manifest, no debug directory. Read-only literals join the
# records in .data (the export directory joins them by lld-link's own rule .edata=.rdata), as
# frame/module.ld has it for GNU ld: code, records, resources, relocations. lld-link writes no
# import directory when nothing is imported. Windows 95 and 98 refuse a module that asks for a
# later system than 4.0, lld-link's default being 6.0; GNU ld's is 4.0, and both sets agree.
set(GAUGE_MODULE_LINK_OPTIONS
  /nodefaultlib /entry:ModuleEntry /machine:x86
  /subsystem:windows,4.0 /osversion:4.0
  /dynamicbase /nxcompat /base:0x10000000
  /timestamp:0 /manifest:no /merge:.rdata=.data)
# lld-link 14 numbers exports from ordinal 0, leaving slot 0 empty: the frame writes the export
# directory itself from the .def files.
set(GAUGE_MODULE_EXPORTS_BY_LINKER OFF)
# lld-link 14 leaves the header checksum 0: the build writes it (cmake/pe-checksum.pl).
set(GAUGE_MODULE_CHECKSUM_BY_LINKER OFF)
