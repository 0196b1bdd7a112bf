// Journeys of a hand on the real window across pages: a page left and come back to leaves
// nothing of its hover or look behind, a click acts the first time on what is under it, a key
// typed at once after a tab is kept, and the files a job came from stay that job's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/shell/real_window_jobs.h"
#include "tests/support/real_window.h"
#include "text/text_layout.h"

namespace {

// Window pixels in the 1024 x 768 window, beside the harness's places.
// A pixel of the staircase designer's Total rise field that is dark while the field is marked.
constexpr int TOTAL_RISE_MARK_X = 800, TOTAL_RISE_MARK_Y = 131;
// The staircase designer's buttons.
constexpr int STAIRS_OK_X = 753, STAIRS_OK_Y = 40;
constexpr int STAIRS_CANCEL_X = 957, STAIRS_CANCEL_Y = 30;
// A point on the top side of the rectangle (1,1)-(3,2) the journeys type, in the drawing of a
// new inch job.
constexpr int ON_RECTANGLE_X = 546, ON_RECTANGLE_Y = 236;
// Empty space 36 pixels above the rectangle's top side: nearer than that an item is found.
constexpr int ABOVE_RECTANGLE_X = 547, ABOVE_RECTANGLE_Y = 200;
// A pixel that is the ground of the Utilities and NC program pages, and white on the Drawing
// page and in the staircase designer's drawing.
constexpr int PAGE_GROUND_X = 5, PAGE_GROUND_Y = 400;
constexpr uint32_t WHITE = 0xFFFFFF;
// The Drawing page's side panel: its zoom-out button.
constexpr int ZOOM_OUT_X = 870, ZOOM_OUT_Y = 148;
// The typed polyline's strip: its Done button at the top right.
constexpr int DONE_X = 868, DONE_Y = 11;

// What a saved job holds that the journeys judge: each item's node points and the look of the
// first three layers (the ones a staircase's drawing paints its own way).
// The Rotate all items dialog: its angle's value and its OK button.
constexpr int ROTATE_ANGLE_X = 440, ROTATE_ANGLE_Y = 348;
constexpr int ROTATE_OK_X = 443, ROTATE_OK_Y = 324;

struct SavedJob {
  std::vector<std::vector<PointF>> items;
  std::vector<uint8_t> types;  // each item's type (ITEM_*)
  std::array<uint32_t, 3> colours{};
  std::array<uint8_t, 3> styles{};
};

bool same_points(const std::vector<PointF>& a, const std::vector<PointF>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

bool near_points(const std::vector<PointF>& a, const std::vector<PointF>& b, float tolerance) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance)
      return false;
  return true;
}

bool read_saved_job(const std::string& path, SavedJob* job) {
  if (read_job_file(path, nullptr) != 0) return false;
  job->items.clear();
  job->types.clear();
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    job->types.push_back(item_type(item));
    std::vector<PointF> points;
    const LinkRecord* nodes = item_nodes(item);
    for (int32_t i = 0; nodes != nullptr && i <= item_link_count(item); ++i)
      points.push_back(nodes[i].point);
    job->items.push_back(points);
  }
  for (size_t layer = 0; layer < job->colours.size(); ++layer) {
    job->colours[layer] = g_layers.colours[layer];
    job->styles[layer] = g_layers.styles[layer];
  }
  free_current_list();
  return true;
}

// The job the program saved at `from`, with a machined TrueType text "Unit 7" added, written to
// `to`: the job's settings stay the program's own. The text is cut in the machining order after
// the job's items, so a line drawn later comes before it.
bool add_machined_truetype_text(const std::string& from, const std::string& to, PointF centre) {
  if (read_job_file(from, nullptr) != 0) return false;
  const bool written =
      append_machined_truetype_text("Unit 7", centre, 0.5f, 2) && write_job_to_path(to) == 0;
  free_current_list();
  return written;
}

