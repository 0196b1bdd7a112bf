// End to end: a millimetre user of a fresh program copy. The whole program, headless, starts
// without preferences (the inch factory defaults), the user sets Preferences > Units to Metric,
// draws a circle, types a text on the Engraving list and saves the job; then the program starts
// again with those preferences and the user does the same. Each saved job, and the NC tool's
// program of it read back by the outside G-code reader, has the millimetre factory defaults:
// rapid height 1 mm, the 60-degree V-bit of the millimetre tool list cutting 0.6 mm wide
// (0.433 mm deep) at 400 mm/min and 18000 rpm in passes of 0.25 mm, a text 5 mm high.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"
#include "text/text_layout.h"

namespace fs = std::filesystem;

namespace {

constexpr double METRIC_RAPID_HEIGHT = 1.0, METRIC_DEPTH = 0.433, STEP_DOWN = 0.25, FEED = 400, PLUNGE = 160;
constexpr int RPM = 18000;
constexpr double TEXT_HEIGHT = 5.0;

// Preferences from the File menu; its Units row clicked and M chosen; its OK.
constexpr char METRIC_PREFERENCES[] =
    "move 5 400\nwait 200\nclick 48 70\nwait 300\nclick 60 490\nwait 500\n"
    "click 480 564\nwait 300\ntype m\nwait 300\nclick 478 156\nwait 500\n";
// The Draw menu's Circle: centre (12, 7), radius 4.5; then the Engraving list, where typing
// makes a text, and back to the Drawing page.
constexpr char CIRCLE_AND_TEXT[] =
    "key Alt+D\nwait 200\ntype c\nwait 300\n"
    "type 12\nkey Down\nwait 100\ntype 7\nkey Down\nwait 100\ntype 4.5\nkey Down\nwait 100\n"
    "key Escape\nwait 100\nkey Up\nwait 100\nkey Enter\nwait 300\nkey Escape\nwait 300\n"
    "click 300 30\nwait 500\ntype AB\nwait 200\nkey Enter\nwait 300\nclick 445 30\nwait 500\n";

// Ctrl+S on a new job opens the Save as box: the name typed, Enter.
std::string save_as(const std::string& name) {
  return "key Ctrl+S\nwait 500\nkey Tab\ntype " + name + "\nkey Enter\nwait 1500\nclose\n";
}

class MetricDefaultsRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  MetricDefaultsRun() : PageScriptFixture("brenvik-metric-defaults") {}

  // The saved job: its units, and each item's machining block and (for a text) layout.
  void check_job(const fs::path& job) {
    push_list();
    clear_current_list();
    ASSERT_EQ(load_job_file(job.string(), nullptr), 0);
    EXPECT_EQ(g_job_settings.units, JOB_UNITS_MILLIMETRE);
    int circles = 0, texts = 0;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      CamParams p;
      if (item_type(item) == 0 || item->extra.empty() || !get_block_cam(item_block(item), &p))
        continue;
      SCOPED_TRACE(item_type(item) == ITEM_TEXT ? "the text" : "the circle");
      circles += item_type(item) == ITEM_CIRCLE;
      EXPECT_NEAR(p.rapid_height, METRIC_RAPID_HEIGHT, 1e-5);
      EXPECT_NEAR(p.finishing.cut_depth, METRIC_DEPTH, 1e-3);
      EXPECT_NEAR(p.finishing.step_down, STEP_DOWN, 1e-5);
      EXPECT_NEAR(p.finishing.feed, FEED, 1e-3);
      EXPECT_EQ(p.finishing.rpm, RPM);
      if (item_type(item) == ITEM_TEXT) {
        ++texts;
        TextLayout l;
        read_text_layout(block_text_layout(item_block(item)), &l);
        EXPECT_NEAR(l.height, TEXT_HEIGHT, 1e-4);
      }
    }
    free_current_list();
    pop_list();
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(texts, 1);
  }

  // The program: rapids at the rapid height, plunges at the plunge feed in passes down to the
  // depth, cuts at the feed, the speed stated.
  void check_program(const fs::path& job) {
    const fs::path program = folder_ / "metric.nc";
    ASSERT_EQ(run_nc_tool(job, program), 0) << read(folder_ / "tool.log");
    Reading r;
    std::string error;
    ASSERT_TRUE(read_program(program, "0,0,5", &r, &error)) << error;
    const std::string text = read(program);
    EXPECT_NE(text.find("S" + std::to_string(RPM)), std::string::npos) << text;
    double lowest = 0;
    int rapids = 0, plunges = 0, cuts = 0;
    for (const ReadMove& m : r.moves) {
      lowest = std::min(lowest, m.z2);
      if (m.motion == "G0" && moves_sideways(m)) {
        ++rapids;
        EXPECT_NEAR(m.z1, METRIC_RAPID_HEIGHT, 1e-6) << "line " << m.line;
      } else if (m.motion != "G0" && m.z2 < m.z1 - 1e-6) {
        ++plunges;
        EXPECT_NEAR(m.feed, PLUNGE, 1e-6) << "line " << m.line;
        EXPECT_GE(m.z2, -METRIC_DEPTH - 1e-3);
        EXPECT_GE(m.z1 - m.z2, 0.0);
      } else if (m.motion != "G0" && m.z1 < 0 && moves_sideways(m)) {
        ++cuts;
        EXPECT_NEAR(m.feed, FEED, 1e-6) << "line " << m.line;
      }
    }
    EXPECT_NEAR(lowest, -METRIC_DEPTH, 1e-3) << text;
    EXPECT_GT(rapids, 0);
    EXPECT_GT(plunges, 0);
    EXPECT_GT(cuts, 0);
  }
};

TEST_F(MetricDefaultsRun, AMillimetreUserGetsTheMillimetreDefaultsAndKeepsThemAfterARestart) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  // A fresh copy, made metric in Preferences.
  ASSERT_EQ(run(METRIC_PREFERENCES + std::string(CIRCLE_AND_TEXT) + save_as("first")), 0)
      << read(folder_ / "stderr.txt");
  {
    SCOPED_TRACE("the first run");
    check_job(folder_ / "jobs" / "first.job");
    check_program(folder_ / "jobs" / "first.job");
  }
  // The program again, its metric preferences read at the start.
  ASSERT_TRUE(fs::exists(folder_ / "program" / "KR_INIT_t.KR5"));
  ASSERT_EQ(run(CIRCLE_AND_TEXT + save_as("again")), 0) << read(folder_ / "stderr.txt");
  {
    SCOPED_TRACE("after a restart");
    check_job(folder_ / "jobs" / "again.job");
    check_program(folder_ / "jobs" / "again.job");
  }
}

}  // namespace
