#include "platform/fax_g4.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A code of the standard's tables: its bits, the first sent first, and how many there are.
struct FaxCode {
  uint16_t bits;
  uint8_t length;
};

// Runs of 0 to 63 pixels, white and black.
constexpr FaxCode WHITE_RUNS[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
    {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
    {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8}};
constexpr FaxCode BLACK_RUNS[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},
    {0x03, 5},  {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},
    {0x07, 8},  {0x18, 9},  {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11},
    {0x6C, 11}, {0x37, 11}, {0x28, 11}, {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12},
    {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12}, {0x6A, 12}, {0x6B, 12}, {0xD2, 12},
    {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12}, {0x6C, 12}, {0x6D, 12},
    {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12}, {0x64, 12},
    {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12},
    {0x67, 12}};
// Runs of 64 to 1728 pixels in steps of 64, the part of a run above its last 63.
constexpr FaxCode WHITE_MAKEUP[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8},
    {0x65, 8}, {0x68, 8}, {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9},
    {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9}, {0xD8, 9}, {0xD9, 9}, {0xDA, 9},
    {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9}};
constexpr FaxCode BLACK_MAKEUP[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13}};
// Runs of 1792 to 2560 pixels in steps of 64, the same for both colours.
constexpr FaxCode LONG_MAKEUP[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12}};
constexpr int32_t LONGEST_MAKEUP = 2560;

// The two-dimensional modes: pass, horizontal, and vertical by a1 - b1 from -3 to 3.
constexpr FaxCode PASS_MODE = {0x1, 4};
constexpr FaxCode HORIZONTAL_MODE = {0x1, 3};
constexpr FaxCode VERTICAL_MODE[7] = {{0x02, 7}, {0x02, 6}, {0x02, 3}, {0x1, 1},
                                      {0x03, 3}, {0x03, 6}, {0x03, 7}};
// The end of the coded block: two end-of-line codes.
constexpr FaxCode END_OF_LINE = {0x001, 12};

// Bits appended to a byte string, the first in a byte's high bit.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  void put(FaxCode code) {
    pending_ = pending_ << code.length | code.bits;
    count_ += code.length;
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<uint8_t>(pending_ >> count_));
    }
  }
  // The last byte filled up with zero bits.
  void finish() {
    if (count_ > 0) out_->push_back(static_cast<uint8_t>(pending_ << (8 - count_)));
    count_ = 0;
  }

 private:
  std::vector<uint8_t>* out_;
  uint64_t pending_ = 0;
  int count_ = 0;
};

void put_run(BitWriter* writer, int32_t run, bool black) {
  while (run > LONGEST_MAKEUP + 63) {
    writer->put(LONG_MAKEUP[12]);
    run -= LONGEST_MAKEUP;
  }
  if (run >= 64) {
    const int32_t step = run / 64;  // 1 to 40
    writer->put(step <= 27 ? (black ? BLACK_MAKEUP : WHITE_MAKEUP)[step - 1] : LONG_MAKEUP[step - 28]);
    run -= step * 64;
  }
  writer->put((black ? BLACK_RUNS : WHITE_RUNS)[run]);
}

