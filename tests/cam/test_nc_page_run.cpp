// The whole program, headless, driven through its event queue: a job opened with Ctrl+O, the NC
// program tab makes its program into the NC document, Ctrl+S saves it beside the job, and the
// 3-D view tab shows its proof. The saved program is the one brenvik-nc makes of the job, and the
// outside G-code reader runs it as a control would: every cut at the job's depth, no rapid below
// the work, nothing lost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cam/drill_form_script.h"
#include "tests/cam/engraver_walk.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/headless_script.h"
#include "tests/support/item_grid_job.h"
#include "tests/support/rs274_run.h"

namespace {

namespace fs = std::filesystem;

class NcPageRun : public NcToolFixture {
 protected:
  // Runs the headless program in the job's folder on a script; its exit code.
  int run(const std::string& script, const std::string& options = "") {
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    return run_headless_script(folder_, folder_ / "program", folder_, script, options);
  }
  static std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
};

// The tabs of the runner's 1024 x 768 screen: Drawing at x = 440, 3-D view at 540, NC program
// at 650 (y = 30).
constexpr char PAGE_RUN_SCRIPT[] = R"(move 5 400
key Ctrl+O
wait 100
type plate.job
key Enter
wait 300
click 650 30
wait 300
dump nc-page
key Ctrl+S
wait 100
key Tab
key Enter
wait 300
dump saved
click 540 30
wait 300
dump proof
click 440 30
wait 100
close
)";

TEST_F(NcPageRun, TheNcTabMakesTheJobsProgramAndCtrlSSavesItBesideTheJob) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const float depth = 0.1f;
  make_filleted_rectangle(0, 0, 4, 2, 0.5f, centerline_cut(depth, 0.05f, 1, 10));
  make_circle(7, 1, 1, centerline_cut(depth, 0, 1, 10));
  const fs::path job = save_job("plate.job");
  ASSERT_EQ(run(PAGE_RUN_SCRIPT), 0) << file_text(folder_ / "stderr.txt");

  // The page shows the program; the save takes the job's name with the post processor's
  // extension.
  const std::string page = file_text(folder_ / "nc-page.txt");
  EXPECT_NE(page.find("NC program"), std::string::npos) << page;
  const fs::path saved = folder_ / "plate.NC";
  ASSERT_TRUE(fs::exists(saved)) << file_text(folder_ / "saved.txt");
  const std::vector<std::string> program = lines_of(saved);
  ASSERT_GT(program.size(), 4u);
  for (size_t i = 1; i < 4; ++i)  // the first line's first cell holds the blinking caret
    EXPECT_NE(page.find(program[i].substr(0, 20)), std::string::npos) << program[i] << "\n" << page;

  // The same program brenvik-nc makes of the job, line for line.
  const fs::path made = folder_ / "made.nc";
  ASSERT_EQ(run_tool(quoted(job) + " " + quoted(made)), 0) << tool_log();
  EXPECT_EQ(program, lines_of(made));

  // Run as a control runs it: it cuts at the depth, and never moves across at rapid below the
  // work; the cuts come back where the rectangle and the circle lie.
  Reading reading;
  ASSERT_TRUE(read_program(saved, "0,0,0", &reading, &why)) << why;
  ASSERT_FALSE(reading.moves.empty());
  double deepest = 0;
  for (const ReadMove& m : reading.moves) {
    deepest = std::min(deepest, std::min(m.z1, m.z2));
    const bool across = std::hypot(m.x2 - m.x1, m.y2 - m.y1) > 1e-6;
    if (m.motion == "G0" && across) {
      EXPECT_GE(std::min(m.z1, m.z2), -1e-6) << "rapid across below the work, line " << m.line;
    }
    if (m.motion != "G0") {
      EXPECT_GE(std::min(m.x1, m.x2), -0.01) << "line " << m.line;
      EXPECT_LE(std::max(m.x1, m.x2), 8.01) << "line " << m.line;
    }
  }
  EXPECT_NEAR(deepest, -depth, 1e-4);

  // The 3-D view shows the proof of the job's program, not the page it came from.
  const std::string proof = file_text(folder_ / "proof.txt");
  EXPECT_FALSE(proof.empty());
  EXPECT_EQ(proof.find("plate.NC"), std::string::npos) << proof;
}

