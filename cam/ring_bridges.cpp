// Ring linking: the bridges, short connections between rings of neighbouring ring numbers.
// Every search tests a vertex of one ring against the links of another; a grid per ring and
// the rings' boxes skip the links whose bounding circles lie out of reach, which the test
// itself would reject first, so the tables come out as a scan of every link makes them.
#include <algorithm>
#include <cmath>

#include "cam/ring_linking_internal.h"

namespace {

// Rings of at most this many links are scanned whole.
constexpr int32_t GRID_MIN_LINKS = 24;
constexpr int32_t GRID_MAX_SIDE = 512;
// The bounding-circle test rejects links beyond this many bands.
constexpr double REACH_FACTOR = 1.1;
// Widens every box query a little, so that rounding never drops a link the test accepts.
constexpr double QUERY_SLACK = 1e-9;
// Below this sine of the turn between two radii of an arc, only the bearings tell on which side
// of each other they lie.
constexpr double FOOT_CLEAR_SINE = 1e-6;

struct Box {
  double low_x, low_y, high_x, high_y;
};

Box circle_box(const ContourLink& l) {
  return {l.bound_x - l.bound_radius, l.bound_y - l.bound_radius, l.bound_x + l.bound_radius,
          l.bound_y + l.bound_radius};
}

void build_grid(const RingLinkRun& run, const RingState& r, const LoopBox& reach, RingGrid* grid) {
  grid->built = true;
  const int32_t n = r.end_link - r.start_link + 1;
  if (n <= GRID_MIN_LINKS) return;
  const double w = std::max(reach.high_x - reach.low_x, 1e-9);
  const double h = std::max(reach.high_y - reach.low_y, 1e-9);
  // About one cell per link of the ring's box, never finer. A ring is a curve through its box,
  // so most cells of a finer grid stand empty, and their counts were most of the linking's
  // memory (first touched by every first run); the searches, which list the links of the
  // cells round a point and test each, take no longer on these.
  const double per_link = std::sqrt(w * h / n);
  grid->cell = std::max(per_link, std::max(w, h) / GRID_MAX_SIDE);
  grid->low_x = reach.low_x;
  grid->low_y = reach.low_y;
  grid->columns = std::min(GRID_MAX_SIDE, static_cast<int32_t>(w / grid->cell) + 1);
  grid->rows = std::min(GRID_MAX_SIDE, static_cast<int32_t>(h / grid->cell) + 1);
  const size_t cells = static_cast<size_t>(grid->columns) * grid->rows;
  // One array of a grid's size: the counts, then the ends of the cells' lists, which the fill
  // (from the last link back) brings down to their beginnings.
  ScratchVector<int32_t>& count = grid->cell_begin;
  count.assign(cells + 1, 0);
  // Each link's cells, worked out once for the count and the fill.
  struct CellSpan {
    int32_t c0, c1, r0, r1;
  };
  ScratchVector<CellSpan> spans(static_cast<size_t>(n));
  for (int32_t k = r.start_link; k <= r.end_link; ++k) {
    const Box b = circle_box(run.links[k]);
    spans[static_cast<size_t>(k - r.start_link)] = {
        grid_cell_index(b.low_x, grid->low_x, grid->cell, grid->columns),
        grid_cell_index(b.high_x, grid->low_x, grid->cell, grid->columns),
        grid_cell_index(b.low_y, grid->low_y, grid->cell, grid->rows),
        grid_cell_index(b.high_y, grid->low_y, grid->cell, grid->rows)};
  }
  auto for_cells = [&](int32_t k, auto&& f) {
    const CellSpan& span = spans[static_cast<size_t>(k - r.start_link)];
    for (int32_t row = span.r0; row <= span.r1; ++row) {
      for (int32_t col = span.c0; col <= span.c1; ++col) {
        f(static_cast<size_t>(row) * grid->columns + col);
      }
    }
  };
  for (int32_t k = r.start_link; k <= r.end_link; ++k) {
    for_cells(k, [&](size_t c) { ++count[c + 1]; });
  }
  for (size_t c = 0; c < cells; ++c) count[c + 1] += count[c];
  const int32_t total = count[cells];
  grid->cell_links.resize(static_cast<size_t>(total));
  for (int32_t k = r.end_link; k >= r.start_link; --k) {
    for_cells(k, [&](size_t c) { grid->cell_links[--count[c + 1]] = k; });
  }
  // count[c + 1] is now where cell c begins.
  count.erase(count.begin());
  count.push_back(total);
}

bool box_near(const LoopBox& b, double x, double y, double reach) {
  return x >= b.low_x - reach && x <= b.high_x + reach && y >= b.low_y - reach &&
         y <= b.high_y + reach;
}

bool boxes_near(const LoopBox& a, const LoopBox& b, double reach) {
  return a.low_x <= b.high_x + reach && b.low_x <= a.high_x + reach &&
         a.low_y <= b.high_y + reach && b.low_y <= a.high_y + reach;
}

// A bridge found by a search with the position it takes in the search's own order.
struct FoundBridge {
  int32_t outer = 0, inner = 0, order = 0;
  RingBridge bridge;
};

// Appends the bridges found to the table in the order of a stable sort by outer link, inner
// link and search order. A search finds a pair of links once, and a pair found twice would make
// the same bridge twice, so that the bridges are put in that order where they stand: a copy to
// sort into took as much memory again, and a search along a band between two outlines of short
// lines finds tens of thousands.
void append_sorted(ScratchVector<FoundBridge>* found, ScratchVector<RingBridge>* table) {
  std::sort(found->begin(), found->end(), [](const FoundBridge& a, const FoundBridge& b) {
    if (a.outer != b.outer) return a.outer < b.outer;
    if (a.inner != b.inner) return a.inner < b.inner;
    return a.order < b.order;
  });
  for (const FoundBridge& f : *found) table->push_back(f.bridge);
  found->clear();
}

const ContourNode& link_start(const RingLinkRun& run, int32_t k) {
  return run.nodes[run.links[k].start_node];
}

// Whether the link's bounding circle lies farther than `reach` from (x, y). Squared distances
// decide wherever they leave no doubt; near the limit the root decides, so the answer is
// always the one the root gives.
bool beyond_reach(const ContourLink& link, double x, double y, double reach) {
  const double dx = x - link.bound_x, dy = y - link.bound_y;
  if (reach >= 0.0) {
    const int32_t clear = compare_length_clearly(dx, dy, link.bound_radius + reach);
    if (clear != 0) return clear > 0;
  }
  return std::max(0.0, std::hypot(dx, dy) - link.bound_radius) > reach;
}

double arc_sweep(double from, double to, int32_t direction) {
  double d = direction == CONTOUR_CLOCKWISE ? to - from : from - to;
  while (d < 0.0) d += ANGLE_TWO_PI;
  while (d >= ANGLE_TWO_PI) d -= ANGLE_TWO_PI;
  return d;
}

}  // namespace

