// Bearings, orientation, lengths, copies, distances and swept outlines of contour segments.
#include "geometry/contour_kernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "geometry/contour_kernel_internal.h"

using std::numbers::pi;

ContourKernelState g_contour_kernel;

void reset_contour_kernel_state() { g_contour_kernel = ContourKernelState{}; }

void show_contour_message(const char* text) {
  if (g_contour_kernel.show_message != nullptr) {
    g_contour_kernel.show_message(text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
}

// ---- shared helpers ----

void arc_end_bearings(const ContourLink& arc, const ContourNode* nodes, double* out_start,
                      double* out_end) {
  const ContourNode& c = nodes[arc.centre_node];
  const ContourNode& s = nodes[arc.start_node];
  const ContourNode& e = nodes[arc.end_node];
  *out_start = bearing_angle(s.x - c.x, s.y - c.y);
  *out_end = bearing_angle(e.x - c.x, e.y - c.y);
}

void normalise_arc_bearings(int32_t direction, double* start, double* end) {
  if (direction == CONTOUR_CLOCKWISE) {
    if (*end < *start) *end += ANGLE_TWO_PI;
  } else {
    if (*start < *end) *start += ANGLE_TWO_PI;
  }
}

double wrap_bearing(double bearing) {
  while (bearing < 0.0) bearing += ANGLE_TWO_PI;
  while (bearing >= ANGLE_TWO_PI) bearing -= ANGLE_TWO_PI;
  return bearing;
}

// Below this sine of the turn between an arc's end radii, the bearings decide whether it sweeps
// more than half a turn.
constexpr double HALF_TURN_CLEAR_SINE = 1e-6;

// Clockwise sweep of an arc from its start to its end bearing, 0..2pi; a counter-clockwise
// arc gets the rest of the turn, so coinciding ends are nothing clockwise and a full turn
// counter-clockwise.
static double arc_sweep(const ContourLink& arc, const ContourNode* nodes) {
  double s, e;
  arc_end_bearings(arc, nodes, &s, &e);
  double w = e - s;
  if (e < s) w += ANGLE_TWO_PI;
  return arc.direction == CONTOUR_CLOCKWISE ? w : ANGLE_TWO_PI - w;
}

// Tangent of travel along an arc at the point whose radius vector is (rx, ry).
static void arc_tangent(int32_t direction, double rx, double ry, double* out_dx, double* out_dy) {
  *out_dx = -ry;
  *out_dy = rx;
  if (direction == CONTOUR_CLOCKWISE) {
    *out_dx = -*out_dx;
    *out_dy = -*out_dy;
  }
}

void backward_direction_at_end(const ContourLink& segment, const ContourNode* nodes, double* out_dx,
                               double* out_dy) {
  const ContourNode& s = nodes[segment.start_node];
  const ContourNode& e = nodes[segment.end_node];
  if (segment.kind == SEGMENT_ARC) {
    const ContourNode& c = nodes[segment.centre_node];
    arc_tangent(segment.direction, e.x - c.x, e.y - c.y, out_dx, out_dy);
    *out_dx = -*out_dx;
    *out_dy = -*out_dy;
  } else {
    *out_dx = s.x - e.x;
    *out_dy = s.y - e.y;
  }
}

void forward_direction_from(const ContourLink& segment, const ContourNode* nodes, double px,
                            double py, double* out_dx, double* out_dy) {
  if (segment.kind == SEGMENT_ARC) {
    const ContourNode& c = nodes[segment.centre_node];
    arc_tangent(segment.direction, px - c.x, py - c.y, out_dx, out_dy);
  } else {
    const ContourNode& e = nodes[segment.end_node];
    *out_dx = e.x - px;
    *out_dy = e.y - py;
  }
}

// ---- angles and arc centres ----

namespace {

// The last bearings asked for, by the bits of their vectors: the searches of an offset step
// and of the ring linking ask for the same arc ends over and over, and the arc cosine is the
// dearest step. A hit answers the value the same vector gave before. The same ends are asked
// again soon after, so a small table keeps nearly every hit; 8,192 entries were 64 pages, each
// touched within a first run by the scattered hashes (half the pages a small pocket's first run
// touched), for under one per cent fewer instructions.
struct BearingMemo {
  uint64_t dx_bits = 0, dy_bits = 0;
  double bearing = 0.0;
  bool filled = false;
};
constexpr int BEARING_MEMO_BITS = 9;
BearingMemo g_bearing_memo[1 << BEARING_MEMO_BITS];

double compute_bearing_angle(double dx, double dy) {
  double d = std::sqrt(dx * dx + dy * dy);
  if (d < 1e-20) d = 1e-10;
  const double c = std::clamp(dx / d, -1.0, 1.0);
  const double s = std::clamp(dy / d, -1.0, 1.0);
  const double a = std::acos(s);
  return c >= 0.0 ? a : ANGLE_TWO_PI - a;
}

}  // namespace

double bearing_angle(double dx, double dy) {
  const uint64_t x = std::bit_cast<uint64_t>(dx), y = std::bit_cast<uint64_t>(dy);
  const uint64_t h = (x * 0x9E3779B97F4A7C15ull) ^ (y * 0xC2B2AE3D27D4EB4Full);
  BearingMemo& m = g_bearing_memo[h >> (64 - BEARING_MEMO_BITS)];
  if (m.filled && m.dx_bits == x && m.dy_bits == y) return m.bearing;
  m = {x, y, compute_bearing_angle(dx, dy), true};
  return m.bearing;
}

void arc_centre_from_chord(double x1, double y1, double x2, double y2, double reference_x,
                           double reference_y, double radius, double* out_cx, double* out_cy) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  double h = std::sqrt(dx * dx + dy * dy);
  const double mx = (x1 + x2) * 0.5;
  const double my = (y1 + y2) * 0.5;
  const double o = std::sqrt(std::max(radius * radius - h * h * 0.25, 0.0));
  if (h < 1e-20) h = 1e-20;
  const double f = o / h;
  const double ax = mx + f * dy, ay = my - f * dx;  // right of P1->P2
  const double bx = mx - f * dy, by = my + f * dx;  // left of P1->P2
  const double da = std::hypot(ax - reference_x, ay - reference_y);
  const double db = std::hypot(bx - reference_x, by - reference_y);
  if (db <= da) {
    *out_cx = bx;
    *out_cy = by;
  } else {
    *out_cx = ax;
    *out_cy = ay;
  }
}

void fit_arc_centre_to_chord(double x1, double y1, double x2, double y2, double centre_x,
                             double centre_y, double radius, double* out_cx, double* out_cy) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double h2 = dx * dx + dy * dy;
  // The distance from the chord moves by radius / distance times an error of the radius: up to a
  // doubling (a sweep up to 120 degrees) the radius rules.
  const double distance2 = radius * radius - h2 * 0.25;
  // Ends on one point say nothing of where the centre lies: it stays.
  if (!(h2 > 1e-40)) {
    *out_cx = centre_x;
    *out_cy = centre_y;
    return;
  }
  if (distance2 >= radius * radius * 0.25) {
    arc_centre_from_chord(x1, y1, x2, y2, centre_x, centre_y, radius, out_cx, out_cy);
    return;
  }
  const double mx = (x1 + x2) * 0.5;
  const double my = (y1 + y2) * 0.5;
  // Along the bisector (the chord's normal) by the known centre's own distance.
  const double t = ((centre_x - mx) * -dy + (centre_y - my) * dx) / h2;
  *out_cx = mx - t * dy;
  *out_cy = my + t * dx;
}

