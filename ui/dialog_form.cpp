// Dialog forms: building the window from its catalogue message, running it, and the protocol of
// the field handlers.
#include "ui/dialog_form.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/palette.h"
#include "screen/pointer.h"
#include "screen/save_key.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "ui/entry_line.h"
#include "ui/list_window.h"
#include "ui/run_window.h"
#include "ui/text_window.h"
#include "ui/text_window_internal.h"
#include "ui/window_frames.h"

FieldDisplay g_field;
FormHooks g_form_hooks;

void no_line_hook(int /*row*/, TextLine* /*line*/) {}

namespace {

constexpr int LAYOUT_CENTRE = -33;          // top row code of 'C'
constexpr uint8_t LAYOUT_NUMBER_FROM = 'd';  // this letter and above give a number (c - 100)
constexpr int SCRATCH_COLOUR_BASE = 200;
constexpr uint8_t FORM_LINE_KIND = 0x10;
constexpr int FORM_WRAP_WIDTH = 125;
constexpr uint16_t TEXT_BOX_STYLE_FORM = 0x1800;
// The legend of forms: the keys and glyph bytes the run loop answers to.
constexpr char FORM_LEGEND[] = "HPIQ\x91\x8D\xB7\xB8\x84v";

struct Layout {
  int top = LAYOUT_CENTRE;
  int left = 0;
  char align = 'C';        // 0 when the left column is a number
  int width = 0;           // 0: to the right edge
  int colour_base = -1;    // -1: the current one
  uint32_t flags = FORM_FLAGS_PLAIN;
  uint32_t list_options = FORM_LIST_ROW_KEYS;
  uint16_t options = FORM_OPTIONS;
};

struct StyleLetter {
  char letter;
  uint32_t flags;
  uint32_t list_options;
};
constexpr StyleLetter STYLE_LETTERS[] = {
    {'N', 0x400010, 0x8000000},
    {'n', 0x400011, 0xA008000},
    {'o', 0x400010, 0x2000000},
    {'p', 0x400011, 0x10008000},
};

Layout decode_layout(const std::string& code) {
  Layout l;
  const auto at = [&](size_t i) -> int {
    return i < code.size() ? static_cast<uint8_t>(code[i]) : -1;
  };
  if (at(0) >= 0 && at(0) != 'C') l.top = at(0) - 100;
  if (at(1) >= LAYOUT_NUMBER_FROM) {
    l.left = at(1) - 100;
    l.align = 0;
  } else if (at(1) >= 0) {
    l.align = static_cast<char>(at(1));
  }
  if (at(2) >= LAYOUT_NUMBER_FROM) l.width = at(2) - 100;
  if (at(3) >= 0) {
    const int base = (at(3) - 100) * 10;
    if (base >= 0 && base <= 230) l.colour_base = base;
  }
  size_t pos = 4;
  for (const StyleLetter& s : STYLE_LETTERS) {
    if (at(pos) == s.letter) {
      l.flags = s.flags;
      l.list_options = s.list_options;
      ++pos;
      break;
    }
  }
  if (at(pos) == 'R') {
    l.options |= WINDOW_OPTION_MEDIUM_FONT;
    ++pos;
  }
  if (at(pos) == 'r') ++pos;
  if (at(pos) == 'S') l.flags |= WINDOW_KEEP_UNDER;
  return l;
}

// Columns of the form: left column and width from the layout and the screen's columns.
void place_columns(Layout* l, int screen_columns) {
  const int c = screen_columns;
  if (l->width > 0) {
    if (l->align == 'C') l->left = (c - l->width) / 2;
    else if (l->align != 0) l->left = c - l->width - 2;
  } else {
    if (l->align != 0) l->left = 1;
    l->width = c - l->left - 1;
  }
  if (l->left > c) l->left = (c - l->width) / 2;
  if (l->left + l->width + 2 > c) l->left = c - l->width - 4;
  // A form as wide as the screen in its face or wider (a small window) reaches from the second
  // column to the right edge and no further: its frame, a column either side, stays on the
  // screen, and what it shows there lays itself out inside it.
  if (l->width > c - 3) l->left = 1;
  l->left = std::max(l->left, 0);
  l->width = std::min(l->width, c - l->left - 1);
}

// `rows_below`: the rows kept free under the last field (its frame and the help line).
int place_top_row(int top, int fields, int screen_rows, int rows_below) {
  const int r = screen_rows;
  if (top == LAYOUT_CENTRE) top = r / 2 - fields / 2;
  else if (top > 100) top = r - 4 - fields;
  if (top <= 0) top = 1;
  if (top + fields - 1 > r - rows_below) top = r - rows_below - fields + 1;
  return std::max(top, 0);
}

// The first field row whose frame (its top edge a third of a cell into the row above) stays at or
// under pixel `room_top`.
int room_top_row(int room_top, const CellMetrics& cells) {
  const int ch = std::max<int>(cells.cell_height, 1);
  return (room_top - ch / 3 + ch - 1) / ch + 1;
}

// The form's top row in its face; a form that would climb over the room's top comes down under
// it, and one too tall for the room in the normal face takes the menu face (its left column
// kept where it was on the screen). Where even that does not fit it stands as high as it must.
int place_form_rows(Layout* l, int fields, int rows_below, int room_top) {
  const bool medium = (l->options & WINDOW_OPTION_MEDIUM_FONT) != 0;
  const CellMetrics& cells = g_display.presets[medium ? FACE_ROLE_MENU : FACE_ROLE_NORMAL];
  const int top = place_top_row(l->top, fields, cells.last_row, rows_below);
  if (room_top <= 0) return top;
  const int lowest = room_top_row(room_top, cells);
  if (top >= lowest) return top;
  if (lowest + fields - 1 <= cells.last_row - rows_below) return lowest;
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  if (medium || menu.cell_height <= 0 || menu.cell_height >= cells.cell_height) return top;
  if (l->align == 0 && menu.cell_width > 0)
    l->left = (l->left * cells.cell_width + menu.cell_width - 1) / menu.cell_width;
  l->options |= WINDOW_OPTION_MEDIUM_FONT;
  return place_form_rows(l, fields, rows_below, room_top);
}

void take_one_shot_settings(Layout* l);

// A form placed again by the layout it was opened with, on the screen as it is now: where a form
// opened now would stand, in the face its room gives it, as wide as the screen lets it be. A form
// placed beside another window has its rule run again, for where that window stands now; the
// settings of a form about to open are left as they were.
void place_form_for_screen(TextWindow* w) {
  const ScreenPlacement& p = w->placement;
  Layout l{.top = p.top, .left = p.left, .align = p.align, .width = p.width, .options = p.options};
  int rows_below = p.rows_below;
  int room_top = p.room_top;
  if (p.beside != nullptr) {
    const NextFormPlace kept = g_field.next_form_place;
    g_field.next_form_place = {.label_width = p.label_width};
    p.beside();
    take_one_shot_settings(&l);
    rows_below = g_field.next_form_place.rows_below;
    room_top = g_field.next_form_place.room_top;
    g_field.next_form_place = kept;
  }
  const int fields = std::max<int>(w->bottom_row - w->top_row + 1, 1);
  const int top = place_form_rows(&l, fields, rows_below, room_top);
  const bool medium = (l.options & WINDOW_OPTION_MEDIUM_FONT) != 0;
  place_columns(&l, g_display.presets[medium ? FACE_ROLE_MENU : FACE_ROLE_NORMAL].last_column);
  w->options = static_cast<uint16_t>((w->options & ~WINDOW_OPTION_MEDIUM_FONT) |
                                     (medium ? WINDOW_OPTION_MEDIUM_FONT : 0));
  set_rectangle(w, top, l.left, top + fields - 1, l.left + l.width);
}

// The title, layout code and labels of message `message`; false when it is missing.
bool read_form_message(int message, std::string* title, std::string* code,
                       std::vector<std::string>* labels) {
  if (find_message(message) == 0) return false;
  clear_message_text();
  read_message_line(0);
  *title = message_text();
  clear_message_text();
  read_message_line(0);
  *code = message_text();
  for (;;) {
    clear_message_text();
    if (read_message_line(1) == 0) break;
    labels->push_back(message_text());
  }
  return true;
}

// Gives each line of the current list from line `first` on two help lines of message `message`
// as its extra.
void attach_help_lines(int message, int first = 0) {
  if (find_message(message) == 0) return;
  TextLine* line = g_lists.current.first;
  for (int n = 0; n < first && line != nullptr; ++n) line = line->next;
  for (; line != nullptr; line = line->next) {
    clear_message_text();
    if (read_message_line(1) == 0) return;
    read_message_line(1);
    std::string help = message_text();
    if (!help.empty() && help.back() == '\n') help.pop_back();
    line->extra.assign(help.begin(), help.end());
    line->extra.push_back(0);
  }
}

// The ten colours of the form's base are copied to the scratch scheme, which the form uses.
int use_scratch_colours(int base) {
  for (int k = 0; k < COLOUR_SLOT_COUNT; ++k)
    g_palette.palette[SCRATCH_COLOUR_BASE + k] = g_palette.palette[(base + k) & 0xFF];
  return SCRATCH_COLOUR_BASE;
}

void take_one_shot_settings(Layout* l) {
  FieldDisplay& f = g_field;
  if (f.next_form_place.top_row != 0) l->top = f.next_form_place.top_row;
  if (f.next_form_place.left_column != 0) {
    l->left = f.next_form_place.left_column;
    l->align = 0;
  }
  if (f.next_list_options != 0) l->list_options = f.next_list_options;
  if (f.next_form_place.width > 0) l->width = f.next_form_place.width;
  if (f.next_form_place.menu_face) l->options |= WINDOW_OPTION_MEDIUM_FONT;
}

void clear_one_shot_settings() {
  FieldDisplay& f = g_field;
  f.next_form_place = NextFormPlace();
  f.next_extra_lines = 0;
  f.next_list_options = 0;
  f.next_scratch_colours = false;
  f.next_overlay_form = 0;
  f.next_overlay_row = 0;
  f.next_label_form = 0;
  f.next_place = nullptr;
}

// ---- A click handed on to the row it was aimed at ------------------------------------------

void hand_click_on(int row) {
  if (!push_input_code_front(EVENT_LEFT_DOWN)) return;
  g_field.click_row = row;
  g_field.click_offered = false;
}

// The handed-on click goes with the keys: a row that passes them back to the field that had
// them never reads it (that field would only hand it on again).
void drop_handed_on_click() {
  FieldDisplay& f = g_field;
  if (f.click_row < 0) return;
  f.click_row = -1;
  f.click_offered = false;
  take_pending_code(EVENT_LEFT_DOWN);
}

// A handler starts on `row`. The handed-on click is offered to the field of the row it was
// aimed at, once; the cursor elsewhere (the way there was cut short) drops it, and the handler
// after the one it was offered to finds it read or dropped.
void take_handed_on_click(int row) {
  FieldDisplay& f = g_field;
  if (f.click_row < 0) return;
  if (f.click_offered) {
    f.click_row = -1;
    f.click_offered = false;
  } else if (f.click_row != row) {
    drop_handed_on_click();
  } else {
    f.click_offered = true;
  }
}

// The click that ended the field's entry acts where it was pressed. What the field showed after
// it (a word on what it read, a refusal) brought the pointer onto its box; the pointer, and the
// hand's cursor with it, go back to the click, never on to whatever row the box stood over.
void bring_pointer_back_to_click() {
  if (!g_entry.click_outside) return;
  g_entry.click_outside = false;
  if (g_pointer.wanted_x == g_entry.click_x && g_pointer.wanted_y == g_entry.click_y) return;
  g_pointer.wanted_x = g_entry.click_x;
  g_pointer.wanted_y = g_entry.click_y;
  move_pointer();
  warp_cursor_to_target();
}


// The rows of a form's window as they stand, in the pixels of its own face (a form in the menu
// face has other cells than the face current once it closed).
FormPlace place_of_form(const TextWindow* w) {
  FormPlace place;
  if (w == nullptr || w->rows <= 0 || w->columns <= 0) return place;
  const int cell_width = w->pixel_width / w->columns;
  // As form_row_under_pointer counts them: the rows from the window's top row, the columns from
  // its left column to one past its width.
  place.top = w->pixel_top;
  place.row_height = w->pixel_height / w->rows;
  place.rows = w->line_count;
  place.left = w->pixel_left;
  place.right = w->pixel_left + (w->columns + 1) * cell_width;
  // As find_value_column counts it: one column past the labels' width.
  place.value_left = w->value_column > 0 ? w->pixel_left + (w->value_column + 1) * cell_width
                                         : place.right;
  place.cell_width = cell_width;
  return place;
}

// The pixel a pointer points at in a cell of the row: the middle of the cell for the pointer
// shapes whose point is their middle, else near the foot of the row.
int pointer_y_on_row(int row) {
  const int ch = g_display.current.cell_height;
  const int shape = g_pointer.shape;
  const bool middle = shape == 3 || shape == 5 || shape == 110;
  return middle ? row * ch + ch / 2 : (row + 1) * ch - 2;
}

// The click that chose the initial row on a picture of the form is a click on the running form:
// the pointer goes where the same click on the form lands (the picture may have stood in other
// cells), and the click is handed on to the row, which does with it what it does with any click
// there: a number opens boxed, a list or a question opens, a letter cycle steps.
void hand_on_picture_click(TextWindow* w) {
  FieldDisplay& f = g_field;
  const int cw = std::max<int>(1, g_display.current.cell_width);
  const int ch = std::max<int>(1, g_display.current.cell_height);
  const int row = w->top_row + w->cursor_row;
  const int column = f.initial_value_clicked
                         ? f.value_column + f.initial_click_cells
                         : std::min(w->left_column + f.initial_click_cells, f.value_column - 1);
  if (g_pointer.wanted_x / cw != column || g_pointer.wanted_y / ch != row) {
    const int x = std::max(1, column * cw + cw / 2);
    const int y = row * ch + ch / 2;
    // Not cut short by the hand's motion: the click is read where the pointer then stands.
    glide_pointer(-x, y);
    g_pointer.wanted_x = x;
    g_pointer.wanted_y = y;
    // The keys typed after the click are for this row and what it opens: a late report of the
    // hand that never moved does not take the pointer back to the row beneath it.
    hold_still_hand_on_clicked_row(x, y);
  }
  hand_click_on(w->cursor_row);
}

// The first pass puts the cursor on the initial field and the pointer on its value, or hands on
// the click that chose the field.
void apply_initial_field(TextWindow* w) {
  FieldDisplay& f = g_field;
  for (int n = 0; n < f.initial_field; ++n) {
    if (g_lists.cursor_line == nullptr || g_lists.cursor_line->next == nullptr) break;
    g_lists.cursor_line = g_lists.cursor_line->next;
    ++w->cursor_row;
  }
  if (f.initial_field > 0) w->cursor_column = static_cast<int16_t>(f.value_column);
  f.initial_field = 0;
  const bool clicked = f.initial_field_clicked;
  if (clicked) {
    f.keys_row = 0;
    f.reached_by_click = true;
  }
  f.initial_field_clicked = false;
  if (f.pointer_on_field && clicked) {
    hand_on_picture_click(w);
  } else if (f.pointer_on_field) {
    glide_pointer(f.value_column * g_display.current.cell_width,
                  pointer_y_on_row(w->top_row + w->cursor_row));
  }
  f.initial_value_clicked = false;
  f.initial_click_cells = 0;
  f.pointer_on_field = false;
}

// The overlay's labels over the rows from `row` on: lines past the end are added (blank ones
// up to the row first).
void overlay_form_labels(const std::vector<std::string>& labels, int row) {
  TextLine* line = g_lists.current.first;
  for (int n = 0; n < row; ++n) {
    if (line == nullptr) {
      line = append_line("\n");
      if (line != nullptr) line->kind = FORM_LINE_KIND;
    }
    line = line != nullptr ? line->next : nullptr;
  }
  for (const std::string& label : labels) {
    if (line != nullptr) {
      TextLine* next = line->next;
      line = set_line_text(label.c_str(), line);
      if (line != nullptr) line->kind = FORM_LINE_KIND;
      line = next;
    } else {
      TextLine* added = append_line(label.c_str());
      if (added != nullptr) added->kind = FORM_LINE_KIND;
    }
  }
}

}  // namespace

