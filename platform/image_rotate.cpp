// Turning images: by any angle (grey and colour pixels sampled between their neighbours, palette
// pixels taken whole), by quarter turns, and the four in-place operations of the Image menu:
// flip, mirror, negative and edges.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/image_internal.h"

namespace {

int bad_image(const char* reason) { return image_failure("image", reason, IMAGE_ERROR_BAD_IMAGE); }

inline int bit_at(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

inline void put_bit(uint8_t* row, int x, int bit) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  row[x >> 3] = static_cast<uint8_t>(bit ? row[x >> 3] | mask : row[x >> 3] & ~mask);
}

// Fixed point with 16 fraction bits for the sampling positions.
constexpr int64_t FIXED_ONE = 1 << 16;

// Samples `channels` bytes at (sx, sy) in 16.16 pixel units (pixel centres at whole values),
// between the four neighbours, clamped at the borders.
template <class Rows>
inline void sample_between(const TurnSource& from, const Rows& rows, int channels, int64_t sx, int64_t sy,
                           uint8_t* out) {
  const int64_t fx = sx & (FIXED_ONE - 1), fy = sy & (FIXED_ONE - 1);
  const int64_t x0 = sx >> 16, y0 = sy >> 16;
  const int64_t xa = std::clamp<int64_t>(x0, 0, from.width - 1), xb = std::clamp<int64_t>(x0 + 1, 0, from.width - 1);
  const int64_t ya = std::clamp<int64_t>(y0, 0, from.height - 1), yb = std::clamp<int64_t>(y0 + 1, 0, from.height - 1);
  const uint8_t* top = rows(ya);
  const uint8_t* bottom = rows(yb);
  for (int c = 0; c < channels; ++c) {
    const int64_t upper = top[xa * channels + c] * (FIXED_ONE - fx) + top[xb * channels + c] * fx;
    const int64_t lower = bottom[xa * channels + c] * (FIXED_ONE - fx) + bottom[xb * channels + c] * fx;
    const int64_t value = (upper * (FIXED_ONE - fy) + lower * fy + (int64_t{1} << 31)) >> 32;
    out[c] = static_cast<uint8_t>(value);
  }
}

TurnPlan plan_turn(double degrees, const TurnSource& from, int64_t to_width, int64_t to_height) {
  TurnPlan p;
  const double angle = std::remainder(degrees, 360.0) * std::numbers::pi / 180.0;
  p.c = std::cos(angle);
  p.s = std::sin(angle);
  p.source_cx = from.width / 2.0;
  p.source_cy = from.height / 2.0;
  p.target_cx = to_width / 2.0;
  p.target_cy = to_height / 2.0;
  p.step_x = std::llround(p.c * FIXED_ONE);
  p.step_y = std::llround(p.s * FIXED_ONE);
  return p;
}

// Source position of the centre of target row y's first pixel, as seen with rows counted down.
void start_of_row(const TurnPlan& p, int y, int64_t* sx, int64_t* sy) {
  const double dx = 0.5 - p.target_cx, dy = y + 0.5 - p.target_cy;
  *sx = std::llround((p.source_cx + p.c * dx - p.s * dy - 0.5) * FIXED_ONE);
  *sy = std::llround((p.source_cy + p.s * dx + p.c * dy - 0.5) * FIXED_ONE);
}

// The source rows target row y may read, first and last (clamped into the source): the rows
// under its sampling line and the one below each, which sampling between pixels takes too.
void rows_read_by(const TurnPlan& p, const TurnSource& from, int y, int64_t to_width, int64_t* first, int64_t* last) {
  int64_t sx = 0, sy = 0;
  start_of_row(p, y, &sx, &sy);
  const int64_t end_y = sy + p.step_y * (to_width - 1);
  *first = std::clamp<int64_t>(std::min(sy, end_y) >> 16, 0, from.height - 1);
  *last = std::clamp<int64_t>((std::max(sy, end_y) >> 16) + 1, 0, from.height - 1);
}

// Writes target row y (counted from the top, `width` pixels) into `out` from the source rows the
// getter gives.
template <class Rows>
void turn_row(const TurnPlan& p, const TurnSource& from, const Rows& rows, int y, int width, uint8_t* out) {
  const bool between = from.bits == 24 || from.grey;
  const int channels = from.bits == 24 ? 3 : 1;
  int64_t sx = 0, sy = 0;
  start_of_row(p, y, &sx, &sy);
  for (int x = 0; x < width; ++x, sx += p.step_x, sy += p.step_y) {
    // Pixels whose centre maps outside the source keep what the target held.
    if (sx < -FIXED_ONE / 2 || sy < -FIXED_ONE / 2 || sx >= (from.width - 1) * FIXED_ONE + FIXED_ONE / 2 ||
        sy >= (from.height - 1) * FIXED_ONE + FIXED_ONE / 2) {
      continue;
    }
    if (between) {
      sample_between(from, rows, channels, sx, sy, out + static_cast<int64_t>(x) * channels);
      continue;
    }
    const int64_t nx = (sx + FIXED_ONE / 2) >> 16, ny = (sy + FIXED_ONE / 2) >> 16;
    const uint8_t* in = rows(ny);
    if (from.bits == 1) put_bit(out, x, bit_at(in, static_cast<int>(nx)));
    else out[x] = in[nx];
  }
}

// Brings source row r into its slot of the band, with the rest of its run where the walk runs
// against the file: the run's rows are read in the file's order, so that only its first seeks.
int bring_row(RowsApartTurn* t, int64_t r) {
  const int64_t last_row = t->shape.height - 1;
  const int64_t from = t->walks_down ? r : std::max<int64_t>(r - t->run + 1, 0);
  const int64_t to = t->walks_down ? std::min(r + t->run - 1, last_row) : r;
  const size_t row_bytes = static_cast<size_t>(t->source->row_bytes);
  // The file stores rows top first or bottom first.
  const bool ascending = t->source->top_down;
  for (int64_t i = 0; i <= to - from; ++i) {
    const int64_t row = ascending ? from + i : to - i;
    const size_t slot = static_cast<size_t>(row % t->band);
    if (t->held[slot] == row) continue;
    const int read = read_row_apart(t->source, row, t->slots.data() + slot * row_bytes);
    if (read != IMAGE_OK) {
      t->held[slot] = -1;
      return read;
    }
    t->held[slot] = row;
  }
  return IMAGE_OK;
}

}  // namespace

