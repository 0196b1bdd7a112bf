// The screen read back cell by cell: every glyph of every face of the interface font, drawn in
// two colours at any pixel, reads as the glyph the search over the whole face finds (the
// commonest of those drawn alike), with its colours; a cell no glyph draws reads as none; and a
// face whose glyphs change is read by its new glyphs.
#include "platform/headless/cell_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/font.h"
#include "platform/surface.h"

namespace {

const std::string INTERFACE_FONT = BRENVIK_PROGRAM_DIR "/Q5_FONT.FON";

// The search over the whole face, glyph by glyph in the reader's order and each colour as the
// glyph's: the reader's answer before it looked glyphs up by their pixels.
CellRead searched_cell(const Surface& s, const FontFace& face, int x, int y) {
  const uint32_t first = s.pixels[static_cast<size_t>(y) * s.width + x];
  uint32_t other = first;
  for (int gy = 0; gy < face.cell_height; ++gy)
    for (int gx = 0; gx < face.cell_width; ++gx) {
      const uint32_t p = s.pixels[static_cast<size_t>(y + gy) * s.width + x + gx];
      if (p == first || p == other) continue;
      if (other != first) return {};
      other = p;
    }
  if (other == first) return {true, ' ', first, first};
  const uint32_t colours[2] = {first, other};
  for (int i = 0; i < 256; ++i) {
    const uint8_t glyph = static_cast<uint8_t>(i < 224 ? 32 + i : i - 224);
    for (int k = 0; k < 2; ++k) {
      bool fits = true;
      for (int gy = 0; gy < face.cell_height && fits; ++gy)
        for (int gx = 0; gx < face.cell_width && fits; ++gx)
          fits = (s.pixels[static_cast<size_t>(y + gy) * s.width + x + gx] == colours[k]) ==
                 font_glyph_pixel(face, glyph, gx, gy);
      if (fits) return {true, glyph, colours[k], colours[1 - k]};
    }
  }
  return {};
}

void draw_glyph(Surface* s, const FontFace& face, uint8_t glyph, int x, int y, uint32_t ink,
                uint32_t paper) {
  for (int gy = 0; gy < face.cell_height; ++gy)
    for (int gx = 0; gx < face.cell_width; ++gx)
      s->pixels[static_cast<size_t>(y + gy) * s->width + x + gx] =
          font_glyph_pixel(face, glyph, gx, gy) ? ink : paper;
}

class CellReader : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(font_load(INTERFACE_FONT, &font_, &error)) << error;
    ASSERT_FALSE(font_.faces.empty());
    surface_resize(&screen_, 64, 64);
  }
  BitmapFont font_;
  Surface screen_;
};

// Each glyph of each face in two colours (either way round), at a seeded pixel place; and cells
// of seeded dots in two colours, most of which no glyph draws.
TEST_F(CellReader, EveryGlyphAndSeededDotsReadAsTheWholeFaceSearchReadsThem) {
  std::mt19937 random(20261216);
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000AA, 0xFFFF55, 0xAA5500};
  int glyphs_read = 0, dots_unread = 0;
  for (const FontFace& face : font_.faces) {
    SCOPED_TRACE(face.name);
    for (int glyph = 0; glyph < 256; ++glyph) {
      const size_t ink_at = random() % 5;
      const uint32_t ink = colours[ink_at], paper = colours[(ink_at + 1 + random() % 4) % 5];
      const int x = static_cast<int>(random() % (64 - face.cell_width));
      const int y = static_cast<int>(random() % (64 - face.cell_height));
      draw_glyph(&screen_, face, static_cast<uint8_t>(glyph), x, y, ink, paper);
      const CellRead want = searched_cell(screen_, face, x, y);
      const CellRead got = read_cell_at_pixel(screen_, face, x, y);
      ASSERT_EQ(got.matched, want.matched) << "glyph " << glyph;
      EXPECT_EQ(got.glyph, want.glyph) << "glyph " << glyph;
      EXPECT_EQ(got.foreground, want.foreground) << "glyph " << glyph;
      EXPECT_EQ(got.background, want.background) << "glyph " << glyph;
      glyphs_read += got.matched;
      // With the paper named, only a glyph on that paper reads.
      const CellRead on_paper = read_cell_at_pixel(screen_, face, x, y, paper);
      EXPECT_TRUE(on_paper.matched) << "glyph " << glyph;
      EXPECT_EQ(on_paper.background, paper) << "glyph " << glyph;
    }
    for (int k = 0; k < 40; ++k) {
      for (int gy = 0; gy < face.cell_height; ++gy)
        for (int gx = 0; gx < face.cell_width; ++gx)
          screen_.pixels[static_cast<size_t>(gy) * screen_.width + gx] =
              random() % 3 == 0 ? 0xFFFFFF : 0x000000;
      const CellRead want = searched_cell(screen_, face, 0, 0);
      const CellRead got = read_cell_at_pixel(screen_, face, 0, 0);
      EXPECT_EQ(got.matched, want.matched);
      EXPECT_EQ(got.glyph, want.glyph);
      dots_unread += !got.matched;
    }
  }
  EXPECT_GT(glyphs_read, 200);
  EXPECT_GT(dots_unread, 0);
}

// A cell of three colours is no glyph.
TEST_F(CellReader, ACellOfThreeColoursReadsAsNone) {
  const FontFace& face = font_.faces.front();
  draw_glyph(&screen_, face, 'A', 0, 0, 0xFFFFFF, 0x000000);
  screen_.pixels[0] = 0x0000AA;
  EXPECT_FALSE(read_cell_at_pixel(screen_, face, 0, 0).matched);
}

// A face read, then its glyphs changed in place (as a face loaded again over the last): the
// cells read by the new glyphs, not by what the face held before.
TEST_F(CellReader, AFaceWhoseGlyphsChangeIsReadByItsNewGlyphs) {
  FontFace face = font_.faces.front();
  draw_glyph(&screen_, face, 'A', 0, 0, 0xFFFFFF, 0x000000);
  ASSERT_EQ(read_cell_at_pixel(screen_, face, 0, 0).glyph, 'A');
  const size_t glyph_bytes = static_cast<size_t>(face.cell_height) * face.bytes_per_row;
  for (size_t b = 0; b < glyph_bytes; ++b)
    std::swap(face.bits['A' * glyph_bytes + b], face.bits['B' * glyph_bytes + b]);
  EXPECT_EQ(read_cell_at_pixel(screen_, face, 0, 0).glyph, 'B');
}

}  // namespace
