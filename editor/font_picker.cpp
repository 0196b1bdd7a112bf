#include "editor/font_picker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_redraw.h"
#include "editor/render.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "text/font_viewer_items.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "ui/find_replace.h"
#include "ui/framed_box.h"
#include "ui/list_window.h"
#include "ui/pointer_motion.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

FontViewer g_font_viewer;

void reset_font_viewer() { g_font_viewer = FontViewer{}; }

namespace {

constexpr int LIST_MOST_ROWS = 19;
constexpr int LIST_WIDTH = 40;
constexpr uint32_t LIST_WINDOW_FLAGS = 0x80011;
constexpr uint16_t LIST_WINDOW_OPTIONS = 20;
constexpr uint32_t LIST_WINDOW_LIST_OPTIONS = 0x20000000;
// Half a grid cell: the glyph's own square, where a click picks it.
constexpr float HALF_CELL = GLYPH_GRID_STEP / 2.0f;
// Room under the lowest row of glyphs for their keys, world units; the keys' gap to the glyph.
constexpr float KEY_ROOM = 0.15f;
constexpr int KEY_GAP_PIXELS = 2;

// ---- the viewer's screen ----

// The viewer's own window, in cells of the normal face: this many rows down, this size, centred.
constexpr int VIEWER_TOP_ROW = 5;
constexpr int VIEWER_ROWS = 19;
constexpr int VIEWER_COLUMNS = 51;
// A screen lower than this puts the button bar in two rows, to leave the glyphs their room; so
// does a window too narrow for the bar in one.
constexpr int ONE_BUTTON_ROW_HEIGHT = 760;
// Pixels between the parts of the window.
constexpr int VIEWER_GAP = 3;

// Where the viewer's parts lie, in screen pixels. The title, the buttons and the status lines
// are written in the micro face: the window's 51 normal columns hold neither the 78-column bar
// nor the 63-character status line in the normal face.
struct ViewerLayout {
  int top_row = 0, left_column = 0, bottom_row = 0, right_column = 0;  // the window, cells
  CanvasRect inside;        // inside the frame
  int text_x = 0;           // where the title and status lines start
  int title_y = 0;
  int button_y[2] = {};     // the bar's rows
  bool two_rows = false;
  int button_height = 0;
  CanvasRect glyphs;        // the page's grid fills this
  int page_status_y = 0;
  int button_status_y = 0;
};

const CellMetrics& micro_cells() { return g_display.presets[FACE_ROLE_MICRO]; }

// The bar's controls: caption, id, width in micro cells (check boxes: besides the box), flags.
struct ViewerButton {
  const char* caption;
  uint8_t id;
  uint32_t flags;
};
constexpr ViewerButton VIEWER_BUTTONS[] = {
    {"Next page", VIEWER_NEXT_PAGE, 0},   {"Prev page", VIEWER_PREV_PAGE, 0},
    {"Change font", VIEWER_CHANGE_FONT, 0}, {"Cancel", VIEWER_CANCEL, 0},
    {"Show:", 0, CF_NO_BOX},              {"Keyboard key", VIEWER_KEYS, CF_CHECKBOX},
    {"Boxes", VIEWER_BOXES, CF_CHECKBOX},
};
// The first control of the bar's second row when it has two.
constexpr size_t SECOND_ROW_FIRST = 4;

// A control's width in pixels: its caption with half a cell on either side, and the box's
// picture before a check box's caption.
int viewer_button_width(const ViewerButton& b) {
  const int w = micro_cells().cell_width;
  const int text = static_cast<int>(std::strlen(b.caption)) * w;
  if (b.flags & CF_CHECKBOX) return std::max(2 * w, check_box_size() + 2) + text + w / 2;
  return text + w;
}

int viewer_bar_width(size_t from, size_t to) {
  const int w = micro_cells().cell_width;
  int width = 0;
  for (size_t i = from; i < to; ++i) width += viewer_button_width(VIEWER_BUTTONS[i]) + w;
  return width;
}

ViewerLayout viewer_layout() {
  const CellMetrics& normal = g_display.presets[FACE_ROLE_NORMAL];
  const CellMetrics& micro = micro_cells();
  const int cw = std::max<int>(1, normal.cell_width);
  const int ch = std::max<int>(1, normal.cell_height);
  ViewerLayout l;
  l.top_row = VIEWER_TOP_ROW;
  l.bottom_row = VIEWER_TOP_ROW + VIEWER_ROWS - 1;
  l.left_column = std::max(2, (normal.last_column + 1 - VIEWER_COLUMNS) / 2);
  l.right_column = l.left_column + VIEWER_COLUMNS - 1;
  l.inside = {l.left_column * cw, l.top_row * ch, (l.right_column + 1) * cw,
              (l.bottom_row + 1) * ch};
  const int mh = micro.cell_height;
  l.text_x = l.inside.left + micro.cell_width;
  l.title_y = l.inside.top + VIEWER_GAP;
  l.button_height = std::max(mh + 6, check_box_size() + 1);
  l.two_rows = g_display.screen_height + 1 < ONE_BUTTON_ROW_HEIGHT ||
               viewer_bar_width(0, std::size(VIEWER_BUTTONS)) >
                   l.inside.right - l.inside.left - micro.cell_width;
  l.button_y[0] = l.title_y + mh + VIEWER_GAP;
  l.button_y[1] = l.two_rows ? l.button_y[0] + l.button_height + VIEWER_GAP : l.button_y[0];
  l.button_status_y = l.inside.bottom - VIEWER_GAP - mh;
  l.page_status_y = l.button_status_y - mh - 1;
  l.glyphs = {l.inside.left + VIEWER_GAP, l.button_y[1] + l.button_height + VIEWER_GAP,
              l.inside.right - VIEWER_GAP, l.page_status_y - VIEWER_GAP};
  return l;
}

// The bar at its pixel places (the controls keep them: CF_FIXED_POS), in one or two rows.
void make_viewer_buttons(const ViewerLayout& l) {
  FontViewer& f = g_font_viewer;
  const int w = micro_cells().cell_width;
  f.buttons.clear();
  int x = l.text_x;
  for (size_t i = 0; i < std::size(VIEWER_BUTTONS); ++i) {
    const ViewerButton& b = VIEWER_BUTTONS[i];
    const bool second_row = l.two_rows && i >= SECOND_ROW_FIRST;
    if (second_row && i == SECOND_ROW_FIRST) x = l.text_x;
    const int width = viewer_button_width(b);
    uint32_t flags = b.flags | CF_FIXED_POS;
    if (b.id == VIEWER_KEYS && f.show_keys) flags |= CF_CHECKED;
    if (b.id == VIEWER_BOXES && f.boxes) flags |= CF_CHECKED;
    // Row and width stand as for any bar control (a row-0 control of width 1 would be taken
    // for a title-bar button); the pixel box below is where it is.
    ScreenControl c = make_control(b.caption, b.id, 1, 1, 1,
                                   static_cast<int>(std::strlen(b.caption)), 0, flags);
    c.x = static_cast<int16_t>(x);
    c.y = static_cast<int16_t>(l.button_y[second_row ? 1 : 0]);
    c.hit_width = static_cast<int16_t>(width);
    c.hit_height = static_cast<int16_t>(l.button_height);
    f.buttons.push_back(c);
    x += width + w;
  }
  f.buttons.push_back(end_control());
}

// A line of the window in the micro face, at a pixel row.
void write_micro_text(int y, int x, const char* text) {
  push_text_metrics();
  g_display.current = micro_cells();
  draw_text(-y, -x, text);
  pop_text_metrics();
}

// The grid of a font's page in world units, with half a cell round it.
struct GridBox {
  float left, right, bottom, top;
};

GridBox grid_box(const StrokeFont* font) {
  const bool symbols = font != nullptr && font->number >= FONT_NUMBER_SYMBOL_BASE;
  const float right = symbols ? SYMBOL_GRID_RIGHT : GLYPH_GRID_RIGHT;
  const float top = symbols ? SYMBOL_GRID_TOP : GLYPH_GRID_TOP;
  const int columns = static_cast<int>(std::floor(right / GLYPH_GRID_STEP)) + 1;
  const int rows = static_cast<int>(std::floor(top / GLYPH_GRID_STEP)) + 1;
  return {-HALF_CELL, (columns - 1) * GLYPH_GRID_STEP + HALF_CELL,
          top - (rows - 1) * GLYPH_GRID_STEP - HALF_CELL - KEY_ROOM, top + HALF_CELL};
}

// Fits the view so that the page's grid fills the window's glyph box, centred. The view's pixels
// count from the drawing area's top-left corner, as the item drawing has them.
void fit_view_to_grid(const CanvasRect& box) {
  ViewState& v = g_view;
  const GridBox g = grid_box(g_font_viewer.font);
  const double region_left = box.left;
  const double region_top = box.top - v.area_top;
  const double region_width = std::max(1, box.right - box.left);
  const double region_height = std::max(1, box.bottom - box.top);
  const double scale = std::min(region_width / (g.right - g.left), region_height / (g.top - g.bottom));
  const double spare_x = (region_width / scale - (g.right - g.left)) / 2.0;
  const double spare_y = (region_height / scale - (g.top - g.bottom)) / 2.0;
  v.scale_x = v.scale_y = static_cast<float>(scale);
  v.view_left = static_cast<float>(g.left - spare_x - region_left / scale);
  v.view_top = static_cast<float>(g.top + spare_y + region_top / scale);
  v.view_right = static_cast<float>(v.view_left + v.area_width / scale);
  v.view_bottom = static_cast<float>(v.view_top - (v.area_bottom - v.area_top) / scale);
  v.pick_tolerance = static_cast<float>(pick_pixels() / scale);
}

TextLayout layout_of(DrawingItem* item) {
  TextLayout l;
  if (const uint8_t* stored = block_text_layout(item_block(item))) read_text_layout(stored, &l);
  return l;
}

// A glyph's key as the viewer writes it: the character, or its code above 126.
std::string key_label(int code) {
  if (code <= 126) return std::string(1, static_cast<char>(code));
  return std::to_string(code);
}

// Written in the micro face just under the glyph's bottom edge, centred under it, in the gap
// before the next row of glyphs.
void write_key_under(DrawingItem* item) {
  if (item->text.empty()) return;
  const TextLayout l = layout_of(item);
  int x = 0;
  int y = 0;
  world_to_screen({l.anchor.x, l.anchor.y - l.height / 2.0f}, &x, &y);
  const std::string key = key_label(static_cast<uint8_t>(item->text[0]));
  const int left = std::max(0, x - static_cast<int>(key.size()) * micro_cells().cell_width / 2);
  write_micro_text(y + g_view.area_top + KEY_GAP_PIXELS, left, key.c_str());
}

// The viewer's window while it is open, and its glyph items: the list that was current when
// it opened (the window's own empty list is current while it runs).
FramedBox g_viewer_box;
DrawingItem* g_viewer_items = nullptr;

void draw_viewer() {
  FontViewer& f = g_font_viewer;
  const ViewerLayout l = viewer_layout();
  hide_pointer();
  fill_cells(l.inside.top, l.inside.left + 1, l.inside.bottom - 1, l.inside.right - 2,
             FILL_PIXELS);
  fill_rect(l.glyphs.left, l.glyphs.top, l.glyphs.right, l.glyphs.bottom, DRAW_WHITE);
  write_micro_text(l.title_y, l.text_x, f.title.c_str());
  fit_view_to_grid(l.glyphs);
  // The glyphs: drawn as the Drawing page draws texts, with or without their frames.
  DrawingOptions& o = g_preferences.drawing;
  o.show_text_boxes = f.boxes ? 1 : 0;
  o.show_tool_width = 0;
  for (DrawingItem* item = g_viewer_items; item != nullptr; item = item->next) {
    if ((item->state & ITEM_FLAG_SELECTED) == 0) continue;
    draw_item(item, 0);
  }
  // The keys after every glyph, so that no frame of the next row crosses them.
  if (f.show_keys)
    for (DrawingItem* item = g_viewer_items; item != nullptr; item = item->next)
      if ((item->state & ITEM_FLAG_SELECTED) != 0) write_key_under(item);
  char status[96];
  if (f.pages <= 1)
    std::snprintf(status, sizeof status, "%s", VIEWER_WHOLE_FONT);
  else
    std::snprintf(status, sizeof status,
                  "Showing page %2d of %2d.  PAGE UP and PAGE DOWN will change pages.", f.page,
                  f.pages);
  write_micro_text(l.page_status_y, l.text_x, status);
  write_micro_text(l.button_status_y, l.text_x, VIEWER_RIGHT_BUTTON);
  make_viewer_buttons(l);
  draw_controls_in_face(f.buttons.data(), 0, FACE_ROLE_MICRO);
  show_pointer();
}

// The window's frame drawn again where the layout puts it on the screen as it is now (a resize
// moves it), and the window over it.
void draw_viewer_again() {
  // A resize that came with the input read is taken first: the viewer is laid out for the
  // window's size now, not the one it had.
  take_pending_resize();
  g_form.redraw_level = 0;
  if (g_font_viewer.status != nullptr) show_status_line(g_font_viewer.status);
  const ViewerLayout l = viewer_layout();
  follow_framed_box(&g_viewer_box, l.top_row, l.left_column, l.bottom_row, l.right_column);
  draw_viewer();
}

void turn_to(int page) {
  FontViewer& f = g_font_viewer;
  if (page < 1 || page > f.pages || page == f.page) return;
  if (show_glyph_page(g_viewer_items, page) == nullptr) return;
  f.page = page;
  draw_viewer();
}

// The glyph in the grid cell under the pointer, or 0.
int glyph_under_pointer() {
  const PointF at = screen_to_world(g_pointer.wanted_x, g_pointer.wanted_y);
  for (DrawingItem* item = g_viewer_items; item != nullptr; item = item->next) {
    if ((item->state & ITEM_FLAG_SELECTED) == 0 || item->text.empty()) continue;
    const TextLayout l = layout_of(item);
    if (std::fabs(at.x - l.anchor.x) <= HALF_CELL && std::fabs(at.y - l.anchor.y) <= HALF_CELL)
      return static_cast<uint8_t>(item->text[0]);
  }
  return 0;
}

// In pick mode the pointer says whether a click would take a glyph.
void show_pick_pointer() {
  set_pointer_shape(glyph_under_pointer() != 0 ? HOVER_SHAPE_ITEM : POINTER_ARROW);
}

// One event of the viewer: the page's result, or a value above 255 to go on.
constexpr int VIEWER_GO_ON = 1000;

int viewer_event(EventCode code, int mode) {
  FontViewer& f = g_font_viewer;
  switch (code) {
    case KEY_ESC: return FONT_VIEWER_CANCELLED;
    case KEY_PGUP: turn_to(f.page - 1); return VIEWER_GO_ON;
    case KEY_PGDN: turn_to(f.page + 1); return VIEWER_GO_ON;
    case EVENT_MIDDLE_DOWN: turn_to(f.page < f.pages ? f.page + 1 : 1); return VIEWER_GO_ON;
    case EVENT_RIGHT_DOWN: return FONT_VIEWER_OTHER_FONT;
    case EVENT_REDRAW:
      draw_viewer_again();
      return VIEWER_GO_ON;
    case EVENT_POINTER_MOVE:
      follow_mouse();
      if (mode == FONT_VIEWER_PICK) show_pick_pointer();
      return VIEWER_GO_ON;
    case EVENT_QUIT: g_events.quit_requested = true; return FONT_VIEWER_CANCELLED;
    case EVENT_LEFT_DOWN: break;
    default:
      if (code >= FONT_FIRST_GLYPH_CODE && code <= FONT_LAST_CODE &&
          font_has_glyph(f.font, static_cast<int>(code)))
        return static_cast<int>(code);
      return VIEWER_GO_ON;
  }
  switch (hit_test_pointer(true)) {
    case VIEWER_NEXT_PAGE: turn_to(f.page + 1); return VIEWER_GO_ON;
    case VIEWER_PREV_PAGE: turn_to(f.page - 1); return VIEWER_GO_ON;
    case VIEWER_CHANGE_FONT: return FONT_VIEWER_OTHER_FONT;
    case VIEWER_CANCEL: return FONT_VIEWER_CANCELLED;
    case VIEWER_KEYS: f.show_keys = !f.show_keys; draw_viewer(); return VIEWER_GO_ON;
    case VIEWER_BOXES: f.boxes = !f.boxes; draw_viewer(); return VIEWER_GO_ON;
    default: break;
  }
  if (mode == FONT_VIEWER_PICK) {
    const int picked = glyph_under_pointer();
    if (picked != 0) return picked;
  }
  return VIEWER_GO_ON;
}

// The text of a font's list line before its line break (its title) and after it (its file).
const std::string& font_file_name(const StrokeFont* font) {
  return font->file_name.empty() ? font->table.name : font->file_name;
}

// The line whose id is the key's number (a line-match hook: 0 when it matches).
int line_has_id(TextLine* line, const char* key) {
  return std::to_string(line->id) == key ? 0 : 1;
}

}  // namespace

