// The contour offset engine against an outside polygon offsetter: one closed contour of 1,500
// mixed lines and arcs offset outward and inward by 0.5 and 2. The offsetter gets the contour
// with its arcs flattened to chords and round joins of one tolerance, as its users give it, at
// settings from 0.01 mm (as the pocket and ring benches use it) down to 1e-5 mm; each time is the
// median of its rounds by the CPU time of the run, the two sides taking turns. Every result is measured against the exact
// offset at every link's two ends and at points along it: our arcs at their own centre, radius
// and angles (so that an arc that does not end on its node shows), the offsetter's every edge.
// For each offset: the offsetter's time and deviation at each setting, then the ratio at equal
// deviation, at the coarsest setting whose deviation is no more than ours.
// Goal: ours at or under the offsetter's time at 0.01 mm both ways and both distances, and no
// further than its result from the exact offset there; at equal deviation, at or under its time
// as well. Then the OFFSET command's drag preview, drawn on the headless screen (goal 16 ms a
// step). Exits 2 when a goal is missed.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_goal.h"
#include "bench/bench_screen.h"
#include "editor/draw_style.h"
#include "editor/edit_session.h"
#include "editor/view_state.h"
#include "geometry/contour_offset.h"
#include "geometry/drawing_item.h"
#include "store/line_list.h"
#include "tests/geometry/clipper_flatten.h"

namespace {

constexpr int LINKS = 1500;
constexpr double TOLERANCE_AS_USED = 0.01;  // the CAM benches' flattening
// The offsetter's settings shown for every offset, from the one as used down.
constexpr double SETTINGS[] = {0.01, 0.001, 1e-4, 1e-5};
constexpr double DRAG_GOAL_MS = 16.0;
constexpr int ROUNDS = 15;
constexpr int SAMPLES_PER_LINK = 16;    // intervals along each link, both ends measured
constexpr double FINEST_SETTING = 1e-6;  // the search for equal deviation stops here: the
                                         // offsetter's own grid

// A wavy closed contour round (0, 0): every other link an arc bulging out or in.
DrawingItem* make_contour() {
  std::mt19937 random(1500);
  std::uniform_real_distribution<double> bulge(2.0, 5.0);
  std::bernoulli_distribution inward(0.4);
  new_geometry_block("", nullptr, LINKS, 0, GEOMETRY_KIND_DRAWING_AID);
  DrawingItem* item = g_lists.current.last;
  LinkRecord* r = item_nodes(item);
  for (int i = 0; i <= LINKS; ++i) {
    const double a = ANGLE_TWO_PI * (i % LINKS) / LINKS;
    const double radius = 100.0 + 10.0 * std::sin(7.0 * a) + 3.0 * std::sin(23.0 * a);
    r[i].point =
        PointF{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))};
    r[i].node_flags = i == 0 ? NODE_FIRST | NODE_LOOSE : i == LINKS ? NODE_CLOSING : NODE_LOOSE;
  }
  for (int i = 1; i < LINKS; i += 2) {
    const PointF& p = r[i].point;
    const PointF& q = r[i + 1].point;
    const double half = std::hypot(q.x - p.x, q.y - p.y) / 2.0;
    const double arc_radius = bulge(random) * half;
    const bool clockwise = inward(random);
    const double h = std::sqrt(arc_radius * arc_radius - half * half);
    const double side = clockwise ? -1.0 : 1.0;
    r[i].code = static_cast<float>(arc_radius);
    if (clockwise) r[i].link_flags |= LINK_CLOCKWISE;
    r[i].centre =
        PointF{static_cast<float>((p.x + q.x) / 2.0 - side * (q.y - p.y) / (2.0 * half) * h),
               static_cast<float>((p.y + q.y) / 2.0 + side * (q.x - p.x) / (2.0 * half) * h)};
    arc_angles_from_points(&r[i]);
  }
  item_bounding_boxes(item);
  return item;
}

// ---- accuracy: how far a result strays from the exact offset ----
// Every point of the exact offset of a closed contour lies at the distance from it; a result's
// deviation is the largest gap between that distance and its points' own distance to the
// contour.

// The source's links filed in a grid by their boxes widened by the distance and a margin: the
// links within that reach of a point are all in its cell.
struct SourceGrid {
  const LinkRecord* links = nullptr;
  int count = 0;
  double reach = 0.0;
  double x0 = 0.0, y0 = 0.0, cell = 1.0;
  int nx = 1, ny = 1;
  std::vector<std::vector<int>> cells;
};

constexpr double METER_MARGIN = 0.1;  // far more than any result strays

