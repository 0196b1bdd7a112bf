#include "print/window_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bit_order.h"
#include "platform/window.h"
#include "print/abort_dialog.h"

namespace {

constexpr int32_t SMALL_BITMAP_BYTES = 65503;  // a band stays below 64 KB on older printers
constexpr int MOST_COLOURS_COUNTED = 257;
constexpr int32_t FALLBACK_SCREEN_WIDTH = 1024;  // no window (the command-line tool)
constexpr int32_t FALLBACK_SCREEN_HEIGHT = 768;

size_t row_bytes(int32_t width, int bits_per_pixel) {
  return ((static_cast<size_t>(width) * bits_per_pixel + 31) / 32) * 4;
}

constexpr uint32_t COLOUR_BITS = 0xFFFFFFu;

// Which of eight pixels are `first` and which `second`: bit k for pixel k.
inline void compare_eight(const uint32_t* p, uint32_t first, uint32_t second, unsigned* is_first,
                          unsigned* is_second) {
#if defined(__SSE2__)
  const __m128i colour_bits = _mm_set1_epi32(static_cast<int>(COLOUR_BITS));
  const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), colour_bits);
  const __m128i b =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), colour_bits);
  const __m128i f = _mm_set1_epi32(static_cast<int>(first));
  const __m128i s = _mm_set1_epi32(static_cast<int>(second));
  const auto bits = [](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(v)));
  };
  *is_first = bits(_mm_cmpeq_epi32(a, f)) | bits(_mm_cmpeq_epi32(b, f)) << 4;
  *is_second = bits(_mm_cmpeq_epi32(a, s)) | bits(_mm_cmpeq_epi32(b, s)) << 4;
#else
  unsigned f = 0, s = 0;
  for (unsigned k = 0; k < 8; ++k) {
    const uint32_t colour = p[k] & COLOUR_BITS;
    f |= static_cast<unsigned>(colour == first) << k;
    s |= static_cast<unsigned>(colour == second) << k;
  }
  *is_first = f;
  *is_second = s;
#endif
}

// Whether sixteen pixels are all `colour`.
inline bool sixteen_are(const uint32_t* p, uint32_t colour) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
  const auto differ = [&](int k) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k)), c);
  };
  const __m128i any = _mm_and_si128(
      _mm_or_si128(_mm_or_si128(differ(0), differ(1)), _mm_or_si128(differ(2), differ(3))),
      _mm_set1_epi32(static_cast<int>(COLOUR_BITS)));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF;
#else
  uint32_t any = 0;
  for (int k = 0; k < 16; ++k) any |= p[k] ^ colour;
  return (any & COLOUR_BITS) == 0;
#endif
}

// The colours of a band packed a bit a pixel: `first` is 0, any other 1. While `two` is false
// the band has shown no other colour yet; the first other one met becomes `second`.
struct OneBitColours {
  uint32_t first = 0;
  uint32_t second = 0;
  bool two = false;
};

// A colour other than the first: the second, taken as it when none was met yet; false for a
// third.
bool take_other_colour(OneBitColours* colours, uint32_t colour) {
  if (colours->two) return colour == colours->second;
  colours->second = colour;
  colours->two = true;
  return true;
}

// The one packer of one-bit rows: eight pixels to a byte from the left, 1 where a pixel is not
// the first colour. False, the row left half packed, at a third colour.
bool pack_row_one_bit(const uint32_t* source, int32_t width, OneBitColours* colours,
                      uint8_t* row) {
  const uint32_t first = colours->first;
  const int32_t whole = width & ~7;
  for (int32_t x = 0; x < whole; x += 8) {
    // Runs of one colour (the paper between the lines) sixteen pixels at a time.
    while (x + 16 <= whole && sixteen_are(source + x, first)) {
      row[x >> 3] = row[(x >> 3) + 1] = 0;
      x += 16;
    }
    if (x >= whole) break;
    const uint32_t* eight = source + x;
    unsigned is_first = 0, is_second = 0;
    compare_eight(eight, first, colours->second, &is_first, &is_second);
    if (((is_first | is_second) & 0xFFu) != 0xFFu) {
      // A colour not met before: the second, or one too many.
      if (colours->two) return false;
      const unsigned other = ~(is_first | is_second) & 0xFFu;
      colours->second = eight[std::countr_zero(other)] & COLOUR_BITS;
      colours->two = true;
      compare_eight(eight, first, colours->second, &is_first, &is_second);
      if (((is_first | is_second) & 0xFFu) != 0xFFu) return false;
    }
    row[x >> 3] = REVERSED_BITS[~is_first & 0xFFu];
  }
  if (whole < width) {
    uint8_t byte = 0;
    for (int32_t x = whole; x < width; ++x) {
      const uint32_t colour = source[x] & COLOUR_BITS;
      if (colour == first) continue;
      if (!take_other_colour(colours, colour)) return false;
      byte |= static_cast<uint8_t>(0x80u >> (x - whole));
    }
    row[whole >> 3] = byte;
  }
  return true;
}

