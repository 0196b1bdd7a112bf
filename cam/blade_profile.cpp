// Blade profiles.
#include "cam/blade_profile.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cam/offset_loops.h"
#include "cam/rings.h"
#include "cam/toolpath_engine_internal.h"

namespace {

PathRecord feed_to(double x, double y) {
  PathRecord r;
  r.code = PATH_FEED;
  r.x = static_cast<float>(x);
  r.y = static_cast<float>(y);
  return r;
}

// The number travels in the record's flag field: the group order, the tool, or 0 for the blade
// marker itself. Its coordinates keep the record's defaults.
PathRecord blade_marker(int32_t code, int32_t number) {
  PathRecord r;
  r.code = code;
  r.flag = number;
  return r;
}

// The arc's start bearing (radians, counter-clockwise from +X) and its signed sweep.
void arc_angles(const ContourLink& l, const ContourNode* nodes, double* a0, double* sweep) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  const ContourNode& c = nodes[l.centre_node];
  *a0 = std::atan2(s.y - c.y, s.x - c.x);
  // atan2 differences can be negative, so the loops below bring the counter-clockwise angle above
  // 0 and up to a full turn; equal start and end bearings thus mean a whole circle. A clockwise
  // arc takes the rest of the turn, negated: from 90 to 0 degrees, ccw is 270 and the sweep -90.
  double ccw = std::atan2(e.y - c.y, e.x - c.x) - *a0;
  while (ccw <= 0.0) ccw += ANGLE_TWO_PI;
  while (ccw > ANGLE_TWO_PI) ccw -= ANGLE_TWO_PI;
  *sweep = l.direction == CONTOUR_COUNTER_CLOCKWISE ? ccw : -(ANGLE_TWO_PI - ccw);
  // A full clockwise circle has ccw at a whole turn, which leaves a rest of zero; without this
  // line it would be cut as no arc at all.
  if (l.direction != CONTOUR_COUNTER_CLOCKWISE && *sweep == 0.0) *sweep = -ANGLE_TWO_PI;
}

// Appends the feeds of one link: to its start, then to its end (an arc in chords).
void write_link(const ContourLink& l, const ContourNode* nodes, double tolerance,
                PathRecordBuffer* records) {
  // Asked for once per link, ahead of at most 301 records: the start point and up to
  // BLADE_MAX_CHORDS chord ends.
  make_room_for_path_records(records);
  const ContourNode& s = nodes[l.start_node];
  append_path_record(records, feed_to(s.x, s.y));
  if (l.kind != SEGMENT_ARC) {
    const ContourNode& e = nodes[l.end_node];
    append_path_record(records, feed_to(e.x, e.y));
    return;
  }
  double a0 = 0.0, sweep = 0.0;
  arc_angles(l, nodes, &a0, &sweep);
  const ContourNode& c = nodes[l.centre_node];
  const int32_t chords = blade_chord_count(l.radius, std::fabs(sweep) * l.radius, tolerance);
  for (int32_t k = 1; k <= chords; ++k) {
    // The last chord ends on the stored node, not on a computed point, so rounding in the angles
    // leaves no gap before the next link.
    if (k == chords) {
      const ContourNode& e = nodes[l.end_node];
      append_path_record(records, feed_to(e.x, e.y));
      break;
    }
    const double a = a0 + sweep * k / chords;
    append_path_record(records, feed_to(c.x + l.radius * std::cos(a), c.y + l.radius * std::sin(a)));
  }
}

// One loop: a move to its start at the surface, every link, and the first link once more so
// the cut closes.
void write_blade_loop(const TracedLoops& loops, size_t k, bool reverse, double tolerance,
                      PathRecordBuffer* records) {
  // A copy, with last[k] included, so that reversing the direction leaves the traced loops as they
  // were.
  std::vector<ContourLink> links(loops.links.begin() + loops.first[k],
                                 loops.links.begin() + loops.last[k] + 1);
  if (reverse) reverse_contour(links.data(), 0, static_cast<int32_t>(links.size()) - 1);
  const ContourNode* nodes = loops.nodes.data();
  // Read after the reversal, because the front link may then be a different one.
  const ContourNode& start = nodes[links.front().start_node];
  make_room_for_path_records(records);
  PathRecord move = feed_to(start.x, start.y);
  move.code = PATH_MOVE;
  append_path_record(records, move);
  append_path_record(records, feed_to(start.x, start.y));
  for (const ContourLink& l : links) write_link(l, nodes, tolerance, records);
  write_link(links.front(), nodes, tolerance, records);
}

