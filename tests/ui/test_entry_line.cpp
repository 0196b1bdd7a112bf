// The one-line entry: the characters each field refuses, the '-' rules of number fields, the
// select-all first key, the limits, and the hand-over to the calculator, typed by a user on the
// headless screen.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/caret.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/picture_file.h"
#include "screen/pointer.h"
#include "tests/support/idle_typist.h"
#include "ui/entry_line.h"
#include "ui/text_boxes.h"
#include "ui/text_window.h"
#include "window_fixture.h"

namespace {

class EntryLineTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    reset_entry_line();
    install_main_window_proc();
    headless_inject_focus(true);
    headless_inject_mouse_move(300, 200);
    pump_messages();
    reset_event_queue();
    start_typist();
  }

  // Types the text, then Enter, into an entry over `start`; returns what the entry left.
  std::string typed(const char* start, const std::string& keys, uint32_t flags, int width = 20,
                    int16_t* result = nullptr) {
    std::memset(buffer_, 0, sizeof buffer_);
    std::strcpy(buffer_, start);
    // In pieces a keyboard buffer takes.
    for (size_t at = 0; at < keys.size(); at += 40) typist_text(keys.substr(at, 40));
    typist_key(VK_RETURN);
    const int16_t r = edit_text_line(buffer_, 5, 10, nullptr, flags, width, 0);
    if (result != nullptr) *result = r;
    return buffer_;
  }

  char buffer_[300] = {};
};

TEST_F(EntryLineTest, FileNameEntriesRefuseTheirCharacters) {
  struct Case {
    uint32_t flags;
    const char* keys;
    const char* left;
  };
  const Case cases[] = {
      {0x40, "a*b?c|d:e<f>g/h\\i\"j", "abcdefghij"},
      {0x140, "a*b?c|d", "a*b?cd"},
      {0x48, "/home/u:x\\y", "/home/u:x\\y"},
      {0x49, "/home/u", "homeu"},
      {0, "a*b|c/", "a*b|c/"},  // no rules: every character
  };
  for (const Case& c : cases) EXPECT_EQ(typed("", c.keys, c.flags), c.left) << c.flags;
}

TEST_F(EntryLineTest, TheStartingTextOfAFileNameEntryLosesItsBadCharacters) {
  EXPECT_EQ(typed("re*po?rt", "", 0x40), "report");
}

// A number field keeps every character typed, a minus where the field takes none, a point in a
// whole number, a blank, a letter: the number reader then takes the text whole or refuses it
// with a word (a dropped minus once made -1 tool 1). The other fields keep their rules.
TEST_F(EntryLineTest, NumberFieldsKeepEveryCharacterTypedAndTheOthersTheirRules) {
  struct Case {
    uint32_t flags;
    const char* keys;
    const char* left;
  };
  const Case cases[] = {
      {FIELD_BYTE | FIELD_MINUS, "1-2", "1-2"},    // a byte takes '-' at any column
      {FIELD_BYTE, "-12", "-12"},
      {FIELD_LONG | FIELD_MINUS, "-12", "-12"},   // at column 0
      {FIELD_SHORT, "-12", "-12"},
      {FIELD_SHORT, "6.5", "6.5"},
      {FIELD_HEX, "1f-g", "1F-G"},                // upper-cased
      {FIELD_LONG, "1,234", "1,234"},  // kept as typed: the number reader skips the comma
      {FIELD_FLOAT | FIELD_NO_BLANKS, "1 .5", "1 .5"},
      {FIELD_FLOAT, "20mm", "20mm"},
      {FIELD_LETTERS | FIELD_NO_BLANKS, "ab 1c", "abc"},
      {FIELD_DOTTED | FIELD_MINUS, "*1.2-3*", "*1.2-3"},
  };
  for (const Case& c : cases) EXPECT_EQ(typed("", c.keys, c.flags), c.left) << c.keys;
}

TEST_F(EntryLineTest, AMinusAfterTheFirstColumnHandsTheValueToTheCalculator) {
  // The operator ends the entry and is put back in front of what the user typed next: the
  // calculator's box reads "5" "-" "3" in that order and the field takes 5 - 3.
  std::strcpy(buffer_, "");
  typist_text("5-3");
  typist_key(VK_RETURN);
  const int16_t result = edit_text_line(buffer_, 5, 10, nullptr, FIELD_FLOAT, 10, 0);
  EXPECT_STREQ(buffer_, "2");
  EXPECT_EQ(result, FIELD_CHANGED);
}

