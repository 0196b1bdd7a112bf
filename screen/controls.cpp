/*
 * Keeps on-screen controls as records in tables closed by an end record, and turns their cell
 * positions into pixel boxes, pictures and hit results. Drawing a record lays it out first and
 * stores the box in it; the hit test later reads those stored boxes, so a table must have been
 * laid out before clicks on it can be resolved. Drawing a whole table makes it the active one,
 * which the toggle, search and hit functions then work on. Painting borrows global text, colour
 * and pen state, so changes to it must keep the saving and restoring in pairs.
 */
#include "screen/controls.h"

#include <algorithm>
#include <cstring>

#include "platform/canvas.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/picture_file.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/screen_entries.h"
#include "screen/text_output.h"

ControlState g_controls;

namespace {

constexpr int PALETTE_BACKGROUND = 1;
constexpr uint32_t POSITION_BUTTON_YELLOW = 0xFFFF00;
constexpr int PICTURE_UNIT = 16;  // pixels per height or width unit of a picture button

struct Cells {
  int width;
  int height;
  int last_row;
  int last_column;
  int small_width;
  int small_height;
};

// The cells a table is laid out and written in: the menu face with the small face for CF_SMALL
// captions, or another face for both.
Cells face_cells(FaceRole role) {
  // Only the menu role pairs with a second, smaller face; with another role the small sizes equal
  // the main ones, so CF_SMALL makes no difference to the cell size. The last row and column come
  // from the main face in either case.
  const CellMetrics& face = g_display.presets[role];
  const CellMetrics& small = g_display.presets[role == FACE_ROLE_MENU ? FACE_ROLE_SMALL : role];
  return {face.cell_width, face.cell_height, face.last_row, face.last_column, small.cell_width,
          small.cell_height};
}

Cells menu_cells() { return face_cells(FACE_ROLE_MENU); }

bool is_title_button(const ScreenControl& c) { return c.row == 0 && c.width <= 1; }

// Where the caption starts, written beside the pixel box.
struct Layout {
  int text_x = 0;
};

// Writes the record's pixel box and returns where its caption starts, which is usually inside the
// box and not at its edge. Drawing may shift that start further for check boxes and radio marks.
Layout lay_out(ScreenControl* c, const Cells& cells) {
  Layout layout;
  // A fixed control keeps the x, y and hit size already in its record; just the caption start is
  // derived, half a cell in. The caller must have filled the box in beforehand.
  if (c->flags & CF_FIXED_POS) {
    layout.text_x = c->x + cells.width / 2;
    return layout;
  }
  const bool small = (c->flags & CF_SMALL) != 0;
  int hit_height = 0;
  if (c->row == 0) {
    c->y = 1;
    // A title-bar button is three quarters of a cell high: 12 pixels for a 16-pixel cell. Its
    // height field is ignored, as the later branch skips such buttons.
    if (c->width <= 1) hit_height = cells.height - cells.height / 4;
  } else if (c->row < 0) {
    // Row -1 is the last row itself: with last_row 36 and 16-pixel cells it gives y = 576.
    c->y = static_cast<int16_t>((cells.last_row + c->row + 1) * cells.height);
  } else {
    c->y = static_cast<int16_t>(c->row * cells.height);
  }
  if (!(c->row == 0 && c->width <= 1)) {
    hit_height = (c->flags & CF_PICTURE) ? c->height * PICTURE_UNIT : c->height * cells.height;
  }
  if (small) hit_height -= 2;
  c->hit_height = static_cast<int16_t>(hit_height);
  int x = 0;
  if (c->column < 0) {
    // Unlike rows, column -1 gives the cell before the last one: with last_column 99 and 8-pixel
    // cells, 98 * 8 = 784. Small captions count back from the screen's right pixel instead, since
    // last_column is measured in the main face.
    x = small ? c->column * cells.small_width + g_display.screen_width - 1
              : (cells.last_column + c->column) * cells.width;
  } else {
    x = c->column * (small ? cells.small_width : cells.width);
  }
  layout.text_x = x;
  int hit_width = 0;
  if (c->flags & CF_CENTRED) {
    // Here the box moves half a cell right and spans exactly its width in cells, and the caption
    // is later drawn from the box's x, not from text_x.
    x += cells.width / 2;
    hit_width = c->width * cells.width;
  } else if (c->flags & CF_PICTURE) {
    hit_width = c->width * PICTURE_UNIT;
  } else {
    // The box starts half a cell and a pixel before the caption and is one cell wider than the
    // width field. Column 3, width 4 in 8-pixel cells: caption from 24, box from 19 to 59. A box
    // that would start at or beyond the screen's left edge starts at pixel 2.
    x -= cells.width / 2 + 1;
    if (x <= 0) x = 2;
    hit_width = small ? (c->width + 1) * cells.small_width + cells.small_width / 4
                      : (c->width + 1) * cells.width;
  }
  c->x = static_cast<int16_t>(x);
  c->hit_width = static_cast<int16_t>(hit_width);
  return layout;
}

void set_black_pen(Canvas* canvas, int width) {
  canvas->pen = CanvasPen{};
  canvas->pen.colour = 0;
  canvas->pen.width = width;
  canvas->brush.kind = CANVAS_BRUSH_HOLLOW;
  canvas->mix = CANVAS_MIX_COPY;
}

// The glyph of a title-bar button, in lines: "-", "X", "^" or the size button.
void draw_title_glyph(const ScreenControl& c, int cell_height) {
  Canvas* canvas = &g_text.screen;
  int x1 = c.x + 5;
  int x2 = c.x + c.hit_width - 5;
  const int y1 = c.y + 3;
  const int y2 = c.y + c.hit_height - 3;
  // Small cells leave little room between the 5-pixel insets, so the glyph gets 2 pixels back on
  // each side: in a 16-pixel-wide button it runs from 3 to 13.
  if (cell_height <= 16) {
    x1 -= 2;
    x2 += 2;
  }
  const int thick = cell_height >= 16 ? 2 : 1;
  const CanvasPen pen = canvas->pen;
  const CanvasBrush brush = canvas->brush;
  set_black_pen(canvas, thick);
  switch (c.caption[0]) {
    case '-':
      canvas_draw_line(canvas, x1, y2, x2, y2);
      break;
    case 'X':
      canvas_draw_line(canvas, x1, y1, x2, y2);
      canvas_draw_line(canvas, x1, y2, x2, y1);
      break;
    case '^': {
      --x1;
      set_black_pen(canvas, 1);
      canvas->brush.kind = CANVAS_BRUSH_SOLID;
      canvas->brush.colour = POSITION_BUTTON_YELLOW;
      canvas_draw_rect(canvas, {x1, y1, x2, y2});
      canvas->brush.kind = CANVAS_BRUSH_HOLLOW;
      const int dx = (x2 - x1) / 2;
      const int dy = (y2 - y1) / 2;
      // The inner square shows the form's state: centred in the yellow one when the form is at its
      // stored position, otherwise in the top-left corner. Without a callback the second picture
      // is drawn.
      if (g_screen_entries.form_at_stored_position != nullptr &&
          g_screen_entries.form_at_stored_position()) {
        canvas_draw_rect(canvas, {x1 + dx / 2, y1 + dy / 2, x2 - dx / 2, y2 - dy / 2});
      } else {
        canvas_draw_rect(canvas, {x1, y1, x1 + dx, y1 + dx});
      }
      break;
    }
    default:
      set_black_pen(canvas, 1);
      canvas_draw_rect(canvas, {x1 + 2, y1, x2, y2 - 1});
      canvas_draw_rect(canvas, {x1, y2 - 3, x1 + 4, y2 + 1});
      break;
  }
  canvas->pen = pen;
  canvas->brush = brush;
}

// Counts bytes up to the first one below 32 and adds a cell if that byte is the closing zero: "OK"
// gives 3, while "OK" followed by a line break gives 2. The cast keeps bytes from 128 up from
// comparing as negative where char is signed.
int caption_cells(const char* caption) {
  int n = 0;
  while (static_cast<uint8_t>(caption[n]) >= 32) ++n;
  return caption[n] == '\0' ? n + 1 : n;
}

void draw_caption_text(const ScreenControl& c, int text_x, int y, const Cells& cells,
                       int caption_offset) {
  const char* text = c.caption;
  const bool small = (c.flags & CF_SMALL) != 0;
  if (c.flags & CF_DOC_NAME) {
    if (g_screen_entries.document_title == nullptr) return;
    text = g_screen_entries.document_title();
    if (text == nullptr) return;
    if (text[0] == '\0') text = "(no name yet)";
  }
  const int column = -text_x;  // every line from text x - 1
  if (small) {
    // The current metrics are switched to the small face for this one caption and must be popped
    // again, as the following controls are drawn with the table's face.
    push_text_metrics();
    g_display.current = g_display.presets[FACE_ROLE_SMALL];
    draw_text_transparent(-(y + caption_offset), column, text);
    pop_text_metrics();
    return;
  }
  const int top = cells.height <= 14 ? y + 1 : y;
  if (c.flags & CF_CENTRED) {
    draw_text_transparent(-y, -c.x, text);
  } else if (c.flags & CF_NO_BOX) {
    // Raised for this label alone and put back to 0, the value the drawing loop sets before each
    // control.
    g_text.opaque_text = 1;
    draw_text(-top, column, text);
    g_text.opaque_text = 0;
  } else {
    draw_text_transparent(-top, column, text);
  }
}

ControlMisfitHook g_misfit_hook = nullptr;

// The cells of a caption's widest line: colour codes take none, a glyph code and its byte one.
int caption_visible_cells(const char* caption) {
  int widest = 0;
  int cells = 0;
  for (const char* p = caption; *p != '\0'; ++p) {
    const uint8_t b = static_cast<uint8_t>(*p);
    if (b == TC_NEWLINE) {
      cells = 0;
      continue;
    }
    if (b == TC_GLYPH || (b >= 1 && b <= TC_ESCAPE_LAST)) {
      ++cells;
      // The byte after a code belongs to it and is skipped, even if it is printable. The test for
      // zero keeps a code at the very end from carrying the scan past the caption's end.
      if (p[1] != '\0') ++p;
    } else if (b >= 32) {
      ++cells;
    }
    widest = std::max(widest, cells);
  }
  return widest;
}

// Tells the hook about a caption that runs past its control's right edge.
void check_caption_fits(const ScreenControl& c, int text_x, const Cells& cells, bool framed) {
  // A check box's or a radio mark's caption stands beside the mark, past the control's cells.
  if (g_misfit_hook == nullptr ||
      (c.flags & (CF_DOC_NAME | CF_FIT_CAPTION | CF_CHECKBOX | CF_RADIO)) != 0)
    return;
  const int start = (c.flags & CF_CENTRED) ? c.x : text_x;
  const int cell_width = (c.flags & CF_SMALL) ? cells.small_width : cells.width;
  // For the box from 19 to 59 with its caption at 24, a five-letter caption in 8-pixel cells ends
  // at 64 and is reported; a four-letter one ends at 56 and fits.
  const int caption_right = start + caption_visible_cells(c.caption) * cell_width;
  // What the screen's edge cuts off does not fit either.
  const int box_right =
      std::min(c.x + (framed ? c.drawn_width : c.hit_width), g_display.screen_width + 1);
  if (caption_right > box_right) g_misfit_hook(c, nullptr, caption_right, box_right);
}

// A group frame stands around controls by design: only the others are held apart.
bool shown_with_box(const ScreenControl& c) {
  return (c.flags & (CF_HIDDEN | CF_REGION | CF_NO_BOX | CF_GROUP_FRAME)) == 0 &&
         !is_title_button(c) && c.hit_width > 0 && c.hit_height > 0;
}

// Tells the hook about two shown controls of a table whose boxes overlap.
void check_controls_apart(const ScreenControl* table, int count) {
  if (g_misfit_hook == nullptr) return;
  for (int i = 0; table[i].flags != CF_END && (count == 0 || i < count); ++i) {
    const ScreenControl& a = table[i];
    if (!shown_with_box(a)) continue;
    for (int j = i + 1; table[j].flags != CF_END && (count == 0 || j < count); ++j) {
      const ScreenControl& b = table[j];
      if (!shown_with_box(b)) continue;
      // Boxes that merely touch count as apart: one ending at 59 and another starting at 59 are
      // not reported.
      const bool apart = a.x + a.hit_width <= b.x || b.x + b.hit_width <= a.x ||
                         a.y + a.hit_height <= b.y || b.y + b.hit_height <= a.y;
      if (!apart) g_misfit_hook(a, &b, a.x + a.hit_width, b.x);
    }
  }
}

// Lays out one record and paints it. The kind flags are tried in a fixed order, so a record
// carrying several takes the first match. The adjusted x, y, height and width are locals: they
// change the painted box and drawn_width, while the hit box stays as the layout wrote it.
void draw_one(ScreenControl* c, const Cells& cells, int caption_offset) {
  Layout layout = lay_out(c, cells);
  if (c->flags & CF_HIDDEN) {
    if (!(c->flags & CF_REGION)) {
      // Erasing takes in a margin around the hit box, the widest part of it below. A hidden region
      // is left alone, because regions paint nothing that would need erasing.
      fill_rect(c->x - 1, c->y, c->x + c->hit_width + 2, c->y + c->hit_height + 5,
                palette_pixel(PALETTE_BACKGROUND));
    }
    return;
  }
  c->drawn_width = c->hit_width;
  if (c->flags & CF_REGION) return;
  if (c->flags & CF_PICTURE) {
    draw_picture(c->style, c->x, c->y);
    return;
  }
  int box_style = BOX_RAISED;
  int x = c->x;
  int y = c->y;
  int height = c->hit_height;
  int width = c->drawn_width;
  bool caption = true;
  bool box = true;
  const int cw = (c->flags & CF_SMALL) ? cells.small_width : cells.width;
  if (c->flags & CF_FIT_CAPTION) {
    width = caption_cells(c->caption) * cw;
    box_style = BOX_ETCHED;
  } else if (c->flags & CF_GROUP_FRAME) {
    // The frame grows by one small cell width to the left, top and bottom, while its right edge
    // stays put because x and width change by the same amount. With 6-pixel cells, y - 6 and
    // height + 12 move the bottom down by 6.
    x -= cells.small_width;
    y -= cells.small_width;
    height += 2 * cells.small_width;
    width += cells.small_width;
    box_style = c->style;
    caption = false;
  } else if (c->flags & CF_CHECKBOX) {
    box = false;
    --height;
    width = 2 * cells.width;
    draw_check_box((c->flags & CF_CHECKED) != 0, c->x, c->y);
    // Two cells clear the box's picture in the menu face; a smaller face needs the picture's own
    // width, or the caption would be written over the box.
    layout.text_x += std::max(2 * cells.width, check_box_size() + 2);
  } else if (c->flags & CF_RADIO) {
    // Moving the top down a pixel and taking one off the height leaves the bottom edge where it
    // was; entry fields and framed labels do the same.
    --height;
    ++y;
    width = 2 * cells.width;
    box_style = BOX_SUNKEN;
    layout.text_x += 2 * cells.width;
  } else if (c->flags & CF_ENTRY) {
    box_style = BOX_SUNKEN;
    ++y;
    --height;
  } else if (c->flags & CF_FRAMED_LABEL) {
    box_style = BOX_ETCHED | BOX_THIN;
    width -= 3;
    ++y;
    --height;
  } else if (c->flags & CF_NO_BOX) {
    box = false;
  }
  c->drawn_width = static_cast<int16_t>(width);
  if (box) draw_box(box_style, -y, x, height, width, 0);
  // The mark must follow draw_box, since it stands inside the box just painted.
  if ((c->flags & CF_RADIO) && (c->flags & CF_CHECKED)) {
    const char mark[] = {static_cast<char>(TC_HIGHLIGHT), static_cast<char>(TC_GLYPH),
                         static_cast<char>(7 + 33), 0};
    draw_text_transparent(-(c->y + 1), c->x + cells.width / 2, mark);
  }
  if (!caption) return;
  if (is_title_button(*c)) {
    draw_title_glyph(*c, cells.height);
    return;
  }
  draw_caption_text(*c, layout.text_x, c->y, cells, caption_offset);
  // A box drawn round the caption holds it; a bare label owns the cells of its width.
  check_caption_fits(*c, layout.text_x, cells, box);
}

}  // namespace

