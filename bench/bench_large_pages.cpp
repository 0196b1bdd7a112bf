// The heap in large pages against the C library's plain heap, in one run: brenvik-nc makes the
// NC program of a job of 100,000 items (a tenth of them contours) as a user starts it (its heap
// asks for large pages in the one process), and with the C library's tunable
// glibc.malloc.hugetlb set to 0 in its environment, which the program leaves as the user chose. The two take turns; each
// side's median wait and page faults are printed with their ratios. Goal: the large pages at
// most 0.9 of the plain heap's wait and at most a tenth of its page faults; exits 2 when either
// is missed, which says the large pages stopped paying (the system gives none, or the program
// no longer asks for them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "platform/large_page_heap.h"
#include "tests/support/item_grid_job.h"

extern char** environ;

namespace {

constexpr int ITEMS = 100000;
constexpr int TURNS = 5;
constexpr double GOAL_TIME_RATIO = 0.9;
constexpr double GOAL_FAULT_RATIO = 0.1;

struct ToolRun {
  bool ok = false;
  double wall_ms = 0.0;
  double faults = 0.0;  // minor page faults
};

// Runs brenvik-nc on the job with the environment `extra` added; its outputs thrown away.
ToolRun run_tool(const std::string& job, const std::string& out, const char* extra) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env_text.emplace_back(*e);
  if (extra != nullptr) env_text.emplace_back(extra);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(job.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ToolRun run;
  pid_t pid = 0;
  const double ms = time_ms([&] {
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data()) != 0) return;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.faults = static_cast<double>(usage.ru_minflt);
  });
  posix_spawn_file_actions_destroy(&actions);
  run.wall_ms = ms;
  return run;
}

// What the system says of its large pages, for the reader of a missed goal.
std::string system_large_pages() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(in, line);
  return line.empty() ? "not told" : line;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "brenvik_bench_large_pages";
  fs::create_directories(folder);
  const std::string job = (folder / "grid.job").string();
  const std::string out = (folder / "grid.nc").string();
  if (!write_item_grid_job(job, ITEMS, true)) {
    std::fprintf(stderr, "bench_large_pages: the job could not be written\n");
    return BENCH_FAILED;
  }
  const std::string plain = std::string("GLIBC_TUNABLES=") + LARGE_PAGE_TUNABLE + "=0";
  std::vector<double> large_ms, plain_ms, large_faults, plain_faults;
  bool ran = true;
  for (int turn = 0; turn < TURNS && ran; ++turn) {
    const ToolRun a = run_tool(job, out, nullptr);
    const ToolRun b = run_tool(job, out, plain.c_str());
    ran = a.ok && b.ok;
    large_ms.push_back(a.wall_ms);
    plain_ms.push_back(b.wall_ms);
    large_faults.push_back(a.faults);
    plain_faults.push_back(b.faults);
  }
  fs::remove_all(folder);
  if (!ran) {
    std::fprintf(stderr, "bench_large_pages: brenvik-nc failed on the job\n");
    return BENCH_FAILED;
  }
  const double time_ratio = median_of(large_ms) / median_of(plain_ms);
  const double fault_ratio = median_of(large_faults) / median_of(plain_faults);
  const bool met = time_ratio <= GOAL_TIME_RATIO && fault_ratio <= GOAL_FAULT_RATIO;
  std::printf("brenvik-nc, %d items (a tenth contours), medians of %d turns each:\n", ITEMS, TURNS);
  std::printf("  large pages (as the program starts):   %8.1f ms, %8.0f page faults\n",
              median_of(large_ms), median_of(large_faults));
  std::printf("  plain heap (%s):         %8.1f ms, %8.0f page faults\n", plain.c_str() + 15,
              median_of(plain_ms), median_of(plain_faults));
  std::printf("the system's large pages: %s\n", system_large_pages().c_str());
  return report_verdict(true, met,
                        "large pages at most %.1f of the plain heap's wait and %.1f of its "
                        "faults; ratios %.2f and %.3f",
                        GOAL_TIME_RATIO, GOAL_FAULT_RATIO, time_ratio, fault_ratio);
}
