// The Drawing page's interactions that open boxes and read the catalogue: the rubber box (a
// click, a typed size, a line after the view scrolled) and scaling the drawing to pixels, driven
// by a user who answers whenever the program waits; the Image options on a loaded image and its
// two modes, straightening and fading, as the page runs them through their pending codes.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>
#include <string>

#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/drawing_page_state.h"
#include "editor/hover_state.h"
#include "editor/image_commands.h"
#include "editor/image_modes.h"
#include "editor/page_furniture.h"
#include "editor/page_redraw.h"
#include "editor/render.h"
#include "editor/rubber_box.h"
#include "editor/text_prompt.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "job/background_image.h"
#include "job/image_record.h"
#include "job/job_host.h"
#include "tests/support/test_folder.h"
#include "store/message_ids.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "ui/message_box.h"
#include "ui/value_bar.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/pointer.h"
#include "tests/editor/test_view_setting.h"
#include "tests/support/idle_typist.h"
#include "tests/ui/form_fixture.h"

namespace {

class PageDialogsTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    reset_layers();
    reset_drawing_page_state();
    reset_page_furniture();
    reset_button_bindings();
    reset_view_state();
    reset_hover_state();
    reset_rubber_box();
    reset_job_settings();
    g_preferences = Preferences{};
    g_preferences.drawing.no_flicker = 0;
    layout_page_tab_strip();
    layout_paint_boxes();
    set_test_view(10.0f, 0.0f, 30.0f);
    // The form has the focus and takes the mouse; the pointer is the program's, resting over
    // the drawing.
    install_main_window_proc();
    g_store_host.show_text_box = show_text_box;
    g_form.active = true;
    g_pointer.released = false;
    g_pointer.wanted_x = g_pointer.drawn_x = 300;
    g_pointer.wanted_y = g_pointer.drawn_y = 200;
    warp_cursor_to_pointer();
    pump_messages();
    flush_input();
    start_typist();
  }

  void TearDown() override {
    pump_set_idle_handler(nullptr);
    restore_window_proc();
    g_store_host.show_text_box = nullptr;
    free_current_list();
    reset_view_state();
    FormTest::TearDown();
  }
};

TEST_F(PageDialogsTest, AClickAnchorsTheBoxAndASecondClickEndsItWithSortedCorners) {
  typist_move(250, 220);
  typist_click(250, 220);
  typist_move(150, 150);
  typist_click(150, 150);
  CanvasPoint c1, c2;
  EXPECT_EQ(track_rubber_box(MSG_RUBBER_ZOOM, 1, &c1, &c2), RUBBER_DONE);
  const int top = g_view.area_top;
  EXPECT_EQ(c1.x, 150);
  EXPECT_EQ(c1.y, 150 - top);
  EXPECT_EQ(c2.x, 250);
  EXPECT_EQ(c2.y, 220 - top);
}

// A box started at once by a press the caller read (a left press on the empty drawing while
// items are picked) is the same box however long that press was held: the press it hands back
// is read before its release, whether the release had come when the caller read the press or
// came after, so that a second click ends the box either way. Read after the release, the press
// anchored the box afresh, the second click only marked it clicked, and the box stayed open.
TEST_F(PageDialogsTest, ABoxStartedAtOnceIsTheSameBoxHoweverLongItsPressWasHeld) {
  for (const bool released_before_read : {true, false}) {
    SCOPED_TRACE(released_before_read ? "let go at once" : "held");
    reset_rubber_box();
    start_typist();
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 250, 220);
    if (released_before_read) headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 250, 220);
    pump_messages();
    // The caller's own read of the press, past the pointer's move to it.
    EventCode read = 0;
    while (pending_input_count() > 0 && read != EVENT_LEFT_DOWN) read = poll_input_code(0);
    ASSERT_EQ(read, EVENT_LEFT_DOWN);
    if (!released_before_read) {
      g_typist.steps.push_back(
          [] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 250, 220); });
    }
    typist_move(150, 150);
    typist_click(150, 150);
    typist_key(VK_ESCAPE);  // a box still open after the second click is cancelled
    CanvasPoint c1, c2;
    EXPECT_EQ(track_rubber_box(MSG_RUBBER_ZOOM, RUBBER_START_AT_ONCE, &c1, &c2), RUBBER_DONE);
    // The box ends where the second click was (its start is where the pointer stood when the
    // box took the press: the pointer the program shows, not the press's own place).
    EXPECT_EQ(c1.x, 150);
    EXPECT_EQ(c1.y, 150 - g_view.area_top);
    flush_input();
  }
}

// The hand's motion tells a drag from a click, not the time: a press and release in one place
// anchor the box for a second click however long the program took between reading them (a busy
// machine), and a press dragged to the other corner ends the box at its release however soon.
// Either way, and whatever the delays, the box is the same. The program's own ticks between its
// reads of the press and the release made a click read late the end of a drag: the text box of
// the README's first job was a point, and the text placed by the second click came out huge.
TEST_F(PageDialogsTest, TheBoxIsTheSameHoweverLongTheMachineTookBetweenPressAndRelease) {
  constexpr int STALLS_MS[] = {0, 120, 600, 2000};
  for (const bool dragged : {false, true}) {
    for (const int stall_ms : STALLS_MS) {
      SCOPED_TRACE(std::string(dragged ? "dragged" : "clicked") + ", the program away " +
                   std::to_string(stall_ms) + " ms between the press and its release");
      reset_rubber_box();
      start_typist();
      typist_move(250, 220);
      g_typist.steps.push_back([] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 250, 220); });
      // Once the press was read the machine is busy: the clock goes on, the ticks with it,
      // before the program reads what the hand did next.
      g_typist.steps.push_back([dragged, stall_ms] {
        if (dragged) headless_inject_mouse_move(150, 150);
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, dragged ? 150 : 250, dragged ? 150 : 220);
        headless_advance_clock(static_cast<uint32_t>(stall_ms));
      });
      if (!dragged) {
        typist_move(150, 150);
        typist_click(150, 150);
      }
      typist_key(VK_ESCAPE);  // a box still open after the gesture is cancelled
      CanvasPoint c1, c2;
      ASSERT_EQ(track_rubber_box(MSG_RUBBER_ZOOM, 1, &c1, &c2), RUBBER_DONE);
      const int top = g_view.area_top;
      EXPECT_EQ(c1.x, 150);
      EXPECT_EQ(c1.y, 150 - top);
      EXPECT_EQ(c2.x, 250);
      EXPECT_EQ(c2.y, 220 - top);
      flush_input();
    }
  }
}

