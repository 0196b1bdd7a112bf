/*
 * Each solver is told which field was just filled, marks it in the shared g_value_form and looks
 * at which other fields count as entered to pick a construction. The number must already be in the
 * form, at the place shape_field_variable gives, because the solvers read it from there. Circle,
 * arc, point and ellipse are worked out in the form's own link; slot, rectangles and polygon
 * rewrite the nodes of the last item in the current list, which must exist with its links. A
 * solver returns 1 once the shape could be built and 0 while something is missing. A negative
 * field clears that entry instead, and the result is then a count of empty fields, not a success
 * flag.
 */
#include "commands/shape_solvers.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "commands/value_form.h"
#include "geometry/geometry2d.h"
#include "geometry/item_shapes.h"
#include "geometry/link_moves.h"
#include "store/line_list.h"

using std::numbers::pi;

int16_t g_polygon_form_sides = 0;
ArcFormMemory g_arc_form_memory;
// Nonzero makes rounded_build use NODE_KIND_OTHER nodes and a counter-clockwise run instead of
// tangent nodes running clockwise.
uint8_t g_rounded_inverted = 0;

namespace {

// Absolute limit below which a radius, a sweep or the distance between slot centres counts as
// zero.
constexpr double TINY = 0.000001;
constexpr double TWO_PI = ANGLE_TWO_PI;

ValueForm& form() { return g_value_form; }
// One state byte per field number: FIELD_EMPTY, FIELD_ENTERED or FIELD_CARRIED.
uint8_t* entered() { return g_value_form.entered; }
// Takes the number of the X field; Y is the next one. Half a point does not count, so the solvers
// wait for the second coordinate.
bool point_entered(int x_field) { return field_entered(x_field) && field_entered(x_field + 1); }
// Both bytes must be exactly FIELD_ENTERED. A coordinate marked FIELD_CARRIED fails here, which
// lets a start point the user typed outrank one that was carried.
bool point_typed(int x_field) {
  return entered()[x_field] == FIELD_ENTERED && entered()[x_field + 1] == FIELD_ENTERED;
}
bool tiny(double v) { return std::fabs(v) < TINY; }

// Brings an angle into one positive turn. fmod keeps the sign of its input, so -90 degrees stays
// -90 and needs the added turn to become 270.
double wrap(double a) {
  a = std::fmod(a, TWO_PI);
  if (a < 0.0) a += TWO_PI;
  return a;
}

// The result is built in a local, so a caller may assign it to the same record its inputs come
// from.
PointF polar(const PointF& p, double r, double a) {
  PointF out;
  polar_point(&p, r, a, &out);
  return out;
}

// Reads two neighbouring floats as a point, so x must be the first of an X, Y pair: &values[2]
// covers values[2] and values[3].
PointF* point_at(float* x) { return reinterpret_cast<PointF*>(x); }

// A cleared field: it is no longer entered, nor is the form complete; every entry field up to
// `last` that is not entered is empty. The number of those.
int clear_field(int field, int last) {
  // The field arrives negated: -5 clears entry 5. Its number, and whatever was derived from it,
  // stays in the form; nothing is solved again here.
  entered()[-field] = FIELD_EMPTY;
  form_complete() = 0;
  int empty = 0;
  for (int i = 2; i <= last; ++i)
    if (!field_entered(i)) ++empty;
  return empty;
}

// Also used for a partner value the user did not type, so that radius and diameter count as
// entered together.
void mark(int field) { entered()[field] = FIELD_ENTERED; }

// The X field of the point a field belongs to, for the forms whose points start at even
// indices from `first` to `last`.
int point_x_field(int field, int first, int last) {
  // With first 2 and last 7, field 5 gives 2 + (3 & ~1) = 4, the X of the second point. A field
  // outside the range comes back unchanged.
  if (field < first || field > last) return field;
  return first + ((field - first) & ~1);
}

// Null when the current list is empty, so the builders test it before touching nodes.
DrawingItem* working_item() { return g_lists.current.last; }

// ================================ CIRCLE ================================

int circle_done() {
  // Last step of each circle construction: centre and radius must be set, the radius being the
  // link's code. Diameter, start point and box are derived here.
  ValueForm& f = form();
  LinkRecord& l = f.link.link;
  const double r = l.code;
  // Written as a negated comparison so that NaN is refused along with zero and negative radii.
  if (!(r > 0.0)) return 0;
  f.diameter = static_cast<float>(2.0 * r);
  l.sweep = SWEEP_CENTRE_CIRCLE;
  l.start_angle = 0.0f;
  l.point = polar(l.centre, r, 0.0);
  // A full circle ends where it starts, at angle 0 from the centre.
  f.link.closing.point = l.point;
  link_bounding_box(&l);
  form_complete() = 1;
  return 1;
}

// The fit works on a copy, and just centre and radius are taken over, so three points without a
// circle leave the form's link as it was.
int circle_three_points() {
  ValueForm& f = form();
  LinkRecord out = f.link.link;
  if (circle_through3_points(point_at(&f.values[0]), point_at(&f.values[2]),
                             point_at(&f.values[4]), &out) == CIRCLE3_FAILED)
    return 0;
  f.link.link.centre = out.centre;
  f.link.link.code = out.code;
  return circle_done();
}

// Expects P1 to be complete already. With P2 alone the two points are the ends of a diameter:
// (0,0) and (6,8) give centre (3,4) and radius 5. A complete P3 switches to the circle through
// three points.
int circle_from_p1() {
  ValueForm& f = form();
  const PointF p1 = *point_at(&f.values[0]);
  if (!point_entered(CIRCLE_P2)) return 0;
  if (point_entered(CIRCLE_P3)) return circle_three_points();
  const PointF p2 = *point_at(&f.values[2]);
  midpoint(&p1, &p2, &f.link.link.centre);
  f.link.link.code = point_distance(&p1, &p2) / 2.0f;
  return circle_done();
}

}  // namespace

