#include "ui/entry_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "screen/boxes.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "store/text_helpers.h"
#include "store/text_wrap.h"
#include "ui/dialog_form.h"
#include "ui/editor_cursor.h"
#include "ui/editor_key_map.h"
#include "ui/key_pushback.h"
#include "ui/list_window.h"
#include "ui/pointer_motion.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"
#include "ui/text_window_internal.h"
#include "ui/window_frames.h"

EntryLineState g_entry;

namespace {

constexpr uint32_t ENTRY_WINDOW_FLAGS = WINDOW_TEXT_LIST | 0x10;
constexpr uint32_t ENTRY_TITLED_FLAGS = 0x31;
constexpr uint16_t ENTRY_COLOUR_BASE = 90;
constexpr int ENTRY_WRAP_EXTRA = 16;
constexpr int SELECT_ALL_BOX = 2048;
// The rows of pixels below the field's row that the select-all box draws on (tall cells: 2).
constexpr int SELECT_ALL_BOX_BELOW = 2;
constexpr int SHAPE_I_BEAM = 5;
constexpr int TEXT_SHAPES[] = {5, 30, 73};
constexpr EventCode KEY_SPACE = ' ';
constexpr EventCode KEY_PASTE_SYSTEM = 425;
constexpr EventCode FIRST_EXTENDED = 256;
constexpr EventCode LAST_EXTENDED = 431;
constexpr EventCode FIRST_PROGRAM_CODE = 5000;
// The field click a page posts for the field under a click.
constexpr EventCode OPEN_UNDER_CLICK = 480;
constexpr uint32_t EXITS_WITH_MIDDLE = EXIT_PAGE_KEYS | EXIT_MIDDLE_AND_ROW;
constexpr const char* FILE_NAME_HELP =
    "Press \vESC\x13 to cancel any editing you do.\nPress \vCTRL Backspace\x13 to clear the "
    "characters.";

uint32_t value_type(uint32_t flags) {
  for (uint32_t type : {FIELD_SHORT, FIELD_LONG, FIELD_BYTE, FIELD_HEX, FIELD_FLOAT})
    if ((flags & type) != 0) return type;
  return 0;
}

// A float, short or long field hands an operator to the calculator.
bool has_calculator(uint32_t flags) {
  const uint32_t type = value_type(flags);
  return type == FIELD_FLOAT || type == FIELD_SHORT || type == FIELD_LONG;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The calculator's result as the field's text: the shortest plain decimal that reads back as the
// float it gives, so that the reader takes it as it stands.
std::string calculated_text(float value) {
  char text[64];
  const auto [stop, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, stop) : std::string("***");
}

// A zero as a number field shows it ("0", "0.", "0.0").
bool holds_only_zero(const std::string& text) {
  return !text.empty() && text[0] == '0' && text.find_first_not_of("0.") == std::string::npos;
}

bool is_letter(int c) { return std::isalpha(c) != 0 || c >= 0xC0; }

// Whether a typed character goes into the text at column under the field flags. A number
// field takes every character typed: the number reader then reads the text whole or refuses it
// with a word, so that no minus, point or unit the hand typed is dropped unseen ("-1" once
// became 1, "6.5" 65).
bool accepts_char(int c, int column, uint32_t flags) {
  if (value_type(flags) != 0) return c >= ' ';
  const bool minus = (flags & FIELD_MINUS) != 0;
  const bool blank = c == ' ' && (flags & FIELD_NO_BLANKS) == 0;
  if ((flags & FIELD_FILE_NAME) != 0)
    return !is_bad_name_char(static_cast<unsigned char>(c), flags);
  if ((flags & FIELD_LETTERS) != 0) return is_letter(c) || blank;
  if ((flags & FIELD_DOTTED) != 0)
    return is_digit(c) || c == '.' || (c == '-' && minus) || (c == '*' && column == 0);
  return c >= ' ';
}

std::string line_text(const TextLine* line) {
  if (line == nullptr) return "";
  std::string text = line->text;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The entry's text after a paste or a drop: one line, tidied by the flags, within the limit.
void tidy_line() {
  TextWindow* w = g_windows.active;
  TextLine* first = w->first_line != nullptr ? w->first_line : g_lists.current.first;
  w->block_start = w->block_end = nullptr;
  g_lists.block_start = g_lists.block_end = nullptr;
  std::string text = first->text;
  while (first->next != nullptr) delete_line(first->next);
  if ((g_entry.flags & FIELD_FILE_NAME) != 0) {
    const size_t newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    strip_bad_name_chars(&text, g_entry.flags);
  } else {
    const size_t newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
  }
  if ((g_entry.flags & FIELD_UPPER_CASE) != 0) upper_case(text.data());
  if (static_cast<int>(text.size()) > g_entry.limit)
    text.resize(static_cast<size_t>(g_entry.limit));
  set_line_text(text.c_str(), first);
  g_lists.cursor_line = first;
  w->text_column = static_cast<int16_t>(std::min<size_t>(w->text_column, text.size()));
  g_lists.lines_changed++;
  request_full_redraw();
}

// The text is kept as typed, commas too: the number reader skips a thousands comma and ends
// the number at any other, so "2.5,3.5" reads 2.5; dropping the commas here would make it 2.53.
EventCode accept(EventCode key) {
  g_entry.ending_key = key;
  if (g_windows.active != nullptr) g_entry.ending_column = g_windows.active->text_column;
  hide_caret();
  return WINDOW_ACCEPT;
}

EventCode cancel() {
  g_entry.ending_key = 0;
  hide_caret();
  return KEY_ESC;
}

int pointer_column() { return g_pointer.wanted_x / std::max<int>(1, g_display.current.cell_width); }
int pointer_row() { return g_pointer.wanted_y / std::max<int>(1, g_display.current.cell_height); }

// A click in the entry: its columns widened by one each side, its row or the one below.
bool click_inside_entry() {
  const TextWindow* w = g_windows.active;
  const int column = pointer_column();
  const int row = pointer_row();
  return column >= w->left_column - 1 && column <= w->right_column + 1 &&
         (row == w->top_row || row == w->top_row + 1);
}

// The caret under the pointer.
void caret_to_pointer() {
  TextWindow* w = g_windows.active;
  const int wanted = pointer_column() - w->left_column + w->horizontal_scroll;
  const int length = static_cast<int>(line_text(g_lists.cursor_line).size());
  w->text_column = static_cast<int16_t>(std::clamp(wanted, 0, length));
}

// A click in the entry moves the caret under the pointer; one outside accepts and leaves the
// pointer there.
EventCode act_on_click() {
  if (!click_inside_entry()) {
    g_entry.click_outside = true;
    g_entry.click_x = g_pointer.wanted_x;
    g_entry.click_y = g_pointer.wanted_y;
    return accept(EVENT_LEFT_DOWN);
  }
  if ((g_entry.flags & FIELD_SINGLE_CHAR) != 0) return 0;
  caret_to_pointer();
  return WINDOW_REDRAW;
}

// Codes that have a meaning of their own in the entry; -1 for those that do not.
constexpr int NOT_HANDLED = -1;
constexpr EventCode ENTRY_KEY_CTRL_S = 595;

int act_on_key(EventCode code) {
  const uint16_t exits = g_entry.exit_keys;
  switch (code) {
    case KEY_BACKSPACE: return KEY_BACKSPACE;
    // Ctrl+S saves the job: what was typed is taken first, as Enter takes it, and the key goes
    // on to the form or page the entry stands in.
    case ENTRY_KEY_CTRL_S:
      // A number field's entry; a line of text keeps the key for its own window.
      if (value_type(g_entry.flags) == 0) break;
      push_input_code_front(code);
      return accept(KEY_ENTER);
    case KEY_TAB:
    case KEY_ENTER: return accept(code);
    case EVENT_RIGHT_DOWN:
      return (exits & EXIT_RIGHT_BUTTON) != 0 ? accept(code) : cancel();
    case KEY_ESC:
    case EVENT_QUIT: return cancel();
    case KEY_F1:
      if ((exits & EXIT_F1) != 0) return accept(code);
      // The help on the topic of the form the entry stands in, as F1 in its field opens it.
      if (g_form_hooks.topic != nullptr) g_form_hooks.topic(g_entry.help_topic);
      return g_form.redraw_level != 0 ? accept(code) : 0;
    case KEY_UP: return (exits & EXIT_UP) != 0 ? accept(code) : code;
    case KEY_DOWN: return (exits & EXIT_DOWN) != 0 ? accept(code) : code;
    case KEY_PGUP:
    case KEY_PGDN: return (exits & EXIT_PAGE_KEYS) != 0 ? accept(code) : code;
    case KEY_INS:
    case KEY_PASTE_SYSTEM:
      g_entry.pasted = true;
      return code;
    case KEY_CTRL_F1:
      if (g_entry.help_hook != nullptr) g_entry.help_hook(g_entry.help_topic);
      return g_form.redraw_level != 0 ? accept(code) : 0;
    case EVENT_LEFT_DOWN: return act_on_click();
    case EVENT_MIDDLE_DOWN:
      return (exits & EXITS_WITH_MIDDLE) == EXITS_WITH_MIDDLE ? accept(code) : code;
    case EVENT_LEFT_UP: return WINDOW_RELEASE;
    case EVENT_POINTER_MOVE:
      follow_mouse();
      if ((exits & EXIT_MIDDLE_AND_ROW) != 0 && pointer_row() != g_entry.row) return accept(code);
      return 0;
    case EVENT_CTRL_DOWN:
    case EVENT_CTRL_UP:
    case EVENT_ALT_DOWN:
    case EVENT_ALT_UP:
    case EVENT_TICK:
    case EVENT_MIDDLE_UP:
    case EVENT_RIGHT_UP: return 0;
    case KEY_CTRL_BACKSPACE:
      if (g_lists.block_start != nullptr) return code;
      set_line_text("", g_lists.cursor_line);
      g_windows.active->text_column = 0;
      g_lists.lines_changed++;
      request_full_redraw();
      return WINDOW_REDRAW;
    default: break;
  }
  if (code >= FIRST_PROGRAM_CODE) return 0;
  return NOT_HANDLED;
}

// A typed character: returned for the run loop to insert, or 0 when refused.
EventCode act_on_char(int c) {
  const uint32_t flags = g_entry.flags;
  if ((flags & FIELD_UPPER_CASE) != 0 || value_type(flags) == FIELD_HEX)
    c = std::toupper(c) & 0xFF;
  // A number field keeps a blank too, for the reader to refuse "1 5" rather than read 15.
  if (c == ' ' && (flags & FIELD_NO_BLANKS) != 0 && value_type(flags) == 0) return 0;
  TextWindow* w = g_windows.active;
  const int column = w->text_column;
  if (c == '-' && (flags & FIELD_MINUS) != 0 && value_type(flags) != 0 &&
      holds_only_zero(line_text(g_lists.cursor_line))) {
    // A blank number field opens over its 0: a minus there is the sign of the value about to
    // be typed, not the calculator's "0 - ...", which only Enter would close.
    set_line_text("", g_lists.cursor_line);
    w->text_column = 0;
    g_lists.lines_changed++;
    request_full_redraw();
    return static_cast<EventCode>(c);
  }
  // A minus behind a number is the calculator's, but not the sign of an exponent ("1e-5"),
  // which the reader refuses as it refuses every text that is not one plain number.
  const bool exponent_sign = column > 0 && (line_text(g_lists.cursor_line)[column - 1] | 0x20) == 'e';
  if (has_calculator(flags) &&
      ((c == '-' && column > 0 && !exponent_sign) || c == '*' || c == '/' || c == '+')) {
    g_entry.calculator = true;
    return accept(static_cast<EventCode>(c));
  }
  if (!accepts_char(c, column, flags)) return 0;
  const bool replacing = g_lists.block_start != nullptr;
  if (!replacing && static_cast<int>(line_text(g_lists.cursor_line).size()) >= g_entry.limit)
    return 0;
  return static_cast<EventCode>(c);
}

// The value boxed over the entry's cells: the box, and on it the text as far as the field shows.
void draw_boxed_value(int row, int column, int shown, const std::string& text) {
  draw_box(SELECT_ALL_BOX, row, column, 1, shown + 1, 0);
  // A text longer than the field (a number takes more than its field shows) is boxed as far
  // as the field reaches: nothing is drawn beyond what the entry gives back when it closes.
  draw_text_transparent(row, column, text.substr(0, static_cast<size_t>(shown) + 1).c_str());
}

// The entry's line, drawn whenever its window is drawn: a value still boxed is drawn boxed
// again, so that a resize or a repaint before the first key shows it as the key will take it.
void draw_entry_line(int row, TextLine* line) {
  draw_window_line(row, line);
  const TextWindow* w = g_windows.active;
  if ((g_entry.flags & FIELD_SELECT_ALL) == 0 || w == nullptr) return;
  const std::string text = line_text(line);
  const size_t from = std::min<size_t>(static_cast<size_t>(std::max<int>(w->horizontal_scroll, 0)),
                                       text.size());
  draw_boxed_value(row, w->left_column, w->right_column - w->left_column, text.substr(from));
}

// The caret marks the entry that has the keys at once, and stays while it waits.
void show_entry_caret() {
  const TextWindow* w = g_windows.active;
  set_editor_caret(w->top_row, w->left_column + w->cursor_column);
}

// The first key after a select-all entry opened: it clears the flag; a printable key, a paste
// or Del replaces the text, Backspace or Space keep it.
EventCode first_key_after_select_all(EventCode code) {
  // A repaint is the program's, not the hand's: the value stays boxed for the key to come.
  const bool press = (code < EVENT_LEFT_UP || code >= FIRST_PROGRAM_CODE) && code != EVENT_REDRAW;
  if (!press) return code;
  // A click opened the value boxed, and one more click on it before a key is the hand making
  // sure, not a wish to edit in place: the box stays, so that what is typed still replaces the
  // value, and only the caret goes under the click (where Backspace deletes), as under the
  // first one. (The page shown for an item under the pointer, clicked, opens its value as the
  // running page does; a second click there once left the typed digits beside the old ones.)
  if (code == EVENT_LEFT_DOWN && g_entry.opened_by_click && click_inside_entry() &&
      (g_entry.flags & FIELD_SINGLE_CHAR) == 0) {
    caret_to_pointer();
    screen_column_from_text();
    wait_buttons_released();
    return 0;
  }
  g_entry.flags &= ~FIELD_SELECT_ALL;
  request_full_redraw();
  // Backspace after a click deletes where the click put the caret, as it would in any field.
  if (code == KEY_BACKSPACE && g_entry.opened_by_click) return code;
  if (code == KEY_BACKSPACE || code == KEY_SPACE) return WINDOW_REDRAW;
  if (code == KEY_DEL) return KEY_CTRL_BACKSPACE;
  if (code == KEY_INS || code == KEY_PASTE_SYSTEM || (code >= 33 && code <= 127)) {
    g_entry.retyped = true;
    set_line_text("", g_lists.cursor_line);
    g_windows.active->text_column = 0;
    g_lists.lines_changed++;
  }
  return code;
}

constexpr int ENTRY_NUMBER_TEXT_SIZE = 64;

}  // namespace

std::string number_entry_text(const void* value, uint32_t mode, bool zero_empty) {
  char text[ENTRY_NUMBER_TEXT_SIZE] = {};
  if ((mode & FIELD_LONG) != 0) {
    const int32_t v = read_value<int32_t>(value);
    if (v != 0 || !zero_empty) std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
  } else if ((mode & FIELD_HEX) != 0) {
    const uint16_t v = read_value<uint16_t>(value);
    if (v != 0 || !zero_empty) std::snprintf(text, sizeof text, "%X", v);
  } else if ((mode & FIELD_BYTE) != 0) {
    const uint8_t v = read_value<uint8_t>(value);
    if (v != 0 || !zero_empty) std::snprintf(text, sizeof text, "%d", v);
  } else if ((mode & FIELD_FLOAT) != 0) {
    const float v = read_value<float>(value);
    if (v != 0.0f || !zero_empty) {
      std::string s = (std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v)), text);
      return trim_float_zeros(s);
    }
  } else {
    const int16_t v = read_value<int16_t>(value);
    if (v != 0 || !zero_empty) std::snprintf(text, sizeof text, "%d", v);
  }
  return text;
}

