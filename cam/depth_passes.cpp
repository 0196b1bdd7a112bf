// Depth passes and ramped entry.
#include "cam/depth_passes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "cam/ring_linking_internal.h"
#include "geometry/contour_kernel.h"
#include "geometry/float2d.h"

using std::numbers::pi;

namespace {

// A helix turns 18 degrees a step; the tool runs along the chord of the step.
constexpr double HELIX_STEP = 18.0 * RADIANS_PER_DEGREE;
// The chord of one step on a circle of radius q is 2 * q * sin(9 degrees), about 0.313 * q, so
// this factor times the radius gives the travel of a step.
const double HELIX_CHORD_FACTOR = 2.0 * std::sin(HELIX_STEP / 2.0);
// Three rings of 20 bearings, since 20 steps of 18 degrees close a turn.
constexpr int32_t HELIX_CANDIDATES = 60;
// Lies below real distances, so the first candidate tried replaces it; with no search made it also
// steers the helix to the entry point.
constexpr double NO_CANDIDATE = -9.0e9;

// Ramp points are stored from the bottom up: p[0] is the entry at full depth, and higher indices
// lie nearer the top depth.
struct RampPoint {
  double x = 0.0, y = 0.0, z = 0.0;
};
// Room for the longest ramp: a helix of HELIX_MAX_STEPS steps and its start.
using RampPoints = std::array<RampPoint, HELIX_MAX_STEPS + 2>;

double tool_width(const ContourSettings& s, bool finishing) {
  return finishing ? s.finish_width : s.rough_width;
}

double tool_stepover(const ContourSettings& s, bool finishing) {
  return finishing ? s.finish_stepover : s.rough_stepover;
}

// The room the walls leave the tool's edge: the allowance is kept by roughing only.
double wall_room(const ContourSettings& s, bool finishing, double distance) {
  const double w = tool_width(s, finishing);
  return finishing ? distance - w / 2.0 : distance - w / 2.0 - s.finish_allowance;
}

void append_move(PathRecordBuffer* records, int32_t code, double x, double y, double z) {
  PathRecord r;
  r.code = code;
  r.x = static_cast<float>(x);
  r.y = static_cast<float>(y);
  r.z = static_cast<float>(z);
  append_path_record(records, r);
}

// A move to the ramp's last point at the top depth, then feeds back to its first point.
void write_ramp(PathRecordBuffer* records, const RampPoints& p, int32_t last, double top) {
  append_move(records, PATH_MOVE, p[last].x, p[last].y, top);
  for (int32_t k = last - 1; k >= 0; --k) append_move(records, PATH_FEED, p[k].x, p[k].y, p[k].z);
}

// Bearings start at +y and grow clockwise, hence sine for x and cosine for y: bearing 0 is
// straight above the centre, pi / 2 is to its right.
RampPoint on_circle(double cx, double cy, double r, double bearing, double z) {
  return RampPoint{cx + r * std::sin(bearing), cy + r * std::cos(bearing), z};
}

// Brings an angle into [0, 2 pi) a turn at a time, which suits angles only a few turns out.
double wrap_angle(double a) {
  while (a < 0.0) a += ANGLE_TWO_PI;
  while (a >= ANGLE_TWO_PI) a -= ANGLE_TWO_PI;
  return a;
}

void write_plunge(PathRecordBuffer* records, double x, double y, double top, double bottom) {
  append_move(records, PATH_MOVE, x, y, top);
  append_move(records, PATH_FEED, x, y, bottom);
}

// The zig-zag in place: legs across the entry point, each leg down the same amount.
bool zig_zag_entry(PathRecordBuffer* records, bool finishing, double x0, double y0, double top,
                   double bottom, double ramp, const ContourSettings& s) {
  const double w = tool_width(s, finishing);
  // The swing to either side along y is held to the room at the entry and to twice the tool width.
  // Below a tenth of the width the next line gives up before a record is written, so the caller
  // can still plunge.
  const double h = std::min(wall_room(s, finishing, distance_to_walls(x0, y0)), 2.0 * w);
  if (!(h >= 0.1 * w) || h <= 0.0) return false;
  // One count here is an out-and-back of 2 * h, rounded up past the ramp length so the slope is no
  // steeper than asked unless the leg limit bites. With ramp 50 and h 4, 50 / 8 + 1 = 7.25 gives
  // 7; from depth 0 to 7 each half then drops 0.5.
  const double legs = std::floor(ramp / (2.0 * h) + 1.0);
  const int32_t n = static_cast<int32_t>(std::clamp(legs, 1.0, double{ZIG_ZAG_MAX_LEGS}));
  const double dz = std::fabs(top - bottom) / (2.0 * n);
  append_move(records, PATH_MOVE, x0, y0, top);
  for (int32_t i = 0; i < n; ++i) {
    append_move(records, PATH_FEED, x0, i % 2 == 0 ? y0 + h : y0 - h, top + (2 * i + 1) * dz);
    // The last return takes bottom itself, not a sum of steps, so rounding cannot leave the entry
    // short of the pass depth.
    append_move(records, PATH_FEED, x0, y0, i == n - 1 ? bottom : top + (2 * i + 2) * dz);
  }
  return true;
}

void write_entry(PathRecordBuffer* records, bool finishing, int32_t index, double top,
                 double bottom, const ContourSettings& s) {
  const RingPathRecord& e = g_toolpath_engine.ring_path[index];
  // Stays zero when the mode or angle asks for no ramp, which leads straight to the plunge.
  // Otherwise it is the travel needed to descend at the angle: 2 deep at 45 degrees needs 2, a
  // shallower angle more.
  double ramp = 0.0;
  if (s.entry_mode >= 2 && s.ramp_angle >= 0.5 && s.ramp_angle <= 89.0)
    ramp = std::fabs(top - bottom) / std::tan(s.ramp_angle * RADIANS_PER_DEGREE);
  if (ramp > 0.000001 && s.entry_mode == ENTRY_ALONG_PATH) {
    if (path_ramp_entry(records, finishing, index, top, bottom, ramp, s) == 1) return;
  } else if (ramp > 0.000001) {
    // Tried in order of preference. An entry that does not fit has written nothing, so the next
    // one starts from the same records.
    if (helix_ramp_entry(records, finishing, index, top, bottom, ramp, s) == 1) return;
    if (path_ramp_entry(records, finishing, index, top, bottom, ramp, s) == 1) return;
    if (zig_zag_entry(records, finishing, e.x, e.y, top, bottom, ramp, s)) return;
  }
  write_plunge(records, e.x, e.y, top, bottom);
}

// The last record written, when it is a move still in the buffer.
PathRecord* last_move(PathRecordBuffer* records) {
  const int32_t count = g_toolpath_engine.record_count;
  if (count <= 0) return nullptr;
  PathRecord* last = &(*records)[count - 1];
  return last->code == PATH_MOVE ? last : nullptr;
}

}  // namespace

