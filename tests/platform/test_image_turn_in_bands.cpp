// A BMP turned as it is read, a band of its rows at a time, against the same file loaded whole
// and turned: the same bytes for seeded pictures of odd and even widths, stored bottom up and top
// down, at every kind of turn, its rows made in either order, and saved as a TIF as they are
// made; files whose rows cannot be read apart left to the whole load; a file cut short refused as
// the whole load refuses it, the file to be saved left as it was.
#include <random>

#include "platform/image_internal.h"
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

// The turn as the loaded picture takes it: the whole file read, a target of white, the turn,
// the resolution the file states.
int turn_whole(const std::string& file, double degrees, int width, int height, ImageDescriptor* turned) {
  ImageDescriptor whole;
  ImageInfo info;
  int result = load_image_file(IMAGE_KIND_BMP, file, &whole, &info);
  if (result != IMAGE_OK) return result;
  result = image_alloc(turned, width, height, whole.image->bits);
  if (result == IMAGE_OK) result = image_fill(turned, 255);
  if (result == IMAGE_OK) result = image_rotate(degrees, whole, turned);
  turned->image->x_pixels_per_metre = info.x_pixels_per_metre;
  turned->image->y_pixels_per_metre = info.y_pixels_per_metre;
  return result;
}

void write_picture(const std::string& file, const ImageBytes& bytes) {
  write_file_bytes(file, std::string(bytes.begin(), bytes.end()));
}

struct TurnedPicture {
  int width, height;
  bool top_down;
};
// The smallest picture, odd and even widths, either stored order, and pictures taller than a run
// of rows read ahead.
const TurnedPicture TURNED_PICTURES[] = {{2, 2, false}, {31, 18, false}, {31, 18, true}, {64, 7, false}, {7, 64, true},
                            {101, 53, false}, {3, 90, false}, {5, 200, true}, {6, 150, false}};

// Small and large turns either way, the quarter turns and the turns near them (a row's sampling
// line then crosses every source row), half turns, and seeded ones.
std::vector<double> every_kind_of_turn() {
  std::vector<double> turns = {0.0, 3.0, -3.0, 0.1, 45.0, -45.0, 89.5, 90.0, 90.5, 135.0,
                               180.0, -179.0, 270.0, 359.0, 720.0 + 17.0, -1e-9};
  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> any(-400.0, 400.0);
  for (int i = 0; i < 8; ++i) turns.push_back(any(random));
  return turns;
}

std::string label_of(const TurnedPicture& p, double degrees) {
  return std::to_string(p.width) + " x " + std::to_string(p.height) + (p.top_down ? " top down" : "") +
         " turned " + std::to_string(degrees);
}

// A target that holds every turned pixel, and one of the picture's own size that cuts its
// corners off.
std::vector<std::pair<int, int>> targets_of(const TurnedPicture& p) {
  const int diagonal = static_cast<int>(std::ceil(std::hypot(p.width, p.height)));
  return {{diagonal, diagonal}, {p.width, p.height}};
}

// The turn made a row at a time in the order asked, each row white before it is made.
int turn_row_by_row(const std::string& file, double degrees, bool top_first, ImageDescriptor* turned) {
  ImageInput input;
  int result = open_image_file(file.c_str(), &input);
  ImageInfo info;
  ImageRowsApart rows;
  if (result == IMAGE_OK) result = open_bmp_rows_apart(&input, &info, &rows);
  RowsApartTurn turn;
  ImagePixels& to = *turned->image;
  if (result == IMAGE_OK) result = start_rows_apart_turn(degrees, &rows, to.width, to.height, top_first, &turn);
  for (int i = 0; result == IMAGE_OK && i < to.height; ++i) {
    const int y = top_first ? i : to.height - 1 - i;
    std::vector<uint8_t> row(static_cast<size_t>(to.row_bytes), 255);
    result = make_turned_row(&turn, y, row.data());
    std::copy(row.begin(), row.end(), image_row(to, y));
  }
  close_image_input(&input);
  return result;
}

class ImageTurnInBandsTest : public ImageFileTest {};

