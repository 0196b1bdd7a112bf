// Ring linking: where a piece of path starts, and the depth-first walk of the boundary rings
// from the innermost ring outwards, into every deeper branch at the first bridge met.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cam/ring_linking_internal.h"
#include "cam/toolpath_engine_internal.h"

namespace {

// Where on its longest link a fresh start goes down.
constexpr double START_SHARE = 0.513;

double longest_link_start(const RingLinkRun& run, const RingState& r) {
  int32_t best = r.start_link;
  double longest = -1.0;
  for (int32_t k = r.start_link; k <= r.end_link; ++k) {
    const double d = segment_length(run.links[k], run.nodes);
    if (d > longest) {
      longest = d;
      best = k;
    }
  }
  return best + START_SHARE;
}

double wall_distance_of_ring(RingLinkRun* run, int32_t ring) {
  double& d = run->wall_distance[ring];
  if (d < 0.0) {
    const ContourNode& p = run->nodes[run->links[run->boundary[ring].start_link].start_node];
    d = distance_to_walls(p.x, p.y);
  }
  return d;
}

// The first foot of (x, y) on an untouched boundary ring (with ring number `number`, or any
// when negative) within 1.01 x band; the ring and parameter are written. With from_wall the
// band is measured from the wall: each ring's own distance from the wall is taken off it.
bool foot_on_boundary(RingLinkRun* run, int32_t number, double x, double y, double band,
                      bool from_wall, int32_t* ring, double* param) {
  for (int32_t r = 0; r < static_cast<int32_t>(run->boundary.size()); ++r) {
    const RingState& s = run->boundary[r];
    if (s.state != RING_UNTOUCHED || (number >= 0 && s.ring != number)) continue;
    const double b = from_wall ? band - wall_distance_of_ring(run, r) : band;
    if (!(b > 0.0)) continue;
    for (const int32_t p : near_links(run, RingTable::BOUNDARY, r, x, y, 1.1 * 1.01 * b)) {
      double t = 0.0;
      if (accept_foot(*run, p, x, y, 1.01 * b, 1.0, &t)) {
        *ring = r;
        *param = p + t;
        return true;
      }
    }
  }
  return false;
}

bool foot_on_island(RingLinkRun* run, int32_t number, double x, double y, double band,
                    int32_t* ring, double* param) {
  for (int32_t r = 0; r < static_cast<int32_t>(run->island.size()); ++r) {
    const RingState& s = run->island[r];
    if (s.state != RING_UNTOUCHED || (number >= 0 && s.ring != number)) continue;
    for (const int32_t p : near_links(run, RingTable::ISLAND, r, x, y, 1.1 * 1.01 * band)) {
      double t = 0.0;
      if (accept_foot(*run, p, x, y, 1.01 * band, 1.0, &t)) {
        *ring = r;
        *param = p + t;
        return true;
      }
    }
  }
  return false;
}

RingStart boundary_lead_in(RingLinkRun* run, int32_t ring, double x, double y, double param) {
  append_node(run, ring, x, NODE_FREE);
  append_node(run, ring, y, NODE_FREE);
  append_node(run, ring, param, NODE_STEP);
  return {StartKind::BOUNDARY, ring, param};
}

RingStart island_lead_in(RingLinkRun* run, int32_t ring, double x, double y, double param) {
  append_node(run, ring, x, -NODE_FREE);
  append_node(run, ring, y, -NODE_FREE);
  append_node(run, ring, param, -NODE_STEP);
  walk_island_ring(run, ring, param, walk_direction(*run));
  return {StartKind::ISLAND, ring, param};
}

// Parameter distance from `from` forward to `to` on a ring of length L, in [0, L).
double forward_gap(double from, double to, double length) {
  double c = to - from;
  if (c < 0.0) c += length;
  return c;
}

}  // namespace

