/*
 * Turns tools between the byte records held on the tool-list lines and the working blocks that
 * machining uses. A lookup walks the lines of the shared list slot in g_lists and decodes each one
 * afresh, so no decoded copy can go stale. A tool on its way to a block is copied, converted to
 * the job's units, and then has its cutting width and depth fitted to the new shape.
 * take_listed_tool runs that whole path and has the host match the list to the job's units before
 * it searches.
 */
#include "cam/tools.h"

#include <cstdio>
#include <cstring>
#include <numbers>

#include "nc/cam_host.h"
#include "records/job_settings.h"
#include "store/record_bytes.h"

using std::numbers::pi;

// ---- Stored layout --------------------------------------------------------------------------

void read_tool_record(const uint8_t in[TOOL_RECORD_SIZE], ToolRecord* tool) {
  // Fields are decoded one by one at fixed little-endian offsets, so struct padding and the
  // machine's byte order play no part. The offsets must stay equal to those in write_tool_record.
  tool->size = get_f32_le(in + 0);
  tool->tip_diameter = get_f32_le(in + 4);
  tool->feed = get_f32_le(in + 8);
  tool->step_down = get_f32_le(in + 12);
  tool->rpm = get_i32_le(in + 16);
  tool->plunge_percent = get_i16_le(in + 20);
  tool->tool_number = get_i16_le(in + 22);
  tool->shape = in[24];
  tool->feed_unit = in[25];
  tool->stepover_percent = in[26];
  tool->ramp_angle = in[27];
  tool->units = in[28];
}

void write_tool_record(const ToolRecord& tool, uint8_t out[TOOL_RECORD_SIZE]) {
  // Clears bytes 29 to 31, which no field below writes.
  std::memset(out, 0, TOOL_RECORD_SIZE);
  put_f32_le(out + 0, tool.size);
  put_f32_le(out + 4, tool.tip_diameter);
  put_f32_le(out + 8, tool.feed);
  put_f32_le(out + 12, tool.step_down);
  put_i32_le(out + 16, tool.rpm);
  put_i16_le(out + 20, tool.plunge_percent);
  put_i16_le(out + 22, tool.tool_number);
  out[24] = tool.shape;
  out[25] = tool.feed_unit;
  out[26] = tool.stepover_percent;
  out[27] = tool.ramp_angle;
  out[28] = tool.units;
}

LineExtra tool_record_extra(const ToolRecord& tool) {
  LineExtra extra(TOOL_RECORD_SIZE, 0);
  write_tool_record(tool, extra.data());
  return extra;
}

bool line_tool_record(const TextLine* line, ToolRecord* tool) {
  // A longer block is accepted and only its first 32 bytes are read; on false the caller's record
  // is untouched.
  if (line == nullptr || line->extra.size() < TOOL_RECORD_SIZE) return false;
  read_tool_record(line->extra.data(), tool);
  return true;
}

// The one maker of a block's tool number from a number (records/cam_params.h): what it makes is
// the number of a record of the tool list, or tool 1, which a record without a number stands as.
class ListedToolHome {
 public:
  // The number passes through unchecked, 0 and negatives included, so take_picked_tool tests it
  // again after the copy.
  static ListedToolNumber of(const ToolRecord& tool) { return ListedToolNumber(tool.tool_number); }
  static ListedToolNumber tool_one() { return ListedToolNumber(1); }
};

void give_unnumbered_block_tool_one(CamToolBlock* block) {
  if (block->tool_number == 0) block->tool_number = ListedToolHome::tool_one();
}

void tool_to_cam_block(const ToolRecord& tool, CamToolBlock* block) {
  block->size = tool.size;
  block->tip_diameter = tool.tip_diameter;
  block->feed = tool.feed;
  block->step_down = tool.step_down;
  block->rpm = tool.rpm;
  block->plunge_percent = tool.plunge_percent;
  block->tool_number = ListedToolHome::of(tool);
  block->shape = tool.shape;
  block->feed_unit = tool.feed_unit;
}

void tool_to_cam_block_in_units(const ToolRecord& tool, uint8_t job_units, CamToolBlock* block) {
  tool_to_cam_block(tool, block);
  // Any units byte other than inch counts as millimetres.
  const uint8_t tool_units = tool.units == TOOL_UNITS_INCH ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
  const double factor = units_factor(tool_units, job_units);
  if (factor == 1.0) return;
  // A tapered tool's size is an angle in radians, so scaling it would change the cutter's shape.
  // With a factor of 25.4, a feed of 15 becomes 381, while rpm and plunge percent stay as they
  // are.
  float* size = block->shape == TOOL_SHAPE_TAPERED ? &block->tip_diameter : &block->size;
  for (float* length : {size, &block->step_down, &block->feed})
    *length = static_cast<float>(*length * factor);
}

