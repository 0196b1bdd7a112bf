// The NC reader of the import, line by line: a G-code program (arc centres relative to the
// start point, or absolute with the absolute-centre option or G90.1) becomes one item record
// per cutting move, placed as the machine's interpreter places it when run alone. R-word arcs
// (a negative R: more than half a circle), whole circles (the end on the start) and arcs of
// several turns (P) are arcs; an arc whose end lies a little off its circle is taken as the
// interpreter takes it, one that lies too far off is named. Arcs in the XZ and YZ planes are
// drawn as their XY projection, the holes of canned cycles as points. Offsets the program sets
// (G10, G52, G92) move what follows as they move it on the machine; where only the machine
// knows the tool's position (G28, G30, G53, a value beyond what the drawing can hold), cuts
// from there are named, not drawn. Cuts under cutter compensation are drawn as programmed,
// and counted for the note: the machine runs them offset by a radius only it knows. A G-code
// the reader does not know is never taken for another: it is counted for the import's note,
// and the moves after it are followed but not drawn until a known motion code.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "import/import_nc.h"
#include "import/import_run.h"
#include "records/job_settings.h"
#include "import/nc_words.h"

using std::numbers::pi;

namespace {

// Coordinates beyond this are no coordinates (they would not fit the items' floats).
constexpr double NC_VALUE_LIMIT = 1e10;
constexpr char AXIS_LETTERS[NC_AXIS_COUNT] = {'X', 'Y', 'Z'};

// The interpreter's arc tolerances, in the program's unit. A radius below the first is no arc;
// an end whose distance from the centre differs from the start's by more than the second and
// by more than ARC_RELATIVE_TOLERANCE of the radius, or by more than ARC_LARGEST_END_ERROR
// times the second, is refused; an R word may fall short of half the chord by the first.
constexpr double ARC_RADIUS_TOLERANCE_INCH = 0.00005;
constexpr double ARC_RADIUS_TOLERANCE_MM = 0.00127;
constexpr double ARC_END_TOLERANCE_INCH = 0.002 * M_SQRT2;
constexpr double ARC_END_TOLERANCE_MM = 0.02 * M_SQRT2;
constexpr double ARC_RELATIVE_TOLERANCE = 0.001;
constexpr double ARC_LARGEST_END_ERROR = 100;

// G-codes by their number in tenths (G91.1 is 911).
constexpr long G_RAPID = 0, G_LINE = 10, G_CLOCKWISE = 20, G_COUNTER_CLOCKWISE = 30;
constexpr long G_DWELL = 40;
constexpr long G_SET_OFFSETS = 100;
constexpr long G_HOME = 280, G_SET_HOME = 281, G_SECOND_HOME = 300, G_SET_SECOND_HOME = 301;
constexpr long G_LOCAL_SHIFT = 520, G_MACHINE_FRAME = 530;
constexpr long G_FIRST_SYSTEM = 540, G_LAST_PLAIN_SYSTEM = 590;  // G54 .. G59, then G59.1-59.3
constexpr long G_CANCEL_CYCLE = 800, G_FIRST_CYCLE = 810, G_LAST_CYCLE = 890;
constexpr long G_ABSOLUTE = 900, G_INCREMENTAL = 910;
constexpr long G_ABSOLUTE_CENTRES = 901, G_INCREMENTAL_CENTRES = 911;
constexpr long G_SHIFT = 920, G_CLEAR_SHIFT = 921, G_SUSPEND_SHIFT = 922, G_RESTORE_SHIFT = 923;
constexpr long G_INCHES = 200, G_MILLIMETRES = 210;
// Codes that change nothing the drawing shows: length compensation, path and feed modes,
// spindle modes, the return plane of cycles.
constexpr long G_NOTHING_TO_DRAW[] = {430, 490, 541, 610, 611, 640, 930, 940, 950, 960, 970, 980, 990};
// Cutter compensation: the machine runs the cuts beside the programmed path by the tool's
// radius, which the drawing does not know; they are drawn as programmed, and said so.
constexpr long G_COMPENSATION_OFF = 400, G_COMPENSATION_LEFT = 410, G_COMPENSATION_RIGHT = 420;
// Codes whose axis words are no move: they are read by the code (offsets, homes, shifts).
constexpr long G_AXIS_CODES[] = {G_SET_OFFSETS, G_HOME, G_SECOND_HOME, G_LOCAL_SHIFT, G_SHIFT};

// Parameters the interpreter keeps: whether the shift of G92 is applied, the coordinate system
// in force, the position in the program's frame.
constexpr int P_SHIFT_ON = 5210, P_SYSTEM = 5220, P_POSITION = 5420;
// The position by name, as #5420 .. #5422 give it.
constexpr const char* POSITION_NAMES[NC_AXIS_COUNT] = {"_x", "_y", "_z"};

bool is_one_of(long code, const long* codes, size_t count) {
  for (size_t k = 0; k < count; ++k)
    if (codes[k] == code) return true;
  return false;
}

// The coordinate system of G54 .. G59 (1..6) and G59.1 .. G59.3 (7..9); 0 for none.
int coordinate_system_of(long tenths) {
  if (tenths >= G_FIRST_SYSTEM && tenths <= G_LAST_PLAIN_SYSTEM && tenths % 10 == 0)
    return static_cast<int>((tenths - G_FIRST_SYSTEM) / 10) + 1;
  if (tenths >= G_LAST_PLAIN_SYSTEM + 1 && tenths <= G_LAST_PLAIN_SYSTEM + 3)
    return static_cast<int>(tenths - G_LAST_PLAIN_SYSTEM) + 6;
  return 0;
}

// Takes one G-code (its number as written, "91.1") into the state.
void apply_g_code(ImportRun* run, NcReaderState* s, const std::string& number, long tenths) {
  if (tenths == G_RAPID || tenths == G_LINE || tenths == G_CLOCKWISE || tenths == G_COUNTER_CLOCKWISE)
    s->motion = static_cast<char>('0' + tenths / 10);
  else if (tenths >= G_FIRST_CYCLE && tenths <= G_LAST_CYCLE && tenths % 10 == 0) s->motion = NC_MOTION_DRILL;
  else if (tenths == G_CANCEL_CYCLE) s->motion = '0';
  else if (tenths == NC_PLANE_XY * 10 || tenths == NC_PLANE_XZ * 10 || tenths == NC_PLANE_YZ * 10)
    s->plane = static_cast<int>(tenths / 10);
  else if (tenths == G_COMPENSATION_OFF || tenths == G_COMPENSATION_LEFT || tenths == G_COMPENSATION_RIGHT)
    s->compensation = tenths != G_COMPENSATION_OFF;
  else if (tenths == G_ABSOLUTE) s->incremental = false;
  else if (tenths == G_INCREMENTAL) s->incremental = true;
  else if (tenths == G_ABSOLUTE_CENTRES) s->centres_absolute = 1;
  else if (tenths == G_INCREMENTAL_CENTRES) s->centres_absolute = 0;
  else if (tenths == G_INCHES || tenths == G_MILLIMETRES) {
    s->program_in_inches = tenths == G_INCHES;
    s->unit_scale = s->program_in_inches == run->job_in_millimetres ? (s->program_in_inches ? MILLIMETRES_PER_INCH : 1 / MILLIMETRES_PER_INCH) : 1.0;
  } else if (tenths == G_DWELL) s->moves_line = false;
  else if (is_one_of(tenths, G_AXIS_CODES, std::size(G_AXIS_CODES))) {
    s->moves_line = false;
    s->axis_code = tenths;
  } else if (tenths == G_MACHINE_FRAME) s->machine_frame = true;
  else if (tenths == G_SET_HOME || tenths == G_SET_SECOND_HOME) {
    const int which = tenths == G_SET_HOME ? 0 : 1;
    s->home_known[which] = s->known[NC_X] && s->known[NC_Y] && s->known[NC_Z];
    s->home[which][NC_X] = s->x;
    s->home[which][NC_Y] = s->y;
    s->home[which][NC_Z] = s->z;
  } else if (tenths == G_CLEAR_SHIFT) {
    for (int a = 0; a < NC_AXIS_COUNT; ++a) {
      s->shift[a] = 0;
      s->shift_known[a] = true;
    }
  } else if (tenths == G_SUSPEND_SHIFT) s->shift_applied = false;
  else if (tenths == G_RESTORE_SHIFT) s->shift_applied = true;
  else if (coordinate_system_of(tenths) != 0) s->coordinate_system = coordinate_system_of(tenths);
  else if (!is_one_of(tenths, G_NOTHING_TO_DRAW, std::size(G_NOTHING_TO_DRAW))) {
    note_left_out(run, NOTE_NC_UNKNOWN_CODE, "G" + number);
    s->motion = NC_MOTION_UNKNOWN;
  }
}

// The line's G words, in their order, taken into the state.
void take_g_words(ImportRun* run, const NcLineWords& words, NcReaderState* s) {
  for (const NcWord& w : words.words) {
    if (w.letter != 'G') continue;
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", w.value);
    const std::string number = text;
    // A number with more than tenths (G91.15) is no code the reader knows.
    const long tenths = w.value >= 0 && w.value < 100000 ? std::lround(w.value * 10) : -1;
    if (tenths < 0 || std::fabs(w.value * 10 - static_cast<double>(tenths)) > 1e-6) {
      note_left_out(run, NOTE_NC_UNKNOWN_CODE, "G" + number);
      s->motion = NC_MOTION_UNKNOWN;
      continue;
    }
    apply_g_code(run, s, number, tenths);
  }
}

// Where a program point of the axis lies in the drawing: the offsets in force.
double axis_offset(const NcReaderState& s, int axis) {
  return s.work_offsets[s.coordinate_system][axis] + (s.shift_applied ? s.shift[axis] : 0);
}

double& position(NcReaderState* s, int axis) { return axis == NC_X ? s->x : axis == NC_Y ? s->y : s->z; }
double& new_position(NcReaderState* s, int axis) {
  return axis == NC_X ? s->new_x : axis == NC_Y ? s->new_y : s->new_z;
}

}  // namespace

