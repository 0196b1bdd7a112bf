#include "commands/fillet_items.h"

#include <cmath>
#include <numbers>

#include "editor/edit_session.h"
#include "editor/hover_state.h"
#include "editor/render.h"
#include "editor/draw_style.h"
#include "editor/undo_store.h"
#include "editor/view_state.h"
#include "geometry/construct.h"
#include "geometry/geometry2d.h"
#include "geometry/item_edit_state.h"
#include "geometry/node_surgery.h"
#include "records/job_settings.h"
#include "store/line_list.h"

using std::numbers::pi;

FilletItemsState g_fillet_items;

void reset_fillet_items_state() { g_fillet_items = FilletItemsState{}; }

namespace {

// A pick point this near an end of its link is taken away from it: a piece must have length.
constexpr double END_NEARNESS = 0.0001;
// A fillet end this near the picked link counts as lying on it.
constexpr double ON_LINK = 0.001;
// Pieces whose ends are this near need no bridge.
constexpr double TOUCHING = 1e-6;

// One link as a piece of its own: the record and the closing record with its end.
struct Piece {
  LinkRecord r[2] = {};
  PointF& start() { return r[0].point; }
  PointF& end() { return r[1].point; }
};

Piece piece_of(const FilletPick& pick) {
  Piece p;
  const LinkRecord* link = item_nodes(pick.item) + pick.link_index;
  p.r[0] = link[0];
  p.r[1] = link[1];
  p.r[0].node_flags = 0;
  p.r[1].node_flags = 0;
  p.r[0].link_flags &= LINK_CLOCKWISE;
  p.r[1].link_flags = 0;
  // A circle item's link turns into an arc with ends once it is cut.
  if (code_is_arc(p.r[0].code) && p.r[0].sweep < 0.0f) p.r[0].sweep = 0.0f;
  return p;
}

// The part of the piece from a to b, in the piece's own direction.
Piece part(const Piece& whole, const PointF& a, const PointF& b) {
  Piece p = whole;
  p.start() = a;
  p.end() = b;
  arc_angles_from_points(p.r);
  return p;
}

void reverse(Piece* p) {
  const PointF a = p->start();
  p->start() = p->end();
  p->end() = a;
  if (code_is_arc(p->r[0].code)) {
    p->r[0].link_flags ^= LINK_CLOCKWISE;
    arc_angles_from_points(p->r);
  }
}

bool lies_on(const PointF& x, const Piece& p) {
  return hit_test_link(&x, p.r, g_view.pick_tolerance) != PICK_NOTHING;
}

// The middle between the end e and the point x: along the circle of an arc, else straight.
PointF middle_towards(const Piece& p, const PointF& e, const PointF& x, bool both_lines) {
  PointF m{};
  if (both_lines || !code_is_arc(p.r[0].code)) {
    midpoint(&e, &x, &m);
    return m;
  }
  const double a = std::atan2(e.y - p.r[0].centre.y, e.x - p.r[0].centre.x);
  double delta = std::atan2(x.y - p.r[0].centre.y, x.x - p.r[0].centre.x) - a;
  while (delta > pi) delta -= 2.0 * pi;
  while (delta <= -pi) delta += 2.0 * pi;
  polar_point(&p.r[0].centre, p.r[0].code, a + delta / 2.0, &m);
  return m;
}

// The piece cut at the pick point, kept on the picked side of x and running away from x;
// the pick's selector becomes the end of the link that the fillet moves.
Piece cut_away_from(const Piece& whole, FilletPick* pick, const PointF& x, bool both_lines) {
  Piece w = whole;
  PointF p = pick->point;
  if (point_distance(&p, &w.start()) < END_NEARNESS)
    p = middle_towards(w, w.start(), x, both_lines);
  else if (point_distance(&p, &w.end()) < END_NEARNESS)
    p = middle_towards(w, w.end(), x, both_lines);
  pick->point = p;
  if (lies_on(x, w)) {
    Piece before = part(w, w.start(), p);
    if (lies_on(x, before)) {
      pick->selector = PICK_POINT_NODE;
      return part(w, p, w.end());
    }
    pick->selector = PICK_POINT_NEXT;
    reverse(&before);
    return before;
  }
  if (point_distance(&x, &w.start()) < point_distance(&x, &w.end())) {
    pick->selector = PICK_POINT_NODE;
    return part(w, p, w.end());
  }
  pick->selector = PICK_POINT_NEXT;
  Piece before = part(w, w.start(), p);
  reverse(&before);
  return before;
}

// Without a crossing the whole links are bridged between their picked ends.
Piece whole_away_from_picked_end(const Piece& whole, FilletPick* pick) {
  Piece w = whole;
  if (pick->selector == PICK_POINT_NEXT) reverse(&w);
  pick->point = w.start();
  return w;
}

double piece_length(const Piece& p) {
  if (!code_is_arc(p.r[0].code)) return point_distance(&p.r[0].point, &p.r[1].point);
  return static_cast<double>(p.r[0].sweep) * p.r[0].code;
}

// The end a fillet end goes to: the arc's start when it lies on the picked link and is not
// farther off than the arc's end, else its end.
PointF fillet_end_for(const FilletPick& pick, const LinkRecord* arc) {
  const LinkRecord* link = item_nodes(pick.item) + pick.link_index;
  const auto off = [&](const PointF& q) {
    PointF foot{};
    link_foot(link, &q, &foot);
    return static_cast<double>(point_distance(&q, &foot));
  };
  const double s = off(arc[0].point);
  const double e = off(arc[1].point);
  return s <= ON_LINK && s <= e ? arc[0].point : arc[1].point;
}

void move_picked_end(const FilletPick& pick, const PointF& to) {
  LinkRecord* r = item_nodes(pick.item);
  const int32_t k = pick.link_index;
  if (pick.selector == PICK_POINT_NEXT) r[k + 1].point = to;
  else r[k].point = to;
  arc_angles_from_points(&r[k]);
  item_bounding_boxes(pick.item);
}

void keep_free_ends() {
  for (const FilletPick* p : {&g_fillet_items.first, &g_fillet_items.second})
    if (!p->fixed_end) keep_original(p->item);
}

void move_free_ends(const LinkRecord* arc, const PointF* corner) {
  for (const FilletPick* p : {&g_fillet_items.first, &g_fillet_items.second}) {
    if (p->fixed_end) continue;
    move_picked_end(*p, corner != nullptr ? *corner : fillet_end_for(*p, arc));
  }
}

void draw_picked_items() {
  for (const FilletPick* p : {&g_fillet_items.first, &g_fillet_items.second})
    draw_item_in_colour(p->item, item_layer(p->item));
}

}  // namespace