int image_rotate(double degrees, const ImageDescriptor& source, ImageDescriptor* target) {
  const ImagePixels* from = source.image.get();
  ImagePixels* to = target->image.get();
  if (from == nullptr || to == nullptr || from == to || from->bits != to->bits) {
    return bad_image("the rotated image does not fit the source");
  }
  if (!std::isfinite(degrees)) return bad_image("the angle is not a number");
  const TurnSource shape{from->width, from->height, from->bits, from->grey};
  const TurnPlan plan = plan_turn(degrees, shape, to->width, to->height);
  const auto rows = [from](int64_t y) { return image_row(*from, y); };
  for (int y = 0; y < to->height; ++y) turn_row(plan, shape, rows, y, to->width, image_row(*to, y));
  return IMAGE_OK;
}

bool turn_reads_file_in_order_top_first(double degrees, const ImageRowsApart& source) {
  // The source rows grow down the target where the turn's cosine is not negative.
  const double angle = std::remainder(degrees, 360.0) * std::numbers::pi / 180.0;
  return source.top_down == (std::cos(angle) >= 0.0);
}

int start_rows_apart_turn(double degrees, ImageRowsApart* source, int width, int height, bool top_first,
                          RowsApartTurn* turn) {
  if (!std::isfinite(degrees)) return bad_image("the angle is not a number");
  RowsApartTurn& t = *turn;
  t.source = source;
  t.shape = TurnSource{source->width, source->height, source->bits, false};
  t.plan = plan_turn(degrees, t.shape, width, height);
  t.width = width;
  t.height = height;
  t.walks_down = top_first == (t.plan.c >= 0.0);
  t.run = top_first == turn_reads_file_in_order_top_first(degrees, *source) ? 1 : TURN_RUN_AGAINST_FILE;
  int64_t most = 1;
  for (int y = 0; y < height; ++y) {
    int64_t first = 0, last = 0;
    rows_read_by(t.plan, t.shape, y, width, &first, &last);
    most = std::max(most, last - first + 1);
  }
  // The rows in use at once: those of one target row and the run read at its last miss.
  t.band = std::min(most + t.run - 1, source->height);
  t.slots.assign(static_cast<size_t>(t.band) * static_cast<size_t>(source->row_bytes), 0);
  t.held.assign(static_cast<size_t>(t.band), -1);
  t.window.assign(static_cast<size_t>(most), nullptr);
  return IMAGE_OK;
}

