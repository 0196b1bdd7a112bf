// Roughing coverage and the corner check.
#include "cam/roughing.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "cam/toolpath_engine_internal.h"

using std::numbers::pi;

namespace {

constexpr int32_t CORNER_CHECK_POLL_EVERY = 50;  // ring records between Esc polls
// A segment whose ends are closer than this part of the sweep's radius (in x and in y) is
// swept as the tool's circle about its start.
constexpr double SHORT_CORE = 0.001;

// Room behind the used links and nodes for one more swept outline.
void make_scratch_room(CoverageOutlines* cov) {
  const size_t links = static_cast<size_t>(cov->link_count) + SWEPT_OUTLINE_MAX_LINKS;
  const size_t nodes = static_cast<size_t>(cov->node_count) + SWEPT_OUTLINE_MAX_NODES;
  if (cov->links.size() < links) cov->links.resize(links * 2);
  if (cov->nodes.size() < nodes) cov->nodes.resize(nodes * 2);
}

void append_swept_outline(const ContourLink& link, const ContourNode* nodes, double radius,
                          CoverageOutlines* cov) {
  make_scratch_room(cov);
  int32_t added_links = 0, added_nodes = 0;
  segment_swept_outline(link, nodes, cov->links.data(), cov->link_count, cov->nodes.data(),
                        cov->node_count, &added_links, &added_nodes, radius);
  SweptCore core;
  core.arc = link.kind == SEGMENT_ARC;
  const bool reversed = core.arc && link.direction == CONTOUR_CLOCKWISE;
  const ContourNode& s = nodes[reversed ? link.end_node : link.start_node];
  const ContourNode& e = nodes[reversed ? link.start_node : link.end_node];
  core.start_x = s.x;
  core.start_y = s.y;
  core.end_x = e.x;
  core.end_y = e.y;
  if (core.arc) {
    core.centre_x = nodes[link.centre_node].x;
    core.centre_y = nodes[link.centre_node].y;
    core.radius = link.radius;
    core.over_half_turn = arc_sweeps_over_half_turn(link, nodes);
  }
  core.reach = radius;
  // A segment too short to have sides is swept as the tool's circle about its start.
  if (!core.arc && std::fabs(core.start_x - core.end_x) < SHORT_CORE * radius &&
      std::fabs(core.start_y - core.end_y) < SHORT_CORE * radius) {
    core.end_x = core.start_x;
    core.end_y = core.start_y;
  }
  cov->cores.push_back(core);
  cov->first.push_back(cov->link_count);
  cov->last.push_back(cov->link_count + added_links - 1);
  cov->link_count += added_links;
  cov->node_count += added_nodes;
  ++cov->outline_count;
}

void add_ring_outlines(const std::vector<RingEntry>& rings, double radius, CoverageOutlines* cov) {
  const ToolpathEngineState& g = g_toolpath_engine;
  for (const RingEntry& e : rings) {
    if (e.ring != 1) continue;
    for (int32_t k = e.start_link; k <= e.end_link; ++k) {
      append_swept_outline(g.ring_links[k], g.ring_nodes.data(), radius, cov);
    }
  }
}

int32_t ring_one_link_count(const std::vector<RingEntry>& rings) {
  int32_t t = 0;
  for (const RingEntry& e : rings) {
    if (e.ring == 1) t += e.end_link - e.start_link + 1;
  }
  return t;
}

// The box of an outline's bounding circles (it holds every point of the outline).
void outline_box(const CoverageOutlines& cov, int32_t first, int32_t last, double b[4]) {
  b[0] = b[1] = 1e300;
  b[2] = b[3] = -1e300;
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = cov.links[k];
    const ContourNode& s = cov.nodes[l.start_node];
    b[0] = std::min({b[0], s.x, l.bound_x - l.bound_radius});
    b[1] = std::min({b[1], s.y, l.bound_y - l.bound_radius});
    b[2] = std::max({b[2], s.x, l.bound_x + l.bound_radius});
    b[3] = std::max({b[3], s.y, l.bound_y + l.bound_radius});
  }
}

