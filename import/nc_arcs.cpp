// The arcs of the NC reader: arcs of G2 and G3 placed as the machine's interpreter places them
// (by I, J, K or by R, absolute or relative centres, several turns), refused where it refuses
// them, and written as arc items, or as points where the machine's path is no arc the items
// can hold (a projection of another plane, a spiral to an end off the circle).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "import/nc_reader_internal.h"

using std::numbers::pi;

namespace {

// The interpreter's arc tolerances, in the program's unit. A radius below the first is no arc;
// an end whose distance from the centre differs from the start's by more than the second and
// by more than ARC_RELATIVE_TOLERANCE of the radius, or by more than ARC_LARGEST_END_ERROR
// times the second, is refused; an R word may fall short of half the chord by the first.
constexpr double ARC_RADIUS_TOLERANCE_INCH = 0.00005;
constexpr double ARC_RADIUS_TOLERANCE_MM = 0.00127;
constexpr double ARC_END_TOLERANCE_INCH = 0.002 * M_SQRT2;
constexpr double ARC_END_TOLERANCE_MM = 0.02 * M_SQRT2;
constexpr double ARC_RELATIVE_TOLERANCE = 0.001;
constexpr double ARC_LARGEST_END_ERROR = 100;

// An arc's projection is given up beyond this many points: the tolerance is then not kept.
constexpr int NC_MAX_ARC_POINTS = 10000;

double radius_tolerance(const NcReaderState& s) {
  return s.program_in_inches ? ARC_RADIUS_TOLERANCE_INCH : ARC_RADIUS_TOLERANCE_MM;
}

// Why the interpreter refuses an arc from (u0, v0) to (u1, v1) about (cu, cv), in job units;
// empty when it runs it. It runs an end a little off the circle as a spiral to it.
std::string arc_refusal(const NcReaderState& s, double u0, double v0, double u1, double v1, double cu, double cv) {
  const double r1 = std::hypot(u0 - cu, v0 - cv) / s.unit_scale, r2 = std::hypot(u1 - cu, v1 - cv) / s.unit_scale;
  if (r1 < radius_tolerance(s) || r2 < radius_tolerance(s)) return "an arc of no radius";
  const double error = std::fabs(r2 - r1);
  const double tolerance = s.program_in_inches ? ARC_END_TOLERANCE_INCH : ARC_END_TOLERANCE_MM;
  if (error > ARC_LARGEST_END_ERROR * tolerance || (error > tolerance && error > ARC_RELATIVE_TOLERANCE * std::max(r1, r2))) {
    char text[160];
    std::snprintf(text, sizeof text, "the arc's end lies %.4g off its circle of radius %.4g, too far for the machine",
                  error, r1);
    return text;
  }
  return "";
}

// The centre of an arc the interpreter runs from (u0, v0) to (u1, v1) about (cu, cv): where
// the ends lie a little off one circle, the nearest centre from which both lie on one, so that
// the arc keeps its ends and departs from the machine's spiral by a fraction of the error
// (where that fraction passes the tolerance, the spiral is drawn in points instead).
void centre_through_ends(double u0, double v0, double u1, double v1, double* cu, double* cv) {
  const double du = u1 - u0, dv = v1 - v0, chord = std::hypot(du, dv);
  if (chord < 1e-12) return;
  const double mu = (u0 + u1) / 2, mv = (v0 + v1) / 2;
  const double nu = -dv / chord, nv = du / chord;  // along the chord's bisector
  const double t = (*cu - mu) * nu + (*cv - mv) * nv;
  *cu = mu + t * nu;
  *cv = mv + t * nv;
}

// The centre of an R-word arc from (u0, v0) to (u1, v1) in its plane: on the right of the
// chord for a clockwise arc of positive R (up to half a circle), on the left for a negative R.
// An R short of half the chord by the interpreter's tolerance makes a half circle. Empty, or
// why the interpreter refuses it.
std::string centre_from_radius(const NcReaderState& s, double u0, double v0, double u1, double v1, double radius,
                               bool clockwise, double* cu, double* cv) {
  const double du = u1 - u0, dv = v1 - v0;
  const double chord = std::hypot(du, dv);
  const double r = std::fabs(radius);
  if (chord < 1e-12) return "an R-word arc that ends where it starts";
  if (r / s.unit_scale < radius_tolerance(s)) return "an arc of no radius";
  if ((chord / 2 - r) / s.unit_scale > radius_tolerance(s)) return "the arc's radius is too small to reach its end";
  const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
  double side = clockwise ? -1.0 : 1.0;  // left of the travel for a counter-clockwise arc
  if (radius < 0) side = -side;
  *cu = (u0 + u1) / 2 - side * h * dv / chord;
  *cv = (v0 + v1) / 2 + side * h * du / chord;
  return "";
}

// A point of the arc's plane: (u, v) the plane's axes in the order whose turn G2 and G3 name
// (X, Y for G17; Z, X for G18; Y, Z for G19), w the axis across it.
struct PlanePoint {
  double u, v, w;
};

PlanePoint to_plane(int plane, double x, double y, double z) {
  if (plane == NC_PLANE_XY) return {x, y, z};
  return plane == NC_PLANE_XZ ? PlanePoint{z, x, y} : PlanePoint{y, z, x};
}

void from_plane(int plane, const PlanePoint& p, double* x, double* y) {
  *x = plane == NC_PLANE_XY ? p.u : plane == NC_PLANE_XZ ? p.v : p.w;
  *y = plane == NC_PLANE_XY ? p.v : plane == NC_PLANE_XZ ? p.w : p.u;
}

// The path of an arc about (cu, cv) in its plane as the machine runs it: from the start, the
// angle it turns through, and the radius, which changes evenly with the angle where the end
// lies a little off the circle.
struct ArcPath {
  PlanePoint p0, p1;
  double cu, cv, r0, r1, a0, sweep;  // sweep signed: positive counter-clockwise

