#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "tests/screen/headless_form_fixture.h"
#include "ui/text_window.h"

namespace {

class MainFormTest : public HeadlessFormFixture {
 protected:
  void SetUp() override {
    HeadlessFormFixture::SetUp();
    reset_display();
    reset_window_layer();
    g_display.current.cell_width = 8;
    g_display.current.cell_height = 16;
    g_interface = InterfaceSettings();
    create_main_form();
    g_form.caption_hidden_count = 0;  // the pages show the caption
  }

  void TearDown() override {
    destroy_main_form();
    HeadlessFormFixture::TearDown();
  }

  // Hands the injected events to the form.
  static void pump() { pump_messages(); }

  // The window becomes active and the pointer is captured at (x, y) by a move.
  static void activate_and_capture(int x, int y) {
    install_main_window_proc();
    headless_inject_focus(true);
    headless_inject_mouse_move(x, y);
    pump();
    drain();
  }
};

// ---- Resize -------------------------------------------------------------------------------------

// A key typed before the resize is for the window that takes the resize: it stays queued.
TEST_F(MainFormTest, ResizeTakesTheOwnSizeAndKeepsTypeAhead) {
  headless_inject_mouse_move(123, 45);
  pump();
  push_input_code('a');
  headless_inject_resize(900, 700);
  pump();
  EXPECT_EQ(window_surface()->width, 900);
  EXPECT_EQ(g_interface.display_choice, DISPLAY_CHOICE_OWN_SIZE);
  EXPECT_EQ(g_interface.client_width, 900);
  EXPECT_EQ(g_interface.client_height, 700);
  // The window repaints after a resize, so the pending resize has seen its paint.
  EXPECT_EQ(g_form.resize_pending, RESIZE_PAINTED);
  EXPECT_EQ(g_form.redraw_level, REDRAW_LEVEL_FORM_PAINT);
  EXPECT_EQ(drain(), std::vector<int>{'a'});
  EXPECT_EQ(g_pointer.drawn_x, 123);
  EXPECT_EQ(g_pointer.wanted_y, 45);
  EXPECT_EQ(g_pointer.reference_x, 123);
}

// A resize is no motion of the hand: the pointer the user sees stays where it stands (in the new
// client area), wherever the system cursor is, and the hand's next motion moves it by that
// motion alone. A pan holds the cursor in a box beside the pointer; where the system will not
// move its cursor, a program's glide leaves the cursor behind.
TEST_F(MainFormTest, AResizeLeavesACapturedPointerWhereItStands) {
  struct Case {
    const char* name;
    bool relative;        // a pan holds the cursor in its box
    int glide_x, glide_y;  // where the program glides the pointer with warps refused (-1: none)
    int width, height;     // the new size
    int stays_x, stays_y;  // where the pointer then stands
  };
  const Case cases[] = {
      {"a pan, the cursor beside the pointer", true, -1, -1, 900, 700, 300, 200},
      {"a list's row the program glided to", false, 420, 330, 1000, 750, 420, 330},
      {"the window shrinks past the pointer", false, 760, 560, 640, 480, 639, 479},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    activate_and_capture(300, 200);
    ASSERT_FALSE(g_pointer.released);
    // The capture's first readings, which start from the pointer, are behind it.
    for (int k = 0; k < 2; ++k) {
      int dx = 0, dy = 0;
      mouse_delta(&dx, &dy);
    }
    if (c.relative) {
      g_pointer.relative_mode = POINTER_RELATIVE_ON;
      // The hand's motion the pan has read already.
      headless_inject_mouse_move(312, 207);
      pump();
      int dx = 0, dy = 0;
      mouse_delta(&dx, &dy);
      drain();
    }
    if (c.glide_x >= 0) {
      headless_refuse_warps(true);
      glide_pointer(c.glide_x, c.glide_y);
      ASSERT_EQ(g_pointer.wanted_x, c.glide_x);
    }
    show_pointer();
    headless_inject_resize(c.width, c.height);
    pump();
    drain();
    move_pointer();
    EXPECT_EQ(g_pointer.wanted_x, c.stays_x);
    EXPECT_EQ(g_pointer.wanted_y, c.stays_y);
    EXPECT_EQ(g_pointer.drawn_x, c.stays_x);
    EXPECT_EQ(g_pointer.drawn_y, c.stays_y);
    // The hand's next motion is all the pointer or the pan reads.
    int x = 0, y = 0;
    cursor_get_position(&x, &y);
    headless_inject_mouse_move(x - 4, y + 3);
    pump();
    drain();
    int dx = 0, dy = 0;
    ASSERT_EQ(mouse_delta(&dx, &dy), 1);
    EXPECT_EQ(dx, -4);
    EXPECT_EQ(dy, 3);
    headless_refuse_warps(false);
    destroy_main_form();
  }
}

TEST_F(MainFormTest, ResizeBelowTheMinimumSnapsBack) {
  headless_inject_resize(500, 300);
  pump();
  EXPECT_EQ(window_surface()->width, FORM_MIN_CLIENT_WIDTH);
  EXPECT_EQ(window_surface()->height, FORM_MIN_CLIENT_HEIGHT);
  EXPECT_EQ(g_interface.client_width, FORM_MIN_CLIENT_WIDTH);
  EXPECT_EQ(g_interface.client_height, FORM_MIN_CLIENT_HEIGHT);
  EXPECT_EQ(g_interface.display_choice, DISPLAY_CHOICE_OWN_SIZE);
}

TEST_F(MainFormTest, ResizeIsRefusedOrIgnoredInItsStates) {
  struct Case {
    const char* name;
    int caption_hidden;
    int8_t idle_state;
    uint8_t resize_pending;
    int width_after;      // framebuffer width after the user's 900 x 700
    uint8_t choice_after;
  };
  const Case cases[] = {
      {"caption hidden: refused", 1, 0, RESIZE_NONE, 800, 7},
      {"program resizing: taken but not handled", 1, 0, RESIZE_BY_PROGRAM, 900, 7},
      {"before the page loop: taken but not handled", 1, 1, RESIZE_NONE, 900, 7},
      {"pages shown: handled", 0, 0, RESIZE_NONE, 900, DISPLAY_CHOICE_OWN_SIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    g_form.caption_hidden_count = c.caption_hidden;
    g_form.idle_state = c.idle_state;
    g_form.resize_pending = c.resize_pending;
    headless_inject_resize(900, 700);
    pump();
    EXPECT_EQ(window_surface()->width, c.width_after);
    EXPECT_EQ(g_interface.display_choice, c.choice_after);
  }
}

// ---- Activation ---------------------------------------------------------------------------------

TEST_F(MainFormTest, ActivationAsksForARedraw) {
  headless_advance_clock(1234);
  headless_inject_focus(true);
  pump();
  EXPECT_EQ(drain(), std::vector<int>{EVENT_REDRAW});
  EXPECT_TRUE(g_form.active);
  EXPECT_TRUE(g_form.repaint_wanted);
  EXPECT_EQ(g_form.activation_time_ms, 1234u);
}

TEST_F(MainFormTest, DeactivationReleasesThePointer) {
  activate_and_capture(100, 100);
  ASSERT_FALSE(g_pointer.released);
  ASSERT_FALSE(headless_cursor_visible());
  g_pointer.relative_mode = POINTER_RELATIVE_DRAG;
  headless_inject_focus(false);
  pump();
  EXPECT_FALSE(g_form.active);
  EXPECT_TRUE(g_pointer.released);
  EXPECT_EQ(g_pointer.relative_mode, POINTER_RELATIVE_OFF);
  EXPECT_TRUE(headless_cursor_visible());
  EXPECT_EQ(drain(), std::vector<int>{});
}

TEST_F(MainFormTest, ReactivationAfterTheProgramsMinimiseTakesThePointerBackInside) {
  struct Case {
    int cursor_x;
    bool captured;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {300, true, {EVENT_POINTER_MOVE, EVENT_REDRAW}},
      {-50, false, {EVENT_REDRAW}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_x);
    SetUp();
    activate_and_capture(100, 100);
    // Alt+'/' lets go and minimises.
    headless_inject_key_down(VK_MENU, WINDOW_MOD_ALT);
    headless_inject_key_down(VK_OEM_2, WINDOW_MOD_ALT);
    pump();
    EXPECT_TRUE(headless_window_minimised());
    EXPECT_TRUE(g_form.minimised_by_program);
    EXPECT_TRUE(g_pointer.released);
    drain();

    restore_window_proc();  // the cursor wanders about while the window is away
    headless_inject_mouse_move(c.cursor_x, 200);
    pump();
    headless_inject_focus(true);
    pump();
    EXPECT_EQ(drain(), c.codes);
    EXPECT_FALSE(g_form.minimised_by_program);
    EXPECT_EQ(g_pointer.released, !c.captured);
    if (!c.captured) {
      EXPECT_EQ(g_pointer.drawn_x, -32);
    }
  }
}

// ---- The program's own moves of the pointer --------------------------------------------------

// The window reports the program's move of the cursor whenever it gets to it, after keys typed
// meanwhile: it posts no motion, so nothing that follows the hand (a list's cursor, a hover)
// acts on it, wherever it comes among the keys. The hand's own motion after it posts one.
TEST_F(MainFormTest, TheProgramsOwnMoveOfThePointerPostsNoMotion) {
  struct Case {
    const char* what;
    int warps;  // the program's moves, each reported after the keys
    bool hand_moves_after;
  };
  for (const Case& c : {Case{"one move", 1, false}, Case{"three moves", 3, false},
                        Case{"a move, then the hand's", 1, true}}) {
    SCOPED_TRACE(c.what);
    activate_and_capture(100, 100);
    headless_inject_text("ab");
    for (int k = 0; k < c.warps; ++k) ASSERT_TRUE(warp_cursor(300 + 10 * k, 200));
    if (c.hand_moves_after) headless_inject_mouse_move(400, 250);
    pump();
    std::vector<int> expected = {'a', 'b'};
    if (c.hand_moves_after) expected.push_back(EVENT_POINTER_MOVE);
    EXPECT_EQ(drain(), expected);
    // The cursor stands where the program's last move, or the hand, put it.
    EXPECT_EQ(g_pointer.cursor_x, c.hand_moves_after ? 400 : 300 + 10 * (c.warps - 1));
  }
}

// The hand leaves the window: the program lets go of the pointer and puts the system cursor where
// its pointer stood, and the window reports that move as a motion inside, at once or after keys
// typed meanwhile. That motion is no hand's coming back: it takes nothing back and posts no
// motion for a list's cursor or a hover to follow. The hand's own motion inside takes the pointer
// back and is posted.
uint32_t g_echo_lag_ms = 0;

TEST_F(MainFormTest, TheProgramsMoveAsItLetsGoOfThePointerTakesNothingBack) {
  for (const uint32_t lag_ms : {0u, 100u}) {
    SCOPED_TRACE("the move reported " + std::to_string(lag_ms) + " ms late, after the keys");
    SetUp();
    activate_and_capture(200, 200);
    g_echo_lag_ms = lag_ms;
    headless_set_echo_lag_hook([] { return g_echo_lag_ms; });
    headless_inject_mouse_move(-5, 300);
    pump();
    ASSERT_TRUE(g_pointer.released);
    headless_inject_text("ab");
    headless_advance_clock(lag_ms);
    pump();
    EXPECT_EQ(drain(), (std::vector<int>{'a', 'b'}));
    EXPECT_TRUE(g_pointer.released);
    EXPECT_TRUE(headless_cursor_visible());
    headless_set_echo_lag_hook(nullptr);
    headless_inject_mouse_move(250, 260);
    pump();
    EXPECT_EQ(drain(), std::vector<int>{EVENT_POINTER_MOVE});
    EXPECT_FALSE(g_pointer.released);
  }
}

// ---- Close --------------------------------------------------------------------------------------

TEST_F(MainFormTest, CloseBoxAndAltF4AskToQuitAndKeepTheWindow) {
  struct Case {
    const char* name;
    bool alt_f4;
    std::vector<int> codes;
  };
  const Case cases[] = {
      // Restoring the minimised window activates it again: a redraw follows.
      {"close box of the minimised window", false, {EVENT_QUIT, EVENT_REDRAW}},
      {"Alt+F4", true, {EVENT_ALT_DOWN, EVENT_QUIT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.alt_f4) {
      headless_inject_key_down(VK_MENU, WINDOW_MOD_ALT);
      headless_inject_key_down(VK_F1 + 3, WINDOW_MOD_ALT);
    } else {
      window_minimise();
      pump();
      headless_inject_close();
    }
    pump();
    EXPECT_EQ(drain(), c.codes);
    EXPECT_TRUE(g_events.quit_requested);
    EXPECT_FALSE(headless_window_minimised());
  }
}

// ---- Mouse --------------------------------------------------------------------------------------

// Vertical motion scrolls a list by rows, so the accumulator is measured against the cell
// height (16 here), not the cell width (8).
TEST_F(MainFormTest, MouseDeltaScrollsOncePerCellHeightOfVerticalMotion) {
  g_pointer.scroll_up_key = 329;
  g_pointer.scroll_down_key = 337;
  activate_and_capture(200, 200);
  int dx, dy;
  mouse_delta(&dx, &dy);  // the two fresh starts of a capture
  mouse_delta(&dx, &dy);
  struct Step {
    int y;
    int moved;
    int dy;
    EventCode scroll;
  };
  const Step steps[] = {
      {210, 1, 10, 0},    // 10 is more than a cell width but less than a cell height
      {220, 1, 10, 337},  // 20 is more than a cell height: one row down
      {220, 0, 0, 0},
      {212, 1, -8, 0},
      {203, 1, -9, 329},  // -17: one row up
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.y);
    g_pointer.pending_scroll_code = 0;
    headless_inject_mouse_move(200, s.y);
    pump();
    EXPECT_EQ(mouse_delta(&dx, &dy), s.moved);
    EXPECT_EQ(dy, s.dy);
    EXPECT_EQ(g_pointer.pending_scroll_code, s.scroll);
  }
}

TEST_F(MainFormTest, WheelNotchesPostThreeScrollCodesEach) {
  activate_and_capture(200, 200);
  headless_inject_wheel(-2);
  pump();
  EXPECT_EQ(drain(), std::vector<int>(6, EVENT_WHEEL_DOWN));
}

TEST_F(MainFormTest, ClickOnAReleasedPointerOnlyTakesItBack) {
  install_main_window_proc();
  headless_inject_focus(true);
  pump();
  drain();
  ASSERT_TRUE(g_pointer.released);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 300, 300);
  pump();
  EXPECT_EQ(drain(), std::vector<int>{EVENT_POINTER_MOVE});
  EXPECT_FALSE(g_pointer.released);
  EXPECT_EQ(g_pointer.button_bits, 0);
  // A double click is two clicks.
  for (int i = 0; i < 2; ++i) {
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 300, 300);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 300, 300);
  }
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, true, 300, 300);
  headless_inject_mouse_button(WINDOW_BUTTON_MIDDLE, true, 300, 300);
  pump();
  EXPECT_EQ(drain(), (std::vector<int>{EVENT_LEFT_DOWN, EVENT_LEFT_UP, EVENT_LEFT_DOWN,
                                       EVENT_LEFT_UP, EVENT_RIGHT_DOWN, EVENT_MIDDLE_DOWN}));
  EXPECT_EQ(g_pointer.button_bits, WINDOW_BUTTON_RIGHT | WINDOW_BUTTON_MIDDLE);
}

