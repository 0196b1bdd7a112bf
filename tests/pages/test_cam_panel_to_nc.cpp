// End to end: the whole program, headless, opens a job, edits a circle's cutting depth and tool
// number in the machining rows of its panel and saves; the job read back holds them, and the NC
// tool's program, read by the outside G-code reader, cuts to the new depth with the path the new
// tool, a V-bit of the tool list, cuts there.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "cam/machining_block.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/cam/drill_form_script.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr float RADIUS = 5.0f;
constexpr float V_BIT_90 = 1.5707964f;
constexpr float V_BIT_30 = 0.5235988f;
constexpr float V_BIT_30_TIP = 0.005f;
constexpr float OLD_DEPTH = 0.05f;
constexpr float NEW_DEPTH = 0.1f;

class CamPanelToNc : public PageScriptFixture, protected MakeNcJob {
 protected:
  CamPanelToNc() : PageScriptFixture("brenvik-cam-panel-nc") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    // A circle cut inside by a 90 degree V-bit: the path runs half the cutting width in.
    CamParams p = centerline_cut(OLD_DEPTH, 0, 1, 10);
    p.operation = CAM_OP_CONTOUR_INSIDE;
    p.machining_order = 1;
    p.finishing.shape = TOOL_SHAPE_TAPERED;
    p.finishing.size = V_BIT_90;
    p.finishing.cut_width = cut_width_from_depth(OLD_DEPTH, TOOL_SHAPE_TAPERED, V_BIT_90, 0);
    make_circle(0, 0, RADIUS, p);
    g_job_settings.item_id_counter = 1;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }
  // The keys that open the sample job and, with the pointer on its circle, the circle's
  // machining panel (e).
  static std::string open_the_circles_panel() {
    ViewState& v = g_view;
    v.extent_min_x = v.extent_min_y = -RADIUS;
    v.extent_max_x = v.extent_max_y = RADIUS;
    set_view_to_extents();
    zoom_by(0.85f);
    pan_to_window(0);
    int x = 0, y = 0;
    pixel_of({RADIUS, 0.0f}, &x, &y);
    return "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\nmove " +
           std::to_string(x) + " " + std::to_string(y) + "\nwait 300\nkey e\nwait 300\n";
  }
};

TEST_F(CamPanelToNc, ADepthAndToolTypedInThePanelReachTheProgram) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  std::string script = open_the_circles_panel();
  // The pointer on the circle, e opens its page; ten open rows down is the cutting depth, two
  // more (past the width, which a contour does not take) the finishing tool. A typed value goes
  // on after the value shown: that is cleared first.
  for (int k = 0; k < 10; ++k) script += "key Down\n";
  for (int k = 0; k < 8; ++k) script += "key Backspace\n";
  script += "type 0.1\nkey Down\nwait 100\nkey Down\nwait 100\n";
  // Esc leaves the panel for the page's menu, which a second Esc closes.
  script += "key Backspace\nkey Backspace\ntype 3\nkey Up\nwait 100\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  script += "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");

  // Tool 3 of the factory list is a 30 degree V-bit with a 0.005" tip: typed, it brings its own
  // shape, and the width is the one it cuts at the new depth.
  const float new_width = cut_width_from_depth(NEW_DEPTH, TOOL_SHAPE_TAPERED, V_BIT_30, V_BIT_30_TIP);
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
  int circles = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item->extra.empty() || item_type(item) != ITEM_CIRCLE) continue;
    ++circles;
    CamParams p;
    ASSERT_TRUE(get_block_cam(item_block(item), &p));
    EXPECT_FLOAT_EQ(p.finishing.cut_depth, NEW_DEPTH);
    EXPECT_NEAR(p.finishing.cut_width, new_width, 1e-6);
    EXPECT_EQ(p.finishing.tool_number, 3);
  }
  free_current_list();
  pop_list();
  ASSERT_EQ(circles, 1);

  const fs::path out = folder_ / "sample.nc";
  ASSERT_EQ(run_nc_tool(folder_ / "jobs" / "sample.job", out), 0) << read(folder_ / "tool.log");
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(out, "0,0,0.1", &reading, &error)) << error;
  int cuts = 0;
  double deepest = 0;
  for (const ReadMove& m : reading.moves) {
    deepest = std::min({deepest, m.z1, m.z2});
    if (m.z1 >= 0.0 || m.z2 >= 0.0 || m.z1 != m.z2) continue;  // not a cut at one depth
    EXPECT_NEAR(std::hypot(m.x2, m.y2), RADIUS - new_width / 2, 1e-3) << m.line;
    ++cuts;
  }
  EXPECT_GE(cuts, 1) << read(out);
  EXPECT_NEAR(deepest, -NEW_DEPTH, 1e-4) << read(out);
  ASSERT_FALSE(reading.tools.empty()) << read(out);
  EXPECT_EQ(reading.tools.front(), 3) << read(out);
}