int solve_circle(int field) {
  ValueForm& f = form();
  LinkRecord& l = f.link.link;
  if (field < 0) return clear_field(field, CIRCLE_LAYER);
  mark(field);
  // Folds the Y half of P1 to P3 onto its X field, so one case serves both; the centre's two
  // fields end in the default case.
  switch (point_x_field(field, CIRCLE_P1, CIRCLE_P3 + 1)) {
    case CIRCLE_DIAMETER:
      // The link stores a radius, so a typed diameter is halved first and then handled like a
      // typed radius. circle_done writes the diameter back from it.
      l.code = f.diameter / 2.0f;
      mark(CIRCLE_RADIUS);
      [[fallthrough]];
    case CIRCLE_RADIUS:
      mark(CIRCLE_DIAMETER);
      return point_entered(CIRCLE_CENTRE) ? circle_done() : 0;
    case CIRCLE_P1:
      if (!point_entered(CIRCLE_P1)) return 0;
      // With a known centre P1 is a point on the rim, and its distance replaces a radius entered
      // before. Without a centre P1 waits for P2.
      if (point_entered(CIRCLE_CENTRE)) {
        l.code = point_distance(point_at(&f.values[0]), &l.centre);
        return circle_done();
      }
      return circle_from_p1();
    case CIRCLE_P2:
      if (!point_entered(CIRCLE_P2) || !point_entered(CIRCLE_P1)) return 0;
      return circle_from_p1();
    case CIRCLE_P3:
      if (!point_entered(CIRCLE_P3) || !point_entered(CIRCLE_P1) || !point_entered(CIRCLE_P2))
        return 0;
      return circle_three_points();
    default:  // the centre
      if (!point_entered(CIRCLE_CENTRE)) return 0;
      // An entered radius wins over P1 when the centre comes last; P1 is then not used.
      if (field_entered(CIRCLE_RADIUS)) return circle_done();
      if (point_entered(CIRCLE_P1)) {
        l.code = point_distance(point_at(&f.values[0]), &l.centre);
        return circle_done();
      }
      return 0;
  }
}

// ================================ ARC ================================

