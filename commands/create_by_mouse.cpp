/*
 * Creates new drawing items from the pointer position. Each mouse tool appends a tiny or
 * zero-length item at the list's tail, points the shared hover state at one of its nodes or links,
 * and lets the node editor drag it from there. Lines, arcs and splines then loop for further
 * nodes, and a slot is rebuilt from its centre line. The code depends on the new item being the
 * tail, and on end_entry or cancel_item resetting the shared lock and drawing modes afterwards.
 * Negative codes make a bare item without any dragging, and shape form codes go to the forms
 * instead.
 */
#include "commands/create_by_mouse.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "cam/cam_defaults.h"
#include "cam/machining_block.h"
#include "cam/machining_order.h"
#include "commands/node_edit_session.h"
#include "commands/shape_forms.h"
#include "editor/draw_style.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_command.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover_state.h"
#include "editor/node_context.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "editor/render.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/item_edit_state.h"
#include "geometry/link_moves.h"
#include "geometry/polyline_ends.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "ui/message_box.h"

using std::numbers::pi;

namespace {

constexpr float START_PIXELS = 4.0f;       // the new item's first size, in pixels
constexpr float SLOT_END_PIXELS = 8.0f;    // the slot's end arcs start this wide
constexpr uint16_t CREATE_PICK_MODE = 0x0A;
constexpr uint8_t CREATE_SNAP_CONTEXT = 2;
constexpr int OP_DRAG = 802;
constexpr int OP_ADD_NODE = 806;
constexpr int OP_DRAG_LINK = 807;
constexpr int OP_ARC_END = 886;
constexpr int OP_MEASURE = 59;
constexpr int16_t PICK_LINK = 17;
constexpr int16_t PICK_LINK_NEAR_END = 34;
constexpr char NO_MEMORY_TEXT[] = "Out of memory, press enter";
constexpr char HINT_SEPARATOR[] = "  Hold CTRL or CTRL & SHIFT to restrict movement.";
constexpr char DRAWING_HELP[] =
    "Press \vESC\x13 to cancel\ncreating this new item.\n\n\nIf you want to enter\nX-Y "
    "coordinates\nvia the keyboard\nrather than pick a\npoint with the mouse,\njust start "
    "typing\nany of these keys:\n\f*+,-.0123456789<=>\x13";
constexpr char CONTINUE_HELP[] =
    "\fKeyboard commands\nwhile drawing:\x13\n\n\fTo change node type:\x13\n  \vT\x13: tangent\n"
    "  \vL\x13: loose\n\n\fTo change geometry:\x13\n  \vA\x13: arc\n  \vR\x13: rigid line\n"
    "  \vF\x13: flexible line\n  \vB\x13: B-spline\n\n\n\vESC\x13: erase current link;\n"
    "     go back to previous\n\n\n\fTo enter coordinates\nvia keyboard, just\nstart typing "
    "any of\nthese keys:\x13\n\f*+,-.0123456789<=>\x13";

// Carries what cancel_item needs to take an entry back: the node counter on both sides of the
// numbering.
struct Entry {
  float size = 0.0f;          // the first size in drawing units
  int16_t counter_before = 0;  // the node counter before the item took its numbers
  int16_t counter_after = 0;   // and after
};

// The prompt of a tool: the noun, and the restriction hint where the tool has it.
void show_tool_prompt(const char* noun, bool hint) {
  std::string text = std::string("Pick ") + noun +
                     ", or type \vXY\x13 coordinates.\n\vS\x13: \vs\x13nap menu";
  // The hint text starts with two spaces; the + 1 skips the first, since a space already stands
  // before the control character.
  if (hint) text += std::string(" \x0e") + (HINT_SEPARATOR + 1) + "\x13";
  show_prompt(text.c_str());
}

// node_edit_session takes just an operation code, so its target travels through the hover state.
// Call this before each session; link must be a valid index into the item's links.
void point_hover_at(DrawingItem* item, int32_t link, int16_t pick, int16_t selector) {
  HoverState& h = g_hover;
  h.hover_item = item;
  h.hover_link = item_nodes(item) + link;
  h.link_index = link;
  h.pick_kind = pick;
  h.point_selector = selector;
}

// Drops the hover pointers, which may refer to an item that has just been deleted.
void clear_hover() {
  HoverState& h = g_hover;
  h.hover_item = nullptr;
  h.hover_link = nullptr;
  h.pick_kind = 0;
  h.node_item = nullptr;
  h.highlighted_link = nullptr;
  h.symmetry_line = nullptr;
}

// A new item of n links at the tail: the layer for new items, machining by the job's default,
// active. Null (after the message) when its block cannot be had.
DrawingItem* new_item(uint8_t type, int links, Entry* e) {
  const uint8_t cam = g_job_settings.new_items_machined != 0 ? GEOMETRY_KIND_MACHINABLE
                                                             : GEOMETRY_KIND_DRAWING_AID;
  // The new item is found as the list's tail, so the old tail is remembered: a call that reports
  // success but appends nothing is treated as out of memory too.
  DrawingItem* before = g_lists.current.last;
  if (new_geometry_block("", nullptr, links, g_drawing_page.current_layer, cam) != 0 ||
      g_lists.current.last == before) {
    show_text_box(NO_MEMORY_TEXT, TEXTBOX_PRESS_A_KEY);
    return nullptr;
  }
  DrawingItem* item = g_lists.current.last;
  set_item_type(item, type);
  set_item_flags(item, ITEM_FLAG_SELECTED);
  // Read before any node takes a number. counter_after is not set here; the caller's case has to
  // do it once the nodes are numbered.
  e->counter_before = g_item_edit.node_counter;
  return item;
}

// An item of n links has n + 1 node records, hence the <= in the loop. With the counter at 10, a
// one-link item gets 11 and 12, and counter_after becomes 12.
void number_nodes(DrawingItem* item, Entry* e) {
  LinkRecord* r = item_nodes(item);
  for (int32_t i = 0; i <= item_link_count(item); ++i) r[i].node_number = ++g_item_edit.node_counter;
  e->counter_after = g_item_edit.node_counter;
}

// Closes an entry whether the item was kept or not. When the list is empty or holds a single item,
// the whole extents are requested anew; otherwise updating the tail's own bounds is enough.
void end_entry() {
  DrawingItem* tail = g_lists.current.last;
  if (g_lists.current.first == tail || tail == nullptr || item_type(tail) == 0)
    g_drawing_page.extents_request = 1;
  else
    item_bounds(tail);
  // Clears just the lock bit that the rectangle, ellipse and slot set; the other bits of axis_lock
  // stay as they are.
  g_furniture.axis_lock &= static_cast<uint8_t>(~INDICATOR_LOCKED);
  g_edit.continue_mark = 0;
  g_edit.node.drawing_mode = 0;
}

// The node numbers go back only when no other item took numbers after this one.
void give_back_numbers(const Entry& e) {
  // With 10 before and 12 after, a counter still at 12 returns to 10. A counter that has moved on
  // to 15 stays, because going back would hand out 13 to 15 twice.
  if (g_item_edit.node_counter == e.counter_after) g_item_edit.node_counter = e.counter_before;
}

// Deletes the item only while it is still the tail, so an older item is not removed by mistake.
// Erasing comes before deletion because it needs the geometry. The hover state is cleared and the
// entry ended in either case, so callers must not call end_entry again.
void cancel_item(DrawingItem* item, const Entry& e, bool erase) {
  if (item != nullptr && item == g_lists.current.last) {
    if (erase) draw_item_in_colour(item, COLOUR_ERASE);
    give_back_numbers(e);
    delete_line_or_last(item);
  }
  clear_hover();
  end_entry();
}

// The node editor on the new item; true when it kept it. *item follows the item to the copy the
// session kept, and the item stays at the tail, where the entry's caller takes the new item
// from: a machined copy is sorted into the machining order, ahead of items drawn before it (a
// text's next node would otherwise go to whichever item the sort left last). The caller's
// renumbering puts it in its place once the entry is done.
bool drag(int op, DrawingItem** item) {
  const bool kept = node_edit_session(op) == 0;
  // A null kept_item leaves the caller's pointer as it was; otherwise the caller must go on with
  // the kept copy.
  if (g_edit.kept_item != nullptr) *item = g_edit.kept_item;
  if (*item != nullptr && *item != g_lists.current.last) {
    unlink_node(g_lists.current, *item);
    append_node(g_lists.current, *item);
  }
  return kept;
}

// Lines, arcs and splines go on node by node while the node editor asks for another one, each
// node on the copy the session before kept.
bool continue_polyline(const Entry& e) {
  help_box_text(CONTINUE_HELP);
  g_edit.continue_mark = 2;
  DrawingItem* item = g_lists.current.last;
  while (g_edit.continue_node >= 0) {
    if (item == nullptr || item->extra.empty()) break;
    // continue_node is a node index, while the hover state wants the link that ends there. For a
    // polyline of three links, request 3 gives link 2 and its end node; request 0 is raised to 1
    // and gives link 0.
    const int32_t at = std::clamp<int32_t>(g_edit.continue_node, 1, item_link_count(item));
    point_hover_at(item, at - 1, PICK_END_NODE, NODE_POINT_NEXT);
    // Reset before the session, so the loop ends unless that session asks for another node. The
    // result of drag is ignored: continue_node alone decides whether to go on.
    g_edit.continue_node = -1;
    g_edit.node.drawing_mode = NODE_DRAWING_CONTINUE;
    drag(OP_ADD_NODE, &item);
  }
  if (item == nullptr || item->extra.empty()) return true;
  remove_zero_length_links(item);
  const LinkRecord* r = item_nodes(item);
  // What remains may be no line at all, for instance a single link from (5, 5) to (5, 5). Such an
  // item is cancelled, and false tells run_tool that the entry has already been ended.
  if (item_link_count(item) < 1 ||
      (item_link_count(item) == 1 && r[0].point.x == r[1].point.x && r[0].point.y == r[1].point.y)) {
    cancel_item(item, e, true);
    return false;
  }
  close_if_touching(item);
  return true;
}

// Turns the drawn centre line into a slot: a copy with more links is shaped, the line is deleted,
// and the user then drags an end arc to set the width.
void make_slot(DrawingItem* line, const Entry& e) {
  draw_item_in_colour(line, COLOUR_ERASE);
  g_draw_style.draw_colour = item_layer(line);
  if (copy_item_with_extra_links(line, 3) != 0) return;  // the line stays as drawn
  // The line's one link plus three extra gives the four links that build_slot_from_line insists
  // on; with another number it returns without doing anything.
  DrawingItem* slot = g_lists.current.last;
  // Pixels become drawing units: at a scale of 2 this is 4 units. The slot is first built with
  // radius 2, and both arcs are then set to 4 before the sides are rebuilt.
  const float s8 = SLOT_END_PIXELS / g_view.scale_x;
  build_slot_from_line(slot, s8 / 2.0f);
  LinkRecord* n = item_nodes(slot);
  // The centres are taken from the line, before it is deleted. The slot's own nodes no longer hold
  // them, because building moved those out to the sides.
  const PointF c1 = line->extra.empty() ? n[0].point : item_nodes(line)[0].point;
  const PointF c2 = item_nodes(line)[1].point;
  delete_line_or_last(line);
  n = item_nodes(slot);
  n[1].centre = c2;
  n[1].code = s8;
  n[3].centre = c1;
  n[3].code = s8;
  rebuild_slot_sides(n);
  item_bounding_boxes(slot);
  (void)e;
  point_hover_at(slot, 1, PICK_LINK, NODE_POINT_CURRENT);
  g_furniture.axis_lock |= INDICATOR_LOCKED;
  show_tool_prompt("a point on slot arc", true);
  // The result is not tested, so a cancelled width drag does not delete the slot here.
  drag(OP_DRAG_LINK, &slot);
}

void run_tool(int code) {
  Entry e;
  // Dividing by the scale keeps the first size the same on screen at any zoom: 4 pixels at a scale
  // of 2 are 2 drawing units.
  e.size = START_PIXELS / g_view.scale_x;
  const float s = e.size;
  g_hover.pick_mode |= CREATE_PICK_MODE;
  g_point_picking.snap_context = CREATE_SNAP_CONTEXT;
  PointF p;
  hover_point(&p);
  const bool x_fixed = (g_furniture.axis_lock & 3) == AXIS_X_FIXED;
  show_prompt("");
  DrawingItem* item = nullptr;
  int op = OP_DRAG;
  switch (code) {
    case TOOL_RECTANGLE: {
      item = new_item(ITEM_RECTANGLE, 4, &e);
      if (item == nullptr) return end_entry();
      build_rectangle_links(item, &p, s / 2.0f, s);
      // number_nodes is not used for the rectangle, so the counter is read after the links are
      // built to cover any numbers taken there.
      e.counter_after = g_item_edit.node_counter;
      point_hover_at(item, 2, PICK_START_NODE, NODE_POINT_CURRENT);
      g_furniture.axis_lock |= INDICATOR_LOCKED;
      show_tool_prompt("the other corner", false);
      break;
    }
    case TOOL_CIRCLE: {
      item = new_item(ITEM_CIRCLE, 1, &e);
      if (item == nullptr) return end_entry();
      LinkRecord* r = item_nodes(item);
      r->centre = p;
      r->code = s;
      r->sweep = SWEEP_CENTRE_CIRCLE;
      // With X fixed the first radius points along Y, so the dragged node starts on the line it
      // may move along. For p = (10, 20) and s = 2 it is (10, 22) at angle pi/2, otherwise (12,
      // 20) at angle 0.
      r->point = x_fixed ? PointF{p.x, p.y + s} : PointF{p.x + s, p.y};
      r->start_angle = x_fixed ? static_cast<float>(pi / 2) : 0.0f;
      r[1].point = r->point;
      number_nodes(item, &e);
      link_bounding_box(r);
      point_hover_at(item, 0, PICK_START_NODE, NODE_POINT_CURRENT);
      show_tool_prompt("a point on the circumfrence", false);
      break;
    }
    case TOOL_ARC:
    case TOOL_LINE:
    case TOOL_SPLINE:
    case TOOL_SLOT: {
      item = new_item(ITEM_POLYLINE, 1, &e);
      if (item == nullptr) return end_entry();
      LinkRecord* r = item_nodes(item);
      // Both nodes start at the pick point and the drag moves the second. If it never leaves,
      // continue_polyline discards the zero-length result.
      r[0].point = r[1].point = p;
      r[0].code = code == TOOL_SPLINE ? LINK_SPLINE : LINK_FLEXIBLE_LINE;
      number_nodes(item, &e);
      link_bounding_box(r);
      op = code == TOOL_ARC ? OP_ARC_END : -OP_DRAG;
      show_tool_prompt(code == TOOL_ARC    ? "the 2nd point on the arc"
                       : code == TOOL_SLOT ? "the other center point of the slot"
                                           : "points with mouse",
                       true);
      help_box_text(DRAWING_HELP);
      // Cleared before the first session; a value left from an earlier entry would make
      // continue_polyline add a node nobody asked for.
      g_edit.continue_node = -1;
      g_edit.node.drawing_mode = code == TOOL_SLOT ? 0 : NODE_DRAWING_CREATE;
      g_edit.session_tool = static_cast<int16_t>(code);
      point_hover_at(item, 0, PICK_END_NODE, NODE_POINT_NEXT);
      break;
    }
    case TOOL_POLYGON: {
      // The preference is limited before it sizes the item: 2 becomes 3 and 900 becomes 500.
      const int n = std::clamp<int>(g_preferences.polygon_sides, 3, 500);
      item = new_item(ITEM_POLYGON, n, &e);
      if (item == nullptr) return end_entry();
      LinkRecord* r = item_nodes(item);
      r->centre = p;
      for (int i = 0; i < n; ++i) r[i].code = LINK_RIGID_LINE;
      set_new_polygon_node_flags(r, n);
      place_polygon_nodes(r, r, s, x_fixed ? pi / 2 : 0.0, n);
      number_nodes(item, &e);
      item_bounding_boxes(item);
      point_hover_at(item, 0, PICK_START_NODE, NODE_POINT_CURRENT);
      show_tool_prompt("the starting node of the polygon", true);
      break;
    }
    case TOOL_POINTS: {
      item = new_item(ITEM_POINT, 1, &e);
      if (item == nullptr) return end_entry();
      LinkRecord* r = item_nodes(item);
      r->code = LINK_POINT;
      r->point = r[1].point = p;
      number_nodes(item, &e);
      link_bounding_box(r);
      // A point needs no dragging, so no session follows and it is drawn here.
      draw_item_in_colour(item, item_layer(item));
      return end_entry();
    }
    case TOOL_ELLIPSE: {
      item = new_item(ITEM_ELLIPSE, 1, &e);
      if (item == nullptr) return end_entry();
      LinkRecord* r = item_nodes(item);
      r->code = LINK_ELLIPSE;
      r->centre = p;
      // The link runs from the lowest point to the rightmost one: for p = (10, 20) and s = 2, from
      // (10, 18) to (12, 20).
      r->point = {p.x, p.y - s};
      r[1].point = {p.x + s, p.y};
      number_nodes(item, &e);
      link_bounding_box(r);
      point_hover_at(item, 0, PICK_LINK_NEAR_END, NODE_POINT_NEXT);
      g_furniture.axis_lock |= INDICATOR_LOCKED;
      op = OP_DRAG_LINK;
      show_tool_prompt("the \x93" "corner\x94 for the ellipse", false);
      break;
    }
    case TOOL_MEASURE: {
      item = new_item(ITEM_POLYLINE, 1, &e);
      if (item == nullptr) return end_entry();
      LinkRecord* r = item_nodes(item);
      r[0].point = r[1].point = p;
      number_nodes(item, &e);
      point_hover_at(item, 0, PICK_END_NODE, NODE_POINT_NEXT);
      help_box_text(nullptr);
      help_push(MSG_HELP_MEASURE);
      // Called directly instead of through drag, because the measuring line is temporary: no kept
      // copy has to be followed, and the session's result does not matter.
      node_edit_session(OP_MEASURE);
      help_pop();
      // Measuring leaves the drawing as it was.
      if (item == g_lists.current.last) {
        give_back_numbers(e);
        delete_line_or_last(item);
      }
      clear_hover();
      return end_entry();
    }
    default:
      return end_entry();
  }
  if (!drag(op, &item)) return cancel_item(item, e, true);
  if (code == TOOL_ARC || code == TOOL_LINE || code == TOOL_SPLINE) {
    // On false, cancel_item has already ended the entry, so this returns without reaching
    // end_entry below.
    if (!continue_polyline(e)) return;
  } else if (code == TOOL_SLOT && item != nullptr) {
    make_slot(item, e);
  }
  end_entry();
}

// A one-link item at the pick point with both nodes equal, for other commands.
void make_quiet_item(int code) {
  Entry e;
  g_hover.pick_mode |= CREATE_PICK_MODE;
  g_point_picking.snap_context = CREATE_SNAP_CONTEXT;
  PointF p;
  hover_point(&p);
  DrawingItem* item = new_item(code == -TOOL_POINTS ? ITEM_POINT : ITEM_POLYLINE, 1, &e);
  // The caller gets no result; an unchanged tail is the sign that nothing was made.
  if (item == nullptr) return;
  LinkRecord* r = item_nodes(item);
  r[0].point = r[1].point = p;
  r[0].code = code == -TOOL_POINTS ? LINK_POINT : code == -TOOL_SPLINE ? LINK_SPLINE
                                                                      : LINK_FLEXIBLE_LINE;
  number_nodes(item, &e);
  link_bounding_box(r);
  // For the other codes the lock bit, continue_mark and drawing_mode are left untouched.
  if (code == -TOOL_SPLINE) end_entry();
}

}  // namespace

