/*
 * Runs the mode in which the user tries a tool diameter on a clicked item and then gives that
 * width to finishing or roughing tools. run_mode reads events and sends them to act_on_control,
 * pick or edit_field; a pick either tries the typed diameter or follows the pointer in
 * drag_tool_diameter. Both ways go through try_diameter, which fills the tool-path list and draws
 * it in XOR. g_tool_diameter_mode holds the controls, the sizes, the picked item and whether a
 * preview is on show. A preview must be erased while its path is still in the list, so
 * erase_preview comes before clear_tool_path.
 */
#include "commands/tool_diameter_mode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cam/machining_block.h"
#include "cam/make_nc.h"
#include "cam/tool_diameter_check.h"
#include "commands/machining_pickers.h"
#include "commands/view_buttons.h"
#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/draw_style.h"
#include "editor/editor_page.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/pick_strip.h"
#include "editor/render.h"
#include "editor/undo_store.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/link_side.h"
#include "geometry/polyline_ends.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "text/text_items.h"
#include "ui/entry_line.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"

ToolDiameterMode g_tool_diameter_mode;

// Drops the control table too, so the next run builds it again with its default radios and step.
void reset_tool_diameter_mode() { g_tool_diameter_mode = ToolDiameterMode{}; }

namespace {

constexpr EventCode CMD_DRAG_DIAMETER = 880;
constexpr EventCode CMD_FIXED_DIAMETER = 881;
constexpr EventCode CMD_SET_DIAMETER = 882;
constexpr EventCode CMD_FINISHED = 888;
constexpr EventCode CMD_NONE = 895;
constexpr char TITLE[] = "\fCheck and Set Tool Diameters";
constexpr char SET_PROMPT[] =
    "\fClick each item you want to set the \v%s\f tool to a diameter of \v%s\n\fOr draw a "
    "selection box around the items.";
constexpr uint32_t MESSAGE_FLAGS = TEXTBOX_SCREEN_CENTRE | TEXTBOX_WAIT_KEY;
// The keys that start typing a diameter.
constexpr char DIAMETER_KEYS[] = "*+,-.0123456789<=>";
constexpr int FIELD_WIDTH = 8;

enum ControlId : uint8_t {
  ID_DONE = 10, ID_BY_DRAGGING = 11, ID_BY_DIAMETER = 12, ID_DIAMETER = 13, ID_FINISHING = 14,
  ID_ROUGHING = 15, ID_CONTINUOUS = 16, ID_IN_STEPS = 17, ID_STEP = 18,
};

// The last row of the mode's controls; the help's text starts below it, a row between.
constexpr int LAST_CONTROL_ROW = 10;

// The radios form two pairs, dragging or diameter and continuous or steps, and each pair starts
// with one checked. The closing end_control marks the end of the table, so new controls go before
// it.
std::vector<ScreenControl> make_controls() {
  std::vector<ScreenControl> t;
  t.push_back(make_control("Done", ID_DONE, 0, -5, 1, 4, 0, 0));
  t.push_back(make_control("\x0e" "By dragging", ID_BY_DRAGGING, 2, -31, 1, 14, 0,
                           CF_RADIO | CF_CHECKED));
  t.push_back(make_control("\x0e" "By diameter:", ID_BY_DIAMETER, 3, -31, 1, 14, 0, CF_RADIO));
  t.push_back(make_control("", ID_DIAMETER, 3, -15, 1, FIELD_WIDTH, 0, 0));
  t.push_back(make_control("\x0e" "Continuous", ID_CONTINUOUS, 5, -29, 1, 12, 0, CF_RADIO));
  t.push_back(make_control("\x0e" "In steps:", ID_IN_STEPS, 6, -29, 1, 12, 0,
                           CF_RADIO | CF_CHECKED));
  t.push_back(make_control(".015625", ID_STEP, 6, -15, 1, FIELD_WIDTH, 0, 0));
  t.push_back(make_control("\vUse this diameter for the:", 0, 9, -31, 1, 27, 0, CF_NO_BOX));
  t.push_back(make_control("Finishing tool", ID_FINISHING, LAST_CONTROL_ROW, -31, 1, 15, 0, 0));
  t.push_back(make_control("Roughing tool", ID_ROUGHING, LAST_CONTROL_ROW, -15, 1, 14, 0, 0));
  t.push_back(end_control());
  return t;
}

// The pixel row under the mode's controls, laid out for the window as it now is.
int help_top_below_controls() { return help_top_below_row(LAST_CONTROL_ROW); }

ScreenControl* control(uint8_t id) {
  return find_control_in(g_tool_diameter_mode.controls.data(), id);
}
bool checked(uint8_t id) {
  const ScreenControl* c = control(id);
  return c != nullptr && (c->flags & CF_CHECKED) != 0;
}
void set_flag(uint8_t id, uint32_t flag, bool on) {
  ScreenControl* c = control(id);
  if (c == nullptr) return;
  if (on) c->flags |= flag;
  else c->flags &= ~flag;
}
// Anything that is not a finite number above zero becomes 0, which the mode reads as "no size
// given".
float field_value(uint8_t id) {
  const ScreenControl* c = control(id);
  if (c == nullptr) return 0.0f;
  const double v = read_c_number(c->caption, nullptr);
  return std::isfinite(v) && v > 0.0 ? static_cast<float>(v) : 0.0f;
}
std::string size_text(float value) { return value > 0.0f ? format_float_text(value, FLOAT_SIX_DECIMALS) : ""; }
// A hidden control gets its new text but is not drawn; it appears when show_mode next reveals it.
void set_caption(uint8_t id, const std::string& text) {
  ScreenControl* c = control(id);
  if (c == nullptr) return;
  std::snprintf(c->caption, CONTROL_CAPTION_SIZE, "%s", text.c_str());
  if ((c->flags & CF_HIDDEN) == 0) draw_controls(c, 1);
}

EventCode left_command() { return checked(ID_BY_DIAMETER) ? CMD_FIXED_DIAMETER : CMD_DRAG_DIAMETER; }

// The mode's prompt, controls and button legend, drawn as they stand.
void draw_mode() {
  show_prompt(TITLE);
  draw_controls(g_tool_diameter_mode.controls.data(), 0);
  draw_button_legend(1);
}

// Brings the screen and the left button in line with the radios: the step controls show only while
// dragging, and a left click sends the command of the chosen way. Call it after a radio changes.
void show_mode() {
  const bool dragging = checked(ID_BY_DRAGGING);
  for (const uint8_t id : {ID_CONTINUOUS, ID_IN_STEPS, ID_STEP}) set_flag(id, CF_HIDDEN, !dragging);
  g_button_bindings.current[BUTTON_LEFT_BIT] = left_command();
  draw_mode();
}

// The page drawn again under the mode, whole, for the window's size (a resize moves the tabs, the
// drawing and the panel's place), and the mode's help over it; the caller draws the panel. The
// redraw paints over the XOR preview, which is dropped rather than erased.
void redraw_page_under_mode() {
  g_tool_diameter_mode.preview_shown = false;
  clear_tool_path();
  redraw_page_under_command();
  help_show_top();
}

// The two flags are independent bits, so the partner has to be cleared here or both radios would
// show as checked.
void choose_radio(uint8_t on, uint8_t off) {
  set_flag(on, CF_CHECKED, true);
  set_flag(off, CF_CHECKED, false);
}


// The field edited in place; a changed value is shown with up to 6 decimals and chooses the
// field's radio ("By diameter:" or "In steps:").
void edit_field(uint8_t id) {
  // The edit works on a copy, and the stored size changes only on a negative result with a finite
  // number. A typed -0.5 is stored as 0 and leaves the field blank. The caption is rewritten from
  // the stored size in either case, so rejected typing does not stay on show.
  ToolDiameterMode& m = g_tool_diameter_mode;
  ScreenControl* c = control(id);
  if (c == nullptr) return;
  float* value = id == ID_DIAMETER ? &m.diameter : &m.step;
  float typed = *value;
  const int16_t result =
      edit_control_number(c, FIELD_WIDTH, &typed, FIELD_FLOAT, EXIT_ENTER);
  if (result < 0 && std::isfinite(typed)) {
    *value = typed > 0.0f ? typed : 0.0f;
    if (id == ID_DIAMETER) choose_radio(ID_BY_DIAMETER, ID_BY_DRAGGING);
    else choose_radio(ID_IN_STEPS, ID_CONTINUOUS);
  }
  std::snprintf(c->caption, CONTROL_CAPTION_SIZE, "%s", size_text(*value).c_str());
  show_mode();
}

void glide_to(uint8_t id) {
  const ScreenControl* c = control(id);
  if (c != nullptr) glide_pointer(c->x + c->hit_width / 2, c->y + c->hit_height / 2);
}

// Drawing the same path a second time in XOR takes it off the screen. This needs the path still in
// the tool-path list and the view scale it was drawn with.
void erase_preview() {
  ToolDiameterMode& m = g_tool_diameter_mode;
  if (m.preview_shown) draw_trial_path();
  m.preview_shown = false;
}

// A new trial on the item: the old preview erased, the new one drawn. True when it made a path.
bool try_diameter(DrawingItem* item, float diameter, int kind) {
  erase_preview();
  clear_tool_path();
  // On failure the old preview is already gone and preview_shown is false, so the caller has only
  // the shown size to correct.
  if (trial_tool_path(item, diameter, kind) == nullptr) return false;
  draw_trial_path();
  g_tool_diameter_mode.preview_shown = true;
  return true;
}

// Why a clicked item cannot be tried, told to the user: false when it cannot.
bool item_can_be_tried(DrawingItem* item) {
  const GeometryBlock* block = item_block(item);
  CamParams p;
  if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID ||
      !get_block_cam(const_cast<GeometryBlock*>(block), &p) || p.operation == CAM_OP_DRAWING_AID) {
    show_text_box(TRIAL_DRAWING_AID_TEXT, MESSAGE_FLAGS);
    return false;
  }
  if (item_is_text(item) && text_is_single_stroke(item)) {
    show_catalogue_box(MSG_TRIAL_SINGLE_STROKE, "");
    return false;
  }
  if (item_type(item) == ITEM_POLYLINE && !item_is_closed(item) && close_if_touching(item) != 1) {
    show_catalogue_box(MSG_TRIAL_OPEN_POLYLINE, "");
    return false;
  }
  return true;
}

