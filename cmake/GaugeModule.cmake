# add_gauge_module(<file name> SOURCES <...> [RESOURCES <.rc>] [RESOURCE_DEPENDS <files>])
#
# Declares one gauge module: a 32-bit DLL named "<file name>.gau" that exports exactly
# ImportTable @1 and Linkage @2 as data, links no C runtime, imports nothing, keeps its base
# relocations and carries nothing the host does not need. Builds are byte-reproducible.
set(GAUGE_FRAME_DIR ${CMAKE_CURRENT_LIST_DIR}/../frame)

function(add_gauge_module name)
  cmake_parse_arguments(ARG "" "RESOURCES" "SOURCES;RESOURCE_DEPENDS;INCLUDE_DIRS" ${ARGN})
  set(target "${name}.gau")
  string(REPLACE "." "_" target "${target}")
  add_library(${target} MODULE
    ${ARG_SOURCES}
    ${GAUGE_FRAME_DIR}/module_binding.cpp
    ${GAUGE_FRAME_DIR}/exports.def
    ${ARG_RESOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}" SUFFIX ".gau"
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_TARGETS ${target})
  target_include_directories(${target} PRIVATE ${GAUGE_FRAME_DIR} ${ARG_INCLUDE_DIRS})
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:
      -Os -march=i686 -mfpmath=387 -mno-sse -ffreestanding
      -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
      -fno-stack-protector -fno-ident -fno-threadsafe-statics -fno-zero-initialized-in-bss
      -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
      -Wall -Wextra -Werror -Wno-missing-field-initializers>)
  target_link_options(${target} PRIVATE
    -nostdlib -s
    -Wl,--entry,_ModuleEntry@12
    -Wl,--no-insert-timestamp
    -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--enable-reloc-section
    -Wl,--image-base,0x10000000 -Wl,--disable-auto-image-base
    -Wl,-T,${GAUGE_FRAME_DIR}/module.ld)
  # Nothing but what the module's own sources name: no default Windows libraries.
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${GAUGE_FRAME_DIR}/module.ld)
  if(ARG_RESOURCES)
    # windres sees the generated bitmaps through the include path.
    target_include_directories(${target} PRIVATE ${ARTWORK_OUTPUT_DIR})
    set_source_files_properties(${ARG_RESOURCES} PROPERTIES OBJECT_DEPENDS "${ARG_RESOURCE_DEPENDS}")
  endif()
endfunction()
