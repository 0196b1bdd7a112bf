#include "cam/make_nc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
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

MakeNcState g_make_nc;

namespace {

// Where a tool-path item keeps its machining group and order: bytes of the line's attributes.
constexpr size_t TOOL_PATH_GROUP_ATTR = 12;
constexpr size_t TOOL_PATH_ORDER_ATTR = 14;
// Surface flag bits of the work-surface checks.
constexpr int32_t SURFACE_NEEDS_ANGLE = 0x832;
constexpr int32_t SURFACE_WITHOUT_RADIUS = 0x4001;
constexpr int32_t SURFACE_NEEDS_LENGTH_4 = 0x23C0;
constexpr int32_t SURFACE_ROTARY = 0x3C00;
// A tapered tool's size is its included angle in radians; the user knows it in degrees.
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

constexpr char TEXT_NO_POST_PROCESSOR[] = "No post processor is set for this job.";
constexpr char TEXT_ENGRAVER_ON_ROTARY[] =
    "Engraver commands have no rotary axis, so they can not be written for a job on a 4th-axis "
    "work surface: choose a post processor that writes G & M codes, or another work surface.";
constexpr char TEXT_CANCELLED[] =
    "NC program cancelled: it was not finished and has not been kept as a program.";
constexpr char TEXT_OUT_OF_MEMORY[] =
    "Out of memory: the NC program could not be finished and has not been kept as a program.";

int16_t attribute_i16(const TextLine* line, size_t at) {
  return static_cast<int16_t>(line->attributes[at] | (line->attributes[at + 1] << 8));
}

bool layer_visible(const GeometryBlock* block) { return g_layers.visibility[block->layer] != 0; }

bool selected(const TextLine* item) { return (item_flags(item) & ITEM_FLAG_SELECTED) != 0; }

const PostProcessorDef* job_post_processor() {
  JobSettings& job = g_job_settings;
  if (job.post_processor == nullptr) job.post_processor = find_post_processor(job.post_processor_number);
  return post_processor_def(job.post_processor);
}

std::string item_label(const TextLine* item) {
  std::string label = "item " + std::to_string(item_id(item));
  if (!item->text.empty() && static_cast<unsigned char>(item->text[0]) >= 32)
    label += " \"" + item->text + "\"";
  return label;
}

void leave_out(const TextLine* item, const char* why) {
  g_make_nc.left_out.push_back(item_label(item) + ": " + why);
}

// The run's failure, kept and told. Told first, and kept only where memory allows: the text
// may be the one that says memory ran out, and it asks for none to be said.
void fail(const char* text) {
  host_show_message(text);
  try {
    g_make_nc.failure = text;
  } catch (const std::bad_alloc&) {
    g_make_nc.failure.clear();
  }
}

void fail(const std::string& text) { fail(text.c_str()); }

// ---- checks ----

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
    if (host_ask_catalogue_choice(MSG_CHOICE_MISSING_TOOL) == 0) {
      apply_cam_defaults(block, params.operation);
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

// The key of a group and order in ToolPathSources.
uint32_t source_key(int16_t group, int16_t order) {
  return static_cast<uint32_t>(static_cast<uint16_t>(group)) << 16 | static_cast<uint16_t>(order);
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

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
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
    if (params.rapid_height + shift > 0.0f) continue;
    g_make_nc.problem_item_id = item_id(item);
    std::string height = "its rapid height " + number_text(params.rapid_height);
    if (shift != 0.0f) height += " with the job's Z shift " + number_text(shift);
    fail(item_label(item) + ": " + height +
         " is not above the top of the material, so the tool would rapid through the work. "
         "Give it a rapid height above 0: no NC program was made.");
    return false;
  }
  return true;
}

bool pocket_operation(const TextLine* item, uint8_t op);
bool contour_operation(const TextLine* item, uint8_t op);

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

// The job's Z shift moves every cut up by itself.
bool cuts_without_depth(const TextLine* item, const CamParams& params) {
  const float shift = g_job_settings.z_shift;
  if (params.finishing.cut_depth - shift <= 0.0f) return true;
  return cuts_with_roughing(item, params) && params.roughing.cut_depth - shift <= 0.0f;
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

// The item's Z comes from its own nodes (a 3-D line), not from the cutting depth alone.
bool item_has_own_z(const TextLine* item) {
  if (item_type(item) == ITEM_POINT || item_link_count(item) < 1) return false;
  const LinkRecord* nodes = item_nodes(item);
  return nodes[0].z != 0.0f || nodes[1].z != 0.0f;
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
                              " is not in the tool list, so its size and feeds are unknown; "
                              "not machined";
      leave_out(item, why.c_str());
      continue;
    }
    if (item_has_own_z(item) || !cuts_without_depth(item, params)) continue;
    g_make_nc.not_cut.insert(item);
    leave_out(item, g_job_settings.z_shift == 0.0f
                        ? "its cutting depth is 0 or less, so it would cut nothing; not machined"
                        : "its cutting depth with the job's Z shift is 0 or less, so it would "
                          "cut nothing; not machined");
  }
}

