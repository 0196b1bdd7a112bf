/*
 * Lays a flat drawing onto the shape chosen in g_job_settings and keeps rapid moves clear of that
 * shape. surface_settings_problem finds settings that would divide by zero, and surface_constants
 * fills the shared sines, cosines and tangents, so both belong before the first map_surface_point.
 * That call moves X and Y in place and gives a height offset, by projection or, for several shapes
 * when surface_yes_no is 1, by wrapping lengths along the surface. A point with no place on the
 * shape returns false and leaves the reason in g_surface_run.failure. raised_retract_height works
 * out the rapid height from the surface under a move.
 */
#include "nc/work_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "geometry/float2d.h"
#include "nc/path_code.h"

using std::numbers::pi;

namespace {

// Below this the tube-of-torus point's distance from the ring's far side is raised to it.
constexpr double TUBE_MIN_DISTANCE = 0.00001;
// Settings and points closer than this to a division by zero are refused.
constexpr double DEGENERATE = 1.0e-9;
// A horizontal cone whose |1 - tan^2 alpha| is below this is taken as one at 45 degrees.
constexpr double NEAR_45_DEGREES = 1.0e-6;
// A cone's local radius below this share of its base radius is its apex.
constexpr double NEAR_APEX = 1.0e-6;
// In radians: the search for an ellipse angle ends once a correction is this small, or after the
// number of steps below.
constexpr double NEWTON_DONE = 0.00001;
constexpr int NEWTON_MAX_STEPS = 100;
// No constraint from a cylinder the move passes beside.
constexpr double NO_HEIGHT = -1.0e10;
// Retracts over the top of a convex oval or the outer top of a vertical torus go this far above it.
constexpr double OVAL_LIFT_INCH = 0.4;
constexpr double OVAL_LIFT_MM = 5.0;
// Along a move the surface height is looked at this many times where it is not known in closed form.
constexpr int HEIGHT_SAMPLES = 64;

bool side_one() { return g_job_settings.surface_side == 1; }
// Side 1 is the raised shape, whose surface falls away from the crown, so a depth counts
// downwards; on the other side, the hollow, the same depth counts upwards.
double side_sign() { return side_one() ? -1.0 : 1.0; }

std::string point_text(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.4g, %.4g)", x, y);
  return text;
}

// Returns false so that a map function can record the reason and fail in one statement. A later
// refusal replaces the text of an earlier one.
bool refuse_point(double x, double y, const char* why) {
  g_surface_run.failure = "The point " + point_text(x, y) + " " + why;
  return false;
}

// The drop below a ball's crown at distance d from its centre: radius 10 and d 6 give 10 -
// sqrt(100 - 36) = 2. From the rim outwards the drop stays at the full radius, which also keeps
// the root from a negative number.
double sphere_depth(double d, double radius) {
  return d < radius ? radius - std::sqrt(radius * radius - d * d) : radius;
}

// Sloping, flat surface.
double map_sloping(double* x, double* y) {
  const SurfaceConstants& k = g_surface_constants;
  const JobSettings& job = g_job_settings;
  if (job.surface_yes_no == 1) {
    // Wrapping shortens one coordinate, so it is done just for slopes that run along X or Y. The
    // direction is rounded to whole degrees (89.6 counts as 90); other directions fall through to
    // the projection below.
    const int degrees = static_cast<int>(job.slope_angle * DEGREES_PER_RADIAN + 0.5);
    if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270) {
      // The drawing's length is measured along the slope here, hence sine for the height and
      // cosine for the ground distance. With alpha 30 degrees and direction 0, y = 10 gives an
      // offset of -5 and a new y of 8.66. The offset must be taken before the coordinate is
      // shortened.
      const double offset = (k.sin_beta * *x - k.cos_beta * *y) * k.sin_alpha;
      if (degrees == 0 || degrees == 180) *y *= k.cos_alpha;
      else *x *= k.cos_alpha;
      return offset;
    }
  }
  // Projected straight down, X and Y stay as drawn and the height follows the tangent: the same y
  // = 10 gives -5.77.
  return (k.sin_beta * *x - k.cos_beta * *y) * k.tan_alpha;
}

