// The JOIN ITEMS panel of the node editor: the working polyline grows by the items whose ends
// touch it, found along the path automatically, chosen among several, or clicked one by one.
#include <cmath>
#include <cstdio>
#include <utility>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/command_state.h"
#include "commands/join_items.h"
#include "commands/node_edit_session.h"
#include "commands/view_buttons.h"
#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/draw_style.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/render.h"
#include "editor/view.h"
#include "geometry/geometry2d.h"
#include "geometry/geometry_host.h"
#include "geometry/layers.h"
#include "geometry/node_surgery.h"
#include "records/preferences.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "screen/tick_clock.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "ui/entry_line.h"
#include "ui/field_flags.h"
#include "ui/layer_list.h"
#include "ui/message_box.h"

namespace {

constexpr int16_t CMD_NONE = 895;

constexpr uint8_t ID_VERIFY = 'v';
constexpr uint8_t ID_FOLLOW = 'f';
constexpr uint8_t ID_BOTH_ENDS = 'b';
constexpr uint8_t ID_MIX = 'm';
constexpr uint8_t ID_GAP = 28;
constexpr uint8_t ID_FIRST_PICKER = 1;
constexpr uint8_t ID_LAST_PICKER = 2;
constexpr uint8_t ID_FIRST_LAYER = 3;
constexpr uint8_t ID_LAST_LAYER = 4;
constexpr uint8_t ID_DONE = KEY_ESC;
constexpr uint8_t NO_ID = 0;

// The pointer's picture over a node the panel may join.
constexpr uint8_t JOIN_NODE_SHAPE = 81;

// Widths of the panel's entry fields, cells.
constexpr int GAP_WIDTH = 8;
constexpr int LAYER_WIDTH = 3;

// Records of the layer range in the panel's table: shown only while layers may be mixed.
constexpr int RANGE_FIRST_RECORD = 5;
constexpr int RANGE_LAST_RECORD = 10;

// Ticks of the candidate's blink: drawn at 0, erased from 4 on and counted again from -3.
constexpr int16_t BLINK_HIDE_AT = 4;
constexpr int16_t BLINK_RESTART = -3;

constexpr char PROMPT[] = "\fJOIN ITEMS\x13";
constexpr char VIEW_HINT[] =
    "Press \vPGUP\x13 & \vPGDN\x13 to zoom in/out,\nand the \varrow keys\x13 to pan";
constexpr char CHOOSE_PROMPT[] = "Want to join this item?";
constexpr char GAP_QUESTION[] = "Enter the max gap between items to consider them touching.\n\n";
constexpr char FROM_QUESTION[] = "Process \vfrom\x13 which layer?\n\n";
constexpr char TO_QUESTION[] = "Process \fto\x13 which layer?\n\n";

// What the panel keeps between its runs; its layer range is the shared one (g_layer_range).
struct JoinPanelState {
  bool mix_layers = true;
};
JoinPanelState g_panel;

// One run of the panel: the items of the drawing before it (consumed parts of these go to the
// originals, for undo; parts made during the run are freed) and the candidate being shown.
struct JoinRun {
  std::unordered_set<const DrawingItem*> before;
  DrawingItem* blinking = nullptr;
  bool blink_shown = false;
};
JoinRun g_run;

std::vector<ScreenControl>& panel_table() {
  static std::vector<ScreenControl> t;
  if (t.empty()) {
    t.push_back(make_control("Join but \vv\x13" "erify each", ID_VERIFY, 1, 55, 1, 20, 0, 0));
    t.push_back(make_control("\vF\x13" "ollow path from its end", ID_FOLLOW, 2, 53, 1, 24, 0, 0));
    t.push_back(make_control("Join from \vb\x13" "oth ends & quit", ID_BOTH_ENDS, 3, 52, 1, 26, 0,
                             0));
    t.push_back(make_control("OK to \vm\x13" "ix layers", ID_MIX, 1, 18, 1, 16, 0, CF_CHECKBOX));
    t.push_back(make_control("", ID_GAP, 2, 40, 1, GAP_WIDTH, 0, CF_ENTRY));
    t.push_back(make_control("Process from \vl\x13" "ayer", NO_ID, 3, 2, 1, 19, 0, CF_NO_BOX));
    t.push_back(make_control("\b\x22:", ID_FIRST_PICKER, 3, 25, 1, 1, 0, 0));
    t.push_back(make_control("", ID_FIRST_LAYER, 3, 22, 1, LAYER_WIDTH, 0, CF_ENTRY));
    t.push_back(make_control("\vt\x13o", NO_ID, 3, 28, 1, 2, 0, CF_NO_BOX));
    t.push_back(make_control("\b\x22:", ID_LAST_PICKER, 3, 35, 1, 1, 0, 0));
    t.push_back(make_control("", ID_LAST_LAYER, 3, 32, 1, LAYER_WIDTH, 0, CF_ENTRY));
    t.push_back(make_control("Max \vg\x13" "ap", NO_ID, 1, 40, 1, 7, 0, CF_NO_BOX));
    ViewButtonLayout view;
    view.label = {3, -31};
    view.in = {3, -24};
    view.out = {3, -20};
    view.to_drawing = {2, -15};
    view.pan = {2, -20};
    view.to_drawing_caption = "drawing";
    append_view_buttons(&t, view);
    t.push_back(make_control("Done", ID_DONE, 0, -6, 1, 4, 0, 0));
    t.push_back(end_control());
  }
  return t;
}

// The panel's controls with the kept values: the gap, the layers and the mix box.
void fill_panel() {
  std::vector<ScreenControl>& t = panel_table();
  for (ScreenControl& c : t) {
    if (c.flags == CF_END) break;
    if (c.id == ID_MIX) {
      if (g_panel.mix_layers) c.flags |= CF_CHECKED;
      else c.flags &= ~CF_CHECKED;
    } else if (c.id == ID_GAP) {
      std::snprintf(c.caption, sizeof c.caption, "%s",
                    format_float_text(g_preferences.gap_tolerance, FLOAT_SIX_DECIMALS).c_str());
    } else if (c.id == ID_FIRST_LAYER) {
      std::snprintf(c.caption, sizeof c.caption, "%3d", g_layer_range.first);
    } else if (c.id == ID_LAST_LAYER) {
      std::snprintf(c.caption, sizeof c.caption, "%3d", g_layer_range.last);
    }
  }
  for (int i = RANGE_FIRST_RECORD; i <= RANGE_LAST_RECORD; ++i) {
    if (g_panel.mix_layers) t[static_cast<size_t>(i)].flags &= ~CF_HIDDEN;
    else t[static_cast<size_t>(i)].flags |= CF_HIDDEN;
  }
}

void draw_panel() {
  fill_panel();
  draw_controls(panel_table().data(), 0);
}

int same_layer_flag() { return g_panel.mix_layers ? 0 : JOIN_SAME_LAYER; }

// ---- the candidate choice ----

void draw_candidate(bool shown) {
  JoinRun& run = g_run;
  if (run.blinking == nullptr) return;
  draw_item_in_colour(run.blinking, shown ? item_layer(run.blinking) : COLOUR_ERASE);
  run.blink_shown = shown;
}

void blink_candidate() {
  if (g_clock.counter_b == 0) {
    draw_candidate(true);
  } else if (g_clock.counter_b >= BLINK_HIDE_AT) {
    draw_candidate(false);
    g_clock.counter_b = BLINK_RESTART;
  }
}

void show_candidate(const JoinCandidate& c) {
  if (g_run.blink_shown) draw_candidate(true);
  g_run.blinking = c.item;
  g_clock.counter_b = 0;
  char text[64];
  std::snprintf(text, sizeof text, "The blinking item has an ID of \v%-12d\x13",
                static_cast<int>(item_id(c.item)));
  draw_text_transparent(2, 1, text);
}

std::vector<ScreenControl>& choice_table() {
  static std::vector<ScreenControl> t;
  if (t.empty()) {
    t.push_back(make_control("Done", ID_DONE, 0, -6, 1, 4, 0, 0));
    t.push_back(end_control());
  }
  return t;
}

// The user's choice among the candidates found at one end: Tab or Space shows the next, Enter
// takes the one shown, Esc or Done declines.
int choose_candidate(const JoinCandidate* table, int count) {
  HoverState& h = g_hover;
  button_commands_set(CMD_NONE, CMD_NONE, CMD_NONE);
  help_push(count == 1 ? MSG_HELP_JOIN_ONE_CANDIDATE : MSG_HELP_JOIN_CHOOSE);
  help_show_top();
  const uint16_t saved_pick_mode = h.pick_mode;
  h.pick_mode |= PICK_MODE_OFF;
  std::string prompt = CHOOSE_PROMPT;
  if (count > 1) {
    prompt += "  (You have " + std::to_string(count) + " items to select from.)\nItem ID numbers: ";
    for (int k = 0; k < count; ++k) {
      if (k > 0) prompt += ", ";
      prompt += std::to_string(item_id(table[k].item));
    }
  }
  show_prompt(prompt.c_str());
  push_control_table();
  draw_controls(choice_table().data(), 0);
  int current = 0;
  show_candidate(table[current]);
  int chosen = -1;
  for (bool done = false; !done;) {
    h.tick_hook = blink_candidate;
    const EventCode code = next_editor_event_hover();
    h.tick_hook = nullptr;
    switch (code) {
      case KEY_TAB:
      case ' ':
        current = (current + 1) % count;
        show_candidate(table[current]);
        continue;
      case KEY_ENTER:
        chosen = current;
        done = true;
        continue;
      case KEY_ESC: done = true; continue;
      case EVENT_QUIT:
        push_input_code(EVENT_QUIT);
        done = true;
        continue;
      case EVENT_CONTROL_CLICKED:
        if (hit_test_controls(g_canvas_cursor.click_x, g_canvas_cursor.click_y) == ID_DONE)
          done = true;
        continue;
      default: break;
    }
    view_keys(code);
  }
  // The item is left drawn, whichever way the choice ended.
  if (!g_run.blink_shown) draw_candidate(true);
  g_run.blinking = nullptr;
  g_run.blink_shown = false;
  pop_control_table();
  help_pop();
  button_commands_pop();
  h.pick_mode = saved_pick_mode;
  return chosen;
}

// An item taken into the path shows in the editing colour.
void show_taken(DrawingItem* item) {
  draw_item_in_colour(item, COLOUR_ERASE);
  draw_item_in_colour(item, COLOUR_EDITING);
}

// A join's consumed part: an item of the drawing goes to the originals, so that the join is
// undone as one step; a part made during the panel is freed.
void release_piece(DrawingItem* piece) {
  if (g_run.before.count(piece) != 0) move_to_originals(piece);
  else delete_line(piece);
}

// ---- the panel's questions ----

// A number typed in a box: true with the value when one was entered.
template <typename T>
bool ask_value(const char* question, uint32_t type, T* value) {
  T typed = *value;
  const int result = message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 40, question,
                                 type | FIELD_SELECT_ALL, &typed, 10,
                                 nullptr, 0, nullptr);
  if (result == KEY_ESC || result == EVENT_QUIT) return false;
  *value = typed;
  return true;
}

