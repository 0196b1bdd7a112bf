// Pockets with islands, whatever their alignment: jobs built here are made into NC programs by
// the brenvik-nc tool and read back by the outside G-code reader. Every pocket whose outline
// the tool fits is cut, and a tool-disc check against the drawing finds no cut into an island
// or through a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "geometry/contour_kernel.h"
#include "job/job_file.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/job_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr double POCKET_DEPTH = 2.0;
constexpr double POCKET_RAPID_HEIGHT = 5.0;
// The written decimals, the reader's sampling and the tool's width shrink.
constexpr double POCKET_SLACK = 0.005;
constexpr char POCKET_MACHINE_START[] = "0,0,10";

struct Circle {
  double x, y, r;
};

// One pocket: a rectangle from (x0, y0), w by h, with round islands.
struct Pocket {
  double x0, y0, w, h;
  std::vector<Circle> islands;
};

// Room the drawing leaves a tool centre: the distance to the nearest wall or island, negative
// where the centre would stand in an island or outside the pocket.
double pocket_room(const Pocket& p, double x, double y) {
  double room = std::min({x - p.x0, p.x0 + p.w - x, y - p.y0, p.y0 + p.h - y});
  for (const Circle& c : p.islands) room = std::min(room, std::hypot(x - c.x, y - c.y) - c.r);
  return room;
}

class PocketIslands : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    set_factory_job_settings(&g_job_settings, true);
  }

  static CamParams params(uint8_t operation, int16_t group, double tool_width) {
    const float depth = static_cast<float>(POCKET_DEPTH);
    return one_tool_cut(operation, group, static_cast<float>(POCKET_RAPID_HEIGHT),
                        flat_cut(1, static_cast<float>(tool_width), depth, depth, 500.0f));
  }

  // The pocket and its islands as items of machining group `group`.
  void add_pocket(const Pocket& p, int16_t group, double tool_width) {
    const float x0 = static_cast<float>(p.x0), y0 = static_cast<float>(p.y0);
    const float x1 = static_cast<float>(p.x0 + p.w), y1 = static_cast<float>(p.y0 + p.h);
    make_item(ITEM_POLYLINE, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}},
              params(CAM_OP_SPIRAL_POCKET, group, tool_width));
    for (const Circle& c : p.islands)
      make_circle(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.r),
                  params(CAM_OP_ISLAND, group, tool_width));
  }

  // Saves the job, runs the tool and reads its program back; false (with the test failed)
  // when there is no program to read.
  bool run(const std::string& name, Reading* reading, int16_t post_processor = 1) {
    g_job_settings.post_processor_number = post_processor;
    const fs::path job = save_job((name + ".job").c_str());
    const fs::path out = folder_ / (name + ".nc");
    const int status = run_tool(quoted(job) + " " + quoted(out));
    log_ = tool_log();
    EXPECT_EQ(status, 0) << name << ": " << log_;
    EXPECT_EQ(log_.find("not machined"), std::string::npos) << name << ": " << log_;
    EXPECT_EQ(log_.find("missing"), std::string::npos) << name << ": " << log_;
    if (status != 0) return false;
    std::string error;
    const bool read = read_program(out, POCKET_MACHINE_START, reading, &error);
    EXPECT_TRUE(read) << name << ": " << error;
    return read;
  }

  std::string log_;
};