int make_turned_row(RowsApartTurn* turn, int y, uint8_t* out) {
  RowsApartTurn& t = *turn;
  int64_t first = 0, last = 0;
  rows_read_by(t.plan, t.shape, y, t.width, &first, &last);
  const size_t row_bytes = static_cast<size_t>(t.source->row_bytes);
  // A row missed brings the run after it in the walk, so the rows go in the walk's order.
  for (int64_t i = 0; i <= last - first; ++i) {
    const int64_t r = t.walks_down ? first + i : last - i;
    const size_t slot = static_cast<size_t>(r % t.band);
    if (t.held[slot] != r) {
      const int read = bring_row(&t, r);
      if (read != IMAGE_OK) return read;
    }
    t.window[static_cast<size_t>(r - first)] = t.slots.data() + slot * row_bytes;
  }
  const auto rows = [&t, first](int64_t r) { return t.window[static_cast<size_t>(r - first)]; };
  turn_row(t.plan, t.shape, rows, y, t.width, out);
  return IMAGE_OK;
}

int rotate_rows_apart(double degrees, ImageRowsApart* source, ImagePixels* to) {
  // Target rows go in the order that walks the source in the order its file stores its rows, so
  // that each source row is read once, the band sliding through the file.
  const bool top_first = std::isfinite(degrees) && turn_reads_file_in_order_top_first(degrees, *source);
  RowsApartTurn turn;
  const int started = start_rows_apart_turn(degrees, source, to->width, to->height, top_first, &turn);
  if (started != IMAGE_OK) return started;
  for (int i = 0; i < to->height; ++i) {
    const int y = top_first ? i : to->height - 1 - i;
    const int made = make_turned_row(&turn, y, image_row(*to, y));
    if (made != IMAGE_OK) return made;
  }
  return IMAGE_OK;
}

int image_rotate_quarter(int direction, const ImageDescriptor& source, ImageDescriptor* target) {
  const ImagePixels* from = source.image.get();
  ImagePixels* to = target->image.get();
  if (from == nullptr || to == nullptr || from == to || from->bits != to->bits || to->width != from->height ||
      to->height != from->width) {
    return bad_image("the turned image does not fit the source");
  }
  if (direction != 0 && direction != 1) return bad_image("the direction is not 0 or 1");
  const int bytes = from->bits / 8;
  constexpr int BLOCK = 64;  // rows and columns at a time, to stay in the cache
  for (int y0 = 0; y0 < to->height; y0 += BLOCK) {
    for (int x0 = 0; x0 < to->width; x0 += BLOCK) {
      for (int y = y0; y < std::min(y0 + BLOCK, to->height); ++y) {
        uint8_t* out = image_row(*to, y);
        for (int x = x0; x < std::min(x0 + BLOCK, to->width); ++x) {
          // Clockwise: the source's left column becomes the top row; counter-clockwise: its right.
          const int sx = direction == 0 ? y : from->width - 1 - y;
          const int sy = direction == 0 ? from->height - 1 - x : x;
          const uint8_t* in = image_row(*from, sy);
          if (from->bits == 1) put_bit(out, x, bit_at(in, sx));
          else std::memcpy(out + static_cast<int64_t>(x) * bytes, in + static_cast<int64_t>(sx) * bytes, static_cast<size_t>(bytes));
        }
      }
    }
  }
  to->palette = from->palette;
  to->grey = from->grey;
  return IMAGE_OK;
}

// ---- In-place operations -----------------------------------------------------------------------

