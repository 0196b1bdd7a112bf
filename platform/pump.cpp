/*
 * Hands window events, timer ticks and the stop signal to the handlers registered in g_pump, the
 * one state all these functions share. pump_events delivers the stop and events only;
 * pump_messages adds due ticks and a rate-limited present; pump_wait builds on pump_messages,
 * adding the idle handler and a sleep. Handlers may pump again, so flags and times are updated
 * before they are called.
 */
#include "platform/pump.h"

#include <algorithm>

#include "platform/run_signals.h"

Pump g_pump;

void pump_set_event_handler(PumpEventHandler handler) { g_pump.event_handler = handler; }

void pump_set_timer_handler(PumpTimerHandler handler) { g_pump.timer_handler = handler; }

void pump_set_idle_handler(PumpIdleHandler handler) { g_pump.idle_handler = handler; }

void pump_set_event_gate(PumpEventGate gate) { g_pump.event_gate = gate; }

void pump_start_timer() {
  g_pump.timer_running = true;
  g_pump.timer_base_ms = clock_now_ms();
}

void pump_stop_timer() { g_pump.timer_running = false; }

void pump_set_timer_interval(uint32_t interval_ms) {
  // At least 1, because fire_due_ticks divides by it.
  g_pump.timer_interval_ms = std::max<uint32_t>(interval_ms, 1);
  if (g_pump.timer_running) pump_start_timer();
}

// The stop goes ahead of the events, whatever the gate says: a full queue must not hold it.
static int deliver_stop() {
  // Before the program has a handler the stop waits for it: dropped, it would never be seen.
  if (stop_signal_taken() == 0 || g_pump.event_handler == nullptr) return 0;
  if (g_pump.stop_delivered) {
    if (clock_now_ms() - g_pump.stop_delivered_ms > PUMP_STOP_UNWIND_MOST_MS ||
        ++g_pump.pumps_since_stop > PUMP_STOP_UNWIND_MOST_PUMPS)
      end_by_stop_signal("brenvik: still running long after the signal to end; ended where it "
                         "stood, without keeping its work\n");
    return 0;
  }
  // Set before the handler runs, so that a pump from inside it counts towards the limits instead
  // of delivering the stop again.
  g_pump.stop_delivered = true;
  g_pump.stop_delivered_ms = clock_now_ms();
  WindowEvent event;
  event.kind = WINDOW_EVENT_STOP;
  g_pump.event_handler(event);
  return 1;
}

static int deliver_events() {
  int delivered = 0;
  WindowEvent event;
  // The gate is asked before the poll, since a polled event has already left the window's queue
  // and would be lost if then refused.
  while (delivered < PUMP_MAX_EVENTS_PER_CALL &&
         (g_pump.event_gate == nullptr || g_pump.event_gate()) && window_poll_event(&event)) {
    ++delivered;
    if (g_pump.event_handler) g_pump.event_handler(event);
  }
  return delivered;
}

// The base moves before any handler runs, so a handler that pumps again finds nothing due.
static int fire_due_ticks() {
  if (!g_pump.timer_running || g_pump.in_timer_handler) return 0;
  const uint32_t elapsed = clock_now_ms() - g_pump.timer_base_ms;
  const uint32_t due = elapsed / g_pump.timer_interval_ms;
  if (due == 0) return 0;
  // Only whole intervals are added, so the remainder carries over: at 55 ms, 130 ms elapsed gives
  // 2 ticks and leaves 20 ms. After 2000 ms, 36 are due, the base moves by all 36, and 18 fire.
  g_pump.timer_base_ms += due * g_pump.timer_interval_ms;
  const int fire = static_cast<int>(std::min<uint32_t>(due, PUMP_MAX_LATE_TICKS));
  int fired = 0;
  g_pump.in_timer_handler = true;
  // The timer is checked again each time, so a handler that stops it ends the burst.
  while (fired < fire && g_pump.timer_running) {
    ++fired;
    if (g_pump.timer_handler) g_pump.timer_handler();
  }
  g_pump.in_timer_handler = false;
  return fired;
}

static void present_now() {
  g_pump.last_present_ms = clock_now_ms();
  window_present();
}

int pump_events() { return deliver_stop() + deliver_events(); }

int pump_messages() {
  const int handled = deliver_stop() + deliver_events() + fire_due_ticks();
  if (clock_now_ms() - g_pump.last_present_ms >= PUMP_PRESENT_INTERVAL_MS) present_now();
  return handled;
}

int pump_wait(int timeout_ms) {
  const int handled = pump_messages();
  if (handled > 0) return handled;
  // The added 1 keeps the result above 0 even if the second pump finds nothing.
  if (g_pump.idle_handler != nullptr && g_pump.idle_handler()) return pump_messages() + 1;
  present_now();
  int wait_ms = timeout_ms;
  // Inside a tick handler no tick can fire, so the next one must not shorten the sleep. Otherwise,
  // 40 ms into a 55 ms interval, a timeout of 100 or a negative one becomes 15.
  if (g_pump.timer_running && !g_pump.in_timer_handler) {
    const uint32_t elapsed = clock_now_ms() - g_pump.timer_base_ms;
    const uint32_t until_tick =
        elapsed >= g_pump.timer_interval_ms ? 0 : g_pump.timer_interval_ms - elapsed;
    const int until = static_cast<int>(until_tick);
    wait_ms = wait_ms < 0 ? until : std::min(wait_ms, until);
  }
  window_wait_event(wait_ms);
  return pump_messages();
}

// Clears the registered handlers and the stop's record too, not just the timer.
void reset_pump() { g_pump = Pump(); }