// Writes n + 1 records, so first must have room for the closing node. For n = 3, node 0 is first
// and loose, 1 and 2 are loose, and 3 is closing.
void set_new_polygon_node_flags(LinkRecord* first, int n) {
  first[0].node_flags = NODE_FIRST | NODE_LOOSE;
  for (int i = 1; i < n; ++i) first[i].node_flags = NODE_LOOSE;
  first[n].node_flags = NODE_CLOSING;
}

// Expects an item of exactly four links whose nodes 0 and 1 are the two arc centres. Both are
// copied out first, because the same nodes are overwritten with side points further down.
void build_slot_from_line(DrawingItem* item, float end_radius) {
  if (item == nullptr || item->extra.empty() || item_link_count(item) != 4) return;
  set_item_type(item, ITEM_SLOT);
  LinkRecord* n = item_nodes(item);
  const PointF a = n[0].point;
  const PointF b = n[1].point;
  const double along = point_angle(&a, &b);
  n[0].node_flags = NODE_FIRST | NODE_LOOSE;
  n[0].code = LINK_RIGID_LINE;
  n[0].sweep = 0.0f;
  for (int i = 1; i <= 3; ++i) n[i].node_flags = NODE_LOOSE;
  // Link 1: a clockwise half circle about the second centre; link 3 about the first.
  n[1].code = end_radius;
  n[1].centre = b;
  n[1].link_flags = LINK_CLOCKWISE;
  n[1].sweep = static_cast<float>(pi);
  n[1].start_angle = static_cast<float>(3 * pi / 2);
  n[2].code = LINK_RIGID_LINE;
  n[3].code = end_radius;
  n[3].centre = a;
  n[3].link_flags = LINK_CLOCKWISE;
  n[3].sweep = static_cast<float>(pi);
  n[3].start_angle = static_cast<float>(pi / 2);
  // The sides run along the centre line, end_radius to its left (first) and right (back).
  polar_point(&a, end_radius, along + pi / 2, &n[0].point);
  // For centres (0, 0) and (10, 0) with radius 2, nodes 0 to 3 become (0, 2), (10, 2), (10, -2)
  // and (0, -2); node 4 repeats node 0 to close the outline.
  polar_point(&b, end_radius, along + pi / 2, &n[1].point);
  polar_point(&b, end_radius, along - pi / 2, &n[2].point);
  polar_point(&a, end_radius, along - pi / 2, &n[3].point);
  n[4].node_flags = NODE_CLOSING;
  n[4].point = n[0].point;
  // Node 0 keeps the number it has; the other four take new ones, for example 13 to 16 from a
  // counter at 12.
  for (int i = 1; i <= 4; ++i) n[i].node_number = ++g_item_edit.node_counter;
  // Must follow the placing of all nodes: link 3 ends at node 4, and the angles set earlier take
  // no account of the line's direction.
  arc_angles_from_points(&n[1]);
  arc_angles_from_points(&n[3]);
  item_bounding_boxes(item);
}