SourceGrid file_source(const DrawingItem* source, double distance) {
  SourceGrid g;
  g.links = item_nodes(source);
  g.count = item_link_count(source);
  g.reach = distance + METER_MARGIN;
  double lo_x = 1e30, lo_y = 1e30, hi_x = -1e30, hi_y = -1e30;
  for (int i = 0; i < g.count; ++i) {
    lo_x = std::min<double>(lo_x, g.links[i].box_min.x);
    lo_y = std::min<double>(lo_y, g.links[i].box_min.y);
    hi_x = std::max<double>(hi_x, g.links[i].box_max.x);
    hi_y = std::max<double>(hi_y, g.links[i].box_max.y);
  }
  g.cell = 2.0 * g.reach;
  g.x0 = lo_x - g.reach;
  g.y0 = lo_y - g.reach;
  g.nx = static_cast<int>((hi_x - lo_x + 2.0 * g.reach) / g.cell) + 1;
  g.ny = static_cast<int>((hi_y - lo_y + 2.0 * g.reach) / g.cell) + 1;
  g.cells.resize(static_cast<size_t>(g.nx) * g.ny);
  for (int i = 0; i < g.count; ++i) {
    const int ix0 = static_cast<int>((g.links[i].box_min.x - g.reach - g.x0) / g.cell);
    const int ix1 = static_cast<int>((g.links[i].box_max.x + g.reach - g.x0) / g.cell);
    const int iy0 = static_cast<int>((g.links[i].box_min.y - g.reach - g.y0) / g.cell);
    const int iy1 = static_cast<int>((g.links[i].box_max.y + g.reach - g.y0) / g.cell);
    for (int iy = std::max(iy0, 0); iy <= std::min(iy1, g.ny - 1); ++iy)
      for (int ix = std::max(ix0, 0); ix <= std::min(ix1, g.nx - 1); ++ix)
        g.cells[static_cast<size_t>(iy) * g.nx + ix].push_back(i);
  }
  return g;
}

// Distance from (x, y) to the source: among the links of its cell, or all of them when none
// of those lies within the reach.
double distance_to_source(const SourceGrid& g, double x, double y) {
  double nearest = 1e30;
  const int ix = static_cast<int>((x - g.x0) / g.cell);
  const int iy = static_cast<int>((y - g.y0) / g.cell);
  if (ix >= 0 && ix < g.nx && iy >= 0 && iy < g.ny) {
    for (int i : g.cells[static_cast<size_t>(iy) * g.nx + ix])
      nearest = std::min(nearest, distance_to_link(x, y, &g.links[i]));
  }
  if (nearest <= g.reach) return nearest;
  for (int i = 0; i < g.count; ++i)
    nearest = std::min(nearest, distance_to_link(x, y, &g.links[i]));
  return nearest;
}

struct ErrorMeter {
  SourceGrid source;
  double distance;
  double worst = 0.0;
  void add(double x, double y) {
    worst = std::max(worst, std::fabs(distance_to_source(source, x, y) - distance));
  }
  // The points of the straight edge from a to b, both ends included.
  void add_edge(double ax, double ay, double bx, double by) {
    for (int k = 0; k <= SAMPLES_PER_LINK; ++k) {
      const double t = static_cast<double>(k) / SAMPLES_PER_LINK;
      add(ax + t * (bx - ax), ay + t * (by - ay));
    }
  }
};

// Our result items: every node, and the points of every link from its own geometry, an arc's
// from its centre, radius and angles, both ends included.
double measure_our_error(const DrawingItem* source, DrawingItem* first, double distance) {
  ErrorMeter meter{file_source(source, distance), distance};
  for (DrawingItem* item = first; item != nullptr; item = item->next) {
    const LinkRecord* r = item_nodes(item);
    for (int i = 0; i < item_link_count(item); ++i) {
      meter.add(r[i].point.x, r[i].point.y);
      meter.add(r[i + 1].point.x, r[i + 1].point.y);
      if (!code_is_arc(r[i].code)) {
        meter.add_edge(r[i].point.x, r[i].point.y, r[i + 1].point.x, r[i + 1].point.y);
        continue;
      }
      for (int k = 0; k <= SAMPLES_PER_LINK; ++k) {
        const double a = r[i].start_angle + r[i].sweep * k / SAMPLES_PER_LINK;
        meter.add(r[i].centre.x + r[i].code * std::cos(a),
                  r[i].centre.y + r[i].code * std::sin(a));
      }
    }
  }
  return meter.worst;
}

