// Find and replace: the search engine's pattern cases as a table, replacements, and a match on
// the last line of a file loaded in part.
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "screen/caret.h"
#include "screen/tick_clock.h"
#include "store/catalogue.h"
#include "store/line_fold.h"
#include "store/text_helpers.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/ui/editor_fixture.h"
#include "ui/find_dialog.h"
#include "ui/find_replace.h"
#include "ui/settings_fields.h"

namespace {

using Lines = std::vector<std::string>;

class FindTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    reset_find_state();
    reset_fold_state();
    pump_set_idle_handler(answer_every_box_with_esc);
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    EditorTest::TearDown();
  }
  // Finds the pattern in the lines from (line, column); "" when not found, else
  // "line:start-end".
  std::string find(const Lines& lines, const std::string& pattern, uint16_t flags, int line = 0,
                   int column = 0) {
    TextLine* node = make_editor(lines);
    activate_window(node);
    g_search.pattern = pattern;
    g_search.flags = flags;
    const int result = find_replace(nth_line(line), column);
    std::string where;
    if (result == 1) {
      int n = 0;
      for (TextLine* l = g_lists.current.first; l != g_search.match_line; l = l->next) ++n;
      where = std::to_string(n) + ":" + std::to_string(g_search.match_column) + "-";
      if (g_search.match_end_line != g_search.match_line) {
        int m = 0;
        for (TextLine* l = g_lists.current.first; l != g_search.match_end_line; l = l->next) ++m;
        where += std::to_string(m) + ":";
      }
      where += std::to_string(g_search.match_end);
    }
    store_window_state();
    destroy(node);
    return where;
  }
};

