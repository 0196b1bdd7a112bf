# How the program's own files are compiled, beyond their folders' flags.

# An object target NAME whose only work is HEADERS precompiled with OPTIONS (and the usage
# requirements of LIBS), for targets of the same options to read with REUSE_FROM.
function(brenvik_add_precompiled_header name what)
  cmake_parse_arguments(ARG "" "" "OPTIONS;LIBS;HEADERS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(WRITE ${source} "// ${what}\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# The standard headers a file includes were much of what compiling it cost: a library file spent
# six tenths of its time in the front end, most of it in them. Where a build compiles every
# file once (CI, from cold), the libraries, tools and benchmarks of FOLDER share a precompiled
# header of the ones most of them include, one for each set of compile options the targets use
# (the contour kernel and the tool-path engine are optimised further), made once and read by
# every file that shares those options. GCC 12 leaves out of a precompiled header the warnings
# the standard library silences in its own code, and then reports its inlined string copies as
# out of bounds in ours; those three (GCC's own) are silenced for the files that read the
# header, and the plain build, which has none, keeps them. Called for each folder as it is
# added, once its targets have their options; a no-op unless BRENVIK_SHARED_STANDARD_HEADER.
set(BRENVIK_STANDARD_HEADERS <algorithm> <array> <cctype> <cerrno> <cmath> <cstdint> <cstdio>
  <cstdlib> <cstring> <functional> <iterator> <map> <memory> <new> <numbers> <optional> <string>
  <string_view> <utility> <vector>)
set(BRENVIK_STANDARD_HEADER_QUIETED -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)

# The targets FOLDER made whose type matches KINDS (a pattern: "STATIC_LIBRARY|EXECUTABLE"), into
# RESULT.
function(brenvik_folder_targets folder kinds result)
  get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(${kinds})$")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(brenvik_share_standard_header folder)
  if(NOT BRENVIK_SHARED_STANDARD_HEADER OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR BRENVIK_SANITIZE)
    return()
  endif()
  brenvik_folder_targets(${folder} "STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE" targets)
  foreach(target IN LISTS targets)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    # One header target for each set of options, named by a digest of them.
    string(MD5 digest "${options}")
    string(SUBSTRING ${digest} 0 8 digest)
    set(header brenvik_standard_header_${digest})
    if(NOT TARGET ${header})
      brenvik_add_precompiled_header(${header}
        "The standard headers, compiled once for the program's files."
        OPTIONS ${options} ${BRENVIK_STANDARD_HEADER_QUIETED} HEADERS ${BRENVIK_STANDARD_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${header})
    target_compile_options(${target} PRIVATE ${BRENVIK_STANDARD_HEADER_QUIETED})
  endforeach()
endfunction()

# Puts each of SOURCES in a unity group PREFIX_<n> by a hash of its file's name, among a power
# of two of groups that grows with the files, each about PER_GROUP files at most: a new file joins
# one group and leaves the others as they were, and doubling the groups only splits them, so two
# files that were compiled apart stay apart. DIRECTORY names the folder of the target that
# compiles them, where it is not the current one.
function(brenvik_group_by_name prefix per_group)
  cmake_parse_arguments(ARG "" "DIRECTORY" "SOURCES" ${ARGN})
  set(scope)
  if(ARG_DIRECTORY)
    set(scope DIRECTORY ${ARG_DIRECTORY})
  endif()
  list(LENGTH ARG_SOURCES files)
  set(groups 1)
  while(groups LESS files)
    math(EXPR filled "${groups} * ${per_group}")
    if(filled GREATER_EQUAL files)
      break()
    endif()
    math(EXPR groups "${groups} * 2")
  endwhile()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(name ${source} NAME)
    string(MD5 hash "${name}")
    string(SUBSTRING "${hash}" 0 6 hash)
    math(EXPR group "0x${hash} % ${groups}")
    set_source_files_properties(${source} ${scope} PROPERTIES UNITY_GROUP ${prefix}_${group})
  endforeach()
endfunction()

# Where a build compiles every file once (CI, from cold), the files of a library are compiled a
# few together (CMake's unity build): each file paid for starting the compiler, mapping the
# precompiled header and reading the program's own headers, and on a machine whose page faults
# are dear that was most of what a small file cost. A file's group follows from a hash of its
# name (brenvik_group_by_name). Names a file keeps to itself must differ from
# those of the files of its group; the compiler names a clash at once, but not a function of
# the same name with other parameters, which a later file's call may take instead of its own
# (an overload): those are told apart too. Only the folders of
# BRENVIK_UNITED_FOLDERS are compiled so. The folders that define calls the homes of the
# compiler's view hold (platform: the save and the runner; geometry: the arc's centre; nc: the
# NC word writers; screen: the emptying of the event queue) keep a file an object: a call from
# another file of the same group would be resolved inside the group's object, where the check
# that reads each object's references would no longer see it. homes_compiled names a call a
# home holds that a group's object defines. Called for each folder as it is added; a no-op
# unless BRENVIK_UNITE_PROGRAM_FILES.
set(BRENVIK_PROGRAM_GROUP_FILES 8 CACHE STRING
  "Program files compiled together, on average at most")
set(BRENVIK_UNITED_FOLDERS store records text cam job import ui editor commands print pages shell)

function(brenvik_unite_program_files folder)
  if(NOT BRENVIK_UNITE_PROGRAM_FILES OR BRENVIK_SANITIZE OR
     NOT folder IN_LIST BRENVIK_UNITED_FOLDERS)
    return()
  endif()
  brenvik_folder_targets(${folder} STATIC_LIBRARY targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources files)
    if(files LESS 2)
      continue()
    endif()
    list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/${folder}/ REGEX "^[^/]")
    brenvik_group_by_name(${target} ${BRENVIK_PROGRAM_GROUP_FILES} DIRECTORY ${folder}
                          SOURCES ${sources})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endforeach()
endfunction()
