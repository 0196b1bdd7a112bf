// A glyph outline walked through FreeType's own decomposition into straight segments, each
// curve in 64 chords: the letters' outline the text tests judge the program's cuts against.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

#include "tests/text/hershey_strokes.h"

namespace hershey_test {

// Pen state the four callbacks share through `user`: a segment runs from the pen (x, y) to the
// next point, then the pen moves there. The pen stays in outline units and only written points are
// placed: with scale 0.5 and ox 10, x = 4 gives 12. `out` must be set before the first segment.
struct OutlineWalk {
  double scale = 1, ox = 0, oy = 0;
  double x = 0, y = 0;
  std::vector<Segment>* out = nullptr;
  void to(double nx, double ny) {
    out->push_back({ox + x * scale, oy + y * scale, ox + nx * scale, oy + ny * scale});
    x = nx;
    y = ny;
  }
};

// Moves the pen without a segment, so separate contours are not joined; returning 0 lets
// FreeType's walk go on.
inline int walk_move(const FT_Vector* p, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  w->x = p->x;
  w->y = p->y;
  return 0;
}
inline int walk_line(const FT_Vector* p, void* user) {
  static_cast<OutlineWalk*>(user)->to(p->x, p->y);
  return 0;
}
inline int walk_conic(const FT_Vector* c, const FT_Vector* p, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  // Kept aside because `to` moves the pen with each chord.
  const double x0 = w->x, y0 = w->y;
  for (int k = 1; k <= 64; ++k) {
    const double t = k / 64.0, u = 1 - t;
    w->to(u * u * x0 + 2 * t * u * c->x + t * t * p->x, u * u * y0 + 2 * t * u * c->y + t * t * p->y);
  }
  return 0;
}
inline int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  const double x0 = w->x, y0 = w->y;
  // At k = 64, u is 0, so the last chord ends exactly on p.
  for (int k = 1; k <= 64; ++k) {
    const double t = k / 64.0, u = 1 - t;
    w->to(u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * p->x,
          u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * p->y);
  }
  return 0;
}

}  // namespace hershey_test
