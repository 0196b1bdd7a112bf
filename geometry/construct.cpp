// Feet, offset-radius intersections, tangents and the candidate centres of fillets. The
// fillet searches themselves live in fillet.cpp.
#include "geometry/construct.h"

#include <cmath>
#include <numbers>

#include "geometry/geometry2d.h"
#include "geometry/geometry2d_internal.h"

using std::numbers::pi;

// Arcs whose sweep is at least 2 pi less this are whole circles for the foot test.
static constexpr double FOOT_FULL_SWEEP = 6.2830853;
// Angular slack of the foot test at an arc's ends.
static constexpr double FOOT_ANGLE_SLACK = 0.0001;

// ---- feet ----

static int arc_foot(const LinkRecord* arc, const PointF* p, PointF* out) {
  // An arc's code serves as its radius. The foot is written before the sweep is tested, so out
  // holds the projection on the full circle even when the result is FOOT_OFF_LINK.
  const double theta = point_angle(&arc->centre, p);
  polar_point(&arc->centre, arc->code, theta, out);
  // A negative sweep counts as a whole circle too, and the end tests are skipped.
  if (arc->sweep < 0.0f || arc->sweep > FOOT_FULL_SWEEP) return FOOT_ON_LINK;
  const double start = arc->start_angle;
  const double end = start + arc->sweep;
  double tested = theta;
  // The arc runs past the zero direction, so an angle below its start is compared one turn later.
  // With start 6.0 and sweep 1.0 the end is 7.0: theta 0.5 is tested as 6.78 and is on the arc,
  // 0.9 as 7.18 and is off.
  if (end > ANGLE_TWO_PI) {
    if (theta >= start - FOOT_ANGLE_SLACK) return FOOT_ON_LINK;
    tested = theta + ANGLE_TWO_PI;
  } else if (theta < start - FOOT_ANGLE_SLACK) {
    return FOOT_OFF_LINK;
  }
  return tested > end + FOOT_ANGLE_SLACK ? FOOT_OFF_LINK : FOOT_ON_LINK;
}

// Gives the point where the ray from the centre through p meets the ellipse, which off the axes is
// in general not the nearest point. The link's own node and the next one are the ends of the two
// half-axes, taken as perpendicular.
static int ellipse_foot(const LinkRecord* ellipse, const PointF* p, PointF* out) {
  const PointF& c = ellipse->centre;
  const double a = point_distance(&c, &ellipse->point);
  const double b = point_distance(&c, &next_point(ellipse));
  // A collapsed ellipse has no curve to project on; its centre is the only sensible foot.
  if (a < 1e-9 || b < 1e-9) {
    *out = c;
    return FOOT_ON_LINK;
  }
  const double beta = point_angle(&c, &next_point(ellipse));
  const PointF offset = {p->x - c.x, p->y - c.y};
  PointF local = {};
  // Turning back by beta lays the half-axis b along local x, so the scaling below needs x alone.
  rotate_vector(&offset, ANGLE_TWO_PI - beta, &local);
  // Stretching x by a / b makes the ellipse a circle of radius a, and b / a undoes it afterwards.
  // With a = 2, b = 4 and local point (8, 0), x becomes 4, phi is 0 and the foot is (4, 0).
  const double phi = std::atan2(static_cast<double>(local.y), local.x * (a / b));
  const PointF on_curve = to_point_f(a * std::cos(phi) * (b / a), a * std::sin(phi));
  PointF turned = {};
  rotate_vector(&on_curve, beta, &turned);
  *out = PointF{turned.x + c.x, turned.y + c.y};
  return FOOT_ON_LINK;
}

static int line_foot(const LinkRecord* line, const PointF* p, PointF* out) {
  const PointD node = to_point_d(line->point);
  const PointD end = to_point_d(next_point(line));
  const PointD v = {end.x - node.x, end.y - node.y};
  const PointD w = {p->x - node.x, p->y - node.y};
  const double squared = v.x * v.x + v.y * v.y;
  // A line of no length gets t = 0, so its node is the foot and counts as on the link. t is not
  // clamped: for a line from (0, 0) to (10, 0) and p = (12, 3), t is 1.2 and the foot (12, 0) is
  // reported off the link.
  const double t = std::fabs(squared) <= 1e-11 ? 0.0 : dot_product_d(&w, &v) / squared;
  *out = to_point_f(node.x + t * v.x, node.y + t * v.y);
  return t < 0.0 || t > 1.0 ? FOOT_OFF_LINK : FOOT_ON_LINK;
}

// Any code that is neither an arc nor an ellipse is projected on the straight chord to the next
// node, so the record after link must be readable.
int link_foot(const LinkRecord* link, const PointF* p, PointF* out) {
  if (code_is_arc(link->code)) return arc_foot(link, p, out);
  if (link->code == LINK_ELLIPSE) return ellipse_foot(link, p, out);
  return line_foot(link, p, out);
}

