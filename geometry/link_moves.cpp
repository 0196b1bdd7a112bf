/*
 * Edits the links of one item in place, in a record array where a link's end is the next record's
 * point, so moving a point changes the two links that share it. The moves that re-intersect
 * neighbours shift a LinkCopy to the cursor, cross it with its neighbours through nearer_crossing,
 * and write the points back through set_item_node once no refusal is left. Arc radius and angles
 * are then derived from the new points, and bounding boxes come last because they depend on both.
 * Crossings are read from the shared g_geometry2d.intersection right after intersect_links.
 */
#include "geometry/link_moves.h"

#include <cmath>
#include <cstring>

#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "store/line_list.h"

namespace {

// A link and the record of its end, copied so that it can be moved and intersected on its own.
struct LinkCopy {
  LinkRecord r[2];
};

LinkCopy copy_link(const LinkRecord* link) {
  LinkCopy c;
  c.r[0] = link[0];
  c.r[1] = link[1];
  return c;
}

double distance(const PointF& a, const PointF& b) {
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

PointF plus(const PointF& p, const PointF& v) { return {p.x + v.x, p.y + v.y}; }
PointF minus(const PointF& a, const PointF& b) { return {a.x - b.x, a.y - b.y}; }

// The result starts as p, so p itself comes back if link_foot leaves it unwritten.
PointF foot_on(const LinkRecord* link, const PointF& p) {
  PointF out = p;
  link_foot(link, &p, &out);
  return out;
}

// Moves the copy's point at the selector to the cursor: a straight link moves its other point by
// the same offset, an arc keeps its centre and takes the radius through the cursor.
void move_copy_end(LinkCopy* c, int selector, const PointF& cursor) {
  PointF* moving = selector == LINK_POINT_NODE ? &c->r[0].point : &c->r[1].point;
  PointF* other = selector == LINK_POINT_NODE ? &c->r[1].point : &c->r[0].point;
  if (code_is_arc(c->r[0].code)) {
    // An arc's code holds its radius. Its other point is not moved and may now lie off the circle;
    // callers replace it with a crossing or a foot.
    c->r[0].code = static_cast<float>(distance(c->r[0].centre, cursor));
  } else {
    // Taken before *moving is overwritten. A line from (0,0) to (10,0) with its node moved to
    // (2,3) becomes (2,3) to (12,3).
    const PointF offset = minus(cursor, *moving);
    *other = plus(*other, offset);
  }
  *moving = cursor;
}

// The arc's radius from its centre to its node, then its angles.
void arc_radius_to_node(LinkRecord* link) {
  if (!code_is_arc(link->code)) return;
  link->code = static_cast<float>(distance(link->centre, link->point));
  refresh_arc_angles(link);
}

struct Neighbours {
  int32_t previous = -1;
  int32_t before_previous = -1;
  int32_t next = -1;
};

// Gives -1 where there is no neighbour. In a closed item of 4 links, index 0 has previous 3,
// before_previous 2 and next 1; in an open one it has only next.
Neighbours neighbours_of(int32_t index, int32_t count, bool closed) {
  Neighbours n;
  if (index > 0) n.previous = index - 1;
  else if (closed) n.previous = count - 1;
  if (n.previous > 0) n.before_previous = n.previous - 1;
  else if (n.previous == 0 && closed && count > 2) n.before_previous = count - 1;
  // In a closed item of two links, going back twice arrives at the link itself, which must not
  // serve as its own neighbour.
  if (n.before_previous == index) n.before_previous = -1;
  if (index + 1 < count) n.next = index + 1;
  else if (closed && count > 1) n.next = 0;
  if (n.next == index) n.next = -1;
  // In a closed item of one link, previous wrapped round to that same link.
  if (n.previous == index) n.previous = -1;
  return n;
}

bool closed_item(const DrawingItem* item) {
  return (item_nodes(item)[0].node_flags & NODE_KIND_MASK) != 0;
}

}  // namespace

// The first crossing wins unless the second is strictly nearer.
bool nearer_crossing(const LinkRecord* a, const LinkRecord* b, const PointF& ref,
                     PointF* out) {
  const int found = intersect_links(a, b);
  if (found <= 0) return false;
  const IntersectionResult& result = g_geometry2d.intersection;
  *out = result.first;
  if (found >= 2 && distance(result.second, ref) < distance(result.first, ref))
    *out = result.second;
  return true;
}

bool arc_through_three(LinkRecord* link, const PointF& through) {
  // The circle is worked out on a copy, so a failure leaves the link as it was.
  LinkRecord circle = *link;
  if (circle_through3_points(&link->point, &through, &link[1].point, &circle) == CIRCLE3_FAILED)
    return false;
  link->centre = circle.centre;
  link->code = circle.code;
  // Takes over the turning bit alone; the link's other flags stay.
  link->link_flags = static_cast<uint8_t>((link->link_flags & ~LINK_CLOCKWISE) |
                                          (circle.link_flags & LINK_CLOCKWISE));
  // A negative sweep marks a circle-coded arc, which refresh_arc_angles leaves alone. Clearing it
  // makes this an ordinary arc again.
  link->sweep = 0.0f;
  arc_angles_from_points(link);
  return true;
}

bool arc_leaving_in_direction(LinkRecord* link, double direction) {
  const double jx = link->point.x, jy = link->point.y;
  const double fx = static_cast<double>(link[1].point.x) - jx;
  const double fy = static_cast<double>(link[1].point.y) - jy;
  // The centre lies on the normal at the node (to the left of travel for a positive s), as far
  // from the end as from the node.
  const double nx = -std::sin(direction), ny = std::cos(direction);
  const double across = nx * fx + ny * fy;
  const double chord2 = fx * fx + fy * fy;
  // Refuses a zero chord, and an end so near the line of travel that the radius would be 5e8 or
  // more.
  if (chord2 <= 0.0 || std::fabs(across) <= 1e-9 * chord2) return false;
  // Follows from setting the centre's distances to node and end equal. From (0,0) to (10,10) in
  // direction 0, across is 10 and chord2 is 200, so s is 10: centre (0,10), radius 10,
  // counterclockwise. An end at (10,-10) gives s = -10 and a clockwise arc.
  const double s = chord2 / (2.0 * across);
  link->centre = {static_cast<float>(jx + s * nx), static_cast<float>(jy + s * ny)};
  link->code = static_cast<float>(std::fabs(s));
  link->link_flags = static_cast<uint8_t>((link->link_flags & ~LINK_CLOCKWISE) |
                                          (s < 0.0 ? LINK_CLOCKWISE : 0));
  link->sweep = 0.0f;
  arc_angles_from_points(link);
  return true;
}

PointF* link_point(LinkRecord* link, int selector) {
  return selector == LINK_POINT_NEXT ? &link[1].point : &link->point;
}

void refresh_arc_angles(LinkRecord* link) {
  if (code_is_arc(link->code) && link->sweep >= 0.0f) arc_angles_from_points(link);
}

void set_item_node(DrawingItem* item, int32_t index, const PointF& p) {
  LinkRecord* r = item_nodes(item);
  const int32_t count = item_link_count(item);
  r[index].point = p;
  if (!closed_item(item)) return;
  // Callers pass index + 1 for a link's end, which on the last link is the closing record, so the
  // point has to be mirrored both ways.
  if (index == 0) r[count].point = p;
  if (index == count) r[0].point = p;
}

int slide_link_between_neighbours(DrawingItem* item, LinkRecord* link, int32_t link_count,
                                  int radius_flag, const PointF& cursor) {
  LinkRecord* r = item_nodes(item);
  // The link must point into this item's own array, as its index comes from the pointer
  // difference.
  const int32_t index = static_cast<int32_t>(link - r);
  const Neighbours n = neighbours_of(index, link_count, closed_item(item));
  LinkRecord* previous = n.previous >= 0 ? &r[n.previous] : nullptr;
  LinkRecord* next = n.next >= 0 ? &r[n.next] : nullptr;
  LinkCopy c = copy_link(link);
  const bool arc = code_is_arc(link->code);
  if (arc) {
    // Without the radius flag an arc keeps its radius, and just its crossings with the neighbours
    // are found again.
    if (radius_flag != 0) c.r[0].code = static_cast<float>(distance(c.r[0].centre, cursor));
  } else {
    // For a side from (0,0) to (10,0) between two verticals, a cursor at (3,4) shifts the copy to
    // (3,4)-(13,4). The crossings put the new side at (0,4)-(10,4), so the cursor's position along
    // the side has no effect.
    const PointF offset = minus(cursor, c.r[0].point);
    c.r[0].point = cursor;
    c.r[1].point = plus(c.r[1].point, offset);
  }
  PointF start;
  if (previous == nullptr) {
    start = foot_on(c.r, link->point);
  } else if (!nearer_crossing(c.r, previous, previous[1].point, &start)) {
    // A straight link parallel to a straight neighbour has no crossing and falls back to the foot
    // of its old start. An arc neighbour is refused, and so is a moved arc that misses a straight
    // neighbour of 0.01 or longer.
    if (code_is_arc(previous->code)) return -1;
    if (arc && link_length(previous) >= 0.01f) return -1;
    start = foot_on(c.r, link->point);
  }
  PointF end;
  if (next == nullptr) {
    end = foot_on(c.r, link[1].point);
  } else if (!nearer_crossing(c.r, next, next->point, &end)) {
    if (code_is_arc(next->code)) return -1;
    if (arc && link_length(next) > 0.01f) return -1;
    end = foot_on(c.r, link[1].point);
  }
  // No refusal can follow from here on, so writing may begin.
  set_item_node(item, index, start);
  set_item_node(item, index + 1, end);
  // The neighbours' new points lie on their own circles, so their angles need refreshing but not
  // their radii.
  if (next != nullptr) refresh_arc_angles(next);
  if (previous != nullptr) refresh_arc_angles(previous);
  if (arc) arc_radius_to_node(link);
  const uint8_t type = item_type(item);
  if ((type == ITEM_RECTANGLE || type == ITEM_TEXT) && index != 0) refresh_arc_angles(&r[0]);
  for (LinkRecord* b : {previous, link, next})
    if (b != nullptr) link_bounding_box(b);
  return 0;
}

int extrude_node(DrawingItem* item, LinkRecord* link, int32_t link_count, const PointF& cursor) {
  LinkRecord* r = item_nodes(item);
  const int32_t index = static_cast<int32_t>(link - r);
  const Neighbours n = neighbours_of(index, link_count, closed_item(item));
  LinkRecord* previous = n.previous >= 0 ? &r[n.previous] : nullptr;
  LinkRecord* before = n.before_previous >= 0 ? &r[n.before_previous] : nullptr;
  LinkRecord* next = n.next >= 0 ? &r[n.next] : nullptr;
  LinkCopy own = copy_link(link);
  // Take a square (0,0), (10,0), (10,10), (0,10) with node 0 pulled to (-2,-3). The link's copy
  // runs along y = -3 and meets the next side at (10,-3); the previous side's copy runs along x =
  // -2 and meets the side before it at (-2,10). The corner (10,10) stays.
  move_copy_end(&own, LINK_POINT_NODE, cursor);
  PointF previous_start{};
  if (previous != nullptr) {
    LinkCopy p = copy_link(previous);
    move_copy_end(&p, LINK_POINT_NEXT, cursor);
    if (before != nullptr) {
      if (!nearer_crossing(before, p.r, previous->point, &previous_start)) return -1;
      // A previous link shrunk to nothing is refused, as it would have no direction left.
      if (distance(previous_start, cursor) < 0.00001) return -1;
    } else {
      previous_start = foot_on(p.r, previous->point);
    }
  }
  PointF end;
  if (next != nullptr) {
    if (!nearer_crossing(own.r, next, next->point, &end)) return -1;
    // The first test keeps the next link from collapsing, the second this link.
    if (distance(end, next[1].point) < 0.00001 || distance(end, cursor) < 0.00001) return -1;
  } else {
    end = foot_on(own.r, link[1].point);
  }
  set_item_node(item, index, cursor);
  set_item_node(item, index + 1, end);
  if (next != nullptr) arc_radius_to_node(next);
  if (previous != nullptr) {
    set_item_node(item, n.previous, previous_start);
    arc_radius_to_node(previous);
    link_bounding_box(previous);
  }
  if (before != nullptr) {
    // The link before keeps its centre and radius; only its end has moved.
    refresh_arc_angles(before);
    link_bounding_box(before);
  }
  arc_radius_to_node(link);
  link_bounding_box(link);
  if (next != nullptr) link_bounding_box(next);
  return 0;
}

int extrude_end_node(DrawingItem* item, LinkRecord* link, const PointF& cursor) {
  LinkRecord* r = item_nodes(item);
  const int32_t index = static_cast<int32_t>(link - r);
  LinkCopy own = copy_link(link);
  move_copy_end(&own, LINK_POINT_NEXT, cursor);
  PointF start;
  // No wrap to the last link, since the item is open. A first link gets its start from the foot of
  // the old one on the shifted copy.
  LinkRecord* previous = index > 0 ? link - 1 : nullptr;
  if (previous == nullptr) {
    start = foot_on(own.r, link->point);
  } else if (!nearer_crossing(previous, own.r, previous[1].point, &start)) {
    return -1;
  }
  set_item_node(item, index, start);
  set_item_node(item, index + 1, cursor);
  if (previous != nullptr) {
    refresh_arc_angles(previous);
    link_bounding_box(previous);
  }
  arc_radius_to_node(link);
  link_bounding_box(link);
  return 0;
}

void slide_node_on_link(DrawingItem* item, LinkRecord* link, const PointF& point, int selector) {
  LinkRecord* r = item_nodes(item);
  const int32_t count = item_link_count(item);
  const int32_t index = static_cast<int32_t>(link - r);
  const int other = selector == LINK_POINT_NODE ? LINK_POINT_NEXT : LINK_POINT_NODE;
  const PointF foot = foot_on(link, point);
  // On a circle-coded arc both points turn by the same angle as the start angle, so the circle
  // stays whole whichever selector was given.
  if (code_is_arc(link->code) && link->sweep < 0.0f) {
    const double a = point_angle(&link->centre, &foot) - link->start_angle;
    if (a == 0.0) return;
    link->start_angle = static_cast<float>(normalize_angle(link->start_angle + a));
    rotate_point_about(&link->point, &link->point, &link->centre, a);
    rotate_point_about(&link[1].point, &link[1].point, &link->centre, a);
  } else {
    if (distance(foot, *link_point(link, other)) < 0.00001) return;
    *link_point(link, selector) = foot;
  }
  // The points were written directly, not through set_item_node, so node 0 and the closing record
  // are matched here. When node 0 moved, the last link's end moved with it, and that link needs
  // its arc data and box renewed.
  if (closed_item(item)) {
    if (index == 0 && selector == LINK_POINT_NODE) {
      r[count].point = r[0].point;
      rederive_arc(&r[count - 1]);
      refresh_arc_angles(&r[count - 1]);
      link_bounding_box(&r[count - 1]);
    } else if (index == count - 1 && selector == LINK_POINT_NEXT) {
      r[0].point = r[count].point;
    }
  }
  refresh_arc_angles(link);
  link_bounding_box(link);
}

void slide_link_along_itself(DrawingItem* item, LinkRecord* link, const PointF& delta,
                             const PointF& raw) {
  LinkRecord* r = item_nodes(item);
  const int32_t count = item_link_count(item);
  const int32_t index = static_cast<int32_t>(link - r);
  if (code_is_arc(link->code)) {
    const PointF q = plus(raw, delta);
    // The turn is the angle between the pointer's two positions seen from the centre. With the
    // centre at the origin, raw (10,0) and delta (0,10) turn the arc by an eighth of a circle.
    const double a = point_angle(&link->centre, &q) - point_angle(&link->centre, &raw);
    rotate_point_about(&link->point, &link->point, &link->centre, a);
    rotate_point_about(&link[1].point, &link[1].point, &link->centre, a);
    double start = link->start_angle + a;
    if (start > ANGLE_TWO_PI_F) start -= ANGLE_TWO_PI;
    if (start < 0.0) start += ANGLE_TWO_PI;
    link->start_angle = static_cast<float>(start);
  } else {
    // The second foot needs the original line after link->point has been overwritten, hence the
    // copy. Taking the foot drops the sideways part of the move: on a horizontal line, delta (3,4)
    // shifts both points by (3,0).
    const LinkCopy line = copy_link(link);
    link->point = foot_on(line.r, plus(link->point, delta));
    link[1].point = foot_on(line.r, plus(link[1].point, delta));
  }
  if (closed_item(item)) {
    if (index == 0) r[count].point = r[0].point;
    if (index == count - 1) r[0].point = r[count].point;
  }
  link_bounding_box(link);
}

int tangent_line_end_at_arc(LinkRecord* line, LinkRecord* arc, int selector) {
  PointF* moving = link_point(line, selector);
  const PointF* other = link_point(line, selector == LINK_POINT_NODE ? LINK_POINT_NEXT
                                                                     : LINK_POINT_NODE);
  PointF first{};
  PointF second{};
  const int found = tangent_points_from_point(other, arc, &first, &second);
  if (found != TANGENT_FROM_POINT_OK) return found;
  // The line runs from its node to its end; test the first touching point with the moving end on it.
  const PointF start = selector == LINK_POINT_NODE ? first : line->point;
  const PointF end = selector == LINK_POINT_NODE ? line[1].point : first;
  const double line_direction = point_angle(&start, &end);
  const double arc_direction = arc_tangent_angle(&first, arc);
  const double d = normalize_angle(arc_direction - line_direction);
  // The difference is an angle within one turn, so directions that nearly agree can show up close
  // to 0 or close to a full turn: 6.28 counts as along. If the first point fails, the second is
  // taken without a test.
  const bool first_runs_along = d <= 0.01 || std::fabs(d - ANGLE_TWO_PI) <= 0.01;
  *moving = first_runs_along ? first : second;
  refresh_arc_angles(arc);
  return 0;
}

int rebuild_slot_sides(LinkRecord* first) {
  LinkRecord* arc1 = &first[1];
  LinkRecord* arc2 = &first[3];
  PointF t[4][2];
  if (tangent_lines_two_circles(arc1, arc2, t) < 2) return -1;
  // Each tangent pair holds the touching point on arc1, then the one on arc2. The turning sense
  // decides which tangent joins arc1's end to arc2's start as link 2; the other becomes link 0.
  if ((arc1->link_flags & LINK_CLOCKWISE) != 0) {
    first[2].point = t[0][0];
    first[3].point = t[0][1];
    first[1].point = t[1][0];
    first[4].point = t[1][1];
  } else {
    first[2].point = t[1][0];
    first[3].point = t[1][1];
    first[1].point = t[0][0];
    first[4].point = t[0][1];
  }
  // Record 4 closes the slot, so node 0 must repeat its point.
  first[0].point = first[4].point;
  for (int i = 0; i < 4; ++i) {
    refresh_arc_angles(&first[i]);
    link_bounding_box(&first[i]);
  }
  return 0;
}

LinkRecord* open_link_gap(DrawingItem* item, int32_t index, int k) {
  LinkRecord* r = item_nodes(item);
  const int32_t count = item_link_count(item);  // already grown by k
  const int32_t old_closing = count - k;
  // With 5 links grown by k = 2 and index 1, count is 7 and the old closing record is 5. Records 2
  // to 5 move to 4 to 7, and 2 and 3 keep their old contents for the caller to fill. The ranges
  // can overlap, so memmove is required. If index is the old closing record itself, nothing has to
  // move.
  if (index + 1 <= old_closing) {
    std::memmove(static_cast<void*>(r + index + 1 + k), r + index + 1,
                 LINK_RECORD_SIZE * static_cast<size_t>(old_closing - index));
  }
  r[count].node_flags = NODE_CLOSING;
  return r + index + 1;
}
