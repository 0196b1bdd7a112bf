// The help says what the program does: every key a page's topic names (and every key the help's
// "Keys of the pages" names), read from the help's source, is pressed on its page in the whole
// program, headless, and the screen shows what the help says it does: a menu, a form, a message,
// a page, or a drawing drawn anew. A key the help names without a row here fails, so a key added
// to the help later is tested too.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

#include "screen/boxes.h"
#include "tests/shell/screen_check.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/headless_script.h"
#include "tests/support/help_keys.h"
#include "tests/support/test_folder.h"
#include "ui/standard_dialogs.h"

namespace {

namespace fs = std::filesystem;

// The topic and section that say which keys work on which page.
constexpr char KEYS_OF_THE_PAGES_TOPIC[] = "getting-around";
constexpr char KEYS_OF_THE_PAGES[] = "Keys of the pages";

// The job every row starts from: an inch job with a 2 x 1 rectangle cut outside and three texts
// on the Engraving list, typed and saved as plate.job in the run's folder.
constexpr char MAKE_PLATE[] =
    "wait 500\nkey d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype 0\nkey Enter\ntype 1\n"
    "key Enter\nclick 943 310\ntype 1\nkey Enter\nclick 943 350\ntype 2\nkey Enter\n"
    "click 868 110\nwait 600\nclick 948 110\nwait 600\nkey a\nwait 600\nmove 300 564\nwait 500\n"
    "key e\nwait 800\nclick 800 396\nwait 500\nkey o\nwait 500\nkey Esc\nwait 500\nkey Esc\n"
    "wait 600\nclick 319 31\nwait 800\nmove 700 600\ntype ALPHA\nkey Enter\nwait 500\nkey Down\n"
    "type BRAVO\nkey Enter\nwait 500\nkey Down\ntype CHARLIE\nkey Enter\nwait 500\nkey Ctrl+S\n"
    "wait 300\ntype plate\nkey Enter\nwait 600\nclose\n";
constexpr char OPEN_PLATE[] =
    "move 5 400\nkey Ctrl+O\nwait 100\nkey Tab\ntype plate.job\nkey Enter\nwait 300\n";

// Steps before the key.
constexpr char POINT_AT_NOTHING[] = "move 650 650\nmove 651 650\nwait 300\n";
constexpr char NC_FORMAT_LIST[] = "key Enter\nwait 300\n";
constexpr char LIST_SECOND_LINE[] = "key Down\nwait 300\n";
constexpr char LIST_LAST_LINE[] = "key End\nwait 300\n";
constexpr char SECOND_BUFFER[] = "key Ctrl+N\nwait 300\n";
// The rectangle deleted under the pointer, and put back.
constexpr char ITEM_DELETED[] = "key Delete\nwait 300\n";
constexpr char ITEM_DELETED_AND_BACK[] = "key Delete\nwait 300\nkey Ctrl+Z\nwait 300\n";
// The first text moved to X 1 in its page, and put back.
constexpr char TEXT_MOVED[] =
    "key Right\nwait 500\ntype 1\nkey Enter\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 500\n";
constexpr char TEXT_MOVED_AND_BACK[] =
    "key Right\nwait 500\ntype 1\nkey Enter\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 500\n"
    "key Ctrl+Z\nwait 500\n";

enum Seen {
  SHOWS,    // the screen shows `text` (a regular expression over the cells), not shown before
  HIDES,    // the screen no longer shows `text`
  KEEPS,    // the screen shows `text` before and after: the key did not take it away
  REDRAWS,  // the picture changes: a view or a mark the cells do not hold
  STILL,    // nothing changes: the help says the key does nothing there
  STEPS,    // a slow drawing's "Row in NC program" moves by `rows`
  UNSEEN,   // not pressed: `text` says why the screen cannot show it here
};

struct HelpKeyRow {
  const char* topic;   // the topic that names the key
  const char* key;     // as the help writes it
  int page;            // PAGE_*
  const char* before;  // steps on the page, the pointer at rest, before the key
  Seen seen;
  const char* text;    // SHOWS, HIDES, KEEPS: a regular expression over the dumped cells
  const char* then = "";  // steps after the key, before the screen is read
  int rows = 0;           // STEPS: by how many rows
};

constexpr char NEW_JOB[] = "New job\\.\\.\\.no name yet";
// The first words of two pages' topics in the help.
constexpr char DRAWING_TOPIC[] = "drawing, its items and the side";
constexpr char ENGRAVING_LIST_TOPIC[] = "line is a text to engrave";

constexpr char JOB_OPENED[] = "Brenvik Job files \\(\\*\\.job\\)";
constexpr char JOB_SAVED[] = "Finished!";
constexpr char RECENT_JOBS[] = "ENTER: open this job";
constexpr char NC_FILE_NAME[] = "Type: +\\*\\.NC";
constexpr char NC_MENU[] = "New NC program";
constexpr char NC_HELP[] = "NC program made from the job";
constexpr char NC_PROGRAM_LINE[] = "G20G80G40G17";
constexpr char RECTANGLE_HOVERED[] = "Corner X:";
constexpr char ALPHA_HOVERED[] = "Text: +ALPHA";
constexpr char PASTE_PROMPT[] = "Pick location to paste the items";
constexpr char FIND_FORM_AFTER_A_FIND[] =
    "key Ctrl+F\nwait 300\ntype G01\nkey Enter\nwait 500\nkey Ctrl+F\nwait 300\n";

// The view tilted and the camera brought near (the view starts so far off that the perspective
// of a plate a few inches wide moves no pixel), so that a change of perspective shows.
const std::string PERSPECTIVE_BROUGHT_IN = [] {
  std::string steps;
  for (int k = 0; k < 10; ++k) steps += "key 2\n";
  for (int k = 0; k < 60; ++k) steps += "key I\n";
  return steps + "wait 500\n";
}();
// The NC program's proof drawing slowly, row by row (75 ms a row for a program of its length),
// past the box that tells the tool change and waits, answered by a click on it (the drawing's
// own keys would go on to the drawing); then stopped on a row by Space.
constexpr char SLOW_DRAWING[] =
    "click 858 210\nwait 1500\nclick 675 55\nwait 500\nclick 450 372\nwait 1000\n";
constexpr char SLOW_DRAWING_STOPPED[] =
    "click 858 210\nwait 1500\nclick 675 55\nwait 500\nclick 450 372\nwait 1000\nkey Space\n"
    "wait 300\n";
constexpr char ROW_IN_PROGRAM[] = "Row in NC program: ";

const HelpKeyRow ROWS[] = {
    // The keys of every page.
    {KEYS_OF_THE_PAGES_TOPIC, "F1", PAGE_JOB_SETUP, "", SHOWS, "name and folder and its settings"},
    {KEYS_OF_THE_PAGES_TOPIC, "F1", PAGE_ENGRAVING_LIST, "", SHOWS, ENGRAVING_LIST_TOPIC},
    {KEYS_OF_THE_PAGES_TOPIC, "F1", PAGE_DRAWING, "", SHOWS, DRAWING_TOPIC},
    {KEYS_OF_THE_PAGES_TOPIC, "F1", PAGE_3D_VIEW, "", SHOWS, "drawn in three dimensions"},
    {KEYS_OF_THE_PAGES_TOPIC, "F1", PAGE_UTILITIES, "", SHOWS, "settings that hold across jobs"},
    {KEYS_OF_THE_PAGES_TOPIC, "F1", PAGE_NC_PROGRAM, SECOND_BUFFER, SHOWS, NC_PROGRAM_LINE},
    {KEYS_OF_THE_PAGES_TOPIC, "F2", PAGE_NC_PROGRAM, SECOND_BUFFER, SHOWS, NC_PROGRAM_LINE},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F1", PAGE_NC_PROGRAM, "", SHOWS, NC_HELP},
    {KEYS_OF_THE_PAGES_TOPIC, "Esc", PAGE_JOB_SETUP, "", SHOWS, "Caret and cursor"},
    {KEYS_OF_THE_PAGES_TOPIC, "Esc", PAGE_ENGRAVING_LIST, "", SHOWS, "Copy the parameters of one"},
    {KEYS_OF_THE_PAGES_TOPIC, "Esc", PAGE_DRAWING, "", SHOWS, "Centre the view on a point"},
    {KEYS_OF_THE_PAGES_TOPIC, "Esc", PAGE_NC_PROGRAM, "", SHOWS, NC_MENU},
    {KEYS_OF_THE_PAGES_TOPIC, "Esc", PAGE_UTILITIES, "", STILL, ""},
    {KEYS_OF_THE_PAGES_TOPIC, "Alt+F", PAGE_JOB_SETUP, "", SHOWS, "Make these settings the"},
    {KEYS_OF_THE_PAGES_TOPIC, "Alt+F", PAGE_ENGRAVING_LIST, "", SHOWS, "Import a DXF with layer"},
    {KEYS_OF_THE_PAGES_TOPIC, "Alt+F", PAGE_DRAWING, "", SHOWS, "Import a DXF with layer"},
    {KEYS_OF_THE_PAGES_TOPIC, "Alt+F", PAGE_NC_PROGRAM, "", SHOWS, NC_MENU},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+O", PAGE_JOB_SETUP, "", SHOWS, JOB_OPENED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+O", PAGE_ENGRAVING_LIST, "", SHOWS, JOB_OPENED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+O", PAGE_DRAWING, "", SHOWS, JOB_OPENED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+O", PAGE_UTILITIES, "", SHOWS, JOB_OPENED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+O", PAGE_NC_PROGRAM, "", SHOWS, "Type: NC files"},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+S", PAGE_JOB_SETUP, "", SHOWS, JOB_SAVED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+S", PAGE_ENGRAVING_LIST, "", SHOWS, JOB_SAVED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+S", PAGE_DRAWING, "", SHOWS, JOB_SAVED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+S", PAGE_UTILITIES, "", SHOWS, JOB_SAVED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+S", PAGE_NC_PROGRAM, "", SHOWS, NC_FILE_NAME},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F4", PAGE_JOB_SETUP, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F4", PAGE_ENGRAVING_LIST, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F4", PAGE_DRAWING, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F4", PAGE_UTILITIES, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "F4", PAGE_JOB_SETUP, "", SHOWS, RECENT_JOBS},
    {KEYS_OF_THE_PAGES_TOPIC, "F4", PAGE_ENGRAVING_LIST, "", SHOWS, RECENT_JOBS},
    {KEYS_OF_THE_PAGES_TOPIC, "F4", PAGE_DRAWING, "", SHOWS, RECENT_JOBS},
    {KEYS_OF_THE_PAGES_TOPIC, "F4", PAGE_UTILITIES, "", SHOWS, RECENT_JOBS},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+N", PAGE_JOB_SETUP, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+N", PAGE_ENGRAVING_LIST, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+N", PAGE_UTILITIES, "", SHOWS, NEW_JOB},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+N", PAGE_DRAWING, "", KEEPS, "plate\\.job"},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+Z", PAGE_DRAWING, ITEM_DELETED, SHOWS, RECTANGLE_HOVERED},
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+Z", PAGE_ENGRAVING_LIST, TEXT_MOVED, SHOWS, "ALPHA .*X: +0 "},
    // The list's own lines are not undone.
    {KEYS_OF_THE_PAGES_TOPIC, "Ctrl+Z", PAGE_ENGRAVING_LIST, "key Delete\nwait 300\n", SHOWS,
     "Nothing to Undo"},
    {KEYS_OF_THE_PAGES_TOPIC, "Shift+Ctrl+Z", PAGE_DRAWING, ITEM_DELETED_AND_BACK, HIDES, RECTANGLE_HOVERED},
    {KEYS_OF_THE_PAGES_TOPIC, "Shift+Ctrl+Z", PAGE_ENGRAVING_LIST, TEXT_MOVED_AND_BACK, SHOWS, "ALPHA .*X: +1 "},

    {"job-setup", "Tab", PAGE_JOB_SETUP, "", REDRAWS, ""},
    {"job-setup", "Shift+Tab", PAGE_JOB_SETUP, "", REDRAWS, ""},
    {"job-setup", "Enter", PAGE_JOB_SETUP, "", SHOWS, "Slide the cursor bar to the right"},
    {"job-setup", "Right", PAGE_JOB_SETUP, NC_FORMAT_LIST, SHOWS, "Code sections:"},
    {"job-setup", "Del", PAGE_JOB_SETUP, NC_FORMAT_LIST, SHOWS, "Delete this post processor\\?"},
    {"job-setup", "Esc", PAGE_JOB_SETUP, "", SHOWS, "Caret and cursor"},
    {"job-setup", "Alt+F", PAGE_JOB_SETUP, "", SHOWS, "Make these settings the"},

    {"engraving-list", "Enter", PAGE_ENGRAVING_LIST, "", SHOWS, "Press ENTER when done"},
    {"engraving-list", "Backspace", PAGE_ENGRAVING_LIST, "", SHOWS, "Press ENTER when done"},
    {"engraving-list", "Insert", PAGE_ENGRAVING_LIST, "", SHOWS, "4\\S* +CHARLIE"},
    {"engraving-list", "Delete", PAGE_ENGRAVING_LIST, "", HIDES, "ALPHA"},
    {"engraving-list", "Alt+Up", PAGE_ENGRAVING_LIST, LIST_SECOND_LINE, SHOWS, "2\\S* +ALPHA"},
    {"engraving-list", "Alt+Down", PAGE_ENGRAVING_LIST, "", SHOWS, "2\\S* +ALPHA"},
    {"engraving-list", "Right", PAGE_ENGRAVING_LIST, "", SHOWS, "Enter the X coordinate"},
    {"engraving-list", "Up", PAGE_ENGRAVING_LIST, LIST_SECOND_LINE, SHOWS, "Text: +ALPHA"},
    {"engraving-list", "Down", PAGE_ENGRAVING_LIST, "", SHOWS, "Text: +BRAVO"},
    {"engraving-list", "PgUp", PAGE_ENGRAVING_LIST, LIST_LAST_LINE, SHOWS, "Text: +ALPHA"},
    {"engraving-list", "PgDn", PAGE_ENGRAVING_LIST, "", HIDES, "Text: +ALPHA"},
    {"engraving-list", "Home", PAGE_ENGRAVING_LIST, LIST_LAST_LINE, SHOWS, "Text: +ALPHA"},
    {"engraving-list", "End", PAGE_ENGRAVING_LIST, "", HIDES, "Text: +ALPHA"},
    {"engraving-list", "Esc", PAGE_ENGRAVING_LIST, "", SHOWS, "Copy the parameters of one"},
    {"engraving-list", "Alt+F", PAGE_ENGRAVING_LIST, "", SHOWS, "Import a DXF with layer"},

    // The pointer rests on the rectangle's lower side, where the first text's last letter
    // crosses it.
    {"drawing-page", "Tab", PAGE_DRAWING, "", SHOWS, ALPHA_HOVERED},
    {"drawing-page", "Space", PAGE_DRAWING, "", SHOWS, ALPHA_HOVERED},
    {"drawing-page", "PgUp", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "PgDn", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "a", PAGE_DRAWING, "key PgUp\nkey PgUp\nwait 300\n", REDRAWS, ""},
    {"drawing-page", "z", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "w", PAGE_DRAWING, "", SHOWS, "Drag a box around the part"},
    {"drawing-page", "Ctrl+R", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "F9", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "F8", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "Ctrl+N", PAGE_DRAWING, "", HIDES, "Corner X:"},
    {"drawing-page", "Ctrl+F4", PAGE_DRAWING, "", SHOWS, NEW_JOB},
    {"drawing-page", "Ctrl+B", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "Ctrl+T", PAGE_DRAWING, "", REDRAWS, ""},
    {"drawing-page", "d", PAGE_DRAWING, "", SHOWS, "Rounded rectangle"},
    {"drawing-page", "Alt+D", PAGE_DRAWING, "", SHOWS, "Rounded rectangle"},
    {"drawing-page", "Alt+E", PAGE_DRAWING, "", SHOWS, "Copy machining settings to items"},
    {"drawing-page", "Alt+I", PAGE_DRAWING, "", SHOWS, "Scale the drawing to pixels"},
    {"drawing-page", "Alt+F", PAGE_DRAWING, "", SHOWS, "Import a DXF with layer"},
    {"drawing-page", "Esc", PAGE_DRAWING, "", SHOWS, "Centre the view on a point"},
    {"drawing-page", "e", PAGE_DRAWING, "", SHOWS, "Operation: +Contour Outside"},
    {"drawing-page", "f", PAGE_DRAWING, "", SHOWS, "polyline to round its"},
    {"drawing-page", "o", PAGE_DRAWING, "", SHOWS, "OFFSET:"},
    {"drawing-page", "x", PAGE_DRAWING, "", SHOWS, "TRIM and/or EXTEND"},
    {"drawing-page", "j", PAGE_DRAWING, POINT_AT_NOTHING, SHOWS, "OK joins the touching polylines"},
    {"drawing-page", "m", PAGE_DRAWING, POINT_AT_NOTHING, SHOWS, "MOVE"},
    {"drawing-page", "u", PAGE_DRAWING, "", SHOWS, "you want to fuse to another"},
    {"drawing-page", "g", PAGE_DRAWING, "", SHOWS, "coordinate to go to"},
    {"drawing-page", "q", PAGE_DRAWING, "", SHOWS, "to be the center of the screen"},
    {"drawing-page", "Ctrl+C", PAGE_DRAWING, "", SHOWS, PASTE_PROMPT, "key Ctrl+V\nwait 300\n"},
    {"drawing-page", "Ctrl+V", PAGE_DRAWING, "key Ctrl+C\nwait 300\n", SHOWS, PASTE_PROMPT},
    {"drawing-page", "Ctrl+Z", PAGE_DRAWING, ITEM_DELETED, SHOWS, RECTANGLE_HOVERED},
    {"drawing-page", "Shift+Ctrl+Z", PAGE_DRAWING, ITEM_DELETED_AND_BACK, HIDES, RECTANGLE_HOVERED},
    {"drawing-page", "Alt+S", PAGE_DRAWING, "", SHOWS, "Check and Set Tool Diameters"},

    // A job's program alone in the editor: F1 and F2 have no other buffer to switch to, and
    // Ctrl+P no other program to compare with (its help says so).
    {"nc-page", "Ctrl+F1", PAGE_NC_PROGRAM, "", SHOWS, NC_HELP},
    {"nc-page", "F1", PAGE_NC_PROGRAM, SECOND_BUFFER, SHOWS, NC_PROGRAM_LINE},
    {"nc-page", "F2", PAGE_NC_PROGRAM, SECOND_BUFFER, SHOWS, NC_PROGRAM_LINE},
    {"nc-page", "Ctrl+O", PAGE_NC_PROGRAM, "", SHOWS, "Type: NC files"},
    {"nc-page", "Ctrl+S", PAGE_NC_PROGRAM, "", SHOWS, NC_FILE_NAME},
    {"nc-page", "Ctrl+F10", PAGE_NC_PROGRAM, "", SHOWS, NC_FILE_NAME},
    {"nc-page", "Ctrl+N", PAGE_NC_PROGRAM, "", HIDES, "G20G80G40G17"},
    // The load list's box stands off the cells' grid.
    {"nc-page", "F4", PAGE_NC_PROGRAM, "", REDRAWS, ""},
    {"nc-page", "Ctrl+F4", PAGE_NC_PROGRAM, "", HIDES, "G20G80G40G17"},
    {"nc-page", "Ctrl+F", PAGE_NC_PROGRAM, "", SHOWS, "Previous Finds and Replaces"},
    {"nc-page", "F3", PAGE_NC_PROGRAM, "", SHOWS, "Previous Finds and Replaces"},
    {"nc-page", "Ctrl+R", PAGE_NC_PROGRAM, "", SHOWS, "Replace"},
    {"nc-page", "Right", PAGE_NC_PROGRAM, FIND_FORM_AFTER_A_FIND, REDRAWS, ""},
    {"nc-page", "Ctrl+P", PAGE_NC_PROGRAM, "", SHOWS, "compares the program with the other"},
    {"nc-page", "Alt+A", PAGE_NC_PROGRAM, "", SHOWS, "Add what\\?"},
    {"nc-page", "Alt+D", PAGE_NC_PROGRAM, "", SHOWS, "Delete what\\?"},
    {"nc-page", "Esc", PAGE_NC_PROGRAM, "", SHOWS, NC_MENU},
    {"nc-page", "Alt+F", PAGE_NC_PROGRAM, "", SHOWS, NC_MENU},

    // The view turns, zooms and colours its picture.
    {"proof-view", "PgUp", PAGE_3D_VIEW, "", REDRAWS, ""},
    {"proof-view", "PgDn", PAGE_3D_VIEW, "", REDRAWS, ""},
    {"proof-view", "T", PAGE_3D_VIEW, "key S\nwait 300\n", REDRAWS, ""},
    {"proof-view", "S", PAGE_3D_VIEW, "", REDRAWS, ""},
    {"proof-view", "A", PAGE_3D_VIEW, "key PgUp\nkey PgUp\nwait 300\n", REDRAWS, ""},
    {"proof-view", "D", PAGE_3D_VIEW, PERSPECTIVE_BROUGHT_IN.c_str(), REDRAWS, ""},
    {"proof-view", "I", PAGE_3D_VIEW, PERSPECTIVE_BROUGHT_IN.c_str(), REDRAWS, ""},
    {"proof-view", "C", PAGE_3D_VIEW, "", REDRAWS, ""},
    // The slow drawing is the NC program's proof's: Space stops it on the next row, where it
    // stays; stopped, Space steps one row on and Backspace one back; Enter goes on slowly after
    // steps and, while it runs, finishes it at once (the view's own help line comes back).
    {"proof-view", "Space", PAGE_NC_PROGRAM, SLOW_DRAWING, STEPS, "", "wait 1000\n", 1},
    {"proof-view", "Space", PAGE_NC_PROGRAM, SLOW_DRAWING_STOPPED, STEPS, "", "wait 1000\n", 1},
    {"proof-view", "Backspace", PAGE_NC_PROGRAM, SLOW_DRAWING_STOPPED, STEPS, "", "wait 1000\n",
     -1},
    {"proof-view", "Enter", PAGE_NC_PROGRAM, SLOW_DRAWING_STOPPED, HIDES, "to step backwards"},
    {"proof-view", "Enter", PAGE_NC_PROGRAM, SLOW_DRAWING, SHOWS, "Decrease/Increase"},
    {"proof-view", "Esc", PAGE_3D_VIEW, "", STILL, ""},
};

