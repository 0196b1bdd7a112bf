// The background image of a job: loading with its resolution (asked for when the file has none),
// the first place and the kept one (hidden too), failures told once and the name kept, the extension table,
// saving through a temporary file with the resolution in use, conversions that keep the old
// image when they fail, straightening and fading arithmetic, and where the image falls on screen.
#include <cmath>

#include "job/background_image.h"
#include "job/job_file.h"
#include "job/job_host.h"
#include "records/job_settings.h"
#include "tests/job/job_fixture.h"
#include "tests/platform/image_bytes.h"
#include "tests/platform/image_fixture.h"

namespace {

// The image record, the working image and the image library are globals, so the fixture resets
// them on both sides of a test. A test then starts with nothing loaded, and its image does not
// outlast it into the tests of other fixtures.
class BackgroundImageTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    reset_background_image();
    reset_image_library();
    open_built_catalogue();
  }
  // Undone in the reverse order of SetUp: the image state goes first, while what JobTest set up
  // still stands.
  void TearDown() override {
    reset_background_image();
    reset_image_library();
    JobTest::TearDown();
  }

  // Names the file in the record and loads it.
  int load(const std::string& file) {
    // The reset lets one test load several files: with an earlier image still shown,
    // load_background_image would return 1 and leave the new name unread. It also means that
    // anything a test puts into the record beforehand is lost here.
    reset_background_image();
    std::snprintf(g_image_record.path, IMAGE_PATH_SIZE, "%s", file.c_str());
    return load_background_image();
  }

  void write_bytes(const std::string& file, const ImageBytes& bytes) {
    write_file_bytes(file, std::string(bytes.begin(), bytes.end()));
  }

  // A 24-bit picture of w x h written as a BMP at `ppm`.
  std::string colour_bmp(const std::string& name, int w, int h, uint32_t ppm = 3937) {
    // A BMP header holds the pixels per metre across at byte 38 and down at byte 42. The default
    // 3937 is 3937 x 0.0254 = 99.9998 pixels an inch, which the tests expect to be loaded as 100;
    // 11811 likewise stands for 300.
    ImageBytes bytes = bmp_bytes(w, h, 24, 0);
    bytes = with_u32(with_u32(bytes, 38, ppm), 42, ppm);
    write_bytes(path(name), bytes);
    return path(name);
  }

  // A reference to the live log, not a copy: a test that compares counts before and after a call
  // has to store the earlier size itself.
  const std::vector<std::string>& shown() const { return g_job_host_log.messages; }
};

// ---- Resolution --------------------------------------------------------------------------------

TEST_F(BackgroundImageTest, ResolutionComesFromTheFileOrTheUser) {
  // When the file gives a resolution, the user's value stays 0 and no question is put. When the
  // user answers, both values are the answer. Esc gives 100 but leaves the user's value 0, so a
  // default is not taken for a choice.
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
    std::vector<double> answers;  // typed to the question, in turn; none: Esc
    float pixels_per_inch;
    float user_pixels_per_inch;
    size_t questions;
  } cases[] = {
      {"at3937.bmp", [](const std::string& p) {
         const ImageBytes b = bmp_bytes(9, 5, 24, 0);  // 3937 pixels a metre
         write_file_bytes(p, std::string(b.begin(), b.end()));
       }, {}, 100, 0, 0},
      {"dpi300.pcx", [](const std::string& p) {
         const ImageBytes b = planar_pcx(13, 7, 1, 300);
         write_file_bytes(p, std::string(b.begin(), b.end()));
       }, {}, 300, 0, 0},
      {"dpi300.tif", [](const std::string& p) {
         TiffSpec s;
         s.x_resolution = 300;
         write_tiff_file(p, s);
       }, {}, 300, 0, 0},
      {"cm118.tif", [](const std::string& p) {
         // 118.11 pixels a centimetre x 2.54 = 299.9994, expected as 300; without the unit the
         // number would be read as 118 an inch.
         TiffSpec s;
         s.x_resolution = 118.11f;
         s.resolution_unit = RESUNIT_CENTIMETER;
         write_tiff_file(p, s);
       }, {}, 300, 0, 0},
      // PNG, JPEG and TGA give none: the user is asked; 0 and less ask again; Esc gives 100.
      {"asked.png", [](const std::string& p) { write_png_file(p, PngSpec{}); }, {0, -3, 250}, 250, 250, 3},
      {"escaped.png", [](const std::string& p) { write_png_file(p, PngSpec{}); }, {}, 100, 0, 1},
      {"dpi96.jpg", [](const std::string& p) {
         // The file does carry 96 dots an inch, yet the question still comes and the answer, 72,
         // is what counts.
         JpegSpec s;
         s.density_unit = 1;
         s.density = 96;
         write_jpeg_file(p, s);
       }, {72}, 72, 72, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    c.write(file);
    // A fresh log for each case, so that the prompts counted below are this case's own and no
    // unused answer is left over from the one before.
    g_job_host_log = JobHostLog{};
    g_job_host_log.number_answers = c.answers;
    ASSERT_EQ(load(file), 0) << g_image_library.error;
    EXPECT_EQ(g_image_record.status, IMAGE_SHOWN);
    EXPECT_FLOAT_EQ(g_image_record.pixels_per_inch, c.pixels_per_inch);
    EXPECT_FLOAT_EQ(g_image_record.user_pixels_per_inch, c.user_pixels_per_inch);
    EXPECT_EQ(g_job_host_log.number_prompts.size(), c.questions);
    EXPECT_EQ(load_background_image(), 1);  // shown already
  }
}

