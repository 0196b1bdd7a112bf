/*
 * Adds nodes to the drawing item being edited, working from the current link held in the shared
 * node context. An ellipse is resampled into a closed polyline, an arc is cut at equal angles
 * inside a gap opened in the node array, and other links are cut by repeated single insertions. A
 * successful cut leaves the context's link index on the last part.
 */
#include "commands/node_insertion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/join_items.h"
#include "commands/node_edit_session_internal.h"
#include "editor/edit_session.h"
#include "editor/point_picking.h"
#include "geometry/construct.h"
#include "geometry/geometry_settings.h"
#include "geometry/item_edit_state.h"
#include "geometry/link_moves.h"
#include "geometry/link_operations.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"

namespace {

// Ellipses divided by the job tolerance get at most this many points.
constexpr int ELLIPSE_MOST_POINTS = 3000;

using node_session::context;

double distance(const PointF& a, const PointF& b) {
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

}  // namespace

// On success the current link becomes the piece behind the new node, which lets divide_link call
// this repeatedly. On failure the index stays, though the item may already have become a plain
// polyline.
int insert_node_in_working_item(DrawingItem* item, const PointF& point) {
  NodeContext& c = context();
  if (item_type(item) != ITEM_POLYLINE) make_plain_polyline(item);
  if (insert_node_on_link(item, item_nodes(item) + c.link_index, &point) == nullptr) return -1;
  c.link_index += 1;
  return 0;
}

namespace {

// Samples the ellipse at n equal steps of its parameter, starting at the second node, and writes n
// + 1 records, the last closing on the first.
int divide_ellipse(DrawingItem* item, int n) {
  LinkRecord e = item_nodes(item)[0];
  const PointF second = item_nodes(item)[1].point;
  const double a = distance(e.centre, e.point);
  const double b = distance(e.centre, second);
  const double turn = point_angle(&e.centre, &second);
  if (n < 0) {
    const double tolerance = g_geometry_settings.tolerance > 0.0f
                                 ? g_geometry_settings.tolerance
                                 : 0.002;
    const double r = std::max(a, b);
    // A chord spanning this step strays from a circle of the larger radius by just the tolerance:
    // 1 - cos(step / 2) = tolerance / r. With r = 1 and tolerance 0.002 the step is about 0.1265,
    // giving 50 parts. The clamp keeps acos in its domain when the tolerance exceeds the diameter.
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - tolerance / std::max(r, 1e-9)));
    n = step > 0.0 ? static_cast<int>(std::ceil(ANGLE_TWO_PI / step)) : ELLIPSE_MOST_POINTS;
  }
  n = std::min(std::max(n, 3), ELLIPSE_MOST_POINTS);
  std::vector<PointF> points(static_cast<size_t>(n) + 1);
  const double ct = std::cos(turn);
  const double st = std::sin(turn);
  for (int i = 0; i <= n; ++i) {
    // The remainder sends i = n back to angle 0, so the closing point equals the first exactly,
    // without rounding.
    const double t = ANGLE_TWO_PI * (i % n) / n;
    // The second node lies on the turned x axis, the first node on the axis behind it.
    const double x = b * std::cos(t);
    const double y = a * std::sin(t);
    points[static_cast<size_t>(i)] = {static_cast<float>(e.centre.x + x * ct - y * st),
                                      static_cast<float>(e.centre.y + x * st + y * ct)};
  }
  GeometryBlock* block = item_block(item);
  if (grow_node_array(item, n - block->link_count) == nullptr && n != block->link_count) return -1;
  LinkRecord* r = item_nodes(item);
  for (int i = 0; i <= n; ++i) {
    r[i] = LinkRecord{};
    r[i].point = points[static_cast<size_t>(i)];
    r[i].z = e.z;
    r[i].node_flags = i == 0 ? static_cast<uint8_t>(NODE_FIRST | NODE_LOOSE)
                             : (i == n ? NODE_CLOSING : NODE_LOOSE);
    r[i].node_number = ++g_item_edit.node_counter;
  }
  for (int i = 0; i < n; ++i) link_bounding_box(&r[i]);
  set_item_type(item, ITEM_POLYLINE);
  context().link_index = n - 1;
  return 0;
}

