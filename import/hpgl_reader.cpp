// The plotter reader of the import: HP-GL and HP-GL/2 files (polyline-encoded numbers
// included) become polylines of rigid lines, one layer per pen. Positions are kept whole (no
// 16-bit wrap), coordinates may be decimal, every PE pair is a point, and the state is the
// reader's own, so each import starts afresh. Arcs, circles and the edges of rectangles,
// wedges and polygons are drawn as a plotter draws them (hpgl_shapes.cpp); what the reader does
// not draw (fills, curves, labels, symbols, ticks) is named in the note, and where such a
// command leaves the pen where the reader does not follow (a label), the lines from there are
// named, not drawn, until an absolute move.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "import/hpgl_shapes.h"
#include "import/import_nc.h"
#include "import/import_run.h"
#include "job/job_host.h"
#include "platform/files.h"

namespace {

constexpr int MAX_LIST_POINTS = 197;
constexpr int ESC = 27;
constexpr int MAX_PE_DIGITS = 10;
// Fraction bits of PE beyond these make every number 0 or beyond range alike.
constexpr long MAX_FRACTION_BITS = 64;
// Numbers beyond this are no coordinates (they would not fit the items' floats): they are
// counted, and what they give is not followed.
constexpr double HPGL_VALUE_LIMIT = 1e10;
// Positions in job units beyond this are not drawn.
constexpr double HPGL_LARGEST_POSITION = 1e30;

int peek(const HpglReader* r) { return r->pos < r->size ? r->data[r->pos] : -1; }
int take(HpglReader* r) { return r->pos < r->size ? r->data[r->pos++] : -1; }

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit_or_point(int c) { return (c >= '0' && c <= '9') || c == '.'; }
bool is_sign(int c) { return c == '-' || c == '+'; }

// Commands that, given values, change how the plotter draws the lines (dashes, a window that
// clips them), which the reader does not follow; given none, they set the plain way back.
// With what the note calls them.
constexpr std::pair<const char*, const NoteNoun*> CHANGED_BY_VALUES[] = {{"LT", &NOTE_HPGL_DASHES},
                                                                         {"IW", &NOTE_HPGL_WINDOW}};

// How the note names a command the reader did not follow.
const NoteNoun& noun_of_command(const std::string& command) {
  for (const auto& [name, noun] : CHANGED_BY_VALUES)
    if (command == name) return *noun;
  return NOTE_HPGL_COMMAND;
}

void name_command(HpglReader* r, const char* command) { ++r->not_drawn[command]; }

void skip_escape(HpglReader* r) {
  int c = take(r);
  // Intermediate and parameter bytes, then the final byte.
  while (c >= 0x20 && c <= 0x3F) c = take(r);
}

// A number of the file as a coordinate: one beyond range is counted and given as NaN, so that
// what it takes part in is not used.
double checked_value(HpglReader* r, double v) {
  if (std::fabs(v) <= HPGL_VALUE_LIMIT) return v;
  ++r->numbers_beyond_range;
  return std::nan("");
}

// The next number of the command; false at ';', a letter or the end (the letter is left). A
// number is a sign, digits and a point; a sign after its first character begins the next
// number, as HP-GL's syntax lets a sign stand for the separator ("PD1000-500,2000+0").
bool read_number(HpglReader* r, double* out) {
  for (;;) {
    const int c = peek(r);
    if (c < 0 || c == ';' || is_letter(c) || c == ESC) return false;
    if (is_digit_or_point(c)) break;
    if (is_sign(c) && r->pos + 1 < r->size && is_digit_or_point(r->data[r->pos + 1])) break;
    ++r->pos;  // separators: commas, blanks, line ends, a sign that signs nothing
  }
  char text[64];
  size_t n = 0;
  if (is_sign(peek(r))) text[n++] = static_cast<char>(take(r));
  while (n + 1 < sizeof text && is_digit_or_point(peek(r))) text[n++] = static_cast<char>(take(r));
  while (is_digit_or_point(peek(r))) ++r->pos;  // an absurdly long number is cut
  text[n] = '\0';
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  *out = checked_value(r, end == text ? 0.0 : v);
  return true;
}

// Past the rest of the command: its values, and its quoted strings whole (CO"...", BP), so
// that nothing inside them is read as a command.
void skip_command(HpglReader* r) {
  for (int c = peek(r); c >= 0 && c != ';' && c != '\n' && !is_letter(c) && c != ESC; c = peek(r)) {
    ++r->pos;
    if (c == '"')
      while (peek(r) >= 0 && take(r) != '"') {}
  }
  if (peek(r) == ';') ++r->pos;
}

// The next `most` numbers of the command into v, no more; how many there were.
int read_numbers_of_set(HpglReader* r, double* v, int most) {
  int n = 0;
  while (n < most && read_number(r, &v[n])) ++n;
  return n;
}

// Up to `most` numbers of the command into v (the rest passed over); how many.
int read_numbers(HpglReader* r, double* v, int most) {
  const int n = read_numbers_of_set(r, v, most);
  double extra;
  while (read_number(r, &extra)) {}
  return n;
}

bool all_finite(const double* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// What PU, PD, PA, PR do given no pairs: PU lifts the pen where it stands, PD lowers it there
// (a dot, unless a line goes on from it), PA and PR set the mode alone.
enum class WithoutPairs { NOTHING, LIFT, DOT };

// The pairs after PU, PD, PA, PR: each a move with the pen's state.
void read_pairs(HpglReader* r, WithoutPairs without) {
  double u, v;
  bool any = false;
  while (read_number(r, &u)) {
    if (!read_number(r, &v)) break;
    double x, y;
    to_plotter(r, u, v, r->relative, &x, &y);
    queue_move(r, x, y, r->pen_down);
    any = true;
  }
  if (!any && without == WithoutPairs::LIFT) queue_move(r, r->last_x, r->last_y, false);
  if (!any && without == WithoutPairs::DOT) queue_dot(r);
  if (peek(r) == ';') ++r->pos;
}

// PE: polyline-encoded pairs, relative to the pen unless flagged absolute, each drawn unless
// flagged pen up. Its flags: '7' seven-bit numbers (base 32) from then on, '<' the next pair
// with the pen up, '=' the next pair absolute, and, each followed by an encoded number, ':' a
// pen selected and '>' the fraction bits of the numbers that follow (a number with n bits is
// its whole value divided by 2^n).
void read_polyline_encoded(HpglReader* r) {
  int base = 64, fraction_bits = 0;
  bool lift = false, absolute = false;
  for (;;) {
    const int c = take(r);
    if (c < 0 || c == ';') break;
    if (c == '7') {
      base = 32;
    } else if (c == '<') {
      lift = true;
    } else if (c == '=') {
      absolute = true;
    } else if (c == ':' || c == '>') {
      const long value = decode_pe_number(r, base, 0);
      if (value == HPGL_PE_END) break;
      if (c == ':') queue_pen_select(r, value >= 0 && value < 1000 ? static_cast<int>(value) : 0);
      else fraction_bits = static_cast<int>(std::clamp(value, -MAX_FRACTION_BITS, MAX_FRACTION_BITS));
    } else if (c >= 63) {
      const long dx = decode_pe_number(r, base, c);
      const long dy = dx == HPGL_PE_END ? HPGL_PE_END : decode_pe_number(r, base, 0);
      if (dx == HPGL_PE_END || dy == HPGL_PE_END) break;
      double x, y;
      to_plotter(r, checked_value(r, std::ldexp(static_cast<double>(dx), -fraction_bits)),
                 checked_value(r, std::ldexp(static_cast<double>(dy), -fraction_bits)), !absolute, &x, &y);
      queue_move(r, x, y, !lift);
      r->pen_down = !lift;
      lift = false;
      absolute = false;
    }
  }
}

// SC xmin,xmax,ymin,ymax[,type[,left,bottom]]: user units from then on. Type 0 stretches the
// user rectangle onto P1-P2; type 1 keeps its shape, the smaller factor for both axes, and
// places it at left and bottom per cent of the room left over (50 by default); type 2 gives
// the plotter units per user unit (SC xmin,xfactor,ymin,yfactor,2) from P1. The values are
// kept: user units follow P1 and P2 when IP or IR moves them. False, the scale as it was, for
// values that give no scale.
bool apply_scale(HpglReader* r, const double* v, int n) {
  const int type = n >= 5 && (v[4] == 1 || v[4] == 2) ? static_cast<int>(v[4]) : 0;
  if (type == 2 ? v[1] == 0 || v[3] == 0
                : v[1] == v[0] || v[3] == v[2] || r->p2x == r->p1x || r->p2y == r->p1y)
    return false;
  r->min_x = v[0];
  r->min_y = v[2];
  r->origin_x = r->p1x;
  r->origin_y = r->p1y;
  r->scaled = true;
  if (type == 2) {
    r->scale_x = v[1];
    r->scale_y = v[3];
    return true;
  }
  r->scale_x = (r->p2x - r->p1x) / (v[1] - v[0]);
  r->scale_y = (r->p2y - r->p1y) / (v[3] - v[2]);
  if (type == 1) {
    const double factor = std::min(std::fabs(r->scale_x), std::fabs(r->scale_y));
    const double left = n >= 6 ? v[5] : 50, bottom = n >= 7 ? v[6] : 50;
    const double room_x = std::fabs(r->p2x - r->p1x) - std::fabs(v[1] - v[0]) * factor;
    const double room_y = std::fabs(r->p2y - r->p1y) - std::fabs(v[3] - v[2]) * factor;
    r->origin_x += std::copysign(room_x * left / 100, r->p2x - r->p1x);
    r->origin_y += std::copysign(room_y * bottom / 100, r->p2y - r->p1y);
    r->scale_x = std::copysign(factor, r->scale_x);
    r->scale_y = std::copysign(factor, r->scale_y);
  }
  return true;
}

// SC; without values scaling ends.
void read_scale(HpglReader* r) {
  double v[HpglReader::SCALE_VALUES];
  const int n = read_numbers(r, v, HpglReader::SCALE_VALUES);
  if (n == 0) {
    r->scaled = false;
    return;
  }
  if (n < 4 || !all_finite(v, n) || !apply_scale(r, v, n)) return;
  std::copy(v, v + n, r->scale_values);
  r->scale_count = n;
}

// New scaling points (with P1 alone P2 keeps its distance from it; without values those of the
// sheet). Under SC the user units follow them, as HP-GL's description of scaling has it: the same
// user rectangle on the new P1-P2.
void set_scaling_points(HpglReader* r, const double* v, int n) {
  if (n == 0) {
    r->p1x = r->p1y = 0;
    r->p2x = HPGL_DEFAULT_P2X;
    r->p2y = HPGL_DEFAULT_P2Y;
  } else if (n >= 2 && all_finite(v, n)) {
    const double width = r->p2x - r->p1x, height = r->p2y - r->p1y;
    r->p1x = v[0];
    r->p1y = v[1];
    r->p2x = n >= 4 ? v[2] : v[0] + width;
    r->p2y = n >= 4 ? v[3] : v[1] + height;
  } else {
    return;
  }
  if (r->scaled) apply_scale(r, r->scale_values, r->scale_count);
}

// IP p1x,p1y[,p2x,p2y]: the points in plotter units.
void read_scaling_points(HpglReader* r) {
  double v[4];
  set_scaling_points(r, v, read_numbers(r, v, 4));
}

// IR: the points in per cent of the sheet.
void read_relative_scaling_points(HpglReader* r) {
  double v[4];
  const int n = read_numbers(r, v, 4);
  for (int k = 0; k < n; ++k) v[k] *= (k % 2 == 0 ? HPGL_DEFAULT_P2X : HPGL_DEFAULT_P2Y) / 100;
  set_scaling_points(r, v, n);
}

// IN and DF in the middle of a plot, as the plotter holds them: the pen lifted where it
// stands, absolute coordinates, scaling ended, P1 back at the origin (P2 stays), labels ended
// by ETX, chords by angle, polygon mode ended.
void set_defaults(HpglReader* r) {
  r->pen_down = false;
  r->relative = false;
  r->scaled = false;
  r->p1x = r->p1y = 0;
  r->label_terminator = HPGL_END_OF_TEXT;
  r->terminator_printed = false;
  r->chord_deviation = false;
  r->polygon_mode = false;
  skip_command(r);
}

// IN also sets the plot straight.
void initialize(HpglReader* r) {
  set_defaults(r);
  r->rotation = 0;
}

double nan_value() { return std::nan(""); }

// A length of the file (a radius) in plotter units.
double plotter_length(const HpglReader* r, double length) { return r->scaled ? length * r->scale_x : length; }

// AA x,y,sweep[,chord]; AR dx,dy,sweep[,chord].
void read_arc_about(HpglReader* r, bool relative) {
  double v[4], cx, cy;
  const int n = read_numbers(r, v, 4);
  if (n < 3) return;
  to_plotter(r, v[0], v[1], relative, &cx, &cy);
  draw_arc_about(r, cx, cy, v[2], n >= 4 ? v[3] : nan_value());
}

// AT xi,yi,xe,ye[,chord]; RT, both points from the pen.
void read_arc_through(HpglReader* r, bool relative) {
  double v[5], xi, yi, xe, ye;
  const int n = read_numbers(r, v, 5);
  if (n < 4) return;
  to_plotter(r, v[0], v[1], relative, &xi, &yi);
  to_plotter(r, v[2], v[3], relative, &xe, &ye);
  draw_arc_through(r, xi, yi, xe, ye, n >= 5 ? v[4] : nan_value());
}

// CI radius[,chord].
void read_circle(HpglReader* r) {
  double v[2];
  const int n = read_numbers(r, v, 2);
  if (n >= 1) draw_circle(r, plotter_length(r, v[0]), n >= 2 ? v[1] : nan_value());
}

// EA x,y; ER dx,dy.
void read_rectangle_edges(HpglReader* r, bool relative) {
  double v[2], x, y;
  if (read_numbers(r, v, 2) < 2) return;
  to_plotter(r, v[0], v[1], relative, &x, &y);
  draw_rectangle_edges(r, x, y);
}

// EW radius,start,sweep[,chord].
void read_wedge_edges(HpglReader* r) {
  double v[4];
  const int n = read_numbers(r, v, 4);
  if (n >= 3) draw_wedge_edges(r, plotter_length(r, v[0]), v[1], v[2], n >= 4 ? v[3] : nan_value());
}

// BZ, BR: Bezier curves, named; the pen goes to the end of each, drawing or not.
void read_curves(HpglReader* r, bool relative, const char* name) {
  double v[6];
  bool any = false;
  for (int n; (n = read_numbers_of_set(r, v, 6)) == 6; any = true) {
    double x, y;
    to_plotter(r, v[4], v[5], relative, &x, &y);
    queue_move(r, x, y, false);
  }
  if (any) name_command(r, name);
  skip_command(r);
}

// The text of a label (LB, BL, WD, MG), up to the label terminator; whether it draws anything
// (every byte but the terminator does, control codes moving the pen; the terminator under
// DT's mode 0).
bool read_label_text(HpglReader* r) {
  bool drawn = false;
  for (int c = take(r); c >= 0; c = take(r)) {
    if (c == r->label_terminator) return drawn || r->terminator_printed;
    drawn = true;
  }
  return drawn;
}

// A label, named; the pen goes where its last character leaves it, which the reader does not
// follow.
void read_label(HpglReader* r) {
  if (!read_label_text(r)) return;
  name_command(r, "LB");
  lose_pen(r, "LB");
}

void read_buffered_label(HpglReader* r) { r->label_buffered = read_label_text(r); }

void print_buffered_label(HpglReader* r) {
  skip_command(r);
  if (!r->label_buffered) return;
  name_command(r, "PB");
  lose_pen(r, "PB");
}

// MG "text" of HP-GL/2, or a text to the label terminator as WD takes it.
void read_message(HpglReader* r) {
  if (peek(r) == '"') return skip_command(r);
  read_label_text(r);
}

// DT t[,mode]: the byte that ends labels (without it, ETX), drawn with them under mode 0.
void read_label_terminator(HpglReader* r) {
  const int t = peek(r);
  r->label_terminator = HPGL_END_OF_TEXT;
  r->terminator_printed = false;
  if (t < 0 || t == ';' || t == 0 || t == '\n' || t == ESC) return skip_command(r);
  ++r->pos;
  r->label_terminator = t;
  double mode = 1;
  if (peek(r) == ',') {
    ++r->pos;
    read_number(r, &mode);
  }
  r->terminator_printed = mode == 0;
  skip_command(r);
}

// SM c: a symbol drawn at each point from now on, named; SM alone ends it.
void read_symbol_mode(HpglReader* r) {
  const int c = peek(r);
  if (c > ' ' && c != ';' && c != ESC) {
    ++r->pos;
    name_command(r, "SM");
  }
  skip_command(r);
}

// A command that draws what the reader does not (fills, ticks), named; the pen stays.
void name_and_skip(HpglReader* r, const char* name) {
  name_command(r, name);
  skip_command(r);
}

// A command that moves the pen by character cells (CP, UC), named; where it leaves the pen the
// reader does not follow.
void name_and_lose_pen(HpglReader* r, const char* name) {
  skip_command(r);
  name_command(r, name);
  lose_pen(r, name);
}

// FP: the polygon filled, named where it has edges; the pen is left where the reader does not
// follow.
void fill_polygon(HpglReader* r) {
  skip_command(r);
  for (const HpglReader::Move& m : r->polygon)
    if (m.down) return name_and_lose_pen(r, "FP");
}

void read_polygon_mode(HpglReader* r) {
  double v[1];
  const int n = read_numbers(r, v, 1);
  take_polygon_mode(r, n == 1 && (v[0] == 1 || v[0] == 2) ? static_cast<int>(v[0]) : 0);
  skip_command(r);
}

// RO angle: the plot turned about the origin by 0, 90, 180 or 270 degrees.
void read_rotation(HpglReader* r) {
  double v[1];
  const int n = read_numbers(r, v, 1);
  const long angle = n == 1 && std::fabs(v[0]) < 1e6 ? ((std::lround(v[0]) % 360) + 360) % 360 : 0;
  if (angle % 90 == 0) r->rotation = static_cast<int>(angle);
  skip_command(r);
}

// CT mode: 1 gives the chords of arcs as a distance from the arc, 0 as an angle.
void read_chord_mode(HpglReader* r) {
  double v[1];
  r->chord_deviation = read_numbers(r, v, 1) == 1 && v[0] == 1;
  skip_command(r);
}

// LT, IW: named when given values.
void read_changed_by_values(HpglReader* r, const char* name) {
  double value = 0;
  if (read_number(r, &value)) name_command(r, name);
  skip_command(r);
}

// Every command the reader follows, and what it does; any other is passed over.
struct CommandReader {
  const char name[3];
  void (*read)(HpglReader* r);
};
constexpr CommandReader COMMAND_READERS[] = {
    {"PU", [](HpglReader* r) { r->pen_down = false, read_pairs(r, WithoutPairs::LIFT); }},
    {"PD", [](HpglReader* r) { r->pen_down = true, read_pairs(r, WithoutPairs::DOT); }},
    {"PA", [](HpglReader* r) { r->relative = false, read_pairs(r, WithoutPairs::NOTHING); }},
    {"PR", [](HpglReader* r) { r->relative = true, read_pairs(r, WithoutPairs::NOTHING); }},
    {"PE", read_polyline_encoded},
    {"IN", initialize},
    {"DF", set_defaults},
    {"IP", read_scaling_points},
    {"IR", read_relative_scaling_points},
    {"SC", read_scale},
    {"RO", read_rotation},
    {"CT", read_chord_mode},
    {"AA", [](HpglReader* r) { read_arc_about(r, false); }},
    {"AR", [](HpglReader* r) { read_arc_about(r, true); }},
    {"AT", [](HpglReader* r) { read_arc_through(r, false); }},
    {"RT", [](HpglReader* r) { read_arc_through(r, true); }},
    {"CI", read_circle},
    {"EA", [](HpglReader* r) { read_rectangle_edges(r, false); }},
    {"ER", [](HpglReader* r) { read_rectangle_edges(r, true); }},
    {"EW", read_wedge_edges},
    {"PM", read_polygon_mode},
    {"EP", [](HpglReader* r) { skip_command(r), draw_polygon_edges(r); }},
    {"FP", fill_polygon},
    {"RA", [](HpglReader* r) { name_and_skip(r, "RA"); }},
    {"RR", [](HpglReader* r) { name_and_skip(r, "RR"); }},
    {"WG", [](HpglReader* r) { name_and_skip(r, "WG"); }},
    {"XT", [](HpglReader* r) { name_and_skip(r, "XT"); }},
    {"YT", [](HpglReader* r) { name_and_skip(r, "YT"); }},
    {"BZ", [](HpglReader* r) { read_curves(r, false, "BZ"); }},
    {"BR", [](HpglReader* r) { read_curves(r, true, "BR"); }},
    {"LB", read_label},
    {"BL", read_buffered_label},
    {"PB", print_buffered_label},
    {"WD", [](HpglReader* r) { read_label_text(r); }},
    {"MG", read_message},
    {"DT", read_label_terminator},
    {"SM", read_symbol_mode},
    {"CP", [](HpglReader* r) { name_and_lose_pen(r, "CP"); }},
    {"UC", [](HpglReader* r) { name_and_lose_pen(r, "UC"); }},
    {"LT", [](HpglReader* r) { read_changed_by_values(r, "LT"); }},
    {"IW", [](HpglReader* r) { read_changed_by_values(r, "IW"); }},
};

}  // namespace

long decode_pe_number(HpglReader* r, int base, int first) {
  long long value = 0, weight = 1;
  int c = first != 0 ? first : take(r);
  for (int digits = 0;; c = take(r)) {
    if (c < 0) return HPGL_PE_END;
    if (c == ';') {
      --r->pos;  // the command ends inside the number: the number is not there
      return HPGL_PE_END;
    }
    if (c < 63) continue;  // blanks and line ends inside the encoding
    if (++digits > MAX_PE_DIGITS) return HPGL_PE_END;
    const bool last = base == 64 ? c > 190 : c >= 95;
    const int digit = last ? c - (base == 64 ? 191 : 95) : c - 63;
    value += digit * weight;
    if (last) break;
    weight *= base;
  }
  const long half = static_cast<long>(value / 2);
  return (value & 1) != 0 ? -half : half;
}

int read_hpgl_command(HpglReader* r, double* x, double* y) {
  for (;;) {
    if (r->next_queued < r->queued.size()) {
      const HpglReader::Move& m = r->queued[r->next_queued++];
      if (m.pen >= 0) {
        r->pen = m.pen;
        return HPGL_PEN_SELECT;
      }
      *x = m.x;
      *y = m.y;
      if (m.lost) {
        r->returned_by = m.by;
        r->returned_down = m.down;
        return HPGL_PEN_LOST;
      }
      if (m.dot) return HPGL_PEN_DOT;
      return m.down ? HPGL_PEN_DOWN : HPGL_PEN_UP;
    }
    r->queued.clear();
    r->next_queued = 0;
    const int c = take(r);
    if (c < 0) return HPGL_END;
    if (c == ESC) {
      skip_escape(r);
      continue;
    }
    if (!is_letter(c)) continue;
    const int c2 = std::toupper(peek(r));
    if (!is_letter(c2)) continue;
    ++r->pos;
    const char name[3] = {static_cast<char>(std::toupper(c)), static_cast<char>(c2), '\0'};
    if (std::strcmp(name, "SP") == 0) {
      double pen = 0;
      read_number(r, &pen);
      skip_command(r);
      r->pen = pen >= 0 && pen < 1000 ? static_cast<int>(pen) : 0;
      return HPGL_PEN_SELECT;
    }
    const auto reader = std::find_if(std::begin(COMMAND_READERS), std::end(COMMAND_READERS),
                                     [&name](const CommandReader& k) { return std::strcmp(k.name, name) == 0; });
    if (reader != std::end(COMMAND_READERS)) reader->read(r);
    else skip_command(r);
  }
}

namespace {

struct PointList {
  std::vector<float> xs, ys;
  bool dot = false;  // the pen was lowered at its first point: one point alone is a dot
  void restart(float x, float y) {
    xs.assign(1, x);
    ys.assign(1, y);
    dot = false;
  }
};

int write_dot(ImportRun* run, float x, float y) {
  LinkRecord links[2] = {};
  links[0].point = links[1].point = {x, y};
  links[0].code = LINK_POINT;
  return write_temp_item(&run->writer, links, ITEM_POINT);
}

int flush_list(ImportRun* run, PointList* list) {
  const int n = static_cast<int>(list->xs.size());
  int result = 0;
  if (n >= 2) result = write_temp_polyline(&run->writer, list->xs.data(), list->ys.data(), n);
  else if (n == 1 && list->dot) result = write_dot(run, list->xs[0], list->ys[0]);
  if (n >= 1) list->restart(list->xs.back(), list->ys.back());
  return result;
}

}  // namespace

int read_hpgl_file(ImportRun* run, const std::string& path) {
  const int64_t size = file_size(path);
  if (size < 0) return reject_unreadable_file(run, "the file cannot be opened");
  if (size > IMPORT_MAX_TEXT_BYTES) return reject_import_file(run, nullptr, "the file is too large to import");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  FILE* file = std::fopen(path.c_str(), "rb");
  const int open_errno = errno;
  const size_t got = file == nullptr ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  if (file != nullptr) std::fclose(file);
  if (file == nullptr)
    return reject_unreadable_file(run, std::string("the file cannot be opened: ") + std::strerror(open_errno));
  if (got != bytes.size()) return reject_unreadable_file(run, "the file cannot be read");
  const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  if (nul != nullptr) {
    const std::string where = "byte " + std::to_string(static_cast<const unsigned char*>(nul) - bytes.data());
    return reject_import_file(run, where.c_str(), "the file is binary, not a plotter file");
  }
  HpglReader reader;
  reader.data = bytes.data();
  reader.size = bytes.size();
  run->writer.layer = 0;
  PointList list;
  bool drawing = false;
  double x = 0, y = 0;
  float at_x = 0, at_y = 0;  // where the pen stands, job units
  bool at_known = true;      // false after a move to a point beyond range
  std::string lost_by;       // the command that left the pen where it stands unknown
  for (int64_t step = 0;; ++step) {
    if (step % 1024 == 0 && job_escape_pressed()) return 1;
    int action = read_hpgl_command(&reader, &x, &y);
    // A scale of extreme numbers can send a point past anything the items' floats hold.
    const bool moves = action == HPGL_PEN_DOWN || action == HPGL_PEN_UP;
    if (moves && (!(std::fabs(x * run->plotter_unit) <= HPGL_LARGEST_POSITION) ||
                  !(std::fabs(y * run->plotter_unit) <= HPGL_LARGEST_POSITION))) {
      note_left_out(run, NOTE_HPGL_POSITION_BEYOND_RANGE);
      action = HPGL_PEN_LOST;
    }
    if (action == HPGL_PEN_LOST) {
      // The lines to and from a point that is not known are not drawn from a guess; those from
      // where a command left the pen are named with it.
      lost_by = reader.returned_by;
      if (reader.returned_down && !lost_by.empty()) note_left_out(run, NOTE_HPGL_LINE_FROM_LOST_PEN, lost_by);
      if (drawing && flush_list(run, &list) != 0) return reject_import_file(run, nullptr, write_failure_reason(run));
      drawing = false;
      list.xs.clear();
      list.ys.clear();
      at_known = false;
      continue;
    }
    const float fx = moves ? static_cast<float>(x * run->plotter_unit) : 0.0f;
    const float fy = moves ? static_cast<float>(y * run->plotter_unit) : 0.0f;
    if (action == HPGL_PEN_DOT) {
      // Where the pen stands on the sheet, which a turn of RO since the last move does not
      // change; not drawn where that is not known.
      if (!drawing && at_known) {
        list.restart(at_x, at_y);
        drawing = true;
      }
      list.dot = drawing;
      continue;
    }
    if (action == HPGL_PEN_DOWN) {
      if (!drawing) {
        // Drawn from where the pen stands; from its own point when that is not known.
        if (list.xs.empty()) at_known ? list.restart(at_x, at_y) : list.restart(fx, fy);
        if (list.xs.size() == 1 && !at_known && !lost_by.empty()) note_left_out(run, NOTE_HPGL_LINE_FROM_LOST_PEN, lost_by);
        drawing = true;
      }
      at_known = true;
      if (list.xs.back() != fx || list.ys.back() != fy) {
        list.xs.push_back(fx);
        list.ys.push_back(fy);
      }
      at_x = fx;
      at_y = fy;
      if (static_cast<int>(list.xs.size()) >= MAX_LIST_POINTS && flush_list(run, &list) != 0)
        return reject_import_file(run, nullptr, write_failure_reason(run));
      continue;
    }
    if (drawing && flush_list(run, &list) != 0)
      return reject_import_file(run, nullptr, write_failure_reason(run));
    drawing = false;
    if (action == HPGL_END) {
      for (const auto& [command, count] : reader.not_drawn) note_left_out(run, noun_of_command(command), command, count);
      if (reader.numbers_beyond_range > 0)
        note_left_out(run, NOTE_HPGL_NUMBER_BEYOND_RANGE, {}, reader.numbers_beyond_range);
      return 0;
    }
    if (action == HPGL_PEN_UP) {
      list.restart(fx, fy);
      at_x = fx;
      at_y = fy;
      at_known = true;
    }
    if (action == HPGL_PEN_SELECT)
      run->writer.layer = reader.pen > LAYER_LAST_USER ? 0 : static_cast<uint8_t>(reader.pen);
  }
}
