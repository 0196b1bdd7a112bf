// The main form's handlers and the window procedure. The platform reports the cursor in client
// pixels, so every screen position the program keeps counts from the client area's top-left corner.
#include "screen/main_form.h"

#include <algorithm>

#include "platform/pump.h"
#include "screen/boxes.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/event_queue.h"
#include "screen/interface_settings.h"
#include "screen/pointer.h"
#include "screen/timer.h"
#include "screen/type_ahead.h"

MainForm g_form;

namespace {

// A pointer in relative mode stays inside a box this big around its drawn position, kept this
// far from the client edges.
constexpr int RELATIVE_BOX_SIZE = 80;
constexpr int RELATIVE_BOX_MARGIN = 40;
// A released pointer is taken back by a move this far inside the client edges.
constexpr int CAPTURE_MARGIN_LEFT_TOP = 3;
constexpr int CAPTURE_MARGIN_RIGHT_BOTTOM = 5;
// The pointer's position while it is released and the cursor lies outside the client area.
constexpr int POINTER_OFF_CLIENT = -32;

int client_width() { return window_surface()->width; }
int client_height() { return window_surface()->height; }

bool inside_client(int x, int y) {
  return x >= 0 && y >= 0 && x < client_width() && y < client_height();
}

void read_cursor() { cursor_get_position(&g_pointer.cursor_x, &g_pointer.cursor_y); }

// The cursor where the window event being handled puts it, else where the system has it now.
void read_cursor_at_event() {
  if (!g_form.event_placed) {
    read_cursor();
    return;
  }
  g_pointer.cursor_x = g_form.event_x;
  g_pointer.cursor_y = g_form.event_y;
}

void take_cursor_as_reference() {
  g_pointer.reference_x = g_pointer.cursor_x;
  g_pointer.reference_y = g_pointer.cursor_y;
}

void place_pointer_at_cursor() {
  g_pointer.drawn_x = g_pointer.wanted_x = g_pointer.cursor_x;
  g_pointer.drawn_y = g_pointer.wanted_y = g_pointer.cursor_y;
}

void keep_pointer_in_client(int width, int height) {
  g_pointer.wanted_x = std::clamp(g_pointer.wanted_x, 0, width - 1);
  g_pointer.wanted_y = std::clamp(g_pointer.wanted_y, 0, height - 1);
}

// The pointer stands aside: the system cursor takes over.
void release_pointer() {
  g_pointer.released = true;
  leave_relative_mode();
}

void set_modifiers_of(int shift, int* s, int* a, int* c) {
  *s = (shift & WINDOW_MOD_SHIFT) ? 1 : 0;
  *a = (shift & WINDOW_MOD_ALT) ? 1 : 0;
  *c = (shift & WINDOW_MOD_CTRL) ? 1 : 0;
}

bool is_modifier_key(int key) { return key >= VK_SHIFT && key <= VK_MENU; }

// The window system sends a key as a system key while Alt is held without Ctrl, and F10 always;
// their key-down goes to the form only when the system-key handler passes it on.
bool is_system_key(int key, int mods) {
  if (mods & WINDOW_MOD_CTRL) return false;
  return (mods & WINDOW_MOD_ALT) || key == VK_F1 + 9;
}

void dispatch_key_down(const WindowEvent& event) {
  if (event.key == VK_MENU) {
    g_form.alt_alone = !(event.mods & WINDOW_MOD_CTRL);
  } else if (event.mods & WINDOW_MOD_ALT) {
    g_form.alt_alone = false;
  }
  const bool system = is_system_key(event.key, event.mods);
  if (system && on_sys_key_down(event.key)) return;
  form_key_down(event.key, event.mods);
  // Alt with ',' or '.' also opens the system menu with that character.
  if (system && (event.mods & WINDOW_MOD_ALT)) {
    if (event.key == VK_OEM_COMMA) on_sys_command(SYS_COMMAND_KEYMENU, ',');
    if (event.key == VK_OEM_PERIOD) on_sys_command(SYS_COMMAND_KEYMENU, '.');
  }
}

// Alt released on its own is a system key; released after another key it is an ordinary key-up.
void dispatch_key_up(const WindowEvent& event) {
  if (event.key == VK_MENU) {
    const bool alone = g_form.alt_alone && !(event.mods & WINDOW_MOD_CTRL);
    g_form.alt_alone = false;
    if (alone && on_sys_key_up(event.key)) return;
  } else if (is_system_key(event.key, event.mods) && on_sys_key_up(event.key)) {
    return;
  }
  form_key_up(event.key, event.mods);
}

void dispatch_resize(const WindowEvent& event) {
  if (!form_can_resize()) {
    window_set_size(g_form.client_width, g_form.client_height);
  } else {
    form_resize(event.width, event.height);
  }
  // Whatever the size now is, the window shows pixels the program has not drawn.
  form_paint();
}

void dispatch_focus(bool gained) {
  g_form.active = gained;
  if (gained) {
    app_activate();
    form_activate();
  } else {
    app_deactivate();
  }
}

// The motion the readers that follow the hand take: a list's cursor, a hover, a form's row, a
// menu's line. The program's own move comes back whenever the window system gets to it, after
// keys the hand typed meanwhile: read as a motion, it would move a list's cursor back under the
// pointer over what those keys chose. The cursor stands there (read by the handler); nothing is
// to be done of it, on any path that reads it.
void post_hand_motion() {
  if (g_form.event_program_echo) return;
  push_input_code(EVENT_POINTER_MOVE);
}

// Relative mode: a cursor outside the box around the pointer is put back at the box's centre,
// and the jump is added to the motion reference so that mouse_delta does not see it as motion.
// The hand's motion that took it out is read when that move comes back, from the cursor as it
// then stands: here the program's move carries the hand's motion and is posted.
void keep_cursor_in_relative_box() {
  int left = g_pointer.drawn_x - RELATIVE_BOX_MARGIN;
  if (left < RELATIVE_BOX_MARGIN) left = RELATIVE_BOX_MARGIN;
  int right = left + RELATIVE_BOX_SIZE;
  if (right > client_width() - RELATIVE_BOX_MARGIN) {
    right = client_width() - RELATIVE_BOX_MARGIN;
    left = right - RELATIVE_BOX_SIZE;
  }
  int top = g_pointer.drawn_y - RELATIVE_BOX_MARGIN;
  if (top < RELATIVE_BOX_MARGIN) top = RELATIVE_BOX_MARGIN;
  int bottom = top + RELATIVE_BOX_SIZE;
  if (bottom > client_height() - RELATIVE_BOX_MARGIN) {
    bottom = client_height() - RELATIVE_BOX_MARGIN;
    top = bottom - RELATIVE_BOX_SIZE;
  }
  const int x = g_pointer.cursor_x;
  const int y = g_pointer.cursor_y;
  if (x >= left && x < right && y >= top && y < bottom) {
    push_input_code(EVENT_POINTER_MOVE);
    return;
  }
  const int centre_x = left + RELATIVE_BOX_SIZE / 2;
  const int centre_y = top + RELATIVE_BOX_SIZE / 2;
  if (!warp_cursor(centre_x, centre_y)) {
    // The cursor cannot be held in the box: its motion is all there is to follow.
    push_input_code(EVENT_POINTER_MOVE);
    return;
  }
  g_pointer.reference_x += centre_x - x;
  g_pointer.reference_y += centre_y - y;
  g_pointer.cursor_x = centre_x;
  g_pointer.cursor_y = centre_y;
  // The jump is no motion, but the hand's motion that took the cursor out of the box is, and it
  // is the drag's: read now, not at the report of the jump, which may come after the release and
  // would move the pointer instead of the drag.
  if (hand_motion_unread()) push_input_code(EVENT_POINTER_MOVE);
}

void pump_timer() { TForm1::Timer1Timer(); }

// The button of a press or release code counted from the left button's (0 left, 1 middle,
// 2 right).
uint8_t button_of_code(int offset) {
  constexpr uint8_t BUTTONS[] = {WINDOW_BUTTON_LEFT, WINDOW_BUTTON_MIDDLE, WINDOW_BUTTON_RIGHT};
  return BUTTONS[offset];
}

// The queue takes another window event while it has room for all the codes one event posts
// (a wheel's notch posts three, a key with its modifiers a few): the rest wait their turn in the
// window's own queue rather than be refused.
constexpr int CODES_ONE_EVENT_POSTS = 8;

bool queue_takes_events() {
  return pending_input_count() < EVENT_POSTED_MOST - CODES_ONE_EVENT_POSTS;
}

}  // namespace

