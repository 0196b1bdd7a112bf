// Deleting at the caret, the marked block and its commands, the clipboards and pasting.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/window.h"
#include "screen/pointer.h"
#include "store/line_fold.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "store/store_host.h"
#include "ui/editor_cursor.h"
#include "ui/editor_text.h"
#include "ui/editor_undo.h"
#include "ui/message_box.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

namespace {

// While edits are being replayed the changed flag stays as it was. A line_count of 0 marks the
// count as out of date, so that holds in both cases.
void mark_changed() {
  TextWindow* w = g_windows.active;
  if (w != nullptr && g_run.replaying == 0) w->flags |= WINDOW_CHANGED;
  if (w != nullptr) w->line_count = 0;
}

bool has_block() { return g_lists.block_start != nullptr && g_lists.block_end != nullptr; }

// 1 when `a` lies before `b` in the list (or is it).
bool line_not_after(const TextLine* a, const TextLine* b) {
  // Node addresses say nothing about order, so the walk goes from a towards the end until it meets
  // b. The cost grows with the distance, and a b from another list gives false.
  for (const TextLine* l = a; l != nullptr; l = l->next)
    if (l == b) return true;
  return false;
}

// Joins the cursor line with the next line at the caret (the caret stands on the newline or at
// the text's end); refused when the joined line would be too long.
int join_at_caret(TextWindow* w, TextLine* line, size_t column) {
  TextLine* next = line->next;
  if (next == nullptr) {
    // The last line has nothing to join, so its text is just cut at the caret, which takes a
    // trailing newline with it.
    set_line_text(line->text.substr(0, column).c_str(), line);
    return 1;
  }
  // The range from the caret to column 0 of the next line holds the newline; splicing nothing in
  // its place makes one line of the two. A null first means the splice was refused.
  const SpliceResult joined = splice_text(line, static_cast<int>(column), next, 0, {});
  if (joined.first == nullptr) {
    report_line_too_long();
    return 0;
  }
  (void)w;
  return 1;
}

// Removes the byte (or escape pair) at the caret; 1 removed, 0 nothing, -1 at the text's end.
int delete_at_caret(TextWindow* w, TextLine* line) {
  size_t i = static_cast<size_t>(w->text_column);
  const std::string& text = line->text;
  // Back onto the lead of a pair when the caret stands after it.
  if (i > 0 && i < text.size() && is_escape_lead(static_cast<uint8_t>(text[i - 1]))) --i;
  // The loop looks for the first byte the user can see as a character. With codes hidden, a caret
  // on a colour code before x leaves the code alone and deletes the x.
  while (i < text.size()) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '\n') {
      w->text_column = static_cast<int16_t>(i);
      // A newline is not erased like other bytes: taking it out means bringing up the next line,
      // and that can be refused for length.
      return join_at_caret(w, line, i);
    }
    if (c == '\t' || c >= 32 || (is_colour_code(c) && codes_shown())) {
      std::string rest = text;
      rest.erase(i, 1);
      set_line_text(rest.c_str(), line);
      w->text_column = static_cast<int16_t>(i);
      return 1;
    }
    if (is_escape_lead(c)) {
      std::string rest = text;
      // The lead and the byte after it go together, since half a pair would change how the
      // following text is read. A lead that ends the text goes alone.
      rest.erase(i, std::min<size_t>(2, text.size() - i));
      set_line_text(rest.c_str(), line);
      w->text_column = static_cast<int16_t>(i);
      return 1;
    }
    ++i;  // a code without a column is stepped over
  }
  return -1;
}

}  // namespace

// ---- Deleting ----------------------------------------------------------------------------------

