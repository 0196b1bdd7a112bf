// The machining-group driver, the record stream with its spill file, and the tool-path items
// made from the records.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cam/blade_profile.h"
#include "cam/depth_passes.h"
#include "cam/engine_scratch.h"
#include "cam/open_profile.h"
#include "cam/outline_collect.h"
#include "cam/rings.h"
#include "cam/toolpath_engine_internal.h"
#include "geometry/drawing_item.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/large_page_heap.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/cam/engine_fixture.h"
#include "tests/support/heap_of_its_own.h"
#include "tests/support/listed_tool_number.h"
#include "tests/support/pi.h"
#include "tests/support/temp_folder_env.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

using namespace engine_test;


class GroupRun : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    reset_outline_collect();
    reset_list_store();
    temp_.emplace("brenvik_engine");
    g_job_settings = JobSettings{};
  }
  void TearDown() override {
    free_tool_path_items();
    reset_outline_collect();
    EngineTest::TearDown();
    temp_.reset();
  }
  // Runs the group of the shape's contours with one settings record each.
  int32_t run(Shape* s, const std::vector<ContourSettings>& settings) {
    s->set_bounds();
    std::vector<ContourSettings> copy = settings;
    return run_machining_group(s->links.data(), s->nodes.data(), s->firsts.data(),
                               s->lasts.data(), static_cast<int32_t>(s->firsts.size()),
                               copy.data(), &records);
  }
  // The records of the run up to the end code.
  std::vector<PathRecord> stream() const {
    std::vector<PathRecord> out;
    for (int32_t i = 0; i < g_toolpath_engine.record_count; ++i) out.push_back(records[i]);
    return out;
  }
  int count_code(int32_t code) const {
    int n = 0;
    for (const PathRecord& r : stream()) n += r.code == code ? 1 : 0;
    return n;
  }
  static std::vector<DrawingItem*> tool_path_items() {
    std::vector<DrawingItem*> items;
    for (DrawingItem* i = g_lists.slots[LIST_SLOT_TOOL_PATHS].first; i != nullptr; i = i->next) {
      items.push_back(i);
    }
    return items;
  }
  static PathRecord rec(int32_t code, float x = 0, float y = 0, float z = 0, float value = 0,
                        int32_t flag = 0) {
    return PathRecord{code, flag, x, y, z, value};
  }
  std::optional<TempFolderEnv> temp_;  // the spill file's folder
  PathRecordBuffer records;
};

TEST_F(GroupRun, TwoHundredOutlinesAreMachinedAndTwoHundredAndOneRefused) {
  Shape s;
  for (int i = 0; i < 201; ++i) {
    const double x = (i % 20) * 3.0, y = (i / 20) * 3.0;
    s.add_closed(rectangle(x, y, x + 2, y + 2));
  }
  std::vector<ContourSettings> settings(201, pocket_settings(0.5, 0.4));
  Shape two_hundred = s;
  two_hundred.links.resize(static_cast<size_t>(two_hundred.lasts[199]) + 1);
  two_hundred.firsts.resize(200);
  two_hundred.lasts.resize(200);
  settings.resize(200);
  EXPECT_EQ(run(&two_hundred, settings), 1);
  EXPECT_EQ(count_code(PATH_GROUP), 200);
  EXPECT_TRUE(g_cam_host_log.messages.empty());
  settings.resize(201, pocket_settings(0.5, 0.4));
  EXPECT_EQ(run(&s, settings), 0);
  ASSERT_EQ(g_cam_host_log.messages.size(), 1u);
  const std::string& m = g_cam_host_log.messages[0];
  EXPECT_EQ(m.rfind("Too many pockets/islands for one machining group", 0), 0u) << m;
  EXPECT_NE(m.find("200"), std::string::npos) << m;
  EXPECT_NE(m.find("\n"), std::string::npos) << m;
  EXPECT_NE(m.find("create more machining groups"), std::string::npos) << m;
}

TEST_F(GroupRun, SpilledFileAndBufferMakeTheWholeStream) {
  const int32_t total = 123456;
  for (int32_t i = 0; i < total; ++i) {
    make_room_for_path_records(&records);
    PathRecord r = rec(PATH_LINE, 0, 1.0f, 0, 0, i);
    r.x = 90000.0 + i * 0.001;  // far places no float holds go through the file as they are
    append_path_record(&records, r);
  }
  EXPECT_TRUE(g_toolpath_engine.spill_flag);
  const int32_t tail = g_toolpath_engine.record_count;
  ASSERT_LT(tail, PATH_BUFFER_CAPACITY);
  // What reached the file so far plus the buffer's tail is the whole stream, in order.
  ASSERT_TRUE(spill_path_records(nullptr, 0));
  const std::string path = path_spill_file_path();
  const int64_t size = file_size(path);
  ASSERT_EQ(size % static_cast<int64_t>(PATH_RECORD_SIZE), 0);
  ASSERT_EQ(size / static_cast<int64_t>(PATH_RECORD_SIZE) + tail, total);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t bytes[PATH_RECORD_SIZE];
  int32_t i = 0;
  while (std::fread(bytes, 1, PATH_RECORD_SIZE, f) == PATH_RECORD_SIZE) {
    PathRecord r;
    read_path_record_bytes(bytes, &r);
    ASSERT_EQ(r.flag, i) << "record " << i;
    ASSERT_EQ(r.x, 90000.0 + i * 0.001);
    ++i;
  }
  std::fclose(f);
  for (int32_t k = 0; k < tail; ++k) ASSERT_EQ(records[k].flag, i + k);
}

TEST_F(GroupRun, PathRecordsAreStoredFieldByFieldLittleEndian) {
  uint8_t bytes[PATH_RECORD_SIZE];
  write_path_record_bytes(rec(PATH_ARC_CW, 1.5f, -2.0f, 0.25f, 3.0f, -7), bytes);
  const uint8_t expected[PATH_RECORD_SIZE] = {4, 0, 0, 0,                          // code
                                              0, 0, 0, 0, 0, 0, 0xF8, 0x3F,        // x 1.5
                                              0, 0, 0, 0, 0, 0, 0, 0xC0,           // y -2
                                              0, 0, 0, 0, 0, 0, 0xD0, 0x3F,        // z 0.25
                                              0, 0, 0, 0, 0, 0, 0x08, 0x40,        // value 3
                                              0xF9, 0xFF, 0xFF, 0xFF};             // flag -7
  for (size_t k = 0; k < PATH_RECORD_SIZE; ++k) EXPECT_EQ(bytes[k], expected[k]) << k;
}

TEST_F(GroupRun, StreamBecomesARoughingItemWithTwoLinesAndAFinishingItemWithOneArc) {
  const int32_t group_order = (3 << 16) + 4;
  // The outline the engine ran was roughed and finished with tool 5.
  ContourSettings ran;
  ran.rough_tool = ran.finish_tool = test_tool_number(5);
  g_outline_collect.settings = {ran};
  g_outline_collect.ran_contour_count = 1;
  g_outline_collect.records = {rec(PATH_GROUP, 0, 0, 0, 0, group_order), rec(PATH_TOOL, 0, 0, 0, 0, 5),
             rec(PATH_ROUGHING),                       rec(PATH_MOVE, 0, 0, 0.5f),
             rec(PATH_LINE, 4, 0),                     rec(PATH_LINE, 4, 3),
             rec(PATH_FINISHING),                      rec(PATH_MOVE, 10, 0, 0.5f),
             rec(PATH_ARC_CCW, 0, 10, 0, 0),           rec(PATH_END)};
  ASSERT_EQ(path_records_to_items(), 2);
  const std::vector<DrawingItem*> items = tool_path_items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(tool_path_item_kind(items[0]), 'r');
  EXPECT_EQ(item_link_count(items[0]), 2);
  EXPECT_EQ(item_layer(items[0]), TOOL_PATH_LAYER_ROUGHING);
  EXPECT_EQ(tool_path_item_kind(items[1]), 'f');
  EXPECT_EQ(item_link_count(items[1]), 1);
  EXPECT_EQ(item_layer(items[1]), TOOL_PATH_LAYER_FINISHING);
  const LinkRecord* arc = item_nodes(items[1]);
  EXPECT_TRUE(code_is_arc(arc->code));
  EXPECT_FLOAT_EQ(arc->code, 10.0f);
  EXPECT_FLOAT_EQ(arc->z, -0.5f);
  for (DrawingItem* item : items) {
    EXPECT_EQ(tool_path_item_tool(item), 5);
    EXPECT_EQ(tool_path_item_group(item), 3);
    EXPECT_EQ(tool_path_item_order(item), 4);
    CamParams params;
    ASSERT_TRUE(get_block_cam(item_block(item), &params));
    EXPECT_EQ(params.machining_group, 3);
    EXPECT_EQ(params.machining_order, 4);
  }
  CamParams params;
  get_block_cam(item_block(items[0]), &params);
  EXPECT_EQ(params.roughing.tool_number, 5);
  get_block_cam(item_block(items[1]), &params);
  EXPECT_EQ(params.finishing.tool_number, 5);
}

