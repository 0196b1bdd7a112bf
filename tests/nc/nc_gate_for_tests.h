// The gate's word makers and a code section's lines for the tests of the makers themselves: the
// gate names these records as friends, and only the tests define them.
#pragma once

#include <cstdint>

#include "nc/nc_line.h"

struct NcGateForTests {
  static NcWord units_word(NcLetter letter, int64_t units, int decimals) {
    return NcGate::units_word(letter, units, decimals);
  }
  static NcWord trimmed_word(NcLetter letter, double value, int decimals) {
    return NcGate::trimmed_word(letter, value, decimals);
  }
  static NcWord integer_word(NcLetter letter, int64_t value) { return NcGate::integer_word(letter, value); }
  static NcWord feed_word(double feed, int decimals) { return NcGate::feed_word(feed, decimals); }
};

// A code section made in the test, taken as a definition's section is.
struct NcSectionLineForTests {
  static NcSectionLine first(const TextLine* line) { return NcSectionLine(line); }
};
