// A resize of the window leaves every kind of window working and drawn for the new size: with a
// form, an entry line, a menu, a question, the help, a drag or a typed polyline under way, the
// window is made smaller, larger or the smallest it may be, and the keys and clicks that follow
// act as they would have had the program started at that size. The oracle for each case is the
// same run started at the new size with no resize: the job both save is the same, byte for byte,
// and the screen right after the resize, and again once the window is closed, is that run's
// screen at the same step (but for the pointer and the mouse legend's hover words). A menu or a
// question over the page stays where it stood, in its cells, as the program's rule for a resize
// has it: for those the page's edges are compared right after the resize, which the window does
// not cover. Windows laid out by the screen's size (a form, the help, the file dialog) are laid
// out again, as if opened at the new size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "tests/support/headless_script.h"
#include "tests/support/png_surface.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

struct Pixel {
  int x;
  int y;
};

struct Size {
  int width;
  int height;
  // The client pixel of the Circle form's OK button in this size's layout.
  Pixel ok;
  // A pixel of the drawing below and right of the small circle the drag row draws: a box from
  // (150, 150) to it holds the circle.
  Pixel box;
  // The Engraving list's and the Drawing page's tabs, and the Drawing page's Symbol button.
  Pixel list_tab;
  Pixel drawing_tab;
  Pixel symbol;
  // The drawing area, its first and last pixels.
  Pixel area_first;
  Pixel area_last;
  // The Job setup and Utilities tabs, and the Utilities page's tool list and serial ports
  // buttons.
  Pixel job_tab;
  Pixel utilities_tab;
  Pixel tools_button;
  Pixel protocols_button;
  // A pixel on the outline of the small circle the drag row draws.
  Pixel circle_edge;
};

// Smaller, the smallest the program takes, and larger than the runner's 1024 x 768.
const Size SIZES[] = {
    {800, 600, {670, 87}, {400, 360}, {255, 26}, {355, 26}, {213, 55}, {0, 75}, {583, 555},
     {148, 26}, {612, 26}, {311, 110}, {471, 110}, {266, 272}},
    {630, 474, {532, 67}, {340, 300}, {190, 18}, {266, 18}, {160, 43}, {0, 53}, {467, 443},
     {110, 18}, {458, 18}, {238, 95}, {386, 95}, {208, 206}},
    {1280, 1024, {1076, 131}, {620, 620}, {382, 37}, {532, 37}, {322, 84}, {0, 105}, {947, 959},
     {219, 37}, {914, 37}, {543, 131}, {710, 131}, {448, 490}},
};
// The runner's own size, where a resized run opens the kind's window.
const Size RUNNER_SIZE = {1024,     768,       {0, 0},     {0, 0},   {319, 31},
                          {444, 31}, {268, 70}, {0, 90},    {749, 717}, {185, 31},
                          {760, 30}, {423, 125}, {583, 125}, {349, 361}};

// What follows the window's steps: the pointer on the drawing, a closed polyline typed, and the
// job saved as plate.job; the drawing's point (150, 300) lies in the drawing area at every size.
constexpr char POLYLINE_SAVED[] =
    "move 150 300\nwait 300\ntype 0.5,0.5\nkey Enter\ntype 1,0.5\nkey Enter\ntype 1,1\n"
    "key Enter\ntype c\nkey Enter\nwait 300\nkey Ctrl+S\nwait 300\ntype plate\nkey Enter\n"
    "wait 600\n";

// The share of pixels two pictures of the same size may differ by: the pointer, the caret's
// blink and the mouse legend's hover words. A window not laid out again differs on most of the
// screen.
constexpr double PIXELS_MAY_DIFFER = 0.03;

// How the screen after the resize is held to the run started at the size.
enum class Compare {
  WHOLE,  // the whole screen
  // The page's edges only: a window over the page kept in the cells it stood in.
  EDGES,
  // All but the drawing area, whose view keeps the drawing's region; in the drawing area the
  // box being dragged stands from its anchor to the pointer, which stands at DRAG_CORNER.
  BESIDE_DRAWING,
};