// The text item of a saved job: its text and height; false when the job holds none.
bool read_saved_text(const std::string& path, std::string* text, float* height) {
  if (read_job_file(path, nullptr) != 0) return false;
  bool found = false;
  for (DrawingItem* item = g_lists.current.first; item != nullptr && !found; item = item->next) {
    if (item_type(item) != ITEM_TEXT || item->extra.empty()) continue;
    TextLayout layout;
    read_text_layout(block_text_layout(item_block(item)), &layout);
    *text = item->text;
    *height = layout.height;
    found = true;
  }
  free_current_list();
  return found;
}

class RealWindowJourneys : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // Points typed on the Drawing page make a polyline; "c" closes and ends it.
  void type_closed_polyline(const std::vector<std::string>& points, int x = EMPTY_X,
                            int y = EMPTY_Y) {
    window_.move(x, y);
    for (const std::string& point : points) {
      window_.type(point);
      window_.key("Return");
    }
    window_.type("c");
    window_.key("Return");
  }

  // The new job saved as NAME.job in the working folder through the Save as box.
  std::string save_new_job(const std::string& name) { return ::save_new_job(window_, name); }

  // The job read back once it holds `items` items (a save over an older file is waited for).
  bool wait_for_job_items(const std::string& path, size_t items, SavedJob* job) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (window_.wait_for_file(path, 1000) && read_saved_job(path, job) &&
          job->items.size() == items)
        return true;
      window_.pause_ms(100);
    }
    return false;
  }

  // The Utilities page from the Drawing page. The journeys of the staircase judge the designer,
  // not the tabs: a tab click the Drawing page did not take is tried again (Esc ends what it
  // started instead).
  bool open_utilities() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
      window_.click(UTILITIES_TAB_X, TAB_Y);
      if (page_ground_shown()) return true;
      window_.shot("utilities-not-open-" + std::to_string(attempt));
      window_.key("Escape");
    }
    return false;
  }

  // The staircase designer from the Utilities page, a total rise typed so that a design is
  // worked out and drawn.
  void work_out_a_staircase() {
    ASSERT_TRUE(open_utilities()) << "the Utilities page did not open";
    window_.click(STAIRCASE_BUTTON_X, STAIRCASE_BUTTON_Y);
    ASSERT_TRUE(window_.wait_for_text("Total rise:")) << "the staircase designer did not open";
    window_.type("60");
    window_.key("Return");
    // The design is worked out and the form runs again once the field is marked again.
    ASSERT_TRUE(window_.wait_for_screen([](const Surface& screen) {
      const uint32_t pixel =
          screen.pixels[static_cast<size_t>(TOTAL_RISE_MARK_Y) * screen.width + TOTAL_RISE_MARK_X];
      return (pixel & 0xFFFFFF) != WHITE && (pixel & 0xFFFFFF) < 0x404040;
    })) << "the form did not come back after the design";
    window_.shot("designed");
  }

  // Waits until a page without a drawing stands (or, `shown` false, until the drawing is
  // back).
  bool page_ground_shown(bool shown = true, int timeout_ms = 15000) {
    return window_.wait_for_screen(
        [shown](const Surface& screen) {
          const uint32_t pixel =
              screen.pixels[static_cast<size_t>(PAGE_GROUND_Y) * screen.width + PAGE_GROUND_X];
          return ((pixel & 0xFFFFFF) != WHITE) == shown;
        },
        timeout_ms);
  }

  // A job of the working folder opened through the File menu, by its name.
  void open_job(const std::string& name) { ::open_job(window_, name, EMPTY_X, EMPTY_Y); }

  RealWindow window_{"real_window_journeys"};
};

const std::vector<std::string> RECTANGLE = {"1,1", "3,1", "3,2", "1,2"};

