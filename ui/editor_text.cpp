/*
 * Copies ranges of lines into pieces and replaces ranges with pieces, working on the shared line
 * lists in g_lists. Pieces from copy_text_range or text_clipboard_lines have the form that
 * set_text_clipboard and splice_text take. A range that may hold folded runs has to go through
 * bring_back_runs first, because copy_text_range would copy a placeholder as if it were a line. A
 * splice may delete lines its caller still points to, so work goes on from the lines named in its
 * result.
 */
#include "ui/editor_text.h"

#include <algorithm>
#include <cstring>

#include "store/line_fold.h"
#include "store/store_host.h"
#include "store/text_wrap.h"
#include "ui/message_box.h"
#include "ui/text_window.h"

bool codes_shown() {
  return g_windows.active != nullptr && (g_windows.active->flags & WINDOW_SHOW_SPACES) != 0;
}

int tab_width() { return std::max<int>(g_text_wrap.tab_width, 1); }

void report_line_too_long() { show_text_box(LINE_TOO_LONG_TEXT, TEXTBOX_TIMED | 40); }

// Takes the content alone, without the list links or the state flags, so the copy does not depend
// on the line living on. The line must not be null.
LineCopy copy_of_line(const TextLine* line) {
  LineCopy copy;
  copy.text = line->text;
  copy.kind = line->kind;
  std::memcpy(copy.attributes, line->attributes, sizeof(copy.attributes));
  return copy;
}

namespace {

// The length itself is allowed: it is the place after the last byte, where substr gives an empty
// string. Beyond it substr would throw.
int clamp_column(const TextLine* line, int column) {
  return std::clamp(column, 0, static_cast<int>(line->text.size()));
}

// The lines after `first` up to and including `last`, deleted; the cursor line, when it was one
// of them, becomes `first`.
void delete_lines_after(TextLine* first, TextLine* last) {
  // Without this test the walk would start behind `last`, miss it and delete the rest of the list.
  if (first == last) return;
  TextLine* line = first->next;
  for (;;) {
    // The link and the comparison with `last` are both taken before delete_line, since the line
    // cannot be read after it.
    TextLine* next = line->next;
    const bool was_last = line == last;
    if (g_lists.cursor_line == line) g_lists.cursor_line = first;
    delete_line(line);
    if (was_last || next == nullptr) break;
    line = next;
  }
}

}  // namespace

SpliceResult splice_text(TextLine* first, int start_column, TextLine* last, int end_column,
                         const std::vector<LineCopy>& pieces) {
  SpliceResult result;
  if (first == nullptr || last == nullptr) return result;
  start_column = clamp_column(first, start_column);
  end_column = clamp_column(last, end_column);
  // Head and tail are copied before any line is written, as both may come from the same line.
  // "abcdef" from 2 to 4 with the pieces "X" and "Y" gives "abX" and "Yef", end column 1; with no
  // pieces it gives "abef", end column 2.
  const std::string head = first->text.substr(0, start_column);
  const std::string tail = last->text.substr(end_column);
  std::vector<std::string> texts;
  if (pieces.empty()) {
    texts.push_back(head + tail);
  } else {
    for (const LineCopy& piece : pieces) texts.push_back(piece.text);
    // With a single piece, front and back are the same string, which gets the head before it and
    // the tail behind it.
    texts.front() = head + texts.front();
    texts.back() += tail;
  }
  for (const std::string& text : texts)
    if (text.size() > static_cast<size_t>(LINE_TEXT_MAX)) return result;
  // Measured back from the tail, so it also holds for a single piece, where the head counts:
  // "abXef" with the tail "ef" gives 3.
  const int16_t end = static_cast<int16_t>(texts.back().size() - tail.size());

  // Build the new lines first, so that memory running out changes nothing.
  std::vector<TextLine*> added;
  const uint8_t first_kind = first->kind;
  if (set_line_text(texts.front().c_str(), first) == nullptr) return result;
  TextLine* after = first;
  for (size_t i = 1; i < texts.size(); ++i) {
    TextLine* line = insert_line(texts[i].c_str(), {}, after);
    if (line == nullptr) {
      for (TextLine* made : added) delete_line(made);
      return result;
    }
    // Lines from the second piece on take the kind and attributes of their piece; those of the
    // first piece are not used.
    if (i < pieces.size()) {
      line->kind = pieces[i].kind;
      std::memcpy(line->attributes, pieces[i].attributes, sizeof(line->attributes));
    } else {
      line->kind = first_kind & static_cast<uint8_t>(~LINE_KIND_PARAGRAPH);
    }
    added.push_back(line);
    after = line;
  }
  // The old lines after the first, up to the old last line, go.
  if (first != last) {
    // `after` is the last new line, or `first` when none was added. The old lines follow it
    // directly, so `last` still lies ahead.
    TextLine* from = after;
    delete_lines_after(from, last);
  }
  g_lists.lines_changed++;
  result.first = first;
  result.last = after;
  result.end_column = end;
  return result;
}

