// Judges of a cut of several rings about an outline, read back from its program by the machine's
// interpreter (rs274's moves, in millimetres): where each ring of a tool stands, the centre each
// arc of a ring is cut about, and how far the tool's disc comes past the outline of another item.
// An outline is given as the job holds it: lines and arcs about the centres the file keeps, in
// millimetres.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/cam/outline_judge.h"
#include "tests/support/rs274_cuts.h"

namespace ring_judge {

using outline_judge::Piece;
using rs274_cuts::Move;

// An outline as the job holds it. Far from the origin an arc's ends and centre are held in single
// precision, and the held centre lies off the bisector of the held ends: an arc through both ends
// has its centre on that bisector, up to twice as far from the held one. Two arcs drawn tangent
// meet there at a hair's angle, which the engine closes by moving a centre onto the line through
// the joint and the other's centre, by up to twice the radius times the angle. `skew` is what
// an arc's centre may lack for both.
struct HeldOutline {
  std::vector<Piece> pieces;
  std::vector<double> skew;  // per piece
};

// The direction a piece runs at its start (at_end false) or its end.
inline void piece_direction(const Piece& p, bool at_end, double* dx, double* dy) {
  if (!p.arc) {
    *dx = p.bx - p.ax, *dy = p.by - p.ay;
    return;
  }
  const double rx = (at_end ? p.bx : p.ax) - p.cx, ry = (at_end ? p.by : p.ay) - p.cy;
  *dx = p.ccw ? -ry : ry, *dy = p.ccw ? rx : -rx;
}

inline HeldOutline held_outline(const std::vector<Piece>& pieces) {
  // Joints the engine makes tangent turn by less than this.
  constexpr double NEAR_TANGENT = 3e-4;
  HeldOutline o{pieces, {}};
  for (const Piece& p : pieces) {
    double skew = 0;
    const double dx = p.bx - p.ax, dy = p.by - p.ay, chord = std::hypot(dx, dy);
    if (p.arc && chord > 0)
      skew = 2 * std::fabs((p.cx - (p.ax + p.bx) / 2) * dx + (p.cy - (p.ay + p.by) / 2) * dy) / chord;
    o.skew.push_back(skew);
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    for (size_t n = 0; n < pieces.size(); ++n) {
      const Piece &a = pieces[k], &b = pieces[n];
      if (!a.arc || !b.arc || a.bx != b.ax || a.by != b.ay) continue;
      double ax, ay, bx, by;
      piece_direction(a, true, &ax, &ay);
      piece_direction(b, false, &bx, &by);
      const double turn = std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
      if (turn >= NEAR_TANGENT) continue;
      o.skew[k] += 2 * a.r * turn;
      o.skew[n] += 2 * b.r * turn;
    }
  }
  return o;
}

// The distance from a point to the outline (every piece looked at: outlines of a few hundred
// pieces at most).
inline double distance_to(const HeldOutline& o, double x, double y) {
  double best = 1e300;
  for (const Piece& p : o.pieces) best = std::min(best, outline_judge::distance_to(p, x, y));
  return best;
}

// A cut below the surface that moves in XY.
inline bool is_cut(const Move& m) {
  if (m.traverse || std::min(m.z0, m.z1) >= -1e-6) return false;
  return m.arc || std::hypot(m.x1 - m.x0, m.y1 - m.y0) > 1e-7;
}

inline Piece path_of(const Move& m) {
  return m.arc ? outline_judge::arc_piece(m.x0, m.y0, m.x1, m.y1, m.cx, m.cy, m.turns > 0)
               : outline_judge::line_piece(m.x0, m.y0, m.x1, m.y1);
}

// Where the rings of one tool stand: the first `first` from the outline, each next `step`
// further. Where `narrower`, a step may be narrower down to `lowest`, as a pocket narrows its
// steps above half the tool so that no material stands between two rings. At most `count` rings
// (0: as many as the area holds); every one of them is cut where `all`, the first one at least
// where `first_cut`.
struct RingRule {
  int tool = 0;
  double first = 0, step = 0, lowest = 0;
  bool narrower = false;
  int count = 0;
  bool all = false, first_cut = false;
};

// Where a ring may stand.
inline bool ring_allowed(const RingRule& r, double level, double tolerance) {
  if (level < r.first - tolerance) return false;
  if (!r.narrower) {
    const double k = std::round((level - r.first) / r.step);
    return (r.count == 0 || k < r.count) && std::fabs(level - r.first - k * r.step) <= tolerance;
  }
  for (int k = 0; r.count == 0 || k < r.count; ++k) {
    const double low = r.first + k * r.lowest - tolerance, high = r.first + k * r.step + tolerance;
    if (low > level) break;
    if (level <= high) return true;
  }
  return false;
}

// The moves of a tool that follow a ring: every point of them as far from the outline, and that
// distance.
struct RingMove {
  const Move* move;
  double level;
};

inline std::vector<RingMove> ring_moves(const HeldOutline& o, const std::vector<Move>& moves,
                                        int tool, double tolerance) {
  std::vector<RingMove> out;
  for (const Move& m : moves) {
    if (m.tool != tool || !is_cut(m)) continue;
    const Piece path = path_of(m);
    const double length = outline_judge::piece_length(path);
    double low = 1e300, high = -1e300;
    for (const double share : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const auto [x, y] = outline_judge::point_at(path, share * length);
      const double d = distance_to(o, x, y);
      low = std::min(low, d), high = std::max(high, d);
    }
    if (high - low <= tolerance) out.push_back({&m, (low + high) / 2});
  }
  return out;
}

// What is wrong with where the tool's rings stand ("" when nothing).
inline std::string judge_rings(const HeldOutline& o, const std::vector<Move>& moves,
                               const RingRule& rule, double tolerance) {
  const std::vector<RingMove> rings = ring_moves(o, moves, rule.tool, tolerance);
  char said[300];
  for (const RingMove& r : rings) {
    if (ring_allowed(rule, r.level, tolerance)) continue;
    std::snprintf(said, sizeof said,
                  "tool %d cuts a ring %.4f mm from the outline, where rings stand at %.4f + k x %.4f "
                  "mm%s: %s",
                  rule.tool, r.level, rule.first, rule.step, rule.narrower ? " (or narrower steps)" : "",
                  r.move->line.c_str());
    return said;
  }
  const int wanted = rule.all ? rule.count : rule.first_cut ? 1 : 0;
  for (int k = 0; k < wanted; ++k) {
    const double level = rule.first + k * rule.step;
    const bool cut = std::any_of(rings.begin(), rings.end(), [&](const RingMove& r) {
      return std::fabs(r.level - level) <= tolerance;
    });
    if (cut) continue;
    std::snprintf(said, sizeof said, "tool %d cuts no ring %.4f mm from the outline (ring %d of %d)",
                  rule.tool, level, k + 1, rule.count);
    return said;
  }
  return "";
}

// The arcs of a tool's rings: each about the centre of the outline's arc it offsets, or of the
// corner it turns round. An arc whose radius fits neither (a corner rounded off, an entry) is no
// offset and is not judged. `bound`: how far a centre may lie from its own; the centre of an arc
// held in single precision may lie by its skew more. The farthest any lies is *worst.
inline std::string judge_arc_centres(const HeldOutline& o, const std::vector<Move>& moves, int tool,
                                     double tolerance, double bound, double* worst) {
  constexpr double SEARCH = 0.5;  // a centre farther than this from every candidate is no offset's
  std::string fault;
  for (const RingMove& r : ring_moves(o, moves, tool, tolerance)) {
    const Move& m = *r.move;
    if (!m.arc) continue;
    const double radius = std::hypot(m.x0 - m.cx, m.y0 - m.cy);
    double best = SEARCH, best_skew = 0;
    for (size_t k = 0; k < o.pieces.size(); ++k) {
      const Piece& p = o.pieces[k];
      if (p.arc && (std::fabs(radius - p.r - r.level) <= tolerance ||
                    std::fabs(radius - std::fabs(p.r - r.level)) <= tolerance)) {
        const double off = std::hypot(m.cx - p.cx, m.cy - p.cy);
        if (off - o.skew[k] < best - best_skew) best = off, best_skew = o.skew[k];
      }
      if (std::fabs(radius - r.level) <= tolerance) {
        const double off = std::hypot(m.cx - p.ax, m.cy - p.ay);
        if (off < best - best_skew) best = off, best_skew = 0;
      }
    }
    if (best >= SEARCH) continue;
    *worst = std::max(*worst, best - best_skew);
    if (best <= bound + best_skew || !fault.empty()) continue;
    char said[300];
    std::snprintf(said, sizeof said, "tool %d cuts an arc about a centre %.4f mm off its ring's (%.4f allowed): %s",
                  tool, best, bound + best_skew, m.line.c_str());
    fault = said;
  }
  return fault;
}

// How far the disc of a tool comes past an outline: the deepest point of the cuts of `tools`,
// the disc's radius at each cut's depth by `radius` (tool, depth below the surface).
struct Reach {
  double past = -1e300;
  double x = 0, y = 0;
  std::string line;
};

inline Reach disc_reach(const HeldOutline& other, const std::vector<Move>& moves,
                        const std::vector<int>& tools,
                        const std::function<double(int tool, double depth)>& radius) {
  Reach deepest;
  for (const Move& m : moves) {
    if (!is_cut(m) && !(m.tool != 0 && !m.traverse && std::min(m.z0, m.z1) < -1e-6)) continue;
    if (std::find(tools.begin(), tools.end(), m.tool) == tools.end()) continue;
    const double r = radius(m.tool, -std::min(m.z0, m.z1));
    const Piece path = path_of(m);
    const double length = outline_judge::piece_length(path);
    // The distance changes no faster than the walk: far from the outline the walk strides.
    for (double along = 0;;) {
      const auto [x, y] = outline_judge::point_at(path, std::min(along, length));
      const double past = r - distance_to(other, x, y);
      if (past > deepest.past) deepest = {past, x, y, m.line};
      if (along >= length) break;
      along += std::max(0.01, -past - 0.005);
    }
  }
  return deepest;
}

}  // namespace ring_judge
