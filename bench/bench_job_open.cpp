// Opening and converting the Drawing page's bench job: 10,000 shapes (about 50,000 lines and
// arcs), every other one machined, written by the job writer. open_job reads it into the
// drawing window and settles its items (goal: under 150 ms); convert_job_to_units turns the opened
// job from inches into millimetres, items and machining blocks included (goal: under 50 ms).
// Each is judged by its median over several runs, and the conversion is checked by converting back.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/bench_goal.h"
#include "bench/bench_screen.h"
#include "bench/bench_shapes.h"
#include "cam/machining_block.h"
#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "job/job_host.h"
#include "job/job_units.h"
#include "pages/job_commands.h"
#include "records/job_settings.h"
#include "store/line_list.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ITEMS = 10000;
constexpr int RUNS = 7;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void make_bench_job() {
  CamParams p;
  p.operation = CAM_OP_CENTERLINE;
  p.rapid_height = 0.1f;
  p.finishing.cut_depth = 0.01f;
  p.finishing.cut_width = 0.03f;
  for (int k = 0; k < ITEMS; ++k) {
    const bool machined = k % 2 == 0;
    add_bench_shape(k, machined ? GEOMETRY_KIND_MACHINABLE : GEOMETRY_KIND_DRAWING_AID);
    if (machined) put_block_cam(item_block(g_lists.current.last), p);
  }
  g_job_settings.units = JOB_UNITS_INCH;
  g_job_settings.item_id_counter = ITEMS;
}

// The first link's point of the last item: where a conversion shows.
PointF last_point() {
  const DrawingItem* item = g_lists.current.last;
  return item != nullptr ? item_nodes(const_cast<DrawingItem*>(item))[0].point : PointF{};
}

}  // namespace

int main() {
  if (!open_bench_screen("bench_job_open")) return 1;
  reset_layers();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_job_open_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "grid-10000.job").string();
  make_bench_job();
  if (write_job_to_path(path) != 0) {
    std::fprintf(stderr, "bench_job_open: cannot write %s\n", path.c_str());
    return 1;
  }
  free_current_list();

  std::vector<double> open_ms, convert_ms;
  bool right = true;
  for (int run = 0; run < RUNS; ++run) {
    g_job_settings.job_changed = 0;  // no save question between runs
    const Clock::time_point start = Clock::now();
    const int opened = open_job(path.c_str());
    open_ms.push_back(ms_since(start));
    int count = 0;
    for (const TextLine* item = g_lists.current.first; item != nullptr; item = item->next) ++count;
    right = right && opened == 0 && count == ITEMS;

    const PointF before = last_point();
    const Clock::time_point convert_start = Clock::now();
    convert_job_to_units(JOB_UNITS_MILLIMETRE, &g_lists.current, nullptr);
    convert_ms.push_back(ms_since(convert_start));
    const PointF after = last_point();
    const double factor = job_units_factor(JOB_UNITS_MILLIMETRE);
    right = right && g_job_settings.units == JOB_UNITS_MILLIMETRE &&
            std::fabs(after.x - before.x * factor) < 1e-3 * (1 + std::fabs(after.x));
    convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
    const PointF back = last_point();
    right = right && std::fabs(back.x - before.x) < 1e-5f * (1 + std::fabs(before.x));
  }
  const double open_median = median_of(open_ms), convert_median = median_of(convert_ms);
  const bool met = open_median < 150 && convert_median < 50;
  std::printf("open_job, 10,000 items:         %7.2f ms (median; goal 150)\n", open_median);
  std::printf("convert_job_to_units, inch to mm:%7.2f ms (median; goal 50)\n", convert_median);
  std::printf("every run opened all items and converted there and back: %s\n", right ? "yes" : "NO");
  free_current_list();
  std::filesystem::remove_all(folder);
  return report_verdict(right, met,
                        "open_job under 150 ms, convert_job_to_units under 50 ms (medians), every "
                        "run whole");
}