namespace {

constexpr int32_t WALL_GRID_MOST = 256;  // cells along either side at most

// Calls f(k) for every wall segment.
template <typename F>
void for_each_wall(const ToolpathEngineState& g, F f) {
  for (int32_t k = g.wall_start; k <= g.wall_end; ++k) f(k);
  for (size_t i = 0; i < g.wall_island_start.size(); ++i)
    for (int32_t k = g.wall_island_start[i]; k <= g.wall_island_end[i]; ++k) f(k);
}

// The box a segment lies in: its ends, or an arc's whole circle. False for a segment whose
// numbers are not finite (the grid then is not used).
bool wall_box(const ContourLink& l, const ContourNode* nodes, double box[4]) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  if (l.kind == SEGMENT_ARC) {
    const ContourNode& c = nodes[l.centre_node];
    const double r = std::fabs(l.radius);
    box[0] = c.x - r, box[1] = c.y - r, box[2] = c.x + r, box[3] = c.y + r;
  } else {
    box[0] = std::min(s.x, e.x), box[1] = std::min(s.y, e.y);
    box[2] = std::max(s.x, e.x), box[3] = std::max(s.y, e.y);
  }
  return std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) &&
         std::isfinite(box[3]);
}

// Builds the grid of the walls; false when it cannot be used (the caller measures every wall).
bool build_wall_grid(ToolpathEngineState& g) {
  ToolpathEngineState::WallGrid& grid = g.wall_grid;
  grid = ToolpathEngineState::WallGrid{};
  grid.links = g.work_links.data();
  grid.nodes = g.work_nodes.data();
  grid.link_count = g.work_links.size();
  double extent[4] = {1e300, 1e300, -1e300, -1e300};
  int32_t count = 0;
  bool finite = true;
  for_each_wall(g, [&](int32_t k) {
    double box[4];
    if (k < 0 || static_cast<size_t>(k) >= g.work_links.size() ||
        !wall_box(g.work_links[static_cast<size_t>(k)], grid.nodes, box)) {
      finite = false;
      return;
    }
    extent[0] = std::min(extent[0], box[0]), extent[1] = std::min(extent[1], box[1]);
    extent[2] = std::max(extent[2], box[2]), extent[3] = std::max(extent[3], box[3]);
    ++count;
  });
  if (!finite || count == 0) return false;
  const double w = extent[2] - extent[0], h = extent[3] - extent[1];
  // About one segment a cell, never more than WALL_GRID_MOST cells a side.
  double cell = std::sqrt(std::max(w * h, 1e-12) / count);
  cell = std::max({cell, w / WALL_GRID_MOST, h / WALL_GRID_MOST, 1e-9});
  grid.x0 = extent[0];
  grid.y0 = extent[1];
  grid.cell = cell;
  grid.columns = std::min(WALL_GRID_MOST, static_cast<int32_t>(w / cell) + 1);
  grid.rows = std::min(WALL_GRID_MOST, static_cast<int32_t>(h / cell) + 1);
  const auto column_of = [&](double v) {
    return std::clamp(static_cast<int32_t>(std::floor((v - grid.x0) / cell)), 0, grid.columns - 1);
  };
  const auto row_of = [&](double v) {
    return std::clamp(static_cast<int32_t>(std::floor((v - grid.y0) / cell)), 0, grid.rows - 1);
  };
  const size_t cells = static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows);
  grid.cell_first.assign(cells + 1, 0);
  // Counted, then placed: each segment goes into every cell its box meets.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int32_t> next;
    if (pass == 1) {
      for (size_t c = 0; c < cells; ++c) grid.cell_first[c + 1] += grid.cell_first[c];
      grid.members.assign(static_cast<size_t>(grid.cell_first[cells]), 0);
      next.assign(grid.cell_first.begin(), grid.cell_first.end() - 1);
    }
    for_each_wall(g, [&](int32_t k) {
      double box[4];
      wall_box(g.work_links[static_cast<size_t>(k)], grid.nodes, box);
      for (int32_t row = row_of(box[1]); row <= row_of(box[3]); ++row) {
        for (int32_t column = column_of(box[0]); column <= column_of(box[2]); ++column) {
          const size_t c = static_cast<size_t>(row) * static_cast<size_t>(grid.columns) +
                           static_cast<size_t>(column);
          if (pass == 0) ++grid.cell_first[c + 1];
          else grid.members[static_cast<size_t>(next[c]++)] = k;
        }
      }
    });
  }
  grid.seen.assign(g.work_links.size(), 0);
  grid.built = true;
  return true;
}

