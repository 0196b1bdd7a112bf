// Where the Drawing page puts what it opens beside the drawing, judged on the whole program's
// screens: the item panel, the typed entry box, the strip and the status line, the side panel's
// help and prompts and a value form's labels, and the cursor's read-out.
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