// A minus typed into a number field that holds only its 0 (as a blank field opens), or that
// is all selected, is the sign of the value: "-3" then Down leaves -3 without the calculator's
// Enter. After a digit, or where the field takes no sign, it is still the calculator's.
TEST_F(EntryLineTest, AMinusOverAZeroIsTheSign) {
  struct Case {
    const char* start;
    const char* keys;
    uint32_t flags;
    int end_key;
    const char* left;
  };
  const Case cases[] = {
      {"0", "-3", FIELD_FLOAT | FIELD_MINUS, VK_DOWN, "-3"},
      {"0", "-3.5", FIELD_LONG | FIELD_MINUS, VK_DOWN, "-3.5"},
      {"0.", "-2", FIELD_FLOAT | FIELD_MINUS, VK_DOWN, "-2"},
      {"", "-3", FIELD_FLOAT | FIELD_MINUS, VK_DOWN, "-3"},
      {"7", "-3", FIELD_FLOAT | FIELD_MINUS | FIELD_SELECT_ALL, VK_DOWN, "-3"},
      {"5", "-3", FIELD_FLOAT | FIELD_MINUS, VK_RETURN, "2"},   // 5 - 3
      {"0", "5-3", FIELD_FLOAT | FIELD_MINUS, VK_RETURN, "2"},  // 05 - 3
      // 0 - 3: the field takes no sign, and its reader refuses the -3 the sum gives.
      {"0", "-3", FIELD_FLOAT, VK_RETURN, "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.start << "\" then " << c.keys);
    std::memset(buffer_, 0, sizeof buffer_);
    std::strcpy(buffer_, c.start);
    typist_text(c.keys);
    typist_key(c.end_key);
    edit_text_line(buffer_, 5, 10, nullptr, c.flags, 10, EXIT_DOWN);
    EXPECT_STREQ(buffer_, c.left);
    while (poll_input_code(0) != 0) {
    }
  }
}

TEST_F(EntryLineTest, SelectAllTheFirstKeyReplacesBackspaceKeeps) {
  EXPECT_EQ(typed("old", "7", FIELD_SELECT_ALL), "7");
  std::memset(buffer_, 0, sizeof buffer_);
  std::strcpy(buffer_, "old");
  typist_key(VK_BACK);
  typist_text("7");
  typist_key(VK_RETURN);
  edit_text_line(buffer_, 5, 10, nullptr, FIELD_SELECT_ALL, 20, 0);
  EXPECT_STREQ(buffer_, "old7");
}

TEST_F(EntryLineTest, LimitsOfTheText) {
  // width -300 allows 250 characters.
  EXPECT_EQ(typed("", std::string(260, 'a'), 0, -300).size(), 250u);
  EXPECT_EQ(typed("", "abcdef", 0, 4), "abcd");
  // A start longer than the limit is cut.
  EXPECT_EQ(typed("abcdef", "", 0, 3), "abc");
}

TEST_F(EntryLineTest, ResultsSayWhetherTheTextChanged) {
  int16_t result = 0;
  EXPECT_EQ(typed("same", "", 0, 20, &result), "same");
  EXPECT_EQ(result, KEY_ENTER);
  EXPECT_EQ(typed("same", "r", 0, 20, &result), "samer");
  EXPECT_EQ(result, -KEY_ENTER);
  // Esc leaves the caller's text as it was.
  std::strcpy(buffer_, "keep");
  typist_text("xyz");
  typist_key(VK_ESCAPE);
  EXPECT_EQ(edit_text_line(buffer_, 5, 10, nullptr, 0, 20, 0), 0);
  EXPECT_STREQ(buffer_, "keep");
  // An exit key ends the entry as itself.
  typist_key(VK_DOWN);
  EXPECT_EQ(edit_text_line(buffer_, 5, 10, nullptr, 0, 20, EXIT_DOWN), KEY_DOWN);
}