namespace {

// Where the nearest point of a link to (x, y) lies, and from what its distance is measured: a
// point (the vector from it), the link's circle (the vector from the centre), or the nearer
// of the two ends, which then also decides the share.
enum class FootMeasure { NONE, POINT, CIRCLE, ENDS };
struct LinkFoot {
  double t = LINK_OUT_OF_REACH;
  FootMeasure measure = FootMeasure::NONE;
  double dx = 0.0, dy = 0.0;    // from the point, the centre or the start
  double dx2 = 0.0, dy2 = 0.0;  // from the end (ENDS)
  double radius = 0.0;          // CIRCLE
};

LinkFoot foot_at(double t, FootMeasure measure, double dx, double dy) {
  LinkFoot f;
  f.t = t;
  f.measure = measure;
  f.dx = dx;
  f.dy = dy;
  return f;
}

// False where the point's radius clearly lies outside the arc's turn, so that the bearings
// would put its foot at the ends: only for arcs of clearly less than half a turn, and only where
// the point's radius lies clearly beyond the start or the end radius (a sine of the turn between
// them above FOOT_CLEAR_SINE, far beyond the bearings' rounding). Elsewhere the bearings decide.
bool arc_may_hold_bearing(const ContourLink& arc, const ContourNode& s, const ContourNode& e,
                          const ContourNode& c, double x, double y) {
  const double ux = s.x - c.x, uy = s.y - c.y, vx = e.x - c.x, vy = e.y - c.y;
  const double wx = x - c.x, wy = y - c.y;
  const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy, ww = wx * wx + wy * wy;
  if (!(uu > 1e-30 && vv > 1e-30 && ww > 1e-30)) return true;
  // Sines of the turns in the arc's own direction (a clockwise turn counts positive for a
  // clockwise arc), each against the product of the lengths.
  const double sense = arc.direction == CONTOUR_CLOCKWISE ? -1.0 : 1.0;
  const double turn_uv = sense * (ux * vy - uy * vx);
  const double turn_uw = sense * (ux * wy - uy * wx);
  const double turn_wv = sense * (wx * vy - wy * vx);
  // Squared: a sine beyond the limit, without the roots.
  const double limit = FOOT_CLEAR_SINE * FOOT_CLEAR_SINE;
  if (!(turn_uv > 0.0 && turn_uv * turn_uv > limit * uu * vv)) return true;
  return !((turn_uw < 0.0 && turn_uw * turn_uw > limit * uu * ww) ||
           (turn_wv < 0.0 && turn_wv * turn_wv > limit * ww * vv));
}

// The foot of the point on the link; none where the link's bounding circle lies beyond the
// reach of `band`, unless `bounded` is false.
LinkFoot foot_on_link(const ContourLink& link, const ContourNode* nodes, double x, double y,
                      double band, bool bounded = true) {
  if (bounded && beyond_reach(link, x, y, REACH_FACTOR * band)) return {};
  const ContourNode& s = nodes[link.start_node];
  const ContourNode& e = nodes[link.end_node];
  if (link.kind != SEGMENT_ARC) {
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double q = dx * dx + dy * dy;
    double t = 0.0;
    if (q > 0.0) t = ((x - s.x) * dx + (y - s.y) * dy) / q;
    if (t > 0.0 && t < 1.0) {
      return foot_at(t, FootMeasure::POINT, x - (s.x + t * dx), y - (s.y + t * dy));
    }
    if (t <= 0.0) return foot_at(0.0, FootMeasure::POINT, x - s.x, y - s.y);
    return foot_at(1.0, FootMeasure::POINT, x - e.x, y - e.y);
  }
  const ContourNode& c = nodes[link.centre_node];
  if (!arc_may_hold_bearing(link, s, e, c, x, y)) {
    LinkFoot f = foot_at(0.0, FootMeasure::ENDS, x - s.x, y - s.y);
    f.dx2 = x - e.x;
    f.dy2 = y - e.y;
    return f;
  }
  double a0 = 0.0, a1 = 0.0;
  arc_end_bearings(link, nodes, &a0, &a1);
  const double ap = bearing_angle(x - c.x, y - c.y);
  const double sweep = arc_sweep(a0, a1, link.direction);
  const double to_p = arc_sweep(a0, ap, link.direction);
  if (to_p > 0.0 && to_p < sweep) {
    LinkFoot f = foot_at(to_p / sweep, FootMeasure::CIRCLE, x - c.x, y - c.y);
    f.radius = link.radius;
    return f;
  }
  LinkFoot f = foot_at(0.0, FootMeasure::ENDS, x - s.x, y - s.y);
  f.dx2 = x - e.x;
  f.dy2 = y - e.y;
  return f;
}

// |hypot(dx, dy) - radius| < limit, told from squares where they leave no doubt (the inner
// limit only where it is no small part of the radius, so that rounding cannot matter).
bool circle_gap_below(double dx, double dy, double radius, double limit) {
  const int32_t outer = compare_length_clearly(dx, dy, radius + limit);
  const double inner_limit = radius - limit;
  const int32_t inner =
      inner_limit > 0.5 * radius ? compare_length_clearly(dx, dy, inner_limit) : 0;
  if (outer > 0 || inner < 0) return false;
  if (outer < 0 && inner > 0) return true;
  return std::fabs(std::hypot(dx, dy) - radius) < limit;
}

// Whether the end nearer the point is the start (the start on a tie), as the roots tell.
bool start_is_nearer(const LinkFoot& f) {
  const double q1 = f.dx * f.dx + f.dy * f.dy, q2 = f.dx2 * f.dx2 + f.dy2 * f.dy2;
  if (std::isfinite(q1) && std::isfinite(q2) && q2 > 1e-200) {
    if (q1 < q2 * (1.0 - 1e-9)) return true;
    if (q1 > q2 * (1.0 + 1e-9)) return false;
  }
  return std::hypot(f.dx, f.dy) <= std::hypot(f.dx2, f.dy2);
}

}  // namespace

