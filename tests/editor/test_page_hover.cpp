// The Drawing page acts on what is under the pointer when a key or a button goes down. The whole
// page runs on the headless backend, fed by a hand that answers its waits; the virtual clock's
// ticks are what the page works its hover out on between the hand's steps. The item pages are
// replaced by a recorder that stands a page of its own in the side panel.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/canvas_cursor.h"
#include "editor/drawing_commands.h"
#include "editor/drawing_page_state.h"
#include "editor/editor_page.h"
#include "editor/hover_state.h"
#include "editor/item_inspector.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "drawing_page_fixture.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/event_queue.h"
#include "screen/pointer.h"
#include "tests/support/idle_typist.h"
#include "ui/page_entries.h"

namespace {

// What the replaced commands were asked to act on.
struct Acted {
  std::vector<DrawingItem*> pages_opened;  // items whose page opened for editing
  std::vector<DrawingItem*> sessions;      // the hovered item of each node session started
};
Acted g_acted;

// The page the side panel shows for an item: twenty rows of 20 pixels from y 120, right of the
// drawing, as a page stands there, so that a click there opens it on a row.
constexpr int PAGE_TOP = 120;
constexpr int PAGE_ROW_HEIGHT = 20;
constexpr int PAGE_ROWS = 20;

void record_page(DrawingItem* item, int mode) {
  if (item == nullptr) return;
  if (mode == 0) {
    g_acted.pages_opened.push_back(item);
    return;
  }
  g_panel.panel_item = item;
  g_panel.shown_page = FormPlace{PAGE_TOP, PAGE_ROW_HEIGHT, PAGE_ROWS, g_view.area_width + 16,
                                 g_display.screen_width, g_view.area_width + 100};
}

int record_session(int) {
  g_acted.sessions.push_back(g_hover.hover_item);
  return -1;
}

int leave_on_quit() { return KEY_ESC; }

// The window pixel of a drawing point.
std::pair<int, int> pixel_of(PointF p) {
  int x = 0, y = 0;
  world_to_screen(p, &x, &y);
  return {x, y + g_view.area_top};
}

class PageHoverTest : public DrawingPageFixture {
 protected:
  void SetUp() override {
    DrawingPageFixture::SetUp();
    reset_panel_state();
    g_acted = Acted{};
    g_drawing_commands.show_cam_panel = record_page;
    g_drawing_commands.node_edit_session = record_session;
    g_page_entries.request_quit = leave_on_quit;
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    DrawingPageFixture::TearDown();
    reset_panel_state();
  }

  // The drawing the page opens on, its items added; the pointer is the program's, resting on an
  // empty corner of the drawing.
  void open_drawing() {
    drawing_ = open_drawing_window();
    capture_at(40, g_view.area_top + 40);
  }

  // A tick of the page's timer passes with the hand still.
  static void wait_ticks(int ticks) {
    for (int k = 0; k < ticks; ++k)
      g_typist.steps.push_back([] { headless_advance_clock(g_pump.timer_interval_ms); });
  }

  // The hand moves to a drawing point.
  static void move_to(PointF p) {
    g_typist.steps.push_back([p] {
      const auto [x, y] = pixel_of(p);
      headless_inject_mouse_move(x, y);
    });
  }

  // Runs the page until the hand's steps are done, then closes the window.
  static void run_page() {
    g_typist.steps.push_back([] { post_quit_request(); });
    pump_start_timer();
    editor_page_entry();
    pump_stop_timer();
    g_events.quit_requested = false;
    flush_input();
  }
};

// The hand rests on the first line (the page hovers it), then moves onto the second and presses
// a key at once: the move and the key are queued together, no tick between them. Each key acts
// on the second line. They once acted on the first, the hover of the last tick.
TEST_F(PageHoverTest, AKeyActsOnWhatIsUnderThePointerWhenItIsPressed) {
  // Two lines apart, the first low on the left, the second high on the right.
  DrawingItem* first = add_polyline({{0, 0}, {4, 0}});
  DrawingItem* second = add_polyline({{6, 5}, {10, 5}});
  open_drawing();
  // The hand's press at (x, y), the move there made in the same breath.
  using Press = std::function<void(int x, int y)>;
  const auto key = [](int vk, const char* typed) -> Press {
    return [=](int x, int y) {
      headless_inject_mouse_move(x, y);
      headless_inject_key_down(vk, 0);
      headless_inject_text(typed);
      headless_inject_key_up(vk, 0);
    };
  };
  const auto ctrl_key = [](int vk) -> Press {
    return [=](int x, int y) {
      headless_inject_mouse_move(x, y);
      headless_inject_keystroke(vk, WINDOW_MOD_CTRL);
    };
  };
  const auto session_item = [] {
    return g_acted.sessions.empty() ? nullptr : g_acted.sessions.back();
  };
  const auto copied_item = [=] {
    const DrawingItem* copy = g_drawing_page.clipboard.first;
    if (copy == nullptr || copy->extra.empty()) return static_cast<DrawingItem*>(nullptr);
    const PointF start = item_nodes(copy)[0].point;
    for (DrawingItem* item : {first, second})
      if (item_nodes(item)[0].point.x == start.x && item_nodes(item)[0].point.y == start.y)
        return item;
    return static_cast<DrawingItem*>(nullptr);
  };
  struct Case {
    const char* name;
    Press press;
    std::function<DrawingItem*()> acted_on;  // the item the press acted on, or null
  };
  const Case cases[] = {
      {"e opens the item's page", key('E', "e"),
       [] { return g_acted.pages_opened.empty() ? nullptr : g_acted.pages_opened.back(); }},
      {"Delete works on the item's node", key(VK_DELETE, ""), session_item},
      {"m moves the item's node by snap", key('M', "m"), session_item},
      {"a digit moves the item's node by values", key('3', "3"), session_item},
      {"Ctrl+Backspace wipes out the item", ctrl_key(VK_BACK), session_item},
      {"Ctrl+C copies the item", ctrl_key('C'), copied_item},
      // Ctrl goes down on the first line (its key menu shows), the hand goes on, C.
      {"Ctrl held on the way, then C", [](int x, int y) {
         headless_inject_key_down(VK_CONTROL, WINDOW_MOD_CTRL);
         headless_inject_mouse_move(x, y);
         headless_inject_key_down('C', WINDOW_MOD_CTRL);
         headless_inject_key_up('C', WINDOW_MOD_CTRL);
         headless_inject_key_up(VK_CONTROL, 0);
       }, copied_item},
      {"a click takes the item's node", [](int x, int y) {
         headless_inject_mouse_move(x, y);
         headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
         headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
       }, session_item},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_acted = Acted{};
    empty_item_clipboard();
    start_typist();
    move_to({2.0f, 0.0f});
    wait_ticks(4);
    g_typist.steps.push_back([&c] {
      const auto [x, y] = pixel_of({10.0f, 5.0f});
      c.press(x, y);
    });
    typist_pause();
    run_page();
    EXPECT_EQ(c.acted_on(), second);
  }
}

}  // namespace