// Checks the cuts of one pocket: no point of any cut brings the tool disc into an island or
// through a wall, the full depth is reached and nothing goes deeper. Returns the length cut at
// full depth.
double check_cuts(const std::string& name, const Pocket& p, const std::vector<const ReadMove*>& cuts,
                  double tool_radius, double step, int* faults) {
  double full_depth = 0.0;
  for (const ReadMove* m : cuts) {
    if (std::min(m->z1, m->z2) < -POCKET_DEPTH - 1e-3 && ++*faults <= 5)
      ADD_FAILURE() << name << ": too deep at " << m->x1 << "," << m->y1;
    const std::vector<std::pair<double, double>> points = points_along(*m, step);
    for (size_t k = 0; k < points.size(); ++k) {
      const auto [x, y] = points[k];
      if (pocket_room(p, x, y) < tool_radius - POCKET_SLACK && ++*faults <= 5)
        ADD_FAILURE() << name << ": the tool cuts into the drawing at " << x << "," << y
                      << " (room " << pocket_room(p, x, y) << ") on line " << m->line << " " << m->motion << " from "
                      << m->x1 << "," << m->y1 << " to " << m->x2 << "," << m->y2 << " depth " << m->z1;
      if (k > 0 && std::fabs(m->z1 + POCKET_DEPTH) < 1e-3 &&
          std::fabs(m->z2 + POCKET_DEPTH) < 1e-3)
        full_depth += std::hypot(x - points[k - 1].first, y - points[k - 1].second);
    }
  }
  return full_depth;
}

// Pockets whose islands stand in line in X, in Y, on a diagonal and in symmetric patterns, at
// 150 mm to 2 m: the ray tests of the offsets then pass exactly through the nodes where the
// islands' offsets meet. A 3 mm end mill fits every gap.
TEST_F(PocketIslands, AlignedIslandsAreCutWithoutTouchingThem) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  struct Case {
    const char* name;
    Pocket pocket;
  };
  const Case cases[] = {
      {"in_line_x", {0, 0, 150, 100, {{75, 25, 10}, {75, 75, 10}}}},
      {"in_line_y", {0, 0, 150, 100, {{40, 50, 10}, {110, 50, 10}}}},
      {"diagonal", {0, 0, 150, 100, {{30, 20, 10}, {75, 50, 10}, {120, 80, 10}}}},
      {"four_square", {0, 0, 150, 100, {{50, 30, 10}, {100, 30, 10}, {50, 70, 10}, {100, 70, 10}}}},
      {"ring_of_six", {0, 0, 150, 150, {{75, 115, 10}, {110, 95, 10}, {110, 55, 10}, {75, 35, 10},
                                        {40, 55, 10}, {40, 95, 10}}}},
      // A bridge from the ring round the first island to the third's ring: it must not take
      // the straight way across the third island's circle.
      {"bridge_past_an_island", {0, 0, 19, 12, {{8, 2.5, 1.5}, {8, 9.5, 1.5}, {14, 5.5, 2}}}},
      {"in_line_x_600", {0, 0, 600, 400, {{300, 100, 10}, {300, 300, 10}}}},
      {"in_line_x_2000", {0, 0, 2000, 1000, {{1000, 250, 10}, {1000, 750, 10}}}},
      {"symmetric_2000", {0, 0, 2000, 1000, {{500, 500, 40}, {1500, 500, 40}, {1000, 250, 40},
                                             {1000, 750, 40}}}},
  };
  const double tool = 3.0;
  for (const Case& c : cases) {
    SetUp();
    add_pocket(c.pocket, 1, tool);
    Reading reading;
    if (run(c.name, &reading)) {
      std::vector<const ReadMove*> cuts;
      for (const ReadMove& m : reading.moves)
        if (cuts_below_surface(m)) cuts.push_back(&m);
      int faults = 0;
      const double length = check_cuts(c.name, c.pocket, cuts, tool / 2, 0.5, &faults);
      // The pocket's area cleared at the stepover: about area / stepover of cut at full depth
      // (less in a small pocket, whose rings the tool's own width shortens).
      double area = c.pocket.w * c.pocket.h;
      for (const Circle& i : c.pocket.islands) area -= 3.14159 * i.r * i.r;
      EXPECT_GT(length, 0.6 * area / (tool * 0.5)) << c.name;
    }
    TearDown();
  }
}