bool store_number_entry(void* value, uint32_t mode, const char* text) {
  // One reader for every number typed, which refuses what it does not read whole; a box without
  // a type bit holds a 16-bit value.
  const uint32_t typed = value_type(mode) != 0 ? mode : mode | FIELD_SHORT;
  return store_typed_field_text({value, 0}, typed, text);
}

EventCode entry_key_filter() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || g_lists.cursor_line == nullptr) return cancel();
  set_pointer_shape(SHAPE_I_BEAM);
  const bool several = g_lists.current.first != nullptr && g_lists.current.first->next != nullptr;
  if (g_entry.pasted || several) {
    g_entry.pasted = false;
    tidy_line();
    return WINDOW_REDRAW;
  }
  for (;;) {
    if ((g_entry.flags & FIELD_SINGLE_CHAR) != 0) w->text_column = 0;
    // One way of drawing and reading, boxed or not: a repaint or a resize draws the entry again
    // as it stands (boxed, its caret, what was typed) and takes nothing from it.
    if (g_windows.full_redraw_count != 0 || g_windows.redraw_pending != 0) redraw_window_lines();
    // The caret marks the entry at once; the boxed text alone marks nothing in an empty field.
    show_entry_caret();
    EventCode code = read_field_code();
    hide_caret();
    if (g_form.redraw_level != 0 && g_entry.repaint_hook != nullptr) {
      g_entry.repaint_hook();
      push_input_code_front(code);
      return WINDOW_REDRAW;
    }
    if ((g_entry.flags & FIELD_SELECT_ALL) != 0) {
      code = first_key_after_select_all(code);
      if (code == WINDOW_REDRAW) return code;
    }
    switch (code) {
      case KEY_CTRL_C:
      case KEY_CTRL_V:
      case KEY_CTRL_X:
      case KEY_CTRL_INS: code = map_clipboard_keys(code); break;
      default: break;
    }
    if (code == 0) continue;
    const int handled = act_on_key(code);
    if (handled != NOT_HANDLED) {
      if (handled == 0) continue;
      return static_cast<EventCode>(handled);
    }
    if (code >= EVENT_ALT_KEYPAD_BASE && code < EVENT_ALT_KEYPAD_BASE + 256) {
      if ((g_entry.flags & FIELD_PLAIN_TEXT) != 0) return code;
      code = static_cast<EventCode>(code - EVENT_ALT_KEYPAD_BASE);
    }
    if (code >= FIRST_EXTENDED && code <= LAST_EXTENDED) {
      if ((g_entry.flags & FIELD_SINGLE_CHAR) != 0) continue;
      return code;
    }
    if (code > 0 && code < ' ') {
      if ((g_entry.flags & FIELD_PLAIN_TEXT) != 0)
        return static_cast<EventCode>(EVENT_ALT_KEYPAD_BASE + code);
      continue;
    }
    if (code >= ' ' && code < 256) {
      const EventCode typed = act_on_char(code);
      if (typed != 0) return typed;
      continue;
    }
    return code;
  }
}

