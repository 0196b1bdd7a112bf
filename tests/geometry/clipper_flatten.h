// Drawing items handed to the outside polygon clipper that the offset tests and the offset
// benchmark measure the contour offset engine against: the clipper works on integer polygons,
// so arcs become chords and coordinates are scaled. And the distance from a point to a link,
// by which both judge how near a result lies to the exact offset.
#pragma once

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

#include "geometry/drawing_item.h"

// Drawing units times this are the clipper's integer coordinates: rounding moves a vertex by
// at most 0.71 / CLIPPER_SCALE.
constexpr double CLIPPER_SCALE = 1e6;

// The item's contour as a clipper polygon, its arcs flattened into chords whose sagitta is at
// most `sagitta`.
inline ClipperLib::Path flatten_for_clipper(const DrawingItem* item, double sagitta) {
  ClipperLib::Path path;
  const LinkRecord* r = item_nodes(item);
  auto add = [&path](double x, double y) {
    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(x * CLIPPER_SCALE)),
                      static_cast<ClipperLib::cInt>(std::llround(y * CLIPPER_SCALE)));
  };
  for (int i = 0; i < item_link_count(item); ++i) {
    add(r[i].point.x, r[i].point.y);
    if (!code_is_arc(r[i].code)) continue;
    const double radius = r[i].code;
    const double sweep = r[i].sweep;
    const double step = 2.0 * std::acos(std::fmax(1.0 - sagitta / radius, -1.0));
    const int parts = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    const bool clockwise = (r[i].link_flags & LINK_CLOCKWISE) != 0;
    const double start = clockwise ? r[i].start_angle + sweep : r[i].start_angle;
    for (int k = 1; k < parts; ++k) {
      const double a = start + (clockwise ? -1.0 : 1.0) * sweep * k / parts;
      add(r[i].centre.x + radius * std::cos(a), r[i].centre.y + radius * std::sin(a));
    }
  }
  return path;
}

// Net area of the clipper's round-join offset by delta (positive outward) of the item flattened
// at `sagitta`.
inline double oracle_offset_area(const DrawingItem* item, double delta, double sagitta) {
  ClipperLib::ClipperOffset offsetter(2.0, sagitta * CLIPPER_SCALE);
  offsetter.AddPath(flatten_for_clipper(item, sagitta), ClipperLib::jtRound,
                    ClipperLib::etClosedPolygon);
  ClipperLib::Paths solution;
  offsetter.Execute(solution, delta * CLIPPER_SCALE);
  double area = 0.0;
  for (const ClipperLib::Path& p : solution) area += ClipperLib::Area(p);
  return area / (CLIPPER_SCALE * CLIPPER_SCALE);
}

// Distance from (x, y) to the link: to its arc or segment where the point lies across it,
// else to the nearer end.
inline double distance_to_link(double x, double y, const LinkRecord* r) {
  const double ax = r[0].point.x, ay = r[0].point.y;
  const double bx = r[1].point.x, by = r[1].point.y;
  const double to_ends = std::min(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by));
  if (code_is_arc(r->code)) {
    const double cx = r->centre.x, cy = r->centre.y;
    double a = std::atan2(y - cy, x - cx) - r->start_angle;
    a = std::fmod(a, ANGLE_TWO_PI);
    if (a < 0.0) a += ANGLE_TWO_PI;
    if (a > r->sweep) return to_ends;
    return std::fabs(std::hypot(x - cx, y - cy) - r->code);
  }
  const double vx = bx - ax, vy = by - ay;
  const double squared = vx * vx + vy * vy;
  if (squared <= 0.0) return to_ends;
  const double t = ((x - ax) * vx + (y - ay) * vy) / squared;
  if (t <= 0.0 || t >= 1.0) return to_ends;
  return std::fabs((x - ax) * vy - (y - ay) * vx) / std::sqrt(squared);
}
