// The inline calculator of number fields: the user types "a op b" in a box and the field takes
// the result.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/event_queue.h"
#include "store/float_text.h"
#include "store/text_helpers.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"

namespace {

constexpr char CALCULATOR_PROMPT[] =
    "Enter two values and a math operation.\n"
    "Operations are: \v*\x13 (multiply)  \v/\x13 (divide)  \v+\x13 (add)  \v-\x13 (subract)\n"
    "Examples:   123.45 * 2\n"
    "            123.45 / .345\n\n";
constexpr int CALCULATOR_ROW = 12;
constexpr int MESSAGE_BOX_CENTRE = 32000;
constexpr int CALCULATOR_WIDTH = 64;
constexpr int CALCULATOR_ENTRY_WIDTH = 60;
constexpr uint16_t CALCULATOR_OPTIONS = 50;
constexpr size_t CALCULATOR_TEXT_SIZE = 256;

// Reads a number at p through the one number reader: false when there is none; *end is the
// first character after it.
bool read_number(const char* p, double* value, const char** end) {
  *value = read_c_number(p, end);
  return *end != p;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

}  // namespace

bool ask_field_calculation(const std::string& start, const std::string& what_stays, double* result) {
  char text[CALCULATOR_TEXT_SIZE] = {};
  std::strncpy(text, start.c_str(), CALCULATOR_ENTRY_WIDTH);
  const int16_t answer = message_box(CALCULATOR_ROW, MESSAGE_BOX_CENTRE, CALCULATOR_WIDTH,
                                     CALCULATOR_PROMPT, 0, text, CALCULATOR_ENTRY_WIDTH, nullptr,
                                     CALCULATOR_OPTIONS, nullptr);
  if (answer == KEY_ESC) return false;
  std::string why;
  if (calculate_expression(text, result, &why)) return true;
  tell_reading_note("\"" + std::string(text) + "\" " + why + ": " + what_stays + ".");
  return false;
}

namespace {

bool ask_calculation(const std::string& start, double* result) {
  return ask_field_calculation(start, "the value stays " + start, result);
}

}  // namespace

bool calculate_expression(const char* text, double* result, std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  *why = "is not two numbers and an operation";
  if (text == nullptr) return false;
  const char* p = skip_blanks(text);
  double a = 0.0;
  if (!read_number(p, &a, &p)) return false;
  p = skip_blanks(p);
  const char op = *p;
  if (op != '*' && op != '/' && op != '+' && op != '-') return false;
  // The minus is the operator, whatever blanks stand around it: "5 - 3" is 2, "5 - -3" is 8.
  double b = 0.0;
  if (!read_number(skip_blanks(p + 1), &b, &p)) return false;
  // Whatever follows the second number was not read: the sum is not what was typed.
  if (*skip_blanks(p) != '\0') return false;
  double value = 0.0;
  if (op == '*') value = a * b;
  else if (op == '+') value = a + b;
  else if (op == '-') value = a - b;
  else if (b == 0.0) {
    *why = "divides by 0";
    return false;
  } else {
    value = a / b;
  }
  if (!(std::fabs(value) <= TYPED_NUMBER_LARGEST)) {
    *why = "gives a number beyond " + format_thousands(static_cast<int64_t>(TYPED_NUMBER_LARGEST));
    return false;
  }
  *result = value;
  return true;
}

int16_t field_calculator(float* value) {
  if (value == nullptr) return 0;
  double result = 0.0;
  if (!ask_calculation(format_float_text(read_value<float>(value), FLOAT_SIX_DECIMALS), &result))
    return 0;
  write_value<float>(value, static_cast<float>(result));
  return FIELD_CHANGED;
}

EventCode calculate_into_field(FieldValue value, uint32_t flags) {
  if (value.data == nullptr || (flags & (FIELD_INTEGER_TYPES | FIELD_FLOAT)) == 0) return 0;
  const bool float_field = field_type(flags) == FieldType::FLOAT;
  const std::string start = float_field
                                ? format_float_text(read_value<float>(value.data), FLOAT_SIX_DECIMALS)
                                : format_field_value(value, flags);
  double result = 0.0;
  if (!ask_calculation(start, &result)) return 0;
  // The result goes into the field as a number typed there does: one the field does not take
  // (a fraction in a whole-number field, a negative where none is taken, beyond its type) is
  // refused with a word and the value stays.
  std::string text;
  if (float_field) {
    char digits[64];
    const auto [stop, error] = std::to_chars(digits, digits + sizeof digits,
                                             static_cast<float>(result), std::chars_format::fixed);
    text = error == std::errc() ? std::string(digits, stop) : std::string();
  } else {
    text = format_float_text(result, FLOAT_SIX_DECIMALS);
  }
  return store_typed_field_text(value, flags, text.c_str()) ? FIELD_CHANGED : 0;
}
