// The tool-path engine's whole run on a pocket (cleaning, rings, linking, records) against an
// outside polygon clipper's pocket in the same process, the clipper used as its users use it:
// it insets the pocket by the tool radius, then by 40 % of the diameter from the last inset until
// nothing is left (round joins, arc tolerance 0.01 mm, 1 um grid), each inset's rings cleaned
// with CleanPolygons at the job tolerance (0.01 mm) before the next offset, so that near-
// duplicate vertices do not pile up from ring to ring. Cases: (a) a 100 x 60 mm pocket with 20
// round islands, 3 mm tool; (b) the plate's pocket round its letters, 3 mm tool; (c) the sign's
// letters, 1 mm tool; (d) a 120 x 90 mm pocket round 48 square tiles, 2 mm tool.
// Each case runs in a fresh process on the plain heap a caller of the engine finds, so that none
// is timed on memory another case warmed, and there the two sides run many times in pairs, as a
// program that makes its NC program again and again runs the engine: each pair in the other
// order from the last, each run timed by the CPU time of the thread (so that the machine's
// other work does not count as either side's). Lines per case: the first pairs, then the
// median and the worst of the later runs of each side, the median of the later pairs' ratios
// and their worst, rings, pieces, peak memory; then what each side does that the other does
// not, and last the verdict on the goal (the median ratio of the later pairs at or under 1.0, and
// our later runs touching no fresh memory, on every case).
// A command-line job, each job of a batch and the first NC program after the program starts are
// first runs, so each side's first run is judged too, each in a fresh process of its own (the
// processes of the two sides taking turns): its CPU time and the pages it touched for the first
// time (minor faults, which the machine's load does not move), ours at most the clipper's CPU
// and 1.5 times its pages. BENCH_LOAD=N runs the bench beside N busy processes on its own core
// (bench_load.h); the load is printed with the figures. Exits 2 when a case misses a goal.
// `bench_pocket --first CASE ours` with BENCH_DIGEST set also prints a digest of the records.
#include <polyclipping/clipper.hpp>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "bench/bench_load.h"
#include "bench/bench_outlines.h"
#include "cam/toolpath_engine.h"

extern char** environ;