// The pointer rests on a rectangle, the staircase designer works out a design and is cancelled,
// and back on the Drawing page a point is typed in empty space just above the rectangle. The
// design had painted layers 0-2 its own way (layer 1 grey and dotted) and the job was saved so,
// unmarked; the typed point must start a new item, never move a node of the rectangle hovered
// before the designer, nor of the rectangle found from afar with the reach the designer's
// drawing of a whole staircase had left.
TEST_F(RealWindowJourneys, AStaircaseCancelledLeavesTheJobAsItWas) {
  type_closed_polyline(RECTANGLE);
  const std::string path = save_new_job("plate");
  SavedJob before;
  ASSERT_TRUE(wait_for_job_items(path, 1, &before));

  window_.move(ON_RECTANGLE_X, ON_RECTANGLE_Y);
  window_.move(ON_RECTANGLE_X + 1, ON_RECTANGLE_Y);
  work_out_a_staircase();
  if (HasFatalFailure()) return;
  window_.click(STAIRS_CANCEL_X, STAIRS_CANCEL_Y);
  window_.shot("cancelled");
  ASSERT_TRUE(page_ground_shown()) << "Cancel did not end the designer";
  window_.click(DRAWING_TAB_X, TAB_Y);
  ASSERT_TRUE(page_ground_shown(false)) << "the Drawing page did not open";
  window_.shot("back");

  type_closed_polyline({"0.5,2.5", "0.5,3"}, ABOVE_RECTANGLE_X, ABOVE_RECTANGLE_Y);
  window_.key("ctrl+s");
  SavedJob after;
  ASSERT_TRUE(wait_for_job_items(path, 2, &after)) << "the job was not saved with a new item";
  window_.shot("saved");
  EXPECT_TRUE(same_points(after.items[0], before.items[0])) << "the rectangle moved";
  EXPECT_EQ(after.colours, before.colours) << "the layers' colours changed";
  EXPECT_EQ(after.styles, before.styles) << "the layers' line styles changed";
}

// OK on a worked-out design makes the staircase the job and its NC program. The job it replaced
// keeps its file: Ctrl+S afterwards asks for a name instead of writing the staircase over it.
TEST_F(RealWindowJourneys, AStaircaseAcceptedIsSavedUnderANewName) {
  type_closed_polyline(RECTANGLE);
  const std::string path = save_new_job("plate");
  SavedJob before;
  ASSERT_TRUE(wait_for_job_items(path, 1, &before));
  const std::string old_bytes = window_.read_file(path);

  work_out_a_staircase();
  if (HasFatalFailure()) return;
  window_.click(STAIRS_OK_X, STAIRS_OK_Y);
  ASSERT_TRUE(page_ground_shown(true, 60000)) << "no NC program page";
  window_.shot("accepted");
  window_.click(DRAWING_TAB_X, TAB_Y);
  ASSERT_TRUE(page_ground_shown(false)) << "the Drawing page did not open";
  const std::string stairs_path = save_new_job("stairs");
  window_.shot("saved");
  SavedJob stairs;
  EXPECT_TRUE(read_saved_job(stairs_path, &stairs) && stairs.items.size() > 1)
      << "the staircase was not saved under the name asked for";
  EXPECT_EQ(window_.read_file(path), old_bytes) << "the old job's file was written over";
}

// A tab clicked once from the Drawing page, the pointer coming straight from the drawing where
// it rested over an item and over empty space, opens its page; it once started a selection box.
TEST_F(RealWindowJourneys, OneClickOnATabFromTheDrawingOpensItsPage) {
  type_closed_polyline(RECTANGLE);
  for (const auto& [x, y] : {std::pair{ON_RECTANGLE_X, ON_RECTANGLE_Y}, std::pair{EMPTY_X, EMPTY_Y}}) {
    window_.move(x, y);
    window_.move(x + 1, y);
    window_.click(UTILITIES_TAB_X, TAB_Y);
    EXPECT_TRUE(page_ground_shown()) << "the Utilities page did not open from " << x << "," << y;
    window_.click(DRAWING_TAB_X, TAB_Y);
    ASSERT_TRUE(page_ground_shown(false)) << "the Drawing page did not come back";
  }
}

