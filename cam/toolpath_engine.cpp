// The tool-path engine's group driver, its record stream and its spill file.
#include "cam/toolpath_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "cam/blade_profile.h"
#include "cam/engine_scratch.h"
#include "cam/next_contour.h"
#include "cam/open_profile.h"
#include "cam/outline_contact.h"
#include "cam/pass_writer.h"
#include "cam/region_index.h"
#include "cam/ring_linking.h"
#include "cam/rings.h"
#include "cam/roughing.h"
#include "cam/toolpath_engine_internal.h"
#include "records/job_settings.h"
#include "nc/cam_host.h"
#include "platform/files.h"
#include "platform/large_page_heap.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "store/record_bytes.h"

ToolpathEngineState g_toolpath_engine;

namespace {

// The engine's progress lines count the run's time in the program's clock ticks.
constexpr uint32_t MS_PER_TICK = PUMP_TIMER_INTERVAL_MS;
constexpr size_t SPILL_STREAM_BUFFER = 64 * 1024;  // bytes the working file's stream gathers
// The most decimals a warning's area is written with: a named area is never smaller than the
// least tolerance's square.
constexpr int AREA_MOST_DECIMALS = 9;

constexpr char TOO_MANY_OUTLINES[] =
    "Too many pockets/islands for one machining group: at most 200 can be machined "
    "together.\nPlease create more machining groups.";

// ---- the run's working arrays ----

// The engine's scratch block a run takes first, by the group's vertex count: a pocket round
// lettering, whose largest phase takes about a kilobyte a vertex, lays out every phase in one
// block, where a block of 1 MB doubled twice and left the tails of the first two unused. A
// pocket of few vertices but hundreds of rings takes more a vertex, and the blocks double for
// it as before. The least is the block every run took before; the most is held low, since on a
// heap that writes its steps in at once the room no phase reaches costs as much as the room
// one does.
constexpr size_t SCRATCH_BYTES_PER_VERTEX = 1280;
constexpr size_t SCRATCH_MOST_FIRST_BLOCK_BYTES = size_t{16} << 20;

void size_scratch_for_group(int32_t vertex_count) {
  const size_t wanted = static_cast<size_t>(std::max(vertex_count, 0)) * SCRATCH_BYTES_PER_VERTEX;
  engine_scratch().size_first_block(
      std::clamp(wanted, SCRATCH_FIRST_BLOCK_BYTES, SCRATCH_MOST_FIRST_BLOCK_BYTES));
}

// The room the ring arrays and the working outline's nodes take at a run's start, for A = the
// group's link count + 2.
struct RingArrayRoom {
  size_t links = 0;
  size_t nodes = 0;
  size_t rings = 0;       // of each ring table
  size_t work_nodes = 0;  // of the working outline's nodes
};

// Where reserved room costs nothing until it is written, the most the rings of a group have
// been known to need. On a heap that writes in each stretch it grows by, that room is written
// whether the rings fill it or not: a pocket round lettering, the fullest of the jobs we
// measure, fills about 5.3 ring links and 8 nodes a group link, half the links' room and
// under two fifths of the nodes'; a sign's letters, round islands and tiles fill less. There
// the arrays take a little more than the lettering fills (a small group the constant), and
// grow as they are written past it. Room short of what the rings fill, or growth from nothing,
// costs more pages than that: each doubling takes a fresh block above the last and leaves the
// last as a hole, and the tool paths made from the records later find none of them large
// enough. The ring tables hold a few hundred entries at most, a tenth of their old room: they
// grow as written. The working outline holds the group's nodes up to the last its links name,
// at most a node and a centre a link, where four a link were reserved: there it takes the room
// its first outline writes, and grows as a later one writes past it.
RingArrayRoom ring_array_room(size_t a) {
  if (!heap_writes_growth_in()) return {10 * a + 2000, 20 * a + 4000, 2000, 4 * a + 100};
  return {6 * a + 500, 9 * a + 1000, 0, 0};
}

// Sizes the arrays of the run from L, the group's link count. False when memory ran out.
bool alloc_engine_arrays(int32_t link_count) {
  ToolpathEngineState& g = g_toolpath_engine;
  const size_t a = static_cast<size_t>(link_count) + 2;
  g.group_link_count = static_cast<int32_t>(a);
  const RingArrayRoom room = ring_array_room(a);
  try {
    g.work_links.reserve(a + 100);
    g.work_nodes.reserve(room.work_nodes);
    g.ring_links.reserve(room.links);
    g.ring_nodes.reserve(room.nodes);
    g.boundary_rings.reserve(room.rings);
    g.island_rings.reserve(room.rings);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void empty_wall_grid(ToolpathEngineState::WallGrid* grid) {
  empty_keeping_room(&grid->cell_first);
  empty_keeping_room(&grid->members);
  empty_keeping_room(&grid->seen);
  grid->built = false;
  grid->links = nullptr;
  grid->nodes = nullptr;
  grid->link_count = 0;
  grid->query = 0;
}

// Empties the run's arrays at its end, keeping their room for the next run.
void empty_engine_arrays() {
  ToolpathEngineState& g = g_toolpath_engine;
  empty_keeping_room(&g.cleaned.links);
  empty_keeping_room(&g.cleaned.nodes);
  empty_keeping_room(&g.cleaned.firsts);
  empty_keeping_room(&g.cleaned.lasts);
  empty_keeping_room(&g.work_links);
  empty_keeping_room(&g.work_nodes);
  empty_wall_grid(&g.wall_grid);
  empty_keeping_room(&g.ring_links);
  empty_keeping_room(&g.ring_nodes);
  empty_keeping_room(&g.boundary_rings);
  empty_keeping_room(&g.island_rings);
  empty_keeping_room(&g.tool_centre_loops.first);
  empty_keeping_room(&g.tool_centre_loops.last);
  g.tool_centre_loops.link_count = 0;
  empty_keeping_room(&g.ring_path);
  g.ring_path_count = 0;
  empty_roughing_outlines();
}

}  // namespace

void release_engine_room() {
  ToolpathEngineState& g = g_toolpath_engine;
  g.cleaned = ContourNetwork{};
  release_room(&g.work_links);
  release_room(&g.work_nodes);
  g.wall_grid = ToolpathEngineState::WallGrid{};
  release_room(&g.ring_links);
  release_room(&g.ring_nodes);
  release_room(&g.boundary_rings);
  release_room(&g.island_rings);
  g.tool_centre_loops = ToolpathEngineState::ToolCentreLoops{};
  release_room(&g.ring_path);
  g.ring_path_count = 0;
  release_room(&g.wall_points);
  g.wall_point_next = 0;
  g.coverage = CoverageOutlines{};
  engine_scratch().release();
}

namespace {

// Moves the arrays of `from` (with their room) into `to`, whose arrays are empty.
void move_engine_arrays(ToolpathEngineState* from, ToolpathEngineState* to) {
  to->cleaned = std::move(from->cleaned);
  to->work_links = std::move(from->work_links);
  to->work_nodes = std::move(from->work_nodes);
  to->ring_links = std::move(from->ring_links);
  to->ring_nodes = std::move(from->ring_nodes);
  to->boundary_rings = std::move(from->boundary_rings);
  to->island_rings = std::move(from->island_rings);
  to->tool_centre_loops = std::move(from->tool_centre_loops);
  to->ring_path = std::move(from->ring_path);
  to->wall_grid = std::move(from->wall_grid);
  to->wall_points = std::move(from->wall_points);
  to->coverage = std::move(from->coverage);
  to->unreached_areas = std::move(from->unreached_areas);
  to->uncut_outlines = std::move(from->uncut_outlines);
  to->islands_cut_around = std::move(from->islands_cut_around);
}

// ---- nesting ----

// The boxes of the cleaned outlines, so that most pairs need no containment test.
struct OutlineBoxes {
  std::vector<LoopBox> nodes;  // of each outline's nodes
  std::vector<LoopBox> reach;  // of each outline's bounding circles
};

OutlineBoxes outline_boxes(int32_t count) {
  const ContourNetwork& c = g_toolpath_engine.cleaned;
  OutlineBoxes b;
  for (int32_t i = 0; i < count; ++i) {
    b.nodes.push_back(loop_node_box(c.links.data(), c.nodes.data(), c.firsts[i], c.lasts[i]));
    b.reach.push_back(loop_reach_box(c.links.data(), c.nodes.data(), c.firsts[i], c.lasts[i]));
  }
  return b;
}

// contour_inside of outline i in outline j (running in `direction`); 0 at once when i's nodes
// do not even lie within j's reach.
int32_t outline_inside(const OutlineBoxes& boxes, int32_t i, int32_t j, int32_t direction) {
  if (!box_may_hold(boxes.reach[j], boxes.nodes[i])) return 0;
  const ContourNetwork& c = g_toolpath_engine.cleaned;
  return contour_inside(c.links.data(), c.nodes.data(), c.firsts[i], c.lasts[i], c.firsts[j],
                        c.lasts[j], direction);
}

// How many other outlines enclose each outline; false when a test could not decide.
bool nesting_depths(int32_t count, const OutlineBoxes& boxes, std::vector<int32_t>* depth) {
  depth->assign(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j < count; ++j) {
      if (i == j) continue;
      const int32_t r = outline_inside(boxes, i, j, CONTOUR_CLOCKWISE);
      if (r == -1) return false;
      if (r == 1) ++(*depth)[i];
    }
  }
  return true;
}

// A region inside a text island (the counter of a letter standing in a pocket) carries
// island settings; it is cleared with the settings of the pocket around it.
void inherit_pocket_settings(int32_t count, const std::vector<int32_t>& depth,
                             const OutlineBoxes& boxes, ContourSettings* settings) {
  for (int32_t i = 0; i < count; ++i) {
    if (depth[i] == 0 || depth[i] % 2 != 0) continue;
    if (settings[i].text_char < 1 || settings[i].finish_rings != 0 || settings[i].rough_rings != 0) {
      continue;
    }
    for (int32_t j = 0; j < count; ++j) {
      if (j == i || depth[j] != depth[i] - 2) continue;
      if (outline_inside(boxes, i, j, CONTOUR_CLOCKWISE) == 1) settings[i] = settings[j];
    }
  }
}

// Cuts one outline: its rings, then its passes. True when it produced a path.
bool cut_outline(int32_t start, int32_t end, std::vector<int32_t> island_start,
                 std::vector<int32_t> island_end, const ContourSettings& settings,
                 PathRecordBuffer* records) {
  ToolpathEngineState& g = g_toolpath_engine;
  const ContourNetwork& c = g.cleaned;
  // The linking may write the passes as it makes the ring path (start_streamed_passes).
  g.streamed.records = records;
  g.streamed.settings = settings;
  g.streamed.written = false;
  const int32_t made = run_pocket_rings(c.links.data(), c.nodes.data(), start, end,
                                        island_start.data(), island_end.data(),
                                        static_cast<int32_t>(island_start.size()), settings);
  if (made != 1) drop_streamed_passes();
  g.streamed.records = nullptr;
  if (made != 1) return false;
  write_passes(records, settings);
  return true;
}

// The outer boundary i with its islands. Returns true when it produced a path.
bool cut_boundary(int32_t i, int32_t count, const std::vector<int32_t>& depth,
                  const OutlineBoxes& boxes, const ContourSettings& settings,
                  PathRecordBuffer* records) {
  ToolpathEngineState& g = g_toolpath_engine;
  ContourNetwork& c = g.cleaned;
  reverse_contour(c.links.data(), c.firsts[i], c.lasts[i]);
  std::vector<int32_t> island_start, island_end, islands;
  for (int32_t j = 0; j < count; ++j) {
    if (depth[j] != depth[i] + 1) continue;
    if (outline_inside(boxes, j, i, CONTOUR_COUNTER_CLOCKWISE) == 1) {
      island_start.push_back(c.firsts[j]);
      island_end.push_back(c.lasts[j]);
      islands.push_back(j);
    }
  }
  g.retry_count = 0;
  ContourSettings copy = settings;
  if (normalise_ring_settings(&copy) != 1) return false;
  // A letter contoured inside is one region with its counters: their rings are trimmed against
  // each other where the stroke is narrower than they reach.
  if (copy.text_char == 0 || !rings_mean_contour(copy.rough_rings) || copy.rough_rings > 0) {
    const bool made = cut_outline(c.firsts[i], c.lasts[i], island_start, island_end, copy, records);
    if (made) g.islands_cut_around.insert(g.islands_cut_around.end(), islands.begin(), islands.end());
    return made;
  }
  // A contour of a text character: the letter's outline alone, then each counter on its own,
  // contoured from the other side.
  bool made = cut_outline(c.firsts[i], c.lasts[i], {}, {}, copy, records);
  copy.rough_rings = -copy.rough_rings;
  copy.finish_rings = -copy.finish_rings;
  for (size_t k = 0; k < island_start.size() && !g.abort; ++k) {
    g.retry_count = 0;
    if (cut_outline(island_start[k], island_end[k], {}, {}, copy, records)) made = true;
  }
  return made;
}

// Tells the user which cuts are missing when the outlines of the group were left out for a
// reason that has no message of its own.
void report_missing_cuts(int32_t status_before, int32_t group_order) {
  const int32_t fresh = g_contour_kernel.EngineStatus & ~status_before & ENGINE_STATUS_MISSING_CUTS;
  if (fresh == 0) return;
  std::string text = "Warning: cuts are missing from machining group " +
                     std::to_string(group_order >> 16) + ":";
  if (fresh & ENGINE_STATUS_INSIDE_UNDECIDED) {
    text += "\nIt could not be decided which outlines lie inside which.";
  }
  if (fresh & ENGINE_STATUS_NOT_CHAINED) text += "\nAn outline is not a closed chain.";
  if (fresh & ENGINE_STATUS_BAD_WIDTH) text += "\nAn outline has a tool whose cutting width is 0.";
  if (fresh & ENGINE_STATUS_BAD_STEPOVER) {
    text += "\nAn outline has a stepover that is not between 0 and 100 percent.";
  }
  if (fresh & ENGINE_STATUS_NOT_LINKED) {
    text += "\nThe rings of an outline could not be joined into one tool path.";
  }
  if (fresh & ENGINE_STATUS_ROUNDING) {
    const ToolpathEngineState& g = g_toolpath_engine;
    text += "\nThe offsets of an outline did not close into loops";
    if (g.lost_known) {
      char at[80];
      std::snprintf(at, sizeof at, " near X %.4f Y %.4f", g.lost_x, g.lost_y);
      text += at;
    }
    text += ", not even with a slightly narrower tool.";
  }
  text += "\nCheck the tool path: those outlines are not cut.";
  engine_text_box(text.c_str());
  g_toolpath_engine.missing_cuts_reported = true;
}

// Names the areas of the group's pockets that their tools cannot reach, each with its size and
// place: the program is made all the same (the user may mean it), but not without a word.
void report_unreached_areas(int32_t group_order) {
  const std::vector<UnreachedArea>& areas = g_toolpath_engine.unreached_areas;
  if (areas.empty() || g_toolpath_engine.abort) return;
  const bool inch = g_job_settings.units == JOB_UNITS_INCH;
  std::string text = "Warning: the tool cannot reach " + std::to_string(areas.size()) +
                     (areas.size() == 1 ? " area" : " areas") + " of machining group " +
                     std::to_string(group_order >> 16) + ", left standing:";
  for (const UnreachedArea& a : areas) {
    // The unit's usual decimals, and more where those would show a named area as 0.
    int decimals = inch ? 4 : 1;
    while (decimals < AREA_MOST_DECIMALS && a.area < 0.5 * std::pow(10.0, -decimals)) ++decimals;
    char line[128];
    std::snprintf(line, sizeof line, "\nabout %.*f sq %s around X %.4f Y %.4f", decimals, a.area,
                  inch ? "in" : "mm", a.x, a.y);
    text += line;
  }
  text += areas.size() == 1 ? "\nA narrower tool would reach it." : "\nA narrower tool would reach them.";
  engine_text_box(text.c_str());
}

// The run once its arrays are sized: cleaning, nesting, then each outer boundary with its
// islands. True when any outline produced a path.
bool machine_closed_group(const ContourLink* links, const ContourNode* nodes,
                          int32_t* contour_start, int32_t* contour_end, int32_t count,
                          ContourSettings* settings, PathRecordBuffer* records) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (build_contour_network(links, nodes, contour_start, contour_end, count, &g.cleaned,
                            CONTOUR_CLOCKWISE, 1) == 0) {
    return false;
  }
  for (int32_t k = 0; k < count; ++k) {
    contour_start[k] = g.cleaned.firsts[k];
    contour_end[k] = g.cleaned.lasts[k];
  }
  if (g_contour_kernel.contour_run_mode != 0) {
    const int32_t r = run_blade_profile(records, g.cleaned.links.data(), g.cleaned.nodes.data(),
                                        contour_start[0], contour_end[0], settings[0]);
    if (r != 1 && !g.abort) g.uncut_outlines.push_back(0);
    return r == 1;
  }
  OutlineContact contact;
  if (find_outline_contact(g.cleaned, count, settings, &contact)) {
    g_contour_kernel.EngineStatus |= ENGINE_STATUS_SELF_CROSSING;
    g_contour_kernel.ProblemPoint = {static_cast<float>(contact.x), static_cast<float>(contact.y)};
    g.met_outline = contact.first;
    g.met_other_outline = contact.second;
    return false;
  }
  const OutlineBoxes boxes = outline_boxes(count);
  std::vector<int32_t> depth;
  if (!nesting_depths(count, boxes, &depth)) return false;
  inherit_pocket_settings(count, depth, boxes, settings);
  bool made = false;
  for (int32_t i = 0; i < count && !g.abort; ++i) {
    if (depth[i] % 2 != 0) continue;
    // An island with no pocket around it in this group (a shared island of another group's
    // pocket, or one standing inside another island) has nothing to clear.
    if (outline_is_island(settings[i])) continue;
    if (cut_boundary(i, count, depth, boxes, settings[i], records)) {
      made = true;
    } else if (!g.abort) {
      g.uncut_outlines.push_back(i);
    }
  }
  return made;
}

// The open outlines cut on one side are cut one by one; the closed outlines of the group
// then go on together. True when any outline produced a path.
bool machine_group(const ContourLink* links, const ContourNode* nodes, int32_t* contour_start,
                   int32_t* contour_end, int32_t count, ContourSettings* settings,
                   PathRecordBuffer* records) {
  ToolpathEngineState& g = g_toolpath_engine;
  std::vector<int32_t> closed_start, closed_end, closed_index;
  std::vector<ContourSettings> closed_settings;
  bool made = false;
  for (int32_t k = 0; k < count && !g.abort; ++k) {
    if (settings[k].profile_mode != PROFILE_ONE_SIDED) {
      closed_start.push_back(contour_start[k]);
      closed_end.push_back(contour_end[k]);
      closed_settings.push_back(settings[k]);
      closed_index.push_back(k);
      continue;
    }
    if (run_open_profile(records, links, nodes, contour_start[k], contour_end[k], settings[k]) == 1) {
      made = true;
    } else if (!g.abort) {
      g.uncut_outlines.push_back(k);
    }
  }
  if (closed_start.empty() || g.abort) return made;
  if (closed_start.size() == static_cast<size_t>(count)) {
    return machine_closed_group(links, nodes, contour_start, contour_end, count, settings, records);
  }
  const size_t before = g.uncut_outlines.size();
  const size_t islands_before = g.islands_cut_around.size();
  const bool closed = machine_closed_group(links, nodes, closed_start.data(), closed_end.data(),
                                           static_cast<int32_t>(closed_start.size()),
                                           closed_settings.data(), records);
  for (size_t u = before; u < g.uncut_outlines.size(); ++u)
    g.uncut_outlines[u] = closed_index[static_cast<size_t>(g.uncut_outlines[u])];
  for (size_t u = islands_before; u < g.islands_cut_around.size(); ++u)
    g.islands_cut_around[u] = closed_index[static_cast<size_t>(g.islands_cut_around[u])];
  if (g.met_outline >= 0) {
    g.met_outline = closed_index[static_cast<size_t>(g.met_outline)];
    g.met_other_outline = closed_index[static_cast<size_t>(g.met_other_outline)];
  }
  return made || closed;
}

// The stream would have a hole: the run stops rather than machine half a pocket. The
// message is shown once, and kept for the driver's report of why nothing was made.
void stop_for_spill_failure() {
  ToolpathEngineState& g = g_toolpath_engine;
  if (!g.abort) {
    g.spill_error = "The tool path could not be written to the run's working file (" +
                    g.spill_error + "): the run stops and no NC program is made.";
    engine_text_box(g.spill_error.c_str());
  }
  g.abort = true;
}

bool write_spill_records(const PathRecord* records, int32_t count) {
  ToolpathEngineState& g = g_toolpath_engine;
  // Packed a block at a time: one stream call per record cost more than the packing.
  constexpr int32_t RECORDS_PER_BLOCK = 512;
  uint8_t bytes[RECORDS_PER_BLOCK * PATH_RECORD_SIZE];
  for (int32_t k = 0; k < count; k += RECORDS_PER_BLOCK) {
    const int32_t n = std::min(RECORDS_PER_BLOCK, count - k);
    for (int32_t j = 0; j < n; ++j)
      write_path_record_bytes(records[k + j], bytes + static_cast<size_t>(j) * PATH_RECORD_SIZE);
    const size_t size = static_cast<size_t>(n) * PATH_RECORD_SIZE;
    if (std::fwrite(bytes, 1, size, g.spill_file) != size) return false;
  }
  return true;
}

}  // namespace

