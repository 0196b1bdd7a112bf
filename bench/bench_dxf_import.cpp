// Importing a DXF file of about 20 MB: 30,000 entities (item ids are 16-bit), a third each LINE,
// ARC and LWPOLYLINE of 50 vertices, through the reader, the temporary item file and the items
// read back, join and optimise off. Prints each import's CPU time and wait, the median CPU time
// of three imports (goal under 1 s: the import's cost, whatever else the machine runs), and the
// peak memory of the first above the start (goal under three times the file); exits 2 when a
// goal is missed.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_dxf_drawing.h"
#include "bench/bench_goal.h"
#include "geometry/layers.h"
#include "import/import_drawing.h"
#include "job/job_host.h"
#include "records/job_settings.h"
#include "store/line_list.h"

namespace {

constexpr int RUNS = 3;

// CPU time of this process so far, seconds (the machine may be busy with other work).
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long memory_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return 0;
}

}  // namespace

int main() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brenvik_bench_dxf";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "drawing.dxf").string();
  if (!write_bench_dxf_drawing(path)) {
    std::fprintf(stderr, "bench_dxf_import: the drawing could not be written\n");
    return BENCH_FAILED;
  }
  const double file_mb = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  set_factory_job_settings(&g_job_settings, true);
  reset_layers();
  g_import.work_folder = folder.string();
  g_import.exploder_folder = folder.string();
  const long start_kb = memory_kb("VmRSS:");
  // The first import gives the peak memory; the wait is the median of all.
  bool whole = true;
  double peak_mb = 0.0;
  int32_t items = 0;
  std::vector<double> seconds;
  for (int run = 0; run < RUNS; ++run) {
    free_current_list();
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    const int written = import_geometry(path, IMPORT_DXF | IMPORT_MATCH_LAYER_NAMES);
    const auto t1 = std::chrono::steady_clock::now();
    const int read = written == IMPORT_OK ? read_temp_item_file(temp_item_file_path(), 1) : -9;
    const auto t2 = std::chrono::steady_clock::now();
    const double cpu = cpu_seconds() - cpu0;
    seconds.push_back(cpu);
    std::printf("run %d: CPU time %.3f s; waited reading the DXF file %.3f s, making the items "
                "%.3f s\n",
                run + 1, cpu, std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count());
    if (run == 0) peak_mb = static_cast<double>(memory_kb("VmHWM:") - start_kb) / 1024.0;
    items = count_current_lines();
    whole = whole && written == IMPORT_OK && read == 0;
  }
  const double wait = median_of(seconds);
  const bool met = wait < 1.0 && peak_mb / file_mb < 3.0;
  std::printf("DXF import of %.1f MB, %d entities: %d items in %.3f s CPU (median), peak memory %.1f "
              "MB above the start = %.2f x the file\n",
              file_mb, BENCH_DXF_ENTITIES, items, wait, peak_mb, peak_mb / file_mb);
  free_current_list();
  std::filesystem::remove_all(folder);
  return report_verdict(whole, met,
                        "the import under 1 s of CPU (median), its peak memory under 3 times the file, "
                        "every entity read back");
}
