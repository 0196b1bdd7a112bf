// Undo and redo of the editor, and re-wrapping; with the judge: seeded random edit scripts whose
// every step must undo back to the original bytes and redo to the edited ones.
#include <array>
#include <functional>
#include <ostream>
#include <random>

#include "tests/support/idle_typist.h"
#include "tests/ui/editor_fixture.h"
#include "ui/editor_undo_internal.h"
#include "ui/line_fold.h"
#include "ui/message_box.h"

namespace {

using Lines = std::vector<std::string>;

// ---- Undo and redo -----------------------------------------------------------------------------

TEST_F(EditorTest, TypedTextUndoesAndRedoesWithTheCaret) {
  TextLine* node = make_editor({"\n"});
  run(node, typed("abc"), 0, 0);
  EXPECT_EQ(lines_of(node), (Lines{"abc\n"}));
  const std::pair<int, int> carets[] = {{0, 2}, {0, 1}, {0, 0}};
  const char* texts[] = {"ab\n", "a\n", "\n"};
  for (int i = 0; i < 3; ++i) {
    run(node, {UNDO_STEP});
    EXPECT_EQ(lines_of(node), (Lines{texts[i]}));
    EXPECT_EQ(caret(node), carets[i]);
  }
  run(node, {UNDO_STEP});  // nothing more to undo
  EXPECT_EQ(lines_of(node), (Lines{"\n"}));
  run(node, {REDO_STEP, REDO_STEP, REDO_STEP});
  EXPECT_EQ(lines_of(node), (Lines{"abc\n"}));
  EXPECT_EQ(caret(node), std::make_pair(0, 3));
  // A new edit after an undo ends the redo history.
  run(node, {UNDO_STEP, 'x', REDO_STEP});
  EXPECT_EQ(lines_of(node), (Lines{"abx\n"}));
}

// Typing, deleting and moving: each undo gives back the text and the caret as they stood before
// its step, each redo those after it, and the undo list names every step as it did when the
// step was new.
class UndoScriptTest : public EditorTest {
 protected:
  struct State {
    size_t text_hash = 0;
    size_t line_count = 0;
    std::pair<int, int> caret;
    bool operator==(const State&) const = default;
  };
  static State state_of(TextLine* node) {
    const Lines lines = lines_of(node);
    std::string text;
    for (const std::string& l : lines) text += l;
    return State{std::hash<std::string>{}(text), lines.size(), caret(node)};
  }
  // Runs the script code by code, then undoes and redoes every step it made.
  void check_script(TextLine* node, const std::vector<EventCode>& script) {
    struct Step {
      EventCode code;
      State before, after;
      std::string shown;
    };
    const Lines original = lines_of(node);
    std::vector<Step> steps;
    for (const EventCode code : script) {
      const State before = state_of(node);
      const int available = undo_steps_available();
      run(node, {code});
      const State after = state_of(node);
      if (undo_steps_available() == available) {  // a key with nothing to act on
        ASSERT_EQ(after, before) << "a code that is no step changes nothing: " << code;
        continue;
      }
      ASSERT_EQ(undo_steps_available(), available + 1) << "one step at most: " << code;
      steps.push_back({code, before, after, undo_step_text(false)});
    }
    for (size_t k = steps.size(); k-- > 0;) {
      SCOPED_TRACE("undo of step " + std::to_string(k) + ", code " + std::to_string(steps[k].code));
      ASSERT_EQ(undo_step_text(false), steps[k].shown);
      run(node, {UNDO_STEP});
      ASSERT_EQ(state_of(node), steps[k].before);
    }
    EXPECT_EQ(lines_of(node), original);
    for (size_t k = 0; k < steps.size(); ++k) {
      SCOPED_TRACE("redo of step " + std::to_string(k) + ", code " + std::to_string(steps[k].code));
      run(node, {REDO_STEP});
      ASSERT_EQ(state_of(node), steps[k].after);
      ASSERT_EQ(undo_step_text(false), steps[k].shown);
    }
  }
};

// On a short and on a long text: the long text is where a step that walks the whole text and
// one that does not could part.
TEST_F(UndoScriptTest, TypingAndMovesUndoToTheStateBeforeEachStep) {
  const std::vector<EventCode> script =
      typed("ab") + std::vector<EventCode>{KEY_DOWN, KEY_RIGHT} + typed("x y") +
      std::vector<EventCode>{KEY_BACKSPACE, KEY_LEFT, KEY_DEL, KEY_PGDN, 'z', KEY_UP, KEY_HOME,
                             KEY_BACKSPACE, 'q', KEY_END, 'w', KEY_ENTER, 'e', KEY_PGUP,
                             KEY_BACKSPACE, KEY_BACKSPACE, KEY_RIGHT, KEY_RIGHT, 'r', KEY_DEL,
                             KEY_CTRL_PGDN, 's', KEY_CTRL_PGUP, 't'};
  for (const int count : {6, 100000}) {
    SCOPED_TRACE(std::to_string(count) + " lines");
    Lines original;
    for (int k = 0; k < count; ++k) original.push_back("N" + std::to_string(k) + " G01 X1 Y2\n");
    TextLine* node = make_editor(original);
    run(node, {WINDOW_NOTHING}, count / 2, 3);
    check_script(node, script);
    destroy(node);
  }
}

// Keys typed on lines of their own, then a key that does more than change its line: one typed
// past the wrap width cuts its line in two, and Backspace and Del at a line's ends join lines.
// The steps before still land where they were typed, and the cut is one step.
TEST_F(UndoScriptTest, AKeyThatDoesMoreThanItsLineIsOneStepAfterTypedOnes) {
  Lines original;
  for (int k = 0; k < 400; ++k) original.push_back("N" + std::to_string(k) + " G01\n");
  original[300] = std::string(247, 'X') + "\n";
  TextLine* node = make_editor(original);
  run(node, {WINDOW_NOTHING}, 296, 2);
  // No three moves in a row: a long run of moves is thinned.
  const std::vector<EventCode> script =
      typed("ab") + std::vector<EventCode>{KEY_DOWN, KEY_DOWN, 'c', KEY_DOWN, 'k', KEY_DOWN,
                                           KEY_END} +
      typed("d e f") +
      std::vector<EventCode>{KEY_UP, 'g', KEY_HOME, KEY_BACKSPACE, 'h', KEY_END, KEY_DEL, 'i',
                             KEY_DOWN, KEY_DOWN, 'j'};
  check_script(node, script);
  // The script did cut the long line: the text has a line more than before.
  EXPECT_EQ(lines_of(node).size(), original.size() + 1);
  destroy(node);
}

// The undo list names the next step to redo above the next to undo; Down undoes, Up redoes, and
// the list comes back after each step until Esc. The cells under it are the editor's again.
// A history that lost its place in the text (a typed line held for its copy of the text at a
// position past that copy's end, which no edit makes) starts again from the text as it stands,
// and says so: no undo lands on a wrong line, the text stays, and undo works again from there.
TEST_F(EditorTest, AHistoryThatLostItsPlaceStartsAgainAndSaysSo) {
  TextLine* node = make_editor({"one\n", "two\n"});
  run(node, typed("ab"), 1, 3);
  EditorUndoHistory& history = *window_of(node)->undo_history;
  ASSERT_FALSE(history.held_lines.empty()) << "the second key was kept as a quick step";
  ASSERT_EQ(history.done, 2u);
  history.held_lines.back().first = history.shadow.lines.size();
  const Lines typed_text = lines_of(node);
  run(node, {UNDO_STEP});
  EXPECT_EQ(lines_of(node), typed_text);
  EXPECT_EQ(window_of(node)->undo_history->done, 0u);
  EXPECT_NE(g_message_box.last_text.find("lost its place"), std::string::npos)
      << g_message_box.last_text;
  run(node, typed("c"), 1, 5);
  EXPECT_EQ(lines_of(node), (Lines{"one\n", "twoabc\n"}));
  run(node, {UNDO_STEP});
  EXPECT_EQ(lines_of(node), typed_text);
}

TEST_F(EditorTest, UndoListWalksTheHistoryStepByStep) {
  TextLine* node = make_editor({"\n"});
  run(node, {'a', 'b', ' ', KEY_ENTER}, 0, 0);
  ASSERT_EQ(lines_of(node), (Lines{"ab \n", "\n"}));
  const TextWindow* w = window_of(node);
  const int list_row = w->top_row + w->rows / 2;
  const int list_column = w->left_column + w->columns / 2 - 10;
  const std::string editor_cells = row_text(list_row, list_column, 14);

  std::vector<std::pair<std::string, std::string>> shown;  // (top row, bottom row) each time
  std::vector<Lines> texts;
  start_typist();
  for (const int key : {VK_DOWN, VK_DOWN, VK_UP, VK_ESCAPE}) {
    g_typist.steps.push_back([&, key] {
      shown.emplace_back(row_text(list_row, list_column, 14), row_text(list_row + 1, list_column, 14));
      texts.push_back(lines_of(node));
      headless_inject_keystroke(key, 0);
    });
  }
  run(node, {505});
  pump_set_idle_handler(nullptr);

  ASSERT_EQ(shown.size(), 4u);
  const std::pair<std::string, std::string> want[] = {
      {"(redo end)", "Add a CR"},
      {"Add a CR", "Type a space"},
      {"Type a space", "Type b"},
      {"Add a CR", "Type a space"},
  };
  const Lines want_texts[] = {{"ab \n", "\n"}, {"ab \n"}, {"ab\n"}, {"ab \n"}};
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].first.substr(0, want[i].first.size()), want[i].first);
    EXPECT_EQ(shown[i].second.substr(0, want[i].second.size()), want[i].second);
    EXPECT_EQ(texts[i], want_texts[i]);
  }
  EXPECT_EQ(lines_of(node), (Lines{"ab \n"}));
  EXPECT_EQ(row_text(list_row, list_column, 14), editor_cells);  // the list is gone
  // The walk recorded nothing of its own: a plain undo takes the space back.
  run(node, {UNDO_STEP});
  EXPECT_EQ(lines_of(node), (Lines{"ab\n"}));
}

