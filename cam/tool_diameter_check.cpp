// Checking and setting tool diameters.
#include "cam/tool_diameter_check.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "cam/item_walkers.h"
#include "cam/machining_block.h"
#include "cam/make_nc.h"
#include "cam/outline_collect.h"
#include "cam/tools.h"
#include "geometry/node_surgery.h"
#include "geometry/polyline_ends.h"
#include "nc/path_code.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/line_list.h"

using std::numbers::pi;

ToolDiameterState g_tool_diameter;

namespace {

// Arcs that sweep nearly nothing or a whole turn are drawn as lines.
constexpr float PREVIEW_WHOLE_TURN = static_cast<float>(2 * pi - 0.0002);
constexpr float PREVIEW_SHORT_SWEEP = 0.0002f;

bool segment(int32_t code) {
  return code == PATH_LINE || code == PATH_ARC_CW || code == PATH_ARC_CCW;
}

// The links of one preview item; the last record is the pen.
struct PreviewRun {
  std::vector<LinkRecord> records;

  int32_t links() const { return static_cast<int32_t>(records.size()) - 1; }
  // The preview becomes drawing items, which keep their places as floats.
  void start_at(double x, double y) {
    records.clear();
    LinkRecord r{};
    r.point = {static_cast<float>(x), static_cast<float>(y)};
    records.push_back(r);
  }
  void add(const PathRecord& p) {
    if (records.empty()) start_at(p.x, p.y);
    LinkRecord& from = records.back();
    from.node_flags = NODE_LOOSE;
    from.code = LINK_RIGID_LINE;
    LinkRecord to{};
    to.point = {static_cast<float>(p.x), static_cast<float>(p.y)};
    records.push_back(to);
    LinkRecord& link = records[records.size() - 2];
    if (p.code != PATH_LINE) {
      link.centre = {static_cast<float>(p.z), static_cast<float>(p.value)};
      link.code = point_distance(&link.point, &link.centre);
      link.link_flags = p.code == PATH_ARC_CW ? LINK_CLOCKWISE : 0;
      arc_angles_from_points(&link);
      if (link.sweep >= PREVIEW_WHOLE_TURN || link.sweep < PREVIEW_SHORT_SWEEP) {
        const PointF start = link.point;
        link = LinkRecord{};
        link.node_flags = NODE_LOOSE;
        link.point = start;
        link.code = LINK_RIGID_LINE;
      }
    }
    link_bounding_box(&link);
  }
};

// Appends the run as an item of the current list. False when no item could be made.
bool make_preview_item(PreviewRun* run) {
  const int32_t n = run->links();
  if (n < 1) return true;
  run->records.front().node_flags = NODE_FIRST;
  run->records.back().node_flags = NODE_CLOSING;
  if (new_geometry_block("", run->records.data(), n, g_tool_diameter.preview_layer,
                         g_tool_diameter.preview_kind) != 0) {
    return false;
  }
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  set_item_flags(item, ITEM_FLAG_SELECTED);
  if (remove_zero_length_links(item) == 0) delete_line(item);
  return true;
}

// The trial settings of the item's copy.
void trial_settings(CamParams* p, float diameter, int kind) {
  if (kind == TRIAL_ANY_SIDE) kind = p->operation == CAM_OP_CONTOUR_OUTSIDE ? 3 : 2;
  p->operation = static_cast<uint8_t>(kind);
  p->contour_passes = 1;
  p->machining_group = 1;
  p->machining_order = 1;
  p->finish_allowance = 0.0f;
  p->finish_option = 0;
  p->finishing.stepover_percent = 50;
  p->finishing.cut_depth = 1.0f;
  p->finishing.step_down = 0.0f;
  p->finishing.cut_width = diameter;
  p->finishing.tool_number = {};
  give_unnumbered_block_tool_one(&p->finishing);
  p->roughing.cut_width = 0.0f;
  p->roughing.tool_number = {};
}

// Walks the copy into the collector in preview mode; each item or character is machined as
// it ends.
void machine_preview(DrawingItem* copy, const CamParams& params) {
  OutlineCollectState& c = g_outline_collect;
  const uint8_t phase = c.phase, mode = c.mode;
  const float tolerance = g_encoder_inputs.tolerance;
  const CamParams walked = g_encoder_inputs.current_cam_params;
  if (!(g_encoder_inputs.tolerance > 0.0f)) {
    g_encoder_inputs.tolerance = g_job_settings.tolerance > 0.0f ? g_job_settings.tolerance : 0.002f;
  }
  c.phase = COLLECT_CONTOUR_PHASE;
  c.mode = COLLECT_PREVIEW;
  c.params = params;
  g_encoder_inputs.current_cam_params = params;
  pocket_alloc();
  if (item_is_text(copy)) {
    c.text_char_counter = 1;
    c.text_char_index = 0;
    text_to_strokes(copy, collect_pocket_outline);
    c.text_char_counter = 0;
  } else {
    curve_to_moves(copy, collect_pocket_outline);
  }
  c.phase = phase;
  c.mode = mode;
  release_room(&c.records);
  g_encoder_inputs.tolerance = tolerance;
  g_encoder_inputs.current_cam_params = walked;
}

// Every preview item closed where its ends meet; an item whose first link is a lead-in loses
// that link and is tried again.
void close_preview_items(float diameter) {
  TextLine* first = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
  if (first == nullptr) return;
  CamParams params;
  if (get_block_cam(item_block(first), &params)) {
    params.finishing.cut_width = diameter;
    put_block_cam(item_block(first), params);
  }
  const float gap = g_preferences.gap_tolerance;
  g_preferences.gap_tolerance = TRIAL_JOIN_GAP;
  for (TextLine* item = first; item != nullptr; item = item->next) {
    item_nodes(item)[0].node_flags |= NODE_FIRST;
    if (close_if_touching(item) == 1 || item_link_count(item) < 3) continue;
    delete_node(item, item_nodes(item), DELETE_NODE_REMOVE);
    close_if_touching(item);
  }
  g_preferences.gap_tolerance = gap;
}

// A flat end mill's diameter matches a width within this part of it (a diameter converted from
// the other unit is off by the float's rounding).
constexpr float WIDTH_MATCH = 1e-5f;

bool cuts_width(const CamToolBlock& listed, uint8_t shape, float width) {
  if (listed.shape != shape) return false;
  if (shape == TOOL_SHAPE_FLAT) return std::fabs(listed.size - width) <= WIDTH_MATCH * width;
  return 2.0f * listed.size >= width;
}

// The listed tool the item's tool becomes to cut `width`: a flat end mill of that diameter, or
// a ball end mill at least that wide (the smallest, the nearest to the width); the tool's own
// number first when it is such a tool. 0 when the list has none.
int listed_tool_for_width(const CamToolBlock& tool, float width, uint8_t units) {
  const CamToolBlock* chosen = nullptr;
  const std::vector<CamToolBlock> listed = listed_tools_in_units(units);
  for (const CamToolBlock& candidate : listed) {
    if (!cuts_width(candidate, tool.shape, width)) continue;
    if (candidate.tool_number == tool.tool_number) return candidate.tool_number;
    if (chosen == nullptr || candidate.size < chosen->size) chosen = &candidate;
  }
  return chosen != nullptr ? chosen->tool_number : 0;
}

}  // namespace

