/*
 * Converts shapes between a few sizes and the link records that draw them, reading sizes from
 * points, radii and centres and writing records back in place. A link ends at the point of the
 * record after it, so a shape of n links uses n + 1 records. Points are therefore placed first,
 * arc angles are taken from them, and boxes come last. The rectangle builders read the turning
 * direction already held in the records and keep it. Only the polygon code resizes a node array.
 */
#include "geometry/item_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "geometry/item_motion.h"
#include "geometry/point_arrays.h"

using std::numbers::pi;

namespace {

constexpr double RIGHT_ANGLE_SNAP = 0.0005;
constexpr float ROUNDED_RADIUS_SHARE = 0.49999f;
constexpr float SMALL_RADIUS_SHARE = 0.7f;
constexpr int POLYGON_LEAST_SIDES = 3;
constexpr int POLYGON_MOST_SIDES = 500;

// Brings an angle into 0 up to, but not including, a full turn. The second loop also catches a
// tiny negative angle that rounds to exactly a full turn when one is added.
double into_turn(double a) {
  while (a < 0.0) a += ANGLE_TWO_PI;
  while (a >= ANGLE_TWO_PI) a -= ANGLE_TWO_PI;
  return a;
}

double direction(const PointF& a, const PointF& b) {
  return into_turn(std::atan2(static_cast<double>(b.y) - a.y, static_cast<double>(b.x) - a.x));
}

void close_frame(LinkRecord* first, int links) {
  first[links].point = first[0].point;
  for (int k = 0; k < links; ++k) link_bounding_box(first + k);
}

}  // namespace

double snap_right_angle(double angle) {
  // Quarter 4 is tested so that angles just below a full turn snap too: 6.2830 is within 0.0005 of
  // 2 pi and gives 0.
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double right = quarter * pi / 2.0;
    if (std::fabs(angle - right) < RIGHT_ANGLE_SNAP) return quarter == 4 ? 0.0 : right;
  }
  return angle;
}

// ---- circles ----

void rebuild_circle(LinkRecord* first, PointF centre, float radius) {
  first[0].centre = centre;
  first[0].code = radius;
  first[0].point = {centre.x + radius, centre.y};
  first[1].point = first[0].point;
  first[0].start_angle = 0.0f;
  first[0].sweep = ANGLE_TWO_PI_F;
  first[0].node_flags = NODE_FIRST;
  first[1].node_flags = NODE_CLOSING;
  link_bounding_box(first);
}

// ---- arcs ----

int fit_arc_radius(LinkRecord* arc, const PointF* side_point, float chord) {
  float working = arc->code;
  // With chord 10 and radius 4 the circles about the end nodes could not meet, so 7 is used; a
  // radius of exactly 5 is replaced as well, since the circles would only touch.
  if (working <= chord / 2.0f) working = SMALL_RADIUS_SHARE * chord;
  LinkRecord a{}, b{};
  a.centre = arc->point;
  b.centre = next_point(arc);
  a.code = b.code = working;
  if (intersect_arcs(&a, &b) != 2) {
    arc->code = 0.0f;
    return 0;
  }
  // The intersection points are left in shared geometry state, so they are copied out before
  // further geometry calls.
  const PointF p = g_geometry2d.intersection.first;
  const PointF q = g_geometry2d.intersection.second;
  arc->centre = point_distance(&q, side_point) < point_distance(&p, side_point) ? q : p;
  arc_angles_from_points(arc);
  return 1;
}

// ---- rectangles ----

void build_straight_frame(LinkRecord* first, float length, float height, double angle,
                          double slant) {
  LinkRecord* n = first;
  // The frame's turn between its first two edges tells a clockwise frame from the other kind.
  const double t = into_turn(direction(n[1].point, n[2].point) - direction(n[0].point, n[1].point));
  polar_point(&n[0].point, length, angle, &n[1].point);
  // The leaning edge is lengthened so that the distance across the frame stays equal to height:
  // height 10 at a slant of pi/3 gives an edge of 20. A slant near a right angle makes it grow
  // without bound.
  const double side = height / std::cos(slant);
  const double d = t > pi ? angle + 3 * pi / 2 - slant : angle + pi / 2 + slant;
  polar_point(&n[1].point, side, into_turn(d), &n[2].point);
  polar_point(&n[2].point, length, into_turn(angle + pi), &n[3].point);
  close_frame(n, 4);
}