void redraw_picked_links() {
  if (!g_fillet_items.dragging) return;
  for (const FilletPick* p : {&g_fillet_items.first, &g_fillet_items.second}) {
    if (p->item == nullptr || p->item->extra.empty()) continue;
    if (p->link_index < 0 || p->link_index >= item_link_count(p->item)) continue;
    draw_item_link(p->item, item_nodes(p->item) + p->link_index, item_layer(p->item));
  }
}

FilletPick pick_from_hover() {
  const HoverState& h = g_hover;
  FilletPick pick;
  pick.item = h.hover_item;
  pick.link_index = h.link_index;
  pick.pick_kind = h.pick_kind;
  const bool at_end = h.pick_kind == PICK_END_NODE || h.pick_kind == PICK_ON_LINK_NEAR_END;
  pick.selector = at_end ? PICK_POINT_NEXT : PICK_POINT_NODE;
  const LinkRecord* link = h.hover_link;
  if (h.pick_kind == PICK_START_NODE) pick.point = link[0].point;
  else if (h.pick_kind == PICK_END_NODE) pick.point = link[1].point;
  else if (link_foot(link, &h.raw_cursor_point, &pick.point) != FOOT_ON_LINK)
    pick.point = at_end ? link[1].point : link[0].point;
  pick.fixed_end = true;
  if (g_fillet_items.modify_originals && item_type(pick.item) == ITEM_POLYLINE) {
    const LinkRecord* nodes = item_nodes(pick.item);
    const int32_t n = item_link_count(pick.item);
    const bool plain = (nodes[0].node_flags & (NODE_SYMMETRY_MASK | NODE_KIND_MASK)) == 0;
    const bool free_end = n == 1 || (pick.link_index == 0 && pick.selector == PICK_POINT_NODE) ||
                          (pick.link_index == n - 1 && pick.selector == PICK_POINT_NEXT);
    pick.fixed_end = !(plain && free_end);
  }
  return pick;
}