// ---- talking to the user ----

namespace {

// The line of `format` with its one number, when the pace lets a line show at `now_ms`.
void show_engine_progress(const char* format, uint32_t now_ms, int number) {
  if (!g_toolpath_engine.progress.due(now_ms)) return;
  host_pump_messages();
  char line[64];
  std::snprintf(line, sizeof line, format, number);
  host_show_progress(line);
}

}  // namespace

void engine_progress(const char* format) {
  const uint32_t now = clock_now_ms();
  show_engine_progress(format, now,
                       static_cast<int>((now - g_toolpath_engine.run_start_ms) / MS_PER_TICK));
}

void engine_progress_count(const char* format, int32_t count) {
  show_engine_progress(format, clock_now_ms(), static_cast<int>(count));
}

bool engine_escape_pressed() {
  host_pump_messages();
  if (!host_escape_pressed()) return false;
  g_toolpath_engine.abort = true;
  return true;
}

void engine_message_box(const char* text) { host_show_message(text); }

void engine_text_box(const char* text) { host_show_message(text); }

void start_engine_clock() {
  // The lines stay at most one per interval across the runs of one job: a job of many items
  // starts a run per item, and a line for each would draw the box thousands of times.
  g_toolpath_engine.run_start_ms = clock_now_ms();
}