// The offsets and homes the machine keeps as parameters are in the machine's own unit, which
// the drawing does not know: only the position (in the program's unit, by number and by name)
// and the state of the frames are given.
void publish_system_parameters(NcReaderState* s) {
  std::unordered_map<int, double>& p = s->parameters.system;
  p.clear();
  p[P_SHIFT_ON] = s->shift_applied ? 1 : 0;
  p[P_SYSTEM] = s->coordinate_system;
  s->parameters.system_named.clear();
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!s->known[a] || !s->shift_known[a]) continue;
    p[P_POSITION + a] = (position(s, a) - axis_offset(*s, a)) / s->unit_scale;
    s->parameters.system_named[POSITION_NAMES[a]] = p[P_POSITION + a];
  }
}

namespace {

// The axis words of a line, in job units.
struct AxisWords {
  bool has[NC_AXIS_COUNT] = {};
  double value[NC_AXIS_COUNT] = {};
  bool any() const { return has[NC_X] || has[NC_Y] || has[NC_Z]; }
};

// The line's target: absolute words in the program's frame, incremental ones from the current
// point; an axis not named stays. A target is known where its start and offsets are.
void set_target(NcReaderState* s, const AxisWords& words) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    double& target = new_position(s, a);
    s->new_known[a] = s->known[a];
    target = position(s, a);
    if (!words.has[a]) continue;
    if (s->incremental) {
      target += words.value[a];
    } else {
      target = words.value[a] + axis_offset(*s, a);
      s->new_known[a] = s->shift_known[a];
    }
  }
}