// Files every coverage outline in the grid cells its box covers.
void build_coverage_grid(CoverageOutlines* cov) {
  const int32_t n = cov->outline_count;
  cov->box.assign(static_cast<size_t>(n) * 4, 0.0);
  double low_x = 1e300, low_y = 1e300, high_x = -1e300, high_y = -1e300;
  for (int32_t k = 0; k < n; ++k) {
    double* b = &cov->box[static_cast<size_t>(k) * 4];
    outline_box(*cov, cov->first[k], cov->last[k], b);
    low_x = std::min(low_x, b[0]);
    low_y = std::min(low_y, b[1]);
    high_x = std::max(high_x, b[2]);
    high_y = std::max(high_y, b[3]);
  }
  if (n == 0) low_x = low_y = high_x = high_y = 0.0;
  const double w = high_x - low_x, h = high_y - low_y;
  double cell = std::sqrt(std::max(w * h, 1e-30) / std::max(n, 1));
  cell = std::max({cell, std::max(w, h) / (4.0 * n + 4.0), 1e-12});
  cov->grid_x = low_x;
  cov->grid_y = low_y;
  cov->grid_cell = cell;
  cov->grid_columns = std::max(1, static_cast<int32_t>(std::min(w / cell + 1.0, 4.0 * n + 8.0)));
  cov->grid_rows = std::max(1, static_cast<int32_t>(std::min(h / cell + 1.0, 4.0 * n + 8.0)));
  const size_t cells = static_cast<size_t>(cov->grid_columns) * cov->grid_rows;
  cov->cell_begin.assign(cells + 1, 0);
  auto each_cell = [&](int32_t k, auto&& f) {
    const double* b = &cov->box[static_cast<size_t>(k) * 4];
    const int32_t c0 = grid_cell_index(b[0], low_x, cell, cov->grid_columns);
    const int32_t c1 = grid_cell_index(b[2], low_x, cell, cov->grid_columns);
    const int32_t r0 = grid_cell_index(b[1], low_y, cell, cov->grid_rows);
    const int32_t r1 = grid_cell_index(b[3], low_y, cell, cov->grid_rows);
    for (int32_t r = r0; r <= r1; ++r) {
      for (int32_t c = c0; c <= c1; ++c) f(static_cast<size_t>(r) * cov->grid_columns + c);
    }
  };
  for (int32_t k = 0; k < n; ++k) each_cell(k, [&](size_t c) { ++cov->cell_begin[c + 1]; });
  for (size_t c = 1; c <= cells; ++c) cov->cell_begin[c] += cov->cell_begin[c - 1];
  cov->cell_items.assign(static_cast<size_t>(cov->cell_begin[cells]), 0);
  std::vector<int32_t> fill(cov->cell_begin.begin(), cov->cell_begin.end() - 1);
  for (int32_t k = 0; k < n; ++k) each_cell(k, [&](size_t c) { cov->cell_items[fill[c]++] = k; });
}

// Whether (x, y) lies within `limit` of the core segment itself, squares compared, no roots.
bool core_within(const SweptCore& core, double x, double y, double limit) {
  if (limit < 0.0) return false;
  const double limit2 = limit * limit;
  auto near = [&](double px, double py) {
    return (x - px) * (x - px) + (y - py) * (y - py) <= limit2;
  };
  if (!core.arc) {
    const double dx = core.end_x - core.start_x, dy = core.end_y - core.start_y;
    const double length2 = dx * dx + dy * dy;
    const double along = (x - core.start_x) * dx + (y - core.start_y) * dy;
    const double t = length2 > 0.0 ? std::clamp(along / length2, 0.0, 1.0) : 0.0;
    return near(core.start_x + t * dx, core.start_y + t * dy);
  }
  // Within the arc's own angle the nearest point lies on it, across the circle; outside that
  // angle it is an end. An angle of half a turn or less lies within a right angle of one end
  // or the other: an arc of no turn has the one ray of its ends, not the line through them.
  const double px = x - core.centre_x, py = y - core.centre_y;
  const double ax = core.start_x - core.centre_x, ay = core.start_y - core.centre_y;
  const double bx = core.end_x - core.centre_x, by = core.end_y - core.centre_y;
  const bool after_start = ax * py - ay * px >= 0.0, before_end = px * by - py * bx >= 0.0;
  const bool within_angle =
      core.over_half_turn
          ? after_start || before_end
          : after_start && before_end && (ax * px + ay * py >= 0.0 || bx * px + by * py >= 0.0);
  if (!within_angle) return near(core.start_x, core.start_y) || near(core.end_x, core.end_y);
  const double rho2 = px * px + py * py;
  const double high = core.radius + limit, low = core.radius - limit;
  return rho2 <= high * high && (low <= 0.0 || rho2 >= low * low);
}

