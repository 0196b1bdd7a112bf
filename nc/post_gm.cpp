#include "nc/post_gm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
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

using std::numbers::pi;

PostWordFormats g_post_formats;
PostRunState g_post_run;

using namespace post_gm_internal;

// Two writers the gate names, so in the post's own namespace rather than one without a name.
namespace post_gm_internal {

void write_text_line(Walk* w, const PathOp& op) { emit(w, NcGate::path_code_line(op)); }

void write_comment(Walk* w, const char* text) {
  const NcLine line = NcGate::comment_line(g_post_formats.comment_style, text == nullptr ? "" : text);
  if (!line.is_blank()) emit(w, line);
}

}  // namespace post_gm_internal

namespace {


// Arcs whose chord is too short are still cut as arcs when their sweep lies in this range.
constexpr double WIDE_SWEEP_MIN = pi / 4;
constexpr double WIDE_SWEEP_MAX = 6.276902;

void take_speeds(Walk* w, const PathOp& op) {
  w->speeds_changed = w->speeds_changed || op.values[0] != w->feed || op.values[1] != w->plunge_feed;
  w->feed = op.values[0];
  w->plunge_feed = op.values[1];
  w->plunge_differs = w->plunge_feed != w->feed;
  if (w->velkor) return;  // the encoder wrote the engraver's speeds
  if (op.param != 0) {
    if (w->feed_mode == FEED_PER_MINUTE) w->feed_mode = FEED_PER_REV_PENDING;
    g_post_formats.feed_decimals = g_job_settings.units == JOB_UNITS_INCH ? 5 : 4;
    return;
  }
  if (w->feed_mode == FEED_PER_REV_WRITTEN) emit(w, NcCode("G94\n"));
  w->feed_mode = FEED_PER_MINUTE;
  g_post_formats.feed_decimals = g_post_formats.definition_feed_decimals;
}

void write_positioning(Walk* w, double x, double y) {
  w->marker = MARK_POSITIONED;
  const int64_t tx = to_units(*w, x), ty = to_units(*w, y);
  set_current_point(w, x, y);
  if (w->velkor) {
    w->x = tx;
    w->y = ty;
    emit_velkor_position(w, x, y);
    return;
  }
  if (w->rotary) {
    write_rotary_positioning(w, tx, ty);
    return;
  }
  if (!w->absolute && !w->absolute_next && tx == w->x && ty == w->y) return;
  NcLine line = g_post_formats.rapid_word;
  if (w->absolute || w->absolute_next || w->curved) {
    // The curved walk always says where it goes, in the words of its mode.
    const bool absolute = w->absolute || w->absolute_next;
    w->absolute_next = false;
    put_word(w, &line, NcAddress::X, absolute ? tx : tx - w->x);
    put_word(w, &line, NcAddress::Y, absolute ? ty : ty - w->y);
    w->x = tx;
    w->y = ty;
  } else {
    put_xy_words(w, &line, tx, ty, false);
  }
  emit_ended(w, &line);
}

// The height of the descent that follows a start; false when none follows.
bool start_descent_height(const PathReader& reader, float* z) {
  PathReader ahead = reader;
  PathOp next;
  if (path_read_op(&ahead, &next) != PATH_READ_OP || next.code != PATH_OP_DESCEND) return false;
  *z = next.values[0];
  return true;
}

// Where the tool was left before the program or a tool change is not known: it rises to the
// rapid height of the start point before it moves sideways. A program in incremental Z says
// that height absolutely once, and the increments count from it.
void write_start_height(Walk* w, float z, double x, double y) {
  // Over a curved surface the height of the start point may lie below the surface between
  // where the tool stands and the start point: the tool goes over the surface's top, the
  // highest rapid height and whatever the surface raises on the way.
  if (w->curved) {
    const double clearance = surface_clearance();
    const double top = g_job_settings.surface_length_3 + clearance;
    const double raised = raised_retract_height(z, z, w->px, w->py, x, y, z, clearance);
    z = static_cast<float>(
        std::max({static_cast<double>(z), top, raised, static_cast<double>(w->highest_rapid_z)}));
  }
  if (w->velkor) {
    velkor_z_move(w, z);
    return;
  }
  const bool keep_absolute_next = w->absolute_next;
  const bool incremental_z = w->mode == PP_COORDS_INCREMENTAL_XYZ;
  if (incremental_z) emit(w, NcCode("G90\n"));
  w->absolute_next = true;
  NcLine line = g_post_formats.rapid_word;
  put_z_move_word(w, &line, z_units_at(*w, z, x, y));
  emit_ended(w, &line);
  if (incremental_z) emit(w, NcCode("G91\n"));
  w->absolute_next = keep_absolute_next;
  w->start_height_written = true;
}

void write_start(Walk* w, const PathReader& reader, const PathOp& op) {
  float height = 0.0f;
  const bool rises = start_descent_height(reader, &height);
  if (rises) write_start_height(w, height, op.values[1], op.values[2]);
  write_positioning(w, op.values[1], op.values[2]);
  if (!rises && op.values[3] >= NO_Z_LIMIT) w->z_known = false;
}

void write_absolute_position(Walk* w, const PathOp& op) {
  if (w->absolute) return;
  w->absolute_next = true;
  w->x = to_units(*w, op.values[0]);
  w->y = to_units(*w, op.values[1]);
  write_positioning(w, op.values[0], op.values[1]);
}

void write_rapid_z(Walk* w, float z) {
  if (w->velkor) {
    velkor_z_move(w, z);
    return;
  }
  w->absolute_next = true;
  NcLine line = g_post_formats.rapid_word;
  put_z_move_word(w, &line, z_units_at(*w, z, w->px, w->py));
  emit_ended(w, &line);
}

void write_descend(Walk* w, float z) {
  const bool start_height_written = w->start_height_written;
  w->start_height_written = false;
  if (w->mode == PP_COORDS_INCREMENTAL_XYZ && !w->curved) {
    // Nothing is written, but later increments are measured from the height the tool was sent
    // to by the program start.
    if (!w->z_known) {
      w->z = z_units_at(*w, z, w->px, w->py);
      w->z_known = true;
    }
    return;
  }
  // The start already went to this height before it moved sideways.
  if (start_height_written && w->z_known && z_units_at(*w, z, w->px, w->py) == w->z) {
    w->absolute_next = true;
    return;
  }
  write_rapid_z(w, z);
}

void write_plunge(Walk* w, float z) {
  if (w->velkor) {
    velkor_z_move(w, z);
    return;
  }
  if (w->feed_mode == FEED_PER_REV_PENDING) {
    emit(w, NcCode("G95\n"));
    w->feed_mode = FEED_PER_REV_WRITTEN;
  }
  NcLine line = g_post_formats.feed_word;
  put_z_move_word(w, &line, z_units_at(*w, z, w->px, w->py));
  w->absolute_next = false;
  if (w->marker == MARK_POSITIONED || w->plunge_differs || w->speeds_changed) {
    put_feed_word(w, &line, "plunge feed", w->plunge_feed);
    w->marker = MARK_FEED_DUE;
    w->speeds_changed = false;
  }
  emit_ended(w, &line);
}

// A retract to a move that lies within the job's hop distance is written as a feed move with
// the hop feed, and so is the rapid after it: the tool need not leave the work at rapid speed.
// On a curved surface the retract first rises so that the rapid after it clears the surface.
void write_retract(Walk* w, const PathReader& reader, float z) {
  double nx = 0.0, ny = 0.0, nz = 0.0;
  const bool ahead = next_move_point(reader, &nx, &ny, &nz);
  if (w->curved && ahead) {
    const double zc = w->z_known ? from_units(*w, w->z) : z;
    z = static_cast<float>(
        raised_retract_height(z, zc, w->px, w->py, nx, ny, nz, surface_clearance()));
  }
  if (w->velkor) {
    velkor_z_move(w, z);
    return;
  }
  const char next = path_peek_op(reader);
  const double limit = g_job_settings.short_move_limit;
  const bool hop = ahead && next >= '0' && next <= '7' && limit > 0.0 &&
                   std::hypot(nx - w->px, ny - w->py) < limit;
  NcLine line = hop ? g_post_formats.feed_word : g_post_formats.rapid_word;
  put_z_move_word(w, &line, z_units_at(*w, z, w->px, w->py));
  w->absolute_next = false;
  if (hop) {
    put_feed_word(w, &line, "hop feed of the job's short moves", g_job_settings.short_move_feed);
    w->marker = MARK_AFTER_HOP;
  }
  emit_ended(w, &line);
}

void write_rapid(Walk* w, const PathOp& op) {
  const int64_t tx = to_units(*w, op.values[0]), ty = to_units(*w, op.values[1]);
  set_current_point(w, op.values[0], op.values[1]);
  // On a curved surface a rapid whose point lies higher than the tool first rises to it.
  if (w->curved && w->z_known && op.values[2] < NO_Z_LIMIT && to_units(*w, op.values[2]) > w->z)
    write_rapid_z(w, op.values[2]);
  if (tx == w->x && ty == w->y) return;
  if (w->velkor) {
    w->x = tx;
    w->y = ty;
    if (w->lathe_side || w->curved)
      emit_velkor_3d_move(w, op.values[0], op.values[1], from_units(*w, w->z));
    else
      emit_velkor_move(w, false, op.values[0], op.values[1]);
    return;
  }
  NcLine line;
  if (w->marker == MARK_AFTER_HOP) {
    line = g_post_formats.feed_word;
    w->marker = MARK_POSITIONED;
  } else {
    line = g_post_formats.rapid_word;
  }
  put_xy_words(w, &line, tx, ty, false);
  emit_ended(w, &line);
}

void write_feed_move(Walk* w, char opcode, double x, double y, double z) {
  if (w->velkor) {
    write_velkor_feed(w, opcode, x, y, z);
    return;
  }
  const int64_t tx = to_units(*w, x), ty = to_units(*w, y), tz = z_units_at(*w, z, x, y);
  const double from_x = w->px, from_y = w->py;
  set_current_point(w, x, y);
  const bool z_changes = !w->z_known || tz != w->z;
  if (tx == w->x && ty == w->y && !z_changes) return;
  NcLine& line = w->move_line;
  line.clear();
  line.add(g_post_formats.feed_word);
  const double travel = put_xy_words(w, &line, tx, ty, false);
  if (z_changes) {
    const bool absolute = w->mode == PP_COORDS_ABSOLUTE || !w->z_known;
    put_word(w, &line, g_post_formats.z_letter, absolute ? tz : tz - w->z);
    w->z = tz;
    w->z_known = true;
  }
  const uint8_t controller = g_job_settings.controller;
  if (travel > 0.0 && w->rotary_feeds && controller >= 1 && controller <= 3) {
    // A 4th-axis control reads the feed of a turning move in degrees per minute.
    const double length = std::hypot(x - from_x, y - from_y);
    const double minutes = w->feed > 0.0 ? length / w->feed : 0.0;
    const double degrees = minutes > 0.0 ? travel / minutes : 0.0;
    const double feed = degrees > 0.0 ? degrees : w->feed;
    put_feed_word(w, &line, "feed of a turning move (degrees per minute)", feed);
    w->marker = MARK_FEED_DUE;
  } else {
    put_due_feed(w, &line);
  }
  emit_ended(w, &line);
}

// The centre an arc is written about, in output units from its written start. It stays where the
// path put it, on the written digits nearest: moved so that it lies as far from the written start
// as from the written end, it would carry the rounding of both ends across the chord, by the
// rounding over the arc's turn, hundredths of a millimetre on the short arcs that round a ring's
// corners. But the three roundings together can part the two radii a control reads by more than a
// digit (an end rounded outwards, the other inwards): then the centre goes to the point of the
// digits within a digit and a half of the path's centre, the nearest of those that hold both
// radii within a digit of each other. Where none does (a short arc, an arc of nearly a whole
// turn, a path whose own centre is off), it stays on the nearest.
struct CentreUnits {
  int64_t i = 0, j = 0;
};
CentreUnits written_arc_centre(const Walk& w, double i, double j, int64_t ex, int64_t ey) {
  const CentreUnits nearest{to_units(w, i), to_units(w, j)};
  const double end_i = static_cast<double>(ex - w.x), end_j = static_cast<double>(ey - w.y);
  const auto radii_apart = [&](const CentreUnits& c) {
    const double ci = static_cast<double>(c.i), cj = static_cast<double>(c.j);
    return std::fabs(std::hypot(ci, cj) - std::hypot(ci - end_i, cj - end_j));
  };
  // In output units: the radii's agreement a control is given, and how far the centre may go.
  constexpr double RADII_APART_MOST = 1.0;
  constexpr double CENTRE_MOVE_MOST = 1.5;
  constexpr int64_t AROUND = 2;  // the nearest stands within half a digit of it on each axis
  if (radii_apart(nearest) <= RADII_APART_MOST) return nearest;
  const double path_i = i * w.scale, path_j = j * w.scale;
  CentreUnits chosen = nearest;
  double chosen_off = 2.0 * CENTRE_MOVE_MOST;
  for (int64_t di = -AROUND; di <= AROUND; ++di) {
    for (int64_t dj = -AROUND; dj <= AROUND; ++dj) {
      const CentreUnits c{nearest.i + di, nearest.j + dj};
      const double off = std::hypot(static_cast<double>(c.i) - path_i, static_cast<double>(c.j) - path_j);
      if (off > CENTRE_MOVE_MOST || off >= chosen_off || radii_apart(c) > RADII_APART_MOST) continue;
      chosen = c;
      chosen_off = off;
    }
  }
  return chosen;
}

// The arc's end point, I and J about the centre written_arc_centre gives.
void write_arc(Walk* w, char digit, const PathOp& op) {
  const int64_t ex = to_units(*w, op.values[0]), ey = to_units(*w, op.values[1]);
  if (w->velkor) {
    // Engraver output has no arcs; one that arrives is cut straight to its end.
    write_feed_move(w, PATH_OP_FEED, op.values[0], op.values[1], from_units(*w, w->z));
    return;
  }
  DoubleArcRecord arc;
  arc.point = PointD{from_units(*w, w->x), from_units(*w, w->y)};
  arc.next_point = PointD{from_units(*w, ex), from_units(*w, ey)};
  // The centre lies where the path put it, from the start point as it was made: from the start
  // as it is written it would carry that point's rounding with it, and a ring round an island
  // would run closer to the island by as much.
  arc.centre = PointD{w->px + op.values[2], w->py + op.values[3]};
  arc.radius = std::hypot(op.values[2], op.values[3]);
  const double i = arc.centre.x - arc.point.x, j = arc.centre.y - arc.point.y;
  const double radius = std::hypot(i, j);
  const double chord = std::hypot(arc.next_point.x - arc.point.x, arc.next_point.y - arc.point.y);
  double start = 0.0, end = 0.0;
  arc_from_centre_offset(arc.next_point.x - arc.point.x, arc.next_point.y - arc.point.y, i, j,
                         &start, &end);
  double sweep = digit == '3' ? end - start : start - end;
  if (sweep <= 0.0) sweep += 2.0 * pi;
  const bool wide = sweep > WIDE_SWEEP_MIN && sweep < WIDE_SWEEP_MAX;
  if (radius < g_post_formats.small_arc_radius ||
      (chord < g_post_formats.min_arc_chord && !wide)) {
    write_feed_move(w, PATH_OP_FEED, arc.next_point.x, arc.next_point.y, from_units(*w, w->z));
    return;
  }
  NcLine& line = w->move_line;
  start_arc_line(&line, digit == PATH_OP_ARC_CW);
  const CentreUnits centre = written_arc_centre(*w, i, j, ex, ey);
  const int64_t sx = w->x, sy = w->y;
  put_xy_words(w, &line, ex, ey, true);
  if (w->def->arc_centre_mode == PP_ARC_CENTRES_ABSOLUTE) {
    put_word(w, &line, NcAddress::I, sx + centre.i);
    put_word(w, &line, NcAddress::J, sy + centre.j);
  } else {
    put_word(w, &line, NcAddress::I, centre.i);
    put_word(w, &line, NcAddress::J, centre.j);
  }
  set_current_point(w, op.values[0], op.values[1]);
  put_due_feed(w, &line);
  emit_ended(w, &line);
}

void write_circle(Walk* w, const PathOp& op) {
  const double i = op.values[2], j = op.values[3];
  if (std::hypot(i, j) < g_post_formats.small_arc_radius) return;
  if (w->velkor) {
    write_feed_move(w, PATH_OP_FEED, op.values[0], op.values[1], from_units(*w, w->z));
    return;
  }
  NcLine& line = w->move_line;
  start_arc_line(&line, op.param == '2');
  const int64_t sx = w->x, sy = w->y;
  put_xy_words(w, &line, to_units(*w, op.values[0]), to_units(*w, op.values[1]), true);
  if (w->def->arc_centre_mode == PP_ARC_CENTRES_ABSOLUTE) {
    put_word(w, &line, NcAddress::I, sx + to_units(*w, i));
    put_word(w, &line, NcAddress::J, sy + to_units(*w, j));
  } else {
    put_word(w, &line, NcAddress::I, to_units(*w, i));
    put_word(w, &line, NcAddress::J, to_units(*w, j));
  }
  set_current_point(w, op.values[0], op.values[1]);
  put_due_feed(w, &line);
  emit_ended(w, &line);
}

// One canned drilling cycle: "G8" and the cycle digit, the hole, the peck step of a peck drill,
// the retract plane and the cycle's feed. The tool ends on the retract plane.
void write_drill_cycle(Walk* w, const PathOp& op) {
  if (w->velkor) {
    velkor_drill(w, op);
    return;
  }
  const double* v = op.values;  // X, Y, cut Z, retract Z, peck, feed, surface Z
  NcLine line;
  switch (op.param) {
    case '1': line = NcCode("G81"); break;
    case '3': line = NcCode("G83"); break;
    case '4': line = NcCode("G84"); break;
    default:
      fail_walk(w, "The path code holds a drilling cycle no program has; the NC program is incomplete.");
      return;
  }
  const int64_t tx = to_units(*w, v[0]), ty = to_units(*w, v[1]);
  const int64_t tz = z_units_at(*w, v[2], v[0], v[1]);
  const int64_t base_z = w->z_known ? w->z : to_units(*w, v[3]);
  put_xy_words(w, &line, tx, ty, true);
  put_word(w, &line, g_post_formats.z_letter, w->absolute ? tz : tz - base_z);
  // The peck as the Q word writes it: a step the format writes as 0 never goes deeper.
  if (op.param == '3' && walk_value_writable(w, "peck distance", v[4], NC_VALUE_PECK))
    put_word(w, &line, NcAddress::Q, to_units(*w, v[4]));
  const int64_t retract = z_units_at(*w, v[3], v[0], v[1]);
  put_word(w, &line, NcAddress::R, w->absolute ? retract : 0);
  put_feed_word(w, &line, "feed", v[5]);
  emit_ended(w, &line);
  w->canned = true;
  w->z = retract;
  w->z_known = true;
  set_current_point(w, v[0], v[1]);
  // The cycle's feed stays in force on the control: the next feed move says its own again.
  if (v[5] != w->feed) w->marker = MARK_FEED_DUE;
}

// One opcode; false when the walk does not handle it.
bool walk_op(Walk* w, const PathReader& reader, const PathOp& op) {
  const double* v = op.values;
  switch (op.code) {
    case PATH_OP_LINE: write_text_line(w, op); return true;
    case PATH_OP_COMMENT: write_comment(w, op.text); return true;
    case PATH_OP_SPEEDS: take_speeds(w, op); return true;
    case PATH_OP_START: write_start(w, reader, op); return true;
    case PATH_OP_POSITION: write_absolute_position(w, op); return true;
    case PATH_OP_DESCEND: write_descend(w, v[0]); return true;
    case PATH_OP_RAPID_Z:
      if (w->curved) write_plunge(w, v[0]);
      else write_rapid_z(w, v[0]);
      return true;
    case PATH_OP_PLUNGE: write_plunge(w, v[0]); return true;
    case PATH_OP_CIRCLE_POINT: write_plunge(w, v[2]); return true;
    case PATH_OP_RETRACT: write_retract(w, reader, v[0]); return true;
    case PATH_OP_RAPID: write_rapid(w, op); return true;
    case PATH_OP_FEED:
    case PATH_OP_FEED_3D: write_feed_move(w, op.code, v[0], v[1], v[2]); return true;
    case PATH_OP_ARC_CW:
    case PATH_OP_ARC_CCW:
      if (w->curved) return false;
      write_arc(w, op.code, op);
      return true;
    case PATH_OP_CIRCLE:
      if (w->curved) return false;
      write_circle(w, op);
      return true;
    case PATH_OP_DRILL: write_drill_cycle(w, op); return true;
    case PATH_OP_CONTOUR_START:
    case PATH_OP_CONTOUR_END:
    case PATH_OP_TOOL:
    case PATH_OP_TOOL_FINISHING:
    case PATH_OP_TOOL_ROUGHING: return true;
    case PATH_OP_SECOND_HEAD: g_post_formats.z_letter = NcAddress::W; return true;
    case PATH_OP_FIRST_HEAD: g_post_formats.z_letter = NcAddress::Z; return true;
    default: return false;
  }
}

void start_walk(Walk* w) {
  const JobSettings& job = g_job_settings;
  w->def = g_post_formats.def;
  w->velkor = w->def->output_kind == PP_OUTPUT_VELKOR;
  w->mode = w->def->coordinate_mode == PP_COORDS_MARKED_ABSOLUTE ? PP_COORDS_ABSOLUTE
                                                                 : w->def->coordinate_mode;
  // Engraver commands carry absolute coordinates only, whatever the definition says.
  if (w->velkor) w->mode = PP_COORDS_ABSOLUTE;
  w->absolute = w->mode == PP_COORDS_ABSOLUTE;
  w->scale = std::pow(10.0, g_post_formats.coord_decimals);
  w->curved = job_surface_is_curved();
  w->rotary = job_surface_is_rotary() && !w->velkor;
  w->rotary_feeds = false;
  for (int code = SURFACE_CYLINDER_4TH_AXIS; code <= SURFACE_LATHE_BALL_SIDE; ++code)
    if (job_surface_is(code)) w->rotary_feeds = true;
  w->z_corrected = job_surface_is(SURFACE_CONE_4TH_AXIS) ||
                   job_surface_is(SURFACE_SPHERE_4TH_AXIS) ||
                   job_surface_is(SURFACE_LATHE_BALL_FRONT);
  w->lathe_side = job_surface_is(SURFACE_LATHE_SIDE) && w->velkor;
  w->swap_xz = job_surface_is(SURFACE_LATHE_BALL_SIDE) && !w->velkor;
  w->rotary_letter = NcAddress::rotary(job.rotary_axis_letter);
  w->x_wrapped = job.surface_side == 0;
  if (!w->absolute) {
    // Increments start from the upper-left corner of the drawing's extents.
    w->x = to_units(*w, g_nc_extents.min.x);
    w->y = to_units(*w, g_nc_extents.max.y);
    set_current_point(w, g_nc_extents.min.x, g_nc_extents.max.y);
  }
}

std::string describe_stop(PathReadResult result, const PathReader& reader, char code) {
  char text[240];
  if (result == PATH_READ_OP && (code == PATH_OP_ARC_CW || code == PATH_OP_ARC_CCW ||
                                 code == PATH_OP_CIRCLE))
    std::snprintf(text, sizeof text,
                  "An arc (path code '%c', byte %d) can not be cut on a curved work surface; the "
                  "NC program is incomplete.",
                  code, reader.op_at);
  else if (result == PATH_READ_OP)
    std::snprintf(text, sizeof text,
                  "The post processor does not handle path code '%c' (byte %d); the NC program "
                  "is incomplete.",
                  code, reader.op_at);
  else if (result == PATH_READ_UNKNOWN)
    std::snprintf(text, sizeof text,
                  "The post processor met byte %d (code %d) that is no path code; the NC program "
                  "is incomplete.",
                  reader.op_at, static_cast<int>(g_path_code.ops[reader.op_at]));
  else
    std::snprintf(text, sizeof text,
                  "The path code ends inside an opcode (byte %d); the NC program is incomplete.",
                  reader.op_at);
  return text;
}

// The highest height the program rapids at: a curved surface lies below it everywhere the
// program goes.
float highest_rapid_z() {
  float highest = -static_cast<float>(NO_Z_LIMIT);
  PathReader reader;
  PathOp op;
  while (path_read_op(&reader, &op) == PATH_READ_OP) {
    if (op.code != PATH_OP_DESCEND && op.code != PATH_OP_RETRACT) continue;
    if (op.values[0] < NO_Z_LIMIT) highest = std::max(highest, static_cast<float>(op.values[0]));
  }
  return highest;
}

int walk_path() {
  Walk w;
  start_walk(&w);
  if (w.velkor) {
    const std::string refusal = engraver_tools_refusal();
    if (!refusal.empty()) {
      g_post_run.failure = refusal;
      return POST_FAILED;
    }
  }
  if (w.curved) w.highest_rapid_z = highest_rapid_z();
  PathReader reader;
  PathOp op;
  PathReadResult result;
  while ((result = path_read_op(&reader, &op)) == PATH_READ_OP) {
    w.op_at = op.at;
    if (op.code != PATH_OP_DRILL && w.canned) {
      emit(&w, NcCode("G80\n"));
      w.canned = false;
    }
    if (!walk_op(&w, reader, op)) {
      reader.op_at = op.at;
      g_post_run.failure = describe_stop(PATH_READ_OP, reader, op.code);
      return POST_FAILED;
    }
    if (w.failed || g_post_run.value_overflow) return POST_FAILED;
  }
  if (result != PATH_READ_END) {
    g_post_run.failure = describe_stop(result, reader, 0);
    return POST_FAILED;
  }
  if (w.canned) emit(&w, NcCode("G80\n"));
  // The program never ends with the cutter in the work.
  if (w.pen.down) emit(&w, VELKOR_LIFT_LINE);
  return w.failed || g_post_run.value_overflow ? POST_FAILED : POST_DONE;
}

}  // namespace

