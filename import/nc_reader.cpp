// The NC reader of the import, line by line: a G-code program (arc centres relative to the
// start point, or absolute with the absolute-centre option or G90.1) becomes one item record
// per cutting move, placed as the machine's interpreter places it when run alone. R-word arcs
// (a negative R: more than half a circle), whole circles (the end on the start) and arcs of
// several turns (P) are arcs (nc_arcs.cpp); the holes of canned cycles are points. Offsets the
// program sets (G10, G52, G92) move what follows as they move it on the machine. Cuts under
// cutter compensation are drawn as programmed, and counted for the note: the machine runs them
// offset by a radius only it knows.
//
// Whatever the reader leaves out it names, and it never draws from a guess: a line it cannot
// read (a parameter only the machine knows, an expression it cannot evaluate, a value beyond
// what the drawing holds), a move under a G-code it does not know, a home of G28 or G30, a
// position of G53 all leave the axes they may move where only the machine knows, and every cut
// from there is named, not drawn, until a line gives the axes again in a frame the reader
// knows (nc_places.cpp). A G-code the reader does not know is never taken for another.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "import/nc_reader_internal.h"
#include "import/nc_words.h"
#include "records/job_settings.h"

namespace {

// Coordinates beyond this are no coordinates (they would not fit the items' floats).
constexpr double NC_VALUE_LIMIT = 1e10;
constexpr char AXIS_LETTERS[NC_AXIS_COUNT] = {'X', 'Y', 'Z'};
constexpr int NC_MAX_REPEATS = 10000;

// G-codes by their number in tenths (G91.1 is 911).
constexpr long G_RAPID = 0, G_LINE = 10, G_CLOCKWISE = 20, G_COUNTER_CLOCKWISE = 30;
constexpr long G_SET_HOME = 281, G_SET_SECOND_HOME = 301;
constexpr long G_MACHINE_FRAME = 530;
constexpr long G_FIRST_SYSTEM = 540, G_LAST_PLAIN_SYSTEM = 590;  // G54 .. G59, then G59.1-59.3
constexpr long G_CANCEL_CYCLE = 800, G_FIRST_CYCLE = 810, G_LAST_CYCLE = 890;
constexpr long G_ABSOLUTE = 900, G_INCREMENTAL = 910;
constexpr long G_ABSOLUTE_CENTRES = 901, G_INCREMENTAL_CENTRES = 911;
constexpr long G_CLEAR_SHIFT = 921, G_SUSPEND_SHIFT = 922, G_RESTORE_SHIFT = 923;
constexpr long G_INCHES = 200, G_MILLIMETRES = 210;
// Codes that change nothing the drawing shows: length compensation, path and feed modes,
// spindle modes, the return plane of cycles. Only codes the machine's interpreter knows stand
// here: one it refuses (G54.1) is no code that changes nothing.
constexpr long G_NOTHING_TO_DRAW[] = {430, 490, 610, 611, 640, 930, 940, 950, 960, 970, 980, 990};
// Cutter compensation: the machine runs the cuts beside the programmed path by the tool's
// radius (or the diameter a D word gives, G41.1 and G42.1), which the drawing does not know;
// they are drawn as programmed, and said so.
constexpr long G_COMPENSATION_OFF = 400;
constexpr long G_COMPENSATION_ON[] = {410, 420, 411, 421};
// M codes that change nothing the drawing shows: stops, spindle, coolant, orientation,
// overrides, the pallet's pause, outputs and inputs, the modal state saved or let go. The
// others the reader follows (ends, tool changes, subprograms) or names: one the machine does not
// know, or a restored modal state (M72, M73) the drawing does not follow.
constexpr long M_NOTHING_TO_DRAW[] = {0, 1, 3, 4, 5, 7, 8, 9, 19, 48, 49, 50, 51, 52, 53,
                                      60, 62, 63, 64, 65, 66, 67, 68, 70, 71};
constexpr long M_FOLLOWED[] = {2, 6, 30, 61, 98, 99};
// Codes whose axis words are no move: they are read by the code (offsets, homes, shifts).
constexpr long G_AXIS_CODES[] = {G_SET_OFFSETS, G_HOME, G_SECOND_HOME, G_LOCAL_SHIFT, G_SHIFT};

// Codes that change how every later position is read, which the drawing does not follow: while
// one is in force, no position is known. Each with the code that ends it.
struct ForeignFrameCode {
  long code, ends;
  const char* why;
  bool interpreter_knows;  // the machine's interpreter runs both codes
};
constexpr ForeignFrameCode FOREIGN_FRAME_CODES[] = {
    {70, 80, "where G7 reads X as a diameter", true},
    {160, 150, "where G16 reads positions as polar coordinates", false},
    {510, 500, "where G51 scaled the coordinates", false},
    {511, 501, "where G51.1 mirrored the coordinates", false},
    {680, 690, "where G68 turned the coordinates", false},
};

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

// A code that starts or ends a frame the drawing does not follow; false for any other. The
// machine's interpreter knows G7 and G8 alone: the others are named, even where they end
// what the drawing already left out.
bool take_foreign_frame_code(ImportRun* run, NcReaderState* s, const std::string& number, long tenths) {
  for (const ForeignFrameCode& f : FOREIGN_FRAME_CODES) {
    if (tenths == f.code) s->foreign_frames[f.code] = f.why;
    else if (tenths == f.ends) s->foreign_frames.erase(f.code);
    else continue;
    if (tenths == f.ends && !f.interpreter_knows) note_left_out(run, NOTE_NC_UNKNOWN_CODE, "G" + number);
    return true;
  }
  return false;
}

// A G-code the reader does not know: named, and the moves under it are left out.
void take_unknown_code(ImportRun* run, NcReaderState* s, const std::string& number) {
  note_left_out(run, NOTE_NC_UNKNOWN_CODE, "G" + number);
  s->motion = NC_MOTION_UNKNOWN;
  s->unknown_motion = "G" + number;
}

void set_home(NcReaderState* s, int which) {
  s->home_known[which] = s->unknown[NC_X].empty() && s->unknown[NC_Y].empty() && s->unknown[NC_Z].empty();
  s->home[which][NC_X] = s->x;
  s->home[which][NC_Y] = s->y;
  s->home[which][NC_Z] = s->z;
}

// Takes one G-code (its number as written, "91.1") into the state.
void apply_g_code(ImportRun* run, NcReaderState* s, const std::string& number, long tenths) {
  if (tenths == G_RAPID || tenths == G_LINE || tenths == G_CLOCKWISE || tenths == G_COUNTER_CLOCKWISE)
    s->motion = static_cast<char>('0' + tenths / 10);
  else if (tenths >= G_FIRST_CYCLE && tenths <= G_LAST_CYCLE && tenths % 10 == 0) s->motion = NC_MOTION_DRILL;
  else if (tenths == G_CANCEL_CYCLE) s->motion = '0';
  else if (tenths == NC_PLANE_XY * 10 || tenths == NC_PLANE_XZ * 10 || tenths == NC_PLANE_YZ * 10) {
    s->plane = static_cast<int>(tenths / 10);
    s->plane_given = true;
  } else if (tenths == G_COMPENSATION_OFF) s->compensation = false;
  else if (is_one_of(tenths, G_COMPENSATION_ON, std::size(G_COMPENSATION_ON))) s->compensation = true;
  else if (tenths == G_ABSOLUTE || tenths == G_INCREMENTAL) {
    s->incremental = tenths == G_INCREMENTAL;
    s->distance_given = true;
  } else if (tenths == G_ABSOLUTE_CENTRES) s->centres_absolute = 1;
  else if (tenths == G_INCREMENTAL_CENTRES) s->centres_absolute = 0;
  else if (tenths == G_INCHES || tenths == G_MILLIMETRES) {
    s->program_in_inches = tenths == G_INCHES;
    s->units_given = true;
    s->unit_scale = s->program_in_inches == run->job_in_millimetres ? (s->program_in_inches ? MILLIMETRES_PER_INCH : 1 / MILLIMETRES_PER_INCH) : 1.0;
  } else if (tenths == G_DWELL) s->moves_line = false;
  else if (is_one_of(tenths, G_AXIS_CODES, std::size(G_AXIS_CODES))) {
    s->moves_line = false;
    s->axis_code = tenths;
  } else if (tenths == G_MACHINE_FRAME) s->machine_frame = true;
  else if (tenths == G_SET_HOME || tenths == G_SET_SECOND_HOME) set_home(s, tenths == G_SET_HOME ? 0 : 1);
  else if (tenths == G_CLEAR_SHIFT) {
    for (int a = 0; a < NC_AXIS_COUNT; ++a) {
      s->shift[a] = 0;
      s->shift_unknown[a].clear();
    }
  } else if (tenths == G_SUSPEND_SHIFT) s->shift_applied = false;
  else if (tenths == G_RESTORE_SHIFT) s->shift_applied = true;
  else if (coordinate_system_of(tenths) != 0) s->coordinate_system = coordinate_system_of(tenths);
  else if (!take_foreign_frame_code(run, s, number, tenths) && !is_one_of(tenths, G_NOTHING_TO_DRAW, std::size(G_NOTHING_TO_DRAW)))
    take_unknown_code(run, s, number);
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
      take_unknown_code(run, s, number);
      continue;
    }
    apply_g_code(run, s, number, tenths);
  }
}