// A point this much beyond the sweep's radius from the core lies outside the outline with
// room to spare: no rounding of the outline or of the side test brings it back in.
constexpr double CORE_REACH_MARGIN = 1.0001;
constexpr double CORE_REACH_SLACK = 1e-9;
constexpr double CORE_INSIDE_MARGIN = 0.9999;
// An arc of the tested outline is held by the triangle of its ends and its end tangents'
// meeting point while the chord's middle lies this part of the radius from the centre or
// more: nearer, the meeting point runs off, and the arc's bounding circle serves.
constexpr double TANGENT_TRIANGLE_MIN_COSINE = 0.25;

// Whether every point of the tested link lies within `limit` of the core. The distance to a
// straight core grows the same way along any line (it is convex), so over a line it is
// greatest at an end, and over an arc at a corner of a triangle that holds the arc. Any other
// distance moves no faster than the point, so the bounding circle's centre within the limit
// less the circle's radius tells.
bool link_within_core(const SweptCore& core, const ContourLink& l, const ContourNode* nodes,
                      double limit) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  if (!core.arc) {
    if (!core_within(core, s.x, s.y, limit) || !core_within(core, e.x, e.y, limit)) return false;
    if (l.kind != SEGMENT_ARC) return true;
    // The arc's end tangents meet on the line from the centre through the chord's middle, at
    // the radius squared over that line's length.
    const ContourNode& c = nodes[l.centre_node];
    const double mx = (s.x + e.x) * 0.5 - c.x, my = (s.y + e.y) * 0.5 - c.y;
    const double m2 = mx * mx + my * my;
    const double least = l.radius * TANGENT_TRIANGLE_MIN_COSINE;
    if (m2 >= least * least && !arc_sweeps_over_half_turn(l, nodes)) {
      const double k = l.radius * l.radius / m2;
      return core_within(core, c.x + mx * k, c.y + my * k, limit);
    }
  }
  return core_within(core, l.bound_x, l.bound_y, limit - l.bound_radius);
}

// False at once when a node of the tested outline lies outside the outline's box (its nodes
// lie on it, so they are inside any outline that holds it), or well beyond the sweep's radius
// from the core; true at once when every point of the tested outline lies well within that
// radius. Only between the two are the outlines themselves compared.
bool outline_contains(const CoverageOutlines& cov, int32_t outline, int32_t scratch_first,
                      int32_t scratch_last) {
  const double* b = &cov.box[static_cast<size_t>(outline) * 4];
  for (int32_t k = scratch_first; k <= scratch_last; ++k) {
    const ContourNode& p = cov.nodes[cov.links[k].start_node];
    if (p.x < b[0] || p.y < b[1] || p.x > b[2] || p.y > b[3]) return false;
  }
  const SweptCore& core = cov.cores[static_cast<size_t>(outline)];
  const double outside = core.reach * CORE_REACH_MARGIN + CORE_REACH_SLACK;
  for (int32_t k = scratch_first; k <= scratch_last; ++k) {
    const ContourNode& p = cov.nodes[cov.links[k].start_node];
    if (!core_within(core, p.x, p.y, outside)) return false;
  }
  const double inside = core.reach * CORE_INSIDE_MARGIN - CORE_REACH_SLACK;
  bool within = true;
  for (int32_t k = scratch_first; k <= scratch_last && within; ++k) {
    within = link_within_core(core, cov.links[k], cov.nodes.data(), inside);
  }
  if (within) return true;
  return contour_inside(cov.links.data(), cov.nodes.data(), scratch_first, scratch_last,
                        cov.first[outline], cov.last[outline], CONTOUR_COUNTER_CLOCKWISE) == 1;
}

