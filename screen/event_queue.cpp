// The ring of pending event codes and its readers.
#include "screen/event_queue.h"

#include <cstdlib>

#include "platform/pump.h"
#include "screen/pointer.h"
#include "screen/save_key.h"
#include "screen/tick_clock.h"

EventQueue g_events;

namespace {

int next_index(int index) { return (index + 1) % EVENT_RING_SIZE; }

bool ring_empty() { return g_events.read_index == g_events.write_index; }

// Keys stepped out of the ring while a gesture reads past them: they still take their room.
int g_keys_aside = 0;

// Posting stops short of the room kept for codes put back.
bool room_to_post() { return pending_input_count() + g_keys_aside < EVENT_POSTED_MOST; }

// Codes that leave the hand's last click open: its own release, motion, ticks, modifiers and
// repaints say nothing new of what the user asked for.
bool keeps_click_open(EventCode code) {
  return code == EVENT_LEFT_UP || code == EVENT_POINTER_MOVE || code == EVENT_TICK ||
         (code >= EVENT_CTRL_DOWN && code <= EVENT_ALT_UP) || code == EVENT_REDRAW;
}

// The click a window may end by: the hand's last left press taken, and whether its release was.
// Codes the program posts itself (an Enter a form pushes for the click, a move it makes) say
// nothing of what the hand did after the click.
void note_taken(int at) {
  if (!g_events.ring_hand[at]) return;
  const EventCode code = g_events.ring[at];
  HandClick& click = g_events.last_click;
  if (code == EVENT_LEFT_DOWN) {
    click = {true, false, g_events.ring_ms[at], g_events.ring_x[at], g_events.ring_y[at]};
    return;
  }
  if (code == EVENT_LEFT_UP) click.released = true;
  if (keeps_click_open(code)) return;
  click.open = false;
  // The program acts on a key or another button of the hand now: a menu or box it moved the
  // cursor into has had its answer (closed by Esc), and the hand's place counts again. The row a
  // click chose is what the keys after that click are for: it stays.
  if (g_events.warps.still == StillHand::IN_WINDOW) g_events.warps.still = StillHand::NONE;
}

// A key the hand typed (the wheel's notches too), not a button, motion or modifier: what a burst
// typed ahead of a question is made of.
bool typed_by_hand(int at) {
  if (!g_events.ring_hand[at]) return false;
  const EventCode code = g_events.ring[at];
  return !(code >= EVENT_LEFT_DOWN && code <= EVENT_POINTER_MOVE) &&
         !(code >= EVENT_CTRL_DOWN && code <= EVENT_ALT_UP) && code != EVENT_TICK;
}

void follow_hand_to_front();

EventCode take_oldest() {
  const int at = g_events.read_index;
  EventCode code = g_events.ring[at];
  g_events.last_modifiers = g_events.ring_modifiers[at];
  g_events.taken_code = code;
  g_events.taken_typed = typed_by_hand(at);
  g_events.taken_ms = g_events.ring_ms[at];
  g_events.taken_placed = g_events.ring_placed[at];
  g_events.taken_x = g_events.ring_x[at];
  g_events.taken_y = g_events.ring_y[at];
  HandEvent& hand = g_events.taken_hand;
  hand = {g_events.ring_hand[at], g_events.ring_at_hand[at], g_events.ring_x[at],
          g_events.ring_y[at], g_events.ring_ms[at], g_events.ring_dragged[at]};
  if (hand.hand && code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN)
    g_events.hand_presses[code - EVENT_LEFT_DOWN] = hand;
  note_taken(at);
  g_events.read_index = next_index(at);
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

// A press of a button the hand made, posted with the place the window gave it.
bool hand_press(int at) {
  const EventCode code = g_events.ring[at];
  return g_events.ring_hand[at] && code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN;
}

// A press or a release of a button the hand made, posted with the place the window gave it.
bool hand_button(int at) {
  const EventCode code = g_events.ring[at];
  return g_events.ring_hand[at] && code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_UP;
}

// A move that carries the place of the hand's press right after it: the pointer goes there to
// take the press where it was made.
bool move_for_press(int at) {
  const int next = next_index(at);
  return g_events.ring[at] == EVENT_POINTER_MOVE && g_events.ring_placed[at] &&
         next != g_events.write_index && hand_press(next) &&
         g_events.ring_x[next] == g_events.ring_x[at] && g_events.ring_y[next] == g_events.ring_y[at];
}

// A slot holds a code the program posts: not the hand's, not placed, not handed back.
void put_program_code(int at, EventCode code, uint8_t modifiers) {
  g_events.ring[at] = code;
  g_events.ring_modifiers[at] = modifiers;
  g_events.ring_placed[at] = false;
  g_events.ring_hand[at] = false;
  g_events.ring_handed_back[at] = false;
  g_events.ring_at_hand[at] = false;
  g_events.ring_follow_due[at] = false;
}

// The code at `at` was made by the hand where the hand then stood.
void put_hand_place(int at) {
  g_events.ring_at_hand[at] = g_events.hand_place_known;
  g_events.ring_follow_due[at] = g_events.hand_place_known;
  g_events.ring_x[at] = g_events.hand_x;
  g_events.ring_y[at] = g_events.hand_y;
}

// A key or a press of the hand acts where the hand was, and a release ends a drag where the hand
// let go; motion or a modifier says nothing new of where.
bool acts_where_made(EventCode code, int at) {
  return typed_by_hand(at) || (code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_UP);
}

// The key or press at the front was made where the pointer, as the reads so far have brought
// it, does not stand: a move to the hand's place goes in front of it, read first. Once per code.
void follow_hand_to_front() {
  const int at = g_events.read_index;
  if (!g_events.ring_follow_due[at]) return;
  g_events.ring_follow_due[at] = false;
  if (!acts_where_made(g_events.ring[at], at)) return;
  // Only a captured pointer that follows the cursor's motion goes by the hand's places.
  if (g_pointer.released || g_pointer.relative_mode != POINTER_RELATIVE_OFF) return;
  const int x = g_events.ring_x[at];
  const int y = g_events.ring_y[at];
  if (x == g_pointer.reference_x && y == g_pointer.reference_y) return;
  // The program put the pointer where it stands, and the hand has not moved it since: a key
  // acts there. A press carries the place the window gave it, where the hand pressed, whatever
  // the program did with the pointer before or after.
  if (g_pointer.placed_by_program && !hand_press(at)) return;
  const int before = (at + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
  if (before == g_events.write_index) return;  // a full ring: the code is read as it stands
  put_program_code(before, EVENT_POINTER_MOVE, g_events.ring_modifiers[at]);
  g_events.ring_placed[before] = true;
  g_events.ring_x[before] = static_cast<int16_t>(x);
  g_events.ring_y[before] = static_cast<int16_t>(y);
  g_events.read_index = before;
}

}  // namespace

bool push_input_code(EventCode code) {
  if (code == 0) return false;
  // Pointer motion comes in floods; after a move not yet taken (ticks aside), one more move says
  // nothing new. A move after a press or a key is kept, so that the press is read where it was
  // made and the motion after it still comes.
  if (code == EVENT_POINTER_MOVE && newest_pending_move() >= 0) return true;
  const int next = next_index(g_events.write_index);
  if (!room_to_post()) {
    if (keep_as_flag(code)) return true;
    g_events.refused_codes++;
    return false;
  }
  put_program_code(g_events.write_index, code, g_events.modifiers);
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
  if (!room_to_post()) {
    g_events.refused_codes++;
    return false;
  }
  put_program_code(at, EVENT_POINTER_MOVE, g_events.modifiers);
  g_events.ring_placed[at] = true;
  g_events.ring_x[at] = static_cast<int16_t>(x);
  g_events.ring_y[at] = static_cast<int16_t>(y);
  g_events.write_index = next_index(at);
  return true;
}

void forget_move_positions() {
  g_events.taken_placed = false;
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at)) {
    // A press or a release made before the program moved the cursor was made where the hand had
    // it (a release ends a box where the hand let go), and the move that brings the pointer
    // there for a press still does.
    if (hand_button(at) || move_for_press(at)) continue;
    g_events.ring_placed[at] = false;
    g_events.ring_at_hand[at] = false;
    g_events.ring_follow_due[at] = false;
  }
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
  g_events.ring_handed_back[before] = false;
  g_events.ring_at_hand[before] = false;
  g_events.ring_follow_due[before] = false;
  // A move put back goes where the hand went; it is read again from the cursor.
  g_events.ring_placed[before] = false;
  // The hand's press put back, read ahead by a reader that leaves it to another, is still the
  // hand's: whatever it closes owns the rest of its click.
  const HandClick& click = g_events.last_click;
  const bool hand_press = code == EVENT_LEFT_DOWN && click.open && !click.released;
  // A key the hand typed, looked at and put back, is still the hand's, typed when it was.
  const bool hand_key = code == g_events.taken_code && g_events.taken_typed;
  g_events.ring_hand[before] = hand_press || hand_key;
  g_events.ring_ms[before] = hand_key ? g_events.taken_ms : click.ms;
  if (hand_press) {
    g_events.ring_x[before] = click.x;
    g_events.ring_y[before] = click.y;
  }
  // A code put back is read again as it was read: with the modifiers held when it was typed.
  g_events.ring_modifiers[before] = g_events.last_modifiers;
  return true;
}

