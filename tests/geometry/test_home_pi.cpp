// pi has one home, the standard library's std::numbers::pi: every angle of the program turns by
// the same value. A source that writes pi's digits (or those of its common multiples and of the
// degree), worked out of literals or not, takes the C library's M_PI, works pi out of an inverse
// sine, cosine or tangent of a constant, or names a pi of its own fails here with its file and
// line; a constant made from std::numbers::pi (a degree, a quarter turn) is no new pi.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// pi, its common multiples and fractions, and the degree both ways: a literal that agrees with
// one to its last digit (a full turn less a hair, 6.2830853, is a threshold, no pi), written
// with three digits at least for pi and a turn (3.14, 6.28) and four for the others (1.571, not
// the 1.05 of a growth factor), or a product of literals that is one.
bool is_pi_value(const LiteralProduct& p) {
  if (!p.floating || !(p.value > 0)) return false;
  constexpr double PI = std::numbers::pi;
  const double last_digit =
      p.digits > 0 ? std::pow(10.0, std::floor(std::log10(p.value)) - p.digits + 1) : 0.0;
  struct Target {
    double value;
    int digits;
  };
  for (const Target target : {Target{PI, 3}, {2 * PI, 3}, {PI / 2, 4}, {PI / 3, 4}, {PI / 4, 4},
                              {PI / 6, 4}, {3 * PI / 2, 4}, {180 / PI, 4}, {PI / 180, 4}})
    if ((p.digits == 0 || p.digits >= target.digits) &&
        std::fabs(p.value - target.value) <= std::max(last_digit, 1e-9 * target.value))
      return true;
  return false;
}

const std::vector<std::string> INVERSE_TURNS = {"atan", "atanf", "atanl", "asin", "asinf",
                                                "asinl", "acos", "acosf", "acosl", "atan2",
                                                "atan2f", "atan2l"};

}  // namespace

std::string check_home_pi(const SourceTree& tree) {
  std::vector<SourceMatch> matches =
      find_names(tree, {"M_PI", "M_PI_2", "M_PI_4", "M_1_PI", "M_2_PI", "M_PIl"});
  // An inverse turn of constants is pi worked out: 4 * atan(1), 2 * asin(1), acos(-1).
  for_each_name(tree, INVERSE_TURNS, [&](const NameUse& use) {
    const std::vector<Token>& t = use.statement.tokens;
    if (use.name + 1 >= t.size() || t[use.name + 1].text != "(") return;
    const auto args = call_arguments(t, use.name + 1);
    for (const auto& [from, to] : args)
      if (!literal_expression(t, from, to)) return;
    if (!args.empty()) matches.push_back(match_at(use.file, use.statement, t[use.name].line));
  });
  const std::regex pi_name(R"(^([A-Z]+_)*PI(_F)?$)");
  for (const auto& file : tree.files) {
    for (const Statement& s : file->statements) {
      for (const LiteralProduct& p : literal_products(s.tokens))
        if (is_pi_value(p)) matches.push_back(match_at(*file, s, p.line));
      // A constant named for pi whose value is not made from the one pi (or from the drawing's
      // angle constants, which are).
      if (s.in_function || !std::regex_match(s.place, pi_name)) continue;
      bool from_pi = false;
      for (const Token& t : s.tokens)
        from_pi = from_pi || t.text == "pi" || t.text.rfind("ANGLE_", 0) == 0;
      if (!from_pi) matches.push_back(match_at(*file, s, s.line));
    }
    for (const MacroDefinition& m : file->macros)
      if (std::regex_match(m.name, pi_name) || m.name.find("_PI") != std::string::npos)
        matches.push_back({file->path, m.line, m.name, "#define " + m.name});
  }
  return list_bypasses(matches, {});
}

TEST(HomePi, NoSourceDefinesAPiOfItsOwn) {
  const std::string report = check_home_pi(program_tree());
  EXPECT_EQ(report, "") << report;
}
