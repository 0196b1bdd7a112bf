// Gestures of a hand on the real window that act once and only where the hand meant them: the
// pointer the program put on a box points at nothing afterwards, a refused Ctrl+S eats no key, a
// double-click on a control that closes a window is that window's whole, and a click on the row
// a submenu's bar stands on chooses it. The headless backend cannot show these: its events come
// one by one, never a release lost in a closing window or a press made while a job loads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/shell/real_window_jobs.h"
#include "tests/support/real_window.h"

namespace {

// Window pixels in the 1024 x 768 window, beside the harness's places.
constexpr int VIEW_3D_TAB_X = 540;
// The "Menu" button of the caption strip, which opens the page's menu as Esc does.
constexpr int MENU_BUTTON_X = 58, MENU_BUTTON_Y = 30;
// The Preferences form's CANCEL, over the drawing.
constexpr int PREFERENCES_CANCEL_X = 575, PREFERENCES_CANCEL_Y = 156;
// The Drawing page's menu (Esc): its "Transform all items" and "Print the drawing" rows, and
// the submenu's "Rotate by an angle" row.
constexpr int TRANSFORM_ROW_X = 100, TRANSFORM_ROW_Y = 372;
constexpr int PRINT_ROW_X = 100, PRINT_ROW_Y = 468;
constexpr int ROTATE_ROW_X = 450, ROTATE_ROW_Y = 396;
// The print dialog's CANCEL, over the drawing.
constexpr int PRINT_CANCEL_X = 430, PRINT_CANCEL_Y = 204;
// The open dialog's first row of files.
constexpr int OPEN_FIRST_FILE_X = 300, OPEN_FIRST_FILE_Y = 228;
// What the Drawing page shows while a selection box follows the pointer.
constexpr char BOX_STARTED[] = "Box started";

// The nodes of every item of a saved job; false when it cannot be read.
bool read_item_nodes(const std::string& path, std::vector<std::vector<PointF>>* items) {
  if (read_job_file(path, nullptr) != 0) return false;
  items->clear();
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    std::vector<PointF> points;
    const LinkRecord* nodes = item_nodes(item);
    for (int32_t i = 0; nodes != nullptr && i <= item_link_count(item); ++i)
      points.push_back(nodes[i].point);
    items->push_back(points);
  }
  free_current_list();
  return true;
}

bool same_nodes(const std::vector<PointF>& a, const std::vector<PointF>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].x - b[i].x) > 1e-4f || std::fabs(a[i].y - b[i].y) > 1e-4f) return false;
  return true;
}

class RealWindowGestures : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  void type_points(const std::vector<std::string>& points) {
    for (const std::string& point : points) {
      window_.type(point);
      window_.key("Return");
    }
  }

  // The new job saved as NAME.job in the working folder through the Save as box.
  std::string save_new_job(const std::string& name) { return ::save_new_job(window_, name); }

  // The saved job's items once it holds `count` of them (a save over an older file is waited
  // for).
  bool wait_for_items(const std::string& path, size_t count,
                      std::vector<std::vector<PointF>>* items) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (window_.wait_for_file(path, 1000) && read_item_nodes(path, items) &&
          items->size() == count)
        return true;
      window_.pause_ms(100);
    }
    return false;
  }

  // A job of the working folder opened through the File menu, by its name.
  void open_job(const std::string& name) { ::open_job(window_, name, EMPTY_X, EMPTY_Y); }

  // Neither a selection box nor its word stands on the Drawing page, with the hand moving over
  // the drawing as it would after a double-click: a box left running follows it.
  void expect_no_selection_box(const std::string& after) {
    window_.move(EMPTY_X + 40, EMPTY_Y - 60);
    window_.move(EMPTY_X + 80, EMPTY_Y - 120);
    window_.shot("after-" + after);
    EXPECT_FALSE(window_.screen_shows(window_.capture(), BOX_STARTED))
        << "the second click of the double-click on " << after << " started a selection box";
  }

  RealWindow window_{"real_window_gestures"};
};

