// Every refusal of an NC run names the item the user can find: its number as the drawing shows
// it and its place, never "item 0" (the tool paths the engine makes are named as the item they
// were made for), and the field the user set (a Z at surface is no cutting depth). Jobs of
// several items at seeded random places away from the origin are saved as files and run by
// the brenvik-nc tool, one field of one item set to a value no program can carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "nc/nc_value_gate.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/listed_tool_number.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t ENGRAVER_POST = 5;

// The items of every job, in the order they are drawn (their numbers are 1 to 5).
enum Target { LINE = 1, POCKET = 2, CIRCLE = 3, DRILL = 4, POLYLINE = 5 };

struct Case {
  const char* what;
  Target target;
  // Sets the field on the target's block; `far` is a length past the largest a program writes.
  std::function<void(CamParams*, float far)> damage;
  const char* field;  // as the refusal must name it: "its <field> of"
  bool moved = false;  // the target stands at X `far` instead
  // A feed a G & M format writes as 0 with its one or two decimals, which an engraver's speed
  // of four decimals of a centimetre a second still carries.
  bool gm_decimals = false;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a pocket's feed of 1e30", POCKET, [](CamParams* p, float) { p->finishing.feed = 1e30f; },
       "feed"},
      {"a pocket's feed written as 0", POCKET, [](CamParams* p, float) { p->finishing.feed = 0.04f; },
       "feed", false, true},
      {"a pocket's plunge feed written as 0", POCKET,
       [](CamParams* p, float) {
         p->finishing.feed = 0.1f;
         p->finishing.plunge_percent = 40;
       },
       "plunge feed", false, true},
      {"a pocket's spindle speed of 0", POCKET, [](CamParams* p, float) { p->finishing.rpm = 0; },
       "spindle speed"},
      {"a pocket's cutting depth of 1e30", POCKET,
       [](CamParams* p, float) { p->finishing.cut_depth = 1e30f; }, "cutting depth"},
      {"a pocket's Z at surface of 1e30", POCKET, [](CamParams* p, float) { p->surface_z = 1e30f; },
       "Z at surface"},
      {"a pocket's roughing feed of 1e30", POCKET,
       [](CamParams* p, float) {
         p->roughing = p->finishing;
         p->roughing.feed = 1e30f;
       },
       "roughing feed"},
      {"a pocket far out", POCKET, [](CamParams*, float) {}, "X coordinate", true},
      {"a circle's feed of 1e30", CIRCLE, [](CamParams* p, float) { p->finishing.feed = 1e30f; },
       "feed"},
      {"a circle far out", CIRCLE, [](CamParams*, float) {}, "X coordinate", true},
      {"a line's Z at surface of 1e30", LINE, [](CamParams* p, float) { p->surface_z = 1e30f; },
       "Z at surface"},
      {"a line's rapid height past the largest", LINE,
       [](CamParams* p, float far) { p->rapid_height = far; }, "rapid height"},
      {"a line's second pass feed of 1e30", LINE,
       [](CamParams* p, float) {
         p->finishing.second_pass_depth = 0.1f;
         p->finishing.second_pass_feed = 1e30f;
       },
       "second pass feed"},
      {"a line's second pass speed of 1e6", LINE,
       [](CamParams* p, float) {
         p->finishing.second_pass_depth = 0.1f;
         p->finishing.second_pass_rpm = 1000000;
       },
       "second pass spindle speed"},
      {"a polyline far out", POLYLINE, [](CamParams*, float) {}, "X coordinate", true},
      {"a polyline's tool number of 0", POLYLINE,
       [](CamParams* p, float) { p->finishing.tool_number = test_tool_number(0); }, "tool number"},
      {"a drill's Z at surface of 1e30", DRILL, [](CamParams* p, float) { p->surface_z = 1e30f; },
       "Z at surface"},
      {"a drill's feed of 1e30", DRILL, [](CamParams* p, float) { p->finishing.feed = 1e30f; },
       "feed"},
      {"a drill's peck written as 0", DRILL, [](CamParams* p, float) { p->peck_distance = 0.00001f; },
       "peck distance"},
  };
  return all;
}

class NcItemNames : public NcToolFixture {
 protected:
  // A flat tool from the tool list, in the job's unit (u: the unit's length of a millimetre).
  static CamToolBlock tool(int16_t number, float diameter, float u) {
    CamToolBlock t;
    t.tool_number = test_tool_number(number);
    t.size = t.cut_width = diameter * u;
    t.cut_depth = 1.0f * u;
    t.stepover_percent = 50;
    t.ramp_angle = 90;
    t.feed = 300.0f * u;
    t.rpm = 12000;
    t.plunge_percent = 50;
    return t;
  }
  static CamParams block(uint8_t operation, int16_t group, const CamToolBlock& t, float u) {
    CamParams p;
    p.operation = operation;
    p.machining_group = group;
    p.rapid_height = 5.0f * u;
    p.finishing = t;
    return p;
  }

