// The one typing rule of a clicked number has one home: an entry opened on a number by Enter or a
// click takes its flags from number_opening_flags (ui/entry_line.cpp), which boxes a clicked
// number so that the first character typed replaces it. A path that puts the caret under the
// pointer by itself, by the flag's name or by its value, opens a number the old way, where digits
// typed after a click joined the old ones (7200 for 7 typed before 200).
#include <gtest/gtest.h>

#include "tests/support/home_checks.h"

std::string check_home_number_click(const SourceTree& tree) {
  std::vector<SourceMatch> matches = find_own_names(tree, {"FIELD_CARET_AT_POINTER"});
  // The flag's value put into flags by hand: "flags | 0x8000".
  const auto flag = tree.tables.constants.find("FIELD_CARET_AT_POINTER");
  if (flag != tree.tables.constants.end())
    for (const auto& file : tree.files)
      for (const Statement& s : file->statements)
        for (std::size_t k = 0; k < s.tokens.size(); ++k) {
          const Token& t = s.tokens[k];
          if (t.kind != TokenKind::NUMBER || literal_value(t.text) != static_cast<double>(flag->second))
            continue;
          const std::string before = k > 0 ? s.tokens[k - 1].text : "";
          const std::string after = k + 1 < s.tokens.size() ? s.tokens[k + 1].text : "";
          if (before == "|" || before == "|=" || after == "|") matches.push_back(match_at(*file, s, t.line));
        }
  return list_bypasses(matches, {
      {"ui/entry_line.cpp", "number_opening_flags", "the home itself"},
      {"ui/entry_line.cpp", "edit_text_line", "the entry that reads the flag and clears it"},
      {"ui/settings_fields.cpp", "value_event",
       "a text field (no number) keeps the caret where the click put it, to insert there"},
      {"tools/make_interface_font.cpp", "main",
       "a font resource's own flag bit in the generator, no field's"}});
}

TEST(HomeNumberClick, EveryEntryOpenedUnderThePointerTakesTheOneRule) {
  const std::string report = check_home_number_click(program_tree());
  EXPECT_EQ(report, "") << report;
}
