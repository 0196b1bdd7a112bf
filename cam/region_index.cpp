// The grid over a region's links.
#include "cam/region_index.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double FAR_DISTANCE = 9999999.0;  // what a scan that found nothing in band answers
// Nodes made by crossing arcs lie this far (times the coordinates' size) off their exact place.
constexpr double REGION_NODE_ROUNDING = 2e-8;

struct Box {
  double low_x, low_y, high_x, high_y;
};

// A box holding every point of the link.
Box link_box(const ContourLink& l, const ContourNode* nodes) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  Box b{std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x), std::max(s.y, e.y)};
  if (l.kind == SEGMENT_ARC) {
    b.low_x = std::min(b.low_x, l.bound_x - l.bound_radius);
    b.low_y = std::min(b.low_y, l.bound_y - l.bound_radius);
    b.high_x = std::max(b.high_x, l.bound_x + l.bound_radius);
    b.high_y = std::max(b.high_y, l.bound_y + l.bound_radius);
  }
  return b;
}

// The links of the loop as members of the index, their places filled in later.
void add_loop(RegionIndex* index, int32_t first, int32_t last) {
  for (int32_t k = first; k <= last; ++k) {
    RegionIndex::Member m{};
    m.link = k;
    index->members.push_back(m);
  }
}

// Whether px lies on the ray from x: towards +x, or towards -x when `left` is set.
bool on_ray(double px, double x, bool left) { return left ? px < x : px > x; }

// The point of the circle nearest p (p itself when it stands on the centre).
ContourNode point_on_circle(const ContourNode& c, double radius, const ContourNode& p) {
  const double d = std::hypot(p.x - c.x, p.y - c.y);
  if (!(d > 0.0)) return p;
  return {c.x + (p.x - c.x) * radius / d, c.y + (p.y - c.y) * radius / d};
}

// Where the horizontal ray from (x, y) crosses the arc (0, 1 or 2 times).
int32_t arc_ray_crossings(const ContourLink& l, const ContourNode* nodes, double x, double y,
                          bool left) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  const ContourNode& c = nodes[l.centre_node];
  const double dy = y - c.y;
  if (!(std::fabs(dy) < l.radius)) return 0;
  const double dx = std::sqrt(l.radius * l.radius - dy * dy);
  // The chord cuts the circle into two arcs: a counter-clockwise arc is the part on the
  // chord's right, a clockwise arc the part on its left. The ends are taken onto the circle
  // first: an end made by a crossing lies a rounding off it, and near the end of a flat arc
  // that would move the chord past the point asked about.
  const ContourNode a = point_on_circle(c, l.radius, s), b = point_on_circle(c, l.radius, e);
  const double chord_x = b.x - a.x, chord_y = b.y - a.y;
  const double want = l.direction == CONTOUR_CLOCKWISE ? 1.0 : -1.0;
  int32_t n = 0;
  for (const double px : {c.x - dx, c.x + dx}) {
    if (!on_ray(px, x, left)) continue;
    const double side = chord_x * (y - a.y) - chord_y * (px - a.x);
    if (side * want > 0.0) ++n;
  }
  return n;
}

}  // namespace

LoopBox loop_node_box(const ContourLink* links, const ContourNode* nodes, int32_t first,
                      int32_t last) {
  LoopBox b{1e300, 1e300, -1e300, -1e300};
  for (int32_t k = first; k <= last; ++k) {
    const ContourNode& p = nodes[links[k].start_node];
    b.low_x = std::min(b.low_x, p.x);
    b.low_y = std::min(b.low_y, p.y);
    b.high_x = std::max(b.high_x, p.x);
    b.high_y = std::max(b.high_y, p.y);
  }
  return b;
}

LoopBox loop_reach_box(const ContourLink* links, const ContourNode* nodes, int32_t first,
                       int32_t last) {
  LoopBox b{1e300, 1e300, -1e300, -1e300};
  for (int32_t k = first; k <= last; ++k) {
    const Box l = link_box(links[k], nodes);
    b.low_x = std::min(b.low_x, l.low_x);
    b.low_y = std::min(b.low_y, l.low_y);
    b.high_x = std::max(b.high_x, l.high_x);
    b.high_y = std::max(b.high_y, l.high_y);
  }
  return b;
}

