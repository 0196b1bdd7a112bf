#include "nc/post_gm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/contour_kernel.h"
#include "geometry/double_arc_record.h"
#include "geometry/geometry2d.h"
#include "nc/nc_extents.h"
#include "nc/nc_value_gate.h"
#include "nc/path_code.h"
#include "nc/post_proof.h"
#include "nc/post_surface.h"
#include "nc/velkor_commands.h"
#include "nc/proof_file.h"
#include "nc/work_surface.h"
#include "records/job_settings.h"
#include "records/pen_move.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "nc/post_gm_internal.h"

namespace post_gm_internal {

// Every line that is not a pen move finds the pen up, lifted where it stands when a cut left
// it down.
void emit_engraver_line(Walk* w, const NcLine& line) {
  if (velkor_lift_before(&w->pen, line.text())) append_line_or_fail(w, VELKOR_LIFT_LINE);
  append_line_or_fail(w, line);
}

// The engraver has no word that stops the program for a tool change: a program of more than one
// tool would cut every item with whatever cutter is mounted, so such a job is refused with its
// tools named. Empty when the path uses one tool at most.
std::string engraver_tools_refusal() {
  std::vector<std::string> tools;
  PathReader reader;
  PathOp op;
  while (path_read_op(&reader, &op) == PATH_READ_OP) {
    if (op.code != PATH_OP_TOOL && op.code != PATH_OP_TOOL_FINISHING &&
        op.code != PATH_OP_TOOL_ROUGHING)
      continue;
    if (std::find(tools.begin(), tools.end(), op.text) == tools.end()) tools.push_back(op.text);
  }
  if (tools.size() < 2) return "";
  std::string names;
  for (size_t k = 0; k < tools.size(); ++k)
    names += (k == 0 ? "" : k + 1 == tools.size() ? " and " : ", ") + tools[k];
  return "The engraver format has no stop for a tool change, and this job uses tools " + names +
         ": make one program for each tool (leave the other tools' items out of the run).";
}

void emit_velkor_move(Walk* w, bool pen_down, double x, double y) {
  if (!walk_value_writable(w, "X coordinate", x, NC_VALUE_LENGTH) ||
      !walk_value_writable(w, "Y coordinate", y, NC_VALUE_LENGTH))
    return;
  emit(w, velkor_pen_move(pen_down, x, y));
}

void emit_velkor_3d_move(Walk* w, double x, double y, double z) {
  if (!walk_value_writable(w, "X coordinate", x, NC_VALUE_LENGTH) ||
      !walk_value_writable(w, "Y coordinate", y, NC_VALUE_LENGTH) ||
      !walk_value_writable(w, "Z coordinate", z, NC_VALUE_LENGTH))
    return;
  emit(w, velkor_3d_move(x, y, z));
}

void emit_velkor_position(Walk* w, double x, double y) {
  if (w->lathe_side) emit_velkor_3d_move(w, 0.0, x, y);
  else emit_velkor_move(w, false, x, y);
}

// A Z move of the engraver: on a curved surface a 3-D move where the tool stands; elsewhere the
// pen heights the encoder wrote say it all.
void velkor_z_move(Walk* w, double z) {
  const int64_t tz = to_units(*w, z);
  const bool changes = !w->z_known || tz != w->z;
  w->z = tz;
  w->z_known = true;
  if (w->curved && changes) emit_velkor_3d_move(w, w->px, w->py, z);
}

// The engraver's drilling: the pen goes down to each depth and up again. Its depth setting is
// left at the hole's depth; the encoder made the next cut write its own.
void velkor_drill(Walk* w, const PathOp& op) {
  const double* v = op.values;  // X, Y, cut Z, retract Z, peck, feed, surface Z
  const double depth = v[2], retract = v[3], peck = v[4];
  // The depths the pecks go to lie between the hole's top and its depth.
  if (!walk_value_writable(w, "drilling depth", depth, NC_VALUE_LENGTH)) return;
  if (w->x != to_units(*w, v[0]) || w->y != to_units(*w, v[1])) emit_velkor_position(w, v[0], v[1]);
  w->x = to_units(*w, v[0]);
  w->y = to_units(*w, v[1]);
  set_current_point(w, v[0], v[1]);
  const auto drill_to = [w](double d) {
    NcLine line;
    line.add(NcGate::engraver_command(VELKOR_PEN_DOWN, {velkor_units(-d)}));
    emit(w, line.end());
    emit(w, NcCode("PD;\n"));
    emit(w, NcCode("PU;\n"));
  };
  // A peck step that is not positive drills plainly.
  if (op.param != '3' || !(peck > 0.0)) {
    drill_to(depth);
  } else {
    const double previous = w->z_known ? from_units(*w, w->z) : retract;
    double d = v[6] + (previous - retract);
    for (int pecks = 0; pecks < 100000 && !w->failed; ++pecks) {
      d -= peck;
      const bool last = d < depth || std::fabs(d - depth) <= 0.2 * peck;
      if (last) d = depth;
      drill_to(d);
      if (last) break;
    }
  }
  w->z = to_units(*w, retract);
  w->z_known = true;
}

void write_velkor_feed(Walk* w, char opcode, double x, double y, double z) {
  const int64_t tx = to_units(*w, x), ty = to_units(*w, y), tz = to_units(*w, z);
  set_current_point(w, x, y);
  const bool three_d = w->curved || w->lathe_side || opcode == PATH_OP_FEED_3D;
  const bool z_changes = three_d && (!w->z_known || tz != w->z);
  if (tx == w->x && ty == w->y && !z_changes) return;
  w->x = tx;
  w->y = ty;
  if (three_d) {
    w->z = tz;
    w->z_known = true;
  }
  if (w->lathe_side) emit_velkor_3d_move(w, 0.0, x, y);
  else if (three_d) emit_velkor_3d_move(w, x, y, z);
  else emit_velkor_move(w, true, x, y);
}

}  // namespace post_gm_internal
