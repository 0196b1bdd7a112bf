// The piece table, dropping pieces that come too close to the source, and chaining the pieces
// end to start into loops (one open chain for an open source) with growing tolerances.
#include <algorithm>
#include <cmath>

#include "geometry/contour_offset_internal.h"
#include "geometry/geometry2d.h"

namespace {

// Where two offsets cross twice at nearly one point, the trimming leaves crumbs between the
// crossings, shorter than this many base tolerances. They run there and back and would chain
// into loops of their own, which the first round of chaining cannot finish round; the output
// drops any link shorter than the base tolerance in any case.
constexpr double CRUMB_TOLS = 0.05;

OffsetEntry& entry(int32_t i) {
  return g_offset_run.table[static_cast<size_t>(i)];
}
int32_t entry_count() {
  return g_offset_run.entry_count;
}

// ---- piece table ----

void fill_entry(OffsetEntry& e, int32_t piece) {
  const OffsetPiece& p = piece_at(piece);
  e.source = p.number;
  e.start = p.link[0].point;
  e.end = p.link[1].point;
  e.chord = point_distance(&e.start, &e.end);
  e.corner = (p.flags & OFFSET_PIECE_CORNER) != 0 ? 2 : 0;
  e.piece = piece;
}

// A whole circle is a loop by itself; it counts as linked at both ends.
void link_full_circles() {
  for (int32_t i = 1; i <= entry_count(); ++i) {
    OffsetEntry& e = entry(i);
    if (e.full_circle && e.prev >= 0 && e.next >= 0) e.prev = e.next = i;
  }
}

// An open source's chain starts at its first usable piece and ends at its last one.
void mark_open_ends() {
  if (g_offset_run.closed) return;
  // A whole circle is a loop of its own, never an end of the chain.
  auto usable = [](const OffsetEntry& e, int32_t link) { return link >= 0 && !e.full_circle; };
  int32_t first = 0;
  for (int32_t i = 1; i <= entry_count() && first == 0; ++i)
    if (usable(entry(i), entry(i).prev)) first = i;
  if (first == 0) return;
  entry(first).prev = OFFSET_LINK_OPEN_END;
  for (int32_t i = entry_count(); i >= first; --i) {
    if (usable(entry(i), entry(i).next)) {
      entry(i).next = OFFSET_LINK_OPEN_END;
      return;
    }
  }
}

// ---- distance from the source ----

bool within_of_line(const PointF& p, const LinkRecord* link, double r) {
  const double ax = link->point.x;
  const double ay = link->point.y;
  const double vx = static_cast<double>(link[1].point.x) - ax;
  const double vy = static_cast<double>(link[1].point.y) - ay;
  const double squared = vx * vx + vy * vy;
  if (squared < 1e-11) return false;
  const double wx = p.x - ax;
  const double wy = p.y - ay;
  const double t = (wx * vx + wy * vy) / squared;
  if (t < -2e-7 || t > 1.0000005) return false;
  return std::fabs(wx * vy - wy * vx) / std::sqrt(squared) < r;
}

double squared_distance(const PointF& a, const PointF& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

// An arc of the source as the distance test sees it: its extent widened by tol / radius at
// both ends, as the directions that bound it, worked out once a run.
struct ArcTurn {
  PointD from;   // direction of the widened start from the centre (counter-clockwise order)
  PointD to;     // direction of the widened end
  double sweep;  // widened sweep, radians; 2 pi or more (or a whole circle) takes in all
};

ArcTurn widened_turn(const LinkRecord* arc, float tol) {
  if (arc->sweep < 0.0f || arc->sweep > 6.2830853f) return ArcTurn{{1.0, 0.0}, {1.0, 0.0}, 7.0};
  const double widen = tol / static_cast<double>(arc->code);
  const double start = arc->start_angle - widen;
  const double end = static_cast<double>(arc->start_angle) + arc->sweep + widen;
  return ArcTurn{{std::cos(start), std::sin(start)}, {std::cos(end), std::sin(end)},
                 arc->sweep + 2.0 * widen};
}

bool within_of_arc(const PointF& p, const LinkRecord* arc, const ArcTurn& turn, double r) {
  const double radius = arc->code;
  const double dx = static_cast<double>(p.x) - arc->centre.x;
  const double dy = static_cast<double>(p.y) - arc->centre.y;
  if (std::fabs(std::sqrt(dx * dx + dy * dy) - radius) >= r) return false;
  if (turn.sweep >= ANGLE_TWO_PI) return true;
  return direction_within_turn(turn.from, turn.to, turn.sweep, PointD{dx, dy});
}

bool within_of_link(const PointF& p, const LinkRecord* link, const ArcTurn& turn, double r) {
  if (squared_distance(p, link->point) < r * r || squared_distance(p, link[1].point) < r * r)
    return true;
  if (code_is_arc(link->code)) return within_of_arc(p, link, turn, r);
  return within_of_line(p, link, r);
}

// A link's box widened by the reach, in single precision and rounded outwards: the quick
// refusal of a point, from an array small enough to stay in the cache.
struct ReachBox {
  float lo_x, lo_y, hi_x, hi_y;
};

// A link of the source filed in a cell, with its box widened by the reach.
struct SourceEntry {
  ReachBox box;
  int32_t link;
};

// The links of the working copy at one reach for the run, filed in a grid by their boxes
// widened by the reach: the links that may lie within the reach of a point are those of its
// cell. The grid is filled once a run, so each cell's entries lie one after another; a
// contour's band is a small part of the grid over its box, and only the cells it touches are
// given a place among them.
struct SourceLinks {
  const LinkRecord* links;
  double reach;                // r of the tests
  std::vector<ArcTurn> turns;  // of each arc link (unused for the others)
  std::vector<ReachBox> boxes;
  BoxGrid layout;                      // where the cells lie; no ids are filed in it
  std::vector<int32_t> cell_slot;      // per cell, its place among the filled cells, or -1
  std::vector<int32_t> filled;         // the cells given a place, to empty at the next run
  std::vector<uint32_t> slot_start;    // place s's entries: slot_start[s] up to slot_start[s + 1]
  std::vector<SourceEntry> entries;
};

void file_source_links(SourceLinks* source, double reach) {
  DrawingItem* copy = g_offset_run.copy;
  source->links = item_nodes(copy);
  source->reach = reach;
  const int32_t n = item_link_count(copy);
  BoxSpread spread;
  source->turns.resize(static_cast<size_t>(n));
  source->boxes.resize(static_cast<size_t>(n));
  // Widened a little past the reach and rounded outwards, so that single precision never
  // refuses a point the exact test would take.
  const double widen = reach * (1.0 + 1e-6) + 1e-6;
  auto down = [](double v) {
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -INFINITY) : f;
  };
  auto up = [](double v) {
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, INFINITY) : f;
  };
  for (int32_t i = 0; i < n; ++i) {
    const LinkRecord* link = &source->links[i];
    spread.add(link);
    if (code_is_arc(link->code))
      source->turns[static_cast<size_t>(i)] = widened_turn(link, g_offset_run.tol);
    source->boxes[static_cast<size_t>(i)] =
        ReachBox{down(link->box_min.x - widen), down(link->box_min.y - widen),
                 up(link->box_max.x + widen), up(link->box_max.y + widen)};
  }
  const auto margin = static_cast<float>(widen);
  BoxGrid& layout = source->layout;
  grid_lay_out(&layout, PointF{spread.lo.x - margin, spread.lo.y - margin},
               PointF{spread.hi.x + margin, spread.hi.y + margin}, n,
               spread.mean_side() + 2.0 * widen);
  const size_t cells = static_cast<size_t>(layout.nx) * layout.ny;
  std::vector<int32_t>& slot = source->cell_slot;
  if (slot.size() < cells) {
    slot.assign(cells, -1);
  } else {
    for (int32_t c : source->filled) slot[static_cast<size_t>(c)] = -1;
  }
  source->filled.clear();
  auto for_each_cell = [&layout](const ReachBox& b, auto visit) {
    int ix0, iy0, ix1, iy1;
    grid_cell_range(layout, PointF{b.lo_x, b.lo_y}, PointF{b.hi_x, b.hi_y}, &ix0, &iy0, &ix1,
                    &iy1);
    for (int iy = iy0; iy <= iy1; ++iy)
      for (int ix = ix0; ix <= ix1; ++ix) visit(static_cast<size_t>(iy) * layout.nx + ix);
  };
  // Counted per place, summed into each place's end, then filled backwards from the ends,
  // which leaves them at the starts.
  std::vector<uint32_t>& start = source->slot_start;
  start.clear();
  for (const ReachBox& b : source->boxes) {
    for_each_cell(b, [source, &slot, &start](size_t c) {
      if (slot[c] < 0) {
        slot[c] = static_cast<int32_t>(source->filled.size());
        source->filled.push_back(static_cast<int32_t>(c));
        start.push_back(0);
      }
      ++start[static_cast<size_t>(slot[c])];
    });
  }
  uint32_t filed = 0;
  for (uint32_t& s : start) s = filed += s;
  start.push_back(filed);
  source->entries.resize(filed);
  for (int32_t i = 0; i < n; ++i) {
    const ReachBox& b = source->boxes[static_cast<size_t>(i)];
    for_each_cell(b, [&](size_t c) {
      source->entries[--start[static_cast<size_t>(slot[c])]] = SourceEntry{b, i};
    });
  }
}

