/*
 * Turns one number typed into a staircase form into a consistent parameter block, or refuses it.
 * The entry functions work on a copy of the block, pass it through a switch over the form's rows
 * and copy it back on success, so a refused entry changes nothing. In the stair form total rise,
 * rise, going, pitch and tread count depend on each other, and two sets of marks kept in the block
 * decide which gives way. Solving comes before the marks are updated, because the solver asks what
 * was entered earlier. The closing functions only read the block, to judge whether it is
 * acceptable and to word the stringer's shift.
 */
#include "print/stairs_solver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "geometry/float2d.h"

using std::numbers::pi;

namespace {

// Floor-to-floor limits of the stair form, by unit.
constexpr double TOTAL_LEAST_MM = 10, TOTAL_MOST_MM = 9000;
// The solver compares the total rise with these before storing it, inclusive at both ends: 9000 mm
// passes, 9001 mm is refused.
constexpr double TOTAL_LEAST_IN = 3, TOTAL_MOST_IN = 360;
// More risers than this from one total rise is a typing error, not a staircase.
constexpr double MOST_RISERS = 800;
// Serves as the least tread, nosing, rise, going and table margin in either unit, and also as the
// least pitch, there in radians: 0.05 degrees is about 0.00087 and is refused.
constexpr double LEAST_LENGTH = 0.001;
constexpr double MOST_DROP = 9000;
// Compared with the number as typed, in degrees; the block stores the slant in radians.
constexpr double MOST_SLANT_DEGREES = 15;
// The housing's corner radius stays below half the tread so the two arcs never meet.
constexpr double RADIUS_PER_TREAD = 0.49999;
// Floor for the corner radius. It is applied after the cap from the tread, so a block without a
// tread thickness still gets this radius and not zero.
constexpr double LEAST_RADIUS = 0.0002;
// Keeps the housing behind the riser line longer than the corner radius.
constexpr double BACK_BEYOND_RADIUS = 0.0001;
constexpr double LEAST_STRINGER_LENGTH = 0.1;
constexpr double LEAST_CUT_LENGTH = 0.01;

// The unit bit lies outside the kind mask, so it can be tested without separating the kind first.
bool is_metric(const StairsParams& p) { return (p.kind_word & STAIRS_METRIC) != 0; }

// The solver's view of the marks as they were when the entry came in.
struct Marks {
  const uint8_t* last;
  const uint8_t* before;
  // True for a row that was the latest entry before the one now being solved.
  bool last_is(int row) const { return last[row] != 0; }
  bool before_is(int row) const { return before[row] != 0; }
};

// Both marks must go: a row left in the earlier set would still count as given by the user and
// steer later solves.
void clear_row_marks(StairsParams* p, int row) {
  p->last_marks[row] = 0;
  p->earlier_marks[row] = 0;
}

// The entered row becomes the latest entry; the solver's rows entered so far become earlier ones.
void mark_entry(StairsParams* p, int row) {
  // These rows only set their own mark. They do not push the solver's latest entry into the
  // earlier set, so a rise typed before a corner radius is still the latest solver entry
  // afterwards.
  if (row == 8 || row > STAIR_ROW_LAST_SOLVED) {
    p->last_marks[row] = 1;
    return;
  }
  // Entering the rise and then the total leaves the total as latest and the rise as earlier.
  // Earlier marks accumulate here, so a row entered twice can carry both marks.
  for (int r = 0; r <= STAIR_ROW_LAST_SOLVED; ++r) {
    p->earlier_marks[r] = static_cast<uint8_t>(p->earlier_marks[r] | p->last_marks[r]);
    p->last_marks[r] = 0;
  }
  p->last_marks[row] = 1;
}

void set_float(float* field, double value) { *field = static_cast<float>(value); }

// RUN or ANG after the rise changed: the one the user gave stays, the other follows.
void follow_rise(StairsParams* p, const Marks& m) {
  // Copied to double so that the trigonometry runs in double and rounds once, when the result is
  // stored.
  const double rise = p->rise, run = p->run, ang = p->pitch_angle;
  // The latest entry outranks the earlier ones. When going and pitch are both only earlier entries
  // the going stays, and when neither is marked the pitch stays.
  const bool keep_run = m.last_is(STAIR_ROW_RUN) ||
                        (!m.last_is(STAIR_ROW_ANGLE) && m.before_is(STAIR_ROW_RUN));
  if (keep_run) {
    // Without a going there is no ratio to take, so the pitch keeps its old value. Rise 175 with
    // going 250 gives atan(0.7), about 35 degrees.
    if (run > 0) set_float(&p->pitch_angle, std::atan(rise / run));
  } else if (std::tan(ang) > 0) {
    set_float(&p->run, rise / std::tan(ang));
  }
}

// There is one riser more than there are treads, so the divisor is at least 1 even with a count of
// zero. A total of 2800 with 15 treads gives a rise of 175.
void rise_from_total(StairsParams* p, const Marks& m) {
  set_float(&p->rise, static_cast<double>(p->total_rise) / (p->tread_count + 1));
  follow_rise(p, m);
}

// The count of treads nearest the total rise at this rise, then the rise that fits it exactly.
// Nothing to do while there is no total rise; false for a count that makes no staircase.
bool count_from_total(StairsParams* p, const Marks& m) {
  const double total = p->total_rise, rise = p->rise;
  // Returning true lets a rise or tread be entered before any total rise is known.
  if (!(total > 0)) return true;
  if (!(rise > 0)) return false;
  const double risers = total / rise;
  // Must come before the cast below, since a quotient beyond the range of int32_t has no defined
  // conversion. The limit of 800 risers also keeps the count within STAIRS_MOST_TREADS.
  if (!(risers <= MOST_RISERS)) return false;
  // Rounds to the nearest riser count, then drops one to get treads. Total 2800 at rise 180 is
  // 15.56 risers, so 16 risers and 15 treads, and the rise becomes 175. Anything under 1.5 risers
  // leaves no tread and is refused.
  const int32_t n = static_cast<int32_t>(risers + 0.5) - 1;
  if (n <= 0) return false;
  p->tread_count = n;
  rise_from_total(p, m);
  return true;
}

// The count and rise stay and the total follows: 15 treads at 175 make 2800. The going is
// recomputed from the pitch held in the block, as rise times the cotangent of the pitch.
void total_from_count(StairsParams* p) {
  const double rise = p->rise;
  set_float(&p->total_rise, (p->tread_count + 1) * rise);
  set_float(&p->run, std::tan(pi / 2 - static_cast<double>(p->pitch_angle)) * rise);
}

// The pitch from the rise and going, and the total rise from the count.
void pitch_and_total(StairsParams* p) {
  // Divides by the going, so callers make sure that it is not zero.
  set_float(&p->pitch_angle, std::atan(static_cast<double>(p->rise) / p->run));
  set_float(&p->total_rise, (p->tread_count + 1) * static_cast<double>(p->rise));
}

// Asks for the most recent of rise and count, first among the latest entry and then among the
// earlier ones. A rise picks the nearest count and is then adjusted to fit; a count is kept and
// the rise follows. With neither marked, a rise already in the block is used, and with no rise the
// total is simply stored.
bool solve_total(StairsParams* p, const Marks& m) {
  if (m.last_is(STAIR_ROW_RISE)) return count_from_total(p, m);
  if (m.last_is(STAIR_ROW_COUNT)) return rise_from_total(p, m), true;
  if (m.before_is(STAIR_ROW_RISE)) return count_from_total(p, m);
  if (m.before_is(STAIR_ROW_COUNT)) return rise_from_total(p, m), true;
  if (p->rise > 0) return count_from_total(p, m);
  return true;
}

// The order of the tests is the rule of precedence. A total the user gave outranks a count, even a
// count entered later, so the count is recomputed to suit the new rise. Only without a given total
// does a given count stay and move the total.
bool solve_rise(StairsParams* p, const Marks& m) {
  const auto pitch_only = [p] {
    if (p->run != 0) set_float(&p->pitch_angle, std::atan(static_cast<double>(p->rise) / p->run));
  };
  if (m.last_is(STAIR_ROW_TOTAL)) return count_from_total(p, m);
  if (m.last_is(STAIR_ROW_COUNT)) {
    if (m.before_is(STAIR_ROW_TOTAL)) return count_from_total(p, m);
    total_from_count(p);
    return true;
  }
  if (m.before_is(STAIR_ROW_TOTAL)) return count_from_total(p, m);
  if (m.before_is(STAIR_ROW_COUNT)) return total_from_count(p), true;
  if (m.last_is(STAIR_ROW_RUN) && p->run != 0) return pitch_and_total(p), true;
  if (m.last_is(STAIR_ROW_ANGLE)) return pitch_only(), true;
  if (m.before_is(STAIR_ROW_RUN) && p->run != 0) return pitch_and_total(p), true;
  if (m.before_is(STAIR_ROW_ANGLE)) return pitch_only(), true;
  // No related row is marked here, so a count already in the block, such as a default, is kept and
  // the total follows it.
  if (p->tread_count > 0) return total_from_count(p), true;
  return count_from_total(p, m);
}

// The rows 0-9 entry of a value that is not zero; false when it breaks a rule or the solver finds
// no staircase in it.
bool solve_stair_row(StairsParams* p, int row, double value, const Marks& m) {
  switch (row) {
    case STAIR_ROW_TOTAL: {
      const bool metric = is_metric(*p);
      if (value < (metric ? TOTAL_LEAST_MM : TOTAL_LEAST_IN) ||
          value > (metric ? TOTAL_MOST_MM : TOTAL_MOST_IN))
        return false;
      set_float(&p->total_rise, value);
      return solve_total(p, m);
    }
    case STAIR_ROW_ANGLE: {
      // A pitch of a right angle or more has no going.
      const double ang = value * RADIANS_PER_DEGREE;
      // Tested in radians, after the conversion.
      if (ang < LEAST_LENGTH || ang >= pi / 2) return false;
      set_float(&p->pitch_angle, ang);
      if (p->rise != 0) set_float(&p->run, p->rise / std::tan(static_cast<double>(p->pitch_angle)));
      return true;
    }
    case STAIR_ROW_TREAD:
      if (value < LEAST_LENGTH) return false;
      set_float(&p->tread_thickness, value);
      // A thinner tread pulls the corner radius down with it: at 30 the most is 14.9997. A radius
      // already below the cap is left as it is.
      if (p->corner_radius > RADIUS_PER_TREAD * value)
        set_float(&p->corner_radius, RADIUS_PER_TREAD * value);
      // The rise and total did not change, but the count is fitted to them again. An entry that
      // yields no valid count is refused as a whole, tread included.
      return count_from_total(p, m);
    case STAIR_ROW_NOSING:
      if (value < LEAST_LENGTH) return false;
      set_float(&p->nosing, value);
      return true;
    case STAIR_ROW_RISE:
      if (value < LEAST_LENGTH) return false;
      set_float(&p->rise, value);
      return solve_rise(p, m);
    case STAIR_ROW_RUN:
      if (value < LEAST_LENGTH) return false;
      set_float(&p->run, value);
      // While there is no rise the going is only stored; the pitch is worked out when a rise
      // arrives.
      if (p->rise > 0) pitch_and_total(p);
      return true;
    case STAIR_ROW_COUNT: {
      if (value < 0 || value > STAIRS_MOST_TREADS) return false;
      // The cast drops a fraction, so 12.7 stores 12 treads.
      p->tread_count = static_cast<int32_t>(value);
      // A total typed just before the count stays fixed and the rise is divided anew. In the other
      // cases the rise stays and the total moves.
      if (m.last_is(STAIR_ROW_TOTAL))
        rise_from_total(p, m);
      else
        total_from_count(p);
      return true;
    }
    default:
      return false;
  }
}

// Rows 10 and beyond: rules of their own, no marks read.
bool apply_detail_row(StairsParams* p, int row, double value) {
  switch (row) {
    case STAIR_ROW_TOP:
      if (std::fabs(value) > p->rise) return false;
      // The sign typed does not matter: 20 and -20 both store -20, which keeps the offset from
      // going above zero.
      set_float(&p->top_offset, -std::fabs(value));
      total_from_count(p);
      return true;
    case STAIR_ROW_DROP:
      if (value > MOST_DROP) return false;
      set_float(&p->bottom_drop, value);
      total_from_count(p);
      return true;
    case STAIR_ROW_RADIUS: {
      // An unsuitable radius is moved into range instead of refused: 20 typed for a tread of 30
      // becomes 14.9997.
      double r = std::fmin(value, RADIUS_PER_TREAD * p->tread_thickness);
      r = std::fmax(r, LEAST_RADIUS);
      set_float(&p->corner_radius, r);
      return true;
    }
    case STAIR_ROW_BACK:
      // Raised to just beyond the corner radius when typed shorter, so this row depends on the
      // radius at the time of entry.
      set_float(&p->housing_back,
                std::fmax(value, static_cast<double>(p->corner_radius) + BACK_BEYOND_RADIUS));
      return true;
    case STAIR_ROW_SLANT:
      if (value > MOST_SLANT_DEGREES) return false;
      set_float(&p->riser_slant, value * RADIANS_PER_DEGREE);
      return true;
    case STAIR_ROW_RISER:
      if (value > p->rise) return false;
      set_float(&p->riser_thickness, value);
      return true;
    default:
      return false;
  }
}

// Zero (or Del) in a solver row: the value goes and with it the claim that the user gave it.
void clear_stair_value(StairsParams* p, int row) {
  // Only the named value becomes zero; the values once derived from it are not solved again.
  switch (row) {
    case STAIR_ROW_TOTAL: p->total_rise = 0; break;
    case STAIR_ROW_ANGLE: p->pitch_angle = 0; break;
    case STAIR_ROW_TREAD: p->tread_thickness = 0; break;
    case STAIR_ROW_NOSING: p->nosing = 0; break;
    case STAIR_ROW_RISE: p->rise = 0; break;
    case STAIR_ROW_RUN: p->run = 0; break;
    case STAIR_ROW_COUNT: p->tread_count = 0; break;
    default: break;
  }
  clear_row_marks(p, row);
}

// Guards the mark arrays: a row number outside this list never reaches the code that indexes them.
bool is_stair_row(int row) {
  switch (row) {
    case STAIR_ROW_TOTAL: case STAIR_ROW_ANGLE: case STAIR_ROW_TREAD: case STAIR_ROW_NOSING:
    case STAIR_ROW_RISE: case STAIR_ROW_RUN: case STAIR_ROW_COUNT: case STAIR_ROW_TOP:
    case STAIR_ROW_DROP: case STAIR_ROW_RADIUS: case STAIR_ROW_BACK: case STAIR_ROW_SLANT:
    case STAIR_ROW_RISER:
      return true;
    default:
      return false;
  }
}

// A yes/no or two-letter choice typed as 0 or 1.
bool choice(double value, uint8_t* field) {
  // The comparison is exact, so 0.5 is refused and not truncated to 0.
  if (value != 0 && value != 1) return false;
  *field = static_cast<uint8_t>(value);
  return true;
}

bool at_least(double value, double least, float* field) {
  // Written as a negated comparison so that a NaN would be refused too. The field is written only
  // when the value passes.
  if (!(value >= least)) return false;
  set_float(field, value);
  return true;
}

// The board's thickness and the outline's finishing depth are one number held in two fields, so
// both forms set them through here.
void set_outline_depth(StairsParams* p, double thickness) {
  set_float(&p->board_thickness, thickness);
  set_float(&p->outline_cam.finishing.cut_depth, thickness);
}

bool apply_stringer_row(StairsParams* p, int row, double value) {
  switch (row) {
    case STRINGER_ROW_MARGIN:
      if (!at_least(value, LEAST_STRINGER_LENGTH, &p->housing_margin)) return false;
      update_riser_margin(p);
      return true;
    case STRINGER_ROW_RISER_MARGIN:
      // The margin below the housings is what is left of it once the housing is behind.
      if (value < LEAST_STRINGER_LENGTH || value - p->housing_back < LEAST_STRINGER_LENGTH)
        return false;
      set_float(&p->riser_margin, value);
      set_float(&p->housing_margin, value - p->housing_back);
      return true;
    case STRINGER_ROW_THICKNESS:
      if (value < LEAST_STRINGER_LENGTH) return false;
      set_outline_depth(p, value);
      return true;
    case STRINGER_ROW_WIDTH:
      // Zero hands the width back to the computation from the outline. The mark goes with it,
      // because that mark is the record of a width the user entered.
      if (value == 0) {
        p->board_width = 0;
        p->last_marks[STAIRS_WIDTH_MARK_ROW] = 0;
        return true;
      }
      if (!at_least(value, LEAST_STRINGER_LENGTH, &p->board_width)) return false;
      p->last_marks[STAIRS_WIDTH_MARK_ROW] = 1;
      return true;
    case STRINGER_ROW_SIDE:
      return choice(value, &p->side);
    case STRINGER_ROW_TOP_EXTRA:
      set_float(&p->top_extra_height, value);
      return true;
    case STRINGER_ROW_FIRST_GOING:
      return at_least(value, LEAST_STRINGER_LENGTH, &p->first_going);
    case STRINGER_ROW_LAST_GOING:
      return at_least(value, LEAST_STRINGER_LENGTH, &p->last_going);
    case STRINGER_ROW_CORNER:
      set_float(&p->entered_corner_height, value);
      return true;
    default:
      return false;
  }
}

bool apply_table_row(StairsParams* p, int row, double value) {
  switch (row) {
    case TABLE_ROW_RAILS: return at_least(value, p->run, &p->rail_distance);
    // The limits come from the current going: at 250 the table must offer 250 across the rails and
    // 750 along them. A later change of the going does not test these fields again.
    case TABLE_ROW_LENGTH: return at_least(value, 3.0 * p->run, &p->table_length);
    case TABLE_ROW_MARGIN_ALONG: return at_least(value, LEAST_LENGTH, &p->margin_along);
    case TABLE_ROW_MARGIN_ACROSS: return at_least(value, LEAST_LENGTH, &p->margin_across);
    case TABLE_ROW_MARKERS: return choice(value, &p->marker_choice);
    case TABLE_ROW_AXIS: return choice(value, &p->table_axis);
    default: return false;
  }
}

// These rows read and set no marks, so an entry does not make the rise, going or count give way to
// one another.
bool apply_cut_stringer_row(StairsParams* p, int row, double value) {
  switch (row) {
    case CUT_ROW_RISE: return at_least(value, LEAST_STRINGER_LENGTH, &p->rise);
    case CUT_ROW_RUN: return at_least(value, LEAST_STRINGER_LENGTH, &p->run);
    case CUT_ROW_TREAD: return at_least(value, LEAST_CUT_LENGTH, &p->tread_thickness);
    case CUT_ROW_COUNT:
      if (value < 0 || value > STAIRS_MOST_TREADS) return false;
      p->tread_count = static_cast<int32_t>(value);
      return true;
    case CUT_ROW_DROP:
      if (value > MOST_DROP) return false;
      set_float(&p->bottom_drop, value);
      return true;
    case CUT_ROW_TOP_DROP: set_float(&p->cut_top_drop, value); return true;
    case CUT_ROW_BOTTOM_X: set_float(&p->cut_bottom_x, value); return true;
    case CUT_ROW_BOARD_BELOW: return at_least(value, LEAST_CUT_LENGTH, &p->cut_board_below);
    case CUT_ROW_THICKNESS:
      if (value < LEAST_CUT_LENGTH) return false;
      set_outline_depth(p, value);
      return true;
    case CUT_ROW_STEP_LINE: return choice(value, &p->step_line_choice);
    case CUT_ROW_SAWTOOTH: set_float(&p->sawtooth_offset, value); return true;
    default: return false;
  }
}

// Every value a form stores must be one a float can hold; a refused solve leaves the block alone.
bool commit_if_finite(StairsParams* params, const StairsParams& work) {
  // A finite double can still become infinite when stored as a float, so the solved values are
  // tested after the narrowing.
  const float values[] = {work.total_rise, work.pitch_angle, work.rise, work.run};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  *params = work;
  return true;
}

}  // namespace