// The help keys on every page, in forms and on every row of an item's page: each opens the help
// on the topic of where the keys are, a field's own help in a box where the field has it.
// Steps and texts the table's rows point at live here.
// A field's own help stands in a box that begins with its form's title alone on a line (the
// form's frame writes the title where no cell of a face reads it).
std::string field_help_box(const char* title) {
  return std::string("\u2592") + title + " {8,}\u2592";
}
constexpr char EDITING_ITEMS_TOPIC[] = "Over a node, click, move the mouse";
constexpr char TEXT_TOPIC[] = "Write texts on the";
constexpr char MACHINING_TOPIC[] = "Every item gets a machining operation";
constexpr char NEW_ITEMS_TOPIC[] = "The drawing tools place the item at the click";

// One item's page and how it opens: its own rows first, then its machining rows, each reached
// by Down from the first.
struct ItemPageRows {
  int page;
  const char* opened;  // the steps that open it
  int own_rows, machining_rows;
  const char* topic;   // of its own rows
  const char* title;   // the form's
  // The rows (bit k: the row k Downs from the first) whose editors read their keys in a way of
  // their own, not a number's or a choice's: a default run presses the keys on each of them.
  uint32_t own_editor_rows;
};
constexpr uint32_t row_bit(int k) { return uint32_t{1} << k; }
constexpr ItemPageRows ITEM_PAGES[] = {
    // The rectangle under the pointer at rest, by e: corner, width, length, angle, slant, bend.
    {PAGE_DRAWING, "key e\nwait 500\n", 7, 9, EDITING_ITEMS_TOPIC, "Rectangle", 0},
    // The text picked by Tab where it crosses the rectangle, by e: its text to its angle; the
    // text and its font have editors of their own.
    {PAGE_DRAWING, "key Tab\nwait 300\nkey e\nwait 500\n", 14, 9, TEXT_TOPIC, "Text",
     row_bit(0) | row_bit(10)},
    // The first line's text beside the Engraving list, by Right: from X (its text is the line's);
    // the font's editor is its own.
    {PAGE_ENGRAVING_LIST, "key Right\nwait 500\n", 13, 9, TEXT_TOPIC, "Text", row_bit(9)},
};
// A default run presses the help keys on one row of an item's page in this many, turning from
// page to page so that the pages together cover every place of a page, and on every row
// whose editor is its own; BRENVIK_FULL_SWEEPS=1 presses them on every row.
constexpr size_t ITEM_ROW_STRIDE = 3;

