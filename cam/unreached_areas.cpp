// Areas of a pocket its tool cannot reach, found on a grid: the cells inside the region that
// lie neither where the tool's centre can stand (the region offset by the radius) nor within a
// radius of it.
#include "cam/unreached_areas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "cam/offset_loops.h"
#include "cam/toolpath_engine.h"

using std::numbers::pi;

namespace {

constexpr double CELLS_PER_RADIUS = 3.0;
constexpr int32_t MAX_CELLS_PER_SIDE = 600;
// The centre cells stand up to a cell's diagonal inside the place they sample: the reach is
// taken this many cells further, so that no sliver along a wall is taken for an area.
constexpr double REACH_SLACK_CELLS = 1.5;
// Arcs are flattened in steps of at most this angle.
constexpr double ARC_STEP = 0.05;

struct Edge {
  double x0, y0, x1, y1;
};

// The edges of the links first..last, arcs as chords.
void add_edges(const ContourLink* links, const ContourNode* nodes, int32_t first, int32_t last,
               std::vector<Edge>* out) {
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = links[k];
    const ContourNode& s = nodes[l.start_node];
    const ContourNode& e = nodes[l.end_node];
    if (l.kind != SEGMENT_ARC) {
      out->push_back({s.x, s.y, e.x, e.y});
      continue;
    }
    const ContourNode& c = nodes[l.centre_node];
    const double a0 = std::atan2(s.y - c.y, s.x - c.x);
    double sweep = std::atan2(e.y - c.y, e.x - c.x) - a0;
    if (l.direction == CONTOUR_COUNTER_CLOCKWISE) {
      while (sweep <= 0.0) sweep += 2.0 * pi;
    } else {
      while (sweep >= 0.0) sweep -= 2.0 * pi;
    }
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / ARC_STEP)));
    double px = s.x, py = s.y;
    for (int i = 1; i <= n; ++i) {
      const double a = a0 + sweep * i / n;
      const double qx = i == n ? e.x : c.x + l.radius * std::cos(a);
      const double qy = i == n ? e.y : c.y + l.radius * std::sin(a);
      out->push_back({px, py, qx, qy});
      px = qx;
      py = qy;
    }
  }
}

struct Grid {
  double low_x = 0.0, low_y = 0.0, cell = 1.0;
  int32_t columns = 0, rows = 0;
  size_t at(int32_t i, int32_t j) const { return static_cast<size_t>(j) * columns + i; }
};

// The rows whose centre line the edge may cross: a row more on each side than its ends reach,
// every row for an edge without finite ends. The crossing itself is decided by the row.
void edge_rows(const Grid& g, const Edge& e, int32_t* first, int32_t* last) {
  *first = 0;
  *last = g.rows - 1;
  if (!std::isfinite(e.y0) || !std::isfinite(e.y1)) return;
  const double top_row = g.rows - 1.0;
  const double low = (std::min(e.y0, e.y1) - g.low_y) / g.cell - 0.5;
  const double high = (std::max(e.y0, e.y1) - g.low_y) / g.cell - 0.5;
  *first = static_cast<int32_t>(std::clamp(std::floor(low) - 1.0, 0.0, top_row));
  *last = static_cast<int32_t>(std::clamp(std::ceil(high) + 1.0, 0.0, top_row));
}

// Marks the cells whose centres lie inside the edges' loops (an odd number of crossings). Each
// row reads only the edges filed under it, in their order.
std::vector<char> fill_inside(const Grid& g, const std::vector<Edge>& edges) {
  std::vector<char> inside(static_cast<size_t>(g.columns) * g.rows, 0);
  std::vector<int32_t> row_begin(static_cast<size_t>(g.rows) + 1, 0);
  for (const Edge& e : edges) {
    int32_t first = 0, last = -1;
    edge_rows(g, e, &first, &last);
    for (int32_t j = first; j <= last; ++j) ++row_begin[static_cast<size_t>(j) + 1];
  }
  for (size_t j = 1; j < row_begin.size(); ++j) row_begin[j] += row_begin[j - 1];
  std::vector<int32_t> row_edges(static_cast<size_t>(row_begin.back()));
  std::vector<int32_t> fill(row_begin.begin(), row_begin.end() - 1);
  for (size_t k = 0; k < edges.size(); ++k) {
    int32_t first = 0, last = -1;
    edge_rows(g, edges[k], &first, &last);
    for (int32_t j = first; j <= last; ++j) row_edges[fill[j]++] = static_cast<int32_t>(k);
  }
  std::vector<double> xs;
  for (int32_t j = 0; j < g.rows; ++j) {
    const double y = g.low_y + (j + 0.5) * g.cell;
    xs.clear();
    for (int32_t at = row_begin[j]; at < row_begin[static_cast<size_t>(j) + 1]; ++at) {
      const Edge& e = edges[static_cast<size_t>(row_edges[at])];
      if ((e.y0 > y) == (e.y1 > y)) continue;
      xs.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int32_t from = std::max(0, static_cast<int32_t>(std::ceil((xs[k] - g.low_x) / g.cell - 0.5)));
      const int32_t to =
          std::min(g.columns - 1, static_cast<int32_t>(std::floor((xs[k + 1] - g.low_x) / g.cell - 0.5)));
      for (int32_t i = from; i <= to; ++i) inside[g.at(i, j)] = 1;
    }
  }
  return inside;
}