// The program puts the pointer somewhere of its own (as it brings the pointer into the drawing
// for a box) before the box starts, and the window system takes that move of the cursor at once:
// what the hand did before it is still to be read, and the hand's buttons after it come where the
// program put the cursor until the hand moves.
void program_moves_pointer(int x, int y) {
  g_pointer.wanted_x = g_pointer.drawn_x = x;
  g_pointer.wanted_y = g_pointer.drawn_y = y;
  warp_cursor_to_target();
}

// The README's first text box on a busy machine: the hand has glided to the first corner and
// pressed there when the program, late, brings the pointer into the drawing from the side panel
// where the last field was clicked. The window system takes that move while the button is down
// and reports the release where the program put the cursor, far from the press, though the hand
// never moved: that click was taken as the start of a drag, ended at once, and the text was
// fitted into a box from the first corner to where the program had put the pointer (BRENVIK
// placed huge across the plate). A click is a click wherever the program moved the cursor
// between its press and its release; the box is the hand's two clicks.
TEST_F(PageDialogsTest, AClickIsNoDragWhenTheProgramMovedTheCursorBetweenItsPressAndRelease) {
  const ViewState& v = g_view;
  const int first_x = 40, first_y = v.area_top + 60;
  const int second_x = 190, second_y = v.area_top + 90;
  const int program_x = v.area_width - CANVAS_BRING_IN_PIXELS, program_y = v.area_top + 150;
  struct Corners {
    CanvasPoint c1{}, c2{};
    int result = -1;
  };
  // moved_in_click: the program's move comes between the first press and its release; else
  // before the hand's glide to the first corner.
  auto place_text_box = [&](bool moved_in_click) {
    reset_rubber_box();
    start_typist();
    headless_place_buttons_at_cursor(true);
    // The pointer rests on the side panel, where the last field was clicked.
    program_moves_pointer(v.area_width + 40, v.area_top + 150);
    pump_messages();
    flush_input();
    if (moved_in_click) {
      // The hand glided to the first corner and pressed before the program looked.
      headless_inject_mouse_move(first_x, first_y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, first_x, first_y);
    }
    program_moves_pointer(program_x, program_y);
    if (!moved_in_click) {
      typist_move(first_x, first_y);
      g_typist.steps.push_back(
          [=] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, first_x, first_y); });
    }
    g_typist.steps.push_back(
        [=] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, first_x, first_y); });
    typist_move(second_x, second_y);
    typist_click(second_x, second_y);
    typist_key(VK_ESCAPE);  // a box still open after the second click is cancelled
    Corners c;
    c.result = track_rubber_box(MSG_RUBBER_TEXT, RUBBER_SIZE_READ_OUT | RUBBER_ENTRY_BOX, &c.c1, &c.c2);
    headless_place_buttons_at_cursor(false);
    flush_input();
    return c;
  };
  for (const bool moved_in_click : {false, true}) {
    SCOPED_TRACE(moved_in_click ? "the program's move between the press and its release"
                                : "the program's move before the hand's");
    const Corners c = place_text_box(moved_in_click);
    ASSERT_EQ(c.result, RUBBER_DONE);
    EXPECT_EQ(c.c1.x, first_x);
    EXPECT_EQ(c.c1.y, first_y - v.area_top);
    EXPECT_EQ(c.c2.x, second_x) << "the box ended where the program had put the pointer";
    EXPECT_EQ(c.c2.y, second_y - v.area_top);
  }
}

// The class of the click above, swept: a box, a text box, a line and a directed line, each
// spanned by two clicks or by a drag, the program moving the pointer at a seeded place among the
// hand's events (the buttons after it come where the program put the cursor until the hand moves
// again), and the program reading the hand's events after it as they come or all at once. Each
// gives the box of the run where the program moved the pointer before the hand did anything.
TEST_F(PageDialogsTest, AGestureSpansTheSameBoxWhereverTheProgramMovesThePointer) {
  const ViewState& v = g_view;
  const int program_x = v.area_width - CANVAS_BRING_IN_PIXELS, program_y = v.area_top + 150;
  constexpr int32_t MODES[] = {1, RUBBER_SIZE_READ_OUT | RUBBER_ENTRY_BOX, RUBBER_LINE,
                               RUBBER_DIRECTED};
  enum Kind { MOVE, DOWN, UP };
  struct HandStep {
    Kind kind;
    int x, y;
  };
  struct Corners {
    CanvasPoint c1{}, c2{};
    int result = -1;
    bool operator==(const Corners& o) const {
      return result == o.result && c1.x == o.c1.x && c1.y == o.c1.y && c2.x == o.c2.x &&
             c2.y == o.c2.y;
    }
  };
  auto span = [&](int32_t mode, const std::vector<HandStep>& steps, size_t moved_after,
                  bool read_at_once) {
    reset_rubber_box();
    start_typist();
    headless_place_buttons_at_cursor(true);
    auto act = [](const HandStep& h) {
      if (h.kind == MOVE) headless_inject_mouse_move(h.x, h.y);
      else headless_inject_mouse_button(WINDOW_BUTTON_LEFT, h.kind == DOWN, h.x, h.y);
    };
    program_moves_pointer(v.area_width + 40, v.area_top + 150);
    pump_messages();
    flush_input();
    for (size_t k = 0; k < moved_after; ++k) act(steps[k]);
    program_moves_pointer(program_x, program_y);
    if (read_at_once) {
      g_typist.steps.push_back([=] {
        for (size_t k = moved_after; k < steps.size(); ++k) act(steps[k]);
      });
    } else {
      for (size_t k = moved_after; k < steps.size(); ++k)
        g_typist.steps.push_back([=] { act(steps[k]); });
    }
    typist_key(VK_ESCAPE);  // a box still open after the gesture is cancelled
    Corners c;
    c.result = track_rubber_box(MSG_RUBBER_ZOOM, mode, &c.c1, &c.c2);
    headless_place_buttons_at_cursor(false);
    flush_input();
    return c;
  };
  std::mt19937 random(119);
  for (int seed = 1; seed <= 150; ++seed) {
    const int32_t mode = MODES[random() % std::size(MODES)];
    const bool dragged = random() % 2 == 0;
    auto place = [&] {
      return std::pair<int, int>{20 + static_cast<int>(random() % (v.area_width - 40)),
                                 v.area_top + 20 + static_cast<int>(random() % (v.area_bottom -
                                                                                v.area_top - 40))};
    };
    const auto [ax, ay] = place();
    auto [bx, by] = place();
    if (std::abs(bx - ax) <= 2 * DRAG_PIXELS) bx = ax + (bx < ax ? -3 : 3) * DRAG_PIXELS;
    std::vector<HandStep> steps = {{MOVE, ax, ay}, {DOWN, ax, ay}};
    if (!dragged) steps.push_back({UP, ax, ay});
    for (int k = 1; k <= 3; ++k) steps.push_back({MOVE, ax + (bx - ax) * k / 3, ay + (by - ay) * k / 3});
    if (!dragged) steps.push_back({DOWN, bx, by});
    steps.push_back({UP, bx, by});
    // The program's move may fall after any of the hand's steps: before a motion, inside a click,
    // or between the hand's last motion and a button it made there before it could see the move
    // (the window reports that button where the program put the cursor).
    const size_t moved_after = 1 + random() % steps.size();
    const bool read_at_once = random() % 2 == 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + ": mode " + std::to_string(mode) +
                 (dragged ? ", dragged" : ", two clicks") + " from (" + std::to_string(ax) + ", " +
                 std::to_string(ay) + ") to (" + std::to_string(bx) + ", " + std::to_string(by) +
                 "), the program's move after the hand's step " + std::to_string(moved_after) +
                 (read_at_once ? ", the rest read at once" : ""));
    const Corners quiet = span(mode, steps, 0, false);
    ASSERT_EQ(quiet.result, RUBBER_DONE);
    const Corners late = span(mode, steps, moved_after, read_at_once);
    EXPECT_TRUE(late == quiet) << "corners (" << late.c1.x << ", " << late.c1.y << ") (" << late.c2.x
                               << ", " << late.c2.y << "), result " << late.result << "; quiet ("
                               << quiet.c1.x << ", " << quiet.c1.y << ") (" << quiet.c2.x << ", "
                               << quiet.c2.y << ")";
  }
}

