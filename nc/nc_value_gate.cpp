#include "nc/nc_value_gate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "nc/nc_line.h"
#include "nc/nc_tidy.h"
#include "nc/path_code.h"
#include "nc/post_processor.h"
#include "records/job_settings.h"
#include "store/float_text.h"
#include "store/line_list.h"

namespace {

// The decimals a length is written with, so that the largest length compares as written.
int length_decimals(bool inch) { return inch ? 4 : 3; }

bool is_length(NcValueKind kind) {
  return kind == NC_VALUE_LENGTH || kind == NC_VALUE_SIZE || kind == NC_VALUE_ANGLE ||
         kind == NC_VALUE_PECK;
}

// Rotary angles are written with 3 decimals whatever the job's unit.
int decimals_of(NcValueKind kind, bool inch) { return kind == NC_VALUE_ANGLE ? 3 : length_decimals(inch); }

// 10 to the power of a count of decimals. Every value of a program passes the gate, so the
// common counts are read from a table (the same doubles pow gives) rather than worked out.
double ten_to_the(int decimals) {
  static constexpr double POWERS[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
  if (decimals >= 0 && decimals < static_cast<int>(std::size(POWERS))) return POWERS[decimals];
  return std::pow(10.0, decimals);
}

// A length this far below the largest cannot round up past it: only those nearer are rounded
// before the comparison.
constexpr double ROUNDING_REACH = 0.999;

std::string most_text(NcValueKind kind, bool inch) {
  char text[32];
  if (is_length(kind))
    std::snprintf(text, sizeof text, "%.*f", decimals_of(kind, inch), nc_value_most(kind, inch));
  else
    std::snprintf(text, sizeof text, "%.0f", nc_value_most(kind, inch));
  return text;
}

}  // namespace

double nc_value_most(NcValueKind kind, bool inch) {
  switch (kind) {
    case NC_VALUE_LENGTH:
    case NC_VALUE_SIZE:
    case NC_VALUE_PECK: return inch ? NC_MOST_LENGTH_INCH : NC_MOST_LENGTH_MM;
    case NC_VALUE_ANGLE: return NC_MOST_LENGTH_MM;
    case NC_VALUE_FEED:
    case NC_VALUE_REVOLUTION_FEED: return NC_MOST_FEED;
    case NC_VALUE_SPEED:
    case NC_VALUE_WRITTEN_SPEED: return NC_MOST_SPEED;
  }
  return 0.0;
}

std::string nc_value_problem(double value, NcValueKind kind, bool inch) {
  if (std::isnan(value)) return "is not a number";
  if (std::isinf(value)) return "is infinite";
  if ((kind == NC_VALUE_FEED || kind == NC_VALUE_REVOLUTION_FEED) && value <= 0.0)
    return "is 0 or less: the tool would not move";
  // Where the program writes a speed, the spindle would stand still in the cut at 0; a format
  // with no speed word writes none, and 0 there is a block without one.
  if (kind == NC_VALUE_WRITTEN_SPEED && value <= 0.0) return "is 0 or less: the spindle would not turn";
  if (kind == NC_VALUE_SPEED && value < 0.0) return "is below 0";
  // A tool of no size cuts nothing: its number would stand for a tool no machine holds.
  if (kind == NC_VALUE_SIZE && value <= 0.0) return "is 0 or less: no tool has it";
  // A peck of no length never reaches the hole's depth ("Q0" is refused by the machine); a
  // plain drill has no peck step written.
  if (kind == NC_VALUE_PECK && value <= 0.0) return "is 0 or less: the drill would not go deeper";
  double size = std::fabs(value);
  const double most = nc_value_most(kind, inch);
  // A length counts as it is written, rounded to its decimals: a float a hair above the
  // largest value prints as the largest value.
  if (is_length(kind) && size > most * ROUNDING_REACH) {
    const double scale = ten_to_the(decimals_of(kind, inch));
    size = std::round(size * scale) / scale;
  }
  if (size > most)
    return std::string(value < 0.0 ? "is below -" : "is above ") + most_text(kind, inch) +
           ", beyond what an NC program can carry";
  return "";
}

std::string nc_value_text(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string nc_value_refusal(const char* field, double value, NcValueKind kind) {
  const bool inch = g_job_settings.units == JOB_UNITS_INCH;
  // Nearly every value a run asks about is a coordinate (any sign) well below the largest: it is
  // let through before any words are made. A NaN fails the comparison and takes the long way.
  if ((kind == NC_VALUE_LENGTH || kind == NC_VALUE_ANGLE) &&
      std::fabs(value) <= nc_value_most(kind, inch) * ROUNDING_REACH)
    return "";
  std::string problem = nc_value_problem(value, kind, inch);
  if (problem.empty()) problem = nc_written_problem(value, kind);
  if (problem.empty()) return "";
  return std::string("its ") + field + " of " + nc_value_text(value) + " " + problem;
}

// ---- Values as the run's program writes them ------------------------------------------------------

NcWrittenForm g_nc_written;

namespace {

// A G & M feed word of 0 decimals is written in whole tenths, cut down ("F125" is 12.5).
constexpr double FEED_TENTHS = 10.0;
// Engraver commands carry a feed as a speed in cm/s with 4 decimals.
constexpr int ENGRAVER_SPEED_DECIMALS = 4;
constexpr double ENGRAVER_SPEED_PER_MM_FEED = 0.1 / 60.0;
constexpr double ENGRAVER_SPEED_PER_INCH_FEED = MILLIMETRES_PER_INCH * ENGRAVER_SPEED_PER_MM_FEED;

double rounded(double value, int decimals) {
  const double scale = ten_to_the(decimals);
  return std::round(value * scale) / scale;
}

bool is_feed(NcValueKind kind) { return kind == NC_VALUE_FEED || kind == NC_VALUE_REVOLUTION_FEED; }

// The engraver's speed of a feed in the job's unit per minute.
double engraver_speed(double feed) {
  return feed * (g_nc_written.inch ? ENGRAVER_SPEED_PER_INCH_FEED : ENGRAVER_SPEED_PER_MM_FEED);
}

}  // namespace

void set_nc_written_form(bool inch, int feed_decimals, bool engraver) {
  NcWrittenForm& f = g_nc_written;
  f.inch = inch;
  f.length_decimals = length_decimals(inch);
  f.feed_decimals = feed_decimals < 0 ? 0 : feed_decimals > 2 ? 2 : feed_decimals;
  f.revolution_feed_decimals = inch ? 5 : 4;
  f.engraver = engraver;
}

double nc_written_value(double value, NcValueKind kind) {
  const NcWrittenForm& f = g_nc_written;
  if (!std::isfinite(value)) return value;
  switch (kind) {
    case NC_VALUE_LENGTH:
    case NC_VALUE_SIZE:
    case NC_VALUE_PECK:
      // Engraver commands write thousandths of the unit, G & M codes the unit's decimals.
      return rounded(value, f.engraver ? 3 : f.length_decimals);
    case NC_VALUE_ANGLE: return rounded(value, 3);
    case NC_VALUE_FEED:
      if (f.engraver) return rounded(engraver_speed(value), ENGRAVER_SPEED_DECIMALS);
      if (f.feed_decimals == 0) return std::trunc(value * FEED_TENTHS) / FEED_TENTHS;
      return rounded(value, f.feed_decimals);
    case NC_VALUE_REVOLUTION_FEED:
      if (f.engraver) return rounded(engraver_speed(value), ENGRAVER_SPEED_DECIMALS);
      return rounded(value, f.revolution_feed_decimals);
    case NC_VALUE_SPEED:
    case NC_VALUE_WRITTEN_SPEED: return std::trunc(value);
  }
  return value;
}

std::string nc_least_step_text(NcValueKind kind) {
  const NcWrittenForm& f = g_nc_written;
  int decimals = f.engraver ? 3 : f.length_decimals;
  if (kind == NC_VALUE_ANGLE) decimals = 3;
  if (is_feed(kind)) {
    if (f.engraver) return "a speed of 0.0001 cm/s";
    decimals = kind == NC_VALUE_REVOLUTION_FEED ? f.revolution_feed_decimals
               : f.feed_decimals == 0           ? 1
                                                : f.feed_decimals;
  }
  if (kind == NC_VALUE_SPEED || kind == NC_VALUE_WRITTEN_SPEED) decimals = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::pow(10.0, -decimals));
  return text;
}

std::string nc_written_problem(double value, NcValueKind kind) {
  const bool must_be_above_0 = is_feed(kind) || kind == NC_VALUE_SIZE || kind == NC_VALUE_PECK;
  if (!must_be_above_0 || !std::isfinite(value) || value <= 0.0) return "";
  if (nc_written_value(value, kind) > 0.0) return "";
  const char* why = is_feed(kind)               ? ": the tool would not move"
                    : kind == NC_VALUE_PECK     ? ": the drill would not go deeper"
                                                : ": no tool has it";
  return "is written as 0 by this program's format (its least step is " +
         nc_least_step_text(kind) + ")" + why;
}

// ---- The words a program is made of -----------------------------------------------------------

namespace {

// The most a word carries: 8 digits, as the largest length of either unit.
constexpr int64_t MOST_WORD_UNITS = 99999999;
constexpr double MOST_WORD_VALUE = 100000.0;

int64_t g_words_refused = 0;

int64_t carried_units(int64_t units) {
  if (units <= MOST_WORD_UNITS && units >= -MOST_WORD_UNITS) return units;
  ++g_words_refused;
  return 0;
}

double carried_value(double value) {
  if (std::fabs(value) < MOST_WORD_VALUE) return value;  // a NaN fails the comparison
  ++g_words_refused;
  return 0.0;
}

// The format's one conversion when it is "%.Nf" between texts free of '%': printed by to_chars,
// which gives printf's digits (the exact value, ties to even) without its cost, the dearest part
// of writing a long program.
void append_fixed(std::string* text, double value, int decimals) {
  char digits[64];
  const auto [stop, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) {
    text->append(digits, stop);
    return;
  }
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  *text += digits;
}

void append_trimmed(std::string* text, double value, int decimals) {
  std::string number;
  append_fixed(&number, value, decimals);
  *text += trim_float_zeros(number);
}

}  // namespace

NcLetter NcAddress::rotary(uint8_t job_letter) {
  return NcLetter(static_cast<char>('A' + (job_letter < 26 ? job_letter : 0)));
}

const std::string& NcSectionLine::text() const { return line_->text; }

NcSectionLine NcSectionLine::next() const { return NcSectionLine(line_ == nullptr ? nullptr : line_->next); }

NcSectionText::NcSectionText(const NcSectionLine& line, size_t from, size_t to) {
  const std::string_view whole(line.is_end() ? std::string_view() : std::string_view(line.text()));
  from = std::min(from, whole.size());
  text_ = whole.substr(from, to > from ? to - from : 0);
}

NcWord NcGate::units_word(NcLetter letter, int64_t units, int decimals) {
  units = carried_units(units);
  // Written from the right: the decimals (those after the last non-zero one left out), the
  // point, the whole part, the sign, the letter.
  constexpr int MOST_DECIMALS = 20;  // every digit a 64-bit count has
  char text[2 * MOST_DECIMALS + 4];
  char* const end = text + sizeof text;
  char* at = end;
  uint64_t rest = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  bool fraction = false;
  for (int k = 0; k < std::min(decimals, MOST_DECIMALS); ++k) {
    const char digit = static_cast<char>('0' + rest % 10);
    rest /= 10;
    if (fraction || digit != '0') {
      *--at = digit;
      fraction = true;
    }
  }
  if (fraction || g_number_text.cut_bare_point == 0) *--at = '.';
  do {
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (units < 0) *--at = '-';
  *--at = letter.letter();
  NcWord word;
  word.text_.assign(at, end);
  return word;
}

NcWord NcGate::trimmed_word(NcLetter letter, double value, int decimals) {
  NcWord word;
  word.text_ += letter.letter();
  append_trimmed(&word.text_, carried_value(value), decimals);
  return word;
}

NcWord NcGate::trimmed_value(double value, int decimals, bool no_leading_zero) {
  NcWord word;
  append_trimmed(&word.text_, carried_value(value), decimals);
  if (no_leading_zero && word.text_.rfind("0.", 0) == 0) word.text_.erase(0, 1);
  return word;
}

NcWord NcGate::title_text(std::string_view title) {
  NcWord word;
  for (const char c : title) word.text_ += c == '\n' || c == '\r' ? ' ' : c;
  return word;
}

NcWord NcGate::fixed_value(double value, int decimals) {
  NcWord word;
  append_fixed(&word.text_, carried_value(value), decimals);
  return word;
}

NcWord NcGate::integer_word(NcLetter letter, int64_t value) {
  NcWord word = integer_value(value);
  word.text_.insert(word.text_.begin(), letter.letter());
  return word;
}

NcWord NcGate::integer_value(int64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", std::clamp(width, 0, 20),
                static_cast<long long>(carried_units(value)));
  NcWord word;
  word.text_ = text;
  return word;
}

NcWord NcGate::feed_word(double feed, int decimals) {
  feed = carried_value(feed);
  NcWord word;
  if (decimals == 0) {
    char text[32];
    std::snprintf(text, sizeof text, "F%lld", static_cast<long long>(feed * 10.0));
    word.text_ = text;
    return word;
  }
  word.text_ = " F";
  append_trimmed(&word.text_, feed, decimals);
  return word;
}

NcWord NcGate::engraver_command(NcCode name, std::initializer_list<int32_t> values) {
  NcWord word;
  word.text_ = name.text();
  const char* separator = "";
  for (const int32_t value : values) {
    word.text_ += separator;
    word.text_ += std::to_string(value);
    separator = ",";
  }
  word.text_ += ';';
  return word;
}

NcLine NcGate::comment_line(uint8_t style, std::string_view text) {
  static constexpr std::string_view OPENINGS[] = {"* ", "(", "' ", "; "};
  NcLine line;
  if (style >= std::size(OPENINGS)) return line;
  line.text_ = OPENINGS[style];
  for (const char c : text) {
    if (c == '\0') break;
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style == PP_COMMENTS_PARENTHESES && (u == '(' || u == ')')) u = u == '(' ? '[' : ']';
    if (u == '\n' || u == '\r') u = ' ';
    line.text_ += u;
  }
  if (style == PP_COMMENTS_PARENTHESES) line.text_ += ')';
  line.text_ += '\n';
  return line;
}

NcWord NcGate::section_text(const NcSectionText& text) {
  NcWord word;
  word.text_ = text.text();
  return word;
}

NcLine NcGate::path_code_line(const PathOp& op) {
  NcLine line;
  if (op.code != PATH_OP_LINE || op.text == nullptr) return line;
  line.text_ = op.text;
  if (line.text_.empty() || line.text_.back() != '\n') line.text_ += '\n';
  return line;
}

int64_t NcGate::words_refused() { return g_words_refused; }
void NcGate::reset_words_refused() { g_words_refused = 0; }

void NcLine::tidy(NcLineTidy* tidy) { tidy_nc_line(&text_, tidy); }
