// A run's records that went to its working file are read back a block at a time as the
// tool-path items are made of them: the items, their links and the places kept beside them are
// those the same records make held in memory, wherever the blocks cut the sections.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cam/outline_collect.h"
#include "cam/tool_diameter_check.h"
#include "cam/tool_path_places.h"
#include "cam/toolpath_engine.h"
#include "geometry/drawing_item.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/cam/engine_fixture.h"
#include "tests/support/temp_folder_env.h"

namespace {

using namespace engine_test;
namespace fs = std::filesystem;

// A seeded stream of sections as the engine writes them: group and tool markers, roughing,
// finishing and blade sections (a blade section's later moves each start a section of their
// own), lines, arcs both ways, feeds and moves, some sections long enough to span several of
// the blocks the file is read in.
std::vector<PathRecord> seeded_stream(uint32_t seed) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const auto place = [&] { return 1000.0 + below(200000) * 0.001; };
  std::vector<PathRecord> s;
  const auto add = [&](int32_t code, double x, double y, double z, double value, int32_t flag) {
    s.push_back(PathRecord{code, flag, x, y, z, value});
  };
  for (int k = 0; k < 60; ++k) {
    if (below(3) == 0) add(PATH_GROUP, 0, 0, 0, 0, ((1 + below(4)) << 16) + below(9));
    if (below(2) == 0) add(PATH_TOOL, 0, 0, 0, 0, 1 + below(3));
    const int32_t heads[] = {PATH_ROUGHING, PATH_FINISHING, PATH_BLADE};
    add(heads[below(3)], 0, 0, 0, 0, 0);
    double x = place(), y = place();
    add(PATH_MOVE, x, y, 0.1 * below(5), 0, 0);
    const int length = below(8) == 0 ? 700 + below(1500) : 1 + below(40);
    for (int j = 0; j < length; ++j) {
      const int kind = below(10);
      const double nx = x + (below(2001) - 1000) * 0.01, ny = y + (below(2001) - 1000) * 0.01;
      if (kind < 5) {
        add(PATH_LINE, nx, ny, 0, 0, 0);
      } else if (kind < 7) {
        // About a centre beside the chord, so that the arc has a radius.
        add(below(2) == 0 ? PATH_ARC_CW : PATH_ARC_CCW, nx, ny, (x + nx) / 2 + 3, (y + ny) / 2,
            0);
      } else if (kind < 9) {
        add(PATH_FEED, nx, ny, 0.05 * below(4), 0.5, 0);
      } else {
        add(PATH_MOVE, nx, ny, 0.1 * below(5), 0, 0);
      }
      x = nx;
      y = ny;
    }
  }
  return s;
}

// Everything an item made from the records holds: its header and link bytes, and the places
// kept beside its links.
struct MadeItem {
  std::vector<uint8_t> bytes;
  std::vector<double> places;
  bool operator==(const MadeItem&) const = default;
};

