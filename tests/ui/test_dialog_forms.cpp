// Dialog forms: building a form from its catalogue message (the layout code), the field-handler
// protocol (the first pass, what a handler's result asks of the run loop, a repaint while the
// form is open), the value display, and whole runs of the one-number forms driven through the
// event queue.
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "records/job_settings.h"
#include "screen/main_form.h"
#include "store/message_ids.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/list_window.h"

namespace {

EventCode idle_handler() { return begin_field_handler() == 0 ? KEY_ESC : 0; }

// ---- Building: the layout code ------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  std::string code;
  // Expected rectangle from the screen's last row R and last column C.
  int (*top)(int r, int n);
  int (*left)(int c);
  int width;
  uint32_t flags;
  uint32_t list_options;
  uint16_t font_option;
};

class FormLayoutTest : public FormTest {
 protected:
  // A catalogue of its own: one three-field form per case, numbered 900, 902, ...
  void write_catalogue(const std::vector<LayoutCase>& cases) {
    folder_ = make_test_folder("forms");
    std::string bytes;
    int number = 900;
    for (const LayoutCase& c : cases) {
      bytes += "~" + std::to_string(number) + "\r\nTitle\r\n" + c.code +
               "\r\nFirst:\r\nSecond:\r\nThird:\r\n";
      bytes += "~" + std::to_string(number + 1) + "\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n";
      number += 2;
    }
    write_file_bytes((folder_ / "forms.KR5").string(), bytes);
    reset_catalogue();
    set_program_folder_for_tests(folder_.string());
    g_catalogue.file_name = "forms.KR5";
    ASSERT_GT(open_catalogue(), 0);
  }
  void TearDown() override {
    FormTest::TearDown();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(FormLayoutTest, TheLayoutCodePlacesSizesAndStylesTheForm) {
  const std::vector<LayoutCase> cases = {
      {"centred both ways", std::string("CC\x82i"), [](int r, int n) { return r / 2 - n / 2; },
       [](int c) { return (c - 30) / 2; }, 30, FORM_FLAGS_PLAIN, FORM_LIST_ROW_KEYS, 0},
      {"numbers; top 0 becomes 1", std::string("dd\x78i"), [](int, int) { return 1; },
       [](int) { return 0; }, 20, FORM_FLAGS_PLAIN, FORM_LIST_ROW_KEYS, 0},
      {"rows below the screen move up to end at R - 3", std::string("\xC8" "d\x6Ei"),
       [](int r, int n) { return r - n - 2; }, [](int) { return 0; }, 10, FORM_FLAGS_PLAIN,
       FORM_LIST_ROW_KEYS, 0},
      {"above 100: near the bottom", std::string("\xD0" "d\x6Ei"),
       [](int r, int n) { return r - 4 - n; }, [](int) { return 0; }, 10, FORM_FLAGS_PLAIN,
       FORM_LIST_ROW_KEYS, 0},
      {"another letter: at the right edge", std::string("CZ\x78i"),
       [](int r, int n) { return r / 2 - n / 2; }, [](int c) { return c - 20 - 2; }, 20,
       FORM_FLAGS_PLAIN, FORM_LIST_ROW_KEYS, 0},
      {"style n", std::string("CC\x82in"), [](int r, int n) { return r / 2 - n / 2; },
       [](int c) { return (c - 30) / 2; }, 30, 0x400011, 0xA008000, 0},
      {"style N, medium font, r skipped, keep the screen under it", std::string("dd\x82iNRrS"),
       [](int, int) { return 1; }, [](int) { return 0; }, 30, 0x400010 | 0x20, 0x8000000,
       WINDOW_OPTION_MEDIUM_FONT},
  };
  write_catalogue(cases);
  int number = 900;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool medium = c.font_option != 0;
    const CellMetrics& cells = g_display.presets[medium ? FACE_ROLE_MENU : FACE_ROLE_NORMAL];
    TextLine* node = build_dialog(number, idle_handler);
    number += 2;
    ASSERT_NE(node, nullptr);
    const TextWindow* w = window_of(node);
    EXPECT_EQ(w->top_row, c.top(cells.last_row, 3));
    EXPECT_EQ(w->bottom_row, w->top_row + 2);
    EXPECT_EQ(w->left_column, c.left(cells.last_column));
    EXPECT_EQ(w->right_column, w->left_column + c.width);
    EXPECT_EQ(w->flags & ~WINDOW_ALWAYS, c.flags);
    EXPECT_EQ(w->list_options, c.list_options);
    EXPECT_EQ(w->options & WINDOW_OPTION_MEDIUM_FONT, c.font_option);
    EXPECT_EQ(w->options & WINDOW_OPTION_COLOUR_MASK, 50);
    EXPECT_EQ(w->line_count, 3);
    // Each field carries its two help lines.
    const TextLine* second = w->first_line->next;
    EXPECT_STREQ(reinterpret_cast<const char*>(second->extra.data()), "c\nd");
    destroy_window(node);
  }
}

// A form wider than the screen's columns, however it is placed, keeps its frame on the screen:
// a column for the frame left of it, and the frame's right column the screen's last.
TEST_F(FormLayoutTest, AFormWiderThanTheScreenKeepsItsFrameOnIt) {
  const std::vector<LayoutCase> cases = {
      {"centred", std::string("CC\xFEi"), nullptr, nullptr, 0, 0, 0, 0},
      {"at the right edge", std::string("CZ\xFEi"), nullptr, nullptr, 0, 0, 0, 0},
      {"at column 0", std::string("dd\xFEi"), nullptr, nullptr, 0, 0, 0, 0},
      {"at column 20", std::string("d\x78\xFEi"), nullptr, nullptr, 0, 0, 0, 0},
  };
  write_catalogue(cases);
  int number = 900;
  const int last_column = g_display.presets[FACE_ROLE_NORMAL].last_column;
  ASSERT_LT(last_column, 0xFE - 100);
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextLine* node = build_dialog(number, idle_handler);
    number += 2;
    ASSERT_NE(node, nullptr);
    const TextWindow* w = window_of(node);
    EXPECT_EQ(w->left_column, 1);
    EXPECT_EQ(w->right_column + 1, last_column);
    destroy_window(node);
  }
}

