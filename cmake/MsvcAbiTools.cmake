# The tools of the second module set, checked before anything is configured: clang able to
# compile for i686-pc-windows-msvc, lld-link, llvm-rc and llvm-ar, all from Debian's LLVM 14
# packages. A tool that is missing or unfit stops the configure step with one line naming it and
# the package that provides it (scripts/configure.sh shows that line alone).
#
# Each tool is a cache variable (found on PATH unless given), handed on to the module set's
# build so that it uses exactly the tools checked here.

function(msvc_abi_stop line)
  message(NOTICE "configure: ${line}")
  message(FATAL_ERROR "the module set in the Windows compiler's ABI cannot be built "
                      "(GAUGE_MSVC_ABI_MODULES=OFF builds the MinGW set alone)")
endfunction()

# <cache variable>|<program>|<Debian package>
foreach(tool MSVC_ABI_CLANG|clang|clang MSVC_ABI_LLD_LINK|lld-link|lld
             MSVC_ABI_LLVM_RC|llvm-rc|llvm MSVC_ABI_LLVM_AR|llvm-ar|llvm)
  string(REPLACE "|" ";" tool "${tool}")
  list(GET tool 0 var)
  list(GET tool 1 program)
  list(GET tool 2 package)
  find_program(${var} ${program} DOC "${program} for the module set in the Windows compiler's ABI")
  if(NOT ${var})
    msvc_abi_stop("${program} not found on PATH: install the Debian package ${package}")
  elseif(NOT EXISTS "${${var}}")
    msvc_abi_stop("${program} not found at ${${var}}: install the Debian package ${package}")
  endif()
endforeach()

# The compiler must take the target and compile freestanding code for it.
set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/msvc-abi-probe)
file(MAKE_DIRECTORY ${probe_dir})
file(WRITE ${probe_dir}/probe.cpp "extern \"C\" int __stdcall probe(double x) { return x > 1.0; }\n")
execute_process(
  COMMAND ${MSVC_ABI_CLANG} --target=i686-pc-windows-msvc -ffreestanding -c probe.cpp -o probe.obj
  WORKING_DIRECTORY ${probe_dir}
  RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT probe_result EQUAL 0)
  msvc_abi_stop("${MSVC_ABI_CLANG} cannot compile for i686-pc-windows-msvc: install the Debian package clang")
endif()