double map_sphere(double* x, double* y) {
  const JobSettings& job = g_job_settings;
  const double cx = job.surface_length_1, cy = job.surface_length_2, radius = job.surface_radius;
  // surface_depth_at gives a sphere's depth without a sign, so the side is applied here; for a
  // cylinder and a side torus it has the sign already.
  if (job.surface_yes_no != 1) return side_sign() * surface_depth_at(*x, *y);
  const double vx = *x - cx, vy = *y - cy, d = std::hypot(vx, vy);
  double depth = 0.0;
  if (d > 0.000001) {
    // The distance from the centre is taken as an arc length. With radius 10, a point 10.472 out
    // stands at 60 degrees, so it moves in to 8.66 and lies 5 deep. The cap at a quarter turn puts
    // points beyond the arc's end on the rim. The direction from the centre is kept, which needs d
    // above zero.
    const double phi = std::min(d / radius, pi / 2.0);
    *x = cx + vx * radius * std::sin(phi) / d;
    *y = cy + vy * radius * std::sin(phi) / d;
    depth = radius - radius * std::cos(phi);
  } else {
    *x = cx;
    *y = cy;
  }
  return side_sign() * depth;
}

double map_cylinder(double* x, double* y) {
  const JobSettings& job = g_job_settings;
  if (job.surface_yes_no != 1) return surface_depth_at(*x, *y);
  const SurfaceConstants& k = g_surface_constants;
  const double radius = job.surface_radius, axis = job.surface_length_2;
  // Choice 0: the axis runs along X and Y goes round it; choice 1 the other way.
  double* across = job.surface_choice == 0 ? y : x;
  // These are pointers into the caller's coordinates, so the assignments below change X and Y
  // directly.
  double* along = job.surface_choice == 0 ? x : y;
  // The distance across the axis is an arc length turned into an angle. Beyond a quarter turn
  // either way the point stays on the cylinder's edge.
  const double phi = std::clamp((*across - axis) / radius, -pi / 2.0, pi / 2.0);
  *across = radius * std::sin(phi) + axis;
  const double depth = side_sign() * (radius - radius * std::cos(phi));
  // Tilts the wrapped point by alpha, turning its position along the axis and its height together.
  // The offset is worked out first because the next line overwrites the old position.
  const double offset = depth * k.cos_alpha + *along * k.sin_alpha;
  *along = *along * k.cos_alpha - depth * k.sin_alpha;
  return offset;
}

// Works with the cone's axis along X; choice 1 is turned a quarter turn into that position and
// back at the end. X is a length along the cone's top line and Y an arc length round the section
// square to that line. With a zero point at x = 0, y = 0 the result is the same x and y and an
// offset equal to surface_length_3.
bool map_horizontal_cone(double* x, double* y, double* offset) {
  const JobSettings& job = g_job_settings;
  const SurfaceConstants& k = g_surface_constants;
  const double radius = job.surface_radius, alpha = job.surface_angle;
  // Kept so that a refusal names the point as drawn, not the turned one.
  const double ox = *x, oy = *y;
  if (job.surface_choice == 1) rotate_point(x, y, -pi / 2.0);
  // The distance from the apex along the top line, negative on the near side of it for a positive
  // alpha.
  const double x1 = *x - radius / k.sin_alpha;
  const double spread = std::fabs(1.0 - k.tan_alpha * k.tan_alpha);
  // Half-axes of the elliptical section square to the top line, a in the upright plane and b
  // sideways. With alpha 30 degrees and x1 = -10, spread is 2/3, a is 8.66 and b is 7.07. At 45
  // degrees spread would be 0, which surface_settings_problem refuses. A negative alpha makes both
  // negative; the arc length uses their squares, and the signs are dealt with below.
  const double a = std::fabs(x1) * k.tan_alpha / spread;
  const double b = std::fabs(x1) * k.tan_alpha / std::sqrt(spread);
  // At the apex the cross-section shrinks to nothing: a point there, or one farther round
  // than the section reaches, has no place on the cone.
  if (std::fabs(x1 * k.tan_alpha) < DEGENERATE ||
      std::fabs(*y) > ellipse_arc_length(a, b, pi))
    return refuse_point(ox, oy, "lies on the apex of the horizontal cone, where the drawing can "
                                "not be laid onto it. Move the drawing or change the cone's radius.");
  // The section angle, counted from the top line, whose arc length is y.
  const double t = ellipse_angle_for_length(a, b, *y, ellipse_angle_guess(a, b, *y));
  *y = alpha < 0.0 ? b * std::sin(-t) : b * std::sin(t);
  // How far the point lies below the top line within the section, 0 at the top. The rotation by
  // minus |alpha| then lays the cone's axis level, so that z is a height measured from the axis.
  const double c = a * std::cos(t) - a;
  const double turn = alpha < 0.0 ? alpha : -alpha;
  const double ct = std::cos(turn), st = std::sin(turn);
  const double z = x1 * st + c * ct;
  *x = x1 * ct - c * st + radius / k.tan_alpha;
  if (job.surface_choice == 1) rotate_point(x, y, pi / 2.0);
  const double zt = job.surface_length_3;
  // At x = 0, y = 0, z equals the radius for a positive alpha and minus the radius for a negative
  // one. Taking the radius off, or adding it, makes the offset start from surface_length_3 in both
  // cases.
  if (alpha >= 0.0) *offset = side_one() ? zt + (z - radius) : zt + (radius - z);
  else *offset = side_one() ? zt - (z + radius) : zt + (radius + z);
  return true;
}

