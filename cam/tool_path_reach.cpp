// Where a tool path's disc comes into another item: the cuts of each tool path walked point by
// point against the chords of the other items' outlines, filed in a grid.
#include "cam/tool_path_reach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "cam/item_footprint.h"
#include "cam/machining_block.h"
#include "cam/outline_collect.h"
#include "cam/tool_path_places.h"
#include "records/cam_params.h"

namespace {

// The chords of an outline are this much of the tolerance from its arcs, so that a ring that
// runs along the outline at the tool's radius is never taken for one that comes into it.
constexpr double REACH_CHORD_SHARE = 0.25;
// Grid cells per side at most: a far-flung item gets larger cells.
constexpr double REACH_GRID_MOST_CELLS = 256;

struct Segment {
  PointD a, b;
};

double segment_distance(const Segment& s, double x, double y) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - s.a.x - t * dx, y - s.a.y - t * dy);
}

// The chords of one item's outline, filed by the grid cells their boxes touch.
class OutlineChords {
 public:
  OutlineChords(const ItemFootprint& f, double cell) : low_(f.low), high_(f.high), cell_(cell) {
    for (const std::vector<PointD>& run : f.runs)
      for (size_t k = 1; k < run.size(); ++k) segments_.push_back({run[k - 1], run[k]});
    const double span = std::max(high_.x - low_.x, high_.y - low_.y);
    cell_ = std::max(cell_, span / REACH_GRID_MOST_CELLS);
    if (!(cell_ > 0.0)) cell_ = 1.0;
    columns_ = column(high_.x) + 1;
    rows_ = row(high_.y) + 1;
    cells_.assign(static_cast<size_t>(columns_ * rows_), {});
    for (size_t k = 0; k < segments_.size(); ++k) {
      const Segment& s = segments_[k];
      for (int64_t j = row(std::min(s.a.y, s.b.y)); j <= row(std::max(s.a.y, s.b.y)); ++j)
        for (int64_t i = column(std::min(s.a.x, s.b.x)); i <= column(std::max(s.a.x, s.b.x)); ++i)
          cells_[static_cast<size_t>(j * columns_ + i)].push_back(static_cast<int32_t>(k));
    }
  }
  double cell() const { return cell_; }
  // Whether a disc of `reach` about any point of the box [a, b] may meet the outline.
  bool box_may_meet(PointD a, PointD b, double reach) const {
    return a.x - reach <= high_.x && b.x + reach >= low_.x && a.y - reach <= high_.y &&
           b.y + reach >= low_.y;
  }
  // The distance from (x, y) to the outline, or `reach` when it is further.
  double distance(double x, double y, double reach) const {
    double best = reach;
    if (!box_may_meet({x, y}, {x, y}, reach)) return best;
    const int64_t i0 = std::max<int64_t>(column(x - reach), 0);
    const int64_t i1 = std::min<int64_t>(column(x + reach), columns_ - 1);
    const int64_t j0 = std::max<int64_t>(row(y - reach), 0);
    const int64_t j1 = std::min<int64_t>(row(y + reach), rows_ - 1);
    for (int64_t j = j0; j <= j1; ++j)
      for (int64_t i = i0; i <= i1; ++i)
        for (const int32_t k : cells_[static_cast<size_t>(j * columns_ + i)])
          best = std::min(best, segment_distance(segments_[static_cast<size_t>(k)], x, y));
    return best;
  }

 private:
  int64_t column(double x) const {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor((x - low_.x) / cell_)), -1,
                               static_cast<int64_t>(REACH_GRID_MOST_CELLS) + 1);
  }
  int64_t row(double y) const {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor((y - low_.y) / cell_)), -1,
                               static_cast<int64_t>(REACH_GRID_MOST_CELLS) + 1);
  }
  std::vector<Segment> segments_;
  PointD low_, high_;
  double cell_;
  int64_t columns_ = 0, rows_ = 0;
  std::vector<std::vector<int32_t>> cells_;
};