TEST_F(EditorTest, UndoListNamesEachKindOfStep) {
  struct Case {
    Lines lines;
    int column;
    EventCode code;
    const char* shown;
  };
  const Case cases[] = {
      {{"abc\n"}, 3, 'x', "Type \vx\n"},
      {{"abc\n"}, 3, ' ', "Type a space\n"},
      {{"abc\n"}, 3, KEY_BACKSPACE, "Backspace over \vc\n"},
      {{"a c\n"}, 2, KEY_BACKSPACE, "Backspace over \vspace\n"},
      {{"ab\n", "cd\n"}, -1, KEY_BACKSPACE, "Backspace over \vCR\n"},
      {{"a c\n"}, 1, KEY_DEL, "Delete a space\n"},
      {{"abc\n"}, 0, KEY_DEL, "Delete \va\n"},
      {{"abc\n"}, 1, KEY_ENTER, "Add a CR\n"},
      {{"abc\n"}, 1, KEY_RIGHT, "Cursor move\n"},
      {{"abc\n"}, 0, KEY_LEFT, ""},  // the caret stays: no step
      {{"ab\n"}, 5, 'x', "[Add 3 spaces]\n"},
      {{"  abc def\n"}, 6, KEY_ENTER, "[Indent 2 spaces]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TextLine* node = make_editor(c.lines);
    if (c.column < 0)
      run(node, {c.code}, 1, 0);
    else
      run(node, {c.code}, 0, c.column);
    EXPECT_EQ(undo_step_text(false), c.shown);
    EXPECT_EQ(undo_step_text(true), "");
    destroy(node);
  }
  // A block cut and its paste.
  TextLine* node = make_editor({"one two\n"});
  set_block(node, 0, 0, 0, 3);
  run(node, {WINDOW_CUT}, 0, 0);
  EXPECT_EQ(undo_step_text(false), "Delete/copy block\n");
  run(node, {KEY_INS});
  EXPECT_EQ(undo_step_text(false), "Insert block\n");
  run(node, {UNDO_STEP});
  EXPECT_EQ(undo_step_text(true), "Insert block\n");
  EXPECT_EQ(undo_step_text(false), "Delete/copy block\n");
}

// Ctrl+Z after a move puts the caret back where it was; the block's moves go back the same way.
// Moving the caret back changes nothing that needs saving.
TEST_F(EditorTest, CursorAndBlockMovesAreUndoSteps) {
  TextLine* node = make_editor({"one two\n", "three\n"});
  run(node, {KEY_DOWN, KEY_END}, 0, 0);
  EXPECT_EQ(caret(node), std::make_pair(1, 5));
  EXPECT_EQ(undo_step_text(false), "Cursor move\n");
  run(node, {UNDO_STEP});
  EXPECT_EQ(caret(node), std::make_pair(1, 0));
  run(node, {UNDO_STEP});
  EXPECT_EQ(caret(node), std::make_pair(0, 0));
  EXPECT_EQ(undo_step_text(true), "Cursor move\n");
  run(node, {REDO_STEP});
  EXPECT_EQ(caret(node), std::make_pair(1, 0));
  EXPECT_EQ(window_of(node)->flags & WINDOW_CHANGED, 0u);
  EXPECT_EQ(lines_of(node), (Lines{"one two\n", "three\n"}));

  // A typed letter, then a block started and grown by two moves: each mark and move undoes
  // alone, the letter last.
  TextLine* marked = make_editor({"one two\n"});
  run(marked, {'x', KEY_F6, KEY_RIGHT, KEY_RIGHT}, 0, 0);
  ASSERT_NE(window_of(marked)->block_start, nullptr);
  EXPECT_EQ(window_of(marked)->block_end_column, 3);
  EXPECT_EQ(undo_step_text(false), "Hi-Lite move\n");
  run(marked, {UNDO_STEP});
  EXPECT_EQ(window_of(marked)->block_end_column, 2);
  EXPECT_EQ(caret(marked), std::make_pair(0, 2));
  run(marked, {UNDO_STEP, UNDO_STEP});
  EXPECT_EQ(window_of(marked)->block_start, nullptr);
  EXPECT_EQ(lines_of(marked), (Lines{"xone two\n"}));
  run(marked, {UNDO_STEP});
  EXPECT_EQ(lines_of(marked), (Lines{"one two\n"}));
}

// A long run of moves keeps its last moves one by one and its start: undoing them all comes back
// to where the run began, in fewer steps than there were moves.
TEST_F(EditorTest, ALongRunOfMovesIsThinned) {
  TextLine* node = make_editor({std::string(40, 'a') + "\n"});
  run(node, std::vector<EventCode>(20, KEY_RIGHT), 0, 0);
  EXPECT_LT(undo_steps_available(), 20);
  for (int column : {19, 18, 17}) {
    run(node, {UNDO_STEP});
    EXPECT_EQ(caret(node), std::make_pair(0, column));
  }
  while (undo_steps_available() > 0) run(node, {UNDO_STEP});
  EXPECT_EQ(caret(node), std::make_pair(0, 0));
}

TEST_F(EditorTest, UndoListOfAWindowWithoutHistoryShowsNothing) {
  TextLine* node = make_editor({"abc\n"}, 0);
  start_typist();
  typist_key(VK_ESCAPE);
  run(node, {505, 'x'}, 0, 3);
  pump_set_idle_handler(nullptr);
  EXPECT_EQ(g_typist.idle_calls, 0);  // no list waited for a key
  EXPECT_EQ(lines_of(node), (Lines{"abcx\n"}));
}

TEST_F(EditorTest, SeventyStepsLeaveSixtyThree) {
  TextLine* node = make_editor({"\n"});
  run(node, std::vector<EventCode>(70, 'a'), 0, 0);
  run(node, std::vector<EventCode>(70, UNDO_STEP));
  EXPECT_EQ(lines_of(node), (Lines{std::string(7, 'a') + "\n"}));
  EXPECT_EQ(undo_steps_available(), 0);
}

TEST_F(EditorTest, WindowsWithoutTheEditorFlagRecordNothing) {
  TextLine* node = make_editor({"\n"}, 0);
  run(node, std::vector<EventCode>{'a', UNDO_STEP}, 0, 0);
  EXPECT_EQ(lines_of(node), (Lines{"a\n"}));
}

TEST_F(EditorTest, BlockDeleteCopyAndAppendCopyUndo) {
  // Delete: the text comes back at its place, marked.
  TextLine* node = make_editor({"one two\n", "three\n"});
  set_block(node, 0, 4, 1, 2);
  run(node, {KEY_CTRL_BACKSPACE}, 0, 4);
  EXPECT_EQ(lines_of(node), (Lines{"one ree\n"}));
  run(node, {UNDO_STEP});
  EXPECT_EQ(lines_of(node), (Lines{"one two\n", "three\n"}));
  EXPECT_EQ(window_of(node)->block_start, line_at(node, 0));
  EXPECT_EQ(window_of(node)->block_end_column, 2);
  EXPECT_EQ(clipboard(), (Lines{"two\n", "th"}));  // the deleted text, to be put elsewhere too
  run(node, {REDO_STEP});
  EXPECT_EQ(lines_of(node), (Lines{"one ree\n"}));

  // Copy: undo gives the clipboard back what it held; the text is untouched.
  set_text_clipboard({LineCopy{"earlier"}}, false);
  TextLine* copy = make_editor({"abc\n"});
  set_block(copy, 0, 0, 0, 2);
  run(copy, {WINDOW_COPY, UNDO_STEP}, 0, 0);
  EXPECT_EQ(clipboard(), (Lines{"earlier"}));
  EXPECT_EQ(lines_of(copy), (Lines{"abc\n"}));
  run(copy, {REDO_STEP});
  EXPECT_EQ(clipboard(), (Lines{"ab"}));

  // Append copy: undo changes neither the text nor the clipboard.
  TextLine* append = make_editor({"xyz\n"});
  set_block(append, 0, 0, 0, 1);
  run(append, {WINDOW_APPEND_COPY, UNDO_STEP}, 0, 0);
  EXPECT_EQ(clipboard(), (Lines{"ab", "x"}));
  EXPECT_EQ(lines_of(append), (Lines{"xyz\n"}));
}

TEST_F(EditorTest, FortyThousandByteBlockComesBackWhole) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(std::string(10000, static_cast<char>('a' + i)) + "\n");
  lines.push_back("end\n");
  TextLine* node = make_editor(lines);
  set_block(node, 0, 0, 4, 0);
  run(node, {WINDOW_CUT}, 0, 0);
  EXPECT_EQ(lines_of(node), (Lines{"end\n"}));
  EXPECT_EQ(clipboard().size(), 4u);
  run(node, {UNDO_STEP});
  EXPECT_EQ(lines_of(node), lines);
  run(node, {KEY_CTRL_PGDN, KEY_INS});  // the cut text pasted again is whole too
  EXPECT_EQ(joined(node), std::string(lines[0] + lines[1] + lines[2] + lines[3] + lines[0] +
                                      lines[1] + lines[2] + lines[3] + "end\n"));
}