// Makes the arc the minor one when major is 0, else the major one, by toggling its direction flag
// while its points stay. The angles are worked out first to learn the sweep and again after a
// toggle, so that they match the flag. A sweep of exactly pi is left alone.
void choose_arc_side(LinkRecord* arc, int major) {
  arc_angles_from_points(arc);
  const bool flip = major == 0 ? arc->sweep > pi : arc->sweep < pi;
  if (!flip) return;
  arc->link_flags ^= LINK_CLOCKWISE;
  arc_angles_from_points(arc);
}

// ---- circles and lines at offset radii ----

int circle_circle_intersect(const LinkRecord* a, const LinkRecord* b, double ra, double rb,
                            PointF out[2]) {
  // The radii count by their squares from here on, so callers may pass a negative difference of
  // radii; one near zero gives no circle to cross.
  if (std::fabs(ra) <= 1e-7 || std::fabs(rb) <= 1e-7) return 0;
  const double d1 = ra * ra;
  const double d2 = rb * rb;
  const double l = static_cast<double>(b->centre.x) - a->centre.x;
  const double m = static_cast<double>(b->centre.y) - a->centre.y;
  const double o = l * l + m * m;
  // Coinciding centres have no chord; callers keep them apart, this keeps the division sound.
  if (o <= 0.0) return 0;
  const double q = d2 - d1;
  // t is 4 * o times the squared half chord. For centres (0, 0) and (6, 0) with both radii 5, o is
  // 36, t is 2304, along is 0.5 and k is 2/3, which gives (3, 4) and (3, -4).
  const double t = 2.0 * (d1 + d2) * o - o * o - q * q;
  if (t < -0.00001) return 0;
  const double along = 0.5 - q / (2.0 * o);
  const double bx = a->centre.x + l * along;
  const double by = a->centre.y + m * along;
  out[0] = out[1] = to_point_f(bx, by);
  // A slightly negative t is a near miss within the tolerance above: the circles touch.
  if (t <= 1e-11) return 1;
  const double k = std::sqrt(t) / (2.0 * o);
  out[0] = to_point_f(bx - k * m, by + k * l);
  out[1] = to_point_f(bx + k * m, by - k * l);
  return 2;
}

// Finds the points at signed distance -c from a line and at distance |r + c| from the circle's
// centre. (a, b) must be the line's unit normal and e the centre's signed distance from it. With a
// = 0, b = 1, c = 1, r = 4, e = 2 and centre (0, 2), f is 5, g is 3 and the points are (-4, -1)
// and (4, -1).
int line_circle_intersect(double a, double b, double c, double r, const LinkRecord* circle,
                          double e, PointF out[2]) {
  const double f = r + c;
  const double g = e + c;
  const double h = f * f - g * g;
  if (h < -0.00001) return 0;
  const double cx = circle->centre.x;
  const double cy = circle->centre.y;
  if (h < 0.00001) {
    out[0] = to_point_f(cx - g * a, cy - g * b);
    return 1;
  }
  const double o = std::sqrt(h);
  out[0] = to_point_f(cx - g * a - b * o, cy - g * b + a * o);
  out[1] = to_point_f(cx - g * a + b * o, cy - g * b - a * o);
  return 2;
}

// Projects the link's centre on the line ax + by + c = 0. The base point lies on that line when
// (a, b) has unit length, so callers must pass a unit normal. The result goes to the shared
// g_geometry2d and has to be copied before the next call.
void foot_on_unit_line(const LinkRecord* link, double a, double b, double c) {
  double g = a * a + b * b;
  if (std::fabs(g - 1.0) <= 1e-11) g = 1.0;
  const double base_x = -c * a;
  const double base_y = -c * b;
  const double dir_x = b;
  const double dir_y = -a;
  const double t = ((link->centre.x - base_x) * dir_x + (link->centre.y - base_y) * dir_y) / g;
  g_geometry2d.intersection.first = to_point_f(base_x + t * dir_x, base_y + t * dir_y);
}

// ---- tangents ----

int tangent_points_from_point(const PointF* p, const LinkRecord* circle, PointF* out1,
                              PointF* out2) {
  const PointD c = to_point_d(circle->centre);
  const double radius = circle->code;
  const PointD delta = {c.x - p->x, c.y - p->y};
  const double dd = delta.x * delta.x + delta.y * delta.y;
  // Each early return leaves out1 and out2 untouched, so the return code must be checked before
  // they are read.
  if (dd <= 1e-11) return TANGENT_POINT_AT_CENTRE;
  const double outside = dd - radius * radius;
  if (std::fabs(outside) <= 1e-11) return TANGENT_POINT_ON_CIRCLE;
  if (outside < 0.0) return TANGENT_POINT_INSIDE;
  // s is the tangent's length. From p = (0, 0) to a circle at (5, 0) of radius 3, s is 4 and k is
  // 0.12, so the tangent points are (3.2, 2.4) and (3.2, -2.4).
  const double s = std::sqrt(outside);
  const double k = radius / dd;
  const PointD normal = {-delta.y, delta.x};
  *out1 = to_point_f(c.x + k * (-radius * delta.x + s * normal.x),
                     c.y + k * (-radius * delta.y + s * normal.y));
  *out2 = to_point_f(c.x + k * (-radius * delta.x - s * normal.x),
                     c.y + k * (-radius * delta.y - s * normal.y));
  return TANGENT_FROM_POINT_OK;
}