void show_cursor_help() {
  const TextLine* line = g_lists.cursor_line;
  if (line == nullptr || line->extra.empty() || line->extra.back() != 0) return;
  show_help_text_line(reinterpret_cast<const char*>(line->extra.data()));
}

void draw_form_values() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || w->draw_values == nullptr) return;
  // The pass runs in the field state of this form; the running form's comes back whole.
  const FieldDisplay kept = g_field;
  g_field.redraw.assign(static_cast<size_t>(std::max(count_current_lines(), 1)), 1);
  g_field.value_column = find_value_column();
  g_field.window_width = w->columns;
  g_field.running_form = g_windows.active_node;
  begin_display_pass();
  w->draw_values();
  g_field = kept;
  set_colour_base(w->options & WINDOW_OPTION_COLOUR_MASK);
}

int form_row_under_pointer(const TextWindow* w) {
  const int cell_width = g_display.current.cell_width;
  const int cell_height = g_display.current.cell_height;
  if (cell_width <= 0 || cell_height <= 0) return -1;
  const int column = g_pointer.wanted_x / cell_width;
  const int row = g_pointer.wanted_y / cell_height - w->top_row;
  if (row < 0 || row >= w->line_count || column < w->left_column ||
      column > w->left_column + w->columns)
    return -1;
  return row;
}

