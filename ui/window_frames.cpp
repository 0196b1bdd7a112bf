/*
 * Draws the border, title, shadow and shading of the active text window on the screen canvas, and
 * repairs the area a window leaves when it closes. Drawing a frame first records the window's
 * outer pixel rectangle in its saved and shade fields. Closing copies that rectangle into the
 * shared closed area, and the window that is active next tests its own rectangle against it to
 * decide what to draw again. The frame therefore has to be drawn before the close, and the close
 * has to run before the repair. The shared redraw level links the steps: closing raises it when
 * the screen still needs work, and drawing or repairing sets it back to 0.
 */
#include "ui/window_frames.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/canvas.h"
#include "screen/boxes.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/interface_settings.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/picture_file.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "screen/tick_clock.h"
#include "store/text_helpers.h"
#include "ui/pointer_motion.h"
#include "ui/run_window.h"
#include "ui/text_window.h"
#include "ui/text_window_internal.h"

namespace {

// Measures of a file window's title, in characters of the tiny face: what is taken off the
// border's room, the least room kept after that, and the distance from the window's left pixel
// edge.
constexpr int TITLE_FILE_CUT = 54;
constexpr int TITLE_FILE_LEAST = 15;
constexpr int TITLE_FILE_INDENT = 30;
constexpr uint8_t SHADING_NONE = 0;
constexpr uint8_t SHADING_PATTERN = 1;
constexpr int PALETTE_BACKGROUND = 1;

// Null while the text canvas has no target, so a caller must test the result before drawing.
Canvas* screen() { return g_text.screen.target != nullptr ? &g_text.screen : nullptr; }

// Two lookups: the scheme turns the slot into a palette index, and the palette turns that into a
// pixel value.
uint32_t slot(int s) { return palette_pixel(g_attributes.scheme[s]); }

// Rings shrink by a pixel a side after each.
struct Rings {
  Canvas* canvas;
  // Bounds of the next ring, all four inclusive. After the last ring they enclose what is still to
  // be filled, and draw_margin starts from there.
  int x1, y1, x2, y2;
  // Sets pen, brush and mix anew and does not put them back; draw_window_frame saves and restores
  // them around all the rings.
  void ring(uint32_t rgb) {
    canvas->pen = CanvasPen{};
    canvas->pen.colour = rgb;
    canvas->brush.kind = CANVAS_BRUSH_HOLLOW;
    canvas->mix = CANVAS_MIX_COPY;
    canvas_draw_rect(canvas, {x1, y1, x2 + 1, y2 + 1});
    ++x1;
    ++y1;
    --x2;
    --y2;
  }
};

// Works from the outside in and leaves the bounds in r for draw_margin to carry on from.
void draw_rings(TextWindow* w, Rings* r) {
  const uint32_t background = slot(COLOUR_SLOT_BACKGROUND);
  const bool big = g_display.band >= 4;
  const int style = w->flags & WINDOW_FRAME_STYLE_MASK;
  if ((style & 0x03) == 2) {
    for (int i = 0; i < 5; ++i) r->ring(background);
    Canvas* c = r->canvas;
    // The hollow brush and copy mix set by the rings above still hold, so only the pen's colour
    // has to change.
    c->pen.colour = colour_pixel(contrast_colour(64));
    canvas_draw_rect(c, {r->x1, r->y1, r->x2 + 1, r->y2});
    c->pen.colour = colour_pixel(contrast_colour(-80));
    canvas_draw_rect(c, {r->x1 + 1, r->y1 + 1, r->x2 + 2, r->y2 + 1});
    Rings inner{c, r->x1 + 1, r->y1 + 1, r->x2 - 1, r->y2 - 2};
    inner.ring(background);
    return;
  }
  const bool file_look = (w->flags & WINDOW_FILE_FRAME) != 0 && w->file != nullptr;
  // The look is the tick's when the frame is first drawn. Drawn again in place (a repaint, a
  // resize) it keeps that look: a look of the later tick drew other rings over the old ones,
  // and the window stood otherwise than one opened at the size.
  if (w->frame_look < 0) w->frame_look = static_cast<int8_t>(g_clock.ticks & 7);
  // A file window shows look 3 whatever is stored; the stored look counts again once the file or
  // the flag is gone.
  const int look = file_look ? 3 : w->frame_look;
  // A plain pixel value, not a scheme slot, so the outermost ring is the same in every colour
  // scheme.
  r->ring(0);
  if ((style & 0x03) == 1 || style == 4) r->ring(background);
  const uint32_t s4 = slot(COLOUR_SLOT_TITLE);
  const uint32_t s5 = slot(COLOUR_SLOT_FRAME);
  const uint32_t s6 = slot(COLOUR_SLOT_FRAME_INNER);
  // Both branches draw four rings, or five with big, so the look never changes how thick the
  // border is.
  if (look == 3 || look == 4) {
    r->ring(look == 3 ? s4 : s5);
    r->ring(s6);
    if (big) r->ring(s6);
    r->ring(look == 3 ? s5 : background);
    r->ring(look == 3 ? s6 : s5);
  } else {
    // The position of the ring in the inner frame colour. Look 5 with big draws frame, frame,
    // title, frame, inner; look 1 without big draws frame, inner, frame, frame.
    const int inner_ring = (look == 0 || look == 5) ? 3 : 1;
    for (int k = 0; k < 4; ++k) {
      if (big && k == 1 && look <= 2) r->ring(s5);
      if (big && k == 2 && look == 5) r->ring(s4);
      if (big && k == 2 && look >= 6) r->ring(background);
      r->ring(k == inner_ring ? s6 : s5);
    }
  }
  r->ring(background);
}

// Clears the space between the innermost ring and the text cells. Background rings close it in
// from all sides, then two fills take what is left above the top row and below the bottom row.
void draw_margin(TextWindow* w, Rings* r) {
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  const uint32_t background = slot(COLOUR_SLOT_BACKGROUND);
  // A cell 8 pixels wide gives four rings, or two when the font mode is not the normal one.
  int margin = cw / 2;
  if (w->font_mode != FONT_MODE_NORMAL) margin -= 2;
  for (int i = 0; i < margin; ++i) r->ring(background);
  fill_rect(r->x1, r->y1, r->x2 + 1, w->top_row * ch, background);
  fill_rect(r->x1, (w->bottom_row + 1) * ch, r->x2 + 1, r->y2 + 1, background);
}

// The option works in reverse: a nonzero value switches shading off.
bool shading_off() { return g_interface.shading_option != 0; }

// Pattern 0 for the pattern style, else a plain fill in palette colour 1.
void shade_area(int left, int top, int right, int bottom) {
  // SHADING_NONE would end up in the plain fill, so the caller has to rule it out first.
  if (g_interface.shading_style == SHADING_PATTERN) {
    pattern_rect(PATTERN_CHECKER, left, top, right, bottom);
  } else {
    fill_rect(left, top, right, bottom, palette_pixel(PALETTE_BACKGROUND));
  }
}

// The title picture's colour is sampled before the frame is drawn; its size, for the bottom-right
// placement, is returned through width and height (0 when it has none).
void sample_title_picture(const TextWindow* w, int* width, int* height) {
  *width = 0;
  *height = 0;
  if (w->title_picture == 0 || w->picture_placement > PICTURE_TOP_LEFT) return;
  // A nonzero result leaves the size at 0.
  if (draw_picture(w->title_picture, PICTURE_SAMPLE_X, 0) != 0) return;
  if (w->picture_placement == PICTURE_BOTTOM_RIGHT) picture_size(w->title_picture, height, width);
}

// The text area is cleared and the picture drawn into it; the lines go over it transparent.
void place_title_picture(const TextWindow* w, int width, int height) {
  if (w->title_picture == 0) return;
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  // The lines are drawn without a background over a picture and so erase nothing themselves; old
  // text has to be cleared here.
  if (w->picture_placement != PICTURE_UNPLACED) {
    fill_rect(w->left_column * cw, w->top_row * ch, (w->right_column + 1) * cw,
              (w->bottom_row + 1) * ch, slot(COLOUR_SLOT_BACKGROUND));
    if (w->picture_placement == PICTURE_BOTTOM_RIGHT) {
      draw_picture(w->title_picture, w->pixel_right - width, w->pixel_bottom - height);
    } else {
      draw_picture(w->title_picture, w->left_column * cw, w->top_row * ch);
    }
  }
  // Counted for PICTURE_UNPLACED too, though nothing is drawn here for it: draw_window_frame takes
  // a nonzero count as the sign to draw the lines transparent, then sets it back to 0.
  ++g_frames.frame_picture_drawn;
}

// Flags the current window's lines that lie in the closed area for redrawing; false when the
// lines end before the area does.
bool flag_lines_in_closed_area(const TextWindow* w) {
  const int ch = g_display.current.cell_height;
  const ClosedArea& area = g_closed_area.area;
  // Pixels become text rows, clamped to the window. With cells 16 high, an area from 40 to 100
  // covers rows 2 to 6; in a window on rows 3 to 20 that leaves 3 to 6. An area outside the
  // window's rows puts first_row past last_row, and no line is flagged.
  const int first_row = std::max(area.top / ch, static_cast<int>(w->top_row));
  const int last_row = std::min(area.bottom / ch, static_cast<int>(w->bottom_row));
  // The cursor's line is the one whose screen row is known, so the walk along the chain starts
  // there. The caller has checked that it is not null.
  TextLine* line = g_lists.cursor_line;
  int row = w->top_row + w->cursor_row;
  while (row > first_row && line->prev != nullptr) {
    line = line->prev;
    --row;
  }
  while (row < first_row && line->next != nullptr) {
    line = line->next;
    ++row;
  }
  // If the chain ended above first_row, row is still short of it here: that last line is passed
  // over unflagged, line becomes null, and the answer is false.
  for (; row <= last_row; ++row) {
    if (line == nullptr) return false;
    if (row >= first_row) line->state |= LINE_STATE_REDRAW;
    line = line->next;
  }
  return true;
}

}  // namespace