// An item another path may come near: its outline, its chords filed once a path comes near
// them, and how deep a pocket of it clears its whole area (-1 when it clears none).
struct OtherItem {
  DrawingItem* item;
  int32_t id;
  ItemFootprint footprint;
  double cleared_depth;
  std::unique_ptr<OutlineChords> chords;
  bool box_may_meet(PointD a, PointD b, double reach) const {
    return a.x - reach <= footprint.high.x && b.x + reach >= footprint.low.x &&
           a.y - reach <= footprint.high.y && b.y + reach >= footprint.low.y;
  }
};

// What a tool path cuts with: its tool's radius at the surface and its depth. A second pass is a
// centreline cut's only: a tool path goes no deeper than its cutting depth.
struct PathTool {
  double radius = 0.0;
  double depth = 0.0;
};

PathTool path_tool(const DrawingItem* path) {
  PathTool t;
  CamParams p;
  if (!get_block_cam(item_block(path), &p)) return t;
  const CamToolBlock& tool =
      path->attributes[TOOL_PATH_ATTR_KIND] == TOOL_PATH_ROUGHING ? p.roughing : p.finishing;
  t.depth = tool.cut_depth;
  t.radius = tool.cut_width / 2.0;
  return t;
}

// The deepest a disc of the path's tool comes past one outline.
struct Deepest {
  double depth = 0.0;
  double x = 0.0, y = 0.0;
  bool found = false;
};

// Walks one cut from its start: a point at `along` of `length` by `at`. The distance to the
// outline changes no faster than the walk goes, so where the disc is clear of the outline by some
// way, the next point that could touch it is as far on.
template <typename At>
void walk_cut(double length, At at, const OutlineChords& other, const PathTool& tool,
              double tolerance, Deepest* deepest) {
  const double reach = tool.radius + other.cell();
  const double step = std::max(tolerance * 0.5, 1e-9);
  for (double along = 0.0;;) {
    const PointD p = at(std::min(along, length));
    const double d = other.distance(p.x, p.y, reach);
    const double past = tool.radius - d;
    if (past > tolerance && past > deepest->depth) *deepest = {past, p.x, p.y, true};
    if (along >= length) break;
    along += std::max(step, d - tool.radius + tolerance * 0.5);
  }
}

