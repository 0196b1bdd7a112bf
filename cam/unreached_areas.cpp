// Areas of a pocket its tool cannot reach, found on a grid: the cells inside the region that lie
// farther than the tool's radius from every place the tool's centre can stand. That reach is
// built from the centre loops as an offset is: what they enclose, the strips beside their links
// on the walls' side, and the sectors at their corners that turn away from the walls; so only
// the cells between the walls and the loops are asked about.
#include "cam/unreached_areas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "cam/cell_runs.h"

using std::numbers::pi;

namespace {

// Cells a radius: coarser on a pocket of more cells a side than the most below.
constexpr double CELLS_PER_RADIUS = 16.0;
constexpr int32_t MAX_CELLS_PER_SIDE = 600;
// The walls' arcs, where they are flattened (for their corners and for the tolerance's reach
// about them), stray at most this part of a cell from their chords, and of the tolerance; never
// in steps wider than the widest step below.
constexpr double ARC_SAG_CELLS = 0.1;
constexpr double WIDEST_ARC_STEP = pi / 4.0;
// Most a centre loop may turn at a node (radians) without the sector there: the strips of its
// two links then leave out less than this part of the radius at the disc's edge.
constexpr double SMALLEST_TURN = 1e-9;

struct Edge {
  double x0, y0, x1, y1;
};

// The edges of the links first..last, arcs as chords straying at most `sag` from them (an arc
// whose ends meet goes round whole).
void add_edges(const ContourLink* links, const ContourNode* nodes, int32_t first, int32_t last,
               double sag, std::vector<Edge>* out) {
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = links[k];
    const ContourNode& s = nodes[l.start_node];
    const ContourNode& e = nodes[l.end_node];
    if (l.kind != SEGMENT_ARC) {
      out->push_back({s.x, s.y, e.x, e.y});
      continue;
    }
    const ContourNode& c = nodes[l.centre_node];
    const ArcSweep arc = arc_sweep(l, nodes);
    const double radius = arc.radius, a0 = arc.start, sweep = arc.sweep;
    const double step = radius > sag ? std::min(2.0 * std::acos(1.0 - sag / radius), WIDEST_ARC_STEP)
                                     : WIDEST_ARC_STEP;
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
    double px = s.x, py = s.y;
    for (int i = 1; i <= n; ++i) {
      const double a = a0 + sweep * i / n;
      const double qx = i == n ? e.x : c.x + radius * std::cos(a);
      const double qy = i == n ? e.y : c.y + radius * std::sin(a);
      out->push_back({px, py, qx, qy});
      px = qx;
      py = qy;
    }
  }
}

// The direction of the link at its start (or end): false when it has none.
bool link_direction(const ContourLink& l, const ContourNode* nodes, bool at_start, double* x, double* y) {
  if (l.kind == SEGMENT_ARC) {
    const ContourNode& p = nodes[at_start ? l.start_node : l.end_node];
    const ContourNode& c = nodes[l.centre_node];
    const double rx = p.x - c.x, ry = p.y - c.y, r = std::hypot(rx, ry);
    if (!(r > 0.0)) return false;
    const double turn = l.direction == CONTOUR_COUNTER_CLOCKWISE ? 1.0 : -1.0;
    *x = -turn * ry / r;
    *y = turn * rx / r;
    return true;
  }
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  const double dx = e.x - s.x, dy = e.y - s.y, length = std::hypot(dx, dy);
  if (!(length > 0.0)) return false;
  *x = dx / length;
  *y = dy / length;
  return true;
}

// Spans of the cells within `reach` of the centre loops on the walls' side. The loops run as the
// walls do, with the region on their left: the walls' side of each link is its right. A line
// gives the strip on its right, an arc the part of its annulus on its right, taken a quarter
// turn at a time so that a row meets each part in one span, and a node where the loop turns
// left gives the sector of the disc between its two links' strips. With the cells the loops
// enclose, that is the whole reach, as an offset is built; arcs are taken whole, as many short
// chords would each cost the disc's height in rows.
class ReachSpans {
 public:
  // `rows`, when given, marks the only rows wanted.
  ReachSpans(const CellGrid& g, double reach, const std::vector<char>* rows, std::vector<CellSpan>* spans)
      : g_(g), reach_(reach), rows_(rows), spans_(spans) {}

