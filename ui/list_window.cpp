/*
 * Draws check-box list lines, turns pointer positions into list areas, key codes and pointer
 * shapes, and runs a list window over a saved screen. The functions work on g_windows.active and
 * the cell size in g_display.current, so a caller makes its window active first. Pointer positions
 * are pixels in g_pointer.wanted_x and wanted_y; dividing by the cell size gives screen rows and
 * columns, which are compared with the window's edges. The bits of list_options decide which areas
 * a row has: list_area_at_pointer finds the area number, list_area_kind gives its kind, and
 * set_list_pointer_shape joins the two. The remembered row in g_list outlives a redraw, so the
 * cursor can be walked back down to it.
 */
#include "ui/list_window.h"

#include <algorithm>
#include <cstring>

#include "platform/canvas.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "screen/main_form.h"
#include "store/line_fold.h"
#include "ui/dialog_form.h"
#include "ui/key_pushback.h"
#include "ui/popups.h"
#include "ui/run_window.h"
#include "ui/text_window.h"
#include "ui/text_window_internal.h"
#include "ui/window_frames.h"

ListState g_list;

namespace {

// The list mark's cells right of the window, and the list option that asks for it.
constexpr int LIST_MARK_CELLS = 4;
constexpr uint32_t LIST_OPTION_LIST_MARK = 0x4000;

// Pointer shapes whose hot spot sits in the middle of a row.
bool shape_points_at_row_middle(int shape) { return shape == 3 || shape == 5 || shape == 110; }

}  // namespace

int pointer_in_window() {
  const TextWindow* w = g_windows.active;
  const int ch = g_display.current.cell_height;
  const int cw = g_display.current.cell_width;
  if (w == nullptr || ch <= 0 || cw <= 0) return 0;
  const int x = g_pointer.wanted_x;
  const int y = g_pointer.wanted_y;
  // The tolerance is half a cell above and below. With 16-pixel rows and rows 3 to 10 it accepts y
  // from 40 to 184, both ends included.
  const bool rows_ok = y >= w->top_row * ch - ch / 2 && y <= (w->bottom_row + 1) * ch + ch / 2;
  const bool columns_ok = x >= (w->left_column - 1) * cw && x < (w->right_column + 2) * cw;
  return rows_ok && columns_ok ? 1 : 0;
}

void show_list_mark() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || (w->list_options & LIST_OPTION_LIST_MARK) == 0) return;
  // A strip that is already filled means something is saved there. Saving again would replace
  // those pixels, so a second call does nothing.
  if (!g_caret.strip.pixels.pixels.empty()) return;
  const int row = w->top_row + w->cursor_row;
  const int column = w->right_column + 1;
  // The cells must be saved before the mark is drawn, or restoring them would bring the mark back.
  save_field_strip(row, column, LIST_MARK_CELLS - 2);
  hide_pointer();
  // A blank, two middle dots and the arrow glyph, in the highlight colour.
  draw_text(row, column, "\v \xb7\xb7\b;");
  show_pointer();
}

EventCode wait_event_on_cursor_row() {
  const TextWindow* w = g_windows.active;
  // Decided once, before the wait, so that showing and hiding the bar stay paired even if handling
  // the event changes the cursor line or the active window.
  const bool bar = w != nullptr && g_lists.cursor_line != nullptr && w->columns > 0;
  const SteadyBarScope steady;
  if (bar) show_field_caret(w->top_row + w->cursor_row, w->left_column, w->columns);
  const EventCode code = wait_input_code();
  if (bar) hide_caret();
  return code;
}

