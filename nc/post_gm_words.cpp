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
#include "nc/cam_host.h"
#include "nc/nc_extents.h"
#include "nc/nc_program_text.h"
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

using namespace post_gm_internal;

namespace {

// Lines that carry no line number.
constexpr char UNNUMBERED_STARTS[] = "%{}:.O&";

bool starts_unnumbered(std::string_view text) {
  return !text.empty() && text[0] != '\0' && std::strchr(UNNUMBERED_STARTS, text[0]) != nullptr;
}

}  // namespace

namespace post_gm_internal {

// The most output units a word carries: the largest length the gate lets through, 99999.999 mm
// or 9999.9999 in, in 8 digits.
constexpr int64_t MOST_WORD_UNITS = 99999999;

void put_word(Walk* w, NcLine* line, NcLetter letter, int64_t units) {
  if (w->swap_xz) letter = letter == NcAddress::X ? NcAddress::Z : letter == NcAddress::Z ? NcAddress::X : letter;
  // Every word is judged as it is written: an increment, an absolute arc centre or a sum the
  // walk made may reach past what the format carries though every value it came from did not.
  const char word[] = {letter.letter(), ' ', 'w', 'o', 'r', 'd', '\0'};
  if ((units > MOST_WORD_UNITS || units < -MOST_WORD_UNITS) &&
      !walk_value_writable(w, word, from_units(*w, units), NC_VALUE_LENGTH))
    units = 0;
  line->add(NcGate::units_word(letter, units, g_post_formats.coord_decimals));
}

void put_feed_word(Walk* w, NcLine* line, const char* word, double feed) {
  const NcValueKind kind = w->feed_mode == FEED_PER_MINUTE ? NC_VALUE_FEED : NC_VALUE_REVOLUTION_FEED;
  if (!walk_value_writable(w, word, feed, kind)) return;
  line->add(NcGate::feed_word(feed, g_post_formats.feed_decimals));
}

// Output units of a value. The value gate keeps every value the walk is given within what a
// program can carry; a value past that (made by the walk itself) is refused here rather than
// wrapped: the walk fails, and 0 stands in until it stops.
constexpr double MOST_OUTPUT_UNITS = 1.0e12;
int64_t to_units(const Walk& w, double v) {
  const double units = v * w.scale;
  if (!(std::fabs(units) <= MOST_OUTPUT_UNITS)) {
    if (!g_post_run.value_overflow) {
      g_post_run.failure = "a value the program works out (" + nc_value_text(v) +
                           ") is beyond what an NC program can carry, so no NC program was made.";
      g_post_run.failed_op_at = w.op_at;
    }
    g_post_run.value_overflow = true;
    return 0;
  }
  return std::llround(units);
}

double from_units(const Walk& w, int64_t u) { return static_cast<double>(u) / w.scale; }

void append_line_or_fail(Walk* w, const NcLine& line) {
  if (!append_nc_line(line)) {
    w->failed = true;
    g_post_run.failure = "The NC program could not take another line (out of memory).";
  }
}

void emit(Walk* w, const NcLine& line) {
  if (w->velkor) emit_engraver_line(w, line);
  else append_line_or_fail(w, line);
}

// Ends the line built in place and emits it (the line is spent).
void emit_ended(Walk* w, NcLine* line) {
  line->end();
  emit(w, *line);
}

void start_arc_line(NcLine* line, bool clockwise) {
  line->clear();
  if (g_post_formats.one_digit_g) line->add(clockwise ? NcCode("G2") : NcCode("G3"));
  else line->add(clockwise ? NcCode("G02") : NcCode("G03"));
}

// The Z word of a plunge, retract or Z move.
void put_z_move_word(Walk* w, NcLine* line, int64_t target) {
  const bool absolute = w->mode != PP_COORDS_INCREMENTAL_XYZ || w->absolute_next || !w->z_known;
  put_word(w, line, g_post_formats.z_letter, absolute ? target : target - w->z);
  w->z = target;
  w->z_known = true;
}

void put_due_feed(Walk* w, NcLine* line) {
  if (w->marker != MARK_FEED_DUE && !w->speeds_changed) return;
  put_feed_word(w, line, "feed", w->feed);
  w->marker = MARK_NONE;
  w->speeds_changed = false;
}

void set_current_point(Walk* w, double x, double y) {
  w->px = x;
  w->py = y;
}

// A Z in output units at (x, y), with the correction of surfaces whose Z words follow the work.
int64_t z_units_at(const Walk& w, double z, double x, double y) {
  if (w.z_corrected && z < NO_Z_LIMIT) z += rotary_z_correction(x, y);
  return to_units(w, z);
}

void fail_walk(Walk* w, const std::string& why) {
  if (!w->failed) g_post_run.failure = why;
  w->failed = true;
}

bool walk_value_writable(Walk* w, const char* word, double value, int kind) {
  const std::string refusal = nc_value_refusal(word, value, static_cast<NcValueKind>(kind));
  if (refusal.empty()) return true;
  char place[96];
  std::snprintf(place, sizeof place, " (the tool at X %.4f Y %.4f)", w->px, w->py);
  if (!w->failed) g_post_run.failed_op_at = w->op_at;
  fail_walk(w, refusal + place + ", so no NC program was made.");
  return false;
}

// X and Y of a straight move: the words whose value changes (or both when asked). Returns the
// rotary travel in degrees on a rotary surface, else 0.
double put_xy_words(Walk* w, NcLine* line, int64_t tx, int64_t ty, bool both) {
  if (w->rotary) return put_rotary_xy_words(w, line, tx, ty, both);
  if (w->absolute) {
    if (both || tx != w->x) put_word(w, line, NcAddress::X, tx);
    if (both || ty != w->y) put_word(w, line, NcAddress::Y, ty);
  } else {
    if (both || tx != w->x) put_word(w, line, NcAddress::X, tx - w->x);
    if (both || ty != w->y) put_word(w, line, NcAddress::Y, ty - w->y);
  }
  w->x = tx;
  w->y = ty;
  return 0.0;
}

}  // namespace post_gm_internal

