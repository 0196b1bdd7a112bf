// FILLET INDEPENDENT ITEMS: an arc between two separate items. The two picked links become
// one temporary polyline (the first piece, a straight bridge, the second piece) that the node
// editor fillets like any corner; the arc is then kept as an item of its own, and the picked
// items' free ends may be trimmed or extended onto it.
#pragma once

#include <cstdint>

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

// One pick of the independent-items mode.
struct FilletPick {
  DrawingItem* item = nullptr;
  int32_t link_index = 0;
  int16_t pick_kind = 0;
  // The picked link's end: at the pick, the hovered end; after fillet_two_items, the end the
  // fillet moves (PICK_POINT_NODE the link's start, PICK_POINT_NEXT its end).
  int16_t selector = 0;
  PointF point{};          // the foot of the pointer on the link, or the hovered node
  bool fixed_end = true;   // this item may not be trimmed or extended
};

struct FilletItemsState {
  bool independent = false;       // FILLET INDEPENDENT ITEMS chosen; else NODES IN A POLYLINE
  bool modify_originals = true;   // "Modify originals"
  bool same_layer = true;         // "Same as original"
  uint8_t layer = 0;              // the fillet's layer unless "Same as original"
  bool have_first = false;
  bool dragging = false;          // the node editor drags the fillet of the two picks
  FilletPick first;
  FilletPick second;
};
extern FilletItemsState g_fillet_items;
void reset_fillet_items_state();

// The pick the hovered link makes, its fixed-end flag following "Modify originals".
FilletPick pick_from_hover();

// Builds the temporary polyline of the two picks as the last item (the second pick's piece
// running to its pick point, a straight bridge unless the pieces touch, the first pick's piece
// from its pick point) and records in each pick the end the fillet moves. 0, or -1 when the
// two links give no corner (two straight links that do not cross, or a piece of no length):
// then nothing is left behind.
int fillet_two_items();

// While the fillet of the two picks is dragged: the picked links drawn again in their layer
// colours, where the temporary polyline drawn over them took their pixels.
void redraw_picked_links();

// After the node editor ran on the temporary polyline (made is its result): the polyline goes;
// a fillet arc is kept as a new item and, with "Modify originals", the free ends of the picks
// move onto it; a zero radius moves those ends onto the corner instead. One undo step. 0 when
// the drawing changed, -1 when nothing was done.
int finish_two_item_fillet(int made, bool zero_radius);
