// Sets of grid cells as runs, row by row.
#include "cam/cell_runs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/large_page_heap.h"

using std::numbers::pi;

namespace {

// Where a piece crosses the line at height y (the caller has found that it does).
double piece_crossing(const LoopPiece& p, double y) {
  if (!p.arc) return p.x0 + (y - p.y0) * (p.x1 - p.x0) / (p.y1 - p.y0);
  const double dy = y - p.cy;
  const double h = std::sqrt(std::max(p.radius * p.radius - dy * dy, 0.0));
  const double x = (p.x0 + p.x1) / 2.0 >= p.cx ? p.cx + h : p.cx - h;
  return std::clamp(x, std::min(p.x0, p.x1), std::max(p.x0, p.x1));
}

}  // namespace

void add_cell_run(CellRuns* rows, CellRun r) {
  if (r.from > r.to) return;
  if (static_cast<int32_t>(rows->runs.size()) > rows->begin.back() &&
      r.from <= rows->runs.back().to + 1) {
    rows->runs.back().to = std::max(rows->runs.back().to, r.to);
    return;
  }
  rows->runs.push_back(r);
}

void end_cell_row(CellRuns* rows) { rows->begin.push_back(static_cast<int32_t>(rows->runs.size())); }

CellRuns runs_of_spans(const CellGrid& g, std::vector<CellSpan>* spans) {
  // Filed by row: counted, then each row's slot moved on as it fills, so that afterwards row j
  // ends where row j + 1 began.
  std::vector<int32_t> row_end(static_cast<size_t>(g.rows) + 1, 0);
  for (const auto& [row, run] : *spans)
    if (run.from <= run.to) ++row_end[static_cast<size_t>(row) + 1];
  for (size_t j = 1; j < row_end.size(); ++j) row_end[j] += row_end[j - 1];
  std::vector<CellRun> by_row(static_cast<size_t>(row_end.back()));
  for (const auto& [row, run] : *spans)
    if (run.from <= run.to) by_row[static_cast<size_t>(row_end[row]++)] = run;
  spans->clear();
  CellRuns runs;
  runs.begin.reserve(static_cast<size_t>(g.rows) + 1);
  runs.runs.reserve(by_row.size());
  for (int32_t j = 0; j < g.rows; ++j) {
    const auto first = by_row.begin() + (j == 0 ? 0 : row_end[j - 1]), last = by_row.begin() + row_end[j];
    if (last - first > 1)
      std::sort(first, last, [](const CellRun& a, const CellRun& b) { return a.from < b.from; });
    for (auto r = first; r != last; ++r) add_cell_run(&runs, *r);
    end_cell_row(&runs);
  }
  return runs;
}

CellRuns runs_joined(const CellGrid& g, const CellRuns& a, const CellRuns& b) {
  CellRuns joined;
  joined.runs.reserve(a.runs.size() + b.runs.size());
  joined.begin.reserve(static_cast<size_t>(g.rows) + 1);
  for (int32_t j = 0; j < g.rows; ++j) {
    int32_t p = a.begin[j], q = b.begin[j];
    const int32_t p_end = a.begin[j + 1], q_end = b.begin[j + 1];
    while (p < p_end || q < q_end) {
      if (q == q_end || (p < p_end && a.runs[p].from <= b.runs[q].from)) {
        add_cell_run(&joined, a.runs[p++]);
      } else {
        add_cell_run(&joined, b.runs[q++]);
      }
    }
    end_cell_row(&joined);
  }
  return joined;
}

