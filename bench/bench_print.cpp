// Printing: a 20,000-line NC program printed as the NC page prints it, to a PDF file at 300 dpi
// (goal under 2 s), and the Drawing page's drawing of 10,000 items (about 50,000 lines and arcs)
// printed over four A4 pages at 300 dpi, its bands painted by the renderer (goal under 1 s a
// page); peak memory of both. Last, brenvik-print --drawing on a saved job of 100,000 such items
// at the same scale (28 pages), the tool's CPU time against its goal of 5 s; and the same tool on
// a job of 100,000 circles, rectangles, arched polylines, drill points, ellipses and Bezier runs
// at seeded random places at 1:1 (over 250 pages; goal 5 s), and its cost a page against a
// tenth of that job's, item for item (goal within 1.5x: a page costs the items on it, not the
// whole drawing); a job of 100,000 squares edge to edge at 1:1 that inks every band of every page
// (goal 5 s); and the instructions callgrind counts for a blank page (printed, not judged:
// BENCH_PRINT_TOOL counts another build's). The printing in this process is timed by the CPU time
// of its thread (a wait on a loaded machine is mostly other work's turns); the tool's runs by their
// CPU time, printed with the pages each first touched (its minor page faults, which the load does
// not move). BENCH_LOAD=N runs it beside N busy processes on its own core (bench_load.h). Exits 2
// when a goal is missed.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_child.h"
#include "bench/bench_goal.h"
#include "bench/bench_load.h"
#include "bench/bench_shapes.h"
#include "editor/view.h"
#include "geometry/drawing_item.h"
#include "geometry/item_shapes.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "platform/files.h"
#include "print/drawing_print.h"
#include "print/page_geometry.h"
#include "print/text_print.h"
#include "records/job_settings.h"
#include "screen/interface_settings.h"
#include "store/line_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = ThreadCpuClock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peak_memory_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

constexpr int TOOL_ITEMS = 100000;
constexpr double TOOL_GOAL_MS = 5000.0;
// An item of a drawing ten times as large, as densely laid out, costs at most this much more.
// Counted by items rather than pages: the smaller sheet's last row of pages is mostly blank, and
// blank paper costs next to nothing.
constexpr double PAGE_GROWTH_GOAL = 1.5;
// The mix packed closer: fewer pages (about 170), more ink on each.
constexpr float DENSE_PITCH = 0.38f;
// A page of blank paper costs the printer at most this much CPU time, the tool's start shared
// among the pages: painting, packing, clearing and coding what is not there (4.2-5.8 ms a page
// at load 25-30 when every band was read whole and its memory made again each page).
constexpr int BLANK_ACROSS = 12;
constexpr int BLANK_DOWN = 10;
constexpr double BLANK_PAGE_GOAL_MS = 2.5;

// The tool timed: the build's own, or BENCH_PRINT_TOOL's (another build's, for a before and
// after on one machine).
std::string print_tool() {
  const char* other = std::getenv("BENCH_PRINT_TOOL");
  return other != nullptr && *other != '\0' ? other : BRENVIK_PROGRAM_DIR "/brenvik-print";
}

// Saves the job in the list as `name`.job in `folder`, empties the list and prints the job with
// brenvik-print --drawing at `scale` into `name`.pdf: the
// printer's CPU time in ms, -1 if the job could not be saved or printed. *pages is the number of
// pages the layout gives at that scale; the run's pages first touched are printed.
double print_job_in_list(const fs::path& folder, const std::string& name, float scale,
                         long long* pages) {
  compute_extents();
  reset_print_options();
  g_print_options.scale = scale;
  const DrawingPrintLayout layout = current_drawing_print_layout();
  *pages = static_cast<long long>(layout.columns * layout.rows);
  const fs::path job = folder / (name + ".job");
  const bool saved = write_job_to_path(job.string()) == 0;
  free_current_list();
  if (!saved) return -1;
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%g", scale);
  const ChildRun run = run_child({print_tool(), "--drawing", job.string(), "--scale", scale_text,
                                  (folder / (name + ".pdf")).string()});
  if (!run.ok) return -1;
  std::printf("brenvik-print --drawing, %s (%lld pages): %.0f ms CPU, %.0f ms wait, %.0f pages "
              "first touched\n",
              name.c_str(), *pages, run.cpu_ms, run.wall_ms, run.faults);
  return run.cpu_ms;
}