// Is p within the reach of a link of the source?
bool within_of_source(const SourceLinks& source, const PointF& p) {
  int ix, iy, ix1, iy1;
  grid_cell_range(source.layout, p, p, &ix, &iy, &ix1, &iy1);
  const int32_t place = source.cell_slot[static_cast<size_t>(iy) * source.layout.nx + ix];
  if (place < 0) return false;
  const SourceEntry* entry = source.entries.data() + source.slot_start[static_cast<size_t>(place)];
  const SourceEntry* const end =
      source.entries.data() + source.slot_start[static_cast<size_t>(place) + 1];
  for (; entry < end; ++entry) {
    const ReachBox& b = entry->box;
    if (p.x < b.lo_x || p.x > b.hi_x || p.y < b.lo_y || p.y > b.hi_y) continue;
    const auto i = static_cast<size_t>(entry->link);
    if (within_of_link(p, &source.links[i], source.turns[i], source.reach)) return true;
  }
  return false;
}

void exclude(OffsetEntry& e, int32_t reason) {
  e.prev = e.next = reason;
}

// ---- chaining helpers ----

bool has_prev(const OffsetEntry& e) {
  return e.prev != 0;
}
bool has_next(const OffsetEntry& e) {
  return e.next != 0;
}
bool excluded(const OffsetEntry& e) {
  return e.prev < 0 || e.next < 0;
}
// Linked pieces name real entries; the open-end marker and exclusions do not.
bool is_link(int32_t v) {
  return v > 0 && v <= g_offset_run.entry_count;
}