  void add_loop(const ContourLink* links, const ContourNode* nodes, int32_t first, int32_t last) {
    for (int32_t k = first; k <= last; ++k) {
      const ContourLink& l = links[k];
      const ContourNode& s = nodes[l.start_node];
      const ContourNode& e = nodes[l.end_node];
      double tx = 0.0, ty = 0.0, bx = 0.0, by = 0.0;
      const bool along = link_direction(l, nodes, true, &tx, &ty);
      const bool came = link_direction(links[k == first ? last : k - 1], nodes, false, &bx, &by);
      if (!along || !came) {
        add_sector(s.x, s.y, 0.0, 0.0, 2.0 * pi);
      } else {
        const double turn = std::atan2(bx * ty - by * tx, bx * tx + by * ty);
        // From the right of the link before to the right of this one, turning left.
        if (turn > SMALLEST_TURN) add_sector(s.x, s.y, 0.0, std::atan2(-bx, by), turn);
      }
      if (l.kind == SEGMENT_ARC) {
        add_arc(s, e, nodes[l.centre_node], l.direction == CONTOUR_COUNTER_CLOCKWISE);
      } else if (along) {
        add_strip(s, e);
      }
    }
  }

 private:
  bool wanted(int32_t j) const { return rows_ == nullptr || (*rows_)[static_cast<size_t>(j)]; }

  void add_row(int32_t j, double low, double high) {
    const CellRun run = columns_between(g_, low, high);
    if (run.from <= run.to) spans_->push_back({j, run});
  }

  // The strip on the line's right, as far as the reach: at each row, between two lines along
  // the link (its ends' normals) and two across it (the link and its offset by the reach).
  void add_strip(const ContourNode& s, const ContourNode& e) {
    const double dx = e.x - s.x, dy = e.y - s.y, length = std::hypot(dx, dy);
    const double oy = -dx / length * reach_;  // the offset's rise
    int32_t first = 0, last = -1;
    rows_between(g_, std::min({s.y, e.y, s.y + oy, e.y + oy}), std::max({s.y, e.y, s.y + oy, e.y + oy}),
                 &first, &last);
    // Along the link: 0 <= (x - sx) dx + (y - sy) dy <= |d|^2; to its right:
    // 0 <= (x - sx) dy - (y - sy) dx <= r |d|. Each, where x counts, a span of x whose ends move
    // evenly with y.
    Bound along, across;
    along.set(dx, dy, s.x, length * length);
    across.set(dy, -dx, s.x, reach_ * length);
    for (int32_t j = first; j <= last; ++j) {
      if (!wanted(j)) continue;
      const double t = row_y(g_, j) - s.y;
      double low = -1e300, high = 1e300;
      if (!along.narrow(t, &low, &high) || !across.narrow(t, &low, &high)) continue;
      if (low <= high) add_row(j, low, high);
    }
  }

  // 0 <= (x - x0) a + t b <= w at height t above the link's start, as a span of x.
  struct Bound {
    bool flat = false;                // a is nought: the bound holds for whole rows or none
    double a = 0.0, b = 0.0, w = 0.0;
    double x0 = 0.0, slope = 0.0, width = 0.0;
    void set(double a_, double b_, double x0_, double w_) {
      a = a_, b = b_, w = w_, x0 = x0_;
      flat = std::fabs(a) < 1e-300;
      if (flat) return;
      slope = -b / a;
      width = w / a;
    }
    // Narrows [low, high] at height t; false when the row is out.
    bool narrow(double t, double* low, double* high) const {
      if (flat) return t * b >= 0.0 && t * b <= w;
      const double from = x0 + slope * t, to = from + width;
      *low = std::max(*low, std::min(from, to));
      *high = std::min(*high, std::max(from, to));
      return true;
    }
  };

