// The transform value form's tests share this: the Drawing page with a job folder, items added
// and marked, the form driven by the idle typist, and the items' node points read back from the
// job the program saves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "../editor/editor_fixture.h"
#include "commands/connect_commands.h"
#include "commands/transform_form.h"
#include "commands/value_form.h"
#include "editor/drawing_commands.h"
#include "editor/edit_command.h"
#include "editor/edit_session.h"
#include "editor/undo_store.h"
#include "geometry/item_edit_state.h"
#include "job/job_file.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/hint_box.h"
#include "screen/pointer.h"
#include "store/catalogue.h"
#include "store/store_host.h"
#include "tests/editor/drawing_window.h"
#include "commands/transform_by_values.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/commands/value_form_fixture.h"
#include "ui/message_box.h"
#include "ui/popups.h"

constexpr int EDIT_MOVE_MARKED = 913;
constexpr int EDIT_COPY_MARKED = 917;
constexpr int EDIT_SCALE_BY_VALUES = 912;
constexpr int EDIT_ALIGN = 931;
constexpr int EDIT_MIRROR_BY_VALUES = 918;
constexpr int EDIT_ROTATE_BY_VALUES = 915;
constexpr int CONTROL_OK = 96;
constexpr int CONTROL_DELETE_ORIGINALS = 28;

// Each item's node points by ID, as a job file holds them.
using ItemPoints = std::map<int32_t, std::vector<PointF>>;

class TransformForm : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    g_store_host.show_text_box = show_text_box;
    reset_undo_store();
    reset_edit_session();
    reset_item_edit();
    reset_value_form();
    reset_transform_form_memory();
    reset_transform_menu_memory();
    reset_job_settings();
    g_preferences.current_page = PAGE_DRAWING;
    g_view.area_top = static_cast<int16_t>(2 * g_display.presets[FACE_ROLE_NORMAL].cell_height);
    g_view.area_width = g_display.screen_width;
    set_view(10.0f, -10.0f, 30.0f);
    connect_drawing_commands();
    capture_at(0, 0);
    start_typist();
    window_ = open_drawing_window();
    folder_ = make_test_folder("brenvik-transform-form");
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    while (poll_input_code(0) != 0) {
    }
    close_drawing_window(window_);
    reset_drawing_commands();
    undo_clear();
    discard_originals();
    reset_edit_session();
    reset_transform_form_memory();
    std::filesystem::remove_all(folder_);
    reset_catalogue();
    g_store_host = StoreHost{};
    EditorFixture::TearDown();
  }

  // A case of a table starts afresh: the drawing holds one marked polyline through `points`,
  // no undo steps and no form memory, and the typist is ready.
  void start_on_a_marked_item(const std::vector<PointF>& points) {
    free_current_list();
    undo_clear();
    reset_transform_form_memory();
    reset_transform_menu_memory();
    marked(points, 1);
    g_edit.selection_mask = ITEM_FLAG_MARKED;
    start_typist();
  }

  // A marked polyline with an ID.
  DrawingItem* marked(const std::vector<PointF>& points, int32_t id) {
    DrawingItem* item = add_polyline(points, 1);
    set_item_id(item, id);
    set_item_flags(item, ITEM_FLAG_MARKED);
    g_job_settings.item_id_counter = std::max(g_job_settings.item_id_counter, id);
    return item;
  }

  // The drawing written as a job and read back: each item's points by ID.
  ItemPoints saved_and_read_back() {
    const std::string path = (folder_ / "moved.job").string();
    EXPECT_EQ(write_job_to_path(path), 0);
    push_list();
    clear_current_list();
    ItemPoints out;
    EXPECT_EQ(read_job_file(path, nullptr), 0);
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      if (item_type(item) == 0 || item->extra.empty()) continue;
      const LinkRecord* r = item_nodes(item);
      std::vector<PointF>& points = out[item_id(item)];
      for (int32_t i = 0; i <= item_link_count(item); ++i) points.push_back(r[i].point);
    }
    free_current_list();
    pop_list();
    return out;
  }

  ItemPoints drawing_points() {
    ItemPoints out;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      if (item_type(item) == 0 || item->extra.empty()) continue;
      const LinkRecord* r = item_nodes(item);
      std::vector<PointF>& points = out[item_id(item)];
      for (int32_t i = 0; i <= item_link_count(item); ++i) points.push_back(r[i].point);
    }
    return out;
  }

  // The From and To fields of the MOVE and COPY forms typed in their order.
  static void typist_from_to(const char* from_x, const char* from_y, const char* to_x,
                             const char* to_y) {
    for (const char* value : {from_x, from_y, to_x, to_y}) {
      typist_text(value);
      typist_key(VK_DOWN);
    }
  }

  // A click on a control of the form, found when the form is up.
  static void click_control(int id) {
    g_typist.steps.push_back(typist_step_when(
        [id] { return find_control(id) != nullptr; },
        [id] {
          const ScreenControl* c = find_control(id);
          if (c == nullptr) return;
          const int x = c->x + 3;
          const int y = c->y + 3;
          headless_inject_mouse_move(x, y);
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
        }));
  }

  static void click_world(PointF p) { typist_click_world(p); }
  static void click_label(int field) { click_control(field + VALUE_LABEL_OFFSET); }
  // A check while the form waits.
  static void then(std::function<void()> check) { g_typist.steps.push_back(std::move(check)); }

  TextLine* window_ = nullptr;
  std::filesystem::path folder_;
};

inline void expect_points(const std::vector<PointF>& got, const std::vector<PointF>& want,
                          int id) {
  ASSERT_EQ(got.size(), want.size()) << "item " << id;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << "item " << id << " node " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << "item " << id << " node " << i;
  }
}