std::string width_not_listed_text(float width) {
  const std::string shown = format_float_text(width, FLOAT_SIX_DECIMALS);
  // The format's own size plus 64 characters leaves room for the width put into it.
  char text[sizeof TRIAL_WIDTH_NOT_LISTED_FORMAT + 64];
  std::snprintf(text, sizeof text, TRIAL_WIDTH_NOT_LISTED_FORMAT, shown.c_str());
  return text;
}

// What a set answers: "Did it.", why the item has no tool to set, or that no listed tool
// cuts the width.
void answer_set(int result, float width) {
  if (result == 1) {
    show_corner_status("Did it.");
  } else if (result == 0) {
    show_text_box(TRIAL_DRAWING_AID_TEXT, MESSAGE_FLAGS);
  } else if (result == TRIAL_WIDTH_NOT_LISTED) {
    show_text_box(width_not_listed_text(width).c_str(), MESSAGE_FLAGS);
  } else {
    show_text_box(TRIAL_ISLAND_TEXT, MESSAGE_FLAGS);
  }
}

// The sets of one run share one undo step, begun by the first item set.
struct WidthRun {
  float width = 0.0f;
  bool finishing = true;
  int count = 0;
  bool undo_begun = false;

  // Saves the item for undo before set_tool_width changes it. Drawing aids and islands are not
  // saved, so a click on one of them does not begin an undo step; set_tool_width is still called,
  // as its result picks the message. Only a result of 1 counts and marks the machining as changed.
  int set(DrawingItem* item) {
    CamParams p;
    const bool settable = get_block_cam(item_block(item), &p) &&
                          p.operation != CAM_OP_DRAWING_AID && p.operation != CAM_OP_ISLAND;
    if (settable) {
      if (!undo_begun) undo_save_item(item);
      else undo_save_another_item(item);
      undo_begun = true;
    }
    const int result = set_tool_width(item, width, finishing);
    if (result == 1) {
      ++count;
      mark_machining_changed();
    }
    return result;
  }
};

