// Where the other pages and boxes put their parts, judged on the whole program's screens in
// every window size: the e-mail comment box, the NC program page's window, the Engraving list's
// text page, the status rows under the drawing, the Job setup form's help and the Utilities
// page's memory box.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>
#include <string>

#include "tests/shell/screen_run_steps.h"

namespace fs = std::filesystem;

namespace {

// The names in a folder.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class MailFromTheDrawingMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik-mail");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    // As a desktop session starts the program: no temp folder named in the environment.
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    if (!HasFailure()) fs::remove_all(folder_);
  }
  fs::path folder_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Esc on the Drawing page opens its menu, where e is "E-mail the job": the comment box is
// framed and titled in full, and the job copy it attaches goes to the temp folder, never into
// the program folder.
TEST_F(MailFromTheDrawingMenu, ShowsTheCommentBoxAndWritesNothingIntoTheProgramFolder) {
  const std::set<std::string> before = names_in(folder_ / "program");
  // The title stands in the smallest face on the box's top frame, centred over the box.
  const std::string script =
      "wait 300\nmove 400 400\nwait 300\nkey Esc\nwait 300\nkey e\nwait 600\n"
      "expect-text 296 152 tiny Enter whatever comments you want to add to the email\n"
      "png box\nkey Esc\nwait 600\n";
  EXPECT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script), 0)
      << "the comment box's title is missing or cut (" << folder_.string() << "/box.png):\n"
      << read_file_bytes((folder_ / "stderr.txt").string());
  // What the program keeps in its folder: the preferences, the palette and compiled fonts.
  const std::set<std::string> kept = {"KR_INIT_t.KR5", "KR_WSTF1.KR4"};
  for (const std::string& name : names_in(folder_ / "program"))
    EXPECT_TRUE(before.count(name) != 0 || kept.count(name) != 0 || name.ends_with(".Q2_"))
        << name << " was written into the program folder";
}

}  // namespace

