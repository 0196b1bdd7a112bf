// The group 4 coder of printed stencils, judged by libtiff's decoder: every picture coded and
// decoded again gives its ink back pixel for pixel, whatever its width, its runs and the way
// each row's edges stand against the row above.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/fax_g4.h"

namespace {

// A picture as the printer hands it over: rows four-byte aligned, first pixel in the high bit.
struct Picture {
  int32_t width = 0, height = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> bits;
  Picture(int32_t w, int32_t h) : width(w), height(h), row_bytes((static_cast<size_t>(w) + 31) / 32 * 4) {
    bits.assign(row_bytes * static_cast<size_t>(h), 0);
  }
  bool at(int32_t x, int32_t y) const { return (bits[row_bytes * y + x / 8] >> (7 - x % 8)) & 1; }
  void set(int32_t x, int32_t y, bool on) {
    uint8_t& b = bits[row_bytes * y + x / 8];
    b = static_cast<uint8_t>(on ? b | (0x80 >> (x % 8)) : b & ~(0x80 >> (x % 8)));
  }
};

struct Memory {
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
};
tmsize_t read_memory(thandle_t h, void* data, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), m->bytes.size() - std::min<uint64_t>(m->at, m->bytes.size()));
  std::memcpy(data, m->bytes.data() + m->at, n);
  m->at += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t write_memory(thandle_t h, void* data, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  if (m->at + size > m->bytes.size()) m->bytes.resize(m->at + size);
  std::memcpy(m->bytes.data() + m->at, data, static_cast<size_t>(size));
  m->at += size;
  return size;
}
toff_t seek_memory(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  m->at = (whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0) + offset;
  return m->at;
}
int close_memory(thandle_t) { return 0; }
toff_t size_of_memory(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}
int note_message(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  *static_cast<std::string*>(user) += std::string(text) + "\n";
  return 1;
}

TIFF* open_memory(Memory* m, const char* mode, std::string* messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, note_message, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, note_message, messages);
  TIFF* tif = TIFFClientOpenExt("code", mode, m, read_memory, write_memory, seek_memory,
                                close_memory, size_of_memory, no_map, no_unmap, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

// The code decoded by libtiff, as rows of (width + 7) / 8 bytes with 1 for black.
std::vector<uint8_t> decode(const std::vector<uint8_t>& code, int32_t width, int32_t height,
                            std::string* messages) {
  Memory m;
  TIFF* out = open_memory(&m, "w", messages);
  if (out == nullptr) return {};
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(code.data()), static_cast<tmsize_t>(code.size()));
  TIFFClose(out);
  m.at = 0;
  TIFF* in = open_memory(&m, "r", messages);
  if (in == nullptr) return {};
  std::vector<uint8_t> rows((static_cast<size_t>(width) + 7) / 8 * static_cast<size_t>(height));
  const tmsize_t got = TIFFReadEncodedStrip(in, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
  TIFFClose(in);
  if (got != static_cast<tmsize_t>(rows.size())) return {};
  return rows;
}

// Codes the picture with `ink` and checks that libtiff reads every ink pixel black and every
// other one white.
void expect_round_trip(const Picture& p, unsigned ink, const std::string& label) {
  std::vector<uint8_t> code;
  ASSERT_TRUE(encode_fax_g4(p.bits.data(), p.row_bytes, p.width, p.height, ink, &code)) << label;
  std::string messages;
  const std::vector<uint8_t> rows = decode(code, p.width, p.height, &messages);
  ASSERT_FALSE(rows.empty()) << label << ": libtiff could not read the code: " << messages;
  EXPECT_TRUE(messages.empty()) << label << ": " << messages;
  const size_t stride = (static_cast<size_t>(p.width) + 7) / 8;
  int wrong = 0;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      const bool black = (rows[stride * y + x / 8] >> (7 - x % 8)) & 1;
      if (black != (p.at(x, y) == (ink != 0)) && ++wrong <= 3)
        ADD_FAILURE() << label << ": pixel " << x << ", " << y << " comes back "
                      << (black ? "black" : "white");
    }
  EXPECT_EQ(wrong, 0) << label;
}

TEST(FaxG4, PicturesComeBackPixelForPixelThroughAnOutsideDecoder) {
  struct Case {
    const char* label;
    int32_t width, height;
    double density;  // the chance that a pixel starts a change of colour
  };
  const Case cases[] = {
      {"one pixel", 1, 1, 0.5},          {"a row narrower than a byte", 5, 7, 0.3},
      {"sparse line work", 1024, 96, 0.004}, {"dense speckle", 333, 64, 0.45},
      {"runs past the longest code", 6000, 12, 0.0005}, {"medium runs", 1901, 40, 0.02},
  };
  std::mt19937 random(4711);
  for (const Case& c : cases) {
    Picture p(c.width, c.height);
    std::bernoulli_distribution change(c.density);
    for (int32_t y = 0; y < c.height; ++y) {
      bool on = y % 3 == 1;
      for (int32_t x = 0; x < c.width; ++x) {
        if (change(random)) on = !on;
        // Most rows repeat the row above with their edges moved a little, as line work does.
        const bool above = y > 0 && p.at(std::min(c.width - 1, x + static_cast<int32_t>(y % 5) - 2), y - 1);
        p.set(x, y, y % 4 == 0 ? on : above != (on && change(random)));
      }
    }
    expect_round_trip(p, 1, std::string(c.label) + ", ink 1");
    expect_round_trip(p, 0, std::string(c.label) + ", ink 0");
  }
}

