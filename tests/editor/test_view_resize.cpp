// The Drawing page's view across resizes of the window: a resize there and back, or through any
// chain of sizes back to the first, shows the very view the page showed (the same scale, the same
// world point at the same pixel, the drawing area's pixels as they were), however the resizes
// and the page's draws fall in time; a view the user sets between two sizes is the one kept
// from then on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drawing_page_fixture.h"
#include "resize_at_wait.h"
#include "editor/undo_store.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "platform/canvas.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "records/job_settings.h"
#include "screen/main_form.h"
#include "screen/text_output.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/idle_typist.h"
#include "ui/page_entries.h"

namespace {

constexpr int START_WIDTH = 1024, START_HEIGHT = 768;

int leave_page_at_resize_end() { return KEY_ESC; }

// What the page shows: its view and the drawing area's pixels.
struct ShownView {
  ViewWindow view;
  int width = 0, top = 0, bottom = 0;
  std::vector<uint32_t> pixels;
};

ShownView shown_view() {
  ShownView s;
  const ViewState& v = g_view;
  s.view = current_view_window();
  s.width = v.area_width;
  s.top = v.area_top;
  s.bottom = v.area_bottom;
  for (int y = v.area_top; y <= v.area_bottom; ++y)
    for (int x = 0; x < v.area_width; ++x) s.pixels.push_back(canvas_get_pixel(g_text.screen, x, y));
  return s;
}

std::string view_text(const ViewWindow& w) {
  char text[160];
  std::snprintf(text, sizeof text, "scale %.9g, left %.9g, top %.9g, right %.9g, bottom %.9g",
                w.scale, w.left, w.top, w.right, w.bottom);
  return text;
}

// The first pixel where two showings differ, or "" when they are the same.
std::string first_difference(const ShownView& a, const ShownView& b) {
  if (a.width != b.width || a.top != b.top || a.bottom != b.bottom) return "the area moved";
  for (size_t k = 0; k < a.pixels.size(); ++k)
    if (a.pixels[k] != b.pixels[k])
      return "pixel " + std::to_string(k % a.width) + "," +
             std::to_string(a.top + static_cast<int>(k / a.width));
  return "";
}

class ViewResizeTest : public DrawingPageFixture {
 protected:
  void SetUp() override {
    DrawingPageFixture::SetUp();
    g_page_entries.request_quit = leave_page_at_resize_end;
    // A plate with a hole off its centre: any shift or change of scale moves its pixels.
    add_polyline({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}});
    add_circle({143.0f, 61.0f}, 17.0f);
    drawing_ = open_drawing_window();
    g_job_settings.view_fitted = VIEW_FITTED;
  }
  void TearDown() override {
    stop_taking_resizes();
    DrawingPageFixture::TearDown();
  }

  // The page run through the typist's steps (the pointer kept above the drawing area, where it
  // draws nothing over the drawing), then left.
  void run_page_through(const std::vector<std::function<void()>>& steps) {
    start_typist_taking_resizes();
    headless_inject_mouse_move(300, 2);
    settle();
    for (const auto& step : steps) g_typist.steps.push_back(step);
    settle();
    g_typist.steps.push_back([] { post_quit_request(); });
    pump_start_timer();
    editor_page_entry();
    pump_stop_timer();
    stop_taking_resizes();
    g_events.quit_requested = false;
  }

  // Three ticks: the page takes what came and draws.
  static void settle() {
    for (int t = 0; t < 3; ++t) g_typist.steps.push_back([] { headless_advance_clock(110); });
  }
};

using SizeChain = std::vector<std::pair<int, int>>;

