// One-bit pictures in CCITT group 4 (T.6) coding, which a PDF takes for an image mask as it
// stands: a printed page's line work codes by its edges, many times smaller and quicker than
// the general compression of its bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Codes `height` rows of `width` pixels, each row `row_bytes` after the one before and its first
// pixel in the high bit of its first byte; the pixels whose bit is `ink` (0 or 1) come out black
// (a 1 where the reader is told BlackIs1), the others white. False, with *out emptied, for a
// picture of no pixels or rows shorter than its width.
bool encode_fax_g4(const uint8_t* rows, size_t row_bytes, int32_t width, int32_t height,
                   unsigned ink, std::vector<uint8_t>* out);
// The code of `height` rows of `width` pixels without ink, as encode_fax_g4 codes them, made
// without rows to read: blank paper costs a bit a row. False, with *out emptied, for a picture of
// no pixels.
bool encode_blank_fax_g4(int32_t width, int32_t height, std::vector<uint8_t>* out);
