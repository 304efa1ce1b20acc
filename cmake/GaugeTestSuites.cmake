# Run by ctest before the tests (through a TEST_INCLUDE_FILES script of add_gauge_test): lists
# the cases of one GoogleTest program and registers one ctest test per test suite, which runs
# exactly that suite's cases in one process (one Wine start, not one a case). GoogleTest's own
# output names each case that ran and, at its end, each one that failed.
#
# gauge_suites_impl(EXECUTABLE <exe> EXECUTOR <emulator...> CTEST_FILE <file>
#                   [PREFIX <name prefix>] [FILTER <GoogleTest filter>] [WORKING_DIRECTORY <dir>]
#                   [PROPERTIES <ctest properties...>])
# writes CTEST_FILE with the add_test lines.

# A bracket argument that holds TEXT whatever it contains.
function(gauge_bracket text out)
  set(equals "=")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(gauge_suites_impl)
  cmake_parse_arguments(ARG "" "EXECUTABLE;CTEST_FILE;PREFIX;FILTER;WORKING_DIRECTORY"
    "EXECUTOR;PROPERTIES" ${ARGN})
  set(filter "")
  if(ARG_FILTER)
    set(filter "--gtest_filter=${ARG_FILTER}")
  endif()
  execute_process(
    COMMAND ${ARG_EXECUTOR} "${ARG_EXECUTABLE}" --gtest_list_tests ${filter}
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    TIMEOUT 120
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the cases of ${ARG_EXECUTABLE} (status ${result}):\n${output}")
  endif()

  # GoogleTest lists each suite on a line of its own ("Suite." or "Prefix/Suite.  # TypeParam =
  # ..."), then its cases indented by two ("Case" or "Case/0  # GetParam() = ...").
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} "")
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      list(APPEND cases_${suite} "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  set(properties "")
  foreach(property IN LISTS ARG_PROPERTIES)
    gauge_bracket("${property}" quoted)
    string(APPEND properties " ${quoted}")
  endforeach()
  set(command "")
  foreach(arg IN LISTS ARG_EXECUTOR ARG_EXECUTABLE)
    gauge_bracket("${arg}" quoted)
    string(APPEND command " ${quoted}")
  endforeach()
  foreach(suite IN LISTS suites)
    # Every case of the suite by its name: exactly the cases listed, whatever FILTER left out.
    string(REPLACE ";" ":" cases "${cases_${suite}}")
    gauge_bracket("${ARG_PREFIX}${suite}" name)
    gauge_bracket("--gtest_filter=${cases}" only)
    gauge_bracket("${ARG_WORKING_DIRECTORY}" folder)
    string(APPEND script "add_test(${name}${command} ${only} --gtest_also_run_disabled_tests)\n"
      "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${folder}${properties})\n")
  endforeach()
  file(WRITE "${ARG_CTEST_FILE}" "${script}")
endfunction()
