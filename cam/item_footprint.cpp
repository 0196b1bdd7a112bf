#include "cam/item_footprint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cam/item_walkers.h"
#include "nc/path_code.h"
#include "records/pen_move.h"

namespace {

// Arcs of a walk become at most this many chords, however large their radius.
constexpr int FOOTPRINT_MOST_CHORDS = 10000;

// The footprint being walked and its tolerance: the walkers hand a sink no argument, so the
// sink finds them here, and only while item_footprint runs.
struct FootprintWalk {
  ItemFootprint* out = nullptr;
  double tolerance = 0.0;
};
FootprintWalk g_footprint_walk;

void start_run(double x, double y) {
  std::vector<std::vector<PointD>>& runs = g_footprint_walk.out->runs;
  if (!runs.empty() && runs.back().size() < 2) runs.back().clear();
  else runs.emplace_back();
  runs.back().push_back({x, y});
}

void add_point(double x, double y) {
  std::vector<std::vector<PointD>>& runs = g_footprint_walk.out->runs;
  if (runs.empty()) runs.emplace_back();
  runs.back().push_back({x, y});
}

// The chords of an arc from (sx, sy) about (cx, cy) to (ex, ey); a whole turn where the ends
// meet.
void add_arc(double sx, double sy, double cx, double cy, double ex, double ey, bool clockwise) {
  const double r = std::hypot(sx - cx, sy - cy);
  const double a0 = std::atan2(sy - cy, sx - cx), a1 = std::atan2(ey - cy, ex - cx);
  double sweep = clockwise ? a0 - a1 : a1 - a0;
  while (sweep <= 1e-12) sweep += ANGLE_TWO_PI;
  if (ex == sx && ey == sy) sweep = ANGLE_TWO_PI;
  const double tolerance = std::max(g_footprint_walk.tolerance, r * 1e-9);
  const double step = tolerance >= r ? ANGLE_TWO_PI / 8 : 2 * std::acos(1 - tolerance / r);
  const int chords =
      std::clamp(static_cast<int>(std::ceil(sweep / step)), 1, FOOTPRINT_MOST_CHORDS);
  for (int k = 1; k < chords; ++k) {
    const double a = a0 + (clockwise ? -sweep : sweep) * k / chords;
    add_point(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  add_point(ex, ey);
}

// The walk's sink: the pen moves by every displacement below PEN_RESUME, as in the outline
// collector; rapids start a new run, feeds and arcs draw.
void draw_footprint_move() {
  PenMove& m = g_pen_move;
  if (m.code == PEN_START) {
    m.dx = m.dy = 0.0f;
    start_run(m.x, m.y);
    return;
  }
  if (m.code == PEN_BEGIN_ITEM) {
    start_run(m.x, m.y);
    return;
  }
  if (m.code >= PEN_RESUME) return;
  const double sx = m.x, sy = m.y;
  m.x += m.dx;
  m.y += m.dy;
  if (m.code == PEN_UP || m.code == PEN_RAPID_ALWAYS) {
    start_run(m.x, m.y);
  } else if (m.code == PEN_LINE || m.code == PEN_LINE_3D) {
    add_point(m.x, m.y);
  } else if (m.code == PEN_ARC_CW || m.code == PEN_ARC_CCW) {
    add_arc(sx, sy, sx + m.i, sy + m.j, m.x, m.y, m.code == PEN_ARC_CW);
  }
  m.dx = m.dy = 0.0f;
}

bool boxes_apart(const ItemFootprint& a, const ItemFootprint& b) {
  return a.high.x < b.low.x || b.high.x < a.low.x || a.high.y < b.low.y || b.high.y < a.low.y;
}

// Even-odd: the runs of the area, each closed, crossed by a ray from the point along +X.
bool inside_area(const ItemFootprint& area, const PointD& p) {
  bool inside = false;
  for (const std::vector<PointD>& run : area.runs) {
    for (size_t k = 0, j = run.size() - 1; k < run.size(); j = k++) {
      const PointD& a = run[k];
      const PointD& b = run[j];
      if ((a.y > p.y) == (b.y > p.y)) continue;
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > p.x) inside = !inside;
    }
  }
  return inside;
}

double side_of(const PointD& a, const PointD& b, const PointD& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool between(const PointD& a, const PointD& b, const PointD& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether segments ab and cd cross or touch (a touch, or lines along one another, counts).
bool segments_meet(const PointD& a, const PointD& b, const PointD& c, const PointD& d) {
  const double d1 = side_of(c, d, a), d2 = side_of(c, d, b);
  const double d3 = side_of(a, b, c), d4 = side_of(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return (d1 == 0 && between(c, d, a)) || (d2 == 0 && between(c, d, b)) ||
         (d3 == 0 && between(a, b, c)) || (d4 == 0 && between(a, b, d));
}

bool crosses_outline(const ItemFootprint& area, const PointD& a, const PointD& b) {
  if (std::max(a.x, b.x) < area.low.x || std::min(a.x, b.x) > area.high.x ||
      std::max(a.y, b.y) < area.low.y || std::min(a.y, b.y) > area.high.y)
    return false;
  for (const std::vector<PointD>& run : area.runs)
    for (size_t k = 0, j = run.size() - 1; k < run.size(); j = k++)
      if (segments_meet(a, b, run[j], run[k])) return true;
  return false;
}

}  // namespace

ItemFootprint item_footprint(DrawingItem* item, double tolerance) {
  ItemFootprint footprint;
  if (item == nullptr || item_block(item) == nullptr || item_type(item) == ITEM_POINT)
    return footprint;
  // The walk draws as on the screen, from a fresh start; what it changes on the way is put
  // back, so that the run it is part of goes on as if it had not been walked.
  const ItemWalkerState walker = g_walker;
  const PenMove pen = g_pen_move;
  const MoveEncoderInputs inputs = g_encoder_inputs;
  g_walker.path_output_mode = PATH_OUTPUT_SCREEN;
  g_walker.walk_state = WALK_NOTHING_YET;
  g_footprint_walk = {&footprint, tolerance > 0.0 ? tolerance : 1e-4};
  if (item_is_text(item)) text_to_strokes(item, draw_footprint_move);
  else curve_to_moves(item, draw_footprint_move);
  g_footprint_walk = {};
  // A character the font lacks was told once: it is not told again when the text is walked
  // next.
  std::vector<int32_t> told = std::move(g_walker.missing_told);
  g_walker = walker;
  g_walker.missing_told = std::move(told);
  g_pen_move = pen;
  g_encoder_inputs = inputs;
  std::erase_if(footprint.runs, [](const std::vector<PointD>& run) { return run.size() < 2; });
  for (const std::vector<PointD>& run : footprint.runs) {
    for (const PointD& p : run) {
      footprint.low = {std::min(footprint.low.x, p.x), std::min(footprint.low.y, p.y)};
      footprint.high = {std::max(footprint.high.x, p.x), std::max(footprint.high.y, p.y)};
    }
  }
  return footprint;
}

bool footprint_meets_area(const ItemFootprint& lines, const ItemFootprint& area) {
  if (!lines.known() || !area.known()) return true;
  if (boxes_apart(lines, area)) return false;
  for (const std::vector<PointD>& run : lines.runs) {
    for (size_t k = 0; k < run.size(); ++k) {
      if (inside_area(area, run[k])) return true;
      if (k > 0 && crosses_outline(area, run[k - 1], run[k])) return true;
    }
  }
  return false;
}