double map_vertical_cone(double* x, double* y) {
  const JobSettings& job = g_job_settings;
  const SurfaceConstants& k = g_surface_constants;
  const double cx = job.surface_length_1, cy = job.surface_length_2;
  const double vx = *x - cx, vy = *y - cy, d = std::hypot(vx, vy);
  // Projected, the height follows from the ground distance d. In the wrapped case below, d is a
  // length down the flank: with a half-angle of 30 degrees, d = 10 gives a ground distance of 5
  // and a drop of 8.66.
  if (job.surface_yes_no != 1) return side_sign() * d / k.tan_alpha;
  *x = cx + vx * k.sin_alpha;
  *y = cy + vy * k.sin_alpha;
  return side_sign() * d * k.cos_alpha;
}

// The oval's surface height z at the point; a cut lies at its own depth below (side 1) or above
// (side 0, the hollow) that surface.
bool map_oval(double* x, double* y, double* offset) {
  const JobSettings& job = g_job_settings;
  const double radius = job.surface_radius, r = job.surface_length_4;
  const double cx = job.surface_length_1, cy = job.surface_length_2, zt = job.surface_length_3;
  const double vx = *x - cx, vy = *y - cy;
  // The oval is an ellipse turned round its long axis, which runs along X: radius is its
  // half-length and r its half-width. The drawing's x is an arc length along that profile, and t
  // is the angle that reaches it.
  const double t = ellipse_angle_for_length(r, radius, vx, ellipse_angle_guess(r, radius, vx));
  // The oval's round section at this x has radius rho, and y is wrapped round it. At the tips rho
  // goes to 0 and vy / rho has no value, hence the refusal.
  const double rho = r * std::cos(t);
  if (std::fabs(rho) < DEGENERATE)
    return refuse_point(*x, *y, "lies beyond the end of the oval, where the drawing can not be "
                                "laid onto it. Move the drawing or make the oval larger.");
  *x = cx + radius * std::sin(t);
  *y = cy + rho * std::sin(vy / rho);
  // The centre of that section lies r below the crown height zt, so the middle of the oval comes
  // out at zt itself.
  const double z = zt - r + rho * std::cos(vy / rho);
  *offset = side_one() ? z : -z;
  return true;
}

double map_torus_tube(double* x, double* y) {
  const JobSettings& job = g_job_settings;
  const double ring = job.surface_radius, r = job.surface_length_4;
  // X is an arc length along the ring's centre line and Y an arc length over the tube, 0 on its
  // crest.
  const double theta = *x / ring;
  double h = ring - *y;
  // A point at or past the ring's centre would divide by zero or change sides, so it is pulled
  // back and the run is marked.
  if (h < TUBE_MIN_DISTANCE) {
    h = TUBE_MIN_DISTANCE;
    g_surface_run.tube_point_pulled = true;
  }
  const double q = h;
  const double delta = job.surface_choice == 0 ? q - ring : ring - q;
  // Multiplied by h below, this gives ring - r * sin(delta / r), the point's ground distance from
  // the ring's centre.
  const double k = (ring - r * std::sin(delta / r)) / q;
  *x = h * std::sin(theta) * k + job.surface_length_1;
  const double ny = h * std::cos(theta) * k;
  *y = (job.surface_choice == 1 ? -ny : ny) + job.surface_length_2;
  // ring - q is the drawing's y again. With r = 5 and y = 5.236, 60 degrees over the tube, the
  // surface is 2.5 below the crest.
  const double offset = r * std::cos((ring - q) / r) - r;
  return side_one() ? offset : -offset;
}