// A tool number typed over the finishing tool row of the panel: the first digit starts a new
// number (2 over tool 1 is tool 2, not 12); a number no listed tool has (99) is refused with a message
// and the row keeps its tool; a listed number brings that tool's own data, so the program cuts,
// offsets and feeds as that tool: the 1/4" flat end mill, tool 7 of the factory list.
TEST_F(CamPanelToNc, ATypedToolNumberBringsTheListedToolOrIsRefused) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  std::string script = open_the_circles_panel();
  for (int k = 0; k < 12; ++k) script += "key Down\n";
  script += "type 2\nkey Down\nwait 100\nkey Up\nwait 100\ndump two\n";
  // The message is read with the pointer off it: the cell under the pointer reads as no letter.
  script += "type 99\nkey Down\nwait 100\nmove 300 600\nwait 100\ndump refused\nkey Enter\nwait 100\n";
  script += "type 7\nkey Up\nwait 100\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  script += "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  const std::string two = read(folder_ / "two.txt");
  EXPECT_NE(two.find("Finishing: 2 "), std::string::npos) << two;
  // Read up to the middle of the box: the cell under the pointer, which stands there, reads as
  // no letter.
  EXPECT_NE(read(folder_ / "refused.txt").find("Tool 99 is not"),
            std::string::npos)
      << read(folder_ / "refused.txt");

  constexpr float END_MILL = 0.25f;
  constexpr float END_MILL_FEED = 40.0f;
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
  CamParams p;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (!item->extra.empty() && item_type(item) == ITEM_CIRCLE) {
      EXPECT_TRUE(get_block_cam(item_block(item), &p));
    }
  }
  free_current_list();
  pop_list();
  EXPECT_EQ(p.finishing.tool_number, 7);
  EXPECT_EQ(p.finishing.shape, TOOL_SHAPE_FLAT);
  EXPECT_FLOAT_EQ(p.finishing.size, END_MILL);
  EXPECT_FLOAT_EQ(p.finishing.cut_width, END_MILL);
  EXPECT_FLOAT_EQ(p.finishing.feed, END_MILL_FEED);
  EXPECT_FLOAT_EQ(p.finishing.step_down, 0.0625f);
  EXPECT_EQ(p.finishing.rpm, 12000);

  const fs::path out = folder_ / "sample.nc";
  ASSERT_EQ(run_nc_tool(folder_ / "jobs" / "sample.job", out), 0) << read(folder_ / "tool.log");
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(out, "0,0,0.1", &reading, &error)) << error;
  ASSERT_FALSE(reading.tools.empty()) << read(out);
  EXPECT_EQ(reading.tools.front(), 7) << read(out);
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.z1 >= 0.0 || m.z2 >= 0.0 || m.z1 != m.z2) continue;  // not a cut at one depth
    EXPECT_NEAR(std::hypot(m.x2, m.y2), RADIUS - END_MILL / 2, 1e-3) << m.line;
    EXPECT_NEAR(m.feed, END_MILL_FEED, 1e-3) << m.line;
    ++cuts;
  }
  EXPECT_GE(cuts, 1) << read(out);
}

