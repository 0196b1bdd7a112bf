// The NC page's cost on a job of 100,000 items (a tenth of them contours) against brenvik-nc on
// the same job, as a user has each: the whole program, headless, opens the job and closes, and
// opens it, clicks the NC program tab and closes; the tab's cost is the difference of the two
// runs' medians. The tool's is its median run, start included. The three take turns, so that a
// change in the machine's load falls on each. Each is judged by its CPU time: on a busy machine
// a program's wait is its work over the share of the core it is given, and that share changes
// from one second to the next; the CPU time is the wait it has with the core to itself (what
// each has on a quiet machine). The waits are printed beside. Goal: the tab within 1.2 times
// the tool. The pages each first touched (its minor page faults, which the load does not move)
// are printed beside. BENCH_LOAD=N runs it beside N busy processes on its own core
// (bench_load.h). Exits 2 when it is missed, 1 when a run failed.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_goal.h"
#include "bench/bench_load.h"
#include "platform/files.h"
#include "tests/support/headless_script.h"
#include "tests/support/item_grid_job.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int ITEMS = 100000;
constexpr int TURNS = 5;
constexpr double GOAL_RATIO = 1.2;

// The tabs of the runner's 1024 x 768 screen: the NC program's at x = 650 (y = 30). The wait
// after the click is virtual time: the program works through it as fast as it can.
constexpr char OPEN_SCRIPT[] = "move 5 400\nkey Ctrl+O\nwait 100\ntype big.job\nkey Enter\nwait 300\n";
constexpr char NC_TAB_SCRIPT[] = "click 650 30\nwait 300\ndump tab\n";

// The user and system time, in ms, and the minor page faults of the runs this process has
// waited for so far.
ChildRun waited_children() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  ChildRun sum;
  sum.cpu_ms = rusage_cpu_ms(usage);
  sum.faults = static_cast<double>(usage.ru_minflt);
  return sum;
}

// Each run starts from the program's own data files: a run keeps the page it ended on for the
// next start.
ChildRun script_run(const fs::path& folder, const std::string& script) {
  fs::remove_all(folder / "program");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  ChildRun run;
  const ChildRun before = waited_children();
  run.wall_ms = time_ms([&] {
    run.ok = run_headless_script(folder / "jobs", folder / "program", folder / "out",
                                 script + "close\n") == 0;
  });
  const ChildRun after = waited_children();
  run.cpu_ms = after.cpu_ms - before.cpu_ms;
  run.faults = after.faults - before.faults;
  return run;
}

}  // namespace

int main() {
  const BenchLoad load = start_bench_load();
  const fs::path folder = fs::path(run_folder()) / "bench-nc-page";
  fs::remove_all(folder);
  fs::create_directories(folder / "jobs");
  fs::create_directories(folder / "out");
  const fs::path job = folder / "jobs" / "big.job";
  if (!write_item_grid_job(job.string(), ITEMS, true)) {
    std::fprintf(stderr, "bench_nc_page: the job of %d items could not be saved\n", ITEMS);
    return BENCH_FAILED;
  }
  const std::vector<std::string> tool = {(fs::path(BRENVIK_PROGRAM_DIR) / "brenvik-nc").string(),
                                         job.string(), (folder / "out" / "big.nc").string()};
  std::vector<ChildRun> opened, tab, made;
  bool ok = true;
  for (int k = 0; k < TURNS && ok; ++k) {
    opened.push_back(script_run(folder, OPEN_SCRIPT));
    tab.push_back(script_run(folder, std::string(OPEN_SCRIPT) + NC_TAB_SCRIPT));
    made.push_back(run_child(tool));
    ok = opened.back().ok && tab.back().ok && made.back().ok;
  }
  // The tab showed the program made: its spindle start stands among the first lines.
  ok = ok && read_file_bytes((folder / "out" / "tab.txt").string()).find("M03S") != std::string::npos;
  if (!ok) {
    std::fprintf(stderr, "bench_nc_page: a run failed (see %s)\n", folder.string().c_str());
    return BENCH_FAILED;
  }
  const ChildRun open = median_child_run(opened), with_tab = median_child_run(tab);
  const ChildRun tool_run = median_child_run(made);
  const double tab_cpu = with_tab.cpu_ms - open.cpu_ms, tab_wall = with_tab.wall_ms - open.wall_ms;
  const double ratio = tab_cpu / tool_run.cpu_ms;
  std::printf("100,000 items, medians:           CPU         wait   pages first touched\n");
  std::printf("  the program opening the job %8.0f ms  %8.0f ms  %8.0f\n", open.cpu_ms,
              open.wall_ms, open.faults);
  std::printf("  the NC program tab after it %8.0f ms  %8.0f ms  %8.0f (differences)\n", tab_cpu,
              tab_wall, with_tab.faults - open.faults);
  std::printf("  brenvik-nc                  %8.0f ms  %8.0f ms  %8.0f\n", tool_run.cpu_ms,
              tool_run.wall_ms, tool_run.faults);
  std::printf("the machine's load: %s\n", bench_load_text(load).c_str());
  const bool met = ratio <= GOAL_RATIO;
  fs::remove_all(folder);
  return report_verdict(true, met,
                        "the tab's CPU time within %.1f times brenvik-nc's; ratio %.2f (waits "
                        "%.0f and %.0f ms)",
                        GOAL_RATIO, ratio, tab_wall, tool_run.wall_ms);
}