namespace {

// Moves everything a slot holds to another slot.
void copy_slot(int from, int to) {
  g_events.ring[to] = g_events.ring[from];
  g_events.ring_modifiers[to] = g_events.ring_modifiers[from];
  g_events.ring_placed[to] = g_events.ring_placed[from];
  g_events.ring_x[to] = g_events.ring_x[from];
  g_events.ring_y[to] = g_events.ring_y[from];
  g_events.ring_hand[to] = g_events.ring_hand[from];
  g_events.ring_ms[to] = g_events.ring_ms[from];
  g_events.ring_handed_back[to] = g_events.ring_handed_back[from];
  g_events.ring_at_hand[to] = g_events.ring_at_hand[from];
  g_events.ring_follow_due[to] = g_events.ring_follow_due[from];
  g_events.ring_dragged[to] = g_events.ring_dragged[from];
}

// Keeps the pending codes `drop` refuses (it is given the slot), in their order and with what
// each was posted with; `most` codes at most are dropped.
template <typename Drop>
int remove_pending_codes(Drop drop, int most) {
  int kept = g_events.read_index;
  int dropped = 0;
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at)) {
    if (dropped < most && drop(at)) {
      ++dropped;
      continue;
    }
    copy_slot(at, kept);
    kept = next_index(kept);
  }
  g_events.write_index = kept;
  return dropped;
}

}  // namespace

