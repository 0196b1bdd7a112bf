#include "editor/page_redraw.h"

#include <algorithm>
#include <cmath>

#include "cam/item_walkers.h"
#include "cam/make_nc.h"
#include "editor/background_image_view.h"
#include "editor/canvas_cursor.h"
#include "editor/draw_style.h"
#include "editor/edit_session.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/print_view.h"
#include "editor/render.h"
#include "editor/template_items.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/point_arrays.h"
#include "import/import_drawing.h"
#include "nc/path_code.h"
#include "records/pen_move.h"
#include "job/background_image.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/line_list.h"

ItemCulling g_item_culling;

namespace {

int client_width() { return g_display.screen_width + 1; }

int area_height() { return g_view.area_bottom - g_view.area_top; }

// The drawing's pixels run from area_top to area_bottom, both included, and from column 0 to
// just before the side panel (which takes the column at area_width), or to the screen's last
// column without it. The clear, the back buffer and its blit all cover exactly these, so a
// drawing redrawn on its own leaves the same pixels as one redrawn with the page around it.
int area_rows() { return area_height() + 1; }
int area_right_end() { return g_view.narrow_box ? g_view.area_width : g_view.area_width + 1; }

void make_back_buffer() {
  ViewState& v = g_view;
  v.back_buffer = Surface{};
  if (g_preferences.drawing.no_flicker == 0) return;
  surface_resize(&v.back_buffer, std::max(client_width(), 1), std::max(area_rows(), 1));
  canvas_init(&v.back_canvas, &v.back_buffer);
}

bool pointer_drawn_in_area() {
  const ViewState& v = g_view;
  return g_pointer.drawn && g_pointer.drawn_x < v.area_width && g_pointer.drawn_y > v.area_top &&
         g_pointer.drawn_y < v.area_bottom;
}

// Tool paths of the NC run, as wide as the tool where the preference asks for it.
void draw_tool_paths() {
  const DrawingOptions& o = g_preferences.drawing;
  const bool printing = g_draw_style.printing != 0;
  if ((printing ? o.print_tool_paths : o.show_tool_paths) == 0) return;
  const LineList& paths = g_lists.slots[LIST_SLOT_TOOL_PATHS];
  if (paths.first == nullptr) return;
  DrawStyle& style = g_draw_style;
  auto width_of = [](DrawingItem* item, bool finishing) {
    CamParams params;
    if (const uint8_t* cam = block_cam_params(item_block(item))) read_cam_params(cam, &params);
    const CamToolBlock& tool = finishing ? params.finishing : params.roughing;
    return static_cast<int16_t>(std::clamp(tool.cut_width * g_view.scale_x, 0.0f, 30000.0f));
  };
  for (DrawingItem* item = paths.first; item != nullptr; item = item->next) {
    const bool finishing = item->attributes[TOOL_PATH_LETTER_ATTR] == 'f';
    style.pen_width = 0;
    if (finishing) {
      style.draw_colour = o.tool_paths_at_tool_width != 0 ? COLOUR_FINISH_WIDE : COLOUR_FINISH_THIN;
      if (o.tool_paths_at_tool_width != 0) style.pen_width = width_of(item, true);
    } else {
      style.draw_colour = COLOUR_ROUGHING;
      if (o.tool_paths_at_tool_width != 0) style.pen_width = width_of(item, false);
    }
    if (printing) style.pen_width = o.print_pen_width;
    draw_tool_path_item(item);
  }
  if (o.tool_circles != 0) {
    for (DrawingItem* item = paths.first; item != nullptr; item = item->next) {
      const bool finishing = item->attributes[TOOL_PATH_LETTER_ATTR] == 'f';
      style.draw_colour = finishing ? COLOUR_FINISH_WIDE : COLOUR_ROUGHING;
      style.pen_width = width_of(item, finishing);
      style.tool_circle_radius = static_cast<int16_t>(style.pen_width / 2);
      if (style.tool_circle_radius > 6) draw_tool_circles(item);
    }
  }
  style.pen_width = 0;
  style.tool_circle_radius = 0;
}

void draw_one_item(DrawingItem* item) {
  g_draw_style.draw_colour = item_layer(item);
  if (g_draw_style.printing != 0) g_draw_style.pen_width = g_preferences.drawing.print_pen_width;
  draw_item(item, 0);
}

// A box in world units grown point by point.
struct WorldBox {
  PointF low{1e38f, 1e38f};
  PointF high{-1e38f, -1e38f};
  void grow(float x, float y) {
    low.x = std::min(low.x, x);
    low.y = std::min(low.y, y);
    high.x = std::max(high.x, x);
    high.y = std::max(high.y, y);
  }
  void grow_round(float x, float y, float r) {
    grow(x - r, y - r);
    grow(x + r, y + r);
  }
  bool valid() const {
    return std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) &&
           std::isfinite(high.y) && low.x <= high.x && low.y <= high.y;
  }
};