// Captions longer than 35 bytes are cut; the zero-filled caption array supplies the closing zero
// that strncpy leaves out in that case. Style and the pixel box stay 0, so pictures, group frames
// and fixed controls need those set afterwards.
ScreenControl make_control(const char* caption, uint8_t id, int row, int column, int height,
                           int width, int hint, uint32_t flags) {
  ScreenControl c;
  std::strncpy(c.caption, caption, CONTROL_CAPTION_SIZE - 1);
  c.id = id;
  c.row = static_cast<int16_t>(row);
  c.column = static_cast<int16_t>(column);
  c.height = static_cast<int16_t>(height);
  c.width = static_cast<int16_t>(width);
  c.hint = static_cast<int16_t>(hint);
  c.flags = flags;
  return c;
}

ScreenControl end_control() {
  ScreenControl c;
  // Loops compare the whole flags word with CF_END, so no other bit may be set in an end record.
  c.flags = CF_END;
  return c;
}

// Call this last when building a table, and take pointers into the vector afterwards: adding
// records can move its storage. The three buttons at the right count back from the screen's edge
// and "^" stands at the left; "=" has no glyph case of its own and gets the default two-rectangle
// picture.
void append_title_buttons(std::vector<ScreenControl>* table) {
  table->push_back(make_control("-", CONTROL_ID_MINIMISE, 0, -7, 1, 1, 0, 0));
  table->push_back(make_control("=", CONTROL_ID_SIZE, 0, -4, 1, 1, 0, 0));
  table->push_back(make_control("X", CONTROL_ID_CLOSE, 0, -1, 1, 1, 0, 0));
  table->push_back(make_control("^", CONTROL_ID_POSITION, 0, 0, 1, 1, 1, 0));
  table->push_back(end_control());
}

