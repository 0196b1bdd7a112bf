/*
 * Puts raise, size and kerning codes into the text line at the caret; each code is a code byte
 * followed by one argument byte. text_format_menu first looks for a kerning code at the caret,
 * then for raise and size codes, and offers a choice only when it finds neither. Raise and size
 * pass through g_format_menu, which must be filled before the form runs, because the field handler
 * edits and shows the values there. Once the form is accepted, run_format_form writes them back
 * into the line.
 */
#include "ui/text_format_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "store/line_list.h"
#include "store/message_ids.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "ui/dialog_form.h"
#include "ui/form_pass.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace {

constexpr int KERNING_MOST = 110;
constexpr int SIZE_LEAST = 3, SIZE_MOST = 300, SIZE_STEP = 3;
constexpr int RAISE_LEAST = -200, RAISE_MOST = 240;
constexpr int SUPERSCRIPT_SIZE = 60, SUPERSCRIPT_RAISE = 70;
constexpr int SUBSCRIPT_SIZE = 60, SUBSCRIPT_RAISE = 40;
constexpr int VALUE_WIDTH = 6;
constexpr char KERNING_QUESTION[] = "Enter kern value... -110% to +110%\n\n";
constexpr char CHOICE_QUESTION[] = "Select the format option\n\n";
// The words, CHOICE_LETTERS and Choice must keep one order, since the box's result is matched
// against Choice.
const char* const CHOICE_WORDS[] = {"Superscript", "Subscript", "Kerning", nullptr};
constexpr char CHOICE_LETTERS[] = "PBK";
enum Choice { CHOICE_SUPERSCRIPT, CHOICE_SUBSCRIPT, CHOICE_KERNING };

EventCode edit_row(int row) {
  FormatMenuState& m = g_format_menu;
  switch (row) {
    case 0: return ok_cancel_field();
    case 1: {
      int32_t value = m.size_percent;
      const EventCode r = edit_value_field({&value, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, VALUE_WIDTH);
      // Clamped after every pass, whatever event comes back, so the shared state stays within the
      // form's range.
      m.size_percent = clamp_format_size(value);
      return r;
    }
    case 2: {
      int32_t value = m.raise_percent;
      const EventCode r =
          edit_value_field({&value, 0}, FIELD_LONG | FIELD_MINUS, FIELD_OPTIONS_USUAL, VALUE_WIDTH);
      m.raise_percent = clamp_format_raise(value);
      return r;
    }
    default: return 0;
  }
}

// The caret's line and byte of the active editing window, or false.
bool caret(TextLine** line, size_t* column) {
  // text_column may lie past the text's end; it is cut to 0..size, so it stays a valid position
  // for the later insert.
  TextWindow* w = g_windows.active;
  if (w == nullptr || g_lists.cursor_line == nullptr) return false;
  *line = g_lists.cursor_line;
  *column = static_cast<size_t>(std::clamp<int>(w->text_column, 0,
                                                static_cast<int>((*line)->text.size())));
  return true;
}

// Runs form 300 on the values and writes them into the codes at the caret (missing codes
// inserted there, raise first): true when accepted.
bool run_format_form(TextLine* line, size_t column, int found) {
  // The values start past the widest label ("Raise (%):" is longer than the first).
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_TEXT_FORMAT) + 1;
  if (run_dialog(MSG_FORM_TEXT_FORMAT, format_form_field) != 1) return false;
  std::string text = line->text;
  FormatValues values;
  values.size_percent = g_format_menu.size_percent;
  values.raise_percent = g_format_menu.raise_percent;
  sync_format_codes(&text, column, 1, &values);
  std::string inserted;
  // Bit 1 of found stands for a raise code and bit 2 for a size code: with found = 2 only the
  // raise is inserted.
  if ((found & 1) == 0) {
    inserted += static_cast<char>(FORMAT_RAISE);
    // The raise is stored halved, which is why the clamp makes it even: 70 is stored as the base
    // plus 35.
    inserted += static_cast<char>((FORMAT_RAISE_BASE + values.raise_percent / 2) & 0xFF);
  }
  if ((found & 2) == 0) {
    inserted += static_cast<char>(FORMAT_SIZE);
    // The size code's one scale, as the drawing reads it back.
    inserted += static_cast<char>(32 + std::lround(values.size_percent / FORMAT_WIDTH_STEP));
  }
  text.insert(column, inserted);
  set_line_text(text.c_str(), line);
  line->state |= LINE_STATE_REDRAW;
  ++g_lists.lines_changed;
  if (g_windows.active != nullptr) g_windows.active->flags |= WINDOW_CHANGED;
  return true;
}

}  // namespace

