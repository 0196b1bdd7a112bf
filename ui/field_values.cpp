// A field's value to and from its text, the number reader of the fields, and small helpers of
// the settings fields.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "records/job_settings.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "store/text_helpers.h"
#include "ui/dialog_form.h"
#include "ui/editor_key_map.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace {

constexpr int NUMBER_TEXT_MOST = 31;
constexpr uint32_t COPIED_NOTICE_TICKS = 3;
constexpr uint8_t NO_HOT_LETTER = 255;

// The integer a text reads as, truncated and kept inside [low, high].
int64_t integer_of_text(const char* text, int64_t low, int64_t high) {
  const double d = std::trunc(parse_number(text));
  if (d <= static_cast<double>(low)) return low;
  if (d >= static_cast<double>(high)) return high;
  return static_cast<int64_t>(d);
}

}  // namespace

FieldType field_type(uint32_t flags) {
  if ((flags & FIELD_SHORT) != 0) return FieldType::SHORT;
  if ((flags & FIELD_LONG) != 0) return FieldType::LONG;
  if ((flags & FIELD_BYTE) != 0) return FieldType::BYTE;
  if ((flags & FIELD_HEX) != 0) return FieldType::HEX;
  if ((flags & FIELD_FLOAT) != 0) return FieldType::FLOAT;
  if ((flags & FIELD_SINGLE_CHAR) != 0) return FieldType::CHARACTER;
  return FieldType::TEXT;
}

void store_field_text(FieldValue destination, uint32_t flags, const char* text) {
  if (destination.data == nullptr) return;
  if (text == nullptr) text = "";
  switch (field_type(flags)) {
    case FieldType::SHORT:
      write_value(destination.data, static_cast<int16_t>(integer_of_text(text, INT16_MIN, INT16_MAX)));
      return;
    case FieldType::LONG:
      write_value(destination.data, static_cast<int32_t>(integer_of_text(text, INT32_MIN, INT32_MAX)));
      return;
    case FieldType::BYTE: {
      // 256 and above stay 255; below -127 the byte of -127; otherwise the low byte.
      const int64_t n = *text == 0 ? 0 : integer_of_text(text, -100000, 100000);
      const int64_t kept = n >= 256 ? 255 : (n < -127 ? -127 : n);
      write_value(destination.data, static_cast<uint8_t>(kept & 0xFF));
      return;
    }
    case FieldType::HEX: {
      const unsigned long n = std::strtoul(text, nullptr, 16);
      write_value(destination.data, static_cast<uint16_t>(std::min<unsigned long>(n, 0xFFFF)));
      return;
    }
    case FieldType::FLOAT:
      write_value(destination.data, static_cast<float>(parse_number(text)));
      return;
    case FieldType::CHARACTER:
      write_value(destination.data, static_cast<char>(text[0]));
      return;
    case FieldType::TEXT: {
      if (destination.capacity == 0) return;
      const size_t n = std::min(std::strlen(text), destination.capacity - 1);
      char* out = static_cast<char*>(destination.data);
      std::memcpy(out, text, n);
      out[n] = 0;
      return;
    }
  }
}

std::string format_field_value(FieldValue value, uint32_t flags) {
  if (value.data == nullptr) return "";
  char text[32];
  switch (field_type(flags)) {
    case FieldType::SHORT:
      std::snprintf(text, sizeof text, "%d", read_value<int16_t>(value.data));
      return text;
    case FieldType::LONG:
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(read_value<int32_t>(value.data)));
      return text;
    case FieldType::BYTE:
      std::snprintf(text, sizeof text, "%d", read_value<uint8_t>(value.data));
      return text;
    case FieldType::HEX:
      std::snprintf(text, sizeof text, "%X", read_value<uint16_t>(value.data));
      return text;
    case FieldType::FLOAT: return format_number(read_value<float>(value.data));
    case FieldType::CHARACTER: return std::string(1, read_value<char>(value.data));
    case FieldType::TEXT: {
      const char* s = static_cast<const char*>(value.data);
      return value.capacity == 0 ? std::string() : std::string(s, strnlen(s, value.capacity));
    }
  }
  return "";
}