bool strictly_between(double a, double b, double c) { return (a < b && b < c) || (c < b && b < a); }

void arc_parameters_of_angles(double bearing1, double bearing2, double start_bearing,
                              double end_bearing, int32_t direction, double* out_t1,
                              double* out_t2) {
  double s = start_bearing;
  double e = end_bearing;
  const double lower = direction == CONTOUR_CLOCKWISE ? s : e;
  if (direction == CONTOUR_CLOCKWISE) {
    if (e < s) e += ANGLE_TWO_PI;
  } else {
    if (s < e) s += ANGLE_TWO_PI;
  }
  if (bearing1 < lower) bearing1 += ANGLE_TWO_PI;
  if (bearing2 < lower) bearing2 += ANGLE_TWO_PI;
  if (std::fabs(s - e) < 1e-9) e = s + 1e-6;
  *out_t1 = (bearing1 - s) / (e - s);
  *out_t2 = (bearing2 - s) / (e - s);
}

double joint_angle(const ContourLink* links, const ContourNode* nodes, int32_t i, int32_t j) {
  const ContourNode& joint = nodes[links[i].end_node];
  double ax, ay, bx, by;
  backward_direction_at_end(links[i], nodes, &ax, &ay);
  forward_direction_from(links[j], nodes, joint.x, joint.y, &bx, &by);
  const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
  if (lengths < 1e-20) return pi;
  const double t = std::acos(std::clamp((ax * bx + ay * by) / lengths, -1.0, 1.0));
  return ax * by - ay * bx > 0.0 ? ANGLE_TWO_PI - t : t;
}