void keep_pointer_in_window() {
  const TextWindow* w = g_windows.active;
  const int ch = g_display.current.cell_height;
  const int cw = g_display.current.cell_width;
  if (w == nullptr || ch <= 0 || cw <= 0) return;
  // The upper bounds are the last pixel inside the window, hence the - 1. With 8-pixel cells and
  // columns 5 to 10, x stays within 40 to 87. Only the wanted position changes here; the pointer
  // is not redrawn.
  g_pointer.wanted_x = std::clamp(g_pointer.wanted_x, w->left_column * cw,
                                  (w->right_column + 1) * cw - 1);
  g_pointer.wanted_y = std::clamp(g_pointer.wanted_y, w->top_row * ch, (w->bottom_row + 1) * ch - 1);
}

void pointer_to_cursor_row(int flag) {
  const TextWindow* w = g_windows.active;
  const int ch = g_display.current.cell_height;
  if (flag == 0 || w == nullptr || ch <= 0) return;
  const int row = w->top_row + w->cursor_row;
  // A pointer already on the row keeps its exact height, so repeated calls do not make it jump.
  if (g_pointer.wanted_y / ch == row) return;
  // Both results lie inside the row. For row 5 with 16-pixel cells the middle is 88, and the other
  // shapes get 94, two pixels above the start of the next row.
  g_pointer.wanted_y = shape_points_at_row_middle(g_pointer.shape) ? row * ch + ch / 2
                                                                    : (row + 1) * ch - 2;
}

// ---- The pointer over list and form rows ----------------------------------------------------

namespace {

constexpr uint32_t LIST_OPTION_LEAVE_LEFT = 0x2000;
constexpr uint32_t LIST_OPTION_LEAVE_RIGHT = 0x4000;
constexpr int16_t POINTER_ON_ROW = 11;

int pointer_row() {
  const int ch = g_display.current.cell_height;
  return ch > 0 ? g_pointer.wanted_y / ch : 0;
}

int pointer_column() {
  const int cw = g_display.current.cell_width;
  return cw > 0 ? g_pointer.wanted_x / cw : 0;
}

}  // namespace

// Waits in a loop until an event decides the step. The direction is kept in
// g_field.step_direction, so a later call that ends on a key returns the last direction found, not
// the key itself.
EventCode pointer_to_field_step(int mode) {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || g_field.last_pointer_event != EVENT_POINTER_MOVE) return 0;
  // The starting row is fixed for the whole wait, so several small moves add up until the pointer
  // has really left the row.
  const int row = pointer_row();
  set_pointer_shape(POINTER_ON_ROW);
  for (;;) {
    const EventCode code = wait_input_code();
    if (code == EVENT_POINTER_MOVE) {
      move_pointer();
      if (pointer_row() != row) {
        g_field.step_direction = pointer_row() < row ? KEY_UP : KEY_DOWN;
        return g_field.step_direction;
      }
      // Reached only while the pointer is still on the starting row: a move that changes both row
      // and side counts as Up or Down.
      if (pointer_column() < w->left_column && (w->list_options & LIST_OPTION_LEAVE_LEFT) != 0)
        return KEY_LEFT;
      if (pointer_column() > w->right_column && (w->list_options & LIST_OPTION_LEAVE_RIGHT) != 0)
        return KEY_RIGHT;
      continue;
    }
    if (code == EVENT_RIGHT_DOWN) return mode != 0 ? KEY_ESC : KEY_PGUP;
    if (code == EVENT_LEFT_DOWN && pointer_in_window() == 0) return WINDOW_CANCEL;
    if (code == EVENT_QUIT) return code;
    if (code < EVENT_CTRL_UP) return g_field.step_direction;
  }
}

// Turns a distance in rows into single steps that the run loop handles like typed keys. With the
// cursor on row 2 and the pointer on row 5, three Down keys are pushed and one is popped as the
// result, leaving two to be read later.
EventCode pointer_row_to_keys() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return 0;
  // Counted from the window's top row, as cursor_row is. It can be negative or past the last row
  // when the pointer is outside the window.
  const int target = pointer_row() - w->top_row;
  int row = w->cursor_row;
  if (target == row) return 0;
  // As far as lines exist from the cursor line.
  const TextLine* line = g_lists.cursor_line;
  int pushed = 0;
  while (row != target && line != nullptr) {
    line = target > row ? line->next : line->prev;
    // The list ends before the pointer's row, so only the keys that have a line to land on are
    // pushed. If none were, the result is 0.
    if (line == nullptr) break;
    push_back_key(target > row ? KEY_DOWN : KEY_UP);
    row += target > row ? 1 : -1;
    ++pushed;
  }
  return pushed > 0 ? pop_pushed_key() : 0;
}