// Passes are counted from the asked depths, then all are scaled by one factor so that they add up
// to the total. Depth 10 with step 3 and last 3 gives floor(6.99 / 3 + 2) = 4 passes summing to
// 12; the factor 10 / 12 makes each 2.5 deep.
PassPlan pass_count(ContourSettings* settings, bool finishing) {
  double& last = finishing ? settings->finish_last_pass : settings->rough_last_pass;
  const double step = finishing ? settings->finish_step_down : settings->rough_step_down;
  const double depth = settings->depth;
  last = std::min(last, step);
  // A last pass of practically nothing means none was asked for, so it becomes a full step. Since
  // last is a reference, the settings keep the changed value.
  if (last < 0.00001) last = step;
  PassPlan plan;
  plan.depth = depth;
  plan.asked_step = step;
  const double s = step > 1e-8 ? step : 1e-8;
  // The 0.999 keeps an exact fit from taking a pass too many: depth 9 with step 3 and last 3 gives
  // floor(3.997) = 3, where the full depth would give 4.
  const double wanted = std::floor((0.999 * depth - last) / s + 2.0);
  plan.count = static_cast<int32_t>(std::clamp(wanted, 1.0, double{DEPTH_PASS_LIMIT}));
  plan.limited = wanted > DEPTH_PASS_LIMIT;
  const double sum = (plan.count - 1) * step + last;
  const double f = sum > 0.0 ? depth / sum : 1.0;
  plan.step = f * step;
  plan.last = f * last;
  if (sum <= 0.0) plan.step = plan.last = depth;
  return plan;
}

