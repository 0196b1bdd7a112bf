#include "cam/make_nc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "cam/item_walkers.h"
#include "cam/machining_block.h"
#include "cam/machining_order.h"
#include "cam/outline_collect.h"
#include "cam/tools.h"
#include "cam/toolpath_engine.h"
#include "geometry/contour_kernel.h"
#include "geometry/drawing_item.h"
#include "geometry/float2d.h"
#include "geometry/layers.h"
#include "nc/cam_host.h"
#include "nc/code_section_expand.h"
#include "nc/dxf_path.h"
#include "nc/nc_extents.h"
#include "nc/nc_tidy.h"
#include "nc/nc_value_gate.h"
#include "nc/path_code.h"
#include "nc/post_gm.h"
#include "nc/post_processor.h"
#include "nc/proof_file.h"
#include "nc/work_surface.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "records/pen_move.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "text/text_items.h"
#include "text/text_layout.h"

#include "cam/make_nc_internal.h"

using namespace make_nc_internal;

namespace {

// Surface flag bits of the work-surface checks.
constexpr int32_t SURFACE_NEEDS_ANGLE = 0x832;
constexpr int32_t SURFACE_WITHOUT_RADIUS = 0x4001;
constexpr int32_t SURFACE_NEEDS_LENGTH_4 = 0x23C0;
constexpr int32_t SURFACE_ROTARY = 0x3C00;

constexpr char TEXT_ENGRAVER_ON_ROTARY[] =
    "Engraver commands have no rotary axis, so they can not be written for a job on a 4th-axis "
    "work surface: choose a post processor that writes G & M codes, or another work surface.";

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The job's Z shift moves every cut up by itself.
// A depth counts as the program writes it: one that rounds to 0 cuts nothing either. True when
// a block the item cuts with cuts nothing; *depth is its depth.
bool cuts_without_depth(const TextLine* item, const CamParams& params, double* depth) {
  const float shift = g_job_settings.z_shift;
  const auto nothing = [shift](float d) {
    return nc_written_value(static_cast<double>(d) - shift, NC_VALUE_LENGTH) <= 0.0;
  };
  *depth = params.finishing.cut_depth;
  if (nothing(params.finishing.cut_depth)) return true;
  *depth = params.roughing.cut_depth;
  return cuts_with_roughing(item, params) && nothing(params.roughing.cut_depth);
}

// Why the depth cuts nothing, as a left-out line says it.
std::string no_depth_words(double depth) {
  const float shift = g_job_settings.z_shift;
  const double below = depth - shift;
  std::string what = shift == 0.0f ? "its cutting depth" : "its cutting depth with the job's Z shift";
  if (below > 0.0)
    return what + " of " + nc_value_text(below) + " is written as 0 by this program's format (its "
           "least step is " + nc_least_step_text(NC_VALUE_LENGTH) + "), so it would cut nothing";
  return what + " is 0 or less, so it would cut nothing";
}

// The item's Z comes from its own nodes (a 3-D line), not from the cutting depth alone.
bool item_has_own_z(const TextLine* item) {
  if (item_type(item) == ITEM_POINT || item_link_count(item) < 1) return false;
  const LinkRecord* nodes = item_nodes(item);
  return nodes[0].z != 0.0f || nodes[1].z != 0.0f;
}

// An item left out for its depth: its Z comes from the cutting depth alone, and a block it cuts
// with cuts nothing (*depth as cuts_without_depth gives it).
bool left_out_for_depth(const TextLine* item, const CamParams& params, double* depth) {
  return !item_has_own_z(item) && cuts_without_depth(item, params, depth);
}

// The tool as a machine knows it: a tool number is one tool in one program, so two blocks
// naming one number must agree on these.
bool same_tool(const CamToolBlock& a, const CamToolBlock& b) {
  return a.shape == b.shape && a.size == b.size &&
         (a.shape != TOOL_SHAPE_TAPERED || a.tip_diameter == b.tip_diameter);
}

std::string tool_words(const CamToolBlock& tool) {
  const char* unit = g_job_settings.units == JOB_UNITS_INCH ? " in" : " mm";
  if (tool.shape == TOOL_SHAPE_TAPERED)
    return "a " + number_text(tool.size * DEGREES_PER_RADIAN) + " degree tapered tool with a " +
           number_text(tool.tip_diameter) + unit + " tip";
  if (tool.shape == TOOL_SHAPE_BALL) return "a ball end mill of radius " + number_text(tool.size) + unit;
  return "a tool of diameter " + number_text(tool.size) + unit;
}

// A block's tool size passes the value gate, whether or not its tool change is the one the
// program writes: a block of no size under a number would cut with whatever that number's
// tool change brought. Names the item, the block and the size.
bool tool_size_writable(const TextLine* item, const CamToolBlock& tool, bool roughing) {
  std::string problem =
      nc_value_problem(tool.size, NC_VALUE_SIZE, g_job_settings.units == JOB_UNITS_INCH);
  // A diameter or radius that the program writes as 0 offsets and cuts nothing; a taper's size
  // is its angle, no length.
  if (problem.empty() && tool.shape != TOOL_SHAPE_TAPERED)
    problem = nc_written_problem(tool.size, NC_VALUE_SIZE);
  if (problem.empty()) return true;
  g_make_nc.problem_item_id = item_id(item);
  fail(item_label(item) + ": its " + (roughing ? "roughing " : "") + "tool size of " +
       nc_value_text(tool.size) + " " + problem + ", so no NC program was made.");
  return false;
}

// The first value of a block the item cuts with that no program can carry, as the gate words
// it; "" when every one can be carried. `which` leads the field's name ("roughing " or "").
std::string block_refusal(const CamToolBlock& tool, const std::string& which) {
  const NcValueKind feed_kind = tool.feed_unit != 0 ? NC_VALUE_REVOLUTION_FEED : NC_VALUE_FEED;
  std::string r = nc_value_refusal((which + "feed").c_str(), tool.feed, feed_kind);
  if (r.empty())
    r = nc_value_refusal((which + "plunge feed").c_str(),
                         plunge_feed_of(tool.feed, tool.plunge_percent), feed_kind);
  const NcValueKind speed_kind =
      g_encoder_inputs.writes_speed != 0 ? NC_VALUE_WRITTEN_SPEED : NC_VALUE_SPEED;
  if (r.empty()) r = nc_value_refusal((which + "spindle speed").c_str(), tool.rpm, speed_kind);
  if (r.empty()) r = nc_value_refusal((which + "cutting depth").c_str(), tool.cut_depth, NC_VALUE_LENGTH);
  return r;
}

// The second pass of a centerline cut: its extra depth, and its own feed and speed where it has
// them (0 takes the pass's defaults).
std::string second_pass_refusal(const CamToolBlock& tool) {
  std::string r = nc_value_refusal("second pass depth", tool.second_pass_depth, NC_VALUE_LENGTH);
  const NcValueKind feed_kind = tool.feed_unit != 0 ? NC_VALUE_REVOLUTION_FEED : NC_VALUE_FEED;
  if (r.empty() && tool.second_pass_feed != 0.0f)
    r = nc_value_refusal("second pass feed", tool.second_pass_feed, feed_kind);
  const NcValueKind speed_kind =
      g_encoder_inputs.writes_speed != 0 ? NC_VALUE_WRITTEN_SPEED : NC_VALUE_SPEED;
  if (r.empty() && tool.second_pass_rpm > 0)
    r = nc_value_refusal("second pass spindle speed", tool.second_pass_rpm, speed_kind);
  return r;
}

// The first value the item's own fields give that no program can carry; "" when none.
std::string item_values_refusal(const TextLine* item, const CamParams& params) {
  std::string r = nc_value_refusal("Z at surface", params.surface_z, NC_VALUE_LENGTH);
  const bool point = item_type(item) == ITEM_POINT;
  const uint8_t op = params.operation;
  if (r.empty() && point && (op == 2 || op == 5) && params.peck_distance != 0.0f)
    r = nc_value_refusal("peck distance", params.peck_distance, NC_VALUE_PECK);
  // The T word of a tool change: a tool number of 0 or less names no tool a machine holds.
  if (r.empty() && cuts_with_finishing(item, params) && params.finishing.tool_number <= 0)
    r = "its tool number of " + std::to_string(params.finishing.tool_number) +
        " is 0 or less: no tool has it";
  if (r.empty() && cuts_with_finishing(item, params)) r = block_refusal(params.finishing, "");
  if (r.empty() && cuts_with_roughing(item, params)) r = block_refusal(params.roughing, "roughing ");
  if (r.empty() && !point && op == CAM_OP_CENTERLINE && params.finishing.second_pass_depth > 0.0f)
    r = second_pass_refusal(params.finishing);
  return r;
}

}  // namespace

