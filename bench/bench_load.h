// The load a bench runs under, made on purpose: BENCH_LOAD=N in the environment pins the bench
// (and every process it starts) to one core and spins N busy processes on that same core, so that
// its figures are taken as a user's on a loaded machine meets them; unset or 0, the bench runs as
// the machine is. Every bench that takes it prints the load beside its figures.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/busy_cores.h"

// The busy processes of the bench's run; they end with it.
struct BenchLoad {
  int busy = 0;    // busy processes on the bench's core
  int core = -1;   // the core the bench is pinned to; -1 where it is not
  std::unique_ptr<BusyLoad> load;
};

// Starts the load BENCH_LOAD asks for. Called once, first thing in a bench's main (not in the
// processes it starts for a case, which run on its core beside the same busy processes).
inline BenchLoad start_bench_load() {
  BenchLoad b;
  const char* text = std::getenv("BENCH_LOAD");
  b.busy = text != nullptr ? std::atoi(text) : 0;
  if (b.busy <= 0) {
    b.busy = 0;
    return b;
  }
  b.core = allowed_cores().back();
  if (!pin_to_core(b.core)) b.core = -1;
  b.load = std::make_unique<BusyLoad>();
  b.load->add(b.busy, b.core);
  return b;
}

// "quiet (load averages ...)" or "10 busy processes on the bench's core 7 (load averages ...)".
inline std::string bench_load_text(const BenchLoad& b) {
  const std::string averages = "load averages " + machine_load_text();
  if (b.busy == 0) return "no load made (" + averages + ")";
  return std::to_string(b.busy) + " busy processes on the bench's core " +
         std::to_string(b.core) + " (" + averages + ")";
}