void ask_gap() {
  float gap = g_preferences.gap_tolerance;
  if (ask_value(GAP_QUESTION, FIELD_FLOAT, &gap) && gap > 0.0f) g_preferences.gap_tolerance = gap;
}

// A layer bound taken; the other bound follows so that the first is never above the last.
// Choosing a bound lets layers mix.
void set_layer_bound(bool first, uint8_t layer) {
  LayerRange& range = g_layer_range;
  if (first) {
    range.first = layer;
    if (range.last < layer) range.last = layer;
  } else {
    range.last = layer;
    if (range.first > layer) range.first = layer;
  }
  g_panel.mix_layers = true;
}

// A layer bound typed in a message box.
void ask_layer(bool first) {
  int16_t layer = first ? g_layer_range.first : g_layer_range.last;
  if (!ask_value(first ? FROM_QUESTION : TO_QUESTION, FIELD_SHORT, &layer)) return;
  if (layer < 0 || layer > 255) return;
  set_layer_bound(first, static_cast<uint8_t>(layer));
}

void pick_bound(bool first) {
  const TextLine* chosen = pick_layer(first ? g_layer_range.first : g_layer_range.last);
  if (chosen == nullptr || chosen->id < 0 || chosen->id > 255) return;
  set_layer_bound(first, static_cast<uint8_t>(chosen->id));
}