namespace {

// The form's link is the arc: point is the start, centre the centre, code the radius, and the
// closing point the end.
LinkRecord& arc() { return form().link.link; }
PointF& arc_end() { return form().link.closing.point; }
bool arc_cw() { return (arc().link_flags & LINK_CLOCKWISE) != 0; }
// The sweep is a size without direction; the clockwise flag decides its sign. Start 90 degrees
// with sweep 30 ends at 60 clockwise and at 120 otherwise. The result is not wrapped.
double arc_end_angle() {
  const LinkRecord& a = arc();
  return arc_cw() ? a.start_angle - a.sweep : a.start_angle + a.sweep;
}

void end_from_centre() { arc_end() = polar(arc().centre, arc().code, arc_end_angle()); }
void start_from_centre() { arc().point = polar(arc().centre, arc().code, arc().start_angle); }
// The start angle points from the centre to the start, so the centre lies one radius back the
// other way: start (5,0), radius 5, angle 0 gives (0,0).
void far_centre() { arc().centre = polar(arc().point, arc().code, arc().start_angle - pi); }
// The same step back, taken from the end point. Needs sweep and start angle, since both go into
// the end angle.
void centre_from_end() { arc().centre = polar(arc_end(), arc().code, arc_end_angle() + pi); }

// The arc's ends are placed from its centre, radius, start angle and sweep; both must be more
// than tiny.
bool start_and_end_from_centre() {
  if (tiny(arc().code) || tiny(arc().sweep)) return false;
  start_from_centre();
  end_from_centre();
  return true;
}

// Common last step of the arc constructions. Start, end and centre must be in place before it,
// because the angles are taken from these points again and so agree with them.
int arc_finish() {
  LinkRecord& a = arc();
  if (!(a.code > TINY)) return 0;
  arc_angles_from_points(&a);
  link_bounding_box(&a);
  form_complete() = 1;
  return 1;
}

// The turn is part of the answer here: the middle point decides which way round the arc goes, so
// the fitted clockwise bit replaces the form's and the other flags are kept. A failed fit changes
// nothing.
int arc_three_points() {
  ValueForm& f = form();
  LinkRecord out = arc();
  if (circle_through3_points(&arc().point, point_at(&f.values[0]), &arc_end(), &out) !=
      CIRCLE3_FOUND)
    return 0;
  arc().centre = out.centre;
  arc().code = out.code;
  arc().link_flags = static_cast<uint8_t>((arc().link_flags & ~LINK_CLOCKWISE) |
                                          (out.link_flags & LINK_CLOCKWISE));
  return arc_finish();
}

// Two circles of one radius can pass through the same two ends. The centre implied by the current
// start angle serves as the guess, and the fit takes the centre near it.
int two_node() {
  far_centre();
  LinkRecord& a = arc();
  const PointF near = a.centre;
  if (fit_arc_centre(&a, &near, FIT_CENTRE_NEAR_POINT) == 0) {
    // No centre fits when the radius is less than half the distance between the ends. The arc then
    // becomes a half circle: ends 10 apart with radius 3 give radius 5 about their midpoint.
    midpoint(&a.point, &arc_end(), &a.centre);
    a.code = point_distance(&a.point, &a.centre);
  }
  return arc_finish();
}

// The end point fixes the radius. An entered sweep then gives the start angle by going back from
// the end; otherwise the sweep is measured from the start angle in the link.
int centre_and_end() {
  LinkRecord& a = arc();
  a.code = point_distance(&arc_end(), &a.centre);
  const double to_end = point_angle(&a.centre, &arc_end());
  if (field_entered(ARC_SWEEP)) {
    a.start_angle = static_cast<float>(wrap(arc_cw() ? to_end + a.sweep : to_end - a.sweep));
  } else {
    double w = arc_cw() ? a.start_angle - to_end : to_end - a.start_angle;
    // Needed when the arc crosses angle 0: from 350 to 10 degrees the difference is -340, and a
    // full turn makes it 20.
    if (w < 0.0) w += TWO_PI;
    a.sweep = static_cast<float>(w);
  }
  return start_and_end_from_centre() ? arc_finish() : 0;
}

// Centre and radius are held, so start and end points give directions and are moved onto that
// circle. An entered start angle is looked at first, then the end point, then the start point.
int centre_and_radius() {
  LinkRecord& a = arc();
  if (field_entered(ARC_ANGLE)) {
    start_from_centre();
    if (field_entered(ARC_SWEEP)) {
      end_from_centre();
      return arc_finish();
    }
    if (point_entered(ARC_END)) {
      // The end supplies the sweep, then is placed again at the radius: an end 8 from the centre
      // with radius 5 is drawn in to 5.
      arc_angles_from_points(&a);
      end_from_centre();
      return arc_finish();
    }
    return 0;
  }
  if (point_entered(ARC_END)) {
    // A typed start, or the lack of a sweep, means both angles come from the points. A carried
    // start gives way when end and sweep are both known, and the start angle is worked back from
    // the end.
    if (point_typed(ARC_START) || !field_entered(ARC_SWEEP)) {
      arc_angles_from_points(&a);
    } else {
      const double to_end = point_angle(&a.centre, &arc_end());
      a.start_angle = static_cast<float>(wrap(arc_cw() ? to_end + a.sweep : to_end - a.sweep));
    }
  } else if (point_typed(ARC_START)) {
    if (!field_entered(ARC_SWEEP)) return 0;
    a.start_angle = point_angle(&a.centre, &a.point);
  } else {
    if (!field_entered(ARC_SWEEP)) return 0;
    // With no start angle typed, a carried start point supplies the direction; failing that, the
    // start angle already in the link is used.
    if (entered()[ARC_START] == FIELD_CARRIED) a.start_angle = point_angle(&a.centre, &a.point);
  }
  return start_and_end_from_centre() ? arc_finish() : 0;
}

// Tries the partners of a radius in order: centre, both ends, start with sweep, end with sweep. A
// tiny sweep does not count as a partner.
int arc_by_radius() {
  LinkRecord& a = arc();
  if (tiny(a.code)) return 0;
  if (point_entered(ARC_CENTRE)) return centre_and_radius();
  const bool s = point_entered(ARC_START), e = point_entered(ARC_END);
  const bool w = field_entered(ARC_SWEEP) && !tiny(a.sweep);
  if (s && e) return two_node();
  if (s && w) {
    far_centre();
    end_from_centre();
    return arc_finish();
  }
  if (e && w) {
    centre_from_end();
    return start_and_end_from_centre() ? arc_finish() : 0;
  }
  return 0;
}

// Expects the X field of a point, already marked. For a start or end point, three points are tried
// first, then the centre, then the radius, so P2 outranks both when the arc's ends are known.
int arc_by_field(int field) {
  ValueForm& f = form();
  LinkRecord& a = arc();
  switch (field) {
    case ARC_START:
      if (!point_entered(ARC_START)) return 0;
      if (point_entered(ARC_P2) && point_entered(ARC_END)) return arc_three_points();
      if (point_entered(ARC_CENTRE)) {
        // The start takes both start angle and radius from the centre, replacing a radius entered
        // earlier. An end point then gives just a direction and is moved to that radius.
        a.start_angle = point_angle(&a.centre, &a.point);
        a.code = point_distance(&a.point, &a.centre);
        if (tiny(a.code)) return 0;
        if (field_entered(ARC_SWEEP)) {
          end_from_centre();
          return arc_finish();
        }
        if (point_entered(ARC_END)) {
          arc_angles_from_points(&a);
          end_from_centre();
          return arc_finish();
        }
        return 0;
      }
      if (point_entered(ARC_END) && field_entered(ARC_RADIUS)) return two_node();
      return 0;
    case ARC_END:
      if (!point_entered(ARC_END)) return 0;
      if (point_entered(ARC_P2) && point_entered(ARC_START)) return arc_three_points();
      if (point_entered(ARC_CENTRE)) {
        // The newest point keeps its place: the radius follows the end, and the start slides along
        // its own direction to the new radius.
        a.code = point_distance(&arc_end(), &a.centre);
        if (point_entered(ARC_START)) {
          start_from_centre();
          return arc_finish();
        }
        return centre_and_end();
      }
      if (point_entered(ARC_START)) return tiny(a.code) ? 0 : two_node();
      return arc_by_radius();
    case ARC_RADIUS:
      return arc_by_radius();
    case ARC_CENTRE: {
      if (!point_entered(ARC_CENTRE)) return 0;
      // A typed start sets the start angle, unless an angle was entered, which has priority.
      if (!field_entered(ARC_ANGLE) && point_typed(ARC_START))
        a.start_angle = point_angle(&a.centre, &a.point);
      if (field_entered(ARC_RADIUS) && !tiny(a.code)) return centre_and_radius();
      const bool s = point_entered(ARC_START), e = point_entered(ARC_END);
      if (s && e) {
        const double rs = point_distance(&a.point, &a.centre);
        const double re = point_distance(&arc_end(), &a.centre);
        // The centre may not be equally far from both ends. Distances 5 and 7 give radius 6, and
        // the fit then moves the centre to the nearby place that suits both ends. Differences
        // below 0.0001 count as equal.
        a.code = static_cast<float>(std::fabs(rs - re) < 0.0001 ? rs : (rs + re) / 2.0);
        const PointF near = a.centre;
        if (fit_arc_centre(&a, &near, FIT_CENTRE_NEAR_POINT) == 0) return 0;
        return arc_finish();
      }
      if (e) return centre_and_end();
      if (s) {
        a.code = point_distance(&a.point, &a.centre);
        if (!field_entered(ARC_SWEEP)) return 0;
        return start_and_end_from_centre() ? arc_finish() : 0;
      }
      if (field_entered(ARC_RADIUS) && field_entered(ARC_SWEEP))
        return start_and_end_from_centre() ? arc_finish() : 0;
      return 0;
    }
    case ARC_P2:
      if (point_entered(ARC_START) && point_entered(ARC_END)) return arc_three_points();
      return 0;
    case ARC_SWEEP: {
      // With a centre, both ends are placed again from centre, radius and start angle. Without
      // one, the radius and one end locate the centre first, the start being preferred.
      if (tiny(a.sweep)) return 0;
      if (point_entered(ARC_CENTRE)) return start_and_end_from_centre() ? arc_finish() : 0;
      const bool r = field_entered(ARC_RADIUS) && !tiny(a.code);
      if (r && point_entered(ARC_START)) {
        far_centre();
        end_from_centre();
        return arc_finish();
      }
      if (r && point_entered(ARC_END)) {
        centre_from_end();
        return start_and_end_from_centre() ? arc_finish() : 0;
      }
      return 0;
    }
    default:  // the start angle only counts as entered
      (void)f;
      return 0;
  }
}

}  // namespace

