// The rules of the item edit pages: each typed value written into the item's links, or refused
// when it would make the item something else.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/item_pages.h"
#include "geometry/float2d.h"
#include "geometry/geometry2d.h"
#include "geometry/item_motion.h"
#include "geometry/item_shapes.h"
#include "geometry/link_moves.h"
#include "geometry/point_arrays.h"
#include "geometry/rounded_rect_frame.h"
#include "records/cam_params.h"
#include "records/preferences.h"
#include "ui/message_box.h"

using std::numbers::pi;

namespace {

// Bounds of a typed side count. A count outside them is replaced by the preferred count, which is
// itself clamped to the same bounds, so 3 to 500 sides is what reaches the link builder.
constexpr int POLYGON_LEAST_SIDES = 3;
constexpr int POLYGON_MOST_SIDES = 500;
// A typed corner radius of 0 becomes this small radius instead of being refused, so the corner
// arcs keep a radius above 0. A negative radius is still refused.
constexpr float LEAST_CORNER_RADIUS = 0.01f;
constexpr uint32_t STYLE_CENTRED_14_TICKS = 0x2800E;

constexpr char RADIUS_REFUSED_TEXT[] =
    "The radius must be more than 0; the item is left as it was.";
constexpr char SIZE_REFUSED_TEXT[] =
    "The width and the length must be more than 0; the item is left as it was.";
constexpr char POINT_RADIUS_REFUSED_TEXT[] =
    "A point's radius cannot be below 0; the point is left as it was.";
constexpr char ROWS_REFUSED_TEXT[] = "Rows and columns go from 1 to 255; the pattern is left as it was.";
constexpr char CIRCLE_COUNT_REFUSED_TEXT[] =
    "A circle of points holds from 0 to 32767 points; the pattern is left as it was.";
constexpr char SLOT_ENDS_REFUSED_TEXT[] =
    "The two ends of a slot cannot share one centre; the slot is left as it was.";
constexpr char RADIUS_TOO_SMALL_TEXT[] = "Radius too small!";
constexpr char CANNOT_FIT_TEXT[] = "Cannot fit that radius with the existing end points!";

// Shows the reason and gives the refusal code, so a rule can end in one statement. The item is not
// touched here: a rule that has already written into its links must put them back before it calls
// this.
int refuse(const char* text, uint32_t style = TEXTBOX_PRESS_A_KEY) {
  show_text_box(text, style);
  return PAGE_VALUE_REFUSED;
}

// Brings an angle in radians into the range from 0 up to but not including a full turn, by whole
// turns: -90 degrees becomes 270, 360 becomes 0 and 725 becomes 5.
double into_turn(double a) {
  while (a < 0.0) a += ANGLE_TWO_PI;
  while (a >= ANGLE_TWO_PI) a -= ANGLE_TWO_PI;
  return a;
}

// The point at distance r from c in direction a (radians). The sum is made in double and narrowed
// to float once at the end, so the rounding of the sine and cosine does not add up in the nodes.
PointF at_polar(PointF c, double r, double a) {
  return {static_cast<float>(c.x + r * std::cos(a)), static_cast<float>(c.y + r * std::sin(a))};
}

LinkRecord* nodes(DrawingItem* item) { return item_nodes(item); }

// ---- point patterns ----

void write_pattern(LinkRecord* first, int columns, int rows, int kind) {
  // An item without a pattern record has nowhere to keep the counts, so nothing is written.
  LinkRecord* closing = point_array_closing(first);
  if (closing == nullptr) return;
  // Each count is stored in one byte. The callers check their ranges first, because a larger
  // number would silently lose its high bits here: 256 would be stored as 0.
  set_point_array(closing, static_cast<uint8_t>(columns), static_cast<uint8_t>(rows),
                  static_cast<uint8_t>(kind));
  // The pattern's end depends on the counts and the kind, so it is brought up to date after they
  // are stored.
  update_point_pattern_end(first);
}

// ---- rectangles ----

// The four nodes of a bent rectangle on the circles of links 0 and 2 about link 0's centre.
void place_bent_nodes(LinkRecord* r) {
  // start_angle is the end of the arc from which the sweep runs counterclockwise, whichever way
  // the link is travelled. The clockwise flag therefore decides which node goes to which end. With
  // centre (0,0), start 0, sweep 90 degrees and radii 10 and 6, a clockwise link 0 puts node 0 at
  // (0,10), node 1 at (10,0), node 2 at (6,0) and node 3 at (0,6).
  const PointF c = r[0].centre;
  const double a = r[0].start_angle, s = r[0].sweep;
  const double e = into_turn(a + s);
  const float R = r[0].code, R2 = r[2].code;
  // Link 2 takes over the centre and angles of link 0, which keeps the two arcs concentric and
  // makes them span the same angle. Only the radii differ.
  r[2].centre = c;
  r[2].start_angle = r[0].start_angle;
  r[2].sweep = r[0].sweep;
  if ((r[0].link_flags & LINK_CLOCKWISE) != 0) {
    r[1].point = at_polar(c, R, a);
    r[0].point = at_polar(c, R, e);
    r[2].point = at_polar(c, R2, a);
    r[3].point = at_polar(c, R2, e);
  } else {
    r[0].point = at_polar(c, R, a);
    r[1].point = at_polar(c, R, e);
    r[3].point = at_polar(c, R2, a);
    r[2].point = at_polar(c, R2, e);
  }
  // The closing record repeats node 0, so the outline stays closed after the nodes moved.
  r[4].point = r[0].point;
}

// Derives the angles of both long sides from their nodes and then the boxes. The boxes come last
// because how far an arc reaches depends on its angles.
void finish_rectangle(DrawingItem* item) {
  LinkRecord* r = nodes(item);
  arc_angles_from_points(r);
  arc_angles_from_points(r + 2);
  item_bounding_boxes(item);
}

// Changes one measure of a straight rectangle: all sizes are read back from the links, the chosen
// one is replaced and the nodes are built again from the whole set. The other measures therefore
// keep what the item holds now, not what a page last displayed.
int set_straight(DrawingItem* item, float RectangleSizes::*field, float value) {
  RectangleSizes s;
  rectangle_dimensions(nodes(item), &s);
  s.*field = value;
  rectangle_from_values(nodes(item), s);
  return PAGE_VALUE_TAKEN;
}

// ---- rounded rectangles ----

// ---- slots ----

int rebuild_slot(DrawingItem* item, const LinkRecord* saved) {
  // Finishes a change of a slot's end arcs, links 1 and 3, by fitting the sides to them. `saved`
  // must be the five records (four links and the closing one) as they were before the change.
  LinkRecord* r = nodes(item);
  // The distance is tested first, since two ends on one centre give the sides no direction. When
  // either test fails, all five records go back, because the caller has already changed the arcs.
  if (point_distance(&r[1].centre, &r[3].centre) == 0.0f || rebuild_slot_sides(r) != 0) {
    std::copy(saved, saved + 5, r);
    return refuse(SLOT_ENDS_REFUSED_TEXT);
  }
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

}  // namespace

// ---- circles ----

int circle_page_set_centre(DrawingItem* item, PointF centre) {
  // The link code of an arc is its radius, so passing the present code moves the circle without
  // changing its size.
  rebuild_circle(nodes(item), centre, nodes(item)->code);
  return PAGE_VALUE_TAKEN;
}

int circle_page_set_radius(DrawingItem* item, float radius) {
  // Written as a negated comparison so that a value that is not a number is refused together with
  // 0 and negative radii. The other size rules test in the same way.
  if (!(radius > 0.0f)) return refuse(RADIUS_REFUSED_TEXT);
  rebuild_circle(nodes(item), nodes(item)->centre, radius);
  return PAGE_VALUE_TAKEN;
}

int circle_page_set_diameter(DrawingItem* item, float diameter) {
  // Tested before halving so that the refusal is about the value the user typed. A diameter of 12
  // then goes on as a radius of 6.
  if (!(diameter > 0.0f)) return refuse(RADIUS_REFUSED_TEXT);
  return circle_page_set_radius(item, diameter / 2.0f);
}

// The circle is worked out in a scratch record first, so three points that give no circle, or one
// without a positive radius, leave the item as it is.
int circle_page_from_points(DrawingItem* item, const PointF points[3]) {
  LinkRecord circle{};
  if (circle_through3_points(&points[0], &points[1], &points[2], &circle) == CIRCLE3_FAILED ||
      !(circle.code > 0.0f))
    return PAGE_VALUE_UNCHANGED;
  rebuild_circle(nodes(item), circle.centre, circle.code);
  return PAGE_VALUE_TAKEN;
}

// ---- ellipses ----

int ellipse_page_apply(DrawingItem* item, PointF centre, float a, float b, float rotation_deg) {
  if (!(a > 0.0f) || !(b > 0.0f)) return refuse(RADIUS_REFUSED_TEXT);
  LinkRecord* r = nodes(item);
  double rotation = rotation_deg * RADIANS_PER_DEGREE;
  // A negative rotation gets one turn added: -30 degrees is used as 330.
  if (rotation < 0.0) rotation += ANGLE_TWO_PI;
  r[0].centre = centre;
  // Node 0 carries the first half axis, a quarter turn ahead of the rotation, and node 1 the
  // second, along the rotation. With centre (0,0), a = 3, b = 5 and rotation 0 the nodes are (0,3)
  // and (5,0). read_ellipse measures the same two nodes to get the values back.
  r[0].point = at_polar(centre, a, rotation + pi / 2);
  r[1].point = at_polar(centre, b, rotation);
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

// ---- points ----

int point_page_set_position(DrawingItem* item, PointF p) {
  // The point carries its pattern with it, so the pattern's end is worked out again before the
  // boxes are.
  nodes(item)->point = p;
  update_point_pattern_end(nodes(item));
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

int point_page_set_radius(DrawingItem* item, float radius) {
  // The radius lives in the link code as -64 - r: a negative radius would leave the point codes.
  if (!(radius >= 0.0f)) return refuse(POINT_RADIUS_REFUSED_TEXT);
  GeometryBlock* block = item_block(item);
  nodes(item)->code = LINK_POINT - radius;
  // An item with machining parameters gets a finishing cut width equal to the point's diameter:
  // radius 3 gives width 6. The parameters are read, changed in that one value and written back,
  // so the others survive.
  if (uint8_t* cam = block_cam_params(block); cam != nullptr) {
    CamParams params;
    read_cam_params(cam, &params);
    params.finishing.cut_width = 2.0f * radius;
    write_cam_params(params, cam);
  }
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

int point_page_set_kind(DrawingItem* item, int kind) {
  LinkRecord* r = nodes(item);
  LinkRecord* closing = point_array_closing(r);
  if (closing == nullptr || kind < POINT_ARRAY_NONE || kind > POINT_ARRAY_FRAME) return PAGE_VALUE_REFUSED;
  const int old = point_array_kind(closing);
  if (old == kind) return PAGE_VALUE_UNCHANGED;
  int columns = point_array_columns(closing), rows = point_array_rows(closing);
  // In a circle the two bytes form one point count, and a single point has no rows, so neither
  // gives a usable grid. A circle of 300 points holds 44 and 1, which would turn into 44 columns
  // by 1 row; the new grid starts at 1 by 1 instead.
  if (old == POINT_ARRAY_NONE || old == POINT_ARRAY_CIRCLE) columns = rows = 1;
  // A new circle starts with a count of 0, whatever grid there was before.
  if (kind == POINT_ARRAY_CIRCLE) columns = rows = 0;
  write_pattern(r, columns, rows, kind);
  return PAGE_VALUE_TAKEN;
}

int point_page_set_rows(DrawingItem* item, int rows) {
  LinkRecord* closing = point_array_closing(nodes(item));
  if (closing == nullptr) return PAGE_VALUE_REFUSED;
  if (rows < 1 || rows > PATTERN_MOST_ROWS) return refuse(ROWS_REFUSED_TEXT);
  // The columns and the kind are read back from the record and written again unchanged, since the
  // three are stored together.
  write_pattern(nodes(item), point_array_columns(closing), rows, point_array_kind(closing));
  return PAGE_VALUE_TAKEN;
}

int point_page_set_columns(DrawingItem* item, int columns) {
  LinkRecord* closing = point_array_closing(nodes(item));
  if (closing == nullptr) return PAGE_VALUE_REFUSED;
  if (columns < 1 || columns > PATTERN_MOST_ROWS) return refuse(ROWS_REFUSED_TEXT);
  write_pattern(nodes(item), columns, point_array_rows(closing), point_array_kind(closing));
  return PAGE_VALUE_TAKEN;
}

int point_page_set_circle_count(DrawingItem* item, int count) {
  LinkRecord* closing = point_array_closing(nodes(item));
  if (closing == nullptr) return PAGE_VALUE_REFUSED;
  if (count < 0 || count > PATTERN_MOST_CIRCLE_POINTS) return refuse(CIRCLE_COUNT_REFUSED_TEXT);
  // The count is split over the two bytes, low part in the columns and high part in the rows: 300
  // is stored as 44 and 1, the limit 32767 as 255 and 127. read_point joins them again.
  write_pattern(nodes(item), count & 0xFF, count >> 8, POINT_ARRAY_CIRCLE);
  return PAGE_VALUE_TAKEN;
}

// ---- regular polygons ----

int polygon_page_set_sides(DrawingItem* item, int sides) {
  // A count out of range is not refused but replaced by the preferred one: typing 2 with a
  // preference of 6 makes a hexagon.
  if (sides < POLYGON_LEAST_SIDES || sides > POLYGON_MOST_SIDES)
    sides = std::clamp<int>(g_preferences.polygon_sides, POLYGON_LEAST_SIDES, POLYGON_MOST_SIDES);
  LinkRecord* r = nodes(item);
  // Radius and direction of the first node are measured before the side count changes, because the
  // new set of links has to be laid out from them.
  const float radius = point_distance(&r->centre, &r->point);
  const double rotation = point_angle(&r->centre, &r->point);
  if (!set_polygon_side_count(item, sides)) return PAGE_VALUE_REFUSED;
  // The nodes are looked up again because changing the number of links can move the item's
  // records; the earlier pointer must not be used after that call. A polygon of radius 0 gets its
  // links but no placement.
  r = nodes(item);
  if (radius > 0.0f) place_polygon_nodes(r, r, radius, rotation, sides);
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

int polygon_page_set_size(DrawingItem* item, int which, float value) {
  if (!(value > 0.0f)) return PAGE_VALUE_UNCHANGED;  // kept in the field, not applied
  LinkRecord* r = nodes(item);
  const int n = item_link_count(item);
  // Half the angle one side spans at the centre. It turns an inner radius (which = 1) or a side
  // length (which = 2) into the outer radius. For six sides h is 30 degrees: an inner radius of
  // 8.66 gives 10, and so does a side of 10, as 5 / 0.5. Any other `which` takes the value as the
  // outer radius itself.
  const double h = pi / n;
  double radius = value;
  if (which == 1) radius = value / std::cos(h);
  else if (which == 2) radius = value / 2.0 / std::sin(h);
  place_polygon_nodes(r, r, static_cast<float>(radius), point_angle(&r->centre, &r->point), n);
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

int polygon_page_set_rotation(DrawingItem* item, float rotation_deg) {
  LinkRecord* r = nodes(item);
  const float radius = point_distance(&r->centre, &r->point);
  // With the node on the centre there is nothing to turn, so the typed angle is dropped.
  if (!(radius > 0.0f)) return PAGE_VALUE_UNCHANGED;
  place_polygon_nodes(r, r, radius, into_turn(rotation_deg * RADIANS_PER_DEGREE), item_link_count(item));
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

// ---- rectangles ----

bool rectangle_is_bent(const DrawingItem* item) { return code_is_arc(item_nodes(item)->code); }

int rectangle_page_set_position(DrawingItem* item, PointF p) {
  LinkRecord* r = nodes(item);
  // The reference point is the arcs' centre on a bent rectangle and node 0 on a straight one, the
  // same point read_rectangle shows. The whole item moves by the difference: node 0 at (4,5) with
  // (10,5) typed shifts everything by (6,0).
  const PointF from = rectangle_is_bent(item) ? r->centre : r->point;
  const PointF delta = {p.x - from.x, p.y - from.y};
  translate_item(item, &delta);
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

int rectangle_page_set_width(DrawingItem* item, float width) {
  if (!(width > 0.0f)) return refuse(SIZE_REFUSED_TEXT);
  if (!rectangle_is_bent(item)) return set_straight(item, &RectangleSizes::width, width);
  LinkRecord* r = nodes(item);
  const float r0 = r[0].code, old = r[2].code;
  // Link 0 keeps its radius and link 2 moves, on the side of link 0 where it already lies. With
  // radii 10 and 6 a width of 3 gives 7; with 6 and 10 it gives 9. When link 0 is the outer arc, a
  // width equal to its radius or more leaves no inner circle and is refused.
  const float r2 = r0 >= old ? r0 - width : r0 + width;
  if (!(r2 > 0.0f)) return refuse(RADIUS_TOO_SMALL_TEXT, TEXTBOX_SCREEN_CENTRE | TEXTBOX_WAIT_KEY);
  // Link 2 slides onto its new circle about the shared centre: the point that fixes the radius is
  // its old start pulled in or out along the centre line.
  const PointF centre = r[2].centre;
  const double from_centre = std::hypot(r[2].point.x - centre.x, r[2].point.y - centre.y);
  if (!(from_centre > 0.0)) return PAGE_VALUE_UNCHANGED;
  // Stretches the line from the centre to node 2 until it has the new radius: a node 6 from the
  // centre and a new radius of 9 give a factor of 1.5.
  const double scale = r2 / from_centre;
  const PointF through = {static_cast<float>(centre.x + (r[2].point.x - centre.x) * scale),
                          static_cast<float>(centre.y + (r[2].point.y - centre.y) * scale)};
  if (slide_link_between_neighbours(item, r + 2, 4, 1, through) != 0) {
    // When the link cannot slide, its former radius is put back and the page shows the old width
    // again.
    nodes(item)[2].code = old;
    return PAGE_VALUE_UNCHANGED;
  }
  finish_rectangle(item);
  return PAGE_VALUE_TAKEN;
}

int rectangle_page_set_length(DrawingItem* item, float length) {
  if (!(length > 0.0f)) return refuse(SIZE_REFUSED_TEXT);
  if (rectangle_is_bent(item)) return PAGE_VALUE_UNCHANGED;  // the sweep is shown, not edited
  return set_straight(item, &RectangleSizes::length, length);
}

int rectangle_page_set_angle(DrawingItem* item, float angle_deg) {
  if (!rectangle_is_bent(item))
    return set_straight(item, &RectangleSizes::angle, static_cast<float>(into_turn(angle_deg * RADIANS_PER_DEGREE)));
  RectangleSizes s;
  rectangle_dimensions(nodes(item), &s);
  const PointF pivot = nodes(item)->centre;
  // A bent rectangle is turned as a whole about its arcs' centre by the difference to the measured
  // angle: 60 degrees now and 90 typed turns it by 30. The straight one above is built again from
  // the absolute angle.
  rotate_item(item, &pivot, angle_deg * RADIANS_PER_DEGREE - s.angle);
  item_bounding_boxes(item);
  return PAGE_VALUE_TAKEN;
}

int rectangle_page_set_slant(DrawingItem* item, float slant_deg) {
  if (rectangle_is_bent(item)) return PAGE_VALUE_UNCHANGED;
  return set_straight(item, &RectangleSizes::slant, static_cast<float>(slant_deg * RADIANS_PER_DEGREE));
}

int rectangle_page_set_bend(DrawingItem* item, float radius) {
  LinkRecord* r = nodes(item);
  const bool bent = rectangle_is_bent(item);
  // A radius of 0, or one that is not a number, straightens the rectangle. Only the two link codes
  // change; the nodes stay, so each arc gives way to the line between its ends.
  if (radius == 0.0f || !(radius == radius)) {
    if (!bent) return PAGE_VALUE_UNCHANGED;
    r[0].code = LINK_FLEXIBLE_LINE;
    r[2].code = LINK_FLEXIBLE_LINE;
    item_bounding_boxes(item);
    return PAGE_VALUE_TAKEN;
  }
  if (radius < 0.0f) return refuse(RADIUS_REFUSED_TEXT);
  if (bent) {
    // The band keeps its width: the inner arc follows the outer one.
    const float r2 = radius - r[0].code + r[2].code;
    if (!(r2 > 0.0f)) return refuse(RADIUS_TOO_SMALL_TEXT, TEXTBOX_SCREEN_CENTRE | TEXTBOX_WAIT_KEY);
    r[0].code = radius;
    r[2].code = r2;
  } else {
    RectangleSizes s;
    rectangle_dimensions(r, &s);
    // Kept because the fit below works on the links in place and may fail after the code and the
    // direction flag were changed.
    const LinkRecord saved[3] = {r[0], r[1], r[2]};
    // The typed radius belongs to link 0 and the inner arc lies one width inside it: radius 20 and
    // width 5 give 15. A radius no larger than the width leaves no inner arc, so no fit is tried.
    const float r2 = radius - s.width;
    bool fitted = false;
    if (r2 > 0.0f) {
      r[0].link_flags |= LINK_CLOCKWISE;
      r[0].code = radius;
      const PointF side = r[2].point;
      fitted = fit_arc_radius(r, &side, s.length) == 1;
    }
    if (!fitted) {
      std::copy(saved, saved + 3, r);
      return refuse(RADIUS_TOO_SMALL_TEXT, TEXTBOX_SCREEN_CENTRE | TEXTBOX_WAIT_KEY);
    }
    // Link 2 runs against link 0, as the opposite sides of one closed outline do, so it loses the
    // clockwise flag link 0 was given.
    r[2].link_flags &= static_cast<uint8_t>(~LINK_CLOCKWISE);
    r[2].code = r2;
  }
  if (code_is_arc(r[2].code)) place_bent_nodes(r);
  finish_rectangle(item);
  return PAGE_VALUE_TAKEN;
}

// ---- rounded rectangles ----

int rounded_rect_page_set_width(DrawingItem* item, float width) {
  if (!(width > 0.0f)) return refuse(SIZE_REFUSED_TEXT);
  // The frame holds every measure of the item, so one value can be exchanged and the item built
  // again with the others kept. The length and radius rules work in the same way.
  RoundedRectFrame f = rounded_rect_frame(nodes(item));
  f.sizes.width = width;
  build_rounded_rect_from_frame(item, f);
  return PAGE_VALUE_TAKEN;
}

int rounded_rect_page_set_length(DrawingItem* item, float length) {
  if (!(length > 0.0f)) return refuse(SIZE_REFUSED_TEXT);
  RoundedRectFrame f = rounded_rect_frame(nodes(item));
  f.sizes.length = length;
  build_rounded_rect_from_frame(item, f);
  return PAGE_VALUE_TAKEN;
}

int rounded_rect_page_set_radius(DrawingItem* item, float radius) {
  if (radius == 0.0f) radius = LEAST_CORNER_RADIUS;
  if (!(radius > 0.0f)) return refuse(RADIUS_REFUSED_TEXT);
  RoundedRectFrame f = rounded_rect_frame(nodes(item));
  f.sizes.radius = radius;
  build_rounded_rect_from_frame(item, f);
  return PAGE_VALUE_TAKEN;
}

int rounded_rect_page_set_angle(DrawingItem* item, float angle_deg) {
  RoundedRectFrame f = rounded_rect_frame(nodes(item));
  LinkRecord* r = nodes(item);
  // The turn still to be made, from the measured angle to the typed one: 30 degrees now and 45
  // typed gives 15.
  const double change = into_turn(angle_deg * RADIANS_PER_DEGREE) - f.sizes.angle;
  // What stays fixed depends on what the user typed last. After a typed corner the item turns
  // about that corner; otherwise about its centre, the middle between the opposite corner arcs 0
  // and 4.
  if (g_page.corner_typed == 0) {
    // The item turns about its centre: the corner turns with it.
    PointF centre;
    midpoint(&r[0].centre, &r[4].centre, &centre);
    rotate_point_about(&f.corner, &f.corner, &centre, change);
  }
  // The change is added to the frame's own build angle rather than replacing it, since the build
  // angle and the measured angle are separate values.
  f.build_angle += change;
  build_rounded_rect_from_frame(item, f);
  return PAGE_VALUE_TAKEN;
}

// ---- slots ----

int slot_page_set_radius(DrawingItem* item, float radius) {
  if (!(radius > 0.0f)) return refuse(RADIUS_REFUSED_TEXT);
  LinkRecord* r = nodes(item);
  LinkRecord saved[5];
  std::copy(r, r + 5, saved);
  // Both end arcs take the same radius, and the sides are then fitted to them.
  r[1].code = r[3].code = radius;
  return rebuild_slot(item, saved);
}

int slot_page_set_centres(DrawingItem* item, PointF first, PointF second) {
  LinkRecord* r = nodes(item);
  LinkRecord saved[5];
  std::copy(r, r + 5, saved);
  r[1].centre = first;
  r[3].centre = second;
  return rebuild_slot(item, saved);
}

int slot_page_set_angle(DrawingItem* item, float angle_deg) {
  LinkRecord* r = nodes(item);
  const float d = point_distance(&r[1].centre, &r[3].centre);
  // The second end swings about the first at the present distance: ends at (0,0) and (30,0) with
  // 90 typed put the second at (0,30).
  return slot_page_set_centres(item, r[1].centre, at_polar(r[1].centre, d, angle_deg * RADIANS_PER_DEGREE));
}

int slot_page_set_distance(DrawingItem* item, float distance) {
  if (!(distance > 0.0f)) return PAGE_VALUE_UNCHANGED;  // the actual distance stays
  LinkRecord* r = nodes(item);
  const double angle = point_angle(&r[1].centre, &r[3].centre);
  // The first end stays and the second slides along the present direction, so the slot keeps its
  // angle.
  return slot_page_set_centres(item, r[1].centre, at_polar(r[1].centre, distance, angle));
}

// ---- arcs ----

int arc_page_set_radius(LinkRecord* arc, float radius) {
  if (!(radius > 0.0f)) return refuse(RADIUS_REFUSED_TEXT);
  const LinkRecord saved = *arc;
  arc->code = radius;
  // The old centre serves as the side point, which keeps the new centre on the same side of the
  // arc. Both ends stay, so a radius below half their distance cannot fit: ends 10 apart refuse a
  // radius of 4, and the saved link is put back.
  const PointF side = arc->centre;
  if (fit_arc_centre(arc, &side, FIT_CENTRE_NEAR_POINT) != 1) {
    *arc = saved;
    return refuse(CANNOT_FIT_TEXT, STYLE_CENTRED_14_TICKS);
  }
  link_bounding_box(arc);
  return PAGE_VALUE_TAKEN;
}

int arc_page_set_sweep(LinkRecord* arc, float sweep_deg) {
  if (!(sweep_deg > 0.0f)) return PAGE_VALUE_UNCHANGED;
  if (sweep_deg >= 360.0f) {
    // A full turn or more puts the end on the start, which makes the arc a whole circle.
    arc[1].point = arc->point;
  } else {
    const bool clockwise = (arc->link_flags & LINK_CLOCKWISE) != 0;
    const double start = point_angle(&arc->centre, &arc->point);
    // The end is placed by going round from the start in the link's own direction: from 90 degrees
    // a sweep of 30 ends at 60 clockwise and at 120 counterclockwise. The stored angles are then
    // derived from the nodes.
    const double end = start + (clockwise ? -1.0 : 1.0) * sweep_deg * RADIANS_PER_DEGREE;
    arc[1].point = at_polar(arc->centre, arc->code, end);
  }
  arc_angles_from_points(arc);
  link_bounding_box(arc);
  return PAGE_VALUE_TAKEN;
}

int arc_page_set_centre(LinkRecord* arc, PointF centre) {
  const PointF delta = {centre.x - arc->centre.x, centre.y - arc->centre.y};
  arc->centre = centre;
  // Both nodes move with the centre, so radius and sweep stay the same. The end node is the record
  // after the arc, where the next link starts, so a neighbour changes its shape with it.
  vec_add_assign(&arc->point, &delta);
  vec_add_assign(&arc[1].point, &delta);
  arc_angles_from_points(arc);
  link_bounding_box(arc);
  return PAGE_VALUE_TAKEN;
}

int arc_page_set_start_angle(LinkRecord* arc, float angle_deg) {
  // The start slides along the circle while the end stays, so the sweep changes: a
  // counterclockwise arc from 0 to 90 degrees with 30 typed keeps a sweep of 60.
  arc->point = at_polar(arc->centre, arc->code, angle_deg * RADIANS_PER_DEGREE);
  arc_angles_from_points(arc);
  link_bounding_box(arc);
  return PAGE_VALUE_TAKEN;
}