// ---- whole contours ----

// Twice the enclosed area would do, but the real area keeps the arc terms readable:
// positive for a counter-clockwise contour. Only breaks the tie of contour_orientation.
static double contour_signed_area(const ContourLink* links, const ContourNode* nodes, int32_t first,
                                  int32_t last) {
  double area = 0.0;
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = links[k];
    const ContourNode& s = nodes[l.start_node];
    const ContourNode& e = nodes[l.end_node];
    area += 0.5 * (s.x * e.y - e.x * s.y);
    if (l.kind == SEGMENT_ARC && l.radius > 0.0) {
      const double sweep = arc_sweep(l, nodes);
      const double bulge = 0.5 * l.radius * l.radius * (sweep - std::sin(sweep));
      area += l.direction == CONTOUR_CLOCKWISE ? -bulge : bulge;
    }
  }
  return area;
}

int32_t contour_orientation(const ContourLink* links, const ContourNode* nodes, int32_t first,
                            int32_t last) {
  double best_x = -9e12;
  int32_t best = -1;
  bool best_is_arc = false;
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = links[k];
    if (nodes[l.start_node].x > best_x) {
      best_x = nodes[l.start_node].x;
      best = k;
      best_is_arc = false;
    }
    if (l.kind != SEGMENT_ARC) continue;
    // Whether the arc passes its circle's rightmost point matters only where that point lies
    // right of the best so far: only then are the bearings asked.
    const double rightmost = nodes[l.centre_node].x + l.radius;
    if (!(rightmost > best_x)) continue;
    double s, e;
    arc_end_bearings(l, nodes, &s, &e);
    normalise_arc_bearings(l.direction, &s, &e);
    const bool passes_right =
        strictly_between(s, pi * 0.5, e) || strictly_between(s, pi * 2.5, e);
    if (passes_right) {
      best_x = rightmost;
      best = k;
      best_is_arc = true;
    }
  }
  if (best < 0) return CONTOUR_COUNTER_CLOCKWISE;
  if (best_is_arc) return links[best].direction;

  const int32_t previous = best == first ? last : best - 1;
  const ContourNode& node = nodes[links[best].start_node];
  double ix, iy, ox, oy;
  backward_direction_at_end(links[previous], nodes, &ix, &iy);
  forward_direction_from(links[best], nodes, node.x, node.y, &ox, &oy);
  double r = bearing_angle(ix, iy);
  double o = bearing_angle(ox, oy);
  if (r < 0.1) r += ANGLE_TWO_PI;
  if (o < 0.1) o += ANGLE_TWO_PI;
  if (r < o) return CONTOUR_COUNTER_CLOCKWISE;
  if (o < r) return CONTOUR_CLOCKWISE;
  // The path doubles back at its rightmost node, so the turn there says nothing: the
  // enclosed area decides.
  return contour_signed_area(links, nodes, first, last) >= 0.0 ? CONTOUR_COUNTER_CLOCKWISE
                                                               : CONTOUR_CLOCKWISE;
}

