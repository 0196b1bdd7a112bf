// The readers of the raster-image library, pixel for pixel against ImageMagick: files written
// here by libpng, libjpeg-turbo and libtiff, by `convert` as an independent writer, and PCX files
// built by hand, each read by the library and by `convert` (transparent parts over white).
// Then the other way round: what the library writes, `convert` reads with the same pixels and
// resolution.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/image_internal.h"
#include "tests/platform/image_fixture.h"
#include "tests/platform/image_writers.h"
#include "tests/support/test_bytes.h"

namespace {

// One row of the table: how to make a file, the depth it must load at and how closely its pixels
// must agree with what convert reads. The writer gets the test's folder as well as the path, for
// those that need a source file beside the result.
struct FileCase {
  const char* name;               // the file written, its extension naming its kind
  ImageFileKind kind;
  int bits;                       // the depth it must take in memory
  std::function<bool(const std::string& path, const std::string& folder)> write;
  // Zero asks for equal pixels. One is allowed for 16-bit samples, CMYK and associated alpha,
  // where two readers may round the conversion to 8 bits differently.
  int tolerance = 0;              // levels a channel
  // Options for convert when it reads the file back, not when it writes it. The TGA rows use
  // -auto-orient so that the picture is compared the right way up.
  const char* convert_options = "";
};

// The spec is captured by value, because the returned function is kept in a static table long
// after the argument is gone. The folder goes unused, as libpng needs no source file.
std::function<bool(const std::string&, const std::string&)> png(PngSpec spec) {
  return [spec](const std::string& path, const std::string&) { return write_png_file(path, spec); };
}
std::function<bool(const std::string&, const std::string&)> jpeg(JpegSpec spec) {
  return [spec](const std::string& path, const std::string&) { return write_jpeg_file(path, spec); };
}
std::function<bool(const std::string&, const std::string&)> tiff(TiffSpec spec) {
  return [spec](const std::string& path, const std::string&) { return write_tiff_file(path, spec); };
}
// `convert` writes the file from a colour PNG of the test picture, with its options, in the
// format named by `format` ("BMP3:", "PCX:", "TGA:").
std::function<bool(const std::string&, const std::string&)> by_convert(std::string options, std::string format) {
  // Both strings are captured by value, since the function runs long after the table was built.
  // The source picture has one fixed name in the folder, so two cases must not write in the same
  // folder at the same time.
  return [options, format](const std::string& path, const std::string& folder) {
    PngSpec source;
    source.width = 37;
    source.height = 21;
    const std::string from = folder + "/source.png";
    if (!write_png_file(from, source)) return false;
    // The options go to the shell as they stand, so a row may carry quotes of its own, as
    // alpha.tga does around 'i/w'; the paths are quoted here. The format is joined to the path, as
    // "BMP3:" before the file name, so that it decides what convert writes rather than the
    // extension. A result of 0 means that convert ran and succeeded.
    return std::system(("convert " + quoted(from) + " " + options + " " + quoted(format + path)).c_str()) == 0;
  };
}
// Planes are one bit deep, so the colours number 2 to the power of the planes: 1 gives 2 colours
// and 4 gives 16.
std::function<bool(const std::string&, const std::string&)> hand_pcx(int width, int height, int planes) {
  return [width, height, planes](const std::string& path, const std::string&) {
    const std::vector<uint8_t> bytes = planar_pcx(width, height, planes);
    write_file_bytes(path, std::string(bytes.begin(), bytes.end()));
    return true;
  };
}

// Fields not named here keep the defaults of PngSpec, its size among them, so the PNG rows all
// show a picture of the same size.
PngSpec png_spec(int colour_type, int depth, bool interlaced = false, bool transparency = false) {
  PngSpec spec;
  spec.colour_type = colour_type;
  spec.bit_depth = depth;
  spec.interlaced = interlaced;
  spec.transparency = transparency;
  return spec;
}

// Covers the fields most rows need; tiles, separate planes, an extra sample or a resolution are
// set through with() below.
TiffSpec tiff_spec(int bits, int samples, int photometric, int compression = COMPRESSION_NONE) {
  TiffSpec spec;
  spec.bits = bits;
  spec.samples = samples;
  spec.photometric = photometric;
  spec.compression = compression;
  return spec;
}

// Changes a copy and returns it, so a row can set further fields inside one expression and leave
// the base spec as it was.
TiffSpec with(TiffSpec spec, const std::function<void(TiffSpec&)>& change) {
  change(spec);
  return spec;
}

// The components choose the colour model: 1 is grey, 3 is colour and 4 is CMYK. Full chroma gives
// 4:4:4 instead of 4:2:0.
JpegSpec jpeg_spec(int components, bool progressive = false, bool full_chroma = false) {
  JpegSpec spec;
  spec.components = components;
  spec.progressive = progressive;
  spec.full_chroma = full_chroma;
  return spec;
}

// Built on the first call and then shared. The call may come while tests are being registered,
// before main, and a function's own static is ready even then. The depths follow one rule:
// two-colour files stay at 1 bit, other grey and palette files become 8 bits, and the rest become
// 24, with alpha laid over white. Thus a 2-bit grey PNG is expected at 8, and a 16-bit RGBA at 24.
const std::vector<FileCase>& file_cases() {
  static const std::vector<FileCase> cases = {
      // libpng: every colour type and depth, transparency, interlacing.
      {"grey1.png", IMAGE_KIND_PNG, 1, png(png_spec(PNG_COLOR_TYPE_GRAY, 1))},
      {"grey2.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY, 2))},
      {"grey4.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY, 4))},
      {"grey8.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY, 8))},
      {"grey16.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY, 16)), 1},
      {"grey8_transparent.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY, 8, false, true))},
      {"grey2_transparent.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY, 2, false, true))},
      {"grey_alpha8.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8))},
      {"grey_alpha16.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_GRAY_ALPHA, 16)), 1},
      {"palette1.png", IMAGE_KIND_PNG, 1, png(png_spec(PNG_COLOR_TYPE_PALETTE, 1))},
      {"palette2.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_PALETTE, 2))},
      {"palette4.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_PALETTE, 4))},
      {"palette8.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_PALETTE, 8))},
      {"palette8_alpha.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_PALETTE, 8, false, true))},
      {"rgb8.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB, 8))},
      {"rgb16.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB, 16)), 1},
      {"rgb8_transparent.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB, 8, false, true))},
      {"rgba8.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB_ALPHA, 8))},
      {"rgba16.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB_ALPHA, 16)), 1},
      {"interlaced_grey1.png", IMAGE_KIND_PNG, 1, png(png_spec(PNG_COLOR_TYPE_GRAY, 1, true))},
      {"interlaced_palette4.png", IMAGE_KIND_PNG, 8, png(png_spec(PNG_COLOR_TYPE_PALETTE, 4, true))},
      {"interlaced_rgb8.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB, 8, true))},
      {"interlaced_rgba8.png", IMAGE_KIND_PNG, 24, png(png_spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, true))},
      // libjpeg-turbo: baseline 4:2:0 and 4:4:4, progressive, grey, CMYK.
      {"colour420.jpg", IMAGE_KIND_JPG, 24, jpeg(jpeg_spec(3))},
      {"colour444.jpg", IMAGE_KIND_JPG, 24, jpeg(jpeg_spec(3, false, true))},
      {"progressive.jpg", IMAGE_KIND_JPG, 24, jpeg(jpeg_spec(3, true))},
      {"grey.jpg", IMAGE_KIND_JPG, 8, jpeg(jpeg_spec(1))},
      {"progressive_grey.jpg", IMAGE_KIND_JPG, 8, jpeg(jpeg_spec(1, true))},
      {"cmyk.jpg", IMAGE_KIND_JPG, 24, jpeg(jpeg_spec(4)), 1},
      // libtiff: 1 to 16 bits, palettes, alpha, LZW, Group 4, PackBits, tiles, planes, CMYK.
      {"black1.tif", IMAGE_KIND_TIF, 1, tiff(tiff_spec(1, 1, PHOTOMETRIC_MINISBLACK))},
      {"white1_group4.tif", IMAGE_KIND_TIF, 1, tiff(tiff_spec(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4))},
      {"grey2.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(2, 1, PHOTOMETRIC_MINISBLACK))},
      {"grey4.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(4, 1, PHOTOMETRIC_MINISBLACK))},
      {"white8.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(8, 1, PHOTOMETRIC_MINISWHITE))},
      {"grey8_lzw.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW))},
      {"grey8_packbits.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS))},
      {"grey16.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(16, 1, PHOTOMETRIC_MINISBLACK)), 1},
      {"palette1.tif", IMAGE_KIND_TIF, 1, tiff(tiff_spec(1, 1, PHOTOMETRIC_PALETTE))},
      {"palette4.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(4, 1, PHOTOMETRIC_PALETTE))},
      {"palette8.tif", IMAGE_KIND_TIF, 8, tiff(tiff_spec(8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW))},
      {"rgb8_lzw.tif", IMAGE_KIND_TIF, 24, tiff(tiff_spec(8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW))},
      {"rgb16.tif", IMAGE_KIND_TIF, 24, tiff(tiff_spec(16, 3, PHOTOMETRIC_RGB)), 1},
      {"rgba8.tif", IMAGE_KIND_TIF, 24,
       tiff(with(tiff_spec(8, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) { s.extra = EXTRASAMPLE_UNASSALPHA; }))},
      {"rgba8_associated.tif", IMAGE_KIND_TIF, 24,
       tiff(with(tiff_spec(8, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) { s.extra = EXTRASAMPLE_ASSOCALPHA; })), 1},
      {"rgba16.tif", IMAGE_KIND_TIF, 24,
       tiff(with(tiff_spec(16, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) { s.extra = EXTRASAMPLE_UNASSALPHA; })), 1},
      {"grey_alpha8.tif", IMAGE_KIND_TIF, 8,
       tiff(with(tiff_spec(8, 2, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) { s.extra = EXTRASAMPLE_UNASSALPHA; }))},
      {"tiled_rgb.tif", IMAGE_KIND_TIF, 24, tiff(with(tiff_spec(8, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) { s.tiled = true; }))},
      {"tiled_rgba16.tif", IMAGE_KIND_TIF, 24, tiff(with(tiff_spec(16, 4, PHOTOMETRIC_RGB), [](TiffSpec& s) {
         // Tiles, 16-bit samples and alpha together: the reader must place the tiles, reduce the
         // samples and blend over white in one pass through the file.
         s.tiled = true;
         s.extra = EXTRASAMPLE_UNASSALPHA;
       })), 1},
      {"tiled_mono.tif", IMAGE_KIND_TIF, 1,
       tiff(with(tiff_spec(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), [](TiffSpec& s) { s.tiled = true; }))},
      {"tiled_planes.tif", IMAGE_KIND_TIF, 24, tiff(with(tiff_spec(8, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) {
         s.tiled = true;
         // With separate planes a tile holds a single channel, so the reader has to gather red,
         // green and blue from three tiles for the same part of the picture.
         s.separate = true;
       }))},
      {"tiled_grey.tif", IMAGE_KIND_TIF, 8,
       tiff(with(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), [](TiffSpec& s) { s.tiled = true; }))},
      {"planes_rgb.tif", IMAGE_KIND_TIF, 24, tiff(with(tiff_spec(8, 3, PHOTOMETRIC_RGB), [](TiffSpec& s) { s.separate = true; }))},
      {"cmyk.tif", IMAGE_KIND_TIF, 24, tiff(tiff_spec(8, 4, PHOTOMETRIC_SEPARATED)), 1},
      // convert as the writer: BMP of 1 to 24 bits and RLE8, PCX of 8 and 24 bits, TGA.
      {"mono.bmp", IMAGE_KIND_BMP, 1, by_convert("-colors 2 -type palette", "BMP3:")},
      {"colours16.bmp", IMAGE_KIND_BMP, 8, by_convert("-colors 16 -type palette", "BMP3:")},
      {"colours200.bmp", IMAGE_KIND_BMP, 8, by_convert("-colors 200 -type palette", "BMP3:")},
      {"rle8.bmp", IMAGE_KIND_BMP, 8, by_convert("-colors 40 -type palette -compress RLE", "BMP3:")},
      {"rgb555.bmp", IMAGE_KIND_BMP, 24, by_convert("-define bmp:subtype=RGB555", "BMP:")},
      {"rgb24.bmp", IMAGE_KIND_BMP, 24, by_convert("", "BMP3:")},
      {"colours8.pcx", IMAGE_KIND_PCX, 8, by_convert("-colors 200 -type palette", "PCX:")},
      {"colours24.pcx", IMAGE_KIND_PCX, 24, by_convert("", "PCX:")},
      {"mapped.tga", IMAGE_KIND_TGA, 8, by_convert("-colors 100 -type palette", "TGA:"), 0, "-auto-orient"},
      {"mapped_rle.tga", IMAGE_KIND_TGA, 8, by_convert("-colors 100 -type palette -compress RLE", "TGA:"), 0, "-auto-orient"},
      {"grey.tga", IMAGE_KIND_TGA, 8, by_convert("-colorspace gray", "TGA:"), 0, "-auto-orient"},
      {"colour_rle.tga", IMAGE_KIND_TGA, 24, by_convert("-compress RLE", "TGA:"), 0, "-auto-orient"},
      {"colour.tga", IMAGE_KIND_TGA, 24, by_convert("", "TGA:"), 0, "-auto-orient"},
      {"alpha.tga", IMAGE_KIND_TGA, 24, by_convert("-alpha set -channel A -fx 'i/w' +channel", "TGA:"), 0, "-auto-orient"},
      // PCX built by hand: 1-bit and 2, 8 and 16 colours in planes, widths no multiple of 8.
      {"mono13.pcx", IMAGE_KIND_PCX, 1, hand_pcx(13, 7, 1)},
      {"mono37.pcx", IMAGE_KIND_PCX, 1, hand_pcx(37, 11, 1)},
      {"planes2.pcx", IMAGE_KIND_PCX, 8, hand_pcx(21, 9, 2)},
      {"planes3.pcx", IMAGE_KIND_PCX, 8, hand_pcx(19, 9, 3)},
      {"colours16_odd.pcx", IMAGE_KIND_PCX, 8, hand_pcx(29, 13, 4)},
  };
  return cases;
}

// "" when the case's file reads as it should, else what went wrong.
std::string check_file_case(const FileCase& c, const std::string& file, const std::string& folder) {
  // The steps run in order and the first that fails gives the answer, so a file that could not be
  // made is not blamed on the reader.
  if (!c.write(file, folder)) return "the test could not write the file";
  ImageDescriptor image;
  if (load_image_file(c.kind, file, &image) != IMAGE_OK) return "refused: " + g_image_library.error;
  // The depth needs its own check: the comparison below works on RGB values and would not notice a
  // grey image loaded at 24 bits.
  if (image.image->bits != c.bits) return "loaded at " + std::to_string(image.image->bits) + " bits";
  const RgbPicture theirs = convert_read(file, c.convert_options);
  // A width of 0 is how convert_read reports failure. Caught here, it is not mistaken for a
  // difference in pixels.
  if (theirs.width == 0) return "convert could not read it";
  return picture_difference(rgb_of(image), theirs, c.tolerance);
}

// One test a file, so that the table runs side by side.
class EveryFile : public ImageFileTest, public ::testing::WithParamInterface<size_t> {};

// The parameter is an index into the table, not the row itself, so registering the tests copies no
// writers.
TEST_P(EveryFile, ReadsAsConvertReadsIt) {
  const FileCase& c = file_cases()[GetParam()];
  EXPECT_EQ(check_file_case(c, path(c.name), folder_.string()), "") << c.name;
}

// The range ends at the table's size, so a new row becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Image, EveryFile, ::testing::Range<size_t>(0, file_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = file_cases()[info.param].name;
                           // Test names may hold letters, digits and underscores alone, so
                           // "grey1.png" becomes "grey1_png". A case name with other marks, such
                           // as a hyphen, would not be accepted.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// ImageMagick turns 2- and 4-bit grey the wrong way when 0 is white; libtiff's own reader is
// the judge of those.
TEST_F(ImageFileTest, ZeroIsWhiteAtEveryGreyDepth) {
  // Runs the depths where a level of 0 means white, and compares the library's pixels with those
  // that libtiff's RGBA reader gives for the same file.
  for (int bits : {2, 4, 8, 16}) {
    SCOPED_TRACE(bits);
    const std::string file = path("white" + std::to_string(bits) + ".tif");
    ASSERT_TRUE(write_tiff_file(file, tiff_spec(bits, 1, PHOTOMETRIC_MINISWHITE)));
    ImageDescriptor image;
    ASSERT_EQ(load_image_file(IMAGE_KIND_TIF, file, &image), IMAGE_OK) << g_image_library.error;
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const int w = image.image->width, h = image.image->height;
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // The top-left orientation puts the top row first; libtiff's plain RGBA call starts at the
    // bottom. The last argument stops at the first read error, and 1 is the result for success.
    ASSERT_EQ(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1), 1);
    TIFFClose(tif);
    RgbPicture theirs;
    theirs.width = w;
    theirs.height = h;
    for (uint32_t pixel : raster) {
      // libtiff packs red in the lowest byte of the word and alpha in the highest, so its macros
      // take the channels out. Alpha is left behind, as the comparison is of RGB alone.
      for (uint32_t channel : {TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel)}) theirs.rgb.push_back(static_cast<uint8_t>(channel));
    }
    // At 16 bits the two readers may round the step down to 8 bits differently by one level; at
    // the lower depths the values must be equal.
    EXPECT_EQ(picture_difference(rgb_of(image), theirs, bits == 16 ? 1 : 0), "");
  }
}

// A grey image is one whose indices are its levels, so the grey operations can work on them.
TEST_F(ImageFileTest, GreyFilesLoadAsTheGreyRamp) {
  for (const FileCase& c : file_cases()) {
    const std::string name = c.name;
    // Rows are picked by name and depth, so a new 8-bit grey row joins this test only if "grey" is
    // part of its file name.
    if (name.find("grey") == std::string::npos || c.bits != 8) continue;
    ImageDescriptor image;
    // The order matters: a failed write or load ends the chain before image.image is used, which
    // might then point at nothing.
    EXPECT_TRUE(c.write(path(name), folder_.string()) && load_image_file(c.kind, path(name), &image) == IMAGE_OK &&
                image.image->grey && image_is_grey(image))
        << name << " " << g_image_library.error;
  }
}

// A file with a known resolution, and the value its info must give for both directions.
struct ResolutionCase {
  const char* name;
  std::function<bool(const std::string&)> write;
  ImageFileKind kind;
  // Dots per inch are divided by 0.0254 and rounded: 300 gives 11811.02, so 11811, and 96 gives
  // 3779.5, so 3780. Zero means that the file states no resolution.
  int64_t pixels_per_metre;  // what the info gives
};

TEST_F(ImageFileTest, ResolutionsComeFromTheHeaders) {
  const std::vector<ResolutionCase> cases = {
      {"inch300.tif", [](const std::string& p) {
         return write_tiff_file(p, with(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) { s.x_resolution = 300; }));
       }, IMAGE_KIND_TIF, 11811},
      // libtiff gives centimetre units in pixels per centimetre: 118.11 is 300 dots per inch.
      {"cm118.tif", [](const std::string& p) {
         return write_tiff_file(p, with(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
                                  s.x_resolution = 118.11f;
                                  s.resolution_unit = RESUNIT_CENTIMETER;
                                }));
       }, IMAGE_KIND_TIF, 11811},
      {"none.tif", [](const std::string& p) {
         return write_tiff_file(p, with(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
                                  // With no unit the numbers give only the shape of a pixel, so 72
                                  // must not come out as 72 dots per inch.
                                  s.x_resolution = 72;
                                  s.resolution_unit = RESUNIT_NONE;
                                }));
       }, IMAGE_KIND_TIF, 0},
      {"dpi300.pcx", [](const std::string& p) {
         const std::vector<uint8_t> bytes = planar_pcx(13, 7, 1, 300);
         write_file_bytes(p, std::string(bytes.begin(), bytes.end()));
         return true;
       }, IMAGE_KIND_PCX, 11811},
      // Only a version-5 header holds a resolution; an older one says nothing (not 1 dpi).
      {"version3.pcx", [](const std::string& p) {
         std::vector<uint8_t> bytes = planar_pcx(13, 7, 1, 300);
         // Byte 1 of a PCX header is its version. The 300 stays in the header, so the 0 expected
         // here shows that the version decides and not the field.
         bytes[1] = 3;
         write_file_bytes(p, std::string(bytes.begin(), bytes.end()));
         return true;
       }, IMAGE_KIND_PCX, 0},
      {"dpi96.jpg", [](const std::string& p) {
         JpegSpec spec;
         // In a JPEG's JFIF header, density unit 1 means dots per inch.
         spec.density_unit = 1;
         spec.density = 96;
         return write_jpeg_file(p, spec);
       }, IMAGE_KIND_JPG, 3780},
  };
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.write(path(c.name)));
    ImageDescriptor image;
    ImageInfo info;
    ASSERT_EQ(load_image_file(c.kind, path(c.name), &image, &info), IMAGE_OK) << g_image_library.error;
    EXPECT_EQ(info.x_pixels_per_metre, c.pixels_per_metre);
    EXPECT_EQ(info.y_pixels_per_metre, c.pixels_per_metre);
  }
}

// Unlike the info above, this call gives the tags in the file's own unit, so 118.11 per centimetre
// stays 118.11 and does not become 11811. Different x and y values would show up a swap of the
// two.
TEST_F(ImageFileTest, TifResolutionTagsAsStored) {
  ASSERT_TRUE(write_tiff_file(path("cm.tif"), with(tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK), [](TiffSpec& s) {
                                s.x_resolution = 118.11f;
                                s.y_resolution = 59.0f;
                                s.resolution_unit = RESUNIT_CENTIMETER;
                              })));
  double x = 0, y = 0;
  int unit = 0;
  ASSERT_EQ(image_tif_resolution(path("cm.tif").c_str(), &x, &y, &unit), IMAGE_OK);
  // The value goes through a float and a TIFF fraction on its way, so it is compared within a
  // thousandth.
  EXPECT_NEAR(x, 118.11, 1e-3);
  EXPECT_NEAR(y, 59.0, 1e-3);
  // Unit 3 is libtiff's RESUNIT_CENTIMETER.
  EXPECT_EQ(unit, 3);
  ASSERT_TRUE(write_tiff_file(path("plain.tif"), tiff_spec(8, 1, PHOTOMETRIC_MINISBLACK)));
  ASSERT_EQ(image_tif_resolution(path("plain.tif").c_str(), &x, &y, &unit), IMAGE_OK);
  // The variables still hold the first file's values, so 0 and 1 also prove that the call
  // overwrites them. Unit 1 is RESUNIT_NONE.
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(unit, 1);
}

// ---- What the library writes -------------------------------------------------------------------

// The test picture in memory at a depth: 1 bit, 8-bit grey, 8-bit palette or 24-bit colour.
ImageDescriptor picture_image(int bits, bool grey, int width = 33, int height = 19) {
  // The default size makes rows end unevenly: 33 pixels use one bit of a fifth byte at 1 bit, and
  // 99 bytes at 24 bits, which a 4-byte boundary pads to 100.
  ImageDescriptor image;
  // An EXPECT, because the ASSERT forms return without a value and cannot stand in a function that
  // returns one.
  EXPECT_EQ(image_alloc(&image, width, height, bits), IMAGE_OK);
  ImagePixels& p = *image.image;
  if (bits == 8 && !grey) {
    p.palette.clear();
    // Entries are 0xRRGGBB. Green falls as i rises, so no two entries are alike, and the channels
    // run differently so that a swap shows: entry 1 is red 37, green 254, blue 5.
    for (int i = 0; i < 256; ++i) p.palette.push_back(static_cast<uint32_t>((i * 37 % 256) << 16 | (255 - i) << 8 | (i * 5 % 256)));
    // The flag has to follow the palette: these indices are no longer levels, and a writer that
    // trusted the flag could save them as grey.
    p.grey = false;
  }
  for (int y = 0; y < height; ++y) {
    // Rows are held bottom first, so row 0 of the picture goes to row 18 of an image 19 high.
    uint8_t* row = p.rows.data() + static_cast<size_t>(height - 1 - y) * p.row_bytes;
    for (int x = 0; x < width; ++x) {
      if (bits == 1) {
        // The leftmost pixel is the top bit of its byte: x = 10 falls in byte 1 under the mask
        // 0x20. Bits are set but not cleared, so the rows must start as zeros.
        if (picture_level(x, y, 0) & 0x40) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (bits == 8) {
        row[x] = picture_level(x, y, 0);
      } else {
        // Bytes lie in memory as red, green, blue, the reverse of a BMP's order.
        for (int c = 0; c < 3; ++c) row[3 * x + c] = picture_level(x, y, c);
      }
    }
  }
  p.x_pixels_per_metre = p.y_pixels_per_metre = 11811;  // 300 dots per inch
  return image;
}

// The resolution convert reads, in dots per inch.
double convert_dpi(const std::string& file) {
  // The units option turns the file's own unit into inches, so formats that store metres or
  // centimetres can be checked alike. If identify fails its output is empty, and atof then gives
  // 0, which fails the caller's check.
  const std::string out = command_output("identify -units PixelsPerInch -format '%x' " + quoted(file) + " 2>/dev/null");
  return std::atof(out.c_str());
}

struct WrittenCase {
  const char* name;
  int bits;
  bool grey;
  bool palette_white_first;  // a 1-bit palette of white, then black
};

// Saves the pictures in each format that takes their depth. Convert is the outside judge of the
// pixels and resolution, and the library then reads its own file back, which must keep the depth
// too.
TEST_F(ImageFileTest, ConvertReadsWhatTheLibraryWrites) {
  const std::vector<WrittenCase> images = {
      {"mono", 1, false, false}, {"mono_white_first", 1, false, true}, {"grey", 8, true, false},
      {"palette", 8, false, false}, {"colour", 24, false, false}};
  const struct {
    const char* extension;
    int (*save)(const char*, const ImageDescriptor&);
    // The deepest image the writer is given; the 24-bit picture is skipped for PCX.
    int most_bits;
  } writers[] = {{"bmp", image_save_bmp, 24}, {"pcx", image_save_pcx, 8}, {"tif", image_save_tif, 24}};
  for (const WrittenCase& c : images) {
    ImageDescriptor image = picture_image(c.bits, c.grey);
    // The bits stay as they were and only their colours change places, so a writer that ignored
    // the palette would give the picture in negative.
    if (c.palette_white_first) image.image->palette = {0xFFFFFFu, 0x000000u};
    for (const auto& writer : writers) {
      if (c.bits > writer.most_bits) continue;
      const std::string file = path(std::string(c.name) + "." + writer.extension);
      SCOPED_TRACE(file);
      ASSERT_EQ(writer.save(file.c_str(), image), IMAGE_OK) << g_image_library.error;
      EXPECT_EQ(picture_difference(rgb_of(image), convert_read(file), 0), "");
      // 11811 pixels per metre is 299.9994 dots per inch, so the margin covers the rounding to
      // whole pixels per metre.
      EXPECT_NEAR(convert_dpi(file), 300.0, 0.01);
      // And the library reads its own file back as it was.
      ImageDescriptor back;
      // The first letter tells the writers' extensions apart: b, p, and t for the rest. A new
      // writer needs a branch of its own if its letter is another.
      const ImageFileKind kind = writer.extension[0] == 'b' ? IMAGE_KIND_BMP
                                 : writer.extension[0] == 'p' ? IMAGE_KIND_PCX : IMAGE_KIND_TIF;
      ImageInfo info;
      ASSERT_EQ(load_image_file(kind, file, &back, &info), IMAGE_OK) << g_image_library.error;
      EXPECT_EQ(back.image->bits, c.bits);
      EXPECT_EQ(info.x_pixels_per_metre, 11811);
      EXPECT_EQ(picture_difference(rgb_of(back), rgb_of(image), 0), "");
    }
  }
}

// A TIF is finished by seeking back to its start. Into a file it goes straight through; a stream
// cannot seek, and a file opened for appending writes every byte at its end, so there the TIF is
// made in memory and written in one pass. Every way the bytes are those saved by name, after
// whatever the file held before.
TEST_F(ImageFileTest, ATifThroughAStreamOrIntoAnOpenFileIsTheFileSavedByName) {
  const ImageDescriptor image = picture_image(24, false);
  ASSERT_EQ(image_save_tif(path("named.tif").c_str(), image), IMAGE_OK) << g_image_library.error;
  const std::string named = read_file_bytes(path("named.tif"));
  // Makes sure that the comparisons below have real contents to compare, not two empty files.
  ASSERT_GT(named.size(), 1000u);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string piped;
  // The pipe must be emptied while the TIF is being written. A pipe holds a limited amount, and a
  // save larger than that would wait forever if reading began after it.
  std::thread reader([&] {
    char block[4096];
    // read gives 0 once every writing end is closed and a negative number on an error; either one
    // ends the loop.
    for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) piped.append(block, got);
  });
  const int to_pipe = image_save_tif(("/dev/fd/" + std::to_string(ends[1])).c_str(), image);
  // Close comes before join. The reader sees the end of the stream only when no writing end is
  // left open, so the other order would hang the test.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(to_pipe, IMAGE_OK) << g_image_library.error;
  EXPECT_TRUE(piped == named) << piped.size() << " bytes through the pipe, " << named.size() << " by name";

  const struct {
    const char* name;
    // One descriptor writes at the end because of O_APPEND, the other merely because it has been
    // moved there. Both must keep what the file held.
    int flags;
  } opened[] = {{"appending", O_WRONLY | O_APPEND}, {"at its end", O_WRONLY}};
  for (const auto& o : opened) {
    SCOPED_TRACE(o.name);
    write_file_bytes(path("held.bin"), "held before");
    const int fd = open(path("held.bin").c_str(), o.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // "held before" is 11 bytes long. For the descriptor without O_APPEND this position is the
    // only sign of where the TIF belongs.
    ASSERT_EQ(lseek(fd, 0, SEEK_END), 11);
    EXPECT_EQ(image_save_tif(("/dev/fd/" + std::to_string(fd)).c_str(), image), IMAGE_OK)
        << g_image_library.error;
    close(fd);
    // Equal bytes also mean that the offsets inside the TIF count from its own start and not from
    // the start of the file around it. Comparing inside EXPECT_TRUE keeps binary data out of a
    // failure message.
    EXPECT_TRUE(read_file_bytes(path("held.bin")) == "held before" + named);
  }
}

// A plain 24-bit BMP as a header of `header_size` bytes (12 or 40) and rows of the test picture
// in blue, green, red, bottom row first or (a negative height) top first, each row's padding
// full of 0xA5 where a writer left rubbish.
std::vector<uint8_t> rgb24_bmp_bytes(int width, int height, int header_size, bool top_down) {
  // Rounds a row up to a multiple of 4 bytes: 5 pixels are 15 bytes, stored as 16, while 4 pixels
  // are 12 and need no padding.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  // The pixels follow the two headers directly, at 54 for the 40-byte header and at 26 for the
  // 12-byte one.
  const uint32_t offset = 14 + static_cast<uint32_t>(header_size);
  Bytes b;
  b.text("BM").le32(offset + stride * static_cast<uint32_t>(height)).le32(0).le32(offset);
  b.le32(static_cast<uint32_t>(header_size));
  if (header_size == 12) {
    // This header holds 16-bit sizes with no sign and cannot say that rows run top first, so
    // header size 12 must not be asked for together with top_down.
    b.le16(static_cast<uint16_t>(width)).le16(static_cast<uint16_t>(height)).le16(1).le16(24);
  } else {
    // A negative height marks top-first rows. The cast keeps its two's complement bits, so -3 is
    // written as 0xFFFFFFFD.
    b.le32(static_cast<uint32_t>(width)).le32(static_cast<uint32_t>(top_down ? -height : height));
    // One plane, 24 bits, no compression. The image size may be 0 for uncompressed rows, and 2835
    // pixels per metre is 72 dots per inch.
    b.le16(1).le16(24).le32(0).le32(0).le32(2835).le32(2835).le32(0).le32(0);
  }
  for (int k = 0; k < height; ++k) {
    // k is the row's place in the file and y its place in the picture: with 3 rows stored bottom
    // up, k = 0 takes row 2.
    const int y = top_down ? k : height - 1 - k;
    for (int x = 0; x < width; ++x)
      b.u8(picture_level(x, y, 2)).u8(picture_level(x, y, 1)).u8(picture_level(x, y, 0));
    for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < stride; ++pad) b.u8(0xA5);
  }
  return b.data;
}

// Plain 24-bit rows are read into the image where they stand rather than through the decoder:
// the image holds every byte the decoder's would, its rows' padding clear, bottom up or top down,
// whatever header, and a file cut short in its rows is refused as before.
TEST_F(ImageFileTest, Rgb24BmpRowsReadInPlaceAreTheDecodersPixels) {
  struct Layout {
    int width, height, header_size;
    bool top_down;
  };
  // The widths give different padding: 5 and 33 pixels leave one byte, 7 leave three and 4 none.
  // Both headers and both row orders are covered.
  for (const Layout& l : {Layout{5, 3, 40, false}, Layout{5, 3, 40, true}, Layout{4, 6, 40, true},
                          Layout{7, 2, 12, false}, Layout{33, 9, 40, false}}) {
    SCOPED_TRACE(std::to_string(l.width) + "x" + std::to_string(l.height) + " header " +
                 std::to_string(l.header_size) + (l.top_down ? " top down" : " bottom up"));
    const std::vector<uint8_t> bytes = rgb24_bmp_bytes(l.width, l.height, l.header_size, l.top_down);
    const std::string file = path("rgb24.bmp");
    write_file_bytes(file, std::string(bytes.begin(), bytes.end()));
    ImageDescriptor image;
    ASSERT_EQ(load_image_file(IMAGE_KIND_BMP, file, &image), IMAGE_OK) << g_image_library.error;
    ImageDescriptor decoded;
    // The decoder fills an image that already exists, so this one must have the file's size and
    // depth before the call.
    ASSERT_EQ(image_alloc(&decoded, l.width, l.height, 24), IMAGE_OK);
    ImageInput input;
    open_image_bytes(bytes, &input);
    // Calls the decoder directly, past the choice that load_image_file makes, so that the two ways
    // can be compared on the same bytes.
    ASSERT_EQ(decode_with_sdl(&input, SDL_IMAGE_BMP, SdlDecodeOptions{}, decoded.image.get()), IMAGE_OK)
        << g_image_library.error;
    // Compares whole rows with their padding, so a 0xA5 copied along with the pixels would show.
    EXPECT_EQ(image.image->rows, decoded.image->rows);
    // Checks one pixel against the picture itself. Two readers that made the same mistake, such as
    // swapping red and blue, would still agree with each other.
    EXPECT_EQ(image_pixel_rgb(image, 1, 0),
              uint32_t{picture_level(1, 0, 0)} << 16 | uint32_t{picture_level(1, 0, 1)} << 8 | picture_level(1, 0, 2));

    // One byte short is the smallest cut. In the 4-pixel layout it takes a pixel's byte, in the
    // others a byte of padding, and the file must be refused either way.
    write_file_bytes(file, std::string(bytes.begin(), bytes.end() - 1));
    ImageDescriptor cut;
    EXPECT_EQ(load_image_file(IMAGE_KIND_BMP, file, &cut), IMAGE_ERROR_BAD_FILE);
  }
}

}  // namespace