// A small random number source whose sequence is the same on every library (the standard
// distributions are not).
struct Draw {
  std::mt19937 engine;
  explicit Draw(uint32_t seed) : engine(seed) {}
  int below(int n) { return static_cast<int>(engine() % static_cast<uint32_t>(n)); }
  // A value from low to high in steps of `step`.
  double grid(double low, double high, double step) {
    return low + step * below(static_cast<int>((high - low) / step) + 1);
  }
};

// A random pocket in the cell at (x0, y0): its islands stand on a half-millimetre grid, often
// in line with each other or mirrored about the pocket's middle, and keep clear of each other
// and of the walls (outlines that touch stop the run as a whole), though not always by a tool
// width.
Pocket random_pocket(Draw* d, double x0, double y0) {
  Pocket p{x0, y0, d->grid(16, 30, 1), d->grid(12, 24, 1), {}};
  const double radii[] = {1.5, 2, 2.5, 3, 4};
  const int wanted = 1 + d->below(3);
  for (int tries = 0; tries < 40 && static_cast<int>(p.islands.size()) < wanted; ++tries) {
    Circle c{x0 + d->grid(2, p.w - 2, 0.5), y0 + d->grid(2, p.h - 2, 0.5), radii[d->below(5)]};
    if (!p.islands.empty()) {
      const Circle& last = p.islands.back();
      switch (d->below(5)) {
        case 0: c.x = last.x; break;                         // in line in X
        case 1: c.y = last.y; break;                         // in line in Y
        case 2: c.x = 2 * x0 + p.w - last.x; c.y = last.y; c.r = last.r; break;  // mirrored
        case 3: c.y = 2 * y0 + p.h - last.y; c.x = last.x; c.r = last.r; break;
        default: break;
      }
    }
    bool clear = pocket_room(p, c.x, c.y) > c.r + 0.3;
    for (const Circle& o : p.islands) clear = clear && std::hypot(c.x - o.x, c.y - o.y) > c.r + o.r + 0.3;
    if (clear) p.islands.push_back(c);
  }
  return p;
}

// Seeded random pockets with islands, all in one job (a machining group each): every one is
// cut, and no cut touches its islands or leaves it.
TEST_F(PocketIslands, RandomPocketsWithIslandsAreAllCutWithoutGouges) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  constexpr int COLUMNS = 50, ROWS = 40;  // 2,000 pockets
  constexpr double CELL_W = 40, CELL_H = 30;
  const double tool = 3.0;
  Draw draw(20261213);
  std::vector<Pocket> pockets;
  for (int j = 0; j < ROWS; ++j) {
    for (int i = 0; i < COLUMNS; ++i) {
      pockets.push_back(random_pocket(&draw, i * CELL_W, j * CELL_H));
      add_pocket(pockets.back(), static_cast<int16_t>(pockets.size()), tool);
    }
  }
  Reading reading;
  if (!run("random", &reading)) return;
  std::vector<std::vector<const ReadMove*>> cuts(pockets.size());
  for (const ReadMove& m : reading.moves) {
    if (!cuts_below_surface(m)) continue;
    const int i = static_cast<int>(std::floor(m.x1 / CELL_W));
    const int j = static_cast<int>(std::floor(m.y1 / CELL_H));
    if (i < 0 || i >= COLUMNS || j < 0 || j >= ROWS) {
      ADD_FAILURE() << "a cut outside every pocket at " << m.x1 << "," << m.y1;
      continue;
    }
    cuts[static_cast<size_t>(j * COLUMNS + i)].push_back(&m);
  }
  int faults = 0;
  for (size_t k = 0; k < pockets.size(); ++k) {
    const Pocket& p = pockets[k];
    const std::string name = "pocket " + std::to_string(k + 1) + " at " + std::to_string(p.x0) +
                             "," + std::to_string(p.y0);
    const int before = faults;
    const double length = check_cuts(name, p, cuts[k], tool / 2, 0.25, &faults);
    if (faults != before) {
      std::string text = name + " " + std::to_string(p.w) + " x " + std::to_string(p.h) + ":";
      for (const Circle& c : p.islands)
        text += " (" + std::to_string(c.x) + "," + std::to_string(c.y) + " r " + std::to_string(c.r) + ")";
      ADD_FAILURE() << text;
    }
    EXPECT_GT(length, 0.0) << name << " was not cut";
  }
  EXPECT_EQ(faults, 0);
}

