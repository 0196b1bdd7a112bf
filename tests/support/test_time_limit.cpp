#include "tests/support/test_time_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// What is shown of a run's standard error: its end, where a stopped runner tells its line.
constexpr off_t TOLD_TAIL_BYTES = 2048;
// Time the runs get to tell where they stood before the test program ends.
constexpr time_t RUNS_TELL_SECONDS = 1;
// The limit is met this long before CTest's: a tenth of it, at least a second, at most 15 s
// (enough to stop the runs and write what they told).
constexpr int MARGIN_MOST_SECONDS = 15;

// Everything the alarm's handler reads is here or in the runs' slots, plain bytes and lock-free
// atomics: the handler may run on any thread, at any point of it.
struct TimeLimitState {
  char test_name[TEST_RUN_PATH_MOST] = "(before the first test)";
  int limit_seconds = 0;  // CTest's limit; 0 none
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
  int stopped = 0;
  for (TestRunSlot& run : g_test_runs) {
    const int pid = run.pid.load();
    if (pid > 0 && kill(pid, SIGTERM) == 0) ++stopped;
  }
  if (stopped == 0) {
    write_text("  no whole-program run was under way: the test's own code, or a process it\n"
               "  started by other means, did not end\n");
    _exit(1);
  }
  timespec pause{RUNS_TELL_SECONDS, 0};
  nanosleep(&pause, nullptr);
  for (TestRunSlot& run : g_test_runs) {
    const int pid = run.pid.load();
    if (pid <= 0) continue;
    write_text("  a run under way was stopped: ");
    write_text(run.script);
    write_text("\n  it told:\n");
    write_told(run.stderr_path);
    kill(pid, SIGKILL);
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
