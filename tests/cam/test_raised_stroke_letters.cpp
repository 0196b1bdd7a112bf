// Raised letters in a stroke font, built as the user builds them: a pocket and a text set as an
// island of its machining group, saved as a job file and made into a program by brenvik-nc in
// every post processor and both units, the items at the user's place and at seeded random places
// far from the origin. A stroke font has no outline to leave standing: whatever the post, the
// unit, the order of the items, the font, the group (its own or every group's) or the pocket's
// shape, the run is refused, naming the text with its number and place, and no program is
// written. The same text beside the pocket takes nothing from it: the program is made, read
// back by the machine's interpreter, and cuts the whole pocket.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cam/item_footprint.h"
#include "job/job_file.h"
#include "platform/exit_status.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/rs274_cuts.h"
#include "text/stroke_fonts.h"
#include "text/text_items.h"
#include "text/text_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr double MM_PER_INCH = 25.4;
// The job, in millimetres: a 140 x 40 pocket from its corner, 1 deep with a 3 mm end
// mill, and "HELLO" 20 high and 120 long about the pocket's middle.
constexpr double POCKET_W = 140, POCKET_H = 40, ROUND_R = 65;
constexpr double LETTER_TOOL = 3, LETTER_DEPTH = 1, LETTER_RAPID = 5;
constexpr double TEXT_X = 70, TEXT_Y = 20, TEXT_H = 20, TEXT_L = 120;
constexpr char STROKE_REASON[] = "a stroke font has no outline to leave standing";

struct Variant {
  const char* name;
  int16_t font;
  int16_t text_group;  // 0: an island of every group
  bool text_first;     // the text drawn before the pocket
  bool round;          // a round pocket about the text's middle
};
constexpr Variant VARIANTS[] = {
    {"font 0, group 1", 0, 1, false, false},
    {"font 1000", 1000, 1, false, false},
    {"group 0", 0, 0, false, false},
    {"text drawn first", 0, 1, true, false},
    {"round pocket", 0, 1, false, true},
};

class RaisedStrokeLetters : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    last_id_ = 0;
    // The fonts the tool finds in its folder, so that the texts are laid out here as there.
    reset_font_registry();
    for (const char* font : {"0.Q2F", "1000.Q2F"})
      fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / font, folder_ / font);
    EXPECT_EQ(register_folder_fonts(folder_.string()), 2);
  }
  void TearDown() override {
    reset_font_registry();
    NcToolFixture::TearDown();
  }

  float len(double mm) const { return static_cast<float>(mm * unit_); }

  CamParams cut(uint8_t operation, int16_t group) const {
    return one_tool_cut(operation, group, len(LETTER_RAPID),
                        flat_cut(1, len(LETTER_TOOL), len(LETTER_DEPTH), 0, len(600)));
  }

  void use_units(bool inch) {
    g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = inch ? 0.0005f : 0.01f;
    unit_ = inch ? 1 / MM_PER_INCH : 1.0;
  }

  // The pocket, its lower left corner at (x, y) millimetres.
  void add_pocket(double x, double y) {
    const float x0 = len(x), y0 = len(y), x1 = len(x + POCKET_W), y1 = len(y + POCKET_H);
    make_item(ITEM_POLYLINE, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}},
              cut(CAM_OP_SPIRAL_POCKET, 1));
  }

  void add_round_pocket(double cx, double cy, double r) {
    make_circle(len(cx), len(cy), len(r), cut(CAM_OP_SPIRAL_POCKET, 1));
  }

  // The job: the pocket at `at` (its corner, or a round one about the text's middle) and the
  // text about at + (70, 20).
  void build_job(const Variant& v, bool inch, double at_x, double at_y) {
    use_units(inch);
    if (v.text_first) add_text(v, at_x + TEXT_X, at_y + TEXT_Y);
    if (v.round) add_round_pocket(at_x + TEXT_X, at_y + TEXT_Y, ROUND_R);
    else add_pocket(at_x, at_y);
    if (!v.text_first) add_text(v, at_x + TEXT_X, at_y + TEXT_Y);
    g_job_settings.item_id_counter = last_id_;
  }

  // "HELLO" as the Engraving list makes it: centred on (x, y) millimetres, 20 high, 120 long.
  void add_text(const Variant& v, double x, double y) {
    set_line_text("HELLO", new_text_item());
    DrawingItem* item = g_lists.current.last;
    item->state = ITEM_FLAG_SELECTED;
    set_item_id(item, ++last_id_);
    text_id_ = last_id_;
    write_cam_params(cut(CAM_OP_ISLAND, v.text_group), block_cam_params(item_block(item)));
    TextLayout l;
    l.height = l.entered_height = len(TEXT_H);
    l.length = l.entered_length = len(TEXT_L);
    l.h_justify = JUSTIFY_CENTRE;
    l.v_justify = JUSTIFY_MIDDLE;
    l.anchor = {len(x), len(y)};
    l.font_number = v.font;
    write_text_layout(l, block_text_layout(item_block(item)));
    layout_text_item(item);
  }

  // Saves the job and runs the tool in the post; the exit status.
  int run(int16_t post) {
    g_job_settings.post_processor_number = post;
    const fs::path job = save_job("letters.job");
    program_ = folder_ / "letters.nc";
    std::error_code ignored;
    fs::remove(program_, ignored);
    const int status = run_tool(quoted(job) + " " + quoted(program_));
    log_ = tool_log();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  double unit_ = 1.0;
  int32_t text_id_ = 0;
  fs::path program_;
  std::string log_;
};

