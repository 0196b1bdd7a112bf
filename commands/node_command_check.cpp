/*
 * Decides what a node-editor command does on the picked part of a drawing item and answers with a
 * mode number or a command id. The function check fills the shared context in g_edit.node, builds
 * a Check around it, settles the symmetric polyline cases, lets remap_by_type replace commands the
 * item type does not keep, and hands over to by_command. From there the rule functions pass the
 * same Check among themselves, rewriting its command, pick or pointer letter on the way. While
 * g_testing is set, questions and item changes are skipped; the entry points that set it clear it
 * again.
 */
#include "commands/node_command_check.h"

#include <cmath>
#include <initializer_list>

#include "commands/node_context_fill.h"
#include "commands/node_menu_choice.h"
#include "commands/node_propagation.h"
#include "editor/edit_session.h"
#include "geometry/geometry2d.h"
#include "geometry/item_edit_state.h"
#include "geometry/link_moves.h"
#include "geometry/node_surgery.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "store/store_host.h"
#include "text/text_layout.h"
#include "ui/message_box.h"
#include "store/line_list.h"

namespace {

// Set while the dispatcher only asks what a command would do: no questions, no changes.
bool g_testing = false;

// State handed from rule to rule during one check. c is the live context, so what a rule writes
// there stays for the caller, and command may be rewritten before the next rule reads it. arcs is
// counted for rectangles and texts only and stays 0 for other types.
struct Check {
  NodeContext& c;
  DrawingItem* item;
  uint8_t type;
  LinkRecord* current;
  int16_t command;
  int arcs;
  bool text_flag;
};

bool in(int16_t value, std::initializer_list<int> set) {
  for (int v : set)
    if (value == v) return true;
  return false;
}

bool node_pick(int16_t pick) { return pick < PICK_FIRST_LINK_KIND; }
// Pick -1, the centre, has every bit set, so without the test for a positive value it would pass
// as a link pick. Kinds from 3 to 15 are neither node nor link picks.
bool link_pick(int16_t pick) { return pick > 0 && (pick & 0x30) != 0; }
bool is_frame(uint8_t type) { return type == ITEM_RECTANGLE || type == ITEM_TEXT; }

int16_t letter(Check& k, char l) {
  k.c.letter = l;
  return 0;
}

// An answer of the user, or the answer a test assumes (the command goes on).
bool ask_go_on(int message) {
  if (g_testing) return true;
  get_message(message);
  return ask_yes_no(message_text(), 0) == 1;
}

// 1 or 2, or 0 when the user chose nothing; a test takes the first.
int ask_choice(int message) {
  if (g_testing) return 1;
  const int16_t chosen = ask_catalogue_choice(message, 0);
  // The chosen entry counts from 0; it is shifted by one so that 0 is free to mean no choice.
  if (chosen == 0 || chosen == 1) return chosen + 1;
  return 0;
}

void refuse_symmetry_marker() {
  if (!g_testing) get_message(MSG_SYMMETRY_MARKER_REFUSED);
}

// Inserts a zero-length loose link before record k (k >= 1): the link before it no longer ends
// where the moved link starts. False when the item could not grow.
bool insert_zero_link_before(DrawingItem* item, int32_t k) {
  if (grow_node_array(item, 1) == nullptr) return false;
  open_link_gap(item, k - 1, 1);
  // Fetched only after the growth, as a pointer taken before it could point into the old array.
  LinkRecord* r = item_nodes(item);
  // Both records now start at the same point, which makes link k zero long; link k + 1 keeps the
  // shape of the old link k.
  r[k] = r[k + 1];
  r[k].code = LINK_FLEXIBLE_LINE;
  r[k].sweep = 0.0f;
  r[k].link_flags = 0;
  r[k].node_flags = static_cast<uint8_t>((r[k + 1].node_flags & ~NODE_KIND_MASK) | NODE_LOOSE);
  r[k].node_flags &= static_cast<uint8_t>(~NODE_FIRST);
  r[k].node_number = ++g_item_edit.node_counter;
  r[k + 1].node_flags = static_cast<uint8_t>((r[k + 1].node_flags & ~NODE_KIND_MASK) | NODE_LOOSE);
  link_bounding_box(&r[k]);
  return true;
}

// Arcs continue each other when their codes and centres agree, lines when their directions agree;
// a mixed pair never does. A link ends at the point of the record after it, so a[1] and b[1] must
// exist; for the last link that is the closing record.
bool continues(const LinkRecord* a, const LinkRecord* b) {
  if (code_is_arc(a->code) && code_is_arc(b->code))
    return std::fabs(a->code - b->code) <= 1e-5f &&
           std::hypot(a->centre.x - b->centre.x, a->centre.y - b->centre.y) <= 1e-4f;
  if (code_is_line(a->code) && code_is_line(b->code))
    return abs_angle_difference(point_angle(&a->point, &a[1].point),
                                point_angle(&b->point, &b[1].point)) <= 1e-4;
  return false;
}

// Keeps the neighbours of an extruded polyline link in place where they just continue it.
int16_t separate_continuing_neighbours(Check& k) {
  NodeContext& c = k.c;
  // A test gets the same mode but has to leave before the inserts, which change the item.
  if (g_testing) return 10;
  LinkRecord* r = item_nodes(k.item);
  if (c.previous >= 0 && continues(&r[c.previous], &r[c.link_index])) {
    if (!insert_zero_link_before(k.item, c.link_index)) return DRAG_NOT_POSSIBLE;
    // The insert pushes the extruded link up by one, so link 3 becomes link 4, and the context
    // must follow before its next neighbour is read below.
    fill_node_context(&c, k.item, c.link_index + 1, c.pick);
    r = item_nodes(k.item);
  }
  if (c.next >= 0 && continues(&r[c.next], &r[c.link_index])) {
    if (!insert_zero_link_before(k.item, c.link_index + 1)) return DRAG_NOT_POSSIBLE;
    // An insert behind the link leaves its own index alone, but its next neighbour is now the
    // zero-length link.
    fill_node_context(&c, k.item, c.link_index, c.pick);
  }
  return 10;
}

// Declared ahead because the rules call each other in a circle: move_rule goes to extrude_rule and
// link_rule, and extrude_rule can go back to move_rule.
int16_t link_rule(Check& k);

int16_t extrude_rule(Check& k);

int16_t move_rule(Check& k) {
  NodeContext& c = k.c;
  const int16_t pick = c.pick;
  const uint8_t t = k.type;
  if (is_frame(t)) {
    if (pick == -1) {
      letter(k, '=');
      return DRAG_MOVE_ITEM;
    }
    if (!(t == ITEM_TEXT && k.text_flag)) {
      // A frame with arcs is steered through link_rule by a changed command. With four arcs, a
      // straight link goes in as 811 and gives 9, an arc link gives 10, and a node goes in as 810
      // and gives 7.
      if (k.arcs > 0) {
        k.command = link_pick(pick) ? 811 : 810;
        return link_rule(k);
      }
      if (k.command == 802 && node_pick(pick)) return 49;
    }
  }
  if (t == ITEM_POLYGON) {
    if (pick == -1) return DRAG_MOVE_ITEM;
    if (node_pick(pick)) return DRAG_POLYGON_NODE;
    c.snap_context = 2;
    return 41;
  }
  if (t == ITEM_SLOT || t == ITEM_ROUNDED_RECTANGLE) {
    if (pick == -1) return t == ITEM_SLOT ? 37 : 65;
    letter(k, 'F');
    return extrude_rule(k);
  }
  if (link_pick(pick)) {
    // Moving a link takes both ends along, so the points are set here whichever half was picked;
    // fill_node_context had chosen them by the parity of the pick.
    c.dragged = NODE_POINT_CURRENT;
    c.other = NODE_POINT_NEXT;
    if (k.current->code == LINK_QUADRATIC) return 53;
    c.snap_context = 2;
    return DRAG_MOVE_LINK;
  }
  if (pick == -1) return DRAG_MOVE_CENTRE;
  const bool arc = code_is_arc(k.current->code);
  if (arc && k.current->sweep == SWEEP_CENTRE_CIRCLE) return DRAG_MOVE_NODE;
  if (arc && k.current->sweep == SWEEP_RADIUS_CIRCLE)
    return c.dragged == NODE_POINT_NEXT ? DRAG_END_NODE : DRAG_MOVE_CENTRE;
  if (t == ITEM_POINT) return 46;
  if (t == ITEM_ELLIPSE || t == ITEM_TEXT_LIKE) return 43;
  // Tested before the link index: on an item with a single link the end node also belongs to link
  // 0 and would otherwise be taken for the start node.
  if (pick == PICK_END_NODE) return DRAG_END_NODE;
  if (c.link_index == 0) return DRAG_START_NODE;
  // The kind code lumps several curve codes together, so the previous record is read as well to be
  // sure that both links are quadratic. The exact comparison with 32 | 8 = 40 also rules out a
  // node with the loose bit.
  if (k.current->code == LINK_QUADRATIC && c.previous_code == (LINK_KIND_CURVE | LINK_KIND_TANGENT) &&
      c.previous >= 0 && item_nodes(k.item)[c.previous].code == LINK_QUADRATIC)
    return 52;
  return DRAG_MOVE_NODE;
}

int16_t extrude_rule(Check& k) {
  NodeContext& c = k.c;
  const uint8_t t = k.type;
  const LinkRecord* cur = k.current;
  if (cur->code == LINK_BOX && node_pick(c.pick)) return move_rule(k);
  if (t == ITEM_SLOT) return node_pick(c.pick) ? 36 : 35;
  if (t == ITEM_ELLIPSE || t == ITEM_TEXT_LIKE) return 44;
  if (t == ITEM_POINT) return 47;
  if (t == ITEM_ROUNDED_RECTANGLE) return code_is_arc(cur->code) ? DRAG_NOT_POSSIBLE : 62;
  if (code_is_arc(cur->code)) {
    if (cur->sweep == SWEEP_RADIUS_CIRCLE) return 6;
    if (cur->sweep == SWEEP_DIAMETER_CIRCLE) return 32;
    if (cur->sweep == SWEEP_CENTRE_CIRCLE) return 31;
  }
  // previous_code carries the kind of the node at this link's start and next_code that of the node
  // at its end, so one OR tests both. An arc behind a tangent node gives 1 | 8 = 9, and the
  // extrude is refused.
  if (((c.previous_code | c.next_code) & LINK_KIND_TANGENT) != 0) return DRAG_NOT_POSSIBLE;
  return link_rule(k);
}

// Picks below 17 are settled first, then the item type decides, then the command. Callers set
// k.command beforehand to steer the result, so it need not be the command the user gave.
int16_t link_rule(Check& k) {
  NodeContext& c = k.c;
  const uint8_t t = k.type;
  const int16_t command = k.command;
  if (c.pick < 17) {
    if (t == ITEM_POLYGON) return 38;
    if (t == ITEM_TEXT && k.text_flag && command == 815) return 14;
    if (command == 815) return DRAG_NOT_POSSIBLE;
    if (is_frame(t) && k.arcs > 0) return 7;
    return c.pick == PICK_END_NODE ? 19 : 8;
  }
  if (is_frame(t)) {
    // Covers an arc link, or any link of a frame without arcs. Here 815 gives 12 only without
    // arcs, because with arcs the line before it has already answered 33.
    if (k.arcs == 0 || code_is_arc(k.current->code)) {
      if (command == 810) return 810;
      if (k.arcs > 0 && command != 811) return 33;
      if (command == 815) return 12;
      return 10;
    }
    if (k.arcs == 1) return DRAG_NOT_POSSIBLE;
    if (command == 811) return 9;
    if (command == 810) return 810;
    return 34;
  }
  if (t == ITEM_POLYGON) return 39;
  if (t == ITEM_CIRCLE) return 30;
  if (t == ITEM_ROUNDED_RECTANGLE) return 64;
  if (t != ITEM_POLYLINE) return DRAG_NOT_POSSIBLE;
  if (command == 815) return 21;
  return separate_continuing_neighbours(k);
}

int16_t fillet_rule(Check& k) {
  NodeContext& c = k.c;
  const LinkRecord* cur = k.current;
  int16_t next_code = c.next_code;
  if (link_pick(c.pick)) {
    // closed holds the kind bits of the first node; when they are set, a link without a neighbour
    // in the array is still accepted.
    if ((c.previous < 0 || c.next < 0) && c.closed == 0) return DRAG_NOT_POSSIBLE;
  } else {
    if (cur->code < LINK_RIGID_LINE || cur->sweep < 0.0f) return DRAG_NOT_POSSIBLE;
    // At a node the corner lies between the previous link and this one, so this link's own kind
    // replaces that of the next. With a line before a loose node (2 | 4 = 6) and an arc here (1),
    // prev_line and next_arc hold and the mode is 24.
    next_code = link_kind_code(cur);
  }
  if (k.command == 867) return 867;
  const bool prev_line = (c.previous_code & LINK_KIND_STRAIGHT) != 0;
  const bool next_line = (next_code & LINK_KIND_STRAIGHT) != 0;
  const bool prev_arc = (c.previous_code & LINK_KIND_ARC) != 0;
  const bool next_arc = (next_code & LINK_KIND_ARC) != 0;
  int16_t mode = -2;
  if (prev_line && next_line) mode = 23;
  else if ((prev_line && next_arc) || (prev_arc && next_line)) mode = 24;
  else if (prev_arc && next_arc) mode = 3;
  // No pair of lines and arcs was found: a neighbour is missing, or one of the two is a curve or a
  // centre circle.
  if (mode == -2) {
    if (c.previous < 0 || c.next < 0) {
      if ((c.session_flags & NODE_SESSION_FILLET_AT_NODE) != 0 ||
          (link_pick(c.pick) && c.closed != 0))
        return 833;
    }
    if ((c.previous_code & LINK_KIND_CURVE) != 0) c.fillet_on_curve = 1;
    return DRAG_NOT_POSSIBLE;
  }
  // Set only once a mode was found. A later check that finds none because a neighbour is missing
  // reads this bit and answers 833.
  if (node_pick(c.pick)) c.session_flags |= NODE_SESSION_FILLET_AT_NODE;
  c.snap_context = 0;
  return mode;
}

int16_t flex_tail(Check& k) {
  NodeContext& c = k.c;
  letter(k, '6');
  c.snap_context = 10;
  if (k.type == ITEM_TEXT) return k.text_flag ? DRAG_FLEX_ARC : 11;
  if (k.type == ITEM_RECTANGLE) return 11;
  const LinkRecord* cur = k.current;
  if (code_is_arc(cur->code)) {
    if (cur->sweep == SWEEP_RADIUS_CIRCLE) return 6;
    if (cur->sweep == SWEEP_DIAMETER_CIRCLE) return 32;
    if (cur->sweep == SWEEP_CENTRE_CIRCLE) return 31;
  }
  constexpr int16_t RIGID_TANGENT = LINK_KIND_RIGID | LINK_KIND_TANGENT;
  // Both codes must be exactly 16 | 8 = 24, a rigid neighbour behind a tangent node at each end.
  // One more bit, or another kind on either side, leads to DRAG_FLEX_ARC.
  if (c.previous_code == RIGID_TANGENT && c.next_code == RIGID_TANGENT) {
    c.snap_context = 0;
    return 23;
  }
  return DRAG_FLEX_ARC;
}

int16_t flex_rule(Check& k) {
  NodeContext& c = k.c;
  const uint8_t t = k.type;
  LinkRecord* cur = k.current;
  if (node_pick(c.pick)) {
    if (t == ITEM_RECTANGLE || t == ITEM_TEXT || t == ITEM_ROUNDED_RECTANGLE) {
      letter(k, 'F');
      return extrude_rule(k);
    }
    return move_rule(k);
  }
  if (t == ITEM_ELLIPSE || t == ITEM_TEXT_LIKE) return 45;
  if (t == ITEM_POINT) return 48;
  if (t == ITEM_SLOT) {
    if (code_is_arc(cur->code)) return 42;
    return extrude_rule(k);
  }
  if (t == ITEM_ROUNDED_RECTANGLE) {
    if (code_is_arc(cur->code)) {
      c.session_flags |= NODE_SESSION_ROUNDED_ARC;
      return 61;
    }
    return extrude_rule(k);
  }
  int choice_message = 0;
  if (t == ITEM_POLYGON) {
    choice_message = MSG_CHOICE_FLEX_POLYGON;
  } else if (cur->code == LINK_RIGID_LINE) {
    if (is_frame(t)) return extrude_rule(k);
    choice_message = c.next >= 0 && item_nodes(k.item)[c.next].code == LINK_RIGID_LINE
                         ? MSG_CHOICE_FLEX_RIGID_RUN
                         : MSG_CHOICE_FLEX_RIGID;
  } else if (cur->code < LINK_RIGID_LINE) {
    // The 0 is DRAG_MOVE_LINK, so links with these codes are moved rather than bent.
    return 0;
  }
  if (choice_message != 0) {
    // A test gets choice 1 and skips the conversion below, so flex_tail then judges the item as it
    // stands.
    const int choice = ask_choice(choice_message);
    if (choice == 0) return DRAG_NOT_POSSIBLE;
    if (!g_testing) {
      if (choice == 1 && choice_message == MSG_CHOICE_FLEX_RIGID_RUN) {
        apply_node_menu_choice(k.item, c.link_index, NODE_MENU_FLEXIBLE_LINE);
      } else if (t == ITEM_POLYGON) {
        apply_node_menu_choice(k.item, c.link_index, NODE_MENU_PLAIN_POLYLINE);
        k.type = ITEM_POLYLINE;
      } else {
        set_code_on_run(cur, LINK_FLEXIBLE_LINE);
      }
      // The conversion changes link kinds, and flex_tail compares the neighbour codes, so they
      // have to be read again first.
      fill_node_context(&c, k.item, c.link_index, c.pick);
    }
  }
  return flex_tail(k);
}

int16_t slide_rule(Check& k) {
  NodeContext& c = k.c;
  const uint8_t t = k.type;
  if (t == ITEM_TEXT && k.text_flag) return 14;
  if (is_frame(t)) {
    letter(k, '9');
    // Sliding a frame's link is answered as 815: without arcs link_rule gives 12, on an arc link
    // 33. Node picks keep 814 and end in the node branch of link_rule.
    if (link_pick(c.pick)) k.command = 815;
    return link_rule(k);
  }
  if (t == ITEM_ROUNDED_RECTANGLE) return 63;
  letter(k, '8');
  if (code_is_arc(k.current->code) && k.current->sweep == SWEEP_CENTRE_CIRCLE) {
    c.pick = PICK_ON_LINK_NEAR_START;
    k.command = 815;
    letter(k, '9');
    return link_rule(k);
  }
  if (t != ITEM_POLYLINE) return DRAG_NOT_POSSIBLE;
  // Mode 25 needs a previous link, or a next one at the dragged end. The first link dragged by its
  // start has neither and gets 14, even when another link follows it.
  if (c.previous >= 0 || (c.dragged == NODE_POINT_NEXT && c.next >= 0)) return 25;
  return 14;
}

int16_t by_command(Check& k) {
  NodeContext& c = k.c;
  const int16_t command = k.command;
  switch (command) {
    case 59: letter(k, '%'); return DRAG_MEASURE;
    case 108: return -108;
    case 116: return -116;
    case 886: return 27;
    case 900:
      return c.pick == -1 || (k.current->code > 0.0f && k.current->sweep < 0.0f) ? -901 : -900;
    case 926: return -56;
    case 927: return -57;
    case 928: return -58;
    case -896: letter(k, 'P'); return command;
    case -897: letter(k, 'J'); return command;
    case -809: letter(k, 'M'); return command;
    case 804: letter(k, '='); return DRAG_MOVE_ITEM;
    case 818:
      // On an open item any pick on the first link, and on any item an end node pick, turns 818
      // into the answer for 819.
      return (c.closed == 0 && c.link_index == 0) || c.pick == PICK_END_NODE ? -819 : -818;
    case 819: return node_pick(c.pick) ? DRAG_NOT_POSSIBLE : -819;
    case 833:
    case 867: return fillet_rule(k);
    case 802:
    case 803: return move_rule(k);
    case 807: return flex_rule(k);
    case 810:
      letter(k, '7');
      if (is_frame(k.type) && k.arcs == 0) return 50;
      return extrude_rule(k);
    case 811: letter(k, 'F'); return extrude_rule(k);
    case 814: return slide_rule(k);
    case 815: letter(k, '9'); return link_rule(k);
    default: break;
  }
  // These are one-shot commands without further conditions, answered by their negated id: 863
  // gives -863.
  if (in(command, {805, 809, 817, 863, 866, 869, 870, 874, 875, 876, 877, 878, 896, 897, 898, 899,
                   903, 904, 906, 907, 910, 923, 929}))
    return static_cast<int16_t>(-command);
  return command;
}

// Item types that keep only a few commands and turn the rest into a node move.
bool remap_by_type(Check& k, int16_t* out) {
  const uint8_t t = k.type;
  // A reference, so that the new command reaches by_command through k. Only ITEM_RESERVED_22 is
  // answered directly, by way of out and a true result.
  int16_t& command = k.command;
  // A trim or extend moves the end it names on any item (the item becomes a plain polyline); as a
  // drag it would show a change that Esc then takes back.
  if (in(command, {863, 926, 927, 928})) return false;
  if (t == ITEM_RESERVED_22) {
    if (in(command, {818, 819, 906, 907, 908})) {
      *out = command;
      return true;
    }
    *out = 66;
    return true;
  }
  if (t == ITEM_POINT) {
    const uint8_t kind = point_array_kind(item_closing_record(k.item));
    if (kind == 0) {
      if (!in(command, {818, 819, 906, 907, 908})) command = 802;
    } else {
      if (command == 814 || command == 815) command = 810;
      else if (!in(command, {804, 807, 810, 811, 818, 819, 906, 907, 908})) command = 802;
    }
  } else if ((t == ITEM_ELLIPSE && command != 904) || t == ITEM_TEXT_LIKE) {
    if (command == 814 || command == 815) command = 810;
    else if (!in(command, {804, 807, 810, 811, 869, 870, 906, 907, 908})) command = 802;
    // Left as 802, a pick on the outline would reach the link branch of move_rule and be answered
    // as a plain link move; as 807 it gets mode 45 from flex_rule.
    if (command == 802 && link_pick(k.c.pick)) command = 807;
  } else if (t == ITEM_ROUNDED_RECTANGLE) {
    LinkRecord* r = item_nodes(k.item);
    const int32_t count = item_link_count(k.item);
    // Links 1 and count - 1 are the same link when there are just two, so an intersection is
    // sought only from three links up.
    if (count > 2 && intersect_links(&r[1], &r[count - 1]) > 0)
      k.c.corner_reference = g_geometry2d.intersection.first;
    if (command == 833) command = 807;
    else if (!in(command, {804, 807, 811, 814, 815, 867, 869, 870, 906, 907, 908})) command = 802;
  }
  return false;
}

int check(int16_t command, int32_t link_index, int16_t pick) {
  NodeContext& c = g_edit.node;
  // Defaults that the rules may overwrite. They are set ahead of the first return, so a refused
  // check leaves no letter from an earlier one.
  c.snap_context = 9;
  c.letter = 0;
  DrawingItem* item = c.item;
  if (item == nullptr || item->extra.empty()) return DRAG_NOT_POSSIBLE;
  const int32_t count = item_link_count(item);
  if (link_index < 0) link_index = 0;
  // The closing record behind the last link is no link itself: index 4 on an item of 4 links
  // becomes 3.
  if (link_index >= count) link_index = count - 1;
  fill_node_context(&c, item, link_index, pick);
  Check k{c, item, item_type(item), item_nodes(item) + link_index, command, 0, false};
  if (is_frame(k.type)) k.arcs = count_arc_links(item);
  if (k.type == ITEM_TEXT) {
    TextLayout layout;
    if (uint8_t* bytes = block_text_layout(item_block(item)); bytes != nullptr) {
      read_text_layout(bytes, &layout);
      k.text_flag = (layout.flags & 0x04) != 0;
    }
  }
  c.text_flag = k.text_flag ? 1 : 0;
  const bool symmetric = (item_nodes(item)[0].node_flags & NODE_SYMMETRY_MASK) != 0;
  if (command == 817 && (k.type == ITEM_ROUNDED_RECTANGLE ||
                         (k.type == ITEM_POLYLINE && symmetric))) {
    if (!ask_go_on(k.type == ITEM_ROUNDED_RECTANGLE ? MSG_ASK_START_NODE_ROUNDED
                                                    : MSG_ASK_START_NODE_SYMMETRIC))
      return DRAG_NOT_POSSIBLE;
    if (!g_testing) make_plain_polyline(item);
    // Read again because the rules go by k.type, and the item may just have become a plain
    // polyline.
    k.type = item_type(item);
  }
  if (symmetric && k.type == ITEM_POLYLINE && link_index <= 1) {
    if (in(command, {805, 806, 818, 819, 833, 867, 885, 905})) {
      refuse_symmetry_marker();
      return DRAG_NOT_POSSIBLE;
    }
    // Asked again as link 0; the recursion ends there, since this line needs link 1.
    if (command == 814 && link_index == 1) return check(command, 0, PICK_ON_LINK_NEAR_END);
    if (in(command, {802, 807, 810, 811})) {
      if (link_index == 1) return 54;
      return pick == PICK_START_NODE ? 55 : DRAG_MOVE_ITEM;
    }
  }
  // Answered ahead of the type remap, which would turn it into 802 on an ellipse or a rounded
  // rectangle.
  if (command == 911) return 911;
  int16_t remapped = 0;
  if (remap_by_type(k, &remapped)) return remapped;
  return by_command(k);
}

}  // namespace