int solve_arc(int field) {
  LinkRecord& a = arc();
  // The arc solver keeps its layer field out of the blanking.
  if (field < 0) return clear_field(field, ARC_LAYER - 1);
  // The direction is a flag, so it is not marked as an entry. On an unfinished arc it just waits
  // for the next solve; on a finished one the angles are taken again for the new turn.
  if (field == ARC_CLOCKWISE) {
    if (form_complete() != 1) return 0;
    arc_angles_from_points(&a);
    return arc_finish();
  }
  // Both halves of a point map to its X field, the form arc_by_field expects.
  const int x_field = point_x_field(field, ARC_START, ARC_START + 1) == ARC_START ? ARC_START
                      : (field == ARC_END || field == ARC_END + 1)               ? ARC_END
                      : (field == ARC_CENTRE || field == ARC_CENTRE + 1)         ? ARC_CENTRE
                      : (field == ARC_P2 || field == ARC_P2 + 1)                 ? ARC_P2
                                                                                 : field;
  mark(field);
  // A sweep of one turn or more, such as 400 degrees, is cut to FULL_TURN_SWEEP.
  if (x_field == ARC_SWEEP && a.sweep >= TWO_PI) a.sweep = static_cast<float>(FULL_TURN_SWEEP);
  if (x_field == ARC_ANGLE) a.start_angle = static_cast<float>(wrap(a.start_angle));
  int result = 0;
  // On a finished arc these three fields are edits: the radius is held and both ends are placed
  // again. arc_by_field would weigh the old end points as input once more.
  if (form_complete() == 1 &&
      (x_field == ARC_CENTRE || x_field == ARC_SWEEP || x_field == ARC_ANGLE)) {
    // Without an entered centre the arc swings about its start: the centre is moved so that
    // placing the start from it at the new angle gives the same point again.
    if (x_field == ARC_ANGLE && !point_entered(ARC_CENTRE) && point_entered(ARC_START) &&
        field_entered(ARC_RADIUS))
      a.centre = polar(a.point, a.code, a.start_angle + pi);
    result = start_and_end_from_centre() ? arc_finish() : 0;
  } else {
    result = arc_by_field(x_field);
  }
  // A tiny radius or sweep is no value: the field is emptied and the arc is not determined.
  if (tiny(a.code)) {
    a.code = 0.0f;
    entered()[ARC_RADIUS] = FIELD_EMPTY;
    form_complete() = 0;
    result = 0;
  }
  if (tiny(a.sweep) && field_entered(ARC_SWEEP)) {
    a.sweep = 0.0f;
    entered()[ARC_SWEEP] = FIELD_EMPTY;
    form_complete() = 0;
    result = 0;
  }
  return result;
}

// ================================ POINT, ELLIPSE ================================

int solve_point(int field) {
  ValueForm& f = form();
  if (field < 0) return clear_field(field, POINT_LAYER);
  mark(field);
  if (!point_entered(POINT_CENTRE)) return 0;
  // code carries the link's kind here, not a radius as for circles and arcs.
  f.link.link.code = LINK_POINT;
  // A point has no length, so its end is its start.
  f.link.closing.point = f.link.link.point;
  link_bounding_box(&f.link.link);
  form_complete() = 1;
  return 1;
}

// The radii and rotation are values[0] to [2], with the Y radius first. A rotation that was not
// entered is used as it stands in the form.
int solve_ellipse(int field) {
  ValueForm& f = form();
  if (field < 0) return clear_field(field, ELLIPSE_LAYER);
  mark(field);
  const int x_field = field == ELLIPSE_CENTRE + 1 ? ELLIPSE_CENTRE : field;
  if ((x_field == ELLIPSE_CENTRE || x_field == ELLIPSE_ROTATION) && !point_entered(ELLIPSE_CENTRE))
    return 0;
  if (!field_entered(ELLIPSE_Y_RADIUS) || !field_entered(ELLIPSE_X_RADIUS)) return 0;
  const float ry = f.values[0], rx = f.values[1];
  if (!(ry > 0.0f) || !(rx > 0.0f)) return 0;
  LinkRecord& l = f.link.link;
  const double rot = f.values[2];
  l.code = LINK_ELLIPSE;
  // The shape is stored by two axis ends: the link's point ends the Y axis and the closing point
  // the X axis. Centre (0,0), Y radius 2, X radius 5 and rotation 0 give (0,2) and (5,0).
  l.point = polar(l.centre, ry, rot + pi / 2);
  f.link.closing.point = polar(l.centre, rx, rot);
  link_bounding_box(&l);
  form_complete() = 1;
  return 1;
}

// ================================ SLOT ================================

SlotValues* slot_values() { return reinterpret_cast<SlotValues*>(&g_value_form.values[0]); }

namespace {

// The slot's centres, radius and point on an arc live in the form's link (centre #1 the node,
// centre #2 the centre, the radius the code, the point the closing point).
PointF& slot_c1() { return form().link.link.point; }
PointF& slot_c2() { return form().link.link.centre; }
float& slot_r() { return form().link.link.code; }
PointF& slot_p() { return form().link.closing.point; }

// Last step of the slot constructions: both centres and the radius must be set. It reshapes the
// existing four-link item and does not add links.
int slot_done() {
  ValueForm& f = form();
  DrawingItem* item = working_item();
  if (item == nullptr || item->extra.empty() || item_link_count(item) != 4) return 0;
  const float r = slot_r();
  if (!(r > 0.0f)) return 0;
  // Coinciding centres give no direction for the sides.
  if (point_distance(&slot_c1(), &slot_c2()) < TINY) return 0;
  f.diameter = 2.0f * r;
  LinkRecord* n = item_nodes(item);
  // As the slot was built from its centre line: link 1 turns about centre #2, link 3 about
  // centre #1, so the first side runs from #1 to #2.
  n[1].centre = slot_c2();
  n[1].code = r;
  n[3].centre = slot_c1();
  n[3].code = r;
  if (rebuild_slot_sides(n) != 0) return 0;
  item_bounding_boxes(item);
  // Length and angle are read back from the centres so these fields agree with the slot however it
  // was reached: centres (0,0) and (30,40) show length 50.
  slot_values()->length = point_distance(&slot_c1(), &slot_c2());
  slot_values()->angle = point_angle(&slot_c1(), &slot_c2());
  form_complete() = 1;
  return 1;
}

// Both centres are needed; an entered radius wins over the point on the arc.
int slot_by_centres() {
  if (!point_entered(SLOT_C1) || !point_entered(SLOT_C2)) return 0;
  if (field_entered(SLOT_RADIUS)) return slot_done();
  if (point_entered(SLOT_POINT)) {
    slot_r() = point_distance(&slot_p(), &slot_c1());
    return slot_done();
  }
  return 0;
}

// Places the missing centre from the known one by length and angle. A length of zero gets through
// here but is refused in slot_done, where the centres coincide.
int slot_by_length() {
  if (slot_r() == 0.0f) return 0;
  SlotValues& v = *slot_values();
  if (point_entered(SLOT_C1)) {
    slot_c2() = polar(slot_c1(), v.length, v.angle);
    // Centre #2 now follows from length and angle and stops being an entry, so later changes to
    // these move it again while centre #1 stays.
    entered()[SLOT_C2] = entered()[SLOT_C2 + 1] = FIELD_EMPTY;
  } else if (point_entered(SLOT_C2)) {
    // The angle runs from #1 to #2, so going back from #2 adds half a turn.
    slot_c1() = polar(slot_c2(), v.length, v.angle + pi);
  } else {
    return 0;
  }
  return slot_done();
}

}  // namespace

