// How far a tool path reaches into another item: judged along the places the program cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cam/outline_collect.h"
#include "cam/tool_path_places.h"
#include "cam/tool_path_reach.h"
#include "cam/toolpath_engine.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/pi.h"

namespace {

class ToolPathReachTest : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    reset_outline_collect();
    reset_tool_path_places();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
  }
  void TearDown() override {
    reset_tool_path_places();
    reset_outline_collect();
    MakeNcFixture::TearDown();
  }
  static PathRecord rec(int32_t code, double x = 0, double y = 0, double z = 0, double value = 0) {
    return PathRecord{code, 0, x, y, z, value};
  }
  // The tool-path item of the records, cut by a flat tool `width` wide, made for item `source`.
  static DrawingItem* make_tool_path(const std::vector<PathRecord>& records, float width,
                                     int32_t source) {
    g_outline_collect.records = records;
    if (path_records_to_items() != 1) return nullptr;
    DrawingItem* path = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
    put_block_cam(item_block(path), one_tool_cut(CAM_OP_CONTOUR_OUTSIDE, 1, 3, flat_cut(1, width, 0.5f, 0, 600)));
    set_tool_path_item_source(path, source);
    return path;
  }
};

// Far from the origin a tool-path item's floats stand up to half a float's step (0.0039 mm) off
// the places the engine worked out and the program cuts along. A cut beside a part 50 µm into it
// is judged 50 µm into it, not by where its floats would put it: a straight cut, and an arc whose
// centre no float holds.
TEST_F(ToolPathReachTest, ACutFarOutIsJudgedAlongThePlacesTheProgramCuts) {
  const float x0 = 91132, y0 = -92658;  // the part's corner; its top edge 10 up
  const double top = y0 + 10.0, radius = 2, into = 0.05;
  // The tool's centre 1.95 above the edge: no float holds that height there.
  const double height = top + radius - into;
  ASSERT_NE(static_cast<double>(static_cast<float>(height)), height);
  const double arc_radius = 5, cx = x0 + 10.0, cy = height + arc_radius;
  const double a0 = 200 * PI / 180, a1 = 340 * PI / 180;
  struct Case {
    const char* what;
    std::vector<PathRecord> records;
  };
  const std::vector<Case> cases = {
      {"a straight cut",
       {rec(PATH_FINISHING), rec(PATH_MOVE, x0 + 5.0, height, 0.5), rec(PATH_LINE, x0 + 15.0, height),
        rec(PATH_END)}},
      {"an arc",
       {rec(PATH_FINISHING),
        rec(PATH_MOVE, cx + arc_radius * std::cos(a0), cy + arc_radius * std::sin(a0), 0.5),
        rec(PATH_ARC_CCW, cx + arc_radius * std::cos(a1), cy + arc_radius * std::sin(a1), cx, cy),
        rec(PATH_END)}}};
  const CamParams part = one_tool_cut(CAM_OP_CONTOUR_OUTSIDE, 1, 3, flat_cut(2, 3, 0.5f, 0, 600));
  for (const Case& c : cases) {
    DrawingItem* other = make_item(ITEM_POLYLINE, {{x0, y0}, {x0 + 20, y0}, {x0 + 20, y0 + 10}, {x0, y0 + 10}, {x0, y0}},
                                   part);
    const DrawingItem* path = make_tool_path(c.records, static_cast<float>(2 * radius), item_id(other) + 1);
    ASSERT_NE(path, nullptr) << c.what;
    ToolPathReach found;
    ASSERT_TRUE(find_tool_path_reach({other}, 0.01, &found)) << c.what;
    EXPECT_EQ(found.path, path) << c.what;
    EXPECT_EQ(found.other, other) << c.what;
    EXPECT_NEAR(found.depth, into, 1e-6) << c.what;
    EXPECT_NEAR(found.y, height, 1e-6) << c.what;
    free_list(g_lists.slots[LIST_SLOT_TOOL_PATHS].first);
    g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
    reset_tool_path_places();
    free_current_list();
  }
}

}  // namespace
