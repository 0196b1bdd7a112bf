// The NC reader of the import: a G-code program (Fanuc style, arc centres relative to the start
// point, or absolute with the absolute-centre option or G90.1) becomes one item record per
// cutting move. Every import starts at (0, 0); blank lines are read past; R-word arcs (a
// negative R: more than half a circle) and whole circles (the end on the start) are arcs. Arcs
// in the XZ and YZ planes are drawn as their XY projection, the holes of canned cycles as
// points. A G-code the reader does not know is never taken for another: it is counted for the
// import's note, and the moves after it are followed but not drawn until a known motion code.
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
#include "job/job_host.h"
#include "import/import_run.h"
#include "import/nc_words.h"

using std::numbers::pi;

namespace {

constexpr double ARC_END_TOLERANCE = 0.01;
constexpr size_t NC_MAX_LINE = 65536;
// Coordinates beyond this are no coordinates (they would not fit the items' floats).
constexpr double NC_VALUE_LIMIT = 1e10;

// G-codes by their number in tenths (G91.1 is 911).
constexpr long G_RAPID = 0, G_LINE = 10, G_CLOCKWISE = 20, G_COUNTER_CLOCKWISE = 30;
constexpr long G_DWELL = 40;
constexpr long G_CANCEL_CYCLE = 800, G_FIRST_CYCLE = 810, G_LAST_CYCLE = 890;
constexpr long G_ABSOLUTE = 900, G_INCREMENTAL = 910;
constexpr long G_ABSOLUTE_CENTRES = 901, G_INCREMENTAL_CENTRES = 911;
constexpr long G_INCHES = 200, G_MILLIMETRES = 210;
// Codes whose axis words are no move of the drawing: set offsets, go home, machine
// coordinates, set the position.
constexpr long G_NO_MOVE[] = {100, 280, 300, 530, 920};
// Codes that change nothing the drawing shows: cutter and length compensation, work offsets,
// path and feed modes, spindle modes, the return plane of cycles.
constexpr long G_NOTHING_TO_DRAW[] = {400, 410, 420, 430, 490, 540, 541, 550, 560, 570, 580, 590,
                                610, 611, 640, 930, 940, 950, 960, 970, 980, 990};

bool is_one_of(long code, const long* codes, size_t count) {
  for (size_t k = 0; k < count; ++k)
    if (codes[k] == code) return true;
  return false;
}

// Takes one G-code (its number as written, "91.1") into the state.
void apply_g_code(ImportRun* run, NcReaderState* s, const std::string& number, long tenths) {
  if (tenths == G_RAPID || tenths == G_LINE || tenths == G_CLOCKWISE || tenths == G_COUNTER_CLOCKWISE)
    s->motion = static_cast<char>('0' + tenths / 10);
  else if (tenths >= G_FIRST_CYCLE && tenths <= G_LAST_CYCLE && tenths % 10 == 0) s->motion = NC_MOTION_DRILL;
  else if (tenths == G_CANCEL_CYCLE) s->motion = '0';
  else if (tenths == NC_PLANE_XY * 10 || tenths == NC_PLANE_XZ * 10 || tenths == NC_PLANE_YZ * 10)
    s->plane = static_cast<int>(tenths / 10);
  else if (tenths == G_ABSOLUTE) s->incremental = false;
  else if (tenths == G_INCREMENTAL) s->incremental = true;
  else if (tenths == G_ABSOLUTE_CENTRES) s->centres_absolute = 1;
  else if (tenths == G_INCREMENTAL_CENTRES) s->centres_absolute = 0;
  else if (tenths == G_INCHES) s->unit_scale = run->job_in_millimetres ? 25.4 : 1.0;
  else if (tenths == G_MILLIMETRES) s->unit_scale = run->job_in_millimetres ? 1.0 : 1.0 / 25.4;
  else if (tenths == G_DWELL) s->moves_line = false;
  else if (is_one_of(tenths, G_NO_MOVE, std::size(G_NO_MOVE))) {
    s->moves_line = false;
    s->unfollowed = "G" + number;
  } else if (!is_one_of(tenths, G_NOTHING_TO_DRAW, std::size(G_NOTHING_TO_DRAW))) {
    ++run->skipped["G" + number];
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
      ++run->skipped["G" + number];
      s->motion = NC_MOTION_UNKNOWN;
      continue;
    }
    apply_g_code(run, s, number, tenths);
  }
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
  LinkRecord links[2] = {};
  links[0].point = {static_cast<float>(s.x), static_cast<float>(s.y)};
  links[1].point = {static_cast<float>(s.new_x), static_cast<float>(s.new_y)};
  bool arc = s.line_motion >= '2';
  const double r = std::hypot(s.x - s.centre_x, s.y - s.centre_y);
  if (arc && (r < 1e-7 || std::fabs(std::hypot(s.new_x - s.centre_x, s.new_y - s.centre_y) - r) >
                              ARC_END_TOLERANCE))
    arc = false;
  if (!arc) {
    if (s.new_x == s.x && s.new_y == s.y) return 0;
    links[0].code = LINK_RIGID_LINE;
  } else {
    links[0].code = static_cast<float>(r);
    links[0].centre = {static_cast<float>(s.centre_x), static_cast<float>(s.centre_y)};
    if (s.line_motion == '2') links[0].link_flags |= LINK_CLOCKWISE;
    arc_angles_from_points(&links[0]);
  }
  run->writer.layer = 0;
  return write_temp_item(&run->writer, links, ITEM_POLYLINE);
}