TEST(FaxG4, EdgesAtEveryOffsetFromTheRowAbove) {
  // A block whose left and right edges move by -5 to 5 pixels from row to row: every vertical
  // offset, the passes past them and the horizontal runs beyond.
  Picture p(97, 121);
  int32_t left = 40, right = 60;
  for (int32_t y = 0; y < p.height; ++y) {
    const int32_t step = y % 11 - 5;
    left = std::clamp(left + step, 0, 90);
    right = std::clamp(right - step, left + 1, 96);
    for (int32_t x = left; x < right; ++x) p.set(x, y, true);
    if (y % 7 == 3) p.set(96, y, true);  // the last pixel of a row alone
    if (y % 9 == 4) p.set(0, y, true);   // the first
  }
  expect_round_trip(p, 1, "moving edges");
}

TEST(FaxG4, ARowLikeTheOneAboveCodesAsItsPixelsDo) {
  // Blank rows, rows of vertical line work and a speckled row repeated: coded as they are, and
  // again with the spare bits past each row's last pixel set on every other row, so that no row
  // is byte for byte the one above and each is coded from its changes. The pixels are the same,
  // and so must be the code.
  for (const int32_t width : {1, 13, 1901, 2403}) {
    Picture plain(width, 60);
    std::mt19937 random(static_cast<unsigned>(width));
    std::bernoulli_distribution speckle(0.2);
    for (int32_t y = 0; y < plain.height; ++y) {
      const int32_t kind = (y / 10) % 3;  // ten blank rows, ten of lines, ten speckled alike
      for (int32_t x = 0; x < width; ++x) {
        if (kind == 1) plain.set(x, y, x % 37 < 2 || x == width - 1);
        if (kind == 2) plain.set(x, y, y % 10 == 0 ? speckle(random) : plain.at(x, y - 1));
      }
    }
    Picture spared = plain;
    const int32_t spare = 8 - width % 8;
    if (spare == 8) continue;
    for (int32_t y = 1; y < spared.height; y += 2)
      spared.bits[spared.row_bytes * y + width / 8] |= static_cast<uint8_t>((1u << spare) - 1);
    for (const unsigned ink : {0u, 1u}) {
      const std::string label = "width " + std::to_string(width) + ", ink " + std::to_string(ink);
      std::vector<uint8_t> code, code_spared;
      ASSERT_TRUE(encode_fax_g4(plain.bits.data(), plain.row_bytes, width, plain.height, ink, &code));
      ASSERT_TRUE(encode_fax_g4(spared.bits.data(), spared.row_bytes, width, spared.height, ink,
                                &code_spared));
      EXPECT_EQ(code, code_spared) << label;
      expect_round_trip(plain, ink, label);
    }
  }
}

TEST(FaxG4, AllWhiteAndAllBlackPictures) {
  Picture white(2600, 5);
  expect_round_trip(white, 1, "all white");
  Picture black(2600, 5);
  for (uint8_t& b : black.bits) b = 0xFF;
  expect_round_trip(black, 1, "all black");
}

TEST(FaxG4, BlankPaperCodedWithoutItsRowsIsThePaperCodedFromThem) {
  // The sizes of printed bands: a row, odd widths and heights round the byte and the sixteen
  // bits the code is written in, the tool's band and a page's width.
  const struct {
    int32_t width, height;
  } sizes[] = {{1, 1}, {7, 15}, {8, 16}, {9, 17}, {1024, 768}, {2480, 436}, {433, 1}};
  for (const auto& size : sizes) {
    const std::string label = std::to_string(size.width) + " x " + std::to_string(size.height);
    std::vector<uint8_t> blank;
    ASSERT_TRUE(encode_blank_fax_g4(size.width, size.height, &blank)) << label;
    std::string messages;
    const std::vector<uint8_t> rows = decode(blank, size.width, size.height, &messages);
    ASSERT_FALSE(rows.empty()) << label << ": libtiff could not read the code: " << messages;
    EXPECT_TRUE(messages.empty()) << label << ": " << messages;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), uint8_t{0}), static_cast<long>(rows.size()))
        << label << ": ink decoded from blank paper";
    // Read from its rows, blank paper codes alike whichever bit is the ink.
    Picture paper(size.width, size.height);
    std::vector<uint8_t> read;
    ASSERT_TRUE(
        encode_fax_g4(paper.bits.data(), paper.row_bytes, size.width, size.height, 1, &read));
    EXPECT_EQ(blank, read) << label;
    for (uint8_t& b : paper.bits) b = 0xFF;
    ASSERT_TRUE(
        encode_fax_g4(paper.bits.data(), paper.row_bytes, size.width, size.height, 0, &read));
    EXPECT_EQ(blank, read) << label << ", ink 0";
  }
  std::vector<uint8_t> code{1, 2, 3};
  EXPECT_FALSE(encode_blank_fax_g4(0, 5, &code));
  EXPECT_TRUE(code.empty());
  EXPECT_FALSE(encode_blank_fax_g4(5, 0, &code));
}

TEST(FaxG4, NoPixelsOrShortRowsAreRefused) {
  std::vector<uint8_t> code{1, 2, 3};
  const uint8_t row[4] = {};
  EXPECT_FALSE(encode_fax_g4(row, 4, 0, 1, 1, &code));
  EXPECT_TRUE(code.empty());
  EXPECT_FALSE(encode_fax_g4(row, 4, 40, 1, 1, &code));
  EXPECT_FALSE(encode_fax_g4(nullptr, 4, 8, 1, 1, &code));
}

}  // namespace
