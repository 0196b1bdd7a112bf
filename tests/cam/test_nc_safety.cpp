// What keeps a machine safe whatever the job: jobs made to find where programs go wrong, each
// cut by the brenvik-nc tool and read back by the outside G-code reader (which also holds every
// factory-format program to its units word and its first lift). Islands on or across the
// pocket wall are refused with the place named, never cut through; islands near the wall are
// cut around, judged by a tool disc against the drawing; rapid heights at or below the work
// stop the run, and items that would cut nothing are named and left out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "geometry/contour_kernel.h"
#include "job/job_file.h"
#include "platform/exit_status.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/job_builder.h"

namespace {

// Items 1 and 2 named with their places as crossing outlines.
const std::regex CROSSING_1_2("item 1 at X \\S+ Y \\S+ and item 2 at X \\S+ Y \\S+ cross or touch at X ");

namespace fs = std::filesystem;

constexpr double SAFETY_MM_PER_INCH = 25.4;

// The job in millimetres; an inch job takes every length divided by 25.4.
constexpr double POCKET_W = 80, POCKET_H = 50, POCKET_FILLET = 5;
constexpr double TOOL_WIDTH = 3, SAFETY_DEPTH = 2, RAPID = 5;

struct WallCircle {
  double x, y, r;
};

class NcSafety : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    last_id_ = 0;  // each case of a table is a job of its own, numbered from 1
  }

  void use_units(bool inch) {
    g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = inch ? 0.0005f : 0.01f;
    unit_ = inch ? 1.0 / SAFETY_MM_PER_INCH : 1.0;
  }

  float len(double mm) const { return static_cast<float>(mm * unit_); }

  CamToolBlock tool(int16_t number, double width_mm, double depth_mm) const {
    return flat_cut(number, len(width_mm), len(depth_mm), 0, len(600));
  }

  CamParams cut(uint8_t operation, double depth_mm = SAFETY_DEPTH, int16_t tool_number = 1) const {
    return one_tool_cut(operation, 1, len(RAPID), tool(tool_number, TOOL_WIDTH, depth_mm));
  }

  void add_pocket() {
    make_filleted_rectangle(0, 0, len(POCKET_W), len(POCKET_H), len(POCKET_FILLET),
                            cut(CAM_OP_SPIRAL_POCKET));
  }

  void add_island(const WallCircle& c) {
    make_circle(len(c.x), len(c.y), len(c.r), cut(CAM_OP_ISLAND));
  }

  // Saves the job and runs the tool on it; the exit status.
  int run(const std::string& name, int16_t post_processor = 1) {
    g_job_settings.post_processor_number = post_processor;
    const fs::path job = save_job((name + ".job").c_str());
    program_ = folder_ / (name + ".nc");
    const int status = run_tool(quoted(job) + " " + quoted(program_));
    log_ = tool_log();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The tool's program read back; the machine stands high above the work before it.
  Reading read_back() {
    Reading reading;
    std::string error;
    EXPECT_TRUE(read_program(program_, "0,0,100", &reading, &error)) << error;
    return reading;
  }

  static size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  double unit_ = 1.0;
  fs::path program_;
  std::string log_;
};

