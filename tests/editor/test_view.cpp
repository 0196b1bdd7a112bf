// The view and its mapping: fitting, extents, the zoom limits, the view keys, the drag pan and
// the drag zoom, on the headless screen.
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "editor/page_redraw.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "screen/tick_clock.h"
#include "tests/support/idle_typist.h"
#include "geometry/point_arrays.h"
#include "screen/main_form.h"
#include "ui/text_window.h"

namespace {

class ViewTest : public EditorFixture {
 protected:
  // The left button pressed at (300, 300) over a view of scale 10 whose top left is (0, 50),
  // read as a pan's start reads it.
  void press_to_pan() {
    set_view(10.0f, 0.0f, 50.0f);
    capture_at(300, 300);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 300, 300);
    pump_messages();
    drain();
    g_pointer.button_bits = WINDOW_BUTTON_LEFT;
  }
};

TEST_F(ViewTest, WorldToScreenRoundsHalvesAwayFromZeroAndNeverWraps) {
  set_view(1.0f, 0.0f, 0.0f);
  const struct {
    float scale;
    PointF p;
    int x, y;
  } cases[] = {
      {1.0f, {0.5f, -0.5f}, 1, 1},
      {1.0f, {-0.5f, 0.5f}, -1, -1},
      {1.0f, {0.49f, 0.0f}, 0, 0},
      {10.0f, {-0.05f, 0.0f}, -1, 0},
      // Far off at the deepest zoom: clamped to the end of the range, never a wrapped sign.
      {5000000.0f, {1000.0f, -1000.0f}, 1000000000, 1000000000},
      {5000000.0f, {-1000.0f, 1000.0f}, -1000000000, -1000000000},
  };
  for (const auto& c : cases) {
    set_view(c.scale, 0.0f, 0.0f);
    int x = 0, y = 0;
    world_to_screen(c.p, &x, &y);
    EXPECT_EQ(x, c.x) << c.p.x << " at " << c.scale;
    EXPECT_EQ(y, c.y) << c.p.y << " at " << c.scale;
  }
}

TEST_F(ViewTest, FitScaleKeepsTheAreasAspectAndFallsBackForAnEmptyWindow) {
  ViewState& v = g_view;
  const float width = v.area_width;
  const float height = static_cast<float>(v.area_bottom - v.area_top);
  const struct {
    float left, bottom, right, top;
    float scale;
  } cases[] = {
      {0, 0, 10, 10, std::min(width, height) / 10.0f},
      {0, 0, 0, 5, height / 5.0f},    // no width: the height alone
      {0, 0, 4, 0, width / 4.0f},     // no height: the width alone
      {0, 0, 0, 0, 3.0f},             // neither
      {5, 5, 1, 1, 3.0f},             // a window turned inside out
  };
  for (const auto& c : cases) {
    v.view_left = c.left;
    v.view_bottom = c.bottom;
    v.view_right = c.right;
    v.view_top = c.top;
    fit_scale();
    EXPECT_FLOAT_EQ(v.scale_x, c.scale) << c.right << "x" << c.top;
    EXPECT_EQ(v.scale_x, v.scale_y);
    EXPECT_NEAR((v.view_right - v.view_left) * v.scale_x, width, 0.01);
    EXPECT_NEAR((v.view_top - v.view_bottom) * v.scale_x, height, 0.01);
    EXPECT_FLOAT_EQ(v.pick_tolerance, pick_pixels() / v.scale_x);
  }
}