void take_picked_tool(const ToolRecord& tool, uint8_t job_units, bool width_gives_depth,
                      CamToolBlock* block) {
  // Must be read before the copy below overwrites it.
  const ListedToolNumber old_number = block->tool_number;
  tool_to_cam_block_in_units(tool, job_units, block);
  if (block->tool_number == 0 && old_number > 0) block->tool_number = old_number;
  if (block->tool_number < 1) block->tool_number = ListedToolHome::tool_one();
  // A flat tool's width does not depend on depth, so the block's depth is left alone.
  if (block->shape == TOOL_SHAPE_FLAT) {
    block->cut_width = block->size;
    return;
  }
  // With a size of 3, a width of 3 or more becomes 2.7, while 2.8 is kept.
  if (block->shape == TOOL_SHAPE_BALL && block->cut_width >= block->size)
    block->cut_width = 0.9f * block->size;
  // With a tip of 0.2, a width of 0.2 or less becomes 0.2002, just wider than the tip.
  if (block->shape == TOOL_SHAPE_TAPERED && block->cut_width <= block->tip_diameter)
    block->cut_width = 1.001f * block->tip_diameter;
  // The width limits above apply even when the depth is not given; a depth of exactly 100 still
  // counts as given.
  if (!depth_is_given(block->cut_depth)) return;
  if (width_gives_depth)
    block->cut_depth =
        depth_from_cut_width(block->cut_width, block->shape, block->size, block->tip_diameter);
  else
    block->cut_width =
        cut_width_from_depth(block->cut_depth, block->shape, block->size, block->tip_diameter);
}

int take_listed_tool(int tool_number, uint8_t job_units, bool width_gives_depth,
                     CamToolBlock* block) {
  // Without this test, 0 would match a listed record that has no number.
  if (tool_number == 0) return TOOL_NOT_LISTED;
  host_match_tool_list_units();
  ToolRecord listed;
  if (!find_listed_tool(tool_number, &listed)) return TOOL_NOT_LISTED;
  take_picked_tool(listed, job_units, width_gives_depth, block);
  return TOOL_TAKEN;
}

bool listed_tool_number(int tool_number, ListedToolNumber* number) {
  ToolRecord listed;
  if (tool_number == 0 || !find_listed_tool(tool_number, &listed)) return false;
  *number = ListedToolHome::of(listed);
  return true;
}

std::vector<CamToolBlock> listed_tools_in_units(uint8_t job_units) {
  host_match_tool_list_units();
  std::vector<CamToolBlock> tools;
  for (const TextLine* line = g_lists.slots[LIST_SLOT_TOOLS].first; line != nullptr;
       line = line->next) {
    ToolRecord listed;
    // Lines without a full record and tools without a positive number are left out. Cutting width
    // and depth are not derived for these blocks.
    if (!line_tool_record(line, &listed) || listed.tool_number <= 0) continue;
    CamToolBlock block;
    tool_to_cam_block_in_units(listed, job_units, &block);
    tools.push_back(block);
  }
  return tools;
}

std::string tool_not_listed_text(int tool_number) {
  // The longest int takes 11 characters in place of the two of %d, so 12 extra bytes are enough.
  char text[sizeof TOOL_NOT_LISTED_FORMAT + 12];
  std::snprintf(text, sizeof text, TOOL_NOT_LISTED_FORMAT, tool_number);
  return text;
}

ToolRecord new_tool_record() {
  ToolRecord tool;
  tool.shape = TOOL_SHAPE_TAPERED;
  tool.size = static_cast<float>(pi / 3);  // 60 degrees
  tool.rpm = 5000;
  tool.plunge_percent = 40;
  tool.stepover_percent = 45;
  tool.ramp_angle = 90;
  tool.units = g_job_settings.units;
  // Depends on the units set just above. Tip diameter and step-down keep their initial 0, which
  // for the step-down means one pass.
  tool.feed = tool.units == TOOL_UNITS_INCH ? 15.0f : 300.0f;
  return tool;
}

// ---- The tool list ----------------------------------------------------------------------------

const char* tool_file_name(bool metric_set) {
  return metric_set ? TOOL_FILE_METRIC_NAME : TOOL_FILE_NAME;
}

ToolRecord default_tool_record() {
  ToolRecord tool = new_tool_record();
  tool.tool_number = 1;
  return tool;
}

ToolRecord first_tool_record() {
  ToolRecord tool;
  // Only the first line is tried: if it holds no full record, the default is returned even when
  // later lines hold tools.
  if (line_tool_record(g_lists.slots[LIST_SLOT_TOOLS].first, &tool)) return tool;
  return default_tool_record();
}

// The first match in list order wins when numbers repeat. Pass a null tool to test only whether
// the number is listed; when nothing matches, the caller's record is unchanged.
bool find_listed_tool(int tool_number, ToolRecord* tool) {
  for (const TextLine* line = g_lists.slots[LIST_SLOT_TOOLS].first; line != nullptr;
       line = line->next) {
    ToolRecord listed;
    if (!line_tool_record(line, &listed) || listed.tool_number != tool_number) continue;
    if (tool != nullptr) *tool = listed;
    return true;
  }
  return false;
}