double map_torus_top(double* x, double* y) {
  const JobSettings& job = g_job_settings;
  const double ring = job.surface_radius, r = job.surface_length_4;
  const bool outer = job.surface_choice == 0;
  // The ring stands upright, and rho is the distance from its centre to the start line: the
  // outermost line for choice 0, the inner rim for choice 1. X is an arc length along that line
  // and Y one round the tube.
  const double rho = outer ? r + ring : ring - r;
  const double theta = outer ? *x / rho : -*x / rho;
  const double phi = *y / r;
  // The signed distance from the ring's centre to the tube surface at angle phi. It is negative
  // for the inner top, which together with the negative theta keeps X running the same way as in
  // the drawing.
  const double s = outer ? ring + r * std::cos(phi) : r * std::cos(phi) - ring;
  const double w = rho * std::cos(theta) * s / rho;
  *x = rho * std::sin(theta) * s / rho + job.surface_length_1;
  *y = r * std::sin(phi) + job.surface_length_2;
  // Makes the offset 0 at x = 0, y = 0. From there the outer top falls off in both directions,
  // while the inner top is a saddle that rises along X and falls along Y. With ring 20 and r 5, x
  // = 26.18 on the outer top is 60 degrees round and gives 12.5 - 25 = -12.5.
  const double offset = outer ? w - rho : w + rho;
  return side_one() ? offset : -offset;
}

// The highest projected surface point along a straight move, looked at in even steps.
double sampled_surface_height(double x1, double y1, double x2, double y2) {
  double highest = NO_HEIGHT;
  // The count includes the last step, so both ends of the move are looked at.
  for (int k = 0; k <= HEIGHT_SAMPLES; ++k) {
    const double f = static_cast<double>(k) / HEIGHT_SAMPLES;
    const double depth = surface_depth_at(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
    highest = std::max(highest, side_one() ? -depth : depth);
  }
  return highest;
}

// The sphere's highest point under a move: where the move comes nearest to its centre.
double sphere_segment_height(double x1, double y1, double x2, double y2) {
  const JobSettings& job = g_job_settings;
  const double cx = job.surface_length_1, cy = job.surface_length_2;
  const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
  // The share of the move at which it passes nearest to the centre, held between its ends; a move
  // of no length uses its start. Around a centre at 0, 0 with radius 10, a move from (-8, 6) to
  // (8, 6) gives f = 0.5, d = 6 and a height of -2.
  double f = length2 > 0.0 ? ((cx - x1) * dx + (cy - y1) * dy) / length2 : 0.0;
  f = std::clamp(f, 0.0, 1.0);
  const double d = std::hypot(x1 + f * dx - cx, y1 + f * dy - cy);
  return -sphere_depth(d, job.surface_radius);
}

}  // namespace

bool job_surface_is_curved() {
  // Counts through the codes, so the shapes between these two must keep consecutive codes with
  // nothing flat or rotary among them.
  for (int code = SURFACE_SLOPING; code <= SURFACE_TORUS_TOP; ++code)
    if (job_surface_is(code)) return true;
  return false;
}

bool job_surface_is_rotary() {
  return job_surface_is(SURFACE_CYLINDER_4TH_AXIS) || job_surface_is(SURFACE_CONE_4TH_AXIS) ||
         job_surface_is(SURFACE_SPHERE_4TH_AXIS) || job_surface_is(SURFACE_TORUS_4TH_AXIS) ||
         job_surface_is(SURFACE_DIE_CUT_BLADES);
}

// Must run again after a change of the slope or surface angle and after reset_work_surface,
// because the map functions read these values without checking them.
void surface_constants() {
  const JobSettings& job = g_job_settings;
  SurfaceConstants& k = g_surface_constants;
  const double s = std::sin(job.slope_angle);
  const double c = std::cos(job.slope_angle);
  const double h = std::hypot(s, c);
  k.sin_beta = s / h;
  k.cos_beta = c / h;
  k.tan_alpha = std::tan(job.surface_angle);
  k.sin_alpha = std::sin(job.surface_angle);
  k.cos_alpha = std::cos(job.surface_angle);
  // The sloping plane's height at X 0, Y 0, chosen so that the plane passes through
  // surface_length_3 at the point given by surface_length_1 and surface_length_2.
  k.plane_z0 = static_cast<float>(
      job.surface_length_3 -
      (k.sin_beta * job.surface_length_1 - k.cos_beta * job.surface_length_2) * k.tan_alpha);
}