void place_entry_line(int row, int column, int width) {
  TextWindow* w = g_windows.active;
  if (w == nullptr || width < 1) return;
  // Sized first, then moved, so that the move does not push it by its old width.
  set_window_bounds(g_windows.active_node, w->top_row, column, column + width);
  place_window(w, -(row + 1), column);
  g_entry.row = row;
  g_entry.column = column;
  g_entry.width = width;
  keep_caret_in_view();
  request_full_redraw();
}

uint32_t number_opening_flags(EventCode code) {
  const auto clicked = [](EventCode c) { return c == EVENT_LEFT_DOWN || c == OPEN_UNDER_CLICK; };
  // A click that the field hands on as Enter (the form's click on its value) is still a click.
  const bool by_click = clicked(code) || clicked(g_field.read_code);
  return FIELD_CARET_AT_POINTER | (by_click ? FIELD_SELECT_ALL : 0u);
}

namespace {

// The cells the running form's window stood in when the entry on its field was placed.
struct FormUnderEntry {
  int top_row = 0;
  int left_column = 0;
  // The entry opened boxed: the box's edges, round the entry's cells, stay as long as it is open.
  bool boxed = false;
};
FormUnderEntry g_form_under_entry;

void repaint_form_under_entry() {
  const TextWindow* form = window_of(g_field.running_form);
  if (form == nullptr) return;
  FormUnderEntry& owner = g_form_under_entry;
  const int row = g_entry.row + form->top_row - owner.top_row;
  const int column = g_entry.column + form->left_column - owner.left_column;
  owner.top_row = form->top_row;
  owner.left_column = form->left_column;
  // The form is drawn again by what drew its values last, its handler not run; the field
  // display of the pass typing in it is put back whole.
  const FieldDisplay kept = g_field;
  redraw_window_below();
  g_field = kept;
  place_entry_line(row, column, g_entry.width);
  // The entry stands at its new place as it stood at its old one: the edges of the box it opened
  // in, which the form drawn anew under it does not have, come back round it.
  if (owner.boxed) draw_box(SELECT_ALL_BOX, row, column, 1, g_entry.width + 1, 0);
  request_full_redraw();
}

}  // namespace