// ---- Building and running ----------------------------------------------------------------------

TextLine* build_dialog(int message, WindowKeyFilter field_handler) {
  std::string title, code;
  std::vector<std::string> labels;
  if (!read_form_message(message, &title, &code, &labels)) return nullptr;
  FieldDisplay& f = g_field;
  int label_message = message;
  if (f.next_label_form != 0) {
    std::string their_title, their_code;
    std::vector<std::string> theirs;
    if (read_form_message(f.next_label_form, &their_title, &their_code, &theirs)) {
      labels = std::move(theirs);
      label_message = f.next_label_form;
    }
  }
  Layout l = decode_layout(code);
  // A form placed beside another window: its rule sets its place now, and the layout it is
  // applied to is kept for a resize, which runs the rule again.
  if (f.next_place != nullptr) f.next_place();
  const Layout coded = l;
  take_one_shot_settings(&l);
  const Layout& kept = f.next_place != nullptr ? coded : l;
  // The rule the form is placed by, before the screen's size has placed it.
  const ScreenPlacement placement = {
      .place = place_form_for_screen, .beside = f.next_place,
      .label_width = static_cast<int16_t>(f.next_form_place.label_width),
      .top = static_cast<int16_t>(kept.top), .left = static_cast<int16_t>(kept.left),
      .width = static_cast<int16_t>(kept.width),
      .rows_below = static_cast<int16_t>(f.next_form_place.rows_below),
      .room_top = static_cast<int16_t>(f.next_form_place.room_top), .options = kept.options,
      .align = kept.align};

  push_list();
  clear_current_list();
  for (const std::string& label : labels) {
    TextLine* line = append_line(label.c_str());
    if (line != nullptr) line->kind = FORM_LINE_KIND;
  }
  for (int i = 0; i < f.next_extra_lines; ++i) {
    TextLine* line = append_line("\n");
    if (line != nullptr) line->kind = FORM_LINE_KIND;
  }
  std::vector<std::string> overlay;
  std::string overlay_title, overlay_code;
  const bool overlaid = f.next_overlay_form != 0 && f.next_overlay_row >= 0 &&
                        read_form_message(f.next_overlay_form, &overlay_title, &overlay_code, &overlay);
  if (overlaid) overlay_form_labels(overlay, f.next_overlay_row);
  const int fields = std::max(count_current_lines(), 1);
  // The rows first: a form too tall for its room in the normal face takes the menu face's columns.
  const NextFormPlace& at = f.next_form_place;
  const int top = place_form_rows(&l, fields, at.rows_below, at.room_top);
  const bool medium = (l.options & WINDOW_OPTION_MEDIUM_FONT) != 0;
  place_columns(&l, g_display.presets[medium ? FACE_ROLE_MENU : FACE_ROLE_NORMAL].last_column);
  g_windows.help_options = l.options;
  attach_help_lines(label_message + 1);
  if (overlaid) attach_help_lines(f.next_overlay_form + 1, f.next_overlay_row);

  int colour_base = l.colour_base >= 0 ? l.colour_base : g_attributes.colour_base;
  if (f.next_scratch_colours) colour_base = use_scratch_colours(colour_base);
  const uint16_t options = static_cast<uint16_t>((l.options & 0xFF00) | (colour_base & 0xFF));
  TextLine* node = create_window(nullptr, {
      .top_row = top, .left_column = l.left, .bottom_row = top + fields - 1,
      .right_column = l.left + l.width, .flags = l.flags, .key_filter = field_handler,
      .line_drawer = draw_window_line, .options = options, .legend = FORM_LEGEND,
      .wrap_width = FORM_WRAP_WIDTH, .title = title.c_str(), .list_options = l.list_options,
  });
  if (node == nullptr) free_current_list();
  pop_list();
  if (node != nullptr) {
    TextWindow* w = window_of(node);
    w->line_count = fields;
    w->value_column = static_cast<uint8_t>(std::clamp(f.next_form_place.label_width, 0, 255));
    w->title_picture = f.next_scratch_colours ? 1 : 0;
    w->picture_placement = f.second_frame_byte;
    w->placement = placement;
  }
  clear_one_shot_settings();
  return node;
}

