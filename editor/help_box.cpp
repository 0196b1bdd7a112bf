/*
 * Draws the side panel's help from a stack of catalogue numbers, plus a separate status line at
 * the foot of the screen. A push stores a number and draws at once, going through help_show_top
 * and help_show_message to help_box_text; a pop only lowers the depth, so help_show_top must
 * follow it to bring the outer help back. The panel writers switch to the medium font between
 * push_text_metrics and pop_text_metrics, so the caller's face survives.
 */
#include "editor/help_box.h"

#include <algorithm>
#include <string>

#include "editor/view_state.h"
#include "records/preferences.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "store/text_wrap.h"

HelpStack g_help;

namespace {

constexpr int HELP_ROW = 6;
constexpr int HELP_COLUMNS_FROM_RIGHT = 24;
constexpr int LOWER_HELP_ROWS = 14;
constexpr int CORNER_FIRST_COLUMN = 42;
constexpr int CORNER_TEXT_COLUMN = 44;
// Palette entries of the corner status: its text and its highlighted words.
constexpr uint8_t CORNER_TEXT_COLOUR = 20;
constexpr uint8_t CORNER_HIGHLIGHT_COLOUR = 22;

// Measured in the menu face's cells whatever face is in use: column 80 with cells 8 pixels wide
// gives 640.
int panel_left_pixel() {
  return g_view.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width;
}

int background_fill() { return g_attributes.scheme[COLOUR_SLOT_BACKGROUND] | FILL_PIXELS; }

// The first column a pixel fill of the panel names: such a fill starts a column left of it,
// and the column left of the panel is the drawing's.
int panel_fill_left() { return panel_left_pixel() + 1; }

// The cell row of the help's first line in the face in use: the usual one, or the first wholly
// below the controls a command keeps over it.
int help_text_row() {
  if (g_help.text_top_y == nullptr) return HELP_ROW;
  const int cell_height = std::max(1, static_cast<int>(g_display.current.cell_height));
  // Rounds up to a whole row: controls ending at pixel 100 with 16-pixel cells give (100 + 15) /
  // 16 = 7, which starts at pixel 112.
  return std::max(HELP_ROW, (g_help.text_top_y() + cell_height - 1) / cell_height);
}

}  // namespace

int help_top_below_row(int last_control_row) {
  // This control is only laid out to learn its pixel row, never drawn.
  ScreenControl below = make_control("", 1, last_control_row + 2, -31, 1, 1, 0, 0);
  layout_control(&below);
  return below.y;
}

void help_push(int16_t n) {
  HelpStack& h = g_help;
  if (h.depth < HELP_STACK_DEPTH) ++h.depth;
  // At the deepest level this overwrites the top entry, and the replaced number does not come back
  // on a pop.
  h.entries[h.depth] = n;
  help_show_top();
}

void help_pop() {
  if (g_help.depth > 0) --g_help.depth;
}

void help_show_top() {
  const int16_t n = g_help.entries[g_help.depth];
  if (n == 0) help_box_text(nullptr);
  else help_show_message(n);
}

void help_box_text(const char* text) {
  if (g_preferences.drawing.side_panel == 0) return;
  const ViewState& v = g_view;
  push_text_metrics();
  // The font must be chosen before help_text_row and the column count below, which both read the
  // current metrics.
  use_medium_font();
  fill_cells(v.area_top, panel_fill_left(), v.area_bottom, g_display.screen_width,
             background_fill());
  g_help.box_shows = text != nullptr;
  g_help.box_text = text != nullptr ? text : "";
  if (text != nullptr) {
    const int columns = g_display.current.last_column + 1;
    draw_text_transparent(help_text_row(), -(columns - HELP_COLUMNS_FROM_RIGHT + 1),
                          wrap_text_to_width(text, HELP_COLUMNS_FROM_RIGHT - 1).c_str());
  }
  pop_text_metrics();
}

void help_show_message(int n) {
  if (g_preferences.drawing.side_panel == 0) return;
  get_message(n);
  help_box_text(message_text());
}

void lower_help_text(const char* text) {
  const ViewState& v = g_view;
  push_text_metrics();
  use_medium_font();
  const CellMetrics& m = g_display.current;
  const int left = panel_left_pixel();
  // The height follows the medium font: 16-pixel cells put the top 224 pixels above the area's
  // bottom.
  const int top = v.area_bottom - LOWER_HELP_ROWS * m.cell_height;
  fill_cells(top, panel_fill_left(), v.area_bottom, g_display.screen_width, background_fill());
  // The negated row passes a pixel position instead of a cell row.
  if (text != nullptr) draw_text_transparent(-top, left + m.cell_width, text);
  pop_text_metrics();
}

void show_corner_status(const char* text) {
  const CellMetrics& m = g_display.current;
  const int last = m.last_row;
  fill_cells(last - 1, CORNER_FIRST_COLUMN, last, m.last_column,
             g_attributes.scheme[COLOUR_SLOT_BACKGROUND]);
  if (text == nullptr) return;
  ColourScheme& s = g_attributes.scheme;
  // The colours are lent to the shared scheme for this one draw and must be put back, or later
  // text would take them.
  const uint8_t text_slot = s[COLOUR_SLOT_TEXT];
  const uint8_t highlight_slot = s[COLOUR_SLOT_HIGHLIGHT];
  s[COLOUR_SLOT_TEXT] = CORNER_TEXT_COLOUR;
  s[COLOUR_SLOT_HIGHLIGHT] = CORNER_HIGHLIGHT_COLOUR;
  draw_text_transparent(last - 1, CORNER_TEXT_COLUMN, text);
  s[COLOUR_SLOT_TEXT] = text_slot;
  s[COLOUR_SLOT_HIGHLIGHT] = highlight_slot;
}

// Also drops the text_top_y callback; the screen is left as it is.
void reset_help_stack() { g_help = HelpStack{}; }