// The view is fitted again after a change of display mode to another size whatever redraw comes
// before the page draws (a paint of the window, a key's redraw), and never for such a redraw
// alone: fitting a fitted view again moves it by a rounding, and the next click with it.
TEST_F(ViewTest, TheViewIsFittedAgainForAChangeOfDisplayModeAndNotForARepaint) {
  enum class Before { NOTHING, PAINT, KEY_REDRAW };
  for (const bool mode_changed : {false, true}) {
    for (const Before before : {Before::NOTHING, Before::PAINT, Before::KEY_REDRAW}) {
      set_view(2.5f, -40.0f, 30.0f);
      g_view.view_right = g_view.view_left + 10.0f;  // a window the area's fit would change
      g_view.view_bottom = g_view.view_top - 10.0f;
      // Between two fixed sizes, the drawing area laid out for each as the program does.
      if (mode_changed) {
        set_display_mode(g_interface.display_choice == 1 ? 2 : 1);
        layout_paint_boxes();
      }
      const float kept = g_view.scale_x;
      if (before == Before::PAINT) form_paint();
      if (before == Before::KEY_REDRAW) ++g_form.redraw_level;
      fit_scale_after_display_mode_change();
      if (mode_changed) {
        // The window as it was, fitted to the area of the new size.
        const ViewState fitted = g_view;
        g_view.view_left = -40.0f;
        g_view.view_top = 30.0f;
        g_view.view_right = g_view.view_left + 10.0f;
        g_view.view_bottom = g_view.view_top - 10.0f;
        fit_scale();
        EXPECT_EQ(fitted.scale_x, g_view.scale_x) << static_cast<int>(before);
        EXPECT_EQ(fitted.view_right, g_view.view_right) << static_cast<int>(before);
        EXPECT_NE(fitted.scale_x, kept) << static_cast<int>(before);
      } else {
        EXPECT_EQ(g_view.scale_x, kept) << static_cast<int>(before);
      }
      g_form.redraw_level = 0;
    }
  }
}

TEST_F(ViewTest, AnEmptyDrawingGetsAHundredPixelsPerUnitAboutTheOrigin) {
  g_job_settings.view_fitted = VIEW_KEPT;
  compute_extents();
  const ViewState& v = g_view;
  EXPECT_EQ(v.scale_x, 100.0f);
  EXPECT_EQ(g_job_settings.view_fitted, VIEW_FITTED);
  int x = 0, y = 0;
  world_to_screen({0.0f, 0.0f}, &x, &y);
  EXPECT_NEAR(x, v.area_width / 2, 1);
  EXPECT_NEAR(y, (v.area_bottom - v.area_top) / 2, 1);
}

TEST_F(ViewTest, ExtentsCountShownItemsAndACircularArrayByItsRadius) {
  add_polyline({{1, 2}, {3, 5}});
  // A hidden layer and an inactive item are not counted.
  add_polyline({{-50, -50}, {60, 60}}, 7);
  g_layers.visibility[7] = 0;
  DrawingItem* inactive = add_polyline({{100, 100}, {101, 101}});
  inactive->state = 0;
  // A circular array of copies at radius 2 about (10, 10): the square of the radius counts,
  // wherever its copies lie.
  DrawingItem* point = add_item(ITEM_POINT, 1);
  LinkRecord* r = item_nodes(point);
  r[0].point = {10, 10};
  r[0].code = LINK_POINT - 0.1f;
  r[0].z = 2.0f;
  r[0].node_flags = NODE_FIRST;
  r[1].node_flags = NODE_CLOSING;
  r[1].point = r[0].point;
  set_point_array(&r[1], 3, 0, POINT_ARRAY_CIRCLE);
  item_bounding_boxes(point);
  compute_extents();
  const ViewState& v = g_view;
  EXPECT_FLOAT_EQ(v.extent_min_x, 1.0f);
  EXPECT_FLOAT_EQ(v.extent_min_y, 2.0f);
  EXPECT_FLOAT_EQ(v.extent_max_x, 12.0f);
  EXPECT_FLOAT_EQ(v.extent_max_y, 12.0f);
  EXPECT_FLOAT_EQ(v.item_extent_max.x, 12.0f);
}

TEST_F(ViewTest, ZoomLimits) {
  ViewState& v = g_view;
  // In at 4,000,000 by 2 stops at 5,000,000.
  set_view(4000000.0f, 0.0f, 0.0f);
  zoom_by(2.0f);
  EXPECT_NEAR(v.scale_x, 5000000.0f, 5.0f);
  EXPECT_EQ(g_job_settings.view_fitted, VIEW_KEPT);
  // Out below 0.0004 is refused: the view is refitted and not zoomed out.
  set_view(0.0003f, 0.0f, 0.0f);
  const float before = v.view_right - v.view_left;
  zoom_by(0.5f);
  EXPECT_NEAR(v.view_right - v.view_left, before, before * 1e-5);
  // A zoom window 1e-12 wide: the factor is taken at 2e9 pixels per unit, the zoom stops at 5e6.
  set_view(100.0f, 0.0f, 10.0f);
  v.zoom_corner_1 = {0.0f, 0.0f};
  v.zoom_corner_2 = {1e-12f, 1e-12f};
  EXPECT_EQ(zoom_window(), 0);
  // The view window is single precision: at this depth its edges are good to a part in 1000.
  EXPECT_NEAR(v.scale_x, 5000000.0f, 5000.0f);
  EXPECT_TRUE(std::isfinite(v.view_left) && std::isfinite(v.view_top));
}