int solve_slot(int field) {
  ValueForm& f = form();
  if (field < 0) return clear_field(field, SLOT_LAYER);
  mark(field);
  switch (field) {
    case SLOT_DIAMETER:
      slot_r() = f.diameter / 2.0f;
      mark(SLOT_RADIUS);
      [[fallthrough]];
    case SLOT_RADIUS:
      mark(SLOT_DIAMETER);
      // Two entered centres stay put and just the width changes; otherwise length and angle have
      // to supply the second one.
      if (point_entered(SLOT_C1) && point_entered(SLOT_C2)) return slot_done();
      return slot_by_length();
    case SLOT_ANGLE:
      // An angle without a length cannot place a centre; it stays in the form until a length
      // comes.
      if (slot_values()->length == 0.0f) return 0;
      return slot_by_length();
    case SLOT_LENGTH:
      return slot_by_length();
    case SLOT_POINT:
    case SLOT_POINT + 1:
      if (!point_entered(SLOT_POINT) || !point_entered(SLOT_C1) || !point_entered(SLOT_C2))
        return 0;
      {
        // The point is taken to lie on the arc it is nearer to: distances 4 and 34 give radius 4.
        const float d1 = point_distance(&slot_p(), &slot_c1());
        const float d2 = point_distance(&slot_p(), &slot_c2());
        slot_r() = d1 < d2 ? d1 : d2;
      }
      return slot_done();
    default:  // a centre
      return slot_by_centres();
  }
}

// ================================ RECTANGLE ================================

RectangleValues* rectangle_values() {
  return reinterpret_cast<RectangleValues*>(&g_value_form.values[0]);
}

// Returns false before touching a node when the slant allows no rectangle. node[0].point must hold
// the upper-left corner beforehand.
bool build_slanted_rectangle(LinkRecord* first, float height, float length, double rotation,
                             double slant) {
  // Brings the slant to between minus and plus half a turn, so 350 degrees is judged as -10 and
  // not as a large angle.
  const double s = std::remainder(slant, TWO_PI);
  // The side divides by the slant's cosine: at 90 degrees either way there is no rectangle.
  if (!(std::fabs(s) < pi / 2 - 1e-6)) return false;
  // The form's rectangles run clockwise from the upper-left corner: give the frame that turn
  // before it is rebuilt, whatever a zero side left of it.
  LinkRecord* n = first;
  // Steps of length 1 are enough, as they just show the turn. They also give a direction where the
  // real length or height is zero.
  n[1].point = polar(n[0].point, 1.0, rotation);
  n[2].point = polar(n[1].point, 1.0, rotation - pi / 2);
  // Length goes before height in this call, the reverse of this function's own parameters.
  build_straight_frame(first, length, height, rotation, s);
  return true;
}

namespace {

constexpr int RECTANGLE_LINKS = 4;

// The working rectangle back to four links (after a zero side cut it to two).
bool rectangle_four_links(DrawingItem* item) {
  // A node array holds one node more than its links, the closing one: two links grow by two, and
  // the closing node moves to index 4.
  const int32_t n = item_link_count(item);
  if (n == RECTANGLE_LINKS) return true;
  if (grow_node_array(item, RECTANGLE_LINKS - n) == nullptr) return false;
  LinkRecord* r = item_nodes(item);
  // Flexible lines along the top and bottom, rigid lines down the sides, as the item was made.
  for (int i = 0; i < RECTANGLE_LINKS; ++i) {
    r[i].node_flags = i == 0 ? static_cast<uint8_t>(NODE_FIRST | NODE_LOOSE) : NODE_LOOSE;
    r[i].code = (i % 2 == 0) ? LINK_FLEXIBLE_LINE : LINK_RIGID_LINE;
  }
  r[RECTANGLE_LINKS].node_flags = NODE_CLOSING;
  return true;
}

void rectangle_centre_to_ul() {
  RectangleValues& v = *rectangle_values();
  const double d = std::sqrt((v.length / 2.0) * (v.length / 2.0) +
                             (v.height / 2.0) * (v.height / 2.0));
  // With both sizes zero there is no diagonal to divide by, and the corner is left alone.
  if (d <= 0.0) return;
  v.upper_left = polar(v.centre, d, pi / 2 + v.rotation + std::acos((v.height / 2.0) / d));
}

// The corner is half a length and half a height from the centre: (1,9) and (5,6) give length 8 and
// height 6.
void rectangle_sizes_from_ul_and_centre() {
  RectangleValues& v = *rectangle_values();
  v.length = static_cast<float>(2.0 * std::fabs(v.upper_left.x - v.centre.x));
  v.height = static_cast<float>(2.0 * std::fabs(v.upper_left.y - v.centre.y));
  // With a size entered before, the centre stops being an entry, so rectangle_build holds the
  // corner and derives the centre.
  if (field_entered(RECT_HEIGHT) || field_entered(RECT_LENGTH))
    entered()[RECT_CENTRE] = entered()[RECT_CENTRE + 1] = FIELD_EMPTY;
}

// Builds from the upper-left corner, then moves the whole item if a centre is entered. Returns 1
// for a zero-sided outline too; form_complete tells the two apart.
int rectangle_build() {
  RectangleValues& v = *rectangle_values();
  DrawingItem* item = working_item();
  if (item == nullptr || item->extra.empty()) return 0;
  if (!rectangle_four_links(item)) return 0;
  LinkRecord* n = item_nodes(item);
  // The corner and a flag are written before the slant is checked, so all five nodes are saved for
  // putting back.
  const LinkRecord keep[RECTANGLE_LINKS + 1] = {n[0], n[1], n[2], n[3], n[4]};
  n[2].node_flags = NODE_LOOSE;
  n[0].point = v.upper_left;
  if (!build_slanted_rectangle(n, v.height, v.length, v.rotation, v.slant)) {
    std::memcpy(static_cast<void*>(n), keep, sizeof keep);  // no solution: the shape stays
    return 0;
  }
  // An entered centre has the last word. If the built middle is (12,7) and the centre (10,10), the
  // item moves by (-2,3).
  if (point_entered(RECT_CENTRE)) {
    PointF mid;
    midpoint(&n[0].point, &n[2].point, &mid);
    const PointF shift = {v.centre.x - mid.x, v.centre.y - mid.y};
    translate_item(item, &shift);
    // The fields show the corner the item now starts at: the next build starts there too.
    v.upper_left = n[0].point;
  }
  // Nodes 0 and 2 are opposite corners, so their midpoint is the centre even for a slanted shape.
  midpoint(&n[0].point, &n[2].point, &v.centre);
  form_complete() = 1;
  if (v.height == 0.0f || v.length == 0.0f) {
    // A zero side: shown as two links, open, ending at node 2; not accepted.
    const PointF end = n[2].point;
    n[0].node_flags = NODE_FIRST;
    if (shrink_node_array(item, RECTANGLE_LINKS - 2) != nullptr) item_nodes(item)[2].point = end;
    // 2 means drawn but not finished. solve_rectangle still lets rotation and slant act on it, and
    // the next build grows it back to four links.
    form_complete() = 2;
  }
  return 1;
}

}  // namespace

