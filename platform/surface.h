// The framebuffer every drawing operation writes to and every backend presents:
// 32-bit pixels 0x00RRGGBB, row-major, top row first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Where a surface may have been drawn on since its owner last knew it blank: a bit for each run
// of INK_RUN_PIXELS pixels of a row, set by every canvas operation over the pixels it may
// change. An owner that reads the surface back (the printer's bands) passes over the runs no
// operation reached without reading their pixels.
inline constexpr int INK_RUN_SHIFT = 6;
inline constexpr int INK_RUN_PIXELS = 1 << INK_RUN_SHIFT;
struct InkMap {
  int width = 0;   // pixels
  int height = 0;  // rows
  size_t words_per_row = 0;
  std::vector<uint64_t> marks;  // rows top first; bit k of word w: run 64 w + k
};

// Every mark cleared, for a blank surface of this size.
inline void clear_ink_map(InkMap* map, int width, int height) {
  map->width = std::max(width, 0);
  map->height = std::max(height, 0);
  const size_t runs = (static_cast<size_t>(map->width) + INK_RUN_PIXELS - 1) >> INK_RUN_SHIFT;
  map->words_per_row = (runs + 63) / 64;
  map->marks.assign(map->words_per_row * static_cast<size_t>(map->height), 0);
}

// Marks the pixels [left, right) x [top, bottom), cut to the map.
inline void mark_ink(InkMap* map, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, map->width);
  bottom = std::min<int64_t>(bottom, map->height);
  if (left >= right || top >= bottom) return;
  const size_t first = static_cast<size_t>(left) >> INK_RUN_SHIFT;
  const size_t last = static_cast<size_t>(right - 1) >> INK_RUN_SHIFT;
  for (int64_t y = top; y < bottom; ++y) {
    uint64_t* row = map->marks.data() + map->words_per_row * static_cast<size_t>(y);
    for (size_t run = first; run <= last; ++run) row[run >> 6] |= uint64_t{1} << (run & 63);
  }
}

// Whether run `run` (of INK_RUN_PIXELS pixels) of row y was marked.
inline bool ink_marked(const InkMap& map, int y, size_t run) {
  return (map.marks[map.words_per_row * static_cast<size_t>(y) + (run >> 6)] >> (run & 63)) & 1;
}

struct Surface {
  int width = 0;                 // pixels
  int height = 0;                // pixels
  std::vector<uint32_t> pixels;  // width * height, 0x00RRGGBB
  // The owner's record of where the canvas drew, or null when none is kept.
  InkMap* ink = nullptr;
};

inline void surface_resize(Surface* surface, int width, int height) {
  surface->width = width;
  surface->height = height;
  surface->pixels.assign(static_cast<size_t>(width) * height, 0);
}
