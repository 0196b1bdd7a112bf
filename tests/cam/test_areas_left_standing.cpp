// What a pocket's tool leaves standing, judged from outside: jobs built here as files, at seeded
// random places away from the origin, are made into NC programs by the brenvik-nc tool and read
// back by the machine's interpreter; the tool's disc, swept along every cut at the cutting depth
// over a fine raster of the pocket, measures what is left (tests/support/uncut_raster.h). The
// run's warning names an area exactly where material wider than the job's tolerance is left,
// with its size and place, and says nothing where none is. The inside corners of a pocket keep
// the rounding of the tool, as every round tool leaves them: they are no area left standing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/rs274_run.h"
#include "tests/support/uncut_raster.h"
#include "tests/text/text_item_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr double AREA_DEPTH = 1.5;
constexpr float AREA_RAPID_HEIGHT = 5.0f;
// The oracle's raster: far finer than the tolerance and the tool.
constexpr double ORACLE_CELL = 0.02;
// The run measures on cells of a sixteenth of the tool's radius (coarser only on pockets larger
// than these): it names every area wider than the tolerance by a cell's diagonal, and a
// sixteenth of the diameter is more. The size it names comes within a share of the area and a
// part of the diameter squared of the oracle's.
constexpr double CLEARLY_WIDER = 1.0 / 16;
constexpr double AREA_SHARE = 0.1;
constexpr double AREA_CELLS = 0.03;

// An area the run's warning named.
struct Warned {
  double area, x, y;
};

// The areas of the run's warning ("about 12.3 sq mm around X 45.0000 Y 67.0000"), in its order;
// *warnings the number of warnings.
std::vector<Warned> warned_areas(const std::string& log, int* warnings) {
  std::vector<Warned> out;
  *warnings = 0;
  for (size_t at = log.find("cannot reach"); at != std::string::npos; at = log.find("cannot reach", at + 1))
    ++*warnings;
  const std::regex line("about ([0-9.]+) sq mm around X (-?[0-9.]+) Y (-?[0-9.]+)");
  for (std::sregex_iterator m(log.begin(), log.end(), line), end; m != end; ++m)
    out.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3])});
  return out;
}

// Shapes of the pocket as distances: positive inside.
double inside_box(double x, double y, double x0, double y0, double x1, double y1) {
  return std::min({x - x0, x1 - x, y - y0, y1 - y});
}
double inside_disc(double x, double y, double cx, double cy, double r) {
  return r - std::hypot(x - cx, y - cy);
}
// Inside a rectangle whose corners are rounded with radius f.
double inside_rounded_box(double x, double y, double x0, double y0, double x1, double y1, double f) {
  const double qx = std::fabs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - f);
  const double qy = std::fabs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - f);
  return f - std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - std::min(std::max(qx, qy), 0.0);
}

// A pocket item and the tool that cuts it.
struct Tool {
  int16_t number;
  double diameter;
};

