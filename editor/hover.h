// Cursor tracking and hover picking on the Drawing page: the cursor's world point (snapped to the
// grid when the grid is on), the point constraints, the resumable search for what lies under the
// crosshairs with its XOR highlights, the node and ID information line, and the two event
// readers every command reads its input through.
#pragma once

#include <cstdint>

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"
#include "screen/event_queue.h"

// Codes the readers return besides the input codes.
constexpr EventCode EVENT_VIEW_CHANGED = 423;  // the view was redrawn (a view key, auto-pan)
constexpr EventCode EVENT_CONTROL_CLICKED = 698;
constexpr EventCode EVENT_REEVALUATE = 479;    // re-evaluate the cursor without motion
// Cursor shape codes of commands.
constexpr uint8_t CURSOR_SHAPE_NO_HOVER = 99;
constexpr uint8_t CURSOR_SHAPE_CROSSHAIR = 101;

// ---- the cursor point ----
void update_cursor_point();
void sync_pointer_to_cursor();
float snap_to_grid(float v);
// The orthogonal (Ctrl), diagonal (Ctrl+Shift) or axis-locked point.
PointF constrain_point(PointF p, PointF lock, PointF anchor);

// ---- hover picking ----
// -1 a new hit (hover_* set), 0 nothing, or an input code that arrived during the search. That
// code is only looked at: it stays first in the queue (the ticks before it are taken), for the
// caller's next read, with all it was posted with (a key that a menu handed back stays one).
int pick_under_crosshairs();
// A button was pressed before the hover caught up with the pointer (the search waits for the
// pointer to rest, and a press ends it): searches under the press itself, to its end, so that
// the click takes what it was made on. Only when nothing is hovered; the hit's highlights are
// not drawn. -1 when a hit was found.
int pick_for_click();
// The hover at a key or a click of the hand on the Drawing page: what stands under the pointer
// as the key or button goes down (its place taken from every move read before it), never what
// a search found at an earlier moment. A hover that still stands there is kept, and with it the
// choice Tab or Space made among several things there; any other is looked for anew, to the
// search's end whatever input waits, its highlights drawn as a hover's. A pointer the program
// put somewhere hovers nothing for a key; a click points wherever the pointer is.
// 1 the hover stood, -1 a new hit, 0 nothing is hovered.
int pick_at_press(bool click);
// 1 the hover still stands, -1 another kind is there now, 0 nothing is.
int hover_still_valid();
// True when the point lies on the item as the hover search would find it there (a link, a node,
// a polygon's centre, a text's letters), whatever else lies there too.
bool point_on_item(DrawingItem* item, PointF p);
int16_t link_index_of(const LinkRecord* link);

// ---- highlights ----
void hilite_item_nodes(DrawingItem* item);
void hilite_link(LinkRecord* link);
void clear_hover_hilite();
void xor_symmetry_line(LinkRecord* link);
// True when a highlight of the hover lies over the item (its link, node markers or symmetry
// line).
bool item_holds_hover_hilite(const DrawingItem* item);

// ---- event readers ----
// The pointer picture of what the hover search found.
uint8_t hover_shape_of_hit();
// The crosshair's pixel follows the cursor point.
void place_crosshair_on_cursor();
// The readers of the drawing commands; with a repaint pending, an input goes back to be read
// after it and EVENT_REDRAW is answered first.
EventCode next_editor_event();
EventCode next_editor_event_hover();
// The one rule of every reader of the Drawing page for an input read while a repaint is pending:
// true when the code went back in front of the queue, to be read once the page is drawn, and
// the reader answers its own redraw code first; false when the code acts now (no repaint
// pending, a tick, a redraw, a release, or the input put back once already).
bool put_back_for_repaint(EventCode code);

// ---- information ----
void show_node_info(uint8_t clear);
// "%f" cut to 6 characters without trailing zeros, or "%g".
char* format_coordinate(float v, char* text);
void show_node_snap_hint();
