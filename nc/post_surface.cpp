/*
 * Lays a flat tool path onto the curved work surface and answers the questions about that surface
 * that come up while moves are written. surface_pre_pass rewrites the operands of each op in
 * place, so running it twice over the same path code would map points already mapped. It remembers
 * the last point in drawing coordinates, because Z moves carry no X and Y and the mapping expects
 * unmapped ones. Failures leave their text in g_post_run.failure and return false.
 */
#include "nc/post_surface.h"

#include <cstdio>
#include <string>

#include "geometry/float2d.h"
#include "nc/post_gm.h"
#include "nc/work_surface.h"
#include "records/job_settings.h"
#include "records/preferences.h"

namespace {

bool stop(const char* why) {
  g_post_run.failure = why;
  return false;
}

bool stop_at_point() {
  g_post_run.failure = g_surface_run.failure + " The NC program was not made.";
  return false;
}

// Maps the point at values[0], values[1] and adds its offset to values[z_at].
bool map_values(double* values, int z_at, double reference_z, double* drawing_x, double* drawing_y) {
  double x = values[0], y = values[1], offset = 0.0;
  *drawing_x = x;
  *drawing_y = y;
  // The drawing point is handed back from before the mapping, since values[0] and values[1] are
  // overwritten next.
  if (!map_surface_point(&x, &y, reference_z, &offset)) return false;
  values[0] = x;
  values[1] = y;
  if (z_at >= 0) values[z_at] += offset;
  return true;
}

// The offset at a drawing point without moving anything.
bool offset_at(double x, double y, double reference_z, double* offset) {
  // x and y are this function's own copies, so the caller's point stays where it was.
  return map_surface_point(&x, &y, reference_z, offset);
}

}  // namespace

bool surface_pre_pass() {
  PathReader reader;
  PathOp op;
  PathReadResult result;
  // The drawing point of the last mapped move: Z moves take their offset there.
  double last_x = 0.0, last_y = 0.0, last_reference = 0.0;
  while ((result = path_read_op(&reader, &op)) == PATH_READ_OP) {
    double* v = path_operands_to_change(op);
    double offset = 0.0;
    switch (op.code) {
      case PATH_OP_RAPID:
      case PATH_OP_FEED_3D: {
        double reference = v[2];
        // When a plunge follows directly, the point is mapped for the plunge's depth: a rapid at Z
        // 5 before a plunge to -2 uses -2 as its reference. The offset is still added to the
        // rapid's own Z. Reading ahead on a copy leaves the plunge to be handled in its turn.
        if (path_peek_op(reader) == PATH_OP_PLUNGE) {
          PathReader ahead = reader;
          PathOp plunge;
          if (path_read_op(&ahead, &plunge) == PATH_READ_OP) reference = plunge.values[0];
        }
        if (!map_values(v, 2, reference, &last_x, &last_y)) return stop_at_point();
        last_reference = v[2];
        break;
      }
      case PATH_OP_FEED:
      case PATH_OP_CIRCLE_POINT:
        if (!map_values(v, 2, v[2], &last_x, &last_y)) return stop_at_point();
        last_reference = v[2];
        break;
      case PATH_OP_POSITION:
        if (!map_values(v, 2, last_reference, &last_x, &last_y)) return stop_at_point();
        break;
      // X and Y stand at v[1] and v[2] here, so map_values does not fit. v[0] serves only as the
      // reference height, and v[3] takes the offset.
      case PATH_OP_START: {
        double x = v[1], y = v[2];
        last_x = x;
        last_y = y;
        if (!map_surface_point(&x, &y, v[0], &offset)) return stop_at_point();
        v[1] = x;
        v[2] = y;
        v[3] += offset;
        last_reference = v[0];
        break;
      }
      case PATH_OP_PLUNGE:
      case PATH_OP_DESCEND:
      case PATH_OP_RETRACT:
        // last_x and last_y are drawing coordinates; the mapped ones in the path code would give
        // the offset of another place.
        if (!offset_at(last_x, last_y, v[0], &offset)) return stop_at_point();
        v[0] += offset;
        break;
      case PATH_OP_DRILL: {
        // The hole, its retract plane and the surface it starts from all follow the surface.
        double retract_offset = 0.0, surface_offset = 0.0;
        // Both offsets must be taken before map_values, which replaces the hole's drawing point in
        // v[0] and v[1]. They are added only after all three mappings have succeeded.
        if (!offset_at(v[0], v[1], v[3], &retract_offset) ||
            !offset_at(v[0], v[1], v[6], &surface_offset) ||
            !map_values(v, 2, v[2], &last_x, &last_y))
          return stop_at_point();
        v[3] += retract_offset;
        v[6] += surface_offset;
        break;
      }
      // Only X and Y are rewritten; v[2] is just the reference height for the mapping.
      case PATH_OP_CONTOUR_START: {
        double x = v[0], y = v[1];
        if (!map_surface_point(&x, &y, v[2], &offset)) return stop_at_point();
        v[0] = x;
        v[1] = y;
        break;
      }
      case PATH_OP_LINE:
      case PATH_OP_COMMENT:
      case PATH_OP_TOOL:
      case PATH_OP_TOOL_FINISHING:
      case PATH_OP_TOOL_ROUGHING:
      case PATH_OP_SPEEDS:
      case PATH_OP_RAPID_Z:
      case PATH_OP_CONTOUR_END:
        break;
      case PATH_OP_SECOND_HEAD:
      case PATH_OP_FIRST_HEAD:
        return stop("A second cutting head can not be used on a curved work surface; the NC "
                    "program was not made.");
      // Arcs end up here, so they must already be straight moves when this pass runs.
      default: {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The tool path holds an arc or circle (path code '%c') that can not be laid "
                      "onto the curved work surface; the NC program was not made.",
                      op.code);
        g_post_run.failure = text;
        return false;
      }
    }
  }
  if (result != PATH_READ_END)
    return stop("The path code ends inside an opcode; the NC program was not made.");
  return true;
}

