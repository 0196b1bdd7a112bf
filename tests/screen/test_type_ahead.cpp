// The rule of keys typed ahead of the screen, driven as a hand types: keys and clicks go into the
// window's queue at times on the virtual clock, and the program reads them early or late. A
// window that guards sets aside the burst typed before the user could see it, judged by when
// each key was typed, says the keys it set aside, and holds only while it stands; a window that
// is the user's next step takes the keys typed ahead; what a bar or a field settles keeps them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/tick_clock.h"
#include "screen/timer.h"
#include "screen/type_ahead.h"
#include "tests/screen/headless_form_fixture.h"
#include "ui/text_window.h"

// A namespace of its own: the file is compiled with others of its folder.
namespace type_ahead_cases {

class TypeAheadTest : public HeadlessFormFixture {
 protected:
  void SetUp() override {
    HeadlessFormFixture::SetUp();
    reset_type_ahead();
    reset_window_layer();
    create_main_form();
    install_main_window_proc();
    headless_inject_focus(true);
    headless_inject_mouse_move(300, 200);
    pump_messages();
    while (poll_input_code(0) != 0) {
    }
    headless_advance_clock(1000);
  }

  void TearDown() override {
    destroy_main_form();
    HeadlessFormFixture::TearDown();
    reset_type_ahead();
  }
};

// What the hand does, `after_ms` after what it did before (the first: after the case began).
enum InputKind { TEXT, KEY, CLICK, READ_IN };
struct Input {
  uint32_t after_ms;
  InputKind kind;
  std::string text;       // TEXT: the characters typed together
  int vk = 0;             // KEY: the key, with Ctrl when `ctrl`
  bool ctrl = false;
};
Input typed(uint32_t after_ms, const std::string& text) { return {after_ms, TEXT, text, 0, false}; }
Input key(uint32_t after_ms, int vk, bool ctrl = false) { return {after_ms, KEY, "", vk, ctrl}; }
Input click(uint32_t after_ms) { return {after_ms, CLICK, "", 0, false}; }
// The window's queue read into the program's before what comes next (the program was not busy).
const Input READ = {0, READ_IN, "", 0, false};

void make(const Input& in) {
  headless_advance_clock(in.after_ms);
  switch (in.kind) {
    case TEXT: headless_inject_text(in.text); break;
    case KEY: headless_inject_keystroke(in.vk, in.ctrl ? WINDOW_MOD_CTRL : 0); break;
    case CLICK:
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 300, 200);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 300, 200);
      break;
    case READ_IN: pump_messages(); break;
  }
}

// The keys a reader takes now, the window's own queue read too, as words ("ab Enter click"):
// motion, releases, modifiers and ticks say nothing here.
std::string read_keys() {
  std::string words;
  for (int idle = 0; idle < 3;) {
    const EventCode code = poll_input_code(0);  // an empty ring pumps
    if (code == 0) {
      ++idle;
      continue;
    }
    if (code == EVENT_POINTER_MOVE || code == EVENT_TICK || code == EVENT_LEFT_UP ||
        (code >= EVENT_CTRL_DOWN && code <= EVENT_ALT_UP))
      continue;
    words += (words.empty() ? "" : " ") + typed_key_name(code);
  }
  return words;
}

// ---- A window that guards ---------------------------------------------------------------------

struct GuardCase {
  const char* name;
  std::vector<Input> before;  // made before the window opens
  std::vector<Input> drawing; // made while it is drawn, the queue read meanwhile
  uint32_t draw_ms;           // then it takes this long more to be shown
  std::vector<Input> during;  // made after it was shown
  std::vector<Input> after;   // made after it closed
  std::string read;           // what the window reads while it stands
  std::string said;           // what it says it set aside ("" for nothing)
  std::string read_after;     // what is read after it closed
};

const uint32_t SIGHT = TYPE_AHEAD_SIGHT_MS;

