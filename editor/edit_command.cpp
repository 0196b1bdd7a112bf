/*
 * Carries out one command code or typed key on whatever the pointer stands on. edit_command offers
 * the code to any_hover first; what that does not take goes by the pick to nothing_picked, the
 * nudge, centre_picked or picked_common, and from there to link_table or node_table. These act
 * mainly through run_session, create_step and the entries of g_drawing_commands, and pass their
 * arguments and results in g_edit and g_hover. Whichever branch ran, exit_step then cancels a
 * session left open, drops the hover and renumbers the machining order if it changed.
 */
#include "editor/edit_command.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/machining_order.h"
#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/draw_style.h"
#include "editor/drawing_commands.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/marks.h"
#include "editor/page_furniture.h"
#include "editor/page_menus.h"
#include "editor/point_picking.h"
#include "editor/selection_mode.h"
#include "editor/render.h"
#include "editor/undo_store.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/node_surgery.h"
#include "geometry/polyline_ends.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "text/text_layout.h"
#include "text/text_numbering.h"
#include "ui/catalogue_menu.h"
#include "ui/message_box.h"
#include "ui/text_window.h"
#include "ui/wait_events.h"

namespace {

constexpr char TYPED_START_CHARACTERS[] = "*+,-.0123456789<=>";
constexpr char LINK_KEYS_LIMITED[] = "pdhvtji";  // limited on rectangles, polygons, rounded ones
constexpr char RECTANGLE_LINK_KEYS_NEVER[] = "tji";

constexpr char DRAWING_KEYS_HELP[] =
    "\fKeyboard commands\nwhile drawing:\x13\n\n\fTo change node type:\x13\n  \vT\x13: tangent\n"
    "  \vL\x13: loose\n\n\fTo change geometry:\x13\n  \vA\x13: arc\n  \vR\x13: rigid line\n"
    "  \vF\x13: flexible line\n  \vB\x13: B-spline\n\n\n\vESC\x13: erase current link;\n"
    "     go back to previous\n\n\n\fTo enter coordinates\nvia keyboard, just\nstart typing any of\n"
    "these keys:\n*+,-.0123456789<=>\x13";

// `m` moves a point (a node, a centre) or, with nothing under the pointer, whole items; a side
// of an item is neither, and a key that did nothing there left the user guessing what had
// opened (the Esc that followed opened the Drawing menu).
constexpr char MOVE_NOT_A_SIDE_TEXT[] =
    "\vm\x13 moves a point, not a side of an item: put the pointer on a \vnode\x13 or on a "
    "\vcentre\x13 and press \vm\x13 to move that point, or press \vm\x13 where nothing is under "
    "the pointer to move whole items.";

// Pick kinds and what they select.
constexpr int PICK_LINK_BITS = 0x30;
// Session commands of the node and link keys.
constexpr int SESSION_HORIZONTAL = 896;
constexpr int SESSION_VERTICAL = 897;
constexpr int SESSION_INSERT_ON_LINK = 904;
constexpr int SESSION_ADD_NODE_ON_LINK = 905;
constexpr int SESSION_CUT_LINK = 885;
constexpr int SESSION_TOGGLE_VISIBLE = 878;
constexpr int SESSION_TANGENT_NODE = 876;
constexpr int SESSION_PARALLEL = 874;
constexpr int SESSION_PERPENDICULAR = 875;
constexpr int SESSION_NODE_TANGENT = 116;
constexpr int SESSION_NODE_LOOSE = 108;
constexpr int16_t CHANGE_CHOICE_SPLINE_ALL = 24;
// Context pictures that decide which way 813 and 821 act.
constexpr uint8_t PICTURE_STRAIGHTEN_HORIZONTAL = 80;
constexpr uint8_t PICTURE_STRAIGHTEN_VERTICAL = 74;
constexpr uint8_t PICTURE_NODE_LOOSE = 82;
constexpr uint8_t PICTURE_NODE_TANGENT = 83;
// The Change menu's place.
constexpr int CHANGE_MENU_ROW = 14;
constexpr int CHANGE_MENU_COLUMN = 30;
constexpr uint16_t PICK_MODE_NORMAL = 14;
constexpr uint16_t PICK_MODE_SESSION = 0x0A;
constexpr uint8_t POINT_CUT_TYPE = 1;
constexpr int KEY_BOX_COLUMNS = 10;
constexpr int KEY_BOX_ROWS_UP = 2;
constexpr int KEY_WAIT_CARET = CARET_DOUBLE_DOTS;

// A typed coordinate goes back to the front of the queue, ahead of the keys typed after it, so
// that "2,3" typed quickly is read as 2,3 and not as ,32.
bool typed_start(int code) {
  // The range test has to come first: strchr finds the terminating zero for code 0, and it cuts
  // its argument to a char, so that command 812 (3 * 256 + 44) would pass as a typed comma.
  return code > 0 && code <= 127 && std::strchr(TYPED_START_CHARACTERS, code) != nullptr;
}

HoverState& hover() { return g_hover; }
DrawingItem* hovered_item() { return g_hover.hover_item; }
uint8_t hovered_type() { return item_type(g_hover.hover_item); }
// Needs an item with at least one record, since the first one is read unchecked; the closed and
// symmetric tests below depend on it too.
uint8_t first_node_flags(const DrawingItem* item) { return item_nodes(item)[0].node_flags; }
bool is_polyline(const DrawingItem* item) { return item_type(item) == ITEM_POLYLINE; }
bool is_closed(const DrawingItem* item) { return (first_node_flags(item) & NODE_KIND_MASK) != 0; }
bool is_symmetric(const DrawingItem* item) {
  return (first_node_flags(item) & NODE_SYMMETRY_MASK) != 0;
}
// Either Shift key.
constexpr uint8_t MODIFIER_SHIFTS = 0x03;
constexpr EventCode KEY_CTRL_I = 585;

// Shift as it is at this moment, while nudge_vector takes the state that came with the key.
bool shift_held() { return (g_events.modifiers & MODIFIER_SHIFTS) != 0; }

void tell(const char* text) { show_text_box(text, TEXTBOX_PRESS_A_KEY); }

// Points the hover at the item the last session kept: its first node, or the end of link
// n - 1 (the last link at most). False, naming nothing, when the session kept no one item.
bool hover_kept_item_node(int32_t link_index) {
  HoverState& h = hover();
  DrawingItem* item = g_edit.kept_item;
  h.hover_item = item;
  if (item == nullptr || item->extra.empty()) {
    h.hover_item = nullptr;  // an item with no links is no hover
    h.hover_link = nullptr;
    h.pick_kind = 0;
    return false;
  }
  LinkRecord* r = item_nodes(item);
  if (link_index == 0) {
    h.hover_link = r;
    h.link_index = 0;
    h.pick_kind = PICK_START_NODE;
    h.point_selector = PICK_POINT_NODE;
  } else {
    // An end node is named by the link that leads to it. On an item of 4 links, 1 gives link 0, 4
    // gives link 3, and 9 is held at link 3 as well.
    const int32_t at = std::clamp<int32_t>(link_index, 1, item_link_count(item)) - 1;
    h.hover_link = r + at;
    h.link_index = at;
    h.pick_kind = PICK_END_NODE;
    h.point_selector = PICK_POINT_NEXT;
  }
  return true;
}

void hover_first_node() {
  HoverState& h = g_hover;
  // The hover must already name the item; without one, or with one that has no records, it is left
  // as it was.
  if (h.hover_item == nullptr || h.hover_item->extra.empty()) return;
  h.hover_link = item_nodes(h.hover_item);
  h.link_index = 0;
  h.pick_kind = PICK_START_NODE;
  h.point_selector = PICK_POINT_NODE;
}

int call_session(int op) {
  if (g_drawing_commands.node_edit_session == nullptr) {
    show_missing_command_notice();
    // The same value the session gives when cancelled, so a caller such as join_step stops without
    // having to tell the two cases apart.
    return -1;
  }
  return g_drawing_commands.node_edit_session(op);
}

// The item the session kept is closed when its ends met. Only that item: a machined one went
// back to its place in the machining order, and the drawing's last item is then one nobody
// touched.
void close_kept_if_touching() {
  DrawingItem* item = g_edit.kept_item;
  if (item != nullptr && !item->extra.empty()) close_if_touching(item);
}

// Runs the node-editing session; while it asks for another node at an end of the item it kept,
// runs "Add a node" there, until a round changes nothing.
int run_session(int op) {
  EditSession& e = g_edit;
  HoverState& h = hover();
  if (h.hover_item != nullptr && !h.hover_item->extra.empty())
    e.session_link_count = item_link_count(h.hover_item);
  h.pick_mode |= PICK_MODE_SESSION;
  // Cleared before the call, so that a non-zero value afterwards comes from this run; the callers
  // that close a polyline or set the hover anew depend on that.
  e.session_kept = 0;
  int result = call_session(op);
  // continue_node is the session's request for another round: below 0 none, 0 the first node, n
  // the end of link n - 1. It is taken back before the next call, so the loop goes on only if that
  // call asks again.
  while (e.continue_node >= 0) {
    const int32_t at = e.continue_node;
    e.continue_node = -1;
    // A round that kept nothing ends the loop.
    if (!hover_kept_item_node(at)) break;
    // Further rounds run 806 whatever op was, and the caller gets the result of the last round,
    // not of op.
    result = call_session(806);
  }
  // op is still the command first asked for, so the ends are checked after an 802 even when rounds
  // of 806 followed it.
  if (op == 802 && e.session_kept != 0) close_kept_if_touching();
  return result;
}

// The point under the cursor, then the transform the code names.
enum class Transform { SCALE, COPY, ROTATE };

// The caller opens the session with edit_begin beforehand. If the entry is empty, the notice is
// shown and the cancel below takes that session back, so nothing of it stays in the drawing.
void transform_step(Transform t) {
  PointF base;
  hover_point(&base);
  DrawingCommandEntries& c = g_drawing_commands;
  switch (t) {
    case Transform::COPY:
      if (c.copy_to_destination != nullptr) c.copy_to_destination(base);
      else show_missing_command_notice();
      break;
    case Transform::ROTATE:
      if (c.rotate_command != nullptr) c.rotate_command(base);
      else show_missing_command_notice();
      break;
    case Transform::SCALE:
      if (c.scale_command != nullptr) c.scale_command(base, 0);
      else show_missing_command_notice();
      break;
  }
  // A command that left its session open would leave its copies in the drawing.
  if (edit_session_open()) edit_cancel();
  draw_button_legend(1);
}

// Creation by a tool, a value form or a typed start: the new item gets its machining defaults,
// its ID and an undo step of its own.
void create_step(int code) {
  DrawingCommandEntries& c = g_drawing_commands;
  if (c.create_item_by_mouse == nullptr) {
    show_missing_command_notice();
    return;
  }
  // The tool returns nothing, so a new item is recognised by a changed last pointer. A tool that
  // made none leaves the pointer as it was, and the step ends without defaults, ID or undo record.
  DrawingItem* before = g_lists.current.last;
  c.create_item_by_mouse(code);
  DrawingItem* item = g_lists.current.last;
  if (item == nullptr || item == before || item->extra.empty() || item_id(item) != 0) return;
  GeometryBlock* block = item_block(item);
  apply_cam_defaults(block, item_type(item) == ITEM_POINT ? POINT_CUT_TYPE
                                                          : g_job_settings.new_item_cut_type);
  // Counted up before use: with the counter at 41 the item gets 42. An ID of 0 means not yet
  // numbered, which is what the test above relies on to leave a numbered item alone.
  set_item_id(item, ++g_job_settings.item_id_counter);
  put_new_item_last(item);
  // Only a request: exit_step does the renumbering once, at the end of the command.
  g_edit.order_changed = 1;
  undo_record_added(1);
}

// A line, arc or spline tool on an end of an open polyline continues it in append mode.
bool continue_polyline(int code) {
  const HoverState& h = hover();
  DrawingItem* item = h.hover_item;
  // False sends the caller on to create_step, so a tool that cannot continue this polyline draws a
  // new item instead.
  if (h.pick_kind == 0 || item == nullptr || g_drawing_page.append_mode == 0) return false;
  // A symmetric polyline's first links carry its symmetry line: it is not continued.
  if (!is_polyline(item) || is_closed(item) || is_symmetric(item)) return false;
  // The start node of link 0 is one end, and an end-node pick is the other. The start node of a
  // later link, say link 2, lies inside the polyline and is not continued.
  const bool first_node = h.link_index == 0 && h.pick_kind == PICK_START_NODE;
  if (!first_node && h.pick_kind != PICK_END_NODE) return false;
  // The session takes nothing but a command id, so the tool code travels in session_tool and has
  // to be stored before the run. exit_step clears continue_mark again.
  g_edit.session_tool = static_cast<int16_t>(code);
  g_edit.continue_mark = 2;
  help_box_text(DRAWING_KEYS_HELP);
  run_session(SESSION_CONTINUE_POLYLINE);
  return true;
}

// A point on a point item asks first whether another point is wanted there.
bool point_on_point_refused() {
  const HoverState& h = hover();
  if (h.hover_item == nullptr || hovered_type() != ITEM_POINT || h.hover_link == nullptr) return false;
  // Byte 6 of the record behind the hovered one decides whether to ask at all: unless it is 0, the
  // point is made without a question.
  const uint8_t* next = reinterpret_cast<const uint8_t*>(h.hover_link + 1);
  if (next[6] != 0) return false;
  // Choice 0 lets the point be made; a different answer refuses it.
  return ask_catalogue_choice(MSG_CHOICE_POINT_ON_POINT, 0) != 0;
}

// Marked items (bit 2) and marked nodes (bit 0x10) go, each as one undo step.
void delete_marked() {
  const uint8_t mask = g_edit.selection_mask;
  if ((mask & ITEM_FLAG_MARKED) != 0 && count_marked_items() > 0) {
    // Emptied before this command's items go there, so that the undo step recorded below covers
    // these items and no earlier ones.
    discard_originals();
    for (DrawingItem* item = g_lists.current.first; item != nullptr;) {
      // Read before the item moves to the originals, because its links then no longer lead on
      // through the drawing.
      DrawingItem* next = item->next;
      if ((item_flags(item) & ITEM_FLAG_MARKED) != 0) {
        draw_item_in_colour(item, COLOUR_ERASE);
        move_to_originals(item);
      }
      item = next;
    }
    undo_record_deleted(nullptr);
  }
  if ((mask & ITEM_FLAG_HAS_MARKED_NODES) != 0) {
    // The items with marked nodes are replaced by copies that lose the nodes; the originals go
    // behind the step, so that undo brings them back with their IDs.
    std::vector<DrawingItem*> flagged;
    // Gathered before anything is copied: the loop below changes the list, and a walk along it at
    // the same time could meet the new copies.
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if ((item_flags(item) & ITEM_FLAG_HAS_MARKED_NODES) != 0 && !item->extra.empty())
        flagged.push_back(item);
    discard_originals();
    int taken = 0;
    for (DrawingItem* item : flagged) {
      // A failed copy ends the loop with its item still in the drawing; taken counts the ones
      // already exchanged, and with 0 no step is recorded.
      if (copy_item_with_extra_links(item, 0) != 0) break;
      draw_item_in_colour(item, COLOUR_ERASE);
      move_to_originals(item);
      ++taken;
    }
    if (taken > 0) {
      // Removing nodes can remove a whole copy, and the drop in the item count shows how many
      // went. With 3 taken and a count of 10 before and 9 after, kept is 3 - 1 = 2.
      const int32_t before = count_current_lines();
      delete_marked_nodes();
      const int32_t kept = taken - (before - count_current_lines());
      // The copies stand at the end of the drawing, so going back kept items from the last one
      // reaches those that survived, and no others.
      DrawingItem* survivor = g_lists.current.last;
      for (int32_t i = 0; i < kept && survivor != nullptr; ++i, survivor = survivor->prev)
        update_has_marked_nodes(survivor);
      undo_record_replaced(kept, 1);
    }
  }
  // The two saved bits are carried over from the old summary; the rest comes from marks_summary,
  // since the deletion has changed what is marked.
  marks_summary_bits() = static_cast<int16_t>(
      (marks_summary_bits() & (MARKS_SAVED_ITEMS | MARKS_SAVED_NODES)) | marks_summary(1));
  g_drawing_page.extents_request = 1;
  mark_job_changed();
}

int paste_items(int flags) {
  if (g_drawing_commands.paste_command == nullptr) {
    show_missing_command_notice();
    // The same answer as for an empty clipboard, so code 924 does not go on to read the flags of
    // an item that was not pasted.
    return 0;
  }
  return g_drawing_commands.paste_command(flags);
}

// The Change menu of the node editor; its choice runs as the session's change command.
void change_menu() {
  TextLine* menu = change_menu_window();
  if (menu == nullptr) return;
  const int choice = run_catalogue_menu(menu, CHANGE_MENU_ROW, CHANGE_MENU_COLUMN);
  // A choice of 0 or less changes nothing. The choice is stored first because the session is given
  // only the id of the change command.
  if (choice > 0) {
    g_edit.change_choice = static_cast<int16_t>(choice);
    run_session(SESSION_CHANGE);
  }
  draw_button_legend(1);
}

void join_step() {
  DrawingItem* item = hovered_item();
  // The type is tested before the closed state, because the closed bits are consulted here for
  // polylines alone.
  if (!is_polyline(item)) {
    get_message(MSG_ONLY_POLYLINES_MARKED_NODES);
    return;
  }
  if (is_closed(item)) {
    get_message(MSG_JOIN_CLOSED_POLYLINE);
    return;
  }
  // Each round makes one join. A result of 0 with join_done still 0 means that another may follow;
  // a different result, such as -1 for cancelled, or join_done set ends the loop.
  for (;;) {
    g_edit.join_done = 0;
    const int result = run_session(805);
    if (result != 0 || g_edit.join_done != 0) return;
    // The join goes on from the end of the item it made.
    const DrawingItem* joined = g_edit.kept_item;
    if (joined == nullptr || joined->extra.empty()) return;
    // Passing the link count puts the hover on the far end: for 5 links, the end of link 4. The
    // next round then starts from the joined item, not from the one hovered before.
    hover_kept_item_node(item_link_count(joined));
  }
}

void extrude_node_step(int code) {
  HoverState& h = hover();
  DrawingItem* item = h.hover_item;
  // A pick near the end of a link is turned into a pick of the node there. On 4 links, near the
  // end of link 1 it becomes the start node of link 2; near the end of link 3 it becomes node 0 if
  // the polyline is closed, and the end node of link 3 if it is open.
  if (h.pick_kind == PICK_ON_LINK_NEAR_END && h.hover_link != nullptr) {
    LinkRecord* next = h.hover_link + 1;
    if (next == item_closing_record(item)) {
      if (is_closed(item)) {
        h.hover_link = item_nodes(item);
        h.link_index = 0;
        h.point_selector = PICK_POINT_NODE;
        h.pick_kind = PICK_START_NODE;
      } else {
        h.pick_kind = PICK_END_NODE;
      }
    } else {
      h.hover_link = next;
      h.link_index += 1;
      h.pick_kind = PICK_START_NODE;
      h.point_selector = PICK_POINT_NODE;
    }
  }
  // Drops the link bits, so that a pick of 0x12 becomes 2 and both the check and the session are
  // given a node.
  h.pick_kind = static_cast<int16_t>(h.pick_kind & ~PICK_LINK_BITS);
  // Has to be set before the check, which looks at the edited item and receives only the command,
  // the link index and the pick. With no check in the table the command is allowed.
  g_edit.edited_item = item;
  const int check = g_drawing_commands.node_command_check != nullptr
                        ? g_drawing_commands.node_command_check(static_cast<int16_t>(code),
                                                                h.link_index, h.pick_kind)
                        : 0;
  if (check < 0) tell(TANGENT_NODES_TEXT);
  else run_session(code);
}

// The start node of a polyline.
void make_start_node_step() {
  const HoverState& h = hover();
  DrawingItem* item = h.hover_item;
  // An end-node pick names the link that leads to the node, so the node's own flags are in the
  // record behind it.
  const LinkRecord* node = h.pick_kind == PICK_END_NODE ? h.hover_link + 1 : h.hover_link;
  if ((node->node_flags & NODE_FIRST) != 0) {
    show_text_box(ALREADY_START_TEXT, TEXTBOX_TIMED | 10);
    return;
  }
  if (!is_polyline(item)) {
    tell(ONLY_POLYLINES_START_TEXT);
    return;
  }
  if (is_closed(item)) {
    run_session(817);
    return;
  }
  // An open polyline can start only at one of its two ends. The far end becomes the start by
  // turning the whole polyline round; an inner node gets the message below.
  if (h.pick_kind == PICK_END_NODE && h.hover_link + 1 == item_closing_record(item)) {
    reverse_polyline(item);
    return;
  }
  get_message(MSG_START_NODE_OPEN_POLYLINE);
}

void by_context_picture(uint8_t first_picture, int first_op, uint8_t second_picture,
                        int second_op) {
  // The picture shown by the hover chooses between two opposite commands. With a picture other
  // than these two the command does nothing.
  const uint8_t shape = hover().hover_shape;
  if (shape == first_picture) run_session(first_op);
  else if (shape == second_picture) run_session(second_op);
}

void link_table(int code) {
  const HoverState& h = hover();
  DrawingItem* item = h.hover_item;
  const uint8_t type = hovered_type();
  // As in typed_start, the range test protects strchr: command 874 (3 * 256 + 106) would be cut to
  // 'j' and refused on a polygon, although only the typed key is limited.
  if (code < 256 && code > 0 && std::strchr(LINK_KEYS_LIMITED, code) != nullptr) {
    if (type == ITEM_ROUNDED_RECTANGLE || type == ITEM_POLYGON) return;
    // On a rectangle t, j and i are refused outright, and p, d, h and v pass only on a flexible
    // line. Rounded rectangles and polygons refuse all seven.
    if (type == ITEM_RECTANGLE) {
      if (std::strchr(RECTANGLE_LINK_KEYS_NEVER, code) != nullptr) return;
      if (h.hover_link == nullptr || h.hover_link->code != LINK_FLEXIBLE_LINE) return;
    }
  }
  switch (code) {
    case '<':
      // The symmetric test comes first because it refuses the whole polyline, where insert_check
      // refuses links 0 and 1 only. An ellipse is let through by type, since insert_check would
      // turn it down.
      if (is_polyline(item) && is_symmetric(item)) get_message(MSG_NO_INSERT_INTO_SYMMETRIC);
      else if (type == ITEM_ELLIPSE || insert_check() == 0) run_session(SESSION_INSERT_ON_LINK);
      return;
    case 'b':
    case 903:
    case 929: {
      const int op = code == 'b' ? 929 : code;
      // insert_check has already told the user why, so there is nothing more to show here.
      if (insert_check() != 0) return;
      if (h.hover_link != nullptr && h.hover_link->code < LINK_RIGID_LINE) tell(SPLINE_INSERT_TEXT);
      else run_session(op);
      return;
    }
    case 'h': run_session(SESSION_HORIZONTAL); return;
    case 'm': tell(MOVE_NOT_A_SIDE_TEXT); return;
    case 'p':
    case 874: run_session(SESSION_PARALLEL); return;
    case 't': run_session(SESSION_TANGENT_NODE); return;
    case 'v': run_session(SESSION_VERTICAL); return;
    case KEY_DEL:
    case 819: run_session(819); return;
    case KEY_CTRL_I: run_session(SESSION_TOGGLE_VISIBLE); return;
    case 803: run_session(803); return;
    case 806:
      // On a link, 806 puts a node into that link under a session command of its own; on a node,
      // node_table uses 806 to go on from there.
      if (insert_check() != 0) return;
      hover().pick_mode |= PICK_MODE_SESSION;
      run_session(SESSION_ADD_NODE_ON_LINK);
      return;
    case 809:
      if (insert_check() == 0) run_session(SESSION_CUT_LINK);
      return;
    case 811: {
      g_edit.edited_item = item;
      const int check = g_drawing_commands.node_command_check != nullptr
                            ? g_drawing_commands.node_command_check(811, h.link_index, h.pick_kind)
                            : 0;
      if (check < 0) {
        tell(TANGENT_NODES_TEXT);
        return;
      }
      hover().pick_mode |= PICK_MODE_SESSION;
      run_session(811);
      return;
    }
    case 821:
      // The negated ids keep straightening apart from the h and v keys, which send 896 and 897 as
      // they are.
      by_context_picture(PICTURE_STRAIGHTEN_HORIZONTAL, -SESSION_HORIZONTAL,
                         PICTURE_STRAIGHTEN_VERTICAL, -SESSION_VERTICAL);
      return;
    case 875: run_session(SESSION_PERPENDICULAR); return;
    default:
      // '<' does not get this far, because on a link it has its own case above; on a node or over
      // nothing it counts as a typed start.
      if (typed_start(code)) {
        push_input_code_front(static_cast<EventCode>(code));
        run_session(SESSION_TYPED_LINK);
      }
      return;
  }
}

void node_table(int code) {
  HoverState& h = hover();
  DrawingItem* item = h.hover_item;
  const uint8_t type = hovered_type();
  switch (code) {
    case 'b':
    case 809:
      if (const char* why = break_check_message()) tell(why);
      else run_session(809);
      return;
    case 'h':
    case 'v': {
      // At a node, h and v work from the first node only, and only for these types. A symmetric
      // polyline with a single link is left out as well.
      const bool first = h.link_index == 0 && h.pick_kind == PICK_START_NODE;
      const bool kind_ok = type == ITEM_CIRCLE || type == ITEM_RECTANGLE || type == ITEM_SLOT ||
                           type == ITEM_TEXT ||
                           (is_polyline(item) && is_symmetric(item) && item_link_count(item) > 1);
      if (first && kind_ok) run_session(code == 'h' ? SESSION_HORIZONTAL : SESSION_VERTICAL);
      return;
    }
    case 'l':
    case 't':
      // The key codes serve as session ids: 'l' is 108 and 't' is 116, the same two that 813
      // sends. An item with a single link ignores them.
      if (item_link_count(item) > 1) run_session(code);
      return;
    case 'm': run_session(SESSION_MOVE_TO_POINT); return;
    case KEY_DEL:
    case 818: run_session(818); return;
    case 819:
      // 819 deletes a link. On a node it acts only for a point item, where it does the same as
      // 818.
      if (type == ITEM_POINT) run_session(818);
      return;
    case 806: {
      // Only an end can be continued. The start node of a later link, or a pick on links 0 and 1
      // of a symmetric polyline, starts a new item with tool 759 instead.
      const bool symmetric_line = is_polyline(item) && is_symmetric(item) && h.link_index <= 1;
      if (symmetric_line || (h.link_index != 0 && h.pick_kind == PICK_START_NODE)) {
        create_step(759);
        return;
      }
      g_edit.continue_mark = 2;
      help_box_text(DRAWING_KEYS_HELP);
      run_session(806);
      return;
    }
    case 813:
      // Works as a toggle: the loose picture sends the tangent command and the tangent picture the
      // loose one.
      by_context_picture(PICTURE_NODE_LOOSE, SESSION_NODE_TANGENT, PICTURE_NODE_TANGENT,
                         SESSION_NODE_LOOSE);
      return;
    case 817: make_start_node_step(); return;
    case 821:
      by_context_picture(PICTURE_STRAIGHTEN_HORIZONTAL, -SESSION_HORIZONTAL,
                         PICTURE_STRAIGHTEN_VERTICAL, -SESSION_VERTICAL);
      return;
    default:
      if (typed_start(code)) {
        push_input_code_front(static_cast<EventCode>(code));
        run_session(SESSION_TYPED_NODE);
      }
      return;
  }
}

// The codes that act the same whatever is picked.
void picked_common(int code) {
  HoverState& h = hover();
  DrawingItem* item = h.hover_item;
  switch (code) {
    case 808:
      edit_begin(item, 808);
      transform_step(Transform::SCALE);
      return;
    case 812:
      edit_begin(item, -1);
      transform_step(Transform::ROTATE);
      return;
    case 816:
      edit_begin(item, 0);
      transform_step(Transform::COPY);
      return;
    case 820: run_session(820); return;
    case 'c':
    case 849: change_menu(); return;
    case 'j':
    case 805: join_step(); return;
    case 'r':
      if (is_polyline(item)) reverse_polyline(item);
      return;
    case 's':
    case 866: run_session(866); return;
    case 802: run_session(802); return;
    case 804:
    case 814: run_session(code); return;
    case 807:
      // On a node, 807 is run as 802, and run_session closes touching ends itself. On a link it
      // runs under its own id, which run_session does not check, so the closing is done here.
      if (h.pick_kind <= 2) {
        run_session(802);
      } else {
        run_session(807);
        if (g_edit.session_kept != 0) close_kept_if_touching();
      }
      return;
    case 810: extrude_node_step(code); return;
    case 815:
    case 835:
    case 841:
      // Raises the pick mode by one unless node snapping is off. exit_step sets the mode back, so
      // the increments of successive commands do not add up.
      if (g_job_settings.node_snap_off == 0) h.pick_mode += 1;
      run_session(code);
      return;
    case 822: {
      edit_begin(item, 1);
      TextLayout layout;
      const uint8_t* bytes = block_text_layout(item_block(item));
      // A text is scaled about the anchor of its layout; an item without a layout is scaled about
      // the cursor. This base is why transform_step, which asks the hover for its point, is not
      // used.
      PointF base = g_hover.cursor_point;
      if (bytes != nullptr) {
        read_text_layout(bytes, &layout);
        base = layout.anchor;
      }
      if (g_drawing_commands.scale_command != nullptr) g_drawing_commands.scale_command(base, 0);
      else show_missing_command_notice();
      if (edit_session_open()) edit_cancel();
      draw_button_legend(1);
      return;
    }
    case 910: {
      if (!is_polyline(item)) return;
      // Shift is read twice. Held before the session, it moves the hover to the first node; the
      // second reading, after the session, decides alone whether the change command follows.
      const bool shift = shift_held();
      if (shift) hover_first_node();
      run_session(910);
      if (shift_held()) {
        g_edit.change_choice = CHANGE_CHOICE_SPLINE_ALL;
        // The session may have put another item in place of the hovered one, so the hover is
        // pointed at the kept item before the change runs on it.
        if (g_edit.session_kept != 0) {
          hover_kept_item_node(0);
        } else {
          // Nothing kept: the item is where it was.
          hover().hover_item = item;
          hover_first_node();
        }
        run_session(SESSION_CHANGE);
      }
      return;
    }
    default: break;
  }
  // Kinds 1 and 2 are nodes, higher ones lie on a link. A centre does not come this far:
  // centre_picked passes on only codes that the switch above finishes.
  if (h.pick_kind > 2) link_table(code);
  else node_table(code);
}

// The centre of an item.
void centre_picked(int code) {
  switch (code) {
    case 806: create_step(759); return;
    case 'm': run_session(SESSION_MOVE_TO_POINT); return;
    case KEY_DEL:
      // Del on a centre acts for a circle alone, where it stands for 820; at the centre of another
      // item it is ignored.
      if (hovered_type() == ITEM_CIRCLE) picked_common(820);
      return;
    case 802:
    case 803:
    case 804: run_session(code); return;
    case 807: run_session(802); return;
    case 808:
    case 812:
    case 816:
    case 820: picked_common(code); return;
    default:
      if (code < 65 && typed_start(code)) {
        push_input_code_front(static_cast<EventCode>(code));
        run_session(SESSION_TYPED_NODE);
      }
      return;
  }
}

void nothing_picked(int code) {
  switch (code) {
    case 'm':
      if (g_drawing_commands.move_command != nullptr) g_drawing_commands.move_command();
      else show_missing_command_notice();
      return;
    // A nudge needs a picked item, so with nothing under the pointer these keys are taken without
    // effect.
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT:
    case KEY_CTRL_UP:
    case KEY_CTRL_DOWN: return;
    case 806: create_step(759); return;
    default:
      if (typed_start(code)) {
        // The character goes back into the queue so that the form opened by 149 reads it as the
        // first one of the value.
        push_input_code_front(static_cast<EventCode>(code));
        create_step(149);
      }
      return;
  }
}

void call_or_notice(int (*command)()) {
  if (command != nullptr) command();
  else show_missing_command_notice();
}

void call_or_notice(int (*command)(int), int argument) {
  if (command != nullptr) command(argument);
  else show_missing_command_notice();
}

// The codes that act whatever is hovered; true when the code was one of them.
bool any_hover(int code, int32_t* result) {
  DrawingCommandEntries& c = g_drawing_commands;
  switch (code) {
    // The same three transforms as 808, 816 and 812, but begun without an item, so they are not
    // bound to the hovered one.
    case 843:
      edit_begin(nullptr, 843);
      transform_step(Transform::SCALE);
      return true;
    case 844:
      edit_begin(nullptr, 0);
      transform_step(Transform::COPY);
      return true;
    case 845:
      edit_begin(nullptr, -1);
      transform_step(Transform::ROTATE);
      return true;
    case 912: call_or_notice(c.scale_by_values_command); return true;
    case 913: call_or_notice(c.move_by_points_or_values, 1); return true;
    case 914:
      if ((marks_summary_bits() & MARKS_NODES) != 0) {
        // The mask has to be set before the call, because the command is given only the number 98
        // and no word of which items are meant.
        g_edit.selection_mask = ITEM_FLAG_HAS_MARKED_NODES;
        call_or_notice(c.move_by_points_or_values, 98);
      } else {
        get_message(MSG_ONLY_POLYLINES_MARKED_NODES);
      }
      return true;
    case 915: call_or_notice(c.rotate_by_values_command); return true;
    case 916: delete_marked(); return true;
    case 917: call_or_notice(c.copy_items_command); return true;
    case 918: call_or_notice(c.mirror_by_values_command, 1); return true;
    // Reported as taken, so that these codes do not travel on to the tables for a picked item.
    case 919:
    case 920:
    case 922: return true;
    case 921: convert_to_polylines(ITEM_FLAG_MARKED, count_marked_items()); return true;
    case 923:
      // The number of pieces becomes the return value of edit_command.
      if (c.separate_marked_items != nullptr) *result = c.separate_marked_items();
      else show_missing_command_notice();
      return true;
    case 924:
      help_show_message(MSG_HELP_PASTE);
      // Only a real paste sets the result, to the working flag of the last item. An empty
      // clipboard (0) or a cancelled placing (below 0) leaves it at 0.
      if (paste_items(1) > 0 && g_lists.current.last != nullptr)
        *result = item_flags(g_lists.current.last) & ITEM_FLAG_WORKING;
      return true;
    case 925: paste_items(9); return true;
    case 930: call_or_notice(c.move_by_points_or_values, 0); return true;
    case 931: call_or_notice(c.align_command); return true;
    case 753:
    case 755:
    case 756:
    case 761:
    case 764:
    case 765: create_step(code); return true;
    case 757:
    case 759:
    case 760:
      if (!continue_polyline(code)) create_step(code);
      return true;
    case 763:
      if (!point_on_point_refused()) create_step(code);
      return true;
    default:
      // The value forms are passed on unchanged. A code outside 140 to 150 gives false and is then
      // handled according to what is picked.
      if (code >= 140 && code <= 150) {
        create_step(code);
        return true;
      }
      return false;
  }
}

void exit_step() {
  EditSession& e = g_edit;
  HoverState& h = hover();
  // A command that neither committed nor cancelled its session must not leave its copies and
  // originals behind.
  if (edit_session_open()) edit_cancel();
  h.pick_mode = PICK_MODE_NORMAL;
  e.continue_mark = 0;
  e.session_link_count = 0;
  e.working_set = nullptr;
  // The command may have deleted or replaced the hovered item, so none of these pointers may be
  // kept for the next event.
  h.hover_item = nullptr;
  h.pick_kind = 0;
  h.highlighted_link = nullptr;
  h.node_item = nullptr;
  g_furniture.read_out = 1;
  wait_buttons_released();
  // A command may have left another mix on the canvas, and later drawing expects the copy mix.
  if (Canvas* canvas = drawing_canvas()) canvas->mix = CANVAS_MIX_COPY;
  // One renumbering serves the whole command, however many items it added, and the flag is cleared
  // so that the next command does not repeat it.
  if (e.order_changed != 0) {
    e.order_changed = 0;
    renumber_machining_order();
    renumber_text_items(1, 1);
  }
}

}  // namespace