// True when a side of the window falls in the area's columns while the area's top or bottom falls
// in the window's rows, or the same with the axes exchanged. An area strictly inside the window
// gives false, since it hits the lines but not the frame.
bool window_touches_closed_area(int left, int top, int right, int bottom) {
  const ClosedArea& a = g_closed_area.area;
  const auto within = [](int v, int low, int high) { return v >= low && v <= high; };
  const bool side_in_area = within(left, a.left, a.right) || within(right, a.left, a.right);
  const bool area_edge_in_rows = within(a.top, top, bottom) || within(a.bottom, top, bottom);
  const bool edge_in_area = within(top, a.top, a.bottom) || within(bottom, a.top, a.bottom);
  const bool area_side_in_columns = within(a.left, left, right) || within(a.right, left, right);
  return (side_in_area && area_edge_in_rows) || (edge_in_area && area_side_in_columns);
}

// Expects close_window_background to have run and the window to be repaired to be active. At
// redraw level 0 the screen is already right and nothing is done.
void refresh_window_under_closed(int options) {
  TextWindow* w = g_windows.active;
  if (g_form.redraw_level == 0 || w == nullptr || g_lists.cursor_line == nullptr) return;
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  g_windows.redraw_pending = 1;
  // Where the lines end early, no line would paint the rest of the area, so the frame-only bit is
  // dropped and the text area is drawn as well.
  if (!flag_lines_in_closed_area(w) && options >= 0) options &= ~FRAME_ONLY;
  // Takes in the border column, except at column 0, where there is none to the left.
  const int left = (w->left_column > 0 ? w->left_column - 1 : w->left_column) * cw;
  if (window_touches_closed_area(left, w->top_row * ch, w->right_column * cw,
                                 (w->bottom_row + 1) * ch)) {
    if (options >= 0) {
      draw_window_frame(options);
      reset_dirty_rect();
    } else {
      // draw_window_frame clears this note when it draws the frame of that window.
      g_frames.deferred_frame_window = g_windows.active_node;
    }
  }
  // The level goes back to 0 even when the frame was put off; lines_dirty carries the news of the
  // flagged lines instead.
  g_form.redraw_level = 0;
  g_frames.lines_dirty = true;
}