TEST_F(EntryLineTest, EditingKeysWorkInsideTheLine) {
  std::strcpy(buffer_, "abcd");
  typist_key(VK_HOME);
  typist_key(VK_DELETE);
  typist_key(VK_END);
  typist_key(VK_BACK);
  typist_text("X");
  typist_key(VK_RETURN);
  edit_text_line(buffer_, 5, 10, nullptr, 0, 20, 0);
  EXPECT_STREQ(buffer_, "bcX");
}

// The caret is drawn where the next key types from the moment the entry opens: at the text's
// end, at its start, or under the pointer (clamped to the text's end), as a click puts it. It
// was once drawn at the first column until a key moved it, so a click between two digits
// showed the caret before them while the digits typed went after the first.
TEST_F(EntryLineTest, TheCaretIsDrawnWhereTheNextKeyTypesFromTheStart) {
  struct Case {
    const char* name;
    uint32_t flags;
    int pointer_column;  // the pointer's screen column; the entry starts at column 10
    int caret;           // the text column the caret stands at, "12.5" being the text
  };
  const Case cases[] = {
      {"at the end", 0, 0, 4},
      {"at the start", FIELD_CARET_AT_START, 0, 0},
      {"under the pointer", FIELD_CARET_AT_POINTER, 12, 2},
      {"past the end", FIELD_CARET_AT_POINTER, 19, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int cw = g_display.current.cell_width;
    // Where the program's own pointer stands (a click left it there).
    g_pointer.wanted_x = c.pointer_column * cw + cw / 2;
    g_pointer.wanted_y = 5 * g_display.current.cell_height;
    int drawn_x = -1;
    g_typist.steps.push_back([&drawn_x] {
      drawn_x = g_caret.editor ? g_caret.editor_x : -1;
      headless_inject_keystroke(VK_RETURN, 0);
    });
    std::strcpy(buffer_, "12.5");
    edit_text_line(buffer_, 5, 10, nullptr, c.flags, 20, 0);
    EXPECT_EQ(drawn_x, (10 + c.caret) * cw);
  }
}

// Also with the select-all box, whose edges reach into the rows above and below the field.
TEST_F(EntryLineTest, TheScreenUnderTheFieldComesBack) {
  for (const uint32_t flags : {0u, static_cast<uint32_t>(FIELD_SELECT_ALL)}) {
    SCOPED_TRACE(flags);
    const std::vector<uint32_t> before = window_surface()->pixels;
    typed("text", "more", flags);
    hide_pointer();
    EXPECT_TRUE(window_surface()->pixels == before);
  }
  reset_picture_file();
}

// The pointer stands over the field when a click opened it, and the hand moves it away while
// typing: neither its picture nor a piece of it is left in the field's cells once the entry
// closes (a stray bracket of the text pointer once stood over an emptied value).
TEST_F(EntryLineTest, ThePointerOverTheFieldLeavesNothingOfItselfBehind) {
  // The pointer's pictures, so that it shows.
  ASSERT_TRUE(open_picture_file(BRENVIK_PROGRAM_DIR "/KR_IMAGE.KR5"));
  const CellMetrics& cells = g_display.current;
  for (const uint32_t flags : {0u, static_cast<uint32_t>(FIELD_SELECT_ALL)}) {
    SCOPED_TRACE(flags);
    hide_pointer();
    const std::vector<uint32_t> before = window_surface()->pixels;
    set_pointer_shape(POINTER_ARROW);
    g_pointer.wanted_x = 11 * cells.cell_width;
    g_pointer.wanted_y = 5 * cells.cell_height + cells.cell_height / 2;
    move_pointer();
    ASSERT_TRUE(g_pointer.drawn);
    typist_move(300, 300);
    typed("text", "more", flags);
    hide_pointer();
    EXPECT_TRUE(window_surface()->pixels == before);
  }
  reset_picture_file();
}

// The program's waits as start-up serves them: a resize is taken at the first wait after it (the
// windows kept in their cells for the new size) and the reader told with a repaint code; the
// other waits are the typist's.
bool take_resize_then_type_ahead() {
  if (take_pending_resize()) {
    push_input_code(EVENT_REDRAW);
    return true;
  }
  return typist_idle();
}

// The pixel row just above the running entry, across its cells, its ends left out: where the
// select-all box draws its top edge and nothing else draws (the caret stays in the field's row).
std::vector<uint32_t> row_above_entry() {
  const Surface& s = *window_surface();
  const TextWindow* w = g_windows.active;
  std::vector<uint32_t> line;
  if (w == nullptr || w->pixel_top < 1) return line;
  const size_t y = static_cast<size_t>(w->pixel_top - 1);
  for (int x = w->pixel_left + 2; x < w->pixel_right - 2 && x < s.width; ++x)
    line.push_back(s.pixels[y * static_cast<size_t>(s.width) + static_cast<size_t>(x)]);
  return line;
}

// Whether every pixel of the line is the colour.
bool all_of_colour(const std::vector<uint32_t>& line, uint32_t colour) {
  return !line.empty() &&
         std::all_of(line.begin(), line.end(), [colour](uint32_t p) { return p == colour; });
}

// A value boxed (a click opened it, or a digit typed over the value shown) and the window resized
// or drawn again before the first key, or after it: the value typed replaces the boxed one, and
// what was typed before stays. The box once went with the first repaint after a resize, and "25"
// typed over 3 gave "325".
TEST_F(EntryLineTest, AResizeOrRepaintKeepsTheBoxedValueAndWhatWasTyped) {
  struct Kind {
    const char* name;
    uint32_t flags;
  };
  const Kind kinds[] = {{"float", FIELD_FLOAT | FIELD_MINUS}, {"short", FIELD_SHORT},
                        {"long", FIELD_LONG}, {"byte", FIELD_BYTE}, {"text", 0}};
  enum class Event { RESIZE, EXPOSE };
  bool first_case = true;
  for (const Kind& kind : kinds)
    for (const Event event : {Event::RESIZE, Event::EXPOSE})
      for (const bool after_first_key : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + (event == Event::RESIZE ? ", resize" : ", repaint") +
                     (after_first_key ? " after the first key" : " before the first key"));
        // Each case on a fresh window of the fixture's size.
        if (!first_case) {
          TearDown();
          SetUp();
        }
        first_case = false;
        // A window whose caption shows takes the hand's resize.
        g_form.caption_hidden_count = 0;
        pump_set_idle_handler(take_resize_then_type_ahead);
        std::vector<uint32_t> boxed;
        const auto happen = [event] {
          if (event == Event::RESIZE) headless_inject_resize(SCREEN_WIDTH + 160, SCREEN_HEIGHT + 120);
          else headless_inject_expose();
        };
        g_typist.steps.push_back([&boxed, happen, after_first_key] {
          boxed = row_above_entry();
          if (!after_first_key) happen();
        });
        g_typist.steps.push_back([] { headless_inject_text("2"); });
        g_typist.steps.push_back([happen, after_first_key] {
          if (after_first_key) happen();
        });
        typist_text("5");
        typist_key(VK_RETURN);
        std::memset(buffer_, 0, sizeof buffer_);
        std::strcpy(buffer_, "3");
        const int16_t result = edit_text_line(buffer_, 5, 10, nullptr, kind.flags | FIELD_SELECT_ALL,
                                              kind.flags != 0 ? -NUMBER_ENTRY_MOST : 8, 0);
        pump_set_idle_handler(nullptr);
        EXPECT_STREQ(buffer_, "25");
        EXPECT_EQ(result, -KEY_ENTER);
        // The box's top edge, one colour along the entry.
        EXPECT_TRUE(!boxed.empty() && all_of_colour(boxed, boxed.front()))
            << "the entry opened without its box";
      }
}

}  // namespace

