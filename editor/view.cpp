#include "editor/view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_redraw.h"
#include "editor/template_items.h"
#include "job/background_image.h"
#include "import/import_drawing.h"
#include "editor/view_state.h"
#include "geometry/layers.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "text/text_host.h"

namespace {

constexpr float EXTENT_EMPTY = 1e38f;
// A drag pans once the summed motion reaches this many pixels on either axis.
constexpr int PAN_DRAG_STEP = 10;
// Pixels of drag motion per zoom step.
constexpr int DRAG_ZOOM_PIXELS = 4;
constexpr int16_t POINTER_PAN = 32;

void grow_extents(float x0, float y0, float x1, float y1) {
  ViewState& v = g_view;
  v.extent_min_x = std::min(v.extent_min_x, std::min(x0, x1));
  v.extent_min_y = std::min(v.extent_min_y, std::min(y0, y1));
  v.extent_max_x = std::max(v.extent_max_x, std::max(x0, x1));
  v.extent_max_y = std::max(v.extent_max_y, std::max(y0, y1));
}

bool pointer_drawn_in_area() {
  const ViewState& v = g_view;
  return g_pointer.drawn_x < v.area_width && g_pointer.drawn_y > v.area_top &&
         g_pointer.drawn_y < v.area_bottom;
}

bool shell_redraw_requested() { return g_form.redraw_level != 0; }

// The view window is laid out for the drawing area as it is now.
void note_view_fitted_to_area() {
  g_view.fitted_width = g_view.area_width;
  g_view.fitted_height = static_cast<int16_t>(g_view.area_bottom - g_view.area_top);
}

}  // namespace

void set_view_scale(float scale) {
  g_view.scale_x = scale;
  g_view.scale_y = scale;
  g_view.pick_tolerance = static_cast<float>(pick_pixels()) / scale;
}

void move_view(float dx, float dy) {
  g_view.view_left += dx;
  g_view.view_right += dx;
  g_view.view_bottom += dy;
  g_view.view_top += dy;
}