bool push_code_for_click(EventCode code) {
  int first_key = -1;  // the release, or the first key typed after the click
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at))
    if (typed_by_hand(at) || (g_events.ring_hand[at] && g_events.ring[at] == EVENT_LEFT_UP)) {
      first_key = at;
      break;
    }
  if (first_key < 0) return push_input_code(code);
  if (code == 0 || !room_to_post()) {
    if (code != 0) g_events.refused_codes++;
    return false;
  }
  // The release and the keys typed after the click step one place back; the code takes the
  // first one's place.
  for (int at = g_events.write_index; at != first_key;) {
    const int before = (at + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
    copy_slot(before, at);
    at = before;
  }
  g_events.write_index = next_index(g_events.write_index);
  put_program_code(first_key, code, g_events.last_modifiers);
  return true;
}

void drop_pending_codes(bool (*drop)(EventCode code, bool typed)) {
  remove_pending_codes(
      [drop](int at) {
        const EventCode code = g_events.ring[at];
        if (!drop(code, typed_by_hand(at))) return false;
        // Dropped as a read drops it: the hand's click knows its release went, and a quit or
        // redraw still reaches the reader.
        note_taken(at);
        keep_as_flag(code);
        return true;
      },
      EVENT_RING_SIZE);
}

void discard_motion_and_ticks() {
  remove_pending_codes(
      [](int at) {
        const EventCode code = g_events.ring[at];
        // The move that brings the pointer to where the hand pressed stays with its press.
        return (code == EVENT_POINTER_MOVE && !move_for_press(at)) || code == EVENT_TICK;
      },
      EVENT_RING_SIZE);
}

bool hand_code_back(EventCode code) {
  if (!push_input_code_front(code)) return false;
  g_events.ring_handed_back[g_events.read_index] = true;
  return true;
}

