/*
 * Lets the user place a point by snapping to existing geometry, and runs the modal loops in which
 * a link, a point or a pair of points is picked. A snap begins as a mode number, found by
 * snap_menu or snap_by_key in the table row of the current context; snap_point then saves the
 * screen and hover state, has run_snap prompt and compute, and puts the state back. run_snap takes
 * its input from the pick loops, and two of those can start a further snap, so all of this nests
 * and pushes must be matched by pops. The loops share g_hover, which tells what lies under the
 * cursor, and g_point_picking, which holds the anchor point, the redraw hook and the X & Y state.
 * A negative result means cancelled or failed, and a quit event is pushed back so that the
 * enclosing loops end too.
 */
#include "editor/object_snaps.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/coord_entry.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_session.h"
#include "editor/editor_page.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "editor/render.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "platform/canvas.h"
#include "screen/boxes.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "ui/entry_line.h"
#include "ui/message_box.h"
#include "ui/popups.h"

// Indexed by snap mode. The same index is the bit number in a context's mask and the position in
// its key string, so a reordering here must be repeated in CONTEXTS.
const char* const SNAP_MODE_NAMES[SNAP_MODE_COUNT] = {
    "\vQuadrant of arc",  "\vMidpoint",      "\vX & Y of point", "\vCenter of arc",
    "\vIntersection",     "\vNearest to",    "\vSweep angle",    "\vAbsolute angle",
    "at a \vDistance",    "Pro\vjection of", "by Points",        "\vExtremes",
    "Node",               "Geometry",        "Tangent to",       "\vPerpendicular",
};