TEST_F(GroupRun, ToolNumbersOfAThousandAndMoreAreNotTakenForGroups) {
  g_outline_collect.records = {rec(PATH_GROUP, 0, 0, 0, 0, (1 << 16) + 2), rec(PATH_TOOL, 0, 0, 0, 0, 1500),
             rec(PATH_FINISHING), rec(PATH_MOVE, 0, 0, 0.1f), rec(PATH_LINE, 1, 0),
             rec(PATH_TOOL, 0, 0, 0, 0, 2001), rec(PATH_FINISHING), rec(PATH_MOVE, 5, 5, 0.1f),
             rec(PATH_LINE, 6, 5), rec(PATH_END)};
  ASSERT_EQ(path_records_to_items(), 2);
  const std::vector<DrawingItem*> items = tool_path_items();
  EXPECT_EQ(tool_path_item_tool(items[0]), 1500);
  EXPECT_EQ(tool_path_item_tool(items[1]), 2001);
  for (DrawingItem* item : items) {
    EXPECT_EQ(tool_path_item_group(item), 1);
    EXPECT_EQ(tool_path_item_order(item), 2);
  }
}

TEST_F(GroupRun, StretchesAlreadyCutBecomeRapidLinksAndEngineMovesLift) {
  g_outline_collect.records = {rec(PATH_TOOL, 0, 0, 0, 0, 1), rec(PATH_ROUGHING), rec(PATH_MOVE, 0, 0, 0.2f),
             rec(PATH_LINE, 2, 0),          rec(PATH_LINE, 3, 0, 0, 0, 1),
             rec(PATH_LINE, 4, 0, 0, 0, 1), rec(PATH_MOVE, 4, 2, 0.3f),
             rec(PATH_LINE, 6, 2),          rec(PATH_END)};
  ASSERT_EQ(path_records_to_items(), 1);
  DrawingItem* item = tool_path_items()[0];
  ASSERT_EQ(item_link_count(item), 3);
  const LinkRecord* r = item_nodes(item);
  EXPECT_EQ(r[0].link_flags, 0);
  EXPECT_EQ(r[1].link_flags, TOOL_PATH_LINK_RAPID | TOOL_PATH_LINK_LIFT);
  EXPECT_FLOAT_EQ(r[2].point.x, 4.0f);
  EXPECT_FLOAT_EQ(r[2].point.y, 2.0f);
  EXPECT_FLOAT_EQ(r[2].z, -0.3f);
  EXPECT_FLOAT_EQ(r[1].z, -0.2f);
}

TEST_F(GroupRun, TinyArcsBecomeLinesInTheJobsUnit) {
  for (const uint8_t units : {JOB_UNITS_INCH, JOB_UNITS_MILLIMETRE}) {
    reset_list_store();
    g_job_settings.units = units;
    // An arc of radius 1 sweeping 0.005 rad: a line in a millimetre job (below 2.4), an arc
    // in an inch job (not below 0.1).
    const float a = 0.005f;
    g_outline_collect.records = {rec(PATH_FINISHING), rec(PATH_MOVE, 1, 0, 0.1f),
               rec(PATH_ARC_CCW, std::cos(a), std::sin(a), 0, 0), rec(PATH_END)};
    ASSERT_EQ(path_records_to_items(), 1);
    const LinkRecord* r = item_nodes(g_lists.slots[LIST_SLOT_TOOL_PATHS].first);
    if (units == JOB_UNITS_INCH) {
      EXPECT_TRUE(code_is_arc(r->code));
    } else {
      EXPECT_EQ(r->code, LINK_RIGID_LINE);
    }
    free_tool_path_items();
  }
}

TEST_F(GroupRun, ItemsAreReadBackFromTheSpillFileAndItIsDeleted) {
  // Sections of the stream go partly to the file and partly stay in the buffer.
  const int sections = 2500;
  for (int k = 0; k < sections; ++k) {
    make_room_for_path_records(&records);
    append_path_record(&records, rec(PATH_FINISHING));
    append_path_record(&records, rec(PATH_MOVE, 0, static_cast<float>(k), 0.1f));
    for (int j = 1; j <= 30; ++j) {
      append_path_record(&records, rec(PATH_LINE, static_cast<float>(j), static_cast<float>(k)));
    }
  }
  ASSERT_TRUE(g_toolpath_engine.spill_flag);
  ASSERT_TRUE(spill_path_records(records.data(), g_toolpath_engine.record_count));
  ASSERT_TRUE(spill_path_records(nullptr, 0));
  EXPECT_EQ(path_records_to_items(), sections);
  EXPECT_FALSE(file_exists(path_spill_file_path()));
  const std::vector<DrawingItem*> items = tool_path_items();
  ASSERT_EQ(items.size(), static_cast<size_t>(sections));
  EXPECT_EQ(item_link_count(items.back()), 30);
  EXPECT_FLOAT_EQ(item_nodes(items.back())->point.y, static_cast<float>(sections - 1));
  // The buffer went to the file's size; the next run writes its whole stream all the same.
  Shape s;
  s.add_closed(rectangle(0, 0, 2, 2));
  EXPECT_EQ(run(&s, {pocket_settings(0.5, 0.4)}), 1);
  ASSERT_LT(static_cast<size_t>(g_toolpath_engine.record_count), records.size());
  EXPECT_EQ(records[g_toolpath_engine.record_count].code, PATH_END);
  EXPECT_EQ(count_code(PATH_GROUP), 1);
  EXPECT_GT(count_code(PATH_LINE), 0);
}

// A caller's fresh buffer: a small pocket's run initialises the room its records fill, not the
// buffer's whole allocation, so that a run on a heap of its own faults in little memory. Run
// again, it writes into the room of the first.
TEST_F(GroupRun, ASmallRunFillsOnlyTheRoomItWrites) {
  Shape s;
  s.add_closed(rectangle(10, 20, 14, 23));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(run(&s, {pocket_settings(0.5, 0.4)}), 1);
    const size_t written = static_cast<size_t>(g_toolpath_engine.record_count) + 1;
    ASSERT_GT(written, 10u);
    EXPECT_EQ(records[written - 1].code, PATH_END);
    EXPECT_LT(records.size(), static_cast<size_t>(PATH_BUFFER_ALLOCATED) / 20) << written << " written";
  }
}

