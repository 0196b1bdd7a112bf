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

#include "tests/shell/screen_run_steps.h"

namespace fs = std::filesystem;

namespace {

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
         // The help's own Cancel closes it whole, not back to its list of topics.
         {"Help window, Cancel; finished", "key F1\nwait 300\nsync\n", "click 958 40\n"},
         // One Esc, a name half typed: nothing of the dialog stays.
         {"Open dialog, a name typed, Esc", "key Ctrl+O\nwait 300\ntype plate\n", "key Esc\n"},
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
    // The NC program page's 3-D proof borrows the Drawing page's view: the page comes back as
    // near and as far as it was (here zoomed in on the circle), not fitted to the proof.
    {"DrawingAfterProof", DRAWING, std::string(CIRCLE_AT_ORIGIN) + "move 400 400\nkey PgUp\nwait 300\n",
     DISCARD_AT_QUIT,
     {
         {"NC page's 3-D proof, Esc, the Drawing tab",
          "click 649 31\nwait 1000\nclick 860 220\nwait 1500\nkey Esc\nwait 600\n",
          "click 444 31\nwait 600\n"},
     }},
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
// The question's All, by its letter: every match replaced without asking again.
constexpr const char* REPLACE_ALL = "wait 300\nkey a\nwait 600\n";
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
    // Every line replaced at once by the question's All: the count stands over the replaced
    // text.
    {"Replace all's count", NC_LINES, std::string(REPLACE_FORM) + REPLACE_ALL, {{20, 110, 200, 215}},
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