  // The part of the arc's annulus on its right: outside it when it turns left, inside it (down
  // to its centre) when it turns right.
  void add_arc(const ContourNode& s, const ContourNode& e, const ContourNode& c, bool counter_clockwise) {
    const double radius = std::hypot(s.x - c.x, s.y - c.y);
    double from = std::atan2(s.y - c.y, s.x - c.x), to = std::atan2(e.y - c.y, e.x - c.x);
    if (!counter_clockwise) std::swap(from, to);
    while (to <= from) to += 2.0 * pi;  // ends that meet: the whole circle
    if (counter_clockwise) {
      add_sector(c.x, c.y, radius, from, to - from, radius + reach_);
    } else {
      add_sector(c.x, c.y, std::max(radius - reach_, 0.0), from, to - from, radius);
      // An arc much tighter than the reach: the points past its centre within reach of it. (An
      // arc of about the reach is the rounding of a wall's corner about it: past its centre lies
      // the wall, and what the reach there adds, the strips beside it hold.)
      if (radius < reach_ / 2.0) {
        add_sector(s.x, s.y, 0.0, 0.0, 2.0 * pi);
        add_sector(e.x, e.y, 0.0, 0.0, 2.0 * pi);
      }
    }
  }

  // The annulus from `inner` to `outer` (the reach when not given) about (cx, cy), from angle
  // `from` counter-clockwise through `sweep`, a quarter turn at a time.
  void add_sector(double cx, double cy, double inner, double from, double sweep, double outer = -1.0) {
    if (outer < 0.0) outer = reach_;
    const double quarter = pi / 2.0;
    const double to = from + std::min(sweep, 2.0 * pi);
    for (double a = from; a < to;) {
      const double q = std::floor(a / quarter + 1e-12);
      const double b = std::min(to, (q + 1.0) * quarter);
      add_quarter(cx, cy, inner, outer, a - q * quarter, b - q * quarter,
                  static_cast<int>(std::fmod(std::fmod(q, 4.0) + 4.0, 4.0)));
      a = b;
    }
  }

  // The piece of annulus between angles u and v (0 <= u < v <= a quarter turn) of quarter q,
  // mirrored into the first quarter: a row meets it in one span.
  void add_quarter(double cx, double cy, double inner, double outer, double u, double v, int q) {
    if (v - u < 1e-12) return;
    // Mirroring keeps rows rows: the second quarter across x, the third across both, the fourth
    // across y; angles count from the mirrored x axis.
    const double sx = q == 1 || q == 2 ? -1.0 : 1.0, sy = q >= 2 ? -1.0 : 1.0;
    if (q == 1 || q == 3) {
      const double w = pi / 2.0 - u;
      u = pi / 2.0 - v;
      v = w;
    }
    const double su = std::sin(u), cu = std::cos(u), sv = std::sin(v), cv = std::cos(v);
    const double y_low = inner * su, y_high = outer * sv;
    int32_t first = 0, last = -1;
    if (sy > 0.0) {
      rows_between(g_, cy + y_low, cy + y_high, &first, &last);
    } else {
      rows_between(g_, cy - y_high, cy - y_low, &first, &last);
    }
    for (int32_t j = first; j <= last; ++j) {
      if (!wanted(j)) continue;
      const double y = sy * (row_y(g_, j) - cy);
      if (y < 0.0 || y > outer) continue;
      double low = std::sqrt(std::max(inner * inner - y * y, 0.0));
      double high = std::sqrt(outer * outer - y * y);
      // At or above angle u: x sin u <= y cos u; at or below v: x sin v >= y cos v.
      if (su > 0.0) high = std::min(high, y * cu / su);
      if (sv > 0.0) low = std::max(low, y * cv / sv);
      if (low > high) continue;
      if (sx > 0.0) {
        add_row(j, cx + low, cx + high);
      } else {
        add_row(j, cx - high, cx - low);
      }
    }
  }

  const CellGrid& g_;
  double reach_;
  const std::vector<char>* rows_;
  std::vector<CellSpan>* spans_;
};

// Every cell within `reach` of the centre loops on the walls' side (in the rows marked, when
// `rows` is given).
CellRuns runs_reached(const CellGrid& g, const LoopsView& centre, double reach,
                      const std::vector<char>* rows = nullptr) {
  std::vector<CellSpan> spans;
  spans.reserve(static_cast<size_t>(g.rows) * 4 + centre.link_count * 4);
  ReachSpans reached(g, reach, rows, &spans);
  for (size_t k = 0; k < centre.count; ++k)
    reached.add_loop(centre.links, centre.nodes, centre.first[k], centre.last[k]);
  return runs_of_spans(g, &spans);
}

