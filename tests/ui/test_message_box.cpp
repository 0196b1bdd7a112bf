// Message boxes, questions and number entries on the headless screen: where a box stands, what
// its cells show, what the user's keys answer, what a number entry writes, and the screen put
// back when the box closes.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/window.h"
#include "screen/boxes.h"
#include "screen/caret.h"
#include "screen/type_ahead.h"
#include "tests/support/idle_typist.h"
#include "ui/button_bar.h"
#include "ui/entry_line.h"
#include "ui/message_box.h"
#include "ui/window_frames.h"
#include "ui/popups.h"
#include "window_fixture.h"

namespace {

class MessageBoxTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    reset_message_box();
    reset_popups();
    reset_button_bar();
    reset_entry_line();
    // The program has the focus and the pointer, so that clicks reach it.
    install_main_window_proc();
    headless_inject_focus(true);
    headless_inject_mouse_move(300, 200);
    pump_messages();
    reset_event_queue();
    ASSERT_FALSE(g_pointer.released);
    start_typist();
  }

  static std::vector<uint32_t> pixels() { return window_surface()->pixels; }

  // The cells of the box's rows as the user sees them, one text per row.
  std::vector<std::string> box_rows() const {
    const BoxLayout& b = g_message_box.last_box;
    hide_pointer();
    hide_caret();
    std::vector<std::string> rows;
    for (int r = b.top; r < b.top + b.count; ++r) rows.push_back(row_text(r, b.left, b.width + 1));
    return rows;
  }
  // Whether a box of `width` columns shows the title whole, as the frame counts its room: the
  // box and its frame columns, in cells of the tiny face.
  static bool holds_title(int width, const char* title) {
    const int room = (width + 3) * g_display.current.cell_width /
                     g_display.presets[FACE_ROLE_TINY].cell_width;
    return fit_window_title(title, room - 2) == title;
  }
  static bool any_row_holds(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  // A step of the user's: look at the screen while the box waits.
  template <typename F>
  static void when_shown(F look) {
    g_typist.steps.push_back(look);
  }
};

std::string lines_of(int count, const char* line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(line) + "\n";
  return text;
}

// ---- Text boxes ---------------------------------------------------------------------------------

TEST_F(MessageBoxTest, APressAKeyBoxShowsTheTextReturnsTheKeyAndPutsTheScreenBack) {
  const std::vector<uint32_t> before = pixels();
  std::vector<std::string> shown;
  std::string title;
  when_shown([&] {
    shown = box_rows();
    title = g_popups.window != nullptr ? g_popups.window->title : "";
  });
  typist_text("q");
  EXPECT_EQ(show_text_box("Tool list file is bad!", TEXTBOX_PRESS_A_KEY), 'q');
  EXPECT_TRUE(any_row_holds(shown, "Tool list file is bad!"));
  EXPECT_EQ(title, PRESS_A_KEY_TITLE);
  EXPECT_EQ(g_popups.current, nullptr);
  hide_pointer();
  EXPECT_EQ(pixels(), before);
}

// However long the text, wherever the box stands, its title stays on the box's frame: closing
// the box puts back every pixel it drew (a title that stood out past a box no wider than it
// was left behind as a strip of the box's colour).
TEST_F(MessageBoxTest, EveryBoxPutsTheScreenBackWholeWhateverItsWidth) {
  const uint32_t places[] = {TEXTBOX_PRESS_A_KEY, TEXTBOX_PRESS_A_KEY | TEXTBOX_SCREEN_CENTRE,
                             TEXTBOX_PRESS_A_KEY | TEXTBOX_LOW};
  for (const uint32_t flags : places) {
    for (int length = 1; length <= 30; ++length) {
      const std::string text(static_cast<size_t>(length), 'W');
      SCOPED_TRACE("flags " + std::to_string(flags) + ", " + text);
      const std::vector<uint32_t> before = pixels();
      typist_key(VK_RETURN);
      show_text_box(text.c_str(), flags);
      hide_pointer();
      EXPECT_EQ(pixels(), before);
    }
  }
}