// The order decides the text: a point that is also a drawing aid is described as a drawing aid.
std::string hovered_summary(const DrawingItem* item) {
  const GeometryBlock* block = item_block(item);
  CamParams p;
  if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID ||
      !get_block_cam(const_cast<GeometryBlock*>(block), &p) || p.operation == CAM_OP_DRAWING_AID)
    return "This item is\na drawing aid.";
  if (item_type(item) == ITEM_POINT) return "This item\nis a point.";
  if (p.operation == CAM_OP_ISLAND) return "This item\nis an island.";
  return cam_summary_text(p);
}

// Lets the user set items by click or by box until the picker ends. The returned count covers the
// whole run, including an item set before the call. The lambdas hold the run by reference, so it
// must outlive run_item_picker.
int set_widths(WidthRun& run) {
  const std::string width = format_float_text(run.width, FLOAT_SIX_DECIMALS);
  char prompt[256];
  std::snprintf(prompt, sizeof prompt, SET_PROMPT, run.finishing ? "Finish" : "Rough", width.c_str());
  ItemPicker p;
  p.prompt = prompt;
  p.pick_command = CMD_SET_DIAMETER;
  p.help = MSG_HELP_SET_TOOL_DIAMETER;
  p.hover = [](const DrawingItem* item) {
    if (item != nullptr) help_box_text(hovered_summary(item).c_str());
  };
  // A click answers for its one item at once and the picker goes on, whatever the result was.
  p.pick = [&run](DrawingItem* item) {
    answer_set(run.set(item), run.width);
    return PickStep::GO_ON;
  };
  p.box = [&run](PointF low, PointF high) {
    // The run's count goes on across boxes, so the message needs the difference: with 3 set before
    // and 8 after, it says "Set 5 items."
    const int before = run.count;
    int refused = 0;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      // An item must both carry the selected flag and lie inside the box. Drawing aids and islands
      // are then passed over without a message, unlike on a click, because a box easily takes them
      // in.
      if ((item_flags(item) & ITEM_FLAG_SELECTED) == 0 || !item_inside_box(item, low, high)) continue;
      const GeometryBlock* block = item_block(item);
      if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID) continue;
      CamParams c;
      if (!get_block_cam(item_block(item), &c) || c.operation == CAM_OP_DRAWING_AID ||
          c.operation == CAM_OP_ISLAND)
        continue;
      if (run.set(item) == TRIAL_WIDTH_NOT_LISTED) ++refused;
    }
    // One box for the whole selection: how many were set, and the refusal once with its count.
    std::string text;
    char count[64];
    if (run.count > before) {
      std::snprintf(count, sizeof count, "Set %d items.", run.count - before);
      text = count;
    }
    if (refused > 0) {
      std::snprintf(count, sizeof count, " %d items are left as they were.", refused);
      // With 5 set and 2 refused the box shows "Set 5 items.", then on a new line the refusal text
      // ending in " 2 items are left as they were."
      text += (text.empty() ? "" : "\n") + width_not_listed_text(run.width) + count;
    }
    if (!text.empty()) show_text_box(text.c_str(), MESSAGE_FLAGS);
  };
  run_item_picker(p);
  return run.count;
}