// Bits [from, to) of a one-bit row for pixels all of one colour: `from` a multiple of 8, `to`
// one too or the row's end. False at a third colour, as the packer would find it.
bool pack_one_colour(uint32_t colour, int32_t from, int32_t to, OneBitColours* colours,
                     uint8_t* row) {
  if (from >= to) return true;
  colour &= COLOUR_BITS;
  uint8_t byte = 0;
  if (colour != colours->first) {
    if (!take_other_colour(colours, colour)) return false;
    byte = 0xFF;
  }
  const int32_t whole = to & ~7;
  if (whole > from) std::memset(row + (from >> 3), byte, static_cast<size_t>(whole - from) >> 3);
  if (whole < to) row[whole >> 3] = static_cast<uint8_t>(byte & (0xFFu << (8 - (to - whole))));
  return true;
}

// Whether the band's record of where it was drawn on says that the first `width` pixels of row
// r are all its blank colour: the record covers them and marks nothing on the row.
bool row_known_blank(const BandPixels& band, int32_t r, int32_t width) {
  if (band.ink == nullptr) return false;
  const InkMap& map = *band.ink;
  const int64_t map_y = static_cast<int64_t>(band.ink_top) + r;
  const int64_t left = band.ink_left;
  if (map_y < 0 || map_y >= map.height || left < 0 || left + width > map.width) return false;
  const uint64_t* marks = map.marks.data() + map.words_per_row * static_cast<size_t>(map_y);
  return std::all_of(marks, marks + map.words_per_row, [](uint64_t word) { return word == 0; });
}

// A row of a band that knows where it was drawn on: the runs no drawing reached are packed as
// their blank colour without being read, the others as the packer reads them.
bool pack_inked_row(const BandPixels& band, int32_t r, int32_t width, OneBitColours* colours,
                    uint8_t* row) {
  const uint32_t* source = band.pixels + band.stride * static_cast<size_t>(r);
  const InkMap& map = *band.ink;
  const int64_t map_y = static_cast<int64_t>(band.ink_top) + r;
  const int64_t left = band.ink_left;
  if (map_y < 0 || map_y >= map.height || left < 0)
    return pack_row_one_bit(source, width, colours, row);
  if (row_known_blank(band, r, width)) return pack_one_colour(band.blank, 0, width, colours, row);
  // A run past the map's edge is read: nothing there says it is blank.
  const auto blank_at = [&](int64_t x) {
    const int64_t at = left + x;
    return at < map.width && !ink_marked(map, static_cast<int>(map_y), static_cast<size_t>(at) >> INK_RUN_SHIFT);
  };
  const auto run_end = [&](int64_t x) {
    return std::min<int64_t>(width, (((left + x) >> INK_RUN_SHIFT) + 1) * INK_RUN_PIXELS - left);
  };
  int32_t x = 0;  // a multiple of 8
  while (x < width) {
    int64_t end = x;
    while (end < width && blank_at(end)) end = run_end(end);
    // Whole bytes of blank pixels; the byte the drawing begins in is read.
    const int32_t blank_end = end >= width ? width : static_cast<int32_t>(end) & ~7;
    if (!pack_one_colour(band.blank, x, blank_end, colours, row)) return false;
    if (blank_end >= width) break;
    // The drawn runs from the first one.
    while (end < width && !blank_at(end)) end = run_end(end);
    const int32_t drawn_end = std::min<int32_t>(width, (static_cast<int32_t>(end) + 7) & ~7);
    if (!pack_row_one_bit(source + blank_end, drawn_end - blank_end, colours,
                          row + (blank_end >> 3)))
      return false;
    x = drawn_end;
  }
  return true;
}

// Makes `rows` rows of `columns` packed pixels the background again: with a one-bit packing
// whose value `paper_bit` stands for the background, only the pixels its rows (`bits`, a row
// every `bits_stride` bytes) mark otherwise; with none (-1), every one.
void clear_packed_rows(uint32_t* pixels, size_t stride, int32_t rows, int32_t columns,
                       const uint8_t* bits, size_t bits_stride, int paper_bit,
                       uint32_t background) {
  background &= COLOUR_BITS;
  const uint8_t paper_byte = paper_bit == 1 ? 0xFF : 0x00;
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t* row = pixels + stride * static_cast<size_t>(y);
    if (paper_bit < 0) {
      std::fill(row, row + columns, background);
      continue;
    }
    const uint8_t* packed = bits + bits_stride * static_cast<size_t>(y);
    // Paper is passed over 64 pixels at a time.
    const uint64_t paper_word = paper_bit == 1 ? ~uint64_t{0} : 0;
    for (int32_t x = 0; x < columns; x += 8) {
      uint64_t eight = 0;
      while (x + 64 <= columns && (std::memcpy(&eight, packed + (x >> 3), 8), eight == paper_word))
        x += 64;
      if (x >= columns) break;
      // The pixels of the byte that were not paper, one by one.
      for (unsigned ink = static_cast<uint8_t>(packed[x >> 3] ^ paper_byte); ink != 0;) {
        const int k = std::countl_zero(static_cast<uint8_t>(ink));
        if (x + k >= columns) break;
        row[x + k] = background;
        ink &= ~(0x80u >> k);
      }
    }
  }
}