// The hand moves to a button, presses and moves on before the program reads any of it: the move
// read before the press brings the pointer where the press was, not where the hand is now, and
// the later motion comes after the press.
TEST_F(MainFormTest, APressReadLateActsWhereTheHandPressed) {
  activate_and_capture(200, 200);
  int dx = 0;
  int dy = 0;
  mouse_delta(&dx, &dy);
  headless_inject_mouse_move(600, 40);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 600, 40);
  headless_inject_mouse_move(900, 500);
  pump();
  ASSERT_EQ(poll_input_code(0), EVENT_POINTER_MOVE);
  mouse_delta(&dx, &dy);
  EXPECT_EQ(dx, 400);
  EXPECT_EQ(dy, -160);
  EXPECT_EQ(poll_input_code(0), EVENT_LEFT_DOWN);
  ASSERT_EQ(poll_input_code(0), EVENT_POINTER_MOVE);
  mouse_delta(&dx, &dy);
  EXPECT_EQ(dx, 300);
  EXPECT_EQ(dy, 460);
}

// A reader that follows every move it reads, as the pages do: the pointer it keeps is (x, y),
// from where the capture put it (the capture's first reading is no motion).
struct FollowingReader {
  int x = 0;
  int y = 0;
  FollowingReader(int at_x, int at_y) : x(at_x), y(at_y) {
    int dx = 0;
    int dy = 0;
    mouse_delta(&dx, &dy);
  }
  EventCode read() {
    const EventCode code = poll_input_code(0);
    int dx = 0;
    int dy = 0;
    if (code == EVENT_POINTER_MOVE && mouse_delta(&dx, &dy) != 0) {
      x += dx;
      y += dy;
    }
    return code;
  }
};

