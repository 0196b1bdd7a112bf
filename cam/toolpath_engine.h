// The tool-path engine: turns the closed outlines of one machining group into tool paths.
// Pockets are cleared with rings of decreasing size around their islands, contours are cut
// inside or outside an outline, and the result is a stream of PathRecords in a buffer the
// caller owns, continued in the temp file FPATHS.TMP when the stream outgrows the buffer.
//
// Conventions of every engine routine:
// - Geometry is double precision in the job's unit on the contour kernel's ContourLink and
//   ContourNode records. A positive offset distance moves a curve to the left of its travel;
//   outer boundaries run counter-clockwise and islands clockwise, so a positive distance
//   always moves into the material being cleared.
// - Results: ENGINE_DONE, ENGINE_NOTHING (nothing produced, or a failure already reported),
//   ENGINE_RETRY (the crossings of an offset did not close into loops; the pocket set-up
//   retries with slightly smaller tools).
// - The status word is g_contour_kernel.EngineStatus; the engine adds the ENGINE_STATUS_*
//   bits below to the kernel's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/contour_kernel.h"
#include "platform/progress_pace.h"
#include "geometry/contour_network.h"
#include "cam/unreached_areas.h"
#include "records/cam_params.h"

// ---- results ----
constexpr int32_t ENGINE_DONE = 1;
constexpr int32_t ENGINE_NOTHING = 0;
constexpr int32_t ENGINE_RETRY = -2;
// What machine_collected_group answers when the user pressed Esc: the whole run is cancelled.
constexpr int32_t ENGINE_CANCELLED = 27;

// ---- EngineStatus bits the engine sets (the kernel sets 0x01, 0x02 and 0x20) ----
constexpr int32_t ENGINE_STATUS_BAD_WIDTH = 0x08;     // a tool width not above 1e-8: skipped
constexpr int32_t ENGINE_STATUS_BAD_STEPOVER = 0x10;  // a stepover outside (1e-8, 1): skipped
constexpr int32_t ENGINE_STATUS_ROUNDING = 0x40;      // an outline failed after every retry
constexpr int32_t ENGINE_STATUS_NOT_LINKED = 0x200;   // the rings of an outline were not joined
// The bits that mean outlines of a group were left uncut without a message of their own.
constexpr int32_t ENGINE_STATUS_MISSING_CUTS =
    ENGINE_STATUS_INSIDE_UNDECIDED | ENGINE_STATUS_NOT_CHAINED | ENGINE_STATUS_BAD_WIDTH |
    ENGINE_STATUS_BAD_STEPOVER | ENGINE_STATUS_NOT_LINKED | ENGINE_STATUS_ROUNDING;

// ---- limits ----
constexpr int32_t ENGINE_MAX_OUTLINES = 200;  // outlines of one machining group (user-visible)
constexpr int32_t ENGINE_MAX_RETRIES = 20;    // shrunken-tool retries of one outline
constexpr int32_t ENGINE_MAX_STEPS = 32222;   // offset steps of one pass
// A ring count that means "clear the whole area".
constexpr int32_t RINGS_WHOLE_AREA = 9999;

// The machining settings of one outline, filled by the outline collector from the item's
// machining block and handed to every engine routine by value, so a routine may change its
// own copy. Lengths in job units.
struct ContourSettings {
  int32_t cut_direction = 0;           // 0 conventional (tool right), 1 climb (tool left)
  int32_t finish_rings = 0;            // finishing rings; RINGS_WHOLE_AREA, negative = outside
  double rough_width = 0.0;            // cutting width of the roughing tool
  double rough_stepover = 0.0;         // fraction of the width, (0, 0.999]
  double rough_first_stepover = 0.0;   // first ring to second ring, fraction of the width
  int32_t rough_rings = 0;             // RINGS_WHOLE_AREA pocket, 1 inside, -1 outside, 0 none
  double finish_width = 0.0;
  double finish_stepover = 0.0;
  double finish_first_stepover = 0.0;
  double finish_allowance = 0.0;       // distance the roughing rings keep from the wall
  int32_t finish_option = 0;           // the pocket's yes/no choice of the finishing form
  double ramp_angle = 90.0;            // degrees; 90 = straight plunge
  // The tools, as the machining block names them (0 none). Roughing and finishing may be one
  // tool: the engine tells its passes apart by the pass, never by the number.
  ListedToolNumber finish_tool;
  ListedToolNumber rough_tool;
  int32_t group_order = 0;             // machining group * 65,536 + order in the group
  int32_t text_char = 0;               // 1-based character of a text item, 0 for drawings
  double depth = 0.0;                  // below the surface
  double finish_step_down = 0.0;
  double finish_last_pass = 0.0;
  double rough_step_down = 0.0;
  double rough_last_pass = 0.0;
  double tolerance = 0.0;              // the run's chord tolerance: a blade's arcs are cut in
                                       // chords within it; material left standing no wider is
                                       // not worth a word
  int32_t profile_mode = 0;            // 0 pocket or contour, 1 open blade, 2 closed blade
  double blade_radius = 0.0;
  double blade_offset = 0.0;
  double blade_y_factor = 0.0;
  int32_t entry_mode = 0;              // 2 with a roughing tool: ramped entries
};