void clear_field_value(FieldValue value, uint32_t flags) {
  if (value.data == nullptr) return;
  switch (field_type(flags)) {
    case FieldType::SHORT:
    case FieldType::HEX: write_value<int16_t>(value.data, 0); return;
    case FieldType::LONG: write_value<int32_t>(value.data, 0); return;
    case FieldType::BYTE: write_value<uint8_t>(value.data, 0); return;
    case FieldType::FLOAT: write_value<float>(value.data, 0.0f); return;
    case FieldType::CHARACTER: write_value<char>(value.data, 0); return;
    case FieldType::TEXT:
      if (value.capacity > 0) static_cast<char*>(value.data)[0] = 0;
      return;
  }
}

// ---- Numbers ----------------------------------------------------------------------------------

double parse_number(const char* text) { return read_number_prefix(text, nullptr); }

double read_number_prefix(const char* text, size_t* used) {
  if (used != nullptr) *used = 0;
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (*p == ' ') ++p;
  std::string collected;
  std::vector<size_t> after;  // for each collected character, the text's length up to it
  int group = 0;              // digits since the number's start or its last thousands comma
  bool grouped = false;       // a thousands comma was read
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  while (*p != 0 && static_cast<int>(collected.size()) < NUMBER_TEXT_MOST) {
    const char c = *p;
    const bool digit = is_digit(c);
    // A thousands comma stands before the point, after one to three digits (three after another
    // comma), with three digits behind it and no fourth: "1,234.5" is 1234.5, but "1,5",
    // "1428,250", "7.,250" are no number as they stand.
    const bool thousands = c == ',' && collected.find('.') == std::string::npos &&
                           (grouped ? group == 3 : group >= 1 && group <= 3) && is_digit(p[1]) &&
                           is_digit(p[2]) && is_digit(p[3]) && !is_digit(p[4]);
    if (thousands) {
      grouped = true;
      group = 0;
      ++p;
      continue;
    }
    const bool sign = c == '-' || c == '+';
    if (sign && !collected.empty()) break;
    if (!digit && c != '.' && !sign) break;
    if (digit) ++group;
    collected.push_back(c);
    ++p;
    after.push_back(static_cast<size_t>(p - text));
  }
  const char* end = nullptr;
  const double number = read_c_number(collected.c_str(), &end);
  const size_t taken = static_cast<size_t>(end - collected.c_str());
  if (used != nullptr && taken > 0) *used = after[taken - 1];
  return number;
}

namespace {

std::string trimmed(const char* text) {
  std::string typed = text != nullptr ? text : "";
  typed.erase(0, typed.find_first_not_of(' '));
  typed.erase(typed.find_last_not_of(' ') + 1);
  return typed;
}

std::string quoted(const std::string& typed) { return "\"" + typed + "\""; }

// A unit a hand types behind a length ("20mm", "2 in", "3\""): the fields take the number alone,
// in the unit the form shows behind it.
bool is_unit_word(std::string rest) {
  rest.erase(0, rest.find_first_not_of(' '));
  for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* unit : {"mm", "cm", "m", "in", "inch", "inches", "\"", "ft", "'", "mil", "thou",
                           "millimetre", "millimetres", "millimeter", "millimeters"})
    if (rest == unit) return true;
  return false;
}

bool holds_digit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

// A text that starts as a number does (a sign, digits or a point and a digit): where the reader
// then took nothing, the number is beyond the largest it takes.
bool starts_as_number(const std::string& text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at < text.size() && text[at] == '.') ++at;
  return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0;
}

