// Texts set as islands inside a pocket: letters that are to stand raised. A stroke font has no
// outline to leave standing, so its text stops the pocket's run with no program; a TrueType
// text stands, its counters cleared, and the program read back by the outside G-code reader
// never touches a letter (its outline worked out here from FreeType's own decomposition). Every
// job stands at a seeded random place far from the origin.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "geometry/contour_kernel.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/support/gcode_reader.h"
#include "tests/support/test_folder.h"
#include "tests/text/hershey_strokes.h"
#include "tests/text/outline_walk.h"
#include "text/stroke_fonts.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/truetype_faces.h"
#include "tests/support/listed_tool_number.h"

namespace {

namespace fs = std::filesystem;
using hershey_test::OutlineWalk;
using hershey_test::Segment;
using hershey_test::walk_conic;
using hershey_test::walk_cubic;
using hershey_test::walk_line;
using hershey_test::walk_move;

constexpr float CAP_HEIGHT = 1.0f;    // the letters' capital height, inches
constexpr float TOOL = 0.0625f;   // the pocket's end mill
constexpr float POCKET_DEPTH = 0.05f;
// The job's tolerance, the written decimals and the reader's rounding.
constexpr double SLACK = 0.003;
// The pocket round the text, from the text's anchor.
constexpr double POCKET_X0 = -0.3, POCKET_Y0 = -0.3, POCKET_X1 = 2.3, POCKET_Y1 = 1.3;

// Where the jobs stand: seeded random places far from the origin, in inches, so that nothing
// is judged right by standing on it.
std::vector<PointF> job_places() {
  std::mt19937 random(93);
  std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
  std::vector<PointF> places;
  for (int k = 0; k < 2; ++k) {
    const float x = coordinate(random), y = coordinate(random);
    places.push_back({x, y});
  }
  return places;
}

// ---- the letters' outline, through FreeType's own decomposition ----

// The outline of a word in one face, glyph units scaled so that the capital X is `height`
// high, standing at the origin; the x where each character starts.
std::vector<Segment> word_outline(const char* file, const std::string& word, double height,
                                  std::vector<double>* starts) {
  std::vector<Segment> out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, file, 0, &face), 0);
  if (face == nullptr) return out;
  EXPECT_EQ(FT_Load_Char(face, 'X', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  const double unit = 1.0 / box.yMax;
  double x = 0;
  for (const char c : word) {
    EXPECT_EQ(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    OutlineWalk w;
    w.scale = unit * height;
    w.ox = x;
    w.out = &out;
    FT_Outline_Funcs funcs = {walk_move, walk_line, walk_conic, walk_cubic, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &w);
    starts->push_back(x);
    x += face->glyph->advance.x * unit * height;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

// Inside the letters' material: an odd number of outline crossings on the way to the left.
bool in_letter(double x, double y, const std::vector<Segment>& outline) {
  int crossings = 0;
  for (const Segment& s : outline) {
    if ((s.y1 > y) == (s.y2 > y)) continue;
    const double at = s.x1 + (y - s.y1) * (s.x2 - s.x1) / (s.y2 - s.y1);
    if (at < x) ++crossings;
  }
  return crossings % 2 == 1;
}

class TextIslands : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    folder_ = make_test_folder("brenvik_text_islands");
    // Font 0, so that its texts are laid out here as in the tool.
    reset_font_registry();
    fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", folder_ / "0.Q2F");
    EXPECT_EQ(register_folder_fonts(folder_.string()), 1);
  }
  void TearDown() override {
    reset_font_registry();
    MakeNcFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static CamParams cut(uint8_t operation, int16_t group) {
    CamParams p;
    p.operation = operation;
    p.machining_group = group;
    p.rapid_height = 0.1f;
    p.finishing.tool_number = test_tool_number(1);
    p.finishing.size = TOOL;
    p.finishing.cut_width = operation == CAM_OP_ISLAND ? 0.0f : TOOL;
    p.finishing.cut_depth = POCKET_DEPTH;
    p.finishing.step_down = POCKET_DEPTH;
    p.finishing.stepover_percent = 40;
    p.finishing.ramp_angle = 90;
    p.finishing.feed = 20.0f;
    p.finishing.rpm = 12000;
    p.finishing.plunge_percent = 50;
    return p;
  }

  // The pocket of group `group` round (x0, y0) - (x1, y1) from `at`.
  DrawingItem* add_pocket(PointF at, double x0, double y0, double x1, double y1, int16_t group) {
    const float a = static_cast<float>(at.x + x0), b = static_cast<float>(at.y + y0);
    const float c = static_cast<float>(at.x + x1), d = static_cast<float>(at.y + y1);
    return make_item(ITEM_POLYLINE, {{a, b}, {c, b}, {c, d}, {a, d}, {a, b}},
                     cut(CAM_OP_SPIRAL_POCKET, group));
  }

  // A text island of group `group` standing at `anchor`, in the stroke font 0 or in a TrueType
  // face.
  DrawingItem* add_island_text(const char* text, PointF anchor, const char* truetype, int16_t group) {
    DrawingItem* item = new_text_item();
    set_line_text(text, item);
    item = g_lists.current.last;
    item->state = ITEM_FLAG_SELECTED;
    set_item_id(item, ++last_id_);
    put_block_cam(item_block(item), cut(CAM_OP_ISLAND, group));
    TextLayout l;
    l.height = l.entered_height = CAP_HEIGHT;
    l.width_factor = 1;
    l.v_justify = JUSTIFY_BOTTOM;
    l.anchor = anchor;
    if (truetype != nullptr) set_truetype_description(l.log_font, truetype, 400, false);
    write_text_layout(l, block_text_layout(item_block(item)));
    layout_text_item(item);
    return item;
  }

  // Saves the job and runs the tool: its exit status; the log and (when made) the moves.
  int run(std::string* log, std::vector<gcode_reader::ReadMove>* moves) {
    use_definition();
    reset_layers();
    const fs::path job = folder_ / "islands.job";
    EXPECT_EQ(write_job_to_path(job.string()), 0);
    program_ = folder_ / "islands.nc";
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                                program_.string() + "' > '" + (folder_ / "tool.log").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(folder_ / "tool.log");
    *log = std::string(std::istreambuf_iterator<char>(in), {});
    if (status != 0) return status;
    std::string error;
    EXPECT_TRUE(gcode_reader::read_moves(program_, "0,0,1", moves, &error)) << error;
    return status;
  }

  fs::path folder_;
  fs::path program_;
};

constexpr char STROKE_REASON[] =
    "a stroke font has no outline to leave standing: use a TrueType font for raised letters, or "
    "engrave the text";

// A stroke-font text as an island: the run stops before any cut, no program is written, and the
// message names the text item, its place and why. In the window's run the Drawing page is asked
// to show the point. A text left unticked in the Engraving list (not selected) is not engraved,
// but as an island it still stands in its pocket: it is refused the same, from the job's file
// too, never milled away without a word.
TEST_F(TextIslands, StrokeFontIslandStopsThePocketWithNoProgram) {
  for (const PointF place : job_places()) {
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(std::string(ticked ? "selected" : "unticked") + " at " + std::to_string(place.x) +
                 "," + std::to_string(place.y));
    SetUp();
    last_id_ = 0;
    add_pocket(place, POCKET_X0, POCKET_Y0, POCKET_X1, POCKET_Y1, 1);
    DrawingItem* text = add_island_text("NAME", place, nullptr, 1);
    if (!ticked) set_item_flags(text, 0);
    std::string log;
    std::vector<gcode_reader::ReadMove> moves;
    EXPECT_NE(run(&log, &moves), 0) << log;
    EXPECT_FALSE(fs::exists(program_) && fs::file_size(program_) > 0) << log;
    EXPECT_NE(log.find(STROKE_REASON), std::string::npos) << log;
    const std::string label = "item " + std::to_string(item_id(text)) + " \"NAME\" at X ";
    const size_t at = log.find(label);
    ASSERT_NE(at, std::string::npos) << log;
    double x = -1, y = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + at + label.size(), "%lf Y %lf", &x, &y), 2) << log;
    EXPECT_TRUE(x > place.x && x < place.x + POCKET_X1 && y > place.y && y < place.y + CAP_HEIGHT)
        << log;

    EXPECT_EQ(make_nc_program(), 0);
    EXPECT_NE(g_make_nc.failure.find(STROKE_REASON), std::string::npos) << g_make_nc.failure;
    EXPECT_NE(g_make_nc.result_flags & MAKE_NC_BACK_TO_DRAWING, 0);
    EXPECT_EQ(g_make_nc.problem_item_id, item_id(text));
    EXPECT_EQ(g_lists.slots[LIST_SLOT_NC_PROGRAM].first, nullptr);
    EXPECT_NE(g_contour_kernel.EngineStatus & MAKE_NC_FAILED, 0);
    EXPECT_NEAR(g_contour_kernel.ProblemPoint.x, x, 1e-3);
    EXPECT_NEAR(g_contour_kernel.ProblemPoint.y, y, 1e-3);
    TearDown();
  }
  }
}