// Uses the bounds noted when the frame was last drawn. Any style but SHADING_NONE gives the
// checker pattern here, whereas shade_closed_area may fill plainly.
void shade_window() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || shading_off() || g_interface.shading_style == SHADING_NONE) return;
  hide_pointer_for_window();
  pattern_rect(PATTERN_CHECKER, w->saved_left, w->saved_top, w->shade_right, w->shade_bottom);
}

void shade_closed_area() {
  if (shading_off() || g_closed_area.clean || g_interface.shading_style == SHADING_NONE) return;
  const ClosedArea& a = g_closed_area.area;
  hide_pointer();
  shade_area(a.left, a.top, a.shade_right, a.shade_bottom);
}

void shade_screen() {
  // Tested here as well as in draw_screen_shade, or the page would be marked as shaded with
  // nothing drawn.
  if (shading_off()) return;
  clear_hover();
  draw_screen_shade();
  g_text.page_shaded = true;
  g_text.shaded_after_window = g_windows.windows_made;
}

void draw_screen_shade() {
  if (shading_off()) return;
  hide_pointer();
  // On a screen 480 pixels high with menu cells of 16, the pattern stops at 448.
  const int menu_height = g_display.presets[FACE_ROLE_MENU].cell_height;
  pattern_rect(PATTERN_LIGHT, 0, 0, g_display.screen_width,
               g_display.screen_height - 2 * menu_height);
}