TEST_F(ViewTest, ViewKeysMoveByAFifthAndZoomAndPassEveryOtherCode) {
  ViewState& v = g_view;
  struct Case {
    EventCode code;
    float dx, dy;   // of the view's centre, in view widths and heights
    float zoom;     // scale after / before
  };
  const Case cases[] = {
      {KEY_UP, 0, 0.2f, 1}, {KEY_DOWN, 0, -0.2f, 1}, {KEY_LEFT, -0.2f, 0, 1},
      {KEY_RIGHT, 0.2f, 0, 1}, {KEY_PGUP, 0, 0, 1.25f}, {KEY_PGDN, 0, 0, 0.75f},
  };
  for (const Case& c : cases) {
    set_view(50.0f, 0.0f, 10.0f);
    const float w = v.view_right - v.view_left;
    const float h = v.view_top - v.view_bottom;
    const float cx = (v.view_left + v.view_right) / 2;
    const float cy = (v.view_top + v.view_bottom) / 2;
    EXPECT_EQ(view_keys(c.code), 0) << c.code;
    EXPECT_NEAR((v.view_left + v.view_right) / 2 - cx, c.dx * w, 1e-3) << c.code;
    EXPECT_NEAR((v.view_top + v.view_bottom) / 2 - cy, c.dy * h, 1e-3) << c.code;
    EXPECT_NEAR(v.scale_x / 50.0f, c.zoom, 1e-4) << c.code;
  }
  for (EventCode code : {EventCode{'a'}, EventCode{13}, EventCode{KEY_HOME}, EventCode{600},
                         EventCode{EVENT_TICK}}) {
    set_view(50.0f, 0.0f, 10.0f);
    EXPECT_EQ(view_keys(code), code);
    EXPECT_EQ(v.view_left, 0.0f);
    EXPECT_EQ(v.scale_x, 50.0f);
  }
  // z fits the extents at 85 %.
  add_polyline({{0, 0}, {10, 10}});
  compute_extents();
  EXPECT_EQ(view_keys('z'), 0);
  EXPECT_EQ(g_job_settings.view_fitted, VIEW_FITTED);
  EXPECT_NEAR(std::min(v.view_right - v.view_left, v.view_top - v.view_bottom) * 0.85, 10.0, 0.01);
}

TEST_F(ViewTest, DragPanWaitsForTenPixelsOfMotionAndMovesTheViewWithIt) {
  ViewState& v = g_view;
  press_to_pan();
  // 4 pixels (a sum of 8) is not a step; one more pixel makes 10 and pans by 10 / scale.
  headless_inject_mouse_move(304, 300);
  headless_inject_mouse_move(305, 300);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 305, 300);
  pan_by_drag();
  EXPECT_FLOAT_EQ(v.view_left, 1.0f);
  EXPECT_FLOAT_EQ(v.view_top, 50.0f);
  EXPECT_EQ(g_pointer.relative_mode, POINTER_RELATIVE_OFF);
}

// A key typed during a pan by drag is not lost: the pan reads on past it to its end and the key
// is read after it, with the modifiers it was typed with, as the same key typed with the release
// is; the view pans as far either way. (The pan once read the key and dropped it.)
TEST_F(ViewTest, AKeyTypedDuringADragPanIsReadAfterThePan) {
  constexpr int MOVES = 6;
  struct Key {
    int vk;
    int mods;
  };
  const Key keys[] = {{VK_DELETE, 0}, {VK_PRIOR, WINDOW_MOD_SHIFT}};
  // The pan with the key typed before move `key_at` (past MOVES: after the release); the view's
  // left edge, then each code read after the pan but motion, ticks and releases, with its
  // modifiers.
  auto run = [&](const Key& key, int key_at) {
    press_to_pan();
    start_typist();
    for (int k = 0; k <= MOVES; ++k) {
      g_typist.steps.push_back([=] {
        if (k == key_at) headless_inject_keystroke(key.vk, key.mods);
        if (k < MOVES) headless_inject_mouse_move(300 + 7 * (k + 1), 300);
        else headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 300 + 7 * MOVES, 300);
        if (k == MOVES && key_at > MOVES) headless_inject_keystroke(key.vk, key.mods);
        headless_advance_clock(TICK_MS);
      });
    }
    while (g_pointer.button_bits != 0) pan_by_drag();
    pump_set_idle_handler(nullptr);
    std::string seen = std::to_string(g_view.view_left);
    pump_messages();
    for (EventCode code = poll_input_code(0); code != 0; code = poll_input_code(0)) {
      if (code == EVENT_POINTER_MOVE || code == EVENT_TICK ||
          (code >= EVENT_LEFT_UP && code <= EVENT_RIGHT_UP))
        continue;
      seen += " " + std::to_string(code) + "/" + std::to_string(g_events.last_modifiers);
    }
    return seen;
  };
  for (const Key& key : keys) {
    const std::string after = run(key, MOVES + 1);
    ASSERT_NE(after.find(' '), std::string::npos) << "the key after the pan was not read";
    for (int k = 0; k < MOVES; ++k) {
      SCOPED_TRACE("key " + std::to_string(key.vk) + " before move " + std::to_string(k));
      EXPECT_EQ(run(key, k), after);
    }
  }
}