// ---- A band's colours ----

// The palette index of a colour met before, or of one added; -1 past the last that is counted.
int band_colour_index(BandColours* counted, uint32_t colour) {
  const auto [at, added] =
      counted->index_of.try_emplace(colour, static_cast<int>(counted->list.size()));
  if (!added) return at->second;
  if (static_cast<int>(counted->list.size()) >= MOST_COLOURS_COUNTED) {
    counted->index_of.erase(at);
    return -1;
  }
  counted->list.push_back(colour);
  return at->second;
}

bool band_colours_all_counted(const BandColours& counted) {
  return static_cast<int>(counted.list.size()) >= MOST_COLOURS_COUNTED;
}

// Counts the colours of `width` pixels of a row. A band is mostly runs of one colour (the paper
// between the lines): a pixel like the one before it is no new colour, and needs no look-up.
void count_row_colours(BandColours* counted, const uint32_t* row, int32_t width) {
  uint32_t previous = 0;
  for (int32_t x = 0; x < width && !band_colours_all_counted(*counted); ++x) {
    const uint32_t colour = row[x] & COLOUR_BITS;
    if (x > 0 && colour == previous) continue;
    previous = colour;
    band_colour_index(counted, colour);
  }
}

// ---- A band packed from strips of its rows ----

// The colour of packed pixel (x, y) of a row packed so far.
uint32_t strip_packed_colour(const BandStripPacking& p, int32_t x, int32_t y) {
  const PackedBand& out = *p.out;
  const size_t stride = row_bytes(out.width, p.bits_per_pixel);
  const uint8_t* row = out.bits.data() + stride * static_cast<size_t>(y);
  if (p.bits_per_pixel == 1) return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0 ? p.second : p.first;
  if (p.bits_per_pixel == 8) return p.colours.list[row[x]];
  const uint8_t* b = row + 3 * static_cast<size_t>(x);
  return static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[0];
}

// Writes pixel x of a 24-bit row, blue first.
void put_true_colour(uint8_t* row, int32_t x, uint32_t colour) {
  uint8_t* b = row + 3 * static_cast<size_t>(x);
  b[0] = static_cast<uint8_t>(colour);
  b[1] = static_cast<uint8_t>(colour >> 8);
  b[2] = static_cast<uint8_t>(colour >> 16);
}

// Turns the first `rows` packed rows into the depth `bits` (8 or 24), the rows after them clear.
void turn_strip_rows(BandStripPacking* p, int32_t rows, int bits) {
  PackedBand& out = *p->out;
  const size_t stride = row_bytes(out.width, bits);
  p->spare.assign(stride * static_cast<size_t>(out.height), 0);
  const BandStripPacking& from = *p;
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* row = p->spare.data() + stride * static_cast<size_t>(y);
    for (int32_t x = 0; x < out.width; ++x) {
      const uint32_t colour = strip_packed_colour(from, x, y);
      if (bits == 8) row[x] = static_cast<uint8_t>(p->colours.index_of.find(colour)->second);
      else put_true_colour(row, x, colour);
    }
  }
  out.bits.swap(p->spare);
  p->bits_per_pixel = bits;
}

// Leaves one bit at packed row `row`, where a third colour came: the colours of the rows before
// it are counted as the whole band's count would have met them (the packed columns from their
// bits, then the pixels past them), and those rows take palette indices.
void leave_one_bit(BandStripPacking* p, int32_t row) {
  const PackedBand& out = *p->out;
  const size_t stride = row_bytes(out.width, 1);
  const int32_t past = p->band_width - out.width;
  p->colours.list.clear();
  p->colours.index_of.clear();
  bool first_counted = false, second_counted = !p->two;
  for (int32_t y = 0; y < row; ++y) {
    if (!first_counted || !second_counted) {
      // Whichever of the two colours comes first in the row is counted first.
      const uint8_t* bits = out.bits.data() + stride * static_cast<size_t>(y);
      int32_t first_at = -1, second_at = -1;
      for (int32_t x = 0; x < out.width && (first_at < 0 || second_at < 0); ++x) {
        const bool is_second = ((bits[x >> 3] >> (7 - (x & 7))) & 1) != 0;
        int32_t& at = is_second ? second_at : first_at;
        if (at < 0) at = x;
      }
      const bool second_first = second_at >= 0 && (first_at < 0 || second_at < first_at);
      if (second_first) band_colour_index(&p->colours, p->second);
      if (first_at >= 0) band_colour_index(&p->colours, p->first);
      if (second_at >= 0 && !second_first) band_colour_index(&p->colours, p->second);
      first_counted = first_counted || first_at >= 0;
      second_counted = second_counted || second_at >= 0;
    }
    count_row_colours(&p->colours, p->past_columns.data() + static_cast<size_t>(y) * past, past);
  }
  turn_strip_rows(p, row, band_colours_all_counted(p->colours) ? 24 : 8);
}

