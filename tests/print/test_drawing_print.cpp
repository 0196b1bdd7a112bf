// Printing the drawing: jobs written here printed by brenvik-print --drawing as the Drawing page
// prints them after OK in the options dialog, the PDF judged by poppler (pdfinfo for the pages,
// pdftoppm for where the lines fall, pdfimages for the depth of the bands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/view.h"
#include "geometry/drawing_item.h"
#include "geometry/item_shapes.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "platform/window.h"
#include "print/drawing_print.h"
#include "print/page_geometry.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/line_list.h"
#include "tests/print/print_judges.h"
#include "tests/support/test_folder.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"

namespace {

namespace fs = std::filesystem;

// The PDF file: A4 at 300 dpi, no unprintable margin, so a page's usable area is the paper.
constexpr int PAGE_WIDTH = 2480;
constexpr int PAGE_HEIGHT = 3508;
constexpr int PRINT_DPI = 300;
constexpr int DARK = 128;  // a grey level below this is ink

struct Segment {
  float x1, y1, x2, y2;
};

// A job of straight lines on `layer`, in inches (or millimetres).
bool write_line_job(const std::string& path, const std::vector<Segment>& lines, uint8_t layer,
                    bool metric) {
  reset_list_store();
  reset_layers();
  set_factory_job_settings(&g_job_settings, metric);
  for (const Segment& s : lines) {
    if (new_geometry_block("", nullptr, 1, layer, GEOMETRY_KIND_DRAWING_AID) != 0) return false;
    DrawingItem* item = g_lists.current.last;
    item->kind = ITEM_POLYLINE;
    item->state = ITEM_FLAG_SELECTED;
    LinkRecord* r = item_nodes(item);
    r[0].point = {s.x1, s.y1};
    r[0].code = LINK_FLEXIBLE_LINE;
    r[0].node_flags = NODE_FIRST | NODE_LOOSE;
    r[1].point = {s.x2, s.y2};
    r[1].node_flags = NODE_CLOSING;
    item_bounding_boxes(item);
  }
  const bool ok = write_job_to_path(path) == 0;
  free_current_list();
  return ok;
}

// The outline of a w x h rectangle from (0, 0).
std::vector<Segment> rectangle(float w, float h) {
  return {{0, 0, w, 0}, {w, 0, w, h}, {w, h, 0, h}, {0, h, 0, 0}};
}

class DrawingPrint : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("drawing_print").string(); }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (fs::path(folder_) / name).string(); }

  // Prints the job with the settings; the exit status, and standard error in *said.
  int print(const std::string& job, const std::string& settings, const std::string& out,
            std::string* said = nullptr) {
    int status = -1;
    const std::string text =
        run_and_read(std::string(BRENVIK_PROGRAM_DIR) + "/brenvik-print --drawing " +
                         shell_quoted(job) + " " + settings + " " + shell_quoted(out) + " 2>&1",
                     &status);
    if (said != nullptr) *said = text;
    return status;
  }

  GreyPage page(const std::string& pdf, int n) {
    return render_grey_page(pdf, n, PRINT_DPI, path("page" + std::to_string(n)));
  }

  std::string folder_;
};

// The ink of a column (x) or row (y) between two points of the other axis: the share of dark
// pixels within a pixel of the line.
double ink_along(const GreyPage& g, bool vertical, int at, int from, int to) {
  int dark = 0, count = 0;
  for (int t = from; t < to; ++t, ++count) {
    bool hit = false;
    for (int d = -1; d <= 1 && !hit; ++d) {
      const int v = vertical ? g.at(at + d, t) : g.at(t, at + d);
      hit = v >= 0 && v < DARK;
    }
    dark += hit ? 1 : 0;
  }
  return count > 0 ? static_cast<double>(dark) / count : 0;
}

// The first dark column (or row) from `from` in the direction `step`, on row (column) `across`.
int first_ink(const GreyPage& g, bool along_x, int across, int from, int step) {
  for (int t = from; t >= 0 && t < (along_x ? g.width : g.height); t += step) {
    const int v = along_x ? g.at(t, across) : g.at(across, t);
    if (v >= 0 && v < DARK) return t;
  }
  return -1;
}

