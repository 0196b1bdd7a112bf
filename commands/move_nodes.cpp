/*
 * Changes coordinates in the open edit session's working copies, either of the marked nodes alone
 * or of the whole set. Node moves go through apply_move, which places the marked nodes, then
 * solves the links that join them to unmarked ones, then restores symmetry; whole-set moves
 * translate the copies by the pointer's motion. The two dragging loops turn each event into a
 * command, work out a point from it, and bracket each change with two XOR drawings, the first
 * taking the old picture off and the second putting the new one on. Button bindings and the hover
 * pick mode are set on entry to a loop and given back on exit.
 */
#include "commands/move_nodes.h"

#include <cstring>
#include <vector>

#include "commands/node_command_check.h"
#include "commands/node_edit_session.h"
#include "commands/node_fitting.h"
#include "commands/node_propagation.h"
#include "editor/button_bindings.h"
#include "editor/coord_entry.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/object_snaps.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "editor/undo_store.h"
#include "geometry/node_surgery.h"
#include "job/image_record.h"
#include "screen/pointer.h"
#include "store/message_ids.h"

MoveState g_move;

namespace {

// Values bound to the mouse buttons during a drag; press_command returns them, so the loops test
// buttons and keys in the same way.
constexpr int16_t COMMAND_FINISHED = 888;
constexpr int16_t COMMAND_SNAP_MENU = 890;
constexpr EventCode KEY_SNAP = 's';
constexpr EventCode KEY_F8 = 322;
constexpr int DRAG_POINTER_SHAPE = 17;
constexpr int PLACE_ENTRY_FLAGS = 0x401;
constexpr int DRAG_ENTRY_FLAGS = 1;
// Characters that open the typed entry during a node drag; 's' is not among them, so it stays free
// for the snap menu.
constexpr char DRAG_TYPED_CHARS[] = "udlf*+,-.0123456789<=>";
constexpr char START_PROMPT[] =
    "Pick the starting point for the move, or type XY coordinates.\nS: snap menu";
constexpr char DESTINATION_PROMPT[] =
    "Pick the destination point, or type XY coordinates.\nS: snap menu  Hold CTRL or CTRL & "
    "SHIFT to restrict movement.";

// A node's mark lies in the link flags of the record that holds it, so the last node has one too,
// in the record after the last link.
bool marked(const LinkRecord& r) { return (r.link_flags & LINK_NODE_MARKED) != 0; }

// The original a working copy was made from: the originals list runs in the working set's order.
DrawingItem* original_of(int position) {
  // Position 2 takes two steps along the list; null comes back when the list is shorter than that.
  DrawingItem* original = first_original();
  for (int i = 0; i < position && original != nullptr; ++i) original = original->next;
  return original;
}

// Sets one marked node by the mode from its own point before the command.
void place_node(PointF* node, PointF own, PointF value, int mode) {
  // The distances come from the shared coordinate entry, not from a parameter. With own (10, 20),
  // value (40, 50) and a typed X of 5, NODE_MOVE_X_BY_DISTANCE gives (15, 50) and NODE_MOVE_KEEP_X
  // gives (10, 50).
  const PointF typed = g_coord.entry.offset;
  switch (mode) {
    case NODE_MOVE_KEEP_X: *node = {own.x, value.y}; break;
    case NODE_MOVE_KEEP_Y: *node = {value.x, own.y}; break;
    case NODE_MOVE_X_BY_DISTANCE: *node = {own.x + typed.x, value.y}; break;
    case NODE_MOVE_Y_BY_DISTANCE: *node = {value.x, own.y + typed.y}; break;
    default: *node = value; break;
  }
}

// First pass: the marked nodes themselves. An arc whose two ends both move by one vector moves
// with them whole, its centre included.
void move_marked_of_item(DrawingItem* item, const DrawingItem* original, PointF value, int mode) {
  const int32_t n = item_link_count(item);
  // Own coordinates are read from the original because a drag calls this repeatedly: taken from
  // the copy, a typed distance would be added again each time. When the link counts differ the
  // indexes no longer match, and the copy's own points are used.
  const LinkRecord* own = original != nullptr && !original->extra.empty() &&
                                  item_link_count(original) == n
                              ? item_nodes(original)
                              : nullptr;
  // An item of n links has n + 1 nodes, so the loop includes n; reads of record i + 1 are guarded
  // by i < n.
  for (int32_t i = 0; i <= n; ++i) {
    LinkRecord* r = item_nodes(item);
    if (!marked(r[i])) continue;
    if (mode == NODE_MOVE_BY_VECTOR) {
      r[i].point.x += value.x;
      r[i].point.y += value.y;
      // The centre belongs to the link that starts at node i, so it is moved once, at the arc's
      // start node, and not again at its end.
      if (i < n && code_is_arc(r[i].code) && marked(r[i + 1])) {
        r[i].centre.x += value.x;
        r[i].centre.y += value.y;
      }
    } else {
      place_node(&r[i].point, own != nullptr ? own[i].point : r[i].point, value, mode);
      // The arc ending at node i is link i - 1. Its start node was handled one turn earlier, so
      // both ends are in place when the arc is derived again.
      if (i > 0 && code_is_arc(r[i - 1].code)) rederive_arc(&r[i - 1]);
    }
  }
}

// Second pass: every marked node next to an unmarked one is solved as if it had been dragged
// alone, so the links that join it to the still nodes follow their kinds.
void resolve_neighbours(DrawingItem* item) {
  if (item_type(item) != ITEM_POLYLINE) return;
  const int32_t n = item_link_count(item);
  // The solvers work on the session's current item, so each polyline is made current in turn and
  // the caller's item is put back at the end.
  NodeContext& c = g_edit.node;
  DrawingItem* const saved_item = c.item;
  DrawingItem* const saved_edited = g_edit.edited_item;
  for (int32_t i = 0; i <= n; ++i) {
    // Records are found again each time: a solver may have grown the array.
    const LinkRecord* r = item_nodes(item);
    if (!marked(r[i])) continue;
    // Only the edges of a marked run need solving: with nodes 1, 2 and 3 marked out of 0 to 4,
    // nodes 1 and 3 are solved and node 2 is skipped.
    const bool loose_next = i < n && !marked(r[i + 1]);
    const bool loose_previous = i > 0 && !marked(r[i - 1]);
    if (!loose_next && !loose_previous) continue;
    c.item = item;
    g_edit.edited_item = item;
    // The last node starts no link, so it is addressed as the end of the link before it: with 5
    // links, node 5 is the end node of link 4.
    const int32_t link = i < n ? i : n - 1;
    const int16_t pick = i < n ? PICK_START_NODE : PICK_END_NODE;
    // When the check refuses the move, the node stays where the first pass put it and its links
    // are not solved.
    if (node_command_check(802, link, pick) < 0) continue;
    if (i == 0) refit_after_start_move();
    else if (i == n) refit_after_end_move();
    else propagate_node_move();
    finish_pending_propagation();
  }
  c.item = saved_item;
  g_edit.edited_item = saved_edited;
}

// Changes the selected flag and keeps the other flags. Switching on sets it on every copy, whether
// or not the copy had it before.
void set_working_active(bool active) {
  for (DrawingItem* item = g_edit.working_set; item != nullptr; item = item->next) {
    uint8_t flags = item_flags(item);
    if (active) flags |= ITEM_FLAG_SELECTED;
    else flags &= static_cast<uint8_t>(~ITEM_FLAG_SELECTED);
    set_item_flags(item, flags);
  }
}

// The point a pointer move gives: the hovered node, else the pick point, kept to the axis lock.
PointF pointer_point(PointF lock, PointF anchor, bool nodes_only) {
  const HoverState& h = g_hover;
  PointF p = h.cursor_point;
  const bool on_node = h.pick_kind == PICK_START_NODE || h.pick_kind == PICK_END_NODE ||
                       h.pick_kind == PICK_CENTRE;
  // A marked node under the pointer is one being dragged: it cannot be its own target.
  const LinkRecord* node = h.hover_link == nullptr ? nullptr
                           : h.pick_kind == PICK_END_NODE ? h.hover_link + 1
                                                          : h.hover_link;
  const bool dragged = node != nullptr && h.pick_kind != PICK_CENTRE && marked(*node);
  // With nodes_only, just a node or centre that is not being dragged replaces the cursor point;
  // without it, whatever hover_point gives is taken. A dragged node falls back to the cursor point
  // in both cases.
  if ((on_node && !dragged) || (!nodes_only && !dragged)) hover_point(&p);
  return constrain_point(p, lock, anchor);
}

// The entry line for a typed destination from the reference; true with the point.
bool typed_destination(EventCode first, PointF reference, int flags, PointF* out) {
  // The character that opened the entry goes back to the front of the queue, so the entry line
  // reads it as the first one typed.
  push_input_code_front(first);
  CoordEntry& e = g_coord.entry;
  zero_coord_entry(&e);
  e.text[0] = '\0';
  e.reference = reference;
  e.current = reference;
  for (;;) {
    const int r = coordinate_entry_line(&e, flags, ENTRY_KIND_POINT, ENTRY_PROMPT_FINAL_POINT);
    // Results 1 to 4 give a point, zero or less abandons the entry and lets the caller's drag go
    // on, and a higher result runs the line again.
    if (r >= 1 && r <= 4) {
      *out = e.current;
      return true;
    }
    if (r <= 0) return false;
  }
}

bool same_point(PointF a, PointF b) { return a.x == b.x && a.y == b.y; }

}  // namespace