TEST_F(FormTest, AMissingFormBuildsAndShowsNothing) {
  EXPECT_EQ(build_dialog(31999, idle_handler), nullptr);
  EXPECT_EQ(run_dialog(31999, idle_handler), 0);
  EXPECT_EQ(g_windows.active, nullptr);
}

TEST_F(FormTest, OneShotSettingsPlaceTheNextFormOnly) {
  g_field.next_form_place.top_row = 5;
  g_field.next_form_place.left_column = 7;
  g_field.next_extra_lines = 2;
  TextLine* node = build_dialog(MSG_FORM_GO_TO_LINE, one_number_dialog_field);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(window_of(node)->top_row, 5);
  EXPECT_EQ(window_of(node)->left_column, 7);
  EXPECT_EQ(window_of(node)->line_count, FORM_GO_TO_LINE_FIELDS + 2);
  destroy_window(node);
  node = build_dialog(MSG_FORM_GO_TO_LINE, one_number_dialog_field);
  ASSERT_NE(node, nullptr);
  EXPECT_NE(window_of(node)->left_column, 7);
  EXPECT_EQ(window_of(node)->line_count, FORM_GO_TO_LINE_FIELDS);
  destroy_window(node);
}

// ---- Labels -------------------------------------------------------------------------------------

TEST(FormLabels, TheLabelWidthCountsVisibleCharactersToTheColonOrQuestionMark) {
  struct Case {
    const char* label;
    int width;
  };
  const Case cases[] = {
      {"Line number   :", 15},      // 14 letters and blanks, then the colon
      {"Use it anyway? yes", 14},
      {"\vG\x13roup: 5", 6},        // colour codes take no cell
      {"No colon here", 0},
      {"", 0},
      {"Two: colons:", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(label_width(c.label), c.width) << c.label;
}

// ---- The handler protocol -----------------------------------------------------------------------

TEST_F(FormTest, EndFieldHandlerTellsTheRunLoopWhatNext) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  struct Case {
    EventCode result;
    EventCode next;
  };
  const Case cases[] = {
      {FIELD_CANCELLED, 0},         {WINDOW_CANCEL, WINDOW_CANCEL},
      {KEY_ESC, KEY_ESC},           {EVENT_RIGHT_DOWN, KEY_ESC},
      {EVENT_QUIT, KEY_ESC},        {EVENT_POINTER_MOVE, EVENT_POINTER_MOVE},
      {WINDOW_DRAG_RIGHT, WINDOW_DRAG_RIGHT}, {WINDOW_ACCEPT, WINDOW_ACCEPT},
      {WINDOW_REDRAW, WINDOW_REDRAW}, {KEY_HOME, FORM_FIRST_FIELD},
      {KEY_CTRL_HOME, FORM_FIRST_FIELD}, {KEY_END, FORM_LAST_FIELD},
      {KEY_CTRL_END, FORM_LAST_FIELD}, {KEY_LEFT, 0},
      {KEY_RIGHT, 0},               {KEY_ENTER, 0},
      {FIELD_CHANGED, 0},           {KEY_INS, 0},
      {KEY_DEL, 0},                 {static_cast<EventCode>(-KEY_DEL), 0},
      {402, 0},                     {KEY_UP, KEY_UP},
      {static_cast<EventCode>(-KEY_DOWN), KEY_DOWN}, {KEY_PGDN, KEY_PGDN},
      {FORM_FIRST_PASS, FORM_FIRST_PASS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(end_field_handler(c.result), c.next);
  }
  // The first pass counts as a move up for the help line; a cancel forgets the ending event.
  end_field_handler(FORM_FIRST_PASS);
  EXPECT_EQ(g_field.last_ending_event, KEY_UP);
  end_field_handler(KEY_ESC);
  EXPECT_EQ(g_field.last_ending_event, 0);
}

TEST_F(FormTest, AClickOnAnotherRowBecomesArrowKeysTowardIt) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  const TextWindow* w = g_windows.active;
  g_pointer.wanted_y = (w->top_row + 1) * g_display.current.cell_height + 2;
  EXPECT_EQ(end_field_handler(EVENT_LEFT_DOWN), KEY_DOWN);
  g_pointer.wanted_y = w->top_row * g_display.current.cell_height + 2;
  EXPECT_EQ(end_field_handler(EVENT_LEFT_DOWN), 0);
}

// A click on a value that opens its row's choice opens it however long the button was held: the
// code the click makes is read before the click's release, whether the release had come when the
// press was read or not, and before the keys typed after it, which are for the choice.
TEST_F(FormTest, AClickThatOpensARowsChoiceOpensItHoweverLongTheButtonWasHeld) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  ASSERT_EQ(one_number_dialog_field(), FORM_FIRST_PASS);  // the form lays out its values
  const TextWindow* w = g_windows.active;
  for (const bool released_before_read : {true, false}) {
    SCOPED_TRACE(released_before_read ? "let go at once" : "held");
    g_pointer.wanted_x = g_field.value_column * g_display.current.cell_width + 2;
    g_pointer.wanted_y = (w->top_row + 1) * g_display.current.cell_height + 2;
    const auto release_then_type = [] {
      post_hand_button(1, false, g_pointer.wanted_x, g_pointer.wanted_y, 1090);
      push_hand_code('6');
    };
    post_hand_button(1, true, g_pointer.wanted_x, g_pointer.wanted_y, 1000);
    if (released_before_read) release_then_type();
    ASSERT_EQ(poll_input_code(0), EVENT_LEFT_DOWN);
    EXPECT_EQ(click_on_form_row([](int) { return true; }), EVENT_LEFT_DOWN);
    if (!released_before_read) release_then_type();
    std::vector<EventCode> read;
    while (pending_input_count() > 0) read.push_back(poll_input_code(0));
    EXPECT_EQ(read, (std::vector<EventCode>{FIELD_CLICK, EVENT_LEFT_UP, '6'}));
  }
}

