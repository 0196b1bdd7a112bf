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
// A print paints the drawing band by band, hundreds of bands for a large drawing; each band
// would draw every item. While culling is on, draw_all_items walks the items as culling found
// them and leaves out the items of lines and arcs whose box (an arc's whole circle) lies outside
// the view by more than ITEM_CULL_MARGIN_PIXELS; other items (texts, points, curves) are always
// drawn. The drawing list must not change until culling ends; with an edit session open culling
// stays off.
constexpr float ITEM_CULL_MARGIN_PIXELS = 32.0f;  // wider than any printed pen or node marker
struct CulledItem {
  DrawingItem* item = nullptr;
  PointF low, high;  // world units; low.x > high.x: never culled
};
struct ItemCulling {
  bool on = false;
  std::vector<CulledItem> items;  // the drawing list in its order when culling began
};
extern ItemCulling g_item_culling;
void begin_item_culling();
void end_item_culling();