std::string number_words(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Distance from the point to the pocket's wall, negative outside the pocket (millimetres).
double wall_room(double x, double y) {
  const double cx = POCKET_W / 2, cy = POCKET_H / 2, f = POCKET_FILLET;
  const double qx = std::fabs(x - cx) - (POCKET_W / 2 - f), qy = std::fabs(y - cy) - (POCKET_H / 2 - f);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return -(outside + std::min(std::max(qx, qy), 0.0) - f);
}

// Islands near, on and across the wall of an 80 x 50 pocket cut with a 3 mm tool, in both units.
// A tool disc run along every cut at depth must stay inside the pocket and off every island;
// rapids sideways stay at the rapid height. Islands that touch or cross the wall refuse the run:
// no program, a non-zero exit, both items and the place named, and the place kept for the
// Drawing page. An island nearer the wall than the tool is wide leaves the material on either
// side of the gap standing, and the run says so; no other warning comes.
TEST_F(NcSafety, IslandsNearOnAndAcrossThePocketWall) {
  struct Case {
    const char* label;
    std::vector<WallCircle> islands;
    bool refused;
    double point_x_low, point_x_high;  // where the refusal puts the problem point, on y = 0
    const char* left_standing;         // the warning of areas left standing; null for none
  };
  const Case cases[] = {
      {"touching the wall", {{40, 10, 10}}, true, 39, 41, nullptr},
      {"crossing the wall", {{40, 8, 10}}, true, 33.9, 46.1, nullptr},
      {"0.05 mm off the wall", {{40, 10.05, 10}}, false, 0, 0, "cannot reach 2 areas"},
      {"10 mm off the wall", {{40, 20, 10}}, false, 0, 0, nullptr},
      {"an island inside an island", {{40, 25, 10}, {40, 25, 4}}, false, 0, 0, nullptr},
  };
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (const Case& c : cases) {
    for (const bool inch : {false, true}) {
      const std::string label = std::string(c.label) + (inch ? ", inch" : ", mm");
      SCOPED_TRACE(label);
      SetUp();
      use_units(inch);
      add_pocket();
      for (const WallCircle& island : c.islands) add_island(island);
      const int status = run("islands");
      if (c.refused) {
        EXPECT_NE(status, 0) << log_;
        EXPECT_FALSE(fs::exists(program_));
        EXPECT_TRUE(std::regex_search(log_, CROSSING_1_2)) << log_;
        EXPECT_EQ(log_.find("cutting width is 0"), std::string::npos) << log_;
        // The same job in the window: nothing in the program list, the Drawing page called
        // back to the point.
        use_definition();
        EXPECT_EQ(make_nc_program(), 0);
        EXPECT_EQ(g_lists.slots[LIST_SLOT_NC_PROGRAM].first, nullptr);
        EXPECT_NE(g_make_nc.result_flags & MAKE_NC_BACK_TO_DRAWING, 0);
        EXPECT_NE(g_contour_kernel.EngineStatus & ENGINE_STATUS_SELF_CROSSING, 0);
        const double px = g_contour_kernel.ProblemPoint.x / unit_;
        const double py = g_contour_kernel.ProblemPoint.y / unit_;
        EXPECT_NEAR(py, 0.0, 0.01);
        EXPECT_GE(px, c.point_x_low);
        EXPECT_LE(px, c.point_x_high);
        TearDown();
        continue;
      }
      ASSERT_EQ(status, 0) << log_;
      EXPECT_EQ(log_.find("not machined"), std::string::npos) << log_;
      const size_t warning = log_.find("Warning");
      if (c.left_standing == nullptr) {
        EXPECT_EQ(warning, std::string::npos) << log_;
      } else {
        EXPECT_NE(log_.find(c.left_standing), std::string::npos) << log_;
        EXPECT_EQ(log_.find("Warning", warning + 1), std::string::npos) << log_;
      }
      const Reading reading = read_back();
      int cuts = 0;
      for (const ReadMove& m : reading.moves) {
        if (!moves_sideways(m)) continue;
        if (m.motion == "G0") {
          EXPECT_GE(std::min(m.z1, m.z2) / unit_, RAPID - 1e-3) << "rapid at line " << m.line;
          continue;
        }
        if (std::min(m.z1, m.z2) >= 0) continue;
        ++cuts;
        for (const auto& [x, y] : points_along(m, len(0.5))) {
          double room = wall_room(x / unit_, y / unit_);
          for (const WallCircle& island : c.islands)
            room = std::min(room, std::hypot(x / unit_ - island.x, y / unit_ - island.y) - island.r);
          ASSERT_GE(room, TOOL_WIDTH / 2 - 0.02) << "cut at " << x << "," << y << " line " << m.line;
        }
      }
      EXPECT_GT(cuts, 20);
      TearDown();
    }
  }
}

// Two pockets of one group: sharing a wall they are both cut, each within its own walls;
// overlapping, their walls cross and the run is refused with the place named.
TEST_F(NcSafety, PocketsOfOneGroupMayShareAWallButNotCross) {
  struct Case {
    const char* label;
    double second_left, second_bottom;  // the second 30 x 20 pocket's corner; the first's is 0,0
    bool refused;
  };
  const Case cases[] = {
      {"sharing a wall", 30, 0, false},
      {"overlapping", 25, 5, true},
  };
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    use_units(false);
    const float left = static_cast<float>(c.second_left);
    const float bottom = static_cast<float>(c.second_bottom);
    make_item(ITEM_POLYLINE, {{0, 0}, {30, 0}, {30, 20}, {0, 20}, {0, 0}}, cut(CAM_OP_SPIRAL_POCKET));
    make_item(ITEM_POLYLINE,
              {{left, bottom}, {left + 30, bottom}, {left + 30, bottom + 20}, {left, bottom + 20},
               {left, bottom}},
              cut(CAM_OP_SPIRAL_POCKET));
    const int status = run("pockets");
    if (c.refused) {
      EXPECT_NE(status, 0) << log_;
      EXPECT_FALSE(fs::exists(program_));
      EXPECT_TRUE(std::regex_search(log_, CROSSING_1_2)) << log_;
      TearDown();
      continue;
    }
    ASSERT_EQ(status, 0) << log_;
    EXPECT_EQ(log_.find("not machined"), std::string::npos) << log_;
    const Reading reading = read_back();
    int cuts = 0;
    for (const ReadMove& m : reading.moves) {
      if (m.motion == "G0" || !moves_sideways(m) || std::min(m.z1, m.z2) >= 0) continue;
      ++cuts;
      for (const auto& [x, y] : points_along(m, 0.5)) {
        // Inside one of the two pockets, a tool radius from its walls.
        const double first = std::min({x, 30 - x, y, 20 - y});
        const double second = std::min({x - left, left + 30 - x, y - bottom, bottom + 20 - y});
        ASSERT_GE(std::max(first, second), TOOL_WIDTH / 2 - 0.02) << "cut at " << x << "," << y;
      }
    }
    EXPECT_GT(cuts, 20);
    TearDown();
  }
}