// Chains of sizes, each back at the start's size at its end, under the view as the page fits
// it, zoomed in, and panned: the view and the drawn pixels at the end are those before.
TEST_F(ViewResizeTest, AChainOfSizesBackToTheFirstShowsTheSameViewAndPixels) {
  const struct {
    const char* name;
    SizeChain sizes;
  } chains[] = {
      {"smaller and back", {{900, 700}}},
      {"larger and back", {{1280, 1024}}},
      {"the smallest the program takes, and less", {{630, 474}, {500, 300}}},
      {"odd sizes", {{1023, 767}, {811, 613}, {1301, 977}}},
      {"wider only, then taller only", {{1500, 768}, {1024, 1100}}},
      {"through every kind", {{900, 700}, {630, 474}, {1600, 1200}, {777, 1001}}},
  };
  const struct {
    const char* name;
    std::vector<int> keys;
  } zooms[] = {
      {"fitted", {}},
      {"zoomed in", {VK_PRIOR, VK_PRIOR, VK_PRIOR}},
      {"zoomed out and panned", {VK_NEXT, VK_RIGHT, VK_UP, VK_UP}},
  };
  const uint32_t seeds = full_sweeps() ? 4u : 1u;
  size_t turn = 0;
  for (const auto& chain : chains) {
    for (const auto& zoom : zooms) {
      ++turn;
      for (uint32_t seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(std::string(chain.name) + ", " + zoom.name + ", seed " + std::to_string(seed));
        // Between two resizes the page draws (a few ticks) or not (the next one in the same
        // pump), as the seed says.
        std::mt19937 random(static_cast<uint32_t>(turn * 7919 + seed));
        ShownView before, after;
        std::vector<std::function<void()>> steps;
        for (const int key : zoom.keys) {
          steps.push_back([key] { headless_inject_keystroke(key, 0); });
          steps.push_back([] { headless_advance_clock(110); });
        }
        steps.push_back([] { headless_advance_clock(110); });
        steps.push_back([&before] { before = shown_view(); });
        SizeChain sizes = chain.sizes;
        sizes.emplace_back(START_WIDTH, START_HEIGHT);
        for (const auto& [width, height] : sizes) {
          const int ticks = static_cast<int>(random() % 4);
          steps.push_back([width, height] { headless_inject_resize(width, height); });
          for (int t = 0; t < ticks; ++t) steps.push_back([] { headless_advance_clock(55); });
        }
        steps.push_back([] { headless_advance_clock(110); });
        steps.push_back([] { headless_advance_clock(110); });
        steps.push_back([&after] { after = shown_view(); });
        open_screen(START_WIDTH, START_HEIGHT);
        layout_page_tab_strip();
        g_job_settings.view_fitted = VIEW_FITTED;
        run_page_through(steps);
        ASSERT_FALSE(before.pixels.empty());
        ASSERT_FALSE(after.pixels.empty());
        EXPECT_EQ(view_text(after.view), view_text(before.view));
        EXPECT_TRUE(after.view == before.view);
        EXPECT_EQ(first_difference(before, after), "");
      }
    }
  }
}

// A view the user sets at another size is the one the page keeps: zoomed in at the smaller
// size, taken to the first size and back, the page shows the zoomed view as it was, and at the
// first size it shows that view's top left where the zoom left it, not the view before it.
TEST_F(ViewResizeTest, AViewSetBetweenResizesIsTheOneKeptFromThen) {
  ShownView first, zoomed, at_start_size, zoomed_again;
  run_page_through({
      [&first] { first = shown_view(); },
      [] { headless_inject_resize(900, 700); },
      [] { headless_advance_clock(110); },
      [] { headless_inject_keystroke(VK_PRIOR, 0); },
      [] { headless_advance_clock(110); },
      [] { headless_inject_keystroke(VK_LEFT, 0); },
      [] { headless_advance_clock(110); },
      [&zoomed] { zoomed = shown_view(); },
      [] { headless_inject_resize(START_WIDTH, START_HEIGHT); },
      [] { headless_advance_clock(110); },
      [&at_start_size] { at_start_size = shown_view(); },
      [] { headless_inject_resize(900, 700); },
      [] { headless_advance_clock(110); },
      [&zoomed_again] { zoomed_again = shown_view(); },
  });
  ASSERT_FALSE(zoomed_again.pixels.empty());
  EXPECT_EQ(view_text(zoomed_again.view), view_text(zoomed.view));
  EXPECT_EQ(first_difference(zoomed, zoomed_again), "");
  EXPECT_EQ(at_start_size.view.left, zoomed.view.left);
  EXPECT_EQ(at_start_size.view.top, zoomed.view.top);
  EXPECT_GT(at_start_size.view.scale, first.view.scale);
}