// The band row that packed row `r` takes.
int32_t strip_source_row(const BandStripPacking& p, int32_t r) {
  return std::min(static_cast<int32_t>(r * p.inverse_y), p.band_height - 1);
}

// Writes the next packed row past one bit, its pixel x being pixel(x).
template <typename PixelOf>
void pack_row_past_one_bit(BandStripPacking* p, PixelOf pixel) {
  PackedBand& out = *p->out;
  uint8_t* row = out.bits.data() +
                 row_bytes(out.width, p->bits_per_pixel) * static_cast<size_t>(p->rows_packed);
  ++p->rows_packed;
  if (p->bits_per_pixel == 24) {
    for (int32_t x = 0; x < out.width; ++x) put_true_colour(row, x, pixel(x));
    return;
  }
  // Runs of one colour need no look-up.
  uint32_t last = pixel(0);
  uint8_t index = static_cast<uint8_t>(p->colours.index_of.find(last)->second);
  for (int32_t x = 0; x < out.width; ++x) {
    const uint32_t colour = pixel(x);
    if (colour != last) {
      last = colour;
      index = static_cast<uint8_t>(p->colours.index_of.find(colour)->second);
    }
    row[x] = index;
  }
}

// Counts the colours of band row y, read whole, then packs the packed rows that take it, at the
// packing's depth past one bit.
void pack_strip_row_past_one_bit(BandStripPacking* p, const uint32_t* source, int32_t y) {
  if (p->bits_per_pixel == 8) {
    count_row_colours(&p->colours, source, p->band_width);
    if (band_colours_all_counted(p->colours)) turn_strip_rows(p, p->rows_packed, 24);
  }
  const int32_t* columns = p->source_x.data();
  while (p->rows_packed < p->out->height && strip_source_row(*p, p->rows_packed) <= y) {
    if (p->source_x.empty()) {
      pack_row_past_one_bit(p, [source](int32_t x) { return source[x] & COLOUR_BITS; });
    } else {
      pack_row_past_one_bit(p, [source, columns](int32_t x) {
        return source[columns[x]] & COLOUR_BITS;
      });
    }
  }
}

// Palette indices of a byte each go into `bits` (1 or 4) each, row by row in place: a row's
// packed bytes end before its bytes begin to be read for the next.
void narrow_palette_indices(PackedBand* out, int bits) {
  const size_t from = row_bytes(out->width, 8);
  const size_t to = row_bytes(out->width, bits);
  const int32_t per_byte = 8 / bits;
  for (int32_t y = 0; y < out->height; ++y) {
    const uint8_t* in = out->bits.data() + from * static_cast<size_t>(y);
    uint8_t* row = out->bits.data() + to * static_cast<size_t>(y);
    for (int32_t x = 0; x < out->width; x += per_byte) {
      unsigned byte = 0;
      for (int32_t k = 0; k < per_byte && x + k < out->width; ++k)
        byte |= static_cast<unsigned>(in[x + k]) << (8 - bits * (k + 1));
      row[x / per_byte] = static_cast<uint8_t>(byte);
    }
    std::fill(row + (static_cast<size_t>(out->width) * bits + 7) / 8, row + to, uint8_t{0});
  }
  out->bits.resize(to * static_cast<size_t>(out->height));
}

// The band read whole, packed as its one strip with the packing's memory.
void pack_band_as_one_strip(BandStripPacking* packing, const BandPixels& band, int32_t width,
                            int32_t height, long double inverse_x, long double inverse_y,
                            bool true_colour, PackedBand* out) {
  begin_band_strips(packing, band.width, band.height, width, height, out, inverse_x, inverse_y,
                    true_colour);
  pack_band_strip(packing, band);
  end_band_strips(packing);
}

struct WindowPrintJob {
  const PrintableWindow* window = nullptr;
  PrintJob* printer = nullptr;
  PrintRect destination;
  long double scale_x = 1;
  long double scale_y = 1;
  long double inverse_x = 1;
  long double inverse_y = 1;
  WindowPrintOptions options;
  TAbortDialog* dialog = nullptr;
  WindowPaintCallback paint = nullptr;
  void* paint_object = nullptr;
  PrintProgressCallback progress = nullptr;
  void* progress_object = nullptr;
  // The band's pixels and its packed form, their memory kept from band to band (and from page
  // to page, where the caller keeps it).
  PrintBandMemory* memory = nullptr;
};