// Pockets whose walls hold half circles, far from the origin, where a single-precision point is
// good to a few hundred-thousandths of a millimetre: a round pocket and a slot with round ends.
// A half circle's centre worked out from its radius and the chord of its rounded ends moves by
// the root of that rounding times the diameter; kept on the chord's bisector instead, the cuts
// keep the tool's disc inside the walls, in both units.
TEST_F(NcSafety, HalfCircleWallsFarFromTheOriginAreNotGouged) {
  struct Shape {
    const char* name;
    bool round;  // a round pocket of radius 200 about the place, else a slot 60 + 2 x 12 by 24
  };
  struct Place {
    double x, y;  // millimetres
  };
  constexpr double R = 200, SLOT_L = 60, SLOT_R = 12;
  const Place places[] = {{95.163729, 448.319192}, {-3317.4, 2781.9}};
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (const Shape shape : {Shape{"round", true}, Shape{"slot", false}}) {
    for (const Place at : places) {
      for (const bool inch : {false, true}) {
        SCOPED_TRACE(std::string(shape.name) + (inch ? ", inch" : ", mm") + " at " +
                     std::to_string(at.x) + "," + std::to_string(at.y));
        SetUp();
        use_units(inch);
        const float x = len(at.x), y = len(at.y);
        if (shape.round) {
          make_circle(x, y, len(R), cut(CAM_OP_SPIRAL_POCKET));
        } else {
          const float l = len(SLOT_L), r = len(SLOT_R);
          make_item(ITEM_POLYLINE,
                    {{x, y}, {x + l, y, r, 0, 0, {x + l, y + r}}, {x + l, y + 2 * r},
                     {x, y + 2 * r, r, 0, 0, {x, y + r}}, {x, y}},
                    cut(CAM_OP_SPIRAL_POCKET));
        }
        ASSERT_EQ(run("half_circles"), 0) << log_;
        const Reading reading = read_back();
        double least = 1e300;
        int cuts = 0;
        for (const ReadMove& m : reading.moves) {
          if (m.motion == "G0" || !moves_sideways(m) || std::min(m.z1, m.z2) >= 0) continue;
          ++cuts;
          for (const auto& [px, py] : points_along(m, len(0.5))) {
            const double u = px / unit_ - at.x, v = py / unit_ - at.y;
            // Room to the wall: the circle's, or the slot's (the distance to its middle line
            // less its half width).
            const double along = std::clamp(u, 0.0, SLOT_L);
            const double room = shape.round ? R - std::hypot(u, v)
                                            : SLOT_R - std::hypot(u - along, v - SLOT_R);
            least = std::min(least, room);
          }
        }
        EXPECT_GT(cuts, 20);
        EXPECT_GE(least, TOOL_WIDTH / 2 - 0.005);
        TearDown();
      }
    }
  }
}