bool enter_stair_value(StairsParams* params, int row, double value) {
  if (!std::isfinite(value) || !is_stair_row(row)) return false;
  StairsParams work = *params;
  // A zero in a solver row bypasses the solver and its range tests, which would refuse it.
  if (value == 0 && row <= STAIR_ROW_LAST_SOLVED) {
    clear_stair_value(&work, row);
    *params = work;
    return true;
  }
  // Holds the marks as they stand before this entry is recorded, which is the view the solver
  // needs.
  uint8_t last[STAIRS_MARK_ROWS], before[STAIRS_MARK_ROWS];
  std::memcpy(last, work.last_marks, sizeof last);
  std::memcpy(before, work.earlier_marks, sizeof before);
  const Marks marks{last, before};
  const bool ok = row <= STAIR_ROW_LAST_SOLVED ? solve_stair_row(&work, row, value, marks)
                                               : apply_detail_row(&work, row, value);
  if (!ok) return false;
  // Only detail rows arrive here with a zero. The zero is stored, but the row no longer counts as
  // entered.
  if (value == 0)
    clear_row_marks(&work, row);
  else
    mark_entry(&work, row);
  return commit_if_finite(params, work);
}

bool enter_stringer_value(StairsParams* params, int row, double value) {
  if (!std::isfinite(value)) return false;
  StairsParams work = *params;
  if (!apply_stringer_row(&work, row, value)) return false;
  return commit_if_finite(params, work);
}