int clamp_format_size(int percent) {
  // Both bounds are multiples of 3, so the result is one too: 100 gives 99, while 2 drops to 0 and
  // is lifted to 3.
  return std::clamp(percent - percent % SIZE_STEP, SIZE_LEAST, SIZE_MOST);
}

int clamp_format_raise(int percent) {
  // The remainder takes the sign of percent, so -7 becomes -6, not -8.
  return std::clamp(percent - percent % 2, RAISE_LEAST, RAISE_MOST);
}

int ask_kerning_value(int current_percent) {
  for (;;) {
    int32_t value = current_percent;
    const int16_t r = message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 40, KERNING_QUESTION,
                                  FIELD_LONG | FIELD_MINUS, &value, VALUE_WIDTH, nullptr, 0,
                                  nullptr);
    if (r >= 0 && r != FIELD_CHANGED && r != 13) return 0;
    // With the base of 143 the result runs from 33 to 253: it fits a byte and cannot be mistaken
    // for the 0 of a cancel.
    if (value >= -KERNING_MOST && value <= KERNING_MOST) return FORMAT_PERCENT_BASE + value;
    // A value out of range comes back as the nearest bound in the next question: 150 is offered as
    // 110.
    current_percent = std::clamp(value, -KERNING_MOST, KERNING_MOST);
  }
}

EventCode format_form_field() {
  return field_pass_showing_values(edit_row, [] {
    skip_field_display();
    show_int_value(g_format_menu.size_percent, VALUE_WIDTH);
    show_int_value(g_format_menu.raise_percent, VALUE_WIDTH);
    draw_ok_cancel();
  });
}

int text_format_menu() {
  FormatMenuState& m = g_format_menu;
  TextLine* line = nullptr;
  size_t column = 0;
  if (!m.enabled || !caret(&line, &column)) return 0;
  const std::string& text = line->text;
  // A kerning code under the caret (the code byte or its argument): its value is asked anew.
  size_t at = column;
  // A caret on the argument byte steps back to its code: with the code at 4 and the caret at 5, at
  // becomes 4.
  if (at > 0 && at < text.size() + 1 && text[at - 1] == static_cast<char>(FORMAT_KERNING)) --at;
  if (at + 1 < text.size() && text[at] == static_cast<char>(FORMAT_KERNING)) {
    // The cast to uint8_t matters where char is signed: the byte 253 must read as +110 percent,
    // not as a negative number.
    const int percent = static_cast<uint8_t>(text[at + 1]) - FORMAT_PERCENT_BASE;
    const int argument = ask_kerning_value(percent);
    if (argument != 0) {
      std::string changed = text;
      changed[at + 1] = static_cast<char>(argument);
      set_line_text(changed.c_str(), line);
      line->state |= LINE_STATE_REDRAW;
      ++g_lists.lines_changed;
    }
    return 0;
  }
  std::string copy = text;
  FormatValues values;
  // Run on a copy, so the line stays untouched if the user cancels.
  const int found = sync_format_codes(&copy, column, 0, &values);
  if (found == 0) {
    const int16_t choice = message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 46, CHOICE_QUESTION,
                                       MSGBOX_CHOICE, const_cast<char**>(CHOICE_WORDS), 0,
                                       CHOICE_LETTERS, 0, nullptr);
    switch (choice) {
      // The raise comes first in FormatValues, then the size; swapped numbers would still compile.
      case CHOICE_SUPERSCRIPT: values = {SUPERSCRIPT_RAISE, SUPERSCRIPT_SIZE}; break;
      case CHOICE_SUBSCRIPT: values = {SUBSCRIPT_RAISE, SUBSCRIPT_SIZE}; break;
      case CHOICE_KERNING: return ask_kerning_value(0);
      default: return 0;
    }
  }
  m.size_percent = values.size_percent;
  m.raise_percent = values.raise_percent;
  run_format_form(line, column, found);
  return 0;
}
