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

function(brenvik_share_standard_header folder)
  if(NOT BRENVIK_SHARED_STANDARD_HEADER OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR BRENVIK_SANITIZE)
    return()
  endif()
  get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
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