// With a room of 8, "C:\WORK\NOTES" first loses "C:\", is then cut to the 7 characters "WORK\NO",
// and gets its blank. The blank is added even when the part after the backslash fits whole.
std::string fit_window_title(const char* title, int room) {
  std::string text = title;
  if (static_cast<int>(text.size()) <= room) return text;
  const size_t slash = text.find('\\');
  if (slash != std::string::npos) text = text.substr(slash + 1);
  if (room > 1 && static_cast<int>(text.size()) > room - 1) text = text.substr(0, room - 1);
  return text + " ";
}

namespace {

// The columns of the frame's top border, corners included (cells of `cells`).
void title_border(const TextWindow& w, const CellMetrics& cells, int* left, int* right) {
  *left = w.left_column > 0 ? w.left_column - 1 : w.left_column;
  *right = w.right_column < cells.last_column ? w.right_column + 1 : w.right_column;
}

// The tiny-face characters the top border holds.
int title_room(const TextWindow& w, const CellMetrics& cells) {
  const CellMetrics& tiny = g_display.presets[FACE_ROLE_TINY];
  // Guards the division below.
  if (tiny.cell_width <= 0) return 0;
  int left = 0, right = 0;
  title_border(w, cells, &left, &right);
  // Converts window cells to tiny characters by way of pixels: 42 cells of 8 pixels hold 56
  // characters of 6 pixels.
  return (right - left + 1) * cells.cell_width / tiny.cell_width;
}

}  // namespace

void fit_window_to_title(TextWindow* w) {
  if (w == nullptr || w->title[0] == '\0') return;
  const CellMetrics cells = metrics_for_font_mode(w->font_mode);
  // The title and a blank on either side.
  const int wanted = static_cast<int>(std::strlen(w->title)) + 2;
  int left = w->left_column;
  int right = w->right_column;
  // Grows one column at a time and stops at the limits on both sides, even if the title still does
  // not fit.
  while (title_room(*w, cells) < wanted && (left > 1 || right < cells.last_column - 1)) {
    if (right < cells.last_column - 1) ++right;
    else --left;
    // title_room reads the columns from the window, so they are written back each round; otherwise
    // the room would never grow.
    w->left_column = static_cast<int16_t>(left);
    w->right_column = static_cast<int16_t>(right);
  }
  set_rectangle(w, w->top_row, left, w->bottom_row, right);
  // compute_window_pixels takes no window, so it is called only when the widened one is active.
  if (w == g_windows.active) compute_window_pixels();
}