TEST_F(FormTest, TheFirstPassDrawsEveryFieldAndAnUnchangedFieldRedrawsNothing) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  g_dialog_number = 42;
  EXPECT_EQ(one_number_dialog_field(), FORM_FIRST_PASS);
  EXPECT_EQ(value_text(1, 2), "42");
  // Wipe the value, then leave the number field with Up without changing it: nothing is drawn.
  const TextWindow* w = g_windows.active;
  fill_cells(w->top_row + 1, g_field.value_column, w->top_row + 1, g_field.value_column + 3, 0);
  const std::string wiped = value_text(1, 2);
  cursor_to_field(1);
  push_input_code(KEY_UP);
  EXPECT_EQ(one_number_dialog_field(), KEY_UP);
  EXPECT_EQ(value_text(1, 2), wiped);
  EXPECT_EQ(g_dialog_number, 42);
}

TEST_F(FormTest, FieldsBeyondThirtyEachKeepTheirOwnRedrawFlag) {
  g_field.next_extra_lines = 40;
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  EXPECT_EQ(begin_field_handler(), FORM_FIRST_PASS);
  ASSERT_EQ(g_field.redraw.size(), static_cast<size_t>(FORM_GO_TO_LINE_FIELDS + 40));
  g_field.redraw.assign(g_field.redraw.size(), 0);
  cursor_to_field(35);
  flag_changed_field(FIELD_CHANGED);
  for (size_t i = 0; i < g_field.redraw.size(); ++i) EXPECT_EQ(g_field.redraw[i], i == 35 ? 1 : 0);
  // A display pass past the last field draws nothing and reads no flag beyond the fields.
  begin_display_pass();
  for (int i = 0; i < 50; ++i) show_int_value(i, 3);
  SUCCEED();
}

