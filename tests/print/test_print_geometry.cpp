// The printer's page in device pixels, the tiles and bands of the window-image printer, and a
// window image printed into a PDF file read back by poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/print/print_work.h"
#include "platform/canvas.h"
#include "platform/headless.h"
#include "platform/printing.h"
#include "print/page_geometry.h"
#include "print/window_image.h"
#include "tests/print/print_judges.h"
#include "tests/support/test_folder.h"

namespace {

struct GeometryCase {
  const char* name;
  PrintDeviceCaps device;
  int margin, usable_width, usable_height, origin_x, origin_y;
};

PrintDeviceCaps device(int offset_x, int offset_y, int paper_w, int paper_h, int printable_w,
                       int printable_h) {
  PrintDeviceCaps caps;
  caps.offset_x = offset_x;
  caps.offset_y = offset_y;
  caps.paper_width = paper_w;
  caps.paper_height = paper_h;
  caps.printable_width = printable_w;
  caps.printable_height = printable_h;
  return caps;
}

TEST(PageGeometry, UniformMarginCentresTheUsableArea) {
  const GeometryCase cases[] = {
      // Offsets 50/60, right and bottom margins 40/70: the largest margin goes all round.
      {"offsets 50/60, margins 40/70", device(50, 60, 2550, 3300, 2460, 3170), 70, 2410, 3160,
       20, 10},
      {"no unprintable border", device(0, 0, 2480, 3508, 2480, 3508), 0, 2480, 3508, 0, 0},
      // A device that reports no paper size has only its offsets as border.
      {"paper size 0", device(30, 20, 0, 0, 2400, 3200), 30, 2340, 3140, 0, 10},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterPageGeometry g;
    ASSERT_EQ(get_page_geometry(c.device, &g), 1);
    EXPECT_EQ(g.margin_left, c.margin);
    EXPECT_EQ(g.margin_top, c.margin);
    EXPECT_EQ(g.margin_right, c.margin);
    EXPECT_EQ(g.margin_bottom, c.margin);
    EXPECT_EQ(g.usable_width, c.usable_width);
    EXPECT_EQ(g.usable_height, c.usable_height);
    EXPECT_EQ(g.origin_x, c.origin_x);
    EXPECT_EQ(g.origin_y, c.origin_y);
  }
  EXPECT_EQ(get_page_geometry(PrintDeviceCaps{}, nullptr), 0);
}

TEST(PageGeometry, PaperNames) {
  struct Case {
    const char* name;
    int width_mm, height_mm;
  } cases[] = {{"A4", 210, 297}, {"a4", 210, 297}, {"Letter", 215, 279}, {"LEGAL", 215, 355},
               {"A3", 297, 420}, {"B4", 257, 364}, {"A5", 148, 210}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintPaper* paper = find_print_paper(c.name);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->width_mm, c.width_mm);
    EXPECT_EQ(paper->height_mm, c.height_mm);
  }
  EXPECT_EQ(find_print_paper("Foolscap"), nullptr);
  EXPECT_STREQ(print_papers()[0].name, "A4");
}

TEST(PageGeometry, ThePdfFileIsThePaperAt300Dpi) {
  struct Case {
    const char* paper;
    bool landscape;
    int width, height;
  } cases[] = {{"A4", false, 2480, 3508}, {"A4", true, 3508, 2480}, {"Letter", false, 2539, 3295}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    PrintSetup setup;
    setup.paper = c.paper;
    setup.landscape = c.landscape;
    PrintDeviceCaps caps;
    std::string error;
    ASSERT_TRUE(print_measure(setup, &caps, &error)) << error;
    EXPECT_EQ(caps.dpi_x, 300);
    EXPECT_EQ(caps.paper_width, c.width);
    EXPECT_EQ(caps.paper_height, c.height);
    EXPECT_EQ(caps.printable_width, c.width);
    EXPECT_EQ(caps.offset_x, 0);
  }
  PrintSetup unknown;
  unknown.paper = "Foolscap";
  PrintDeviceCaps caps;
  std::string error;
  EXPECT_FALSE(print_measure(unknown, &caps, &error));
  EXPECT_NE(error.find("Foolscap"), std::string::npos);
}

// ---- Tiles --------------------------------------------------------------------------------------

TEST(PrintTiles, BandHeightOnPrintersThatTakeSmallBitmapsOnly) {
  // A 1024-pixel screen: 3,072 bytes a 24-bit row, 65,503 / 3,072 = 21 rows.
  EXPECT_EQ(print_tile_height(1024, 768, false), 21);
  EXPECT_EQ(print_tile_height(1024, 768, true), 768);
  EXPECT_EQ(print_tile_height(1023, 768, false), 21);  // 3,069 padded to 3,072
  EXPECT_EQ(print_tile_height(30000, 768, false), 1);  // never below one row
}

struct Visit {
  std::vector<PrintRect> tiles;
  std::vector<int> indexes;
  int stop_after = 0;
};

int record_tile(PrintTileWalk* walk) {
  auto* visit = static_cast<Visit*>(walk->object);
  visit->tiles.push_back(walk->tile);
  visit->indexes.push_back(walk->index);
  return visit->stop_after == 0 || walk->index < visit->stop_after;
}

TEST(PrintTiles, RowsThenColumnsTheLastOnesClipped) {
  Visit visit;
  ASSERT_EQ(for_each_print_tile(10, 20, 260, 120, 100, 60, record_tile, &visit), 1);
  const std::vector<PrintRect> expected = {{10, 20, 110, 80},   {110, 20, 210, 80},
                                           {210, 20, 260, 80},  {10, 80, 110, 120},
                                           {110, 80, 210, 120}, {210, 80, 260, 120}};
  ASSERT_EQ(visit.tiles.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(visit.tiles[i].left, expected[i].left);
    EXPECT_EQ(visit.tiles[i].top, expected[i].top);
    EXPECT_EQ(visit.tiles[i].right, expected[i].right);
    EXPECT_EQ(visit.tiles[i].bottom, expected[i].bottom);
    EXPECT_EQ(visit.indexes[i], static_cast<int>(i) + 1);
  }
  PrintTileWalk walk;
  ASSERT_EQ(count_print_tiles(10, 20, 260, 120, 100, 60, &walk), 1);
  EXPECT_EQ(walk.count, 6);
}