// On a heap that writes in each stretch it grows by (the program's on small pages), room
// reserved is written whether the run fills it or not, so a run takes room for about what it
// writes. Its ring path follows what the linking wrote. Its ring arrays take a little more than
// a pocket round lettering fills, not the most a group was ever given (a small pocket's rings
// filled a tenth of that); its working outline the nodes the outline names, not four a link. An outline that writes few records takes room for them, not the
// buffer's whole room: written in at once, that landed where the tool paths of the groups
// before had left no hole so large, and the heap grew by it. An outline that writes more than
// half the buffer takes it whole, once the scratch block is given back for it; a run that cuts
// nothing takes none. On another heap reserved room costs nothing until written, and the
// engine keeps its block and the arrays' full room from run to run. Either way the run writes
// the same records.
TEST_F(GroupRun, OnAHeapThatWritesItsGrowthInARunTakesRoomForWhatItWrites) {
  struct Case {
    const char* what;
    bool written_in;   // the heap writes in each stretch it grows by
    double tool;       // cutting width; 0 leaves the pocket uncut
    double depth;      // in passes of 1
    bool cuts;
    bool whole_buffer;  // the records take the buffer's whole room
  };
  const Case cases[] = {
      {"a small pocket, growth written in", true, 0.5, 1.0, true, false},
      {"a pocket whose tool has no width, growth written in", true, 0.0, 1.0, false, false},
      {"a pocket cut in many passes, growth written in", true, 0.5, 30.0, true, true},
      {"a small pocket, growth left to the first touch", false, 0.5, 1.0, true, true},
      {"a pocket cut in many passes, growth left to the first touch", false, 0.5, 30.0, true,
       true},
  };
  const size_t most = static_cast<size_t>(PATH_BUFFER_ALLOCATED);
  // The room the ring arrays took before their room followed the rings, for a group of a links.
  const auto old_ring_room_bytes = [](size_t a) {
    return (10 * a + 2000) * sizeof(ContourLink) + (20 * a + 4000) * sizeof(ContourNode) +
           2 * 2000 * sizeof(RingEntry);
  };
  std::vector<PathRecord> streams[2][2];  // the records of each heap, one pass and many
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pretend_heap_writes_growth_in(c.written_in);
    reset_toolpath_engine();
    release_engine_room();  // as the make-NC run leaves the engine after a group
    records = PathRecordBuffer{};
    Shape s;
    const bool deep = c.depth > 1.0;
    if (deep) {
      s.add_closed(rectangle(100, 50, 160, 90));
    } else {
      s.add_closed(rectangle(10, 20, 14, 23));
    }
    ContourSettings settings = pocket_settings(c.tool, 0.4);
    settings.depth = c.depth;
    const int32_t made = run(&s, {settings});
    const ToolpathEngineState& g = g_toolpath_engine;
    const size_t ring_path_room = g.ring_path.capacity();
    const size_t ring_room_bytes = g.ring_links.capacity() * sizeof(ContourLink) +
                                   g.ring_nodes.capacity() * sizeof(ContourNode) +
                                   (g.boundary_rings.capacity() + g.island_rings.capacity()) *
                                       sizeof(RingEntry);
    const size_t old_ring_bytes = old_ring_room_bytes(static_cast<size_t>(g.group_link_count));
    const size_t work_node_room = g.work_nodes.capacity();
    const size_t group_links = static_cast<size_t>(g.group_link_count);
    const size_t scratch_bytes = engine_scratch().block_bytes();
    pretend_heap_writes_growth_in(false);
    ASSERT_EQ(made, c.cuts ? 1 : 0);
    if (c.cuts) streams[c.written_in ? 1 : 0][deep ? 1 : 0] = stream();
    EXPECT_EQ(records.capacity() >= most, c.whole_buffer) << records.capacity();
    if (!c.written_in) {
      EXPECT_GE(ring_path_room, most);
      EXPECT_GT(scratch_bytes, 0u);
      EXPECT_GE(ring_room_bytes, old_ring_bytes);
      EXPECT_GE(work_node_room, 4 * group_links + 100);
      continue;
    }
    EXPECT_LT(ring_path_room, most / 20);
    EXPECT_LE(ring_room_bytes, old_ring_bytes * 2 / 3);
    // An outline names at most a node and an arc's centre a link.
    EXPECT_LE(work_node_room, 2 * group_links);
    if (!c.cuts) {
      EXPECT_EQ(records.capacity(), 0u);
      continue;
    }
    EXPECT_GT(g.record_count, 10);
    EXPECT_GE(records.capacity(), static_cast<size_t>(g.record_count) + 1);
    if (c.whole_buffer) {
      // The one outline's passes were written after its scratch block went back.
      EXPECT_EQ(scratch_bytes, 0u);
    } else {
      EXPECT_LT(records.capacity(), most / 20);
    }
  }
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "many passes" : "one pass");
    const std::vector<PathRecord>& x = streams[1][deep ? 1 : 0];
    const std::vector<PathRecord>& y = streams[0][deep ? 1 : 0];
    ASSERT_EQ(x.size(), y.size());
    for (size_t k = 0; k < x.size(); ++k) {
      ASSERT_TRUE(x[k].code == y[k].code && x[k].flag == y[k].flag && x[k].x == y[k].x &&
                  x[k].y == y[k].y && x[k].z == y[k].z && x[k].value == y[k].value)
          << "record " << k;
    }
  }
}

// Minor page faults of the calling thread so far: the pages it first touched.
long thread_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A program that makes its NC program again and again runs the engine on one pocket many times
// in one process, on whatever heap it has. A heap that gives freed memory back to the system
// (as the C library's does past a few hundred kB at its top) handed each run fresh pages for the
// engine's arrays, hundreds a run on a large pocket, each a page fault, which on a loaded
// machine cost more than the work; the engine keeps its arrays' room from run to run instead.
TEST_F(GroupRun, RunAfterRunOnOnePocketTouchesNoFreshMemory) {
#ifdef HEAP_OF_ITS_OWN
  GTEST_SKIP() << "the address sanitizer's heap holds freed memory back from reuse";
#endif
  Shape s;
  s.add_closed(rectangle(0, 0, 200, 120));
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 5; ++j) s.add_closed(circle(13.0 + 25.0 * i, 12.0 + 24.0 * j, 4.0, true));
  }
  const std::vector<ContourSettings> settings(s.firsts.size(), pocket_settings(0.6, 0.4));
  const long at_start = thread_page_faults();
  ASSERT_EQ(run(&s, settings), 1);
  const long first = thread_page_faults() - at_start;
  ASSERT_GT(first, 200) << "a pocket too small to tell";
  // The heap may still settle a few pages at a time; a run that took fresh memory takes
  // hundreds of pages.
  const long before = thread_page_faults();
  for (int again = 1; again <= 4; ++again) {
    reset_toolpath_engine();
    ASSERT_EQ(run(&s, settings), 1);
  }
  EXPECT_LE(thread_page_faults() - before, first / 20) << "the first run touched " << first;
}

// The offset steps and the linking run one after the other, each on scratch it throws away at
// its end. On the heap each phase's large arrays were pages of their own (or pages handed back
// to the system and taken again fresh); from the engine's block, a phase that starts once the
// last has handed everything back writes the pages the last one touched, and a phase's piece
// handed back serves the next piece it can hold.
TEST(EngineScratch, APhaseWorksInThePagesTheLastOneTouched) {
  ScratchArena arena;
  constexpr size_t LARGE = size_t{4} << 20;
  auto write_all = [](void* p, size_t bytes) {
    for (size_t at = 0; at < bytes; at += 64) static_cast<char*>(p)[at] = 1;
  };
  // The first phase: a large array, small pieces beside it, all written.
  void* large = arena.take(LARGE);
  std::vector<void*> small;
  for (int k = 0; k < 200; ++k) {
    small.push_back(arena.take(40 * (k + 1)));
    write_all(small.back(), 40 * (k + 1));
  }
  write_all(large, LARGE);
  // Within the phase, a piece handed back serves the next piece of its size, a large one the
  // next large piece it holds.
  arena.give_back(small[7], 40 * 8);
  EXPECT_EQ(arena.take(40 * 8), small[7]);
  arena.give_back(large, LARGE);
  void* smaller_large = arena.take(LARGE / 2);
  EXPECT_EQ(smaller_large, large);
  const size_t blocks = arena.block_bytes();
  arena.release();  // pieces are out: nothing is given back
  EXPECT_EQ(arena.block_bytes(), blocks);
  arena.give_back(smaller_large, LARGE / 2);
  for (int k = 0; k < 200; ++k) arena.give_back(small[k], 40 * (k + 1));
  EXPECT_EQ(arena.pieces_out(), 0u);

  // The next phase lays out other arrays over the same pages and touches none afresh.
  const long before = thread_page_faults();
  void* other = arena.take(LARGE / 4 * 3);
  void* other_small = arena.take(LARGE / 4);
  write_all(other, LARGE / 4 * 3);
  write_all(other_small, LARGE / 4);
  const long touched = thread_page_faults() - before;
  EXPECT_EQ(other, large);
  EXPECT_LE(touched, 8) << "of " << LARGE / 4096 << " pages written";
  arena.give_back(other, LARGE / 4 * 3);
  arena.give_back(other_small, LARGE / 4);
  arena.release();
  EXPECT_EQ(arena.block_bytes(), 0u);
}