// The panel's fields typed in place: the gap (8 cells) and the layer bounds (3 cells).
void edit_gap_field() {
  float gap = g_preferences.gap_tolerance;
  const int16_t result = edit_control_number(find_control_in(panel_table().data(), ID_GAP),
                                             GAP_WIDTH, &gap, FIELD_FLOAT | FIELD_SELECT_ALL,
                                             EXIT_ENTER);
  if (result < 0 && std::isfinite(gap) && gap > 0.0f) g_preferences.gap_tolerance = gap;
}

void edit_bound_field(bool first) {
  const ScreenControl* field =
      find_control_in(panel_table().data(), first ? ID_FIRST_LAYER : ID_LAST_LAYER);
  int16_t layer = first ? g_layer_range.first : g_layer_range.last;
  const int16_t result = edit_control_number(field, LAYER_WIDTH, &layer,
                                             FIELD_SHORT | FIELD_SELECT_ALL, EXIT_ENTER);
  if (result < 0 && layer >= 0 && layer <= 255) set_layer_bound(first, static_cast<uint8_t>(layer));
}

// ---- the panel ----

void start_panel() {
  show_prompt(PROMPT);
  draw_panel();
  show_message_area(VIEW_HINT);
  help_pop();
  help_push(MSG_HELP_JOIN_ITEMS);
  help_show_top();
  draw_button_legend(1);
  g_hover.hover_item = nullptr;
  g_hover.pick_kind = 0;
}