TEST(PrintTiles, UnusableArgumentsAndAStoppingCallback) {
  Visit visit;
  EXPECT_EQ(for_each_print_tile(0, 0, 100, 100, 0, 10, record_tile, &visit), 0);
  EXPECT_EQ(for_each_print_tile(100, 0, 0, 100, 10, 10, record_tile, &visit), 0);
  EXPECT_EQ(for_each_print_tile(0, 0, 100, 100, 10, 10, nullptr, &visit), 0);
  EXPECT_TRUE(visit.tiles.empty());
  visit.stop_after = 2;
  EXPECT_EQ(for_each_print_tile(0, 0, 100, 100, 10, 10, record_tile, &visit), 0);
  EXPECT_EQ(visit.tiles.size(), 2u);
  PrintTileWalk walk;
  ASSERT_EQ(count_print_tiles(0, 0, 0, 0, 10, 10, &walk), 1);
  EXPECT_EQ(walk.count, 0);
}

// ---- Bands ----------------------------------------------------------------------------------------

Surface band_of_colours(int colours, int width = 40, int height = 10) {
  Surface s;
  surface_resize(&s, width, height);
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    s.pixels[i] = static_cast<uint32_t>((i % colours) * 0x010305u) & 0xFFFFFFu;
  }
  return s;
}

TEST(PrintBands, DepthIsTheSmallestThatHoldsTheColours) {
  struct Case {
    int colours, depth;
  } cases[] = {{1, 1}, {2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8}, {257, 24}, {300, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    const Surface band = band_of_colours(c.colours);
    std::vector<uint32_t> found;
    EXPECT_EQ(count_band_colours(band, &found), std::min(c.colours, 257));
    PackedBand out;
    pack_band(band, band.width, band.height, 1, 1, false, &out);
    EXPECT_EQ(out.bits_per_pixel, c.depth);
    EXPECT_EQ(out.palette.size(), c.depth == 24 ? 0u : static_cast<size_t>(c.colours));
    pack_band(band, band.width, band.height, 1, 1, true, &out);
    EXPECT_EQ(out.bits_per_pixel, 24);
  }
  EXPECT_EQ(band_depth_for_colours(0), 24);
}

TEST(PrintBands, PackedPixelsReadBackNearestNeighbour) {
  // White with a black column at x = 3 and a red pixel: 3 colours, 4 bits; scaled up twice.
  Surface band;
  surface_resize(&band, 8, 2);
  std::fill(band.pixels.begin(), band.pixels.end(), 0xFFFFFFu);
  band.pixels[3] = band.pixels[8 + 3] = 0;
  band.pixels[8 + 6] = 0xFF0000;
  PackedBand out;
  pack_band(band, 16, 4, 0.5L, 0.5L, false, &out);
  ASSERT_EQ(out.bits_per_pixel, 4);
  ASSERT_EQ(out.palette, (std::vector<uint32_t>{0xFFFFFF, 0, 0xFF0000}));
  const size_t stride = 8;  // 16 pixels at 4 bits, padded to 4 bytes
  auto pixel = [&](int x, int y) {
    const uint8_t byte = out.bits[stride * y + x / 2];
    return (x & 1) ? byte & 0xF : byte >> 4;
  };
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int sx = x / 2;
      const int sy = y / 2;
      const int expected = sx == 3 ? 1 : (sx == 6 && sy == 1 ? 2 : 0);
      EXPECT_EQ(pixel(x, y), expected) << x << "," << y;
    }
  }
  // Two colours pack from the high bit down.
  Surface two;
  surface_resize(&two, 9, 1);
  std::fill(two.pixels.begin(), two.pixels.end(), 0xFFFFFFu);
  two.pixels[0] = two.pixels[8] = 0;
  pack_band(two, 9, 1, 1, 1, false, &out);
  ASSERT_EQ(out.bits_per_pixel, 1);
  EXPECT_EQ(out.palette, (std::vector<uint32_t>{0, 0xFFFFFF}));
  EXPECT_EQ(out.bits[0], 0x7F);
  EXPECT_EQ(out.bits[1], 0x00);
}

TEST(PrintBands, AThirdColourMetAwayFromTheSecondStillTakesTheBandPastOneBit) {
  // White paper with a black line, and further on a red one that shares no eight pixels with
  // the black: the band holds three colours however far apart they lie, and each pixel reads
  // back as its own colour (a one-bit band would print the black line red).
  struct Case {
    const char* name;
    int width, height;
    int black_x, black_y, red_x, red_y;
  } cases[] = {{"later in the row", 40, 2, 2, 0, 20, 0},
               {"in a later row", 40, 3, 9, 0, 33, 2},
               {"in the row's last part byte", 21, 2, 1, 0, 19, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface band;
    surface_resize(&band, c.width, c.height);
    std::fill(band.pixels.begin(), band.pixels.end(), 0xFFFFFFu);
    band.pixels[static_cast<size_t>(c.black_y) * c.width + c.black_x] = 0;
    band.pixels[static_cast<size_t>(c.red_y) * c.width + c.red_x] = 0xFF0000;
    PackedBand out;
    pack_band(band, c.width, c.height, 1, 1, false, &out);
    ASSERT_EQ(out.bits_per_pixel, 4);
    ASSERT_EQ(out.palette, (std::vector<uint32_t>{0xFFFFFF, 0, 0xFF0000}));
    const size_t stride = (static_cast<size_t>(c.width) * 4 + 31) / 32 * 4;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint8_t byte = out.bits[stride * y + x / 2];
        const int index = (x & 1) ? byte & 0xF : byte >> 4;
        ASSERT_LT(static_cast<size_t>(index), out.palette.size());
        EXPECT_EQ(out.palette[index], band.pixels[static_cast<size_t>(y) * c.width + x])
            << x << "," << y;
      }
    }
  }
}