double contour_length(const ContourLink* links, const ContourNode* nodes, int32_t first,
                      int32_t last) {
  double length = 0.0;
  for (int32_t k = first; k <= last; ++k) length += segment_length(links[k], nodes);
  return length;
}

void point_at_arc_fraction(const ContourLink& arc, const ContourNode* nodes, double start_bearing,
                           double end_bearing, double f, double* out_x, double* out_y) {
  normalise_arc_bearings(arc.direction, &start_bearing, &end_bearing);
  double b = (1.0 - f) * start_bearing + f * end_bearing;
  if (b > ANGLE_TWO_PI) b -= ANGLE_TWO_PI;
  const ContourNode& c = nodes[arc.centre_node];
  point_at_bearing(c.x, c.y, arc.radius, b, out_x, out_y);
}

void point_at_contour_parameter(const ContourLink* links, const ContourNode* nodes, double* out_x,
                                double* out_y, double u) {
  const int32_t i = static_cast<int32_t>(u);  // truncates towards zero
  const double f = u - i;
  const ContourLink& l = links[i];
  if (l.kind == SEGMENT_ARC) {
    double s, e;
    arc_end_bearings(l, nodes, &s, &e);
    point_at_arc_fraction(l, nodes, s, e, f, out_x, out_y);
    return;
  }
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  *out_x = (1.0 - f) * s.x + f * e.x;
  *out_y = (1.0 - f) * s.y + f * e.y;
}

// The segment running the other way: ends swapped, an arc's direction flipped.
static ContourLink reversed_segment(const ContourLink& segment) {
  ContourLink r = segment;
  std::swap(r.start_node, r.end_node);
  if (r.kind == SEGMENT_ARC) r.direction = 1 - r.direction;
  return r;
}

void reverse_contour(ContourLink* links, int32_t first, int32_t last) {
  for (int32_t i = first; i <= (first + last) / 2; ++i) {
    const int32_t j = first + last - i;
    const ContourLink into_i = reversed_segment(links[j]);
    const ContourLink into_j = reversed_segment(links[i]);
    links[i] = into_i;
    links[j] = into_j;
  }
}

// ---- distances ----

double distance_to_contours(const ContourLink* links, const ContourNode* nodes, int32_t first,
                            int32_t last, const int32_t* island_firsts, const int32_t* island_lasts,
                            int32_t island_count, double x, double y) {
  double best = CONTOUR_NO_DISTANCE;
  int32_t nearest = -1;
  auto scan = [&](int32_t from, int32_t to) {
    for (int32_t k = from; k <= to; ++k) {
      const double d = distance_to_segment(x, y, links[k], nodes, best * 1.001);
      if (d < best) {
        best = d;
        nearest = k;
      }
    }
  };
  // The points asked about follow one another along a path, so the segment nearest the last
  // one is most often near this one: measured first, it lets the band skip the exact measure of
  // most others. The answer is the same, as a segment the band skips lies farther than the one
  // found (only a distance beyond the far mark would not be, and then no guess is taken).
  const int32_t guess = g_contour_kernel.nearest_segment;
  const auto in_ranges = [&](int32_t k) {
    if (k >= first && k <= last) return true;
    for (int32_t i = 0; i < island_count; ++i)
      if (k >= island_firsts[i] && k <= island_lasts[i]) return true;
    return false;
  };
  if (guess >= 0 && in_ranges(guess)) {
    const double d = distance_to_segment(x, y, links[guess], nodes, best * 1.001);
    if (d * 1.001 < CONTOUR_FAR_DISTANCE) best = d;
  }
  scan(first, last);
  for (int32_t i = 0; i < island_count; ++i) scan(island_firsts[i], island_lasts[i]);
  if (nearest >= 0) g_contour_kernel.nearest_segment = nearest;
  return best;
}