bool left_out_before_run(const TextLine* item) { return g_make_nc.not_cut.count(item) != 0; }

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
  const std::string problem =
      nc_value_problem(tool.size, NC_VALUE_SIZE, g_job_settings.units == JOB_UNITS_INCH);
  if (problem.empty()) return true;
  g_make_nc.problem_item_id = item_id(item);
  fail(item_label(item) + ": its " + (roughing ? "roughing " : "") + "tool size of " +
       nc_value_text(tool.size) + " " + problem + ", so no NC program was made.");
  return false;
}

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

// ---- set-up ----

// The link boxes are worked out afresh: an item read from a file carries none.
void recompute_extents(LineList drawing) {
  PointF low{1.0e30f, 1.0e30f}, high{-1.0e30f, -1.0e30f};
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    if (!selected(item) || item_block(item) == nullptr) continue;
    item_bounding_boxes(item);
    grow_box_by_item(item, &low, &high);
  }
  if (high.x < low.x) return;
  g_nc_extents.min = low;
  g_nc_extents.max = high;
}

void free_nc_program_list() {
  free_list(g_lists.slots[LIST_SLOT_NC_PROGRAM].first);
  g_lists.slots[LIST_SLOT_NC_PROGRAM] = LineList{};
}

// ---- the tool-path phases ----

bool pocket_operation(const TextLine* item, uint8_t op) {
  if (item_is_text(item)) return op == CAM_OP_ISLAND;
  return op == CAM_OP_SPIRAL_POCKET || op == CAM_OP_CONTOUR_ISLANDS || op == CAM_OP_ISLAND;
}

bool contour_operation(const TextLine* item, uint8_t op) {
  if (item_is_text(item))
    return op == CAM_OP_CONTOUR_INSIDE || op == CAM_OP_CONTOUR_OUTSIDE || op == CAM_OP_SPIRAL_POCKET;
  return op == CAM_OP_CONTOUR_INSIDE || op == CAM_OP_CONTOUR_OUTSIDE || op == CAM_OP_BLADE;
}

bool tool_path_candidate(const TextLine* item) {
  const GeometryBlock* block = item_block(item);
  const uint8_t type = item_type(item);
  return selected(item) && type != ITEM_POINT && type != ITEM_RESERVED_22 && block != nullptr &&
         block->cam_kind != GEOMETRY_KIND_DRAWING_AID && layer_visible(block) &&
         !left_out_before_run(item);
}

bool island_item(const TextLine* item) { return block_cam_op(item_block(item)) == CAM_OP_ISLAND; }

// The last tool-path item: an engine run only appends to the list, so a run that leaves it as
// it was made no path. (Counting the list instead costs a walk of every path made so far.)
const TextLine* last_tool_path_item() { return g_lists.slots[LIST_SLOT_TOOL_PATHS].last; }

// Walks one item into the outline collector with its own machining block; a text item
// character by character.
void collect_item(TextLine* item) {
  CamParams params;
  get_block_cam(item_block(item), &params);
  OutlineCollectState& c = g_outline_collect;
  c.params = params;
  g_encoder_inputs.current_cam_params = params;
  if (item_is_text(item)) {
    c.text_char_counter = 1;
    c.text_char_index = 0;
    text_to_strokes(item, collect_pocket_outline);
    c.text_char_counter = 0;
  } else {
    curve_to_moves(item, collect_pocket_outline);
  }
}

// Texts in a font of open strokes have no outline to cut around.
bool open_stroke_text(TextLine* item) {
  if (!item_is_text(item) || !text_is_single_stroke(item)) return false;
  leave_out(item, "its font draws open strokes, which can be engraved along their centre "
                  "line only, not contoured or pocketed");
  return true;
}

// A stroke-font text set as an island: its letters are open strokes, so the pocket around them
// would be cleared as if they were not there. The run stops before any cut, naming the text and
// showing its place on the Drawing page.
bool open_stroke_island(TextLine* item) {
  return island_item(item) && item_is_text(item) && text_is_single_stroke(item);
}

struct ItemBox {
  PointF low{1e30f, 1e30f};
  PointF high{-1e30f, -1e30f};
  bool known() const { return low.x <= high.x && low.y <= high.y; }
};

// The box of an item; a text's is the frame its layout gave its letters (none before its font
// laid it out).
ItemBox item_box(TextLine* item) {
  ItemBox b;
  const uint8_t* stored = item_is_text(item) ? block_text_layout(item_block(item)) : nullptr;
  if (stored == nullptr) {
    grow_box_by_item(item, &b.low, &b.high);
    return b;
  }
  TextLayout l;
  read_text_layout(stored, &l);
  if (std::all_of(std::begin(l.corners), std::end(l.corners),
                  [](const PointF& p) { return p.x == 0.0f && p.y == 0.0f; }))
    return b;
  for (const PointF& p : l.corners) {
    b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y)};
    b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y)};
  }
  return b;
}

// Whether the two items' boxes overlap: an island apart from a pocket is none of its islands.
// An item whose box is not known is taken to meet every other.
bool boxes_meet(TextLine* a, TextLine* b) {
  const ItemBox p = item_box(a), q = item_box(b);
  if (!p.known() || !q.known()) return true;
  return p.low.x <= q.high.x && q.low.x <= p.high.x && p.low.y <= q.high.y && q.low.y <= p.high.y;
}