// A run refused at its second group leaves no paths of its first behind: the next run is
// refused the same way, not made from the paths that were left.
TEST_F(NcSafety, ARefusedRunIsRefusedAgainOnTheNextRun) {
  use_units(false);
  use_definition();
  make_filleted_rectangle(0, 0, 40, 30, 3, cut(CAM_OP_SPIRAL_POCKET));
  CamParams second = cut(CAM_OP_SPIRAL_POCKET);
  second.machining_group = 2;
  make_filleted_rectangle(50, 0, 90, 30, 3, second);
  CamParams island = cut(CAM_OP_ISLAND);
  island.machining_group = 2;
  make_circle(70, 5, 5, island);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(make_nc_program(), 0);
    EXPECT_NE(g_make_nc.failure.find("item 2 at X 53 Y 0 and item 3 at X 70 Y 5 cross or touch"), std::string::npos)
        << g_make_nc.failure;
    EXPECT_EQ(g_lists.slots[LIST_SLOT_NC_PROGRAM].first, nullptr);
  }
}

// Every factory format, in both units: the units word is the job's, and the program lifts the
// tool before it moves at its start and after its tool change (the reader checks the lift).
TEST_F(NcSafety, EveryFactoryFormatStatesTheJobsUnitsAndLiftsBeforeItMoves) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (const int16_t format : {1, 2, 3, 4}) {
    for (const bool inch : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(format) + (inch ? ", inch" : ", mm"));
      SetUp();
      use_units(inch);
      make_item(ITEM_POLYLINE, {{len(10), len(10)}, {len(60), len(10)}, {len(60), len(40)}},
                cut(CAM_OP_CENTERLINE, 1, 1));
      make_item(ITEM_POLYLINE, {{len(10), len(40)}, {len(40), len(30)}}, cut(CAM_OP_CENTERLINE, 1, 2));
      ASSERT_EQ(run("format", format), 0) << log_;
      const Reading reading = read_back();
      EXPECT_EQ(reading.tools.size(), 2u);
      bool stated_inch = false;
      EXPECT_GT(units_word_line(program_lines(program_), &stated_inch), 0);
      EXPECT_EQ(stated_inch, inch);
      TearDown();
    }
  }
}

// A rapid height at or below the top of the material stops the run before anything is written.
TEST_F(NcSafety, RapidHeightAtOrBelowTheWorkIsRefused) {
  for (const float height : {0.0f, -1.0f}) {
    SCOPED_TRACE(height);
    SetUp();
    use_units(false);
    make_item(ITEM_POLYLINE, {{10, 10}, {60, 10}}, cut(CAM_OP_CENTERLINE));
    CamParams low = cut(CAM_OP_CENTERLINE);
    low.rapid_height = height;
    make_item(ITEM_POLYLINE, {{10, 20}, {60, 20}}, low);
    EXPECT_NE(run("low"), 0);
    EXPECT_FALSE(fs::exists(program_));
    EXPECT_NE(log_.find("item 2 at X 10 Y 20: its rapid height"), std::string::npos) << log_;
    EXPECT_NE(log_.find("no NC program was made"), std::string::npos) << log_;
    TearDown();
  }
}