void reset_tool_diameter_check() { g_tool_diameter = ToolDiameterState{}; }

int32_t path_records_to_preview() {
  PreviewRun run;
  bool opened = false;
  const bool read = for_each_run_record([&](const PathRecord& p) {
    if (!opened) {
      if (p.code == PATH_END) return false;
      push_list();
      load_list_slot(LIST_SLOT_TOOL_PATHS);
      opened = true;
    }
    const bool ends = p.code == PATH_MOVE || p.code == PATH_FEED || p.code == PATH_ROUGHING ||
                      p.code == PATH_FINISHING || p.code == PATH_BLADE || p.code >= PATH_TOOL ||
                      p.code == PATH_END;
    if (ends && run.links() > 0) {
      if (!make_preview_item(&run)) return false;
      run.records.clear();
    }
    if (p.code == PATH_MOVE || p.code == PATH_FEED) {
      run.start_at(p.x, p.y);
    } else if (segment(p.code)) {
      run.add(p);
    }
    return p.code != PATH_END;
  });
  if (opened) {
    save_list_slot(LIST_SLOT_TOOL_PATHS);
    pop_list();
  }
  return read && !opened ? 0 : -1;
}

DrawingItem* trial_tool_path(DrawingItem* item, float diameter, int kind) {
  if (item == nullptr || item_block(item) == nullptr) return nullptr;
  if (copy_item_with_extra_links(item, 0) != 0) return nullptr;
  DrawingItem* copy = g_lists.current.last;
  if (item_block(copy)->cam_kind == GEOMETRY_KIND_DRAWING_AID && add_item_cam(copy) == nullptr) {
    delete_line(copy);
    return nullptr;
  }
  CamParams params;
  get_block_cam(item_block(copy), &params);
  trial_settings(&params, diameter, kind);
  put_block_cam(item_block(copy), params);
  machine_preview(copy, params);
  close_preview_items(diameter);
  delete_line(copy);
  return g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
}

