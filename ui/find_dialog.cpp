#include "ui/find_dialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/canvas.h"
#include "store/message_ids.h"
#include "store/text_helpers.h"
#include "ui/dialog_form.h"
#include "ui/edit_buffers.h"
#include "ui/entry_line.h"
#include "ui/find_replace.h"
#include "ui/form_pass.h"
#include "ui/run_window.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "ui/settings_fields.h"
#include "ui/text_moves.h"
#include "ui/text_window.h"
#include "ui/standard_dialogs.h"

FindForm g_find_form;

namespace {

// Rows of the find form and of the replace form.
enum FindRow { FIND_ROW_BAR, FIND_ROW_TEXT, FIND_ROW_CASE, FIND_ROW_WORDS, FIND_ROW_ALL,
               FIND_ROW_BLOCK };
enum ReplaceRow { REPLACE_ROW_BAR, REPLACE_ROW_FIND, REPLACE_ROW_WITH, REPLACE_ROW_ASK,
                  REPLACE_ROW_CASE, REPLACE_ROW_WORDS, REPLACE_ROW_ALL };
static_assert(FORM_FIND_FIELDS == FIND_ROW_BLOCK + 1);
static_assert(FORM_REPLACE_FIELDS == REPLACE_ROW_ALL + 1);

constexpr int TEXT_WIDTH = 44;    // the cells a text shows; the entry scrolls up to 60 characters
constexpr int OPTION_WIDTH = 4;
constexpr char YES_NO_LETTERS[] = "NY";
// An option is a check box of two glyphs in the highlight colour; one that cannot apply here
// is drawn unticked in the third colour.
constexpr char BOX_CHECKED[] = "\v\b<\b=\x13";
constexpr char BOX_UNCHECKED[] = "\v\b?\b@\x13";
constexpr char BOX_GREYED[] = "\x0e\b?\b@\x13";
constexpr char REPEAT_HINT[] = "\x0e(Press the \vF3\x0e key to repeat this search later on.)";
constexpr char HISTORY_TITLE[] = "Previous Finds and Replaces";
constexpr int HISTORY_ROW = 9;
constexpr int HISTORY_COLUMN = 32;
constexpr int HISTORY_BOTTOM_ROW = 20;
constexpr int HISTORY_RIGHT_COLUMN = 92;
// The history is left out when no side of the form has this much room for it.
constexpr int HISTORY_LEAST_COLUMNS = 24;
constexpr int HISTORY_LEAST_ROWS = 4;
constexpr uint32_t HISTORY_LIST_FLAGS = 0x33;
constexpr char GLYPH_ESCAPE = 0x08;
constexpr int GLYPH_OFFSET = 33;

// What the run of one form knows besides the texts and options.
struct FormRun {
  bool replace = false;
  bool block_possible = false;  // a marked block of three lines or more
  bool buffers_possible = false;  // two buffers hold text
  char find[FIND_TEXT_MAX + 1] = {};
  char with[FIND_TEXT_MAX + 1] = {};
  std::string word;        // the text from the start of the cursor's word, for Ctrl+Right
  size_t word_taken = 0;   // how much of it Ctrl+Right has put in so far
  bool history_saved = false;     // the pixels under the history window are kept in `under`
  CanvasSaveUnder history_under;  // what the history window covers, put back when the form ends
};
FormRun g_run_form;

bool block_of_three_lines() {
  const TextLine* start = g_lists.block_start;
  const TextLine* end = g_lists.block_end;
  if (start == nullptr || end == nullptr) return false;
  int lines = 1;
  for (const TextLine* l = start; l != nullptr && l != end && lines < 3; l = l->next) ++lines;
  if (lines >= 3) return true;
  lines = 1;
  for (const TextLine* l = end; l != nullptr && l != start && lines < 3; l = l->next) ++lines;
  return lines >= 3;
}

void add_to_history(const char* text) {
  if (text == nullptr || *text == 0) return;
  std::vector<std::string>& h = g_find_form.history;
  h.erase(std::remove(h.begin(), h.end(), std::string(text)), h.end());
  h.insert(h.begin(), text);
  if (h.size() > FIND_HISTORY_MOST) h.resize(FIND_HISTORY_MOST);
}

bool is_word_delimiter(char c) {
  return c == '\n' || g_word_delimiters.selection.find(c) != std::string::npos;
}

// The text from the start of the word the cursor is in (or the one before it, over the
// delimiters), at most a find text long.
std::string word_under_cursor() {
  const TextWindow* w = g_windows.active;
  const TextLine* line = g_lists.cursor_line;
  if (w == nullptr || line == nullptr) return "";
  const std::string& text = line->text;
  size_t at = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(w->text_column, 0)), text.size());
  while (at > 0 && is_word_delimiter(text[at - 1])) --at;
  while (at > 0 && !is_word_delimiter(text[at - 1])) --at;
  std::string word = text.substr(at, FIND_TEXT_MAX);
  const size_t line_end = word.find('\n');
  if (line_end != std::string::npos) word.erase(line_end);
  return word;
}