class AreasLeftStanding : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    set_factory_job_settings(&g_job_settings, true);
    g_job_settings.post_processor_number = 1;
  }

  static CamParams pocket(const Tool& tool, int16_t group = 1) {
    const float depth = static_cast<float>(AREA_DEPTH);
    return one_tool_cut(CAM_OP_SPIRAL_POCKET, group, AREA_RAPID_HEIGHT,
                        flat_cut(tool.number, static_cast<float>(tool.diameter), depth, depth, 600.0f));
  }
  static CamParams island(const Tool& tool, int16_t group = 1) {
    CamParams p = pocket(tool, group);
    p.operation = CAM_OP_ISLAND;
    return p;
  }

  // Saves the job, runs the tool on it and reads its program back with the interpreter: the
  // moves, and the run's log in log_. False (the test failed) when there is no program to read.
  bool run(const std::string& name, std::vector<rs274_cuts::Move>* moves) {
    const fs::path job = save_job((name + ".job").c_str());
    const fs::path out = folder_ / (name + ".ngc");
    const int status = run_tool(quoted(job) + " " + quoted(out));
    log_ = tool_log();
    EXPECT_EQ(status, 0) << name << ": " << log_;
    if (status != 0) return false;
    std::string said;
    const bool ran = rs274_run::runs_to_the_end(out, &said);
    EXPECT_TRUE(ran) << name << ": " << said;
    bool inch = false, ended = false;
    *moves = rs274_cuts::moves_of(said, &inch, &ended);
    for (const rs274_cuts::Move& m : *moves) {
      const bool sideways = m.arc || std::hypot(m.x1 - m.x0, m.y1 - m.y0) > 1e-9;
      EXPECT_FALSE(m.traverse && sideways && std::min(m.z0, m.z1) < AREA_RAPID_HEIGHT - 1e-3)
          << name << ": a rapid in XY below the rapid height: " << m.line;
    }
    return ran;
  }

  // Runs the job and holds the run's warning against the oracle's measure of its program, both
  // ways: an area wider than the tolerance by a sixteenth of the tool (`tool_diameter`, the
  // one that follows the walls) is named, with its size and place; nothing is named where
  // nothing wider than the tolerance stands, and every area named is one the oracle finds. `corners` are the pocket's inside corners, whose
  // rounding by the tool (`corner_radius`) is no area left standing. Returns the oracle's wide
  // areas beyond the corners.
  std::vector<uncut_raster::Area> judge(const std::string& name, const uncut_raster::Pocket& pocket,
                                        const std::map<int, double>& radius_of, double tool_diameter,
                                        const std::vector<std::pair<double, double>>& corners = {},
                                        double corner_radius = 0) {
    std::vector<rs274_cuts::Move> moves;
    if (!run(name, &moves)) return {};
    const std::vector<uncut_raster::Sweep> sweeps = uncut_raster::sweeps_at_depth(moves, AREA_DEPTH, radius_of);
    EXPECT_FALSE(sweeps.empty()) << name << ": nothing cut at the depth";
    for (const uncut_raster::Sweep& s : sweeps)
      if (s.radius <= 0.0) ADD_FAILURE() << name << ": a cut by a tool the test does not know: " << s.move.line;
    const double tolerance = tolerance_in_use(g_job_settings);
    // In a corner's rounding: the area's box within the tool's radius of the corner (and a cell).
    const auto in_corner = [&](const uncut_raster::Area& a) {
      for (const auto& [cx, cy] : corners) {
        const double reach = corner_radius + 2 * ORACLE_CELL;
        if (a.low_x >= cx - reach && a.high_x <= cx + reach && a.low_y >= cy - reach && a.high_y <= cy + reach)
          return true;
      }
      return false;
    };
    // The same areas twice: wide at the tolerance, and clearly wider.
    const uncut_raster::Measure measure = uncut_raster::areas_left(pocket, sweeps, ORACLE_CELL, tolerance);
    const uncut_raster::Measure clearly = uncut_raster::areas_left(
        pocket, sweeps, ORACLE_CELL, tolerance + CLEARLY_WIDER * tool_diameter);
    std::vector<uncut_raster::Area> wide;
    std::vector<char> counts(measure.areas.size(), 0), clear(measure.areas.size(), 0);
    for (size_t k = 0; k < measure.areas.size(); ++k) {
      const uncut_raster::Area& a = measure.areas[k];
      counts[k] = a.wide && !in_corner(a);
      clear[k] = counts[k] && clearly.areas[k].wide;
      if (counts[k]) wide.push_back(a);
    }
    int warnings = 0;
    const std::vector<Warned> warned = warned_areas(log_, &warnings);
    std::ostringstream seen;
    seen << name << ": the oracle finds";
    for (size_t k = 0; k < measure.areas.size(); ++k) {
      const uncut_raster::Area& a = measure.areas[k];
      if (counts[k])
        seen << " " << a.area << (clear[k] ? "" : " (hardly wide)") << " at " << a.x << "," << a.y
             << " (box " << a.low_x << "," << a.low_y << " to " << a.high_x << "," << a.high_y << ")";
    }
    seen << "; the run says:\n" << log_;
    if (wide.empty()) {
      EXPECT_EQ(warnings, 0) << seen.str();
      return wide;
    }
    if (std::find(clear.begin(), clear.end(), 1) != clear.end()) {
      EXPECT_EQ(warnings, 1) << seen.str();
    }
    // Each area named stands by an area the oracle finds; each area the oracle finds clearly wide
    // is named, with the size of what stands there.
    std::vector<double> named(measure.areas.size(), 0.0);
    for (const Warned& w : warned) {
      const int k = measure.area_near(w.x, w.y, tool_diameter / 10);
      EXPECT_TRUE(k >= 0 && counts[k]) << "named " << w.area << " at " << w.x << "," << w.y
                                       << " where the oracle finds nothing wide; " << seen.str();
      if (k >= 0) named[k] += w.area;
    }
    for (size_t k = 0; k < measure.areas.size(); ++k) {
      const uncut_raster::Area& a = measure.areas[k];
      if (!clear[k]) continue;
      EXPECT_NEAR(named[k], a.area, AREA_SHARE * a.area + AREA_CELLS * tool_diameter * tool_diameter)
          << "the area at " << a.x << "," << a.y << "; " << seen.str();
    }
    return wide;
  }

  std::string log_;
};