int32_t find_root(std::vector<int32_t>* parent, int32_t k) {
  std::vector<int32_t>& p = *parent;
  while (p[k] != k) {
    p[k] = p[p[k]];
    k = p[k];
  }
  return k;
}

// Joins the two runs' areas; the root of an area is its first run in row order.
void join_runs(std::vector<int32_t>* parent, int32_t a, int32_t b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  if (a < b) (*parent)[b] = a;
  if (b < a) (*parent)[a] = b;
}

// The cells left, as areas of cells that share a side or a corner (material that a thread
// thinner than a cell joins is one area): each run's root run.
std::vector<int32_t> join_areas(const CellGrid& g, const CellRuns& left) {
  const int32_t n = static_cast<int32_t>(left.runs.size());
  std::vector<int32_t> parent(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) parent[k] = k;
  for (int32_t j = 0; j + 1 < g.rows; ++j) {
    int32_t a = left.begin[j], b = left.begin[j + 1];
    const int32_t a_end = left.begin[j + 1], b_end = left.begin[j + 2];
    while (a < a_end && b < b_end) {
      const CellRun& p = left.runs[a];
      const CellRun& q = left.runs[b];
      if (p.from <= q.to + 1 && q.from <= p.to + 1) join_runs(&parent, a, b);
      if (p.to < q.to) ++a; else ++b;
    }
  }
  for (int32_t k = 0; k < n; ++k) find_root(&parent, k);
  return parent;
}

// Marks the areas that hold a cell of `core`, every cell of which lies in `left`.
std::vector<char> areas_holding(const CellGrid& g, const CellRuns& left, const std::vector<int32_t>& root,
                                const CellRuns& core) {
  std::vector<char> held(left.runs.size(), 0);
  for (int32_t j = 0; j < g.rows; ++j) {
    int32_t a = left.begin[j];
    for (int32_t k = core.begin[j]; k < core.begin[j + 1]; ++k) {
      while (a < left.begin[j + 1] && left.runs[a].to < core.runs[k].from) ++a;
      if (a < left.begin[j + 1] && left.runs[a].from <= core.runs[k].from) held[root[a]] = 1;
    }
  }
  return held;
}

// The rounding a round tool of radius r leaves in an inside corner of the walls lies in a
// triangle: from where the walls (their lines) meet, as far along each as the tool touches them.
// A corner is a left turn of a loop (the region lies on the left of every loop), or a run of left
// turns joined by edges shorter than r (an arc tighter than the tool, flattened), turning by
// less than a half turn in all: more is the end of a slot, which the tool does not round but
// leaves.
struct Triangle {
  double x[3], y[3];
};

// The part of the line at height y within `grow` of the triangle: false when none. The triangle
// grown by a disc is convex: its own span and its edges' capsules meet in one span.
bool triangle_span(const Triangle& t, double grow, double y, double* low, double* high) {
  *low = 1e300;
  *high = -1e300;
  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    double a = 0.0, b = 0.0;
    if (capsule_span({t.x[k], t.y[k], t.x[n], t.y[n], grow}, y, &a, &b)) {
      *low = std::min(*low, a);
      *high = std::max(*high, b);
    }
    if ((t.y[k] > y) != (t.y[n] > y)) {
      const double x = t.x[k] + (y - t.y[k]) * (t.x[n] - t.x[k]) / (t.y[n] - t.y[k]);
      *low = std::min(*low, x);
      *high = std::max(*high, x);
    }
  }
  return *low <= *high;
}