// Ctrl+Right on a text row: the next piece of the cursor's text (the delimiters before the next
// word, then the word) goes on the end of the row's text.
EventCode append_next_word(char* text) {
  FormRun& r = g_run_form;
  size_t end = r.word_taken;
  while (end < r.word.size() && is_word_delimiter(r.word[end])) ++end;
  while (end < r.word.size() && !is_word_delimiter(r.word[end])) ++end;
  if (end == r.word_taken) return 0;
  std::string joined = std::string(text) + r.word.substr(r.word_taken, end - r.word_taken);
  std::snprintf(text, FIND_TEXT_MAX + 1, "%s", joined.c_str());
  r.word_taken = end;
  return 0;
}

// The band of rows near the screen's foot where the hint stands while the form runs, in the
// screen's own colours rather than the form's.
void clear_hint_band() {
  const int16_t saved_base = g_attributes.colour_base;
  set_colour_base(0);
  const int last = g_display.current.last_row;
  fill_cells(last - 4, 0, last - 2, g_display.current.last_column, 0);
  set_colour_base(saved_base);
}

void show_repeat_hint() {
  clear_hint_band();
  const int16_t saved_base = g_attributes.colour_base;
  set_colour_base(0);
  draw_text(g_display.current.last_row - 3, TEXT_CENTRE, REPEAT_HINT);
  set_colour_base(saved_base);
}

// Where the history stands beside the form: its own place when that is clear of the form, else
// the first side of the form with room for it (right, left, above). Cells, borders included.
struct HistoryPlace {
  int top = HISTORY_ROW;
  int left = HISTORY_COLUMN;
  int bottom = HISTORY_BOTTOM_ROW;
  int right = HISTORY_RIGHT_COLUMN;
  bool fits = true;
};

HistoryPlace history_place() {
  HistoryPlace p;
  const TextWindow* form = g_windows.active;
  if (form == nullptr) return p;
  const int last_column = g_display.current.last_column;
  const int last_row = g_display.current.last_row;
  // The form's frame and shadow take a cell round its rectangle.
  const int f_top = form->top_row - 1;
  const int f_left = form->left_column - 1;
  const int f_bottom = form->bottom_row + 1;
  const int f_right = form->right_column + 1;
  const bool clear = p.bottom < f_top || p.top > f_bottom || p.right < f_left || p.left > f_right;
  if (clear && p.right <= last_column && p.bottom <= last_row) return p;
  const int width = HISTORY_RIGHT_COLUMN - HISTORY_COLUMN;
  const int height = HISTORY_BOTTOM_ROW - HISTORY_ROW;
  if (last_column - (f_right + 1) >= HISTORY_LEAST_COLUMNS) {
    p.left = f_right + 1;
    p.right = std::min(last_column, p.left + width);
    p.top = std::max(0, std::min(HISTORY_ROW, last_row - height));
    p.bottom = std::min(last_row, p.top + height);
  } else if (f_left - 1 >= HISTORY_LEAST_COLUMNS) {
    p.right = f_left - 1;
    p.left = std::max(0, p.right - width);
    p.top = std::max(0, std::min(HISTORY_ROW, last_row - height));
    p.bottom = std::min(last_row, p.top + height);
  } else if (f_top - 1 >= HISTORY_LEAST_ROWS) {
    p.bottom = f_top - 1;
    p.top = std::max(0, p.bottom - height);
    p.left = std::max(0, std::min(HISTORY_COLUMN, last_column - width));
    p.right = std::min(last_column, p.left + width);
  } else {
    p.fits = false;
  }
  return p;
}

// The history of earlier finds and replaces, newest first, in its own framed window beside the
// form while the form runs; Right on a text row opens it as a list.
void show_history_window() {
  const HistoryPlace p = history_place();
  if (!p.fits) return;
  FormRun& r = g_run_form;
  const CellMetrics& cells = g_display.current;
  if (!r.history_saved && g_text.screen.target != nullptr) {
    // The frame's shadow reaches a cell past the window's right and bottom edges.
    canvas_save_under(g_text.screen,
                      {p.left * cells.cell_width, p.top * cells.cell_height,
                       (p.right + 2) * cells.cell_width, (p.bottom + 2) * cells.cell_height},
                      &r.history_under);
    r.history_saved = true;
  }
  const int16_t saved_base = g_attributes.colour_base;
  set_colour_base(0);
  fill_cells(p.top, p.left, p.bottom, p.right, 0);
  draw_box(BOX_RAISED, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1, 0);
  const int inner = p.right - p.left - 1;
  std::string title = std::string(1, '\v') + HISTORY_TITLE;
  draw_text(p.top, p.left + std::max(1, (inner - static_cast<int>(title.size()) + 1) / 2 + 1),
            title.c_str());
  int row = p.top + 1;
  for (const std::string& text : g_find_form.history) {
    if (row >= p.bottom) break;
    std::string shown = text.substr(0, static_cast<size_t>(std::max(0, inner - 1)));
    // A glyph escape cut from its character would draw whatever follows it.
    if (!shown.empty() && shown.back() == GLYPH_ESCAPE && shown.size() < text.size())
      shown.pop_back();
    draw_text(row++, p.left + 2, shown.c_str());
  }
  set_colour_base(saved_base);
}

