#include "cam/outline_contact.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/path_intersect.h"

namespace {

// Far beyond the rounding of a bounding circle's box, far below any distance that matters.
constexpr double LINK_BOX_SLACK = 1e-6;

struct Gap {
  double distance = CONTOUR_NO_DISTANCE;
  double x = 0.0;  // where it is smallest: the crossing, or the nearest point of one segment
  double y = 0.0;
};

void take_point(const ContourLink& other, const ContourNode* nodes, double x, double y, Gap* gap) {
  const double d = distance_to_segment(x, y, other, nodes, 0.0);
  if (d >= gap->distance) return;
  gap->distance = d;
  gap->x = x;
  gap->y = y;
}

bool on_arc(const ContourLink& arc, const ContourNode* nodes, double x, double y) {
  return distance_to_segment(x, y, arc, nodes, 0.0) < 1e-9 * std::max(1.0, arc.radius);
}

// The two points of arc `a` where a normal of `a` may also be a normal of `b`: on the line
// from a's centre to b's centre (b an arc) or to b's foot of that centre (b a line).
void take_normal_points(const ContourLink& a, const ContourLink& b, const ContourNode* nodes,
                        Gap* gap) {
  if (a.kind != SEGMENT_ARC) return;
  const ContourNode c = nodes[a.centre_node];
  double tx = 0.0, ty = 0.0;
  if (b.kind == SEGMENT_ARC) {
    tx = nodes[b.centre_node].x;
    ty = nodes[b.centre_node].y;
  } else {
    const ContourNode s = nodes[b.start_node], e = nodes[b.end_node];
    const double dx = e.x - s.x, dy = e.y - s.y, length2 = dx * dx + dy * dy;
    if (length2 <= 0.0) return;
    const double t = ((c.x - s.x) * dx + (c.y - s.y) * dy) / length2;
    tx = s.x + t * dx;
    ty = s.y + t * dy;
  }
  const double ux = tx - c.x, uy = ty - c.y, length = std::hypot(ux, uy);
  if (length <= 1e-12) return;
  for (const double sign : {1.0, -1.0}) {
    const double x = c.x + sign * a.radius * ux / length, y = c.y + sign * a.radius * uy / length;
    if (on_arc(a, nodes, x, y)) take_point(b, nodes, x, y, gap);
  }
}

bool segments_cross(const ContourLink& a, const ContourLink& b, const ContourNode* nodes, Gap* gap) {
  PathCrossings crossings;
  if (intersect_path_links(a, b, nodes, &crossings) == 0) return false;
  gap->distance = 0.0;
  gap->x = crossings.x[0];
  gap->y = crossings.y[0];
  return true;
}

// The smallest distance between two segments: 0 where they cross, else found among the ends
// of each and the points where one normal serves both.
Gap segment_gap(const ContourLink& a, const ContourLink& b, const ContourNode* nodes) {
  Gap gap;
  if (segments_cross(a, b, nodes, &gap)) return gap;
  take_point(b, nodes, nodes[a.start_node].x, nodes[a.start_node].y, &gap);
  take_point(b, nodes, nodes[a.end_node].x, nodes[a.end_node].y, &gap);
  take_point(a, nodes, nodes[b.start_node].x, nodes[b.start_node].y, &gap);
  take_point(a, nodes, nodes[b.end_node].x, nodes[b.end_node].y, &gap);
  take_normal_points(a, b, nodes, &gap);
  take_normal_points(b, a, nodes, &gap);
  return gap;
}

bool circles_apart(const ContourLink& a, const ContourLink& b, double margin) {
  const double dx = a.bound_x - b.bound_x, dy = a.bound_y - b.bound_y;
  const double limit = a.bound_radius + b.bound_radius + margin;
  const int32_t clear = compare_length_clearly(dx, dy, limit);
  if (clear != 0) return clear > 0;
  return std::hypot(dx, dy) > limit;
}

bool same_character(const ContourSettings& a, const ContourSettings& b) {
  return a.text_char > 0 && a.text_char == b.text_char && a.group_order == b.group_order;
}

struct OutlineBox {
  double low_x = CONTOUR_NO_DISTANCE, low_y = CONTOUR_NO_DISTANCE;
  double high_x = -CONTOUR_NO_DISTANCE, high_y = -CONTOUR_NO_DISTANCE;
};

OutlineBox outline_box(const ContourNetwork& n, int32_t c) {
  OutlineBox box;
  for (int32_t k = n.firsts[c]; k <= n.lasts[c]; ++k) {
    const ContourLink& l = n.links[k];
    box.low_x = std::min(box.low_x, l.bound_x - l.bound_radius);
    box.low_y = std::min(box.low_y, l.bound_y - l.bound_radius);
    box.high_x = std::max(box.high_x, l.bound_x + l.bound_radius);
    box.high_y = std::max(box.high_y, l.bound_y + l.bound_radius);
  }
  return box;
}

bool boxes_apart(const OutlineBox& a, const OutlineBox& b, double margin) {
  return a.low_x > b.high_x + margin || b.low_x > a.high_x + margin ||
         a.low_y > b.high_y + margin || b.low_y > a.high_y + margin;
}

// Whether the link's bounding circle lies farther than `margin` from the box, by more than
// the coordinates' rounding: then it lies that far from every link the box holds.
bool link_clear_of_box(const ContourLink& l, const OutlineBox& box, double margin) {
  const double m = margin + LINK_BOX_SLACK;
  return l.bound_x - l.bound_radius > box.high_x + m || l.bound_x + l.bound_radius < box.low_x - m ||
         l.bound_y - l.bound_radius > box.high_y + m || l.bound_y + l.bound_radius < box.low_y - m;
}

// The first place where outlines i and j cross, or, with `touching`, come within
// OUTLINE_TOUCH_DISTANCE of each other. Links out of reach of the other outline's box are
// passed over: a letter beside a long outline meets only the few links that come near it.
bool outlines_meet(const ContourNetwork& n, int32_t i, int32_t j, const OutlineBox& box_i,
                   const OutlineBox& box_j, bool touching, Gap* out) {
  const double reach = touching ? OUTLINE_TOUCH_DISTANCE : 0.0;
  std::vector<int32_t> near_i;
  for (int32_t b = n.firsts[j]; b <= n.lasts[j]; ++b) {
    if (!link_clear_of_box(n.links[b], box_i, reach)) near_i.push_back(b);
  }
  if (near_i.empty()) return false;
  for (int32_t a = n.firsts[i]; a <= n.lasts[i]; ++a) {
    const ContourLink& la = n.links[a];
    if (link_clear_of_box(la, box_j, reach)) continue;
    for (const int32_t b : near_i) {
      const ContourLink& lb = n.links[b];
      if (circles_apart(la, lb, reach)) continue;
      Gap gap;
      if (touching) gap = segment_gap(la, lb, n.nodes.data());
      else if (!segments_cross(la, lb, n.nodes.data(), &gap)) continue;
      if (gap.distance > reach) continue;
      *out = gap;
      return true;
    }
  }
  return false;
}

}  // namespace

bool outline_is_island(const ContourSettings& settings) {
  return settings.finish_rings == 0 && settings.rough_rings == 0;
}

bool find_outline_contact(const ContourNetwork& network, int32_t count,
                          const ContourSettings* settings, OutlineContact* out) {
  std::vector<OutlineBox> boxes;
  for (int32_t c = 0; c < count; ++c) boxes.push_back(outline_box(network, c));
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (same_character(settings[i], settings[j])) continue;
      if (boxes_apart(boxes[i], boxes[j], OUTLINE_TOUCH_DISTANCE)) continue;
      // Touching counts only beside an island; between pockets only a real crossing does.
      const bool island = outline_is_island(settings[i]) || outline_is_island(settings[j]);
      Gap gap;
      if (!outlines_meet(network, i, j, boxes[i], boxes[j], island, &gap)) continue;
      *out = OutlineContact{i, j, gap.x, gap.y};
      return true;
    }
  }
  return false;
}
