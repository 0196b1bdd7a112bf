// The heap in large pages against the C library's plain heap, in one run: every tool as a user
// starts it (its heap asks for large pages in the one process), and with the C library's tunable
// glibc.malloc.hugetlb set to 0 in its environment, which the program leaves as the user chose.
// The tools: brenvik-nc on the plate job (pockets round 41 letters) and on a job of 100,000 items
// (a tenth of them contours), brenvik-import of a DXF file of 20 MB (30,000 entities),
// brenvik-print --drawing of the plate job, brenvik-image turning a 3000 x 2000 picture by 3
// degrees, and the window's start (brenvik-headless closing at once).
// The two sides take turns; each side's median CPU time and wait (process start included) and
// page faults are printed with their ratios (the faults as the system counts them for the
// process, the pages it wrote in for the heap among them). Either way the heap keeps what the
// program frees, and on small pages its growth is written in as it is taken. Goals: every tool
// on the plain heap at most 1.2 times its CPU on large pages; the plate job on the plain heap
// under 150 ms of CPU and touching at most half the pages it touched when this goal was set
// (5,442); on both NC jobs the large pages at most a quarter of the plain heap's page faults; the
// 100,000-item job and the import on the plain heap at most 0.9 and 0.75 of the pages they
// touched before their growing buffers were kept in pieces, and the 100,000-item job at most the
// pages given below (an NC run that holds no copy of every item at once).
// The picture turn and the plate job's print on the plain heap each touch at most the pages
// given below (a picture turned as it is read, a band of its rows at a time, and saved as it is
// turned, neither held whole; a print that makes no band memory it does not read).
// BENCH_LOAD=N runs it beside N busy processes on its own core (bench_load.h); BENCH_TOOLS=WORDS
// runs only the tools whose label or verdict name holds one of the comma-separated words (for a
// run at load that would take too long whole), judging the goals of those alone. Exits 2 when a goal is
// missed: a miss of the fault ratio says the large pages stopped paying (the system gives none,
// or the program no longer asks for them).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_dxf_drawing.h"
#include "bench/bench_goal.h"
#include "bench/bench_load.h"
#include "platform/large_page_heap.h"
#include "tests/support/item_grid_job.h"
#include "tests/support/test_folder.h"

namespace {

constexpr int ITEMS = 100000;
constexpr int TURNS = 5;
constexpr double PLATE_GOAL_MS = 150.0;
constexpr double GOAL_FAULT_RATIO = 0.25;
// The pages the plate job touched on the plain heap when the goal was set, and the share of
// them it may touch. Where they went at 3,492 (one run, pages first written by the end of each
// phase, the heap writing in each stretch it grows by): the program's start and the job 760; the
// first pocket's run its ring path's and records' room reserved at its start 730, the engine's
// arrays 1,070, the offset steps' scratch block 950 (its roughing outlines and the rest of the
// run fitting in the heap's last stretch); nothing after that grew the heap. 3,033 once the ring
// path and records took their room as written, 2,757 once the engine's ring arrays and a small
// outline's records took room near what they fill, 2,711 once the working outline took room for
// the nodes it names and each tool-path item went as soon as its moves were encoded; what is
// left is mostly the tool-path items built from the records (about 9 MB in use then, with the
// heap's 2 MB step).
constexpr double PLATE_PLAIN_PAGES_BEFORE = 5442.0;
constexpr double PLATE_PLAIN_PAGES_SHARE = 0.5;
// The pages the 100,000-item NC job and the DXF import touched on the plain heap while the path
// code's operands and the block exploder's output grew by doubling, and the share of them each
// may touch now that both are kept in pieces.
constexpr double ITEMS_PLAIN_PAGES_BEFORE = 36989.0;
constexpr double ITEMS_PLAIN_PAGES_SHARE = 0.9;
constexpr double IMPORT_PLAIN_PAGES_BEFORE = 30825.0;
constexpr double IMPORT_PLAIN_PAGES_SHARE = 0.75;
// The pages the 100,000-item job may touch on the plain heap now that its direct phase copies one
// item at a time (31,199 while it held a copy of every item at once).
constexpr double ITEMS_PLAIN_PAGES_GOAL = 26000.0;
// A tool on the plain heap takes at most this many times its CPU time on large pages.
constexpr double GOAL_CPU_RATIO = 1.2;
// The pages the picture turn and the plate job's print may touch on the plain heap (15,755 and
// 3,614 when this goal was set; the turn 10,016 while it read the whole picture before turning
// it, 5,610 while it read a band of it at a time and held its turned copy whole, 730 now that
// the copy goes to the file a row at a time as it is made; the print 2,840 while it painted a strip
// of the page's width for each row of bands, 1,737 while it painted a band at a time, 891 now
// that it paints and packs a band 128 rows at a time).
constexpr double PICTURE_PLAIN_PAGES_GOAL = 7000.0;
constexpr double PRINT_PLAIN_PAGES_GOAL = 1200.0;
// The picture the picture tool turns: 3000 x 2000 pixels of 24 bits.
constexpr int PICTURE_WIDTH = 3000;
constexpr int PICTURE_HEIGHT = 2000;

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
  double fault_ratio() const { return ran ? large.faults / plain.faults : 0.0; }
};

