// End to end: a pocket whose two rooms are joined by a neck narrower than its tool (and one with a
// keyhole's slot as well), opened in the whole program, headless, and made into its NC program
// from the NC program tab. The run's warning names each area the tool cannot reach with its size
// and place, the program is made all the same (saved from the page and read back by the outside
// G-code reader: both rooms cut, the narrow parts not entered), and the Drawing page, when the
// user comes back to it, names the largest area and shows the areas: the view closes in on the
// whole neck, whose walls stand far apart on the screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "platform/surface.h"
#include "records/job_settings.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/png_surface.h"

namespace fs = std::filesystem;

namespace {

constexpr double TOOL = 3.0, DEPTH = 2.0;
// The neck: 2 mm wide from x 30 to 50 about y 15, between rooms of 30 by 30.
constexpr double NECK_X = 40, NECK_Y = 15;

// The tabs of the runner's 1024 x 768 screen: Drawing at x = 440, NC program at 650 (y = 30).
constexpr char NECK_RUN_SCRIPT[] = R"(move 5 400
key Ctrl+O
wait 100
type neck.job
key Enter
wait 300
png fitted
click 650 30
wait 300
dump warned
key Enter
wait 300
dump nc-page
key Ctrl+S
wait 100
key Tab
key Enter
wait 300
click 440 30
wait 300
dump drawing
key Enter
wait 300
png shown
close
)";

class AreasLeftStandingRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  AreasLeftStandingRun() : PageScriptFixture("brenvik-areas-left-standing") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
  }
  void TearDown() override {
    tear_down_make_nc();
    PageScriptFixture::TearDown();
  }

  static CamParams pocket() {
    const float depth = static_cast<float>(DEPTH);
    return one_tool_cut(CAM_OP_SPIRAL_POCKET, 1, 5.0f,
                        flat_cut(1, static_cast<float>(TOOL), depth, depth, 500.0f));
  }

  // The wall rows of the column at x about the row y: the first pixel unlike the one at (x, y)
  // above it and below it; -1 where none is found in the drawing area.
  void walls_about(const Surface& s, int x, int y, int* above, int* below) const {
    const uint32_t inside = s.pixels[static_cast<size_t>(y) * s.width + x];
    *above = *below = -1;
    for (int r = y - 1; r > g_view.area_top && *above < 0; --r)
      if (s.pixels[static_cast<size_t>(r) * s.width + x] != inside) *above = r;
    for (int r = y + 1; r < g_view.area_bottom && *below < 0; ++r)
      if (s.pixels[static_cast<size_t>(r) * s.width + x] != inside) *below = r;
  }
  // The same along the row y about x: the first pixel unlike (x, y) to its left and its right.
  void walls_along(const Surface& s, int x, int y, int* left, int* right) const {
    const size_t at = static_cast<size_t>(y) * s.width;
    const uint32_t inside = s.pixels[at + x];
    *left = *right = -1;
    for (int c = x - 1; c >= 0 && *left < 0; --c)
      if (s.pixels[at + c] != inside) *left = c;
    for (int c = x + 1; c < g_view.area_width && *right < 0; ++c)
      if (s.pixels[at + c] != inside) *right = c;
  }
};

