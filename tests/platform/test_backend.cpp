// The headless window backend and the message pump, driven the way UI tests drive the program.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/run_signals.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "tests/support/test_folder.h"

namespace {

using namespace std::string_literals;

// Tests put input and virtual time into the headless backend, then let the pump carry them to the
// handlers below, which do nothing but record. Events gather here in the order of delivery, and
// ticks of the timer are counted in g_ticks. Both are globals because the pump is given plain
// functions, so SetUp has to clear them or one test would count what an earlier one left. Nothing
// arrives until a test pumps or waits: injecting input or moving the clock alone leaves both as
// they were.
std::vector<WindowEvent> g_seen;
int g_ticks = 0;

// Keeps a copy, so a test can look at the event after the pump has returned.
void record_event(const WindowEvent& event) { g_seen.push_back(event); }
void count_tick() { ++g_ticks; }

class Backend : public ::testing::Test {
 protected:
  // Resetting comes first, since a test counts from a clock at 0 and an empty queue, and the
  // handlers go in last, onto the pump just reset. The keypad test also calls this in the middle
  // of its body to begin each case afresh, so it must stay fit to run more than once in a test.
  void SetUp() override {
    reset_headless();
    reset_pump();
    g_seen.clear();
    g_ticks = 0;
    std::string error;
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // window that did not open.
    ASSERT_TRUE(window_open(640, 480, "Test", &error));
    pump_set_event_handler(record_event);
    pump_set_timer_handler(count_tick);
  }
};

// ---- timer ----

TEST_F(Backend, TimerFiresOncePerIntervalOfVirtualTime) {
  // The interval is 55 ms unless a test sets another, so 550 ms is ten whole intervals. A single
  // pump delivers all ten, one call of the handler for each.
  pump_start_timer();
  headless_advance_clock(550);
  pump_messages();
  EXPECT_EQ(g_ticks, 10);
  pump_messages();
  EXPECT_EQ(g_ticks, 10) << "no tick is fired twice";
}

TEST_F(Backend, TimerCarriesTheRemainderOfAnInterval) {
  // Every step is pumped at once, so the running total shows whether the part of an interval left
  // over is kept. The clock stands at 54, 55, 109, 165, 219, 220 and 220 ms: ticks fall due at 55,
  // 110, 165 and 220. A timer that began a new interval at each pump would miss the one at 55.
  struct Step {
    uint32_t advance_ms;
    int ticks_after;
  };
  // 54 ms after a whole tick is short of the next; 110 ms after it gives two more.
  const Step steps[] = {{54, 0}, {1, 1}, {54, 1}, {56, 3}, {54, 3}, {1, 4}, {0, 4}};
  pump_start_timer();
  uint32_t now = 0;
  for (const Step& step : steps) {
    headless_advance_clock(step.advance_ms);
    now += step.advance_ms;
    pump_messages();
    EXPECT_EQ(g_ticks, step.ticks_after) << "at " << now << " ms";
  }
}

TEST_F(Backend, TimerDropsTicksBeyondASecondLateButKeepsItsPhase) {
  pump_start_timer();
  // 181 intervals of 55 ms end at 9955 ms, so the next tick is due at 10010 ms. Dropping the late
  // ones must not move that: 9 ms more gives 10009 and no tick, and one further millisecond gives
  // the tick.
  headless_advance_clock(10000);  // 181 whole intervals, 45 ms into the next
  pump_messages();
  EXPECT_EQ(g_ticks, PUMP_MAX_LATE_TICKS);
  headless_advance_clock(9);
  pump_messages();
  EXPECT_EQ(g_ticks, PUMP_MAX_LATE_TICKS);
  headless_advance_clock(1);
  pump_messages();
  EXPECT_EQ(g_ticks, PUMP_MAX_LATE_TICKS + 1);
}

TEST_F(Backend, StoppedTimerFiresNothingAndIntervalCanChange) {
  pump_start_timer();
  pump_stop_timer();
  headless_advance_clock(1000);
  pump_messages();
  EXPECT_EQ(g_ticks, 0);

  // The timer starts at 1000 ms of virtual time here, and its intervals count from the start: 550
  // ms at 100 ms each give five ticks. The second spent with the timer stopped adds none.
  pump_set_timer_interval(100);
  pump_start_timer();
  headless_advance_clock(550);
  pump_messages();
  EXPECT_EQ(g_ticks, 5);
}

// Counted apart from g_ticks because this handler takes the place of count_tick for its test.
int g_nested_ticks = 0;
void tick_that_pumps() {
  ++g_nested_ticks;
  pump_messages();  // as a timer handler does when it flushes the program's queue
}

// Ten ticks are due when the handler first pumps. Were ticks fired from the inner pump as well,
// the handler would enter itself again before its first call had ended. The total stays at ten,
// and the key is delivered once although several pumps run, both inner and outer.
TEST_F(Backend, PumpingInsideTheTimerHandlerDeliversEventsButNoNestedTicks) {
  g_nested_ticks = 0;
  pump_set_timer_handler(tick_that_pumps);
  pump_start_timer();
  headless_advance_clock(550);
  headless_inject_key_down('A', 0);
  pump_messages();
  EXPECT_EQ(g_nested_ticks, 10);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].key, 'A');
}

