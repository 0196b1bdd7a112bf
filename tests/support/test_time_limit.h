// A test that runs out of its time says so itself: a little before CTest would end it in
// silence, the test program names the test, stops the whole-program runs it has under way (each
// then tells the line its script stood at), shows what each told, and ends as a failure.
//
// The limit comes from the environment (BRENVIK_TEST_TIME_LIMIT, in seconds), which the build
// gives each test as CTest's own limit; a test program started by hand without it has none. The
// runs under way are noted here, in the header, so that a program without the limit (a bench)
// runs the same helpers.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

// The environment variable that carries a test's limit in seconds.
constexpr char TEST_TIME_LIMIT_VARIABLE[] = "BRENVIK_TEST_TIME_LIMIT";

// ---- Runs under way ----

// Whole-program runs under way at once: a test runs a few per core side by side.
constexpr int TEST_RUN_SLOTS_MOST = 64;
constexpr size_t TEST_RUN_PATH_MOST = 1024;

// A run under way, as the limit's signal handler reads it: plain bytes, and a pid that is 0 for
// a free slot, -1 while the slot is filled, else the run's process.
struct TestRunSlot {
  std::atomic<int> pid{0};
  char script[TEST_RUN_PATH_MOST];
  char stderr_path[TEST_RUN_PATH_MOST];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' pids");
inline TestRunSlot g_test_runs[TEST_RUN_SLOTS_MOST];

// `from` into a slot's buffer, cut to fit.
inline void copy_bounded_text(char* to, const std::string& from) {
  const size_t n = std::min(from.size(), TEST_RUN_PATH_MOST - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Notes a child process under way (a whole-program run): its process id, the script it runs
// and the file its standard error goes to. The slot to hand back when it ended, or -1 when no
// slot was free (that run is then left to end with the test).
inline int note_run_started(int pid, const std::string& script, const std::string& stderr_path) {
  for (int k = 0; k < TEST_RUN_SLOTS_MOST; ++k) {
    TestRunSlot& run = g_test_runs[k];
    int free = 0;
    if (!run.pid.compare_exchange_strong(free, -1)) continue;
    copy_bounded_text(run.script, script);
    copy_bounded_text(run.stderr_path, stderr_path);
    run.pid.store(pid);
    return k;
  }
  return -1;
}

// The run of `slot` ended; a slot of -1 is ignored.
inline void note_run_ended(int slot) {
  if (slot >= 0 && slot < TEST_RUN_SLOTS_MOST) g_test_runs[slot].pid.store(0);
}