// May piece j be linked to piece k? (a = j's previous piece, b = k's next piece.)
bool order_allows(int32_t j, int32_t k) {
  const int32_t a = entry(j).prev;
  const int32_t b = entry(k).next;
  if (b == j && a == k) return true;
  if (k >= j) {
    if (b > 0 && j < b && b < k) return false;
    if (a > 0 && j < a && a < k) return false;
    if (a > 0 && b > 0 && ((b >= j && j < a && a < b) || (b < j && a < b))) return false;
    return true;
  }
  if (b > 0 && (b < k || b > j)) return false;
  if (a > 0 && (a < k || a > j)) return false;
  if (a > 0 && b > 0 && a < b) return false;
  return true;
}

bool may_link(int32_t j, int32_t k, double x) {
  const OffsetEntry& from = entry(j);
  const OffsetEntry& to = entry(k);
  // A piece whose ends lie within the tolerance is no loop of its own: an arc closed on itself
  // would be made a whole circle. Whole circles are linked to themselves before chaining.
  if (j == k) return false;
  if (to.prev != 0) return false;
  if (std::fabs(static_cast<double>(to.start.x) - from.end.x) > x ||
      std::fabs(static_cast<double>(to.start.y) - from.end.y) > x) {
    return false;
  }
  if (!g_offset_run.same_source && to.source == from.source) return false;
  return order_allows(j, k);
}

void link_pieces(int32_t j, int32_t k) {
  entry(j).next = k;
  entry(k).prev = j;
}

// Ends of pieces (their starts or their ends) sorted by x, to find those near a point.
struct EndIndex {
  std::vector<int32_t> ids;  // entries, by x of the chosen end
  std::vector<float> xs;     // that x, ascending
};

// The entries that pass `take`, indexed by their start (or end) point.
template <class Take>
EndIndex index_ends(bool by_start, Take take) {
  std::vector<std::pair<float, int32_t>> order;
  for (int32_t i = 1; i <= entry_count(); ++i) {
    if (!take(entry(i))) continue;
    order.emplace_back(by_start ? entry(i).start.x : entry(i).end.x, i);
  }
  std::sort(order.begin(), order.end());
  EndIndex index;
  for (const auto& [x, i] : order) {
    index.xs.push_back(x);
    index.ids.push_back(i);
  }
  return index;
}

