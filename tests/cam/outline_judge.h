// A drawing's outline in double precision, and what a program's cuts do to it, judged from outside
// the program: how far the tool's disc comes into the material beside the outline (a gouge), and
// how far from the wall the disc stays where it could have reached it (a wall left proud). The
// outline is given as the drawing means it (lines and arcs about their true centres), the cuts as
// a reader of the program ran them; both in millimetres.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace outline_judge {

// A line from a to b, or an arc from a to b about (cx, cy), counter-clockwise when ccw.
struct Piece {
  bool arc = false;
  double ax = 0, ay = 0, bx = 0, by = 0;
  double cx = 0, cy = 0, r = 0;
  bool ccw = true;
  double turn = 0;  // of an arc: the angle it turns from its start to its end, 0 .. 2 pi
};

inline Piece line_piece(double ax, double ay, double bx, double by) {
  return Piece{false, ax, ay, bx, by};
}
// An arc whose start lies on its end is a whole turn.
inline Piece arc_piece(double ax, double ay, double bx, double by, double cx, double cy, bool ccw) {
  const double a0 = std::atan2(ay - cy, ax - cx), a1 = std::atan2(by - cy, bx - cx);
  double turn = ccw ? a1 - a0 : a0 - a1;
  while (turn <= 1e-12) turn += 2 * M_PI;
  return Piece{true, ax, ay, bx, by, cx, cy, std::hypot(ax - cx, ay - cy), ccw, turn};
}

inline double arc_turn(const Piece& p) { return p.turn; }

// Whether the direction from the arc's centre to (x, y) lies within the arc, told by sides.
inline bool within_arc(const Piece& p, double x, double y) {
  // Counter-clockwise from u to w.
  const double ux = p.ccw ? p.ax - p.cx : p.bx - p.cx, uy = p.ccw ? p.ay - p.cy : p.by - p.cy;
  const double wx = p.ccw ? p.bx - p.cx : p.ax - p.cx, wy = p.ccw ? p.by - p.cy : p.ay - p.cy;
  const double vx = x - p.cx, vy = y - p.cy;
  const bool after_u = ux * vy - uy * vx >= 0, before_w = vx * wy - vy * wx >= 0;
  return p.turn <= M_PI ? after_u && before_w : after_u || before_w;
}

inline double length_of(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

inline double distance_to(const Piece& p, double x, double y) {
  if (p.arc) {
    if (within_arc(p, x, y)) return std::fabs(length_of(x - p.cx, y - p.cy) - p.r);
    return std::min(length_of(x - p.ax, y - p.ay), length_of(x - p.bx, y - p.by));
  }
  const double dx = p.bx - p.ax, dy = p.by - p.ay, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((x - p.ax) * dx + (y - p.ay) * dy) / l2, 0.0, 1.0) : 0.0;
  return length_of(x - p.ax - t * dx, y - p.ay - t * dy);
}

// The length of a piece, and its point at `along` from its start (0 .. length).
inline double piece_length(const Piece& p) {
  return p.arc ? arc_turn(p) * p.r : std::hypot(p.bx - p.ax, p.by - p.ay);
}
inline std::pair<double, double> point_at(const Piece& p, double along) {
  const double length = piece_length(p);
  if (!(length > 0) || along >= length) return {p.bx, p.by};
  const double t = along / length;
  if (!p.arc) return {p.ax + (p.bx - p.ax) * t, p.ay + (p.by - p.ay) * t};
  const double a = std::atan2(p.ay - p.cy, p.ax - p.cx) + (p.ccw ? 1 : -1) * arc_turn(p) * t;
  return {p.cx + p.r * std::cos(a), p.cy + p.r * std::sin(a)};
}

// Points along the piece no further than `step` apart, both ends included.
inline std::vector<std::pair<double, double>> points_along(const Piece& p, double step) {
  std::vector<std::pair<double, double>> out;
  const double turn = p.arc ? arc_turn(p) : 0.0;
  const double length = p.arc ? turn * p.r : std::hypot(p.bx - p.ax, p.by - p.ay);
  const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
  const double a0 = std::atan2(p.ay - p.cy, p.ax - p.cx);
  for (int k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    if (k == n) {
      out.push_back({p.bx, p.by});
    } else if (p.arc) {
      const double a = a0 + (p.ccw ? 1 : -1) * turn * t;
      out.push_back({p.cx + p.r * std::cos(a), p.cy + p.r * std::sin(a)});
    } else {
      out.push_back({p.ax + (p.bx - p.ax) * t, p.ay + (p.by - p.ay) * t});
    }
  }
  return out;
}