// Returns the message of the first problem met, or an empty string. Each test stands for a
// division in this code: by the sine or tangent of a cone's angle, by the spread of a horizontal
// cone, or by a radius.
std::string surface_settings_problem() {
  const JobSettings& job = g_job_settings;
  const double alpha = job.surface_angle;
  const double degrees = alpha * DEGREES_PER_RADIAN;
  char text[320];
  const bool cone = job_surface_is(SURFACE_HORIZONTAL_CONE) ||
                    job_surface_is(SURFACE_VERTICAL_CONE) || job_surface_is(SURFACE_CONE_4TH_AXIS);
  // Tests sine and cosine rather than the angle itself, so 0, 90 and 180 degrees are refused while
  // a negative half-angle passes.
  if (cone && (std::fabs(std::sin(alpha)) < DEGENERATE || std::fabs(std::cos(alpha)) < DEGENERATE)) {
    std::snprintf(text, sizeof text,
                  "The cone's half-angle (%.4g degrees) makes no cone: give the work surface a "
                  "half-angle between 0 and 90 degrees on the Job setup page.",
                  degrees);
    return text;
  }
  if (job_surface_is(SURFACE_HORIZONTAL_CONE)) {
    const double t = std::tan(alpha);
    if (std::fabs(1.0 - t * t) < NEAR_45_DEGREES) {
      std::snprintf(text, sizeof text,
                    "A horizontal cone with a half-angle of %.4g degrees can not be mapped (its "
                    "cross-sections have no ends): change the half-angle on the Job setup page.",
                    degrees);
      return text;
    }
  }
  // Here ring - r is the radius that map_torus_top divides X by.
  if (job_surface_is(SURFACE_TORUS_TOP) && job.surface_choice == 1 &&
      std::fabs(job.surface_radius - job.surface_length_4) < DEGENERATE)
    return "The torus's ring radius equals its tube radius, so its inner top is a single point: "
           "change one of the radii on the Job setup page.";
  // Written as "not above" so that a NaN is refused as well as a zero.
  if ((job_surface_is(SURFACE_OVAL) || job_surface_is(SURFACE_TORUS_SIDE) ||
       job_surface_is(SURFACE_TORUS_TUBE) || job_surface_is(SURFACE_TORUS_TOP)) &&
      !(std::fabs(job.surface_length_4) > DEGENERATE))
    return "The work surface's second radius is 0: enter it on the Job setup page.";
  if (job_surface_is_curved() && !job_surface_is(SURFACE_SLOPING) &&
      !(std::fabs(job.surface_radius) > DEGENERATE))
    return "The work surface's radius is 0: enter it on the Job setup page.";
  return std::string();
}

// The sign differs by shape: sphere and oval give a plain depth, cylinder and side torus a height
// offset that is negative on side 1. Other shapes give 0. A caller has to know which of the two it
// gets.
double surface_depth_at(double x, double y) {
  const JobSettings& job = g_job_settings;
  const double radius = job.surface_radius;
  const double d = std::hypot(x - job.surface_length_1, y - job.surface_length_2);
  if (job_surface_is(SURFACE_SPHERE)) return sphere_depth(d, radius);
  if (job_surface_is(SURFACE_CYLINDER)) {
    const double t = (job.surface_choice == 0 ? y : x) - job.surface_length_2;
    double depth;
    // In the wrapped case t is an arc length: up to a quarter turn the depth follows the cosine,
    // and beyond it stays at the full radius.
    if (job.surface_yes_no != 1) depth = sphere_depth(std::fabs(t), radius);
    else depth = std::fabs(t) < radius * pi / 2.0 ? radius - radius * std::cos(t / radius) : radius;
    return side_one() ? -depth : depth;
  }
  if (job_surface_is(SURFACE_OVAL)) {
    // The oval is treated as a ball of its smaller half-axis.
    const double q = std::min(radius, static_cast<double>(job.surface_length_4));
    return sphere_depth(d, q);
  }
  if (job_surface_is(SURFACE_TORUS_SIDE)) {
    const double r = job.surface_length_4;
    // Measured from the ring's centre line, so the depth is 0 on the tube's crest and grows both
    // inwards and outwards.
    const double depth = sphere_depth(std::fabs(d - radius), r);
    return side_one() ? -depth : depth;
  }
  return 0.0;
}