// ---- waiting ----

TEST_F(Backend, WaitWithNothingPendingLandsOnTheNextTick) {
  pump_start_timer();
  headless_advance_clock(20);
  // A timeout of -1 sets no limit, so the tick ends the wait. The clock stands at 20 ms and moves
  // by the 35 ms that remain, to 55, not by a whole interval. The result is 1 when something was
  // delivered, and a tick counts as that.
  EXPECT_EQ(pump_wait(-1), 1);
  EXPECT_EQ(g_ticks, 1);
  EXPECT_EQ(clock_now_ms(), 55u);
  pump_wait(-1);
  EXPECT_EQ(g_ticks, 2);
  EXPECT_EQ(clock_now_ms(), 110u);
}

// Input already in the queue is to be handed over before any sleep. The timer runs here, so a wait
// that slept first would show itself by a clock at 55 and a tick.
TEST_F(Backend, WaitReturnsPendingEventsWithoutMovingTheClock) {
  pump_start_timer();
  headless_inject_text("x");
  EXPECT_EQ(pump_wait(-1), 1);
  EXPECT_EQ(clock_now_ms(), 0u);
  EXPECT_EQ(g_ticks, 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].ch, 'x');
}

// With no timer and no input, the timeout alone can end the wait. The result 0 tells the caller
// that nothing was delivered.
TEST_F(Backend, WaitWithoutTimerStopsAtItsTimeout) {
  EXPECT_EQ(pump_wait(200), 0);
  EXPECT_EQ(clock_now_ms(), 200u);
}

TEST_F(Backend, ProgramWaitingForInputThatNeverComesAbortsInsteadOfHanging) {
  // The threadsafe style runs the test again from its start in a new process, up to the death
  // statement, so the child has its own window and clock.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The limit is counted in virtual time, so a minute of it costs the test next to nothing. Timer
  // ticks do not count as input, or the loop below would run for ever.
  headless_set_idle_limit(60 * 1000);
  pump_start_timer();
  EXPECT_DEATH(
      {
        for (;;) pump_wait(-1);
      },
      "waited .* virtual time");
}

// ---- a signal to end ----

bool refuse_every_event() { return false; }