// The strings of the rows made below, kept for the rows' pointers.
std::deque<std::string>& made_steps() {
  static std::deque<std::string> steps;
  return steps;
}
const char* kept(std::string s) { return made_steps().emplace_back(std::move(s)).c_str(); }

// The table's rows, and a row of each help key on every row of every item page, in the forms
// the Drawing menu and the File menu open, and on every page.
const std::vector<HelpKeyRow>& all_rows() {
  static const std::vector<HelpKeyRow> rows = [] {
    std::vector<HelpKeyRow> out(std::begin(ROWS), std::end(ROWS));
    for (size_t n = 0; n < std::size(ITEM_PAGES); ++n) {
      const ItemPageRows& p = ITEM_PAGES[n];
      for (int k = 0; k < p.own_rows + p.machining_rows; ++k) {
        if (!sweep_takes(static_cast<size_t>(k), ITEM_ROW_STRIDE, n) &&
            (p.own_editor_rows & row_bit(k)) == 0)
          continue;
        std::string steps = p.opened;
        for (int down = 0; down < k; ++down) steps += "key Down\nwait 100\n";
        const char* topic = k < p.own_rows ? p.topic : MACHINING_TOPIC;
        const char* before = kept(steps);
        out.push_back({KEYS_OF_THE_PAGES_TOPIC, "F1", p.page, before, SHOWS, topic});
        out.push_back({KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F1", p.page, before, SHOWS,
                       kept(field_help_box(p.title) + "|" + topic)});
      }
    }
    // Forms: a drawing tool's (the Rectangle form of the Draw menu), and Preferences, which
    // names no topic of its own: its page's.
    const struct {
      int page;
      const char* opened;
      const char* topic;
      const char* title;
    } forms[] = {
        {PAGE_DRAWING, "key d\nwait 300\nkey r\nwait 500\n", NEW_ITEMS_TOPIC, "Rectangle"},
        {PAGE_DRAWING, "key Alt+F\nwait 300\nkey e\nwait 500\n", DRAWING_TOPIC, "Preferences"},
        {PAGE_ENGRAVING_LIST, "key Alt+F\nwait 300\nkey e\nwait 500\n", ENGRAVING_LIST_TOPIC,
         "Preferences"},
    };
    for (const auto& f : forms) {
      out.push_back({KEYS_OF_THE_PAGES_TOPIC, "F1", f.page, f.opened, SHOWS, f.topic});
      out.push_back({KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F1", f.page, f.opened, SHOWS,
                     kept(field_help_box(f.title) + "|" + f.topic)});
    }
    // Ctrl+F1 on the pages whose F1 opens their topic opens it too; on Job setup, whose rows
    // are a form's, it shows the field's help.
    for (const HelpKeyRow& row : ROWS) {
      if (std::string(row.key) != "F1" || row.page == PAGE_NC_PROGRAM || row.before[0] != 0)
        continue;
      const bool form = row.page == PAGE_JOB_SETUP;
      out.push_back({KEYS_OF_THE_PAGES_TOPIC, "Ctrl+F1", row.page, "", SHOWS,
                     form ? kept(field_help_box("Job settings")) : row.text});
    }
    return out;
  }();
  return rows;
}