TEST(PrintBands, PixelsReadInPlaceInALargerPicturePackAsTheirCopy) {
  // A band cut from the middle of a wider and taller picture (rows 40 pixels apart) packs as the
  // same pixels copied out: two colours a bit a pixel, more through the palette; also at a
  // width that leaves part of a byte.
  struct Case {
    const char* name;
    int colours, width, height;
  } cases[] = {{"white and black", 2, 21, 7}, {"one colour", 1, 16, 3},
               {"four colours", 4, 19, 5}, {"black first", 2, 8, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface whole;
    surface_resize(&whole, 40, 12);
    const uint32_t palette[4] = {0xFFFFFF, 0, 0xFF0000, 0x00FF00};
    for (int y = 0; y < whole.height; ++y) {
      for (int x = 0; x < whole.width; ++x) {
        const int k = (x * 7 + y * 3) % 11 == 0 ? 1 : ((x + y) % 9 == 0 ? 2 : ((x * y) % 13 == 5 ? 3 : 0));
        whole.pixels[static_cast<size_t>(y) * whole.width + x] =
            palette[std::string_view(c.name) == "black first" ? 1 - std::min(k, 1) : k % c.colours];
      }
    }
    const int left = 5, top = 3;
    Surface copy;
    surface_resize(&copy, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        copy.pixels[static_cast<size_t>(y) * c.width + x] =
            whole.pixels[static_cast<size_t>(y + top) * whole.width + x + left];
    const BandPixels view{whole.pixels.data() + static_cast<size_t>(top) * whole.width + left,
                          c.width, c.height, static_cast<size_t>(whole.width)};
    PackedBand from_view, from_copy;
    pack_band(view, c.width, c.height, 1, 1, false, &from_view);
    pack_band(copy, c.width, c.height, 1, 1, false, &from_copy);
    std::vector<uint32_t> found;
    EXPECT_EQ(count_band_colours(view, &found), count_band_colours(copy, &found));
    EXPECT_EQ(from_view.bits_per_pixel, band_depth_for_colours(count_band_colours(copy, &found)));
    EXPECT_EQ(from_view.bits_per_pixel, from_copy.bits_per_pixel);
    EXPECT_EQ(from_view.palette, from_copy.palette);
    EXPECT_EQ(from_view.bits, from_copy.bits);
    // Read back: each pixel's palette colour is the picture's.
    if (from_view.bits_per_pixel == 1) {
      const size_t stride = (static_cast<size_t>(c.width) + 31) / 32 * 4;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const int bit = (from_view.bits[stride * y + x / 8] >> (7 - x % 8)) & 1;
          ASSERT_LT(static_cast<size_t>(bit), from_view.palette.size());
          EXPECT_EQ(from_view.palette[bit], copy.pixels[static_cast<size_t>(y) * c.width + x])
              << x << "," << y;
        }
        // The row's padding is clear.
        for (size_t b = (static_cast<size_t>(c.width) + 7) / 8; b < stride; ++b)
          EXPECT_EQ(from_view.bits[stride * y + b], 0) << y;
      }
    }
  }
}

// A band read where the window drew it, passing over the runs its surface's ink map leaves
// unmarked, packs to the same bits and palette as the band read pixel by pixel: seeded drawings
// of one to three colours (ink first or paper first), bands at any column of the surface and of
// any width, the drawing in runs at either end of a byte.
TEST(PrintBands, ABandPassedOverWhereNothingWasDrawnPacksAsOneReadWhole) {
  uint64_t seed = 4099;
  const auto below = [&](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
  };
  const uint32_t inks[] = {0x000000, 0xFF0000, 0x00FF00};
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Surface piece;
    surface_resize(&piece, 70 + below(260), 1 + below(6));
    std::fill(piece.pixels.begin(), piece.pixels.end(), 0xFFFFFFu);
    InkMap ink;
    clear_ink_map(&ink, piece.width, piece.height);
    piece.ink = &ink;
    Canvas canvas;
    canvas_init(&canvas, &piece);
    const int colours = 1 + below(3);
    for (int k = below(5); k > 0; --k) {
      canvas.pen = {inks[below(colours)], 1, CANVAS_PEN_SOLID, 0};
      const int x = below(piece.width), y = below(piece.height);
      canvas_draw_line(&canvas, x, y, x + below(40) - 20, y + below(3));
    }
    if (below(4) == 0) canvas_set_pixel(&canvas, 0, 0, inks[below(colours)]);
    const int left = below(piece.width - 1);
    const int width = 1 + below(piece.width - left);
    const BandPixels whole{piece.pixels.data() + left, width, piece.height,
                           static_cast<size_t>(piece.width)};
    BandPixels marked = whole;
    marked.ink = &ink;
    marked.ink_left = left;
    for (const int packed_width : {width, std::max(width - 1, 1)}) {
      PackedBand read, passed;
      pack_band(whole, packed_width, piece.height, 1, 1, false, &read);
      pack_band(marked, packed_width, piece.height, 1, 1, false, &passed);
      ASSERT_EQ(passed.bits_per_pixel, read.bits_per_pixel) << "left " << left << " width " << width;
      ASSERT_EQ(passed.palette, read.palette) << "left " << left << " width " << width;
      ASSERT_EQ(passed.bits, read.bits) << "left " << left << " width " << width;
    }
  }
}