int16_t edit_text_line(char* text, int row, int column, const char* title, uint32_t flags,
                       int width, uint16_t exit_keys) {
  if (text == nullptr) return 0;
  g_entry.calculator = false;
  g_entry.pasted = false;
  g_entry.click_outside = false;
  g_entry.retyped = false;
  g_entry.opened_by_click = (flags & FIELD_CARET_AT_POINTER) != 0;
  g_entry.ending_key = 0;
  const int limit = std::min(width > 0 ? width : -width, ENTRY_MOST_CHARS);
  const int room = std::max(1, g_display.current.last_column - column);
  // A longer text scrolls within the field: the entry never reaches past it over what stands
  // beside it (a box's frame, the next column of a form).
  const int field = g_field.field_width > 0 ? g_field.field_width : room;
  const int shown = width > 0 ? width : std::min({limit, field, room});
  std::string start(text, strnlen(text, static_cast<size_t>(ENTRY_MOST_CHARS) + 1));
  if ((flags & FIELD_UPPER_CASE) != 0) upper_case(start.data());
  if ((flags & FIELD_FILE_NAME) != 0) strip_bad_name_chars(&start, flags);
  if (static_cast<int>(start.size()) > limit) start.resize(static_cast<size_t>(limit));

  push_active_window();
  uint16_t options = ENTRY_COLOUR_BASE;
  if ((flags & FIELD_MEDIUM_FONT) != 0) options |= WINDOW_OPTION_MEDIUM_FONT;
  else if ((flags & FIELD_SMALL_FONT) != 0) options |= WINDOW_OPTION_SMALL_FONT;
  push_list();
  clear_current_list();
  append_line(start.c_str());
  TextLine* node = create_window(nullptr, {
      .top_row = row, .left_column = column, .bottom_row = row, .right_column = column + shown,
      .flags = title != nullptr ? ENTRY_WINDOW_FLAGS | ENTRY_TITLED_FLAGS : ENTRY_WINDOW_FLAGS,
      .key_filter = entry_key_filter, .line_drawer = draw_entry_line, .options = options,
      .wrap_width = std::min(limit + ENTRY_WRAP_EXTRA, ENTRY_MOST_CHARS), .title = title,
  });
  pop_list();
  if (node == nullptr) {
    pop_active_window();
    return 0;
  }
  g_entry.flags = flags & ~(FIELD_CARET_AT_START | FIELD_CARET_AT_POINTER | FIELD_MEDIUM_FONT);
  g_entry.exit_keys = exit_keys;
  g_entry.limit = limit;
  g_entry.row = row;
  g_entry.column = column;
  g_entry.width = shown;
  activate_window(node);
  TextWindow* w = g_windows.active;
  const CellMetrics cells = g_display.current;

  // The strip under the field comes back when the entry closes. The select-all box's edges
  // lie a pixel above the field's row and on the first pixels of the row below: the strip holds
  // those too, so the rows round the field are left as they were. The pointer is off the strip
  // both times: kept in it, its picture would come back where the hand has left.
  CanvasSaveUnder under;
  const int screen_width = g_display.screen_width;
  const int screen_height = g_display.screen_height;
  hide_pointer();
  if (g_text.screen.target != nullptr)
    canvas_save_under(g_text.screen, {w->pixel_left - cells.cell_width, w->pixel_top - 1,
                                      w->pixel_right + 2 * cells.cell_width,
                                      w->pixel_bottom + SELECT_ALL_BOX_BELOW},
                      &under);
  if ((flags & FIELD_SELECT_ALL) != 0) {
    draw_boxed_value(row, column, shown, start);
    wait_buttons_released();
  }
  int caret = (flags & FIELD_CARET_AT_START) != 0 ? 0 : static_cast<int>(start.size());
  if ((flags & FIELD_CARET_AT_POINTER) != 0)
    caret = std::clamp(pointer_column() - column, 0, static_cast<int>(start.size()));
  w->text_column = static_cast<int16_t>(caret);
  // The caret is drawn where the next key types from the first moment: a click between two
  // digits shows it there, not at the first column until a key moves it.
  screen_column_from_text();
  keep_caret_in_view();
  if ((flags & FIELD_FILE_NAME) != 0 && !start.empty() && start[0] > ' ')
    show_status_line(FILE_NAME_HELP);

  // An entry on a field of the running form: a resize lays the form out again under it, and
  // the form is drawn anew there and the entry put on its field's new cells, as the form's
  // redraw does when no field is being typed in. What is typed stays.
  FormUnderEntry& owner = g_form_under_entry;
  const FormUnderEntry kept_owner = owner;
  void (*const kept_hook)() = g_entry.repaint_hook;
  const TextWindow* form = g_field.running_form != nullptr ? window_of(g_field.running_form)
                                                           : nullptr;
  if (kept_hook == nullptr && form != nullptr && !g_windows.stack.empty() &&
      g_windows.stack.back() == g_field.running_form) {
    owner = {form->top_row, form->left_column, (flags & FIELD_SELECT_ALL) != 0};
    g_entry.repaint_hook = repaint_form_under_entry;
  }
  const TextLine* accepted = run_window(node);
  g_entry.repaint_hook = kept_hook;
  owner = kept_owner;
  std::string result_text = line_text(window_of(node)->first_line);
  if ((flags & FIELD_PLAIN_TEXT) == 0) cut_trailing_blanks(&result_text);
  if (static_cast<int>(result_text.size()) > limit) result_text.resize(static_cast<size_t>(limit));
  int16_t result = g_entry.ending_key;
  // A value typed over the boxed one is the user's even when it reads the same: a form that
  // tells given values from shown ones must learn that it was given.
  if (accepted != nullptr && (result_text != std::string(text) || g_entry.retyped)) {
    std::memcpy(text, result_text.c_str(), result_text.size() + 1);
    result = static_cast<int16_t>(-result);
  }
  hide_caret();
  destroy_window(node);
  hide_pointer();
  // After a resize the strip is of another screen: the entry's owner has drawn itself anew.
  const bool same_screen =
      g_display.screen_width == screen_width && g_display.screen_height == screen_height;
  if (g_text.screen.target != nullptr && same_screen) canvas_restore_under(&g_text.screen, under);
  pop_active_window();

  if (g_entry.calculator) {
    const float value = static_cast<float>(parse_number(text));
    push_input_code_front(g_entry.ending_key);
    double sum = 0.0;
    const std::string kept = start.empty() ? "the field stays empty" : "the field keeps " + start;
    if (ask_field_calculation(format_float_text(value, FLOAT_SIX_DECIMALS), kept, &sum)) {
      // The result is the text the field reads, as a number typed is: a negative where the field
      // takes none, or a fraction in a whole-number field, is refused with a word, not changed.
      std::string shown_value = calculated_text(static_cast<float>(sum));
      if (static_cast<int>(shown_value.size()) > limit) shown_value = "***";
      if (shown_value != text) {
        std::memcpy(text, shown_value.c_str(), shown_value.size() + 1);
        result = FIELD_CHANGED;
      }
    } else {
      // No sum (Esc, or a text that is none): the field keeps what it had before its entry
      // opened, not the digits typed before the operator.
      std::memcpy(text, start.c_str(), start.size() + 1);
      result = 0;
    }
  }
  return result;
}