// The distance through the grid: rings of cells round the point's cell, until the square they
// cover holds the point farther from its edge than the nearest segment found (a segment not
// met lies wholly outside it). Every segment met is measured as distance_to_contours measures
// it, so the answer is the same number.
double distance_by_grid(ToolpathEngineState& g, double x, double y) {
  ToolpathEngineState::WallGrid& grid = g.wall_grid;
  if (++grid.query == 0) {
    std::fill(grid.seen.begin(), grid.seen.end(), 0);
    grid.query = 1;
  }
  const double fx = std::floor((x - grid.x0) / grid.cell);
  const double fy = std::floor((y - grid.y0) / grid.cell);
  const int32_t ix = static_cast<int32_t>(std::clamp(fx, 0.0, static_cast<double>(grid.columns - 1)));
  const int32_t iy = static_cast<int32_t>(std::clamp(fy, 0.0, static_cast<double>(grid.rows - 1)));
  double best = CONTOUR_NO_DISTANCE;
  const auto visit = [&](int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= grid.columns || row >= grid.rows) return;
    const size_t c = static_cast<size_t>(row) * static_cast<size_t>(grid.columns) +
                     static_cast<size_t>(column);
    for (int32_t m = grid.cell_first[c]; m < grid.cell_first[c + 1]; ++m) {
      const int32_t k = grid.members[static_cast<size_t>(m)];
      if (grid.seen[static_cast<size_t>(k)] == grid.query) continue;
      grid.seen[static_cast<size_t>(k)] = grid.query;
      best = std::min(best, distance_to_segment(x, y, g.work_links[static_cast<size_t>(k)],
                                                grid.nodes, best * 1.001));
    }
  };
  for (int32_t r = 0;; ++r) {
    if (r == 0) {
      visit(ix, iy);
    } else {
      for (int32_t column = ix - r; column <= ix + r; ++column) {
        visit(column, iy - r);
        visit(column, iy + r);
      }
      for (int32_t row = iy - r + 1; row <= iy + r - 1; ++row) {
        visit(ix - r, row);
        visit(ix + r, row);
      }
    }
    if (ix - r <= 0 && iy - r <= 0 && ix + r >= grid.columns - 1 && iy + r >= grid.rows - 1) break;
    const double left = x - (grid.x0 + (ix - r) * grid.cell);
    const double right = grid.x0 + (ix + r + 1) * grid.cell - x;
    const double below = y - (grid.y0 + (iy - r) * grid.cell);
    const double above = grid.y0 + (iy + r + 1) * grid.cell - y;
    // Beyond the far mark a skipped segment would count as the mark: measured as before then.
    if (best * 1.001 < CONTOUR_FAR_DISTANCE && std::min({left, right, below, above}) > best) break;
  }
  return best;
}

}  // namespace

void forget_wall_grid() { g_toolpath_engine.wall_grid.built = false; }

double distance_to_walls(double x, double y) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (g.wall_end < g.wall_start || g.work_links.empty()) return CONTOUR_NO_DISTANCE;
  ToolpathEngineState::WallGrid& grid = g.wall_grid;
  const bool current = grid.built && grid.links == g.work_links.data() &&
                       grid.nodes == g.work_nodes.data() && grid.link_count == g.work_links.size();
  if ((current || build_wall_grid(g)) && std::isfinite(x) && std::isfinite(y))
    return distance_by_grid(g, x, y);
  return distance_to_contours(g.work_links.data(), g.work_nodes.data(), g.wall_start, g.wall_end,
                              g.wall_island_start.data(), g.wall_island_end.data(),
                              static_cast<int32_t>(g.wall_island_start.size()), x, y);
}

bool straight_clears_walls(double x0, double y0, double x1, double y1, double r) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  const double least = r * (1.0 - 1e-9);
  // The distance changes no faster than the tool goes: clear of the walls by some way, the next
  // point that could come nearer than r is as far on.
  const double finest = std::max(r * 1e-3, 1e-9);
  for (double along = 0.0;;) {
    const double t = length > 0.0 ? std::min(along, length) / length : 0.0;
    const double d = distance_to_walls(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    if (d < least) return false;
    if (along >= length) return true;
    along += std::max(finest, d - least);
  }
}