// The loops of one side: the outline offset by d. ENGINE_DONE or ENGINE_RETRY.
int32_t side_loops(int32_t count, double d, TracedLoops* loops) {
  const ToolpathEngineState& g = g_toolpath_engine;
  RegionView v;
  v.links = g.work_links.data();
  v.nodes = g.work_nodes.data();
  v.start = 0;
  // The view's end is the index of the last link, not one past it. The view points into the
  // engine's working outline, so prepare_working_outline must have run first.
  v.end = count - 1;
  return offset_region_loops(v, d, loops);
}

// The records of the profile at the offset `width`. ENGINE_DONE with records written,
// ENGINE_NOTHING, or ENGINE_RETRY.
int32_t profile_offset(PathRecordBuffer* records, int32_t count, double width,
                       const ContourSettings& s) {
  ToolpathEngineState& g = g_toolpath_engine;
  const bool open = s.profile_mode == CONTOUR_RUN_OPEN_PATH;
  // An open outline is a there-and-back loop, which encloses nothing: it is offset outward,
  // round itself. A closed one is offset inside first, then outside.
  TracedLoops first, second;
  int32_t r = side_loops(count, open ? -width : width, &first);
  if (r != ENGINE_DONE) return r;
  if (!open) {
    r = side_loops(count, -width, &second);
    if (r != ENGINE_DONE) return r;
  }
  // One side is enough: a closed outline too narrow for an inside loop still gets its outside one.
  if (first.first.empty() && second.first.empty()) return ENGINE_NOTHING;
  // Both sides are traced before this point, so a retry returns with no record written. From here
  // writing starts over at record 0, with the group, tool and blade markers ahead of the moves.
  g.record_count = 0;
  append_path_record(records, blade_marker(PATH_GROUP, s.group_order));
  append_path_record(records, blade_marker(PATH_TOOL, s.finish_tool));
  append_path_record(records, blade_marker(PATH_BLADE, 0));
  // Inside loops are reversed for cut direction 0 and outside loops for 1. An open outline's only
  // loops are outward ones, so they follow the outside rule.
  const bool reverse_first = open ? s.cut_direction == 1 : s.cut_direction == 0;
  for (size_t k = 0; k < first.first.size(); ++k)
    write_blade_loop(first, k, reverse_first, s.tolerance, records);
  for (size_t k = 0; k < second.first.size(); ++k)
    write_blade_loop(second, k, s.cut_direction == 1, s.tolerance, records);
  end_path_records(records);
  return ENGINE_DONE;
}

}  // namespace

int32_t blade_chord_count(double radius, double length, double tolerance) {
  if (!(radius > 0.0) || !(length > 0.0)) return 1;
  // A negative tolerance counts as 0, and the clamp keeps acos in its domain when the tolerance
  // exceeds the diameter.
  const double ratio = std::clamp((radius - std::max(tolerance, 0.0)) / radius, -1.0, 1.0);
  // This is the arc length under half of the widest chord allowed. Rounding the count down
  // therefore still keeps each chord shorter than two steps, within the tolerance, unless the cap
  // cuts the count. Radius 10 and tolerance 0.1 give a step of about 1.415, so a quarter arc of
  // 15.708 gets 11 chords.
  const double step = radius * std::acos(ratio);
  // A zero tolerance gives a zero step; the cap stands in for the division.
  if (!(step > 0.0)) return BLADE_MAX_CHORDS;
  const double n = std::floor(length / step);
  return static_cast<int32_t>(std::clamp(n, 1.0, double{BLADE_MAX_CHORDS}));
}

// Prepares the working outline once, then tries the offset until it yields records or nothing, or
// the retries run out. Each retry scales the width already reduced by the one before, and both
// sides are traced again at that width.
int32_t run_blade_profile(PathRecordBuffer* records, const ContourLink* links,
                          const ContourNode* nodes, int32_t start, int32_t end,
                          const ContourSettings& settings) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (!(settings.blade_offset > 0.0)) return 0;
  int32_t none = 0;
  const int32_t count = prepare_working_outline(links, nodes, start, end, &none, &none, 0);
  double width = settings.blade_offset;
  g.retry_count = 0;
  int32_t r = ENGINE_NOTHING;
  try {
    for (;;) {
      r = profile_offset(records, count, width, settings);
      if (r != ENGINE_RETRY) break;
      width *= RINGS_RETRY_WIDTH_SHRINK;
      if (!count_width_retry()) {
        r = ENGINE_NOTHING;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    engine_message_box("Out of memory, press enter");
    r = ENGINE_NOTHING;
  }
  return r == ENGINE_DONE ? 1 : 0;
}
