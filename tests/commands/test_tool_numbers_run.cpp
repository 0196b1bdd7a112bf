// End to end: a tool number given on the Drawing page brings its tool's data from the tool list.
// The whole program, headless, opens a millimetre job, changes many items' tools through Edit >
// Change many items > Tools, speeds and feeds (the number alone, the number and a feed, a number
// the list lacks), or makes circles drill points of a listed drill; the job is saved, and the NC
// tool's program of it is read back by the outside G-code reader: the T word, the tool's offset
// from the wall, the feed and the speed are those of the listed tool.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/commands/tool_number_steps.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_folder.h"
#include "tests/support/listed_tool_number.h"

namespace fs = std::filesystem;

namespace {

// The factory millimetre tool list: tool 6 a 3 mm end mill (800 mm/min, 16000 rpm), tool 7 a
// 6 mm end mill (1000 mm/min, 12000 rpm), tool 10 a 3 mm drill (150 mm/min, 3000 rpm).
struct ListedTool {
  int number;
  double diameter, feed;
  int rpm;
};
constexpr ListedTool MILL_3{6, 3.0, 800, 16000};
constexpr ListedTool MILL_6{7, 6.0, 1000, 12000};
constexpr ListedTool DRILL_3{10, 3.0, 150, 3000};

// The pocket: 60 x 40 mm with 5 mm fillets, cut 1 mm deep.
constexpr double POCKET_W = 60, POCKET_H = 40, DEPTH = 1;

struct Case {
  const char* what;
  bool pocket;                           // the pocket, else a circle to become a drill point
  std::string steps;                     // after the job is open
  ListedTool tool;                       // the tool the program cuts with
  double feed;                           // its feed in the program
  const char* word;                      // a text the screen showed on the way, or ""
};

class ToolNumbersRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  ToolNumbersRun() : PageScriptFixture("brenvik-tool-numbers") {}

  CamToolBlock listed_block(const ListedTool& t) const {
    CamToolBlock b;
    b.tool_number = test_tool_number(static_cast<int16_t>(t.number));
    b.shape = TOOL_SHAPE_FLAT;
    b.size = b.cut_width = static_cast<float>(t.diameter);
    b.cut_depth = static_cast<float>(DEPTH);
    b.stepover_percent = 40;
    b.ramp_angle = 90;
    b.plunge_percent = 30;
    b.feed = static_cast<float>(t.feed);
    b.rpm = t.rpm;
    return b;
  }

  void write_job(bool pocket) {
    set_up_make_nc();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.01f;
    const CamParams p = one_tool_cut(pocket ? CAM_OP_SPIRAL_POCKET : CAM_OP_CENTERLINE, 1, 2,
                                     listed_block(MILL_3));
    DrawingItem* item = pocket ? make_filleted_rectangle(0, 0, POCKET_W, POCKET_H, 5, p)
                               : make_circle(30, 20, 2, p);
    set_item_flags(item, ITEM_FLAG_SELECTED);
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }

  // The machining blocks of the saved job's items.
  std::vector<CamParams> saved_blocks() {
    std::vector<CamParams> out;
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      CamParams p;
      if (item_type(item) != 0 && !item->extra.empty() && get_block_cam(item_block(item), &p))
        out.push_back(p);
    }
    free_current_list();
    pop_list();
    return out;
  }
};

const Case CASES[] = {
    {"the tool number only", true, std::string(TO_TOOL_CHANGE) + "type 7\nkey Enter\nwait 200\n" + to_ok(),
     MILL_6, MILL_6.feed, ""},
    // The feed row is seven rows below the tool number (size and tip wait for a shape).
    {"the tool number and a feed", true,
     std::string(TO_TOOL_CHANGE) + "type 7\nkey Enter\nwait 200\n" +
         "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
         "type 700\nkey Enter\nwait 200\n" + to_ok(),
     MILL_6, 700, ""},
    {"a tool number the list lacks", true,
     std::string(TO_TOOL_CHANGE) + "type 99\nkey Enter\nwait 300\ndump refused\nkey Enter\nwait 200\n" +
         to_ok(),
     MILL_3, MILL_3.feed, "Tool 99 is not"},
    {"circles to drill points of a listed drill", false, circles_to_drill_points_of(10), DRILL_3,
     DRILL_3.feed, ""},
};

TEST_F(ToolNumbersRun, AToolNumberBringsTheListedToolIntoTheProgram) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    write_job(c.pocket);
    const std::string script = open_sample_job() + "click 440 30\nwait 300\n" + c.steps +
                               "dump changed\nkey Ctrl+S\nwait 1500\nclose\n";
    ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt") << read(folder_ / "changed.txt");
    if (c.word[0] != '\0') {
      EXPECT_NE(read(folder_ / "refused.txt").find(c.word), std::string::npos)
          << read(folder_ / "refused.txt");
    }

    // The saved job: the listed tool's data under its number; the empty roughing block stays
    // empty.
    const std::vector<CamParams> blocks = saved_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const CamToolBlock& t = blocks[0].finishing;
    EXPECT_EQ(t.tool_number, c.tool.number);
    EXPECT_FLOAT_EQ(t.size, static_cast<float>(c.tool.diameter));
    EXPECT_FLOAT_EQ(t.feed, static_cast<float>(c.feed));
    EXPECT_EQ(t.rpm, c.tool.rpm);
    EXPECT_EQ(blocks[0].roughing.tool_number, 0);
    EXPECT_EQ(blocks[0].roughing.size, 0.0f);
    EXPECT_EQ(blocks[0].roughing.feed, 0.0f);

    // The program, read back.
    const fs::path program = folder_ / "sample.nc";
    ASSERT_EQ(run_nc_tool(folder_ / "jobs" / "sample.job", program), 0) << read(folder_ / "tool.log");
    Reading r;
    std::string error;
    ASSERT_TRUE(read_program(program, "0,0,5", &r, &error)) << error;
    EXPECT_EQ(r.tools, std::vector<int>{c.tool.number}) << read(program);
    const std::string text = read(program);
    EXPECT_NE(text.find("S" + std::to_string(c.tool.rpm)), std::string::npos) << text;
    EXPECT_EQ(text.find("F0\n"), std::string::npos) << text;
    if (c.pocket) {
      // Every cut keeps the listed tool's radius from the walls, and the finishing pass runs
      // at it: the offset of the listed diameter.
      double nearest = 1e9;
      int cuts = 0;
      for (const ReadMove& m : r.moves) {
        if (m.z1 >= 0 || m.z2 >= 0 || !moves_sideways(m)) continue;
        ++cuts;
        EXPECT_NEAR(m.feed, c.feed, 1e-6) << "line " << m.line;
        for (const auto& [x, y] : points_along(m, 0.5)) {
          const double wall = std::min({x, y, POCKET_W - x, POCKET_H - y});
          nearest = std::min(nearest, wall);
        }
      }
      EXPECT_GT(cuts, 0);
      EXPECT_NEAR(nearest, c.tool.diameter / 2, 0.02) << text;
    } else {
      ASSERT_EQ(r.drills.size(), 1u) << text;
      EXPECT_NEAR(r.drills[0].x, 30, 1e-3);
      EXPECT_NEAR(r.drills[0].y, 20, 1e-3);
      EXPECT_NEAR(r.drills[0].feed, c.feed, 1e-6) << text;
    }
  }
}

}  // namespace