RingStart find_finish_start(RingLinkRun* run) {
  const ToolpathEngineState& g = g_toolpath_engine;
  const int32_t count = std::min<int32_t>(g.wall_point_next,
                                          static_cast<int32_t>(g.wall_points.size()));
  if (count <= 0) return {};
  const ContourSettings& s = run->settings;
  const double reach = s.rough_width / 2.0 + s.finish_allowance;
  int32_t top = 0;
  for (const RingState& r : run->boundary) top = std::max(top, r.ring);
  for (const RingState& r : run->island) top = std::max(top, r.ring);
  // The island rings a wall point may start on at each ring number, with the band their own
  // island leaves them: the same for every wall point tried.
  struct IslandBand {
    int32_t ring;
    double band;
  };
  std::vector<IslandBand> bands;
  for (int32_t n = std::min(s.finish_rings, top); n >= 1; --n) {
    bands.clear();
    for (int32_t r = 0; r < static_cast<int32_t>(run->island.size()); ++r) {
      const RingState& st = run->island[r];
      if (st.state != RING_UNTOUCHED || st.ring != n) continue;
      const ContourNode& v = run->nodes[run->links[st.start_link].start_node];
      const double b = reach - distance_to_walls(v.x, v.y);
      if (b > 0.0) bands.push_back({r, b});
    }
    for (int32_t i = 0; i < count; ++i) {
      const ContourNode p = g.wall_points[i];
      int32_t ring = -1;
      double param = 0.0;
      if (foot_on_boundary(run, n, p.x, p.y, reach, true, &ring, &param)) {
        return boundary_lead_in(run, ring, p.x, p.y, param);
      }
      // Island rings lie by their own islands; the same band from the roughing ring.
      for (const IslandBand& island : bands) {
        const double b = island.band;
        for (const int32_t k :
             near_links(run, RingTable::ISLAND, island.ring, p.x, p.y, 1.1 * 1.01 * b)) {
          double t = 0.0;
          if (accept_foot(*run, k, p.x, p.y, 1.01 * b, 1.0, &t)) {
            return island_lead_in(run, island.ring, p.x, p.y, k + t);
          }
        }
      }
    }
  }
  return {};
}

RingStart find_profile_lead_in(RingLinkRun* run) {
  const double h = run->settings.rough_width / 2.0;
  auto each_vertex = [&](const RingEntry* entries, int32_t count, auto&& f) -> RingStart {
    for (int32_t i = 0; i < count; ++i) {
      if (entries[i].ring != 2) continue;
      for (int32_t j = entries[i].start_link; j <= entries[i].end_link; ++j) {
        const ContourNode& p = run->nodes[run->links[j].start_node];
        const RingStart s = f(p);
        if (s.kind != StartKind::NONE) return s;
      }
    }
    return {};
  };
  auto onto_boundary = [&](const ContourNode& p) -> RingStart {
    int32_t ring = -1;
    double param = 0.0;
    if (!foot_on_boundary(run, -1, p.x, p.y, h, false, &ring, &param)) return {};
    return boundary_lead_in(run, ring, p.x, p.y, param);
  };
  auto onto_island = [&](const ContourNode& p) -> RingStart {
    int32_t ring = -1;
    double param = 0.0;
    if (!foot_on_island(run, -1, p.x, p.y, h, &ring, &param)) return {};
    return island_lead_in(run, ring, p.x, p.y, param);
  };
  RingStart s = each_vertex(run->boundary_entries, run->boundary_entry_count, onto_boundary);
  if (s.kind == StartKind::NONE) {
    s = each_vertex(run->boundary_entries, run->boundary_entry_count, onto_island);
  }
  if (s.kind == StartKind::NONE) {
    s = each_vertex(run->island_entries, run->island_entry_count, onto_island);
  }
  return s;
}

