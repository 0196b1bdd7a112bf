// MOVE with nothing hovered: the panel in the prompt strip chooses nodes, links or items and
// holds a typed value; nodes are marked by a box or one by one and moved by dragging or by the
// value; a hovered node, link or item moves by the value through the node editor.
#include "commands/move_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/move_nodes.h"
#include "commands/node_edit_session.h"
#include "commands/transform_by_values.h"
#include "store/message_ids.h"
#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/coord_entry.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_session.h"
#include "editor/editor_page.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/marks.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "editor/rubber_box.h"
#include "editor/view.h"
#include "screen/controls.h"
#include "store/picture_numbers.h"
#include "screen/event_queue.h"
#include "screen/pointer.h"
#include "store/line_list.h"
#include "ui/entry_line.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"

// Lives on between runs of MOVE: move_command clears the state and the box mark but keeps the
// typed text, so the last value can be used again. reset_move_panel drops the text too.
MovePanelState g_move_panel;

namespace {

// Commands that button_commands_set ties to the pointer buttons; move_command then receives them
// as event codes. COMMAND_NONE fills the buttons that do nothing in the current mode.
constexpr int16_t COMMAND_MOVE_NODE = 802;
constexpr int16_t COMMAND_MOVE_LINK = 803;
constexpr int16_t COMMAND_MOVE_ITEM = 804;
constexpr int16_t COMMAND_UNMARK_NODE = 855;
constexpr int16_t COMMAND_NONE = 895;
// Operation numbers for node_edit_session, one for each kind of target, used when a hovered thing
// moves by the typed value.
constexpr int OP_TYPED_NODE = 926;
constexpr int OP_TYPED_LINK = 927;
constexpr int OP_TYPED_ITEM = 928;
constexpr int32_t BOX_STYLE = 0x40004;
// box_mark_nodes copies this bit straight out of marks_summary, so it must keep the same position
// as in that summary.
constexpr uint8_t MOVE_HAS_MARKED_NODES = 0x10;
// Shared by the panel's entry control and by edit_text_line, so the editing takes place exactly
// over the box.
constexpr int ENTRY_ROW = 3;
constexpr int ENTRY_COLUMN = 38;
constexpr int ENTRY_WIDTH = 16;
constexpr uint16_t PICK_MODE_NODE_TARGET = 0x108;
constexpr uint16_t PICK_MODE_LINK_TARGET = 0x102;
constexpr uint16_t PICK_MODE_ITEM_TARGET = 0x104;
constexpr int POINTER_NODE_IDLE = 19;
constexpr int POINTER_IDLE = 11;
constexpr int POINTER_OVER_HIT = 17;
constexpr char MOVE_PROMPT[] = "MOVE nodes, links, or items.";
constexpr char NO_DISTANCE_TEXT[] =
    "You haven't yet specified a distance to move!\nJust start typing a value.";
constexpr char ZOOM_TEXT[] = "Press PGUP & PGDN to zoom in/out,\nand the arrow keys to pan";
constexpr char LABEL_POINT[] = "XY Coordinate to move to, or";

// Node, Link and Item must stay consecutive, as must By dragging and By value: check_radio walks a
// run of ids, and select_move_target adds its number to the first one.
enum MoveControlId : uint8_t {
  MOVE_ID_DONE = 10,
  MOVE_ID_NODE = 11,
  MOVE_ID_LINK = 12,
  MOVE_ID_ITEM = 13,
  MOVE_ID_ENTRY = 14,
  MOVE_ID_UNMARK = 15,
  MOVE_ID_BY_DRAGGING = 16,
  MOVE_ID_BY_VALUE = 17,
  MOVE_ID_TO_DRAWING = 100,
  MOVE_ID_IN = 105,
  MOVE_ID_OUT = 111,
  MOVE_ID_PAN = 112,
};

// Built on the first call and kept, so pointers from control stay valid and the flags last from
// one run of MOVE to the next. Hence By dragging or By value stays as last chosen, while
// move_command sets the target back to Node.
std::vector<ScreenControl>& move_panel() {
  static std::vector<ScreenControl> table;
  if (table.empty()) {
    table.push_back(make_control("Done", MOVE_ID_DONE, 0, -6, 1, 4, 72, 0));
    table.push_back(
        make_control("\x13Node", MOVE_ID_NODE, 1, 60, 1, 4, 126, CF_RADIO | CF_CHECKED));
    table.push_back(make_control("\x13Link", MOVE_ID_LINK, 2, 60, 1, 4, 127, CF_RADIO));
    table.push_back(make_control("\x13Item", MOVE_ID_ITEM, 3, 60, 1, 4, 128, CF_RADIO));
    table.push_back(
        make_control("", MOVE_ID_ENTRY, ENTRY_ROW, ENTRY_COLUMN, 1, ENTRY_WIDTH, 129, CF_ENTRY));
    table.push_back(make_control("Un-Mark nodes", MOVE_ID_UNMARK, 3, 104, 1, 13, 130, CF_HIDDEN));
    // The escape is octal here because the caption starts with B, a hex digit: "\x13B" would be
    // read as one longer escape. Node, Link and Item have no such letter after theirs.
    table.push_back(make_control("\023By dragging", MOVE_ID_BY_DRAGGING, 1, 70, 1, 13, 131,
                                 CF_RADIO | CF_HIDDEN));
    table.push_back(make_control("\023By value", MOVE_ID_BY_VALUE, 2, 70, 1, 10, 132,
                                 CF_RADIO | CF_CHECKED | CF_HIDDEN));
    table.push_back(make_control(LABEL_POINT, 0, 2, 5, 1, 28, 0, CF_NO_BOX | CF_HIDDEN));
    table.push_back(make_control("Distance & Angle to move:", 0, 3, 9, 1, 25, 0, CF_NO_BOX));
    table.push_back(make_control("Zoom:", 0, 3, -31, 1, 5, 0, CF_NO_BOX));
    table.push_back(make_control("IN", MOVE_ID_IN, 3, -24, 1, 2, 159, 0));
    table.push_back(make_control("OUT", MOVE_ID_OUT, 3, -20, 1, 3, 160, 0));
    table.push_back(make_control("to drawing", MOVE_ID_TO_DRAWING, 3, -15, 1, 10, 157, 0));
    table.push_back(make_control("", MOVE_ID_PAN, 2, -20, 1, 3, 161, CF_PICTURE));
    // Applies to the control pushed just before, so nothing may be pushed in between.
    table.back().style = PICTURE_PAN_BUTTON;
    // The table is handed on as a bare pointer without a length, so the end control must stay
    // last.
    table.push_back(end_control());
  }
  return table;
}

// Id 0 is every label's: no control answers to it.
ScreenControl* control(int id) { return id == 0 ? nullptr : find_control_in(move_panel().data(), id); }

// Labels share id 0 and can't be found by number, so this one is found by its caption. The caption
// and the search use the same constant and must go on doing so.
ScreenControl* label_control() {
  for (ScreenControl& c : move_panel())
    if (std::strcmp(c.caption, LABEL_POINT) == 0) return &c;
  return nullptr;
}

// Accepts null, so the result of a lookup can be passed in unchecked.
void set_hidden(ScreenControl* c, bool hidden) {
  if (c == nullptr) return;
  if (hidden) c->flags |= CF_HIDDEN;
  else c->flags &= ~CF_HIDDEN;
}

bool checked(int id) {
  const ScreenControl* c = control(id);
  return c != nullptr && (c->flags & CF_CHECKED) != 0;
}

// Checks one control of a run of ids and clears the others: first 11, count 3 and id 12 checks
// Link and clears Node and Item.
void check_radio(int first, int count, int id) {
  for (int k = 0; k < count; ++k) {
    ScreenControl* c = control(first + k);
    if (c == nullptr) continue;
    if (first + k == id) c->flags |= CF_CHECKED;
    else c->flags &= ~CF_CHECKED;
  }
}

bool nodes_marked() { return (marks_summary(1) & MARKS_NODES) != 0; }

// The typed flags of the entry field: (Y mode x 16) + X mode, 0 when nothing was typed.
int typed_flags(PointF reference) {
  CoordEntry& e = g_coord.entry;
  // Cleared before the reference is set, so nothing of an earlier entry is carried into this
  // reading. The reference is the point from which relative values count.
  zero_coord_entry(&e);
  e.reference = reference;
  e.current = reference;
  // Works on a copy, so reading the value can't alter the text kept in the panel. The terminator
  // is set by hand because strncpy adds none when the source fills the buffer.
  char text[COORD_TEXT_MOST + 1];
  std::strncpy(text, g_move_panel.text, sizeof text);
  text[COORD_TEXT_MOST] = '\0';
  if (text[0] == '\0') return 0;
  return apply_typed_field(text, ENTRY_ALL_POINTS, ENTRY_KIND_POINT);
}

void redraw_panel() { draw_controls(move_panel().data(), 0); }

// The typed value's field: a click opens the last value for editing; a key typed over the
// drawing starts a new value, which replaces the last one (boxed until then) instead of running
// on from it.
void edit_entry_field(bool typed) {
  char text[COORD_TEXT_MOST + 1];
  std::strncpy(text, g_move_panel.text, sizeof text);
  text[COORD_TEXT_MOST] = '\0';
  // With FIELD_SELECT_ALL the first key replaces the old text; without it, after a click, the old
  // text can be changed in place.
  const int16_t r = edit_text_line(text, ENTRY_ROW, ENTRY_COLUMN, nullptr,
                                   typed ? FIELD_SELECT_ALL : 0, ENTRY_WIDTH - 1, 0);
  // What the field then shows is what a move reads: a text with no number, or one not read as
  // it stands, leaves the last value, and that is told.
  const std::string kept = g_move_panel.text[0] != '\0'
                               ? "the value stays " + std::string(g_move_panel.text)
                               : std::string("the field stays empty");
  // A result of 0 or more leaves the kept value alone, and the caption set below then shows that
  // value again.
  if (r < 0) {
    const TypedReading reading = read_typed_coordinates(text);
    if (tell_typed_reading(text, reading, kept)) {
      // Stores the text as it was understood, not as it was typed, so the field shows what a later
      // move will use.
      std::strncpy(g_move_panel.text, reading.as_read.c_str(), COORD_TEXT_MOST);
      g_move_panel.text[COORD_TEXT_MOST] = '\0';
    }
  }
  std::strncpy(control(MOVE_ID_ENTRY)->caption, g_move_panel.text, CONTROL_CAPTION_SIZE - 1);
  // A typed value is moved by value, not by dragging.
  if (checked(MOVE_ID_BY_DRAGGING) && (control(MOVE_ID_BY_DRAGGING)->flags & CF_HIDDEN) == 0)
    check_radio(MOVE_ID_BY_DRAGGING, 2, MOVE_ID_BY_VALUE);
  redraw_panel();
}

// Runs the node editor on what is hovered with a typed operation.
void typed_session(int op) {
  HoverState& h = g_hover;
  PointF at{};
  hover_point(&at);
  // Tested before the editor starts, so a move without a distance ends with a message and leaves
  // the hovered thing alone.
  if (typed_flags(at) == 0) {
    show_text_box(NO_DISTANCE_TEXT, TEXTBOX_PRESS_A_KEY);
    return;
  }
  // Added for the length of the editor session; update_move_panel, which move_command calls
  // afterwards, assigns the pick mode afresh and so removes the bit.
  h.pick_mode |= 0x40;
  node_edit_session(op);
  // The editor may have changed the item, so the old hover result is dropped and the next round
  // starts with nothing hovered.
  h.hover_item = nullptr;
  h.pick_kind = 0;
}

// The NodeMoveMode of the typed flags, or -1 when no axis was typed.
int mode_of_typed(int flags) {
  // The low four bits hold the X mode and the next four the Y mode, as typed_flags packs them.
  const int x = flags & 0x0F;
  const int y = (flags >> 4) & 0x0F;
  // Both axes absolute must be tested first, since the single-axis tests below would match it as
  // well. X absolute with a relative Y moves Y by a distance; X absolute alone keeps Y. The same
  // holds with the axes exchanged, except that a polar mode isn't looked for in X.
  if (x == AXIS_ABSOLUTE && y == AXIS_ABSOLUTE) return NODE_MOVE_TO_POINT;
  if (x == AXIS_ABSOLUTE)
    return y == AXIS_RELATIVE || y == AXIS_POLAR ? NODE_MOVE_Y_BY_DISTANCE : NODE_MOVE_KEEP_Y;
  if (y == AXIS_ABSOLUTE) return x == AXIS_RELATIVE ? NODE_MOVE_X_BY_DISTANCE : NODE_MOVE_KEEP_X;
  if (x == AXIS_RELATIVE || y == AXIS_RELATIVE || y == AXIS_POLAR) return NODE_MOVE_BY_VECTOR;
  return -1;
}

void box_mark_nodes(int mark) {
  PointF low{}, high{};
  // A box that wasn't completed changes no marks.
  if (rubber_box(&low, &high, BOX_STYLE) != RUBBER_DONE) return;
  // The first marking box of a run clears the marks left from before, so they can't move along
  // unnoticed. Later boxes add to the marks: two boxes around 3 and 2 different nodes leave 5
  // marked. An unmarking box clears nothing beforehand.
  if (mark != 0 && !g_move_panel.box_marked) {
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (!item->extra.empty()) clear_item_node_marks(item, MARKS_SAVED_ITEMS);
    g_move_panel.box_marked = true;
  }
  window_mark_nodes(low, high, mark);
  // Replaces the one bit and keeps the rest of the state.
  g_move_panel.state = static_cast<uint8_t>(
      (g_move_panel.state & ~MOVE_HAS_MARKED_NODES) | (marks_summary(1) & MOVE_HAS_MARKED_NODES));
}

void unmark_every_node() {
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    if (!item->extra.empty()) clear_item_node_marks(item, MARKS_SAVED_ITEMS);
  // The summary and the panel's own bit are cleared along with the nodes, so the three agree when
  // the panel is brought up to date.
  marks_summary_bits() = static_cast<int16_t>(marks_summary_bits() & ~MARKS_NODES);
  g_move_panel.state &= static_cast<uint8_t>(~MOVE_HAS_MARKED_NODES);
}

// A marked node under the pointer starts the move of every marked node.
void move_marked(PointF at) {
  if (checked(MOVE_ID_BY_DRAGGING)) {
    // Limits the drag to items with marked nodes. move_command sets the mask to 0 before each
    // target command and to its closing value at the end, so this doesn't last.
    g_edit.selection_mask = ITEM_FLAG_HAS_MARKED_NODES;
    move_by_points_or_values(0);
    return;
  }
  // Reads the text anew with the clicked node as reference; a text that names no usable axis gives
  // -1 and moves nothing.
  const int mode = mode_of_typed(typed_flags(at));
  if (mode < 0) {
    show_text_box(NO_DISTANCE_TEXT, TEXTBOX_PRESS_A_KEY);
    return;
  }
  move_marked_nodes_by_value(mode);
}

// The left button over the drawing in Node mode.
void node_target(HoverState& h) {
  // The click is sorted by what lies under the pointer: empty space starts a marking box; a node
  // with no marks about moves by the typed value; a marked node moves the marked ones; an unmarked
  // node, when others are marked, is marked as well. Anything hovered that isn't a node is
  // ignored.
  if (h.hover_item == nullptr || h.pick_kind == 0) {
    box_mark_nodes(1);
    return;
  }
  if (h.pick_kind != PICK_START_NODE && h.pick_kind != PICK_END_NODE) return;
  if (!nodes_marked()) {
    typed_session(OP_TYPED_NODE);
    return;
  }
  PointF at{};
  hover_point(&at);
  // A link's record holds its start node, and its end node is in the record after it, so an
  // end-node hit looks one record further for the mark.
  const LinkRecord* node = h.pick_kind == PICK_END_NODE ? h.hover_link + 1 : h.hover_link;
  if (node != nullptr && (node->link_flags & LINK_NODE_MARKED) != 0) {
    move_marked(at);
    return;
  }
  mark_under_cursor(TOOL_MARK_NODES);
}

}  // namespace

