// pi in the tests' own formulas: the value of its one home, std::numbers::pi, under the short
// name the formulas use, the same in every test file.
#pragma once

#include <numbers>

inline constexpr double PI = std::numbers::pi;