void refuse_open_stroke_island(TextLine* item) {
  const ItemBox box = item_box(item);
  std::string place;
  if (box.known()) {
    g_contour_kernel.ProblemPoint.x = (box.low.x + box.high.x) * 0.5f;
    g_contour_kernel.ProblemPoint.y = (box.low.y + box.high.y) * 0.5f;
    char at[96];
    std::snprintf(at, sizeof at, " at X %.4f Y %.4f", g_contour_kernel.ProblemPoint.x,
                  g_contour_kernel.ProblemPoint.y);
    place = at;
    // As for an item without a tool: the Drawing page shows the point.
    g_contour_kernel.EngineStatus |= MAKE_NC_FAILED;
  }
  g_make_nc.result_flags |= MAKE_NC_BACK_TO_DRAWING;
  g_make_nc.cancelled = true;
  g_make_nc.problem_item_id = item_id(item);
  fail("The island " + item_label(item) + place +
       " can not stand: a stroke font has no outline to leave standing: use a TrueType font for "
       "raised letters, or engrave the text. No NC program was made.");
}

// The item whose walk gave outline k of the last group run; null when none is known.
TextLine* outline_item(int32_t k, const std::vector<TextLine*>& collected) {
  const OutlineCollectState& c = g_outline_collect;
  if (k < 0 || static_cast<size_t>(k) >= c.contour_owner.size()) return nullptr;
  const int32_t owner = c.contour_owner[static_cast<size_t>(k)];
  if (owner < 0 || static_cast<size_t>(owner) >= collected.size()) return nullptr;
  return collected[static_cast<size_t>(owner)];
}

std::string problem_point_text() {
  char point[96];
  std::snprintf(point, sizeof point, "X %.4f Y %.4f", g_contour_kernel.ProblemPoint.x,
                g_contour_kernel.ProblemPoint.y);
  return point;
}

// Names the outlines that crossed or touched, where, and what that means for the cut, so that
// the user can find and mend them; the Drawing page shows the point.
void refuse_met_outlines(const std::vector<TextLine*>& collected) {
  const ToolpathEngineState& g = g_toolpath_engine;
  const TextLine* a = outline_item(g.met_outline, collected);
  const TextLine* b = outline_item(g.met_other_outline, collected);
  const std::string at = " at " + problem_point_text();
  std::string text;
  if (a == nullptr || b == nullptr || a == b) {
    const TextLine* item = a != nullptr ? a : b;
    text = "Two outlines of " + (item != nullptr ? item_label(item) : "a machining group") +
           " cross or touch" + at + ": the engine cannot tell which side of them is material, "
           "so no NC program was made. Draw the item's outlines apart.";
  } else if (island_item(a) && island_item(b)) {
    text = item_label(a) + " and " + item_label(b) + ", two islands, cross or touch" + at +
           ": the tool cannot pass between them there, so no NC program was made. Move them "
           "apart, or join them into one island.";
  } else if (island_item(a) || island_item(b)) {
    text = item_label(a) + " and " + item_label(b) + " cross or touch" + at +
           ": the tool would cut through the island there, so no NC program was made. Move the "
           "island off the wall, or draw the wall around it.";
  } else {
    text = item_label(a) + " and " + item_label(b) + " cross or touch" + at +
           ": the engine cannot tell which side of them is material, so no NC program was made. "
           "Move them apart, or give them different machining groups.";
  }
  g_make_nc.result_flags |= MAKE_NC_BACK_TO_DRAWING;
  g_make_nc.cancelled = true;
  if (a != nullptr) g_make_nc.problem_item_id = item_id(a);
  fail(text);
}

// A crossing the engine found without a pair of outlines: one outline that crosses itself.
void refuse_self_crossing(const std::vector<TextLine*>& collected) {
  std::vector<const TextLine*> cut;
  for (const TextLine* item : collected)
    if (!island_item(item)) cut.push_back(item);
  std::string text;
  if (collected.size() == 1) {
    text = item_label(collected[0]) + ": its outline crosses itself";
    g_make_nc.problem_item_id = item_id(collected[0]);
  } else {
    text = "An outline of the machining group";
    if (!cut.empty()) text += " of " + item_label(cut[0]);
    text += " crosses itself or another";
  }
  g_make_nc.result_flags |= MAKE_NC_BACK_TO_DRAWING;
  g_make_nc.cancelled = true;
  fail(text + " near " + problem_point_text() +
       ": the engine cannot tell which side of it is material, so no NC program was made. "
       "Redraw the outline so that it does not cross itself.");
}

// What the engine's run left: false when the whole run must stop (Esc, crossing outlines, a
// tool-path file that could not be written).
bool engine_run_may_go_on(const std::vector<TextLine*>& collected) {
  if (g_toolpath_engine.abort && !g_toolpath_engine.spill_error.empty()) {
    // The engine has told the user why already.
    g_make_nc.cancelled = true;
    g_make_nc.failure = g_toolpath_engine.spill_error;
    return false;
  }
  if (g_toolpath_engine.abort || path_failed()) {
    g_make_nc.cancelled = true;
    fail(TEXT_CANCELLED);
    return false;
  }
  if ((g_contour_kernel.EngineStatus & ENGINE_STATUS_SELF_CROSSING) != 0) {
    if (g_toolpath_engine.met_outline >= 0) {
      refuse_met_outlines(collected);
      return false;
    }
    refuse_self_crossing(collected);
    return false;
  }
  return true;
}