// The oracle on programs written by hand, whose leftovers are known: a ring 1.5 mm inside the
// walls of a 20 x 10 pocket, cut by a 3 mm tool, leaves its middle (14 x 4) and the four corners'
// rounding (each (1 - pi / 4) 1.5 squared); a line along the middle leaves two strips 0.5 wide,
// wide at a tolerance of 0.05 and not at 0.6 (nor are the corners, 0.51 across); a circle
// of radius 3.5 in a round pocket of radius 5 leaves a disc of radius 2 in the middle.
TEST(UncutRaster, MeasuresWhatHandWrittenProgramsLeave) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const fs::path folder = make_test_folder("brenvik_uncut_raster");
  const double corner = (1 - M_PI / 4) * 1.5 * 1.5;
  struct Case {
    const char* name;
    const char* start;  // where the tool goes down
    const char* cuts;
    bool round;
    double tolerance;
    std::vector<double> wide;  // the wide areas, largest first
    size_t narrow;             // areas left that are not wide
  };
  const char* ring = "G1 X118.5 F600\nG1 Y58.5\nG1 X101.5\nG1 Y51.5\n";
  const std::string middle = std::string(ring) + "G0 Z5\nG0 X103 Y55\nG1 Z-1.5\nG1 X117\n";
  const Case cases[] = {
      {"ring", "X101.5 Y51.5", ring, false, 0.05, {56, corner, corner, corner, corner}, 0},
      {"ring and middle", "X101.5 Y51.5", middle.c_str(), false, 0.05,
       {7, 7, corner, corner, corner, corner}, 0},
      {"ring and middle, coarse", "X101.5 Y51.5", middle.c_str(), false, 0.6, {}, 6},
      {"round", "X101.5 Y55", "G3 X101.5 Y55 I3.5 J0 F600\n", true, 0.05, {4 * M_PI}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = folder / "hand.ngc";
    std::ostringstream text;
    text << "G21 G90 G17\nT1 M6\nS12000 M3\nG0 Z5\nG0 " << c.start << "\nG1 Z-1.5 F300\n" << c.cuts
         << "G0 Z5\nM30\n";
    write_file_bytes(program.string(), text.str());
    std::string said;
    ASSERT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said;
    bool inch = false, ended = false;
    const std::vector<uncut_raster::Sweep> sweeps =
        uncut_raster::sweeps_at_depth(rs274_cuts::moves_of(said, &inch, &ended), 1.5, {{1, 1.5}});
    uncut_raster::Pocket p;
    if (c.round) {
      p = {100, 50, 110, 60, [](double x, double y) { return inside_disc(x, y, 105, 55, 5); }};
    } else {
      p = {100, 50, 120, 60, [](double x, double y) { return inside_box(x, y, 100, 50, 120, 60); }};
    }
    const std::vector<uncut_raster::Area> areas = uncut_raster::areas_left(p, sweeps, ORACLE_CELL, c.tolerance).areas;
    std::vector<double> wide;
    size_t narrow = 0;
    for (const uncut_raster::Area& a : areas) {
      if (a.wide) wide.push_back(a.area);
      else if (a.area > 0.01) ++narrow;
    }
    ASSERT_EQ(wide.size(), c.wide.size());
    for (size_t k = 0; k < wide.size(); ++k) EXPECT_NEAR(wide[k], c.wide[k], 0.02 * c.wide[k] + 0.01) << k;
    EXPECT_EQ(narrow, c.narrow);
  }
  std::filesystem::remove_all(folder);
}