// The README's first job under load: the hand rests on the plate's edge, types e (the item's page
// opens for the item under the pointer) and glides on to the page before the program reads any
// of it. The move read first takes the cursor as it is now, past the edge; the key still acts
// where the hand typed it: the pointer is brought back there first, then goes on with the hand.
TEST_F(MainFormTest, AKeyReadLateActsWhereTheHandTypedIt) {
  activate_and_capture(200, 200);
  FollowingReader reader(200, 200);
  headless_inject_mouse_move(300, 500);
  headless_inject_text("e");
  headless_inject_mouse_move(700, 400);
  pump();
  std::vector<std::pair<EventCode, std::pair<int, int>>> reads;
  while (pending_input_count() > 0) {
    const EventCode code = reader.read();
    if (code != EVENT_POINTER_MOVE) reads.push_back({code, {reader.x, reader.y}});
  }
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].first, 'e');
  EXPECT_EQ(reads[0].second, std::make_pair(300, 500)) << "the key acted where the pointer had gone";
  EXPECT_EQ(reader.x, 700) << "the pointer goes on with the hand after the key";
  EXPECT_EQ(reader.y, 400);
}

// The class of the key above, swept: the hand moves, types and presses in seeded bursts that the
// program reads late, all at once, while a reader now and then lets the motion go unread (a wait
// that lets time pass drops it). Every key and press is read with the pointer where the hand was
// as it typed or pressed it.
TEST_F(MainFormTest, EveryKeyAndPressIsReadWhereTheHandMadeIt) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (seed > 1) {
      TearDown();
      SetUp();
    }
    std::mt19937 random(seed);
    activate_and_capture(400, 300);
    FollowingReader reader(400, 300);
    int hand_x = 400, hand_y = 300;
    std::deque<std::pair<int, int>> places;  // where the hand was at each key or press
    for (int burst = 0; burst < 6; ++burst) {
      const int events = 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < events; ++k) {
        switch (random() % 4) {
          case 0:
          case 1:
            hand_x = 10 + static_cast<int>(random() % 780);
            hand_y = 10 + static_cast<int>(random() % 580);
            headless_inject_mouse_move(hand_x, hand_y);
            break;
          case 2:
            headless_inject_text(std::string(1, static_cast<char>('a' + random() % 26)));
            places.push_back({hand_x, hand_y});
            break;
          default:
            headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, hand_x, hand_y);
            headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, hand_x, hand_y);
            places.push_back({hand_x, hand_y});
            break;
        }
      }
      pump();
      if (random() % 3 == 0) discard_motion_and_ticks();
      while (pending_input_count() > 0) {
        const EventCode code = reader.read();
        const bool key = code >= 'a' && code <= 'z';
        if (!key && code != EVENT_LEFT_DOWN) continue;
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(std::make_pair(reader.x, reader.y), places.front()) << "code " << code;
        places.pop_front();
        if (random() % 3 == 0) discard_motion_and_ticks();
      }
    }
    EXPECT_TRUE(places.empty());
  }
}

