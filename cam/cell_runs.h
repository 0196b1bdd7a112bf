// Sets of grid cells kept row by row as runs of cells, for measuring what a pocket's tool leaves
// standing: the cells inside closed loops of lines and arcs, the cells within reach of segments,
// and their unions and differences. Cells are sampled at their centres, and every set is built
// from exact spans along each row's centre line, so the work grows with the rows and what
// crosses them, not with the cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "cam/engine_scratch.h"
#include "geometry/contour_kernel.h"

struct CellGrid {
  double low_x = 0.0, low_y = 0.0, cell = 1.0;  // cell (0, 0) has its centre half a cell in
  double per_cell = 1.0;                         // 1 / cell
  int32_t columns = 0, rows = 0;
};

// A run of cells of one row: the columns from..to.
struct CellRun {
  int32_t from, to;
};

// Runs of cells, row by row: row j's runs are runs[begin[j]] up to runs[begin[j + 1]], in column
// order, each apart from the next by at least one cell.
struct CellRuns {
  std::vector<int32_t> begin{0};
  std::vector<CellRun> runs;
};

// One row's span of cells, before the spans are gathered into runs.
using CellSpan = std::pair<int32_t, CellRun>;

// Adds a run to the row being built (the last row begun); runs come in order of their first
// column, and one that meets or touches the row's last run joins it.
void add_cell_run(CellRuns* rows, CellRun r);
void end_cell_row(CellRuns* rows);

// t held within [-1, top] (not a number taken as -1), and the first index at or above it and the
// last at or below it: the library's rounding is a call, and these are the bulk of the work.
inline double held_index(double t, double top) { return t >= -1.0 ? (t <= top ? t : top) : -1.0; }
inline int32_t index_at_or_above(double t) {
  const int32_t i = static_cast<int32_t>(t);
  return i < t ? i + 1 : i;
}
inline int32_t index_at_or_below(double t) {
  const int32_t i = static_cast<int32_t>(t);
  return i > t ? i - 1 : i;
}

// The columns whose centres lie from x `low` to x `high` (from > to when none).
inline CellRun columns_between(const CellGrid& g, double low, double high) {
  const double top = g.columns;
  return {std::max(index_at_or_above(held_index((low - g.low_x) * g.per_cell - 0.5, top)), 0),
          std::min(index_at_or_below(held_index((high - g.low_x) * g.per_cell - 0.5, top)), g.columns - 1)};
}
// The rows whose centre lines lie from y `low` to y `high` (first > last when none).
inline void rows_between(const CellGrid& g, double low, double high, int32_t* first, int32_t* last) {
  const double top = g.rows;
  *first = std::max(index_at_or_above(held_index((low - g.low_y) * g.per_cell - 0.5, top)), 0);
  *last = std::min(index_at_or_below(held_index((high - g.low_y) * g.per_cell - 0.5, top)), g.rows - 1);
}
// The y of row j's centre line.
inline double row_y(const CellGrid& g, int32_t j) { return g.low_y + (j + 0.5) * g.cell; }

// The spans gathered into runs, row by row; the spans are used up.
CellRuns runs_of_spans(const CellGrid& g, std::vector<CellSpan>* spans);
// The cells of either.
CellRuns runs_joined(const CellGrid& g, const CellRuns& a, const CellRuns& b);
// The cells of `all` that are not in `taken`.
CellRuns runs_left(const CellGrid& g, const CellRuns& all, const CellRuns& taken);

// Narrows [*low, *high] to the x where low_bound <= slope * x + offset <= high_bound.
void clip_span(double slope, double offset, double low_bound, double high_bound, double* low,
               double* high);

// A segment and the reach about it (a disc's when its ends meet).
struct Capsule {
  double x0, y0, x1, y1, radius;
};
// The part of the line at height y within the capsule's reach of its segment: false when none.
bool capsule_span(const Capsule& c, double y, double* low, double* high);
// The cells within some capsule's reach (in the rows marked, when `rows` is given).
CellRuns runs_within(const CellGrid& g, const std::vector<Capsule>& capsules,
                     const std::vector<char>* rows = nullptr);

// A piece of a closed loop that runs one way in y and in x: a line, or an arc's part within a
// quarter turn (its ends shared exactly with the pieces beside it, so that a row that passes
// through a node is counted once).
struct LoopPiece {
  double x0, y0, x1, y1;
  double cx, cy, radius;
  bool arc;
};
// An arc link's start angle about its centre, its radius (from its start) and its sweep, signed
// as it turns (counter-clockwise positive; ends that meet make a whole turn).
struct ArcSweep {
  double start = 0.0, radius = 0.0, sweep = 0.0;
};
ArcSweep arc_sweep(const ContourLink& l, const ContourNode* nodes);
// The pieces of the links first..last (arcs whose ends meet go round whole).
// A link makes at most this many pieces: an arc, even a whole turn, passes at most four of the
// axis points that split it.
constexpr int32_t MOST_PIECES_PER_LINK = 5;
void add_loop_pieces(const ContourLink* links, const ContourNode* nodes, int32_t first,
                     int32_t last, ScratchVector<LoopPiece>* out);
// The cells whose centres lie inside the pieces' loops (an odd number of crossings).
CellRuns runs_inside(const CellGrid& g, const ScratchVector<LoopPiece>& pieces);
