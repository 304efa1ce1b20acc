# The second module set: every gauge module and test fixture built again from the same sources
# with clang in the Windows compiler's ABI, lld-link and llvm-rc (module-set/ with
# cmake/clang-msvc-i686.cmake), in ${CMAKE_BINARY_DIR}/msvc-abi, from the bitmaps this build
# draws. The tools were checked before the project was configured (cmake/MsvcAbiTools.cmake).
#
# Output: GAUGE_MSVC_ABI_MODULE_DIR, the folder of its modules; target msvc_abi_modules.
include(ExternalProject)

set(GAUGE_MSVC_ABI_BINARY_DIR ${CMAKE_BINARY_DIR}/msvc-abi)
set(GAUGE_MSVC_ABI_MODULE_DIR ${GAUGE_MSVC_ABI_BINARY_DIR}/modules)

# BUILD_ALWAYS: the module set's own build decides what changed since the last time.
string(REPLACE ";" "|" artwork_files "${GAUGE_ARTWORK_FILES}")
ExternalProject_Add(msvc_abi_modules
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/module-set
  BINARY_DIR ${GAUGE_MSVC_ABI_BINARY_DIR}
  LIST_SEPARATOR |
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/clang-msvc-i686.cmake
    -DMSVC_ABI_CLANG=${MSVC_ABI_CLANG}
    -DMSVC_ABI_LLD_LINK=${MSVC_ABI_LLD_LINK}
    -DMSVC_ABI_LLVM_RC=${MSVC_ABI_LLVM_RC}
    -DMSVC_ABI_LLVM_AR=${MSVC_ABI_LLVM_AR}
    -DARTWORK_OUTPUT_DIR=${ARTWORK_OUTPUT_DIR}
    -DGAUGE_ARTWORK_FILES=${artwork_files}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS gauge_artwork)