bool map_surface_point(double* x, double* y, double reference_z, double* offset) {
  (void)reference_z;  // the oval's cut keeps its own depth below the surface
  *offset = 0.0;
  // A surface without a branch here keeps its point and an offset of 0, and succeeds. The side
  // torus changes the height alone. After a false return X and Y may already be altered, so the
  // caller must not use them.
  if (job_surface_is(SURFACE_SLOPING)) *offset = map_sloping(x, y);
  else if (job_surface_is(SURFACE_SPHERE)) *offset = map_sphere(x, y);
  else if (job_surface_is(SURFACE_CYLINDER)) *offset = map_cylinder(x, y);
  else if (job_surface_is(SURFACE_HORIZONTAL_CONE)) return map_horizontal_cone(x, y, offset);
  else if (job_surface_is(SURFACE_VERTICAL_CONE)) *offset = map_vertical_cone(x, y);
  else if (job_surface_is(SURFACE_OVAL)) return map_oval(x, y, offset);
  else if (job_surface_is(SURFACE_TORUS_SIDE)) *offset = surface_depth_at(*x, *y);
  else if (job_surface_is(SURFACE_TORUS_TUBE)) *offset = map_torus_tube(x, y);
  else if (job_surface_is(SURFACE_TORUS_TOP)) *offset = map_torus_top(x, y);
  // Catches a division by zero or a NaN from the shapes above before it can reach a tool position.
  if (!std::isfinite(*offset) || !std::isfinite(*x) || !std::isfinite(*y))
    return refuse_point(*x, *y, "can not be laid onto the work surface; check the surface's "
                                "settings on the Job setup page.");
  return true;
}

double cone_angle_at(double x, double y, double* offset, bool* ok) {
  const JobSettings& job = g_job_settings;
  const double along = job.surface_side == 0 ? y : x;
  const double around = job.surface_side == 0 ? x : y;
  // The cone's radius where the point lies along the axis. With a tangent of 0.1, radius 20 and 50
  // along, rho is 25 and the offset 5; 25 round the cone is then an angle of 1 radian. The offset
  // is set before the apex test because rotary_z_correction uses it whatever *ok says.
  const double rho = std::tan(job.surface_angle) * along + job.surface_radius;
  *offset = rho - job.surface_radius;
  *ok = std::fabs(rho) > NEAR_APEX * std::max(1.0, std::fabs(static_cast<double>(job.surface_radius)));
  if (!*ok) {
    refuse_point(x, y, "lies on the apex of the cone on the 4th axis, where no angle can be "
                       "turned to. Move the drawing or change the cone's radius.");
    return 0.0;
  }
  return around / rho;
}

void rotate_point(double* x, double* y, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Held back because the Y line still needs the old X.
  const double nx = *x * c - *y * s;
  *y = *x * s + *y * c;
  *x = nx;
}

// Simpson's rule over ten equal steps, for the point (b sin t, a cos t), so lengths start at the
// end of the a axis. For a circle, a = b = 5, and t = pi / 2 the weighted sum is 150 and the
// result 7.854, a quarter of the circumference.
double ellipse_arc_length(double a, double b, double t) {
  const double h = t / 10.0;
  double sum = 0.0;
  for (int i = 0; i <= 10; ++i) {
    const double theta = i * h;
    const double s = std::sin(theta), c = std::cos(theta);
    const double f = std::sqrt(a * a * s * s + b * b * c * c);
    const double weight = (i == 0 || i == 10) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += weight * f;
  }
  return sum * h / 3.0;
}

// A rough search of the first quarter turn to give Newton's method a near start. The first pass
// tries 15, 45 and 75 degrees; the second tries the best one again and 10 degrees to either side.
// A length beyond the quarter arc therefore starts from 85 degrees at most.
double ellipse_angle_guess(double a, double b, double s) {
  const double target = std::fabs(s);
  double low = 0.0, high = pi / 2.0, best = pi / 4.0;
  for (int pass = 0; pass < 2; ++pass) {
    const double width = high - low;
    const double trials[3] = {low + width / 6.0, low + width / 2.0, low + width * 5.0 / 6.0};
    double nearest = 1.0e300;
    for (double trial : trials) {
      const double miss = std::fabs(ellipse_arc_length(a, b, trial) - target);
      if (miss < nearest) {
        nearest = miss;
        best = trial;
      }
    }
    low = best - width / 6.0;
    high = best + width / 6.0;
  }
  return best;
}

// Newton's method on the arc length, worked with |s| and given the sign of s at the end, since the
// curve is the same on both sides.
double ellipse_angle_for_length(double a, double b, double s, double t0) {
  const double target = std::fabs(s);
  double t = t0;
  double previous_step = 1.0e12;
  for (int k = 0; k < NEWTON_MAX_STEPS; ++k) {
    const double sn = std::sin(t), cs = std::cos(t);
    // The rate at which the arc length grows with t, that is, the function summed in
    // ellipse_arc_length.
    const double slope = std::sqrt(a * a * sn * sn + b * b * cs * cs);
    if (!(slope > 0.0)) break;
    const double step = (ellipse_arc_length(a, b, t) - target) / slope;
    const double size = std::fabs(step);
    // A correction that no longer shrinks means rounding or divergence, so it is dropped and the
    // last angle kept. The huge starting value lets the first correction through.
    if (size >= previous_step) break;
    t -= step;
    if (size <= NEWTON_DONE) break;
    previous_step = size;
  }
  return s < 0.0 ? -t : t;
}

