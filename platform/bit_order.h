// One-bit pictures are packed with the first pixel in a byte's high bit; cairo's one-bit rows
// and the printer's bands read from a pixel mask hold it in the low bit. Turning a byte round
// is a table look-up on the paths that pack every band of a print.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Each byte's bits in the opposite order.
inline constexpr std::array<uint8_t, 256> REVERSED_BITS = [] {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int k = 0; k < 8; ++k) r |= ((b >> k) & 1) << (7 - k);
    table[static_cast<size_t>(b)] = static_cast<uint8_t>(r);
  }
  return table;
}();