// A text box about to be placed: the view set, the window system reporting buttons where the
// program put the cursor, and the pointer on the side panel where the hand clicked a field.
void start_on_side_panel(int panel_x, int panel_y) {
  reset_rubber_box();
  set_test_view(10.0f, 0.0f, 30.0f);
  start_typist();
  headless_place_buttons_at_cursor(true);
  headless_inject_mouse_move(panel_x, panel_y);
  pump_messages();
  flush_input();
  int dx = 0, dy = 0;
  mouse_delta(&dx, &dy);
  g_pointer.wanted_x = g_pointer.drawn_x = panel_x;
  g_pointer.wanted_y = g_pointer.drawn_y = panel_y;
}

// The README's first text box typed with no rest on a busy machine: the hand clicked the last
// field on the side panel, typed the text and its Enter, and glides from the panel to the box's
// first corner at once, while the program, late, brings the pointer into the drawing for the box.
// The hand's glide starts where the hand is, on the panel, past the drawing's right edge; only
// after the program's move does the window report it. Read from where the program put the
// pointer, its first steps took the pointer over the edge, and the view scrolled a fifth of its
// width at each before the first corner was placed: the plate's texts came out 94 mm off. The box
// and the view are those of the hand that glided from where the program put the pointer.
TEST_F(PageDialogsTest, AGlideFromTheSidePanelBeganBeforeThePointerWasBroughtInScrollsNothing) {
  ViewState& v = g_view;
  // The side panel stands right of the drawing, in the window.
  v.area_width = 500;
  const int panel_x = v.area_width + 50, panel_y = v.area_top + 250;
  const int first_x = 81, first_y = v.area_top + 220;
  const int second_x = 420, second_y = v.area_top + 280;
  struct Placed {
    CanvasPoint c1{}, c2{};
    int result = -1;
    float view_left = 0.0f;
  };
  // glide_from_panel: the hand's glide starts on the panel; else where the program put the
  // pointer, as a hand that saw it does.
  auto place_text_box = [&](bool glide_from_panel) {
    start_on_side_panel(panel_x, panel_y);
    bring_pointer_into_drawing();
    const int from_x = glide_from_panel ? panel_x : g_pointer.wanted_x;
    const int from_y = glide_from_panel ? panel_y : g_pointer.wanted_y;
    auto glide = [](int x0, int y0, int x1, int y1) {
      constexpr int STEPS = 14;
      for (int k = 0; k <= STEPS; ++k) {
        // Each step read before the next: the hand's motion is not folded into one.
        g_typist.steps.push_back(typist_step_when([] { return pending_input_count() == 0; }, [=] {
          headless_inject_mouse_move(x0 + (x1 - x0) * k / STEPS, y0 + (y1 - y0) * k / STEPS);
        }));
      }
    };
    glide(from_x, from_y, first_x, first_y);
    typist_click(first_x, first_y);
    glide(first_x, first_y, second_x, second_y);
    typist_click(second_x, second_y);
    typist_key(VK_ESCAPE);  // a box still open after the second click is cancelled
    Placed p;
    p.result = track_rubber_box(MSG_RUBBER_TEXT, RUBBER_SIZE_READ_OUT | RUBBER_ENTRY_BOX, &p.c1, &p.c2);
    p.view_left = g_view.view_left;
    headless_place_buttons_at_cursor(false);
    flush_input();
    return p;
  };
  const Placed seen = place_text_box(false);
  ASSERT_EQ(seen.result, RUBBER_DONE);
  EXPECT_EQ(seen.c1.x, first_x);
  EXPECT_EQ(seen.c2.x, second_x);
  const Placed blind = place_text_box(true);
  ASSERT_EQ(blind.result, RUBBER_DONE);
  EXPECT_EQ(blind.view_left, seen.view_left) << "the view scrolled under the glide";
  EXPECT_EQ(blind.c1.x, seen.c1.x);
  EXPECT_EQ(blind.c1.y, seen.c1.y);
  EXPECT_EQ(blind.c2.x, seen.c2.x);
  EXPECT_EQ(blind.c2.y, seen.c2.y);
}

// A machine that stalls the program at seeded places (reads of the clock, pumps, paints): after
// a seeded number of them it takes a seeded while, up to half a second, and the hand's input of
// that while comes in at once.
struct StallingMachine {
  bool on = false;
  std::mt19937 random;
  int countdown = 1;
};
StallingMachine g_machine;

void stall_at_seeded_places(HeadlessStallPoint /*point*/) {
  if (!g_machine.on || --g_machine.countdown > 0) return;
  g_machine.countdown = 1 + static_cast<int>(g_machine.random() % 40);
  headless_advance_clock(g_machine.random() % 501);
}

