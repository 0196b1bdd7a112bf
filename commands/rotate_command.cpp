/*
 * Runs an event loop that turns the working set about a pivot until it is committed or cancelled.
 * The pointer, a snapped point or a typed value gives an absolute angle from the X axis; the loop
 * remembers the angle already applied and turns the items by the difference alone. The snap bit
 * and step live in g_rotate and outlast the command, while g_coord.f9_option mirrors the bit for
 * the entry line as long as the loop runs.
 */
#include "commands/rotate_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "commands/move_nodes.h"
#include "commands/node_edit_session.h"
#include "store/message_ids.h"
#include "editor/button_bindings.h"
#include "editor/coord_entry.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "editor/render.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/item_motion.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"

using std::numbers::pi;

RotateState g_rotate;

namespace {

constexpr double TWO_PI = ANGLE_TWO_PI_F;  // one turn as the angles are kept
constexpr int16_t ROTATE_COMMAND_FINISHED = 888;
constexpr int16_t ROTATE_COMMAND_SNAP_MENU = 890;
constexpr int16_t COMMAND_MOVE_ITEM = 804;
constexpr int POINTER_ROTATE = 41;
constexpr int POINTER_DRAG = 17;
constexpr EventCode KEY_ROTATE_SNAP = 's';
constexpr EventCode KEY_F9_CODE = 323;
constexpr char ROTATE_PROMPT[] = "Items are rotating from the X axis (ie, from the 3 o'clock position).";
constexpr char TYPED_ANGLE_PROMPT[] =
    "Negative angles rotate clockwise.\nSpecify the angle from the X axis to rotate the items:";
constexpr char SNAP_QUESTION[] = "Enter the angle to snap to\n\n";
constexpr int ROTATE_SNAP_BOX_ROW = 11;
constexpr int ROTATE_SNAP_BOX_FROM_RIGHT = 20;  // columns from the right edge to the box
constexpr int ROTATE_SNAP_BOX_WIDTH = 22;       // the rule lines' length

// A step of 0 counts as 1 degree here, so the snap division has no zero divisor.
double snap_step_degrees() { return g_rotate.increment != 0.0f ? g_rotate.increment : 1.0; }

void show_angle(double angle) {
  double degrees = angle * 180.0 / pi;
  if (degrees >= 360.0) degrees -= 360.0;
  char text[40];
  std::snprintf(text, sizeof text, "%.2f\xb0   ", degrees);
  show_corner_status(text);
}

// Erases, turns and redraws the working set by the angle.
void turn_by(PointF pivot, double angle) {
  // The two draws must enclose the change: XOR drawing erases only what is drawn again at the same
  // place. The texts are laid out after the turn and before the second draw, so that the picture
  // shows their new layout.
  xor_draw_working_set();
  rotate_working_set(pivot, angle);
  relayout_session_texts();
  xor_draw_working_set();
}

void rubber_line(PointF pivot) {
  const XorMarkPen pen(0xFFFFFF, CANVAS_PEN_SOLID);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  world_to_screen(pivot, &x1, &y1);
  world_to_screen(g_hover.cursor_point, &x2, &y2);
  area_line(x1, y1, x2, y2);
}

}  // namespace

void rotate_working_set(PointF pivot, double angle) {
  for (DrawingItem* item = g_edit.working_set; item != nullptr; item = item->next)
    if (!item->extra.empty() && item_type(item) != 0) rotate_item(item, &pivot, angle);
}

// Truncation moves the angle toward zero to a whole step, not to the nearest one: with a 15 degree
// step, 44 gives 30. The remainder and the added turn then bring the result into one positive
// turn, so -50 snaps to -45 and comes out as 315.
double rotate_step_angle(PointF pivot, PointF target) {
  double a = point_angle(&pivot, &target);
  if ((g_rotate.state & ROTATE_SNAP_ON) != 0) {
    if (g_rotate.increment == 0.0f) g_rotate.increment = 1.0f;
    const double s = snap_step_degrees() * pi / 180.0;
    a = std::trunc(a / s) * s;
  }
  a = std::fmod(a, TWO_PI);
  if (a < 0.0) a += TWO_PI;
  return a;
}