namespace make_nc_internal {

// Every value a user set on an item that the program writes passes the gate before the run,
// so that a refusal names the field the user set (a Z at surface, not the cut's Z it makes).
bool item_values_ready(LineList drawing) {
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    CamParams params;
    if (!item_is_cut(item, &params) || left_out_before_run(item)) continue;
    const std::string refusal = item_values_refusal(item, params);
    if (refusal.empty()) continue;
    g_make_nc.problem_item_id = named_item_id(item);
    fail(item_label(item) + ": " + refusal + ", so no NC program was made.");
    return false;
  }
  return true;
}

// An engraver program is headed by the drawing's extent, the box of the items it machines: a
// corner no command carries is refused with the item whose box reaches it, as that item's own
// coordinates are in a G & M program, never with the item whose moves happen to come first.
bool extent_values_ready(LineList drawing) {
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    if (!selected(item) || item_block(item) == nullptr) continue;
    PointF low{1.0e30f, 1.0e30f}, high{-1.0e30f, -1.0e30f};
    item_bounding_boxes(item);
    grow_box_by_item(item, &low, &high);
    if (high.x < low.x) continue;
    std::string refusal;
    for (const float x : {low.x, high.x})
      if (refusal.empty()) refusal = nc_value_refusal(PATH_EXTENT_X_FIELD, x, NC_VALUE_LENGTH);
    for (const float y : {low.y, high.y})
      if (refusal.empty()) refusal = nc_value_refusal(PATH_EXTENT_Y_FIELD, y, NC_VALUE_LENGTH);
    if (refusal.empty()) continue;
    g_make_nc.problem_item_id = named_item_id(item);
    fail(item_label(item) + ": " + refusal + ", so no NC program was made.");
    return false;
  }
  return true;
}