TEST_F(DrawingPrint, FullSizeSpansTheGridAndKeepsItsScale) {
  // 10 x 6 inches at scale 1, centred: 3000 x 1800 pixels over 2 pages across, 1 down.
  const std::string job = path("wide.job");
  ASSERT_TRUE(write_line_job(job, rectangle(10, 6), 0, false));
  const std::string pdf = path("wide.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 1 --centre", pdf, &said), 0) << said;
  const PdfInfo info = read_pdf_info(pdf);
  EXPECT_EQ(info.pages, 2);
  EXPECT_NEAR(info.width_pt, 595.2, 0.5);
  const GreyPage first = page(pdf, 1);
  const GreyPage second = page(pdf, 2);
  ASSERT_EQ(first.width, PAGE_WIDTH);
  ASSERT_EQ(second.width, PAGE_WIDTH);
  const int offset_x = (2 * PAGE_WIDTH - 3000) / 2;
  const int offset_y = (PAGE_HEIGHT - 1800) / 2;
  const int middle = offset_y + 900;
  // The left edge on the first page, the right edge on the second: 10 inches apart within
  // 0.5 % and a pixel.
  const int left = first_ink(first, true, middle, 0, 1);
  const int right = first_ink(second, true, middle, PAGE_WIDTH - 1, -1);
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  EXPECT_NEAR(left, offset_x, 1);
  EXPECT_NEAR(right + PAGE_WIDTH - left, 3000, 3000 * 0.005 + 1);
  // The top and bottom edges 6 inches apart; the sides inked along their whole height.
  const int top = first_ink(first, false, offset_x + 500, 0, 1);
  const int bottom = first_ink(first, false, offset_x + 500, PAGE_HEIGHT - 1, -1);
  EXPECT_NEAR(top, offset_y, 1);
  EXPECT_NEAR(bottom - top, 1800, 1800 * 0.005 + 1);
  EXPECT_GT(ink_along(first, true, left, top + 2, bottom - 2), 0.99);
  EXPECT_GT(ink_along(second, true, right, top + 2, bottom - 2), 0.99);
  // The top edge runs on across the page break.
  EXPECT_GT(ink_along(first, false, top, left + 2, PAGE_WIDTH), 0.99);
  EXPECT_GT(ink_along(second, false, top, 0, right - 2), 0.99);
  // Nothing of the first page is left on the second: where the first has its left side, and its
  // top and bottom edges beyond the second's right side, the second is blank.
  EXPECT_EQ(ink_along(second, true, left, top + 3, bottom - 3), 0);
  EXPECT_EQ(ink_along(second, false, top, right + 3, PAGE_WIDTH), 0);
  EXPECT_EQ(ink_along(second, false, bottom, right + 3, PAGE_WIDTH), 0);
}

TEST_F(DrawingPrint, MillimetreJobAtScaleOne) {
  // 150 x 100 mm, not centred: the rectangle from the page's corner, 150 mm = 1771.6 pixels.
  const std::string job = path("mm.job");
  ASSERT_TRUE(write_line_job(job, rectangle(150, 100), 0, true));
  const std::string pdf = path("mm.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 1", pdf, &said), 0) << said;
  EXPECT_EQ(read_pdf_info(pdf).pages, 1);
  const GreyPage g = page(pdf, 1);
  const int right = first_ink(g, true, 600, PAGE_WIDTH - 1, -1);
  const int bottom = first_ink(g, false, 800, PAGE_HEIGHT - 1, -1);
  EXPECT_NEAR(right, 150 / 25.4 * PRINT_DPI, 150 / 25.4 * PRINT_DPI * 0.005 + 1);
  EXPECT_NEAR(bottom, 100 / 25.4 * PRINT_DPI, 100 / 25.4 * PRINT_DPI * 0.005 + 1);
}

TEST_F(DrawingPrint, ScaleZeroFitsOnePageAt95Percent) {
  const std::string job = path("big.job");
  ASSERT_TRUE(write_line_job(job, rectangle(40, 20), 0, false));
  const std::string pdf = path("big.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 0", pdf, &said), 0) << said;
  EXPECT_EQ(read_pdf_info(pdf).pages, 1);
  const GreyPage g = page(pdf, 1);
  // Width decides: 95 % of the page's width.
  const double expected = PAGE_WIDTH * 0.95;
  const int right = first_ink(g, true, 100, PAGE_WIDTH - 1, -1);
  const int left = first_ink(g, true, 100, 0, 1);
  EXPECT_NEAR(right - left, expected, expected * 0.005 + 1);
}

TEST_F(DrawingPrint, PagesTwoToThreeOfATwoByTwoGrid) {
  // 10 x 14 inches: 2 pages across, 2 down; 2-3 is the first row's second page and the second
  // row's first page, and nothing else.
  const std::string job = path("tall.job");
  ASSERT_TRUE(write_line_job(job, rectangle(10, 14), 0, false));
  const std::string pdf = path("tall.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 1 --pages 2-3", pdf, &said), 0) << said;
  ASSERT_EQ(read_pdf_info(pdf).pages, 2);
  const GreyPage top_right = page(pdf, 1);
  const GreyPage bottom_left = page(pdf, 2);
  // Top right: the top edge at row 0 and the right edge at 3000 - 2480.
  EXPECT_NEAR(first_ink(top_right, true, 1000, PAGE_WIDTH - 1, -1), 3000 - PAGE_WIDTH, 1);
  EXPECT_NEAR(first_ink(top_right, false, 200, 0, 1), 0, 1);
  // Bottom left: the left edge at column 0 and the bottom edge at 4200 - 3508.
  EXPECT_NEAR(first_ink(bottom_left, true, 300, 0, 1), 0, 1);
  EXPECT_NEAR(first_ink(bottom_left, false, 1000, PAGE_HEIGHT - 1, -1), 4200 - PAGE_HEIGHT, 1);
}