TEST_F(Backend, ASignalToEndReachesTheHandlerOnceAheadOfTheEventsAndPastTheGate) {
  // The key goes in first, yet the stop must come out ahead of it. The gate holds back the key
  // alone, so the first pump delivers one event and leaves one pending; with the gate gone, the
  // second delivers the key and does not repeat the stop.
  headless_inject_key_down('A', 0);
  pump_set_event_gate(refuse_every_event);  // the program's queue is full
  set_stop_signal_taken(SIGTERM);
  pump_messages();
  EXPECT_EQ(g_seen.size(), 1u) << "the stop does not wait for the gate";
  EXPECT_EQ(headless_pending_events(), 1) << "the key does";
  pump_set_event_gate(nullptr);
  pump_messages();
  // The noted signal is state of the whole process. It is cleared before the ASSERT below, which
  // leaves the test at once when it fails and would carry the signal into later tests.
  set_stop_signal_taken(0);
  ASSERT_EQ(g_seen.size(), 2u) << "one stop, then the key";
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_STOP);
  EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_KEY_DOWN);
}

// The first SIGTERM is only noted, for the program's own way out; a second ends it at once.
TEST_F(Backend, TheFirstSignalIsTakenAndASecondEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The two exit codes tell the failures apart: 1 if the first signal was not noted, 2 if the
  // process outlived the second. Neither passes, since the child has to die of SIGTERM itself.
  EXPECT_EXIT(
      {
        take_stop_signals();
        raise(SIGTERM);
        if (stop_signal_taken() != SIGTERM) std::_Exit(1);
        raise(SIGTERM);
        std::_Exit(2);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A program still pumping long after the stop, in time or in pumps (a loop that asks again what
// no one answers lets no time pass), is ended as the signal would end it, and says so.
TEST_F(Backend, AProgramThatDoesNotFindItsWayOutIsEndedByTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The idle limit is put at ten times the time allowed for the way out. Otherwise the idle abort
  // could come first, and the child would die of another signal with another message.
  headless_set_idle_limit(10 * PUMP_STOP_UNWIND_MOST_MS);
  pump_start_timer();
  EXPECT_EXIT(
      {
        set_stop_signal_taken(SIGTERM);
        for (;;) pump_wait(-1);
      },
      ::testing::KilledBySignal(SIGTERM), "still running long after the signal");
  // Pumping without a wait leaves the virtual clock where it is, so a limit in milliseconds alone
  // would never be reached in this loop. The number of pumps has to end it.
  EXPECT_EXIT(
      {
        set_stop_signal_taken(SIGTERM);
        for (;;) pump_messages();
      },
      ::testing::KilledBySignal(SIGTERM), "still running long after the signal");
}

TEST_F(Backend, AutoStepLetsCodeThatSpinsOnTheClockFinish) {
  headless_set_clock_auto_step(1);
  const uint32_t start = clock_now_ms();
  // Each read of the clock moves it by 1 ms. After the read that sets start, the loop sees
  // differences of 1, 2 and so on: 99 of them are below 100, and the hundredth read ends it.
  int reads = 0;
  while (clock_now_ms() - start < 100) ++reads;
  EXPECT_EQ(reads, 99);
}

// ---- keyboard ----

TEST_F(Backend, KeysArriveInOrderWithModifiersAndCharacters) {
  // One keystroke with modifiers becomes six events, the modifier keys going down before the key
  // and up after it in the opposite order. The modifiers of an event are those that hold once it
  // has happened: releasing Control reports Shift alone, and releasing Shift reports none.
  headless_inject_keystroke('A', WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
  // Injected text makes character events with no key events around them. ch is unsigned, so bytes
  // from 0x80 up compare as 0xE9 and 0x80 and not as negative numbers.
  headless_inject_text("a\xE9\x80");
  pump_messages();
  struct Expected {
    WindowEventKind kind;
    int key;
    int mods;
    uint8_t ch;
  };
  const int cs = WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT;
  const Expected expected[] = {
      {WINDOW_EVENT_KEY_DOWN, VK_SHIFT, WINDOW_MOD_SHIFT, 0},
      {WINDOW_EVENT_KEY_DOWN, VK_CONTROL, cs, 0},
      {WINDOW_EVENT_KEY_DOWN, 'A', cs, 0},
      {WINDOW_EVENT_KEY_UP, 'A', cs, 0},
      {WINDOW_EVENT_KEY_UP, VK_CONTROL, WINDOW_MOD_SHIFT, 0},
      {WINDOW_EVENT_KEY_UP, VK_SHIFT, 0, 0},
      {WINDOW_EVENT_CHAR, 0, 0, 'a'},
      {WINDOW_EVENT_CHAR, 0, 0, 0xE9},
      {WINDOW_EVENT_CHAR, 0, 0, 0x80},
  };
  ASSERT_EQ(g_seen.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(g_seen[i].kind, expected[i].kind) << "event " << i;
    EXPECT_EQ(g_seen[i].key, expected[i].key) << "event " << i;
    EXPECT_EQ(g_seen[i].mods, expected[i].mods) << "event " << i;
    EXPECT_EQ(g_seen[i].ch, expected[i].ch) << "event " << i;
  }
}

TEST_F(Backend, AltReleaseAfterKeypadDigitsTypesTheirValue) {
  struct Case {
    std::vector<int> digits;
    bool with_alt;
    int expected_char;  // -1: no character follows Alt's key-up
  };
  const Case cases[] = {
      {{0, 6, 5}, true, 65},
      {{2, 3, 3}, true, 233},
      {{2, 5, 6}, true, -1},  // 256 wraps to 0: nothing
      {{3, 0, 0}, true, 44},  // 300 mod 256
      {{6, 5}, false, -1},    // digits without Alt are just keys
      {{}, true, -1},
  };
  for (const Case& c : cases) {
    // A new start for each case, so digits typed in one cannot add to the number of the next.
    SetUp();
    const int mods = c.with_alt ? WINDOW_MOD_ALT : 0;
    if (c.with_alt) headless_inject_key_down(VK_MENU, WINDOW_MOD_ALT);
    for (int digit : c.digits) {
      headless_inject_key_down(VK_NUMPAD0 + digit, mods);
      headless_inject_key_up(VK_NUMPAD0 + digit, mods);
    }
    pump_messages();
    // Drops the key events of the digits, leaving just what the release of Alt brings: its key-up,
    // then the character if there is one. 2, 3, 3 gives 233, and 3, 0, 0 gives 300 - 256 = 44.
    g_seen.clear();
    headless_inject_key_up(VK_MENU, 0);
    pump_messages();
    const size_t expected_count = c.expected_char < 0 ? 1 : 2;
    ASSERT_EQ(g_seen.size(), expected_count) << "digits " << c.digits.size() << " alt " << c.with_alt;
    EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_KEY_UP);
    if (c.expected_char >= 0) {
      EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_CHAR);
      EXPECT_EQ(g_seen[1].ch, c.expected_char);
    }
  }
}

// ---- mouse ----

TEST_F(Backend, WheelNotchesAreMultiplesOf120AtTheCursor) {
  headless_inject_mouse_move(30, 40);
  // A wheel event has no position of its own in the call, so it takes that of the move before it.
  // Two notches arrive as one event of 240, not as two of 120, and the sign gives the direction.
  headless_inject_wheel(2);
  headless_inject_wheel(-1);
  pump_messages();
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_WHEEL);
  EXPECT_EQ(g_seen[1].wheel_delta, 240);
  EXPECT_EQ(g_seen[1].x, 30);
  EXPECT_EQ(g_seen[1].y, 40);
  EXPECT_EQ(g_seen[2].wheel_delta, -120);
}

TEST_F(Backend, ButtonsCarryPositionAndMoveTheSystemCursor) {
  // No move is injected: the button events themselves carry the cursor along, and no extra move
  // event is made for it. The cursor ends at the place of the release.
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, true, 5, 6);
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, false, 7, 8);
  pump_messages();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_MOUSE_DOWN);
  EXPECT_EQ(g_seen[0].button, WINDOW_BUTTON_RIGHT);
  EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_MOUSE_UP);
  int x = 0, y = 0;
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