// ---- records ----

void write_path_record_bytes(const PathRecord& record, uint8_t out[PATH_RECORD_SIZE]) {
  put_i32_le(out + 0, record.code);
  put_f64_le(out + 4, record.x);
  put_f64_le(out + 12, record.y);
  put_f64_le(out + 20, record.z);
  put_f64_le(out + 28, record.value);
  put_i32_le(out + 36, record.flag);
}

void read_path_record_bytes(const uint8_t in[PATH_RECORD_SIZE], PathRecord* record) {
  record->code = get_i32_le(in + 0);
  record->x = get_f64_le(in + 4);
  record->y = get_f64_le(in + 12);
  record->z = get_f64_le(in + 20);
  record->value = get_f64_le(in + 28);
  record->flag = get_i32_le(in + 36);
}

void append_path_record(PathRecordBuffer* records, const PathRecord& record) {
  ToolpathEngineState& g = g_toolpath_engine;
  const size_t at = static_cast<size_t>(g.record_count++);
  const size_t most = static_cast<size_t>(PATH_BUFFER_ALLOCATED);
  if (records->capacity() < most) {
    // The buffer's full allocation (a few records beyond its capacity for the end code) is
    // reserved, not initialised: a run writes, and so touches, only the room its records
    // fill. On a heap that writes its growth in, the buffer grows as written instead, from
    // the room its outline took (take_record_room), never past its full allocation.
    if (!heap_writes_growth_in()) {
      records->reserve(most);
    } else if (at >= records->capacity()) {
      records->reserve(std::max(at + 1, std::min(2 * records->capacity() + 16, most)));
    }
  }
  if (at < records->size()) {
    (*records)[at] = record;
  } else {
    records->resize(at);
    records->push_back(record);
  }
}

