# Small helpers so that adding a source, test or benchmark file needs no CMake edit.
#
# tw_add_library(<target> [QT] [RECURSE] [DIR <subdir>] [EXCLUDE <regex>...] [DEPS <libs>...])
#   A static library from every .cpp in the current folder (or <subdir>), recursive with RECURSE.
#   QT libraries are skipped when TW_WITH_QT is off.
#
# tw_add_tests([QT] [DIR <subdir>] [LIBS <libs>...])
#   One test executable per <subdir>/*.cpp (default "tests"), registered with CTest test by test.
#   QT tests run on the offscreen platform.
#
# tw_add_benchmarks(<libs>...) is used in bench/ only.

function(tw_add_library target)
  cmake_parse_arguments(A "QT;RECURSE" "DIR" "EXCLUDE;DEPS" ${ARGN})
  if(A_QT AND NOT TW_WITH_QT)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DIR)
    set(dir ${dir}/${A_DIR})
  endif()
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "/tests/")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  foreach(rx IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT srcs)
    # Headers only so far: an interface target keeps the dependants' link lines valid.
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${target} STATIC ${srcs})
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} ${scope} Threads::Threads ${A_DEPS})
  if(A_QT)
    if(srcs)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${target} ${scope} Qt6::Widgets)
  endif()
endfunction()

function(tw_add_tests)
  cmake_parse_arguments(A "QT" "DIR" "LIBS" ${ARGN})
  if(NOT TW_BUILD_TESTS OR (A_QT AND NOT TW_WITH_QT))
    return()
  endif()
  if(NOT A_DIR)
    set(A_DIR tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  # TW_GPS_ELEMENTS_SERVER empty: a program started by a test never fetches element sets from the internet.
  set(env "TW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/data" "TW_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "TW_BINARY_DIR=${PROJECT_BINARY_DIR}" "TW_GPS_ELEMENTS_SERVER=")
  if(A_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${A_LIBS} tw_testsupport GTest::gtest_main GTest::gmock)
    # The code under test keeps the build's optimisation; the test files themselves (mostly assertion macros)
    # compile several times faster without it, which keeps CI short on small machines.
    if(TW_SANITIZE)
      target_compile_options(${exe} PRIVATE -O0)
    else()
      target_compile_options(${exe} PRIVATE -O1)
    endif()
    if(A_QT)
      set_target_properties(${exe} PROPERTIES AUTOMOC ON)
      target_link_libraries(${exe} PRIVATE Qt6::Widgets)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    # gtest_discover_tests splits a list-valued property into words, so the environment (a list) is set by a
    # script that CTest runs after the discovered tests (<exe>_TESTS) are known.
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
    file(WRITE ${env_script} "if(${exe}_TESTS)
  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
  endforeach()
endfunction()

function(tw_add_benchmarks)
  find_package(benchmark REQUIRED)
  # Helpers shared by the benchmark programs (bench/support); an object is linked in only where it is used.
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  add_library(tw_bench_support STATIC ${support})
  target_include_directories(tw_bench_support PUBLIC ${PROJECT_SOURCE_DIR})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(bench_${stem} ${src})
    target_link_libraries(bench_${stem} PRIVATE ${ARGN} tw_bench_support benchmark::benchmark)
  endforeach()
endfunction()

# tw_embed_resources(): files compiled into a program as named blobs.
include(TwResources)
