/*
 * Composes the status text of an editing buffer and readies the active buffer for the wait for its
 * next event. editor_status_text works only from the window and lines passed to it; its helpers
 * return an empty string when they have nothing to show, and the format pads that to the usual
 * width. draw_editor_status feeds it the shared g_windows and g_lists and changes neither.
 * wait_editor_event does change them: it gives an empty buffer a line and may clear the changed
 * flag before it waits.
 */
#include "ui/editor_status.h"

#include <cstdio>
#include <string>

#include "screen/text_output.h"
#include "store/line_fold.h"
#include "store/line_list.h"
#include "ui/editor_text.h"
#include "ui/text_window.h"
#include "ui/wait_events.h"

namespace {

constexpr char GLYPH_ESCAPE = 0x08;
// A glyph's number is the second byte of its pair less this offset: '&' is 38 and so glyph 5, '"'
// is 34 and so glyph 1.
constexpr int GLYPH_OFFSET = 33;
constexpr char CHANGED_GLYPH = '&';    // the glyph of a changed buffer
constexpr char UNCHANGED_GLYPH = '"';  // and of one that matches its file

// The decimal code under the caret, as the status shows it; "" beyond the line's text.
std::string code_under_caret(const TextWindow& w, const TextLine* line) {
  if (line == nullptr) return "";
  const std::string& text = line->text;
  size_t end = text.size();
  // The newline does not count as text, so a caret standing on it gets an empty result.
  if (end > 0 && text[end - 1] == '\n') --end;
  const size_t at = static_cast<size_t>(w.text_column < 0 ? 0 : w.text_column);
  if (at >= end) return "";
  unsigned char c = static_cast<unsigned char>(text[at]);
  // A lead byte or colour code that ends the text has no byte after it to read, and shows its own
  // code.
  if (c == GLYPH_ESCAPE && at + 1 < end)
    c = static_cast<unsigned char>(static_cast<unsigned char>(text[at + 1]) - GLYPH_OFFSET);
  else if (is_colour_code(c) && (w.flags & WINDOW_SHOW_CONTROL_CODES) == 0 && at + 1 < end)
    c = static_cast<unsigned char>(text[at + 1]);
  return std::to_string(c);
}

// The block's size: characters within one line, lines over several, "*" when a run of text
// that is not in memory lies inside it.
std::string block_size(const TextWindow& w, const TextLine* start, const TextLine* end) {
  if (start == nullptr || end == nullptr) return "";
  if (start == end) {
    // The end column may lie left of the start column, so the two are put in order first.
    const int a = w.block_start_column < w.block_end_column ? w.block_start_column : w.block_end_column;
    const int b = w.block_start_column < w.block_end_column ? w.block_end_column : w.block_start_column;
    int visible = 0;
    for (int i = a; i < b && i < static_cast<int>(start->text.size()); ++i) {
      const unsigned char c = static_cast<unsigned char>(start->text[static_cast<size_t>(i)]);
      // Skipping the second byte makes a glyph pair count once, as c still holds the lead byte.
      // Colour codes add nothing: the bytes a, b, 0x0B, c give "3C".
      if (c == GLYPH_ESCAPE) ++i;
      if (!is_colour_code(c) && c != '\n') ++visible;
    }
    return std::to_string(visible) + "C";
  }
  // The block may run either way: walk from each end until the other is met.
  for (int pass = 0; pass < 2; ++pass) {
    const TextLine* from = pass == 0 ? start : end;
    const TextLine* to = pass == 0 ? end : start;
    // Both end lines count, so a block from one line to the next is "2R".
    int rows = 1;
    bool unread = false;
    for (const TextLine* l = from; l != nullptr; l = l->next) {
      if (is_placeholder(l)) unread = true;
      if (l == to) return unread ? "*" : std::to_string(rows) + "R";
      ++rows;
    }
  }
  // Neither walk met the other end, so there is no count to give.
  return "*";
}

}  // namespace

std::string editor_status_text(const TextWindow& w, const TextLine* cursor_line,
                               const TextLine* block_start, const TextLine* block_end) {
  const bool marked = block_start != nullptr && block_end != nullptr;
  char text[96];
  // The helpers' strings are temporaries that live until this statement ends, so their c_str()
  // pointers are good only here. The precision cuts as well as pads: 120 lines give "120R", shown
  // as "120". The \b and the %c after it form a glyph pair.
  std::snprintf(text, sizeof text, "%3d %c \b%c (%3.3s) \v%3.3s  %9.9s ",
                w.cursor_column + w.horizontal_scroll + 1,
                (w.flags & WINDOW_WORD_WRAP) != 0 ? 'W' : ' ',
                (w.flags & WINDOW_CHANGED) != 0 ? CHANGED_GLYPH : UNCHANGED_GLYPH,
                code_under_caret(w, cursor_line).c_str(),
                block_size(w, block_start, block_end).c_str(), marked ? "BLOCK" : "");
  return text;
}

void draw_editor_status() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  const std::string text =
      editor_status_text(*w, g_lists.cursor_line, g_lists.block_start, g_lists.block_end);
  draw_status_text(w->bottom_row + 1, w->left_column + 1, text.c_str());
}

EventCode wait_editor_event() {
  TextWindow* w = g_windows.active;
  if (w != nullptr) {
    // The cursor line and the window's first and last line are set together, so that all of them
    // point into the list before the wait.
    if (g_lists.current.first == nullptr) {
      g_lists.cursor_line = append_line("");
      w->first_line = g_lists.current.first;
      w->last_line = g_lists.current.last;
    }
    // While input is still queued the flag is left alone; it goes at the first wait that finds the
    // queue empty.
    if (pending_input_count() == 0 && (w->flags & WINDOW_READ_ONLY) != 0)
      w->flags &= ~WINDOW_CHANGED;
  }
  return wait_event_at_cursor();
}