namespace {

int run_dialog_with_units(int message, WindowKeyFilter field_handler, int units) {
  void (*const page_painter)() = g_field.next_page_painter;
  g_field.next_page_painter = nullptr;
  TextLine* node = build_dialog(message, field_handler);
  if (node == nullptr) return 0;
  clear_hover();
  g_form.redraw_level = 0;
  set_pointer_shape(POINTER_ARROW);
  g_field.last_pointer_event = 0;
  push_active_window();
  // A form opened from a form's field: the outer form's help comes back with it, and so do its
  // field's place and value column, which the outer handler draws its values at afterwards (they
  // were once drawn at the inner form's column, over the outer form's labels).
  FieldDisplay& f = g_field;
  TextLine* const outer_form = f.running_form;
  const int outer_row = f.display_row, outer_column = f.value_column;
  const int outer_window_width = f.window_width, outer_field_width = f.field_width;
  const int outer_units = f.units;
  void (*const outer_painter)() = f.page_painter;
  f.running_form = node;
  f.units = units;
  f.page_painter = page_painter;
  // A form refuses the job's save key while it is open (its values are neither kept nor put back
  // yet), unless it is a page that reads the key itself.
  const bool reads_save_key = f.next_reads_save_key;
  f.next_reads_save_key = false;
  const SaveKeyScope save_key(reads_save_key ? nullptr : SAVE_KEY_REFUSED_IN_FORM);
  // The form's lines go with its window, so only whether it was accepted is handed back.
  const bool accepted = run_window(node) != nullptr;
  f.running_form = outer_form;
  f.page_painter = outer_painter;
  f.display_row = outer_row;
  f.value_column = outer_column;
  f.window_width = outer_window_width;
  f.field_width = outer_field_width;
  f.units = outer_units;
  // A form closed over another form: unless its save-under puts the pixels back, the outer
  // form is drawn again where it stands, or the inner form's rows stay on the screen.
  const TextWindow* inner = window_of(node);
  const bool puts_back = inner != nullptr && inner->saved_background != nullptr;
  f.closed_form = place_of_form(inner);
  destroy_window(node);
  pop_active_window();
  if (outer_form != nullptr && !puts_back && g_form.redraw_level == 0) g_form.redraw_level = 1;
  g_field.value_colour = COLOUR_SLOT_TEXT;
  g_field.edit_colour = COLOUR_SLOT_HIGHLIGHT;
  return accepted ? 1 : 0;
}

}  // namespace

