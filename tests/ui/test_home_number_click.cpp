// The one typing rule of a clicked number has one home: an entry opened on a number by Enter or a
// click takes its flags from number_opening_flags (ui/entry_line.cpp), which boxes a clicked
// number so that the first character typed replaces it. A path that puts the caret under the
// pointer by itself opens a number the old way, where digits typed after a click joined the old
// ones (7200 for 7 typed before 200).
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeNumberClick, EveryEntryOpenedUnderThePointerTakesTheOneRule) {
  const std::vector<SourceMatch> matches =
      find_in_program_sources(std::regex(R"(\bFIELD_CARET_AT_POINTER\b)"));
  const std::string report = list_bypasses(
      matches,
      {{"ui/field_flags.h", "the flag's definition"},
       {"ui/entry_line.cpp", "the home: number_opening_flags, and the entry that reads the flag"},
       {"ui/settings_fields.cpp",
        "a text field (no number) keeps the caret where the click put it, to insert there"}});
  EXPECT_EQ(report, "") << report;
}

}  // namespace