// A short text in a box whose title is longer: the box is as wide as the title needs, so that
// the frame shows the title whole.
TEST_F(MessageBoxTest, AShortTextsBoxHoldsItsTitleWhole) {
  int left = 0, right = 0;
  when_shown([&] {
    left = g_popups.window->left_column;
    right = g_popups.window->right_column;
  });
  typist_key(VK_RETURN);
  show_text_box("Saved it", TEXTBOX_PRESS_A_KEY);
  // As the frame counts its room: the box and its frame columns, in cells of the tiny face.
  const int room = (right - left + 3) * g_display.current.cell_width /
                   g_display.presets[FACE_ROLE_TINY].cell_width;
  EXPECT_EQ(fit_window_title(PRESS_A_KEY_TITLE, room - 2), PRESS_A_KEY_TITLE);
}

TEST_F(MessageBoxTest, ATitleFlagWithoutANewlineKeepsTheWholeTextAsTheBody) {
  std::string title;
  std::vector<std::string> shown;
  when_shown([&] {
    title = g_popups.window->title;
    shown = box_rows();
  });
  typist_key(VK_RETURN);
  EXPECT_EQ(show_text_box("Just a body", TEXTBOX_PRESS_A_KEY | TEXTBOX_TITLE), KEY_ENTER);
  EXPECT_EQ(title, PRESS_A_KEY_TITLE);
  EXPECT_TRUE(any_row_holds(shown, "Just a body"));
  // With a newline the first line is the title; the caller's text is left as it was.
  char text[] = "Heading\nThe body";
  when_shown([&] { title = g_popups.window->title; });
  typist_key(VK_ESCAPE);
  show_text_box(text, TEXTBOX_PRESS_A_KEY | TEXTBOX_TITLE);
  EXPECT_EQ(title, "Heading");
  EXPECT_STREQ(text, "Heading\nThe body");
}

TEST_F(MessageBoxTest, ATimedBoxOfZeroTicksClosesAtOnce) {
  const std::vector<uint32_t> before = pixels();
  EXPECT_EQ(show_text_box("Saved", TEXTBOX_TIMED | 0), 0);
  EXPECT_EQ(g_popups.current, nullptr);
  EXPECT_EQ(g_typist.idle_calls, 0);
  hide_pointer();
  EXPECT_EQ(pixels(), before);
}

TEST_F(MessageBoxTest, ATimedBoxWaitsItsTicksInVirtualTimeOrClosesOnAKey) {
  const uint32_t start = clock_now_ms();
  show_text_box("Saved", TEXTBOX_TIMED | 10);
  EXPECT_GE(clock_now_ms() - start, 9u * 55u);
  EXPECT_EQ(g_popups.current, nullptr);
  typist_text("x");
  const uint32_t keyed = clock_now_ms();
  show_text_box("Saved", TEXTBOX_TIMED | 40);
  EXPECT_LT(clock_now_ms() - keyed, 40u * 55u / 2);
  EXPECT_EQ(poll_input_code(0), 'x');  // the key stays for the caller
}