TEST_F(DrawingPrint, HeaderTextPushesTheDrawingDown) {
  const std::string job = path("header.job");
  ASSERT_TRUE(write_line_job(job, rectangle(4, 3), 0, false));
  const std::string plain = path("plain.pdf");
  const std::string headed = path("headed.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 1", plain, &said), 0) << said;
  ASSERT_EQ(print(job, "--scale 1 --header 'SHOP 7'", headed, &said), 0) << said;
  const GreyPage a = page(plain, 1);
  const GreyPage b = page(headed, 1);
  const int top_plain = first_ink(a, false, 600, 0, 1);
  const int top_headed = first_ink(b, false, 600, 0, 1);
  // The header's line (10 points and a third) above the image, and the quarter inch the header
  // takes in the printed window.
  const int f = static_cast<int>(PRINT_DPI * 0.13888889);
  EXPECT_EQ(top_plain, 0);
  EXPECT_NEAR(top_headed, f + f / 3 + PRINT_DPI / 4, 1);
  // The header's letters stand above the drawing, from the image's top.
  int ink = 0;
  for (int y = f + f / 3; y < top_headed - 2; ++y)
    for (int x = 0; x < 400; ++x) ink += b.at(x, y) >= 0 && b.at(x, y) < DARK ? 1 : 0;
  EXPECT_GT(ink, 50);
}

TEST_F(DrawingPrint, LayerColoursOrBlackAndOneBitBands) {
  // A layer drawn red on the screen.
  const std::string job = path("red.job");
  ASSERT_TRUE(write_line_job(job, rectangle(4, 3), 3, false));
  reset_layers();
  const uint32_t colour = g_layers.colours[3];
  ASSERT_NE(colour & 0xFFFFFF, 0u) << "layer 3 must not be black for this test";
  const std::string black = path("black.pdf");
  const std::string coloured = path("coloured.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 1", black, &said), 0) << said;
  ASSERT_EQ(print(job, "--scale 1 --layer-colours", coloured, &said), 0) << said;
  const GreyPage b = page(black, 1);
  const GreyPage c = page(coloured, 1);
  const int y = 450;
  ASSERT_EQ(first_ink(b, true, y, 0, 1), 0);
  EXPECT_EQ(b.at(0, y), 0);  // black
  EXPECT_NE(c.at(0, y), 0);  // the layer's colour, lighter than black
  EXPECT_LT(c.at(0, y), 255);
  // Lines of one colour on white go out as 1-bit stencils of that colour over the paper.
  for (const std::string& pdf : {black, coloured}) {
    const std::vector<PdfImage> images = read_pdf_images(pdf);
    ASSERT_FALSE(images.empty()) << pdf;
    for (const PdfImage& image : images) {
      EXPECT_EQ(image.bits, 1) << pdf;
      EXPECT_EQ(image.type, "stencil") << pdf;
    }
  }
}

TEST_F(DrawingPrint, RulersPrintLabelledLinesAcrossTheDrawing) {
  const std::string job = path("rulers.job");
  ASSERT_TRUE(write_line_job(job, rectangle(4, 3), 0, false));
  const std::string pdf = path("rulers.pdf");
  std::string said;
  ASSERT_EQ(print(job, "--scale 1 --rulers", pdf, &said), 0) << said;
  const GreyPage g = page(pdf, 1);
  // The printed window grows by a quarter inch on top and half an inch on the left: the
  // rectangle's top-left corner moves there.
  EXPECT_NEAR(first_ink(g, true, 75 + 450, 0, 1), 150, 1);
  EXPECT_NEAR(first_ink(g, false, 150 + 600, 0, 1), 75, 1);
  // Light grey ruler lines cross the inside of the rectangle: the value 2 inches is a line.
  const int x2 = 150 + 2 * PRINT_DPI;
  const int grey = g.at(x2, 75 + 450);
  EXPECT_GT(grey, DARK);
  EXPECT_LT(grey, 250);
}

