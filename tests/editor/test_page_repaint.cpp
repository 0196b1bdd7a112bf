// The Drawing page's own reader with the window resized by the hand: the hand resizes the window,
// then clicks on what it sees there, a page's tab or the band below the drawing. Whether the
// program drew the page for its new size before it read the click or not (the click came in the
// same pump as the resize, or a moment later, or after the page was drawn), the click acts on
// the page as it is drawn for the new size.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drawing_page_fixture.h"
#include "resize_at_wait.h"
#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/drawing_commands.h"
#include "editor/hover_state.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/timer.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/idle_typist.h"
#include "ui/page_entries.h"

namespace {

std::vector<std::string> g_page_calls;

// A drawing tool on the left button (a rectangle's).
constexpr int16_t LEFT_DRAWING_TOOL = 755;

void record_create_on_resized_page(int code) { g_page_calls.push_back("create " + std::to_string(code)); }
int record_session_on_resized_page(int op) {
  g_page_calls.push_back("session " + std::to_string(op));
  return -1;
}
int leave_resized_page_on_quit() { return KEY_ESC; }

// Where the hand aims, worked out on the page as it is drawn for the new size.
using ResizeAim = std::function<void(int* x, int* y)>;

// A click of the hand after a resize: where the pointer rests before, the size the hand gives
// the window, and what it then clicks on.
struct ResizeClick {
  const char* name;
  bool rest_over_tabs;  // the pointer rests over the tabs (else over the drawing)
  ResizeAim aim;
};

void aim_at_nc_tab(int* x, int* y) {
  const PageTab& tab = g_tab_strip.tabs[PAGE_NC_PROGRAM];
  *x = tab.x + tab.width / 2;
  *y = g_tab_strip.base_line - 3;
}

// Under the drawing's last row: the band of the button legend, where a click picks nothing.
void aim_below_drawing(int* x, int* y) {
  *x = g_view.area_width / 3;
  *y = g_view.area_bottom + 3;
}

class PageRepaintTest : public DrawingPageFixture {
 protected:
  void SetUp() override {
    DrawingPageFixture::SetUp();
    g_page_calls.clear();
    g_drawing_commands.create_item_by_mouse = record_create_on_resized_page;
    g_drawing_commands.node_edit_session = record_session_on_resized_page;
    g_page_entries.request_quit = leave_resized_page_on_quit;
    add_polyline({{0, 0}, {10, 0}});
    drawing_ = open_drawing_window();
    first_view_ = g_view;
    first_interface_ = g_interface;
  }
  void TearDown() override {
    stop_taking_resizes();
    DrawingPageFixture::TearDown();
  }

  // The typist's last steps (three ticks for the page to settle, then the quit), and the page run
  // through them with the left button drawing: a click that reaches the drawing starts a new item.
  void settle_and_run_page() {
    for (int t = 0; t < 3; ++t) g_typist.steps.push_back([] { headless_advance_clock(110); });
    g_typist.steps.push_back([] { post_quit_request(); });
    g_button_bindings.drawing[BUTTON_LEFT_BIT] = LEFT_DRAWING_TOOL;
    pump_start_timer();
    editor_page_entry();
    pump_stop_timer();
    stop_taking_resizes();
  }

