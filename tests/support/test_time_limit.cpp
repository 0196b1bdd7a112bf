#include "tests/support/test_time_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What is shown of a run's standard error: its end, where a stopped runner tells its line.
constexpr off_t TOLD_TAIL_BYTES = 2048;
// Time the runs get at least to tell where they stood before the test program ends them; they
// get half the margin below when it is longer.
constexpr int RUNS_TELL_SECONDS = 1;
// The handler's waits look again this often.
constexpr long WAIT_STEP_NANOSECONDS = 5000000;
// A slot being filled is filled within a few instructions of a thread that runs: this bounds
// the wait for one whose thread never comes back.
constexpr long FILLING_WAIT_MOST_NANOSECONDS = 1000000000L;
// The limit is met this long before CTest's: a tenth of it, at least a second, at most 15 s
// (enough to stop the runs and write what they told).
constexpr int MARGIN_MOST_SECONDS = 15;

// Everything the alarm's handler reads is here or in the runs' slots, plain bytes and lock-free
// atomics: the handler may run on any thread, at any point of it.
struct TimeLimitState {
  char test_name[TEST_RUN_PATH_MOST] = "(before the first test)";
  int limit_seconds = 0;  // CTest's limit; 0 none
  int tell_seconds = RUNS_TELL_SECONDS;  // the most the stopped runs are given to end
  timespec started{};     // the program's start (CLOCK_MONOTONIC)
};
TimeLimitState g_time_limit;

// Only calls a signal handler may make from here on.
void write_text(const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    const ssize_t done = write(STDERR_FILENO, text, left);
    if (done <= 0) return;
    text += done;
    left -= static_cast<size_t>(done);
  }
}

void write_number(int n) {
  char digits[16];
  int k = sizeof digits - 1;
  digits[k] = '\0';
  do {
    digits[--k] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && k > 0);
  write_text(digits + k);
}

// The end of a run's standard error, as the run left it.
void write_told(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    write_text("    (its standard error cannot be read)\n");
    return;
  }
  const off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, size > TOLD_TAIL_BYTES ? size - TOLD_TAIL_BYTES : 0, SEEK_SET);
  char block[TOLD_TAIL_BYTES];
  const ssize_t got = read(fd, block, sizeof block);
  close(fd);
  if (got <= 0) {
    write_text("    (it told nothing)\n");
    return;
  }
  write_text("    ");
  for (ssize_t k = 0; k < got; ++k) {
    const ssize_t ignored = write(STDERR_FILENO, block + k, 1);
    (void)ignored;
    if (block[k] == '\n' && k + 1 < got) write_text("    ");
  }
  if (block[got - 1] != '\n') write_text("\n");
}

// Sleeps a step of the handler's waits.
void sleep_a_step() {
  timespec step{0, WAIT_STEP_NANOSECONDS};
  nanosleep(&step, nullptr);
}

// A slot another thread is filling (pid -1) holds a run already started or about to be: that
// thread holds the alarm meanwhile, so it goes on while the handler waits for the pid.
void wait_for_slots_being_filled() {
  for (long waited = 0; waited < FILLING_WAIT_MOST_NANOSECONDS; waited += WAIT_STEP_NANOSECONDS) {
    bool filling = false;
    for (const TestRunSlot& run : g_test_runs) filling = filling || run.pid.load() == -1;
    if (!filling) return;
    sleep_a_step();
  }
}

// True once the run `pid`, a child of this program, has ended (and is reaped), or was reaped by
// the thread that waited for it.
bool run_ended(int pid) {
  int status = 0;
  const pid_t waited = waitpid(pid, &status, WNOHANG);
  return waited == pid || (waited < 0 && errno == ECHILD);
}

// The size of a run's standard error so far; -1 when it cannot be read.
off_t told_bytes(const char* path) {
  struct stat file {};
  return stat(path, &file) == 0 ? file.st_size : -1;
}

// Every stopped run (a pid, or 0 for none) has told its line (its standard error grew past
// `told_before`) or ended, or the time they have to tell is over. A run stopped where it waits
// for input only tells and notes the stop, so that waiting for its end would wait the whole
// time.
void wait_for_the_runs_to_tell(const int* stopped, const off_t* told_before) {
  const long most = static_cast<long>(g_time_limit.tell_seconds) * 1000000000L;
  for (long waited = 0; waited < most; waited += WAIT_STEP_NANOSECONDS) {
    bool silent = false;
    for (int k = 0; k < TEST_RUN_SLOTS_MOST; ++k)
      if (stopped[k] > 0 && told_bytes(g_test_runs[k].stderr_path) <= told_before[k] &&
          !run_ended(stopped[k]))
        silent = true;
    if (!silent) return;
    sleep_a_step();
  }
}

void end_at_the_limit(int /*signal_number*/) {
  write_text("\n[ TIME OUT ] ");
  write_text(g_time_limit.test_name);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  write_text(" still ran after ");
  write_number(static_cast<int>(now.tv_sec - g_time_limit.started.tv_sec));
  write_text(" s of its ");
  write_number(g_time_limit.limit_seconds);
  write_text(" s: ended here\n");
  wait_for_slots_being_filled();
  int stopped[TEST_RUN_SLOTS_MOST] = {};
  off_t told_before[TEST_RUN_SLOTS_MOST] = {};
  int stopped_count = 0;
  for (int k = 0; k < TEST_RUN_SLOTS_MOST; ++k) {
    const int pid = g_test_runs[k].pid.load();
    if (pid <= 0) continue;
    told_before[k] = told_bytes(g_test_runs[k].stderr_path);
    if (kill(pid, SIGTERM) != 0) continue;
    stopped[k] = pid;
    ++stopped_count;
  }
  if (stopped_count == 0) {
    write_text("  no whole-program run was under way: the test's own code, or a process it\n"
               "  started by other means, did not end\n");
    _exit(1);
  }
  // A run's own handler tells its line; a run that has not ended once it told is ended here,
  // and every run stopped is reaped, so that none is left behind the test.
  wait_for_the_runs_to_tell(stopped, told_before);
  for (int k = 0; k < TEST_RUN_SLOTS_MOST; ++k) {
    const int pid = stopped[k];
    if (pid == 0) continue;
    const TestRunSlot& run = g_test_runs[k];
    write_text("  a run under way was stopped: ");
    write_text(run.script);
    write_text("\n  it told:\n");
    write_told(run.stderr_path);
    if (run_ended(pid)) continue;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  _exit(1);
}

// Names the test under way for the handler.
class TestNamer : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    copy_bounded_text(g_time_limit.test_name,
                       std::string(test.test_suite_name()) + "." + test.name());
  }
};

// From the program's start: CTest counts a test's time from its process's start.
bool arm_time_limit() {
  const char* value = std::getenv(TEST_TIME_LIMIT_VARIABLE);
  const int limit = value != nullptr ? std::atoi(value) : 0;
  if (limit <= 1) return false;
  const int margin = std::clamp(limit / 10, 1, MARGIN_MOST_SECONDS);
  g_time_limit.limit_seconds = limit;
  g_time_limit.tell_seconds = std::max(RUNS_TELL_SECONDS, margin / 2);
  clock_gettime(CLOCK_MONOTONIC, &g_time_limit.started);
  testing::UnitTest::GetInstance()->listeners().Append(new TestNamer);
  struct sigaction action {};
  action.sa_handler = end_at_the_limit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(static_cast<unsigned>(limit - margin));
  return true;
}

[[maybe_unused]] const bool ARMED = arm_time_limit();

}  // namespace