void TForm1::Timer1Timer() { timer_tick(); }

// ---- The form ----------------------------------------------------------------------------------

void create_main_form() {
  pump_set_event_handler(main_form_dispatch);
  pump_set_event_gate(queue_takes_events);
  pump_set_timer_handler(pump_timer);
  window_set_minimum_size(FORM_MIN_CLIENT_WIDTH, FORM_MIN_CLIENT_HEIGHT);
  g_form.client_width = client_width();
  g_form.client_height = client_height();
  TForm1::FormCreate();
}

void destroy_main_form() {
  TForm1::FormDestroy();
  pump_set_event_handler(nullptr);
  pump_set_event_gate(nullptr);
  pump_set_timer_handler(nullptr);
}

void install_main_window_proc() { g_form.window_proc_installed = true; }

void restore_window_proc() { g_form.window_proc_installed = false; }

// ---- Window procedure --------------------------------------------------------------------------

namespace {

// The form's own handling of the window's events.
void form_window_proc(const WindowEvent& event) {
  switch (event.kind) {
    case WINDOW_EVENT_KEY_DOWN: dispatch_key_down(event); break;
    case WINDOW_EVENT_KEY_UP: dispatch_key_up(event); break;
    case WINDOW_EVENT_CHAR: TForm1::FormKeyPress(event.ch); break;
    case WINDOW_EVENT_FOCUS_GAINED: dispatch_focus(true); break;
    case WINDOW_EVENT_FOCUS_LOST: dispatch_focus(false); break;
    case WINDOW_EVENT_RESIZE: dispatch_resize(event); break;
    case WINDOW_EVENT_CLOSE: TForm1::FormClose(); break;
    case WINDOW_EVENT_EXPOSE: TForm1::FormPaint(); break;
    default: break;  // the form's own mouse handling does nothing
  }
}

}  // namespace