bool enter_table_value(StairsParams* params, int row, double value) {
  if (!std::isfinite(value)) return false;
  StairsParams work = *params;
  if (!apply_table_row(&work, row, value)) return false;
  return commit_if_finite(params, work);
}

bool enter_cut_stringer_value(StairsParams* params, int row, double value) {
  if (!std::isfinite(value)) return false;
  StairsParams work = *params;
  if (!apply_cut_stringer_row(&work, row, value)) return false;
  set_float(&work.total_rise, work.tread_count * static_cast<double>(work.run));
  return commit_if_finite(params, work);
}

// A row is derived when neither set of marks names it, which covers computed values and defaults
// alike. Row numbers outside the arrays are answered as derived without being looked up.
bool stairs_row_derived(const StairsParams& params, int row) {
  if (row < 0 || row >= static_cast<int>(STAIRS_MARK_ROWS)) return true;
  return params.last_marks[row] == 0 && params.earlier_marks[row] == 0;
}

// The numbers stay and only their origin is forgotten, including that of the board width, whose
// mark is in the same array.
void clear_stairs_marks(StairsParams* params) {
  std::memset(params->last_marks, 0, sizeof params->last_marks);
  std::memset(params->earlier_marks, 0, sizeof params->earlier_marks);
}

// Keeps the riser margin equal to the sum of its two parts: 40 below the housings and 25 behind
// the riser line give 65.
void update_riser_margin(StairsParams* params) {
  params->riser_margin = params->housing_margin + params->housing_back;
}