TEST_F(FindTest, PatternCases) {
  struct Case {
    const char* name;
    Lines lines;
    std::string pattern;
    uint16_t flags;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", {"G0 X1\n", "G1 X20 Y3\n"}, "X20", 0, "1:3-6"},
      {"any case", {"g1 x20\n"}, "X20", 0, "0:3-6"},
      {"case counts", {"g1 x20 X20\n"}, "X20", FIND_CASE, "0:7-10"},
      {"not there", {"G0 X1\n"}, "Y", 0, ""},
      {"from a column", {"ab ab\n"}, "ab", 0, "0:3-5"},
      {"whole words", {"rotate rot\n"}, "rot", FIND_WHOLE_WORDS, "0:7-10"},
      {"whole words not the end of a word", {"carrot rot\n"}, "rot", FIND_WHOLE_WORDS, "0:7-10"},
      {"whole words dropped for a '.'", {"x1.5\n"}, "1.5", FIND_WHOLE_WORDS, "0:1-4"},
      {"? then x stops at the first x", {"Xab1 cX\n"}, "X?X", 0, ""},
      {"? then x within a word", {"N10 G1X5X\n"}, "G?X", 0, "0:4-7"},
      {"? before a blank runs to it", {"T1 M6 tool\n"}, "M? ", 0, "0:3-6"},
      {"? at the end takes one more", {"F100\n"}, "F1?", 0, "0:0-3"},
      {"? first is ignored", {"ab\n"}, "?b", 0, "0:1-2"},
      {"a control byte as a glyph pair", {std::string("a\x08\x21z\n")}, std::string("\0z", 2), 0, "0:1-4"},
      {"across a line end", {"G0 X1\n", "G1 X2\n"}, "X1\nG1", 0, "0:3-1:2"},
      {"not across in one-line mode", {"G0 X1\n", "G1 X2\n"}, "X1\nG1", FIND_ONE_LINE, ""},
      {"? before a blank runs over a line end", {"M6\n", "T1 X\n"}, "M? ", 0, "0:0-1:3"},
      {"? before a blank keeps to one line", {"M6\n", "T1 X\n"}, "M? ", FIND_ONE_LINE, ""},
      {"whole words across a line end", {"an end\n", "less\n"}, "end\nless", FIND_WHOLE_WORDS,
       "0:3-1:4"},
      {"far out on a long line", {std::string(20000, 'a') + "XYZ\n"}, "xyz", 0, "0:20000-20003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int column = std::string(c.name) == "from a column" ? 1 : 0;
    EXPECT_EQ(find(c.lines, c.pattern, c.flags, 0, column), c.expected);
  }
}

TEST_F(FindTest, InTheMarkedBlockOnly) {
  TextLine* node = make_editor({"x1\n", "x2\n", "x3\n", "x4\n"});
  activate_window(node);
  g_lists.block_start = nth_line(1);
  g_lists.block_end = nth_line(2);
  g_windows.active->block_start_column = 1;
  g_windows.active->block_end_column = 1;
  g_search.pattern = "x";
  g_search.flags = FIND_IN_BLOCK | FIND_KEEP_BLOCK;
  ASSERT_EQ(find_replace(nullptr, 0), 1);
  EXPECT_EQ(g_search.match_line, nth_line(2));  // x2 lies before the block's start column
  EXPECT_EQ(find_replace(nth_line(2), 1), 0);   // x4 is beyond it
  store_window_state();
}

TEST_F(FindTest, ReplacementsKeepTheRestOfTheLine) {
  TextLine* node = make_editor({"G1 X1 Y1\n", "G1 X2\n"});
  activate_window(node);
  g_search.pattern = "X";
  g_search.replacement = "U";
  g_search.flags = FIND_REPLACE;
  g_search.ask_each = 0;
  g_run.replaying = 0;  // as inside the run loop
  EXPECT_EQ(find_replace(g_lists.current.first, 0), 2);
  EXPECT_EQ(find_replace(g_lists.cursor_line, g_windows.active->text_column), 2);
  EXPECT_EQ(find_replace(g_lists.cursor_line, g_windows.active->text_column), 0);
  store_window_state();
  EXPECT_EQ(lines_of(node), (Lines{"G1 U1 Y1\n", "G1 U2\n"}));
  EXPECT_NE(window_of(node)->flags & WINDOW_CHANGED, 0u);
  // A replacement with a newline makes two lines of one.
  activate_window(node);
  g_search.pattern = "Y1";
  g_search.replacement = "Y1\nM30";
  EXPECT_EQ(find_replace(g_lists.current.first, 0), 2);
  store_window_state();
  EXPECT_EQ(joined(node), "G1 U1 Y1\nM30\nG1 U2\n");
}

// A match over a line end is replaced whole: the lines it ran over go, the rest joins.
TEST_F(FindTest, AReplacementAcrossALineEndJoinsTheRest) {
  TextLine* node = make_editor({"G1 X1 (a\n", "b\n", "c) Y2\n", "M30\n"});
  activate_window(node);
  g_search.pattern = "(a\nb\nc)";
  g_search.replacement = "";
  g_search.flags = FIND_REPLACE;
  g_search.ask_each = 0;
  g_run.replaying = 0;
  EXPECT_EQ(find_replace(g_lists.current.first, 0), 2);
  store_window_state();
  EXPECT_EQ(lines_of(node), (Lines{"G1 X1  Y2\n", "M30\n"}));
  destroy(node);
}

// A long search looks at the input every thousand lines: Esc stops it, other keys stay queued;
// once a second has passed it shows how far it got.
TEST_F(FindTest, ALongSearchCountsAndStopsOnEsc) {
  Lines lines;
  for (int k = 0; k < 3500; ++k) lines.push_back("N" + std::to_string(k) + " G1 X1\n");
  lines.push_back("ENDMARK\n");
  TextLine* node = make_editor(lines);
  activate_window(node);
  g_search.pattern = "ENDMARK";
  g_search.flags = 0;
  flush_input();
  push_input_code('x');
  EXPECT_EQ(find_replace(g_lists.current.first, 0), 1);  // a key that is not Esc goes on
  EXPECT_EQ(poll_input_code(0), 'x');
  flush_input();
  push_input_code(KEY_ESC);
  push_input_code('y');
  EXPECT_EQ(find_replace(g_lists.current.first, 0), 0);
  EXPECT_EQ(poll_input_code(0), 'y');
  flush_input();
  g_clock.seconds = 1;  // a second has passed: the count shows at the next thousand lines
  g_search.pattern = "NOT THERE";
  EXPECT_EQ(find_replace(g_lists.current.first, 0), 0);
  bool counted = false;
  for (int row = 0; row <= g_display.current.last_row; ++row)
    counted |= row_text(row, 0, g_display.current.last_column + 1).find("1000 lines searched.") !=
               std::string::npos;
  EXPECT_TRUE(counted);
  EXPECT_EQ(g_clock.seconds, 0);  // the next count waits for the next second
  store_window_state();
  destroy(node);
}

// A find through the run loop shows the found text by bars XORed over its cells, one per row it
// covers, and the run loop leaves them standing; the screen is the window drawn plainly with
// exactly those bars over it. A match that runs on below the window is not marked at all.
TEST_F(FindTest, TheFoundTextIsShownByBarsOverItsCells) {
  struct Bar {
    int line;  // the bar's row counted from the match's first row
    int from;  // its columns, from inclusive, to exclusive
    int to;
  };
  struct Case {
    const char* name;
    Lines lines;
    std::string pattern;
    int rows;
    std::vector<Bar> bars;  // none: the match is not marked
  };
  const Case cases[] = {
      {"one line", {"G0 X1 Y2\n", "G1 X20\n", "M30\n"}, "X20", 10, {{0, 3, 6}}},
      // The first row's bar takes in the line end's cell.
      {"across a line end", {"G0 X1 Y2\n", "G1 X20\n", "M30\n"}, "Y2\nG1", 10,
       {{0, 6, 9}, {1, 0, 2}}},
      {"over three rows", {"(a\n", "b\n", "c) M30\n"}, "(a\nb\nc)", 10,
       {{0, 0, 3}, {1, 0, 2}, {2, 0, 2}}},
      // Tab stops every 6 columns: the tab takes columns 1 to 5.
      {"a tab widens its bar", {"A\tB C\n"}, "A\tB", 10, {{0, 0, 7}}},
      {"below the window's last row", {"(a\n", "b\n", "c)\n"}, "(a\nb\nc)", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLine* node = make_editor(c.lines, EDITOR_FLAGS, "X.NC", 250, c.rows);
    g_search.pattern = c.pattern;
    g_search.flags = 0;
    g_find.search_text.clear();
    run(node, {WINDOW_FIND_FROM_TOP}, 0, 0);
    const std::vector<uint32_t> shown = screen().pixels;
    const TextWindow* w = window_of(node);
    EXPECT_EQ(w->block_start != nullptr, !c.bars.empty());
    // The window drawn again as it stands, the expected bars laid over it.
    activate_window(node);
    g_run.block_kept = 0;  // as the find left it: the found text is an unkept block
    request_full_redraw();
    redraw_window_lines();
    const int first_row = w->top_row + w->cursor_row;
    for (const Bar& bar : c.bars)
      fill_row_span(first_row + bar.line, w->left_column + bar.from, bar.to - bar.from,
                    FOUND_TEXT_COLOUR);
    EXPECT_TRUE(shown == screen().pixels);
    store_window_state();
    destroy(node);
  }
}

// Line ids stop counting at 32,767: far past that line only the found line is marked, not every
// line that shares the last id.
TEST_F(FindTest, OnlyTheFoundLineIsMarkedFarDownALongFile) {
  Lines lines;
  for (int k = 0; k < 40000; ++k) lines.push_back("N" + std::to_string(k) + " G1 X1\n");
  TextLine* node = make_editor(lines);
  activate_window(node);
  renumber_lines();  // as a file read into a buffer is numbered
  g_search.pattern = "N39000 ";
  g_search.flags = 0;
  g_find.search_text.clear();
  run(node, {WINDOW_FIND_FROM_TOP}, 0, 0);
  const TextWindow* w = window_of(node);
  ASSERT_NE(w->block_start, nullptr);
  // The rows the marked block changes: drawn with it and again without it.
  activate_window(node);
  g_run.block_kept = 0;
  request_full_redraw();
  redraw_window_lines();
  const std::vector<uint32_t> marked = screen().pixels;
  TextLine* const block_start = g_lists.block_start;
  TextLine* const block_end = g_lists.block_end;
  g_lists.block_start = g_lists.block_end = nullptr;
  request_full_redraw();
  redraw_window_lines();
  g_lists.block_start = block_start;
  g_lists.block_end = block_end;
  const int band = g_display.current.cell_height * screen().width;
  std::vector<int> marked_rows;
  for (int row = w->top_row; row <= w->bottom_row; ++row) {
    const auto from = static_cast<ptrdiff_t>(row) * band;
    if (!std::equal(marked.begin() + from, marked.begin() + from + band,
                    screen().pixels.begin() + from))
      marked_rows.push_back(row);
  }
  EXPECT_EQ(marked_rows, std::vector<int>{w->top_row + w->cursor_row});
  store_window_state();
  destroy(node);
}

TEST_F(FindTest, AMatchOnTheLastLineOfAFileLoadedInPart) {
  const auto folder = make_test_folder("find");
  const std::string path = (folder / "big.nc").string();
  std::string bytes;
  for (int k = 0; k < 5000; ++k) bytes += "N" + std::to_string(k) + " G1 X1\r\n";
  bytes += "M30 ENDMARK\r\n";
  write_file_bytes(path, bytes);
  editing_window_size();
  ASSERT_EQ(open_in_buffer(path.c_str(), editor_script_filter, draw_window_line, EDITOR_FLAGS,
                           OPEN_NAMED_FILE), 0);
  TextLine* node = g_windows.active_node;
  bool unread = false;
  for (TextLine* l = g_lists.current.first; l != nullptr; l = l->next) unread |= is_unread_placeholder(l);
  ASSERT_TRUE(unread);
  // The middle word: the search reads the unread text on its way.
  g_search.pattern = "N2500 ";
  g_search.flags = 0;
  ASSERT_EQ(find_replace(g_lists.current.first, 0), 1);
  EXPECT_EQ(g_lists.cursor_line->text, "N2500 G1 X1\n");
  g_search.pattern = "ENDMARK";
  ASSERT_EQ(find_replace(g_lists.current.first, 0), 1);
  EXPECT_EQ(g_lists.cursor_line->text, "M30 ENDMARK\n");
  store_window_state();
  g_buffers.buffer_list = nullptr;
  destroy_window(node);
  std::filesystem::remove_all(folder);
}

// The history as the preferences file hands it over: empty texts dropped, each cut to what the
// find text holds, at most as many as the file keeps; handed back as it stands.
TEST_F(FindTest, TheHistoryTakenFromThePreferencesIsKeptInBounds) {
  std::vector<std::string> texts = {"", std::string(70, 'x')};
  for (int k = 0; k < 20; ++k) texts.push_back("t" + std::to_string(k));
  set_find_history(texts);
  const std::vector<std::string> kept = find_history();
  ASSERT_EQ(kept.size(), FIND_HISTORY_MOST);
  EXPECT_EQ(kept[0], std::string(FIND_TEXT_MAX, 'x'));
  EXPECT_EQ(kept[1], "t0");
  EXPECT_EQ(kept.back(), "t12");
  reset_find_form();
  EXPECT_TRUE(find_history().empty());
}

// The type-ahead search of a list: t goes to the first line holding t, ti to the first holding
// ti, Backspace back to t; Enter accepts the line under the cursor. A hot letter accepts its
// line at once; a list that hands letters to its caller gets them as they are.
TEST_F(FindTest, AListIsSearchedAsTheUserTypes) {
  pump_set_idle_handler(nullptr);
  reset_list_search();
  const Lines fonts{"Arial\n", "Stencil\n", "Optima\n", "\vZ\x13" "ebra\n"};
  struct Case {
    const char* typed;
    const char* accepted;  // the cursor line's text when the list ends
  };
  const Case cases[] = {
      {"t\r", "Stencil\n"},
      {"ti\r", "Optima\n"},
      {"ti\b\r", "Stencil\n"},
      {"TI\r", "Optima\n"},       // any case
      {"q\r", "Arial\n"},         // nothing holds q: the cursor stays
      {"a\rz", "Arial\n"},        // the first line holds a
      {"z", "\vZ\x13" "ebra\n"},  // a hot letter accepts at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TextLine* node = make_editor(fonts, 0x80011);
    window_of(node)->key_filter = list_search_key_filter;
    for (const char* p = c.typed; *p != 0; ++p) push_input_code(static_cast<unsigned char>(*p));
    push_input_code(KEY_ESC);
    run_window(node);
    EXPECT_EQ(g_lists.cursor_line != nullptr ? g_lists.cursor_line->text : "", c.accepted);
    flush_input();
    store_window_state();
    destroy(node);
  }
  TextLine* node = make_editor(fonts, 0x80011 | WINDOW_LETTERS_TO_CALLER);
  activate_window(node);
  push_input_code('t');
  EXPECT_EQ(list_search_key_filter(), 't');
  store_window_state();
  destroy(node);
}

// While a searchable list (the font and symbol lists) waits for a key, the cursor bar stands over
// its current line.
struct CaretAtWait {
  static inline int row = -1;
  static inline bool shown = false;
  // The pump's idle handler: the caret as the list waits, then Esc.
  static bool look() {
    row = g_caret.row;
    shown = g_caret.state != CARET_IDLE;
    push_input_code(KEY_ESC);
    pump_set_idle_handler(nullptr);
    return true;
  }
};

TEST_F(FindTest, ASearchableListShowsItsCurrentLine) {
  reset_list_search();
  TextLine* node = make_editor(Lines{"Arial\n", "Stencil\n", "Optima\n"}, 0x80011);
  activate_window(node);
  g_lists.cursor_line = g_lists.current.first->next;
  TextWindow* w = window_of(node);
  w->cursor_row = 1;
  pump_set_idle_handler(CaretAtWait::look);
  EXPECT_EQ(list_search_key_filter(), KEY_ESC);
  EXPECT_TRUE(CaretAtWait::shown);
  EXPECT_EQ(CaretAtWait::row, w->top_row + 1);
  store_window_state();
  destroy(node);
}

}  // namespace

namespace {

// The find form run from the editor, driven by keys: its options are check boxes, the one that
// cannot apply (no block of three lines) greyed; the hint about F3 stands under it; Ctrl+Right
// puts in the cursor's word and then the next; Enter finds what the text became.
class FindFormTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    reset_find_form();
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    reset_catalogue();
    set_program_folder_for_tests("");
    FindTest::TearDown();
  }
  std::string screen_text() const {
    std::string text;
    for (int row = 0; row <= g_display.current.last_row; ++row)
      text += row_text(row, 0, g_display.current.last_column + 1) + "\n";
    return text;
  }
};