// Items the last group run made no path for. Where the engine refused the group as a whole or
// warned of missing cuts, its message holds the cause, and the item's line points to it.
void name_unmachined(const std::vector<TextLine*>& items) {
  const ToolpathEngineState& g = g_toolpath_engine;
  const char* why = g.group_refused
                        ? "its machining group was refused as a whole (see the message above); "
                          "not machined"
                    : g.missing_cuts_reported
                        ? "the warning on its machining group gives the cause; not machined"
                        : "no tool path fits (is the tool wider than the outline?); not machined";
  for (TextLine* item : items) {
    if (!island_item(item)) leave_out(item, why);
  }
}

// The collected items whose outer outlines made no path in the group's run: a pocket too
// narrow for its tool beside others that were cut. An outline that stands inside another as
// its island is not one of them.
std::vector<TextLine*> members_without_path(const std::vector<TextLine*>& collected) {
  std::vector<TextLine*> missing;
  for (const int32_t k : g_toolpath_engine.uncut_outlines) {
    TextLine* item = outline_item(k, collected);
    if (item == nullptr || std::find(missing.begin(), missing.end(), item) != missing.end())
      continue;
    missing.push_back(item);
  }
  return missing;
}

// Pockets: one engine run per machining group; islands without a group take part in every one.
bool run_pocket_phase(LineList drawing) {
  std::vector<TextLine*> shared, rest;
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    if (!tool_path_candidate(item) || !pocket_operation(item, block_cam_op(item_block(item))))
      continue;
    if (!open_stroke_island(item) && open_stroke_text(item)) continue;
    if (island_item(item) && block_machining_group(item_block(item)) == 0) shared.push_back(item);
    else rest.push_back(item);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const TextLine* a, const TextLine* b) {
    return block_machining_group(item_block(a)) < block_machining_group(item_block(b));
  });
  size_t i = 0;
  while (i < rest.size()) {
    const int16_t group = block_machining_group(item_block(rest[i]));
    // The group's own items follow the shared islands; an outline's owner is its item's place.
    std::vector<TextLine*> collected = shared;
    const size_t first_member = collected.size();
    for (; i < rest.size() && block_machining_group(item_block(rest[i])) == group; ++i)
      collected.push_back(rest[i]);
    // An island that cannot stand inside one of the group's pockets stops the run.
    for (TextLine* item : collected) {
      if (!open_stroke_island(item)) continue;
      for (size_t k = first_member; k < collected.size(); ++k) {
        if (island_item(collected[k]) || !boxes_meet(item, collected[k])) continue;
        refuse_open_stroke_island(item);
        return false;
      }
    }
    const int32_t status = g_contour_kernel.EngineStatus;
    pocket_alloc();
    g_contour_kernel.EngineStatus |= status;
    g_outline_collect.phase = COLLECT_POCKET_PHASE;
    g_outline_collect.mode = COLLECT_MAKE_ITEMS;
    for (size_t k = 0; k < collected.size(); ++k) {
      if (open_stroke_island(collected[k])) continue;  // apart from every pocket of the group
      g_outline_collect.owner = static_cast<int32_t>(k);
      collect_item(collected[k]);
    }
    g_outline_collect.owner = -1;
    const TextLine* before = last_tool_path_item();
    const int32_t r = machine_collected_group();
    if (!engine_run_may_go_on(collected) || r == ENGINE_CANCELLED) return false;
    const std::vector<UnreachedArea>& unreached = g_toolpath_engine.unreached_areas;
    g_make_nc.unreached_areas.insert(g_make_nc.unreached_areas.end(), unreached.begin(),
                                     unreached.end());
    const std::vector<TextLine*> members(collected.begin() + static_cast<long>(first_member),
                                         collected.end());
    name_unmachined(last_tool_path_item() == before ? members : members_without_path(collected));
  }
  return true;
}

// Contours: one engine run per item.
bool run_contour_phase(LineList drawing) {
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    if (!tool_path_candidate(item) || !contour_operation(item, block_cam_op(item_block(item))))
      continue;
    if (open_stroke_text(item)) continue;
    const int32_t status = g_contour_kernel.EngineStatus;
    pocket_alloc();
    g_contour_kernel.EngineStatus |= status;
    g_outline_collect.phase = COLLECT_CONTOUR_PHASE;
    g_outline_collect.mode = COLLECT_MAKE_ITEMS;
    g_outline_collect.owner = 0;
    const TextLine* before = last_tool_path_item();
    collect_item(item);  // the collector runs the engine when the item ends
    g_outline_collect.owner = -1;
    if (!engine_run_may_go_on({item})) return false;
    if (last_tool_path_item() == before) name_unmachined({item});
  }
  return true;
}