namespace {

void flip_top_bottom(ImagePixels* image) {
  std::vector<uint8_t> spare(static_cast<size_t>(image->row_bytes));
  for (int a = 0, b = image->height - 1; a < b; ++a, --b) {
    std::memcpy(spare.data(), image_row(*image, a), spare.size());
    std::memcpy(image_row(*image, a), image_row(*image, b), spare.size());
    std::memcpy(image_row(*image, b), spare.data(), spare.size());
  }
}

void mirror_left_right(ImagePixels* image) {
  const int bytes = image->bits / 8;
  for (int y = 0; y < image->height; ++y) {
    uint8_t* row = image_row(*image, y);
    for (int a = 0, b = image->width - 1; a < b; ++a, --b) {
      if (image->bits == 1) {
        const int bit_a = bit_at(row, a);
        put_bit(row, a, bit_at(row, b));
        put_bit(row, b, bit_a);
      } else {
        for (int k = 0; k < bytes; ++k) std::swap(row[a * bytes + k], row[b * bytes + k]);
      }
    }
  }
}

void make_negative(ImagePixels* image) {
  if (image->bits == 24 || image->grey) {
    // Grey levels are their own indices, so the ramp stays and the levels turn.
    const int64_t used = image->bits == 24 ? int64_t{image->width} * 3 : image->width;
    for (int y = 0; y < image->height; ++y) {
      uint8_t* row = image_row(*image, y);
      for (int64_t i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
    }
    return;
  }
  for (uint32_t& colour : image->palette) colour = ~colour & 0xFFFFFFu;
  update_grey_flag(image);
}

// Edge strength of one channel at (x, y) from the 3 x 3 block around it: both Sobel sums,
// halved and capped, so a full step is 255 and flat ground 0.
inline uint8_t edge_strength(const int* up, const int* here, const int* down, int xl, int x, int xr) {
  const int gx = (up[xr] + 2 * here[xr] + down[xr]) - (up[xl] + 2 * here[xl] + down[xl]);
  const int gy = (down[xl] + 2 * down[x] + down[xr]) - (up[xl] + 2 * up[x] + up[xr]);
  return static_cast<uint8_t>(std::min(255, (std::abs(gx) + std::abs(gy)) / 2));
}

// One channel of row y as levels: the channel of 24-bit pixels, else the pixel's grey level.
void read_levels(const ImagePixels& image, const std::vector<uint8_t>& level_of, int y, int channel, int* out) {
  const uint8_t* row = image_row(image, y);
  for (int x = 0; x < image.width; ++x) {
    if (image.bits == 24) out[x] = row[3 * x + channel];
    else out[x] = level_of[image.bits == 1 ? bit_at(row, x) : row[x]];
  }
}

void keep_edges(ImagePixels* image) {
  const int channels = image->bits == 24 ? 3 : 1;
  std::vector<uint8_t> level_of(256, 0);
  for (size_t i = 0; i < image->palette.size() && i < 256; ++i) level_of[i] = luma_of(image->palette[i]);
  const int w = image->width, h = image->height;
  // The three source rows around the one being written, per channel, read before it changes.
  std::vector<int> rows(static_cast<size_t>(3 * channels) * w);
  const auto band = [&](int slot, int channel) { return rows.data() + (static_cast<size_t>(slot) * channels + channel) * w; };
  for (int c = 0; c < channels; ++c) {
    read_levels(*image, level_of, 0, c, band(0, c));
    std::memcpy(band(1, c), band(0, c), sizeof(int) * w);
    read_levels(*image, level_of, std::min(1, h - 1), c, band(2, c));
  }
  int up = 0, here = 1, down = 2;
  // A 1-bit image marks edges with its lighter colour, the rest with the darker.
  const int light = image->bits == 1 && level_of[0] > level_of[1] ? 0 : 1;
  for (int y = 0; y < h; ++y) {
    uint8_t* out = image_row(*image, y);
    for (int x = 0; x < w; ++x) {
      const int xl = std::max(0, x - 1), xr = std::min(w - 1, x + 1);
      for (int c = 0; c < channels; ++c) {
        const uint8_t e = edge_strength(band(up, c), band(here, c), band(down, c), xl, x, xr);
        if (image->bits == 24) out[3 * x + c] = e;
        else if (image->bits == 8) out[x] = e;
        else put_bit(out, x, e >= 128 ? light : 1 - light);
      }
    }
    // Shift the window down one row; the new lowest row is read while still unchanged.
    const int freed = up;
    up = here;
    here = down;
    down = freed;
    for (int c = 0; c < channels; ++c) read_levels(*image, level_of, std::min(y + 2, h - 1), c, band(down, c));
  }
  if (image->bits == 8) set_grey_ramp(image);
}

}  // namespace

int image_in_place(int operation, ImageDescriptor* image) {
  ImagePixels* pixels = image->image.get();
  if (pixels == nullptr) return bad_image("no image");
  switch (operation) {
    case IMAGE_OP_FLIP_TOP_BOTTOM: flip_top_bottom(pixels); break;
    case IMAGE_OP_MIRROR_LEFT_RIGHT: mirror_left_right(pixels); break;
    case IMAGE_OP_NEGATIVE: make_negative(pixels); break;
    case IMAGE_OP_KEEP_EDGES: keep_edges(pixels); break;
    default: return bad_image("no such in-place operation");
  }
  return IMAGE_OK;
}