void redraw_working_item() {
  DrawingItem* w = g_lists.current.last;
  if (w != nullptr) draw_item_in_colour(w, COLOUR_EDITING);
}

// The hovered item joined to the working item by a join command; its result.
int join_hovered(int16_t command) {
  HoverState& h = g_hover;
  DrawingItem* c = h.hover_item;
  if (c == nullptr || c == g_lists.current.last || c->extra.empty()) return 0;
  const int working_selector =
      g_edit.node.pick == PICK_START_NODE ? JOIN_SELECT_START : JOIN_SELECT_END;
  const int candidate_selector = h.pick_kind == PICK_END_NODE ? JOIN_SELECT_END : JOIN_SELECT_START;
  draw_item_in_colour(c, COLOUR_ERASE);
  const int result = join_polylines(c, 0, command, working_selector, candidate_selector);
  if (result == 0) draw_item_in_colour(c, item_layer(c));
  return result;
}

// The working item after a join: the edit session goes on with the joined item.
void take_joined_item() {
  DrawingItem* joined = g_lists.current.last;
  g_edit.working_set = joined;
  g_edit.edited_item = joined;
  g_edit.node.item = joined;
  redraw_working_item();
}

}  // namespace

int follow_join_path(int flags, const JoinPathHooks& hooks) {
  DrawingItem* working = g_lists.current.last;
  if (working == nullptr || item_block(working) == nullptr) return 0;
  const float gap = g_preferences.gap_tolerance;
  const uint8_t own_layer = item_layer(working);
  const bool same_layer = (flags & JOIN_SAME_LAYER) != 0;
  LineList chain;
  LineList side;
  auto candidate = [&](const DrawingItem* item) {
    if (item_block(item) == nullptr || item_type(item) != ITEM_POLYLINE) return false;
    if ((item_flags(item) & ITEM_FLAG_SELECTED) == 0) return false;
    if (item_is_closed(item)) return false;
    if ((item_nodes(item)[0].node_flags & NODE_SYMMETRY_MASK) != 0) return false;
    const uint8_t layer = item_layer(item);
    if (g_layers.visibility[layer] == 0) return false;
    if (same_layer) return layer == own_layer;
    const int first = g_layer_range.first == 255 ? 0 : g_layer_range.first;
    return layer >= first && layer <= g_layer_range.last;
  };
  unlink_node(g_lists.current, working);
  for (TextLine* line = g_lists.current.first; line != nullptr;) {
    TextLine* next = line->next;
    if (!candidate(line)) {
      unlink_node(g_lists.current, line);
      append_node(side, line);
    }
    line = next;
  }
  PointF q = item_nodes(working)[item_link_count(working)].point;
  PointF p = item_nodes(working)[0].point;
  const bool may_turn = (flags & (JOIN_EITHER_END | JOIN_PATH_VERIFY)) != 0;
  bool turned = false;
  bool returned = false;
  JoinCandidate table[JOIN_CANDIDATES_MAX];
  for (;;) {
    const int count = g_lists.current.first == nullptr ? 0 : find_nearest_ends(q, gap, table);
    int chosen = -1;
    if (count == 1 && (flags & JOIN_PATH_VERIFY) == 0) chosen = 0;
    else if (count > 0) chosen = hooks.choose != nullptr ? hooks.choose(table, count) : 0;
    if (chosen < 0 || chosen >= count) {
      // Nothing more at this end: the path goes on from the working item's start, once.
      if (!may_turn || turned) break;
      std::swap(p, q);
      turned = true;
      continue;
    }
    DrawingItem* item = table[chosen].item;
    const LinkRecord* r = item_nodes(item);
    q = table[chosen].end == JOIN_SELECT_END ? r[0].point : r[item_link_count(item)].point;
    if (hooks.taken != nullptr) hooks.taken(item);
    unlink_node(g_lists.current, item);
    append_node(chain, item);
    if (point_distance(&q, &p) < gap) {
      returned = true;
      break;
    }
  }
  // The path is joined on its own, the working item last; then everything goes back.
  append_node(chain, working);
  const LineList rest = g_lists.current;
  g_lists.current = chain;
  const int joined = join_touching_items(JOIN_EITHER_END);
  chain = g_lists.current;
  g_lists.current = rest;
  append_chain(side.first, side.last);
  append_chain(chain.first, chain.last);
  return returned ? JOIN_CLOSED_BIT : joined;
}

