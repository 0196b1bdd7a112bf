// A test that would outrun CTest's limit ends itself a little before it: it names itself, stops
// the whole-program run it had under way, and shows the line that run's script stood at, where a
// hang once sat silent until CTest ended it with nothing but "[ RUN ]". Each case runs this test
// program again on one of the hanging tests below, rings its alarm when the hang is in place,
// and reads what the program said.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"
#include "tests/support/test_time_limit.h"

namespace fs = std::filesystem;

namespace {

// The folder a hanging test works in, given by the case that runs it.
constexpr char HANG_FOLDER_VARIABLE[] = "BRENVIK_HANG_FOLDER";

// The hanging tests, run only by the cases below (disabled, a plain run passes them by).
fs::path time_limit_hang_folder() {
  const char* folder = std::getenv(HANG_FOLDER_VARIABLE);
  return folder != nullptr ? fs::path(folder) : fs::path();
}

// A script whose third line reads a pipe nobody writes: the runner waits there for ever.
void run_the_hanging_script(const fs::path& folder) {
  run_headless_script(folder, folder / "program", folder,
                      "key a\nwait 100\nkeep " + (folder / "started").string() +
                          " a\nkeep " + (folder / "never-written").string() + " b\n");
}

TEST(TimeLimitHangs, DISABLED_AWholeProgramRun) {
  const fs::path folder = time_limit_hang_folder();
  if (folder.empty()) GTEST_SKIP() << "run by TestTimeLimit's cases";
  run_the_hanging_script(folder);
}

// The test's thread held between the run's start and its noting until the alarm has come, as a
// loaded machine may hold it while the runner goes on to its hang: the limit still finds the run.
void hold_until_the_alarm_came(int /*pid*/) {
  sigset_t pending;
  for (int k = 0; k < 6000; ++k) {
    sigpending(&pending);
    if (sigismember(&pending, SIGALRM)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(TimeLimitHangs, DISABLED_AWholeProgramRunNotedLate) {
  const fs::path folder = time_limit_hang_folder();
  if (folder.empty()) GTEST_SKIP() << "run by TestTimeLimit's cases";
  g_test_run_started = hold_until_the_alarm_came;
  run_the_hanging_script(folder);
  g_test_run_started = nullptr;
}

// The test's own code that never ends, no run under way.
TEST(TimeLimitHangs, DISABLED_TheTestsOwnCode) {
  const fs::path folder = time_limit_hang_folder();
  if (folder.empty()) GTEST_SKIP() << "run by TestTimeLimit's cases";
  write_file_bytes((folder / "started").string(), "");
  for (;;) pause();
}

class TestTimeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runs of the hanging tests come to this program if their test left them behind.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    folder_ = make_test_folder("brenvik-time-limit");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    ASSERT_EQ(mkfifo((folder_ / "never-written").c_str(), 0600), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    if (!HasFailure()) fs::remove_all(folder_);
  }

  // Runs this program on the hanging test, its limit far off; once `in_place` says the hang is
  // in place, rings the alarm the limit would ring. What the program wrote, and its exit status.
  std::string run_hang(const std::string& test, const std::function<bool(pid_t)>& in_place,
                       int* status) {
    const std::string filter = "--gtest_filter=TimeLimitHangs.DISABLED_" + test;
    char program[] = "/proc/self/exe";
    char also[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {program, const_cast<char*>(filter.c_str()), also, nullptr};
    std::vector<std::string> variables = {std::string(TEST_TIME_LIMIT_VARIABLE) + "=100000",
                                          std::string(HANG_FOLDER_VARIABLE) + "=" +
                                              folder_.string()};
    for (char** v = environ; *v != nullptr; ++v)
      if (std::string(*v).rfind(TEST_TIME_LIMIT_VARIABLE + std::string("="), 0) != 0)
        variables.push_back(*v);
    std::vector<char*> env;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string said = (folder_ / "said.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, said.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    const auto began = std::chrono::steady_clock::now();
    bool placed = false;
    while (!(placed = in_place(pid)) && waitpid(pid, status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() - began < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(placed) << "the hang was not in place\n" << read_file_bytes(said);
    kill(pid, placed ? SIGALRM : SIGKILL);
    waitpid(pid, status, 0);
    return read_file_bytes(said);
  }

  // A run the hanging test left behind came to this program (its subreaper): ended and reaped
  // here, so that a failing case leaves no process behind it.
  static void end_orphaned_run(pid_t runner) {
    if (runner <= 0 || waitpid(runner, nullptr, WNOHANG) != 0) return;
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
  }

  fs::path folder_;
};

// A process's state letter and parent, as the system lists them; false when it is gone.
bool process_state(const std::string& pid, char* state, pid_t* parent) {
  const std::string stat = read_file_bytes("/proc/" + pid + "/stat");
  const size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return false;
  std::istringstream fields(stat.substr(after_name + 1));
  return static_cast<bool>(fields >> *state >> *parent);
}

// The process whose parent is `parent`, or 0.
pid_t child_of(pid_t parent) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t ppid = 0;
    if (process_state(name, &state, &ppid) && ppid == parent) return std::stoi(name);
  }
  return 0;
}

// Listed by the system: running, or ended and not yet reaped.
bool process_listed(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  return process_state(std::to_string(pid), &state, &parent);
}

// The runner stands in the line that reads the pipe: the file the line before kept is there,
// and the runner waits in its open of the pipe (the only open that waits), which nothing else
// may disturb: a writer opening the pipe to look would let it go on.
bool runner_waits_on_the_pipe(const fs::path& folder, pid_t test, pid_t* runner) {
  if (!fs::exists(folder / "a")) return false;
  *runner = child_of(test);
  const std::string call = read_file_bytes("/proc/" + std::to_string(*runner) + "/syscall");
  return *runner > 0 && call.rfind(std::to_string(SYS_openat) + " ", 0) == 0;
}

TEST_F(TestTimeLimit, ATestOutOfTimeNamesItselfAndTheLineItsRunStoodAt) {
  // A run the test noted at once, and one whose noting came only after the alarm.
  for (const char* hang : {"AWholeProgramRun", "AWholeProgramRunNotedLate"}) {
    SCOPED_TRACE(hang);
    write_file_bytes((folder_ / "started").string(), "");
    fs::remove(folder_ / "a");
    int status = 0;
    pid_t runner = 0;
    const std::string said = run_hang(
        hang,
        [this, &runner](pid_t test) { return runner_waits_on_the_pipe(folder_, test, &runner); },
        &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
    EXPECT_NE(said.find(std::string("[ TIME OUT ] TimeLimitHangs.DISABLED_") + hang),
              std::string::npos)
        << said;
    EXPECT_NE(said.find((folder_ / "script.txt").string()), std::string::npos) << said;
    EXPECT_NE(said.find("brenvik-headless: stopped at line 4 of the script"), std::string::npos)
        << said;
    // The runner ended with the test, and was reaped by it: no process is left, not even
    // one waiting to be reaped.
    EXPECT_FALSE(process_listed(runner)) << "the run was left behind";
    end_orphaned_run(runner);
  }
}

TEST_F(TestTimeLimit, ATestOutOfTimeInItsOwnCodeSaysNoRunWasUnderWay) {
  int status = 0;
  const std::string said = run_hang(
      "TheTestsOwnCode", [this](pid_t) { return fs::exists(folder_ / "started"); }, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
  EXPECT_NE(said.find("[ TIME OUT ] TimeLimitHangs.DISABLED_TheTestsOwnCode"), std::string::npos)
      << said;
  EXPECT_NE(said.find("no whole-program run was under way"), std::string::npos) << said;
}

}  // namespace