// A band packed from strips of its rows, each read as it is painted, packs to the bits and
// palette of the band read whole, and each strip's packed pixels go back to the background:
// seeded bands of one colour to more than 256 (across every depth), ink at random places or only
// in the columns and rows past the packed ones, the first pixel ink or paper, read pixel by pixel
// or passed over where the ink map leaves a run unmarked, in strips of any height.
TEST(PrintBands, ABandPackedInStripsPacksAsTheBandReadWhole) {
  uint64_t seed = 6151;
  const auto below = [&](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
  };
  const int palette_sizes[] = {1, 2, 3, 16, 17, 40, 256, 257, 300};
  for (int round = 0; round < 600; ++round) {
    Surface band;
    surface_resize(&band, 2 + below(150), 2 + below(40));
    const int width = band.width - below(2), height = band.height - below(2);
    const int colours = palette_sizes[below(9)];
    // Past paper and one ink, the colours only off the packing.
    const bool past_only = below(4) == 0;
    const bool inked = below(2) == 0;
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << band.width << " x "
                                    << band.height << " packed " << width << " x " << height
                                    << ", " << colours << " colours"
                                    << (past_only ? ", past the packing" : "")
                                    << (inked ? ", ink map" : ""));
    std::fill(band.pixels.begin(), band.pixels.end(), 0xFFFFFFu);
    InkMap ink;
    clear_ink_map(&ink, band.width, band.height);
    // (Some past the 24 bits of a colour, which the packing leaves out.)
    const auto colour = [&](int k) {
      return k == 0 ? 0u : static_cast<uint32_t>(k * 0x010203 + 7);
    };
    const int density = 1 + below(60);
    for (int y = 0; y < band.height; ++y) {
      for (int x = 0; x < band.width; ++x) {
        if (below(100) >= density) continue;
        const bool past = x >= width || y >= height;
        const int k = past_only && !past ? 0 : below(colours);
        band.pixels[static_cast<size_t>(y) * band.width + x] = colour(k);
        mark_ink(&ink, x, y, x + 1, y + 1);
      }
    }
    if (past_only && below(2) == 0) {  // and a colour more met late in the packing
      const int x = below(width);
      band.pixels[static_cast<size_t>(height - 1) * band.width + x] = colour(colours - 1);
      mark_ink(&ink, x, height - 1, x + 1, height);
    }
    if (below(3) == 0) band.pixels[0] = colour(below(colours));
    mark_ink(&ink, 0, 0, 1, 1);
    BandPixels whole = band_pixels_of(band);
    if (inked) whole.ink = &ink;
    PackedBand read;
    pack_band(whole, width, height, 1, 1, false, &read);

    Surface cleared = band;
    PackedBand stripped;
    BandStripPacking packing;
    // Kept from band to band, as the printer keeps it: a band packed before leaves nothing.
    begin_band_strips(&packing, 9, 9, 8, 8, &stripped);
    const std::vector<uint32_t> other(81, 0x123456u);
    pack_band_strip(&packing, BandPixels{other.data(), 9, 9, 9});
    end_band_strips(&packing);
    begin_band_strips(&packing, band.width, band.height, width, height, &stripped);
    const int most = 1 + below(band.height);
    for (int top = 0; top < band.height;) {
      const int rows = std::min(1 + below(most), band.height - top);
      BandPixels strip = whole;
      strip.pixels = band.pixels.data() + static_cast<size_t>(top) * band.width;
      strip.height = rows;
      strip.ink_top = top;
      pack_band_strip(&packing, strip);
      clear_packed_strip(cleared.pixels.data() + static_cast<size_t>(top) * band.width, strip,
                         packing, 0xFFFFFF);
      top += rows;
    }
    end_band_strips(&packing);
    ASSERT_EQ(stripped.bits_per_pixel, read.bits_per_pixel);
    ASSERT_EQ(stripped.width, read.width);
    ASSERT_EQ(stripped.height, read.height);
    ASSERT_EQ(stripped.palette, read.palette);
    ASSERT_EQ(stripped.bits, read.bits);
    for (int y = 0; y < band.height; ++y) {
      for (int x = 0; x < band.width; ++x) {
        const size_t i = static_cast<size_t>(y) * band.width + x;
        ASSERT_EQ(cleared.pixels[i], x < width && y < height ? 0xFFFFFFu : band.pixels[i])
            << x << "," << y;
      }
    }
  }
}

// The colour a packed band holds at pixel (x, y), read as a printer reads it.
uint32_t packed_colour(const PackedBand& band, int x, int y) {
  const size_t stride = (static_cast<size_t>(band.width) * band.bits_per_pixel + 31) / 32 * 4;
  const uint8_t* row = band.bits.data() + stride * y;
  if (band.bits_per_pixel == 24)
    return static_cast<uint32_t>(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
  const int per_byte = 8 / band.bits_per_pixel;
  const int shift = 8 - band.bits_per_pixel * (x % per_byte + 1);
  const size_t index = (row[x / per_byte] >> shift) & ((1u << band.bits_per_pixel) - 1);
  return index < band.palette.size() ? band.palette[index] : 0xDEADBEEFu;
}

// The distinct colours of pixels [0, width) x [0, height) in order of first appearance.
std::vector<uint32_t> colours_in_order(const Surface& band, int width, int height) {
  std::vector<uint32_t> found;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = band.pixels[static_cast<size_t>(y) * band.width + x] & 0xFFFFFFu;
      if (std::find(found.begin(), found.end(), colour) == found.end()) found.push_back(colour);
    }
  return found;
}