void move_to_target(NcReaderState* s) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    position(s, a) = new_position(s, a);
    s->known[a] = s->new_known[a];
  }
}

// The axes named go where only the machine knows (all of them when none is named).
void lose_axes(NcReaderState* s, const AxisWords& words, const std::string& why) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a)
    if (words.has[a] || !words.any()) s->known[a] = false;
  s->unknown_why = why;
}

// G28, G30: a rapid to the point the words name, then home on the axes named (all when none
// is): where G28.1 or G30.1 set it, else where only the machine knows.
void go_home(NcReaderState* s, const AxisWords& words, int which, const char* code) {
  set_target(s, words);
  move_to_target(s);
  if (!s->home_known[which]) return lose_axes(s, words, std::string("where ") + code + " left the tool");
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (words.any() && !words.has[a]) continue;
    position(s, a) = s->home[which][a];
    s->known[a] = true;
  }
}

// G10 L2 (offsets given) and L20 (offsets that make the current point read as given) of the
// system P (0: the one in force). False with *why when the line cannot be followed.
bool set_work_offsets(NcReaderState* s, const NcLineWords& line, const AxisWords& words, std::string* why) {
  double l = 0, p = 0, r = 0;
  if (!nc_word_value(line, 'L', &l) || (l != 2 && l != 20)) return true;  // a tool table's entry
  if (nc_word_value(line, 'R', &r) && r != 0) {
    *why = "G10 turns the coordinate system, which the drawing does not follow";
    return false;
  }
  nc_word_value(line, 'P', &p);
  const int system = p == 0 ? s->coordinate_system : static_cast<int>(p);
  if (p != std::floor(p) || system < 1 || system > NC_COORDINATE_SYSTEMS) {
    *why = "G10 names no coordinate system of 1 to 9";
    return false;
  }
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!words.has[a]) continue;
    if (l == 2) {
      s->work_offsets[system][a] = words.value[a];
      continue;
    }
    if (!s->known[a] || !s->shift_known[a]) {
      *why = "G10 L20 sets offsets from " + s->unknown_why + ", which the drawing does not know";
      return false;
    }
    s->work_offsets[system][a] = position(s, a) - (s->shift_applied ? s->shift[a] : 0) - words.value[a];
  }
  return true;
}