// A button of the Drawing page's side panel pressed with the pointer coming straight from the
// drawing acts: the press, handled before the program read the move, once held the pointer at
// the drawing's edge as a drag and started a selection box there.
TEST_F(RealWindowJourneys, APanelButtonPressedFromTheDrawingActs) {
  type_closed_polyline(RECTANGLE);
  window_.move(EMPTY_X, EMPTY_Y);
  window_.move(EMPTY_X + 1, EMPTY_Y);
  window_.press_on_arrival(ZOOM_OUT_X, ZOOM_OUT_Y);
  window_.pause_ms(300);
  window_.release(ZOOM_OUT_X, ZOOM_OUT_Y);
  window_.shot("pressed");
  EXPECT_FALSE(window_.screen_shows(window_.capture(), "Items selected"))
      << "the press started a selection in the drawing";
}

// The NC program's first letters typed at once after its tab was clicked: none is lost. On the
// way, the Utilities tab is clicked while the save's notice may still stand, and taken: the
// notice leaves the click queued, and the cursor is not put back under a pointer that had not
// yet followed the hand (which carried the click to where the pointer had been).
TEST_F(RealWindowJourneys, KeysTypedAtOnceAfterTheNcTabAreKept) {
  type_closed_polyline(RECTANGLE);
  save_new_job("plate");
  work_out_a_staircase();
  if (HasFatalFailure()) return;
  window_.click(STAIRS_OK_X, STAIRS_OK_Y);
  ASSERT_TRUE(page_ground_shown(true, 60000)) << "no NC program page";
  window_.click(DRAWING_TAB_X, TAB_Y);
  ASSERT_TRUE(page_ground_shown(false)) << "the Drawing page did not open";
  window_.click(NC_PROGRAM_TAB_X, TAB_Y);
  window_.type("G1 X10");
  window_.shot("typed");
  EXPECT_TRUE(window_.wait_for_text("G1 X10")) << "a letter typed after the tab was lost";
}

// The typed polyline ended by a click on its strip's Done, at the top right where the page's
// title band is the form's handle: the window manager took the press for a drag of the window
// and Done never heard it. The job saved afterwards holds the three points typed.
TEST_F(RealWindowJourneys, DoneOfTheTypedPolylineTakesAClick) {
  window_.move(EMPTY_X, EMPTY_Y);
  for (const char* point : {"1,1", "3,1", "3,2"}) {
    window_.type(point);
    window_.key("Return");
  }
  window_.shot("strip");
  window_.click(DONE_X, DONE_Y);
  window_.shot("done");
  const std::string path = save_new_job("done");
  SavedJob saved;
  ASSERT_TRUE(wait_for_job_items(path, 1, &saved)) << "no polyline was made";
  EXPECT_EQ(saved.items[0].size(), 3u) << "the polyline does not hold the three points typed";
}

// A pan of the typed polyline's coordinate entry by a drag of its Pan picture, the next node's
// keys typed the moment the button is let go: the pan takes the drag's motion and leaves the
// keys to the entry, and the job saved afterwards holds the nodes typed before and after it.
TEST_F(RealWindowJourneys, KeysTypedAsAPanOfTheCoordinateEntryEndsGoToTheEntry) {
  // The entry's strip: its Pan picture.
  constexpr int PAN_X = 620, PAN_Y = 47;
  window_.move(EMPTY_X, EMPTY_Y);
  window_.type("1");
  const bool opened = window_.wait_for_text("Create a polyline");
  window_.shot("entry");
  ASSERT_TRUE(opened) << "the entry did not open";
  window_.drag(PAN_X, PAN_Y, PAN_X - 20, PAN_Y + 15, 6);
  window_.type(",2");
  window_.key("Return");
  window_.type("30,40");
  window_.key("Return");
  window_.shot("panned");
  window_.key("Return");
  const std::string path = save_new_job("panned");
  SavedJob saved;
  ASSERT_TRUE(wait_for_job_items(path, 1, &saved)) << "no polyline was made";
  EXPECT_TRUE(same_points(saved.items[0], {{1, 2}, {30, 40}}))
      << "the polyline does not hold the points typed around the pan";
}