  // The five items, the target damaged (and moved to X `far`); the target. An engraver, which
  // has no stop for a tool change, cuts them all with one tool.
  DrawingItem* make_job(const Case& c, std::mt19937* draw, float u, float far, bool one_tool) {
    const auto at = [&](float low, float span) { return (low + static_cast<float>((*draw)() % 1000) * span / 1000) * u; };
    const CamToolBlock fine = one_tool ? tool(6, 3, u) : tool(4, 1, u);
    const CamToolBlock drill = one_tool ? tool(6, 3, u) : tool(10, 3, u);
    std::vector<CamParams> blocks = {
        block(CAM_OP_CENTERLINE, 1, fine, u),    block(CAM_OP_SPIRAL_POCKET, 2, tool(6, 3, u), u),
        block(CAM_OP_CONTOUR_OUTSIDE, 3, tool(6, 3, u), u), block(CAM_OP_CONTOUR_INSIDE, 4, drill, u),
        block(CAM_OP_CENTERLINE, 5, fine, u)};
    blocks[DRILL - 1].peck_distance = 0.5f * u;
    c.damage(&blocks[c.target - 1], far);
    std::vector<float> xs;
    for (int k = 0; k < 5; ++k) xs.push_back(at(60.0f + 80.0f * k, 20.0f));
    if (c.moved) xs[c.target - 1] = far;
    const float y = at(40, 200);
    std::vector<DrawingItem*> items;
    float x = xs[0];
    items.push_back(make_item(ITEM_POLYLINE, {{x, y}, {x + 40 * u, y + 10 * u}}, blocks[0]));
    x = xs[1];
    items.push_back(make_item(ITEM_POLYLINE,
                              {{x, y}, {x + 30 * u, y}, {x + 30 * u, y + 20 * u}, {x, y + 20 * u}, {x, y}},
                              blocks[1]));
    items.push_back(make_circle(xs[2] + 10 * u, y + 10 * u, 8 * u, blocks[2]));
    items.push_back(make_drill_pattern(xs[3], y, 0, 0, 0, 0, blocks[3]));
    x = xs[4];
    items.push_back(make_item(ITEM_POLYLINE, {{x, y}, {x + 20 * u, y + 20 * u}, {x + 40 * u, y}}, blocks[4]));
    return items[c.target - 1];
  }
};

// The bounds of the item's drawing, `slack` wider on every side.
bool holds(DrawingItem* item, double x, double y, double slack) {
  PointF low{1e30f, 1e30f}, high{-1e30f, -1e30f};
  item_bounding_boxes(item);
  grow_box_by_item(item, &low, &high);
  return x >= low.x - slack && x <= high.x + slack && y >= low.y - slack && y <= high.y + slack;
}

// In every post processor (the engraver's heads its commands with the drawing's extent, which
// the item that reaches farthest makes) and both units.
TEST_F(NcItemNames, EveryRefusalNamesTheItemAndTheFieldTheUserSet) {
  std::mt19937 draw(93);
  for (int16_t post = 0; post <= ENGRAVER_POST; ++post)
  for (const bool inch : {false, true}) {
    const float u = inch ? 1.0f / 25.4f : 1.0f;
    const float far = static_cast<float>(1.2 * nc_value_most(NC_VALUE_LENGTH, inch));
    for (const Case& c : cases()) {
      if (c.gm_decimals && post == ENGRAVER_POST) continue;
      SCOPED_TRACE(std::string(c.what) + (inch ? ", inch" : ", mm") + ", post " + std::to_string(post));
      SetUp();
      last_id_ = 0;
      g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
      g_job_settings.post_processor_number = post;
      DrawingItem* target = make_job(c, &draw, u, far, post == ENGRAVER_POST);
      const fs::path job = save_job();
      const fs::path out = folder_ / "out.nc";
      EXPECT_EQ(run_tool(quoted(job) + " " + quoted(out)) >> 8, 1) << tool_log();
      EXPECT_FALSE(fs::exists(out));
      const std::string said = tool_log();
      EXPECT_EQ(said.find("item 0"), std::string::npos) << said;
      const std::string head = "item " + std::to_string(c.target) + " at X ";
      const size_t at = said.find(head);
      if (at == std::string::npos) {
        ADD_FAILURE() << "the target is not named: " << said;
        TearDown();
        continue;
      }
      // The one item named is the target, at its place.
      for (int other = 1; other <= 5; ++other) {
        if (other == c.target) continue;
        EXPECT_EQ(said.find("item " + std::to_string(other) + " "), std::string::npos) << said;
      }
      double x = 0, y = 0;
      EXPECT_EQ(std::sscanf(said.c_str() + at + head.size(), "%lf Y %lf", &x, &y), 2) << said;
      EXPECT_TRUE(holds(target, x, y, 0.001)) << x << ", " << y << "\n" << said;
      const std::string field = std::string(": its ") + c.field + " of ";
      EXPECT_NE(said.find(field, at), std::string::npos) << field << "\n" << said;
      TearDown();
    }
  }
}

}  // namespace