void text_pointer_shape() {
  if (std::find(std::begin(TEXT_SHAPES), std::end(TEXT_SHAPES), g_pointer.shape) ==
      std::end(TEXT_SHAPES))
    set_pointer_shape(SHAPE_I_BEAM);
  clear_window_drawing_bits();
}

void redraw_under_entry() {
  if (g_windows.key_filter != entry_key_filter) return;
  redraw_window_below();
}

namespace {

constexpr EventCode KEY_CTRL_X_CODE = 600;
constexpr EventCode KEY_COPY_SYSTEM = 426;
constexpr EventCode KEY_COPY = 429;
constexpr EventCode DEL_CLEARED = -KEY_DEL;

struct NumberBox {
  int row, column, width;
  void* value;
  uint32_t flags;
  uint16_t exit_keys;
};

// The box's row and columns are cells of the face it is drawn in: the menu face's for a box in
// the medium font, whatever face the page around it uses.
const CellMetrics& box_cells(const NumberBox& box) {
  return (box.flags & FIELD_MEDIUM_FONT) != 0 ? g_display.presets[FACE_ROLE_MENU]
                                              : g_display.current;
}

bool pointer_on_box(const NumberBox& box) {
  const CellMetrics& cells = box_cells(box);
  const int row = g_pointer.wanted_y / std::max<int>(1, cells.cell_height);
  const int column = g_pointer.wanted_x / std::max<int>(1, cells.cell_width);
  return row == box.row && column >= box.column && column <= box.column + box.width;
}

void clear_number(void* value, uint32_t flags) {
  switch (value_type(flags)) {
    case FIELD_BYTE: write_value<uint8_t>(value, 0); break;
    case FIELD_SHORT:
    case FIELD_HEX: write_value<int16_t>(value, 0); break;
    case FIELD_LONG: write_value<int32_t>(value, 0); break;
    default: write_value<float>(value, 0.0f); break;
  }
}

int16_t open_number_entry(const NumberBox& box, uint32_t caret_flags) {
  char text[ENTRY_MOST_CHARS + 1] = {};
  const std::string shown = number_entry_text(box.value, box.flags, false);
  std::memcpy(text, shown.c_str(), std::min<size_t>(shown.size(), ENTRY_NUMBER_TEXT_SIZE));
  // The box's width is what the entry shows; it takes more, scrolling, as every number field.
  const int field_width = g_field.field_width;
  g_field.field_width = box.width;
  const int16_t result = edit_text_line(text, box.row, box.column, nullptr, box.flags | caret_flags,
                                        -std::max(box.width, NUMBER_ENTRY_MOST), box.exit_keys);
  g_field.field_width = field_width;
  if (result < 0 && !store_number_entry(box.value, box.flags, text))
    return static_cast<int16_t>(refused_entry_result(result));
  return result;
}

// What a key does to the box: a result to leave with, or GO_ON_READING.
constexpr int GO_ON_READING = 0x10000;
constexpr int OPEN_ENTRY = 0x20000;
constexpr int OPEN_AT_POINTER = 0x30000;
// A number typed into the box starts a new number: the old text is boxed and the key replaces it.
constexpr int OPEN_REPLACING = 0x40000;

int act_on_box_key(const NumberBox& box, EventCode code) {
  const uint16_t exits = box.exit_keys;
  switch (code) {
    case OPEN_UNDER_CLICK: return pointer_on_box(box) ? OPEN_AT_POINTER : code;
    case KEY_ENTER: return (exits & EXIT_ENTER) != 0 ? code : OPEN_AT_POINTER;
    case EVENT_LEFT_DOWN: return pointer_on_box(box) ? OPEN_AT_POINTER : code;
    case KEY_BACKSPACE: return OPEN_ENTRY;
    case KEY_F6: case KEY_F7: case KEY_F8: case KEY_F9: case KEY_F10:
    case KEY_HOME:
      push_input_code_front(code);
      return OPEN_ENTRY;
    case KEY_INS:
    case KEY_PASTE_SYSTEM:
      if ((exits & EXIT_CLIPBOARD) != 0) return code;
      push_input_code_front(code);
      return OPEN_ENTRY;
    case KEY_DEL:
    case KEY_CTRL_X_CODE:
      clear_number(box.value, box.flags);
      return DEL_CLEARED;
    case KEY_COPY_SYSTEM:
    case KEY_COPY:
      return (exits & EXIT_CLIPBOARD) != 0 ? code : GO_ON_READING;
    case KEY_TAB: case EVENT_RIGHT_DOWN: case WINDOW_CANCEL: case KEY_ESC: return code;
    case KEY_UP: return (exits & EXIT_UP) != 0 ? code : GO_ON_READING;
    case KEY_DOWN: return (exits & EXIT_DOWN) != 0 ? code : GO_ON_READING;
    case KEY_LEFT: return (exits & EXIT_LEFT) != 0 ? code : GO_ON_READING;
    case KEY_RIGHT: return (exits & EXIT_RIGHT) != 0 ? code : GO_ON_READING;
    case KEY_PGUP: case KEY_PGDN: return (exits & EXIT_PAGE_KEYS) != 0 ? code : GO_ON_READING;
    case KEY_CTRL_F1:
      if (g_entry.help_hook != nullptr) g_entry.help_hook(g_entry.help_topic);
      return code;
    case EVENT_POINTER_MOVE:
      follow_mouse();
      return GO_ON_READING;
    default: break;
  }
  if (code > FIRST_PROGRAM_CODE) {
    g_form.redraw_level = std::max<uint8_t>(g_form.redraw_level, 1);
    return code;
  }
  if (code >= ' ' && code < 256) {
    if (value_type(box.flags) == 0) {
      push_input_code_front(code);
      return OPEN_ENTRY;
    }
    if (code == '*' || code == '/' || code == '+') {
      return calculate_into_field({box.value, 0}, box.flags);
    }
    // Every other character typed starts a new number, a letter too: the reader then takes the
    // text whole or refuses it with a word, where a letter once vanished unseen.
    if (code == ' ') return GO_ON_READING;
    push_input_code_front(code);
    return OPEN_REPLACING;
  }
  return GO_ON_READING;
}

}  // namespace