namespace {

// A key stepped aside from the ring with what it was posted with, to stand in front again.
struct AsideCode {
  EventCode code;
  uint8_t modifiers;
  uint32_t ms;
  bool handed;
  bool at_hand;
  int16_t x;
  int16_t y;
};
struct AsideCodes {
  AsideCode codes[EVENT_RING_SIZE];
  int count = 0;
};

// The keys handed back and the keys the hand typed step out of the ring, in their order, after
// those already aside.
void step_keys_aside(AsideCodes* aside) {
  remove_pending_codes(
      [aside](int at) {
        const bool handed = g_events.ring_handed_back[at];
        if (!handed && !typed_by_hand(at)) return false;
        aside->codes[aside->count++] = {g_events.ring[at], g_events.ring_modifiers[at],
                                        g_events.ring_ms[at], handed, g_events.ring_at_hand[at],
                                        g_events.ring_x[at], g_events.ring_y[at]};
        return true;
      },
      EVENT_RING_SIZE);
}

// The keys stepped aside stand in front again, in their order, as they were posted.
void put_keys_back_in_front(AsideCodes* aside) {
  while (aside->count > 0) {
    const AsideCode& a = aside->codes[--aside->count];
    if (!push_input_code_front(a.code)) continue;
    const int at = g_events.read_index;
    g_events.ring_modifiers[at] = a.modifiers;
    g_events.ring_handed_back[at] = a.handed;
    g_events.ring_hand[at] = !a.handed;
    g_events.ring_ms[at] = a.ms;
    g_events.ring_at_hand[at] = a.at_hand;
    g_events.ring_follow_due[at] = a.at_hand;
    g_events.ring_x[at] = a.x;
    g_events.ring_y[at] = a.y;
  }
}

}  // namespace

void drop_stray_codes(int most) {
  // The keys handed back, and the keys the hand typed ahead, step aside while the strays are
  // read away, then stand in front again in their order: the handed ones first, as they stood.
  AsideCodes aside;
  step_keys_aside(&aside);
  for (int dropped = 0; dropped < most; ++dropped)
    if (poll_input_code(0) == 0) break;
  put_keys_back_in_front(&aside);
}