// A stroke-font island of another group, or far from every pocket of its own, takes nothing
// away from the pockets: they are cut.
TEST_F(TextIslands, StrokeFontIslandAwayFromThePocketsLeavesThemCut) {
  struct Case {
    const char* name;
    int16_t group;
    PointF anchor;
  };
  const PointF place = job_places()[0];
  for (const Case c : {Case{"other group", 2, {0, 0}}, Case{"far away", 1, {10, 10}}}) {
    SetUp();
    add_pocket(place, POCKET_X0, POCKET_Y0, POCKET_X1, POCKET_Y1, 1);
    add_island_text("NAME", {place.x + c.anchor.x, place.y + c.anchor.y}, nullptr, c.group);
    use_definition();
    EXPECT_EQ(make_nc_program(), 1) << c.name << ": " << g_make_nc.failure;
    TearDown();
  }
}

// "OB" in Liberation Sans as an island: the pocket round it is cut, no cut comes nearer a letter
// than the tool's radius or stands in one, and the counters of O and B are cleared.
TEST_F(TextIslands, TrueTypeLettersStandWithTheirCountersCleared) {
  std::string why;
  if (!gcode_reader::reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const PointF place = job_places()[1];
  add_pocket(place, POCKET_X0, POCKET_Y0, POCKET_X1, POCKET_Y1, 1);
  add_island_text("OB", place, "Liberation Sans", 1);
  std::string log;
  std::vector<gcode_reader::ReadMove> moves;
  ASSERT_EQ(run(&log, &moves), 0) << log;
  EXPECT_EQ(log.find("not machined"), std::string::npos) << log;
  std::vector<double> starts;
  const std::vector<Segment> letters = word_outline(
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "OB", CAP_HEIGHT, &starts);
  ASSERT_FALSE(letters.empty());
  ASSERT_EQ(starts.size(), 2u);
  // A point inside each counter, a tool width clear of the letter: the middle of the O, and
  // the middles of the B's two bowls.
  const std::vector<std::pair<double, double>> counters = {
      {starts[0] + 0.5 * (starts[1] - starts[0]), 0.5 * CAP_HEIGHT},
      {starts[1] + 0.3 * (starts[1] - starts[0]), 0.27 * CAP_HEIGHT},
      {starts[1] + 0.3 * (starts[1] - starts[0]), 0.76 * CAP_HEIGHT}};
  for (const auto& [x, y] : counters) {
    ASSERT_FALSE(in_letter(x, y, letters)) << "no counter at " << x << "," << y;
    ASSERT_GT(hershey_test::nearest(x, y, letters), TOOL) << "no counter at " << x << "," << y;
  }
  std::vector<int> cleared(counters.size(), 0);
  const double radius = TOOL / 2;
  int cuts = 0, faults = 0;
  for (const gcode_reader::ReadMove& m : moves) {
    if (!gcode_reader::is_cut(m)) continue;
    ++cuts;
    for (const auto& [px, py] : gcode_reader::samples(m, 8)) {
      // From the text's anchor, where its outline stands.
      const double x = px - place.x, y = py - place.y;
      const double wall = std::min({x - POCKET_X0, POCKET_X1 - x, y - POCKET_Y0, POCKET_Y1 - y});
      const double letter = hershey_test::nearest(x, y, letters);
      const bool inside = in_letter(x, y, letters);
      if ((inside || letter < radius - SLACK || wall < radius - SLACK) && ++faults <= 5)
        ADD_FAILURE() << "a cut at " << x << "," << y << " touches a letter or the wall";
      if (std::fabs(std::min(m.z1, m.z2) + POCKET_DEPTH) > 1e-4) continue;
      for (size_t k = 0; k < counters.size(); ++k)
        if (std::hypot(x - counters[k].first, y - counters[k].second) < 2 * TOOL) cleared[k] = 1;
    }
  }
  EXPECT_GT(cuts, 0);
  EXPECT_EQ(faults, 0);
  for (size_t k = 0; k < counters.size(); ++k) EXPECT_EQ(cleared[k], 1) << "counter " << k;
}

}  // namespace