void rectangle_dimensions(const LinkRecord* first, RectangleSizes* sizes) {
  const LinkRecord* n = first;
  if (code_is_arc(n[0].code)) {
    // When link 2 is not an arc the inner radius counts as 0, so the width is the whole outer
    // radius.
    const float r2 = code_is_arc(n[2].code) ? n[2].code : 0.0f;
    sizes->length = n[0].code * n[0].sweep;
    sizes->width = std::fabs(n[0].code - r2);
    sizes->angle = static_cast<float>(into_turn(n[0].start_angle + n[0].sweep / 2.0));
    return;
  }
  sizes->length = point_distance(&n[0].point, &n[1].point);
  // Measured square to the opposite edge, not along the leaning side, which matches how
  // build_straight_frame uses height.
  sizes->width = static_cast<float>(point_line_distance(&n[0].point, n + 2));
  // Without a first edge there is no direction to measure from, so angle and slant are zeroed; the
  // width is kept.
  if (sizes->length == 0.0f) {
    sizes->angle = sizes->slant = 0.0f;
    return;
  }
  const double angle = snap_right_angle(direction(n[0].point, n[1].point));
  const double b = snap_right_angle(direction(n[1].point, n[2].point));
  double d = angle - b - pi;
  while (d < 0.0) d += ANGLE_TWO_PI;
  // d above pi means a clockwise frame. Both cases measure the lean from the square position in
  // the sense the builder applies it: angle 0 with a second edge at pi/2 + 0.1, or at 3 pi/2 -
  // 0.1, gives slant 0.1.
  double slant = d > pi ? into_turn(angle + pi / 2 + pi) - b
                              : b - into_turn(angle + pi / 2);
  if (slant <= -ANGLE_TWO_PI) slant += ANGLE_TWO_PI;
  if (std::fabs(slant) < RIGHT_ANGLE_SNAP) slant = 0.0;
  sizes->angle = static_cast<float>(angle);
  sizes->slant = static_cast<float>(slant);
}

void rectangle_from_values(LinkRecord* first, const RectangleSizes& sizes) {
  build_straight_frame(first, sizes.length, sizes.width, sizes.angle, sizes.slant);
}

// ---- rounded rectangles ----

void rounded_rect_dimensions(const LinkRecord* first, RoundedRectSizes* sizes) {
  const LinkRecord* n = first;
  sizes->radius = n[0].code;
  sizes->angle = static_cast<float>(direction(n[0].point, n[0].centre));
  // Corner centres lie one radius inside each side: length 100 with radius 10 puts them 80 apart,
  // and 80 + 20 restores 100.
  sizes->length = point_distance(&n[0].centre, &n[2].centre) + 2.0f * sizes->radius;
  sizes->width = point_distance(&n[0].centre, &n[6].centre) + 2.0f * sizes->radius;
}

float rounded_rect_radius_limit(float width, float length, float radius) {
  // Staying just under half keeps a short straight link between corners: a side of 20 allows
  // 9.9998, leaving 0.0004.
  return std::min(radius, ROUNDED_RADIUS_SHARE * std::min(width, length));
}

