// The NC page's wait on a job of 100,000 items (a tenth of them contours) against brenvik-nc on
// the same job, as a user has each: the whole program, headless, opens the job and closes, and
// opens it, clicks the NC program tab and closes; the tab's wait is the difference of the two
// runs' medians. The tool's wait is its median run, start included. The three take turns, so
// that a change in the machine's load falls on each. Goal: the tab within 1.2 times the tool.
// Exits 2 when it is missed, 1 when a run failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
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

double run_ms(const std::string& command, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) *ok = false;
  return ms;
}

// Each run starts from the program's own data files: a run keeps the page it ended on for the
// next start.
double script_ms(const fs::path& folder, const std::string& script, bool* ok) {
  fs::remove_all(folder / "program");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  const auto start = std::chrono::steady_clock::now();
  const int status =
      run_headless_script(folder / "jobs", folder / "program", folder / "out", script + "close\n");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) *ok = false;
  return ms;
}

}  // namespace

int main() {
  const fs::path folder = fs::path(run_folder()) / "bench-nc-page";
  fs::remove_all(folder);
  fs::create_directories(folder / "jobs");
  fs::create_directories(folder / "out");
  const fs::path job = folder / "jobs" / "big.job";
  if (!write_item_grid_job(job.string(), ITEMS, true)) {
    std::fprintf(stderr, "bench_nc_page: the job of %d items could not be saved\n", ITEMS);
    return BENCH_FAILED;
  }
  const std::string tool = shell_quoted_path(fs::path(BRENVIK_PROGRAM_DIR) / "brenvik-nc") + " " +
                           shell_quoted_path(job) + " " +
                           shell_quoted_path(folder / "out" / "big.nc") + " > /dev/null";
  std::vector<double> opened, tab, made;
  bool ok = true;
  for (int k = 0; k < TURNS && ok; ++k) {
    opened.push_back(script_ms(folder, OPEN_SCRIPT, &ok));
    tab.push_back(script_ms(folder, std::string(OPEN_SCRIPT) + NC_TAB_SCRIPT, &ok));
    made.push_back(run_ms(tool, &ok));
  }
  // The tab showed the program made: its spindle start stands among the first lines.
  ok = ok && read_file_bytes((folder / "out" / "tab.txt").string()).find("M03S") != std::string::npos;
  if (!ok) {
    std::fprintf(stderr, "bench_nc_page: a run failed (see %s)\n", folder.string().c_str());
    return BENCH_FAILED;
  }
  const double open_ms = median_of(opened), tab_ms = median_of(tab) - open_ms;
  const double tool_ms = median_of(made), ratio = tab_ms / tool_ms;
  std::printf("100,000 items: the program opening the job %8.0f ms (median)\n", open_ms);
  std::printf("               the NC program tab after it %8.0f ms (median difference)\n", tab_ms);
  std::printf("               brenvik-nc                  %8.0f ms (median)\n", tool_ms);
  const bool met = ratio <= GOAL_RATIO;
  fs::remove_all(folder);
  return report_verdict(true, met, "the tab within %.1f times brenvik-nc; ratio %.2f", GOAL_RATIO,
                        ratio);
}