// The box an item's links are drawn within: lines and boxes by their corners, an arc within its
// whole circle, an ellipse within the circle of its longer axis, a quadratic link and a Bezier
// run within their control points, a spline run by its curve sampled within the job tolerance
// (the margin takes up what a printed sampling strays from it); false for another link.
bool grow_by_links(DrawingItem* item, WorldBox* box) {
  LinkRecord* r = item_nodes(item);
  const LinkRecord* closing = item_closing_record(item);
  if (r == nullptr || closing == nullptr || r >= closing) return false;
  while (r < closing) {
    const float code = r->code;
    const PointF c = r->centre;
    if (code == LINK_SPLINE) {
      PointF low{1e38f, 1e38f}, high{-1e38f, -1e38f};
      LinkRecord* after = std::max(grow_box_by_spline_run(r, &low, &high), r + 1);
      box->grow(low.x, low.y);
      box->grow(high.x, high.y);
      for (; r < after && r < closing; ++r) {
        box->grow(r->point.x, r->point.y);
        box->grow(r[1].point.x, r[1].point.y);
      }
      continue;
    }
    if (code > 0.0f) {
      box->grow_round(c.x, c.y, code);
    } else if (code == LINK_QUADRATIC) {
      box->grow(c.x, c.y);
    } else if (code == LINK_ELLIPSE) {
      const float a = std::hypot(r->point.x - c.x, r->point.y - c.y);
      const float b = std::hypot(r[1].point.x - c.x, r[1].point.y - c.y);
      box->grow_round(c.x, c.y, std::max(a, b));
    } else if (code != LINK_FLEXIBLE_LINE && code != LINK_RIGID_LINE && code != -2.0f &&
               code != LINK_GAP && code != LINK_BOX && code != LINK_BEZIER) {
      return false;
    }
    box->grow(r->point.x, r->point.y);
    box->grow(r[1].point.x, r[1].point.y);
    ++r;
  }
  return true;
}

// A drill point: its circle at every copy of its array, and the array's marker at the closing
// node (the pixel-sized markers lie within the culling margin).
bool grow_by_point(DrawingItem* item, WorldBox* box) {
  LinkRecord* r = item_nodes(item);
  if (r == nullptr || item_link_count(item) != 1 || r->code > LINK_POINT) return false;
  const float radius = -(r->code - LINK_POINT);
  for_each_array_position(r, [&](const PointF& p) { box->grow_round(p.x, p.y, radius); });
  box->grow(r[1].point.x, r[1].point.y);
  return true;
}

// The strokes of a text as the plotter draws them, each as wide as the tool may draw it.
WorldBox g_stroke_box;

void grow_by_pen_move() {
  PenMove& m = g_pen_move;
  if (m.code >= 'R') return;
  if (m.code != 'A') {
    m.x += m.dx;
    m.y += m.dy;
  }
  if (m.code == '1' || m.code == '2' || m.code == '3') {
    g_stroke_box.grow(m.x, m.y);
    g_stroke_box.grow(m.x - m.dx, m.y - m.dy);
    if (m.code != '1') {
      // An arc lies within its whole circle.
      const float cx = m.x - m.dx + m.i;
      const float cy = m.y - m.dy + m.j;
      g_stroke_box.grow_round(cx, cy, std::hypot(m.i, m.j));
    }
  }
  m.dx = m.dy = 0.0f;
}

bool grow_by_text(DrawingItem* item, WorldBox* box) {
  if (!grow_by_links(item, box)) return false;  // the frame
  float half_tool = 0.0f;
  if (const uint8_t* cam = block_cam_params(item_block(item))) {
    read_cam_params(cam, &g_encoder_inputs.current_cam_params);
    g_encoder_inputs.current_tool_block = g_encoder_inputs.current_cam_params.finishing;
    half_tool = std::max(0.0f, g_encoder_inputs.current_tool_block.cut_width * 0.5f);
  }
  g_stroke_box = WorldBox{};
  text_to_strokes(item, grow_by_pen_move);
  if (g_stroke_box.valid()) {
    box->grow_round(g_stroke_box.low.x, g_stroke_box.low.y, half_tool);
    box->grow_round(g_stroke_box.high.x, g_stroke_box.high.y, half_tool);
  }
  return true;
}