// A notice asks nothing: what the hand types or presses while it stands ends the wait and is
// read after it, in its order (Ctrl and Alt keys too); only a click on the notice is its own.
TEST_F(MessageBoxTest, ANoticeLeavesTheHandsInputToWhatFollows) {
  struct Case {
    const char* name;
    std::function<void()> hand;  // what the hand does while the notice stands
    std::vector<int> read_after;
  };
  // A cell of the notice and a cell far from it, in pixels.
  auto on_notice = [] {
    const BoxLayout& b = g_message_box.last_box;
    return std::pair<int, int>{(b.left + 2) * g_display.current.cell_width,
                               (b.top + b.count / 2) * g_display.current.cell_height + 2};
  };
  auto click = [](int x, int y) {
    g_pointer.wanted_x = x;
    g_pointer.wanted_y = y;
    warp_cursor_to_target();
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
  };
  const Case cases[] = {
      {"typed text", [] { headless_inject_text("ab"); }, {'a', 'b'}},
      {"Ctrl with a letter", [] { headless_inject_keystroke('N', WINDOW_MOD_CTRL); },
       {EVENT_CTRL_DOWN, KEY_CTRL_BASE + 'N', EVENT_CTRL_UP}},
      {"a click beside it", [&] { click(600, 460); }, {EVENT_LEFT_DOWN, EVENT_LEFT_UP}},
      {"a redraw, then a key",
       [] {
         push_input_code(EVENT_REDRAW);
         headless_inject_text("q");
       },
       {EVENT_REDRAW, 'q'}},
      {"a click on the notice", [&] { click(on_notice().first, on_notice().second); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    g_typist.steps.push_back(c.hand);
    const uint32_t start = clock_now_ms();
    show_text_box("Saved", TEXTBOX_TIMED | 40);
    EXPECT_LT(clock_now_ms() - start, 40u * 55u / 2) << "the hand ended the wait";
    EXPECT_EQ(g_popups.current, nullptr);
    std::vector<int> read;
    for (EventCode code = poll_input_code(0); code != 0; code = poll_input_code(0))
      if (code != EVENT_TICK && code != EVENT_POINTER_MOVE) read.push_back(code);
    EXPECT_EQ(read, c.read_after);
  }
}

TEST_F(MessageBoxTest, PopUpsStayUntilTheirOpenerClosesThemAndStackWithoutLimit) {
  const std::vector<uint32_t> before = pixels();
  for (int i = 0; i < POPUP_DEPTH_DESIGNED + 3; ++i) show_text_box("Working", TEXTBOX_TOP);
  EXPECT_EQ(g_popups.below.size(), static_cast<size_t>(POPUP_DEPTH_DESIGNED + 2));
  for (int i = 0; i < POPUP_DEPTH_DESIGNED + 3; ++i) close_top_popup();
  EXPECT_EQ(g_popups.current, nullptr);
  close_top_popup();  // nothing left: nothing happens
  hide_pointer();
  EXPECT_EQ(pixels(), before);
}

TEST_F(MessageBoxTest, TextIsPrintedInsideTheCurrentPopUpAndTheTopTwoSwap) {
  show_text_box("first notice", TEXTBOX_TOP);
  TextLine* first = g_popups.current;
  show_text_box("second\nnotice\nhere", TEXTBOX_BOTTOM);
  TextLine* second = g_popups.current;
  const TextWindow* w = g_popups.window;
  print_in_popup(0, 1, "XY");
  print_in_popup(-1, 0, "Z");  // the bottom row
  hide_pointer();
  EXPECT_EQ(row_text(w->top_row, w->left_column + 1, 2), "XY");
  EXPECT_EQ(row_text(w->bottom_row, w->left_column, 1), "Z");
  swap_top_popups();
  EXPECT_EQ(g_popups.current, first);
  EXPECT_EQ(g_popups.below.back(), second);
  close_top_popup();
  EXPECT_EQ(g_popups.current, second);
  close_top_popup();
  EXPECT_EQ(g_popups.current, nullptr);
}

// ---- Fitting ------------------------------------------------------------------------------------

TEST_F(MessageBoxTest, ATallTextWidensByFourThenTakesTheSmallestFontOnce) {
  const int rows = g_display.presets[FACE_ROLE_NORMAL].last_row;
  const int columns = g_display.presets[FACE_ROLE_NORMAL].last_column;
  struct Case {
    const char* name;
    std::string text;
    int width;
    int expect_width;       // -1: any
    uint8_t expect_font;
  };
  // A paragraph of words wraps shorter as the box widens.
  std::string words;
  for (int i = 0; i < 300; ++i) words += "word ";
  const Case cases[] = {
      {"fits", "short text", 20, 20, FONT_MODE_NORMAL},
      {"widens", std::string(words, 0, 1200), 20, -1, FONT_MODE_NORMAL},
      {"smallest", lines_of(rows, "x"), 20, 20, FONT_MODE_SMALLEST},
  };
  for (const Case& c : cases) {
    message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, c.width, c.text.c_str(), MSGBOX_POPUP, nullptr, 0,
                nullptr, 0, nullptr);
    const BoxLayout b = g_message_box.last_box;
    close_top_popup();
    EXPECT_EQ(b.font_mode, c.expect_font) << c.name;
    if (c.expect_width >= 0) {
      EXPECT_EQ(b.width, c.expect_width) << c.name;
    } else {
      EXPECT_GT(b.width, c.width) << c.name;
      EXPECT_TRUE((b.width - c.width) % 4 == 0 || b.width == columns - 5) << c.name;
    }
    if (b.font_mode == FONT_MODE_NORMAL) {
      EXPECT_LT(b.count, rows - 5) << c.name;
    }
  }
  // A text taller than even the smallest font's screen is shown anyway, at the widest.
  message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 20, lines_of(200, "x").c_str(), MSGBOX_POPUP, nullptr,
              0, nullptr, 0, nullptr);
  EXPECT_EQ(g_message_box.last_box.font_mode, FONT_MODE_SMALLEST);
  EXPECT_EQ(g_message_box.last_box.width, g_message_box.last_box.columns - 5);
  close_top_popup();
}