double torus_ring_height(double cx, double cy, double zt, double r, double ring, double x1,
                         double y1, double x2, double y2) {
  const double e1 = std::hypot(x1 - cx, y1 - cy) - ring;
  const double e2 = std::hypot(x2 - cx, y2 - cy) - ring;
  // With both ends inside the ring's centre line the whole move is inside it, and an end is the
  // part nearest the crest. With r = 5 and ends 3 and 10 inside, the height is zt + 4. An end over
  // the open hole adds nothing. If either end is outside, the full crest is assumed.
  if (e1 < 0.0 && e2 < 0.0) {
    double highest = 0.0;
    for (double e : {e1, e2})
      if (-e < r) highest = std::max(highest, std::sqrt(r * r - e * e));
    return zt + highest;
  }
  return zt + r;
}

double cylinder_surface_height(double cy, double zt, double radius, int choice, double x1,
                               double y1, double x2, double y2) {
  const double t1 = (choice == 0 ? y1 : x1) - cy;
  const double t2 = (choice == 0 ? y2 : x2) - cy;
  // Ends on opposite sides of the axis mean that the move crosses the crown, so m is 0. Otherwise
  // the nearer end is the highest point. Here zt is the height of the axis, and the caller takes
  // the radius off again.
  const double m = t1 * t2 > 0.0 ? std::min(std::fabs(t1), std::fabs(t2)) : 0.0;
  return m < radius ? zt + std::sqrt(radius * radius - m * m) : zt + NO_HEIGHT;
}

double cone_surface_height(double cy, double zt, double radius, int choice, double alpha,
                           double x1, double y1, double z1, double x2, double y2, double z2) {
  const double ends = std::max(z1, z2);
  // Across the axis t, along it u (choice 0: the axis runs along X).
  double t = (choice == 0 ? y1 : x1) - cy, s = (choice == 0 ? y2 : x2) - cy;
  double u1 = choice == 0 ? x1 : y1, u2 = choice == 0 ? x2 : y2;
  if (std::hypot(s - t, u2 - u1) < 1.0e-10) {
    s += 1.0e-8;
    u2 += 1.0e-8;
  }
  // A move along the axis runs up or down one line of the cone, so its highest point is at an end.
  if (std::fabs(s - t) < 1.0e-8) return ends;
  // Writes the move as u = m + slope * t. The surface height above the axis is then sqrt(rho^2 -
  // t^2) with rho = o * u - radius, and b below is the t where that is greatest.
  const double slope = (u2 - u1) / (s - t);
  const double m = u1 - slope * t;
  const double o = std::tan(alpha);
  const double spread = 1.0 - o * o * slope * slope;
  // With spread at 0 the formula has no single turning point.
  if (std::fabs(spread) <= 1.0e-8) return ends;
  // Where along the move the cone's section is highest.
  const double b = slope * o * (o * m - radius) / spread;
  // A turning point outside the move leaves an end as the highest point. For one inside: o = 0.5,
  // slope 1, m = 0 and radius 10 give b = -6.67 and rho = -13.33, so the crest is 1.55 above zt,
  // although the axis is crossed at zt itself.
  if (b <= std::min(t, s) || b >= std::max(t, s)) return ends;
  const double rho = o * (m + slope * b) - radius;
  const double e = rho * rho - b * b;
  double crest = e > 0.0001 ? zt + std::sqrt(e) - radius : zt;
  // Never above the cone's own top line over the move.
  const double top = zt - radius + std::max(std::fabs(o * u1 - radius), std::fabs(o * u2 - radius));
  crest = std::min(crest, top);
  return std::max(ends, crest);
}

double cone_segment_height(double cx, double cy, double zt, double alpha, double x1, double y1,
                           double z1, double x2, double y2, double z2) {
  double highest = std::max(z1, z2);
  const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
  if (length2 > 0.0) {
    const double f = ((cx - x1) * dx + (cy - y1) * dy) / length2;
    // The cone is highest where the move passes nearest to its apex. When that is at an end, the
    // given end heights already cover it.
    if (f > 0.0 && f < 1.0) {
      const double d = std::hypot(x1 + f * dx - cx, y1 + f * dy - cy);
      highest = std::max(highest, zt - d / std::tan(alpha));
    }
  }
  return highest;
}