// The README's first text box spanned by two clicks made by a hand that does not wait for the
// program: it glides from the side panel to the first corner, clicks there (the button held 0 to
// 0.3 s, the hand trembling a pixel or two while it is down), rests, glides to the second corner
// and clicks, each act at its own time on the virtual clock, while the program comes late to the
// box (it brings the pointer into the drawing first) and is stalled at seeded places all along.
// Every schedule spans the box of the hand that waited for a quiet program: both clicks taken,
// each as a corner, where it was made.
TEST_F(PageDialogsTest, TwoClicksSpanTheSameTextBoxWhateverTheHandsPaceAndTheMachinesStalls) {
  ViewState& v = g_view;
  v.area_width = 500;  // the side panel stands right of the drawing, in the window
  const int panel_x = v.area_width + 50, panel_y = v.area_top + 250;
  const int first_x = 81, first_y = v.area_top + 120;
  const int second_x = 420, second_y = v.area_top + 183;
  struct Schedule {
    uint32_t late_ms = 0;    // the program reaches the box this late after the hand's start
    uint32_t enter_ms = 0;   // the text's Enter comes this late after its letters
    uint32_t look_ms = 0;    // the hand sets off for the box this late after the Enter
    uint32_t glide_ms[2] = {};
    uint32_t hold_ms[2] = {};
    uint32_t rest_ms = 0;    // between the first release and the glide to the second corner
    int tremble = 0;         // pixels the hand moves while a button is down
    bool stalls = false;
    uint32_t stall_seed = 0;
  };
  struct Placed {
    int result = -1;
    PointF p1{}, p2{};
    bool operator==(const Placed& o) const {
      return result == o.result && p1.x == o.p1.x && p1.y == o.p1.y && p2.x == o.p2.x &&
             p2.y == o.p2.y;
    }
  };
  auto place = [&](const Schedule& s) {
    start_on_side_panel(panel_x, panel_y);
    // The hand's acts, each at its time.
    uint32_t at = clock_now_ms() + 1;
    int hand_x = panel_x, hand_y = panel_y;
    auto act_at = [](uint32_t ms, const std::function<void()>& act) {
      headless_set_input_time(ms);
      act();
      headless_set_input_time(0);
    };
    auto glide = [&](int x, int y, uint32_t ms) {
      constexpr int STEPS = 8;
      const int x0 = hand_x, y0 = hand_y;
      for (int k = 1; k <= STEPS; ++k)
        act_at(at + ms * k / STEPS, [=] {
          headless_inject_mouse_move(x0 + (x - x0) * k / STEPS, y0 + (y - y0) * k / STEPS);
        });
      at += ms;
      hand_x = x, hand_y = y;
    };
    auto click = [&](int x, int y, uint32_t hold_ms) {
      act_at(at, [=] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y); });
      if (s.tremble != 0)
        act_at(at + hold_ms / 2, [=] { headless_inject_mouse_move(x + s.tremble, y - s.tremble); });
      const int up_x = x + s.tremble / 2, up_y = y - s.tremble / 2;
      at += hold_ms;
      act_at(at, [=] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, up_x, up_y); });
      hand_x = up_x, hand_y = up_y;
    };
    // The text typed and its Enter, then the hand's way to the box.
    act_at(at, [] { headless_inject_text("BRENVIK"); });
    act_at(at + s.enter_ms, [] { headless_inject_keystroke(VK_RETURN, 0); });
    at += s.enter_ms + s.look_ms;
    glide(first_x, first_y, s.glide_ms[0]);
    click(first_x, first_y, s.hold_ms[0]);
    at += s.rest_ms;
    glide(second_x, second_y, s.glide_ms[1]);
    click(second_x, second_y, s.hold_ms[1]);
    // A box still open long after the second click is cancelled.
    act_at(at + 3000, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    headless_advance_clock(s.late_ms);
    g_machine = StallingMachine{s.stalls, std::mt19937(s.stall_seed), 1};
    headless_set_stall_hook(stall_at_seeded_places);
    // As the Drawing menu's new text: the text asked for first, then its box.
    Placed p;
    std::string text;
    if (prompt_engraving_text(&text) && text == "BRENVIK") {
      bring_pointer_into_drawing();
      p.result = rubber_box(&p.p1, &p.p2, RUBBER_SIZE_READ_OUT | RUBBER_ENTRY_BOX);
    }
    headless_set_stall_hook(nullptr);
    // What the hand did after the box ended is no input of the next run's.
    headless_advance_clock(5000);
    headless_place_buttons_at_cursor(false);
    pump_messages();
    flush_input();
    return p;
  };
  // The box of a hand that waits for a quiet program, for each way it trembles.
  Placed slow[5];
  for (int tremble = -2; tremble <= 2; ++tremble) {
    Schedule quiet;
    quiet.enter_ms = 1000;
    quiet.look_ms = 2000;
    quiet.glide_ms[0] = quiet.glide_ms[1] = 250;
    quiet.hold_ms[0] = quiet.hold_ms[1] = 100;
    quiet.rest_ms = 250;
    quiet.tremble = tremble;
    slow[tremble + 2] = place(quiet);
    ASSERT_EQ(slow[tremble + 2].result, RUBBER_DONE);
  }
  std::mt19937 random(308);
  auto drawn = [&](uint32_t low, uint32_t high) { return low + random() % (high - low + 1); };
  for (int seed = 1; seed <= 300; ++seed) {
    Schedule s;
    s.late_ms = drawn(0, 800);
    s.enter_ms = drawn(0, 300);
    s.look_ms = drawn(0, 300);
    s.glide_ms[0] = drawn(0, 300);
    s.glide_ms[1] = drawn(0, 300);
    s.hold_ms[0] = drawn(0, 300);
    s.hold_ms[1] = drawn(0, 300);
    s.rest_ms = drawn(0, 300);
    s.tremble = static_cast<int>(drawn(0, 4)) - 2;
    s.stalls = seed % 4 != 0;
    s.stall_seed = random();
    const Placed got = place(s);
    const Placed& want = slow[s.tremble + 2];
    EXPECT_TRUE(got == want) << "schedule " << seed << ": late " << s.late_ms << ", enter " << s.enter_ms << ", look "
                             << s.look_ms << ", glides " << s.glide_ms[0] << "/" << s.glide_ms[1]
                             << ", holds " << s.hold_ms[0] << "/" << s.hold_ms[1] << ", rest "
                             << s.rest_ms << ", tremble " << s.tremble
                             << (s.stalls ? ", stalled" : "") << ": result " << got.result
                             << ", corners (" << got.p1.x << ", " << got.p1.y << ") (" << got.p2.x
                             << ", " << got.p2.y << "), the quiet hand's (" << want.p1.x << ", "
                             << want.p1.y << ") (" << want.p2.x << ", " << want.p2.y << ")";
  }
}

