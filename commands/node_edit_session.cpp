// The node editor's session: what each command does with the hovered item on entry (delete it,
// offset it, break, separate or continue it, start a fillet or a drag), and the one end of every
// path, which commits the edit as one undo step or cancels it.
#include "commands/node_edit_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cam/machining_order.h"
#include "commands/fillet_node.h"
#include "commands/join_items.h"
#include "commands/node_command_check.h"
#include "commands/node_context_fill.h"
#include "commands/node_edit_session_internal.h"
#include "commands/node_fitting.h"
#include "commands/node_menu_choice.h"
#include "commands/node_one_shots.h"
#include "commands/node_propagation.h"
#include "commands/offset_command.h"
#include "editor/draw_style.h"
#include "editor/drawing_commands.h"
#include "editor/drawing_page_state.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/undo_store.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/item_edit_state.h"
#include "geometry/item_split.h"
#include "geometry/point_arrays.h"
#include "records/preferences.h"
#include "screen/pointer.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "text/text_numbering.h"
#include "ui/message_box.h"

NodeDrag g_node_drag;

void reset_node_drag() { g_node_drag = NodeDrag{}; }

namespace node_session {
namespace {

// Node-editor command ids the session reads.
constexpr int OP_CONTINUE_POLYLINE = 51;
constexpr int OP_DELETE_NODE = 818;
constexpr int OP_DELETE_LINK = 819;
constexpr int OP_DELETE_ITEM = 820;
constexpr int OP_SEPARATE = 866;
constexpr int OP_OFFSET_LINK = 869;
constexpr int OP_OFFSET_ITEM = 870;
constexpr int OP_CUT_LINK = 885;
constexpr int OP_ADD_NODE_AT_END = 905;
constexpr int OP_BREAK = 809;
constexpr int OP_BREAK_BY_CONSTRUCTION = 929;
constexpr int OP_NODE_MENU = 911;
// Ids of the fillet commands.
constexpr int16_t CMD_FILLET_DRAG = 833;
constexpr int16_t CMD_FILLET_VALUE = 867;

constexpr char PICK_PROMPT_FORMAT[] =
    "Pick %s, or type \vXY\x13 coordinates.\n\vS\x13: \vs\x13nap menu  "
    "\x0eHold CTRL or CTRL & SHIFT to restrict movement.\x13";
constexpr char FILLET_VALUE_REFUSED_TEXT[] = "Can't make a fillet with that value.";
// "Changed to ..." notices are drawn and left at once: a box that waited would drop the keys
// typed meanwhile.
constexpr uint32_t NOTICE_STYLE = TEXTBOX_CLOSE_AT_ONCE;

// The node number of a closed polyline's start node that a fillet moved away from its first or
// last link; -1 when none was moved. The start comes back when the session commits.
int32_t g_moved_start_number = -1;

void put_start_node_back(DrawingItem* item) {
  const int32_t number = g_moved_start_number;
  g_moved_start_number = -1;
  if (number < 0 || item == nullptr || item->extra.empty()) return;
  LinkRecord* r = item_nodes(item);
  const int32_t n = item_link_count(item);
  for (int32_t i = 1; i < n; ++i) {
    if (r[i].node_number == static_cast<int16_t>(number)) {
      rotate_to_start_node(item, r + i);
      return;
    }
  }
}

}  // namespace

void show_pick_prompt(const char* what) {
  char text[256];
  std::snprintf(text, sizeof(text), PICK_PROMPT_FORMAT, what);
  show_prompt(text);
}

void show_notice(const char* text) { show_text_box(text, NOTICE_STYLE); }

// Glides the pointer to a world point, kept inside the drawing area.
void glide_to_world_point(const PointF& p, int delay) {
  int x = 0;
  int y = 0;
  world_to_screen(p, &x, &y);
  const ViewState& v = g_view;
  x = std::clamp(x, 1, std::max(1, static_cast<int>(v.area_width) - 1));
  y = std::clamp(y + v.area_top, static_cast<int>(v.area_top) + 1,
                 std::max(static_cast<int>(v.area_top) + 1, static_cast<int>(v.area_bottom) - 1));
  glide_pointer(POINTER_GLIDE_SET_DELAY, delay);
  glide_pointer(x, y);
}

namespace {

// Ends the session without an edit session having been opened.
void leave_hover() {
  HoverState& h = g_hover;
  h.pick_kind = 0;
  h.pick_mode &= static_cast<uint16_t>(~0x50);
}

// Deletes the hovered item as one undo step.
int delete_whole_item(DrawingItem* item) {
  draw_item_in_colour(item, COLOUR_ERASE);
  if (g_hover.hover_item == item) g_hover.hover_item = nullptr;
  g_hover.hover_link = nullptr;
  undo_record_deleted(item);
  ++g_drawing_page.redraw_request;
  mark_job_changed();
  return 0;
}

bool deletes_whole_item(int op, DrawingItem* item) {
  if (op == OP_DELETE_ITEM) return true;
  if (op != OP_DELETE_NODE && op != OP_DELETE_LINK) return false;
  const uint8_t type = item_type(item);
  const int32_t count = item_link_count(item);
  return type == ITEM_TEXT || type == ITEM_TEXT_LIKE || type == ITEM_POINT ||
         (type == ITEM_POLYGON && count < 4) || count == 1;
}

bool working_set_is_machined() {
  for (DrawingItem* i = g_edit.working_set; i != nullptr; i = i->next) {
    if (i->extra.empty() || item_type(i) == 0) continue;
    if (item_block(i)->cam_kind != GEOMETRY_KIND_DRAWING_AID) return true;
  }
  return false;
}

// True when the session's one working copy is its one original, unchanged.
bool working_copy_unchanged() {
  DrawingItem* copy = g_edit.working_set;
  DrawingItem* original = first_original();
  return copy != nullptr && copy->next == nullptr && original != nullptr &&
         original->next == nullptr && items_store_alike(copy, original);
}

}  // namespace

// Ends the session: commit (the edit as one undo step) or cancel (the item as it was).
int end_session(bool commit) {
  NodeContext& c = context();
  const bool finished = commit;
  if (commit) {
    finish_pending_propagation();
    put_start_node_back(c.item);
    if (c.item != nullptr && !c.item->extra.empty())
      update_symmetry_after_edit(c.item, c.link_index);
    // An edit that ends with nothing changed (Esc right after a polyline was continued) keeps
    // nothing: the item stays in its place in the list, with no empty undo step.
    if (working_copy_unchanged()) commit = false;
  }
  g_edit.session_kept = commit ? 1 : 0;
  g_edit.kept_item = nullptr;
  if (commit) {
    xor_draw_working_set();
    edit_finish();
    DrawingItem* item = g_edit.working_set;
    int pieces = 0;
    for (DrawingItem* i = item; i != nullptr; i = i->next) ++pieces;
    // A break or a separation left more than the one item it edited: the pieces replace it.
    int originals = 0;
    for (DrawingItem* o = first_original(); o != nullptr; o = o->next) ++originals;
    if (pieces > 1) undo_record_replaced(pieces, 1);
    // A join left one item made of several: it replaces them all.
    else if (item != nullptr && originals > 1) undo_record_replaced_one();
    else if (item != nullptr && item_id(item) != 0) undo_push(UNDO_CHANGED);
    const bool machined = working_set_is_machined();
    edit_commit(EDIT_COMMIT_MOVE);
    if (pieces == 1) g_edit.kept_item = item;
    for (DrawingItem* i = g_edit.working_set; i != nullptr; i = i->next)
      draw_item_in_colour(i, item_layer(i));
    ++g_drawing_page.redraw_request;
    // An edited machining item keeps its place in the machining order and the text numbering.
    if (machined) {
      renumber_machining_order();
      renumber_text_items(1, 1);
    }
  } else {
    if (edit_session_open()) xor_draw_working_set();
  }
  edit_cancel();
  g_edit.working_set = nullptr;
  g_edit.current_link = nullptr;
  g_edit.edited_item = nullptr;
  g_moved_start_number = -1;
  c.session_flags &= NODE_SESSION_TYPED_FILLET;
  c.pending_forward = c.pending_backward = NODE_NO_RECORD;
  c.item = nullptr;
  leave_hover();
  show_message_area("");
  draw_button_legend(1);
  return finished ? 0 : -1;
}

namespace {

int cancel_with_notice() {
  show_missing_command_notice();
  return end_session(false);
}

// The edited item split into its links: the pieces become the working set and replace it as
// one undo step. Text and an item of one link are left as they were.
int separate_working_copy() {
  NodeContext& c = context();
  DrawingItem* copy = c.item;
  if (item_type(copy) > ITEM_LAST_GEOMETRY_TYPE || separate_links(copy) < 1)
    return end_session(false);
  g_edit.working_set = copy->next;
  g_edit.edited_item = g_item_edit.edited_item = nullptr;
  c.item = nullptr;
  delete_line(copy);
  return end_session(true);
}

// The working copy the session edits (the edit session's first working item).
void take_working_copy() {
  context().item = g_edit.working_set;
  g_edit.edited_item = g_edit.working_set;
  g_item_edit.edited_item = g_edit.working_set;
}

// The fillet commands: a picked node first gets a link for the arc; then by value the fillet
// is made (or, with radius 0, taken out) at once, by dragging it follows the pointer.
// At the first or last link or node of a closed polyline the fillet lacks a neighbour: the
// start node moves on (two records for the first link, one otherwise) so that the corner lies
// inside the records; the session puts it back when it commits. False when there is no room.
bool move_start_away_from_fillet() {
  NodeContext& c = context();
  DrawingItem* item = c.item;
  if (item == nullptr || item_type(item) != ITEM_POLYLINE || !item_is_closed(item)) return true;
  const int32_t n = item_link_count(item);
  const bool node = c.pick == PICK_START_NODE || c.pick == PICK_END_NODE;
  const int32_t at = node ? (c.pick == PICK_END_NODE ? c.link_index + 1 : c.link_index)
                          : c.link_index;
  int32_t steps = 0;
  if (node && (at == 0 || at == n)) steps = 1;
  else if (!node && at == 0) steps = 2;
  else if (!node && at == n - 1) steps = 1;
  if (steps == 0) return true;
  if (n < steps + 1) return false;
  LinkRecord* r = item_nodes(item);
  // A fresh number finds the start again whatever the fillet inserts before it.
  const int16_t number = ++g_item_edit.node_counter;
  const int16_t kept_number = r[0].node_number;
  r[0].node_number = number;
  if (rotate_to_start_node(item, r + steps) != 0) {
    r[0].node_number = kept_number;
    return false;
  }
  g_moved_start_number = number;
  if (node) {
    c.link_index = n - 1;
    c.pick = PICK_START_NODE;
  } else {
    c.link_index = n - 2;
  }
  fill_node_context(&c, item, c.link_index, c.pick);
  return true;
}

int fillet_entry(int op, int16_t mode) {
  NodeContext& c = context();
  const auto node_pick_kind = [](int16_t pick) {
    return pick == PICK_START_NODE || pick == PICK_END_NODE;
  };
  if ((c.session_flags & NODE_SESSION_FILLET_AT_NODE) != 0 || node_pick_kind(c.pick)) {
    if (insert_fillet_record() != 0) return end_session(false);
    mode = static_cast<int16_t>(node_command_check(static_cast<int16_t>(op), c.link_index, c.pick));
  }
  if (op == CMD_FILLET_VALUE) {
    if (mode == DRAG_NOT_POSSIBLE) return end_session(false);
    const int done = c.fillet_radius > 0.0f ? fillet_at_node_by_value() : remove_fillet();
    return end_session(done == 0);
  }
  if (!is_fillet_drag(mode)) return end_session(false);
  return drag_loop(op, mode);
}

}  // namespace

// A radius typed during a fillet drag: the fillet by value, which ends the drag when it fits.
void typed_fillet_radius(EventCode code) {
  NodeContext& c = context();
  float radius = 0.0f;
  if (read_typed_offset(code, &radius) != 0) return;
  const float dragged = c.fillet_radius;
  c.fillet_radius = radius;
  xor_draw_working_set();
  const int done = fillet_at_node_by_value();
  xor_draw_working_set();
  if (done != 0) {
    c.fillet_radius = dragged;
    if (done != FILLET_VALUE_TOO_LARGE) show_notice(FILLET_VALUE_REFUSED_TEXT);
    return;
  }
  c.session_flags = NODE_SESSION_TYPED_FILLET;
  g_node_drag.finish = true;
}

}  // namespace node_session

