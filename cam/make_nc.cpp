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

MakeNcState g_make_nc;

namespace make_nc_internal {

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

void leave_out(const TextLine* item, const char* why) {
  g_make_nc.left_out.push_back(item_label(item) + ": " + why);
  ++g_make_nc.left_out_items;
}

void leave_out_items(const std::vector<TextLine*>& items, const char* why) {
  // Named one by one up to this many; more are told as ranges and a count.
  constexpr size_t MOST_NAMED = 3;
  if (items.empty()) return;
  if (items.size() <= MOST_NAMED) {
    for (const TextLine* item : items) leave_out(item, why);
    return;
  }
  std::vector<int32_t> ids;
  for (const TextLine* item : items) ids.push_back(item_id(item));
  std::sort(ids.begin(), ids.end());
  std::string ranges;
  for (size_t k = 0; k < ids.size();) {
    size_t end = k;
    while (end + 1 < ids.size() && ids[end + 1] <= ids[end] + 1) ++end;
    if (k != 0) ranges.append(", ");
    ranges.append(std::to_string(ids[k]));
    if (ids[end] != ids[k]) ranges.append("-").append(std::to_string(ids[end]));
    k = end + 1;
  }
  g_make_nc.left_out.push_back(std::to_string(items.size()) + " items (" + ranges + "): " + why);
  g_make_nc.left_out_items += static_cast<int32_t>(items.size());
}

// The run's failure, kept and told. Told first, and kept only where memory allows: the text
// may be the one that says memory ran out, and it asks for none to be said.
void fail(const char* text) {
  g_make_nc.result_flags |= MAKE_NC_REFUSED;
  host_show_message(text);
  try {
    g_make_nc.failure = text;
  } catch (const std::bad_alloc&) {
    g_make_nc.failure.clear();
  }
}

void fail(const std::string& text) { fail(text.c_str()); }

}  // namespace make_nc_internal

using namespace make_nc_internal;