// A view kept by an undo step, given back after a resize, is the view the same undo shows when
// the resize comes after it: fitted from the kept view for the new size, and the very kept view
// back at the size it was set for. A new item made by the middle button keeps the zoomed view
// in its step; the view is zoomed further before the undo.
TEST_F(ViewResizeTest, AnUndoAfterAResizeShowsTheViewItShowsBeforeTheResize) {
  g_drawing_commands.create_item_by_mouse = [](int) {
    DrawingItem* item = add_polyline({{20, 20}, {60, 35}});
    set_item_id(item, 0);
  };
  const struct {
    int width, height;
  } sizes[] = {{900, 700}, {1500, 768}, {1024, 1100}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ShownView kept_by_step, by_order[2], back_by_order[2];
    for (const bool resize_first : {true, false}) {
      const auto resize = [&size] {
        return [&size] { headless_inject_resize(size.width, size.height); };
      };
      const auto tick = [] { headless_advance_clock(110); };
      std::vector<std::function<void()>> steps = {
          [] { headless_inject_keystroke(VK_PRIOR, 0); },
          tick,
          [] { headless_inject_mouse_move(500, 400); },
          tick,
          [] {
            headless_inject_mouse_button(WINDOW_BUTTON_MIDDLE, true, 500, 400);
            headless_inject_mouse_button(WINDOW_BUTTON_MIDDLE, false, 500, 400);
          },
          tick,
          tick,
          [] { headless_inject_mouse_move(300, 2); },
          tick,
          [&kept_by_step] { kept_by_step = shown_view(); },
          [] { headless_inject_keystroke(VK_PRIOR, 0); },
          tick,
          [] { headless_inject_keystroke(VK_LEFT, 0); },
          tick,
      };
      const auto undo = [] { headless_inject_keystroke('Z', WINDOW_MOD_CTRL); };
      if (resize_first) {
        steps.insert(steps.end(), {resize(), tick, tick, undo, tick, tick});
      } else {
        steps.insert(steps.end(), {undo, tick, tick, resize(), tick, tick});
      }
      ShownView& shown = by_order[resize_first ? 0 : 1];
      ShownView& back = back_by_order[resize_first ? 0 : 1];
      steps.push_back([&shown] { shown = shown_view(); });
      steps.push_back([] { headless_inject_resize(START_WIDTH, START_HEIGHT); });
      steps.push_back(tick);
      steps.push_back(tick);
      steps.push_back([&back] { back = shown_view(); });
      open_screen(START_WIDTH, START_HEIGHT);
      layout_page_tab_strip();
      g_job_settings.view_fitted = VIEW_FITTED;
      // Each order starts from a view no resize has fitted yet.
      g_view.resize_anchor = ResizeAnchor{};
      reset_undo_store();
      run_page_through(steps);
      undo_clear();
    }
    ASSERT_FALSE(by_order[0].pixels.empty());
    ASSERT_FALSE(by_order[1].pixels.empty());
    EXPECT_EQ(view_text(by_order[0].view), view_text(by_order[1].view));
    EXPECT_EQ(first_difference(by_order[0], by_order[1]), "");
    for (const ShownView& back : back_by_order)
      EXPECT_EQ(view_text(back.view), view_text(kept_by_step.view));
    EXPECT_EQ(first_difference(back_by_order[0], back_by_order[1]), "");
  }
}

}  // namespace
