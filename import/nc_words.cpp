/*
 * Turns a line of NC text into letter words, parameter settings and flow keywords, evaluating
 * expressions on the way. A Reader walks the line, lowered and without blanks; read_real is the
 * recursive entry for a value, and a failed step leaves its reason in the Reader's error.
 * Parameters are not changed during that walk: settings are gathered in NcLineWords and take
 * effect when apply_nc_settings is called. A parameter that is not known is held as NaN with a
 * reason beside it, and reading it fails with that reason. outline_nc_line splits a line without
 * parameters or evaluation.
 */
#include "import/nc_words.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "geometry/float2d.h"

namespace {

// EQ and NE take numbers this close as equal, as the interpreter does.
constexpr double EQUAL_TOLERANCE = 0.0001;
// Values nest (brackets, signs, parameters of parameters) at most this deep; deeper is no
// program, and the reading never runs out of stack.
constexpr int MAX_DEPTH = 200;

enum class Op { NONE, POWER, TIMES, DIVIDE, MOD, PLUS, MINUS, EQ, NE, GT, GE, LT, LE, AND, OR, XOR };

// A higher number binds tighter. AND, OR and XOR share one level and so run from the left: [1 OR 1
// AND 0] folds 1 OR 1 first and gives 0. NONE, the closing bracket, lies below every operator,
// which makes read_expression fold all that is left.
int precedence(Op op) {
  switch (op) {
    case Op::POWER: return 6;
    case Op::TIMES:
    case Op::DIVIDE:
    case Op::MOD: return 5;
    case Op::PLUS:
    case Op::MINUS: return 4;
    case Op::EQ:
    case Op::NE:
    case Op::GT:
    case Op::GE:
    case Op::LT:
    case Op::LE: return 3;
    case Op::AND:
    case Op::OR:
    case Op::XOR: return 2;
    case Op::NONE: return 0;
  }
  return 0;
}

// The state of one walk over a line. Text and parameters are held by reference, so both must
// outlive the Reader; pos is the next character to read, and depth counts the read_real calls now
// open.
struct Reader {
  const std::string& text;  // lower case, no blanks
  size_t pos;
  const NcParameters& parameters;
  std::string error;
  int depth = 0;