int print_band_progress(int index, int count, WindowPrintJob* job) {
  if (job->options.show_cancel_dialog != 0 && job->dialog != nullptr) {
    const int percent = count > 0 ? static_cast<int>(static_cast<double>(index) / count * 100) : 0;
    if (show_printing_progress(job->dialog, "Printing - " + std::to_string(percent) + "%")) return 0;
  }
  if (job->progress != nullptr) return job->progress(index, count, job->progress_object) != 0;
  return 1;
}

// The pixels the window painted into the band, lent or in the band's memory (made blank here
// for a window that painted nothing).
BandPixels painted_pixels(PrintBand* painted, const Surface& band) {
  const BandPixels pixels = painted->pixels;
  if (pixels.pixels != nullptr && pixels.width >= 1 && pixels.height >= 1) return pixels;
  band_canvas(painted);
  return band_pixels_of(band);
}

// Whether the window handed out pixels of its own and asked for them back blank.
bool asked_back_blank(const PrintBand& painted, const BandPixels& pixels) {
  return painted.clear_after_reading != nullptr && pixels.pixels == painted.clear_after_reading;
}

// The band painted whole (memory.band's size) and packed.
void pack_band_whole(WindowPrintJob* job, int32_t source_left, int32_t source_top,
                     int32_t tile_width, int32_t tile_height) {
  PrintBandMemory& memory = *job->memory;
  PrintBand painted{memory.band.width, memory.band.height, source_left, source_top, &memory};
  if (job->paint != nullptr) job->paint(job->paint_object, &painted);
  const BandPixels pixels = painted_pixels(&painted, memory.band);
  PackedBand& out = memory.packed;
  pack_band_as_one_strip(&memory.strips, pixels, std::max(tile_width, 1),
                         std::max(tile_height, 1), job->inverse_x, job->inverse_y,
                         job->options.true_colour != 0, &out);
  if (asked_back_blank(painted, pixels) && job->inverse_x == 1 && job->inverse_y == 1)
    clear_packed_band(painted.clear_after_reading, pixels, out, job->window->background);
}

// The band (memory.band's size) painted a strip of its rows at a time, each packed as it comes,
// pixel for pixel.
void pack_band_in_strips(WindowPrintJob* job, int32_t source_left, int32_t source_top,
                         int32_t tile_width, int32_t tile_height) {
  PrintBandMemory& memory = *job->memory;
  Surface& band = memory.band;
  const int32_t band_height = band.height;
  BandStripPacking& packing = memory.strips;
  begin_band_strips(&packing, band.width, band_height, tile_width, tile_height, &memory.packed);
  for (int32_t first = 0; first < band_height; first += job->window->strip_rows) {
    band.height = std::min(job->window->strip_rows, band_height - first);
    PrintBand painted{band.width, band.height, source_left, source_top + first, &memory};
    job->paint(job->paint_object, &painted);
    const BandPixels pixels = painted_pixels(&painted, band);
    pack_band_strip(&packing, pixels);
    if (asked_back_blank(painted, pixels))
      clear_packed_strip(painted.clear_after_reading, pixels, packing, job->window->background);
  }
  end_band_strips(&packing);
}

int print_window_band(PrintTileWalk* walk) {
  auto* job = static_cast<WindowPrintJob*>(walk->object);
  const PrintRect& tile = walk->tile;
  const int32_t tile_width = tile.right - tile.left;
  const int32_t tile_height = tile.bottom - tile.top;
  // The window's part under the tile.
  const auto source_left = static_cast<int32_t>(
      (tile.left - job->destination.left) * job->inverse_x - job->window->scroll_x);
  const auto source_top = static_cast<int32_t>(
      (tile.top - job->destination.top) * job->inverse_y - job->window->scroll_y);
  PrintBandMemory& memory = *job->memory;
  Surface& band = memory.band;
  band.width = static_cast<int>(tile_width * job->inverse_x) + 1;
  band.height = static_cast<int>(tile_height * job->inverse_y) + 1;
  PackedBand& out = memory.packed;
  if (job->window->strip_rows > 0 && job->paint != nullptr && job->inverse_x == 1 &&
      job->inverse_y == 1 && job->options.true_colour == 0 && band.width >= tile_width &&
      band.height >= tile_height) {
    pack_band_in_strips(job, source_left, source_top, tile_width, tile_height);
  } else {
    pack_band_whole(job, source_left, source_top, tile_width, tile_height);
  }
  const PrintImage image{out.width, out.height, out.bits_per_pixel, out.bits, out.palette,
                         job->window->on_blank_paper, out.blank};
  if (!print_draw_image(job->printer, tile.left, tile.top, image)) return 0;
  return print_band_progress(walk->index, walk->count, job);
}

