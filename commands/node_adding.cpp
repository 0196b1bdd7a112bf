// A new node put into the edited item: in front of the first link, after the last, into a
// polygon as one more side, or onto a link; and the short wait that tells whether the user drags
// it or leaves it where it was put.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "commands/node_command_check.h"
#include "commands/node_edit_session_internal.h"
#include "commands/symmetric_polyline.h"
#include "editor/draw_style.h"
#include "editor/edit_session.h"
#include "editor/editor_page.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "geometry/geometry2d.h"
#include "geometry/item_edit_state.h"
#include "geometry/link_operations.h"
#include "geometry/node_surgery.h"
#include "geometry/symmetric_nodes.h"
#include "platform/window.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"

namespace node_session {
namespace {

constexpr int OP_MOVE_NODE = 802;
// The drag waits this many timer ticks before a new node is dragged.
constexpr int DRAG_WAIT_TICKS = 8;

// A repaint read during the wait: the page is drawn anew with the texts it showed, and the
// working copies, which the page drew as items, as the session shows them (taken off in the
// paper's colour, drawn with the XOR pen).
void redraw_under_wait(const PageTexts& texts) {
  redraw_page_under_command();
  draw_working_set(COLOUR_ERASE);
  show_page_texts(texts);
  xor_draw_working_set();
}

// Waits whether the user drags the new node: true to drag, false to end with it where it is.
// The keys typed during the wait are for what follows it (the drag, or the page once the node
// stays): the wait reads past them and they stay pending, in their order.
bool user_drags_new_node() {
  if ((g_events.modifiers & (MODIFIER_SHIFT | MODIFIER_CTRL | MODIFIER_ALT)) != 0) return false;
  // Motion counts from where the pointer was last read.
  const int x0 = g_pointer.reference_x;
  const int y0 = g_pointer.reference_y;
  const int limit = 2 * (g_display.current.cell_width > 0 ? g_display.current.cell_width : 8);
  const PageTexts texts = page_texts_standing();
  for (int ticks = 0; ticks < DRAG_WAIT_TICKS;) {
    const EventCode code = wait_input_code_past_keys();
    if (g_form.redraw_level != 0 || code == EVENT_REDRAW) redraw_under_wait(texts);
    if (code == EVENT_TICK) {
      ++ticks;
    } else if (code == EVENT_LEFT_DOWN) {
      return false;
    } else if (code == EVENT_POINTER_MOVE) {
      int x = 0;
      int y = 0;
      cursor_get_position(&x, &y);
      if (std::abs(x - x0) + std::abs(y - y0) > limit) {
        push_input_code_front(EVENT_POINTER_MOVE);
        return true;
      }
    } else if (code == EVENT_QUIT) {
      push_input_code(EVENT_QUIT);
      return false;
    }
  }
  return true;
}

// A new first node in front of the first link: one link is added at the front.
int add_node_at_start() {
  NodeContext& c = context();
  DrawingItem* item = c.item;
  LinkRecord* old_first = item_nodes(item);
  const bool spline = old_first->code == LINK_SPLINE;
  const bool ccw_arc = code_is_arc(old_first->code) && old_first->sweep > 0.0f &&
                       (old_first->link_flags & LINK_CLOCKWISE) == 0;
  if (grow_node_array(item, -1) == nullptr) return -1;
  LinkRecord* r = item_nodes(item);
  r[0].point = r[1].point;
  r[0].z = r[1].z;
  r[0].node_flags = NODE_FIRST;
  r[0].node_number = ++g_item_edit.node_counter;
  r[0].code = spline ? LINK_SPLINE : LINK_FLEXIBLE_LINE;
  r[1].node_flags = spline || ccw_arc ? NODE_TANGENT : NODE_LOOSE;
  link_bounding_box(&r[0]);
  c.link_index = 0;
  c.pick = PICK_START_NODE;
  return DRAG_START_NODE;
}

// A new last node after the last link: one link is added at the end.
int add_node_at_end() {
  NodeContext& c = context();
  DrawingItem* item = c.item;
  const int32_t count = item_link_count(item);
  const LinkRecord last = item_nodes(item)[count - 1];
  if (grow_node_array(item, 1) == nullptr) return -1;
  LinkRecord* r = item_nodes(item);
  LinkRecord* added = &r[count];
  added->code = LINK_FLEXIBLE_LINE;
  added->sweep = 0.0f;
  if (last.code == LINK_SPLINE) {
    added->node_flags = NODE_TANGENT;
    added->code = LINK_SPLINE;
  } else if (code_is_arc(last.code) && last.sweep > 0.0f) {
    added->node_flags = NODE_TANGENT;
  } else {
    added->node_flags = NODE_LOOSE;
  }
  added->link_flags &= static_cast<uint8_t>(~LINK_JUMP);
  r[count + 1].point = added->point;
  r[count + 1].z = added->z;
  r[count + 1].node_number = ++g_item_edit.node_counter;
  link_bounding_box(added);
  c.link_index = count;
  c.pick = PICK_END_NODE;
  return DRAG_END_NODE;
}

}  // namespace

// The entry steps that make a new node. The new drag mode, -1 when the item could not grow,
// or 1 when the node stays where it was put and the edit ends.
int make_new_node(int* op) {
  NodeContext& c = context();
  DrawingItem* item = c.item;
  xor_draw_working_set();
  int mode = -2;
  const int32_t count = item_link_count(item);
  if (item_type(item) == ITEM_POLYGON) {
    if (grow_node_array(item, 1) == nullptr) return -1;
    LinkRecord* r = item_nodes(item);
    r[count].node_flags = NODE_LOOSE;
    r[count].code = r[0].code;
    r[count + 1].node_number = ++g_item_edit.node_counter;
    const PointF centre = r[0].centre;
    place_polygon_nodes(r, r, static_cast<float>(std::hypot(r[0].point.x - centre.x,
                                                            r[0].point.y - centre.y)),
                        point_angle(&centre, &r[0].point), count + 1);
    for (int32_t i = 0; i <= count; ++i) link_bounding_box(&r[i]);
    c.link_index = 0;
    c.pick = PICK_START_NODE;
    mode = DRAG_POLYGON_NODE;
  } else if (c.pick == PICK_START_NODE && c.link_index == 0 && c.closed == 0) {
    mode = add_node_at_start();
  } else if (c.pick == PICK_END_NODE && c.link_index == count - 1 && c.closed == 0) {
    mode = add_node_at_end();
  } else {
    // A "Dual" polyline takes a node into each half: room for the mirrored one first.
    if ((item_nodes(item)[0].node_flags & NODE_DUAL) != 0) {
      const int moved = add_symmetric_node_slot(item, c.link_index);
      if (moved < 0) return -1;
      c.link_index += moved;
    }
    LinkRecord* link = item_nodes(item) + c.link_index;
    const PointF at = g_hover.raw_cursor_point;
    if (insert_node_on_link(item, link, &at) == nullptr) return -1;
    c.link_index += 1;
    c.pick = PICK_START_NODE;
    *op = OP_MOVE_NODE;
  }
  xor_draw_working_set();
  if (mode == -1) return -1;
  if (mode == DRAG_START_NODE || mode == DRAG_END_NODE) {
    *op = OP_ADD_NODE;
    return mode;
  }
  if (!user_drags_new_node()) return 1;
  return mode;
}

}  // namespace node_session