// The box of a piece (an arc's whole circle: a little wide, never narrow).
inline void piece_box(const Piece& p, double* x0, double* y0, double* x1, double* y1) {
  if (p.arc) {
    *x0 = p.cx - p.r, *y0 = p.cy - p.r, *x1 = p.cx + p.r, *y1 = p.cy + p.r;
  } else {
    *x0 = std::min(p.ax, p.bx), *y0 = std::min(p.ay, p.by);
    *x1 = std::max(p.ax, p.bx), *y1 = std::max(p.ay, p.by);
  }
}

// Items filed by the square cells of a grid their boxes touch; the cells are laid out over the
// items' box at the first look-up.
template <typename T>
class Grid {
 public:
  explicit Grid(double cell) : cell_(cell) {}
  void add(const T& item, double x0, double y0, double x1, double y1) {
    items_.push_back(item);
    boxes_.push_back({x0, y0, x1, y1});
    cells_.clear();
  }
  // Calls `visit` with every item filed in a cell within `reach` of (x, y) (some twice).
  template <typename F>
  void near(double x, double y, double reach, F visit) const {
    if (items_.empty()) return;
    if (cells_.empty()) lay_out();
    const int64_t i0 = std::max<int64_t>(index(x - reach, low_x_), 0);
    const int64_t i1 = std::min<int64_t>(index(x + reach, low_x_), columns_ - 1);
    const int64_t j0 = std::max<int64_t>(index(y - reach, low_y_), 0);
    const int64_t j1 = std::min<int64_t>(index(y + reach, low_y_), rows_ - 1);
    for (int64_t j = j0; j <= j1; ++j)
      for (int64_t i = i0; i <= i1; ++i)
        for (int32_t k : cells_[static_cast<size_t>(j * columns_ + i)]) visit(items_[k]);
  }

 private:
  struct Box {
    double x0, y0, x1, y1;
  };
  int64_t index(double v, double low) const { return static_cast<int64_t>(std::floor((v - low) / cell_)); }
  void lay_out() const {
    low_x_ = low_y_ = 1e300;
    double high_x = -1e300, high_y = -1e300;
    for (const Box& b : boxes_) {
      low_x_ = std::min(low_x_, b.x0), low_y_ = std::min(low_y_, b.y0);
      high_x = std::max(high_x, b.x1), high_y = std::max(high_y, b.y1);
    }
    // A cut far astray makes the box large: the cells grow so that there are not too many.
    for (;;) {
      columns_ = index(high_x, low_x_) + 1;
      rows_ = index(high_y, low_y_) + 1;
      if (static_cast<double>(columns_) * static_cast<double>(rows_) <= GRID_MOST_CELLS) break;
      cell_ *= 2;
    }
    cells_.assign(static_cast<size_t>(columns_ * rows_), {});
    for (size_t k = 0; k < boxes_.size(); ++k)
      for (int64_t j = index(boxes_[k].y0, low_y_); j <= index(boxes_[k].y1, low_y_); ++j)
        for (int64_t i = index(boxes_[k].x0, low_x_); i <= index(boxes_[k].x1, low_x_); ++i)
          cells_[static_cast<size_t>(j * columns_ + i)].push_back(static_cast<int32_t>(k));
  }
  static constexpr double GRID_MOST_CELLS = 4e6;
  mutable double cell_;
  std::vector<T> items_;
  std::vector<Box> boxes_;
  mutable double low_x_ = 0, low_y_ = 0;
  mutable int64_t columns_ = 0, rows_ = 0;
  mutable std::vector<std::vector<int32_t>> cells_;
};