// The work-surface checks; each failure names what the surface lacks.
bool surface_ready() {
  JobSettings& job = g_job_settings;
  const int32_t flags = job.surface_flag;
  int message = 0;
  if ((flags & SURFACE_NEEDS_ANGLE) != 0 && job.surface_angle == 0.0f)
    message = flags == 2 ? MSG_SURFACE_NEEDS_SLOPE : MSG_SURFACE_NEEDS_ANGLE;
  else if ((flags & SURFACE_WITHOUT_RADIUS) == 0 && job.surface_radius == 0.0f)
    message = MSG_SURFACE_NEEDS_RADIUS;
  else if ((flags & SURFACE_NEEDS_LENGTH_4) != 0 && job.surface_length_4 == 0.0f)
    message = MSG_SURFACE_NEEDS_SECOND_RADIUS;
  else if (!g_make_nc.proof_run && (flags & SURFACE_ROTARY) != 0 &&
           job_post_processor()->coordinate_mode != PP_COORDS_ABSOLUTE)
    message = MSG_SURFACE_NEEDS_ABSOLUTE;
  if (message != 0) {
    host_show_catalogue_message(message);
    job.nc_state = NC_STATE_BACK_TO_SETUP;
    g_make_nc.failure = "The job's work surface is not set up completely.";
    return false;
  }
  const std::string problem = surface_settings_problem();
  if (!problem.empty()) {
    job.nc_state = NC_STATE_BACK_TO_SETUP;
    fail(problem);
    return false;
  }
  if (g_make_nc.output_kind == PP_OUTPUT_VELKOR && job_surface_is_rotary()) {
    job.nc_state = NC_STATE_BACK_TO_SETUP;
    fail(TEXT_ENGRAVER_ON_ROTARY);
    return false;
  }
  return true;
}