namespace {

// Reads with `read` while the keys stand aside, still counted against what may be posted. A key
// the read took (typed while it waited) steps aside after them and the read goes on.
template <typename Read>
EventCode read_past_keys(Read read) {
  AsideCodes aside;
  EventCode code = 0;
  for (;;) {
    step_keys_aside(&aside);
    g_keys_aside = aside.count;
    code = read();
    const int at = (g_events.read_index + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
    const bool handed = code != 0 && g_events.ring[at] == code && g_events.ring_handed_back[at];
    // A redraw or quit read from its flag was taken from no slot.
    const bool typed = g_events.taken_code == code && g_events.taken_typed;
    if (code == 0 || (!typed && !handed) || aside.count >= EVENT_RING_SIZE) break;
    const HandEvent& taken = g_events.taken_hand;
    aside.codes[aside.count++] = {code, g_events.last_modifiers, g_events.taken_ms, handed,
                                  taken.placed, taken.x, taken.y};
  }
  g_keys_aside = 0;
  put_keys_back_in_front(&aside);
  return code;
}

}  // namespace

EventCode wait_input_code_past_keys() { return read_past_keys([] { return wait_input_code(); }); }

EventCode poll_input_code_past_keys() { return read_past_keys([] { return poll_input_code(0); }); }

int take_pending_presses_in(int left, int top, int right, int bottom) {
  bool release_due[3] = {false, false, false};  // a press taken, its release not yet seen
  int taken = 0;
  remove_pending_codes(
      [&](int at) {
        if (!hand_button(at)) return false;
        const EventCode code = g_events.ring[at];
        const int button = (code - EVENT_LEFT_DOWN) % 3;
        if (code >= EVENT_LEFT_UP) {
          const bool drop = release_due[button];
          release_due[button] = false;
          return drop;
        }
        const int x = g_events.ring_x[at];
        const int y = g_events.ring_y[at];
        if (!g_events.ring_at_hand[at] || x < left || x >= right || y < top || y >= bottom)
          return false;
        release_due[button] = true;
        ++taken;
        return true;
      },
      EVENT_RING_SIZE);
  if (release_due[0]) g_events.click_guard.release_due = true;
  return taken;
}

bool take_pending_code(EventCode code) {
  return remove_pending_codes([code](int at) { return g_events.ring[at] == code; }, 1) > 0;
}

bool take_pending_release(int button) {
  const EventCode release = button == WINDOW_BUTTON_LEFT     ? EVENT_LEFT_UP
                            : button == WINDOW_BUTTON_MIDDLE ? EVENT_MIDDLE_UP
                            : button == WINDOW_BUTTON_RIGHT  ? EVENT_RIGHT_UP
                                                             : 0;
  if (release == 0) return false;
  return remove_pending_codes(
             [release](int at) {
               if (g_events.ring[at] != release) return false;
               // Taken as a reader takes it: the hand's left click it ends is released.
               if (g_events.ring_hand[at] && release == EVENT_LEFT_UP)
                 g_events.last_click.released = true;
               return true;
             },
             1) > 0;
}

bool input_code_pending(EventCode code) {
  for (int at = g_events.read_index; at != g_events.write_index; at = next_index(at)) {
    if (g_events.ring[at] == code) return true;
  }
  return false;
}

bool push_hand_code(EventCode code) {
  // A key of the hand after a click makes the next press no second click of it.
  if (!keeps_click_open(code)) g_events.click_guard.press_due = false;
  const int at = g_events.write_index;
  if (!push_input_code(code)) return false;
  if (g_events.write_index != at) {
    g_events.ring_hand[at] = true;
    g_events.ring_ms[at] = g_events.hand_ms != 0 ? g_events.hand_ms : clock_now_ms();
    put_hand_place(at);
  }
  return true;
}

void post_quit_request() {
  g_events.quit_requested = true;
  push_input_code(EVENT_QUIT);
}

void post_stop_request() {
  g_events.stop_requested = true;
  remove_pending_codes(
      [](int at) {
        if (!g_events.ring_hand[at] && !g_events.ring_handed_back[at]) return false;
        keep_as_flag(g_events.ring[at]);
        return true;
      },
      EVENT_RING_SIZE);
  g_events.burst_guarded = false;
  post_quit_request();
}

void post_typed_char(uint8_t c) {
  if (g_events.modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) return;
  if (c < 32) return;
  push_hand_code(c);
}

void post_mouse_button(int button, bool down) {
  push_input_code(mouse_button_code(button, down));
}

namespace {

// The guard's verdict on one left button code of the hand: true when it is dropped. A press it
// does not drop is a new gesture, which owes the closed window nothing.
bool guard_drops(EventCode code, int x, int y, uint32_t time_ms) {
  ClickGuard& guard = g_events.click_guard;
  if (code == EVENT_LEFT_UP) {
    const bool drop = guard.release_due;
    guard.release_due = false;
    return drop;
  }
  if (code != EVENT_LEFT_DOWN) return false;
  const bool second = guard.press_due && time_ms - guard.first_ms <= DOUBLE_CLICK_MS &&
                      std::abs(x - guard.x) <= DOUBLE_CLICK_PIXELS &&
                      std::abs(y - guard.y) <= DOUBLE_CLICK_PIXELS;
  guard.press_due = false;
  guard.release_due = second;
  return second;
}

bool far_from(int from_x, int from_y, int x, int y) {
  return std::abs(x - from_x) > DRAG_PIXELS || std::abs(y - from_y) > DRAG_PIXELS;
}

bool far_from_press(const HandGesture& gesture, int x, int y) {
  return far_from(gesture.x, gesture.y, x, y) && far_from(gesture.own_x, gesture.own_y, x, y);
}

}  // namespace

void post_hand_button(int button, bool down, int x, int y, uint32_t time_ms) {
  const EventCode code = mouse_button_code(button, down);
  if (code == 0) return;
  // A new press is a new gesture: where the hand stood for the last one no longer counts.
  if (down) g_events.warps.still = StillHand::NONE;
  if (guard_drops(code, x, y, time_ms)) return;
  // Another button is another gesture: a double-click is two presses of the left one.
  if (code != EVENT_LEFT_DOWN && code != EVENT_LEFT_UP) g_events.click_guard.press_due = false;
  const int at = g_events.write_index;
  if (!push_input_code(code) || g_events.write_index == at) return;
  g_events.ring_hand[at] = true;
  g_events.ring_ms[at] = time_ms;
  g_events.ring_x[at] = static_cast<int16_t>(x);
  g_events.ring_y[at] = static_cast<int16_t>(y);
  g_events.ring_dragged[at] = false;
  g_events.ring_at_hand[at] = true;
  g_events.ring_follow_due[at] = true;
  HandGesture& gesture = g_events.gestures[(code - EVENT_LEFT_DOWN) % 3];
  if (down) {
    gesture = {true, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x),
               static_cast<int16_t>(y), false};
    return;
  }
  if (gesture.held && far_from_press(gesture, x, y)) gesture.moved = true;
  g_events.ring_dragged[at] = gesture.held && gesture.moved;
  gesture = HandGesture{};
}