// Closed loops of pieces: the distance to them, and which side of them a point lies on (even-odd,
// so that a pocket's wall and its islands together bound the pocket).
class Outline {
 public:
  explicit Outline(const std::vector<Piece>& pieces) : pieces_(pieces), grid_(1.0) {
    for (size_t k = 0; k < pieces_.size(); ++k) {
      double x0, y0, x1, y1;
      piece_box(pieces_[k], &x0, &y0, &x1, &y1);
      grid_.add(pieces_[k], x0, y0, x1, y1);
      for (int64_t row = band(y0); row <= band(y1); ++row) bands_[row].push_back(k);
    }
  }
  const std::vector<Piece>& pieces() const { return pieces_; }
  // The distance to the outline, or `reach` when it is further.
  double distance(double x, double y, double reach) const {
    double best = reach;
    grid_.near(x, y, reach, [&](const Piece& p) { best = std::min(best, distance_to(p, x, y)); });
    return best;
  }
  // Even-odd: inside the loops (inside a pocket's wall and outside its islands).
  bool inside(double x, double y) const {
    const auto found = bands_.find(band(y));
    if (found == bands_.end()) return false;
    int crossings = 0;
    for (const size_t k : found->second) crossings += ray_crossings(pieces_[k], x, y);
    return crossings % 2 == 1;
  }

 private:
  // Crossings of the ray from (x, y) towards +X with the piece. Each stretch counts where it
  // passes the ray's height from below to above or back, an end on the ray counted with the
  // stretch above it, so that a ray through a node counts the node once.
  static int ray_crossings(const Piece& p, double x, double y) {
    if (!p.arc) return stretch_crosses(p.ax, p.ay, p.bx, p.by, x, y) ? 1 : 0;
    // An arc in stretches that run one way in Y: between its ends and its circle's top and
    // bottom that it passes.
    std::vector<double> turns = {0};
    const double a0 = std::atan2(p.ay - p.cy, p.ax - p.cx);
    for (const double extreme : {M_PI / 2, -M_PI / 2}) {
      double t = p.ccw ? extreme - a0 : a0 - extreme;
      while (t < 0) t += 2 * M_PI;
      while (t >= 2 * M_PI) t -= 2 * M_PI;
      if (t > 0 && t < p.turn) turns.push_back(t);
    }
    turns.push_back(p.turn);
    std::sort(turns.begin(), turns.end());
    int n = 0;
    const double way = p.ccw ? 1 : -1;
    for (size_t k = 0; k + 1 < turns.size(); ++k) {
      const double s = a0 + way * turns[k], e = a0 + way * turns[k + 1];
      const double sy = k == 0 ? p.ay : p.cy + p.r * std::sin(s);
      const double ey = k + 2 == turns.size() ? p.by : p.cy + p.r * std::sin(e);
      if ((sy > y) == (ey > y)) continue;
      // The stretch lies on one side of the circle's upright diameter.
      const double side = std::cos((s + e) / 2) >= 0 ? 1 : -1;
      const double dy = y - p.cy;
      const double at = p.cx + side * std::sqrt(std::max(p.r * p.r - dy * dy, 0.0));
      if (at > x) ++n;
    }
    return n;
  }
  static bool stretch_crosses(double ax, double ay, double bx, double by, double x, double y) {
    if ((ay > y) == (by > y)) return false;
    return ax + (y - ay) * (bx - ax) / (by - ay) > x;
  }
  static int64_t band(double y) { return static_cast<int64_t>(std::floor(y)); }
  std::vector<Piece> pieces_;
  Grid<Piece> grid_;
  std::unordered_map<int64_t, std::vector<size_t>> bands_;  // the pieces each 1 mm band of Y meets
};

// One cut of the tool's centre, a line or an arc (a Piece), with the tool's radius and its depth.
struct Cut {
  Piece path;
  double radius = 0;
  double z = 0;  // the deeper end
};

struct Verdict {
  double gouge = -1e300;  // the most the disc came into the material beyond the outline
  double gouge_x = 0, gouge_y = 0;
  double proud = -1e300;  // the most the wall stayed further than the disc where it could reach
  double proud_x = 0, proud_y = 0;
  int cuts = 0;           // cuts below the surface judged
};

// Steps along the cuts and along the outline: the read back is judged to a few hundred-thousandths
// of a millimetre, far below what is asked of it.
constexpr double CUT_STEP = 0.02;
constexpr double WALL_STEP = 0.1;

// The deepest cuts, filed by place; *widest the widest tool among them.
inline Grid<Cut> deepest_cuts(const std::vector<Cut>& cuts, double* widest) {
  double deepest = 0;
  for (const Cut& c : cuts) deepest = std::min(deepest, c.z);
  Grid<Cut> deep(1.0);
  *widest = 0;
  for (const Cut& c : cuts) {
    if (c.z > deepest + 1e-3) continue;
    *widest = std::max(*widest, c.radius);
    double x0, y0, x1, y1;
    piece_box(c.path, &x0, &y0, &x1, &y1);
    deep.add(c, x0, y0, x1, y1);
  }
  return deep;
}