// ---- path records: the engine's output stream and the record of FPATHS.TMP ----
// 40 bytes stored, little-endian: code i32, x f64, y f64, z f64, value f64, flag i32. The
// places stay as the engine worked them out in double: far from the origin a float's step
// would move an offset ring off its distance from the wall.
// In memory the two whole numbers stand together, so that a record takes 40 bytes and not 48.
struct PathRecord {
  int32_t code = 0;
  int32_t flag = 0;    // cuts: 1 over ground already cut; markers: the tool or group number
  double x = 0.0;      // end point
  double y = 0.0;
  double z = 0.0;      // depth below the surface (moves, feeds); arc centre x (arcs)
  double value = 0.0;  // arc centre y (arcs)
};
static_assert(sizeof(PathRecord) == 40, "a path record packs into 40 bytes");
constexpr size_t PATH_RECORD_SIZE = 40;

constexpr int32_t PATH_LINE = 3;        // straight cut to (x, y)
constexpr int32_t PATH_ARC_CW = 4;      // clockwise arc to (x, y) about (z, value)
constexpr int32_t PATH_ARC_CCW = 5;     // counter-clockwise arc
constexpr int32_t PATH_MOVE = 6;        // retract, travel, go down to depth z at (x, y)
constexpr int32_t PATH_END = 11;        // end of the stream
constexpr int32_t PATH_ROUGHING = 12;   // a roughing section follows
constexpr int32_t PATH_FINISHING = 13;  // a finishing section follows
constexpr int32_t PATH_FEED = 15;       // straight feed to (x, y, z)
constexpr int32_t PATH_BLADE = 18;      // a blade profile section follows
constexpr int32_t PATH_BLADE_MOVE = 40; // a move that ended a blade section (reader only)
// Markers carry their number in `flag`, so no tool number can pass for a group marker.
constexpr int32_t PATH_TOOL = 1000;     // the following section uses tool `flag`
constexpr int32_t PATH_GROUP = 2000;    // the following records belong to group_order `flag`

// The record buffer: PATH_BUFFER_CAPACITY records in use, a few more allocated; writers
// spill it to FPATHS.TMP whenever fewer than PATH_BUFFER_ROOM records are free.
constexpr int32_t PATH_BUFFER_CAPACITY = 50000;
constexpr int32_t PATH_BUFFER_ALLOCATED = 50005;
constexpr int32_t PATH_BUFFER_ROOM = 1305;
constexpr char PATH_SPILL_FILE_NAME[] = "FPATHS.TMP";
using PathRecordBuffer = std::vector<PathRecord>;

// Gives a work array's memory back to the heap. `v = {}` would not: the braces choose the
// assignment from an empty list, which empties the vector and keeps all its room.
template <typename T, typename A>
void release_room(std::vector<T, A>* v) {
  std::vector<T, A>().swap(*v);
}

// The engine's work arrays keep their room from run to run: a program that makes its NC
// program again and again runs the engine on memory the last run touched, where fresh memory
// would cost a page fault for every page first written (on a loaded machine more than the work
// that fills it), and a heap that gives freed memory back would hand out fresh memory at every
// run. An array larger than this is given back all the same, so that one huge job does not
// leave the program holding its memory.
constexpr size_t ENGINE_KEPT_ROOM_BYTES = size_t{32} << 20;
// Empties a work array for the next run, keeping its room (within ENGINE_KEPT_ROOM_BYTES).
template <typename T, typename A>
void empty_keeping_room(std::vector<T, A>* v) {
  v->clear();
  if (v->capacity() * sizeof(T) > ENGINE_KEPT_ROOM_BYTES) release_room(v);
}

void write_path_record_bytes(const PathRecord& record, uint8_t out[PATH_RECORD_SIZE]);
void read_path_record_bytes(const uint8_t in[PATH_RECORD_SIZE], PathRecord* record);