// The tool a T word selects: a whole number of 0 or more, else one only the machine knows.
void take_t_word(const NcLineWords& words, NcReaderState* s) {
  double t = 0;
  if (!nc_word_value(words, 'T', &t)) return;
  s->selected_tool = t >= 0 && t < 1e9 && t == std::floor(t) ? static_cast<int>(t) : -1;
}

// M codes that change the program's course (an end, a subprogram the reader does not run) or
// the tool in the spindle.
void take_m_words(ImportRun* run, const NcLineWords& line, NcReaderState* s) {
  for (const NcWord& w : line.words) {
    if (w.letter != 'M') continue;
    const bool whole = w.value >= 0 && w.value < 1000 && w.value == std::floor(w.value);
    const long code = whole ? static_cast<long>(w.value) : -1;
    if (!is_one_of(code, M_NOTHING_TO_DRAW, std::size(M_NOTHING_TO_DRAW)) &&
        !is_one_of(code, M_FOLLOWED, std::size(M_FOLLOWED))) {
      char number[32];
      std::snprintf(number, sizeof number, "M%.10g", w.value);
      note_left_out(run, NOTE_NC_UNKNOWN_CODE, number);
      continue;
    }
    if (w.value == 2 || w.value == 30) s->ended = true;
    if (w.value == 6) s->spindle_tool = s->selected_tool;
    if (w.value == 61) s->spindle_tool = -1;  // a tool number the machine takes as it holds it
    if (w.value == 98 || w.value == 99) {
      note_unread_line(run, s->line_number,
                       w.value == 98 ? "M98 calls a subprogram, which the drawing does not run"
                                     : "M99 returns from a subprogram, which the drawing does not run");
      if (w.value == 98) lose_to_subprogram(s, "where M98's subprogram left the tool", "by M98's subprogram");
      else lose_to_subprogram(s, "where M99 sent the program", "where M99 sent the program");
    }
  }
}

