// The program's waits as the application's idle handler serves them, with the typist's steps:
// the first wait after a resize takes it (the page and the windows over it drawn anew for the
// window's size) and tells the reader that waits with EVENT_REDRAW; the other waits are the
// typist's. A resize that comes with an input in one pump is still pending when the input is
// read: the reader takes it then.
#pragma once

#include "editor/editor_page.h"
#include "editor/page_redraw.h"
#include "screen/event_queue.h"
#include "tests/support/idle_typist.h"
#include "ui/text_window.h"

inline bool take_resize_then_type() {
  if (take_pending_resize()) {
    push_input_code(EVENT_REDRAW);
    return true;
  }
  return typist_idle();
}

// The typist with the resize taken at the waits: the Drawing page laid out for the new size and
// drawn under the windows, as start-up connects them. stop_taking_resizes lets them go.
inline void start_typist_taking_resizes() {
  start_typist();
  g_windows.relayout_page_windows = layout_paint_boxes;
  g_windows.draw_page_under = draw_drawing_page_under;
  pump_set_idle_handler(take_resize_then_type);
}
inline void stop_taking_resizes() {
  pump_set_idle_handler(nullptr);
  g_windows.relayout_page_windows = nullptr;
  g_windows.draw_page_under = nullptr;
}