// Places away from the origin, the same on every run.
struct Places {
  std::mt19937 engine;
  explicit Places(uint32_t seed) : engine(seed) {}
  // A value from low to high on a quarter-millimetre grid.
  double at(double low, double high) {
    return low + 0.25 * static_cast<double>(engine() % static_cast<uint32_t>((high - low) * 4 + 1));
  }
};

// The cases as they were seen: a dumbbell whose 3.2 mm neck a 3 mm tool passes and a 3 mm hole a
// 3 mm plunge clears were named as left standing; two islands 0.05 mm apart and a round island
// 0.5 mm from a wall, cut with a 6 mm tool, left material with no word.
TEST_F(AreasLeftStanding, TheWarningMatchesWhatTheProgramLeaves) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  Places places(9304);
  const Tool small{1, 3.0}, large{2, 6.0};

  {  // Two round rooms of radius 8 whose centres stand 28 apart, joined by a neck 3.2 wide.
    SCOPED_TRACE("dumbbell");
    SetUp();
    const double ox = places.at(60, 400), oy = places.at(40, 300), d = 14, r = 8, half = 1.6;
    const double k = std::sqrt(r * r - half * half);
    const auto f = [](double v) { return static_cast<float>(v); };
    make_item(ITEM_POLYLINE,
              {{f(ox - d + k), f(oy - half)},
               {f(ox + d - k), f(oy - half), f(r), 0, 0, {f(ox + d), f(oy)}},
               {f(ox + d - k), f(oy + half)},
               {f(ox - d + k), f(oy + half), f(r), 0, 0, {f(ox - d), f(oy)}},
               {f(ox - d + k), f(oy - half)}},
              pocket(small));
    const uncut_raster::Pocket p{ox - d - r, oy - r, ox + d + r, oy + r, [=](double x, double y) {
      return std::max({inside_disc(x, y, ox - d, oy, r), inside_disc(x, y, ox + d, oy, r),
                       inside_box(x, y, ox - d, oy - half, ox + d, oy + half)});
    }};
    EXPECT_TRUE(judge("dumbbell", p, {{1, 1.5}}, 3.0).empty());
    TearDown();
  }
  {  // A hole of the tool's own size.
    SCOPED_TRACE("hole");
    SetUp();
    const double ox = places.at(60, 400), oy = places.at(40, 300);
    make_circle(static_cast<float>(ox), static_cast<float>(oy), 1.5f, pocket(small));
    const uncut_raster::Pocket p{ox - 2, oy - 2, ox + 2, oy + 2,
                                 [=](double x, double y) { return inside_disc(x, y, ox, oy, 1.5); }};
    EXPECT_TRUE(judge("hole", p, {{1, 1.5}}, 3.0).empty());
    TearDown();
  }
  {  // Two islands of radius 10 0.05 apart in a 60 x 40 pocket, a 6 mm tool.
    SCOPED_TRACE("islands");
    SetUp();
    const double ox = places.at(60, 400), oy = places.at(40, 300), gap = 0.05;
    const double ax = ox + 30 - 10 - gap / 2, bx = ox + 30 + 10 + gap / 2, cy = oy + 20;
    const auto f = [](double v) { return static_cast<float>(v); };
    make_item(ITEM_POLYLINE, {{f(ox), f(oy)}, {f(ox + 60), f(oy)}, {f(ox + 60), f(oy + 40)}, {f(ox), f(oy + 40)},
                              {f(ox), f(oy)}}, pocket(large));
    make_circle(f(ax), f(cy), 10.0f, island(large));
    make_circle(f(bx), f(cy), 10.0f, island(large));
    const uncut_raster::Pocket p{ox, oy, ox + 60, oy + 40, [=](double x, double y) {
      return std::min({inside_box(x, y, ox, oy, ox + 60, oy + 40), -inside_disc(x, y, ax, cy, 10),
                       -inside_disc(x, y, bx, cy, 10)});
    }};
    const auto wide = judge("islands", p, {{2, 3.0}}, 6.0,
                            {{ox, oy}, {ox + 60, oy}, {ox + 60, oy + 40}, {ox, oy + 40}}, 3.0);
    EXPECT_FALSE(wide.empty());
    TearDown();
  }
  {  // A round island of radius 8 0.5 from the pocket's wall, a 6 mm tool.
    SCOPED_TRACE("island by the wall");
    SetUp();
    const double ox = places.at(60, 400), oy = places.at(40, 300);
    const double cx = ox + 30, cy = oy + 8.5;
    const auto f = [](double v) { return static_cast<float>(v); };
    make_item(ITEM_POLYLINE, {{f(ox), f(oy)}, {f(ox + 60), f(oy)}, {f(ox + 60), f(oy + 40)}, {f(ox), f(oy + 40)},
                              {f(ox), f(oy)}}, pocket(large));
    make_circle(f(cx), f(cy), 8.0f, island(large));
    const uncut_raster::Pocket p{ox, oy, ox + 60, oy + 40, [=](double x, double y) {
      return std::min(inside_box(x, y, ox, oy, ox + 60, oy + 40), -inside_disc(x, y, cx, cy, 8));
    }};
    const auto wide = judge("island by the wall", p, {{2, 3.0}}, 6.0,
                            {{ox, oy}, {ox + 60, oy}, {ox + 60, oy + 40}, {ox, oy + 40}}, 3.0);
    EXPECT_FALSE(wide.empty());
    TearDown();
  }
}