// The caller sets g_edit.node.item first; with a null item, or one whose extra data is empty, the
// answer is DRAG_NOT_POSSIBLE.
int node_command_check(int16_t command, int32_t link_index, int16_t pick) {
  return check(command, link_index, pick);
}

int node_command_test(int16_t command, int link_index, int pick) {
  const NodeContext saved = g_edit.node;
  g_edit.node.item = g_edit.edited_item;
  g_testing = true;
  const int result = check(command, link_index, static_cast<int16_t>(pick));
  g_testing = false;
  // Taken out before the restore, which would overwrite it. Everything else goes back, including
  // bits that fillet_rule or flex_rule added to session_flags.
  const char letter_left = g_edit.node.letter;
  g_edit.node = saved;
  g_edit.node.letter = letter_left;
  return result;
}

int node_command_check_for_geometry(int16_t command, int node_index, int flag) {
  // The model only wants the context filled for its refit: nothing is asked or changed.
  g_edit.node.item = g_item_edit.edited_item;
  // Unlike in node_command_test, no copy is put back afterwards, so the context stays filled for
  // the caller.
  g_testing = true;
  const int result = check(command, node_index, static_cast<int16_t>(flag));
  g_testing = false;
  return result;
}

void propagate_node_move_for_geometry() {
  // Only the item is set here; link index, pick and neighbour codes stay as the last check left
  // them.
  g_edit.node.item = g_item_edit.edited_item;
  propagate_node_move();
}
