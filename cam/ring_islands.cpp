// Ring linking, island phase: every island ring goes into the path as one whole lap, spliced
// in where a bridge joins it to a ring already in the path; boundary rings that only an island
// ring reaches are cut by an excursion that returns to the island ring's point.
#include <algorithm>
#include <cmath>

#include "cam/ring_linking_internal.h"
#include "cam/toolpath_engine_internal.h"

namespace {

enum class JoinSource { MIXED, INWARD, OUTWARD };

constexpr double WITHIN = 1e-6;  // a bridge parameter this near a node lies at it
constexpr double AT_NODE = 1e-5;  // a splice this near a node goes in at the node
// A search of the sorted bridges widens the segment's stretch by this much beyond WITHIN, so
// that rounding never leaves out a bridge the share test would take.
constexpr double WINDOW_SLACK = 1e-5;
// Esc is asked for once in this many steps of a pass: a step takes nanoseconds, asking pumps
// the window's messages.
constexpr int32_t ESCAPE_EVERY_STEPS = 256;

double normalised(const RingState& r, double m) {
  return m > r.end_link + 1 ? m - ring_length(r) : m;
}

// Where m lies on the segment b..c (walked in the run's direction), as the rule measures it.
bool segment_share(double b, double c, double m, double length, bool increasing, ShareRule rule,
                   double* share) {
  if (increasing) {
    if (c < b) c += length;
  } else {
    if (b < c) b += length;
  }
  const bool tiny = std::fabs(b - c) < WITHIN;
  // The segment may run over the ring's seam, so the bridge's point is tried a lap on too.
  for (const double mm : {m, m + length}) {
    const bool at_b = std::fabs(mm - b) < WITHIN;
    const bool at_c = std::fabs(mm - c) < WITHIN;
    if (rule == ShareRule::BOUNDARY_ON_ISLAND) {
      if (at_c) return *share = 0.0, true;
      if (at_b) return *share = 1.0, true;
      if (strictly_between(b, mm, c)) {
        *share = tiny ? 1.0 : increasing ? (c - mm) / (c - b) : (mm - c) / (b - c);
        return true;
      }
      continue;
    }
    if (at_b) {
      if (rule == ShareRule::ISLAND_ON_BOUNDARY) continue;
      return *share = 0.0, true;
    }
    if (at_c) {
      if (rule == ShareRule::OUTWARD) continue;
      return *share = 1.0, true;
    }
    if (strictly_between(b, mm, c)) {
      *share = tiny ? 1.0 : increasing ? (mm - b) / (c - b) : (b - mm) / (b - c);
      return true;
    }
  }
  return false;
}

bool increasing_walk(const RingLinkRun& run) { return run.settings.cut_direction == 1; }

// Which table a rule asks and at which end of the bridge the segment's ring stands.
struct RuleSide {
  bool island_table;  // island bridges, else boundary-island bridges
  bool ring_is_a;     // the segment's ring is ring_a
};

RuleSide rule_side(ShareRule rule) {
  switch (rule) {
    case ShareRule::ISLAND_ON_BOUNDARY: return {false, true};
    case ShareRule::INWARD: return {true, false};
    case ShareRule::OUTWARD: return {true, true};
    case ShareRule::BOUNDARY_ON_ISLAND: break;
  }
  return {false, false};
}

// The bridges a rule asks.
const ScratchVector<RingBridge>& rule_table(const RingLinkRun& run, ShareRule rule) {
  return rule_side(rule).island_table ? run.island_bridges : run.mixed_bridges;
}

const RingBridge& rule_bridge(const RingLinkRun& run, ShareRule rule, int32_t i) {
  return rule_table(run, rule)[static_cast<size_t>(i)];
}

// The rings of the segments a rule looks at: boundary rings for ISLAND_ON_BOUNDARY only.
const ScratchVector<RingState>& segment_rings(const RingLinkRun& run, ShareRule rule) {
  return rule == ShareRule::ISLAND_ON_BOUNDARY ? run.boundary : run.island;
}

const RingState& segment_ring(const RingLinkRun& run, ShareRule rule, int32_t ring) {
  return segment_rings(run, rule)[static_cast<size_t>(ring)];
}

// True once the ring at the bridge's far end has gone into the path: the rule never takes the
// bridge again.
bool bridge_spent(const RingLinkRun& run, ShareRule rule, int32_t i) {
  const RingBridge& b = rule_bridge(run, rule, i);
  const bool far_is_a = !rule_side(rule).ring_is_a;
  const int32_t far = far_is_a ? b.ring_a : b.ring_b;
  const RingState& r = rule == ShareRule::BOUNDARY_ON_ISLAND ? run.boundary[far] : run.island[far];
  return r.state != RING_UNTOUCHED;
}

BridgeParams& rule_index(RingLinkRun* run, ShareRule rule) {
  return run->by_ring.by_param[static_cast<int32_t>(rule)];
}

// The list a rule searches on a ring: the bridges with the segment's ring at the rule's end.
ScratchVector<int32_t>& rule_list(RingLinkRun* run, ShareRule rule, int32_t ring) {
  BridgesByRing& by = run->by_ring;
  switch (rule) {
    case ShareRule::ISLAND_ON_BOUNDARY: return by.mixed_by_boundary[ring];
    case ShareRule::INWARD: return by.island_by_b[ring];
    case ShareRule::OUTWARD: return by.island_by_a[ring];
    case ShareRule::BOUNDARY_ON_ISLAND: break;
  }
  return by.mixed_by_island[ring];
}

// The ring of bridge i that a rule searches, and the bridge's parameter there brought into
// the ring's lap.
int32_t own_ring(const RingLinkRun& run, ShareRule rule, int32_t i) {
  const RingBridge& b = rule_bridge(run, rule, i);
  return rule_side(rule).ring_is_a ? b.ring_a : b.ring_b;
}

// own_param with the rule's table and side looked up once: the searches of a sorted list ask
// for the parameters of its bridges many times over.
class OwnParams {
 public:
  OwnParams(const RingLinkRun& run, ShareRule rule)
      : table_(rule_table(run, rule)),
        rings_(segment_rings(run, rule)),
        at_a_(rule_side(rule).ring_is_a) {}
  double operator()(int32_t i) const {
    const RingBridge& b = table_[static_cast<size_t>(i)];
    return normalised(rings_[static_cast<size_t>(at_a_ ? b.ring_a : b.ring_b)],
                      at_a_ ? b.param_a : b.param_b);
  }