// A pan takes the release of its button once: read by its own wait, or come in the same pump as
// the motion it last read (the button is up by then and the pan ends with the release unread),
// the release is the pan's, and what the hand did after it is read after the pan, whole and in
// its order: a key, or the next click's press and release. (The pan once ended with its release
// still pending, for the next reader to take as the end of some other click.)
// What a command draws after each step of a held pan (its working set, XOR-drawn over the view
// the step drew) comes once per step that moved the view: a release read alone, or motion short
// of a step, moves nothing, and drawing the set again there would take it off the screen.
TEST_F(ViewTest, AHeldPanDrawsAfterTheStepsThatMovedTheViewOnly) {
  const struct {
    const char* name;
    std::vector<int> moves_x;  // the motions, each in a pump of its own, then the release alone
    int steps;                 // the steps that moved the view
  } cases[] = {
      {"one step, released alone", {324}, 1},
      {"two steps, released alone", {324, 348}, 2},
      {"motion short of a step, released alone", {304}, 1},
      {"no motion, released alone", {300}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    press_to_pan();
    start_typist();
    for (const int x : c.moves_x) {
      g_typist.steps.push_back([x] {
        headless_inject_mouse_move(x, 300);
        headless_advance_clock(TICK_MS);
      });
    }
    g_typist.steps.push_back([&c] {
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, c.moves_x.back(), 300);
      headless_advance_clock(TICK_MS);
    });
    const float left_before = g_view.view_left;
    int drawn_after = 0;
    pan_while_held({}, [&drawn_after] { ++drawn_after; });
    pump_set_idle_handler(nullptr);
    EXPECT_EQ(drawn_after, c.steps);
    EXPECT_EQ(g_view.view_left != left_before, c.steps > 0);
  }
}

// The same hand's motion, read in pieces of whatever size its speed and the machine's load made,
// pans the view by twice its whole distance: the motion since the last step pans when the
// button is let go. (The pan once dropped that rest, up to 4 pixels of the hand's motion, and
// where the view stood after it, so where the next click landed in the drawing, depended on how
// the motion had come.)
TEST_F(ViewTest, APanMovesTheViewByTwiceTheWholeMotionHoweverItIsReadInPieces) {
  // The hand goes from (300, 300) to (317, 293): 17 pixels right, 7 up.
  constexpr int TO_X = 317;
  constexpr int TO_Y = 293;
  const struct {
    const char* name;
    int pixels_per_piece;
    int pieces_per_pump;  // the pieces a pump brings together, as a busy machine reads them
    bool release_with_last;
  } readings[] = {
      {"a pixel at a time", 1, 1, false},
      {"three pixels at a time", 3, 1, false},
      {"four pixels at a time, the release with the last", 4, 1, true},
      {"all at once", 17, 1, false},
      {"all at once, the release with it", 17, 1, true},
      {"a pixel at a time, all in one pump with the release", 1, 17, true},
      {"two pixels at a time, three to a pump, the release with the last", 2, 3, true},
  };
  for (const auto& r : readings) {
    SCOPED_TRACE(r.name);
    press_to_pan();
    start_typist();
    std::vector<std::pair<int, int>> pieces;
    for (int done = 0; done < TO_X - 300;) {
      done = std::min(done + r.pixels_per_piece, TO_X - 300);
      pieces.emplace_back(300 + done, 300 + (TO_Y - 300) * done / (TO_X - 300));
    }
    for (size_t first = 0; first < pieces.size(); first += r.pieces_per_pump) {
      const size_t end = std::min(pieces.size(), first + r.pieces_per_pump);
      g_typist.steps.push_back([&pieces, first, end, &r] {
        for (size_t k = first; k < end; ++k)
          headless_inject_mouse_move(pieces[k].first, pieces[k].second);
        if (end == pieces.size() && r.release_with_last)
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, TO_X, TO_Y);
        headless_advance_clock(TICK_MS);
      });
    }
    if (!r.release_with_last) {
      g_typist.steps.push_back([] {
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, TO_X, TO_Y);
        headless_advance_clock(TICK_MS);
      });
    }
    pan_while_held({}, {});
    pump_set_idle_handler(nullptr);
    // Twice the motion at scale 10: 3.4 right and 1.4 up (the view moves against the drawing).
    EXPECT_NEAR(g_view.view_left, 3.4f, 1e-4f);
    EXPECT_NEAR(g_view.view_top, 51.4f, 1e-4f);
    // The release was the pan's: nothing of it is left for the next reader.
    pump_messages();
    for (EventCode code = poll_input_code(0); code != 0; code = poll_input_code(0))
      EXPECT_TRUE(code == EVENT_POINTER_MOVE || code == EVENT_TICK) << "left after the pan: " << code;
  }
}

