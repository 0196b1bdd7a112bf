// Numbers as HP-GL/2's polyline encoding writes them, for the plotter tests: the sign in the
// lowest bit, digits least significant first, the last digit marked; base 64 for eight-bit
// files, base 32 under PE's seven-bit flag; a value with fraction bits scaled by 2^bits first.
#pragma once

#include <cmath>
#include <string>

inline std::string pe_number(double value, int base = 64, int fraction_bits = 0) {
  const long long whole = std::llround(std::ldexp(value, fraction_bits));
  unsigned long long u = whole < 0 ? static_cast<unsigned long long>(-whole) * 2 + 1
                                   : static_cast<unsigned long long>(whole) * 2;
  const int last = base == 64 ? 191 : 95;
  std::string s;
  while (u >= static_cast<unsigned long long>(base)) {
    s += static_cast<char>(63 + u % base);
    u /= base;
  }
  s += static_cast<char>(last + u);
  return s;
}