TEST_F(DrawingPrint, NothingToPrintAndBadSettingsAreRefused) {
  const std::string empty = path("empty.job");
  ASSERT_TRUE(write_line_job(empty, {}, 0, false));
  std::string said;
  EXPECT_EQ(print(empty, "--scale 1", path("empty.pdf"), &said), 1);
  EXPECT_NE(said.find("nothing to print"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(path("empty.pdf")));
  const std::string job = path("line.job");
  ASSERT_TRUE(write_line_job(job, rectangle(1, 1), 0, false));
  EXPECT_EQ(print(job, "--scale -2", path("x.pdf")), 2);
  EXPECT_EQ(print(job, "--line-width 12", path("x.pdf")), 2);
  // A page range past the grid prints nothing and says so.
  EXPECT_EQ(print(job, "--scale 1 --pages 5-6", path("x.pdf"), &said), 1);
  EXPECT_NE(said.find("no page"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(path("x.pdf")));
  // A folder that is not there: said before anything is printed, and nothing is left.
  EXPECT_EQ(print(job, "--scale 1", path("missing/x.pdf"), &said), 4);
  EXPECT_NE(said.find("missing/x.pdf was not written: there is no folder"), std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(path("missing")));
}

// ---- A page printed in bands is the page drawn in one piece ---------------------------------

// One item of `kind` with `links` links on `layer`, its nodes filled by the caller.
LinkRecord* add_shape(uint8_t kind, int32_t links, uint8_t layer = 0) {
  if (new_geometry_block("", nullptr, links, layer, GEOMETRY_KIND_DRAWING_AID) != 0) return nullptr;
  DrawingItem* item = g_lists.current.last;
  item->kind = kind;
  item->state = ITEM_FLAG_SELECTED;
  return item_nodes(item);
}

// A drawing with an item of every kind across every band boundary of a printed A4 page (bands
// of 1,024 x 768 printer pixels, 300 to the inch), far from the origin, where a float's step is
// a sizeable part of a printed pixel: rows of rectangles, circles, arched polylines and drill
// points; short lines a pixel and a little apart all down the page and long ones across it, so
// that every fraction of a pixel meets a boundary somewhere.
void add_band_crossing_drawing() {
  constexpr float PIXEL = 1.0f / PRINT_DPI;
  constexpr float FAR_X = 3000.0f;
  constexpr float FAR_Y = 2000.0f;
  const auto finish = [] { item_bounding_boxes(g_lists.current.last); };
  for (int row = 0; row < 24; ++row) {
    const float y = FAR_Y + 0.2f + row * 41.37f * PIXEL * 3.5f;
    for (int k = 0; k < 7; ++k) {
      const float x = FAR_X + 0.2f + k * 1.13f + row * 0.0137f;
      if (LinkRecord* r = add_shape(ITEM_RECTANGLE, 4)) {
        const PointF c[5] = {{x, y}, {x + 0.43f, y}, {x + 0.43f, y + 0.29f}, {x, y + 0.29f}, {x, y}};
        for (int i = 0; i < 5; ++i) r[i].point = c[i], r[i].code = LINK_FLEXIBLE_LINE;
        r[0].node_flags = NODE_FIRST;
        r[4].node_flags = NODE_CLOSING;
        finish();
      }
      if (LinkRecord* r = add_shape(ITEM_CIRCLE, 1)) {
        rebuild_circle(r, PointF{x + 0.7f, y + 0.15f + k * 0.031f}, 0.11f + k * 0.0093f);
        finish();
      }
      if (LinkRecord* r = add_shape(ITEM_POLYLINE, 2)) {
        // A line and a half circle bulging down from its end.
        r[0].point = {x + 0.05f, y - 0.05f};
        r[1].point = {x + 0.35f, y - 0.05f};
        r[2].point = {x + 0.55f, y - 0.05f};
        r[0].code = LINK_FLEXIBLE_LINE;
        r[1].code = 0.1f;
        r[1].centre = {x + 0.45f, y - 0.05f};
        r[1].start_angle = static_cast<float>(M_PI);
        r[1].sweep = static_cast<float>(M_PI);
        r[0].node_flags = NODE_FIRST | NODE_LOOSE;
        r[2].node_flags = NODE_CLOSING;
        finish();
      }
      if (LinkRecord* r = add_shape(ITEM_POINT, 1)) {
        r[0].point = {x + 0.95f, y + 0.07f * k};
        r[0].code = LINK_POINT;
        r[0].node_flags = NODE_FIRST;
        r[1].point = r[0].point;
        r[1].node_flags = NODE_CLOSING;
        finish();
      }
    }
  }
  // Short level lines down the page, 1.013 pixels apart, each in a column of its own.
  for (int k = 0; k < 3400; ++k) {
    if (LinkRecord* r = add_shape(ITEM_POLYLINE, 1)) {
      const float x = FAR_X + 0.1f + static_cast<float>(k % 40) * 0.2f;
      const float y = FAR_Y + 0.05f + static_cast<float>(k) * 1.013f * PIXEL;
      r[0].point = {x, y};
      r[1].point = {x + 0.15f, y};
      r[0].code = LINK_FLEXIBLE_LINE;
      r[0].node_flags = NODE_FIRST | NODE_LOOSE;
      r[1].node_flags = NODE_CLOSING;
      finish();
    }
  }
  // Long lines across the column boundaries, each a fraction of a pixel from the last.
  for (int k = 0; k < 80; ++k) {
    if (LinkRecord* r = add_shape(ITEM_POLYLINE, 1)) {
      const float x = FAR_X + 3.1f + k * 2.29f * PIXEL;
      r[0].point = {x, FAR_Y + 0.1f};
      r[1].point = {x + 0.003f * k, FAR_Y + 11.0f};
      r[0].code = LINK_FLEXIBLE_LINE;
      r[0].node_flags = NODE_FIRST | NODE_LOOSE;
      r[1].node_flags = NODE_CLOSING;
      finish();
    }
  }
  compute_extents();
}

// Prints the drawing at scale 1 into `pdf`: in bands of the screen's size, the screen being
// `screen_width` x `screen_height` (0: no window, the bands of the command-line tool).
bool print_drawing_to(const std::string& pdf, int screen_width, int screen_height) {
  std::string error;
  if (screen_width > 0 && !window_open(screen_width, screen_height, "print", &error)) return false;
  reset_printer_choice();
  g_printer.setup_chosen = true;
  g_printer.setup.file_path = pdf;
  bool done = measure_printer() == 0;
  reset_print_options();
  g_print_options.scale = 1;
  done = done && print_drawing_job(current_drawing_print_layout(), "", nullptr, &error) ==
                     DRAWING_PRINT_DONE;
  if (screen_width > 0) window_close();
  return done;
}

// A picture pdfimages wrote as PBM (ink 1), PGM or PPM (ink where it is not white), its pixels
// one byte each, 1 for ink; false when there is no such file or it cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
};
bool read_picture(const std::string& stem, Picture* p) {
  for (const char* kind : {".pbm", ".pgm", ".ppm"}) {
    FILE* f = fopen((stem + kind).c_str(), "rb");
    if (f == nullptr) continue;
    char magic[3] = {};
    int max_value = 1;
    bool ok = fscanf(f, "%2s %d %d", magic, &p->width, &p->height) == 3 && p->width > 0 &&
              p->height > 0;
    const int samples = magic[1] == '6' ? 3 : 1;
    if (ok && magic[1] != '4') ok = fscanf(f, "%d", &max_value) == 1 && max_value == 255;
    ok = ok && fgetc(f) != EOF;
    const size_t row = magic[1] == '4' ? (static_cast<size_t>(p->width) + 7) / 8
                                       : static_cast<size_t>(p->width) * samples;
    std::vector<uint8_t> bytes(ok ? row * p->height : 0);
    ok = ok && fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    if (!ok) return false;
    p->ink.resize(static_cast<size_t>(p->width) * p->height);
    for (int y = 0; y < p->height; ++y) {
      const uint8_t* r = bytes.data() + row * y;
      for (int x = 0; x < p->width; ++x) {
        bool ink = false;
        if (magic[1] == '4') ink = ((r[x / 8] >> (7 - x % 8)) & 1) != 0;
        for (int k = 0; k < samples && magic[1] != '4'; ++k) ink = ink || r[x * samples + k] != 255;
        p->ink[static_cast<size_t>(y) * p->width + x] = ink ? 1 : 0;
      }
    }
    return true;
  }
  return false;
}

// The pictures of page `n` as printed, put together where they stand: they come row by row of
// the page, each row `width` pixels wide (0: the first picture's width); ink is 1. Empty when a
// picture cannot be read, or they do not fill the rows.
GreyPage printed_pixels(const std::string& pdf, int n, const std::string& stem, int width = 0) {
  run_and_read("pdfimages -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
               shell_quoted(pdf) + " " + shell_quoted(stem));
  std::vector<Picture> pictures;
  for (int k = 0;; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "-%03d", k);
    Picture p;
    if (!read_picture(stem + name, &p)) break;
    pictures.push_back(std::move(p));
  }
  GreyPage page;
  if (pictures.empty()) return page;
  if (width == 0) width = pictures[0].width;
  int height = 0;
  for (size_t i = 0, x = 0; i < pictures.size(); ++i) {
    if (x == 0) height += pictures[i].height;
    x = (x + pictures[i].width) % static_cast<size_t>(width);
  }
  page.width = width;
  page.height = height;
  page.pixels.assign(static_cast<size_t>(width) * height, 0);
  int x = 0, y = 0;
  for (const Picture& p : pictures) {
    if (x + p.width > width || y + p.height > height) return GreyPage();
    for (int row = 0; row < p.height; ++row)
      for (int column = 0; column < p.width; ++column)
        page.pixels[static_cast<size_t>(y + row) * width + x + column] =
            static_cast<char>(p.ink[static_cast<size_t>(row) * p.width + column]);
    x += p.width;
    if (x == width) {
      x = 0;
      y += p.height;
    }
  }
  return page;
}

