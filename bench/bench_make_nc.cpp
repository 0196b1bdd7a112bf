// Making the NC program of a job of 5,000 centerline items (lines, arcs and small polylines):
// the brenvik-nc tool run on the saved job, and the same work in this process (read the job,
// make the program, write it) with the peak memory it needed. Prints the time per 1,000 items;
// the goal is under 50 ms. The same job is also made into engraver commands and exported as DXF
// (goal under 50 ms per 1,000 items each), and cut on a sphere (under 150). Then the plate job
// from the tool's start to its file (goal 150 ms) and the sign. Last, jobs of 10,000 and 100,000
// items (a tenth of them contours), taking turns, for the NC program, the DXF export and the
// proof: the last line gives the goal (100,000 items under 3 s each, their CPU at most 12 times
// the 10,000-item CPU) and the ratios. Every goal is judged on the median CPU time of the tool's
// runs, its start included: the program's own work, whatever else the machine runs (on a loaded
// machine the wait is mostly other processes' turns). The wait is printed beside it. The bench
// exits 2 when a goal is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/resource.h>

#include "bench/bench_child.h"
#include "bench/bench_goal.h"
#include "cam/machining_block.h"
#include "cam/make_nc.h"
#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "nc/cam_host.h"
#include "nc/post_processor.h"
#include "nc/work_surface.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/support/item_grid_job.h"