const GuardCase GUARD_CASES[] = {
    {"keys typed before it opened are set aside and said; a key after a pause answers",
     {typed(0, "yy")}, {}, 0, {typed(SIGHT + 50, "n")}, {}, "n", "yy", ""},
    {"a burst that runs on past the showing is set aside to its first pause",
     {typed(0, "y")}, {}, 0,
     {typed(40, "y"), typed(SIGHT - 10, "y"), typed(SIGHT - 10, "y"), typed(SIGHT + 10, "n")},
     {}, "n", "yyyy", ""},
    {"a key typed the sight's time after the showing is the answer",
     {}, {}, 0, {typed(SIGHT, "n")}, {}, "n", "", ""},
    {"the burst is timed from the showing, not from the opening",
     {}, {}, 400, {typed(SIGHT - 10, "y"), typed(SIGHT + 10, "n")}, {}, "n", "y", ""},
    {"keys typed after the pause are read however close together",
     {typed(0, "d")}, {}, 0, {typed(SIGHT + 1, "a"), typed(5, "b"), typed(5, "c")}, {}, "a b c",
     "d", ""},
    {"a click made before it opened is set aside with the keys",
     {typed(0, "dc"), click(30), key(30, VK_RETURN)}, {}, 0, {typed(SIGHT + 20, "y")}, {}, "y",
     "dc click Enter", ""},
    {"a key typed while the window was drawn is of the burst",
     {}, {typed(100, "q")}, 300, {typed(SIGHT + 10, "n")}, {}, "n", "q", ""},
    {"keys and clicks are said as typed", {}, {}, 0,
     {typed(10, "dc10"), key(10, VK_RETURN), key(10, VK_BACK), key(10, VK_BACK, true), key(10, 'S', true),
      key(10, VK_F1 + 1), typed(10, " x"), typed(SIGHT, "n")},
     {}, "n", "dc10 Enter Backspace Ctrl+Backspace Ctrl+S F2 Space x", ""},
    {"keys typed before it showed but read late are set aside, the burst timed from the showing",
     {typed(0, "x"), READ, typed(10, "yz")}, {}, 400,
     {typed(200, "w"), typed(SIGHT + 10, "n")}, {}, "n", "xyzw", ""},
    {"a click while the burst runs is the hand's answer, not of the burst",
     {}, {}, 0, {typed(20, "y"), click(20)}, {}, "click", "y", ""},
    {"a key typed after the window closed is read, however close to the burst",
     {typed(0, "y")}, {}, 0, {typed(20, "y")}, {typed(20, "z"), typed(20, "w")}, "",
     "yy", "z w"},
};

// The case played once: the program reads while keys come (`read_late` false) or only after the
// hand is done (a slow program); the keys' fate must not depend on which.
struct GuardOutcome {
  std::string read;
  std::string said;
  std::string read_after;
};

GuardOutcome play(const GuardCase& c, bool read_late) {
  GuardOutcome out;
  for (const Input& in : c.before) make(in);
  {
    TypeAheadGuard guard(true);
    for (const Input& in : c.drawing) {
      make(in);
      out.read += read_keys();
    }
    headless_advance_clock(c.draw_ms);
    guard.shown([&out](const std::string& words) { out.said = words; });
    for (const Input& in : c.during) {
      make(in);
      if (!read_late) out.read += (out.read.empty() ? "" : " ") + read_keys();
    }
    const std::string rest = read_keys();
    if (!rest.empty()) out.read += (out.read.empty() || out.read.back() == ' ' ? "" : " ") + rest;
    EXPECT_EQ(out.said, guard.set_aside_words());
  }
  for (const Input& in : c.after) make(in);
  out.read_after = read_keys();
  // Spaces between empty reads collapse.
  std::string words;
  for (size_t k = 0; k < out.read.size(); ++k)
    if (!(out.read[k] == ' ' && (words.empty() || words.back() == ' '))) words += out.read[k];
  while (!words.empty() && words.back() == ' ') words.pop_back();
  out.read = words;
  return out;
}

TEST_F(TypeAheadTest, AGuardSetsAsideTheBurstByWhenTheHandTypedItAndSaysWhichKeys) {
  for (const GuardCase& c : GUARD_CASES) {
    for (const bool read_late : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (read_late ? ", read late" : ", read as typed"));
      reset_event_queue();
      const GuardOutcome out = play(c, read_late);
      EXPECT_EQ(out.read, c.read);
      EXPECT_EQ(out.said, c.said);
      EXPECT_EQ(out.read_after, c.read_after);
      EXPECT_FALSE(g_events.burst_guarded) << "the guard outlived its window";
    }
  }
}

