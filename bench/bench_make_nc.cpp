// Making the NC program of a job of 5,000 centerline items (lines, arcs and small polylines):
// the brenvik-nc tool run on the saved job (wall time), and the same work in this process
// (read the job, make the program, write it) with the peak memory it needed. Prints the time per
// 1,000 items; the goal is under 50 ms. The same job is also made into engraver commands and
// exported as DXF (goal under 50 ms per 1,000 items each), and cut on a sphere (under 150).
// Last, the tool's CPU time (the least of three runs) on jobs of 10,000 and 100,000 items (a
// tenth of them contours) for the NC program, the DXF export and the proof: the last line gives the goal (100,000 items
// under 3 s, at most 12 times the 10,000-item time) and the ratios. The plate job from the tool's
// start to its file: goal 150 ms. A goal is judged on the tool's CPU time (on a shared machine
// the wall time counts the other work); the bench exits 2 when one is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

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

namespace {

constexpr int ITEM_COUNT = 5000;
constexpr int16_t ENGRAVER_FORMAT = 5;    // the factory's engraver format
constexpr float SPHERE_RADIUS = 200.0f;   // the items lie within 170 of the origin
constexpr int16_t CONTOUR_GROUP = 20;
// The scaling run: a job of SCALE_SMALL and one of SCALE_LARGE items, a tenth of them contours.
constexpr int SCALE_SMALL = 10000;
constexpr int SCALE_LARGE = 100000;
constexpr double SCALE_GOAL_LARGE_MS = 3000.0;  // CPU of the large job
constexpr double SCALE_GOAL_RATIO = 12.0;       // large against small, for ten times the items
constexpr int SCALE_REPEATS = 3;

// Peak resident memory of this process in kB (0 when the system does not say).
long peak_memory_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

CamParams cut(int16_t group) {
  CamParams p;
  p.operation = CAM_OP_CENTERLINE;
  p.machining_group = group;
  p.rapid_height = 0.1f;
  p.finishing.cut_depth = 0.01f;
  p.finishing.feed = 20.0f;
  p.finishing.rpm = 12000;
  p.finishing.plunge_percent = 50;
  p.finishing.tool_number = 1;
  p.finishing.cut_width = 0.03f;
  p.finishing.size = 0.03f;
  return p;
}

// A contour round a closed square: a tool path of its own, made by the engine.
CamParams contour_cut() {
  CamParams p = cut(CONTOUR_GROUP);
  p.operation = CAM_OP_CONTOUR_OUTSIDE;
  p.finishing.tool_number = 2;
  p.finishing.cut_width = 0.2f;
  p.finishing.size = 0.2f;
  p.finishing.step_down = 0.01f;
  return p;
}

// Item k: a line, an arc or an open polyline of four links cut along its centre line; with
// `contours`, every tenth item is a closed square contoured outside instead.
void add_item(int k, bool contours = false) {
  const float x = static_cast<float>(k % 100) * 1.5f;
  const float y = static_cast<float>(k / 100) * 1.5f;
  const bool contour = contours && k % 10 == 9;
  const int kind = contour ? 2 : k % 3;  // 0 a line, 1 an arc, 2 a polyline of four links
  const int links = kind == 2 ? 4 : 1;
  new_geometry_block("", nullptr, links, 0, GEOMETRY_KIND_MACHINABLE);
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  item->state = ITEM_FLAG_SELECTED;
  set_item_id(item, k + 1);
  LinkRecord* r = item_nodes(item);
  if (kind == 0) {
    r[0].point = {x, y};
    r[1].point = {x + 1, y + 0.5f};
  } else if (kind == 1) {
    r[0].point = {x + 1, y};
    r[0].code = 0.5f;
    r[0].centre = {x + 0.5f, y};
    r[1].point = {x, y};
    arc_angles_from_points(&r[0]);
  } else {
    const PointF p[] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1},
                        {x, contour ? y : y + 0.2f}};
    for (int n = 0; n <= 4; ++n) r[n].point = p[n];
  }
  put_block_cam(item_block(item), contour ? contour_cut() : cut(static_cast<int16_t>(10 + k % 5)));
  item_bounding_boxes(item);
}

