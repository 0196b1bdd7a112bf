// The node editor on a chain of 5,000 arcs joined by tangent nodes: a node near its start is
// dragged. Each pointer move (the move applied to the working copy and the copy redrawn twice in
// XOR on the headless canvas) should stay under 5 ms, the chain catching up in the background;
// running the whole chain should stay under 50 ms. Each figure is the CPU time of the program's
// thread (a wait on a loaded machine is mostly other work's turns).
#include <cmath>
#include <cstdio>

#include "bench/bench_goal.h"
#include "bench/bench_screen.h"
#include "commands/node_command_check.h"
#include "commands/node_context_fill.h"
#include "commands/node_edit_session.h"
#include "commands/node_propagation.h"
#include "editor/edit_session.h"
#include "editor/view_state.h"
#include "geometry/drawing_item.h"
#include "store/line_list.h"

namespace {

constexpr int ARCS = 5000;



// Arcs of radius 2 and a quarter-radian sweep, turning left and right in turn, each tangent to
// the one before: a wave along +x.
DrawingItem* tangent_chain() {
  if (new_geometry_block("", nullptr, ARCS, 1, GEOMETRY_KIND_DRAWING_AID) != 0) return nullptr;
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  LinkRecord* r = item_nodes(item);
  double x = 0.0, y = 0.0, dir = -0.125;
  for (int i = 0; i < ARCS; ++i) {
    const bool clockwise = i % 2 == 1;
    const double side = clockwise ? -1.0 : 1.0;
    const double cx = x - side * std::sin(dir) * 2.0;
    const double cy = y + side * std::cos(dir) * 2.0;
    r[i].point = {static_cast<float>(x), static_cast<float>(y)};
    r[i].centre = {static_cast<float>(cx), static_cast<float>(cy)};
    r[i].code = 2.0f;
    r[i].link_flags = clockwise ? LINK_CLOCKWISE : 0;
    r[i].node_flags = i == 0 ? NODE_FIRST : NODE_TANGENT;
    const double end = std::atan2(y - cy, x - cx) + side * 0.25;
    x = cx + 2.0 * std::cos(end);
    y = cy + 2.0 * std::sin(end);
    dir += side * 0.25;
  }
  r[ARCS].point = {static_cast<float>(x), static_cast<float>(y)};
  r[ARCS].node_flags = NODE_CLOSING;
  for (int i = 0; i < ARCS; ++i) arc_angles_from_points(&r[i]);
  item_bounding_boxes(item);
  return item;
}

}  // namespace

int main() {
  if (!open_bench_screen("bench_node_drag")) return 1;
  ViewState& v = g_view;
  v.area_top = 40;
  v.area_width = 1024;
  v.area_bottom = 740;
  v.scale_x = v.scale_y = 0.1f;
  v.view_left = -10.0f;
  v.view_top = 3000.0f;
  v.view_right = v.view_left + 1024 / 0.1f;
  v.view_bottom = v.view_top - 700 / 0.1f;
  DrawingItem* item = tangent_chain();
  if (item == nullptr) return 1;
  if (edit_begin(item, 1) < 0) return 1;
  DrawingItem* copy = g_edit.working_set;
  g_edit.node.item = copy;
  const int16_t mode = static_cast<int16_t>(node_command_check(802, 2, 1));
  double worst = 0.0;
  double total = 0.0;
  const int moves = 50;
  PointF p = item_nodes(copy)[2].point;
  for (int i = 0; i < moves; ++i) {
    p.x += 0.01f;
    p.y += 0.005f;
    const double ms = thread_cpu_ms([&] {
      xor_draw_working_set();
      apply_drag_mode(mode, p, p);
      propagation_round();
      xor_draw_working_set();
    });
    worst = ms > worst ? ms : worst;
    total += ms;
  }
  const double chain_ms = thread_cpu_ms([] { finish_pending_propagation(); });
  // The same chain run at once from the moved node to the far end.
  const double full_ms = thread_cpu_ms([&] {
    fill_node_context(&g_edit.node, copy, 1, 1);
    run_forward_chain(1);
  });
  std::printf("node drag on %d tangent arcs (mode %d): pointer move mean %.2f ms, worst %.2f ms "
              "(goal < 5 ms)\n",
              ARCS, mode, total / moves, worst);
  std::printf("pending chain finished in %.2f ms; whole chain from the start %.2f ms "
              "(goal < 50 ms)\n",
              chain_ms, full_ms);
  edit_cancel();
  return report_verdict(true, worst < 5 && chain_ms < 50 && full_ms < 50,
                        "a pointer move's worst under 5 ms, the pending chain and the whole "
                        "chain under 50 ms");
}