const char* const PAGE_NAMES[] = {"Job setup", "Engraving list", "Drawing", "3-D view",
                                  "NC program", "Utilities"};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The keys each topic names for its page: the pages' own topics, and the keys of every page.
std::map<std::string, std::set<std::string>> keys_the_help_names() {
  const std::map<std::string, std::string> topics =
      help_source_topics(read_text(fs::path(BRENVIK_SOURCE_DIR) / "data" / "help.txt"));
  std::map<std::string, std::set<std::string>> keys;
  for (int page = PAGE_JOB_SETUP; page <= PAGE_LAST; ++page) {
    const std::string id = help_topic_of_page(page);
    keys[id] = named_keys(topics.count(id) != 0 ? topics.at(id) : "");
  }
  const auto every_page = topics.find(KEYS_OF_THE_PAGES_TOPIC);
  keys[KEYS_OF_THE_PAGES_TOPIC] = named_keys(
      every_page != topics.end() ? help_section(every_page->second, KEYS_OF_THE_PAGES) : "");
  return keys;
}

// The cells of the screen in every face, one after another.
std::string cells_dumped(const fs::path& out, const std::string& name) {
  std::string cells;
  for (const char* face : SCREEN_FACES) cells += read_text(out / (name + "-" + face + ".txt"));
  return cells;
}