// ---- the ring path of one outer outline (in memory only) ----
// The code and the flag are small numbers: with the tool number they fill 8 bytes, so that a
// record takes 40 bytes and not 48 (an outline's ring path holds one per vertex of its path).
struct RingPathRecord {
  int32_t tool = 0;   // RING_TOOL: the tool number of the part that starts here
  int16_t code = 0;   // RING_* or RING_TOOL
  int16_t flag = 0;   // 1 over ground already cut
  double x = 0.0;     // end point
  double y = 0.0;
  double cx = 0.0;    // arc centre
  double cy = 0.0;
};
static_assert(sizeof(RingPathRecord) == 40, "a ring-path record packs into 40 bytes");
constexpr int32_t RING_LINE = 3;
constexpr int32_t RING_ARC_CW = 4;
constexpr int32_t RING_ARC_CCW = 5;
constexpr int32_t RING_MOVE = 6;
constexpr int32_t RING_ENTRY = 9;          // the tool goes down here
constexpr int32_t RING_END_ROUGHING = 10;
constexpr int32_t RING_END = 11;
constexpr int32_t RING_TOOL = 1000;        // start of the part cut with tool `tool`

// The pass a part of the ring path is cut in, held in its RING_TOOL record's flag.
enum class RingPass : int16_t { ROUGHING = 0, FINISHING = 1 };
inline RingPathRecord ring_part_head(int32_t tool, RingPass pass) {
  RingPathRecord head;
  head.code = RING_TOOL;
  head.tool = tool;
  head.flag = static_cast<int16_t>(pass);
  return head;
}
// Whether the record starts the finishing part of a ring path.
inline bool starts_finishing_part(const RingPathRecord& r) {
  return r.code == RING_TOOL && r.flag == static_cast<int16_t>(RingPass::FINISHING);
}

// One ring handed to the ring linking: a link range of the ring arrays.
struct RingEntry {
  int32_t start_link = 0;
  int32_t end_link = 0;      // inclusive
  int32_t ring = 0;          // the offset step that made it: 1 = next to the wall
  double spacing = 0.0;      // offset distance of that step
};

// One result of an offset step: a boundary loop and the island loops inside it.
struct OffsetRegion {
  int32_t start = 0;                  // boundary loop, first and last link
  int32_t end = 0;
  std::vector<int32_t> island_start;  // island loops
  std::vector<int32_t> island_end;
};

// The segment a coverage outline was swept along and the radius of the sweep: no point of the
// outline lies farther than that radius from the segment. An arc's ends are kept in
// counter-clockwise order.
struct SweptCore {
  bool arc = false;
  double start_x = 0.0, start_y = 0.0, end_x = 0.0, end_y = 0.0;
  double centre_x = 0.0, centre_y = 0.0, radius = 0.0;  // an arc's circle
  bool over_half_turn = false;                          // an arc sweeping more than half a turn
  double reach = 0.0;                                   // the sweep's radius
};

// The area swept by the first roughing rings: one closed outline per link of every ring-1
// ring, each with its first and last link.
struct CoverageOutlines {
  bool allocated = false;
  std::vector<ContourLink> links;  // used links, then scratch for the outline under test
  std::vector<ContourNode> nodes;
  std::vector<int32_t> first;      // per outline
  std::vector<int32_t> last;
  std::vector<SweptCore> cores;    // per outline
  int32_t outline_count = 0;
  int32_t link_count = 0;          // links and nodes in use
  int32_t node_count = 0;
  int32_t search_index = 0;        // outline that matched last: searches start there
  // A grid over the outlines' boxes: a search asks only the outlines whose box holds the
  // outline under test.
  std::vector<double> box;         // per outline: low x, low y, high x, high y
  double grid_x = 0.0, grid_y = 0.0, grid_cell = 1.0;
  int32_t grid_columns = 0, grid_rows = 0;
  std::vector<int32_t> cell_begin;  // per cell: first entry of cell_items (one more at the end)
  std::vector<int32_t> cell_items;  // outline numbers, ascending within a cell
};