TEST_F(PageDialogsTest, ATypedSizeOfFiveAndNothingIsTakenAndWrittenForTheCaller) {
  typist_text("5");
  typist_text(",0");
  typist_key(VK_RETURN);
  typist_click(300, 200);
  CanvasPoint c1, c2;
  EXPECT_EQ(track_rubber_box(MSG_RUBBER_TEXT, 0x20002, &c1, &c2), RUBBER_SIZE_TYPED);
  EXPECT_STREQ(message_text(), "5.000000,0.000000");
  // Five units high at ten pixels a unit, and no length.
  EXPECT_EQ(c2.y - c1.y, 50);
  EXPECT_EQ(c2.x - c1.x, 0);
}

// A size typed in the box is read by the one number reader, as the value line reads two
// numbers: a text it does not read whole gives no size, with a word, and so does a number
// beyond the largest it takes (a text 1e38 high, or infinite, would be saved and could not be
// read back).
TEST_F(PageDialogsTest, ATypedSizeIsReadWholeByTheOneReaderOrRefusedWithAWord) {
  struct Case {
    const char* typed;
    bool taken;
    int height_pixels;  // at ten pixels a unit
    const char* words;  // "": none
  };
  const Case cases[] = {
      {"20,4", true, 200, ""},
      {"1.2.3,5", false, 0, "\"1.2.3,5\" is not read as it stands: no size was taken."},
      {"20mm,4", false, 0, "\"20mm,4\" is not read as it stands: no size was taken."},
      {"5e40", false, 0, "\"5e40\" was not read: no size was taken."},
      {"1e38,1e38", false, 0, "\"1e38,1e38\" was not read: no size was taken."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    reset_message_box();
    typist_text(c.typed);
    typist_key(VK_RETURN);
    bool told = false;
    if (*c.words != '\0') {
      const std::string words = c.words;
      g_typist.steps.push_back(typist_step_when(
          [words] { return g_message_box.last_text == words; },
          [&told] {
            told = true;
            headless_inject_keystroke(VK_RETURN, 0);
          },
          30));
    }
    // A size taken is placed with a click; without one the box is left with Esc.
    if (c.taken) typist_click(300, 200);
    else typist_key(VK_ESCAPE);
    CanvasPoint c1, c2;
    EXPECT_EQ(track_rubber_box(MSG_RUBBER_TEXT, 0x20002, &c1, &c2),
              c.taken ? RUBBER_SIZE_TYPED : RUBBER_CANCELLED);
    if (c.taken) {
      EXPECT_NEAR(c2.y - c1.y, c.height_pixels, 1);
    }
    EXPECT_EQ(told, *c.words != '\0') << g_message_box.last_text;
    EXPECT_TRUE(g_typist.steps.empty()) << "keys were left unread";
    g_typist.steps.clear();
  }
}

TEST_F(PageDialogsTest, ADraggedLineAfterTheViewScrolledIsCancelled) {
  const float left = g_view.view_left;
  typist_move(0, 200);  // the left edge: the view scrolls left
  typist_click(0, 200);
  CanvasPoint c1, c2;
  EXPECT_EQ(track_rubber_box(MSG_RUBBER_PAN, RUBBER_DIRECTED, &c1, &c2), RUBBER_CANCELLED);
  EXPECT_LT(g_view.view_left, left);
}

// ---- A text placed by a box -------------------------------------------------------------------

// The pixel of a drawing point in the test's view (ten pixels a unit, 0 at the left, 30 at the
// top of the drawing area).
int pixel_x(float x) { return static_cast<int>(std::lround(x * 10.0f)); }
int pixel_y(float y) { return static_cast<int>(std::lround((30.0f - y) * 10.0f)) + g_view.area_top; }

TextLayout layout_of(DrawingItem* item) {
  TextLayout layout;
  read_text_layout(block_text_layout(item_block(item)), &layout);
  return layout;
}

// A text placed by a box takes the box's shape: a box wider than a third of its height gives a
// line across it, centred and fitted; a box over three times as tall as long gives a text
// running down from its top when it has three letters or more; a box too small to see gives a
// text a sixth of the view high, its anchor half that above the box's corner. A typed height
// with no length leaves the length to be worked out from the height.
TEST_F(PageDialogsTest, ATextFromABoxTakesTheBoxsShape) {
  const float view_height = (g_view.area_bottom - g_view.area_top) / 10.0f;
  struct Case {
    const char* name;
    const char* text;
    PointF from, to;        // the two clicks; (0, 0) to: a typed size "5,0" placed at `from`
    bool vertical;
    float entered_height, entered_length;
    PointF anchor;
  };
  const Case cases[] = {
      {"a wide box", "ABCD", {5, 10}, {15, 14}, false, 4, 10, {10, 12}},
      {"a tall narrow box, three letters", "ABC", {5, 5}, {7, 25}, true, 0, 20, {6, 25}},
      {"a tall narrow box, two letters", "AB", {5, 5}, {7, 25}, false, 20, 2, {6, 15}},
      {"a box under ten pixels", "ABCD", {5, 10}, {5.5f, 10.5f}, false, view_height / 6, 0,
       {5, 10 + view_height / 12}},
      {"a typed height and no length", "ABCD", {30, 15}, {0, 0}, false, 5, 0, {30, 17.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    typist_move(pixel_x(c.from.x), pixel_y(c.from.y));
    if (c.to.x == 0.0f) {
      typist_text("5,0");
      typist_key(VK_RETURN);
      typist_click(pixel_x(c.from.x), pixel_y(c.from.y));
    } else {
      typist_click(pixel_x(c.from.x), pixel_y(c.from.y));
      typist_move(pixel_x(c.to.x), pixel_y(c.to.y));
      typist_click(pixel_x(c.to.x), pixel_y(c.to.y));
    }
    DrawingItem* item = new_text_from_box(0, c.text, 0x20002);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(g_typist.steps.empty()) << "the box ended before the hand did";
    EXPECT_EQ(item->text, c.text);
    EXPECT_EQ(item_flags(item), ITEM_FLAG_SELECTED);
    const TextLayout l = layout_of(item);
    EXPECT_EQ(l.flags == 2, c.vertical);
    if (c.vertical) {
      EXPECT_EQ(l.v_justify, 0);  // hung from the box's top
    }
    EXPECT_NEAR(l.entered_height, c.entered_height, 0.01f);
    EXPECT_NEAR(l.entered_length, c.entered_length, 0.01f);
    EXPECT_NEAR(l.anchor.x, c.anchor.x, 0.01f);
    EXPECT_NEAR(l.anchor.y, c.anchor.y, 0.01f);
    // The pen is never wider than a tenth of the letters' height.
    EXPECT_LE(text_item_cut_width(item_block(item)) * 10.0f, l.entered_height + 1e-4f);
    g_typist.steps.clear();
  }
  // Esc before the box starts: no text, nothing added.
  free_current_list();
  typist_key(VK_ESCAPE);
  EXPECT_EQ(new_text_from_box(0, "ABCD", 0x20002), nullptr);
  EXPECT_EQ(g_lists.current.first, nullptr);
}

TEST_F(PageDialogsTest, ScalingTheDrawingToPixelsAsksAgainForZeroAndTakesAWidth) {
  // A drawing 10 units wide and 4 high.
  g_view.extent_min_x = 0.0f;
  g_view.extent_max_x = 10.0f;
  g_view.extent_min_y = 0.0f;
  g_view.extent_max_y = 4.0f;
  // 0 pixels is refused with a word (answered) and the question asked again.
  std::string word;
  typist_text("0");
  typist_key(VK_RETURN);
  g_typist.steps.push_back([&word] {
    word = g_message_box.last_text;
    headless_inject_keystroke(VK_RETURN, 0);
  });
  typist_text("W120");
  typist_key(VK_RETURN);
  run_image_option(IMAGE_OPTION_SCALE_DRAWING);
  EXPECT_NEAR(g_view.scale_x, 12.0f, 0.01f);
  EXPECT_EQ(word, "0 is below 1 pixel: the question is asked again.");
  // A measured length of nothing asks again; Esc then leaves the scale alone.
  g_view.extent_max_y = 0.0f;
  typist_text("40");
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  run_image_option(IMAGE_OPTION_SCALE_DRAWING);
  EXPECT_NEAR(g_view.scale_x, 12.0f, 0.01f);
  EXPECT_TRUE(std::isfinite(g_view.view_left));
}

TEST_F(PageDialogsTest, ImageOptionsWithoutAnImageSayNoImageWasChosenButShowHideWorks) {
  typist_key(VK_RETURN);
  EXPECT_EQ(run_image_option(475), ImageResult::SHORT_PASS);
  EXPECT_NE(std::string(g_message_box.last_text).find("No image has been chosen"), std::string::npos)
      << g_message_box.last_text;
  run_image_option(IMAGE_OPTION_SHOW_HIDE);
  EXPECT_EQ(g_image_record.hidden, 1);
}

// ---- Options on a loaded image -----------------------------------------------------------------

class ImageOptionsTest : public PageDialogsTest {
 protected:
  void SetUp() override {
    PageDialogsTest::SetUp();
    reset_background_image();
    reset_job_host();
    folder_ = make_test_folder("brenvik_image_options");
  }
  void TearDown() override {
    reset_background_image();
    reset_job_host();
    std::filesystem::remove_all(folder_);
    PageDialogsTest::TearDown();
  }

  // An image (4 x 2 unless said) at 100 pixels an inch, its top-left pixel red and the rest
  // white, loaded.
  void load_picture(int bits, int width = 4, int height = 2) {
    ImageDescriptor image;
    ASSERT_EQ(image_alloc(&image, width, height, 24), IMAGE_OK);
    image_fill(&image, 255);
    // Rows are stored bottom first.
    uint8_t* top = image.image->rows.data() + static_cast<size_t>(height - 1) * image.image->row_bytes;
    top[0] = top[1] = 0;
    image.image->x_pixels_per_metre = image.image->y_pixels_per_metre = 3937;
    const std::string file = (folder_ / "picture.bmp").string();
    ASSERT_EQ(image_save_bmp(file.c_str(), image), IMAGE_OK);
    std::snprintf(g_image_record.path, IMAGE_PATH_SIZE, "%s", file.c_str());
    ASSERT_EQ(load_background_image(), 0);
    if (bits == 1) {
      ASSERT_EQ(convert_image_depth(0, &g_image_record.image), 0);
    }
  }

  uint32_t pixel(int x, int y) const { return image_pixel_rgb(g_image_record.image, x, y); }

  std::filesystem::path folder_;
};

TEST_F(ImageOptionsTest, InPlaceOptionsAndTurnsChangeTheShownImage) {
  load_picture(24);
  EXPECT_EQ(run_image_option(IMAGE_OPTION_MIRROR), ImageResult::SHORT_PASS);
  EXPECT_EQ(pixel(3, 0), 0xFF0000u);  // the red corner went right
  run_image_option(IMAGE_OPTION_FLIP);
  EXPECT_EQ(pixel(3, 1), 0xFF0000u);  // and down
  run_image_option(474);              // half a turn takes it back
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
  run_image_option(IMAGE_OPTION_NEGATIVE);
  EXPECT_EQ(pixel(0, 0), 0x00FFFFu);
  EXPECT_EQ(pixel(1, 1), 0x000000u);
  run_image_option(IMAGE_OPTION_TURN_RIGHT);
  EXPECT_EQ(g_image_record.image.image->width, 2);
  EXPECT_EQ(pixel(1, 0), 0x00FFFFu);  // clockwise: the top-left corner goes top-right
  run_image_option(IMAGE_OPTION_GREY);
  EXPECT_TRUE(image_is_grey(g_image_record.image));
}

TEST_F(ImageOptionsTest, AnyOptionShowsAHiddenImage) {
  load_picture(24);
  run_image_option(IMAGE_OPTION_SHOW_HIDE);
  EXPECT_EQ(g_image_record.hidden, 1);
  run_image_option(IMAGE_OPTION_NEGATIVE);
  EXPECT_EQ(g_image_record.hidden, 0);
}

TEST_F(ImageOptionsTest, OutlinesOfAOneBitImageLeaveItOneBit) {
  load_picture(1);
  EXPECT_EQ(run_image_option(IMAGE_OPTION_OUTLINES), ImageResult::SHORT_PASS);
  EXPECT_EQ(g_image_record.image.image->bits, 1);
  EXPECT_EQ(pixel(3, 1), 0xFFFFFFu);  // far from the dark corner: white
}

// A factor of 0 is refused with a word (answered) and the factor asked again.
TEST_F(ImageOptionsTest, ZoomToAnImageFactorAsksAgainForNothing) {
  load_picture(24);
  typist_text("0");
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);
  typist_text("2");
  typist_key(VK_RETURN);
  run_image_option(IMAGE_OPTION_ZOOM_FACTOR);
  EXPECT_NEAR(g_view.scale_x, 200.0f, 0.01f);  // 100 pixels an inch, each two screen pixels
  EXPECT_TRUE(g_typist.steps.empty()) << "keys were left unread";
}

TEST_F(ImageOptionsTest, InformationRemovalAndReload) {
  load_picture(24);
  EXPECT_EQ(run_image_option(IMAGE_OPTION_INFO), ImageResult::SHORT_PASS);
  ASSERT_FALSE(g_job_host_log.messages.empty());
  EXPECT_NE(g_job_host_log.messages.back().find("4 by 2 pixels"), std::string::npos);
  run_image_option(IMAGE_OPTION_NEGATIVE);
  EXPECT_EQ(run_image_option(IMAGE_OPTION_RELOAD), ImageResult::IMAGE_CHANGE);
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);  // the file's pixels again
  EXPECT_EQ(run_image_option(IMAGE_OPTION_REMOVE), ImageResult::IMAGE_CHANGE);
  EXPECT_EQ(g_image_record.path[0], '\0');
}

// ---- The straightening and fading modes --------------------------------------------------------

// A press, moves and a release of the left button, as the user drags.
void typist_drag(int x1, int y1, int x2, int y2) {
  g_typist.steps.push_back([=] { headless_inject_mouse_move(x1, y1); });
  g_typist.steps.push_back([=] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x1, y1); });
  g_typist.steps.push_back([=] { headless_inject_mouse_move((x1 + x2) / 2, (y1 + y2) / 2); });
  g_typist.steps.push_back([=] { headless_inject_mouse_move(x2, y2); });
  g_typist.steps.push_back([=] { headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x2, y2); });
}