  // Gives -1 past the end, so callers look ahead without a bounds check. The cast keeps bytes
  // above 127 from becoming negative, which isdigit does not allow.
  int peek(size_t ahead = 0) const {
    return pos + ahead < text.size() ? static_cast<unsigned char>(text[pos + ahead]) : -1;
  }
  // Needs pos at or before the end of the text, as compare throws beyond it; at the end itself it
  // compares an empty string and gives false.
  bool starts(const char* word) const { return text.compare(pos, std::strlen(word), word) == 0; }
  // Keeps the first reason, the one nearest the cause, when outer calls fail in turn. It returns
  // false so that a caller can fail and return in one statement.
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
};

bool read_real(Reader* r, double* value);

// Reads a sign, digits and at most one point, and cuts that piece out before strtod sees it. In
// "g0x10" the value of G is 0 and X starts the next word, where strtod on the whole rest would
// take 0x10 as a hexadecimal number. "5." and ".5" are both numbers; a point alone is not.
bool read_word_number(Reader* r, double* value) {
  const size_t start = r->pos;
  if (r->peek() == '+' || r->peek() == '-') ++r->pos;
  bool digits = false;
  while (std::isdigit(r->peek())) {
    ++r->pos;
    digits = true;
  }
  if (r->peek() == '.') {
    ++r->pos;
    while (std::isdigit(r->peek())) {
      ++r->pos;
      digits = true;
    }
  }
  if (!digits) {
    // Back to the start, so that the message quotes the first character of the bad value and not
    // what follows its sign.
    r->pos = start;
    return r->fail(r->peek() < 0 ? "a value is missing at the end" : std::string("no value at '") +
                                                                          static_cast<char>(r->peek()) + "'");
  }
  *value = std::strtod(r->text.substr(start, r->pos - start).c_str(), nullptr);
  return true;
}

// Reads what follows a value inside brackets. The first entry that matches wins, so "**" has to
// stand before "*" in the table. The closing bracket is consumed here and reported as NONE, which
// leaves the Reader just past the expression.
bool read_op(Reader* r, Op* op) {
  static const struct {
    const char* text;
    Op op;
  } OPS[] = {{"**", Op::POWER}, {"*", Op::TIMES}, {"/", Op::DIVIDE}, {"mod", Op::MOD}, {"+", Op::PLUS},
             {"-", Op::MINUS},  {"eq", Op::EQ},   {"ne", Op::NE},     {"gt", Op::GT},   {"ge", Op::GE},
             {"lt", Op::LT},    {"le", Op::LE},   {"and", Op::AND},   {"or", Op::OR},   {"xor", Op::XOR}};
  if (r->peek() == ']') {
    ++r->pos;
    *op = Op::NONE;
    return true;
  }
  for (const auto& o : OPS) {
    if (!r->starts(o.text)) continue;
    r->pos += std::strlen(o.text);
    *op = o.op;
    return true;
  }
  return r->fail(r->peek() < 0 ? "a bracket is left open" : "an unknown operator in an expression");
}

bool apply_op(Reader* r, Op op, double a, double b, double* out) {
  switch (op) {
    case Op::POWER:
      // pow has no real result here and would give NaN; a whole exponent is fine, as in [-2 ** 3],
      // which is -8.
      if (a < 0 && std::floor(b) != b) return r->fail("a negative number raised to a fraction");
      *out = std::pow(a, b);
      break;
    case Op::TIMES: *out = a * b; break;
    case Op::DIVIDE:
      if (b == 0) return r->fail("a division by zero");
      *out = a / b;
      break;
    case Op::MOD:
      if (b == 0) return r->fail("a division by zero");
      *out = std::fmod(a, b);
      // fmod takes the sign of a, so the result is lifted into 0 up to |b|: for [-7 MOD 3] fmod
      // gives -1, and adding 3 makes it 2.
      if (*out < 0) *out += std::fabs(b);
      break;
    case Op::PLUS: *out = a + b; break;
    case Op::MINUS: *out = a - b; break;
    // Comparisons and logic give 1 or 0 as ordinary numbers, so their results can be used in
    // further arithmetic; for AND, OR and XOR anything other than exactly 0 counts as true.
    case Op::EQ: *out = std::fabs(a - b) < EQUAL_TOLERANCE; break;
    case Op::NE: *out = std::fabs(a - b) >= EQUAL_TOLERANCE; break;
    case Op::GT: *out = a > b; break;
    case Op::GE: *out = a >= b; break;
    case Op::LT: *out = a < b; break;
    case Op::LE: *out = a <= b; break;
    case Op::AND: *out = a != 0 && b != 0; break;
    case Op::OR: *out = a != 0 || b != 0; break;
    case Op::XOR: *out = (a != 0) != (b != 0); break;
    case Op::NONE: break;
  }
  // Catches what the cases above let through, such as 0 raised to -1 or a product that overflows.
  // NaN has to be kept out of results in particular, since a stored NaN means a parameter that is
  // not known.
  if (!std::isfinite(*out)) return r->fail("a value beyond any number");
  return true;
}

// After '[': values and operators up to the closing bracket, the operators of higher
// precedence first and those of equal precedence from the left.
bool read_expression(Reader* r, double* value) {
  // Two stacks, with one more value than operators whenever read_op is called, so a fold finds
  // both its operands. In [2+3*4] the * binds tighter than the waiting +, so nothing folds until
  // the bracket closes: 3*4 gives 12, then 2+12 gives 14.
  std::vector<double> values;
  std::vector<Op> ops;
  double v = 0;
  if (!read_real(r, &v)) return false;
  values.push_back(v);
  for (;;) {
    Op op;
    if (!read_op(r, &op)) return false;
    // The >= folds equal operators from the left: in [10-4-3] the second minus first folds 10-4 to
    // 6, and the result is 3. With > alone it would be 10-(4-3), which is 9. Powers follow the
    // same rule, so [2**3**2] is 64.
    while (!ops.empty() && precedence(ops.back()) >= precedence(op)) {
      double folded = 0;
      if (!apply_op(r, ops.back(), values[values.size() - 2], values.back(), &folded)) return false;
      ops.pop_back();
      values.pop_back();
      values.back() = folded;
    }
    if (op == Op::NONE) break;
    ops.push_back(op);
    if (!read_real(r, &v)) return false;
    values.push_back(v);
  }
  *value = values.back();
  return true;
}

bool read_bracketed(Reader* r, double* value) {
  if (r->peek() != '[') return r->fail("a function without its bracket");
  ++r->pos;
  return read_expression(r, value);
}

// The parameter's name between '<' and '>'.
bool read_name(Reader* r, std::string* name) {
  ++r->pos;  // '<'
  const size_t end = r->text.find('>', r->pos);
  // An empty name is refused too, so code that gets its name from here can look at name[0] to
  // choose the scope.
  if (end == std::string::npos || end == r->pos) return r->fail("a parameter name without its '>'");
  *name = r->text.substr(r->pos, end - r->pos);
  r->pos = end + 1;
  return true;
}

// After '#': the number of a numbered parameter (itself a value: #[1+1], ##2).
bool read_parameter_number(Reader* r, int* number) {
  double v = 0;
  if (!read_real(r, &v)) return false;
  // A computed number may miss a whole one by a rounding error, so up to 0.0001 off is accepted
  // and rounded. The range is checked before the cast to int, which is undefined for a double too
  // large for it.
  const double rounded = std::round(v);
  if (std::fabs(v - rounded) > 0.0001) return r->fail("a parameter number that is not whole");
  if (rounded < 1 || rounded > NC_LAST_PARAMETER) return r->fail("a parameter number out of range");
  *number = static_cast<int>(rounded);
  return true;
}

std::string machine_parameter_unknown(const std::string& name) {
  return "#<" + name + "> is the machine's, and the drawing does not know it";
}

// Names that begin with '_' are the program's; others belong to the running call.
const std::map<std::string, double>& scope_of(const NcParameters& parameters, const std::string& name) {
  return name[0] == '_' ? parameters.global_named : parameters.named;
}

// A value the reader holds: NaN where the machine set it where the reader could not follow.
bool take_known(Reader* r, const std::string& written, double found, double* value) {
  if (!std::isnan(found)) {
    *value = found;
    return true;
  }
  // The reasons are kept under the parameter's written form, "#12" or "#<name>", the same keys
  // that set_unknown_parameter builds. The two must stay alike, or the lookup falls back to the
  // general message.
  const auto why = r->parameters.unknown_why.find(written);
  return r->fail(why != r->parameters.unknown_why.end() ? why->second : written + " is not known");
}

bool read_parameter(Reader* r, double* value) {
  ++r->pos;  // '#'
  if (r->peek() == '<') {
    std::string name;
    if (!read_name(r, &name)) return false;
    const std::string written = "#<" + name + ">";
    if (is_machine_parameter_name(name)) {
      const auto known = r->parameters.system_named.find(name);
      if (known == r->parameters.system_named.end()) return r->fail(machine_parameter_unknown(name));
      return take_known(r, written, known->second, value);
    }
    const std::map<std::string, double>& scope = scope_of(r->parameters, name);
    const auto found = scope.find(name);
    if (found != scope.end()) return take_known(r, written, found->second, value);
    // This covers global names alone. A name without '_' belongs to the running call, so a
    // subroutine that was not run cannot have set it, and it is reported as never set.
    if (name[0] == '_' && !r->parameters.unset_unknown_why.empty()) return r->fail(r->parameters.unset_unknown_why);
    return r->fail("the parameter " + written + " was never set");
  }
  int number = 0;
  if (!read_parameter_number(r, &number)) return false;
  const std::string written = "#" + std::to_string(number);
  if (number > NC_LAST_USER_PARAMETER) {
    // The machine's own values: what the reader follows (the position, offsets the program
    // set), else what the program set itself; the rest only the machine knows.
    const auto known = r->parameters.system.find(number);
    if (known != r->parameters.system.end()) return take_known(r, written, known->second, value);
    const auto set = r->parameters.numbered.find(number);
    if (set == r->parameters.numbered.end())
      return r->fail(written + " is the machine's, and the drawing does not know it");
    return take_known(r, written, set->second, value);
  }
  const auto found = r->parameters.numbered.find(number);
  if (found != r->parameters.numbered.end()) return take_known(r, written, found->second, value);
  // A numbered user parameter that was never set reads as 0, unlike a named one, which fails. Once
  // unset_unknown_why is filled, that 0 can no longer be relied on and the read fails instead.
  if (!r->parameters.unset_unknown_why.empty()) return r->fail(r->parameters.unset_unknown_why);
  *value = 0.0;
  return true;
}

bool read_function(Reader* r, double* value) {
  // EXISTS takes the name itself and not its value, so it is read here without read_bracketed,
  // which would fail on a parameter that was never set. One held as NaN still counts as set,
  // because only its presence is asked for.
  if (r->starts("exists")) {
    r->pos += 6;
    if (r->peek() != '[' || r->peek(1) != '#' || r->peek(2) != '<') return r->fail("EXISTS without a named parameter");
    r->pos += 2;
    std::string name;
    if (!read_name(r, &name)) return false;
    if (r->peek() != ']') return r->fail("EXISTS without its closing bracket");
    ++r->pos;
    const bool set = is_machine_parameter_name(name) || scope_of(r->parameters, name).count(name) != 0;
    // Whether a subroutine the reader did not run set it, only the machine knows.
    if (!set && name[0] == '_' && !r->parameters.unset_unknown_why.empty()) return r->fail(r->parameters.unset_unknown_why);
    *value = set;
    return true;
  }
  static const char* const NAMES[] = {"abs", "acos", "asin", "atan", "cos", "exp", "fix", "fup",
                                      "round", "ln", "sin", "sqrt", "tan"};
  const char* name = nullptr;
  for (const char* n : NAMES)
    if (r->starts(n) && (name == nullptr || std::strlen(n) > std::strlen(name))) name = n;
  if (name == nullptr) return r->fail("an unknown function in an expression");
  r->pos += std::strlen(name);
  double a = 0;
  if (!read_bracketed(r, &a)) return false;
  const std::string f = name;
  // Angles are in degrees both ways. ATAN needs both parts to find the quadrant: ATAN[1]/[-1] is
  // 135. FIX goes down and FUP up for negative numbers too, so FIX[-2.8] is -3 and FUP[-2.8] is
  // -2, while ROUND takes halves away from zero: ROUND[-2.5] is -3.
  if (f == "atan") {
    // ATAN[y]/[x]: the angle of the point, in degrees.
    if (r->peek() != '/') return r->fail("ATAN without its /[x]");
    ++r->pos;
    double b = 0;
    if (!read_bracketed(r, &b)) return false;
    *value = std::atan2(a, b) * DEGREES_PER_RADIAN;
  } else if (f == "abs") *value = std::fabs(a);
  else if (f == "acos" || f == "asin") {
    if (a < -1 || a > 1) return r->fail("ACOS or ASIN of a number beyond -1..1");
    *value = (f == "acos" ? std::acos(a) : std::asin(a)) * DEGREES_PER_RADIAN;
  } else if (f == "cos") *value = std::cos(a / DEGREES_PER_RADIAN);
  else if (f == "sin") *value = std::sin(a / DEGREES_PER_RADIAN);
  else if (f == "tan") *value = std::tan(a / DEGREES_PER_RADIAN);
  else if (f == "exp") *value = std::exp(a);
  else if (f == "fix") *value = std::floor(a);
  else if (f == "fup") *value = std::ceil(a);
  else if (f == "round") *value = a < 0 ? -std::floor(-a + 0.5) : std::floor(a + 0.5);
  else if (f == "ln") {
    if (a <= 0) return r->fail("LN of a number not above 0");
    *value = std::log(a);
  } else {
    if (a < 0) return r->fail("SQRT of a negative number");
    *value = std::sqrt(a);
  }
  if (!std::isfinite(*value)) return r->fail("a value beyond any number");
  return true;
}

bool read_value(Reader* r, double* value);

// Brackets, signs, functions and parameter numbers all come back through here for their inner
// values, so this one counter bounds the whole recursion. A failure at the limit leaves depth
// raised, which does not matter as the error ends the walk.
bool read_real(Reader* r, double* value) {
  if (++r->depth > MAX_DEPTH) return r->fail("values nested too deep");
  const bool read = read_value(r, value);
  --r->depth;
  return read;
}

bool read_value(Reader* r, double* value) {
  const int c = r->peek(), next = r->peek(1);
  if (c == '[') {
    ++r->pos;
    return read_expression(r, value);
  }
  if (c == '#') return read_parameter(r, value);
  // A sign before something other than a number applies to the value after it.
  if ((c == '-' || c == '+') && next >= 0 && !std::isdigit(next) && next != '.') {
    // The sign takes just the next value, before any operator: with #1 at 3, [-#1**2] is (-3)**2,
    // which is 9. A sign directly before digits is read with the number and acts the same, so
    // [-2**2] is 4.
    ++r->pos;
    if (!read_real(r, value)) return false;
    if (c == '-') *value = -*value;
    return true;
  }
  if (c >= 'a' && c <= 'z') return read_function(r, value);
  return read_word_number(r, value);
}

// "#12=value", "#<name>=value".
bool read_setting(Reader* r, NcLineWords* words) {
  // The value is worked out with the parameters as they were before the line. In "#1=5 X#1" the X
  // still gets the old #1, because the setting is just queued in words.
  ++r->pos;  // '#'
  std::string name;
  int number = 0;
  if (r->peek() == '<') {
    if (!read_name(r, &name)) return false;
    if (is_machine_parameter_name(name)) return r->fail("#<" + name + "> is the machine's, and a program cannot set it");
  } else if (!read_parameter_number(r, &number)) {
    return false;
  }
  if (r->peek() != '=') return r->fail("a parameter without '=' where a word was expected");
  ++r->pos;
  double v = 0;
  if (!read_real(r, &v)) return false;
  if (name.empty()) words->numbered_settings.emplace_back(number, v);
  else words->named_settings.emplace_back(name, v);
  return true;
}

}  // namespace