int run_dialog(int message, WindowKeyFilter field_handler) {
  return run_dialog_with_units(message, field_handler, g_field.units);
}

int run_dialog_in_units(int message, WindowKeyFilter field_handler, uint8_t units) {
  return run_dialog_with_units(message, field_handler, units);
}

// ---- The handler protocol ----------------------------------------------------------------------

EventCode begin_field_handler() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return 0;
  FieldDisplay& f = g_field;
  g_text.text_box_style = TEXT_BOX_STYLE_FORM;
  f.redraw.assign(static_cast<size_t>(std::max(count_current_lines(), 1)), 0);
  f.redraw_index = -1;
  f.display_row = w->top_row + w->cursor_row;
  f.value_column = find_value_column();
  f.window_width = w->columns;
  if (w->line_drawer == no_line_hook) {
    // Only a click that ends this call's entry is brought back to where it was pressed.
    g_entry.click_outside = false;
    take_handed_on_click(w->cursor_row);
    if (f.last_ending_event != 0) show_cursor_help();
    w->flags &= ~POINTER_WINDOW_DRAWING_BITS;
    f.handler_row = w->cursor_row;
    f.row_passed_over = false;
    f.reached_by_walk = f.last_pointer_event == EVENT_POINTER_MOVE;
    return 0;
  }
  f.keys_row = -1;
  f.handler_row = -1;
  f.reached_by_click = false;
  f.click_row = -1;
  f.click_offered = false;
  f.reached_by_walk = false;
  w->line_drawer = no_line_hook;
  g_windows.line_drawer = no_line_hook;
  apply_initial_field(w);
  f.display_row = w->top_row + w->cursor_row;
  std::fill(f.redraw.begin(), f.redraw.end(), 1);
  f.last_ending_event = KEY_UP;
  hide_pointer();
  return FORM_FIRST_PASS;
}

