// The plotter reader of the import: HP-GL and HP-GL/2 files (polyline-encoded numbers
// included) become polylines of rigid lines, one layer per pen. Positions are kept whole (no
// 16-bit wrap), coordinates may be decimal, every PE pair is a point, and the state is the
// reader's own, so each import starts afresh.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "import/import_nc.h"
#include "import/import_run.h"
#include "job/job_host.h"
#include "platform/files.h"

namespace {

constexpr int MAX_LIST_POINTS = 197;
constexpr int ESC = 27;
constexpr int MAX_PE_DIGITS = 10;
// Numbers beyond this are no coordinates (they would not fit the items' floats): they are
// counted, and what they give is not followed.
constexpr double HPGL_VALUE_LIMIT = 1e10;
// Positions in job units beyond this are not drawn.
constexpr double HPGL_LARGEST_POSITION = 1e30;

int peek(const HpglReader* r) { return r->pos < r->size ? r->data[r->pos] : -1; }
int take(HpglReader* r) { return r->pos < r->size ? r->data[r->pos++] : -1; }

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_number_start(int c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// Commands that draw (circles, arcs, rectangles, wedges, curves, labels) or turn the plot, which
// the reader does not follow: counted, so that the import's note tells what the drawing lacks.
constexpr const char* NOT_DRAWN[] = {"AA", "AR", "AT", "BR", "BZ", "CI", "EA", "ER",
                                     "EW", "LB", "RA", "RO", "WG"};

// Commands that, given values, change how the plotter draws the lines (dashes, a window that
// clips them), which the reader does not follow; given none, they set the plain way back.
// With what the note calls them.
constexpr std::pair<const char*, const NoteNoun*> CHANGED_BY_VALUES[] = {{"LT", &NOTE_HPGL_DASHES},
                                                                         {"IW", &NOTE_HPGL_WINDOW}};

bool is_changed_by_values(int a, int b) {
  for (const auto& [name, noun] : CHANGED_BY_VALUES)
    if (name[0] == a && name[1] == b) return true;
  return false;
}

// How the note names a command the reader did not follow.
const NoteNoun& noun_of_command(const std::string& command) {
  for (const auto& [name, noun] : CHANGED_BY_VALUES)
    if (command == name) return *noun;
  return NOTE_HPGL_COMMAND;
}

bool is_not_drawn(int a, int b) {
  for (const char* name : NOT_DRAWN)
    if (name[0] == a && name[1] == b) return true;
  return false;
}

void skip_escape(HpglReader* r) {
  int c = take(r);
  // Intermediate and parameter bytes, then the final byte.
  while (c >= 0x20 && c <= 0x3F) c = take(r);
}

// The next number of the command; false at ';', a letter or the end (the letter is left). A
// number beyond range is counted and given as NaN, so that what it takes part in is not used.
bool read_number(HpglReader* r, double* out) {
  for (;;) {
    const int c = peek(r);
    if (c < 0 || c == ';' || is_letter(c) || c == ESC) return false;
    if (is_number_start(c)) break;
    ++r->pos;  // separators: commas, blanks, line ends
  }
  char text[64];
  size_t n = 0;
  while (n + 1 < sizeof text && is_number_start(peek(r))) text[n++] = static_cast<char>(take(r));
  while (is_number_start(peek(r))) ++r->pos;  // an absurdly long number is cut
  text[n] = '\0';
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  *out = end == text ? 0.0 : v;
  if (!(std::fabs(*out) <= HPGL_VALUE_LIMIT)) {
    ++r->numbers_beyond_range;
    *out = std::nan("");
  }
  return true;
}

void skip_command(HpglReader* r) {
  for (int c = peek(r); c >= 0 && c != ';' && c != '\n' && !is_letter(c) && c != ESC; c = peek(r)) ++r->pos;
  if (peek(r) == ';') ++r->pos;
}

// A move to a point that is not known (a number beyond range, or relative to such a point)
// is lost: the pen's position is not known until an absolute move.
void queue_move(HpglReader* r, double x, double y, bool down) {
  r->lost = !std::isfinite(x) || !std::isfinite(y);
  r->queued.push_back({x, y, down, r->lost});
  r->last_x = x;
  r->last_y = y;
}

bool all_finite(const double* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// A point of the file (user units while SC is in force) in plotter units: absolute, or relative
// to the last position.
void to_plotter(const HpglReader* r, double u, double v, bool relative, double* x, double* y) {
  if (relative) {
    *x = r->last_x + (r->scaled ? u * r->scale_x : u);
    *y = r->last_y + (r->scaled ? v * r->scale_y : v);
  } else if (r->scaled) {
    *x = r->origin_x + (u - r->min_x) * r->scale_x;
    *y = r->origin_y + (v - r->min_y) * r->scale_y;
  } else {
    *x = u;
    *y = v;
  }
}

// The pairs after PU, PD, PA, PR: each a move with the pen's state. A PU without pairs lifts
// the pen where it stands.
void read_pairs(HpglReader* r, bool lift_without_pairs) {
  double u, v;
  bool any = false;
  while (read_number(r, &u)) {
    if (!read_number(r, &v)) break;
    double x, y;
    to_plotter(r, u, v, r->relative, &x, &y);
    queue_move(r, x, y, r->pen_down);
    any = true;
  }
  if (!any && lift_without_pairs) queue_move(r, r->last_x, r->last_y, false);
  if (peek(r) == ';') ++r->pos;
}

void read_polyline_encoded(HpglReader* r) {
  int base = 64;
  bool lift = false, absolute = false;
  for (;;) {
    const int c = take(r);
    if (c < 0 || c == ';') break;
    if (c == '7') base = 32;
    else if (c == '<') lift = true;
    else if (c == '=') absolute = true;
    else if (c == ':' || c == '>') {
      // Pen selection and fraction bits inside PE: the rest of the command is not read.
      while (peek(r) >= 0 && take(r) != ';') {}
      break;
    } else if (c >= 63) {
      const long dx = decode_pe_number(r, base, c);
      const long dy = dx == HPGL_PE_END ? HPGL_PE_END : decode_pe_number(r, base, 0);
      if (dx == HPGL_PE_END || dy == HPGL_PE_END) break;
      double x, y;
      to_plotter(r, static_cast<double>(dx), static_cast<double>(dy), !absolute, &x, &y);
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
// the plotter units per user unit (SC xmin,xfactor,ymin,yfactor,2) from P1. Without values
// scaling ends.
void read_scale(HpglReader* r) {
  double v[7];
  int n = 0;
  double extra;
  while (n < 7 && read_number(r, &v[n])) ++n;
  while (read_number(r, &extra)) {}
  if (n == 0) {
    r->scaled = false;
    return;
  }
  if (n < 4 || !all_finite(v, n)) return;
  const int type = n >= 5 && (v[4] == 1 || v[4] == 2) ? static_cast<int>(v[4]) : 0;
  r->min_x = v[0];
  r->min_y = v[2];
  r->origin_x = r->p1x;
  r->origin_y = r->p1y;
  if (type == 2) {
    if (v[1] == 0 || v[3] == 0) return;
    r->scale_x = v[1];
    r->scale_y = v[3];
    r->scaled = true;
    return;
  }
  if (v[1] == v[0] || v[3] == v[2] || r->p2x == r->p1x || r->p2y == r->p1y) return;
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
  r->scaled = true;
}

// IP p1x,p1y[,p2x,p2y]: new scaling points (with P1 alone P2 keeps its distance from it; without
// values those of the sheet). Scaling ends until the next SC.
void read_scaling_points(HpglReader* r) {
  double v[4];
  int n = 0;
  double extra;
  while (n < 4 && read_number(r, &v[n])) ++n;
  while (read_number(r, &extra)) {}
  r->scaled = false;
  if (n == 0) {
    r->p1x = r->p1y = 0;
    r->p2x = HPGL_DEFAULT_P2X;
    r->p2y = HPGL_DEFAULT_P2Y;
    return;
  }
  if (n < 2 || !all_finite(v, n)) return;
  const double width = r->p2x - r->p1x, height = r->p2y - r->p1y;
  r->p1x = v[0];
  r->p1y = v[1];
  r->p2x = n >= 4 ? v[2] : v[0] + width;
  r->p2y = n >= 4 ? v[3] : v[1] + height;
}

// IN and DF in the middle of a plot, as the plotter holds them: the pen lifted where it
// stands, absolute coordinates, scaling ended, and P1 back at the origin (P2 stays).
void set_defaults(HpglReader* r) {
  r->pen_down = false;
  r->relative = false;
  r->scaled = false;
  r->p1x = r->p1y = 0;
}

}  // namespace

long decode_pe_number(HpglReader* r, int base, int first) {
  long long value = 0, weight = 1;
  int c = first != 0 ? first : take(r);
  for (int digits = 0;; c = take(r)) {
    if (c < 0) return HPGL_PE_END;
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
      *x = m.x;
      *y = m.y;
      if (m.lost) return HPGL_PEN_LOST;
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
    const int a = std::toupper(c);
    if (a == 'P' && c2 == 'U') {
      r->pen_down = false;
      read_pairs(r, true);
    } else if (a == 'P' && c2 == 'D') {
      r->pen_down = true;
      read_pairs(r, false);
    } else if (a == 'P' && (c2 == 'A' || c2 == 'R')) {
      r->relative = c2 == 'R';
      read_pairs(r, false);
    } else if (a == 'P' && c2 == 'E') {
      read_polyline_encoded(r);
    } else if (a == 'R' && c2 == 'R') {
      double dx, dy;
      if (read_number(r, &dx) && read_number(r, &dy)) {
        double x, y;
        to_plotter(r, dx, dy, true, &x, &y);
        queue_move(r, x, y, true);
      }
      skip_command(r);
    } else if ((a == 'I' && c2 == 'N') || (a == 'D' && c2 == 'F')) {
      set_defaults(r);
      skip_command(r);
    } else if (a == 'I' && c2 == 'P') {
      read_scaling_points(r);
    } else if (a == 'S' && c2 == 'C') {
      read_scale(r);
    } else if (a == 'S' && c2 == 'P') {
      double pen = 0;
      read_number(r, &pen);
      skip_command(r);
      r->pen = pen >= 0 && pen < 1000 ? static_cast<int>(pen) : 0;
      return HPGL_PEN_SELECT;
    } else if (is_changed_by_values(a, c2)) {
      double value = 0;
      if (read_number(r, &value)) ++r->not_drawn[std::string{static_cast<char>(a), static_cast<char>(c2)}];
      skip_command(r);
    } else if (a == 'L' && c2 == 'B') {
      ++r->not_drawn["LB"];
      while (peek(r) >= 0 && take(r) != 3) {}
    } else {
      if (is_not_drawn(a, c2)) ++r->not_drawn[std::string{static_cast<char>(a), static_cast<char>(c2)}];
      skip_command(r);
    }
  }
}

namespace {

struct PointList {
  std::vector<float> xs, ys;
  void restart(float x, float y) {
    xs.assign(1, x);
    ys.assign(1, y);
  }
};

int flush_list(ImportRun* run, PointList* list) {
  const int n = static_cast<int>(list->xs.size());
  const int result = n >= 2 ? write_temp_polyline(&run->writer, list->xs.data(), list->ys.data(), n) : 0;
  if (n >= 1) list->restart(list->xs.back(), list->ys.back());
  return result;
}

}  // namespace

int read_hpgl_file(ImportRun* run, const std::string& path) {
  const int64_t size = file_size(path);
  if (size < 0) return reject_import_file(run, nullptr, "the file cannot be opened");
  if (size > IMPORT_MAX_TEXT_BYTES) return reject_import_file(run, nullptr, "the file is too large to import");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  FILE* file = std::fopen(path.c_str(), "rb");
  const size_t got = file == nullptr ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  if (file != nullptr) std::fclose(file);
  if (file == nullptr || got != bytes.size()) return reject_import_file(run, nullptr, "the file cannot be read");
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
      // The lines to and from a point that is not known are not drawn from a guess.
      if (drawing && flush_list(run, &list) != 0) return reject_import_file(run, nullptr, write_failure_reason(run));
      drawing = false;
      list.xs.clear();
      list.ys.clear();
      at_known = false;
      continue;
    }
    const float fx = moves ? static_cast<float>(x * run->plotter_unit) : 0.0f;
    const float fy = moves ? static_cast<float>(y * run->plotter_unit) : 0.0f;
    if (action == HPGL_PEN_DOWN) {
      if (!drawing) {
        // Drawn from where the pen stands; from its own point when that is not known.
        if (list.xs.empty()) at_known ? list.restart(at_x, at_y) : list.restart(fx, fy);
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
