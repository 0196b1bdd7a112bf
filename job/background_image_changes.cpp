// Changing the background image's pixels: colour depths, turns, straightening and fading. Each
// change builds a new image beside the old one and puts it in place only when it succeeded, so a
// failed step leaves the image as it was.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "job/background_image.h"
#include "records/job_settings.h"

namespace {

// Copies both axes apart, since a quarter turn can leave an image with different resolutions
// across and down.
void keep_resolution(const ImageDescriptor& from, ImageDescriptor* to) {
  to->image->x_pixels_per_metre = from.image->x_pixels_per_metre;
  to->image->y_pixels_per_metre = from.image->y_pixels_per_metre;
}

// The new image takes the old one's place; the old pixels go when nothing else holds them.
void replace_image(ImageDescriptor* image, ImageDescriptor* made) {
  // The resolution is read from the old image, so this has to come before image_free lets that
  // image go.
  keep_resolution(*image, made);
  image_free(image);
  image_copy_descriptor(*made, image);
  // Clearing made leaves the caller's descriptor as the holder of the new pixels.
  image_clear_descriptor(made);
}

// Covers both a null pointer and a descriptor that holds no pixels; the functions below call it
// before they read image->image.
bool has_image(const ImageDescriptor* image) { return image != nullptr && image->image != nullptr; }

// One step into a new image of `bits` and the same size, or -1 with the image untouched.
template <class Step>
int change_into(ImageDescriptor* image, int width, int height, int bits, Step step) {
  ImageDescriptor made;
  // The step runs only when the allocation succeeded, and it sees the old image as read-only
  // input. On either failure just the new buffer is freed.
  if (image_alloc(&made, width, height, bits) != IMAGE_OK || step(*image, &made) != IMAGE_OK) {
    image_free(&made);
    return -1;
  }
  replace_image(image, &made);
  return 0;
}

int one_bit_to_eight(ImageDescriptor* image) {
  return change_into(image, image->image->width, image->image->height, 8,
                     [](const ImageDescriptor& from, ImageDescriptor* to) { return image_1bit_to_8bit(from, to); });
}

int eight_bits_to_one(ImageDescriptor* image) {
  return change_into(image, image->image->width, image->image->height, 1,
                     [](const ImageDescriptor& from, ImageDescriptor* to) { return image_8bit_to_1bit(from, to, 0); });
}

}  // namespace

// Turns by way of 8 bits when the image has one bit per pixel, then packs it back. The direction
// must be 0 or 1; anything else is refused before the image is touched.
int rotate_image_quarter(int direction, ImageDescriptor* image) {
  if (!has_image(image) || (direction != 0 && direction != 1)) return -1;
  const bool one_bit = image->image->bits == 1;
  if (one_bit && one_bit_to_eight(image) != 0) return -1;
  // Both values are saved now because change_into replaces the image and carries the old
  // resolutions over unswapped.
  const int64_t x_resolution = image->image->x_pixels_per_metre, y_resolution = image->image->y_pixels_per_metre;
  const int result = change_into(image, image->image->height, image->image->width, image->image->bits,
                                 [direction](const ImageDescriptor& from, ImageDescriptor* to) {
                                   return image_rotate_quarter(direction, from, to);
                                 });
  if (result == 0) {
    // A quarter turn swaps the two directions' resolutions.
    image->image->x_pixels_per_metre = y_resolution;
    image->image->y_pixels_per_metre = x_resolution;
  }
  // Runs after a failed turn too, so that an image widened to 8 bits above goes back to one bit.
  // The result reports the turn alone.
  if (one_bit) convert_image_depth(0, image);
  return result;
}

// Gives the size of the upright box around the turned rectangle. An image of 200 by 100 turned by
// 90 degrees gives 100 by 200; one of 100 by 100 turned by 45 degrees gives 141 by 141, from
// 141.42. The outputs are written only on success.
bool turned_image_size(double degrees, int width, int height, int* turned_width, int* turned_height) {
  // An infinite or NaN angle would make both sizes NaN, which passes the greater-than tests below
  // and has no defined conversion to int.
  if (!std::isfinite(degrees)) return false;
  const double a = degrees * std::numbers::pi / 180.0;
  const double w = width, h = height;
  // Rounding also removes the tiny remainder that cos and sin leave at right angles, since pi is
  // not exact in a double.
  const double across = std::round(std::abs(std::cos(a)) * w + std::abs(std::sin(a)) * h);
  const double down = std::round(std::abs(std::sin(a)) * w + std::abs(std::cos(a)) * h);
  if (across > INT32_MAX || down > INT32_MAX) return false;
  *turned_width = static_cast<int>(across);
  *turned_height = static_cast<int>(down);
  return true;
}

