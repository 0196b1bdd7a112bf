// The unit factor has one home: MILLIMETRES_PER_INCH with job_units_factor and units_factor in
// records/job_settings.h. A length, speed or feed that changes unit anywhere else takes it from
// there; a 25.4 written again, in any spelling or worked out of others (2.54 * 10.0, 254.0 /
// 10.0, or a rounded 0.03937, which drifts two parts in a million each way), is a second home
// that the next change of the factor's use would miss.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// 25.4 and its powers of ten (2.54 centimetres, 0.0254 metres), and their inverses, to the
// rounding a literal may have been written with.
bool is_unit_factor(double value) {
  if (!(value > 0)) return false;
  for (int power = -4; power <= 4; ++power) {
    const double factor = 25.4 * std::pow(10.0, power);
    for (const double target : {factor, 1.0 / factor})
      if (std::fabs(value - target) <= 5e-5 * target) return true;
  }
  return false;
}

const std::vector<AllowedPlace> ALLOWED = {
    {"records/job_settings.h", "MILLIMETRES_PER_INCH", "the home itself"},
    {"platform/printing.cpp", "MM_PER_INCH",
     "the printer's paper sizes come in millimetres and its pages in points; the platform sits "
     "below the records and cannot reach the home"},
    {"platform/printing.cpp", "queue_resolution",
     "a printer's dots per centimetre made dots per inch, below the records"},
};

}  // namespace

std::string check_home_units(const SourceTree& tree) {
  std::vector<SourceMatch> matches;
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements)
      for (const LiteralProduct& p : literal_products(s.tokens))
        if (p.floating && is_unit_factor(p.value)) matches.push_back(match_at(*file, s, p.line));
  return list_bypasses(matches, ALLOWED);
}

TEST(HomeUnits, NoUnitFactorOutsideItsHome) {
  const std::string report = check_home_units(program_tree());
  EXPECT_EQ(report, "") << "the unit factor is written outside records/job_settings.h; take "
                           "MILLIMETRES_PER_INCH, job_units_factor or units_factor from there:\n"
                        << report;
}