void take_record_room(PathRecordBuffer* records, size_t expected) {
  const size_t most = static_cast<size_t>(PATH_BUFFER_ALLOCATED);
  if (records->capacity() >= most) return;
  if (heap_writes_growth_in()) {
    // An outline that writes few records takes room for them and grows past it as written: the
    // buffer's whole room, written in at once, was mostly unwritten there, and it came where
    // the tool paths of the groups before had left no hole that size, so the heap grew by it.
    const size_t wanted = static_cast<size_t>(g_toolpath_engine.record_count) + expected;
    if (wanted <= most / 2) {
      records->reserve(wanted);
      return;
    }
  }
  // On a heap that keeps what is freed at its top, the block's pages stay with the program and
  // the next run takes them again; on one that gives large blocks back to the system, the next
  // run would take a fresh block, so there the block stays with the engine.
  ScratchArena& scratch = engine_scratch();
  if (heap_writes_growth_in() && scratch.pieces_out() == 0) {
    scratch.release();
    scratch.size_first_block(SCRATCH_FIRST_BLOCK_BYTES);
  }
  records->reserve(most);
}

void end_path_records(PathRecordBuffer* records) {
  PathRecord end;
  end.code = PATH_END;
  append_path_record(records, end);
  --g_toolpath_engine.record_count;
}