namespace {

// The nearest point's parameter on the link and its distance, from the foot.
double nearest_point_of_foot(const LinkFoot& f, double* distance) {
  switch (f.measure) {
    case FootMeasure::NONE:
      *distance = NO_DISTANCE_YET;
      return f.t;
    case FootMeasure::POINT:
      *distance = std::hypot(f.dx, f.dy);
      return f.t;
    case FootMeasure::CIRCLE:
      *distance = std::fabs(std::hypot(f.dx, f.dy) - f.radius);
      return f.t;
    case FootMeasure::ENDS:
      break;
  }
  // The distances to the ends only where the nearest point is an end: most feet fall between.
  const double start_distance = std::hypot(f.dx, f.dy), end_distance = std::hypot(f.dx2, f.dy2);
  if (start_distance <= end_distance) {
    *distance = start_distance;
    return 0.0;
  }
  *distance = end_distance;
  return 1.0;
}

}  // namespace

double nearest_point_on_link(const ContourLink& link, const ContourNode* nodes, double x, double y,
                             double band, double* distance) {
  return nearest_point_of_foot(foot_on_link(link, nodes, x, y, band), distance);
}

void nearest_point_on_contour(const ContourLink* links, const ContourNode* nodes, double x,
                              double y, int32_t first, int32_t last, double* param,
                              double* distance) {
  *distance = NO_DISTANCE_YET;
  *param = first;
  for (int32_t k = first; k <= last; ++k) {
    // Every link is asked, however far its bounding circle.
    double d = 0.0;
    const double t = nearest_point_of_foot(
        foot_on_link(links[k], nodes, x, y, 1.0, false), &d);
    if (d < *distance) {
      *distance = d;
      *param = k + t;
    }
  }
}