namespace {

constexpr int16_t COMMAND_FINISHED = 888;
constexpr int16_t COMMAND_SNAP_MENU = 890;
constexpr uint8_t LOOP_POINTER_SHAPE = 1;
constexpr uint16_t PICK_MODE_LINKS_WITH_NODES = 10;
constexpr int SNAP_NAME_TICKS = 8;
constexpr int EXTREME_BLINK_AFTER = 4;
constexpr int EXTREME_NO_BLINK = -30000;
constexpr EventCode KEY_SNAP_MENU = 's';
constexpr EventCode KEY_NEXT_CORNER = 'n';

// Zoom strip ids.
constexpr uint8_t ZOOM_STRIP_CANCEL = 27;
// These ids must agree with the ones append_zoom_controls gives its controls; only the Cancel
// control gets its id in this code.
constexpr uint8_t ZOOM_STRIP_TO_DRAWING = 100;
constexpr uint8_t ZOOM_STRIP_IN = 105;
constexpr uint8_t ZOOM_STRIP_OUT = 111;
constexpr uint8_t ZOOM_STRIP_PAN = 112;

// What one context offers: bit k of mask puts mode k in the menu, and character k of keys is the
// key that starts mode k, a blank meaning none.
struct SnapContextRow {
  uint16_t mask;
  const char* keys;
};
// The row number is the context. Row 4, for example, has mask 0x02D2, which is bits 1, 4, 6, 7 and
// 9, and its keys m, i, r, a and j stand at just those positions. Mask and keys have to be changed
// together, or the menu and the keyboard will offer different snaps.
constexpr SnapContextRow CONTEXTS[] = {
    {0x0000, ""}, {0x0000, ""}, {0x8B3E, " mxcin  dj e   p"}, {0x0000, ""},
    {0x02D2, " m  i ra j"}, {0x0312, " m  i   dj"}, {0x0000, ""}, {0x0000, ""}, {0x0000, ""},
    {0x0B3F, "qmxcin  dj e"}, {0x0A3F, "qmxcin   j e"}, {0x0000, ""}, {0x0B3F, "qmxcin  dj e"},
};
constexpr int CONTEXT_COUNT = static_cast<int>(sizeof CONTEXTS / sizeof CONTEXTS[0]);

constexpr char STILL_WAITING_POINT[] = "Still waiting for you to select a point...";
constexpr char STILL_WAITING_TWO[] = "Still waiting for you to select 2 points, or one item...";
constexpr char SECOND_POINT_PROMPT[] = "You selected one point; now select a 2nd point...";
constexpr char QUADRANT_PROMPT[] =
    "\fSnap to QUADRANT:\x13 Click the mouse near the desired quadrant of an arc.";
constexpr char MIDPOINT_PROMPT[] =
    "\fSnap to MIDPOINT:\x13 Select the item (or 2 points) that you want the midpoint of.";
constexpr char XY_FIRST_PROMPT[] =
    "\fSnap to X & Y:\x13 Select the point that has the X coordinate you want to use.";
constexpr char XY_SECOND_PROMPT[] = "Now select the point that has the Y coordinate you want.";
constexpr char CENTRE_PROMPT[] =
    "\fSnap to CENTER:\x13 Select the arc that has the center point you want to snap to.";
constexpr char INTERSECTION_FIRST_PROMPT[] =
    "\fSnap to INTERSECTION:\x13 Select the \vfirst\x13 item, or\nselect 2 points to serve as a "
    "line.";
constexpr char INTERSECTION_SECOND_PROMPT[] =
    "Now select the \vother\x13 item, or select 2 points.\nIf selecting an arc, click near "
    "intersection point.";
constexpr char NO_INTERSECTION_TEXT[] = "There aint no intersection.";
constexpr char NEAREST_PROMPT[] =
    "\fSnap to NEAREST:\x13 Click left mouse button as close to \n                 the point on "
    "a item that you want.";
constexpr char PROJECTION_POINT_PROMPT[] =
    "\fSnap to a PROJECTION:\x13 Select the point that you want projected onto something.";
constexpr char PROJECTION_TARGET_PROMPT[] =
    "Now select the item for that point to be projected onto,or\nselect 2 points to serve as a "
    "line.";
constexpr char PERPENDICULAR_PROMPT[] =
    "\fSnap PERPENDICULAR:\x13 Select the item for the point to become perpendicular to, or\n"
    "select 2 points to serve as a line.";
// The last literal is split before "ext" because a hex escape takes as many hex digits as follow
// it: joined up, \x13 and the e would be read as one character.
constexpr char EXTREMES_PROMPT[] =
    "\fSnap to EXTREME:\x13 Put mouse on the item that has the corner you want to\n"
    "                 snap to. Click LEFT BUTTON when correct corner is selected.\n"
    "Press \vN\x13 to switch to the \vN\x13"
    "ext corner point.";
constexpr char QUADRANT_BEYOND_TEXT[] =
    "In case you care, the arc does not extend to that quadrant point... Use that quadrant "
    "point anyway?";
constexpr char PROJECTION_BEYOND_TEXT[] =
    "In case you care, the item does not extend to the projected point....use the projected "
    "point anyway?";

// Filled on the first call and kept for the whole run, so the pointer that show_zoom_strip takes
// from it stays good. The end control closes the list and has to remain last.
std::vector<ScreenControl>& zoom_strip() {
  static std::vector<ScreenControl> table;
  if (table.empty()) {
    append_zoom_controls(&table, 61);
    table.push_back(make_control("Cancel", ZOOM_STRIP_CANCEL, 0, -18, 1, 6, 0, 0));
    table.push_back(end_control());
  }
  return table;
}

void call_redraw_hook() {
  if (g_point_picking.pick_redraw_hook != nullptr) g_point_picking.pick_redraw_hook();
}

// What every pick loop but pick_point saves and gives back on every way out.
class LoopFrame {
 public:
  // Frames nest: select_item_or_two_points holds one while select_point opens another for the
  // second point. The control table and the button commands are therefore stacked, and the pointer
  // shape is kept in the frame itself.
  LoopFrame(int16_t left, int16_t middle, int16_t right) {
    push_control_table();
    button_commands_set(left, middle, right);
    saved_shape_ = g_drawing_page.editor_pointer_shape;
    g_drawing_page.editor_pointer_shape = LOOP_POINTER_SHAPE;
    g_point_picking.pick_redraw_hook = xor_draw_working_set;
    show_zoom_strip();
  }
  // Runs on every return and break of a loop, so no exit path has to undo anything by hand. The
  // buttons are popped before the legend is drawn, since the legend shows the commands then in
  // force.
  ~LoopFrame() {
    clear_hover_hilite();
    button_commands_pop();
    // The caller's buttons, named again: a legend left at "Finished" would name the wrong ones.
    draw_button_legend(1);
    pop_control_table();
    g_drawing_page.editor_pointer_shape = saved_shape_;
  }
  // A copy would pop the control table and the buttons a second time.
  LoopFrame(const LoopFrame&) = delete;
  LoopFrame& operator=(const LoopFrame&) = delete;

