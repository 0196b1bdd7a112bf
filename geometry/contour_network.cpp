// Copying, cleaning, checking and orienting collected contours.
#include "geometry/contour_network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/contour_kernel_internal.h"
#include "geometry/path_intersect.h"

using std::numbers::pi;

namespace {

constexpr double NETWORK_MIN_LENGTH = 1e-7;       // shorter segments are dropped
constexpr double NETWORK_MIN_ARC_SWEEP = 0.0002;  // flatter arcs (radians) become lines
constexpr double NETWORK_CUSP_BAND = 1e-6;        // joint angles this near 0 or 2pi are cusps
constexpr double NETWORK_TANGENT_LOW = 5e-8;      // arc joints with |angle/pi - 1| in
constexpr double NETWORK_TANGENT_HIGH = 9e-5;     //   (low, high) are made exactly tangent
// Contours of fewer links have every pair of links tried for a crossing.
constexpr int32_t SIMPLE_SWEEP_MIN_LINKS = 24;
// Far beyond the rounding of a bounding circle's box, far below any gap that matters.
constexpr double SIMPLE_SWEEP_SLACK = 1e-9;
// An arc whose end radii turn by more than this sine sweeps more than NETWORK_MIN_ARC_SWEEP
// by far more than its bearings can err; from this radius on it is longer than
// NETWORK_MIN_LENGTH too.
constexpr double CLEARLY_LONG_SINE = 0.00021;
constexpr double CLEARLY_LONG_RADIUS = 1e-3;
constexpr double CLEARLY_LONG_SHORTEST_SQUARE = 1e-30;
// Joints whose cosine lies between these are far from a cusp and from straight on: their
// angle need not be taken to know that neither repair applies.
constexpr double JOINT_COSINE_NOT_CUSP = 0.999;
constexpr double JOINT_COSINE_NOT_STRAIGHT = -0.999;
constexpr double JOINT_COSINE_SHORTEST = 1e-18;  // products of direction lengths trusted
constexpr double JOINT_COSINE_LONGEST = 1e150;
// Where a full circle is cut into two arcs: at this angle (counter-clockwise from +X) and
// opposite it, away from the points where circles usually touch their neighbours.
constexpr double NETWORK_CIRCLE_CUT = 0.87;

// The network being built and how to treat it.
struct Network {
  ContourNetwork* out;
  bool open_path;  // the single contour is an open path of a one-sided profile
};

int32_t segment_count(const Network& n, int32_t c) {
  return n.out->lasts[c] - n.out->firsts[c] + 1;
}

// Segment that follows k in contour c, the first after the last.
int32_t next_in_contour(const Network& n, int32_t c, int32_t k) {
  return k == n.out->lasts[c] ? n.out->firsts[c] : k + 1;
}

int32_t add_node(ContourNetwork* out, const ContourNode& node) {
  out->nodes.push_back(node);
  return static_cast<int32_t>(out->nodes.size()) - 1;
}

// Drops segment p of contour c; the segments behind it, in this and later contours, move down.
void remove_segment(Network* n, int32_t c, int32_t p) {
  ContourNetwork* out = n->out;
  out->links.erase(out->links.begin() + p);
  --out->lasts[c];
  for (size_t later = c + 1; later < out->firsts.size(); ++later) {
    --out->firsts[later];
    --out->lasts[later];
  }
}

// ---- checks on the input ----

bool spans_fit(const int32_t* firsts, const int32_t* lasts, int32_t count) {
  for (int32_t c = 0; c < count; ++c) {
    if (lasts[c] - firsts[c] > CONTOUR_NETWORK_MAX_SPAN) return false;
  }
  return true;
}

bool contour_chained(const ContourLink* links, int32_t first, int32_t last, bool open_path) {
  if (last < first) return false;
  if (open_path) return true;
  for (int32_t k = first + 1; k <= last; ++k) {
    if (links[k].start_node != links[k - 1].end_node) return false;
  }
  return links[first].kind == SEGMENT_CIRCLE || links[last].end_node == links[first].start_node;
}

// ---- copy ----

ContourLink new_arc(int32_t start, int32_t centre, double radius, int32_t direction) {
  ContourLink arc;
  arc.kind = SEGMENT_ARC;
  arc.start_node = start;
  arc.centre_node = centre;
  arc.radius = radius;
  arc.direction = direction;
  return arc;
}

// A full circle becomes two clockwise half circles about a fresh copy of its centre.
void copy_circle(const ContourLink& circle, const ContourNode* nodes, ContourNetwork* out) {
  const ContourNode& c = nodes[circle.centre_node];
  const double ox = circle.radius * std::cos(NETWORK_CIRCLE_CUT);
  const double oy = circle.radius * std::sin(NETWORK_CIRCLE_CUT);
  const int32_t first_start = add_node(out, {c.x + ox, c.y + oy});
  const int32_t centre = add_node(out, c);
  const int32_t second_start = add_node(out, {c.x - ox, c.y - oy});
  out->links.push_back(new_arc(first_start, centre, circle.radius, CONTOUR_CLOCKWISE));
  out->links.push_back(new_arc(second_start, centre, circle.radius, CONTOUR_CLOCKWISE));
}

// Copies one contour with fresh nodes, each segment owning its start node (and an arc its
// centre); the end nodes are then chained to the next segment's start.
void copy_contour(const ContourLink* links, const ContourNode* nodes, int32_t first, int32_t last,
                  bool open_path, ContourNetwork* out) {
  const int32_t out_first = static_cast<int32_t>(out->links.size());
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& in = links[k];
    if (in.kind == SEGMENT_CIRCLE) {
      copy_circle(in, nodes, out);
      continue;
    }
    const int32_t start = add_node(out, nodes[in.start_node]);
    if (in.kind == SEGMENT_ARC) {
      const int32_t centre = add_node(out, nodes[in.centre_node]);
      out->links.push_back(new_arc(start, centre, in.radius, in.direction));
    } else {
      ContourLink line;  // anything that is neither arc nor circle is taken as a line
      line.kind = SEGMENT_LINE;
      line.start_node = start;
      out->links.push_back(line);
    }
  }
  const int32_t out_last = static_cast<int32_t>(out->links.size()) - 1;
  for (int32_t k = out_first; k < out_last; ++k)
    out->links[k].end_node = out->links[k + 1].start_node;
  out->links[out_last].end_node =
      open_path ? add_node(out, nodes[links[last].end_node]) : out->links[out_first].start_node;
  out->firsts.push_back(out_first);
  out->lasts.push_back(out_last);
}