void keep_pointer_in_field(int width) {
  const int cw = g_display.current.cell_width;
  const int first = g_field.value_column * cw;
  // The width counts as at least one cell, so a field of width 0 still leaves a range to clamp to.
  // A value at column 20, 10 cells wide with 8-pixel cells, holds x within 160 to 239.
  g_pointer.wanted_x = std::clamp(g_pointer.wanted_x, first,
                                  first + std::max(width, 1) * cw - 1);
}

// ---- End marks ------------------------------------------------------------------------------

namespace {

constexpr char END_MARK_BAR[] = "\x0E\x08$";        // third colour, glyph 3
// The literal is split because a hex escape takes every hex digit that follows: "\x083" would be
// read as one escape. The glyph is written as its number plus 33, so 18 becomes '3'.
constexpr char END_MARK_MIDDLE[] = "\x0C\x08" "3";  // second colour, glyph 18
constexpr char END_MARK_FIRST[] = "\x0C\x08" "6";   // glyph 21
constexpr char END_MARK_LAST[] = "\x0C\x08" "8";    // glyph 23
// These limits count cells of the tiny face, not of the normal one. The short ones are the exact
// lengths of "(more)" and "(end)"; the long one leaves room around "(end of list)".
constexpr int LONG_MARK_CELLS = 15;
constexpr int MORE_MARK_CELLS = 6;
constexpr int END_MARK_CELLS = 5;
constexpr int WIDE_WINDOW_CELLS = 20;

bool is_empty_line(const TextLine* line) {
  return line->text.empty() || line->text == "\n";
}

// The list goes on below this line: it has a successor that is not an empty last line.
bool list_goes_on(const TextLine* line) {
  const TextLine* next = line->next;
  return next != nullptr && !(next->next == nullptr && is_empty_line(next));
}

}  // namespace

// The bar and arrow are only appended to the text, for the caller to draw, while the note is drawn
// here at once and only for the bottom row. A line with no predecessor gets the first-line arrow
// even when it is the only line.
void draw_list_end_mark(const TextLine* line, int row, std::string* text) {
  const TextWindow* w = g_windows.active;
  if (line == nullptr || text == nullptr) return;
  *text += END_MARK_BAR;
  if (line->prev == nullptr) *text += END_MARK_FIRST;
  else if (line->next == nullptr) *text += END_MARK_LAST;
  else *text += END_MARK_MIDDLE;
  if (w == nullptr || row != w->bottom_row) return;
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  const int tiny_width = g_display.presets[FACE_ROLE_TINY].cell_width;
  if (tiny_width <= 0) return;
  // Converts the window's width to tiny cells: 10 columns of 8 pixels with a 4-pixel tiny face
  // give 20, enough for the long note. At 7 columns it is 14, and the short note is used.
  const int tiny_cells = w->columns * cw / tiny_width;
  const bool more = list_goes_on(line);
  const char* mark = nullptr;
  if (tiny_cells >= LONG_MARK_CELLS) mark = more ? "(more below)" : "(end of list)";
  else if (tiny_cells >= (more ? MORE_MARK_CELLS : END_MARK_CELLS)) mark = more ? "(more)" : "(end)";
  if (mark == nullptr) return;
  int column = w->left_column;
  // The indent is in normal cells, since column is multiplied by cw below. Narrower windows get
  // less of it or none, to leave the note its room.
  if (tiny_cells >= WIDE_WINDOW_CELLS) column += 4;
  else if (tiny_cells >= LONG_MARK_CELLS) column += 1;
  draw_tiny_text(-((row + 1) * ch), column * cw, mark);
}