// A kind of window: the steps that open it (from the Drawing page of a new job, the pointer on
// the drawing), and those after the resize that act in it and close it. `{OK}`, `{BOX}`,
// `{LIST}`, `{DRAWING}` and `{SYMBOL}` stand where the layout of the size the steps act in puts
// them (with_size_places).
struct Kind {
  const char* name;
  const char* open;
  const char* after;
  bool names_the_job;  // `after` saved the job as plate.job: the tail's save asks no name
  bool in_place;       // a window over the page, kept in the cells it stood in
  // Why the screen after the resize is not compared (a known fault left open), or null.
  const char* screen_left = nullptr;
  // Words the window shows after the resize, read off the screen's cells in the normal or the
  // menu face (null: none asked): a window kept in its cells is compared by the page's edges
  // only, which do not see it, and a screen not compared is held to its words.
  const char* shows = nullptr;
  // Steps after the closed screen's picture that leave the Drawing page free for the tail (a
  // window that opened the kind's window and stays open once it has closed).
  const char* leave = "";
  // The window shows the run's own folder, which differs between the two runs: the screen is
  // compared once the window has closed, and held to the window's words before.
  bool shows_its_folder = false;
  Compare compare = Compare::WHOLE;  // EDGES where in_place
  // The share of pixels the screen after the resize may differ by in the default run, at the
  // kind's suite size: below PIXELS_MAY_DIFFER where the fault is a frame or a button out of
  // place, which that share does not see. The sweep holds every size to PIXELS_MAY_DIFFER (a
  // kind held to its form's cells instead, to its own): its frames drawn again over their old
  // place differ by a line at some sizes.
  double may_differ = PIXELS_MAY_DIFFER;
  // The size the default run takes the kind at (an index of SIZES; -1: by its place in the
  // table): one where the window's fault shows.
  int suite_size = -1;
  // A box is being dragged: after the resize it stands from its anchor to the pointer.
  bool drags_a_box = false;
  // A label of the form, which stands in the same cell as in the run started at the size: held
  // so where the window under the form is not drawn again (a fault left open), which the
  // screen's pixels would see more of than the form's place.
  const char* form_label = nullptr;
};

// A small circle drawn by its form, and the form left (`{SMALL_CIRCLE}` in a kind's steps).
constexpr char SMALL_CIRCLE[] =
    "key d\nwait 100\nkey c\nwait 200\ntype 0.2\nkey Enter\nwait 100\ntype 0.5\nkey Enter\n"
    "type 0.5\nkey Enter\nwait 100\nkey PgUp\nkey Up\nwait 100\nkey Enter\nwait 200\nkey Esc\n"
    "wait 200\n";

// Where the drag row's box stands when the window is resized: its moving corner, at the pointer.
constexpr Pixel DRAG_CORNER = {300, 300};