void draw_window_title() {
  TextWindow* w = g_windows.active;
  // A window on row 0 has no row above it to hold a top border.
  if (w == nullptr || w->top_row < 1 || w->title[0] == '\0') return;
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  const CellMetrics& tiny = g_display.presets[FACE_ROLE_TINY];
  if (tiny.cell_width <= 0) return;
  // A third of a cell into the row above the text, level with the outermost ring.
  const int y = (w->top_row - 1) * ch + ch / 3;
  int left = 0, right = 0;
  title_border(*w, g_display.current, &left, &right);
  int room = title_room(*w, g_display.current);
  const uint8_t text_slot = g_attributes.scheme[COLOUR_SLOT_TEXT];
  // The title's colour is lent to the text slot while the title is drawn. Any return added below
  // must put the old value back first.
  g_attributes.scheme[COLOUR_SLOT_TEXT] = g_attributes.scheme[COLOUR_SLOT_TITLE];
  const bool file_window = (w->flags & WINDOW_FILE_FRAME) != 0 && w->file != nullptr;
  // A room of 100 characters leaves 46; one of 60 would leave 6 and is raised to 15.
  if (file_window) room = std::max(room - TITLE_FILE_CUT, TITLE_FILE_LEAST);
  // A file's path too long for the border keeps its end, the file's name, behind an ellipsis;
  // another title is cut.
  const std::string title =
      file_window ? abbreviate_path(w->title, room - 2) : fit_window_title(w->title, room - 2);
  // These two blanks are why the title was fitted to the room less two.
  const std::string text = " " + title + " ";
  if (!file_window && static_cast<int>(std::strlen(w->title)) > room - 2)
    report_cut_text("the window's frame (its title)", w->title, y);
  int x = 0;
  if (file_window) {
    x = w->pixel_left + TITLE_FILE_INDENT * tiny.cell_width;
  } else {
    // From column 10 to 50 with cells of 8 pixels the centre is at 240; a text of 20 characters, 6
    // pixels each, is 120 wide and starts at 180.
    const int centre = (left + (right - left) / 2) * cw;
    const int text_width = static_cast<int>(text.size()) * tiny.cell_width;
    x = centre - text_width / 2;
    // The title stays on the border it names: a box no wider than its title would otherwise
    // have the title stand out past the frame, where closing the box leaves it behind.
    x = std::max(std::min(x, (right + 1) * cw - text_width), left * cw);
  }
  push_text_metrics();
  use_smallest_font();
  const uint8_t opaque = g_text.opaque_text;
  // Opaque, so that the title's cells cover the rings they lie on.
  g_text.opaque_text = 1;
  draw_text(-y, std::max(x, 0), text.c_str());
  g_text.opaque_text = opaque;
  pop_text_metrics();
  g_attributes.scheme[COLOUR_SLOT_TEXT] = text_slot;
}

