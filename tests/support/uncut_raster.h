// What an NC program leaves standing in a pocket, measured from outside the program: the tool's
// disc swept along every cut the machine's interpreter made at the cutting depth (read back with
// tests/support/rs274_cuts.h), over a fine raster of the pocket, whose walls and islands the test
// gives as a distance. What is left is gathered into areas of cells that share a side; an area is
// wide when material wider than the tolerance stands in it: somewhere a disc of that diameter
// lies clear of every cut and every wall.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "tests/support/rs274_cuts.h"

namespace uncut_raster {

// One place the tool's disc went at the cutting depth: along a segment or an arc (as the
// interpreter's moves give them), or at one point where the tool went down.
struct Sweep {
  rs274_cuts::Move move;
  bool point = false;
  double radius = 0;
};

// The pocket: a box holding it, and the room at a point: its distance from the nearest wall or
// island, negative outside the pocket or inside an island.
struct Pocket {
  double low_x = 0, low_y = 0, high_x = 0, high_y = 0;
  std::function<double(double, double)> room;
};

// One area left standing: its size, the middle of its cells, their box, and whether material
// wider than the tolerance stands in it.
struct Area {
  double area = 0, x = 0, y = 0;
  double low_x = 0, low_y = 0, high_x = 0, high_y = 0;
  bool wide = false;
};

// The tool's disc at the cutting depth (`depth` below the surface, a positive number): each cut
// that moves in XY at that depth, and the end of each move that comes down to it. `radius_of`
// gives each tool's radius by its number.
inline std::vector<Sweep> sweeps_at_depth(const std::vector<rs274_cuts::Move>& moves, double depth,
                                          const std::map<int, double>& radius_of) {
  std::vector<Sweep> out;
  for (const rs274_cuts::Move& m : moves) {
    if (m.traverse || m.z1 > -depth + 1e-3) continue;
    const auto r = radius_of.find(m.tool);
    const double radius = r == radius_of.end() ? 0.0 : r->second;
    const bool level = m.z0 <= -depth + 1e-3;
    const bool sideways = m.arc || std::hypot(m.x1 - m.x0, m.y1 - m.y0) > 1e-9;
    out.push_back({m, !(level && sideways), radius});
  }
  return out;
}

namespace detail {

struct Segment {
  double x0, y0, x1, y1, radius;
};

// The segments of the sweeps, arcs as chords that stray at most `sag` from them.
inline std::vector<Segment> segments_of(const std::vector<Sweep>& sweeps, double sag) {
  std::vector<Segment> out;
  for (const Sweep& s : sweeps) {
    const rs274_cuts::Move& m = s.move;
    if (s.point) {
      out.push_back({m.x1, m.y1, m.x1, m.y1, s.radius});
      continue;
    }
    if (!m.arc) {
      out.push_back({m.x0, m.y0, m.x1, m.y1, s.radius});
      continue;
    }
    const double r = std::hypot(m.x0 - m.cx, m.y0 - m.cy);
    const double step = r > sag ? 2 * std::acos(1 - sag / r) : 0.5;
    const double a0 = std::atan2(m.y0 - m.cy, m.x0 - m.cx), a1 = std::atan2(m.y1 - m.cy, m.x1 - m.cx);
    double sweep = m.turns > 0 ? a1 - a0 : a0 - a1;
    while (sweep <= 1e-9) sweep += 2 * M_PI;
    sweep += 2 * M_PI * (std::abs(m.turns) - 1);
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / std::min(step, 0.5))));
    const std::vector<std::pair<double, double>> points = rs274_cuts::arc_points(m, pieces);
    for (size_t k = 0; k + 1 < points.size(); ++k)
      out.push_back({points[k].first, points[k].second, points[k + 1].first, points[k + 1].second,
                     s.radius});
  }
  return out;
}

inline double segment_distance(const Segment& s, double x, double y) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, length2 = dx * dx + dy * dy;
  const double t =
      length2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy);
}

}  // namespace detail

// What the sweeps leave standing in the pocket: the areas, largest first, and which area each
// cell left belongs to.
struct Measure {
  std::vector<Area> areas;
  double low_x = 0, low_y = 0, cell = 1;
  int columns = 0, rows = 0;
  std::vector<int> label;  // per cell, row by row: the area's index, -1 where nothing is left

  // The area whose cells come nearest the point, within `reach`; -1 when none does.
  int area_near(double x, double y, double reach) const {
    const int ci = static_cast<int>(std::floor((x - low_x) / cell));
    const int cj = static_cast<int>(std::floor((y - low_y) / cell));
    const int steps = static_cast<int>(std::ceil(reach / cell));
    int best = -1;
    double nearest = reach;
    for (int j = std::max(0, cj - steps); j <= std::min(rows - 1, cj + steps); ++j) {
      for (int i = std::max(0, ci - steps); i <= std::min(columns - 1, ci + steps); ++i) {
        const int a = label[static_cast<size_t>(j) * columns + i];
        if (a < 0) continue;
        const double d = std::hypot(low_x + (i + 0.5) * cell - x, low_y + (j + 0.5) * cell - y);
        if (d <= nearest) {
          nearest = d;
          best = a;
        }
      }
    }
    return best;
  }
};