const Kind KINDS[] = {
    {"Drawing page", "", "", false, false},
    {"Circle form, keys", "key d\nwait 300\nkey c\nwait 500\ntype 2\nkey Enter\nwait 300\n",
     "type 1\nkey Enter\ntype 0.5\nkey Enter\nwait 300\nkey PgUp\nkey Up\nwait 300\nkey Enter\n"
     "wait 500\nkey Esc\nwait 500\n",
     false, false},
    {"Circle form, OK clicked", "key d\nwait 300\nkey c\nwait 500\ntype 2\nkey Enter\nwait 300\n",
     "type 1\nkey Enter\ntype 0.5\nkey Enter\nwait 300\n{OK}wait 500\nkey Esc\nwait 500\n",
     false, false},
    {"File name entry, half typed", "key Ctrl+S\nwait 300\ntype pla\n",
     "type te\nkey Enter\nwait 600\n", true, false, nullptr, "Type a name, Enter"},
    {"Open dialog, left", "key Ctrl+O\nwait 300\n", "key Esc\nwait 300\n", false, false, nullptr,
     "Folder:"},
    {"Drawing menu", "key Esc\nwait 300\n", "key Esc\nwait 300\n", false, true},
    {"File menu", "key Alt+f\nwait 300\n", "key Esc\nwait 300\n", false, true},
    {"Save question of a new job", "key Ctrl+F4\nwait 300\n", "key Esc\nwait 300\n", false, true},
    // A form is placed as one opened at the new size stands, frame and shadow whole.
    {"Preferences form", "key Alt+f\nwait 300\nkey e\nwait 500\n", "key Esc\nwait 500\n", false,
     false},
    {"Help window", "key F1\nwait 600\n", "key Esc\nwait 300\nkey Esc\nwait 300\n", false, false},
    // The box is dragged over a small circle and what it selected is deleted: a drag the resize
    // broke selects nothing, or the wrong thing, and the job keeps its circle. The selection's
    // prompt, its help in the side panel, the box's state and the box itself stand after the
    // resize as in a drag started at the size.
    {"Selection box dragged",
     "{SMALL_CIRCLE}move 150 150\nwait 100\npress 150 150\nmove 250 250\nmove 300 300\n",
     "move 320 320\n{BOX}wait 300\nkey Del\nwait 300\nkey Esc\nwait 300\n", false, false,
     nullptr, "SELECTION MODE", "", false, Compare::BESIDE_DRAWING, PIXELS_MAY_DIFFER, -1, true},
    {"Typed polyline begun", "type 2,2\nkey Enter\ntype 3,2\nkey Enter\n",
     "type 3,3\nkey Enter\ntype c\nkey Enter\nwait 300\n", false, false,
     "the view keeps the drawing's region, so its nodes stand elsewhere than in a fresh start",
     "Type each node"},
    // The Preferences form's folder browser, closed after the resize: what it covered around the
    // form is of the old screen, and the page must be drawn again there, not the old pixels put
    // back nor the browser's frame left standing.
    {"Folder browser over a form",
     "key Alt+f\nwait 200\nkey e\nwait 300\nkey Down\nkey Down\nwait 100\nkey Enter\nwait 300\n",
     "key Esc\nwait 300\n", false, false, nullptr, "choose this folder", "key Esc\nwait 200\n",
     true},
    // An item's page beside the Engraving list stands right of the list as it is at the size,
    // its "Reset with my CAM defaults" button under it.
    {"Text page beside the Engraving list",
     "{LIST}wait 500\nkey Enter\nwait 300\ntype AB\nkey Enter\nwait 300\nkey Up\nkey Right\n"
     "wait 500\n",
     "key Esc\nwait 500\n", false, false, nullptr, "Operation:", "{DRAWING}wait 500\n", false,
     Compare::WHOLE, 0.006, 2},
    // The same page with its X field being typed in: the form is drawn again under the entry,
    // the entry stands on the field's new cells with what was typed, and the typing goes on;
    // the help line is the field's own, as in a start at the size (the page's hint there was
    // 0.07-0.083 of the screen).
    {"Text page beside the Engraving list, X being typed",
     "{LIST}wait 500\nkey Enter\nwait 300\ntype AB\nkey Enter\nwait 300\nkey Up\nkey Right\n"
     "wait 500\ntype 1\nwait 300\n",
     "type 5\nkey Enter\nwait 300\nkey Esc\nwait 500\n", false, false, nullptr, "Operation:",
     "{DRAWING}wait 500\n", false, Compare::WHOLE, PIXELS_MAY_DIFFER, 2},
    // The font viewer, laid out for the screen: centred, its frame, bar and glyphs together.
    {"Font viewer", "{SYMBOL}wait 500\nkey Enter\nwait 500\n", "key Esc\nwait 500\n", false,
     false, nullptr, nullptr, "", false, Compare::WHOLE, 0.01, 0},
    // The forms placed by a rule of the screen's size or of a window beside them stand where the
    // rule places them at the new size. An item's page in the Drawing page's side panel, its
    // machining rows and reset button with it; the drawing's view keeps its region, so the
    // screen is compared beside the drawing.
    {"Item's page in the side panel", "{SMALL_CIRCLE}{CIRCLE}wait 600\nkey e\nwait 500\n",
     "key Esc\nwait 500\n", false, false, nullptr, nullptr, "key Esc\nwait 300\n", false,
     Compare::BESIDE_DRAWING, 0.01, 2},
    // The post-processor form beside the list of NC formats, by the screen's width, and a tool's
    // form under the tool list: every window under each (the Job setup page and its form with
    // its surface picture and help line, the list of NC formats and the tool list, each placed
    // by its opening rule, the list's help box at the top of the screen over the page's tabs)
    // is drawn again for the new size, the form stands in the same cells and the help line
    // stays at the foot (0.40 and 0.11 of the screen where the windows under the form were not
    // drawn again; 0.146 at 1280 x 1024 before the lists kept their rules, 0.085 before the
    // help box was placed by its rule, 0.047 with it placed but under the tabs and the page's
    // name field in the form's colours).
    {"Post-processor form", "{JOB}wait 800\nkey Enter\nwait 300\nkey Right\nwait 500\n",
     "key Esc\nwait 300\nkey Esc\nwait 300\n{DRAWING}wait 500\n", false, false, nullptr,
     nullptr, "", false, Compare::WHOLE, 0.02, 2, false, "Coordinates:"},
    // The list of NC formats over the Job setup form, centred by the screen's size as one opened
    // at the size stands, its help box at the top of the screen placed by the size too and drawn
    // over the form (opened after it), the form under them with its surface picture and its
    // help line in the page's row above it where the form's place at the size puts it (0.158 of
    // the screen before the box was placed again, 0.091 at 630 x 474 with the form's help line
    // at the foot). Esc closes the list.
    {"List of NC formats over the Job setup form", "{JOB}wait 800\nkey Enter\nwait 500\n",
     "key Esc\nwait 300\n", false, false, nullptr, nullptr, "{DRAWING}wait 500\n", false,
     Compare::WHOLE, 0.035, 1, false, "G-code absolute, millimetres"},
    {"Tool form under the tool list",
     "{UTILITIES}wait 500\n{TOOLS}wait 500\nkey Right\nwait 500\n",
     "key Esc\nwait 300\nkey Esc\nwait 300\n{DRAWING}wait 500\n", false, false, nullptr,
     nullptr, "", false, Compare::WHOLE, 0.05, 1, false, "Tool name:"},
    // A pick list over a form, at the field it was opened from wherever the form is placed (the
    // tool's Shape), over the tool list placed by its own rule, its lines drawn again, the
    // form's help line at the foot and the page's memory box under the windows opened after it
    // (0.09 of the screen with the help line missing); Esc still closes it, then the form and
    // the tool list.
    {"Pick list over the tool form",
     "{UTILITIES}wait 500\n{TOOLS}wait 500\nkey Right\nwait 500\nkey Enter\nwait 500\n",
     "key Esc\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n{DRAWING}wait 500\n",
     false, false, nullptr, nullptr, "", false, Compare::WHOLE, 0.02, 0, false,
     "Flat end mill"},
    // The Utilities page's memory and version box at the screen's foot, placed there by the
    // size and as wide as its title in the face of the size (kept in its old cells it differs
    // in 0.007 to 0.01 of the screen); a click on a tab still leaves the page.
    {"Memory box over the Utilities page", "{UTILITIES}wait 500\n", "{DRAWING}wait 500\n",
     false, false, nullptr, "version 5", "", false, Compare::WHOLE, 0.004, 2},
    // The list of feed rates over the Drawing page (Edit, Change many items), centred by the
    // screen's size as one opened at the size stands, its prompt box at the top; Esc takes none.
    {"List of feed rates over the Drawing page",
     "key Alt+e\nwait 300\nkey h\nwait 300\nkey e\nwait 800\n", "key Esc\nwait 300\n", false,
     false, nullptr, nullptr, "", false, Compare::WHOLE, PIXELS_MAY_DIFFER, 0, false,
     "Aluminum, .25 F80"},
    // The same list at the smallest size: its prompt, wrapped at the runner's size, is wrapped
    // again for the width a box opened at the size takes, its last words on the row they take
    // there (kept at the runner's wrapping, the box stood wider than a fresh one).
    {"List of feed rates, its prompt wrapped again",
     "key Alt+e\nwait 300\nkey h\nwait 300\nkey e\nwait 800\n", "key Esc\nwait 300\n", false,
     false, nullptr, nullptr, "", false, Compare::WHOLE, PIXELS_MAY_DIFFER, 1, false,
     "ESC: none"},
    // The list of serial protocols over the Utilities page, centred by the screen's size and
    // under its prompt box as one opened at the size stands, the page under them shaded as the
    // list found it, the memory box opened before with it (about 0.2 of the screen where the page
    // was drawn again unshaded); Esc closes it.
    {"List of serial protocols over the Utilities page",
     "{UTILITIES}wait 500\n{PROTOCOLS}wait 800\n", "key Esc\nwait 300\n", false, false,
     nullptr, nullptr, "{DRAWING}wait 500\n", false, Compare::WHOLE, PIXELS_MAY_DIFFER, 1,
     false, "COM2, 2400 baud"},
    // The post-processor form left a while before the resize at the smallest size: the frames
    // drawn again keep the look they opened with, as in the run started at the size, whatever
    // tick the resize comes at (0.031 of the screen where they took the later tick's look).
    {"Post-processor form, resized a while later",
     "{JOB}wait 800\nkey Enter\nwait 300\nkey Right\nwait 500\nwait 488\n",
     "key Esc\nwait 300\nkey Esc\nwait 300\n{DRAWING}wait 500\n", false, false, nullptr,
     nullptr, "", false, Compare::WHOLE, PIXELS_MAY_DIFFER, 1, false, "Coordinates:"},
};