  ArcPath(const NcReaderState& s, double centre_u, double centre_v)
      : p0(to_plane(s.plane, s.x, s.y, s.z)), p1(to_plane(s.plane, s.new_x, s.new_y, s.new_z)), cu(centre_u),
        cv(centre_v) {
    r0 = std::hypot(p0.u - cu, p0.v - cv);
    r1 = std::hypot(p1.u - cu, p1.v - cv);
    a0 = std::atan2(p0.v - cv, p0.u - cu);
    const double a1 = std::atan2(p1.v - cv, p1.u - cu);
    double turn = s.line_motion == '3' ? a1 - a0 : a0 - a1;
    while (turn <= 1e-12) turn += 2 * pi;  // the end on the start: a whole circle
    if (turn > 2 * pi) turn -= 2 * pi;
    if (s.turns > 1) turn += 2 * pi;  // further turns pass over the same points
    sweep = s.line_motion == '3' ? turn : -turn;
  }
  // The point at the fraction t of the path.
  PlanePoint at(double t) const {
    const double a = a0 + sweep * t, r = r0 + (r1 - r0) * t;
    return {cu + r * std::cos(a), cv + r * std::sin(a), p0.w + (p1.w - p0.w) * t};
  }
};

// An arc drawn as what the tool passes over in XY, in points within the tolerance of the
// machine's path: the projection of an arc of the XZ or YZ plane (a line where the arc stands
// upright over it), or an arc of the XY plane whose end lies off its circle by enough that no
// arc keeps to the machine's spiral.
int write_arc_points(ImportRun* run, const NcReaderState& s, double cu, double cv) {
  const ArcPath path(s, cu, cv);
  const double r = std::max(path.r0, path.r1);
  const double step = run->tolerance < r ? 2 * std::acos(1 - run->tolerance / r) : pi / 2;
  const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(path.sweep) / step), 1.0, double(NC_MAX_ARC_POINTS)));
  std::vector<float> xs, ys;
  for (int k = 0; k <= n; ++k) {
    double x, y;
    from_plane(s.plane, path.at(static_cast<double>(k) / n), &x, &y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!xs.empty() && xs.back() == fx && ys.back() == fy) continue;
    xs.push_back(fx);
    ys.push_back(fy);
  }
  run->writer.layer = 0;
  return write_temp_polyline(&run->writer, xs.data(), ys.data(), static_cast<int>(xs.size()));
}

// How far the machine's path about (cu, cv) strays from the circle about (u, v) through its
// start: what an arc item through both ends departs from it.
double departure_from_circle(const NcReaderState& s, double cu, double cv, double u, double v) {
  const ArcPath path(s, cu, cv);
  const double radius = std::hypot(path.p0.u - u, path.p0.v - v);
  double largest = 0;
  constexpr int SAMPLES = 32;
  for (int k = 1; k < SAMPLES; ++k) {
    const PlanePoint p = path.at(static_cast<double>(k) / SAMPLES);
    largest = std::max(largest, std::fabs(std::hypot(p.u - u, p.v - v) - radius));
  }
  return largest;
}