// One screen the window showed while it worked: its virtual time and whether the NC run's
// progress box stood on it.
struct ShownFrame {
  long long at_ms = 0;
  bool progress = false;
};

std::vector<ShownFrame> shown_frames(const std::string& text) {
  std::vector<ShownFrame> frames;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--- frame ", 0) == 0) {
      frames.push_back({std::atoll(line.substr(line.find(" at ") + 4).c_str()), false});
    } else if (!frames.empty() && line.find("Press ESC to cancel") != std::string::npos) {
      frames.back().progress = true;
    }
  }
  return frames;
}

// A large job's program takes the NC tab a while: its progress box comes up as the work starts
// and stands until the page shows the program, not only once the moves are being written. The
// clock moves with the program's own work, so the screens it showed meanwhile tell how long the
// box stood against the whole wait.
TEST_F(NcPageRun, TheNcTabShowsItsProgressBoxThroughALargeJobsWholeRun) {
  ASSERT_TRUE(write_item_grid_job((folder_ / "big.job").string(), 10000, true));
  const std::string script =
      "move 5 400\nkey Ctrl+O\nwait 100\ntype big.job\nkey Enter\nwait 300\nclick 650 30\n"
      "wait 300\ndump nc-page\n";
  ASSERT_EQ(run(script, "--clock-step 1 --frames frames"), 0) << file_text(folder_ / "stderr.txt");
  EXPECT_NE(file_text(folder_ / "nc-page.txt").find("NC program"), std::string::npos);
  const std::vector<ShownFrame> frames = shown_frames(file_text(folder_ / "frames.txt"));
  size_t first = 0;
  while (first < frames.size() && !frames[first].progress) ++first;
  ASSERT_GT(first, 0u) << "no screen before the run, or none with its progress box";
  ASSERT_LT(first, frames.size()) << "the progress box was never shown";
  size_t last = first;
  while (last + 1 < frames.size() && frames[last + 1].progress) ++last;
  ASSERT_LT(last + 1, frames.size()) << "the page never came back after the run";
  // From the screen before the box to the first one after it, the box stood nearly throughout.
  const long long wait = frames[last + 1].at_ms - frames[first - 1].at_ms;
  const long long shown = frames[last + 1].at_ms - frames[first].at_ms;
  EXPECT_GT(shown * 10, wait * 9) << "box shown " << shown << " ms of a " << wait << " ms wait";
}

// The job's Z shift, as the Job setup page stores it, moves every cut of the program the NC tab
// makes, and the window's program stays the one brenvik-nc makes of the job.
TEST_F(NcPageRun, TheJobsZShiftMovesTheCutsOfTheWindowsProgram) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const float depth = 0.1f, shift = 0.02f;
  make_filleted_rectangle(0, 0, 4, 2, 0.5f, centerline_cut(depth, 0, 1, 10));
  g_job_settings.z_shift = shift;
  const fs::path job = save_job("plate.job");
  ASSERT_EQ(run(PAGE_RUN_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const fs::path saved = folder_ / "plate.NC";
  ASSERT_TRUE(fs::exists(saved)) << file_text(folder_ / "saved.txt");
  const fs::path made = folder_ / "made.nc";
  ASSERT_EQ(run_tool(quoted(job) + " " + quoted(made)), 0) << tool_log();
  EXPECT_EQ(lines_of(saved), lines_of(made));
  Reading reading;
  ASSERT_TRUE(read_program(saved, "0,0,0", &reading, &why)) << why;
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.motion == "G0" || std::hypot(m.x2 - m.x1, m.y2 - m.y1) < 1e-6) continue;
    EXPECT_NEAR(m.z2, shift - depth, 1e-4) << "line " << m.line;
    ++cuts;
  }
  EXPECT_GT(cuts, 0);
}

