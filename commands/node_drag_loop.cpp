// The node editor's drag loop: its button bindings, the target of each pointer move, and every
// key, click and typed value while a node, link or item is dragged, nudged or measured.
#include <cstring>

#include "commands/fillet_items.h"
#include "commands/fillet_node.h"
#include "commands/node_command_check.h"
#include "commands/node_edit_session_internal.h"
#include "commands/node_propagation.h"
#include "editor/button_bindings.h"
#include "editor/coord_entry.h"
#include "editor/draw_style.h"
#include "editor/edit_command.h"
#include "editor/edit_session.h"
#include "editor/editor_page.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/object_snaps.h"
#include "editor/page_furniture.h"
#include "editor/page_keys.h"
#include "editor/point_picking.h"
#include "screen/event_queue.h"
#include "screen/pointer.h"
#include "screen/timer.h"
#include "store/message_ids.h"

namespace node_session {
namespace {

// Ids the loop's buttons carry.
constexpr int16_t CMD_FINISHED = 888;
constexpr int16_t CMD_TOGGLE_WHOLE = 804;
constexpr int16_t CMD_MOVE_RULER = 893;
// No case in handle_event takes this id, and it lies above the character range tested at the end,
// so a button bound to it does nothing.
constexpr int16_t CMD_NONE = 895;

constexpr char TOGGLES_TEXT[] =
    "\fOn/Off toggles:\x13  \vF3\x13: node snap, \vF5\x13: hi-lite nodes, \vF8\x13: ortho,\n"
    "\vF9\x13: snap to grid, \v~\x13: crosshairs, \vS\x13: Snap menu, \vESC\x13: cancel";

constexpr char CONTINUE_MEASURING_TEXT[] = "Press a key to continue measuring...";
constexpr char CONTINUE_SELECTING_TEXT[] = "Continue selecting points...";

// The loop's bindings: one record saved (by button_commands_set), popped when the loop ends.
void set_drag_bindings(int op, int16_t mode) {
  int16_t left = CMD_FINISHED;
  int16_t middle = CMD_SNAP_MENU;
  int16_t right = CMD_TOGGLE_WHOLE;
  // Mode 27 is an end-node drag whose left click gives the second point of an arc. The mode is
  // rewritten here, so drag_loop has to store its own mode before calling this function.
  if (mode == 27) {
    g_node_drag.mode = DRAG_END_NODE;
    left = CMD_ARC_SECOND;
    right = CMD_QUIT;
  } else if ((op == OP_ADD_NODE || context().drawing_mode != 0) &&
             (mode == DRAG_START_NODE || mode == DRAG_END_NODE)) {
    // While a node is being added, a left click sends OP_ADD_NODE, which handle_event passes to
    // end_drawn_link instead of simply ending the drag.
    left = OP_ADD_NODE;
    right = CMD_QUIT;
  } else if (mode == DRAG_MEASURE) {
    right = CMD_MOVE_RULER;
  }
  // This comes after the choices above because it overrides the middle button whatever the mode.
  if ((context().session_flags & NODE_SESSION_ROUNDED_ARC) != 0) middle = CMD_NONE;
  button_commands_set(left, middle, right);
  if (left == OP_ADD_NODE) {
    g_node_drag.radius_readout = g_node_drag.to_readout = true;
    show_message_area(TOGGLES_TEXT);
  } else if (mode == DRAG_MEASURE) {
    show_message_area("");
  } else {
    help_push(MSG_HELP_NODE_DRAG);
    show_message_area(TOGGLES_TEXT);
  }
  draw_button_legend(1);
}

// The target point of a pointer move.
PointF target_point() {
  const HoverState& h = g_hover;
  const NodeDrag& d = g_node_drag;
  const int16_t mode = d.mode;
  PointF p = h.cursor_point;
  const bool whole = mode == DRAG_MOVE_LINK || mode == DRAG_MOVE_ITEM;
  switch (mode) {
    // These modes follow the bare cursor, with neither the snap to a hovered point nor the
    // constraint below. Several of them work from an angle or from the cursor's own delta.
    case 9: case 10: case 20: case 21: case 22: case 30: case 31: case 33: case 34: case 35:
      return p;
    default: break;
  }
  if (h.pick_kind != 0 && h.hover_item != nullptr) hover_point(&p);
  // A whole move is constrained from where the drag now stands, with the anchor that drag_loop
  // chose. Other modes use the fixed far end of the link for both arguments.
  if (whole) return constrain_point(p, d.start, d.anchor);
  if (mode == 40 || mode == 41) {
    const PointF centre = item_nodes(context().item)[0].centre;
    return constrain_point(p, d.start, centre);
  }
  return constrain_point(p, d.reference, d.reference);
}

// Each change to the working copies stands between two XOR draws: the first removes the old
// picture, the second draws the new one. A change made outside such a pair would leave stray lines
// on the screen.
void pointer_moved() {
  NodeDrag& d = g_node_drag;
  const HoverState& h = g_hover;
  if (d.move_whole) {
    const PointF delta = h.cursor_delta;
    xor_draw_working_set();
    translate_working_set(delta);
    // The sum is kept so that quit_drag can shift everything back by its negative.
    d.whole_moved.x += delta.x;
    d.whole_moved.y += delta.y;
    // The drag's start travels with the shifted copies. Otherwise the next take_delta would count
    // this shift a second time.
    d.start.x += delta.x;
    d.start.y += delta.y;
    xor_draw_working_set();
    return;
  }
  const PointF p = target_point();
  show_readouts(p);
  xor_draw_working_set();
  apply_drag_mode(d.mode, p, h.raw_cursor_point);
  // The radius is read from the link, so it can only be shown after apply_drag_mode has changed
  // it.
  show_radius_readout();
  xor_draw_working_set();
  if (is_fillet_drag(d.mode)) redraw_picked_links();
}

// Switches between moving the dragged part and shifting the whole working set. The total restarts
// at zero each time the shift is turned on, so quitting undoes only the current shift and not an
// earlier one.
void toggle_move_whole() {
  NodeDrag& d = g_node_drag;
  d.move_whole = !d.move_whole;
  if (d.move_whole) {
    d.saved_letter = context().letter;
    d.whole_moved = {0.0f, 0.0f};
  } else {
    context().letter = d.saved_letter;
  }
}

// Quitting goes back one level at a time. During a whole shift it undoes that shift and leaves the
// drag running; only a further quit ends the drag itself.
void quit_drag() {
  NodeDrag& d = g_node_drag;
  NodeContext& c = context();
  if (d.move_whole) {
    xor_draw_working_set();
    translate_working_set({-d.whole_moved.x, -d.whole_moved.y});
    xor_draw_working_set();
    d.move_whole = false;
    return;
  }
  // With this flag set the drag ends as finished, so end_session receives true rather than a
  // cancel.
  if ((c.drawing_mode & NODE_DRAWING_LINK_ERASED) != 0) {
    d.finish = true;
    return;
  }
  d.cancel = true;
}

void nudge(EventCode code) {
  NodeDrag& d = g_node_drag;
  // A result of 0 means there is no step to make. Otherwise the step is read from g_edit.nudge, so
  // the call must come first.
  if (nudge_vector(code) == 0) return;
  const PointF v = g_edit.nudge;
  xor_draw_working_set();
  translate_working_set(v);
  xor_draw_working_set();
  d.nudge_total.x += v.x;
  d.nudge_total.y += v.y;
  show_nudge_totals(d.nudge_total);
}

// A snap point or a typed point taken as a click.
void point_taken(const PointF& p) {
  NodeDrag& d = g_node_drag;
  // The point goes in as both the cursor and the raw cursor, so modes that read the raw one use
  // the taken point too.
  xor_draw_working_set();
  apply_drag_mode(d.mode, p, p);
  xor_draw_working_set();
  const int16_t left = bound_command(BUTTON_LEFT_BIT);
  if (d.mode == DRAG_MEASURE) {
    draw_button_legend(0);
    // Measuring goes on after a point: the flag makes drag_loop call continue_measuring before it
    // reads the next event.
    d.measure_pending = true;
    return;
  }
  // When the left button carries a drawing command, that command is queued in front of other
  // input, so a snapped or typed point continues exactly as a click would. With other bindings the
  // point ends the drag.
  if (left == CMD_ARC_SECOND || left == CMD_ARC_END || left == OP_ADD_NODE) {
    push_input_code_front(left);
    return;
  }
  d.finish = true;
}

// A value character typed during a drag: the point (or, moving the item, the offset) is read on
// the entry line from the current link's other end. True when the entry gave one.
bool typed_entry(EventCode code) {
  NodeDrag& d = g_node_drag;
  CoordEntry& e = g_coord.entry;
  // The character goes back to the front of the queue so that the entry line reads it as the start
  // of the value.
  push_input_code_front(code);
  zero_coord_entry(&e);
  e.reference = d.reference;
  e.current = d.reference;
  reset_entry_preview();
  entry_back_is_cancel();
  int result = 0;
  if (d.mode == DRAG_MOVE_ITEM) {
    result = coordinate_entry_line(&e, 0x0401, ENTRY_KIND_OFFSET, ENTRY_PROMPT_FROM_REFERENCE);
    // Only results 1 to 4 carry a value. Returning false lets handle_event try the same character
    // as a drawing or snap key.
    if (result < 1 || result > 4) return false;
    xor_draw_working_set();
    // The entry yields a point, and the shift is its distance from the reference: with reference
    // (2, 3) and current (5, 7) the set moves by (3, 4).
    translate_working_set({e.current.x - e.reference.x, e.current.y - e.reference.y});
    xor_draw_working_set();
    d.finish = true;
    return true;
  }
  // Results above 4 ask again, except ENTRY_CLOSE, which ends the asking.
  do {
    result = coordinate_entry_line(&e, 0x0401, ENTRY_KIND_POINT, ENTRY_PROMPT_FINAL_POINT);
  } while (result > 4 && result != ENTRY_CLOSE);
  if (result < 1 || result > 4) return false;
  // The hover point is set first because later steps read it: CMD_ARC_SECOND stores it as the
  // arc's second point, and continue_measuring glides the pointer to it.
  g_hover.cursor_point = e.current;
  point_taken(e.current);
  return true;
}

// Commands, keys and pointer moves are handled in the switch. What falls through is tried in turn
// as a fillet radius, a typed point, a drawing key and a snap key, so this order decides what a
// character means.
void handle_event(EventCode code) {
  NodeDrag& d = g_node_drag;
  NodeContext& c = context();
  switch (code) {
    case EVENT_POINTER_MOVE: pointer_moved(); return;
    case 462: xor_draw_working_set(); xor_draw_working_set(); return;
    // The event reader has toggled them already; the strip shows the new state during the drag.
    case PAGE_KEY_F8: cycle_axis_lock(0); return;
    case PAGE_KEY_F9: show_grid_state(0); return;
    case 's':
    case 'S':
    case CMD_SNAP_MENU: {
      PointF p{};
      if (snap_via_menu(c.snap_context, &p) == 0) point_taken(p);
      return;
    }
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT:
    case KEY_CTRL_UP:
    case KEY_CTRL_DOWN:
      if (d.mode == DRAG_NUDGE) nudge(code);
      return;
    // Releasing Ctrl ends a nudging session and keeps the result.
    case EVENT_CTRL_UP:
      if (d.mode == DRAG_NUDGE) d.finish = true;
      return;
    case CMD_FINISHED:
    case KEY_ENTER:
      // A measurement must not alter the item, so ending it counts as a cancel.
      if (d.mode == DRAG_MEASURE) d.cancel = true;
      else d.finish = true;
      return;
    case OP_ADD_NODE:
    case CMD_ARC_END:
      // The drag ends only if end_drawn_link says so; otherwise the loop carries on with the next
      // link.
      if (end_drawn_link()) d.finish = true;
      return;
    case CMD_ARC_SECOND:
      // The clicked point is fixed as the arc's middle point, and from now on the pointer drags
      // the arc's end. arc_by_three_points reads the stored point on each move.
      d.arc_second = g_hover.cursor_point;
      if (d.mode == DRAG_START_NODE) d.mode = DRAG_ARC_SECOND_START;
      else d.mode = DRAG_ARC_SECOND_END;
      d.radius_readout = true;
      // The old record is popped before the new one is set, so the single pop at the end of
      // drag_loop still matches.
      button_commands_pop();
      button_commands_set(CMD_ARC_END, CMD_SNAP_MENU, CMD_QUIT);
      show_pick_prompt(END_OF_ARC);
      return;
    case CMD_TOGGLE_WHOLE:
    case CMD_MOVE_RULER: toggle_move_whole(); return;
    case CMD_QUIT: quit_drag(); return;
    case KEY_ESC:
      // Esc undoes the innermost state first: a whole shift, then a step of the drawing, then the
      // arc's second point, and only then the drag.
      if (d.move_whole) {
        quit_drag();
      } else if (c.drawing_mode != 0 &&
                 (d.mode == DRAG_START_NODE || d.mode == DRAG_END_NODE)) {
        escape_while_drawing();
      } else if (d.mode == DRAG_ARC_SECOND_START || d.mode == DRAG_ARC_SECOND_END) {
        d.mode = d.mode == DRAG_ARC_SECOND_START ? DRAG_START_NODE : DRAG_END_NODE;
        xor_draw_working_set();
        restart_arc("Need 2nd point of arc...");
        xor_draw_working_set();
      } else {
        quit_drag();
      }
      return;
    case EVENT_QUIT:
      // The event is queued again so that the loops outside this drag also see the request to
      // quit.
      push_input_code(EVENT_QUIT);
      d.cancel = true;
      return;
    default: break;
  }
  // In a fillet drag a number means the radius, so this test has to come before the one that reads
  // a point.
  if (starts_typed_value(code) && is_fillet_drag(d.mode)) {
    typed_fillet_radius(code);
    return;
  }
  if (starts_typed_value(code) && typed_entry(code)) return;
  if (code <= 0 || code >= 128) return;
  // Setting bit 0x20 folds capitals to small letters, so 'F' (70) becomes 'f' (102). It also keeps
  // key from being 0, which strchr would match at the string's end.
  const int key = code | 0x20;
  // These letters are drawing commands only while drawing; otherwise they go on to the snap keys.
  if (c.drawing_mode != 0 && std::strchr("abfrlt", key) != nullptr) {
    drawing_key(key);
    return;
  }
  // Any other character may be a snap's hot key.
  const int snap = snap_by_key(code, c.snap_context);
  PointF p{};
  if (snap >= 0 && snap_point(snap, &p) == 0) point_taken(p);
}

// After a measured point: the pointer shows where it was taken and waits for a key or click.
void continue_measuring() {
  NodeDrag& d = g_node_drag;
  // Cleared first, so each measured point causes one pause.
  d.measure_pending = false;
  // The pointer's wanted position is kept and restored after the pause, so the measuring resumes
  // where the user had the pointer.
  const int saved_x = g_pointer.wanted_x;
  const int saved_y = g_pointer.wanted_y;
  glide_to_world_point(g_hover.cursor_point, g_pointer.glide_delay);
  show_message_area(CONTINUE_MEASURING_TEXT);
  wait_click_or_key(WAIT_CLICK_OR_KEY);
  glide_pointer(saved_x, saved_y);
  show_message_area(TOGGLES_TEXT);
  show_prompt(CONTINUE_SELECTING_TEXT);
}

// A repaint during the drag: the page is drawn anew, then the loop's texts, and the working
// copies, which the page drew as items, are drawn as the session shows them: taken off in the
// paper's colour and drawn with the XOR pen where the drag has them.
void redraw_under_node_drag(const PageTexts& texts) {
  const NodeDrag& d = g_node_drag;
  redraw_page_under_command();
  // The copies must be wiped before the XOR draw below, since later moves erase by XOR and would
  // not remove lines the page drew normally.
  draw_working_set(COLOUR_ERASE);
  show_page_texts(texts);
  if (d.mode == DRAG_ARC_SECOND_START || d.mode == DRAG_ARC_SECOND_END) show_pick_prompt(END_OF_ARC);
  show_message_area(d.mode == DRAG_MEASURE ? "" : TOGGLES_TEXT);
  help_show_top();
  xor_draw_working_set();
  if (is_fillet_drag(d.mode)) redraw_picked_links();
}

}  // namespace

// Runs one drag from its first event to end_session, whose result it returns. The session is told
// to keep the change only if the drag finished and was not cancelled; if both flags are set,
// cancel wins.
int drag_loop(int op, int16_t mode) {
  NodeDrag& d = g_node_drag;
  NodeContext& c = context();
  const int16_t keep_mode = d.mode;
  (void)keep_mode;
  // Clears what an earlier drag left, such as flags, totals and the last angle. It must precede
  // set_drag_bindings, which writes the mode and the readout flags.
  d = NodeDrag{};
  d.mode = mode;
  hover_point(&d.start);
  d.anchor = d.start;
  // An item with symmetry is anchored at its first node instead of the point picked.
  if ((item_nodes(c.item)[0].node_flags & NODE_SYMMETRY_MASK) != 0)
    d.anchor = item_nodes(c.item)[0].point;
  LinkRecord* link = current_link();
  // The reference is the end of the link that is not dragged; constraints and typed values are
  // taken from it.
  d.reference = c.dragged == NODE_POINT_NEXT ? link->point : link[1].point;
  // The hover is cleared after hover_point has used it, so the first move does not snap back to
  // the node just picked.
  g_hover.hover_item = nullptr;
  g_hover.pick_kind = 0;
  // Taken before the bindings change the message area, so that a repaint can restore the texts.
  const PageTexts texts = page_texts_standing();
  set_drag_bindings(op, mode);
  g_edit.command_mark = EDIT_COMMAND_OPEN;
  while (!d.finish && !d.cancel) {
    if (d.measure_pending) continue_measuring();
    const EventCode code = next_editor_event();
    if (code == EVENT_REDRAW) {
      redraw_under_node_drag(texts);
      continue;
    }
    handle_event(code);
    // Propagation runs in rounds while no input waits, so a long adjustment does not hold up the
    // pointer. Each round changes the copies and needs its own XOR pair.
    while (propagation_pending() && poll_input_code(EVENT_PEEK_LIMIT) == 0) {
      xor_draw_working_set();
      propagation_round();
      xor_draw_working_set();
    }
  }
  button_commands_pop();
  if (!(d.mode == DRAG_MEASURE)) help_pop();
  // However the measuring ended, its moves of the working copy are dropped.
  if (d.mode == DRAG_MEASURE) d.cancel = true;
  return end_session(d.finish && !d.cancel);
}

}  // namespace node_session