// The turns of an arc: its P word, a whole number of 1 or more. False with *why otherwise.
bool read_turns(const NcLineWords& line, NcReaderState* s, std::string* why) {
  double p = 1;
  s->turns = 1;
  if (!nc_word_value(line, 'P', &p)) return true;
  if (p != std::floor(p) || p < 1 || p > 1e6) {
    *why = "the P of an arc must be a whole number of turns, 1 or more";
    return false;
  }
  s->turns = static_cast<int>(p);
  return true;
}

}  // namespace

int write_nc_segment(ImportRun* run, const NcReaderState& s) {
  LinkRecord links[3] = {};
  links[0].point = {static_cast<float>(s.x), static_cast<float>(s.y)};
  if (s.line_motion < '2') {
    if (s.new_x == s.x && s.new_y == s.y) return 0;
    links[1].point = {static_cast<float>(s.new_x), static_cast<float>(s.new_y)};
    links[0].code = LINK_RIGID_LINE;
    run->writer.layer = 0;
    return write_temp_item(&run->writer, links, ITEM_POLYLINE);
  }
  // An arc of more turns than one: its first whole turn, then the arc to its end. Further
  // turns pass over the same circle.
  const bool whole_turn_first = s.turns > 1 && (s.new_x != s.x || s.new_y != s.y);
  int n = 0;
  if (whole_turn_first) links[++n].point = links[0].point;
  links[n + 1].point = {static_cast<float>(s.new_x), static_cast<float>(s.new_y)};
  const float r = static_cast<float>(std::hypot(s.x - s.centre_x, s.y - s.centre_y));
  for (int k = 0; k <= n; ++k) {
    links[k].code = r;
    links[k].centre = {static_cast<float>(s.centre_x), static_cast<float>(s.centre_y)};
    if (s.line_motion == '2') links[k].link_flags |= LINK_CLOCKWISE;
    arc_angles_from_points(&links[k]);
  }
  run->writer.layer = 0;
  return write_temp_links(&run->writer, links, n + 1, ITEM_POLYLINE);
}

int write_arc_cut(ImportRun* run, NcReaderState* s, const NcLineWords& line, const ArcWords& arc, std::string* why) {
  if (!read_turns(line, s, why)) return 0;
  const bool absolute_centres = s->centres_absolute >= 0 ? s->centres_absolute == 1
                                                         : (run->flags & IMPORT_ABSOLUTE_CENTRES) != 0 && !s->incremental;
  const PlanePoint start = to_plane(s->plane, s->x, s->y, s->z);
  const PlanePoint end = to_plane(s->plane, s->new_x, s->new_y, s->new_z);
  // The centre in the plane's axes: I, J for XY; K, I for XZ; J, K for YZ.
  double cu = s->plane == NC_PLANE_XY ? arc.i : s->plane == NC_PLANE_XZ ? arc.k : arc.j;
  double cv = s->plane == NC_PLANE_XY ? arc.j : s->plane == NC_PLANE_XZ ? arc.i : arc.k;
  if (absolute_centres && !arc.by_radius) {
    // Absolute centres are program points: where the offsets put them, where the drawing knows
    // those.
    const int axis_u = s->plane == NC_PLANE_XY ? NC_X : s->plane == NC_PLANE_XZ ? NC_Z : NC_Y;
    const int axis_v = s->plane == NC_PLANE_XY ? NC_Y : s->plane == NC_PLANE_XZ ? NC_X : NC_Z;
    for (const int axis : {axis_u, axis_v}) {
      const std::string frame = frame_unknown(*s, axis);
      if (frame.empty()) continue;
      *why = "an arc about a centre " + frame + ", which the drawing does not know";
      return 0;
    }
    cu += axis_offset(*s, axis_u);
    cv += axis_offset(*s, axis_v);
  } else {
    cu += start.u;
    cv += start.v;
  }
  if (arc.by_radius)
    *why = centre_from_radius(*s, start.u, start.v, end.u, end.v, arc.radius, s->line_motion == '2', &cu, &cv);
  else *why = arc_refusal(*s, start.u, start.v, end.u, end.v, cu, cv);
  if (!why->empty()) return 0;
  if (s->compensation) ++run->compensated_cuts;
  if (s->plane != NC_PLANE_XY) return write_arc_points(run, *s, cu, cv);
  double u = cu, v = cv;
  centre_through_ends(start.u, start.v, end.u, end.v, &u, &v);
  if (departure_from_circle(*s, cu, cv, u, v) > run->tolerance) return write_arc_points(run, *s, cu, cv);
  s->centre_x = u;
  s->centre_y = v;
  return write_nc_segment(run, *s);
}