// The hand's input of a later time waits for the clock: it reaches the window's queue, and a
// mouse event the cursor, once the clock has come to it (by a wait, a stall or a test's advance),
// carrying the hand's time, not the time the program looked.
TEST_F(Backend, TimedInputComesWhenTheClockComesToItWithTheHandsTime) {
  // The later input is injected first, so the order of delivery at the end, 200 before 300, can
  // come only from the times and not from the order of the calls.
  headless_set_input_time(300);
  headless_inject_mouse_move(40, 50);
  headless_set_input_time(200);
  headless_inject_text("a");
  headless_set_input_time(0);
  EXPECT_EQ(headless_timed_events(), 2);
  pump_messages();
  EXPECT_TRUE(g_seen.empty());
  int x = 0, y = 0;
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, 0) << "the cursor went where the hand goes only later";
  // A wait ends when the hand's next input comes, before its timeout.
  window_wait_event(1000);
  EXPECT_EQ(clock_now_ms(), 200u);
  // The clock goes from 200 to 700 ms in one step, past the move due at 300. The event must still
  // say 300, the moment of the hand's movement, and not 700.
  headless_advance_clock(500);
  pump_messages();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_CHAR);
  EXPECT_EQ(g_seen[0].time_ms, 200u);
  EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_MOUSE_MOVE);
  EXPECT_EQ(g_seen[1].time_ms, 300u);
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(headless_timed_events(), 0);
}

