#include "commands/tangent_link.h"

#include <cmath>
#include <numbers>

#include "commands/node_propagation.h"
#include "editor/edit_command.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover_state.h"
#include "editor/object_snaps.h"
#include "editor/page_furniture.h"
#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "geometry/link_moves.h"
#include "geometry/link_operations.h"

using std::numbers::pi;

namespace {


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
      if (std::fabs(wanted - to_e) > pi / 2) wanted += pi;
    } else {
      const double along = angle_of(t.records[0].point, t.records[1].point);
      wanted = along + pi / 2;
      if (std::fabs(wanted - to_e) >= pi / 2) wanted = along - pi / 2;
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

// A target cut at the foot of its pick, so that a fit works on the side the user picked: the
// first target (the one the fit leaves) then ends there, the second starts there. Two lines are
// cut at their corner instead (corner_legs). A cut that would leave nothing keeps the target.
TangentTarget cut_at_pick(const TangentTarget& t, bool first) {
  TangentTarget cut = t;
  PointF foot{};
  link_foot(&t.records[0], &t.pick, &foot);
  PointF* end = first ? &cut.records[1].point : &cut.records[0].point;
  const PointF& other = first ? cut.records[0].point : cut.records[1].point;
  if (length(foot, other) <= 1e-6) return t;
  *end = foot;
  if (is_arc(cut.records[0])) refresh_arc_angles(&cut.records[0]);
  return cut;
}

// An arc fitted between two targets with its own radius: the fillet of the two.
int arc_between(LinkRecord l[2], int selector, const TangentTarget& t, const TangentTarget& u) {
  // The chosen end lies on the first target: the link runs from it, or towards it.
  const TangentTarget first = cut_at_pick(selector == 2 ? t : u, true);
  const TangentTarget second = cut_at_pick(selector == 2 ? u : t, false);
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

// The direction of a target at a point on it: a line's own, an arc's way of travel there.
double direction_at(const TangentTarget& t, const PointF& at) {
  if (is_arc(t.records[0])) return arc_tangent_angle(&at, &t.records[0]);
  return angle_of(t.records[0].point, t.records[1].point);
}

// "Leave it alone" for an arc: its chosen end goes onto the target point and the arc is refitted
// through its other end, tangent to the target there.
int arc_stays(LinkRecord l[2], int selector, const TangentTarget& t) {
  TangentTarget fixed = t;
  if (fixed.selector == selector) {
    // The arc continues from the target point: the target's copy runs towards it.
    std::swap(fixed.records[0].point, fixed.records[1].point);
    if (is_arc(fixed.records[0])) {
      fixed.records[0].link_flags ^= LINK_CLOCKWISE;
      refresh_arc_angles(&fixed.records[0]);
    }
    fixed.selector ^= 13;
  }
  const PointF tp = target_point(fixed);
  if (length(tp, *link_point(l, selector ^ 13)) <= 1e-6) return -1;
  *link_point(l, selector) = tp;
  // The fit's own pointer signal is the node editor's; this command tells its own outcome.
  const auto pointer = g_edit.node.pointer_code;
  enforce_tangency(fixed.records, l, selector ^ 13);
  g_edit.node.pointer_code = pointer;
  if (!is_arc(l[0])) return -1;
  // The fit is judged here: a fitting that could not be made leaves a link that does not touch.
  const double r = l[0].code;
  for (const PointF& p : {l[0].point, l[1].point}) {
    if (std::fabs(length(l[0].centre, p) - r) > 1e-4 * std::max(1.0, r)) return -1;
  }
  const double turn =
      signed_angle_difference(direction_at(fixed, tp), arc_tangent_angle(&tp, &l[0]));
  if (std::fabs(std::sin(turn)) > 0.01) return -1;
  return 0;
}

// The other end perpendicular or parallel to a master line: the link turns about its chosen end
// until the line from that end to its other end takes the master's direction (or its normal),
// whichever of the two ways lies nearer its own; then it slides, unchanged, until the chosen end
// touches the target. A target that cannot be touched with that direction is refused.
int direction_then_touch(LinkRecord l[2], int selector, const TangentTarget& t,
                         const TangentTarget& master, bool perpendicular) {
  const PointF e = *link_point(l, selector);
  const PointF o = *link_point(l, selector ^ 13);
  if (length(e, o) <= 1e-9) return -1;
  double wanted = 0.0;
  if (is_arc(master.records[0])) {
    // An arc master stands for the line touching it where it was picked.
    if (length(master.records[0].centre, master.pick) <= 1e-9) return -1;
    wanted = angle_of(master.records[0].centre, master.pick) + pi / 2;
  } else {
    if (length(master.records[0].point, master.records[1].point) <= 1e-9) return -1;
    wanted = angle_of(master.records[0].point, master.records[1].point);
  }
  if (perpendicular) wanted += pi / 2;
  double turn = signed_angle_difference(angle_of(e, o), wanted);
  if (turn > pi / 2) turn -= pi;
  if (turn < -pi / 2) turn += pi;
  rotate_link_about(l, e, turn);
  const double along = is_arc(l[0]) ? arc_tangent_angle(&e, &l[0]) : angle_of(e, o) + turn;
  PointF to = target_point(t);
  if (is_arc(t.records[0])) {
    // Of the two points where the target's circle runs the link's way, the one nearer the pick.
    const PointF c = t.records[0].centre;
    const double r = t.records[0].code;
    const double nx = -std::sin(along), ny = std::cos(along);
    const PointF a{static_cast<float>(c.x + r * nx), static_cast<float>(c.y + r * ny)};
    const PointF b{static_cast<float>(c.x - r * nx), static_cast<float>(c.y - r * ny)};
    to = length(a, t.pick) <= length(b, t.pick) ? a : b;
  } else if (std::fabs(std::sin(along - direction_at(t, to))) > 0.0001) {
    return -1;
  }
  move_link(l, static_cast<double>(to.x) - e.x, static_cast<double>(to.y) - e.y);
  *link_point(l, selector) = to;
  if (is_arc(l[0])) refresh_arc_angles(&l[0]);
  return 0;
}

// A circle kept as one coded arc, opened into a plain full circle starting at its point on the
// circle; the chosen end is then its node. Its code is put back by close_circle.
void open_circle(LinkRecord l[2]) {
  if (l[0].sweep == SWEEP_RADIUS_CIRCLE) l[0].point = l[1].point;
  else l[1].point = l[0].point;
  l[0].sweep = ANGLE_TWO_PI_F;
}

void close_circle(LinkRecord l[2], float code) {
  if (code == SWEEP_RADIUS_CIRCLE) {
    l[1].point = l[0].point;
    l[0].point = l[0].centre;
  } else {
    rotate_point_about(&l[1].point, &l[0].point, &l[0].centre, pi);
  }
  l[0].sweep = code;
  l[0].start_angle = 0.0f;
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
  const bool circle = code_is_arc(work[0].code) && work[0].sweep < 0.0f;
  if (circle) {
    open_circle(work);
    selector = LINK_POINT_NODE;
  }
  int result = -1;
  const bool arc = is_arc(work[0]);
  const bool needs_second = answer == TANGENT_OTHER_TANGENT ||
                            answer == TANGENT_OTHER_PERPENDICULAR ||
                            answer == TANGENT_OTHER_PARALLEL;
  if (needs_second && second == nullptr) {
    result = -1;
  } else if (answer == TANGENT_OTHER_TANGENT) {
    result = arc ? arc_between(work, selector, target, *second) : line_between(work, target, *second);
  } else if (answer == TANGENT_OTHER_PERPENDICULAR || answer == TANGENT_OTHER_PARALLEL) {
    result = direction_then_touch(work, selector, target, *second,
                                  answer == TANGENT_OTHER_PERPENDICULAR);
  } else if (!arc) {
    result = line_floats(work, selector, target, cursor);
  } else if (answer == TANGENT_OTHER_FLOATS || answer == TANGENT_OTHER_ROTATES) {
    result = arc_moves(work, selector, target, answer == TANGENT_OTHER_ROTATES);
  } else if (answer == TANGENT_OTHER_ALONE) {
    result = arc_stays(work, selector, target);
  }
  if (result != 0) return -1;
  if (circle) close_circle(work, link[0].sweep);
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
constexpr char PERPENDICULAR_PROMPT[] =
    "Select the line that this one is to become \vperpendicular\x13 to, or select 2 nodes\n"
    "Or use object snap";
constexpr char PARALLEL_PROMPT[] =
    "Select the line that this one is to become \vparallel\x13 to, or select 2 nodes\n"
    "Or use object snap";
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
  if (code_is_arc(t->records[0].code) && t->records[0].sweep < 0.0f) {
    open_circle(t->records);
    t->selector = LINK_POINT_NODE;
  }
  return true;
}

}  // namespace

int make_tangent_command(LinkRecord* link, int selector) {
  HoverState& h = g_hover;
  // The picks take links and items, never the edited item's own nodes.
  const uint16_t saved_pick_mode = h.pick_mode;
  h.pick_mode = PICK_MODE_LINKS | PICK_MODE_ITEMS;
  int result = -1;
  bool cannot = false;
  TangentTarget target;
  if (pick_target(FIRST_PROMPT, &target)) {
    const bool arc = is_arc(*link);
    EventCode answer = ask_one_key(arc ? ARC_QUESTION : LINE_QUESTION, arc ? "rtplaf" : "tpla");
    if (!arc && answer == TANGENT_OTHER_ALONE) answer = TANGENT_OTHER_FLOATS;
    const char* second_prompt = answer == TANGENT_OTHER_TANGENT         ? SECOND_PROMPT
                                : answer == TANGENT_OTHER_PERPENDICULAR ? PERPENDICULAR_PROMPT
                                : answer == TANGENT_OTHER_PARALLEL      ? PARALLEL_PROMPT
                                                                        : nullptr;
    TangentTarget second;
    bool go = answer != KEY_ESC && answer != EVENT_QUIT;
    if (go && second_prompt != nullptr) go = pick_target(second_prompt, &second);
    if (go) {
      result = make_link_tangent(link, selector, target, answer, h.cursor_point,
                                 second_prompt != nullptr ? &second : nullptr);
      cannot = result != 0;
    }
  }
  if (cannot) {
    show_corner_status(CANNOT);
    result = -1;
  }
  h.pick_mode = saved_pick_mode;
  show_prompt(nullptr);
  draw_button_legend(1);
  return result;
}