void screen_size(int32_t* width, int32_t* height) {
  const Surface* screen = window_surface();
  const bool known = screen != nullptr && screen->width > 0 && screen->height > 0;
  *width = known ? screen->width : FALLBACK_SCREEN_WIDTH;
  *height = known ? screen->height : FALLBACK_SCREEN_HEIGHT;
}

}  // namespace

Canvas* band_canvas(PrintBand* band) {
  PrintBandMemory* memory = band->memory_;
  if (band->canvas_.target != nullptr || memory == nullptr) return &band->canvas_;
  Surface& pixels = memory->band;
  const size_t count = static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height);
  // Pixels no band was painted into need no filling again.
  if (pixels.pixels.size() < count) pixels.pixels.resize(count);
  if (memory->clean_pixels < count) {
    std::fill(pixels.pixels.begin() + static_cast<std::ptrdiff_t>(memory->clean_pixels),
              pixels.pixels.begin() + static_cast<std::ptrdiff_t>(count), memory->background);
  }
  // Handed to the window, they are no longer known to be the background.
  memory->clean_pixels = 0;
  canvas_init(&band->canvas_, &pixels);
  return &band->canvas_;
}

int32_t print_tile_height(int32_t screen_width, int32_t screen_height, bool large_bitmaps) {
  if (large_bitmaps) return screen_height;
  const auto row = static_cast<int32_t>(row_bytes(std::max(screen_width, 1), 24));
  return std::max<int32_t>(1, SMALL_BITMAP_BYTES / row);
}

int count_print_tiles(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t tile_width,
                      int32_t tile_height, PrintTileWalk* walk) {
  if (tile_width < 1 || tile_height < 1 || right < left || bottom < top || walk == nullptr) return 0;
  // Every tile but the last of a row or column is whole, so every tile of a non-empty rectangle
  // is non-empty.
  const int64_t columns = (static_cast<int64_t>(right) - left + tile_width - 1) / tile_width;
  const int64_t rows = (static_cast<int64_t>(bottom) - top + tile_height - 1) / tile_height;
  walk->count = static_cast<int32_t>(std::min<int64_t>(columns * rows, INT32_MAX));
  return 1;
}

int for_each_print_tile(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t tile_width, int32_t tile_height, PrintTileCallback callback,
                        void* object) {
  PrintTileWalk walk;
  if (callback == nullptr ||
      !count_print_tiles(left, top, right, bottom, tile_width, tile_height, &walk)) {
    return 0;
  }
  walk.covered = {left, top, right, bottom};
  walk.tile_width = tile_width;
  walk.tile_height = tile_height;
  walk.object = object;
  walk.index = 0;
  walk.row = 0;
  for (int64_t y = top; y < bottom; y += tile_height, ++walk.row) {
    walk.column = 0;
    for (int64_t x = left; x < right; x += tile_width, ++walk.column) {
      walk.tile = {static_cast<int32_t>(x), static_cast<int32_t>(y),
                   static_cast<int32_t>(std::min<int64_t>(x + tile_width, right)),
                   static_cast<int32_t>(std::min<int64_t>(y + tile_height, bottom))};
      ++walk.index;
      if (callback(&walk) == 0) return 0;
    }
  }
  return 1;
}

int count_band_colours(const BandPixels& band, std::vector<uint32_t>* colours) {
  BandColours counted;
  for (int32_t y = 0; y < band.height && !band_colours_all_counted(counted); ++y)
    count_row_colours(&counted, band.pixels + band.stride * static_cast<size_t>(y), band.width);
  colours->swap(counted.list);
  return static_cast<int>(colours->size());
}

void clear_packed_band(uint32_t* pixels, const BandPixels& band, const PackedBand& packed,
                       uint32_t background) {
  // The one-bit value that stands for the background, when the packing has one.
  int paper_bit = -1;
  if (packed.bits_per_pixel == 1) {
    for (size_t i = 0; i < packed.palette.size() && i < 2; ++i)
      if ((packed.palette[i] & COLOUR_BITS) == (background & COLOUR_BITS))
        paper_bit = static_cast<int>(i);
  }
  // A band known blank in the background's colour holds nothing to clear.
  if (packed.blank && paper_bit == 0) return;
  clear_packed_rows(pixels, band.stride, std::min(band.height, packed.height),
                    std::min(band.width, packed.width), packed.bits.data(),
                    row_bytes(packed.width, 1), paper_bit, background);
}

