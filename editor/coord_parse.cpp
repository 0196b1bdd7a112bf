// The grammar of typed coordinates and the arithmetic of the entry record: what a typed text
// says, how its values land in the record, and how the other fields follow.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "editor/coord_entry.h"
#include "editor/edit_session.h"
#include "editor/hover_state.h"
#include "editor/point_picking.h"
#include "geometry/construct.h"
#include "geometry/float2d.h"
#include "store/float_text.h"
#include "ui/settings_fields.h"

using std::numbers::pi;

// Turns typed text into a point in three steps that share g_coord.entry. The grammar splits the
// text into two values and an axis mode for each; apply_typed_values stores them and returns a
// code naming the fields that were given; recompute_entry takes that code and derives the others.
// The code has to go straight from the second step to the third, or the record disagrees with
// itself. The later functions run the same grammar over a copy, marking each character read, so
// that a text understood only in part can be told to the user.
CoordEntryState g_coord;

namespace {

constexpr double TWO_PI = 2 * pi;

// Letters give the field numbers: 'A' is 0 (current x), 'W' 22 (distance), 'X' 23 (angle) and 'Y'
// 24 (angle offset).
struct KindRow {
  int flags;   // KIND_*
  int filter;  // FILTER_*
  char field;  // target field letter: its distance from 'A' is the field number
};
constexpr int FILTER_NO_STAR_COMMA = 0x01;
constexpr int FILTER_NO_POLAR = 0x02;
constexpr int FILTER_NO_MINUS = 0x04;
constexpr int FILTER_STAR_IS_COMMA = 0x08;

// Indexed by entry kind, so the order of rows must follow the ENTRY_KIND numbers. The first value
// is a sum of kind flags: 0x86 for a sweep is KIND_ARC_SWEEP, KIND_NO_SNAPS and
// KIND_CLICK_REFERENCE.
constexpr KindRow KINDS[] = {
    {0x02, 0x00, 'A'}, {0x02, 0x00, 'A'}, {0x14, 0x00, 'W'}, {0x1A, 0x0F, 'W'},
    {0x86, 0x0B, 'Y'}, {0x02, 0x00, 'A'}, {0x02, 0x00, 'A'}, {0x50, 0x0B, 'X'},
};
constexpr int KIND_COUNT = static_cast<int>(sizeof KINDS / sizeof KINDS[0]);

// A kind outside the table is treated as a plain point instead of reading past the rows.
const KindRow& kind_row(int kind) { return KINDS[kind >= 0 && kind < KIND_COUNT ? kind : 0]; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// Where the number of an X value ends for the Y part: an optional "-", then digits and points.
const char* after_x_number(const char* p) {
  // Walks over every digit and point, not just those number_at took: in "1.2.3,5" the value is
  // 1.2, yet the Y part still starts at the comma, and ".3" stays unmarked.
  if (*p == '-') ++p;
  while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
  return p;
}

// Which characters of a typed text the grammar read, when a caller asks: one character per
// character of the text, 'r' where read.
struct ReadMarks {
  std::string* marks = nullptr;
  const char* base = nullptr;
  // The mark string must be as long as the text at base, since a position in one is used directly
  // as an index into the other.
  void read(const char* from, const char* to) const {
    if (marks == nullptr) return;
    for (const char* p = from; p < to; ++p) (*marks)[static_cast<size_t>(p - base)] = 'r';
  }
  void read(const char* at) const { read(at, at + 1); }
};

float number_at(const char* p, const ReadMarks& marks) {
  const char* end = p;
  const double v = read_c_number(p, &end);
  marks.read(p, end);
  return static_cast<float>(v);
}

PointF polar(PointF p, double d, double a) {
  return {static_cast<float>(p.x + d * std::cos(a)), static_cast<float>(p.y + d * std::sin(a))};
}

// The entry's f32 field by number; fields 4-19 are the point pairs.
float* entry_field(CoordEntry* e, int n) {
  switch (n) {
    case 0: return &e->current.x;
    case 1: return &e->current.y;
    case 2: return &e->reference.x;
    case 3: return &e->reference.y;
    case 20: return &e->offset.x;
    case 21: return &e->offset.y;
    case 22: return &e->distance;
    case 23: return &e->angle;
    case 24: return &e->angle_offset;
    case 25: return &e->base_angle;
    default:
      // Even numbers are x and odd ones y: field 4 is pairs[0].x and field 19 is pairs[7].y.
      if (n >= 4 && n < 20) return (n & 1) == 0 ? &e->pairs[(n - 4) / 2].x : &e->pairs[(n - 4) / 2].y;
      return nullptr;
  }
}

const LinkRecord* current_link() { return g_edit.current_link; }

}  // namespace

float direction_of(PointF from, PointF to) {
  double a = std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
  // atan2 gives -pi to pi, so directions below the x axis are lifted by a turn: straight down is
  // -pi/2 and becomes 3pi/2. Two equal points give 0.
  if (a < 0.0) a += TWO_PI;
  return static_cast<float>(a);
}

bool starts_typed_value(EventCode code) {
  // The test for code > 0 matters because strchr also finds the ending zero, so code 0 would
  // otherwise count as a typed character.
  return code > 0 && code < 127 && std::strchr(TYPED_VALUE_CHARS, static_cast<int>(code)) != nullptr;
}

int kind_flags_of(int kind) { return kind_row(kind).flags; }

int kind_field_of(int kind) { return kind_row(kind).field - 'A'; }

char filter_typed_char(EventCode code, int kind) {
  char c = static_cast<char>(code);
  // The replacements come before the filters, so a filter sees the character that would be stored.
  // For a sweep, "=" turns into "," and is then refused, while "-" passes.
  if (c == '=' || c == '+') c = ',';
  if (c == '>') c = '<';
  const int filter = kind_row(kind).filter;
  if ((filter & FILTER_STAR_IS_COMMA) != 0 && c == '*') c = ',';
  // ',' sorts just below '-', so this one comparison refuses blanks, "*" and "," together.
  if ((filter & FILTER_NO_STAR_COMMA) != 0 && c < '-') return 0;
  if ((filter & FILTER_NO_POLAR) != 0 && c == '<') return 0;
  if ((filter & FILTER_NO_MINUS) != 0 && c == '-') return 0;
  return c;
}

namespace {

// The grammar itself; with marks, it notes every character it reads (of the text as it is once
// the leading blanks are gone). The X & Y snap state is read and written as the entry line needs.
bool parse_coordinates(float values[2], char* text, int* xmode, int* ymode, int kind,
                       std::string* read) {
  uint8_t& xy = g_point_picking.xy_snap_state;
  // Only the bit for a waiting X & Y snap survives; the bit with value 2, set further down for a
  // lone Y, is cleared so that it describes this parse alone.
  xy &= 1;
  values[0] = values[1] = 0.0f;
  *xmode = *ymode = AXIS_NOT_GIVEN;
  // Leading blanks go.
  const char* start = skip_blanks(text);
  if (start != text) std::memmove(text, start, std::strlen(start) + 1);
  // Sized after the blanks are moved out, so the marks line up with the shifted text.
  if (read != nullptr) read->assign(std::strlen(text), ' ');
  const ReadMarks marks{read, text};
  if (text[0] == '\0' || text[0] == 'c') return false;

  switch (text[0]) {
    case 'l':
    case 'r':
      marks.read(text);
      // "l5" gives X -5 relative and leaves the Y mode not given; apply_typed_values then takes
      // the Y offset as 0. Parsing ends here, so anything after the number is ignored.
      values[0] = number_at(text + 1, marks) * (text[0] == 'l' ? -1.0f : 1.0f);
      *xmode = AXIS_RELATIVE;
      return true;
    case 'u':
    case 'd':
      marks.read(text);
      values[1] = number_at(text + 1, marks) * (text[0] == 'd' ? -1.0f : 1.0f);
      *ymode = AXIS_RELATIVE;
      return true;
    default: break;
  }

  const bool offsets = kind == ENTRY_KIND_OFFSET;
  char* y_part = nullptr;
  char* letter = std::strchr(text, 'X');
  if (letter == nullptr) letter = std::strchr(text, 'x');
  if (letter != nullptr) {
    if (offsets) {
      // An offset has no absolute axes to name, so a text with an axis letter is emptied and gives
      // nothing.
      text[0] = '\0';
      return false;
    }
    marks.read(letter);
    char* p = letter + 1;
    if (*p == '*') {
      *xmode = AXIS_RELATIVE;
      marks.read(p++);
    } else {
      *xmode = AXIS_ABSOLUTE;
    }
    values[0] = number_at(p, marks);
    // The search covers the whole text, so the axes may come in either order: "y3x5" gives X 5 and
    // Y 3.
    y_part = std::strchr(text, 'Y');
    if (y_part == nullptr) y_part = std::strchr(text, 'y');
    if (y_part == nullptr) y_part = const_cast<char*>(after_x_number(p));
  } else if (text[0] == '*') {
    *xmode = AXIS_RELATIVE;
    marks.read(text);
    values[0] = number_at(text + 1, marks);
    y_part = const_cast<char*>(after_x_number(text + 1));
  } else if (text[0] < '-' || text[0] > '9') {
    *xmode = AXIS_RELATIVE;  // X unchanged
    // Texts such as ",5" or "<45" start with the Y part. X then counts as a relative 0, which
    // keeps the reference's X once applied.
    y_part = text;
  } else {
    *xmode = offsets ? AXIS_RELATIVE : AXIS_ABSOLUTE;
    values[0] = number_at(text, marks);
    y_part = const_cast<char*>(after_x_number(text));
  }

  char* p = const_cast<char*>(skip_blanks(y_part));
  if (*p == 'y' || *p == 'Y') {
    if (offsets) {
      text[0] = '\0';
      return false;
    }
    marks.read(p++);
    if (*p == '*') {
      *ymode = AXIS_RELATIVE;
      marks.read(p++);
    } else {
      *ymode = AXIS_ABSOLUTE;
    }
    values[1] = number_at(p, marks);
    return true;
  }
  // The comma is optional: "5 3" and "5-3" also carry a Y part, of 3 and -3.
  if (*p == ',') {
    marks.read(p);
    p = const_cast<char*>(skip_blanks(p + 1));
  }
  // Each axis has its own mode, so "5,*3" is an absolute X with a Y offset.
  if (*p == '*') {
    *ymode = AXIS_RELATIVE;
    marks.read(p);
    values[1] = number_at(p + 1, marks);
  } else if (*p == '<' || *p == '>') {
    *p = '<';
    *ymode = AXIS_POLAR;
    marks.read(p);
    // The angle stays in degrees here; apply_typed_values turns it into radians.
    values[1] = number_at(p + 1, marks);
  } else if (*p >= '-' && *p <= '9') {
    *ymode = offsets ? AXIS_RELATIVE : AXIS_ABSOLUTE;
    values[1] = number_at(p, marks);
  } else {
    *p = '\0';
    if ((xy & 1) != 0 && *xmode == AXIS_ABSOLUTE) {
      // The second point of an X & Y snap: a lone number is the Y.
      values[1] = values[0];
      values[0] = 0.0f;
      *xmode = AXIS_NOT_GIVEN;
      *ymode = AXIS_ABSOLUTE;
      xy = 3;
    } else {
      *ymode = AXIS_RELATIVE;
      // A lone X becomes a relative Y of 0: with the reference at (2, 1), "5" gives the point (5,
      // 1).
      values[1] = 0.0f;
    }
  }
  return true;
}

}  // namespace

bool parse_typed_coordinates(float values[2], char* text, int* xmode, int* ymode, int kind) {
  return parse_coordinates(values, text, xmode, ymode, kind, nullptr);
}

int apply_typed_values(int flags, int kind_flags, int field, int xmode, int ymode,
                       const float values[2]) {
  CoordEntry& e = g_coord.entry;
  const float vx = values[0];
  const float vy = values[1];
  if (xmode != AXIS_NOT_GIVEN) {
    // The entry flags are tested before the kind flags, so one value can be a distance or a sweep
    // whatever the kind's own target is.
    if ((flags & ENTRY_DISTANCE_FIRST) != 0) {
      e.distance = vx;
      return FIELD_DISTANCE;
    }
    if ((flags & ENTRY_SWEEP_FIRST) != 0) {
      // Sign and full turns are kept, since a sweep of -90 differs from one of 270; the angle
      // below is instead wrapped into 0 to 2pi, so -90 becomes 270 degrees.
      e.angle_offset = static_cast<float>(vx * RADIANS_PER_DEGREE);
      return FIELD_ANGLE_OFFSET;
    }
    if ((kind_flags & (KIND_ANGLE | KIND_ARC_SWEEP)) != 0) {
      double a = std::fmod(vx * RADIANS_PER_DEGREE, TWO_PI);
      if (a < 0.0) a += TWO_PI;
      e.angle = static_cast<float>(a);
      return FIELD_ENTRY_ANGLE;
    }
    if (ymode == AXIS_POLAR) {
      e.distance = vx;
      e.angle = static_cast<float>(vy * RADIANS_PER_DEGREE);
      return FIELD_DISTANCE;
    }
    int code = RECOMPUTE_OFFSET_X;
    // Taken as an offset first, then replaced when X is absolute. Both offsets are filled in every
    // case because the mixed modes rebuild the point from them.
    e.offset.x = vx;
    if (xmode == AXIS_ABSOLUTE) {
      if (float* target = entry_field(&e, field)) *target = vx;
      e.offset.x = vx - e.reference.x;
      code = 0;
    }
    e.offset.y = ymode == AXIS_NOT_GIVEN ? 0.0f : vy;
    if (ymode == AXIS_RELATIVE) {
      // With a relative Y, current.y has not been written, so the point must come from the
      // offsets: "5,*3" with the reference at (2, 1) gives offset (3, 3) and point (5, 4).
      code = RECOMPUTE_OFFSET_Y;
    } else if (ymode == AXIS_ABSOLUTE) {
      if (float* next = entry_field(&e, field + 1)) *next = vy;
      e.offset.y = vy - e.reference.y;
    }
    return code;
  }
  if (ymode == AXIS_RELATIVE) {
    // Zeroing X puts the point directly above or below the reference and drops an offset left by
    // an earlier text.
    e.offset = {0.0f, vy};
    return RECOMPUTE_OFFSET_Y;
  }
  if (ymode == AXIS_ABSOLUTE) {
    if (float* next = entry_field(&e, field + 1)) *next = vy;
    return field;
  }
  return 0;
}

// The code says which fields are the source; the others are overwritten from them. A wrong code
// would replace the value just typed with one computed from stale fields.
void recompute_entry(int code, int flags) {
  CoordEntry& e = g_coord.entry;
  const LinkRecord* link = current_link();
  switch (code) {
    case 0:
      e.offset = {e.current.x - e.reference.x, e.current.y - e.reference.y};
      e.distance = static_cast<float>(std::hypot(static_cast<double>(e.offset.x), e.offset.y));
      e.angle = direction_of(e.reference, e.current);
      return;
    case RECOMPUTE_REFERENCE_MOVED:
      if ((flags & (ENTRY_DISTANCE_FIRST | ENTRY_SWEEP_FIRST)) != 0 && link != nullptr) {
        PointF foot = e.reference;
        link_foot(link, &e.reference, &foot);
        e.reference = foot;
        // Moving the reference along the arc moves the start of the sweep, so the base angle is
        // taken again and the same sweep laid off from it.
        if ((flags & ENTRY_SWEEP_FIRST) != 0) {
          e.base_angle = direction_of(link->centre, e.reference);
          recompute_entry(FIELD_ANGLE_OFFSET, flags);
          return;
        }
      }
      // Normally the point follows the reference at the same offset. After a lone Y of an X & Y
      // snap it stays where it is.
      if ((g_point_picking.xy_snap_state & 2) == 0)
        e.current = {e.reference.x + e.offset.x, e.reference.y + e.offset.y};
      show_reference_point(&e);
      return;
    case RECOMPUTE_OFFSET_X:
    case RECOMPUTE_OFFSET_Y:
      e.distance = static_cast<float>(std::hypot(static_cast<double>(e.offset.x), e.offset.y));
      e.current = {e.reference.x + e.offset.x, e.reference.y + e.offset.y};
      e.angle = direction_of(e.reference, e.current);
      return;
    case FIELD_DISTANCE:
      e.offset = polar({0.0f, 0.0f}, e.distance, e.angle);
      e.current = polar(e.reference, e.distance, e.angle);
      return;
    case FIELD_ENTRY_ANGLE:
      // The angle counts from base_angle, and the distance is kept, so the point turns about the
      // reference.
      e.current = polar(e.reference, e.distance, static_cast<double>(e.base_angle) + e.angle);
      e.offset = {e.current.x - e.reference.x, e.current.y - e.reference.y};
      return;
    case FIELD_ANGLE_OFFSET:
      if (link == nullptr) return;
      // The magnitude of link->code serves as the radius; its sign plays no part in the sweep.
      e.current = polar(link->centre, std::fabs(link->code),
                        static_cast<double>(e.base_angle) + e.angle_offset);
      e.offset = {e.current.x - e.reference.x, e.current.y - e.reference.y};
      return;
    default: return;
  }
}

int apply_typed_field(char* text, int flags, int kind) {
  float values[2];
  int xmode = 0, ymode = 0;
  if (!parse_typed_coordinates(values, text, &xmode, &ymode, kind)) return 0;
  const KindRow& row = kind_row(kind);
  recompute_entry(apply_typed_values(flags, row.flags, row.field - 'A', xmode, ymode, values), flags);
  // "5,3" returns 17 and "5<90" returns 49. A parse that succeeds sets at least one mode, so 0 can
  // only mean nothing was given.
  return ymode * 16 + xmode;
}

int typed_point_from_cursor(const char* text) {
  char copy[COORD_TEXT_MOST * 4 + 1] = {};
  std::strncpy(copy, text, sizeof copy - 1);
  PointF& out = g_point_picking.typed_point;
  // The cursor is the starting point, so relative values count from it and not from the entry's
  // reference. It also remains as the result when the text gives nothing.
  out = g_hover.cursor_point;
  float values[2];
  int xmode = 0, ymode = 0;
  if (!parse_typed_coordinates(values, copy, &xmode, &ymode, ENTRY_KIND_POINT)) return 0;
  if (ymode == AXIS_POLAR) return 1;
  if (xmode == AXIS_ABSOLUTE) out.x = values[0];
  else if (xmode == AXIS_RELATIVE) out.x += values[0];
  if (ymode == AXIS_ABSOLUTE) out.y = values[1];
  else if (ymode == AXIS_RELATIVE) out.y += values[1];
  return 1;
}

namespace {

// The value line's grammar; with marks, it notes every character it reads.
int parse_value_numbers(const char* text, float out[3], int most, std::string* read) {
  // Entries of out past the returned count are left untouched, so callers must go by the count.
  if (read != nullptr) read->assign(std::strlen(text), ' ');
  const ReadMarks marks{read, text};
  const char* p = text;
  if (*p == '=') marks.read(p++);
  int count = 0;
  while (count < most) {
    const char* end = p;
    const double v = read_c_number(p, &end);
    // Ends the loop at an empty place: "1,,2" gives one number.
    if (end == p) break;
    marks.read(p, end);
    out[count++] = static_cast<float>(v);
    p = skip_blanks(end);
    // The comma after the last number read leads to nothing read.
    if (*p != ',' || count == most) break;
    marks.read(p++);
  }
  return count;
}

// The reading of a text from its marks: what was read, in order, blanks run together.
TypedReading reading_of(const std::string& text, const std::string& read) {
  TypedReading r;
  bool unread = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_blank(c)) {
      if (!r.as_read.empty() && r.as_read.back() != ' ') r.as_read.push_back(' ');
      continue;
    }
    // In "1.2.3,5" the characters ".3" have no mark, so as_read becomes "1.2,5" and whole turns
    // false. Blanks are passed over before this test and never make a text partial.
    if (i >= read.size() || read[i] != 'r') {
      unread = true;
      continue;
    }
    r.as_read.push_back(c);
    if (c >= '0' && c <= '9') r.number_read = true;
  }
  while (!r.as_read.empty() && r.as_read.back() == ' ') r.as_read.pop_back();
  r.whole = !unread;
  return r;
}