int editor_delete_char() {
  TextWindow* w = g_windows.active;
  TextLine* line = g_lists.cursor_line;
  if (w == nullptr || line == nullptr) return 0;
  const int32_t line_count = w->line_count;
  // Read before the edit and compared at the end: the same number means no line was linked in or
  // out, and the saved line_count can be put back.
  const uint64_t links = g_lists.edits.links;
  w->line_count = 0;
  const size_t length = line->text.size();
  const size_t caret = static_cast<size_t>(std::max<int16_t>(w->text_column, 0));
  // The caret is at or past the end of the stored text. Both branches below arrange things so that
  // delete_at_caret finds a real byte under the caret.
  if (caret >= length) {
    if (line->next == nullptr) return 0;
    if (caret == length && !ends_with_newline(line)) {
      // The end of a soft line: the next line's first character goes.
      if (editor_line_down() == 0) return 0;
      cursor_to_line_start();
      line = g_lists.cursor_line;
    } else {
      // Blank space after the text: the next line joins at the caret.
      // The joined line is checked before a blank is added.
      if (caret + line->next->text.size() > static_cast<size_t>(LINE_TEXT_MAX)) {
        report_line_too_long();
        return 0;
      }
      // The line is padded up to the caret and given a newline there for delete_at_caret to join
      // on. For "abc" with its newline and a caret at 5, the newline comes off, two blanks bring
      // the text to 5 bytes, and the new newline lands at index 5.
      std::string text = line->text;
      if (ends_with_newline(line)) text.pop_back();
      text.append(caret - text.size(), ' ');
      text += '\n';
      if (set_line_text(text.c_str(), line) == nullptr) return 0;
    }
  }
  mark_changed();
  const int result = delete_at_caret(w, line);
  // Stop here when nothing was removed: 0 for a refused join, -1 for no character up to the end of
  // the text.
  if (result <= 0) return result == 0 ? 0 : -1;
  line->state |= LINE_STATE_REDRAW;
  g_windows.redraw_pending = 1;
  // A line left without text is taken out unless it is the last one remaining. The next line moves
  // up into its row, so cursor_row stays; if there is just a line above, the cursor goes to its
  // end, one row higher.
  if (line->text.empty()) {
    if (line->next != nullptr) {
      TextLine* next = line->next;
      delete_line(line);
      g_lists.cursor_line = next;
      w->text_column = 0;
    } else if (line->prev != nullptr) {
      TextLine* prev = line->prev;
      delete_line(line);
      g_lists.cursor_line = prev;
      if (w->cursor_row > 0) w->cursor_row--;
      cursor_to_line_end();
    }
    request_full_redraw();
  }
  TextLine* cursor = g_lists.cursor_line;
  // Both neighbours are in the range, since a shorter line may let a word move up to the line
  // before or make room for text from the one after.
  reformat_lines(cursor->prev != nullptr ? cursor->prev : cursor,
                 cursor->next != nullptr ? cursor->next : cursor, w->wrap_width);
  screen_column_from_text();
  // Lines that came or went need their ids and numbers counted again and every row drawn (a
  // walk of the whole text); a character taken out of one line leaves all that as it was.
  if (g_lists.edits.links != links) g_lists.lines_changed++;
  else w->line_count = line_count;
  return 1;
}