// A job whose circle names tool 166, which the tool list lacks (a job of another list, or an
// older version): opening it says so, naming the item; the NC tool leaves the item out and says
// why, making no program of nothing.
TEST_F(CamPanelToNc, AJobNamingAToolTheListLacksSaysSoWhenOpened) {
  set_up_make_nc();
  last_id_ = 0;  // the job's one item, ID 1
  CamParams p = centerline_cut(OLD_DEPTH, 0, 166, 10);
  make_circle(0, 0, RADIUS, p);
  g_job_settings.item_id_counter = 1;
  reset_layers();
  ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
  tear_down_make_nc();
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  script += "move 5 700\nwait 100\ndump told\nkey Enter\nwait 300\ndump after\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  EXPECT_NE(read(folder_ / "told.txt").find("Tool T166 is not in the tool list: item 1 is"),
            std::string::npos)
      << read(folder_ / "told.txt");
  EXPECT_EQ(read(folder_ / "after.txt").find("T166"), std::string::npos) << read(folder_ / "after.txt");

  const fs::path out = folder_ / "sample.nc";
  EXPECT_NE(run_nc_tool(folder_ / "jobs" / "sample.job", out), 0);
  EXPECT_NE(read(folder_ / "tool.log").find("item 1 at X 0 Y 0: its tool T166 is not in the tool list"),
            std::string::npos)
      << read(folder_ / "tool.log");
  EXPECT_FALSE(fs::exists(out));
}

// A tool picked from the tool list in the finishing tool form (Enter on the panel's tool row
// opens the form, Enter on its tool row the list): the form is drawn again whole over the list,
// each value at its own label, the picked tool's data among them; they once stood ten columns
// to the left, where the list had left its column, over the list's remains.
TEST_F(CamPanelToNc, AToolPickedFromTheListRedrawsTheToolFormWhole) {
  std::string script = open_the_circles_panel();
  for (int k = 0; k < 12; ++k) script += "key Down\n";
  // The form opens on OK; Down reaches its tool row. In the list, tool 3 (the 30 degree V-bit)
  // is two rows down.
  script += "key Enter\nwait 300\nkey Down\nwait 100\nkey Enter\nwait 300\n";
  script += "key Down\nkey Down\nwait 100\nkey Enter\nwait 300\ndump picked\n";
  script += "key Esc\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  const std::string picked = read(folder_ / "picked.txt");
  struct Row {
    const char* label;
    const char* value;
  };
  for (const Row& r : {Row{"Tool:", "3"}, Row{"Feed:", "10.0000"}, Row{"Spindle speed:", "20000"},
                       Row{"Tool shape:", "Tapered"}, Row{"Tip diameter:", "0.0050"},
                       Row{"Step-down:", "0.0080"}, Row{"Plunge feed:", "40"}})
    EXPECT_EQ(dump_value_after(picked, r.label), r.value) << r.label << "\n" << picked;
  // Every value stands in one column, under the tool number (the labels share theirs).
  const auto value_column = [&picked](const char* label, const char* value) {
    const std::string line = dump_line_with(picked, label);
    return line.find(value, line.find(label)) - line.find(label);
  };
  const size_t column = value_column("Tool:", " 3 ") + 1;
  EXPECT_EQ(value_column("Feed:", "10.0000"), column) << picked;
  EXPECT_EQ(value_column("Step-down:", "0.0080"), column) << picked;
}