// Items whose cut has no tool: the user may give them the defaults of their operation, or stop.
bool tools_ready(LineList drawing) {
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    GeometryBlock* block = item_block(item);
    if (!selected(item) || item_type(item) == ITEM_POINT || block == nullptr) continue;
    CamParams params;
    if (!get_block_cam(block, &params) || !layer_visible(block)) continue;
    if (params.operation == CAM_OP_DRAWING_AID || params.operation == CAM_OP_ISLAND) continue;
    if (params.finishing.cut_width > 0.0f || params.roughing.cut_width > 0.0f) continue;
    // A shaped tool cuts no width at a depth of 0 or less: the depth is what is wrong, and the
    // item is left out and named for it as any item of such a depth is.
    double depth = 0.0;
    if (g_make_nc.output_kind != PP_OUTPUT_DXF && left_out_for_depth(item, params, &depth))
      continue;
    if (host_ask_catalogue_choice(MSG_CHOICE_MISSING_TOOL) == 0) {
      apply_cam_defaults_in_place(block, params.operation);
      continue;
    }
    // The Drawing page shows the item's first point.
    g_make_nc.problem_item_id = item_id(item);
    g_make_nc.result_flags = MAKE_NC_FAILED;
    g_contour_kernel.EngineStatus = MAKE_NC_FAILED;
    g_contour_kernel.ProblemPoint = EngineProblemPoint{item_nodes(item)->point.x,
                                                       item_nodes(item)->point.y};
    g_make_nc.failure = item_label(item) + " has no tool for its cut.";
    return false;
  }
  return true;
}

// The items the run cuts, as the phases pick them: selected, with a cut, on a visible layer.
// Islands shape pockets and are never cut; a marker move cuts nothing either.
bool item_is_cut(const TextLine* item, CamParams* params) {
  GeometryBlock* block = item_block(item);
  if (!selected(item) || item_type(item) == ITEM_RESERVED_22 || block == nullptr ||
      block->cam_kind == GEOMETRY_KIND_DRAWING_AID || !layer_visible(block))
    return false;
  if (!get_block_cam(block, params)) return false;
  return params->operation != CAM_OP_DRAWING_AID && params->operation != CAM_OP_ISLAND &&
         params->item_marker != CAM_ITEM_MARKER_MOVE;
}

// A rapid height at or below the top of the material sends the tool through the work between
// cuts and leaves it there at the end: the run makes nothing until it is mended. The lift
// between items adds the job's Z shift to it.
bool rapid_heights_ready(LineList drawing) {
  const float shift = g_job_settings.z_shift;
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    CamParams params;
    if (!item_is_cut(item, &params)) continue;
    const std::string problem =
        nc_value_problem(params.rapid_height, NC_VALUE_LENGTH, g_job_settings.units == JOB_UNITS_INCH);
    if (!problem.empty()) {
      g_make_nc.problem_item_id = item_id(item);
      fail(item_label(item) + ": its rapid height of " + nc_value_text(params.rapid_height) + " " +
           problem + ", so no NC program was made.");
      return false;
    }
    // The height counts as the program writes it: one that rounds to 0 rapids at the surface.
    const double above = static_cast<double>(params.rapid_height) + shift;
    if (nc_written_value(above, NC_VALUE_LENGTH) > 0.0) continue;
    g_make_nc.problem_item_id = item_id(item);
    std::string height = "its rapid height " + number_text(params.rapid_height);
    if (shift != 0.0f) height += " with the job's Z shift " + number_text(shift);
    if (above > 0.0)
      height += " is written as 0 by this program's format (its least step is " +
                nc_least_step_text(NC_VALUE_LENGTH) + "), at the top of the material";
    else
      height += " is not above the top of the material";
    fail(item_label(item) + ": " + height +
         ", so the tool would rapid through the work. Give it a rapid height above 0: no NC "
         "program was made.");
    return false;
  }
  return true;
}

// Centerline cuts and drills cut with the finishing block alone; the other cuts also rough
// when the roughing block has a tool.
bool cuts_with_roughing(const TextLine* item, const CamParams& params) {
  return params.operation != CAM_OP_CENTERLINE && item_type(item) != ITEM_POINT &&
         params.roughing.tool_number > 0 && params.roughing.cut_width > 0.0f;
}

// A centerline cut, a drill point and an outline copy cut with the finishing block whatever it
// holds; a pocket or contour leaves a finishing block without a tool or a width empty, as its
// roughing block, and is cut with its other block.
bool cuts_with_finishing(const TextLine* item, const CamParams& params) {
  const bool tool_path = item_type(item) != ITEM_POINT &&
                         (pocket_operation(item, params.operation) ||
                          contour_operation(item, params.operation));
  return !tool_path || (params.finishing.tool_number > 0 && params.finishing.cut_width > 0.0f);
}