// ---- Whole runs ---------------------------------------------------------------------------------

// The one-number form opened on its number field, with the codes queued as typed ahead. The
// OK/CANCEL bar drops what was typed before it opened: its key (if any) comes when it waits.
int run_number_form(int message, std::initializer_list<EventCode> codes, const char* bar_key) {
  g_field.initial_field = 1;
  for (EventCode code : codes) push_input_code(code);
  start_typist();
  if (bar_key != nullptr) typist_text(bar_key);
  const int result = run_dialog(message, one_number_dialog_field);
  pump_set_idle_handler(nullptr);
  return result;
}

TEST_F(FormTest, DigitsTypedAheadReachTheFieldInTheirOrder) {
  g_dialog_number = 0;
  EXPECT_EQ(run_number_form(MSG_FORM_GO_TO_LINE, {'1', '2', KEY_ENTER, KEY_UP}, "O"), 1);
  EXPECT_EQ(g_dialog_number, 12);
  EXPECT_EQ(g_windows.active, nullptr);  // the form is gone and the window before it is back
}

TEST_F(FormTest, CancelLeavesTheNumberButAnEnteredValueIsStored) {
  g_dialog_number = 5;
  EXPECT_EQ(run_number_form(MSG_FORM_MACHINING_GROUP, {KEY_ESC}, nullptr), 0);
  EXPECT_EQ(g_dialog_number, 5);
  // A digit typed replaces the value shown; the value entered stays even when the form is
  // cancelled afterwards (the form edits the caller's number in place).
  EXPECT_EQ(run_number_form(MSG_FORM_MACHINING_GROUP, {'9', KEY_ENTER, KEY_UP}, "C"), 0);
  EXPECT_EQ(g_dialog_number, 9);
  // Backspace opens it for editing: the digit goes on from the value shown.
  EXPECT_EQ(run_number_form(MSG_FORM_MACHINING_GROUP, {KEY_BACKSPACE, '4', KEY_ENTER, KEY_UP}, "C"),
            0);
  EXPECT_EQ(g_dialog_number, 94);
}