namespace {

constexpr int ITEM_COUNT = 5000;
constexpr int16_t ENGRAVER_FORMAT = 5;    // the factory's engraver format
constexpr float SPHERE_RADIUS = 200.0f;   // the items lie within 170 of the origin
// The scaling run: a job of SCALE_SMALL and one of SCALE_LARGE items, a tenth of them contours.
constexpr int SCALE_SMALL = 10000;
constexpr int SCALE_LARGE = 100000;
constexpr double SCALE_GOAL_LARGE_MS = 3000.0;  // the wait of the large job
constexpr double SCALE_GOAL_RATIO = 12.0;       // large against small CPU, for ten times the items
constexpr int TOOL_RUNS = 3;  // runs of the tool whose medians are judged

// Peak resident memory of this process in kB (0 when the system does not say).
long peak_memory_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// One run of brenvik-nc with the arguments, started directly.
ChildRun run_tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{BRENVIK_PROGRAM_DIR "/brenvik-nc"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_child(argv);
}

// The medians of TOOL_RUNS runs of brenvik-nc with the arguments; ok false when one failed.
ChildRun time_tool_runs(const std::vector<std::string>& arguments) {
  std::vector<ChildRun> runs;
  for (int k = 0; k < TOOL_RUNS; ++k) runs.push_back(run_tool(arguments));
  return median_child_run(runs);
}

// The medians of the runs of brenvik-nc on a job of the scaling run.
struct ScaleTimes {
  ChildRun nc, dxf, proof;
};

enum class ScaleRun { NC, DXF, PROOF };

// The tool's arguments for a run of the kind on the job: each job has its program of its own,
// which its proof reads.
std::vector<std::string> scale_arguments(ScaleRun kind, const std::filesystem::path& job) {
  std::filesystem::path program = job, dxf = job, proof = job;
  program.replace_extension(".nc");
  dxf.replace_extension(".dxf");
  proof.replace_extension(".v3d");
  switch (kind) {
    case ScaleRun::NC: return {job.string(), program.string()};
    case ScaleRun::DXF: return {"--dxf", job.string(), dxf.string()};
    case ScaleRun::PROOF: return {"--proof", job.string(), program.string(), proof.string()};
  }
  return {};
}

// The runs of brenvik-nc on the jobs of SCALE_SMALL and SCALE_LARGE items: the NC program, the
// DXF export and the proof of the program made. The two jobs take turns run by run, so that a
// change in the machine's speed falls on both sides of the ratio. False when a run failed.
bool time_scaled_jobs(const std::filesystem::path& folder, ScaleTimes* small, ScaleTimes* large) {
  std::filesystem::path jobs[2];
  for (int side = 0; side < 2; ++side) {
    const int count = side == 0 ? SCALE_SMALL : SCALE_LARGE;
    jobs[side] = folder / ("scale-" + std::to_string(count) + ".job");
    if (!write_item_grid_job(jobs[side].string(), count, true)) {
      std::fprintf(stderr, "the job of %d items could not be saved\n", count);
      return false;
    }
  }
  bool ok = true;
  for (const auto& [kind, small_run, large_run] :
       {std::tuple{ScaleRun::NC, &small->nc, &large->nc},
        std::tuple{ScaleRun::DXF, &small->dxf, &large->dxf},
        std::tuple{ScaleRun::PROOF, &small->proof, &large->proof}}) {
    std::vector<ChildRun> runs[2];
    for (int k = 0; k < TOOL_RUNS; ++k) {
      for (int side = 0; side < 2; ++side)
        runs[side].push_back(run_tool(scale_arguments(kind, jobs[side])));
    }
    *small_run = median_child_run(runs[0]);
    *large_run = median_child_run(runs[1]);
    ok = ok && small_run->ok && large_run->ok;
  }
  if (!ok) std::fprintf(stderr, "brenvik-nc failed on a job of the scaling run\n");
  return ok;
}

// Runs the tool on a bench job written by the build; prints its median CPU and wait and the
// peak memory of the tool's processes so far. *met false when the CPU missed the goal (goal_ms
// 0: none); false when the tool failed.
bool time_bench_job(const char* name, double goal_ms, const std::filesystem::path& folder,
                    bool* met) {
  const std::string job = std::string(BENCH_JOB_DIR "/") + name;
  const ChildRun t = time_tool_runs({job, (folder / "bench-job.nc").string()});
  if (!t.ok) {
    std::fprintf(stderr, "brenvik-nc failed on %s\n", name);
    return false;
  }
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const std::string goal = goal_ms > 0 ? " (goal < " + std::to_string(static_cast<int>(goal_ms)) + ")" : "";
  std::printf("brenvik-nc on %s: CPU %.1f ms with process start%s, wait %.1f ms; peak memory of "
              "the tool runs %ld kB\n",
              name, t.cpu_ms, goal.c_str(), t.wall_ms, static_cast<long>(usage.ru_maxrss));
  if (goal_ms > 0 && t.cpu_ms >= goal_ms) *met = false;
  return true;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "brenvik_bench_make_nc";
  fs::create_directories(folder);
  const fs::path job = folder / "bench.job";
  const fs::path out = folder / "bench.nc";
  const fs::path engraver_job = folder / "bench-engraver.job";
  const fs::path sphere_job = folder / "bench-sphere.job";

  make_item_grid(ITEM_COUNT, false);
  if (write_job_to_path(job.string()) != 0) {
    std::fprintf(stderr, "the job could not be saved\n");
    return 1;
  }
  // The same items for the engraver (the factory's engraver format) and on a sphere round the
  // origin that holds them all.
  g_job_settings.post_processor_number = ENGRAVER_FORMAT;
  const bool variants_saved = write_job_to_path(engraver_job.string()) == 0;
  g_job_settings.post_processor_number = 1;
  g_job_settings.surface_code = SURFACE_SPHERE;
  g_job_settings.surface_flag = 1 << (SURFACE_SPHERE - 1);
  g_job_settings.surface_radius = SPHERE_RADIUS;
  if (!variants_saved || write_job_to_path(sphere_job.string()) != 0) {
    std::fprintf(stderr, "the engraver or sphere job could not be saved\n");
    return 1;
  }
  g_job_settings = JobSettings{};
  free_current_list();

  // The tool, as a user runs it.
  const ChildRun tool = time_tool_runs({job.string(), out.string()});
  if (!tool.ok) {
    std::fprintf(stderr, "brenvik-nc failed\n");
    return BENCH_FAILED;
  }

  // The same work in this process, for its memory.
  const long memory_before = peak_memory_kb();
  const auto start = std::chrono::steady_clock::now();
  reset_cam_host();
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  if (read_job_file(job.string(), nullptr) != 0) return 1;
  read_post_processors(program_folder(), false);
  g_job_settings.post_processor = find_post_processor(g_job_settings.post_processor_number);
  const auto made = std::chrono::steady_clock::now();
  if (make_nc_program() != 1) {
    std::fprintf(stderr, "no NC program: %s\n", g_make_nc.failure.c_str());
    return 1;
  }
  const auto make_end = std::chrono::steady_clock::now();
  size_t lines = 0;
  {
    std::ofstream file(out);
    for (const TextLine* l = g_lists.slots[LIST_SLOT_NC_PROGRAM].first; l != nullptr; l = l->next) {
      file << l->text;
      ++lines;
    }
  }
  const auto end = std::chrono::steady_clock::now();
  const double total_ms = std::chrono::duration<double, std::milli>(end - start).count();
  const double make_ms = std::chrono::duration<double, std::milli>(make_end - made).count();

  std::printf("brenvik-nc on %d centerline items: CPU %.1f ms, %.1f ms per 1,000 items (goal < "
              "50; wait %.1f ms per 1,000)\n",
              ITEM_COUNT, tool.cpu_ms, tool.cpu_ms * 1000.0 / ITEM_COUNT,
              tool.wall_ms * 1000.0 / ITEM_COUNT);
  std::printf("in process: read + make + write %.1f ms (make_nc_program %.1f ms, %.1f ms per "
              "1,000 items), %zu NC lines\n",
              total_ms, make_ms, make_ms * 1000.0 / ITEM_COUNT, lines);
  std::printf("peak memory: %ld kB (%ld kB before the run)\n", peak_memory_kb(), memory_before);
  // The other outputs of the same items.
  struct Output {
    const char* what;
    fs::path in, out;
    bool dxf;
    double goal;
  };
  const Output outputs[] = {
      {"engraver commands", engraver_job, folder / "bench.eng", false, 50},
      {"DXF export", job, folder / "bench.dxf", true, 50},
      {"G-code on a sphere", sphere_job, folder / "bench-sphere.nc", false, 150},
  };
  bool ran = true;
  bool met = tool.cpu_ms * 1000.0 / ITEM_COUNT < 50;
  for (const Output& o : outputs) {
    std::vector<std::string> arguments{o.in.string(), o.out.string()};
    if (o.dxf) arguments.insert(arguments.begin(), "--dxf");
    const ChildRun t = time_tool_runs(arguments);
    if (!t.ok) {
      std::fprintf(stderr, "brenvik-nc failed on the %s\n", o.what);
      ran = false;
      continue;
    }
    met = met && t.cpu_ms * 1000.0 / ITEM_COUNT < o.goal;
    std::error_code ignored;
    std::printf("brenvik-nc, %s: CPU %.1f ms, %.1f ms per 1,000 items (goal < %.0f; wait %.1f "
                "ms per 1,000), %ju bytes\n",
                o.what, t.cpu_ms, t.cpu_ms * 1000.0 / ITEM_COUNT, o.goal,
                t.wall_ms * 1000.0 / ITEM_COUNT,
                static_cast<uintmax_t>(fs::file_size(o.out, ignored)));
  }
  // Pockets and contours: the plate (41 letter islands, roughing and finishing, ramps, three
  // passes, outside contour) and the sign.
  ran = time_bench_job("plate-300x200.job", 150, folder, &met) && ran;
  ran = time_bench_job("sign-790mm.job", 0, folder, &met) && ran;
  // Time linear in items: ten times the items in at most twelve times the time.
  ScaleTimes small, large;
  const bool scale_ok = time_scaled_jobs(folder, &small, &large);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!scale_ok) return BENCH_FAILED;
  for (const auto& [count, t] : {std::pair{SCALE_SMALL, small}, std::pair{SCALE_LARGE, large}})
    std::printf("%d items, a tenth of them contours: NC %.0f ms (CPU %.0f), DXF %.0f ms (CPU "
                "%.0f), proof %.0f ms (CPU %.0f)\n",
                count, t.nc.wall_ms, t.nc.cpu_ms, t.dxf.wall_ms, t.dxf.cpu_ms, t.proof.wall_ms,
                t.proof.cpu_ms);
  std::printf("goal: %d items under %.0f ms of CPU each run, at most %.0f times %d items; "
              "ratio NC %.1f, DXF %.1f, proof %.1f; %d items NC CPU %.0f ms\n",
              SCALE_LARGE, SCALE_GOAL_LARGE_MS, SCALE_GOAL_RATIO, SCALE_SMALL,
              large.nc.cpu_ms / small.nc.cpu_ms, large.dxf.cpu_ms / small.dxf.cpu_ms,
              large.proof.cpu_ms / small.proof.cpu_ms, SCALE_LARGE, large.nc.cpu_ms);
  for (const auto& [l, sm] : {std::pair{large.nc, small.nc}, std::pair{large.dxf, small.dxf},
                              std::pair{large.proof, small.proof}})
    met = met && l.cpu_ms < SCALE_GOAL_LARGE_MS && l.cpu_ms <= SCALE_GOAL_RATIO * sm.cpu_ms;
  return report_verdict(ran, met,
                        "every run above within its goal, and %d items under %.0f ms of CPU "
                        "each run, at most %.0f times that of %d items",
                        SCALE_LARGE, SCALE_GOAL_LARGE_MS, SCALE_GOAL_RATIO, SCALE_SMALL);
}