// The box an item is drawn within; false for an item drawn beyond any box worked out here.
bool item_draw_box(DrawingItem* item, PointF* low, PointF* high) {
  WorldBox box;
  bool known = false;
  const uint8_t type = item_type(item);
  if (type >= ITEM_TEXT_LIKE) known = grow_by_text(item, &box);
  else if (type == ITEM_POINT) known = grow_by_point(item, &box);
  else if (type < ITEM_FIRST_TEXT_KIND) known = grow_by_links(item, &box);
  if (!known || !box.valid()) return false;
  *low = box.low;
  *high = box.high;
  return true;
}

// The grid cells a world box covers, clamped to the grid; false for a box the grid cannot hold.
bool culling_cells(const ItemCulling& c, PointF low, PointF high, int* x0, int* y0, int* x1,
                   int* y1) {
  const auto cell = [](float at, float from, float size, int count) {
    const double k = std::floor((static_cast<double>(at) - from) / size);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
  };
  if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) ||
      !std::isfinite(high.y))
    return false;
  *x0 = cell(low.x, c.grid_low.x, c.cell_width, c.grid_columns);
  *x1 = cell(high.x, c.grid_low.x, c.cell_width, c.grid_columns);
  *y0 = cell(low.y, c.grid_low.y, c.cell_height, c.grid_rows);
  *y1 = cell(high.y, c.grid_low.y, c.cell_height, c.grid_rows);
  return true;
}

// Items at most this many grid cells wide and high are filed in the cells they cover; larger
// ones are looked at for every window.
constexpr int64_t GRID_CELLS_PER_ITEM = 64;

// The culled items filed in a grid over their boxes, so that a window looks at the items near
// it, not at all of them.
void build_culling_grid(ItemCulling& c) {
  c.grid_built = true;
  WorldBox all;
  for (const CulledItem& item : c.items) {
    if (item.low.x > item.high.x) continue;
    all.grow(item.low.x, item.low.y);
    all.grow(item.high.x, item.high.y);
  }
  const auto side = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(c.items.size())), 1.0, 512.0));
  c.grid_columns = side;
  c.grid_rows = side;
  c.grid_low = all.valid() ? all.low : PointF{0, 0};
  const float width = all.valid() ? all.high.x - all.low.x : 1.0f;
  const float height = all.valid() ? all.high.y - all.low.y : 1.0f;
  c.cell_width = std::max(width / side, 1e-6f);
  c.cell_height = std::max(height / side, 1e-6f);
  c.cells.assign(static_cast<size_t>(side) * side, {});
  c.unfiled.clear();
  for (size_t i = 0; i < c.items.size(); ++i) {
    const CulledItem& item = c.items[i];
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (item.low.x > item.high.x || !culling_cells(c, item.low, item.high, &x0, &y0, &x1, &y1) ||
        static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1) > GRID_CELLS_PER_ITEM) {
      c.unfiled.push_back(static_cast<uint32_t>(i));
      continue;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        c.cells[static_cast<size_t>(y) * side + x].push_back(static_cast<uint32_t>(i));
  }
  c.seen.assign(c.items.size(), 0);
}

bool outside_view(const CulledItem& c) {
  if (c.low.x > c.high.x) return false;
  const ViewState& v = g_view;
  const ItemCulling& culling = g_item_culling;
  const float mx = ITEM_CULL_MARGIN_PIXELS / std::max(v.scale_x, 1e-9f);
  const float my = ITEM_CULL_MARGIN_PIXELS / std::max(v.scale_y, 1e-9f);
  const PointF low = culling.window_set ? culling.window_low : PointF{v.view_left, v.view_bottom};
  const PointF high = culling.window_set ? culling.window_high : PointF{v.view_right, v.view_top};
  return c.high.x < low.x - mx || c.low.x > high.x + mx || c.high.y < low.y - my ||
         c.low.y > high.y + my;
}

