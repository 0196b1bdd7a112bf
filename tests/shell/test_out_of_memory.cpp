// Short of memory, every program of ours says so and ends with exit status 1: never the abort of
// a throw that escaped, never a failure of another kind (a job taken for a damaged file), never a
// program reported as made. Each program runs its work under address-space limits (setrlimit
// RLIMIT_AS in the child) from too small for it to enough for it: every run ends done (0) or
// with the out-of-memory message and 1, and the smallest limit gives that message.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "tests/support/item_grid_job.h"
#include "tests/support/test_folder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROGRAMS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PROGRAMS_SANITIZED 1
#endif

namespace {

namespace fs = std::filesystem;

constexpr size_t MB = 1024 * 1024;
// Every way a program says it: its own closing line, or the engine's or the run's word on the way.
bool says_out_of_memory(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("out of memory") != std::string::npos;
}

// How a program's run ended.
struct LimitedRun {
  int status = -1;     // the exit status; -1 when a signal ended it
  int signal = 0;      // the signal that ended it
  std::string error;   // what it wrote on standard error
};

// Runs the program with `arguments` under an address-space limit of `limit` bytes, its standard
// output thrown away, and waits for it.
LimitedRun run_limited(const std::vector<std::string>& arguments, size_t limit) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  LimitedRun run;
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(error_pipe[1], STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(error_pipe[1]);
  char block[4096];
  ssize_t got = 0;
  while ((got = read(error_pipe[0], block, sizeof block)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) run.error.append(block, static_cast<size_t>(got));
  close(error_pipe[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string program(const char* name) { return (fs::path(BRENVIK_PROGRAM_DIR) / name).string(); }

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("out_of_memory"); }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// The programs, each on work that needs more memory than its start: a ladder of limits from
// below that need to above it.
TEST_F(OutOfMemory, EveryProgramShortOfMemorySaysSoAndEndsWithStatus1) {
#ifdef PROGRAMS_SANITIZED
  GTEST_SKIP() << "the sanitizer's shadow memory cannot start under an address-space limit";
#endif
  const fs::path job = folder_ / "big.job";
  ASSERT_TRUE(write_item_grid_job(job.string(), 5000, true)) << g_job_file.last_save_error;
  const fs::path out = folder_ / "out";
  // Each program's ladder starts above what its libraries take to load, and its lowest rungs are
  // short on any heap: on small pages (a user's choice, or a system that lends no large pages)
  // the programs take less room than on large ones, and their work fitted in a ladder that began
  // where the large pages' program runs short.
  const std::vector<size_t> nc_limits = {10 * MB, 12 * MB, 16 * MB, 20 * MB,
                                         24 * MB, 32 * MB, 48 * MB, 256 * MB};
  const std::vector<size_t> print_limits = {24 * MB, 28 * MB, 32 * MB, 40 * MB, 48 * MB,
                                            56 * MB, 64 * MB, 96 * MB, 512 * MB};
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const std::vector<size_t>& limits;
  };
  const Case cases[] = {
      {"NC program", {program("brenvik-nc"), job.string(), out.string() + ".nc"}, nc_limits},
      {"DXF export", {program("brenvik-nc"), "--dxf", job.string(), out.string() + ".dxf"}, nc_limits},
      {"drawing print", {program("brenvik-print"), "--drawing", job.string(), out.string() + ".pdf"},
       print_limits},
  };
  for (const Case& c : cases) {
    bool said_short = false, done = false;
    for (const size_t limit : c.limits) {
      const LimitedRun run = run_limited(c.arguments, limit);
      const std::string where = std::string(c.name) + " under " + std::to_string(limit / MB) +
                                " MB: " + run.error;
      EXPECT_EQ(run.signal, 0) << where;
      // A tool says it in its own words: the window's box asks for a key nobody presses.
      EXPECT_EQ(run.error.find("press enter"), std::string::npos) << where;
      const bool short_of_memory = says_out_of_memory(run.error);
      if (run.status == 0) {
        done = true;
      } else {
        EXPECT_EQ(run.status, 1) << where;
        EXPECT_TRUE(short_of_memory) << where;
      }
      said_short = said_short || (run.status == 1 && short_of_memory);
    }
    EXPECT_TRUE(said_short) << c.name << ": no limit was short enough";
    EXPECT_TRUE(done) << c.name << ": no limit was large enough";
  }
}

}  // namespace