// "Finishing tool" or "Roughing tool": the picked item first, then the items the user picks.
void set_tools(bool finishing) {
  ToolDiameterMode& m = g_tool_diameter_mode;
  // Written as a negated comparison so that a value that is not a number would be turned away as
  // well.
  if (!(m.diameter > 0.0f)) {
    show_text_box(TRIAL_NO_SIZE_TEXT, MESSAGE_FLAGS);
    return;
  }
  // A failed trial by diameter bars the set until an item is picked again; typing another size
  // does not lift it.
  if (m.failures > 0) {
    show_text_box(TRIAL_INVALID_SIZE_TEXT, MESSAGE_FLAGS);
    return;
  }
  // The preview goes before the picker starts, so that no XOR path is left on a screen the picker
  // draws on.
  erase_preview();
  WidthRun run;
  run.width = m.diameter;
  run.finishing = finishing;
  if (m.picked != nullptr) answer_set(run.set(m.picked), run.width);
  set_widths(run);
}

// Tries the typed size on the item with no side prescribed. A failure blanks the shown diameter
// and the field but leaves m.diameter as it was; the failure count is what stops set_tools from
// using it.
void by_diameter(DrawingItem* item) {
  ToolDiameterMode& m = g_tool_diameter_mode;
  if (!(m.diameter > 0.0f)) {
    show_catalogue_box(MSG_TRIAL_NO_DIAMETER, "");
    glide_to(ID_DIAMETER);
    return;
  }
  if (try_diameter(item, m.diameter, TRIAL_ANY_SIDE)) {
    show_trial_diameter(m.diameter);
  } else {
    show_trial_diameter(0.0f);
    ++m.failures;
  }
}