void build_rounded_rect(DrawingItem* item, PointF corner, float width, float length, float radius,
                        double angle, uint8_t kind) {
  LinkRecord* n = item_nodes(item);
  if (n == nullptr || item_link_count(item) != 8) return;
  const float r = rounded_rect_radius_limit(width, length, radius);
  n[0].node_flags = static_cast<uint8_t>(kind | NODE_FIRST);
  const bool ccw = (n[0].link_flags & LINK_CLOCKWISE) == 0;
  float m = r, l = length;
  // Unmirrored, the points run clockwise with y upward. Rounded-off corners need arcs turning the
  // same way as the outline, looping ones the opposite way; otherwise the shape is mirrored to the
  // left of the corner.
  if (!((kind == NODE_KIND_OTHER && ccw) || (kind == NODE_TANGENT && !ccw))) {
    m = -r;
    l = -length;
  }
  const float x = corner.x, y = corner.y, w = width;
  const PointF points[8] = {{x, y - r},         {x + m, y},         {x + l - m, y},
                            {x + l, y - r},     {x + l, y - w + r}, {x + l - m, y - w},
                            {x + m, y - w},     {x, y - w + r}};
  const PointF centres[4] = {{x + m, y - r}, {x + l - m, y - r}, {x + l - m, y - w + r},
                             {x + m, y - w + r}};
  for (int k = 0; k < 8; ++k) {
    n[k].point = points[k];
    if (k > 0) n[k].node_flags = kind;
  }
  n[8].point = n[0].point;
  n[8].node_flags = NODE_CLOSING;
  // Runs after all points are placed, since each arc's angles depend on the next node as well as
  // its own.
  for (int k = 0; k < 8; ++k) {
    if (k % 2 == 0) {
      n[k].code = r;
      n[k].centre = centres[k / 2];
      if (ccw) n[k].link_flags &= static_cast<uint8_t>(~LINK_CLOCKWISE);
      else n[k].link_flags |= LINK_CLOCKWISE;
      arc_angles_from_points(n + k);
    } else {
      n[k].code = LINK_RIGID_LINE;
    }
  }
  if (angle != 0.0) rotate_item(item, &corner, angle);
  item_bounding_boxes(item);
}

// ---- regular polygons ----

bool set_polygon_side_count(DrawingItem* item, int sides) {
  sides = std::clamp(sides, POLYGON_LEAST_SIDES, POLYGON_MOST_SIDES);
  const int32_t n = item_link_count(item);
  if (sides > n && grow_node_array(item, sides - n) == nullptr) return false;
  if (sides < n && shrink_node_array(item, n - sides) == nullptr) return false;
  // Fetched only after resizing, as the node array may have moved.
  LinkRecord* r = item_nodes(item);
  const uint8_t first_flags = r[0].node_flags;
  // Clears the closing record too, and wipes every position after node 0, so the nodes still have
  // to be placed, as place_polygon_nodes does.
  std::memset(static_cast<void*>(r + 1), 0, LINK_RECORD_SIZE * static_cast<size_t>(sides));
  for (int k = 1; k < sides; ++k) {
    r[k].node_flags = NODE_LOOSE;
    r[k].code = LINK_RIGID_LINE;
  }
  r[0].node_flags = first_flags;
  r[sides].node_flags = NODE_CLOSING;
  renumber_nodes(item, -1);
  return true;
}

// ---- point patterns ----

void update_point_pattern_end(LinkRecord* first) {
  LinkRecord* closing = point_array_closing(first);
  if (closing == nullptr) return;
  const uint8_t kind = point_array_kind(closing);
  if (kind == POINT_ARRAY_NONE) {
    closing->point = first->point;
  } else if (kind == POINT_ARRAY_CIRCLE) {
    // For a circular pattern z holds the radius, not a height.
    polar_point(&first->point, first->z, first->start_angle, &closing->point);
  } else {
    // For grids, centre holds the column and row spacing. Five columns and three rows spaced 10
    // and 20 end 40 across and 40 along y; the wide staggered kind goes one column less, 30
    // across.
    double columns = point_array_columns(closing) - 1;
    if (kind == POINT_ARRAY_STAGGERED_WIDE) columns -= 1;
    const double rows = point_array_rows(closing) - 1;
    closing->point = {static_cast<float>(first->point.x + columns * first->centre.x),
                      static_cast<float>(first->point.y + rows * first->centre.y)};
  }
}