// Names must be written here in lower case, as the walk lowers the line before comparing. A name
// in this list cannot be set by a program, always passes EXISTS, and is read from system_named
// alone.
const char* const NC_MACHINE_NAMES[] = {
    "_x", "_y", "_z", "_a", "_b", "_c", "_u", "_v", "_w",             // the position in the system in force
    "_abs_x", "_abs_y", "_abs_z", "_abs_a", "_abs_b", "_abs_c",      // and in the machine's own
    "_vmajor", "_vminor", "_line", "_motion_mode", "_plane", "_ccomp", "_metric", "_imperial",
    "_absolute", "_incremental", "_inverse_time", "_units_per_minute", "_units_per_rev", "_coord_system",
    "_tool_offset", "_retract_old_z", "_spindle_on", "_spindle_cw", "_mist", "_flood", "_speed_override",
    "_feed_override", "_adaptive_feed", "_feed_hold", "_feed", "_rpm", "_current_tool", "_current_pocket",
    "_selected_tool", "_selected_pocket", "_task", "_call_level", "_remap_level",
    "_value", "_value_returned"};                                    // of the last return
const size_t NC_MACHINE_NAME_COUNT = std::size(NC_MACHINE_NAMES);

bool is_machine_parameter_name(const std::string& name) {
  for (const char* machine : NC_MACHINE_NAMES)
    if (name == machine) return true;
  return false;
}