// Returns the text of the first problem found, or null when the block is acceptable. The order
// matters to the user: missing stair values are named before a missing stringer, and that before
// the choice of side.
const char* stairs_acceptance_problem(const StairsParams& p, uint32_t left_flags,
                                      uint32_t right_flags) {
  // This type is excused from having a tread thickness and a nosing; the other values must still
  // be nonzero.
  const bool cut_stringer = (p.kind_word & STAIRS_KIND_MASK) == STAIRS_KIND_SPECIAL &&
                            p.kind4_type == STAIRS_TYPE_CUT_STRINGER;
  if ((!cut_stringer && (p.tread_thickness == 0 || p.nosing == 0)) || p.total_rise == 0 ||
      p.rise == 0 || p.run == 0 || p.pitch_angle == 0 || p.tread_count == 0)
    return STAIRS_ZERO_VALUES_TEXT;
  if (p.board_thickness == 0 || p.board_length == 0 || p.board_width == 0)
    return STAIRS_NO_STRINGER_TEXT;
  // Both bits of the mask must be set in both flag words. With the two boxes hidden there is no
  // side to choose, and the test against the rails is skipped as well.
  const bool hidden = (left_flags & STAIRS_BOX_HIDDEN) == STAIRS_BOX_HIDDEN &&
                      (right_flags & STAIRS_BOX_HIDDEN) == STAIRS_BOX_HIDDEN;
  if (hidden) return nullptr;
  if ((left_flags & STAIRS_BOX_CHECKED) == 0 && (right_flags & STAIRS_BOX_CHECKED) == 0)
    return STAIRS_NO_SIDE_TEXT;
  // Room for two boards is required even when one side is checked: a width of 300 needs 600 across
  // the rails.
  if (2.0 * p.board_width > p.rail_distance) return STAIRS_RAILS_TOO_SHORT_TEXT;
  return nullptr;
}

std::string stringer_shift_note(const StairsParams& p, int32_t shift_count) {
  const bool special = (p.kind_word & STAIRS_KIND_MASK) == STAIRS_KIND_SPECIAL;
  if (special && (p.kind4_type == 3 || p.kind4_type == 5)) return "";
  if (shift_count == 0) return "";
  char text[96];
  if (special && p.kind4_type == STAIRS_TYPE_CUT_STRINGER) {
    // One step along the slope is the hypotenuse of rise and going. With 180 and 240 it is 300, so
    // a shift of two steps reads 600.00, while the other kinds state the number of treads.
    const double step = std::hypot(static_cast<double>(p.rise), static_cast<double>(p.run));
    std::snprintf(text, sizeof text, "Stringer needs to shift\nby \f%.2f\x13 %s", step * shift_count,
                  is_metric(p) ? "mm" : "inches");
  } else {
    std::snprintf(text, sizeof text, "Stringer needs to shift\nby \f%2d\x13 treads", shift_count);
  }
  return text;
}