// brenvik-print --drawing on a job of TOOL_ITEMS shapes at scale 0.15: the tool's CPU time in
// ms, negative when the job could not be saved or the tool failed; the pages it prints.
double time_print_tool(const fs::path& folder, long long* pages) {
  reset_list_store();
  reset_layers();
  set_factory_job_settings(&g_job_settings, false);
  for (int k = 0; k < TOOL_ITEMS; ++k) add_bench_shape(k);
  return print_job_in_list(folder, "large", 0.15f, pages);
}

// Item k of the 1:1 job: circles, rectangles, arched polylines, drill points, ellipses and
// Bezier runs in turn, each at a seeded random place of a sheet as wide as 400 of them `pitch`
// inch apart and as deep as the rows of 400 the items make. Placed at random rather than in a
// grid, every band of every page holds line work of its own, and its code costs the most.
void add_mixed_shape(int k, int items, float pitch, std::mt19937* random) {
  const float rows = static_cast<float>((items + 399) / 400);
  std::uniform_real_distribution<float> across(0.0f, 400 * pitch), down(0.0f, rows * pitch);
  const float x = across(*random);
  const float y = down(*random);
  const int kind = k % 6;
  const uint8_t types[6] = {ITEM_CIRCLE, ITEM_RECTANGLE, ITEM_POLYLINE, ITEM_POINT, ITEM_ELLIPSE,
                            ITEM_POLYLINE};
  const int32_t links[6] = {1, 4, 2, 1, 1, 3};
  if (new_geometry_block("", nullptr, links[kind], static_cast<uint8_t>(k % 8),
                         GEOMETRY_KIND_DRAWING_AID) != 0)
    return;
  DrawingItem* item = g_lists.current.last;
  item->kind = types[kind];
  item->state = ITEM_FLAG_SELECTED;
  set_item_id(item, k + 1);
  LinkRecord* r = item_nodes(item);
  if (kind == 0) {
    rebuild_circle(r, PointF{x + 0.2f, y + 0.2f}, 0.15f);
  } else if (kind == 1) {
    const PointF c[5] = {{x, y}, {x + 0.4f, y}, {x + 0.4f, y + 0.3f}, {x, y + 0.3f}, {x, y}};
    for (int i = 0; i < 5; ++i) r[i].point = c[i], r[i].code = LINK_FLEXIBLE_LINE;
    r[0].node_flags = NODE_FIRST;
    r[4].node_flags = NODE_CLOSING;
  } else if (kind == 2) {
    r[0].point = {x, y + 0.1f};
    r[1].point = {x + 0.2f, y + 0.1f};
    r[2].point = {x + 0.4f, y + 0.1f};
    r[0].code = LINK_FLEXIBLE_LINE;
    r[1].code = 0.1f;
    r[1].centre = {x + 0.3f, y + 0.1f};
    r[1].start_angle = static_cast<float>(M_PI);
    r[1].sweep = static_cast<float>(M_PI);
    r[1].link_flags = LINK_CLOCKWISE;
    r[0].node_flags = NODE_FIRST | NODE_LOOSE;
    r[2].node_flags = NODE_CLOSING;
  } else if (kind == 3) {
    r[0].point = {x + 0.2f, y + 0.2f};
    r[0].code = LINK_POINT - 0.05f;
    r[0].node_flags = NODE_FIRST;
    r[1].point = r[0].point;
    r[1].node_flags = NODE_CLOSING;
  } else if (kind == 4) {
    // An ellipse of half-axes 0.2 and 0.1: its link runs from the end of one axis, its closing
    // node stands at the end of the other.
    r[0].point = {x + 0.4f, y + 0.2f};
    r[0].code = LINK_ELLIPSE;
    r[0].centre = {x + 0.2f, y + 0.2f};
    r[0].node_flags = NODE_FIRST;
    r[1].point = {x + 0.2f, y + 0.3f};
    r[1].node_flags = NODE_CLOSING;
  } else {
    const PointF c[4] = {{x, y}, {x + 0.1f, y + 0.4f}, {x + 0.3f, y - 0.1f}, {x + 0.4f, y + 0.3f}};
    for (int i = 0; i < 4; ++i) r[i].point = c[i], r[i].code = LINK_BEZIER;
    r[0].node_flags = NODE_FIRST | NODE_LOOSE;
    r[3].node_flags = NODE_CLOSING;
  }
  item_bounding_boxes(item);
}