void begin_band_strips(BandStripPacking* packing, int32_t band_width, int32_t band_height,
                       int32_t width, int32_t height, PackedBand* out, long double inverse_x,
                       long double inverse_y, bool true_colour) {
  BandStripPacking& p = *packing;
  p.band_width = band_width;
  p.band_height = band_height;
  p.rows_done = 0;
  p.rows_packed = 0;
  p.inverse_y = inverse_y;
  p.first = p.second = 0;
  p.two = false;
  p.colours.list.clear();
  p.colours.index_of.clear();
  p.out = out;
  // The output's memory is kept for the next band.
  out->palette.clear();
  out->width = std::max(width, 1);
  out->height = std::max(height, 1);
  const bool pixel_for_pixel = inverse_x == 1 && inverse_y == 1 && band_width >= out->width &&
                               band_height >= out->height;
  p.bits_per_pixel = true_colour ? 24 : (pixel_for_pixel ? 1 : 8);
  p.blank = p.bits_per_pixel == 1;
  // The bits of a blank band before are all 0, and so are those a resize adds.
  p.bits_clear = p.bits_per_pixel == 1 && out->blank;
  out->blank = false;
  out->bits_per_pixel = p.bits_per_pixel;
  const size_t bytes = row_bytes(out->width, p.bits_per_pixel) * static_cast<size_t>(out->height);
  // A bit a pixel, every row is written whole; past it, each row but its padding.
  if (p.bits_per_pixel == 1) out->bits.resize(bytes);
  else out->bits.assign(bytes, 0);
  p.past_columns.resize(pixel_for_pixel ? static_cast<size_t>(band_width - out->width) *
                                              static_cast<size_t>(out->height)
                                        : 0);
  // The band column of every packed column, worked out once.
  p.source_x.clear();
  if (band_width >= 1 && (inverse_x != 1 || band_width < out->width)) {
    p.source_x.resize(static_cast<size_t>(out->width));
    for (int32_t x = 0; x < out->width; ++x)
      p.source_x[x] = std::min(static_cast<int32_t>(x * inverse_x), band_width - 1);
  }
}

namespace {

// While every row packed so far was known blank: the rows of the strip from r on that the
// band's record marks nothing on within the packed rows, passed over together, neither read nor
// written but for their pixels past the packed columns, kept as for any row. How many.
int32_t pass_known_blank_rows(BandStripPacking* p, const BandPixels& strip, int32_t r) {
  const PackedBand& out = *p->out;
  const int32_t past = p->band_width - out.width;
  const int32_t rows = std::min({strip.height - r, p->band_height - p->rows_done,
                                 out.height - p->rows_done});
  int32_t n = 0;
  for (; n < rows && row_known_blank(strip, r + n, out.width); ++n) {
    const uint32_t* source = strip.pixels + strip.stride * static_cast<size_t>(r + n);
    uint32_t* kept = p->past_columns.data() + static_cast<size_t>(p->rows_done + n) * past;
    for (int32_t k = 0; k < past; ++k) kept[k] = source[out.width + k] & COLOUR_BITS;
  }
  if (n > 0 && p->rows_done == 0) p->first = p->second = strip.blank & COLOUR_BITS;
  p->rows_packed += n;
  return n;
}

}  // namespace

void pack_band_strip(BandStripPacking* packing, const BandPixels& strip) {
  BandStripPacking& p = *packing;
  PackedBand& out = *p.out;
  const int32_t past = p.band_width - out.width;
  for (int32_t r = 0; r < strip.height && p.rows_done < p.band_height; ++r, ++p.rows_done) {
    // A band without columns has no pixel to pack.
    if (p.band_width < 1) continue;
    const int32_t y = p.rows_done;
    const uint32_t* source = strip.pixels + strip.stride * static_cast<size_t>(r);
    if (p.bits_per_pixel == 1) {
      // The rows past the packed ones count only once the band has left one bit.
      if (y >= out.height) continue;
      const size_t stride = row_bytes(out.width, 1);
      if (p.blank) {
        // The loop's step takes the last of the rows passed over.
        const int32_t passed = pass_known_blank_rows(&p, strip, r);
        if (passed > 0) {
          r += passed - 1;
          p.rows_done += passed - 1;
          continue;
        }
        // The blank rows above are each the first colour, padding and all.
        p.blank = false;
        if (!p.bits_clear) std::memset(out.bits.data(), 0, stride * static_cast<size_t>(y));
      }
      if (y == 0) p.first = p.second = source[0] & COLOUR_BITS;
      OneBitColours colours{p.first, p.second, p.two};
      uint8_t* row = out.bits.data() + stride * static_cast<size_t>(y);
      const bool packed = strip.ink != nullptr
                              ? pack_inked_row(strip, r, out.width, &colours, row)
                              : pack_row_one_bit(source, out.width, &colours, row);
      if (packed) {
        p.second = colours.second;
        p.two = colours.two;
        ++p.rows_packed;
        // The row's padding stays clear.
        std::fill(row + (static_cast<size_t>(out.width) + 7) / 8, row + stride, uint8_t{0});
        std::transform(source + out.width, source + p.band_width,
                       p.past_columns.begin() + static_cast<std::ptrdiff_t>(y) * past,
                       [](uint32_t pixel) { return pixel & COLOUR_BITS; });
        continue;
      }
      leave_one_bit(&p, y);
    }
    pack_strip_row_past_one_bit(&p, source, y);
  }
}