namespace {

constexpr char UNKNOWN_MODE_MOVES[] = "moves after an unknown G-code";
// An arc's projection is given up beyond this many points: the tolerance is then not kept.
constexpr int NC_MAX_ARC_POINTS = 10000;
constexpr int NC_MAX_REPEATS = 10000;

// The centre of an R-word arc from (u0, v0) to (u1, v1) in its plane: on the right of the chord
// for a clockwise arc of positive R (up to half a circle), on the left for a negative R.
bool centre_from_radius(double u0, double v0, double u1, double v1, double radius, bool clockwise,
                        double* cu, double* cv) {
  const double du = u1 - u0, dv = v1 - v0;
  const double chord = std::hypot(du, dv);
  const double r = std::fabs(radius);
  if (chord < 1e-12 || chord > 2 * r * (1 + 1e-9)) return false;
  const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
  double side = clockwise ? -1.0 : 1.0;  // left of the travel for a counter-clockwise arc
  if (radius < 0) side = -side;
  *cu = (u0 + u1) / 2 - side * h * dv / chord;
  *cv = (v0 + v1) / 2 + side * h * du / chord;
  return true;
}

// A point of the XZ or YZ plane: (u, v) the plane's axes in the order whose turn G2 and G3
// name (Z, X for G18; Y, Z for G19), w the axis across it.
struct PlanePoint {
  double u, v, w;
};

PlanePoint to_plane(int plane, double x, double y, double z) {
  return plane == NC_PLANE_XZ ? PlanePoint{z, x, y} : PlanePoint{y, z, x};
}

void from_plane(int plane, const PlanePoint& p, double* x, double* y) {
  *x = plane == NC_PLANE_XZ ? p.v : p.w;
  *y = plane == NC_PLANE_XZ ? p.w : p.u;
}

// An arc of the XZ or YZ plane drawn as what the tool passes over in XY: its projection, a
// line where the arc stands upright over it, in points within the tolerance of the arc. An end
// off the circle makes it the straight move, as in the XY plane.
int write_projected_arc(ImportRun* run, const NcReaderState& s, double cu, double cv) {
  const PlanePoint p0 = to_plane(s.plane, s.x, s.y, s.z), p1 = to_plane(s.plane, s.new_x, s.new_y, s.new_z);
  const double r = std::hypot(p0.u - cu, p0.v - cv);
  if (r < 1e-7 || std::fabs(std::hypot(p1.u - cu, p1.v - cv) - r) > ARC_END_TOLERANCE) {
    NcReaderState line = s;
    line.line_motion = '1';
    return write_nc_segment(run, line);
  }
  const double a0 = std::atan2(p0.v - cv, p0.u - cu), a1 = std::atan2(p1.v - cv, p1.u - cu);
  double sweep = s.line_motion == '3' ? a1 - a0 : a0 - a1;
  while (sweep <= 1e-12) sweep += 2 * pi;  // the end on the start: a whole circle
  if (sweep > 2 * pi) sweep -= 2 * pi;
  const double step = run->tolerance < r ? 2 * std::acos(1 - run->tolerance / r) : pi / 2;
  const int n = static_cast<int>(std::clamp(std::ceil(sweep / step), 1.0, double(NC_MAX_ARC_POINTS)));
  std::vector<float> xs, ys;
  for (int k = 0; k <= n; ++k) {
    const double a = a0 + (s.line_motion == '3' ? sweep : -sweep) * k / n;
    const PlanePoint p{cu + r * std::cos(a), cv + r * std::sin(a), p0.w + (p1.w - p0.w) * k / n};
    double x, y;
    from_plane(s.plane, p, &x, &y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!xs.empty() && xs.back() == fx && ys.back() == fy) continue;
    xs.push_back(fx);
    ys.push_back(fy);
  }
  run->writer.layer = 0;
  return write_temp_polyline(&run->writer, xs.data(), ys.data(), static_cast<int>(xs.size()));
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
int read_drill_line(ImportRun* run, NcReaderState* s, bool has_x, bool has_y, double x, double y,
                    bool has_l, double repeats) {
  const long count = has_l ? std::clamp(std::lround(repeats), 0L, long(NC_MAX_REPEATS)) : 1;
  for (long k = 0; k < count; ++k) {
    if (s->incremental) {
      s->new_x = s->x + (has_x ? x : 0);
      s->new_y = s->y + (has_y ? y : 0);
    } else {
      s->new_x = has_x ? x : s->x;
      s->new_y = has_y ? y : s->y;
    }
    // Repeats in absolute positions drill the one hole again.
    if (k == 0 || s->incremental)
      if (write_nc_point(run, s->new_x, s->new_y) != 0) return -1;
    s->x = s->new_x;
    s->y = s->new_y;
  }
  return 0;
}

}  // namespace

int read_nc_line(ImportRun* run, NcReaderState* s, std::string line) {
  clean_nc_line(&line);
  NcLineWords words;
  const bool read = read_nc_words(line, s->parameters, &words);
  if (s->ended) {
    // The program ended (M2, M30): what follows is never run.
    if (!words.words.empty() || !words.numbered_settings.empty() || !words.named_settings.empty() || !read)
      ++run->lines_after_end;
    return 0;
  }
  if (!read) {
    note_unread_line(run, s->line_number, words.error);
    return 0;
  }
  // A coordinate the items' floats cannot hold is no coordinate.
  for (const NcWord& w : words.words) {
    if (std::fabs(w.value) <= NC_VALUE_LIMIT) continue;
    note_unread_line(run, s->line_number, std::string("a value of ") + w.letter + " beyond 1e10");
    return 0;
  }
  apply_nc_settings(words, &s->parameters);
  s->moves_line = true;
  s->unfollowed.clear();
  take_g_words(run, words, s);
  s->line_motion = s->motion;
  for (const NcWord& w : words.words)
    if (w.letter == 'M' && (w.value == 2 || w.value == 30)) s->ended = true;
  // Lengths in the program's unit in force, taken into the job's.
  double x = 0, y = 0, z = 0, i = 0, j = 0, k = 0, radius = 0, repeats = 1;
  const bool has_x = nc_word_value(words, 'X', &x);
  const bool has_y = nc_word_value(words, 'Y', &y);
  const bool has_z = nc_word_value(words, 'Z', &z);
  const bool has_i = nc_word_value(words, 'I', &i);
  const bool has_j = nc_word_value(words, 'J', &j);
  const bool has_k = nc_word_value(words, 'K', &k);
  const bool has_r = nc_word_value(words, 'R', &radius);
  const bool has_l = nc_word_value(words, 'L', &repeats);
  for (double* length : {&x, &y, &z, &i, &j, &k, &radius}) *length *= s->unit_scale;
  if (!s->moves_line) {
    if ((has_x || has_y) && !s->unfollowed.empty()) ++run->skipped[s->unfollowed];
    return 0;
  }
  if (s->line_motion == NC_MOTION_DRILL) {
    if (!has_x && !has_y && !has_z) return 0;
    return read_drill_line(run, s, has_x, has_y, x, y, has_l, repeats);
  }
  const bool arc = s->line_motion == '2' || s->line_motion == '3';
  // An arc given only by its centre is a whole circle.
  if (!has_x && !has_y && !has_z && !(arc && (has_i || has_j || has_k))) return 0;
  s->new_x = has_x ? x : (s->incremental ? 0 : s->x);
  s->new_y = has_y ? y : (s->incremental ? 0 : s->y);
  s->new_z = has_z ? z : (s->incremental ? 0 : s->z);
  if (s->incremental) {
    s->new_x += s->x;
    s->new_y += s->y;
    s->new_z += s->z;
  }
  const bool absolute_centres = s->centres_absolute >= 0
                                    ? s->centres_absolute == 1
                                    : (run->flags & IMPORT_ABSOLUTE_CENTRES) != 0 && !s->incremental;
  int result = 0;
  if (s->line_motion == NC_MOTION_UNKNOWN) {
    if (has_x || has_y) ++run->skipped[UNKNOWN_MODE_MOVES];
  } else if (arc && s->plane != NC_PLANE_XY) {
    // The centre in the plane's axes: I, K for XZ; J, K for YZ.
    const PlanePoint start = to_plane(s->plane, s->x, s->y, s->z);
    double cu = s->plane == NC_PLANE_XZ ? k : j, cv = s->plane == NC_PLANE_XZ ? i : k;
    if (!absolute_centres) {
      cu += start.u;
      cv += start.v;
    }
    const PlanePoint end = to_plane(s->plane, s->new_x, s->new_y, s->new_z);
    if (has_r && !has_i && !has_j && !has_k &&
        !centre_from_radius(start.u, start.v, end.u, end.v, radius, s->line_motion == '2', &cu, &cv))
      s->line_motion = '1';  // a radius too short for the chord: the straight move
    result = s->line_motion == '1' ? write_nc_segment(run, *s) : write_projected_arc(run, *s, cu, cv);
  } else {
    s->centre_x = absolute_centres ? i : s->x + i;
    s->centre_y = absolute_centres ? j : s->y + j;
    if (arc && has_r && !has_i && !has_j &&
        !centre_from_radius(s->x, s->y, s->new_x, s->new_y, radius, s->line_motion == '2', &s->centre_x,
                            &s->centre_y))
      s->line_motion = '1';  // a radius too short for the chord: the straight move
    if (s->line_motion != '0') result = write_nc_segment(run, *s);
  }
  s->x = s->new_x;
  s->y = s->new_y;
  s->z = s->new_z;
  return result;
}

int read_nc_file(ImportRun* run, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return reject_import_file(run, nullptr, "the file cannot be opened");
  NcReaderState state;
  std::string line;
  int64_t line_number = 0, total = 0;
  int c = 0;
  int result = 0;
  while (result == 0) {
    line.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
      if (c == '\0') break;
      if (c != '\r') line.push_back(static_cast<char>(c));
      if (line.size() > NC_MAX_LINE) break;
    }
    ++line_number;
    total += static_cast<int64_t>(line.size()) + 1;
    const std::string where = "line " + std::to_string(line_number);
    state.line_number = line_number;
    if (c == '\0') result = reject_import_file(run, where.c_str(), "the file is binary, not an NC program");
    else if (line.size() > NC_MAX_LINE) result = reject_import_file(run, where.c_str(), "the line is too long");
    else if (total > IMPORT_MAX_TEXT_BYTES) result = reject_import_file(run, nullptr, "the file is too large to import");
    else if (read_nc_line(run, &state, line) != 0) result = reject_import_file(run, nullptr, write_failure_reason(run));
    if (c == EOF) break;
    if (line_number % 256 == 1 && job_escape_pressed()) result = 1;
  }
  std::fclose(file);
  return result;
}
