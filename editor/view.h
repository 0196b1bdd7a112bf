// Mapping between world units (y up) and the pixels of the drawing area (y down), fitting the
// scale to a view window, and every way of changing the view: zoom by a factor, zoom to a window
// or to the drawing, pan by a fifth, pan by dragging, repeated zoom while a button is held and
// the drag-to-zoom step counter. Every interactive loop of the page passes its keys through
// view_keys first, so the same view keys work everywhere.
#pragma once

#include <cstdint>
#include <functional>

#include "editor/view_state.h"
#include "geometry/drawing_item.h"
#include "geometry/float2d.h"
#include "screen/event_queue.h"

// The zoom limits: a zoom never goes past this many pixels per unit, a zoom window is taken at
// no more than VIEW_WINDOW_SCALE_MAX, and zooming out is refused below VIEW_MIN_SCALE.
constexpr float VIEW_MAX_SCALE = 5000000.0f;
constexpr double VIEW_WINDOW_SCALE_MAX = 2000000000.0;
constexpr float VIEW_MIN_SCALE = 0.0004f;
// The scale a view window of no size gets.
constexpr float VIEW_EMPTY_WINDOW_SCALE = 3.0f;
// The part of the window a fitted drawing fills.
constexpr float VIEW_FIT_FILL = 0.85f;
// view_keys' redraw-only code, and the view-kept values of the job settings.
constexpr EventCode VIEW_REDRAW_ONLY = 5003;
constexpr uint8_t VIEW_FITTED = 0;
constexpr uint8_t VIEW_KEPT = 112;

// ---- mapping ----
// Nearest integer, halves away from zero; values past the int range saturate.
int round_half_away(double v);
// A world point in pixels of the drawing area (y from area_top), rounded.
void world_to_screen(PointF p, int* x, int* y);
// The same truncated, both axes by scale_x; 0 (outputs untouched) when it falls outside the
// client area, else 1.
int world_to_screen_clipped(PointF p, int16_t* x, int16_t* y);
// The world point under a client pixel.
PointF screen_to_world(int px, int py);
// Pick tolerance in pixels of the current display mode.
int pick_pixels();

// ---- what is shown ----
// The drawing list: the current list when the drawing window is active, else its own list.
DrawingItem* drawing_list_first();
// The item is active, on a visible layer, and of a kind the display options show.
bool item_is_shown(const DrawingItem* item);
bool item_kind_shown(const DrawingItem* item);

// ---- fitting and extents ----
// The scale, pixels per unit along both axes, and the pick tolerance that follows it: every
// scale the view takes (a view put back included) goes through here.
void set_view_scale(float scale);
// Fits the scale to the view window for the drawing area, keeping the window's left and top.
void fit_scale();
ViewWindow current_view_window();
// The view fitted to the drawing area before a full redraw when the display mode changed, so
// that it fills an area of another size: fitted from the view the user left, never from the last
// fit, and at the size that view was set for it is that view again (ResizeAnchor). A repaint
// alone fits nothing: fitting again a view that was fitted moves its scale and corners by a
// rounding, and with them where the next click lands.
void fit_scale_after_display_mode_change();
// A view the user set with the drawing area `width` x `height` (an undo gives it back), shown
// for the area as it is now: at that size the very view, at another fitted from it as a resize
// would fit it, and the one a later resize fits from. A size not known (0) takes the area's.
void put_view_set_at(const ViewWindow& view, int16_t width, int16_t height);
// The drawing area's width changed under the view (a panel took a share of it): the scale is
// kept and the view's window ends where the area now ends.
void end_view_at_area_width();
// The drawing area took another size under a view its page keeps as it stands (scale, left and
// top): the window ends where the area now ends, both ways, so that the next pan or zoom step,
// which fits the window into the area, keeps that scale.
void end_view_at_area();
// Moves the view window by (dx, dy) drawing units; the scale is left as it is.
void move_view(float dx, float dy);
// Recomputes the extents; an empty drawing gets a default view and is drawn.
void compute_extents();
// Grows the extents by one item.
void item_bounds(DrawingItem* item);
void set_view_to_extents();
// Centres the view window on the extents (0) or on the zoom window (1).
void pan_to_window(int on_zoom_window);

// ---- keeping the view ----
// The view's mapping (scale, window, extents) as a viewer that borrows the drawing area finds
// it; put back, the page shows what it showed before the viewer, as far and as near.
struct KeptView {
  float scale_x, scale_y, left, bottom, right, top, pick_tolerance;
  float extent_min_x, extent_min_y, extent_max_x, extent_max_y;
  int16_t fitted_width, fitted_height;
};
KeptView keep_view();
void put_back_view(const KeptView& kept);

// ---- zooming and panning ----
void zoom_by(float factor);
int zoom_window();
// 0 when the code was a view key (the page is redrawn), else the code unchanged.
EventCode view_keys(EventCode code);
void zoom_to_drawing();
// One drag-pan step while a mouse button is held. A repaint read during it: with `draw_anew`,
// which draws the page anew (and clears the redraw level), the pan goes on; without, the pan
// ends there (the button counted as let go) and the caller's loop draws. The button's release
// is the pan's, taken once: read by its wait, or still pending behind the motion it read; the
// motion read since the last step pans with it. True when the step moved the view (and drew it
// anew).
bool pan_by_drag(const std::function<void()>& draw_anew = {});
// The drag pan until the button that started it is let go, `after_each` after every step that
// moved the view: a repaint or resize read meanwhile is drawn by `draw_anew` and the pan goes on.
void pan_while_held(const std::function<void()>& draw_anew,
                    const std::function<void()>& after_each = {});
void repeat_zoom_while_held(EventCode code, void (*after_each)());
// Zoom steps of a left-button drag: positive for motion left (horizontal) or up (vertical).
// `motion` carries the drag's whole motion from one call to the next (the caller's, 0 at the
// press): the steps are those of the whole motion, however it came in pieces.
int drag_zoom_steps(int vertical, int* motion = nullptr);