// The size an image of w x h takes when turned by `degrees`.
void turned_size(double degrees, int w, int h, int* width, int* height) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  *width = static_cast<int>(std::lround(std::fabs(std::cos(a)) * w + std::fabs(std::sin(a)) * h));
  *height = static_cast<int>(std::lround(std::fabs(std::sin(a)) * w + std::fabs(std::cos(a)) * h));
}

TEST_F(ImageOptionsTest, StraighteningByADraggedLineTurnsTheImageBackByItsDeviation) {
  load_picture(24, 200, 100);
  ASSERT_EQ(run_image_option(IMAGE_OPTION_STRAIGHTEN), ImageResult::MODE);
  EXPECT_EQ(g_drawing_page.pending_code, PAGE_PENDING_STRAIGHTEN);
  // Nearly upright: 100 pixels up and 3 to the left, 91.72 degrees.
  typist_drag(300, 350, 297, 250);
  typist_key(VK_RETURN);
  g_drawing_page.pending_code = 0;  // the page took it as its event
  EventCode key = 1;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_STRAIGHTEN, &key), ImageResult::SHORT_PASS);
  EXPECT_EQ(key, 0);
  const double line = std::atan2(100.0, -3.0) * 180.0 / 3.14159265358979323846;
  EXPECT_NEAR(g_value_bar.value[0], line, 0.01);
  int width = 0, height = 0;
  turned_size(line - 90.0, 200, 100, &width, &height);
  EXPECT_EQ(g_image_record.image.image->width, width);
  EXPECT_EQ(g_image_record.image.image->height, height);
  EXPECT_EQ(g_drawing_page.pending_code, 0);  // ended for good
  EXPECT_EQ(g_drawing_page.extents_request, 1);
  EXPECT_EQ(g_background_image.work.image, nullptr);
}