void main_form_dispatch(const WindowEvent& reported) {
  WindowEvent event = reported;
  if (event.kind == WINDOW_EVENT_STOP) {
    post_stop_request();
    return;
  }
  // After a stop no one is at the window: only what keeps its pixels right is taken.
  if (g_events.stop_requested && event.kind != WINDOW_EVENT_RESIZE &&
      event.kind != WINDOW_EVENT_EXPOSE)
    return;
  // The hand's place as it made this event and those after it, until its next pointer event:
  // what it types from here it types there. A button stands where the hand made it, which is not
  // always where the window reports it.
  if (event.kind == WINDOW_EVENT_MOUSE_MOVE || event.kind == WINDOW_EVENT_MOUSE_DOWN ||
      event.kind == WINDOW_EVENT_MOUSE_UP) {
    const NotedPointerEvent noted =
        note_pointer_event(event.kind == WINDOW_EVENT_MOUSE_MOVE, event.x, event.y);
    event.x = noted.at.x;
    event.y = noted.at.y;
    // The hand kept where it stood when the program moved the cursor is no motion either.
    g_form.event_program_echo = noted.program_echo || noted.hand_kept_still;
  }
  // A key is read with the modifiers its own event says were held, whatever came between.
  // So is a click, when the window read its modifiers from the button's own event.
  const bool own_key = event.kind == WINDOW_EVENT_KEY_DOWN && !is_modifier_key(event.key);
  const bool own_button =
      (event.kind == WINDOW_EVENT_MOUSE_DOWN || event.kind == WINDOW_EVENT_MOUSE_UP) &&
      event.mods_own;
  if ((own_key || own_button) && !g_form.input_suspended) hold_modifiers_of_hand_event(event.mods);
  if (g_form.window_proc_installed) {
    main_window_proc(event);
  } else {
    form_window_proc(event);
  }
  g_form.event_placed = false;
  g_form.event_program_echo = false;
  // The size the window has now, whoever set it: a refused resize goes back to it.
  g_form.client_width = client_width();
  g_form.client_height = client_height();
}