// ---- cleaning ----

// An arc that plainly sweeps more than NETWORK_MIN_ARC_SWEEP and runs longer than
// NETWORK_MIN_LENGTH, told without taking its bearings: the sine of the turn between its end
// radii is well above the least sweep, whichever way it runs. Arcs this test cannot vouch for
// are measured.
bool arc_clearly_long(const ContourLink& l, const ContourNode* nodes) {
  const ContourNode& c = nodes[l.centre_node];
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  const double ux = s.x - c.x, uy = s.y - c.y, vx = e.x - c.x, vy = e.y - c.y;
  const double cross = ux * vy - uy * vx;
  const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
  // End radii of next to no length have bearings that tell nothing: those arcs are measured.
  if (!(uu > CLEARLY_LONG_SHORTEST_SQUARE && vv > CLEARLY_LONG_SHORTEST_SQUARE)) return false;
  const double lengths = std::sqrt(uu * vv);
  return l.radius >= CLEARLY_LONG_RADIUS && std::isfinite(lengths) &&
         std::fabs(cross) >= CLEARLY_LONG_SINE * lengths;
}

// A line's real length: segment_length gives lines without length 1e-6, which would keep
// exactly repeated corners in the network.
double measured_length(const ContourLink& l, const ContourNode* nodes) {
  if (l.kind == SEGMENT_ARC) return segment_length(l, nodes);
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  return std::hypot(e.x - s.x, e.y - s.y);
}