bool box_may_hold(const LoopBox& outer, const LoopBox& inner) {
  return inner.low_x >= outer.low_x && inner.low_y >= outer.low_y &&
         inner.high_x <= outer.high_x && inner.high_y <= outer.high_y;
}

void build_region_index(const RegionView& region, RegionIndex* index) {
  index->links = region.links;
  index->nodes = region.nodes;
  index->members.clear();
  add_loop(index, region.start, region.end);
  for (int32_t i = 0; i < region.island_count; ++i) {
    add_loop(index, region.island_start[i], region.island_end[i]);
  }
  const size_t n = index->members.size();
  std::vector<Box> boxes(n);
  Box all{1e300, 1e300, -1e300, -1e300};
  for (size_t m = 0; m < n; ++m) {
    boxes[m] = link_box(region.links[index->members[m].link], region.nodes);
    all.low_x = std::min(all.low_x, boxes[m].low_x);
    all.low_y = std::min(all.low_y, boxes[m].low_y);
    all.high_x = std::max(all.high_x, boxes[m].high_x);
    all.high_y = std::max(all.high_y, boxes[m].high_y);
  }
  if (n == 0) all = {0.0, 0.0, 0.0, 0.0};
  const double w = all.high_x - all.low_x, h = all.high_y - all.low_y;
  // About one cell per link, square cells, never more cells than links allow.
  double cell = std::sqrt(std::max(w * h, 1e-30) / std::max<size_t>(n, 1));
  cell = std::max({cell, std::max(w, h) / (4.0 * static_cast<double>(n) + 4.0), 1e-12});
  index->low_x = all.low_x;
  index->low_y = all.low_y;
  index->cell = cell;
  index->columns = static_cast<int32_t>(std::min(w / cell + 1.0, 4.0 * n + 8.0));
  index->rows = static_cast<int32_t>(std::min(h / cell + 1.0, 4.0 * n + 8.0));
  index->columns = std::max(index->columns, 1);
  index->rows = std::max(index->rows, 1);
  const size_t cells = static_cast<size_t>(index->columns) * index->rows;
  index->cell_begin.assign(cells + 1, 0);
  // Each link's cells, worked out once for the count and the fill.
  struct CellSpan {
    int32_t c0, c1, r0, r1;
  };
  std::vector<CellSpan> spans(n);
  for (size_t m = 0; m < n; ++m) {
    const Box& b = boxes[m];
    spans[m] = {grid_cell_index(b.low_x, index->low_x, cell, index->columns),
                grid_cell_index(b.high_x, index->low_x, cell, index->columns),
                grid_cell_index(b.low_y, index->low_y, cell, index->rows),
                grid_cell_index(b.high_y, index->low_y, cell, index->rows)};
  }
  auto each_cell = [&](const CellSpan& span, auto&& f) {
    for (int32_t r = span.r0; r <= span.r1; ++r) {
      for (int32_t c = span.c0; c <= span.c1; ++c) f(static_cast<size_t>(r) * index->columns + c);
    }
  };
  for (size_t m = 0; m < n; ++m) {
    RegionIndex::Member& member = index->members[m];
    const int32_t link = member.link;
    const ContourLink& l = region.links[link];
    const ContourNode& s = region.nodes[l.start_node];
    const ContourNode& e = region.nodes[l.end_node];
    const int32_t first_column = spans[m].c0;
    member = {s.x,          s.y,          e.x,         e.y,
              l.bound_x,    l.bound_y,    l.bound_radius, link,
              l.kind == SEGMENT_ARC ? ~first_column : first_column};
    each_cell(spans[m], [&](size_t c) { ++index->cell_begin[c + 1]; });
  }
  for (size_t c = 1; c <= cells; ++c) index->cell_begin[c] += index->cell_begin[c - 1];
  std::vector<int32_t> fill(index->cell_begin.begin(), index->cell_begin.end() - 1);
  // The old entries are not kept: a larger index takes its room without copying them.
  index->cell_members.clear();
  index->cell_members.resize(static_cast<size_t>(index->cell_begin[cells]));
  for (size_t m = 0; m < n; ++m) {
    each_cell(spans[m], [&](size_t c) { index->cell_members[fill[c]++] = static_cast<int32_t>(m); });
  }
  index->stamp.assign(n, 0);
  index->boundary_count = std::max(0, region.end - region.start + 1);
  index->query = 0;
}

