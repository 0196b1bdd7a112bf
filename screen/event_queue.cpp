// The ring of pending event codes and its readers.
#include "screen/event_queue.h"

#include "platform/pump.h"
#include "screen/save_key.h"
#include "screen/tick_clock.h"

EventQueue g_events;

namespace {

int next_index(int index) { return (index + 1) % EVENT_RING_SIZE; }

bool ring_empty() { return g_events.read_index == g_events.write_index; }

EventCode take_oldest() {
  EventCode code = g_events.ring[g_events.read_index];
  g_events.last_modifiers = g_events.ring_modifiers[g_events.read_index];
  g_events.taken_placed = g_events.ring_placed[g_events.read_index];
  g_events.taken_x = g_events.ring_x[g_events.read_index];
  g_events.taken_y = g_events.ring_y[g_events.read_index];
  g_events.read_index = next_index(g_events.read_index);
  return code;
}

// A quit or redraw must reach the program even when its code cannot stay in the ring (a full
// ring, or a reader discarding codes above its limit); the two flags carry them instead.
// Returns true when the code was kept that way.
bool keep_as_flag(EventCode code) {
  if (code == EVENT_QUIT) {
    g_events.quit_requested = true;
    return true;
  }
  if (code == EVENT_REDRAW) {
    g_events.redraw_pending = true;
    return true;
  }
  return false;
}

void discard_oldest() { keep_as_flag(take_oldest()); }

// A redraw kept as a flag is read after everything in the ring, so that a code a reader peeked
// at is still the one it reads next.
EventCode take_redraw_flag() {
  g_events.redraw_pending = false;
  return EVENT_REDRAW;
}

// The slot of the newest pending code when it is a move (ticks after it aside), else -1.
int newest_pending_move() {
  for (int at = g_events.write_index; at != g_events.read_index;) {
    at = (at + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
    if (g_events.ring[at] == EVENT_TICK) continue;
    return g_events.ring[at] == EVENT_POINTER_MOVE ? at : -1;
  }
  return -1;
}

}  // namespace

bool push_input_code(EventCode code) {
  if (code == 0) return false;
  // Pointer motion comes in floods; after a move not yet taken (ticks aside), one more move says
  // nothing new. A move after a press or a key is kept, so that the press is read where it was
  // made and the motion after it still comes.
  if (code == EVENT_POINTER_MOVE && newest_pending_move() >= 0) return true;
  int next = next_index(g_events.write_index);
  if (next == g_events.read_index) {
    if (keep_as_flag(code)) return true;
    g_events.refused_codes++;
    return false;
  }
  g_events.ring[g_events.write_index] = code;
  g_events.ring_modifiers[g_events.write_index] = g_events.modifiers;
  g_events.ring_placed[g_events.write_index] = false;
  g_events.write_index = next;
  return true;
}

bool push_pointer_move(int x, int y) {
  // A move taken before this one and not yet followed is behind the hand now: the next reading
  // takes the cursor as it is.
  g_events.taken_placed = false;
  // The newest move, when only ticks stand after it, just goes on to the new place.
  if (const int at = newest_pending_move(); at >= 0) {
    g_events.ring_placed[at] = true;
    g_events.ring_x[at] = static_cast<int16_t>(x);
    g_events.ring_y[at] = static_cast<int16_t>(y);
    return true;
  }
  const int at = g_events.write_index;
  if (next_index(at) == g_events.read_index) {
    g_events.refused_codes++;
    return false;
  }
  g_events.ring[at] = EVENT_POINTER_MOVE;
  g_events.ring_modifiers[at] = g_events.modifiers;
  g_events.ring_placed[at] = true;
  g_events.ring_x[at] = static_cast<int16_t>(x);
  g_events.ring_y[at] = static_cast<int16_t>(y);
  g_events.write_index = next_index(at);
  return true;
}

void forget_move_positions() {
  g_events.taken_placed = false;
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at))
    g_events.ring_placed[at] = false;
}

bool take_move_position(int* x, int* y) {
  if (!g_events.taken_placed) return false;
  g_events.taken_placed = false;
  *x = g_events.taken_x;
  *y = g_events.taken_y;
  return true;
}

