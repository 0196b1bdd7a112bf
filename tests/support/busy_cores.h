// Load made on purpose, for the journeys that take the machine's load as part of their input:
// busy processes that spin on the core a program was pinned to, beside it, and others spread
// over the machine; and the load the machine had, to be written beside every count of runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The cores this process may run on, lowest first.
std::vector<int> allowed_cores();

// One of the allowed cores for the run taking `turn` (0, 1, 2, ...): the cores in turn, so that
// runs side by side with neighbouring turns each have a core of their own while there are cores
// enough.
int core_for_turn(int turn);

// Puts the calling process (and what it starts) on `core` alone; false when the system refuses.
bool pin_to_core(int core);

// The load averages of the last 1, 5 and 15 minutes as the system gives them ("3.05 2.11 1.40"),
// and the number of cores beside them: "3.05 2.11 1.40 on 8 cores".
std::string machine_load_text();

// The last minute's load over the cores online, never below 1: how many times longer than on a
// quiet machine a process waits for its turn on a core.
double load_per_core();

// Processes that do nothing but spin, until stopped. Each is a child of this process that ends
// with it (the system ends it when the test dies), and is stopped by its own process id.
class BusyLoad {
 public:
  BusyLoad() = default;
  ~BusyLoad();
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

  // `count` more of them, pinned to `core`, or (-1) where the system puts them; false when one
  // could not be started (the ones that were run on).
  bool add(int count, int core);
  // Ends them all.
  void stop();
  int count() const { return static_cast<int>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};