// The file says 11811 pixels a metre, which is 300 an inch, and the record says 150. Loading keeps
// the user's 150; reloading drops it, goes back to the file's 300, and leaves the image where it
// was placed.
TEST_F(BackgroundImageTest, TheUsersResolutionWinsUntilReloaded) {
  const std::string file = colour_bmp("scan.bmp", 8, 4, 11811);
  // The name is written by hand because load() resets the record first, and the 150 set next has
  // to be there when the image is loaded.
  std::snprintf(g_image_record.path, IMAGE_PATH_SIZE, "%s", file.c_str());
  g_image_record.user_pixels_per_inch = 150.0f;
  ASSERT_EQ(load_background_image(), 0);
  EXPECT_FLOAT_EQ(g_image_record.pixels_per_inch, 150.0f);
  // An origin that no placing would give by itself, so that a reload which placed the image anew
  // would show.
  g_image_record.origin_x = 7.0f;
  ASSERT_EQ(reload_background_image(), 0);
  EXPECT_FLOAT_EQ(g_image_record.pixels_per_inch, 300.0f);
  EXPECT_FLOAT_EQ(g_image_record.user_pixels_per_inch, 0.0f);
  EXPECT_FLOAT_EQ(g_image_record.origin_x, 7.0f);
}

// The new resolution is the old one times the measured length over the true one: 100 x 2 / 1 =
// 200. It is stored as the user's own too. A length of zero or less is refused with -1 and changes
// nothing.
TEST_F(BackgroundImageTest, ScaleByTwoLengthsAsksAgainForNothing) {
  const std::string file = colour_bmp("scan.bmp", 8, 4);
  ASSERT_EQ(load(file), 0);
  EXPECT_EQ(set_image_scale(0.0, 2.0), -1);
  EXPECT_EQ(set_image_scale(2.0, 0.0), -1);
  EXPECT_EQ(set_image_scale(2.0, -1.0), -1);
  EXPECT_FLOAT_EQ(g_image_record.pixels_per_inch, 100.0f);
  ASSERT_EQ(set_image_scale(2.0, 1.0), 0);  // what measured 2 is 1 long: twice the pixels an inch
  EXPECT_FLOAT_EQ(g_image_record.pixels_per_inch, 200.0f);
  EXPECT_FLOAT_EQ(g_image_record.user_pixels_per_inch, 200.0f);
  // A zoom of 0 gives -1 in place of a scale; a zoom of 2 gives 2 x 200 = 400 screen pixels to the
  // inch.
  EXPECT_EQ(image_zoom_scale(0.0, JOB_UNITS_INCH), -1.0);
  EXPECT_DOUBLE_EQ(image_zoom_scale(2.0, JOB_UNITS_INCH), 400.0);
}

// ---- Place -------------------------------------------------------------------------------------

TEST_F(BackgroundImageTest, SizeInDrawingUnits) {
  // 100 by 50 pixels at 100 an inch make 1 by 0.5 inches. The exact comparisons hold only if the
  // resolution was rounded to 100 on loading, not kept as 99.9998.
  const std::string file = colour_bmp("scan.bmp", 100, 50);
  ASSERT_EQ(load(file), 0);
  double width = 0, height = 0;
  image_size_in_units(g_image_record, JOB_UNITS_INCH, &width, &height);
  EXPECT_DOUBLE_EQ(width, 1.0);
  EXPECT_DOUBLE_EQ(height, 0.5);
  // A millimetre job measures the same inch in millimetres.
  image_size_in_units(g_image_record, JOB_UNITS_MILLIMETRE, &width, &height);
  EXPECT_DOUBLE_EQ(width, 25.4);
  EXPECT_DOUBLE_EQ(height, 12.7);
}

