// Outlines of the sweeps' items, millimetres from the item's place, as the user draws them: lines
// and arcs about their own centres.
#pragma once

#include <cmath>
#include <vector>

#include "tests/cam/cam_item_builder.h"
#include "tests/cam/outline_judge.h"
#include "tests/support/pi.h"

namespace outline_shapes {

// An outline node of a shape, millimetres from its place: the link that leaves it is a line, or
// an arc about (cx, cy).
struct ShapeNode {
  double x, y;
  bool arc = false;
  double cx = 0, cy = 0;
  bool ccw = true;
};

inline std::vector<ShapeNode> stadium() {
  const double L = 20, R = 10.66;
  return {{0, -R}, {L, -R, true, L, 0}, {L, R}, {0, R, true, 0, 0}, {0, -R}};
}

inline std::vector<ShapeNode> rounded_rectangle() {
  const double W = 44, H = 26, F = 6;
  return {{F, 0},     {W - F, 0, true, W - F, F}, {W, F},     {W, H - F, true, W - F, H - F},
          {W - F, H}, {F, H, true, F, H - F},     {0, H - F}, {0, F, true, F, F},
          {F, 0}};
}

// Five tips, each between a near half circle bulging out and a flatter arc bulging in.
inline std::vector<ShapeNode> star() {
  std::vector<ShapeNode> nodes;
  const double OUTER = 20, INNER = 9;
  auto arc_between = [](double ax, double ay, double bx, double by, double share, bool ccw) {
    const double c = std::hypot(bx - ax, by - ay), r = share * c;
    const double h = std::sqrt(r * r - c * c / 4), nx = -(by - ay) / c, ny = (bx - ax) / c;
    const double side = ccw ? 1 : -1;
    return ShapeNode{ax, ay, true, (ax + bx) / 2 + side * h * nx, (ay + by) / 2 + side * h * ny, ccw};
  };
  for (int k = 0; k < 5; ++k) {
    const double tip = PI / 2 + k * 2 * PI / 5, inner = tip + PI / 5, next = tip + 2 * PI / 5;
    const double tx = OUTER * std::cos(tip), ty = OUTER * std::sin(tip);
    const double ix = INNER * std::cos(inner), iy = INNER * std::sin(inner);
    const double nx = OUTER * std::cos(next), ny = OUTER * std::sin(next);
    nodes.push_back(arc_between(tx, ty, ix, iy, 0.51, true));
    nodes.push_back(arc_between(ix, iy, nx, ny, 0.8, false));
  }
  nodes.push_back(nodes.front());
  nodes.back().arc = false;
  return nodes;
}

inline std::vector<outline_judge::Piece> pieces_of(const std::vector<ShapeNode>& nodes) {
  std::vector<outline_judge::Piece> out;
  for (size_t k = 0; k + 1 < nodes.size(); ++k) {
    const ShapeNode& a = nodes[k];
    const ShapeNode& b = nodes[k + 1];
    out.push_back(a.arc ? outline_judge::arc_piece(a.x, a.y, b.x, b.y, a.cx, a.cy, a.ccw)
                        : outline_judge::line_piece(a.x, a.y, b.x, b.y));
  }
  return out;
}

// Four arcs, each tangent to the next: two of radius 30 along the long sides, two of radius 8 at
// the ends, centred on the origin (44 x 26 mm).
inline std::vector<ShapeNode> oval() {
  const double R = 30, r = 8, hx = 14;
  const double yc = std::sqrt((R - r) * (R - r) - hx * hx);
  const double ux = hx / (R - r), uy = yc / (R - r);
  const double tx = hx + r * ux, ty = r * uy;  // where an end meets a side
  return {{hx + r, 0, true, hx, 0},  {tx, ty, true, 0, -yc}, {-tx, ty, true, -hx, 0},
          {-tx, -ty, true, 0, yc}, {tx, -ty, true, hx, 0}, {hx + r, 0}};
}

// The shape's nodes as a test item's, placed by `at_x` and `at_y` (millimetres from the place to
// the job's units) and `units` (a length in millimetres to the job's units).
template <typename AtX, typename AtY, typename Units>
std::vector<CamNode> cam_nodes_of(const std::vector<ShapeNode>& nodes, AtX at_x, AtY at_y,
                                  Units units) {
  std::vector<CamNode> cam;
  for (const ShapeNode& n : nodes) {
    CamNode k{at_x(n.x), at_y(n.y)};
    if (n.arc) {
      k.code = static_cast<float>(units(std::hypot(n.x - n.cx, n.y - n.cy)));
      k.centre = {at_x(n.cx), at_y(n.cy)};
      k.link_flags = n.ccw ? 0 : LINK_CLOCKWISE;
    }
    cam.push_back(k);
  }
  return cam;
}

}  // namespace outline_shapes
