// What the drawing commands' panels share: the zoom and pan buttons they carry ("Zoom:", IN,
// OUT, the whole drawing, Pan), appended to a panel's control table and run when one is
// clicked; numbers typed in place; and the way out of a panel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "screen/controls.h"

// Ids of the view buttons in every panel that carries them.
constexpr uint8_t VIEW_BUTTON_TO_DRAWING = 100;
constexpr uint8_t VIEW_BUTTON_IN = 105;
constexpr uint8_t VIEW_BUTTON_OUT = 111;
constexpr uint8_t VIEW_BUTTON_PAN = 112;

// Where each button stands (cells; a negative column counts from the right).
struct ViewButtonPlace {
  int row = 0;
  int column = 0;
};
struct ViewButtonLayout {
  ViewButtonPlace label, in, out, to_drawing, pan;
  const char* to_drawing_caption = "to drawing";
};
// The five in one row from the column, in their usual order.
ViewButtonLayout view_buttons_in_row(int row, int column);

// Appends the label and the four buttons (before the table's end record is added).
void append_view_buttons(std::vector<ScreenControl>* table, const ViewButtonLayout& at);
// The one-row form of append_view_buttons.
void append_view_buttons(std::vector<ScreenControl>* table, int row, int column);
// Zooms or pans for a view button's id; false for any other id. The pan goes on until the
// button is let go, `after_each` after every step; a repaint or resize read meanwhile draws the
// page anew for the window's size under the command, its prompt and help, then `panel` (what
// the command's loop draws over the page when it repaints: its panel, its working item).
bool run_view_button(int id, const std::function<void()>& panel = {},
                     const std::function<void()>& after_each = {});

// A number typed in place in a panel's entry control (the panels' cells are the menu face's):
// the number box over the control, its width in cells, its entry in the menu face. Its result as edit_number_box gives it,
// negative when the value changed.
int16_t edit_control_number(const ScreenControl* c, int width, void* value, uint32_t flags,
                            uint16_t exit_keys);

// Takes a command's panel down: its controls, help and button commands go, and the button
// legend of what lies beneath is drawn again.
void close_command_panel();