// The form opened on its OK/CANCEL bar; when it first waits the hand, its pointer already on
// the number's value, clicks there and types 7 (which replaces the value), Enter and Up, then O for OK. The motion that
// brought the pointer there is read by the bar first, or went unread (a busy machine let it in
// while the bar was opening, and the bar's opening drops the motion left over from before it):
// the click reaches the number either way, and the form ends as the same hand's run would.
TEST_F(FormTest, AClickBelowTheBarReachesItsRowWhetherOrNotTheBarReadTheMotionThere) {
  for (const bool motion_read : {true, false}) {
    SCOPED_TRACE(motion_read ? "the bar read the motion" : "the motion went unread");
    g_dialog_number = 3;
    g_field.initial_field = 0;
    start_typist();
    g_typist.steps.push_back([motion_read] {
      const TextWindow* w = g_windows.active;
      const int x = (g_field.value_column + 1) * g_display.current.cell_width + 2;
      const int y = (w->top_row + 1) * g_display.current.cell_height + 2;
      headless_inject_mouse_move(x, y);  // the cursor goes there
      if (motion_read) {
        push_pointer_move(x, y);
      } else {
        // The pointer stands where the motion took it; the motion itself is gone.
        g_pointer.wanted_x = g_pointer.reference_x = x;
        g_pointer.wanted_y = g_pointer.reference_y = y;
      }
      const uint32_t now = clock_now_ms();
      post_hand_button(1, true, x, y, now);
      post_hand_button(1, false, x, y, now + 60);
      for (const EventCode code : {EventCode{'7'}, KEY_ENTER, KEY_UP}) push_hand_code(code);
    });
    typist_text("O");
    const int result = run_dialog(MSG_FORM_GO_TO_LINE, one_number_dialog_field);
    pump_set_idle_handler(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_dialog_number, 7);  // the click opened the value and the 7 replaced it
  }
}

TEST_F(FormTest, ARepaintRedrawsTheFormInPlaceAndKeepsWhatIsTypedAfterIt) {
  g_dialog_number = 0;
  EXPECT_EQ(run_number_form(MSG_FORM_GO_TO_LINE, {EVENT_REDRAW, '7', KEY_ENTER, KEY_UP}, "O"), 1);
  EXPECT_EQ(g_dialog_number, 7);
}

// A resize the user made is taken by the open form: it is drawn again in place and goes on
// with what is typed after it, its OK taken.
TEST_F(FormTest, ARepaintAfterAResizeRedrawsTheFormInPlaceAndKeepsWhatIsTypedAfterIt) {
  g_dialog_number = 5;
  g_form.resize_pending = RESIZE_BY_USER;
  EXPECT_EQ(run_number_form(MSG_FORM_GO_TO_LINE, {EVENT_REDRAW, '7', KEY_ENTER, KEY_UP}, "O"), 1);
  EXPECT_EQ(g_dialog_number, 7);
  EXPECT_EQ(g_form.resize_pending, RESIZE_NONE);
}

// ---- A resize during a form's wait, a paint written over its redraw ----------------------------

// The forms that lay their page out anew for a new size (Job setup, the staircase designer) learn
// of it from the field they ran: counted here for the one-number form.
int g_modes_learned = 0;
EventCode number_field_learning_modes() {
  const EventCode result = one_number_dialog_field();
  if (g_field.display_mode_changed) ++g_modes_learned;
  return result;
}

struct FormRectangle {
  int top = -1, left = -1, bottom = -1, right = -1;
  bool operator==(const FormRectangle&) const = default;
};

FormRectangle running_form_rectangle() {
  const TextWindow* w = g_field.running_form != nullptr ? window_of(g_field.running_form) : nullptr;
  if (w == nullptr) return {};
  return {w->top_row, w->left_column, w->bottom_row, w->right_column};
}

// The hand's inputs on the one-number form: 12 typed, Enter, Up to the bar, OK.
void type_twelve_and_ok(std::deque<std::function<void()>>* steps) {
  steps->push_back([] { headless_inject_text("1"); });
  steps->push_back([] { headless_inject_text("2"); });
  steps->push_back([] { headless_inject_keystroke(VK_RETURN, 0); });
  steps->push_back([] { headless_inject_keystroke(VK_UP, 0); });
  steps->push_back([] { headless_inject_text("O"); });
}
constexpr int TWELVE_AND_OK_INPUTS = 5;

