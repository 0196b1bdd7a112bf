include(GoogleTest)

# brenvik_add_test(NAME <name> SOURCES <files...> LIBS <libraries...>)
# One part of its folder's test program: the sources are compiled as an object library called
# <name> (so a folder's CMakeLists.txt can still give it definitions and dependencies by that
# name), and at the end of the folder every part is linked into one program, tests_<folder>.
# One program a folder instead of one a part keeps the links few and the build folder small;
# CTest still lists and runs every test on its own, in a process of its own.
# Test programs run on the headless window backend. Tests find the built program folder (data
# files) through BRENVIK_PROGRAM_DIR, their fixtures through BRENVIK_TEST_DATA_DIR, and the
# program's sources (the architecture tests scan them) through BRENVIK_SOURCE_DIR.
#
# A real-window journey (a part named test_real_window_*, or one that links the real-window
# harness, in whatever folder) is not linked into its folder's program: it joins
# tests_real_window, whose tests carry the CTest label `real-window`. Those journeys drive an X
# server, whose clicks a loaded machine can drop; `make test` runs every other test strictly and
# only the labelled ones with one more chance (tools/run-real-window-tests.sh).
function(brenvik_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  # The architecture tests (parts named test_home_*) read the sources as text: the plain build
  # judges them, and the sanitized one would only spend time compiling and running their
  # pattern matching.
  if(BRENVIK_SANITIZE AND ARG_NAME MATCHES "^test_home_")
    return()
  endif()
  add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS} GTest::gtest)
  brenvik_lighten_test_code(${ARG_NAME})
  target_compile_definitions(${ARG_NAME} PRIVATE
    BRENVIK_PROGRAM_DIR="${BRENVIK_PROGRAM_DIR}"
    BRENVIK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    BRENVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The architecture tests share one reading of the tree: they run in one program, one process.
  if(ARG_NAME MATCHES "^test_home_")
    target_link_libraries(${ARG_NAME} PUBLIC brenvik_test_source_scan)
    set_property(GLOBAL APPEND PROPERTY BRENVIK_HOME_PARTS ${ARG_NAME})
    return()
  endif()
  if(ARG_NAME MATCHES "^test_real_window_" OR "brenvik_test_real_window" IN_LIST ARG_LIBS)
    set_property(GLOBAL APPEND PROPERTY BRENVIK_REAL_WINDOW_PARTS ${ARG_NAME})
    return()
  endif()
  get_directory_property(parts BRENVIK_TEST_PARTS)
  if(NOT parts)
    cmake_language(DEFER CALL brenvik_link_folder_tests)
  endif()
  set_property(DIRECTORY APPEND PROPERTY BRENVIK_TEST_PARTS ${ARG_NAME})
endfunction()

# A test file is mostly GoogleTest's macros, expanded hundreds of times; optimising them and
# writing their full debugging information took three quarters of a cold build. The code under
# test keeps its own flags (it lives in the folders' libraries), and so do the test support
# libraries; only the test files are compiled lightly in the plain build: with
# optimisation that keeps them debuggable and line tables (enough for a backtrace), and
# GoogleTest's own header, a second of every test file, compiled once for them all. The
# sanitized build keeps its light optimisation for them (several tests judge by oracles of
# their own, which unoptimised under the sanitizers ran three times slower) and leaves out only
# the fuzzer's coverage hooks, which no test reads.
function(brenvik_lighten_test_code target)
  if(BRENVIK_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=fuzzer-no-link>)
  elseif(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -Og -g1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      if(NOT TARGET brenvik_test_header)
        set(source ${CMAKE_BINARY_DIR}/brenvik_test_header.cpp)
        file(WRITE ${source} "// GoogleTest's header, compiled once for every test file.\n")
        add_library(brenvik_test_header OBJECT ${source})
        target_link_libraries(brenvik_test_header PUBLIC GTest::gtest)
        target_compile_options(brenvik_test_header PRIVATE -Og -g1)
        # With it the standard headers that most test files include.
        target_precompile_headers(brenvik_test_header PRIVATE <gtest/gtest.h> <algorithm>
          <cmath> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional> <numbers>
          <random>)
      endif()
      target_precompile_headers(${target} REUSE_FROM brenvik_test_header)
    endif()
  endif()
endfunction()

# One test program of the parts given, on the headless window backend.
function(brenvik_link_parts program)
  add_executable(${program})
  target_link_libraries(${program} PRIVATE ${ARGN} GTest::gtest_main)
  set_target_properties(${program} PROPERTIES BRENVIK_WINDOW_BACKEND brenvik_platform_headless)
endfunction()

# Links the parts a folder added into its test program; called once, when the folder's
# CMakeLists.txt is done.
function(brenvik_link_folder_tests)
  get_directory_property(parts BRENVIK_TEST_PARTS)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(program tests_${folder})
  brenvik_link_parts(${program} ${parts})
  # A folder whose tests run the whole program hundreds of times names a longer limit.
  get_directory_property(limit BRENVIK_TEST_TIMEOUT)
  if(limit)
    brenvik_discover_tests(${program} LABELS ${folder} TIMEOUT ${limit})
  else()
    brenvik_discover_tests(${program} LABELS ${folder})
  endif()
endfunction()

# Links every real-window journey into tests_real_window, labelled `real-window`; called once,
# after every test folder has added its parts.
function(brenvik_link_real_window_tests)
  get_property(parts GLOBAL PROPERTY BRENVIK_REAL_WINDOW_PARTS)
  if(NOT parts)
    return()
  endif()
  brenvik_link_parts(tests_real_window ${parts})
  # A journey moves at a hand's pace, and the README's whole first job takes a hand a minute and a
  # half: the journeys get five minutes each.
  brenvik_discover_tests(tests_real_window LABELS real-window TIMEOUT 300)
endfunction()

# Links every architecture test (parts named test_home_*) into tests_homes, run as one CTest
# test labelled `home`: the tree is read and cut into statements once for all of them. Called
# once, after every test folder has added its parts.
function(brenvik_link_home_tests)
  get_property(parts GLOBAL PROPERTY BRENVIK_HOME_PARTS)
  if(NOT parts)
    return()
  endif()
  brenvik_link_parts(tests_homes ${parts})
  add_test(NAME homes COMMAND tests_homes --gtest_brief=1)
  set_tests_properties(homes PROPERTIES TIMEOUT 120 LABELS home)
endfunction()

# Registers a test program's tests with CTest, one CTest test each, labelled with the folder
# they test (so one folder's tests can be run alone: `ctest -L '^nc$'`) or `real-window`.
function(brenvik_discover_tests program)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
  # Sanitized code runs several times slower: its tests get the longer limit.
  if(BRENVIK_SANITIZE)
    set(limit 360)
  elseif(ARG_TIMEOUT)
    set(limit ${ARG_TIMEOUT})
  else()
    set(limit 120)
  endif()
  gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${limit} LABELS "${ARG_LABELS}")
endfunction()