void remove_short_segments(Network* n) {
  ContourNetwork* out = n->out;
  for (size_t c = 0; c < out->firsts.size(); ++c) {
    int32_t p = out->firsts[c];
    while (p <= out->lasts[c]) {
      // A contour keeps its last segment, however short: it still marks where it was.
      const ContourLink& l = out->links[p];
      if (out->lasts[c] == out->firsts[c] ||
          (l.kind == SEGMENT_ARC && arc_clearly_long(l, out->nodes.data())) ||
          measured_length(l, out->nodes.data()) >= NETWORK_MIN_LENGTH) {
        ++p;
        continue;
      }
      if (p > out->firsts[c]) {
        out->links[p - 1].end_node = out->links[p].end_node;
      } else if (!n->open_path) {
        // An open path simply starts at the next segment; a closed one stays closed.
        out->links[out->lasts[c]].end_node = out->links[p].end_node;
      }
      remove_segment(n, static_cast<int32_t>(c), p);
    }
  }
}

void flatten_short_arcs(ContourNetwork* out) {
  for (ContourLink& l : out->links) {
    if (l.kind != SEGMENT_ARC || arc_clearly_long(l, out->nodes.data())) continue;
    if (!(segment_length(l, out->nodes.data()) / l.radius >= NETWORK_MIN_ARC_SWEEP))
      l.kind = SEGMENT_LINE;
  }
}

