// Inside the raster-image library: the input every reader takes its bytes from (a file or bytes
// in memory), the failure record, and the readers and writers of each kind of file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image_library.h"

// ---- Input -------------------------------------------------------------------------------------
struct ImageInput {
  std::string name;                // the file's name without its folder, for reasons
  FILE* file = nullptr;            // read from when open
  std::span<const uint8_t> bytes;  // read from when no file is open
  int64_t at = 0;                  // the next byte's offset
  int64_t size = 0;                // bytes in all (a file's when it was opened)
  // A file that gave fewer bytes than it had when it was opened (another program cut it short
  // while it was read), or the system's errno of a read that failed; 0 while neither.
  bool cut_short = false;
  int read_errno = 0;
};

// IMAGE_OK, or IMAGE_ERROR_NOT_FOUND with the reason.
int open_image_file(const char* path, ImageInput* input);
void open_image_bytes(std::span<const uint8_t> bytes, ImageInput* input);
void close_image_input(ImageInput* input);
// Bytes read (fewer at the end of the input, or when the file could not give them: then the
// input remembers why).
size_t read_image_input(ImageInput* input, void* to, size_t count);
// The verdict on a read that ended with `result`: a file cut short while it was read, or one the
// system could not read, is refused with that reason whatever the reader made of it (a reader
// that takes a short file for a whole one included); else `result`.
int image_input_verdict(ImageInput* input, int result);
// False when the offset lies outside the input.
bool seek_image_input(ImageInput* input, int64_t offset);

// ---- Little-endian fields ----------------------------------------------------------------------
inline uint16_t image_u16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
inline uint32_t image_u32(const uint8_t* in) {
  return uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) | (uint32_t{in[3]} << 24);
}
inline int32_t image_i32(const uint8_t* in) { return static_cast<int32_t>(image_u32(in)); }
inline void put_image_u16(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}
inline void put_image_u32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- Failures ----------------------------------------------------------------------------------
// Records "NAME: reason" in g_image_library.error and returns result.
int image_failure(const std::string& name, const std::string& reason, int result);
// IMAGE_OK when an image of this size and depth may be allocated, else the failure (recorded).
int check_image_size(const std::string& name, int64_t width, int64_t height, int bits);
// Bytes of one stored row: whole pixels padded to 4.
int64_t image_row_bytes(int64_t width, int bits);
// IMAGE_OK when the image to load into has the info's size and depth.
int check_load_target(const ImagePixels* image, const ImageInfo& info, const std::string& name);

// Row y counted from the top of the image.
inline uint8_t* image_row(ImagePixels& image, int64_t y) {
  return image.rows.data() + (image.height - 1 - y) * image.row_bytes;
}
inline const uint8_t* image_row(const ImagePixels& image, int64_t y) {
  return image.rows.data() + (image.height - 1 - y) * image.row_bytes;
}