// G92: the current point reads as the words give; G52: the shift is the words.
void set_shift(NcReaderState* s, const AxisWords& words, bool local) {
  s->shift_applied = true;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!words.has[a]) continue;
    if (local) {
      s->shift[a] = words.value[a];
      s->shift_known[a] = true;
    } else {
      s->shift[a] = position(s, a) - s->work_offsets[s->coordinate_system][a] - words.value[a];
      s->shift_known[a] = s->known[a];
    }
  }
}

// A line whose axis words are read by its code: none of them moves the tool but G28 and G30.
int read_axis_code_line(ImportRun* run, NcReaderState* s, const NcLineWords& line, const AxisWords& words) {
  std::string why;
  switch (s->axis_code) {
    case G_HOME: go_home(s, words, 0, "G28"); break;
    case G_SECOND_HOME: go_home(s, words, 1, "G30"); break;
    case G_LOCAL_SHIFT: set_shift(s, words, true); break;
    case G_SHIFT: set_shift(s, words, false); break;
    case G_SET_OFFSETS:
      if (!set_work_offsets(s, line, words, &why)) note_unread_line(run, s->line_number, why);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

void clean_nc_line(std::string* line) {
  bool in_comment = false;
  int brackets = 0;
  for (size_t k = 0; k < line->size(); ++k) {
    char& c = (*line)[k];
    if (!in_comment) {
      // Outside comments and expressions a ';', '*' or apostrophe ends the line; inside an
      // expression '*' multiplies.
      const bool ends = c == ';' || c == '\'' || (c == '*' && brackets == 0);
      if (ends) {
        line->resize(k);
        break;
      }
      if (c == '[') ++brackets;
      if (c == ']' && brackets > 0) --brackets;
    }
    if (c == '(') in_comment = true;
    const bool closing = c == ')';
    if (in_comment) c = ' ';
    if (closing) in_comment = false;
    if (c == ',') c = '.';
  }
}

int write_nc_segment(ImportRun* run, const NcReaderState& s) {
  LinkRecord links[3] = {};
  links[0].point = {static_cast<float>(s.x), static_cast<float>(s.y)};
  if (s.line_motion < '2') {
    if (s.new_x == s.x && s.new_y == s.y) return 0;
    links[1].point = {static_cast<float>(s.new_x), static_cast<float>(s.new_y)};
    links[0].code = LINK_RIGID_LINE;
    run->writer.layer = 0;
    return write_temp_item(&run->writer, links, ITEM_POLYLINE);
  }
  // An arc of more turns than one: its first whole turn, then the arc to its end. Further
  // turns pass over the same circle.
  const bool whole_turn_first = s.turns > 1 && (s.new_x != s.x || s.new_y != s.y);
  int n = 0;
  if (whole_turn_first) links[++n].point = links[0].point;
  links[n + 1].point = {static_cast<float>(s.new_x), static_cast<float>(s.new_y)};
  const float r = static_cast<float>(std::hypot(s.x - s.centre_x, s.y - s.centre_y));
  for (int k = 0; k <= n; ++k) {
    links[k].code = r;
    links[k].centre = {static_cast<float>(s.centre_x), static_cast<float>(s.centre_y)};
    if (s.line_motion == '2') links[k].link_flags |= LINK_CLOCKWISE;
    arc_angles_from_points(&links[k]);
  }
  run->writer.layer = 0;
  return write_temp_links(&run->writer, links, n + 1, ITEM_POLYLINE);
}

namespace {

// An arc's projection is given up beyond this many points: the tolerance is then not kept.
constexpr int NC_MAX_ARC_POINTS = 10000;
constexpr int NC_MAX_REPEATS = 10000;

double radius_tolerance(const NcReaderState& s) {
  return s.program_in_inches ? ARC_RADIUS_TOLERANCE_INCH : ARC_RADIUS_TOLERANCE_MM;
}

// Why the interpreter refuses an arc from (u0, v0) to (u1, v1) about (cu, cv), in job units;
// empty when it runs it. It runs an end a little off the circle as a spiral to it.
std::string arc_refusal(const NcReaderState& s, double u0, double v0, double u1, double v1, double cu, double cv) {
  const double r1 = std::hypot(u0 - cu, v0 - cv) / s.unit_scale, r2 = std::hypot(u1 - cu, v1 - cv) / s.unit_scale;
  if (r1 < radius_tolerance(s) || r2 < radius_tolerance(s)) return "an arc of no radius";
  const double error = std::fabs(r2 - r1);
  const double tolerance = s.program_in_inches ? ARC_END_TOLERANCE_INCH : ARC_END_TOLERANCE_MM;
  if (error > ARC_LARGEST_END_ERROR * tolerance || (error > tolerance && error > ARC_RELATIVE_TOLERANCE * std::max(r1, r2))) {
    char text[160];
    std::snprintf(text, sizeof text, "the arc's end lies %.4g off its circle of radius %.4g, too far for the machine",
                  error, r1);
    return text;
  }
  return "";
}

// The centre of an arc the interpreter runs from (u0, v0) to (u1, v1) about (cu, cv): where
// the ends lie a little off one circle, the nearest centre from which both lie on one, so that
// the arc keeps its ends and departs from the machine's spiral by a fraction of the error
// (where that fraction passes the tolerance, the spiral is drawn in points instead).
void centre_through_ends(double u0, double v0, double u1, double v1, double* cu, double* cv) {
  const double du = u1 - u0, dv = v1 - v0, chord = std::hypot(du, dv);
  if (chord < 1e-12) return;
  const double mu = (u0 + u1) / 2, mv = (v0 + v1) / 2;
  const double nu = -dv / chord, nv = du / chord;  // along the chord's bisector
  const double t = (*cu - mu) * nu + (*cv - mv) * nv;
  *cu = mu + t * nu;
  *cv = mv + t * nv;
}

// The centre of an R-word arc from (u0, v0) to (u1, v1) in its plane: on the right of the
// chord for a clockwise arc of positive R (up to half a circle), on the left for a negative R.
// An R short of half the chord by the interpreter's tolerance makes a half circle. Empty, or
// why the interpreter refuses it.
std::string centre_from_radius(const NcReaderState& s, double u0, double v0, double u1, double v1, double radius,
                               bool clockwise, double* cu, double* cv) {
  const double du = u1 - u0, dv = v1 - v0;
  const double chord = std::hypot(du, dv);
  const double r = std::fabs(radius);
  if (chord < 1e-12) return "an R-word arc that ends where it starts";
  if (r / s.unit_scale < radius_tolerance(s)) return "an arc of no radius";
  if ((chord / 2 - r) / s.unit_scale > radius_tolerance(s)) return "the arc's radius is too small to reach its end";
  const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
  double side = clockwise ? -1.0 : 1.0;  // left of the travel for a counter-clockwise arc
  if (radius < 0) side = -side;
  *cu = (u0 + u1) / 2 - side * h * dv / chord;
  *cv = (v0 + v1) / 2 + side * h * du / chord;
  return "";
}

// A point of the arc's plane: (u, v) the plane's axes in the order whose turn G2 and G3 name
// (X, Y for G17; Z, X for G18; Y, Z for G19), w the axis across it.
struct PlanePoint {
  double u, v, w;
};

PlanePoint to_plane(int plane, double x, double y, double z) {
  if (plane == NC_PLANE_XY) return {x, y, z};
  return plane == NC_PLANE_XZ ? PlanePoint{z, x, y} : PlanePoint{y, z, x};
}

void from_plane(int plane, const PlanePoint& p, double* x, double* y) {
  *x = plane == NC_PLANE_XY ? p.u : plane == NC_PLANE_XZ ? p.v : p.w;
  *y = plane == NC_PLANE_XY ? p.v : plane == NC_PLANE_XZ ? p.w : p.u;
}

// The path of an arc about (cu, cv) in its plane as the machine runs it: from the start, the
// angle it turns through, and the radius, which changes evenly with the angle where the end
// lies a little off the circle.
struct ArcPath {
  PlanePoint p0, p1;
  double cu, cv, r0, r1, a0, sweep;  // sweep signed: positive counter-clockwise

  ArcPath(const NcReaderState& s, double centre_u, double centre_v)
      : p0(to_plane(s.plane, s.x, s.y, s.z)), p1(to_plane(s.plane, s.new_x, s.new_y, s.new_z)), cu(centre_u),
        cv(centre_v) {
    r0 = std::hypot(p0.u - cu, p0.v - cv);
    r1 = std::hypot(p1.u - cu, p1.v - cv);
    a0 = std::atan2(p0.v - cv, p0.u - cu);
    const double a1 = std::atan2(p1.v - cv, p1.u - cu);
    double turn = s.line_motion == '3' ? a1 - a0 : a0 - a1;
    while (turn <= 1e-12) turn += 2 * pi;  // the end on the start: a whole circle
    if (turn > 2 * pi) turn -= 2 * pi;
    if (s.turns > 1) turn += 2 * pi;  // further turns pass over the same points
    sweep = s.line_motion == '3' ? turn : -turn;
  }
  // The point at the fraction t of the path.
  PlanePoint at(double t) const {
    const double a = a0 + sweep * t, r = r0 + (r1 - r0) * t;
    return {cu + r * std::cos(a), cv + r * std::sin(a), p0.w + (p1.w - p0.w) * t};
  }
};

// An arc drawn as what the tool passes over in XY, in points within the tolerance of the
// machine's path: the projection of an arc of the XZ or YZ plane (a line where the arc stands
// upright over it), or an arc of the XY plane whose end lies off its circle by enough that no
// arc keeps to the machine's spiral.
int write_arc_points(ImportRun* run, const NcReaderState& s, double cu, double cv) {
  const ArcPath path(s, cu, cv);
  const double r = std::max(path.r0, path.r1);
  const double step = run->tolerance < r ? 2 * std::acos(1 - run->tolerance / r) : pi / 2;
  const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(path.sweep) / step), 1.0, double(NC_MAX_ARC_POINTS)));
  std::vector<float> xs, ys;
  for (int k = 0; k <= n; ++k) {
    double x, y;
    from_plane(s.plane, path.at(static_cast<double>(k) / n), &x, &y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!xs.empty() && xs.back() == fx && ys.back() == fy) continue;
    xs.push_back(fx);
    ys.push_back(fy);
  }
  run->writer.layer = 0;
  return write_temp_polyline(&run->writer, xs.data(), ys.data(), static_cast<int>(xs.size()));
}