int join_items_command() {
  CommandStartState& state = g_command_start;
  HoverState& h = g_hover;
  DrawingItem* working = g_lists.current.last;
  if (working == nullptr || item_block(working) == nullptr) return KEY_ESC;
  // The gap typed here stays with the join commands.
  const float saved_gap = g_preferences.gap_tolerance;
  g_preferences.gap_tolerance = state.join_gap > 0.0f ? state.join_gap : saved_gap;
  g_run = JoinRun{};
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    if (item != working) g_run.before.insert(item);
  const GeometryHost host = g_geometry_host;
  g_geometry_host.release_joined_piece = release_piece;
  button_commands_set(JOIN_IF_TOUCHING, JOIN_AS_IS, JOIN_WITH_LINE);
  const uint16_t saved_pick_mode = h.pick_mode;
  h.pick_mode = PICK_MODE_NODES;
  const uint8_t saved_shape = h.command_shape;
  h.command_shape = JOIN_NODE_SHAPE;
  // The working item is never its own candidate.
  const uint8_t working_flags = item_flags(working);
  set_item_flags(working, working_flags & ~ITEM_FLAG_SELECTED);
  hide_pointer();
  set_pointer_shape(POINTER_ARROW);
  push_control_table();
  help_push(MSG_HELP_JOIN_ITEMS);
  start_panel();
  int ended_by = KEY_ESC;
  for (bool done = false; !done;) {
    show_node_info(0);
    const EventCode code = next_editor_event_hover();
    if (g_form.redraw_level != 0 || code == EVENT_REDRAW) {
      g_form.redraw_level = 0;
      view_keys(VIEW_REDRAW_ONLY);
      redraw_working_item();
      start_panel();
      continue;
    }
    int id = code;
    if (code == EVENT_CONTROL_CLICKED) {
      id = hit_test_controls(g_canvas_cursor.click_x, g_canvas_cursor.click_y);
      if (run_view_button(
              id,
              [] {
                redraw_working_item();
                start_panel();
              },
              redraw_working_item)) {
        redraw_working_item();
        continue;
      }
    }
    int follow = -1;
    switch (id) {
      case KEY_ENTER:
      case KEY_ESC:  // also the Done button's id
        done = true;
        continue;
      case EVENT_QUIT:
        push_input_code(EVENT_QUIT);
        done = true;
        continue;
      case ID_FIRST_PICKER:
      case ID_LAST_PICKER:
        pick_bound(id == ID_FIRST_PICKER);
        start_panel();
        continue;
      case ID_FIRST_LAYER:
      case ID_LAST_LAYER:
        edit_bound_field(id == ID_FIRST_LAYER);
        start_panel();
        continue;
      case 'l':
      case 'L':
      case 't':
      case 'T':
        ask_layer(id == 'l' || id == 'L');
        start_panel();
        continue;
      case ID_GAP:
        edit_gap_field();
        start_panel();
        continue;
      case 'g':
      case 'G':
        ask_gap();
        start_panel();
        continue;
      case ID_MIX:
      case 'M':
        g_panel.mix_layers = !g_panel.mix_layers;
        start_panel();
        continue;
      case ID_BOTH_ENDS:
      case 'B': follow = JOIN_EITHER_END; break;
      case ID_FOLLOW:
      case 'F': follow = 0; break;
      case ID_VERIFY:
      case 'V': follow = JOIN_PATH_VERIFY; break;
      case JOIN_WITH_LINE:
      case JOIN_AS_IS:
      case JOIN_IF_TOUCHING: {
        const int result = join_hovered(static_cast<int16_t>(id));
        if (result == 0) continue;
        take_joined_item();
        if ((result & JOIN_CLOSED_BIT) != 0) ++g_edit.join_done;
        ended_by = id;
        done = true;
        continue;
      }
      default: break;
    }
    if (follow >= 0) {
      JoinPathHooks hooks;
      hooks.choose = choose_candidate;
      hooks.taken = show_taken;
      const DrawingItem* before = g_lists.current.last;
      const int result = follow_join_path(follow | same_layer_flag(), hooks);
      if (g_lists.current.last != before) take_joined_item();
      if (result <= 0) {
        start_panel();
        continue;
      }
      if ((result & JOIN_CLOSED_BIT) != 0 || follow == JOIN_EITHER_END) ++g_edit.join_done;
      ended_by = 0;
      done = true;
      continue;
    }
    if (view_keys(code) != 0) {
      update_cursor_point();
      redraw_working_item();
    }
  }
  DrawingItem* last = g_lists.current.last;
  if (last != nullptr) set_item_flags(last, item_flags(last) | (working_flags & ITEM_FLAG_SELECTED));
  g_geometry_host = host;
  state.join_gap = g_preferences.gap_tolerance;
  g_preferences.gap_tolerance = saved_gap;
  close_command_panel();
  h.hover_item = nullptr;
  h.pick_kind = 0;
  h.pick_mode = saved_pick_mode;
  h.command_shape = saved_shape;
  hide_pointer();
  g_run = JoinRun{};
  return ended_by;
}