// A line drawn with the mouse beside a machined TrueType text: a middle click starts it, each
// left click puts its next node, the right button ends it. A new line comes first in the
// machining order, and its first node's click once went to the text, the item the order left
// last: the text was highlighted, its node dragged, and it ended mirrored, turned and resized.
// The saved job holds the text as it was and the line through the points clicked.
TEST_F(RealWindowJourneys, ALineDrawnBesideAMachinedTextLeavesTheText) {
  type_closed_polyline(RECTANGLE);
  const std::string plate = save_new_job("plate");
  SavedJob plate_job;
  ASSERT_TRUE(wait_for_job_items(plate, 1, &plate_job));
  // The view is measured from the plate's sides: it must be the plate typed.
  ASSERT_TRUE(near_points(plate_job.items[0], {{1, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 1}}, 1e-4f))
      << "the plate typed was not the plate made";
  const std::string path = (window_.folder() / "unit.job").string();
  ASSERT_TRUE(add_machined_truetype_text(plate, path, {2.0f, 3.0f}));
  SavedJob before;
  ASSERT_TRUE(read_saved_job(path, &before));
  ASSERT_EQ(before.items.size(), 2u);
  ASSERT_EQ(before.types[1], ITEM_TEXT);
  open_job("unit.job");
  ASSERT_TRUE(window_.wait_for_text("unit.job")) << "the job did not open";
  window_.shot("opened");
  // Where the drawing stands once the job opened (it is zoomed to all): found from the plate's
  // bottom and top sides, the two lowest long dark rows of the drawing. The pointer rests off
  // the drawing meanwhile: an item it hovers shows its nodes as rings, which cut the sides' dark
  // runs short of the corners.
  window_.move(OFF_DRAWING_X, OFF_DRAWING_Y);
  DrawingView view;
  ASSERT_TRUE(window_.wait_for_screen(
      [&](const Surface& screen) { return find_plate(screen, &view); }))
      << "the plate was not found on the screen";
  // Below the text, above the plate: a middle click starts the line, two left clicks put its
  // nodes, the right button ends it.
  const std::vector<PointF> clicked = {{1.25f, 2.4f}, {2.75f, 2.4f}, {2.75f, 2.6f}};
  const auto [x0, y0] = view.pixel(clicked[0]);
  window_.move(x0, y0);
  window_.click(x0, y0, 2);
  for (size_t i = 1; i < clicked.size(); ++i) {
    const auto [x, y] = view.pixel(clicked[i]);
    const auto [px, py] = view.pixel(clicked[i - 1]);
    // The hand goes there in a few moves, as a hand does, and clicks.
    for (int step = 1; step <= 4; ++step)
      window_.move(px + (x - px) * step / 4, py + (y - py) * step / 4);
    window_.click(x, y);
    window_.shot("node-" + std::to_string(i));
  }
  const auto [ex, ey] = view.pixel({2.5f, 2.5f});
  window_.move(ex, ey);
  window_.click(ex, ey, 3);
  window_.shot("drawn");
  window_.key("ctrl+s");
  SavedJob after;
  ASSERT_TRUE(wait_for_job_items(path, 3, &after)) << "the job was not saved with the line";
  window_.pause_ms(REAL_WINDOW_SAVE_NOTICE_MS);
  window_.shot("saved");
  // The text and the plate as they were, whatever their places in the machining order; the
  // third item is the line.
  bool text_kept = false;
  bool plate_kept = false;
  const std::vector<PointF>* line = nullptr;
  for (size_t i = 0; i < after.items.size(); ++i) {
    if (after.types[i] == ITEM_TEXT) text_kept = near_points(after.items[i], before.items[1], 1e-3f);
    else if (near_points(after.items[i], before.items[0], 1e-3f)) plate_kept = true;
    else line = &after.items[i];
  }
  EXPECT_TRUE(text_kept) << "the text was changed";
  EXPECT_TRUE(plate_kept) << "the plate was changed";
  ASSERT_NE(line, nullptr) << "no line was made";
  EXPECT_TRUE(near_points(*line, clicked, 2.0f / view.scale_x))
      << "the line does not hold the points clicked";
}

