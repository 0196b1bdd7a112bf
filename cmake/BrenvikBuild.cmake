# How the program's own files are compiled, beyond their folders' flags.

# The standard headers a file includes were much of what compiling it cost: a library file spent
# six tenths of its time in the front end, most of it in them. Where a build compiles every
# file once (CI, from cold), the libraries, tools and benchmarks of FOLDER share a precompiled
# header of the ones most of them include, one for each set of compile options the targets use
# (the contour kernel and the tool-path engine are optimised further), made once and read by
# every file that shares those options. GCC 12 leaves out of a precompiled header the warnings
# the standard library silences in its own code, and then reports its inlined string copies as
# out of bounds in ours; those three are silenced for the files that read the header, and the
# plain build, which has none, keeps them.
set(BRENVIK_STANDARD_HEADERS <algorithm> <array> <cctype> <cerrno> <cmath> <cstdint> <cstdio>
  <cstdlib> <cstring> <functional> <iterator> <map> <memory> <new> <numbers> <optional> <string>
  <string_view> <utility> <vector>)
set(BRENVIK_STANDARD_HEADER_QUIETED -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)

function(brenvik_share_standard_header folder)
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
      set(source ${CMAKE_BINARY_DIR}/${header}.cpp)
      file(WRITE ${source} "// The standard headers, compiled once for the program's files.\n")
      add_library(${header} OBJECT ${source})
      target_compile_options(${header} PRIVATE ${options} ${BRENVIK_STANDARD_HEADER_QUIETED})
      target_precompile_headers(${header} PRIVATE ${BRENVIK_STANDARD_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${header})
    target_compile_options(${target} PRIVATE ${BRENVIK_STANDARD_HEADER_QUIETED})
  endforeach()
endfunction()