// A form opens and glides the pointer into its panel while the hand, typing with no rest, has
// already moved to a field, pressed it and typed its number: the glide pumps those in and puts
// the cursor where the glide ends. The press still acts on the field the hand pressed, and the
// number is typed there, wherever the glide ends.
TEST_F(MainFormTest, APressMadeWhileTheProgramGlidesThePointerActsWhereTheHandPressed) {
  struct Case {
    const char* name;
    int glide_x, glide_y;  // glide_pointer's: a negative x, one the hand's motion does not stop
    int press_x, press_y;
  };
  const Case cases[] = {
      {"a glide into the panel beside the field", -620, 130, 740, 190},
      {"a glide far from the press", -100, 500, 780, 40},
      {"a glide onto the field", -740, 310, 740, 310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    activate_and_capture(380, 150);
    int dx = 0, dy = 0;
    mouse_delta(&dx, &dy);
    // The hand's glide to the field, its click and its number, not yet read by the program.
    for (int k = 1; k <= 4; ++k)
      headless_inject_mouse_move(380 + (c.press_x - 380) * k / 4, 150 + (c.press_y - 150) * k / 4);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, c.press_x, c.press_y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, c.press_x, c.press_y);
    headless_inject_text("7");
    glide_pointer(c.glide_x, c.glide_y);
    // Read as a page reads: the pointer goes by the motion read.
    std::vector<std::pair<EventCode, std::pair<int, int>>> reads;
    for (EventCode code = poll_input_code(0); code != 0; code = poll_input_code(0)) {
      if (code == EVENT_POINTER_MOVE && mouse_delta(&dx, &dy) != 0) {
        g_pointer.wanted_x += dx;
        g_pointer.wanted_y += dy;
      }
      if (code == EVENT_LEFT_DOWN || code == '7')
        reads.push_back({code, {g_pointer.wanted_x, g_pointer.wanted_y}});
    }
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].first, EVENT_LEFT_DOWN);
    EXPECT_EQ(reads[0].second, std::make_pair(c.press_x, c.press_y))
        << "the press acted where the program's glide had put the pointer";
    EXPECT_EQ(reads[1].first, '7');
    EXPECT_EQ(reads[1].second, std::make_pair(c.press_x, c.press_y));
    TearDown();
  }
  SetUp();
}