// The three controls are shown and hidden together, so the Un-Mark button's flag stands for all of
// them. Returning when nothing changed saves a redraw.
void update_move_mark_buttons() {
  const bool show = checked(MOVE_ID_NODE) && nodes_marked();
  ScreenControl* unmark = control(MOVE_ID_UNMARK);
  const bool shown = unmark != nullptr && (unmark->flags & CF_HIDDEN) == 0;
  if (show == shown) return;
  set_hidden(unmark, !show);
  set_hidden(control(MOVE_ID_BY_DRAGGING), !show);
  set_hidden(control(MOVE_ID_BY_VALUE), !show);
  redraw_panel();
}

// The help of the panel's choice: the entry MOVE pushed is replaced, so the stack never grows.
void show_move_help(int message) {
  // Overwrites the top of the help stack, so an entry must have been pushed before, as
  // move_command does ahead of select_move_target.
  g_help.entries[g_help.depth] = static_cast<int16_t>(message);
  help_show_top();
}

void update_move_panel() {
  HoverState& h = g_hover;
  const bool marked = nodes_marked();
  // A reference, so the assignments below change the page's idle pointer shape directly.
  uint8_t& idle = g_drawing_page.editor_pointer_shape;
  if (checked(MOVE_ID_NODE)) {
    // The record move_command saved comes back first, so the stack never grows here.
    button_commands_pop();
    // The third button unmarks while there are marked nodes and otherwise does nothing, which is
    // why this function must run again after marks change.
    button_commands_set(COMMAND_MOVE_NODE, COMMAND_NONE, marked ? COMMAND_UNMARK_NODE : COMMAND_NONE);
    h.pick_mode = PICK_MODE_NODE_TARGET;
    set_hidden(label_control(), false);
    idle = POINTER_NODE_IDLE;
    show_move_help(marked ? MSG_HELP_MOVE_MARKED_NODES : MSG_HELP_MOVE_NODE);
  } else {
    const bool link = checked(MOVE_ID_LINK);
    button_commands_pop();
    button_commands_set(link ? COMMAND_MOVE_LINK : COMMAND_MOVE_ITEM, COMMAND_NONE, COMMAND_NONE);
    h.pick_mode = link ? PICK_MODE_LINK_TARGET : PICK_MODE_ITEM_TARGET;
    // Moving to an XY coordinate is offered for nodes alone; for links and items the distance and
    // angle label remains.
    set_hidden(label_control(), true);
    idle = POINTER_IDLE;
    show_move_help(link ? MSG_HELP_MOVE_LINK : MSG_HELP_MOVE_ITEM);
  }
  redraw_panel();
  // Comes after the redraw and draws once more if the mark buttons have to appear or go.
  update_move_mark_buttons();
  show_message_area(ZOOM_TEXT);
}