// The window made another size while a form waits, before the hand's input `at`: the program's
// wait takes the resize (the redraw it posts is for the form to read) and the window system's
// paint, arriving in the same wait, writes the redraw level before the form reads that redraw.
// Held to the same form opened at the new size: the form told once of the new display mode,
// placed where that form stands, and the keys after it typing the same number and taking OK.
TEST_F(FormTest, AFormLearnsOfAResizeDuringItsWaitWhateverPaintCameBeforeItReadTheRedraw) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{630, 474}, {1024, 768}, {800, 600}};
  struct Run {
    int result = -1;
    int32_t number = -1;
    int modes_learned = -1;
    FormRectangle at_the_end;
  };
  const auto run = [](int at, bool paint, int pause_ms, const Size& size) {
    // The window has its caption, so that the user may resize it.
    g_form.caption_hidden_count = 0;
    g_modes_learned = 0;
    g_dialog_number = 0;
    g_field.initial_field = 1;
    start_typist();
    Run seen;
    std::deque<std::function<void()>> inputs;
    type_twelve_and_ok(&inputs);
    for (int k = 0; k < static_cast<int>(inputs.size()); ++k) {
      if (k == at) {
        g_typist.steps.push_back([size] { headless_inject_resize(size.width, size.height); });
        g_typist.steps.push_back([paint, pause_ms] {
          if (pause_ms > 0) headless_advance_clock(static_cast<uint32_t>(pause_ms));
          // As the program's idle handler takes it.
          if (take_pending_resize()) push_input_code(EVENT_REDRAW);
          if (paint) headless_inject_expose();
        });
      }
      // The form's place once it waits for the OK: what the keys after the resize act in.
      if (k == TWELVE_AND_OK_INPUTS - 1)
        g_typist.steps.push_back([&seen] { seen.at_the_end = running_form_rectangle(); });
      g_typist.steps.push_back(inputs[static_cast<size_t>(k)]);
    }
    seen.result = run_dialog(MSG_FORM_GO_TO_LINE, number_field_learning_modes);
    pump_set_idle_handler(nullptr);
    seen.number = g_dialog_number;
    seen.modes_learned = g_modes_learned;
    return seen;
  };
  // A suite run takes two seeds (the smallest size and a larger one), each resizing before every
  // input in turn with and without the paint; BRENVIK_FULL_SWEEPS=1 takes twelve, every size.
  const int seeds = full_sweeps() ? 12 : 2;
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 pick(static_cast<uint32_t>(seed));
    const Size& size = sizes[static_cast<size_t>(seed - 1) % std::size(sizes)];
    // The form opened at the new size, the oracle.
    TearDown();
    SetUp();
    g_form.caption_hidden_count = 0;
    headless_inject_resize(size.width, size.height);
    pump_messages();
    take_pending_resize();
    flush_input();
    g_form.redraw_level = 0;
    const Run started = run(-1, false, 0, size);
    ASSERT_EQ(started.result, 1);
    ASSERT_EQ(started.number, 12);
    ASSERT_NE(started.at_the_end.top, -1);
    ASSERT_EQ(g_display.screen_width, size.width - 1) << "the screen did not take the new size";
    for (int at = 0; at < TWELVE_AND_OK_INPUTS; ++at)
      for (const bool paint : {true, false}) {
        const int pause_ms = static_cast<int>(pick() % 120);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + " before input " + std::to_string(at) +
                     (paint ? ", a paint after it" : "") + ", " + std::to_string(pause_ms) +
                     " ms after it");
        TearDown();
        SetUp();
        const Run resized = run(at, paint, pause_ms, size);
        EXPECT_EQ(resized.modes_learned, 1) << "the form was not told of the new display mode";
        EXPECT_EQ(resized.result, started.result);
        EXPECT_EQ(resized.number, started.number);
        EXPECT_TRUE(resized.at_the_end == started.at_the_end)
            << "the form stands elsewhere than one opened at the new size: rows "
            << resized.at_the_end.top << ".." << resized.at_the_end.bottom << ", columns "
            << resized.at_the_end.left << ".." << resized.at_the_end.right;
      }
  }
}

TEST_F(FormTest, ARepaintOfTheOpenFormDrawsItsLabelsAndValuesAgain) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  g_dialog_number = 31;
  one_number_dialog_field();
  const TextWindow* w = g_windows.active;
  clear_screen();
  g_form.redraw_level = REDRAW_LEVEL_FORM_PAINT;
  EXPECT_EQ(end_field_handler(EVENT_REDRAW), 0);
  EXPECT_EQ(g_form.redraw_level, 0);
  begin_display_pass();
  skip_field_display();
  show_int_value(g_dialog_number, 9);
  EXPECT_EQ(row_text(w->top_row + 1, w->left_column, 12), "Line number:");
  EXPECT_EQ(value_text(1, 2), "31");
}

