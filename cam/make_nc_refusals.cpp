#include "cam/make_nc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "cam/item_footprint.h"
#include "cam/item_walkers.h"
#include "cam/machining_block.h"
#include "cam/machining_order.h"
#include "cam/outline_collect.h"
#include "cam/tools.h"
#include "cam/tool_path_reach.h"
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

// The item whose walk gave outline k of the last group run; null when none is known.
TextLine* outline_item(int32_t k, const std::vector<TextLine*>& collected) {
  const OutlineCollectState& c = g_outline_collect;
  if (k < 0 || static_cast<size_t>(k) >= c.contour_owner.size()) return nullptr;
  const int32_t owner = c.contour_owner[static_cast<size_t>(k)];
  if (owner < 0 || static_cast<size_t>(owner) >= collected.size()) return nullptr;
  return collected[static_cast<size_t>(owner)];
}

// The items whose walks gave the outlines of the last group run, each once, in their order.
std::vector<TextLine*> outline_items(const std::vector<int32_t>& outlines,
                                     const std::vector<TextLine*>& collected) {
  std::vector<TextLine*> items;
  for (const int32_t k : outlines) {
    TextLine* item = outline_item(k, collected);
    if (item == nullptr || std::find(items.begin(), items.end(), item) != items.end()) continue;
    items.push_back(item);
  }
  return items;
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

}  // namespace

namespace make_nc_internal {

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

// Whether the island's letters stand inside the pocket or cross its wall, judged by what the
// two walks draw now, never by boxes stored with the items' links (an item read from a file
// may carry none). What cannot be judged is taken to meet: the run is then refused, never cut
// through letters.
bool island_meets_pocket(TextLine* island, TextLine* pocket) {
  const double tolerance = tolerance_in_use(g_job_settings);
  return footprint_meets_area(item_footprint(island, tolerance), item_footprint(pocket, tolerance));
}

void refuse_open_stroke_island(TextLine* item) {
  // Where the message says it is.
  const PointF at = item_place(item);
  g_contour_kernel.ProblemPoint = {at.x, at.y};
  // As for an item without a tool: the Drawing page shows the point.
  g_contour_kernel.EngineStatus |= MAKE_NC_FAILED;
  g_make_nc.result_flags |= MAKE_NC_BACK_TO_DRAWING;
  g_make_nc.cancelled = true;
  g_make_nc.problem_item_id = item_id(item);
  // The item's name carries its place.
  fail("The island " + item_label(item) +
       " can not stand: a stroke font has no outline to leave standing: use a TrueType font for "
       "raised letters, or engrave the text. No NC program was made.");
}

// What the engine's run left: false when the whole run must stop (Esc, crossing outlines, a
// tool-path file that could not be written).
bool engine_run_may_go_on(const std::vector<TextLine*>& collected) {
  if (g_toolpath_engine.abort && !g_toolpath_engine.spill_error.empty()) {
    // The engine has told the user why already.
    g_make_nc.cancelled = true;
    g_make_nc.failure = g_toolpath_engine.spill_error;
    g_make_nc.result_flags |= MAKE_NC_REFUSED;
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
                        ? "its machining group was refused as a whole (see the message above)"
                    : g.missing_cuts_reported
                        ? "the warning on its machining group gives the cause"
                        : "no tool path fits (is the tool wider than the outline?)";
  std::vector<TextLine*> cut;
  for (TextLine* item : items)
    if (!island_item(item)) cut.push_back(item);
  leave_out_items(cut, why);
}

// The collected items whose outer outlines made no path in the group's run: a pocket too
// narrow for its tool beside others that were cut. An outline that stands inside another as
// its island is not one of them.
std::vector<TextLine*> members_without_path(const std::vector<TextLine*>& collected) {
  return outline_items(g_toolpath_engine.uncut_outlines, collected);
}

// The islands of the collected items that the last group run cut a path around, each once.
std::vector<TextLine*> islands_cut_around(const std::vector<TextLine*>& collected) {
  return outline_items(g_toolpath_engine.islands_cut_around, collected);
}

// A tool path that would cut into another item stops the run, naming both, where and how deep;
// the Drawing page shows the point.
void refuse_tool_path_reach(const ToolPathReach& reach) {
  const bool inch = g_job_settings.units == JOB_UNITS_INCH;
  char depth[64], at[96];
  std::snprintf(depth, sizeof depth, inch ? "%.4f in" : "%.3f mm", reach.depth);
  std::snprintf(at, sizeof at, "X %.4f Y %.4f", reach.x, reach.y);
  g_contour_kernel.ProblemPoint = {static_cast<float>(reach.x), static_cast<float>(reach.y)};
  g_contour_kernel.EngineStatus |= MAKE_NC_FAILED;
  g_make_nc.result_flags |= MAKE_NC_BACK_TO_DRAWING;
  g_make_nc.cancelled = true;
  g_make_nc.problem_item_id = named_item_id(reach.path);
  fail(item_label(reach.path) + " cuts into " + item_label(reach.other) + ": its tool comes " +
       depth + " past that item's outline near " + at + ", so no NC program was made. Move the " +
       "items apart, or cut the first with fewer contour passes or a narrower tool.");
}

// A value no NC program can carry stops the run, naming the item, the field and the value.
// False when the encoder stopped for another reason.
bool refuse_unwritable_value(const TextLine* item) {
  const std::string& refusal = path_refusal();
  if (refusal.empty()) return false;
  std::string where = item != nullptr ? item_label(item) : std::string("The program's end");
  if (item != nullptr) g_make_nc.problem_item_id = named_item_id(item);
  fail(where + ": " + refusal + ", so no NC program was made.");
  return true;
}

}  // namespace make_nc_internal