void flag_changed_field(EventCode result) {
  const TextWindow* w = g_windows.active;
  if (result >= 0 || w == nullptr) return;
  const size_t row = static_cast<size_t>(std::max<int>(w->cursor_row, 0));
  if (row < g_field.redraw.size()) g_field.redraw[row] = 1;
}

EventCode edit_current_field(EventCode (*edit)(int row)) {
  const uint32_t modes_before = g_form.display_mode_changes;
  EventCode result = begin_field_handler();
  const TextWindow* w = g_windows.active;
  g_field.display_mode_changed = false;
  if (result == 0 && w != nullptr) {
    g_field.read_code = 0;
    result = edit(std::max<int>(w->cursor_row, 0));
    flag_changed_field(result);
    // A redraw (the form uncovered, or a resize taken) draws the form anew now, before the
    // handler's pass, so that the pass draws every value over the new labels.
    const bool redraw = std::abs(static_cast<int>(result)) == EVENT_REDRAW;
    if (redraw) {
      take_pending_resize();
      if (g_form.redraw_level == 0) g_form.redraw_level = 1;
    }
    g_field.display_mode_changed = g_form.display_mode_changes != modes_before;
    g_field.repainted_for_redraw = repaint_dialog() != 0 && redraw;
  }
  return result;
}