// The hand moves, presses and lets go before the program reads any of it: each code read finds
// the buttons as they were when the hand made it, though the form has handled them all.
TEST_F(MainFormTest, TheButtonsHeldAreThoseOfTheCodeRead) {
  activate_and_capture(200, 200);
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, true, 200, 200);
  pump();
  ASSERT_EQ(poll_input_code(0), EVENT_RIGHT_DOWN);
  headless_inject_mouse_move(600, 40);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 600, 40);
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, false, 600, 40);
  headless_inject_mouse_move(620, 60);
  pump();
  EXPECT_EQ(g_pointer.button_bits, WINDOW_BUTTON_LEFT);
  const struct {
    int code;
    uint8_t held;
  } reads[] = {{EVENT_POINTER_MOVE, WINDOW_BUTTON_RIGHT},
               {EVENT_LEFT_DOWN, WINDOW_BUTTON_RIGHT | WINDOW_BUTTON_LEFT},
               {EVENT_RIGHT_UP, WINDOW_BUTTON_LEFT},
               {EVENT_POINTER_MOVE, WINDOW_BUTTON_LEFT}};
  // Read as the pages read: a move read is followed, so that the press finds the pointer there.
  FollowingReader reader(200, 200);
  for (const auto& read : reads) {
    SCOPED_TRACE(read.code);
    ASSERT_EQ(reader.read(), read.code);
    EXPECT_EQ(buttons_down_at_read(), read.held);
  }
}