TEST_F(ImageOptionsTest, ATypedAngleIsStraightenedAndOneOnAnAxisIsAskedForAgain) {
  struct Case {
    const char* typed;
    double turn;  // degrees the image is turned by
  };
  const Case cases[] = {{"92", -2.0}, {"44", -44.0}, {"-3", 3.0}, {"178", 2.0}};
  for (const Case& c : cases) {
    reset_background_image();
    load_picture(24, 200, 100);
    start_typist();
    run_image_option(IMAGE_OPTION_STRAIGHTEN);
    // A line on the axis first: no turn, the line is asked for again.
    typist_text("90");
    typist_key(VK_RETURN);
    typist_key(VK_RETURN);
    typist_text(c.typed);
    typist_key(VK_RETURN);
    typist_key(VK_RETURN);
    EventCode key = 0;
    EXPECT_EQ(image_mode_step(PAGE_PENDING_STRAIGHTEN, &key), ImageResult::SHORT_PASS) << c.typed;
    int width = 0, height = 0;
    turned_size(c.turn, 200, 100, &width, &height);
    EXPECT_EQ(g_image_record.image.image->width, width) << c.typed;
    EXPECT_EQ(g_image_record.image.image->height, height) << c.typed;
  }
}

TEST_F(ImageOptionsTest, AZoomKeyLeavesStraighteningForThePageAndEscLeavesTheImageAsItWas) {
  load_picture(24, 200, 100);
  run_image_option(IMAGE_OPTION_STRAIGHTEN);
  typist_drag(300, 350, 297, 250);
  typist_text("+");
  EventCode key = 0;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_STRAIGHTEN, &key), ImageResult::MODE);
  EXPECT_EQ(key, KEY_PGUP);  // zoom in, as PgUp
  EXPECT_EQ(g_drawing_page.pending_code, PAGE_PENDING_STRAIGHTEN);  // back after the zoom
  EXPECT_EQ(g_background_image.work.image, nullptr);
  // The mode again: Esc, and nothing was turned.
  typist_key(VK_ESCAPE);
  g_drawing_page.pending_code = 0;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_STRAIGHTEN, &key), ImageResult::SHORT_PASS);
  EXPECT_EQ(g_drawing_page.pending_code, 0);
  EXPECT_EQ(g_image_record.image.image->width, 200);
  EXPECT_EQ(g_image_record.image.image->bits, 24);
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
}

TEST_F(ImageOptionsTest, FadingByKeysKeepsTheResultOnEnter) {
  load_picture(24);
  ASSERT_EQ(run_image_option(IMAGE_OPTION_FAINTER), ImageResult::MODE);
  EXPECT_EQ(g_drawing_page.pending_code, PAGE_PENDING_FAINTNESS);
  typist_key(VK_UP);     // 1
  typist_key(VK_PRIOR);  // 11
  typist_key(VK_DOWN);   // 10
  typist_key(VK_PRIOR);  // 20
  typist_key(VK_RETURN);
  g_drawing_page.pending_code = 0;
  EventCode key = 1;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_FAINTNESS, &key), ImageResult::SHORT_PASS);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(g_image_faintness.percent, 20);
  // Each channel c: (c * 80 + 50) / 100 + 51.
  EXPECT_EQ(pixel(0, 0), 0xFF3333u);
  EXPECT_EQ(pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(g_background_image.work.image, nullptr);
  EXPECT_EQ(g_background_image.faint_copy.image, nullptr);
  EXPECT_EQ(g_drawing_page.pending_code, 0);
}