namespace {

// The `most` oldest moves of the program are no longer awaited.
void drop_oldest_warps(int most) {
  ProgramWarps& warps = g_events.warps;
  for (int j = most; j < warps.count; ++j) {
    warps.x[j - most] = warps.x[j];
    warps.y[j - most] = warps.y[j];
    warps.ticks[j - most] = warps.ticks[j];
    warps.crossed[j - most] = warps.crossed[j];
  }
  warps.count -= most;
}

}  // namespace

void note_program_warp(int x, int y) {
  ProgramWarps& warps = g_events.warps;
  // The window system reports no motion for a move to where it already has the cursor.
  if (g_events.hand_place_known && warps.count == 0 && x == g_events.hand_x && y == g_events.hand_y)
    return;
  warps.moved = true;
  warps.moved_x = static_cast<int16_t>(x);
  warps.moved_y = static_cast<int16_t>(y);
  // Only a move away from the hand leaves a place the hand can be reported still at, whether or
  // not the hand still holds the button of the click the move was made for: when the window
  // reports the release is up to the machine's load, what the move brought the pointer over is
  // not. The row a click chose keeps its still place through the moves into the boxes and lists
  // that row opens.
  if (warps.still != StillHand::ON_CLICKED_ROW) {
    const bool away = g_events.own_place_known && far_from(g_events.own_x, g_events.own_y, x, y);
    warps.still = away ? StillHand::IN_WINDOW : StillHand::NONE;
    warps.still_x = g_events.own_x;
    warps.still_y = g_events.own_y;
  }
  if (warps.count == PROGRAM_WARPS_MOST) drop_oldest_warps(1);
  warps.x[warps.count] = static_cast<int16_t>(x);
  warps.y[warps.count] = static_cast<int16_t>(y);
  warps.ticks[warps.count] = g_clock.ticks;
  warps.crossed[warps.count] = false;
  ++warps.count;
}

void hold_still_hand_on_clicked_row(int x, int y) {
  ProgramWarps& warps = g_events.warps;
  if (warps.still != StillHand::IN_WINDOW || !warps.moved || warps.moved_x != x ||
      warps.moved_y != y)
    return;
  warps.still = StillHand::ON_CLICKED_ROW;
}