int16_t press_command(EventCode code) {
  if (code == EVENT_LEFT_DOWN || code == EVENT_MIDDLE_DOWN || code == EVENT_RIGHT_DOWN)
    return bound_command_of_press(static_cast<int16_t>(code));
  return static_cast<int16_t>(code);
}

bool carry_working_set(PointF* carried) {
  // The carried point moves by the same delta as the copies, so later distances measured from it
  // stay right.
  const PointF d = g_hover.cursor_delta;
  if (d.x == 0.0f && d.y == 0.0f) return false;
  xor_draw_working_set();
  translate_working_set(d);
  carried->x += d.x;
  carried->y += d.y;
  xor_draw_working_set();
  return true;
}

void apply_move(PointF value, int mode) {
  // The position advances for skipped items too; otherwise later copies would be paired with the
  // wrong originals.
  int position = 0;
  for (DrawingItem* item = g_edit.working_set; item != nullptr; item = item->next, ++position) {
    if (item->extra.empty() || item_type(item) == 0) continue;
    move_marked_of_item(item, original_of(position), value, mode);
  }
  for (DrawingItem* item = g_edit.working_set; item != nullptr; item = item->next) {
    if (item->extra.empty() || item_type(item) == 0) continue;
    resolve_neighbours(item);
  }
  // Symmetry comes last, since it has to work from nodes that the second pass has already solved.
  enforce_working_set_symmetry();
}

