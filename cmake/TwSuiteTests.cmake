# Read by CTest when it loads the tests of a folder built with TW_TEST_BY_SUITE: one test per GoogleTest suite of
# the folder's executable, named "<suite>.*" and run as "<executable> --gtest_filter=<suite>.*". Every test of
# the suite runs, in one process. Set before including: TW_SUITE_EXE, TW_SUITE_DIR (working folder),
# TW_SUITE_ENV (the environment, a list), TW_SUITE_FIXTURE (the fixture every test requires), TW_SUITE_LABELS
# (labels of every such test, may be empty).
if(NOT EXISTS "${TW_SUITE_EXE}")
  # Like an undiscovered GoogleTest executable: one test that fails, naming what was not built.
  add_test("${TW_SUITE_EXE}_NOT_BUILT" "${TW_SUITE_EXE}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${TW_SUITE_EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${TW_SUITE_DIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "${TW_SUITE_EXE} --gtest_list_tests failed (${listing_result}):\n${listing}${listing_errors}")
endif()
# Suites are the lines that start in the first column and end with a dot; a typed or parameterised suite's line
# carries a comment ("  # TypeParam = ...") after it, and the tests are the indented lines.
string(REGEX REPLACE "[ ]+#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(name "${CMAKE_MATCH_1}.*")
    add_test("${name}" "${TW_SUITE_EXE}" "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${TW_SUITE_DIR}" ENVIRONMENT "${TW_SUITE_ENV}"
                         TIMEOUT 300 FIXTURES_REQUIRED "${TW_SUITE_FIXTURE}" LABELS "${TW_SUITE_LABELS}")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${TW_SUITE_EXE} lists no test suite")
endif()
