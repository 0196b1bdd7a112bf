// The node-editor commands that change the working item at once, without a drag: node kinds,
// deleting nodes and links, start nodes, reversing arcs, hiding nodes, straightening links and
// items, moving to a snap, dividing a link, inserting a node by construction, thinning. The
// nodes they make come from commands/node_insertion.h.
#pragma once

#include <cstdint>

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

// Results of run_one_shot.
constexpr int ONE_SHOT_COMMIT = 0;        // commit after the current arc is re-derived and propagated
constexpr int ONE_SHOT_COMMIT_AS_IS = 1;  // commit; the command fitted everything itself
constexpr int ONE_SHOT_CANCEL = -1;       // drop the edit

// Carries out the one-shot command `mode` (a negative DragMode) on the node context's item.
int run_one_shot(int16_t mode);

// ---- single commands, also for tests ----
// The link straightened: horizontal (vertical false) or vertical, the end away from the pick
// moving; the neighbour beyond it follows. 0.
int straighten_link(DrawingItem* item, int32_t link_index, int16_t pick, bool vertical);
// The turn that makes direction a (radians) horizontal or vertical.
double straightening_turn(double a, bool vertical);
// Deletes the context's current link, joining or re-intersecting its neighbours. 0, or -1.
int delete_current_link();