int rotate_image_by_angle(double degrees, ImageDescriptor* image) {
  int width = 0, height = 0;
  if (!has_image(image) || !turned_image_size(degrees, image->image->width, image->image->height, &width, &height))
    return -1;
  return change_into(image, width, height, image->image->bits,
                     [degrees](const ImageDescriptor& from, ImageDescriptor* to) {
                       image_copy_palette(from, to);
                       // The turned picture does not reach the corners of its larger box, so they
                       // keep this fill.
                       image_fill(to, IMAGE_TURN_BACKGROUND);
                       return image_rotate(degrees, from, to);
                     });
}

// Brings the image to 8 bits first, whatever its depth, and goes on to one bit only when mode is 0
// or less. With mode 1 a one-bit image therefore ends at 8 bits; with mode 0 it goes to 8 bits and
// back.
int convert_image_depth(int mode, ImageDescriptor* image) {
  if (!has_image(image)) return -1;
  if (image->image->bits == 1) {
    if (one_bit_to_eight(image) != 0) return -1;
  } else if (image->image->bits == 8) {
    // The depth stays the same here, so the image is both source and target and no second buffer
    // is made.
    if (image_to_grey(*image, image) != IMAGE_OK) return -1;
  } else if (change_into(image, image->image->width, image->image->height, 8,
                         [](const ImageDescriptor& from, ImageDescriptor* to) { return image_to_grey(from, to); }) != 0) {
    return -1;
  }
  if (mode <= 0 && image->image->bits == 8) return eight_bits_to_one(image);
  return 0;
}

// A 24-bit image is left alone and counts as success. One-bit images take two steps, through 8
// bits.
int expand_image_to_24bit(ImageDescriptor* image) {
  if (!has_image(image)) return -1;
  if (image->image->bits == 24) return 0;
  if (image->image->bits == 1 && one_bit_to_eight(image) != 0) return -1;
  return change_into(image, image->image->width, image->image->height, 24,
                     [](const ImageDescriptor& from, ImageDescriptor* to) { return image_to_24bit(from, to); });
}

int reduce_image_colours(ImageDescriptor* image) {
  if (!has_image(image)) return -1;
  const ImagePixels& pixels = *image->image;
  const size_t colours = pixels.palette.size();
  // A 24-bit image is always reduced, an 8-bit one only when its palette is empty or has more than
  // 16 entries: 16 entries stay as they are, 17 are reduced. Images below 8 bits are left alone,
  // and the function returns 0 for them.
  const bool wanted = pixels.bits == 24 || (pixels.bits > 7 && (colours < 1 || colours > 16));
  if (!wanted) return 0;
  return change_into(image, pixels.width, pixels.height, 8, [](const ImageDescriptor& from, ImageDescriptor* to) {
    return image_reduce_colours(256, from, to, 2);
  });
}

// The copy is built completely in made before the former contents of copy are freed, so a failure
// leaves copy as it was.
int copy_image_buffer(const ImageDescriptor& image, ImageDescriptor* copy) {
  if (image.image == nullptr) return -1;
  ImageDescriptor made;
  if (image_alloc(&made, image.image->width, image.image->height, image.image->bits) != IMAGE_OK ||
      image_copy_pixels(image, &made) != IMAGE_OK || image_copy_palette(image, &made) != IMAGE_OK) {
    return -1;
  }
  keep_resolution(image, &made);
  image_free(copy);
  image_copy_descriptor(made, copy);
  return 0;
}

int alloc_work_image(int width, int height, int bits) {
  // Sizes of 1 are refused as well as zero and negative ones, before the work image is touched.
  if (width <= 1 || height <= 1) return -1;
  return image_alloc(&g_background_image.work, width, height, bits) == IMAGE_OK ? 0 : -1;
}

bool test_work_image_grey() {
  ImageDescriptor& work = g_background_image.work;
  if (work.image == nullptr) return false;
  // The palette test comes first, so an image with two entries or fewer, or with no palette, is
  // marked not grey without looking further. The flag stays on the work image for later steps to
  // read.
  work.image->grey = work.image->palette.size() > 2 && image_is_grey(work);
  return work.image->grey;
}

// ---- Straightening -----------------------------------------------------------------------------

double straighten_deviation(double line_degrees) {
  // Folds the line's direction to its distance from the nearest horizontal or vertical, above -45
  // and up to 45 degrees. For example, 100 gives 10, 350 gives -10, and -100 becomes 260 and then
  // -10. The limits are strict, so exactly 45 stays 45 and 135 also gives 45.
  double angle = std::fmod(line_degrees, 360.0);
  if (angle < 0.0) angle += 360.0;
  if (angle > 315.0) return angle - 360.0;
  if (angle > 225.0) return angle - 270.0;
  if (angle > 135.0) return angle - 180.0;
  if (angle > 45.0) return angle - 90.0;
  return angle;
}