// A text placed on the Drawing page shows its page in the side panel; one click on the page's
// Height row, and the height typed is the text's height in the saved job, the text as it was
// typed. The page that opened for the click once gave the keys to its first row, the text
// itself, and the height typed replaced the text.
TEST_F(RealWindowJourneys, AClickOnARowOfAPlacedTextsPageTypesIntoThatRow) {
  window_.move(EMPTY_X, EMPTY_Y);
  window_.key("d");
  window_.key("t");
  window_.type("AB");
  window_.key("Return");
  window_.type("1,2");
  window_.key("Return");
  window_.click(EMPTY_X, EMPTY_Y);
  ASSERT_TRUE(window_.wait_for_text("Height:")) << "the placed text's page is not shown";
  window_.shot("placed");
  // The page shown stands in the side panel in the menu face (cells of 10 x 20 pixels here).
  constexpr int MENU_CELL_W = 10, MENU_CELL_H = 20;
  const std::string cells = window_.screen_text(window_.capture(), "qx10x20");
  int row = -1, column = -1;
  ASSERT_TRUE(find_value_cell(cells, "Height:", &row, &column)) << cells;
  window_.click(column * MENU_CELL_W + MENU_CELL_W / 2, row * MENU_CELL_H + MENU_CELL_H / 2);
  window_.shot("clicked");
  window_.type("0.5");
  window_.key("Return");
  window_.shot("typed");
  window_.key("Escape");
  window_.key("Escape");
  const std::string path = save_new_job("text");
  window_.shot("saved");
  std::string text;
  float height = 0.0f;
  ASSERT_TRUE(read_saved_text(path, &text, &height)) << "the job holds no text";
  EXPECT_EQ(text, "AB") << "the value typed went into the text";
  EXPECT_NEAR(height, 0.5f, 1e-4f) << "the height typed was not kept";
}

// A rectangle typed (one undo step), then Drawing menu > Transform all items > Rotate by an angle,
// 90 degrees about the drawing's centre (no step: "This cannot be undone."), then Ctrl+Z. The step
// recorded before the turn is not applied to the turned drawing (it once took the rectangle
// away, or brought an edited item back unturned beside turned ones): the saved job holds the
// rectangle turned.
TEST_F(RealWindowJourneys, AnUndoAfterATransformOfAllItemsLeavesTheTurnedDrawing) {
  type_closed_polyline(RECTANGLE);
  window_.move(EMPTY_X, EMPTY_Y);
  window_.key("Escape");
  window_.pause_ms(300);
  window_.key("r");
  window_.pause_ms(300);
  window_.key("r");
  const bool dialog = window_.wait_for_text("Include inactive texts?");
  window_.shot("dialog");
  ASSERT_TRUE(dialog) << "no rotate dialog";
  window_.click(ROTATE_ANGLE_X, ROTATE_ANGLE_Y);
  window_.type("90");
  window_.key("Return");
  window_.pause_ms(300);
  window_.click(ROTATE_OK_X, ROTATE_OK_Y);
  window_.pause_ms(1000);
  window_.shot("turned");
  window_.move(EMPTY_X, EMPTY_Y);
  window_.key("ctrl+z");
  window_.pause_ms(500);
  window_.shot("undone");
  window_.pause_ms(4000);
  const std::string path = save_new_job("turned");
  SavedJob saved;
  ASSERT_TRUE(wait_for_job_items(path, 1, &saved)) << "the rectangle is gone";
  // (1,1) turned a quarter about the centre (2, 1.5) of the rectangle (1,1)-(3,2).
  ASSERT_FALSE(saved.items[0].empty());
  EXPECT_NEAR(saved.items[0][0].x, 2.5f, 0.001f);
  EXPECT_NEAR(saved.items[0][0].y, 0.5f, 0.001f);
}

}  // namespace