namespace {

constexpr char TEXT_NO_POST_PROCESSOR[] = "No post processor is set for this job.";

// A program without some of the items set for machining says so in its own first lines, so
// that the file carries it wherever it goes: in parentheses, the comment every G & M control
// reads, whatever comment form the post processor writes otherwise (a line a control rejects
// would stop the program before it starts). Engraver commands have no comment: the run's
// status tells.
bool mark_program_partial(const PostProcessorDef& def) {
  const size_t left_out = static_cast<size_t>(g_make_nc.left_out_items);
  if (left_out == 0 || g_make_nc.output_kind != PP_OUTPUT_GM_CODES || g_make_nc.proof_run) return true;
  char note[160];
  std::snprintf(note, sizeof note, "INCOMPLETE PROGRAM: %zu ITEM%s SET FOR MACHINING %s LEFT OUT",
                left_out, left_out == 1 ? "" : "S", left_out == 1 ? "IS" : "ARE");
  NcLine line = NcGate::comment_line(PP_COMMENTS_PARENTHESES, note);
  // Tidied as every line of the program, from the program's start: a comment leaves the tidy's
  // memory of motion words as it found it.
  NcLineTidy tidy = nc_line_tidy_of(def);
  line.tidy(&tidy);
  // After a tape-start line, which must stay the first. The program's lines end in their own
  // line ends.
  const std::string first = first_nc_program_line();
  const bool tape_start = !first.empty() && first.find_first_not_of("%\r\n") == std::string::npos &&
                          first.find('%') != std::string::npos;
  return insert_nc_program_line(line, tape_start);
}

// Frees the tool-path items once the path code holds them, for a host that keeps no tool path
// (each item went as it was encoded; this frees what a run did not encode): the items it
// machined were counted, and the areas it left standing stay for the warning.
void let_tool_path_go() {
  free_list(g_lists.slots[LIST_SLOT_TOOL_PATHS].first);
  g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
  forget_tool_path_places();
  g_make_nc.tool_path_items.clear();
}

int write_output(const PostProcessorDef& def) {
  if (g_make_nc.output_kind == PP_OUTPUT_DXF) {
    // The writer has said why already; saying it again would only repeat it.
    if (!dxf_write_path()) g_make_nc.failure = g_dxf_export.failure;
    return 0;
  }
  if (!g_cam_host.keeps_tool_path) let_tool_path_go();
  g_post_run.tidy = g_make_nc.proof_run ? NcLineTidy{} : nc_line_tidy_of(def);
  const int result = post_process();
  g_post_run.tidy = NcLineTidy{};
  if (g_surface_run.tube_point_pulled) host_show_catalogue_message(MSG_SURFACE_POINT_PULLED);
  if (result == POST_FAILED) {
    fail(name_post_failure());
    // The lines written before the stop are no program: nothing of them is shown as one.
    if (!g_make_nc.proof_run) free_nc_program();
    return 0;
  }
  if (g_make_nc.proof_run) {
    g_job_settings.nc_state = NC_STATE_PROOF_READY;
    return result;
  }
  if (!mark_program_partial(def)) {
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

// The items the program machines: those the direct phase encoded and, where the tool path
// was encoded, the items it cuts or was cut around; each once.
void count_machined_items() {
  std::vector<const TextLine*> items = g_make_nc.machined_items;
  if (g_make_nc.tool_path_encoded)
    items.insert(items.end(), g_make_nc.tool_path_items.begin(), g_make_nc.tool_path_items.end());
  std::sort(items.begin(), items.end());
  g_make_nc.items_machined =
      static_cast<int32_t>(std::unique(items.begin(), items.end()) - items.begin());
}

// The run after the checks, between opening the progress box and freeing the path code.
int run_checked(const PostProcessorDef& def) {
  if (!output_setup()) {
    fail(TEXT_OUT_OF_MEMORY);
    return 0;
  }
  const LineList drawing = g_lists.current;  // renumbering sorted it
  g_make_nc.drawing = drawing;
  if (!g_make_nc.proof_run) free_nc_program();
  if (!run_tool_path_phases(drawing)) return 0;
  if (!run_direct_phase(drawing)) return 0;
  report_left_out();
  count_machined_items();
  if (g_make_nc.items_encoded == 0) {
    g_make_nc.failure = "Nothing was machined.";
    // The items left out were named: no empty program is shown after them.
    if (!g_make_nc.left_out.empty()) g_make_nc.result_flags |= MAKE_NC_REFUSED;
    if (g_make_nc.left_out.empty()) host_show_catalogue_message(MSG_NOTHING_TO_MACHINE);
    return 0;
  }
  return write_output(def);
}

}  // namespace

int prepare_text_items() {
  int count = 0;
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) == 0 || (!item->text.empty() && item->text[0] == '\n')) {
      set_item_flags(item, 0);
      continue;
    }
    // An island text shapes its pocket even when it is not selected: it is laid out too.
    if (item_type(item) != ITEM_TEXT || item_block(item) == nullptr ||
        !(selected(item) || island_item(item)))
      continue;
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
  forget_tool_path_places();
  proof_delete_file();
  // The areas the tool path left standing, and the items it machined, go with it.
  g_make_nc.unreached_areas.clear();
  g_make_nc.tool_path_items.clear();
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
  // The areas a tool path left standing and the items it machines belong to it, and a run may
  // take it again.
  std::vector<UnreachedArea> unreached = std::move(g_make_nc.unreached_areas);
  std::vector<const TextLine*> tool_path_items = std::move(g_make_nc.tool_path_items);
  reset_make_nc();
  g_make_nc.unreached_areas = std::move(unreached);
  g_make_nc.tool_path_items = std::move(tool_path_items);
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
  // The checks judge heights, depths, sizes, feeds and speeds as this run's format writes them.
  build_coord_formats(*def);
  g_encoder_inputs.output_kind = g_make_nc.output_kind;
  g_encoder_inputs.post_processor = job.post_processor;
  decide_speed_writing();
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
  g_make_nc.drawing = drawing;
  if (!surface_ready() || !tools_ready(drawing)) return 0;
  if (g_make_nc.output_kind != PP_OUTPUT_DXF) {
    if (!rapid_heights_ready(drawing)) return 0;
    leave_out_items_not_cut(drawing);
    if (!one_tool_per_number(drawing) || !item_values_ready(drawing)) return 0;
    if (g_make_nc.output_kind == PP_OUTPUT_VELKOR && !extent_values_ready(drawing)) return 0;
  }
  if (job.text_items_ready == 0) prepare_text_items();
  host_open_progress(MAKE_NC_PROGRESS_TEXT);
  if (def->coordinate_mode != PP_COORDS_ABSOLUTE || g_make_nc.output_kind != PP_OUTPUT_GM_CODES)
    recompute_extents(drawing);
  surface_constants();
  const int result = run_checked(*def);
  // A host that keeps no tool path lets each item go once encoded: the items a stopped run left
  // are no whole tool path for a later run to take as one.
  if (!g_cam_host.keeps_tool_path) let_tool_path_go();
  path_free();
  host_close_progress();
  if (result != 0) point_at_unreached_areas();
  return result;
}

void reset_make_nc() { g_make_nc = MakeNcState{}; }
