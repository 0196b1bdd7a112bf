#include "import/hpgl_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/float2d.h"

namespace {

// The chord angle of HP-GL: 5 degrees unless given, and kept within what a plotter takes.
constexpr double DEFAULT_CHORD_DEG = 5, LEAST_CHORD_DEG = 0.5, LARGEST_CHORD_DEG = 180;
// No shape is split into more chords than this: a chord angle too fine for the drawing.
constexpr int MOST_CHORDS = 100000;

// The turn of RO, about the origin, as the plot is turned on the sheet.
void turn(const HpglReader* r, double x, double y, double* tx, double* ty) {
  switch (r->rotation) {
    case 90: *tx = -y, *ty = x; break;
    case 180: *tx = -x, *ty = -y; break;
    case 270: *tx = y, *ty = -x; break;
    default: *tx = x, *ty = y; break;
  }
}

// The angle between chords of an arc of the radius: given (an angle, or under CT1 the largest
// distance of a chord from the arc), else 5 degrees.
double chord_degrees(const HpglReader* r, double radius, double chord) {
  double angle = DEFAULT_CHORD_DEG;
  if (std::isfinite(chord) && chord != 0) {
    angle = std::fabs(chord);
    if (r->chord_deviation) angle = angle >= radius ? LARGEST_CHORD_DEG : 2 * std::acos(1 - angle / radius) / RADIANS_PER_DEGREE;
  }
  return std::clamp(angle, LEAST_CHORD_DEG, LARGEST_CHORD_DEG);
}

// The chords of the arc about (cx, cy) from the angle a0 through sweep (degrees): a point at
// each whole chord angle from the start, then the end; each queued with the pen down or not.
void queue_arc(HpglReader* r, double cx, double cy, double radius, double a0_deg, double sweep_deg, double chord,
               bool down) {
  const double step = chord_degrees(r, radius, chord);
  const double sign = sweep_deg < 0 ? -1 : 1;
  int chords = 0;
  for (double k = 1; k * step < std::fabs(sweep_deg) && chords < MOST_CHORDS; ++k, ++chords) {
    const double a = (a0_deg + sign * k * step) * RADIANS_PER_DEGREE;
    queue_move(r, cx + radius * std::cos(a), cy + radius * std::sin(a), down);
  }
  const double end = (a0_deg + sweep_deg) * RADIANS_PER_DEGREE;
  queue_move(r, cx + radius * std::cos(end), cy + radius * std::sin(end), down);
}

// After an edge drawn whatever the pen's state, the pen stands at (x, y) as it stood: lifted
// again where it was up.
void restore_pen(HpglReader* r, double x, double y) {
  if (!r->pen_down) queue_move(r, x, y, false);
}

}  // namespace

void queue_move(HpglReader* r, double x, double y, bool down) {
  const bool was_known = std::isfinite(r->last_x) && std::isfinite(r->last_y);
  r->lost = !std::isfinite(x) || !std::isfinite(y);
  // Lost by a number beyond range, or still where a command left it; known again.
  if (!r->lost || was_known) r->pen_lost_by.clear();
  r->last_x = x;
  r->last_y = y;
  HpglReader::Move move{x, y, down, r->lost, {}};
  if (r->lost) std::strncpy(move.by, r->pen_lost_by.c_str(), sizeof move.by - 1);
  if (r->polygon_mode) {
    r->polygon.push_back(move);
    return;
  }
  turn(r, x, y, &move.x, &move.y);
  r->queued.push_back(move);
}

void queue_dot(HpglReader* r) {
  queue_move(r, r->last_x, r->last_y, true);
  std::vector<HpglReader::Move>& moves = r->polygon_mode ? r->polygon : r->queued;
  moves.back().dot = true;
}

void queue_pen_select(HpglReader* r, int pen) {
  HpglReader::Move select{r->last_x, r->last_y, r->pen_down, false, {}};
  select.pen = pen;
  r->queued.push_back(select);
}

void lose_pen(HpglReader* r, const char* command) {
  r->last_x = r->last_y = std::nan("");
  r->pen_lost_by = command;
  queue_move(r, r->last_x, r->last_y, false);
}

void to_plotter(const HpglReader* r, double u, double v, bool relative, double* x, double* y) {
  if (relative) {
    *x = r->last_x + (r->scaled ? u * r->scale_x : u);
    *y = r->last_y + (r->scaled ? v * r->scale_y : v);
  } else if (r->scaled) {
    *x = r->origin_x + (u - r->min_x) * r->scale_x;
    *y = r->origin_y + (v - r->min_y) * r->scale_y;
  } else {
    *x = u;
    *y = v;
  }
}