// Must be called for j = 0, 1, 2 and so on with the same two variables, because middle passes add
// to what the previous call left. The last pass is measured from the total depth instead, so it
// ends there exactly. A single pass is handled first because plan.step may exceed the depth: depth
// 1, step 3, last 1 gives one pass with step still 3.
void next_pass_depths(int32_t j, const PassPlan& plan, double* top, double* bottom) {
  if (plan.count == 1) {
    *top = 0.0;
    *bottom = plan.depth;
  } else if (j == 0) {
    *top = 0.0;
    *bottom = plan.step;
  } else if (j == plan.count - 1) {
    *top = plan.depth - plan.last;
    *bottom = plan.depth;
  } else {
    *top += plan.step;
    *bottom += plan.step;
  }
}

void write_pass_record(PathRecordBuffer* records, bool finishing, int32_t index, double top,
                       double bottom, const ContourSettings& settings) {
  const RingPathRecord& ring = g_toolpath_engine.ring_path[index];
  const bool movable = ring.code == RING_MOVE ||
                       (ring.flag == 1 && (ring.code == RING_LINE || ring.code == RING_ARC_CW ||
                                           ring.code == RING_ARC_CCW));
  // Only finishing merges moves; roughing writes its flagged stretches out as cuts with their
  // flag.
  PathRecord* merged = finishing && movable ? last_move(records) : nullptr;
  if (merged != nullptr) {
    // A move followed by a move or a stretch already cut: one move to where it ends.
    merged->x = static_cast<float>(ring.x);
    merged->y = static_cast<float>(ring.y);
    merged->z = static_cast<float>(bottom);
    return;
  }
  switch (ring.code) {
    case RING_LINE:
    case RING_ARC_CW:
    case RING_ARC_CCW: {
      PathRecord r;
      r.code = ring.code;
      r.x = static_cast<float>(ring.x);
      r.y = static_cast<float>(ring.y);
      r.flag = ring.flag;
      if (ring.code != RING_LINE) {
        // An arc's z and value carry its centre, not a depth; the cut stays at the depth the
        // preceding move or entry reached.
        r.z = static_cast<float>(ring.cx);
        r.value = static_cast<float>(ring.cy);
      }
      append_path_record(records, r);
      break;
    }
    case RING_MOVE:
      append_move(records, PATH_MOVE, ring.x, ring.y, bottom);
      break;
    case RING_ENTRY:
      write_entry(records, finishing, index, top, bottom, settings);
      break;
    default:
      break;
  }
}