TEST_F(ViewTest, APanTakesItsButtonsReleaseOnce) {
  const auto release = [] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 324, 300); };
  const auto key = [] { headless_inject_keystroke(VK_DELETE, 0); };
  const auto click = [] {
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 324, 300);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 324, 300);
  };
  const std::string key_code = " " + std::to_string(KEY_DEL);
  const std::string click_codes =
      " " + std::to_string(EVENT_LEFT_DOWN) + " " + std::to_string(EVENT_LEFT_UP);
  const struct {
    const char* name;
    int move_x;                              // the last motion's place: 324 a step, 304 none
    bool release_with_motion;                // else in a pump of its own after it
    std::function<void()> after;             // the hand's next input, in the release's pump
    std::string read_after;                  // the codes read after the pan
  } cases[] = {
      {"released with a step's motion, a key after", 324, true, key, key_code},
      {"released with motion short of a step, a key after", 304, true, key, key_code},
      {"released with a step's motion, a click after", 324, true, click, click_codes},
      {"released alone, a click after", 324, false, click, click_codes},
      {"released alone, a key after", 304, false, key, key_code},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    press_to_pan();
    start_typist();
    g_typist.steps.push_back([&c, release] {
      headless_inject_mouse_move(c.move_x, 300);
      if (c.release_with_motion) {
        release();
        c.after();
      }
      headless_advance_clock(TICK_MS);
    });
    if (!c.release_with_motion) {
      g_typist.steps.push_back([&c, release] {
        release();
        c.after();
        headless_advance_clock(TICK_MS);
      });
    }
    while (g_pointer.button_bits != 0) pan_by_drag();
    pump_set_idle_handler(nullptr);
    std::string seen;
    pump_messages();
    for (EventCode code = poll_input_code(0); code != 0; code = poll_input_code(0)) {
      if (code == EVENT_POINTER_MOVE || code == EVENT_TICK) continue;
      seen += " " + std::to_string(code);
    }
    EXPECT_EQ(seen, c.read_after);
  }
}

TEST_F(ViewTest, DragZoomCountsStepsOfFourPixelsAndRefusesTwoButtons) {
  capture_at(300, 300);
  g_pointer.button_bits = WINDOW_BUTTON_LEFT | WINDOW_BUTTON_RIGHT;
  EXPECT_EQ(drag_zoom_steps(0), 0);
  g_pointer.button_bits = WINDOW_BUTTON_LEFT;
  headless_inject_mouse_move(294, 300);  // six pixels left: one step
  EXPECT_EQ(drag_zoom_steps(0), 1);
  g_pointer.button_bits = WINDOW_BUTTON_LEFT;
  headless_inject_mouse_move(294, 306);  // six down: one step the other way
  EXPECT_EQ(drag_zoom_steps(1), -1);
}