// A control was clicked: false when it ends the mode.
bool act_on_control(int id) {
  switch (id) {
    case ID_DONE: return false;
    case ID_DIAMETER:
    // edit_field calls show_mode itself, so these return without a second drawing.
    case ID_STEP: edit_field(static_cast<uint8_t>(id)); return true;
    case ID_BY_DRAGGING: choose_radio(ID_BY_DRAGGING, ID_BY_DIAMETER); break;
    case ID_BY_DIAMETER: choose_radio(ID_BY_DIAMETER, ID_BY_DRAGGING); break;
    case ID_CONTINUOUS: choose_radio(ID_CONTINUOUS, ID_IN_STEPS); break;
    case ID_IN_STEPS: choose_radio(ID_IN_STEPS, ID_CONTINUOUS); break;
    case ID_FINISHING:
    case ID_ROUGHING:
      set_tools(id == ID_FINISHING);
      break;
    default: return true;
  }
  show_mode();
  return true;
}

// A left click on an item: false when the mode ends.
bool pick(EventCode code) {
  ToolDiameterMode& m = g_tool_diameter_mode;
  DrawingItem* item = g_hover.hover_item;
  if (item == nullptr || item_type(item) == ITEM_POINT) return true;
  if (!item_can_be_tried(item)) return true;
  // Remembered before the trial, because set_tools gives its width to this item first. Clearing
  // the failures here makes the count belong to the newest pick.
  m.picked = item;
  m.failures = 0;
  if (code == CMD_FIXED_DIAMETER) {
    by_diameter(item);
    return true;
  }
  // A step of 0 would leave nothing to round to, so the drag is not started and the pointer is
  // moved to the step field.
  if (checked(ID_IN_STEPS) && !(m.step > 0.0f)) {
    show_text_box(TRIAL_NO_STEP_TEXT, MESSAGE_FLAGS);
    glide_to(ID_STEP);
    return true;
  }
  float size = m.diameter;
  const EventCode end = drag_tool_diameter(&size);
  // A cancelled drag keeps the earlier diameter. A quit comes back as Esc too, with the quit event
  // pushed back for run_mode to read.
  if (end == KEY_ESC) return true;
  // The size is 0 when the drag ended with no working trial; the field is then blank and set_tools
  // asks for a size.
  m.diameter = size;
  set_caption(ID_DIAMETER, size_text(size));
  // The click that ends a drag also acts on a control under the pointer, so the user can go
  // straight from dragging to "Finishing tool". Enter ends the drag without this.
  if (end == CMD_FINISHED) {
    const int id = hit_test_controls(g_pointer.wanted_x, g_pointer.wanted_y);
    if (id > 0) return act_on_control(id);
  }
  return true;
}

