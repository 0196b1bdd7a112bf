// Areas of a pocket its tool cannot reach, found on a grid: the cells inside the region that
// lie neither where the tool's centre can stand nor within a radius of it. Each set of cells is
// kept row by row as runs of cells, so the work grows with the walls' length and not with the
// pocket's area: most rows of a large pocket are a few long runs.
#include "cam/unreached_areas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "cam/toolpath_engine.h"

using std::numbers::pi;

namespace {

constexpr double CELLS_PER_RADIUS = 3.0;
constexpr int32_t MAX_CELLS_PER_SIDE = 600;
// The centre cells stand up to a cell's diagonal inside the place they sample: the reach is
// taken this many cells further, so that no sliver along a wall is taken for an area.
constexpr double REACH_SLACK_CELLS = 1.5;
// Arcs are flattened into chords that stray from them by at most this part of a cell, which
// moves no cell's centre across a wall that a finer flattening would leave on the other side
// but for centres within that much of it; never in steps wider than the widest step below.
constexpr double ARC_SAG_CELLS = 0.1;
constexpr double WIDEST_ARC_STEP = pi / 4.0;

struct Edge {
  double x0, y0, x1, y1;
};

// The edges of the links first..last, arcs as chords straying at most `sag` from them.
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
    const double a0 = std::atan2(s.y - c.y, s.x - c.x);
    double sweep = std::atan2(e.y - c.y, e.x - c.x) - a0;
    if (l.direction == CONTOUR_COUNTER_CLOCKWISE) {
      while (sweep <= 0.0) sweep += 2.0 * pi;
    } else {
      while (sweep >= 0.0) sweep -= 2.0 * pi;
    }
    const double step =
        l.radius > sag ? std::min(2.0 * std::acos(1.0 - sag / l.radius), WIDEST_ARC_STEP)
                       : WIDEST_ARC_STEP;
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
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
};

// A run of cells of one row: the columns from..to.
struct Run {
  int32_t from, to;
};

// Runs of cells, row by row: row j's runs are runs[begin[j]] up to runs[begin[j + 1]], in column
// order, each apart from the next by at least one cell.
struct RowRuns {
  std::vector<int32_t> begin{0};
  std::vector<Run> runs;
};

// Adds a run to the row being built (the last row begun); runs come in order of their first
// column, and one that meets or touches the row's last run joins it.
void add_run(RowRuns* rows, Run r) {
  if (r.from > r.to) return;
  if (static_cast<int32_t>(rows->runs.size()) > rows->begin.back() &&
      r.from <= rows->runs.back().to + 1) {
    rows->runs.back().to = std::max(rows->runs.back().to, r.to);
    return;
  }
  rows->runs.push_back(r);
}

void end_row(RowRuns* rows) { rows->begin.push_back(static_cast<int32_t>(rows->runs.size())); }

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

// The cells whose centres lie inside the edges' loops (an odd number of crossings). Each row
// reads only the edges filed under it, in their order.
RowRuns runs_inside(const Grid& g, const std::vector<Edge>& edges) {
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
  RowRuns inside;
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
      add_run(&inside, {from, to});
    }
    end_row(&inside);
  }
  return inside;
}

// Every cell within `reach` of a centre cell (the centre cells among them): for each row, the
// centre runs of the rows a disc spans, each widened by the disc's half width at that height.
RowRuns runs_reached(const Grid& g, const RowRuns& centre, double reach) {
  const int32_t r = static_cast<int32_t>(std::ceil(reach / g.cell));
  // half[dj + r]: the widest column step of the disc dj rows away, -1 where it has none.
  std::vector<int32_t> half(static_cast<size_t>(2 * r + 1), -1);
  for (int32_t dj = -r; dj <= r; ++dj)
    for (int32_t di = r; di >= 0 && half[dj + r] < 0; --di)
      if (std::hypot(di, dj) * g.cell <= reach) half[dj + r] = di;
  RowRuns reached;
  std::vector<Run> widened;
  for (int32_t j = 0; j < g.rows; ++j) {
    widened.clear();
    for (int32_t dj = -r; dj <= r; ++dj) {
      const int32_t w = half[dj + r], row = j + dj;
      if (w < 0 || row < 0 || row >= g.rows) continue;
      for (int32_t k = centre.begin[row]; k < centre.begin[row + 1]; ++k)
        widened.push_back({std::max(0, centre.runs[k].from - w),
                           std::min(g.columns - 1, centre.runs[k].to + w)});
    }
    std::sort(widened.begin(), widened.end(), [](const Run& a, const Run& b) { return a.from < b.from; });
    for (const Run& run : widened) add_run(&reached, run);
    end_row(&reached);
  }
  return reached;
}

