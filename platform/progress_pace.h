// The pace of a progress line: the first shows at once, the next no sooner than 275 ms (five
// ticks of the program's clock) after the last, so that a long run of small steps is not slowed
// by drawing its box.
#pragma once

#include <cstdint>

#include "platform/pump.h"

constexpr uint32_t PROGRESS_EVERY_MS = 5 * PUMP_TIMER_INTERVAL_MS;

struct ProgressPace {
  bool shown = false;     // a line was shown since the pace was made
  uint32_t last_ms = 0;   // when the last line was shown

  // True when a line is due at `now_ms`; the line is then taken as shown.
  bool due(uint32_t now_ms) {
    if (shown && now_ms - last_ms < PROGRESS_EVERY_MS) return false;
    shown = true;
    last_ms = now_ms;
    return true;
  }
};