// The triangles of the inside corners of one loop (its edges in order, closed).
void add_corner_triangles(const std::vector<Edge>& loop, double radius, std::vector<Triangle>* out) {
  // The loop's edges that have a length, with their directions.
  struct Side {
    double x0, y0, x1, y1, dx, dy, length;
  };
  std::vector<Side> sides;
  for (const Edge& e : loop) {
    const double length = std::hypot(e.x1 - e.x0, e.y1 - e.y0);
    if (length > 1e-12)
      sides.push_back({e.x0, e.y0, e.x1, e.y1, (e.x1 - e.x0) / length, (e.y1 - e.y0) / length, length});
  }
  const size_t n = sides.size();
  if (n < 3) return;
  // The turn at vertex k, from side k to the next, positive to the left.
  const auto turn = [&](size_t k) {
    const Side& a = sides[k % n];
    const Side& b = sides[(k + 1) % n];
    return std::atan2(a.dx * b.dy - a.dy * b.dx, a.dx * b.dx + a.dy * b.dy);
  };
  // Begin at a vertex where no corner comes in from the vertex before: that one turns right, or
  // the side between them is long.
  size_t first = n;
  for (size_t k = 0; k < n && first == n; ++k)
    if (turn(k + n - 1) <= 0.0 || sides[k].length >= radius) first = k;
  if (first == n) return;  // the whole loop turns left in short sides: no corner of its own
  for (size_t k = first, seen = 0; seen < n;) {
    double turned = turn(k);
    ++seen;
    if (turned <= 0.0) {
      ++k;
      continue;
    }
    size_t last = k;
    while (seen < n && sides[(last + 1) % n].length < radius && turn(last + 1) > 0.0) {
      ++last;
      turned += turn(last);
      ++seen;
    }
    const Side& a = sides[k % n];
    const Side& b = sides[(last + 1) % n];
    k = last + 1;
    if (turned >= pi - 1e-9) continue;
    // Where the lines of the two sides meet, and the tool's touch of each.
    const double across = a.dx * b.dy - a.dy * b.dx;
    if (std::fabs(across) < 1e-12) continue;
    const double t = ((b.x0 - a.x1) * b.dy - (b.y0 - a.y1) * b.dx) / across;
    const double vx = a.x1 + t * a.dx, vy = a.y1 + t * a.dy;
    const double reach = radius * std::tan(turned / 2.0);
    out->push_back({{vx, vx - reach * a.dx, vx + reach * b.dx}, {vy, vy - reach * a.dy, vy + reach * b.dy}});
  }
}

// The cells within `grow` of some triangle.
CellRuns runs_in_triangles(const CellGrid& g, const std::vector<Triangle>& triangles, double grow) {
  std::vector<CellSpan> spans;
  for (const Triangle& t : triangles) {
    int32_t first = 0, last = -1;
    rows_between(g, std::min({t.y[0], t.y[1], t.y[2]}) - grow, std::max({t.y[0], t.y[1], t.y[2]}) + grow,
                 &first, &last);
    for (int32_t j = first; j <= last; ++j) {
      double low = 0.0, high = 0.0;
      if (triangle_span(t, grow, row_y(g, j), &low, &high)) spans.push_back({j, columns_between(g, low, high)});
    }
  }
  return runs_of_spans(g, &spans);
}

// What an area of cells adds up to.
struct CellSum {
  int64_t count = 0, sum_i = 0, sum_j = 0;
  int32_t low_i = 0, low_j = 0, high_i = 0, high_j = 0;
};

std::vector<CellSum> area_sums(const CellGrid& g, const CellRuns& left, const std::vector<int32_t>& root) {
  std::vector<CellSum> sums(left.runs.size());
  for (int32_t j = 0; j < g.rows; ++j) {
    for (int32_t k = left.begin[j]; k < left.begin[j + 1]; ++k) {
      const CellRun& run = left.runs[k];
      CellSum& s = sums[root[k]];
      const int64_t cells = run.to - run.from + 1;
      if (s.count == 0) {
        s.low_i = run.from;
        s.high_i = run.to;
        s.low_j = s.high_j = j;
      }
      s.count += cells;
      s.sum_i += (static_cast<int64_t>(run.from) + run.to) * cells / 2;
      s.sum_j += static_cast<int64_t>(j) * cells;
      s.low_i = std::min(s.low_i, run.from);
      s.high_i = std::max(s.high_i, run.to);
      s.low_j = std::min(s.low_j, j);
      s.high_j = std::max(s.high_j, j);
    }
  }
  return sums;
}

// A point of an area to name it by: the centre of its cell nearest the middle of its cells (a
// crescent round an island has its middle in the island).
struct Place {
  double x = 0.0, y = 0.0, distance = 1e300;
};