void make_room_for_path_records(PathRecordBuffer* records) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (g.record_count + PATH_BUFFER_ROOM <= PATH_BUFFER_CAPACITY) return;
  if (!spill_path_records(records->data(), g.record_count)) stop_for_spill_failure();
  g.spill_flag = true;
  g.record_count = 0;
}

std::string path_spill_file_path() { return run_file_path(PATH_SPILL_FILE_NAME); }

void delete_spill_file() {
  ToolpathEngineState& g = g_toolpath_engine;
  if (!g.spill_file_made) return;
  file_delete(path_spill_file_path());
  g.spill_file_made = false;
}

bool spill_path_records(const PathRecord* records, int32_t count) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (count <= 0) {
    if (g.spill_file == nullptr) return true;
    const bool closed = std::fclose(g.spill_file) == 0;
    g.spill_file = nullptr;
    if (!closed) g.spill_error = "the temporary tool-path file could not be closed";
    return closed;
  }
  if (g.spill_file == nullptr) {
    const std::string path = path_spill_file_path();
    if (path.empty()) {
      g.spill_error = "no private folder for the run's working files could be made in " +
                      temp_folder();
      return false;
    }
    g.spill_file = open_work_file(path);
    if (g.spill_file == nullptr) {
      g.spill_error = "the temporary tool-path file could not be created";
      return false;
    }
    g.spill_file_made = true;
    // Megabytes go through it: in large writes, not one system call per few kilobytes.
    g.spill_buffer.resize(SPILL_STREAM_BUFFER);
    std::setvbuf(g.spill_file, g.spill_buffer.data(), _IOFBF, g.spill_buffer.size());
  }
  if (!write_spill_records(records, count)) {
    g.spill_error = "the temporary tool-path file could not be written";
    return false;
  }
  g.spilled_record_count += count;
  return true;
}

