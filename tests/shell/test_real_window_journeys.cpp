// Journeys of a hand on the real window across pages: a page left and come back to leaves
// nothing of its hover or look behind, a click acts the first time on what is under it, a key
// typed at once after a tab is kept, and the files a job came from stay that job's.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/support/real_window.h"

namespace {

// Window pixels in the 1024 x 768 window.
constexpr int TAB_Y = 31;
constexpr int DRAWING_TAB_X = 444, NC_PROGRAM_TAB_X = 648, UTILITIES_TAB_X = 764;
constexpr int STAIRCASE_BUTTON_X = 263, STAIRCASE_BUTTON_Y = 265;
// A pixel of the staircase designer's Total rise field that is dark while the field is marked.
constexpr int TOTAL_RISE_MARK_X = 800, TOTAL_RISE_Y = 131;
// The staircase designer's buttons.
constexpr int STAIRS_OK_X = 753, STAIRS_OK_Y = 40;
constexpr int STAIRS_CANCEL_X = 957, STAIRS_CANCEL_Y = 30;
// Places in the drawing of a new inch job: empty space, and a point on the top side of the
// rectangle (1,1)-(3,2) the journeys type.
constexpr int EMPTY_X = 200, EMPTY_Y = 500;
constexpr int ON_RECTANGLE_X = 546, ON_RECTANGLE_Y = 236;
// A pixel that is the ground of the Utilities and NC program pages, and white on the Drawing
// page and in the staircase designer's drawing.
constexpr int PAGE_GROUND_X = 5, PAGE_GROUND_Y = 400;
constexpr uint32_t WHITE = 0xFFFFFF;
// How long the notice after a save stands, with room to spare.
constexpr int SAVE_NOTICE_MS = 600;
// The Drawing page's side panel: its zoom-out button.
constexpr int ZOOM_OUT_X = 870, ZOOM_OUT_Y = 148;
// The typed polyline's strip: its Done button at the top right.
constexpr int DONE_X = 868, DONE_Y = 11;
// A place over the Drawing page's side panel.
constexpr int SIDE_PANEL_X = 900, SIDE_PANEL_Y = 400;

// What a saved job holds that the journeys judge: each item's node points and the look of the
// first three layers (the ones a staircase's drawing paints its own way).
struct SavedJob {
  std::vector<std::vector<PointF>> items;
  std::array<uint32_t, 3> colours{};
  std::array<uint8_t, 3> styles{};
};

bool same_points(const std::vector<PointF>& a, const std::vector<PointF>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

bool read_saved_job(const std::string& path, SavedJob* job) {
  if (read_job_file(path, nullptr) != 0) return false;
  job->items.clear();
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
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

class RealWindowJourneys : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // Points typed on the Drawing page make a polyline; "c" closes and ends it.
  void type_closed_polyline(const std::vector<std::string>& points) {
    window_.move(EMPTY_X, EMPTY_Y);
    for (const std::string& point : points) {
      window_.type(point);
      window_.key("Return");
    }
    window_.type("c");
    window_.key("Return");
  }

  // The new job saved as NAME.job in the working folder through the Save as box.
  std::string save_new_job(const std::string& name) {
    window_.key("ctrl+s");
    window_.pause_ms(500);
    window_.key("Tab");
    window_.type(name);
    window_.key("Return");
    const std::string path = (window_.folder() / (name + ".job")).string();
    EXPECT_TRUE(window_.wait_for_file(path)) << "no " << path;
    // The notice that the job was saved stands a moment after the file is written, and a key or
    // a click meanwhile only ends it.
    window_.pause_ms(SAVE_NOTICE_MS);
    return path;
  }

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
          screen.pixels[static_cast<size_t>(TOTAL_RISE_Y) * screen.width + TOTAL_RISE_MARK_X];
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

  RealWindow window_{"real_window_journeys"};
};

const std::vector<std::string> RECTANGLE = {"1,1", "3,1", "3,2", "1,2"};

// The pointer rests on a rectangle, the staircase designer works out a design and is cancelled,
// and back on the Drawing page a point is typed in empty space. The design had painted layers
// 0-2 its own way (layer 1 grey and dotted) and the job was saved so, unmarked; the typed point
// must start a new item, never move a node of the rectangle hovered before the designer.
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

  type_closed_polyline({"0.5,2.5", "0.5,3"});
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

}  // namespace