// The image is 1 by 0.5 inches, so centring it on (3, 2) puts its origin at (3 - 0.5, 2 - 0.25) =
// (2.5, 1.75). The placed mark then travels with the job and keeps a later load from centring it
// again.
TEST_F(BackgroundImageTest, CentredTheFirstTimeInPlaceWhenTheJobIsReopened) {
  const std::string file = colour_bmp("scan.bmp", 100, 50);
  g_job_host_log.view_centre_x = 3.0;
  g_job_host_log.view_centre_y = 2.0;
  ASSERT_EQ(load(file), 0);
  EXPECT_FLOAT_EQ(g_image_record.origin_x, 2.5f);
  EXPECT_FLOAT_EQ(g_image_record.origin_y, 1.75f);
  EXPECT_EQ(g_image_record.placed, 1);
  g_image_record.origin_x = -4.0f;
  g_image_record.hidden = 1;  // the user's choice travels with the job
  ASSERT_EQ(write_job_to_path(path("job.job")), 0);
  // Were the image centred again after the job is read, its origin would come out at 39.5 and not
  // at the saved -4.
  g_job_host_log.view_centre_x = 40.0;
  ASSERT_EQ(read_job_file(path("job.job"), "%s"), 0);
  // The job stores the record but not the pixels, so the image has to be loaded again from its
  // file.
  EXPECT_EQ(g_image_record.status, IMAGE_NOT_LOADED);
  ASSERT_EQ(load_background_image(), 0);
  EXPECT_FLOAT_EQ(g_image_record.origin_x, -4.0f);
  EXPECT_FLOAT_EQ(g_image_record.origin_y, 1.75f);
  EXPECT_NE(g_image_record.image.image, nullptr);
  EXPECT_EQ(g_image_record.hidden, 1);
  // A file chosen anew shows, at its own resolution.
  g_image_record.user_pixels_per_inch = 55.0f;
  // Choosing a file drops the two choices made for the earlier picture, hiding and the user's
  // resolution; both are set at this point, so the test sees them cleared.
  g_job_host_log.chosen_file = file;
  ASSERT_EQ(choose_image_file(), 1);
  EXPECT_EQ(g_image_record.hidden, 0);
  EXPECT_FLOAT_EQ(g_image_record.user_pixels_per_inch, 0.0f);
}

