#include "ui/framed_box.h"

#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "ui/text_window.h"
#include "ui/window_frames.h"

namespace {

constexpr uint32_t BOX_FRAME_STYLE = 1;

}  // namespace

bool open_framed_box(FramedBox* box, int top_row, int left_column, int bottom_row,
                     int right_column, const char* title) {
  push_active_window();
  push_list();
  clear_current_list();
  box->node = create_window(nullptr, {
      .top_row = top_row, .left_column = left_column, .bottom_row = bottom_row,
      .right_column = right_column, .flags = BOX_FRAME_STYLE, .line_drawer = draw_window_line,
      .title = title,
  });
  pop_list();
  if (box->node == nullptr) {
    pop_active_window();
    return false;
  }
  // The frame's own save-under stops at a size; a dialog keeps the whole area, frame and shadow.
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  hide_pointer();
  if (g_text.screen.target != nullptr) {
    canvas_save_under(g_text.screen, {(left_column - 2) * cw, (top_row - 2) * ch,
                                      (right_column + 4) * cw, (bottom_row + 3) * ch},
                      &box->under);
    box->saved = true;
    box->screen_width = g_display.screen_width;
    box->screen_height = g_display.screen_height;
  }
  activate_window(box->node);
  redraw_framed_box(box);
  return true;
}

void redraw_framed_box(FramedBox* box) {
  if (box->node == nullptr) return;
  activate_window(box->node);
  draw_window_frame(FRAME_ONLY);
  draw_window_shadow();
}

void place_framed_box(FramedBox* box, int top_row, int left_column, int bottom_row,
                      int right_column) {
  TextWindow* w = box->node != nullptr ? window_of(box->node) : nullptr;
  if (w == nullptr) return;
  // Sized first, then moved, so that the move does not push it by its old size.
  set_window_bounds(box->node, w->top_row + bottom_row - top_row, left_column, right_column);
  place_window(w, -(top_row + 1), left_column);
  redraw_framed_box(box);
}

void follow_framed_box(FramedBox* box, int top_row, int left_column, int bottom_row,
                       int right_column) {
  const TextWindow* w = box->node != nullptr ? window_of(box->node) : nullptr;
  if (w == nullptr) return;
  if (w->top_row == top_row && w->left_column == left_column && w->bottom_row == bottom_row &&
      w->right_column == right_column) {
    redraw_framed_box(box);
    return;
  }
  place_framed_box(box, top_row, left_column, bottom_row, right_column);
}

void close_framed_box(FramedBox* box) {
  if (box->node == nullptr) return;
  destroy_window(box->node);
  box->node = nullptr;
  pop_active_window();
  hide_pointer();
  const bool same_screen = box->screen_width == g_display.screen_width &&
                           box->screen_height == g_display.screen_height;
  if (box->saved && same_screen) {
    canvas_restore_under(&g_text.screen, box->under);
    g_form.redraw_level = 0;
  } else {
    // What the box covered is of another screen: the page is drawn again under the windows,
    // which the redraw asked for draws again over it (a form that opened the box repaints only
    // itself, and the box stood around it).
    if (!same_screen && g_windows.draw_page_under != nullptr) g_windows.draw_page_under();
    if (g_form.redraw_level == 0) g_form.redraw_level = 1;
  }
  box->saved = false;
  // A box a click closed keeps the rest of that click, as every window does.
  consume_rest_of_click();
}