std::vector<LineCopy> copy_text_range(TextLine* first, int start_column, TextLine* last,
                                      int end_column) {
  std::vector<LineCopy> pieces;
  if (first == nullptr || last == nullptr) return pieces;
  start_column = clamp_column(first, start_column);
  end_column = clamp_column(last, end_column);
  for (TextLine* line = first; line != nullptr; line = line->next) {
    LineCopy piece = copy_of_line(line);
    // Only the end lines are cut: from column 1 of "abc" to column 2 of "xyz" gives "bc" and "xy".
    const int from = line == first ? start_column : 0;
    const int to = line == last ? end_column : static_cast<int>(line->text.size());
    // On a single line with the end column before the start the piece is empty; a negative length
    // would reach substr as a huge one and take the rest of the line.
    piece.text = line->text.substr(from, std::max(0, to - from));
    pieces.push_back(std::move(piece));
    if (line == last) break;
  }
  return pieces;
}

// Reads the slot directly, so the current list stays in place.
std::vector<LineCopy> text_clipboard_lines() {
  std::vector<LineCopy> lines;
  for (TextLine* line = g_lists.slots[LIST_SLOT_TEXT_CLIPBOARD].first; line != nullptr;
       line = line->next)
    lines.push_back(copy_of_line(line));
  return lines;
}

void set_text_clipboard(const std::vector<LineCopy>& lines, bool append) {
  // append_line and free_current_list work on the current list, so the clipboard takes that place
  // between push_list and pop_list. It has to be saved to its slot before the pop, while it is
  // still the current list.
  push_list();
  load_list_slot(LIST_SLOT_TEXT_CLIPBOARD);
  if (!append) free_current_list();
  for (const LineCopy& copy : lines) {
    TextLine* line = append_line("");
    if (line == nullptr) break;
    line->text = copy.text;  // clipboard pieces are lines of the text, within the limit
    // The text is assigned directly, so the stored length has to be set along with it.
    line->text_length = static_cast<int16_t>(copy.text.size());
    line->kind = copy.kind;
    std::memcpy(line->attributes, copy.attributes, sizeof(line->attributes));
  }
  renumber_lines();
  save_list_slot(LIST_SLOT_TEXT_CLIPBOARD);
  pop_list();
}

void fit_cursor_row() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  int above = 0;
  // The count stops at the window's height, so a long text costs no more than a short one. With 20
  // rows and the cursor on the fourth visible line, `above` is 3 and a cursor row of 10 becomes 3.
  for (TextLine* l = g_lists.cursor_line; l != nullptr && above < w->rows; l = prev_visible_line(l))
    if (l != g_lists.cursor_line) ++above;
  w->cursor_row = static_cast<int16_t>(std::clamp<int>(w->cursor_row, 0,
                                                       std::min(above, w->rows - 1)));
}

void bring_back_runs(TextLine* first, TextLine* last) {
  // Nothing may fold behind the walk: the range must come out whole.
  hold_folding();
  // next_visible_line is called for its effect and its result is dropped: it brings the run in,
  // and the walk then goes on through the run's own lines. Only the line ahead is tested, so
  // `first` itself must not be a placeholder.
  for (TextLine* l = first; l != nullptr && l != last; l = l->next)
    if (l->next != nullptr && l->next->kind == LINE_KIND_PLACEHOLDER) next_visible_line(l);
  release_folding();
}