void draw_controls_above(int bottom) {
  ScreenControl* table = g_controls.active;
  if (table == nullptr) return;
  // Uses the y of the last layout. Hidden records are skipped because drawing one would erase its
  // place, and the count of 1 keeps each call from being taken for a whole table.
  for (int i = 0; table[i].flags != CF_END; ++i)
    if (table[i].y < bottom && (table[i].flags & CF_HIDDEN) == 0) draw_controls(&table[i], 1);
}

void layout_control(ScreenControl* control) { lay_out(control, menu_cells()); }

void draw_controls(ScreenControl* table, int count) {
  draw_controls_in_face(table, count, FACE_ROLE_MENU);
}

void draw_controls_in_face(ScreenControl* table, int count, FaceRole role) {
  if (table == nullptr) return;
  // Hit testing is switched on just when the active table changes; redrawing the table that is
  // already active leaves hit_test_off as it was.
  if (count == 0 && table != g_controls.active) {
    g_controls.active = table;
    g_controls.hit_test_off = false;
  }
  // With no surface to draw on, the records still get their boxes, so hit tests work.
  if (g_text.screen.target == nullptr) {
    for (int i = 0; table[i].flags != CF_END && (count == 0 || i < count); ++i)
      layout_control(&table[i]);
    return;
  }
  // The caller's colours come back as they were, whether they came from a base or not.
  const ColourScheme scheme = g_attributes.scheme;
  const int16_t colour_base = g_attributes.colour_base;
  // Captions are never drawn with the window's visible spaces.
  const uint32_t spaces =
      g_text.area.flags != nullptr ? *g_text.area.flags & TEXT_AREA_SHOW_SPACES : 0;
  // Only this bit is cleared, and it is put back at the end by OR-ing in the saved value, which is
  // 0 if the bit was clear on entry.
  if (g_text.area.flags != nullptr) *g_text.area.flags &= ~TEXT_AREA_SHOW_SPACES;
  set_colour_base(0);
  push_text_metrics();
  hide_pointer();
  g_display.current = g_display.presets[role];
  const Cells cells = face_cells(role);
  // Centres small captions in the row: 12-pixel cells with 10-pixel small ones give 1, and 16 with
  // 12 give 2. Bands above 3 use 2 directly.
  const int caption_offset = g_display.band <= 3 ? (cells.height - cells.small_height) / 2 : 2;
  // Hidden controls are erased first: one may share its place with a shown one (a panel's two
  // sets of choices that take turns), which its erase must not wipe out.
  for (const bool hidden : {true, false}) {
    for (int i = 0; table[i].flags != CF_END && (count == 0 || i < count); ++i) {
      if (((table[i].flags & CF_HIDDEN) != 0) != hidden) continue;
      g_text.opaque_text = 0;
      draw_one(&table[i], cells, caption_offset);
    }
  }
  // Left at 1 whatever it was on entry, so callers cannot count on an earlier 0 surviving.
  g_text.opaque_text = 1;
  // Runs after the loop because it compares boxes, which have to be laid out for the whole table
  // first.
  if (count == 0) check_controls_apart(table, count);
  pop_text_metrics();
  g_attributes.colour_base = colour_base;
  g_attributes.scheme = scheme;
  if (g_text.area.flags != nullptr) *g_text.area.flags |= spaces;
}