EventCode pass_over_field() {
  FieldDisplay& f = g_field;
  f.row_passed_over = true;
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return KEY_DOWN;
  // The pointer brought the cursor here and stands on the row (a click, or the pointer's walk
  // to the row it rests on): the row was aimed at, not passed on the way to another.
  const int cell_height = std::max<int>(1, g_display.current.cell_height);
  const bool pointer_here = g_pointer.wanted_y / cell_height - w->top_row == w->cursor_row;
  const bool aimed = f.reached_by_click ||
                     (f.last_pointer_event == EVENT_POINTER_MOVE && pointer_here);
  if (aimed && f.keys_row >= 0 && f.keys_row < w->rows && f.keys_row != w->cursor_row) {
    drop_handed_on_click();
    cursor_to_window_row(f.keys_row);
    f.reached_by_click = false;
    show_cursor_help();  // the help line names the field that has the keys
    return 0;
  }
  return f.last_ending_event == KEY_UP ? KEY_UP : KEY_DOWN;
}

void draw_flagged_values(void (*show)()) {
  begin_display_pass();
  show();
  if (g_windows.active != nullptr) g_windows.active->draw_values = show;
}

void draw_every_value(void (*show)()) {
  std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
  draw_flagged_values(show);
}

void show_every_field(void (*show)()) {
  draw_every_value(show);
  g_field.values_shown = show;
}