// The pocket and contour phases: tool-path items in list slot 11, sorted, with their sources'
// tools, speeds and feeds. A list left by an earlier run is used as it is.
bool run_tool_path_phases(LineList drawing) {
  if (g_lists.slots[LIST_SLOT_TOOL_PATHS].first != nullptr) return true;
  const bool paths_wanted = g_make_nc.output_kind < 2 || (g_job_settings.output_options & 1) != 0;
  if (!paths_wanted) return true;
  reset_toolpath_engine();
  g_contour_kernel.EngineStatus = 0;
  g_make_nc.unreached_areas.clear();
  bool ok = run_pocket_phase(drawing) && run_contour_phase(drawing);
  pocket_free();
  if (!ok) {
    g_make_nc.unreached_areas.clear();
    // The paths of the groups before the stop are not the job's: a later run that found them
    // would take them as a whole and write the rest of the job off without a word.
    free_list(g_lists.slots[LIST_SLOT_TOOL_PATHS].first);
    g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
    return false;
  }
  if (push_list() < 0) return false;
  load_list_slot(LIST_SLOT_TOOL_PATHS);
  sort_list(compare_tool_path_items);
  const ToolPathSources sources = index_tool_path_sources(drawing);
  for (TextLine* t = g_lists.current.first; t != nullptr; t = t->next)
    copy_source_settings(t, sources);
  save_list_slot(LIST_SLOT_TOOL_PATHS);
  pop_list();
  return true;
}

// ---- the direct phase ----

// A DXF export with its drawing-aids option draws items that carry no cut as zero-depth
// centerline cuts of their own group.
bool give_zero_depth_cut(TextLine* copy) {
  GeometryBlock* block = item_block(copy);
  if (block->cam_kind == GEOMETRY_KIND_DRAWING_AID) block = add_item_cam(copy);
  if (block == nullptr) return false;
  apply_cam_defaults(block, CAM_OP_CENTERLINE);
  CamParams params;
  get_block_cam(block, &params);
  params.operation = CAM_OP_CENTERLINE;
  params.finishing.cut_width = 0.0f;
  params.finishing.cut_depth = 0.0f;
  params.surface_z = 0.0f;
  params.machining_group = MACHINING_GROUP_DXF_DRAWING;
  put_block_cam(block, params);
  return true;
}

// Copies the items the direct phase encodes into the current (working) list.
bool collect_direct_items(LineList drawing) {
  const bool dxf = g_make_nc.output_kind == PP_OUTPUT_DXF;
  const uint8_t options = g_job_settings.output_options;
  const bool dxf_aids = dxf && (options & 8) != 0;
  const bool outlines = g_make_nc.proof_run || (dxf && (options & 4) != 0);
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    const GeometryBlock* block = item_block(item);
    if (!selected(item) || item_type(item) == ITEM_RESERVED_22 || block == nullptr ||
        !layer_visible(block))
      continue;
    const uint8_t op = block_cam_op(block);
    const bool point = item_type(item) == ITEM_POINT;
    const bool no_cut = block->cam_kind == GEOMETRY_KIND_DRAWING_AID ||
                        (item_is_text(item) && op == CAM_OP_DRAWING_AID);
    if (no_cut) {
      if (!dxf_aids) continue;
      if (copy_item_with_extra_links(item, 0) != 0) return false;
      if (!give_zero_depth_cut(g_lists.current.last)) return false;
      continue;
    }
    const bool wanted = outlines ? op >= 1 : (point ? op > 0 : op == CAM_OP_CENTERLINE);
    if (!wanted || left_out_before_run(item)) continue;
    if (copy_item_with_extra_links(item, 0) != 0) return false;
    // In a DXF export an outline is the drawing, not a cut: it lies at Z 0, as the drawing aids
    // do, so that the file's only depths are the tool path's.
    if (dxf && outlines && !point && op > CAM_OP_CENTERLINE) {
      if (!give_zero_depth_cut(g_lists.current.last)) return false;
    } else if (outlines && !point && op > CAM_OP_CENTERLINE) {
      GeometryBlock* copy = item_block(g_lists.current.last);
      CamParams params;
      get_block_cam(copy, &params);
      params.machining_group = MACHINING_GROUP_OUTLINE_COPY;
      put_block_cam(copy, params);
    }
  }
  return true;
}

int16_t direct_group(const TextLine* item) { return block_machining_group(item_block(item)); }
int16_t direct_order(const TextLine* item) { return block_machining_order(item_block(item)); }

// The tool-path item goes first when its group is smaller, or the groups are equal and its
// order is not larger.
bool tool_path_first(const TextLine* path, const TextLine* direct) {
  if (path == nullptr) return false;
  const int direct_g = direct == nullptr ? MACHINING_GROUP_EXHAUSTED : direct_group(direct);
  const int path_g = attribute_i16(path, TOOL_PATH_GROUP_ATTR);
  if (path_g != direct_g) return path_g < direct_g;
  return direct == nullptr || attribute_i16(path, TOOL_PATH_ORDER_ATTR) <= direct_order(direct);
}