// A seeded set of pockets (rectangles, rectangles with corners rounded at least as wide as the
// tool, circles) with round islands at random places, some nearer each other or the wall than
// the tool is wide, cut with one tool or roughed with a wider one first; each pocket a job of its
// own, away from the origin. The run's warning and the oracle agree on every one.
TEST_F(AreasLeftStanding, RandomPocketsAgreeWithTheOracle) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  constexpr int CASES = 30;
  Places places(20251214);
  const double tools[] = {2, 3, 4, 6};
  int with_areas = 0, without = 0;
  for (int k = 0; k < CASES; ++k) {
    SetUp();
    const std::string name = "random " + std::to_string(k);
    SCOPED_TRACE(name);
    const double ox = places.at(50, 500), oy = places.at(40, 400);
    const double d = tools[places.engine() % 4], r = d / 2;
    const bool roughing = places.engine() % 4 == 0;
    const int shape = static_cast<int>(places.engine() % 3);  // 0 box, 1 rounded box, 2 circle
    const double w = places.at(24, 50), h = places.at(18, 40), radius = places.at(10, 22);
    const double fillet = r + places.at(0, 3);
    const double cx = ox + radius, cy = oy + radius;
    const auto f = [](double v) { return static_cast<float>(v); };
    CamParams cut = pocket(Tool{1, d});
    if (roughing) {
      cut.roughing = flat_cut(2, f(d + 2), f(AREA_DEPTH), f(AREA_DEPTH), 600.0f);
      cut.finish_allowance = 0.2f;
    }
    std::function<double(double, double)> wall;
    uncut_raster::Pocket p;
    std::vector<std::pair<double, double>> corners;
    if (shape == 0) {
      make_item(ITEM_POLYLINE, {{f(ox), f(oy)}, {f(ox + w), f(oy)}, {f(ox + w), f(oy + h)}, {f(ox), f(oy + h)},
                                {f(ox), f(oy)}}, cut);
      wall = [=](double x, double y) { return inside_box(x, y, ox, oy, ox + w, oy + h); };
      p = {ox, oy, ox + w, oy + h, {}};
      corners = {{ox, oy}, {ox + w, oy}, {ox + w, oy + h}, {ox, oy + h}};
    } else if (shape == 1) {
      make_filleted_rectangle(f(ox), f(oy), f(ox + w), f(oy + h), f(fillet), cut);
      wall = [=](double x, double y) { return inside_rounded_box(x, y, ox, oy, ox + w, oy + h, fillet); };
      p = {ox, oy, ox + w, oy + h, {}};
    } else {
      make_circle(f(cx), f(cy), f(radius), cut);
      wall = [=](double x, double y) { return inside_disc(x, y, cx, cy, radius); };
      p = {cx - radius, cy - radius, cx + radius, cy + radius, {}};
    }
    // Islands clear of each other and of the wall by at least 0.05 mm, or in every other pocket
    // by more than the tool.
    const double gap = places.engine() % 2 == 0 ? 0.05 : d + 0.3;
    std::vector<std::array<double, 3>> islands;
    const int wanted = 1 + static_cast<int>(places.engine() % 4);
    for (int tries = 0; tries < 60 && static_cast<int>(islands.size()) < wanted; ++tries) {
      const double ir = places.at(1.5, 8);
      const double ix = places.at(p.low_x, p.high_x), iy = places.at(p.low_y, p.high_y);
      bool clear = wall(ix, iy) >= ir + gap;
      for (const auto& o : islands) clear = clear && std::hypot(ix - o[0], iy - o[1]) >= ir + o[2] + gap;
      if (clear) islands.push_back({ix, iy, ir});
    }
    for (const auto& i : islands) make_circle(f(i[0]), f(i[1]), f(i[2]), island(Tool{1, d}));
    p.room = [=](double x, double y) {
      double room = wall(x, y);
      for (const auto& i : islands) room = std::min(room, -inside_disc(x, y, i[0], i[1], i[2]));
      return room;
    };
    std::map<int, double> radius_of{{1, r}};
    if (roughing) radius_of[2] = r + 1;
    const bool wide = !judge(name, p, radius_of, d, corners, r).empty();
    ++(wide ? with_areas : without);
    TearDown();
  }
  // Both ways are met.
  EXPECT_GE(with_areas, CASES / 5);
  EXPECT_GE(without, CASES / 5);
}