using namespace node_session;

int node_edit_session(int op_in) {
  int op = std::abs(op_in);
  NodeContext& c = context();
  HoverState& h = g_hover;
  // Paths that end without a session (a deleted item, an offset by value) keep nothing either.
  g_edit.kept_item = nullptr;
  DrawingItem* hovered = h.hover_item;
  if (hovered == nullptr || hovered->extra.empty()) {
    leave_hover();
    return -1;
  }
  c.item = hovered;
  c.link_index = h.link_index;
  c.pick = h.pick_kind;
  c.closed = static_cast<uint8_t>(item_nodes(hovered)[0].node_flags & NODE_KIND_MASK);
  c.drawing_mode &= static_cast<uint8_t>(~NODE_DRAWING_LINK_ERASED);
  c.continue_index = -1;
  g_edit.continue_node = -1;
  if (op == OP_CONTINUE_POLYLINE) {
    c.drawing_mode = NODE_DRAWING_CONTINUE;
    c.drawing_link_count = item_link_count(hovered);
  } else if (op != OP_ADD_NODE && op_in >= 0) {
    // A negated op comes from a drawing tool's first drag: the drawing goes on after it.
    c.drawing_mode = 0;
  }
  if (deletes_whole_item(op, hovered)) {
    leave_hover();
    return delete_whole_item(hovered);
  }
  // Offsets by value that make new items leave the item itself alone.
  if (op == OP_OFFSET_ITEM || (op == OP_OFFSET_LINK && g_offset.create_new_link)) {
    const float d = c.offset_distance;
    LinkRecord* link = h.hover_link != nullptr ? h.hover_link : item_nodes(hovered);
    leave_hover();
    if (op == OP_OFFSET_ITEM) return offset_item_by_value(hovered, d);
    return offset_new_links(hovered, link, d) > 0 ? 0 : -1;
  }
  if (edit_begin(hovered, 1) < 0) {
    leave_hover();
    return -1;
  }
  take_working_copy();
  if ((op == CMD_FILLET_DRAG || op == CMD_FILLET_VALUE) && !move_start_away_from_fillet())
    return end_session(false);
  int16_t mode = DRAG_NOT_POSSIBLE;
  if (op == OP_CONTINUE_POLYLINE) {
    const bool at_start = c.pick == PICK_START_NODE;
    if (extend_polyline_at_end(c.item, at_start ? 1 : 0, g_edit.session_tool) != 0) {
      get_message(MSG_ITEM_CANNOT_GROW);
      return end_session(false);
    }
    c.link_index = at_start ? 0 : item_link_count(c.item) - 1;
    c.pick = at_start ? PICK_START_NODE : PICK_END_NODE;
    const int added = at_start ? DRAG_START_NODE : DRAG_END_NODE;
    c.drawing_tool = g_edit.session_tool;
    op = OP_ADD_NODE;
    mode = static_cast<int16_t>(added);
    fill_node_context(&c, c.item, c.link_index, c.pick);
  } else if (op == OP_SEPARATE) {
    return separate_working_copy();
  } else if (op == OP_BREAK || op == OP_BREAK_BY_CONSTRUCTION) {
    // Any item breaks as a plain polyline; the break itself is the node editor's one-shot.
    if (item_type(c.item) != ITEM_POLYLINE)
      apply_node_menu_choice(c.item, c.link_index, NODE_MENU_PLAIN_POLYLINE);
  } else if (op == OP_CUT_LINK) {
    return cancel_with_notice();
  } else if (op == OP_ADD_NODE_AT_END) {
    apply_node_menu_choice(c.item, c.link_index, NODE_MENU_PLAIN_POLYLINE);
  }
  if (mode == DRAG_NOT_POSSIBLE && (op == OP_ADD_NODE || op == OP_ADD_NODE_AT_END)) {
    const int made = make_new_node(&op);
    if (made == -1) {
      get_message(MSG_ITEM_CANNOT_GROW);
      return end_session(false);
    }
    if (made == 1) return end_session(true);
    if (op == OP_ADD_NODE) {
      mode = static_cast<int16_t>(made);
      fill_node_context(&c, c.item, c.link_index, c.pick);
    }
  }
  if (mode == DRAG_NOT_POSSIBLE) {
    mode = static_cast<int16_t>(node_command_check(static_cast<int16_t>(op), c.link_index, c.pick));
    if (op == OP_NODE_MENU) {
      // The Change menu's choice is what the session changes.
      c.menu_cell = g_edit.change_choice;
      const int chosen = apply_node_menu_choice(c.item, c.link_index, c.menu_cell);
      if (chosen == 0) return end_session(true);
      if (chosen == NODE_MENU_UNCHANGED) return end_session(false);
      mode = static_cast<int16_t>(node_command_check(static_cast<int16_t>(-chosen), c.link_index,
                                                     c.pick));
    }
  }
  if (mode == DRAG_NOT_POSSIBLE) return end_session(false);
  if (is_fillet_drag(mode) || mode == CMD_FILLET_DRAG || mode == CMD_FILLET_VALUE)
    return fillet_entry(op, mode);
  if (mode < 0) {
    const int done = run_one_shot(mode);
    if (done < 0) return end_session(false);
    if (done == ONE_SHOT_COMMIT) {
      LinkRecord* link = current_link();
      rederive_arc(link);
      propagate_node_move();
    }
    return end_session(true);
  }
  if (mode == OP_NODE_MENU) return end_session(false);
  return drag_loop(op, mode);
}