TEST_F(MessageBoxTest, RowsCentreTheBoxOrPutItAtTheBottomWithoutWidening) {
  const int rows = g_display.presets[FACE_ROLE_NORMAL].last_row;
  const std::string text = lines_of(4, "four lines");
  message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 20, text.c_str(), MSGBOX_POPUP, nullptr, 0, nullptr,
              0, nullptr);
  EXPECT_EQ(g_message_box.last_box.top, rows / 2 - 4 / 2);
  close_top_popup();
  message_box(rows + 3, MSGBOX_CENTRE, 20, text.c_str(), MSGBOX_POPUP, nullptr, 0, nullptr, 0,
              nullptr);
  EXPECT_EQ(g_message_box.last_box.top, rows - 4 + 1);
  EXPECT_EQ(g_message_box.last_box.width, 20);
  close_top_popup();
  message_box(-3, -7, 20, text.c_str(), MSGBOX_POPUP, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(g_message_box.last_box.top, 3);
  EXPECT_EQ(g_message_box.last_box.left, 7);
  close_top_popup();
}

TEST_F(MessageBoxTest, AnEmptyTextSaysSoAndCancels) {
  std::vector<std::string> shown;
  when_shown([&] { shown = box_rows(); });
  typist_key(VK_RETURN);
  EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 20, "", MSGBOX_CHOICE, nullptr, 0, nullptr,
                        0, nullptr),
            27);
  EXPECT_TRUE(any_row_holds(shown, NULL_MESSAGE_TEXT));
}

// ---- Questions ----------------------------------------------------------------------------------

TEST_F(MessageBoxTest, YesNoWidthsAndAnswers) {
  struct Case {
    std::string text;
    int width;
    std::function<void()> answer;
    int16_t expected;
  };
  const std::string long_text(80, 'a');
  const Case cases[] = {
      {"Sure?", 21, [] { typist_text("y"); }, 1},
      {"Sure?", 21, [] { typist_text("N"); }, 0},
      {long_text, 60, [] { typist_key(VK_ESCAPE); }, 27},
      {"Sure?", 21, [] { typist_click(300, 300, WINDOW_BUTTON_RIGHT); }, 27},
      {"Sure?", 21, [] { typist_key(VK_RETURN); }, 1},  // the preselected Yes
  };
  for (const Case& c : cases) {
    c.answer();
    EXPECT_EQ(ask_yes_no(c.text.c_str(), 1), c.expected) << c.text.size();
    // The width asked, or where the faces need more for the title, about the least that holds
    // it (one column spare, for a box at the screen's edge where the frame has no column).
    const int width = g_message_box.last_box.width;
    EXPECT_GE(width, c.width) << c.text.size();
    EXPECT_TRUE(holds_title(width, CANCEL_TITLE)) << width;
    if (width > c.width) {
      EXPECT_FALSE(holds_title(width - 2, CANCEL_TITLE)) << width;
    }
  }
}