void select_move_target(int n) {
  // n is 1 for Node, 2 for Link and 3 for Item; 2 gives id 11 + 2 - 1 = 12.
  check_radio(MOVE_ID_NODE, 3, MOVE_ID_NODE + n - 1);
  update_move_panel();
}

int move_command() {
  HoverState& h = g_hover;
  const uint16_t saved_mode = h.pick_mode;
  // Gives the pop in update_move_panel a record to take off. From then on each pop is followed by
  // a set, which leaves one record for the pop at the end of this function.
  button_commands_set(COMMAND_MOVE_NODE, COMMAND_NONE, COMMAND_NONE);
  h.hover_item = nullptr;
  h.pick_kind = 0;
  g_point_picking.snap_context = SNAP_CONTEXT_DEFAULT;
  h.hover_shape = POINTER_OVER_HIT;
  g_move_panel.state = 0;
  g_move_panel.box_marked = false;
  push_control_table();
  help_push(MSG_HELP_MOVE_NODE);
  select_move_target(1);
  for (;;) {
    show_prompt(MOVE_PROMPT);
    const EventCode code = next_editor_event_hover();
    if (code == EVENT_REDRAW) {
      view_keys(VIEW_REDRAW_ONLY);
      redraw_panel();
      continue;
    }
    if (code == KEY_ENTER || code == KEY_ESC || code == EVENT_QUIT) {
      // Put back in the queue so that the caller sees the quit as well and not just the end of
      // MOVE.
      if (code == EVENT_QUIT) push_input_code(EVENT_QUIT);
      break;
    }
    if (code == EVENT_POINTER_MOVE) continue;
    if (code == EVENT_CONTROL_CLICKED) {
      const int id = hit_test_controls(g_canvas_cursor.click_x, g_canvas_cursor.click_y);
      if (id == MOVE_ID_DONE) break;
      switch (id) {
        case MOVE_ID_NODE:
        case MOVE_ID_LINK:
        case MOVE_ID_ITEM: select_move_target(id - MOVE_ID_NODE + 1); break;
        case MOVE_ID_ENTRY: edit_entry_field(false); break;
        case MOVE_ID_UNMARK:
          unmark_every_node();
          update_move_panel();
          break;
        case MOVE_ID_BY_DRAGGING:
        case MOVE_ID_BY_VALUE:
          check_radio(MOVE_ID_BY_DRAGGING, 2, id);
          redraw_panel();
          break;
        case MOVE_ID_IN: repeat_zoom_while_held(KEY_PGUP, nullptr); break;
        case MOVE_ID_OUT: repeat_zoom_while_held(KEY_PGDN, nullptr); break;
        case MOVE_ID_TO_DRAWING: zoom_to_drawing(); break;
        case MOVE_ID_PAN:
          // A repaint or resize during the pan draws the page and this panel anew; the pan
          // goes on until the button is let go.
          pan_under_command([] {
            show_message_area(ZOOM_TEXT);
            redraw_panel();
          });
          break;
        default: break;
      }
      continue;
    }
    if (code == COMMAND_UNMARK_NODE) {
      // Over something hovered the unmarking applies to what is under the pointer; over empty
      // space it asks for a box.
      if (h.hover_item != nullptr && h.pick_kind != 0) mark_under_cursor(TOOL_UNMARK_NODES);
      else box_mark_nodes(0);
      update_move_panel();
      continue;
    }
    if (starts_typed_value(code)) {
      // The key that started the value goes to the front of the queue, so the entry field reads it
      // as its first character and it isn't lost.
      push_input_code_front(code);
      edit_entry_field(true);
      continue;
    }
    if (code != COMMAND_MOVE_NODE && code != COMMAND_MOVE_LINK && code != COMMAND_MOVE_ITEM) {
      // Keys that aren't MOVE's own may pan or zoom; the drawing point under the pointer is then a
      // different one and has to be worked out again.
      if (view_keys(code) != 0) update_cursor_point();
      continue;
    }
    g_edit.selection_mask = 0;
    const bool hovered = h.hover_item != nullptr && h.pick_kind != 0;
    // Refuses a hovered target when there is neither a typed value nor a marked node. Empty space
    // passes, since a marking box needs no value, and so do marked nodes, which can be dragged
    // without one.
    if (hovered && g_move_panel.text[0] == '\0' && !nodes_marked()) {
      show_text_box(NO_DISTANCE_TEXT, TEXTBOX_PRESS_A_KEY);
      continue;
    }
    if (code == COMMAND_MOVE_NODE) node_target(h);
    else if (code == COMMAND_MOVE_LINK && hovered && h.pick_kind >= 3) typed_session(OP_TYPED_LINK);
    else if (code == COMMAND_MOVE_ITEM && hovered) typed_session(OP_TYPED_ITEM);
    // Runs after each target command because marks, hover and pick mode may have changed in it.
    update_move_panel();
  }
  // Help, buttons and control table were each pushed or set at the start, so each is popped once
  // here, whichever way the loop ended.
  help_pop();
  button_commands_pop();
  pop_control_table();
  h.hover_item = nullptr;
  h.pick_kind = 0;
  h.pick_mode = saved_mode;
  g_drawing_page.editor_pointer_shape = POINTER_IDLE;
  g_edit.selection_mask = 0x12;
  // Marks are cleared on leaving if a box was used to make them in this run; marks made without a
  // box stay.
  if (g_move_panel.box_marked) {
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (!item->extra.empty()) clear_item_node_marks(item, MARKS_SAVED_ITEMS);
  }
  ++g_drawing_page.redraw_request;
  return 0;
}

void reset_move_panel() { g_move_panel = MovePanelState{}; }

// Gives -1 for both coordinates when no control has the id, including id 0, which the labels
// share.
void move_panel_control_centre(int id, int* x, int* y) {
  ScreenControl* c = control(id);
  *x = *y = -1;
  if (c == nullptr) return;
  // Works out the control's position before it is read. The halves are whole numbers: a hit width
  // of 33 at x 100 gives 116.
  layout_control(c);
  *x = c->x + c->hit_width / 2;
  *y = c->y + c->hit_height / 2;
}
