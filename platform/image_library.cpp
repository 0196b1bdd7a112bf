// The raster-image library's images: allocating, sharing and copying them, the input the readers
// take their bytes from, the calls by file name, and saving through a temporary file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/image_internal.h"
#include "platform/image_library.h"

// Moves images between files, memory and the canvas, with the decoding and encoding left to
// per-format readers and writers. A load opens an ImageInput, lets a reader pull bytes from it,
// then asks image_input_verdict whether the input itself failed before trusting the reader's
// result. The caller first gets the info, allocates with image_alloc to those measures, and then
// loads into that image. Saves run through save_written, which hands a writer to save_file_safely.
// This global carries the last error text, the saved_but note, the pending TIF resolution and the
// size limit between calls, with no locking here.
ImageLibrary g_image_library;

namespace {

// Gives the part after the last slash, so "a/b/c.tif" becomes "c.tif" and a path without a slash
// stays whole. The path must not be null.
std::string base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool valid_bits(int bits) { return bits == 1 || bits == 8 || bits == 24; }

}  // namespace

// ---- Input -------------------------------------------------------------------------------------

int open_image_file(const char* path, ImageInput* input) {
  *input = ImageInput{};
  // The name is set before the open so that each failure below can be reported under it.
  input->name = base_name(path);
  input->file = std::fopen(path, "rb");
  if (input->file == nullptr) {
    return image_failure(input->name, std::string("cannot be opened (") + std::strerror(errno) + ")",
                         IMAGE_ERROR_NOT_FOUND);
  }
  // The size is found by going to the end and back; a negative ftello counts as failure. The
  // return to 0 matters because reading starts with input->at at 0, and the two positions must
  // agree.
  if (std::fseek(input->file, 0, SEEK_END) != 0 || (input->size = ftello(input->file)) < 0 ||
      std::fseek(input->file, 0, SEEK_SET) != 0) {
    close_image_input(input);
    return image_failure(input->name, "cannot be read (not a regular file?)", IMAGE_ERROR_NOT_FOUND);
  }
  return IMAGE_OK;
}

// Makes a memory input that the same readers can use. The span is only a view, so the caller's
// bytes must outlive the input. With file left null, read_image_input copies from the span.
void open_image_bytes(std::span<const uint8_t> bytes, ImageInput* input) {
  *input = ImageInput{};
  input->name = "bytes";
  input->bytes = bytes;
  input->size = static_cast<int64_t>(bytes.size());
}

// Can be called twice, or after an open that failed: the handle is nulled once closed, and a null
// handle is skipped.
void close_image_input(ImageInput* input) {
  if (input->file != nullptr) std::fclose(input->file);
  input->file = nullptr;
}

// Returns how many bytes were delivered, at most what is left of the size taken at opening. With
// size 100, at 90 and count 20 it asks for 10. Reaching the end this way sets no flag, so a reader
// has to compare the returned count with what it needs.
size_t read_image_input(ImageInput* input, void* to, size_t count) {
  const int64_t left = input->size - input->at;
  if (left <= 0 || count == 0) return 0;
  // The comparison is made in unsigned 64 bits, and `left` is narrowed to size_t only when it is
  // the smaller of the two.
  const size_t wanted = static_cast<uint64_t>(left) < count ? static_cast<size_t>(left) : count;
  size_t got = wanted;
  if (input->file != nullptr) {
    got = std::fread(to, 1, wanted, input->file);
    // Fewer bytes than the file had when it was opened: it was cut short meanwhile, or the
    // system could not read it.
    if (got < wanted) {
      if (std::ferror(input->file)) input->read_errno = errno != 0 ? errno : EIO;
      else input->cut_short = true;
    }
  } else {
    std::memcpy(to, input->bytes.data() + input->at, wanted);
  }
  // Moves by what was really read, not by what was wanted, so `at` still follows the bytes
  // delivered after a short read.
  input->at += static_cast<int64_t>(got);
  return got;
}

// Puts trouble with the input above the reader's own result, even above IMAGE_OK. A reader that
// ran short would otherwise call a file damaged when the disk failed or the file shrank. Call it
// after the reader has run, since the flags are set during reads; a system error is reported ahead
// of a shortened file.
int image_input_verdict(ImageInput* input, int result) {
  if (input->read_errno != 0)
    return image_failure(input->name,
                         std::string("cannot be read (") + std::strerror(input->read_errno) + ")",
                         IMAGE_ERROR_NOT_FOUND);
  if (input->cut_short)
    return image_failure(input->name,
                         "became shorter while it was read (it had " + std::to_string(input->size) +
                             " bytes when it was opened): another program changed it",
                         IMAGE_ERROR_BAD_FILE);
  return result;
}