// Encodes one item; false when the run must stop.
bool encode_item(TextLine* item, bool tool_path) {
  WalkResult result;
  if (tool_path) {
    const char letter = item->attributes[TOOL_PATH_LETTER_ATTR] == 'f' ? PATH_OP_TOOL_FINISHING
                                                                        : PATH_OP_TOOL_ROUGHING;
    result = encode_tool_path_item(item, letter);
  } else {
    result = encode_direct_item(item);
  }
  if (result == WALK_OUT_OF_MEMORY || path_failed()) return false;
  if (result == WALK_SKIPPED_TEXT)
    leave_out(item, "sends no cut: its tool is as wide as the text is high, or its font cannot be read");
  if (result == WALK_ENCODED) {
    ++g_make_nc.items_encoded;
    g_encoder_inputs.finished_line_option = g_job_settings.output_yes_no;
  }
  return true;
}

// A value no NC program can carry stops the run, naming the item, the field and the value.
// False when the encoder stopped for another reason.
bool refuse_unwritable_value(const TextLine* item) {
  const std::string& refusal = path_refusal();
  if (refusal.empty()) return false;
  std::string where = item != nullptr ? item_label(item) : std::string("The program's end");
  if (item != nullptr) g_make_nc.problem_item_id = item_id(item);
  fail(where + ": " + refusal + ", so no NC program was made.");
  return true;
}

bool escape_wanted(int items_done) {
  if (items_done % MAKE_NC_ESCAPE_POLL_ITEMS != 0) return false;
  host_pump_messages();
  return host_escape_pressed();
}

// Merges the sorted direct items (the current list) with the tool-path items and encodes them.
// False when the run was cancelled or ran out of memory.
bool encode_in_order() {
  TextLine* direct = g_lists.current.first;
  TextLine* path = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
  const bool paths_wanted = g_make_nc.output_kind < 2 || (g_job_settings.output_options & 1) != 0;
  if (!paths_wanted) path = nullptr;
  if (direct == nullptr && path == nullptr) return true;
  g_walker.contour_started = 0;
  g_walker.current_tool = 0;
  host_show_progress(MAKE_NC_CENTERLINE_TEXT);
  int done = 0;
  while (direct != nullptr || path != nullptr) {
    if (escape_wanted(done)) {
      g_make_nc.cancelled = true;
      fail(TEXT_CANCELLED);
      return false;
    }
    const bool take_path = tool_path_first(path, direct);
    TextLine* item = take_path ? path : direct;
    if (take_path) path = path->next;
    else direct = direct->next;
    if (!encode_item(item, take_path)) {
      g_make_nc.cancelled = true;
      if (!refuse_unwritable_value(item)) fail(TEXT_OUT_OF_MEMORY);
      return false;
    }
    ++done;
  }
  return true;
}

bool run_direct_phase(LineList drawing) {
  if (push_list() < 0) return false;
  clear_current_list();
  bool ok = collect_direct_items(drawing);
  if (ok) {
    const uint8_t keep_ids = g_lists.keep_ids;
    g_lists.keep_ids = 1;
    sort_list(compare_direct_items);
    g_lists.keep_ids = keep_ids;
    ok = encode_in_order();
  } else {
    g_make_nc.cancelled = true;
    fail(TEXT_OUT_OF_MEMORY);
  }
  if (ok && !g_make_nc.proof_run) {
    g_pen_move.code = PEN_END;
    path_encode_move();
    if (path_failed()) {
      g_make_nc.cancelled = true;
      if (!refuse_unwritable_value(nullptr)) fail(TEXT_OUT_OF_MEMORY);
      ok = false;
    }
  }
  free_current_list();
  pop_list();
  return ok;
}

// ---- output ----

void tidy_nc_program(const PostProcessorDef& def) {
  TextLine* first = g_lists.slots[LIST_SLOT_NC_PROGRAM].first;
  if (def.compact) strip_nc_zeros(first, 1);
  else if (def.word_spaces) space_nc_words(first, 0);
  else remove_nc_spaces(first, 0);
}

// A program without some of the items set for machining says so in its own first lines, in
// the post processor's comment form, so that the file carries it wherever it goes. Output
// without a comment form (engraver commands) carries nothing: the run's status tells.
bool mark_program_partial() {
  const size_t left_out = g_make_nc.left_out.size();
  const std::string& form = g_post_formats.comment_format;
  if (left_out == 0 || form.empty() || g_make_nc.proof_run) return true;
  char note[160];
  std::snprintf(note, sizeof note, "INCOMPLETE PROGRAM: %zu ITEM%s SET FOR MACHINING %s LEFT OUT",
                left_out, left_out == 1 ? "" : "S", left_out == 1 ? "IS" : "ARE");
  std::string line(form.size() + sizeof note, '\0');
  const int length = std::snprintf(line.data(), line.size(), form.c_str(), note);
  line.resize(static_cast<size_t>(std::max(length, 0)));
  // After a tape-start line, which must stay the first. The program's lines end in their own
  // line ends.
  LineList& program = g_lists.slots[LIST_SLOT_NC_PROGRAM];
  const bool tape_start =
      program.first != nullptr && program.first->text.find_first_not_of("%\r\n") == std::string::npos &&
      program.first->text.find('%') != std::string::npos;
  TextLine* after = tape_start ? program.first : nullptr;
  const LineList saved = g_lists.current;
  g_lists.current = program;
  TextLine* made = insert_line(line.c_str(), LineExtra{}, after);
  if (made != nullptr) made->kind = NC_LINE_KIND;
  program = g_lists.current;
  g_lists.current = saved;
  return made != nullptr;
}