namespace {

constexpr const char* DELETE_MARKED_QUESTION =
    "Are you sure you want to delete all the marked lines?";
// The literal is split after \x13 because the a of "arked" is a hex digit and would be read as
// part of the escape.
constexpr const char* DELETE_WHAT_QUESTION =
    "\x1d!!Delete what?\n\nThe \vM\x13" "arked lines or the line the \vC\x13ursor bar is on?";
constexpr const char* DELETE_WHAT_BUTTONS = "\vM\x13" "arked    \vC\x13ursor";


bool line_is_empty(const TextLine* line) { return line->text.empty() || line->text == "\n"; }

// The checked lines go; the cursor to the first line at row 0. An emptied list keeps one line.
void delete_marked_lines(TextWindow* w) {
  delete_checked_lines();
  if (g_lists.current.first == nullptr) append_line("");
  g_lists.cursor_line = g_lists.current.first;
  w->cursor_row = 0;
}

// The last line has no follower to move up into its row, so the row is lowered first, while
// line->next can still be read. A sole line is emptied instead of removed, which keeps one line in
// the list for the cursor.
void delete_cursor_line(TextWindow* w) {
  TextLine* line = g_lists.cursor_line;
  if (line->next == nullptr && w->cursor_row > 0) w->cursor_row--;
  if (line->next == nullptr && line->prev == nullptr)
    set_line_text("", line);
  else
    delete_line(line);
}

// 0 the cursor line, 1 the checked lines, -1 nothing.
int choose_lines_to_delete(EventCode code, TextLine* line) {
  // This code skips the questions and takes the cursor line even while other lines are checked.
  if (code == WINDOW_DELETE_LINE_NOW) return 0;
  if (any_line_checked() != 0) {
    // With an empty cursor line there is no real choice to offer, so the question is just about
    // the checked lines.
    if (line_is_empty(line)) {
      // Asked with no as the default for a code 0, yes otherwise.
      return ask_yes_no(DELETE_MARKED_QUESTION, code == 0 ? 0 : 1) == 1 ? 1 : -1;
    }
    // The choice bar answers the index of the word: 0 the marked lines, 1 the cursor line.
    const int16_t answer =
        message_box(12, 39, 30, DELETE_WHAT_QUESTION, MSGBOX_CHOICE,
                    const_cast<char*>(DELETE_WHAT_BUTTONS), 1, "MC", 50, nullptr);
    if (answer == 0) return 1;
    if (answer == 1) return 0;
    return -1;
  }
  // Nothing is lost with an empty line, so it goes without a question.
  if (line_is_empty(line)) return 0;
  const std::string question = "\x1d!!Are you sure you want to delete this?\n\x1d!!\v" + line->text;
  return ask_yes_no(question.c_str(), 1) == 1 ? 0 : -1;
}

}  // namespace

// The question comes before any change, so a refusal returns -1 with the text and its changed flag
// untouched. After a deletion the caret goes to column 0, and its screen position and row are
// worked out again for the line it now stands on.
int editor_delete_line(EventCode code) {
  TextWindow* w = g_windows.active;
  TextLine* line = g_lists.cursor_line;
  if (w == nullptr || line == nullptr) return -1;
  const int what = choose_lines_to_delete(code, line);
  if (what < 0) return -1;
  if (what == 1)
    delete_marked_lines(w);
  else
    delete_cursor_line(w);
  w->text_column = 0;
  caret_to_screen_column();
  fit_cursor_row();
  mark_changed();
  request_full_redraw();
  g_lists.lines_changed++;
  return 0;
}

// ---- The marked block --------------------------------------------------------------------------

void start_block_at_cursor() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || g_lists.cursor_line == nullptr) return;
  // The old block is cleared through clear_marked_block, not just overwritten, so that its lines
  // get redrawn without the marking.
  if (has_block()) clear_marked_block();
  g_lists.block_start = g_lists.cursor_line;
  g_lists.block_end = g_lists.cursor_line;
  // Equal edges give a block of no width. has_block counts it as a block, but block_command clears
  // it without copying or removing text.
  w->block_start_column = w->text_column;
  w->block_end_column = w->text_column;
  g_windows.redraw_pending = 1;
}

// Moves one edge of an existing block to the caret: 0 is the start, another value the end.
void set_block_edge_at_cursor(int edge) {
  TextWindow* w = g_windows.active;
  if (w == nullptr || g_lists.cursor_line == nullptr) return;
  if (edge == 0) {
    g_lists.block_start = g_lists.cursor_line;
    w->block_start_column = w->text_column;
  } else {
    g_lists.block_end = g_lists.cursor_line;
    w->block_end_column = w->text_column;
  }
  // A start on a later line than the end drops the whole block. Within one line the columns may
  // still be in the wrong order here; normalize_marked_block swaps them before the block is used.
  if (g_lists.block_start == nullptr || g_lists.block_end == nullptr ||
      !line_not_after(g_lists.block_start, g_lists.block_end)) {
    g_lists.block_start = nullptr;
    g_lists.block_end = nullptr;
  }
  request_full_redraw();
}

