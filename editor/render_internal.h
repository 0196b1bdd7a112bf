// What the item drawing files share: the paint box as the canvas's clip for one drawing call.
#pragma once

#include "platform/canvas.h"

// The active paint box in the pixels of drawing_canvas.
CanvasRect paint_box_on_canvas();

// Clips drawing_canvas to the active paint box (nothing while printing) while it lives.
struct AreaClip {
  Canvas* canvas;
  CanvasRect saved;
  AreaClip();
  ~AreaClip();
  AreaClip(const AreaClip&) = delete;
  AreaClip& operator=(const AreaClip&) = delete;
};
