// A picture the runner wrote, read back into a framebuffer as the screen held it, so that the
// cell reader can find texts in it that stand off the face's grid (the side panel's forms, whose
// label frames also share cells with their captions).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/image_library.h"
#include "platform/surface.h"

// False when the picture cannot be read or is not of 24 bits, as the runner writes them.
inline bool load_png_surface(const std::filesystem::path& png, Surface* out) {
  ImageInfo info;
  ImageDescriptor image;
  const std::string path = png.string();
  if (image_png_info(path.c_str(), &info) != IMAGE_OK ||
      image_alloc(&image, info.width, info.height, info.bits) != IMAGE_OK ||
      image_load_png(path.c_str(), &image) != IMAGE_OK || image.image->bits != 24)
    return false;
  const ImagePixels& p = *image.image;
  surface_resize(out, p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    // Stored bottom row first, each pixel blue, green, red.
    const uint8_t* row = &p.rows[static_cast<size_t>(p.height - 1 - y) * p.row_bytes];
    for (int x = 0; x < p.width; ++x)
      out->pixels[static_cast<size_t>(y) * p.width + x] =
          (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
  }
  image_free(&image);
  return true;
}