// Right on a text row: the history as a list; the chosen text becomes the row's.
EventCode pick_from_history(char* text) {
  const std::vector<std::string>& h = g_find_form.history;
  if (h.empty()) return 0;
  std::vector<const char*> strings;
  for (const std::string& s : h) strings.push_back(s.c_str());
  strings.push_back(nullptr);
  const HistoryPlace place = history_place();
  const int chosen = pick_from_strings(strings.data(), HISTORY_TITLE, place.top, place.left, 0,
                                       HISTORY_LIST_FLAGS);
  request_full_redraw();
  if (chosen < 0) return 0;
  std::snprintf(text, FIND_TEXT_MAX + 1, "%s", h[static_cast<size_t>(chosen)].c_str());
  return FIELD_CHANGED;
}

// A character typed as Alt and its number: a control character goes in as its glyph escape, so
// that the search finds it in the text; the row's text becomes that character, and the entry
// opens after it.
EventCode take_alt_number_char(char* text, int c) {
  if (c < 32 && c != '\t') {
    text[0] = GLYPH_ESCAPE;
    text[1] = static_cast<char>(c + GLYPH_OFFSET);
    text[2] = 0;
  } else {
    text[0] = static_cast<char>(c);
    text[1] = 0;
  }
  // Backspace only opens a field's entry; the caret stands after the text.
  push_input_code_front(KEY_BACKSPACE);
  return edit_value_field({text, FIND_TEXT_MAX + 1}, 0, FIELD_OPTIONS_USUAL, TEXT_WIDTH);
}

// The find text as the search compares it: a glyph escape stands for its control character,
// which is what the search reads in the text where the text holds that escape.
std::string glyphs_as_characters(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == GLYPH_ESCAPE && i + 1 < text.size()) {
      out.push_back(static_cast<char>(static_cast<unsigned char>(text[++i]) - GLYPH_OFFSET));
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

EventCode edit_text_row(char* text, bool last_text) {
  // Ins and a paste put the clipboard's text in place of the row's.
  EventCode result = edit_value_field({text, FIND_TEXT_MAX + 1}, 0,
                                      FIELD_OPTIONS_USUAL | FIELD_PASTE_REPLACES, TEXT_WIDTH);
  if (result >= EVENT_ALT_KEYPAD_BASE && result < EVENT_ALT_KEYPAD_BASE + 256)
    result = take_alt_number_char(text, result - EVENT_ALT_KEYPAD_BASE);
  if (result == KEY_RIGHT) result = pick_from_history(text);
  if (result == KEY_CTRL_RIGHT) return append_next_word(text);
  // Enter in the last text accepts the form; in the find text of the replace form it goes on
  // to the replacement.
  if (result == FIELD_CHANGED || result == KEY_ENTER) {
    if (last_text && text[0] != 0) return WINDOW_ACCEPT;
    if (!last_text) return KEY_DOWN;
  }
  return result;
}

// An option row: N or Y (a row that cannot apply stays No).
EventCode edit_option(uint8_t* value, bool possible) {
  uint8_t shown = possible ? *value : 0;
  EventCode code = cycle_list_field(YES_NO_LETTERS, &shown, 0, OPTION_WIDTH);
  if (possible) *value = shown;
  if (!possible && code < 0) code = 0;
  return code;
}

EventCode edit_find_row(int row) {
  FindForm& f = g_find_form;
  FormRun& r = g_run_form;
  switch (row) {
    case FIND_ROW_BAR: return ok_cancel_field();
    case FIND_ROW_TEXT: return edit_text_row(r.find, true);
    case FIND_ROW_CASE: return edit_option(&f.case_counts, true);
    case FIND_ROW_WORDS: return edit_option(&f.whole_words, true);
    case FIND_ROW_ALL: return edit_option(&f.all_buffers, r.buffers_possible);
    case FIND_ROW_BLOCK: return edit_option(&f.in_block, r.block_possible);
    default: return 0;
  }
}

EventCode edit_replace_row(int row) {
  FindForm& f = g_find_form;
  FormRun& r = g_run_form;
  switch (row) {
    case REPLACE_ROW_BAR: return ok_cancel_field();
    case REPLACE_ROW_FIND: return edit_text_row(r.find, false);
    case REPLACE_ROW_WITH: return edit_text_row(r.with, true);
    case REPLACE_ROW_ASK: return edit_option(&f.ask_each, true);
    case REPLACE_ROW_CASE: return edit_option(&f.case_counts, true);
    case REPLACE_ROW_WORDS: return edit_option(&f.whole_words, true);
    case REPLACE_ROW_ALL: return edit_option(&f.all_buffers, r.buffers_possible);
    default: return 0;
  }
}

void show_option(uint8_t value, bool possible) {
  const char* box = !possible ? BOX_GREYED : value != 0 ? BOX_CHECKED : BOX_UNCHECKED;
  show_field_value(box, OPTION_WIDTH);
}

void show_values() {
  const FindForm& f = g_find_form;
  const FormRun& r = g_run_form;
  skip_field_display();
  show_text_value(r.find, TEXT_WIDTH);
  if (r.replace) {
    show_text_value(r.with, TEXT_WIDTH);
    show_option(f.ask_each, true);
  }
  show_option(f.case_counts, true);
  show_option(f.whole_words, true);
  show_option(f.all_buffers, r.buffers_possible);
  if (!r.replace) show_option(f.in_block, r.block_possible);
  draw_ok_cancel();
}

EventCode find_form_field() {
  g_field.help_topic = HELP_TOPIC_FIND;
  const EventCode code =
      field_pass_showing_values(g_run_form.replace ? edit_replace_row : edit_find_row, show_values);
  // A repaint drew the page over the history: it stands again.
  if (code == EVENT_REDRAW) show_history_window();
  // The form opens on its bar; the cursor goes down to the find text at once.
  if (code != FORM_FIRST_PASS) return code;
  show_repeat_hint();
  show_history_window();
  return KEY_DOWN;
}

}  // namespace

