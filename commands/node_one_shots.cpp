#include "commands/node_one_shots.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "commands/join_items.h"
#include "commands/node_insertion.h"
#include "commands/node_command_check.h"
#include "commands/node_context_fill.h"
#include "commands/node_edit_session.h"
#include "commands/node_menu_choice.h"
#include "commands/node_propagation.h"
#include "commands/offset_command.h"
#include "commands/tangent_link.h"
#include "commands/node_edit_session_internal.h"
#include "editor/coord_entry.h"
#include "editor/drawing_commands.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover_state.h"
#include "editor/object_snaps.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "geometry/geometry_settings.h"
#include "geometry/item_edit_state.h"
#include "geometry/item_motion.h"
#include "geometry/item_split.h"
#include "geometry/link_moves.h"
#include "geometry/link_operations.h"
#include "geometry/node_surgery.h"
#include "geometry/symmetric_nodes.h"
#include "store/catalogue.h"
#include "store/float_text.h"
#include "store/message_ids.h"
#include "ui/field_flags.h"
#include "screen/event_queue.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"
#include "store/line_list.h"

using std::numbers::pi;

namespace {

constexpr char NO_ITEM_SYMMETRY_TEXT[] =
    "The function to make an \vitem\x13 horizontal or vertical makes sense only for items with "
    "symmetry, not the item you selected. With this item, you can only make its links "
    "horizontal or vertical";

using node_session::context;
using node_session::nodes;
LinkRecord* current() { return nodes() + context().link_index; }

double distance(const PointF& a, const PointF& b) {
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

bool symmetric(const DrawingItem* item) {
  return (item_nodes(item)[0].node_flags & NODE_SYMMETRY_MASK) != 0;
}
bool dual(const DrawingItem* item) { return (item_nodes(item)[0].node_flags & NODE_DUAL) != 0; }

void refill(int16_t command, int32_t index, int16_t pick) {
  node_command_check(command, index, pick);
}

// ---- node kinds ----

int set_node_kind_command(bool tangent) {
  NodeContext& c = context();
  const uint8_t kind = tangent ? NODE_TANGENT : NODE_LOOSE;
  LinkRecord* r = nodes();
  if (c.pick == PICK_END_NODE && c.link_index + 1 < item_link_count(c.item)) {
    c.link_index += 1;
    c.pick = PICK_START_NODE;
    fill_node_context(&c, c.item, c.link_index, c.pick);
  }
  if (c.pick == PICK_END_NODE || c.link_index == 0) {
    const uint8_t keep = static_cast<uint8_t>(r[0].node_flags & (NODE_FIRST | NODE_SYMMETRY_MASK));
    r[0].node_flags = static_cast<uint8_t>(keep | kind);
    c.closed = kind;
    if (item_link_count(c.item) > 0) r[item_link_count(c.item)].point = r[0].point;
    refit_after_start_move();
  } else {
    LinkRecord* node = current();
    node->node_flags = static_cast<uint8_t>((node->node_flags & ~NODE_KIND_MASK) | kind);
    fill_node_context(&c, c.item, c.link_index, c.pick);
    constexpr int16_t RIGID_TANGENT = LINK_KIND_RIGID | LINK_KIND_TANGENT;
    if ((c.previous_code & ~LINK_KIND_LOOSE) == (RIGID_TANGENT & ~LINK_KIND_TANGENT) ||
        (c.previous_code | LINK_KIND_TANGENT) == RIGID_TANGENT) {
      if ((c.next_code | LINK_KIND_TANGENT) == RIGID_TANGENT &&
          (code_is_arc(current()->code) || current()->code == LINK_FLEXIBLE_LINE))
        keep_node_on_tangent_lines();
    }
  }
  fill_node_context(&c, c.item, c.link_index, c.pick);
  if (c.previous >= 0) refit_around_moved_node();
  finish_pending_propagation();
  return ONE_SHOT_COMMIT_AS_IS;
}

// ---- start node ----

int make_start_command() {
  NodeContext& c = context();
  const int32_t index = c.pick == PICK_END_NODE ? c.link_index + 1 : c.link_index;
  if (index <= 0 || index >= item_link_count(c.item)) return ONE_SHOT_COMMIT_AS_IS;
  if (rotate_to_start_node(c.item, nodes() + index) != 0) return ONE_SHOT_CANCEL;
  refill(817, 0, PICK_START_NODE);
  return ONE_SHOT_COMMIT_AS_IS;
}

// ---- deleting ----

int delete_node_command() {
  NodeContext& c = context();
  const uint8_t type = item_type(c.item);
  if (type != ITEM_POLYLINE && type != ITEM_POLYGON)
    apply_node_menu_choice(c.item, c.link_index, NODE_MENU_PLAIN_POLYLINE);
  LinkRecord* record = c.pick == PICK_END_NODE ? current() + 1 : current();
  const int32_t node_index = static_cast<int32_t>(record - nodes());
  const int32_t count = item_link_count(c.item);
  // The middle node of an even count has no partner: without it a middle link crosses the line.
  const bool on_axis = count % 2 == 0 && node_index == count / 2 + 1;
  const int removed = delete_node(c.item, record, DELETE_NODE_REMOVE);
  if (removed == 0) return ONE_SHOT_COMMIT_AS_IS;
  if (dual(c.item) && !on_axis) remove_symmetric_node(c.item, node_index);
  c.closed = static_cast<uint8_t>(nodes()[0].node_flags & NODE_KIND_MASK);
  const int32_t previous = node_index > 0 ? node_index - 1 : 0;
  refill(818, std::min(previous, item_link_count(c.item) - 1), PICK_START_NODE);
  return ONE_SHOT_COMMIT;
}

void make_zero_length_at(int32_t index, const PointF& p) {
  LinkRecord* r = nodes();
  set_item_node(context().item, index, p);
  set_item_node(context().item, index + 1, p);
  r[index].code = LINK_FLEXIBLE_LINE;
  r[index].sweep = 0.0f;
  link_bounding_box(&r[index]);
}

void refresh_all() {
  DrawingItem* item = context().item;
  LinkRecord* r = item_nodes(item);
  for (int32_t i = 0; i < item_link_count(item); ++i) {
    refresh_arc_angles(&r[i]);
    link_bounding_box(&r[i]);
  }
}

}  // namespace

int delete_current_link() {
  NodeContext& c = context();
  DrawingItem* item = c.item;
  const uint8_t type = item_type(item);
  if (type == ITEM_POLYGON) return delete_node_command() < 0 ? -1 : 0;
  if (type != ITEM_POLYLINE) apply_node_menu_choice(item, c.link_index, NODE_MENU_PLAIN_POLYLINE);
  const int32_t count = item_link_count(item);
  const int32_t index = c.link_index;
  const bool closed = c.closed != 0;
  int32_t previous = index - 1;
  int32_t next = index + 1 < count ? index + 1 : -1;
  if (previous < 0 || next < 0) {
    if (!closed || count < 4) {
      // An end link goes with its end node.
      LinkRecord* end = previous < 0 ? nodes() : nodes() + index + 1;
      delete_node(item, end, DELETE_NODE_REMOVE);
      refill(819, 0, PICK_START_NODE);
      return 0;
    }
    if (previous < 0) previous = count - 1;
    if (next < 0) next = 0;
  }
  LinkRecord* r = nodes();
  LinkRecord* p = &r[previous];
  LinkRecord* n = &r[next];
  const PointF node = r[index].point;
  const PointF far_end = n[1].point;
  const int16_t pk = link_kind_code(p);
  const int16_t nk = link_kind_code(n);
  auto collapse_both = [&]() {
    make_zero_length_at(index, far_end);
    // The next node first, unless that would cut the item's first record.
    if (next != 0) {
      delete_node(item, nodes() + next, DELETE_NODE_REMOVE);
      delete_node(item, nodes() + index, DELETE_NODE_REMOVE);
    } else {
      delete_node(item, nodes() + index, DELETE_NODE_REMOVE);
      delete_node(item, nodes(), DELETE_NODE_REMOVE);
    }
    if (dual(item)) remove_symmetric_node(item, index);
    refresh_all();
    refill(819, std::max(0, std::min(previous, item_link_count(item) - 1)), PICK_START_NODE);
  };
  if (pk == LINK_KIND_ARC && nk == LINK_KIND_ARC &&
      (p->link_flags & LINK_CLOCKWISE) == (n->link_flags & LINK_CLOCKWISE)) {
    LinkRecord circle = *p;
    if (circle_through3_points(&p->point, &node, &far_end, &circle) != CIRCLE3_FAILED) {
      p->centre = circle.centre;
      p->code = circle.code;
      p->link_flags = static_cast<uint8_t>((p->link_flags & ~LINK_CLOCKWISE) |
                                           (circle.link_flags & LINK_CLOCKWISE));
      collapse_both();
      return 0;
    }
  }
  bool intersect = true;
  if ((pk & LINK_KIND_STRAIGHT) != 0 && (nk & LINK_KIND_STRAIGHT) != 0) {
    const double a = point_angle(&p->point, &p[1].point);
    const double b = point_angle(&n[1].point, &n->point);
    const double d = std::fabs(a - b);
    if (d > 0.03490658503988659 && std::fabs(d - pi) < 0.001 &&
        point_line_distance(&p->point, n) < 0.001) {
      collapse_both();
      return 0;
    }
    intersect = d > 0.03490658503988659;
  }
  PointF x{};
  if (intersect && nearer_crossing(p, n, node, &x)) {
    {
      make_zero_length_at(index, x);
      delete_node(item, nodes() + index, DELETE_NODE_REMOVE);
      refresh_all();
      refill(819, std::max(0, std::min(previous, item_link_count(item) - 1)), PICK_START_NODE);
      return 0;
    }
  }
  if (!closed) {
    gap_at_node(nodes() + index);
    if (dual(item)) remove_symmetric_node(item, index);
    refill(819, std::min(index, item_link_count(item) - 1), PICK_START_NODE);
    return 0;
  }
  delete_node(item, nodes() + index, DELETE_NODE_REMOVE);
  refill(819, std::max(0, std::min(previous, item_link_count(item) - 1)), PICK_START_NODE);
  return 0;
}

// ---- straightening ----

double straightening_turn(double a, bool vertical) {
  double t;
  if (vertical) {
    t = a <= pi ? pi / 2 - a : 1.5 * pi - a;
    if (t < 0.0) t += ANGLE_TWO_PI;
  } else {
    t = a < pi / 2 || a > 1.5 * pi ? ANGLE_TWO_PI - a : pi - a;
  }
  return t;
}

namespace {

bool straight(const LinkRecord* link) { return code_is_line(link->code); }
bool tangent_node(const LinkRecord* record) { return (record->node_flags & NODE_TANGENT) != 0; }

// A tangent arc between the straightened link and a line beyond it is fitted again as the fillet
// between the two: its radius is the distance from where their lines meet to the far line's
// node. first, arc and second are consecutive records (first the link before the arc). A fitting
// that cannot be made leaves the three records as they were.
void refit_fillet_after_straightening(LinkRecord* first, LinkRecord* arc, LinkRecord* second,
                                      const PointF& far_node) {
  LinkRecord keep[4] = {first[0], first[1], first[2], first[3]};
  LinkRecord l1[2] = {first[0], first[1]};
  LinkRecord l2[2] = {second[0], second[1]};
  l1[0].code = l2[0].code = LINK_FLEXIBLE_LINE;
  PointF corner{};
  if (nearer_crossing(l1, l2, far_node, &corner)) {
    arc->code = static_cast<float>(std::hypot(static_cast<double>(corner.x) - far_node.x,
                                              static_cast<double>(corner.y) - far_node.y));
  }
  if (!(arc->code > 0.0f) || fillet_two_lines(first, second, arc) != FILLET_OK) {
    for (int i = 0; i < 4; ++i) first[i] = keep[i];
    return;
  }
  arc->node_flags = static_cast<uint8_t>((arc->node_flags & ~NODE_KIND_MASK) | NODE_TANGENT);
  second->node_flags = static_cast<uint8_t>((second->node_flags & ~NODE_KIND_MASK) | NODE_TANGENT);
  for (LinkRecord* r : {first, arc, second}) link_bounding_box(r);
}

}  // namespace

int straighten_link(DrawingItem* item, int32_t link_index, int16_t pick, bool vertical) {
  LinkRecord* r = item_nodes(item);
  const int32_t count = item_link_count(item);
  LinkRecord* link = &r[link_index];
  const bool end_moves = pick != PICK_ON_LINK_NEAR_END;
  const PointF fixed = end_moves ? link->point : link[1].point;
  const int32_t moving_index = end_moves ? link_index + 1 : link_index;
  PointF target = end_moves ? link[1].point : link->point;
  if (vertical) target.x = fixed.x;
  else target.y = fixed.y;
  // The moving end slides along the neighbour beyond it to the straightened line.
  LinkRecord* neighbour = nullptr;
  if (end_moves && link_index + 1 < count) neighbour = &r[link_index + 1];
  if (!end_moves && link_index > 0) neighbour = &r[link_index - 1];
  if (neighbour != nullptr) {
    LinkRecord line[2] = {*link, link[1]};
    line[0].code = LINK_FLEXIBLE_LINE;
    line[0].point = fixed;
    line[1].point = target;
    const PointF old = end_moves ? link[1].point : link->point;
    PointF crossing{};
    if (nearer_crossing(line, neighbour, old, &crossing)) target = crossing;
  }
  set_item_node(item, moving_index, target);
  if (neighbour != nullptr) {
    refresh_arc_angles(neighbour);
    link_bounding_box(neighbour);
  }
  refresh_arc_angles(link);
  link_bounding_box(link);
  // A fillet beyond the moving end follows the straightened link.
  if (straight(link) && end_moves && link_index + 2 < count) {
    LinkRecord* arc = &r[link_index + 1];
    LinkRecord* far = &r[link_index + 2];
    if (code_is_arc(arc->code) && arc->sweep > 0.0f && tangent_node(arc) && straight(far) &&
        tangent_node(far))
      refit_fillet_after_straightening(link, arc, far, far->point);
  } else if (straight(link) && !end_moves && link_index >= 2) {
    LinkRecord* arc = &r[link_index - 1];
    LinkRecord* far = &r[link_index - 2];
    if (code_is_arc(arc->code) && arc->sweep > 0.0f && tangent_node(link) && straight(far) &&
        tangent_node(arc))
      refit_fillet_after_straightening(far, arc, link, arc->point);
  }
  if (r[0].node_flags & NODE_KIND_MASK) r[count].point = r[0].point;
  return 0;
}

namespace {

int straighten_item(bool vertical) {
  NodeContext& c = context();
  DrawingItem* item = c.item;
  LinkRecord* r = nodes();
  LinkRecord* link = current();
  const uint8_t type = item_type(item);
  PointF pivot = link->point;
  double a = point_angle(&link->point, &link[1].point);
  if (type == ITEM_CIRCLE) {
    pivot = link->centre;
    a = point_angle(&pivot, &link->point);
    const double t = vertical ? pi / 2 - a : ANGLE_TWO_PI - a;
    rotate_item(item, &pivot, t);
    return ONE_SHOT_COMMIT_AS_IS;
  }
  if (type == ITEM_POLYGON) {
    pivot = r[0].centre;
  } else if (type == ITEM_SLOT) {
    const LinkRecord* end_arc = c.link_index < 2 ? &r[1] : &r[3];
    const LinkRecord* other = c.link_index < 2 ? &r[3] : &r[1];
    pivot = end_arc->centre;
    a = point_angle(&other->centre, &end_arc->centre);
  } else if (type == ITEM_RECTANGLE || type == ITEM_TEXT) {
    pivot = c.pick == PICK_ON_LINK_NEAR_END ? link[1].point : link->point;
  } else if (symmetric(item) && c.link_index <= 1) {
    pivot = r[0].point;
    a = point_angle(&r[0].point, &r[1].point);
    const bool already = vertical ? std::fabs(a - pi / 2) < 0.0001 ||
                                        std::fabs(a - 1.5 * pi) < 0.0001
                                  : std::fabs(a) < 0.0001 || std::fabs(a - pi) < 0.0001;
    if (already) {
      rotate_item(item, &pivot, pi);
      return ONE_SHOT_COMMIT_AS_IS;
    }
  } else {
    straighten_link(item, c.link_index, c.pick, vertical);
    return ONE_SHOT_COMMIT;
  }
  rotate_item(item, &pivot, straightening_turn(a, vertical));
  return ONE_SHOT_COMMIT_AS_IS;
}

int straighten_whole_item(bool vertical) {
  NodeContext& c = context();
  const uint8_t type = item_type(c.item);
  const bool has_symmetry = symmetric(c.item) || type == ITEM_CIRCLE || type == ITEM_RECTANGLE ||
                            type == ITEM_SLOT || type == ITEM_TEXT;
  if (!has_symmetry) {
    show_text_box(NO_ITEM_SYMMETRY_TEXT, TEXTBOX_PRESS_A_KEY);
    return ONE_SHOT_CANCEL;
  }
  fill_node_context(&c, c.item, 0, PICK_START_NODE);
  return straighten_item(vertical);
}

// ---- single changes ----

int reverse_arc() {
  LinkRecord* link = current();
  if (!code_is_arc(link->code)) return ONE_SHOT_COMMIT_AS_IS;
  link->link_flags ^= LINK_CLOCKWISE;
  refresh_arc_angles(link);
  link_bounding_box(link);
  return ONE_SHOT_COMMIT_AS_IS;
}

int toggle_visible() {
  current()->link_flags ^= LINK_JUMP;
  return ONE_SHOT_COMMIT_AS_IS;
}

// The Object Snap menu comes up for the point the item or node goes to: the prompt above the
// drawing says so while it waits, for a menu alone says nothing of moving.
constexpr char MOVE_CENTRE_PROMPT[] =
    "\vMove\x13 the circle or arc: choose in the Object Snap menu the point its centre goes to.\n"
    "\vEsc\x13 leaves it where it is.";
constexpr char MOVE_NODE_PROMPT[] =
    "\vMove\x13 this node: choose in the Object Snap menu the point it goes to.\n"
    "\vEsc\x13 leaves it where it is.";

int move_to_snap(bool centre) {
  NodeContext& c = context();
  PointF p{};
  show_message_area("");
  show_prompt(centre ? MOVE_CENTRE_PROMPT : MOVE_NODE_PROMPT);
  const int snapped = snap_via_menu(2, &p);
  show_prompt(nullptr);
  if (snapped != 0) return ONE_SHOT_CANCEL;
  LinkRecord* link = current();
  if (centre) {
    const PointF v = {p.x - link->centre.x, p.y - link->centre.y};
    link->centre = p;
    set_item_node(c.item, c.link_index, {link->point.x + v.x, link->point.y + v.y});
    set_item_node(c.item, c.link_index + 1, {link[1].point.x + v.x, link[1].point.y + v.y});
    link_bounding_box(link);
    return ONE_SHOT_COMMIT;
  }
  const int16_t mode = static_cast<int16_t>(node_command_check(802, c.link_index, c.pick));
  if (mode < 0) return ONE_SHOT_CANCEL;
  apply_drag_mode(mode, p, p);
  return ONE_SHOT_COMMIT_AS_IS;
}

int thin_nodes() {
  PointF low{};
  PointF high{};
  item_extents(context().item, &low, &high);
  const double d = distance(low, high);
  thin_run_nodes(context().item, 0.0002 * d, 0.1 * d, 0);
  return ONE_SHOT_COMMIT_AS_IS;
}

// ---- master lines ----

constexpr char PERPENDICULAR_PROMPT[] =
    "Select the \x93master\x94 line that this one becomes \vperpendicular\x13 to, or\n"
    "define a master by picking or typing 2 points.";
constexpr char PARALLEL_PROMPT[] =
    "Select the \x93master\x94 line that this one becomes \vparallel\x13 to.\n"
    "If you want a \vseparation distance\x13, type it now, or\n"
    "press \vP\x13 to pick a distance using items in the drawing.";
constexpr char PARALLEL_PICK_DISTANCE_PROMPT[] =
    "Specify the distance you want to separate this link from whatever line\n"
    "you want it to become parallel to.";
constexpr char PARALLEL_DISTANCE_FORMAT[] =
    "The offset distance is %.4f  Now select the line that this one is to\n"
    "become parallel to. To change the separation distance,\n"
    "type the new distance or press P to pick a distance.";
constexpr char PARALLEL_DISTANCE_PROMPT[] = "Separation distance:";

// What the master-line pick gave: a line, a cancel, or (when the pick hands keys back) a key.
constexpr int MASTER_PICKED = 0;
constexpr int MASTER_CANCELLED = -1;

// The master line: a link of another item clicked on, or the line through two picked or typed
// points, as a two-record link in out. With flags that hand keys back, the key that ended the
// pick is returned instead.
int pick_master_line(LinkRecord out[2], int flags) {
  for (;;) {
    PickedLink rec;
    const int result = select_item_or_two_points(&rec, flags);
    if (result < 0) return MASTER_CANCELLED;
    // A key comes back as its code; a clicked link as its point selector (2 or 15).
    if (result >= 16) return result;
    if (result != PICK_TWO_POINTS && g_hover.hover_item == context().item) continue;
    out[0] = rec.records[0];
    out[1] = rec.records[1];
    if (result == PICK_TWO_POINTS) out[0].code = LINK_FLEXIBLE_LINE;
    // Two points on top of each other give no direction: the user picks again.
    if (!code_is_arc(out[0].code) && distance(out[0].point, out[1].point) <= 0.00001) continue;
    return MASTER_PICKED;
  }
}

// The prompts of the master-line commands stand on the prompt line above the drawing, which
// holds their two and three lines; the message area below it is emptied.
void show_command_prompt(const char* text) {
  show_message_area("");
  show_prompt(text);
}

int make_perpendicular_command() {
  NodeContext& c = context();
  show_command_prompt(PERPENDICULAR_PROMPT);
  help_push(MSG_HELP_PERPENDICULAR);
  LinkRecord master[2];
  const bool picked = pick_master_line(master, 0) == MASTER_PICKED;
  help_pop();
  show_message_area("");
  if (!picked) return ONE_SHOT_CANCEL;
  LinkRecord* link = current();
  const int moving_end = c.dragged == NODE_POINT_NEXT ? LINK_MOVE_FAR_END : LINK_MOVE_NEAR_END;
  PointF* moving = moving_end == LINK_MOVE_NEAR_END ? &link->point : &link[1].point;
  PointF* pivot = moving_end == LINK_MOVE_NEAR_END ? &link[1].point : &link->point;
  const double d1 = point_line_distance(moving, master);
  const double d2 = point_line_distance(pivot, master);
  PointF g = *pivot;
  link_foot(master, pivot, &g);
  if (d1 >= d2) {
    LinkRecord h[2] = {};
    double keep = 0.0;
    if (code_is_arc(master[0].code)) {
      h[0].point = master[0].centre;
      h[1].point = *pivot;
    } else {
      PointF foot = *moving;
      link_foot(master, moving, &foot);
      h[0].point = foot;
      h[1].point = *moving;
      keep = distance(foot, g);
    }
    if (distance(h[0].point, h[1].point) <= 0.00001) return ONE_SHOT_CANCEL;
    rotate_link_to_line(h, link, moving_end, static_cast<float>(keep));
  } else {
    *moving = g;
  }
  if (c.closed != 0) {
    LinkRecord* r = nodes();
    const int32_t n = item_link_count(c.item);
    if (c.link_index == 0) r[n].point = r[0].point;
    if (c.link_index == n - 1) r[0].point = r[n].point;
  }
  link_bounding_box(link);
  return ONE_SHOT_COMMIT;
}

// The end of the link at a selector re-met with the neighbour there.
void rejoin_end(LinkRecord* copy, int32_t neighbour_index, bool at_end) {
  NodeContext& c = context();
  LinkRecord* r = nodes();
  const PointF own = at_end ? copy[1].point : copy[0].point;
  PointF target = own;
  PointF crossing{};
  if (neighbour_index >= 0 && nearer_crossing(copy, &r[neighbour_index], own, &crossing))
    target = crossing;
  set_item_node(c.item, at_end ? c.link_index + 1 : c.link_index, target);
  if (neighbour_index >= 0) {
    refresh_arc_angles(&r[neighbour_index]);
    link_bounding_box(&r[neighbour_index]);
  }
}

// The separation picked as the distance between two points (or the two ends of a picked link);
// false when the pick was cancelled.
bool pick_separation(float* out) {
  help_push(MSG_HELP_PARALLEL_DISTANCE);
  show_command_prompt(PARALLEL_PICK_DISTANCE_PROMPT);
  PickedLink rec;
  const bool picked = select_item_or_two_points(&rec, 0) >= 0;
  help_pop();
  if (picked) *out = static_cast<float>(distance(rec.records[0].point, rec.records[1].point));
  return picked;
}

// The separation typed, the key that started it pushed back; false when the line was left or
// gave no distance of 0 or more.
bool type_separation(EventCode first, float* out) {
  push_input_code_front(first);
  // The value line starts afresh: the key pushed back is its first character.
  g_coord.entry.text[0] = '\0';
  g_coord.value_line_first = 0;
  if (read_value_line(PARALLEL_DISTANCE_PROMPT, 1) <= 0) return false;
  const float typed = g_coord.entry.current.x;
  if (!std::isfinite(typed)) return false;
  // A negative distance would put the link on the wrong side of its own offset: it is refused
  // with a word, and the separation stays as it was.
  if (typed < 0.0f) {
    refuse_field_value((format_float_text(typed, FLOAT_SIX_DECIMALS) +
                        " is below 0: the separation stays as it was.").c_str());
    return false;
  }
  *out = typed;
  return true;
}

void show_separation(float separation) {
  char text[sizeof PARALLEL_DISTANCE_FORMAT + 32];
  std::snprintf(text, sizeof text, PARALLEL_DISTANCE_FORMAT, static_cast<double>(separation));
  show_command_prompt(text);
}

int make_parallel_command() {
  NodeContext& c = context();
  // Without a typed or picked separation the link only turns onto the master's direction.
  float separation = -1.0f;
  LinkRecord master[2];
  show_command_prompt(PARALLEL_PROMPT);
  help_push(MSG_HELP_PARALLEL);
  int picked = MASTER_CANCELLED;
  for (;;) {
    picked = pick_master_line(master, PICK_TYPED_RETURNS | PICK_LETTER_RETURNS);
    if (picked == MASTER_PICKED || picked == MASTER_CANCELLED) break;
    const EventCode key = static_cast<EventCode>(picked);
    // A cancelled or refused entry keeps the distance there was.
    if (key == 'P' || key == 'p') pick_separation(&separation);
    else if (key <= 64) type_separation(key, &separation);
    else continue;
    if (separation >= 0.0f) show_separation(separation);
    else show_command_prompt(PARALLEL_PROMPT);
  }
  help_pop();
  if (picked != MASTER_PICKED) {
    show_message_area("");
    return ONE_SHOT_CANCEL;
  }
  show_message_area("");
  LinkRecord* link = current();
  const int moving_end = c.dragged == NODE_POINT_NEXT ? LINK_MOVE_FAR_END : LINK_MOVE_NEAR_END;
  LinkRecord copy[2] = {link[0], link[1]};
  rotate_link_to_line(master, copy, moving_end, separation);
  if (code_is_arc(link->code)) {
    set_item_node(c.item, c.link_index, copy[0].point);
    set_item_node(c.item, c.link_index + 1, copy[1].point);
    link->centre = copy[0].centre;
    refresh_arc_angles(link);
    link_bounding_box(link);
    return ONE_SHOT_COMMIT;
  }
  const int32_t count = item_link_count(c.item);
  const bool closed = c.closed != 0;
  int32_t next = c.link_index + 1 < count ? c.link_index + 1 : (closed ? 0 : -1);
  int32_t previous = c.link_index > 0 ? c.link_index - 1 : (closed ? count - 1 : -1);
  if (moving_end == LINK_MOVE_FAR_END || separation >= 0.0f) rejoin_end(copy, next, true);
  if (moving_end == LINK_MOVE_NEAR_END || separation >= 0.0f) rejoin_end(copy, previous, false);
  link_bounding_box(link);
  return ONE_SHOT_COMMIT;
}

// Moves the node, the link or the item to the point in the entry record: the drag mode of the
// command is taken and applied once, from the entry's reference point to its point.
int apply_entered_point(int16_t command) {
  NodeContext& c = context();
  int16_t check = command;
  if (command == 803 && item_type(c.item) == ITEM_POLYGON) check = 811;
  const int16_t mode = static_cast<int16_t>(node_command_check(check, c.link_index, c.pick));
  if (mode < 0) return ONE_SHOT_CANCEL;
  const CoordEntry& e = g_coord.entry;
  NodeDrag& d = g_node_drag;
  d = NodeDrag{};
  d.mode = mode;
  d.start = e.reference;
  d.anchor = e.reference;
  d.move_delta = {e.current.x - e.reference.x, e.current.y - e.reference.y};
  g_hover.cursor_point = e.current;
  g_hover.cursor_delta = d.move_delta;
  if (apply_drag_mode(mode, e.current, e.current) != 0) return ONE_SHOT_CANCEL;
  finish_pending_propagation();
  return ONE_SHOT_COMMIT_AS_IS;
}

// A coordinate typed over a node (link false) or a link: where it goes is asked first.
int enter_and_apply(bool link) {
  NodeContext& c = context();
  g_edit.current_link = current();
  g_hover.point_selector = c.dragged;
  if (enter_reference_point(link ? 1 : 0) != 0) return ONE_SHOT_CANCEL;
  return apply_entered_point(link ? 803 : 802);
}

int one_shot_missing() {
  show_missing_command_notice();
  return ONE_SHOT_CANCEL;
}

constexpr char BREAK_BY_CONSTRUCTION_PROMPT[] =
    "\fBREAK at node.\x13 Identify the location to break this link.";

// A "Dual" symmetric polyline loses its line of symmetry before a break: the halves are no
// longer mirrored once the item is in two (the link index moves with its links).
void unmake_dual_for_break() {
  NodeContext& c = context();
  if (c.item == nullptr || !dual(c.item)) return;
  unmake_symmetric_polyline(c.item);
  c.link_index = std::max(0, c.link_index - 2);
  fill_node_context(&c, c.item, c.link_index, c.pick);
}

// The working copy broken at the current node: a closed item opens there, an open one leaves a
// second piece behind it in the working set (a first part of no links goes).
int break_at_current_node() {
  NodeContext& c = context();
  unmake_dual_for_break();
  DrawingItem* copy = c.item;
  if (copy == nullptr || item_type(copy) != ITEM_POLYLINE) return ONE_SHOT_CANCEL;
  // A curve run is redrawn whole after the break.
  if (current()->code <= LINK_BEZIER) xor_draw_working_set();
  const int node = c.pick == PICK_END_NODE ? c.link_index + 1 : c.link_index;
  DrawingItem* before = copy->prev;
  break_polyline_at_node(item_nodes(copy) + node, node);
  // The copy is gone when nothing of it was left before the break.
  DrawingItem* first = before != nullptr ? before->next : g_lists.current.first;
  if (first != copy) {
    g_edit.working_set = first;
    g_edit.edited_item = g_item_edit.edited_item = first;
    c.item = first;
    c.link_index = 0;
  }
  return ONE_SHOT_COMMIT_AS_IS;
}

// The break point is constructed on the link (a crossing, a projection, ...), becomes a node
// there, and the item breaks at it.
int break_by_construction() {
  unmake_dual_for_break();
  show_prompt(BREAK_BY_CONSTRUCTION_PROMPT);
  if (node_by_construction() < 0) return ONE_SHOT_CANCEL;
  context().pick = PICK_START_NODE;
  return break_at_current_node();
}

}  // namespace

int run_one_shot(int16_t mode) {
  switch (mode) {
    case -108: return set_node_kind_command(false);
    case -116: return set_node_kind_command(true);
    case -817: return make_start_command();
    case -818: return delete_node_command();
    case -819: return delete_current_link() < 0 ? ONE_SHOT_CANCEL : ONE_SHOT_COMMIT;
    case -863: {
      NodeContext& c = context();
      set_item_type(c.item, ITEM_POLYLINE);
      const int32_t at = c.dragged == NODE_POINT_NEXT ? c.link_index + 1 : c.link_index;
      set_item_node(c.item, at, g_hover.cursor_point);
      refresh_arc_angles(current());
      return ONE_SHOT_COMMIT_AS_IS;
    }
    case -877: return reverse_arc();
    case -878: return toggle_visible();
    case -896: return straighten_item(false);
    case -897: return straighten_item(true);
    case -898: return straighten_whole_item(false);
    case -899: return straighten_whole_item(true);
    case -900: return move_to_snap(false);
    case -901: return move_to_snap(true);
    case -903: {
      if (node_by_construction() < 0) return ONE_SHOT_CANCEL;
      refill(903, context().link_index, PICK_START_NODE);
      return ONE_SHOT_COMMIT;
    }
    case -904:
      if (divide_link_command() < 0) return ONE_SHOT_CANCEL;
      return ONE_SHOT_COMMIT_AS_IS;
    case -910: return thin_nodes();
    case -874: return make_parallel_command();
    case -875: return make_perpendicular_command();
    // Joining, breaking, offsets and the tangent command come with their own commands.
    case -869:
      return offset_current_link(context().offset_distance) == 0 ? ONE_SHOT_COMMIT_AS_IS
                                                                 : ONE_SHOT_CANCEL;
    case -805:
      return join_items_command() == KEY_ESC ? ONE_SHOT_CANCEL : ONE_SHOT_COMMIT_AS_IS;
    case -876: {
      const int selector = context().dragged == NODE_POINT_NEXT ? LINK_POINT_NEXT : LINK_POINT_NODE;
      return make_tangent_command(current(), selector) == 0 ? ONE_SHOT_COMMIT : ONE_SHOT_CANCEL;
    }
    case -809: return break_at_current_node();
    case -929: return break_by_construction();
    case -870: return one_shot_missing();
    case -906: return enter_and_apply(false);
    case -907: return enter_and_apply(true);
    case -56: return apply_entered_point(802);
    case -57: return apply_entered_point(803);
    case -58: return apply_entered_point(804);
    default: return ONE_SHOT_CANCEL;
  }
}