// How far the machine's path about (cu, cv) strays from the circle about (u, v) through its
// start: what an arc item through both ends departs from it.
double departure_from_circle(const NcReaderState& s, double cu, double cv, double u, double v) {
  const ArcPath path(s, cu, cv);
  const double radius = std::hypot(path.p0.u - u, path.p0.v - v);
  double largest = 0;
  constexpr int SAMPLES = 32;
  for (int k = 1; k < SAMPLES; ++k) {
    const PlanePoint p = path.at(static_cast<double>(k) / SAMPLES);
    largest = std::max(largest, std::fabs(std::hypot(p.u - u, p.v - v) - radius));
  }
  return largest;
}

int write_nc_point(ImportRun* run, double x, double y) {
  LinkRecord links[2] = {};
  links[0].point = links[1].point = {static_cast<float>(x), static_cast<float>(y)};
  links[0].code = LINK_POINT;
  run->writer.layer = 0;
  return write_temp_item(&run->writer, links, ITEM_POINT);
}

// A line of a canned cycle: a hole at each position it names (L repeats an incremental step),
// drawn as a point; holes are not cuts between them.
int read_drill_line(ImportRun* run, NcReaderState* s, const AxisWords& words, bool has_l, double repeats) {
  AxisWords plane = words;
  plane.has[NC_Z] = false;  // the hole's depth, not a position
  // More incremental steps than the drawing takes: their holes, and where the last leaves the
  // tool, are named, never cut short without a word.
  if (has_l && s->incremental && repeats > NC_MAX_REPEATS) {
    note_unread_line(run, s->line_number, "L repeats the cycle more than 10000 times, which the drawing does not draw");
    lose_axes(s, plane, "where the repeated cycle left the tool");
    return 0;
  }
  const long count = has_l ? std::lround(std::clamp(repeats, 0.0, double(NC_MAX_REPEATS))) : 1;
  for (long k = 0; k < count; ++k) {
    set_target(s, plane);
    // Repeats in absolute positions drill the one hole again.
    if (k == 0 || s->incremental) {
      if (!s->new_known[NC_X] || !s->new_known[NC_Y]) {
        note_unread_line(run, s->line_number, "a hole at " + s->unknown_why + ", which the drawing does not know");
        move_to_target(s);
        return 0;
      }
      if (write_nc_point(run, s->new_x, s->new_y) != 0) return -1;
    }
    move_to_target(s);
  }
  return 0;
}