// ---- Value display ------------------------------------------------------------------------------

TEST(FormValues, FloatFieldTexts) {
  struct Case {
    double x;
    int width;
    int flags;
    std::string text;
  };
  const Case cases[] = {
      {2.5, 8, FLOAT_TWO_DECIMALS, "2.5"},
      {0.001, 4, FLOAT_TWO_DECIMALS, "***"},   // too small for its precision, too wide for %f
      {0.001, 8, FLOAT_TWO_DECIMALS, "0.001"}, // ...but it fits the field
      {45.0, 8, FLOAT_WHOLE | FLOAT_DEGREES, "45\xB0"},
      {12.5, 8, FLOAT_ONE_DECIMAL | FLOAT_PERCENT, "12.5%"},
      {0.0, 8, FLOAT_BLANK_ZERO, ""},
      {0.0, 8, FLOAT_FOUR_DECIMALS, "0"},
      {1.23456789, 10, FLOAT_SIX_DECIMALS, "1.234568"},
      // Wider than the field: never cut into another number.
      {-2.9882, 4, FLOAT_FOUR_DECIMALS, "***"},
      {0.017, 3, FLOAT_FOUR_DECIMALS, "***"},
      {-2.9882, 7, FLOAT_FOUR_DECIMALS, "-2.9882"},   // exactly as wide as the field
      {-2.9882, -4, FLOAT_FOUR_DECIMALS, "***"},      // a flagged field's width is negative
      {359.5, 5, FLOAT_ONE_DECIMAL | FLOAT_DEGREES, "***"},  // the sign counts
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_field_text(c.x, c.width, c.flags), c.text) << c.x << " " << c.flags;
}

TEST(FormValues, NumbersWiderThanTheirFieldShowStars) {
  struct Case {
    const char* text;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {"12345", 4, "***"}, {"-12", 3, "-12"}, {"-123", -3, "***"}, {"7", 0, "7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_that_fits(c.text, c.width), c.shown) << c.text << " in " << c.width;
}

TEST_F(FormTest, BlankAndUnsetFloatsShowEmptyFields) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  begin_field_handler();
  const int row = g_windows.active->top_row;
  struct Case {
    void (*show)(double, int, int);
    double x;
    std::string shown;
  };
  const Case cases[] = {
      {show_float_or_blank, 0.0, "   "},
      {show_float_or_blank, FIELD_UNSET, "   "},
      {show_float_or_unset, FIELD_UNSET, "   "},
      {show_float_or_unset, 0.0, "0  "},
      {show_float_value, 7.25, "7.2"},
  };
  for (const Case& c : cases) {
    g_field.display_row = row;
    fill_cells(row, g_field.value_column, row, g_field.value_column + 3, PALETTE_RED);
    c.show(c.x, -6, FLOAT_FOUR_DECIMALS);
    EXPECT_EQ(value_text(0, 3), c.shown) << c.x;
  }
}

// The unit behind a length is the one it is in now: the job's, or the running form's own; a
// feed's is per minute; a value shown blank, or a zero whose flags word is negative, leaves no
// unit of the value before it standing.
TEST_F(FormTest, TheUnitBehindALengthIsTheUnitItIsInNow) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  begin_field_handler();
  const int row = g_windows.active->top_row;
  constexpr int WIDTH = 6;
  struct Case {
    const char* why;
    uint8_t job_units;
    int form_units;
    void (*show)(double, int, int);
    double x;
    int flags;
    std::string value;  // the field's cells (its width and one more)
    std::string units;  // the cells behind it
  };
  const Case cases[] = {
      {"an inch job", JOB_UNITS_INCH, FORM_UNITS_OF_JOB, show_float_value, 2.5, FLOAT_UNITS,
       "2.5    ", "in"},
      {"the job now in millimetres", JOB_UNITS_MILLIMETRE, FORM_UNITS_OF_JOB, show_float_value,
       2.5, FLOAT_UNITS, "2.5    ", "mm"},
      {"blank", JOB_UNITS_MILLIMETRE, FORM_UNITS_OF_JOB, show_float_or_blank, 0.0, FLOAT_UNITS,
       "       ", "  "},
      {"unset", JOB_UNITS_INCH, FORM_UNITS_OF_JOB, show_float_or_unset, FIELD_UNSET, FLOAT_UNITS,
       "       ", "  "},
      {"a form of its own unit", JOB_UNITS_MILLIMETRE, JOB_UNITS_INCH, show_float_value, 1.5,
       FLOAT_UNITS, "1.5    ", "in"},
      {"a zero that drops its unit", JOB_UNITS_INCH, FORM_UNITS_OF_JOB, show_float_value, 0.0,
       static_cast<int>(0x80000000u | FLOAT_UNITS), "0      ", "  "},
      {"a feed", JOB_UNITS_MILLIMETRE, FORM_UNITS_OF_JOB, show_float_value, 300.0,
       FLOAT_FEED_UNITS, "300    ", "mm/min"},
      {"a feed of an inch job", JOB_UNITS_INCH, FORM_UNITS_OF_JOB, show_float_value, 15.0,
       FLOAT_FEED_UNITS, "15     ", "in/min"},
  };
  for (const Case& c : cases) {
    g_job_settings.units = c.job_units;
    g_field.units = c.form_units;
    g_field.display_row = row;
    // What stood behind the field before: cells no unit's text would leave.
    fill_cells(row, g_field.value_column + WIDTH + 1, row, g_field.value_column + WIDTH + 6,
               PALETTE_RED);
    c.show(c.x, -WIDTH, c.flags);
    EXPECT_EQ(value_text(0, static_cast<int>(c.value.size() + c.units.size())), c.value + c.units)
        << c.why;
  }
  g_field.units = FORM_UNITS_OF_JOB;
}

