// Drawing a text window's lines, and the status and help lines.
#include <algorithm>
#include <cstring>
#include <string>

#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/line_fold.h"
#include "store/line_list.h"
#include "store/text_wrap.h"
#include "ui/text_window.h"
#include "ui/text_window_internal.h"

namespace {

bool is_code_byte(unsigned char b) { return b != 0 && b < 32 && b != '\t' && b != '\n'; }

// Blanks exactly the cells of rows top..bottom of the window; a fill in cells would reach one
// pixel into the row above and take the descenders off the last line drawn.
void clear_cells(const TextWindow* w, int top, int bottom) {
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  fill_cells(top * ch, w->left_column * cw + 1, (bottom + 1) * ch - 1,
             (w->right_column + 1) * cw - 1, FILL_PIXELS);
}

// Blanks rows from `row` to the window's bottom row, unless clearing is suppressed or a redraw
// of the whole screen follows anyway.
void clear_rows_from(const TextWindow* w, int row) {
  if (g_windows.suppress_clear || g_form.redraw_level != 0 || row > w->bottom_row) return;
  clear_cells(w, row, w->bottom_row);
}

// A hidden cursor line gives way to its visible neighbour.
TextLine* visible_cursor_line() {
  TextLine* line = g_lists.cursor_line;
  if (line != nullptr && (line->kind & LINE_KIND_HIDDEN) != 0) {
    TextLine* neighbour = next_visible_line(line);
    if (neighbour == nullptr) neighbour = prev_visible_line(line);
    if (neighbour != nullptr) g_lists.cursor_line = line = neighbour;
  }
  return line;
}

// The line shown on the window's top row: cursor row visible lines above the cursor line, or the
// first line when the list begins sooner.
TextLine* top_line(const TextWindow* w) {
  TextLine* line = visible_cursor_line();
  for (int i = 0; i < w->cursor_row && line != nullptr; ++i) {
    TextLine* previous = prev_visible_line(line);
    if (previous == nullptr) break;
    line = previous;
  }
  return line;
}

// Draws the rows of the window: every line, or only those flagged for redraw.
void draw_rows(const TextWindow* w, bool every_line) {
  TextLine* line = top_line(w);
  WindowLineDrawer drawer = g_windows.line_drawer;
  for (int row = w->top_row; row <= w->bottom_row; ++row) {
    if (line == nullptr) {
      clear_rows_from(w, row);
      return;
    }
    const bool flagged = (line->state & LINE_STATE_REDRAW) != 0;
    if (every_line || flagged) {
      if (drawer != nullptr) drawer(row, line);
      if (flagged && (!every_line || !g_windows.keep_redraw_bits))
        line->state &= static_cast<uint8_t>(~LINE_STATE_REDRAW);
    }
    line = next_visible_line(line);
  }
}

// Windows drawn by repaint_window_line lay their lines out in the smallest face over a window
// measured in normal cells.
void draw_small_face_lines(const TextWindow* w) {
  if (!g_windows.suppress_clear) clear_cells(w, w->top_row, w->bottom_row);
  const int normal_height = g_display.presets[FACE_ROLE_NORMAL].cell_height;
  const int smallest_height = g_display.presets[FACE_ROLE_TINY].cell_height;
  const int count = smallest_height > 0 ? w->rows * normal_height / smallest_height : w->rows;
  TextLine* line = g_lists.cursor_line;
  for (int i = 0; i < count && line != nullptr; ++i) {
    repaint_window_line(w->top_row + w->cursor_row + i, line);
    line = next_visible_line(line);
  }
}

// Blanks a row of the current face across the whole screen in the background colour, so that a
// shorter status text leaves nothing of a longer one before it.
void blank_status_row(int row) {
  const CellMetrics& cells = g_display.current;
  const int ch = cells.cell_height;
  const int right =
      std::max<int>(g_display.screen_width, (cells.last_column + 1) * cells.cell_width - 1);
  // The last row takes the pixel rows below it too, which no whole cell holds, down to the
  // screen's bottom-most pixel: what a page drew there (the foot of its legend) would stand
  // under the text.
  const int bottom = row == cells.last_row
                         ? std::max<int>(g_display.screen_height, (row + 1) * ch - 1)
                         : (row + 1) * ch - 1;
  fill_cells(row * ch, 1, bottom, right, FILL_PIXELS);
}

// What the two status rows cannot hold of a help text is not shown.
void report_rows_past_status_line(const std::string& lines, int first_row) {
  size_t at = 0;
  for (int row = first_row; row <= g_display.current.last_row && at != std::string::npos; ++row) {
    at = lines.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at != std::string::npos && at < lines.size())
    report_cut_text("the status line's two rows", lines.c_str() + at,
                    (g_display.current.last_row + 1) * g_display.current.cell_height);
}

void finish_redraw(TextWindow* w) {
  g_windows.full_redraw_count = 0;
  g_lists.lines_changed = 0;
  g_windows.redraw_pending = 0;
  g_windows.suppress_clear = false;
  w->flags &= ~WINDOW_FULL_REDRAW;
}


// The help's lines as one text: a leading line break (a help for the lower row only) and the
// breaks between its lines become nothing and blanks.
std::string flow_help_lines(const char* text) {
  std::string flowed = text;
  const size_t first = flowed.find_first_not_of('\n');
  flowed.erase(0, first == std::string::npos ? flowed.size() : first);
  while (!flowed.empty() && flowed.back() == '\n') flowed.pop_back();
  std::replace(flowed.begin(), flowed.end(), '\n', ' ');
  return flowed;
}

// Where the line break after the first `rows` lines stands; npos when there are no more lines.
size_t end_of_rows(const std::string& lines, int rows) {
  size_t end = std::string::npos;
  for (int row = 0; row < rows; ++row) {
    end = lines.find('\n', end == std::string::npos ? 0 : end + 1);
    if (end == std::string::npos) break;
  }
  return end;
}

// A page's help box may hold fewer rows than a help text has lines (a help is written for the
// two status rows): drawn line by line, its second line landed in the page's next row, over
// what stands there. So the lines flow into one text, wrapped to the box's width, in the
// medium face, or the small one when the medium face cannot hold it; what the box still
// cannot hold is left out. Makes the chosen face current; returns the lines to draw.
std::string fit_help_into_box(const char* text, bool tiny) {
  const WindowLayer& l = g_windows;
  const std::string flowed = flow_help_lines(text);
  const FaceRole faces[] = {tiny ? FACE_ROLE_TINY : FACE_ROLE_MENU, FACE_ROLE_SMALL};
  const int faces_tried = tiny ? 1 : 2;
  std::string lines;
  for (int i = 0; i < faces_tried; ++i) {
    g_display.current = g_display.presets[faces[i]];
    const int cw = std::max<int>(g_display.current.cell_width, 1);
    const int ch = std::max<int>(g_display.current.cell_height, 1);
    const int rows = std::max((l.help_box_bottom - l.help_box_top + 1) / ch, 1);
    const int columns = std::max((l.help_box_right - l.help_box_left) / cw, 1);
    lines = wrap_text_to_width(flowed.c_str(), columns);
    const size_t cut = end_of_rows(lines, rows);
    if (cut == std::string::npos) break;
    lines.erase(cut);
  }
  return lines;
}

// An editor's lines are ordered by their ids where a marked block is drawn, so every line has
// its own, counted along the list. A line typed with Enter, pasted, wrapped or put in by a
// replace comes in without one: the ids are counted again before the changed lines are drawn,
// else the new lines shared an id and a block on one of them painted them all.
void keep_line_ids_in_order(const TextWindow* w) {
  if (g_lists.lines_changed == 0 || (w->flags & WINDOW_TEXT_LIST) == 0) return;
  renumber_lines();
}

}  // namespace