TEST_F(BackgroundImageTest, ScreenRectanglesAreWorkedWithoutWrapping) {
  const std::string file = colour_bmp("scan.bmp", 100, 50);
  ASSERT_EQ(load(file), 0);
  // With the origin at zero the picture covers 0 to 1 across and 0 to 0.5 up, which keeps the
  // rectangles below easy to work out.
  g_image_record.origin_x = 0.0f;
  g_image_record.origin_y = 0.0f;
  const struct {
    const char* name;
    // The drawing position of the view's top left corner, the screen pixels to a drawing unit,
    // then the canvas size. Drawing y runs up and screen y down: in the first case the top is (2.0
    // - 0.5) x 100 = 150 and the bottom (2.0 - 0) x 100 = 200.
    ImageViewport view;
    // An image that only touches the edge is not seen: with the view starting at 1.0, the right
    // side falls on screen column 0.
    bool seen;
    // Ends are held within 2^30 either way. In the last case pixel 50 starts at (0.50 - 0.505) x
    // 1e12 = -5e9, held to -1073741824, while the lower end of row 24, (0.2505 - 0.25) x 1e12 =
    // 500000000, fits and stays exact.
    CanvasRect dest;
    // In image pixels with rows counted from the top: x 0.505 lies in column 50, and y 0.2505 in
    // row (0.5 - 0.2505) x 100 = 24.95, so row 24. The right and bottom ends are one past the last
    // pixel.
    CanvasRect source;
  } cases[] = {
      // 100 pixels an inch at 100 pixels an inch: one to one, the left edge 1 inch in.
      {"one to one", {-1.0, 2.0, 100.0, 800, 600}, true, {100, 150, 200, 200}, {0, 0, 100, 50}},
      {"twice", {0.0, 1.0, 200.0, 800, 600}, true, {0, 100, 200, 200}, {0, 0, 100, 50}},
      {"right of the view", {-9.0, 1.0, 100.0, 800, 600}, false, {}, {}},
      {"left of the view", {1.0, 1.0, 100.0, 800, 600}, false, {}, {}},
      {"far off", {-1e30, 1.0, 100.0, 800, 600}, false, {}, {}},
      // Far beyond the canvas's reach but whole: still stretched whole, the canvas clips.
      {"near", {0.505, 0.2505, 1e9, 800, 600}, true, {-505000000, -249500000, 495000000, 250500000}, {0, 0, 100, 50}},
      // So near that the whole would not fit: only the pixels seen, their far ends held in reach.
      {"very near", {0.505, 0.2505, 1e12, 800, 600}, true, {-1073741824, -1073741824, 1073741824, 500000000},
       {50, 24, 51, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasRect dest{}, source{};
    ASSERT_EQ(image_screen_rectangles(g_image_record, JOB_UNITS_INCH, c.view, &dest, &source), c.seen);
    if (!c.seen) continue;
    // Compared as vectors so that a mismatch prints all four sides together.
    EXPECT_EQ(std::vector<int>({dest.left, dest.top, dest.right, dest.bottom}),
              std::vector<int>({c.dest.left, c.dest.top, c.dest.right, c.dest.bottom}));
    EXPECT_EQ(std::vector<int>({source.left, source.top, source.right, source.bottom}),
              std::vector<int>({c.source.left, c.source.top, c.source.right, c.source.bottom}));
  }
  g_image_record.hidden = 1;
  CanvasRect dest{}, source{};
  // The first view has just been found to show the image, so the refusal here can come only from
  // the hidden flag.
  EXPECT_FALSE(image_screen_rectangles(g_image_record, JOB_UNITS_INCH, cases[0].view, &dest, &source));
}

// The argument tells whether a full redraw is coming anyway; the mark would then be needless, so
// it is not set and 0 is returned. Without a shown image the answer is 0 as well.
TEST_F(BackgroundImageTest, MarkedForRedrawOnlyWhenShownAndNoFullRedrawComes) {
  EXPECT_EQ(mark_image_for_redraw(false), 0);
  ASSERT_EQ(load(colour_bmp("scan.bmp", 8, 4)), 0);
  EXPECT_EQ(mark_image_for_redraw(true), 0);
  EXPECT_EQ(g_image_record.draw_pending, 0);
  EXPECT_EQ(mark_image_for_redraw(false), 1);
  EXPECT_EQ(g_image_record.draw_pending, 1);
}

// ---- Names and failures ------------------------------------------------------------------------

TEST_F(BackgroundImageTest, ExtensionsMatchWholeEntries) {
  // Case does not matter, and only a dot in the last part of the path counts, so a folder named
  // x.tif gives its file no extension. Endings such as ifp, fpc and tifpcx are what a search
  // through the entries run together as one string would wrongly find.
  const struct {
    const char* path;
    int loader;
  } cases[] = {
      {"a.tif", IMAGE_LOADER_TIF}, {"a.TIF", IMAGE_LOADER_TIF},      {"/x.bmp/a.Png", IMAGE_LOADER_PNG},
      {".pcx", IMAGE_LOADER_PCX},  {"a.gif", IMAGE_LOADER_GIF},      {"a.bif", IMAGE_LOADER_BIF},
      {"a.ifp", -1},               {"a.tifpcx", -1},                 {"a.jpeg", -1},
      {"a.if", -1},                {"a.", -1},                       {"tif", -1},
      {"/x.tif/a", -1},            {"a.fpc", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(image_loader_of(c.path), c.loader) << c.path;
}

TEST_F(BackgroundImageTest, ChosenPathsMustFitTheRecord) {
  const std::string folder = path("");
  // Filled up to exactly one character less than the record's field, which leaves room for the
  // closing zero; the 4 is the length of the extension.
  std::string longest = folder + std::string(IMAGE_PATH_SIZE - 1 - folder.size() - 4, 'n') + ".png";
  ASSERT_EQ(longest.size(), IMAGE_PATH_SIZE - 1);
  g_job_host_log.chosen_file = longest;
  EXPECT_EQ(choose_image_file(), 1);
  EXPECT_EQ(std::string(g_image_record.path), longest);
  EXPECT_EQ(g_background_image.last_folder + "/", folder);
  // One character longer than the longest name that fits.
  g_job_host_log.chosen_file = longest.substr(0, longest.size() - 4) + "x.png";
  EXPECT_EQ(choose_image_file(), -1);
  EXPECT_EQ(std::string(g_image_record.path), longest);  // never cut
  ASSERT_FALSE(shown().empty());
  EXPECT_NE(shown().back().find("longer than 259"), std::string::npos);
  g_job_host_log.chosen_file = "";
  EXPECT_EQ(choose_image_file(), 0);
}

// Each case loads a name that cannot be shown and expects the same course: -1, a status, one
// message with the file's name and the reason, and the name still in the record. The status is
// what keeps the second load quiet.
TEST_F(BackgroundImageTest, FailuresAreToldOnceAndTheNameIsKept) {
  const struct {
    const char* name;
    // A null pointer leaves the file missing; contents that begin with a zero byte make a folder
    // of that name instead of a file.
    const char* contents;
    int8_t status;
    const char* words;
  } cases[] = {
      {"missing.png", nullptr, IMAGE_FILE_NOT_FOUND, "not found"},
      {"anim.gif", "GIF89a", IMAGE_CANNOT_SHOW, "GIF"},
      {"old.bif", "whatever", IMAGE_CANNOT_SHOW, "BIF"},
      {"broken.png", "\x89PNG\r\n\x1a\n", IMAGE_CANNOT_SHOW, "cut short"},
      {"notes.txt", "text", IMAGE_CANNOT_SHOW, "extension"},
      // There, but no file to read: never called missing.
      {"folder.png", "", IMAGE_CANNOT_SHOW, "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer is tested before it is followed, as the missing file has no contents to look at.
    if (c.contents != nullptr && *c.contents == '\0') std::filesystem::create_directories(path(c.name));
    else if (c.contents != nullptr) write_file_bytes(path(c.name), c.contents);
    // The cases share one log, and exactly one message is expected from each.
    g_job_host_log.messages.clear();
    EXPECT_EQ(load(path(c.name)), -1);
    EXPECT_EQ(g_image_record.status, c.status);
    EXPECT_EQ(std::string(g_image_record.path), path(c.name));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("The image"), std::string::npos);
    EXPECT_NE(shown()[0].find(c.name), std::string::npos);
    EXPECT_NE(shown()[0].find(c.words), std::string::npos) << shown()[0];
    if (c.status != IMAGE_FILE_NOT_FOUND) {
      EXPECT_EQ(shown()[0].find("not found"), std::string::npos) << shown()[0];
    }
    // A redraw later neither reads the file again nor says it again.
    EXPECT_EQ(load_background_image(), -1);
    EXPECT_EQ(shown().size(), 1u);
    // The information box goes by the stored status, so it can tell a missing file from one that
    // is there but cannot be shown.
    EXPECT_NE(image_info_text().find(c.status == IMAGE_FILE_NOT_FOUND ? "Image file not found" : "Cannot show that image."),
              std::string::npos);
  }
}

// The stored folder does not exist, so the file's bare name is looked for in the folder of the
// current job, and the record then takes the path where it was found.
TEST_F(BackgroundImageTest, AMovedImageIsFoundBesideItsJob) {
  const std::string file = colour_bmp("scan.bmp", 8, 4);
  // Only the name is set, and no such job is written: its folder is all the search needs.
  g_job_file.full_path = path("job.job");
  ASSERT_EQ(load("/no/such/folder/scan.bmp"), 0);
  EXPECT_EQ(std::string(g_image_record.path), file);
}

// The return value is 0 when an image was freed and 1 when there was nothing to free, so a second
// call is harmless and can be told apart.
TEST_F(BackgroundImageTest, FreeingClearsTheRecordAndSaysWhetherAnythingWasLoaded) {
  ASSERT_EQ(load(colour_bmp("scan.bmp", 8, 4)), 0);
  EXPECT_EQ(g_background_image.work.image, nullptr);  // the working image was handed over
  EXPECT_EQ(free_background_image(), 0);
  EXPECT_EQ(g_image_record.path[0], '\0');
  EXPECT_EQ(g_image_record.image.image, nullptr);
  EXPECT_EQ(free_background_image(), 1);
}

// At 300 pixels an inch, 100 by 50 pixels are 0.33 by 0.17 inches, or 8.47 by 4.23 mm. The
// searched strings hold the control characters of the raw text, so a change of its marks shows up
// here too.
TEST_F(BackgroundImageTest, InformationBox) {
  ASSERT_EQ(load(colour_bmp("scan.bmp", 100, 50, 11811)), 0);
  std::string text = image_info_text();
  EXPECT_NE(text.find("File name: \vscan.bmp"), std::string::npos) << text;
  EXPECT_NE(text.find("Pixels per inch: \v300\x13"), std::string::npos) << text;
  EXPECT_NE(text.find("100 by 50 pixels"), std::string::npos) << text;
  EXPECT_NE(text.find("0.33 by 0.17 inches"), std::string::npos) << text;
  // A millimetre job gives the size in millimetres.
  g_job_settings.units = JOB_UNITS_MILLIMETRE;
  text = image_info_text();
  EXPECT_NE(text.find("8.47 by 4.23 mm"), std::string::npos) << text;
  g_job_settings.units = JOB_UNITS_INCH;
  // Looked for before the scale is set: at this point the resolution is still the file's own.
  EXPECT_EQ(text.find("You specified this"), std::string::npos);
  // 300 x 1 / 2 = 150, which from now on counts as the user's figure.
  set_image_scale(1.0, 2.0);
  g_image_record.hidden = 1;
  text = image_info_text();
  EXPECT_NE(text.find("Pixels per inch: \v150\x13  \x0e(You specified this)"), std::string::npos) << text;
  EXPECT_NE(text.find("You set image to be hidden"), std::string::npos);
}

// ---- Saving ------------------------------------------------------------------------------------

TEST_F(BackgroundImageTest, SavedFilesOpenAgainAtTheResolutionInUse) {
  for (const char* extension : {"tif", "bmp", "pcx"}) {
    SCOPED_TRACE(extension);
    ASSERT_EQ(load(colour_bmp("scan.bmp", 20, 10)), 0);
    // 100 x 100 / 81.3 = 123.0012; all three formats are expected to give back 123, although BMP
    // stores whole pixels a metre.
    ASSERT_EQ(set_image_scale(100.0, 81.3), 0);  // 123.0 pixels an inch, from the user
    const std::string target = path(std::string("saved.") + extension);
    g_job_host_log.chosen_save_file = target;
    // The argument 1 saves under the name the host is asked for, with the image's own path as the
    // proposal; with 0 the image is written over its own file.
    ASSERT_EQ(save_image_file(1), 0) << g_image_library.error;
    EXPECT_EQ(g_job_host_log.save_proposal, path("scan.bmp"));
    // The shown image keeps its colours, whatever the PCX file had to take.
    EXPECT_EQ(g_image_record.image.image->bits, 24);
    ASSERT_EQ(load(target), 0) << g_image_library.error;
    EXPECT_FLOAT_EQ(g_image_record.pixels_per_inch, 123.0f);
    // The PCX file comes back with 8 bits a pixel, the other two with the full 24.
    EXPECT_EQ(g_image_record.image.image->bits, std::string(extension) == "pcx" ? 8 : 24);
  }
}

TEST_F(BackgroundImageTest, SavingOverTheImageKeepsItUntilTheNewOneIsWhole) {
  const std::string file = colour_bmp("scan.bmp", 20, 10);
  const std::string before = read_file_bytes(file);
  ASSERT_EQ(load(file), 0);
  // The pixels must differ from those in the file, or the last comparison could not tell a
  // finished save from none.
  image_in_place(IMAGE_OP_NEGATIVE, &g_image_record.image);
  // The first write goes through and the second fails, so the save breaks off with part of the new
  // file already written; the old file must still be byte for byte the same.
  fail_nth_save_write(2);
  EXPECT_EQ(save_image_file(0), -1);
  EXPECT_EQ(read_file_bytes(file), before);
  ASSERT_FALSE(shown().empty());
  // rfind from position 0 matches only at the start, so this checks that the message begins with
  // the text.
  EXPECT_EQ(shown().back().rfind(IMAGE_NOT_SAVED_TEXT, 0), 0u);
  fail_nth_save_write(0);
  ASSERT_EQ(save_image_file(0), 0);
  EXPECT_NE(read_file_bytes(file), before);
  EXPECT_FALSE(std::filesystem::exists(path("scan.bmp.TMP")));
}

TEST_F(BackgroundImageTest, OnlyTifPcxAndBmpAreSaved) {
  ASSERT_EQ(load(colour_bmp("scan.bmp", 20, 10)), 0);
  g_job_host_log.chosen_save_file = path("saved.png");
  EXPECT_EQ(save_image_file(1), -1);
  EXPECT_FALSE(std::filesystem::exists(path("saved.png")));
  ASSERT_FALSE(shown().empty());
  EXPECT_EQ(shown().back().rfind(IMAGE_NOT_SAVED_TEXT, 0), 0u);
  g_job_host_log.chosen_save_file = "";
  // Copied now, because shown() refers to the log itself and would give the later size.
  const size_t messages = shown().size();
  EXPECT_EQ(save_image_file(1), -1);  // cancelled: nothing to say
  EXPECT_EQ(shown().size(), messages);
}

// ---- Conversions -------------------------------------------------------------------------------

TEST_F(BackgroundImageTest, ConversionsKeepSizeAndResolution) {
  ASSERT_EQ(load(colour_bmp("scan.bmp", 20, 10, 11811)), 0);
  // An alias of the shown image's own descriptor: each conversion replaces the image in the
  // record, and the next step starts from its result.
  ImageDescriptor& image = g_image_record.image;
  // The argument 1 gives 8-bit grey and 0 gives 1 bit; neither is a number of bits.
  ASSERT_EQ(convert_image_depth(1, &image), 0);
  EXPECT_EQ(image.image->bits, 8);
  EXPECT_TRUE(image.image->grey);
  ASSERT_EQ(convert_image_depth(0, &image), 0);
  EXPECT_EQ(image.image->bits, 1);
  ASSERT_EQ(rotate_image_quarter(0, &image), 0);
  EXPECT_EQ(image.image->bits, 1);
  EXPECT_EQ(image.image->width, 10);
  EXPECT_EQ(image.image->height, 20);
  ASSERT_EQ(expand_image_to_24bit(&image), 0);
  EXPECT_EQ(image.image->bits, 24);
  ASSERT_EQ(reduce_image_colours(&image), 0);
  EXPECT_EQ(image.image->bits, 8);
  // The image went through 1 bit before it was widened to 24, so at most two colours are left.
  EXPECT_LE(image.image->palette.size(), 2u);
  // An 8-bit image of 16 colours or fewer is left as it is.
  const ImagePixels* before = image.image.get();
  ASSERT_EQ(reduce_image_colours(&image), 0);
  EXPECT_EQ(image.image.get(), before);
  ASSERT_EQ(rotate_image_by_angle(30.0, &image), 0);
  // The quarter turn left 10 by 20 pixels; at 30 degrees the width is 10 x cos 30 + 20 x sin 30 =
  // 8.66 + 10, rounded to 19.
  EXPECT_EQ(image.image->width, static_cast<int>(std::lround(10 * std::cos(M_PI / 6) + 20 * 0.5)));
  EXPECT_EQ(image.image->x_pixels_per_metre, 11811);
  // A failed step keeps the image.
  before = image.image.get();
  // An angle that is not a number and an unknown quarter turn are both refused with -1 before the
  // image is touched.
  EXPECT_EQ(rotate_image_by_angle(std::nan(""), &image), -1);
  EXPECT_EQ(rotate_image_quarter(2, &image), -1);
  EXPECT_EQ(image.image.get(), before);
}

TEST_F(BackgroundImageTest, CopiesAreImagesOfTheirOwn) {
  ASSERT_EQ(load(colour_bmp("scan.bmp", 20, 10, 11811)), 0);
  ImageDescriptor copy;
  ASSERT_EQ(copy_image_buffer(g_image_record.image, &copy), 0);
  // The pixels are an object of their own with equal rows, so changing one image cannot change the
  // other.
  EXPECT_NE(copy.image, g_image_record.image.image);
  EXPECT_EQ(copy.image->rows, g_image_record.image.image->rows);
  EXPECT_EQ(copy.image->x_pixels_per_metre, 11811);
  EXPECT_EQ(alloc_work_image(1, 5, 8), -1);
  ASSERT_EQ(alloc_work_image(5, 5, 8), 0);
  EXPECT_TRUE(test_work_image_grey());
  // Black and white are both greys, yet this palette fails: the test wants more than entries
  // without colour.
  g_background_image.work.image->palette = {0, 0xFFFFFF};
  EXPECT_FALSE(test_work_image_grey());
}

// ---- Straightening and fading ------------------------------------------------------------------

TEST_F(BackgroundImageTest, DeviationFromTheNearestAxis) {
  // The deviation is measured from the nearest multiple of 90 degrees: 92 - 90 = 2, 358 - 360 =
  // -2. Halfway it stays positive, 225 - 180 = 45, and one degree on it changes sides, 226 - 270 =
  // -44.
  const struct {
    double line, deviation;
  } cases[] = {{92, 2}, {44, 44}, {46, -44}, {3, 3}, {358, -2}, {181, 1}, {270, 0}, {0, 0}, {-3, -3}, {225, 45}, {226, -44}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(straighten_deviation(c.line), c.deviation) << c.line;
}

TEST_F(BackgroundImageTest, StraighteningTurnsBackByTheDeviation) {
  ASSERT_EQ(load(colour_bmp("scan.bmp", 40, 20)), 0);
  // An 8-bit colour image is turned in 24 bits, a 1-bit one in grey.
  ASSERT_EQ(reduce_image_colours(&g_image_record.image), 0);
  // The turn works on the working image prepared here, so this has to come before straighten_by.
  ASSERT_EQ(prepare_straighten_image(), 0);
  EXPECT_EQ(g_background_image.work.image->bits, 24);
  ASSERT_EQ(straighten_by(straighten_deviation(92.0)), 0);
  EXPECT_EQ(g_background_image.work.image, nullptr);
  // M_PI / 90 is the 2 degrees by which 92 is off: 40 x cos 2 + 20 x sin 2 = 40.67, so 41 pixels
  // wide.
  EXPECT_EQ(g_image_record.image.image->width, static_cast<int>(std::lround(40 * std::cos(M_PI / 90) + 20 * std::sin(M_PI / 90))));
}

// A turn grows the image (straightening) or swaps its sides (a quarter turn) about the pixels'
// centre: the centre stays where it was on the drawing, in either unit, so the lines traced over
// the picture still lie on it.
TEST_F(BackgroundImageTest, ATurnedImageKeepsItsCentreOnTheDrawing) {
  const struct {
    const char* what;
    uint8_t units;
    bool quarter;
  } cases[] = {{"straightened, millimetres", JOB_UNITS_MILLIMETRE, false},
               {"straightened, inches", JOB_UNITS_INCH, false},
               {"a quarter turn, millimetres", JOB_UNITS_MILLIMETRE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_job_settings.units = c.units;
    ASSERT_EQ(load(colour_bmp("scan.bmp", 400, 300)), 0);  // 100 pixels per inch
    g_image_record.origin_x = 10.0f;
    g_image_record.origin_y = 20.0f;
    // Reads the record afresh at each call, so the same lambda gives the centre before and after
    // the turn. In inches it starts at (10 + 2, 20 + 1.5), in millimetres at (10 + 50.8, 20 +
    // 38.1).
    const auto centre = [] {
      double w = 0.0, h = 0.0;
      image_size_in_units(g_image_record, g_job_settings.units, &w, &h);
      return std::pair<double, double>(g_image_record.origin_x + w / 2, g_image_record.origin_y + h / 2);
    };
    const auto before = centre();
    if (c.quarter) {
      ASSERT_EQ(rotate_image_quarter(0, &g_image_record.image), 0);
      // The quarter turn is given only the pixels, so the origin is moved by this separate call,
      // which needs the size before the turn. In millimetres the origin goes from (10, 20) to
      // (22.7, 7.3). Straightening needs no such call.
      keep_image_centre(400, 300);
    } else {
      ASSERT_EQ(prepare_straighten_image(), 0);
      ASSERT_EQ(straighten_by(10.0), 0);
      EXPECT_GT(g_image_record.image.image->width, 400);
    }
    const auto after = centre();
    // The origin is kept as a float, so the centre can be compared only within a small margin.
    EXPECT_NEAR(after.first, before.first, 1e-4);
    EXPECT_NEAR(after.second, before.second, 1e-4);
  }
}

TEST_F(BackgroundImageTest, FaintnessInWholeNumbers) {
  ImageDescriptor image, copy;
  ASSERT_EQ(image_alloc(&image, 256, 2, 8), IMAGE_OK);
  // Both rows hold the levels 0 to 255 in order, so the column of a pixel is also its level before
  // fading.
  for (int x = 0; x < 256; ++x) image.image->rows[x] = image.image->rows[image.image->row_bytes + x] = static_cast<uint8_t>(x);
  ASSERT_EQ(prepare_image_faintness(&image, &copy), 0);
  const struct {
    // The level moves towards 255 by the given percentage, halves rounded up: 50% of 100 is 100 +
    // 77.5 = 178, and 10% of 10 is 10 + 24.5 = 35.
    int faintness, level, becomes;
  } cases[] = {{0, 0, 0}, {0, 200, 200}, {100, 0, 255}, {100, 37, 255}, {50, 0, 128}, {50, 255, 255}, {50, 100, 178}, {10, 10, 35}};
  for (const auto& c : cases) {
    // Fading reads the copy and writes the image, so each case starts from the original levels and
    // not from the case before. The result is the row where the next part would start, here 2, the
    // end.
    EXPECT_EQ(fade_image_rows(copy, &image, c.faintness, 0, 2), 2);
    // The factor repeats the level in red, green and blue.
    EXPECT_EQ(image_pixel_rgb(image, c.level, 1), static_cast<uint32_t>(c.becomes) * 0x010101u)
        << c.faintness << "% of " << c.level;
  }
  // A part at a time: rows 1 on, then nothing past the end.
  EXPECT_EQ(fade_image_rows(copy, &image, 0, 1, 5), 2);
  // 1-bit images are faded in grey, 8-bit colour ones in 24 bits.
  ImageDescriptor mono, mono_copy;
  ASSERT_EQ(image_alloc(&mono, 8, 2, 1), IMAGE_OK);
  // The image itself is changed to 8 bits here, not just the copy, since 1 bit has no room for
  // levels in between.
  ASSERT_EQ(prepare_image_faintness(&mono, &mono_copy), 0);
  EXPECT_EQ(mono.image->bits, 8);
  EXPECT_EQ(fade_image_rows(mono_copy, &mono, 100, 0, 2), 2);
  EXPECT_EQ(image_pixel_rgb(mono, 3, 0), 0xFFFFFFu);
}

}  // namespace
