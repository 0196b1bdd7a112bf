// pi has one home, the standard library's std::numbers::pi: every angle of the program turns by
// the same value. A source that writes pi's digits (or those of its common multiples and of the
// degree), takes the C library's M_PI, works pi out, or names a pi of its own fails here with
// its file and line; a constant made from std::numbers::pi (a degree, a quarter turn) is no new
// pi.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

TEST(HomePi, NoSourceDefinesAPiOfItsOwn) {
  const std::regex own_pi(
      // The digits of pi, 2 pi, pi/2, pi/3, pi/4, 3 pi/2, and of the degree both ways.
      R"(\b(3\.14\d*|6\.283(1\d*)?(?![\d])|1\.5707\d*|1\.04719\d*|0\.78539\d*|4\.7123\d*)"
      R"(|57\.29\d*|0\.01745\d*))"
      // The C library's constants, and pi worked out.
      R"(|\bM_(PI|PI_2|PI_4|1_PI|2_PI)\b|\ba?cos\s*\(\s*-\s*1(\.0*)?\s*\)|\batan\s*\(\s*1(\.0*)?\s*\)\s*\*\s*4)"
      // A constant named for pi or a multiple whose value is not made from the one pi (or
      // from the drawing's angle constants, which are).
      R"(|\b([A-Z]+_)*PI(_F)?\s*=(?!=)(?![^;]*(\bpi\b|\bANGLE_\w+))|#\s*define\s+\w*PI\b)");
  EXPECT_EQ(list_bypasses(find_in_program_sources(own_pi), {}), "");
}

}  // namespace
