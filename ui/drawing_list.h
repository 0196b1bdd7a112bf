// Work on the drawing's items while another window (a form, a box, a list page) is the active
// one and its lines are the current list.
#pragma once

#include "ui/page_entries.h"
#include "ui/text_window.h"

// Runs work() with the drawing window's list current (its window active meanwhile) and gives
// back what work() returns; without a drawing window, on the current list.
template <typename Work>
auto on_drawing_list(Work work) -> decltype(work()) {
  TextLine* drawing = g_shared_windows.drawing;
  if (window_of(drawing) == nullptr) return work();
  return run_in_window(drawing, work);
}
