// Checking a combination's loops before they are handed out. Between two crossings each
// contour lies wholly on one side of the other, so points on both sides of every such
// stretch tell whether the loops bound the region the mode asks for: a point clear of both
// contours belongs to the result exactly when the mode says so from its sides of A and B,
// and the loops must wind once round it then and not at all otherwise. A wrong result (a
// stretch on the wrong side, a loop missing or left over, a loop that runs round twice) shows
// at one of these points; what the checks cannot see is thinner than the margin kept from
// both contours, which is within the engine's tolerance anyway.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/contour_boolean.h"
#include "geometry/contour_boolean_internal.h"
#include "geometry/contour_kernel_internal.h"

namespace {

// Points nearer a contour than this many tolerances are not judged: rounding at a crossing or
// a snapped corner may put them on either side.
constexpr double MARGIN_TOLERANCES = 3.0;
// Crossings are placed by fractions of a segment; on the largest segments this much of the
// larger contour's size.
constexpr double MARGIN_RELATIVE = 4e-6;
constexpr double FAR_SAMPLE = 0.1;  // x the stretch's chord: the second, deeper pair of points
constexpr double AT_NODE = 1e-6;       // a place this near a whole position is at a node
constexpr double AT_NODE_STEP = 0.05;  // x the stretch: how far on from a node to look instead

// A point whose place against the loops is checked.
struct CheckPoint {
  double x, y;
  bool near = false;  // nearer a contour than the margin: not judged
  int32_t in_a = 0, in_b = 0, in_out = 0;  // windings round it
};

// What link l adds to the winding round (x, y), counter-clockwise counting up: its chord by
// the crossing rule, and an arc the piece of disc between its chord and itself. Exact for
// points clear of the link, whichever way rays would graze them.
int32_t link_winding(const ContourLink& l, const ContourNode* nodes, double x, double y) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  const double side = (e.x - s.x) * (y - s.y) - (x - s.x) * (e.y - s.y);
  int32_t winding = 0;
  if (s.y <= y) {
    if (e.y > y && side > 0.0) ++winding;
  } else if (e.y <= y && side < 0.0) {
    --winding;
  }
  // Result loops hold no whole circles: a loop's arcs are pieces of the contours' arcs.
  if (l.kind != SEGMENT_ARC || (s.x == e.x && s.y == e.y)) return winding;
  const ContourNode& c = nodes[l.centre_node];
  const double cx = x - c.x, cy = y - c.y;
  if (!(cx * cx + cy * cy < l.radius * l.radius)) return winding;
  // A counter-clockwise arc bulges to the right of its chord, a clockwise one to the left.
  if (l.direction == CONTOUR_COUNTER_CLOCKWISE) {
    if (side < 0.0) ++winding;
  } else if (side > 0.0) {
    --winding;
  }
  return winding;
}

// The points, sorted by y, whose y lies in low..high: only those can a link with that reach
// across y touch.
template <typename Visit>
void visit_points_between(std::vector<CheckPoint>& points, double low, double high,
                          Visit visit) {
  auto at = std::lower_bound(points.begin(), points.end(), low,
                             [](const CheckPoint& p, double v) { return p.y < v; });
  for (; at != points.end() && at->y <= high; ++at) visit(*at);
}

// Adds the winding of the links first..last round every point to the count `in` picks. A
// link winds round no point beyond its ends' heights and, for an arc, beyond its circle's.
void add_windings(const ContourLink* links, const ContourNode* nodes, int32_t first,
                  int32_t last, std::vector<CheckPoint>& points, int32_t CheckPoint::*in) {
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = links[k];
    const ContourNode& s = nodes[l.start_node];
    const ContourNode& e = nodes[l.end_node];
    double low = std::min(s.y, e.y), high = std::max(s.y, e.y);
    if (l.kind == SEGMENT_ARC) {
      const double cy = nodes[l.centre_node].y;
      low = std::min(low, cy - l.radius);
      high = std::max(high, cy + l.radius);
    }
    visit_points_between(points, low, high, [&](CheckPoint& p) {
      if (!p.near) p.*in += link_winding(l, nodes, p.x, p.y);
    });
  }
}

// Marks the points that a segment of the work contour in `slot` comes nearer than `margin`.
void mark_near(int32_t slot, std::vector<CheckPoint>& points, double margin) {
  const ContourBooleanState& st = g_contour_boolean;
  for (int32_t k = st.first[slot]; k <= st.last[slot]; ++k) {
    const ContourLink& l = st.links[k];
    const double reach = l.bound_radius + margin;
    visit_points_between(points, l.bound_y - reach, l.bound_y + reach, [&](CheckPoint& p) {
      if (p.near) return;
      const double gx = p.x - l.bound_x, gy = p.y - l.bound_y;
      if (gx * gx + gy * gy > reach * reach) return;
      if (distance_to_segment(p.x, p.y, l, st.nodes, 0.0) < margin) p.near = true;
    });
  }
}

