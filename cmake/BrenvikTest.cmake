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
      # With GoogleTest's header the standard headers that most test files include.
      if(NOT TARGET brenvik_test_header)
        brenvik_add_precompiled_header(brenvik_test_header
          "GoogleTest's header, compiled once for every test file."
          OPTIONS -Og -g1 LIBS GTest::gtest
          HEADERS <gtest/gtest.h> <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <filesystem>
                  <fstream> <functional> <numbers> <random>)
      endif()
      target_precompile_headers(${target} REUSE_FROM brenvik_test_header)
    endif()
  endif()
endfunction()

# One test program of the parts given, on the headless window backend; UNITED compiles its test
# files in groups (brenvik_unite_parts).
function(brenvik_link_parts program)
  cmake_parse_arguments(ARG "UNITED" "" "" ${ARGN})
  set(parts ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_UNITED)
    brenvik_unite_parts(${program} parts ${parts})
  endif()
  add_executable(${program})
  target_link_libraries(${program} PRIVATE ${parts} brenvik_test_time_limit GTest::gtest_main)
  set_target_properties(${program} PROPERTIES BRENVIK_WINDOW_BACKEND brenvik_platform_headless)
endfunction()

# A program's test files are compiled a few together (CMake's unity build): every test file
# expands the same inline code of the test support, GoogleTest and the standard library, and
# compiled one by one they spent four tenths of their code on copies of it. The parts are
# united into one object library, `<program>_parts`, with the definitions, libraries and
# dependencies of them all; a part whose definition names a value another part gives otherwise
# keeps its own object library. The files fall into groups by a hash of their names, and the
# number of groups is a power of two that grows with the files: a new file joins one group and
# leaves the others as they were, and doubling the groups only splits them, so two files that
# were compiled apart stay apart. Names a file keeps to itself (its anonymous namespace) must
# therefore differ from those of the files in its group; a clash is reported by the compiler
# at once, naming both. Groups of up to thirty-two instead of sixteen made 24 test objects of
# 37 and a cold build's test files touched a sixth fewer pages. BRENVIK_TEST_GROUP_FILES=1
# compiles every file alone. The folders' programs, the architecture tests and the journeys
# (those that start first in a group of their own) are compiled so.
set(BRENVIK_TEST_GROUP_FILES 32 CACHE STRING "Test files compiled together, on average at most")
function(brenvik_unite_parts program result)
  set(parts ${ARGN})
  list(LENGTH parts count)
  if(BRENVIK_TEST_GROUP_FILES LESS_EQUAL 1 OR count LESS 2)
    set(${result} ${parts} PARENT_SCOPE)
    return()
  endif()
  set(kept)
  set(united)
  set(sources)
  set(definitions)
  set(libraries)
  set(dependencies)
  set(names)
  foreach(part IN LISTS parts)
    get_target_property(part_definitions ${part} COMPILE_DEFINITIONS)
    set(clash FALSE)
    foreach(definition IN LISTS part_definitions)
      string(REGEX REPLACE "=.*" "" name "${definition}")
      if(name IN_LIST names AND NOT definition IN_LIST definitions)
        set(clash TRUE)
      endif()
    endforeach()
    if(clash)
      list(APPEND kept ${part})
      continue()
    endif()
    foreach(definition IN LISTS part_definitions)
      string(REGEX REPLACE "=.*" "" name "${definition}")
      list(APPEND names ${name})
      list(APPEND definitions ${definition})
    endforeach()
    get_target_property(part_sources ${part} SOURCES)
    get_target_property(folder ${part} SOURCE_DIR)
    foreach(source IN LISTS part_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
      list(APPEND sources ${source})
    endforeach()
    get_target_property(part_libraries ${part} LINK_LIBRARIES)
    list(APPEND libraries ${part_libraries})
    get_target_property(part_dependencies ${part} MANUALLY_ADDED_DEPENDENCIES)
    if(part_dependencies)
      list(APPEND dependencies ${part_dependencies})
    endif()
    set_target_properties(${part} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    list(APPEND united ${part})
  endforeach()
  if(NOT united)
    set(${result} ${kept} PARENT_SCOPE)
    return()
  endif()
  list(REMOVE_DUPLICATES definitions)
  list(REMOVE_DUPLICATES libraries)
  # The test support libraries come first: one may replace what a program library defines (the
  # failing operator new replaces the heap's), and the linker takes the first it meets.
  set(support ${libraries})
  list(FILTER support INCLUDE REGEX "^brenvik_test_")
  list(FILTER libraries EXCLUDE REGEX "^brenvik_test_")
  list(PREPEND libraries ${support})
  list(REMOVE_DUPLICATES dependencies)
  brenvik_group_by_name(${program} ${BRENVIK_TEST_GROUP_FILES} SOURCES ${sources})
  set(target ${program}_parts)
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC ${libraries})
  target_compile_definitions(${target} PRIVATE ${definitions})
  if(dependencies)
    add_dependencies(${target} ${dependencies})
  endif()
  brenvik_lighten_test_code(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A fixture of a file's anonymous namespace is its own, as the file is; GCC, reading the file
  # as included into its group's source, would take it for a header's and warn.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(${result} ${target} ${kept} PARENT_SCOPE)
endfunction()

# Links the parts a folder added into its test program; called once, when the folder's
# CMakeLists.txt is done.
function(brenvik_link_folder_tests)
  get_directory_property(parts BRENVIK_TEST_PARTS)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(program tests_${folder})
  brenvik_link_parts(${program} UNITED ${parts})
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
  # A part that takes long (BRENVIK_RUN_FIRST set on it) is linked first: its tests are listed,
  # and so started, first, and the others share the cores while it runs instead of after.
  set(first)
  foreach(part IN LISTS parts)
    get_target_property(early ${part} BRENVIK_RUN_FIRST)
    if(early)
      list(APPEND first ${part})
    endif()
  endforeach()
  # Their files are compiled together, those that start first and the others apart
  # (brenvik_unite_parts): each is short, and compiled alone spent most of its time on the
  # harness's and GoogleTest's headers. The window's places they share are the harness's
  # (tests/support/real_window.h).
  list(REMOVE_ITEM parts ${first})
  brenvik_unite_parts(tests_real_window_first first ${first})
  brenvik_unite_parts(tests_real_window later ${parts})
  brenvik_link_parts(tests_real_window ${first} ${later})
  # A journey moves at a hand's pace, and the README's whole first job takes a hand a minute and a
  # half: the journeys get five minutes each.
  brenvik_discover_tests(tests_real_window LABELS real-window TIMEOUT 300)
endfunction()

# Links every architecture test (parts named test_home_*) into tests_homes, run as one CTest
# test labelled `home`: the tree is read and cut into statements once for all of them. Their
# files are small and each spent most of its compiling on the headers every one of them reads:
# compiled together (brenvik_unite_parts). Called once, after every test folder has added its
# parts.
function(brenvik_link_home_tests)
  get_property(parts GLOBAL PROPERTY BRENVIK_HOME_PARTS)
  if(NOT parts)
    return()
  endif()
  brenvik_link_parts(tests_homes UNITED ${parts})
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
  # The limit goes to the test as well, which ends itself a little before it, telling why.
  gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${limit} LABELS "${ARG_LABELS}"
                                  ENVIRONMENT "BRENVIK_TEST_TIME_LIMIT=${limit}")
  # What the long tests cost, read after the tests are listed: CTest starts the dearest first, so
  # that a long one does not run alone at the end while the other slots stand idle. A fresh build
  # folder (CI's) has no record of its own, and CTest never matches its record to a name with a
  # blank in it (a parameterized test's).
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_SOURCE_DIR}/tests/test_costs.cmake)
endfunction()