 private:
  const ScratchVector<RingBridge>& table_;
  const ScratchVector<RingState>& rings_;
  bool at_a_;
};

double own_param(const RingLinkRun& run, ShareRule rule, int32_t i) {
  return OwnParams(run, rule)(i);
}

// The order of an indexed run's lists: by parameter, those that are no number last, then by
// table order.
bool params_before(double a, int32_t i, double b, int32_t j) {
  if (std::isnan(a) != std::isnan(b)) return std::isnan(b);
  if (!std::isnan(a) && a != b) return a < b;
  return i < j;
}

// Counts bridge i as live under the rule unless its far ring is in the path already.
void count_bridge(RingLinkRun* run, ShareRule rule, int32_t i) {
  if (bridge_spent(*run, rule, i)) return;
  const int32_t ring = own_ring(*run, rule, i);
  BridgeParams& index = rule_index(run, rule);
  ++index.live[ring];
  if (segment_ring(*run, rule, ring).state != RING_UNTOUCHED) ++index.placed;
}

// Lists bridge i for the rule: in table order, or in an indexed run that has sorted its lists,
// at its place by parameter.
void file_bridge(RingLinkRun* run, ShareRule rule, int32_t i) {
  const int32_t ring = own_ring(*run, rule, i);
  ScratchVector<int32_t>& list = rule_list(run, rule, ring);
  if (run->indexed) count_bridge(run, rule, i);
  if (!run->indexed || !rule_index(run, rule).sorted[static_cast<size_t>(ring)]) {
    list.push_back(i);
    return;
  }
  // The new bridge's parameter is worked out once for the whole search.
  const OwnParams params(*run, rule);
  const double param = params(i);
  const auto at = std::upper_bound(list.begin(), list.end(), i, [&](int32_t a, int32_t b) {
    return params_before(param, a, params(b), b);
  });
  list.insert(at, i);
}

// Sorts the ring's list for the rule when it is first searched: many are never searched.
void sort_filed_bridges(RingLinkRun* run, ShareRule rule, int32_t ring) {
  char& sorted = rule_index(run, rule).sorted[static_cast<size_t>(ring)];
  if (sorted) return;
  sorted = 1;
  ScratchVector<int32_t>& list = rule_list(run, rule, ring);
  ScratchVector<std::pair<double, int32_t>>& keyed = run->sort_scratch;
  keyed.clear();
  // The list is in table order: those whose parameter is no number keep it, at the end.
  ScratchVector<int32_t> no_number;
  for (const int32_t i : list) {
    const double param = own_param(*run, rule, i);
    if (std::isnan(param)) {
      no_number.push_back(i);
    } else {
      keyed.emplace_back(param, i);
    }
  }
  std::sort(keyed.begin(), keyed.end());  // by parameter, then by table order
  for (size_t k = 0; k < keyed.size(); ++k) list[k] = keyed[k].second;
  std::copy(no_number.begin(), no_number.end(),
            list.begin() + static_cast<std::ptrdiff_t>(keyed.size()));
}

void list_bridge(RingLinkRun* run, bool island_table, int32_t i) {
  if (island_table) {
    const RingBridge& b = run->island_bridges[i];
    file_bridge(run, ShareRule::OUTWARD, i);
    file_bridge(run, ShareRule::INWARD, i);
    run->island_has_bridge[b.ring_a] = 1;
    run->island_has_bridge[b.ring_b] = 1;
  } else {
    const RingBridge& b = run->mixed_bridges[i];
    file_bridge(run, ShareRule::ISLAND_ON_BOUNDARY, i);
    file_bridge(run, ShareRule::BOUNDARY_ON_ISLAND, i);
    run->boundary_has_bridge[b.ring_a] = 1;
    run->island_has_bridge[b.ring_b] = 1;
  }
}

bool over_node_limit(RingLinkRun* run) {
  if (run->too_many) return true;
  if (run->node_count <= run->node_limit) return false;
  run->too_many = true;
  engine_message_box("Too many path segments to deal with");
  return true;
}

bool stop_asked(RingLinkRun* run) {
  if (run->too_many) return true;
  if (run->escape_countdown-- > 0) return false;
  run->escape_countdown = ESCAPE_EVERY_STEPS - 1;
  if (!engine_escape_pressed()) return false;
  run->cancelled = true;
  return true;
}

bool same_ring(const PathNode& a, const PathNode& b) {
  return a.ring == b.ring && (a.kind < 0) == (b.kind < 0) && std::abs(a.kind) != NODE_FREE &&
         std::abs(b.kind) != NODE_FREE;
}

// The node after which a lap goes in at x on the segment that starts at f: f or the next node
// when one lies at x, else a new walked point at x.
int32_t split_at(RingLinkRun* run, int32_t f, int32_t ring, double x, int32_t kind) {
  PathNode probe;
  probe.ring = ring;
  probe.kind = kind;
  if (same_ring(run->path[f], probe) && std::fabs(run->path[f].param - x) < AT_NODE) return f;
  const int32_t s = run->path[f].next;
  if (s >= 0 && same_ring(run->path[s], probe) && std::fabs(run->path[s].param - x) < AT_NODE) {
    return s;
  }
  run->cursor = f;
  return append_node(run, ring, x, kind);
}

void insert_island_lap_from_boundary(RingLinkRun* run, int32_t bridge, int32_t first) {
  const RingBridge br = run->mixed_bridges[bridge];
  run->cursor = split_at(run, first, br.ring_a, br.param_a, NODE_WALK);
  append_node(run, br.ring_b, br.param_b, -NODE_STEP);
  walk_island_ring(run, br.ring_b, br.param_b, walk_direction(*run));
  append_node(run, br.ring_a, br.param_a, NODE_STEP);
}

void insert_inward_island_lap(RingLinkRun* run, int32_t bridge, int32_t first) {
  const RingBridge br = run->island_bridges[bridge];
  run->cursor = split_at(run, first, br.ring_b, br.param_b, -NODE_WALK);
  append_node(run, br.ring_a, br.param_a, -NODE_STEP);
  walk_island_ring(run, br.ring_a, br.param_a, walk_direction(*run));
  append_node(run, br.ring_b, br.param_b, -NODE_STEP);
}

void insert_outward_island_lap(RingLinkRun* run, int32_t bridge, int32_t second) {
  const RingBridge br = run->island_bridges[bridge];
  run->cursor = split_at(run, run->path[second].prev, br.ring_a, br.param_a, -NODE_WALK);
  append_node(run, br.ring_b, br.param_b, -NODE_STEP);
  walk_island_ring(run, br.ring_b, br.param_b, walk_direction(*run));
  append_node(run, br.ring_a, br.param_a, -NODE_STEP);
}

// Bridges from the point where island ring J was joined to the island rings one step nearer
// their islands, so that those are entered from the same point.
void add_inward_island_bridges(RingLinkRun* run, int32_t bridge, JoinSource source) {
  int32_t joined = 0;
  double param = 0.0;
  if (source == JoinSource::MIXED) {
    joined = run->mixed_bridges[bridge].ring_b;
    param = run->mixed_bridges[bridge].param_b;
  } else if (source == JoinSource::INWARD) {
    joined = run->island_bridges[bridge].ring_a;
    param = run->island_bridges[bridge].param_a;
  } else {
    joined = run->island_bridges[bridge].ring_b;
    param = run->island_bridges[bridge].param_b;
  }
  const RingState j = run->island[joined];
  const int32_t number = j.ring - 1;
  if (number < 0 || number >= static_cast<int32_t>(run->island_by_number.size())) return;
  double x = 0.0, y = 0.0;
  point_on_ring(*run, RingTable::ISLAND, joined, param, &x, &y);
  const ScratchVector<int32_t>& inner = run->island_by_number[number];
  for (const int32_t k : inner) {
    const ScratchVector<int32_t>& near =
        near_links(run, RingTable::ISLAND, k, x, y, 1.1 * j.spacing);
    for (const int32_t l : near) {
      double t = 0.0;
      if (accept_foot(*run, l, x, y, j.spacing, 1.01, &t)) {
        run->island_bridges.push_back({k, joined, l + t, param});
        list_bridge(run, true, static_cast<int32_t>(run->island_bridges.size()) - 1);
      }
    }
  }
}

using ShareOf = int32_t (*)(const RingLinkRun&, int32_t, int32_t, double, double, double*);

ShareOf rule_share(ShareRule rule) {
  switch (rule) {
    case ShareRule::ISLAND_ON_BOUNDARY: return share_of_island_bridge_on_boundary;
    case ShareRule::INWARD: return share_of_inward_island_bridge;
    case ShareRule::OUTWARD: return share_of_outward_island_bridge;
    case ShareRule::BOUNDARY_ON_ISLAND: break;
  }
  return share_of_boundary_bridge_on_island;
}

// Bridge i in the contest for the best share: the largest (or smallest) share wins, and of
// equal shares the bridge first in table order.
void contest_bridge(const RingLinkRun& run, ShareRule rule, int32_t i, int32_t ring, double b,
                    double c, bool largest, double* best, int32_t* found) {
  double s = 0.0;
  if (rule_share(rule)(run, i, ring, b, c, &s) == 0) return;
  const bool better = largest ? s > *best : s < *best;
  if (better || (s == *best && *found >= 0 && i < *found)) {
    *best = s;
    *found = i;
  }
}

// Every bridge of the ring's list in table order, a strictly better share replacing the best
// so far (the reference route).
int32_t best_listed_bridge(RingLinkRun* run, ShareRule rule, int32_t ring, double b, double c,
                           bool largest, double* best) {
  const bool boundary = rule == ShareRule::ISLAND_ON_BOUNDARY;
  if (!(boundary ? run->boundary_has_bridge : run->island_has_bridge)[ring]) return -1;
  int32_t found = -1;
  for (const int32_t i : rule_list(run, rule, ring)) {
    double s = 0.0;
    if (rule_share(rule)(*run, i, ring, b, c, &s) == 0) continue;
    if (largest ? s > *best : s < *best) {
      *best = s;
      found = i;
    }
  }
  return found;
}

// The listed bridges from `from` to `to` in the contest; spent ones leave the list.
void contest_range(RingLinkRun* run, ShareRule rule, ScratchVector<int32_t>* v, size_t from,
                   size_t to, int32_t ring, double b, double c, bool largest, double* best,
                   int32_t* found) {
  size_t kept = from;
  for (size_t k = from; k < to; ++k) {
    const int32_t i = (*v)[k];
    if (bridge_spent(*run, rule, i)) continue;
    contest_bridge(*run, rule, i, ring, b, c, largest, best, found);
    (*v)[kept++] = i;
  }
  v->erase(v->begin() + static_cast<std::ptrdiff_t>(kept),
           v->begin() + static_cast<std::ptrdiff_t>(to));
}

// Only the bridges whose parameter (or that a lap on) lies in the segment's stretch b..c, as
// segment_share measures it, can have a share there; and those whose parameter is no number,
// which the sorted list keeps at its end.
int32_t best_sorted_bridge(RingLinkRun* run, ShareRule rule, int32_t ring, double b, double c,
                           bool largest, double* best) {
  if (rule_index(run, rule).live[ring] == 0) return -1;
  sort_filed_bridges(run, rule, ring);
  ScratchVector<int32_t>& v = rule_list(run, rule, ring);
  const OwnParams param(*run, rule);
  const size_t numbers = static_cast<size_t>(
      std::partition_point(v.begin(), v.end(), [&](int32_t i) { return !std::isnan(param(i)); }) -
      v.begin());
  int32_t found = -1;
  // From the back of the list to its front, so that dropping spent bridges moves nothing still
  // to be looked at.
  contest_range(run, rule, &v, numbers, v.size(), ring, b, c, largest, best, &found);
  const double length = ring_length(segment_ring(*run, rule, ring));
  double bb = b, cc = c;
  if (increasing_walk(*run)) {
    if (cc < bb) cc += length;
  } else if (bb < cc) {
    bb += length;
  }
  const double reach = WITHIN + WINDOW_SLACK;
  const double low = std::min(bb, cc) - reach, high = std::max(bb, cc) + reach;
  const auto end = v.begin() + static_cast<std::ptrdiff_t>(numbers);
  const auto lower = [&](double p) {
    return static_cast<size_t>(
        std::lower_bound(v.begin(), end, p, [&](int32_t i, double q) { return param(i) < q; }) -
        v.begin());
  };
  const auto upper = [&](double p) {
    return static_cast<size_t>(
        std::upper_bound(v.begin(), end, p, [&](double q, int32_t i) { return q < param(i); }) -
        v.begin());
  };
  if (!(std::isfinite(low) && std::isfinite(high))) {
    contest_range(run, rule, &v, 0, numbers, ring, b, c, largest, best, &found);
  } else if (high - length >= low) {
    // The stretch and its lap before overlap: one range.
    contest_range(run, rule, &v, lower(low - length), upper(high), ring, b, c, largest, best,
                  &found);
  } else {
    contest_range(run, rule, &v, lower(low), upper(high), ring, b, c, largest, best, &found);
    contest_range(run, rule, &v, lower(low - length), upper(high - length), ring, b, c, largest,
                  best, &found);
  }
  return found;
}

// The bridge the rule takes on the segment b..c of the ring, with its share, or -1.
int32_t best_bridge(RingLinkRun* run, ShareRule rule, int32_t ring, double b, double c,
                    bool largest, double* best) {
  if (!run->indexed) return best_listed_bridge(run, rule, ring, b, c, largest, best);
  return best_sorted_bridge(run, rule, ring, b, c, largest, best);
}

// Lists the bridges afresh for the next pass. The indexed route keeps its index instead: the
// bridges compact_bridges drops are spent for every rule, and the index drops them as met.
void refresh_bridges(RingLinkRun* run) {
  if (!run->indexed) compact_bridges(run);
}

// True when a pass under the rule can take no bridge (indexed runs only; the reference route
// walks every pass).
bool nothing_to_take(RingLinkRun* run, ShareRule rule) {
  return run->indexed && rule_index(run, rule).placed == 0;
}

// False when no bridge the rule may take stands on the ring (indexed runs; the reference
// route asks every segment).
bool may_take(RingLinkRun* run, ShareRule rule, int32_t ring) {
  return !run->indexed || rule_index(run, rule).live[static_cast<size_t>(ring)] > 0;
}

// True when the list holds a segment before the end node.
bool has_segments(const RingLinkRun& run) {
  const int32_t second = run.path[1].next;
  return second >= 0 && second != run.end_node;
}

// Inward insertion, one pass backwards over the list. False when stopped.
bool insert_inward(RingLinkRun* run, bool* inserted) {
  *inserted = false;
  if (nothing_to_take(run, ShareRule::ISLAND_ON_BOUNDARY) &&
      nothing_to_take(run, ShareRule::INWARD)) {
    return !run->too_many;
  }
  int32_t second = run->end_node;
  while (second > 1) {
    if (stop_asked(run)) return false;
    const int32_t first = run->path[second].prev;
    if (first <= 0) break;
    const PathNode s = run->path[second];
    const double b = run->path[first].param;
    double best = -99999.0;
    if (s.kind == NODE_WALK && may_take(run, ShareRule::ISLAND_ON_BOUNDARY, s.ring)) {
      const int32_t i =
          best_bridge(run, ShareRule::ISLAND_ON_BOUNDARY, s.ring, b, s.param, true, &best);
      if (i >= 0 && best > -1.0) {
        run->excursion_from = 1;
        insert_island_lap_from_boundary(run, i, first);
        add_inward_island_bridges(run, i, JoinSource::MIXED);
        *inserted = true;
      }
    } else if (s.kind == -NODE_WALK && may_take(run, ShareRule::INWARD, s.ring)) {
      const int32_t i = best_bridge(run, ShareRule::INWARD, s.ring, b, s.param, true, &best);
      if (i >= 0 && best > -1.0) {
        run->excursion_from = 1;
        insert_inward_island_lap(run, i, first);
        add_inward_island_bridges(run, i, JoinSource::INWARD);
        *inserted = true;
      }
    }
    second = first;
  }
  return !run->too_many;
}

// Outward insertion, one pass forwards over the list. False when stopped.
bool insert_outward(RingLinkRun* run, bool* inserted) {
  *inserted = false;
  if (nothing_to_take(run, ShareRule::OUTWARD)) {
    return !has_segments(*run) || !(over_node_limit(run) || run->too_many);
  }
  int32_t first = 1;
  for (;;) {
    const int32_t second = run->path[first].next;
    if (second < 0 || second == run->end_node) break;
    if (over_node_limit(run) || stop_asked(run)) return false;
    const PathNode s = run->path[second];
    if (s.kind == -NODE_WALK && may_take(run, ShareRule::OUTWARD, s.ring)) {
      double best = 99999.0;
      const int32_t i = best_bridge(run, ShareRule::OUTWARD, s.ring, run->path[first].param,
                                    s.param, false, &best);
      if (i >= 0 && best < 100.0) {
        run->excursion_from = 1;
        insert_outward_island_lap(run, i, second);
        add_inward_island_bridges(run, i, JoinSource::OUTWARD);
        *inserted = true;
      }
    }
    first = run->path[first].next;
  }
  return true;
}

// A boundary ring that only an island ring reaches, walked from the island ring and back.
bool run_excursion(RingLinkRun* run, int32_t bridge, int32_t first, int32_t second) {
  const RingBridge br = run->mixed_bridges[bridge];
  const int32_t x = split_at(run, first, run->path[second].ring, br.param_b, -NODE_WALK);
  const PathNode back = run->path[x];
  run->cursor = x;
  append_node(run, br.ring_a, br.param_a, NODE_STEP);
  RingState& r = run->boundary[br.ring_a];
  r.entry_param = br.param_a;
  r.exit_param = br.param_a;
  r.parent = -1;
  int32_t end_ring = 0;
  double end_param = 0.0;
  if (!run_boundary_walk(run, br.ring_a, br.param_a, br.param_a, &end_ring, &end_param)) {
    return false;
  }
  const PathNode& last = run->path[run->cursor];
  const double length = ring_length(run->boundary[br.ring_a]);
  double gap = std::fabs(last.param - br.param_a);
  gap = std::min(gap, std::fabs(gap - length));
  const bool home = last.kind > 0 && last.ring == br.ring_a && gap < AT_NODE;
  append_node(run, back.ring, back.param, home ? -NODE_STEP : -NODE_MOVE);
  return true;
}

bool walk_excursions(RingLinkRun* run) {
  if (nothing_to_take(run, ShareRule::BOUNDARY_ON_ISLAND)) {
    return !has_segments(*run) || !run->too_many;
  }
  int32_t first = run->indexed ? run->excursion_from : 1;
  for (;;) {
    const int32_t second = run->path[first].next;
    if (second < 0 || second == run->end_node) return true;
    if (stop_asked(run)) return false;
    const PathNode s = run->path[second];
    if (s.kind == -NODE_WALK && may_take(run, ShareRule::BOUNDARY_ON_ISLAND, s.ring)) {
      double best = -99999.0;
      const int32_t i = best_bridge(run, ShareRule::BOUNDARY_ON_ISLAND, s.ring,
                                    run->path[first].param, s.param, true, &best);
      if (i >= 0 && best > -100.0) {
        // The excursion goes in after `first`: the list before it stays as it is.
        run->excursion_from = first;
        return run_excursion(run, i, first, second);
      }
    }
    first = second;
  }
}

int32_t list_tail(const RingLinkRun& run) {
  int32_t n = run.cursor;
  while (run.path[n].next >= 0) n = run.path[n].next;
  return n;
}

}  // namespace