// G28, G30: a rapid to the point the words name, then home on the axes named (all when none
// is): where G28.1 or G30.1 set it, else where only the machine knows. The axes of `missing`
// are named by words whose values the reader lacks: their point on the way is not known.
void go_home(NcReaderState* s, const AxisWords& words, const AxisWords& missing, int which, const char* code) {
  set_target(s, words);
  lose_target(s, missing, std::string("where ") + code + " went on its way home");
  move_to_target(s);
  AxisWords homed = words;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) homed.has[a] = homed.has[a] || missing.has[a];
  if (!homed.any()) homed = all_axes();
  if (!s->home_known[which]) return lose_positions(s, homed, std::string("where ") + code + " left the tool");
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!homed.has[a]) continue;
    position(s, a) = s->home[which][a];
    s->unknown[a].clear();
  }
}

// The coordinate system G10 names: P, or 0 for the one in force; -1 for none of 1 to 9.
int g10_system(const NcReaderState& s, const NcLineWords& line) {
  double p = 0;
  nc_word_value(line, 'P', &p);
  if (p != std::floor(p) || p < 0 || p > NC_COORDINATE_SYSTEMS) return -1;
  return p == 0 ? s.coordinate_system : static_cast<int>(p);
}

// G10 L2 (offsets given) and L20 (offsets that make the current point read as given) of the
// system P (0: the one in force). False with *why when the line cannot be followed; what it
// set is then not known.
bool set_work_offsets(NcReaderState* s, const NcLineWords& line, const AxisWords& words, std::string* why) {
  double l = 0, r = 0;
  if (!nc_word_value(line, 'L', &l) || (l != 2 && l != 20)) return true;  // a tool table's entry
  const int system = g10_system(*s, line);
  if (system < 0) {
    *why = "G10 names no coordinate system of 1 to 9";
    lose_offsets(s, 0, words, nc_word_value(line, 'R', &r), "where line " + std::to_string(s->line_number) +
                                                                "'s G10 moved the coordinates");
    return false;
  }
  const bool has_r = nc_word_value(line, 'R', &r);
  if (has_r && r != 0) {
    *why = "G10 turns the coordinate system, which the drawing does not follow";
    lose_offsets(s, system, words, true, "where G10 turned the coordinates");
    return false;
  }
  if (has_r && l == 2) s->turned[system].clear();
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!words.has[a]) continue;
    if (l == 2) {
      s->work_offsets[system][a] = words.value[a];
      s->offsets_unknown[system][a].clear();
      continue;
    }
    // L20: from the current point, through the shift in force.
    const std::string from = !s->unknown[a].empty() ? s->unknown[a] : s->shift_applied ? s->shift_unknown[a] : "";
    if (!from.empty()) {
      *why = "G10 L20 sets offsets from " + from + ", which the drawing does not know";
      AxisWords axis;
      axis.has[a] = true;
      lose_offsets(s, system, axis, false, from);
      continue;
    }
    s->work_offsets[system][a] = position(s, a) - (s->shift_applied ? s->shift[a] : 0) - words.value[a];
    s->offsets_unknown[system][a].clear();
  }
  return why->empty();
}