int16_t edit_number_box(int row, int column, int width, void* value, uint32_t flags,
                        uint16_t exit_keys) {
  if (value == nullptr) return KEY_ESC;
  const NumberBox box{row, column, width, value, flags, exit_keys};
  const CellMetrics& cells = box_cells(box);
  bool marked = false;
  for (;;) {
    // The box that has the keys is marked at once, before its first key opens the entry.
    if (!marked) {
      set_editor_caret_at_pixel(column * cells.cell_width, row * cells.cell_height,
                                cells.cell_width, cells.cell_height);
      marked = true;
    }
    const EventCode code = read_field_code();
    if ((code >= EVENT_CTRL_DOWN && code <= EVENT_ALT_UP) || code == EVENT_TICK ||
        (code >= EVENT_LEFT_UP && code <= EVENT_RIGHT_UP))
      continue;
    hide_caret();
    marked = false;
    const int action = act_on_box_key(box, code);
    if (action == GO_ON_READING) continue;
    if (action == OPEN_ENTRY) return open_number_entry(box, 0);
    if (action == OPEN_AT_POINTER) return open_number_entry(box, number_opening_flags(code));
    if (action == OPEN_REPLACING) return open_number_entry(box, FIELD_SELECT_ALL);
    return static_cast<int16_t>(action);
  }
}