// A drawing of horizontal runs 0.25 apart over the whole of (0,0)-(10,10), one polyline cut on
// its centre line to a depth of 0: making the program leaves it out with a word, and wherever
// the program puts the pointer over the drawing a run lies within its reach. The settings are
// those of the job the program saved at `from`.
bool write_zigzag_job(const std::string& from, const std::string& to) {
  if (read_job_file(from, nullptr) != 0) return false;
  free_current_list();
  std::vector<PointF> points;
  for (int k = 0; k <= 40; ++k) {
    const float y = 0.25f * static_cast<float>(k);
    points.push_back({k % 2 == 0 ? 0.0f : 10.0f, y});
    points.push_back({k % 2 == 0 ? 10.0f : 0.0f, y});
  }
  if (new_geometry_block("", nullptr, static_cast<int32_t>(points.size()) - 1, 0,
                         GEOMETRY_KIND_MACHINABLE) != 0)
    return false;
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  set_item_flags(item, ITEM_FLAG_SELECTED);
  LinkRecord* nodes = item_nodes(item);
  for (size_t i = 0; i < points.size(); ++i) {
    nodes[i].point = points[i];
    nodes[i].code = LINK_FLEXIBLE_LINE;
  }
  nodes[0].node_flags = NODE_FIRST;
  nodes[points.size() - 1].node_flags = NODE_CLOSING;
  item_bounding_boxes(item);
  const bool machined = put_block_cam(item_block(item),
                                      tool_one_cut(CAM_OP_CENTERLINE, 1, 0.01f, 0.0f, 15.0f, 20000));
  set_item_id(item, ++g_job_settings.item_id_counter);
  const bool written = machined && write_job_to_path(to) == 0;
  free_current_list();
  return written;
}

// The 3-D view of a job whose one cut makes nothing shows its word in a box, which brings the
// pointer onto itself, in the screen's middle over the drawing; a key answers it and the Drawing
// page comes back with the pointer still there, on a run of the drawing. A value typed then,
// the mouse untouched, once moved that run's node by the value; it starts a new item now, and
// the drawing is saved as it was.
TEST_F(RealWindowGestures, APointerTheProgramPutOnABoxPointsAtNothing) {
  type_points({"1,1", "2,1"});
  window_.key("Return");
  const std::string base = save_new_job("base");
  const std::string path = (window_.folder() / "runs.job").string();
  ASSERT_TRUE(write_zigzag_job(base, path));
  std::vector<std::vector<PointF>> before;
  ASSERT_TRUE(read_item_nodes(path, &before));
  ASSERT_EQ(before.size(), 1u);
  open_job("runs.job");
  ASSERT_TRUE(window_.wait_for_text("runs.job")) << "the job did not open";
  window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
  window_.click(VIEW_3D_TAB_X, TAB_Y);
  window_.pause_ms(1500);
  window_.shot("told");
  ASSERT_TRUE(window_.wait_for_text("not machined")) << "no word on the cut left out";
  window_.key("Return");
  window_.pause_ms(800);
  window_.shot("back");
  window_.type("10,70");
  window_.key("Return");
  window_.shot("typed");
  window_.key("Escape");
  window_.key("Escape");
  window_.key("Escape");
  window_.key("ctrl+s");
  window_.pause_ms(1500);
  std::vector<std::vector<PointF>> after;
  ASSERT_TRUE(read_item_nodes(path, &after));
  ASSERT_FALSE(after.empty());
  EXPECT_TRUE(same_nodes(after[0], before[0])) << "the value typed moved a node of the drawing";
}

