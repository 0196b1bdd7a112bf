// Tool numbers for test fixtures: a block numbered as the test needs it, without the tool list
// the program takes every number from. Only tests may make numbers this way.
#pragma once

#include <cstdint>

#include "records/cam_params.h"

struct ListedToolNumberForTests {
  static ListedToolNumber make(int number) {
    return ListedToolNumber(static_cast<int16_t>(number));
  }
};

inline ListedToolNumber test_tool_number(int number) { return ListedToolNumberForTests::make(number); }