namespace {

// Where a whole line goes in the new program.
enum class LinePlace { LAST, FIRST, AFTER_FIRST };

// A whole line into the new program's store; a list line is marked as an NC line.
bool store_nc_program_line(const NcLine& line_made, LinePlace place) {
  const std::string_view text = line_made.text();
  if (nc_program_is_text()) {
    if (place == LinePlace::LAST) return append_program_text_line(&g_nc_program_text, text);
    return insert_program_text_line(&g_nc_program_text, text, place == LinePlace::AFTER_FIRST);
  }
  LineList& program = g_lists.slots[LIST_SLOT_NC_PROGRAM];
  const LineList saved = g_lists.current;
  g_lists.current = program;
  TextLine* line = place == LinePlace::LAST
                       ? append_line(line_made.chars())
                       : insert_line(line_made.chars(), LineExtra{},
                                     place == LinePlace::AFTER_FIRST ? program.first : nullptr);
  program = g_lists.current;
  g_lists.current = saved;
  if (line == nullptr) return false;
  line->kind = NC_LINE_KIND;
  return true;
}

}  // namespace

bool append_nc_line(const NcLine& text) {
  // Made in the run's one line, whose room serves every line after.
  NcLine& line = g_post_run.line;
  line.clear();
  const bool numbered = g_post_run.next_line_number >= 0 && !starts_unnumbered(text.text());
  if (numbered)
    line.add(NcGate::integer_word(NcAddress::N, g_post_run.next_line_number)).add(NcCode(" "));
  line.add(text);
  line.tidy(&g_post_run.tidy);
  if (!store_nc_program_line(line, LinePlace::LAST)) return false;
  if (numbered) ++g_post_run.next_line_number;
  ++g_post_run.lines_written;
  return true;
}

bool nc_program_is_text() { return !g_cam_host.keeps_program_lines; }

std::string first_nc_program_line() {
  if (nc_program_is_text()) return std::string(first_program_text_line(g_nc_program_text));
  const TextLine* first = g_lists.slots[LIST_SLOT_NC_PROGRAM].first;
  return first == nullptr ? std::string() : first->text;
}

bool insert_nc_program_line(const NcLine& line, bool after_first) {
  return store_nc_program_line(line, after_first ? LinePlace::AFTER_FIRST : LinePlace::FIRST);
}

void free_nc_program() {
  free_list(g_lists.slots[LIST_SLOT_NC_PROGRAM].first);
  g_lists.slots[LIST_SLOT_NC_PROGRAM] = LineList{};
  clear_program_text(&g_nc_program_text);
}