// The digits of the shortest text that reads back as the number: how many of them a float must
// keep to hold the number typed.
int significant_digits(double value) {
  char text[64];
  const auto [stop, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return 17;
  int digits = 0;
  bool leading = true;
  for (const char* p = text; p < stop && *p != 'e'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
    if (leading && *p == '0') continue;
    leading = false;
    ++digits;
  }
  return std::max(digits, 1);
}

// Whether a float keeps the number as typed: shown with as many digits as were typed, it reads
// back as the same number (123456789 would be kept as 123456792).
bool float_keeps(double value) {
  const float kept = static_cast<float>(value);
  char text[64];
  const auto [stop, error] = std::to_chars(text, text + sizeof text - 1, kept,
                                           std::chars_format::general, significant_digits(value));
  if (error != std::errc()) return false;
  *stop = 0;
  const char* end = nullptr;
  return read_c_number(text, &end) == value && end == stop;
}

// The range of an integer field's type, with a negative end only where the field takes a minus.
void integer_range(uint32_t flags, double* least, double* most) {
  const bool minus = (flags & FIELD_MINUS) != 0;
  switch (field_type(flags)) {
    case FieldType::SHORT: *least = minus ? INT16_MIN : 0; *most = INT16_MAX; return;
    case FieldType::LONG: *least = minus ? INT32_MIN : 0; *most = INT32_MAX; return;
    default: *least = 0; *most = UINT8_MAX; return;
  }
}

// A hexadecimal field's digits: up to FFFF, every character a hexadecimal digit.
std::string why_hex_refused(const std::string& typed, double* value) {
  uint32_t n = 0;
  for (const char c : typed) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c)) != 0
                          ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                          : -1;
    if (digit < 0) return quoted(typed) + " is no hexadecimal number";
    n = n * 16 + static_cast<uint32_t>(digit);
    if (n > 0xFFFF) return quoted(typed) + " is beyond FFFF";
  }
  *value = n;
  return "";
}

// Why a typed text is no value of the field's type as it stands ("" when it is one, in *value).
std::string why_refused(const std::string& typed, uint32_t flags, double* value) {
  const FieldType type = field_type(flags);
  if (typed.empty()) return "Nothing was typed";
  if (type == FieldType::HEX) return why_hex_refused(typed, value);
  size_t used = 0;
  const double number = read_number_prefix(typed.c_str(), &used);
  if (used == 0) {
    if (!holds_digit(typed) || !starts_as_number(typed)) return quoted(typed) + " is no number";
    return quoted(typed) + " is beyond the largest number a field takes, " +
           format_thousands(static_cast<int64_t>(TYPED_NUMBER_LARGEST));
  }
  if (used < typed.size()) {
    const std::string rest = typed.substr(used);
    std::string why = quoted(typed) + " is not a number as it stands";
    if (is_unit_word(rest))
      why += std::string(": lengths here are typed in ") +
             (form_units() == JOB_UNITS_INCH ? "inches" : "millimetres") + ", with no unit";
    else if (rest[0] == ',')
      why += ": the decimal point is \".\"";
    return why;
  }
  if (number < 0 && (flags & FIELD_MINUS) == 0) return quoted(typed) + " cannot be negative here";
  if (type == FieldType::FLOAT) {
    if (!float_keeps(number)) return quoted(typed) + " has more digits than this field keeps";
  } else {
    if (number != std::trunc(number)) return quoted(typed) + " is not a whole number";
    double least = 0, most = 0;
    integer_range(flags, &least, &most);
    if (number < least || number > most)
      return quoted(typed) + " is outside what this field holds, " +
             format_thousands(static_cast<int64_t>(least)) + " to " +
             format_thousands(static_cast<int64_t>(most));
  }
  *value = number;
  return "";
}

void write_number(FieldValue destination, uint32_t flags, double number) {
  switch (field_type(flags)) {
    case FieldType::SHORT: write_value(destination.data, static_cast<int16_t>(number)); return;
    case FieldType::LONG: write_value(destination.data, static_cast<int32_t>(number)); return;
    case FieldType::BYTE: write_value(destination.data, static_cast<uint8_t>(number)); return;
    case FieldType::HEX: write_value(destination.data, static_cast<uint16_t>(number)); return;
    case FieldType::FLOAT: write_value(destination.data, static_cast<float>(number)); return;
    default: return;
  }
}

}  // namespace

std::string typed_number_refusal(const char* text, uint32_t flags) {
  const FieldType type = field_type(flags);
  if (type == FieldType::TEXT || type == FieldType::CHARACTER) return "";
  double number = 0;
  return why_refused(trimmed(text), flags, &number);
}

bool read_typed_field_number(const char* text, uint32_t flags, const std::string& what_stays,
                             double* value) {
  double number = 0;
  const std::string why = why_refused(trimmed(text), flags, &number);
  if (!why.empty()) {
    refuse_field_value((why + ": " + what_stays + ".").c_str());
    return false;
  }
  if (value != nullptr) *value = number;
  return true;
}