void redraw_window_lines() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  keep_line_ids_in_order(w);
  if (g_lists.cursor_line == nullptr) {
    if (!g_windows.suppress_clear) clear_cells(w, w->top_row, w->bottom_row);
  } else if (g_windows.line_drawer == repaint_window_line) {
    draw_small_face_lines(w);
  } else if (g_lists.lines_changed != 0 || g_windows.full_redraw_count != 0) {
    if (g_windows.full_redraw_count != 0) w->flags |= WINDOW_FULL_REDRAW;
    draw_rows(w, true);
  } else {
    draw_rows(w, false);
  }
  finish_redraw(w);
}

void repaint_window_lines() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || g_lists.cursor_line == nullptr) return;
  keep_line_ids_in_order(w);
  draw_rows(w, true);
}

void request_full_redraw() {
  ++g_windows.full_redraw_count;
  g_windows.keep_redraw_bits = false;
}

int block_end_display_column() {
  const TextWindow* w = g_windows.active;
  const TextLine* line = g_lists.block_end;
  if (w == nullptr) return 0;
  const int end = w->block_end_column;
  int column = end + 1;
  if (line == nullptr) return column;
  const int length = std::min<int>(end, line->text_length);
  for (int i = 0; i < length; ++i) {
    const unsigned char b = static_cast<unsigned char>(line->text[i]);
    if (!is_code_byte(b)) continue;
    --column;
    if (b <= 8) ++i;  // an escape pair: its character takes the one column
  }
  return column;
}