TEST_F(ImageOptionsTest, FadingAllTheWayIsWhiteAndEscPutsTheImageBack) {
  for (const int bits : {24, 1}) {  // a 1-bit image is faded in grey, and comes back 1-bit
    reset_background_image();
    load_picture(bits);
    start_typist();
    const uint32_t corner = pixel(0, 0);
    run_image_option(IMAGE_OPTION_FAINTER);
    typist_text("100");  // typed into the faintness field
    typist_key(VK_RETURN);
    // While the mode runs the image shown is white; Esc then brings it back.
    uint32_t shown = 0;
    g_typist.steps.push_back([&] {
      shown = pixel(0, 0);
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    EventCode key = 0;
    EXPECT_EQ(image_mode_step(PAGE_PENDING_FAINTNESS, &key), ImageResult::SHORT_PASS) << bits;
    EXPECT_EQ(shown, 0xFFFFFFu) << bits;
    EXPECT_EQ(g_image_faintness.percent, 100) << bits;
    EXPECT_EQ(g_image_record.image.image->bits, bits);
    EXPECT_EQ(pixel(0, 0), corner) << bits;
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFu) << bits;
    EXPECT_EQ(g_background_image.faint_copy.image, nullptr) << bits;
    EXPECT_EQ(g_image_faintness.original.image, nullptr) << bits;
  }
}

TEST_F(ImageOptionsTest, TheScreenShowsTheImageFadingWhileTheModeRuns) {
  load_picture(24, 200, 100);
  run_image_option(IMAGE_OPTION_NEGATIVE);  // black, but for a corner
  // Two by one inches with its lower-left corner at (5, 20): 20 x 10 pixels at 10 a unit.
  g_job_settings.units = JOB_UNITS_INCH;
  g_image_record.origin_x = 5.0f;
  g_image_record.origin_y = 20.0f;
  int x = 0, y = 0;
  world_to_screen(PointF{6.0f, 20.5f}, &x, &y);  // the middle of the image, on the area
  y += g_view.origin_y;                           // and on the canvas
  run_image_option(IMAGE_OPTION_FAINTER);
  typist_text("50");
  typist_key(VK_RETURN);
  uint32_t shown = 0;
  g_typist.steps.push_back([&] {
    shown = canvas_get_pixel(*drawing_canvas(), x, y) & 0xFFFFFFu;
    headless_inject_keystroke(VK_RETURN, 0);
  });
  EventCode key = 0;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_FAINTNESS, &key), ImageResult::SHORT_PASS);
  EXPECT_EQ(shown, 0x808080u);  // black half faint: 128 on every machine
  EXPECT_EQ(pixel(100, 50), 0x808080u);
}

TEST_F(ImageOptionsTest, AZoomKeyLeavesFadingForThePageWhichComesBackToIt) {
  load_picture(1);  // a 1-bit image is faded in grey
  run_image_option(IMAGE_OPTION_FAINTER);
  typist_key(VK_PRIOR);  // 10
  typist_text("-");
  EventCode key = 0;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_FAINTNESS, &key), ImageResult::MODE);
  EXPECT_EQ(key, KEY_PGDN);  // zoom out, as PgDn
  EXPECT_EQ(g_drawing_page.pending_code, PAGE_PENDING_FAINTNESS);
  EXPECT_NE(g_background_image.faint_copy.image, nullptr);  // the fading goes on
  EXPECT_EQ(g_image_record.image.image->bits, 8);
  EXPECT_EQ(pixel(0, 0), 0x1A1A1Au);  // black, 10 % faint
  // The Zoom field's up arrow zooms in, as '+' does.
  const ScreenControl& zoom_up = g_value_bar.table[6];
  ASSERT_EQ(zoom_up.id, 6);
  typist_move(zoom_up.x + 2, zoom_up.y + 2);
  typist_click(zoom_up.x + 2, zoom_up.y + 2);
  g_drawing_page.pending_code = 0;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_FAINTNESS, &key), ImageResult::MODE);
  EXPECT_EQ(key, KEY_PGUP);
  typist_key(VK_PRIOR);  // 20
  typist_key(VK_RETURN);
  g_drawing_page.pending_code = 0;
  EXPECT_EQ(image_mode_step(PAGE_PENDING_FAINTNESS, &key), ImageResult::SHORT_PASS);
  EXPECT_EQ(pixel(0, 0), 0x333333u);
  EXPECT_EQ(g_drawing_page.pending_code, 0);
}

TEST_F(ImageOptionsTest, WorkOnTheRowsStopsForAKeyOrPressAndShowsOnATick) {
  struct Case {
    EventCode waiting;
    ImageWorkCheck check;
    bool kept;  // the code is still there for the mode to read
  };
  const Case cases[] = {
      {0, ImageWorkCheck::GO_ON, false},
      {KEY_ESC, ImageWorkCheck::STOP, true},
      {'+', ImageWorkCheck::STOP, true},
      {EVENT_LEFT_DOWN, ImageWorkCheck::STOP, true},
      {EVENT_TICK, ImageWorkCheck::SHOW, false},
      {EVENT_LEFT_UP, ImageWorkCheck::GO_ON, false},
  };
  for (const Case& c : cases) {
    flush_input();
    if (c.waiting != 0) push_input_code(c.waiting);
    EXPECT_EQ(check_input_during_image_work(), c.check) << c.waiting;
    EXPECT_EQ(poll_input_code(EVENT_PEEK_LIMIT), c.kept ? c.waiting : 0) << c.waiting;
  }
}

TEST_F(ImageOptionsTest, MovingWithAFrameSaysTheCommandIsNotHereAndLeavesTheImage) {
  load_picture(24);
  const float x = g_image_record.origin_x, y = g_image_record.origin_y;
  typist_key(VK_RETURN);
  EXPECT_EQ(run_image_option(IMAGE_OPTION_MOVE), ImageResult::SHORT_PASS);
  EXPECT_NE(std::string(g_message_box.last_text).find("does not have that command"), std::string::npos);
  EXPECT_EQ(g_image_record.origin_x, x);
  EXPECT_EQ(g_image_record.origin_y, y);
}

}  // namespace
