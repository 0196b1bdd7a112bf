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
  add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS} GTest::gtest)
  target_compile_definitions(${ARG_NAME} PRIVATE
    BRENVIK_PROGRAM_DIR="${BRENVIK_PROGRAM_DIR}"
    BRENVIK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    BRENVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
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

# Links the parts a folder added into its test program; called once, when the folder's
# CMakeLists.txt is done.
function(brenvik_link_folder_tests)
  get_directory_property(parts BRENVIK_TEST_PARTS)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(program tests_${folder})
  add_executable(${program})
  target_link_libraries(${program} PRIVATE ${parts} GTest::gtest_main)
  set_target_properties(${program} PROPERTIES BRENVIK_WINDOW_BACKEND brenvik_platform_headless)
  brenvik_discover_tests(${program})
endfunction()

# Links every real-window journey into tests_real_window, labelled `real-window`; called once,
# after every test folder has added its parts.
function(brenvik_link_real_window_tests)
  get_property(parts GLOBAL PROPERTY BRENVIK_REAL_WINDOW_PARTS)
  if(NOT parts)
    return()
  endif()
  add_executable(tests_real_window)
  target_link_libraries(tests_real_window PRIVATE ${parts} GTest::gtest_main)
  set_target_properties(tests_real_window PROPERTIES
    BRENVIK_WINDOW_BACKEND brenvik_platform_headless)
  brenvik_discover_tests(tests_real_window LABELS real-window)
endfunction()

# Registers a test program's tests with CTest, one CTest test each.
function(brenvik_discover_tests program)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  # Sanitized code runs several times slower: its tests get the longer limit.
  if(BRENVIK_SANITIZE)
    set(limit 360)
  else()
    set(limit 120)
  endif()
  if(ARG_LABELS)
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${limit} LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${limit})
  endif()
endfunction()