namespace {

// The program's move at (x, y) came back as this motion: it and the moves before it are no longer
// awaited (they came before it, or never come). True when it was one; *crossed then tells whether
// the hand moved before any of them came back.
bool take_warp_echo(int x, int y, bool* crossed) {
  ProgramWarps& warps = g_events.warps;
  for (int k = 0; k < warps.count; ++k) {
    // The ticks counted so far, not a new reading of the clock: noting an event takes no time.
    if (g_clock.ticks - warps.ticks[k] > PROGRAM_WARP_ECHO_MOST_TICKS || warps.x[k] != x ||
        warps.y[k] != y)
      continue;
    *crossed = false;
    for (int j = 0; j <= k; ++j) *crossed = *crossed || warps.crossed[j];
    drop_oldest_warps(k + 1);
    return true;
  }
  return false;
}

// Where the hand made a button the window reports at (x, y): where the program put the cursor,
// while the hand had not moved it since the program's move crossed the hand's own motion (or
// before that move came back), is the hand's own last place. Only a captured pointer that follows
// the cursor's motion goes by the hand's places; one held in its relative box is the program's.
WindowPlace hand_place_of_button(int x, int y) {
  const ProgramWarps& warps = g_events.warps;
  if (!g_events.own_place_known || g_pointer.released ||
      g_pointer.relative_mode != POINTER_RELATIVE_OFF)
    return {x, y};
  const bool at_echo = x == warps.echo_x && y == warps.echo_y;
  bool at_program_place = warps.echo_crossed && at_echo;
  for (int k = 0; k < warps.count; ++k)
    at_program_place = at_program_place || (x == warps.x[k] && y == warps.y[k]);
  // A button held since before the program's move, and let go with no motion of the hand since
  // that move came back, is let go where the hand's own last event left it (where it pressed, or
  // where it trembled to before the move), however late the program read the press: the hand
  // never saw the move.
  if (warps.echo_since_own && at_echo)
    for (const HandGesture& gesture : g_events.gestures)
      at_program_place = at_program_place || gesture.held;
  if (!at_program_place) return {x, y};
  return {g_events.own_x, g_events.own_y};
}

// A move of the hand reported at (x, y) is the hand kept where it stood when the program last
// moved the cursor, its button held or let go, for as long as what the program moved it for
// holds (see ProgramWarps::still). Only a captured pointer that follows the cursor's motion goes
// by the hand's places.
bool hand_kept_still_at(int x, int y) {
  ProgramWarps& warps = g_events.warps;
  if (warps.still == StillHand::NONE) return false;
  if (g_pointer.released || g_pointer.relative_mode != POINTER_RELATIVE_OFF ||
      far_from(warps.still_x, warps.still_y, x, y)) {
    warps.still = StillHand::NONE;
    return false;
  }
  return true;
}

}  // namespace

NotedPointerEvent note_pointer_event(bool move, int x, int y) {
  ProgramWarps& warps = g_events.warps;
  bool crossed = false;
  const bool by_program = move && take_warp_echo(x, y, &crossed);
  const bool kept_still = move && !by_program && hand_kept_still_at(x, y);
  const WindowPlace at = move ? WindowPlace{x, y} : hand_place_of_button(x, y);
  if (by_program) {
    warps.echo_crossed = crossed;
    warps.echo_since_own = true;
    warps.echo_x = static_cast<int16_t>(x);
    warps.echo_y = static_cast<int16_t>(y);
  } else {
    // The hand's own event: made before every move still to come back reached the window system.
    if (move) {
      for (int k = 0; k < warps.count; ++k) warps.crossed[k] = true;
      warps.echo_crossed = false;
      warps.echo_since_own = false;
      if (g_events.own_place_known) {
        g_events.own_motion_dx += x - g_events.own_x;
        g_events.own_motion_dy += y - g_events.own_y;
      } else {
        g_events.own_motion_unplaced = true;
      }
    }
    g_events.own_place_known = true;
    g_events.own_x = static_cast<int16_t>(at.x);
    g_events.own_y = static_cast<int16_t>(at.y);
  }
  for (HandGesture& gesture : g_events.gestures) {
    if (!gesture.held) continue;
    // The program put the cursor there: the hand's motion is measured from there on. A button
    // put back at the hand's own place was made with no motion of the hand since: the gesture
    // is measured from there on, as the hand stands.
    if (by_program) {
      gesture.x = static_cast<int16_t>(at.x);
      gesture.y = static_cast<int16_t>(at.y);
      gesture.own_x = g_events.own_x;
      gesture.own_y = g_events.own_y;
    } else if (!move && (at.x != x || at.y != y)) {
      gesture.x = gesture.own_x = static_cast<int16_t>(at.x);
      gesture.y = gesture.own_y = static_cast<int16_t>(at.y);
    } else if (move && far_from_press(gesture, x, y)) {
      gesture.moved = true;
    }
  }
  g_events.hand_place_known = true;
  g_events.hand_x = static_cast<int16_t>(at.x);
  g_events.hand_y = static_cast<int16_t>(at.y);
  return {at, by_program, kept_still};
}

