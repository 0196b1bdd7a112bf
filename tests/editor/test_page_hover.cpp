// The Drawing page acts on what is under the pointer when a key or a button goes down, and keeps
// the page it shows for a hovered item while the hand goes to it. The whole page runs on the
// headless backend, fed by a hand that answers its waits; the virtual clock's ticks are what the
// page works its hover out on between the hand's steps. The item pages are replaced by a
// recorder that stands a page of its own in the side panel.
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
  int items_created = 0;                   // new items begun by the hand (typed or drawn)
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

// A digit that starts a session or an item is handed on to it at the front of the queue, and the
// command reads it first, as the real ones do: left there, the page would read it again.
void take_handed_digit() {
  const EventCode code = poll_input_code(EVENT_PEEK_LIMIT);
  if (code >= '0' && code <= '9') poll_input_code(0);
}

int record_hover_session(int) {
  g_acted.sessions.push_back(g_hover.hover_item);
  take_handed_digit();
  return -1;
}

void record_creation(int) {
  ++g_acted.items_created;
  take_handed_digit();
}

int leave_hover_on_quit() { return KEY_ESC; }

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
    g_drawing_commands.node_edit_session = record_hover_session;
    g_drawing_commands.create_item_by_mouse = record_creation;
    g_page_entries.request_quit = leave_hover_on_quit;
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

// Where the hand rests on the line whose page it goes to.
constexpr PointF REST = {1.5f, 0.0f};

// The way from a line's middle to the third row of the page shown for it: a point `share` of the
// way along, in window pixels.
std::pair<int, int> on_the_way(PointF from, double share) {
  const auto [x0, y0] = pixel_of(from);
  const int x1 = g_view.area_width + 120;
  const int y1 = PAGE_TOP + 2 * PAGE_ROW_HEIGHT + PAGE_ROW_HEIGHT / 2;
  return {x0 + static_cast<int>((x1 - x0) * share), y0 + static_cast<int>((y1 - y0) * share)};
}

// The hand rests on a line, whose page the side panel shows, and goes in steps to a row of that
// page and clicks it: the page opens for editing on that line, whatever the way crosses (here a
// second line, upright across the drawing), as long as the hand keeps going; a hand that rests
// on its way, or turns off it, leaves the page to the zoom buttons. The page once stayed only
// while the steps came faster than the hover delay (two ticks).
TEST_F(PageHoverTest, TheShownPageStaysWhileTheHandGoesToIt) {
  DrawingItem* line = add_polyline({{0, 0}, {3, 0}});
  DrawingItem* across = add_polyline({{6, -2}, {6, 8}});
  add_polyline({{10, 0}, {10, 0.5f}});
  open_drawing();
  using Point = std::function<std::pair<int, int>()>;
  // Where the way from the line to the page crosses the upright line.
  const Point crossing = [] {
    const auto [x0, y0] = on_the_way(REST, 0.0);
    const auto [x1, y1] = on_the_way(REST, 1.0);
    const int x = pixel_of({6.0f, 0.0f}).first;
    return std::make_pair(x, y0 + (y1 - y0) * (x - x0) / (x1 - x0));
  };
  const Point quarter = [] { return on_the_way(REST, 0.25); };
  const Point half = [] { return on_the_way(REST, 0.5); };
  const Point near_page = [] { return on_the_way(REST, 0.9); };
  const Point back_left = [] { return pixel_of({0.5f, 3.0f}); };
  struct Case {
    const char* name;
    std::vector<Point> way;  // the hand's steps on its way to the page
    int ticks_a_step;        // the page's ticks between two steps of the hand
    int rest_ticks;          // a rest on the last step of the way, in ticks more
    bool opened;             // the click opens the line's page
  };
  const Case cases[] = {
      {"a step a tick", {quarter, crossing, near_page}, 1, 0, true},
      {"a step every three ticks, one on the upright line", {quarter, crossing, near_page}, 3, 0,
       true},
      {"a rest of five ticks half-way", {quarter, half}, 1, 5, true},
      {"a rest of ten ticks half-way", {quarter, half}, 1, 10, false},
      // As long as a rest half-way that keeps the page: the turn, not the time, ends it.
      {"a turn away from the page", {quarter, back_left}, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_acted = Acted{};
    start_typist();
    move_to(REST);
    wait_ticks(4);
    for (const Point& step : c.way) {
      g_typist.steps.push_back([step] {
        const auto [x, y] = step();
        headless_inject_mouse_move(x, y);
      });
      wait_ticks(c.ticks_a_step);
    }
    wait_ticks(c.rest_ticks);
    // The third row's value: the hand arrives and clicks at once.
    g_typist.steps.push_back([] {
      const auto [x, y] = on_the_way(REST, 1.0);
      headless_inject_mouse_move(x, y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    });
    typist_pause();
    run_page();
    const std::vector<DrawingItem*> expected =
        c.opened ? std::vector<DrawingItem*>{line} : std::vector<DrawingItem*>{};
    EXPECT_EQ(g_acted.pages_opened, expected);
    EXPECT_NE(g_hover.hover_item, across) << "the upright line was hovered on the way";
  }
}

// The hand rests on a line (the page hovers it), then leaves the drawing for the page strip
// below it or the menu bar above and types a digit: nothing of the drawing lies under the
// pointer, so the digit begins a new polyline by typed coordinates, as the key hints say, and
// the line is left as it was. The digit once moved the line's node by values. A keyboard-only
// hand, whose pointer the program places, keeps what the crosshair hovers.
TEST_F(PageHoverTest, ADigitTypedOffTheDrawingBeginsANewPolylineWhateverWasHovered) {
  DrawingItem* line = add_polyline({{0, 0}, {4, 0}});
  open_drawing();
  struct Case {
    const char* name;
    std::function<std::pair<int, int>()> place;  // where the hand types, window pixels
  };
  const Case cases[] = {
      {"on the page strip", [] { return std::make_pair(60, g_view.area_bottom + 6); }},
      {"on the menu bar", [] { return std::make_pair(60, g_view.area_top - 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_acted = Acted{};
    start_typist();
    move_to({2.0f, 0.0f});
    wait_ticks(4);
    g_typist.steps.push_back([&c] {
      const auto [x, y] = c.place();
      headless_inject_mouse_move(x, y);
    });
    wait_ticks(1);
    g_typist.steps.push_back([] {
      headless_inject_key_down('3', 0);
      headless_inject_text("3");
      headless_inject_key_up('3', 0);
    });
    typist_pause();
    run_page();
    EXPECT_EQ(g_acted.sessions, std::vector<DrawingItem*>{}) << "the digit went to the line";
    EXPECT_EQ(g_acted.items_created, 1);
    EXPECT_EQ(item_nodes(line)[1].point.x, 4.0f);
  }
}

}  // namespace