void show_rotate_snap_state() {
  // A box of four lines at row 11 near the right edge: a rule, the state, the increment (or
  // blanks, so an earlier increment is wiped), a rule. The box is kept whole on the screen.
  char rule[ROTATE_SNAP_BOX_WIDTH + 3];
  rule[0] = static_cast<char>(TC_THIRD);
  std::memset(rule + 1, 0x97, ROTATE_SNAP_BOX_WIDTH);
  rule[ROTATE_SNAP_BOX_WIDTH + 1] = '\n';
  rule[ROTATE_SNAP_BOX_WIDTH + 2] = '\0';
  char text[200];
  if ((g_rotate.state & ROTATE_SNAP_ON) == 0) {
    std::snprintf(text, sizeof text, "%s \x0eSnap mode: OFF\n%20s\n%s", rule, "", rule);
  } else {
    char number[32];
    std::snprintf(number, sizeof number, "%.6f", static_cast<double>(snap_step_degrees()));
    // Trailing zeros go first, then a bare point, so 15.000000 shows as 15 and 7.500000 as 7.5.
    // The point stops the loop, which keeps the zeros of a whole number such as 10.
    size_t len = std::strlen(number);
    while (len > 0 && number[len - 1] == '0') number[--len] = '\0';
    if (len > 0 && number[len - 1] == '.') number[--len] = '\0';
    std::snprintf(text, sizeof text,
                  "%s \x0cSnap mode: \x0bON \n \x0cIncrement: \x0b%-8.8s\xb0\n%s", rule, number,
                  rule);
  }
  // The last newline ends the closing rule; the text holds no trailing one.
  text[std::strlen(text) - 1] = '\0';
  // On a screen of 80 columns the start is the smaller of 60 and 57, so the 22 characters of a
  // rule end at column 78 and column 79 stays free. On a very narrow screen the start is held at
  // 0.
  const int columns = g_display.current.last_column + 1;
  // A line that reaches the screen's edge ends a multi-line text: one column is kept free.
  const int start = std::max(0, std::min(columns - ROTATE_SNAP_BOX_FROM_RIGHT,
                                         columns - ROTATE_SNAP_BOX_WIDTH - 1));
  draw_text(ROTATE_SNAP_BOX_ROW, -(start + 1), text);
}