std::string trimmed(const char* text) {
  std::string t = text != nullptr ? text : "";
  // For a text of blanks alone the search returns npos, which erases everything; the next line
  // then adds 1 to npos, wraps to 0 and is harmless.
  t.erase(0, t.find_first_not_of(" \t"));
  t.erase(t.find_last_not_of(" \t") + 1);
  return t;
}

}  // namespace

TypedReading read_typed_coordinates(const char* text, int kind) {
  // Trimmed beforehand so the grammar has no leading blanks to move, and marks made on the copy
  // also fit this string. The copy is needed because the grammar writes into its text.
  const std::string typed = trimmed(text);
  char copy[COORD_TEXT_MOST * 4 + 1] = {};
  std::strncpy(copy, typed.c_str(), sizeof copy - 1);
  // The grammar's X & Y snap state belongs to the entry line, not to this look at a text.
  const uint8_t xy = g_point_picking.xy_snap_state;
  float values[2];
  int xmode = 0, ymode = 0;
  std::string read;
  parse_coordinates(values, copy, &xmode, &ymode, kind, &read);
  g_point_picking.xy_snap_state = xy;
  return reading_of(typed.substr(0, read.size()), read);
}

TypedReading read_value_line_text(const char* text, int most) {
  const std::string typed = trimmed(text);
  float values[3];
  std::string read;
  // The clamp keeps the count within the three slots of values.
  parse_value_numbers(typed.c_str(), values, std::clamp(most, 1, 3), &read);
  return reading_of(typed, read);
}

