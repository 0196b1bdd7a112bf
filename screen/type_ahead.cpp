#include "screen/type_ahead.h"

#include "platform/pump.h"
#include "screen/event_queue.h"
#include "screen/tick_clock.h"

namespace {

struct TypeAheadState {
  bool next_step = false;  // the next window that would drop typed-ahead input takes it instead
  int passing = 0;         // windows up that take typed-ahead keys as their own
  bool notices_pass = false;  // notices waiting for a key leave the typing to what follows them
};
TypeAheadState g_type_ahead;

// Drops the burst typed before a question shows: what is pending now, and the keys that come
// on as closely after it as they are read.
void start_burst_guard() {
  flush_input();
  g_events.burst_guarded = true;
  g_events.burst_last_ms = clock_now_ms();
}

}  // namespace

void drop_type_ahead() { flush_input(); }

NextStepWindow::NextStepWindow() : was_(g_type_ahead.next_step) { g_type_ahead.next_step = true; }

NextStepWindow::~NextStepWindow() { g_type_ahead.next_step = was_; }

TypeAheadGuard::TypeAheadGuard(bool drops) {
  passes_ = g_type_ahead.next_step || g_type_ahead.passing > 0;
  g_type_ahead.next_step = false;  // one window is the next step, not whatever it opens after
  if (passes_) {
    ++g_type_ahead.passing;
    return;
  }
  if (!drops) return;
  guards_ = true;
  start_burst_guard();
}

void TypeAheadGuard::shown() {
  if (!guards_ || !g_events.burst_guarded) return;
  const uint32_t now = clock_now_ms();
  if (static_cast<int32_t>(now - g_events.burst_last_ms) > 0) g_events.burst_last_ms = now;
}

// A guard's burst outlives its window: keys of it that come after the window closed were typed
// before the user saw the window either, and the first pause ends it.
TypeAheadGuard::~TypeAheadGuard() {
  if (passes_) --g_type_ahead.passing;
}

bool type_ahead_passes() { return g_type_ahead.next_step || g_type_ahead.passing > 0; }

TypingPassesNotices::TypingPassesNotices() : was_(g_type_ahead.notices_pass) {
  g_type_ahead.notices_pass = true;
}

TypingPassesNotices::~TypingPassesNotices() { g_type_ahead.notices_pass = was_; }

bool typing_passes_notices() { return g_type_ahead.notices_pass; }

namespace {

// The codes `drops` picks go; the window's own queue is read first when nothing is pending, as a
// read would.
void settle_pending_codes(bool (*drops)(EventCode code, bool typed)) {
  update_ticks();
  if (pending_input_count() == 0) pump_messages();
  drop_pending_codes(drops);
}

}  // namespace

void settle_type_ahead_for_bar() {
  settle_pending_codes([](EventCode code, bool typed) {
    const bool press = code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN;
    return !(press || typed || code == EVENT_QUIT || code == EVENT_REDRAW);
  });
}

void drop_all_but_type_ahead() {
  settle_pending_codes([](EventCode, bool typed) { return !typed; });
}
