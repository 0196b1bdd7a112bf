// The join commands of the Drawing page and the node editor; the joins themselves are in
// geometry/polyline_join.h.
#pragma once

#include <cstdint>

#include "commands/create_by_mouse.h"
#include "geometry/drawing_item.h"
#include "geometry/polyline_join.h"
#include "screen/event_queue.h"

// Adds a link of no length at the start (at_start non-zero) or the end of an open polyline, the
// link a drawing tool is to continue it with: a spline link for the spline tool, else a
// flexible line, behind a tangent node for the arc and spline tools. The polyline keeps its
// direction, ID, layer and data; the hover points at the new link's free node. 0; -1 for a
// closed or symmetric polyline, or when the item could not grow.
int extend_polyline_at_end(DrawingItem* item, int at_start, int16_t tool);

// A dialog field of one layer byte (the layer list's field, which edits a record): the layer
// typed or picked. With any_layer, Del gives 255 (any layer, shown blank). Shared by the join,
// SEPARATE and drill-point forms.
EventCode edit_layer_byte_field(uint8_t* layer, bool any_layer);

// The first and last layer of a range (0-255), shared by the commands that work on a range of
// layers: the JOIN ITEMS panel reads and edits it; the batch join and SEPARATE forms show it as
// their rows 1 (first layer) and 2 (last layer), loaded from the pair they remember when the
// form opens and stored back after OK.
struct LayerRange {
  uint8_t first = 0;
  uint8_t last = 255;
};
inline LayerRange g_layer_range;
constexpr int LAYER_RANGE_FIRST_ROW = 1;
constexpr int LAYER_RANGE_LAST_ROW = 2;
// The remembered pair into the shared range.
void load_layer_range();
// The shared range back into the remembered pair, the lower layer first.
void store_layer_range();
// Edits the row when it is one of the two; true with the field's result in *out.
bool edit_layer_range_row(int row, EventCode* out);
// Shows both rows' layer names.
void show_layer_range_rows();

// ---- the JOIN ITEMS panel ----
// Flags of the path follower beside JOIN_EITHER_END (both ends) and JOIN_SAME_LAYER.
constexpr int JOIN_PATH_VERIFY = 0x08;  // the user confirms every candidate

// What the path follower asks of the interface: which of the candidates found at one end is
// taken (its index, or -1 when the user declines them all), and an item taken into the path.
struct JoinPathHooks {
  int (*choose)(const JoinCandidate* table, int count) = nullptr;
  void (*taken)(DrawingItem* item) = nullptr;
};

// Follows touching ends from the working item (the current list's last item) through the open,
// selected, visible polylines that qualify (the flags' layer rule, else the shared layer range),
// first from its end and, with JOIN_EITHER_END or JOIN_PATH_VERIFY, then from its start; the
// path is then joined into the working item, which ends last in the list. The number of joins
// with JOIN_CLOSED_BIT, or JOIN_CLOSED_BIT alone when the path came back to its start.
int follow_join_path(int flags, const JoinPathHooks& hooks);

// The JOIN ITEMS panel over the node editor's working copy (the current list's last item): the
// code that ended it (27, or the join command 859-861 that joined).
int join_items_command();

// The batch join of the Drawing page's menu: form 816, then the joins of the layer range as one
// undo step. The number of joins; 0 when cancelled.
int batch_join_command();