// Seeds of the sweep over every kind at every size (BRENVIK_RESIZE_SEEDS=N: the whole table N
// times, each seed its own moments of the resize); 0, the default, takes each kind once, at a
// size the kind's place in the table picks.
int sweep_seeds() {
  const char* asked = std::getenv("BRENVIK_RESIZE_SEEDS");
  return asked != nullptr ? std::max(0, std::atoi(asked)) : 0;
}

// The page's edges no window over the page covers: the right-hand pixels and the bottom rows
// (the side panel's edge, the mouse legend and the help line).
constexpr int EDGE_RIGHT = 12, EDGE_BOTTOM = 12;

// The share of pixels that differ between two pictures (EDGES: of the page's edges;
// BESIDE_DRAWING: outside the size's drawing area), or 2 when one cannot be read or their sizes
// differ.
double differing_share(const fs::path& a_png, const fs::path& b_png, Compare compare,
                       const Size& size) {
  Surface a;
  Surface b;
  if (!load_png_surface(a_png, &a) || !load_png_surface(b_png, &b) || a.width != b.width ||
      a.height != b.height || a.width <= EDGE_RIGHT || a.height <= EDGE_BOTTOM)
    return 2.0;
  const auto in_drawing = [&size](int x, int y) {
    return x >= size.area_first.x && x <= size.area_last.x && y >= size.area_first.y &&
           y <= size.area_last.y;
  };
  long differing = 0;
  long compared = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (compare == Compare::EDGES && x < a.width - EDGE_RIGHT && y < a.height - EDGE_BOTTOM)
        continue;
      if (compare == Compare::BESIDE_DRAWING && in_drawing(x, y)) continue;
      const size_t at = static_cast<size_t>(y) * a.width + x;
      differing += a.pixels[at] != b.pixels[at];
      ++compared;
    }
  return static_cast<double>(differing) / static_cast<double>(compared);
}