// The cuts of a tool-path item against one outline. Moves of the engine's own (a lift, a travel,
// a move over ground already cut) cut nothing.
Deepest path_into(const DrawingItem* path, const OutlineChords& other, const PathTool& tool,
                  double tolerance) {
  Deepest deepest;
  const LinkRecord* r = item_nodes(path);
  const int32_t n = item_link_count(path);
  for (int32_t k = 0; k < n; ++k) {
    const LinkRecord& l = r[k];
    if ((l.link_flags & (TOOL_PATH_LINK_RAPID | TOOL_PATH_LINK_LIFT)) != 0) continue;
    // The places the program cuts along: the engine's own, where the item keeps them.
    const PointD a = get_tool_path_node(path, k), b = get_tool_path_node(path, k + 1);
    // An arc whose ends the item's single precision made one point is no turn: the program
    // writes nothing for it.
    const bool one_point = l.point.x == r[k + 1].point.x && l.point.y == r[k + 1].point.y;
    if (code_is_arc(l.code) && !one_point) {
      const PointD c = get_tool_path_centre(path, k);
      const double radius = std::hypot(a.x - c.x, a.y - c.y);
      const double a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
      const bool clockwise = (l.link_flags & LINK_CLOCKWISE) != 0;
      double turn = clockwise ? a0 - a1 : a1 - a0;
      while (turn <= 0.0) turn += 2.0 * std::numbers::pi;
      const double length = turn * radius;
      walk_cut(length, [&](double along) {
        const double angle = a0 + (clockwise ? -1.0 : 1.0) * (length > 0.0 ? along / radius : 0.0);
        return PointD{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
      }, other, tool, tolerance, &deepest);
    } else {
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      walk_cut(length, [&](double along) {
        const double t = length > 0.0 ? along / length : 0.0;
        return PointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      }, other, tool, tolerance, &deepest);
    }
  }
  return deepest;
}

// The box of a tool-path item's nodes and arc centres grown by their radii, at the places the
// program cuts.
void path_box(const DrawingItem* path, PointD* low, PointD* high) {
  *low = {1e300, 1e300};
  *high = {-1e300, -1e300};
  const LinkRecord* r = item_nodes(path);
  const int32_t n = item_link_count(path);
  auto grow = [&](double x, double y, double by) {
    *low = {std::min(low->x, x - by), std::min(low->y, y - by)};
    *high = {std::max(high->x, x + by), std::max(high->y, y + by)};
  };
  for (int32_t k = 0; k <= n; ++k) {
    const PointD p = get_tool_path_node(path, k);
    grow(p.x, p.y, 0.0);
    if (k < n && code_is_arc(r[k].code)) {
      const PointD c = get_tool_path_centre(path, k);
      grow(c.x, c.y, std::hypot(p.x - c.x, p.y - c.y));
    }
  }
}

double cleared_depth(DrawingItem* item) {
  CamParams p;
  if (!get_block_cam(item_block(item), &p) || p.operation != CAM_OP_SPIRAL_POCKET) return -1.0;
  return p.finishing.tool_number > 0 ? p.finishing.cut_depth : p.roughing.cut_depth;
}

}  // namespace

bool outline_bounds_material(const DrawingItem* item, bool machined) {
  const GeometryBlock* block = item_block(item);
  if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID) return false;
  if (item_type(item) == ITEM_POINT) return false;
  const uint8_t op = block_cam_op(block);
  if (op == CAM_OP_ISLAND) return true;
  if (!machined) return false;
  return op == CAM_OP_CONTOUR_INSIDE || op == CAM_OP_CONTOUR_OUTSIDE ||
         op == CAM_OP_SPIRAL_POCKET || op == CAM_OP_CONTOUR_ISLANDS || op == CAM_OP_BLADE;
}

bool find_tool_path_reach(const std::vector<DrawingItem*>& others, double tolerance,
                          ToolPathReach* found) {
  const TextLine* first_path = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
  if (first_path == nullptr || others.empty()) return false;
  // The grid's cells are as wide as the widest tool reaches: a look-up reads a few cells.
  double widest = 0.0;
  for (const TextLine* t = first_path; t != nullptr; t = t->next)
    widest = std::max(widest, path_tool(t).radius);
  if (!(widest > tolerance)) return false;
  std::vector<OtherItem> outlines;
  for (DrawingItem* item : others) {
    ItemFootprint f = item_footprint(item, tolerance * REACH_CHORD_SHARE);
    if (!f.known()) continue;
    outlines.push_back({item, item_id(item), std::move(f), cleared_depth(item), nullptr});
  }
  for (const TextLine* t = first_path; t != nullptr; t = t->next) {
    const PathTool tool = path_tool(t);
    if (!(tool.radius > tolerance)) continue;
    PointD low, high;
    path_box(t, &low, &high);
    const int32_t source = tool_path_item_source(t);
    for (OtherItem& o : outlines) {
      if (o.id == source || !o.box_may_meet(low, high, tool.radius)) continue;
      // Cut away already, or cut away after it down to the path's depth.
      if (o.cleared_depth >= tool.depth - tolerance) continue;
      if (o.chords == nullptr) o.chords = std::make_unique<OutlineChords>(o.footprint, widest);
      const Deepest d = path_into(t, *o.chords, tool, tolerance);
      if (!d.found) continue;
      *found = {t, o.item, d.x, d.y, d.depth};
      return true;
    }
  }
  return false;
}