// Accepts an offset equal to the size, after which a read gives 0 bytes. `at` changes only once
// the file has moved, so a refused seek leaves it as it was.
bool seek_image_input(ImageInput* input, int64_t offset) {
  if (offset < 0 || offset > input->size) return false;
  if (input->file != nullptr && fseeko(input->file, offset, SEEK_SET) != 0) return false;
  input->at = offset;
  return true;
}

// ---- Failures and sizes ------------------------------------------------------------------------

int image_failure(const std::string& name, const std::string& reason, int result) {
  g_image_library.error = name + ": " + reason;
  return result;
}

// Rounds the row's bits up to whole 32-bit words, then counts 4 bytes a word. Five pixels at 24
// bits are 120 bits: (120 + 31) / 32 is 4 words, so 16 bytes, one of them padding.
int64_t image_row_bytes(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

int check_image_size(const std::string& name, int64_t width, int64_t height, int bits) {
  if (!valid_bits(bits)) return image_failure(name, "the depth is not 1, 8 or 24 bits", IMAGE_ERROR_BAD_SIZE);
  if (width < 2 || height < 2) {
    return image_failure(name, "the image is smaller than 2 x 2 pixels", IMAGE_ERROR_BAD_SIZE);
  }
  // The INT32_MAX tests come first so that width * bits cannot overflow in 64 bits. Dividing the
  // limit by the height, known here to be at least 2, avoids the product of row bytes and height.
  // At the default limit, 20000 x 20000 at 24 bits needs 60000 bytes a row against 53687 allowed,
  // and is refused.
  if (width > INT32_MAX || height > INT32_MAX ||
      image_row_bytes(width, bits) > g_image_library.max_pixel_bytes / height) {
    return image_failure(name,
                         "the image (" + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels) is too large",
                         IMAGE_ERROR_NO_MEMORY);
  }
  return IMAGE_OK;
}

// Compares an already allocated image with what the file states, so that pixels are not written
// into rows of another size or depth.
int check_load_target(const ImagePixels* pixels, const ImageInfo& info, const std::string& name) {
  if (pixels == nullptr || pixels->width != info.width || pixels->height != info.height ||
      pixels->bits != info.bits) {
    return image_failure(name, "the image to load into does not fit the file", IMAGE_ERROR_BAD_IMAGE);
  }
  return IMAGE_OK;
}

int64_t pixels_per_metre_from_inch(double dots_per_inch) {
  // The negated comparison also turns away NaN, which fails every ordering test. The upper bound
  // keeps the conversion to int64_t in range.
  if (!(dots_per_inch > 0.0) || dots_per_inch > 1e9) return 0;
  // 300 dots per inch give (1181100 + 50) / 100 = 11811.5, stored as 11811.
  // dots_per_inch_from_metre then takes 1181150 / 3937 and returns 300, so the added 50 on both
  // sides lets this value survive the round trip.
  return static_cast<int64_t>(std::floor((dots_per_inch * 3937.0 + 50.0) / 100.0));
}

int64_t pixels_per_metre_from_cm(double dots_per_cm) {
  if (!(dots_per_cm > 0.0) || dots_per_cm > 1e9) return 0;
  return std::llround(dots_per_cm * 100.0);
}

int64_t dots_per_inch_from_metre(int64_t pixels_per_metre) {
  if (pixels_per_metre <= 0) return 0;
  return (pixels_per_metre * 100 + 50) / 3937;
}

// ---- Images ------------------------------------------------------------------------------------

void set_grey_ramp(ImagePixels* image) {
  image->palette.resize(256);
  // Multiplying by 0x010101 repeats the level in all three channels: 128 becomes 0x808080.
  for (uint32_t i = 0; i < 256; ++i) image->palette[i] = i * 0x010101u;
  image->grey = true;
}