int solve_rectangle(int field) {
  if (field < 0) return clear_field(field, RECT_LAYER);
  mark(field);
  switch (field) {
    case RECT_UL:
    case RECT_UL + 1:
      if (!point_entered(RECT_UL)) return 0;
      if (field_entered(RECT_HEIGHT) && field_entered(RECT_LENGTH)) {
        // Corner and both sizes already fix the place; a centre still marked would make
        // rectangle_build pull the item away from the new corner.
        entered()[RECT_CENTRE] = entered()[RECT_CENTRE + 1] = FIELD_EMPTY;
        return rectangle_build();
      }
      if (point_entered(RECT_CENTRE)) {
        rectangle_sizes_from_ul_and_centre();
        return rectangle_build();
      }
      // One size is enough to show something; the other is used as it stands, and a zero there
      // gives the two-link outline.
      if (field_entered(RECT_HEIGHT) || field_entered(RECT_LENGTH)) return rectangle_build();
      return 0;
    case RECT_CENTRE:
    case RECT_CENTRE + 1: {
      if (!point_entered(RECT_CENTRE)) return 0;
      RectangleValues& v = *rectangle_values();
      if (field_entered(RECT_HEIGHT) && field_entered(RECT_LENGTH)) {
        // The newly entered centre takes over as the fixed point, so the corner becomes a derived
        // value.
        entered()[RECT_UL] = entered()[RECT_UL + 1] = FIELD_EMPTY;
        // One size above zero is enough for a half diagonal, so a centred rectangle can also
        // appear as a flat outline.
        if (!(v.length > 0.0f || v.height > 0.0f)) return 0;
        rectangle_centre_to_ul();
        return rectangle_build();
      }
      if (point_entered(RECT_UL)) {
        rectangle_sizes_from_ul_and_centre();
        return rectangle_build();
      }
      return 0;
    }
    case RECT_HEIGHT:
    case RECT_LENGTH: {
      RectangleValues& v = *rectangle_values();
      if (point_entered(RECT_UL)) return rectangle_build();
      if (point_entered(RECT_CENTRE)) {
        if (!(v.length > 0.0f || v.height > 0.0f)) return 0;
        rectangle_centre_to_ul();
        return rectangle_build();
      }
      return 0;
    }
    default:  // rotation or slant
      // Rotation and slant change a shape already drawn, complete or flat; before that they are
      // just kept.
      if (form_complete() == 0) return 0;
      return rectangle_build();
  }
}

// ================================ ROUNDED RECTANGLE ================================

namespace {

// Keeps two corner radii just short of the shorter side, so a straight piece remains: a side of 10
// allows 4.9999 and leaves 0.0002.
constexpr float ROUNDED_MAX_SHARE = 0.49999f;

// Needs an eight-link item and, unlike the plain rectangle, both sizes above zero; there is no
// flat outline here.
int rounded_build() {
  RectangleValues& v = *rectangle_values();
  DrawingItem* item = working_item();
  if (item == nullptr || item->extra.empty() || item_link_count(item) != 8) return 0;
  if (!(v.height > 0.0f) || !(v.length > 0.0f)) return 0;
  const float shorter = v.height < v.length ? v.height : v.length;
  float r = v.slant;  // the corner radius shares the slant's place
  // No usable radius means a quarter of the shorter side: 20 by 8 gets 2. The value used is
  // written back, so the field shows it.
  if (r <= 0.0f) r = shorter / 4.0f;
  if (r > ROUNDED_MAX_SHARE * shorter) r = ROUNDED_MAX_SHARE * shorter;
  v.slant = r;
  const uint8_t node_kind = g_rounded_inverted != 0 ? NODE_KIND_OTHER : NODE_TANGENT;
  // The construction runs the way the first link turns: plain corners clockwise, inverted ones
  // counter-clockwise, so that either way the rectangle lies right of and below its corner.
  LinkRecord* first = item_nodes(item);
  if (g_rounded_inverted != 0) first->link_flags &= static_cast<uint8_t>(~LINK_CLOCKWISE);
  else first->link_flags |= LINK_CLOCKWISE;
  build_rounded_rect(item, v.upper_left, v.height, v.length, r, v.rotation, node_kind);
  LinkRecord* n = item_nodes(item);
  // Of eight nodes, 0 and 4 are half-way round from each other, so their midpoint is the centre.
  midpoint(&n[0].point, &n[4].point, &v.centre);
  form_complete() = 1;
  return 1;
}

}  // namespace