void build_coord_formats(const PostProcessorDef& def) {
  PostWordFormats& f = g_post_formats;
  const bool inch = g_job_settings.units == JOB_UNITS_INCH;
  f.def = &def;
  f.coord_decimals = inch ? 4 : 3;
  f.definition_feed_decimals = def.feed_decimals > 2 ? 2 : def.feed_decimals;
  // The value gate judges the run's values as this format writes them.
  set_nc_written_form(inch, f.definition_feed_decimals, def.output_kind == PP_OUTPUT_VELKOR);
  f.feed_decimals = f.definition_feed_decimals;
  f.z_letter = NcAddress::Z;
  const bool one_digit = def.one_digit_g != 0;
  f.one_digit_g = one_digit;
  f.rapid_word = one_digit ? NcCode("G0") : NcCode("G00");
  f.feed_word = one_digit ? NcCode("G1") : NcCode("G01");
  f.comment_style = def.comment_style;
  // The same lengths on the table in either unit: a thousandth and 0.0004 of an inch.
  const double per_inch = inch ? 1.0 : MILLIMETRES_PER_INCH;
  f.min_arc_chord = 0.001 * per_inch;
  f.small_arc_radius = 0.0004 * per_inch;
  g_pen_move.arcs_as_lines = def.output_kind == PP_OUTPUT_VELKOR ? 1 : 0;
}

int post_process() {
  g_post_run.failure.clear();
  g_post_run.lines_written = 0;
  g_post_run.value_overflow = false;
  g_post_run.failed_op_at = -1;
  if (g_post_formats.def == nullptr) {
    g_post_run.failure = "No post processor was set up for this run.";
    return POST_FAILED;
  }
  g_surface_run.failure.clear();
  if (job_surface_is_curved() && !surface_pre_pass()) {
    if (g_proof.run_level != 0) proof_delete_file();
    return POST_FAILED;
  }
  if (g_proof.run_level != 0) return post_proof_walk();
  return walk_path();
}

void reset_post_gm() {
  g_post_formats = PostWordFormats{};
  g_post_run = PostRunState{};
}