// A question that guards against typing ahead: every key of the burst typed before the user could
// see it goes, those still in the window's queue as it opens and those that come on as closely
// after it, so that none answers; the first key after a pause is the answer. The same keys typed
// ahead of a question that is the user's next step answer it, in their order.
TEST_F(MessageBoxTest, AGuardedQuestionDropsTheWholeBurstTypedBeforeItCouldBeSeen) {
  // A key typed `after` ms after the one before it (the first, after the box opened).
  struct Key {
    uint32_t after;
    char c;
  };
  struct Case {
    const char* name;
    bool next_step;
    std::string ahead;      // typed before the box opened, waiting in the window's queue
    std::vector<Key> keys;  // typed while it stands
    int16_t expected;
  };
  const uint32_t SIGHT = TYPE_AHEAD_SIGHT_MS;
  g_typist.reads_questions = false;  // the keys come when the cases say
  const Case cases[] = {
      {"a burst that runs on past the box is dropped whole", false, "yy",
       {{40, 'y'}, {SIGHT - 10, 'y'}, {SIGHT - 10, 'y'}, {SIGHT + 50, 'n'}}, 0},
      {"keys typed ahead alone are dropped", false, "n", {{SIGHT + 50, 'y'}}, 1},
      {"a key after a pause answers at once", false, "", {{SIGHT, 'n'}}, 0},
      {"a next step takes the keys typed ahead", true, "n", {{SIGHT + 50, 'y'}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    headless_inject_text(c.ahead);
    for (const Key& k : c.keys)
      g_typist.steps.push_back([k] {
        headless_advance_clock(k.after);
        headless_inject_text(std::string(1, k.c));
      });
    int16_t answer = -1;
    if (c.next_step) {
      NextStepWindow next;
      answer = ask_yes_no("Sure?", 1);
    } else {
      answer = ask_yes_no("Sure?", 1);
    }
    EXPECT_EQ(answer, c.expected);
    g_typist.steps.clear();
  }
}

// A window that guards says on its frame which keys it set aside, in plain words as they were
// typed, while it stands: those typed before it showed and those of the burst after. Once it is
// answered its frame is gone, and the words with it.
TEST_F(MessageBoxTest, AGuardedWindowSaysTheKeysItSetAsideOnItsFrame) {
  struct Case {
    const char* name;
    std::function<int16_t()> open;
    int16_t expected;
    const char* first;  // what its frame shows once it was drawn
    const char* burst;  // and once the burst went on after it showed
  };
  const Case cases[] = {
      {"a yes/no question", [] { return ask_yes_no("Sure?", 1); }, 0, "Set aside: dc Enter",
       "Set aside: dc Enter 1"},
      {"a box that waits for a key",
       [] { return show_text_box("Read me, then press a key.", TEXTBOX_PRESS_A_KEY); }, 'n',
       "Set aside: dc Enter", "Set aside: dc Enter 1"},
      // Too narrow for every key: the lead stays, and the last keys that fit whole.
      {"a narrow box", [] { return show_text_box("Read me.", TEXTBOX_PRESS_A_KEY); }, 'n',
       "Set aside: dc Enter ", "Set aside: ...1 "},
  };
  const FontFace& tiny = *interface_face(g_display.presets[FACE_ROLE_TINY].face_index);
  // Where the words stand: on the frame of the box shown last, found by their pixels.
  const auto words_shown = [&tiny](const std::string& words) {
    const Surface& s = *window_surface();
    return find_text_pixel(s, tiny, words, 0, 0, s.width, s.height).has_value();
  };
  g_typist.reads_questions = false;  // the keys come when the case says
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    reset_message_box();
    headless_inject_text("dc");
    headless_inject_keystroke(VK_RETURN, 0);
    bool first_said = false, burst_said = false;
    g_typist.steps.push_back([&] {
      first_said = words_shown(c.first);
      headless_advance_clock(40);
      headless_inject_text("1");
    });
    g_typist.steps.push_back([&] {
      burst_said = words_shown(c.burst);
      headless_advance_clock(TYPE_AHEAD_SIGHT_MS + 30);
      headless_inject_text("n");
    });
    EXPECT_EQ(c.open(), c.expected);
    EXPECT_TRUE(first_said) << "the keys typed before the box showed were not said";
    EXPECT_TRUE(burst_said) << "the burst's key after the box showed was not said";
    EXPECT_EQ(g_message_box.set_aside_said, "Set aside: dc Enter 1");
    EXPECT_FALSE(words_shown("Set aside")) << "the words outlived the box";
    g_typist.steps.clear();
  }
}

// A repaint (a window uncovered, a tick that serves a wanted repaint) while a question or a box
// waits is no answer: the question goes on and takes the key read after it, the box stays until
// a key, and the repaint still reaches the page once the window has closed.
TEST_F(MessageBoxTest, ARepaintNeitherAnswersAQuestionNorClosesABoxThatWaitsForAKey) {
  struct Case {
    const char* name;
    std::function<int16_t()> open;
    char key;
    int16_t expected;
  };
  const Case cases[] = {
      {"a yes/no question", [] { return ask_yes_no("Sure?", 0); }, 'y', 1},
      {"a box that waits for a key",
       [] { return show_text_box("Read me.", TEXTBOX_PRESS_A_KEY); }, 'x', 'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    g_typist.steps.push_back([] { push_input_code(EVENT_REDRAW); });
    typist_text(std::string(1, c.key));
    EXPECT_EQ(c.open(), c.expected);
    EXPECT_TRUE(g_typist.steps.empty()) << "the window closed before the key";
    EXPECT_EQ(wait_input_code(), EVENT_REDRAW) << "the page lost its repaint";
    g_typist.steps.clear();
  }
}

// A key typed while the pointer stands outside a question answers it as the same key typed with
// the pointer over it, whether or not a repaint came in first (the window uncovered, or a form
// under the question that asked to be drawn again) and whatever the delays between the steps:
// a pending repaint turned the key into Esc, which cancelled the question whatever was typed.
TEST_F(MessageBoxTest, AKeyTypedWithThePointerOutsideAQuestionAnswersItRepaintPendingOrNot) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // typed in order: letters as text, other keys by their virtual key
    int16_t expected;
  };
  const Case cases[] = {
      {"a hot letter", {'N'}, 0},
      {"the other hot letter", {'Y'}, 1},
      {"Enter on the preselected word", {VK_RETURN}, 1},
      {"an arrow, then Enter", {VK_LEFT, VK_RETURN}, 0},
      {"Esc", {VK_ESCAPE}, 27},
  };
  // Seed 0 types with no delay and the repaint just before the first key; the others wait a
  // seeded while before and after the repaint and between the keys, as a hand may.
  for (uint32_t seed = 0; seed < 8; ++seed)
    for (const Case& c : cases)
      for (const bool repaint : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (repaint ? ", a repaint pending" : "") + ", seed " +
                     std::to_string(seed));
        std::mt19937 pick(seed);
        const auto pause = [&pick, seed] {
          const uint32_t ms = seed == 0 ? 0 : pick() % 700;
          g_typist.steps.push_back([ms] { headless_advance_clock(ms); });
        };
        reset_event_queue();
        g_form.redraw_level = 0;
        typist_move(2, 2);  // the screen's corner, far from the centred box
        pause();
        if (repaint) g_typist.steps.push_back([] { headless_inject_expose(); });
        for (const int key : c.keys) {
          pause();
          if (key >= 'A' && key <= 'Z') typist_text(std::string(1, static_cast<char>(key)));
          else typist_key(key);
        }
        EXPECT_EQ(ask_yes_no("Sure?", 1), c.expected);
        EXPECT_TRUE(g_typist.steps.empty()) << "the question closed before the keys";
        g_typist.steps.clear();
      }
  g_form.redraw_level = 0;
}