// Sets up the work image that straighten_by turns, so it has to run first. The image ends as 8-bit
// grey or with more bits per pixel; an 8-bit image not marked grey is expanded to 24 bits.
int prepare_straighten_image() {
  ImageDescriptor& work = g_background_image.work;
  if (g_image_record.image.image == nullptr) return -1;
  image_copy_descriptor(g_image_record.image, &work);
  if (work.image->bits < 8) return convert_image_depth(1, &work);
  if (work.image->bits == 8 && !work.image->grey) return expand_image_to_24bit(&work);
  return 0;
}

int straighten_by(double deviation) {
  ImageDescriptor& work = g_background_image.work;
  if (work.image == nullptr) return -1;
  // The size before the turn is kept because rotate_image_by_angle replaces the work image, and
  // keep_image_centre needs the old size.
  const int width = work.image->width, height = work.image->height;
  // The turn is the negative of the measured deviation. If it fails, the record still has its
  // former image.
  if (rotate_image_by_angle(-deviation, &work) != 0) return -1;
  image_free(&g_image_record.image);
  image_copy_descriptor(work, &g_image_record.image);
  image_clear_descriptor(&work);
  // Comes after the turned image is in the record, since the new size is read from there.
  keep_image_centre(width, height);
  return 0;
}

void keep_image_centre(int old_width, int old_height) {
  ImageRecord& record = g_image_record;
  if (record.image.image == nullptr) return;
  const double per_unit = image_pixels_per_unit(record, g_job_settings.units);
  if (!(per_unit > 0.0)) return;
  // The origin is the lower-left corner, so it moves back by half the growth. An image that grows
  // from 100 to 140 pixels at 10 pixels per unit moves 2 units left; one that shrinks moves the
  // other way.
  record.origin_x -= static_cast<float>((record.image.image->width - old_width) / 2.0 / per_unit);
  record.origin_y -= static_cast<float>((record.image.image->height - old_height) / 2.0 / per_unit);
}

// ---- Fading ------------------------------------------------------------------------------------

int prepare_image_faintness(ImageDescriptor* image, ImageDescriptor* copy) {
  if (!has_image(image)) return -1;
  if (image->image->bits == 1 && convert_image_depth(1, image) != 0) return -1;
  if (image->image->bits == 8 && !image->image->grey && expand_image_to_24bit(image) != 0) return -1;
  return copy_image_buffer(*image, copy);
}

// Fades a band of rows counted from the top and returns the row to go on from, so a caller can
// work in portions. Levels are read from the copy and written to the image, so fading again with
// another value does not add to the earlier fade.
int fade_image_rows(const ImageDescriptor& copy, ImageDescriptor* image, int faintness, int first_row, int rows) {
  const ImagePixels* from = copy.image.get();
  ImagePixels* to = has_image(image) ? image->image.get() : nullptr;
  // Both buffers must match in size and depth, since one offset calculation serves each. Bytes of
  // a one-bit image or of an 8-bit image not marked grey are not brightness levels, so those are
  // refused.
  if (from == nullptr || to == nullptr || from->width != to->width || from->height != to->height ||
      from->bits != to->bits || from->bits == 1 || (from->bits == 8 && !from->grey)) {
    return -1;
  }
  const int f = std::clamp(faintness, 0, 100);
  // In whole numbers: the same levels on every machine.
  uint8_t level[256];
  const int lift = (255 * f + 50) / 100;
  // Moves each level towards white. At 0 every level stays itself and at 100 all become 255. At 50
  // the lift is 128, so 0 becomes 128, while 255 comes to 128 + 128 = 256 and needs the limit of
  // 255.
  for (int c = 0; c < 256; ++c) level[c] = static_cast<uint8_t>(std::min(255, (c * (100 - f) + 50) / 100 + lift));
  // Counts pixel bytes only, so padding at the end of a row is not touched.
  const int64_t bytes = from->bits == 24 ? int64_t{from->width} * 3 : from->width;
  const int last = std::min(from->height, first_row + std::max(rows, 0));
  for (int y = std::max(first_row, 0); y < last; ++y) {
    // Rows are stored from the bottom up, so row 0 at the top is the last one in the buffer.
    const uint8_t* in = from->rows.data() + static_cast<int64_t>(from->height - 1 - y) * from->row_bytes;
    uint8_t* out = to->rows.data() + static_cast<int64_t>(to->height - 1 - y) * to->row_bytes;
    for (int64_t i = 0; i < bytes; ++i) out[i] = level[in[i]];
  }
  return last;
}
