// What the parts of the make-NC driver share: the run itself (cam/make_nc.cpp), the checks
// before it (cam/make_nc_checks.cpp), its tool-path and direct phases (cam/make_nc_phases.cpp)
// and the wording of what it refuses (cam/make_nc_refusals.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/float2d.h"
#include "records/cam_params.h"
#include "store/line_list.h"

struct GeometryBlock;
struct ToolPathReach;
struct PostProcessorDef;

namespace make_nc_internal {

constexpr char TEXT_CANCELLED[] =
    "NC program cancelled: it was not finished and has not been kept as a program.";
constexpr char TEXT_OUT_OF_MEMORY[] =
    "Out of memory: the NC program could not be finished and has not been kept as a program.";

// ---- Items and what the run says of them ------------------------------------------------------
int16_t attribute_i16(const TextLine* line, size_t at);
bool layer_visible(const GeometryBlock* block);
bool selected(const TextLine* item);
const PostProcessorDef* job_post_processor();
// ---- Naming items (cam/make_nc_names.cpp) -------------------------------------------------------
// How every message of the run names an item: "item N", its text in quotes where it has one,
// and "at X x Y y", its place (a text's anchor, another item's first point). A tool-path item
// or a working copy is named as the drawing item it was made for.
std::string item_label(const TextLine* item);
// Where the user finds the item: the middle of a text's letters (its anchor before it was laid
// out), any other item's first point.
PointF item_place(const TextLine* item);
// The id of the drawing item item_label names (0 none).
int32_t named_item_id(const TextLine* item);
// Gives each tool-path item after `before` (null: every one) the drawing item it clears: one of
// `members`, the pockets or contour of the engine run that made it.
void name_tool_paths(const TextLine* before, const std::vector<TextLine*>& members);
// The item's moves begin here in the path code.
void note_item_start(const TextLine* item);
// The post processor's failure, led by the name of the item whose moves it stopped in when it
// stopped at a value.
std::string name_post_failure();
// Adds the item to the run's left-out lines with the reason.
void leave_out(const TextLine* item, const char* why);
// Items left out for one cause: one line naming them, one by one while they are few, else as
// ranges of item numbers and their count.
void leave_out_items(const std::vector<TextLine*>& items, const char* why);
// The run's failure: shown to the user and kept for the caller (where memory allows: the text
// may say that memory ran out, and telling it asks for none).
void fail(const char* text);
void fail(const std::string& text);

// ---- Checks before the run ----------------------------------------------------------------------
bool surface_ready();
bool tools_ready(LineList drawing);
bool item_is_cut(const TextLine* item, CamParams* params);
bool rapid_heights_ready(LineList drawing);
bool cuts_with_roughing(const TextLine* item, const CamParams& params);
bool cuts_with_finishing(const TextLine* item, const CamParams& params);
int unlisted_tool(const TextLine* item, const CamParams& params);
void leave_out_items_not_cut(LineList drawing);
bool left_out_before_run(const TextLine* item);
bool one_tool_per_number(LineList drawing);
bool item_values_ready(LineList drawing);
bool extent_values_ready(LineList drawing);

// ---- The phases ----------------------------------------------------------------------------------
void recompute_extents(LineList drawing);
bool pocket_operation(const TextLine* item, uint8_t op);
bool contour_operation(const TextLine* item, uint8_t op);
bool island_item(const TextLine* item);
bool run_tool_path_phases(LineList drawing);
bool run_direct_phase(LineList drawing);

// ---- Refusals ------------------------------------------------------------------------------------
bool open_stroke_text(TextLine* item);
bool open_stroke_island(TextLine* item);
bool island_meets_pocket(TextLine* island, TextLine* pocket);
void refuse_open_stroke_island(TextLine* item);
bool engine_run_may_go_on(const std::vector<TextLine*>& collected);
void name_unmachined(const std::vector<TextLine*>& items);
std::vector<TextLine*> members_without_path(const std::vector<TextLine*>& collected);
std::vector<TextLine*> islands_cut_around(const std::vector<TextLine*>& collected);
bool refuse_unwritable_value(const TextLine* item);
void refuse_tool_path_reach(const ToolPathReach& reach);

}  // namespace make_nc_internal
