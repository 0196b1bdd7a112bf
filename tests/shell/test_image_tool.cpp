// The brenvik-image tool end to end: a picture loaded, changed and saved as the Drawing page does
// it, the result judged by ImageMagick; the failures end with their message and a non-zero exit.
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/image_bytes.h"
#include "tests/platform/image_fixture.h"
#include "tests/platform/image_writers.h"

namespace {

struct ToolResult {
  int exit_status = -1;
  std::string output;  // standard output and standard error together
};

ToolResult run_tool(const std::string& arguments) {
  ToolResult result;
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-image' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Its exit status and peak resident memory in MB: brenvik-image run with `arguments` in a child
// of its own, its outputs thrown away.
struct ToolPeak {
  int exit_status = -1;
  double peak_mb = 0.0;
};
ToolPeak run_tool_peak(std::vector<std::string> arguments) {
  std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-image";
  std::vector<char*> argv = {tool.data()};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolPeak peak;
  const pid_t pid = fork();
  if (pid < 0) return peak;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return peak;
  peak.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  peak.peak_mb = usage.ru_maxrss / 1024.0;
  return peak;
}

class ImageToolTest : public ImageFileTest {
 protected:
  void SetUp() override {
    ImageFileTest::SetUp();
    PngSpec spec;  // 29 x 17, 24-bit colour, no resolution
    ASSERT_TRUE(write_png_file(path("in.png"), spec));
  }
  std::string in() const { return quoted(path("in.png")); }
};

TEST_F(ImageToolTest, LoadsChangesAndSavesAsThePageDoes) {
  const struct {
    const char* steps;
    const char* out;
    const char* printed;
    const char* convert_options;  // what convert does to in.png for the same picture
    int tolerance;                // levels a channel; -1: judged by the mean error alone
  } cases[] = {
      {"--ppi 150", "same.tif", "29 17 24 150\n", "", 0},
      {"", "same.bmp", "29 17 24 100\n", "", 0},
      {"--grey --quarter 0 --op 61", "turned.bmp", "17 29 8 100\n", "-grayscale Rec601Luma -rotate 90 -negate", 1},
      {"--op 59 --op 31", "half.tif", "29 17 24 100\n", "-rotate 180", 0},
      // A PCX takes a copy reduced to 256 colours; the image itself stays 24-bit.
      {"--quarter 1 --24bit", "left.pcx", "17 29 24 100\n", "-rotate -90", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    const ToolResult result = run_tool(std::string(c.steps) + " " + in() + " " + quoted(path(c.out)));
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(result.output, c.printed);
    ImageDescriptor saved;
    const std::string extension = std::string(c.out).substr(std::string(c.out).size() - 3);
    const ImageFileKind kind = extension == "tif" ? IMAGE_KIND_TIF : extension == "bmp" ? IMAGE_KIND_BMP : IMAGE_KIND_PCX;
    ASSERT_EQ(load_image_file(kind, path(c.out), &saved), IMAGE_OK) << g_image_library.error;
    const RgbPicture theirs = convert_read(path("in.png"), c.convert_options);
    if (c.tolerance >= 0) EXPECT_EQ(picture_difference(rgb_of(saved), theirs, c.tolerance), "");
    else EXPECT_LT(mean_error(rgb_of(saved), theirs), 3.0);
  }
}

// Fading moves every level of the picture towards white by the percentage given: none at 0,
// half the way at 50, all of it at 100. Straightening turns the picture by an angle,
// counter-clockwise as seen: by 90 degrees it is the quarter turn ImageMagick makes, the sides
// swapped (the tool prints width, height, bits and resolution), and by a few degrees the
// picture grows to hold its turned corners, the room they open white.
TEST_F(ImageToolTest, FaintAndStraightenSteps) {
  const RgbPicture original = convert_read(path("in.png"));
  ASSERT_EQ(original.width, 29);
  ASSERT_EQ(original.height, 17);
  for (const int percent : {0, 50, 100}) {
    SCOPED_TRACE("faint " + std::to_string(percent));
    const ToolResult faint = run_tool("--faint " + std::to_string(percent) + " " + in() + " " +
                                      quoted(path("faint.bmp")));
    ASSERT_EQ(faint.exit_status, 0) << faint.output;
    ImageDescriptor saved;
    ASSERT_EQ(load_image_file(IMAGE_KIND_BMP, path("faint.bmp"), &saved), IMAGE_OK);
    const RgbPicture faded = rgb_of(saved);
    ASSERT_EQ(faded.rgb.size(), original.rgb.size());
    for (size_t i = 0; i < faded.rgb.size(); ++i) {
      const double towards_white = original.rgb[i] + (255 - original.rgb[i]) * percent / 100.0;
      ASSERT_NEAR(faded.rgb[i], towards_white, 1.0) << "level " << i;
    }
    std::filesystem::remove(path("faint.bmp"));
  }

  const ToolResult turned = run_tool("--rotate 90 " + in() + " " + quoted(path("turned.bmp")));
  ASSERT_EQ(turned.exit_status, 0) << turned.output;
  EXPECT_EQ(turned.output, "17 29 24 100\n");
  ImageDescriptor saved;
  ASSERT_EQ(load_image_file(IMAGE_KIND_BMP, path("turned.bmp"), &saved), IMAGE_OK);
  EXPECT_EQ(picture_difference(rgb_of(saved), convert_read(path("in.png"), "-rotate -90"), 1), "");

  const ToolResult tilted = run_tool("--rotate 3 " + in() + " " + quoted(path("tilted.bmp")));
  ASSERT_EQ(tilted.exit_status, 0) << tilted.output;
  ImageDescriptor grown;
  ASSERT_EQ(load_image_file(IMAGE_KIND_BMP, path("tilted.bmp"), &grown), IMAGE_OK);
  const RgbPicture t = rgb_of(grown);
  EXPECT_GT(t.width, original.width);
  EXPECT_GT(t.height, original.height);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{t.width - 1, 0}, std::pair{0, t.height - 1},
                             std::pair{t.width - 1, t.height - 1}})
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(t.at(x, y)[channel], 255) << "corner " << x << ", " << y;
  EXPECT_EQ(tilted.output, std::to_string(t.width) + " " + std::to_string(t.height) + " 24 100\n");
}

TEST_F(ImageToolTest, FailuresSayWhyAndExitNonZero) {
  write_file_bytes(path("old.bif"), "not described anywhere");
  const struct {
    std::string arguments;
    int exit_status;
    const char* words;
  } cases[] = {
      {quoted(path("missing.png")), 3, "no such file"},
      {quoted(path("old.bif")), 3, "BIF"},
      {in() + " " + quoted(path("out.gif")), 4, "Error; image was not saved."},
      {"--op 62 " + in(), 1, "no such in-place operation"},
      {"--blur 2 " + in(), 2, "usage"},
      {"--quarter", 2, "usage"},
      {"", 2, "usage"},
  };
  for (const auto& c : cases) {
    const ToolResult result = run_tool(c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status) << c.arguments << ": " << result.output;
    EXPECT_NE(result.output.find(c.words), std::string::npos) << c.arguments << ": " << result.output;
  }
  EXPECT_FALSE(std::filesystem::exists(path("out.gif")));
}

// Turning a large picture needs it and its turned copy, and saving the copy as TIF needs no third
// image's worth: the file is written as it is made, not built whole in memory beside the image.
TEST_F(ImageToolTest, TurningALargeTifHoldsNoThirdImageWhileSaving) {
  TiffSpec spec;
  spec.width = 3000;
  spec.height = 2000;
  ASSERT_TRUE(write_tiff_file(path("large.tif"), spec));
  const double image_mb = spec.width * spec.height * 3.0 / (1 << 20);
  const ToolPeak small = run_tool_peak({path("in.png"), path("small.tif")});
  const ToolPeak turned = run_tool_peak({"--rotate", "3", path("large.tif"), path("turned.tif")});
  ASSERT_EQ(small.exit_status, 0);
  ASSERT_EQ(turned.exit_status, 0);
  EXPECT_LT(turned.peak_mb - small.peak_mb, 2.5 * image_mb)
      << "peak " << turned.peak_mb << " MB, a small picture's run " << small.peak_mb << " MB";
  ImageDescriptor saved;
  ASSERT_EQ(load_image_file(IMAGE_KIND_TIF, path("turned.tif"), &saved), IMAGE_OK) << g_image_library.error;
  // 3 degrees widen the picture by its height's sine and heighten it by its width's.
  EXPECT_NEAR(saved.image->width, 3000 * std::cos(3 * M_PI / 180) + 2000 * std::sin(3 * M_PI / 180), 2.0);
  EXPECT_NEAR(saved.image->height, 2000 * std::cos(3 * M_PI / 180) + 3000 * std::sin(3 * M_PI / 180), 2.0);
}

// A first turn is made as the picture is read where its file allows (a BMP of 24-bit rows): the
// file saved and the line printed are those of the same turn made after a whole load (two
// negatives first keep the picture and make the turn a later step), whatever the file's kind,
// depth, width or row order, and whatever steps follow.
TEST_F(ImageToolTest, ATurnMadeAsThePictureIsReadSavesWhatATurnAfterLoadingSaves) {
  TiffSpec grey_tif;
  grey_tif.samples = 1;
  grey_tif.photometric = PHOTOMETRIC_MINISBLACK;
  grey_tif.x_resolution = grey_tif.y_resolution = 300.0f;
  PngSpec palette_png;
  palette_png.colour_type = PNG_COLOR_TYPE_PALETTE;
  const ImageBytes colour_bmp = bmp_bytes(31, 18, 24, 0);
  const auto write_bytes = [](const std::string& f, const ImageBytes& b) {
    write_file_bytes(f, std::string(b.begin(), b.end()));
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
  } pictures[] = {
      {"colour.bmp", [&](const std::string& f) { write_bytes(f, colour_bmp); }},
      {"top-down.bmp",
       [&](const std::string& f) { write_bytes(f, with_u32(colour_bmp, BMP_HEIGHT_AT, static_cast<uint32_t>(-18))); }},
      {"even.bmp", [&](const std::string& f) { write_bytes(f, bmp_bytes(40, 9, 24, 0)); }},
      {"palette.bmp", [&](const std::string& f) { write_bytes(f, bmp_bytes(19, 7, 8, 200)); }},
      {"mono.bmp", [&](const std::string& f) { write_bytes(f, bmp_bytes(19, 7, 1, 2)); }},
      {"grey.tif", [&](const std::string& f) { write_tiff_file(f, grey_tif); }},
      {"palette.png", [&](const std::string& f) { write_png_file(f, palette_png); }},
  };
  const struct {
    const char* steps;
    const char* out;
  } turns[] = {
      {"--rotate 3", "out.tif"},     {"--rotate -3", "out.bmp"}, {"--rotate 90", "out.tif"},
      {"--rotate 137.5", "out.bmp"}, {"--rotate 180", "out.tif"}, {"--rotate 3 --grey", "out.bmp"},
      {"--rotate 0", "out.tif"},
  };
  for (const auto& p : pictures) {
    p.write(path(p.name));
    for (const auto& t : turns) {
      SCOPED_TRACE(std::string(p.name) + " " + t.steps);
      const std::string banded_out = path(std::string("banded-") + t.out);
      const std::string whole_out = path(std::string("whole-") + t.out);
      const ToolResult banded = run_tool(std::string(t.steps) + " --ppi 100 " + quoted(path(p.name)) + " " + quoted(banded_out));
      const ToolResult whole = run_tool(std::string("--op 61 --op 61 ") + t.steps + " --ppi 100 " + quoted(path(p.name)) +
                                        " " + quoted(whole_out));
      ASSERT_EQ(banded.exit_status, 0) << banded.output;
      ASSERT_EQ(whole.exit_status, 0) << whole.output;
      EXPECT_EQ(banded.output, whole.output);
      EXPECT_TRUE(read_file_bytes(banded_out) == read_file_bytes(whole_out));
      std::filesystem::remove(banded_out);
      std::filesystem::remove(whole_out);
    }
  }
}

// A BMP of 24-bit rows is turned as it is read: the turn holds its turned copy and a band of
// the picture, hardly more than a run that loads the picture whole and saves it as it is; held
// whole beside its copy, the picture took a whole copy's worth more. Saved as a TIF, the turn is
// written as it is made: no turned copy is held either, far less than the whole load's run.
TEST_F(ImageToolTest, TurningALargeBmpHoldsOnlyABandOfIt) {
  // Written a row at a time: a child forked from a test holding the picture would count it in
  // its peak until it runs the tool.
  {
    const int width = 3000, height = 2000, stride = (width * 3 + 3) / 4 * 4;
    Bytes header;
    header.text("BM").le32(static_cast<uint32_t>(54 + stride * height)).le32(0).le32(54);
    header.le32(40).le32(width).le32(height).le16(1).le16(24).le32(0).le32(static_cast<uint32_t>(stride * height));
    header.le32(3937).le32(3937).le32(0).le32(0);
    std::ofstream out(path("large.bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data.data()), static_cast<std::streamsize>(header.size()));
    std::vector<char> row(static_cast<size_t>(stride), 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width * 3; ++x) row[static_cast<size_t>(x)] = static_cast<char>(picture_level(x / 3, y, x % 3));
      out.write(row.data(), stride);
    }
  }
  const double image_mb = 3000 * 2000 * 3.0 / (1 << 20);
  const ToolPeak loaded = run_tool_peak({"--ppi", "100", path("large.bmp"), path("loaded.tif")});
  const ToolPeak turned = run_tool_peak({"--ppi", "100", "--rotate", "3", path("large.bmp"), path("turned.bmp")});
  const ToolPeak saved = run_tool_peak({"--ppi", "100", "--rotate", "3", path("large.bmp"), path("turned.tif")});
  ASSERT_EQ(loaded.exit_status, 0);
  ASSERT_EQ(turned.exit_status, 0);
  ASSERT_EQ(saved.exit_status, 0);
  // The turned copy is 1.11 pictures' worth at 3 degrees.
  EXPECT_LT(turned.peak_mb - loaded.peak_mb, 0.5 * image_mb)
      << "peak " << turned.peak_mb << " MB, the picture loaded and saved " << loaded.peak_mb << " MB";
  EXPECT_LT(saved.peak_mb, loaded.peak_mb - 0.75 * image_mb)
      << "peak " << saved.peak_mb << " MB, the picture loaded and saved " << loaded.peak_mb << " MB";
}

// A turn that is the only step, from a BMP of 24-bit rows into a TIF, is written to the file as
// it is made: the line printed, the exit status, the file saved and the old file kept as its
// backup are those of the same turn made after a whole load (two negatives first), whatever
// resolution the file states or the user answers; a damaged file fails as the whole load fails
// it, and the file there before stays as it was.
TEST_F(ImageToolTest, ATurnSavedAsItIsMadeSavesWhatAWholeTurnSaves) {
  constexpr size_t BMP_X_RESOLUTION_AT = 38, BMP_Y_RESOLUTION_AT = 42;
  const ImageBytes colour = bmp_bytes(31, 18, 24, 0);
  const ImageBytes unknown = with_u32(with_u32(colour, BMP_X_RESOLUTION_AT, 0), BMP_Y_RESOLUTION_AT, 0);
  const struct {
    const char* name;
    ImageBytes bytes;
    const char* options;
    bool old_file;  // a file at the output's name beforehand
  } cases[] = {
      {"its own resolution", colour, "", false},
      {"300 by 72 dots an inch", with_u32(with_u32(colour, BMP_X_RESOLUTION_AT, 11811), BMP_Y_RESOLUTION_AT, 2835),
       "", true},
      {"top down", with_u32(colour, BMP_HEIGHT_AT, static_cast<uint32_t>(-18)), "", false},
      {"no resolution, none answered", unknown, "", false},
      {"no resolution, 250 answered", unknown, "--ppi 250", true},
      {"cut short in its pixels", cut_to(colour, colour.size() - 40), "", true},
      {"pixels past its end", with_u32(colour, BMP_OFFSET_AT, static_cast<uint32_t>(colour.size())), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in_file = path("in.bmp");
    write_file_bytes(in_file, std::string(c.bytes.begin(), c.bytes.end()));
    ToolResult results[2];
    std::map<std::string, std::string> files[2];  // the output's folder afterwards: name, bytes
    for (const int whole : {0, 1}) {
      const std::string folder = path(whole ? "whole" : "made");
      std::filesystem::create_directory(folder);
      const std::string out = folder + "/out.tif";
      if (c.old_file) write_file_bytes(out, "the file there before");
      results[whole] = run_tool(std::string(whole ? "--op 61 --op 61 " : "") + c.options + " --rotate 3 " +
                                quoted(in_file) + " " + quoted(out));
      // A message names the output, in its own folder.
      for (size_t at = 0; (at = results[whole].output.find(folder, at)) != std::string::npos;)
        results[whole].output.replace(at, folder.size(), "OUT");
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[whole][entry.path().filename().string()] = read_file_bytes(entry.path().string());
      std::filesystem::remove_all(folder);
    }
    EXPECT_EQ(results[0].exit_status, results[1].exit_status) << results[0].output;
    EXPECT_EQ(results[0].output, results[1].output);
    EXPECT_EQ(files[0].size(), files[1].size());
    for (const auto& [name, bytes] : files[1]) {
      EXPECT_TRUE(files[0].count(name) == 1 && files[0][name] == bytes) << name;
    }
  }
}

}  // namespace