// CPU time (user and system) of the child processes so far, in ms.
double children_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Runs brenvik-nc with the arguments: the wall time in ms with process start (negative when the
// tool failed) and the CPU time it took, which a loaded machine changes less.
double time_tool(const std::string& arguments, double* cpu_ms) {
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' " + arguments + " > /dev/null";
  const double cpu_before = children_cpu_ms();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  *cpu_ms = children_cpu_ms() - cpu_before;
  return status == 0 ? ms : -1.0;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The CPU times in ms of the three runs of brenvik-nc on a job of `count` items: the NC
// program, the DXF export and the proof of the program made. False when a run failed.
struct ScaleTimes {
  double nc_ms = 0, dxf_ms = 0, proof_ms = 0;
};

bool time_scaled_job(int count, const std::filesystem::path& folder, ScaleTimes* times) {
  reset_list_store();
  reset_layers();
  g_job_settings = JobSettings{};
  g_job_settings.post_processor_number = 1;
  for (int k = 0; k < count; ++k) add_item(k, true);
  const std::filesystem::path job = folder / ("scale-" + std::to_string(count) + ".job");
  const bool saved = write_job_to_path(job.string()) == 0;
  g_job_settings = JobSettings{};
  free_current_list();
  if (!saved) {
    std::fprintf(stderr, "the job of %d items could not be saved\n", count);
    return false;
  }
  const std::filesystem::path program = folder / "scale.nc";
  // The least CPU time of a few runs: a shared machine stretches single runs of the small job
  // by more than the ratio's margin.
  const auto least_cpu_ms = [](const std::string& arguments, double* least) {
    *least = 1e300;
    for (int k = 0; k < SCALE_REPEATS; ++k) {
      double cpu_ms = 0;
      if (time_tool(arguments, &cpu_ms) < 0) return false;
      *least = std::min(*least, cpu_ms);
    }
    return true;
  };
  const bool ok = least_cpu_ms(quoted(job) + " " + quoted(program), &times->nc_ms) &&
                  least_cpu_ms("--dxf " + quoted(job) + " " + quoted(folder / "scale.dxf"),
                               &times->dxf_ms) &&
                  least_cpu_ms("--proof " + quoted(job) + " " + quoted(program) + " " +
                                   quoted(folder / "scale.v3d"),
                               &times->proof_ms);
  if (!ok) std::fprintf(stderr, "brenvik-nc failed on the job of %d items\n", count);
  return ok;
}

}  // namespace

// Runs the tool on a bench job written by the build (the least CPU time of three runs); prints
// its time with process start and the peak memory of the tool's processes so far. False when the
// tool failed or missed the goal (goal_ms 0: none).
bool time_bench_job(const char* name, double goal_ms, const std::filesystem::path& folder) {
  const std::string job = std::string(BENCH_JOB_DIR "/") + name;
  const std::string arguments = "'" + job + "' '" + (folder / "bench-job.nc").string() + "'";
  double ms = 1e300, cpu_ms = 1e300;
  for (int k = 0; k < 3; ++k) {
    double cpu = 0;
    const double wall = time_tool(arguments, &cpu);
    if (wall < 0) {
      std::fprintf(stderr, "brenvik-nc failed on %s\n", name);
      return false;
    }
    ms = std::min(ms, wall);
    cpu_ms = std::min(cpu_ms, cpu);
  }
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const std::string goal = goal_ms > 0 ? " (goal < " + std::to_string(static_cast<int>(goal_ms)) + ")" : "";
  std::printf("brenvik-nc on %s: %.1f ms with process start, CPU %.1f ms%s; peak memory of the "
              "tool runs %ld kB\n",
              name, ms, cpu_ms, goal.c_str(), static_cast<long>(usage.ru_maxrss));
  return goal_ms <= 0 || cpu_ms < goal_ms;
}

int main() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "brenvik_bench_make_nc";
  fs::create_directories(folder);
  const fs::path job = folder / "bench.job";
  const fs::path out = folder / "bench.nc";
  const fs::path engraver_job = folder / "bench-engraver.job";
  const fs::path sphere_job = folder / "bench-sphere.job";

  reset_list_store();
  reset_layers();
  g_job_settings = JobSettings{};
  g_job_settings.post_processor_number = 1;
  for (int k = 0; k < ITEM_COUNT; ++k) add_item(k);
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
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                              out.string() + "' > /dev/null";
  const double tool_cpu_before = children_cpu_ms();
  const auto tool_start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double tool_cpu_ms = children_cpu_ms() - tool_cpu_before;
  const double tool_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tool_start).count();
  if (status != 0) {
    std::fprintf(stderr, "brenvik-nc failed\n");
    return 1;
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

  std::printf("brenvik-nc on %d centerline items: %.1f ms, %.1f ms per 1,000 items (goal < 50; "
              "CPU %.1f ms per 1,000)\n",
              ITEM_COUNT, tool_ms, tool_ms * 1000.0 / ITEM_COUNT, tool_cpu_ms * 1000.0 / ITEM_COUNT);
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
  bool outputs_ok = tool_cpu_ms * 1000.0 / ITEM_COUNT < 50;
  for (const Output& o : outputs) {
    double cpu_ms = 0;
    const double ms =
        time_tool((o.dxf ? "--dxf " : "") + quoted(o.in) + " " + quoted(o.out), &cpu_ms);
    if (ms < 0) {
      std::fprintf(stderr, "brenvik-nc failed on the %s\n", o.what);
      outputs_ok = false;
      continue;
    }
    outputs_ok = outputs_ok && cpu_ms * 1000.0 / ITEM_COUNT < o.goal;
    std::error_code ignored;
    std::printf("brenvik-nc, %s: %.1f ms, %.1f ms per 1,000 items (goal < %.0f; CPU %.1f ms "
                "per 1,000), %ju bytes\n",
                o.what, ms, ms * 1000.0 / ITEM_COUNT, o.goal, cpu_ms * 1000.0 / ITEM_COUNT,
                static_cast<uintmax_t>(fs::file_size(o.out, ignored)));
  }
  // Pockets and contours: the plate (41 letter islands, roughing and finishing, ramps, three
  // passes, outside contour) and the sign.
  const bool plate_ok = time_bench_job("plate-300x200.job", 150, folder);
  const bool jobs_ok = time_bench_job("sign-790mm.job", 0, folder) && plate_ok;
  // Time linear in items: ten times the items in at most twelve times the time.
  ScaleTimes small, large;
  const bool scale_ok = time_scaled_job(SCALE_SMALL, folder, &small) &&
                        time_scaled_job(SCALE_LARGE, folder, &large);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!scale_ok) return 1;
  for (const auto& [count, t] : {std::pair{SCALE_SMALL, small}, std::pair{SCALE_LARGE, large}})
    std::printf("%d items, a tenth of them contours: CPU NC %.0f ms, DXF %.0f ms, proof %.0f ms\n",
                count, t.nc_ms, t.dxf_ms, t.proof_ms);
  std::printf("goal: %d items under %.0f ms CPU each run, at most %.0f times %d items; "
              "ratio NC %.1f, DXF %.1f, proof %.1f; %d items NC %.0f ms\n",
              SCALE_LARGE, SCALE_GOAL_LARGE_MS, SCALE_GOAL_RATIO, SCALE_SMALL,
              large.nc_ms / small.nc_ms, large.dxf_ms / small.dxf_ms,
              large.proof_ms / small.proof_ms, SCALE_LARGE, large.nc_ms);
  const bool scale_met = large.nc_ms < SCALE_GOAL_LARGE_MS && large.dxf_ms < SCALE_GOAL_LARGE_MS &&
                        large.proof_ms < SCALE_GOAL_LARGE_MS &&
                        large.nc_ms <= SCALE_GOAL_RATIO * small.nc_ms &&
                        large.dxf_ms <= SCALE_GOAL_RATIO * small.dxf_ms &&
                        large.proof_ms <= SCALE_GOAL_RATIO * small.proof_ms;
  return jobs_ok && outputs_ok && scale_met ? 0 : 2;
}