// brenvik-print --drawing at 1:1 of `items` mixed shapes `pitch` inch apart: CPU time in ms as
// above.
double time_print_tool_full_size(const fs::path& folder, int items, long long* pages,
                                 float pitch = 0.47f) {
  reset_list_store();
  reset_layers();
  set_factory_job_settings(&g_job_settings, false);
  std::mt19937 random(1907);
  for (int k = 0; k < items; ++k) add_mixed_shape(k, items, pitch, &random);
  return print_job_in_list(folder, "mixed-" + std::to_string(items) + "-" + std::to_string(pitch),
                           1.0f, pages);
}

// The list made a sheet of `across` x `down` pages at 1:1 with a small circle at two opposite
// corners and nothing between; false when an item could not be made.
bool add_blank_sheet(int across, int down) {
  reset_list_store();
  reset_layers();
  set_factory_job_settings(&g_job_settings, false);
  const PointF corners[2] = {{0, 0}, {across * 7.5f, down * 10.5f}};
  for (int k = 0; k < 2; ++k) {
    if (new_geometry_block("", nullptr, 1, 0, GEOMETRY_KIND_DRAWING_AID) != 0) return false;
    DrawingItem* item = g_lists.current.last;
    item->kind = ITEM_CIRCLE;
    item->state = ITEM_FLAG_SELECTED;
    set_item_id(item, k + 1);
    rebuild_circle(item_nodes(item), corners[k], 0.1f);
    item_bounding_boxes(item);
  }
  return true;
}

// brenvik-print --drawing at 1:1 of the blank sheet: what a page costs the printer whatever is
// on it. CPU time in ms as above.
double time_print_blank_pages(const fs::path& folder, int across, int down, long long* pages) {
  if (!add_blank_sheet(across, down)) return -1;
  return print_job_in_list(folder, "blank", 1.0f, pages);
}

// The instructions callgrind counts in a run of `tool` printing `job` at 1:1; -1 when it could
// not be counted.
double count_print_instructions(const fs::path& folder, const std::string& tool,
                                const fs::path& job) {
  const fs::path counts = folder / (job.stem().string() + ".callgrind");
  const ChildRun run = run_child({"valgrind", "--tool=callgrind",
                                  "--callgrind-out-file=" + counts.string(), tool, "--drawing",
                                  job.string(), "--scale", "1",
                                  (folder / (job.stem().string() + "-counted.pdf")).string()});
  if (!run.ok) return -1;
  std::ifstream in(counts);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::atof(line.c_str() + line.find(':') + 1);
  return -1;
}

// The instructions brenvik-print --drawing spends on a blank page, which the load does not move:
// a sheet of BLANK_COUNTED_LARGE pages square less one of BLANK_COUNTED_SMALL, over the blank
// pages between (the two share the tool's start and their two pages with a circle). The tool is
// counted in a copy without its debug information, which valgrind's reader refuses. -1 when
// valgrind is not there or a run failed.
constexpr int BLANK_COUNTED_SMALL = 2;
constexpr int BLANK_COUNTED_LARGE = 4;
double count_blank_page_instructions(const fs::path& folder) {
  const fs::path tool = folder / "brenvik-print-counted";
  if (!run_child({"objcopy", "--strip-debug", print_tool(), tool.string()}).ok) return -1;
  double counted[2] = {0, 0};
  const int sides[2] = {BLANK_COUNTED_SMALL, BLANK_COUNTED_LARGE};
  for (int k = 0; k < 2; ++k) {
    const fs::path job = folder / ("blank-counted-" + std::to_string(sides[k]) + ".job");
    if (!add_blank_sheet(sides[k], sides[k])) return -1;
    compute_extents();
    const bool saved = write_job_to_path(job.string()) == 0;
    free_current_list();
    if (!saved) return -1;
    counted[k] = count_print_instructions(folder, tool.string(), job);
    if (counted[k] < 0) return -1;
  }
  const int blank_pages = BLANK_COUNTED_LARGE * BLANK_COUNTED_LARGE -
                          BLANK_COUNTED_SMALL * BLANK_COUNTED_SMALL;
  return (counted[1] - counted[0]) / blank_pages;
}