void append_ring_path_record(const RingPathRecord& record) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (g.ring_path.size() <= static_cast<size_t>(g.ring_path_count)) {
    g.ring_path.resize(std::max<size_t>(g.ring_path.size() * 2, g.ring_path_count + 16));
  }
  g.ring_path[g.ring_path_count++] = record;
}

// ---- the group driver ----

int32_t count_group_links(const ContourLink* links, const int32_t* contour_start,
                          const int32_t* contour_end, int32_t contour_count,
                          int32_t* point_count, int32_t* max_node) {
  int32_t total = 0;
  *point_count = 0;
  *max_node = -1;
  for (int32_t c = 0; c < contour_count; ++c) {
    total += contour_end[c] - contour_start[c] + 1;
    if (links[contour_start[c]].kind == SEGMENT_CIRCLE) ++total;
    for (int32_t k = contour_start[c]; k <= contour_end[c]; ++k) {
      const ContourLink& l = links[k];
      if (l.kind == SEGMENT_CIRCLE) {
        ++*point_count;
        *max_node = std::max(*max_node, l.centre_node);
        continue;
      }
      *max_node = std::max({*max_node, l.start_node, l.end_node});
      if (l.kind == SEGMENT_ARC) *max_node = std::max(*max_node, l.centre_node);
    }
  }
  return total;
}