// Calls visit(k) for every indexed entry whose point lies within x of p in x.
template <class Visit>
void for_each_near(const EndIndex& index, const PointF& p, double x, Visit visit) {
  const auto from = std::lower_bound(index.xs.begin(), index.xs.end(), static_cast<float>(p.x - x));
  for (auto it = from; it != index.xs.end() && *it <= p.x + x; ++it)
    visit(index.ids[static_cast<size_t>(it - index.xs.begin())]);
}

// The first of the few pieces after j, in the order of the forward search, that j may be
// linked to and, when the nearest is wanted, whose start lies on j's end; 0 when none of them
// settles it. A start on the end is the nearest there is, and the first such in the search
// wins a tie, so either answer is the one the whole search would give.
int32_t first_forward(int32_t j, double x, bool nearest) {
  constexpr int LOOK_AHEAD = 8;
  const int32_t n = entry_count();
  const PointF& end = entry(j).end;
  int32_t k = j;
  for (int step = 0; step < LOOK_AHEAD; ++step) {
    k = k < n ? k + 1 : 1;
    if (k == j) break;
    if (!may_link(j, k, x)) continue;
    const PointF& start = entry(k).start;
    if (!nearest || (start.x == end.x && start.y == end.y)) return k;
  }
  return 0;
}

// Each piece without a next piece takes the first piece found searching forwards round the
// table from it (or the nearest one, the first found on ties) whose start lies within x of
// its end. The number of links made, or -1 when every piece already had its next piece.
int link_ends(double x, bool nearest) {
  const int32_t n = entry_count();
  // Made when first wanted: links made before then only take starts out of it, and a start
  // taken is refused by may_link in any case.
  EndIndex starts;
  bool indexed = false;
  bool any_open = false;
  int made = 0;
  for (int32_t j = 1; j <= n; ++j) {
    if (entry(j).next != 0) continue;
    any_open = true;
    const PointF end = entry(j).end;
    // The pieces after j come first in the forward search, and a start on the end itself is
    // the nearest there is: most ends of a trimmed offset are taken so from the few pieces
    // after them (past those dropped), without the index.
    const int32_t after = first_forward(j, x, nearest);
    if (after != 0) {
      link_pieces(j, after);
      ++made;
      continue;
    }
    if (!indexed) {
      starts = index_ends(true, [](const OffsetEntry& e) { return e.prev == 0; });
      indexed = true;
    }
    int32_t best = 0;
    int32_t best_rank = 0;
    double best_distance = 0.0;
    for_each_near(starts, end, x, [&](int32_t k) {
      if (!may_link(j, k, x)) return;
      // Place in the forward search from j: j + 1 .. n, 1 .. j.
      const int32_t rank = k > j ? k - j : k - j + n;
      const OffsetEntry& to = entry(k);
      const double distance = nearest ? std::hypot(static_cast<double>(to.start.x) - end.x,
                                                   static_cast<double>(to.start.y) - end.y)
                                      : 0.0;
      if (best == 0 || distance < best_distance ||
          (distance == best_distance && rank < best_rank)) {
        best = k;
        best_rank = rank;
        best_distance = distance;
      }
    });
    if (best == 0) continue;
    link_pieces(j, best);
    ++made;
  }
  return any_open ? made : -1;
}

int link_matching_ends(double x) {
  return link_ends(x, false);
}
int link_nearest_ends(double x) {
  return link_ends(x, true);
}