CellRuns runs_left(const CellGrid& g, const CellRuns& all, const CellRuns& taken) {
  CellRuns left;
  left.begin.reserve(static_cast<size_t>(g.rows) + 1);
  left.runs.reserve(all.runs.size());
  for (int32_t j = 0; j < g.rows; ++j) {
    int32_t t = taken.begin[j];
    const int32_t t_end = taken.begin[j + 1];
    for (int32_t k = all.begin[j]; k < all.begin[j + 1]; ++k) {
      int32_t from = all.runs[k].from;
      const int32_t to = all.runs[k].to;
      while (t < t_end && taken.runs[t].to < from) ++t;
      for (int32_t u = t; u < t_end && taken.runs[u].from <= to && from <= to; ++u) {
        add_cell_run(&left, {from, taken.runs[u].from - 1});
        from = std::max(from, taken.runs[u].to + 1);
      }
      add_cell_run(&left, {from, to});
    }
    end_cell_row(&left);
  }
  return left;
}

void clip_span(double slope, double offset, double low_bound, double high_bound, double* low,
               double* high) {
  if (std::fabs(slope) < 1e-300) {
    if (offset < low_bound || offset > high_bound) *high = -1e300;
    return;
  }
  double a = (low_bound - offset) / slope, b = (high_bound - offset) / slope;
  if (a > b) std::swap(a, b);
  *low = std::max(*low, a);
  *high = std::min(*high, b);
}

bool capsule_span(const Capsule& c, double y, double* low, double* high) {
  *low = 1e300;
  *high = -1e300;
  for (const auto& [px, py] : {std::pair{c.x0, c.y0}, std::pair{c.x1, c.y1}}) {
    const double dy = y - py;
    if (std::fabs(dy) > c.radius) continue;
    const double h = std::sqrt(c.radius * c.radius - dy * dy);
    *low = std::min(*low, px - h);
    *high = std::max(*high, px + h);
  }
  const double dx = c.x1 - c.x0, dy = c.y1 - c.y0;
  const double length = std::hypot(dx, dy);
  if (length > 0.0) {
    // Along the segment: 0 <= (p - p0) . d <= |d|^2; across it: |(p - p0) x d| <= r |d|. The
    // capsule is convex: its band and its end discs meet in one span.
    double a = -1e300, b = 1e300;
    clip_span(dx, (y - c.y0) * dy - c.x0 * dx, 0.0, length * length, &a, &b);
    clip_span(dy, -(y - c.y0) * dx - c.x0 * dy, -c.radius * length, c.radius * length, &a, &b);
    if (a <= b) {
      *low = std::min(*low, a);
      *high = std::max(*high, b);
    }
  }
  return *low <= *high;
}

CellRuns runs_within(const CellGrid& g, const std::vector<Capsule>& capsules,
                     const std::vector<char>* rows) {
  std::vector<CellSpan> spans;
  for (const Capsule& c : capsules) {
    int32_t first = 0, last = -1;
    rows_between(g, std::min(c.y0, c.y1) - c.radius, std::max(c.y0, c.y1) + c.radius, &first, &last);
    for (int32_t j = first; j <= last; ++j) {
      if (rows != nullptr && !(*rows)[static_cast<size_t>(j)]) continue;
      double low = 0.0, high = 0.0;
      if (capsule_span(c, row_y(g, j), &low, &high)) spans.push_back({j, columns_between(g, low, high)});
    }
  }
  return runs_of_spans(g, &spans);
}

ArcSweep arc_sweep(const ContourLink& l, const ContourNode* nodes) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  const ContourNode& c = nodes[l.centre_node];
  ArcSweep a;
  a.radius = std::hypot(s.x - c.x, s.y - c.y);
  a.start = std::atan2(s.y - c.y, s.x - c.x);
  a.sweep = std::atan2(e.y - c.y, e.x - c.x) - a.start;
  if (l.direction == CONTOUR_COUNTER_CLOCKWISE) {
    while (a.sweep <= 0.0) a.sweep += 2.0 * pi;
  } else {
    while (a.sweep >= 0.0) a.sweep -= 2.0 * pi;
  }
  return a;
}