namespace {

// What distance_to_segment measures: nothing within the band, the distance to one point (the
// foot), or the nearer of the distances to two (the ends). The vectors run from each point to
// the point asked about.
struct SegmentReach {
  bool far = false;
  bool two = false;
  double dx = 0.0, dy = 0.0;
  double dx2 = 0.0, dy2 = 0.0;
};

SegmentReach to_ends(double x, double y, const ContourNode& s, const ContourNode& e) {
  SegmentReach r;
  r.two = true;
  r.dx = x - s.x;
  r.dy = y - s.y;
  r.dx2 = x - e.x;
  r.dy2 = y - e.y;
  return r;
}

SegmentReach to_foot(double x, double y, double fx, double fy) {
  SegmentReach r;
  r.dx = x - fx;
  r.dy = y - fy;
  return r;
}

SegmentReach reach_of_segment(double x, double y, const ContourLink& segment,
                              const ContourNode* nodes, double band) {
  if (band > 0.0) {
    // Beyond the band round the bounding circle: compared squared, no root needed.
    const double bx = x - segment.bound_x, by = y - segment.bound_y;
    const double reach = band + segment.bound_radius;
    if (bx * bx + by * by > reach * reach) {
      SegmentReach r;
      r.far = true;
      return r;
    }
  }
  const ContourNode& s = nodes[segment.start_node];
  const ContourNode& e = nodes[segment.end_node];
  if (segment.kind == SEGMENT_ARC) {
    double sb, eb;
    arc_end_bearings(segment, nodes, &sb, &eb);
    const ContourNode& c = nodes[segment.centre_node];
    double p = bearing_angle(x - c.x, y - c.y);
    if (segment.direction == CONTOUR_CLOCKWISE) {
      if (eb < sb) eb += ANGLE_TWO_PI;
      if (p < sb) p += ANGLE_TWO_PI;
    } else {
      if (sb < eb) sb += ANGLE_TWO_PI;
      if (p < eb) p += ANGLE_TWO_PI;
    }
    if (!strictly_between(sb, p, eb)) return to_ends(x, y, s, e);
    double fx, fy;
    point_at_bearing(c.x, c.y, segment.radius, p, &fx, &fy);
    return to_foot(x, y, fx, fy);
  }
  const double dx = e.x - s.x;
  const double dy = e.y - s.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 <= 0.0) return to_ends(x, y, s, e);
  const double along = ((x - s.x) * dx + (y - s.y) * dy) / length2;
  const double fx = s.x + along * dx;
  const double fy = s.y + along * dy;
  const double t = std::fabs(dx) > std::fabs(dy) ? (fx - s.x) / dx : (fy - s.y) / dy;
  if (t > 0.0 && t < 1.0) return to_foot(x, y, fx, fy);
  return to_ends(x, y, s, e);
}

double measured_distance(const SegmentReach& r) {
  if (r.far) return CONTOUR_FAR_DISTANCE;
  const double d = std::hypot(r.dx, r.dy);
  return r.two ? std::min(d, std::hypot(r.dx2, r.dy2)) : d;
}

}  // namespace

double distance_to_segment(double x, double y, const ContourLink& segment, const ContourNode* nodes,
                           double band) {
  return measured_distance(reach_of_segment(x, y, segment, nodes, band));
}

namespace {

bool reach_within(const SegmentReach& r, double limit) {
  if (r.far) return CONTOUR_FAR_DISTANCE <= limit;
  if (!r.two) return length_within(r.dx, r.dy, limit);
  if (!(std::isfinite(r.dx) && std::isfinite(r.dy) && std::isfinite(r.dx2) &&
        std::isfinite(r.dy2))) {
    return measured_distance(r) <= limit;
  }
  return length_within(r.dx, r.dy, limit) || length_within(r.dx2, r.dy2, limit);
}

}  // namespace

bool segment_within(double x, double y, const ContourLink& segment, const ContourNode* nodes,
                    double band, double limit) {
  return reach_within(reach_of_segment(x, y, segment, nodes, band), limit);
}

int32_t segment_within_limits(double x, double y, const ContourLink& segment,
                              const ContourNode* nodes, double band, double inner, double outer) {
  const SegmentReach r = reach_of_segment(x, y, segment, nodes, band);
  if (!reach_within(r, outer)) return 0;
  return reach_within(r, inner) ? 2 : 1;
}

// ---- single segments ----