namespace {

// The share of the walked stretch b..c that a bridge lends the ring it starts or ends on: only
// while the ring at the bridge's other end is still untouched.
int32_t share_of_bridge(const RingBridge& br, bool ring_is_a, int32_t ring,
                        const ScratchVector<RingState>& ring_table,
                        const ScratchVector<RingState>& other_table, bool increasing, double b,
                        double c, ShareRule rule, double* share) {
  const int32_t own = ring_is_a ? br.ring_a : br.ring_b;
  const int32_t other = ring_is_a ? br.ring_b : br.ring_a;
  if (own != ring || other_table[other].state != RING_UNTOUCHED) return 0;
  const RingState& r = ring_table[ring];
  const double param = ring_is_a ? br.param_a : br.param_b;
  return segment_share(b, c, normalised(r, param), ring_length(r), increasing, rule, share) ? 1
                                                                                             : 0;
}

}  // namespace

int32_t share_of_island_bridge_on_boundary(const RingLinkRun& run, int32_t bridge, int32_t ring,
                                           double b, double c, double* share) {
  return share_of_bridge(run.mixed_bridges[bridge], true, ring, run.boundary, run.island,
                         increasing_walk(run), b, c, ShareRule::ISLAND_ON_BOUNDARY, share);
}

int32_t share_of_inward_island_bridge(const RingLinkRun& run, int32_t bridge, int32_t ring,
                                      double b, double c, double* share) {
  return share_of_bridge(run.island_bridges[bridge], false, ring, run.island, run.island,
                         increasing_walk(run), b, c, ShareRule::INWARD, share);
}