// The areas left standing in the pocket by the sweeps, on a raster of `cell`.
inline Measure areas_left(const Pocket& p, const std::vector<Sweep>& sweeps, double cell,
                          double tolerance) {
  Measure out;
  const int columns = static_cast<int>(std::ceil((p.high_x - p.low_x) / cell));
  const int rows = static_cast<int>(std::ceil((p.high_y - p.low_y) / cell));
  const size_t n = static_cast<size_t>(columns) * rows;
  out.low_x = p.low_x, out.low_y = p.low_y, out.cell = cell, out.columns = columns, out.rows = rows;
  out.label.assign(n, -1);
  // Per cell: 1 cut, 2 within half the tolerance of a cut.
  std::vector<uint8_t> near(n, 0);
  const double half = tolerance / 2;
  for (const detail::Segment& s : detail::segments_of(sweeps, cell / 20)) {
    const double reach = s.radius + half;
    const int i0 = std::max(0, static_cast<int>(std::floor((std::min(s.x0, s.x1) - reach - p.low_x) / cell)));
    const int i1 = std::min(columns - 1, static_cast<int>(std::ceil((std::max(s.x0, s.x1) + reach - p.low_x) / cell)));
    const int j0 = std::max(0, static_cast<int>(std::floor((std::min(s.y0, s.y1) - reach - p.low_y) / cell)));
    const int j1 = std::min(rows - 1, static_cast<int>(std::ceil((std::max(s.y0, s.y1) + reach - p.low_y) / cell)));
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        uint8_t& at = near[static_cast<size_t>(j) * columns + i];
        if (at == 1) continue;
        const double d = detail::segment_distance(s, p.low_x + (i + 0.5) * cell, p.low_y + (j + 0.5) * cell);
        if (d <= s.radius) at = 1;
        else if (d <= reach) at = 2;
      }
    }
  }
  // Per cell: 0 cut or outside, 1 left, 2 left with room for the tolerance's disc.
  std::vector<uint8_t> left(n, 0);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const size_t k = static_cast<size_t>(j) * columns + i;
      if (near[k] == 1) continue;
      const double room = p.room(p.low_x + (i + 0.5) * cell, p.low_y + (j + 0.5) * cell);
      if (room > 0) left[k] = near[k] == 0 && room >= half ? 2 : 1;
    }
  }
  std::vector<int> queue;
  for (size_t start = 0; start < n; ++start) {
    if (left[start] == 0) continue;
    const int index = static_cast<int>(out.areas.size());
    Area a;
    a.low_x = a.low_y = 1e300;
    a.high_x = a.high_y = -1e300;
    double count = 0, sum_x = 0, sum_y = 0;
    queue.assign(1, static_cast<int>(start));
    a.wide = left[start] == 2;
    left[start] = 0;
    out.label[start] = index;
    while (!queue.empty()) {
      const int k = queue.back();
      queue.pop_back();
      const int i = k % columns, j = k / columns;
      const double x = p.low_x + (i + 0.5) * cell, y = p.low_y + (j + 0.5) * cell;
      ++count, sum_x += x, sum_y += y;
      a.low_x = std::min(a.low_x, x - cell / 2), a.high_x = std::max(a.high_x, x + cell / 2);
      a.low_y = std::min(a.low_y, y - cell / 2), a.high_y = std::max(a.high_y, y + cell / 2);
      const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
      for (const auto& [ni, nj] : next) {
        if (ni < 0 || nj < 0 || ni >= columns || nj >= rows) continue;
        const int nk = nj * columns + ni;
        if (left[nk] == 0) continue;
        a.wide = a.wide || left[nk] == 2;
        left[nk] = 0;
        out.label[nk] = index;
        queue.push_back(nk);
      }
    }
    a.area = count * cell * cell;
    a.x = sum_x / count;
    a.y = sum_y / count;
    out.areas.push_back(a);
  }
  // Largest first, the cells' labels following.
  std::vector<int> order(out.areas.size()), rank(out.areas.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return out.areas[a].area > out.areas[b].area; });
  std::vector<Area> sorted;
  for (size_t k = 0; k < order.size(); ++k) {
    rank[order[k]] = static_cast<int>(k);
    sorted.push_back(out.areas[order[k]]);
  }
  out.areas = std::move(sorted);
  for (int& l : out.label)
    if (l >= 0) l = rank[l];
  return out;
}

}  // namespace uncut_raster