namespace {

constexpr double STEPOVER = 0.4;
constexpr double CLIP_SCALE = 1000.0;       // 1 um grid
constexpr double ARC_TOLERANCE = 0.01;      // mm
constexpr double JOB_TOLERANCE = 0.01;      // mm: the clipper's rings are cleaned to it
constexpr int PAIRS = 24;        // runs of each side in one process, taking turns
constexpr int FIRST_PAIRS = 3;   // the pairs on memory the process has not used before
constexpr int FIRST_PROCESSES = 5;  // fresh processes of each side for its first run
// A first run (in a fresh process) touches at most this many times the pages the clipper's first
// run touches, and takes at most its CPU time.
constexpr double FIRST_PAGES_GOAL = 1.5;
constexpr double FIRST_CPU_GOAL = 1.0;
// Our later runs write into memory the first ones touched: a handful of pages at most.
constexpr double LATER_FAULTS_GOAL = 8;

struct Group {
  std::vector<ContourLink> links;
  std::vector<ContourNode> nodes;
  std::vector<int32_t> firsts, lasts;
  ClipperLib::Paths clip;
};

int32_t add_node(Group* g, double x, double y) {
  g->nodes.push_back({x, y});
  return static_cast<int32_t>(g->nodes.size()) - 1;
}

// Points of an arc from (x0, y0) to (x1, y1) about (cx, cy) within the arc tolerance.
void flatten_arc(double x0, double y0, double x1, double y1, double cx, double cy, bool clockwise,
                 ClipperLib::Path* out) {
  const double r = std::hypot(x0 - cx, y0 - cy);
  const double a0 = std::atan2(y0 - cy, x0 - cx);
  double sweep = std::atan2(y1 - cy, x1 - cx) - a0;
  if (!clockwise && sweep <= 0.0) sweep += 2.0 * M_PI;
  if (clockwise && sweep >= 0.0) sweep -= 2.0 * M_PI;
  const double step = 2.0 * std::acos(1.0 - ARC_TOLERANCE / r);
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
  for (int k = 1; k < n; ++k) {
    const double a = a0 + sweep * k / n;
    out->emplace_back(std::llround((cx + r * std::cos(a)) * CLIP_SCALE),
                      std::llround((cy + r * std::sin(a)) * CLIP_SCALE));
  }
}

void add_loop(Group* g, const BenchLoop& loop) {
  const int32_t first = static_cast<int32_t>(g->links.size());
  const int32_t first_node = static_cast<int32_t>(g->nodes.size());
  const int32_t n = static_cast<int32_t>(loop.corners.size());
  for (const BenchCorner& c : loop.corners) add_node(g, c.x, c.y);
  ClipperLib::Path path;
  for (int32_t k = 0; k < n; ++k) {
    const BenchCorner& c = loop.corners[k];
    const BenchCorner& d = loop.corners[(k + 1) % n];
    ContourLink l;
    l.start_node = first_node + k;
    l.end_node = first_node + (k + 1) % n;
    path.emplace_back(std::llround(c.x * CLIP_SCALE), std::llround(c.y * CLIP_SCALE));
    if (c.arc) {
      l.kind = SEGMENT_ARC;
      l.centre_node = add_node(g, c.cx, c.cy);
      l.radius = std::hypot(c.x - c.cx, c.y - c.cy);
      l.direction = c.clockwise ? CONTOUR_CLOCKWISE : CONTOUR_COUNTER_CLOCKWISE;
      flatten_arc(c.x, c.y, d.x, d.y, c.cx, c.cy, c.clockwise, &path);
    }
    g->links.push_back(l);
  }
  g->firsts.push_back(first);
  g->lasts.push_back(first + n - 1);
  g->clip.push_back(path);
}

void add_circle(Group* g, double cx, double cy, double r) {
  ContourLink l;
  l.kind = SEGMENT_CIRCLE;
  l.centre_node = add_node(g, cx, cy);
  l.start_node = l.end_node = l.centre_node;
  l.radius = r;
  g->links.push_back(l);
  g->firsts.push_back(static_cast<int32_t>(g->links.size()) - 1);
  g->lasts.push_back(static_cast<int32_t>(g->links.size()) - 1);
  ClipperLib::Path path;
  const double step = 2.0 * std::acos(1.0 - ARC_TOLERANCE / r);
  const int n = static_cast<int>(std::ceil(2.0 * M_PI / step));
  for (int k = 0; k < n; ++k) {
    const double a = -2.0 * M_PI * k / n;  // clockwise: the clipper takes it for a hole
    path.emplace_back(std::llround((cx + r * std::cos(a)) * CLIP_SCALE),
                      std::llround((cy + r * std::sin(a)) * CLIP_SCALE));
  }
  g->clip.push_back(path);
}

Group round_islands_pocket() {
  Group g;
  BenchLoop box;
  box.corners = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
  add_loop(&g, box);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) {
      add_circle(&g, 10.0 + 20.0 * i, 7.5 + 15.0 * j, 3.0 + ((i * 4 + j) % 5) * 0.5);
    }
  }
  return g;
}

// A floor of square tiles left standing: a 120 x 90 mm pocket with 8 x 6 islands of 10 mm,
// 4 mm apart, each drawn clockwise as a hole.
Group tiles_pocket() {
  Group g;
  BenchLoop box;
  box.corners = {{0, 0}, {120, 0}, {120, 90}, {0, 90}};
  add_loop(&g, box);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 6; ++j) {
      const double x = 6.0 + 14.0 * i, y = 6.0 + 14.0 * j;
      BenchLoop tile;
      tile.corners = {{x, y}, {x, y + 10.0}, {x + 10.0, y + 10.0}, {x + 10.0, y}};
      add_loop(&g, tile);
    }
  }
  return g;
}