// Stretches the end of the block over the 0x13 that closes a colour opened inside it, so that the
// run is taken whole. For the bytes 0x0B a b 0x13 blank, a block from 0 to 3 grows to 4 for the
// code and to 5 for the blank after it.
void include_closing_code() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || !has_block()) return;
  const std::string& text = g_lists.block_end->text;
  // The search covers the end line alone: from the block's start column if the block begins there
  // too, otherwise from column 0.
  const size_t from = g_lists.block_start == g_lists.block_end
                          ? static_cast<size_t>(std::max<int16_t>(w->block_start_column, 0))
                          : 0;
  const size_t to = std::min(static_cast<size_t>(std::max<int16_t>(w->block_end_column, 0)),
                             text.size());
  bool opens = false;
  for (size_t i = from; i < to; ++i)
    if (text[i] == 0x0B || text[i] == 0x0C || text[i] == 0x0E) opens = true;
  if (!opens || to >= text.size() || text[to] != 0x13) return;
  w->block_end_column = static_cast<int16_t>(to + 1);
  if (to + 1 < text.size() && text[to + 1] == ' ') w->block_end_column++;
}

// Puts the edges in text order and inside their lines; the functions that copy, splice or rewrite
// the block count on both.
void normalize_marked_block() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || !has_block()) return;
  if (!line_not_after(g_lists.block_start, g_lists.block_end)) {
    // A column belongs to its line, so the columns are swapped together with the lines.
    std::swap(g_lists.block_start, g_lists.block_end);
    std::swap(w->block_start_column, w->block_end_column);
  }
  if (g_lists.block_start == g_lists.block_end &&
      w->block_start_column > w->block_end_column)
    std::swap(w->block_start_column, w->block_end_column);
  // A caret in the blank space after the text gives a column past its end: 9 on "abc" with its
  // newline becomes 4.
  w->block_start_column = static_cast<int16_t>(
      std::clamp<int>(w->block_start_column, 0, static_cast<int>(g_lists.block_start->text.size())));
  w->block_end_column = static_cast<int16_t>(
      std::clamp<int>(w->block_end_column, 0, static_cast<int>(g_lists.block_end->text.size())));
}

int cursor_in_block() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || !has_block()) return 0;
  bool inside = false;
  // The walk expects the start to lie before the end; it stops at the end line, so a cursor below
  // the block is not found.
  for (TextLine* l = g_lists.block_start; l != nullptr; l = l->next) {
    if (l == g_lists.cursor_line) {
      inside = true;
      break;
    }
    if (l == g_lists.block_end) break;
  }
  if (!inside) return 0;
  // Both edges count as inside. For columns 2 to 5 on one line, a caret at 2 or 5 gives 1, and one
  // at 1 or 6 gives 0.
  if (g_lists.cursor_line == g_lists.block_start && w->text_column < w->block_start_column)
    return 0;
  if (g_lists.cursor_line == g_lists.block_end && w->text_column > w->block_end_column) return 0;
  return 1;
}

// The lines are flagged for redrawing first, while the edges still tell which ones were marked.
// Without a block no line is flagged, but marking and drag_presses are still reset, and
// paste_lines calls it in that state.
void clear_marked_block() {
  TextLine* line = g_lists.block_start;
  TextLine* end = g_lists.block_end;
  while (line != nullptr) {
    line->state |= LINE_STATE_REDRAW;
    if (line == end) break;
    line = line->next;
  }
  g_windows.redraw_pending = 1;
  g_lists.block_start = nullptr;
  g_lists.block_end = nullptr;
  g_run.marking = 0;
  g_run.drag_presses = 0;
}

// Two lines "a" and "b" with their newlines, 4 bytes, become 6 bytes and the answer is 1; text
// without a newline is copied unchanged and gives 0. text must not point into *output, which is
// cleared before the first byte is read.
int copy_line_crlf(const char* text, std::string* output) {
  output->clear();
  int converted = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\n') {
      *output += "\r\n";
      converted = 1;
    } else {
      *output += *p;
    }
  }
  return converted;
}

int copy_text_to_system_clipboard(const char* text) {
  std::string converted;
  copy_line_crlf(text != nullptr ? text : "", &converted);
  // Empty or null text leaves the system clipboard as it was. Otherwise the answer is the size
  // after conversion, so "a" with a newline counts as 3.
  if (converted.empty()) return 0;
  clipboard_set_text(converted);
  return static_cast<int>(converted.size());
}