void run_mode() {
  show_mode();
  for (;;) {
    // Set on each pass, as the commands run from this loop may leave another pick mode behind.
    g_hover.pick_mode = PICK_MODE_LINKS | PICK_MODE_ITEM_MARKERS;
    const EventCode code = next_editor_event_hover();
    if (g_form.redraw_level != 0 || code == EVENT_REDRAW) {
      redraw_page_under_mode();
      show_mode();
      // A code the reader handed over with a repaint pending acts on the page as now drawn.
      if (code == EVENT_REDRAW) continue;
    }
    if (code == KEY_ESC) return;
    if (code == EVENT_QUIT) {
      // Pushed back so that the caller's own loop gets the quit as well.
      push_input_code(EVENT_QUIT);
      return;
    }
    if (code == EVENT_CONTROL_CLICKED) {
      if (!act_on_control(hit_test_controls(g_canvas_cursor.click_x, g_canvas_cursor.click_y))) return;
      continue;
    }
    if (code == CMD_DRAG_DIAMETER || code == CMD_FIXED_DIAMETER) {
      if (!pick(code)) return;
      continue;
    }
    // The lower bound matters: strchr also finds the string's closing zero, so a code of 0 would
    // count as a diameter key. The key is put back at the front of the input, where the field
    // reads it as its first character.
    if (code > 0 && code < 128 && std::strchr(DIAMETER_KEYS, code) != nullptr) {
      push_input_code_front(code);
      edit_field(ID_DIAMETER);
      continue;
    }
    if (view_keys(code) != 0) update_cursor_point();
  }
}

}  // namespace

// Draws the trial path in XOR, so a second call erases it. The width comes from the first item's
// finishing cut and serves for the whole list. A cut width of 0.25 at 100 pixels per unit gives a
// pen of 25 and a circle radius of 12.
void draw_trial_path() {
  DrawingItem* first = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
  if (first == nullptr) return;
  CamParams p;
  if (!get_block_cam(item_block(first), &p)) return;
  const int wide = static_cast<int>(std::trunc(p.finishing.cut_width * g_view.scale_x));
  // Under two pixels wide the radius would be 0, so nothing is drawn.
  if (wide / 2 <= 0) return;
  DrawStyle& style = g_draw_style;
  const DrawStyle kept = style;
  style.xor_tool_paths = 1;
  style.draw_colour = COLOUR_FINISH_WIDE;
  // The caps keep both values inside 16 bits when the view is zoomed far in.
  style.pen_width = static_cast<int16_t>(std::min(wide, 30000));
  style.tool_circle_radius = static_cast<int16_t>(std::min(wide / 2, 15000));
  for (DrawingItem* item = first; item != nullptr; item = item->next) {
    draw_tool_circles(item);
    draw_tool_path_item(item);
  }
  // The style is shared by other drawing, so every changed field is put back at once.
  style = kept;
}

// Changes only what is shown, not m.diameter. The text is padded or cut to exactly 8 characters,
// so a short size covers a longer one before it; 0 shows as blank.
void show_trial_diameter(float diameter) {
  const std::string size = size_text(diameter);
  char text[64];
  std::snprintf(text, sizeof text, "Current tool diameter: \f%-8.8s", size.c_str());
  show_message_area(text);
  set_caption(ID_DIAMETER, size);
}