// A loose start with no loose end near it: detached and, when short, excluded. The number
// excluded.
int drop_unmatched(double x, bool starts) {
  // The loose ends (for starts) or loose starts (for ends) that could still meet them.
  const EndIndex others = index_ends(!starts, [starts](const OffsetEntry& o) {
    return (starts ? o.next : o.prev) == 0 && !excluded(o);
  });
  // The entries that name each entry as their previous (for starts) or next piece: a detached
  // start frees those alone, found here without a walk over the table for each. Below, links are
  // only ever cleared or excluded, so each list holds every entry that can still name its own.
  static std::vector<int32_t> first_naming;
  static std::vector<int32_t> next_naming;
  first_naming.assign(static_cast<size_t>(entry_count()) + 1, 0);
  next_naming.assign(static_cast<size_t>(entry_count()) + 1, 0);
  for (int32_t k = entry_count(); k >= 1; --k) {
    const int32_t named = starts ? entry(k).prev : entry(k).next;
    if (!is_link(named)) continue;
    next_naming[static_cast<size_t>(k)] = first_naming[static_cast<size_t>(named)];
    first_naming[static_cast<size_t>(named)] = k;
  }
  int dropped = 0;
  for (int32_t i = 1; i <= entry_count(); ++i) {
    OffsetEntry& e = entry(i);
    if ((starts ? e.prev : e.next) != 0 || excluded(e)) continue;
    const PointF& at = starts ? e.start : e.end;
    bool matched = false;
    for_each_near(others, at, x, [&](int32_t k) {
      const OffsetEntry& o = entry(k);
      if (k == i || excluded(o) || (starts ? o.next : o.prev) != 0) return;
      const PointF& there = starts ? o.end : o.start;
      if (std::fabs(there.y - at.y) <= x) matched = true;
    });
    if (matched) continue;
    for (int32_t k = first_naming[static_cast<size_t>(i)]; k != 0;
         k = next_naming[static_cast<size_t>(k)]) {
      OffsetEntry& o = entry(k);
      if (starts && o.prev == i) o.prev = 0;
      if (!starts && o.next == i) o.next = 0;
    }
    if (e.chord < 50.0 * x) {
      exclude(e, OFFSET_DROP_UNMATCHED);
      ++dropped;
    }
  }
  return dropped;
}

int drop_unmatched_ends_both(double x) {
  return drop_unmatched(x, true) + drop_unmatched(x, false);
}

void repair_back_links() {
  for (int32_t i = 1; i <= entry_count(); ++i) {
    OffsetEntry& e = entry(i);
    if (!is_link(e.next) || excluded(e)) continue;
    OffsetEntry& k = entry(e.next);
    if (excluded(k))
      e.next = 0;
    else
      k.prev = i;
  }
}

void reset_piece_links() {
  for (int32_t i = 1; i <= entry_count(); ++i) {
    OffsetEntry& e = entry(i);
    if (e.next < -2 || e.prev < -2) continue;
    e.prev = e.next = 0;
    e.loop = 0;
  }
  g_offset_run.loop_count = 0;
  link_full_circles();
  mark_open_ends();
}

int set_aside_short_pieces(double x) {
  int set_aside = 0;
  for (int32_t i = 1; i <= entry_count(); ++i) {
    OffsetEntry& e = entry(i);
    if (e.prev == 0 && e.next == 0 && e.chord < x) {
      exclude(e, OFFSET_DROP_SET_ASIDE);
      ++set_aside;
    }
  }
  return set_aside;
}

double widen_until_set_aside(double t, double k) {
  if (!(t > 0.0)) return -1.0;
  for (int step = 0; step < 16; ++step) {
    const double x = t + step * k * t;
    if (set_aside_short_pieces(x) > 0) return x;
  }
  return -1.0;
}

// Numbers the loops that are not numbered yet: every piece whose chain of next pieces comes
// back to it. Each piece is walked over once: a walk stops at a piece an earlier walk saw
// (whose fate is known) or at one this walk saw (the loop from there on is new).
void number_loops() {
  OffsetRun& run = g_offset_run;
  std::vector<int32_t> walked(static_cast<size_t>(entry_count()) + 1, 0);
  for (int32_t i = 1; i <= entry_count(); ++i) {
    if (walked[static_cast<size_t>(i)] != 0) continue;
    int32_t k = i;
    while (is_link(k) && walked[static_cast<size_t>(k)] == 0 && entry(k).loop == 0 &&
           !excluded(entry(k))) {
      walked[static_cast<size_t>(k)] = i;
      k = entry(k).next;
    }
    if (!is_link(k) || walked[static_cast<size_t>(k)] != i) continue;
    ++run.loop_count;
    const int32_t start = k;
    do {
      entry(k).loop = run.loop_count;
      k = entry(k).next;
    } while (k != start);
  }
}