// The distance from (x, y) to the nearest wall of a closed outline.
double wall_distance(const std::vector<CamNode>& outline, double x, double y) {
  double nearest = 1e300;
  for (size_t k = 0; k + 1 < outline.size(); ++k) {
    const double ax = outline[k].x, ay = outline[k].y;
    const double dx = outline[k + 1].x - ax, dy = outline[k + 1].y - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return nearest;
}

TEST_F(AreasLeftStandingRun, NarrowPartsAreNamedTheProgramMadeAndTheDrawingPageShowsThem) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  struct Case {
    const char* name;
    std::vector<CamNode> outline;
    size_t areas;
    double largest_area, largest_x, largest_y;
    const char* named;  // the Drawing page's words for the count
  };
  const Case cases[] = {
      {"neck",
       {{0, 0}, {30, 0}, {30, 14}, {50, 14}, {50, 0}, {80, 0}, {80, 30}, {50, 30}, {50, 16},
        {30, 16}, {30, 30}, {0, 30}, {0, 0}},
       1, 40, NECK_X, NECK_Y, "cannot reach an area"},
      // A slot 2.5 mm wide and 20 long off the right room's wall, the larger area.
      {"neck and keyhole",
       {{0, 0}, {30, 0}, {30, 14}, {50, 14}, {50, 0}, {80, 0}, {80, 13.75f}, {100, 13.75f},
        {100, 16.25f}, {80, 16.25f}, {80, 30}, {50, 30}, {50, 16}, {30, 16}, {30, 30}, {0, 30},
        {0, 0}},
       2, 50, 90, 15, "leaves 2 areas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tear_down_make_nc();
    set_up_make_nc();
    set_factory_job_settings(&g_job_settings, true);
    g_job_settings.post_processor_number = 1;
    make_item(ITEM_POLYLINE, c.outline, pocket());
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "neck.job").string()), 0);
    fs::remove(folder_ / "jobs" / "neck.NC");
    ASSERT_EQ(run(NECK_RUN_SCRIPT), 0) << read(folder_ / "stderr.txt");

    // The run's warning: each area with its size and place (the pointer the run's box leaves on
    // the screen may stand over a digit of X; the Drawing page gives the place as well).
    const std::string warned = read(folder_ / "warned.txt");
    const std::string head = "cannot reach " + std::to_string(c.areas) + " area";
    ASSERT_NE(warned.find(head), std::string::npos) << warned;
    size_t lines = 0;
    double largest = 0;
    for (size_t at = warned.find("about "); at != std::string::npos;
         at = warned.find("about ", at + 1)) {
      double area = 0, y = 0;
      ASSERT_EQ(std::sscanf(warned.c_str() + at, "about %lf sq mm around X", &area), 1) << warned;
      const size_t y_at = warned.find(" Y ", at);
      ASSERT_NE(y_at, std::string::npos) << warned;
      ASSERT_EQ(std::sscanf(warned.c_str() + y_at, " Y %lf", &y), 1) << warned;
      EXPECT_NEAR(y, NECK_Y, 1.0) << warned;
      largest = std::max(largest, area);
      ++lines;
    }
    EXPECT_EQ(lines, c.areas) << warned;
    EXPECT_NEAR(largest, c.largest_area, 0.2 * c.largest_area) << warned;

    // The program all the same, saved from the page: both rooms cut to depth, the tool's disc
    // inside the walls everywhere (so in neither narrow part).
    const fs::path saved = folder_ / "jobs" / "neck.NC";
    ASSERT_TRUE(fs::exists(saved)) << read(folder_ / "nc-page.txt");
    Reading reading;
    ASSERT_TRUE(read_program(saved, "0,0,10", &reading, &why)) << why;
    bool left_room = false, right_room = false;
    double lowest = 0;
    for (const ReadMove& m : reading.moves) {
      if (m.motion == "G0" || std::min(m.z1, m.z2) > -1e-6) continue;
      lowest = std::min(lowest, m.z2);
      for (const auto& [px, py] : points_along(m, 0.25)) {
        left_room = left_room || px < 30;
        right_room = right_room || px > 50;
        EXPECT_GE(wall_distance(c.outline, px, py), TOOL / 2 - 0.01)
            << "a cut into the wall at " << px << "," << py << ", line " << m.line;
      }
    }
    EXPECT_TRUE(left_room && right_room);
    EXPECT_NEAR(lowest, -DEPTH, 1e-3);

    // Back on the Drawing page: the largest area named with its place, then shown.
    const std::string drawing = read(folder_ / "drawing.txt");
    EXPECT_NE(drawing.find(c.named), std::string::npos) << drawing;
    // The place, wherever the box's lines break ("X40.000, Y15.000").
    std::smatch place;
    ASSERT_TRUE(std::regex_search(drawing, place, std::regex("X(-?[0-9.]+), Y(-?[0-9.]+)")))
        << drawing;
    EXPECT_LT(std::hypot(std::stod(place[1]) - c.largest_x, std::stod(place[2]) - c.largest_y), 2.0)
        << drawing;
    if (c.areas != 1) continue;

    Surface fitted, shown;
    ASSERT_TRUE(load_png_surface(folder_ / "fitted.png", &fitted));
    ASSERT_TRUE(load_png_surface(folder_ / "shown.png", &shown));
    // The neck's middle in the fitted view, and the middle of the drawing area where the shown
    // view puts it (a little off the pointer that rests on it).
    fit_view_to_job({0, 0}, {80, 30});
    int fx = 0, fy = 0;
    pixel_of({static_cast<float>(NECK_X) + 1.0f, static_cast<float>(NECK_Y)}, &fx, &fy);
    const int sx = g_view.area_width / 2 + 40, sy = (g_view.area_top + g_view.area_bottom) / 2;
    int fitted_above = 0, fitted_below = 0, shown_above = 0, shown_below = 0;
    walls_about(fitted, fx, fy, &fitted_above, &fitted_below);
    walls_about(shown, sx, sy, &shown_above, &shown_below);
    ASSERT_GT(fitted_above, 0);
    ASSERT_GT(fitted_below, 0);
    ASSERT_GT(shown_above, 0) << "see " << (folder_ / "shown.png").string();
    ASSERT_GT(shown_below, 0) << "see " << (folder_ / "shown.png").string();
    const int fitted_gap = fitted_below - fitted_above, shown_gap = shown_below - shown_above;
    EXPECT_LT(fitted_gap, 40);
    EXPECT_GT(shown_gap, 3 * fitted_gap) << "see " << (folder_ / "shown.png").string();
    // The whole neck stands in the view: a millimetre above it, the rooms' walls at both of its
    // ends, 20 mm apart.
    const double per_mm = shown_gap / 2.0;
    const int row = shown_above - static_cast<int>(std::lround(per_mm));
    int left = -1, right = -1;
    walls_along(shown, sx, row, &left, &right);
    ASSERT_GT(left, 0) << "see " << (folder_ / "shown.png").string();
    ASSERT_GT(right, 0) << "see " << (folder_ / "shown.png").string();
    EXPECT_NEAR((right - left) / per_mm, 20.0, 1.0) << "see " << (folder_ / "shown.png").string();
  }
}

}  // namespace
