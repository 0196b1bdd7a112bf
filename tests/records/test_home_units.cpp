// The unit factor has one home: MILLIMETRES_PER_INCH with job_units_factor and units_factor in
// records/job_settings.h. A length, speed or feed that changes unit anywhere else takes it from
// there; a 25.4 written again (or a rounded 0.03937, which drifts two parts in a million each way)
// is a second home that the next change of the factor's use would miss.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

// 25.4 in any spelling a number can take (25.4f, 25.40, 2.54e1, 254e-1, 25.4e-6, 0.0254) and the
// rounded inverse 0.03937... (0.0393701, 0.03937f); not inside a longer number (125.4, 0.254).
const std::regex UNIT_FACTOR(
    R"((^|[^0-9.])(25\.40*|2\.540*e\+?1|254e-0*1|25\.40*e[-+]?[0-9]+|0?\.02540*|0?\.03937[0-9]*)(f|F|l|L)?($|[^0-9.]))");

// Places that may write the factor, and why.
const std::vector<AllowedPlace> ALLOWED = {
    {"records/job_settings.h", "the home: MILLIMETRES_PER_INCH and the factors made from it"},
    {"platform/printing.cpp",
     "the printer's paper sizes come in millimetres and its pages in points; the platform sits "
     "below the records and cannot reach the home"},
};

TEST(HomeUnits, NoUnitFactorOutsideItsHome) {
  const std::string bypasses = list_bypasses(find_in_program_sources(UNIT_FACTOR), ALLOWED);
  EXPECT_EQ(bypasses, "") << "the unit factor is written outside records/job_settings.h; take "
                             "MILLIMETRES_PER_INCH, job_units_factor or units_factor from there:\n"
                          << bypasses;
}

// The pattern holds every spelling the test names and none of the numbers it must leave alone.
TEST(HomeUnits, ThePatternFindsEverySpellingOfTheFactor) {
  struct Case {
    const char* code;
    bool found;
  };
  const Case cases[] = {
      {"x * 25.4", true},         {"x * 25.4f;", true},        {"x / 25.40", true},
      {"return 25.4e-6;", true},  {"f = 0.03937;", true},      {"f = 0.0393700787;", true},
      {"f = .03937f;", true},     {"f = 0.0254;", true},       {"f = 2.54e1;", true},
      {"f = 254e-1;", true},      {"x = 125.4;", false},       {"x = 25.45;", false},
      {"x = 0.254;", false},      {"x = 2.54;", false},        {"x = 254;", false},
      {"x = 0.039;", false},      {"MILLIMETRES_PER_INCH", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::regex_search(c.code, UNIT_FACTOR), c.found) << c.code;
}

}  // namespace