// The session stays open afterwards; move_marked_nodes_by_value closes it with edit_cancel.
void commit_moved_working_set() {
  edit_finish();
  undo_push(UNDO_CHANGED);
  edit_commit(EDIT_COMMIT_MOVE);
  for (DrawingItem* item = g_edit.working_set; item != nullptr; item = item->next)
    draw_item_in_colour(item, item_layer(item));
  ++g_drawing_page.redraw_request;
}

int move_marked_nodes_by_value(int mode) {
  const CoordEntry& e = g_coord.entry;
  const PointF value = mode == NODE_MOVE_BY_VECTOR ? e.offset : e.current;
  // A zero vector returns before a session is opened, so no empty undo step is made.
  if (mode == NODE_MOVE_BY_VECTOR && value.x == 0.0f && value.y == 0.0f) return -1;
  g_edit.selection_mask = ITEM_FLAG_HAS_MARKED_NODES;
  if (edit_begin(nullptr, 1) < 0) {
    // A failed begin can still leave a session open, which must be closed here.
    if (edit_session_open()) edit_cancel();
    return -1;
  }
  // This XOR drawing has no partner: the commit draws the moved copies in their layer colours
  // instead.
  xor_draw_working_set();
  apply_move(value, mode);
  commit_moved_working_set();
  edit_cancel();
  g_hover.hover_item = nullptr;
  g_hover.pick_kind = 0;
  return 0;
}