std::string dumps(const std::string& name) {
  std::string steps;
  for (const char* face : SCREEN_FACES) steps += "dump " + name + "-" + face + " " + face + "\n";
  return steps + "png " + name + "\n";
}

// The row of the NC program a slow drawing stands on, as the screen tells it; -1 when it is not
// told.
int row_in_program(const std::string& cells) {
  const std::string value = dump_value_after(cells, ROW_IN_PROGRAM);
  return !value.empty() && std::isdigit(static_cast<unsigned char>(value[0])) ? std::stoi(value)
                                                                              : -1;
}

class HelpKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_help_keys");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  // The plate job, made once by typing.
  fs::path make_plate() {
    const fs::path run = folder_ / "plate";
    fs::create_directories(run);
    copy_program_data_files(folder_ / "program", run / "program");
    EXPECT_EQ(run_headless_script(run, run / "program", run, MAKE_PLATE), 0)
        << read_text(run / "stderr.txt");
    return run / "plate.job";
  }

  // The script of a row: its page opened on the plate, the pointer at rest, the row's steps,
  // then the key; the screen is dumped before and after the key.
  static std::string script_of(const HelpKeyRow& row) {
    return page_opened(row.page) + row.before + "wait 300\nsync\n" + dumps("before") + "key " +
           row.key + "\nwait 300\n" + row.then + "sync\n" + dumps("after") + "close\n";
  }

  // The steps that open the plate on a page and rest the pointer there.
  static std::string page_opened(int page) {
    const PagePlace& place = PAGE_PLACES[page];
    const std::string settle = page == PAGE_3D_VIEW ? "wait 1500\n" : "wait 800\n";
    return std::string(OPEN_PLATE) + "click " + std::to_string(place.tab_x) + " " +
           std::to_string(place.tab_y) + "\n" + settle + "move " + std::to_string(place.rest_x) +
           " " + std::to_string(place.rest_y) + "\nmove " + std::to_string(place.rest_x + 1) +
           " " + std::to_string(place.rest_y) + "\nwait 300\n";
  }

  // Runs a script in a folder of its own, on a copy of the plate; the folder.
  fs::path run_script(const std::string& name, const std::string& script,
                      const fs::path& plate) const {
    const fs::path run = folder_ / name;
    fs::create_directories(run);
    copy_program_data_files(folder_ / "program", run / "program");
    fs::copy_file(plate, run / "plate.job");
    // A crash is a failure of its own. A key that changed the job or its program leaves a
    // question at the close, which these scripts leave unanswered (what a key does next depends
    // on the page the close left standing), so a run left running is not.
    const int status = run_headless_script(run, run / "program", run, script);
    EXPECT_TRUE(ended_by_itself(status) || status == HEADLESS_LEFT_RUNNING)
        << name << ": exit " << status << ", " << read_file_bytes((run / "stderr.txt").string());
    return run;
  }

  fs::path folder_;
};