// ---- Areas ----------------------------------------------------------------------------------------

namespace {

constexpr uint32_t LIST_AREAS_AT_RIGHT = LIST_RIGHT_MOVE | LIST_RIGHT_CHECK | 0x10;
constexpr uint32_t LIST_SECOND_RIGHT_AREA = LIST_END_MARKS | LIST_RIGHT_BOX | LIST_RIGHT_BUTTON;
constexpr uint32_t LIST_FAR_AREA = LIST_FAR_CHECK | LIST_FAR_BUTTON;
// The union of LIST_RIGHT_MOVE, LIST_RIGHT_CHECK, LIST_END_MARKS, LIST_RIGHT_BOX and
// LIST_RIGHT_BUTTON: one bit of it is enough to reserve columns at the right.
constexpr uint32_t LIST_RIGHT_MARGIN_2 = 0x3E0;
// The check, box and button bits, a subset of the mask above. One of them widens the margin from
// two columns to three.
constexpr uint32_t LIST_RIGHT_MARGIN_3 = 0x340;

uint32_t active_list_options() {
  const TextWindow* w = g_windows.active;
  return w != nullptr ? w->list_options : 0;
}

bool has_mark_column(uint32_t options) { return (options & LIST_MARK_COLUMN) != 0; }

}  // namespace

// The columns the right areas take.
int list_right_margin(uint32_t options) {
  // The bits do not add up within the first group: LIST_RIGHT_MOVE with LIST_END_MARKS still takes
  // 2. The far area comes on top, so LIST_RIGHT_CHECK with LIST_FAR_CHECK gives 3 + 2 = 5.
  int margin = 0;
  if ((options & LIST_RIGHT_MARGIN_2) != 0) margin = (options & LIST_RIGHT_MARGIN_3) != 0 ? 3 : 2;
  if ((options & LIST_FAR_AREA) != 0) margin += 2;
  return margin;
}

int list_area_count() {
  const uint32_t options = active_list_options();
  if ((options & LIST_AREAS_AT_RIGHT) == 0) return 1;
  int count = 2;
  if ((options & LIST_SECOND_RIGHT_AREA) != 0) ++count;
  if ((options & LIST_FAR_AREA) != 0) ++count;
  return count;
}

// Where several bits of one area are set, the first test wins: move before check before select.
// Areas 2 and 3 share the default branch, which falls back to a move column when no check or
// button bit is set.
int list_area_kind(int area) {
  const uint32_t options = active_list_options();
  switch (area) {
    case 0:
      if ((options & LIST_MARK_MOVE) != 0) return LIST_KIND_MOVE;
      if ((options & LIST_MARK_CHECK) != 0) return LIST_KIND_CHECK;
      if ((options & LIST_MARK_SELECT) != 0) return LIST_KIND_SELECT;
      return LIST_KIND_TEXT;
    case 1:
      if ((options & LIST_RIGHT_MOVE) != 0) return LIST_KIND_MOVE;
      if ((options & LIST_RIGHT_CHECK) != 0) return LIST_KIND_CHECK;
      return LIST_KIND_TEXT;
    default:
      if ((options & (LIST_RIGHT_BOX | LIST_FAR_CHECK)) != 0) return LIST_KIND_CHECK;
      if ((options & (LIST_RIGHT_BUTTON | LIST_FAR_BUTTON)) != 0) return LIST_KIND_BUTTON;
      return LIST_KIND_MOVE;
  }
}

