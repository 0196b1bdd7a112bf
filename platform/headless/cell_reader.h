// Reads back what the screen shows in its character cells: which glyph of a face a cell holds
// and in which two colours, found by comparing the framebuffer's pixels with the face's glyph
// bitmaps. UI tests assert on cells this way instead of on single pixels; cell_rows_text gives
// a plain text picture of a screen area for failure messages and whole-screen checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/surface.h"

// A cell read back. A cell of one colour reads as a space in that background, its foreground
// unknown (reported equal to the background).
struct CellRead {
  bool matched = false;     // the pixels are one glyph of the face in two colours
  uint8_t glyph = 0;        // the glyph's code
  uint32_t foreground = 0;  // 0x00RRGGBB of the glyph's set pixels
  uint32_t background = 0;  // 0x00RRGGBB of the rest of the cell
};

// What cell_rows_text writes for a cell that matches no glyph.
constexpr char CELL_UNREADABLE = '\x7f';

namespace cell_reader_detail {

inline bool pixel_in(const Surface& s, int x, int y) {
  return x >= 0 && y >= 0 && x < s.width && y < s.height;
}

inline uint32_t pixel_at(const Surface& s, int x, int y) {
  return s.pixels[static_cast<size_t>(y) * s.width + x];
}

// True when the cell at (x, y) shows `glyph` with foreground where its bits are set.
inline bool glyph_fits(const Surface& s, const FontFace& face, int x, int y, uint8_t glyph,
                       uint32_t foreground) {
  for (int gy = 0; gy < face.cell_height; ++gy)
    for (int gx = 0; gx < face.cell_width; ++gx)
      if ((pixel_at(s, x + gx, y + gy) == foreground) != font_glyph_pixel(face, glyph, gx, gy))
        return false;
  return true;
}

// Glyphs are tried printable ASCII first, then the upper half, then the control marks, so that
// a glyph drawn the same as another (a no-break space, say) reads as the commoner one.
inline int glyph_in_order(int i) { return i < 224 ? 32 + i : i - 224; }
inline int order_of_glyph(int glyph) { return glyph >= 32 ? glyph - 32 : glyph + 224; }

// A face's glyphs by their pixels: the set pixels of a glyph's cell, row by row in the face's
// own packing with the bits past the cell's width cleared, give the glyph that comes first in
// the order above. A screen read cell by cell tried up to 512 glyph and colour pairs on every
// cell that matched none (a drawing's lines); a cell is now looked up once for each colour.
struct GlyphIndex {
  int cell_width = 0, cell_height = 0, bytes_per_row = 0;
  std::vector<uint8_t> bits;  // the face's bits the index was made of
  std::unordered_map<std::string, uint8_t> glyphs;
};

inline uint8_t row_tail_mask(const FontFace& face, int byte) {
  const int used = face.cell_width - byte * 8;
  return used >= 8 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - used));
}

// The index of `face`, made the first time it is asked for on this thread and made again when
// the face's glyphs are not those it was made of.
inline const GlyphIndex& glyph_index(const FontFace& face) {
  thread_local std::unordered_map<const FontFace*, GlyphIndex> indexes;
  GlyphIndex& index = indexes[&face];
  if (index.cell_width == face.cell_width && index.cell_height == face.cell_height &&
      index.bytes_per_row == face.bytes_per_row && index.bits == face.bits)
    return index;
  index = GlyphIndex{face.cell_width, face.cell_height, face.bytes_per_row, face.bits, {}};
  const size_t glyph_bytes = static_cast<size_t>(face.cell_height) * face.bytes_per_row;
  if (face.bits.size() < glyph_bytes * 256) return index;
  for (int i = 0; i < 256; ++i) {
    const int glyph = glyph_in_order(i);
    std::string key(reinterpret_cast<const char*>(face.bits.data()) + glyph * glyph_bytes,
                    glyph_bytes);
    for (int gy = 0; gy < face.cell_height; ++gy)
      for (int b = 0; b < face.bytes_per_row; ++b)
        key[static_cast<size_t>(gy) * face.bytes_per_row + b] =
            static_cast<char>(key[static_cast<size_t>(gy) * face.bytes_per_row + b] &
                              row_tail_mask(face, b));
    index.glyphs.emplace(std::move(key), static_cast<uint8_t>(glyph));  // the first one stays
  }
  return index;
}

// The pixels of the cell at (x, y) that are `colour`, packed as the index packs a glyph.
inline std::string cell_pixels_of(const Surface& s, const FontFace& face, int x, int y,
                                  uint32_t colour) {
  std::string key(static_cast<size_t>(face.cell_height) * face.bytes_per_row, '\0');
  for (int gy = 0; gy < face.cell_height; ++gy)
    for (int gx = 0; gx < face.cell_width; ++gx)
      if (pixel_at(s, x + gx, y + gy) == colour)
        key[static_cast<size_t>(gy) * face.bytes_per_row + (gx >> 3)] |=
            static_cast<char>(0x80 >> (gx & 7));
  return key;
}

}  // namespace cell_reader_detail