// How far each tool's disc reaches into the drawing (the walls and islands of `p`) at its
// cuts below the surface, in the order of the program's tool changes: 0 when it stays off it.
// `keep` is what each tool must keep from the drawing besides its radius (a finish allowance).
std::vector<double> gouges_by_tool(const Reading& reading, const Pocket& p,
                                   const std::vector<double>& radius, const std::vector<double>& keep) {
  std::vector<double> deepest(radius.size(), 0.0);
  int tool = -1;
  for (const ReadEvent& e : reading.events) {
    if (e.kind == 't') ++tool;
    if (e.kind != 'm' || tool < 0 || tool >= static_cast<int>(radius.size())) continue;
    const ReadMove& m = reading.moves[static_cast<size_t>(e.index)];
    if (!cuts_below_surface(m)) continue;
    for (const auto& [x, y] : points_along(m, 0.02))
      deepest[tool] = std::max(deepest[tool], radius[tool] + keep[tool] - pocket_room(p, x, y));
  }
  return deepest;
}

// A 60 x 40 pocket roughed by a 6 mm end mill ramping in at 3 degrees with 0.3 mm left on the
// walls, and finished by a 3 mm end mill round an island of radius 6 (in the pocket's middle,
// or anywhere in it), both cut directions, with and without the half-circle entries, read back
// from the program of the saved job: the finishing tool's disc reaches into the island or the
// walls by no more than the job's tolerance, nor more than the written decimals and the
// reader's sampling (half a thousandth each way); the roughing tool keeps its allowance.
TEST_F(PocketIslands, ARoughedPocketIsFinishedRoundItsIslandWithinTheTolerance) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  constexpr double WRITTEN = 0.002;
  Draw draw(933);
  for (int k = 0; k < 40; ++k) {
    SetUp();
    // The first four are the job as it was met: the pocket from the origin, the island in its
    // middle; the others stand at random places.
    const bool at_origin = k < 4, middle = k < 8, climb = k % 2 == 1, half_circles = k / 2 % 2 == 1;
    const bool listed_finishing = k / 4 % 2 == 1;  // the listed 3 mm end mill's ramp and stepover
    g_job_settings.tolerance = k % 3 == 0 ? 0.005f : 0.05f;
    const double x0 = at_origin ? 0 : draw.grid(100, 400, 0.5);
    const double y0 = at_origin ? 0 : draw.grid(60, 300, 0.5);
    const Circle island{x0 + (middle ? 30 : draw.grid(9.5, 50.5, 0.25)),
                        y0 + (middle ? 20 : draw.grid(9.5, 30.5, 0.25)), 6};
    const Pocket pocket{x0, y0, 60, 40, {island}};
    SCOPED_TRACE("pocket at " + std::to_string(x0) + "," + std::to_string(y0) + ", island at " +
                 std::to_string(island.x) + "," + std::to_string(island.y) +
                 (climb ? ", climbing" : "") + (half_circles ? ", half circles" : "") +
                 (listed_finishing ? ", listed finishing tool" : ""));
    const float depth = static_cast<float>(POCKET_DEPTH);
    CamParams p = one_tool_cut(CAM_OP_SPIRAL_POCKET, 1, static_cast<float>(POCKET_RAPID_HEIGHT),
                               flat_cut(6, 3.0f, depth, depth, 500.0f));
    p.roughing = flat_cut(7, 6.0f, depth, 1.0f, 800.0f);
    p.roughing.ramp_angle = 3;
    p.finish_allowance = 0.3f;
    p.cut_direction = climb ? 1 : 0;
    p.finish_option = half_circles ? 1 : 0;
    if (listed_finishing) {
      p.finishing.ramp_angle = 10;
      p.finishing.stepover_percent = 40;
      p.finishing.step_down = 1.0f;
    }
    const float px0 = static_cast<float>(x0), py0 = static_cast<float>(y0);
    make_item(ITEM_POLYLINE,
              {{px0, py0}, {px0 + 60, py0}, {px0 + 60, py0 + 40}, {px0, py0 + 40}, {px0, py0}}, p);
    CamParams island_block = p;
    island_block.operation = CAM_OP_ISLAND;
    make_circle(static_cast<float>(island.x), static_cast<float>(island.y), 6.0f, island_block);
    Reading reading;
    if (run("roughed", &reading, 2)) {
      ASSERT_EQ(reading.tools, (std::vector<int>{7, 6}));
      const std::vector<double> into = gouges_by_tool(reading, pocket, {3.0, 1.5}, {0.3, 0.0});
      EXPECT_LE(into[0], tolerance_in_use(g_job_settings)) << "the roughing tool, into its allowance";
      EXPECT_LE(into[1], tolerance_in_use(g_job_settings)) << "the finishing tool";
      EXPECT_LE(into[1], WRITTEN) << "the finishing tool";
    }
    TearDown();
  }
}