std::vector<Place> places_in_areas(const CellGrid& g, const CellRuns& left, const std::vector<int32_t>& root,
                                   const std::vector<CellSum>& sums, const std::vector<char>& named) {
  std::vector<Place> places(sums.size());
  for (int32_t j = 0; j < g.rows; ++j) {
    for (int32_t k = left.begin[j]; k < left.begin[j + 1]; ++k) {
      const int32_t a = root[k];
      if (!named[a]) continue;
      const CellSum& s = sums[a];
      const double count = static_cast<double>(s.count);
      const double mi = static_cast<double>(s.sum_i) / count, mj = static_cast<double>(s.sum_j) / count;
      const int32_t i = std::clamp(static_cast<int32_t>(std::lround(mi)), left.runs[k].from, left.runs[k].to);
      const double d = std::hypot(i - mi, j - mj);
      if (d < places[a].distance) places[a] = {g.low_x + (i + 0.5) * g.cell, row_y(g, j), d};
    }
  }
  return places;
}

// The grid over the boundary's pieces (they end where its arcs reach farthest): cells of a
// sixteenth of the radius, or of the boundary's longer side over the most cells a side.
bool grid_over(const ScratchVector<LoopPiece>& boundary, double radius, CellGrid* g) {
  double low_x = 1e300, low_y = 1e300, high_x = -1e300, high_y = -1e300;
  for (const LoopPiece& p : boundary) {
    low_x = std::min({low_x, p.x0, p.x1});
    low_y = std::min({low_y, p.y0, p.y1});
    high_x = std::max({high_x, p.x0, p.x1});
    high_y = std::max({high_y, p.y0, p.y1});
  }
  g->cell = std::max({radius / CELLS_PER_RADIUS, (high_x - low_x) / MAX_CELLS_PER_SIDE,
                      (high_y - low_y) / MAX_CELLS_PER_SIDE});
  if (!(g->cell > 0.0) || !std::isfinite(g->cell)) return false;
  g->per_cell = 1.0 / g->cell;
  g->low_x = low_x;
  g->low_y = low_y;
  g->columns = static_cast<int32_t>(std::ceil((high_x - low_x) / g->cell)) + 1;
  g->rows = static_cast<int32_t>(std::ceil((high_y - low_y) / g->cell)) + 1;
  return true;
}

// The walls as loops of edges, the boundary first.
std::vector<std::vector<Edge>> wall_loops(const RegionView& region, double sag) {
  std::vector<std::vector<Edge>> loops(1);
  add_edges(region.links, region.nodes, region.start, region.end, sag, &loops[0]);
  for (int32_t k = 0; k < region.island_count; ++k) {
    loops.emplace_back();
    add_edges(region.links, region.nodes, region.island_start[k], region.island_end[k], sag,
              &loops.back());
  }
  return loops;
}

// The cells left where material wider than the tolerance stands: clear of the tool's reach and
// of the walls by `half` the tolerance.
CellRuns material_core(const CellGrid& g, const CellRuns& left, const LoopsView& centre,
                       double radius, double half, const std::vector<std::vector<Edge>>& loops) {
  if (!(half > 0.0)) return left;
  // Asked only in the rows where something is left: most of a pocket's are clear.
  std::vector<char> rows(static_cast<size_t>(g.rows), 0);
  for (int32_t j = 0; j < g.rows; ++j) rows[static_cast<size_t>(j)] = left.begin[j] < left.begin[j + 1];
  std::vector<Capsule> wall_reach;
  for (const std::vector<Edge>& loop : loops)
    for (const Edge& e : loop) wall_reach.push_back({e.x0, e.y0, e.x1, e.y1, half});
  return runs_left(g, runs_left(g, left, runs_reached(g, centre, radius + half, &rows)),
                   runs_within(g, wall_reach, &rows));
}