void clear_packed_strip(uint32_t* pixels, const BandPixels& strip,
                        const BandStripPacking& packing, uint32_t background) {
  const PackedBand& out = *packing.out;
  const int32_t first_row = packing.rows_done - strip.height;
  const int32_t rows = std::min(strip.height, out.height - first_row);
  if (first_row < 0 || rows < 1) return;
  background &= COLOUR_BITS;
  int paper_bit = -1;
  if (packing.bits_per_pixel == 1) {
    if (packing.first == background) paper_bit = 0;
    else if (packing.two && packing.second == background) paper_bit = 1;
  }
  // Rows known blank and not yet written: nothing was drawn on them, and the blank colour is
  // the background or every pixel is made it.
  if (packing.blank && paper_bit == 0) return;
  const size_t bits_stride = row_bytes(out.width, 1);
  clear_packed_rows(pixels, strip.stride, rows, std::min(strip.width, out.width),
                    out.bits.data() + bits_stride * static_cast<size_t>(first_row), bits_stride,
                    paper_bit, background);
}

void end_band_strips(BandStripPacking* packing) {
  BandStripPacking& p = *packing;
  PackedBand& out = *p.out;
  if (p.bits_per_pixel == 1) {
    out.bits_per_pixel = 1;
    out.palette.assign(1, p.first);
    if (p.two) out.palette.push_back(p.second);
    // Every packed row known blank (a band with rows to pack): the bits are all the first
    // colour, written in one stroke for those who read them; the printer need not.
    out.blank = p.blank && p.rows_packed == out.height;
    if (p.blank && !p.bits_clear) std::memset(out.bits.data(), 0, out.bits.size());
    return;
  }
  if (p.bits_per_pixel == 24) {
    out.bits_per_pixel = 24;
    return;
  }
  out.bits_per_pixel = band_depth_for_colours(static_cast<int>(p.colours.list.size()));
  if (out.bits_per_pixel == 24) {
    // No colour was read: a band without pixels goes out blank.
    out.bits.assign(row_bytes(out.width, 24) * static_cast<size_t>(out.height), 0);
    return;
  }
  out.palette = p.colours.list;
  if (out.bits_per_pixel < 8) narrow_palette_indices(&out, out.bits_per_pixel);
}

int band_depth_for_colours(int colours) {
  if (colours >= 1 && colours <= 2) return 1;
  if (colours >= 3 && colours <= 16) return 4;
  if (colours >= 17 && colours <= 256) return 8;
  return 24;
}

void pack_band(const BandPixels& band, int32_t width, int32_t height, long double inverse_x,
               long double inverse_y, bool true_colour, PackedBand* out) {
  BandStripPacking packing;
  pack_band_as_one_strip(&packing, band, width, height, inverse_x, inverse_y, true_colour, out);
}

int print_window_image(const PrintableWindow* window, PrintJob* printer, int x, int y, int width,
                       int height, const PrintRect& clip, const WindowPrintOptions& options,
                       WindowPaintCallback paint, void* paint_object,
                       PrintProgressCallback progress, void* progress_object) {
  if (window == nullptr) return 0;
  WindowPrintJob job;
  job.window = window;
  job.printer = printer;
  job.options = options;
  job.paint = paint;
  job.paint_object = paint_object;
  job.progress = progress;
  job.progress_object = progress_object;
  job.destination = {x, y, x + width, y + height};
  PrintBandMemory own;
  job.memory = window->memory != nullptr ? window->memory : &own;
  if (job.memory->background != window->background) {
    job.memory->clean_pixels = 0;
    job.memory->background = window->background;
  }
  const PrintRect meet{std::max(job.destination.left, clip.left),
                       std::max(job.destination.top, clip.top),
                       std::min(job.destination.right, clip.right),
                       std::min(job.destination.bottom, clip.bottom)};
  if (width <= 0 || height <= 0 || meet.right <= meet.left || meet.bottom <= meet.top ||
      window->extent_width <= 0 || window->extent_height <= 0) {
    return 1;
  }
  job.scale_x = static_cast<long double>(width) / window->extent_width;
  job.scale_y = static_cast<long double>(height) / window->extent_height;
  job.inverse_x = 1 / job.scale_x;
  job.inverse_y = 1 / job.scale_y;
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  screen_size(&screen_width, &screen_height);
  // PDF pages take bitmaps of any size.
  const int32_t tile_height = print_tile_height(screen_width, screen_height, true);
  if (options.show_cancel_dialog != 0) {
    job.dialog = open_abort_dialog();
    show_printing_progress(job.dialog, "Printing - 0%");
  }
  const int done = for_each_print_tile(meet.left, meet.top, meet.right, meet.bottom, screen_width,
                                       tile_height, print_window_band, &job);
  if (job.dialog != nullptr) close_abort_dialog(job.dialog);
  return done;
}