bool store_typed_field_text(FieldValue destination, uint32_t flags, const char* text) {
  if (destination.data == nullptr) return false;
  const FieldType type = field_type(flags);
  if (type == FieldType::TEXT || type == FieldType::CHARACTER) {
    store_field_text(destination, flags, text);
    return true;
  }
  double number = 0;
  const std::string kept = "the field keeps " + format_field_value(destination, flags);
  if (!read_typed_field_number(text, flags, kept, &number)) return false;
  write_number(destination, flags, number);
  return true;
}

EventCode refused_entry_result(EventCode result) {
  // Enter's changed result is FIELD_CHANGED itself: the refusal leaves the field where it is,
  // never handing back an Enter that a field would take as a key of its own (a tool row opens
  // its list on one).
  if (result >= 0) return result;
  return result == FIELD_CHANGED ? 0 : static_cast<EventCode>(-result);
}

void tell_reading_note(const std::string& note) {
  if (!note.empty()) show_text_box(note.c_str(), TEXTBOX_PRESS_A_KEY);
}

bool typed_text_holds_number(const char* text, const std::string& what_stays) {
  const std::string typed = text != nullptr ? text : "";
  if (typed.find_first_of("0123456789") != std::string::npos) return true;
  const bool blank = typed.find_first_not_of(' ') == std::string::npos;
  tell_reading_note((blank ? std::string("Nothing was typed: ") : "\"" + typed + "\" is no number: ") +
                    what_stays + ".");
  return false;
}

void refuse_field_value(const char* why) {
  show_text_box(why, TEXTBOX_PRESS_A_KEY | TEXTBOX_SCREEN_CENTRE);
  const TextWindow* w = g_windows.active;
  if (w != nullptr && w->cursor_row >= 0 && static_cast<size_t>(w->cursor_row) < g_field.redraw.size())
    g_field.redraw[w->cursor_row] = 1;
}

void tell_value_outside_range(double typed, double least, double most, double kept) {
  const auto text = [](double x) { return format_float_text(x, FLOAT_SIX_DECIMALS); };
  std::string why = text(typed) + " is ";
  // A range whose top is only its type's (a short's, a float's) has no upper end to name.
  if (most >= static_cast<double>(INT16_MAX))
    why += "below " + text(least);
  else
    why += "outside " + text(least) + " to " + text(most);
  why += ": the field keeps " + text(kept) + ".";
  refuse_field_value(why.c_str());
}

const char* skip_to_number(const char* text) {
  if (text == nullptr) return nullptr;
  for (const char* p = text; *p != 0; ++p)
    if (*p >= '-' && *p <= '9' && *p != '/') return p;
  return nullptr;
}

// ---- Helpers ------------------------------------------------------------------------------------

void copy_to_text_clipboard(const char* text) {
  push_list();
  load_list_slot(LIST_SLOT_TEXT_CLIPBOARD);
  free_current_list();
  append_line(text != nullptr ? text : "");
  save_list_slot(LIST_SLOT_TEXT_CLIPBOARD);
  pop_list();
  show_text_box("Copied!", TEXTBOX_TIMED | COPIED_NOTICE_TICKS);
}

std::string hot_letters_of_strings(const char* const* strings) {
  std::string letters;
  bool any = false;
  for (const char* const* s = strings; s != nullptr && *s != nullptr; ++s) {
    const char* mark = std::strchr(*s, TC_HIGHLIGHT);
    if (mark != nullptr && mark[1] != 0) {
      letters.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(mark[1]))));
      any = true;
    } else {
      letters.push_back(static_cast<char>(NO_HOT_LETTER));
    }
  }
  return any ? letters : std::string();
}

EventCode map_field_clipboard_keys(EventCode code) {
  switch (code) {
    case KEY_DEL:
    case KEY_CTRL_INS:
    case KEY_CTRL_DEL:
    case KEY_CTRL_C:
    case KEY_CTRL_V:
    case KEY_CTRL_X: return map_clipboard_keys(code);
    default: return code;
  }
}

int pointer_on_field_value() {
  const int w = g_display.current.cell_width;
  const int h = g_display.current.cell_height;
  if (w <= 0 || h <= 0) return 0;
  const int x = g_pointer.wanted_x;
  const int y = g_pointer.wanted_y;
  const FieldDisplay& f = g_field;
  const bool on = (x + w - 1) / w >= f.value_column && x / w <= f.value_column + f.field_width &&
                  y / h == f.display_row;
  return on ? 1 : 0;
}
