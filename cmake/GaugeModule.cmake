# add_gauge_module(<file name> SOURCES <...> [RESOURCES <.rc>] [RESOURCE_DEPENDS <files>]
#                  [INCLUDE_DIRS <dirs>] [EXPORTS <.def files>])
#
# Declares one gauge module: a 32-bit DLL named "<file name>.gau" that exports exactly
# ImportTable @1 and Linkage @2 as data (frame/exports.def; EXPORTS adds .def files of its own),
# links no C runtime, imports nothing, keeps its base relocations, carries a valid header checksum
# and nothing the host does not need. Builds are byte-reproducible.
#
# How the compiler and the linker are told so is the toolchain file's (GAUGE_MODULE_*
# variables); the sources are the same for every toolchain.
set(GAUGE_FRAME_DIR ${CMAKE_CURRENT_LIST_DIR}/../frame)
set(GAUGE_PE_CHECKSUM ${CMAKE_CURRENT_LIST_DIR}/pe-checksum.pl)
include(${CMAKE_CURRENT_LIST_DIR}/ExportDirectory.cmake)

foreach(setting GAUGE_MODULE_COMPILE_OPTIONS GAUGE_MODULE_LINK_OPTIONS)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "${setting} is not set: configure with a toolchain file from cmake/")
  endif()
endforeach()

function(add_gauge_module name)
  cmake_parse_arguments(ARG "" "RESOURCES" "SOURCES;RESOURCE_DEPENDS;INCLUDE_DIRS;EXPORTS" ${ARGN})
  set(target "${name}.gau")
  string(REPLACE "." "_" target "${target}")
  set(exports ${GAUGE_FRAME_DIR}/exports.def)
  foreach(def IN LISTS ARG_EXPORTS)
    get_filename_component(def ${def} ABSOLUTE)
    list(APPEND exports ${def})
  endforeach()
  if(GAUGE_MODULE_EXPORTS_BY_LINKER)
    set(export_sources ${exports})
  else()
    gauge_export_directory(${target} "${name}.gau" "${exports}" export_sources)
  endif()
  add_library(${target} MODULE
    ${ARG_SOURCES}
    ${GAUGE_FRAME_DIR}/module_binding.cpp
    ${export_sources}
    ${ARG_RESOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}" SUFFIX ".gau"
    LIBRARY_OUTPUT_DIRECTORY ${GAUGE_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_TARGETS ${target})
  target_include_directories(${target} PRIVATE ${GAUGE_FRAME_DIR} ${ARG_INCLUDE_DIRS})
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_MODULE_COMPILE_OPTIONS}>)
  # Nothing but what the module's own sources name: no default Windows libraries.
  target_link_options(${target} PRIVATE ${GAUGE_MODULE_LINK_OPTIONS})
  if(GAUGE_MODULE_LINK_DEPENDS)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS "${GAUGE_MODULE_LINK_DEPENDS}")
  endif()
  if(NOT GAUGE_MODULE_CHECKSUM_BY_LINKER)
    # The header checksum, over the finished file, where the linker leaves it 0.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND perl ${GAUGE_PE_CHECKSUM} $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
  if(ARG_RESOURCES)
    # The resource compiler sees the generated bitmaps through the include path.
    target_include_directories(${target} PRIVATE ${ARTWORK_OUTPUT_DIR})
    set_source_files_properties(${ARG_RESOURCES} PROPERTIES OBJECT_DEPENDS "${ARG_RESOURCE_DEPENDS}")
  endif()
endfunction()