// A stall hook moves the clock where the program reads it, looks for events or shows the screen:
// the input of the time it took comes in there, as a busy machine delivers it.
TEST_F(Backend, AStallDeliversTheInputOfTheTimeItTook) {
  // Static because the hook is a lambda without captures and can reach no local variable. It is
  // emptied first, in case the test is run repeatedly in one process.
  static std::vector<HeadlessStallPoint> points;
  points.clear();
  headless_set_stall_hook([](HeadlessStallPoint point) {
    points.push_back(point);
    if (point == HEADLESS_STALL_POLL) headless_advance_clock(100);
  });
  // The key is due at 80 ms, and nothing but the stall of 100 ms moves the clock, so the key can
  // arrive only if the pump takes in what came due during its own look for events.
  headless_set_input_time(80);
  headless_inject_text("b");
  headless_set_input_time(0);
  // Read for its side effect: it passes the hook's clock point. The present point is reached from
  // within the pump, as the test makes no call to show the frame.
  clock_now_ms();
  pump_messages();
  headless_set_stall_hook(nullptr);
  ASSERT_EQ(g_seen.size(), 1u) << "the stall of the first look for events brought the key in";
  EXPECT_EQ(g_seen[0].ch, 'b');
  EXPECT_EQ(g_seen[0].time_ms, 80u);
  EXPECT_NE(std::find(points.begin(), points.end(), HEADLESS_STALL_CLOCK), points.end());
  EXPECT_NE(std::find(points.begin(), points.end(), HEADLESS_STALL_PRESENT), points.end());
}

TEST_F(Backend, WarpMovesTheCursorAndReportsAMove) {
  cursor_set_visible(false);
  EXPECT_FALSE(headless_cursor_visible());
  cursor_warp(-5, 700);  // outside the client area is a position too
  int x = 0, y = 0;
  cursor_get_position(&x, &y);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 700);
  pump_messages();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_MOUSE_MOVE);
  EXPECT_EQ(g_seen[0].x, -5);
}

// ---- window ----

TEST_F(Backend, ResizeGivesTheFramebufferTheNewSizeAndKeepsWhatFits) {
  Surface* surface = window_surface();
  ASSERT_EQ(surface->width, 640);
  surface->pixels[10 * 640 + 20] = 0x123456;
  // The resize waits in the queue with the other input. Until it is delivered the program may go
  // on drawing with the old width, which is the row length of the pixels.
  headless_inject_resize(800, 300);
  EXPECT_EQ(window_surface()->width, 640) << "the size changes when the program gets the event";
  pump_messages();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_RESIZE);
  EXPECT_EQ(g_seen[0].width, 800);
  EXPECT_EQ(g_seen[0].height, 300);
  surface = window_surface();
  EXPECT_EQ(surface->width, 800);
  EXPECT_EQ(surface->height, 300);
  EXPECT_EQ(surface->pixels.size(), 800u * 300u);
  // The same pixel, (20, 10), has moved within the array, because a row is now 800 long: index
  // 6420 before, 8020 after. The last pixel checked lies to the right of the old 640 columns and
  // must be black.
  EXPECT_EQ(surface->pixels[10 * 800 + 20], 0x123456u);
  EXPECT_EQ(surface->pixels[299 * 800 + 799], 0u);
}