// Writes the swept outline of the segment into the scratch space and looks for a coverage
// outline that holds it: the one that matched last first, then all in order. Returns the
// outline found or -1.
int32_t find_covering_outline(const ContourLink& segment, const ContourNode* nodes, double radius,
                              CoverageOutlines* cov) {
  if (cov->outline_count == 0) return -1;
  make_scratch_room(cov);
  int32_t added_links = 0, added_nodes = 0;
  segment_swept_outline(segment, nodes, cov->links.data(), cov->link_count, cov->nodes.data(),
                        cov->node_count, &added_links, &added_nodes, radius);
  const int32_t first = cov->link_count;
  const int32_t last = cov->link_count + added_links - 1;
  const int32_t hint = cov->search_index < cov->outline_count ? cov->search_index : 0;
  if (outline_contains(*cov, hint, first, last)) return hint;
  // Only outlines filed in the cell of the tested outline's first point can hold it.
  const ContourNode& p = cov->nodes[cov->links[first].start_node];
  const int32_t column = grid_cell_index(p.x, cov->grid_x, cov->grid_cell, cov->grid_columns);
  const int32_t row = grid_cell_index(p.y, cov->grid_y, cov->grid_cell, cov->grid_rows);
  const size_t cell = static_cast<size_t>(row) * cov->grid_columns + column;
  for (int32_t e = cov->cell_begin[cell]; e < cov->cell_begin[cell + 1]; ++e) {
    const int32_t k = cov->cell_items[e];
    if (k != hint && outline_contains(*cov, k, first, last)) return k;
  }
  return -1;
}

// The finishing segment that ends at ring-path record i, as a link over its own three nodes.
ContourLink ring_record_segment(int32_t i, ContourNode nodes[3]) {
  const std::vector<RingPathRecord>& path = g_toolpath_engine.ring_path;
  const RingPathRecord& r = path[i];
  nodes[0] = {path[i - 1].x, path[i - 1].y};
  nodes[1] = {r.x, r.y};
  nodes[2] = {r.cx, r.cy};
  ContourLink l;
  l.start_node = 0;
  l.end_node = 1;
  if (r.code == RING_LINE) {
    l.kind = SEGMENT_LINE;
  } else {
    l.kind = SEGMENT_ARC;
    l.centre_node = 2;
    l.radius = std::hypot(r.x - r.cx, r.y - r.cy);
    l.direction = r.code == RING_ARC_CW ? CONTOUR_CLOCKWISE : CONTOUR_COUNTER_CLOCKWISE;
  }
  segment_bounding_circle(&l, nodes);
  return l;
}

bool corner_check_active(const ContourSettings& s) {
  if (s.finish_allowance > s.rough_width * 0.5) return false;
  if (s.finish_rings == 1) return false;
  if (s.finish_rings == 2 && s.finish_allowance > s.finish_first_stepover * s.finish_width) {
    return false;
  }
  return true;
}

}  // namespace

int32_t build_roughing_outlines(const ContourSettings& settings) {
  ToolpathEngineState& g = g_toolpath_engine;
  CoverageOutlines& cov = g.coverage;
  empty_roughing_outlines();
  const size_t t = static_cast<size_t>(ring_one_link_count(g.boundary_rings) +
                                       ring_one_link_count(g.island_rings));
  try {
    cov.links.resize(4 * t + 16);
    cov.nodes.resize(7 * t + 28);
    cov.first.reserve(t + 4);
    cov.last.reserve(t + 4);
    cov.cores.reserve(t + 4);
    const double radius = settings.rough_width * 0.5;
    add_ring_outlines(g.boundary_rings, radius, &cov);
    add_ring_outlines(g.island_rings, radius, &cov);
    build_coverage_grid(&cov);
  } catch (const std::bad_alloc&) {
    empty_roughing_outlines();
    return 0;
  }
  cov.allocated = true;
  return 1;
}

