// A BMP turned as it is read, a band of its rows at a time, against the same file loaded whole
// and turned: the same bytes for seeded pictures of odd and even widths, stored bottom up and top
// down, at every kind of turn; files whose rows cannot be read apart left to the whole load; a
// file cut short refused as the whole load refuses it.
#include <random>

#include "tests/platform/image_bytes.h"
#include "tests/platform/image_fixture.h"

namespace {

// A 24-bit BMP of seeded random pixels (noise shows a sample taken from a wrong row), its padding
// bytes set too, so that a row read with another's padding shows.
ImageBytes seeded_bmp(int width, int height, bool top_down, uint32_t seed) {
  std::mt19937 random(seed);
  const int stride = (width * 24 + 31) / 32 * 4;
  Bytes b;
  b.text("BM").le32(static_cast<uint32_t>(54 + stride * height)).le32(0).le32(54);
  b.le32(40).le32(static_cast<uint32_t>(width)).le32(static_cast<uint32_t>(top_down ? -height : height));
  b.le16(1).le16(24).le32(0).le32(static_cast<uint32_t>(stride * height)).le32(2835).le32(3937).le32(0).le32(0);
  for (int i = 0; i < stride * height; ++i) b.u8(static_cast<uint8_t>(random()));
  return b.data;
}

// The turn as the loaded picture takes it: the whole file read, a target of white, the turn.
int turn_whole(const std::string& file, double degrees, int width, int height, ImageDescriptor* turned) {
  ImageDescriptor whole;
  int result = load_image_file(IMAGE_KIND_BMP, file, &whole);
  if (result != IMAGE_OK) return result;
  result = image_alloc(turned, width, height, whole.image->bits);
  if (result == IMAGE_OK) result = image_fill(turned, 255);
  if (result == IMAGE_OK) result = image_rotate(degrees, whole, turned);
  turned->image->x_pixels_per_metre = whole.image->x_pixels_per_metre;
  turned->image->y_pixels_per_metre = whole.image->y_pixels_per_metre;
  return result;
}

void write_picture(const std::string& file, const ImageBytes& bytes) {
  write_file_bytes(file, std::string(bytes.begin(), bytes.end()));
}

class ImageTurnInBandsTest : public ImageFileTest {};

TEST_F(ImageTurnInBandsTest, GivesTheBytesOfTheWholePictureTurned) {
  struct Picture {
    int width, height;
    bool top_down;
  };
  const Picture pictures[] = {{2, 2, false}, {31, 18, false}, {31, 18, true}, {64, 7, false},
                              {7, 64, true},  {101, 53, false}, {3, 90, false}};
  // Small and large turns either way, the quarter turns and the turns near them (a row's sampling
  // line then crosses every source row), half turns, and seeded ones.
  std::vector<double> turns = {0.0, 3.0, -3.0, 0.1, 45.0, -45.0, 89.5, 90.0, 90.5, 135.0,
                               180.0, -179.0, 270.0, 359.0, 720.0 + 17.0, -1e-9};
  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> any(-400.0, 400.0);
  for (int i = 0; i < 8; ++i) turns.push_back(any(random));
  uint32_t seed = 1;
  for (const Picture& p : pictures) {
    const std::string file = path("in.bmp");
    write_picture(file, seeded_bmp(p.width, p.height, p.top_down, seed++));
    for (const double degrees : turns) {
      const std::string label = std::to_string(p.width) + " x " + std::to_string(p.height) +
                                (p.top_down ? " top down" : "") + " turned " + std::to_string(degrees);
      // A target that holds every turned pixel, and one of the picture's own size that cuts
      // its corners off.
      const int diagonal = static_cast<int>(std::ceil(std::hypot(p.width, p.height)));
      for (const auto& [across, down] : {std::pair{diagonal, diagonal}, std::pair{p.width, p.height}}) {
        ImageDescriptor whole, banded;
        ASSERT_EQ(turn_whole(file, degrees, across, down, &whole), IMAGE_OK) << label << ": " << g_image_library.error;
        ASSERT_EQ(image_rotate_bmp(degrees, file.c_str(), across, down, 255, &banded), IMAGE_OK)
            << label << ": " << g_image_library.error;
        ASSERT_EQ(banded.image->width, across) << label;
        ASSERT_EQ(banded.image->height, down) << label;
        EXPECT_EQ(banded.image->bits, 24) << label;
        EXPECT_TRUE(banded.image->rows == whole.image->rows) << label << " into " << across << " x " << down;
        EXPECT_EQ(banded.image->x_pixels_per_metre, 2835) << label;
        EXPECT_EQ(banded.image->y_pixels_per_metre, 3937) << label;
      }
    }
  }
}

TEST_F(ImageTurnInBandsTest, LeavesFilesWhoseRowsAreNotTheImagesOwnToTheWholeLoad) {
  const struct {
    const char* name;
    ImageBytes bytes;
  } cases[] = {
      {"1 bit", bmp_bytes(19, 7, 1, 2)},
      {"4 bits", bmp_bytes(19, 7, 4, 16)},
      {"8 bits", bmp_bytes(19, 7, 8, 200)},
      {"8 bits in runs", bmp_bytes(19, 7, 8, 6, true)},
  };
  for (const auto& c : cases) {
    const std::string file = path("in.bmp");
    write_picture(file, c.bytes);
    ImageDescriptor target;
    g_image_library.error.clear();
    EXPECT_EQ(image_rotate_bmp(3.0, file.c_str(), 20, 8, 255, &target), IMAGE_READ_WHOLE) << c.name;
    EXPECT_EQ(target.image, nullptr) << c.name;
    EXPECT_EQ(g_image_library.error, "") << c.name;
  }
}

TEST_F(ImageTurnInBandsTest, RefusesADamagedFileAsTheWholeLoadDoes) {
  const ImageBytes sound = seeded_bmp(31, 18, false, 7);
  const struct {
    const char* name;
    ImageBytes bytes;
  } cases[] = {
      {"cut short in its pixels", cut_to(sound, sound.size() - 40)},
      {"cut short in its header", cut_to(sound, 30)},
      {"pixels past its end", with_u32(sound, BMP_OFFSET_AT, static_cast<uint32_t>(sound.size()))},
      {"no width", with_u32(sound, BMP_WIDTH_AT, 0)},
  };
  for (const auto& c : cases) {
    const std::string file = path("in.bmp");
    write_picture(file, c.bytes);
    ImageDescriptor whole, banded;
    const int loaded = load_image_file(IMAGE_KIND_BMP, file, &whole);
    const std::string whole_reason = g_image_library.error;
    ASSERT_NE(loaded, IMAGE_OK) << c.name;
    EXPECT_EQ(image_rotate_bmp(3.0, file.c_str(), 32, 20, 255, &banded), loaded) << c.name;
    EXPECT_EQ(g_image_library.error, whole_reason) << c.name;
    EXPECT_EQ(banded.image, nullptr) << c.name;
  }
}

}  // namespace