namespace {

// The hand's press of the button whose release this is, when it and the release were taken.
const HandEvent* press_of_release(EventCode release) {
  if (release < EVENT_LEFT_UP || release > EVENT_RIGHT_UP) return nullptr;
  const HandEvent& up = g_events.taken_hand;
  const HandEvent& down = g_events.hand_presses[release - EVENT_LEFT_UP];
  if (!up.hand || !up.placed || !down.hand || !down.placed) return nullptr;
  return &down;
}

}  // namespace

bool release_ends_drag(EventCode release) {
  return press_of_release(release) != nullptr && g_events.taken_hand.dragged;
}

uint32_t release_held_ms(EventCode release) {
  const HandEvent* down = press_of_release(release);
  return down == nullptr ? 0 : g_events.taken_hand.ms - down->ms;
}

void consume_rest_of_click() {
  HandClick& click = g_events.last_click;
  if (!click.open) return;
  click.open = false;
  ClickGuard& guard = g_events.click_guard;
  guard.release_due = !click.released;
  guard.press_due = true;
  guard.first_ms = click.ms;
  guard.x = click.x;
  guard.y = click.y;
  // What the hand did meanwhile is already queued: the guard judges it there, in its order.
  remove_pending_codes(
      [](int at) {
        const EventCode code = g_events.ring[at];
        if (!g_events.ring_hand[at]) return false;  // the program's own codes
        if (code == EVENT_LEFT_DOWN || code == EVENT_LEFT_UP)
          return guard_drops(code, g_events.ring_x[at], g_events.ring_y[at], g_events.ring_ms[at]);
        // A key of the hand between two presses makes them no double-click.
        if (!keeps_click_open(code)) g_events.click_guard.press_due = false;
        return false;
      },
      EVENT_RING_SIZE);
}

bool take_hand_motion(int* dx, int* dy) {
  *dx = g_events.own_motion_dx;
  *dy = g_events.own_motion_dy;
  const bool placed = !g_events.own_motion_unplaced;
  g_events.own_motion_dx = 0;
  g_events.own_motion_dy = 0;
  g_events.own_motion_unplaced = false;
  return placed;
}

void post_wheel(int wheel_delta) {
  int notches = wheel_delta / 120;
  EventCode code = notches > 0 ? EVENT_WHEEL_UP : EVENT_WHEEL_DOWN;
  int count = notches > 0 ? notches : -notches;
  for (int i = 0; i < count * 3; i++) push_hand_code(code);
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

namespace {

// While a question guards against typing ahead, the keys of the burst typed before the user
// could see it are set aside as they come, each told to the question: each typed less than
// TYPE_AHEAD_SIGHT_MS after the question showed or after the burst's key before it. The first key
// after such a pause was typed by someone who saw the question, and it and all after it are read.
void drop_guarded_burst() {
  if (!g_events.burst_guarded) return;
  bool paused = false;
  EventCode set_aside[EVENT_RING_SIZE];
  int count = 0;
  remove_pending_codes(
      [&](int at) {
        if (paused || !typed_by_hand(at)) return false;
        const int32_t since = static_cast<int32_t>(g_events.ring_ms[at] - g_events.burst_last_ms);
        if (since >= static_cast<int32_t>(TYPE_AHEAD_SIGHT_MS)) {
          paused = true;
          return false;
        }
        if (since > 0) g_events.burst_last_ms = g_events.ring_ms[at];
        set_aside[count++] = g_events.ring[at];
        return true;
      },
      EVENT_RING_SIZE);
  if (paused) g_events.burst_guarded = false;
  // Told once the ring is whole again: the question draws what it says.
  for (int k = 0; k < count && g_events.burst_set_aside != nullptr; ++k)
    g_events.burst_set_aside(set_aside[k]);
}

}  // namespace

EventCode poll_input_code(int limit) {
  update_ticks();
  drop_guarded_burst();
  if (!ring_empty()) follow_hand_to_front();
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
    follow_hand_to_front();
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
    drop_guarded_burst();
    if (!ring_empty()) {
      follow_hand_to_front();
      const EventCode code = take_oldest();
      if (refuse_save_key(code)) continue;
      g_events.last_code = code;
      return code;
    }
    if (g_events.quit_requested || g_events.stop_requested) {
      // A stop's quit stands whatever cleared the flag (a question said "no" for the user who
      // is not there): every loop on the way out sees it again.
      if (g_events.stop_requested) g_events.quit_requested = true;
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
