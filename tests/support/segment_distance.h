// The distance from a point to a straight segment, for tests that judge where a read-back cut
// lies against the outline it follows.
#pragma once

#include <algorithm>
#include <cmath>

inline double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}