// The offsetter's polygons: every edge, both its vertices included.
double measure_peer_error(const DrawingItem* source, const ClipperLib::Paths& paths,
                          double distance) {
  ErrorMeter meter{file_source(source, distance), distance};
  for (const ClipperLib::Path& path : paths) {
    for (size_t i = 0; i < path.size(); ++i) {
      const ClipperLib::IntPoint& a = path[i];
      const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
      meter.add_edge(a.X / CLIPPER_SCALE, a.Y / CLIPPER_SCALE, b.X / CLIPPER_SCALE,
                     b.Y / CLIPPER_SCALE);
    }
  }
  return meter.worst;
}

// ---- the two sides ----

struct Offset {
  double distance;
  bool outside;
};

// Ours: the number of items made, deleted again unless `keep`.
int run_ours(DrawingItem* item, const Offset& o, bool keep = false) {
  DrawingItem* last = g_lists.current.last;
  const int made = offset_contour(item, static_cast<float>(o.distance),
                                  OFFSET_SIDE_FROM_FLAG | (o.outside ? OFFSET_OUTSIDE : 0));
  if (!keep) {
    while (g_lists.current.last != last) delete_line(g_lists.current.last);
  }
  return made;
}

ClipperLib::Paths run_peer(const ClipperLib::Path& path, double setting, const Offset& o) {
  ClipperLib::ClipperOffset offsetter(2.0, setting * CLIPPER_SCALE);
  offsetter.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths solution;
  offsetter.Execute(solution, (o.outside ? o.distance : -o.distance) * CLIPPER_SCALE);
  return solution;
}

// Our deviation from the exact offset, measured once, outside the timing.
double our_deviation(DrawingItem* item, const Offset& o) {
  DrawingItem* last = g_lists.current.last;
  run_ours(item, o, true);
  const double error = measure_our_error(item, last->next, o.distance);
  while (g_lists.current.last != last) delete_line(g_lists.current.last);
  return error;
}

// The offsetter at one setting: its input flattened at the setting, its deviation and the time
// of that one run.
struct PeerSetting {
  double setting;
  ClipperLib::Path path;
  double error;
  double once_ms;
};

PeerSetting peer_at(const DrawingItem* item, double setting, const Offset& o) {
  PeerSetting p{setting, flatten_for_clipper(item, setting), 0.0, 0.0};
  ClipperLib::Paths solution;
  p.once_ms = time_ms([&] { solution = run_peer(p.path, setting, o); });
  p.error = measure_peer_error(item, solution, o.distance);
  return p;
}

// Ours against the offsetter at one setting, by the CPU time of each run: the medians of up to
// ROUNDS turns, fewer where the offsetter's runs would take longer than PEER_BUDGET_MS in all.
constexpr double PEER_BUDGET_MS = 3000.0;
PairTimes time_at(DrawingItem* item, const PeerSetting& peer, const Offset& o) {
  const int rounds = std::clamp(static_cast<int>(PEER_BUDGET_MS / peer.once_ms), 1, ROUNDS);
  return cpu_time_pair(rounds, [&] { run_ours(item, o); },
                       [&] { run_peer(peer.path, peer.setting, o); });
}

// The coarsest setting whose deviation is no more than ours. The offsetter's deviation grows in
// proportion to its setting: from the last setting measured whose deviation is above ours, the
// one that should meet ours is tried, then settings a tenth finer each until one does, or the
// next setting measured is reached (which does). The finest tried when none does.
PeerSetting peer_at_equal_deviation(DrawingItem* item, double ours, const Offset& o,
                                    const std::vector<PeerSetting>& measured) {
  if (measured.front().error <= ours) return measured.front();
  size_t above = 0;
  while (above + 1 < measured.size() && measured[above + 1].error > ours) ++above;
  const PeerSetting* meets = above + 1 < measured.size() ? &measured[above + 1] : nullptr;
  double setting = measured[above].setting * ours / measured[above].error;
  for (;;) {
    if (meets != nullptr && setting <= meets->setting) return *meets;
    PeerSetting p = peer_at(item, setting, o);
    if (p.error <= ours || setting * 0.9 < FINEST_SETTING) return p;
    setting *= 0.9;
  }
}

struct Comparison {
  double ratio_as_used;  // our median time over the offsetter's at 0.01 mm
  bool as_accurate;      // ours no further from the exact offset than the offsetter there
  double ratio_equal;    // the same at equal deviation
};

