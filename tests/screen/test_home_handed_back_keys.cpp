// A state that closes on the job's save key and hands the key on to what it stood over (a menu,
// a fixed list, a text box) puts it back through hand_code_back, which marks it: the page's drop
// of what a command or a menu left in the queue keeps a marked key. The key put back as a plain
// code was dropped with the strays, and Ctrl+S saved nothing and said nothing.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeHandedBackKeys, TheSaveKeyGoesBackIntoTheQueueOnlyAsAKeyHandedBack) {
  const std::vector<SourceMatch> matches = find_in_program_sources(std::regex(
      R"(\bpush_(input|hand)_code(_front)?\s*\(\s*(SAVE_KEY|PAGE_KEY_CTRL_S|KEY_CTRL_S\w*|KEY_CTRL_BASE\s*\+\s*'S'|595)\s*\))"),
      ScanText::CODE_AND_STRINGS);
  const std::string report = list_bypasses(matches, {});
  EXPECT_EQ(report, "") << report;
}

}  // namespace