EventCode end_field_handler(EventCode result) {
  FieldDisplay& f = g_field;
  void (*const values_shown)() = f.values_shown;
  f.values_shown = nullptr;
  const bool repainted = f.repainted_for_redraw;
  f.repainted_for_redraw = false;
  const TextWindow* w = g_windows.active;
  if (w != nullptr) {
    set_colour_base(w->options & WINDOW_OPTION_COLOUR_MASK);
    f.last_field_row = w->cursor_row;
  }
  f.help_topic = 0;
  g_text.text_box_cells = 0;
  // A row the pointer only crossed on its way (reached by the walk, left by the walk, nothing
  // typed) never had the keys: a click on a locked row beyond it gives them back to the field
  // the user chose, not to the neighbour the hand happened to pass over.
  const bool only_crossed =
      f.reached_by_walk && f.last_pointer_event == EVENT_POINTER_MOVE && result >= 0;
  if (f.handler_row >= 0 && !f.row_passed_over && !only_crossed) f.keys_row = f.handler_row;
  f.handler_row = -1;
  const int way = std::abs(static_cast<int>(result));
  // The first pass of a form opened on a clicked row hands the click on to that row.
  f.reached_by_click = way == EVENT_LEFT_DOWN || way == FIELD_CLICK ||
                       (result == FORM_FIRST_PASS && f.reached_by_click);
  if (result == FIELD_CANCELLED) {
    f.last_ending_event = 0;
    return 0;
  }
  int r = std::abs(static_cast<int>(result));
  if (r == WINDOW_CANCEL) {
    f.last_ending_event = 0;
    return WINDOW_CANCEL;
  }
  // Uncovering the form, or a resize, repaints it where it stands in the cells that fit the
  // screen now: it goes on with what was typed.
  if (r == EVENT_REDRAW) {
    if (!repainted) {
      take_pending_resize();
      if (g_form.redraw_level == 0) g_form.redraw_level = 1;
      repaint_dialog();
      // The repaint drew the labels over the values: they are shown again where they stand.
      if (values_shown != nullptr) show_every_field(values_shown);
    }
    f.values_shown = nullptr;
    f.last_ending_event = 0;
    return 0;
  }
  if (r == KEY_ESC || r == EVENT_RIGHT_DOWN || r == EVENT_QUIT || g_events.quit_requested) {
    f.last_ending_event = 0;
    return KEY_ESC;
  }
  if (r == EVENT_LEFT_DOWN || r == FIELD_CLICK) {
    if (way == EVENT_LEFT_DOWN) bring_pointer_back_to_click();
    const int target = w != nullptr ? form_row_under_pointer(w) : -1;
    r = w != nullptr && (w->list_options & FORM_LIST_ROW_KEYS) != 0 ? pointer_row_to_keys() : 0;
    // The click that took the keys from this field acts on the row it was aimed at, the first
    // time: a button there is pressed, a value opens with the caret under the pointer.
    if (r != 0 && way == EVENT_LEFT_DOWN && target >= 0) hand_click_on(target);
  } else if ((r >= EVENT_POINTER_MOVE && r <= WINDOW_DRAG_RIGHT) || r == WINDOW_ACCEPT ||
             r == WINDOW_REDRAW) {
    // passed on as they are
  } else if (r == KEY_HOME || r == KEY_CTRL_HOME) {
    r = FORM_FIRST_FIELD;
  } else if (r == KEY_END || r == KEY_CTRL_END) {
    r = FORM_LAST_FIELD;
  } else if (r == KEY_LEFT || r == KEY_RIGHT || r < KEY_HOME || r > 401 || r == KEY_INS ||
             r == KEY_DEL) {
    r = 0;
  }
  f.last_ending_event = static_cast<EventCode>(r == FORM_FIRST_PASS ? KEY_UP : r);
  return static_cast<EventCode>(r);
}

// ---- Layout -------------------------------------------------------------------------------------

int label_width(const char* text) {
  if (text == nullptr) return 0;
  int visible = 0;
  for (const char* p = text; *p != 0 && *p != '\n'; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == TC_GLYPH && p[1] != 0) {
      ++p;
      ++visible;
      continue;
    }
    if (c == TC_HIGHLIGHT || c == TC_SECOND || c == TC_THIRD || c == TC_NORMAL) continue;
    ++visible;
    if (c == ':' || c == '?') return visible;
  }
  return 0;
}

int find_value_column() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return 0;
  if (w->value_column == 0) {
    for (const TextLine* line = w->first_line; line != nullptr; line = line->next) {
      const int width = label_width(line->text.c_str());
      if (width != 0) {
        w->value_column = static_cast<uint8_t>(std::min(width, 255));
        break;
      }
    }
  }
  const int column = w->value_column + w->left_column + 1;
  return column == 1 ? 0 : column;
}

int widest_form_label(int message) {
  std::string title, code;
  std::vector<std::string> labels;
  if (!read_form_message(message, &title, &code, &labels)) return 0;
  int widest = 0;
  for (const std::string& label : labels) widest = std::max(widest, label_width(label.c_str()));
  return widest;
}

int form_place_row(const FormPlace& place, int x, int y) {
  if (place.rows <= 0 || place.row_height <= 0 || y < place.top || x < place.left ||
      x >= place.right)
    return -1;
  const int row = (y - place.top) / place.row_height;
  return row < place.rows ? row : -1;
}

// ---- Test hooks ---------------------------------------------------------------------------------

void reset_dialog_forms() {
  g_field = FieldDisplay();
  g_form_hooks = FormHooks();
}