int32_t run_machining_group(const ContourLink* links, const ContourNode* nodes,
                            int32_t* contour_start, int32_t* contour_end, int32_t contour_count,
                            ContourSettings* settings, PathRecordBuffer* records) {
  ToolpathEngineState& g = g_toolpath_engine;
  g.abort = false;
  g.record_count = 0;
  // Nothing a run stopped by a throw left of an outline's streamed passes is this run's.
  g.streamed = ToolpathEngineState::StreamedPasses{};
  g.uncut_outlines.clear();
  g.islands_cut_around.clear();
  g.met_outline = g.met_other_outline = -1;
  g.group_refused = false;
  g.missing_cuts_reported = false;
  g.unclosed_known = false;
  g.lost_known = false;
  g.unreached_areas.clear();
  // A spill file left by a run that never had its records read back (it failed before) is not
  // this run's: the collector would take its records for ours.
  if (g.spill_file == nullptr) {
    delete_spill_file();
    g.spilled_record_count = 0;
  }
  if (contour_count > ENGINE_MAX_OUTLINES) {
    engine_text_box(TOO_MANY_OUTLINES);
    g.group_refused = true;
    return 0;
  }
  if (contour_count <= 0) return 0;
  const int32_t status_before = g_contour_kernel.EngineStatus;
  // The ring path and the records have their room reserved, not initialised, and kept from run
  // to run, since the contour phase runs the engine once per letter: a run faults in only the
  // memory it writes. Not on a heap that writes in each stretch it grows by: there the room
  // lay written under the rings' arrays and scratch block, used or not, and made the run's
  // peak (a pocket round lettering used half its ring path's room, and its records' room was
  // written before the rings that fill it were made). There the ring path grows as the linking
  // writes it and the records take their room at the first passes (take_record_room).
  g.ring_path.clear();
  if (!heap_writes_growth_in()) {
    try {
      g.ring_path.reserve(PATH_BUFFER_ALLOCATED);
      records->reserve(PATH_BUFFER_ALLOCATED);
    } catch (const std::bad_alloc&) {
      empty_engine_arrays();
      return 0;
    }
  }
  // No flags are cleared: the ring path starts empty, and every record the run hands back is
  // written whole by append_path_record. A pass over the whole buffer would cost more than a
  // small item's run, and the contour phase runs the engine once per item.
  g.ring_path_count = 0;
  int32_t points = 0, max_node = 0;
  int32_t l = count_group_links(links, contour_start, contour_end, contour_count, &points,
                                &max_node);
  // Only a blade group is worked in the kernel's profile modes; a one-sided open outline
  // sets the mode itself while its line is cleaned.
  const int32_t mode = settings[0].profile_mode;
  g_contour_kernel.contour_run_mode = mode == PROFILE_ONE_SIDED ? 0 : mode;
  // An open outline is worked as a there-and-back loop of twice its links.
  for (int32_t k = 0; k < contour_count; ++k) {
    if (settings[k].profile_mode == PROFILE_ONE_SIDED) {
      l += contour_end[k] - contour_start[k] + 1;
    }
  }
  if (settings[0].profile_mode == CONTOUR_RUN_OPEN_PATH) l *= 2;
  // The kernel's own faults ("Too many links in curve") reach the user like the engine's.
  void (*kernel_message)(const char*) = g_contour_kernel.show_message;
  if (kernel_message == nullptr) g_contour_kernel.show_message = host_show_message;
  bool made = false;
  size_scratch_for_group(l);
  if (!alloc_engine_arrays(l)) {
    engine_message_box("Out of memory");
  } else {
    try {
      made = machine_group(links, nodes, contour_start, contour_end, contour_count, settings,
                           records);
    } catch (const std::bad_alloc&) {
      engine_message_box("Out of memory");
      made = false;
    }
  }
  empty_engine_arrays();
  g_contour_kernel.contour_run_mode = 0;
  g_contour_kernel.show_message = kernel_message;
  if (g.spill_flag) {
    if (!spill_path_records(records->data(), g.record_count) || !spill_path_records(nullptr, 0))
      stop_for_spill_failure();
    g.spill_flag = false;
  }
  report_missing_cuts(status_before, settings[0].group_order);
  report_unreached_areas(settings[0].group_order);
  return made ? 1 : 0;
}

void reset_toolpath_engine() {
  ToolpathEngineState& g = g_toolpath_engine;
  if (g.spill_file != nullptr) std::fclose(g.spill_file);
  g.spill_file = nullptr;
  delete_spill_file();
  // The arrays keep their room (empty_keeping_room); every other field is put back.
  ToolpathEngineState fresh;
  move_engine_arrays(&g, &fresh);
  g = std::move(fresh);
  empty_engine_arrays();
  empty_keeping_room(&g.wall_points);
  empty_keeping_room(&g.unreached_areas);
  empty_keeping_room(&g.uncut_outlines);
  empty_keeping_room(&g.islands_cut_around);
}

