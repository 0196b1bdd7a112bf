// A staircase design whose tools stand under the numbers the built-in table names (1 for the
// housings and the outline, 2 for the step line) with the table's own figures, as a staircase
// file made with such tools holds them: for tests that have no tool list to take them from.
#pragma once

#include "print/stairs_params.h"
#include "tests/support/listed_tool_number.h"

inline void number_staircase_tools_as_the_table(StairsParams* p) {
  p->housing_cam.finishing.tool_number = test_tool_number(1);
  p->outline_cam.finishing.tool_number = test_tool_number(1);
  p->third_cam.finishing.tool_number = test_tool_number(2);
}