// An offset step takes arrays of its own sizes for its crossings and their tracing, and hands
// them back as it returns, the last taken first. Each such piece moves the bump point back over
// it, so the next step's arrays of other sizes lie on the same bytes; waiting in their size
// lists instead, they served only a piece of their own size, and every step of a pocket took
// fresh room. A piece handed back out of turn still waits for the next of its size.
TEST(EngineScratch, PiecesHandedBackInTurnLeaveTheirRoomToPiecesOfAnySize) {
  struct Case {
    const char* what;
    std::vector<size_t> taken;  // bytes of each piece, taken in this order, handed back in reverse
    size_t next;                // the piece taken after: it lies where the first one lay
  };
  const Case cases[] = {
      {"small pieces", {3000, 500, 40}, 5000},
      {"large pieces over a small one", {100, 70000, 300000}, 200000},
      {"a small piece where a large one lay", {140000}, 24},
      {"a large piece where small ones lay", {64, 2000}, 1 << 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchArena arena;
    void* held = arena.take(4096);  // keeps the phase going
    std::vector<void*> pieces;
    for (const size_t bytes : c.taken) pieces.push_back(arena.take(bytes));
    for (size_t k = pieces.size(); k-- > 0;) arena.give_back(pieces[k], c.taken[k]);
    void* next = arena.take(c.next);
    EXPECT_EQ(next, pieces.front());
    arena.give_back(next, c.next);
    // Out of turn: the first piece handed back is not the last taken, and waits.
    void* a = arena.take(3000);
    void* b = arena.take(100);
    arena.give_back(a, 3000);
    void* other = arena.take(5000);
    EXPECT_NE(other, a);
    EXPECT_EQ(arena.take(3000), a);
    arena.give_back(a, 3000);
    arena.give_back(other, 5000);
    arena.give_back(b, 100);
    arena.give_back(held, 4096);
    EXPECT_EQ(arena.pieces_out(), 0u);
    arena.release();
  }
}

// A phase that went beyond the room the engine's arrays keep gives the blocks back at its end,
// so that one huge job does not leave the program holding its memory; phases within it keep
// them for the next. The pieces are only taken, never written: the blocks stay address room.
TEST(EngineScratch, APhaseBeyondTheKeptRoomGivesTheBlocksBack) {
  constexpr size_t MB = size_t{1} << 20;
  struct Case {
    const char* what;
    std::vector<std::vector<size_t>> phases;  // the pieces of each phase, in bytes
    bool kept;
  };
  const Case cases[] = {
      {"one small phase", {{8 * MB, 4096}}, true},
      {"phases each within the room", {{20 * MB}, {20 * MB}, {30 * MB, 64}}, true},
      {"one phase of pieces beyond it together", {{20 * MB, 20 * MB}}, false},
      {"one piece beyond it", {{ENGINE_KEPT_ROOM_BYTES + 4096}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchArena arena;
    for (const std::vector<size_t>& phase : c.phases) {
      std::vector<void*> pieces;
      for (const size_t bytes : phase) pieces.push_back(arena.take(bytes));
      for (size_t k = 0; k < phase.size(); ++k) arena.give_back(pieces[k], phase[k]);
    }
    EXPECT_EQ(arena.block_bytes() != 0, c.kept);
    arena.release();
    EXPECT_EQ(arena.block_bytes(), 0u);
  }
}

// A run asks for a first block as large as its phases take, so that a first run lays each
// phase out in one block: blocks that double from a small start leave each earlier block's
// tail unused where a piece did not fit. A block the arena holds stands until it is given back;
// a piece larger than the asked room gets a block of its own size.
TEST(EngineScratch, AFirstBlockOfTheSizeAskedHoldsAPhaseWhole) {
  constexpr size_t KB = size_t{1} << 10, MB = size_t{1} << 20;
  struct Case {
    const char* what;
    size_t asked;
    std::vector<size_t> phase;  // the pieces of the first phase, in bytes
    size_t blocks;              // the bytes of the blocks after it
  };
  const Case cases[] = {
      {"a phase of large and small pieces", 3 * MB, {2 * MB, 600 * KB, 300 * KB, 40}, 3 * MB},
      {"a size not of whole pages", 3 * MB + 5, {3 * MB}, 3 * MB + 4 * KB},
      {"a piece beyond the asked room", 1 * MB, {5 * MB}, 5 * MB},
      {"a phase beyond it doubles the block", 1 * MB, {800 * KB, 800 * KB}, 3 * MB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchArena arena;
    arena.size_first_block(c.asked);
    std::vector<void*> pieces;
    for (const size_t bytes : c.phase) pieces.push_back(arena.take(bytes));
    EXPECT_EQ(arena.block_bytes(), c.blocks);
    // Asked again while the blocks are held, the size waits for the next first block.
    arena.size_first_block(c.asked * 2);
    for (size_t k = 0; k < pieces.size(); ++k) arena.give_back(pieces[k], c.phase[k]);
    EXPECT_EQ(arena.block_bytes(), c.blocks);
    arena.release();
    arena.give_back(arena.take(64), 64);
    EXPECT_EQ(arena.block_bytes(), (c.asked * 2 + 4095) / 4096 * 4096);
    arena.release();
  }
}

// The pocket of the first-run test: 40 round islands in a plate, a small tool, hundreds of rings.
Shape first_run_pocket() {
  Shape s;
  s.add_closed(rectangle(0, 0, 200, 120));
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 5; ++j) s.add_closed(circle(13.0 + 25.0 * i, 12.0 + 24.0 * j, 4.0, true));
  }
  return s;
}

// The points of a many-sided outline about (50, 50).
std::vector<ContourNode> many_sided_points(double r, bool clockwise) {
  constexpr int SIDES = 1800;
  std::vector<ContourNode> points;
  for (int k = 0; k < SIDES; ++k) {
    const double a = (clockwise ? -2.0 : 2.0) * PI * k / SIDES;
    points.push_back({50.0 + r * std::cos(a), 50.0 + r * std::sin(a)});
  }
  return points;
}

// A band between a wall and an island each of 1,800 short lines (about as many as an outline
// may hold), a few rings wide: each ring, the first among them, holds thousands of links.
Shape many_sided_pocket() {
  Shape s;
  s.add_closed(polygon(many_sided_points(40.0, false)));
  s.add_closed(polygon(many_sided_points(37.0, true)));
  return s;
}

// Twelve separate pockets of 600 short lines each, in one group: every pocket after the first
// writes its ring path over the one before, and the group's cleaned copy holds them all.
Shape many_pockets() {
  constexpr int SIDES = 600;
  Shape s;
  for (int p = 0; p < 12; ++p) {
    std::vector<ContourNode> points;
    for (int k = 0; k < SIDES; ++k) {
      const double a = 2.0 * PI * k / SIDES;
      points.push_back({20.0 * (p % 4) + 8.0 * std::cos(a), 20.0 * (p / 4) + 8.0 * std::sin(a)});
    }
    s.add_closed(polygon(points));
  }
  return s;
}

// A floor of square tiles left standing: 8 x 6 islands of 10 mm, 4 mm apart, in a 120 x 90
// pocket. The rings run long straight walls the length of the pocket, each across tens of the
// offset steps' index cells.
Shape tile_floor_pocket() {
  Shape s;
  s.add_closed(rectangle(0, 0, 120, 90));
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 6; ++j) {
      const double x = 6.0 + 14.0 * i, y = 6.0 + 14.0 * j;
      s.add_closed(polygon({{x, y}, {x, y + 10.0}, {x + 10.0, y + 10.0}, {x + 10.0, y}}));
    }
  }
  return s;
}