 private:
  uint8_t saved_shape_ = 0;
};

bool is_letter(EventCode code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// The entry line from a typed first character, with the hover point as reference: true with
// the point.
bool typed_point(EventCode first, PointF* out) {
  // The character that opened the entry goes back to the front of the input, so the entry line
  // reads it as the first one of the value. The entry is zeroed before the reference is set, or
  // the reference would be lost.
  push_input_code_front(first);
  CoordEntry& e = g_coord.entry;
  zero_coord_entry(&e);
  hover_point(&e.reference);
  return enter_point(ENTRY_PROMPT_NONE, out);
}

// A link of the hover state into a picked link.
void copy_hovered_link(PickedLink* rec) {
  // A link takes two records: the first holds its start node and its own geometry, the second its
  // end node. Only the node fields and link_flags of the second are copied; its code, centre and
  // box belong to the link after it and stay zero.
  const LinkRecord* link = g_hover.hover_link;
  rec->records[0] = link[0];
  rec->records[1] = LinkRecord{};
  rec->records[1].node_flags = link[1].node_flags;
  rec->records[1].link_flags = link[1].link_flags;
  rec->records[1].node_number = link[1].node_number;
  rec->records[1].z = link[1].z;
  rec->records[1].point = link[1].point;
}

// The hovered node or centre (pick kinds 1, 2, -1).
bool hovered_point(PointF* out) {
  const HoverState& h = g_hover;
  if (h.hover_link == nullptr) return false;
  if (h.pick_kind != PICK_START_NODE && h.pick_kind != PICK_END_NODE && h.pick_kind != PICK_CENTRE)
    return false;
  hover_point(out);
  return true;
}

// These kinds and those of hovered_point exclude each other, which is how
// select_item_or_two_points tells a picked item from the first of two points.
bool link_body_hovered() {
  const HoverState& h = g_hover;
  return h.hover_link != nullptr &&
         (h.pick_kind == PICK_ON_LINK_NEAR_START || h.pick_kind == PICK_ON_LINK_NEAR_END);
}

// A link chosen by click that passes the test (arcs, arcs or ellipses); false when cancelled.
bool click_link_until(bool (*wanted)(const LinkRecord*)) {
  // A click on an unwanted kind of link simply starts another pick. On true the link is left in
  // g_hover.hover_link, where run_snap reads it after the loop's frame has gone.
  for (;;) {
    if (pick_link_by_click() != 0) return false;
    if (g_hover.hover_link != nullptr && wanted(g_hover.hover_link)) return true;
  }
}

// A positive code marks an arc, and its size is the radius that quadrant_point uses.
bool is_arc(const LinkRecord* link) { return link->code > 0.0f; }
bool is_arc_or_ellipse(const LinkRecord* link) {
  return link->code > 0.0f || link->code == LINK_ELLIPSE;
}

// The foot of p on the picked link, asking when it lies beyond the link.
bool foot_on_picked(const PickedLink* rec, PointF p, PointF* out) {
  // A yes accepts the foot that link_foot left in out although it lies beyond the link; any other
  // answer fails the snap.
  if (link_foot(&rec->records[0], &p, out) == FOOT_ON_LINK) return true;
  return ask_yes_no(PROJECTION_BEYOND_TEXT, 1) == 1;
}

// Drawn in XOR, so a second call at the same place erases the marker. Callers must keep track of
// whether it is on the screen.
void xor_corner_marker(PointF p) {
  int16_t x = 0, y = 0;
  if (world_to_screen_clipped(p, &x, &y) == 0) return;
  const XorMarkPen pen(0xFFFFFF, CANVAS_PEN_SOLID);
  draw_circle_px(x, y, 8);
  draw_circle_px(x, y, 6);
}

// The Extremes snap: a corner of the hovered link's box, chosen with n and a click or Enter.
int snap_extremes(PointF* out) {
  // Each event other than a tick first erases the marker, then handles the key or click, then
  // draws the marker at the corner now chosen. Ticks only make it blink.
  show_prompt(EXTREMES_PROMPT);
  HoverState& h = g_hover;
  h.pick_mode = PICK_MODE_LINKS;
  // The item being worked on is not picked meanwhile; its own flag comes back on every way out.
  DrawingItem* last = g_edit.working_set != nullptr ? g_lists.current.last : nullptr;
  const uint8_t last_active = last != nullptr ? (last->state & ITEM_FLAG_SELECTED) : 0;
  if (last != nullptr) last->state &= static_cast<uint8_t>(~ITEM_FLAG_SELECTED);
  int corner = 0;
  // Far below zero, the tick count cannot reach the blink threshold while there is no marker.
  // Drawing a marker sets it to 0: ticks 1 to 3 leave the marker steady, and from the 4th on each
  // tick toggles it.
  int ticks = EXTREME_NO_BLINK;
  bool shown = false;
  PointF shown_at{};
  int result = -1;
  for (;;) {
    const int changes = h.view_changes;
    const EventCode code = next_entry_event(-1);
    if (code == EVENT_TICK) {
      if (++ticks >= EXTREME_BLINK_AFTER && h.hover_link != nullptr) {
        xor_corner_marker(shown_at);
        shown = !shown;
      }
      continue;
    }
    // After a view change the marker has gone with the old picture, and another XOR would draw a
    // stray one instead of erasing it.
    if (shown && changes == h.view_changes && code != EVENT_VIEW_CHANGED) xor_corner_marker(shown_at);
    shown = false;
    if (code == KEY_ESC || code == EVENT_QUIT) {
      if (code == EVENT_QUIT) push_input_code(EVENT_QUIT);
      break;
    }
    // Steps 0, 1, 2, 3 and back to 0. The key then falls through to the drawing below, so the new
    // corner shows at once.
    if (code == KEY_NEXT_CORNER || code == 'N') corner = (corner + 1) % 4;
    if (h.hover_link == nullptr || h.pick_kind == 0) {
      ticks = EXTREME_NO_BLINK;
      continue;
    }
    if (code == KEY_ENTER || code == EVENT_LEFT_DOWN) {
      // A click on the zoom strip has already been carried out inside classify_pick_click, so the
      // loop just goes on waiting.
      if (code == EVENT_LEFT_DOWN && classify_pick_click(false) != CLICK_IN_DRAWING) continue;
      *out = extreme_corner(h.hover_link, corner);
      result = 0;
      break;
    }
    shown_at = extreme_corner(h.hover_link, corner);
    xor_corner_marker(shown_at);
    shown = true;
    ticks = 0;
  }
  if (shown) xor_corner_marker(shown_at);
  // Only the selected bit is put back, so changes made to the other state bits in the meantime
  // survive.
  if (last != nullptr) last->state = static_cast<uint8_t>((last->state & ~ITEM_FLAG_SELECTED) | last_active);
  return result;
}

int snap_at_distance(PointF* out) {
  CoordEntry& e = g_coord.entry;
  // The hover point serves both as reference and as starting value, and the typed distance is
  // measured from it.
  zero_coord_entry(&e);
  hover_point(&e.reference);
  e.current = e.reference;
  return enter_point(ENTRY_PROMPT_FROM_REFERENCE, out) ? 0 : -1;
}

// Computes one snap and returns 0 with the point in out, or -1. It relies on snap_point for saving
// and restoring the pick mode, the controls and the prompt band. Modes without a case return 0 and
// leave out as the caller had it.
int run_snap(int mode, PointF* out) {
  switch (mode) {
    case SNAP_QUADRANT: {
      show_prompt(QUADRANT_PROMPT);
      if (!click_link_until(is_arc)) return -1;
      PointF q{};
      // q is filled even when quadrant_point returns false, so a yes can still use it.
      if (!quadrant_point(g_hover.hover_link, g_hover.cursor_point, &q) &&
          ask_yes_no(QUADRANT_BEYOND_TEXT, 1) != 1)
        return -1;
      *out = q;
      return 0;
    }
    case SNAP_MIDPOINT: {
      show_prompt(MIDPOINT_PROMPT);
      PickedLink rec{};
      // Two points give a record whose other fields are all zero, among them the code, so the
      // geometry code gets a straight link from one to the other. With flags 0 no key code can
      // come back as a result.
      if (select_item_or_two_points(&rec, 0) < 0) return -1;
      picked_link_midpoint(&rec, out);
      return 0;
    }
    case SNAP_X_AND_Y: {
      show_prompt(XY_FIRST_PROMPT);
      help_push(MSG_HELP_SNAP_X_POINT);
      PointF p1{};
      const int first = select_point(&p1);
      help_pop();
      if (first != 0) return -1;
      show_prompt(XY_SECOND_PROMPT);
      help_push(MSG_HELP_SNAP_Y_POINT);
      // Tells the second select_point that an X is already held. Picking (3, 7) and then (10, 4)
      // gives (3, 4).
      g_point_picking.xy_snap_state |= XY_SNAP_SECOND_POINT;
      g_point_picking.xy_snap_x = p1.x;
      PointF p2{};
      const int second = select_point(&p2);
      help_pop();
      if (second != 0) return -1;
      *out = {p1.x, p2.y};
      return 0;
    }
    case SNAP_CENTRE:
      show_prompt(CENTRE_PROMPT);
      if (!click_link_until(is_arc_or_ellipse)) return -1;
      *out = g_hover.hover_link->centre;
      return 0;
    case SNAP_INTERSECTION: {
      show_prompt(INTERSECTION_FIRST_PROMPT);
      PickedLink first{};
      if (select_item_or_two_points(&first, 0) < 0) return -1;
      show_prompt(INTERSECTION_SECOND_PROMPT);
      PickedLink second{};
      if (select_item_or_two_points(&second, 0) < 0) return -1;
      // The cursor is still where the second pick was made, so of two crossings the one nearer to
      // that pick is taken.
      const PointF cursor = g_hover.cursor_point;
      const int found = intersect_links(&first.records[0], &second.records[0]);
      if (found <= 0) {
        show_text_box(NO_INTERSECTION_TEXT, TEXTBOX_WAIT_KEY);
        return -1;
      }
      // The crossings are left in a shared result that the next intersection may overwrite, so
      // they are read at once.
      const IntersectionResult& r = g_geometry2d.intersection;
      *out = found == 1 ? r.first : nearer_point(r.first, r.second, cursor);
      return 0;
    }
    case SNAP_NEAREST: {
      show_prompt(NEAREST_PROMPT);
      if (pick_link_by_click() != 0) return -1;
      const HoverState& h = g_hover;
      PointF foot{};
      // If the foot of the cursor falls outside the link, the hovered node or centre is used
      // instead. Unlike the projection, this snap never asks about a point beyond the link.
      if (link_foot(h.hover_link, &h.cursor_point, &foot) == FOOT_ON_LINK) {
        *out = foot;
        return 0;
      }
      switch (h.pick_kind) {
        case PICK_START_NODE: *out = h.hover_link->point; return 0;
        case PICK_CENTRE: *out = h.hover_link->centre; return 0;
        case PICK_END_NODE: *out = h.hover_link[1].point; return 0;
        default: return -1;
      }
    }
    case SNAP_AT_DISTANCE: return snap_at_distance(out);
    case SNAP_PROJECTION:
    case SNAP_PERPENDICULAR: {
      // Copied before the pick below, because select_item_or_two_points moves the anchor when its
      // first point is typed or snapped. The perpendicular must drop from the anchor as it was
      // when the snap began.
      PointF p = g_point_picking.anchor_point;
      if (mode == SNAP_PROJECTION) {
        show_prompt(PROJECTION_POINT_PROMPT);
        if (select_point(&p) != 0) return -1;
        show_prompt(PROJECTION_TARGET_PROMPT);
      } else {
        show_prompt(PERPENDICULAR_PROMPT);
      }
      PickedLink rec{};
      if (select_item_or_two_points(&rec, 0) < 0) return -1;
      PointF foot{};
      if (!foot_on_picked(&rec, p, &foot)) return -1;
      *out = foot;
      return 0;
    }
    case SNAP_EXTREMES: return snap_extremes(out);
    default: return 0;  // acted on by node construction, not computed here
  }
}

// The prompt band as the asking loop drew it (its prompt and its controls), put back when the
// snap ends: the snap's own prompt left there would say it still waits.
class PromptBandKeep {
 public:
  // The pointer is hidden around the save and the restore, so that its image is neither kept with
  // the band nor left damaged by it.
  PromptBandKeep() : covers_tabs_(g_furniture.prompt_covers_tabs) {
    hide_pointer();
    canvas_save_under(g_text.screen, {0, 0, g_display.screen_width + 1, g_view.area_top}, &under_);
    show_pointer();
  }
  ~PromptBandKeep() {
    hide_pointer();
    canvas_restore_under(&g_text.screen, under_);
    show_pointer();
    g_furniture.prompt_covers_tabs = covers_tabs_;
  }
  PromptBandKeep(const PromptBandKeep&) = delete;
  PromptBandKeep& operator=(const PromptBandKeep&) = delete;

 private:
  CanvasSaveUnder under_;
  uint8_t covers_tabs_ = 0;
};

// A snap by key or menu inside a pick loop: true with the point.
bool snap_in_loop(int mode, PointF* out) { return mode >= 0 && snap_point(mode, out) == 0; }

}  // namespace

// A context outside the table offers nothing: the mask is 0 here, and the key string below is
// empty.
uint16_t snap_menu_mask(int context) {
  return context >= 0 && context < CONTEXT_COUNT ? CONTEXTS[context].mask : 0;
}

const char* snap_key_letters(int context) {
  return context >= 0 && context < CONTEXT_COUNT ? CONTEXTS[context].keys : "";
}

void show_zoom_strip() { draw_controls(zoom_strip().data(), 0); }

// Finds the quadrant point of the arc's circle nearest in direction to p. The return value tells
// whether that point lies on the arc itself; out is set in either case.
bool quadrant_point(const LinkRecord* arc, PointF p, PointF* out) {
  const double dx = static_cast<double>(p.x) - arc->centre.x;
  const double dy = static_cast<double>(p.y) - arc->centre.y;
  // Quadrant k covers the directions from (2k - 1) pi/4 up to (2k + 1) pi/4: a direction on a
  // boundary belongs to the quadrant counter-clockwise of it.
  int k = 0;
  // With centre (10, 5), radius 4 and p at (8, 6), dx is -2 and dy is 1: the first test fails as 1
  // is not above 2, the second holds, and k = 2 gives (6, 5). If p is the centre, no test holds
  // and k stays 0.
  if (dy >= dx && dy > -dx) k = 1;
  else if (dy <= -dx && dy > dx) k = 2;
  else if (dy <= dx && dy < -dx) k = 3;
  const double r = std::fabs(static_cast<double>(arc->code));
  static constexpr double UNIT[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const PointF q = {static_cast<float>(arc->centre.x + r * UNIT[k][0]),
                    static_cast<float>(arc->centre.y + r * UNIT[k][1])};
  *out = q;
  // Starts as the quadrant point, so out has a usable value even if link_foot writes none.
  PointF foot = q;
  const bool on = link_foot(arc, &q, &foot) == FOOT_ON_LINK;
  *out = foot;
  return on;
}

// At equal distances the second point is returned.
PointF nearer_point(PointF first, PointF second, PointF p) {
  const double d1 = std::hypot(static_cast<double>(first.x) - p.x, static_cast<double>(first.y) - p.y);
  const double d2 =
      std::hypot(static_cast<double>(second.x) - p.x, static_cast<double>(second.y) - p.y);
  return d1 < d2 ? first : second;
}

// Only the two low bits of n count, so any n names a corner. The step from 0 to 1 goes to the
// diagonally opposite one.
PointF extreme_corner(const LinkRecord* link, int n) {
  switch (n & 3) {
    case 0: return link->box_min;
    case 1: return link->box_max;
    case 2: return {link->box_max.x, link->box_min.y};
    default: return {link->box_min.x, link->box_max.y};
  }
}

void picked_link_midpoint(const PickedLink* rec, PointF* out) {
  link_midpoint(&rec->records[0], out);
}

// Carries out a click on the zoom strip itself and reports CLICK_ELSEWHERE, so the loops need only
// tell a cancel and a click in the drawing from the rest. entry_box_shown says whether the calling
// loop shows the typed entry box, which a pan must then draw again.
int classify_pick_click(bool entry_box_shown) {
  const int x = g_pointer.wanted_x;
  const int y = g_pointer.wanted_y;
  const int id = hit_test_controls(x, y);
  if (id >= 0) {
    // Cleared before the view moves, since what was hovered may no longer lie under the cursor.
    clear_hover();
    switch (id) {
      case ZOOM_STRIP_CANCEL: return CLICK_CANCEL;
      case ZOOM_STRIP_TO_DRAWING:
        zoom_to_drawing();
        call_redraw_hook();
        break;
      // The hook draws the working set again after each redraw, as the new picture does not
      // contain it.
      case ZOOM_STRIP_IN: repeat_zoom_while_held(KEY_PGUP, g_point_picking.pick_redraw_hook); break;
      case ZOOM_STRIP_OUT:
        repeat_zoom_while_held(KEY_PGDN, g_point_picking.pick_redraw_hook);
        break;
      case ZOOM_STRIP_PAN:
        pan_under_command(
            [entry_box_shown] {
              show_zoom_strip();
              // The page drawn anew took the box the loop waits at for a typed point with it.
              if (entry_box_shown) draw_typed_entry_box();
              call_redraw_hook();
            },
            call_redraw_hook);
        break;
      default: break;
    }
    return CLICK_ELSEWHERE;
  }
  const ViewState& v = g_view;
  // The bounds are exclusive, so a click exactly on the edge of the drawing area does not count as
  // inside.
  if (y > v.area_top && y < v.area_bottom && x > 0 && x < v.area_width) return CLICK_IN_DRAWING;
  return CLICK_ELSEWHERE;
}

int snap_menu(int context) {
  if (context < 1) return -1;
  const uint16_t mask = snap_menu_mask(context);
  std::vector<const char*> lines;
  // Runs parallel to lines, as the menu leaves out the modes the context lacks. In context 4 it
  // holds 1, 4, 6, 7, 9, so choosing entry 2 yields mode 6.
  std::vector<int> modes;
  for (int mode = 0; mode < SNAP_MODE_COUNT; ++mode) {
    if ((mask & (1u << mode)) == 0) continue;
    lines.push_back(SNAP_MODE_NAMES[mode]);
    modes.push_back(mode);
  }
  if (lines.empty()) return -1;
  lines.push_back(nullptr);
  const CellMetrics& cell = g_display.current;
  // Turns the pointer's pixel position into a text row and column for the menu, using 0 when the
  // cell size is not known.
  const int row = cell.cell_height > 0 ? g_pointer.wanted_y / cell.cell_height : 0;
  const int column = cell.cell_width > 0 ? g_pointer.wanted_x / cell.cell_width : 0;
  const int chosen = pick_from_strings(lines.data(), "\fObject Snap", row, column, 0, 0);
  return chosen >= 0 && chosen < static_cast<int>(modes.size()) ? modes[chosen] : -1;
}

int snap_by_key(int key, int context) {
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  // A blank in the key string means "no key": a typed space selects nothing.
  if (key <= ' ' || key > 126) return -1;
  const char* letters = snap_key_letters(context);
  const char* found = std::strchr(letters, key);
  if (found == nullptr) return -1;
  // The position in the string is the mode: in context 9 the key j stands at index 9, the
  // projection.
  const int mode = static_cast<int>(found - letters);
  show_text_box(SNAP_MODE_NAMES[mode], 0);
  close_popup_after(SNAP_NAME_TICKS);
  return mode;
}

int snap_via_menu(int context, PointF* out) {
  const int mode = snap_menu(context);
  sync_pointer_to_cursor();
  if (mode < 0) return -1;
  bring_pointer_into_drawing();
  return snap_point(mode, out) == 0 ? 0 : -1;
}

// Wraps run_snap so that the asking loop finds its screen, controls and pick mode as it left them.
// band is declared first and so destroyed last, which puts the old prompt back after everything
// else has been restored.
int snap_point(int mode, PointF* out) {
  HoverState& h = g_hover;
  PointPicking& pp = g_point_picking;
  const PromptBandKeep band;
  push_hit_state();
  ++g_form.caption_hidden_count;
  push_control_table();
  show_message_area(nullptr);
  const uint16_t pick_mode = h.pick_mode;
  // A snap may be started from a pick loop inside another snap; only the outermost one clears the
  // running flag.
  const bool set_running = pp.snap_running == 0;
  pp.snap_running = 1;
  pp.pick_redraw_hook = xor_draw_working_set;
  show_zoom_strip();
  const int result = run_snap(mode, out);
  clear_hover_hilite();
  // Keeps the button press that ended the snap from still being held when the caller reads its
  // next event.
  wait_buttons_released();
  // Needed because pick_link_by_click and snap_extremes set their own pick mode and leave it set.
  h.pick_mode = pick_mode;
  if (set_running) pp.snap_running = 0;
  h.hover_item = nullptr;
  h.pick_kind = 0;
  pp.xy_snap_state = 0;
  pop_hit_state();
  pop_control_table();
  return result;
}

// Waits for a click on a link, with any button, and leaves that link in g_hover for the caller.
// The pick mode remains on links, so the caller has to restore it.
int pick_link_by_click() {
  clear_window_drawing_bits();
  HoverState& h = g_hover;
  h.pick_mode = PICK_MODE_LINKS;
  const LoopFrame frame(COMMAND_FINISHED, COMMAND_FINISHED, COMMAND_FINISHED);
  for (;;) {
    const EventCode code = next_entry_event(-1);
    if (code == KEY_ESC) return -1;
    if (code == EVENT_QUIT) {
      push_input_code(EVENT_QUIT);
      return -1;
    }
    if (code != EVENT_LEFT_DOWN && code != EVENT_MIDDLE_DOWN && code != EVENT_RIGHT_DOWN) continue;
    const int where = classify_pick_click(false);
    if (where == CLICK_CANCEL) return -1;
    if (where == CLICK_IN_DRAWING && h.pick_kind != 0 && h.hover_link != nullptr) return 0;
  }
}

// Takes a point from a click, a typed value, the snap menu or a snap key. out is written only on
// success, since the other ways go through p first.
int select_point(PointF* out) {
  PointPicking& pp = g_point_picking;
  g_coord.point_selection = 1;
  clear_window_drawing_bits();
  const LoopFrame frame(COMMAND_FINISHED, COMMAND_SNAP_MENU, COMMAND_SNAP_MENU);
  draw_typed_entry_box();
  for (;;) {
    const EventCode code = next_entry_event(0);
    g_coord.point_selection = 1;
    if (code == EVENT_VIEW_CHANGED) continue;
    if (code == KEY_ESC) return -1;
    if (code == EVENT_QUIT) {
      push_input_code(EVENT_QUIT);
      return -1;
    }
    bool tried = false;
    bool got = false;
    PointF p{};
    if (code == EVENT_LEFT_DOWN) {
      const int where = classify_pick_click(true);
      if (where == CLICK_CANCEL) return -1;
      if (where != CLICK_IN_DRAWING) continue;
      hover_point(out);
      return 0;
    }
    // Tested ahead of typed values and snap keys, so the menu key can never be taken for either of
    // them.
    if (code == KEY_SNAP_MENU || code == EVENT_MIDDLE_DOWN || code == EVENT_RIGHT_DOWN) {
      tried = true;
      got = snap_in_loop(snap_menu(SNAP_CONTEXT_PICK_KEYS), &p);
    } else if (starts_typed_value(code)) {
      tried = true;
      got = typed_point(code, &p);
      draw_typed_entry_box();
    } else if (code > 0 && code < 127) {
      const int mode = snap_by_key(code, SNAP_CONTEXT_PICK_KEYS);
      if (mode >= 0) {
        tried = true;
        got = snap_in_loop(mode, &p);
      }
    }
    if (got) {
      *out = p;
      return 0;
    }
    // A key that means nothing here leaves the prompt alone; only an attempt that gave no point
    // brings up the reminder below.
    if (!tried) continue;
    // While the second point of an X & Y snap is marked as pending, an attempt without a point
    // ends the selection, and run_snap gives up the whole snap.
    if ((pp.xy_snap_state & XY_SNAP_SECOND_POINT) != 0) return -1;
    show_prompt(STILL_WAITING_POINT);
    show_zoom_strip();
    draw_typed_entry_box();
  }
}

// Returns the hovered point selector when an item was picked, PICK_TWO_POINTS for a pair, a key
// code if flags allow it, and otherwise PICK_FAILED. rec is to be used only after a pick, as a
// cancelled second point leaves it half filled.
int select_item_or_two_points(PickedLink* rec, int flags) {
  HoverState& h = g_hover;
  PointPicking& pp = g_point_picking;
  const uint16_t pick_mode = h.pick_mode;
  h.pick_mode = PICK_MODE_LINKS_WITH_NODES;
  *rec = PickedLink{};
  int result = PICK_FAILED;
  {
    const LoopFrame frame(COMMAND_FINISHED, COMMAND_SNAP_MENU, COMMAND_SNAP_MENU);
    draw_typed_entry_box();
    for (;;) {
      const EventCode code = next_entry_event(0);
      if (code == EVENT_VIEW_CHANGED) continue;
      if (code == KEY_ESC) break;
      if (code == EVENT_QUIT) {
        push_input_code(EVENT_QUIT);
        break;
      }
      bool got = false;
      bool failed = false;
      PointF first{};
      if (code == EVENT_LEFT_DOWN) {
        const int where = classify_pick_click(true);
        if (where == CLICK_CANCEL) break;
        if (where != CLICK_IN_DRAWING) continue;
        if (link_body_hovered()) {
          copy_hovered_link(rec);
          result = h.point_selector;
          break;
        }
        got = hovered_point(&first);
        // Unlike in select_point, a click on empty drawing is ignored: the first point must be a
        // hovered node or centre.
        if (!got) continue;
      } else if (starts_typed_value(code)) {
        // The typed character is handed to the caller as the result instead of opening the entry
        // line here.
        if ((flags & PICK_TYPED_RETURNS) != 0) {
          result = code;
          break;
        }
        got = typed_point(code, &first);
        failed = !got;
        // A typed or snapped first point becomes the anchor, from which a perpendicular snap drops
        // its foot. A clicked node does not change it.
        if (got) pp.anchor_point = first;
        draw_typed_entry_box();
      } else if (code == KEY_SNAP_MENU || code == EVENT_MIDDLE_DOWN || code == EVENT_RIGHT_DOWN) {
        got = snap_in_loop(snap_menu(SNAP_CONTEXT_PICK_KEYS), &first);
        failed = !got;
        if (got) pp.anchor_point = first;
      } else if (code > 0 && code < 127) {
        const int mode = snap_by_key(code, SNAP_CONTEXT_PICK_KEYS);
        if (mode >= 0) {
          got = snap_in_loop(mode, &first);
          failed = !got;
          if (got) pp.anchor_point = first;
        }
      }
      if (got) {
        rec->records[0].point = first;
        show_prompt(SECOND_POINT_PROMPT);
        PointF second{};
        if (select_point(&second) != 0) break;
        rec->records[1].point = second;
        result = PICK_TWO_POINTS;
        break;
      }
      if (failed) {
        show_prompt(STILL_WAITING_TWO);
        show_zoom_strip();
        draw_typed_entry_box();
      }
      // Comes after the snap keys, so a letter that gave a point is never returned as a code.
      if ((flags & PICK_LETTER_RETURNS) != 0 && is_letter(code)) {
        result = code;
        break;
      }
    }
  }
  h.pick_mode = pick_mode;
  return result;
}