int fillet_two_items() {
  FilletItemsState& s = g_fillet_items;
  Piece a = piece_of(s.first);
  Piece b = piece_of(s.second);
  const bool both_lines = !code_is_arc(a.r[0].code) && !code_is_arc(b.r[0].code);
  int crossings = both_lines ? intersect_lines(a.r, b.r) : intersect_links(a.r, b.r);
  if (both_lines && crossings != 1) return -1;
  if (crossings > 0) {
    PointF x = g_geometry2d.intersection.first;
    if (crossings > 1 &&
        point_distance(&g_geometry2d.intersection.second, &s.first.point) <
            point_distance(&x, &s.first.point))
      x = g_geometry2d.intersection.second;
    a = cut_away_from(a, &s.first, x, both_lines);
    b = cut_away_from(b, &s.second, x, both_lines);
  } else {
    a = whole_away_from_picked_end(a, &s.first);
    b = whole_away_from_picked_end(b, &s.second);
  }
  reverse(&b);
  if (piece_length(a) < TOUCHING || piece_length(b) < TOUCHING) return -1;
  // The second piece, the bridge (unless the pieces touch) and the first piece.
  LinkRecord records[4] = {};
  int links = 0;
  records[links++] = b.r[0];
  if (point_distance(&b.end(), &a.start()) > TOUCHING) {
    records[links].point = b.end();
    records[links++].code = LINK_FLEXIBLE_LINE;
  }
  records[links++] = a.r[0];
  records[links] = a.r[1];
  records[0].node_flags = NODE_FIRST;
  records[links].node_flags = NODE_CLOSING;
  for (int i = 0; i <= links; ++i) {
    records[i].node_number = ++g_item_edit.node_counter;
    if (i < links) {
      arc_angles_from_points(&records[i]);
      link_bounding_box(&records[i]);
    }
  }
  if (new_geometry_block("", records, links, 0, GEOMETRY_KIND_DRAWING_AID) != 0) return -1;
  DrawingItem* temp = g_lists.current.last;
  set_item_type(temp, ITEM_POLYLINE);
  set_item_id(temp, 0);
  return 0;
}

int finish_two_item_fillet(int made, bool zero_radius) {
  FilletItemsState& s = g_fillet_items;
  DrawingItem* temp = g_lists.current.last;
  const bool ours = temp != nullptr && item_id(temp) == 0 && !temp->extra.empty();
  if (!ours) return -1;
  draw_item_in_colour(temp, COLOUR_ERASE);
  const int32_t n = item_link_count(temp);
  LinkRecord arc[2] = {};
  PointF corner{};
  if (made >= 0 && n >= 2) {
    const LinkRecord* r = item_nodes(temp);
    // The fillet (or, at zero radius, the corner) follows the second item's piece.
    arc[0] = r[1];
    arc[1] = r[2];
    corner = r[1].point;
  }
  delete_line(temp);
  if (made < 0 || n < 2) return -1;
  if (zero_radius) {
    keep_free_ends();
    if (first_original() == nullptr) return -1;
    move_free_ends(nullptr, &corner);
    undo_push(UNDO_CHANGED);
    store_originals_for_undo();
  } else {
    if (n != 3 || !code_is_arc(arc[0].code)) return -1;
    arc[0].node_flags = NODE_FIRST;
    arc[1].node_flags = NODE_CLOSING;
    arc[0].link_flags &= LINK_CLOCKWISE;
    arc[1].link_flags = 0;
    const uint8_t layer = s.same_layer ? item_layer(s.first.item) : s.layer;
    if (new_geometry_block("", arc, 1, layer, GEOMETRY_KIND_DRAWING_AID) != 0) return -1;
    DrawingItem* fillet = g_lists.current.last;
    set_item_type(fillet, ITEM_POLYLINE);
    // Active like every item the user makes, so that a redraw of the page shows it.
    set_item_flags(fillet, ITEM_FLAG_SELECTED);
    set_item_id(fillet, ++g_job_settings.item_id_counter);
    item_bounding_boxes(fillet);
    if (s.modify_originals) {
      keep_free_ends();
      move_free_ends(arc, nullptr);
    }
    undo_record_replaced_one();
    draw_item_in_colour(fillet, layer);
  }
  mark_job_changed();
  draw_picked_items();
  return 0;
}