int32_t edit_command(int code) {
  EditSession& e = g_edit;
  ++e.command_count;
  // A request left from an earlier command would otherwise start an extra round in run_session.
  e.continue_node = -1;
  hide_pointer();
  clear_hover_hilite();
  hide_crosshair();
  g_drawing_page.editor_pointer_shape = 0;
  int32_t result = 0;
  if (!any_hover(code, &result)) {
    const HoverState& h = hover();
    // An item without records counts as nothing picked. The branches below can therefore read the
    // first node and the hovered link's item without testing again.
    if (h.pick_kind == 0 || h.hover_item == nullptr || h.hover_item->extra.empty()) {
      nothing_picked(code);
    } else if (nudge_vector(code) != 0) {
      // The key goes back in front of what was typed after it (a Ctrl release among them),
      // with the Shift it was typed with.
      push_input_code_front(static_cast<EventCode>(code));
      // nudge_vector has already put the step into g_edit.nudge; the key is queued again for the
      // session to read.
      run_session(SESSION_NUDGE);
    } else if (code >= 823 && code <= 825) {
      // Spacing, stretch and warp of a text have no command here.
    } else if (h.pick_kind == PICK_CENTRE) {
      centre_picked(code);
    } else {
      picked_common(code);
    }
  }
  exit_step();
  return result;
}