// Returns false with the reason in words->error; the words and settings read before the failure
// stay in *words, so check the result before using them. A "(" is no word and fails, so comments
// must be gone from the line beforehand.
bool read_nc_words(const std::string& line, const NcParameters& parameters, NcLineWords* words) {
  *words = NcLineWords{};
  std::string text;
  // Blanks mean nothing even inside a number or a name: "X 1 0" is X10, and #<My Var> is the
  // parameter "myvar".
  for (const char c : line)
    if (c != ' ' && c != '\t') text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  Reader r{text, 0, parameters, {}};
  // A block-delete mark is read past: the line runs, as with block delete off.
  if (r.peek() == '/') ++r.pos;
  while (r.pos < text.size() && r.error.empty()) {
    const int c = r.peek();
    if (c == '#') {
      read_setting(&r, words);
      continue;
    }
    if (c == '%' && text.size() == 1) break;  // the program's start or end mark
    if (c < 'a' || c > 'z') {
      r.fail(std::string("'") + static_cast<char>(c) + "' where a word was expected");
      break;
    }
    ++r.pos;
    if (c == 'o') {
      // Program flow stands at the start of its own line.
      r.fail("an O-word inside a line");
      break;
    }
    double v = 0;
    if (read_real(&r, &v)) words->words.push_back({static_cast<char>(std::toupper(c)), v});
  }
  words->error = r.error;
  return r.error.empty();
}