RingStart choose_start_ring(RingLinkRun* run) {
  int32_t n = 0;
  for (const RingState& r : run->boundary) {
    if (r.state == RING_UNTOUCHED) n = std::max(n, r.ring);
  }
  if (n > 0) {
    int32_t ring = -1;
    double longest = -1.0;
    for (int32_t i = 0; i < static_cast<int32_t>(run->boundary.size()); ++i) {
      const RingState& r = run->boundary[i];
      if (r.state != RING_UNTOUCHED || r.ring != n) continue;
      const double d = contour_length(run->links, run->nodes, r.start_link, r.end_link);
      if (d > longest) {
        longest = d;
        ring = i;
      }
    }
    const RingState& r = run->boundary[ring];
    int32_t outer = -1;
    if (n > 1) {
      for (int32_t i = 0; i < static_cast<int32_t>(run->boundary.size()); ++i) {
        const RingState& o = run->boundary[i];
        if (o.state != RING_UNTOUCHED || o.ring != 1) continue;
        if (contour_inside(run->links, run->nodes, r.start_link, r.end_link, o.start_link,
                           o.end_link, CONTOUR_COUNTER_CLOCKWISE) == 1) {
          outer = i;
          break;
        }
      }
    }
    double start = 0.0;
    if (outer < 0) {
      start = longest_link_start(*run, r);
    } else {
      // Where the innermost ring comes nearest the wall side, so that the walk outwards is short.
      const RingState& o = run->boundary[outer];
      double best = 1e300;
      for (int32_t q = r.start_link; q <= r.end_link; ++q) {
        const double v = q + START_SHARE;
        double x = 0.0, y = 0.0, param = 0.0, d = 0.0;
        point_on_ring(*run, RingTable::BOUNDARY, ring, v, &x, &y);
        nearest_point_on_contour(run->links, run->nodes, x, y, o.start_link, o.end_link, &param,
                                 &d);
        const double m = d - 0.0001 * segment_length(run->links[q], run->nodes);
        if (m < best) {
          best = m;
          start = v;
        }
      }
    }
    append_node(run, ring, start, NODE_START);
    return {StartKind::BOUNDARY, ring, start};
  }
  int32_t top = -1, ring = -1;
  double longest = -1.0;
  for (int32_t i = 0; i < static_cast<int32_t>(run->island.size()); ++i) {
    const RingState& r = run->island[i];
    if (r.state != RING_UNTOUCHED) continue;
    const double d = contour_length(run->links, run->nodes, r.start_link, r.end_link);
    if (r.ring > top || (r.ring == top && d > longest)) {
      top = r.ring;
      longest = d;
      ring = i;
    }
  }
  if (ring < 0) return {};
  const double start = longest_link_start(*run, run->island[ring]);
  append_node(run, ring, start, -NODE_START);
  walk_island_ring(run, ring, start, walk_direction(*run));
  return {StartKind::ISLAND, ring, start};
}

RingStart find_piece_start(RingLinkRun* run) {
  RingStart s;
  if (run->finishing) {
    s = find_finish_start(run);
  } else if (run->contour && run->settings.entry_mode < 2) {
    s = find_profile_lead_in(run);
  }
  if (s.kind == StartKind::NONE) s = choose_start_ring(run);
  return s;
}

int32_t next_bridge_on_ring(const RingLinkRun& run, int32_t ring, double a, double b,
                            bool* exact) {
  *exact = false;
  const double length = ring_length(run.boundary[ring]);
  const bool increasing = run.settings.cut_direction == 1;
  double o = b - a;
  if (o < 0.0) o += length;
  if (!increasing) o += length;
  int32_t best = -1;
  double best_c = 0.0;
  for (const int32_t i : run.by_ring.boundary_by_b[ring]) {
    const RingBridge& br = run.boundary_bridges[i];
    if (run.boundary[br.ring_a].state != RING_UNTOUCHED) continue;
    if (std::fabs(br.param_b - b) < 1e-6) {
      *exact = true;
      return i;
    }
    const double c = forward_gap(a, br.param_b, length);
    if (increasing ? (c > o && (best < 0 || c < best_c)) : (c < o && (best < 0 || c > best_c))) {
      best = i;
      best_c = c;
    }
  }
  return best;
}