// brenvik-print --drawing at 1:1 of TOOL_ITEMS squares MESH_PITCH inch wide laid edge to edge,
// 400 across: lines run across the whole window every MESH_PITCH inch both ways and along its
// four edges, so that every band of every page is inked (a band is at least 432 pixels each way
// but where the window's edge cuts it, and an edge is a line). CPU time in ms as above.
constexpr float MESH_PITCH = 0.25f;
double time_print_inked_bands(const fs::path& folder, long long* pages) {
  reset_list_store();
  reset_layers();
  set_factory_job_settings(&g_job_settings, false);
  for (int k = 0; k < TOOL_ITEMS; ++k) {
    if (new_geometry_block("", nullptr, 4, static_cast<uint8_t>(k % 8),
                           GEOMETRY_KIND_DRAWING_AID) != 0)
      return -1;
    DrawingItem* item = g_lists.current.last;
    item->kind = ITEM_RECTANGLE;
    item->state = ITEM_FLAG_SELECTED;
    set_item_id(item, k + 1);
    const float x = static_cast<float>(k % 400) * MESH_PITCH;
    const float y = static_cast<float>(k / 400) * MESH_PITCH;
    const float e = MESH_PITCH;
    const PointF c[5] = {{x, y}, {x + e, y}, {x + e, y + e}, {x, y + e}, {x, y}};
    LinkRecord* r = item_nodes(item);
    for (int i = 0; i < 5; ++i) r[i].point = c[i], r[i].code = LINK_FLEXIBLE_LINE;
    r[0].node_flags = NODE_FIRST;
    r[4].node_flags = NODE_CLOSING;
    item_bounding_boxes(item);
  }
  return print_job_in_list(folder, "inked-bands", 1.0f, pages);
}

}  // namespace