// The places of the job: the issue's own (the pocket's corner on the origin) and seeded random
// places far from it, in millimetres.
std::vector<std::pair<double, double>> job_places() {
  std::vector<std::pair<double, double>> places = {{0, 0}};
  std::mt19937 random(93);
  std::uniform_real_distribution<double> coordinate(-600.0, 600.0);
  for (int k = 0; k < 2; ++k) {
    const double x = coordinate(random), y = coordinate(random);
    places.push_back({x, y});
  }
  return places;
}

TEST_F(RaisedStrokeLetters, AreRefusedInEveryPostAndUnitWithTheTextNamed) {
  for (const Variant& v : VARIANTS) {
    for (const auto& [at_x, at_y] : job_places()) {
      for (const bool inch : {false, true}) {
        for (int16_t post = 0; post <= 5; ++post) {
          const std::string label = std::string(v.name) + (inch ? ", inch" : ", mm") + ", post " +
                                    std::to_string(post) + ", at " + std::to_string(at_x) + "," +
                                    std::to_string(at_y);
          SCOPED_TRACE(label);
          SetUp();
          build_job(v, inch, at_x, at_y);
          EXPECT_EQ(run(post), EXIT_STATUS_NOTHING_MADE) << log_;
          EXPECT_FALSE(fs::exists(program_)) << log_;
          EXPECT_NE(log_.find(STROKE_REASON), std::string::npos) << log_;
          // The text by its number and its place: the middle of its letters, in job units.
          const std::string name =
              "The island item " + std::to_string(text_id_) + " \"HELLO\" at X ";
          const size_t named = log_.find(name);
          double x = 0, y = 0;
          const bool place = named != std::string::npos &&
                             std::sscanf(log_.c_str() + named + name.size(), "%lf Y %lf", &x, &y) == 2;
          EXPECT_TRUE(place) << log_;
          if (place) {
            EXPECT_NEAR(x / unit_, at_x + TEXT_X, 2.0) << log_;
            EXPECT_NEAR(y / unit_, at_y + TEXT_Y, 2.0) << log_;
          }
          TearDown();
        }
      }
    }
  }
}

