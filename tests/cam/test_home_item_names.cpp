// One naming function: no other place of the program spells an item's name for a message, so
// that every message names the item as the user finds it (by its number as the drawing shows it
// and its place), however the message's text is put together.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/home_checks.h"

std::string check_home_item_names(const SourceTree& tree) {
  const std::regex spelled(R"([Ii]tem $|[Ii]tem %|(^|[^A-Za-z])[Ii]tem [0-9#%])");
  std::vector<SourceMatch> matches;
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements)
      for (const Token& t : s.tokens)
        if (t.kind == TokenKind::STRING && std::regex_search(t.text, spelled))
          matches.push_back(match_at(*file, s, t.line));
  return list_bypasses(matches, {
      {"cam/make_nc_names.cpp", "item_label", "the home, which every message of a run calls"},
      {"job/job_items.cpp", "read_block",
       "the job reader's refusal while the file is read: there is no drawing yet to place the "
       "item in, and the number is its place in the file"},
      {"job/job_items.cpp", "read_job_item",
       "the job reader's refusal while the file is read: there is no drawing yet to place the "
       "item in, and the number is its place in the file"},
      {"pages/text_list_page.cpp", "text_list_frame", "a column heading of the Engraving list, no message"},
      {"pages/text_item_page.cpp", "show_text_field_help",
       "a field's help naming the number the field holds, no message about an item"},
  });
}

TEST(HomeItemNames, EveryMessageNamesItsItemThroughOneFunction) {
  const std::string report = check_home_item_names(program_tree());
  EXPECT_TRUE(report.empty()) << "An item named outside item_label:\n" << report;
}