// Larger of the width and height of the box of the contour's start nodes.
double contour_size(const ContourNetwork& out, int32_t first, int32_t last) {
  double min_x = 99999999.0, min_y = 99999999.0, max_x = -99999999.0, max_y = -99999999.0;
  for (int32_t k = first; k <= last; ++k) {
    const ContourNode& p = out.nodes[out.links[k].start_node];
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  return std::max(max_x - min_x, max_y - min_y);
}

// Gives the arc the larger radius and moves its centre to the circle of that radius through its
// ends nearest the old centre: the arc bulges out by a chosen amount.
void widen_arc(ContourLink* arc, ContourNetwork* out, double radius) {
  const ContourNode s = out->nodes[arc->start_node];
  const ContourNode e = out->nodes[arc->end_node];
  ContourNode& c = out->nodes[arc->centre_node];
  double cx, cy;
  arc_centre_from_chord(s.x, s.y, e.x, e.y, c.x, c.y, radius, &cx, &cy);
  c = {cx, cy};
  arc->radius = std::hypot(cx - s.x, cy - s.y);
}

// Moves the arc's centre so that both its ends lie on its circle, from where the centre was:
// the item's own centre, never one worked out again from the ends and the radius alone.
void fit_arc_to_ends(ContourLink* arc, ContourNetwork* out) {
  const ContourNode s = out->nodes[arc->start_node];
  const ContourNode e = out->nodes[arc->end_node];
  ContourNode& c = out->nodes[arc->centre_node];
  double cx, cy;
  fit_arc_centre_to_chord(s.x, s.y, e.x, e.y, c.x, c.y, arc->radius, &cx, &cy);
  c = {cx, cy};
  arc->radius = std::hypot(cx - s.x, cy - s.y);
}

// Cosine of the angle joint_angle measures at the joint of segments i and j, for a first look;
// no number where the directions are too short or too long for it to be trusted, so that both
// repairs then measure the angle itself.
double joint_cosine(const ContourNetwork& out, int32_t i, int32_t j) {
  const ContourNode& joint = out.nodes[out.links[i].end_node];
  double ax, ay, bx, by;
  backward_direction_at_end(out.links[i], out.nodes.data(), &ax, &ay);
  forward_direction_from(out.links[j], out.nodes.data(), joint.x, joint.y, &bx, &by);
  const double lengths = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
  if (!(lengths > JOINT_COSINE_SHORTEST && lengths < JOINT_COSINE_LONGEST))
    return std::numeric_limits<double>::quiet_NaN();
  return (ax * bx + ay * by) / lengths;
}

// Where the path doubles back tangentially along an arc, the arc is opened up a little so
// that the two sides no longer run on top of each other.
void repair_cusps(Network* n, int32_t c) {
  ContourNetwork* out = n->out;
  const double size = contour_size(*out, out->firsts[c], out->lasts[c]);
  for (int32_t k = out->firsts[c]; k <= out->lasts[c]; ++k) {
    const int32_t next = next_in_contour(*n, c, k);
    ContourLink& l = out->links[k];
    ContourLink& following = out->links[next];
    if (l.kind != SEGMENT_ARC && following.kind != SEGMENT_ARC) continue;
    if (joint_cosine(*out, k, next) < JOINT_COSINE_NOT_CUSP) continue;
    const double angle = joint_angle(out->links.data(), out->nodes.data(), k, next);
    if (angle > NETWORK_CUSP_BAND && angle < ANGLE_TWO_PI - NETWORK_CUSP_BAND) continue;
    ContourLink& arc = l.kind == SEGMENT_ARC ? l : following;
    double radius = arc.radius * 1.002;
    if (size * 0.0005 > arc.radius * 0.002) radius += size * 0.0002;
    widen_arc(&arc, out, radius);
  }
}

// Joins runs of segments on one line or one circle while the contour keeps three segments.
void join_mergeable_runs(Network* n, int32_t c) {
  ContourNetwork* out = n->out;
  int32_t p = out->firsts[c] + 1;
  while (p <= out->lasts[c] && segment_count(*n, c) >= 3) {
    if (segments_mergeable(out->links[p], out->links[p - 1], out->nodes.data())) {
      out->links[p - 1].end_node = out->links[p].end_node;
      remove_segment(n, c, p);
    } else {
      ++p;
    }
  }
  const int32_t first = out->firsts[c], last = out->lasts[c];
  if (segment_count(*n, c) >= 3 &&
      segments_mergeable(out->links[last], out->links[first], out->nodes.data())) {
    out->links[first].start_node = out->links[last].start_node;
    remove_segment(n, c, last);
  }
}

void refit_all_arcs(ContourNetwork* out) {
  for (ContourLink& l : out->links) {
    if (l.kind == SEGMENT_ARC) fit_arc_to_ends(&l, out);
  }
}

// Two arcs that meet almost but not quite tangentially: the second arc's centre moves onto
// the line through the joint and the first arc's centre, so that they meet exactly tangent.
void make_arc_joint_tangent(ContourNetwork* out, int32_t k, int32_t next) {
  const ContourLink& l = out->links[k];
  ContourLink& following = out->links[next];
  const ContourNode j = out->nodes[l.end_node];
  const ContourNode c = out->nodes[l.centre_node];
  const ContourNode e = out->nodes[following.end_node];
  const ContourNode old_centre = out->nodes[following.centre_node];
  const double denominator = 2.0 * ((e.x - j.x) * (c.x - j.x) + (e.y - j.y) * (c.y - j.y));
  if (denominator == 0.0) return;
  const double s = ((e.x - c.x) * (e.x - c.x) + (e.y - c.y) * (e.y - c.y) -
                    (j.x - c.x) * (j.x - c.x) - (j.y - c.y) * (j.y - c.y)) /
                   denominator;
  const ContourNode moved = {c.x + s * (c.x - j.x), c.y + s * (c.y - j.y)};
  out->nodes[following.centre_node] = moved;
  following.radius = std::hypot(moved.x - j.x, moved.y - j.y);
  if ((moved.x - j.x) * (old_centre.x - j.x) + (moved.y - j.y) * (old_centre.y - j.y) < 0.0) {
    following.direction = 1 - following.direction;
  }
}

void repair_near_tangent_arc_joints(Network* n, int32_t c) {
  ContourNetwork* out = n->out;
  for (int32_t k = out->firsts[c]; k <= out->lasts[c]; ++k) {
    const int32_t next = next_in_contour(*n, c, k);
    if (out->links[k].kind != SEGMENT_ARC || out->links[next].kind != SEGMENT_ARC) continue;
    if (joint_cosine(*out, k, next) > JOINT_COSINE_NOT_STRAIGHT) continue;
    const double angle = joint_angle(out->links.data(), out->nodes.data(), k, next);
    const double off = std::fabs(angle / pi - 1.0);
    if (off > NETWORK_TANGENT_LOW && off < NETWORK_TANGENT_HIGH)
      make_arc_joint_tangent(out, k, next);
  }
}

// Two consecutive segments that cross before their shared node enclose a small loop; the
// node moves to the crossing, which cuts the loop off. True when no such loop was found: then
// every pair of neighbours was tried as it stands and does not cross.
bool cut_joint_loops(Network* n, int32_t c) {
  ContourNetwork* out = n->out;
  PathCrossings crossings;
  bool none = true;
  for (int32_t k = out->firsts[c]; k <= out->lasts[c]; ++k) {
    const int32_t next = next_in_contour(*n, c, k);
    if (next == k) continue;
    if (intersect_path_links(out->links[k], out->links[next], out->nodes.data(), &crossings) > 0) {
      out->nodes[out->links[k].end_node] = {crossings.x[0], crossings.y[0]};
      none = false;
    }
  }
  return none;
}

// The pairs i < j of links first..last whose bounding circles may meet, in the order of i then
// j. Their boxes are widened beyond the root of the factor 1.001 by which intersect_path_links
// compares the circles, so every pair left out is one it rejects at once. A short contour, or
// one with a box that is no number, gives every pair; but neighbours k, k + 1 are left out
// when `skip_neighbours` says they were tried already.
std::vector<std::pair<int32_t, int32_t>> pairs_that_may_meet(const ContourNetwork& out,
                                                            int32_t first, int32_t last,
                                                            bool skip_neighbours) {
  const int32_t step = skip_neighbours ? 2 : 1;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  struct Span {
    double low_x, high_x, low_y, high_y;
    int32_t link;
  };
  std::vector<Span> spans;
  bool finite = last - first + 1 >= SIMPLE_SWEEP_MIN_LINKS;
  for (int32_t k = first; finite && k <= last; ++k) {
    const ContourLink& l = out.links[k];
    const double r = 1.001 * l.bound_radius + SIMPLE_SWEEP_SLACK;
    spans.push_back({l.bound_x - r, l.bound_x + r, l.bound_y - r, l.bound_y + r, k});
    finite = std::isfinite(spans.back().low_x) && std::isfinite(spans.back().high_x) &&
             std::isfinite(spans.back().low_y) && std::isfinite(spans.back().high_y);
  }
  if (!finite) {
    for (int32_t i = first; i <= last; ++i)
      for (int32_t j = i + step; j <= last; ++j) pairs.emplace_back(i, j);
    return pairs;
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.low_x < b.low_x; });
  for (size_t p = 0; p < spans.size(); ++p) {
    for (size_t q = p + 1; q < spans.size() && spans[q].low_x <= spans[p].high_x; ++q) {
      if (spans[q].low_y > spans[p].high_y || spans[q].high_y < spans[p].low_y) continue;
      const int32_t i = std::min(spans[p].link, spans[q].link);
      const int32_t j = std::max(spans[p].link, spans[q].link);
      if (j - i < step) continue;
      pairs.emplace_back(i, j);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// False, with the crossing reported, when two segments of one contour cross (the first such
// pair in the order of the links). Neighbours that cut_joint_loops tried as they stand need no
// second try (`neighbours_tried`).
bool contour_simple(const Network& n, int32_t c, bool neighbours_tried) {
  const ContourNetwork* out = n.out;
  PathCrossings crossings;
  for (const auto& [i, j] :
       pairs_that_may_meet(*out, out->firsts[c], out->lasts[c], neighbours_tried)) {
    if (intersect_path_links(out->links[i], out->links[j], out->nodes.data(), &crossings) > 0) {
      g_contour_kernel.EngineStatus |= ENGINE_STATUS_SELF_CROSSING;
      g_contour_kernel.ProblemPoint = {static_cast<float>(crossings.x[0]),
                                       static_cast<float>(crossings.y[0])};
      return false;
    }
  }
  return true;
}

// The open path runs back along itself: segment k lands reversed at 2*last - k + 1.
void close_open_path(ContourNetwork* out) {
  const int32_t first = out->firsts[0], last = out->lasts[0];
  out->links.resize(static_cast<size_t>(2 * last - first + 2));
  for (int32_t k = last; k >= first; --k)
    copy_segment_reversed(&out->links[2 * last - k + 1], out->links[k]);
  out->lasts[0] = 2 * last - first + 1;
}

bool clean_network(Network* n, int32_t wanted_direction) {
  ContourNetwork* out = n->out;
  const int32_t count = static_cast<int32_t>(out->firsts.size());
  remove_short_segments(n);
  flatten_short_arcs(out);
  if (!n->open_path) {
    for (int32_t c = 0; c < count; ++c) {
      repair_cusps(n, c);
      join_mergeable_runs(n, c);
    }
  }
  refit_all_arcs(out);
  if (!n->open_path) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t c = 0; c < count; ++c) repair_near_tangent_arc_joints(n, c);
    }
  }
  for (ContourLink& l : out->links) segment_bounding_circle(&l, out->nodes.data());
  std::vector<char> neighbours_tried(static_cast<size_t>(count), 0);
  if (!n->open_path) {
    for (int32_t c = 0; c < count; ++c) neighbours_tried[c] = cut_joint_loops(n, c) ? 1 : 0;
  }
  for (int32_t c = 0; c < count; ++c) {
    if (!contour_simple(*n, c, neighbours_tried[c] != 0)) return false;
  }
  if (n->open_path) {
    close_open_path(out);
    return true;
  }
  for (int32_t c = 0; c < count; ++c) {
    const int32_t first = out->firsts[c], last = out->lasts[c];
    if (contour_orientation(out->links.data(), out->nodes.data(), first, last) !=
        wanted_direction) {
      reverse_contour(out->links.data(), first, last);
    }
  }
  return true;
}

}  // namespace