// Three separate pockets in one group, side by side.
Shape three_pockets() {
  Shape s;
  for (int p = 0; p < 3; ++p) s.add_closed(rectangle(30.0 * p, 0, 30.0 * p + 24.0, 18.0));
  return s;
}

// A pocket round two islands, one of them round.
Shape two_island_pocket() {
  Shape s;
  s.add_closed(rectangle(0, 0, 60, 40));
  s.add_closed(circle(18.0, 20.0, 6.0, true));
  s.add_closed(rectangle(36, 12, 48, 28));
  return s;
}

// An outline cut in one pass has its passes written as its linking makes the ring path, a few
// hundred ring records at a time, where the ring path was held whole and the passes written from
// it after. The records must be those the whole ring path gives (a heap that writes its growth in
// still holds it whole), whatever the entries write, the next record they look at lying in the
// next few hundred or not, and for an outline after another's records.
TEST_F(GroupRun, PassesWrittenAsTheRingPathIsMadeAreThoseOfTheWholeRingPath) {
  struct Case {
    const char* what;
    Shape (*pocket)();
    double tool;
    int32_t entry_mode;
    double ramp_angle;
  };
  const Case cases[] = {
      {"islands, the tool plunged", two_island_pocket, 0.5, 0, 90.0},
      {"islands, ramped entries", two_island_pocket, 0.5, 2, 10.0},
      {"islands, ramps along the path", two_island_pocket, 0.5, ENTRY_ALONG_PATH, 10.0},
      {"three pockets, each after the last's records", three_pockets, 0.5, 2, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PathRecord> streams[2];
    for (const bool whole : {false, true}) {
      pretend_heap_writes_growth_in(whole);
      reset_toolpath_engine();
      records = PathRecordBuffer{};
      Shape s = c.pocket();
      ContourSettings settings = pocket_settings(c.tool, 0.4);
      settings.entry_mode = c.entry_mode;
      settings.ramp_angle = c.ramp_angle;
      const int32_t made = run(&s, std::vector<ContourSettings>(s.firsts.size(), settings));
      pretend_heap_writes_growth_in(false);
      ASSERT_EQ(made, 1);
      streams[whole ? 1 : 0] = stream();
      streams[whole ? 1 : 0].push_back(records[g_toolpath_engine.record_count]);
    }
    const std::vector<PathRecord>& x = streams[0];
    const std::vector<PathRecord>& y = streams[1];
    EXPECT_GT(x.size(), 1000u);
    EXPECT_EQ(x.back().code, PATH_END);
    ASSERT_EQ(x.size(), y.size());
    for (size_t k = 0; k < x.size(); ++k) {
      ASSERT_TRUE(x[k].code == y[k].code && x[k].flag == y[k].flag && x[k].x == y[k].x &&
                  x[k].y == y[k].y && x[k].z == y[k].z && x[k].value == y[k].value)
          << k;
    }
  }
}

// The pockets of the first-run test, each with its tool and the pages its first run may touch.
struct FirstRunCase {
  const char* what;
  Shape (*pocket)();
  double tool;
  long page_bound;
};
const FirstRunCase FIRST_RUN_CASES[] = {
    {"40 round islands, hundreds of rings", first_run_pocket, 0.6, 900},
    {"a many-sided wall: rings of thousands of links", many_sided_pocket, 1.0, 3500},
    {"twelve many-sided pockets, each ring path written over the last", many_pockets, 0.5, 2200},
    {"a floor of tiles: long walls across many index cells", tile_floor_pocket, 2.0, 235},
};

constexpr char FIRST_RUN_CHILD[] = "BRENVIK_FIRST_RUN_CHILD";

// This test program again, running only `test` with FIRST_RUN_CHILD set to `child`; its standard
// output.
std::string run_test_in_fresh_process(const std::string& test, const std::string& child) {
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + test;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(FIRST_RUN_CHILD) + "=" + child);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (started) waitpid(pid, &status, 0);
  return text;
}

// A command-line job, each job of a batch and the first NC program after the program starts are
// first runs: every page the engine's arrays first write is a page fault, and on a loaded
// machine those cost more than the work. The pages touched do not move with the load. The run's
// records, its ring path and the linking's node list each hold one entry per vertex of the path,
// and the rings are held in links: each of these once took 48 or 56 bytes where 40 or 48 hold
// the same numbers, and the islands' first run touched 1,166 pages then (1,072 since). The
// first ring of the last pass, from which the areas the tool cannot reach are found, was copied
// whole where the ring arrays hold it: the many-sided wall's first run touched 7,070 pages then
// (6,985 since). Its linking finds tens of thousands of bridges between the wall's rings and the
// island's, which were put in order through a copy of them all (6,155 pages since). The offset
// steps' scratch and the linking's were pages of their own; from the engine's one block the
// linking works in the steps' pages (5,618 since; the islands' 1,105, where the heap had freed
// room the block does not take). The linking's grid over each ring had down to sixteen cells
// to a link, most of them empty, their counts zeroed page by page (5,588 and 1,067 at about
// one cell to a link). The areas the tool cannot reach were then found in pieces of fresh
// memory, where the linking had just handed the block back (5,447 and 1,050 in the block).
// The linking took room for boundary-island bridges by the links of every ring, where only the
// boundary rings' vertices are searched for them, and its node list's room before the bridges:
// the room neither filled pushed the bridges, the grids and the lists out of the steps' pages
// into fresh ones (5,451 and 1,051 then; 4,842 and 1,047 with the room taken by the rings
// searched from, and the node list's after the bridges). The offset steps filed their
// crossings in arrays of the heap's fresh pages, and the block's pieces handed back waited for
// pieces of their own size, so that each step took room anew (3,718 and 1,047 with those arrays
// in the block, and a piece handed back as the last taken giving its room back at once). The
// engine's block started at 1 MB and doubled as a phase needed, and the wall's linking spread
// over four blocks, the tails of the first three unused (3,896; 3,720 with a first block sized
// by the group's vertex count). The linking kept its arcs' end bearings in an array by ring
// link, written for every link up to the last arc asked (3,662 and 1,024 with the bearings
// worked out where asked). The memo of arc bearings held 8,192 entries, 64 pages its scattered
// hashes touched within any run (966 and 3,590 at 512 entries). An outline's ring path kept what
// it wrote over in an array grown record by record, each doubling fresh heap the C library gave
// back and took again, and the group's cleaned copy grew link by link: twelve separate pockets
// touched 7,830 pages (2,586 with the ring path's room taken once, 2,535 with the copy's too; the
// islands 962, the wall 3,584). Room taken for each outline was fresh heap all the same, 570 pages
// of the plate job on the plain heap: a run now writes behind the buffer's records and is moved
// down when whole, with no copy of what it writes over (2,339; the islands 958), but behind the
// records it moved down it wrote as many pages again as the outline before held: written straight
// over them, the twelve pockets touch 2,107 (2,336 before). An outline cut in one pass held
// its ring path whole, as many pages as its records, only to write its passes from it once:
// written as the ring path is made, a few hundred records at a time, the islands touch 852
// (958 before), the wall 3,430 (3,586). The offset
// steps' index copied a link's entry into every cell it lay in: a floor of tiles, whose walls
// lie in tens of cells, touched 270 pages (241 with each link kept once and a cell listing its
// place). The cells a pocket's tool cannot reach were found in runs of cells grown run by run,
// each doubling fresh heap (226 with the room taken once for as many runs as the rows' crossings
// can make).
// Each run is measured in a process of its own, on a heap nothing
// else used, as a user's first run meets it; the count is the same at any load.
TEST_F(GroupRun, AFirstRunInAFreshProcessTouchesFewPages) {
#ifdef HEAP_OF_ITS_OWN
  GTEST_SKIP() << "the address sanitizer's heap holds freed memory back from reuse";
#endif
  if (const char* child = std::getenv(FIRST_RUN_CHILD)) {
    const FirstRunCase& c = FIRST_RUN_CASES[std::atoi(child)];
    Shape s = c.pocket();
    const std::vector<ContourSettings> settings(s.firsts.size(), pocket_settings(c.tool, 0.4));
    const long at_start = thread_page_faults();
    const int32_t made = run(&s, settings);
    std::printf("first run: %d %ld\n", made, thread_page_faults() - at_start);
    return;
  }
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (size_t k = 0; k < std::size(FIRST_RUN_CASES); ++k) {
    const FirstRunCase& c = FIRST_RUN_CASES[k];
    SCOPED_TRACE(c.what);
    const std::string text = run_test_in_fresh_process("GroupRun." + name, std::to_string(k));
    const size_t at = text.find("first run: ");
    ASSERT_NE(at, std::string::npos) << text;
    int made = 0;
    long pages = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "first run: %d %ld", &made, &pages), 2) << text;
    ASSERT_EQ(made, 1);
    EXPECT_LE(pages, c.page_bound);
  }
}