// The cells of `all` that are not in `taken`, row by row.
RowRuns runs_left(const Grid& g, const RowRuns& all, const RowRuns& taken) {
  RowRuns left;
  for (int32_t j = 0; j < g.rows; ++j) {
    int32_t t = taken.begin[j];
    const int32_t t_end = taken.begin[j + 1];
    for (int32_t k = all.begin[j]; k < all.begin[j + 1]; ++k) {
      int32_t from = all.runs[k].from;
      const int32_t to = all.runs[k].to;
      while (t < t_end && taken.runs[t].to < from) ++t;
      for (int32_t u = t; u < t_end && taken.runs[u].from <= to && from <= to; ++u) {
        add_run(&left, {from, taken.runs[u].from - 1});
        from = std::max(from, taken.runs[u].to + 1);
      }
      add_run(&left, {from, to});
    }
    end_row(&left);
  }
  return left;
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

// What an area of cells adds up to.
struct CellSum {
  int64_t count = 0, sum_i = 0, sum_j = 0;
  int32_t low_i = 0, low_j = 0, high_i = 0, high_j = 0;
};

// The cells left, gathered into areas of cells that share a side, in the order of each area's
// first cell row by row; those smaller than `least` are dropped.
void gather_areas(const Grid& g, const RowRuns& left, double least, std::vector<UnreachedArea>* out) {
  const int32_t n = static_cast<int32_t>(left.runs.size());
  std::vector<int32_t> parent(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) parent[k] = k;
  for (int32_t j = 0; j + 1 < g.rows; ++j) {
    int32_t a = left.begin[j], b = left.begin[j + 1];
    const int32_t a_end = left.begin[j + 1], b_end = left.begin[j + 2];
    while (a < a_end && b < b_end) {
      const Run& p = left.runs[a];
      const Run& q = left.runs[b];
      if (p.from <= q.to && q.from <= p.to) join_runs(&parent, a, b);
      if (p.to < q.to) ++a; else ++b;
    }
  }
  std::vector<CellSum> sums(static_cast<size_t>(n));
  for (int32_t j = 0; j < g.rows; ++j) {
    for (int32_t k = left.begin[j]; k < left.begin[j + 1]; ++k) {
      const Run& run = left.runs[k];
      CellSum& s = sums[find_root(&parent, k)];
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
  for (int32_t k = 0; k < n; ++k) {
    const CellSum& s = sums[k];
    if (parent[k] != k || s.count == 0) continue;
    const double count = static_cast<double>(s.count);
    const double area = count * g.cell * g.cell;
    if (area < least) continue;
    out->push_back({area, g.low_x + (static_cast<double>(s.sum_i) / count + 0.5) * g.cell,
                    g.low_y + (static_cast<double>(s.sum_j) / count + 0.5) * g.cell,
                    g.low_x + s.low_i * g.cell, g.low_y + s.low_j * g.cell,
                    g.low_x + (s.high_i + 1) * g.cell, g.low_y + (s.high_j + 1) * g.cell});
  }
}

}  // namespace

void find_unreached_areas(const RegionView& region, double radius, const TracedLoops& centre,
                          std::vector<UnreachedArea>* out) {
  if (!(radius > 0.0) || region.end < region.start) return;
  // The boundary gives the grid its size: flattened for the finest cell the grid may take.
  const double finest_cell = radius / CELLS_PER_RADIUS;
  std::vector<Edge> walls;
  add_edges(region.links, region.nodes, region.start, region.end, ARC_SAG_CELLS * finest_cell,
            &walls);
  double low_x = 1e300, low_y = 1e300, high_x = -1e300, high_y = -1e300;
  for (const Edge& e : walls) {
    low_x = std::min({low_x, e.x0, e.x1});
    low_y = std::min({low_y, e.y0, e.y1});
    high_x = std::max({high_x, e.x0, e.x1});
    high_y = std::max({high_y, e.y0, e.y1});
  }
  Grid g;
  g.cell = std::max({finest_cell, (high_x - low_x) / MAX_CELLS_PER_SIDE,
                     (high_y - low_y) / MAX_CELLS_PER_SIDE});
  if (!(g.cell > 0.0) || !std::isfinite(g.cell)) return;
  const double sag = ARC_SAG_CELLS * g.cell;
  for (int32_t k = 0; k < region.island_count; ++k)
    add_edges(region.links, region.nodes, region.island_start[k], region.island_end[k], sag,
              &walls);
  g.low_x = low_x;
  g.low_y = low_y;
  g.columns = static_cast<int32_t>(std::ceil((high_x - low_x) / g.cell)) + 1;
  g.rows = static_cast<int32_t>(std::ceil((high_y - low_y) / g.cell)) + 1;
  std::vector<Edge> centre_edges;
  for (size_t k = 0; k < centre.first.size(); ++k)
    add_edges(centre.links.data(), centre.nodes.data(), centre.first[k], centre.last[k], sag,
              &centre_edges);
  const RowRuns reached =
      runs_reached(g, runs_inside(g, centre_edges), radius + REACH_SLACK_CELLS * g.cell);
  gather_areas(g, runs_left(g, runs_inside(g, walls), reached), pi * radius * radius, out);
}