// Everything the engine keeps between its routines. Arrays are sized per run and grow on
// demand; nothing survives a run but the records, the status bits and the arrays' room
// (empty_keeping_room).
struct ToolpathEngineState {
  // Record stream of the current group.
  int32_t record_count = 0;       // records in the caller's buffer
  bool spill_flag = false;        // some records of this run went to FPATHS.TMP
  std::FILE* spill_file = nullptr;  // open spill file; null while closed
  std::vector<char> spill_buffer;   // the open spill file's stream buffer; outlives the stream
  std::string spill_error;        // what went wrong with the spill file; empty when nothing
  int64_t spilled_record_count = 0;  // records this run wrote to the spill file: the read-back
                                     // must find exactly these, or the stream has a hole
  bool spill_file_made = false;   // the spill file stands, made since it was last deleted; the
                                  // run's working folder is this process's own, so no other
                                  // file of that name can stand there
  // Run control.
  bool abort = false;             // Esc was pressed during an offset, linking or corner check,
                                  // or the spill file failed (spill_error says how)
  int32_t retry_count = 0;        // -2 retries of the current outer outline
  bool roughing_made_rings = false;  // the roughing pass of the current attempt made rings
  int32_t group_link_count = 0;   // A: links of the group + 2, sizes the ring path
  uint32_t run_start_ms = 0;      // clock_now_ms when the NC run began (progress lines)
  ProgressPace progress;          // the progress lines since the engine was reset
  // Cleaned copy of the group and the outline being worked.
  ContourNetwork cleaned;
  std::vector<ContourLink> work_links;  // boundary links first, then each island's
  std::vector<ContourNode> work_nodes;
  // Rings of one attempt: every offset of the attempt appends here.
  std::vector<ContourLink> ring_links;
  std::vector<ContourNode> ring_nodes;
  std::vector<RingEntry> boundary_rings;
  std::vector<RingEntry> island_rings;
  // The first ring of the attempt's last pass, as traced: where the tool's centre stands
  // nearest the walls, from which the areas it cannot reach are found without a second offset.
  // Its loops stay where the pass put them, at the start of the ring arrays (which only grow
  // until the next pass): their first and last links and the links in use then. A copy of
  // them would be fresh memory for every link of the ring.
  struct ToolCentreLoops {
    std::vector<int32_t> first, last;
    size_t link_count = 0;
  } tool_centre_loops;
  // The passes of the outline being cut (cut_outline), where its rings make one part cut in
  // one pass: the linking writes them record by record as it makes the ring path
  // (start_streamed_passes), which then holds no more than the record it is on and the next.
  struct StreamedPasses {
    PathRecordBuffer* records = nullptr;  // the outline's buffer while it is cut; null else
    ContourSettings settings;             // the outline's, as the pass writer takes them
    bool active = false;                  // the linking run writes them
    bool stopped = false;                 // its part's end code came
    bool written = false;                 // the outline's passes are written whole
    int32_t start = 0;                    // the record count before them
    size_t size_before = 0;               // the buffer's size before them, and the record that
    PathRecord slot;                      // lay at the start (the last outline's end code):
                                          // put back when the run is refused
    double top = 0.0, bottom = 0.0;       // the pass's depths
  } streamed;
  // The ring path of the current outer outline and its record count (the end code lies
  // behind the counted records).
  std::vector<RingPathRecord> ring_path;
  int32_t ring_path_count = 0;
  int32_t ring_path_end = 0;      // slot of the roughing run's end code: the finishing run's start
  // The walls of the outline being worked, in the working links: the linking measures how far
  // its points lie from them.
  int32_t wall_start = 0;
  int32_t wall_end = -1;
  std::vector<int32_t> wall_island_start, wall_island_end;
  // A grid of the walls' segments by where they lie, built at the first distance asked after
  // the walls or the working links were set (forget_wall_grid), so that a distance looks at the
  // segments round the point and not at every wall.
  struct WallGrid {
    bool built = false;
    const ContourLink* links = nullptr;  // what it was built from
    const ContourNode* nodes = nullptr;
    size_t link_count = 0;
    double x0 = 0.0, y0 = 0.0;           // the lower left corner of cell (0, 0)
    double cell = 1.0;                   // cell side, job units
    int32_t columns = 0, rows = 0;
    std::vector<int32_t> cell_first;     // per cell, where its segments start in members
    std::vector<int32_t> members;        // segment indices, cell by cell
    std::vector<uint32_t> seen;          // per working link, the query that measured it last
    uint32_t query = 0;
  } wall_grid;
  // Vertices of the roughing run's first rings: where the finishing run may start.
  std::vector<ContourNode> wall_points;
  int32_t wall_point_next = 0;    // the next slot written; also the count looked at
  int32_t linked_rings = 0;       // rings the linking took into ring paths since the reset
  // Outer outlines (and one-sided open ones) of the last group run that made no path, by
  // their index in the group; islands are never listed.
  std::vector<int32_t> uncut_outlines;
  // The islands of the last group run that a path was cut around, by their index in the group.
  std::vector<int32_t> islands_cut_around;
  // The two outlines of the last group run that crossed or touched (their index in the group),
  // -1 when none did; the crossing point is the kernel's ProblemPoint.
  int32_t met_outline = -1;
  int32_t met_other_outline = -1;
  // The last group run was refused as a whole with a message of its own (too many outlines):
  // its outlines are not to be listed again as uncut.
  bool group_refused = false;
  // The last group run warned that cuts are missing, with their cause.
  bool missing_cuts_reported = false;
  // Where the offsets of an outline last failed to close into loops (a crossing the tracing
  // met twice); valid while unclosed_known is set.
  bool unclosed_known = false;
  double unclosed_x = 0.0;
  double unclosed_y = 0.0;
  // Areas of the group run's pockets that their tools cannot reach, for the run's warning.
  std::vector<UnreachedArea> unreached_areas;
  // That place for the outline of the group run that was given up after every retry, for
  // the run's warning.
  bool lost_known = false;
  double lost_x = 0.0;
  double lost_y = 0.0;
  CoverageOutlines coverage;
};
extern ToolpathEngineState g_toolpath_engine;