int list_area_at_pointer() {
  const TextWindow* w = g_windows.active;
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  if (w == nullptr || cw <= 0 || ch <= 0) return -1;
  const int row = g_pointer.wanted_y / ch;
  const int column = g_pointer.wanted_x / cw;
  if (row < w->top_row || row > w->bottom_row || column < w->left_column ||
      column > w->right_column)
    return -1;
  const uint32_t options = w->list_options;
  // The mark column is two cells wide, the same width as a drawn check box.
  if (has_mark_column(options) && column < w->left_column + 2) return 0;
  const int far_start = w->right_column - 1;
  // Must come before the margin test, because the margin includes these two columns. With
  // right_column 40, LIST_RIGHT_MOVE and a far area, columns 39 and 40 give area 3, and the margin
  // of 4 leaves 37 and 38 to the right area.
  if ((options & LIST_FAR_AREA) != 0 && column >= far_start) return 3;
  const int margin = list_right_margin(options);
  if (margin > 0 && column > w->right_column - margin) {
    // With a mark column the text is area 1 and the right columns start at area 2.
    if ((options & LIST_AREAS_AT_RIGHT) == 0) return -2;
    return has_mark_column(options) ? 2 : 1;
  }
  return has_mark_column(options) ? 1 : 0;
}

void set_list_pointer_shape() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  const int area = list_area_at_pointer();
  int shape = POINTER_ARROW;
  if (area == -1) {
    shape = POINTER_OUTSIDE_WINDOW;
  } else if (area >= 0) {
    const int text_area = has_mark_column(w->list_options) ? 1 : 0;
    // The text area is decided by position first, because a mark column shifts the numbers by one:
    // area 1 is then the text, although list_area_kind(1) may report the kind of a right column.
    switch (area == text_area ? LIST_KIND_TEXT : list_area_kind(area)) {
      case LIST_KIND_MOVE: shape = 6; break;
      case LIST_KIND_CHECK:
      case LIST_KIND_SELECT: shape = 2; break;
      case LIST_KIND_BUTTON: shape = 110; break;
      default: {
        const bool left = (w->list_options & FORM_LIST_LEAVE_LEFT) != 0;
        const bool right = (w->list_options & FORM_LIST_LEAVE_RIGHT) != 0;
        shape = left && right ? 9 : left ? 7 : right ? 8 : POINTER_ARROW;
        // A one-row window gets the text pointer, unless its options let the pointer leave at a
        // side, in which case the shape for leaving stays.
        if (w->rows == 1 && !left && !right) shape = POINTER_TEXT;
        break;
      }
    }
  }
  set_pointer_shape(shape);
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

// Both boxes are two escape pairs and so take two cells; the colour bytes take none. Whoever
// changes them must keep the widths equal, since draw_check_list_line subtracts 2 for either
// state.
constexpr char CHECKED_BOX[] = "\x0E\x08<\x08=\x13";
constexpr char UNCHECKED_BOX[] = "\x08?\x08@";
constexpr char PAD_GLYPH = '\xA0';

bool is_colour_byte(uint8_t b) { return b == 0x0B || b == 0x0C || b == 0x0E || b == 0x13; }

// Appends the line's text to *out taking at most `room` cells; control characters become glyph
// pairs when asked; a newline ends it. Returns the cells taken.
int append_cells(const std::string& text, int room, bool glyph_controls, std::string* out) {
  int cells = 0;
  for (size_t i = 0; i < text.size() && cells < room; ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == '\n' || b == 0) break;
    // Colour bytes are copied without being counted, so a coloured text still fills the same
    // number of cells.
    if (is_colour_byte(b)) {
      *out += static_cast<char>(b);
      continue;
    }
    if (b == 0x08 || (b >= 1 && b <= 7)) {
      // An escape pair takes one cell.
      if (i + 1 >= text.size()) break;
      *out += static_cast<char>(b);
      *out += text[++i];
      ++cells;
      continue;
    }
    // The glyph byte is the control code plus 33, so a tab (9) becomes an escape pair ending in
    // '*' (42). Without glyphs it is a blank. Either way it takes one cell, which keeps the
    // padding right.
    if (b < 32 && glyph_controls) {
      *out += '\x08';
      *out += static_cast<char>(b + 33);
    } else {
      *out += static_cast<char>(b < 32 ? ' ' : b);
    }
    ++cells;
  }
  return cells;
}

}  // namespace