// Eight bytes of a row as one word, its first pixel in the high bit; past the row's end, zeros.
uint64_t load_pixels(const uint8_t* row, size_t at, size_t bytes) {
  uint64_t word = 0;
  if (at + 8 <= bytes) {
    std::memcpy(&word, row + at, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  for (size_t b = at; b < at + 8; ++b) word = word << 8 | (b < bytes ? row[b] : 0u);
  return word;
}

// The changing elements of a row (the pixels whose colour differs from the one before it, the
// row starting white), its pixels read as black where their bits differ from `white_bits`
// (all zero or all one): their places, then `width` three times, so that a search past the last
// one meets the row's end whatever colour it looks for, and so does the change after it. The
// row is read a word at a time: a run of one colour costs a comparison for 64 pixels.
void find_changes(const uint8_t* row, int32_t width, uint64_t white_bits,
                  std::vector<int32_t>* changes) {
  changes->clear();
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  uint64_t colour = white_bits;  // the bits of the colour the row has reached
  for (size_t at = 0; at < bytes; at += 8) {
    const uint64_t word = load_pixels(row, at, bytes);
    uint64_t differ = word ^ colour;
    while (differ != 0) {
      const int k = std::countl_zero(differ);
      const auto place = static_cast<int32_t>(at * 8 + static_cast<size_t>(k));
      if (place >= width) break;
      changes->push_back(place);
      colour = ~colour;
      differ = k == 63 ? 0 : (word ^ colour) & (~uint64_t{0} >> (k + 1));
    }
  }
  changes->insert(changes->end(), 3, width);
}

// One row coded against the row above it (`above`, its changes), as the standard's
// two-dimensional coding does.
void code_row(const std::vector<int32_t>& above, const std::vector<int32_t>& row, int32_t width,
              BitWriter* writer) {
  int32_t a0 = -1;
  bool black = false;  // the colour of a0
  size_t j = 0;        // row[j] is a1
  size_t i = 0;        // above[i] is b1's first candidate
  while (a0 < width) {
    const int32_t a1 = row[j];
    // b1: the first change of the row above past a0 to the colour opposite a0's; a change at
    // an even place turns the row black. One passed over for its colour may lie past a0 still.
    while (i > 0 && above[i - 1] > a0) --i;
    while (above[i] <= a0 || ((i & 1) != 0) != black) ++i;
    const int32_t b1 = above[i];
    const int32_t b2 = above[i + 1];
    if (b2 < a1) {
      writer->put(PASS_MODE);
      a0 = b2;
      continue;
    }
    const int32_t d = a1 - b1;
    if (d >= -3 && d <= 3) {
      writer->put(VERTICAL_MODE[d + 3]);
      a0 = a1;
      black = !black;
      ++j;
      continue;
    }
    const int32_t a2 = row[j + 1];
    writer->put(HORIZONTAL_MODE);
    put_run(writer, a1 - std::max(a0, 0), black);
    put_run(writer, a2 - a1, !black);
    a0 = a2;
    j += 2;
  }
}

}  // namespace

bool encode_fax_g4(const uint8_t* rows, size_t row_bytes, int32_t width, int32_t height,
                   unsigned ink, std::vector<uint8_t>* out) {
  out->clear();
  const size_t used = width > 0 ? (static_cast<size_t>(width) + 7) / 8 : 0;
  if (rows == nullptr || width < 1 || height < 1 || row_bytes < used) return false;
  // Ink is black: the white pixels are those whose bits differ from `ink`.
  const uint64_t white_bits = ink == 0 ? ~uint64_t{0} : 0;
  std::vector<int32_t> above(3, width);  // the imaginary white row over the first
  std::vector<int32_t> changes;
  BitWriter writer(out);
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* row = rows + row_bytes * static_cast<size_t>(r);
    if (r > 0 && std::memcmp(row, row - row_bytes, used) == 0) {
      // A row like the one above (blank paper under blank paper, mostly): each of its changes
      // stands over the one above, and it codes as a vertical 0 for each and one for its end.
      for (size_t codes = above.size() - 2; codes > 0;) {
        const size_t n = std::min<size_t>(codes, 16);
        writer.put({static_cast<uint16_t>((1u << n) - 1), static_cast<uint8_t>(n)});
        codes -= n;
      }
      continue;
    }
    find_changes(row, width, white_bits, &changes);
    code_row(above, changes, width, &writer);
    above.swap(changes);
  }
  writer.put(END_OF_LINE);
  writer.put(END_OF_LINE);
  writer.finish();
  return true;
}

bool encode_blank_fax_g4(int32_t width, int32_t height, std::vector<uint8_t>* out) {
  out->clear();
  if (width < 1 || height < 1) return false;
  // Each row has no change, nor has the white row over the first: a vertical 0 for its end.
  out->reserve(static_cast<size_t>(height) / 8 + 4);
  BitWriter writer(out);
  for (int32_t codes = height; codes > 0;) {
    const int32_t n = std::min<int32_t>(codes, 16);
    writer.put({static_cast<uint16_t>((1u << n) - 1), static_cast<uint8_t>(n)});
    codes -= n;
  }
  writer.put(END_OF_LINE);
  writer.put(END_OF_LINE);
  writer.finish();
  return true;
}
