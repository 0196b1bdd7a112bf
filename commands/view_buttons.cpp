/*
 * Puts the zoom and pan buttons into a panel's control table and later carries out the one whose
 * id was clicked. The ids written by append_view_buttons are the ones run_view_button switches on,
 * so the two must change together. The rest serves the same panels: a number box opened over a
 * control, and the steps that take a panel down again.
 */
#include "commands/view_buttons.h"

#include <cstring>

#include <algorithm>

#include "editor/button_bindings.h"
#include "editor/editor_page.h"
#include "editor/help_box.h"
#include "editor/page_furniture.h"
#include "editor/view.h"
#include "screen/event_queue.h"
#include "screen/display_mode.h"
#include "ui/entry_line.h"

namespace {

constexpr int16_t HINT_IN = 159;
constexpr int16_t HINT_OUT = 160;
constexpr int16_t HINT_TO_DRAWING = 157;

}  // namespace

// Fixed offsets from the start column: from column 2, IN stands at 9, OUT at 13, the drawing
// button at 18 and Pan at 29. A negative start must be below -27, or the later columns turn
// non-negative and no longer count from the right.
ViewButtonLayout view_buttons_in_row(int row, int column) {
  ViewButtonLayout at;
  at.label = {row, column};
  at.in = {row, column + 7};
  at.out = {row, column + 11};
  at.to_drawing = {row, column + 16};
  at.pan = {row, column + 27};
  return at;
}

void append_view_buttons(std::vector<ScreenControl>* t, const ViewButtonLayout& at) {
  // The button is as wide as its caption, so a layout may bring its own text, which must not be
  // null. The default takes 10 cells, 16 to 25 of the row, leaving one free before Pan.
  const int to_drawing_width = static_cast<int>(std::strlen(at.to_drawing_caption));
  // Id 0 has no case in run_view_button, so the label does nothing there.
  t->push_back(make_control("Zoom:", 0, at.label.row, at.label.column, 1, 5, 0, CF_NO_BOX));
  t->push_back(make_control("IN", VIEW_BUTTON_IN, at.in.row, at.in.column, 1, 3, HINT_IN, 0));
  t->push_back(make_control("OUT", VIEW_BUTTON_OUT, at.out.row, at.out.column, 1, 4, HINT_OUT, 0));
  t->push_back(make_control(at.to_drawing_caption, VIEW_BUTTON_TO_DRAWING, at.to_drawing.row,
                            at.to_drawing.column, 1, to_drawing_width, HINT_TO_DRAWING, 0));
  t->push_back(make_control("Pan", VIEW_BUTTON_PAN, at.pan.row, at.pan.column, 1, 3, 0, 0));
}

void append_view_buttons(std::vector<ScreenControl>* table, int row, int column) {
  append_view_buttons(table, view_buttons_in_row(row, column));
}

// True means only that the id was a view button. The two callbacks reach the pan alone; the zooms
// run without them.
bool run_view_button(int id, const std::function<void()>& panel,
                     const std::function<void()>& after_each) {
  switch (id) {
    case VIEW_BUTTON_TO_DRAWING: zoom_to_drawing(); return true;
    case VIEW_BUTTON_IN: repeat_zoom_while_held(KEY_PGUP, nullptr); return true;
    case VIEW_BUTTON_OUT: repeat_zoom_while_held(KEY_PGDN, nullptr); return true;
    case VIEW_BUTTON_PAN: pan_under_command(panel, after_each); return true;
    default: return false;
  }
}

// Turns the control's pixel place back into cells: y 48 with cells 16 high is row 3. The lower
// limit of 1 keeps a cell size of zero from dividing.
int16_t edit_control_number(const ScreenControl* c, int width, void* value, uint32_t flags,
                            uint16_t exit_keys) {
  const CellMetrics& cell = g_display.presets[FACE_ROLE_MENU];
  // The entry opens in the menu face too, so that it stands on the control's own row and cells
  // rather than on the row of that number in the page's larger cells.
  return edit_number_box(c->y / std::max<int>(1, cell.cell_height),
                         c->x / std::max<int>(1, cell.cell_width), width, value,
                         flags | FIELD_MEDIUM_FONT, exit_keys);
}

// Each pop comes before the redraw that depends on it: the help beneath must be on top before it
// is shown, and the bindings restored before the legend is drawn, since button_commands_pop draws
// nothing itself.
void close_command_panel() {
  pop_control_table();
  help_pop();
  help_show_top();
  button_commands_pop();
  draw_button_legend(1);
}
