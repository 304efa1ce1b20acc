# add_gauge_module(<file name> SOURCES <...> [RESOURCES <.rc>] [RESOURCE_DEPENDS <files>]
#                  [INCLUDE_DIRS <dirs>] [EXPORTS <.def files>])
#
# Declares one gauge module: a 32-bit DLL named "<file name>.gau" that exports exactly
# ImportTable @1 and Linkage @2 as data (frame/exports.def; EXPORTS adds .def files of its own),
# links no C runtime, imports nothing, keeps its base relocations and carries nothing the host
# does not need. Builds are byte-reproducible.
#
# How the compiler and the linker are told so is the toolchain file's (GAUGE_MODULE_*
# variables); the sources are the same for every toolchain.
set(GAUGE_FRAME_DIR ${CMAKE_CURRENT_LIST_DIR}/../frame)

foreach(setting GAUGE_MODULE_TOOLCHAIN GAUGE_MODULE_COMPILE_OPTIONS GAUGE_MODULE_LINK_OPTIONS)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "${setting} is not set: configure with a toolchain file from cmake/")
  endif()
endforeach()

# The export directory as the frame writes it for a linker that does not number the exports
# from the .def files as they stand: ordinal base 1, one entry per export, no empty slot.
function(gauge_export_directory target file_name defs out_var)
  set(exports)
  foreach(def IN LISTS defs)
    file(STRINGS ${def} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+@[0-9]+")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)" _ "${line}")
      list(APPEND exports "${CMAKE_MATCH_2}:${CMAKE_MATCH_1}")
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${defs})
  list(LENGTH exports count)
  # The ordinals must be 1..count so that each one is its slot of the address table.
  set(by_ordinal)
  foreach(ordinal RANGE 1 ${count})
    set(entry ${exports})
    list(FILTER entry INCLUDE REGEX "^${ordinal}:")
    if(NOT entry)
      message(FATAL_ERROR "${file_name}: the exports of ${defs} do not number 1 to ${count}")
    endif()
    string(REGEX REPLACE "^[0-9]+:" "" name "${entry}")
    list(APPEND by_ordinal ${name})
  endforeach()
  # The name pointer table is sorted by name; the ordinal table gives each name's slot.
  set(by_name ${by_ordinal})
  list(SORT by_name)
  set(def_names)
  foreach(def IN LISTS defs)
    get_filename_component(def_name ${def} NAME)
    list(APPEND def_names ${def_name})
  endforeach()
  list(JOIN def_names " and " def_names)
  set(lines
    "// The export directory of ${file_name}, written from ${def_names}."
    "asm(R\"(.section .edata,\"dr\""
    "  .p2align 2"
    "  .long 0, 0  # characteristics, time stamp"
    "  .short 0, 0  # version"
    "  .rva exportFileName"
    "  .long 1, ${count}, ${count}  # ordinal base, address table entries, names"
    "  .rva exportAddresses, exportNames, exportOrdinals"
    "exportAddresses:")
  foreach(name IN LISTS by_ordinal)
    list(APPEND lines "  .rva _${name}")
  endforeach()
  list(APPEND lines "exportNames:")
  foreach(name IN LISTS by_name)
    list(APPEND lines "  .rva exportName_${name}")
  endforeach()
  list(APPEND lines "exportOrdinals:")
  foreach(name IN LISTS by_name)
    list(FIND by_ordinal ${name} slot)
    list(APPEND lines "  .short ${slot}")
  endforeach()
  list(APPEND lines "exportFileName:" "  .asciz \"${file_name}\"")
  foreach(name IN LISTS by_name)
    list(APPEND lines "exportName_${name}:" "  .asciz \"${name}\"")
  endforeach()
  list(JOIN lines "\n" text)
  string(APPEND text "\n)\");\n")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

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
  if(ARG_RESOURCES)
    # The resource compiler sees the generated bitmaps through the include path.
    target_include_directories(${target} PRIVATE ${ARTWORK_OUTPUT_DIR})
    set_source_files_properties(${ARG_RESOURCES} PROPERTIES OBJECT_DEPENDS "${ARG_RESOURCE_DEPENDS}")
  endif()
endfunction()