// ---- the group driver ----
// Runs one machining group: `links`/`nodes` the collected outlines, contour_start/end the
// first and last link of each (replaced by the ranges of the cleaned copy), settings one per
// outline (entries may be overwritten by the settings of an enclosing pocket), records the
// caller's buffer (its room reserved, filled as the run writes). Returns 1 when at least one
// outline produced a path, else 0 (too many outlines, no memory, a failed cleaning or
// containment test, Esc, or nothing to cut).
int32_t run_machining_group(const ContourLink* links, const ContourNode* nodes,
                            int32_t* contour_start, int32_t* contour_end, int32_t contour_count,
                            ContourSettings* settings, PathRecordBuffer* records);
// The sum of the outlines' link counts (an outline starting with a point counts 2), the
// number of point links and the highest node index any link uses.
int32_t count_group_links(const ContourLink* links, const int32_t* contour_start,
                          const int32_t* contour_end, int32_t contour_count,
                          int32_t* point_count, int32_t* max_node);

// Gives the room the engine's arrays keep from run to run (empty_keeping_room) back to the heap,
// their contents with it: after each group of a make-NC run, so that the tool-path items and
// the NC program made next take that memory rather than fresh pages.
void release_engine_room();

// Notes the start of an engine run: progress lines count the 55-ms ticks from here, and come
// no oftener than before (reset_toolpath_engine lets the next one show at once).
void start_engine_clock();

// ---- the record stream ----
// Appends a record at the record count.
void append_path_record(PathRecordBuffer* records, const PathRecord& record);
// Gives the records the buffer's full room before the first passes of an outline are written,
// once the rings are linked; `expected` is about how many records its passes write. On a heap
// that writes in each stretch it grows by (heap_writes_growth_in), an outline that writes less
// than half the buffer takes room for the records before it and `expected`, and the buffer
// grows as written past it (append_path_record); for a larger one the engine's scratch block,
// its pieces all handed back by then, is given back first, so that the records lie in the
// pages the offset steps wrote and the heap need not grow by them; the outlines after it start
// again from the least scratch block. Throws std::bad_alloc as the run's other arrays do.
void take_record_room(PathRecordBuffer* records, size_t expected);
// Writes the end code at the record count without counting it.
void end_path_records(PathRecordBuffer* records);
// Spills the buffer to FPATHS.TMP when fewer than PATH_BUFFER_ROOM records are free, so
// that one more ring record (with its ramped entry) always fits.
void make_room_for_path_records(PathRecordBuffer* records);
// Appends count records to FPATHS.TMP, creating it on the first call of a run; count 0
// closes the file. False when the file could not be written (then spill_error says why).
bool spill_path_records(const PathRecord* records, int32_t count);
// The spill file's full path in the temp folder.
std::string path_spill_file_path();
// Deletes the spill file when one was made and still stands; otherwise touches no file, so that
// the runs of a job's many small outlines cost no look at the disk.
void delete_spill_file();

// ---- the ring path ----
// Appends one ring-path record.
void append_ring_path_record(const RingPathRecord& record);

// ---- test hooks ----
// Empties the engine's arrays (their room kept), closes and deletes a spill file left and puts
// every other field back.
void reset_toolpath_engine();
