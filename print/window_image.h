// The window-image printer: a window paints itself into white memory bitmaps one band at a time;
// each band is reduced to the smallest colour depth that holds its colours, resampled to the
// printer's resolution and placed on the printer's page. A destination rectangle of the page
// receives the window's whole scrollable area, stretched; only its part inside a clip rectangle
// (one page's printable area) is produced. Child controls are not painted: the windows printed
// here have none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/canvas.h"
#include "platform/printing.h"
#include "platform/surface.h"

struct PrintRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // outside
  int32_t bottom = 0;  // outside
};

struct WindowPrintOptions {
  int32_t record_size = 16;
  int32_t show_cancel_dialog = 0;  // non-zero: the printer opens its own cancel box
  int32_t skip_flushes = 0;        // nothing to flush here; kept for the record's shape
  int32_t true_colour = 0;         // non-zero: every band goes out at 24 bits
};

struct PrintBandMemory;

// What is printed of a window: its scrollable extent, where it is scrolled to, and the colour
// its bands start from.
struct PrintableWindow {
  int32_t extent_width = 0;   // window pixels
  int32_t extent_height = 0;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  uint32_t background = 0xFFFFFF;
  // Nothing but blank paper lies under the destination: the bands' white pixels may be left to
  // the paper, so that a line drawing goes out as stencils of its ink.
  bool on_blank_paper = false;
  // The caller's memory for the bands, or null for memory of the print's own.
  PrintBandMemory* memory = nullptr;
  // Above 0: where a band is packed pixel for pixel, the window paints it this many rows at a
  // time, each strip packed as it is painted, so that no more of the band's pixels than a strip
  // are held at once; the page comes out as from the band painted whole. 0: each band whole.
  int32_t strip_rows = 0;
};

// Pixels read in place: rows `stride` pixels apart, 0x00RRGGBB. With `ink`, the band's pixel
// (x, y) is pixel (ink_left + x, ink_top + y) of a surface that keeps that record of where it was
// drawn on, and every pixel of a run the record leaves unmarked is `blank`: those are not read.
struct BandPixels {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  size_t stride = 0;
  const InkMap* ink = nullptr;
  int32_t ink_left = 0;
  int32_t ink_top = 0;
  uint32_t blank = 0xFFFFFF;
};
inline BandPixels band_pixels_of(const Surface& surface) {
  return {surface.pixels.data(), surface.width, surface.height,
          static_cast<size_t>(std::max(surface.width, 0))};
}

// One band as the window paints it: window pixel (x, y) lands on band pixel
// (x - origin_x, y - origin_y) of a band `width` x `height` pixels. The window paints into the
// canvas band_canvas gives, the band's memory made the first time it is asked for. A window that
// already holds its picture in pixels of its own may instead point `pixels` at the band's part of
// them (the band's size, band pixel (0, 0) first) and ask for no canvas: the band is then read
// where it stands and takes no memory. With `clear_after_reading` the window's pixels are its own
// to change: when the window prints at 1:1, the pixels packed for the tile (all of the band's but
// its last column and row, which are the next band's or lie past the destination) are made the
// window's background again once the band is packed, so that the window has blank pixels to
// paint next without filling them all.
class PrintBand {
 public:
  PrintBand(int32_t band_width, int32_t band_height, int32_t band_origin_x,
            int32_t band_origin_y, PrintBandMemory* memory)
      : width(band_width), height(band_height), origin_x(band_origin_x),
        origin_y(band_origin_y), memory_(memory) {}

  int32_t width = 0;
  int32_t height = 0;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  BandPixels pixels;
  // The same pixels as `pixels`, handed over writable by a window that asks for them back
  // blank; null for a window that does not.
  uint32_t* clear_after_reading = nullptr;

 private:
  // Reached only through band_canvas, so that no window paints into a band that has no memory.
  friend Canvas* band_canvas(PrintBand* band);
  PrintBandMemory* memory_ = nullptr;
  Canvas canvas_;  // its target null until band_canvas makes the band's memory
};

// The canvas to paint the band into: the band's memory, filled with the window's background the
// first time it is asked for.
Canvas* band_canvas(PrintBand* band);

// Callbacks: the window paints itself (non-zero when it did); progress gets the band index (from
// 1), the band count and its object, and 0 cancels the job.
using WindowPaintCallback = int (*)(void* object, PrintBand* band);
using PrintProgressCallback = int (*)(int band_index, int band_count, void* object);

// ---- Printing ---------------------------------------------------------------------------------

// 1 done (also when there is nothing to print), 0 failed or cancelled. The tile is the screen's
// size (screen_width x screen_height window pixels become a band).
int print_window_image(const PrintableWindow* window, PrintJob* printer, int x, int y, int width,
                       int height, const PrintRect& clip, const WindowPrintOptions& options,
                       WindowPaintCallback paint, void* paint_object,
                       PrintProgressCallback progress, void* progress_object);

// ---- Tiles ------------------------------------------------------------------------------------

struct PrintTileWalk {
  PrintRect covered;
  int32_t tile_width = 0;
  int32_t tile_height = 0;
  PrintRect tile;          // the current tile, clipped to the covered rectangle
  int32_t row = 0;
  int32_t column = 0;
  int32_t index = 0;       // the current non-empty tile, from 1
  int32_t count = 0;       // non-empty tiles
  void* object = nullptr;  // the caller's
};
using PrintTileCallback = int (*)(PrintTileWalk* walk);

// 1, or 0 for a tile size below 1 or an inverted rectangle; the number of non-empty tiles in
// walk->count.
int count_print_tiles(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t tile_width,
                      int32_t tile_height, PrintTileWalk* walk);