TEST_F(ImageTurnInBandsTest, GivesTheBytesOfTheWholePictureTurned) {
  const std::vector<double> turns = every_kind_of_turn();
  uint32_t seed = 1;
  for (const TurnedPicture& p : TURNED_PICTURES) {
    const std::string file = path("in.bmp");
    write_picture(file, seeded_bmp(p.width, p.height, p.top_down, seed++));
    for (const double degrees : turns) {
      const std::string label = label_of(p, degrees);
      for (const auto& [across, down] : targets_of(p)) {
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

// Asked for in either order, with or against the order the file stores its rows (a run read
// ahead at each miss then), the rows are the whole turn's.
TEST_F(ImageTurnInBandsTest, MakesTheRowsOfTheWholeTurnInEitherOrder) {
  const std::vector<double> turns = every_kind_of_turn();
  uint32_t seed = 100;
  for (const TurnedPicture& p : TURNED_PICTURES) {
    const std::string file = path("in.bmp");
    write_picture(file, seeded_bmp(p.width, p.height, p.top_down, seed++));
    for (const double degrees : turns) {
      for (const auto& [across, down] : targets_of(p)) {
        ImageDescriptor whole;
        ASSERT_EQ(turn_whole(file, degrees, across, down, &whole), IMAGE_OK) << g_image_library.error;
        for (const bool top_first : {true, false}) {
          SCOPED_TRACE(label_of(p, degrees) + " into " + std::to_string(across) + " x " + std::to_string(down) +
                       (top_first ? ", top row first" : ", bottom row first"));
          ImageDescriptor made;
          ASSERT_EQ(image_alloc(&made, across, down, 24), IMAGE_OK);
          ASSERT_EQ(turn_row_by_row(file, degrees, top_first, &made), IMAGE_OK) << g_image_library.error;
          EXPECT_TRUE(made.image->rows == whole.image->rows);
        }
      }
    }
  }
}

// Saved as it is made, the TIF is the one the whole turn saves, with the resolution set for it
// or else the file's. (The rows themselves are judged at every kind of turn above; each save
// here costs a file's safe writing.)
TEST_F(ImageTurnInBandsTest, SavesTheTifOfTheWholePictureTurned) {
  const double turns[] = {3.0, -3.0, 90.0, 137.5, 180.0};
  uint32_t seed = 200;
  int case_number = 0;
  for (const TurnedPicture& p : TURNED_PICTURES) {
    const std::string file = path("in.bmp");
    write_picture(file, seeded_bmp(p.width, p.height, p.top_down, seed++));
    for (const double degrees : turns) {
      for (const auto& [across, down] : targets_of(p)) {
        SCOPED_TRACE(label_of(p, degrees) + " into " + std::to_string(across) + " x " + std::to_string(down));
        const bool resolution_set = ++case_number % 2 == 0;
        ImageDescriptor whole;
        ASSERT_EQ(turn_whole(file, degrees, across, down, &whole), IMAGE_OK) << g_image_library.error;
        if (resolution_set) image_set_tif_resolution(300.0, 150.0, 3);
        ASSERT_EQ(image_save_tif(path("whole.tif").c_str(), whole), IMAGE_OK) << g_image_library.error;
        if (resolution_set) image_set_tif_resolution(300.0, 150.0, 3);
        ImageInfo saved;
        ASSERT_EQ(image_turn_bmp_into_tif(degrees, file.c_str(), across, down, 255, path("turned.tif").c_str(), &saved),
                  IMAGE_OK)
            << g_image_library.error;
        EXPECT_EQ(saved.width, across);
        EXPECT_EQ(saved.height, down);
        EXPECT_EQ(saved.bits, 24);
        EXPECT_EQ(saved.x_pixels_per_metre, 2835);
        EXPECT_TRUE(read_file_bytes(path("turned.tif")) == read_file_bytes(path("whole.tif")));
        // The resolution set was for that save alone.
        EXPECT_EQ(g_image_library.tif_x_resolution, 0.0);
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
    EXPECT_EQ(image_turn_bmp_into_tif(3.0, file.c_str(), 20, 8, 255, path("turned.tif").c_str(), nullptr),
              IMAGE_READ_WHOLE)
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(path("turned.tif"))) << c.name;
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
    // Saved as it is made, the failure is the load's, and the file there before stays whole,
    // with nothing beside it.
    const std::string saved = path("turned.tif");
    write_file_bytes(saved, "the file there before");
    g_image_library.error.clear();
    EXPECT_EQ(image_turn_bmp_into_tif(3.0, file.c_str(), 32, 20, 255, saved.c_str(), nullptr), loaded) << c.name;
    EXPECT_EQ(g_image_library.error, whole_reason) << c.name;
    EXPECT_EQ(read_file_bytes(saved), "the file there before") << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2) << c.name;
  }
}

}  // namespace
