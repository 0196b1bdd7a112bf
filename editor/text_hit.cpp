#include "editor/text_hit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cam/item_walkers.h"
#include "records/pen_move.h"

using std::numbers::pi;

namespace {

// What the sink measures, while a text's moves pass through it (a sink takes no arguments).
struct LetterProbe {
  double x = 0.0, y = 0.0;  // the point, drawing units
  double tolerance = 0.0;
  bool hit = false;
};
LetterProbe g_probe;

double distance_to_segment(double ax, double ay, double bx, double by) {
  const LetterProbe& q = g_probe;
  const double vx = bx - ax, vy = by - ay;
  const double length2 = vx * vx + vy * vy;
  double t = length2 > 0.0 ? ((q.x - ax) * vx + (q.y - ay) * vy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(q.x - (ax + t * vx), q.y - (ay + t * vy));
}

// The counter-clockwise turn from `from` to `to`, in 0..2pi.
double turn_ccw(double from, double to) {
  double turn = std::fmod(to - from, 2 * pi);
  if (turn < 0.0) turn += 2 * pi;
  return turn;
}

// An arc from (ax, ay) about the centre (cx, cy) to (bx, by); a whole circle when the ends meet.
double distance_to_arc(double ax, double ay, double cx, double cy, double bx, double by,
                       bool clockwise) {
  const LetterProbe& q = g_probe;
  const double radius = std::hypot(ax - cx, ay - cy);
  const double to_ring = std::fabs(std::hypot(q.x - cx, q.y - cy) - radius);
  if (ax == bx && ay == by) return to_ring;
  double from = std::atan2(ay - cy, ax - cx);
  double to = std::atan2(by - cy, bx - cx);
  if (clockwise) std::swap(from, to);
  const double at = std::atan2(q.y - cy, q.x - cx);
  if (turn_ccw(from, at) <= turn_ccw(from, to)) return to_ring;
  return std::min(std::hypot(q.x - ax, q.y - ay), std::hypot(q.x - bx, q.y - by));
}

// The screen plotter's walk of the moves, measuring where it would draw.
void probe_pen_move() {
  PenMove& m = g_pen_move;
  if (m.code >= PEN_RESUME) return;
  const double x0 = m.x, y0 = m.y;
  // A text's start has put the pen in place already.
  if (m.code != PEN_START) {
    m.x += m.dx;
    m.y += m.dy;
  }
  LetterProbe& q = g_probe;
  double distance = q.tolerance + 1.0;
  if (m.code == PEN_LINE || m.code == PEN_LINE_3D)
    distance = distance_to_segment(x0, y0, m.x, m.y);
  else if (m.code == PEN_ARC_CW || m.code == PEN_ARC_CCW)
    distance = distance_to_arc(x0, y0, x0 + m.i, y0 + m.j, m.x, m.y, m.code == PEN_ARC_CW);
  if (distance <= q.tolerance) q.hit = true;
  m.dx = m.dy = 0.0f;
}

// The box of the item's links, widened by the tolerance, holds p.
bool near_item_box(DrawingItem* item, PointF p, float tolerance) {
  const LinkRecord* r = item_nodes(item);
  const int32_t n = item_link_count(item);
  if (r == nullptr || n <= 0) return false;
  PointF low = r->box_min, high = r->box_max;
  for (int32_t i = 1; i < n; ++i) {
    low = {std::min(low.x, r[i].box_min.x), std::min(low.y, r[i].box_min.y)};
    high = {std::max(high.x, r[i].box_max.x), std::max(high.y, r[i].box_max.y)};
  }
  return p.x >= low.x - tolerance && p.x <= high.x + tolerance && p.y >= low.y - tolerance &&
         p.y <= high.y + tolerance;
}

}  // namespace

bool point_on_text_letters(DrawingItem* item, PointF p, float tolerance) {
  if (item == nullptr || item_block(item) == nullptr || item_type(item) <= ITEM_LAST_GEOMETRY_TYPE)
    return false;
  if (!near_item_box(item, p, tolerance)) return false;
  g_probe = LetterProbe{p.x, p.y, tolerance, false};
  const PenMove saved = g_pen_move;
  text_to_strokes(item, probe_pen_move);
  g_pen_move = saved;
  return g_probe.hit;
}