// A long section of the stream becomes one item. Its builder's arrays grown record by record
// were copied into fresh memory at every doubling: on the C library's heap the old room of a
// large array goes back to the system, so a 40,000-record section touched its arrays' pages
// about twice over. Taken once, the pages touched stay near what the item, its builder and its
// kept places hold.
TEST_F(GroupRun, ALongSectionBecomesItsItemTouchingItsMemoryOnce) {
#ifdef HEAP_OF_ITS_OWN
  GTEST_SKIP() << "the address sanitizer's heap holds freed memory back from reuse";
#endif
  constexpr int32_t LINES = 40000;
  PathRecordBuffer& r = g_outline_collect.records;
  r = {rec(PATH_TOOL, 0, 0, 0, 0, 1), rec(PATH_ROUGHING), rec(PATH_MOVE, 0, 0, 0.2f)};
  for (int32_t k = 1; k <= LINES; ++k) r.push_back(rec(PATH_LINE, k * 0.01f, (k % 2) * 0.5f));
  r.push_back(rec(PATH_END));
  const long before = thread_page_faults();
  ASSERT_EQ(path_records_to_items(), 1);
  const long touched = thread_page_faults() - before;
  ASSERT_EQ(item_link_count(tool_path_items()[0]), LINES);
  // The item's links, the builder's records and its places, and the places kept with the item.
  const size_t held = LINES * (2 * sizeof(LinkRecord) + 4 * sizeof(PointD));
  EXPECT_LE(touched, static_cast<long>(held * 5 / 4 / 4096)) << "held " << held / 4096 << " pages";
}

// The collector's group and its records give their memory back after the last group of the
// run: kept, they would stay with the program under the NC program it writes next, and be
// faulted in afresh for that program's lines.
TEST_F(GroupRun, TheCollectorsGroupGivesItsMemoryBackWhenDone) {
  OutlineCollectState& c = g_outline_collect;
  c.records.assign(1000, PathRecord{});
  c.links.resize(100);
  c.nodes.resize(100);
  c.contour_start.resize(10);
  c.contour_end.resize(10);
  c.settings.resize(10);
  c.contour_owner.resize(10);
  pocket_free();
  EXPECT_EQ(c.records.capacity(), 0u);
  EXPECT_EQ(c.links.capacity(), 0u);
  EXPECT_EQ(c.nodes.capacity(), 0u);
  EXPECT_EQ(c.contour_start.capacity(), 0u);
  EXPECT_EQ(c.contour_end.capacity(), 0u);
  EXPECT_EQ(c.settings.capacity(), 0u);
  EXPECT_EQ(c.contour_owner.capacity(), 0u);
}

// The spill file must hold exactly what the run wrote to it: a file gone or cut short means
// the stream has a hole, and the run stops with the file named rather than make part of a path.
TEST_F(GroupRun, SpillFileMissingOrShortStopsTheRun) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    const char* said;
  };
  const Case cases[] = {
      {"deleted", [](const std::string& p) { std::remove(p.c_str()); }, "is missing"},
      {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, 24 * 100); },
       "holds 2400 bytes"},
      {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "x"; }, "bytes where"},
  };
  for (const Case& c : cases) {
    reset_toolpath_engine();
    g_cam_host_log = CamHostLog{};
    records.clear();
    for (int32_t i = 0; i < 60000; ++i) {
      make_room_for_path_records(&records);
      append_path_record(&records, rec(PATH_LINE, static_cast<float>(i), 1.0f));
    }
    ASSERT_TRUE(g_toolpath_engine.spill_flag) << c.what;
    ASSERT_TRUE(spill_path_records(nullptr, 0)) << c.what;
    const std::string spill = path_spill_file_path();
    c.damage(spill);
    EXPECT_EQ(path_records_to_items(), -1) << c.what;
    EXPECT_TRUE(g_toolpath_engine.abort) << c.what;
    ASSERT_EQ(g_cam_host_log.messages.size(), 1u) << c.what;
    const std::string& m = g_cam_host_log.messages[0];
    EXPECT_NE(m.find(spill), std::string::npos) << c.what << ": " << m;
    EXPECT_NE(m.find(c.said), std::string::npos) << c.what << ": " << m;
    EXPECT_NE(m.find("no NC program"), std::string::npos) << c.what << ": " << m;
    EXPECT_EQ(g_lists.slots[LIST_SLOT_TOOL_PATHS].first, nullptr) << c.what;
    EXPECT_FALSE(file_exists(spill)) << c.what;
  }
}

TEST_F(GroupRun, SpillFileLeftByAnEarlierRunIsNotTakenForThisRunsRecords) {
  // An earlier run spilled and stopped before its records were read back.
  for (int32_t i = 0; i < 60000; ++i) {
    make_room_for_path_records(&records);
    append_path_record(&records, rec(PATH_LINE, static_cast<float>(i), 1.0f));
  }
  ASSERT_TRUE(spill_path_records(nullptr, 0));
  g_toolpath_engine.spill_flag = false;  // as the earlier run's end left it
  ASSERT_TRUE(file_exists(path_spill_file_path()));
  Shape s;
  s.add_closed(rectangle(0, 0, 10, 10));
  ASSERT_EQ(run(&s, {pocket_settings(1.0, 0.4)}), 1);
  ASSERT_FALSE(g_toolpath_engine.spill_flag);
  // The run kept its records in the buffer, so the collector must find no file to read.
  EXPECT_FALSE(file_exists(path_spill_file_path()));
}

// A run that spills nothing touches no file: a job of many small outlines makes a run for each,
// and looking for a spill file every time cost a quarter of a large job's NC run. A file the
// engine did not make (here one put in its place by hand) is therefore left as it stands.
TEST_F(GroupRun, ARunThatSpillsNothingLooksForNoSpillFile) {
  const std::string spill = path_spill_file_path();
  ASSERT_FALSE(spill.empty());
  write_file_bytes(spill, "not the engine's");
  Shape s;
  s.add_closed(rectangle(0, 0, 10, 10));
  ASSERT_EQ(run(&s, {pocket_settings(1.0, 0.4)}), 1);
  ASSERT_FALSE(g_toolpath_engine.spill_flag);
  EXPECT_GT(g_toolpath_engine.record_count, 0);  // the run kept its records in the buffer
  EXPECT_TRUE(file_exists(spill));
}