// A bridge to the end of an arc from a point outside the arc's circle whose way leaves the end
// towards the centre: the straight bridge dips into the circle and out again, nearer the
// material the ring keeps its distance from (an island inside the circle) than the ring
// itself. Such an end is not a foot; the nearest point of the circle is some other link's.
bool bridge_cuts_into_arc_circle(const RingLinkRun& run, int32_t link, const LinkFoot& f) {
  const ContourLink& l = run.links[link];
  if (l.kind != SEGMENT_ARC) return false;
  const ContourNode& q = run.nodes[f.t < 0.5 ? l.start_node : l.end_node];
  const ContourNode& c = run.nodes[l.centre_node];
  const double vx = f.t < 0.5 ? f.dx : f.dx2, vy = f.t < 0.5 ? f.dy : f.dy2;  // end to point
  const double px = q.x + vx - c.x, py = q.y + vy - c.y;
  if (!(px * px + py * py > l.radius * l.radius)) return false;
  return vx * (q.x - c.x) + vy * (q.y - c.y) < 0.0;
}

namespace {

// What accept_foot answers from the foot of the point on the link.
bool accept_link_foot(const RingLinkRun& run, int32_t link, LinkFoot f, double band,
                      double factor, double* share) {
  // As nearest_point_on_link's distance below factor x band, with the roots left out where
  // squares tell.
  const double limit = factor * band;
  bool near = false;
  switch (f.measure) {
    case FootMeasure::NONE:
      return false;
    case FootMeasure::POINT:
      near = length_below(f.dx, f.dy, limit);
      break;
    case FootMeasure::CIRCLE:
      near = circle_gap_below(f.dx, f.dy, f.radius, limit);
      break;
    case FootMeasure::ENDS:
      if (start_is_nearer(f)) {
        near = length_below(f.dx, f.dy, limit);
      } else {
        f.t = 1.0;
        near = length_below(f.dx2, f.dy2, limit);
      }
      if (near && bridge_cuts_into_arc_circle(run, link, f)) return false;
      break;
  }
  if (!strictly_between(-1e-7, f.t, 1.0000001) || !near) return false;
  *share = std::min(std::max(f.t, BRIDGE_SHARE_LOW), BRIDGE_SHARE_HIGH);
  return true;
}

// accept_foot for a link that links_in_foot_reach listed for the same point and band: its
// bounding circle is known to lie within reach, so it is not measured a second time.
bool accept_listed_foot(const RingLinkRun& run, int32_t link, double x, double y, double band,
                        double factor, double* share) {
  const LinkFoot f = foot_on_link(run.links[link], run.nodes, x, y, band, false);
  return accept_link_foot(run, link, f, band, factor, share);
}

}  // namespace