// Pockets with a part narrower than the tool: a neck between two rooms, and a slot off one. The
// program is made, and the run's warning names each area left standing with its size and place.
TEST_F(PocketIslands, AreasTheToolCannotReachAreNamedWithTheirSizeAndPlace) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  struct Case {
    const char* name;
    std::vector<CamNode> outline;
    double area, x, y;  // the part narrower than the tool
  };
  const Case cases[] = {
      {"neck", {{0, 0}, {30, 0}, {30, 14}, {50, 14}, {50, 0}, {80, 0}, {80, 30}, {50, 30},
                {50, 16}, {30, 16}, {30, 30}, {0, 30}, {0, 0}}, 40, 40, 15},
      {"slot", {{0, 0}, {30, 0}, {30, 13.75f}, {50, 13.75f}, {50, 16.25f}, {30, 16.25f},
                {30, 30}, {0, 30}, {0, 0}}, 50, 40, 15},
  };
  for (const Case& c : cases) {
    SetUp();
    make_item(ITEM_POLYLINE, c.outline, params(CAM_OP_SPIRAL_POCKET, 1, 3.0));
    g_job_settings.post_processor_number = 1;
    const fs::path job = save_job("narrow.job");
    const fs::path out = folder_ / "narrow.nc";
    EXPECT_EQ(run_tool(quoted(job) + " " + quoted(out)), 0) << c.name;
    const std::string log = tool_log();
    Reading reading;
    std::string error;
    EXPECT_TRUE(read_program(out, POCKET_MACHINE_START, &reading, &error))
        << c.name << ": " << error;
    EXPECT_NE(std::count_if(reading.moves.begin(), reading.moves.end(), cuts_below_surface), 0)
        << c.name;
    const std::string head = "cannot reach 1 area of machining group 1";
    EXPECT_NE(log.find(head), std::string::npos) << c.name << ": " << log;
    const size_t at = log.find("about ");
    ASSERT_NE(at, std::string::npos) << c.name << ": " << log;
    double area = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "about %lf sq mm around X %lf Y %lf", &area, &x, &y), 3)
        << c.name << ": " << log;
    EXPECT_GT(area, 0.8 * c.area) << c.name << ": " << log;
    EXPECT_LT(area, 1.1 * c.area) << c.name << ": " << log;
    EXPECT_LT(std::hypot(x - c.x, y - c.y), 2.0) << c.name << ": " << log;
    TearDown();
  }
}

}  // namespace