void draw_window_footer(TextLine* node, const std::string& lead, const std::string& words) {
  const TextWindow* w = window_of(node);
  const CellMetrics& tiny = g_display.presets[FACE_ROLE_TINY];
  if (w == nullptr || tiny.cell_width <= 0 || screen() == nullptr) return;
  // The node's window need not be the active one, so the cell size comes from its own font mode
  // and not from the current display.
  const CellMetrics cells = metrics_for_font_mode(w->font_mode);
  const int ch = cells.cell_height;
  int left = 0, right = 0;
  title_border(*w, cells, &left, &right);
  // A blank either side, and a cell of the border at each end left standing.
  const int room = title_room(*w, cells) - 4;
  if (room <= 0) return;
  std::string text = " " + lead + words + " ";
  if (static_cast<int>(text.size()) > room) {
    // The last keys that fit, whole: a key's name cut short would name another.
    const size_t kept = std::min<size_t>(std::max(0, room - static_cast<int>(lead.size()) - 5),
                                         words.size());
    std::string tail = words.substr(words.size() - kept);
    // A character other than a blank before the tail means the cut fell inside a word, and the
    // tail then starts after its first blank. "Esc Enter Home" cut to 7 gives "er Home" and so
    // "Home". The size test keeps the index from wrapping when words is empty.
    if (kept < words.size() && words[words.size() - kept - 1] != ' ') {
      const size_t blank = tail.find(' ');
      tail = blank == std::string::npos ? std::string() : tail.substr(blank + 1);
    }
    text = " " + lead + "..." + tail + " ";
  }
  // The border under the text area is half a cell high: the words stand on it as the title
  // stands on the top border.
  const int y = (w->bottom_row + 1) * ch + std::max(0, ch / 2 - tiny.cell_height);
  const int x = (left + 1) * cells.cell_width;
  hide_pointer_for_window();
  const uint8_t text_slot = g_attributes.scheme[COLOUR_SLOT_TEXT];
  g_attributes.scheme[COLOUR_SLOT_TEXT] = g_attributes.scheme[COLOUR_SLOT_TITLE];
  push_text_metrics();
  use_smallest_font();
  const uint8_t opaque = g_text.opaque_text;
  g_text.opaque_text = 1;
  draw_text(-y, x, text.c_str());
  g_text.opaque_text = opaque;
  pop_text_metrics();
  g_attributes.scheme[COLOUR_SLOT_TEXT] = text_slot;
}

void draw_window_shadow() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  const CellMetrics& c = g_display.current;
  const int cw = c.cell_width;
  const int ch = c.cell_height;
  // The shadow needs free cells beyond the frame; too near an edge the window gets none, and the
  // shade bounds keep the values they had.
  if (w->top_row <= 0 || w->bottom_row >= c.last_row - 1 || w->left_column <= 1 ||
      w->right_column >= c.last_column - 1)
    return;
  // The lower half of the row under the text: with cells 16 high and bottom row 10, from 184 to
  // 192.
  const int band_top = (w->bottom_row + 1) * ch + ch / 2;
  pattern_rect(PATTERN_SHADOW, (w->left_column + 1) * cw + 4, band_top,
               (w->right_column + 3) * cw - 1, band_top + ch / 2);
  const int side = (w->right_column + 2) * cw - 1;
  pattern_rect(PATTERN_SHADOW, side, w->top_row * ch + ch / 2, side + cw,
               (w->bottom_row + 2) * ch - 2);
  // Pulls the shade bounds in from the full saved rectangle, so that later shading largely leaves
  // the shadow strips alone.
  w->shade_bottom = static_cast<int16_t>(band_top + 1);
  w->shade_right = static_cast<int16_t>((w->right_column + 2) * cw);
}