const char* break_check_message() {
  const HoverState& h = g_hover;
  DrawingItem* item = h.hover_item;
  // Null means that nothing forbids the break, and it is also the answer when there is no item, so
  // a caller has to make sure of the item itself.
  if (item == nullptr || item->extra.empty()) return nullptr;
  switch (item_type(item)) {
    case ITEM_POLYLINE: {
      const uint8_t flags = first_node_flags(item);
      if ((flags & NODE_SYMMETRY_MASK) != 0 && h.link_index <= 1)
        return SYMMETRY_LINE_TEXT;
      // Kind bits of 0 mean an open polyline, whose first node is an end. A closed one may be
      // broken at that same node.
      if (h.link_index == 0 && h.pick_kind == PICK_START_NODE && (flags & NODE_KIND_MASK) == 0)
        return BREAK_AT_END_TEXT;
      if (h.pick_kind == PICK_END_NODE) return BREAK_AT_END_TEXT;
      return nullptr;
    }
    case ITEM_CIRCLE:
    case ITEM_POLYGON:
    case ITEM_RECTANGLE:
    case ITEM_SLOT:
    case ITEM_ROUNDED_RECTANGLE: return nullptr;
    default: return ONLY_POLYLINES_BREAK_TEXT;
  }
}

int insert_check() {
  const HoverState& h = g_hover;
  DrawingItem* item = h.hover_item;
  // Refused without a message, unlike the refusals below, which show their reason; a caller only
  // has to test for a value other than 0.
  if (item == nullptr || item->extra.empty()) return -1;
  switch (item_type(item)) {
    case ITEM_POLYLINE:
      // Links 0 and 1 carry the symmetry line. From link 2 on, a symmetric polyline accepts the
      // insertion.
      if (is_symmetric(item) && h.link_index <= 1) {
        tell(SYMMETRY_LINE_TEXT);
        return -1;
      }
      return 0;
    case ITEM_CIRCLE:
    case ITEM_POLYGON:
    case ITEM_RECTANGLE:
    case ITEM_SLOT:
    case ITEM_ROUNDED_RECTANGLE: return 0;
    default: tell(ONLY_POLYLINES_BREAK_TEXT); return -1;
  }
}