namespace {

// Demands the full 256 entries in order. A palette of greys that is shorter or sorted otherwise is
// not a ramp, because its indices could not be used as levels. The loop ends at the first entry
// that differs.
bool is_grey_ramp(int bits, const std::vector<uint32_t>& palette) {
  bool grey = bits == 8 && palette.size() == 256;
  for (uint32_t i = 0; grey && i < 256; ++i) grey = palette[i] == i * 0x010101u;
  return grey;
}

}  // namespace

// Must run after anything that may have changed the palette: image_fill relies on the stored flag,
// and image_alloc has already set it for a new 8-bit image.
void update_grey_flag(ImagePixels* image) { image->grey = is_grey_ramp(image->bits, image->palette); }

int image_alloc(ImageDescriptor* image, int width, int height, int bits) {
  const int size_check = check_image_size("image", width, height, bits);
  if (size_check != IMAGE_OK) return size_check;
  try {
    // Built in a local pointer and moved into the descriptor last, so a failed allocation leaves
    // the descriptor with the image it had.
    auto pixels = std::make_shared<ImagePixels>();
    pixels->width = width;
    pixels->height = height;
    pixels->bits = static_cast<int16_t>(bits);
    pixels->row_bytes = image_row_bytes(width, bits);
    pixels->rows.assign(static_cast<size_t>(pixels->row_bytes * height), 0);
    if (bits == 1) pixels->palette = {0x000000u, 0xFFFFFFu};
    if (bits == 8) set_grey_ramp(pixels.get());
    image->image = std::move(pixels);
  } catch (const std::bad_alloc&) {
    return image_failure("image", "out of memory", IMAGE_ERROR_NO_MEMORY);
  }
  return IMAGE_OK;
}

int image_free(ImageDescriptor* image) {
  image->image.reset();
  return IMAGE_OK;
}

// No pixels are copied: a change made through one descriptor shows in the other. Whatever target
// held before loses one holder.
int image_copy_descriptor(const ImageDescriptor& source, ImageDescriptor* target) {
  target->image = source.image;
  return IMAGE_OK;
}

// Drops this descriptor's share just as image_free does, so an image with no other holder is
// destroyed here too.
int image_clear_descriptor(ImageDescriptor* target) {
  target->image.reset();
  return IMAGE_OK;
}

int image_copy_pixels(const ImageDescriptor& source, ImageDescriptor* target) {
  const ImagePixels* from = source.image.get();
  ImagePixels* to = target->image.get();
  if (from == nullptr || to == nullptr || from->width != to->width || from->height != to->height ||
      from->bits != to->bits) {
    return image_failure("image", "the images differ in size or depth", IMAGE_ERROR_BAD_IMAGE);
  }
  // Descriptors that share one image have nothing to copy. The palette and resolution of the
  // target stay as they are.
  if (from != to) to->rows = from->rows;
  return IMAGE_OK;
}

int image_copy_palette(const ImageDescriptor& source, ImageDescriptor* target) {
  const ImagePixels* from = source.image.get();
  ImagePixels* to = target->image.get();
  if (from == nullptr || to == nullptr || from->bits != to->bits) {
    return image_failure("image", "the images differ in depth", IMAGE_ERROR_BAD_IMAGE);
  }
  if (from != to) {
    to->palette = from->palette;
    to->grey = from->grey;
  }
  return IMAGE_OK;
}

// Tests the palette itself instead of the stored flag, so the answer holds even if the flag has
// not been updated. An empty descriptor gives false.
bool image_is_grey(const ImageDescriptor& image) {
  return image.image != nullptr && is_grey_ramp(image.image->bits, image.image->palette);
}

