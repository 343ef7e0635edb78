# Run by ctest before its tests: one ctest entry per test suite of a test program (its cases run in
# one process, one after another), written to QUAYMARK_SUITES_FILE from the program's own list
# whenever the program is newer than that file.
#   QUAYMARK_SUITES_EXECUTABLE  the test program
#   QUAYMARK_SUITES_FILE        the ctest file written
#   QUAYMARK_SUITES_DIRECTORY   where the suites run
#   QUAYMARK_SUITES_ENVIRONMENT their environment (a list)
#   QUAYMARK_CONFIGURED_TESTS   (read from QUAYMARK_CONFIGURED_TESTS_FILE) the entries the build configured by name: a suite of the same name
#                               (run there under a window system) is named "<program>:<suite>" here
if(EXISTS "${QUAYMARK_SUITES_FILE}" AND "${QUAYMARK_SUITES_FILE}" IS_NEWER_THAN "${QUAYMARK_SUITES_EXECUTABLE}"
   AND "${QUAYMARK_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
   AND "${QUAYMARK_SUITES_FILE}" IS_NEWER_THAN "${QUAYMARK_CONFIGURED_TESTS_FILE}")
  return()
endif()
execute_process(
  COMMAND "${QUAYMARK_SUITES_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${QUAYMARK_SUITES_DIRECTORY}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
get_filename_component(program "${QUAYMARK_SUITES_EXECUTABLE}" NAME)
if(NOT status EQUAL 0)
  # A program that cannot list its tests is one failing entry, not none.
  string(REPLACE "]==]" "" errors "${errors}")
  file(WRITE "${QUAYMARK_SUITES_FILE}"
    "add_test([==[${program}_LIST]==] \"${CMAKE_COMMAND}\" -E false)\n"
    "set_tests_properties([==[${program}_LIST]==] PROPERTIES LABELS unlisted)\n")
  message(WARNING "${program} --gtest_list_tests failed (${status}): ${errors}")
  return()
endif()
# Suite lines start the line and end with "." (a typed or parameterised suite carries a comment
# after it); case lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(current "${CMAKE_MATCH_1}")
    list(APPEND suites "${current}")
    set(cases_${current} 0)
  elseif(line MATCHES "^  [^ ]" AND NOT current STREQUAL "")
    math(EXPR cases_${current} "${cases_${current}} + 1")
  endif()
endforeach()
string(JOIN ";" environment ${QUAYMARK_SUITES_ENVIRONMENT})
set(script "")
foreach(suite IN LISTS suites)
  set(entry "${suite}")
  # list(FIND), not IN_LIST: ctest reads this without a policy version, and a policy set here
  # would warn in every listing.
  list(FIND QUAYMARK_CONFIGURED_TESTS "${suite}" configured)
  if(NOT configured EQUAL -1)
    set(entry "${program}:${suite}")
  endif()
  # Suites of more cases start first (without timings of an earlier run to go by).
  string(APPEND script
    "add_test([==[${entry}]==] [==[${QUAYMARK_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${QUAYMARK_SUITES_DIRECTORY}]==]"
    " ENVIRONMENT [==[${environment}]==] COST ${cases_${suite}} LABELS [==[${program}]==])\n")
endforeach()
file(WRITE "${QUAYMARK_SUITES_FILE}" "${script}")
