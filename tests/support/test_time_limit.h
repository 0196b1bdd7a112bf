// A test that runs out of its time says so itself: a little before CTest would end it in
// silence, the test program names the test, stops the whole-program runs it has under way (each
// then tells the line its script stood at), shows what each told, and ends as a failure.
//
// The limit comes from the environment (BRENVIK_TEST_TIME_LIMIT, in seconds), which the build
// gives each test as CTest's own limit; a test program started by hand without it has none. The
// runs under way are noted here, in the header, so that a program without the limit (a bench)
// runs the same helpers.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

// The environment variable that carries a test's limit in seconds.
constexpr char TEST_TIME_LIMIT_VARIABLE[] = "BRENVIK_TEST_TIME_LIMIT";

// ---- Runs under way ----

// Test hook: called between a run's start and its noting, on the thread that started it (the
// harness's own tests hold a run there to show the limit still finds it).
inline void (*g_test_run_started)(int pid) = nullptr;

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

// Takes a slot for a run about to start (its pid -1 until note_run_pid fills it): the slot to
// hand back when it ended, or -1 when no slot was free (that run is then left to end with the
// test).
inline int reserve_run_slot(const std::string& script, const std::string& stderr_path) {
  for (int k = 0; k < TEST_RUN_SLOTS_MOST; ++k) {
    TestRunSlot& run = g_test_runs[k];
    int free = 0;
    if (!run.pid.compare_exchange_strong(free, -1)) continue;
    copy_bounded_text(run.script, script);
    copy_bounded_text(run.stderr_path, stderr_path);
    return k;
  }
  return -1;
}

// The run of a reserved slot is under way as process `pid`; a pid of 0 hands the slot back.
inline void note_run_pid(int slot, int pid) {
  if (slot >= 0 && slot < TEST_RUN_SLOTS_MOST) g_test_runs[slot].pid.store(pid);
}

// The run of `slot` ended; a slot of -1 is ignored.
inline void note_run_ended(int slot) { note_run_pid(slot, 0); }

// Starts `argv` (a program path first) as a whole-program run under way, the script it runs and
// the file its standard error goes to noted for the limit: the run's process id and its slot
// (for note_run_ended), or -1 when it could not be started. The limit's alarm is held on this
// thread from before the slot is taken until the run's process id is in it, and the run starts
// with the signals this thread had: on a loaded machine a runner once reached its hang before
// the test had noted it, and the limit, finding no run under way, left it behind. A handler on
// another thread waits for a slot being filled.
inline pid_t start_noted_run(const char* path, char* const argv[], const std::string& script,
                             const std::string& stderr_path, int* slot) {
  sigset_t alarm_only;
  sigset_t before;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, &before);
  *slot = reserve_run_slot(script, stderr_path);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &before);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  if (posix_spawn(&pid, path, nullptr, &attributes, argv, environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  if (g_test_run_started != nullptr && pid > 0) g_test_run_started(pid);
  note_run_pid(*slot, pid > 0 ? pid : 0);
  if (pid <= 0) *slot = -1;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return pid;
}