namespace {

void handle_window_event(const WindowEvent& event) {
  // Where the hand was at this event: the cursor read later may be where it went after.
  const bool pointer_event = event.kind == WINDOW_EVENT_MOUSE_MOVE ||
                             event.kind == WINDOW_EVENT_MOUSE_DOWN ||
                             event.kind == WINDOW_EVENT_MOUSE_UP;
  g_form.event_placed = pointer_event;
  g_form.event_x = event.x;
  g_form.event_y = event.y;
  g_form.event_ms = event.time_ms;
  switch (event.kind) {
    case WINDOW_EVENT_MOUSE_MOVE:
      // Every move over the window asks for the cursor shape; the timer counts these requests.
      if (!g_pointer.released) ++g_pointer.set_cursor_count;
      if (!inside_client(event.x, event.y) && g_pointer.button_bits == 0) {
        on_frame_mouse_move();
      } else {
        on_mouse_move();
      }
      return;
    case WINDOW_EVENT_MOUSE_DOWN: on_mouse_down(event.button); return;
    case WINDOW_EVENT_MOUSE_UP: on_mouse_up(event.button); return;
    case WINDOW_EVENT_WHEEL: post_wheel(event.wheel_delta); return;
    case WINDOW_EVENT_KEY_DOWN:
      // Tab would move the focus between controls; here it is a key like any other.
      if (event.key == VK_TAB) {
        translate_key_down(VK_TAB);
        return;
      }
      break;
    default: break;
  }
  form_window_proc(event);
}

}  // namespace

void main_window_proc(const WindowEvent& event) {
  // The codes this event posts carry when the hand made it, not when it was read.
  g_events.hand_ms = event.time_ms;
  handle_window_event(event);
  g_events.hand_ms = 0;
}

// ---- Form events -------------------------------------------------------------------------------

void form_create() { ++g_form.caption_hidden_count; }

void form_destroy() { g_form.destroying = true; }

void form_activate() {
  draw_caption(nullptr, 1);
  clear_alt_keypad();
}

void form_deactivate() { draw_caption(nullptr, 0); }

void form_key_down(int key, int shift) {
  if (g_form.input_suspended) return;
  if ((shift & WINDOW_MOD_ALT) && is_keypad_digit(key)) {
    collect_alt_keypad_digit(key);
    return;
  }
  if (is_modifier_key(key)) {
    int s, a, c;
    set_modifiers_of(shift, &s, &a, &c);
    modifier_key_menus(100, key, s, a, c);
    return;
  }
  if (key == VK_TAB) return;  // reaches the program through the window procedure
  translate_key_down(key);
}

void form_key_up(int key, int shift) {
  if (!is_modifier_key(key)) return;
  int s, a, c;
  set_modifiers_of(shift, &s, &a, &c);
  modifier_key_menus(117, key, s, a, c);
  post_alt_keypad_char();
}

void form_key_press(uint8_t c) {
  if (g_form.input_suspended) return;
  post_char_event(c);
}

// The window never closes from outside: the quit code runs the program's own exit path with its
// save questions.
void form_close() {
  post_quit_request();
  window_restore();
}

void form_paint() {
  if (g_form.printing != PRINTING_OFF) {
    if (g_form.printing == PRINTING_ON) g_form.printing = PRINTING_PAINTED;
    g_form.redraw_level = 0;
    return;
  }
  if (g_pointer.released || g_form.input_suspended) g_form.repaint_wanted = true;
  g_form.redraw_level = REDRAW_LEVEL_FORM_PAINT;
  if (g_form.resize_pending == RESIZE_BY_USER) g_form.resize_pending = RESIZE_PAINTED;
}

void paint_box_paint() { g_form.redraw_level = REDRAW_LEVEL_PAINT_BOX; }

void form_resize(int width, int height) {
  if (g_form.idle_state != 0 || (g_form.resize_pending & RESIZE_BY_PROGRAM)) return;
  g_form.resize_pending = RESIZE_BY_USER;
  if (width < FORM_MIN_CLIENT_WIDTH || height < FORM_MIN_CLIENT_HEIGHT) {
    if (width < FORM_MIN_CLIENT_WIDTH) width = FORM_MIN_CLIENT_WIDTH;
    if (height < FORM_MIN_CLIENT_HEIGHT) height = FORM_MIN_CLIENT_HEIGHT;
    window_set_size(width, height);
  }
  g_interface.client_width = static_cast<int16_t>(width);
  g_interface.client_height = static_cast<int16_t>(height);
  g_interface.display_choice = DISPLAY_CHOICE_OWN_SIZE;
  if (g_pointer.released) {
    // The system cursor is what the user sees: the pointer takes its place when it comes back.
    read_cursor();
    take_cursor_as_reference();
    place_pointer_at_cursor();
    return;
  }
  // A resize is no motion of the hand. The pointer the user sees stays where the hand left it,
  // in the new client area: a pan holds the cursor in a box beside it, never under it, and put
  // at the cursor the pointer (and with it the hover, the read-out and the next click) would
  // leap. The motion reference stays too: the cursor read now is where the hand has gone since,
  // and that motion is the moves' to read, in their order, after the resize.
  keep_pointer_in_client(width, height);
}