bool wanted(bool in_a, bool in_b) {
  switch (g_contour_boolean.mode) {
    case BOOLEAN_UNION: return in_a || in_b;
    case BOOLEAN_A_MINUS_B: return in_a && !in_b;
    case BOOLEAN_B_MINUS_A: return in_b && !in_a;
    default: return in_a && in_b;
  }
}

// False when the loops disagree with the mode at one of the points: they must wind once round
// a point of the result (inside a clockwise work contour means wound round it at all) and not
// at all round the others. Points too near a contour pass.
bool points_hold(const ContourNetwork& out, std::vector<CheckPoint>& points, double margin) {
  const ContourBooleanState& st = g_contour_boolean;
  // A point that is no number is wound round by nothing and wanted by no mode: it holds, and
  // it is kept out of the sorting, which needs numbers to order.
  std::erase_if(points,
                [](const CheckPoint& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
  std::sort(points.begin(), points.end(),
            [](const CheckPoint& p, const CheckPoint& q) { return p.y < q.y; });
  mark_near(0, points, margin);
  mark_near(1, points, margin);
  add_windings(out.links.data(), out.nodes.data(), 0,
               static_cast<int32_t>(out.links.size()) - 1, points, &CheckPoint::in_out);
  add_windings(st.links, st.nodes, st.first[0], st.last[0], points, &CheckPoint::in_a);
  add_windings(st.links, st.nodes, st.first[1], st.last[1], points, &CheckPoint::in_b);
  for (const CheckPoint& p : points) {
    if (p.near) continue;
    if (p.in_out < -1 || p.in_out > 1) return false;
    if ((p.in_out != 0) != wanted(p.in_a != 0, p.in_b != 0)) return false;
  }
  return true;
}

// The crossings' places along one contour, in order, each place once.
std::vector<double> crossing_places(int32_t contour) {
  std::vector<double> places;
  for (const BooleanCrossing& c : g_contour_boolean.crossings)
    places.push_back(contour == BOOLEAN_CONTOUR_A ? c.position_a : c.position_b);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

// The points beside the place at `share` of the way along the stretch from `from` to `to`
// (forward way), on both sides: near it, and further off on a long stretch.
void add_place_points(int32_t contour, double from, double to, double share, double margin,
                      std::vector<CheckPoint>* points) {
  double at = from + share * (to - from);
  // At a node the way across is unclear: a little further on it is not.
  if (std::fabs(at - std::round(at)) < AT_NODE) at += AT_NODE_STEP * (to - from);
  at = wrap_boolean_position(at, contour);
  double x, y, fx, fy, tx, ty, dx, dy;
  boolean_point_at(at, &x, &y);
  boolean_point_at(wrap_boolean_position(from, contour), &fx, &fy);
  boolean_point_at(wrap_boolean_position(to, contour), &tx, &ty);
  const int32_t segment = wrap_boolean_index(static_cast<int32_t>(std::floor(at)), contour);
  boolean_travel_direction(contour, segment, at, &dx, &dy);
  const double length = std::hypot(dx, dy);
  if (!(length > 0.0)) return;
  const double nx = -dy / length, ny = dx / length;
  const double near = 2.0 * margin;
  const double deep = FAR_SAMPLE * std::hypot(tx - fx, ty - fy);
  for (const double h : {near, deep}) {
    if (h < near) continue;
    for (const double sign : {1.0, -1.0}) {
      CheckPoint p;
      p.x = x + sign * h * nx;
      p.y = y + sign * h * ny;
      points->push_back(p);
    }
  }
}

}  // namespace

bool boolean_result_holds(const ContourNetwork& out) {
  const ContourBooleanState& st = g_contour_boolean;
  const double margin =
      std::max(MARGIN_TOLERANCES * st.tolerance, MARGIN_RELATIVE * st.extent);
  // Two places on each stretch: one alone may lie where the other contour runs close by.
  std::vector<CheckPoint> points;
  for (const int32_t contour : {BOOLEAN_CONTOUR_A, BOOLEAN_CONTOUR_B}) {
    const std::vector<double> places = crossing_places(contour);
    const double n = boolean_segment_count(contour);
    for (size_t k = 0; k < places.size(); ++k) {
      const double to = k + 1 < places.size() ? places[k + 1] : places.front() + n;
      for (const double share : {0.3, 0.7})
        add_place_points(contour, places[k], to, share, margin, &points);
    }
  }
  // All points are judged in one pass over each contour's links.
  return points_hold(out, points, margin);
}