// The order matters: the copy of the screen is taken before anything is drawn, the frame comes
// next, then shadow and picture, and the lines last, on top of the picture.
void draw_window_frame(int options) {
  ++g_frames.frames_drawn;
  TextWindow* w = g_windows.active;
  hide_pointer_for_window();
  g_form.redraw_level = 0;
  if (w == nullptr) return;
  if (w->file == nullptr) ++g_frames.fileless_frames_drawn;
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  const int screen_right = g_display.screen_width;
  const int screen_bottom = g_display.screen_height;
  // The rectangle takes in border and shadow, clamped to the screen. Columns 10 to 50 and rows 5
  // to 20 with cells of 8 by 16 give 72 to 424 across and 69 to 352 down.
  w->saved_left = static_cast<int16_t>(std::max(0, (w->left_column - 1) * cw));
  w->saved_top = static_cast<int16_t>(std::max(0, ch / 3 + (w->top_row - 1) * ch));
  w->saved_right = static_cast<int16_t>(std::min(screen_right - 1, (w->right_column + 3) * cw));
  w->saved_bottom = static_cast<int16_t>(std::min(screen_bottom - 1, (w->bottom_row + 2) * ch));
  Canvas* canvas = screen();
  int picture_width = 0;
  int picture_height = 0;
  if ((w->flags & WINDOW_FRAME_STYLE_MASK) != 0 && canvas != nullptr) {
    w->shade_right = w->saved_right;
    w->shade_bottom = w->saved_bottom;
    const int cells = (w->right_column - w->left_column + 1) * (w->bottom_row - w->top_row + 1);
    // Only the first drawing takes a copy: a later one would save the window itself as its own
    // background. A text area of 60 by 20 is 1200 cells and already too large.
    if ((w->flags & WINDOW_KEEP_UNDER) && w->saved_background == nullptr &&
        cells < FRAME_SAVE_UNDER_CELLS) {
      // Owned by the window until close_window_background deletes it.
      w->saved_background = new CanvasSaveUnder();
      canvas_save_under(*canvas, {w->saved_left, w->saved_top, w->saved_right + 1,
                                  w->saved_bottom + 1},
                        w->saved_background);
    }
    sample_title_picture(w, &picture_width, &picture_height);
    const CanvasPen pen = canvas->pen;
    const CanvasBrush brush = canvas->brush;
    const CanvasMix mix = canvas->mix;
    Rings rings{canvas, (w->left_column - 1) * cw, ch / 3 + (w->top_row - 1) * ch,
                w->pixel_right + 2 * cw - 1, w->pixel_bottom + ch / 2};
    if ((w->flags & WINDOW_FRAME_STYLE_MASK) == 4) rings.y2 -= 4;
    draw_rings(w, &rings);
    draw_margin(w, &rings);
    canvas->pen = pen;
    canvas->brush = brush;
    canvas->mix = mix;
    draw_window_title();
    if ((options & FRAME_ONLY) == 0) {
      if ((w->flags & WINDOW_NO_SHADOW) == 0) draw_window_shadow();
      place_title_picture(w, picture_width, picture_height);
    }
  }
  if ((options & FRAME_ONLY) == 0) {
    const uint8_t opaque = g_text.opaque_text;
    // An opaque line would wipe out the picture beneath it.
    if (g_frames.frame_picture_drawn != 0) g_text.opaque_text = 0;
    request_full_redraw();
    redraw_window_lines();
    g_text.opaque_text = opaque;
    g_frames.frame_picture_drawn = 0;
  }
  if (g_frames.deferred_frame_window == g_windows.active_node) g_frames.deferred_frame_window = nullptr;
  g_run.last_framed_window = g_windows.active_node;
  w->flags &= ~WINDOW_FULL_REDRAW;
}

int close_window_background() {
  TextWindow* w = g_windows.active;
  hide_pointer_for_window();
  g_run.last_framed_window = nullptr;
  // Read before the branches below change the level: it tells whether the screen was in order
  // before this close.
  const bool clean_before = g_form.redraw_level == 0;
  if (w == nullptr) return clean_before ? 1 : 0;
  // Copied by value, so the repair can go on after the window itself is gone.
  g_closed_area.area = {w->saved_left, w->saved_top, w->saved_right,
                     w->saved_bottom, w->shade_right, w->shade_bottom};
  g_closed_area.clean = false;
  Canvas* canvas = screen();
  if ((w->flags & WINDOW_KEEP_UNDER) && w->saved_background != nullptr) {
    if (canvas != nullptr) canvas_restore_under(canvas, *w->saved_background);
    delete w->saved_background;
    w->saved_background = nullptr;
    // The copy mends only this window's area; a redraw that was owed before is still owed.
    g_form.redraw_level = clean_before ? 0 : 1;
    reset_dirty_rect();
  } else if (w->flags & WINDOW_SHADE_ON_CLOSE) {
    // The level rises even when the shading is skipped, since the area still has to be redrawn.
    if (g_frames.shading_skip == 0) shade_closed_area();
    ++g_form.redraw_level;
  } else if (!clean_before || w->background_lost) {
    ++g_form.redraw_level;
  }
  // Frees a copy still held when the keep flag has been cleared meanwhile. After the first branch
  // the pointer is null, and deleting null does nothing.
  delete w->saved_background;
  w->saved_background = nullptr;
  // Counts down with each window closed, whether or not it would have been shaded.
  if (g_frames.shading_skip > 0) --g_frames.shading_skip;
  return g_form.redraw_level == 0 ? 1 : 0;
}
