/*
 * Edits the interface settings through a table with one entry per form row. The handler passes the
 * current row to an editor chosen by its kind, then redraws the whole table. Editors write
 * straight into g_interface, with no working copy of the form, so a value takes effect as its
 * field ends. A negative result from a field editor is treated as an entry made; zero or above
 * leaves the side effects undone.
 */
#include "pages/interface_settings_form.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "screen/caret.h"
#include "screen/interface_settings.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"
#include "ui/standard_dialogs.h"

namespace {

const char* const BAR_STYLE_NAMES[] = {"Solid", "Pulsing", "Moving dots", "Double dots", nullptr};
constexpr char BAR_STYLE_LETTERS[] = "SPMD";
const char* const BOX_STYLE_NAMES[] = {"Pulsing",   "Rectangle",   "Oval",
                                       "Thin dots", "Medium dots", "Thick dots", nullptr};
// One letter per name, in the order of BOX_STYLE_NAMES. Thin dots takes N, since T belongs to
// Thick dots.
constexpr char BOX_STYLE_LETTERS[] = "BRONMT";
constexpr int STYLE_COUNT_BAR = 4;
constexpr int STYLE_COUNT_BOX = 6;
constexpr int PICK_WIDTH = 12;
constexpr uint8_t BLINK_OF_PLAIN_STYLES = 6;  // Solid and Pulsing
constexpr uint8_t BLINK_OF_DOT_STYLES = 1;
constexpr uint8_t FEWEST_DOTS = 2;
constexpr int ROW_BLINK = 1;

enum class RowKind : uint8_t { BYTE, SHORT, BAR_STYLE, BOX_STYLE };

// Only SHORT rows use word; the other three kinds read byte. The unused pointer is null and must
// not be dereferenced, so kind and pointer have to agree.
struct SettingsRow {
  RowKind kind;
  uint8_t InterfaceSettings::*byte;
  int16_t InterfaceSettings::*word;
  int width;
};

// The position here is the form's row number. The assertion below checks only the count, so moving
// an entry also means correcting ROW_BLINK or ROW_EXTRA_SCROLL.
const SettingsRow ROWS[] = {
    {RowKind::BYTE, &InterfaceSettings::editor_option, nullptr, 3},
    {RowKind::BYTE, &InterfaceSettings::blink_setting, nullptr, 3},
    {RowKind::BAR_STYLE, &InterfaceSettings::bar_style, nullptr, PICK_WIDTH},
    {RowKind::BYTE, &InterfaceSettings::dot_count, nullptr, 2},
    {RowKind::BOX_STYLE, &InterfaceSettings::box_style, nullptr, PICK_WIDTH},
    {RowKind::BYTE, &InterfaceSettings::caret_option, nullptr, 2},
    {RowKind::BYTE, &InterfaceSettings::list_option, nullptr, 2},
    {RowKind::SHORT, nullptr, &InterfaceSettings::message_box_option, 4},
    {RowKind::SHORT, nullptr, &InterfaceSettings::caret_word, 2},
    {RowKind::BYTE, &InterfaceSettings::extra_scroll, nullptr, 2},
};
static_assert(std::size(ROWS) == FORM_INTERFACE_SETTINGS_FIELDS);
constexpr size_t ROW_EXTRA_SCROLL = 9;

// A stored index past the last name gives an empty text instead of reading the null terminator or
// beyond.
const char* style_name(const char* const* names, int count, uint8_t index) {
  return index < count ? names[index] : "";
}

// The caret that input boxes show for a box style.
int16_t box_caret_shape(uint8_t style) {
  // Bar styles use shapes 0 to 3 directly, so the other box styles follow from 4: Rectangle (1)
  // gives 4, Thick dots (5) gives 8.
  return style == 0 ? CARET_PULSING : static_cast<int16_t>(style + 3);
}

EventCode edit_bar_style(const SettingsRow& row) {
  // The pick works on a copy, so a cancelled or out-of-range choice leaves the setting alone.
  uint8_t index = g_interface.*row.byte;
  const EventCode result = pick_string_field(BAR_STYLE_NAMES, "Select", g_field.display_row,
                                             g_field.value_column, &index, row.width,
                                             BAR_STYLE_LETTERS);
  if (result >= 0 || index >= STYLE_COUNT_BAR) return result;
  g_interface.*row.byte = index;
  g_caret.shape = index;
  // Picking a style overwrites the blink setting, even one typed by hand: Pulsing (1) sets 6,
  // Moving dots (2) sets 1. The blink row is therefore marked for redrawing.
  g_interface.blink_setting = index <= 1 ? BLINK_OF_PLAIN_STYLES : BLINK_OF_DOT_STYLES;
  if (static_cast<size_t>(ROW_BLINK) < g_field.redraw.size()) g_field.redraw[ROW_BLINK] = 1;
  return result;
}

EventCode edit_box_style(const SettingsRow& row) {
  uint8_t index = g_interface.*row.byte;
  const EventCode result = pick_string_field(BOX_STYLE_NAMES, "Select", g_field.display_row,
                                             g_field.value_column, &index, row.width,
                                             BOX_STYLE_LETTERS);
  if (result >= 0 || index >= STYLE_COUNT_BOX) return result;
  g_interface.*row.byte = index;
  // The new caret is seen at once in a box of its kind.
  const int16_t shape = g_caret.shape;
  g_caret.shape = box_caret_shape(index);
  // The answer is ignored, as the style is already stored; the box only demonstrates it. The
  // previous caret shape is put back afterwards.
  ask_yes_no("Here is the style you picked:", 1);
  g_caret.shape = shape;
  return result;
}

EventCode edit_settings_row(size_t row_index) {
  const SettingsRow& row = ROWS[row_index];
  switch (row.kind) {
    case RowKind::BAR_STYLE: return edit_bar_style(row);
    case RowKind::BOX_STYLE: return edit_box_style(row);
    case RowKind::SHORT:
      return edit_value_field({&(g_interface.*row.word), 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL,
                              row.width);
    case RowKind::BYTE: break;
  }
  uint8_t& value = g_interface.*row.byte;
  // The field edits the setting itself, so the old value must be taken first for the dot count's
  // range check.
  const uint8_t before = value;
  const EventCode result = edit_value_field({&value, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, row.width);
  // Fewer dots than the fewest show as the fewest: such a count typed is refused with a word.
  if (row.byte == &InterfaceSettings::dot_count &&
      refuse_value_outside_range<uint8_t>(&value, before, FEWEST_DOTS, UINT8_MAX, result))
    return refused_entry_result(result);
  // The scroll keys depend on this setting and are set again only after an entry.
  if (result < 0 && row_index == ROW_EXTRA_SCROLL) set_scroll_keys();
  return result;
}

void show_row(const SettingsRow& row) {
  switch (row.kind) {
    case RowKind::BAR_STYLE:
      show_text_value(style_name(BAR_STYLE_NAMES, STYLE_COUNT_BAR, g_interface.*row.byte), row.width);
      return;
    case RowKind::BOX_STYLE:
      show_text_value(style_name(BOX_STYLE_NAMES, STYLE_COUNT_BOX, g_interface.*row.byte), row.width);
      return;
    case RowKind::SHORT: show_int_value(g_interface.*row.word, row.width); return;
    case RowKind::BYTE: break;
  }
  const uint8_t value = g_interface.*row.byte;
  // A stored 0 or 1 is displayed as 2, while the setting keeps its value.
  show_int_value(row.byte == &InterfaceSettings::dot_count ? std::max(value, FEWEST_DOTS) : value,
                 row.width);
}

}  // namespace

EventCode interface_settings_field() {
  g_field.help_topic = HELP_TOPIC_INTERFACE;
  const EventCode result = edit_current_field([](int row) -> EventCode {
    // A negative row becomes a huge size_t, so this one comparison rejects it too.
    return static_cast<size_t>(row) < std::size(ROWS) ? edit_settings_row(static_cast<size_t>(row))
                                                      : 0;
  });
  // Every row is shown again after each field: one may change another.
  show_every_field([] {
    for (const SettingsRow& row : ROWS) show_row(row);
  });
  return end_field_handler(result);
}

int run_interface_settings_form() {
  return run_dialog(MSG_FORM_INTERFACE_SETTINGS, interface_settings_field);
}