// A program far longer than the editor reads at once (thousands of items): the tab shows its
// head, and Ctrl+S writes it whole, the lines the window never read included: line for line
// brenvik-nc's, and run by the outside reader to its end.
TEST_F(NcPageRun, ALongProgramFromTheNcTabIsSavedWhole) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const fs::path job = folder_ / "plate.job";
  ASSERT_TRUE(write_item_grid_job(job.string(), 2000, true));
  ASSERT_EQ(run(PAGE_RUN_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const fs::path saved = folder_ / "plate.NC";
  ASSERT_TRUE(fs::exists(saved)) << file_text(folder_ / "saved.txt");
  const fs::path made = folder_ / "made.nc";
  ASSERT_EQ(run_tool(quoted(job) + " " + quoted(made)), 0) << tool_log();
  const std::vector<std::string> program = lines_of(saved);
  EXPECT_GT(fs::file_size(saved), 100000u) << "long enough that the editor reads it in part";
  EXPECT_EQ(program, lines_of(made));
  const std::string page = file_text(folder_ / "nc-page.txt");
  EXPECT_NE(page.find(program[2].substr(0, 12)), std::string::npos) << program[2] << "\n" << page;
  Reading reading;
  ASSERT_TRUE(read_program(saved, "0,0,0", &reading, &why)) << why;
  ASSERT_FALSE(reading.moves.empty());
  EXPECT_GT(reading.moves.back().line + 10, static_cast<int>(program.size()))
      << "the reader ran to the program's end";
  for (const ReadMove& m : reading.moves) {
    const bool across = std::hypot(m.x2 - m.x1, m.y2 - m.y1) > 1e-6;
    if (m.motion == "G0" && across) {
      EXPECT_GE(std::min(m.z1, m.z2), -1e-6) << "rapid across below the work, line " << m.line;
    }
  }
}

// A long NC file opened on the page is read in part; given a new name in the page menu's NC
// program file name form and saved with Ctrl+S, the new file holds it whole, the part never read
// included, and the file it came from stays as it was.
TEST_F(NcPageRun, ALongFileNamedAnewInTheNameFormIsSavedWholeUnderTheNewName) {
  const fs::path opened = folder_ / "long.nc";
  const std::string text = write_numbered_nc_file(opened.string(), 5000);
  // The tab's box says the empty job has nothing to machine; Enter takes it away. The open
  // dialog starts in the program folder, beside the file. In the name form: down to the name,
  // emptied, the new one typed, Up to the bar, O for OK.
  const std::string script =
      "move 5 400\nclick 650 30\nwait 300\nkey Enter\nwait 200\n"
      "key Ctrl+O\nwait 200\ntype ../long.nc\nkey Enter\nwait 300\n"
      "key Esc\nwait 100\ntype m\nwait 200\n"
      "key Down\nkey Delete\ntype plate\nkey Enter\nwait 100\nkey Up\ntype o\nwait 200\n"
      "key Ctrl+S\nwait 300\ndump saved\nclose\n";
  ASSERT_EQ(run(script), 0) << file_text(folder_ / "stderr.txt");
  const fs::path renamed = folder_ / "plate.nc";
  ASSERT_TRUE(fs::exists(renamed)) << file_text(folder_ / "saved.txt");
  EXPECT_EQ(file_text(renamed), text);
  EXPECT_EQ(file_text(opened), text);
  EXPECT_NE(file_text(folder_ / "saved.txt").find("N2 G01 X2"), std::string::npos);
}

// An island that touches its pocket's wall: the NC tab makes no program, names the two items
// and the point, and the Drawing page shows the point.
constexpr char ISLAND_ON_WALL_SCRIPT[] = R"(move 5 400
key Ctrl+O
wait 100
type plate.job
key Enter
wait 300
click 650 30
wait 300
dump refused
key Enter
wait 300
dump drawing
key Enter
wait 300
close
)";

