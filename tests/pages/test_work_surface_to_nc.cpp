// End to end: the whole program, headless, opens a job with one engraved line, sets the work
// surface on the Job setup page to the outside of a cylinder with the drawing wrapped onto it,
// and saves. The NC tool's program of the saved job, read back by the outside G-code reader,
// cuts every point at the engraving depth below the cylinder, as computed here.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "job/job_file.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr float DEPTH = 0.05f;
constexpr float RAPID_HEIGHT = 0.1f;
constexpr double RADIUS = 2.0;
constexpr float LINE_X = 0.5f;
constexpr float LINE_HALF = 1.2f;  // the line runs across the axis from -1.2 to 1.2
// The program's four decimals, and the surface's chords within the job's tolerance.
constexpr double WRITTEN = 0.0001;

class WorkSurfaceToNc : public PageScriptFixture, protected MakeNcJob {
 protected:
  WorkSurfaceToNc() : PageScriptFixture("brenvik-surface-nc") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    CamParams p = centerline_cut(DEPTH, 0, 1, 10);
    p.rapid_height = RAPID_HEIGHT;
    make_item(ITEM_POLYLINE, {{LINE_X, -LINE_HALF}, {LINE_X, LINE_HALF}}, p);
    g_job_settings.item_id_counter = 1;
    reset_layers();
    EXPECT_EQ(write_job_to_path(job_path().string()), 0);
    tear_down_make_nc();
  }
  fs::path job_path() const { return folder_ / "jobs" / "ring.job"; }
};

TEST_F(WorkSurfaceToNc, ALineWrappedOntoACylinderIsCutAtItsDepthBelowTheSurface) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  // Open the job on the Drawing page, then the Job setup page by its tab.
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype ring.job\nkey Enter\nwait 300\n";
  script += "move 5 600\nwait 100\nclick 210 36\nwait 300\n";
  // The surface menu's second row, second cell: the cylinder; cut on its outside, its radius,
  // and five rows down the drawing wrapped onto it.
  script += "key Down\nkey Enter\nwait 200\nkey Down\nkey Right\nkey Enter\nwait 300\n";
  script += "key Down\ntype o\nwait 100\nkey Down\nkey Delete\ntype 2\nkey Enter\nwait 100\n";
  script += "key Down\nkey Down\nkey Down\nkey Down\nkey Down\ntype y\nwait 100\ndump set\n";
  script += "key Ctrl+S\nwait 1500\ndump saved\nclose\n";
  ASSERT_EQ(run_headless_script(folder_ / "jobs", folder_ / "program", folder_, script,
                                "--size 1280x1024"),
            0)
      << read(folder_ / "stderr.txt");
  const std::string set = read(folder_ / "set.txt");

  // The saved job holds the surface as set on the page.
  ASSERT_EQ(read_job_file(job_path().string(), nullptr), 0) << set;
  free_current_list();
  ASSERT_EQ(g_job_settings.surface_code, 4) << set;
  ASSERT_EQ(g_job_settings.surface_side, 1) << set;
  ASSERT_FLOAT_EQ(g_job_settings.surface_radius, static_cast<float>(RADIUS)) << set;
  ASSERT_EQ(g_job_settings.surface_yes_no, 1) << set;
  ASSERT_EQ(g_job_settings.surface_choice, 0) << "the axis runs along X\n" << set;
  ASSERT_FLOAT_EQ(g_job_settings.surface_length_2, 0.0f) << "the axis lies at Y = 0\n" << set;

  const fs::path out = folder_ / "ring.nc";
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job_path().string() +
                              "' '" + out.string() + "' > '" + (folder_ / "tool.log").string() +
                              "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read(folder_ / "tool.log");
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(out, "0,0,1", &reading, &error)) << error;
  ASSERT_TRUE(reading.orphans.empty()) << reading.orphans.front();

  // Wrapped, a drawing point at distance d across the axis lands at R sin(d / R), and the
  // cylinder's outside lies R - sqrt(R^2 - y^2) below its top there.
  const double farthest = RADIUS * std::sin(LINE_HALF / RADIUS);
  double low_y = 1e9, high_y = -1e9;
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    const bool moves_xy = std::hypot(m.x2 - m.x1, m.y2 - m.y1) > 1e-9;
    if (m.motion == "G0") {
      if (moves_xy) {
        EXPECT_GE(std::min(m.z1, m.z2), 0.0) << "a rapid across the work, line " << m.line;
      }
      continue;
    }
    if (std::max(m.z1, m.z2) >= 0.0) continue;  // a lift above the work
    // A plunge starts above the surface: only where it ends is a cut.
    std::vector<std::tuple<double, double, double>> ends = {{m.x2, m.y2, m.z2}};
    if (moves_xy) ends.emplace_back(m.x1, m.y1, m.z1);
    for (const auto& [x, y, z] : ends) {
      EXPECT_NEAR(x, LINE_X, WRITTEN) << "line " << m.line;
      const double below = RADIUS - std::sqrt(RADIUS * RADIUS - y * y);
      EXPECT_NEAR(z, -DEPTH - below, 2 * WRITTEN) << "y " << y << ", line " << m.line;
      low_y = std::min(low_y, y);
      high_y = std::max(high_y, y);
    }
    ++cuts;
  }
  EXPECT_GE(cuts, 2) << "the wrapped line is cut in pieces that follow the surface\n" << read(out);
  EXPECT_NEAR(low_y, -farthest, 2 * WRITTEN) << read(out);
  EXPECT_NEAR(high_y, farthest, 2 * WRITTEN) << read(out);
}

// The NC program page does not open when the run stops at a surface that is not set up (a
// sloping one with no slope): the keys typed at once for the page go to nothing else, and the
// screen says which went.
TEST_F(WorkSurfaceToNc, KeysTypedForAPageThatDidNotOpenAreSaid) {
  ASSERT_EQ(read_job_file(job_path().string(), nullptr), 0);
  g_job_settings.surface_code = 2;
  g_job_settings.surface_flag = 2;
  g_job_settings.surface_angle = 0;
  ASSERT_EQ(write_job_to_path(job_path().string()), 0);
  free_current_list();
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype ring.job\nkey Enter\nwait 300\n";
  // The NC program's tab, and the keys typed at once after it.
  script += "click 650 31\ntype G0X\nwait 300\ndump told\nkey Esc\nwait 300\nclose\n";
  const int status = run(script);
  EXPECT_TRUE(ended_by_itself(status)) << read(folder_ / "stderr.txt");
  const std::string told = read(folder_ / "told.txt");
  EXPECT_NE(told.find("did not open"), std::string::npos) << told;
  EXPECT_NE(told.find("Set aside: G0X"), std::string::npos) << told;
}

}  // namespace