bool form_can_resize() {
  return !(g_form.idle_state == 0 && !(g_form.resize_pending & RESIZE_BY_PROGRAM) &&
           g_form.caption_hidden_count != 0);
}

// ---- System keys -------------------------------------------------------------------------------

bool on_sys_key_down(int key) {
  switch (key) {
    case VK_MENU: modifier_key_menus(1, VK_MENU, 0, 1, 0); return true;
    case VK_F1 + 9: translate_key_down(VK_F1 + 9); return true;
    case VK_F1 + 3: post_quit_request(); return true;  // Alt+F4
    default: return false;
  }
}

bool on_sys_key_up(int key) {
  if (key != VK_MENU) return false;
  modifier_key_menus(0, VK_MENU, 0, 1, 0);
  return true;
}

bool on_sys_command(int command, int character) {
  if (command != SYS_COMMAND_KEYMENU) return false;
  if (character == ',') {
    push_hand_code(EVENT_ALT_COMMA);
    return true;
  }
  if (character == '.') {
    push_hand_code(EVENT_ALT_PERIOD);
    return true;
  }
  return false;
}

// ---- Mouse -------------------------------------------------------------------------------------

void on_mouse_down(int button) {
  if (g_form.input_suspended) return;
  if (g_pointer.released) {
    // A click on a released pointer only takes it back.
    if (g_form.active) capture_pointer();
    return;
  }
  g_pointer.button_bits = static_cast<uint8_t>(g_pointer.button_bits | button);
  // A click acts where the hand pressed it: motion still unread (its move taken away by a
  // reader that dropped it) is posted again ahead of the press, so that whatever reads the
  // press has first brought the pointer to the hand.
  read_cursor_at_event();
  if (g_pointer.relative_mode == POINTER_RELATIVE_OFF && hand_motion_unread())
    push_pointer_move(g_pointer.cursor_x, g_pointer.cursor_y);
  post_hand_button(button, true, g_pointer.cursor_x, g_pointer.cursor_y, g_form.event_ms);
}

void on_mouse_up(int button) {
  if (g_form.minimise_pending) {
    g_form.minimise_pending = false;
    g_form.minimised_by_program = true;
    clear_hover();
    hide_pointer();
    release_pointer();
    window_minimise();
    g_pointer.button_bits = 0;
    return;
  }
  if (g_form.input_suspended || g_pointer.released) return;
  g_pointer.button_bits = static_cast<uint8_t>(g_pointer.button_bits & ~button);
  post_hand_button(button, false, g_form.event_x, g_form.event_y, g_form.event_ms);
  if (button == WINDOW_BUTTON_LEFT && g_pointer.relative_mode == POINTER_RELATIVE_DRAG)
    leave_relative_mode();
}

void on_mouse_move() {
  ++g_pointer.move_count;
  if (g_form.idle_state != 0) return;
  // Held in the relative box, the cursor is judged where it is now: a move handled late still
  // carries a place from before the box's last warp, which would be warped back and counted
  // again.
  if (g_pointer.relative_mode != POINTER_RELATIVE_OFF) {
    read_cursor();
  } else {
    read_cursor_at_event();
  }
  if (g_display.form_drag_running || g_form.input_suspended || !g_form.active ||
      g_pointer.delta_busy)
    return;
  if (g_pointer.released) {
    // The program put the cursor there as it let go of it: the hand has not come back.
    if (g_form.event_program_echo) return;
    const int x = g_pointer.cursor_x;
    const int y = g_pointer.cursor_y;
    if (x >= CAPTURE_MARGIN_LEFT_TOP && y >= CAPTURE_MARGIN_LEFT_TOP &&
        x <= client_width() - CAPTURE_MARGIN_RIGHT_BOTTOM &&
        y <= client_height() - CAPTURE_MARGIN_RIGHT_BOTTOM)
      capture_pointer();
    return;
  }
  if (g_pointer.relative_mode != POINTER_RELATIVE_OFF) {
    keep_cursor_in_relative_box();
    return;
  }
  post_hand_motion();
}