bool push_input_code_front(EventCode code) {
  if (code == 0) return false;
  const int before = (g_events.read_index + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
  if (before == g_events.write_index) {
    if (keep_as_flag(code)) return true;
    g_events.refused_codes++;
    return false;
  }
  g_events.read_index = before;
  g_events.ring[before] = code;
  // A move put back goes where the hand went; it is read again from the cursor.
  g_events.ring_placed[before] = false;
  // A code put back is read again as it was read: with the modifiers held when it was typed.
  g_events.ring_modifiers[before] = g_events.last_modifiers;
  return true;
}

namespace {

// Keeps the pending codes `drop` refuses, in their order and with the modifiers each was posted
// with; `most` codes at most are dropped.
template <typename Drop>
int remove_pending_codes(Drop drop, int most) {
  int kept = g_events.read_index;
  int dropped = 0;
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at)) {
    const EventCode code = g_events.ring[at];
    if (dropped < most && drop(code)) {
      ++dropped;
      continue;
    }
    g_events.ring[kept] = code;
    g_events.ring_modifiers[kept] = g_events.ring_modifiers[at];
    g_events.ring_placed[kept] = g_events.ring_placed[at];
    g_events.ring_x[kept] = g_events.ring_x[at];
    g_events.ring_y[kept] = g_events.ring_y[at];
    kept = next_index(kept);
  }
  g_events.write_index = kept;
  return dropped;
}

}  // namespace

void discard_motion_and_ticks() {
  remove_pending_codes(
      [](EventCode code) { return code == EVENT_POINTER_MOVE || code == EVENT_TICK; },
      EVENT_RING_SIZE);
}

bool take_pending_code(EventCode code) {
  return remove_pending_codes([code](EventCode c) { return c == code; }, 1) > 0;
}

bool input_code_pending(EventCode code) {
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at)) {
    if (g_events.ring[at] == code) return true;
  }
  return false;
}

void post_quit_request() {
  g_events.quit_requested = true;
  push_input_code(EVENT_QUIT);
}

void post_typed_char(uint8_t c) {
  if (g_events.modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) return;
  if (c < 32) return;
  push_input_code(c);
}

void post_mouse_button(int button, bool down) {
  push_input_code(mouse_button_code(button, down));
}

void post_wheel(int wheel_delta) {
  int notches = wheel_delta / 120;
  EventCode code = notches > 0 ? EVENT_WHEEL_UP : EVENT_WHEEL_DOWN;
  int count = notches > 0 ? notches : -notches;
  for (int i = 0; i < count * 3; i++) push_input_code(code);
}

namespace {

// The pending notices are shown once, before a code is taken; a read inside the notice's own box
// finds none pending.
void show_pending_notice() {
  if (!g_events.notice_pending || g_events.notice_reader == nullptr) return;
  g_events.notice_pending = false;
  g_events.notice_reader();
}

}  // namespace

void post_notice() { g_events.notice_pending = true; }

EventCode poll_input_code(int limit) {
  update_ticks();
  if (limit <= 0) show_pending_notice();
  if (limit <= 0) {
    if (!ring_empty()) {
      const EventCode code = take_oldest();
      return refuse_save_key(code) ? 0 : code;
    }
    if (g_events.redraw_pending) return take_redraw_flag();
    pump_messages();
    return 0;
  }
  while (!ring_empty()) {
    EventCode code = g_events.ring[g_events.read_index];
    if (code < limit) return code;
    discard_oldest();
  }
  if (g_events.redraw_pending && EVENT_REDRAW < limit) return EVENT_REDRAW;
  if (limit != EVENT_PEEK_LIMIT) pump_messages();
  return 0;
}

EventCode wait_input_code() {
  for (;;) {
    show_pending_notice();
    if (!ring_empty()) {
      const EventCode code = take_oldest();
      if (refuse_save_key(code)) continue;
      g_events.last_code = code;
      return code;
    }
    if (g_events.quit_requested) {
      pump_messages();
      g_events.last_code = EVENT_QUIT;
      return EVENT_QUIT;
    }
    if (g_events.redraw_pending) {
      g_events.last_code = take_redraw_flag();
      return g_events.last_code;
    }
    pump_wait(-1);
  }
}

void flush_input() {
  update_ticks();
  if (ring_empty()) pump_messages();
  while (!ring_empty()) discard_oldest();
}

int pending_input_count() {
  return (g_events.write_index - g_events.read_index + EVENT_RING_SIZE) % EVENT_RING_SIZE;
}

void reset_event_queue() { g_events = EventQueue{}; }