// Every band, packed pixel for pixel or resampled up or down (nearest neighbour), at any depth or
// at true colour, reads back pixel for pixel as the band's pixel under it; the palette is the
// band's colours in order of first appearance (a bit a pixel: the packed pixels' two), the depth
// the smallest that holds them, and the rows' padding is clear. Seeded bands of one colour to
// more than 256, packed into memory kept from the band before, as the printer keeps it.
TEST(PrintBands, APackedBandReadsBackAsTheBandUnderEachPixel) {
  uint64_t seed = 9173;
  const auto below = [&](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
  };
  const int palette_sizes[] = {1, 2, 3, 16, 17, 256, 257, 300};
  const long double inverses[] = {1, 1, 0.5L, 2, 1.37L, 0.73L, 3};
  PackedBand out;
  for (int round = 0; round < 500; ++round) {
    Surface band;
    surface_resize(&band, 1 + below(70), 1 + below(24));
    const long double inverse_x = inverses[below(7)];
    const long double inverse_y = below(2) == 0 ? inverse_x : inverses[below(7)];
    const int width = below(2) == 0 ? std::max(band.width - below(2), 1) : 1 + below(90);
    const int height = below(2) == 0 ? std::max(band.height - below(2), 1) : 1 + below(30);
    const int colours = palette_sizes[below(8)];
    const bool true_colour = below(6) == 0;
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << band.width << " x "
                                    << band.height << " packed " << width << " x " << height
                                    << " at " << static_cast<double>(inverse_x) << ", "
                                    << static_cast<double>(inverse_y) << ", " << colours
                                    << " colours" << (true_colour ? ", true colour" : ""));
    const int density = 1 + below(100);
    for (uint32_t& pixel : band.pixels) {
      const int k = below(100) < density ? below(colours) : 0;
      // (Some past the 24 bits of a colour, which the packing leaves out.)
      pixel = (k == 0 ? 0xFFFFFFu : static_cast<uint32_t>(k * 0x010203 + 7)) |
              (below(3) == 0 ? 0x5A000000u : 0u);
    }
    pack_band(band, width, height, inverse_x, inverse_y, true_colour, &out);
    ASSERT_EQ(out.width, width);
    ASSERT_EQ(out.height, height);
    const bool pixel_for_pixel =
        inverse_x == 1 && inverse_y == 1 && width <= band.width && height <= band.height;
    const std::vector<uint32_t> packed_colours = colours_in_order(band, width, height);
    std::vector<uint32_t> palette = colours_in_order(band, band.width, band.height);
    if (pixel_for_pixel && packed_colours.size() <= 2) palette = packed_colours;
    const int depth = true_colour ? 24 : band_depth_for_colours(static_cast<int>(palette.size()));
    ASSERT_EQ(out.bits_per_pixel, depth);
    if (depth == 24) palette.clear();
    ASSERT_EQ(out.palette, palette);
    const size_t stride = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
    ASSERT_EQ(out.bits.size(), stride * height);
    for (int y = 0; y < height; ++y) {
      const int source_y = std::min(static_cast<int>(y * inverse_y), band.height - 1);
      for (int x = 0; x < width; ++x) {
        const int source_x = std::min(static_cast<int>(x * inverse_x), band.width - 1);
        ASSERT_EQ(packed_colour(out, x, y),
                  band.pixels[static_cast<size_t>(source_y) * band.width + source_x] & 0xFFFFFFu)
            << x << "," << y;
      }
      // The row's padding is clear, to the last bit.
      const size_t used_bits = static_cast<size_t>(width) * depth;
      const uint8_t* row = out.bits.data() + stride * y;
      if (used_bits % 8 != 0) {
        ASSERT_EQ(row[used_bits / 8] & (0xFFu >> used_bits % 8), 0u) << y;
      }
      for (size_t b = (used_bits + 7) / 8; b < stride; ++b) ASSERT_EQ(row[b], 0) << y;
    }
  }
}

TEST(PrintBands, APackedBandIsMadeBackgroundWhereItWasPackedOnly) {
  // The tile's pixels (all but the band's last column and row) go back to the background after
  // packing, whatever the packing's depth; the last column and row are left to the next band.
  struct Case {
    const char* name;
    uint32_t colours[3];
  } cases[] = {{"ink on white", {0xFFFFFF, 0, 0}},
               {"ink first, then white", {0, 0xFFFFFF, 0}},
               {"two inks, no white", {0xFF0000, 0, 0xFF0000}},
               {"three colours", {0xFFFFFF, 0, 0x00FF00}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface band;
    surface_resize(&band, 21, 5);
    for (size_t i = 0; i < band.pixels.size(); ++i) band.pixels[i] = c.colours[(i * 7 % 5) % 3];
    const Surface before = band;
    PackedBand out;
    pack_band(band, band.width - 1, band.height - 1, 1, 1, false, &out);
    clear_packed_band(band.pixels.data(), band_pixels_of(band), out, 0xFFFFFF);
    for (int y = 0; y < band.height; ++y) {
      for (int x = 0; x < band.width; ++x) {
        const size_t i = static_cast<size_t>(y) * band.width + x;
        const bool packed = x < band.width - 1 && y < band.height - 1;
        EXPECT_EQ(band.pixels[i], packed ? 0xFFFFFFu : before.pixels[i]) << x << "," << y;
      }
    }
  }
}

// ---- A window image on a PDF page -----------------------------------------------------------------

struct Painter {
  int bands = 0;
  int cancel_after = 0;
  int progress_calls = 0;
};

// A 600 x 400 window: a black frame and a black diagonal on white.
int paint_frame(void* object, PrintBand* band) {
  auto* painter = static_cast<Painter*>(object);
  ++painter->bands;
  Canvas* c = band_canvas(band);
  c->pen.colour = 0;
  c->brush.kind = CANVAS_BRUSH_HOLLOW;
  const int ox = band->origin_x;
  const int oy = band->origin_y;
  canvas_draw_rect(c, {-ox, -oy, 600 - ox, 400 - oy});
  canvas_draw_line(c, -ox, -oy, 600 - ox, 400 - oy);
  return 1;
}

int count_progress(int index, int count, void* object) {
  auto* painter = static_cast<Painter*>(object);
  ++painter->progress_calls;
  EXPECT_LE(index, count);
  return painter->cancel_after == 0 || index < painter->cancel_after;
}

class WindowImage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("window_image");
    // Bands are the screen's size. A window an earlier test of the program left open would make
    // them its size, and the renderer that reads the pages back rounds a band's edge by a pixel
    // one way or the other with its height: the pictures here are laid out for the bands of a
    // run without a window.
    reset_headless();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  PrintJob* begin(const std::string& name) {
    setup_.file_path = (folder_ / name).string();
    std::string error;
    EXPECT_TRUE(print_measure(setup_, &caps_, &error)) << error;
    PrintJob* job = print_begin(setup_, caps_, "window", &error);
    EXPECT_NE(job, nullptr) << error;
    print_begin_page(job);
    return job;
  }

  std::filesystem::path folder_;
  PrintSetup setup_;
  PrintDeviceCaps caps_;
};