int set_tool_width(DrawingItem* item, float width, bool finishing) {
  GeometryBlock* block = item_block(item);
  CamParams params;
  if (block == nullptr || !get_block_cam(block, &params) || params.operation == CAM_OP_DRAWING_AID)
    return 0;
  if (params.operation == CAM_OP_ISLAND) return -1;
  CamToolBlock& tool = finishing ? params.finishing : params.roughing;
  // A flat end mill cuts its own diameter and a ball end mill no more than its own: another
  // width is another tool, the listed one of that size with its number and data, never this
  // tool's number with a size of its own.
  if (tool.shape == TOOL_SHAPE_FLAT || (tool.shape == TOOL_SHAPE_BALL && 2.0f * tool.size < width)) {
    const uint8_t units = g_job_settings.units;
    const int number = listed_tool_for_width(tool, width, units);
    if (number == 0 || take_listed_tool(number, units, true, &tool) != TOOL_TAKEN)
      return TRIAL_WIDTH_NOT_LISTED;
  }
  tool.cut_width = width;
  if (tool.shape != TOOL_SHAPE_FLAT)
    tool.cut_depth = depth_from_cut_width(width, tool.shape, tool.size, tool.tip_diameter);
  put_block_cam(block, params);
  return 1;
}

int offset_text_by_tool_path(DrawingItem* item, float distance, uint8_t cam_kind, uint8_t layer) {
  if (!(std::fabs(distance) >= TRIAL_SMALLEST_OFFSET)) return -1;
  const int kind = distance > 0.0f ? TRIAL_CONTOUR_OUTSIDE : TRIAL_CONTOUR_INSIDE;
  const float diameter = static_cast<float>(2.0 * std::fabs(distance) * TRIAL_WIDTH_GROWTH);
  if (diameter < TRIAL_SMALLEST_DIAMETER) return -1;
  const ToolDiameterState mode = g_tool_diameter;
  // Outlines come back as polylines: a text block would be no outline.
  g_tool_diameter.preview_kind =
      cam_kind == GEOMETRY_KIND_DRAWING_AID ? GEOMETRY_KIND_DRAWING_AID : GEOMETRY_KIND_MACHINABLE;
  g_tool_diameter.preview_layer = layer;
  clear_tool_path();
  DrawingItem* first = trial_tool_path(item, diameter, kind);
  g_tool_diameter = mode;
  if (first == nullptr) return -1;
  int count = 0;
  for (TextLine* t = first; t != nullptr; t = t->next) ++count;
  append_list_of(first);
  g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
  return count;
}

int offset_by_tool_path(DrawingItem* item, float distance) {
  if (item == nullptr || item_block(item) == nullptr) return -1;
  return offset_text_by_tool_path(item, distance, item_block(item)->cam_kind, item_block(item)->layer);
}