void on_frame_mouse_move() {
  if (g_pointer.button_bits != 0) {
    on_mouse_move();
    return;
  }
  if (g_pointer.released) return;
  g_pointer.released = true;
  g_pointer.set_cursor_count = 0;
  hide_pointer();
  warp_cursor(g_pointer.wanted_x, g_pointer.wanted_y);
  cursor_set_visible(true);
}

// ---- Application activation --------------------------------------------------------------------

void app_activate() {
  g_form.activation_time_ms = clock_now_ms();
  if (!g_form.destroying) {
    clear_hover();
    draw_caption(nullptr, 1);
  }
  if (g_form.minimised_by_program) {
    g_form.minimised_by_program = false;
    g_pointer.button_bits = 0;
    read_cursor();
    if (inside_client(g_pointer.cursor_x, g_pointer.cursor_y)) {
      capture_pointer();
    } else {
      g_pointer.released = true;
      g_pointer.drawn_x = POINTER_OFF_CLIENT;
      g_pointer.drawn_y = POINTER_OFF_CLIENT;
    }
  } else {
    g_form.repaint_wanted = true;
  }
  push_input_code(EVENT_REDRAW);
}

void app_deactivate() {
  if (!g_form.input_suspended) {
    clear_hover();
    hide_pointer();
    release_pointer();
    g_pointer.set_cursor_count = 0;
  }
  if (!g_form.destroying) {
    cursor_set_visible(true);
    draw_caption(nullptr, 0);
  }
}

// ---- Pointer capture ---------------------------------------------------------------------------

void capture_pointer() {
  if (g_form.input_suspended) {
    g_pointer.capture_reset_count = 1;
    return;
  }
  post_hand_motion();
  read_cursor();
  place_pointer_at_cursor();
  int dx, dy;
  mouse_delta(&dx, &dy);
  // The next two readings start from wherever the cursor then is: the capture itself may still
  // bring a move of the system cursor.
  g_pointer.capture_reset_count = 2;
  cursor_set_visible(false);
  g_pointer.released = false;
  g_pointer.button_bits = 0;
}

bool warp_cursor(int x, int y) {
  // The program puts the cursor somewhere: where the hand had moved it before no longer counts.
  forget_move_positions();
  if (cursor_warp(x, y)) {
    note_program_warp(x, y);
    return true;
  }
  g_pointer.warps_refused = true;
  return false;
}

namespace {

void put_cursor_at(int x, int y) {
  if (warp_cursor(x, y)) {
    g_pointer.cursor_x = x;
    g_pointer.cursor_y = y;
  } else {
    read_cursor();
  }
  take_cursor_as_reference();
}

}  // namespace

void warp_cursor_to_pointer() { put_cursor_at(g_pointer.drawn_x, g_pointer.drawn_y); }

void put_cursor_back_under_pointer() {
  if (g_pointer.released || g_pointer.warps_refused) return;
  // Where the pointer stands once the hand's motion not read yet is: the cursor goes there and
  // the reference with it, so that the motion still reads as the hand made it.
  const int x = g_pointer.wanted_x + g_pointer.cursor_x - g_pointer.reference_x;
  const int y = g_pointer.wanted_y + g_pointer.cursor_y - g_pointer.reference_y;
  if ((x == g_pointer.cursor_x && y == g_pointer.cursor_y) || !inside_client(x, y)) return;
  if (!warp_cursor(x, y)) return;
  g_pointer.reference_x += x - g_pointer.cursor_x;
  g_pointer.reference_y += y - g_pointer.cursor_y;
  g_pointer.cursor_x = x;
  g_pointer.cursor_y = y;
}

void enter_relative_mode() { g_pointer.relative_mode = POINTER_RELATIVE_ON; }

void leave_relative_mode() {
  g_pointer.relative_mode = POINTER_RELATIVE_OFF;
  // While a button is still held the drag goes on (a pan reads it step by step); a pointer that
  // stands aside, or input given to a system dialog, leaves the cursor to the system.
  if (g_pointer.button_bits != 0 || g_form.input_suspended) return;
  put_cursor_back_under_pointer();
}

void warp_cursor_to_target() { put_cursor_at(g_pointer.wanted_x, g_pointer.wanted_y); }

bool hand_motion_unread() {
  return g_pointer.cursor_x != g_pointer.reference_x || g_pointer.cursor_y != g_pointer.reference_y;
}