class SpilledItems : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    reset_outline_collect();
    reset_list_store();
    reset_tool_path_places();
    temp_.emplace("brenvik_spilled_items");
    g_job_settings = JobSettings{};
  }
  void TearDown() override {
    free_tool_path_items();
    reset_tool_path_places();
    reset_outline_collect();
    EngineTest::TearDown();
    temp_.reset();
  }

  // The items made so far, then freed.
  static std::vector<MadeItem> take_items() {
    std::vector<MadeItem> made;
    for (DrawingItem* i = g_lists.slots[LIST_SLOT_TOOL_PATHS].first; i != nullptr; i = i->next) {
      MadeItem m;
      const auto* attributes = reinterpret_cast<const uint8_t*>(i->attributes);
      m.bytes.assign(attributes, attributes + ITEM_ATTRIBUTE_BYTES);
      m.bytes.push_back(i->kind);
      m.bytes.insert(m.bytes.end(), i->extra.begin(), i->extra.end());
      for (int32_t k = 0; k <= item_link_count(i); ++k) {
        const PointD node = get_tool_path_node(i, k), centre = get_tool_path_centre(i, k);
        m.places.insert(m.places.end(), {node.x, node.y, centre.x, centre.y});
      }
      made.push_back(std::move(m));
    }
    free_tool_path_items();
    reset_tool_path_places();
    return made;
  }

  // The records written to the run's working file, as a run that spilled left them.
  static void spill_stream(const std::vector<PathRecord>& stream) {
    reset_toolpath_engine();
    g_outline_collect.records.clear();
    ASSERT_TRUE(spill_path_records(stream.data(), static_cast<int32_t>(stream.size())));
    ASSERT_TRUE(spill_path_records(nullptr, 0));
  }

  // The items read back from a spilled run against those of the same records in memory; the
  // working file is gone after the read.
  static void expect_items_of_memory(const std::vector<MadeItem>& in_memory) {
    EXPECT_FALSE(g_toolpath_engine.abort) << g_toolpath_engine.spill_error;
    EXPECT_FALSE(file_exists(path_spill_file_path()));
    const std::vector<MadeItem> from_file = take_items();
    ASSERT_EQ(from_file.size(), in_memory.size());
    for (size_t k = 0; k < in_memory.size(); ++k)
      ASSERT_EQ(from_file[k], in_memory[k]) << "item " << k;
  }

  std::optional<TempFolderEnv> temp_;  // the spill file's folder
};

TEST_F(SpilledItems, ItemsReadBackFromTheFileAreTheItemsOfTheRecordsInMemory) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<PathRecord> stream = seeded_stream(seed);
    ASSERT_GT(stream.size(), 2000u);

    // Held in memory, as a run that did not spill leaves its records.
    reset_toolpath_engine();
    g_outline_collect.records = stream;
    g_outline_collect.records.push_back(PathRecord{PATH_END, 0, 0, 0, 0, 0});
    g_outline_collect.records.push_back(PathRecord{});
    const int32_t made_in_memory = path_records_to_items();
    const std::vector<MadeItem> in_memory = take_items();
    ASSERT_GT(made_in_memory, 60);

    ASSERT_NO_FATAL_FAILURE(spill_stream(stream));
    EXPECT_EQ(path_records_to_items(), made_in_memory);
    expect_items_of_memory(in_memory);
  }
}

// The preview of a run that spilled reads its records back through the same reader as the
// items: the preview items are those of the same records held in memory; a file cut short is
// told as unread, never previewed as whole.
TEST_F(SpilledItems, APreviewReadBackFromTheFileIsThePreviewOfTheRecordsInMemory) {
  for (uint32_t seed = 7; seed <= 9; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<PathRecord> stream = seeded_stream(seed);
    reset_toolpath_engine();
    g_outline_collect.records = stream;
    g_outline_collect.records.push_back(PathRecord{PATH_END, 0, 0, 0, 0, 0});
    g_outline_collect.records.push_back(PathRecord{});
    EXPECT_EQ(path_records_to_preview(), -1);
    const std::vector<MadeItem> in_memory = take_items();
    ASSERT_GT(in_memory.size(), 60u);

    ASSERT_NO_FATAL_FAILURE(spill_stream(stream));
    EXPECT_EQ(path_records_to_preview(), -1);
    expect_items_of_memory(in_memory);
  }
  // A run whose file lost its tail.
  const std::vector<PathRecord> stream = seeded_stream(10);
  ASSERT_NO_FATAL_FAILURE(spill_stream(stream));
  fs::resize_file(path_spill_file_path(), PATH_RECORD_SIZE * (stream.size() / 2));
  EXPECT_EQ(path_records_to_preview(), -1);
  EXPECT_TRUE(g_toolpath_engine.abort);
  EXPECT_FALSE(g_toolpath_engine.spill_error.empty());
  EXPECT_FALSE(file_exists(path_spill_file_path()));
  take_items();
}

}  // namespace