void draw_check_list_line(int row, TextLine* line) {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || line == nullptr) return;
  const uint32_t options = w->list_options;
  const bool checked = (line->state & LINE_STATE_CHECKED) != 0;
  std::string text;
  // What is left for the text after the areas around it. A window of 40 columns with a left check
  // box and LIST_RIGHT_BOX keeps 40 - 2 - 2 = 36 cells; a text of 10 cells is then followed by 26
  // pad glyphs, so the right box lines up on each row.
  int room = w->columns;
  if ((options & LIST_RIGHT_MARGIN_2) != 0) room -= 2;
  if ((options & LIST_FAR_AREA) != 0) room -= 2;
  if ((options & LIST_MARK_CHECK) != 0) {
    text += checked ? CHECKED_BOX : UNCHECKED_BOX;
    room -= 2;
  }
  // In a very narrow window the room can fall below 0. It is then taken as 0: no text is copied,
  // and the padding test below fails too.
  const int cells = append_cells(line->text, std::max(room, 0),
                                 (w->flags & WINDOW_GLYPH_CONTROLS) != 0, &text);
  text += "\x13";
  if (cells < room) text.append(static_cast<size_t>(room - cells), PAD_GLYPH);
  if ((options & LIST_RIGHT_BOX) != 0) text += checked ? CHECKED_BOX : UNCHECKED_BOX;
  if ((options & (LIST_END_MARKS | LIST_RIGHT_MOVE)) != 0) draw_list_end_mark(line, row, &text);
  draw_text(row, w->left_column, text.c_str());
}

// ---- Moving and clearing lines -------------------------------------------------------------

void clear_lines(TextLine* line, int n) {
  // Stops early when the list has fewer than n lines. The lines stay linked; only their contents
  // go.
  for (int i = 0; i < n && line != nullptr; ++i, line = line->next) {
    set_line_text("\n", line);
    line->extra.clear();
    line->state |= LINE_STATE_REDRAW;
  }
  g_windows.redraw_pending = 1;
}

int is_blank_text(const char* text) {
  if (text == nullptr) return 1;
  // Read as unsigned, so bytes from 128 up count as text and not as negative values below a blank.
  // A null or empty text is blank.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    if (*p > ' ') return 0;
  return 1;
}

// ---- Waiting for the pointer ----------------------------------------------------------------

EventCode wait_pointer_in_box(int top, int left, int bottom, int right) {
  // Kept so that the shape is put back however the wait ends: pointer in the box, key, click or
  // quit.
  const int16_t previous = g_pointer.requested_shape;
  set_pointer_shape(POINTER_OUTSIDE_WINDOW);
  EventCode result = 0;
  // The box is tested only after a move, so a pointer that starts inside it still has to move
  // once. Ticks and moves that end outside the box keep the loop going.
  while (result == 0) {
    const EventCode code = wait_input_code();
    if (code == EVENT_POINTER_MOVE) {
      int dx = 0;
      int dy = 0;
      mouse_delta(&dx, &dy);
      g_pointer.wanted_x += dx;
      g_pointer.wanted_y += dy;
      move_pointer();
      const int x = g_pointer.wanted_x;
      const int y = g_pointer.wanted_y;
      if (x >= left && x <= right && y >= top && y <= bottom) result = code;
    } else if (code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN) {
      result = KEY_ESC;
    } else if (code > 0 && code != EVENT_TICK && code < EVENT_POINTER_MOVE) {
      result = code;
    } else if (code == EVENT_QUIT) {
      result = code;
    }
  }
  set_pointer_shape(previous);
  return result;
}

// ---- A list over a form or a page -------------------------------------------------------------

