// Painting the drawing area: the two paint boxes (the full width, and the width up to the side
// panel), the optional off-screen bitmap of "No flicker", the full redraw of everything shown
// (background image, rulers, tool paths, material outline, template, items) and the resumable
// redraw that paints the items one by one while no input waits.
#pragma once

#include <vector>

#include "geometry/drawing_item.h"

// redraw_incremental modes
constexpr int REDRAW_START = 1;
constexpr int REDRAW_STOP = -1;
constexpr int REDRAW_CONTINUE = 0;

// Places the paint boxes and the side panel's column, remakes the back buffer, selects a box.
void layout_paint_boxes();
// The narrow box while the Drawing page is active with the side panel on, else the full one.
void select_paint_box();
void toggle_no_flicker();
void blit_back_buffer();
// Clears the area and draws everything, through the back buffer when there is one.
void redraw_drawing();
// Fills the drawing area white and forgets every XOR highlight on it.
void clear_drawing_area();
void draw_all_items();
// 1 when a pending event stopped the slice, else 0.
int redraw_incremental(int mode);
// Whether a link box of the item meets the pointer's 32 x 32 picture.
int pointer_over_item(DrawingItem* item);

// ---- Drawing in bands ----
// A print paints the drawing piece by piece, hundreds of pieces for a large drawing; each piece
// would draw every item. While culling is on, draw_all_items walks the items as culling found
// them and leaves out those whose box (lines and arcs, an arc's whole circle, curves within their
// control points or their sampled curve; drill points with their arrays; texts' strokes as wide
// as the tool) lies outside the view by more than ITEM_CULL_MARGIN_PIXELS; an item with a link
// of another kind is always drawn. With a culling window set, the
// items are found through a grid over their boxes, so a piece looks at the items near it. The
// drawing list must not change until culling ends; with an edit session open culling stays off.
constexpr float ITEM_CULL_MARGIN_PIXELS = 32.0f;  // wider than any printed pen or node marker
struct CulledItem {
  DrawingItem* item = nullptr;
  PointF low, high;  // world units; low.x > high.x: never culled
};
struct ItemCulling {
  bool on = false;
  std::vector<CulledItem> items;  // the drawing list in its order when culling began
  // The world box drawn into, when it is narrower than the view (a printed piece whose rows are
  // mapped from the page's top); otherwise the view's.
  bool window_set = false;
  PointF window_low, window_high;
  // The grid, made when a window is first set: items[] indexes per cell, row by row from
  // grid_low; the items filed in no cell (never culled, or too large).
  bool grid_built = false;
  int grid_columns = 0, grid_rows = 0;
  PointF grid_low;
  float cell_width = 1, cell_height = 1;
  std::vector<std::vector<uint32_t>> cells;
  std::vector<uint32_t> unfiled;
  std::vector<uint32_t> seen;  // the window an item was last found for
  uint32_t window_number = 0;
  std::vector<uint32_t> found;
};
extern ItemCulling g_item_culling;
void begin_item_culling();
void end_item_culling();
// Culls against the world box low..high instead of the view, until culling ends.
void set_item_culling_window(PointF low, PointF high);
