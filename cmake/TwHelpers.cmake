# Small helpers so that adding a source, test or benchmark file needs no CMake edit.
#
# tw_add_library(<target> [QT] [RECURSE] [UNCHECKED] [DIR <subdir>] [EXCLUDE <regex>...] [DEPS <libs>...])
#   A static library from every .cpp in the current folder (or <subdir>), recursive with RECURSE.
#   QT libraries are skipped when TW_WITH_QT is off. In the sanitizer build a QT library compiles unoptimised
#   (the windows run there for one test, the walk over every command of the program); an UNCHECKED one also
#   without the sanitizers' checks: a stand-alone library that the walk only links (its own tests check it in
#   the plain build, and its Qt-free part is checked in the sanitizer build). The memory it frees still goes
#   through the sanitizer, so a checked caller's use of it afterwards is caught. With TW_PLAIN_BUILD_DIR set (the
#   sanitize preset: the release build's folder) such a library is the plain build's own archive, brought up to
#   date there, instead of a second compilation of the same sources.
#   With TW_UNITY on, the library compiles its files in batches of TW_UNITY_BATCH_SIZE (one translation unit
#   each), so the standard, Qt and library headers are parsed once per batch instead of once per file. Files
#   in one batch share a translation unit: file-local names (unnamed namespaces, static) must differ between
#   them. A file given its own COMPILE_OPTIONS or COMPILE_DEFINITIONS is compiled alone, as is one marked
#   SKIP_UNITY_BUILD_INCLUSION.
#
# tw_library_sources(<target> <files>...) / tw_library_link(<target> <libs>...)
#   More sources or public libraries for a library made by tw_add_library; for the plain build's archive that
#   stands in for an UNCHECKED library, its sources are already in it and the libraries join its interface.
#
# tw_add_tests([QT] [WHOLE] [DIR <subdir>] [LIBS <libs>...] [OWN <file stems>...] [ALONE <file stems>...]
#              [KEEP <file stems>...])
#   One test executable <prefix> for all of <subdir>/*.cpp (default "tests"; <prefix> is the folder's path from
#   the top with '_' for '/', e.g. foundation_tests_ui), registered with CTest test by test (suite by suite with
#   TW_TEST_BY_SUITE, see cmake/TwSuiteTests.cmake). WHOLE adds the CTest test <prefix>.WholeShuffled: the whole
#   executable once in one process, its tests in shuffled order (plain builds only). The files compile
#   in batches of TW_TEST_BATCH (one translation unit per batch). A file named in OWN compiles alone, as an
#   object library <prefix>_<file> that the folder may give its own definitions, libraries or resources.
#   A file named in ALONE stays out of the batches (headers it reads cannot share a translation unit with others).
#   QT tests run on the offscreen platform. With TW_QT_TESTS off a QT folder builds only the files named in KEEP
#   (none: no executable).
#
# tw_add_benchmarks(<libs>...) is used in bench/ only.

# The CTest fixture every test requires: the checkout is compared before and after the tests (see
# cmake/CheckoutUntouched.cmake and the top CMakeLists.txt).
set(TW_CHECKOUT_FIXTURE checkout)