// While a question's button bar waits, the page tabs answer to no pointer; afterwards they do.
TEST_F(MessageBoxTest, PageTabsAreDeafWhileAButtonBarRuns) {
  const std::vector<PageTab> saved = g_tab_strip.tabs;
  g_tab_strip.tabs.assign(2, PageTab{});
  g_tab_strip.tabs[0].x = 40;
  g_tab_strip.tabs[0].width = 50;
  g_tab_strip.tabs[1].x = 140;
  g_tab_strip.tabs[1].width = 50;
  g_tab_strip.base_line = 30;
  g_form.caption_hidden_count = 0;
  ASSERT_EQ(hit_page_tab(150, 28), 1);
  int during = 99;
  g_typist.steps.push_back([&] {
    during = hit_page_tab(150, 28);
    headless_inject_text("y");
  });
  EXPECT_EQ(ask_yes_no("Sure?", 1), 1);
  EXPECT_EQ(during, -2);
  EXPECT_EQ(hit_page_tab(150, 28), 1);
  g_tab_strip.tabs = saved;
}

TEST_F(MessageBoxTest, ChoiceBarArrowsAndHotLettersOfTheWords) {
  std::string words = "\vS\x13" "ave    \vD\x13iscard    \vC\x13" "ancel";
  std::vector<std::string> shown;
  when_shown([&] { shown = box_rows(); });
  typist_key(VK_RIGHT);
  typist_key(VK_RETURN);
  EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "Keep the changes?", MSGBOX_CHOICE,
                        words.data(), 0, nullptr, 0, nullptr),
            1);
  for (const char* word : {"Save", "Discard", "Cancel"}) EXPECT_TRUE(any_row_holds(shown, word));
  typist_text("c");
  EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "Keep the changes?", MSGBOX_CHOICE,
                        words.data(), 0, nullptr, 0, nullptr),
            2);
}