int round_half_away(double v) {
  // Far-off points saturate instead of wrapping; the canvas clips whatever it gets.
  constexpr double LIMIT = 1e9;
  if (!(v > -LIMIT)) return -static_cast<int>(LIMIT);
  if (!(v < LIMIT)) return static_cast<int>(LIMIT);
  return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

void world_to_screen(PointF p, int* x, int* y) {
  // The difference is taken in double: in single precision a far point's pixel loses its
  // accuracy at a deep zoom.
  const float px = static_cast<float>((static_cast<double>(p.x) - g_view.view_left) * g_view.scale_x);
  const float py = static_cast<float>((static_cast<double>(g_view.view_top) - p.y) * g_view.scale_y);
  *x = round_half_away(px);
  *y = round_half_away(py);
}

int world_to_screen_clipped(PointF p, int16_t* x, int16_t* y) {
  const double px = static_cast<float>((p.x - g_view.view_left) * g_view.scale_x);
  const double py = static_cast<float>((g_view.view_top - p.y) * g_view.scale_x);
  if (!(px >= 0.0) || std::trunc(px) > g_display.screen_width) return 0;
  if (!(py >= 0.0) || std::trunc(py) > g_display.screen_height) return 0;
  *x = static_cast<int16_t>(px);
  *y = static_cast<int16_t>(py);
  return 1;
}

PointF screen_to_world(int px, int py) {
  const ViewState& v = g_view;
  return {static_cast<float>(px) / v.scale_x + v.view_left,
          v.view_top - static_cast<float>(py - v.area_top) / v.scale_x};
}

int pick_pixels() {
  if (g_display.band <= 2) return 6;
  return g_display.band <= 4 ? 8 : 10;
}

DrawingItem* drawing_list_first() {
  if (g_text_host.drawing_items != nullptr) return g_text_host.drawing_items();
  return g_lists.current.first;
}

bool item_kind_shown(const DrawingItem* item) {
  const DrawingOptions& o = g_preferences.drawing;
  return item_type(item) == ITEM_TEXT ? o.show_text_items != 0 : o.show_drawing_items != 0;
}

bool item_is_shown(const DrawingItem* item) {
  if ((item_flags(item) & ITEM_FLAG_SELECTED) == 0 || item->extra.empty()) return false;
  if (g_layers.visibility[item_layer(item)] == 0) return false;
  return item_kind_shown(item);
}

void fit_scale() {
  ViewState& v = g_view;
  const double dx = static_cast<double>(v.view_right) - v.view_left;
  const double dy = static_cast<double>(v.view_top) - v.view_bottom;
  const double height = v.area_bottom - v.area_top;
  double sx = 0.0;
  double sy = 0.0;
  if (dx > 0.0) sx = v.area_width / dx;
  if (dy > 0.0) sy = height / dy;
  if (!(sx > 0.0) && !(sy > 0.0)) {
    sx = VIEW_EMPTY_WINDOW_SCALE;
    sy = VIEW_EMPTY_WINDOW_SCALE;
  } else if (!(sx > 0.0)) {
    sx = sy;
  } else if (!(sy > 0.0)) {
    sy = sx;
  }
  const float scale = static_cast<float>(std::min(sx, sy));
  set_view_scale(scale);
  v.view_right = v.view_left + v.area_width / scale;
  v.view_bottom = static_cast<float>(v.view_top - height / scale);
  note_view_fitted_to_area();
}

ViewWindow current_view_window() {
  const ViewState& v = g_view;
  return {v.scale_x, v.view_left, v.view_bottom, v.view_right, v.view_top};
}

namespace {

// The view fitted to the drawing area's size as it is now, from the view the user left (see
// ResizeAnchor): that view's left and top stay, and at the size it was set for it comes back.
void fit_view_to_area() {
  ViewState& v = g_view;
  ResizeAnchor& anchor = v.resize_anchor;
  const ViewWindow now = current_view_window();
  // A view other than the last fit made is the user's: the one to fit from now on.
  if (!anchor.held || !(now == anchor.made)) {
    if (v.fitted_width <= 0 || v.fitted_height <= 0) {
      // The size it was laid out for is not known: fitted as it stands, and kept from here.
      fit_scale();
      anchor = {true, current_view_window(), v.fitted_width, v.fitted_height, current_view_window()};
      return;
    }
    anchor = {true, now, v.fitted_width, v.fitted_height, now};
  }
  const int16_t height = static_cast<int16_t>(v.area_bottom - v.area_top);
  v.view_left = anchor.view.left;
  v.view_bottom = anchor.view.bottom;
  v.view_right = anchor.view.right;
  v.view_top = anchor.view.top;
  if (v.area_width == anchor.width && height == anchor.height) {
    // Back at the size the view was set for: that very view, not a fit of it, which may differ
    // from it by a rounding.
    set_view_scale(anchor.view.scale);
    note_view_fitted_to_area();
  } else {
    fit_scale();
  }
  anchor.made = current_view_window();
}

}  // namespace

void put_view_set_at(const ViewWindow& view, int16_t width, int16_t height) {
  ViewState& v = g_view;
  v.view_left = view.left;
  v.view_bottom = view.bottom;
  v.view_right = view.right;
  v.view_top = view.top;
  set_view_scale(view.scale);
  if (width <= 0 || height <= 0) {
    note_view_fitted_to_area();
    return;
  }
  v.fitted_width = width;
  v.fitted_height = height;
  // The view is the user's, at the size it was set for: the anchor every size fits it from.
  v.resize_anchor = {true, view, width, height, current_view_window()};
  fit_view_to_area();
}

void end_view_at_area_width() {
  ViewState& v = g_view;
  if (v.scale_x <= 0.0f) return;
  v.view_right = v.view_left + v.area_width / v.scale_x;
  v.fitted_width = v.area_width;
}

void end_view_at_area() {
  ViewState& v = g_view;
  if (v.scale_x <= 0.0f) return;
  end_view_at_area_width();
  // As fit_scale ends it: a window that already ends there is left as it is, to the last bit.
  const double height = v.area_bottom - v.area_top;
  v.view_bottom = static_cast<float>(v.view_top - height / v.scale_x);
  v.fitted_height = static_cast<int16_t>(height);
}

void fit_scale_after_display_mode_change() {
  if (!g_form.view_fit_pending) return;
  g_form.view_fit_pending = false;
  fit_view_to_area();
}

void item_bounds(DrawingItem* item) {
  LinkRecord* r = item_nodes(item);
  if (r == nullptr) return;
  if (r->code <= LINK_POINT) {
    const LinkRecord* closing = item_closing_record(item);
    const uint8_t kind = point_array_kind(closing);
    if (kind == 5) {
      const float rad = r->z;
      grow_extents(r->point.x - rad, r->point.y - rad, r->point.x + rad, r->point.y + rad);
    } else if (kind >= 1 && kind <= 4) {
      grow_extents(r->point.x, r->point.y,
                   r->point.x + point_array_columns(closing) * r->centre.x,
                   r->point.y + point_array_rows(closing) * r->centre.y);
    }
  }
  for (; (r->node_flags & NODE_CLOSING) == 0; ++r)
    grow_extents(r->box_min.x, r->box_min.y, r->box_max.x, r->box_max.y);
}

void compute_extents() {
  ViewState& v = g_view;
  v.extent_min_x = v.extent_min_y = EXTENT_EMPTY;
  v.extent_max_x = v.extent_max_y = -EXTENT_EMPTY;
  for (DrawingItem* item = drawing_list_first(); item != nullptr; item = item->next)
    if (item_is_shown(item)) item_bounds(item);
  v.item_extent_min = {v.extent_min_x, v.extent_min_y};
  v.item_extent_max = {v.extent_max_x, v.extent_max_y};
  if (g_preferences.drawing.show_template != 0 &&
      static_cast<uint8_t>(g_job_settings.template_path[0]) > ' ') {
    load_template_items();
    for (DrawingItem* item = job_template_items(); item != nullptr; item = item->next)
      if (!item->extra.empty()) item_bounds(item);
  }
  if (g_job_settings.material_box_shown != 0) {
    const float* box = g_job_settings.material_box;
    grow_extents(box[0], box[1], box[0] + box[2], box[1] + box[3]);
  }
  const ImageRecord& image = g_image_record;
  if (image.status == IMAGE_SHOWN && image.hidden == 0) {
    double width = 0.0, height = 0.0;
    image_size_in_units(image, g_job_settings.units, &width, &height);
    grow_extents(image.origin_x, image.origin_y, static_cast<float>(image.origin_x + width),
                 static_cast<float>(image.origin_y + height));
  }
  if (v.extent_min_x != EXTENT_EMPTY) return;
  set_view_scale(VIEW_START_SCALE);
  note_view_fitted_to_area();
  const float half_w = v.area_width / VIEW_START_SCALE * 0.5f;
  const float half_h = (v.area_bottom - v.area_top) / VIEW_START_SCALE * 0.5f;
  v.extent_min_x = -half_w;
  v.extent_max_x = half_w;
  v.extent_min_y = -half_h;
  v.extent_max_y = half_h;
  g_job_settings.view_fitted = VIEW_FITTED;
  set_view_to_extents();
  if (!shell_redraw_requested()) {
    clear_drawing_area();
    draw_all_items();
  }
}

void set_view_to_extents() {
  ViewState& v = g_view;
  v.view_left = v.extent_min_x;
  v.view_bottom = v.extent_min_y;
  v.view_right = v.extent_max_x;
  v.view_top = v.extent_max_y;
}

void pan_to_window(int on_zoom_window) {
  ViewState& v = g_view;
  float cx = 0.0f;
  float cy = 0.0f;
  if (on_zoom_window != 0) {
    cx = (v.zoom_corner_1.x + v.zoom_corner_2.x) * 0.5f;
    cy = (v.zoom_corner_1.y + v.zoom_corner_2.y) * 0.5f;
  } else {
    cx = (v.extent_min_x + v.extent_max_x) * 0.5f;
    cy = (v.extent_min_y + v.extent_max_y) * 0.5f;
  }
  const float half_w = (v.view_right - v.view_left) * 0.5f;
  const float half_h = (v.view_top - v.view_bottom) * 0.5f;
  v.view_left = cx - half_w;
  v.view_right = cx + half_w;
  v.view_bottom = cy - half_h;
  v.view_top = cy + half_h;
}

void zoom_by(float factor) {
  ViewState& v = g_view;
  if (v.scale_x > 0.0f && v.scale_x < VIEW_MIN_SCALE && factor < 1.0f) {
    fit_scale();
    factor = 1.0f;
  }
  if (factor * v.scale_x > VIEW_MAX_SCALE && factor >= 1.0f) factor = VIEW_MAX_SCALE / v.scale_x;
  const float w = v.view_right - v.view_left;
  const float h = v.view_top - v.view_bottom;
  const float dw = (w / factor - w) * 0.5f;
  const float dh = (h / factor - h) * 0.5f;
  v.view_right += dw;
  v.view_left -= dw;
  v.view_top += dh;
  v.view_bottom -= dh;
  fit_scale();
  g_job_settings.view_fitted = VIEW_KEPT;
}

int zoom_window() {
  ViewState& v = g_view;
  const float s0 = v.scale_x;
  const float left = v.view_left;
  const float bottom = v.view_bottom;
  const float right = v.view_right;
  const float top = v.view_top;
  v.view_left = v.zoom_corner_1.x;
  v.view_bottom = v.zoom_corner_1.y;
  v.view_right = v.zoom_corner_2.x;
  v.view_top = v.zoom_corner_2.y;
  fit_scale();
  const double scale = std::min<double>(v.scale_x, VIEW_WINDOW_SCALE_MAX);
  const float factor = static_cast<float>(scale / s0);
  v.view_left = left;
  v.view_bottom = bottom;
  v.view_right = right;
  v.view_top = top;
  fit_scale();
  pan_to_window(1);
  zoom_by(factor);
  return 0;
}

EventCode view_keys(EventCode code) {
  ViewState& v = g_view;
  switch (code) {
    case 'Z':
    case 'z':
      set_view_to_extents();
      zoom_by(VIEW_FIT_FILL);
      pan_to_window(0);
      // Zoom all leaves the view to be fitted again, as an empty drawing does.
      g_job_settings.view_fitted = VIEW_FITTED;
      break;
    case KEY_UP: move_view(0.0f, (v.view_top - v.view_bottom) * 0.2f); break;
    case KEY_DOWN: move_view(0.0f, (v.view_bottom - v.view_top) * 0.2f); break;
    case KEY_LEFT: move_view((v.view_left - v.view_right) * 0.2f, 0.0f); break;
    case KEY_RIGHT: move_view((v.view_right - v.view_left) * 0.2f, 0.0f); break;
    case KEY_PGUP: zoom_by(1.25f); break;
    case KEY_PGDN: zoom_by(0.75f); break;
    case VIEW_REDRAW_ONLY: break;
    default: return code;
  }
  if (code >= KEY_UP && code <= KEY_DOWN) g_job_settings.view_fitted = VIEW_KEPT;
  if (code != VIEW_REDRAW_ONLY) fit_scale();
  g_hover.hover_item = nullptr;
  g_hover.pick_kind = 0;
  if (pointer_drawn_in_area()) hide_pointer();
  redraw_drawing();
  return 0;
}

void zoom_to_drawing() {
  if (drawing_list_first() == nullptr) return;
  compute_extents();
  set_view_to_extents();
  zoom_by(VIEW_FIT_FILL);
  pan_to_window(0);
  view_keys(VIEW_REDRAW_ONLY);
  update_cursor_point();
}

namespace {

// The buttons of the release codes, from the left button's (EVENT_LEFT_UP) on.
constexpr uint8_t RELEASE_BUTTONS[] = {WINDOW_BUTTON_LEFT, WINDOW_BUTTON_MIDDLE,
                                       WINDOW_BUTTON_RIGHT};

// The end of a drag in the relative mode: a button let go in the pump of the motion read last
// went up unread, and its release, still pending, would be taken by the next reader for the end
// of a click of its own. With the buttons up the cursor goes back under the pointer.
void end_drag(uint8_t held, uint8_t released_read) {
  for (const uint8_t button : RELEASE_BUTTONS) {
    if ((held & button) != 0 && (g_pointer.button_bits & button) == 0 &&
        (released_read & button) == 0)
      take_pending_release(button);
  }
  leave_relative_mode();
}

// The view moved by a pan's sum of pointer motion (in pixels, up on the screen is down in the
// world) and drawn there.
void pan_view_by(int sum_x, int sum_y) {
  move_view(sum_x / g_view.scale_x, -sum_y / g_view.scale_x);
  fit_scale();
  view_keys(VIEW_REDRAW_ONLY);
}

}  // namespace

bool pan_by_drag(const std::function<void()>& draw_anew) {
  const uint8_t held = g_pointer.button_bits;
  bool moved = false;
  uint8_t released_read = 0;
  int sum_x = 0;
  int sum_y = 0;
  bool let_go = true;
  set_pointer_shape(POINTER_PAN);
  show_pointer();
  enter_relative_mode();
  while (g_pointer.button_bits != 0) {
    if (shell_redraw_requested()) {
      if (!draw_anew) {
        g_pointer.button_bits = 0;
        let_go = false;
        break;
      }
      draw_anew();
      set_pointer_shape(POINTER_PAN);
      show_pointer();
    }
    // A key typed during the pan is for what comes after it: it stays pending, in its order.
    const EventCode code = wait_input_code_past_keys();
    if (code == EVENT_QUIT) {
      let_go = false;
      break;
    }
    if (code >= EVENT_LEFT_UP && code <= EVENT_RIGHT_UP)
      released_read |= RELEASE_BUTTONS[code - EVENT_LEFT_UP];
    if (code != EVENT_POINTER_MOVE) continue;
    int dx = 0;
    int dy = 0;
    if (mouse_delta(&dx, &dy) == 0) continue;
    const uint8_t mods = g_events.modifiers;
    if ((mods & MODIFIER_SHIFT) != 0) {
      dx *= 4;
      dy *= 4;
    }
    if ((mods & (MODIFIER_CTRL | MODIFIER_ALT)) != 0) {
      dx *= 10;
      dy *= 10;
    }
    sum_x += 2 * dx;
    sum_y += 2 * dy;
    if (std::abs(sum_x) >= PAN_DRAG_STEP || std::abs(sum_y) >= PAN_DRAG_STEP) {
      pan_view_by(sum_x, sum_y);
      moved = true;
      break;
    }
  }
  // The motion read since the last step pans too when the button is let go: how the hand's
  // motion came in pieces depends on its speed and on how busy the machine was, and the view
  // must end at twice the whole motion whatever the pieces were.
  if (!moved && let_go && (sum_x != 0 || sum_y != 0)) {
    pan_view_by(sum_x, sum_y);
    moved = true;
  }
  end_drag(held, released_read);
  return moved;
}

void pan_while_held(const std::function<void()>& draw_anew,
                    const std::function<void()>& after_each) {
  // A repaint is drawn inside the step and the pan goes on: only the release ends it.
  // What is drawn after a step goes over the view it drew: a step the release ends moved and
  // drew nothing, and a working set XOR-drawn again there would be taken off the screen.
  // Each step ends the relative mode, and the last one, with the button up, puts the cursor back
  // under the pointer, which the hand goes on from.
  while (g_pointer.button_bits != 0) {
    if (pan_by_drag(draw_anew) && after_each) after_each();
  }
  // One that came with the release is the pan's too: drawn as during it.
  if (shell_redraw_requested() && draw_anew) draw_anew();
}

void repeat_zoom_while_held(EventCode code, void (*after_each)()) {
  set_pointer_shape(POINTER_HAND_PRESSED);
  int ticks = -2;
  auto step = [&] {
    view_keys(code);
    if (after_each != nullptr) after_each();
    move_pointer();
  };
  step();
  while (!shell_redraw_requested() && g_pointer.button_bits != 0) {
    // A key typed while the button is held is for what comes after: it stays pending.
    const EventCode event = wait_input_code_past_keys();
    if (event == EVENT_QUIT) break;
    if (event != EVENT_TICK) continue;
    if (ticks == 3) {
      ticks = 0;
      step();
    } else {
      ++ticks;
    }
  }
}

namespace {

// A drag zoom reads on while the left button alone is held, and once it is up, up to its release
// still queued: motion the hand made before letting go is the drag's, also when the pump that
// brought it took the release with it, as when the hand was slow.
bool left_drag_goes_on() {
  return g_pointer.button_bits == WINDOW_BUTTON_LEFT ||
         (g_pointer.button_bits == 0 && input_code_pending(EVENT_LEFT_UP));
}

// The zoom steps a drag's whole motion makes: one for each 4 pixels past the first, positive
// for motion left or up. A function of the motion alone, so a drag steps the same however its
// motion came in pieces, and back where it started it is back at no step.
int drag_zoom_level(int motion) {
  if (motion < 0) return (-motion - 1) / DRAG_ZOOM_PIXELS;
  if (motion > 0) return -((motion - 1) / DRAG_ZOOM_PIXELS);
  return 0;
}

}  // namespace

int drag_zoom_steps(int vertical, int* motion) {
  if (!left_drag_goes_on()) return 0;
  set_pointer_shape(POINTER_HAND_PRESSED);
  show_pointer();
  enter_relative_mode();
  int moved = motion != nullptr ? *motion : 0;
  const int level_before = drag_zoom_level(moved);
  int steps = 0;
  uint8_t released_read = 0;
  while (left_drag_goes_on()) {
    const EventCode code = poll_input_code_past_keys();
    if (code == EVENT_QUIT) break;
    if (code == EVENT_LEFT_UP) {
      released_read = WINDOW_BUTTON_LEFT;
      break;
    }
    if (code != EVENT_POINTER_MOVE) continue;
    int dx = 0;
    int dy = 0;
    mouse_delta(&dx, &dy);
    moved += vertical == 0 ? dx : dy;
    steps = drag_zoom_level(moved) - level_before;
    if (steps != 0) {
      warp_cursor_to_pointer();
      break;
    }
  }
  hit_test_pointer(false);
  end_drag(WINDOW_BUTTON_LEFT, released_read);
  if (motion != nullptr) *motion = moved;
  return steps;
}

KeptView keep_view() {
  const ViewState& v = g_view;
  return {v.scale_x,      v.scale_y,      v.view_left,    v.view_bottom,
          v.view_right,   v.view_top,     v.pick_tolerance, v.extent_min_x,
          v.extent_min_y, v.extent_max_x, v.extent_max_y,   v.fitted_width,
          v.fitted_height};
}

void put_back_view(const KeptView& kept) {
  ViewState& v = g_view;
  v.scale_x = kept.scale_x;
  v.scale_y = kept.scale_y;
  v.view_left = kept.left;
  v.view_bottom = kept.bottom;
  v.view_right = kept.right;
  v.view_top = kept.top;
  v.pick_tolerance = kept.pick_tolerance;
  v.extent_min_x = kept.extent_min_x;
  v.extent_min_y = kept.extent_min_y;
  v.extent_max_x = kept.extent_max_x;
  v.extent_max_y = kept.extent_max_y;
  v.fitted_width = kept.fitted_width;
  v.fitted_height = kept.fitted_height;
}