TEST_F(FindFormTest, CtrlRightTakesTheCursorsWordsAndTheFormShowsItsOptionsAndHint) {
  TextLine* node = make_editor({"G1 X20 Y3 F900\n", "G0 X1\n", "G1 X20 Y3\n"});
  std::string shown;
  start_typist();
  typist_pause();
  g_typist.steps.push_back([&] { shown = screen_text(); });
  typist_key(VK_RIGHT, WINDOW_MOD_CTRL);
  typist_key(VK_RIGHT, WINDOW_MOD_CTRL);
  typist_key(VK_RETURN);  // the entry opens on the text
  typist_key(VK_RETURN);  // and ends: the form is accepted
  g_typist.steps.push_back([] {  // anything asked after that is answered with Esc
    pump_set_idle_handler(answer_every_box_with_esc);
  });
  run(node, {WINDOW_FIND}, 0, 4);  // the cursor inside "X20"
  pump_set_idle_handler(nullptr);
  EXPECT_NE(shown.find("(Press the F3 key to repeat this search later on.)"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Only in the hi-lited text?"), std::string::npos) << shown;
  for (const char* word : {" No ", " Yes ", " - "})
    EXPECT_EQ(shown.find(word), std::string::npos) << word << "\n" << shown;
  EXPECT_EQ(g_find_form.find_text, "X20 Y3");
  EXPECT_EQ(g_search.pattern, "X20 Y3");
  EXPECT_EQ(caret(node), std::make_pair(2, 3));  // the next one after the cursor
  // The hint goes with the form.
  EXPECT_EQ(screen_text().find("repeat this search"), std::string::npos);
  destroy(node);
}

}  // namespace

namespace {

// The rest of the find text row's keys: a control character typed as Alt and its number goes in
// as its glyph escape and is found in the text; Ins puts the clipboard's text in place of the
// row's, not into it.
TEST_F(FindFormTest, AltNumberAndInsOnTheFindText) {
  struct Case {
    const char* what;
    EventCode key;              // pressed on the find text
    std::string want;           // the find text accepted
    std::pair<int, int> found;  // where the caret stands after the search
  };
  const Case cases[] = {
      {"Ins", KEY_INS, "X20", {2, 3}},
      {"Alt+1", EVENT_ALT_KEYPAD_BASE + 1, std::string("\x08\x22"), {1, 2}},
  };
  for (const Case& c : cases) {
    reset_find_form();
    g_find_form.find_text = "abc";
    copy_to_text_clipboard("X20");
    TextLine* node = make_editor({"G1 X20 Y3\n", "A \x08\x22 B\n", "G1 X20\n"});
    // The fixture's idle answer (Esc) may have been given while the editor opened.
    pump_messages();
    while (poll_input_code(0) != 0) {
    }
    start_typist();
    const EventCode key = c.key;
    // The key once the form is up over the editor, its hint under it.
    g_typist.steps.push_back(typist_step_when(
        [this] { return screen_text().find("repeat this search") != std::string::npos; },
        [key] { push_input_code(key); }));
    typist_key(VK_RETURN);  // the entry ends
    typist_key(VK_RETURN);  // the form is accepted
    g_typist.steps.push_back([] {
      pump_set_idle_handler(answer_every_box_with_esc);
    });
    run(node, {WINDOW_FIND}, 1, 0);
    pump_set_idle_handler(nullptr);
    EXPECT_EQ(g_find_form.find_text, c.want) << c.what;
    EXPECT_EQ(caret(node), c.found) << c.what;
    destroy(node);
  }
}

// Glyph escapes and the control characters but the newline and the tab go; the count is of the
// bytes removed.
TEST(StripGlyphEscapes, RemovesEscapesAndControlCharacters) {
  struct Case {
    std::string text;
    std::string want;
    int removed;
  };
  const Case cases[] = {
      {"plain text", "plain text", 0},
      {std::string("a\x08\x22" "b"), "ab", 2},
      {std::string("tab\tand\nline\x01\x1f"), "tab\tand\nline", 2},
      {std::string("end\x08"), "end", 1},
      {std::string("\x08\x08x"), "x", 2},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(strip_glyph_escapes(&text), c.removed) << c.want;
    EXPECT_EQ(text, c.want);
  }
}

}  // namespace

namespace {

// While the form runs, the earlier finds and replaces stand in their own window beside it,
// newest first, the form's rows left whole; the window goes with the form.
TEST_F(FindFormTest, TheHistoryStandsBesideTheFormWhileItRuns) {
  set_find_history({"M30 earlier", "T4 older"});
  TextLine* node = make_editor({"G1 X20 Y3 F900\n", "G0 X1\n"});
  pump_messages();
  while (poll_input_code(0) != 0) {
  }
  start_typist();
  std::string shown;
  g_typist.steps.push_back(typist_step_when(
      [this] { return screen_text().find("repeat this search") != std::string::npos; },
      [this, &shown] {
        shown = screen_text();
        headless_inject_keystroke(VK_ESCAPE, 0);
      }));
  g_typist.steps.push_back([] {
    pump_set_idle_handler(answer_every_box_with_esc);
  });
  run(node, {WINDOW_FIND}, 0, 0);
  pump_set_idle_handler(nullptr);
  const size_t title = shown.find("Previous Finds and Replaces");
  const size_t newest = shown.find("M30 earlier");
  const size_t older = shown.find("T4 older");
  ASSERT_NE(title, std::string::npos) << shown;
  ASSERT_NE(newest, std::string::npos) << shown;
  ASSERT_NE(older, std::string::npos) << shown;
  EXPECT_LT(title, newest);
  EXPECT_LT(newest, older);
  for (const char* row : {"Text to find", "Case sensitive?", "Only in the hi-lited text?"})
    EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
  EXPECT_EQ(screen_text().find("Previous Finds"), std::string::npos) << screen_text();
  destroy(node);
}

}  // namespace