// A box asked narrower than its choice words (a short question, width 0) grows to hold the whole
// bar, its words clear of the frame on both sides, and its title whole; a wide box keeps its
// width and centres them.
TEST_F(MessageBoxTest, AChoiceBoxHoldsItsWholeBar) {
  struct Case {
    const char* text;
    int width;
    const char* words;
    std::vector<const char*> labels;
  };
  const Case cases[] = {
      {"\x1d!!Add what?\n", 0, "\vS\x13paces    \vT\x13" "abs", {"Spaces", "Tabs"}},
      {"Go?", 4, "\vF\x13irst one    \vS\x13" "econd one    \vT\x13hird one",
       {"First one", "Second one", "Third one"}},
      {"Keep the changes?", 30, "\vS\x13" "ave    \vD\x13iscard", {"Save", "Discard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> shown;
    when_shown([&] { shown = box_rows(); });
    typist_key(VK_ESCAPE);
    std::string words = c.words;
    EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, c.width, c.text, MSGBOX_CHOICE,
                          words.data(), 0, nullptr, 0, nullptr),
              27);
    const BoxLayout& b = g_message_box.last_box;
    EXPECT_GE(b.width, c.width);
    ASSERT_GE(shown.size(), 2u);
    const std::string& bar = shown[shown.size() - 2];
    for (const char* label : c.labels) EXPECT_NE(bar.find(label), std::string::npos) << bar;
    EXPECT_TRUE(holds_title(b.width, CANCEL_TITLE)) << b.width;
    // The labels' boxes (unreadable cells where their edges cross) leave a blank cell inside
    // the frame at either end of the row.
    const size_t first = bar.find_first_not_of(' ');
    const size_t last = bar.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << bar;
    EXPECT_GE(first, 1u) << bar;
    EXPECT_LT(last + 1, bar.size()) << bar;
  }
}

// ---- Number entries -----------------------------------------------------------------------------

TEST_F(MessageBoxTest, AByteEntryTakesAByteAndRefusesTheRestWithAWord) {
  struct Case {
    const char* typed;
    uint8_t expected;
  };
  // The texts no byte holds, and the emptied entry, are refused in a box the typist answers,
  // and the value stays 7; 42 is read whole.
  const Case cases[] = {{"300", 7}, {"-200", 7}, {"", 7}, {"42", 42}};
  for (const Case& c : cases) {
    uint8_t value = 7;
    typist_key(VK_BACK);  // the old 7 goes
    if (*c.typed != '\0') typist_text(c.typed);
    typist_key(VK_RETURN);
    const bool told = c.expected != 42;
    if (told) typist_key(VK_ESCAPE);
    const int16_t result = message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "A byte:\n\n",
                                       FIELD_BYTE | FIELD_MINUS, &value, 5, nullptr, 0, nullptr);
    if (told) {
      EXPECT_EQ(result, KEY_ESC) << c.typed << ": a refused number is no answer";
      EXPECT_NE(g_message_box.last_text.find(": the field keeps 7."), std::string::npos)
          << g_message_box.last_text;
    } else {
      EXPECT_LT(result, 0) << c.typed;
    }
    EXPECT_EQ(value, c.expected) << c.typed;
    EXPECT_TRUE(g_typist.steps.empty()) << c.typed;
  }
}

TEST_F(MessageBoxTest, AnUnchangedNumberEntryWritesNothing) {
  int32_t value = 1234;
  typist_key(VK_RETURN);
  EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "A number:\n\n", FIELD_LONG, &value, 8,
                        nullptr, 0, nullptr),
            KEY_ENTER);
  EXPECT_EQ(value, 1234);
  typist_text("9");
  typist_key(VK_ESCAPE);
  EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "A number:\n\n", FIELD_LONG, &value, 8,
                        nullptr, 0, nullptr),
            27);
  EXPECT_EQ(value, 1234);
}