namespace {


// The block's pieces; whole paragraphs keep the lines' kinds and attributes.
std::vector<LineCopy> block_pieces(const TextWindow* w) {
  std::vector<LineCopy> pieces = copy_text_range(g_lists.block_start, w->block_start_column,
                                                 g_lists.block_end, w->block_end_column);
  // The block has to begin at column 0 of a line that starts a paragraph, and the line after it
  // must start another or be missing. A block from column 3 fails the first test, and its pieces
  // get kind 0.
  const bool whole_paragraphs =
      w->block_start_column == 0 && (g_lists.block_start->kind & LINE_KIND_PARAGRAPH) != 0 &&
      (g_lists.block_end->next == nullptr ||
       (g_lists.block_end->next->kind & LINE_KIND_PARAGRAPH) != 0);
  if (!whole_paragraphs)
    for (LineCopy& piece : pieces) piece.kind = 0;
  // A block that ends at the start of a line takes nothing of that line.
  if (pieces.size() > 1 && pieces.back().text.empty()) pieces.pop_back();
  return pieces;
}

// Expects a normalized block that is not empty. Clipboard contents have to be copied before this
// call, since the text is gone afterwards.
void remove_block(TextWindow* w) {
  TextLine* first = g_lists.block_start;
  const int16_t column = w->block_start_column;
  const SpliceResult result =
      splice_text(first, column, g_lists.block_end, w->block_end_column, {});
  if (result.first == nullptr) return;  // never: removing text cannot lengthen a line
  // The splice may have taken the old end line out of the list, so the edges are dropped and the
  // cursor is set from the result.
  g_lists.block_start = nullptr;
  g_lists.block_end = nullptr;
  g_lists.cursor_line = result.first;
  w->text_column = column;
  // As in editor_delete_char, an emptied line goes unless it is the last one left. The cursor row
  // is not touched here; block_command corrects it with fit_cursor_row.
  if (result.first->text.empty()) {
    if (result.first->next != nullptr) {
      g_lists.cursor_line = result.first->next;
      delete_line(result.first);
      w->text_column = 0;
    } else if (result.first->prev != nullptr) {
      g_lists.cursor_line = result.first->prev;
      delete_line(result.first);
      cursor_to_line_end();
    }
  }
  TextLine* cursor = g_lists.cursor_line;
  reformat_lines(cursor->prev != nullptr ? cursor->prev : cursor, cursor, w->wrap_width);
}

}  // namespace

// Copies leave the block marked, while WINDOW_CUT and KEY_CTRL_BACKSPACE remove it. The pieces are
// taken before the switch, so that a cut still has the text after remove_block.
void block_command(EventCode code) {
  TextWindow* w = g_windows.active;
  if (w == nullptr || !has_block()) return;
  normalize_marked_block();
  if (g_lists.block_start == g_lists.block_end && w->block_start_column == w->block_end_column) {
    clear_marked_block();
    return;
  }
  // Comes before block_pieces, which copies the lines as they stand at that moment.
  bring_back_runs(g_lists.block_start, g_lists.block_end);
  w->line_count = 0;
  const std::vector<LineCopy> pieces = block_pieces(w);
  switch (code) {
    case WINDOW_COPY_SYSTEM: {
      std::string text;
      for (const LineCopy& piece : pieces) text += piece.text;
      copy_text_to_system_clipboard(text.c_str());
      break;
    }
    case WINDOW_COPY:
      note_clipboard_change();
      set_text_clipboard(pieces, false);
      break;
    case WINDOW_APPEND_COPY: set_text_clipboard(pieces, true); break;
    case WINDOW_CUT: set_text_clipboard(pieces, false); break;
    // KEY_CTRL_BACKSPACE ends up here: its text is removed below without touching a clipboard.
    // paste_lines relies on that, as it deletes the marked block this way.
    default: break;
  }
  g_run.marking = 0;
  if (code == WINDOW_CUT || code == KEY_CTRL_BACKSPACE) {
    // Kept for paste_lines, which gives a blank window the wrapping and code display of the window
    // the text was cut from.
    if (code == WINDOW_CUT) g_run.cut_flags = w->flags;
    remove_block(w);
    mark_changed();
    request_full_redraw();
    g_lists.lines_changed++;
    // The caret's screen column is derived from its new text column first, because the view is
    // then moved to fit it.
    screen_column_from_text();
    keep_caret_in_view();
    fit_cursor_row();
  }
}