TEST_F(HelpKeys, EveryKeyTheHelpNamesForAPageHasItsRowAndNoRowIsForAKeyItDoesNotName) {
  const std::map<std::string, std::set<std::string>> named = keys_the_help_names();
  ASSERT_GT(named.at(KEYS_OF_THE_PAGES_TOPIC).size(), 5u) << "the keys of the pages were not read";
  std::set<std::pair<std::string, std::string>> rows;
  for (const HelpKeyRow& row : all_rows()) {
    rows.insert({row.topic, row.key});
    EXPECT_EQ(named.at(row.topic).count(row.key), 1u)
        << "the help's topic " << row.topic << " does not name `" << row.key << "`";
  }
  for (const auto& [topic, keys] : named) {
    for (const std::string& key : keys)
      EXPECT_EQ(rows.count({topic, key}), 1u)
          << "the help's topic " << topic << " names `" << key << "`: press it on its page";
  }
}

// Tab and Space move the pick from one item under the pointer to the next and back to the first:
// the side panel shows each one's page in turn, at once and while the pointer rests. Where the
// rectangle's lower side runs through the first text's last letter, the two take turns; on the
// rectangle's right side, alone there, the rectangle stays.
TEST_F(HelpKeys, TabAndSpaceMoveThePickThroughEveryItemUnderThePointerAndBack) {
  const fs::path plate = make_plate();
  ASSERT_TRUE(fs::exists(plate)) << "the plate job was not made";
  const struct {
    const char* name;
    const char* pointed;  // steps that rest the pointer elsewhere than the page's rest
    std::vector<std::string_view> picked;  // the page shown at rest, then after each press
  } cases[] = {
      {"overlap", "",
       {RECTANGLE_HOVERED, ALPHA_HOVERED, RECTANGLE_HOVERED, ALPHA_HOVERED, RECTANGLE_HOVERED}},
      {"alone", "move 690 280\nmove 694 280\nwait 300\n",
       {RECTANGLE_HOVERED, RECTANGLE_HOVERED, RECTANGLE_HOVERED}},
  };
  for (const auto& c : cases) {
    for (const char* key : {"Tab", "Space"}) {
      std::string script = page_opened(PAGE_DRAWING) + c.pointed + dumps("rest-0");
      // Each screen dumped and the page it shows: at once after a press, and at rest after it.
      std::vector<std::pair<std::string, std::string_view>> screens = {{"rest-0", c.picked[0]}};
      for (size_t press = 1; press < c.picked.size(); ++press) {
        const std::string now = "now-" + std::to_string(press);
        const std::string rest = "rest-" + std::to_string(press);
        script += std::string("key ") + key + "\n" + dumps(now) + "wait 1000\n" + dumps(rest);
        screens.push_back({now, c.picked[press]});
        screens.push_back({rest, c.picked[press]});
      }
      const fs::path run =
          run_script(std::string(c.name) + "-" + key, script + "close\n", plate);
      for (const auto& [name, picked] : screens) {
        SCOPED_TRACE(std::string(c.name) + ", " + name + " of " + key + ", in " + run.string());
        const std::string cells = cells_dumped(run, name);
        ASSERT_FALSE(cells.empty()) << read_text(run / "stderr.txt");
        for (const std::string_view page : {RECTANGLE_HOVERED, ALPHA_HOVERED}) {
          const bool shown = std::regex_search(cells, std::regex(std::string(page)));
          EXPECT_EQ(shown, page == picked) << page << (page == picked ? " not shown" : " shown");
        }
      }
    }
  }
}