// ---- the engine's scratch block ----
namespace {

constexpr size_t FINE_CLASS_STEP = 16;    // bytes between the classes up to FINE_CLASS_TOP
constexpr size_t FINE_CLASS_TOP = 1024;
constexpr int FINE_CLASS_SHIFT = 10;       // FINE_CLASS_TOP = 1 << FINE_CLASS_SHIFT
constexpr int CLASSES_PER_DOUBLING = 4;

// The size class of a small request (1 .. 64 KiB): its index and its size. Classes 1..64 are
// 16 bytes apart; above 1 KiB each doubling has four classes, a quarter of its lower end apart,
// so that a piece wastes at most a fifth of its size.
int size_class(size_t bytes, size_t* size) {
  if (bytes <= FINE_CLASS_TOP) {
    const size_t steps = std::max<size_t>(1, (bytes + FINE_CLASS_STEP - 1) / FINE_CLASS_STEP);
    *size = steps * FINE_CLASS_STEP;
    return static_cast<int>(steps);
  }
  int k = FINE_CLASS_SHIFT;  // 2^k < bytes <= 2^(k + 1)
  while ((size_t{2} << k) < bytes) ++k;
  const size_t step = (size_t{1} << k) / CLASSES_PER_DOUBLING;
  const size_t quarters = (bytes + step - 1) / step;  // 5 .. 8
  *size = quarters * step;
  return static_cast<int>(FINE_CLASS_TOP / FINE_CLASS_STEP) +
         (k - FINE_CLASS_SHIFT) * CLASSES_PER_DOUBLING +
         static_cast<int>(quarters) - CLASSES_PER_DOUBLING;
}

}  // namespace

ScratchArena& engine_scratch() {
  static ScratchArena* const arena = new ScratchArena;
  return *arena;
}

void* ScratchArena::take(size_t bytes) {
  void* piece = nullptr;
  if (bytes < LARGE_PIECE) {
    size_t size = 0;
    const int c = size_class(bytes, &size);
    if (waiting_[c] != nullptr) {
      FreePiece* p = waiting_[c];
      waiting_[c] = p->next;
      piece = p;
    } else {
      piece = take_from_blocks(size);
    }
  } else {
    if (bytes > SIZE_MAX - PAGE) throw std::bad_alloc();
    const size_t size = (bytes + PAGE - 1) / PAGE * PAGE;
    auto best = waiting_large_.end();
    for (auto it = waiting_large_.begin(); it != waiting_large_.end(); ++it) {
      if (it->size >= size && (best == waiting_large_.end() || it->size < best->size)) best = it;
    }
    if (best != waiting_large_.end()) {
      piece = best->at;
      waiting_large_.erase(best);
    } else {
      piece = take_from_blocks(size);
    }
  }
  ++pieces_out_;
  return piece;
}

void* ScratchArena::take_from_blocks(size_t size) {
  while (block_at_ < blocks_.size() && blocks_[block_at_].size - used_ < size) {
    ++block_at_;
    used_ = 0;
  }
  if (block_at_ == blocks_.size()) {
    // Each later block at least doubles the last, so the blocks come to about what the largest
    // phase needs and no more.
    Block b;
    b.size = std::max(blocks_.empty() ? first_block_bytes_ : 2 * blocks_.back().size, size);
    b.base = static_cast<std::byte*>(::operator new(b.size));
    blocks_.push_back(b);
    used_ = 0;
  }
  std::byte* piece = blocks_[block_at_].base + used_;
  used_ += size;
  phase_bytes_ += size;
  return piece;
}

void ScratchArena::give_back(void* piece, size_t bytes) {
  if (piece == nullptr) return;
  size_t size = 0;
  const int c = bytes < LARGE_PIECE ? size_class(bytes, &size) : -1;
  // The piece keeps the size take gave it (a large one its request rounded to whole pages).
  if (c < 0) size = (bytes + PAGE - 1) / PAGE * PAGE;
  if (!take_back_top(static_cast<std::byte*>(piece), size)) {
    if (c >= 0) {
      FreePiece* p = static_cast<FreePiece*>(piece);
      p->next = waiting_[c];
      waiting_[c] = p;
    } else {
      waiting_large_.push_back({static_cast<std::byte*>(piece), size});
    }
  }
  if (--pieces_out_ != 0) return;
  // One huge job does not leave the program holding its memory (as the engine's arrays).
  if (phase_bytes_ > ENGINE_KEPT_ROOM_BYTES) release();
  else start_again();
}

bool ScratchArena::take_back_top(std::byte* piece, size_t size) {
  if (block_at_ >= blocks_.size() || blocks_[block_at_].base + used_ != piece + size) return false;
  used_ -= size;
  return true;
}

void ScratchArena::start_again() {
  std::fill(std::begin(waiting_), std::end(waiting_), nullptr);
  waiting_large_.clear();
  block_at_ = 0;
  used_ = 0;
  phase_bytes_ = 0;
}

void ScratchArena::release() {
  if (pieces_out_ != 0) return;
  for (const Block& b : blocks_) ::operator delete(b.base);
  blocks_.clear();
  start_again();
}

void ScratchArena::size_first_block(size_t bytes) {
  first_block_bytes_ = (std::max<size_t>(bytes, PAGE) + PAGE - 1) / PAGE * PAGE;
}

size_t ScratchArena::block_bytes() const {
  size_t bytes = 0;
  for (const Block& b : blocks_) bytes += b.size;
  return bytes;
}