TEST_F(MessageBoxTest, ATextEntryEditsTheCallersTextInPlace) {
  char name[32] = "plate";
  const std::vector<uint32_t> before = pixels();
  typist_text("2");
  typist_key(VK_RETURN);
  EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "Name:\n\n", 0, name, 20, nullptr, 0,
                        nullptr),
            KEY_ENTER);
  EXPECT_STREQ(name, "plate2");
  hide_pointer();
  EXPECT_EQ(pixels(), before);
}

// An entry stands on its box's last line, under the whole prompt, however the prompt ends: its
// last words were drawn over when the prompt did not end in an empty line.
TEST_F(MessageBoxTest, AnEntryLeavesThePromptWhole) {
  const char* const prompts[] = {
      "Scale every item by this factor (1 keeps the size, 2 doubles it):",
      "A factor:", "A factor:\n", "A factor:\n\n",
  };
  for (const char* prompt : prompts) {
    for (const bool number : {true, false}) {
      SCOPED_TRACE(std::string(number ? "number, " : "text, ") + prompt);
      std::vector<std::string> rows;
      when_shown([&] { rows = box_rows(); });
      typist_key(VK_ESCAPE);
      float value = 0.0f;
      char text[20] = "";
      if (number)
        message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 40, prompt, FIELD_FLOAT, &value, 10, nullptr, 0,
                    nullptr);
      else
        message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 40, prompt, 0, text, 10, nullptr, 0, nullptr);
      ASSERT_GE(rows.size(), 2u);
      std::string above;
      for (size_t r = 0; r + 1 < rows.size(); ++r) above += rows[r] + " ";
      // The prompt's words, read in the rows above the entry's.
      std::string words = prompt;
      while (!words.empty() && words.back() == '\n') words.pop_back();
      size_t at = 0;
      for (size_t end = 0; at < words.size(); at = end + 1) {
        end = std::min(words.find(' ', at), words.size());
        const std::string word = words.substr(at, end - at);
        EXPECT_NE(above.find(word), std::string::npos) << word << " not shown: " << above;
      }
    }
  }
}

// An entry that takes more characters than its box is wide stays inside the box: a longer text
// scrolls within it, its end and the caret in sight, and nothing beside the box is drawn over.
TEST_F(MessageBoxTest, ALongTextEntryScrollsWithinItsBox) {
  struct Case {
    int box_width;
    size_t length;  // of the text the entry starts with
  };
  const Case cases[] = {{30, 10}, {30, 29}, {30, 31}, {30, 120}, {64, 40}, {64, 240}};
  for (const Case& c : cases) {
    std::string start;
    for (size_t i = 0; i < c.length; ++i) start += static_cast<char>('a' + i % 26);
    SCOPED_TRACE("box " + std::to_string(c.box_width) + ", text of " +
                 std::to_string(c.length));
    char name[251] = "";
    std::strncpy(name, start.c_str(), 250);
    const std::vector<uint32_t> before = pixels();
    int outside = -1;
    std::string entry_row;
    when_shown([&] {
      const BoxLayout& b = g_message_box.last_box;
      const CellMetrics& cells = g_display.current;
      // The box's frame and shadow, as the frame saves them.
      const int left = (b.left - 1) * cells.cell_width;
      const int right = (b.left + b.width + 3) * cells.cell_width;
      const int top = cells.cell_height / 3 + (b.top - 1) * cells.cell_height;
      const int bottom = (b.top + b.count + 1) * cells.cell_height;
      hide_pointer();
      hide_caret();
      const std::vector<uint32_t> now = pixels();
      outside = 0;
      for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
          const size_t at = static_cast<size_t>(y) * SCREEN_WIDTH + x;
          if ((x < left || x > right || y < top || y > bottom) && now[at] != before[at])
            ++outside;
        }
      entry_row = row_text(b.top + b.count - 1, b.left, b.width + 1);
    });
    typist_text("Z");
    typist_key(VK_RETURN);
    EXPECT_EQ(message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, c.box_width, "Name:\n\n", 0, name, -250,
                          nullptr, 0, nullptr),
              KEY_ENTER);
    EXPECT_EQ(name, start + "Z");
    EXPECT_EQ(outside, 0) << "pixels drawn beside the box";
    EXPECT_NE(entry_row.find(start.substr(start.size() - std::min<size_t>(start.size(), 8))),
              std::string::npos)
        << "the text's end is out of sight: \"" << entry_row << "\"";
  }
}

}  // namespace
