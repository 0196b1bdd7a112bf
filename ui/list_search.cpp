// The type-ahead search of list windows (fonts, symbols, pick lists): characters typed are
// looked for as a hot letter first, then as the start of a growing search text.
#include <cstdio>

#include "screen/display_mode.h"
#include <string>

#include "store/line_fold.h"
#include "store/text_helpers.h"
#include "ui/find_replace.h"
#include "ui/list_window.h"
#include "ui/pointer_motion.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

namespace {

constexpr size_t SEARCH_TEXT_MOST = 30;
constexpr uint32_t WINDOW_SEARCH_HINTS = 0x80000;  // the status line tells what the search does
constexpr char SEARCHABLE_TEXT[] = "This list is searchable;\ntype the characters to find.";
constexpr char LOOKING_FOR_FORMAT[] =
    "Looking for \f%s \n\vF3\x13: repeat search, \vBACKSPACE\x13: clear previous character";
constexpr EventCode KEY_F3 = 317;

struct ListSearch {
  std::string text;  // what has been typed, at most SEARCH_TEXT_MOST characters
};
ListSearch g_list_search;

// Searches the list for the pattern from `from`, keeping the user's own find text and options
// for the editor's F3. True when the cursor went to a match.
bool search_list(const std::string& pattern, uint16_t flags, TextLine* from, int column) {
  if (from == nullptr) return false;
  const std::string kept_pattern = g_search.pattern;
  const uint16_t kept_flags = g_search.flags;
  g_search.pattern = pattern;
  g_search.flags = flags;
  const int found = find_replace(from, column);
  g_search.pattern = kept_pattern;
  g_search.flags = kept_flags;
  return found == 1;
}

// A line's words as the list shows them: up to its line break, without the colour codes that
// mark hot letters.
std::string shown_words(const TextLine* line) {
  std::string words;
  for (const char c : line->text) {
    if (c == '\n') break;
    if (c == '\v' || c == '\x13' || c == '\x0e' || c == '\f') continue;
    words += c;
  }
  return words;
}

// Hook of find_and_show_line: 0 for a line that reads as the key, whatever the case.
int line_reads_as(TextLine* line, const char* key) {
  return same_text_ignoring_case(shown_words(line), key) ? 0 : 1;
}

// Whether a shown line of the list reads as the text (a face typed whole stands on its own line,
// never on a longer name that holds it, such as its bold face listed first).
bool list_has_line_reading(const std::string& text) {
  for (TextLine* line = g_lists.current.first; line != nullptr; line = next_visible_line(line))
    if (line_reads_as(line, text.c_str()) == 0) return true;
  return false;
}

// The cursor to the start of its line once a search moved it.
void caret_to_line_start() {
  TextWindow* w = g_windows.active;
  w->text_column = 0;
  w->cursor_column = 0;
  w->horizontal_scroll = 0;
  request_full_redraw();
}

void show_looking_for(const TextWindow* w) {
  if ((w->flags & WINDOW_SEARCH_HINTS) == 0) return;
  char text[160];
  std::snprintf(text, sizeof text, LOOKING_FOR_FORMAT, g_list_search.text.c_str());
  show_status_line(text);
}

// A typed character: a hot letter chooses its line, else the search text grows by it.
EventCode typed_character(const TextWindow* w, EventCode code) {
  const char c = static_cast<char>(code);
  if (static_cast<unsigned char>(c) > ' ' &&
      search_list(std::string("\v") + c + "\x13", FIND_CENTRE | FIND_KEEP_BLOCK,
                  g_lists.current.first, 0))
    return WINDOW_ACCEPT;
  if (code == KEY_BACKSPACE) {
    if (!g_list_search.text.empty()) g_list_search.text.pop_back();
  } else if (code < ' ') {
    return 0;
  } else if (g_list_search.text.size() < SEARCH_TEXT_MOST) {
    g_list_search.text += c;
  }
  if (g_list_search.text.empty()) {
    g_lists.cursor_line = g_lists.current.first;
    g_windows.active->cursor_row = 0;
  } else if (list_has_line_reading(g_list_search.text)) {
    find_and_show_line(g_windows.active, line_reads_as, g_list_search.text.c_str());
  } else {
    search_list(g_list_search.text, FIND_ONE_LINE | FIND_CENTRE | FIND_KEEP_BLOCK,
                g_lists.current.first, 0);
  }
  show_looking_for(w);
  caret_to_line_start();
  return 0;
}

// The pointer over a list that runs on the search filter (the font, TrueType and symbol lists),
// as over every other list: the cursor follows it from row to row, a click on a line chooses
// that line, and a click outside closes the list as Esc does (taken, never passed under it).
EventCode pointer_in_list(TextWindow* w, EventCode code) {
  if (code == EVENT_POINTER_MOVE) {
    follow_mouse();
    return pointer_in_window() != 0 ? pointer_row_to_keys() : 0;
  }
  if (pointer_in_window() == 0) return KEY_ESC;
  const int ch = g_display.current.cell_height;
  const int row = ch > 0 ? g_pointer.wanted_y / ch - w->top_row : -1;
  if (row < 0 || row >= w->rows) return 0;
  TextLine* line = g_lists.cursor_line;
  int at = w->cursor_row;
  for (; line != nullptr && at < row; ++at) line = line->next;
  for (; line != nullptr && at > row; --at) line = line->prev;
  if (line == nullptr) return 0;
  g_lists.cursor_line = line;
  w->cursor_row = static_cast<int16_t>(row);
  g_list_search.text.clear();
  return WINDOW_ACCEPT;
}

}  // namespace

EventCode list_search_key_filter() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return wait_input_code();
  if (g_run.first_call) {
    g_list_search.text.clear();
    if ((w->flags & WINDOW_SEARCH_HINTS) != 0) show_status_line(SEARCHABLE_TEXT);
  }
  const EventCode code = wait_event_on_cursor_row();
  // A caller that reads its own window's events through this filter keeps the pointer's codes.
  if ((code == EVENT_POINTER_MOVE || code == EVENT_LEFT_DOWN) &&
      w->key_filter == list_search_key_filter)
    return pointer_in_list(w, code);
  const bool character = code > 0 && code < 256;
  if (character && (w->flags & WINDOW_LETTERS_TO_CALLER) != 0) return code;
  switch (code) {
    case KEY_ESC:
    case KEY_ENTER:
      g_list_search.text.clear();
      return code == KEY_ENTER ? WINDOW_ACCEPT : KEY_ESC;
    case KEY_F3:
      // The same text again from the line after the cursor.
      if (!g_list_search.text.empty() && g_lists.cursor_line != nullptr)
        search_list(g_list_search.text, FIND_ONE_LINE | FIND_CENTRE | FIND_KEEP_BLOCK,
                    g_lists.cursor_line->next, 0);
      caret_to_line_start();
      return 0;
    default: break;
  }
  if (character) return typed_character(w, code);
  return code;
}

void reset_list_search() { g_list_search = ListSearch{}; }