int32_t share_of_outward_island_bridge(const RingLinkRun& run, int32_t bridge, int32_t ring,
                                       double b, double c, double* share) {
  return share_of_bridge(run.island_bridges[bridge], true, ring, run.island, run.island,
                         increasing_walk(run), b, c, ShareRule::OUTWARD, share);
}

int32_t share_of_boundary_bridge_on_island(const RingLinkRun& run, int32_t bridge, int32_t ring,
                                           double b, double c, double* share) {
  return share_of_bridge(run.mixed_bridges[bridge], false, ring, run.island, run.boundary,
                         increasing_walk(run), b, c, ShareRule::BOUNDARY_ON_ISLAND, share);
}

void compact_bridges(RingLinkRun* run) {
  auto boundary_done = [&](int32_t r) { return run->boundary[r].state == RING_FINISHED; };
  auto island_done = [&](int32_t r) { return run->island[r].state == RING_FINISHED; };
  ScratchVector<RingBridge>& bb = run->boundary_bridges;
  bb.erase(std::remove_if(bb.begin(), bb.end(),
                          [&](const RingBridge& b) {
                            return boundary_done(b.ring_a) && boundary_done(b.ring_b);
                          }),
           bb.end());
  ScratchVector<RingBridge>& ib = run->island_bridges;
  ib.erase(std::remove_if(ib.begin(), ib.end(),
                          [&](const RingBridge& b) {
                            return island_done(b.ring_a) && island_done(b.ring_b);
                          }),
           ib.end());
  ScratchVector<RingBridge>& mb = run->mixed_bridges;
  mb.erase(std::remove_if(mb.begin(), mb.end(),
                          [&](const RingBridge& b) {
                            return boundary_done(b.ring_a) && island_done(b.ring_b);
                          }),
           mb.end());
  BridgesByRing& by = run->by_ring;
  const size_t nb = run->boundary.size(), ni = run->island.size();
  by.boundary_by_a.assign(nb, {});
  by.boundary_by_b.assign(nb, {});
  by.mixed_by_boundary.assign(nb, {});
  by.mixed_by_island.assign(ni, {});
  by.island_by_a.assign(ni, {});
  by.island_by_b.assign(ni, {});
  for (int32_t rule = 0; rule < SHARE_RULE_COUNT; ++rule) {
    const size_t rings = rule == static_cast<int32_t>(ShareRule::ISLAND_ON_BOUNDARY) ? nb : ni;
    BridgeParams& index = by.by_param[rule];
    index.live.assign(run->indexed ? rings : 0, 0);
    index.sorted.assign(run->indexed ? rings : 0, 0);
    index.placed = 0;
  }
  run->boundary_has_bridge.assign(nb, 0);
  run->island_has_bridge.assign(ni, 0);
  for (int32_t i = 0; i < static_cast<int32_t>(bb.size()); ++i) {
    const RingBridge& b = bb[i];
    by.boundary_by_a[b.ring_a].push_back(i);
    by.boundary_by_b[b.ring_b].push_back(i);
    run->boundary_has_bridge[b.ring_a] = 1;
    run->boundary_has_bridge[b.ring_b] = 1;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(ib.size()); ++i) list_bridge(run, true, i);
  for (int32_t i = 0; i < static_cast<int32_t>(mb.size()); ++i) list_bridge(run, false, i);
}