// A seeded sweep over bursts typed at random around a guarded window: whatever the delays and
// however late the program reads, a key is read exactly when the hand typed it after the
// window's first pause of the sight's time, and every key set aside is said in its order.
TEST_F(TypeAheadTest, SeededBurstsAroundAGuardLoseNoKeyInSilence) {
  std::mt19937 seeded(119);
  const auto next = [&seeded](uint32_t below) { return static_cast<uint32_t>(seeded() % below); };
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    reset_event_queue();
    GuardCase c{"seeded", {}, {}, next(300), {}, {}, "", "", ""};
    std::string expected_read;
    std::string expected_aside;
    const int before = static_cast<int>(next(4));
    for (int k = 0; k < before; ++k) {
      static const char* const LETTERS[] = {"a", "b", "c", "d"};
      c.before.push_back(typed(next(100), LETTERS[k]));
      expected_aside += LETTERS[k];
    }
    // During: letters e.. at random delays; the burst ends at the first delay of the sight's
    // time or more, counted from the showing for the first.
    bool paused = false;
    const int during = 1 + static_cast<int>(next(6));
    for (int k = 0; k < during; ++k) {
      const uint32_t delay = next(2 * SIGHT);
      static const char LETTERS[] = "efghij";
      paused = paused || delay >= SIGHT;
      const std::string letter(1, LETTERS[k]);
      c.during.push_back(typed(delay, letter));
      if (paused) expected_read += (expected_read.empty() ? "" : " ") + letter;
      else expected_aside += letter;
    }
    c.after.push_back(typed(next(SIGHT), "z"));
    c.read = expected_read;
    c.said = expected_aside;
    c.read_after = "z";
    const GuardOutcome out = play(c, next(2) == 1);
    EXPECT_EQ(out.read, c.read);
    EXPECT_EQ(out.said, c.said);
    EXPECT_EQ(out.read_after, c.read_after);
  }
}

// A window that does not drop input guards nothing.
TEST_F(TypeAheadTest, AWindowThatDoesNotDropInputSetsNothingAside) {
  make(typed(0, "ab"));
  std::string said;
  {
    TypeAheadGuard guard(false);
    guard.shown([&said](const std::string& words) { said = words; });
    make(typed(20, "c"));
    EXPECT_EQ(read_keys(), "a b c");
  }
  EXPECT_EQ(said, "");
}

// A guard inside another: the inner one says what it set aside, and once it closed the outer
// window, seen before it, takes the keys typed next.
TEST_F(TypeAheadTest, AnInnerGuardSaysItsOwnKeysAndEndsWithItsWindow) {
  std::string outer_said, inner_said;
  TypeAheadGuard outer(true);
  outer.shown([&outer_said](const std::string& words) { outer_said = words; });
  make(typed(SIGHT + 10, "a"));
  EXPECT_EQ(read_keys(), "a");
  make(typed(10, "xy"));
  {
    TypeAheadGuard inner(true);
    inner.shown([&inner_said](const std::string& words) { inner_said = words; });
    make(typed(20, "q"));
    EXPECT_EQ(read_keys(), "");
  }
  make(typed(20, "b"));
  EXPECT_EQ(read_keys(), "b");
  EXPECT_EQ(inner_said, "xyq");
  EXPECT_EQ(outer_said, "");
}

// ---- A window that is the user's next step ----------------------------------------------------

enum Opening { NEXT_STEP_GUARD, GUARD_INSIDE_NEXT_STEP, GUARD_AFTER_NEXT_STEP_CLOSED,
               GUARD_AFTER_NEXT_STEP_ENDED, GUARD_AFTER_INNER_NEXT_STEP_ENDED };

struct NextStepCase {
  const char* name;
  Opening opening;
  bool takes_keys;  // the last window opened takes the keys typed ahead of it
};

const NextStepCase NEXT_STEP_CASES[] = {
    {"the next step takes the keys typed ahead of it", NEXT_STEP_GUARD, true},
    {"so does a window inside it", GUARD_INSIDE_NEXT_STEP, true},
    {"a window opened after the next step closed guards", GUARD_AFTER_NEXT_STEP_CLOSED, false},
    {"a window opened once the next step's scope ended guards", GUARD_AFTER_NEXT_STEP_ENDED,
     false},
    {"an inner next step ending leaves the outer one in force", GUARD_AFTER_INNER_NEXT_STEP_ENDED,
     true},
};

// Opens the case's windows; the last guard is made with the keys "ab" pending and reads.
std::string open_and_read(Opening opening) {
  const auto last = [] {
    make(typed(10, "ab"));
    TypeAheadGuard guard(true);
    guard.shown();
    return read_keys();
  };
  switch (opening) {
    case NEXT_STEP_GUARD: {
      const NextStepWindow next;
      return last();
    }
    case GUARD_INSIDE_NEXT_STEP: {
      const NextStepWindow next;
      TypeAheadGuard step(true);
      step.shown();
      return last();
    }
    case GUARD_AFTER_NEXT_STEP_CLOSED: {
      const NextStepWindow next;
      {
        TypeAheadGuard step(true);
        step.shown();
      }
      return last();
    }
    case GUARD_AFTER_NEXT_STEP_ENDED: {
      {
        const NextStepWindow next;
        TypeAheadGuard step(true);
        step.shown();
      }
      {
        const NextStepWindow unused;  // asked for, and no window came
      }
      return last();
    }
    case GUARD_AFTER_INNER_NEXT_STEP_ENDED: {
      const NextStepWindow outer;
      {
        const NextStepWindow inner;
      }
      return last();
    }
  }
  return "";
}

