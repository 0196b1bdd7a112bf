// Engraver commands end to end: a job saved here is made into a program by the brenvik-nc tool
// with the factory engraver format, and the program is read by a small reader made from the
// command table (pen up, pen down, 3-D move, pen heights, speeds, extents): every pen-down move
// lies on an item at its depth, the speeds are the feeds in cm/s, and no G word appears. The
// plotter code the NC page makes of the job's G-code program is read by the same reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nc/back_plot.h"
#include "nc/plotter_code.h"
#include "nc/proof_file.h"
#include "store/line_list.h"
#include "tests/cam/engraver_walk.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/segment_distance.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "tests/support/listed_tool_number.h"

namespace {

namespace fs = std::filesystem;

class EngraverReadBack : public NcToolFixture {
 protected:
  // The plotter code of an NC program, made as the NC page makes it: the program back-plotted
  // with the plotter's options and the proof's moves written as engraver commands.
  static std::string plotter_code_of(const fs::path& program) {
    push_list();
    g_lists.current = LineList{};
    std::istringstream lines(file_text(program));
    for (std::string line; std::getline(lines, line);) append_line(line.c_str());
    const LineList text = g_lists.current;
    pop_list();
    std::string code;
    std::vector<ProofRecord> records;
    if (nc_to_proof_file(text.first, PLOTTER_PROOF_OPTIONS) == 1 &&
        read_proof_file(proof_file_path(), &records)) {
      for (const std::string& line : plotter_code_lines(records, "job.nc")) code += line;
    }
    proof_delete_file();
    free_list(text.first);
    return code;
  }
};

TEST_F(EngraverReadBack, PenDownMovesLieOnTheItemsAtTheirDepths) {
  struct Case {
    const char* what;
    bool metric;
    float feed;
    double speed;  // cm/s
  };
  const Case cases[] = {{"inch", false, 30, 1.27}, {"millimetre", true, 600, 1.0}};
  for (const Case& c : cases) {
    SetUp();
    const float u = c.metric ? 25.4f : 1.0f;
    g_job_settings.units = c.metric ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH;
    g_job_settings.post_processor_number = 5;  // the factory engraver format
    CamParams line = centerline_cut(0.02f * u, 0, 1, 10);
    line.finishing.feed = c.feed;
    make_item(ITEM_POLYLINE, {{0, 0}, {2 * u, 0}, {2 * u, 1 * u}}, line);
    make_circle(4 * u, 1 * u, 0.5f * u, line);  // an arc: chords
    CamParams drill = centerline_cut(0.25f * u, 0, 1, 15);
    drill.finishing.feed = c.feed;
    make_drill_pattern(6 * u, 0, 0, 0, 0, 0, drill);
    CamParams after = line;
    after.machining_group = 20;  // the cut after the hole writes its own depth again
    make_item(ITEM_POLYLINE, {{7 * u, 0}, {8 * u, 0}}, after);
    const fs::path job = save_job();
    const fs::path out = folder_ / "job.nc";
    ASSERT_EQ(run_tool(quoted(job) + " " + quoted(out)), 0) << tool_log();
    const std::string program = file_text(out);
    EXPECT_EQ(program.find('G'), std::string::npos) << program;
    const Engraver e = run_engraver(program);
    EXPECT_TRUE(e.unknown.empty()) << c.what << ": " << e.unknown.front();
    ASSERT_FALSE(e.speeds.empty());
    EXPECT_NEAR(e.speeds.front(), c.speed, 1e-4) << c.what;
    EXPECT_EQ(e.holes, 1) << c.what;
    int on_line = 0, on_circle = 0, after_hole = 0;
    for (const Engraver::Cut& cut : e.cuts) {
      for (const auto& [x, y] : {std::pair{cut.x1, cut.y1}, std::pair{cut.x2, cut.y2}}) {
        const double on_l = std::min(segment_distance(x, y, 0, 0, 2 * u, 0),
                                     segment_distance(x, y, 2 * u, 0, 2 * u, u));
        const double on_c = std::fabs(std::hypot(x - 4 * u, y - u) - 0.5 * u);
        const double on_a = segment_distance(x, y, 7 * u, 0, 8 * u, 0);
        EXPECT_LT(std::min({on_l, on_c, on_a}), 0.003 * u) << c.what << " at " << x << "," << y;
        on_line += on_l < 0.003 * u;
        on_circle += on_c < 0.003 * u;
        after_hole += on_a < 0.003 * u;
      }
      EXPECT_NEAR(cut.depth, 0.02 * u, 1e-3 * u) << c.what << " cut at " << cut.x2 << "," << cut.y2;
    }
    EXPECT_GT(on_line, 0);
    EXPECT_GT(on_circle, 8) << "the circle arrives as chords";
    EXPECT_GT(after_hole, 0);
    TearDown();
  }
}

// A pocket round two islands (a circle and a rounded rectangle) cut in depth passes, and a text
// engraved with the same tool at its own feed and depth: the engraver is told every change of
// speed and depth with the cutter out of the work, and the program ends with it out. The arcs
// come as chords that keep at least the arc's distance from the islands and the walls.
TEST_F(EngraverReadBack, ThePenIsUpForEveryChangeAndChordsKeepOffWhatMustStay) {
  struct Case {
    const char* what;
    bool metric;
    uint8_t direction;  // 0 conventional, 1 climb
  };
  const Case cases[] = {{"inch, conventional", false, 0},
                        {"inch, climb", false, 1},
                        {"millimetre, conventional", true, 0},
                        {"millimetre, climb", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const double u = c.metric ? 25.4 : 1.0;
    g_job_settings.units = c.metric ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH;
    g_job_settings.tolerance = static_cast<float>(0.002 * u);
    g_job_settings.post_processor_number = 5;  // the factory engraver format
    // Tool 6 of the factory lists is a flat end mill: 1/8 in, 3 mm.
    const double tool_width = c.metric ? 3.0 : 0.125;
    CamParams pocket;
    pocket.operation = CAM_OP_SPIRAL_POCKET;
    pocket.cut_direction = c.direction;
    pocket.machining_group = 1;
    pocket.rapid_height = static_cast<float>(0.1 * u);
    pocket.finishing.tool_number = test_tool_number(6);
    pocket.finishing.size = pocket.finishing.cut_width = static_cast<float>(tool_width);
    pocket.finishing.cut_depth = static_cast<float>(0.06 * u);
    pocket.finishing.step_down = static_cast<float>(0.03 * u);
    pocket.finishing.stepover_percent = 45;
    pocket.finishing.ramp_angle = 90;
    pocket.finishing.feed = static_cast<float>(30 * u);
    pocket.finishing.plunge_percent = 50;
    pocket.finishing.rpm = 16000;
    CamParams island = pocket;
    island.operation = CAM_OP_ISLAND;
    const float f = static_cast<float>(u);
    make_filleted_rectangle(0, 0, 6 * f, 4 * f, 0.5f * f, pocket);
    make_circle(1.5f * f, 2 * f, 0.6f * f, island);
    make_filleted_rectangle(3.5f * f, 1.2f * f, 5 * f, 2.8f * f, 0.3f * f, island);
    // The text: the same tool, another feed and depth.
    DrawingItem* text = new_text_item();
    set_line_text("AB", text);
    text = g_lists.current.last;
    text->state = ITEM_FLAG_SELECTED;
    set_item_id(text, ++last_id_);
    CamParams engraved = pocket;
    engraved.operation = CAM_OP_CENTERLINE;
    engraved.machining_group = 2;
    engraved.finishing.cut_depth = static_cast<float>(0.01 * u);
    engraved.finishing.step_down = 0;
    engraved.finishing.feed = static_cast<float>(12 * u);
    put_block_cam(item_block(text), engraved);
    TextLayout layout;
    layout.height = layout.entered_height = static_cast<float>(0.5 * u);
    layout.width_factor = 1;
    write_text_layout(layout, block_text_layout(item_block(text)));

    // The engraver format's program, and the plotter code of the G-code program of the same
    // job (whose arcs the conversion flattens without knowing where the material lies).
    const fs::path job = save_job();
    const fs::path out = folder_ / "job.nc";
    ASSERT_EQ(run_tool(quoted(job) + " " + quoted(out)), 0) << tool_log();
    g_job_settings.post_processor_number = 2;
    const fs::path gcode_job = save_job("gcode.job");
    const fs::path gcode = folder_ / "gcode.nc";
    ASSERT_EQ(run_tool(quoted(gcode_job) + " " + quoted(gcode)), 0) << tool_log();
    ASSERT_NE(file_text(gcode).find("G2"), std::string::npos) << "the G-code program has arcs";
    const std::string plotter = plotter_code_of(gcode);
    ASSERT_FALSE(plotter.empty());
    const std::string programs[] = {file_text(out), plotter};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "engraver format" : "plotter code");
      const Engraver e = run_engraver(programs[k]);
      EXPECT_TRUE(e.unknown.empty()) << e.unknown.front();
      EXPECT_TRUE(e.changes_with_pen_down.empty())
          << e.changes_with_pen_down.size() << " changes with the cutter down, the first "
          << e.changes_with_pen_down.front();
      EXPECT_FALSE(e.pen_down) << "the program ends with the cutter in the work";
      EXPECT_GE(e.speeds.size(), 2u) << "the text's own feed";
      // Every pen-down move inside the pocket keeps the tool's radius from the islands and the
      // walls, less the written decimals; the chords of the round island's rings included.
      const double radius = tool_width / 2, slack = 0.0011 * u;
      int pocket_cuts = 0;
      for (const Engraver::Cut& cut : e.cuts) {
        if (cut.depth < 0.02 * u) continue;  // the text's strokes
        ++pocket_cuts;
        for (int k = 0; k <= 8; ++k) {
          const double x = cut.x1 + (cut.x2 - cut.x1) * k / 8, y = cut.y1 + (cut.y2 - cut.y1) * k / 8;
          const double to_circle = std::hypot(x - 1.5 * u, y - 2 * u) - 0.6 * u;
          EXPECT_GE(to_circle, radius - slack) << "into the round island at " << x << "," << y;
          const double wall = std::min({x, y, 6 * u - x, 4 * u - y});
          EXPECT_GE(wall, radius - slack) << "into the wall at " << x << "," << y;
        }
      }
      EXPECT_GT(pocket_cuts, 20);
    }
    TearDown();
  }
}

// The engraver has no word that stops for a tool change: a job of three tools is refused with
// its tools named, and no program is written.
TEST_F(EngraverReadBack, AJobOfSeveralToolsIsRefusedNamingThem) {
  for (const bool metric : {false, true}) {
    SCOPED_TRACE(metric ? "millimetre" : "inch");
    SetUp();
    const float u = metric ? 25.4f : 1.0f;
    g_job_settings.units = metric ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH;
    g_job_settings.post_processor_number = 5;
    for (int16_t tool : {1, 2, 3}) {
      CamParams line = centerline_cut(0.01f * u, 0, tool, static_cast<int16_t>(tool));
      make_item(ITEM_POLYLINE, {{0, tool * u}, {2 * u, tool * u}}, line);
    }
    const fs::path job = save_job();
    const fs::path out = folder_ / "job.nc";
    EXPECT_NE(run_tool(quoted(job) + " " + quoted(out)), 0) << tool_log();
    EXPECT_NE(tool_log().find("tools 1, 2 and 3"), std::string::npos) << tool_log();
    EXPECT_FALSE(fs::exists(out)) << file_text(out);
    TearDown();
  }
}

}  // namespace
