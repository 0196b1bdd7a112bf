// Small jobs for tests, built one way: the tool list filled with the test's tools, a flat end
// mill, and the machining block of an item cut by one flat tool, so that a test spells out only
// what it varies. For the tests of the machining layer and the layers above it.
#pragma once

#include <cstdint>
#include <vector>

#include "cam/tools.h"
#include "records/cam_params.h"
#include "store/line_list.h"
#include "tests/support/listed_tool_number.h"

// The tool list (list slot 8)

// Frees what the tool list holds.
inline void free_tool_list() {
  free_list(g_lists.slots[LIST_SLOT_TOOLS].first);
  g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
}

// Makes the tool list hold `tools` in their order, each line's id its tool number; what it held
// is freed, and the current list (the drawing) is left as it is.
inline void list_tools(const std::vector<ToolRecord>& tools) {
  free_tool_list();
  const LineList drawing = g_lists.current;
  g_lists.current = LineList{};
  for (const ToolRecord& t : tools) append_line("tool", tool_record_extra(t))->id = t.tool_number;
  g_lists.slots[LIST_SLOT_TOOLS] = g_lists.current;
  g_lists.current = drawing;
}

// Tools and machining blocks

// A flat end mill of `diameter` in `units` (TOOL_UNITS_*); every other field as a new record
// has it (zero), for the test to set.
inline ToolRecord flat_tool(int16_t number, float diameter, float feed, uint8_t units) {
  ToolRecord t;
  t.shape = TOOL_SHAPE_FLAT;
  t.size = diameter;
  t.tool_number = number;
  t.feed = feed;
  t.units = units;
  return t;
}

// A flat tool `width` wide cutting to `depth` in passes of `step_down` (0 one pass), its path
// rings half its width apart, plunging straight down at half the feed.
inline CamToolBlock flat_cut(int16_t number, float width, float depth, float step_down,
                             float feed) {
  CamToolBlock t;
  t.tool_number = test_tool_number(number);
  t.size = width;
  t.cut_width = width;
  t.cut_depth = depth;
  t.step_down = step_down;
  t.stepover_percent = 50;
  t.ramp_angle = 90;
  t.feed = feed;
  t.rpm = 12000;
  t.plunge_percent = 50;
  return t;
}

// The machining block of an item that one tool cuts (no roughing tool).
inline CamParams one_tool_cut(uint8_t operation, int16_t group, float rapid_height,
                              const CamToolBlock& tool) {
  CamParams p;
  p.operation = operation;
  p.machining_group = group;
  p.rapid_height = rapid_height;
  p.finishing = tool;
  return p;
}