int drag_marked_nodes(PointF start, int mode) {
  HoverState& h = g_hover;
  const uint16_t saved_mode = h.pick_mode;
  // In a vector drag start advances with each move, while entry_start stays put as the anchor of
  // the axis lock and the reference for typed values.
  const PointF entry_start = start;
  show_prompt(DESTINATION_PROMPT);
  h.pick_mode = PICK_MODE_NODES;
  g_point_picking.snap_context = SNAP_CONTEXT_DEFAULT;
  button_commands_set(COMMAND_FINISHED, COMMAND_SNAP_MENU, COMMAND_SNAP_MENU);
  set_pointer_shape(DRAG_POINTER_SHAPE);
  bool whole = false;
  EventCode ending = KEY_ESC;
  for (;;) {
    const EventCode code = next_entry_event(-1);
    const int16_t command = press_command(code);
    PointF p{};
    bool have = false;
    bool last = false;
    if (code == EVENT_QUIT) {
      push_input_code(EVENT_QUIT);  // the window is closing: the move is let go
      break;
    }
    if (command == KEY_ENTER || command == KEY_ESC || command == COMMAND_FINISHED) {
      ending = command;
      break;
    }
    if (command == KEY_SNAP || command == COMMAND_SNAP_MENU) {
      if (snap_via_menu(SNAP_CONTEXT_DEFAULT, &p) != 0) continue;
      have = last = true;
    } else if (command == KEY_F8) {
      cycle_axis_lock(1);
      continue;
    } else if (command == 804) {
      // From here on pointer motion carries the whole working set, and nothing in the loop
      // switches back; start is carried along, so a later snapped or typed point is measured from
      // the right place.
      whole = true;
      continue;
    } else if (command == EVENT_POINTER_MOVE) {
      if (whole) {
        carry_working_set(&start);
        continue;
      }
      p = pointer_point(start, entry_start, true);
      have = true;
    } else if (code > 0 && code < 128 && std::strchr(DRAG_TYPED_CHARS, static_cast<int>(code)) != nullptr) {
      if (!typed_destination(code, entry_start, DRAG_ENTRY_FLAGS, &p)) continue;
      have = last = true;
    } else {
      continue;
    }
    if (!have) continue;
    g_point_picking.picked_point = p;
    if (mode == NODE_MOVE_BY_VECTOR) {
      // Each vector is measured from the last point reached: from (10, 10), points (13, 10) and
      // (15, 12) give (3, 0) and (2, 2), together (5, 2).
      const PointF d{p.x - start.x, p.y - start.y};
      if (d.x != 0.0f || d.y != 0.0f) {
        xor_draw_working_set();
        apply_move(d, NODE_MOVE_BY_VECTOR);
        start = p;
        xor_draw_working_set();
      }
    } else if (p.x != 0.0f || p.y != 0.0f) {
      xor_draw_working_set();
      // The axis lock picks the mode here: 0 places on the point, 1 keeps each node's X, 2 keeps
      // its Y. The mode passed in only leads to this branch.
      apply_move(p, g_furniture.axis_lock & 3);
      xor_draw_working_set();
    }
    if (last) {
      ending = code;
      break;
    }
  }
  button_commands_pop();
  h.pick_mode = saved_mode;
  return ending;
}