// Items whose depth is 0 or negative are named and left out; the rest of the job is cut, and
// nothing of the program cuts at or above the surface.
TEST_F(NcSafety, ItemsWithoutDepthAreLeftOutAndTheRestIsCut) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  use_units(false);
  make_filleted_rectangle(0, 0, 40, 30, 3, cut(CAM_OP_SPIRAL_POCKET, 0));
  make_filleted_rectangle(50, 0, 90, 30, 3, cut(CAM_OP_CONTOUR_INSIDE, -1));
  make_item(ITEM_POLYLINE, {{0, 40}, {90, 40}}, cut(CAM_OP_CENTERLINE, 1));
  // The program of the rest is written, and the status says it lacks items.
  ASSERT_EQ(run("depths"), EXIT_STATUS_PARTIAL) << log_;
  EXPECT_NE(log_.find("not machined: item 1 at X 3 Y 0: its cutting depth is 0 or less"), std::string::npos) << log_;
  EXPECT_NE(log_.find("not machined: item 2 at X 53 Y 0: its cutting depth is 0 or less"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("item 3"), std::string::npos) << log_;
  const Reading reading = read_back();
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.motion == "G0" || !moves_sideways(m)) continue;
    EXPECT_LT(std::max(m.z1, m.z2), 0.0) << "line " << m.line;
    EXPECT_NEAR(m.y1, 40.0, 1e-3) << "line " << m.line;
    ++cuts;
  }
  EXPECT_GT(cuts, 0);
}

// Every cut kind, with a flat end mill, a V-bit and a ball end mill, at a depth of 0 and of -1:
// each item is named for its depth and left out, never taken for an item without a tool (a
// shaped tool's width follows the depth, and a depth that cuts nothing gives it none); the rest
// of the job is cut. A V-bit's negative width, as an older job may hold it, is read the same.
TEST_F(NcSafety, EveryCutKindAtADepthOfZeroOrLessIsNamedForItsDepth) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  constexpr float V_BIT_60 = 1.0471976f, V_TIP = 0.1f, BALL_RADIUS = 1.5f;
  struct Kind {
    uint8_t operation;
    bool drill;
  };
  const Kind kinds[] = {{CAM_OP_CENTERLINE, false},     {CAM_OP_CONTOUR_INSIDE, false},
                        {CAM_OP_CONTOUR_OUTSIDE, false}, {CAM_OP_SPIRAL_POCKET, false},
                        {CAM_OP_CONTOUR_ISLANDS, false}, {CAM_OP_BLADE, false},
                        {CAM_OP_CENTERLINE, true}};
  struct Shape {
    uint8_t shape;
    float size, tip;
  };
  const Shape shapes[] = {{TOOL_SHAPE_FLAT, 3, 0}, {TOOL_SHAPE_TAPERED, V_BIT_60, V_TIP},
                          {TOOL_SHAPE_BALL, BALL_RADIUS, 0}};
  use_units(false);
  std::vector<std::string> cases;  // by item id - 1
  auto add = [&](const Kind& k, const Shape& t, float depth, float width) {
    CamParams p = cut(k.operation, depth);
    p.finishing.shape = t.shape;
    p.finishing.size = t.size;
    p.finishing.tip_diameter = t.tip;
    p.finishing.cut_width = width;
    const float x = static_cast<float>(30 * (cases.size() % 8));
    const float y = static_cast<float>(30 * (cases.size() / 8));
    if (k.drill)
      make_drill_pattern(x, y, 0, 0, 0, 0, p);
    else
      make_filleted_rectangle(x, y, x + 20, y + 20, 3, p);
    cases.push_back("operation " + std::to_string(k.operation) + (k.drill ? " drill" : "") +
                    ", shape " + std::to_string(t.shape) + ", depth " + number_words(depth) +
                    ", width " + number_words(width));
  };
  for (const Kind& k : kinds)
    for (const Shape& t : shapes) {
      if (k.drill && t.shape != TOOL_SHAPE_FLAT) continue;
      for (const float depth : {0.0f, -1.0f}) {
        // The width the Depth row leaves: a flat tool keeps its own, a shaped one's follows.
        const float width = t.shape == TOOL_SHAPE_FLAT
                                ? t.size
                                : cut_width_from_depth(depth, t.shape, t.size, t.tip);
        add(k, t, depth, width);
      }
    }
  // As an older job holds it: the width a V-bit was given at -1 before a depth cut no width.
  add(kinds[0], shapes[1], -1.0f, -1.054701f);
  const int cut_id = static_cast<int>(cases.size()) + 1;
  make_item(ITEM_POLYLINE, {{0, -20}, {90, -20}}, cut(CAM_OP_CENTERLINE, 1));

  ASSERT_EQ(run("no_depth"), EXIT_STATUS_PARTIAL) << log_;
  EXPECT_EQ(log_.find("no tool"), std::string::npos) << log_;
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::regex named("not machined: item " + std::to_string(k + 1) +
                           " at X [^:]*: its cutting depth is 0 or less");
    EXPECT_TRUE(std::regex_search(log_, named)) << cases[k] << "\n" << log_;
  }
  EXPECT_EQ(log_.find("item " + std::to_string(cut_id) + " "), std::string::npos) << log_;
  const Reading reading = read_back();
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.motion == "G0" || !moves_sideways(m)) continue;
    EXPECT_LT(std::max(m.z1, m.z2), 0.0) << "line " << m.line;
    EXPECT_NEAR(m.y1, -20.0, 1e-3) << "line " << m.line;
    ++cuts;
  }
  EXPECT_GT(cuts, 0);
  EXPECT_TRUE(reading.drills.empty());
}