// Negative codes are tested first, then the form range; a code that run_tool does not know merely
// ends the entry.
void create_item_by_mouse(int code) {
  if (code < 0) return make_quiet_item(code);
  if (code >= FIRST_SHAPE_FORM && code <= LAST_SHAPE_FORM) {
    run_shape_form_series(code);
    end_entry();
    return;
  }
  run_tool(code);
}

void new_point_with_cam_op(int cut_type) {
  g_hover.pick_kind = 0;
  DrawingItem* before = g_lists.current.last;
  edit_command(TOOL_POINTS);
  DrawingItem* item = g_lists.current.last;
  // The new point is recognised by a changed tail of type point. If none was made, no older item
  // gets its machining altered.
  if (item == nullptr || item == before || item_type(item) != ITEM_POINT) return;
  if (cut_type != 0) {
    GeometryBlock* block = item_block(item);
    if (block->cam_kind == GEOMETRY_KIND_DRAWING_AID) {
      // Machined from now on: numbered its group's last, as a point made machined is.
      block = add_item_cam(item);
      if (block == nullptr) return;
      apply_cam_defaults(block, cut_type);
      // Renumbering is done only when raising the point's order reports that it is needed.
      if (raise_order_past_group(item)) renumber_machining_order();
    } else {
      // The point keeps the number its making gave it.
      apply_cam_defaults_in_place(block, cut_type);
    }
  } else {
    // A cut type of 0 asks for a plain point, so machining is removed even when the job machines
    // new items by default.
    remove_item_cam(item);
  }
}