namespace {

// The bridges of `list` were live under `rule` while the ring now gone into the path stood
// untouched at their far end: they are spent.
void spend_bridges(RingLinkRun* run, ShareRule rule, const ScratchVector<int32_t>& list) {
  BridgeParams& index = rule_index(run, rule);
  const bool own_is_a = rule_side(rule).ring_is_a;
  for (const int32_t i : list) {
    const RingBridge& b = rule_bridge(*run, rule, i);
    const int32_t own = own_is_a ? b.ring_a : b.ring_b;
    --index.live[own];
    if (segment_ring(*run, rule, own).state != RING_UNTOUCHED) --index.placed;
  }
}

void place_bridges(RingLinkRun* run, ShareRule rule, int32_t ring) {
  BridgeParams& index = rule_index(run, rule);
  index.placed += index.live[ring];
}

}  // namespace

void note_ring_in_path(RingLinkRun* run, RingTable table, int32_t ring) {
  const BridgesByRing& by = run->by_ring;
  const size_t rings = table == RingTable::BOUNDARY ? run->boundary.size() : run->island.size();
  if (!run->indexed || by.by_param[0].live.size() != run->boundary.size() ||
      by.by_param[1].live.size() != run->island.size() || static_cast<size_t>(ring) >= rings) {
    return;
  }
  if (table == RingTable::BOUNDARY) {
    place_bridges(run, ShareRule::ISLAND_ON_BOUNDARY, ring);
    spend_bridges(run, ShareRule::BOUNDARY_ON_ISLAND, by.mixed_by_boundary[ring]);
    return;
  }
  place_bridges(run, ShareRule::INWARD, ring);
  place_bridges(run, ShareRule::OUTWARD, ring);
  place_bridges(run, ShareRule::BOUNDARY_ON_ISLAND, ring);
  spend_bridges(run, ShareRule::ISLAND_ON_BOUNDARY, by.mixed_by_island[ring]);
  spend_bridges(run, ShareRule::INWARD, by.island_by_a[ring]);
  spend_bridges(run, ShareRule::OUTWARD, by.island_by_b[ring]);
}