bool tell_typed_reading(const char* text, const TypedReading& reading, const std::string& what_stays,
                        bool part_taken) {
  if (!typed_text_holds_number(text, what_stays)) return false;
  const std::string typed = trimmed(text);
  // The marks decide here because the parse result cannot: for "a5" the grammar returns true with
  // zero offsets although it read no character.
  if (!reading.number_read) {
    tell_reading_note("\"" + typed + "\" was not read: " + what_stays + ".");
    return false;
  }
  if (reading.whole) return true;
  if (part_taken) {
    tell_reading_note("\"" + typed + "\" was read as " + reading.as_read + ".");
    return true;
  }
  tell_reading_note("\"" + typed + "\" is not read as it stands: " + what_stays + ".");
  return false;
}

int parse_value_line(const char* text, float out[3]) { return parse_value_numbers(text, out, 3, nullptr); }

bool read_typed_number(const char* text, double* value, const std::string& what_stays) {
  // With a limit of one number, the comma in "5,3" is never marked, so the text is not whole and
  // is refused. *value is written only after this check passes.
  if (!tell_typed_reading(text, read_value_line_text(text, 1), what_stays)) return false;
  const char* p = skip_blanks(text != nullptr ? text : "");
  // The number is read again from the text to keep it as a double; the value line stores floats.
  if (*p == '=') ++p;
  *value = read_c_number(p, nullptr);
  return true;
}

void reset_coord_entry() {
  g_coord = CoordEntryState{};
  entry_back_is_go_back();
}