int32_t segments_mergeable(const ContourLink& a, const ContourLink& b, const ContourNode* nodes) {
  if (a.kind == SEGMENT_LINE && b.kind == SEGMENT_LINE) {
    const double d1x = nodes[a.end_node].x - nodes[a.start_node].x;
    const double d1y = nodes[a.end_node].y - nodes[a.start_node].y;
    const double d2x = nodes[b.end_node].x - nodes[b.start_node].x;
    const double d2y = nodes[b.end_node].y - nodes[b.start_node].y;
    const double lengths = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
    if (lengths < 1e-20) return 1;
    return std::fabs(d1x * d2y - d1y * d2x) / lengths < 5e-6 ? 1 : 0;
  }
  if (a.kind == SEGMENT_ARC && b.kind == SEGMENT_ARC && a.direction == b.direction) {
    const double m = std::max(a.radius, b.radius);
    if (!(m > 0.0)) return 0;
    const ContourNode& ca = nodes[a.centre_node];
    const ContourNode& cb = nodes[b.centre_node];
    const bool same_radius = std::fabs(a.radius - b.radius) / m < 2e-5;
    const bool same_centre = std::hypot(ca.x - cb.x, ca.y - cb.y) / m < 2e-5;
    return same_radius && same_centre ? 1 : 0;
  }
  return 0;
}

// The turn from the start radius to the end radius says it without the bearings wherever it
// lies clearly away from none and half a turn: the bearings' rounding (a few 1e-8 at worst,
// where the arc cosine is steep) cannot move the sweep across half a turn there.
bool arc_sweeps_over_half_turn(const ContourLink& arc, const ContourNode* nodes) {
  const ContourNode& c = nodes[arc.centre_node];
  const ContourNode& s = nodes[arc.start_node];
  const ContourNode& e = nodes[arc.end_node];
  const double ux = s.x - c.x, uy = s.y - c.y, vx = e.x - c.x, vy = e.y - c.y;
  const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
  const double cross = ux * vy - uy * vx;
  const double limit = HALF_TURN_CLEAR_SINE * HALF_TURN_CLEAR_SINE;
  if (uu > 1e-30 && vv > 1e-30 && cross * cross > limit * uu * vv) {
    // The end lies counter-clockwise of the start (cross > 0): a clockwise arc goes the long
    // way round, a counter-clockwise one the short way.
    return (cross > 0.0) == (arc.direction == CONTOUR_CLOCKWISE);
  }
  return arc_sweep(arc, nodes) > pi;
}

double segment_bounding_circle(ContourLink* segment, const ContourNode* nodes) {
  const ContourNode& s = nodes[segment->start_node];
  const ContourNode& e = nodes[segment->end_node];
  const double dx = e.x - s.x;
  const double dy = e.y - s.y;
  double radius = 0.0;
  if (segment->kind == SEGMENT_CIRCLE) {
    // Only a point link of the engine comes here as this kind: it has no extent.
    segment->bound_x = nodes[segment->centre_node].x;
    segment->bound_y = nodes[segment->centre_node].y;
  } else if (segment->kind == SEGMENT_ARC && arc_sweeps_over_half_turn(*segment, nodes)) {
    segment->bound_x = nodes[segment->centre_node].x;
    segment->bound_y = nodes[segment->centre_node].y;
    radius = segment->radius;
  } else if (segment->kind == SEGMENT_ARC || dx * dx + dy * dy >= 1e-12) {
    segment->bound_x = (s.x + e.x) * 0.5;
    segment->bound_y = (s.y + e.y) * 0.5;
    radius = 0.5 * std::sqrt(dx * dx + dy * dy);
  }
  segment->bound_radius = radius;
  return radius;
}

double segment_length(const ContourLink& segment, const ContourNode* nodes) {
  if (segment.kind == SEGMENT_ARC) return arc_sweep(segment, nodes) * segment.radius;
  const double dx = nodes[segment.end_node].x - nodes[segment.start_node].x;
  const double dy = nodes[segment.end_node].y - nodes[segment.start_node].y;
  if (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10) return 1e-6;
  return std::sqrt(dx * dx + dy * dy);
}

