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
#include "cam/tool_path_places.h"
#include "cam/tool_path_reach.h"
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

#include "cam/make_nc_internal.h"

using namespace make_nc_internal;

namespace {


// Where a tool-path item keeps its machining group and order: bytes of the line's attributes.
constexpr size_t TOOL_PATH_GROUP_ATTR = 12;
constexpr size_t TOOL_PATH_ORDER_ATTR = 14;

// The key of a group and order in ToolPathSources.
uint32_t source_key(int16_t group, int16_t order) {
  return static_cast<uint32_t>(static_cast<uint16_t>(group)) << 16 | static_cast<uint16_t>(order);
}

// An island takes part in its pocket whether or not it is selected: a text left unticked in the
// Engraving list is not engraved, but the letters it stands for must still stand, or be refused.
bool tool_path_candidate(const TextLine* item) {
  const GeometryBlock* block = item_block(item);
  const uint8_t type = item_type(item);
  return block != nullptr && (selected(item) || island_item(item)) && type != ITEM_POINT &&
         type != ITEM_RESERVED_22 &&
         block->cam_kind != GEOMETRY_KIND_DRAWING_AID && layer_visible(block) &&
         !left_out_before_run(item);
}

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
        if (island_item(collected[k]) || !island_meets_pocket(item, collected[k])) continue;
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
    std::vector<TextLine*> pockets;
    for (size_t k = first_member; k < collected.size(); ++k)
      if (!island_item(collected[k])) pockets.push_back(collected[k]);
    name_tool_paths(before, pockets);
    const std::vector<UnreachedArea>& unreached = g_toolpath_engine.unreached_areas;
    g_make_nc.unreached_areas.insert(g_make_nc.unreached_areas.end(), unreached.begin(),
                                     unreached.end());
    const std::vector<TextLine*> members(collected.begin() + static_cast<long>(first_member),
                                         collected.end());
    if (last_tool_path_item() == before) {
      name_unmachined(members);
      continue;
    }
    const std::vector<TextLine*> missing = members_without_path(collected);
    name_unmachined(missing);
    for (TextLine* member : members)
      if (!island_item(member) && std::find(missing.begin(), missing.end(), member) == missing.end())
        g_make_nc.tool_path_items.push_back(member);
    for (const TextLine* island : islands_cut_around(collected))
      g_make_nc.tool_path_items.push_back(island);
  }
  return true;
}

// The items whose outlines bound material the tool paths must leave alone. A text of open strokes
// has no outline to keep to.
std::vector<DrawingItem*> outlines_kept_apart(LineList drawing) {
  std::vector<DrawingItem*> items;
  for (TextLine* item = drawing.first; item != nullptr; item = item->next) {
    if (!tool_path_candidate(item) || !outline_bounds_material(item, selected(item))) continue;
    if (item_is_text(item) && text_is_single_stroke(item)) continue;
    items.push_back(item);
  }
  return items;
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
    name_tool_paths(before, {item});
    if (last_tool_path_item() == before) name_unmachined({item});
    else g_make_nc.tool_path_items.push_back(item);
  }
  return true;
}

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

// How the direct phase's working copy of an item differs from the item.
enum class DirectCopy : uint8_t {
  AS_DRAWN,     // the item as it stands
  ZERO_DEPTH,   // a zero-depth centerline cut of its own group (a DXF export's drawing)
  OUTLINE_COPY  // an outline drawn in a proof run, in its own group
};

// An item the direct phase encodes, with the group and order its working copy sorts by.
struct DirectItem {
  TextLine* source = nullptr;
  DirectCopy copy = DirectCopy::AS_DRAWN;
  int16_t group = 0;
  int16_t order = 0;
};

// Makes the working copy of an item as the last line of the current list. The encoder may
// change the lines it walks, so it walks a copy, never the drawing's item; each copy is made
// just before it is encoded and freed after, so the phase holds one at a time however many
// items the job has.
bool make_direct_copy(const DirectItem& d) {
  if (copy_item_with_extra_links(d.source, 0) != 0) return false;
  TextLine* copy = g_lists.current.last;
  if (d.copy == DirectCopy::ZERO_DEPTH) return give_zero_depth_cut(copy);
  if (d.copy == DirectCopy::OUTLINE_COPY) {
    GeometryBlock* block = item_block(copy);
    CamParams params;
    get_block_cam(block, &params);
    params.machining_group = MACHINING_GROUP_OUTLINE_COPY;
    put_block_cam(block, params);
  }
  return true;
}