// Follows the pointer, trying the distance from the link to the pointer as the diameter, until
// Enter or a click accepts or Esc cancels. The diameter is written only on acceptance, and the
// preview then stays on show for the caller to erase later. The early return comes before the
// button commands are set, so each set has its pop.
EventCode drag_tool_diameter(float* diameter) {
  ToolDiameterMode& m = g_tool_diameter_mode;
  DrawingItem* item = g_hover.hover_item;
  if (item == nullptr || item->extra.empty()) return KEY_ESC;
  const LinkRecord* link = g_hover.hover_link != nullptr ? g_hover.hover_link : item_nodes(item);
  erase_preview();
  clear_tool_path();
  button_commands_set(CMD_FINISHED, CMD_NONE, CMD_NONE);
  draw_button_legend(1);
  // One screen pixel in drawing units, the smallest distance or change the drag reacts to.
  const float pixel = g_view.scale_x > 0.0f ? 1.0f / g_view.scale_x : 0.0f;
  const bool in_steps = checked(ID_IN_STEPS) && m.step > 0.0f;
  // The last size that made a path; 0 means none is on show.
  float last = 0.0f;
  int last_kind = TRIAL_ANY_SIDE;
  EventCode end = KEY_ESC;
  for (;;) {
    const EventCode code = next_editor_event();
    if (g_form.redraw_level != 0 || code == EVENT_REDRAW) {
      // The page is drawn again under the drag, and the drag goes on with the last size tried on
      // show: the input read with the repaint is still the drag's, read next.
      redraw_page_under_mode();
      draw_mode();
      // The redraw dropped the preview, so it is made again from the last size and side without
      // waiting for the pointer to move.
      if (last > 0.0f && try_diameter(item, last, last_kind)) show_trial_diameter(last);
      if (code == EVENT_REDRAW) continue;
    }
    if (code == KEY_ENTER || code == CMD_FINISHED) {
      *diameter = last;
      end = code;
      break;
    }
    if (code == KEY_ESC || code == EVENT_QUIT) {
      if (code == EVENT_QUIT) push_input_code(EVENT_QUIT);
      erase_preview();
      clear_tool_path();
      break;
    }
    if (code != EVENT_POINTER_MOVE) continue;
    const PointF p = g_hover.cursor_point;
    double d = link_side_distance(item, link, &p);
    // Rounds towards zero, keeping the side's sign. With a step of 0.015625, a distance of 0.05 is
    // 3.2 steps and becomes 0.046875; -0.05 becomes -0.046875.
    if (in_steps) d = std::trunc(d / m.step) * m.step;
    int kind = 0;
    // The sign picks the side and the size is the distance without it. Closer than a pixel to the
    // link there is no clear side, so the move is ignored.
    if (d >= pixel) kind = TRIAL_CONTOUR_OUTSIDE;
    else if (d <= -pixel) kind = TRIAL_CONTOUR_INSIDE;
    else continue;
    const float size = static_cast<float>(std::fabs(d));
    // Less than a pixel of change would hardly show, so the path is not worked out again.
    if (std::fabs(size - last) < pixel) continue;
    if (try_diameter(item, size, kind)) {
      show_trial_diameter(size);
      last = size;
      last_kind = kind;
    } else {
      show_trial_diameter(0.0f);
      // Accepting right after a failed trial gives 0, not the last size that worked.
      last = 0.0f;
    }
  }
  button_commands_pop();
  draw_button_legend(1);
  return end;
}

// Runs the picker with a given width outside the mode: no item is set beforehand, and the answer
// is the number of successful sets.
int set_tool_width_on_items(float width, bool finishing) {
  WidthRun run;
  run.width = width;
  run.finishing = finishing;
  return set_widths(run);
}

int check_tool_diameters() {
  ToolDiameterMode& m = g_tool_diameter_mode;
  HoverState& h = g_hover;
  // The table is built only when empty, so radios and typed sizes carry over from one run to the
  // next. It must exist before field_value and left_command, which read from it.
  if (m.controls.empty()) m.controls = make_controls();
  m.diameter = field_value(ID_DIAMETER);
  m.step = field_value(ID_STEP);
  m.picked = nullptr;
  m.failures = 0;
  m.preview_shown = false;
  clear_tool_path();
  // Pick mode and the help's top function are shared with the rest of the editor, so both are kept
  // here and put back after run_mode.
  const uint16_t pick_mode = h.pick_mode;
  button_commands_set(left_command(), CMD_NONE, CMD_NONE);
  // The help's text goes below the mode's controls, at every size of the window.
  int (*const text_top_y)() = g_help.text_top_y;
  // Set before the help is pushed and shown, so that its first drawing already lies below the
  // controls.
  g_help.text_top_y = help_top_below_controls;
  help_push(MSG_HELP_TOOL_DIAMETERS);
  help_show_top();
  push_control_table();
  run_mode();
  g_help.text_top_y = text_top_y;
  erase_preview();
  clear_tool_path();
  close_command_panel();
  show_prompt("");
  show_message_area("");
  h.pick_mode = pick_mode;
  // The item may be deleted once the mode is over, so no pointer to it is kept.
  m.picked = nullptr;
  return 0;
}