// The clipper tells holes by their orientation: the letters of the sign run clockwise as the
// font draws them, so the sign's loops are turned for it (the plate's letters are its holes).
Group shapes_group(const BenchShapes& shapes, bool plate) {
  Group g;
  for (const BenchLoop& l : shapes.loops) {
    if (plate && l.role == BenchRole::PLATE_OUTSIDE) continue;
    add_loop(&g, l);
    if (!plate) ClipperLib::ReversePath(g.clip.back());
  }
  return g;
}

ContourSettings pocket_settings(double tool) {
  ContourSettings s;
  s.finish_rings = RINGS_WHOLE_AREA;
  s.finish_width = tool;
  s.finish_stepover = STEPOVER;
  s.finish_first_stepover = STEPOVER;
  s.depth = 1.0;
  s.finish_step_down = 1.0;
  s.ramp_angle = 90.0;
  s.group_order = (1 << 16) + 1;
  return s;
}

struct OurRun {
  int32_t result = 0, rings = 0, pieces = 0;
};

// The caller's record buffer, kept from run to run as the program's collector keeps its own.
PathRecordBuffer g_records;

OurRun run_ours(const Group& g, double tool) {
  reset_toolpath_engine();
  reset_contour_kernel_state();
  std::vector<int32_t> starts = g.firsts, ends = g.lasts;
  std::vector<ContourSettings> settings(g.firsts.size(), pocket_settings(tool));
  PathRecordBuffer& records = g_records;
  OurRun r;
  r.result = run_machining_group(g.links.data(), g.nodes.data(), starts.data(), ends.data(),
                                 static_cast<int32_t>(starts.size()), settings.data(), &records);
  r.rings = g_toolpath_engine.linked_rings;
  for (int32_t i = 0; i < g_toolpath_engine.record_count; ++i) {
    if (records[i].code == PATH_MOVE) ++r.pieces;
  }
  return r;
}