// Ctrl+S in the typed polyline's strip is refused with a word, and the point typed at once after
// it is the point made: the word's box once took its first character, and "3,5" made a node at
// (0,5).
TEST_F(RealWindowGestures, ARefusedSaveKeyEatsNoKey) {
  window_.move(EMPTY_X, EMPTY_Y);
  type_points({"1,1"});
  window_.key("ctrl+s");
  ASSERT_TRUE(window_.wait_for_text("is not saved while")) << "Ctrl+S was not refused";
  window_.shot("refused");
  type_points({"3,5"});
  window_.key("Return");
  window_.shot("finished");
  const std::string path = save_new_job("strip");
  std::vector<std::vector<PointF>> items;
  ASSERT_TRUE(wait_for_items(path, 1, &items)) << "no polyline was made";
  EXPECT_TRUE(same_nodes(items[0], {{1, 1}, {3, 5}})) << "the node typed after Ctrl+S was not kept";
}

// A double-click on CANCEL of a form that stands over the drawing closes the form, and its second
// click goes nowhere: it once fell on the drawing and started a selection box there, with no
// button down and the box following the pointer.
TEST_F(RealWindowGestures, ADoubleClickOnCancelOfPreferencesIsTheFormsWhole) {
  window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
  window_.click(FILE_MENU_X, FILE_MENU_Y);
  window_.click(PREFERENCES_LINE_X, PREFERENCES_LINE_Y);
  ASSERT_TRUE(window_.wait_for_text("Start in page:")) << "Preferences did not open";
  window_.double_click(PREFERENCES_CANCEL_X, PREFERENCES_CANCEL_Y);
  expect_no_selection_box("Preferences");
}

TEST_F(RealWindowGestures, ADoubleClickOnCancelOfThePrintDialogIsTheDialogsWhole) {
  window_.move(EMPTY_X, EMPTY_Y);
  type_points({"1,1", "3,1"});
  window_.key("Return");
  window_.key("Escape");
  window_.pause_ms(500);
  window_.click(PRINT_ROW_X, PRINT_ROW_Y);
  ASSERT_TRUE(window_.wait_for_text("Header text:")) << "the print dialog did not open";
  window_.shot("print-dialog");
  window_.double_click(PRINT_CANCEL_X, PRINT_CANCEL_Y);
  expect_no_selection_box("the print dialog");
}

// In the open dialog a click marks a job's row, and a double-click on it opens the job; the
// double-click's second press, made while the job was read, once fell on the drawing and left it
// in selection mode with its release lost.
TEST_F(RealWindowGestures, ADoubleClickOnAJobInTheOpenDialogOnlyOpensIt) {
  window_.move(EMPTY_X, EMPTY_Y);
  type_points({"1,1", "3,1", "3,2"});
  window_.key("Return");
  save_new_job("plate");
  window_.key("alt+f");
  window_.pause_ms(300);
  window_.key("o");
  ASSERT_TRUE(window_.wait_for_text("plate.job")) << "the open dialog does not list the job";
  window_.shot("open-dialog");
  window_.click(OPEN_FIRST_FILE_X, OPEN_FIRST_FILE_Y);
  window_.double_click(OPEN_FIRST_FILE_X, OPEN_FIRST_FILE_Y);
  window_.pause_ms(800);
  EXPECT_FALSE(window_.screen_shows(window_.capture(), "Open a job")) << "the job did not open";
  expect_no_selection_box("a job in the open dialog");
}