namespace {

TEST_F(EntryLineTest, NumberBoxDelClearsTheFieldsOwnBytes) {
  // Del stores 0 in exactly the value's own bytes and returns -339.
  uint8_t bytes[8];
  for (uint32_t flags : {FIELD_BYTE, FIELD_SHORT, FIELD_LONG, FIELD_FLOAT}) {
    std::memset(bytes, 0x5A, sizeof bytes);
    typist_key(VK_DELETE);
    EXPECT_EQ(edit_number_box(5, 10, 6, bytes + 2, flags, 0), -KEY_DEL) << flags;
    const int size = flags == FIELD_BYTE ? 1 : flags == FIELD_SHORT ? 2 : 4;
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(bytes[i], i >= 2 && i < 2 + size ? 0 : 0x5A) << flags << " byte " << i;
  }
}

TEST_F(EntryLineTest, NumberBoxOpensTheEntryOnADigitAndStoresTheNumber) {
  int32_t value = 12;
  typist_text("34");
  typist_key(VK_RETURN);
  EXPECT_EQ(edit_number_box(5, 10, 8, &value, FIELD_LONG, 0), -KEY_ENTER);
  EXPECT_EQ(value, 34);  // the first digit replaces the value shown
  // Backspace opens the value shown for editing: the digits go on from it.
  typist_key(VK_BACK);
  typist_text("56");
  typist_key(VK_RETURN);
  EXPECT_EQ(edit_number_box(5, 10, 8, &value, FIELD_LONG, 0), -KEY_ENTER);
  EXPECT_EQ(value, 3456);
  // Exit keys leave without editing; other arrows are dropped.
  typist_key(VK_LEFT);
  typist_key(VK_UP);
  EXPECT_EQ(edit_number_box(5, 10, 8, &value, FIELD_LONG, EXIT_UP), KEY_UP);
  EXPECT_EQ(value, 3456);
  // A letter opens the entry as a digit does (the reader refuses it on Enter); Esc there
  // leaves the value, and Esc on the box leaves the box.
  typist_text("x");
  typist_key(VK_ESCAPE);
  EXPECT_GE(edit_number_box(5, 10, 8, &value, FIELD_LONG, 0), 0);
  EXPECT_EQ(value, 3456);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(edit_number_box(5, 10, 8, &value, FIELD_LONG, 0), KEY_ESC);
}

}  // namespace