// Settings apply in the order written, so the last of two for the same parameter wins. An old
// entry in unknown_why may remain, but it is looked at only while the value is NaN.
void apply_nc_settings(const NcLineWords& words, NcParameters* parameters) {
  for (const auto& [number, value] : words.numbered_settings) parameters->numbered[number] = value;
  for (const auto& [name, value] : words.named_settings)
    (name[0] == '_' ? parameters->global_named : parameters->named)[name] = value;
}

void set_unknown_parameter(NcParameters* parameters, int number, const std::string& why) {
  parameters->numbered[number] = std::nan("");
  parameters->unknown_why["#" + std::to_string(number)] = why;
}

// The name comes without its '<' and '>', in lower case and without blanks, or later reads will
// not find it.
void set_unknown_parameter(NcParameters* parameters, const std::string& name, const std::string& why) {
  (name[0] == '_' ? parameters->global_named : parameters->named)[name] = std::nan("");
  parameters->unknown_why["#<" + name + ">"] = why;
}

// Names of the running call are left alone. Parameters already held become NaN one by one; those
// not held have no entry to mark, so unset_unknown_why stands for them, and a later setting makes
// a single parameter known again.
void set_all_parameters_unknown(NcParameters* parameters, const std::string& why) {
  for (auto& [number, value] : parameters->numbered) set_unknown_parameter(parameters, number, why);
  for (auto& [name, value] : parameters->global_named) set_unknown_parameter(parameters, name, why);
  parameters->unset_unknown_why = why;
}