// The turns of an arc: its P word, a whole number of 1 or more. False with *why otherwise.
bool read_turns(const NcLineWords& line, NcReaderState* s, std::string* why) {
  double p = 1;
  s->turns = 1;
  if (!nc_word_value(line, 'P', &p)) return true;
  if (p != std::floor(p) || p < 1 || p > 1e6) {
    *why = "the P of an arc must be a whole number of turns, 1 or more";
    return false;
  }
  s->turns = static_cast<int>(p);
  return true;
}

// A cutting move of the line (s->new_* set): drawn, or named where the drawing cannot place it
// or the interpreter refuses it. The arc's words in job units.
int write_cut(ImportRun* run, NcReaderState* s, const NcLineWords& line, double i, double j, double k,
              bool by_radius, double radius) {
  const bool arc = s->line_motion == '2' || s->line_motion == '3';
  const bool needs_z = arc && s->plane != NC_PLANE_XY;
  for (int a = 0; a <= (needs_z ? NC_Z : NC_Y); ++a) {
    if (s->known[a] && s->new_known[a]) continue;
    const bool from = !s->known[a];
    note_unread_line(run, s->line_number,
                     std::string(from ? "a cut from " : "a cut to ") + s->unknown_why + ", which the drawing does not know");
    return 0;
  }
  if (!arc) {
    if (s->compensation) ++run->compensated_cuts;
    return write_nc_segment(run, *s);
  }
  std::string why;
  if (!read_turns(line, s, &why)) {
    note_unread_line(run, s->line_number, why);
    return 0;
  }
  const bool absolute_centres = s->centres_absolute >= 0 ? s->centres_absolute == 1
                                                         : (run->flags & IMPORT_ABSOLUTE_CENTRES) != 0 && !s->incremental;
  const PlanePoint start = to_plane(s->plane, s->x, s->y, s->z);
  const PlanePoint end = to_plane(s->plane, s->new_x, s->new_y, s->new_z);
  // The centre in the plane's axes: I, J for XY; K, I for XZ; J, K for YZ.
  double cu = s->plane == NC_PLANE_XY ? i : s->plane == NC_PLANE_XZ ? k : j;
  double cv = s->plane == NC_PLANE_XY ? j : s->plane == NC_PLANE_XZ ? i : k;
  if (absolute_centres) {
    // Absolute centres are program points: where the offsets put them.
    const int axis_u = s->plane == NC_PLANE_XY ? NC_X : s->plane == NC_PLANE_XZ ? NC_Z : NC_Y;
    const int axis_v = s->plane == NC_PLANE_XY ? NC_Y : s->plane == NC_PLANE_XZ ? NC_X : NC_Z;
    cu += axis_offset(*s, axis_u);
    cv += axis_offset(*s, axis_v);
  } else {
    cu += start.u;
    cv += start.v;
  }
  if (by_radius)
    why = centre_from_radius(*s, start.u, start.v, end.u, end.v, radius, s->line_motion == '2', &cu, &cv);
  else why = arc_refusal(*s, start.u, start.v, end.u, end.v, cu, cv);
  if (!why.empty()) {
    note_unread_line(run, s->line_number, why);
    return 0;
  }
  if (s->compensation) ++run->compensated_cuts;
  if (s->plane != NC_PLANE_XY) return write_arc_points(run, *s, cu, cv);
  double u = cu, v = cv;
  centre_through_ends(start.u, start.v, end.u, end.v, &u, &v);
  if (departure_from_circle(*s, cu, cv, u, v) > run->tolerance) return write_arc_points(run, *s, cu, cv);
  s->centre_x = u;
  s->centre_y = v;
  return write_nc_segment(run, *s);
}