// D and I change the perspective of the 3-D view's picture, each the other way: D after I, or I
// after D, gives the picture back as it was.
TEST_F(HelpKeys, DAndIChangeThePerspectiveEachTheOtherWay) {
  const fs::path plate = make_plate();
  ASSERT_TRUE(fs::exists(plate)) << "the plate job was not made";
  std::string script = page_opened(PAGE_3D_VIEW) + PERSPECTIVE_BROUGHT_IN + "sync\npng start\n";
  // Each key and whether it gives the picture back: D, then I; I, then D.
  const struct {
    const char* key;
    bool back;
  } presses[] = {{"D", false}, {"I", true}, {"I", false}, {"D", true}};
  for (size_t k = 0; k < std::size(presses); ++k)
    script += std::string("key ") + presses[k].key + "\nwait 300\nsync\npng press-" +
              std::to_string(k) + "\n";
  const fs::path run = run_script("perspective", script + "close\n", plate);
  const std::string start = read_text(run / "start.png");
  ASSERT_FALSE(start.empty()) << read_text(run / "stderr.txt");
  for (size_t k = 0; k < std::size(presses); ++k) {
    SCOPED_TRACE("press " + std::to_string(k + 1) + ", " + presses[k].key + ", in " + run.string());
    const std::string picture = read_text(run / ("press-" + std::to_string(k) + ".png"));
    ASSERT_FALSE(picture.empty());
    // Compared as truths: a picture's bytes are no message.
    if (presses[k].back) EXPECT_TRUE(picture == start) << "the picture did not come back";
    else EXPECT_FALSE(picture == start) << "no pixel moved";
  }
}