// ---- Pasting -----------------------------------------------------------------------------------

namespace {

std::vector<LineCopy> system_clipboard_lines() {
  std::vector<LineCopy> lines;
  std::string text;
  if (!clipboard_get_text(&text)) return lines;
  LineCopy current;
  for (size_t i = 0; i < text.size(); ++i) {
    // The \r of a \r\n pair is dropped and a lone \r becomes a newline, so both line endings are
    // stored the same way.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    current.text += text[i] == '\r' ? '\n' : text[i];
    // Text without line ends is cut every 250 bytes: 600 bytes give pieces of 250, 250 and 100.
    // The last piece, having neither a newline nor 250 bytes, keeps the default kind.
    if (current.text.back() == '\n' || current.text.size() >= 250) {
      current.kind = LINE_KIND_PARAGRAPH;
      lines.push_back(current);
      current = LineCopy();
    }
  }
  if (!current.text.empty()) lines.push_back(current);
  return lines;
}

// Blanks and newlines count as nothing; a tab or a code already makes the window not blank.
bool window_is_blank() {
  for (TextLine* l = g_lists.current.first; l != nullptr; l = l->next)
    for (char c : l->text)
      if (c != ' ' && c != '\n') return false;
  return true;
}

}  // namespace

int paste_lines(bool from_system) {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return -1;
  // The clipboard is read before the marked block is deleted, so an empty clipboard costs the user
  // nothing.
  std::vector<LineCopy> lines = from_system ? system_clipboard_lines() : text_clipboard_lines();
  if (lines.empty()) return -1;
  // A marked block is replaced by the paste unless block_kept is set. It is set right after,
  // because the pasted text becomes the new block, and a second paste should add to it and not
  // replace it.
  if (has_block() && g_run.block_kept == 0) block_command(KEY_CTRL_BACKSPACE);
  g_run.block_kept = 1;
  clear_marked_block();
  if (g_lists.current.first == nullptr) g_lists.cursor_line = append_line("");
  // A blank window takes these two flags from the last cut. Text from the system clipboard leaves
  // the window's own settings alone.
  if (window_is_blank() && !from_system)
    w->flags = (w->flags & ~(WINDOW_WORD_WRAP | WINDOW_SHOW_CONTROL_CODES)) |
               (g_run.cut_flags & (WINDOW_WORD_WRAP | WINDOW_SHOW_CONTROL_CODES));
  w->line_count = 0;
  TextLine* line = g_lists.cursor_line;
  // Blank space after the text is filled with blanks first.
  const int end = static_cast<int>(line->text.size()) - (ends_with_newline(line) ? 1 : 0);
  int column = w->text_column;
  std::vector<LineCopy> pieces = lines;
  // For "abc" with its newline and a caret at 6, end is 3: three blanks go in front of the first
  // piece and the splice is made at 3. A soft line with a line after it gets no blanks, and the
  // paste goes straight to its end.
  if (column > end) {
    if (ends_with_newline(line) || line->next == nullptr) {
      pieces.front().text.insert(0, static_cast<size_t>(column - end), ' ');
    }
    column = end;
  }
  // The range begins and ends at the same place, so nothing is removed and the pieces are just
  // inserted.
  const SpliceResult result = splice_text(line, column, line, column, pieces);
  if (result.first == nullptr) {
    report_line_too_long();
    return -1;
  }
  // The pasted text is marked as a block and the caret put at its end, so that a block command can
  // act on it at once.
  g_lists.block_start = result.first;
  g_lists.block_end = result.last;
  w->block_start_column = static_cast<int16_t>(column);
  w->block_end_column = result.end_column;
  g_lists.cursor_line = result.last;
  w->text_column = result.end_column;
  TextLine* before = result.first->prev != nullptr ? result.first->prev : result.first;
  reformat_lines(before, result.last->next != nullptr ? result.last->next : result.last,
                 w->wrap_width);
  // The cursor moves down with the text but stops at rows - 4. With 20 rows and the cursor at 5,
  // three pieces lead to row 7 and thirty to row 16; a cursor already at 16 or below stays.
  if (w->cursor_row < w->rows - 4)
    w->cursor_row = static_cast<int16_t>(std::min<int>(
        w->cursor_row + static_cast<int>(lines.size()) - 1, w->rows - 4));
  w->horizontal_scroll = 0;
  screen_column_from_text();
  keep_caret_in_view();
  fit_cursor_row();
  mark_changed();
  request_full_redraw();
  w->goal_column = GOAL_NONE;
  g_lists.lines_changed++;
  return 0;
}