TEST_F(Backend, ResizeNeverGoesBelowTheMinimumSize) {
  window_set_minimum_size(630, 474);
  // The limits hold for each axis alone: the width is raised from 100 to 630, while 900 is above
  // the minimum height and stays. The event carries the raised size, so the program never hears of
  // 100. Setting the size directly takes effect without a pump.
  headless_inject_resize(100, 900);
  pump_messages();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].width, 630);
  EXPECT_EQ(g_seen[0].height, 900);
  EXPECT_EQ(window_surface()->width, 630);
  window_set_size(10, 10);
  EXPECT_EQ(window_surface()->width, 630);
  EXPECT_EQ(window_surface()->height, 474);
}

TEST_F(Backend, CloseFocusExposeArriveAsEvents) {
  headless_inject_focus(false);
  headless_inject_focus(true);
  headless_inject_close();
  headless_inject_expose();
  pump_messages();
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_FOCUS_LOST);
  EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_FOCUS_GAINED);
  EXPECT_EQ(g_seen[2].kind, WINDOW_EVENT_CLOSE);
  EXPECT_EQ(g_seen[3].kind, WINDOW_EVENT_EXPOSE);
}

TEST_F(Backend, MinimiseLosesFocusAndRestoreRegainsIt) {
  // The second call finds the window already minimised and must not report the focus lost again.
  window_minimise();
  window_minimise();
  EXPECT_TRUE(headless_window_minimised());
  window_restore();
  EXPECT_FALSE(headless_window_minimised());
  pump_messages();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].kind, WINDOW_EVENT_FOCUS_LOST);
  EXPECT_EQ(g_seen[1].kind, WINDOW_EVENT_FOCUS_GAINED);
}

TEST_F(Backend, PresentShowsOnlyChangedFramesAndAgainAfterExpose) {
  window_present();
  // The count is taken as a starting point, so the test does not depend on how often the window
  // was shown before. An unchanged frame is skipped, except that an expose event makes the next
  // present show it again.
  const int first = headless_present_count();
  window_present();
  EXPECT_EQ(headless_present_count(), first);
  window_surface()->pixels[0] = 0xFFFFFF;
  window_present();
  EXPECT_EQ(headless_present_count(), first + 1);
  headless_inject_expose();
  pump_messages();
  window_present();
  EXPECT_EQ(headless_present_count(), first + 2);
}

// The frame would otherwise stay unseen for as long as the program sleeps.
TEST_F(Backend, WaitShowsTheFrameBeforeSleeping) {
  const int before = headless_present_count();
  window_surface()->pixels[5] = 0xFF0000;
  pump_wait(10);
  EXPECT_EQ(headless_present_count(), before + 1);
}

// ---- PNG and clipboard ----

TEST_F(Backend, FramebufferWrittenAsPngReadsBackPixelForPixel) {
  Surface surface;
  surface_resize(&surface, 7, 3);
  for (size_t i = 0; i < surface.pixels.size(); ++i) {
    // The channels are 10, 11 and 12 times the index, up to 240 for the last of the 21 pixels.
    // They differ from each other in every pixel but the first, so channels swapped in the file
    // would be noticed.
    surface.pixels[i] = static_cast<uint32_t>(i * 0x0A0B0C) & 0xFFFFFF;
  }
  const std::filesystem::path folder = make_test_folder("brenvik_backend");
  const std::string path = (folder / "framebuffer.png").string();
  std::string error;
  ASSERT_TRUE(headless_write_png(surface, path, &error)) << error;

  png_image image{};
  // libpng's simplified reader wants the structure zeroed and the version set before it begins.
  // The format is chosen between beginning and finishing, and asks for three bytes a pixel
  // whatever the file holds.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  // Removed before the comparisons, so that a wrong pixel or size leaves no folder behind.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(image.width, 7u);
  ASSERT_EQ(image.height, 3u);
  for (size_t i = 0; i < surface.pixels.size(); ++i) {
    const uint32_t read = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    EXPECT_EQ(read, surface.pixels[i]) << "pixel " << i;
  }
}