int main() {
  const BenchLoad load = start_bench_load();
  const fs::path folder = fs::temp_directory_path() / "brenvik_bench_print";
  fs::create_directories(folder);
  g_interface = InterfaceSettings();
  g_interface.print_page_numbers = 1;
  reset_text_print();
  reset_printer_choice();
  g_printer.setup_chosen = true;
  g_printer.setup.file_path = (folder / "program.pdf").string();
  if (measure_printer() != 0) return 1;
  measure_text_printer(g_printer.caps, 12);
  compute_print_wrap_width();
  TextPrintDocument document;
  for (int i = 1; i <= 20000; ++i) {
    document.lines.push_back({"N" + std::to_string(i) + " G01 X" + std::to_string(i % 200) +
                              ".125 Y" + std::to_string(i % 97) + ".5 F40\n"});
  }
  auto start = Clock::now();
  std::string error;
  if (print_text_job(document, nullptr, &error) != TEXT_PRINT_DONE) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double program_ms = ms_since(start);
  std::printf("20,000-line program: %.0f ms (goal 2000 ms), %lld bytes of PDF\n", program_ms,
              static_cast<long long>(file_size(g_printer.setup.file_path)));

  // The drawing: 100 x 100 inches at 0.15 prints 15 inches square, two A4 pages across and
  // two down.
  reset_layers();
  set_factory_job_settings(&g_job_settings, false);
  for (int k = 0; k < 10000; ++k) add_bench_shape(k);
  compute_extents();
  reset_print_options();
  g_print_options.scale = 0.15f;
  g_printer.setup.file_path = (folder / "drawing.pdf").string();
  const DrawingPrintLayout layout = current_drawing_print_layout();
  start = Clock::now();
  if (print_drawing_job(layout, "", nullptr, &error) != DRAWING_PRINT_DONE) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const long long pages = static_cast<long long>(layout.columns * layout.rows);
  const double page_ms = ms_since(start) / static_cast<double>(pages);
  std::printf("10,000 items over %lld A4 pages at 300 dpi: %.0f ms a page (goal 1000 ms)\n", pages,
              page_ms);
  std::printf("peak memory: %ld kB\n", peak_memory_kb());
  long long tool_pages = 0;
  const double tool_ms = time_print_tool(folder, &tool_pages);
  long long full_pages = 0;
  const double full_ms =
      tool_ms < 0 ? -1 : time_print_tool_full_size(folder, TOOL_ITEMS, &full_pages);
  // A tenth of the items over a tenth of the sheet, as many on a page: a page should cost its
  // own items, whatever the drawing holds besides.
  long long tenth_pages = 0;
  const double tenth_ms =
      full_ms < 0 ? -1 : time_print_tool_full_size(folder, TOOL_ITEMS / 10, &tenth_pages);
  long long dense_pages = 0;
  const double dense_ms =
      tenth_ms < 0 ? -1 : time_print_tool_full_size(folder, TOOL_ITEMS, &dense_pages, DENSE_PITCH);
  long long inked_pages = 0;
  const double inked_ms = dense_ms < 0 ? -1 : time_print_inked_bands(folder, &inked_pages);
  long long blank_pages = 0;
  const double blank_ms =
      inked_ms < 0 ? -1 : time_print_blank_pages(folder, BLANK_ACROSS, BLANK_DOWN, &blank_pages);
  const double blank_instructions = blank_ms < 0 ? -1 : count_blank_page_instructions(folder);
  fs::remove_all(folder);
  if (tool_ms < 0 || full_ms < 0 || tenth_ms < 0 || dense_ms < 0 || inked_ms < 0 ||
      blank_ms < 0) {
    std::fprintf(stderr, "brenvik-print failed on a job of %d items\n", TOOL_ITEMS);
    return 1;
  }
  std::printf("goal: brenvik-print --drawing of %d items (%lld pages) under %.0f ms CPU; "
              "%.0f ms, ratio %.2f\n",
              TOOL_ITEMS, tool_pages, TOOL_GOAL_MS, tool_ms, tool_ms / TOOL_GOAL_MS);
  std::printf("goal: brenvik-print --drawing of %d mixed items at 1:1 (%lld pages) under %.0f ms "
              "CPU; %.0f ms, ratio %.2f\n",
              TOOL_ITEMS, full_pages, TOOL_GOAL_MS, full_ms, full_ms / TOOL_GOAL_MS);
  const double full_item_ms = full_ms / (TOOL_ITEMS / 1000.0);
  const double tenth_item_ms = tenth_ms / (TOOL_ITEMS / 10 / 1000.0);
  const double growth = full_item_ms / std::max(tenth_item_ms, 1e-9);
  std::printf("goal: the 1:1 print of %d items costs as much an item as of %d (%lld pages, "
              "%.1f ms per 1,000 items) within %.2fx; %.1f ms per 1,000 items, ratio %.2f\n",
              TOOL_ITEMS, TOOL_ITEMS / 10, tenth_pages, tenth_item_ms, PAGE_GROWTH_GOAL,
              full_item_ms, growth);
  std::printf("goal: brenvik-print --drawing of %d mixed items %.2f inch apart at 1:1 (%lld "
              "pages, ink in every band) under %.0f ms CPU; %.0f ms, ratio %.2f\n",
              TOOL_ITEMS, DENSE_PITCH, dense_pages, TOOL_GOAL_MS, dense_ms, dense_ms / TOOL_GOAL_MS);
  std::printf("goal: brenvik-print --drawing of %d squares edge to edge at 1:1 (%lld pages, every "
              "band of every page inked) under %.0f ms CPU; %.0f ms, ratio %.2f\n",
              TOOL_ITEMS, inked_pages, TOOL_GOAL_MS, inked_ms, inked_ms / TOOL_GOAL_MS);
  const double blank_page_ms = blank_ms / static_cast<double>(std::max(blank_pages, 1LL));
  std::printf("goal: a blank page (%lld of them, start included) under %.1f ms CPU; %.2f ms, "
              "ratio %.2f\n",
              blank_pages, BLANK_PAGE_GOAL_MS, blank_page_ms, blank_page_ms / BLANK_PAGE_GOAL_MS);
  if (blank_instructions < 0)
    std::printf("a blank page's instructions: not counted (valgrind or objcopy missing, or a run "
                "failed)\n");
  else
    std::printf("a blank page: %.2f M instructions (callgrind, %s)\n", blank_instructions / 1e6,
                print_tool().c_str());
  std::printf("the machine's load: %s\n", bench_load_text(load).c_str());
  const bool met = program_ms < 2000 && page_ms < 1000 && tool_ms < TOOL_GOAL_MS &&
                   full_ms < TOOL_GOAL_MS && growth < PAGE_GROWTH_GOAL &&
                   dense_ms < TOOL_GOAL_MS && inked_ms < TOOL_GOAL_MS &&
                   blank_page_ms < BLANK_PAGE_GOAL_MS;
  return report_verdict(true, met,
                        "the program under 2000 ms, a page under 1000 ms, brenvik-print under "
                        "%.0f ms CPU at either scale and either pitch and with every band inked, "
                        "an item's cost within "
                        "%.2fx from a tenth of the items to all, a blank page under %.1f ms",
                        TOOL_GOAL_MS, PAGE_GROWTH_GOAL, BLANK_PAGE_GOAL_MS);
}