// The cell whose top-left pixel is (x, y). With `background` given, only that background is
// tried (for glyphs that are the inverse of another).
inline CellRead read_cell_at_pixel(const Surface& s, const FontFace& face, int x, int y,
                                   std::optional<uint32_t> background = std::nullopt) {
  using namespace cell_reader_detail;
  CellRead read;
  if (!pixel_in(s, x, y) || !pixel_in(s, x + face.cell_width - 1, y + face.cell_height - 1))
    return read;
  const uint32_t first = pixel_at(s, x, y);
  uint32_t other = first;
  for (int gy = 0; gy < face.cell_height; ++gy) {
    for (int gx = 0; gx < face.cell_width; ++gx) {
      const uint32_t p = pixel_at(s, x + gx, y + gy);
      if (p == first || p == other) continue;
      if (other != first) return read;  // three colours: not a glyph
      other = p;
    }
  }
  if (other == first) {
    if (background && *background != first) return read;
    read = {true, ' ', first, first};
    return read;
  }
  // The glyph that comes first in the order, either colour its foreground; at one place in the
  // order the first colour's is taken first.
  const GlyphIndex& index = glyph_index(face);
  const uint32_t colours[2] = {first, other};
  int best_order = 256;
  for (int k = 0; k < 2; ++k) {
    const uint32_t fg = colours[k];
    const uint32_t bg = colours[1 - k];
    if (background && *background != bg) continue;
    const auto found = index.glyphs.find(cell_pixels_of(s, face, x, y, fg));
    if (found == index.glyphs.end() || order_of_glyph(found->second) >= best_order) continue;
    best_order = order_of_glyph(found->second);
    read = {true, found->second, fg, bg};
  }
  return read;
}

// The cell at (row, column) of the face's grid.
inline CellRead read_cell(const Surface& s, const FontFace& face, int row, int column,
                          std::optional<uint32_t> background = std::nullopt) {
  return read_cell_at_pixel(s, face, column * face.cell_width, row * face.cell_height,
                            background);
}

// The glyphs of `count` cells of one row; CELL_UNREADABLE where a cell matches no glyph.
inline std::string cell_row_text(const Surface& s, const FontFace& face, int row, int column,
                                 int count) {
  std::string text;
  for (int c = 0; c < count; ++c) {
    const CellRead read = read_cell(s, face, row, column + c);
    text.push_back(read.matched ? static_cast<char>(read.glyph) : CELL_UNREADABLE);
  }
  return text;
}

// The glyphs of an area of rows x columns cells, one line per row, each ended by '\n'.
inline std::string cell_rows_text(const Surface& s, const FontFace& face, int row, int column,
                                  int rows, int columns) {
  std::string text;
  for (int r = 0; r < rows; ++r) text += cell_row_text(s, face, row + r, column, columns) + '\n';
  return text;
}

// Where a text is written in a face at any pixel place (not only on the face's grid) inside the
// box left..right x top..bottom (exclusive), in one colour over any other: its top-left pixel,
// or none. For texts placed by pixels, as windows in a smaller face place theirs.
inline std::optional<std::pair<int, int>> find_text_pixel(const Surface& s, const FontFace& face,
                                                          const std::string& text, int left,
                                                          int top, int right, int bottom) {
  using namespace cell_reader_detail;
  if (text.empty() || face.cell_width <= 0) return std::nullopt;
  // The first set pixel of the first glyph gives the text's colour at each place tried.
  int ink_x = -1, ink_y = -1;
  const uint8_t first = static_cast<uint8_t>(text[0]);
  for (int gy = 0; gy < face.cell_height && ink_x < 0; ++gy)
    for (int gx = 0; gx < face.cell_width && ink_x < 0; ++gx)
      if (font_glyph_pixel(face, first, gx, gy)) {
        ink_x = gx;
        ink_y = gy;
      }
  if (ink_x < 0) return std::nullopt;
  const int width = static_cast<int>(text.size()) * face.cell_width;
  for (int y = std::max(0, top); y + face.cell_height <= std::min(bottom, s.height); ++y)
    for (int x = std::max(0, left); x + width <= std::min(right, s.width); ++x) {
      const uint32_t ink = pixel_at(s, x + ink_x, y + ink_y);
      bool all = true;
      for (size_t i = 0; i < text.size() && all; ++i)
        all = glyph_fits(s, face, x + static_cast<int>(i) * face.cell_width, y,
                         static_cast<uint8_t>(text[i]), ink);
      if (all) return std::pair{x, y};
    }
  return std::nullopt;
}
