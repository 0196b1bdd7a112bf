// The make-NC driver: turns the machinable items of the drawing (the current list) into one NC
// program. It checks the job, encodes the centerline items and drill points in machining order
// (groups, then order within a group) into the path code with their speeds, tool changes and
// depth passes, then has the post processor write the NC program into list slot 6 (or, in a
// proof run, the proof file) and tidies it by the post processor's options. It also holds what
// the page loop and shutdown ask of the tool-path engine.
//
// Everything it tells the user goes through the host (cam/cam_host.h). A run that is cancelled
// with Esc, runs out of memory or whose post processor stops short returns 0 and says what is
// missing: its lines are never handed on as a complete program.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cam/unreached_areas.h"
#include "store/line_list.h"

struct GeometryBlock;

// Result flags of the last make_nc_program: with 0x20, 0x40 or 0x80 set the page loop goes back
// to the Drawing page.
constexpr uint8_t MAKE_NC_BACK_TO_DRAWING = 0x20;  // two outlines of a machining group cross
constexpr uint8_t MAKE_NC_REFUSED = 0x40;  // the run said why it made no program: no page of
                                           // an empty program opens after it
constexpr uint8_t MAKE_NC_FAILED = 0x80;           // the Drawing page shows the problem point
// Set in the kernel's status word by a run that made its program but left areas its tools
// cannot reach (the kernel's problem point is the largest): the Drawing page shows them when it
// is next drawn. Dropped with the tool path they belong to.
constexpr int32_t ENGINE_STATUS_UNREACHED_AREAS = 0x400;
// Group values used as markers.
constexpr int16_t MACHINING_GROUP_DXF_DRAWING = 32500;  // items without a cut in a DXF export
constexpr int16_t MACHINING_GROUP_OUTLINE_COPY = 32520;  // outline copies in a proof run
constexpr int16_t MACHINING_GROUP_EXHAUSTED = 32534;     // an exhausted list while merging
// Texts of the run.
constexpr char MAKE_NC_PROGRESS_TEXT[] =
    "Press \vESC\x13 to cancel (it may take a while to cancel)\n\n\n";
constexpr char MAKE_NC_CENTERLINE_TEXT[] = "Centerline cutting...";
// The head of the message listing the items a run left out (one cause per line after it). A run
// that makes a program without them still makes it; the program's first lines say how many
// are missing, in the post processor's comment form where it has one.
constexpr char MAKE_NC_LEFT_OUT_HEAD[] = "These items were not machined:\n";
// Items encoded between two looks at the Esc key.
constexpr int MAKE_NC_ESCAPE_POLL_ITEMS = 16;

// Where the moves of an item begin in the run's path code, and the id of the drawing item it
// was made for (0 none known).
struct ItemStart {
  int32_t op_at = 0;
  int32_t id = 0;
};

// What the last run did and left out.
struct MakeNcState {
  uint8_t result_flags = 0;         // MAKE_NC_* of the last run; 0 = no problem to show
  uint8_t output_kind = 0;          // of the run: 0 G & M codes (a proof run always)
  bool proof_run = false;           // the 3-D view's run: proof records instead of NC lines
  bool cancelled = false;           // Esc, or a failure that ended the run without output
  int32_t items_encoded = 0;        // direct and tool-path items put into the path code
  // The drawing items the program machines, each counted once however many outlines, letters,
  // passes or tool-path pieces it takes: every item it cuts (a pocket, contour, line, drill
  // point or text) and every island its pockets were cut around. What "N items machined" says.
  int32_t items_machined = 0;
  // The drawing items themselves, not their numbers: a job another program wrote may give two
  // items one number (past 65,535 among others), and a count of numbers would pass over one.
  std::vector<const TextLine*> machined_items;   // the items the direct phase encoded
  std::vector<const TextLine*> tool_path_items;  // the items the tool path cuts or was cut
                                                 // around; kept with the tool path, which goes
                                                 // with any change of the drawing
  bool tool_path_encoded = false;      // the run put tool-path items into the path code
  std::vector<std::string> left_out;  // one line per cause of items not machined: the item,
                                      // or many items as a range or count, and why
  int32_t left_out_items = 0;         // the items the lines of left_out name
  std::string failure;              // why the last run produced nothing, or stopped short
  int32_t problem_item_id = 0;      // the item a check stopped at (0 none)
  std::unordered_set<const TextLine*> not_cut;  // left out: depth 0 or less, tool not listed
  LineList drawing;                 // the run's drawing: where the items its messages name are
  std::vector<ItemStart> item_starts;  // in path-code order, one for each item encoded
  std::vector<UnreachedArea> unreached_areas;   // areas the tool path's pockets leave standing,
                                                // named in the warnings of the run that made it;
                                                // largest first; kept with the tool path
};
extern MakeNcState g_make_nc;

// ---- The run ----------------------------------------------------------------------------------
// Makes the NC program (or the proof file when g_proof.run_level is set) from the current list.
// Returns post_process's result (1 NC lines written, -1 proof written); 0 for a failed check, a
// cancelled or failed run, or a run that made nothing.
int make_nc_program();

// ---- Steps and small operations -----------------------------------------------------------------
// Frees the tool-path items (list slot 11) and deletes the proof file.
void clear_tool_path();
// A machining value of an item changed: the job is marked changed and the tool path, made from
// the old value, is dropped so that it is made again.
void mark_machining_changed();
// The attribute byte of a tool-path item that holds its letter: 'r' roughing, 'f' finishing.
constexpr size_t TOOL_PATH_LETTER_ATTR = 2;
// Lays every selected text item out again (straight texts from their height) before a run; the
// number laid out.
int prepare_text_items();
// nc_state cleared, a tolerance of 0 set to 0.004 (inch) or 0.1 (mm), the path code allocated,
// the encoder and the walkers set up for the run, the word formats built for the definition and
// the machining order renumbered. False when the path code could not be allocated.
bool output_setup();
// True when a selected item of the current list is set for machining.
bool any_item_machined();
// Tool-path items: group, roughing before finishing, order, first X.
int compare_tool_path_items(const TextLine* a, const TextLine* b);
// The machining blocks a tool-path item may take its settings from, indexed once for all of
// them: the first item that is not an island of each group and order, and the first item.
// Drawing aids take no part. The blocks belong to the items of the list indexed.
struct ToolPathSources {
  GeometryBlock* first = nullptr;                              // null: no item has a block
  std::unordered_map<uint32_t, GeometryBlock*> by_group_order;  // key: group << 16 | order
};
ToolPathSources index_tool_path_sources(LineList sources);
// Gives a tool-path item the machining block of its source: the first item that is not an
// island with the path item's group and order, else the first item. The block's operation
// becomes centerline; a roughing item whose source has no roughing tool becomes a finishing
// item.
void copy_source_settings(TextLine* path_item, const ToolPathSources& sources);
// What a job's items name that the tool list does not have: a line per tool number, naming
// the items the NC program would cut with it (and leaves out); "" when every tool is listed or
// no tool list is loaded.
std::string unlisted_tools_text(LineList drawing);
// The NC program's title for the N# placeholder (the caller puts it into g_code_section before
// the run): the file name of the path up to its first '.', or "NO_NAME".
std::string nc_program_title(const std::string& path);

// ---- Test hooks ---------------------------------------------------------------------------------
void reset_make_nc();