// The items the direct phase encodes, in the order they are cut: by their copies' group and
// order, items of one group and order as they stand in the drawing. A copy as drawn sorts as its
// item does (the copy's machining block is the item's); a changed copy is made once to read
// where it sorts.
bool collect_direct_items(LineList drawing, std::vector<DirectItem>* items) {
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
    DirectItem d{item};
    if (no_cut) {
      if (!dxf_aids) continue;
      d.copy = DirectCopy::ZERO_DEPTH;
    } else {
      const bool wanted = outlines ? op >= 1 : (point ? op > 0 : op == CAM_OP_CENTERLINE);
      if (!wanted || left_out_before_run(item)) continue;
      // In a DXF export an outline is the drawing, not a cut: it lies at Z 0, as the drawing
      // aids do, so that the file's only depths are the tool path's.
      if (outlines && !point && op > CAM_OP_CENTERLINE)
        d.copy = dxf ? DirectCopy::ZERO_DEPTH : DirectCopy::OUTLINE_COPY;
    }
    if (d.copy == DirectCopy::AS_DRAWN) {
      d.group = block_machining_group(block);
      d.order = block_machining_order(block);
    } else {
      const bool made = make_direct_copy(d);
      if (made) {
        const GeometryBlock* copy = item_block(g_lists.current.last);
        d.group = block_machining_group(copy);
        d.order = block_machining_order(copy);
      }
      free_current_list();
      if (!made) return false;
    }
    try {
      items->push_back(d);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  std::stable_sort(items->begin(), items->end(), [](const DirectItem& a, const DirectItem& b) {
    return a.group != b.group ? a.group < b.group : a.order < b.order;
  });
  return true;
}

// The tool-path item goes first when its group is smaller, or the groups are equal and its
// order is not larger.
bool tool_path_first(const TextLine* path, const DirectItem* direct) {
  if (path == nullptr) return false;
  const int direct_g = direct == nullptr ? MACHINING_GROUP_EXHAUSTED : direct->group;
  const int path_g = attribute_i16(path, TOOL_PATH_GROUP_ATTR);
  if (path_g != direct_g) return path_g < direct_g;
  return direct == nullptr || attribute_i16(path, TOOL_PATH_ORDER_ATTR) <= direct->order;
}

// Encodes one item (a tool-path item, or the working copy of the direct item `source`); false
// when the run must stop.
bool encode_item(TextLine* item, bool tool_path, const TextLine* source) {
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
    // A copy keeps its item's number.
    if (tool_path) g_make_nc.tool_path_encoded = true;
    else g_make_nc.machined_items.push_back(source);
    g_encoder_inputs.finished_line_option = g_job_settings.output_yes_no;
  }
  return true;
}

bool escape_wanted(int items_done) {
  if (items_done % MAKE_NC_ESCAPE_POLL_ITEMS != 0) return false;
  host_pump_messages();
  return host_escape_pressed();
}

// Encodes one item: a tool-path item as it stands, a direct item through its working copy, made
// here and freed once encoded. False when the run must stop.
bool encode_next(TextLine* path, const DirectItem* direct) {
  TextLine* item = path;
  if (direct != nullptr) {
    if (!make_direct_copy(*direct)) {
      free_current_list();
      g_make_nc.cancelled = true;
      fail(TEXT_OUT_OF_MEMORY);
      return false;
    }
    item = g_lists.current.last;
  }
  note_item_start(item);
  const TextLine* source = direct != nullptr ? direct->source : nullptr;
  const bool ok = encode_item(item, direct == nullptr, source);
  if (!ok) {
    g_make_nc.cancelled = true;
    if (!refuse_unwritable_value(item)) fail(TEXT_OUT_OF_MEMORY);
  }
  free_current_list();
  return ok;
}

// Frees a tool-path item whose moves the path code holds, for a host that keeps no tool path:
// the next items' moves and the program's text take its memory, where the whole tool path held
// to the end of the run would leave them fresh pages. The items are encoded from the list's
// head, so the list stays the items not yet encoded.
void let_tool_path_item_go(TextLine* item) {
  unlink_node(g_lists.slots[LIST_SLOT_TOOL_PATHS], item);
  forget_tool_path_item_places(item);
  delete_line(item);
}

