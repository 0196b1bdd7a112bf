// A user who answers when the program waits: each time the program's wait finds nothing to do
// (the pump's idle handler), the typist does the next of its steps (a keystroke, typed text, a
// click or a move) as the headless backend's input. Questions that guard against typing ahead
// drop the input queued before they open, so a test answers them through the typist instead of
// queueing codes.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/event_queue.h"

struct IdleTypist {
  std::deque<std::function<void()>> steps;
  int idle_calls = 0;
  // A question that guards against typing ahead is read before it is answered: the step comes
  // once the user could see it (the virtual clock moves on that far first). Off, the steps come
  // at the clock's own time, as a test that times the keys itself wants.
  bool reads_questions = true;
};
inline IdleTypist g_typist;

// A user reads a question that guards against typing ahead before answering it: the virtual
// clock moves on as far as that takes, so that the answer is no key typed ahead.
inline void read_guarded_question_first() {
  if (!g_events.burst_guarded) return;
  const uint32_t since = clock_now_ms() - g_events.burst_last_ms;
  if (since < TYPE_AHEAD_SIGHT_MS) headless_advance_clock(TYPE_AHEAD_SIGHT_MS - since);
}

// A user who answers every box with Esc when the program waits, once they could read it.
inline bool answer_every_box_with_esc() {
  read_guarded_question_first();
  headless_inject_keystroke(VK_ESCAPE, 0);
  return true;
}

inline bool typist_idle() {
  ++g_typist.idle_calls;
  if (g_typist.steps.empty()) return false;
  if (g_typist.reads_questions) read_guarded_question_first();
  const std::function<void()> step = g_typist.steps.front();
  g_typist.steps.pop_front();
  step();
  return true;
}

// Clears the steps and installs the typist as the pump's idle handler.
inline void start_typist() {
  g_typist = IdleTypist();
  pump_set_idle_handler(typist_idle);
}

// True while the typist answers the program's waits. Steps may be left over from a test whose
// program never waited for them, so they say nothing about it.
inline bool typist_running() { return g_pump.idle_handler == typist_idle; }

// No steps and no count: the fixtures that reset the pump start every test without what an
// earlier one left unread.
inline void reset_typist() { g_typist = IdleTypist(); }

inline void typist_key(int vk, int mods = 0) {
  g_typist.steps.push_back([=] { headless_inject_keystroke(vk, mods); });
}
inline void typist_text(const std::string& text) {
  g_typist.steps.push_back([=] { headless_inject_text(text); });
}
inline void typist_click(int x, int y, int button = WINDOW_BUTTON_LEFT) {
  g_typist.steps.push_back([=] {
    headless_inject_mouse_button(button, true, x, y);
    headless_inject_mouse_button(button, false, x, y);
  });
}
inline void typist_move(int x, int y) {
  g_typist.steps.push_back([=] { headless_inject_mouse_move(x, y); });
}
// A step that does nothing, so that one idle wait passes first.
inline void typist_pause() { g_typist.steps.push_back([] {}); }

// A step held back until the program waits where `ready` says (a window open, a box shown):
// the waits on its way there (a glide, a repaint) pass it by. After `tries` waits it acts anyway.
inline std::function<void()> typist_step_when(std::function<bool()> ready,
                                              std::function<void()> act, int tries = 200) {
  return [=] {
    if (ready() || tries <= 0) act();
    else g_typist.steps.push_front(typist_step_when(ready, act, tries - 1));
  };
}