void add_end_island_bridges(RingLinkRun* run, int32_t ring, double param) {
  const RingState r = run->boundary[ring];
  double x = 0.0, y = 0.0;
  point_on_ring(*run, RingTable::BOUNDARY, ring, param, &x, &y);
  if (run->by_ring.mixed_by_boundary.size() != run->boundary.size()) compact_bridges(run);
  const int32_t top = std::min<int32_t>(r.ring + 1,
                                        static_cast<int32_t>(run->island_by_number.size()) - 1);
  // Table order over the island rings of every number up to the ring's own + 1.
  ScratchVector<int32_t> rings;
  for (int32_t n = 0; n <= top; ++n) {
    rings.insert(rings.end(), run->island_by_number[n].begin(), run->island_by_number[n].end());
  }
  std::sort(rings.begin(), rings.end());
  for (const int32_t i : rings) {
    const double e = std::max(run->island[i].spacing, r.spacing);
    const ScratchVector<int32_t>& near = near_links(run, RingTable::ISLAND, i, x, y, 1.1 * e);
    for (const int32_t j : near) {
      double t = 0.0;
      if (accept_foot(*run, j, x, y, e, 1.01, &t)) {
        run->mixed_bridges.push_back({ring, i, param, j + t});
        list_bridge(run, false, static_cast<int32_t>(run->mixed_bridges.size()) - 1);
      }
    }
  }
}

