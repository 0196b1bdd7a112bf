// What the real-window journeys share of the jobs they work on: a job saved and opened as the user
// does it, the machined items such jobs carry, where the drawing stands in the window (found from
// a plate (1,1)-(3,2) drawn dark on it), and where a value stands in the cells read off the screen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "cam/machining_block.h"
#include "cam/machining_order.h"
#include "geometry/drawing_item.h"
#include "platform/surface.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/truetype_faces.h"
#include "tests/support/headless_script.h"
#include "tests/support/real_window.h"
#include "tests/support/listed_tool_number.h"

// How long the notice after a save stands, with room to spare: a key or a click meanwhile only
// ends it.
constexpr int REAL_WINDOW_SAVE_NOTICE_MS = 600;

// The new job saved as NAME.job in the working folder through the Save as box; its path.
inline std::string save_new_job(RealWindow& window, const std::string& name) {
  window.key("ctrl+s");
  window.pause_ms(500);
  window.key("Tab");
  window.type(name);
  window.key("Return");
  const std::string path = (window.folder() / (name + ".job")).string();
  EXPECT_TRUE(window.wait_for_file(path)) << "no " << path;
  window.pause_ms(REAL_WINDOW_SAVE_NOTICE_MS);
  return path;
}

// A job of the working folder opened through the File menu, by its name, the pointer first over
// (x, y), empty space of the drawing.
inline void open_job(RealWindow& window, const std::string& name, int x, int y) {
  window.move(x, y);
  window.key("alt+f");
  window.pause_ms(300);
  window.key("o");
  window.pause_ms(500);
  window.type(name);
  window.key("Return");
  window.pause_ms(500);
}

// The machining block of an item cut by tool 1, `width` wide to `depth`, with `operation` at
// `order` in the machining order of the default group.
inline CamParams tool_one_cut(uint8_t operation, int16_t order, float width, float depth,
                              float feed, int32_t rpm) {
  CamParams cam;
  cam.operation = operation;
  cam.machining_group = MACHINING_GROUP_DEFAULT;
  cam.machining_order = order;
  cam.rapid_height = 0.1f;
  cam.finishing.tool_number = test_tool_number(1);
  cam.finishing.size = cam.finishing.cut_width = width;
  cam.finishing.cut_depth = depth;
  cam.finishing.feed = feed;
  cam.finishing.rpm = rpm;
  return cam;
}

// Where a job's drawing stands in the window: window pixel = left + (x - 1) * scale_x, and
// bottom - (y - 1) * scale_y.
struct DrawingView {
  int left = 0, bottom = 0;
  float scale_x = 0.0f, scale_y = 0.0f;
  std::pair<int, int> pixel(PointF p) const {
    return {left + static_cast<int>(std::lround((p.x - 1.0f) * scale_x)),
            bottom - static_cast<int>(std::lround((p.y - 1.0f) * scale_y))};
  }
};

// The plate (1,1)-(3,2), drawn dark on the white drawing: its bottom side is the lowest row of
// the drawing with a long dark run, its top side the next one up; the run's ends are its corners.
// False when no plate stands there.
inline bool find_plate(const Surface& screen, DrawingView* view) {
  constexpr int DRAWING_TOP = 90, DRAWING_BOTTOM = 715, DRAWING_RIGHT = 750, LONG_RUN = 100;
  const auto dark = [&](int x, int y) {
    return (screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFF) < 0x404040;
  };
  // The row's longest unbroken dark run, when it is long.
  const auto run_in_row = [&](int y, int* first, int* last) {
    int start = -1;
    *first = *last = -1;
    for (int x = 0; x <= DRAWING_RIGHT && x <= screen.width; ++x) {
      const bool on = x < DRAWING_RIGHT && x < screen.width && dark(x, y);
      if (on && start < 0) start = x;
      if (on || start < 0) continue;
      if (x - 1 - start > *last - *first) {
        *first = start;
        *last = x - 1;
      }
      start = -1;
    }
    return *first >= 0 && *last - *first >= LONG_RUN;
  };
  if (screen.height < DRAWING_BOTTOM) return false;
  int first = 0, last = 0, bottom = -1;
  for (int y = DRAWING_BOTTOM - 1; y > DRAWING_TOP; --y) {
    if (bottom < 0) {
      if (run_in_row(y, &first, &last)) bottom = y;
    } else if (y < bottom - 2 && run_in_row(y, &first, &last)) {
      view->left = first;
      view->bottom = bottom;
      view->scale_x = static_cast<float>(last - first) / 2.0f;
      view->scale_y = static_cast<float>(bottom - y);
      return view->scale_x > 10.0f && view->scale_y > 10.0f;
    }
  }
  return false;
}

// Appends a TrueType text in Liberation Sans, centred on `centre`, cut along its centre line by
// tool 1 at `order` in the machining order; it gets the job's next item ID. False when its
// machining block cannot be written.
inline bool append_machined_truetype_text(const char* text, PointF centre, float height,
                                          int16_t order) {
  set_line_text(text, new_text_item());
  DrawingItem* item = g_lists.current.last;
  TextLayout layout;
  layout.height = layout.entered_height = height;
  layout.width_factor = 1.0f;
  layout.anchor = centre;
  layout.h_justify = JUSTIFY_CENTRE;
  layout.v_justify = JUSTIFY_MIDDLE;
  layout.font_number = -1;
  set_truetype_description(layout.log_font, "Liberation Sans", 400, false);
  write_text_layout(layout, block_text_layout(item_block(item)));
  const bool machined =
      put_block_cam(item_block(item), tool_one_cut(CAM_OP_CENTERLINE, order, 0.01f, 0.005f, 15.0f,
                                                   20000));
  layout_text_item(item);
  item_bounding_boxes(item);
  set_item_flags(item, ITEM_FLAG_SELECTED);
  set_item_id(item, ++g_job_settings.item_id_counter);
  return machined;
}