// Visits the non-empty tiles row by row, left to right: 1 when every tile was handled, 0 when a
// callback returned 0 or the arguments were unusable.
int for_each_print_tile(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t tile_width, int32_t tile_height, PrintTileCallback callback,
                        void* object);
// The band height: the screen's height on a printer that takes large bitmaps, else as many rows
// of a 24-bit bitmap of the screen's width as stay below 64 KB.
int32_t print_tile_height(int32_t screen_width, int32_t screen_height, bool large_bitmaps);

// ---- Bands ------------------------------------------------------------------------------------

// A band as it goes to the printer.
struct PackedBand {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 24;     // 1, 4, 8 or 24
  std::vector<uint32_t> palette;   // the band's colours in order of first appearance (not 24)
  std::vector<uint8_t> bits;       // rows top first, padded to 4 bytes
  // Every packed pixel is palette[0], known so from the band's record of where it was drawn on
  // without its pixels being read (the bits say so too): the printer codes it as blank paper.
  bool blank = false;
};
// A band's distinct colours in order of first appearance, at most 257 collected: one more than
// a palette holds says the band needs 24 bits.
struct BandColours {
  std::vector<uint32_t> list;
  std::unordered_map<uint32_t, int> index_of;  // each colour's place in `list`
};

// A band packed from strips of its rows, top first, each read as it is painted; a band read whole
// is packed as one strip. Packed pixel (x, y) is band pixel (trunc(x * inverse_x),
// trunc(y * inverse_y)), or the band's last column or row where that lies past it. The band's
// colours are counted over the whole band (its columns and rows past the packed ones among
// them), and it goes out at the smallest depth that holds them, or at 24 bits with true colour.
// A band packed pixel for pixel goes a bit a pixel while its packed pixels hold two colours, as
// they come; at a third the rows packed so far are turned into palette indices, and into 24-bit
// colours past 256 colours. A band resampled goes in palette indices from its first row.
struct BandStripPacking {
  int32_t band_width = 0;   // the band's pixels, every one of which a strip holds
  int32_t band_height = 0;
  int32_t rows_done = 0;    // band rows read so far
  int32_t rows_packed = 0;  // packed rows written so far
  long double inverse_y = 1;  // band rows a packed row
  // The band column of each packed column; empty where they are the same.
  std::vector<int32_t> source_x;
  int bits_per_pixel = 1;   // of the rows packed so far: 1, 8 (palette indices) or 24
  uint32_t first = 0;       // a bit a pixel: the colour of bit 0, and of bit 1 once `two`
  uint32_t second = 0;
  bool two = false;
  // A bit a pixel: every row packed so far was known blank from the band's record of where it
  // was drawn on, and none of their bits is written yet.
  bool blank = false;
  bool bits_clear = false;  // a bit a pixel: the output's bits were all 0 when the band began
  // A bit a pixel: the pixels of each row past the packed columns, which the palette counts.
  std::vector<uint32_t> past_columns;
  // Past one bit: the band's colours so far.
  BandColours colours;
  std::vector<uint8_t> spare;  // the rows while they are turned to another depth
  PackedBand* out = nullptr;
};

// The memory of a window's bands, kept by a caller that prints it page after page, so that each
// page does not make its bands' memory again and fill it with the background. Its first
// `clean_pixels` band pixels are `background`: none was painted since they were filled.
struct PrintBandMemory {
  Surface band;
  size_t clean_pixels = 0;
  uint32_t background = 0;
  PackedBand packed;
  BandStripPacking strips;
};

// Starts packing a band of band_width x band_height pixels into width x height packed pixels
// (at least 1 x 1) in `out`: pixel for pixel by default, resampled by the inverse scales, at
// 24 bits with true_colour.
void begin_band_strips(BandStripPacking* packing, int32_t band_width, int32_t band_height,
                       int32_t width, int32_t height, PackedBand* out, long double inverse_x = 1,
                       long double inverse_y = 1, bool true_colour = false);
// Packs the band's next rows, strip.height of them (strip.width the band's), read in place.
void pack_band_strip(BandStripPacking* packing, const BandPixels& strip);
// Makes the strip's pixels that were packed pixel for pixel (its rows within the packed height,
// their packed columns) the background again, reading only those a one-bit packing marks
// otherwise; called before the next strip.
void clear_packed_strip(uint32_t* pixels, const BandPixels& strip,
                        const BandStripPacking& packing, uint32_t background);
// Ends the packing once every row of the band was packed.
void end_band_strips(BandStripPacking* packing);

// Makes the pixels of the band that were packed pixel for pixel into `packed` (its first
// packed.width columns of its first packed.height rows) the background again: where a one-bit
// packing holds the background, only the pixels it marks otherwise are written.
void clear_packed_band(uint32_t* pixels, const BandPixels& band, const PackedBand& packed,
                       uint32_t background);
// The distinct colours of a band in order of first appearance, at most 257 collected.
int count_band_colours(const BandPixels& band, std::vector<uint32_t>* colours);
inline int count_band_colours(const Surface& band, std::vector<uint32_t>* colours) {
  return count_band_colours(band_pixels_of(band), colours);
}
// 1 bit for 1-2 colours, 4 for 3-16, 8 for 17-256, 24 for more or for none.
int band_depth_for_colours(int colours);
// Resamples the band (nearest neighbour: output pixel x takes source pixel trunc(x * inverse))
// to width x height at its smallest depth, or 24 bits with true_colour: the band packed as one
// strip.
void pack_band(const BandPixels& band, int32_t width, int32_t height, long double inverse_x,
               long double inverse_y, bool true_colour, PackedBand* out);
inline void pack_band(const Surface& band, int32_t width, int32_t height, long double inverse_x,
                      long double inverse_y, bool true_colour, PackedBand* out) {
  pack_band(band_pixels_of(band), width, height, inverse_x, inverse_y, true_colour, out);
}
