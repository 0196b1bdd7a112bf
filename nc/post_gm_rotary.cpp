/*
 * Turns X and Y targets into NC words for surfaces whose wrapped axis is a rotary one: that
 * coordinate becomes an angle word and the other stays a linear word. put_xy_words sends straight
 * moves here when the walk is rotary, and both put_rotary_xy_words and write_rotary_positioning
 * get their angle from rotary_word. The old position in w->x and w->y is read while the words are
 * made, so it moves to the target only afterwards.
 */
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

// The angle word of the point (tx, ty), reached by the increment d of the wrapped coordinate.
NcLine rotary_word(Walk* w, int64_t tx, int64_t ty, int64_t d_units) {
  const JobSettings& job = g_job_settings;
  const double x = from_units(*w, tx), y = from_units(*w, ty), d = from_units(*w, d_units);
  bool ok = true;
  double angle = rotary_degrees(x, y, w->x_wrapped ? x : y, &ok);
  // An increment is the difference of two whole angles, so w->x and w->y must still hold the point
  // being left.
  if (!w->absolute) {
    const double fx = from_units(*w, w->x), fy = from_units(*w, w->y);
    angle -= rotary_degrees(fx, fy, w->x_wrapped ? fx : fy, &ok);
  }
  if (!ok) fail_walk(w, g_surface_run.failure + " The NC program is incomplete.");
  const bool code_11_or_18 =
      job_surface_is(SURFACE_CYLINDER_4TH_AXIS) || job_surface_is(SURFACE_DIE_CUT_BLADES);
  // This controller takes the angle within one turn and reads the direction from the sign: -90
  // degrees reached by a negative d becomes 270, then -270.
  if (job.controller == 2 && w->absolute && (w->x_wrapped || code_11_or_18)) {
    angle = std::fmod(angle, 360.0);
    if (angle < 0.0) angle += 360.0;
    if (d < 0.0) angle = -angle;
  }
  if (w->x_wrapped && std::fabs(angle) < 0.001) angle = 0.0;
  if (job.surface_choice != 0) angle = -angle;
  // A refused angle has already failed the walk; 0 stands in so that the word is still made from a
  // writable value.
  if (!walk_value_writable(w, "rotary axis angle", angle, NC_VALUE_ANGLE)) angle = 0.0;
  NcLine word;
  word.add(NcGate::trimmed_word(w->rotary_letter, angle, 3));
  // M15 and M16 tell the direction of turn. With X wrapped and surface_choice 0 a positive d gives
  // M16 and a negative one M15; a nonzero surface_choice swaps them, and so does wrapping Y. A
  // zero d gives M16 in every case.
  if (job.controller == 3) {
    const NcCode m15 = "M15", m16 = "M16";
    if (w->x_wrapped)
      word.add(job.surface_choice != 0 ? (d > 0.0 ? m15 : m16) : (d >= 0.0 ? m16 : m15));
    else if (job_surface_is(SURFACE_CYLINDER_4TH_AXIS))
      word.add(job.surface_choice != 0 ? (d >= 0.0 ? m16 : m15) : (d > 0.0 ? m15 : m16));
  }
  return word;
}

// X and Y words where the wrapped axis turns: the angle word stands for it. Returns the rotary
// travel in degrees (0 when the angle word was not written).
double put_rotary_xy_words(Walk* w, NcLine* line, int64_t tx, int64_t ty, bool both) {
  const int64_t wrapped_to = w->x_wrapped ? tx : ty, wrapped_from = w->x_wrapped ? w->x : w->y;
  const int64_t along_to = w->x_wrapped ? ty : tx, along_from = w->x_wrapped ? w->y : w->x;
  const bool along_changes = along_to != along_from;
  const bool turns = both || wrapped_to != wrapped_from ||
                     (job_surface_is(SURFACE_CONE_4TH_AXIS) && along_changes);
  double travel = 0.0;
  NcLine angle;
  if (turns) {
    bool ok = true;
    const double fx = from_units(*w, w->x), fy = from_units(*w, w->y);
    const double tx_d = from_units(*w, tx), ty_d = from_units(*w, ty);
    // Travel comes from the unreduced angles, not from the written word: 350 to 370 degrees counts
    // as 20 even where the word says 10.
    travel = std::fabs(rotary_degrees(tx_d, ty_d, w->x_wrapped ? tx_d : ty_d, &ok) -
                       rotary_degrees(fx, fy, w->x_wrapped ? fx : fy, &ok));
    angle = rotary_word(w, tx, ty, wrapped_to - wrapped_from);
  }
  NcLine along;
  if (both || along_changes)
    put_word(w, &along, w->x_wrapped ? NcAddress::Y : NcAddress::X,
             w->absolute ? along_to : along_to - along_from);
  if (w->x_wrapped) line->add(angle).add(along);
  else line->add(along).add(angle);
  w->x = tx;
  w->y = ty;
  return turns ? travel : 0.0;
}

// On a rotary surface the tool goes over the unwrapped axis with the linear wrapped axis at 0,
// then the work turns to the point.
void write_rotary_positioning(Walk* w, int64_t tx, int64_t ty) {
  NcLine line = g_post_formats.rapid_word;
  if (w->x_wrapped) {
    put_word(w, &line, NcAddress::X, 0);
    put_word(w, &line, NcAddress::Y, ty);
  } else {
    put_word(w, &line, NcAddress::X, tx);
    put_word(w, &line, NcAddress::Y, 0);
  }
  emit_ended(w, &line);
  line = g_post_formats.rapid_word;
  // The increment is still measured from the old point, because the first line leaves w->x and
  // w->y alone.
  line.add(rotary_word(w, tx, ty, (w->x_wrapped ? tx - w->x : ty - w->y)));
  emit_ended(w, &line);
  w->x = tx;
  w->y = ty;
  w->absolute_next = false;
}

}  // namespace post_gm_internal