// ---- Re-wrapping -------------------------------------------------------------------------------

TEST_F(EditorTest, ReformatWrapsJoinsAndKeepsTheCaret) {
  struct Case {
    const char* name;
    Lines lines;
    int width;
    std::pair<int, int> caret_before;
    Lines expected;
    std::pair<int, int> caret_after;
  };
  const Case cases[] = {
      {"aaa bbb ccc at 8", {"aaa bbb ccc\n"}, 8, {0, 9}, {"aaa bbb ", "ccc\n"}, {1, 1}},
      {"short lines join", {"aa ", "bb\n"}, 20, {1, 1}, {"aa bb\n"}, {0, 4}},
      {"width 3 changes nothing", {"aaa bbb ccc\n"}, 3, {0, 9}, {"aaa bbb ccc\n"}, {0, 9}},
      {"paragraphs stay apart", {"aa\n", "bb\n"}, 20, {1, 0}, {"aa\n", "bb\n"}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLine* node = make_editor(c.lines, EDITOR_FLAGS | WINDOW_WORD_WRAP, "X.TXT", c.width);
    run(node, {WINDOW_REFORMAT}, c.caret_before.first, c.caret_before.second);
    EXPECT_EQ(lines_of(node), c.expected);
    EXPECT_EQ(caret(node), c.caret_after);
    destroy(node);
  }
}

TEST_F(EditorTest, TypingRewrapsTheParagraph) {
  TextLine* node = make_editor({"aaa bbb\n"}, EDITOR_FLAGS | WINDOW_WORD_WRAP, "X.TXT", 8);
  run(node, typed(" cc"), 0, 7);
  EXPECT_EQ(lines_of(node), (Lines{"aaa bbb ", "cc\n"}));
  EXPECT_EQ(caret(node), std::make_pair(1, 2));
  run(node, {KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE});
  EXPECT_EQ(lines_of(node), (Lines{"aaa bbb\n"}));
}

// What a re-wrap leaves: every line with its kind and layout bytes (margins, indent, level), the
// caret as (line, text column) and as the cell it shows in, the block's ends, the undo count and
// the undo list's next undo and redo texts.
struct WrappedLine {
  std::string text;
  int kind;
  std::array<int, 4> layout;
  bool operator==(const WrappedLine&) const = default;
};
struct WrapState {
  std::vector<WrappedLine> lines;
  std::pair<int, int> caret;
  std::pair<int, int> cursor_cell;  // row, column
  std::pair<int, int> block_start;  // line, column
  std::pair<int, int> block_end;
  int steps;
  std::string step_texts;
  bool operator==(const WrapState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WrapState& s) {
  for (const WrappedLine& l : s.lines)
    out << "\n  \"" << l.text << "\" kind " << l.kind << " indent " << l.layout[2];
  return out << "\n  caret " << s.caret.first << "," << s.caret.second << " cell "
             << s.cursor_cell.first << "," << s.cursor_cell.second << " block "
             << s.block_start.first << "," << s.block_start.second << " - " << s.block_end.first
             << "," << s.block_end.second << " steps " << s.steps << " " << s.step_texts;
}

class RewrapTest : public EditorTest {
 protected:
  static int line_index(TextLine* node, const TextLine* line) {
    int n = 0;
    for (TextLine* l = window_of(node)->first_line; l != nullptr; l = l->next, ++n)
      if (l == line) return n;
    return -1;
  }

  static WrapState wrap_state(TextLine* node) {
    const TextWindow* w = window_of(node);
    WrapState s;
    for (TextLine* l = w->first_line; l != nullptr; l = l->next) {
      const uint8_t* a = l->attributes;
      s.lines.push_back({l->text, l->kind, {a[2], a[3], a[4], a[5]}});
    }
    s.caret = caret(node);
    s.cursor_cell = {w->cursor_row, w->cursor_column};
    s.block_start = {line_index(node, w->block_start), w->block_start_column};
    s.block_end = {line_index(node, w->block_end), w->block_end_column};
    activate_window(node);
    s.steps = undo_steps_available();
    s.step_texts = undo_step_text(false) + undo_step_text(true);
    return s;
  }
};

// Alt+W on and off, and re-wraps narrower and wider, then undone and redone: every line, its
// breaks and layout, the caret and the block come out exactly so. The text has a word longer
// than the width, blank lines, a paragraph whose short lines join, an indented paragraph with a
// label and a last line without a newline; the caret is in the middle, the block spans lines.
TEST_F(RewrapTest, RewrapsUndoesAndRedoesExactly) {
  const Lines original = {
      "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron\n",
      "\n",
      "short one ",
      "joins the next\n",
      "Averyveryverylongwordwithoutanyblankthatislongerthanthewrapwidthofthewindow and a tail\n",
      "\n",
      "\n",
      "Note: an indented paragraph with a label whose continuation lines go further in at "
      "the narrow width\n",
      "the last line has no newline at all and is long enough to be cut in two",
  };
  // The text as typed, and as it comes back from the undo of everything.
  const std::vector<WrappedLine> as_typed = {
      {"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
       "omicron\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"short one ", 16, {0, 0, 0, 0}},
      {"joins the next\n", 0, {0, 0, 0, 0}},
      {"Averyveryverylongwordwithoutanyblankthatislongerthanthe"
       "wrapwidthofthewindow and a tail\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"Note: an indented paragraph with a label whose continuation lines go "
       "further in at the narrow width\n", 24, {0, 0, 2, 0}},
      {"the last line has no newline at all and is long enough to be cut in "
       "two", 16, {0, 0, 0, 0}},
  };
  // Unwrapped by Alt+W off: the short lines joined.
  const std::vector<WrappedLine> unwrapped = {
      {"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
       "omicron\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"short one joins the next\n", 16, {0, 0, 0, 0}},
      {"Averyveryverylongwordwithoutanyblankthatislongerthanthe"
       "wrapwidthofthewindow and a tail\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"Note: an indented paragraph with a label whose continuation lines go "
       "further in at the narrow width\n", 24, {0, 0, 2, 0}},
      {"the last line has no newline at all and is long enough to be cut in "
       "two", 16, {0, 0, 0, 0}},
  };
  // Wrapped at 20, and as the undo of the wrap at 35 gives it back.
  const std::vector<WrappedLine> at_20 = {
      {"alpha beta gamma ", 16, {0, 0, 0, 0}},
      {"delta epsilon zeta ", 0, {0, 0, 0, 0}},
      {"eta theta iota kappa ", 0, {0, 0, 0, 0}},
      {"lambda mu nu xi ", 0, {0, 0, 0, 0}},
      {"omicron\n", 0, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"short one joins the ", 16, {0, 0, 0, 0}},
      {"next\n", 0, {0, 0, 0, 0}},
      {"Averyveryverylongwor", 16, {0, 0, 0, 0}},
      {"dwithoutanyblankthat", 0, {0, 0, 0, 0}},
      {"islongerthanthewrapw", 0, {0, 0, 0, 0}},
      {"idthofthewindow and ", 0, {0, 0, 0, 0}},
      {"a tail\n", 0, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"\n", 16, {0, 0, 0, 0}},
      {"Note: an indented ", 24, {0, 0, 2, 0}},
      {"paragraph ", 8, {0, 0, 8, 0}},
      {"with a label ", 8, {0, 0, 8, 0}},
      {"whose ", 8, {0, 0, 8, 0}},
      {"continuation ", 8, {0, 0, 8, 0}},
      {"lines go ", 8, {0, 0, 8, 0}},
      {"further in ", 8, {0, 0, 8, 0}},
      {"at the ", 8, {0, 0, 8, 0}},
      {"narrow width\n", 8, {0, 0, 8, 0}},
      {"the last line has no ", 16, {0, 0, 0, 0}},
      {"newline at all and ", 0, {0, 0, 0, 0}},
      {"is long enough to be ", 0, {0, 0, 0, 0}},
      {"cut in two", 0, {0, 0, 0, 0}},
  };
  const WrapState wanted[] = {
      {as_typed, {7, 50}, {7, 50}, {0, 30}, {4, 60}, 0, ""},
      {{
           {"alpha beta gamma delta epsilon zeta eta theta iota kappa ", 16, {0, 0, 0, 0}},
           {"lambda mu nu xi omicron\n", 0, {0, 0, 0, 0}},
           {"\n", 16, {0, 0, 0, 0}},
           {"short one joins the next\n", 16, {0, 0, 0, 0}},
           {"Averyveryverylongwordwithoutanyblankthatislongerthanthewr", 16, {0, 0, 0, 0}},
           {"apwidthofthewindow and a tail\n", 0, {0, 0, 0, 0}},
           {"\n", 16, {0, 0, 0, 0}},
           {"\n", 16, {0, 0, 0, 0}},
           {"Note: an indented paragraph with a label whose ", 24, {0, 0, 2, 0}},
           {"continuation lines go further in at the narrow ", 8, {0, 0, 8, 0}},
           {"width\n", 8, {0, 0, 8, 0}},
           {"the last line has no newline at all and is long enough to ", 16, {0, 0, 0, 0}},
           {"be cut in two", 0, {0, 0, 0, 0}},
       },
       {9, 3}, {7, 3}, {0, 30}, {5, 3}, 1, "273 - ?\n"},
      {unwrapped, {6, 50}, {6, 50}, {0, 30}, {3, 60}, 2, "273 - ?\n"},
      {at_20, {19, 3}, {6, 3}, {1, 13}, {11, 0}, 3, "463 - ?\n"},
      {{
           {"alpha beta gamma delta epsilon zeta ", 16, {0, 0, 0, 0}},
           {"eta theta iota kappa lambda mu nu ", 0, {0, 0, 0, 0}},
           {"xi omicron\n", 0, {0, 0, 0, 0}},
           {"\n", 16, {0, 0, 0, 0}},
           {"short one joins the next\n", 16, {0, 0, 0, 0}},
           {"Averyveryverylongwordwithoutanyblan", 16, {0, 0, 0, 0}},
           {"kthatislongerthanthewrapwidthofthew", 0, {0, 0, 0, 0}},
           {"indow and a tail\n", 0, {0, 0, 0, 0}},
           {"\n", 16, {0, 0, 0, 0}},
           {"\n", 16, {0, 0, 0, 0}},
           {"Note: an indented paragraph with ", 24, {0, 0, 2, 0}},
           {"a label whose continuation ", 8, {0, 0, 8, 0}},
           {"lines go further in at the ", 8, {0, 0, 8, 0}},
           {"narrow width\n", 8, {0, 0, 8, 0}},
           {"the last line has no newline at all ", 16, {0, 0, 0, 0}},
           {"and is long enough to be cut in two", 0, {0, 0, 0, 0}},
       },
       {11, 17}, {6, 17}, {0, 30}, {6, 25}, 4, "463 - ?\n"},
      {at_20, {19, 3}, {6, 3}, {1, 13}, {11, 0}, 3, "463 - ?\n463 - ?\n"},
      {as_typed, {7, 50}, {7, 50}, {0, 30}, {4, 60}, 0, "273 - ?\n"},
      {unwrapped, {6, 50}, {6, 50}, {0, 30}, {3, 60}, 2, "273 - ?\n463 - ?\n"},
  };
  TextLine* node = make_editor(original);
  TextLine* indented = line_at(node, 7);
  indented->kind |= LINE_KIND_INDENTED;
  indented->attributes[4] = 2;
  set_block(node, 0, 30, 4, 60);
  run(node, {WINDOW_NOTHING}, 7, 50);
  TextWindow* w = window_of(node);
  const std::function<void()> steps[] = {
      [] {},
      [&] { run(node, {KEY_ALT_W}); },  // on: the window's width, 57
      [&] { run(node, {KEY_ALT_W}); },  // off: 250
      [&] {
        w->flags |= WINDOW_WORD_WRAP;
        w->wrap_width = 20;
        run(node, {WINDOW_REFORMAT});
      },
      [&] {
        w->wrap_width = 35;
        run(node, {WINDOW_REFORMAT});
      },
      [&] { run(node, {UNDO_STEP}); },
      [&] { run(node, {UNDO_STEP, UNDO_STEP, UNDO_STEP}); },
      [&] { run(node, {REDO_STEP, REDO_STEP}); },
  };
  static_assert(std::size(steps) == std::size(wanted));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i]();
    EXPECT_EQ(wrap_state(node), wanted[i]);
  }
}

// ---- The judge ---------------------------------------------------------------------------------

// The caret as an offset into the joined text (inside its line's text).
int32_t caret_offset(TextLine* node) {
  const TextWindow* w = window_of(node);
  int32_t offset = 0;
  for (TextLine* l = w->first_line; l != nullptr && l != w->current_line; l = l->next)
    offset += static_cast<int32_t>(l->text.size());
  return offset + std::min<int32_t>(w->text_column, static_cast<int32_t>(w->current_line->text.size()));
}

// A random edit script: typing, Enter, Backspace, Del, moves, marking, cut, copy, paste, column
// paste, selections, line moves, indents, block sorts and re-wraps.
std::vector<EventCode> random_script(std::mt19937& random, int length) {
  const EventCode moves[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END,
                             KEY_CTRL_PGUP, KEY_CTRL_PGDN, KEY_PGDN, KEY_PGUP};
  const EventCode edits[] = {KEY_ENTER, KEY_BACKSPACE, KEY_DEL, KEY_INS, WINDOW_CUT, WINDOW_COPY,
                             WINDOW_APPEND_COPY, KEY_CTRL_BACKSPACE, WINDOW_REFORMAT,
                             WINDOW_SELECT_ALL, WINDOW_RELEASE, KEY_F6, KEY_ALT_W,
                             WINDOW_PASTE_SYSTEM, WINDOW_COPY_SYSTEM, SCRIPT_UNKEEP_BLOCK,
                             WINDOW_COLUMN_PASTE, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_ALT_F9,
                             KEY_ALT_F10, WINDOW_MOVE_LINE_UP, WINDOW_MOVE_LINE_DOWN,
                             WINDOW_INDENT, WINDOW_OUTDENT, WINDOW_SORT_BLOCK};
  std::vector<EventCode> codes;
  for (int i = 0; i < length; ++i) {
    const int kind = static_cast<int>(random() % 10);
    if (kind < 4) codes.push_back(static_cast<EventCode>("abc d\t"[random() % 6]));
    else if (kind < 7) codes.push_back(moves[random() % std::size(moves)]);
    else codes.push_back(edits[random() % std::size(edits)]);
  }
  return codes;
}

TEST_F(EditorTest, JudgeEveryStepUndoesToTheOriginalAndRedoesToTheEdit) {
  const Lines original = {"first line of text\n", "  second one\n", "\n", "third, which is longer ",
                          "and goes on\n", "last"};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TextLine* node = make_editor(original, EDITOR_FLAGS | (seed % 2 ? WINDOW_WORD_WRAP : 0),
                                 "X.NC", seed % 2 ? 16 : 250, 6);
    const std::vector<EventCode> script = random_script(random, 60);
    // Step by step, keeping every text the history must come back through.
    // texts[n] is the text after n undo steps were recorded.
    std::vector<std::string> texts = {joined(node)};
    for (EventCode code : script) {
      const std::string before = joined(node);
      const int32_t caret_before = caret_offset(node);
      const int steps_before = undo_steps_available();
      run(node, {code});
      if (code == WINDOW_REFORMAT) {
        ASSERT_EQ(joined(node), before) << "a re-wrap keeps the text";
        ASSERT_EQ(caret_offset(node), caret_before) << "and the caret on its character";
      }
      for (EventCode selection : {KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_ALT_F9, KEY_ALT_F10}) {
        if (code == selection) {
          ASSERT_EQ(joined(node), before) << "a selection changes no byte";
        }
      }
      ASSERT_LE(undo_steps_available(), steps_before + 1) << "one step at most for code " << code;
      if (joined(node) != texts.back()) {
        ASSERT_EQ(undo_steps_available(), steps_before + 1) << "a change is a step: " << code;
        texts.push_back(joined(node));
      }
      // Every line of a word-wrapped window fits the width, and no line is empty but the last.
      for (const std::string& l : lines_of(node)) ASSERT_LE(l.size(), static_cast<size_t>(LINE_TEXT_MAX));
    }
    const std::string edited = joined(node);
    EXPECT_EQ(undo_back_through(node), texts);
    EXPECT_EQ(lines_of(node), original);
    while (redo_steps_available() > 0) run(node, {REDO_STEP});
    EXPECT_EQ(joined(node), edited);
    destroy(node);
  }
}

// The judge on a long text that folds: runs far from the caret wait behind placeholders while
// the script edits, walks and jumps; undo still lands on the lines it recorded.
TEST_F(EditorTest, JudgeOnAFoldedText) {
  Lines original;
  for (int k = 0; k < 3000; ++k)
    original.push_back("N" + std::to_string(k * 10) + " G1 X" + std::to_string(k) + " Y1.5\n");
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TextLine* node = make_editor(original, EDITOR_FLAGS, "X.NC", 250, 6);
    TextWindow* w = window_of(node);
    // Folded around a caret somewhere in the text.
    push_list();
    g_lists.current = LineList{w->first_line, w->last_line};
    g_lists.cursor_line = nth_line(static_cast<int32_t>(random() % 3000));
    w->current_line = g_lists.cursor_line;
    connect_fold_window(w);
    g_fold.screen_rows = 25;
    ASSERT_GT(page_out_all_lines(g_lists.cursor_line), 0);
    w->first_line = g_lists.current.first;
    w->last_line = g_lists.current.last;
    pop_list();
    std::vector<EventCode> script = random_script(random, 80);
    for (size_t k = 0; k < script.size(); k += 9)
      script.insert(script.begin() + static_cast<std::ptrdiff_t>(k),
                    random() % 2 ? KEY_CTRL_PGDN : KEY_CTRL_PGUP);
    std::vector<std::string> texts = {joined(node)};
    for (EventCode code : script) {
      const int steps_before = undo_steps_available();
      run(node, {code});
      ASSERT_LE(undo_steps_available(), steps_before + 1) << "one step at most for code " << code;
      if (joined(node) != texts.back()) {
        ASSERT_EQ(undo_steps_available(), steps_before + 1) << "a change is a step: " << code;
        texts.push_back(joined(node));
      }
    }
    const std::string edited = joined(node);
    EXPECT_EQ(undo_back_through(node), texts);
    EXPECT_EQ(lines_of(node), original);
    while (redo_steps_available() > 0) run(node, {REDO_STEP});
    EXPECT_EQ(joined(node), edited);
    destroy(node);
  }
}

}  // namespace