TEST_F(MainFormTest, OwnMinimiseButtonMinimisesOnRelease) {
  activate_and_capture(200, 200);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 790, 5);
  pump();
  g_form.minimise_pending = true;  // the hit test found the minimise button
  EXPECT_FALSE(headless_window_minimised());
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 790, 5);
  pump();
  EXPECT_TRUE(headless_window_minimised());
  EXPECT_TRUE(g_form.minimised_by_program);
  EXPECT_TRUE(g_pointer.released);
  // The press came where the pointer had not been read to go: a move brings it there first.
  EXPECT_EQ(drain(), (std::vector<int>{EVENT_POINTER_MOVE, EVENT_LEFT_DOWN}));
}

TEST_F(MainFormTest, LeavingOverTheFrameReleasesThePointerUnlessDragging) {
  activate_and_capture(200, 200);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 200, 200);
  headless_inject_mouse_move(-5, 200);
  pump();
  EXPECT_FALSE(g_pointer.released);
  EXPECT_EQ(drain(), (std::vector<int>{EVENT_LEFT_DOWN, EVENT_POINTER_MOVE}));
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 200, 200);
  pump();
  // The pointer followed the cursor to the edge; the system cursor is put there and shown.
  g_pointer.wanted_x = 1;
  headless_inject_mouse_move(-5, 200);
  pump();
  EXPECT_TRUE(g_pointer.released);
  int x, y;
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_TRUE(headless_cursor_visible());
}

TEST_F(MainFormTest, RelativeModeKeepsTheCursorNearThePointer) {
  activate_and_capture(200, 200);
  g_pointer.relative_mode = POINTER_RELATIVE_DRAG;
  int dx, dy;
  mouse_delta(&dx, &dy);
  mouse_delta(&dx, &dy);
  headless_inject_mouse_move(300, 200);  // 100 to the right: out of the box
  pump();
  int x, y;
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
  // The jump back is not motion; the 100 pixels are.
  EXPECT_EQ(mouse_delta(&dx, &dy), 1);
  EXPECT_EQ(dx, 100);
  EXPECT_EQ(dy, 0);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 200, 200);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 200, 200);
  pump();
  EXPECT_EQ(g_pointer.relative_mode, POINTER_RELATIVE_OFF);
}

// The hand moves twice out of the box before the program handles either move: the cursor is
// held back once, from where it is, and the motion read is the hand's, not the older move's
// place counted again.
TEST_F(MainFormTest, RelativeModeCountsMovesHandledLateOnce) {
  activate_and_capture(200, 200);
  g_pointer.relative_mode = POINTER_RELATIVE_DRAG;
  int dx, dy;
  mouse_delta(&dx, &dy);
  mouse_delta(&dx, &dy);
  headless_inject_mouse_move(300, 200);
  headless_inject_mouse_move(340, 230);
  pump();
  pump();
  int x, y;
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
  mouse_delta(&dx, &dy);
  EXPECT_EQ(dx, 140);
  EXPECT_EQ(dy, 30);
}

// ---- Keys ---------------------------------------------------------------------------------------

struct Input {
  WindowEventKind kind;
  int key;
  int mods;
};

void inject(const Input& in) {
  switch (in.kind) {
    case WINDOW_EVENT_KEY_DOWN: headless_inject_key_down(in.key, in.mods); break;
    case WINDOW_EVENT_KEY_UP: headless_inject_key_up(in.key, in.mods); break;
    case WINDOW_EVENT_CHAR: headless_inject_text(std::string(1, static_cast<char>(in.key))); break;
    default: break;
  }
}

constexpr WindowEventKind DOWN = WINDOW_EVENT_KEY_DOWN;
constexpr WindowEventKind UP = WINDOW_EVENT_KEY_UP;
constexpr WindowEventKind CHAR = WINDOW_EVENT_CHAR;
constexpr int WINDOW_ALT = WINDOW_MOD_ALT;
constexpr int WINDOW_CTRL = WINDOW_MOD_CTRL;