// "" when the two pages hold the same pixels, else how many differ and where the first does.
std::string page_difference(const GreyPage& a, const GreyPage& b) {
  if (a.width != b.width || a.height != b.height)
    return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  int differ = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (differ++ == 0) first_x = x, first_y = y;
    }
  }
  if (differ == 0) return "";
  return std::to_string(differ) + " pixels, the first at (" + std::to_string(first_x) + ", " +
         std::to_string(first_y) + ")";
}

// The share of ink of a row (or column) of printed pixels.
double printed_ink(const GreyPage& g, bool column, int at) {
  const int count = column ? g.height : g.width;
  int ink = 0;
  for (int t = 0; t < count; ++t) ink += (column ? g.at(at, t) : g.at(t, at)) == 1 ? 1 : 0;
  return count > 0 ? static_cast<double>(ink) / count : 0;
}

TEST_F(DrawingPrint, BandsMeetWithoutLosingAPixel) {
  reset_list_store();
  reset_layers();
  set_factory_job_settings(&g_job_settings, false);
  add_band_crossing_drawing();
  const std::string banded = path("banded.pdf");
  const std::string whole = path("whole.pdf");
  ASSERT_TRUE(print_drawing_to(banded, 0, 0));
  ASSERT_TRUE(print_drawing_to(whole, PAGE_WIDTH + 100, PAGE_HEIGHT + 100));
  free_current_list();
  const int pages = read_pdf_info(banded).pages;
  ASSERT_GE(pages, 1);
  EXPECT_EQ(read_pdf_info(whole).pages, pages);
  EXPECT_GT(static_cast<int>(read_pdf_images(banded).size()), pages);
  for (int n = 1; n <= pages; ++n) {
    const GreyPage b = printed_pixels(whole, n, path("whole" + std::to_string(n)));
    const GreyPage a = printed_pixels(banded, n, path("banded" + std::to_string(n)), b.width);
    ASSERT_GT(a.width, 0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(page_difference(a, b), "") << "page " << n;
    // The drawing does cross the band boundaries of page 1.
    if (n == 1) {
      for (const int row : {767, 768, 1535, 1536, 2303, 2304, 3071, 3072})
        EXPECT_GT(printed_ink(a, false, row), 0.002) << "row " << row;
      for (const int column : {1023, 1024, 2047, 2048})
        EXPECT_GT(printed_ink(a, true, column), 0.002) << "column " << column;
    }
  }
}

// ---- Random drawings printed in bands are the pages drawn in one piece ----------------------

// One drawing of the sweep and how it is printed.
struct BandCase {
  unsigned seed = 0;
  int dpi = PRINT_DPI;
  const char* paper = "A4";
  bool landscape = false;
};

// An item of every kind the renderer draws (lines of every link flag, rectangles, box links,
// circles, arcs both ways, drill points with and without a circle, ellipses turned, Bezier and
// spline runs, quadratic links, texts in the stroke font), `count` of them at seeded random
// places of a sheet `width` x `height` inches, most of them large enough to cross a band's edge.
void add_random_drawing(std::mt19937* random, int count, float width, float height, bool texts) {
  std::uniform_real_distribution<float> across(0.0f, width), down(0.0f, height);
  std::uniform_real_distribution<float> size(0.02f, 3.5f), unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 11), layer(0, 7);
  for (int k = 0; k < count; ++k) {
    const float x = across(*random), y = down(*random), w = size(*random), h = size(*random);
    const int kind = pick(*random);
    const auto flagged = [&](LinkRecord* r) {
      const float f = unit(*random);
      if (f < 0.1f) r->link_flags |= LINK_INVISIBLE;
      else if (f < 0.2f) r->link_flags |= LINK_CONSTRUCTION;
    };
    if (kind == 11 && texts) {
      CamParams cut;
      cut.finishing.cut_width = 0.02f + unit(*random) * 0.1f;
      add_text_item("Band 8&g", {x, y}, 0.1f + h * 0.3f, cut, 5000 + k);
      continue;
    }
    const uint8_t types[12] = {ITEM_POLYLINE, ITEM_RECTANGLE, ITEM_POLYLINE, ITEM_CIRCLE,
                               ITEM_POLYLINE, ITEM_POINT,     ITEM_ELLIPSE,  ITEM_POLYLINE,
                               ITEM_POLYLINE, ITEM_POLYLINE,  ITEM_POLYLINE, ITEM_POLYLINE};
    const int32_t links[12] = {1, 4, 1, 1, 2, 1, 1, 3, 3, 1, 2, 1};
    LinkRecord* r = add_shape(types[kind], links[kind], static_cast<uint8_t>(layer(*random)));
    if (r == nullptr) continue;
    const int last = links[kind];
    for (int i = 0; i <= last; ++i) r[i].code = LINK_FLEXIBLE_LINE;
    switch (kind) {
      case 0:  // a line, any slope
      case 11:
        r[0].point = {x, y};
        r[1].point = {x + (unit(*random) - 0.5f) * 2 * w, y + (unit(*random) - 0.5f) * 2 * h};
        flagged(&r[0]);
        break;
      case 1: {
        const PointF c[5] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
        for (int i = 0; i < 5; ++i) r[i].point = c[i], flagged(&r[i]);
        break;
      }
      case 2:  // a box link
        r[0].point = {x, y};
        r[0].code = LINK_BOX;
        r[1].point = {x + w, y + h};
        break;
      case 3:
        rebuild_circle(r, PointF{x, y}, w * 0.5f);
        break;
      case 4: {  // a line and an arc, either way round
        const float radius = w * 0.4f;
        const float start = unit(*random) * 6.28f, sweep = 0.2f + unit(*random) * 5.0f;
        const bool clockwise = unit(*random) < 0.5f;
        const PointF c{x + radius, y};
        const float a0 = clockwise ? start + sweep : start, a1 = clockwise ? start : start + sweep;
        r[0].point = {x - w, y - h * 0.3f};
        r[1].point = {c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
        r[1].code = radius;
        r[1].centre = c;
        r[1].start_angle = start;
        r[1].sweep = sweep;
        if (clockwise) r[1].link_flags = LINK_CLOCKWISE;
        r[2].point = {c.x + radius * std::cos(a1), c.y + radius * std::sin(a1)};
        break;
      }
      case 5:  // a drill point, a circle of its size round it or none
        r[0].point = {x, y};
        r[0].code = unit(*random) < 0.5f ? LINK_POINT : LINK_POINT - w * 0.05f;
        r[1].point = r[0].point;
        break;
      case 6: {  // an ellipse, turned
        const float turn = unit(*random) * 3.1f;
        r[0].point = {x + w * std::cos(turn), y + w * std::sin(turn)};
        r[0].code = LINK_ELLIPSE;
        r[0].centre = {x, y};
        r[1].point = {x - h * 0.5f * std::sin(turn), y + h * 0.5f * std::cos(turn)};
        break;
      }
      case 7:
      case 8:  // a Bezier or a spline run of four nodes
        for (int i = 0; i < 4; ++i) {
          r[i].point = {x + i * w / 3, y + (unit(*random) - 0.5f) * h};
          r[i].code = kind == 7 ? LINK_BEZIER : LINK_SPLINE;
        }
        break;
      case 9:  // a quadratic link
        r[0].point = {x, y};
        r[0].code = LINK_QUADRATIC;
        r[0].centre = {x + w * unit(*random), y + h};
        r[1].point = {x + w, y};
        break;
      case 10: {  // a long line across many bands, a fraction of a pixel off any grid
        r[0].point = {x * 0.1f, y + unit(*random) * 0.01f};
        r[1].point = {width - x * 0.1f, y + (unit(*random) - 0.5f) * 0.3f};
        r[2].point = {width - x * 0.1f, height - y};
        break;
      }
      default: break;
    }
    r[0].node_flags = static_cast<uint8_t>(NODE_FIRST | (kind == 1 || kind == 3 ? 0 : NODE_LOOSE));
    r[last].node_flags = NODE_CLOSING;
    item_bounding_boxes(g_lists.current.last);
  }
  compute_extents();
}

// Measures the PDF printer on the case's paper and turns it into a printer of the case's
// resolution, as a queue of that resolution reports itself.
bool measure_case_printer(const BandCase& c, const std::string& pdf) {
  reset_printer_choice();
  g_printer.setup_chosen = true;
  g_printer.setup.file_path = pdf;
  g_printer.setup.paper = c.paper;
  g_printer.setup.landscape = c.landscape;
  if (measure_printer() != 0) return false;
  PrintDeviceCaps& caps = g_printer.caps;
  const auto at = [&](int pixels) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * c.dpi / caps.dpi_x));
  };
  caps.paper_width = at(caps.paper_width);
  caps.paper_height = at(caps.paper_height);
  caps.printable_width = at(caps.printable_width);
  caps.printable_height = at(caps.printable_height);
  caps.dpi_x = caps.dpi_y = c.dpi;
  return true;
}