// Merges the sorted direct items with the tool-path items and encodes them. False when the run
// was cancelled or ran out of memory.
bool encode_in_order(const std::vector<DirectItem>& directs) {
  auto direct = directs.begin();
  TextLine* path = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
  const bool paths_wanted = g_make_nc.output_kind < 2 || (g_job_settings.output_options & 1) != 0;
  if (!paths_wanted) path = nullptr;
  if (direct == directs.end() && path == nullptr) return true;
  g_walker.contour_started = 0;
  g_walker.current_tool = 0;
  host_show_progress(MAKE_NC_CENTERLINE_TEXT);
  int done = 0;
  while (direct != directs.end() || path != nullptr) {
    if (escape_wanted(done)) {
      g_make_nc.cancelled = true;
      fail(TEXT_CANCELLED);
      return false;
    }
    const DirectItem* next_direct = direct != directs.end() ? &*direct : nullptr;
    if (tool_path_first(path, next_direct)) {
      TextLine* item = path;
      path = path->next;
      if (!encode_next(item, nullptr)) return false;
      if (!g_cam_host.keeps_tool_path) let_tool_path_item_go(item);
    } else {
      ++direct;
      if (!encode_next(nullptr, next_direct)) return false;
    }
    ++done;
  }
  return true;
}

}  // namespace

namespace make_nc_internal {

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

bool pocket_operation(const TextLine* item, uint8_t op) {
  if (item_is_text(item)) return op == CAM_OP_ISLAND;
  return op == CAM_OP_SPIRAL_POCKET || op == CAM_OP_CONTOUR_ISLANDS || op == CAM_OP_ISLAND;
}

bool contour_operation(const TextLine* item, uint8_t op) {
  if (item_is_text(item))
    return op == CAM_OP_CONTOUR_INSIDE || op == CAM_OP_CONTOUR_OUTSIDE || op == CAM_OP_SPIRAL_POCKET;
  return op == CAM_OP_CONTOUR_INSIDE || op == CAM_OP_CONTOUR_OUTSIDE || op == CAM_OP_BLADE;
}

bool island_item(const TextLine* item) { return block_cam_op(item_block(item)) == CAM_OP_ISLAND; }

// The pocket and contour phases: tool-path items in list slot 11, sorted, with their sources'
// tools, speeds and feeds. A list left by an earlier run is used as it is.
// The paths of a run that stopped are not the job's: a later run that found them would take them
// as a whole and write the rest of the job off without a word.
static bool forget_tool_paths() {
  g_make_nc.unreached_areas.clear();
  g_make_nc.tool_path_items.clear();
  free_list(g_lists.slots[LIST_SLOT_TOOL_PATHS].first);
  g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
  forget_tool_path_places();
  return false;
}

bool run_tool_path_phases(LineList drawing) {
  if (g_lists.slots[LIST_SLOT_TOOL_PATHS].first != nullptr) return true;
  const bool paths_wanted = g_make_nc.output_kind < 2 || (g_job_settings.output_options & 1) != 0;
  if (!paths_wanted) return true;
  reset_toolpath_engine();
  forget_tool_path_places();
  g_contour_kernel.EngineStatus = 0;
  g_make_nc.unreached_areas.clear();
  g_make_nc.tool_path_items.clear();
  const bool ok = run_pocket_phase(drawing) && run_contour_phase(drawing);
  pocket_free();
  if (!ok) return forget_tool_paths();
  if (push_list() < 0) return false;
  load_list_slot(LIST_SLOT_TOOL_PATHS);
  sort_list(compare_tool_path_items);
  const ToolPathSources sources = index_tool_path_sources(drawing);
  for (TextLine* t = g_lists.current.first; t != nullptr; t = t->next)
    copy_source_settings(t, sources);
  save_list_slot(LIST_SLOT_TOOL_PATHS);
  pop_list();
  // Each tool path keeps out of the items it was not made for: a contour of several passes, or
  // a wide tool, that reaches into the next part is refused, never cut.
  ToolPathReach reach;
  if (find_tool_path_reach(outlines_kept_apart(drawing), tolerance_in_use(g_job_settings),
                           &reach)) {
    refuse_tool_path_reach(reach);
    return forget_tool_paths();
  }
  return true;
}

bool run_direct_phase(LineList drawing) {
  if (push_list() < 0) return false;
  clear_current_list();
  std::vector<DirectItem> directs;
  bool ok = collect_direct_items(drawing, &directs);
  if (ok) {
    ok = encode_in_order(directs);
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

}  // namespace make_nc_internal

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