int run_font_list(const char* title, int open_on) {
  const CellMetrics& cells = g_display.presets[FACE_ROLE_NORMAL];
  const int lines = count_current_lines();
  // The window numbers its lines for itself: the ids are kept here, in the lines' order, and the
  // chosen line is known by its place.
  std::vector<int> ids;
  for (const TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
    ids.push_back(line->id);
  const int right = std::max(LIST_WIDTH, cells.last_column - 5);
  TextLine* node = create_window(nullptr, {
      .top_row = 6, .left_column = std::max(0, right - LIST_WIDTH),
      .bottom_row = std::min(lines, LIST_MOST_ROWS) + 5, .right_column = right,
      .flags = LIST_WINDOW_FLAGS, .key_filter = list_search_key_filter,
      .line_drawer = draw_window_line, .options = LIST_WINDOW_OPTIONS,
      .legend = LIST_WINDOW_LEGEND, .wrap_width = 125, .title = title,
      .list_options = LIST_WINDOW_LIST_OPTIONS,
  });
  pop_list();
  if (node == nullptr) return -1;
  const std::string open_on_id = std::to_string(open_on);
  find_and_show_line(window_of(node), line_has_id, open_on_id.c_str());
  const TextLine* chosen = run_list_over_screen(node);
  size_t place = 0;
  for (const TextLine* line = chosen; line != nullptr && line->prev != nullptr; line = line->prev)
    ++place;
  const int id = chosen != nullptr && place < ids.size() ? ids[place] : -1;
  destroy_window(node);
  return id;
}

int choose_stroke_font(int open_on) {
  push_list();
  clear_current_list();
  append_font_list_lines();
  if (g_lists.current.first == nullptr) {
    TextLine* line = append_line(NO_STROKE_FONTS_LINE);
    if (line != nullptr) line->id = -1;
  } else {
    // Sorted by title here: the list's own sort numbers its lines anew, and the ids are the fonts.
    struct Line {
      std::string text;
      int16_t id;
      uint8_t state;
    };
    std::vector<Line> lines;
    for (const TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
      lines.push_back({line->text, line->id, line->state});
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
      return compare_font_titles(a.text, b.text) < 0;
    });
    free_current_list();
    for (const Line& l : lines) {
      TextLine* line = append_line(l.text.c_str());
      if (line == nullptr) break;
      line->id = l.id;
      line->state = l.state;
    }
  }
  const int id = run_font_list(FONT_LIST_TITLE, open_on);
  g_form.redraw_level = std::max<uint8_t>(g_form.redraw_level, 1);
  return id;
}