  // Runs the page: the pointer rests at (at_x, at_y), the hand resizes the window to `width` x
  // `height` and after `delay_ms` (0: in the same pump as the resize) clicks there, where it
  // then sees what it aims at; what the page did then. With (at_x, at_y) still (-1, -1), the
  // pointer rests where the case says, and the hand finds what it aims at on the page drawn for
  // the new size and moves there to click: the place is given back.
  std::string run_page(const ResizeClick& c, int width, int height, uint32_t delay_ms, int* at_x,
                       int* at_y) {
    g_page_calls.clear();
    g_form.caption_hidden_count = 0;
    start_typist_taking_resizes();
    const bool aims = *at_x < 0;
    if (aims) {
      headless_inject_mouse_move(c.rest_over_tabs ? g_tab_strip.tabs[PAGE_DRAWING].x + 4 : 300,
                                 c.rest_over_tabs ? g_tab_strip.base_line - 3
                                                  : g_view.area_top + 40);
    } else {
      headless_inject_mouse_move(*at_x, *at_y);
    }
    // The page settles first: drawn, the pointer read.
    for (int t = 0; t < 3; ++t) g_typist.steps.push_back([] { headless_advance_clock(110); });
    const auto click = [&c, aims, at_x, at_y] {
      if (aims) {
        c.aim(at_x, at_y);
        headless_inject_mouse_move(*at_x, *at_y);
      }
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, *at_x, *at_y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, *at_x, *at_y);
    };
    g_typist.steps.push_back([=] {
      headless_inject_resize(width, height);
      if (delay_ms == 0) click();
    });
    if (delay_ms != 0) {
      for (uint32_t left = delay_ms; left > 0;) {
        const uint32_t step = std::min<uint32_t>(left, 55);
        g_typist.steps.push_back([step] { headless_advance_clock(step); });
        left -= step;
      }
      g_typist.steps.push_back(click);
    }
    settle_and_run_page();
    std::string out = "page " + std::to_string(g_preferences.current_page & 7) + " screen " +
                      std::to_string(g_display.screen_width) + "x" +
                      std::to_string(g_display.screen_height);
    for (const std::string& call : g_page_calls) out += ", " + call;
    g_events.quit_requested = false;
    g_preferences.current_page = PAGE_DRAWING;
    flush_input();
    return out;
  }

  // Runs the page with Ctrl held (its key menu shows): the hand resizes the window to `width` x
  // `height` and `delay` waits later (0: in the same pump) presses `press` where the pointer
  // rests, (at_x, at_y), then lets Ctrl go. With at_x still -1 the pointer rests over the
  // drawing, and the hand finds what it aims at on the page drawn for the new size and moves
  // there first: the place is given back.
  std::string run_key_menu(const std::function<void(int x, int y)>& press, const ResizeAim& aim,
                           int width, int height, int delay, int* at_x, int* at_y) {
    g_page_calls.clear();
    g_form.caption_hidden_count = 0;
    start_typist_taking_resizes();
    const bool aims = *at_x < 0;
    if (aims) headless_inject_mouse_move(300, g_view.area_top + 40);
    else headless_inject_mouse_move(*at_x, *at_y);
    for (int t = 0; t < 3; ++t) g_typist.steps.push_back([] { headless_advance_clock(110); });
    g_typist.steps.push_back([] { headless_inject_key_down(VK_CONTROL, WINDOW_MOD_CTRL); });
    g_typist.steps.push_back([] { headless_advance_clock(110); });
    const auto act = [press, aim, aims, at_x, at_y] {
      if (aims) {
        aim(at_x, at_y);
        headless_inject_mouse_move(*at_x, *at_y);
      }
      press(*at_x, *at_y);
    };
    g_typist.steps.push_back([=] {
      headless_inject_resize(width, height);
      if (delay == 0) act();
    });
    for (int k = 0; k < delay; ++k) g_typist.steps.push_back([] { headless_advance_clock(55); });
    if (delay != 0) g_typist.steps.push_back(act);
    g_typist.steps.push_back([] { headless_inject_key_up(VK_CONTROL, 0); });
    settle_and_run_page();
    std::string out;
    for (const std::string& call : g_page_calls) out += call + "; ";
    g_events.quit_requested = false;
    g_events.modifiers = 0;
    g_preferences.current_page = PAGE_DRAWING;
    flush_input();
    return out;
  }

  // Back to the fixture's screen, laid out as the page had it.
  void back_to_first_size() {
    open_screen(1024, 768);
    layout_page_tab_strip();
    layout_paint_boxes();
    g_form.resize_pending = RESIZE_NONE;
    g_form.redraw_level = 0;
    g_view = first_view_;
    g_interface = first_interface_;
    g_hover = HoverState{};
  }

  ViewState first_view_;
  InterfaceSettings first_interface_;
};