// ---- Case ----------------------------------------------------------------------------------------

namespace {

// Letters of cp1252: ASCII, and the accented letters whose capital lies 0x20 below.
bool is_lower(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c != 0xF7 && c != 0xFF); }
// 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented letters
// and have no case.
bool is_upper(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
// 0xDF (sharp s) and 0xFF (y with diaeresis) have no capital 0x20 below them, so their case is
// left alone. They still count as letters, so that the letter after them is not taken for the
// start of a word.
bool is_letter(uint8_t c) { return is_lower(c) || is_upper(c) || c == 0xFF || c == 0xDF; }

// 0xE9 becomes 0xC9, for example, and bytes that are not lower case come back unchanged.
char to_upper(uint8_t c) { return static_cast<char>(is_lower(c) ? c - 0x20 : c); }
char to_lower(uint8_t c) { return static_cast<char>(is_upper(c) ? c + 0x20 : c); }

// Changes the case of text[from, to); escape pairs and codes stay as they are.
void change_case_of(std::string& text, size_t from, size_t to, CaseChange change) {
  // The byte before the range decides whether it begins inside a word: capitals from index 1 of
  // "hello world" give "hello World".
  bool word_start = from == 0 || !is_letter(static_cast<uint8_t>(text[from - 1]));
  for (size_t i = from; i < to && i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // The byte after a lead is data even if it looks like a letter, and changing it would make a
    // different pair.
    if (is_escape_lead(c)) {
      ++i;
      word_start = true;
      continue;
    }
    if (!is_letter(c)) {
      word_start = true;
      continue;
    }
    switch (change) {
      case CASE_UPPER: text[i] = to_upper(c); break;
      case CASE_LOWER: text[i] = to_lower(c); break;
      case CASE_CAPITALS: text[i] = word_start ? to_upper(c) : to_lower(c); break;
    }
    word_start = false;
  }
}

}  // namespace

// Case changes keep the byte count, so the block columns stay right, the lines need no
// reformatting and the block can remain marked. Without a block the user gets a message and the
// text is not touched.
void change_block_case(CaseChange change) {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  normalize_marked_block();
  if (!has_block()) {
    get_message(MSG_CASE_NEEDS_BLOCK);
    show_text_box(message_text(), TEXTBOX_TIMED | 40);
    return;
  }
  for (TextLine* line = g_lists.block_start; line != nullptr; line = line->next) {
    std::string text = line->text;
    // The first line starts at the block's start column and the last stops at its end column;
    // lines between them are changed whole.
    const size_t from = line == g_lists.block_start ? static_cast<size_t>(w->block_start_column) : 0;
    const size_t to = line == g_lists.block_end ? static_cast<size_t>(w->block_end_column) : text.size();
    change_case_of(text, from, to, change);
    set_line_text(text.c_str(), line);  // the same length: never refused
    line->state |= LINE_STATE_REDRAW;
    if (line == g_lists.block_end) break;
  }
  g_windows.redraw_pending = 1;
  mark_changed();
}