TEST_F(NcPageRun, AnIslandOnThePocketWallMakesNoProgramAndTheDrawingShowsWhere) {
  CamParams pocket = centerline_cut(0.1f, 0, 1, 1);
  pocket.operation = CAM_OP_SPIRAL_POCKET;
  pocket.finishing.stepover_percent = 50;
  make_filleted_rectangle(0, 0, 4, 2, 0.2f, pocket);
  CamParams island = pocket;
  island.operation = CAM_OP_ISLAND;
  make_circle(2, 0.5f, 0.5f, island);
  save_job("plate.job");
  ASSERT_EQ(run(ISLAND_ON_WALL_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const std::string refused = file_text(folder_ / "refused.txt");
  // The box wraps the message after "at".
  EXPECT_NE(refused.find("item 1 at X 0.2 Y 0 and item 2 at X 2 Y 0.5 cross or touch at"),
            std::string::npos) << refused;
  EXPECT_NE(refused.find("X 2.0000 Y 0.0000: the tool would cut"), std::string::npos) << refused;
  const std::string drawing = file_text(folder_ / "drawing.txt");
  EXPECT_NE(drawing.find("Geometry is crossing itself at X2.000, Y0.000"), std::string::npos)
      << drawing;
  EXPECT_FALSE(fs::exists(folder_ / "plate.NC"));
}

// Keys typed right after the NC tab, without waiting for the page to make its program, are not
// lost: they reach the page once the program is in it (here at the start of its first line).
// (Keys queued during the run itself stay queued past its progress box: test_cam_progress.)
constexpr char TYPE_AHEAD_SCRIPT[] = R"(move 5 400
key Ctrl+O
wait 100
type plate.job
key Enter
wait 300
click 650 30
type (TYPED)
wait 300
key Ctrl+S
wait 100
key Tab
key Enter
wait 300
click 440 30
wait 100
close
)";

TEST_F(NcPageRun, KeysTypedWhileTheProgramIsMadeReachThePage) {
  for (int k = 0; k < 40; ++k)
    make_circle(3.0f * static_cast<float>(k % 8), 3.0f * static_cast<float>(k / 8), 1,
                centerline_cut(0.1f, 0.01f, 1, 10));
  save_job("plate.job");
  ASSERT_EQ(run(TYPE_AHEAD_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const std::vector<std::string> program = lines_of(folder_ / "plate.NC");
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program[0].substr(0, 7), "(TYPED)") << program[0];
}

// A run the NC tab refuses: the screen after the job is opened, the refusal while it stands,
// then the page behind it once the user has typed on.
constexpr char REFUSED_RUN_SCRIPT[] = R"(move 5 400
key Ctrl+O
wait 100
type plate.job
key Enter
wait 300
dump opened
click 650 30
wait 300
dump refused
key Enter
wait 300
type (TYPED)
wait 300
dump after
close
)";

// After a refusal the window is back on the drawing it refused: no empty program page opened
// behind the box to take what the user types next into its editor.
void expect_typing_went_to_the_drawing(const std::string& after) {
  EXPECT_EQ(after.find("TYPED"), std::string::npos) << after;
}

// The files the window saved beside the job: every plate.* but the job itself.
std::vector<fs::path> saved_programs(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().stem() == "plate" && entry.path().extension() != ".job") out.push_back(entry.path());
  return out;
}