Comparison compare(DrawingItem* item, const Offset& o) {
  const double ours = our_deviation(item, o);
  std::printf("%-8s d=%.1f  ours: %d item, deviation %.2g mm\n", o.outside ? "outward" : "inward",
              o.distance, run_ours(item, o), ours);
  Comparison c{0.0, true, 0.0};
  std::vector<PeerSetting> measured;
  for (const double setting : SETTINGS) {
    measured.push_back(peer_at(item, setting, o));
    const PeerSetting& peer = measured.back();
    const PairTimes t = time_at(item, peer, o);
    std::printf("    clipper at %-7g deviation %-9.2g ours %8.2f ms  clipper %9.2f ms  "
                "ratio %.3f\n",
                setting, peer.error, t.ours_ms, t.peer_ms, t.ratio);
    if (setting == TOLERANCE_AS_USED) {
      c.ratio_as_used = t.ratio;
      c.as_accurate = ours <= peer.error;
    }
  }
  const PeerSetting equal = peer_at_equal_deviation(item, ours, o, measured);
  const PairTimes t = time_at(item, equal, o);
  c.ratio_equal = t.ratio;
  std::printf("    at equal deviation: clipper at %.3g, deviation %.2g%s  ours %8.2f ms  "
              "clipper %9.2f ms  ratio %.4f\n",
              equal.setting, equal.error,
              equal.error > ours ? " (its finest, still above ours)" : "", t.ours_ms, t.peer_ms,
              t.ratio);
  return c;
}

// The OFFSET command's drag: at each pointer step the last preview is erased from the screen
// (drawn again with the XOR pen) and deleted, the item is offset at the new distance (round
// corners, as "CAM-type") and the new preview drawn. Goal: under 16 ms a step. The steps run
// out and back in over 3 units, on both sides; each is timed by the CPU time of the thread, the
// best of three tries, so that other work on the machine does not count.
double drag_steps(DrawingItem* item) {
  constexpr int STEPS = 60;
  constexpr int TRIES = 3;
  double worst = 0.0, total = 0.0, worst_distance = 0.0;
  DrawingItem* last = g_lists.current.last;
  auto erase_preview = [last] {
    for (DrawingItem* i = last->next; i != nullptr; i = i->next)
      draw_item_in_colour(i, COLOUR_EDITING);
    while (g_lists.current.last != last) delete_line(g_lists.current.last);
  };
  for (int step = 0; step < STEPS; ++step) {
    const float distance =
        (step % 2 == 0 ? 1.0f : -1.0f) * (0.05f + 0.05f * static_cast<float>(step));
    double best = 1e30;
    for (int t = 0; t < TRIES; ++t) {
      const auto start = ThreadCpuClock::now();
      erase_preview();
      offset_item(item, distance, OFFSET_ROUND);
      for (DrawingItem* i = last->next; i != nullptr; i = i->next)
        draw_item_in_colour(i, COLOUR_EDITING);
      best = std::min(best, std::chrono::duration<double, std::milli>(
                                ThreadCpuClock::now() - start).count());
    }
    if (best > worst) {
      worst = best;
      worst_distance = distance;
    }
    total += best;
  }
  erase_preview();
  std::printf("drag preview: %d pointer steps (offset and drawn), %.2f ms on average, %.2f ms at "
              "worst (d=%.2f) (goal %.0f ms)\n",
              STEPS, total / STEPS, worst, worst_distance, DRAG_GOAL_MS);
  return worst;
}

}  // namespace

int main() {
  if (!open_bench_screen("bench_offset")) return 1;
  // The whole contour in view.
  ViewState& v = g_view;
  v.area_top = 40;
  v.area_width = 1024;
  v.area_bottom = 740;
  v.scale_x = v.scale_y = 3.0f;
  v.view_left = -170.0f;
  v.view_top = 117.0f;
  v.view_right = v.view_left + 1024 / v.scale_x;
  v.view_bottom = v.view_top - 700 / v.scale_y;
  DrawingItem* item = make_contour();
  std::printf("contour: %d links; the offsetter's input flattened and its joins rounded at each "
              "setting (mm); deviation: the largest gap from the exact offset, mm\n",
              item_link_count(item));
  double worst_as_used = 0.0, worst_equal = 0.0;
  bool as_accurate = true;
  for (double distance : {0.5, 2.0}) {
    for (const bool outside : {true, false}) {
      const Comparison c = compare(item, Offset{distance, outside});
      worst_as_used = std::max(worst_as_used, c.ratio_as_used);
      worst_equal = std::max(worst_equal, c.ratio_equal);
      as_accurate = as_accurate && c.as_accurate;
    }
  }
  const double worst = drag_steps(item);
  free_current_list();
  const bool met =
      worst <= DRAG_GOAL_MS && worst_as_used <= 1.0 && as_accurate && worst_equal <= 1.0;
  return report_verdict(true, met,
                        "ours at or under the offsetter's time at %.2f mm (worst ratio %.2f) and "
                        "as near the exact offset (%s), at or under it at equal deviation (worst "
                        "ratio %.4f), a drag step under %.0f ms (worst %.2f)",
                        TOLERANCE_AS_USED, worst_as_used, as_accurate ? "yes" : "no", worst_equal,
                        DRAG_GOAL_MS, worst);
}