// G92: the current point reads as the words give; G52: the shift is the words.
void set_shift(NcReaderState* s, const AxisWords& words, bool local) {
  s->shift_applied = true;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!words.has[a]) continue;
    if (local) {
      s->shift[a] = words.value[a];
      s->shift_unknown[a].clear();
      continue;
    }
    s->shift[a] = position(s, a) - s->work_offsets[s->coordinate_system][a] - words.value[a];
    // Worked out from the point and the system's offsets: known where both are.
    const std::string& system = s->offsets_unknown[s->coordinate_system][a];
    s->shift_unknown[a] = !s->unknown[a].empty() ? s->unknown[a] : system;
  }
}

// A line whose axis words are read by its code: none of them moves the tool but G28 and G30.
int read_axis_code_line(ImportRun* run, NcReaderState* s, const NcLineWords& line, const AxisWords& words) {
  std::string why;
  switch (s->axis_code) {
    case G_HOME: go_home(s, words, {}, 0, "G28"); break;
    case G_SECOND_HOME: go_home(s, words, {}, 1, "G30"); break;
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

namespace {

int write_nc_point(ImportRun* run, double x, double y) {
  LinkRecord links[2] = {};
  links[0].point = links[1].point = {static_cast<float>(x), static_cast<float>(y)};
  links[0].code = LINK_POINT;
  run->writer.layer = 0;
  return write_temp_item(&run->writer, links, ITEM_POINT);
}

// Why the target of the line is not known in X or Y; empty where it is.
std::string target_unknown(const NcReaderState& s) {
  return !s.new_unknown[NC_X].empty() ? s.new_unknown[NC_X] : s.new_unknown[NC_Y];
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
    lose_positions(s, plane, "where the repeated cycle left the tool");
    return 0;
  }
  const long count = has_l ? std::lround(std::clamp(repeats, 0.0, double(NC_MAX_REPEATS))) : 1;
  for (long k = 0; k < count; ++k) {
    set_target(s, plane);
    // Repeats in absolute positions drill the one hole again.
    if (k == 0 || s->incremental) {
      if (!target_unknown(*s).empty()) {
        note_unread_line(run, s->line_number, "a hole at " + target_unknown(*s) + ", which the drawing does not know");
        move_to_target(s);
        return 0;
      }
      if (write_nc_point(run, s->new_x, s->new_y) != 0) return -1;
    }
    move_to_target(s);
  }
  return 0;
}

// How the note names a line the reader left out, in "where CAUSE left the tool".
std::string line_cause(const NcReaderState& s, const char* what) {
  return "line " + std::to_string(s.line_number) + what;
}

// A cutting move of the line (s->new_* set): drawn, or named where the drawing cannot place it
// or the interpreter refuses it; then the axes the line moves are not known.
int write_cut(ImportRun* run, NcReaderState* s, const NcLineWords& line, const AxisWords& axes, const ArcWords& arc) {
  const bool is_arc = s->line_motion == '2' || s->line_motion == '3';
  const bool needs_z = is_arc && s->plane != NC_PLANE_XY;
  for (int a = 0; a <= (needs_z ? NC_Z : NC_Y); ++a) {
    const bool from = !s->unknown[a].empty();
    if (!from && s->new_unknown[a].empty()) continue;
    note_unread_line(run, s->line_number,
                     (from ? "a cut from " + s->unknown[a] : "a cut to " + s->new_unknown[a]) + ", which the drawing does not know");
    return 0;
  }
  if (!is_arc) {
    if (s->compensation) ++run->compensated_cuts;
    return write_nc_segment(run, *s);
  }
  std::string why;
  const int written = write_arc_cut(run, s, line, arc, &why);
  if (!why.empty()) {
    note_unread_line(run, s->line_number, why);
    lose_target(s, axes, "where " + line_cause(*s, ", which was not drawn,") + " left the tool");
  }
  return written;
}

// A word that places geometry (an axis, an arc's centre or radius) with a value the items'
// floats cannot hold.
bool is_beyond_range(const NcWord& w) {
  return std::fabs(w.value) > NC_VALUE_LIMIT && std::strchr("XYZIJKR", w.letter) != nullptr;
}

// The first such word's letter; 0 for none.
char letter_beyond_range(const NcLineWords& words) {
  for (const NcWord& w : words.words)
    if (is_beyond_range(w)) return w.letter;
  return 0;
}

void begin_line(NcReaderState* s) {
  s->moves_line = true;
  s->axis_code = -1;
  s->machine_frame = false;
}

// The line's modes and codes, before its axis words are read.
void take_codes(ImportRun* run, const NcLineWords& words, NcReaderState* s) {
  begin_line(s);
  take_g_words(run, words, s);
  s->line_motion = s->motion;
  take_t_word(words, s);
  take_m_words(run, words, s);
}

AxisWords axis_words(const NcLineWords& words, const NcReaderState& s) {
  AxisWords axes;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    axes.has[a] = nc_word_value(words, AXIS_LETTERS[a], &axes.value[a]);
    axes.value[a] *= s.unit_scale;
  }
  return axes;
}

// The one home of a line the reader leaves out, which ran on the machine all the same: its
// codes and the words whose values the reader has (`plain`) are followed as the machine
// followed them, to know where the line left the tool and what it set; what the words of
// `lacking` (their letters) may have moved or set is given up. Nothing of the line is drawn.
void follow_in_part(ImportRun* run, NcReaderState* s, const NcLineWords& plain, const std::string& lacking,
                    const std::string& cause) {
  const auto lacks = [&lacking](char letter) { return lacking.find(letter) != std::string::npos; };
  // An M6 of the line takes the tool its unread T word selected, which only the machine knows.
  if (lacks('T')) s->selected_tool = -1;
  take_codes(run, plain, s);
  AxisWords axes = axis_words(plain, *s), missing, named;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    missing.has[a] = lacks(AXIS_LETTERS[a]);
    named.has[a] = axes.has[a] || missing.has[a];
  }
  const std::string left = "where " + cause + " left the tool", moved = "where " + cause + " moved the coordinates";
  std::string refused;
  switch (s->axis_code) {
    case G_SET_OFFSETS:
      if (lacks('L') || lacks('P') || lacks('R') || g10_system(*s, plain) < 0) return lose_offsets(s, 0, named, lacks('R'), moved);
      set_work_offsets(s, plain, axes, &refused);
      return lose_offsets(s, g10_system(*s, plain), missing, false, moved);
    case G_LOCAL_SHIFT:
    case G_SHIFT:
      set_shift(s, axes, s->axis_code == G_LOCAL_SHIFT);
      return lose_shift(s, missing, moved);
    case G_HOME: return go_home(s, axes, missing, 0, "G28");
    case G_SECOND_HOME: return go_home(s, axes, missing, 1, "G30");
    default: break;
  }
  if (!s->moves_line) return;
  if (s->machine_frame || s->line_motion == NC_MOTION_UNKNOWN) {
    return lose_positions(s, named, s->machine_frame ? "where G53 left the tool" : left);
  }
  if (s->line_motion == NC_MOTION_DRILL) axes.has[NC_Z] = missing.has[NC_Z] = false;  // the hole's depth
  set_target(s, axes);
  lose_target(s, missing, left);
  move_to_target(s);
}