// Seeded sizes and delays (BRENVIK_FULL_SWEEPS=1: more seeds): every schedule of the same
// resize and click ends as the click made once the page was drawn for the new size.
TEST_F(PageRepaintTest, AClickAfterAResizeActsOnThePageDrawnForTheNewSize) {
  const ResizeClick cases[] = {
      {"another page's tab, from over the tabs", true, aim_at_nc_tab},
      {"the band below the drawing, from over the drawing", false, aim_below_drawing},
  };
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1280, 1024}, {800, 520}, {1600, 1200}};
  // Seed 2 makes the screen smaller, which moves both the tabs and the drawing's foot.
  const uint32_t first_seed = full_sweeps() ? 1u : 2u;
  for (const ResizeClick& c : cases) {
    for (uint32_t seed = first_seed; seed <= 2u + (full_sweeps() ? 6u : 0u); ++seed) {
      std::mt19937 random(seed);
      const auto& size = sizes[random() % std::size(sizes)];
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed) + ", " +
                   std::to_string(size.width) + "x" + std::to_string(size.height));
      // Where the hand aims on the page drawn for the new size: there the pointer rests before
      // the resize, and the hand clicks without moving once it sees what now lies under it.
      int x = -1, y = -1;
      back_to_first_size();
      run_page(c, size.width, size.height, 660, &x, &y);
      // The yardstick: the hand clicks once the page was drawn for its size.
      back_to_first_size();
      const std::string drawn_first = run_page(c, size.width, size.height, 660, &x, &y);
      if (c.rest_over_tabs) {
        EXPECT_EQ(drawn_first.rfind("page " + std::to_string(PAGE_NC_PROGRAM), 0), 0u)
            << drawn_first;
      }
      const std::vector<uint32_t> delays = {0, 440, static_cast<uint32_t>(random() % 300)};
      for (const uint32_t delay : delays) {
        back_to_first_size();
        EXPECT_EQ(run_page(c, size.width, size.height, delay, &x, &y), drawn_first)
            << "clicked at " << x << "," << y << " " << delay << " ms after the resize";
      }
    }
  }
}

// Ctrl held, its key menu over the page: the hand resizes the window and presses Ctrl+Backspace
// on an end of the line where the page drawn for the new size shows it. In the same pump as the
// resize or later, the press acts on the page as drawn for the new size, as it does once the
// page was drawn before it.
TEST_F(PageRepaintTest, AKeyMenuEndedAfterAResizeActsOnThePageDrawnForTheNewSize) {
  // Ctrl+Backspace wipes out what is under the pointer: a node session of the page.
  const auto ctrl_backspace = [](int, int) {
    headless_inject_key_down(VK_BACK, WINDOW_MOD_CTRL);
    headless_inject_key_up(VK_BACK, WINDOW_MOD_CTRL);
  };
  const auto at_point = [](PointF p) -> ResizeAim {
    return [p](int* x, int* y) {
      world_to_screen(p, x, y);
      *y += g_view.area_top;
    };
  };
  const struct {
    const char* name;
    std::function<void(int x, int y)> press;
    ResizeAim aim;
    const char* acted;  // what the press does on the page drawn for the new size
  } presses[] = {
      {"Ctrl+Backspace on the line's end", ctrl_backspace, at_point({10.0f, 0.0f}),
       "session 820; "},
      {"Ctrl+Backspace on the line's middle", ctrl_backspace, at_point({5.0f, 0.0f}),
       "session 820; "},
  };
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {800, 520}};
  // The page visited once first: its first visit fits the view to the drawing, the runs
  // compared below start where the last one left it.
  int warm_x = -1, warm_y = -1;
  back_to_first_size();
  run_key_menu(presses[0].press, presses[0].aim, 1024, 768, 1, &warm_x, &warm_y);
  for (const auto& p : presses) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      int x = -1, y = -1;
      back_to_first_size();
      // The yardstick: the hand moves there once the page was drawn for its size.
      ASSERT_EQ(run_key_menu(p.press, p.aim, size.width, size.height, 4, &x, &y), p.acted);
      // The pointer rests there before the resize, the press comes with it or a wait later.
      for (const int delay : {0, 1}) {
        back_to_first_size();
        EXPECT_EQ(run_key_menu(p.press, p.aim, size.width, size.height, delay, &x, &y), p.acted)
            << "pressed at " << x << "," << y << ", " << delay << " waits after the resize";
      }
    }
  }
}

}  // namespace