TEST_F(DrawingPrint, RandomDrawingsPrintInBandsAsInOnePiece) {
  const fs::path fonts = make_test_folder("drawing_print_fonts");
  fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", fonts / "0.Q2F");
  const bool texts = register_folder_fonts(fonts.string()) >= 1;
  EXPECT_TRUE(texts);
  const DrawingOptions kept = g_preferences.drawing;
  const BandCase cases[] = {
      {11, 300, "A4", false}, {12, 600, "A5", false},       {13, 150, "Letter", true},
      {14, 203, "B5", false}, {15, 300, "Executive", true}, {16, 360, "A5", true},
  };
  for (const BandCase& c : cases) {
    std::mt19937 random(c.seed);
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.dpi << " dpi, " << c.paper
                                    << (c.landscape ? " landscape" : ""));
    reset_list_store();
    reset_layers();
    set_factory_job_settings(&g_job_settings, false);
    for (uint8_t& style : g_layers.styles) style = static_cast<uint8_t>(random() % 5);
    std::uniform_real_distribution<float> sheet(3.0f, 9.0f);
    const float width = sheet(random), height = sheet(random);
    add_random_drawing(&random, 120, width, height, texts);
    DrawingOptions& o = g_preferences.drawing;
    o.print_pen_width = static_cast<uint8_t>(random() % 4);
    o.print_text_boxes = static_cast<uint8_t>(random() % 2);
    o.print_tool_width = static_cast<uint8_t>(random() % 2);
    // The job's name line carries the time of the print, which the prints need not share.
    o.print_file_header = 0;
    const bool rulers = random() % 2 == 0;
    const bool header = random() % 2 == 0;
    // The bands of the command-line tool, of a window of odd size, and the page in one piece;
    // the page painted whole, the bands in strips of the print's rows and of odd ones.
    const int odd_width = 301 + static_cast<int>(random() % 900);
    const int odd_height = 211 + static_cast<int>(random() % 700);
    const int odd_strips = 1 + static_cast<int>(random() % 90);
    // (A screen of no size is no screen: the tool's bands.)
    const struct {
      const char* name;
      int width, height;  // -1: the paper's and a pixel more
      int strip_rows;     // 0: each band painted whole
    } screens[] = {{"one", -1, -1, 0},
                   {"tool", 0, 0, DRAWING_PRINT_STRIP_ROWS},
                   {"odd", odd_width, odd_height, odd_strips}};
    std::vector<std::string> pdfs;
    for (const auto& screen : screens) {
      const std::string pdf = path(std::string(screen.name) + std::to_string(c.seed) + ".pdf");
      std::string error;
      ASSERT_TRUE(measure_case_printer(c, pdf));
      const int w = screen.width < 0 ? g_printer.caps.paper_width + 1 : screen.width;
      const int h = screen.height < 0 ? g_printer.caps.paper_height + 1 : screen.height;
      ASSERT_TRUE(window_open(w, h, "print", &error)) << error;
      reset_print_options();
      g_print_options.scale = 1;
      g_print_options.strip_rows = screen.strip_rows;
      g_print_options.rulers = rulers ? 1 : 0;
      if (header) g_print_options.header_text = "Bands of a page";
      const int done = print_drawing_job(current_drawing_print_layout(), "/work/random.job",
                                         nullptr, &error);
      window_open(0, 0, "print", &error);
      ASSERT_EQ(done, DRAWING_PRINT_DONE) << error;
      pdfs.push_back(pdf);
    }
    const int pages = read_pdf_info(pdfs[0]).pages;
    ASSERT_GE(pages, 1);
    for (size_t k = 1; k < pdfs.size(); ++k) {
      SCOPED_TRACE(std::string(screens[k].name) + ", strips of " +
                   std::to_string(screens[k].strip_rows) + " rows");
      ASSERT_EQ(read_pdf_info(pdfs[k]).pages, pages);
    }
    // A page in one piece is read once and held against each banded print of it.
    for (int n = 1; n <= pages; ++n) {
      const std::string stem = path("p" + std::to_string(c.seed) + "-" + std::to_string(n));
      const GreyPage whole = printed_pixels(pdfs[0], n, stem + "w");
      ASSERT_GT(whole.width, 0) << "page " << n;
      for (size_t k = 1; k < pdfs.size(); ++k) {
        SCOPED_TRACE(screens[k].name);
        const GreyPage banded = printed_pixels(pdfs[k], n, stem + "b" + std::to_string(k), whole.width);
        EXPECT_EQ(page_difference(whole, banded), "") << "page " << n;
        for (const fs::path& f : fs::directory_iterator(folder_))
          if (f.extension() != ".pdf") fs::remove(f);
      }
    }
    free_current_list();
  }
  g_preferences.drawing = kept;
  reset_layers();
  reset_font_registry();
  fs::remove_all(fonts);
}

}  // namespace