bool accept_foot(const RingLinkRun& run, int32_t link, double x, double y, double band,
                 double factor, double* share) {
  const LinkFoot f = foot_on_link(run.links[link], run.nodes, x, y, band);
  return accept_link_foot(run, link, f, band, factor, share);
}

namespace {

// The links of the ring whose bounding circles may lie within `reach` of (x, y) and that `keep`
// takes, ascending.
template <typename Keep>
const ScratchVector<int32_t>& collect_near_links(RingLinkRun* run, RingTable table, int32_t ring,
                                               double x, double y, double reach, Keep&& keep) {
  ScratchVector<int32_t>& out = run->scratch;
  out.clear();
  const RingState& r = ring_state(*run, table, ring);
  const bool island = table == RingTable::ISLAND;
  RingGrid& grid = island ? run->island_grid[ring] : run->boundary_grid[ring];
  const LoopBox& box = island ? run->island_reach_box[ring] : run->boundary_reach_box[ring];
  reach += QUERY_SLACK;
  if (run->indexed && !box_near(box, x, y, reach)) return out;
  if (run->indexed && !grid.built) build_grid(*run, r, box, &grid);
  if (!run->indexed || grid.columns == 0) {
    for (int32_t k = r.start_link; k <= r.end_link; ++k) {
      if (keep(k)) out.push_back(k);
    }
    return out;
  }
  const int32_t c0 = grid_cell_index(x - reach, grid.low_x, grid.cell, grid.columns);
  const int32_t c1 = grid_cell_index(x + reach, grid.low_x, grid.cell, grid.columns);
  const int32_t r0 = grid_cell_index(y - reach, grid.low_y, grid.cell, grid.rows);
  const int32_t r1 = grid_cell_index(y + reach, grid.low_y, grid.cell, grid.rows);
  // A link in several cells is listed once: the stamp of this search marks it.
  if (run->link_seen.size() <= static_cast<size_t>(r.end_link)) {
    run->link_seen.resize(static_cast<size_t>(r.end_link) + 1, 0);
  }
  const int32_t stamp = ++run->search_count;
  for (int32_t row = r0; row <= r1; ++row) {
    for (int32_t col = c0; col <= c1; ++col) {
      const size_t c = static_cast<size_t>(row) * grid.columns + col;
      for (int32_t e = grid.cell_begin[c]; e < grid.cell_begin[c + 1]; ++e) {
        const int32_t k = grid.cell_links[e];
        if (run->link_seen[static_cast<size_t>(k)] == stamp) continue;
        run->link_seen[static_cast<size_t>(k)] = stamp;
        if (keep(k)) out.push_back(k);
      }
    }
  }
  // Ascending, as a scan of the ring lists them (a few links: sorted by insertion).
  for (size_t i = 1; i < out.size(); ++i) {
    const int32_t k = out[i];
    size_t j = i;
    for (; j > 0 && out[j - 1] > k; --j) out[j] = out[j - 1];
    out[j] = k;
  }
  return out;
}

}  // namespace

const ScratchVector<int32_t>& near_links(RingLinkRun* run, RingTable table, int32_t ring, double x,
                                       double y, double reach) {
  return collect_near_links(run, table, ring, x, y, reach, [](int32_t) { return true; });
}