struct WindowKeyCase {
  const char* name;
  bool window_proc;
  std::vector<Input> inputs;
  std::vector<int> codes;
};

const WindowKeyCase WINDOW_KEY_CASES[] = {
    {"Alt alone", false, {{DOWN, VK_MENU, WINDOW_ALT}, {UP, VK_MENU, 0}}, {EVENT_ALT_DOWN, EVENT_ALT_UP}},
    // The keyboard also types the character 'A' after Alt's release; that copy is dropped.
    {"Alt + keypad 6 5 is character 65",
     false,
     {{DOWN, VK_MENU, WINDOW_ALT},
      {DOWN, VK_NUMPAD0 + 6, WINDOW_ALT},
      {UP, VK_NUMPAD0 + 6, WINDOW_ALT},
      {DOWN, VK_NUMPAD0 + 5, WINDOW_ALT},
      {UP, VK_NUMPAD0 + 5, WINDOW_ALT},
      {UP, VK_MENU, 0}},
     {EVENT_ALT_DOWN, EVENT_ALT_UP, EVENT_ALT_KEYPAD_BASE + 65}},
    {"Alt + comma is the system menu key",
     false,
     {{DOWN, VK_MENU, WINDOW_ALT}, {DOWN, VK_OEM_COMMA, WINDOW_ALT}, {UP, VK_OEM_COMMA, WINDOW_ALT}, {UP, VK_MENU, 0}},
     {EVENT_ALT_DOWN, EVENT_ALT_COMMA, EVENT_ALT_UP}},
    {"Alt + period", false, {{DOWN, VK_MENU, WINDOW_ALT}, {DOWN, VK_OEM_PERIOD, WINDOW_ALT}},
     {EVENT_ALT_DOWN, EVENT_ALT_PERIOD}},
    {"Alt + letter", false, {{DOWN, VK_MENU, WINDOW_ALT}, {DOWN, 'A', WINDOW_ALT}}, {EVENT_ALT_DOWN, 286}},
    {"Ctrl + Alt", false, {{DOWN, VK_CONTROL, WINDOW_CTRL}, {DOWN, VK_MENU, WINDOW_CTRL | WINDOW_ALT}},
     {EVENT_CTRL_DOWN, EVENT_ALT_DOWN}},
    {"F10", false, {{DOWN, VK_F1 + 9, 0}}, {KEY_F1 + 9}},
    {"typed character", false, {{CHAR, 'x', 0}}, {'x'}},
    {"Enter", false, {{DOWN, VK_RETURN, 0}}, {KEY_ENTER}},
    {"Tab before the page loop", false, {{DOWN, VK_TAB, 0}}, {}},
    {"Tab while the page loop runs", true, {{DOWN, VK_TAB, 0}}, {KEY_TAB}},
    {"Ctrl + Tab", true, {{DOWN, VK_CONTROL, WINDOW_CTRL}, {DOWN, VK_TAB, WINDOW_CTRL}},
     {EVENT_CTRL_DOWN, KEY_F1}},
    // A window can lose a modifier's release or make up a press: a key is read with the
    // modifiers its own event says were held when it was pressed.
    {"Ctrl's release lost: the keys after Ctrl + G are their own",
     false,
     {{DOWN, VK_CONTROL, WINDOW_CTRL},
      {DOWN, 'G', WINDOW_CTRL},
      {UP, 'G', WINDOW_CTRL},
      {DOWN, '6', 0},
      {CHAR, '6', 0},
      {UP, '6', 0},
      {DOWN, VK_RETURN, 0},
      {DOWN, VK_END, 0}},
     {EVENT_CTRL_DOWN, KEY_CTRL_BASE + 'G', EVENT_CTRL_UP, '6', KEY_ENTER, KEY_END}},
    {"Ctrl's press lost: Ctrl + S is still Ctrl + S", false, {{DOWN, 'S', WINDOW_CTRL}},
     {EVENT_CTRL_DOWN, KEY_CTRL_BASE + 'S'}},
    {"Ctrl's release lost before a system key", false,
     {{DOWN, VK_CONTROL, WINDOW_CTRL}, {DOWN, VK_F1 + 9, 0}},
     {EVENT_CTRL_DOWN, EVENT_CTRL_UP, KEY_F1 + 9}},
    {"Alt's release lost: the next letter is typed", false,
     {{DOWN, VK_MENU, WINDOW_ALT}, {DOWN, 'A', WINDOW_ALT}, {DOWN, 'B', 0}, {CHAR, 'b', 0}},
     {EVENT_ALT_DOWN, 286, EVENT_ALT_UP, 'b'}},
    {"Shift's release lost: Ctrl + Tab without it", true,
     {{DOWN, VK_SHIFT, WINDOW_MOD_SHIFT},
      {DOWN, VK_CONTROL, WINDOW_MOD_SHIFT | WINDOW_CTRL},
      {DOWN, VK_TAB, WINDOW_CTRL}},
     {EVENT_CTRL_DOWN, KEY_F1}},
};