void segment_midpoint(const ContourLink& segment, const ContourNode* nodes, double* out_x,
                      double* out_y) {
  const ContourNode& s = nodes[segment.start_node];
  const ContourNode& e = nodes[segment.end_node];
  if (segment.kind != SEGMENT_ARC) {
    *out_x = (s.x + e.x) * 0.5;
    *out_y = (s.y + e.y) * 0.5;
    return;
  }
  double sb, eb;
  arc_end_bearings(segment, nodes, &sb, &eb);
  normalise_arc_bearings(segment.direction, &sb, &eb);
  double m = (sb + eb) * 0.5;
  if (m > ANGLE_TWO_PI) m -= ANGLE_TWO_PI;
  const ContourNode& c = nodes[segment.centre_node];
  point_at_bearing(c.x, c.y, segment.radius, m, out_x, out_y);
}

void segment_end_points(const ContourLink& segment, const ContourNode* nodes, double* out_start_x,
                        double* out_end_x, double* out_centre_x, double* out_start_y,
                        double* out_end_y, double* out_centre_y) {
  *out_start_x = nodes[segment.start_node].x;
  *out_start_y = nodes[segment.start_node].y;
  *out_end_x = nodes[segment.end_node].x;
  *out_end_y = nodes[segment.end_node].y;
  if (segment.kind == SEGMENT_ARC) {
    *out_centre_x = nodes[segment.centre_node].x;
    *out_centre_y = nodes[segment.centre_node].y;
  }
}

void copy_segment(ContourLink* destination, const ContourLink& source, int32_t with_bounds) {
  destination->kind = source.kind;
  if (source.kind == SEGMENT_LINE) {
    destination->start_node = source.start_node;
    destination->end_node = source.end_node;
  } else if (source.kind == SEGMENT_ARC) {
    destination->start_node = source.start_node;
    destination->end_node = source.end_node;
    destination->centre_node = source.centre_node;
    destination->direction = source.direction;
    destination->radius = source.radius;
  } else {
    destination->centre_node = source.centre_node;
    destination->radius = source.radius;
  }
  if (with_bounds == 1 && source.kind != SEGMENT_CIRCLE) {
    destination->bound_radius = source.bound_radius;
    destination->bound_x = source.bound_x;
    destination->bound_y = source.bound_y;
  }
}

void copy_segment_reversed(ContourLink* destination, const ContourLink& source) {
  destination->kind = source.kind;
  destination->start_node = source.end_node;
  destination->end_node = source.start_node;
  if (source.kind != SEGMENT_LINE) {
    destination->centre_node = source.centre_node;
    destination->radius = source.radius;
    destination->direction = 1 - source.direction;
  }
  destination->bound_radius = source.bound_radius;
  destination->bound_x = source.bound_x;
  destination->bound_y = source.bound_y;
}

// ---- swept outline ----

// Writes one counter-clockwise (or clockwise) arc of the outline.
static void put_outline_arc(ContourLink* link, int32_t start, int32_t end, int32_t centre,
                            double radius, int32_t direction) {
  *link = ContourLink{};
  link->kind = SEGMENT_ARC;
  link->start_node = start;
  link->end_node = end;
  link->centre_node = centre;
  link->radius = radius;
  link->direction = direction;
}

static void put_outline_line(ContourLink* link, int32_t start, int32_t end) {
  *link = ContourLink{};
  link->kind = SEGMENT_LINE;
  link->start_node = start;
  link->end_node = end;
}