// The submenu of "Transform all items" opens with its bar on the row chosen last time; one click
// on that row, the hand coming to it across the menus, opens that row's form. It once closed both
// menus and opened nothing, while Enter, or a click on another row, worked.
TEST_F(RealWindowGestures, AClickOnTheRowASubmenusBarStandsOnChoosesIt) {
  const auto open_submenu = [this] {
    window_.move(EMPTY_X, EMPTY_Y);
    window_.key("Escape");
    window_.pause_ms(500);
    window_.move(TRANSFORM_ROW_X, TRANSFORM_ROW_Y);
    window_.click(TRANSFORM_ROW_X, TRANSFORM_ROW_Y);
    return window_.wait_for_text("Rotate by an angle", 5000);
  };
  ASSERT_TRUE(open_submenu()) << "the submenu did not open";
  window_.click(ROTATE_ROW_X, ROTATE_ROW_Y);
  ASSERT_TRUE(window_.wait_for_text("Center X:")) << "a click on another row chose nothing";
  window_.key("Escape");
  window_.pause_ms(500);
  ASSERT_TRUE(open_submenu()) << "the submenu did not open again";
  window_.shot("remembered");
  // The hand glides from the menu's row to the submenu's, as a hand does.
  for (int step = 1; step <= 8; ++step)
    window_.move(TRANSFORM_ROW_X + (ROTATE_ROW_X - TRANSFORM_ROW_X) * step / 8,
                 TRANSFORM_ROW_Y + (ROTATE_ROW_Y - TRANSFORM_ROW_Y) * step / 8);
  window_.click(ROTATE_ROW_X, ROTATE_ROW_Y);
  window_.shot("clicked");
  EXPECT_TRUE(window_.wait_for_text("Center X:", 5000))
      << "a click on the remembered row opened no form";
}

// Ctrl+S in a menu of the Drawing page closes the menu and saves the job, as on the page: the
// hand glides into the drawing (onto empty space, or onto an item, whose hover the page works
// out as the menu closes), opens the menu and presses the keys at a hand's pace. The key the menu
// handed back once went with the redraw of the menu's place (the page's menu) and was never
// read. Each round adds a line inside the plate, so each save holds one item more.
TEST_F(RealWindowGestures, CtrlSInAMenuOfTheDrawingPageSavesTheJob) {
  window_.move(EMPTY_X, EMPTY_Y);
  type_points({"1,1", "3,1", "3,2", "1,2", "1,1"});
  window_.key("Return");
  window_.key("a");
  const std::string path = save_new_job("menus");
  DrawingView view;
  window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
  ASSERT_TRUE(window_.wait_for_screen([&](const Surface& screen) { return find_plate(screen, &view); }))
      << "the plate is not in sight";
  const auto [edge_x, edge_y] = view.pixel({2.0f, 1.0f});
  // Inside the plate, clear of its sides and of the lines the rounds add below.
  const auto [space_x, space_y] = view.pixel({1.25f, 1.8f});
  struct Case {
    const char* menu;
    std::function<void()> open;  // the hand comes from the panel beside the drawing
  };
  const auto glide_then = [&](int x, int y, const char* keys) {
    return [this, x, y, keys] { window_.glide_then_key(SIDE_PANEL_X, SIDE_PANEL_Y, x, y, 350, keys); };
  };
  const Case cases[] = {
      {"the page's menu (Esc) over empty space", glide_then(space_x, space_y, "Escape")},
      {"the page's menu (Esc) over the plate", glide_then(edge_x, edge_y, "Escape")},
      {"the File menu (Alt+F) over empty space", glide_then(space_x, space_y, "alt+f")},
      {"the File menu (Alt+F) over the plate", glide_then(edge_x, edge_y, "alt+f")},
      {"the page's menu (its button)",
       [&] { window_.glide_then_click(SIDE_PANEL_X, SIDE_PANEL_Y, MENU_BUTTON_X, MENU_BUTTON_Y, 350); }},
      {"the File menu (its button)",
       [&] { window_.glide_then_click(SIDE_PANEL_X, SIDE_PANEL_Y, FILE_MENU_X, FILE_MENU_Y, 350); }},
  };
  size_t items = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    // Typed over empty space: over the plate the digits would move its node.
    window_.move(space_x, space_y);
    const std::string y = "1." + std::to_string(items);
    type_points({"1.5," + y, "2.5," + y});
    window_.key("Return");
    ++items;
    c.open();
    window_.key("ctrl+s");
    window_.shot("saved-from-" + std::to_string(&c - cases));
    std::vector<std::vector<PointF>> saved;
    EXPECT_TRUE(wait_for_items(path, items, &saved))
        << "the job was not saved: the file holds " << saved.size() << " items";
    window_.pause_ms(REAL_WINDOW_SAVE_NOTICE_MS);
  }
}

}  // namespace