Climb climb_to_parent_ring(RingLinkRun* run, int32_t ring, double b) {
  const RingState cur = run->boundary[ring];
  if (cur.ring == 1) return {};
  // Back to the ring the bridge came from, where it left it: depth first.
  if (cur.parent >= 0 && run->boundary[cur.parent].state == RING_ENTERED) {
    Climb back;
    back.kind = ClimbKind::PARENT;
    back.ring = cur.parent;
    back.param = cur.depart_param;
    return back;
  }
  double x = 0.0, y = 0.0;
  point_on_ring(*run, RingTable::BOUNDARY, ring, b, &x, &y);
  const int32_t number = cur.ring - 1;
  Climb best;
  double best_d = 999999999999.0;
  if (number >= 0 && number < static_cast<int32_t>(run->boundary_by_number.size())) {
    const double band = 2.0 * cur.spacing;
    for (const int32_t g : run->boundary_by_number[number]) {
      const RingState& parent = run->boundary[g];
      // A finished ring is cut already: climbing onto it would cut its lap again.
      if (parent.state == RING_FINISHED) continue;
      const double limit = 1.000001 * cur.spacing + (parent.ring > 1 ? parent.spacing : 0.0);
      for (const int32_t t : near_links(run, RingTable::BOUNDARY, g, x, y, 1.1 * band)) {
        double d = 0.0;
        const double s = nearest_point_on_link(run->links[t], run->nodes, x, y, band, &d);
        if (d < limit && d < best_d) {
          best_d = d;
          best.kind = ClimbKind::PARENT;
          best.ring = g;
          best.param = t + s;
        }
      }
    }
  }
  if (best.kind == ClimbKind::PARENT) return best;
  const double length = ring_length(cur);
  const bool increasing = run->settings.cut_direction == 1;
  double best_c = 0.0;
  for (const int32_t i : run->by_ring.boundary_by_a[ring]) {
    const RingBridge& br = run->boundary_bridges[i];
    if (run->boundary[br.ring_b].state != RING_UNTOUCHED) continue;
    const double c = forward_gap(b, br.param_a, length);
    const bool better = increasing ? (c > 0.0 && (best.bridge < 0 || c < best_c))
                                   : (c < length && (best.bridge < 0 || c > best_c));
    if (better) {
      best.kind = ClimbKind::RETRACE;
      best.bridge = i;
      best_c = c;
    }
  }
  return best;
}

bool run_boundary_walk(RingLinkRun* run, int32_t ring, double a, double b, int32_t* end_ring,
                       double* end_param) {
  const int32_t direction = walk_direction(*run);
  // The walk asks each ring for its own bridges.
  if (run->by_ring.boundary_by_b.size() != run->boundary.size()) compact_bridges(run);
  int32_t cur = ring;
  for (;;) {
    if (engine_escape_pressed()) {
      run->cancelled = true;
      return false;
    }
    if (run->too_many) return false;
    bool exact = false;
    const int32_t r = next_bridge_on_ring(*run, cur, a, b, &exact);
    if (!(r >= 0 && exact)) {
      walk_boundary_ring(run, cur, b, a, r >= 0 ? run->boundary_bridges[r].param_b : -10.0,
                         direction);
    }
    if (r >= 0) {
      const RingBridge br = run->boundary_bridges[r];
      run->boundary[cur].exit_param = br.param_b;
      RingState& deeper = run->boundary[br.ring_a];
      a = b = br.param_a;
      deeper.entry_param = a;
      deeper.depart_param = br.param_b;
      deeper.parent = cur;
      // Entered now, so that no other bridge leads into it while its walk is pending.
      set_ring_state(run, RingTable::BOUNDARY, br.ring_a, RING_ENTERED);
      cur = br.ring_a;
      append_node(run, cur, a, NODE_STEP);
      continue;
    }
    set_ring_state(run, RingTable::BOUNDARY, cur, RING_FINISHED);
    b = a;
    // A retrace only moves forward along the finished ring; a lap of them finds nothing new.
    int32_t retraces = 0;
    const int32_t most = static_cast<int32_t>(ring_length(run->boundary[cur])) + 2;
    for (;;) {
      const Climb c =
          retraces > most ? Climb{} : climb_to_parent_ring(run, cur, b);
      if (c.kind == ClimbKind::NONE) {
        add_end_island_bridges(run, cur, b);
        *end_ring = cur;
        *end_param = b;
        return true;
      }
      if (c.kind == ClimbKind::RETRACE) {
        ++retraces;
        const int32_t before = run->node_count;
        const double to = run->boundary_bridges[c.bridge].param_a;
        walk_boundary_ring(run, cur, b, b, to, direction);
        b = to;
        for (int32_t n = before + 1; n < run->node_count; ++n) run->path[n].retraced = 1;
        continue;
      }
      const RingState& parent = run->boundary[c.ring];
      a = b = c.param;
      if (parent.state == RING_ENTERED) {
        a = parent.entry_param;
        // The path resumes the parent where it left it, when it came from there.
        if (run->boundary[cur].parent == c.ring) b = run->boundary[cur].depart_param;
      }
      cur = c.ring;
      append_node(run, cur, b, NODE_STEP);
      break;
    }
  }
}
