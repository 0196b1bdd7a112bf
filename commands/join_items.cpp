/*
 * Adds a zero-length link to either end of an open polyline and edits the layer range used by
 * several commands. The extension grows the node array, fills in the new link and its free node,
 * then points the hover state there. The range helpers copy a remembered pair into one shared
 * range, let form rows edit it, and copy it back in ascending order.
 */
#include "commands/join_items.h"

#include <algorithm>

#include "commands/command_state.h"
#include "editor/hover_state.h"

#include "geometry/item_edit_state.h"
#include "store/line_list.h"
#include "ui/dialog_form.h"
#include "ui/layer_list.h"

int extend_polyline_at_end(DrawingItem* item, int at_start, int16_t tool) {
  if (item == nullptr || item_block(item) == nullptr || item_link_count(item) < 1) return -1;
  LinkRecord* first = item_nodes(item);
  // A closed polyline has no free end; a symmetric one's first links carry its symmetry line,
  // and the join it stands for refuses it.
  if (item_is_closed(item) || (first[0].node_flags & NODE_SYMMETRY_MASK) != 0) return -1;
  const int32_t count = item_link_count(item);
  // The polyline grows in place, so it keeps its ID, layer and machining data.
  if (grow_node_array(item, at_start != 0 ? -1 : 1) == nullptr) return -1;
  LinkRecord* r = item_nodes(item);
  // With three links, nodes 0 to 3: growing at the end makes old node 3 start the new link and
  // node 4 close it; growing at the start puts the new link at 0 and the old start at 1.
  LinkRecord* added = at_start != 0 ? &r[0] : &r[count];
  const LinkRecord& from = at_start != 0 ? r[1] : r[count];
  if (at_start != 0) {
    added->point = from.point;
    added->z = from.z;
    added->node_flags = NODE_FIRST;
    added->link_flags = 0;
    r[1].node_flags = NODE_LOOSE;
    added->node_number = ++g_item_edit.node_counter;
  } else {
    r[count + 1] = LinkRecord{};
    r[count + 1].point = from.point;
    r[count + 1].z = from.z;
    r[count + 1].node_flags = NODE_CLOSING;
    r[count + 1].node_number = ++g_item_edit.node_counter;
    r[count].node_flags = NODE_LOOSE;
  }
  added->code = tool == TOOL_SPLINE ? LINK_SPLINE : LINK_FLEXIBLE_LINE;
  added->sweep = 0.0f;
  added->start_angle = 0.0f;
  added->centre = PointF{};
  // An arc drawn on from the polyline leaves it smoothly.
  if (tool == TOOL_ARC || tool == TOOL_SPLINE) {
    // The joint is the old end node, now interior; only its kind bits change.
    LinkRecord* joint = at_start != 0 ? &r[1] : &r[count];
    joint->node_flags = static_cast<uint8_t>((joint->node_flags & ~NODE_KIND_MASK) | NODE_TANGENT);
  }
  link_bounding_box(added);
  item_bounding_boxes(item);
  // The pointer is on the new link's free node.
  HoverState& h = g_hover;
  h.hover_item = item;
  h.link_index = at_start != 0 ? 0 : count;
  h.hover_link = item_nodes(item) + h.link_index;
  h.pick_kind = at_start != 0 ? PICK_START_NODE : PICK_END_NODE;
  // A link's record holds its starting node, so the free node is the link's own at the start but
  // the following one at the end.
  h.point_selector = at_start != 0 ? PICK_POINT_NODE : PICK_POINT_NEXT;
  return 0;
}

EventCode edit_layer_byte_field(uint8_t* layer, bool any_layer) {
  if (any_layer) {
    const EventCode code = read_window_event(3);
    if (code == KEY_DEL) {
      *layer = 255;
      return static_cast<EventCode>(-KEY_DEL);
    }
    // Any other key goes back to the front of the queue, so the layer field below reads it first.
    push_input_code_front(code);
  }
  uint8_t record[LAYER_FIELD_OFFSET + 1] = {};
  record[LAYER_FIELD_OFFSET] = *layer;
  const EventCode result = edit_layer_field(record);
  *layer = record[LAYER_FIELD_OFFSET];
  return result;
}

// Replaces whatever bounds the JOIN ITEMS panel last set.
void load_layer_range() {
  g_layer_range.first = g_command_start.join_first_layer;
  g_layer_range.last = g_command_start.join_last_layer;
}

void store_layer_range() {
  // Typed bounds 12 and 5 are remembered as 5 and 12; the shared range keeps the typed order.
  const LayerRange& range = g_layer_range;
  g_command_start.join_first_layer = std::min(range.first, range.last);
  g_command_start.join_last_layer = std::max(range.first, range.last);
}

// For other rows *out stays untouched and the caller handles the row itself.
bool edit_layer_range_row(int row, EventCode* out) {
  LayerRange& range = g_layer_range;
  if (row == LAYER_RANGE_FIRST_ROW) *out = edit_layer_byte_field(&range.first, false);
  else if (row == LAYER_RANGE_LAST_ROW) *out = edit_layer_byte_field(&range.last, false);
  else return false;
  return true;
}

void show_layer_range_rows() {
  show_layer_name_field(g_layer_range.first);
  show_layer_name_field(g_layer_range.last);
}