// The active form, its handler begun, narrowed to `cells` right of its value column; its first
// row.
int leave_cells_for_values(int cells) {
  begin_field_handler();
  TextWindow* w = g_windows.active;
  w->right_column = static_cast<int16_t>(g_field.value_column + cells - 1);
  return w->top_row;
}

// A window narrower than a field cuts it at its edge: a number is judged by the cells left
// there, so it shows as stars rather than as the digits that happen to fit.
TEST_F(FormTest, ANumberCutByTheWindowsEdgeShowsStars) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  const int row = leave_cells_for_values(5);
  struct Case {
    double x;
    std::string shown;
  };
  const Case cases[] = {{-2.9882, "***  "}, {-2.98, "-2.98"}, {12.5, "12.5 "}};
  for (const Case& c : cases) {
    g_field.display_row = row;
    show_float_value(c.x, -13, FLOAT_FOUR_DECIMALS);
    EXPECT_EQ(value_text(0, 5), c.shown) << c.x;
  }
  g_field.display_row = row;
  show_int_value(123456, -13);
  EXPECT_EQ(value_text(0, 3), "***");
}

// A choice text is cut the same way: the room the window leaves holds the start of the text,
// the "more" mark where it goes on, and the pick-list glyph; a text that fits is whole.
TEST_F(FormTest, AChoiceTextCutByTheWindowsEdgeEndsInTheMoreMark) {
  ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
  const int row = leave_cells_for_values(7);
  struct Case {
    const char* text;
    std::string shown;
  };
  // Glyph 26 is the "more" mark, glyph 25 the pick-list mark.
  const Case cases[] = {{"Spiral Pocket", "Spira\x1A\x19"},
                        {"Island", "Island\x19"},
                        {"Drill", "Drill \x19"}};
  for (const Case& c : cases) {
    g_field.display_row = row;
    show_field_text(c.text, -20);
    EXPECT_EQ(value_text(0, 7), c.shown) << c.text;
  }
}

TEST(FormKeys, NonEditingKeys) {
  EXPECT_EQ(non_editing_key(65), 0);
  EXPECT_EQ(non_editing_key(328), 328);
  EXPECT_EQ(non_editing_key(KEY_CTRL_BASE + 'C'), 0);
  EXPECT_EQ(non_editing_key(KEY_DEL), 0);
  EXPECT_EQ(non_editing_key(KEY_F1), 0);
  EXPECT_EQ(non_editing_key(KEY_PGDN), KEY_PGDN);
}

}  // namespace