namespace {

// A value passed over without evaluating it, as read_value would read it; its number when it is
// a plain one, else NaN. False where the text is no value.
bool skip_value(const std::string& t, size_t* at, double* plain, int depth) {
  *plain = std::nan("");
  if (*at >= t.size() || depth > MAX_DEPTH) return false;
  const char c = t[*at];
  // Counts brackets without looking at what is between them, and leaves *at just past the one that
  // closes the first.
  const auto skip_brackets = [&]() {
    int open = 0;
    for (; *at < t.size(); ++*at) {
      if (t[*at] == '[') ++open;
      if (t[*at] == ']' && --open == 0) {
        ++*at;
        return true;
      }
    }
    return false;
  };
  if (c == '[') return skip_brackets();
  if (c == '#') {
    ++*at;
    if (*at < t.size() && t[*at] == '<') {
      const size_t end = t.find('>', *at);
      if (end == std::string::npos) return false;
      *at = end + 1;
      return true;
    }
    // The inner number goes to a throwaway, so *plain stays NaN: in "##2" the 2 names a parameter
    // and is not the number of the outer one.
    double ignored;
    return skip_value(t, at, &ignored, depth + 1);
  }
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-') {
    const size_t start = *at;
    if (c == '+' || c == '-') ++*at;
    const size_t digits = *at;
    while (*at < t.size() && (std::isdigit(static_cast<unsigned char>(t[*at])) || t[*at] == '.')) ++*at;
    if (*at > digits) {
      *plain = std::strtod(t.substr(start, *at - start).c_str(), nullptr);
      return true;
    }
    double ignored;
    return skip_value(t, at, &ignored, depth + 1);  // a sign before a bracket, a parameter
  }
  if (c < 'a' || c > 'z') return false;
  // A function: its name, its bracket, and ATAN's second.
  const size_t name = *at;
  while (*at < t.size() && t[*at] >= 'a' && t[*at] <= 'z') ++*at;
  if (*at >= t.size() || t[*at] != '[' || !skip_brackets()) return false;
  if (t.compare(name, 4, "atan") == 0 && *at < t.size() && t[*at] == '/') {
    ++*at;
    return *at < t.size() && t[*at] == '[' && skip_brackets();
  }
  return true;
}

}  // namespace

// Words and value_texts grow together, so the same index is the same word: "G[1+1]X5" gives G with
// NaN and "[1+1]", then X with 5 and "5". When split comes back false, the lists hold what was
// found up to the place where the splitting stopped.
NcLineOutline outline_nc_line(const std::string& line) {
  NcLineOutline outline;
  std::string t;
  for (const char c : line)
    if (c != ' ' && c != '\t') t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  size_t at = t.rfind('/', 0) == 0 ? 1 : 0;
  double value = 0;
  while (at < t.size() && outline.split) {
    const char c = t[at];
    if (c == '%' && t.size() == 1) break;
    if (c == '#') {
      // A setting: "#12=", "#<name>=", or a number that is itself a value.
      ++at;
      if (at < t.size() && t[at] == '<') {
        const size_t end = t.find('>', at);
        outline.split = end != std::string::npos;
        if (outline.split) outline.named_settings.push_back(t.substr(at + 1, end - at - 1));
        // Without a '>' this wraps to 0, but split is then false and the test below stops before
        // using it.
        at = end + 1;
      } else {
        outline.split = skip_value(t, &at, &value, 0);
        // A number that is no plain whole one in range (NaN included) is given as -1.
        const bool plain = std::fabs(value) <= NC_LAST_PARAMETER && value == std::floor(value);
        outline.numbered_settings.push_back(plain ? static_cast<int>(value) : -1);
      }
      // The order matters: the '=' is checked first, and only then does ++at step past it to the
      // value, whose number is not kept.
      outline.split = outline.split && at < t.size() && t[at] == '=' && skip_value(t, &++at, &value, 0);
      continue;
    }
    if (c < 'a' || c > 'z' || c == 'o') {
      outline.split = false;
      break;
    }
    const size_t start = ++at;
    outline.split = skip_value(t, &at, &value, 0);
    outline.words.push_back({static_cast<char>(std::toupper(c)), value});
    outline.value_texts.push_back(t.substr(start, at - start));
  }
  return outline;
}