void add_loop_pieces(const ContourLink* links, const ContourNode* nodes, int32_t first,
                     int32_t last, ScratchVector<LoopPiece>* out) {
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = links[k];
    const ContourNode& s = nodes[l.start_node];
    const ContourNode& e = nodes[l.end_node];
    if (l.kind != SEGMENT_ARC) {
      out->push_back({s.x, s.y, e.x, e.y, 0.0, 0.0, 0.0, false});
      continue;
    }
    const ContourNode& c = nodes[l.centre_node];
    const ArcSweep arc = arc_sweep(l, nodes);
    const double radius = arc.radius, a0 = arc.start, a1 = arc.start + arc.sweep;
    const bool counter_clockwise = arc.sweep > 0.0;
    // The axis points the arc passes between its ends, in its order.
    const double quarter = pi / 2.0;
    double px = s.x, py = s.y;
    double q = counter_clockwise ? std::floor(a0 / quarter) + 1.0 : std::ceil(a0 / quarter) - 1.0;
    for (; counter_clockwise ? q * quarter < a1 : q * quarter > a1; q += counter_clockwise ? 1.0 : -1.0) {
      const int axis = static_cast<int>(std::fmod(std::fmod(q, 4.0) + 4.0, 4.0));
      const double qx = c.x + (axis == 0 ? radius : axis == 2 ? -radius : 0.0);
      const double qy = c.y + (axis == 1 ? radius : axis == 3 ? -radius : 0.0);
      out->push_back({px, py, qx, qy, c.x, c.y, radius, true});
      px = qx;
      py = qy;
    }
    out->push_back({px, py, e.x, e.y, c.x, c.y, radius, true});
  }
}

CellRuns runs_inside(const CellGrid& g, const ScratchVector<LoopPiece>& pieces) {
  // Each row reads only the pieces filed under it: those whose ends lie about its centre line (a
  // hair more, for the rounding of the rows' places).
  const auto piece_rows = [&](const LoopPiece& p, int32_t* first, int32_t* last) {
    const double pad = 1e-6 * g.cell;
    rows_between(g, std::min(p.y0, p.y1) - pad, std::max(p.y0, p.y1) + pad, first, last);
  };
  // Filed by row as runs_of_spans files its spans.
  std::vector<int32_t> row_end(static_cast<size_t>(g.rows) + 1, 0);
  for (const LoopPiece& p : pieces) {
    int32_t first = 0, last = -1;
    piece_rows(p, &first, &last);
    for (int32_t j = first; j <= last; ++j) ++row_end[static_cast<size_t>(j) + 1];
  }
  for (size_t j = 1; j < row_end.size(); ++j) row_end[j] += row_end[j - 1];
  std::vector<int32_t> row_pieces(static_cast<size_t>(row_end.back()));
  for (size_t k = 0; k < pieces.size(); ++k) {
    int32_t first = 0, last = -1;
    piece_rows(pieces[k], &first, &last);
    for (int32_t j = first; j <= last; ++j) row_pieces[static_cast<size_t>(row_end[j]++)] = static_cast<int32_t>(k);
  }
  CellRuns inside;
  inside.begin.reserve(static_cast<size_t>(g.rows) + 1);
  // Every run lies between two crossings of its row: where reserved room costs nothing until
  // written, the runs take room for as many as the rows' pieces can make, not grown run by run
  // through fresh heap at every doubling. On a heap that writes in each stretch it grows by, room
  // the runs do not fill would be written all the same: there they grow as written.
  if (!heap_writes_growth_in()) inside.runs.reserve(row_pieces.size() / 2);
  std::vector<double> xs;
  for (int32_t j = 0; j < g.rows; ++j) {
    const double y = row_y(g, j);
    xs.clear();
    for (int32_t at = j == 0 ? 0 : row_end[j - 1]; at < row_end[j]; ++at) {
      const LoopPiece& p = pieces[static_cast<size_t>(row_pieces[at])];
      if ((p.y0 > y) != (p.y1 > y)) xs.push_back(piece_crossing(p, y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) add_cell_run(&inside, columns_between(g, xs[k], xs[k + 1]));
    end_cell_row(&inside);
  }
  return inside;
}
