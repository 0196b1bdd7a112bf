// The rest of a click that closed a window belongs to that window: the release of its press, and
// the second press of a double-click with its release, never reach what the window stood over,
// whether the hand made them before the window closed (queued) or after. A press of its own (late,
// elsewhere, after a key) is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "screen/event_queue.h"

namespace {

enum StepKind { PRESS, RELEASE, RIGHT_PRESS, KEY, PROGRAM_KEY, TAKE, CLOSE };

struct Step {
  StepKind kind;
  int x = 0;        // PRESS, RELEASE, RIGHT_PRESS: where the hand made it (KEY: the hand's Enter,
                    // PROGRAM_KEY: an Enter the program pushes itself)
  int y = 0;
  uint32_t ms = 0;  // and when
};

Step press(int x, int y, uint32_t ms) { return {PRESS, x, y, ms}; }
Step release(int x, int y, uint32_t ms) { return {RELEASE, x, y, ms}; }
constexpr Step TAKE_ONE{TAKE};
constexpr Step CLOSE_WINDOW{CLOSE};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> left;  // the codes a reader finds afterwards
};

const Case CASES[] = {
    {"the release of the press that closed the window",
     {press(100, 100, 0), TAKE_ONE, CLOSE_WINDOW, release(100, 100, 80)},
     {}},
    {"a double-click's second press and release, made after the window closed",
     {press(100, 100, 0), TAKE_ONE, CLOSE_WINDOW, release(100, 100, 80), press(102, 99, 200),
      release(102, 99, 260)},
     {}},
    {"the same double-click queued whole before the window closed",
     {press(100, 100, 0), TAKE_ONE, release(100, 100, 80), press(102, 99, 200),
      release(102, 99, 260), CLOSE_WINDOW},
     {}},
    {"a window that a whole click closed: its release was taken, the second press is dropped",
     {press(100, 100, 0), release(100, 100, 80), TAKE_ONE, TAKE_ONE, CLOSE_WINDOW,
      press(100, 100, 300), release(100, 100, 360)},
     {}},
    {"a second click too late for a double-click is a click of its own",
     {press(100, 100, 0), TAKE_ONE, CLOSE_WINDOW, release(100, 100, 80), press(100, 100, 501),
      release(100, 100, 560)},
     {EVENT_LEFT_DOWN, EVENT_LEFT_UP}},
    {"a click elsewhere is a click of its own",
     {press(100, 100, 0), TAKE_ONE, CLOSE_WINDOW, release(100, 100, 80), press(105, 100, 200),
      release(105, 100, 260)},
     {EVENT_LEFT_DOWN, EVENT_LEFT_UP}},
    {"a window that a key closed owes the click before it nothing",
     {press(100, 100, 0), release(100, 100, 80), TAKE_ONE, TAKE_ONE, {KEY}, TAKE_ONE,
      CLOSE_WINDOW, press(100, 100, 200), release(100, 100, 260)},
     {EVENT_LEFT_DOWN, EVENT_LEFT_UP}},
    {"a window that an Enter the program pushed for the click closed is the click's",
     {press(100, 100, 0), TAKE_ONE, {PROGRAM_KEY}, TAKE_ONE, CLOSE_WINDOW,
      release(100, 100, 80), press(100, 100, 200), release(100, 100, 260)},
     {}},
    {"a window that closed without a click takes nothing",
     {CLOSE_WINDOW, press(100, 100, 0), release(100, 100, 80)},
     {EVENT_LEFT_DOWN, EVENT_LEFT_UP}},
    {"another button between the presses makes no double-click",
     {press(100, 100, 0), TAKE_ONE, CLOSE_WINDOW, release(100, 100, 80),
      {RIGHT_PRESS, 100, 100, 120}, press(100, 100, 200)},
     {EVENT_RIGHT_DOWN, EVENT_LEFT_DOWN}},
    {"a key queued between the presses makes no double-click",
     {press(100, 100, 0), TAKE_ONE, release(100, 100, 80), {KEY}, press(100, 100, 200),
      CLOSE_WINDOW},
     {KEY_ENTER, EVENT_LEFT_DOWN}},
    {"one double-click is dropped, not a third press",
     {press(100, 100, 0), TAKE_ONE, CLOSE_WINDOW, release(100, 100, 80), press(100, 100, 150),
      release(100, 100, 200), press(100, 100, 300), release(100, 100, 350)},
     {EVENT_LEFT_DOWN, EVENT_LEFT_UP}},
};

std::string spelled(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) text += std::to_string(code) + " ";
  return text;
}

TEST(ClickGuard, TheRestOfAClickThatClosedAWindowIsTheWindows) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case PRESS: post_hand_button(WINDOW_BUTTON_LEFT, true, step.x, step.y, step.ms); break;
        case RELEASE: post_hand_button(WINDOW_BUTTON_LEFT, false, step.x, step.y, step.ms); break;
        case RIGHT_PRESS:
          post_hand_button(WINDOW_BUTTON_RIGHT, true, step.x, step.y, step.ms);
          break;
        case KEY: push_hand_code(KEY_ENTER); break;
        case PROGRAM_KEY: push_input_code(KEY_ENTER); break;
        case TAKE: poll_input_code(0); break;
        case CLOSE: consume_rest_of_click(); break;
      }
    }
    std::vector<int> left;
    while (pending_input_count() > 0) left.push_back(poll_input_code(0));
    EXPECT_EQ(left, c.left) << spelled(left);
  }
  reset_event_queue();
}

// A press put back by a reader that read it ahead (a box's wait, an entry the click left) is
// still the hand's when it is read again: the window it closes takes the rest of its click. A
// press the program makes up is not the hand's.
TEST(ClickGuard, APressPutBackIsStillTheHands) {
  reset_event_queue();
  post_hand_button(WINDOW_BUTTON_LEFT, true, 100, 100, 0);
  ASSERT_EQ(poll_input_code(0), EVENT_LEFT_DOWN);
  push_input_code_front(EVENT_LEFT_DOWN);
  ASSERT_EQ(poll_input_code(0), EVENT_LEFT_DOWN);
  consume_rest_of_click();
  post_hand_button(WINDOW_BUTTON_LEFT, false, 100, 100, 80);
  post_hand_button(WINDOW_BUTTON_LEFT, true, 100, 100, 200);
  EXPECT_EQ(pending_input_count(), 0);

  reset_event_queue();
  push_input_code(EVENT_LEFT_DOWN);
  ASSERT_EQ(poll_input_code(0), EVENT_LEFT_DOWN);
  consume_rest_of_click();
  post_hand_button(WINDOW_BUTTON_LEFT, false, 100, 100, 80);
  EXPECT_EQ(poll_input_code(0), EVENT_LEFT_UP);
  reset_event_queue();
}

}  // namespace
