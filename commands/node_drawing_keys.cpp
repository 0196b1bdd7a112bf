// The keys of a polyline being drawn in the node editor: the link drawn so far ended, the next
// one changed to an arc, a spline, a flexible or rigid line, its joint made loose or tangent, and
// Esc taking the rubber-band link back.
#include "commands/node_command_check.h"
#include "commands/node_context_fill.h"
#include "commands/node_edit_session_internal.h"
#include "commands/node_propagation.h"
#include "editor/button_bindings.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/page_furniture.h"
#include "geometry/geometry2d.h"
#include "geometry/link_moves.h"
#include "geometry/link_operations.h"
#include "geometry/node_surgery.h"

namespace node_session {
namespace {

// A continued link shorter than this is not ended: two clicks on one spot make no link.
constexpr float SHORTEST_NEW_LINK = 1e-5f;

constexpr char SECOND_ARC_POINT[] = "the 2nd point on the arc";
constexpr char POINTS_WITH_MOUSE[] = "points with mouse";
// The step delay of the pointer's glide back to the previous node after Esc.
constexpr int ESC_GLIDE_DELAY = 500;

}  // namespace

// The link being drawn ends here; the dispatcher adds the next one at the end it names.
bool end_drawn_link() {
  NodeContext& c = context();
  LinkRecord* link = current_link();
  if (link_length(link) < SHORTEST_NEW_LINK) return false;
  const int32_t count = item_link_count(c.item);
  c.continue_index = c.link_index;
  if (c.link_index == count - 1 && !(c.link_index == 0 && c.pick == PICK_START_NODE)) ++c.continue_index;
  if (count == 1 && c.pick == PICK_END_NODE) c.continue_index = 1;
  g_edit.continue_node = c.continue_index;
  return true;
}

// The link being drawn starts again as an arc by three points: a flexible line for now, its
// second point taken by the next click.
void restart_arc(const char* notice) {
  LinkRecord* link = current_link();
  link->code = LINK_FLEXIBLE_LINE;
  link->sweep = 0.0f;
  link_bounding_box(link);
  button_commands_pop();
  button_commands_set(CMD_ARC_SECOND, CMD_SNAP_MENU, CMD_QUIT);
  show_notice(notice);
  show_corner_status("Drawing an arc");
  show_pick_prompt(SECOND_ARC_POINT);
}

namespace {

// The node between the drawn link and the old polyline.
LinkRecord* joint_node() {
  NodeContext& c = context();
  const int16_t mode = g_node_drag.mode;
  if ((mode == DRAG_START_NODE || mode == DRAG_ARC_SECOND_START) && c.next >= 0)
    return item_nodes(c.item) + c.next;
  if ((mode == DRAG_END_NODE || mode == DRAG_ARC_SECOND_END) && c.previous >= 0)
    return current_link();
  return nullptr;
}

void set_node_kind(LinkRecord* node, uint8_t kind) {
  node->node_flags = static_cast<uint8_t>((node->node_flags & ~(NODE_LOOSE | NODE_TANGENT)) | kind);
}

}  // namespace

// Keys A, B, F, R, L and T while a polyline is drawn.
void drawing_key(int key) {
  NodeContext& c = context();
  NodeDrag& d = g_node_drag;
  LinkRecord* link = current_link();
  xor_draw_working_set();
  switch (key) {
    case 'a':
      if (d.mode == DRAG_START_NODE || d.mode == DRAG_END_NODE)
        restart_arc("Changed to arc...");
      break;
    case 'b':
      if (d.mode == DRAG_START_NODE || d.mode == DRAG_END_NODE) {
        link->code = LINK_SPLINE;
        show_notice("Changed to B-Spline...");
        show_corner_status("Drawing a B-Spline");
        show_pick_prompt(POINTS_WITH_MOUSE);
      }
      break;
    case 'f':
    case 'r': {
      const int16_t was = d.mode;
      if (d.mode == DRAG_ARC_SECOND_START) d.mode = DRAG_START_NODE;
      if (d.mode == DRAG_ARC_SECOND_END) d.mode = DRAG_END_NODE;
      LinkRecord* node = joint_node();
      if (node == nullptr) {
        d.mode = was;
        break;
      }
      set_node_kind(node, NODE_LOOSE);
      link->code = key == 'f' ? LINK_FLEXIBLE_LINE : LINK_RIGID_LINE;
      link->sweep = 0.0f;
      link_bounding_box(link);
      button_commands_pop();
      button_commands_set(OP_ADD_NODE, CMD_SNAP_MENU, CMD_QUIT);
      show_notice(key == 'f' ? "Changed to Flexible line..." : "Changed to Rigid line ...");
      show_corner_status(key == 'f' ? "Draw Flexible line" : "Drawing Rigid line");
      show_pick_prompt(POINTS_WITH_MOUSE);
      break;
    }
    case 'l':
    case 't': {
      if (d.mode != DRAG_START_NODE && d.mode != DRAG_END_NODE) break;
      LinkRecord* node = joint_node();
      if (node == nullptr) break;
      set_node_kind(node, key == 'l' ? NODE_LOOSE : NODE_TANGENT);
      if (key == 'l' && code_is_arc(link->code)) {
        restart_arc("Node is now loose...");
        break;
      }
      show_notice(key == 'l' ? "Node is now loose..." : "Node is now tangent...");
      const int16_t left = bound_command(BUTTON_LEFT_BIT);
      if (left == CMD_ARC_SECOND || left == CMD_ARC_END) {
        button_commands_pop();
        if (key == 't') {
          d.radius_readout = true;
          button_commands_set(CMD_ARC_END, CMD_SNAP_MENU, CMD_QUIT);
        } else {
          link->code = LINK_FLEXIBLE_LINE;
          link->sweep = 0.0f;
          button_commands_set(CMD_ARC_SECOND, CMD_SNAP_MENU, CMD_QUIT);
        }
        show_pick_prompt(END_OF_ARC);
      }
      if (key == 't') refit_link_at_node(c.link_index);
      break;
    }
    default: break;
  }
  fill_node_context(&c, c.item, c.link_index, c.pick);
  xor_draw_working_set();
}

// Esc while drawing: the rubber-band link goes; with none left before it the drawing ends.
void escape_while_drawing() {
  NodeContext& c = context();
  NodeDrag& d = g_node_drag;
  const int32_t count = item_link_count(c.item);
  if ((c.drawing_mode & NODE_DRAWING_CONTINUE) != 0 && count <= c.drawing_link_count + 1) {
    xor_draw_working_set();
    if (d.mode == DRAG_START_NODE) delete_node(c.item, item_nodes(c.item), DELETE_NODE_REMOVE);
    else delete_node(c.item, current_link(), DELETE_NODE_CUT_OFF);
    xor_draw_working_set();
    d.finish = true;
    return;
  }
  const bool has_more = d.mode == DRAG_START_NODE ? c.next >= 0 : c.previous >= 0;
  if (!has_more) {
    d.cancel = true;
    return;
  }
  xor_draw_working_set();
  if (d.mode == DRAG_END_NODE) {
    c.link_index -= 1;
    shrink_node_array(c.item, 1);
  } else {
    shrink_node_array(c.item, -1);
  }
  fill_node_context(&c, c.item, c.link_index, c.pick);
  c.drawing_mode |= NODE_DRAWING_LINK_ERASED;
  // The pointer goes back to the node now being dragged.
  LinkRecord* link = current_link();
  const PointF dragged = d.mode == DRAG_END_NODE ? link[1].point : link->point;
  glide_to_world_point(dragged, ESC_GLIDE_DELAY);
  const LinkRecord* behind = d.mode == DRAG_END_NODE ? link : context_record(c, c.next);
  if (code_is_arc(link->code) && behind != nullptr &&
      (behind->node_flags & NODE_LOOSE) != 0)
    restart_arc("Changed to arc...");
  xor_draw_working_set();
}

}  // namespace node_session
