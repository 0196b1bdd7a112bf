// One step of a tool-diameter drag on a 300-link letter-like outline at 1920 x 1080: the old
// preview erased, the engine's trial run on the item, the new preview drawn in XOR as wide as
// the tool (goal: under 30 ms, so the path keeps up with the pointer).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_goal.h"
#include "bench/bench_screen.h"
#include "cam/machining_block.h"
#include "cam/make_nc.h"
#include "cam/tool_diameter_check.h"
#include "commands/tool_diameter_mode.h"
#include "editor/page_redraw.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "store/line_list.h"
#include "tests/support/listed_tool_number.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int LINKS = 300;

// A closed counter-clockwise outline with the waists and bulges of a letter: 300 lines.
DrawingItem* letter_outline() {
  std::vector<LinkRecord> r(LINKS + 1);
  for (int i = 0; i <= LINKS; ++i) {
    const double t = 2.0 * M_PI * (i % LINKS) / LINKS;
    const double radius = 20.0 + 4.0 * std::sin(3.0 * t) + 1.5 * std::sin(11.0 * t);
    r[i].point = {static_cast<float>(radius * std::cos(t)), static_cast<float>(0.6 * radius * std::sin(t))};
    r[i].code = LINK_RIGID_LINE;
    r[i].node_flags = NODE_LOOSE;
  }
  r[0].node_flags = NODE_FIRST;
  r[LINKS].node_flags = NODE_CLOSING;
  for (int i = 0; i < LINKS; ++i) link_bounding_box(&r[i]);
  if (new_geometry_block("", r.data(), LINKS, 0, GEOMETRY_KIND_MACHINABLE) != 0) return nullptr;
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  CamParams p;
  p.operation = CAM_OP_CONTOUR_OUTSIDE;
  p.finishing.tool_number = test_tool_number(1);
  p.finishing.cut_width = 1.0f;
  put_block_cam(item_block(item), p);
  return item;
}

}  // namespace

int main() {
  if (!open_bench_screen("bench_tool_diameter", 1920, 1080)) return 1;
  reset_layers();
  layout_page_tab_strip();
  g_view.drawing_page_active = 1;
  layout_paint_boxes();
  DrawingItem* item = letter_outline();
  if (item == nullptr || item_link_count(item) != LINKS) {
    std::fprintf(stderr, "bench_tool_diameter: the outline could not be made\n");
    return 1;
  }
  compute_extents();
  set_view_to_extents();
  redraw_drawing();
  const int steps = 60;
  int paths = 0;
  double worst = 0.0;
  std::vector<double> step_ms;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < steps; ++i) {
    const Clock::time_point one = Clock::now();
    if (i > 0) draw_trial_path();  // the old preview erased
    clear_tool_path();
    const float diameter = 0.5f + 0.05f * static_cast<float>(i % 20);
    if (trial_tool_path(item, diameter, TRIAL_CONTOUR_OUTSIDE) != nullptr) ++paths;
    draw_trial_path();
    step_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - one).count());
    worst = std::max(worst, step_ms.back());
  }
  const double average = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / steps;
  const double median = median_of(step_ms);
  std::printf("tool-diameter drag step, %d-link outline: %7.2f ms median (goal 30), %7.2f ms "
              "average, %7.2f ms worst; %d of %d trials made a path\n",
              LINKS, median, average, worst, paths, steps);
  return report_verdict(paths == steps, median < 30.0,
                        "a drag step under 30 ms (median), every step making a path");
}
