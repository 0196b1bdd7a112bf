#include "ui/popups.h"

#include <vector>

#include "platform/pump.h"
#include "screen/event_queue.h"
#include "screen/hover.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "screen/tick_clock.h"
#include "screen/timer.h"
#include "ui/pointer_motion.h"
#include "ui/text_window_internal.h"
#include "ui/text_window.h"
#include "ui/window_frames.h"

PopupStack g_popups;

namespace {

constexpr EventCode LAST_PRESS_CODE = EVENT_RIGHT_DOWN;  // keys and button presses: 1-434

// A code the hand typed or pressed: the keys and presses below the releases, and the keys typed
// with Ctrl or Alt, numbered above the pointer and timer codes and below the program's own.
bool is_key_or_press(EventCode code) {
  return (code >= 1 && code <= LAST_PRESS_CODE) || (code >= KEY_CTRL_BASE && code < EVENT_REDRAW);
}

// A press taken by a notice waits this long for its release.
constexpr int RELEASE_TICKS = 9;
constexpr EventCode PRESS_TO_RELEASE = EVENT_LEFT_UP - EVENT_LEFT_DOWN;

// True when the pointer stands on the window's frame or inside it.
bool pointer_on(const TextWindow* w) {
  if (w == nullptr) return false;
  const int x = g_pointer.wanted_x;
  const int y = g_pointer.wanted_y;
  if (w->saved_background != nullptr)
    return x >= w->saved_left && x < w->saved_right && y >= w->saved_top && y < w->saved_bottom;
  return x >= w->pixel_left && x < w->pixel_right && y >= w->pixel_top && y < w->pixel_bottom;
}

void set_current(TextLine* node) {
  g_popups.current = node;
  g_popups.window = window_of(node);
}

// Activates the node, draws it, and goes back to the window that was active.
void draw_popup(TextLine* node) {
  if (window_of(node) == nullptr) return;
  push_active_window();
  activate_window(node);
  draw_window_frame(0);
  pop_active_window();
}

}  // namespace

void push_popup() {
  if (g_popups.current == nullptr) return;
  g_popups.below.push_back(g_popups.current);
}

void pop_popup() {
  if (g_popups.below.empty()) {
    set_current(nullptr);
    return;
  }
  set_current(g_popups.below.back());
  g_popups.below.pop_back();
}

void close_top_popup() {
  if (g_popups.current == nullptr) return;
  TextLine* node = g_popups.current;
  push_active_window();
  activate_window(node);
  destroy_window(node);
  pop_popup();
  pop_active_window();
}

EventCode wait_ticks_or_press(int ticks) { return wait_on_notice(g_popups.window, ticks); }

EventCode wait_on_notice(const TextWindow* notice, int ticks) {
  update_ticks();
  const int32_t start = g_clock.ticks;
  EventCode taken = 0;  // a press on the notice itself, whose release the wait also takes
  int32_t taken_at = 0;
  // Codes the wait reads past without owning them (a modifier, a redraw): they go back in front
  // of the queue, in their order, when the wait ends.
  EventCode passed[EVENT_RING_SIZE];
  int passed_count = 0;
  EventCode ended_by = 0;
  for (;;) {
    update_ticks();
    if (taken != 0 ? g_clock.ticks - taken_at >= RELEASE_TICKS : g_clock.ticks - start >= ticks) {
      ended_by = taken;
      break;
    }
    const EventCode code = poll_input_code(0);
    if (code == 0) {
      pump_wait(static_cast<int>(PUMP_TIMER_INTERVAL_MS));
      continue;
    }
    // The pointer follows the hand meanwhile, and a button it leaves stops blinking: the loop
    // that hit-tests it again runs only after the wait.
    if (code == EVENT_POINTER_MOVE) {
      follow_mouse();
      end_hover_off_pointer();
      continue;
    }
    if (code == EVENT_TICK) continue;
    if (code >= EVENT_LEFT_UP && code <= EVENT_RIGHT_UP) {
      if (taken != 0 && code == taken + PRESS_TO_RELEASE) {
        ended_by = taken;
        break;
      }
      // The release of a press read before the notice came: that press has acted.
      continue;
    }
    if (taken == 0 && code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN && pointer_on(notice)) {
      // A press on the notice itself was meant for it.
      taken = code;
      taken_at = g_clock.ticks;
      continue;
    }
    // Any key, press or quit the hand made ends the wait and stays queued for what it meant.
    if (is_key_or_press(code) || code == EVENT_QUIT) {
      push_input_code_front(code);
      ended_by = taken != 0 ? taken : code;
      break;
    }
    if (passed_count < EVENT_RING_SIZE) passed[passed_count++] = code;
  }
  while (passed_count > 0) push_input_code_front(passed[--passed_count]);
  return ended_by;
}

void close_popup_after(int ticks) {
  wait_ticks_or_press(ticks);
  // A press the hand made on the notice while it stood is the notice's whenever the program
  // comes to it: also when a key or another click made before it ended the wait, or when the
  // wait ran out as it came. Read after the close, it would act on what the notice stood over,
  // which the hand never clicked. What the window has of the hand's is taken in first, and the
  // box goes with nothing read between.
  pump_events();
  if (const TextWindow* notice = g_popups.window) {
    const bool saved = notice->saved_background != nullptr;
    take_pending_presses_in(saved ? notice->saved_left : notice->pixel_left,
                            saved ? notice->saved_top : notice->pixel_top,
                            saved ? notice->saved_right : notice->pixel_right,
                            saved ? notice->saved_bottom : notice->pixel_bottom);
  }
  close_top_popup();
}

void swap_top_popups() {
  if (g_popups.current == nullptr || g_popups.below.empty()) return;
  TextLine* under = g_popups.below.back();
  g_popups.below.back() = g_popups.current;
  set_current(under);
}

void redraw_popups(int which) {
  if (which != 0 && !g_popups.below.empty()) draw_popup(g_popups.below.back());
  if (which >= 0) draw_popup(g_popups.current);
}

std::vector<TextLine*> open_popups() {
  std::vector<TextLine*> popups = g_popups.below;
  if (g_popups.current != nullptr) popups.push_back(g_popups.current);
  return popups;
}

void redraw_popups_reaching_above(int y) {
  for (TextLine* node : open_popups()) {
    const TextWindow* w = window_of(node);
    if (w == nullptr) continue;
    // The frame and its title take the row above the box's first line.
    const int top = (w->top_row - 1) * metrics_for_font_mode(w->font_mode).cell_height;
    if (top < y) draw_popup(node);
  }
}

void print_in_popup(int row, int column, const char* text) {
  const TextWindow* w = g_popups.window;
  if (w == nullptr || text == nullptr) return;
  const int at_row = row < 0 ? row + w->bottom_row + 1 : row + w->top_row;
  const int at_column = column >= 0 ? column + w->left_column : column - w->left_column;
  push_colour_base();
  set_colour_base(w->options & WINDOW_OPTION_COLOUR_MASK);
  push_text_metrics();
  const bool medium =
      (w->flags & WINDOW_MEDIUM_FONT) != 0 || (w->options & WINDOW_OPTION_MEDIUM_FONT) != 0;
  if (medium) use_medium_font();
  else use_normal_font();
  draw_text(at_row, at_column, text);
  pop_text_metrics();
  pop_colour_base();
}

void reset_popups() { g_popups = PopupStack(); }