int solve_rounded_rectangle(int field) {
  if (field < 0) return clear_field(field, RECT_LAYER);
  // The inverted setting is a switch held outside the form's values, so it has no entry to mark.
  if (field != ROUNDED_INVERTED) mark(field);
  RectangleValues& v = *rectangle_values();
  // Both sizes must be above zero before the corner is derived, as rounded_build would refuse them
  // otherwise.
  auto ul_from_centre = [&]() {
    if (!(v.length > 0.0f && v.height > 0.0f)) return false;
    rectangle_centre_to_ul();
    return true;
  };
  auto sizes = [&]() {
    v.length = static_cast<float>(2.0 * std::fabs(v.upper_left.x - v.centre.x));
    v.height = static_cast<float>(2.0 * std::fabs(v.upper_left.y - v.centre.y));
  };
  switch (field) {
    case RECT_UL:
    case RECT_UL + 1:
      if (!point_entered(RECT_UL)) return 0;
      if (field_entered(RECT_HEIGHT) && field_entered(RECT_LENGTH)) return rounded_build();
      if (point_entered(RECT_CENTRE)) {
        sizes();
        return rounded_build();
      }
      return 0;
    case RECT_CENTRE:
    case RECT_CENTRE + 1:
      if (!point_entered(RECT_CENTRE)) return 0;
      if (field_entered(RECT_HEIGHT) && field_entered(RECT_LENGTH))
        return ul_from_centre() ? rounded_build() : 0;
      if (point_entered(RECT_UL)) {
        sizes();
        return rounded_build();
      }
      return 0;
    case RECT_HEIGHT:
    case RECT_LENGTH:
      if (point_entered(RECT_UL)) return rounded_build();
      if (point_entered(RECT_CENTRE)) return ul_from_centre() ? rounded_build() : 0;
      return 0;
    default:  // rotation, radius, inverted arcs
      if (form_complete() != 1) return 0;
      // With an entered centre the corner is worked out again, so a new rotation turns the shape
      // about its centre. Otherwise it turns about the upper-left corner.
      if (point_entered(RECT_CENTRE) && !ul_from_centre()) return 0;
      return rounded_build();
  }
}

// ================================ POLYGON ================================

PolygonValues* polygon_values() {
  return reinterpret_cast<PolygonValues*>(&g_value_form.values[0]);
}

namespace {

// The side count is the item's link count, not a number in the form, so the item must have its new
// links before POLYGON_SIDES is solved. 0 when there is no usable item.
int polygon_sides() {
  DrawingItem* item = working_item();
  return item == nullptr || item->extra.empty() ? 0 : item_link_count(item);
}

// Last step of the polygon constructions: start, centre, outside radius and rotation must agree by
// now, since they are used as given.
int polygon_done() {
  PolygonValues& v = *polygon_values();
  DrawingItem* item = working_item();
  const int n = polygon_sides();
  if (n < 3 || !(v.outside > 0.0f)) return 0;
  LinkRecord* r = item_nodes(item);
  r[0].point = v.start;
  r[0].centre = v.centre;
  place_polygon_nodes(r, r, v.outside, v.rotation, n);
  item_bounding_boxes(item);
  form_complete() = 1;
  return 1;
}

// Half a side, the inside radius and the outside radius form a right triangle with angle h at the
// centre. Six sides of 10: h is 30 degrees, outside 10, inside 8.66. The division relies on
// solve_polygon having refused fewer than three sides.
int polygon_by_side_length() {
  PolygonValues& v = *polygon_values();
  const double h = pi / polygon_sides();
  v.outside = static_cast<float>((v.side_length / 2.0) / std::sin(h));
  v.inside = static_cast<float>(v.outside * std::cos(h));
  // The centre is preferred as the fixed point and the start follows from it. With just a start,
  // the centre lies half a turn the other way. With neither, the sizes are kept for later.
  if (point_entered(POLYGON_CENTRE)) {
    v.start = polar(v.centre, v.outside, v.rotation);
  } else if (point_entered(POLYGON_START)) {
    v.centre = polar(v.start, v.outside, v.rotation + pi);
  } else {
    return 0;
  }
  return polygon_done();
}

// Turns the outside radius into a side length and lets polygon_by_side_length do the rest: four
// sides with outside 10 have sides of 14.14.
int polygon_by_outside() {
  PolygonValues& v = *polygon_values();
  v.side_length = static_cast<float>(2.0 * v.outside * std::sin(pi / polygon_sides()));
  return polygon_by_side_length();
}

// Also serves a new centre, start or side count. The first entered size wins, in the order
// outside, inside, side length; the distance between centre and start is used if there is none.
int polygon_by_rotation() {
  PolygonValues& v = *polygon_values();
  const double h = pi / polygon_sides();
  if (!field_entered(POLYGON_OUTSIDE)) {
    if (field_entered(POLYGON_INSIDE)) {
      v.outside = static_cast<float>(v.inside / std::cos(h));
    } else if (field_entered(POLYGON_SIDE_LENGTH)) {
      v.outside = static_cast<float>((v.side_length / 2.0) / std::sin(h));
    } else if (point_entered(POLYGON_CENTRE) && point_entered(POLYGON_START)) {
      v.outside = point_distance(&v.start, &v.centre);
    } else {
      return 0;
    }
  }
  return polygon_by_outside();
}

// Both points are kept, and size and rotation follow from them, replacing sizes entered before:
// centre (0,0) and start (3,4) give outside 5 and rotation 53.13 degrees.
int polygon_from_centre_and_start() {
  PolygonValues& v = *polygon_values();
  const double h = pi / polygon_sides();
  v.outside = point_distance(&v.start, &v.centre);
  v.inside = static_cast<float>(v.outside * std::cos(h));
  v.side_length = static_cast<float>(2.0 * v.outside * std::sin(h));
  v.rotation = point_angle(&v.centre, &v.start);
  return polygon_done();
}

}  // namespace