void segment_swept_outline(const ContourLink& segment, const ContourNode* nodes,
                           ContourLink* out_links, int32_t first_out_link, ContourNode* out_nodes,
                           int32_t first_out_node, int32_t* out_link_count, int32_t* out_node_count,
                           double tool_radius) {
  const double r = tool_radius;
  const ContourNode s = nodes[segment.start_node];
  const ContourNode e = nodes[segment.end_node];
  ContourNode* n = out_nodes + first_out_node;
  ContourLink* l = out_links + first_out_link;
  const int32_t b = first_out_node;  // node numbers in the links are absolute
  const int32_t ccw = CONTOUR_COUNTER_CLOCKWISE;

  if (std::fabs(s.x - e.x) < 0.001 * r && std::fabs(s.y - e.y) < 0.001 * r) {
    // Too short to have sides: the tool just sweeps its own circle.
    n[0] = {s.x - r * std::cos(1.0), s.y + r * std::sin(1.0)};
    n[1] = {s.x + r * std::cos(1.0), s.y - r * std::sin(1.0)};
    n[2] = s;
    put_outline_arc(&l[0], b + 0, b + 1, b + 2, r, ccw);
    put_outline_arc(&l[1], b + 1, b + 0, b + 2, r, ccw);
    *out_link_count = 2;
    *out_node_count = 3;
  } else if (segment.kind != SEGMENT_ARC) {
    double length = std::hypot(e.x - s.x, e.y - s.y);
    if (length < 1e-20) length = 0.001;
    const double ux = (e.x - s.x) / length, uy = (e.y - s.y) / length;
    const double nx = -uy, ny = ux;
    n[0] = {s.x + r * nx, s.y + r * ny};
    n[1] = {s.x - r * nx, s.y - r * ny};
    n[2] = {e.x + r * nx, e.y + r * ny};
    n[3] = {e.x - r * nx, e.y - r * ny};
    n[4] = s;
    n[5] = e;
    put_outline_arc(&l[0], b + 0, b + 1, b + 4, r, ccw);
    put_outline_line(&l[1], b + 1, b + 3);
    put_outline_arc(&l[2], b + 3, b + 2, b + 5, r, ccw);
    put_outline_line(&l[3], b + 2, b + 0);
    *out_link_count = 4;
    *out_node_count = 6;
  } else {
    const double big = segment.radius;
    const ContourNode c = nodes[segment.centre_node];
    // Work on the arc as if it ran clockwise from s2 to e2.
    const bool clockwise = segment.direction == CONTOUR_CLOCKWISE;
    const ContourNode s2 = clockwise ? s : e;
    const ContourNode e2 = clockwise ? e : s;
    const double nsx = (s2.x - c.x) / big, nsy = (s2.y - c.y) / big;
    const double nex = (e2.x - c.x) / big, ney = (e2.y - c.y) / big;
    n[0] = {s2.x + r * nsx, s2.y + r * nsy};
    n[1] = {e2.x + r * nex, e2.y + r * ney};
    n[2] = s2;
    n[3] = e2;
    n[4] = c;
    if (big * 1e-5 >= big - r) {
      // The tool fills the arc's inside: the two end circles meet on the centre's side.
      double mx, my;
      segment_midpoint(segment, nodes, &mx, &my);
      const double h = std::hypot(s2.x - e2.x, s2.y - e2.y);
      const double g = big - std::sqrt(std::max(big * big - h * h * 0.25, 0.0));
      const double w = std::sqrt(std::max(r * r - h * h * 0.25, 0.0));
      n[5] = {mx - (mx - c.x) * (w + g) / big, my - (my - c.y) * (w + g) / big};
      put_outline_arc(&l[0], b + 1, b + 0, b + 4, big + r, ccw);
      put_outline_arc(&l[1], b + 0, b + 5, b + 2, r, ccw);
      put_outline_arc(&l[2], b + 5, b + 1, b + 3, r, ccw);
      *out_link_count = 3;
      *out_node_count = 6;
    } else {
      n[5] = {e2.x - r * nex, e2.y - r * ney};
      n[6] = {s2.x - r * nsx, s2.y - r * nsy};
      put_outline_arc(&l[0], b + 1, b + 0, b + 4, big + r, ccw);
      put_outline_arc(&l[1], b + 0, b + 6, b + 2, r, ccw);
      put_outline_arc(&l[2], b + 6, b + 5, b + 4, big - r, CONTOUR_CLOCKWISE);
      put_outline_arc(&l[3], b + 5, b + 1, b + 3, r, ccw);
      *out_link_count = 4;
      *out_node_count = 7;
    }
  }
  for (int32_t k = 0; k < *out_link_count; ++k) segment_bounding_circle(&l[k], out_nodes);
}