// A line the reader could not read: its modes and plain words as the machine took them, the
// parameters it set not known. Where not even its codes can be told, the reading stops at it.
void leave_out_unread_line(ImportRun* run, NcReaderState* s, const std::string& line) {
  const NcLineOutline outline = outline_nc_line(line);
  if (!outline.split) {
    s->stop_reason = "its words cannot be told apart, so what the machine does with it is not known";
    return;
  }
  NcLineWords plain;
  std::string lacking;
  for (size_t k = 0; k < outline.words.size(); ++k) {
    NcWord w = outline.words[k];
    // A value the line could not give may be read on its own ("Y[50]" beside "X[1/0]").
    NcLineWords alone;
    if (std::isnan(w.value) && read_nc_words(w.letter + outline.value_texts[k], s->parameters, &alone))
      w.value = alone.words.front().value;
    if (std::isnan(w.value) && (w.letter == 'G' || w.letter == 'M')) {
      s->stop_reason = std::string("the number of its ") + w.letter + "-code cannot be read, so what it does is not known";
      return;
    }
    if (std::isnan(w.value)) lacking.push_back(w.letter);
    else plain.words.push_back(w);
  }
  const std::string set_on = " was set on line " + std::to_string(s->line_number) + ", which was not read";
  for (const int number : outline.numbered_settings) {
    if (number < 1 || number > NC_LAST_PARAMETER) {
      s->stop_reason = "it sets a parameter whose number cannot be read";
      return;
    }
    set_unknown_parameter(&s->parameters, number, "#" + std::to_string(number) + set_on);
  }
  for (const std::string& name : outline.named_settings)
    if (!is_machine_parameter_name(name)) set_unknown_parameter(&s->parameters, name, "#<" + name + ">" + set_on);
  follow_in_part(run, s, plain, lacking, line_cause(*s, ", which was not read,"));
}

