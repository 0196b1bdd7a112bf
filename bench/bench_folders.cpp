// The folder picker and the file list against the system's own tools, on trees made for the run
// in the temporary folder:
// - the scan, sort and cache of a 20,000-folder tree against `find DIR -xdev -type d`
//   (goal: ratio at most 2), and reading that tree back from its cache (goal: under a tenth of
//   the scan);
// - list_files of a folder of 10,000 files against `ls -l` (goal: ratio at most 1).
// After a warm-up (the file system's caches warm), ours and the peer take turns; each figure is
// the median CPU time of its runs: our thread's, and the peer's process with its start (started
// directly, no shell between). The waits are printed beside them: on a loaded machine a wait is
// mostly other work's turns, which fall on either side by chance.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "bench/bench_child.h"
#include "bench/bench_goal.h"
#include "bench/bench_screen.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/palette.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "ui/dir_tree.h"
#include "ui/file_list.h"
#include "ui/text_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int RUNS = 7;
constexpr int TOP_FOLDERS = 20;
constexpr int SECOND_FOLDERS = 20;
constexpr int THIRD_FOLDERS = 50;  // 20 + 400 + 20,000 folders in all
constexpr int FILES = 10000;

// The medians of one side's runs: CPU and wait, in ms.
struct SideTimes {
  double cpu_ms = 0.0;
  double wall_ms = 0.0;
};

// Ours against the peer program `peer`, taking turns after a warm-up of each: our thread's CPU
// and wait against the peer's process CPU and wait, the medians of RUNS turns. *peer_ok false
// when a run of the peer failed.
void time_against_peer(const std::function<void()>& ours, const std::vector<std::string>& peer,
                       SideTimes* our_times, SideTimes* peer_times, bool* peer_ok) {
  ours();
  run_child(peer);
  std::vector<double> our_cpu, our_wall;
  std::vector<ChildRun> peer_runs;
  take_turns(
      RUNS,
      [&] {
        our_wall.push_back(time_ms([&] { our_cpu.push_back(thread_cpu_ms(ours)); }));
      },
      [&] { peer_runs.push_back(run_child(peer)); });
  const ChildRun p = median_child_run(peer_runs);
  if (!p.ok) std::fprintf(stderr, "failed: %s\n", peer[0].c_str());
  *peer_ok = *peer_ok && p.ok;
  *our_times = {median_of(our_cpu), median_of(our_wall)};
  *peer_times = {p.cpu_ms, p.wall_ms};
}

// Our thread's CPU and wait for `work`, the medians of RUNS runs after a warm-up.
SideTimes time_ours(const std::function<void()>& work) {
  work();
  std::vector<double> cpu, wall;
  for (int run = 0; run < RUNS; ++run)
    wall.push_back(time_ms([&] { cpu.push_back(thread_cpu_ms(work)); }));
  return {median_of(cpu), median_of(wall)};
}

fs::path make_base() {
  std::random_device random;
  const fs::path base =
      fs::temp_directory_path() / ("brenvik-bench-folders-" + std::to_string(random()));
  fs::create_directories(base / "program");
  std::ofstream(base / "mounts");  // no other places
  return base;
}

void make_tree(const fs::path& home) {
  for (int a = 0; a < TOP_FOLDERS; ++a)
    for (int b = 0; b < SECOND_FOLDERS; ++b)
      for (int c = 0; c < THIRD_FOLDERS; ++c)
        fs::create_directories(home / ("job" + std::to_string(a)) / ("part" + std::to_string(b)) /
                               ("cut" + std::to_string(c)));
}

void make_files(const fs::path& folder) {
  fs::create_directories(folder);
  for (int k = 0; k < FILES; ++k)
    std::ofstream(folder / ("sign" + std::to_string(k) + (k % 3 == 0 ? ".job" : ".nc")))
        << std::string(static_cast<size_t>(k % 200), 'x');
}

// A new run of the program for the picker: the tree window and the compared marks go.
void new_run() {
  free_dir_tree();
  scan_drives();
}

int tree_lines() {
  const TextWindow* w = window_of(g_dir_tree.window);
  int n = 0;
  for (const TextLine* l = w != nullptr ? w->first_line : nullptr; l != nullptr; l = l->next) ++n;
  return n;
}

}  // namespace

int main() {
  if (!open_bench_screen("bench_folders")) return 1;
  const fs::path base = make_base();
  const fs::path home = base / "home";
  make_tree(home);
  g_dir_tree = DirTree();
  g_dir_tree.mount_table = (base / "mounts").string();
  g_dir_tree.home = home.string();
  g_dir_tree.cache_folder = (base / "program").string();
  const fs::path cache = base / "program" / "DIR_LIST._C_";

  bool peers_ran = true;
  SideTimes scan, find;
  time_against_peer(
      [&] {
        fs::remove(cache);
        new_run();
        build_dir_tree(DRIVE_HOME);
      },
      {"find", home.string(), "-xdev", "-type", "d"}, &scan, &find, &peers_ran);
  const int scanned = tree_lines();
  const SideTimes cached = time_ours([&] {
    new_run();
    build_dir_tree(DRIVE_HOME);
  });
  const int read_back = tree_lines();
  std::printf("tree of %d folders: scan, sort and cache %.1f ms CPU (wait %.1f); find %.1f ms CPU "
              "(wait %.1f); ratio %.2f (goal <= 2)\n",
              scanned - 1, scan.cpu_ms, scan.wall_ms, find.cpu_ms, find.wall_ms,
              scan.cpu_ms / find.cpu_ms);
  std::printf("tree read back from its cache: %.1f ms CPU (wait %.1f), %.3f of the scan (goal < "
              "0.1)\n",
              cached.cpu_ms, cached.wall_ms, cached.cpu_ms / scan.cpu_ms);
  free_dir_tree();

  const fs::path files = base / "files";
  make_files(files);
  int listed = 0;
  SideTimes list, ls;
  time_against_peer(
      [&] {
        std::string folder = files.string() + "/";
        listed = list_files(&folder, 0);
      },
      {"ls", "-l", files.string()}, &list, &ls, &peers_ran);
  free_current_list();
  std::printf("list_files of %d files: %.1f ms CPU (wait %.1f); ls -l %.1f ms CPU (wait %.1f); "
              "ratio %.2f (goal <= 1)\n",
              listed, list.cpu_ms, list.wall_ms, ls.cpu_ms, ls.wall_ms, list.cpu_ms / ls.cpu_ms);

  fs::remove_all(base);
  const bool whole = peers_ran && scanned == read_back && scanned == 1 + TOP_FOLDERS * (1 + SECOND_FOLDERS *
                                                                        (1 + THIRD_FOLDERS)) &&
                     listed == FILES;
  if (!whole) std::printf("FAILED: a peer failed, or the tree or the list is not whole\n");
  const bool met = scan.cpu_ms <= 2 * find.cpu_ms && cached.cpu_ms < scan.cpu_ms / 10 &&
                   list.cpu_ms <= ls.cpu_ms;
  return report_verdict(whole, met,
                        "the tree's scan at most twice find's time, read back from its cache "
                        "under a tenth of the scan, the file list at most ls -l's time");
}