// The triangles of the walls' inside corners that come within a cell of a marked area.
std::vector<Triangle> corners_by(const CellGrid& g, const std::vector<std::vector<Edge>>& loops,
                                 double radius, const std::vector<CellSum>& sums,
                                 const std::vector<char>& marked) {
  std::vector<Triangle> all, near;
  for (const std::vector<Edge>& loop : loops) add_corner_triangles(loop, radius, &all);
  for (const Triangle& t : all) {
    const double low_x = std::min({t.x[0], t.x[1], t.x[2]}), high_x = std::max({t.x[0], t.x[1], t.x[2]});
    const double low_y = std::min({t.y[0], t.y[1], t.y[2]}), high_y = std::max({t.y[0], t.y[1], t.y[2]});
    for (size_t k = 0; k < sums.size(); ++k) {
      const CellSum& s = sums[k];
      if (!marked[k] || s.count == 0) continue;
      if (g.low_x + (s.high_i + 2) * g.cell < low_x || g.low_x + (s.low_i - 1) * g.cell > high_x ||
          g.low_y + (s.high_j + 2) * g.cell < low_y || g.low_y + (s.low_j - 1) * g.cell > high_y)
        continue;
      near.push_back(t);
      break;
    }
  }
  return near;
}

}  // namespace

void find_unreached_areas(const RegionView& region, double radius, const LoopsView& centre,
                          double tolerance, std::vector<UnreachedArea>* out) {
  if (!(radius > 0.0) || region.end < region.start) return;
  const double half = tolerance > 0.0 ? tolerance / 2.0 : 0.0;
  // The pieces of every loop: the boundary's, the islands', the centre loops'. Their room is
  // taken once for the most they can be, and only what they fill is ever written: grown step by
  // step, the array would write every size it passes through into memory of its own. It is the
  // engine's scratch: the linking has handed the block back by now, so the pieces lie in the
  // pages it touched and not in fresh ones.
  ScratchVector<LoopPiece> pieces;
  size_t links = static_cast<size_t>(region.end - region.start + 1) + centre.link_count;
  for (int32_t k = 0; k < region.island_count; ++k)
    links += static_cast<size_t>(region.island_end[k] - region.island_start[k] + 1);
  pieces.reserve(links * MOST_PIECES_PER_LINK);
  add_loop_pieces(region.links, region.nodes, region.start, region.end, &pieces);
  CellGrid g;
  if (!grid_over(pieces, radius, &g)) return;
  for (int32_t k = 0; k < region.island_count; ++k)
    add_loop_pieces(region.links, region.nodes, region.island_start[k], region.island_end[k], &pieces);
  for (size_t k = 0; k < centre.count; ++k)
    add_loop_pieces(centre.links, centre.nodes, centre.first[k], centre.last[k], &pieces);
  // Between the walls and the centre loops (the loops lie inside the walls and never meet them,
  // so that is what lies inside an odd number of all the loops), beyond the tool's reach.
  const CellRuns left = runs_left(g, runs_inside(g, pieces), runs_reached(g, centre, radius));
  if (left.runs.empty()) return;
  const double sag = half > 0.0 ? std::min(ARC_SAG_CELLS * g.cell, half / 2.0) : ARC_SAG_CELLS * g.cell;
  const std::vector<std::vector<Edge>> loops = wall_loops(region, sag);
  const CellRuns core = material_core(g, left, centre, radius, half, loops);
  if (core.runs.empty()) return;
  // The areas where such material stands beyond the rounding of the inside corners.
  const std::vector<int32_t> root = join_areas(g, left);
  const std::vector<CellSum> sums = area_sums(g, left, root);
  const std::vector<char> wide = areas_holding(g, left, root, core);
  const CellRuns beyond =
      runs_left(g, core, runs_in_triangles(g, corners_by(g, loops, radius, sums, wide), g.cell));
  if (beyond.runs.empty()) return;
  const std::vector<char> named = areas_holding(g, left, root, beyond);
  const std::vector<Place> places = places_in_areas(g, left, root, sums, named);
  for (size_t k = 0; k < sums.size(); ++k) {
    const CellSum& s = sums[k];
    const double area = static_cast<double>(s.count) * g.cell * g.cell;
    // Smaller than the tolerance's square, an area hardly holds material wider than it.
    if (!named[k] || s.count == 0 || area < tolerance * tolerance) continue;
    out->push_back({area, places[k].x, places[k].y,
                    g.low_x + s.low_i * g.cell, g.low_y + s.low_j * g.cell,
                    g.low_x + (s.high_i + 1) * g.cell, g.low_y + (s.high_j + 1) * g.cell});
  }
}