// Builds a circle of chords about the entry itself or about a roomier point nearby, joined to the
// entry by straight legs. Depth is shared out by length over legs and chords, so the slope is even
// from top to bottom.
int32_t helix_ramp_entry(PathRecordBuffer* records, bool finishing, int32_t index, double top,
                         double bottom, double ramp, const ContourSettings& s) {
  const ToolpathEngineState& g = g_toolpath_engine;
  const RingPathRecord& e = g.ring_path[index];
  const double w = tool_width(s, finishing);
  const double half_step = w * tool_stepover(s, finishing) / 2.0;
  const double d0 = distance_to_walls(e.x, e.y);
  double best = NO_CANDIDATE, best_x = e.x, best_y = e.y;
  // Only an entry close to the walls looks for a better centre.
  if (d0 < 0.799 * w) {
    for (int32_t k = 0; k < HELIX_CANDIDATES; ++k) {
      // The widest ring comes first and a later candidate must be strictly better, so equal room
      // goes to the farther point.
      const double reach = k < 20 ? 1.5 * half_step : (k < 40 ? half_step : half_step / 2.0);
      const RampPoint c = on_circle(e.x, e.y, reach, HELIX_STEP * (k % 20), 0.0);
      const double d = distance_to_walls(c.x, c.y);
      if (d > best) {
        best = d;
        best_x = c.x;
        best_y = c.y;
      }
    }
  }
  const double chord_factor = HELIX_CHORD_FACTOR;
  const double delta = top - bottom;
  RampPoints p;
  int32_t steps = 0;
  // The entry point is kept unless a candidate offers at least 1.4 times its clearance. With w 10
  // and d0 7, the entry's 2 counts as 2.8, so a candidate needs a distance of 7.8 or more.
  if ((d0 - w / 2.0) * 1.4 > best - w / 2.0) {
    // About the entry point.
    const double q = std::min(wall_room(s, finishing, d0) / 2.0, w / 2.1);
    if (!(q >= 0.1 * w)) return 0;
    const double chord = chord_factor * q;
    // One leg of length q and steps - 1 chords make up the ramp, rounded down. With q 4, chord
    // 1.25 and ramp 20, 16 / 1.25 + 1 = 13.8 gives 13 steps and a length of 19.
    steps = static_cast<int32_t>(
        std::clamp(std::floor((ramp - q) / chord + 1.0), 1.0, double{HELIX_MAX_STEPS}));
    const double length = q + (steps - 1) * chord;
    double bearing = pi / 2.0;
    const size_t next = static_cast<size_t>(index) + 1;
    if (next < g.ring_path.size()) {
      const double nx = g.ring_path[next].x - e.x, ny = g.ring_path[next].y - e.y;
      // The first circle point lies opposite the next ring point, so the tool's closing leg into
      // the entry already heads the way the path goes on.
      if (std::hypot(nx, ny) > 1e-8) bearing = wrap_angle(bearing_angle(nx, ny) + pi);
    }
    p[0] = RampPoint{e.x, e.y, bottom};
    p[1] = on_circle(e.x, e.y, q, bearing, bottom + delta * q / length);
    const double dz = steps > 1 ? (delta - delta * q / length) / (steps - 1) : 0.0;
    for (int32_t k = 2; k <= steps; ++k) {
      // Bearings fall as the points climb; written in reverse they grow, so the tool descends
      // clockwise.
      bearing = wrap_angle(bearing - HELIX_STEP);
      p[k] = on_circle(e.x, e.y, q, bearing, p[k - 1].z + dz);
    }
  } else {
    // About the candidate with the most room.
    const double room = wall_room(s, finishing, best);
    double q = std::min(finishing ? room / 2.0 : room / 1.3, w / 2.1);
    // Lets a near miss through: with w 10, a radius of 0.9 becomes 1.08 and passes, while 0.8
    // becomes 0.96 and does not. The enlarged radius still stays under the room.
    if (q < 0.1 * w) q *= 1.2;
    if (!(q >= 0.1 * w)) return 0;
    const double chord = chord_factor * q;
    const double lead = std::hypot(best_x - e.x, best_y - e.y);
    // Here two legs, entry to centre and centre to circle, come before the chords, hence + 2. One
    // step means the ramp is just the straight leg between entry and centre.
    steps = static_cast<int32_t>(
        std::clamp(std::floor((ramp - q - lead) / chord + 2.0), 1.0, double{HELIX_MAX_STEPS}));
    const double length = steps == 1 ? lead : q + lead + (steps - 2) * chord;
    if (!(length > 1e-12)) return 0;
    p[0] = RampPoint{e.x, e.y, bottom};
    p[1] = RampPoint{best_x, best_y, bottom + delta * lead / length};
    if (steps >= 2) {
      double bearing = pi / 2.0;
      p[2] = on_circle(best_x, best_y, q, bearing, p[1].z + delta * q / length);
      const double dz =
          steps > 2 ? (delta - delta * lead / length - delta * q / length) / (steps - 2) : 0.0;
      for (int32_t k = 3; k <= steps; ++k) {
        bearing = wrap_angle(bearing - HELIX_STEP);
        p[k] = on_circle(best_x, best_y, q, bearing, p[k - 1].z + dz);
      }
    }
  }
  write_ramp(records, p, steps, top);
  return 1;
}