// ---- The pick list -------------------------------------------------------------------------------

namespace {

constexpr uint16_t PICK_LIST_OPTIONS = 120;
constexpr int PICK_LIST_WRAP = 125;
constexpr int PICK_ROWS_KEPT_FREE = 6;
constexpr int PICK_ROWS_BELOW = 3;
constexpr uint8_t PICK_THIRD_COLOUR_KIND = 0x20;
constexpr char THIRD_COLOUR = 0x0E;

int first_visible_char(const std::string& text) {
  for (unsigned char c : text)
    if (c >= ' ' && c != 0x08) return std::toupper(c);
  return 0;
}

// The hot letter of a line (the letter after the highlight code), upper case; 0 when none.
int hot_letter_of(const std::string& text) {
  const size_t at = text.find(TC_HIGHLIGHT);
  if (at == std::string::npos || at + 1 >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[at + 1]);
  return c > ' ' ? std::toupper(c) : 0;
}

// The pick list's keys: Enter or a click on a line chooses, Esc or the right button cancels, a
// line's hot letter chooses that line (as it does on the field before the list opens), another
// typed character goes to the next line starting with it; the moves are the run loop's.
EventCode pick_list_key_filter() {
  TextWindow* w = g_windows.active;
  for (;;) {
    const EventCode code = wait_event_on_cursor_row();
    switch (code) {
      case KEY_ENTER: return WINDOW_ACCEPT;
      case KEY_ESC:
      case EVENT_RIGHT_DOWN:
      case EVENT_QUIT: return KEY_ESC;
      case EVENT_POINTER_MOVE: follow_mouse(); continue;
      case EVENT_LEFT_DOWN: {
        const int row = pointer_row();
        if (row < w->top_row || row > w->bottom_row || pointer_column() < w->left_column ||
            pointer_column() > w->right_column)
          return KEY_ESC;
        cursor_to_pointer_y(g_pointer.wanted_y);
        return WINDOW_ACCEPT;
      }
      // A resize taken while the list waits: the run loop draws it again where its rule put it.
      case KEY_UP: case KEY_DOWN: case KEY_PGUP: case KEY_PGDN: case KEY_HOME: case KEY_END:
      case KEY_CTRL_PGUP: case KEY_CTRL_PGDN: case EVENT_REDRAW: return code;
      default: break;
    }
    if (code <= ' ' || code >= 256) continue;
    const int wanted = std::toupper(code);
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
      if (hot_letter_of(line->text) != wanted) continue;
      find_and_show_line(w, [](TextLine* l, const char* key) { return l->text == key ? 0 : 1; },
                         line->text.c_str());
      return WINDOW_ACCEPT;
    }
    TextLine* from = g_lists.cursor_line != nullptr ? g_lists.cursor_line : g_lists.current.first;
    for (TextLine* line = from->next != nullptr ? from->next : g_lists.current.first;
         line != from; line = line->next != nullptr ? line->next : g_lists.current.first) {
      if (first_visible_char(line->text) != wanted) continue;
      find_and_show_line(w, [](TextLine* l, const char* key) { return l->text == key ? 0 : 1; },
                         line->text.c_str());
      return WINDOW_REDRAW;
    }
  }
}