TEST_F(TypeAheadTest, OnlyTheNextStepAndTheWindowsInsideItTakeTheKeysTypedAhead) {
  for (const NextStepCase& c : NEXT_STEP_CASES) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    reset_type_ahead();
    EXPECT_EQ(open_and_read(c.opening), c.takes_keys ? "a b" : "");
  }
}

// ---- What bars, fields and notices leave ------------------------------------------------------

struct SettleCase {
  const char* name;
  void (*settle)();
  std::string left;
};

const SettleCase SETTLE_CASES[] = {
    {"a bar keeps the keys typed and the hand's press, in their order",
     settle_type_ahead_for_bar, "a click b"},
    {"a field keeps the keys typed alone", drop_all_but_type_ahead, "a b"},
};

TEST_F(TypeAheadTest, ABarOrAFieldSettlingKeepsTheKeysTypedAfterIt) {
  for (const SettleCase& c : SETTLE_CASES) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    // The release of the click that brought the bar, motion, then the hand goes on.
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 300, 200);
    pump_messages();
    poll_input_code(0);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 300, 200);
    headless_inject_mouse_move(320, 210);
    make(typed(10, "a"));
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 320, 210);
    make(typed(10, "b"));
    pump_messages();
    c.settle();
    // What the settle left, counted before reading: the reader brings the pointer to where the
    // hand typed each key with a move of its own, which is not left over.
    const int pending = pending_input_count();
    std::string left;
    while (pending_input_count() > 0) {
      const EventCode code = poll_input_code(0);
      if (code == EVENT_POINTER_MOVE && g_events.taken_placed) continue;
      if (code == EVENT_POINTER_MOVE || code == EVENT_TICK || code == EVENT_LEFT_UP) {
        left += (left.empty() ? "" : " ") + std::string("stray");
        continue;
      }
      left += (left.empty() ? "" : " ") + typed_key_name(code);
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(pending, static_cast<int>(std::count(c.left.begin(), c.left.end(), ' ')) + 1);
  }
}

// A key a reader looked at and put back (a run looking for Esc, a notice that leaves a page's key
// to the page) is still the one the hand typed: a bar or a field that settles keeps it, and a
// guard that opens sets it aside and says it, as it would have before it was looked at.
TEST_F(TypeAheadTest, AKeyLookedAtAndPutBackIsStillTheHands) {
  for (const SettleCase& c : SETTLE_CASES) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    make(typed(10, "ab"));
    make(READ);
    EXPECT_EQ(check_pending_event(), 'a');
    c.settle();
    EXPECT_EQ(read_keys(), "a b");
  }
  reset_event_queue();
  make(typed(10, "ab"));
  make(READ);
  EXPECT_EQ(check_pending_event(), 'a');
  TypeAheadGuard guard(true);
  guard.shown();
  EXPECT_EQ(guard.set_aside_words(), "ab");
  EXPECT_EQ(read_keys(), "");
}

// What no window takes goes, those still in the window's own queue too, and the keys among it
// are told.
TEST_F(TypeAheadTest, DroppingWhatNoWindowTakesTellsTheKeysAmongIt) {
  make(typed(0, "ab"));
  make(click(10));
  make(key(10, VK_RETURN));
  EXPECT_EQ(drop_type_ahead(), "ab click Enter");
  EXPECT_EQ(pending_input_count(), 0);
  EXPECT_EQ(drop_type_ahead(), "");
}

TEST_F(TypeAheadTest, TypingPassesNoticesOnlyWhileItLives) {
  EXPECT_FALSE(typing_passes_notices());
  {
    const TypingPassesNotices outer;
    {
      const TypingPassesNotices inner;
      EXPECT_TRUE(typing_passes_notices());
    }
    EXPECT_TRUE(typing_passes_notices()) << "the inner scope took the outer's away";
  }
  EXPECT_FALSE(typing_passes_notices());
}

// A long burst keeps its last keys, after a mark that some went before them.
TEST_F(TypeAheadTest, ALongBurstIsSaidByItsLastKeys) {
  std::string said;
  TypeAheadGuard guard(true);
  guard.shown([&said](const std::string& words) { said = words; });
  std::string burst;
  for (int k = 0; k < 40; ++k) {
    const std::string word = "w" + std::to_string(k) + " ";
    burst += word;
    make(typed(10, word.c_str()));
    read_keys();
  }
  const std::string& words = said;
  EXPECT_LE(words.size(), SET_ASIDE_WORDS_MOST);
  EXPECT_EQ(words.substr(0, 3), "...");
  EXPECT_NE(words.find("w39 Space"), std::string::npos) << words;
}

}  // namespace type_ahead_cases