// The grey ramp: index i is grey level i.
void set_grey_ramp(ImagePixels* image);
// Sets the grey flag as image_is_grey says.
void update_grey_flag(ImagePixels* image);
// Lays a pixel with alpha over white: c * a / 255 + (255 - a), cut to a whole level as
// ImageMagick does.
inline uint8_t over_white(unsigned c, unsigned a) {
  return static_cast<uint8_t>((c * a + 255u * (255u - a)) / 255u);
}
// Rec. 601 luma, rounded; the weights add up to 65536, so white stays 255.
inline uint8_t luma_of_channels(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((19595 * red + 38470 * green + 7471 * blue + 32768) >> 16);
}
inline uint8_t luma_of(uint32_t rgb) {
  return luma_of_channels((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The colour reduction: target (8 bits, the source's size) gets at most `colours` colours; a
// source with no more than that keeps them exactly, others get the nearest of a chosen set.
int quantize_image(const ImagePixels& source, int colours, ImagePixels* target);

// ---- The readers -------------------------------------------------------------------------------
// Each info call reads only the header; each load call reads the whole image into an image
// allocated as the info says (it reads the header again and checks that it agrees).
int read_png_info(ImageInput* input, ImageInfo* info);
int read_png_image(ImageInput* input, ImagePixels* image);
int read_jpg_info(ImageInput* input, ImageInfo* info);
int read_jpg_image(ImageInput* input, ImagePixels* image);
int read_tif_info(ImageInput* input, ImageInfo* info);
int read_tif_image(ImageInput* input, ImagePixels* image);
int read_tif_resolution(ImageInput* input, double* x, double* y, int* unit);
int read_pcx_info(ImageInput* input, ImageInfo* info);
int read_pcx_image(ImageInput* input, ImagePixels* image);
int read_bmp_info(ImageInput* input, ImageInfo* info);
int read_bmp_image(ImageInput* input, ImagePixels* image);
int read_tga_info(ImageInput* input, ImageInfo* info);
int read_tga_image(ImageInput* input, ImagePixels* image);

// BMP and TGA pixels are decoded by SDL2_image once our reader has checked the file.
enum SdlImageKind { SDL_IMAGE_BMP, SDL_IMAGE_TGA };
struct SdlDecodeOptions {
  bool alpha = false;   // the fourth channel is alpha, laid over white
  bool mirror = false;  // rows run right to left
};
int decode_with_sdl(ImageInput* input, SdlImageKind kind, const SdlDecodeOptions& options, ImagePixels* image);

// ---- Rows read apart ---------------------------------------------------------------------------
// A picture whose stored rows are the image's own bytes, read one at a time from its file as a
// turn asks for them, so that no more than a band of it is held.
struct ImageRowsApart {
  ImageInput* input = nullptr;
  int64_t width = 0;         // pixels
  int64_t height = 0;        // rows
  int bits = 0;              // 24 (the only depth stored as the image keeps it)
  int64_t row_bytes = 0;     // stored and kept alike: whole pixels padded to 4
  int64_t first_row_at = 0;  // file offset of the first stored row
  bool top_down = false;     // the file stores the top row first
};
// IMAGE_OK with *rows set when the BMP's rows can be read apart, after every check its whole
// read makes; IMAGE_READ_WHOLE when they cannot (compressed, or of another depth); else the
// reader's failure.
int open_bmp_rows_apart(ImageInput* input, ImageInfo* info, ImageRowsApart* rows);
// Row y (counted from the top) into `to`, its padding cleared as a whole read leaves it.
int read_row_apart(ImageRowsApart* rows, int64_t y, uint8_t* to);
// image_rotate from rows read apart into `to`, allocated at the turned size and depth.
int rotate_rows_apart(double degrees, ImageRowsApart* source, ImagePixels* to);

// The source of a turn: its shape.
struct TurnSource {
  int64_t width = 0;
  int64_t height = 0;
  int bits = 0;
  bool grey = false;
};

// Where each row of the turned image samples the source, in 16.16 pixel units.
struct TurnPlan {
  double c = 1.0, s = 0.0;
  double source_cx = 0.0, source_cy = 0.0, target_cx = 0.0, target_cy = 0.0;
  int64_t step_x = 0, step_y = 0;  // along a target row
};

// A turn of rows read apart made one target row at a time, with image_rotate's bytes, so that
// neither the picture nor its turned copy need be held whole. The target's rows are asked for
// one after another, top first or bottom first, and each source row is read once: the band
// holds as many source rows as one target row reads at most, row r in slot r % band. Where the
// rows asked for walk the file against the order it stores its rows, each row missed brings a
// run of the rows after it in the walk with one seek, and the band holds that run as well.
struct RowsApartTurn {
  ImageRowsApart* source = nullptr;
  TurnSource shape;
  TurnPlan plan;
  int width = 0;                        // the target's pixels
  int height = 0;                       // the target's rows
  bool walks_down = true;               // the source rows read grow from one target row to the next
  int64_t run = 1;                      // rows read at a miss
  int64_t band = 1;                     // source rows held
  std::vector<uint8_t> slots;           // band rows of the source's row bytes
  std::vector<int64_t> held;            // the source row in each slot; -1 none
  std::vector<const uint8_t*> window;   // the rows the current target row reads, first to last
};
// Rows read at each miss where the walk runs against the file: one seek for so many rows.
constexpr int64_t TURN_RUN_AGAINST_FILE = 32;
// Plans the turn by `degrees` of the source into a target of width x height whose rows are asked
// for top first (`top_first`) or bottom first. IMAGE_OK, or the failure (recorded).
int start_rows_apart_turn(double degrees, ImageRowsApart* source, int width, int height, bool top_first,
                          RowsApartTurn* turn);
// Whether asking for the target's rows top first reads the source in the order its file stores
// them, so that each row follows the last without a seek.
bool turn_reads_file_in_order_top_first(double degrees, const ImageRowsApart& source);
// Writes target row y into `out` (width pixels), which holds what the target holds there and
// keeps it where no source pixel lands. The rows are asked for in the order the turn started
// with, each once. IMAGE_OK, or the read's failure.
int make_turned_row(RowsApartTurn* turn, int y, uint8_t* out);

// ---- The writers -------------------------------------------------------------------------------
// Each writes the whole file through the save file; false when a write failed or the image
// cannot be written in that kind (the reason recorded).
bool write_bmp_file(SaveFile* file, const ImagePixels& image, const std::string& name);
bool write_pcx_file(SaveFile* file, const ImagePixels& image, const std::string& name);
bool write_tif_file(SaveFile* file, const ImagePixels& image, const std::string& name,
                    double x_resolution, double y_resolution, int unit);
// Row y of an image counted from the top, asked for top first, each once; nullptr when it could
// not be made (the reason recorded).
using ImageRowSource = std::function<const uint8_t*(int y)>;
// write_tif_file of an image whose rows are not held: `image` gives the size, depth and palette,
// `rows` the rows as the file takes them.
bool write_tif_rows(SaveFile* file, const ImagePixels& image, const ImageRowSource& rows, const std::string& name,
                    double x_resolution, double y_resolution, int unit);