// Needs the ring record after the entry to be a line or an arc, since the ramp is laid along it;
// anything else returns 0.
int32_t path_ramp_entry(PathRecordBuffer* records, bool finishing, int32_t index, double top,
                        double bottom, double ramp, const ContourSettings& s) {
  const ToolpathEngineState& g = g_toolpath_engine;
  const size_t next = static_cast<size_t>(index) + 1;
  if (next >= g.ring_path.size()) return 0;
  const RingPathRecord& e = g.ring_path[index];
  const RingPathRecord& n = g.ring_path[next];
  RampPoints p;
  p[0] = RampPoint{e.x, e.y, bottom};
  if (n.code == RING_LINE) {
    // Back and forth over 95% of the first segment: the tool stays on its own path, where
    // the walls leave it room.
    const double bx = e.x + 0.95 * (n.x - e.x), by = e.y + 0.95 * (n.y - e.y);
    const double leg = std::hypot(bx - e.x, by - e.y);
    if (!(leg > 1e-9)) return 0;
    const int32_t legs = static_cast<int32_t>(
        std::clamp(std::floor(ramp / leg + 1.0), 1.0, double{PATH_RAMP_MAX_STEPS}));
    const double dz = (top - bottom) / legs;
    for (int32_t k = 1; k <= legs; ++k) {
      // Odd points are at the far end and even ones at the entry, so p[0] and the path's start
      // coincide.
      const bool far_end = k % 2 == 1;
      p[k] = RampPoint{far_end ? bx : e.x, far_end ? by : e.y, p[k - 1].z + dz};
    }
    if (legs == 1) {
      // One leg: start part-way along it so the descent keeps its slope.
      const double t = std::min(ramp / leg, 1.0);
      p[1] = RampPoint{e.x + t * (bx - e.x), e.y + t * (by - e.y), top};
    }
    write_ramp(records, p, legs, top);
    return 1;
  }
  if (n.code != RING_ARC_CW && n.code != RING_ARC_CCW) return 0;
  const double r = std::hypot(e.x - n.cx, e.y - n.cy);
  const double w = tool_width(s, finishing);
  // How far a chord may stray from the arc; roughing may also use part of the allowance it leaves
  // on the walls.
  const double margin = finishing ? 0.01 * w : 0.01 * w + 0.4 * s.finish_allowance;
  if (!(r > 1e-9) || r - margin <= 0.0) return 0;
  // The widest step whose chord stays within the margin: its middle lies r - r * cos(sigma / 2)
  // inside the arc. With r 10 and margin 0.1 that is about 0.283 radians.
  const double sigma = 2.0 * std::acos((r - margin) / r);
  double sweep = bearing_angle(n.x - n.cx, n.y - n.cy) - bearing_angle(e.x - n.cx, e.y - n.cy);
  // Bearings fall along a counter-clockwise arc, so the difference is negated to measure the sweep
  // as positive either way.
  if (n.code == RING_ARC_CCW) sweep = -sweep;
  sweep = wrap_angle(sweep);
  if (!(sigma > 1e-12) || !(sweep > 1e-9)) return 0;
  // Rounding up keeps each step within sigma: a quarter turn at sigma 0.283 gives floor(5.27 + 1)
  // = 6 steps of 0.249.
  int32_t k_steps = static_cast<int32_t>(std::floor(0.95 * sweep / sigma + 1.0));
  double step = 0.95 * sweep / k_steps;
  int32_t count = static_cast<int32_t>(
      std::min(std::floor(ramp / (r * step)), double{PATH_RAMP_MAX_STEPS}));
  // The ramp is shorter than one step, so the caller goes on to its next kind of entry.
  if (count < 1) return 0;
  double dz = (top - bottom) / count;
  // Short ramps get points twice as dense over the same travel and slope. k_steps doubles too, so
  // the turning points stay in place, and at most 78 points result, well within the array.
  if (count < 40) {
    dz /= 2.0;
    count *= 2;
    step /= 2.0;
    k_steps *= 2;
  }
  // Back and forth over 95% of the arc's sweep from the entry, along the arc's own direction
  // (a clockwise arc's bearing grows): the tool stays on its own path.
  double t = n.code == RING_ARC_CW ? 1.0 : -1.0;
  double a = bearing_angle(e.x - n.cx, e.y - n.cy);
  for (int32_t k = 1; k <= count; ++k) {
    // Turns round after each k_steps steps: with 12, points 1 to 12 run out, 13 to 24 run back to
    // the entry.
    if (k > 1 && (k - 1) % k_steps == 0) t = -t;
    a += t * step;
    p[k] = on_circle(n.cx, n.cy, r, wrap_angle(a), p[k - 1].z + dz);
  }
  write_ramp(records, p, count, top);
  return 1;
}