namespace {

// The line lower case without blanks, as read_nc_words reads it.
std::string flow_text(const std::string& line) {
  std::string text;
  for (const char c : line)
    if (c != ' ' && c != '\t') text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return text;
}

// Past a block-delete mark and a line number: where the O-word would stand.
size_t flow_start(const std::string& text) {
  size_t at = 0;
  if (at < text.size() && text[at] == '/') ++at;
  if (at < text.size() && text[at] == 'n') {
    ++at;
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) ++at;
  }
  return at;
}

// The first match wins, so "elseif" must stand before "else", which begins it.
constexpr const char* FLOW_KEYWORDS[] = {"endrepeat", "endwhile", "continue", "elseif", "endsub", "repeat",
                                         "return",    "endif",    "break",    "while",  "call",   "else",
                                         "sub",       "do",       "if"};

}  // namespace

bool is_nc_flow_line(const std::string& line) {
  const std::string text = flow_text(line);
  const size_t at = flow_start(text);
  return at < text.size() && text[at] == 'o';
}

// The character at flow_start is taken to be the 'o' without a check, so call this for lines that
// is_nc_flow_line accepts. Without parameters it stops after the keyword and leaves the bracketed
// values unread, so a line can be classified before its values are known.
bool read_nc_flow_line(const std::string& line, const NcParameters* parameters, NcFlowLine* flow) {
  *flow = NcFlowLine{};
  const std::string text = flow_text(line);
  const NcParameters none;
  Reader r{text, flow_start(text) + 1, parameters != nullptr ? *parameters : none, {}};
  if (r.peek() == '<') {
    std::string name;
    if (!read_name(&r, &name)) {
      flow->error = r.error;
      return false;
    }
    // The brackets stay in the label, which keeps a subroutine named <5> apart from number 5.
    flow->label = "<" + name + ">";
  } else {
    const size_t digits = r.pos;
    while (std::isdigit(r.peek())) ++r.pos;
    if (r.pos == digits) {
      flow->error = "an O-word without its number";
      return false;
    }
    // Leading zeros are dropped so that o007 and o7 share the label "7". For "o000" no other digit
    // lies before r.pos, and the label is "0".
    const size_t first = text.find_first_not_of('0', digits);
    flow->label = first < r.pos ? text.substr(first, r.pos - first) : "0";
  }
  // An O-word alone is the program's number.
  if (r.pos >= text.size()) return true;
  for (const char* k : FLOW_KEYWORDS) {
    if (!r.starts(k)) continue;
    flow->keyword = k;
    r.pos += std::strlen(k);
    break;
  }
  if (flow->keyword.empty()) {
    flow->error = "an O-word of no kind the program knows";
    return false;
  }
  if (parameters == nullptr) return true;
  // Each value needs its own brackets: "o100 call [1] [2+3]" gives 1 and 5.
  while (r.pos < text.size() && r.error.empty()) {
    if (r.peek() != '[') {
      r.fail("'" + text.substr(r.pos, 1) + "' where a bracketed value was expected");
      break;
    }
    double v = 0;
    if (read_real(&r, &v)) flow->values.push_back(v);
  }
  flow->error = r.error;
  return r.error.empty();
}

// Finds the first word with the letter, which must be upper case as the words are stored; further
// words with the same letter, such as a second G, are not seen. *value is left untouched when
// there is none, so a caller can preset a default.
bool nc_word_value(const NcLineWords& words, char letter, double* value) {
  for (const NcWord& w : words.words) {
    if (w.letter != letter) continue;
    *value = w.value;
    return true;
  }
  return false;
}
