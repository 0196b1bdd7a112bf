/*
 * Gives picking loops a strip of buttons, a reader that sorts events into cancel, handled and
 * other, and a ready loop driven by the callbacks of an ItemPicker. The loop deals with a redraw
 * first, then asks the strip reader, then looks at pointer movement, the pick command, the
 * picker's own keys and last the view keys. The strip has to be drawn before its clicks are read,
 * since drawing makes it the active table that the reader hit-tests.
 */
#include "editor/pick_strip.h"

#include <vector>

#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/editor_page.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/rubber_box.h"
#include "editor/view.h"
#include "screen/controls.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "store/message_ids.h"

namespace {

constexpr uint8_t STRIP_TO_DRAWING = 100;
constexpr uint8_t STRIP_IN = 105;
constexpr uint8_t STRIP_OUT = 111;
constexpr uint8_t STRIP_PAN_PICTURE = 112;
constexpr uint8_t STRIP_DONE = 27;
constexpr int16_t PAN_PICTURE = -204;

// Built on the first call and kept from then on. The end record must stay last, because the table
// is drawn with a count of 0 and not its length.
std::vector<ScreenControl>& strip() {
  static std::vector<ScreenControl> table;
  if (table.empty()) {
    table.push_back(make_control("Done", STRIP_DONE, 0, -5, 1, 4, 0, 0));
    table.push_back(make_control("Zoom:", 0, 3, -31, 1, 5, 0, CF_NO_BOX));
    table.push_back(make_control("IN", STRIP_IN, 3, -24, 1, 3, 159, 0));
    table.push_back(make_control("OUT", STRIP_OUT, 3, -20, 1, 4, 160, 0));
    table.push_back(make_control("to drawing", STRIP_TO_DRAWING, 3, -15, 1, 10, 157, 0));
    ScreenControl pan = make_control("", STRIP_PAN_PICTURE, 1, -20, 1, 4, 161, CF_PICTURE);
    pan.style = PAN_PICTURE;
    table.push_back(pan);
    table.push_back(end_control());
  }
  return table;
}

int item_picker_loop(const ItemPicker& p) {
  const auto show = [&p] {
    show_prompt(p.prompt.c_str());
    draw_pick_strip();
  };
  show();
  for (;;) {
    const EventCode code = next_editor_event_hover();
    if (g_form.redraw_level != 0 || code == EVENT_REDRAW) {
      g_form.redraw_level = 0;
      view_keys(VIEW_REDRAW_ONLY);
      draw_button_legend(0);
      show();
      continue;
    }
    const int strip_event = read_pick_strip_event(code);
    if (strip_event == STRIP_EVENT_CANCEL) return -1;
    if (strip_event == STRIP_EVENT_HANDLED) continue;
    // Movement stops here with or without a hover callback, so it reaches neither the key callback
    // nor the view keys.
    if (code == EVENT_POINTER_MOVE) {
      if (p.hover) p.hover(g_hover.hover_item);
      continue;
    }
    if (code == p.pick_command) {
      DrawingItem* item = g_hover.hover_item;
      if (item == nullptr) {
        if (!p.box) continue;
        PointF low, high;
        // An abandoned box is not reported, but the prompt and the strip are drawn again either
        // way.
        if (rubber_box(&low, &high, RUBBER_START_AT_ONCE) == RUBBER_DONE) p.box(low, high);
        show();
        continue;
      }
      if (p.pick(item) == PickStep::END) return 0;
      show();
      continue;
    }
    if (p.key) {
      // NOT_TAKEN falls through to the view keys below, so a picker's key callback can leave
      // zooming and panning to them.
      const PickStep step = p.key(code);
      if (step == PickStep::END) return 0;
      if (step == PickStep::GO_ON) {
        show();
        continue;
      }
    }
    if (view_keys(code) != 0) update_cursor_point();
  }
}

}  // namespace

void draw_pick_strip() { draw_controls(strip().data(), 0); }

int read_pick_strip_event(EventCode code) {
  if (code == KEY_ESC || code == PICK_COMMAND_QUIT) return STRIP_EVENT_CANCEL;
  if (code == EVENT_QUIT) {
    // The caller sees only a cancel, so the quit is queued again; otherwise it would be lost with
    // this event.
    push_input_code(EVENT_QUIT);
    return STRIP_EVENT_CANCEL;
  }
  if (code != EVENT_CONTROL_CLICKED) return STRIP_EVENT_OTHER;
  switch (hit_test_controls(g_canvas_cursor.click_x, g_canvas_cursor.click_y)) {
    case STRIP_TO_DRAWING: zoom_to_drawing(); return STRIP_EVENT_HANDLED;
    case STRIP_IN: repeat_zoom_while_held(KEY_PGUP, nullptr); return STRIP_EVENT_HANDLED;
    case STRIP_OUT: repeat_zoom_while_held(KEY_PGDN, nullptr); return STRIP_EVENT_HANDLED;
    case STRIP_PAN_PICTURE: pan_under_command(draw_pick_strip); return STRIP_EVENT_HANDLED;
    // Every id without a case above cancels, so a button added to the strip needs its own case
    // here or a click on it ends the pick.
    default: return STRIP_EVENT_CANCEL;  // "Done"
  }
}

int run_item_picker(const ItemPicker& picker) {
  button_commands_set(picker.pick_command, PICK_COMMAND_NONE, PICK_COMMAND_QUIT);
  help_push(picker.help != 0 ? picker.help : static_cast<int16_t>(MSG_HELP_PICK_ITEM));
  // Must come before the loop, whose first act is to draw the strip and so replace the active
  // table.
  push_control_table();
  const int result = item_picker_loop(picker);
  // Both results of the loop come through here, so the table, the help and the bindings are each
  // popped once, in the reverse of the order they were pushed.
  pop_control_table();
  lower_help_text(nullptr);
  help_pop();
  help_show_top();
  button_commands_pop();
  draw_button_legend(1);
  return result;
}