// The Drill form's tool number is a tool of the list as the other forms' tool rows are: its
// status line says Enter picks it from the list; a number the list lacks is refused in words and
// the drill keeps its tool; Enter opens the tool list, and the drill picked there (the factory
// list's 6 mm drill, eleven rows down) comes into the form with its feed and speed.
TEST_F(CamPanelToNc, TheDrillFormsToolNumberOpensTheToolListAndRefusesANumberItLacks) {
  // The status line is written in the menu face.
  std::string script = TO_THE_DRILL_FORMS_TOOL_NUMBER + "dump prompt menu\n";
  // Messages are read with the pointer off them: the cell under the pointer reads as no letter.
  script += "type 11010\nkey Enter\nwait 500\nmove 5 700\nwait 100\ndump refused\nkey Enter\nwait 300\n";
  script += "dump kept\nkey Enter\nwait 500\n";
  for (int k = 0; k < 10; ++k) script += "key Down\n";
  script += "key Enter\nwait 500\ndump picked\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  script += "key Ctrl+S\nwait 500\ntype drill\nkey Enter\nwait 1000\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  const std::string prompt = read(folder_ / "prompt.txt");
  EXPECT_NE(prompt.find("Enter picks a drill from the tool list"), std::string::npos) << prompt;
  const std::string refused = read(folder_ / "refused.txt");
  EXPECT_NE(refused.find("Tool 11010 is not"), std::string::npos) << refused;
  const std::string kept = read(folder_ / "kept.txt");
  EXPECT_EQ(dump_value_after(kept, "Tool number:"), "1") << kept;
  const std::string picked = read(folder_ / "picked.txt");
  for (const auto& [label, value] : {std::pair{"Tool number:", "11"}, std::pair{"Feed:", "120.0000"},
                                     std::pair{"Spindle speed:", "2000"}})
    EXPECT_EQ(dump_value_after(picked, label), value) << label << "\n" << picked;
}

}  // namespace

namespace {

// Line numbers turned on for the job's NC format in the NC Formats page (opened with Enter on
// the Job setup page's format row): the format file is written, and the NC tool, started from
// that program folder, numbers the program's lines, which it did not before.
TEST_F(CamPanelToNc, LineNumbersTurnedOnInTheFormatsPageNumberTheProgram) {
  REQUIRE_GCODE_READER();
  const fs::path program = folder_ / "program";
  const fs::path tool = program / "brenvik-nc";
  fs::copy_file(BRENVIK_PROGRAM_DIR "/brenvik-nc", tool, fs::copy_options::overwrite_existing);
  const auto make_program = [&](const char* name) {
    const fs::path out = folder_ / name;
    const std::string command = "'" + tool.string() + "' '" + (folder_ / "jobs" / "sample.job").string() +
                                "' '" + out.string() + "' > '" + (folder_ / "tool.log").string() +
                                "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read(folder_ / "tool.log");
    return read(out);
  };
  const std::string before = make_program("before.nc");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.find("\nN"), std::string::npos) << before;

  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  script += "move 5 600\nwait 100\nclick 210 36\nwait 300\n";  // the Job setup page's tab
  script += "key Enter\nwait 300\nkey Right\nwait 300\n";  // NC Formats, the job's format
  script += "key Down\nkey Down\nkey Down\nkey Down\ntype y\nwait 100\n";  // "Line numbers"
  // Esc leaves the dialog, Esc the page; the job's format was edited, so the close box asks
  // whether to save the job: d discards.
  script += "key Esc\nwait 200\nkey Esc\nwait 300\nclose\nwait 200\nkey d\n";
  ASSERT_EQ(run_headless_script(folder_ / "jobs", program, folder_, script, "--size 1280x1024"), 0)
      << read(folder_ / "stderr.txt");

  const std::string after = make_program("after.nc");
  EXPECT_NE(after.find("\nN"), std::string::npos) << after;
  Reading reading;
  std::string error;
  EXPECT_TRUE(read_program(folder_ / "after.nc", "0,0,0.1", &reading, &error)) << error;
  EXPECT_FALSE(reading.moves.empty());
}

}  // namespace