// The pick list's rectangle from the cell its first line starts at: as many rows as it has
// lines, a few rows kept free under it, as wide as its widest line.
void set_pick_rectangle(TextWindow* w, int row, int column) {
  int count = 0;
  for (const TextLine* line = w->first_line; line != nullptr; line = line->next) ++count;
  const int last_row = metrics_for_font_mode(w->font_mode).last_row;
  const int top = std::max(1, std::min(row, last_row - PICK_ROWS_KEPT_FREE));
  const int bottom = std::max(top, std::min(top + count - 1, last_row - PICK_ROWS_BELOW));
  set_rectangle(w, top, column, bottom, column + w->placement.width);
}

// The window a list was opened over: the one pushed just before it (the top of the stack while
// the list is not on it: it is the active window, or about to be), or null.
const TextWindow* window_under(const TextWindow* w) {
  const auto& stack = g_windows.stack;
  for (size_t k = stack.size(); k-- > 0;)
    if (window_of(stack[k]) == w) return k > 0 ? window_of(stack[k - 1]) : nullptr;
  return !stack.empty() ? window_of(stack.back()) : nullptr;
}

// A pick list opened over a form (a field's choices) stands at the field's cell wherever the form
// is placed: its rule's numbers are the cells, in the form's face, from the form's corner to the
// list's first cell (the faces' cells change with the screen's size).
void place_pick_list_on_form(TextWindow* w) {
  const TextWindow* form = window_under(w);
  if (form == nullptr) return;
  const CellMetrics theirs = metrics_for_font_mode(form->font_mode);
  const CellMetrics mine = metrics_for_font_mode(w->font_mode);
  if (mine.cell_height <= 0 || mine.cell_width <= 0) return;
  const int y = (form->top_row + w->placement.top) * theirs.cell_height;
  const int x = (form->left_column + w->placement.left) * theirs.cell_width;
  set_pick_rectangle(w, y / mine.cell_height, x / mine.cell_width);
}

}  // namespace

int pick_from_strings(const char* const* strings, const char* title, int row, int column,
                      int preselected, uint32_t window_flags) {
  if (strings == nullptr || strings[0] == nullptr) return -1;
  push_active_window();
  push_list();
  clear_current_list();
  int widest = title != nullptr ? display_length(title) + 1 : 0;
  int count = 0;
  for (; strings[count] != nullptr; ++count) {
    TextLine* line = append_line(strings[count]);
    if (line == nullptr) continue;
    line->id = static_cast<int16_t>(count);
    if (strings[count][0] == THIRD_COLOUR) line->kind |= PICK_THIRD_COLOUR_KIND;
    widest = std::max(widest, display_length(strings[count]));
  }
  TextLine* node = create_window(nullptr, {
      .flags = window_flags | WINDOW_KEEP_UNDER | 0x3,
      .key_filter = pick_list_key_filter, .line_drawer = draw_window_line,
      .options = PICK_LIST_OPTIONS, .wrap_width = PICK_LIST_WRAP, .title = title,
      .list_options = LIST_OPTION_FIRST_AREA,
  });
  pop_list();
  if (node == nullptr) {
    pop_active_window();
    return -1;
  }
  TextWindow* w = window_of(node);
  w->placement.width = static_cast<int16_t>(widest);
  const TextWindow* form = window_under(w);
  if (form != nullptr && form->placement.place != nullptr) {
    // Over a window placed by a rule (a form): the list keeps the field's cell in it, and a
    // resize places it there again.
    const CellMetrics theirs = metrics_for_font_mode(form->font_mode);
    const CellMetrics mine = metrics_for_font_mode(w->font_mode);
    w->placement.top = static_cast<int16_t>(
        row * mine.cell_height / std::max<int>(theirs.cell_height, 1) - form->top_row);
    w->placement.left = static_cast<int16_t>(
        column * mine.cell_width / std::max<int>(theirs.cell_width, 1) - form->left_column);
    place_by_rule(node, place_pick_list_on_form);
  } else {
    set_pick_rectangle(w, row, column);
  }
  activate_window(node);
  const int chosen = std::clamp(preselected, 0, count - 1);
  find_and_show_line(g_windows.active,
                     [](TextLine* l, const char* key) { return l->id == std::atoi(key) ? 0 : 1; },
                     std::to_string(chosen).c_str());
  g_find.last_find_result = 0;
  const TextLine* line = run_window(node);
  const int result = line != nullptr ? line->id : -1;
  destroy_window(node);
  pop_active_window();
  return result;
}

void reset_entry_line() { g_entry = EntryLineState(); }