const ScratchVector<int32_t>& links_in_foot_reach(RingLinkRun* run, RingTable table, int32_t ring,
                                                double x, double y, double band) {
  const double reach = REACH_FACTOR * band;
  return collect_near_links(run, table, ring, x, y, reach, [&](int32_t k) {
    return !beyond_reach(run->links[k], x, y, reach);
  });
}

void find_boundary_bridges(RingLinkRun* run) {
  const int32_t count = static_cast<int32_t>(run->boundary.size());
  for (int32_t a = 0; a < count; ++a) {
    const int32_t parent_number = run->boundary[a].ring - 1;
    if (parent_number < 0 || parent_number >= static_cast<int32_t>(run->boundary_by_number.size())) {
      continue;
    }
    const ScratchVector<int32_t>& parents = run->boundary_by_number[parent_number];
    for (const int32_t b : parents) {
      const RingState& ra = run->boundary[a];
      const RingState& rb = run->boundary[b];
      if (run->indexed &&
          !box_may_hold(run->boundary_reach_box[b], run->boundary_nodes_box[a])) {
        continue;
      }
      // Rings of neighbouring numbers lie a step apart: they never cross.
      if (uncrossed_contour_inside(run->links, run->nodes, ra.start_link, rb.start_link,
                                   rb.end_link, CONTOUR_COUNTER_CLOCKWISE) != 1) {
        continue;
      }
      const double band = ra.spacing;
      for (int32_t l = ra.start_link; l <= ra.end_link; ++l) {
        const ContourNode& p = link_start(*run, l);
        const ScratchVector<int32_t>& near =
            links_in_foot_reach(run, RingTable::BOUNDARY, b, p.x, p.y, band);
        for (const int32_t m : near) {
          double t = 0.0;
          if (accept_listed_foot(*run, m, p.x, p.y, band, 1.001, &t)) {
            run->boundary_bridges.push_back({a, b, l + BRIDGE_SHARE_LOW, m + t});
          }
        }
      }
    }
  }
}

void find_island_bridges(RingLinkRun* run) {
  ScratchVector<FoundBridge> found;
  const int32_t count = static_cast<int32_t>(run->island.size());
  for (int32_t a = 0; a < count; ++a) {
    const size_t outer_number = static_cast<size_t>(run->island[a].ring) + 1;
    if (outer_number >= run->island_by_number.size()) continue;
    const ScratchVector<int32_t>& outers = run->island_by_number[outer_number];
    for (const int32_t b : outers) {
      const RingState& ra = run->island[a];
      const RingState& rb = run->island[b];
      if (run->indexed && !box_may_hold(run->island_reach_box[b], run->island_nodes_box[a])) {
        continue;
      }
      // Rings of neighbouring numbers lie a step apart: they never cross.
      if (uncrossed_contour_inside(run->links, run->nodes, ra.start_link, rb.start_link,
                                   rb.end_link, CONTOUR_CLOCKWISE) != 1) {
        continue;
      }
      const double band = rb.spacing;
      // The vertices of the outer ring against the links of the inner one; the table keeps
      // the order of the inner ring's links first.
      for (int32_t m = rb.start_link; m <= rb.end_link; ++m) {
        const ContourNode& p = link_start(*run, m);
        const ScratchVector<int32_t>& near =
            links_in_foot_reach(run, RingTable::ISLAND, a, p.x, p.y, band);
        for (const int32_t l : near) {
          double t = 0.0;
          if (accept_listed_foot(*run, l, p.x, p.y, band, 1.001, &t)) {
            found.push_back({l, m, 0, {a, b, l + t, m + BRIDGE_SHARE_LOW}});
          }
        }
      }
      append_sorted(&found, &run->island_bridges);
    }
  }
}

