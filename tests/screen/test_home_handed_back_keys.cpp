// A state that closes on the job's save key and hands the key on to what it stood over (a menu,
// a fixed list, a text box) puts it back through hand_code_back, which marks it: the page's drop
// of what a command or a menu left in the queue keeps a marked key. The key put back as a plain
// code, by any name or value, was dropped with the strays, and Ctrl+S saved nothing and said
// nothing.
#include <gtest/gtest.h>

#include "tests/support/home_checks.h"

std::string check_home_handed_back_keys(const SourceTree& tree) {
  std::vector<SourceMatch> matches;
  const auto save_key = tree.tables.constants.find("SAVE_KEY");
  if (save_key == tree.tables.constants.end()) return "the save key's value is not found\n";
  for_each_name(
      tree, {"push_input_code", "push_input_code_front", "push_hand_code", "push_hand_code_front"},
      [&](const NameUse& use) {
        const std::vector<Token>& t = use.statement.tokens;
        if (use.name + 1 >= t.size() || t[use.name + 1].text != "(") return;
        const auto args = call_arguments(t, use.name + 1);
        if (args.empty()) return;
        const std::optional<long long> v = evaluate_integer(tree.tables, t, args[0].first, args[0].second);
        if (v && *v == save_key->second) matches.push_back(match_at(use.file, use.statement, t[use.name].line));
      },
      true);
  return list_bypasses(matches, {});
}

TEST(HomeHandedBackKeys, TheSaveKeyGoesBackIntoTheQueueOnlyAsAKeyHandedBack) {
  const std::string report = check_home_handed_back_keys(program_tree());
  EXPECT_EQ(report, "") << report;
}