TextLine* run_list_over_screen(TextLine* node) {
  if (window_of(node) == nullptr) return nullptr;
  // The whole screen is kept, not only the frame's rectangle: what a list draws reaches past its
  // frame (the end marks of its lines, the mark of its cursor row, the notes under its last row).
  Canvas* canvas = g_text.screen.target != nullptr ? &g_text.screen : nullptr;
  // The pointer is hidden before the pixels are saved, so that its image is not put back with them
  // later.
  hide_pointer();
  CanvasSaveUnder under;
  if (canvas != nullptr)
    canvas_save_under(*canvas, {0, 0, canvas->target->width, canvas->target->height}, &under);
  push_active_window();
  // Its frame is drawn afresh over what the screen shows now.
  g_run.last_framed_window = nullptr;
  TextLine* chosen = run_window(node);
  hide_pointer();
  // A screen of another size (the display mode changed meanwhile) is drawn anew by its page.
  if (canvas != nullptr && canvas->target->width == under.pixels.width &&
      canvas->target->height == under.pixels.height)
    canvas_restore_under(canvas, under);
  g_run.last_framed_window = nullptr;
  pop_active_window();
  return chosen;
}

void place_by_rule(TextLine* node, void (*rule)(TextWindow* window)) {
  TextWindow* w = window_of(node);
  if (w == nullptr || rule == nullptr) return;
  // The rule is stored and then run at once, so the first placement and later ones come from the
  // same code. With a null rule the placement already there is kept.
  w->placement.place = rule;
  rule(w);
  if (w == g_windows.active) compute_window_pixels();
}

void set_list_rectangle(TextWindow* w, int top, int left, int bottom, int right) {
  set_rectangle(w, top, left, bottom, right);
}

// ---- List position memory -------------------------------------------------------------------

void forget_list_position() { g_list.remembered_row = -1; }

void focus_list_lines() {
  TextWindow* w = g_windows.active;
  if (g_popups.current != nullptr) redraw_popups(0);
  if (w == nullptr) return;
  // For a list the cursor column is the area number, so this selects the first area.
  w->cursor_column = 0;
  w->text_column = 0;
}

void advance_to_remembered_row() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || g_list.remembered_row < 0) return;
  // Moves down only, one visible line for each row: from row 1 to a remembered row 4 it takes
  // three steps. A cursor already at or below the remembered row stays, and a shorter list stops
  // it at its last line.
  while (w->cursor_row < g_list.remembered_row && g_lists.cursor_line != nullptr) {
    TextLine* next = next_visible_line(g_lists.cursor_line);
    if (next == nullptr) break;
    g_lists.cursor_line = next;
    if (w->cursor_row < w->rows - 1) ++w->cursor_row;
  }
}

void restore_list_position(int n) {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  w->flags |= WINDOW_PAGE_SCROLL;
  set_scroll_keys();
  // With n = 5, a remembered row of 7 is cut to 5 and a forgotten one (-1) becomes 5. With n of 0
  // or less the memory is left as it is, and -1 then means the cursor does not move.
  if (n > 0 && (g_list.remembered_row < 0 || g_list.remembered_row > n)) g_list.remembered_row = n;
  advance_to_remembered_row();
}

int repaint_on_event(EventCode event) {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return 0;
  // Either reason is enough to repaint: the redraw event itself, or a nonzero redraw level
  // whatever the event is.
  if (event != EVENT_REDRAW && g_form.redraw_level == 0) return 0;
  hide_caret();
  ++g_windows.full_redraw_count;
  // Pop-ups are redrawn here only when the active window is not the current pop-up. The frame of
  // the active window comes after them, so it is drawn over what they left.
  if (g_popups.current != nullptr && g_windows.active_node != g_popups.current)
    redraw_popups(0);
  draw_window_frame(0);
  return 1;
}

// Assigning a fresh state brings back the member defaults, including the nonzero ones: 255 for an
// idle drag and -1 for no remembered row.
void reset_list_state() { g_list = ListState(); }