EventCode ask_one_key(const char* prompt, const char* keys) {
  // The metrics and the caret shape are put back at the end. Leave the loop only by break, since a
  // return inside it would skip both.
  push_text_metrics();
  use_medium_font();
  show_prompt(prompt);
  const CellMetrics& m = g_display.current;
  const int left = g_display.screen_width - KEY_BOX_COLUMNS * m.cell_width;
  const int top = g_display.screen_height - KEY_BOX_ROWS_UP * m.cell_height;
  // With cells of 8 by 16 on a screen of 640 by 480, left is 560 and top 448, and the frame runs
  // from 558, 446 to 570, 466: one cell and a margin of 2.
  frame_rect(left - 2, top - 2, left + m.cell_width + 2, top + m.cell_height + 2,
             g_attributes.scheme[COLOUR_SLOT_HIGHLIGHT], CANVAS_MIX_COPY);
  const int16_t shape = g_caret.shape;
  g_caret.shape = KEY_WAIT_CARET;
  EventCode key = 0;
  for (;;) {
    key = wait_event_with_caret(-top, -left);
    // Tested before the range check, which might drop it; the caller receives the quit event and
    // has to act on it.
    if (key == EVENT_QUIT) break;
    // Keeps out 0 too, which strchr would find at the end of keys and so take for an answer.
    if (key <= 0 || key > 127) continue;
    // Typed capitals match as well, so keys has to be given in lower case. Esc is accepted whether
    // or not keys contains it.
    key = static_cast<EventCode>(std::tolower(key));
    if (key == KEY_ESC || std::strchr(keys, key) != nullptr) break;
  }
  g_caret.shape = shape;
  pop_text_metrics();
  return key;
}

int nudge_vector(int code) {
  // A preference of 0 or less would leave the item in place or move it backwards, so 0.001 is used
  // instead.
  float step = g_preferences.nudge > 0.0f ? g_preferences.nudge : 0.001f;
  // Shift as it was held with this key: keys typed ahead are read after Shift may be let go.
  if ((g_events.last_modifiers & MODIFIER_SHIFTS) != 0) step *= 10.0f;
  // With a nudge of 0.5, Ctrl+Up gives 0, 0.5, and with Shift 0, 5; y grows upwards. A code that
  // is no nudge key leaves the vector alone and returns 0, by which edit_command knows to look
  // further.
  PointF& v = g_edit.nudge;
  switch (code) {
    case KEY_CTRL_LEFT: v = {-step, 0.0f}; return code;
    case KEY_CTRL_RIGHT: v = {step, 0.0f}; return code;
    case KEY_CTRL_UP: v = {0.0f, step}; return code;
    case KEY_CTRL_DOWN: v = {0.0f, -step}; return code;
    default: return 0;
  }
}
