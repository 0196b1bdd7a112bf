// The whole program run headless to judge its screens: a script's snapshots compared pixel by
// pixel and cell by cell in every face of the interface font, a difference named by its rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_library.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

// The faces a dump reads the cells in: the roles of the display mode in use.
inline const char* const SCREEN_FACES[] = {"normal", "menu", "small", "tiny"};

// Client pixels of the page tabs and of places where the pointer rests on no control, in the
// runner's 1024 x 768 window.
struct PagePlace {
  int tab_x, tab_y;
  int rest_x, rest_y;
};
constexpr PagePlace PAGE_PLACES[] = {
    {185, 31, 700, 120},   // Job setup
    {319, 31, 700, 600},   // Engraving list
    {444, 31, 400, 400},   // Drawing
    {539, 31, 400, 400},   // 3-D view
    {649, 31, 600, 600},   // NC program
    {764, 31, 900, 600},   // Utilities
};

// The steps that snap the screen as NAME (a picture and, with `dumps`, a dump in every face)
// with the pointer at rest on `page`, after the timer had time to settle hover and blink.
inline std::string snap_steps(const std::string& name, int page, bool dumps = true) {
  const PagePlace& p = PAGE_PLACES[page];
  std::string s = "move " + std::to_string(p.rest_x) + " " + std::to_string(p.rest_y) +
                  "\nwait 600\npng " + name + "\n";
  if (dumps)
    for (const char* face : SCREEN_FACES) s += "dump " + name + "-" + face + " " + face + "\n";
  return s;
}

// The steps that leave `page` for another page and come back to a fresh draw of it. The draw
// starts where the cycles of the frames' looks and the blinks start (sync), as a way out that
// is compared with it must, after its own sync.
inline std::string fresh_draw_steps(int page) {
  const PagePlace& away = PAGE_PLACES[page == 2 ? 0 : 2];
  const PagePlace& back = PAGE_PLACES[page];
  return "click " + std::to_string(away.tab_x) + " " + std::to_string(away.tab_y) +
         "\nwait 600\nsync\nclick " + std::to_string(back.tab_x) + " " +
         std::to_string(back.tab_y) + "\n";
}

inline bool load_png(const std::filesystem::path& path, ImageDescriptor* image) {
  ImageInfo info;
  return image_png_info(path.string().c_str(), &info) == IMAGE_OK &&
         image_alloc(image, info.width, info.height, info.bits) == IMAGE_OK &&
         image_load_png(path.string().c_str(), image) == IMAGE_OK;
}

// The pixel rows where two pictures differ, as "a-b" spans; "" when they are alike, a reason
// when either cannot be read.
inline std::string differing_pixel_rows(const std::filesystem::path& a,
                                        const std::filesystem::path& b) {
  ImageDescriptor first, second;
  if (!load_png(a, &first) || !load_png(b, &second))
    return "cannot read the pictures: " + g_image_library.error;
  const ImagePixels& p = *first.image;
  const ImagePixels& q = *second.image;
  if (p.width != q.width || p.height != q.height || p.bits != q.bits) return "sizes differ";
  std::ostringstream spans;
  int start = -1;
  for (int y = 0; y <= p.height; ++y) {
    // Rows are stored bottom first.
    const bool differs =
        y < p.height &&
        std::memcmp(&p.rows[static_cast<size_t>(p.height - 1 - y) * p.row_bytes],
                    &q.rows[static_cast<size_t>(p.height - 1 - y) * q.row_bytes],
                    static_cast<size_t>(p.row_bytes)) != 0;
    if (differs && start < 0) start = y;
    if (!differs && start >= 0) {
      spans << (spans.tellp() > 0 ? ", " : "") << start << "-" << y - 1;
      start = -1;
    }
  }
  image_free(&first);
  image_free(&second);
  return spans.str();
}

// The rows of two dumps that differ, each as "row N: <first> | <second>", at most `most`.
inline std::string differing_dump_rows(const std::string& a, const std::string& b, int most = 8) {
  std::istringstream first(a), second(b);
  std::string x, y, out;
  int shown = 0;
  for (int row = 0; (std::getline(first, x) ? 1 : 0) | (std::getline(second, y) ? 1 : 0); ++row) {
    if (x != y && shown++ < most)
      out += "  row " + std::to_string(row) + ": \"" + x + "\"\n     fresh: \"" + y + "\"\n";
    x.clear();
    y.clear();
  }
  return out;
}

// What differs between snapshots `seen` and `fresh` of a run's folder: "" when the pictures are
// alike, else the pixel rows and, face by face, the cell rows.
inline std::string compare_snapshots(const std::filesystem::path& folder, const std::string& seen,
                                     const std::string& fresh) {
  const std::string pixels =
      differing_pixel_rows(folder / (seen + ".png"), folder / (fresh + ".png"));
  if (pixels.empty()) return "";
  std::string report = "pixel rows " + pixels + "\n";
  for (const char* face : SCREEN_FACES) {
    const std::string rows =
        differing_dump_rows(read_file_bytes((folder / (seen + "-" + face + ".txt")).string()),
                            read_file_bytes((folder / (fresh + "-" + face + ".txt")).string()));
    if (!rows.empty()) report += std::string(" cells in the ") + face + " face:\n" + rows;
  }
  return report;
}

// The colour (0xRRGGBB) of pixel (x, y) of a picture read from a PNG.
inline uint32_t picture_pixel(const ImagePixels& p, int x, int y) {
  // Rows are stored bottom first, each pixel as blue, green, red.
  const uint8_t* row = &p.rows[static_cast<size_t>(p.height - 1 - y) * p.row_bytes];
  return (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
}

// The pixels of a picture inside [left, right) x [top, bottom) whose colour (0xRRGGBB) differs
// from `rgb`; -1 when the picture cannot be read.
inline int pixels_unlike(const std::filesystem::path& png, int left, int top, int right,
                         int bottom, uint32_t rgb) {
  ImageDescriptor image;
  if (!load_png(png, &image)) return -1;
  const ImagePixels& p = *image.image;
  int unlike = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = left; x < right && x < p.width; ++x)
      if (picture_pixel(p, x, y) != rgb) ++unlike;
  image_free(&image);
  return unlike;
}

// The first and last pixel rows, from `top` down, that hold a pixel of colour `rgb` (0xRRGGBB);
// {-1, -1} when none does or the picture cannot be read.
inline std::pair<int, int> rows_holding(const std::filesystem::path& png, uint32_t rgb, int top) {
  ImageDescriptor image;
  if (!load_png(png, &image)) return {-1, -1};
  const ImagePixels& p = *image.image;
  std::pair<int, int> rows{-1, -1};
  for (int y = top; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (picture_pixel(p, x, y) != rgb) continue;
      if (rows.first < 0) rows.first = y;
      rows.second = y;
      break;
    }
  }
  image_free(&image);
  return rows;
}