function(tw_add_library target)
  cmake_parse_arguments(A "QT;RECURSE;UNCHECKED" "DIR" "EXCLUDE;DEPS" ${ARGN})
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
  if(srcs AND A_QT AND A_UNCHECKED AND TW_SANITIZE AND TW_PLAIN_BUILD_DIR)
    # The sanitizer build would compile this library again without checks: the plain build's archive of the
    # same sources serves instead (built, or brought up to date, by the plain build first).
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${TW_PLAIN_BUILD_DIR}/${rel}/lib${target}.a)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE Threads::Threads ${A_DEPS} Qt6::Widgets)
    add_custom_target(${target}_plain COMMAND ${CMAKE_COMMAND} --build ${TW_PLAIN_BUILD_DIR} --target ${target}
                      USES_TERMINAL COMMENT "${target} from the plain build")
    add_dependencies(${target} ${target}_plain)
    return()
  endif()
  if(NOT srcs)
    # Headers only so far: an interface target keeps the dependants' link lines valid.
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${target} STATIC ${srcs})
    set(scope PUBLIC)
    if(TW_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                                 UNITY_BUILD_BATCH_SIZE ${TW_UNITY_BATCH_SIZE})
      # GCC takes every file of a batch but the first for a header and warns when a class of it holds a type
      # from its own unnamed namespace; compiled alone, the same file draws no warning.
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} ${scope} Threads::Threads ${A_DEPS})
  if(A_QT)
    if(srcs)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      if(TW_SANITIZE)
        # The sanitizer build runs the windows for one test (the walk over every command of the program): their
        # libraries compile unoptimised there. Measured on two cores: a third less processor time for them than
        # at -O1; without the checks, a batch of windows takes two thirds of the time it takes with them.
        target_compile_options(${target} PRIVATE -O0)
        if(A_UNCHECKED)
          target_compile_options(${target} PRIVATE -fno-sanitize=all)
        endif()
      endif()
    endif()
    target_link_libraries(${target} ${scope} Qt6::Widgets)
  endif()
endfunction()

function(tw_library_sources target)
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    target_sources(${target} PRIVATE ${ARGN})
  endif()
endfunction()

function(tw_library_link target)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