namespace {

// The palette index nearest to grey level `value`.
int nearest_grey_index(const std::vector<uint32_t>& palette, int value) {
  // Distance is the squared difference summed over the three channels, at most 3 * 255 * 255 =
  // 195075, well inside an int. A tie keeps the lower index, and an empty palette gives 0.
  int best = 0;
  int best_distance = INT32_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int r = static_cast<int>((palette[i] >> 16) & 0xFF) - value;
    const int g = static_cast<int>((palette[i] >> 8) & 0xFF) - value;
    const int b = static_cast<int>(palette[i] & 0xFF) - value;
    const int distance = r * r + g * g + b * b;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace

int image_fill(ImageDescriptor* image, int value) {
  ImagePixels* pixels = image->image.get();
  if (pixels == nullptr) return image_failure("image", "no image", IMAGE_ERROR_BAD_IMAGE);
  // Clamped before narrowing, so 300 becomes 255 rather than wrapping to 44.
  const uint8_t level = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  uint8_t byte = level;
  // One byte holds eight 1-bit pixels, so index 1 needs all bits set. With black and white, level
  // 128 is 49152 from black and 48387 from white, hence 0xFF; level 100 is nearer black, hence
  // 0x00.
  if (pixels->bits == 1) byte = nearest_grey_index(pixels->palette, level) != 0 ? 0xFF : 0x00;
  else if (pixels->bits == 8 && !pixels->grey) {
    byte = static_cast<uint8_t>(nearest_grey_index(pixels->palette, level));
  }
  // One byte value serves every depth: at 24 bits it lands in each channel, and at 8 bits it is
  // the index. The row padding is overwritten as well.
  std::memset(pixels->rows.data(), byte, pixels->rows.size());
  return IMAGE_OK;
}

// ---- Reading by file name ----------------------------------------------------------------------

namespace {

using InfoReader = int (*)(ImageInput*, ImageInfo*);
using ImageReader = int (*)(ImageInput*, ImagePixels*);

int info_from_file(const char* path, ImageInfo* info, InfoReader reader) {
  ImageInput input;
  int result = open_image_file(path, &input);
  // The reader runs while the arguments are evaluated, so the verdict sees the flags it left. A
  // failed open skips both and keeps its own error.
  if (result == IMAGE_OK) result = image_input_verdict(&input, reader(&input, info));
  close_image_input(&input);
  return result;
}

int load_from_file(const char* path, ImageDescriptor* image, ImageReader reader) {
  // Tested before the file is opened, because the reader is handed the image by pointer.
  if (image->image == nullptr) {
    return image_failure(base_name(path), "no image to load into", IMAGE_ERROR_BAD_IMAGE);
  }
  ImageInput input;
  int result = open_image_file(path, &input);
  if (result == IMAGE_OK) {
    try {
      result = image_input_verdict(&input, reader(&input, image->image.get()));
      // The reader may have replaced the ramp that image_alloc installed, so the flag is worked
      // out again from the palette now present.
      if (result == IMAGE_OK) update_grey_flag(image->image.get());
    } catch (const std::bad_alloc&) {
      // Caught here so that the input below is still closed when a reader runs out of memory.
      result = image_failure(input.name, "out of memory", IMAGE_ERROR_NO_MEMORY);
    }
  }
  close_image_input(&input);
  return result;
}

}  // namespace

// These calls differ only in the reader they pass on. Opening, the verdict and closing are the
// same for each format, so a new format needs a reader pair and two such lines.
int image_bmp_info(const char* path, ImageInfo* info) { return info_from_file(path, info, read_bmp_info); }
int image_load_bmp(const char* path, ImageDescriptor* image) { return load_from_file(path, image, read_bmp_image); }
int image_tif_info(const char* path, ImageInfo* info) { return info_from_file(path, info, read_tif_info); }
int image_load_tif(const char* path, ImageDescriptor* image) { return load_from_file(path, image, read_tif_image); }
int image_tga_info(const char* path, ImageInfo* info) { return info_from_file(path, info, read_tga_info); }
int image_load_tga(const char* path, ImageDescriptor* image) { return load_from_file(path, image, read_tga_image); }
int image_jpg_info(const char* path, ImageInfo* info) { return info_from_file(path, info, read_jpg_info); }
int image_load_jpg(const char* path, ImageDescriptor* image) { return load_from_file(path, image, read_jpg_image); }
int image_png_info(const char* path, ImageInfo* info) { return info_from_file(path, info, read_png_info); }
int image_load_png(const char* path, ImageDescriptor* image) { return load_from_file(path, image, read_png_image); }
int image_pcx_info(const char* path, ImageInfo* info) { return info_from_file(path, info, read_pcx_info); }
int image_load_pcx(const char* path, ImageDescriptor* image) { return load_from_file(path, image, read_pcx_image); }

int image_rotate_bmp(double degrees, const char* path, int width, int height, int background,
                     ImageDescriptor* target) {
  ImageInput input;
  int result = open_image_file(path, &input);
  ImageInfo info;
  ImageRowsApart rows;
  // IMAGE_READ_WHOLE is not IMAGE_OK, so it falls through the steps below to the close and is
  // returned with target unchanged.
  if (result == IMAGE_OK) result = image_input_verdict(&input, open_bmp_rows_apart(&input, &info, &rows));
  ImageDescriptor made;
  if (result == IMAGE_OK) result = image_alloc(&made, width, height, info.bits);
  if (result == IMAGE_OK) {
    try {
      // Filling has to come before the turn, which leaves alone the pixels no source pixel
      // reaches.
      image_fill(&made, background);
      result = image_input_verdict(&input, rotate_rows_apart(degrees, &rows, made.image.get()));
    } catch (const std::bad_alloc&) {
      result = image_failure(input.name, "out of memory", IMAGE_ERROR_NO_MEMORY);
    }
  }
  close_image_input(&input);
  if (result != IMAGE_OK) return result;
  // image_alloc leaves the resolution at 0, so the file's is carried over by hand. Target is
  // replaced only now, after every step that can fail, and keeps its old image on failure.
  made.image->x_pixels_per_metre = info.x_pixels_per_metre;
  made.image->y_pixels_per_metre = info.y_pixels_per_metre;
  image_free(target);
  image_copy_descriptor(made, target);
  return IMAGE_OK;
}

int image_tif_resolution(const char* path, double* x, double* y, int* unit) {
  ImageInput input;
  int result = open_image_file(path, &input);
  if (result == IMAGE_OK) result = image_input_verdict(&input, read_tif_resolution(&input, x, y, unit));
  close_image_input(&input);
  return result;
}

int image_load_bif(const char* path, ImageDescriptor*) {
  return image_failure(base_name(path), "BIF images cannot be read here (the format is not described anywhere)",
                       IMAGE_ERROR_UNSUPPORTED);
}

// ---- Saving ------------------------------------------------------------------------------------

namespace {

using ImageWriter = bool (*)(SaveFile*, const ImagePixels&, const std::string&);

int save_written(const char* path, const std::function<bool(SaveFile*)>& writer);

int save_through_temp(const char* path, const ImageDescriptor& image,
                      const std::function<bool(SaveFile*, const ImagePixels&)>& writer) {
  const std::string name = base_name(path);
  if (image.image == nullptr) return image_failure(name, "no image to save", IMAGE_ERROR_BAD_IMAGE);
  // The lambda borrows the image and the writer by reference, which holds because save_written
  // finishes with it before returning.
  return save_written(path, [&](SaveFile* file) { return writer(file, *image.image); });
}

// The file written by `writer` through a temporary file that takes the name when complete.
int save_written(const char* path, const std::function<bool(SaveFile*)>& writer) {
  const std::string name = base_name(path);
  // Cleared first so that, after a failed save, an empty error means the writer recorded no reason
  // and the words from save_file_safely are used instead.
  g_image_library.error.clear();
  g_image_library.saved_but.clear();
  std::string why;
  bool written = false;
  const SaveResult result = save_file_safely(
      path, [&](SaveFile* file) {
        // Running out of memory is turned into a plain false inside the callback, so
        // save_file_safely sees a writer that failed rather than an exception passing through it.
        try {
          written = writer(file);
        } catch (const std::bad_alloc&) {
          image_failure(name, "out of memory", IMAGE_ERROR_NO_MEMORY);
          written = false;
        }
        return written;
      },
      &why);
  if (save_wrote_file(result)) {
    // The new file is in place, so the call succeeds; the remark about the old file is kept apart
    // from the error text.
    if (result != SAVE_OK) g_image_library.saved_but = why;
    return IMAGE_OK;
  }
  // A reason recorded by the writer is more exact and is kept. The returned code is
  // IMAGE_ERROR_WRITE either way, even when the text says out of memory.
  if (g_image_library.error.empty()) image_failure(name, "was not written: " + why, IMAGE_ERROR_WRITE);
  return IMAGE_ERROR_WRITE;
}

}  // namespace

int image_save_bmp(const char* path, const ImageDescriptor& image) {
  const std::string name = base_name(path);
  return save_through_temp(path, image, [&name](SaveFile* file, const ImagePixels& pixels) {
    return write_bmp_file(file, pixels, name);
  });
}

int image_save_pcx(const char* path, const ImageDescriptor& image) {
  const std::string name = base_name(path);
  // A null image is let past this depth test and is refused in save_through_temp.
  if (image.image != nullptr && image.image->bits > 8) {
    return image_failure(name, "a PCX file takes at most 256 colours", IMAGE_ERROR_BAD_IMAGE);
  }
  return save_through_temp(path, image, [&name](SaveFile* file, const ImagePixels& pixels) {
    return write_pcx_file(file, pixels, name);
  });
}

// Stores the values for one later TIF. Only the unit is checked here; an x that is not above 0
// later counts as no resolution set.
int image_set_tif_resolution(double x, double y, int unit) {
  if (unit != 2 && unit != 3) return image_failure("image", "the resolution unit is not inch or centimetre", IMAGE_ERROR_BAD_IMAGE);
  g_image_library.tif_x_resolution = x;
  g_image_library.tif_y_resolution = y;
  g_image_library.tif_resolution_unit = unit;
  return IMAGE_OK;
}

namespace {

// The resolution the next TIF states: as set for it, else the image's own, in dots per inch.
void take_tif_resolution(int64_t x_pixels_per_metre, int64_t y_pixels_per_metre, double* x, double* y, int* unit) {
  *x = g_image_library.tif_x_resolution;
  *y = g_image_library.tif_y_resolution;
  *unit = g_image_library.tif_resolution_unit;
  // x alone decides whether a resolution was set; otherwise both axes and the unit come from the
  // image. An image at 11811 pixels per metre states 300 dots per inch, and an unknown resolution
  // states 0.
  if (!(*x > 0.0)) {
    *x = static_cast<double>(dots_per_inch_from_metre(x_pixels_per_metre));
    *y = static_cast<double>(dots_per_inch_from_metre(y_pixels_per_metre));
    *unit = 2;
  }
  // Taking the setting uses it up, so it cannot leak into a later TIF. This happens before the
  // save is tried, whatever its outcome.
  g_image_library.tif_x_resolution = 0.0;
  g_image_library.tif_y_resolution = 0.0;
  g_image_library.tif_resolution_unit = 2;
}

}  // namespace

int image_save_tif(const char* path, const ImageDescriptor& image) {
  const std::string name = base_name(path);
  double x = 0.0, y = 0.0;
  int unit = 2;
  // Without a resolution set for it, the file keeps the image's own.
  take_tif_resolution(image.image != nullptr ? image.image->x_pixels_per_metre : 0,
                      image.image != nullptr ? image.image->y_pixels_per_metre : 0, &x, &y, &unit);
  return save_through_temp(path, image, [&](SaveFile* file, const ImagePixels& pixels) {
    return write_tif_file(file, pixels, name, x, y, unit);
  });
}

int image_turn_bmp_into_tif(double degrees, const char* path, int width, int height, int background,
                            const char* tif_path, ImageInfo* saved) {
  double x = 0.0, y = 0.0;
  int unit = 2;
  ImageInput input;
  int result = open_image_file(path, &input);
  ImageInfo info;
  ImageRowsApart rows;
  if (result == IMAGE_OK) result = image_input_verdict(&input, open_bmp_rows_apart(&input, &info, &rows));
  // The turned image's shape, palette and grey flag, as image_alloc gives them: no pixels.
  ImagePixels shape;
  if (result == IMAGE_OK) result = check_image_size(input.name, width, height, info.bits);
  if (result == IMAGE_OK) {
    shape.width = width;
    shape.height = height;
    shape.bits = info.bits;
    shape.row_bytes = image_row_bytes(width, info.bits);
    // Taken only once the rows can be read apart and the size is accepted. After IMAGE_READ_WHOLE
    // the setting is therefore still there for the TIF the caller saves from the whole image.
    take_tif_resolution(info.x_pixels_per_metre, info.y_pixels_per_metre, &x, &y, &unit);
    // A row that could not be made is the failure, not the save that stopped at it.
    int made = IMAGE_OK;
    result = save_written(tif_path, [&](SaveFile* file) {
      // The TIF takes its rows top first: the turn walks the file either way.
      RowsApartTurn turn;
      made = start_rows_apart_turn(degrees, &rows, width, height, true, &turn);
      if (made != IMAGE_OK) return false;
      // One buffer is reused for all rows, so the pointer turned_row returns is good only until
      // its next call.
      std::vector<uint8_t> row(static_cast<size_t>(shape.row_bytes));
      const auto turned_row = [&](int ty) -> const uint8_t* {
        // Each row starts as the filled image holds it, so the pixels no source pixel lands on
        // keep the background.
        std::memset(row.data(), std::clamp(background, 0, 255), row.size());
        // The input is judged after each row, so a read error stops the save at that row instead
        // of putting bad pixels in the file.
        made = image_input_verdict(&input, make_turned_row(&turn, ty, row.data()));
        return made == IMAGE_OK ? row.data() : nullptr;
      };
      return write_tif_rows(file, shape, turned_row, base_name(tif_path), x, y, unit);
    });
    // save_written can report only IMAGE_ERROR_WRITE for a writer that gave up; this restores the
    // code of the reading or turning failure behind it.
    if (made != IMAGE_OK) result = made;
  }
  // Closed only after the save, since the source rows are read while the TIF is being written.
  close_image_input(&input);
  // `saved` may be null and is filled on success alone. The depths and resolution in it remain
  // those of the source file, even if the TIF was given another resolution.
  if (result == IMAGE_OK && saved != nullptr) {
    *saved = info;
    saved->width = width;
    saved->height = height;
  }
  return result;
}

// ---- Drawing and test hooks --------------------------------------------------------------------

CanvasDib image_dib(const ImageDescriptor& image) {
  CanvasDib dib;
  const ImagePixels* pixels = image.image.get();
  // An empty descriptor yields the default CanvasDib, so callers need no test of their own.
  if (pixels == nullptr) return dib;
  dib.width = pixels->width;
  dib.height = pixels->height;
  dib.bits_per_pixel = pixels->bits;
  dib.bits = pixels->rows;
  dib.palette = pixels->palette;
  return dib;
}

int image_read_bytes(ImageFileKind kind, std::span<const uint8_t> bytes, ImageDescriptor* image) {
  // Both tables are indexed by ImageFileKind and must keep its order: TIF, PCX, TGA, BMP, JPG,
  // PNG. Adding or moving a kind means changing the enum and both tables together.
  static const InfoReader info_readers[] = {read_tif_info, read_pcx_info, read_tga_info,
                                            read_bmp_info, read_jpg_info, read_png_info};
  static const ImageReader image_readers[] = {read_tif_image, read_pcx_image, read_tga_image,
                                              read_bmp_image, read_jpg_image, read_png_image};
  ImageInput input;
  open_image_bytes(bytes, &input);
  ImageInfo info;
  int result = info_readers[kind](&input, &info);
  if (result != IMAGE_OK) return result;
  result = image_alloc(image, info.width, info.height, info.bits);
  if (result != IMAGE_OK) return result;
  // Opened afresh so that the image reader starts at byte 0 again, as it does when a file is
  // opened for loading. No verdict is needed, because memory reads set neither of the input's
  // failure flags.
  open_image_bytes(bytes, &input);
  try {
    result = image_readers[kind](&input, image->image.get());
    if (result == IMAGE_OK) update_grey_flag(image->image.get());
    return result;
  } catch (const std::bad_alloc&) {
    return image_failure(input.name, "out of memory", IMAGE_ERROR_NO_MEMORY);
  }
}

uint32_t image_pixel_rgb(const ImageDescriptor& image, int x, int y) {
  const ImagePixels* pixels = image.image.get();
  // Outside the image the answer is 0, which cannot be told from a black pixel.
  if (pixels == nullptr || x < 0 || y < 0 || x >= pixels->width || y >= pixels->height) return 0;
  const uint8_t* row = image_row(*pixels, y);
  size_t index = 0;
  switch (pixels->bits) {
    // The leftmost pixel is the highest bit of its byte. For x = 10 this reads byte 1 and shifts
    // by 7 - 2 = 5.
    case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case 8: index = row[x]; break;
    default: {
      // Three bytes a pixel, stored blue, green, red: x = 5 starts at byte 15, and p[2] is the red
      // that goes to the top of the result.
      const uint8_t* p = row + 3 * static_cast<int64_t>(x);
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
  }
  // Indices from both palette depths are checked here, so one beyond a short palette reads as
  // black instead of past its end.
  return index < pixels->palette.size() ? pixels->palette[index] : 0;
}

// Also drops a TIF resolution still waiting to be used and puts max_pixel_bytes back to its
// default, so a limit lowered for one test does not reach the next.
void reset_image_library() { g_image_library = ImageLibrary{}; }