// The same letters beside a pocket take nothing from it: beside the rectangle, and in the box
// of a round pocket but outside its circle, where a judgement by boxes alone would refuse. The
// program is made in every post, and the machine's interpreter finds the whole pocket cut to its
// depth, the tool's disc inside the walls at every point.
TEST_F(RaisedStrokeLetters, BesideThePocketTheyLeaveItCut) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  struct Case {
    const char* name;
    bool round;
    double text_x, text_y;  // the text's middle, from the place
  };
  // The round pocket: radius 200 about the place; its box's corner at (200, 200), the letters
  // (120 x 20 about their middle) no nearer its centre than (110, 175), 206.7 away.
  constexpr double R = 200;
  const Case cases[] = {
      {"beside the rectangle", false, TEXT_X + 160, TEXT_Y},
      {"in the round pocket's box, outside its circle", true, 170, 185},
  };
  const auto [at_x, at_y] = job_places()[1];
  for (const Case& c : cases) {
    for (const bool inch : {false, true}) {
      for (int16_t post = 0; post <= 5; ++post) {
        SCOPED_TRACE(std::string(c.name) + (inch ? ", inch" : ", mm") + ", post " +
                     std::to_string(post));
        SetUp();
        use_units(inch);
        if (c.round) add_round_pocket(at_x, at_y, R);
        else add_pocket(at_x, at_y);
        add_text(VARIANTS[0], at_x + c.text_x, at_y + c.text_y);
        g_job_settings.item_id_counter = last_id_;
        ASSERT_EQ(run(post), EXIT_STATUS_DONE) << log_;
        EXPECT_EQ(log_.find("not machined"), std::string::npos) << log_;
        // Engraver commands are no G-code: their program is there, and the status says made.
        if (post == 5) {
          EXPECT_TRUE(fs::exists(program_));
          TearDown();
          continue;
        }
        rs274_cuts::Cuts cuts;
        ASSERT_TRUE(rs274_cuts::read_cuts(program_.string(), program_.string() + ".rs274", &cuts,
                                          &why))
            << why;
        EXPECT_EQ(cuts.fault, "");
        // One depth, 1 mm as the unit's decimals write it.
        EXPECT_EQ(cuts.depths_um.size(), 1u);
        for (const long depth : cuts.depths_um) EXPECT_NEAR(depth, -1000, 5);
        // Post 4 moves from wherever the machine stands (relative X and Y): the cuts have no
        // place of their own to judge against the drawing.
        if (post == 4) {
          TearDown();
          continue;
        }
        // Room from each point to the wall, millimetres: no less than the tool's radius.
        double least = 1e300;
        for (const auto& [x, y] : cuts.points) {
          const double px = x - at_x, py = y - at_y;
          const double room = c.round ? R - std::hypot(px, py)
                                      : std::min({px, POCKET_W - px, py, POCKET_H - py});
          least = std::min(least, room);
        }
        EXPECT_GE(least, LETTER_TOOL / 2 - 0.02);
        // The whole pocket: the cuts reach within a little of every wall.
        const double reach = c.round ? R : POCKET_W / 2;
        EXPECT_LE(cuts.low_x - at_x, (c.round ? -reach : 0) + LETTER_TOOL / 2 + 0.05);
        EXPECT_GE(cuts.high_x - at_x, (c.round ? reach : POCKET_W) - LETTER_TOOL / 2 - 0.05);
        TearDown();
      }
    }
  }
}

// The judgement itself, on outlines drawn here: lines meet an area when a point of them lies
// inside it or a line crosses its outline, also with both ends outside; lines apart from the
// area, even inside its box, do not; what cannot be judged (nothing drawn) meets.
TEST(StrokeIslandFootprint, LinesMeetAnAreaByWhereTheyRunNotByBoxes) {
  const auto footprint = [](std::vector<std::vector<PointD>> runs) {
    ItemFootprint f;
    f.runs = std::move(runs);
    for (const auto& run : f.runs)
      for (const PointD& p : run) {
        f.low = {std::min(f.low.x, p.x), std::min(f.low.y, p.y)};
        f.high = {std::max(f.high.x, p.x), std::max(f.high.y, p.y)};
      }
    return f;
  };
  // A square 10 wide at (1000, -2000), and a diamond in the same box.
  const ItemFootprint square =
      footprint({{{1000, -2000}, {1010, -2000}, {1010, -1990}, {1000, -1990}, {1000, -2000}}});
  const ItemFootprint diamond =
      footprint({{{1005, -2000}, {1010, -1995}, {1005, -1990}, {1000, -1995}, {1005, -2000}}});
  struct Case {
    const char* name;
    std::vector<std::vector<PointD>> lines;
    const ItemFootprint* area;
    bool meets;
  };
  const Case cases[] = {
      {"a stroke inside", {{{1002, -1998}, {1003, -1997}}}, &square, true},
      {"a stroke across, both ends outside", {{{995, -1995}, {1015, -1995}}}, &square, true},
      {"a stroke ending on the wall", {{{995, -1995}, {1000, -1995}}}, &square, true},
      {"a stroke beside", {{{1011, -1998}, {1020, -1991}}}, &square, false},
      {"a stroke in the diamond's box corner", {{{1000.5, -1999.5}, {1001.5, -1998.5}}}, &diamond,
       false},
      {"a stroke in the diamond", {{{1004, -1996}, {1006, -1994}}}, &diamond, true},
      {"no strokes", {}, &square, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(footprint_meets_area(footprint(c.lines), *c.area), c.meets) << c.name;
  EXPECT_TRUE(footprint_meets_area(square, ItemFootprint{})) << "an area with no outline";
}

}  // namespace