// The result is at least zr whatever the shape; a retract is raised here but not lowered.
double raised_retract_height(double zr, double zc, double x1, double y1, double x2, double y2,
                             double z2, double clearance) {
  const JobSettings& job = g_job_settings;
  const double zt = job.surface_length_3, radius = job.surface_radius, r = job.surface_length_4;
  const bool side = side_one();
  if ((job_surface_is(SURFACE_OVAL) && side) ||
      (job_surface_is(SURFACE_TORUS_TOP) && job.surface_choice == 0))
    return std::max(zr, zt + (job.units == JOB_UNITS_INCH ? OVAL_LIFT_INCH : OVAL_LIFT_MM));
  if (job_surface_is(SURFACE_SLOPING) || job_surface_is(SURFACE_OVAL) ||
      job_surface_is(SURFACE_TORUS_TOP))
    return std::max({zr, zc, z2});
  const bool rounded = job_surface_is(SURFACE_SPHERE) || job_surface_is(SURFACE_CYLINDER) ||
                       job_surface_is(SURFACE_HORIZONTAL_CONE) ||
                       job_surface_is(SURFACE_VERTICAL_CONE) || job_surface_is(SURFACE_TORUS_SIDE) ||
                       job_surface_is(SURFACE_TORUS_TUBE);
  // Flat and rotary surfaces keep the retract height as it is.
  if (!rounded) return zr;
  if (!side) {
    // A hollow: the rapid goes no lower than where the tool stands or where it goes next, and
    // over a torus's middle no lower than the surface there.
    double height = std::max({zr, zc, z2});
    if (job_surface_is(SURFACE_TORUS_SIDE))
      height = std::max(height, sampled_surface_height(x1, y1, x2, y2) + clearance);
    return height;
  }
  // The top of the raised shape under the move. The torus and cylinder helpers measure from the
  // centre of the tube or cylinder, so its radius is taken off to bring the crest back to zt. A
  // move beside a cylinder gets a hugely negative height, which loses to zr at the end.
  double surface;
  if (job_surface_is(SURFACE_TORUS_SIDE) || job_surface_is(SURFACE_TORUS_TUBE))
    surface = torus_ring_height(job.surface_length_1, job.surface_length_2, zt, r, radius, x1, y1,
                                x2, y2) - r;
  else if (job_surface_is(SURFACE_CYLINDER))
    surface = cylinder_surface_height(job.surface_length_2, zt, radius, job.surface_choice, x1, y1,
                                      x2, y2) - radius;
  else if (job_surface_is(SURFACE_HORIZONTAL_CONE))
    surface = cone_surface_height(job.surface_length_2, zt, radius, job.surface_choice,
                                  job.surface_angle, x1, y1, zr, x2, y2, z2);
  else if (job_surface_is(SURFACE_VERTICAL_CONE))
    surface = cone_segment_height(job.surface_length_1, job.surface_length_2, zt, job.surface_angle,
                                  x1, y1, zr, x2, y2, z2);
  else
    surface = sphere_segment_height(x1, y1, x2, y2);
  return std::max(zr, surface + clearance);
}

double rotary_z_correction(double x, double y) {
  const JobSettings& job = g_job_settings;
  const double radius = job.surface_radius;
  if (job_surface_is(SURFACE_CONE_4TH_AXIS)) {
    double offset = 0.0;
    bool ok = true;
    // The result of the apex test is not used here, but a point on the apex still records its
    // refusal in g_surface_run.failure.
    cone_angle_at(x, y, &offset, &ok);
    return offset;
  }
  if (job_surface_is(SURFACE_SPHERE_4TH_AXIS)) {
    // Along the rotary axis the ball narrows (the coordinate that is not wrapped), so the cut
    // goes down with its surface.
    const double along = job.surface_side == 0 ? y : x;
    const double inside = radius * radius - along * along;
    // With radius 10, a point 6 along the axis lies 10 - 8 = 2 lower, so -2 is returned; past the
    // ball's end it is the full radius down.
    return -std::max(0.0, inside <= 0.0 ? radius : radius - std::sqrt(inside));
  }
  if (job_surface_is(SURFACE_LATHE_BALL_FRONT)) {
    const double d = std::hypot(x, y);
    return d < radius - 0.0001 ? -(radius - std::sqrt(radius * radius - d * d)) : radius;
  }
  return 0.0;
}

// Both the constants and the run state, with its failure text and pulled-point mark, go back to
// their defaults.
void reset_work_surface() {
  g_surface_constants = SurfaceConstants{};
  g_surface_run = SurfaceRunState{};
}
