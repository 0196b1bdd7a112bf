// The contour offset engine against an outside polygon offsetter: one closed contour of 1,500
// mixed lines and arcs offset outward and inward. The outside offsetter gets the same contour
// with its arcs flattened to chords and round joins of the same tolerance, as its users give it:
// 0.01 mm (as the pocket and ring benches do), and 0.001, near the accuracy of our result; each
// time the median of its rounds, the two sides taking turns (goal: ours at or under the
// offsetter's time at 0.01 mm, both ways and both distances, and no further than its result from
// the exact offset). Then the OFFSET command's drag preview, drawn on the headless screen (goal
// 16 ms a step). Exits 2 when a goal is missed.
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
constexpr double TOLERANCE_AS_USED = 0.01;    // the CAM benches' flattening
constexpr double TOLERANCE_AS_EXACT = 0.001;  // near the accuracy of our result
constexpr double DRAG_GOAL_MS = 16.0;
constexpr int ROUNDS = 7;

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
// error is the largest gap between that distance and its points' own distance to the contour.

struct ErrorMeter {
  const LinkRecord* links;
  int count;
  double distance;
  double worst = 0.0;
  void add(double x, double y) {
    double nearest = 1e30;
    for (int i = 0; i < count; ++i)
      nearest = std::min(nearest, distance_to_link(x, y, &links[i]));
    worst = std::max(worst, std::fabs(nearest - distance));
  }
};

// Our result items' points: their nodes and, along each link, points between them.
double measure_our_error(const DrawingItem* source, DrawingItem* first, double distance) {
  ErrorMeter meter{item_nodes(source), item_link_count(source), distance};
  for (DrawingItem* item = first; item != nullptr; item = item->next) {
    const LinkRecord* r = item_nodes(item);
    for (int i = 0; i < item_link_count(item); ++i) {
      for (int k = 0; k < 4; ++k) {
        const double t = k / 4.0;
        if (code_is_arc(r[i].code)) {
          const bool clockwise = (r[i].link_flags & LINK_CLOCKWISE) != 0;
          const double a = clockwise ? r[i].start_angle + r[i].sweep * (1.0 - t)
                                     : r[i].start_angle + r[i].sweep * t;
          meter.add(r[i].centre.x + r[i].code * std::cos(a),
                    r[i].centre.y + r[i].code * std::sin(a));
        } else {
          meter.add(r[i].point.x + t * (r[i + 1].point.x - r[i].point.x),
                    r[i].point.y + t * (r[i + 1].point.y - r[i].point.y));
        }
      }
    }
  }
  return meter.worst;
}

// The offsetter's polygons: their vertices and the middles of their edges, where a chord
// strays furthest from the curve it stands for.
double measure_peer_error(const DrawingItem* source, const ClipperLib::Paths& paths,
                          double distance) {
  ErrorMeter meter{item_nodes(source), item_link_count(source), distance};
  for (const ClipperLib::Path& path : paths) {
    for (size_t i = 0; i < path.size(); ++i) {
      const ClipperLib::IntPoint& a = path[i];
      const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
      meter.add(a.X / CLIPPER_SCALE, a.Y / CLIPPER_SCALE);
      meter.add((a.X + b.X) / 2.0 / CLIPPER_SCALE, (a.Y + b.Y) / 2.0 / CLIPPER_SCALE);
    }
  }
  return meter.worst;
}

struct Comparison {
  double ratio;        // our median time over the offsetter's
  double our_error;    // largest error against the exact offset, drawing units
  double peer_error;
};

// Ours against the offsetter on one offset: the ratio of their medians, and each side's error
// measured once, outside the timing.
Comparison compare(DrawingItem* item, const ClipperLib::Path& path, double tolerance,
                   double distance, bool outside) {
  int made = 0;
  size_t loops = 0;
  const PairTimes t = time_pair(ROUNDS, [&] {
    DrawingItem* last = g_lists.current.last;
    made = offset_contour(item, static_cast<float>(distance),
                          OFFSET_SIDE_FROM_FLAG | (outside ? OFFSET_OUTSIDE : 0));
    while (g_lists.current.last != last) delete_line(g_lists.current.last);
  }, [&] {
    ClipperLib::ClipperOffset offsetter(2.0, tolerance * CLIPPER_SCALE);
    offsetter.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offsetter.Execute(solution, (outside ? distance : -distance) * CLIPPER_SCALE);
    loops = solution.size();
  });
  Comparison result{t.ratio, 0.0, 0.0};
  {
    DrawingItem* last = g_lists.current.last;
    offset_contour(item, static_cast<float>(distance),
                   OFFSET_SIDE_FROM_FLAG | (outside ? OFFSET_OUTSIDE : 0));
    result.our_error = measure_our_error(item, last->next, distance);
    while (g_lists.current.last != last) delete_line(g_lists.current.last);
    ClipperLib::ClipperOffset offsetter(2.0, tolerance * CLIPPER_SCALE);
    offsetter.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offsetter.Execute(solution, (outside ? distance : -distance) * CLIPPER_SCALE);
    result.peer_error = measure_peer_error(item, solution, distance);
  }
  std::printf("%-8s d=%.1f  ours %8.2f ms (%d items, error %.5f)  clipper at %.3f %8.2f ms "
              "(%zu loops, error %.5f)  ratio %.2f\n",
              outside ? "outward" : "inward", distance, t.ours_ms, made, result.our_error,
              tolerance, t.peer_ms, loops, result.peer_error, t.ratio);
  return result;
}

// The OFFSET command's drag: at each pointer step the last preview is erased from the screen
// (drawn again with the XOR pen) and deleted, the item is offset at the new distance (round
// corners, as "CAM-type") and the new preview drawn. Goal: under 16 ms a step. The steps run
// out and back in over 3 units, on both sides; each is timed as the best of three tries, so
// that other work on the machine does not count.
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
      const auto start = std::chrono::steady_clock::now();
      erase_preview();
      offset_item(item, distance, OFFSET_ROUND);
      for (DrawingItem* i = last->next; i != nullptr; i = i->next)
        draw_item_in_colour(i, COLOUR_EDITING);
      best = std::min(best, std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start).count());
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
  double worst_ratio = 0.0;  // at the tolerance as used
  bool as_accurate = true;   // ours no further from the exact offset there than the offsetter
  for (const double tolerance : {TOLERANCE_AS_USED, TOLERANCE_AS_EXACT}) {
    const ClipperLib::Path path = flatten_for_clipper(item, tolerance);
    std::printf("contour: %d links, %zu points flattened for clipper at %.3f\n",
                item_link_count(item), path.size(), tolerance);
    for (double distance : {0.5, 2.0}) {
      for (const bool outside : {true, false}) {
        const Comparison c = compare(item, path, tolerance, distance, outside);
        if (tolerance != TOLERANCE_AS_USED) continue;
        worst_ratio = std::max(worst_ratio, c.ratio);
        if (c.our_error > c.peer_error) as_accurate = false;
      }
    }
  }
  const double worst = drag_steps(item);
  free_current_list();
  const bool met = worst <= DRAG_GOAL_MS && worst_ratio <= 1.0 && as_accurate;
  return report_verdict(true, met,
                        "ours at or under the offsetter's time at %.2f mm (worst ratio %.2f) and "
                        "as near the exact offset (%s), a drag step under %.0f ms (worst %.2f)",
                        TOLERANCE_AS_USED, worst_ratio, as_accurate ? "yes" : "no", DRAG_GOAL_MS,
                        worst);
}
