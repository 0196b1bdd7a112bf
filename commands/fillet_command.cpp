/*
 * Runs the fillet panel: an event loop in fillet_command turns keys, panel clicks and canvas
 * clicks into changes of the choices or into a fillet. The choices live in g_fillet,
 * g_fillet_items and the node editor's radius, and show_panel copies them to the controls, the
 * help, the left button and the pointer, so whoever changes a choice calls it afterwards. A canvas
 * click arrives as the left button's command and goes to fillet_hovered, which starts the node
 * editor on the hovered polyline or, for independent items, gathers two picks first.
 */
#include "commands/fillet_command.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands/fillet_items.h"
#include "commands/node_edit_session.h"
#include "commands/offset_command.h"
#include "commands/view_buttons.h"
#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/coord_entry.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/panel_layer_field.h"
#include "editor/page_furniture.h"
#include "editor/render.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/node_surgery.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "store/float_text.h"
#include "store/message_ids.h"
#include "ui/entry_line.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"

FilletState g_fillet;

void reset_fillet_state() {
  g_fillet = FilletState{};
  reset_fillet_items_state();
}

namespace {

constexpr int16_t CMD_FILLET_DRAG = 833;
constexpr int16_t CMD_FILLET_VALUE = 867;
constexpr uint8_t FILLET_DRAG_SHAPE = 89;
constexpr uint8_t FILLET_VALUE_SHAPE = 87;
constexpr uint8_t FILLET_NODE_SHAPE = 46;
constexpr int16_t CMD_NONE = 895;

constexpr uint8_t ID_DONE = 10;
constexpr uint8_t ID_BY_DRAGGING = 11;
constexpr uint8_t ID_BY_VALUE = 12;
constexpr uint8_t ID_RADIUS = 13;
constexpr uint8_t ID_MODIFY = 14;
constexpr uint8_t ID_INDEPENDENT = 15;
constexpr uint8_t ID_NODES = 16;
constexpr uint8_t ID_LAYER = 17;
constexpr uint8_t ID_LAYER_LIST = 18;
constexpr uint8_t ID_SAME_LAYER = 19;
// The layer field's place in the table: the layer helpers find it, and "Same as original" two
// records after it, by index.
constexpr int LAYER_FIELD_INDEX = 9;
// The controls of the independent-items mode, hidden in the nodes mode.
constexpr uint8_t ID_LAYER_LABEL = 20;
constexpr uint8_t ITEMS_ONLY[] = {ID_MODIFY, ID_LAYER_LABEL, ID_LAYER, ID_LAYER_LIST,
                                  ID_SAME_LAYER};

constexpr int RADIUS_WIDTH = 8;
constexpr uint32_t MESSAGE_FLAGS = TEXTBOX_SCREEN_CENTRE | TEXTBOX_WAIT_KEY;

constexpr char PROMPT[] = "SELECT:";
constexpr char VIEW_HINT[] = "Press PGUP & PGDN to zoom in/out,\nand the arrow keys to pan";
constexpr char TEXT_REFUSED[] = "Text items cannot be filleted.";
constexpr char SYMMETRIC_END_REFUSED[] =
    "Sorry... this aint smart enough to fillet the starting or ending node of a symmetric "
    "polyline. Pick some other location..";
constexpr char SAME_TWICE[] = "You picked the same thing twice.";
constexpr char ZERO_UNMODIFIED[] =
    "You requested a fillet of \vzero\x13, but you requested the originals \vnot\x13 be "
    "modified, so there aint nothing to do! Either specify a radius (which will create an arc) "
    "or let the originals be modified.";
constexpr char ZERO_FIXED[] =
    "You requested a fillet of \vzero\x13, but neither of the originals can be modified because "
    "they aint independent lines or arcs, so there aint nothing to do!";
constexpr char NO_VALID_FILLET[] = "No valid fillet for those two items.";

// A reference into the node editor's state, so the value typed in the panel and the one the node
// editor works with are the same variable.
float& radius() { return g_edit.node.fillet_radius; }

// Built on the first call and kept, so later changes to flags and captions last. No record is
// added after that, which keeps pointers into the table valid.
std::vector<ScreenControl>& table() {
  static std::vector<ScreenControl> t;
  if (t.empty()) {
    t.push_back(make_control("Done", ID_DONE, 0, -6, 1, 4, 0, 0));
    t.push_back(make_control("By \vd\x13ragging", ID_BY_DRAGGING, 2, 50, 1, 11, 0, CF_RADIO));
    t.push_back(make_control("By value:", ID_BY_VALUE, 3, 50, 1, 8, 0, CF_RADIO));
    t.push_back(make_control("", ID_RADIUS, 3, 63, 1, RADIUS_WIDTH, 0, CF_ENTRY));
    t.push_back(make_control("\fFILLET \vI\fNDEPENDENT ITEMS", ID_INDEPENDENT, 0, 15, 1, 23, 0,
                             CF_RADIO));
    t.push_back(make_control("\fFILLET \vN\fODES IN A POLYLINE", ID_NODES, 0, 48, 1, 23, 0,
                             CF_RADIO | CF_CHECKED));
    t.push_back(make_control("or", 0, 0, 43, 1, 2, 0, CF_NO_BOX));
    // Left of "By dragging", which its caption would otherwise run into.
    t.push_back(make_control("\vM\x13odify originals", ID_MODIFY, 2, 31, 1, 18, 0,
                             CF_CHECKBOX | CF_CHECKED));
    t.push_back(make_control("Layer for\n   fillet:", ID_LAYER_LABEL, 2, 3, 2, 9, 0, CF_NO_BOX));
    // Record 9 counted from 0, as LAYER_FIELD_INDEX says, with "Same as original" at 11. A control
    // inserted above this line moves both and needs the constant changed.
    t.push_back(make_control("  0", ID_LAYER, 2, 12, 1, 3, 0, CF_ENTRY));
    t.push_back(make_control(PANEL_LAYER_LIST_CAPTION, ID_LAYER_LIST, 2, PANEL_LAYER_LIST_COLUMN, 1,
                               PANEL_LAYER_LIST_WIDTH, 0, 0));
    t.push_back(make_control("Same as original", ID_SAME_LAYER, 3, 15, 1, 16, 0,
                             CF_CHECKBOX | CF_CHECKED));
    ViewButtonLayout view;
    view.label = {3, -31};
    view.in = {3, -24};
    view.out = {3, -20};
    view.to_drawing = {2, -15};
    view.pan = {2, -20};
    append_view_buttons(&t, view);
    // The table is handed on as a bare pointer without a length, so this record has to stay last.
    t.push_back(end_control());
  }
  return t;
}

// The callers here use the result without a null test, so the id must be one that table()
// contains.
ScreenControl* fillet_control(uint8_t id) { return find_control_in(table().data(), id); }

// Copies the state into the table and not the other way round. A flag or caption changed in the
// table alone is overwritten at the next call.
void fill_controls() {
  const auto tick = [](uint8_t id, bool on) {
    ScreenControl* c = fillet_control(id);
    if (on) c->flags |= CF_CHECKED;
    else c->flags &= ~CF_CHECKED;
  };
  tick(ID_BY_DRAGGING, !g_fillet.by_value);
  tick(ID_BY_VALUE, g_fillet.by_value);
  const FilletItemsState& items = g_fillet_items;
  tick(ID_INDEPENDENT, items.independent);
  tick(ID_NODES, !items.independent);
  tick(ID_MODIFY, items.modify_originals);
  tick(ID_SAME_LAYER, items.same_layer);
  // Only the hidden bit changes, so a checkbox keeps its tick while the nodes mode hides it.
  for (const uint8_t id : ITEMS_ONLY) {
    ScreenControl* c = fillet_control(id);
    if (items.independent) c->flags &= ~CF_HIDDEN;
    else c->flags |= CF_HIDDEN;
  }
  // Padded to the three columns of the field: layer 7 becomes two blanks and a 7.
  std::snprintf(fillet_control(ID_LAYER)->caption, sizeof fillet_control(ID_LAYER)->caption, "%3d",
                items.layer);
  const std::string text = format_float_text(radius(), 0);
  std::snprintf(fillet_control(ID_RADIUS)->caption, sizeof fillet_control(ID_RADIUS)->caption, "%s",
                text.c_str());
}

// The command a left click sends. It both selects the case in the event loop and tells the node
// editor how to work, so it has to follow by_value.
int16_t left_command() { return g_fillet.by_value ? CMD_FILLET_VALUE : CMD_FILLET_DRAG; }
// The pointer's picture over what the left button's command can fillet.
uint8_t pointer_shape() { return g_fillet.by_value ? FILLET_VALUE_SHAPE : FILLET_DRAG_SHAPE; }

// Help, legend and panel for the current choices.
void show_panel() {
  fill_controls();
  // Takes off the help entry that the push below replaces, so the stack keeps its depth however
  // often the panel is redrawn. One entry must therefore be on it before the first call;
  // fillet_command pushes it.
  help_pop();
  int help = g_fillet_items.independent ? MSG_HELP_FILLET_ITEMS : MSG_HELP_FILLET_NODES;
  // A typed radius of 0 has its own help text in both modes, at a message id 35 above the usual
  // one.
  if (g_fillet.by_value && radius() == 0.0f) help += 35;
  help_push(static_cast<int16_t>(help));
  help_show_top();
  // This is where the choice between dragging and value takes effect: the next left click arrives
  // under the command bound here.
  g_button_bindings.current[BUTTON_LEFT_BIT] = left_command();
  g_hover.item_shape = pointer_shape();
  draw_controls(table().data(), 0);
  draw_button_legend(1);
}

// The full set-up, used on entry, after a redraw and on a change of mode. The hovered item is
// dropped so that a click needs a fresh one.
void start_panel() {
  show_message_area(VIEW_HINT);
  show_prompt(PROMPT);
  show_panel();
  g_hover.hover_item = nullptr;
}

void choose(bool by_value) {
  g_fillet.by_value = by_value;
  show_panel();
}

// FILLET INDEPENDENT ITEMS or FILLET NODES IN A POLYLINE; the nodes mode forgets a first pick.
void choose_mode(bool independent) {
  // Choosing the independent mode again while it is on keeps a first pick already made.
  g_fillet_items.independent = independent;
  if (!independent) g_fillet_items.have_first = false;
  start_panel();
}

// Flipping the value is enough, because show_panel derives the checkbox from it.
void toggle(bool* value) {
  *value = !*value;
  show_panel();
}

// The radius typed into its field; Enter chooses "By value:".
void edit_radius(EventCode first_key) {
  ScreenControl* c = fillet_control(ID_RADIUS);
  // When typing over the canvas opened the field, that key goes back to the front of the input so
  // that the field reads it as its first character. A click on the field passes 0 and nothing is
  // put back.
  if (first_key != 0) push_input_code_front(first_key);
  float typed = radius();
  const int16_t result = edit_control_number(c, RADIUS_WIDTH, &typed, FIELD_FLOAT, EXIT_ENTER);
  // A negative number or another way out of the field leaves the radius and the chosen method
  // alone. Zero is accepted and means a sharp corner.
  if (result < 0 && typed >= 0.0f) {
    radius() = typed;
    g_fillet.by_value = true;
  }
  // Also needed after a refusal, since it writes the valid radius back into the caption.
  show_panel();
}

// The symmetry bits are read from the first node, so the item must have its nodes; fillet_hovered
// tests for that first.
bool symmetric(const DrawingItem* item) {
  return (item_nodes(item)[0].node_flags & NODE_SYMMETRY_MASK) != 0;
}

// With item and link null, fillet_hovered returns at once, so a click does nothing until the
// pointer has found a new target.
void clear_hover() {
  HoverState& h = g_hover;
  h.hover_item = nullptr;
  h.hover_link = nullptr;
  h.pick_kind = 0;
}

// The node editor on the temporary polyline of the two picks, then the fillet kept.
void fillet_two_picked(int16_t command, bool zero_radius) {
  FilletItemsState& s = g_fillet_items;
  // Non-zero means that the two picks give no fillet. The first pick is forgotten too, and the
  // user starts again with a new pair.
  if (fillet_two_items() != 0) {
    s.have_first = false;
    show_text_box(NO_VALID_FILLET, MESSAGE_FLAGS);
    clear_hover();
    return;
  }
  // On success the temporary polyline is the tail of the drawing list.
  DrawingItem* temp = g_lists.current.last;
  // Two links mean that the pieces share the node at the start of link 1, and that node is
  // filleted. Otherwise the pick is set on link 1 itself.
  const bool two_links = item_link_count(temp) == 2;
  // Stays 0 when the node editor is skipped, and finish_two_item_fillet is called with it all the
  // same.
  int made = 0;
  // Pieces that already meet at a zero radius are their own corner.
  if (!(zero_radius && two_links)) {
    // node_edit_session is given just a command and finds its target in the hover state, so the
    // fields are filled as if the user had pointed at the temporary polyline.
    HoverState& h = g_hover;
    h.hover_item = temp;
    h.link_index = 1;
    h.hover_link = item_nodes(temp) + 1;
    h.point_selector = PICK_POINT_NODE;
    h.pick_kind = static_cast<int16_t>(two_links ? PICK_START_NODE : PICK_ON_LINK_NEAR_START);
    if (command == CMD_FILLET_DRAG) help_push(MSG_HELP_FILLET_DRAG);
    // Cleared before the session because both marks are read after it; a value left from an
    // earlier fillet would otherwise change the method or bring up the curve message.
    g_edit.node.session_flags &= static_cast<uint8_t>(~NODE_SESSION_TYPED_FILLET);
    g_edit.node.fillet_on_curve = 0;
    hide_pointer();
    // True just for the length of a dragging session and reset directly after it.
    s.dragging = command == CMD_FILLET_DRAG;
    made = node_edit_session(command);
    s.dragging = false;
    if (command == CMD_FILLET_DRAG) help_pop();
    if (g_edit.node.fillet_on_curve != 0) get_message(MSG_FILLET_CURVE_REFUSED);
    // A radius typed during the session switches the panel to "By value:", which show_panel below
    // then displays.
    if ((g_edit.node.session_flags & NODE_SESSION_TYPED_FILLET) != 0) g_fillet.by_value = true;
  }
  finish_two_item_fillet(made, zero_radius);
  s.have_first = false;
  show_message_area(VIEW_HINT);
  show_panel();
  clear_hover();
}

// A pick of the independent-items mode: the first is kept, the second makes the fillet.
void fillet_items_pick(int16_t command) {
  FilletItemsState& s = g_fillet_items;
  const bool zero_by_value = command == CMD_FILLET_VALUE && radius() == 0.0f;
  FilletPick pick = pick_from_hover();
  // Item and link must both match to count as the same pick, so links 2 and 3 of one polyline are
  // accepted as a pair. After the message the first pick still stands.
  if (s.have_first && pick.item == s.first.item && pick.link_index == s.first.link_index) {
    show_text_box(SAME_TWICE, MESSAGE_FLAGS);
    return;
  }
  // Tested on the first pick already, so the user learns of the conflict before choosing a second
  // item. Ticking the checkbox resolves it without losing a pick.
  if (zero_by_value && !s.modify_originals) {
    show_text_box(ZERO_UNMODIFIED, MESSAGE_FLAGS);
    return;
  }
  // Stores the pick, swaps the help text for the second-pick one and returns to the event loop;
  // the fillet follows on the next valid click.
  if (!s.have_first) {
    s.first = pick;
    s.have_first = true;
    help_pop();
    help_push(MSG_HELP_FILLET_SECOND_PICK);
    help_show_top();
    clear_hover();
    return;
  }
  // With radius 0 there is no arc to add, so at least one of the two must be able to change. One
  // movable end is enough; with two fixed ones the pair is dropped.
  if (zero_by_value && s.first.fixed_end && pick.fixed_end) {
    show_text_box(ZERO_FIXED, MESSAGE_FLAGS);
    s.have_first = false;
    return;
  }
  s.second = pick;
  fillet_two_picked(command, zero_by_value);
}

// A click on a node or link: the checks, then the node editor makes the fillet.
void fillet_hovered(int16_t command) {
  HoverState& h = g_hover;
  DrawingItem* item = h.hover_item;
  LinkRecord* link = h.hover_link;
  // Comes first because the tests below read the link and the item's nodes.
  if (item == nullptr || link == nullptr || item->extra.empty()) return;
  const bool node = h.pick_kind == PICK_START_NODE || h.pick_kind == PICK_END_NODE;
  // Neither a node nor a position on a link, so the click is ignored without a message.
  if (!node && h.pick_kind < PICK_ON_LINK_NEAR_START) return;
  // Codes below LINK_RIGID_LINE are refused in both modes, with the same message the node editor's
  // curve mark leads to.
  if (link->code < LINK_RIGID_LINE) {
    get_message(MSG_FILLET_CURVE_REFUSED);
    return;
  }
  if (item_is_text(item)) {
    show_text_box(TEXT_REFUSED, MESSAGE_FLAGS);
    return;
  }
  // A symmetric polyline's first two links carry its symmetry line, which is no outline.
  if (symmetric(item) && h.link_index < 2) return;
  // The independent mode leaves here, so the restrictions below hold for the nodes mode alone.
  if (g_fillet_items.independent) {
    fillet_items_pick(command);
    return;
  }
  const uint8_t type = item_type(item);
  const bool zero_by_value = command == CMD_FILLET_VALUE && radius() == 0.0f;
  // On a rounded rectangle just its arcs can be changed, by a click on the arc itself and not with
  // a typed radius of 0. Other clicks are passed over silently.
  if (type == ITEM_ROUNDED_RECTANGLE && (node || !code_is_arc(link->code) || zero_by_value))
    return;
  if (symmetric(item)) {
    // Links 0 and 1 were ruled out above, so the outline starts at link 2. In an item of 6 links,
    // a pick on link 2 or on the end node of link 5 is refused, while link 3, link 4 and the rest
    // of link 5 go on.
    if (h.link_index == 2 || (h.link_index == item_link_count(item) - 1 &&
                              h.pick_kind == PICK_END_NODE)) {
      show_text_box(SYMMETRIC_END_REFUSED, MESSAGE_FLAGS);
      return;
    }
  }
  // A typed radius of 0 works on a link but does nothing on a node.
  if (zero_by_value && node) return;
  // Matched by the pop after the session under the same condition, so the panel's own entry is on
  // top again when show_panel replaces it.
  if (command == CMD_FILLET_DRAG) help_push(MSG_HELP_FILLET_DRAG);
  g_edit.node.session_flags &= static_cast<uint8_t>(~NODE_SESSION_TYPED_FILLET);
  g_edit.node.fillet_on_curve = 0;
  hide_pointer();
  node_edit_session(command);
  if (command == CMD_FILLET_DRAG) help_pop();
  if (g_edit.node.fillet_on_curve != 0) get_message(MSG_FILLET_CURVE_REFUSED);
  if ((g_edit.node.session_flags & NODE_SESSION_TYPED_FILLET) != 0) g_fillet.by_value = true;
  show_message_area(VIEW_HINT);
  // Comes after by_value may have changed, so that the button binding and the pointer follow the
  // new method.
  show_panel();
  h.hover_item = nullptr;
  h.hover_link = nullptr;
  h.pick_kind = 0;
}

}  // namespace

