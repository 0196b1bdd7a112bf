// The heap in large pages against the C library's plain heap, in one run: brenvik-nc makes the
// NC program of the plate job (pockets round 41 letters) and of a job of 100,000 items (a tenth
// of them contours) as a user starts it (its heap asks for large pages in the one process), and
// with the C library's tunable glibc.malloc.hugetlb set to 0 in its environment, which the
// program leaves as the user chose. The two take turns; each side's median CPU time and wait
// (process start included) and page faults are printed with their ratios (the faults as the
// system counts them for the process, the pages it wrote in for the heap among them). Either
// way the heap keeps what the program frees, and on small pages its growth is written in as it
// is taken, so that the tool keeps its speed without large pages. Goals: the
// plate job on the plain heap under 150 ms of CPU (its time whatever else the machine runs); on
// both jobs the large pages at most a quarter of the plain heap's page faults. Exits 2 when a
// goal is missed: a miss of the second says the large pages stopped paying (the system gives
// none, or the program no longer asks for them).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_goal.h"
#include "platform/large_page_heap.h"
#include "tests/support/item_grid_job.h"

namespace {

constexpr int ITEMS = 100000;
constexpr int TURNS = 5;
constexpr double PLATE_GOAL_MS = 150.0;
constexpr double GOAL_FAULT_RATIO = 0.25;

// Runs brenvik-nc on the job with the environment `extra` added; its outputs thrown away. The
// plate job warns of areas its tool cannot reach (status 0 all the same).
ChildRun run_tool(const std::string& job, const std::string& out, const char* extra) {
  return run_child({BRENVIK_PROGRAM_DIR "/brenvik-nc", job, out}, extra);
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
  ChildRun large, plain;  // medians
  double fault_ratio() const { return large.faults / plain.faults; }
};

JobFigures time_job(const char* label, const std::string& job, const std::string& out) {
  const std::string plain = std::string("GLIBC_TUNABLES=") + LARGE_PAGE_TUNABLE + "=0";
  std::vector<ChildRun> large, plain_runs;
  JobFigures f;
  take_turns(TURNS, [&] { large.push_back(run_tool(job, out, nullptr)); },
             [&] { plain_runs.push_back(run_tool(job, out, plain.c_str())); });
  f = {true, median_child_run(large), median_child_run(plain_runs)};
  if (!f.large.ok || !f.plain.ok) {
    std::fprintf(stderr, "bench_large_pages: brenvik-nc failed on %s\n", label);
    return JobFigures{};
  }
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