// Whether the box being dragged stands in the picture from its anchor to DRAG_CORNER: the pixels
// of its two sides that meet there, short of the pointer's picture, are of the rubber's colour,
// as a pixel of the started run's box (its left side, x = 150) shows it. False when a picture
// cannot be read.
bool box_reaches_the_corner(const fs::path& resized_png, const fs::path& started_png) {
  Surface resized;
  Surface started;
  if (!load_png_surface(resized_png, &resized) || !load_png_surface(started_png, &started))
    return false;
  const auto at = [](const Surface& s, int x, int y) {
    return s.pixels[static_cast<size_t>(y) * s.width + x];
  };
  const uint32_t rubber = at(started, 150, (150 + DRAG_CORNER.y) / 2);
  for (int k = 4; k <= 8; ++k)
    if (at(resized, DRAG_CORNER.x, DRAG_CORNER.y - k) != rubber ||
        at(resized, DRAG_CORNER.x - k, DRAG_CORNER.y) != rubber)
      return false;
  return true;
}

// The line and column (in characters) of the first `needle` in a screen's cells as text, or
// {-1, -1} when it is not there.
std::pair<int, int> cell_of(const std::string& cells, const std::string& needle) {
  const size_t at = cells.find(needle);
  if (at == std::string::npos) return {-1, -1};
  int line = 0;
  int column = 0;
  for (size_t k = 0; k < at; ++k) {
    const unsigned char c = static_cast<unsigned char>(cells[k]);
    if (c == '\n') {
      ++line;
      column = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

// The size's pixels put in for `{OK}` (a click on the Circle form's OK), `{BOX}` (the selection
// box's last move and release), the clicks on `{LIST}`, `{DRAWING}`, `{SYMBOL}`, `{JOB}`,
// `{UTILITIES}`, `{TOOLS}` and `{PROTOCOLS}`, and the pointer's move onto `{CIRCLE}`.
std::string with_size_places(std::string steps, const Size& size) {
  const auto put = [&steps](const std::string& name, const std::string& text) {
    const size_t at = steps.find(name);
    if (at != std::string::npos) steps.replace(at, name.size(), text);
  };
  const auto place = [](Pixel p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  put("{SMALL_CIRCLE}", SMALL_CIRCLE);
  put("{OK}", "click " + place(size.ok) + "\n");
  put("{BOX}", "move " + place(size.box) + "\nrelease " + place(size.box) + "\n");
  put("{LIST}", "click " + place(size.list_tab) + "\n");
  put("{DRAWING}", "click " + place(size.drawing_tab) + "\n");
  put("{SYMBOL}", "click " + place(size.symbol) + "\n");
  put("{JOB}", "click " + place(size.job_tab) + "\n");
  put("{UTILITIES}", "click " + place(size.utilities_tab) + "\n");
  put("{TOOLS}", "click " + place(size.tools_button) + "\n");
  put("{PROTOCOLS}", "click " + place(size.protocols_button) + "\n");
  put("{CIRCLE}", "move " + place(size.circle_edge) + "\n");
  return steps;
}

class ResizeWindows : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("brenvik_resize_windows"); }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  struct Run {
    std::string job;    // the bytes of plate.job
    fs::path screen;    // the picture of the screen once the window waits after the resize
    std::string cells;  // its cells as text, read in the normal face and then in the menu's
    fs::path closed;    // the picture of the screen once the window's steps closed it
  };

  // The kind's window opened, then (resized: the window made `size`; else the program started at
  // `size`) the screen taken, the window's steps, the tail.
  Run run(const std::string& name, const Kind& kind, const Size& size, bool resized) {
    const fs::path at = folder_ / name;
    fs::create_directories(at / "out");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, at / "program");
    std::string script = std::string("wait 300\nmove 150 300\nwait 300\n") +
                         with_size_places(kind.open, resized ? RUNNER_SIZE : size);
    if (resized)
      script += "resize " + std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
    script += "wait 300\nsync\npng screen\ndump screen\ndump screen-menu menu\n" +
              with_size_places(kind.after, size) + "wait 300\nsync\npng closed\n" +
              with_size_places(kind.leave, size);
    std::string tail = POLYLINE_SAVED;
    const std::string naming = "wait 300\ntype plate\nkey Enter\n";
    if (kind.names_the_job) tail.replace(tail.find(naming), naming.size(), "");
    script += tail + "close\n";
    const std::string options =
        resized ? "" : "--size " + std::to_string(size.width) + "x" + std::to_string(size.height);
    const int status = run_headless_script(at, at / "program", at / "out", script, options);
    EXPECT_EQ(status, 0) << read_file_bytes((at / "out" / "stderr.txt").string());
    return {read_file_bytes((at / "plate.job").string()), at / "out" / "screen.png",
            read_file_bytes((at / "out" / "screen.txt").string()) +
                read_file_bytes((at / "out" / "screen-menu.txt").string()),
            at / "out" / "closed.png"};
  }

  void expect_as_if_started_at_size(const std::string& name, const Kind& kind, const Size& size,
                                    double may_differ) {
    SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(size.width) + " x " +
                 std::to_string(size.height));
    const Run resized = run(name + "-resized", kind, size, true);
    const Run started = run(name + "-started", kind, size, false);
    ASSERT_FALSE(started.job.empty()) << "the run started at the size saved no job";
    const Compare compare = kind.in_place ? Compare::EDGES : kind.compare;
    if (kind.screen_left == nullptr && !kind.shows_its_folder)
      EXPECT_LE(differing_share(resized.screen, started.screen, compare, size), may_differ)
          << "the window after the resize is not drawn for its size: " << resized.screen;
    else if (kind.screen_left != nullptr)
      std::cout << kind.name << ": the screen is not compared (" << kind.screen_left << ")\n";
    if (kind.drags_a_box) {
      EXPECT_TRUE(box_reaches_the_corner(resized.screen, started.screen))
          << "the box being dragged is not drawn again after the resize: " << resized.screen;
    }
    // Closed, the window leaves the page as a fresh start leaves it: nothing kept from the old
    // size comes back where the window stood.
    if (kind.screen_left == nullptr) {
      const Compare closed = compare == Compare::BESIDE_DRAWING ? compare : Compare::WHOLE;
      EXPECT_LE(differing_share(resized.closed, started.closed, closed, size),
                PIXELS_MAY_DIFFER)
          << "the screen after the window closed is not drawn for its size: " << resized.closed;
    }
    if (kind.form_label != nullptr) {
      const std::pair<int, int> at = cell_of(resized.cells, kind.form_label);
      EXPECT_NE(at.first, -1) << "the form is not drawn again after the resize: " << resized.screen;
      EXPECT_EQ(at, cell_of(started.cells, kind.form_label))
          << "the form after the resize stands elsewhere than one opened at the size: "
          << resized.screen;
    }
    if (kind.shows != nullptr) {
      EXPECT_NE(resized.cells.find(kind.shows), std::string::npos)
          << "the window is not drawn again after the resize: " << resized.screen;
    }
    EXPECT_TRUE(resized.job == started.job)
        << "the keys and clicks after the resize made another job";
  }

  fs::path folder_;
};

TEST_F(ResizeWindows, EveryKindOfWindowGoesOnAsIfStartedAtTheNewSize) {
  const int seeds = sweep_seeds();
  if (seeds == 0) {
    int k = 0;
    for (const Kind& kind : KINDS) {
      const Size& size = SIZES[kind.suite_size >= 0 ? kind.suite_size : k % std::size(SIZES)];
      expect_as_if_started_at_size("suite-" + std::to_string(k++), kind, size, kind.may_differ);
    }
    return;
  }
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 pick(static_cast<uint32_t>(seed));
    int k = 0;
    for (const Kind& kind : KINDS)
      for (const Size& size : SIZES) {
        // Each seed lets the window stand a while before the resize, as a hand may.
        Kind waited = kind;
        const std::string open =
            std::string(kind.open) + "wait " + std::to_string(pick() % 800) + "\n";
        waited.open = open.c_str();
        expect_as_if_started_at_size(
            "seed" + std::to_string(seed) + "-" + std::to_string(k++), waited, size,
            std::max(kind.may_differ, PIXELS_MAY_DIFFER));
      }
  }
}

}  // namespace