void show_status_line(const char* text) {
  if (text == nullptr) return;
  const int16_t saved_base = g_attributes.colour_base;
  const int16_t colours = static_cast<int16_t>(g_windows.help_options);
  if (colours >= 0) set_colour_base(colours & WINDOW_OPTION_COLOUR_MASK);
  if (g_windows.help_options & WINDOW_OPTION_TINY_HELP) {
    blank_status_row(g_display.current.last_row);
    draw_text(g_display.current.last_row, TEXT_CENTRE, text);
  } else {
    push_text_metrics();
    g_display.current = g_display.presets[FACE_ROLE_MENU];
    // Two medium rows at the bottom of the screen: a help text's second line (or its only one,
    // after a leading line break) goes on the lower row, which is cleared only when this text or
    // the one before it needs it, since pages keep their own furniture there.
    // A line wider than the screen goes on in the row below, as far as the two rows hold it.
    const int row = g_display.current.last_row - 1;
    const std::string lines = wrap_text_to_width(text, g_display.current.last_column + 1);
    const bool second_row = lines.find('\n') != std::string::npos;
    // The Drawing page's mouse-button legend stands on both rows, its pictures and names
    // across them: a text on the upper row alone would leave the legend's lower half beside it.
    const bool legend_below = g_tab_strip.active == PAGE_DRAWING;
    blank_status_row(row);
    if (second_row || legend_below || g_windows.status_second_row) blank_status_row(row + 1);
    g_windows.status_second_row = second_row;
    draw_text(row, -1, lines.c_str());
    report_rows_past_status_line(lines, row);
    pop_text_metrics();
  }
  set_colour_base(saved_base);
  g_windows.status_line_used = true;
}

void show_help_text_line(const char* text) {
  if (text == nullptr || g_windows.help_suppressed) return;
  if (g_windows.help_box_row >= 0) {
    show_status_line(text);
    return;
  }
  const WindowLayer& l = g_windows;
  fill_cells(l.help_box_top, l.help_box_left, l.help_box_bottom, l.help_box_right,
             FILL_PIXELS);
  const int16_t saved_base = g_attributes.colour_base;
  const int16_t options = static_cast<int16_t>(l.help_options);
  const bool tiny = options < 0 || (options & WINDOW_OPTION_TINY_HELP);
  if (tiny) set_colour_base(0);
  push_text_metrics();
  const std::string lines = fit_help_into_box(text, tiny);
  const uint8_t opaque = g_text.opaque_text;
  g_text.opaque_text = 0;
  draw_text(-l.help_box_top, l.help_box_left, lines.c_str());
  g_text.opaque_text = opaque;
  pop_text_metrics();
  set_colour_base(saved_base);
}