int write_output(const PostProcessorDef& def) {
  if (g_make_nc.output_kind == PP_OUTPUT_DXF) {
    // The writer has said why already; saying it again would only repeat it.
    if (!dxf_write_path()) g_make_nc.failure = g_dxf_export.failure;
    return 0;
  }
  const int result = post_process();
  if (g_surface_run.tube_point_pulled) host_show_catalogue_message(MSG_SURFACE_POINT_PULLED);
  if (result == POST_FAILED) {
    fail(g_post_run.failure);
    return 0;
  }
  if (g_make_nc.proof_run) {
    g_job_settings.nc_state = NC_STATE_PROOF_READY;
    return result;
  }
  tidy_nc_program(def);
  if (!mark_program_partial()) {
    fail(TEXT_OUT_OF_MEMORY);
    return 0;
  }
  g_job_settings.nc_state = NC_STATE_PROGRAM_READY;
  return result;
}

void report_left_out() {
  if (g_make_nc.left_out.empty()) return;
  std::string text = MAKE_NC_LEFT_OUT_HEAD;
  for (const std::string& line : g_make_nc.left_out) text += line + "\n";
  host_show_message(text.c_str());
}

// A run that made its program with areas left standing: the Drawing page shows where, as it
// shows the point of a fault, the largest area first.
void point_at_unreached_areas() {
  std::vector<UnreachedArea>& areas = g_make_nc.unreached_areas;
  if (areas.empty()) return;
  std::stable_sort(areas.begin(), areas.end(),
                   [](const UnreachedArea& a, const UnreachedArea& b) { return a.area > b.area; });
  g_contour_kernel.ProblemPoint = {static_cast<float>(areas[0].x), static_cast<float>(areas[0].y)};
  g_contour_kernel.EngineStatus |= ENGINE_STATUS_UNREACHED_AREAS;
}

// The run after the checks, between opening the progress box and freeing the path code.
int run_checked(const PostProcessorDef& def) {
  if (!output_setup()) {
    fail(TEXT_OUT_OF_MEMORY);
    return 0;
  }
  const LineList drawing = g_lists.current;  // renumbering sorted it
  if (!g_make_nc.proof_run) free_nc_program_list();
  if (!run_tool_path_phases(drawing)) return 0;
  if (!run_direct_phase(drawing)) return 0;
  report_left_out();
  if (g_make_nc.items_encoded == 0) {
    g_make_nc.failure = "Nothing was machined.";
    if (g_make_nc.left_out.empty()) host_show_catalogue_message(MSG_NOTHING_TO_MACHINE);
    return 0;
  }
  return write_output(def);
}

}  // namespace

// ---- small operations ------------------------------------------------------------------------------

int prepare_text_items() {
  int count = 0;
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) == 0 || (!item->text.empty() && item->text[0] == '\n')) {
      set_item_flags(item, 0);
      continue;
    }
    if (item_type(item) != ITEM_TEXT || !selected(item)) continue;
    uint8_t* stored = block_text_layout(item_block(item));
    if (stored == nullptr) continue;
    TextLayout layout;
    read_text_layout(stored, &layout);
    if (layout.arc_radius == 0.0f) {
      layout.length = 0.0f;
      write_text_layout(layout, stored);
    }
    layout_text_item(item);
    ++count;
  }
  g_job_settings.text_items_ready = 1;
  return count;
}

void clear_tool_path() {
  TextLine* first = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
  if (first != nullptr) {
    free_list(first);
    host_request_redraw();
    g_job_settings.nc_state &= static_cast<uint8_t>(~(NC_STATE_PROGRAM_READY | NC_STATE_PAGE_LOOP));
  }
  g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
  proof_delete_file();
  // The areas the tool path left standing go with it.
  g_make_nc.unreached_areas.clear();
  g_contour_kernel.EngineStatus &= ~ENGINE_STATUS_UNREACHED_AREAS;
}

void mark_machining_changed() {
  mark_job_changed();
  clear_tool_path();
}

bool any_item_machined() {
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (!selected(item) || item_type(item) == 0) continue;
    const GeometryBlock* block = item_block(item);
    if (block == nullptr) continue;
    if (item_is_text(item)) {
      if (!item->text.empty() && item->text[0] == '\n') {
        set_item_flags(item, 0);
        continue;
      }
      if (block_cam_op(block) != CAM_OP_DRAWING_AID) return true;
    } else if (block->cam_kind != GEOMETRY_KIND_DRAWING_AID) {
      return true;
    }
  }
  return false;
}