int solve_polygon(int field) {
  if (field < 0) return clear_field(field, POLYGON_LAYER);
  // Stands before the mark and before h, so without a polygon the field is not counted as entered
  // and nothing is divided by zero.
  if (polygon_sides() < 3) return 0;
  mark(field);
  PolygonValues& v = *polygon_values();
  const double h = pi / polygon_sides();
  switch (field) {
    case POLYGON_SIDES:
      if (form_complete() == 1) {
        // A new count on a finished polygon keeps its size: only the nodes are placed again.
        v.inside = static_cast<float>(v.outside * std::cos(h));
        v.side_length = static_cast<float>(2.0 * v.outside * std::sin(h));
        return polygon_done();
      }
      if (field_entered(POLYGON_OUTSIDE) && field_entered(POLYGON_INSIDE) && v.outside > 0.0f)
        (void)std::acos(v.inside / v.outside);
      // On an unfinished form an entered inside radius is held while the count changes: inside 10
      // with four sides gives outside 14.14.
      if (field_entered(POLYGON_INSIDE)) {
        v.outside = static_cast<float>(v.inside / std::cos(h));
        return polygon_by_outside();
      }
      return polygon_by_rotation();
    case POLYGON_CENTRE:
    case POLYGON_CENTRE + 1:
      if (!point_entered(POLYGON_CENTRE)) return 0;
      // The start decides the size just when no size is entered; otherwise the size is held and
      // the start is placed again.
      if (!field_entered(POLYGON_OUTSIDE) && !field_entered(POLYGON_INSIDE) &&
          !field_entered(POLYGON_SIDE_LENGTH) && point_entered(POLYGON_START))
        return polygon_from_centre_and_start();
      return polygon_by_rotation();
    case POLYGON_START:
    case POLYGON_START + 1:
      if (!point_entered(POLYGON_START)) return 0;
      if (!point_entered(POLYGON_CENTRE)) return polygon_by_rotation();
      // With a centre present, the new start sets size and rotation even if a size was entered.
      return polygon_from_centre_and_start();
    case POLYGON_OUTSIDE:
      return polygon_by_outside();
    case POLYGON_INSIDE:
      v.outside = static_cast<float>(v.inside / std::cos(h));
      return polygon_by_outside();
    case POLYGON_SIDE_LENGTH:
      return polygon_by_side_length();
    default:  // rotation
      return polygon_by_rotation();
  }
}

// ================================ field variables ================================

float* shape_field_variable(int form_code, int field) {
  // Gives the address in g_value_form where a field's number is kept, or nullptr for fields
  // without a float here, so callers must test it. The forms share this storage: the circle's
  // radius and the slot's are the same float.
  ValueForm& f = form();
  LinkRecord& l = f.link.link;
  switch (form_code) {
    case 141:  // CIRCLE
      switch (field) {
        case CIRCLE_CENTRE: return &l.centre.x;
        case CIRCLE_CENTRE + 1: return &l.centre.y;
        case CIRCLE_RADIUS: return &l.code;
        case CIRCLE_DIAMETER: return &f.diameter;
        default:
          // The three points lie in a row, so the Y of P2 is three past CIRCLE_P1 and lands in
          // values[3].
          if (field >= CIRCLE_P1 && field <= CIRCLE_P3 + 1) return &f.values[field - CIRCLE_P1];
          return nullptr;
      }
    case 140:  // ARC
      switch (field) {
        case ARC_START: return &l.point.x;
        case ARC_START + 1: return &l.point.y;
        case ARC_END: return &f.link.closing.point.x;
        case ARC_END + 1: return &f.link.closing.point.y;
        case ARC_CENTRE: return &l.centre.x;
        case ARC_CENTRE + 1: return &l.centre.y;
        case ARC_P2: return &f.values[0];
        case ARC_P2 + 1: return &f.values[1];
        case ARC_RADIUS: return &l.code;
        case ARC_SWEEP: return &l.sweep;
        case ARC_ANGLE: return &l.start_angle;
        default: return nullptr;
      }
    case 147:  // SLOT
      switch (field) {
        case SLOT_C1: return &l.point.x;
        case SLOT_C1 + 1: return &l.point.y;
        case SLOT_C2: return &l.centre.x;
        case SLOT_C2 + 1: return &l.centre.y;
        case SLOT_RADIUS: return &l.code;
        case SLOT_DIAMETER: return &f.diameter;
        case SLOT_LENGTH: return &slot_values()->length;
        case SLOT_ANGLE: return &slot_values()->angle;
        case SLOT_POINT: return &f.link.closing.point.x;
        case SLOT_POINT + 1: return &f.link.closing.point.y;
        default: return nullptr;
      }
    case 146:  // RECTANGLE
    case 150:  // ROUNDED RECTANGLE (the radius in the slant's place)
      // Field numbers and RectangleValues must keep the same order, since the solver reads through
      // the struct what is stored here by index.
      if (field >= RECT_UL && field <= RECT_SLANT) return &f.values[field - RECT_UL];
      return nullptr;
    case 145:  // POLYGON
      switch (field) {
        // The count is the number of links in the item, so there is no float to point at.
        case POLYGON_SIDES: return nullptr;
        case POLYGON_ROTATION: return &polygon_values()->rotation;
        case POLYGON_SIDE_LENGTH: return &polygon_values()->side_length;
        default:
          // Centre, start and the two radii are reached by index but read through PolygonValues,
          // so their order in both must match.
          if (field >= POLYGON_CENTRE && field <= POLYGON_INSIDE)
            return &f.values[field - POLYGON_CENTRE];
          return nullptr;
      }
    case 144:  // POINT
      if (field == POINT_CENTRE) return &l.point.x;
      if (field == POINT_CENTRE + 1) return &l.point.y;
      return nullptr;
    case 142:  // ELLIPSE
      if (field == ELLIPSE_CENTRE) return &l.centre.x;
      if (field == ELLIPSE_CENTRE + 1) return &l.centre.y;
      if (field >= ELLIPSE_Y_RADIUS && field <= ELLIPSE_ROTATION)
        return &f.values[field - ELLIPSE_Y_RADIUS];
      return nullptr;
    default:
      return nullptr;
  }
}

// Puts the remembered settings back to their starting state, with plain corners; the values in
// g_value_form are left alone.
void reset_shape_forms() {
  g_polygon_form_sides = 0;
  g_arc_form_memory = ArcFormMemory{};
  g_rounded_inverted = 0;
}