// The serifs of a TrueType text pocketed with a tool too wide for their corners leave small
// areas standing, some of a few hundredths of a square millimetre: each named area shows its
// size (more decimals where the unit's usual ones would show 0), and none is named smaller than
// the tolerance's square, in both units.
TEST_F(AreasLeftStanding, EveryAreaNamedShowsItsSize) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  for (const bool inch : {false, true}) {
    SCOPED_TRACE(inch ? "inch" : "mm");
    SetUp();
    const double u = inch ? 1 / 25.4 : 1;
    g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = inch ? 0.0005f : 0.01f;
    const auto len = [u](double mm) { return static_cast<float>(mm * u); };
    const CamParams cut = one_tool_cut(CAM_OP_SPIRAL_POCKET, 1, len(AREA_RAPID_HEIGHT),
                                       flat_cut(1, len(1), len(AREA_DEPTH), len(AREA_DEPTH), len(600)));
    add_text_item("Warmly", {len(12), len(15)}, len(20), cut, 1, "Liberation Serif");
    std::vector<rs274_cuts::Move> moves;
    ASSERT_TRUE(run("serifs", &moves));
    const std::regex named(std::string("about ([0-9.]+) sq ") + (inch ? "in" : "mm") + " around");
    int areas = 0;
    for (std::sregex_iterator m(log_.begin(), log_.end(), named), end; m != end; ++m, ++areas) {
      const double area = std::stod((*m)[1]);
      EXPECT_GT(area, 0.0) << (*m)[0] << "\n" << log_;
      EXPECT_GE(area, 0.95 * g_job_settings.tolerance * g_job_settings.tolerance) << (*m)[0];
    }
    EXPECT_GT(areas, 10) << log_;
    TearDown();
  }
}

}  // namespace
