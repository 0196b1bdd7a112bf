#include "commands/tangent_link.h"

#include <cmath>

#include "editor/edit_command.h"
#include "editor/help_box.h"
#include "editor/hover_state.h"
#include "editor/object_snaps.h"
#include "editor/page_furniture.h"
#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "geometry/link_moves.h"
#include "geometry/link_operations.h"

namespace {

constexpr double PI = 3.14159265358979323846;

double angle_of(const PointF& from, const PointF& to) {
  return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
}

double length(const PointF& a, const PointF& b) {
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

void move_link(LinkRecord link[2], double dx, double dy) {
  for (PointF* p : {&link[0].point, &link[1].point, &link[0].centre}) {
    p->x = static_cast<float>(p->x + dx);
    p->y = static_cast<float>(p->y + dy);
  }
}

PointF target_point(TangentTarget t) { return *link_point(t.records, t.selector); }

bool is_arc(const LinkRecord& r) { return code_is_arc(r.code) && r.code > 0.0f; }

// A line: its other end stays, the chosen end goes onto the target.
int line_floats(LinkRecord l[2], int selector, const TangentTarget& t, const PointF& cursor) {
  PointF* e = link_point(l, selector);
  const PointF o = *link_point(l, selector ^ 13);
  if (is_arc(t.records[0])) {
    PointF a{}, b{};
    if (tangent_points_from_point(&o, &t.records[0], &a, &b) != TANGENT_FROM_POINT_OK) return -1;
    *e = length(a, cursor) <= length(b, cursor) ? a : b;
    return 0;
  }
  LinkRecord copy[2] = {l[0], l[1]};
  rotate_link_to_line(t.records, copy, selector == 15 ? LINK_MOVE_FAR_END : LINK_MOVE_NEAR_END,
                      -1.0f);
  const PointF tp = target_point(t);
  const PointF* moved = link_point(copy, selector);
  move_link(copy, static_cast<double>(tp.x) - moved->x, static_cast<double>(tp.y) - moved->y);
  l[0].point = copy[0].point;
  l[1].point = copy[1].point;
  return 0;
}

// An arc keeping its radius: moved (floats) or turned about its chosen end (rotates) so that it
// touches the target at the target point.
int arc_moves(LinkRecord l[2], int selector, const TangentTarget& t, bool rotates) {
  const PointF tp = target_point(t);
  const PointF e = *link_point(l, selector);
  const double r = l[0].code;
  if (rotates) {
    double wanted = 0.0;
    const double to_e = angle_of(tp, e);
    if (is_arc(t.records[0])) {
      wanted = angle_of(t.records[0].centre, tp);
      if (std::fabs(wanted - to_e) > PI / 2) wanted += PI;
    } else {
      const double along = angle_of(t.records[0].point, t.records[1].point);
      wanted = along + PI / 2;
      if (std::fabs(wanted - to_e) >= PI / 2) wanted = along - PI / 2;
    }
    rotate_link_about(l, e, wanted - angle_of(e, l[0].centre));
    const PointF* now = link_point(l, selector);
    move_link(l, static_cast<double>(tp.x) - now->x, static_cast<double>(tp.y) - now->y);
    refresh_arc_angles(&l[0]);
    return 0;
  }
  PointF centre{};
  if (is_arc(t.records[0])) {
    const double a = angle_of(t.records[0].centre, tp);
    centre = {static_cast<float>(tp.x + r * std::cos(a)), static_cast<float>(tp.y + r * std::sin(a))};
    const double dx = static_cast<double>(centre.x) - l[0].centre.x;
    const double dy = static_cast<double>(centre.y) - l[0].centre.y;
    move_link(l, dx, dy);
    *link_point(l, selector) = tp;
  } else {
    PointF foot{};
    link_foot(&t.records[0], &l[0].centre, &foot);
    const double off = length(foot, l[0].centre);
    if (off <= 1e-9) return -1;
    const double ux = (l[0].centre.x - foot.x) / off;
    const double uy = (l[0].centre.y - foot.y) / off;
    double dx = foot.x + r * ux - l[0].centre.x;
    double dy = foot.y + r * uy - l[0].centre.y;
    // Then along the line so that the chosen end comes as near the target point as it can.
    const double along = angle_of(t.records[0].point, t.records[1].point);
    const double ax = std::cos(along), ay = std::sin(along);
    const double s = (tp.x - (e.x + dx)) * ax + (tp.y - (e.y + dy)) * ay;
    dx += s * ax;
    dy += s * ay;
    move_link(l, dx, dy);
  }
  refresh_arc_angles(&l[0]);
  return 0;
}

// Two picked lines as the legs of a corner: into the corner from the first pick, out of it
// towards the second.
bool corner_legs(const TangentTarget& from, const TangentTarget& to, LinkRecord in[2],
                 LinkRecord out[2]) {
  if (intersect_lines(&from.records[0], &to.records[0]) != 1) return false;
  const PointF corner = g_geometry2d.intersection.first;
  PointF a{}, b{};
  link_foot(&from.records[0], &from.pick, &a);
  link_foot(&to.records[0], &to.pick, &b);
  in[0] = LinkRecord{};
  in[1] = LinkRecord{};
  out[0] = LinkRecord{};
  out[1] = LinkRecord{};
  in[0].code = out[0].code = LINK_FLEXIBLE_LINE;
  in[0].point = a;
  in[1].point = corner;
  out[0].point = corner;
  out[1].point = b;
  return length(a, corner) > 1e-6 && length(corner, b) > 1e-6;
}

// An arc fitted between two targets with its own radius: the fillet of the two.
int arc_between(LinkRecord l[2], int selector, const TangentTarget& t, const TangentTarget& u) {
  // The chosen end lies on the first target: the link runs from it, or towards it.
  const TangentTarget& first = selector == 2 ? t : u;
  const TangentTarget& second = selector == 2 ? u : t;
  LinkRecord fillet[2] = {l[0], l[1]};
  fillet[0].code = l[0].code;
  int result = FILLET_IMPOSSIBLE;
  if (!is_arc(first.records[0]) && !is_arc(second.records[0])) {
    LinkRecord in[2], out[2];
    if (!corner_legs(first, second, in, out)) return -1;
    result = fillet_two_lines(in, out, fillet);
  } else if (is_arc(first.records[0]) && is_arc(second.records[0])) {
    result = fillet_two_arcs(first.records, second.records, fillet);
  } else if (is_arc(first.records[0])) {
    result = fillet_line_and_arc(second.records, first.records, fillet, FILLET_ARC_THEN_LINE);
  } else {
    result = fillet_line_and_arc(first.records, second.records, fillet, FILLET_LINE_THEN_ARC);
  }
  if (result != FILLET_OK || std::fabs(fillet[0].code - l[0].code) > 1e-4) return -1;
  l[0].point = fillet[0].point;
  l[0].centre = fillet[0].centre;
  l[0].link_flags = static_cast<uint8_t>((l[0].link_flags & ~LINK_CLOCKWISE) |
                                         (fillet[0].link_flags & LINK_CLOCKWISE));
  l[1].point = fillet[1].point;
  refresh_arc_angles(&l[0]);
  return 0;
}

// A line touching two circles: the common tangent nearest the two picks.
int line_between(LinkRecord l[2], const TangentTarget& t, const TangentTarget& u) {
  if (!is_arc(t.records[0]) || !is_arc(u.records[0])) return -1;
  PointF pairs[4][2];
  const int count = tangent_lines_two_circles(&t.records[0], &u.records[0], pairs);
  if (count < 1) return -1;
  pick_nearest_pair(pairs, count, l, &t.pick, &u.pick);
  return 0;
}

}  // namespace

void rotate_link_about(LinkRecord link[2], const PointF& centre, double angle) {
  for (PointF* p : {&link[0].point, &link[1].point}) {
    const PointF from = *p;
    rotate_point_about(p, &from, &centre, angle);
  }
  if (code_is_arc(link[0].code)) {
    const PointF from = link[0].centre;
    rotate_point_about(&link[0].centre, &from, &centre, angle);
    refresh_arc_angles(&link[0]);
  }
}

int make_link_tangent(LinkRecord link[2], int selector, const TangentTarget& target, int answer,
                      const PointF& cursor, const TangentTarget* second) {
  LinkRecord work[2] = {link[0], link[1]};
  int result = -1;
  const bool arc = is_arc(work[0]);
  if (answer == TANGENT_OTHER_TANGENT) {
    if (second == nullptr) return -1;
    result = arc ? arc_between(work, selector, target, *second) : line_between(work, target, *second);
  } else if (!arc) {
    result = line_floats(work, selector, target, cursor);
  } else if (answer == TANGENT_OTHER_FLOATS || answer == TANGENT_OTHER_ROTATES) {
    result = arc_moves(work, selector, target, answer == TANGENT_OTHER_ROTATES);
  }
  if (result != 0) return -1;
  link[0] = work[0];
  link[1].point = work[1].point;
  return 0;
}

// ---- the command ----

namespace {

constexpr char FIRST_PROMPT[] =
    "Select the geom that this one is to become tangent to, or select 2 nodes\n"
    "Or use object snap to pick points.";
constexpr char SECOND_PROMPT[] =
    "Select the other geom that this one is to become tangent to, or select 2 nodes\n"
    "Or use object snap";
constexpr char ARC_QUESTION[] =
    "What do you wana do with the other end of the arc?             let it \vR\x13otate\n"
    "   \vT\x13" "angent     \vP\x13" "erpendicular     para\vl\x13lel     leave it \vA\x13lone   let it "
    "\vF\x13loat";
constexpr char LINE_QUESTION[] =
    "What do you wana do with the other end of the line?\n"
    "   \vT\x13" "angent     \vP\x13" "erpendicular     para\vl\x13lel     leave it \vA\x13lone";
constexpr char CANNOT[] = "Can't do it!";

// A target picked by the user: false when cancelled. A circle drawn as one coded arc is opened
// into a plain full circle for the construction.
bool pick_target(const char* prompt, TangentTarget* t) {
  show_prompt(prompt);
  PickedLink picked;
  const int result = select_item_or_two_points(&picked, 0);
  if (result == PICK_FAILED) return false;
  t->records[0] = picked.records[0];
  t->records[1] = picked.records[1];
  t->selector = result == PICK_TWO_POINTS ? 2 : result;
  t->pick = g_hover.cursor_point;
  LinkRecord& r = t->records[0];
  if (code_is_arc(r.code) && r.sweep < 0.0f) {
    t->records[1].point = r.point;
    r.sweep = 6.2831855f;
    t->selector = 2;
  }
  return true;
}

}  // namespace

int make_tangent_command(LinkRecord* link, int selector) {
  HoverState& h = g_hover;
  int result = -1;
  bool cannot = false;
  TangentTarget target;
  // A circle kept as one coded arc has no end to make tangent.
  if (code_is_arc(link->code) && link->sweep < 0.0f) {
    cannot = true;
  } else if (pick_target(FIRST_PROMPT, &target)) {
    const bool arc = is_arc(*link);
    EventCode answer = ask_one_key(arc ? ARC_QUESTION : LINE_QUESTION, arc ? "rtplaf" : "tpla");
    if (!arc && answer == 'a') answer = TANGENT_OTHER_FLOATS;
    TangentTarget second;
    bool go = answer != KEY_ESC && answer != EVENT_QUIT;
    if (go && answer == TANGENT_OTHER_TANGENT) go = pick_target(SECOND_PROMPT, &second);
    if (go) {
      // Perpendicular, parallel and an arc's "alone" are not constructed here: told, not faked.
      if (answer == 'p' || answer == 'l' || answer == TANGENT_OTHER_ALONE) {
        cannot = true;
      } else {
        result = make_link_tangent(link, selector, target, answer, h.cursor_point,
                                   answer == TANGENT_OTHER_TANGENT ? &second : nullptr);
        cannot = result != 0;
      }
    }
  }
  if (cannot) {
    show_corner_status(CANNOT);
    result = -1;
  }
  show_prompt(nullptr);
  draw_button_legend(1);
  return result;
}