int fillet_command() {
  HoverState& h = g_hover;
  hide_pointer();
  // The other two buttons send CMD_NONE, which the loop below answers with a question.
  button_commands_set(left_command(), CMD_NONE, CMD_NONE);
  // Saved before start_panel, because show_panel overwrites the item shape.
  const uint16_t saved_pick_mode = h.pick_mode;
  const uint8_t saved_shape = h.item_shape;
  const uint8_t saved_node_shape = h.item_node_shape;
  h.item_node_shape = FILLET_NODE_SHAPE;
  h.pick_mode = PICK_MODE_NODES | PICK_MODE_LINKS | PICK_MODE_ITEM_REPORTS;
  // A first pick left from an earlier run is dropped, as its item may have been changed or deleted
  // since.
  g_fillet_items.have_first = false;
  // Gives the first show_panel an entry to pop; it is replaced at once by the help for the current
  // mode.
  help_push(MSG_HELP_FILLET_NODES);
  push_control_table();
  start_panel();
  for (bool done = false; !done;) {
    const EventCode code = next_editor_event_hover();
    // The panel is drawn anew from the state, so a redraw loses neither the choices nor a first
    // pick.
    if (g_form.redraw_level != 0 || code == EVENT_REDRAW) {
      g_form.redraw_level = 0;
      view_keys(VIEW_REDRAW_ONLY);
      start_panel();
      continue;
    }
    switch (code) {
      case KEY_ENTER:
      case KEY_ESC: done = true; continue;
      // The event is put back in the queue, so the code that called this command sees it as well
      // and can end in turn.
      case EVENT_QUIT: push_input_code(EVENT_QUIT); done = true; continue;
      // An answer of 0 ends the command; with another one the loop goes on.
      case CMD_NONE: done = ask_catalogue_choice(MSG_FILLET_BUTTON_CHOICE, 1) == 0; continue;
      case 'd':
      case 'D': choose(false); continue;
      case 'i':
      case 'I': choose_mode(true); continue;
      case 'n':
      case 'N': choose_mode(false); continue;
      case 'm':
      case 'M': toggle(&g_fillet_items.modify_originals); continue;
      // Which of the two arrives was decided by show_panel when it bound the left button.
      case CMD_FILLET_DRAG:
      case CMD_FILLET_VALUE: fillet_hovered(code); continue;
      case EVENT_CONTROL_CLICKED: {
        const int id = hit_test_controls(g_canvas_cursor.click_x, g_canvas_cursor.click_y);
        switch (id) {
          case ID_DONE: done = true; continue;
          case ID_BY_DRAGGING: choose(false); continue;
          case ID_BY_VALUE: choose(true); continue;
          case ID_RADIUS: edit_radius(0); continue;
          case ID_INDEPENDENT: choose_mode(true); continue;
          case ID_NODES: choose_mode(false); continue;
          case ID_MODIFY: toggle(&g_fillet_items.modify_originals); continue;
          case ID_SAME_LAYER: toggle(&g_fillet_items.same_layer); continue;
          case ID_LAYER: {
            bool hit = false;
            edit_panel_layer_field(LAYER_FIELD_INDEX, &hit, &g_fillet_items.layer);
            // The layer helper works on the checkbox in the table, so its tick is copied to the
            // state here. Without this the next fill_controls would set it back.
            g_fillet_items.same_layer = (fillet_control(ID_SAME_LAYER)->flags & CF_CHECKED) != 0;
            continue;
          }
          case ID_LAYER_LIST:
            pick_panel_layer(LAYER_FIELD_INDEX, &g_fillet_items.layer);
            g_fillet_items.same_layer = (fillet_control(ID_SAME_LAYER)->flags & CF_CHECKED) != 0;
            show_panel();
            continue;
          // Ids that are not the panel's own belong to the view buttons; start_panel is passed
          // along so that the panel can be shown again.
          default: run_view_button(id, start_panel); continue;
        }
      }
      default: break;
    }
    // Reached by codes the switch did not take, so the letters d, i, n and m are commands and do
    // not start a number.
    if (starts_typed_value(code)) {
      edit_radius(code);
      continue;
    }
    // A non-zero answer means that the key was used for the view, so the drawing point under the
    // cursor is worked out again.
    if (view_keys(code) != 0) update_cursor_point();
  }
  close_command_panel();
  // Every way out of the loop passes here, so the hover settings changed on entry and by
  // show_panel are put back for the next command.
  h.hover_item = nullptr;
  h.pick_kind = 0;
  h.pick_mode = saved_pick_mode;
  h.item_shape = saved_shape;
  h.item_node_shape = saved_node_shape;
  return 0;
}