bool all_rings_reached(const RingLinkRun& run) {
  for (const RingState& r : run.boundary) {
    if (r.state == RING_UNTOUCHED) return false;
  }
  for (const RingState& r : run.island) {
    if (r.state != RING_FINISHED) return false;
  }
  return true;
}

IslandPhase run_island_phase(RingLinkRun* run) {
  if (run->end_node < 0) {
    run->cursor = list_tail(*run);
    run->end_node = append_node(run, 0, 0.0, NODE_MOVE);
  }
  run->progress_count = -10;
  for (;;) {
    bool inserted = false;
    do {
      refresh_bridges(run);
      if (!insert_inward(run, &inserted)) return IslandPhase::STOPPED;
    } while (inserted);
    do {
      refresh_bridges(run);
      if (!insert_outward(run, &inserted)) return IslandPhase::STOPPED;
    } while (inserted);
    refresh_bridges(run);
    if (!walk_excursions(run)) return IslandPhase::STOPPED;
    if (all_rings_reached(*run)) return IslandPhase::COMPLETE;
    if (run->node_count != run->progress_count) {
      run->progress_count = run->node_count;
      continue;
    }
    // Nothing reaches the rings that are left: the piece ends, a new one starts.
    const int32_t last = run->path[run->end_node].prev;
    unlink_node(run, run->end_node);
    run->cursor = last;
    run->end_node = -1;
    return IslandPhase::NEW_PIECE;
  }
}
