#include "screen/type_ahead.h"

#include "platform/pump.h"
#include "screen/event_queue.h"

namespace {

struct TypeAheadState {
  bool next_step = false;  // the next window that would drop typed-ahead input takes it instead
  int passing = 0;         // windows up that take typed-ahead keys as their own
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