int divide_arc(DrawingItem* item, int n) {
  NodeContext& c = context();
  const int32_t index = c.link_index;
  LinkRecord arc = item_nodes(item)[index];
  bool full = false;
  double sweep = arc.sweep;
  // A negative sweep stands for a whole circle.
  if (sweep < 0.0) {
    sweep = ANGLE_TWO_PI_F;
    full = true;
    arc.point = item_nodes(item)[index + 1].point;
  }
  const bool clockwise = (arc.link_flags & LINK_CLOCKWISE) != 0;
  double step = sweep / n;
  double angle = arc.start_angle;
  // A clockwise arc is travelled backwards from the far end of its stored sweep: start angle 0,
  // sweep 90 degrees and n = 3 put the new nodes at 60 and 30 degrees.
  if (clockwise) {
    angle = arc.start_angle + sweep;
    if (angle >= ANGLE_TWO_PI) angle -= ANGLE_TWO_PI;
    step = -step;
  }
  if (item_type(item) != ITEM_POLYLINE) make_plain_polyline(item);
  if (grow_node_array(item, n - 1) == nullptr) return -1;
  open_link_gap(item, index, n - 1);
  LinkRecord* r = item_nodes(item);
  if (full) {
    r[index].sweep = 0.0f;
    r[index].point = arc.point;
  }
  for (int k = 1; k < n; ++k) {
    LinkRecord& added = r[index + k];
    // The copy brings centre, radius and direction; the flags are then replaced so that a
    // first-node mark is not duplicated.
    added = r[index];
    added.node_flags = NODE_TANGENT;
    added.node_number = ++g_item_edit.node_counter;
    const double at = angle + step * k;
    added.point = {static_cast<float>(arc.centre.x + arc.code * std::cos(at)),
                   static_cast<float>(arc.centre.y + arc.code * std::sin(at))};
  }
  // Angles need both ends of a part, hence a second pass once the points are set.
  for (int k = 0; k < n; ++k) {
    r[index + k].sweep = 0.0f;
    arc_angles_from_points(&r[index + k]);
    link_bounding_box(&r[index + k]);
  }
  if (full) {
    r[0].node_flags = static_cast<uint8_t>(NODE_FIRST | NODE_LOOSE);
    r[item_link_count(item)].point = r[0].point;
  }
  c.link_index += n - 1;
  return 0;
}

}  // namespace

int divide_link(DrawingItem* item, int n) {
  NodeContext& c = context();
  // Tested before the part count, since a negative n is meaningful for an ellipse.
  if (item_type(item) == ITEM_ELLIPSE) return divide_ellipse(item, n);
  if (n < 2) return 0;
  LinkRecord* link = item_nodes(item) + c.link_index;
  if (code_is_arc(link->code)) return divide_arc(item, n);
  // Copies, because the insertions below can move the node array. Each point is a fraction of the
  // original link: from x = 0 to 9 with n = 3, nodes come at 3 and 6.
  const PointF start = link->point;
  const PointF end = link[1].point;
  for (int k = 1; k < n; ++k) {
    const PointF p = {static_cast<float>(start.x + (end.x - start.x) * k / static_cast<double>(n)),
                      static_cast<float>(start.y + (end.y - start.y) * k / static_cast<double>(n))};
    if (insert_node_in_working_item(item, p) != 0) return -1;
  }
  return 0;
}

int divide_link_command() {
  get_message(MSG_DIVIDE_LINK_PARTS);
  int16_t parts = 2;
  const int16_t result = message_box(8, 40, 34, message_text(), FIELD_SHORT, &parts, 4, nullptr,
                                     0, nullptr);
  if (result == KEY_ESC) return -1;
  if ((item_nodes(context().item)[0].node_flags & NODE_DUAL) != 0) xor_draw_working_set();
  if (divide_link(context().item, parts) >= 0) return 0;
  // Not a change of mind: the user is told why nothing was divided.
  get_message(MSG_ITEM_CANNOT_GROW);
  show_text_box(message_text(), TEXTBOX_PRESS_A_KEY);
  return DIVIDE_GROW_FAILED;
}

int node_by_construction() {
  NodeContext& c = context();
  LinkRecord* link = item_nodes(c.item) + c.link_index;
  int menu_context = 0;
  if (link->code > 0.0f) menu_context = 4;
  else if (link->code == LINK_FLEXIBLE_LINE || link->code == LINK_RIGID_LINE) menu_context = 5;
  else return -1;
  PointF p{};
  if (snap_via_menu(menu_context, &p) != 0) return -1;
  // The constructed point may lie beside the link; its foot becomes the node, and is refused when
  // it falls off the link.
  PointF foot = p;
  if (link_foot(link, &p, &foot) != FOOT_ON_LINK) return -1;
  return insert_node_in_working_item(c.item, foot);
}