TEST_F(WindowImage, BlackOnWhiteGoesOutAsOneBitBandsPixelForPixel) {
  PrintJob* job = begin("frame.pdf");
  const PrintableWindow window{600, 400, 0, 0, 0xFFFFFF};
  Painter painter;
  const PrintRect clip{0, 0, caps_.paper_width, caps_.paper_height};
  // Twice the window's size: 1200 x 800 printer pixels, in bands of the screen's size.
  ASSERT_EQ(print_window_image(&window, job, 100, 100, 1200, 800, clip, WindowPrintOptions{},
                               paint_frame, &painter, count_progress, &painter),
            1);
  std::string error;
  ASSERT_TRUE(print_end(job, &error)) << error;
  EXPECT_GE(painter.bands, 1);
  EXPECT_EQ(painter.progress_calls, painter.bands);
  const std::vector<PdfImage> images = read_pdf_images(setup_.file_path);
  ASSERT_EQ(static_cast<int>(images.size()), painter.bands);
  int covered = 0;
  for (const PdfImage& image : images) {
    EXPECT_EQ(image.colour, "gray");
    EXPECT_EQ(image.bits, 1);
    covered += image.width * image.height;
  }
  EXPECT_EQ(covered, 1200 * 800);
  // Rendered back at the printer's resolution: the frame and the diagonal stand where the
  // window's pixels, doubled, put them; the inside stays white.
  const GreyPage page = render_grey_page(setup_.file_path, 1, 300, (folder_ / "page").string());
  ASSERT_EQ(page.width, caps_.paper_width);
  EXPECT_LT(page.at(101, 101), 128);   // top-left corner of the frame
  // The right edge (window x 599 -> 1298..1299), within the renderer's own pixel.
  EXPECT_LT(std::min(page.at(1298, 500), page.at(1299, 500)), 128);
  EXPECT_GT(page.at(1301, 500), 200);
  EXPECT_LT(page.at(700, 500), 128);   // the diagonal
  EXPECT_GT(page.at(700, 300), 200);   // inside, off the diagonal
  EXPECT_GT(page.at(50, 50), 200);     // outside the destination
}

// A 1200 x 800 window at 1:1: a black frame over its left 1000 pixels and a black diagonal, so
// that one band begins with ink and another with paper.
void draw_frame_and_diagonal(Canvas* c, int ox, int oy) {
  c->pen.colour = 0;
  c->brush.kind = CANVAS_BRUSH_HOLLOW;
  canvas_draw_rect(c, {-ox, -oy, 1000 - ox, 800 - oy});
  canvas_draw_line(c, -ox, -oy, 1200 - ox, 800 - oy);
}

int paint_frame_and_diagonal(void* object, PrintBand* band) {
  ++static_cast<Painter*>(object)->bands;
  draw_frame_and_diagonal(band_canvas(band), band->origin_x, band->origin_y);
  return 1;
}

TEST_F(WindowImage, OnBlankPaperBandsGoOutAsStencilsOfTheSamePixels) {
  // The same window printed as pictures painted whole and, on blank paper, as stencils of its
  // ink: the same bands, one bit a pixel, the same ink pixel for pixel.
  std::vector<std::vector<PdfBitPicture>> printed;
  for (const bool on_paper : {false, true}) {
    SCOPED_TRACE(on_paper);
    const std::string name = on_paper ? "stencils.pdf" : "pictures.pdf";
    PrintJob* job = begin(name);
    const PrintableWindow window{1200, 800, 0, 0, 0xFFFFFF, on_paper};
    Painter painter;
    const PrintRect clip{0, 0, caps_.paper_width, caps_.paper_height};
    ASSERT_EQ(print_window_image(&window, job, 100, 100, 1200, 800, clip, WindowPrintOptions{},
                                 paint_frame_and_diagonal, &painter, nullptr, nullptr),
              1);
    std::string error;
    ASSERT_TRUE(print_end(job, &error)) << error;
    const std::vector<PdfImage> images = read_pdf_images(setup_.file_path);
    ASSERT_EQ(static_cast<int>(images.size()), painter.bands);
    for (const PdfImage& image : images) {
      EXPECT_EQ(image.bits, 1);
      EXPECT_EQ(image.type, on_paper ? "stencil" : "image");
    }
    printed.push_back(read_pdf_bit_pictures(setup_.file_path, 1, (folder_ / name).string()));
    ASSERT_EQ(printed.back().size(), images.size());
    // Rendered back: the frame's corner, the diagonal, paper inside and outside.
    const GreyPage page = render_grey_page(setup_.file_path, 1, 300, (folder_ / "page").string());
    EXPECT_LT(page.at(101, 101), 128);
    EXPECT_LT(page.at(700, 500), 128);
    EXPECT_GT(page.at(700, 300), 200);
    EXPECT_GT(page.at(50, 50), 200);
  }
  ASSERT_EQ(printed[0].size(), printed[1].size());
  int ink = 0;
  for (size_t i = 0; i < printed[0].size(); ++i) {
    EXPECT_EQ(printed[1][i].width, printed[0][i].width) << i;
    EXPECT_EQ(printed[1][i].height, printed[0][i].height) << i;
    EXPECT_EQ(printed[1][i].ink, printed[0][i].ink) << i;
    for (const uint8_t bit : printed[0][i].ink) ink += bit;
  }
  EXPECT_GT(ink, 2 * 1000 + 2 * 800);
}