int rotate_command(PointF pivot) {
  HoverState& h = g_hover;
  clear_hover_hilite();
  h.hover_item = nullptr;
  h.pick_kind = 0;
  const uint16_t saved_mode = h.pick_mode;
  h.pick_mode = PICK_MODE_LINKS;
  for (DrawingItem* item = g_edit.working_set; item != nullptr; item = item->next)
    set_item_flags(item, static_cast<uint8_t>(item_flags(item) & ~ITEM_FLAG_SELECTED));
  // The angle already applied to the items, from which the next turn is measured: going from 30 to
  // 45 degrees turns them by 15.
  double previous = 0.0;
  button_commands_set(ROTATE_COMMAND_FINISHED, ROTATE_COMMAND_SNAP_MENU, COMMAND_MOVE_ITEM);
  bool drag = false;
  g_rotate.state |= ROTATE_RUNNING;
  g_coord.f9_option = static_cast<int8_t>(g_rotate.state & ROTATE_SNAP_ON);
  g_point_picking.snap_context = SNAP_CONTEXT_DEFAULT;
  int result = 0;
  bool restart = true;
  help_push(MSG_HELP_ROTATE);
  for (;;) {
    if (restart) {
      show_prompt(ROTATE_PROMPT);
      set_pointer_shape(drag ? POINTER_DRAG : POINTER_ROTATE);
      show_rotate_snap_state();
      restart = false;
    }
    rubber_line(pivot);
    const EventCode code = next_entry_event(-1);
    rubber_line(pivot);
    if (code == EVENT_VIEW_CHANGED) {
      xor_draw_working_set();
      continue;
    }
    if (code == EVENT_REDRAW) {
      restart = true;
      continue;
    }
    PointF target{};
    bool have_target = false;
    bool commit = false;
    // No target is set here, so Enter or a click keeps the angle last applied rather than reading
    // the pointer again.
    if (code == KEY_ENTER || code == EVENT_LEFT_DOWN) {
      commit = true;
    } else if (code == KEY_ESC) {
      xor_draw_working_set();
      result = 27;
      break;
    } else if (code == KEY_ROTATE_SNAP || code == EVENT_MIDDLE_DOWN) {
      // A nonzero result leaves no point to turn to, so the loop goes on with the prompt and
      // pointer shape restored. A picked point turns and commits in one pass, though in drag mode
      // it only commits.
      if (snap_via_menu(SNAP_CONTEXT_DEFAULT, &target) != 0) {
        restart = true;
        continue;
      }
      have_target = commit = true;
    } else if (code == KEY_F9_CODE && (g_events.last_modifiers & MODIFIER_SHIFT) == 0) {
      // The entry line's reader has flipped the option already.
      g_rotate.state = static_cast<uint8_t>((g_rotate.state & ~ROTATE_SNAP_ON) |
                                            (g_coord.f9_option != 0 ? ROTATE_SNAP_ON : 0));
      show_rotate_snap_state();
      continue;
    } else if (code == KEY_F9_CODE || code == 'I' || code == 'i') {
      float step = g_rotate.increment;
      // A number field: the step is a float, never a text buffer written over it.
      const int16_t answer = message_box(12, 40, 30, SNAP_QUESTION,
                                         FIELD_FLOAT | FIELD_SELECT_ALL, &step, 10, nullptr, 0,
                                         nullptr);
      // An infinite or NaN step is refused along with 0 and negative ones; Esc leaves both the
      // step and the snap bit alone.
      if (answer != KEY_ESC && step > 0.0f && std::isfinite(step)) {
        g_rotate.increment = step;
        g_rotate.state |= ROTATE_SNAP_ON;
        g_coord.f9_option = 1;
      } else if (answer != KEY_ESC) {
        // A step of 0 or below snaps to nothing: refused with a word, never dropped unseen.
        const std::string why = format_float_text(step, FLOAT_SIX_DECIMALS) +
                                " is no snap step: the step stays " +
                                format_float_text(snap_step_degrees(), FLOAT_SIX_DECIMALS) + ".";
        show_text_box(why.c_str(), TEXTBOX_PRESS_A_KEY);
      }
      show_rotate_snap_state();
      continue;
    } else if (code == EVENT_RIGHT_DOWN) {
      drag = !drag;
      set_pointer_shape(drag ? POINTER_DRAG : POINTER_ROTATE);
      continue;
    } else if (code == EVENT_POINTER_MOVE) {
      if (drag) {
        // The pivot is carried along with the items, so later angles are taken about its new
        // place.
        carry_working_set(&pivot);
        continue;
      }
      hover_point(&target);
      have_target = true;
    } else if (starts_typed_value(code)) {
      show_prompt(TYPED_ANGLE_PROMPT);
      // The key that began the number goes back to the front of the queue, for the entry line to
      // read as its first character.
      push_input_code_front(code);
      CoordEntry& e = g_coord.entry;
      zero_coord_entry(&e);
      e.text[0] = '\0';
      e.reference = pivot;
      e.current = {pivot.x + 0.2f * (g_view.view_top - g_view.view_bottom), pivot.y};
      int r = 0;
      do {
        r = coordinate_entry_line(&e, 1, ENTRY_KIND_ROTATE, ENTRY_PROMPT_NONE);
      } while ((r < 0 && r != ENTRY_CANCELLED) || r > 4);
      if (r == ENTRY_CANCELLED) {
        restart = true;
        continue;
      }
      // The typed angle is absolute as well: after 30 degrees by pointer, a typed 90 turns by 60,
      // while a typed 10 gives -20 and is taken as 340.
      double turn = e.angle - previous;
      if (turn >= TWO_PI) turn -= TWO_PI;
      if (turn < 0.0) turn += TWO_PI;
      turn_by(pivot, turn);
      commit = true;
    } else {
      continue;
    }
    if (have_target && !drag) {
      const double a = rotate_step_angle(pivot, target);
      // With snap on, many pointer moves give the same angle; skipping them avoids needless
      // erasing and drawing.
      if (a != previous) {
        show_angle(a);
        turn_by(pivot, a - previous);
        previous = a;
      }
    }
    if (commit) break;
  }
  help_pop();
  button_commands_pop();
  clear_hover_hilite();
  g_rotate.state &= static_cast<uint8_t>(~ROTATE_RUNNING);
  g_coord.f9_option = -1;
  h.pick_mode = saved_mode;
  if (result == 27) {
    edit_cancel();
    return 27;
  }
  // The commit has to come before edit_cancel, which ends the session on this path as on the
  // cancelled one.
  commit_moved_working_set();
  edit_cancel();
  return 0;
}

void reset_rotate_state() { g_rotate = RotateState{}; }