namespace {

// Hands each link of the region within `band` of the point (by its cells), but skip_a and
// skip_b, once to `visit`, until it answers true; true then. With `by_circle` set, only the
// links whose bounding circles come within `band` of the point.
template <bool by_circle = false, typename Visit>
bool visit_links_near(RegionIndex* index, double x, double y, double band, int32_t skip_a,
                      int32_t skip_b, Visit&& visit) {
  if (index->members.empty()) return false;
  const int32_t q = ++index->query;
  const int32_t c0 = grid_cell_index(x - band, index->low_x, index->cell, index->columns);
  const int32_t c1 = grid_cell_index(x + band, index->low_x, index->cell, index->columns);
  const int32_t r0 = grid_cell_index(y - band, index->low_y, index->cell, index->rows);
  const int32_t r1 = grid_cell_index(y + band, index->low_y, index->cell, index->rows);
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      const size_t cell = static_cast<size_t>(r) * index->columns + c;
      for (int32_t e = index->cell_begin[cell]; e < index->cell_begin[cell + 1]; ++e) {
        const int32_t at = index->cell_members[static_cast<size_t>(e)];
        const RegionIndex::Member& member = index->members[static_cast<size_t>(at)];
        if constexpr (by_circle) {
          const double bx = x - member.bound_x, by = y - member.bound_y;
          const double reach = band + member.bound_radius;
          if (bx * bx + by * by > reach * reach) continue;
        }
        const int32_t k = member.link;
        if (index->stamp[at] == q || k == skip_a || k == skip_b) continue;
        index->stamp[at] = q;
        if (visit(index->links[k])) return true;
      }
    }
  }
  return false;
}

}  // namespace

double index_distance(RegionIndex* index, double x, double y, double band, int32_t skip_a,
                      int32_t skip_b) {
  double m = FAR_DISTANCE;
  visit_links_near(index, x, y, band, skip_a, skip_b, [&](const ContourLink& l) {
    m = std::min(m, distance_to_segment(x, y, l, index->nodes, band));
    return false;
  });
  return m;
}

bool index_within(RegionIndex* index, double x, double y, double band, double limit,
                  int32_t skip_a, int32_t skip_b) {
  // As !(index_distance(...) > limit): the scan's start value counts as a distance.
  if (!(FAR_DISTANCE > limit)) return true;
  // A link whose bounding circle lies beyond the band is not within the limit: most links of
  // the cells are such, and are told by the walk without the call.
  const auto within = [&](const ContourLink& l) {
    return segment_within(x, y, l, index->nodes, band, limit);
  };
  if (band > 0.0) return visit_links_near<true>(index, x, y, band, skip_a, skip_b, within);
  return visit_links_near(index, x, y, band, skip_a, skip_b, within);
}

bool index_within_or_near(RegionIndex* index, double x, double y, double band, double limit,
                          double near_limit, int32_t skip_a, int32_t skip_b, bool* near) {
  *near = !(FAR_DISTANCE > near_limit);
  if (!(FAR_DISTANCE > limit)) return true;
  const auto within = [&](const ContourLink& l) {
    const int32_t tier = segment_within_limits(x, y, l, index->nodes, band, limit, near_limit);
    if (tier == 0) return false;
    *near = true;
    return tier == 2;
  };
  if (band > 0.0) return visit_links_near<true>(index, x, y, band, skip_a, skip_b, within);
  return visit_links_near(index, x, y, band, skip_a, skip_b, within);
}

