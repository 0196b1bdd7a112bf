// The screen stays whole and takes every click: after each way out of a form, menu, message
// box or panel the page shows exactly what a fresh draw of it shows, and a click that follows
// at once acts.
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

#include "tests/shell/screen_check.h"

namespace fs = std::filesystem;

namespace {

// Runs the script headless on a fresh copy of the program's data in folder/program, with the
// folder as its working and output folder; the runner's exit code.
int run_program_copy(const fs::path& folder, const std::string& script,
                     const std::string& options = "") {
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  return run_headless_script(folder, folder / "program", folder, script, options);
}

enum Page { JOB_SETUP, ENGRAVING_LIST, DRAWING, VIEW_3D, NC_PROGRAM, UTILITIES };

// A way into something on a page and out of it again.
struct Way {
  const char* name;      // what is opened and how it is left
  std::string open;      // steps that open it
  std::string leave;     // steps that leave it
  bool changes = false;  // it changes what the page shows (a value taken, a tool chosen)
};

// The ways of one page, checked in one run of the program, one after another.
struct PageWays {
  const char* name;    // the run's name, as the test names it
  Page page;
  std::string setup;   // steps from the Drawing page to the page and what its ways need there
  std::string ending;  // steps that end the run (the answer to a question about a changed job)
  std::vector<Way> ways;
};

void PrintTo(const PageWays& c, std::ostream* out) { *out << c.name; }

constexpr const char* CIRCLE_FORM = "click 138 70\nwait 300\nclick 180 156\n";
// A circle of radius 1 about the origin, made by the CIRCLE form's values and OK; the form is
// left with Cancel. Its rightmost point stands at (460, 405) in the view the page then shows.
constexpr const char* CIRCLE_AT_ORIGIN =
    "click 138 70\nwait 300\nclick 180 156\nwait 300\nclick 943 150\ntype 0\nkey Enter\n"
    "wait 100\nclick 943 170\ntype 0\nkey Enter\nclick 943 210\ntype 1\nkey Enter\nwait 300\n"
    "click 868 110\nwait 600\nclick 948 110\nwait 600\n";
// The item panel of the circle, opened with e over its rightmost point.
constexpr const char* CIRCLE_PANEL = "move 460 405\nwait 300\nkey e\nwait 300\n";
// The circle's operation list, opened by a click on its row of the panel, and the keys that
// choose another operation there: the drawing aid, whose panel has fewer rows, and contour
// outside, whose panel has more.
constexpr const char* OPERATION_LIST = "click 800 348\nwait 300\n";
constexpr const char* FEWER_ROWS = "key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n";
constexpr const char* MORE_ROWS = "key Down\nkey Down\nkey Down\n";
// The question a changed job's quit asks, answered with Discard.
constexpr const char* DISCARD_AT_QUIT = "close\nwait 600\nkey d\n";

const PageWays WAYS[] = {
    {"DrawingMenus", DRAWING, "", "",
     {
         {"Draw menu, Esc", "click 138 70\n", "key Esc\n"},
         {"Draw menu, right button", "click 138 70\n", "click 600 650 right\n"},
         {"Draw menu, click outside", "click 138 70\n", "click 600 650\n"},
         {"Draw menu, page change", "click 138 70\n", fresh_draw_steps(DRAWING)},
         {"File menu, Esc", "click 48 70\n", "key Esc\n"},
         {"Main menu, Esc", "click 58 30\n", "key Esc\n"},
         {"CIRCLE form, Esc", CIRCLE_FORM, "key Esc\n"},
         {"CIRCLE form, Cancel", CIRCLE_FORM, "click 948 110\n"},
         {"RECTANGLE form, Esc", "click 138 70\nwait 300\nclick 180 252\n", "key Esc\n"},
         {"Edit menu, Esc", "click 199 70\n", "key Esc\n"},
         {"Show menu, Esc", "click 358 70\n", "key Esc\n"},
         {"Image menu, Esc", "click 423 70\n", "key Esc\n"},
         {"Layer list, Esc", "click 510 70\n", "key Esc\n"},
         {"Grid form, Esc", "click 640 70\n", "key Esc\n"},
         {"Symbol fonts, Esc", "click 268 70\n", "key Esc\n"},
         {"Drawing page menu, Esc", "key Esc\n", "key Esc\n"},
         // A submenu stands right of the menu, its shadow over the side panel.
         {"Transform all submenu, Esc and Esc", "key Esc\nwait 300\nclick 100 371\n",
          "key Esc\nwait 300\nsync\nkey Esc\n"},
         {"Print with nothing to print, a key", "key Esc\nwait 300\nclick 100 467\n",
          "key Enter\n"},
         {"Save as dialog, Esc", "click 48 70\nwait 300\nclick 60 204\n", "key Esc\n"},
         {"Preferences form, Esc", "click 48 70\nwait 300\nclick 60 490\n", "key Esc\n"},
         {"Open dialog, Esc", "key Ctrl+O\n", "key Esc\n"},
         {"Help window, Esc and Esc", "key F1\nwait 300\nsync\n", "key Esc\nwait 300\nsync\nkey Esc\n"},
         {"Typed polyline, Esc and Esc", "move 400 400\nwait 300\ntype 1,1\nkey Enter\n",
          "key Esc\nwait 300\nkey Esc\n"},
         {"Tool pictures, Esc", "click 400 400 right\n", "key Esc\n"},
         {"Tool pictures, a tool chosen", "click 400 400 right\n", "click 579 505\n", true},
     }},
    {"DrawingPanels", DRAWING, CIRCLE_AT_ORIGIN, DISCARD_AT_QUIT,
     {
         {"Item panel, Esc and Esc", CIRCLE_PANEL, "key Esc\nwait 300\nsync\nkey Esc\n"},
         {"Item panel, click outside", CIRCLE_PANEL, "click 600 650\n"},
         {"Item panel, page change", CIRCLE_PANEL, fresh_draw_steps(DRAWING)},
         {"Operation with more rows, Esc and Esc",
          std::string(CIRCLE_PANEL) + OPERATION_LIST + MORE_ROWS + "key Enter\n",
          "key Esc\nwait 300\nsync\nkey Esc\n", true},
         {"Hover panel, moved away", "move 460 405\nwait 600\n", "move 600 650\n"},
         {"OFFSET panel, Esc", "move 460 405\nwait 300\nkey o\n", "key Esc\n"},
         {"OFFSET panel, Done", "move 460 405\nwait 300\nkey o\n", "click 967 11\n"},
         {"FILLET panel, Esc", "move 460 405\nwait 300\nkey f\n", "key Esc\n"},
         {"FILLET panel, Done", "move 460 405\nwait 300\nkey f\n", "click 967 11\n"},
         {"JOIN refused, a key", "move 460 405\nwait 300\nkey j\n", "key Enter\n"},
         {"JOIN refused, a click", "move 460 405\nwait 300\nkey j\n", "click 600 650\n"},
         {"Quit question, Esc", "close\n", "key Esc\n"},
         // Printing fits the view to the drawing.
         {"Print dialog, Esc", "key Esc\nwait 300\nclick 100 467\n", "key Esc\n", true},
         {"Quit question, right button", "close\n", "click 600 650 right\n"},
         {"Open dialog, Esc", "key Ctrl+O\n", "key Esc\n"},
         {"Join form, Esc", "move 200 600\nwait 300\nkey j\n", "key Esc\n"},
         {"Selection mode, Esc", "click 200 600\n", "key Esc\n"},
         {"Circle boxed, Esc", "press 250 300\nmove 300 350\nmove 500 520\nrelease 500 520\n",
          "key Esc\n"},
         // A box clicked corner to corner round the circle: the selection's panel.
         {"Selection panel, Esc",
          "click 250 300\nwait 300\nmove 400 400\nmove 500 520\nwait 300\nclick 500 520\n",
          "key Esc\n"},
         {"Operation with fewer rows, Esc and Esc",
          std::string(CIRCLE_PANEL) + OPERATION_LIST + FEWER_ROWS + "key Enter\n",
          "key Esc\nwait 300\nsync\nkey Esc\n", true},
         {"Item panel, radius typed",
          std::string(CIRCLE_PANEL) +
              "key Down\nkey Down\nkey Backspace\ntype 1.5\nkey Enter\nwait 300\n",
          "key Esc\nwait 300\nsync\nkey Esc\n", true},
         {"CIRCLE form, OK and Cancel",
          std::string(CIRCLE_FORM) + "wait 300\nclick 943 150\ntype 3\nkey Enter\nwait 100\n" +
              "click 943 170\ntype 0\nkey Enter\nclick 943 210\ntype 0.5\nkey Enter\nwait 300\n" +
              "click 868 110\nwait 600\n",
          "click 948 110\n", true},
     }},
    // A text to engrave, typed on the first line; the cursor back on it, so that its page
    // stands beside the list.
    {"EngravingList", ENGRAVING_LIST,
     "click 319 31\nwait 600\ntype Hello\nwait 300\nkey Enter\nwait 600\nkey Up\nwait 300\n",
     DISCARD_AT_QUIT,
     {
         {"Engraving list menu, Esc", "key Esc\n", "key Esc\n"},
         {"Engraving list File menu, Esc", "click 326 70\n", "key Esc\n"},
         {"Engraving list Menu button, Esc", "click 398 70\n", "key Esc\n"},
         {"Engraving list open dialog, Esc", "click 534 70\n", "key Esc\n"},
         {"Engraving list fonts, Esc", "click 748 70\n", "key Esc\n"},
         {"Text entry, Esc", "key Enter\n", "key Esc\n"},
         {"Text entry, page change", "key Enter\n", fresh_draw_steps(ENGRAVING_LIST)},
         // A click on the page's Operation value opens its list, as on any form: Esc closes the
         // list, the next the page (its menu opens), the last the menu.
         {"Text page, its list, Esc, Esc and Esc", "click 900 490\n",
          "key Esc\nwait 300\nsync\nkey Esc\nwait 300\nsync\nkey Esc\n"},
         // A click on the Group value opens it boxed; the 1 typed replaces it.
         {"Text page, a value typed", "click 900 540\nwait 300\ntype 1\nkey Enter\n",
          "key Esc\nwait 300\nsync\nkey Esc\n", true},
         // The cursor stays on the first line: the list's rows are drawn again, and the text's
         // page beside them with them.
         {"Up on the first line", "", "key Up\n"},
         {"Home on the first line", "", "key Home\n"},
         {"Text entry, Enter", "key Enter\nwait 300\ntype X\n", "key Enter\n", true},
     }},
    // Rows away from the first are left with PgUp, back on the row a fresh visit starts on.
    {"JobSetup", JOB_SETUP, "click 185 31\nwait 600\n", DISCARD_AT_QUIT,
     {
         {"Job setup menu, Esc", "key Esc\n", "key Esc\n"},
         {"Job setup menu, right button", "key Esc\n", "click 1000 700 right\n"},
         {"Job setup menu, page change", "key Esc\n", fresh_draw_steps(JOB_SETUP)},
         {"Job setup File menu, Esc", "click 40 68\n", "key Esc\n"},
         {"NC formats list, Esc", "key Enter\n", "key Esc\n"},
         {"Surface pictures, Esc", "key Down\nkey Enter\n", "key Esc\nwait 300\nkey PgUp\n"},
         {"More job settings, Esc", "click 343 70\n", "key Esc\n"},
         {"Import settings dialog, Esc", "click 627 70\n", "key Esc\n"},
         {"Template file dialog, Esc", "click 420 396\n", "key Esc\nwait 300\nkey PgUp\n"},
         {"NC comments list, Esc", "click 420 588\n", "key Esc\nwait 300\nkey PgUp\n"},
         {"Reset message, a key", "click 703 70\n", "key Enter\n", true},
     }},
    // The circle's program: its proof on the 3-D view, its text on the NC program page.
    {"View3D", VIEW_3D, std::string(CIRCLE_AT_ORIGIN) + "click 539 31\nwait 1500\n",
     DISCARD_AT_QUIT,
     {
         {"Esc, ignored", "key Esc\n", "key Esc\n"},
         {"Hint of a button, moved away", "move 443 70\nwait 1500\n", "move 400 400\n"},
         {"Rapid moves off and on", "click 190 70\nwait 600\n", "click 190 70\n"},
         {"Side view, then top", "click 488 70\nwait 600\n", "click 443 70\n"},
         {"Save dialog of Ctrl+S, Esc", "key Ctrl+S\n", "key Esc\n"},
         {"A page and back", "", fresh_draw_steps(VIEW_3D)},
     }},
    {"NcProgram", NC_PROGRAM, std::string(CIRCLE_AT_ORIGIN) + "click 649 31\nwait 1000\n",
     DISCARD_AT_QUIT,
     {
         {"NC page menu, Esc", "key Esc\n", "key Esc\n"},
         {"NC page menu, right button", "key Esc\n", "click 300 500 right\n"},
         {"NC page menu, page change", "key Esc\n", fresh_draw_steps(NC_PROGRAM)},
         {"NC File button, Esc", "click 840 110\n", "key Esc\n"},
         {"NC Menu button, Esc", "click 948 110\n", "key Esc\n"},
         {"Find form, Esc", "key Ctrl+F\n", "key Esc\n"},
         {"Replace form, Esc", "key Ctrl+R\n", "key Esc\n"},
         {"Open dialog, Esc", "key Ctrl+O\n", "key Esc\n"},
         {"Go to row, Esc", "click 862 330\n", "key Esc\n"},
     }},
    {"Utilities", UTILITIES, "click 764 31\nwait 600\n", "",
     {
         {"Preferences form, Esc", "click 262 130\n", "key Esc\n"},
         {"Preferences form, page change", "click 262 130\n",
          fresh_draw_steps(UTILITIES)},
         {"Tool list, Esc", "click 423 125\n", "key Esc\n"},
         {"Tool form, Esc and Esc", "click 423 125\nwait 300\nkey Right\n",
          "key Esc\nwait 300\nsync\nkey Esc\n"},
         {"Serial ports, Esc", "click 583 125\n", "key Esc\n"},
         {"DXF layer names, Esc", "click 743 125\n", "key Esc\n"},
         {"Staircase designer, Esc", "click 262 265\nwait 300\n", "key Esc\n"},
         {"Email a file, Esc", "click 289 620\n", "key Esc\n"},
         {"Save dialog of Ctrl+S, Esc", "key Ctrl+S\n", "key Esc\n"},
         {"Esc, ignored", "key Esc\n", "key Esc\n"},
     }},
};
// Runs scripts of steps on a page, from a fresh program folder.
class PageRun : public ::testing::TestWithParam<PageWays> {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik-screen");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }
  static std::string click_tab(Page page) {
    const PagePlace& p = PAGE_PLACES[page];
    return "click " + std::to_string(p.tab_x) + " " + std::to_string(p.tab_y) + "\n";
  }
  // The steps from the start to the page of the run, with its setup.
  static std::string reach_page(const PageWays& c) { return "wait 300\n" + c.setup; }
  int run(const std::string& script, const std::string& options = "") {
    return run_headless_script(folder_, folder_ / "program", folder_, script, options);
  }
  std::string errors() const { return read_file_bytes((folder_ / "stderr.txt").string()); }
  fs::path folder_;
};

using ScreenIntegrity = PageRun;

TEST_P(ScreenIntegrity, LeavesThePageAsAFreshDrawShowsIt) {
  const PageWays& c = GetParam();
  // Pixels that no page draws keep what the first page left there; a fresh draw before the
  // first way leaves its snapshots and the fresh ones the same such pixels. Each way is opened,
  // left, and compared with a fresh draw of the page that follows it; a way that changes
  // nothing also with the fresh draw before it. The cells are read from the same pixels, so
  // they are dumped only to name the rows of a difference: by a second run, which the virtual
  // clock makes the same.
  auto script = [&c](bool dumps) {
    std::string s = reach_page(c) + fresh_draw_steps(c.page) +
                    snap_steps("fresh-start", c.page, dumps);
    for (size_t k = 0; k < c.ways.size(); ++k) {
      const std::string n = std::to_string(k);
      s += std::string("# ") + c.ways[k].name + "\n" + c.ways[k].open + "wait 300\npng opened-" +
           n + "\nsync\n" + c.ways[k].leave + snap_steps("way-" + n, c.page, dumps) +
           fresh_draw_steps(c.page) + snap_steps("fresh-" + n, c.page, dumps);
    }
    return s + c.ending;
  };
  ASSERT_EQ(run(script(false)), 0) << errors();
  bool alike = true;
  for (size_t k = 0; k < c.ways.size() && alike; ++k) {
    const std::string n = std::to_string(k);
    const std::string before = k == 0 ? "fresh-start" : "fresh-" + std::to_string(k - 1);
    alike = differing_pixel_rows(folder_ / ("way-" + n + ".png"),
                                 folder_ / ("fresh-" + n + ".png")).empty() &&
            (c.ways[k].changes || differing_pixel_rows(folder_ / ("way-" + n + ".png"),
                                                       folder_ / (before + ".png")).empty());
  }
  if (alike) return;
  ASSERT_EQ(run(script(true)), 0) << errors();
  for (size_t k = 0; k < c.ways.size(); ++k) {
    const std::string n = std::to_string(k);
    const std::string where = " (opened-" + n + ".png, way-" + n + ".png and fresh-" + n +
                              ".png in " + folder_.string() + "):\n";
    const std::string differences = compare_snapshots(folder_, "way-" + n, "fresh-" + n);
    if (!differences.empty())
      ADD_FAILURE() << c.ways[k].name << " left the screen unlike a fresh draw" << where
                    << differences;
    if (c.ways[k].changes) continue;
    const std::string before = k == 0 ? "fresh-start" : "fresh-" + std::to_string(k - 1);
    const std::string changed = compare_snapshots(folder_, "way-" + n, before);
    if (!changed.empty())
      ADD_FAILURE() << c.ways[k].name << " left the page unlike it was before (" << before
                    << ".png)" << where << changed;
  }
}

// The click comes at once, as a hand's: no move that goes nowhere lets the program settle its
// pointer first. It must reach the tab it was aimed at.
using ClickAfterClosing = PageRun;

TEST_P(ClickAfterClosing, ActsOnTheControlClicked) {
  const PageWays& c = GetParam();
  // The tab clicked, and two pixels only the page it opens shows in those colours together:
  // the Job setup page's settings form and the row of the job's name above it (where a form
  // over a shaded page shows the shading), the Drawing page's drawing area and the legend band
  // at its foot.
  const Page target = c.page == JOB_SETUP ? DRAWING : JOB_SETUP;
  struct Pixel {
    int x, y;
    uint32_t rgb;
  };
  const std::vector<Pixel> arrived =
      target == JOB_SETUP ? std::vector<Pixel>{{600, 120, 0xF4EEE8}, {400, 300, 0xFF3838}}
                          : std::vector<Pixel>{{300, 760, 0xFFFFFF}, {700, 650, 0xFFFFFF}};
  std::string script = reach_page(c);
  for (size_t k = 0; k < c.ways.size(); ++k) {
    script += std::string("# ") + c.ways[k].name + "\n" + c.ways[k].open + "wait 300\n" +
              c.ways[k].leave + click_tab(target) + "wait 600\npng clicked-" +
              std::to_string(k) + "\n" + click_tab(c.page) + "wait 600\n";
  }
  ASSERT_EQ(run(script + c.ending, "--no-settle"), 0) << errors();
  for (size_t k = 0; k < c.ways.size(); ++k) {
    const fs::path png = folder_ / ("clicked-" + std::to_string(k) + ".png");
    for (const Pixel& p : arrived)
      EXPECT_EQ(pixels_unlike(png, p.x, p.y, p.x + 1, p.y + 1, p.rgb), 0)
          << "the click after " << c.ways[k].name << " did not reach its tab (" << png.string()
          << ")";
  }
}

std::string case_name(const ::testing::TestParamInfo<PageWays>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(WaysOut, ScreenIntegrity, ::testing::ValuesIn(WAYS), case_name);
INSTANTIATE_TEST_SUITE_P(WaysOut, ClickAfterClosing, ::testing::ValuesIn(WAYS), case_name);

// An operation chosen in an item's panel lays the panel out again for its machining rows: the
// panel then shows what it shows when it is opened afresh on the item with that operation,
// nothing of the old layout's rows beside or below it.
TEST(ItemPanel, AnOperationChangedShowsThePanelAsAFreshOpenDoes) {
  struct Case {
    const char* name;
    const char* choice;  // keys in the operation list, from the item's operation
  };
  const Case cases[] = {
      {"drawing aid, fewer rows", FEWER_ROWS},
      {"contour outside, more rows", MORE_ROWS},
  };
  // The caret goes to the operation's row and starts its blink there; the pointer rests beside
  // the panel.
  const std::string settle = "sync\nkey Up\nkey Down\nmove 300 600\nwait 600\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = make_test_folder("brenvik-panel");
    // Changed, then left (Esc and the page menu's Esc) and opened again on the item.
    const std::string script =
        std::string("wait 300\n") + CIRCLE_AT_ORIGIN + CIRCLE_PANEL + OPERATION_LIST + c.choice +
        "sync\nkey Enter\nwait 300\n" + settle + "png changed\n" +
        "key Esc\nwait 300\nkey Esc\nwait 300\nmove 460 405\nwait 300\nsync\nkey e\nwait 300\n" +
        OPERATION_LIST + "key Esc\nwait 300\n" + settle + "png reopened\n" + DISCARD_AT_QUIT;
    ASSERT_EQ(run_program_copy(folder, script), 0)
        << read_file_bytes((folder / "stderr.txt").string());
    const std::string rows = differing_pixel_rows(folder / "changed.png", folder / "reopened.png");
    EXPECT_EQ(rows, "") << "changed.png and reopened.png in " << folder.string();
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

// A click in the drawing beside an item's panel ends the panel, and the pointer stays where the
// hand put it: the crosshair stands at the click (its vertical line 10 pixels above it), not
// back on the item the panel was opened over, and the drawing shows where the panel stood.
TEST(ItemPanel, AClickBesideItEndsItWithThePointerWhereItWas) {
  const fs::path folder = make_test_folder("brenvik-panel-click");
  const std::string script = std::string("wait 300\n") + CIRCLE_AT_ORIGIN + CIRCLE_PANEL +
                             "click 600 650\nwait 600\nexpect-pixel 600 640 000000\n" +
                             "expect-pixel 700 300 FFFFFF\n" + DISCARD_AT_QUIT;
  EXPECT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// "Reset with my CAM defaults" stands where it is seen, under the page being edited, and acts
// there; a click in the page where the button used to lie beneath it (the blank row above the
// Layer row) does not reset the item. The rapid height shows it: typed, reset to the default.
TEST(ItemPanel, TheResetButtonActsWhereItIsSeenAndNeverUnderThePage) {
  const fs::path folder = make_test_folder("brenvik-panel-reset");
  const std::string rapid_typed = "click 760 492\nwait 300\ntype 0.25\nkey Enter\nwait 300\n";
  const std::string script =
      std::string("wait 300\n") + CIRCLE_AT_ORIGIN + CIRCLE_PANEL + "wait 300\n" + rapid_typed +
      "png seen\nclick 850 595\nwait 300\nexpect-text 720 480 normal 0.05\n" + rapid_typed +
      "click 900 306\nwait 300\nexpect-text 720 480 normal 0.25\n" +
      "key Esc\nwait 300\nkey Esc\nwait 300\n" + DISCARD_AT_QUIT;
  EXPECT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string()) << "see " << folder.string()
      << "/seen.png";
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// The box a typed coordinate stands in keeps left of the prompt strip's zoom controls in every
// window size: none of its fill shows from the "Zoom:" label to the right edge (where it covered
// "to drawing", the Pan picture and the reference point's read-out), and all of it left of them.
TEST(TypedEntryBox, StandsLeftOfTheStripsZoomControls) {
  struct Case {
    const char* size;
    int zoom_label_x;  // the label's left pixel: its column of the menu face
    int strip_bottom;  // the last pixel row above the drawing
  };
  const Case cases[] = {
      {"800x600", 408, 70}, {"1024x768", 510, 88}, {"1280x1024", 612, 100}};
  constexpr uint32_t BOX_FILL = 0xE4DED8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path folder = make_test_folder("brenvik-entry-box");
    // A digit typed on the page starts a polyline by its typed nodes.
    const std::string script =
        "wait 300\nmove 400 400\nwait 300\ntype 1\nwait 600\npng entry\nkey Esc\nwait 300\n"
        "key Esc\nwait 300\n";
    ASSERT_EQ(run_program_copy(folder, script,
                                  std::string("--size ") + c.size),
              0)
        << read_file_bytes((folder / "stderr.txt").string());
    const fs::path png = folder / "entry.png";
    const int width = std::atoi(c.size);
    const int right_area = (width - c.zoom_label_x) * (c.strip_bottom + 1);
    EXPECT_EQ(pixels_unlike(png, c.zoom_label_x, 0, width, c.strip_bottom + 1, BOX_FILL),
              right_area)
        << "see " << png.string();
    EXPECT_LT(pixels_unlike(png, 0, 0, c.zoom_label_x, c.strip_bottom + 1, BOX_FILL),
              c.zoom_label_x * (c.strip_bottom + 1))
        << "no box: see " << png.string();
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

// A polyline by typed nodes: its strip's controls stand clear of each other (the layer-list
// button once covered the layer field's digit), and the count of its nodes takes the side
// panel's top row from the longer "Specify the first node!" and leaves nothing of it beside the
// count (its colour codes once counted as blanks, so the prompt's last letters stayed).
TEST(TypedPolyline, TheStripAndTheCountShowWhole) {
  const fs::path folder = make_test_folder("brenvik-node-count");
  const std::string script =
      "wait 300\nmove 400 400\nwait 300\ntype 1\nwait 600\npng prompt\ntype ,1\nkey Enter\n"
      "wait 300\ntype 3,1\nkey Enter\nwait 600\npng count\nkey Esc\nwait 300\nkey Esc\n"
      "wait 300\nkey Esc\nwait 300\n";
  const fs::path misfits = folder / "misfits.txt";
  ASSERT_EQ(run_program_copy(folder, script,
                                "--misfits " + misfits.string()),
            0)
      << read_file_bytes((folder / "stderr.txt").string());
  EXPECT_EQ(read_file_bytes(misfits.string()), "");
  // Right of where "2 nodes, 1 links" ends, on the row the prompt reached past it.
  constexpr int LEFT = 900, TOP = 94, RIGHT = 1024, BOTTOM = 112;
  constexpr uint32_t PANEL = 0xF4EEE8;
  EXPECT_GT(pixels_unlike(folder / "prompt.png", LEFT, TOP, RIGHT, BOTTOM, PANEL), 0)
      << "no prompt there: see " << folder.string();
  EXPECT_EQ(pixels_unlike(folder / "count.png", LEFT, TOP, RIGHT, BOTTOM, PANEL), 0)
      << "see " << folder.string() << "/count.png";
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// While a polyline's nodes are typed, the side panel's help tells how to type them, close the
// polyline and take a node back; nothing there speaks of moving a link. Left, the panel is as
// a fresh draw of the page shows it.
TEST(TypedPolyline, TheSidePanelHelpsWithTheNodesTyped) {
  const fs::path folder = make_test_folder("brenvik-typed-help");
  const std::string script = "wait 300\nmove 400 400\nwait 300\ntype 1,1\nkey Enter\nwait 300\n"
                             "type 3,1\nkey Enter\nwait 600\ndump typing menu\npng typing\n"
                             "key Esc\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  const std::string cells = read_file_bytes((folder / "typing.txt").string());
  EXPECT_NE(cells.find("Type each node"), std::string::npos) << cells;
  EXPECT_NE(cells.find("ESC: take back"), std::string::npos) << cells;
  EXPECT_EQ(cells.find("link moves"), std::string::npos) << cells;
  EXPECT_EQ(cells.find("leave the link"), std::string::npos) << cells;
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// A one-line help at the foot of the Drawing page covers the mouse-button legend whole: while
// selection mode's box is started its state stands on the upper status row, and nothing of the
// legend (its pictures and names run over both rows, down to the screen's last pixel row) shows
// under it.
TEST(StatusLine, AOneLineHelpCoversTheWholeLegend) {
  const fs::path folder = make_test_folder("brenvik-status-line");
  const std::string script = std::string("wait 300\n") + CIRCLE_AT_ORIGIN +
                             "click 200 600\nwait 600\npng started\nkey Esc\nwait 300\n" +
                             DISCARD_AT_QUIT;
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  constexpr uint32_t PAGE_BACKGROUND = 0xF4EEE8;
  const fs::path png = folder / "started.png";
  EXPECT_GT(pixels_unlike(png, 0, 722, 600, 738, PAGE_BACKGROUND), 0)
      << "no help on the upper row: see " << png.string();
  EXPECT_EQ(pixels_unlike(png, 0, 741, 1024, 767, PAGE_BACKGROUND), 0) << "see " << png.string();
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

// A value form's labels stand in the side panel, right of the drawing's edge: the drawing's
// last columns beside the form stay white (a long label, "Upper left, X:", and the array form's
// "Handle to align items" began a pixel or more inside the drawing).
TEST(ValueFormLabels, StandRightOfTheDrawing) {
  struct Case {
    const char* name;
    std::string open;
  };
  const Case cases[] = {
      {"RECTANGLE form", "click 138 70\nwait 300\nclick 180 252\n"},
      {"array form", std::string(CIRCLE_AT_ORIGIN) +
                         "click 250 300\nwait 300\nmove 400 400\nmove 500 520\nwait 300\n"
                         "click 500 520\nwait 600\nclick 863 350\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = make_test_folder("brenvik-form-labels");
    const std::string script = "wait 300\n" + c.open + "wait 600\nmove 400 600\nwait 300\n" +
                               "png form\nkey Esc\nwait 300\n";
    run_program_copy(folder, script);
    // The drawing ends at x 749; the circle and the pointer stay left of x 700.
    EXPECT_EQ(pixels_unlike(folder / "form.png", 700, 100, 750, 710, 0xFFFFFF), 0)
        << "see " << folder.string() << "/form.png";
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

}  // namespace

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

// The side panel's help is broken into lines that fit the panel: while a circle is being drawn
// its help is longer than a line of the panel, and nothing of it reaches the screen's edge.
TEST(SidePanelHelp, IsWrappedInsideThePanel) {
  const fs::path folder = make_test_folder("brenvik-help");
  // The circle from the drawing tools' pictures, dragged out from its centre.
  const std::string script =
      "wait 300\nclick 400 400 right\nwait 500\nclick 579 505\nwait 500\n"
      "press 300 300\nmove 340 300\nmove 380 300\nrelease 380 300\nwait 600\n"
      "move 381 300\nwait 1500\npng help\n";
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  constexpr uint32_t PANEL_BACKGROUND = 0xF4EEE8;
  // The panel's help rows, in the last cell's width of pixels at the right edge; the first row
  // shows the help was drawn at all.
  EXPECT_EQ(pixels_unlike(folder / "help.png", 1014, 110, 1024, 300, PANEL_BACKGROUND), 0)
      << "see " << folder.string() << "/help.png";
  EXPECT_GT(pixels_unlike(folder / "help.png", 780, 120, 1014, 140, PANEL_BACKGROUND), 0)
      << "no help in the panel: see " << folder.string() << "/help.png";
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace

namespace {

// The cursor's read-out is written under the page tabs: a move of the pointer over the drawing
// changes nothing in the status rows at the foot of the screen, where a command's help line
// stands (the read-out was written over it).
TEST(CursorReadOut, LeavesTheStatusRowsToTheHelpLine) {
  const fs::path folder = make_test_folder("brenvik-read-out");
  // While a circle is being drawn the help line runs across the status rows.
  const std::string script =
      "wait 300\nclick 400 400 right\nwait 500\nclick 579 505\nwait 500\n"
      "press 300 300\nmove 340 300\nmove 380 300\nrelease 380 300\nwait 600\n"
      "move 600 600\nwait 600\npng before\nmove 650 650\nwait 600\npng after\n";
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  // The drawing ends at row 717; below it the legend and the status rows.
  const std::string rows = differing_pixel_rows(folder / "before.png", folder / "after.png");
  EXPECT_NE(rows, "") << "the pointer's move changed nothing on the screen";
  for (size_t at = 0; at < rows.size();) {
    const size_t dash = rows.find('-', at);
    const size_t end = rows.find(',', at);
    const int last = std::stoi(rows.substr(dash + 1, end == std::string::npos ? std::string::npos
                                                                              : end - dash - 1));
    EXPECT_LE(last, 717) << "rows " << rows << " changed (" << folder.string() << ")";
    at = end == std::string::npos ? rows.size() : end + 2;
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace

namespace {

// With a drawing tool on the left button and items in the drawing, the tool's prompt stands as
// a button in the side panel; none of it reaches into the drawing, where the drawing's redraws
// left pieces of it.
TEST(ToolStartPrompt, StandsInsideTheSidePanel) {
  const fs::path folder = make_test_folder("brenvik-prompt");
  // The circle tool from the pictures; a circle dragged out and finished with a click.
  const std::string script =
      "wait 300\nclick 400 400 right\nwait 500\nclick 579 505\nwait 500\n"
      "press 300 300\nmove 340 300\nmove 380 300\nrelease 380 300\nwait 600\n"
      "click 380 300\nwait 600\nmove 600 600\nwait 1000\npng prompt\n";
  // The run ends asking whether to save the new circle; the script has no answer for it.
  run_program_copy(folder, script);
  constexpr uint32_t DRAWING_WHITE = 0xFFFFFF;
  constexpr uint32_t PANEL_BACKGROUND = 0xF4EEE8;
  // The prompt's row: shown in the panel, nothing of it in the drawing's right end.
  EXPECT_GT(pixels_unlike(folder / "prompt.png", 752, 215, 1024, 245, PANEL_BACKGROUND), 0)
      << "no prompt in the panel: see " << folder.string() << "/prompt.png";
  EXPECT_EQ(pixels_unlike(folder / "prompt.png", 650, 215, 750, 245, DRAWING_WHITE), 0)
      << "see " << folder.string() << "/prompt.png";
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace

namespace {

// A value form's rows go on a cleared side panel: nothing of the zoom buttons under them shows
// between its labels while it is open.
TEST(ValueFormPanel, OpensOnAClearedSidePanel) {
  const fs::path folder = make_test_folder("brenvik-form-panel");
  const std::string script = std::string("wait 300\n") + CIRCLE_FORM + "wait 600\npng form\n";
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  constexpr uint32_t PANEL_BACKGROUND = 0xF4EEE8;
  // Where the "Zoom" label and the "No flicker" check box of the zoom buttons stand, left of
  // the form's labels.
  EXPECT_EQ(pixels_unlike(folder / "form.png", 780, 122, 812, 138, PANEL_BACKGROUND), 0)
      << "see " << folder.string() << "/form.png";
  EXPECT_EQ(pixels_unlike(folder / "form.png", 782, 243, 800, 258, PANEL_BACKGROUND), 0)
      << "see " << folder.string() << "/form.png";
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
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

namespace {

// A rectangle of client pixels, [left, right) x [top, bottom).
struct PixelBox {
  int left, top, right, bottom;
};

// The pixels inside `box` that differ between two pictures; -1 when either cannot be read.
int pixels_differing_in(const fs::path& a, const fs::path& b, const PixelBox& box) {
  ImageDescriptor first, second;
  if (!load_png(a, &first)) return -1;
  if (!load_png(b, &second)) {
    image_free(&first);
    return -1;
  }
  int differing = 0;
  const ImagePixels& p = *first.image;
  const ImagePixels& q = *second.image;
  for (int y = box.top; y < box.bottom && y < p.height && y < q.height; ++y)
    for (int x = box.left; x < box.right && x < p.width && x < q.width; ++x)
      if (picture_pixel(p, x, y) != picture_pixel(q, x, y)) ++differing;
  image_free(&first);
  image_free(&second);
  return differing;
}

// A form or box opened over a page, from a menu, a panel or another form's question. While it
// is open the page beside it shows what the page shows once it is left (nothing blanked under
// the menu that opened it, nothing of a form that closed before it); once it is left the screen
// is what it was before it opened, unless the way changed the page.
struct NestedWay {
  const char* name;
  std::string setup;   // steps to the page, panel or form it is opened from
  std::string open;    // steps that open it
  std::vector<PixelBox> beside;  // pixels the open form or box leaves to the page
  std::string leave;   // steps that leave it
  bool changes;        // leaving it changes the page (a replacement made)
  std::string ending;  // steps that end the run
  // Where the screen after it is compared with the screen before it; none: the whole screen.
  std::vector<PixelBox> compared = {};
};

// Four lines typed on the NC program page of a job with nothing to machine, the cursor back on
// the first.
constexpr const char* NC_LINES =
    "click 649 31\nwait 600\nkey Enter\nwait 600\ntype G1 X10 Y5\nkey Enter\ntype G1 X10 Y6\n"
    "key Enter\ntype G1 X10 Y7\nkey Enter\ntype G1 X10 Y8\nkey Up\nkey Up\nkey Up\nkey Home\n";
// The replace form with X10 to find and X20 to put in its place.
constexpr const char* REPLACE_FORM =
    "key Ctrl+R\nwait 300\ntype X10\nkey Enter\nwait 100\ntype X20\nkey Enter\nwait 100\n";
constexpr const char* REPLACE_OK = "click 430 300\nwait 600\n";
// Beside the replace question: the editing window's rows below the first (where the match is
// shown) left of and below the question, and the page's buttons below it.
const std::vector<PixelBox> BESIDE_QUESTION = {
    {20, 145, 160, 640}, {20, 320, 460, 640}, {790, 320, 1010, 640}};

// The Print dialog opened from the page menu, its frame drawn in the look a repaint after a
// sync draws it in.
constexpr const char* PRINT_DIALOG_AFRESH = "key Esc\nwait 300\nsync\nclick 100 467\nwait 600\n";
// The Print dialog's printer row, and the screen round its value, where the field's mark
// blinks from the moment the field takes the keys (before and after at other phases).
constexpr const char* PRINTER_ROW = "key Down\nkey Down\nkey Down\nwait 300\n";
const std::vector<PixelBox> ROUND_PRINTER_VALUE = {
    {0, 0, 1024, 264}, {0, 264, 310, 288}, {690, 264, 1024, 288}, {0, 288, 1024, 768}};

const NestedWay NESTED_WAYS[] = {
    // The page menu is closed by the choice; the dialog stands below the tabs and the strip.
    {"Print dialog from the Drawing page menu", std::string(CIRCLE_AT_ORIGIN),
     "key Esc\nwait 300\nclick 100 467\n", {{0, 0, 740, 88}}, "key Esc\n", true,
     DISCARD_AT_QUIT},
    // The panel it came from takes the keys again (its frame's look and the field's marks
    // follow the blink); the drawing beside the panel is what it was.
    {"A tool's settings from an item's panel",
     std::string(CIRCLE_AT_ORIGIN) + CIRCLE_PANEL + "key End\nwait 100\n", "key Enter\n", {},
     "key Esc\n", false,
     std::string("key Esc\nwait 300\nkey Esc\nwait 300\n") + DISCARD_AT_QUIT,
     {{0, 90, 570, 700}}},
    // The question stands right of the text; the form that asked for the search is gone.
    {"Replace question", NC_LINES, std::string(REPLACE_FORM) + REPLACE_OK, BESIDE_QUESTION,
     "key Esc\n", true, DISCARD_AT_QUIT},
    // Every line replaced without a question: the count stands over the replaced text.
    {"Replace all's count", NC_LINES,
     std::string(REPLACE_FORM) + "click 432 372\nwait 100\n" + REPLACE_OK, {{20, 110, 200, 215}},
     "key Enter\n", true, DISCARD_AT_QUIT},
    // A form opened from a form's field: the outer form stands again as it stood, its field
    // with the keys, nothing of the inner form left.
    {"Printer set-up from the Print dialog",
     std::string(CIRCLE_AT_ORIGIN) + PRINT_DIALOG_AFRESH + PRINTER_ROW,
     "key Enter\n", {}, "key Esc\n", false, "key Esc\nwait 300\n" + std::string(DISCARD_AT_QUIT),
     ROUND_PRINTER_VALUE},
    {"Printer set-up from the Print dialog, OK",
     std::string(CIRCLE_AT_ORIGIN) + PRINT_DIALOG_AFRESH + PRINTER_ROW,
     "key Enter\n", {}, "key Up\nkey Enter\n", false,
     "key Esc\nwait 300\n" + std::string(DISCARD_AT_QUIT), ROUND_PRINTER_VALUE},
    // A value the row's rule refuses: the box's word goes and the form stands as before, the
    // field back on the value it kept.
    {"Staircase designer's refusal", "click 764 31\nwait 600\nclick 262 265\nwait 600\n",
     "type -5\nkey Enter\n", {}, "key Enter\n", false, "key Esc\nwait 300\n"},
    // A job saved under a name typed in the Save as dialog: the report of what was written
    // stands in the middle, in the save box's place, over the page as it is (once, a box of its
    // own over the wider save box). Beside it: the drawing and the side panel, away from the
    // pointer's marks, which the page draws only once the box is gone. After it only the
    // caption (the job's name) and the pointer's read-out have changed.
    {"Save notice after the Save as dialog", "",
     "key Ctrl+S\nwait 300\nkey Tab\ntype plate\nkey Enter\nwait 100\n",
     {{0, 90, 1020, 270}, {30, 480, 1020, 680}, {0, 270, 125, 480}, {905, 270, 1020, 480}},
     "wait 2000\n", true, "", {{0, 60, 1024, 768}}},
};

void PrintTo(const NestedWay& c, std::ostream* out) { *out << c.name; }

// A print's word that its pages were written (its red ground seen) stands over the page, not
// over the remains of the options dialog closed with OK before it: where the dialog stood, left
// and right of the word, the page's own grounds show. The drawing's print, from the Drawing
// page's menu, and a text's, from the NC program page's Print button.
TEST(PrintDialog, ThePagesWrittenWordStandsOverThePageNotTheDialog) {
  struct Case {
    const char* name;
    std::string open;    // steps to the print's options dialog
    std::string checks;  // expect-pixel steps while the word stands
  };
  const Case cases[] = {
      {"drawing", std::string(CIRCLE_AT_ORIGIN) + PRINT_DIALOG_AFRESH,
       "expect-pixel 660 335 FF3838\nexpect-pixel 100 300 FFFFFF\nexpect-pixel 20 530 FFFFFF\n"
       "expect-pixel 900 400 F4EEE8\n"},
      {"text", std::string(NC_LINES) + "click 950 330\nwait 600\n",
       "expect-pixel 600 335 FF3838\nexpect-pixel 100 300 FFFEF6\nexpect-pixel 860 260 F4EEE8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = make_test_folder("brenvik-print-done");
    const std::string script = "wait 300\n" + c.open +
                               "key Enter\nwait 600\nkey Enter\nwait 1500\npng written\n" +
                               c.checks + "key Enter\nwait 600\n" + DISCARD_AT_QUIT;
    EXPECT_EQ(run_program_copy(folder, script), 0)
        << read_file_bytes((folder / "stderr.txt").string()) << "see " << folder.string()
        << "/written.png";
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

class NestedWays : public ::testing::TestWithParam<NestedWay> {};

TEST_P(NestedWays, ThePageBesideAndAfterShowsAsItWillBe) {
  const NestedWay& c = GetParam();
  const fs::path folder = make_test_folder("brenvik-nested");
  const std::string rest = "move 5 700\nwait 600\n";
  const std::string script = "wait 300\n" + c.setup + "sync\n" + rest + "png before\n" + c.open +
                             "wait 600\npng open\nsync\n" + c.leave + rest + "png after\n" +
                             c.ending;
  ASSERT_EQ(run_program_copy(folder, script), 0)
      << read_file_bytes((folder / "stderr.txt").string());
  const std::string where = " (before.png, open.png and after.png in " + folder.string() + ")";
  for (const PixelBox& box : c.beside) {
    EXPECT_EQ(pixels_differing_in(folder / "open.png", folder / "after.png", box), 0)
        << "beside it while it is open, in " << box.left << "," << box.top << " - " << box.right
        << "," << box.bottom << where;
  }
  if (!c.changes && c.compared.empty()) {
    EXPECT_EQ(differing_pixel_rows(folder / "before.png", folder / "after.png"), "")
        << "after it" << where;
  }
  for (const PixelBox& box : c.compared) {
    EXPECT_EQ(pixels_differing_in(folder / "before.png", folder / "after.png", box), 0)
        << "after it, in " << box.left << "," << box.top << " - " << box.right << ","
        << box.bottom << where;
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

std::string nested_name(const ::testing::TestParamInfo<NestedWay>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != 0; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Forms, NestedWays, ::testing::ValuesIn(NESTED_WAYS), nested_name);

}  // namespace