int32_t build_contour_network(const ContourLink* links, const ContourNode* nodes,
                              const int32_t* firsts, const int32_t* lasts, int32_t count,
                              ContourNetwork* out, int32_t wanted_direction, int32_t clean) {
  Network n{out, g_contour_kernel.contour_run_mode == CONTOUR_RUN_OPEN_PATH};
  // An open-path run has exactly one contour.
  if (n.open_path) count = std::min(count, 1);
  count = std::max(count, 0);
  out->links.clear();
  out->nodes.clear();
  out->firsts.clear();
  out->lasts.clear();

  if (!spans_fit(firsts, lasts, count)) {
    show_contour_message("Too many links in curve");
    return 0;
  }
  for (int32_t c = 0; c < count; ++c) {
    if (!contour_chained(links, firsts[c], lasts[c], n.open_path)) {
      g_contour_kernel.EngineStatus |= ENGINE_STATUS_NOT_CHAINED;
      return 0;
    }
  }
  if (count == 0) return 1;
  // The copy's room taken once for what it writes: grown link by link, each doubling wrote the
  // copy so far into a fresh stretch of the heap.
  size_t link_count = 0, node_count = 0;
  for (int32_t c = 0; c < count; ++c) {
    for (int32_t k = firsts[c]; k <= lasts[c]; ++k) {
      const int16_t kind = links[k].kind;
      link_count += kind == SEGMENT_CIRCLE ? 2 : 1;
      node_count += kind == SEGMENT_CIRCLE ? 3 : kind == SEGMENT_ARC ? 2 : 1;
    }
    if (n.open_path) ++node_count;
  }
  out->links.reserve(link_count);
  out->nodes.reserve(node_count);
  out->firsts.reserve(static_cast<size_t>(count));
  out->lasts.reserve(static_cast<size_t>(count));
  for (int32_t c = 0; c < count; ++c)
    copy_contour(links, nodes, firsts[c], lasts[c], n.open_path, out);
  if (clean == 0) return 1;
  return clean_network(&n, wanted_direction) ? 1 : 0;
}