TEST_F(Backend, PngOfAnEmptySurfaceOrToABadPathFailsWithAReason) {
  std::string error;
  Surface empty;
  EXPECT_FALSE(headless_write_png(empty, "/tmp/never.png", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(headless_write_png(*window_surface(), "/nonexistent-folder/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

TEST_F(Backend, ClipboardKeepsCp1252BytesExactly) {
  std::string text;
  EXPECT_FALSE(clipboard_get_text(&text)) << "empty at start";
  // The s suffix makes a std::string of the whole literal. A plain char pointer would end at the
  // NUL and lose the last four bytes. 0x81 and 0x9D have no character in CP1252, so a round trip
  // through another encoding could change them.
  const std::string stored = "Caf\xE9 \x80 \x81\x9D\r\nline 2\0end"s;
  ASSERT_EQ(stored.size(), 21u) << "the NUL byte is part of the text";
  ASSERT_TRUE(clipboard_set_text(stored));
  ASSERT_TRUE(clipboard_get_text(&text));
  EXPECT_EQ(text, stored);
}

// The machine's memory as /proc/meminfo tells it: figures in kB, read into bytes; a text without
// the total or the available memory tells nothing.
TEST(MemoryStatusText, ReadsTheTotalTheAvailableAndTheFreeSwap) {
  struct Case {
    const char* text;
    bool read;
    // 16000000 kB is 16384000000 bytes, more than 32 bits hold, so the sums are done in 64. A
    // missing SwapFree line reads as 0 and is no failure.
    uint64_t total, available, swap_free;  // bytes
  };
  const Case cases[] = {
      {"MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n"
       "SwapTotal: 4000000 kB\nSwapFree:        1000000 kB\n",
       true, 16000000ULL * 1024, 8000000ULL * 1024, 1000000ULL * 1024},
      {"MemTotal: 2048 kB\nMemAvailable: 1024 kB\n", true, 2048 * 1024, 1024 * 1024, 0},
      {"MemTotal: 2048 kB\nMemFree: 1024 kB\n", false, 0, 0, 0},
      {"MemAvailable: 1024 kB\n", false, 0, 0, 0},
      {"MemTotal: lots\nMemAvailable: 1024 kB\n", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new one for each case: the zeros expected after a failed parse are those it starts with,
    // so a failed read must leave it as it was.
    MemoryStatus status;
    EXPECT_EQ(parse_meminfo(c.text, &status), c.read);
    EXPECT_EQ(status.total_bytes, c.total);
    EXPECT_EQ(status.available_bytes, c.available);
    EXPECT_EQ(status.swap_free_bytes, c.swap_free);
  }
}

// The window backend's memory figures come from the machine's own meminfo file, which holds
// the figures; a file that cannot be read tells nothing.
TEST_F(Backend, TheMachinesMemoryIsReadFromItsMeminfoFile) {
  MemoryStatus status;
  ASSERT_TRUE(read_meminfo_file("/proc/meminfo", &status));
  // The figures differ from machine to machine, so the test can hold them only to what is true of
  // them all.
  EXPECT_GT(status.total_bytes, 0u);
  EXPECT_LE(status.available_bytes, status.total_bytes);
  MemoryStatus untouched;
  EXPECT_FALSE(read_meminfo_file("/proc/no-such-meminfo", &untouched));
  EXPECT_EQ(untouched.total_bytes, 0u);
}

}  // namespace
