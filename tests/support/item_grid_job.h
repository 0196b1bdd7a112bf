// A job of many small machined items on a grid, for the tests and benches that need a job a
// program takes long or much memory over: item k is a line, an arc or an open polyline of four
// links cut along its centre line; with `contours`, every tenth is a closed square cut round
// outside by the tool-path engine instead. For the machining layer's tests and benches.
#pragma once

#include <string>

#include "cam/machining_block.h"
#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/support/listed_tool_number.h"

// The machining group of the contoured squares; the centre-line cuts take groups 10 to 14.
constexpr int16_t ITEM_GRID_CONTOUR_GROUP = 20;

// The machining block of a centre-line cut in `group` with tool 1.
inline CamParams item_grid_cut(int16_t group) {
  CamParams p;
  p.operation = CAM_OP_CENTERLINE;
  p.machining_group = group;
  p.rapid_height = 0.1f;
  p.finishing.cut_depth = 0.01f;
  p.finishing.feed = 20.0f;
  p.finishing.rpm = 12000;
  p.finishing.plunge_percent = 50;
  p.finishing.tool_number = test_tool_number(1);
  p.finishing.cut_width = 0.03f;
  p.finishing.size = 0.03f;
  return p;
}

// Appends item k of the grid to the current list, selected.
inline void add_item_grid_item(int k, bool contours) {
  const float x = static_cast<float>(k % 100) * 1.5f;
  const float y = static_cast<float>(k / 100) * 1.5f;
  const bool contour = contours && k % 10 == 9;
  const int kind = contour ? 2 : k % 3;  // 0 a line, 1 an arc, 2 a polyline of four links
  new_geometry_block("", nullptr, kind == 2 ? 4 : 1, 0, GEOMETRY_KIND_MACHINABLE);
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  item->state = ITEM_FLAG_SELECTED;
  set_item_id(item, k + 1);
  LinkRecord* r = item_nodes(item);
  if (kind == 0) {
    r[0].point = {x, y};
    r[1].point = {x + 1, y + 0.5f};
  } else if (kind == 1) {
    r[0].point = {x + 1, y};
    r[0].code = 0.5f;
    r[0].centre = {x + 0.5f, y};
    r[1].point = {x, y};
    arc_angles_from_points(&r[0]);
  } else {
    const PointF p[] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, contour ? y : y + 0.2f}};
    for (int n = 0; n <= 4; ++n) r[n].point = p[n];
  }
  CamParams cut = item_grid_cut(static_cast<int16_t>(10 + k % 5));
  if (contour) {
    cut.operation = CAM_OP_CONTOUR_OUTSIDE;
    cut.machining_group = ITEM_GRID_CONTOUR_GROUP;
    cut.finishing.tool_number = test_tool_number(2);
    cut.finishing.cut_width = 0.2f;
    cut.finishing.size = 0.2f;
    cut.finishing.step_down = 0.01f;
  }
  put_block_cam(item_block(item), cut);
  item_bounding_boxes(item);
}

// Makes the current list the grid's `count` items, in a job of post processor 1 and the other
// settings as a new job has them.
inline void make_item_grid(int count, bool contours) {
  reset_list_store();
  reset_layers();
  g_job_settings = JobSettings{};
  g_job_settings.post_processor_number = 1;
  for (int k = 0; k < count; ++k) add_item_grid_item(k, contours);
}

// Writes the grid's job to `path` and drops it again; false when it could not be written.
inline bool write_item_grid_job(const std::string& path, int count, bool contours) {
  make_item_grid(count, contours);
  const bool written = write_job_to_path(path) == 0;
  free_current_list();
  g_job_settings = JobSettings{};
  return written;
}