void find_boundary_island_bridges(RingLinkRun* run) {
  const int32_t count = static_cast<int32_t>(run->boundary.size());
  for (int32_t a = 0; a < count; ++a) {
    const int32_t number = run->boundary[a].ring - 1;
    if (number < 0 || number >= static_cast<int32_t>(run->island_by_number.size())) continue;
    const ScratchVector<int32_t>& islands = run->island_by_number[number];
    for (const int32_t b : islands) {
      const RingState& ra = run->boundary[a];
      const RingState& rb = run->island[b];
      const double band = std::max(ra.spacing, rb.spacing);
      if (run->indexed && !boxes_near(run->boundary_nodes_box[a], run->island_reach_box[b],
                                      REACH_FACTOR * band + QUERY_SLACK)) {
        continue;
      }
      for (int32_t l = ra.start_link; l <= ra.end_link; ++l) {
        const ContourNode& p = link_start(*run, l);
        const ScratchVector<int32_t>& near =
            links_in_foot_reach(run, RingTable::ISLAND, b, p.x, p.y, band);
        for (const int32_t m : near) {
          double t = 0.0;
          if (accept_listed_foot(*run, m, p.x, p.y, band, 1.001, &t)) {
            run->mixed_bridges.push_back({a, b, l + BRIDGE_SHARE_LOW, m + t});
          }
        }
      }
    }
  }
}

void find_orphan_island_bridges(RingLinkRun* run, int32_t island_ring) {
  const ContourSettings& s = run->settings;
  const double w = std::min(s.rough_width, 2.0 * s.rough_width * s.rough_stepover);
  const RingState& ri = run->island[island_ring];
  if (ri.ring < 0 || ri.ring >= static_cast<int32_t>(run->boundary_by_number.size())) return;
  const ScratchVector<int32_t>& boundaries = run->boundary_by_number[ri.ring];
  ScratchVector<FoundBridge> found;
  for (const int32_t a : boundaries) {
    const RingState& ra = run->boundary[a];
    if (run->indexed &&
        !box_may_hold(run->boundary_reach_box[a], run->island_nodes_box[island_ring])) {
      continue;
    }
    if (contour_inside(run->links, run->nodes, ri.start_link, ri.end_link, ra.start_link,
                       ra.end_link, CONTOUR_COUNTER_CLOCKWISE) != 1) {
      continue;
    }
    // (a) the boundary ring's vertices against the island ring's links.
    for (int32_t k = ra.start_link; k <= ra.end_link; ++k) {
      const ContourNode& p = link_start(*run, k);
      const ScratchVector<int32_t>& near =
          links_in_foot_reach(run, RingTable::ISLAND, island_ring, p.x, p.y, w);
      for (const int32_t l : near) {
        double t = 0.0;
        if (accept_listed_foot(*run, l, p.x, p.y, w, 1.01, &t)) {
          found.push_back({k, l, 0, {a, island_ring, k + BRIDGE_SHARE_LOW, l + t}});
        }
      }
    }
    // (b) the island ring's vertices against the boundary ring's links.
    for (int32_t l = ri.start_link; l <= ri.end_link; ++l) {
      const ContourNode& p = link_start(*run, l);
      const ScratchVector<int32_t>& near =
          links_in_foot_reach(run, RingTable::BOUNDARY, a, p.x, p.y, 1.001 * w);
      for (const int32_t k : near) {
        double t = 0.0;
        if (accept_listed_foot(*run, k, p.x, p.y, 1.001 * w, 1.01, &t)) {
          found.push_back({k, l, 1, {a, island_ring, k + t, l + BRIDGE_SHARE_LOW}});
        }
      }
    }
    append_sorted(&found, &run->mixed_bridges);
  }
}

void find_all_bridges(RingLinkRun* run) {
  find_boundary_bridges(run);
  find_island_bridges(run);
  find_boundary_island_bridges(run);
  if (run->finishing || run->contour) return;
  // Island rings that no bridge names get bridges to the boundary ring of their own number.
  ScratchVector<int32_t> named(run->island.size(), 0);
  for (const RingBridge& b : run->island_bridges) named[b.ring_a] = 1;
  for (const RingBridge& b : run->mixed_bridges) named[b.ring_b] = 1;
  for (size_t i = 0; i < run->island.size(); ++i) {
    if (!named[i]) find_orphan_island_bridges(run, static_cast<int32_t>(i));
  }
}