// Looks only at the op directly after the reader's place, on a copy, so the caller's reader does
// not move. For a drill the height is v[3], the plane the tool arrives at, not the bottom of the
// hole.
bool next_move_point(const PathReader& reader, double* x, double* y, double* z) {
  PathReader ahead = reader;
  PathOp op;
  if (path_read_op(&ahead, &op) != PATH_READ_OP) return false;
  switch (op.code) {
    case PATH_OP_RAPID:
    case PATH_OP_FEED:
    case PATH_OP_FEED_3D:
    case PATH_OP_CIRCLE_POINT:
    case PATH_OP_POSITION:
      *x = op.values[0];
      *y = op.values[1];
      *z = op.values[2];
      return true;
    case PATH_OP_DRILL:
      *x = op.values[0];
      *y = op.values[1];
      *z = op.values[3];
      return true;
    case PATH_OP_START: {
      *x = op.values[1];
      *y = op.values[2];
      // The descent after it says the height the tool goes to there.
      PathOp descend;
      if (path_read_op(&ahead, &descend) == PATH_READ_OP && descend.code == PATH_OP_DESCEND) {
        *z = descend.values[0];
        return true;
      }
      // x and y are already set here although the answer is false, so the three values may be used
      // only after true.
      return false;
    }
    default:
      return false;
  }
}

double surface_clearance() {
  // The preference is kept in the unit of new jobs; the job may be in the other.
  return g_preferences.surface_clearance *
         units_factor(g_preferences.default_job.units, g_job_settings.units);
}

// Turns a distance wrapped around the rotary axis into degrees by dividing it by the radius, which
// must not be 0: 78.54 on a radius of 50 is 1.5708 radians, or 90 degrees. A cone ignores wrapped
// and takes its angle from x and y; it is the only case that can clear ok.
double rotary_degrees(double x, double y, double wrapped, bool* ok) {
  const JobSettings& job = g_job_settings;
  *ok = true;
  double radians;
  if (job_surface_is(SURFACE_CONE_4TH_AXIS)) {
    double offset = 0.0;
    radians = cone_angle_at(x, y, &offset, ok);
  } else if (job_surface_is(SURFACE_TORUS_4TH_AXIS)) {
    radians = wrapped / (job.surface_radius + job.surface_length_4);
  } else {
    radians = wrapped / job.surface_radius;
  }
  return radians * DEGREES_PER_RADIAN;
}