namespace {

// The NC program page's editing window has its top frame right under the page's title: the
// band between them shows the page's background, no row of text half covered by the frame.
TEST(NcProgramPage, ShowsNothingBetweenItsTitleAndTheEditingWindow) {
  const fs::path folder = make_test_folder("brenvik-nc-page");
  // A new job has nothing to machine: the page says so first, and Enter goes on to it.
  const std::string script = "wait 300\nclick 649 31\nwait 600\nkey Enter\nwait 600\npng page\n";
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  constexpr uint32_t PAGE_BACKGROUND = 0xF4EEE8;
  EXPECT_EQ(pixels_unlike(folder / "page.png", 20, 96, 660, 103, PAGE_BACKGROUND), 0)
      << "see " << folder.string() << "/page.png";
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// The NC program tab clicked, what is typed at once reaches the program: a job with nothing to
// machine first says so in a box, which the first letter closes without taking it from the page.
TEST(NcProgramPage, TypingRightAfterTheTabReachesTheProgram) {
  struct Case {
    const char* name;
    std::string job;     // steps that make the job
    std::string ending;  // the answers the quit's questions ask for
    const char* first_line;
  };
  const Case cases[] = {
      {"nothing to machine", "", "close\nwait 600\nkey d\n", "G1 X10"},
      // The program's first line is "%": the caret stands before it.
      {"a circle's program", CIRCLE_AT_ORIGIN, "close\nwait 600\nkey d\nwait 600\nkey d\n",
       "G1 X10%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = make_test_folder("brenvik-nc-typing");
    const std::string script = "wait 300\n" + c.job + "click 649 31\ntype G1 X10\nwait 600\n" +
                               "expect 5 2 " + c.first_line + "\n" + c.ending;
    EXPECT_EQ(run_program_copy(folder, script), 0)
        << read_file_bytes((folder / "stderr.txt").string());
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

}  // namespace

namespace {

// Runs `script` headless in a window of `size` (WxH) from `folder`, with the program's data files
// copied there; the runner's exit code.
int run_in_window_of(const fs::path& folder, const std::string& script, const char* size) {
  return run_program_copy(folder, script,
                             std::string("--size ") + size);
}

// The text page beside the Engraving list stands under the page's tabs and buttons at every
// window size: at 800 x 600 its rows do not fit there in the normal face, and it once climbed
// over the tabs and the "Open a job file" button.
TEST(EngravingListTextPage, StandsUnderThePageTabsAndButtons) {
  struct Case {
    const char* size;
    int tab_x, tab_y;  // the Engraving list's tab
    int room_top;      // the first pixel row under the page's buttons
  };
  const Case cases[] = {
      {"800x600", 270, 24, 64}, {"1024x768", 319, 31, 80}, {"1280x1024", 387, 32, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path folder = make_test_folder("brenvik-text-page");
    // A text typed on the first line, the cursor on the empty line below (no page beside the
    // list), then back on the text, whose page opens beside the list.
    const std::string script = "wait 300\nclick " + std::to_string(c.tab_x) + " " +
                               std::to_string(c.tab_y) +
                               "\nwait 600\ntype Hello\nwait 300\nkey Enter\nwait 600\n"
                               "move 100 300\nwait 300\npng list\nkey Up\nwait 600\npng page\n" +
                               DISCARD_AT_QUIT;
    ASSERT_EQ(run_in_window_of(folder, script, c.size), 0)
        << read_file_bytes((folder / "stderr.txt").string());
    const std::string rows = differing_pixel_rows(folder / "list.png", folder / "page.png");
    ASSERT_NE(rows, "") << "no page opened beside the list: " << folder.string();
    EXPECT_GE(std::atoi(rows.c_str()), c.room_top)
        << "the page reaches over the tabs or buttons (rows " << rows << "): see "
        << folder.string() << "/page.png";
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

}  // namespace

namespace {

// One window size: where its page tabs and the staircase button are, and the status rows at
// its foot (the menu face's last two rows).
struct WindowSize {
  const char* size;
  const char* resized;  // "" or the user's resize to a size of the window's own
  int tab_y, list_x, view_x, utilities_x;
  int staircase_x, staircase_y;  // the button on the Utilities page
  const char* face;              // the status rows' face
  int cell_height, upper_row;
  int status_top() const { return cell_height * upper_row; }
};

// A page with a drawing area: the steps that open it at a window size, show its help on the
// status rows and then draw its drawing area again; the help's two rows (null: no help).
struct AreaPage {
  std::string (*steps)(const WindowSize&);
  const char* upper;
  const char* lower;
  const char* ending;  // the answer to the question a changed job's quit asks
};

std::string click_at(int x, int y) {
  return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// A zoom draws the empty drawing again.
std::string drawing_zoomed(const WindowSize&) {
  return "wait 300\nmove 300 300\nwait 300\nkey PgUp\nwait 600\n";
}

// A text on the Engraving list is machined along its strokes: the view shows its path, and a
// pan draws it again. The view works out its program before it shows: a sanitized build on a
// busy machine takes its time, and a key that comes before the view stands would stop it.
std::string view_panned(const WindowSize& w) {
  return "wait 300\n" + click_at(w.list_x, w.tab_y) + "wait 600\ntype Hello\nwait 300\n" +
         "key Enter\nwait 600\n" + click_at(w.view_x, w.tab_y) +
         "wait 4000\nmove 300 300\nwait 300\nkey Right\nwait 600\n";
}

// A new floor-to-floor height draws the staircase again under the first row's help.
std::string staircase_redrawn(const WindowSize& w) {
  return "wait 300\n" + click_at(w.utilities_x, w.tab_y) + "wait 500\n" +
         click_at(w.staircase_x, w.staircase_y) + "wait 800\nkey Enter\nwait 300\n" +
         "type 8\nkey Enter\nwait 600\n";
}

const WindowSize WINDOW_SIZES[] = {
    {"800x600", "", 24, 270, 425, 612, 152, 240, "qx8x16", 16, 35},
    {"1024x768", "", 31, 319, 539, 764, 263, 265, "qx10x20", 20, 36},
    {"1024x779", "resize 1024 779\nwait 600\n", 31, 319, 539, 764, 263, 265, "qx10x20", 20, 36},
    {"1152x864", "", 31, 319, 539, 764, 334, 288, "qx10x20", 20, 41},
    {"1280x1024", "", 32, 387, 642, 917, 376, 334, "qx12x24", 24, 40}};

// A page with a drawing area keeps its drawing above the status rows at every window size:
// where two normal rows are taller than the two status rows (normal cells of 28 pixels over
// rows of 24, or a window height that leaves a part row at the foot) the drawing once reached
// into the upper row, and a redraw cleared the tops of its letters.
// Runs `steps` headless in a window of size `w` from `folder`; the runner's exit code.
int run_in_window_of(const fs::path& folder, const WindowSize& w, const std::string& steps) {
  // A window of its own size starts smaller, on a monitor that holds the larger one.
  const std::string options = *w.resized != 0 ? "--size 1024x768 --screen 1280x1024"
                                              : std::string("--size ") + w.size;
  return run_program_copy(folder, w.resized + steps, options);
}

void expect_drawing_above_status_rows(const AreaPage& page) {
  for (const WindowSize& w : WINDOW_SIZES) {
    SCOPED_TRACE(w.size);
    const fs::path folder = make_test_folder("brenvik-area-status");
    const std::string steps =
        page.steps(w) + "png area\ndump area " + w.face + "\n" + page.ending;
    ASSERT_EQ(run_in_window_of(folder, w, steps), 0)
        << read_file_bytes((folder / "stderr.txt").string());
    // The drawing is white; the status rows stand on the page's background.
    const int width = std::atoi(w.size);
    const int white = width - pixels_unlike(folder / "area.png", 0, w.status_top(), width,
                                            w.status_top() + 1, 0xFFFFFF);
    EXPECT_EQ(white, 0) << "the drawing reaches pixel row " << w.status_top()
                        << ", the upper status row's top: see " << folder.string();
    if (page.upper != nullptr) {
      std::istringstream dump(read_file_bytes((folder / "area.txt").string()));
      std::string line;
      for (int row = 0; row <= w.upper_row; ++row) std::getline(dump, line);
      EXPECT_EQ(line.rfind(page.upper, 0), 0u)
          << "the upper status row reads \"" << line << "\": see " << folder.string();
      std::getline(dump, line);
      EXPECT_EQ(line.rfind(page.lower, 0), 0u)
          << "the lower status row reads \"" << line << "\": see " << folder.string();
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

TEST(DrawingAreaStatusRows, TheDrawingPageStopsAboveThem) {
  expect_drawing_above_status_rows({drawing_zoomed, nullptr, nullptr, ""});
}

TEST(DrawingAreaStatusRows, The3DViewsHelpStandsWholeUnderTheView) {
  expect_drawing_above_status_rows({view_panned, "Right mouse button/arrow keys: pan.",
                                    "Left mouse button/number-pad keys: rotate/tilt.",
                                    DISCARD_AT_QUIT});
}

TEST(DrawingAreaStatusRows, TheStaircaseHelpStandsWholeUnderTheDrawing) {
  expect_drawing_above_status_rows({staircase_redrawn, "The height from floor to floor.",
                                    "Type it, and the number of treads and the rise follow.", ""});
}

// A help on the status rows clears the screen's foot down to its last pixel row, in every
// display mode: the clear stopped a row short, and under the Drawing page's help the foot of
// the mouse-button legend's white box stayed as a line.
TEST(StatusRows, TheHelpClearsTheFootDownToTheLastPixelRow) {
  for (const WindowSize& w : WINDOW_SIZES) {
    SCOPED_TRACE(w.size);
    const fs::path folder = make_test_folder("brenvik-status-foot");
    // A right click in the drawing asks on the status rows which button to bind.
    const std::string steps =
        "wait 300\nmove 400 500\nwait 200\nclick 400 500 right\nwait 500\npng help\n"
        "key Escape\nwait 300\n";
    ASSERT_EQ(run_in_window_of(folder, w, steps), 0)
        << read_file_bytes((folder / "stderr.txt").string());
    const int width = std::atoi(w.size);
    const int last = std::atoi(std::strchr(w.size, 'x') + 1) - 1;
    constexpr uint32_t PAGE_BACKGROUND = 0xF4EEE8;
    EXPECT_EQ(pixels_unlike(folder / "help.png", 0, last, width, last + 1, PAGE_BACKGROUND), 0)
        << "pixel row " << last << ": see " << folder.string() << "/help.png";
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

}  // namespace

namespace {

// On a 768-pixel screen the Job setup form's help stands in the page's one empty row above the
// job's name: a help of two lines flows into that row whole. Its second line was drawn a row
// lower, where the name's row covered it, and the row showed the first line alone.
TEST(JobSetupHelp, FlowsWholeIntoTheRowAboveTheJobName) {
  const fs::path folder = make_test_folder("brenvik-job-help");
  // The form opens on the NC format row, whose help's first line ends "opens the list of".
  const std::string script = "wait 300\nclick 185 31\nwait 600\nmove 700 120\nwait 300\npng help\n";
  ASSERT_EQ(run_program_copy(folder, script, "--size 1024x768"), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  constexpr uint32_t HELP_BACKGROUND = 0xFF3838;
  const fs::path png = folder / "help.png";
  // The row (menu cells of 20 pixels: row 4) right of where the first line ends.
  EXPECT_GT(pixels_unlike(png, 710, 84, 1000, 97, HELP_BACKGROUND), 0)
      << "the help's second line is not in the row: see " << png.string();
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace

namespace {

// The Utilities page's memory and version box stays at the screen's foot while the page runs,
// and the e-mail buttons stand whole above it in every display mode: at 800 x 600 the box's
// title and frame covered the foot of the buttons and their captions' second line.
TEST(UtilitiesPage, TheMemoryBoxStandsBelowTheEmailButtons) {
  struct Case {
    const char* size;
    int tab_x, tab_y;  // the Utilities tab
  };
  const Case cases[] = {{"800x600", 605, 24}, {"1024x768", 764, 31}, {"1280x1024", 916, 32}};
  constexpr uint32_t BUTTON_FACE = 0xECECEC;
  constexpr uint32_t BOX_BACKGROUND = 0xD3F7FF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path folder = make_test_folder("brenvik-utilities-foot");
    const std::string script = "wait 300\nclick " + std::to_string(c.tab_x) + " " +
                               std::to_string(c.tab_y) + "\nwait 600\npng page\n";
    ASSERT_EQ(run_in_window_of(folder, script, c.size), 0)
        << read_file_bytes((folder / "stderr.txt").string());
    const fs::path png = folder / "page.png";
    // Below the picture board only the e-mail buttons have the buttons' face colour.
    const int height = std::atoi(std::strchr(c.size, 'x') + 1);
    const auto buttons = rows_holding(png, BUTTON_FACE, height / 2);
    const auto box = rows_holding(png, BOX_BACKGROUND, height / 2);
    ASSERT_GE(buttons.first, 0) << "no e-mail buttons: see " << png.string();
    ASSERT_GE(box.first, 0) << "no memory box: see " << png.string();
    EXPECT_LT(buttons.second, box.first) << "the box covers the buttons: see " << png.string();
    EXPECT_GT(box.second, height * 4 / 5) << "the box left the screen's foot: see " << png.string();
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

}  // namespace