// The indexes of the items that may reach the culling window (its margin included), in the
// drawing's order.
const std::vector<uint32_t>& items_near_window() {
  ItemCulling& c = g_item_culling;
  if (!c.grid_built) build_culling_grid(c);
  c.found.clear();
  if (++c.window_number == 0) {  // the marks wrapped: none may match by chance
    std::fill(c.seen.begin(), c.seen.end(), 0);
    c.window_number = 1;
  }
  const auto take = [&](uint32_t i) {
    if (c.seen[i] == c.window_number) return;
    c.seen[i] = c.window_number;
    c.found.push_back(i);
  };
  for (const uint32_t i : c.unfiled) take(i);
  const ViewState& v = g_view;
  const float mx = ITEM_CULL_MARGIN_PIXELS / std::max(v.scale_x, 1e-9f);
  const float my = ITEM_CULL_MARGIN_PIXELS / std::max(v.scale_y, 1e-9f);
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  if (culling_cells(c, PointF{c.window_low.x - mx, c.window_low.y - my},
                    PointF{c.window_high.x + mx, c.window_high.y + my}, &x0, &y0, &x1, &y1)) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (const uint32_t i : c.cells[static_cast<size_t>(y) * c.grid_columns + x]) take(i);
  } else {
    for (uint32_t i = 0; i < c.items.size(); ++i) take(i);
  }
  std::sort(c.found.begin(), c.found.end());
  return c.found;
}

}  // namespace

void begin_item_culling() {
  ItemCulling& c = g_item_culling;
  end_item_culling();
  // An open session stops the redraw at its first working item: the list walk keeps that rule.
  if (edit_session_open()) return;
  for (DrawingItem* item = drawing_list_first(); item != nullptr; item = item->next) {
    CulledItem entry;
    entry.item = item;
    if (!item_draw_box(item, &entry.low, &entry.high)) entry.low = {1.0f, 1.0f}, entry.high = {};
    c.items.push_back(entry);
  }
  c.on = true;
}

void end_item_culling() { g_item_culling = ItemCulling{}; }

void set_item_culling_window(PointF low, PointF high) {
  g_item_culling.window_set = true;
  g_item_culling.window_low = low;
  g_item_culling.window_high = high;
}

void layout_paint_boxes() {
  ViewState& v = g_view;
  const CellMetrics& normal = g_display.presets[FACE_ROLE_NORMAL];
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  // The side panel is the last 26 menu-face columns, where the help box is written.
  v.side_panel_column = static_cast<int16_t>(std::max(menu.last_column - 26, 1));
  v.area_top = static_cast<int16_t>(g_tab_strip.base_line + 2 * normal.cell_height);
  v.area_bottom = static_cast<int16_t>(drawing_area_last_row());
  if (v.area_bottom <= v.area_top) v.area_bottom = static_cast<int16_t>(v.area_top + 1);
  g_display.drawing_area_bottom = v.area_bottom;
  make_back_buffer();
  select_paint_box();
}

void select_paint_box() {
  ViewState& v = g_view;
  const int narrow = v.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width;
  v.narrow_box = v.drawing_page_active > 0 && g_preferences.drawing.side_panel != 0;
  v.area_width = static_cast<int16_t>(v.narrow_box ? narrow : client_width() - 1);
  v.box_width = v.area_width;
  v.box_height = area_height();
  v.canvas = &g_text.screen;
  v.origin_y = v.area_top;
}

void toggle_no_flicker() {
  uint8_t& on = g_preferences.drawing.no_flicker;
  on = on != 0 ? 0 : 1;
  make_back_buffer();
}

void blit_back_buffer() {
  const ViewState& v = g_view;
  if (v.back_buffer.pixels.empty()) return;
  if (pointer_drawn_in_area()) hide_pointer();
  Canvas* screen = &g_text.screen;
  const CanvasRect saved = screen->clip;
  screen->clip = CANVAS_CLIP_NONE;
  const int rows = std::min(v.back_buffer.height, area_rows());
  const int columns = std::min(v.back_buffer.width, area_right_end());
  canvas_blit(screen, 0, v.area_top, v.back_buffer, CanvasRect{0, 0, columns, rows});
  screen->clip = saved;
}

void redraw_drawing() {
  ViewState& v = g_view;
  if (!v.back_buffer.pixels.empty()) {
    v.canvas = &v.back_canvas;
    v.origin_y = 0;
    clear_drawing_area();
    draw_all_items();
    blit_back_buffer();
    v.canvas = &g_text.screen;
    v.origin_y = v.area_top;
    return;
  }
  clear_drawing_area();
  draw_all_items();
}

void clear_drawing_area() {
  Canvas* canvas = drawing_canvas();
  const CanvasKeep keep(canvas);
  canvas->brush = CanvasBrush{};
  canvas->brush.colour = DRAW_WHITE;
  canvas->mix = CANVAS_MIX_COPY;
  const CanvasRect saved = canvas->clip;
  canvas->clip = CANVAS_CLIP_NONE;
  const int left = g_view.origin_x;
  const int top = g_view.origin_y;
  canvas_fill_rect(canvas, CanvasRect{left, top, left + area_right_end(), top + area_rows()});
  canvas->clip = saved;
  HoverState& h = g_hover;
  h.highlighted_link = nullptr;
  h.node_item = nullptr;
  h.symmetry_line = nullptr;
  h.marker_item = nullptr;
  g_canvas_cursor.crosshair_shown = false;
  g_form.redraw_level = 0;
}