// The index is not checked against the table's length; the caller must pass a record before the
// end record.
void toggle_control(int n) {
  if (g_controls.active == nullptr) return;
  g_controls.active[n].flags ^= CF_CHECKED;
  draw_controls(&g_controls.active[n], 1);
}

// The group is a run of consecutive records and n must be below count. A count of 0 would clear no
// marks and make draw_controls treat the group as a whole table and activate it.
void select_radio(ScreenControl* group, int n, int count) {
  if (group == nullptr || (group[n].flags & CF_CHECKED)) return;
  for (int i = 0; i < count; ++i) group[i].flags &= ~CF_CHECKED;
  group[n].flags |= CF_CHECKED;
  draw_controls(group, count);
}

void redraw_position_button() {
  if (g_controls.active == nullptr) return;
  for (ScreenControl* c = g_controls.active; c->flags != CF_END; ++c) {
    // Found by the caption's first character and not by id, so another control whose caption
    // starts with "^" must not come earlier in the table.
    if (c->caption[0] == '^') {
      draw_controls(c, 1);
      return;
    }
  }
}

// The first match in table order wins, and the right and bottom edges belong to the box. On a
// pixel shared by two touching controls the earlier record is therefore hit. Invisible regions can
// be hit as well.
const ScreenControl* control_at(int x, int y) {
  if (g_controls.hit_test_off || g_controls.active == nullptr) return nullptr;
  for (const ScreenControl* c = g_controls.active; c->flags != CF_END; ++c) {
    if (c->flags & (CF_HIDDEN | CF_NO_BOX)) continue;
    if (x < c->x || x > c->x + c->hit_width || y < c->y || y > c->y + c->hit_height) continue;
    return c;
  }
  return nullptr;
}