// A block carries a copy of its tool's data; a tool number the program's tool list does not
// have (typed in an older version, or the tool deleted since) cannot vouch for them. Each item
// that would cut with such a tool, as finishing, roughing or drilling tool, is named with the
// number and left out; the rest of the job is cut, and no unlisted tool reaches the program.
TEST_F(NcSafety, ItemsWhoseToolIsNotInTheToolListAreLeftOutAndNamed) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  constexpr int16_t UNLISTED = 166;
  use_units(false);
  make_item(ITEM_POLYLINE, {{0, 50}, {90, 50}}, cut(CAM_OP_CENTERLINE, 1, UNLISTED));
  CamParams roughed = cut(CAM_OP_SPIRAL_POCKET);
  roughed.roughing = tool(UNLISTED, 6, SAFETY_DEPTH);
  make_filleted_rectangle(0, 0, 40, 30, 3, roughed);
  make_drill_pattern(60, 10, 0, 0, 0, 0, cut(CAM_OP_CENTERLINE, 4, UNLISTED));
  make_item(ITEM_POLYLINE, {{0, 40}, {90, 40}}, cut(CAM_OP_CENTERLINE, 1, 2));
  // The program of the rest is written, and the status says it lacks items.
  ASSERT_EQ(run("unlisted"), EXIT_STATUS_PARTIAL) << log_;
  const char* const places[] = {"", "X 0 Y 50", "X 3 Y 0", "X 60 Y 10"};
  for (int item = 1; item <= 3; ++item)
    EXPECT_NE(log_.find("not machined: item " + std::to_string(item) + " at " + places[item] +
                        ": its tool T166 is not in the tool list"),
              std::string::npos)
        << item << "\n" << log_;
  EXPECT_EQ(log_.find("item 4"), std::string::npos) << log_;
  const Reading reading = read_back();
  EXPECT_EQ(reading.tools, std::vector<int>{2});
  EXPECT_TRUE(reading.drills.empty());
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.motion == "G0" || !moves_sideways(m)) continue;
    EXPECT_NEAR(m.y1, 40.0, 1e-3) << "line " << m.line;
    ++cuts;
  }
  EXPECT_GT(cuts, 0);

  // A job whose every item names the missing tool makes no program, and says why.
  TearDown();
  SetUp();
  use_units(false);
  make_item(ITEM_POLYLINE, {{0, 40}, {90, 40}}, cut(CAM_OP_CENTERLINE, 1, UNLISTED));
  EXPECT_NE(run("only_unlisted"), 0) << log_;
  EXPECT_NE(log_.find("item 1 at X 0 Y 40: its tool T166 is not in the tool list"), std::string::npos) << log_;
  EXPECT_FALSE(fs::exists(program_));
}