// How far the wall at (x, y) stays beyond the reach of the deepest cuts' discs.
inline double room_left(const Grid<Cut>& deep, double widest, double x, double y) {
  double left = 1e300;
  deep.near(x, y, widest + 1.0, [&](const Cut& c) {
    left = std::min(left, distance_to(c.path, x, y) - c.radius);
  });
  return left;
}

// The cuts against the outline: the material lies where `material_inside` says (inside the
// loops for a contour cut round the outside, outside them for a pocket). A wall point counts for
// the proud side only where a disc of the finishing radius `wall_radius` fits there on the free
// side; the deepest cuts must reach it.
// A wall radius of 0 judges the cuts' gouges alone (points along arcs cut as chords, which run
// inside the arc between them).
inline Verdict judge_cuts(const Outline& outline, bool material_inside, const std::vector<Cut>& cuts,
                          double wall_radius) {
  Verdict v;
  for (const Cut& c : cuts) {
    ++v.cuts;
    const double reach = c.radius + 1.0;
    // A cut that stays out of reach of the outline stays on the side it starts on; where the
    // disc is clear of it by some way, the next point that could touch it is as far on.
    bool free = outline.inside(c.path.ax, c.path.ay) != material_inside;
    const double length = piece_length(c.path);
    for (double along = 0;; ) {
      const auto [x, y] = point_at(c.path, along);
      const double d = outline.distance(x, y, reach);
      if (d < reach) free = outline.inside(x, y) != material_inside;
      const double into = c.radius - (free ? d : -d);
      if (into > v.gouge) v.gouge = into, v.gouge_x = x, v.gouge_y = y;
      if (along >= length) break;
      along = std::min(length, along + std::max(CUT_STEP, free ? -into : 0.0));
    }
  }
  if (!(wall_radius > 0)) return v;
  double widest = 0;
  const Grid<Cut> deep = deepest_cuts(cuts, &widest);
  const double fits = wall_radius * (1 - 1e-6) - 1e-5;
  for (const Piece& p : outline.pieces()) {
    for (const auto& [x, y] : points_along(p, WALL_STEP)) {
      // The wall's normal here, both ways; the disc that touches the wall on the free side.
      double nx, ny;
      if (p.arc) {
        const double d = std::hypot(x - p.cx, y - p.cy);
        nx = (x - p.cx) / d, ny = (y - p.cy) / d;
      } else {
        const double l = std::hypot(p.bx - p.ax, p.by - p.ay);
        nx = -(p.by - p.ay) / l, ny = (p.bx - p.ax) / l;
      }
      for (const double side : {1.0, -1.0}) {
        const double cx = x + side * nx * wall_radius, cy = y + side * ny * wall_radius;
        if (outline.inside(cx, cy) == material_inside) continue;
        if (outline.distance(cx, cy, wall_radius) < fits) continue;
        const double proud = room_left(deep, widest, x, y);
        if (proud > v.proud) v.proud = proud, v.proud_x = x, v.proud_y = y;
      }
    }
  }
  return v;
}

// Cuts along the outline itself (a centre-line cut): how far a cut strays from the outline
// (`gouge`), and, with `walls`, how far the outline lies from the deepest cuts (`proud`).
inline Verdict judge_line(const Outline& outline, const std::vector<Cut>& cuts, bool walls) {
  Verdict v;
  for (const Cut& c : cuts) {
    ++v.cuts;
    const double length = piece_length(c.path);
    for (double along = 0;; along = std::min(length, along + CUT_STEP)) {
      const auto [x, y] = point_at(c.path, along);
      const double off = outline.distance(x, y, 10.0);
      if (off > v.gouge) v.gouge = off, v.gouge_x = x, v.gouge_y = y;
      if (along >= length) break;
    }
  }
  if (!walls) return v;
  std::vector<Cut> centres = cuts;
  for (Cut& c : centres) c.radius = 0;
  double widest = 0;
  const Grid<Cut> deep = deepest_cuts(centres, &widest);
  for (const Piece& p : outline.pieces())
    for (const auto& [x, y] : points_along(p, WALL_STEP)) {
      const double proud = room_left(deep, widest, x, y);
      if (proud > v.proud) v.proud = proud, v.proud_x = x, v.proud_y = y;
    }
  return v;
}

}  // namespace outline_judge