// M codes that change the program's course: an end, or a subprogram the reader does not run.
void take_m_words(ImportRun* run, const NcLineWords& line, NcReaderState* s) {
  for (const NcWord& w : line.words) {
    if (w.letter != 'M') continue;
    if (w.value == 2 || w.value == 30) s->ended = true;
    if (w.value == 98 || w.value == 99) {
      note_unread_line(run, s->line_number,
                       w.value == 98 ? "M98 calls a subprogram, which the drawing does not run"
                                     : "M99 returns from a subprogram, which the drawing does not run");
      for (bool& known : s->known) known = false;
      s->unknown_why = w.value == 98 ? "where M98's subprogram left the tool" : "where M99 sent the program";
    }
  }
}

// The first word that places geometry (an axis, an arc's centre or radius) with a value the
// items' floats cannot hold; 0 for none.
char letter_beyond_range(const NcLineWords& words) {
  for (const NcWord& w : words.words)
    if (std::fabs(w.value) > NC_VALUE_LIMIT && std::strchr("XYZIJKR", w.letter) != nullptr) return w.letter;
  return 0;
}

// A line not read for a value beyond range still ran on the machine: the axes it names went
// where the drawing cannot follow, or, for a line that sets offsets, their frame did.
void lose_axes_beyond_range(NcReaderState* s, const NcLineWords& line) {
  const bool sets_frame = s->axis_code == G_SET_OFFSETS || s->axis_code == G_LOCAL_SHIFT || s->axis_code == G_SHIFT;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    double value = 0;
    if (!nc_word_value(line, AXIS_LETTERS[a], &value)) continue;
    (sets_frame ? s->shift_known[a] : s->known[a]) = false;
    s->unknown_why = std::string("where line ") + std::to_string(s->line_number) + "'s value beyond 1e10 " +
                     (sets_frame ? "moved the coordinates" : "put the tool");
  }
}

}  // namespace