// The run that left areas standing points the Drawing page at them: the kernel's problem point is
// the largest area's place (its box holds the whole area) and its status says areas are to be
// shown, again after each run that takes the same tool path, until that tool path is dropped. A pocket the tool clears whole leaves nothing to show.
TEST_F(PocketIslands, ARunThatLeftAreasStandingPointsTheDrawingPageAtTheLargest) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  using Outline = std::vector<CamNode>;
  const Outline neck = {{0, 0}, {30, 0}, {30, 14}, {50, 14}, {50, 0}, {80, 0}, {80, 30},
                        {50, 30}, {50, 16}, {30, 16}, {30, 30}, {0, 30}, {0, 0}};
  const Outline slot = {{0, 40}, {30, 40}, {30, 53.75f}, {50, 53.75f}, {50, 56.25f},
                        {30, 56.25f}, {30, 70}, {0, 70}, {0, 40}};
  const Outline room = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}};
  struct Case {
    const char* name;
    std::vector<Outline> pockets;  // a machining group each
    size_t areas;
    double x, y;  // the largest area's place
  };
  const Case cases[] = {
      {"neck", {neck}, 1, 40, 15},
      {"neck and slot", {neck, slot}, 2, 40, 55},
      {"room", {room}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_factory_job_settings(&g_job_settings, true);
    use_definition();
    int16_t group = 0;
    for (const Outline& o : c.pockets)
      make_item(ITEM_POLYLINE, o, params(CAM_OP_SPIRAL_POCKET, ++group, 3.0));
    ASSERT_EQ(make_nc_program(), 1) << g_make_nc.failure;
    const fs::path out = folder_ / "areas.nc";
    Reading reading;
    std::string error;
    ASSERT_TRUE(read_made_program(out, POCKET_MACHINE_START, &reading, &error)) << error;
    EXPECT_NE(std::count_if(reading.moves.begin(), reading.moves.end(), cuts_below_surface), 0);
    const bool shown = (g_contour_kernel.EngineStatus & ENGINE_STATUS_UNREACHED_AREAS) != 0;
    EXPECT_EQ(shown, c.areas != 0);
    EXPECT_EQ(g_make_nc.unreached_areas.size(), c.areas);
    if (c.areas != 0) {
      const EngineProblemPoint p = g_contour_kernel.ProblemPoint;
      EXPECT_LT(std::hypot(p.x - c.x, p.y - c.y), 2.0) << p.x << "," << p.y;
      // Its box: the narrow part's 20 mm from wall to wall, about its place.
      const UnreachedArea& a = g_make_nc.unreached_areas[0];
      EXPECT_NEAR(a.low_x, c.x - 10, 1.0);
      EXPECT_NEAR(a.high_x, c.x + 10, 1.0);
      EXPECT_LE(a.low_y, c.y);
      EXPECT_GE(a.high_y, c.y);
      EXPECT_LT(a.high_y - a.low_y, 3.0);
    }
    // The Drawing page has shown them; a run that takes the same tool path again (as the NC page
    // does after the 3-D view) points at them again.
    g_contour_kernel.EngineStatus = 0;
    ASSERT_NE(g_lists.slots[LIST_SLOT_TOOL_PATHS].first, nullptr);
    ASSERT_EQ(make_nc_program(), 1) << g_make_nc.failure;
    EXPECT_EQ((g_contour_kernel.EngineStatus & ENGINE_STATUS_UNREACHED_AREAS) != 0, c.areas != 0);
    EXPECT_EQ(g_make_nc.unreached_areas.size(), c.areas);
    clear_tool_path();
    EXPECT_EQ(g_contour_kernel.EngineStatus & ENGINE_STATUS_UNREACHED_AREAS, 0);
    EXPECT_TRUE(g_make_nc.unreached_areas.empty());
    TearDown();
  }
}