// A window that holds the 1200 x 800 frame and diagonal in pixels of its own and lends them for
// every band but those at `painted_x`, which it paints.
struct LendingWindow {
  Surface whole;
  int32_t painted_x = -1;
  int painted = 0;
};

int lend_frame_and_diagonal(void* object, PrintBand* band) {
  auto* w = static_cast<LendingWindow*>(object);
  if (band->origin_x == w->painted_x) {
    Painter ignored;
    ++w->painted;
    return paint_frame_and_diagonal(&ignored, band);
  }
  const size_t stride = static_cast<size_t>(w->whole.width);
  band->pixels = BandPixels{w->whole.pixels.data() + stride * static_cast<size_t>(band->origin_y) +
                                static_cast<size_t>(band->origin_x),
                            band->width, band->height, stride};
  return 1;
}

// A window that lends its pixels takes no memory for the bands: it is made only for a band the
// window asks for the canvas of, and the bands are the same ink as those of a window that
// paints every band.
TEST_F(WindowImage, LentPixelsNeedNoBandMemoryAndPrintTheSameInk) {
  const PrintRect clip{0, 0, 2480, 3508};
  PrintJob* job = begin("painted.pdf");
  const PrintableWindow painted_window{1200, 800, 0, 0, 0xFFFFFF, true};
  Painter painter;
  ASSERT_EQ(print_window_image(&painted_window, job, 100, 100, 1200, 800, clip, WindowPrintOptions{},
                               paint_frame_and_diagonal, &painter, nullptr, nullptr),
            1);
  std::string error;
  ASSERT_TRUE(print_end(job, &error)) << error;
  const std::vector<PdfBitPicture> expected =
      read_pdf_bit_pictures(setup_.file_path, 1, (folder_ / "painted").string());
  ASSERT_EQ(static_cast<int>(expected.size()), painter.bands);

  LendingWindow own;
  own.whole.width = 1201;
  own.whole.height = 801;
  own.whole.pixels.assign(1201 * 801, 0xFFFFFFu);
  Canvas canvas;
  canvas_init(&canvas, &own.whole);
  draw_frame_and_diagonal(&canvas, 0, 0);
  for (const int32_t painted_x : {-1, 1024}) {
    SCOPED_TRACE(painted_x);
    own.painted_x = painted_x;
    own.painted = 0;
    const std::string name = "lent" + std::to_string(painted_x) + ".pdf";
    PrintBandMemory memory;
    const PrintableWindow window{1200, 800, 0, 0, 0xFFFFFF, true, &memory};
    job = begin(name);
    ASSERT_EQ(print_window_image(&window, job, 100, 100, 1200, 800, clip, WindowPrintOptions{},
                                 lend_frame_and_diagonal, &own, nullptr, nullptr),
              1);
    ASSERT_TRUE(print_end(job, &error)) << error;
    EXPECT_EQ(memory.band.pixels.empty(), painted_x < 0);
    EXPECT_EQ(own.painted, painted_x < 0 ? 0 : 2);  // the two bands of the right column
    const std::vector<PdfBitPicture> printed =
        read_pdf_bit_pictures(setup_.file_path, 1, (folder_ / name).string());
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < printed.size(); ++i) {
      EXPECT_EQ(printed[i].width, expected[i].width) << i;
      EXPECT_EQ(printed[i].height, expected[i].height) << i;
      EXPECT_EQ(printed[i].ink, expected[i].ink) << i;
    }
  }
}

// A window that holds a drawing in pixels of its own with the record of where it drew, and
// lends them for every band (or strip of one) with that record or without it, so that each band
// is read pixel for pixel.
struct MarkedWindow {
  Surface whole;
  InkMap ink;
  bool lend_record = true;
};

int lend_marked_pixels(void* object, PrintBand* band) {
  auto* w = static_cast<MarkedWindow*>(object);
  const size_t stride = static_cast<size_t>(w->whole.width);
  band->pixels = BandPixels{w->whole.pixels.data() + stride * static_cast<size_t>(band->origin_y) +
                                static_cast<size_t>(band->origin_x),
                            band->width, band->height, stride,
                            w->lend_record ? &w->ink : nullptr, band->origin_x, band->origin_y,
                            0xFFFFFFu};
  return 1;
}

// The document's bytes but for the moment it was made.
std::string pdf_bytes_but_date(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t at = bytes.find("/CreationDate (");
  if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) - at);
  return bytes;
}

