// What the parts of the node editor share: the session's entry and end
// (commands/node_edit_session.cpp), the making of a new node (commands/node_adding.cpp), the drag
// loop and its events (commands/node_drag_loop.cpp), the keys of a polyline being drawn
// (commands/node_drawing_keys.cpp) and the readouts of a drag (commands/node_drag_readouts.cpp);
// the node commands beside them (fillets, one-shot edits, insertion, propagation, drag modes) reach
// the node being edited through the same `context()` and `nodes()`.
#pragma once

#include <cstdint>

#include "commands/node_edit_session.h"
#include "editor/edit_session.h"
#include "geometry/drawing_item.h"
#include "geometry/float2d.h"
#include "screen/event_queue.h"

namespace node_session {

// Node-editor command ids more than one part reads.
constexpr int OP_ADD_NODE = 806;
// Ids the loop's buttons carry that more than one part binds.
constexpr int16_t CMD_SNAP_MENU = 890;
constexpr int16_t CMD_QUIT = 889;
constexpr int16_t CMD_ARC_SECOND = 886;
constexpr int16_t CMD_ARC_END = 887;

constexpr char END_OF_ARC[] = "the end of the arc";

inline NodeContext& context() { return g_edit.node; }
inline LinkRecord* nodes() { return item_nodes(context().item); }

inline LinkRecord* current_link() {
  return item_nodes(context().item) + context().link_index;
}

// ---- prompts and the pointer ------------------------------------------------------------------
void show_pick_prompt(const char* what);
void show_notice(const char* text);
// Glides the pointer to a world point, kept inside the drawing area.
void glide_to_world_point(const PointF& p, int delay);

// ---- the session ------------------------------------------------------------------------------
// Ends the session: commit (the edit as one undo step) or cancel (the item as it was).
int end_session(bool commit);
// A radius typed during a fillet drag: the fillet by value, which ends the drag when it fits.
void typed_fillet_radius(EventCode code);

// ---- a new node -------------------------------------------------------------------------------
// The entry steps that make a new node. The new drag mode, -1 when the item could not grow,
// or 1 when the node stays where it was put and the edit ends.
int make_new_node(int* op);

// ---- the drag loop ----------------------------------------------------------------------------
// Runs the drag until it is finished or cancelled; ends the session either way.
int drag_loop(int op, int16_t mode);

// ---- a polyline being drawn -------------------------------------------------------------------
// The link being drawn ends here; the dispatcher adds the next one at the end it names.
bool end_drawn_link();
// The link being drawn starts again as an arc by three points: a flexible line for now, its
// second point taken by the next click.
void restart_arc(const char* notice);
// Keys A, B, F, R, L and T while a polyline is drawn.
void drawing_key(int key);
// Esc while drawing: the rubber-band link goes; with none left before it the drawing ends.
void escape_while_drawing();

// ---- readouts ---------------------------------------------------------------------------------
void show_readouts(const PointF& p);
// The radius after the move: the current arc's, a polar pattern's, or a flexed corner's.
void show_radius_readout();
// The running totals of the nudging, as a block in the side panel (its three rows fit there; the
// corner strip under the drawing has two).
void show_nudge_totals(const PointF& total);

}  // namespace node_session