bool chains_complete(double x) {
  number_loops();
  double in_loops = 0.0;
  double linked = 0.0;
  double loose = 0.0;
  for (int32_t i = 1; i <= entry_count(); ++i) {
    const OffsetEntry& e = entry(i);
    if (excluded(e)) continue;
    if (e.loop != 0)
      in_loops += e.chord;
    else if (has_prev(e) && has_next(e))
      linked += e.chord;
    else
      loose += e.chord;
  }
  const double total = in_loops + linked + loose;
  if (total < x || loose > x) return false;
  return g_offset_run.closed ? in_loops >= 0.9 * total : linked >= 0.9 * total;
}

// ---- the schedule ----

struct Schedule {
  double t;  // base tolerance
  bool check() const { return chains_complete(80.0 * t); }
};

// Link nearest at each factor of t in turn; a -1 checks and skips the rest. x ends at the last
// factor tried. True when the check said done.
bool link_in_steps(const Schedule& s, const double* factors, int count, int same_source_from,
                   double* x) {
  for (int i = 0; i < count; ++i) {
    if (i == same_source_from) g_offset_run.same_source = true;
    *x = factors[i] * s.t;
    if (link_nearest_ends(*x) == -1) return s.check();
  }
  return false;
}

// Up to `rounds` rounds of: link nearest (-1: check and leave), double x, drop unmatched
// ends and, when something went, repair and link again.
bool widening_rounds(const Schedule& s, double x, int rounds, bool done_at_once) {
  for (int round = 0; round < rounds; ++round) {
    if (link_nearest_ends(x) == -1) return done_at_once || s.check();
    if (done_at_once && s.check()) return true;
    x *= 2.0;
    if (drop_unmatched_ends_both(x) > 0) {
      repair_back_links();
      link_nearest_ends(x);
    }
  }
  return false;
}

bool phase_one(const Schedule& s) {
  OffsetRun& run = g_offset_run;
  run.same_source = false;
  link_matching_ends(0.00001);
  if (link_nearest_ends(4.0 * s.t) == -1) return true;
  for (double factor : {6.0, 9.0}) {
    if (link_nearest_ends(factor * s.t) == -1) return true;
    if (s.check()) return true;
  }
  const double x = 9.0 * s.t;
  for (int round = 0; round < 3; ++round) {
    if (drop_unmatched_ends_both(x) == 0) break;
    repair_back_links();
    link_nearest_ends(x);
    if (link_nearest_ends(x) == -1) return true;
  }
  if (s.check()) return true;
  if (link_nearest_ends(x) == -1) return true;
  return s.check();
}

bool phase_two(const Schedule& s, double* x1) {
  reset_piece_links();
  *x1 = widen_until_set_aside(s.t, 6.0);
  if (*x1 <= 0.0) return false;
  link_matching_ends(0.00001);
  double x = 0.0;
  const double factors[3] = {3.0, 6.0, 12.0};
  if (link_in_steps(s, factors, 3, 3, &x)) return true;
  g_offset_run.same_source = true;
  if (widening_rounds(s, 2.0 * x, 4, false)) return true;
  return s.check();
}

bool phase_three(const Schedule& s, double x1, double* x2) {
  g_offset_run.same_source = false;
  reset_piece_links();
  *x2 = widen_until_set_aside(x1, 12.0);
  bool done = false;
  if (*x2 > 0.0) {
    link_matching_ends(0.00001);
    double x = 0.0;
    const double factors[3] = {3.0, 6.0, 12.0};
    done = link_in_steps(s, factors, 3, 2, &x) || widening_rounds(s, 2.0 * x, 3, false);
  }
  if (!done) reset_piece_links();
  return done;
}

bool phase_four(const Schedule& s, double x2) {
  g_offset_run.same_source = false;
  const double x3 = widen_until_set_aside(x2, 25.0);
  if (x3 <= 0.0) return false;
  link_matching_ends(0.00001);
  double x = 0.0;
  const double factors[3] = {4.0, 8.0, 16.0};
  if (link_in_steps(s, factors, 3, 2, &x)) return true;
  return widening_rounds(s, 2.0 * x, 4, true);
}

}  // namespace

void build_piece_table() {
  OffsetRun& run = g_offset_run;
  run.table.assign(static_cast<size_t>(run.piece_count) + 4, OffsetEntry{});
  int32_t i = 0;
  for (int32_t p = run.first; p >= 0; p = piece_at(p).next) {
    OffsetEntry& e = entry(++i);
    fill_entry(e, p);
    piece_at(p).entry = i;
    if (arc_is_full_circle(piece_at(p).link)) {
      e.full_circle = true;
    } else if (e.chord < 1e-6f || link_length(piece_at(p).link) < CRUMB_TOLS * run.tol) {
      exclude(e, OFFSET_DROP_NO_CHORD);
    }
  }
  run.entry_count = i;
  link_full_circles();
  mark_open_ends();
}