// The tool number of a block the item cuts with that no tool of the tool list has; 0 when
// every one is listed. A block carries a copy of its tool's data, which a tool number no tool
// has cannot vouch for (typed in an older version, or the tool deleted since).
int unlisted_tool(const TextLine* item, const CamParams& params) {
  const int finishing = params.finishing.tool_number;
  if (finishing != 0 && !find_listed_tool(finishing, nullptr)) return finishing;
  const int roughing = params.roughing.tool_number;
  if (cuts_with_roughing(item, params) && !find_listed_tool(roughing, nullptr)) return roughing;
  return 0;
}

// Items whose cutting depth is 0 or less would cut air at or above the surface; an item whose
// tool is not in the tool list would be cut with data nobody vouches for. Each is left out and
// named, and the rest of the job is machined. With no tool list loaded there is nothing to
// check the tools against.
void leave_out_items_not_cut(LineList drawing) {
  const bool tools_listed = g_lists.slots[LIST_SLOT_TOOLS].first != nullptr;
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    CamParams params;
    if (!item_is_cut(item, &params)) continue;
    const int unlisted = tools_listed ? unlisted_tool(item, params) : 0;
    if (unlisted != 0) {
      g_make_nc.not_cut.insert(item);
      const std::string why = "its tool T" + std::to_string(unlisted) +
                              " is not in the tool list, so its size and feeds are unknown";
      leave_out(item, why.c_str());
      continue;
    }
    double depth = 0.0;
    if (!left_out_for_depth(item, params, &depth)) continue;
    g_make_nc.not_cut.insert(item);
    leave_out(item, no_depth_words(depth).c_str());
  }
}

bool left_out_before_run(const TextLine* item) { return g_make_nc.not_cut.count(item) != 0; }

// Two items that name one tool number with different tools would get one tool change and one
// of them the wrong tool: the run stops naming both. Every block cut has a tool size, so that
// no block slips past the comparison.
bool one_tool_per_number(LineList drawing) {
  struct FirstUse {
    const TextLine* item;
    CamToolBlock tool;
  };
  std::map<int, FirstUse> first_use;
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    CamParams params;
    if (!item_is_cut(item, &params) || left_out_before_run(item)) continue;
    std::vector<const CamToolBlock*> blocks;
    if (cuts_with_finishing(item, params)) blocks.push_back(&params.finishing);
    if (cuts_with_roughing(item, params)) blocks.push_back(&params.roughing);
    for (const CamToolBlock* tool : blocks) {
      if (!tool_size_writable(item, *tool, tool == &params.roughing)) return false;
      if (tool->tool_number <= 0) continue;
      const auto [use, first] = first_use.try_emplace(tool->tool_number, FirstUse{item, *tool});
      if (first || same_tool(use->second.tool, *tool)) continue;
      g_make_nc.problem_item_id = item_id(item);
      const std::string who = use->second.item == item
                                  ? item_label(item) + " names for roughing and finishing"
                                  : item_label(use->second.item) + " and " + item_label(item) +
                                        " both name";
      fail(who + " tool T" + std::to_string(tool->tool_number) + ", as " +
           tool_words(use->second.tool) + " and as " + tool_words(*tool) +
           ": one tool number is one tool in a program. Give one of them another tool number: "
           "no NC program was made.");
      return false;
    }
  }
  return true;
}

}  // namespace make_nc_internal

std::string unlisted_tools_text(LineList drawing) {
  if (g_lists.slots[LIST_SLOT_TOOLS].first == nullptr) return "";
  std::map<int, std::vector<int32_t>> items_of_tool;
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    CamParams params;
    if (!item_is_cut(item, &params)) continue;
    const int tool = unlisted_tool(item, params);
    if (tool != 0) items_of_tool[tool].push_back(item_id(item));
  }
  std::string text;
  for (const auto& [tool, items] : items_of_tool) {
    text += "Tool T" + std::to_string(tool) + " is not in the tool list: item";
    if (items.size() > 1) text += "s";
    for (size_t k = 0; k < items.size(); ++k)
      text += (k == 0 ? " " : ", ") + std::to_string(items[k]);
    text += items.size() > 1 ? " are" : " is";
    text += " left out of the NC program until given a tool of the list.\n";
  }
  return text;
}