int read_nc_line(ImportRun* run, NcReaderState* s, std::string line) {
  clean_nc_line(&line);
  if (line.find('#') != std::string::npos) publish_system_parameters(s);
  NcLineWords words;
  const bool read = read_nc_words(line, s->parameters, &words);
  if (s->ended) {
    // The program ended (M2, M30, the closing %): what follows is never run.
    if (!words.words.empty() || !words.numbered_settings.empty() || !words.named_settings.empty() || !read)
      ++run->lines_after_end;
    return 0;
  }
  if (!read) {
    note_unread_line(run, s->line_number, words.error);
    return 0;
  }
  apply_nc_settings(words, &s->parameters);
  s->moves_line = true;
  s->axis_code = -1;
  s->machine_frame = false;
  take_g_words(run, words, s);
  s->line_motion = s->motion;
  take_m_words(run, words, s);
  if (const char far = letter_beyond_range(words); far != 0) {
    note_unread_line(run, s->line_number, std::string("a value of ") + far + " beyond 1e10");
    lose_axes_beyond_range(s, words);
    return 0;
  }
  // Lengths in the program's unit in force, taken into the job's.
  AxisWords axes;
  double i = 0, j = 0, k = 0, radius = 0, repeats = 1;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    axes.has[a] = nc_word_value(words, AXIS_LETTERS[a], &axes.value[a]);
    axes.value[a] *= s->unit_scale;
  }
  const bool has_i = nc_word_value(words, 'I', &i);
  const bool has_j = nc_word_value(words, 'J', &j);
  const bool has_k = nc_word_value(words, 'K', &k);
  const bool has_r = nc_word_value(words, 'R', &radius);
  const bool has_l = nc_word_value(words, 'L', &repeats);
  for (double* length : {&i, &j, &k, &radius}) *length *= s->unit_scale;
  if (s->axis_code >= 0) return read_axis_code_line(run, s, words, axes);
  if (!s->moves_line) return 0;
  if (s->machine_frame) {
    // A position of the machine's own: where it lies in the drawing only the machine knows.
    if (!axes.any()) return 0;
    if (s->line_motion != '0')
      note_unread_line(run, s->line_number, "a cut in the machine's coordinates (G53), which the drawing does not know");
    lose_axes(s, axes, "where G53 left the tool");
    return 0;
  }
  if (s->line_motion == NC_MOTION_DRILL) {
    if (!axes.any()) return 0;
    return read_drill_line(run, s, axes, has_l, repeats);
  }
  const bool arc = s->line_motion == '2' || s->line_motion == '3';
  // An arc given only by its centre is a whole circle.
  if (!axes.any() && !(arc && (has_i || has_j || has_k))) return 0;
  set_target(s, axes);
  int result = 0;
  if (s->line_motion == NC_MOTION_UNKNOWN) {
    if (axes.has[NC_X] || axes.has[NC_Y]) note_left_out(run, NOTE_NC_UNKNOWN_MODE_MOVE);
  } else if (s->line_motion != '0') {
    result = write_cut(run, s, words, i, j, k, has_r && !has_i && !has_j && !has_k, radius);
  }
  move_to_target(s);
  return result;
}