// Roughing and finishing with one tool are two passes all the same: the stream has a roughing
// and a finishing section, each naming the tool the block gave, and so do the items made of it.
TEST_F(GroupRun, OneToolRoughingAndFinishingAreTwoPassesNamingThatTool) {
  struct Case {
    const char* what;
    int32_t rough_rings, finish_rings;
    int16_t rough_tool, finish_tool;
  };
  const Case cases[] = {
      {"pocket, one tool", RINGS_WHOLE_AREA, 1, 3, 3},
      {"pocket, two tools", RINGS_WHOLE_AREA, 1, 3, 4},
      {"contour inside, one tool", 1, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Shape s;
    s.add_closed(rectangle(0, 0, 20, 12));
    ContourSettings both = two_tool_settings(c.rough_rings, 2.0, 0.4, 1.0, c.finish_rings, 0.2);
    both.rough_tool = test_tool_number(c.rough_tool);
    both.finish_tool = test_tool_number(c.finish_tool);
    g_outline_collect.settings = {both};
    g_outline_collect.ran_contour_count = 1;
    ASSERT_EQ(run(&s, {both}), 1);
    std::vector<int32_t> tools;
    for (const PathRecord& r : stream())
      if (r.code == PATH_TOOL) tools.push_back(r.flag);
    EXPECT_EQ(tools, (std::vector<int32_t>{c.rough_tool, c.finish_tool}));
    EXPECT_EQ(count_code(PATH_ROUGHING), 1);
    EXPECT_EQ(count_code(PATH_FINISHING), 1);
    g_outline_collect.records = stream();
    ASSERT_GE(path_records_to_items(), 2);
    int roughing = 0, finishing = 0;
    for (DrawingItem* item : tool_path_items()) {
      const bool rough = tool_path_item_kind(item) == TOOL_PATH_ROUGHING;
      (rough ? roughing : finishing) += 1;
      EXPECT_EQ(tool_path_item_tool(item), rough ? c.rough_tool : c.finish_tool);
      CamParams params;
      ASSERT_TRUE(get_block_cam(item_block(item), &params));
      EXPECT_EQ((rough ? params.roughing : params.finishing).tool_number,
                rough ? c.rough_tool : c.finish_tool);
    }
    EXPECT_GT(roughing, 0);
    EXPECT_GT(finishing, 0);
    TearDown();
  }
}

TEST_F(GroupRun, OutlinesLeftOutForLackOfAToolAreReportedAsMissingCuts) {
  Shape s;
  s.add_closed(rectangle(0, 0, 10, 10));
  s.add_closed(rectangle(20, 0, 30, 10));
  ContourSettings no_width = pocket_settings(0.0, 0.4);
  EXPECT_EQ(run(&s, {pocket_settings(1.0, 0.4), no_width}), 1);
  EXPECT_NE(g_contour_kernel.EngineStatus & ENGINE_STATUS_BAD_WIDTH, 0);
  ASSERT_EQ(g_cam_host_log.messages.size(), 1u);
  EXPECT_NE(g_cam_host_log.messages[0].find("cuts are missing"), std::string::npos);
  EXPECT_NE(g_cam_host_log.messages[0].find("cutting width"), std::string::npos);
}

TEST_F(GroupRun, OutlineThatIsNotAChainIsReportedAsMissingCuts) {
  Shape s;
  s.add_closed(rectangle(0, 0, 10, 10));
  s.links[2].start_node = s.links[1].start_node;  // the third side starts elsewhere
  EXPECT_EQ(run(&s, {pocket_settings(1.0, 0.4)}), 0);
  ASSERT_EQ(g_cam_host_log.messages.size(), 1u);
  EXPECT_NE(g_cam_host_log.messages[0].find("not a closed chain"), std::string::npos);
}

TEST_F(GroupRun, OutlineInsideAnIslandIsAPocketOfItsOwn) {
  Shape s;
  s.add_closed(rectangle(0, 0, 30, 30));
  s.add_closed(rectangle(5, 5, 25, 25));    // island
  s.add_closed(rectangle(10, 10, 20, 20));  // a pocket inside the island
  const ContourSettings pocket = pocket_settings(1.0, 0.4);
  EXPECT_EQ(run(&s, {pocket, pocket, pocket}), 1);
  EXPECT_EQ(count_code(PATH_GROUP), 2);
}

TEST_F(GroupRun, CounterOfATextIslandIsClearedWithThePocketsSettings) {
  Shape s;
  s.add_closed(rectangle(0, 0, 30, 20));
  s.add_closed(circle(15, 10, 6));  // the letter O standing as an island
  s.add_closed(circle(15, 10, 3));  // its counter
  ContourSettings pocket = pocket_settings(1.0, 0.4);
  pocket.group_order = (2 << 16) + 1;
  ContourSettings island;  // an island carries no tool data
  island.text_char = 1;
  EXPECT_EQ(run(&s, {pocket, island, island}), 1);
  EXPECT_TRUE(g_cam_host_log.messages.empty());
  int groups = 0;
  for (const PathRecord& r : stream()) {
    if (r.code != PATH_GROUP) continue;
    ++groups;
    EXPECT_EQ(r.flag, pocket.group_order);
  }
  EXPECT_EQ(groups, 2);
}

TEST_F(GroupRun, LetterOCutOutsideIsContouredOnBothSidesInRunsOfTheirOwn) {
  Shape s;
  s.add_closed(circle(0, 0, 10));
  s.add_closed(circle(0, 0, 5));
  ContourSettings outside = two_tool_settings(-1, 1.0, 0.99, 0.0, 0, 0.0);
  outside.finish_tool = {};
  outside.text_char = 1;
  EXPECT_EQ(run(&s, {outside, outside}), 1);
  EXPECT_EQ(count_code(PATH_GROUP), 2);
  // The first run goes round the outside of the letter, the second round the inside of its
  // counter, each half a tool away.
  std::vector<double> move_radius;
  for (const PathRecord& r : stream()) {
    if (r.code == PATH_MOVE) move_radius.push_back(std::hypot(r.x, r.y));
  }
  ASSERT_EQ(move_radius.size(), 2u);
  EXPECT_NEAR(move_radius[0], 10.5, 1e-3);
  EXPECT_NEAR(move_radius[1], 4.5, 1e-3);
}

// Blade profiles: a closed outline is cut on both sides, two loops under one blade section;
// an open outline in one loop round it; of several outlines only the first. Every record is a
// move or a feed at the surface, each link cut whole at the blade's offset.
TEST_F(GroupRun, BladeProfilesFollowTheFirstOutlineAtTheirOffset) {
  struct Case {
    const char* what;
    bool open;
    int outlines;
    int loops;
  };
  for (const Case c : {Case{"closed", false, 1, 2}, Case{"open", true, 1, 1},
                       Case{"three outlines", false, 3, 2}}) {
    SetUp();
    Shape s;
    if (c.open) {
      s.add_open({{0, 0}, {10, 0}, {10, 10}});
    } else {
      s.add_closed(rectangle(0, 0, 10, 10));
    }
    for (int k = 1; k < c.outlines; ++k) s.add_closed(rectangle(20 * k, 0, 20 * k + 5, 5));
    ContourSettings blade = pocket_settings(1.0, 0.4);
    blade.profile_mode = c.open ? 1 : 2;
    blade.blade_offset = 0.5;
    blade.tolerance = 0.002;
    blade.finish_tool = test_tool_number(4);
    EXPECT_EQ(run(&s, std::vector<ContourSettings>(c.outlines, blade)), 1) << c.what;
    const std::vector<PathRecord> r = stream();
    ASSERT_GE(r.size(), 4u) << c.what;
    EXPECT_EQ(r[0].code, PATH_GROUP);
    EXPECT_EQ(r[1].code, PATH_TOOL);
    EXPECT_EQ(r[1].flag, 4);
    EXPECT_EQ(r[2].code, PATH_BLADE);
    EXPECT_EQ(count_code(PATH_BLADE), 1) << c.what;
    EXPECT_EQ(count_code(PATH_MOVE), c.loops) << c.what;
    for (size_t k = 3; k < r.size(); ++k) {
      EXPECT_TRUE(r[k].code == PATH_MOVE || r[k].code == PATH_FEED) << c.what << " " << k;
      EXPECT_EQ(r[k].z, 0.0f) << c.what << " " << k;
      // Every point lies at the blade's offset from the first outline: chord ends lie on the
      // offset arcs.
      const std::vector<ContourNode> corners = c.open
          ? std::vector<ContourNode>{{0, 0}, {10, 0}, {10, 10}}
          : std::vector<ContourNode>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
      double d = 1e9;
      for (size_t j = 0; j + 1 < corners.size(); ++j) {
        const ContourNode& a = corners[j];
        const ContourNode& b = corners[j + 1];
        const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        const double t = std::clamp(((r[k].x - a.x) * (b.x - a.x) + (r[k].y - a.y) * (b.y - a.y)) / len2, 0.0, 1.0);
        d = std::min(d, std::hypot(r[k].x - (a.x + t * (b.x - a.x)), r[k].y - (a.y + t * (b.y - a.y))));
      }
      EXPECT_NEAR(d, 0.5, 1e-5) << c.what << " at " << r[k].x << "," << r[k].y;
    }
    EXPECT_EQ(g_contour_kernel.contour_run_mode, 0);
    TearDown();
  }
}

// An open U cut with the tool inside it: where the U is narrower than the tool, the tool keeps
// out; every point cut keeps half the tool from every part of the line, on its side only.
TEST_F(GroupRun, OneSidedOpenProfileKeepsOutOfANarrowU) {
  struct Case {
    double gap;     // between the U's legs
    bool inside;    // the tool's side is inside the U
    bool enters;    // the tool reaches the bottom of the U
  };
  for (const Case c : {Case{0.6, true, false}, Case{3.0, true, true}, Case{0.6, false, false}}) {
    SetUp();
    Shape s;
    // Down the left leg, along the bottom, up the right leg: the inside is on the left.
    const std::vector<ContourNode> u = {{0, 10}, {0, 0}, {c.gap, 0}, {c.gap, 10}};
    s.add_open(u);
    ContourSettings profile = pocket_settings(1.0, 0.4);
    profile.finish_rings = c.inside ? -1 : 1;  // tool left is inside, tool right outside
    profile.profile_mode = PROFILE_ONE_SIDED;
    // Inside a U narrower than the tool there is nowhere to cut at all.
    EXPECT_EQ(run(&s, {profile}), c.inside && !c.enters ? 0 : 1) << c.gap;
    bool at_bottom = false;
    for (const PathRecord& r : stream()) {
      if (r.code != PATH_LINE && r.code != PATH_ARC_CW && r.code != PATH_ARC_CCW &&
          r.code != PATH_MOVE)
        continue;
      double d = 1e9;
      for (size_t j = 0; j + 1 < u.size(); ++j) {
        const ContourNode& a = u[j];
        const ContourNode& b = u[j + 1];
        const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        const double t = std::clamp(((r.x - a.x) * (b.x - a.x) + (r.y - a.y) * (b.y - a.y)) / len2, 0.0, 1.0);
        d = std::min(d, std::hypot(r.x - (a.x + t * (b.x - a.x)), r.y - (a.y + t * (b.y - a.y))));
      }
      EXPECT_GT(d, 0.5 - 1e-4) << c.gap << " at " << r.x << "," << r.y;
      const bool between = r.x > 0 && r.x < c.gap && r.y < 10.5;
      EXPECT_EQ(between, c.inside && c.enters) << c.gap << " at " << r.x << "," << r.y;
      if (r.y < 1 && between) at_bottom = true;
    }
    EXPECT_EQ(at_bottom, c.inside && c.enters) << c.gap;
    TearDown();
  }
}

// Three contour passes of a straight open line: three cuts beside it, a stepover apart, the
// farthest first and the last one half the tool from the line, each from start to end.
TEST_F(GroupRun, OneSidedContourPassesStepAwayFromTheLine) {
  Shape s;
  s.add_open({{0, 0}, {10, 0}});
  ContourSettings profile = pocket_settings(1.0, 0.99);
  profile.finish_stepover = profile.finish_first_stepover = 0.99;
  profile.finish_rings = 3;  // tool right: below the line
  profile.profile_mode = PROFILE_ONE_SIDED;
  ASSERT_EQ(run(&s, {profile}), 1);
  std::vector<double> levels;
  for (const PathRecord& r : stream()) {
    if (r.code == PATH_MOVE) {
      levels.push_back(r.y);
      EXPECT_NEAR(r.x, 0.0, 1e-4) << "each cut starts at the line's start";
    } else if (r.code == PATH_LINE) {
      EXPECT_NEAR(r.x, 10.0, 1e-4) << "and runs to its end";
      EXPECT_NEAR(r.y, levels.back(), 1e-6);
    }
  }
  const double w = 1.0 * RINGS_ROUGH_WIDTH_SHRINK;
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_NEAR(levels[0], -(w / 2 + 2 * 0.99 * w), 1e-4);
  EXPECT_NEAR(levels[1], -(w / 2 + 0.99 * w), 1e-4);
  EXPECT_NEAR(levels[2], -w / 2, 1e-4);
}

// A run that a throw (memory run out) stopped after an outline's passes were written with its
// linking leaves them marked written: the next group's open line, whose passes are written from
// its whole ring path, must not take that mark for its own and write none.
TEST_F(GroupRun, AGroupAfterARunStoppedByAThrowWritesItsOpenLinesPasses) {
  ToolpathEngineState& g = g_toolpath_engine;
  PathRecordBuffer left;
  g.streamed.records = &left;
  g.streamed.written = true;
  Shape s;
  s.add_open({{0, 0}, {10, 0}});
  ContourSettings profile = pocket_settings(1.0, 0.99);
  profile.finish_rings = 1;
  profile.profile_mode = PROFILE_ONE_SIDED;
  ASSERT_EQ(run(&s, {profile}), 1);
  EXPECT_EQ(count_code(PATH_MOVE), 1);
  EXPECT_EQ(count_code(PATH_LINE), 1);
  EXPECT_EQ(g.streamed.records, nullptr);
}

// Arcs are cut in chords whose bulge stays within the tolerance.
TEST_F(GroupRun, BladeChordsStayWithinTheTolerance) {
  struct Case {
    double radius, length, tolerance;
    int chords;
  };
  // A chord of angle a bulges r (1 - cos(a / 2)); the count keeps a at most acos(1 - t / r).
  for (const Case c : {Case{10, 10, 0.002, 49}, Case{1, 0.001, 0.002, 1}, Case{5, 1000, 0.0001, 300},
                       Case{1, 1, 5.0, 1}}) {
    const int n = blade_chord_count(c.radius, c.length, c.tolerance);
    EXPECT_EQ(n, c.chords) << c.radius << " " << c.length;
    if (n < BLADE_MAX_CHORDS && c.tolerance < c.radius) {
      const double a = c.length / c.radius / n;
      EXPECT_LE(c.radius * (1 - std::cos(a / 2)), c.tolerance) << c.radius;
    }
  }
}

// A job of many items makes an engine run per item: the progress box takes a line no oftener
// than every 275 ms across them all (a line per item drew the box thousands of times over a
// large job), the next once that time has passed, and a new job's first at once.
TEST_F(EngineTest, TheRunsOfOneJobShowAProgressLineNoOftenerThanTheInterval) {
  for (int item = 0; item < 50; ++item) {
    pocket_alloc();
    engine_progress("Creating path %d");
  }
  EXPECT_EQ(g_cam_host_log.progress.size(), 1u);
  headless_advance_clock(200);
  pocket_alloc();
  engine_progress("Creating path %d");
  EXPECT_EQ(g_cam_host_log.progress.size(), 1u);
  headless_advance_clock(100);
  pocket_alloc();
  engine_progress("Creating path %d");
  EXPECT_EQ(g_cam_host_log.progress.size(), 2u);
  pocket_free();
  reset_toolpath_engine();
  pocket_alloc();
  engine_progress("Creating path %d");
  EXPECT_EQ(g_cam_host_log.progress.size(), 3u);
  pocket_free();
}

}  // namespace