int tangent_lines_two_circles(const LinkRecord* a, const LinkRecord* b, PointF out[4][2]) {
  const int crossing = intersect_arcs(a, b);
  int cases = 0;
  if (crossing == 0) {
    cases = 4;  // apart: two outer and two inner tangents
  } else if (crossing == 1) {
    cases = 3;  // touching: the inner tangent at the touching point is not reported
  } else if (crossing == 2) {
    cases = 2;  // crossing: only the outer tangents
  } else {
    return crossing;
  }
  const double dx = static_cast<double>(b->centre.x) - a->centre.x;
  const double dy = static_cast<double>(b->centre.y) - a->centre.y;
  const double dd = dx * dx + dy * dy;
  if (dd <= 1e-11) return -1;
  const double ra = a->code;
  const double rb = b->code;
  // The order matters, because the loop takes the first rows up to cases: equal signs keep both
  // circles on one side of the line (outer tangents), opposite signs put them on either side
  // (inner).
  const double signed_radii[4][2] = {{ra, rb}, {-ra, -rb}, {ra, -rb}, {-ra, rb}};
  int found = 0;
  for (int i = 0; i < cases; ++i) {
    const double r1 = signed_radii[i][0];
    const double delta = signed_radii[i][1] - r1;
    const double h = dd - delta * delta;
    // No such tangent exists, as when one circle lies inside the other, so fewer than cases may be
    // returned.
    if (h <= 0.00001) continue;
    const double s = std::sqrt(h);
    // (u, v) is a unit normal and w puts the centres at signed distances -r1 and -r2. For radii 1
    // at (0, 0) and (4, 0), the first row gives u = 0, v = 1, w = -1, the line y = 1.
    const double u = (-delta * dx - dy * s) / dd;
    const double v = (-delta * dy + dx * s) / dd;
    const double w = -(u * a->centre.x + r1 + v * a->centre.y);
    foot_on_unit_line(a, u, v, w);
    out[found][0] = g_geometry2d.intersection.first;
    foot_on_unit_line(b, u, v, w);
    out[found][1] = g_geometry2d.intersection.first;
    ++found;
  }
  return found;
}

// ---- fillet candidates ----

int tangent_circle_centres(const LinkRecord* a, const LinkRecord* b, double r, PointF out[8]) {
  if (point_distance(&a->centre, &b->centre) < 0.00001f) return 0;
  const double ra = a->code;
  const double rb = b->code;
  // A sum of radii puts the new circle outside that arc, a difference has one enclose the other.
  const double radii[4][2] = {{ra + r, rb + r}, {ra - r, rb - r}, {ra + r, rb - r}, {ra - r, rb + r}};
  int count = 0;
  for (const auto& pair : radii) {
    // Hits are packed from the front. A touching pair fills two slots but counts one, and the next
    // pair may overwrite the spare.
    count += circle_circle_intersect(a, b, pair[0], pair[1], &out[count]);
  }
  return count;
}

int fillet_centres_line_arc(double r, const LinkRecord* line, const LinkRecord* arc,
                            PointF out[8]) {
  double a = 0.0;
  double b = 0.0;
  double k = 0.0;
  line_equation(&line->point, &next_point(line), &a, &b, &k);
  const double radius = arc->code;
  const double e = a * arc->centre.x + b * arc->centre.y + k;
  int count = 0;
  // Negating a, b and e together moves to the line's other side; negating the radius turns the
  // distance from the arc's centre into the difference of the radii.
  count += line_circle_intersect(a, b, r, radius, arc, e, &out[count]);
  count += line_circle_intersect(-a, -b, r, radius, arc, -e, &out[count]);
  count += line_circle_intersect(a, b, r, -radius, arc, e, &out[count]);
  count += line_circle_intersect(-a, -b, r, -radius, arc, -e, &out[count]);
  return count;
}

// ---- choosing among candidate pairs ----

int pick_nearest_pair(const PointF pairs[][2], int count, LinkRecord* link, const PointF* ref1,
                      const PointF* ref2) {
  // The link stays untouched here, and the 0 returned looks the same as choosing the first pair,
  // so callers must know the count.
  if (count <= 0) return 0;
  int best = 0;
  double best_score = 0.0;
  for (int i = 0; i < count; ++i) {
    const double score = static_cast<double>(point_distance(&pairs[i][0], ref1)) +
                         point_distance(&pairs[i][1], ref2);
    // A tie keeps the earlier pair.
    if (i == 0 || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  // Writes the following record's node too, so link must not be the last record.
  link->point = pairs[best][0];
  link[1].point = pairs[best][1];
  return best;
}