// The pieces of a drag up, each a hand's motion from where the cursor then stands (a step
// puts it back under the pointer), injected at a reading of the clock of its own (a clock-read
// call takes no capture), then the release where the cursor is.
constexpr uint64_t PIECE_READS = 20;
std::vector<int> g_pieces;
size_t g_next_piece = 0;

void inject_next_piece() {
  int x = 0, y = 0;
  cursor_get_position(&x, &y);
  if (g_next_piece < g_pieces.size()) {
    headless_inject_mouse_move(x, y - g_pieces[g_next_piece++]);
    headless_call_at_clock_read(PIECE_READS, inject_next_piece);
    return;
  }
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
}

// The steps of a drag zoom are those of its whole motion, however the motion came in pieces
// (the hand's speed, the machine's load): the caller carries the drag's motion from step to
// step. (Each step once dropped it, so 13 pixels dragged a pixel at a time made 2
// steps where read at once they made 3, and the scaling button's factor hung on the pace.)
TEST_F(ViewTest, ADragZoomStepsByTheWholeMotionHoweverItCameInPieces) {
  const struct {
    int pixels;  // dragged up
    int steps;
  } drags[] = {{9, 2}, {13, 3}};
  for (const auto& d : drags) {
    for (const int piece : {1, 3, d.pixels}) {
      SCOPED_TRACE(std::to_string(d.pixels) + " pixels in pieces of " + std::to_string(piece));
      press_to_pan();
      // Each piece in a pump of its own, a while after the one before; the release after them.
      g_pieces.clear();
      g_next_piece = 0;
      for (int done = 0; done < d.pixels; done += piece)
        g_pieces.push_back(std::min(piece, d.pixels - done));
      headless_call_at_clock_read(PIECE_READS, inject_next_piece);
      int steps = 0;
      int motion = 0;
      // As the scaling button's loop does: steps while the drag goes on.
      for (int step = drag_zoom_steps(1, &motion); step != 0; step = drag_zoom_steps(1, &motion))
        steps += step;
      EXPECT_EQ(steps, d.steps);
    }
  }
}

// A drag zoom is the same whether the machine read the hand's motion before its release or in
// one pump with it: the motion is the drag's (a step when it makes one), the release is taken
// with it, and the cursor stands under the pointer at once, so the hand's next click lands where
// it points. (Read with the release, the motion was once left queued and moved the pointer after
// the drag, and the release was left for the next reader.)
TEST_F(ViewTest, ADragZoomLetGoEndsTheSameHoweverItsInputWasPumped) {
  const struct {
    int to_x, to_y;  // where the hand drags before letting go
    int steps;
  } drags[] = {{302, 302, 0}, {300, 296, 0}, {294, 300, 1}, {300, 306, -1}};
  for (const auto& d : drags) {
    for (const bool with_release : {false, true}) {
      SCOPED_TRACE(std::to_string(d.to_x) + "," + std::to_string(d.to_y) +
                   (with_release ? " pumped with the release" : " read before the release"));
      press_to_pan();
      headless_inject_mouse_move(d.to_x, d.to_y);
      if (with_release) {
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, d.to_x, d.to_y);
      } else {
        // Let go a while later, where the cursor then is.
        headless_call_at_clock_read(20, [] {
          int x = 0, y = 0;
          cursor_get_position(&x, &y);
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
        });
      }
      int steps = 0;
      // As the scaling button's loop does: steps while the drag goes on.
      for (int step = drag_zoom_steps(d.to_x == 300 ? 1 : 0); step != 0;
           step = drag_zoom_steps(d.to_x == 300 ? 1 : 0))
        steps += step;
      EXPECT_EQ(steps, d.steps);
      EXPECT_EQ(g_pointer.relative_mode, POINTER_RELATIVE_OFF);
      EXPECT_EQ(g_pointer.wanted_x, 300);
      EXPECT_EQ(g_pointer.wanted_y, 300);
      int x = 0, y = 0;
      cursor_get_position(&x, &y);
      EXPECT_EQ(x, 300);
      EXPECT_EQ(y, 300);
      EXPECT_FALSE(input_code_pending(EVENT_LEFT_UP));
      // What is left queued moves the pointer no more.
      pump_messages();
      for (const int code : drain()) {
        int dx = 0, dy = 0;
        if (code == EVENT_POINTER_MOVE) {
          EXPECT_EQ(mouse_delta(&dx, &dy), 0) << dx << "," << dy;
        }
      }
    }
  }
}

}  // namespace