// A move of the line (its codes taken): a cut drawn, a hole, or what it leaves out given up.
int read_move(ImportRun* run, NcReaderState* s, const NcLineWords& words, const AxisWords& axes) {
  ArcWords arc;
  double repeats = 1;
  const bool has_i = nc_word_value(words, 'I', &arc.i);
  const bool has_j = nc_word_value(words, 'J', &arc.j);
  const bool has_k = nc_word_value(words, 'K', &arc.k);
  arc.by_radius = nc_word_value(words, 'R', &arc.radius) && !has_i && !has_j && !has_k;
  for (double* length : {&arc.i, &arc.j, &arc.k, &arc.radius}) *length *= s->unit_scale;
  if (s->machine_frame) {
    // A position of the machine's own: where it lies in the drawing only the machine knows.
    if (!axes.any()) return 0;
    if (s->line_motion != '0')
      note_unread_line(run, s->line_number, "a cut in the machine's coordinates (G53), which the drawing does not know");
    lose_positions(s, axes, "where G53 left the tool");
    return 0;
  }
  if (s->line_motion == NC_MOTION_DRILL) {
    if (!axes.any()) return 0;
    const bool has_l = nc_word_value(words, 'L', &repeats);
    return read_drill_line(run, s, axes, has_l, repeats);
  }
  const bool is_arc = s->line_motion == '2' || s->line_motion == '3';
  // An arc given only by its centre is a whole circle.
  if (!axes.any() && !(is_arc && (has_i || has_j || has_k))) return 0;
  set_target(s, axes);
  int result = 0;
  if (s->line_motion == NC_MOTION_UNKNOWN) {
    if (axes.has[NC_X] || axes.has[NC_Y]) note_left_out(run, NOTE_NC_UNKNOWN_MODE_MOVE);
    lose_target(s, axes, "where " + line_cause(*s, "'s move under ") + s->unknown_motion + " left the tool");
  } else if (s->line_motion != '0') {
    result = write_cut(run, s, words, axes, arc);
  }
  move_to_target(s);
  return result;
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
    leave_out_unread_line(run, s, line);
    return 0;
  }
  apply_nc_settings(words, &s->parameters);
  if (const char far = letter_beyond_range(words); far != 0) {
    note_unread_line(run, s->line_number, std::string("a value of ") + far + " beyond 1e10");
    NcLineWords plain;
    std::string lacking;
    for (const NcWord& w : words.words) {
      if (is_beyond_range(w)) lacking.push_back(w.letter);
      else plain.words.push_back(w);
    }
    follow_in_part(run, s, plain, lacking, line_cause(*s, "'s value beyond 1e10"));
    return 0;
  }
  take_codes(run, words, s);
  // Lengths in the program's unit in force, taken into the job's.
  const AxisWords axes = axis_words(words, *s);
  if (s->axis_code >= 0) return read_axis_code_line(run, s, words, axes);
  if (!s->moves_line) return 0;
  return read_move(run, s, words, axes);
}