uint8_t buttons_down_at_read() {
  uint8_t bits = g_pointer.button_bits;
  // Undo, newest first, the presses and releases still queued: they came after the code read.
  for (int at = g_events.write_index; at != g_events.read_index;) {
    at = (at + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
    const EventCode code = g_events.ring[at];
    if (code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN)
      bits = static_cast<uint8_t>(bits & ~button_of_code(code - EVENT_LEFT_DOWN));
    else if (code >= EVENT_LEFT_UP && code <= EVENT_RIGHT_UP)
      bits = static_cast<uint8_t>(bits | button_of_code(code - EVENT_LEFT_UP));
  }
  return bits;
}

int mouse_delta(int* dx, int* dy) {
  g_pointer.delta_busy = true;
  // A move read is taken to where the hand was when it moved: a press queued after it then
  // acts there, even when the hand has gone on since.
  int x = 0;
  int y = 0;
  if (take_move_position(&x, &y)) {
    g_pointer.cursor_x = x;
    g_pointer.cursor_y = y;
  } else {
    read_cursor();
  }
  if (g_pointer.capture_reset_count != 0) {
    --g_pointer.capture_reset_count;
    // The reading starts over from where the pointer stands: a warp of the capture brings the
    // cursor there and reads as no motion, while a hand's motion meanwhile is kept; taken as
    // the reference, that motion was lost and the next click landed where the pointer had been.
    if (g_pointer.released || !inside_client(g_pointer.wanted_x, g_pointer.wanted_y)) {
      take_cursor_as_reference();
    } else {
      g_pointer.reference_x = g_pointer.wanted_x;
      g_pointer.reference_y = g_pointer.wanted_y;
    }
  }
  *dx = g_pointer.cursor_x - g_pointer.reference_x;
  *dy = g_pointer.cursor_y - g_pointer.reference_y;
  take_cursor_as_reference();
  // A pointer held in its relative box, or one that does not follow the cursor, moves by the
  // cursor's motion alone.
  if (!take_hand_motion(&g_pointer.hand_dx, &g_pointer.hand_dy) || g_pointer.released ||
      g_pointer.relative_mode != POINTER_RELATIVE_OFF || g_pointer.warps_refused) {
    g_pointer.hand_dx = *dx;
    g_pointer.hand_dy = *dy;
  }
  g_pointer.delta_busy = false;
  if (*dx == 0 && *dy == 0) return 0;
  // The hand moved the pointer: it points where the user put it.
  g_pointer.placed_by_program = false;
  // Vertical motion is measured in rows, so it is compared with the cell height: one scroll code
  // per row of motion keeps a list moving with the pointer.
  const int row = g_display.current.cell_height > 0 ? g_display.current.cell_height : 1;
  g_pointer.scroll_accumulator += *dy;
  if (g_pointer.scroll_accumulator > row) {
    g_pointer.scroll_accumulator = 0;
    g_pointer.pending_scroll_code = g_pointer.scroll_down_key;
  } else if (g_pointer.scroll_accumulator < -row) {
    g_pointer.scroll_accumulator = 0;
    g_pointer.pending_scroll_code = g_pointer.scroll_up_key;
  }
  return 1;
}

bool hand_pushes_out(int out_x, int out_y) {
  return (out_x > 0 && g_pointer.hand_dx > 0) || (out_x < 0 && g_pointer.hand_dx < 0) ||
         (out_y > 0 && g_pointer.hand_dy > 0) || (out_y < 0 && g_pointer.hand_dy < 0);
}

// ---- System dialogs ----------------------------------------------------------------------------

void suspend_input() {
  clear_hover();
  hide_pointer();
  g_pointer.set_cursor_count = 0;
  cursor_set_visible(true);
  g_form.input_suspended = true;
  leave_relative_mode();
}

void resume_input() {
  g_form.input_suspended = false;
  capture_pointer();
  pump_messages();
  warp_cursor((client_width() - 1) / 2, (client_height() - 1) / 2);
  drop_type_ahead();
  g_events.modifiers = 0;
  ++g_form.redraw_level;
  g_form.activation_time_ms = clock_now_ms();
  g_pointer.button_bits = 0;
}

void release_and_minimise() {
  modifier_key_menus(117, 0, 0, 0, 0);
  hide_pointer();
  clear_hover();
  hide_caret();
  window_minimise();
  g_form.minimised_by_program = true;
  release_pointer();
  g_pointer.button_bits = 0;
}

void reset_main_form() { g_form = MainForm(); }