// One page's keys; the pages run as tests of their own, side by side.
class HelpKeysOnAPage : public HelpKeys, public ::testing::WithParamInterface<int> {};

TEST_P(HelpKeysOnAPage, EachKeyDoesWhatTheHelpSays) {
#ifdef BRENVIK_HELP_KEYS_SANITIZED
  GTEST_SKIP() << "the plain suite presses every key; the sanitized program, several times "
                  "slower, would spend minutes on the table's hundred runs";
#endif
  const int page = GetParam();
  const fs::path plate = make_plate();
  ASSERT_TRUE(fs::exists(plate)) << "the plate job was not made";
  // Each script runs once (rows of two topics may press the same key on the same page the
  // same way), a few side by side.
  std::map<std::string, fs::path> runs;
  std::vector<std::string> scripts;
  for (const HelpKeyRow& row : all_rows()) {
    if (row.page == page && row.seen != UNSEEN && runs.emplace(script_of(row), fs::path()).second)
      scripts.push_back(script_of(row));
  }
  const size_t at_once = std::max(2u, std::thread::hardware_concurrency() / 2);
  for (size_t first = 0; first < scripts.size(); first += at_once) {
    std::vector<std::future<fs::path>> started;
    const size_t end = std::min(scripts.size(), first + at_once);
    for (size_t k = first; k < end; ++k) {
      started.push_back(std::async(std::launch::async, [this, k, &scripts, &plate] {
        return run_script("run-" + std::to_string(k), scripts[k], plate);
      }));
    }
    for (size_t k = first; k < end; ++k) runs[scripts[k]] = started[k - first].get();
  }
  for (const HelpKeyRow& row : all_rows()) {
    if (row.page != page || row.seen == UNSEEN) continue;
    const fs::path& run = runs.at(script_of(row));
    SCOPED_TRACE(std::string(row.key) + " on the " + PAGE_NAMES[row.page] + " page (" +
                 row.topic + "), in " + run.string());
    const std::string before = cells_dumped(run, "before");
    const std::string after = cells_dumped(run, "after");
    ASSERT_FALSE(before.empty()) << read_text(run / "stderr.txt");
    ASSERT_FALSE(after.empty()) << read_text(run / "stderr.txt");
    const std::regex text(row.text);
    const bool pictures_differ = read_text(run / "before.png") != read_text(run / "after.png");
    switch (row.seen) {
      case SHOWS:
        EXPECT_FALSE(std::regex_search(before, text)) << row.text << " already shown";
        EXPECT_TRUE(std::regex_search(after, text)) << row.text << " not shown";
        break;
      case HIDES:
        EXPECT_TRUE(std::regex_search(before, text)) << row.text << " not shown before";
        EXPECT_FALSE(std::regex_search(after, text)) << row.text << " still shown";
        break;
      case KEEPS:
        EXPECT_TRUE(std::regex_search(before, text)) << row.text << " not shown before";
        EXPECT_TRUE(std::regex_search(after, text)) << row.text << " taken away";
        break;
      case REDRAWS: EXPECT_TRUE(pictures_differ) << "the picture did not change"; break;
      case STILL: EXPECT_FALSE(pictures_differ) << "the picture changed"; break;
      case STEPS:
        ASSERT_NE(row_in_program(before), -1) << "no row shown before";
        EXPECT_EQ(row_in_program(after), row_in_program(before) + row.rows);
        break;
      case UNSEEN: break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, HelpKeysOnAPage,
                         ::testing::Range(static_cast<int>(PAGE_JOB_SETUP), PAGE_LAST + 1),
                         [](const ::testing::TestParamInfo<int>& page) {
                           std::string name = PAGE_NAMES[page.param];
                           name.erase(std::remove_if(name.begin(), name.end(),
                                                     [](char c) { return !std::isalnum(c); }),
                                      name.end());
                           return name;
                         });

}  // namespace
