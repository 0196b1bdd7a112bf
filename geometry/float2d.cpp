/*
 * Plane geometry on float and double points: vector arithmetic, directions, mirroring and
 * rotation, quadratic equations, and arcs broken into chords. Many float routines compute in
 * double and round once when they store the result. Directions are radians from 0 to 2 pi;
 * general_direction does the quadrant work, and its callers first deal with offsets along an axis.
 * g_float2d carries state between calls: the rotation used by rotate_by_current_angle, the
 * tolerance used by quadratic_roots, and the radius and angle that step_angle_along_arc advances.
 * Whoever changes one of these values changes the later results until it is set back.
 */
#include "geometry/float2d.h"

#include <cmath>
#include <numbers>
#include <utility>

using std::numbers::pi;
using std::numbers::pi_v;

Float2dState g_float2d = {1.0, 0.0, 1e-8, 0.0f, 0.0, 0.0, 0};

// Repeats the initial values of g_float2d, so the two lists have to be changed together.
void reset_float2d_state() { g_float2d = Float2dState{1.0, 0.0, 1e-8, 0.0f, 0.0, 0.0, 0}; }

// ---- float vector helpers ----

void vector_from_angle(double angle, double length, PointF* out) {
  out->x = static_cast<float>(length * std::cos(angle));
  out->y = static_cast<float>(length * std::sin(angle));
}