TEST_F(MainFormTest, KeysReachTheQueue) {
  for (const WindowKeyCase& c : WINDOW_KEY_CASES) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.window_proc) install_main_window_proc();
    for (const Input& in : c.inputs) inject(in);
    pump();
    EXPECT_EQ(drain(), c.codes);
  }
}

// A click is read with the modifiers its own event says were held, as a key is, through the same
// one rule: after the window lost Ctrl's release a click is no Ctrl+click, and a click whose own
// event holds Ctrl is one though the window lost Ctrl's press.
TEST_F(MainFormTest, AClicksModifiersAreThoseOfItsOwnEvent) {
  struct Case {
    const char* name;
    bool ctrl_went_down;  // Ctrl's press reached the window before the click
    int click_mods;       // the click's own event's
    std::vector<int> codes;
    uint8_t held_at_press;
  };
  const Case cases[] = {
      {"Ctrl's release lost", true, 0,
       {EVENT_CTRL_DOWN, EVENT_CTRL_UP, EVENT_LEFT_DOWN, EVENT_LEFT_UP}, 0},
      {"Ctrl's press lost", false, WINDOW_MOD_CTRL,
       {EVENT_CTRL_DOWN, EVENT_LEFT_DOWN, EVENT_LEFT_UP}, MODIFIER_CTRL},
      {"Ctrl held throughout", true, WINDOW_MOD_CTRL,
       {EVENT_CTRL_DOWN, EVENT_LEFT_DOWN, EVENT_LEFT_UP}, MODIFIER_CTRL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    activate_and_capture(200, 200);
    if (c.ctrl_went_down) headless_inject_key_down(VK_CONTROL, WINDOW_MOD_CTRL);
    headless_inject_mouse_button_with_mods(WINDOW_BUTTON_LEFT, true, 200, 200, c.click_mods);
    headless_inject_mouse_button_with_mods(WINDOW_BUTTON_LEFT, false, 200, 200, c.click_mods);
    pump();
    std::vector<int> codes;
    uint8_t held_at_press = 0xFF;
    for (EventCode code = poll_input_code(0); code != 0; code = poll_input_code(0)) {
      if (code == EVENT_POINTER_MOVE) continue;
      codes.push_back(code);
      if (code == EVENT_LEFT_DOWN) held_at_press = g_events.last_modifiers;
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(held_at_press, c.held_at_press);
    TearDown();
  }
  SetUp();
}

// A burst typed faster than the program reads (a long text pasted by a typist's tool, keys typed
// ahead of a slow page) is more than the queue holds: the rest waits in the window's own queue
// and comes in its order as the program reads, none refused.
TEST_F(MainFormTest, ABurstLongerThanTheQueueReachesTheProgramWholeAndInOrder) {
  activate_and_capture(100, 100);
  std::string typed;
  for (int k = 0; k < 3 * EVENT_RING_SIZE; ++k) typed += static_cast<char>('a' + k % 26);
  headless_inject_text(typed);
  std::string read;
  for (int idle = 0; idle < 10 && read.size() < typed.size();) {
    const EventCode code = poll_input_code(0);  // an empty queue pumps
    if (code == 0) ++idle;
    else if (code >= 'a' && code <= 'z') read += static_cast<char>(code);
  }
  EXPECT_EQ(read, typed);
  EXPECT_EQ(g_events.refused_codes, 0u);
}

// ---- System dialogs -----------------------------------------------------------------------------

TEST_F(MainFormTest, SuspendedInputIsIgnoredAndResumeStartsClean) {
  activate_and_capture(200, 200);
  suspend_input();
  EXPECT_TRUE(headless_cursor_visible());
  headless_inject_key_down(VK_ESCAPE, 0);
  headless_inject_text("a");
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 250, 250);
  headless_inject_mouse_move(260, 260);
  pump();
  EXPECT_EQ(drain(), std::vector<int>{});
  g_events.modifiers = MODIFIER_CTRL;
  const uint8_t level = g_form.redraw_level;
  resume_input();
  EXPECT_FALSE(g_form.input_suspended);
  EXPECT_FALSE(g_pointer.released);
  EXPECT_FALSE(headless_cursor_visible());
  EXPECT_EQ(g_events.modifiers, 0);
  EXPECT_EQ(g_form.redraw_level, level + 1);
  EXPECT_EQ(drain(), std::vector<int>{});
}

}  // namespace
