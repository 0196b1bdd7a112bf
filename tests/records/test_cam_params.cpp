// A machining block through a change of units: every length of it follows the factor, every
// angle, speed and percentage stays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "records/cam_params.h"

namespace {

constexpr double MM_TO_INCH = 1.0 / 25.4;

struct ToolField {
  const char* name;
  float CamToolBlock::*field;
};

// Every float of a tool block with a value of its own, none of them a round number in either
// unit, so that a length left as it was can not pass for a converted one.
void fill_tool(CamToolBlock* tool, uint8_t shape, float base) {
  tool->shape = shape;
  tool->size = base + 0.5f;  // the included angle of a tapered tool, in radians
  tool->tip_diameter = base + 0.25f;
  tool->feed = base + 600.0f;
  tool->step_down = base + 0.75f;
  tool->rpm = 18000;
  tool->plunge_percent = 40;
  tool->stepover_percent = 45;
  tool->ramp_angle = 30;
  tool->second_pass_rpm = 9000;
  tool->second_pass_feed = base + 150.0f;
  tool->second_pass_depth = base + 0.125f;
  tool->cut_width = base + 3.0f;
  tool->cut_depth = base + 1.5f;
  tool->first_stepover = base + 1.75f;
}

void expect_scaled(const char* what, float before, float after) {
  EXPECT_NEAR(after, before * MM_TO_INCH, 1e-6 * (1.0 + std::fabs(before))) << what;
}

TEST(CamParamsUnits, EveryLengthFollowsAndNothingElse) {
  const ToolField always_lengths[] = {
      {"feed", &CamToolBlock::feed},
      {"second-pass feed", &CamToolBlock::second_pass_feed},
      {"step-down", &CamToolBlock::step_down},
      {"cutting width", &CamToolBlock::cut_width},
      {"cutting depth", &CamToolBlock::cut_depth},
      {"first stepover", &CamToolBlock::first_stepover},
  };
  for (const uint8_t shape : {TOOL_SHAPE_FLAT, TOOL_SHAPE_TAPERED, TOOL_SHAPE_BALL}) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    CamParams p;
    p.rapid_height = 5.5f;
    p.surface_z = -1.25f;
    p.finish_allowance = 0.35f;
    p.peck_distance = 1.75f;
    fill_tool(&p.finishing, shape, 1.0f);
    fill_tool(&p.roughing, shape, 2.0f);
    const CamParams before = p;
    scale_cam_lengths(&p, MM_TO_INCH);

    expect_scaled("rapid height", before.rapid_height, p.rapid_height);
    expect_scaled("Z at surface", before.surface_z, p.surface_z);
    expect_scaled("finish allowance", before.finish_allowance, p.finish_allowance);
    expect_scaled("peck distance", before.peck_distance, p.peck_distance);
    for (const bool finishing : {true, false}) {
      SCOPED_TRACE(finishing ? "finishing tool" : "roughing tool");
      const CamToolBlock& was = finishing ? before.finishing : before.roughing;
      const CamToolBlock& now = finishing ? p.finishing : p.roughing;
      for (const ToolField& f : always_lengths) expect_scaled(f.name, was.*f.field, now.*f.field);
      if (shape == TOOL_SHAPE_TAPERED) {
        // A 30 degree V-cutter stays a 30 degree one; its tip is a length.
        EXPECT_EQ(now.size, was.size) << "the included angle";
        expect_scaled("tip diameter", was.tip_diameter, now.tip_diameter);
      } else {
        expect_scaled("size", was.size, now.size);
      }
      // The second pass runs below the finishing tool's depth only.
      if (finishing) expect_scaled("second-pass depth", was.second_pass_depth, now.second_pass_depth);
      else EXPECT_EQ(now.second_pass_depth, was.second_pass_depth);
      EXPECT_EQ(now.rpm, was.rpm);
      EXPECT_EQ(now.second_pass_rpm, was.second_pass_rpm);
      EXPECT_EQ(now.plunge_percent, was.plunge_percent);
      EXPECT_EQ(now.stepover_percent, was.stepover_percent);
      EXPECT_EQ(now.ramp_angle, was.ramp_angle);
    }
  }
}

}  // namespace