void empty_roughing_outlines() {
  CoverageOutlines& cov = g_toolpath_engine.coverage;
  CoverageOutlines empty;
  empty.links = std::move(cov.links);
  empty.nodes = std::move(cov.nodes);
  empty.first = std::move(cov.first);
  empty.last = std::move(cov.last);
  empty.cores = std::move(cov.cores);
  empty.box = std::move(cov.box);
  empty.cell_begin = std::move(cov.cell_begin);
  empty.cell_items = std::move(cov.cell_items);
  cov = std::move(empty);
  empty_keeping_room(&cov.links);
  empty_keeping_room(&cov.nodes);
  empty_keeping_room(&cov.first);
  empty_keeping_room(&cov.last);
  empty_keeping_room(&cov.cores);
  empty_keeping_room(&cov.box);
  empty_keeping_room(&cov.cell_begin);
  empty_keeping_room(&cov.cell_items);
}

double corner_uncut_depth(const ContourSettings& settings, double angle_deg) {
  // A tool of radius R whose edge keeps the allowance A from both walls of a corner of angle
  // a reaches, on the corner's bisector, to A + R (1 - sin(a / 2)) from either wall.
  const double half_angle = angle_deg * pi / 180.0 * 0.5;
  return settings.finish_allowance + (1.0 - std::sin(half_angle)) * 0.5 * settings.rough_width;
}

int32_t loop_covered_by_roughing(const ContourLink* links, const ContourNode* nodes, int32_t start,
                                 int32_t end, int32_t ring, double angle_deg,
                                 const ContourSettings& settings) {
  if (ring <= 1) return 0;  // the ring next to the wall always cuts the wall itself
  const double f = settings.finish_width;
  const double s = settings.finish_stepover;
  const double s1 = settings.finish_first_stepover;
  const double beyond_ring_one = ((ring - 2) * s + s1) * f;
  if (settings.finish_allowance > beyond_ring_one) return 0;
  const double reach = ring == 2 ? f * (s1 + 1.0) : f * (s1 + (ring - 3) * s + 1.0);
  if (reach < corner_uncut_depth(settings, angle_deg)) return 0;
  CoverageOutlines& cov = g_toolpath_engine.coverage;
  for (int32_t k = start; k <= end; ++k) {
    const int32_t found = find_covering_outline(links[k], nodes, f * 0.5, &cov);
    if (found < 0) return 0;
    cov.search_index = found + 1 < cov.outline_count ? found + 1 : 0;
  }
  return 1;
}

int32_t corner_check(const ContourSettings& settings) {
  ToolpathEngineState& g = g_toolpath_engine;
  CoverageOutlines& cov = g.coverage;
  const bool active = corner_check_active(settings) && cov.allocated && cov.outline_count > 0;
  bool finishing = false;
  for (int32_t i = 0; i < g.ring_path_count; ++i) {
    RingPathRecord& r = g.ring_path[i];
    if (r.code == RING_END) break;
    if (r.code == RING_END_ROUGHING) {
      finishing = true;
      continue;
    }
    if (!finishing || i == 0) continue;
    if (r.code != RING_LINE && r.code != RING_ARC_CW && r.code != RING_ARC_CCW) continue;
    if (i % CORNER_CHECK_POLL_EVERY == 0) {
      engine_progress("Corner check, %d");
      if (engine_escape_pressed()) return 0;
    }
    if (!active) continue;
    ContourNode nodes[3];
    const ContourLink segment = ring_record_segment(i, nodes);
    const int32_t found = find_covering_outline(segment, nodes, settings.finish_width * 0.5, &cov);
    if (found < 0) continue;
    r.flag = 1;
    if (settings.cut_direction == 1) {
      cov.search_index = found + 1 < cov.outline_count ? found + 1 : 0;
    } else {
      cov.search_index = found > 0 ? found - 1 : cov.outline_count - 1;
    }
  }
  return 1;
}