int compare_tool_path_items(const TextLine* a, const TextLine* b) {
  const int ga = attribute_i16(a, TOOL_PATH_GROUP_ATTR), gb = attribute_i16(b, TOOL_PATH_GROUP_ATTR);
  if (ga != gb) return ga < gb ? -1 : 1;
  const uint8_t la = a->attributes[TOOL_PATH_LETTER_ATTR], lb = b->attributes[TOOL_PATH_LETTER_ATTR];
  if (la != lb) return la == 'r' ? -1 : (lb == 'r' ? 1 : 0);
  const int oa = attribute_i16(a, TOOL_PATH_ORDER_ATTR), ob = attribute_i16(b, TOOL_PATH_ORDER_ATTR);
  if (oa != ob) return oa < ob ? -1 : 1;
  const LinkRecord* na = item_nodes(a);
  const LinkRecord* nb = item_nodes(b);
  if (na == nullptr || nb == nullptr || na->point.x == nb->point.x) return 0;
  return na->point.x < nb->point.x ? -1 : 1;
}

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

std::string nc_program_title(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name.empty() ? "NO_NAME" : name;
}

bool output_setup() {
  JobSettings& job = g_job_settings;
  job.nc_state = 0;
  if (path_alloc() != 0) return false;
  const PostProcessorDef* def = job_post_processor();
  start_walk_run();
  MoveEncoderInputs& in = g_encoder_inputs;
  in.output_kind = g_make_nc.output_kind;
  in.post_processor = job.post_processor;
  decide_speed_writing();
  in.tool_change_pending = 0;
  in.finished_line_option = 0;
  in.tolerance = tolerance_in_use(job);
  build_coord_formats(*def);
  g_post_run.next_line_number = def->line_numbers ? 1 : -1;
  renumber_machining_order();
  return true;
}

int make_nc_program() {
  // The areas a tool path left standing belong to it, and a run may take it again.
  std::vector<UnreachedArea> unreached = std::move(g_make_nc.unreached_areas);
  reset_make_nc();
  g_make_nc.unreached_areas = std::move(unreached);
  JobSettings& job = g_job_settings;
  host_prepare_view();
  job.nc_run_byte = 0;
  g_make_nc.proof_run = g_proof.run_level != 0;
  const PostProcessorDef* def = job_post_processor();
  if (def == nullptr) {
    fail(TEXT_NO_POST_PROCESSOR);
    return 0;
  }
  g_make_nc.output_kind = g_make_nc.proof_run ? PP_OUTPUT_GM_CODES : def->output_kind;
  g_surface_run = SurfaceRunState{};
  if (g_make_nc.output_kind == PP_OUTPUT_DXF) g_dxf_export.written = false;
  const bool dxf_aids =
      g_make_nc.output_kind == PP_OUTPUT_DXF && (job.output_options & 8) != 0;
  if (!any_item_machined() && !dxf_aids) {
    g_make_nc.failure = "Nothing is set for machining.";
    host_show_catalogue_message(MSG_NOTHING_TO_MACHINE);
    return 0;
  }
  const LineList drawing = g_lists.current;
  if (!surface_ready() || !tools_ready(drawing)) return 0;
  if (g_make_nc.output_kind != PP_OUTPUT_DXF) {
    if (!rapid_heights_ready(drawing)) return 0;
    leave_out_items_not_cut(drawing);
    if (!one_tool_per_number(drawing)) return 0;
  }
  if (job.text_items_ready == 0) prepare_text_items();
  host_open_progress(MAKE_NC_PROGRESS_TEXT);
  if (def->coordinate_mode != PP_COORDS_ABSOLUTE || g_make_nc.output_kind != PP_OUTPUT_GM_CODES)
    recompute_extents(drawing);
  surface_constants();
  const int result = run_checked(*def);
  path_free();
  host_close_progress();
  if (result != 0) point_at_unreached_areas();
  return result;
}

ToolPathSources index_tool_path_sources(LineList sources) {
  ToolPathSources index;
  for (TextLine* s = sources.first; s != nullptr; s = s->next) {
    GeometryBlock* block = item_block(s);
    if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID) continue;
    if (index.first == nullptr) index.first = block;
    if (block_cam_op(block) == CAM_OP_ISLAND) continue;
    // The first item of a group and order is the source; later ones leave it.
    index.by_group_order.emplace(
        source_key(block_machining_group(block), block_machining_order(block)), block);
  }
  return index;
}

void copy_source_settings(TextLine* path_item, const ToolPathSources& sources) {
  const int16_t group = attribute_i16(path_item, TOOL_PATH_GROUP_ATTR);
  const int16_t order = attribute_i16(path_item, TOOL_PATH_ORDER_ATTR);
  const auto found = sources.by_group_order.find(source_key(group, order));
  GeometryBlock* source = found != sources.by_group_order.end() ? found->second : sources.first;
  GeometryBlock* target = item_block(path_item);
  CamParams params;
  if (source == nullptr || target == nullptr || !get_block_cam(source, &params)) return;
  params.operation = CAM_OP_CENTERLINE;
  params.machining_group = group;
  params.machining_order = order;
  // A roughing item whose source has no roughing tool is cut with the finishing tool: no
  // program runs tool 0 at speed 0 and feed 0.
  if (path_item->attributes[TOOL_PATH_LETTER_ATTR] == 'r' && params.roughing.tool_number == 0) {
    path_item->attributes[TOOL_PATH_LETTER_ATTR] = 'f';
  }
  put_block_cam(target, params);
}

void reset_make_nc() { g_make_nc = MakeNcState{}; }