// The clipper's pocket: the loops it made.
int32_t run_clipper(const ClipperLib::Paths& pocket, double tool) {
  int32_t rings = 0;
  ClipperLib::Paths current = pocket;
  for (int k = 0;; ++k) {
    const double d = k == 0 ? tool / 2.0 : tool * STEPOVER;
    ClipperLib::CleanPolygons(current, JOB_TOLERANCE * CLIP_SCALE);
    ClipperLib::ClipperOffset offset(2.0, ARC_TOLERANCE * CLIP_SCALE);
    offset.AddPaths(current, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths next;
    offset.Execute(next, -d * CLIP_SCALE);
    if (next.empty()) break;
    rings += static_cast<int32_t>(next.size());
    current.swap(next);
  }
  return rings;
}

long proc_status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

// Lets the peak resident size start again from the current size.
void reset_peak_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct CaseResult {
  bool ok = false;
  double ratio = 0;
  double later_faults = 0;  // the median pages our later runs first touched
};

// One run of a side: the CPU time of the calling thread, in ms, and the pages it touched for
// the first time (minor page faults), which on a loaded machine cost far more than their share.
struct RunCost {
  double ms = 0.0;
  double faults = 0.0;
};

template <typename Work>
RunCost measure_run(Work work) {
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  const double ms = thread_cpu_ms(work);
  getrusage(RUSAGE_THREAD, &after);
  return {ms, static_cast<double>(after.ru_minflt - before.ru_minflt)};
}

double worst_of(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// The figures of one side over a range of its runs.
struct SideFigures {
  double median_ms, worst_ms, median_faults;
};

SideFigures side_figures(const std::vector<RunCost>& runs, int from, int to) {
  std::vector<double> ms, faults;
  for (int k = from; k < to; ++k) {
    ms.push_back(runs[static_cast<size_t>(k)].ms);
    faults.push_back(runs[static_cast<size_t>(k)].faults);
  }
  return {median_of(ms), worst_of(ms), median_of(faults)};
}

// The two sides in PAIRS pairs, ours first in the even ones. The peak memory is that of our
// first run.
CaseResult run_case(const char* name, const Group& g, double tool) {
  OurRun ours;
  int32_t clip_rings = 0;
  long peak = 0;
  std::vector<RunCost> our_runs, clip_runs;
  std::vector<double> later_ratios;
  bool ours_whole = true;
  take_turns(
      PAIRS,
      [&] {
        const bool first = our_runs.empty();
        if (first) reset_peak_memory();
        const long before = first ? proc_status_kb("VmRSS:") : 0;
        our_runs.push_back(measure_run([&] { ours = run_ours(g, tool); }));
        if (first) peak = proc_status_kb("VmHWM:") - before;
        ours_whole = ours_whole && ours.result == 1;
      },
      [&] { clip_runs.push_back(measure_run([&] { clip_rings = run_clipper(g.clip, tool); })); });
  if (!ours_whole) return {};
  for (size_t k = FIRST_PAIRS; k < our_runs.size(); ++k)
    later_ratios.push_back(our_runs[k].ms / clip_runs[k].ms);
  const SideFigures first_ours = side_figures(our_runs, 0, FIRST_PAIRS);
  const SideFigures first_clip = side_figures(clip_runs, 0, FIRST_PAIRS);
  const SideFigures later_ours = side_figures(our_runs, FIRST_PAIRS, PAIRS);
  const SideFigures later_clip = side_figures(clip_runs, FIRST_PAIRS, PAIRS);
  const double ratio = median_of(later_ratios);
  std::printf("%s\n"
              "  first %d pairs: ours %.2f ms, %.0f faults; clipper %.2f ms, %.0f faults "
              "(medians)\n"
              "  later %d pairs: ours %.2f ms (worst %.2f), %.0f faults; clipper %.2f ms "
              "(worst %.2f), %.0f faults  ratio %.3f (worst pair %.3f)\n"
              "  rings %d (clipper %d)  pieces %d  peak memory %ld kB\n",
              name, FIRST_PAIRS, first_ours.median_ms, first_ours.median_faults,
              first_clip.median_ms, first_clip.median_faults, PAIRS - FIRST_PAIRS,
              later_ours.median_ms, later_ours.worst_ms, later_ours.median_faults,
              later_clip.median_ms, later_clip.worst_ms, later_clip.median_faults, ratio,
              worst_of(later_ratios), ours.rings, clip_rings, ours.pieces, peak);
  return {true, ratio, later_ours.median_faults};
}

struct PocketCase {
  const char* key;    // the case's argument
  const char* label;  // its name in the verdict
};
constexpr PocketCase CASES[] = {
    {"a", "round islands"}, {"b", "plate"}, {"c", "sign"}, {"d", "tiles"}};

// The pocket of a case and its tool; false (said on stderr) when there is no such case or its
// letters could not be read.
bool case_group(const std::string& key, Group* group, double* tool, const char** name) {
  const BenchShapes plate = plate_shapes(BENCH_FONT_PATH);
  const BenchShapes sign = sign_shapes(BENCH_FONT_PATH);
  if (!plate.error.empty() || !sign.error.empty()) {
    std::fprintf(stderr, "bench_pocket: %s\n", (plate.error + sign.error).c_str());
    return false;
  }
  if (key == "a") {
    *name = "(a) 100 x 60 pocket, 20 round islands, 3 mm";
    *group = round_islands_pocket();
    *tool = 3.0;
  } else if (key == "b") {
    *name = "(b) plate pocket round 41 letters, 3 mm";
    *group = shapes_group(plate, true);
    *tool = 3.0;
  } else if (key == "c") {
    *name = "(c) sign, 1 mm";
    *group = shapes_group(sign, false);
    *tool = 1.0;
  } else if (key == "d") {
    *name = "(d) 120 x 90 pocket, 48 square tiles, 2 mm";
    *group = tiles_pocket();
    *tool = 2.0;
  } else {
    std::fprintf(stderr, "bench_pocket: no case %s (a, b, c or d)\n", key.c_str());
    return false;
  }
  return true;
}

// One case in this process; its exit status says whether ours ran whole.
int run_case_here(const std::string& key) {
  Group group;
  double tool = 0.0;
  const char* name = nullptr;
  if (!case_group(key, &group, &tool, &name)) return BENCH_FAILED;
  return run_case(name, group, tool).ok ? BENCH_MET : BENCH_FAILED;
}

// A digest (64-bit FNV-1a) of our run's records as they are stored, end code included: a change
// meant to leave the engine's output as it was must leave this as it was. The bench's jobs fit
// the buffer; a run that spilled to the working file is not covered.
uint64_t records_digest() {
  uint64_t h = 1469598103934665603ull;
  for (int32_t i = 0; i <= g_toolpath_engine.record_count; ++i) {
    uint8_t bytes[PATH_RECORD_SIZE];
    write_path_record_bytes(g_records[static_cast<size_t>(i)], bytes);
    for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

// One side's first run of a case in this process, which has run neither side before: its CPU
// time and the pages it touched, on one line ("first: MS FAULTS"). The exit status says
// whether ours ran whole.
int run_first_here(const std::string& key, const std::string& side) {
  Group group;
  double tool = 0.0;
  const char* name = nullptr;
  if (!case_group(key, &group, &tool, &name)) return BENCH_FAILED;
  OurRun ours;
  ours.result = 1;
  RunCost cost;
  if (side == "ours") {
    cost = measure_run([&] { ours = run_ours(group, tool); });
  } else {
    cost = measure_run([&] { run_clipper(group.clip, tool); });
  }
  std::printf("first: %.3f %.0f\n", cost.ms, cost.faults);
  if (std::getenv("BENCH_DIGEST") != nullptr && side == "ours") {
    std::printf("digest %d %016llx\n", g_toolpath_engine.record_count,
                static_cast<unsigned long long>(records_digest()));
  }
  return ours.result == 1 ? BENCH_MET : BENCH_FAILED;
}

// This program again in a fresh process with the arguments, its standard output read whole;
// ok when it ran and exited with BENCH_MET.
struct SelfRun {
  bool ok = false;
  std::string text;
};

SelfRun run_self(std::vector<std::string> args) {
  SelfRun r;
  int out[2];
  if (pipe(out) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  args.insert(args.begin(), "/proc/self/exe");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (!started || waitpid(pid, &status, 0) != pid) return r;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == BENCH_MET;
  return r;
}

// The case in a fresh process of this program, so that it meets a heap as a user's first run
// does and rides on no other case's warm memory. Its lines are passed on; the ratio is read from
// them. Not ok when the process could not run or ours failed.
CaseResult run_case_alone(const char* key) {
  CaseResult r;
  const SelfRun run = run_self({"--case", key});
  if (!run.ok) return r;
  const std::string& text = run.text;
  std::fputs(text.c_str(), stdout);
  const size_t at = text.find("  later ");
  int pairs = 0;
  double median = 0.0, worst = 0.0;
  r.ok = at != std::string::npos &&
         std::sscanf(text.c_str() + at, "  later %d pairs: ours %lf ms (worst %lf), %lf faults",
                     &pairs, &median, &worst, &r.later_faults) == 4;
  const size_t ratio_at = text.find(" ratio ", at);
  if (r.ok) r.ratio = std::atof(text.c_str() + ratio_at + 7);
  return r;
}

// The first runs of a case: each side's first run in a process of its own, FIRST_PROCESSES of
// each, the two sides' processes taking turns. A command-line job, each job of a batch and the
// first NC program after the program starts are first runs: the engine meets memory it has
// not touched yet, and every page it first writes is a page fault.
struct FirstRuns {
  bool ok = false;
  RunCost ours, clipper;  // medians
};

FirstRuns run_first_runs(const char* key) {
  std::vector<double> ms[2], faults[2];
  bool ok = true;
  const auto run_side = [&](int side) {
    const SelfRun run = run_self({"--first", key, side == 0 ? "ours" : "clipper"});
    double m = 0.0, f = 0.0;
    const size_t at = run.text.find("first: ");
    if (!run.ok || at == std::string::npos ||
        std::sscanf(run.text.c_str() + at, "first: %lf %lf", &m, &f) != 2) {
      ok = false;
      return;
    }
    ms[side].push_back(m);
    faults[side].push_back(f);
  };
  take_turns(FIRST_PROCESSES, [&] { run_side(0); }, [&] { run_side(1); });
  FirstRuns r;
  r.ok = ok;
  r.ours = {median_of(ms[0]), median_of(faults[0])};
  r.clipper = {median_of(ms[1]), median_of(faults[1])};
  std::printf("  first runs, each in a fresh process (medians of %d): ours %.2f ms, %.0f pages; "
              "clipper %.2f ms, %.0f pages  ratio CPU %.3f, pages %.2f\n",
              FIRST_PROCESSES, r.ours.ms, r.ours.faults, r.clipper.ms, r.clipper.faults,
              r.ours.ms / r.clipper.ms, r.ours.faults / r.clipper.faults);
  return r;
}

}  // namespace

// Usage: bench_pocket [CASE...]: the cases named (a, b, c; all when none), in that order, each
// in a fresh process of its own. `bench_pocket --case CASE` is that process: the case in this one.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--case") return run_case_here(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--first") return run_first_here(argv[2], argv[3]);
  const BenchLoad load = start_bench_load();
  std::vector<std::string> keys(argv + 1, argv + argc);
  if (keys.empty()) {
    for (const PocketCase& c : CASES) keys.emplace_back(c.key);
  }
  bool ran = true, met = true;
  std::string ratios, firsts;
  for (const std::string& key : keys) {
    const PocketCase* c = std::find_if(std::begin(CASES), std::end(CASES),
                                       [&](const PocketCase& p) { return key == p.key; });
    if (c == std::end(CASES)) {
      std::fprintf(stderr, "bench_pocket: no case %s (a, b, c or d)\n", key.c_str());
      return BENCH_FAILED;
    }
    const CaseResult r = run_case_alone(c->key);
    const FirstRuns first = run_first_runs(c->key);
    const double first_cpu = first.ours.ms / first.clipper.ms;
    const double first_pages = first.ours.faults / first.clipper.faults;
    ran = ran && r.ok && first.ok;
    met = met && r.ok && r.ratio <= 1.0 && r.later_faults <= LATER_FAULTS_GOAL && first.ok &&
          first_cpu <= FIRST_CPU_GOAL && first_pages <= FIRST_PAGES_GOAL;
    char figure[96];
    std::snprintf(figure, sizeof figure, "%s%s %.2f (%.0f faults)", ratios.empty() ? "" : ", ",
                  c->label, r.ratio, r.later_faults);
    ratios += figure;
    std::snprintf(figure, sizeof figure, "%s%s CPU %.2f, pages %.2f", firsts.empty() ? "" : ", ",
                  c->label, first_cpu, first_pages);
    firsts += figure;
  }
  std::printf("ours does, the clipper not: arcs kept as arcs, outlines cleaned and checked for "
              "crossings, rings linked into pieces with their moves and records; the clipper "
              "gives rings of flattened polygons only, unlinked\n");
  std::printf("the machine's load: %s\n", bench_load_text(load).c_str());
  return report_verdict(ran, met,
                        "ours at or under the clipper's time on every case (the median ratio of "
                        "the later pairs <= %.1f) and its later runs touching no fresh memory (at "
                        "most %.0f page faults, median), each case alone in a fresh process, %d "
                        "runs of each side; ratio %s. Each side's first run in a fresh process "
                        "of its own (medians of %d): ours at most %.1f times the clipper's CPU "
                        "and %.1f times its fresh pages; %s",
                        1.0, LATER_FAULTS_GOAL, PAIRS, ratios.c_str(), FIRST_PROCESSES,
                        FIRST_CPU_GOAL, FIRST_PAGES_GOAL, firsts.c_str());
}