int drag_to_destination(PointF reference) {
  HoverState& h = g_hover;
  const uint16_t saved_mode = h.pick_mode;
  const PointF entry_reference = reference;
  set_working_active(false);
  h.pick_mode = PICK_MODE_NODES;
  g_point_picking.snap_context = SNAP_CONTEXT_DEFAULT;
  button_commands_set(COMMAND_FINISHED, COMMAND_SNAP_MENU, COMMAND_SNAP_MENU);
  int result = PLACE_DONE;
  g_move.last_event = 0;
  for (;;) {
    const EventCode code = next_entry_event(-1);
    const int16_t command = press_command(code);
    PointF p{};
    bool last = false;
    // Enter accepts the set where the last pointer move left it, so the result stays PLACE_DONE
    // without a new point.
    if (command == KEY_ENTER || command == COMMAND_FINISHED) {
      g_move.last_event = command;
      break;
    }
    if (command == KEY_ESC || code == EVENT_QUIT) {
      // A closing window lets the placing go as Esc does, and closes after it.
      if (code == EVENT_QUIT) push_input_code(EVENT_QUIT);
      // A cancelled placing takes the picture off, but the copies stay translated; an accepted one
      // leaves the picture on the screen.
      xor_draw_working_set();
      g_move.last_event = KEY_ESC;
      result = PLACE_CANCELLED;
      break;
    }
    if (command == KEY_SNAP || command == COMMAND_SNAP_MENU) {
      if (snap_via_menu(SNAP_CONTEXT_DEFAULT, &p) != 0) continue;
      last = true;
    } else if (command == EVENT_POINTER_MOVE) {
      p = pointer_point(reference, entry_reference, false);
    } else if (starts_typed_value(code)) {
      if (!typed_destination(code, entry_reference, PLACE_ENTRY_FLAGS, &p)) continue;
      last = true;
    } else {
      continue;
    }
    const PointF d{p.x - reference.x, p.y - reference.y};
    if (!same_point(p, reference)) {
      xor_draw_working_set();
      translate_working_set(d);
      reference = p;
      relayout_session_texts();
      // The image origin shifts by the same step as its frame; cancelling does not undo that here,
      // and move_image_frame puts the saved origin back.
      if (g_move.moving_image != 0) {
        g_image_record.origin_x += d.x;
        g_image_record.origin_y += d.y;
        ++g_drawing_page.redraw_request;
      }
      xor_draw_working_set();
    }
    if (last) {
      g_move.last_event = code;
      break;
    }
  }
  set_working_active(true);
  button_commands_pop();
  h.pick_mode = saved_mode;
  return result;
}

int pick_move_start(PointF* start, bool with_help) {
  show_prompt(START_PROMPT);
  if (with_help) help_push(MSG_HELP_START_POINT);
  const int picked = select_point(start);
  if (with_help) help_pop();
  return picked == 0 ? PLACE_DONE : PLACE_CANCELLED;
}

int pick_move_destination(PointF start) {
  show_prompt(DESTINATION_PROMPT);
  set_pointer_shape(DRAG_POINTER_SHAPE);
  return drag_to_destination(start);
}

int move_image_frame(DrawingItem* frame) {
  // The session serves only to drag a copy of the frame. It is cancelled on success as well, so
  // the image origin is the one lasting result.
  if (edit_begin(frame, 1) < 0) return -1;
  const float x = g_image_record.origin_x;
  const float y = g_image_record.origin_y;
  show_prompt(START_PROMPT);
  PointF start{};
  int result = select_point(&start) == 0 ? PLACE_DONE : PLACE_CANCELLED;
  if (result == PLACE_DONE) {
    // Set only around the destination drag, so that placings by other commands leave the image
    // alone.
    g_move.moving_image = 1;
    result = pick_move_destination(start);
    g_move.moving_image = 0;
  }
  if (result == PLACE_DONE && g_edit.working_set != nullptr) {
    // The corner is read from the moved frame itself and replaces the origin built up from the
    // separate drag steps.
    const PointF corner = item_nodes(g_edit.working_set)->point;
    g_image_record.origin_x = corner.x;
    g_image_record.origin_y = corner.y;
  } else {
    g_image_record.origin_x = x;
    g_image_record.origin_y = y;
  }
  xor_draw_working_set();
  edit_cancel();
  ++g_drawing_page.redraw_request;
  return result == PLACE_DONE ? 0 : -1;
}

void reset_move_state() { g_move = MoveState{}; }