void draw_all_items() {
  DrawStyle& style = g_draw_style;
  draw_background_image();
  draw_rulers(0);
  if (g_draw_style.printing != 0) draw_print_header();
  draw_tool_paths();
  if (g_job_settings.material_box_shown != 0) draw_material_outline();
  if (g_preferences.drawing.show_template != 0) {
    for (DrawingItem* item = job_template_items(); item != nullptr; item = item->next) {
      style.draw_colour = item_layer(item);
      draw_item(item, 0);
    }
  }
  if (g_item_culling.on && g_item_culling.window_set) {
    for (const uint32_t i : items_near_window()) {
      const CulledItem& c = g_item_culling.items[i];
      if (outside_view(c)) continue;
      if ((item_flags(c.item) & ITEM_FLAG_SELECTED) == 0 || !item_kind_shown(c.item)) continue;
      draw_one_item(c.item);
    }
  } else if (g_item_culling.on) {
    for (const CulledItem& c : g_item_culling.items) {
      if (outside_view(c)) continue;
      if ((item_flags(c.item) & ITEM_FLAG_SELECTED) == 0 || !item_kind_shown(c.item)) continue;
      draw_one_item(c.item);
    }
  } else {
    for (DrawingItem* item = drawing_list_first(); item != nullptr; item = item->next) {
      if (edit_session_open() && (item_flags(item) & ITEM_FLAG_WORKING) != 0) break;
      if ((item_flags(item) & ITEM_FLAG_SELECTED) == 0 || !item_kind_shown(item)) continue;
      draw_one_item(item);
    }
  }
  style.pen_width = 0;
  style.tool_circle_radius = 0;
  redraw_incremental(REDRAW_STOP);
}

int redraw_incremental(int mode) {
  PageFurniture& f = g_furniture;
  if (mode > 0) {
    f.next_item = drawing_list_first();
    f.next_template = job_template_items();
    if (image_record_named(g_image_record)) {
      hide_pointer();
      draw_background_image();
    }
    if (g_job_settings.material_box_shown != 0) {
      hide_pointer();
      draw_material_outline();
    }
    return 0;
  }
  if (mode < 0) {
    f.next_item = nullptr;
    f.next_template = nullptr;
    return 0;
  }
  if (g_preferences.drawing.show_template != 0) {
    while (f.next_template != nullptr) {
      DrawingItem* item = f.next_template;
      g_draw_style.draw_colour = item_layer(item);
      hide_pointer();
      draw_item(item, 0);
      show_pointer();
      f.next_template = item->next;
      if (poll_input_code(EVENT_PEEK_LIMIT) != 0) return 1;
    }
  }
  while (f.next_item != nullptr) {
    DrawingItem* item = f.next_item;
    f.next_item = item->next;
    if ((item_flags(item) & ITEM_FLAG_SELECTED) == 0 || !item_kind_shown(item)) continue;
    g_draw_style.draw_colour = item_layer(item);
    // Drawn over its own highlight, an item keeps pixels of the highlight's XOR where the two
    // differ, and the highlight taken off later leaves them wrong: it comes off first, and the
    // hover puts it back when the pointer next moves.
    if (item_holds_hover_hilite(item)) clear_hover_hilite();
    const bool covers = pointer_over_item(item) != 0;
    if (covers) hide_pointer();
    draw_item(item, 0);
    if (covers) show_pointer();
    if (poll_input_code(EVENT_PEEK_LIMIT) != 0) return 1;
  }
  return 0;
}

int pointer_over_item(DrawingItem* item) {
  if (item->extra.empty()) return 0;
  const ViewState& v = g_view;
  const float left = (g_pointer.wanted_x - g_pointer.hot_dx) / v.scale_x + v.view_left;
  const float top = v.view_top - (g_pointer.wanted_y - g_pointer.hot_dy - v.area_top) / v.scale_x;
  const float right = left + POINTER_SIZE / v.scale_x;
  const float bottom = top - POINTER_SIZE / v.scale_x;
  const LinkRecord* r = item_nodes(item);
  const LinkRecord* closing = item_closing_record(item);
  for (; r < closing; ++r) {
    if (r->box_max.x >= left && r->box_min.x <= right && r->box_max.y >= bottom &&
        r->box_min.y <= top)
      return 1;
  }
  return 0;
}