// The normal is (v.y, -v.x), to the right of v when y points up: from (0, 0) with v = (1, 0) and
// distance 2 the result is (0, -2). The distance is multiplied by the length of v, so it is a true
// distance only for a unit vector.
void offset_along_normal(const PointF* p, const PointF* v, double distance, PointF* out) {
  const double x = p->x + distance * v->y;
  const double y = p->y - distance * v->x;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

float manhattan_length(const PointF* v) {
  return static_cast<float>(std::fabs(static_cast<double>(v->x)) +
                            std::fabs(static_cast<double>(v->y)));
}

// Returns 0 and leaves out untouched when the vector is too short to have a direction.
int normalize_vector(const PointF* v, PointF* out) {
  const double length = std::hypot(static_cast<double>(v->x), static_cast<double>(v->y));
  if (length <= 1e-11) return 0;
  out->x = static_cast<float>(v->x / length);
  out->y = static_cast<float>(v->y / length);
  return 1;
}

float dot_product(const PointF* a, const PointF* b) {
  return static_cast<float>(static_cast<double>(a->x) * b->x + static_cast<double>(a->y) * b->y);
}

// The products are formed in double because they can nearly cancel, which in float would lose most
// of the digits for almost parallel vectors.
float cross_product(const PointF* a, const PointF* b) {
  return static_cast<float>(static_cast<double>(a->x) * b->y - static_cast<double>(a->y) * b->x);
}

void vec_add_assign(PointF* a, const PointF* b) {
  a->x += b->x;
  a->y += b->y;
}

void vec_add_to_second(const PointF* a, PointF* b) {
  b->x += a->x;
  b->y += a->y;
}

void vec_add(const PointF* a, const PointF* b, PointF* out) {
  // The result is complete before it is stored, so out may be the same point as a or b.
  const PointF sum = {a->x + b->x, a->y + b->y};
  *out = sum;
}

void vec_sub(const PointF* a, const PointF* b, PointF* out) {
  const PointF difference = {a->x - b->x, a->y - b->y};
  *out = difference;
}

void vec_add_scaled(const PointF* p, const PointF* v, double s, PointF* out) {
  const double x = p->x + s * v->x;
  const double y = p->y + s * v->y;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

// t is not limited to 0..1, so values outside it extrapolate. This weighted form gives exactly a
// at t = 0 and exactly b at t = 1.
void lerp_points(const PointF* a, const PointF* b, double t, PointF* out) {
  const double x = (1.0 - t) * a->x + t * b->x;
  const double y = (1.0 - t) * a->y + t * b->y;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

void rotate_point_about(PointF* out, const PointF* p, const PointF* centre, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = static_cast<double>(p->x) - centre->x;
  const double dy = static_cast<double>(p->y) - centre->y;
  const double x = centre->x + dx * c - dy * s;
  const double y = centre->y + dx * s + dy * c;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

void rotate_vector(const PointF* v, double angle, PointF* out) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double x = v->x * c - v->y * s;
  const double y = v->x * s + v->y * c;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

// Uses the stored cosine and sine, so many points can be turned without new trigonometry; both
// must describe the same angle.
void rotate_by_current_angle(double* out_x, double* out_y, double a, double b) {
  const double c = g_float2d.rotation_cos;
  const double s = g_float2d.rotation_sin;
  *out_x = a * c - b * s;
  *out_y = b * c + a * s;
}

// Moves p by twice its signed distance along the unit normal of the line through a and b. For the
// line (0, 0) to (1, 0) and p = (3, 2), the normal is (0, -1) and c is 4, giving (3, -2). Returns
// 0 without writing when a and b coincide.
int mirror_point_two_points(const PointF* p, const PointF* a, const PointF* b, PointF* out) {
  const double length = std::hypot(static_cast<double>(b->x) - a->x,
                                   static_cast<double>(b->y) - a->y);
  if (length <= 1e-11) return 0;
  const double nx = (static_cast<double>(b->y) - a->y) / length;
  const double ny = (static_cast<double>(a->x) - b->x) / length;
  const double c = -2.0 * (nx * (static_cast<double>(p->x) - a->x) +
                           ny * (static_cast<double>(p->y) - a->y));
  const double x = p->x + c * nx;
  const double y = p->y + c * ny;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
  return 1;
}

void line_slope_intercept(const PointF* a, const PointF* b, double* out_slope,
                          double* out_intercept) {
  const double dx = static_cast<double>(b->x) - a->x;
  // A vertical line gets a slope so steep that callers treat it as vertical.
  const double slope = std::fabs(dx) >= 1e-10 ? (static_cast<double>(b->y) - a->y) / dx : 9e11;
  *out_slope = slope;
  *out_intercept = a->y - slope * a->x;
}

void polar_point(const PointF* p, double distance, double angle, PointF* out) {
  const double x = p->x + distance * std::cos(angle);
  const double y = p->y + distance * std::sin(angle);
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

void polar_offset(float angle, float radius, float* out_x, float* out_y) {
  *out_x = static_cast<float>(std::cos(static_cast<double>(angle)) * radius);
  *out_y = static_cast<float>(radius * std::sin(static_cast<double>(angle)));
}

void midpoint(const PointF* a, const PointF* b, PointF* out) {
  const double x = (static_cast<double>(a->x) + b->x) / 2.0;
  const double y = (static_cast<double>(a->y) + b->y) / 2.0;
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
}

float point_distance(const PointF* a, const PointF* b) {
  const double dx = static_cast<double>(a->x) - b->x;
  const double dy = static_cast<double>(a->y) - b->y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float squared_length(const PointF* v) {
  return static_cast<float>(static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y);
}

// Direction of (dx, dy) once both axes are known not to be zero.
static double general_direction(double dx, double dy) {
  // atan covers only the right half plane, so the left half gets pi added and the lower right
  // quarter a whole turn: (-1, -1) gives pi/4 + pi, and (1, -1) gives -pi/4 + 2 pi.
  const double t = std::atan(dy / dx);
  if (dx < 0.0) return t + pi;
  return dy >= 0.0 ? t : t + ANGLE_TWO_PI;
}

float point_angle(const PointF* a, const PointF* b) {
  const double dx = static_cast<double>(b->x) - a->x;
  const double dy = static_cast<double>(b->y) - a->y;
  // The exact zero tests keep the division by dx valid; two equal points give direction 0.
  if (dy == 0.0) return dx >= 0.0 ? 0.0f : static_cast<float>(pi);
  if (dx == 0.0) return dy > 0.0 ? static_cast<float>(pi / 2) : static_cast<float>(1.5 * pi);
  return static_cast<float>(general_direction(dx, dy));
}

float xy_direction_angle(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  // dy is tested first, so an offset tiny on both axes gives 0 or pi by the sign of dx.
  if (std::fabs(dy) < 1e-6f) return dx >= 0.0f ? 0.0f : pi_v<float>;
  if (std::fabs(dx) < 1e-6f) return dy >= 0.0f ? ANGLE_HALF_PI_F : ANGLE_THREE_HALF_PI_F;
  return static_cast<float>(general_direction(dx, dy));
}

void vec_sub_to_double(const PointF* a, const PointF* b, PointD* out) {
  out->x = static_cast<double>(a->x) - b->x;
  out->y = static_cast<double>(a->y) - b->y;
}

void copy_point(PointF* to, const PointF* from) { *to = *from; }

void zero_point(PointF* p) { *p = PointF{0.0f, 0.0f}; }

// ---- double twins ----

void vec_sub_d(const PointD* a, const PointD* b, PointD* out) {
  const PointD difference = {a->x - b->x, a->y - b->y};
  *out = difference;
}

double manhattan_length_d(const PointD* v) { return std::fabs(v->x) + std::fabs(v->y); }

double dot_product_d(const PointD* a, const PointD* b) { return a->x * b->x + a->y * b->y; }

double cross_product_d(const PointD* a, const PointD* b) { return a->x * b->y - a->y * b->x; }

void midpoint_d(const PointD* a, const PointD* b, PointD* out) {
  const PointD middle = {(a->x + b->x) / 2.0, (a->y + b->y) / 2.0};
  *out = middle;
}

double point_distance_d(const PointD* a, const PointD* b) {
  const double dx = a->x - b->x;
  const double dy = a->y - b->y;
  return std::sqrt(dx * dx + dy * dy);
}

// ---- equations ----

int quadratic_roots(double a, double b, double c, double out_roots[2]) {
  // No linear equation is solved here: -1 means a and b both vanish, 0 means no root is delivered,
  // and out_roots stays unwritten either way.
  if (std::fabs(a) < 1e-10) return std::fabs(b) < 1e-10 ? -1 : 0;
  const double h = b / 2.0;
  const double d = h * h - a * c;
  // With half of b, d is a quarter of the usual discriminant. The tolerance is absolute and also
  // accepts a slightly negative d, so a tangent contact survives rounding: d = -5e-5 counts as one
  // root at tolerance 1e-4 but as none at 1e-8.
  if (std::fabs(d) < g_float2d.double_root_tolerance) {
    out_roots[0] = -h / a;
    return 1;
  }
  if (d < 0.0) return 0;
  const double root_d = std::sqrt(d);
  double r1 = (-h - root_d) / a;
  double r2 = (root_d - h) / a;
  // A negative a reverses the order: a = -1, b = 0, c = 4 gives 2 and then -2, swapped so that the
  // smaller root comes first.
  if (r1 > r2) std::swap(r1, r2);
  out_roots[0] = r1;
  out_roots[1] = r2;
  return 2;
}

// Unlike quadratic_roots, this returns a status, 0 or -1, not a count. A double root is written to
// both outputs, and the roots are not sorted: the first is the larger only when a is positive.
int quadratic_roots_f(double a, double b, double c, float* out_root1, float* out_root2) {
  const double d = b * b - 4.0 * a * c;
  if (a == 0.0 || d < -1e-11) return -1;
  const double f = d >= 1e-11 ? std::sqrt(d) : 0.0;
  *out_root1 = static_cast<float>((f - b) / (2.0 * a));
  *out_root2 = static_cast<float>((-b - f) / (2.0 * a));
  return 0;
}

// ---- arc helpers ----

static long round_half_away_long(double v) {
  return v >= 0.0 ? static_cast<long>(v + 0.5) : -static_cast<long>(-v + 0.5);
}

// Writes each chord as a displacement from the previous point and returns how many were written;
// out needs room for ARC_CHORD_STEPS_MAX entries. Equal start and end angles mean a full turn.
int arc_to_chord_steps(PointD* out, double start_angle, double end_angle, double radius,
                       int clockwise, double angle_step) {
  double s = start_angle;
  double e = end_angle;
  double step = angle_step;
  double sweep;
  if (!clockwise) {
    if (s >= e) e += ANGLE_TWO_PI;
    sweep = e - s;
  } else {
    if (s <= e) e -= ANGLE_TWO_PI;
    sweep = s - e;
    // The sweep stays positive, so a negative step makes n and the increment negative. From pi/2
    // clockwise to 0 in steps of 0.1, the ratio is about -15.7, n is -16 and the increment about
    // -0.098.
    step = -step;
  }
  if (std::fabs(step) < 0.00001) return 0;
  const double ratio = sweep / step;
  // Must come before the rounding, since converting an infinity or NaN to an integer is undefined.
  if (!std::isfinite(ratio)) return 0;
  long n = round_half_away_long(ratio);
  // An arc that rounds to a single chord or none gives 0, as an unusable step does.
  if (n >= -1 && n <= 1) return 0;
  // The increment is derived from the limited n, so the chords get longer but still cover the
  // whole sweep.
  if (n > 2000) n = 2000;
  if (n < -2000) n = -2000;
  const double increment = sweep / static_cast<double>(n);
  double angle = s;
  double prev_x = radius * std::cos(angle);
  double prev_y = radius * std::sin(angle);
  int count = 0;
  while (angle != e && count < ARC_CHORD_STEPS_MAX) {
    angle += increment;
    if (!clockwise) {
      // Angle and end are shifted together, which keeps the remaining sweep unchanged.
      if (angle > ANGLE_TWO_PI && e > ANGLE_TWO_PI) {
        angle -= ANGLE_TWO_PI;
        e -= ANGLE_TWO_PI;
      }
      // Snap the last step so the final point lies exactly on the end angle.
      if (angle >= e - 0.002) angle = e;
    } else {
      if (angle < 0.0 && e < 0.0) {
        angle += ANGLE_TWO_PI;
        e += ANGLE_TWO_PI;
      }
      // The loop ends on exact equality, which accumulated increments would rarely reach without
      // this snap.
      if (e + 0.002 >= angle) angle = e;
    }
    const double x = radius * std::cos(angle);
    const double y = radius * std::sin(angle);
    out[count].x = x - prev_x;
    out[count].y = y - prev_y;
    ++count;
    prev_x = x;
    prev_y = y;
  }
  return count;
}

// The direction of an offset, each axis within 1e-6 of zero taken as zero (as xy_direction_angle
// takes it), in double.
static double offset_direction(double dx, double dy) {
  if (std::fabs(dy) < 1e-6) return dx >= 0.0 ? 0.0 : pi;
  if (std::fabs(dx) < 1e-6) return dy >= 0.0 ? pi / 2 : 1.5 * pi;
  return general_direction(dx, dy);
}

// All offsets are from the arc's start point, so the start seen from the centre is (-cx, -cy).
// With centre (1, 0) and end (1, 1) the angles are pi and pi/2 and the radius is 1. The end's own
// distance from the centre is not compared with that radius.
double arc_from_centre_offset(double ex, double ey, double cx, double cy, double* out_start_angle,
                              double* out_end_angle) {
  *out_start_angle = offset_direction(-cx, -cy);
  *out_end_angle = offset_direction(ex - cx, ey - cy);
  return std::sqrt(cx * cx + cy * cy);
}

// Codes -1 and -2 store the radius and the angle and return 0; other negative codes read the angle
// without moving. Codes from 0 up advance it by the arc length value, so radius and angle have to
// be set beforehand.
double step_angle_along_arc(int code, double value) {
  if (code == -1) {
    g_float2d.arc_step_radius = static_cast<float>(value);
    return 0.0;
  }
  if (code == -2) {
    g_float2d.arc_step_angle = value;
    return 0.0;
  }
  if (code < 0) return g_float2d.arc_step_angle;
  g_float2d.arc_step_direction = static_cast<int16_t>(code);
  // One step never turns more than a radian, so a tiny radius cannot spin the text around.
  double step = 1.0;
  // Arc length over radius gives radians: 5 along a radius of 10 turns 0.5. With no radius, a
  // nonzero value turns a full radian.
  if (g_float2d.arc_step_radius != 0.0f) step = value / g_float2d.arc_step_radius;
  else if (value == 0.0) step = 0.0;
  // Written as a negated test so that a NaN step is caught too and becomes 1.
  if (!(std::fabs(step) <= 1.0)) step = step < 0.0 ? -1.0 : 1.0;
  g_float2d.arc_step_last = step;
  double angle = g_float2d.arc_step_angle;
  angle = g_float2d.arc_step_direction != 0 ? angle + step : angle - step;
  // One correction is enough because a step is at most a radian, provided the angle stored with
  // code -2 was within one turn.
  if (angle > ANGLE_TWO_PI) angle -= ANGLE_TWO_PI;
  if (angle < 0.0) angle += ANGLE_TWO_PI;
  g_float2d.arc_step_angle = angle;
  return angle;
}
