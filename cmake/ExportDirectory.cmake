# gauge_export_directory(<target> <module file name> <.def files> <out var>)
#
# For a linker that does not number a module's exports as its .def files do (lld-link 14 counts
# from ordinal base 0 and leaves slot 0 empty): the export directory written from the .def files
# as a source of the module, an .edata section that the linker takes as the module's export
# directory when it is given no exports of its own. Ordinal base 1, one address-table slot per
# export in ordinal order, the names sorted as the loader's binary search needs them. The
# records' symbols carry the leading underscore of 32-bit x86 C names.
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