// Marks every cell within `reach` of a centre cell; only centre cells beside a cell that is
// none need their discs (the others' lie within those and the centre cells).
std::vector<char> cells_reached(const Grid& g, const std::vector<char>& centre, double reach) {
  std::vector<char> reached = centre;
  const int32_t r = static_cast<int32_t>(std::ceil(reach / g.cell));
  std::vector<std::pair<int32_t, int32_t>> disc;
  for (int32_t dj = -r; dj <= r; ++dj)
    for (int32_t di = -r; di <= r; ++di)
      if (std::hypot(di, dj) * g.cell <= reach) disc.emplace_back(di, dj);
  for (int32_t j = 0; j < g.rows; ++j) {
    for (int32_t i = 0; i < g.columns; ++i) {
      if (!centre[g.at(i, j)]) continue;
      const bool border = i == 0 || j == 0 || i == g.columns - 1 || j == g.rows - 1 ||
                          !centre[g.at(i - 1, j)] || !centre[g.at(i + 1, j)] ||
                          !centre[g.at(i, j - 1)] || !centre[g.at(i, j + 1)];
      if (!border) continue;
      for (const auto& [di, dj] : disc) {
        const int32_t a = i + di, b = j + dj;
        if (a >= 0 && b >= 0 && a < g.columns && b < g.rows) reached[g.at(a, b)] = 1;
      }
    }
  }
  return reached;
}

}  // namespace

void find_unreached_areas(const RegionView& region, double radius, std::vector<UnreachedArea>* out) {
  if (!(radius > 0.0) || region.end < region.start) return;
  TracedLoops centre_loops;
  if (offset_region_loops(region, radius, &centre_loops) != ENGINE_DONE) return;
  std::vector<Edge> walls;
  add_edges(region.links, region.nodes, region.start, region.end, &walls);
  double low_x = 1e300, low_y = 1e300, high_x = -1e300, high_y = -1e300;
  for (const Edge& e : walls) {
    low_x = std::min({low_x, e.x0, e.x1});
    low_y = std::min({low_y, e.y0, e.y1});
    high_x = std::max({high_x, e.x0, e.x1});
    high_y = std::max({high_y, e.y0, e.y1});
  }
  for (int32_t k = 0; k < region.island_count; ++k)
    add_edges(region.links, region.nodes, region.island_start[k], region.island_end[k], &walls);
  Grid g;
  g.cell = std::max({radius / CELLS_PER_RADIUS, (high_x - low_x) / MAX_CELLS_PER_SIDE,
                     (high_y - low_y) / MAX_CELLS_PER_SIDE});
  if (!(g.cell > 0.0) || !std::isfinite(g.cell)) return;
  g.low_x = low_x;
  g.low_y = low_y;
  g.columns = static_cast<int32_t>(std::ceil((high_x - low_x) / g.cell)) + 1;
  g.rows = static_cast<int32_t>(std::ceil((high_y - low_y) / g.cell)) + 1;
  const std::vector<char> inside = fill_inside(g, walls);
  std::vector<Edge> centre_edges;
  for (size_t k = 0; k < centre_loops.first.size(); ++k)
    add_edges(centre_loops.links.data(), centre_loops.nodes.data(), centre_loops.first[k],
              centre_loops.last[k], &centre_edges);
  const std::vector<char> reached =
      cells_reached(g, fill_inside(g, centre_edges), radius + REACH_SLACK_CELLS * g.cell);
  // The cells left, gathered into areas of cells that share a side.
  std::vector<char> seen(inside.size(), 0);
  std::vector<int32_t> stack;
  const double least = pi * radius * radius;
  for (int32_t j0 = 0; j0 < g.rows; ++j0) {
    for (int32_t i0 = 0; i0 < g.columns; ++i0) {
      const size_t start = g.at(i0, j0);
      if (!inside[start] || reached[start] || seen[start]) continue;
      seen[start] = 1;
      stack.assign(1, static_cast<int32_t>(start));
      double count = 0.0, sum_x = 0.0, sum_y = 0.0;
      int32_t low_i = i0, low_j = j0, high_i = i0, high_j = j0;
      while (!stack.empty()) {
        const int32_t c = stack.back();
        stack.pop_back();
        const int32_t i = c % g.columns, j = c / g.columns;
        count += 1.0;
        sum_x += i;
        sum_y += j;
        low_i = std::min(low_i, i);
        low_j = std::min(low_j, j);
        high_i = std::max(high_i, i);
        high_j = std::max(high_j, j);
        const int32_t next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= g.columns || n[1] >= g.rows) continue;
          const size_t m = g.at(n[0], n[1]);
          if (!inside[m] || reached[m] || seen[m]) continue;
          seen[m] = 1;
          stack.push_back(static_cast<int32_t>(m));
        }
      }
      const double area = count * g.cell * g.cell;
      if (area < least) continue;
      out->push_back({area, g.low_x + (sum_x / count + 0.5) * g.cell,
                      g.low_y + (sum_y / count + 0.5) * g.cell, g.low_x + low_i * g.cell,
                      g.low_y + low_j * g.cell, g.low_x + (high_i + 1) * g.cell,
                      g.low_y + (high_j + 1) * g.cell});
    }
  }
}