int flag_two_buffers_used() {
  if (g_buffers.buffer_list == nullptr) return 0;
  if (g_windows.active != nullptr) store_window_state();
  int holding = 0;
  for (TextLine* node = list_head_of(g_buffers.buffer_list); node != nullptr; node = node->next) {
    const TextWindow* w = window_of(node);
    if (w == nullptr || w->first_line == nullptr) continue;
    if (w->first_line->next != nullptr || w->first_line->text_length > 4) ++holding;
  }
  return holding >= 2 ? 1 : 0;
}

int find_dialog(bool replace) {
  FindForm& f = g_find_form;
  FormRun& r = g_run_form;
  r = FormRun{};
  r.replace = replace;
  r.block_possible = !replace && block_of_three_lines();
  r.buffers_possible = flag_two_buffers_used() != 0;
  std::snprintf(r.find, sizeof r.find, "%s", f.find_text.c_str());
  std::snprintf(r.with, sizeof r.with, "%s", f.replace_text.c_str());
  if (!r.block_possible) f.in_block = 0;
  r.word = word_under_cursor();
  const FindForm kept = f;
  const int accepted = run_form_over_window(replace ? MSG_FORM_REPLACE : MSG_FORM_FIND,
                                            find_form_field);
  // The hint and the history go with the form; the page draws what belongs there again.
  if (r.history_saved && g_text.screen.target != nullptr)
    canvas_restore_under(&g_text.screen, r.history_under);
  r.history_saved = false;
  clear_hint_band();
  if (accepted == 0 || r.find[0] == 0) {
    f = kept;
    return 0;
  }
  f.find_text = r.find;
  add_to_history(r.find);
  if (replace) {
    f.replace_text = r.with;
    add_to_history(r.with);
  }
  g_search.pattern = expand_caret_escapes(glyphs_as_characters(f.find_text));
  g_search.replacement = replace ? expand_caret_escapes(f.replace_text) : std::string();
  uint16_t flags = FIND_CENTRE;
  if (f.case_counts != 0) flags |= FIND_CASE;
  if (f.whole_words != 0) flags |= FIND_WHOLE_WORDS;
  if (f.all_buffers != 0 && r.buffers_possible) flags |= FIND_ALL_BUFFERS;
  if (replace) flags |= FIND_REPLACE;
  else if (f.in_block != 0 && r.block_possible) flags |= FIND_IN_BLOCK;
  g_search.flags = flags;
  g_search.ask_each = replace ? f.ask_each : 1;
  return 1;
}

void set_find_history(const std::vector<std::string>& texts) {
  g_find_form.history.clear();
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    g_find_form.history.push_back(t.substr(0, FIND_TEXT_MAX));
    if (g_find_form.history.size() == FIND_HISTORY_MOST) break;
  }
}

std::vector<std::string> find_history() { return g_find_form.history; }

void reset_find_form() {
  g_find_form = FindForm{};
  g_run_form = FormRun{};
}