namespace {

TEST_F(EntryLineTest, PickListChoosesByKeysAndLettersAndCancels) {
  const char* const strings[] = {"Apple", "Banana", "Cherry", "Blueberry", nullptr};
  typist_key(VK_RETURN);
  EXPECT_EQ(pick_from_strings(strings, "Fruit", 3, 10, 2, 0), 2);  // the preselected line
  typist_key(VK_DOWN);
  typist_key(VK_RETURN);
  EXPECT_EQ(pick_from_strings(strings, "Fruit", 3, 10, 0, 0), 1);
  typist_text("b");
  typist_text("b");
  typist_key(VK_RETURN);
  EXPECT_EQ(pick_from_strings(strings, "Fruit", 3, 10, 0, 0), 3);  // the next line with B
  typist_key(VK_ESCAPE);
  EXPECT_EQ(pick_from_strings(strings, "Fruit", 3, 10, 0, 0), -1);
}

TEST_F(EntryLineTest, PickListOfNoTextsDrawsNothing) {
  const std::vector<uint32_t> before = window_surface()->pixels;
  const char* const none[] = {nullptr};
  EXPECT_EQ(pick_from_strings(none, "Nothing", 3, 10, 0, 0), -1);
  EXPECT_EQ(pick_from_strings(nullptr, "Nothing", 3, 10, 0, 0), -1);
  EXPECT_EQ(window_surface()->pixels, before);
  EXPECT_EQ(g_typist.idle_calls, 0);
}

}  // namespace

namespace {

TEST_F(EntryLineTest, LinesEditedInAWindowReplaceTheCallersOnlyOnAccept) {
  push_list();
  clear_current_list();
  append_line("G0 X1\n");
  append_line("G1 Y2\n");
  LineList lines = g_lists.current;
  clear_current_list();
  pop_list();
  // Esc on a changed text asks whether to keep it; No leaves the caller's lines as they were.
  typist_text("!");
  typist_key(VK_ESCAPE);
  typist_text("n");
  EXPECT_EQ(edit_lines_in_window(&lines, "Code", 10, 40, 6, 30, nullptr, nullptr, 0x13, nullptr,
                                 nullptr, 0),
            0);
  EXPECT_EQ(lines.first->text, "G0 X1\n");
  typist_key(VK_END);
  typist_text("!");
  typist_key('S', WINDOW_MOD_CTRL);
  EXPECT_EQ(edit_lines_in_window(&lines, "Code", 10, 40, 6, 30, nullptr, nullptr, 0x13, nullptr,
                                 nullptr, 0),
            1);
  ASSERT_NE(lines.first, nullptr);
  EXPECT_EQ(lines.first->text, "G0 X1!\n");
  EXPECT_EQ(lines.last->text, "G1 Y2\n");
  free_list(lines.first);
}

}  // namespace