// Bands known blank from the record of where the window drew are coded as blank paper without
// being read: the document is the one of every band read pixel for pixel, byte for byte, and
// each band's stencil decodes as the window's pixels under it. Seeded drawings over a 3 x 3 grid
// of bands: bands left blank, inked inside, inked only on the column or row past them (the next
// band's, which the record marks on their rows), by a dot at a corner; painted whole or in
// strips of seeded height.
TEST_F(WindowImage, BandsKnownBlankPrintAsTheBandsReadPixelForPixel) {
  constexpr int32_t WIDTH = 2400, HEIGHT = 1800, TILE_W = 1024, TILE_H = 768;
  int blank_bands = 0, inked_bands = 0;
  for (const unsigned seed : {31u, 32u, 33u, 34u}) {
    std::mt19937 random(seed);
    MarkedWindow w;
    surface_resize(&w.whole, WIDTH + 1, HEIGHT + 1);
    std::fill(w.whole.pixels.begin(), w.whole.pixels.end(), 0xFFFFFFu);
    clear_ink_map(&w.ink, w.whole.width, w.whole.height);
    w.whole.ink = &w.ink;
    Canvas canvas;
    canvas_init(&canvas, &w.whole);
    canvas.pen = {0, 1, CANVAS_PEN_SOLID, 0};
    for (int32_t top = 0; top < HEIGHT; top += TILE_H) {
      for (int32_t left = 0; left < WIDTH; left += TILE_W) {
        const int32_t right = std::min(left + TILE_W, WIDTH);
        const int32_t bottom = std::min(top + TILE_H, HEIGHT);
        std::uniform_int_distribution<int32_t> x(left, right - 1), y(top, bottom - 1);
        switch (random() % 5) {
          case 0: case 1: break;  // blank paper
          case 2:
            for (int k = 0; k < 3; ++k)
              canvas_draw_line(&canvas, x(random), y(random), x(random), y(random));
            break;
          case 3:  // on the next band's first column, or first row
            if (random() % 2 == 0) canvas_draw_line(&canvas, right, y(random), right, y(random));
            else canvas_draw_line(&canvas, x(random), bottom, x(random), bottom);
            break;
          default:
            canvas_set_pixel(&canvas, random() % 2 == 0 ? left : right - 1,
                             random() % 2 == 0 ? top : bottom - 1, 0);
        }
      }
    }
    const int32_t strips = random() % 2 == 0 ? 0 : 1 + static_cast<int32_t>(random() % 200);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", strips of " << strips << " rows");
    for (const bool on_paper : {true, false}) {
      SCOPED_TRACE(on_paper ? "stencils on blank paper" : "pictures painted whole");
      std::string documents[2];
      for (const bool record : {false, true}) {
        w.lend_record = record;
        const std::string name = "marked" + std::to_string(seed) + (record ? "r" : "p") +
                                 (on_paper ? "s" : "i") + ".pdf";
        PrintJob* job = begin(name);
        PrintBandMemory memory;
        PrintableWindow window{WIDTH, HEIGHT, 0, 0, 0xFFFFFF, on_paper, &memory};
        window.strip_rows = strips;
        const PrintRect clip{0, 0, caps_.paper_width, caps_.paper_height};
        ASSERT_EQ(print_window_image(&window, job, 40, 40, WIDTH, HEIGHT, clip,
                                     WindowPrintOptions{}, lend_marked_pixels, &w, nullptr,
                                     nullptr),
                  1);
        std::string error;
        ASSERT_TRUE(print_end(job, &error)) << error;
        documents[record ? 1 : 0] = pdf_bytes_but_date(setup_.file_path);
        // Pictures of white and black go out at a bit a pixel as well; the stencils are decoded.
        if (!record || !on_paper) continue;
        // Each band decoded against the window's pixels under it, bands row by row.
        const std::vector<PdfBitPicture> bands =
            read_pdf_bit_pictures(setup_.file_path, 1, (folder_ / name).string());
        ASSERT_EQ(bands.size(), 9u);
        for (size_t i = 0; i < bands.size(); ++i) {
          const int32_t left = static_cast<int32_t>(i % 3) * TILE_W;
          const int32_t top = static_cast<int32_t>(i / 3) * TILE_H;
          ASSERT_EQ(bands[i].width, std::min(TILE_W, WIDTH - left)) << i;
          ASSERT_EQ(bands[i].height, std::min(TILE_H, HEIGHT - top)) << i;
          int wrong = 0, ink = 0;
          for (int32_t y = 0; y < bands[i].height; ++y)
            for (int32_t x = 0; x < bands[i].width; ++x) {
              const size_t at = static_cast<size_t>(top + y) * w.whole.width + left + x;
              const bool drawn = w.whole.pixels[at] != 0xFFFFFFu;
              const bool printed = bands[i].ink[static_cast<size_t>(y) * bands[i].width + x] != 0;
              wrong += drawn != printed ? 1 : 0;
              ink += printed ? 1 : 0;
            }
          EXPECT_EQ(wrong, 0) << "band " << i;
          ++(ink == 0 ? blank_bands : inked_bands);
        }
      }
      EXPECT_TRUE(documents[0] == documents[1]) << "the document differs from the one read whole";
    }
  }
  // The sweep met both kinds of band.
  EXPECT_GE(blank_bands, 6);
  EXPECT_GE(inked_bands, 6);
}

TEST_F(WindowImage, NothingToPrintAndACancelledJob) {
  PrintJob* job = begin("none.pdf");
  const PrintableWindow window{600, 400, 0, 0, 0xFFFFFF};
  Painter painter;
  // A destination that misses the clip prints nothing and succeeds.
  EXPECT_EQ(print_window_image(&window, job, 5000, 5000, 100, 100, {0, 0, 2480, 3508},
                               WindowPrintOptions{}, paint_frame, &painter, nullptr, nullptr),
            1);
  EXPECT_EQ(painter.bands, 0);
  const PrintableWindow empty{0, 400, 0, 0, 0xFFFFFF};
  EXPECT_EQ(print_window_image(&empty, job, 0, 0, 100, 100, {0, 0, 2480, 3508},
                               WindowPrintOptions{}, paint_frame, &painter, nullptr, nullptr),
            1);
  EXPECT_EQ(print_window_image(nullptr, job, 0, 0, 100, 100, {0, 0, 2480, 3508},
                               WindowPrintOptions{}, paint_frame, &painter, nullptr, nullptr),
            0);
  // A progress callback that says stop after the second band ends the job with 0.
  painter.cancel_after = 2;
  EXPECT_EQ(print_window_image(&window, job, 0, 0, 2400, 3000, {0, 0, 2480, 3508},
                               WindowPrintOptions{}, paint_frame, &painter, count_progress,
                               &painter),
            0);
  EXPECT_EQ(painter.bands, 2);
  print_abort(job);
  EXPECT_FALSE(std::filesystem::exists(setup_.file_path));
  EXPECT_FALSE(print_work_left());
}

}  // namespace