JobFigures time_job(const char* label, const std::vector<std::string>& tool) {
  const std::string plain = std::string("GLIBC_TUNABLES=") + LARGE_PAGE_TUNABLE + "=0";
  std::vector<ChildRun> large, plain_runs;
  JobFigures f;
  take_turns(TURNS, [&] { large.push_back(run_child(tool)); },
             [&] { plain_runs.push_back(run_child(tool, plain.c_str())); });
  f = {true, median_child_run(large), median_child_run(plain_runs)};
  if (!f.large.ok || !f.plain.ok) {
    std::fprintf(stderr, "bench_large_pages: %s failed on %s\n", tool[0].c_str(), label);
    return JobFigures{};
  }
  std::printf("%s, medians of %d turns each:\n", label, TURNS);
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

// A picture of soft bands as a 24-bit BMP (rows bottom up, each padded to 4 bytes).
bool write_picture(const std::string& path) {
  const uint32_t row = (PICTURE_WIDTH * 3 + 3) / 4 * 4;
  const uint32_t data = row * PICTURE_HEIGHT;
  std::vector<uint8_t> bytes(54 + data, 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + data);
  put32(10, 54);
  put32(14, 40);
  put32(18, PICTURE_WIDTH);
  put32(22, PICTURE_HEIGHT);
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, data);
  for (int y = 0; y < PICTURE_HEIGHT; ++y) {
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
      uint8_t* p = bytes.data() + 54 + y * row + x * 3;
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>((x + y * 3) / 5);
      p[2] = static_cast<uint8_t>(x ^ y);
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The figures of every tool the bench judges, each under its own name.
struct ToolFigures {
  JobFigures plate, items, import, print, turn, window;
};

// A tool the bench judges, its label, its command line and where its figures go: by name, so
// that the order of the table holds no tool to another's goals.
struct Tool {
  std::string label;
  std::string name;  // in the verdict's list of CPU ratios
  std::vector<std::string> argv;
  JobFigures ToolFigures::*figures;
};

// Whether BENCH_TOOLS (unset: every tool) names a word of the tool's label or of the name the
// verdict gives it ("picture" chooses the picture turn, as the verdict calls it).
bool tool_chosen(const Tool& tool) {
  const char* chosen = std::getenv("BENCH_TOOLS");
  if (chosen == nullptr || *chosen == '\0') return true;
  std::string words = chosen;
  for (size_t at = 0; at <= words.size();) {
    const size_t comma = std::min(words.find(',', at), words.size());
    const std::string word = words.substr(at, comma - at);
    if (!word.empty() && (tool.label.find(word) != std::string::npos ||
                          tool.name.find(word) != std::string::npos))
      return true;
    at = comma + 1;
  }
  return false;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const BenchLoad load = start_bench_load();
  const fs::path folder = fs::temp_directory_path() / "brenvik_bench_large_pages";
  fs::remove_all(folder);
  fs::create_directories(folder / "program");
  fs::create_directories(folder / "window");
  const std::string grid = (folder / "grid.job").string();
  const std::string out = (folder / "out.nc").string();
  const std::string picture = (folder / "picture.bmp").string();
  const std::string drawing = (folder / "drawing.dxf").string();
  const std::string script = (folder / "close.txt").string();
  std::ofstream(script) << "close\n";
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  if (!write_item_grid_job(grid, ITEMS, true) || !write_picture(picture) ||
      !write_bench_dxf_drawing(drawing)) {
    std::fprintf(stderr, "bench_large_pages: the job, the picture or the drawing could not be "
                         "written\n");
    return BENCH_FAILED;
  }
  const std::string dir = BRENVIK_PROGRAM_DIR;
  const std::string plate_job = BENCH_JOB_DIR "/plate-300x200.job";
  const Tool tools[] = {
      {"brenvik-nc, the plate job", "nc plate", {dir + "/brenvik-nc", plate_job, out},
       &ToolFigures::plate},
      {"brenvik-nc, 100000 items (a tenth contours)", "nc 100000 items",
       {dir + "/brenvik-nc", grid, out},
       &ToolFigures::items},
      {"brenvik-import, a DXF file of 30000 entities", "import",
       {dir + "/brenvik-import", drawing, (folder / "imported.job").string()},
       &ToolFigures::import},
      {"brenvik-print --drawing, the plate job", "print",
       {dir + "/brenvik-print", "--drawing", plate_job, (folder / "plate.pdf").string()},
       &ToolFigures::print},
      {"brenvik-image --rotate 3, 3000 x 2000", "picture",
       {dir + "/brenvik-image", "--rotate", "3", picture, (folder / "turned.tif").string()},
       &ToolFigures::turn},
      {"the window's start (brenvik-headless, closed at once)", "window's start",
       {dir + "/brenvik-headless", "--folder", (folder / "program").string(), "--out",
        (folder / "window").string(), script},
       &ToolFigures::window},
  };
  ToolFigures figures;
  bool ran = true, cpu_met = true;
  std::string cpu_ratios;
  for (const Tool& t : tools) {
    char figure[64] = "-";
    if (tool_chosen(t)) {
      JobFigures& f = figures.*t.figures;
      f = time_job(t.label.c_str(), t.argv);
      ran = ran && f.ran;
      const double ratio = f.ran ? f.plain.cpu_ms / f.large.cpu_ms : 0.0;
      cpu_met = cpu_met && f.ran && ratio <= GOAL_CPU_RATIO;
      std::snprintf(figure, sizeof figure, "%.2f", ratio);
    }
    cpu_ratios += (cpu_ratios.empty() ? "" : ", ") + t.name + " " + figure;
  }
  fs::remove_all(folder);
  std::printf("the system's large pages: %s\n", system_large_pages().c_str());
  std::printf("the machine's load: %s\n", bench_load_text(load).c_str());
  const JobFigures& plate = figures.plate;
  const JobFigures& items = figures.items;
  const JobFigures& import = figures.import;
  const JobFigures& print = figures.print;
  const JobFigures& turn = figures.turn;
  const double pages_goal = PLATE_PLAIN_PAGES_BEFORE * PLATE_PLAIN_PAGES_SHARE;
  const double items_pages_goal =
      std::min(ITEMS_PLAIN_PAGES_BEFORE * ITEMS_PLAIN_PAGES_SHARE, ITEMS_PLAIN_PAGES_GOAL);
  const double import_pages_goal = IMPORT_PLAIN_PAGES_BEFORE * IMPORT_PLAIN_PAGES_SHARE;
  if (items.ran)
    std::printf("on the plain heap, 100000 items: %.0f page faults (goal %.0f)\n",
                items.plain.faults, items_pages_goal);
  if (import.ran)
    std::printf("on the plain heap, the import: %.0f page faults (goal %.0f)\n",
                import.plain.faults, import_pages_goal);
  const bool plate_met = !plate.ran || (plate.plain.cpu_ms < PLATE_GOAL_MS &&
                                        plate.plain.faults <= pages_goal &&
                                        plate.fault_ratio() <= GOAL_FAULT_RATIO);
  const bool met = cpu_met && plate_met &&
                   (!items.ran || (items.fault_ratio() <= GOAL_FAULT_RATIO &&
                                   items.plain.faults <= items_pages_goal)) &&
                   (!import.ran || import.plain.faults <= import_pages_goal) &&
                   (!print.ran || print.plain.faults <= PRINT_PLAIN_PAGES_GOAL) &&
                   (!turn.ran || turn.plain.faults <= PICTURE_PLAIN_PAGES_GOAL);
  return report_verdict(ran, met,
                        "every tool on the plain heap at most %.1f times its CPU on large pages "
                        "(%s); the "
                        "plate job on the plain heap under %.0f ms CPU (%.1f ms) and at most %.0f "
                        "page faults (%.0f); large pages at most %.2f of the plain heap's page "
                        "faults (plate %.3f, 100000 items %.3f); on the plain heap the plate's print "
                        "at most %.0f page faults (%.0f), the picture turn at most %.0f (%.0f)",
                        GOAL_CPU_RATIO, cpu_ratios.c_str(), PLATE_GOAL_MS, plate.plain.cpu_ms,
                        pages_goal, plate.plain.faults, GOAL_FAULT_RATIO, plate.fault_ratio(),
                        items.fault_ratio(), PRINT_PLAIN_PAGES_GOAL, print.plain.faults,
                        PICTURE_PLAIN_PAGES_GOAL, turn.plain.faults);
}