// The job in the engraver format, made on the NC tab: a job of three tools is refused naming
// them (the format has no stop for a tool change), no program is shown or saved and the keys
// typed next go to the drawing; a job of
// one tool gives the program brenvik-nc makes, and its pen changes nothing with the cutter in
// the work and ends out of it.
TEST_F(NcPageRun, TheEngraverFormatRefusesSeveralToolsAndLiftsTheCutterForOne) {
  g_job_settings.post_processor_number = 5;  // the factory engraver format
  for (int16_t tool : {1, 2, 3})
    make_item(ITEM_POLYLINE, {{0, static_cast<float>(tool)}, {2, static_cast<float>(tool)}},
              centerline_cut(0.01f, 0, tool, tool));
  save_job("plate.job");
  ASSERT_EQ(run(REFUSED_RUN_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const std::string refused = file_text(folder_ / "refused.txt");
  EXPECT_NE(refused.find("tools 1, 2 and 3"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("machined"), std::string::npos) << refused;
  const std::string after = file_text(folder_ / "after.txt");
  EXPECT_EQ(after.find("PD"), std::string::npos) << after;
  expect_typing_went_to_the_drawing(after);
  EXPECT_TRUE(saved_programs(folder_).empty());

  TearDown();
  SetUp();
  g_job_settings.post_processor_number = 5;
  make_filleted_rectangle(0, 0, 4, 2, 0.5f, centerline_cut(0.02f, 0.01f, 1, 10));
  make_circle(7, 1, 1, centerline_cut(0.01f, 0, 1, 20));
  const fs::path job = save_job("plate.job");
  ASSERT_EQ(run(PAGE_RUN_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const std::vector<fs::path> saved = saved_programs(folder_);
  ASSERT_EQ(saved.size(), 1u) << file_text(folder_ / "saved.txt");
  const fs::path made = folder_ / "made.nc";
  ASSERT_EQ(run_tool(quoted(job) + " " + quoted(made)), 0) << tool_log();
  EXPECT_EQ(lines_of(saved[0]), lines_of(made));
  const Engraver e = run_engraver(file_text(saved[0]));
  EXPECT_TRUE(e.unknown.empty()) << e.unknown.front();
  EXPECT_TRUE(e.changes_with_pen_down.empty())
      << e.changes_with_pen_down.size() << " changes with the cutter down, the first "
      << e.changes_with_pen_down.front();
  EXPECT_FALSE(e.pen_down) << "the program ends with the cutter in the work";
  EXPECT_GT(e.cuts.size(), 8u);
}

// The listed tool's number brings its data to the program: the machine's interpreter, running
// the program to its end, changes to tool 11 and drills the point at that tool's speed and feed
// (2,000 rpm, 120 mm/min), not the point's first tool's (tool 1's 18,000 rpm and 400 mm/min).
TEST_F(NcPageRun, ADrillPointsToolSetInTheDrillFormDrillsWithThatListedTool) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  ASSERT_EQ(run(DRILL_FORM_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
  const std::string form = file_text(folder_ / "drill-form.txt");
  EXPECT_NE(dump_line_with(form, "Spindle speed:").find("2000 rpm"), std::string::npos) << form;
  const fs::path program = folder_ / "program" / "drill.NC";
  ASSERT_TRUE(fs::exists(program));
  std::string said;
  ASSERT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said;
  const size_t change = said.find("CHANGE_TOOL(11)");
  ASSERT_NE(change, std::string::npos) << said;
  const std::string drilling = said.substr(change);
  EXPECT_NE(drilling.find("SET_SPINDLE_SPEED(0, 2000.0000)"), std::string::npos) << drilling;
  // Every feed set while tool 11 is in, the drilling's too, is the tool's.
  std::istringstream lines(drilling.substr(0, drilling.find("PROGRAM_END")));
  int feeds = 0;
  bool drilled = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("SET_FEED_RATE(") != std::string::npos && line.find("(0.0000)") == std::string::npos) {
      EXPECT_NE(line.find("SET_FEED_RATE(120.0000)"), std::string::npos) << line;
      ++feeds;
    }
    drilled |= line.find("STRAIGHT_FEED(100.0000, 50.0000, -") != std::string::npos;
  }
  EXPECT_GT(feeds, 0);
  EXPECT_TRUE(drilled) << drilling;
}

// A feed no machine can run, made on the NC tab: the run stops naming the item, the field and
// the value (a feed that is no number at all already when the job is opened), and no program
// is shown or saved, nor opened empty to take the keys typed next.
TEST_F(NcPageRun, AFeedNoProgramCanCarryIsNamedAndNothingIsMade) {
  struct Case {
    float feed;
    const char* value;  // as the refusal writes it
    const char* item;   // as it names the item: the run with its place, the job's reader by number
  };
  const Case cases[] = {{1e30f, "1.000000015e+30", "item 1 at X 0.5 Y 0"},
                        {std::nanf(""), "nan", "item 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetUp();
    last_id_ = 0;  // each job numbers its items from 1
    CamParams cut = centerline_cut(0.01f, 0, 1, 10);
    cut.finishing.feed = c.feed;
    make_filleted_rectangle(0, 0, 4, 2, 0.5f, cut);
    save_job("plate.job");
    ASSERT_EQ(run(REFUSED_RUN_SCRIPT), 0) << file_text(folder_ / "stderr.txt");
    const std::string refused = file_text(folder_ / "opened.txt") + file_text(folder_ / "refused.txt");
    for (const char* word : {c.item, "feed", c.value})
      EXPECT_NE(refused.find(word), std::string::npos) << word << "\n" << refused;
    EXPECT_EQ(refused.find("machined into"), std::string::npos) << refused;
    const std::string after = file_text(folder_ / "after.txt");
    EXPECT_EQ(after.find("G01"), std::string::npos) << after;
    expect_typing_went_to_the_drawing(after);
    EXPECT_TRUE(saved_programs(folder_).empty());
    TearDown();
  }
}

}  // namespace
