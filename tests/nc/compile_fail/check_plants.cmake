# Compiles the snippet as it stands (it must compile) and with its plants (each must be refused
# by a diagnostic on its own line: an error, or the expansion of a fixed code it refuses). Run
# by CTest: cmake -P with COMPILER, SOURCE_DIR, SNIPPET and PLANTS set.
function(compile_snippet define result output)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -fmax-errors=0 -I${SOURCE_DIR} ${define} ${SNIPPET}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile_snippet(-DPLANTED=0 status out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sound spellings do not compile:\n${out}")
endif()
compile_snippet(-DPLANTED=1 status out)
set(missed "")
foreach(plant RANGE 1 ${PLANTS})
  if(NOT out MATCHES "nc_words_plants.cpp:90${plant}0:[0-9]+:")
    list(APPEND missed "plant ${plant} was not refused on its own line")
  endif()
endforeach()
if(missed OR status EQUAL 0)
  string(REPLACE ";" "\n" missed "${missed}")
  message(FATAL_ERROR "${missed}\n${out}")
endif()
message(STATUS "the sound spellings compile; all ${PLANTS} plants are refused by the compiler")