// Single-precision points are good to half a unit in the last place of their largest
// coordinate, and a piece's end is computed from several of them: the distance between a
// piece and the source is known to a few such units at best. Far from the origin that is more
// than the base tolerance, which the size of the item alone sets.
double coordinate_precision(DrawingItem* copy, double distance) {
  constexpr double UNITS_IN_LAST_PLACE = 4.0;
  PointF lo, hi;
  item_extents(copy, &lo, &hi);
  // The copy may have been moved to the origin: its points are as good as they were where the
  // item stands.
  const PointF at = g_offset_run.shift;
  const double largest = std::max({std::fabs(lo.x + at.x), std::fabs(lo.y + at.y),
                                   std::fabs(hi.x + at.x), std::fabs(hi.y + at.y)}) + distance;
  if (!(largest > 0.0)) return 0.0;
  return UNITS_IN_LAST_PLACE * std::ldexp(1.0, std::ilogb(largest) - 23);
}

namespace {
// Kept between runs so that its arrays keep their room.
SourceLinks g_source;

// A piece nearer the source than the distance less this came from a link it should not
// have: the limit allows for the base tolerance and for the points' own precision.
double close_limit() {
  const OffsetRun& run = g_offset_run;
  const double slack = std::max(static_cast<double>(run.tol),
                                coordinate_precision(run.copy, run.abs_distance));
  return run.abs_distance - 0.95 * slack;
}
}  // namespace

void index_source_links() {
  file_source_links(&g_source, close_limit());
}

void drop_swallowed_ears(const std::vector<OffsetEar>& ears) {
  const SourceLinks& source = g_source;
  for (const OffsetEar& ear : ears) {
    if (!piece_at(ear.piece).alive) continue;
    const LinkRecord* link = piece_at(ear.piece).link;
    const PointF far_end = ear.after ? link[1].point : link[0].point;
    PointF middle;
    link_midpoint(link, &middle);
    if (within_of_source(source, far_end) && within_of_source(source, middle))
      delete_piece(ear.piece);
  }
}

void drop_close_pieces() {
  const OffsetRun& run = g_offset_run;
  const SourceLinks& source = g_source;
  // Most pieces start where the one before them ends: that point is tried once.
  PointF last_end = {NAN, NAN};
  bool last_end_within = false;
  for (int32_t i = 1; i <= entry_count(); ++i) {
    OffsetEntry& e = entry(i);
    if (excluded(e)) continue;
    const LinkRecord* link = piece_at(e.piece).link;
    const bool start_within = e.start.x == last_end.x && e.start.y == last_end.y
                                  ? last_end_within
                                  : within_of_source(source, e.start);
    const bool end_within = !start_within && within_of_source(source, e.end);
    last_end = start_within ? PointF{NAN, NAN} : e.end;
    last_end_within = end_within;
    if (start_within || end_within) {
      exclude(e, OFFSET_DROP_NEAR_END);
      continue;
    }
    // A straight corner cuts inside its arc, so its middle is nearer than D to the corner;
    // a corner arc's middle tells, as any other piece's does, whether it crossed into the
    // band round another link.
    if ((e.corner != 0 && !code_is_arc(link->code)) || !(e.chord > 0.05f)) continue;
    PointF middle;
    link_midpoint(link, &middle);
    if (within_of_source(source, middle)) exclude(e, OFFSET_DROP_NEAR_MIDDLE);
  }
  // A dropped end of an open chain hands its marker on to the next usable piece.
  if (!run.closed) {
    for (int32_t i = 1; i <= entry_count(); ++i) {
      OffsetEntry& e = entry(i);
      if (e.prev == OFFSET_LINK_OPEN_END) e.prev = 0;
      if (e.next == OFFSET_LINK_OPEN_END) e.next = 0;
    }
    mark_open_ends();
  }
}

int chain_pieces() {
  const Schedule s = {g_offset_run.tol};
  double x1 = 0.0;
  double x2 = 0.0;
  const bool done =
      phase_one(s) || phase_two(s, &x1) || phase_three(s, x1, &x2) || phase_four(s, x2);
  return done ? 0 : -1;
}