int hit_test_controls(int x, int y) {
  const ScreenControl* c = control_at(x, y);
  if (c == nullptr) return -1;
  if (c->flags & CF_ENTRY) set_pointer_shape(POINTER_TEXT);
  return c->id;
}

ScreenControl* find_control_in(ScreenControl* table, int id) {
  if (table == nullptr) return nullptr;
  for (ScreenControl* c = table; c->flags != CF_END; ++c) {
    if (c->id == id) return c;
  }
  return nullptr;
}

ScreenControl* find_control(int id) { return find_control_in(g_controls.active, id); }

// Saves the pointer, not the records: the table must stay alive and in place until it is popped. A
// null active table is saved and restored like any other.
void push_control_table() { g_controls.table_stack.push_back(g_controls.active); }

void pop_control_table() {
  if (g_controls.table_stack.empty()) return;
  // The hovered control is a record of the table given up, which its owner may free next.
  forget_hovered_control();
  g_controls.active = g_controls.table_stack.back();
  g_controls.table_stack.pop_back();
}

void push_hit_state() {
  g_controls.hit_stack.push_back({g_controls.hit_test_off, g_form.caption_hidden_count});
}

void pop_hit_state() {
  if (g_controls.hit_stack.empty()) return;
  // Copied by value because pop_back ends the life of the element that back() refers to.
  const HitState state = g_controls.hit_stack.back();
  g_controls.hit_stack.pop_back();
  g_controls.hit_test_off = state.hit_test_off;
  g_form.caption_hidden_count = state.caption_hidden_count;
}

void set_control_misfit_hook(ControlMisfitHook hook) { g_misfit_hook = hook; }

// Empties both stacks and drops the active table. The misfit hook lives outside ControlState and
// stays installed.
void reset_controls() { g_controls = ControlState(); }
