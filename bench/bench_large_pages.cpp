// The heap in large pages against the C library's plain heap, in one run: brenvik-nc makes the
// NC program of the plate job (pockets round 41 letters) and of a job of 100,000 items (a tenth
// of them contours) as a user starts it (its heap asks for large pages in the one process), and
// with the C library's tunable glibc.malloc.hugetlb set to 0 in its environment, which the
// program leaves as the user chose. The two take turns; each side's median CPU time and wait
// (process start included) and page faults are printed with their ratios. Either way the heap
// keeps what the program frees, so that the tool keeps its speed without large pages. Goals: the
// plate job on the plain heap under 150 ms of CPU (its time whatever else the machine runs); on
// both jobs the large pages at most a quarter of the plain heap's page faults. Exits 2 when a
// goal is missed: a miss of the second says the large pages stopped paying (the system gives
// none, or the program no longer asks for them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_goal.h"
#include "platform/large_page_heap.h"
#include "tests/support/item_grid_job.h"

extern char** environ;

namespace {

constexpr int ITEMS = 100000;
constexpr int TURNS = 5;
constexpr double PLATE_GOAL_MS = 150.0;
constexpr double GOAL_FAULT_RATIO = 0.25;

struct ToolRun {
  bool ok = false;
  double wall_ms = 0.0;
  double cpu_ms = 0.0;  // user and system time of the tool, process start included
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
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ToolRun run;
  pid_t pid = 0;
  const double ms = time_ms([&] {
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data()) != 0) return;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return;
    // The plate job warns of areas its tool cannot reach (status 0 all the same).
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.faults = static_cast<double>(usage.ru_minflt);
    run.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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

// The medians of both sides on one job, taking turns.
struct JobFigures {
  bool ran = false;
  ToolRun large, plain;  // medians
  double fault_ratio() const { return large.faults / plain.faults; }
};

// The medians of the runs, field by field.
ToolRun median_run(const std::vector<ToolRun>& runs) {
  std::vector<double> wall, cpu, faults;
  for (const ToolRun& r : runs) {
    wall.push_back(r.wall_ms);
    cpu.push_back(r.cpu_ms);
    faults.push_back(r.faults);
  }
  return {true, median_of(wall), median_of(cpu), median_of(faults)};
}

JobFigures time_job(const char* label, const std::string& job, const std::string& out) {
  const std::string plain = std::string("GLIBC_TUNABLES=") + LARGE_PAGE_TUNABLE + "=0";
  std::vector<ToolRun> large, plain_runs;
  JobFigures f;
  for (int turn = 0; turn < TURNS; ++turn) {
    large.push_back(run_tool(job, out, nullptr));
    plain_runs.push_back(run_tool(job, out, plain.c_str()));
    if (!large.back().ok || !plain_runs.back().ok) {
      std::fprintf(stderr, "bench_large_pages: brenvik-nc failed on %s\n", label);
      return f;
    }
  }
  f = {true, median_run(large), median_run(plain_runs)};
  std::printf("brenvik-nc, %s, medians of %d turns each:\n", label, TURNS);
  for (const auto& [name, r] : {std::pair{"large pages (as the program starts)", f.large},
                                std::pair{plain.c_str() + 15, f.plain}}) {
    std::printf("  %-36s %8.1f ms CPU, %8.1f ms wait, %8.0f page faults\n", name, r.cpu_ms,
                r.wall_ms, r.faults);
  }
  std::printf("  plain heap against large pages: CPU %.2f, wait %.2f, faults %.1f\n",
              f.plain.cpu_ms / f.large.cpu_ms, f.plain.wall_ms / f.large.wall_ms,
              f.plain.faults / f.large.faults);
  return f;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "brenvik_bench_large_pages";
  fs::create_directories(folder);
  const std::string grid = (folder / "grid.job").string();
  const std::string out = (folder / "out.nc").string();
  if (!write_item_grid_job(grid, ITEMS, true)) {
    std::fprintf(stderr, "bench_large_pages: the job could not be written\n");
    return BENCH_FAILED;
  }
  const JobFigures plate = time_job("the plate job", BENCH_JOB_DIR "/plate-300x200.job", out);
  const JobFigures items = time_job("100000 items (a tenth contours)", grid, out);
  fs::remove_all(folder);
  std::printf("the system's large pages: %s\n", system_large_pages().c_str());
  const bool ran = plate.ran && items.ran;
  const bool met = plate.plain.cpu_ms < PLATE_GOAL_MS &&
                   plate.fault_ratio() <= GOAL_FAULT_RATIO &&
                   items.fault_ratio() <= GOAL_FAULT_RATIO;
  return report_verdict(ran, met,
                        "the plate job on the plain heap under %.0f ms CPU (%.1f ms); large "
                        "pages at most %.2f of the plain heap's page faults (plate %.3f, 100000 "
                        "items %.3f)",
                        PLATE_GOAL_MS, plate.plain.cpu_ms, GOAL_FAULT_RATIO,
                        plate.fault_ratio(), items.fault_ratio());
}