int choose_symbol_font(int open_on) {
  push_list();
  clear_current_list();
  if (append_symbol_font_lines() == 0) {
    TextLine* line = append_line(NO_SYMBOL_FONTS_LINE);
    if (line != nullptr) line->id = NO_SYMBOL_FONTS_ID;
  }
  const int id = run_font_list(SYMBOL_LIST_TITLE, open_on);
  g_form.redraw_level = std::max<uint8_t>(g_form.redraw_level, 1);
  return id == NO_SYMBOL_FONTS_ID ? -1 : id;
}

std::string font_viewer_title(const StrokeFont* font, int mode) {
  if (font == nullptr) return "";
  if (mode == FONT_VIEWER_PICK) return "Select a symbol from the " + font->title + " font";
  return "Viewing " + font->title + " font (filename: " + font_file_name(font) + ".q2f)";
}

int font_viewer_page(int mode) {
  FontViewer& f = g_font_viewer;
  DrawingOptions& o = g_preferences.drawing;
  const uint8_t kept_boxes = o.show_text_boxes;
  const uint8_t kept_tool_width = o.show_tool_width;
  const KeptView kept_view = keep_view();
  f.boxes = kept_boxes != 0;
  f.page = 1;
  f.pages = std::max(1, f.pages);
  g_viewer_items = g_lists.current.first;
  show_glyph_page(g_viewer_items, 1);
  push_control_table();
  push_text_metrics();
  use_normal_font();
  const ViewerLayout l = viewer_layout();
  if (!open_framed_box(&g_viewer_box, l.top_row, l.left_column, l.bottom_row, l.right_column,
                       "")) {
    pop_text_metrics();
    pop_control_table();
    put_back_view(kept_view);
    return FONT_VIEWER_CANCELLED;
  }
  const int opened_width = g_display.screen_width;
  const int opened_height = g_display.screen_height;
  draw_viewer();
  int result = FONT_VIEWER_CANCELLED;
  for (;;) {
    if (g_form.redraw_level != 0) {
      g_form.redraw_level = 0;
      draw_viewer_again();
    }
    move_pointer();
    const EventCode code = wait_input_code();
    if (code == EVENT_TICK || code == 0) continue;
    // An input read while a repaint is pending waits until the viewer is drawn for the size the
    // window has (at the top of the loop): a click takes the button or glyph shown there then.
    if (put_back_for_repaint(code)) continue;
    const int r = viewer_event(code, mode);
    if (r != VIEWER_GO_ON) {
      result = r;
      break;
    }
  }
  // The window goes and the screen under it comes back as it was.
  close_framed_box(&g_viewer_box);
  g_viewer_items = nullptr;
  pop_text_metrics();
  pop_control_table();
  set_pointer_shape(POINTER_ARROW);
  o.show_text_boxes = kept_boxes;
  o.show_tool_width = kept_tool_width;
  put_back_view(kept_view);
  // The view kept is of the screen the viewer opened on: after a resize it shows the same region
  // of the drawing in the drawing area as it is now, as the resize had it for the page.
  if (g_display.screen_width != opened_width || g_display.screen_height != opened_height)
    fit_scale();
  g_form.redraw_level = std::max<uint8_t>(g_form.redraw_level, 1);
  return result;
}