namespace {

// The cells a horizontal ray from (x, y) passes: its row and its first and last column. The ray
// leaves towards the nearer side of the grid: either way it counts the same. False when the
// ray runs above or below every link.
struct RayCells {
  int32_t row, from, to;
  bool left;
};

bool ray_cells(const RegionIndex& index, double x, double y, RayCells* out) {
  if (y < index.low_y || y > index.low_y + index.rows * index.cell) return false;
  out->row = grid_cell_index(y, index.low_y, index.cell, index.rows);
  const int32_t c0 = grid_cell_index(x, index.low_x, index.cell, index.columns);
  out->left = c0 < index.columns / 2;
  out->from = out->left ? 0 : c0;
  out->to = out->left ? c0 : index.columns - 1;
  return true;
}

// One walk of the ray at height y along its cells: how far it passes from the nearest node of
// the links it may meet, and its parity count (in the material inside the boundary and outside
// every island).
struct RayWalk {
  double clearance;
  bool in_material;
};

RayWalk walk_ray(const RegionIndex& index, double x, double y, const RayCells& ray) {
  double clearance = HUGE_VAL;
  // Crossings of the boundary (the first loop) and of the islands, counted apart.
  int32_t boundary = 0, islands = 0;
  for (int32_t c = ray.from; c <= ray.to; ++c) {
    const size_t cell = static_cast<size_t>(ray.row) * index.columns + c;
    for (int32_t e = index.cell_begin[cell]; e < index.cell_begin[cell + 1]; ++e) {
      const int32_t at = index.cell_members[static_cast<size_t>(e)];
      const RegionIndex::Member& r = index.members[static_cast<size_t>(at)];
      clearance = std::min({clearance, std::fabs(r.start_y - y), std::fabs(r.end_y - y)});
      // A line whose ends lie both above the ray or both not above it is not crossed.
      const bool arc = r.arc();
      if (!arc && (r.start_y > y) == (r.end_y > y)) continue;
      // A link is counted in the first of its cells that the ray passes.
      if (std::max(ray.from, r.first_column()) != c) continue;
      int32_t n = 0;
      if (arc) {
        n = arc_ray_crossings(index.links[r.link], index.nodes, x, y, ray.left);
      } else {
        const double px =
            r.start_x + (y - r.start_y) * (r.end_x - r.start_x) / (r.end_y - r.start_y);
        n = on_ray(px, x, ray.left) ? 1 : 0;
      }
      if (at < index.boundary_count) {
        boundary += n;
      } else {
        islands += n;
      }
    }
  }
  return {clearance, boundary % 2 == 1 && islands % 2 == 0};
}

}  // namespace

bool index_in_material(RegionIndex* index, double x, double y, double room) {
  if (index->members.empty()) return false;
  // A ray that passes a node within the rounding of the nodes' own coordinates may count the
  // two links that meet there both or neither (an arc ending there is judged by its chord, its
  // neighbour by its ends): such a ray is not asked. The point may move up to `room` without
  // changing sides, so the first height clear of every node by ROUNDING is taken, else the
  // clearest one.
  const double extent = index->cell * std::max(index->rows, index->columns);
  const double rounding =
      REGION_NODE_ROUNDING * (1.0 + std::max({std::fabs(index->low_x), std::fabs(index->low_y),
                                              std::fabs(x), std::fabs(y), extent}));
  static constexpr double TRIES[] = {7.390851332e-7, 0.1234, -0.1871, 0.2457, -0.0611,
                                     0.3119, -0.2781, 0.0473, -0.3346, 0.1563};
  double best_y = y + room * TRIES[0], best_clearance = -1.0;
  for (const double t : TRIES) {
    const double ray_y = y + room * t;
    RayCells ray;
    if (!ray_cells(*index, x, ray_y, &ray)) continue;
    const RayWalk walk = walk_ray(*index, x, ray_y, ray);
    if (walk.clearance > rounding) return walk.in_material;
    if (walk.clearance > best_clearance) {
      best_clearance = walk.clearance;
      best_y = ray_y;
    }
  }
  RayCells ray;
  if (!ray_cells(*index, x, best_y, &ray)) return false;
  return walk_ray(*index, x, best_y, ray).in_material;
}