// A group the engine refuses as a whole is reported once, with its cause, and its items are
// not listed again as too narrow for their tool: they are named in one line, as a range and a
// count, that says "not machined" once.
TEST_F(NcSafety, AGroupRefusedAsAWholeIsReportedOnce) {
  use_units(false);
  for (int k = 0; k < 201; ++k)
    make_circle(static_cast<float>(10 * (k % 20)), static_cast<float>(10 * (k / 20)), 3,
                cut(CAM_OP_SPIRAL_POCKET));
  EXPECT_NE(run("many"), 0);
  EXPECT_EQ(count_of(log_, "Too many pockets/islands for one machining group"), 1u) << log_;
  EXPECT_EQ(count_of(log_, "no tool path fits"), 0u) << log_;
  EXPECT_EQ(count_of(log_, "not machined"), 1u) << log_;
  EXPECT_NE(log_.find("not machined: 201 items (1-201): its machining group was refused as a "
                      "whole (see the message above)\n"),
            std::string::npos)
      << log_;
}

// A pocket the engine warns about (a tool too thin to offset) is named once with that cause;
// its line in the list does not guess another one.
TEST_F(NcSafety, AWarnedGroupsItemsDoNotGuessAnotherCause) {
  use_units(false);
  CamParams thin = cut(CAM_OP_SPIRAL_POCKET);
  thin.finishing.cut_width = 1e-9f;
  make_filleted_rectangle(0, 0, 40, 30, 3, thin);
  make_item(ITEM_POLYLINE, {{0, 40}, {90, 40}}, cut(CAM_OP_CENTERLINE, 1));
  // The program of the rest is written, and the status says it lacks items.
  ASSERT_EQ(run("thin"), EXIT_STATUS_PARTIAL) << log_;
  EXPECT_EQ(count_of(log_, "cutting width is 0"), 1u) << log_;
  EXPECT_NE(log_.find("not machined: item 1 at X 3 Y 0: the warning on its machining group gives the cause"), std::string::npos)
      << log_;
  EXPECT_EQ(count_of(log_, "no tool path fits"), 0u) << log_;
}

// The job's Z shift moves every cut, of drawn items, tool paths and holes alike, by itself:
// the program with a shift cuts at exactly the depths of the program without it, moved.
TEST_F(NcSafety, ZShiftMovesEveryCut) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  struct Depths {
    std::set<long> cuts;   // Z of every feed move sideways, in micrometres
    std::set<long> holes;  // Z of every hole
  };
  auto depths_with_shift = [&](float shift) {
    SetUp();
    use_units(false);
    g_job_settings.z_shift = shift;
    make_filleted_rectangle(0, 0, 40, 30, 3, cut(CAM_OP_SPIRAL_POCKET, 2));
    make_item(ITEM_POLYLINE, {{0, 40}, {90, 40}}, cut(CAM_OP_CENTERLINE, 1));
    make_drill_pattern(60, 10, 0, 0, 0, 0, cut(CAM_OP_CENTERLINE, 4));
    EXPECT_EQ(run("shift"), 0) << log_;
    Depths d;
    const Reading reading = read_back();
    for (const ReadMove& m : reading.moves)
      if (m.motion != "G0" && moves_sideways(m)) d.cuts.insert(std::lround(m.z2 * 1000));
    for (const ReadDrill& h : reading.drills) d.holes.insert(std::lround(h.z * 1000));
    TearDown();
    return d;
  };
  const Depths plain = depths_with_shift(0.0f);
  ASSERT_FALSE(plain.cuts.empty());
  ASSERT_EQ(plain.holes, (std::set<long>{-4000}));
  for (const float shift : {0.3f, -0.25f}) {
    SCOPED_TRACE(shift);
    const long moved = std::lround(shift * 1000);
    const Depths shifted = depths_with_shift(shift);
    std::set<long> expected;
    for (const long z : plain.cuts) expected.insert(z + moved);
    EXPECT_EQ(shifted.cuts, expected);
    EXPECT_EQ(shifted.holes, (std::set<long>{-4000 + moved}));
  }
}

}  // namespace