int pick_font(int mode, uint8_t* picked) {
  if (picked != nullptr) *picked = 0;
  const int viewer_mode = mode == PICK_FONT_VIEW ? FONT_VIEWER_VIEW : FONT_VIEWER_PICK;
  int previous = -1;
  int chosen = 0;
  for (;;) {
    unload_fonts();
    show_status_line(PICK_FONT_STATUS);
    g_font_viewer.status = PICK_FONT_STATUS;
    // After "Change font" the list opens on the font just shown.
    int id = mode == PICK_FONT_VIEW ? choose_stroke_font(previous) : choose_symbol_font(previous);
    // Leaving the list after "Change font" goes back to the font shown before.
    if (id < 0) id = previous;
    if (id < 0) break;
    StrokeFont* font = font_with_table(static_cast<int16_t>(id));
    // A font whose glyph table cannot be read (or that is gone) sends the user back to the list.
    if (font == nullptr || font->number != id) {
      previous = -1;
      continue;
    }
    push_list();
    clear_current_list();
    g_font_viewer.font = font;
    g_font_viewer.title = font_viewer_title(font, viewer_mode);
    g_font_viewer.pages = append_font_viewer_items(font);
    const int result = font_viewer_page(viewer_mode);
    free_current_list();
    pop_list();
    g_font_viewer.font = nullptr;
    chosen = font->number;
    if (result > 0) {
      if (picked != nullptr) *picked = static_cast<uint8_t>(result);
      break;
    }
    if (result == FONT_VIEWER_CANCELLED) break;
    previous = id;
  }
  g_font_viewer.status = nullptr;
  reload_text_fonts(false);
  g_form.redraw_level = std::max<uint8_t>(g_form.redraw_level, 1);
  return chosen;
}