void draw_arc_about(HpglReader* r, double cx, double cy, double sweep_deg, double chord) {
  const double x0 = r->last_x, y0 = r->last_y;
  const double radius = std::hypot(x0 - cx, y0 - cy);
  if (!std::isfinite(radius) || !std::isfinite(sweep_deg)) return queue_move(r, std::nan(""), std::nan(""), false);
  if (radius == 0) return;
  queue_arc(r, cx, cy, radius, std::atan2(y0 - cy, x0 - cx) / RADIANS_PER_DEGREE, sweep_deg, chord, r->pen_down);
}

void draw_arc_through(HpglReader* r, double xi, double yi, double xe, double ye, double chord) {
  const double x0 = r->last_x, y0 = r->last_y;
  // The centre: where the perpendicular bisectors of the two chords meet.
  const double ax = xi - x0, ay = yi - y0, bx = xe - x0, by = ye - y0;
  const double d = 2 * (ax * by - ay * bx);
  if (!std::isfinite(d) || std::fabs(d) < 1e-9 * (ax * ax + ay * ay + bx * bx + by * by)) {
    queue_move(r, xe, ye, r->pen_down);  // on one line: a line to the end
    return;
  }
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  const double cx = x0 + (by * a2 - ay * b2) / d, cy = y0 + (ax * b2 - bx * a2) / d;
  const double a0 = std::atan2(y0 - cy, x0 - cx) / RADIANS_PER_DEGREE;
  const auto ccw_from_start = [&](double x, double y) {
    const double a = std::fmod(std::atan2(y - cy, x - cx) / RADIANS_PER_DEGREE - a0 + 720, 360);
    return a;
  };
  const double to_end = ccw_from_start(xe, ye), to_middle = ccw_from_start(xi, yi);
  // The way round that passes the middle point.
  const double sweep = to_middle < to_end ? to_end : to_end - 360;
  queue_arc(r, cx, cy, std::hypot(x0 - cx, y0 - cy), a0, sweep, chord, r->pen_down);
}

void draw_circle(HpglReader* r, double radius, double chord) {
  const double cx = r->last_x, cy = r->last_y, size = std::fabs(radius);
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius) || size == 0) return;
  const double a0 = radius < 0 ? 180 : 0;
  queue_move(r, cx + size * std::cos(a0 * RADIANS_PER_DEGREE), cy + size * std::sin(a0 * RADIANS_PER_DEGREE), false);
  queue_arc(r, cx, cy, size, a0, 360, chord, true);
  queue_move(r, cx, cy, false);
}

void draw_rectangle_edges(HpglReader* r, double x, double y) {
  const double x0 = r->last_x, y0 = r->last_y;
  if (!std::isfinite(x0) || !std::isfinite(y0)) return;
  queue_move(r, x0, y, true);
  queue_move(r, x, y, true);
  queue_move(r, x, y0, true);
  queue_move(r, x0, y0, true);
  restore_pen(r, x0, y0);
}

void draw_wedge_edges(HpglReader* r, double radius, double start_deg, double sweep_deg, double chord) {
  const double cx = r->last_x, cy = r->last_y, size = std::fabs(radius);
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius + start_deg + sweep_deg) || size == 0) return;
  const double a0 = radius < 0 ? start_deg + 180 : start_deg;
  queue_move(r, cx + size * std::cos(a0 * RADIANS_PER_DEGREE), cy + size * std::sin(a0 * RADIANS_PER_DEGREE), true);
  queue_arc(r, cx, cy, size, a0, sweep_deg, chord, true);
  queue_move(r, cx, cy, true);
  restore_pen(r, cx, cy);
}

void take_polygon_mode(HpglReader* r, int mode) {
  if (mode == 0) {
    r->polygon.clear();
    r->polygon_start_x = r->last_x;
    r->polygon_start_y = r->last_y;
    r->polygon_mode = true;
    queue_move(r, r->last_x, r->last_y, false);
    return;
  }
  if (!r->polygon_mode) return;
  if (mode == 1) {
    queue_move(r, r->last_x, r->last_y, false);  // the next subpolygon starts
    return;
  }
  r->polygon_mode = false;
  r->last_x = r->polygon_start_x;
  r->last_y = r->polygon_start_y;
}

void draw_polygon_edges(HpglReader* r) {
  if (r->polygon_mode) return;
  const std::vector<HpglReader::Move> polygon = r->polygon;
  size_t first = 0;
  for (size_t k = 0; k <= polygon.size(); ++k) {
    // A subpolygon runs to the next move with the pen up, and is closed.
    if (k < polygon.size() && (k == first || polygon[k].down)) continue;
    bool edged = false;
    for (size_t j = first + 1; j < k; ++j) {
      if (j == first + 1) queue_move(r, polygon[first].x, polygon[first].y, false);
      queue_move(r, polygon[j].x, polygon[j].y, true);
      edged = true;
    }
    if (edged) queue_move(r, polygon[first].x, polygon[first].y, true);
    first = k;
  }
  lose_pen(r, "EP");
}