function(tw_add_tests)
  cmake_parse_arguments(A "QT;WHOLE" "DIR" "LIBS;OWN;ALONE;KEEP" ${ARGN})
  if(NOT TW_BUILD_TESTS OR (A_QT AND NOT TW_WITH_QT))
    return()
  endif()
  if(NOT A_DIR)
    set(A_DIR tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(A_QT AND NOT TW_QT_TESTS)
    set(kept)
    foreach(src IN LISTS tests)
      get_filename_component(stem ${src} NAME_WE)
      if(stem IN_LIST A_KEEP)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(tests ${kept})
  endif()
  if(NOT tests)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  # TW_GPS_ELEMENTS_SERVER empty: a program started by a test never fetches element sets from the internet.
  set(env "TW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/data" "TW_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "TW_BINARY_DIR=${PROJECT_BINARY_DIR}" "TW_GPS_ELEMENTS_SERVER=")
  if(A_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(libs ${A_LIBS} tw_testsupport GTest::gtest_main GTest::gmock)
  if(A_QT)
    list(APPEND libs Qt6::Widgets)
  endif()

  # One executable per folder: the large static libraries are linked once per folder instead of once per file.
  # The files compile in batches (CMake's unity build: one translation unit includes several test files), so
  # GoogleTest, gmock, Qt and the standard library are parsed once per batch instead of once per file. The test
  # files of a folder therefore share a translation unit: their file-local names must differ.
  # A file named in OWN compiles on its own, as an object library <prefix>_<file>, so the folder can give it its
  # own definitions, libraries or embedded resources with target_compile_definitions/target_link_libraries.
  set(exe ${prefix})
  set(batched ${prefix}_files)
  set(pch ${prefix}_pch)
  # The precompiled header (GoogleTest, the standard library and, for window tests, Qt) is built once per folder
  # by a target of its own with the same flags as the test files, so a file's own definitions never invalidate it.
  # Off by default: with GCC the header (over 100 MB) costs more to load in every file than it saves; measured
  # on three folders, per-folder executables alone took 263 processor-seconds, with the header 372.
  # In the sanitizer build the test files of a folder without windows are not compiled again: the plain build's
  # objects of the same files are linked with the checked libraries (the test files carry no undefined-behaviour
  # checks there either, and their address checks cost half the build's test compile: on two cores about six
  # minutes of a CI run). What the checks are for, the code under test, is compiled with them; its heap, its
  # stack and its globals keep every check, and so does every copy or compare the test files make through the C
  # library. A test file that asks whether it runs under the address checks (__SANITIZE_ADDRESS__, or the leak
  # check pause) compiles on its own in every build, and in the sanitizer build with the checks. The plain
  # build's list of its objects (<exe>.objects, below) tells which objects to take; without a configured plain
  # build the files compile here as before.
  set(plain_objects)
  file(RELATIVE_PATH rel_bin ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(plain_list ${TW_PLAIN_BUILD_DIR}/${rel_bin}/${exe}.objects)
  set(reuse FALSE)
  if(TW_SANITIZE AND TW_PLAIN_BUILD_DIR AND NOT A_QT AND EXISTS ${plain_list})
    set(reuse TRUE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${plain_list})
  endif()
  set(objects)
  set(shared_files)
  set(checked_files)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    file(READ ${src} text)
    string(REGEX MATCH "__SANITIZE_ADDRESS__|leak_check_pause\\.h" asks_for_checks "${text}")
    if(stem IN_LIST A_OWN)
      list(APPEND objects ${prefix}_${stem})
      add_library(${prefix}_${stem} OBJECT ${src})
    elseif(asks_for_checks)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      if(reuse)
        list(APPEND checked_files ${src})
      else()
        list(APPEND shared_files ${src})
      endif()
    else()
      list(APPEND shared_files ${src})
      if(stem IN_LIST A_ALONE)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
  if(reuse)
    # The plain build's objects of this folder's batches (not those of OWN files or of files that ask for the
    # checks, which compile here), brought up to date by the plain build itself: one such run at a time (the
    # console pool), as two builds of one tree must not run at once.
    file(STRINGS ${plain_list} listed)
    foreach(obj IN LISTS listed)
      string(REPLACE "/./" "/" obj "${obj}")
      if(obj MATCHES "/${batched}\\.dir/")
        set(own_here FALSE)
        foreach(src IN LISTS checked_files)
          get_filename_component(name ${src} NAME)
          if(obj MATCHES "/${name}\\.o$")
            set(own_here TRUE)
          endif()
        endforeach()
        if(NOT own_here)
          list(APPEND plain_objects ${obj})
        endif()
      endif()
    endforeach()
    set(shared_files ${checked_files})
    add_custom_command(OUTPUT ${plain_objects} ${exe}_plain_objects
                       COMMAND ${CMAKE_COMMAND} --build ${TW_PLAIN_BUILD_DIR} --target ${batched}
                       USES_TERMINAL COMMENT "${exe}: the test files' objects from the plain build")
    set_source_files_properties(${exe}_plain_objects PROPERTIES SYMBOLIC TRUE)
  endif()
  if(shared_files)
    add_library(${batched} OBJECT ${shared_files})
    if(TW_TEST_BATCH GREATER 1)
      set_target_properties(${batched} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TW_TEST_BATCH})
    else()
      set_target_properties(${batched} PROPERTIES UNITY_BUILD OFF)
    endif()
    list(APPEND objects ${batched})
  endif()
  set(targets ${objects})
  if(TW_TEST_PCH)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp CONTENT "")
    add_library(${pch} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp)
    list(APPEND targets ${pch})
  endif()
  foreach(t IN LISTS targets)
    target_link_libraries(${t} PRIVATE ${libs})
    if(TW_TEST_LAUNCHER)
      set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER "${TW_TEST_LAUNCHER}")
    endif()
    # The code under test keeps the build's optimisation; the test files themselves (mostly assertion macros)
    # compile faster without it, which keeps CI short on small machines. Measured on the plain build: a batch of
    # eight node test files took a fifth less processor time at -O0 than at -O1, and the tests ran as fast.
    target_compile_options(${t} PRIVATE -O0)
    # In the sanitizer builds a report names the lines of the code under test, which keeps its debug
    # information; the test files' own, a quarter of their compile time there (a batch of viewer tests: 34
    # processor-seconds with it, 25 without), is left out: their frames are named by their functions.
    if(TW_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
      target_compile_options(${t} PRIVATE -g0)
    endif()
    # The undefined-behaviour checks are for the code under test, which keeps them. In the test files (assertion
    # macros, fixtures, peers' glue) they cost two fifths of the compile time (a batch of node test files: 77
    # processor-seconds with them, 44 with the address checks alone), and what they would check there is the
    # tests' own code. The address checks stay: they guard the test files' stack and globals, which the code under
    # test reads and writes.
    if(TW_SANITIZE)
      target_compile_options(${t} PRIVATE -fno-sanitize=undefined)
    endif()
    if(A_QT)
      set_target_properties(${t} PROPERTIES AUTOMOC ON)
    endif()
  endforeach()
  if(TW_TEST_PCH)
    set(headers <gtest/gtest.h> <gmock/gmock.h> ${TW_TEST_PCH_STD})
    if(A_QT)
      list(APPEND headers ${TW_TEST_PCH_QT})
    endif()
    target_precompile_headers(${pch} PRIVATE ${headers})
    foreach(t IN LISTS objects)
      target_precompile_headers(${t} REUSE_FROM ${pch})
    endforeach()
  endif()

  # The program's fixtures folder, compiled in: run by hand from any folder it reads the files CTest would show it
  # through TW_TEST_DATA (testsupport/build_paths.h; the variable, when set, still wins).
  set(paths_src ${CMAKE_CURRENT_BINARY_DIR}/${exe}_build_paths.cpp)
  file(CONFIGURE OUTPUT ${paths_src} CONTENT "// Made by tw_add_tests (cmake/TwHelpers.cmake).
extern \"C\" const char* TwBuiltTestDataDir() { return R\"tw_path(${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/data)tw_path\"; }
" @ONLY)
  add_executable(${exe} ${paths_src} ${plain_objects})
  target_link_libraries(${exe} PRIVATE ${objects} ${libs})
  # The files of one executable must not define two classes of one name (the linker would keep one copy of their
  # inline functions silently; within one batch the compiler already refuses them); scripts/check-test-odr.py
  # reads this list of their objects (a batch's object lists its files in the generated source beside it).
  set(list "source-dir ${CMAKE_CURRENT_SOURCE_DIR}\n")
  foreach(t IN LISTS objects)
    string(APPEND list "$<JOIN:$<TARGET_OBJECTS:${t}>,\n>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${exe}.objects CONTENT "${list}")
  set(suite_labels "")
  if(A_WHOLE AND TW_TEST_WHOLE)
    # Every test in one process, in an order of the moment (the run prints its seed first; --gtest_shuffle
    # --gtest_random_seed=<seed> repeats it): a test that leaves process-wide state behind for the next one fails
    # here, not only when a developer happens to run the folder whole. This is the run the test presets make of
    # the folder (its tests are not run a second time one suite or one test a process); the longest, so CTest
    # starts it first. GoogleTest ends its output with the list of the tests that failed, and the presets keep
    # the end of a long output. A test that crashes the process does not hide the others: the tests the run had
    # not reached run on in a new process, and the crashed test is named with the failed ones at the end
    # (scripts/run-whole-tests.py).
    add_test(NAME ${exe}.WholeShuffled COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/run-whole-tests.py
                                               $<TARGET_FILE:${exe}>)
    set_tests_properties(${exe}.WholeShuffled PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                                                         ENVIRONMENT "${env}" TIMEOUT 1800 COST 10000
                                                         FIXTURES_REQUIRED ${TW_CHECKOUT_FIXTURE})
    # The folder's tests stay listed suite by suite (or one by one) for a developer's `ctest -R`; the presets
    # leave out what carries this label.
    set(suite_labels in-whole-run)
  endif()
  if(TW_TEST_BY_SUITE)
    # One CTest test per GoogleTest suite, listed when CTest starts (see cmake/TwSuiteTests.cmake).
    set(suite_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake)
    file(GENERATE OUTPUT ${suite_script} CONTENT "set(TW_SUITE_EXE \"$<TARGET_FILE:${exe}>\")
set(TW_SUITE_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(TW_SUITE_ENV \"${env}\")
set(TW_SUITE_FIXTURE \"${TW_CHECKOUT_FIXTURE}\")
set(TW_SUITE_LABELS \"${suite_labels}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TwSuiteTests.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suite_script})
    return()
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits a list-valued property into words, so the environment (a list) is set by a
  # script that CTest runs after the discovered tests (<exe>_TESTS) are known.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
  file(WRITE ${env_script} "if(${exe}_TESTS)
  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT \"${env}\" FIXTURES_REQUIRED ${TW_CHECKOUT_FIXTURE}
                       LABELS \"${suite_labels}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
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
