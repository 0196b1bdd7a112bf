// The makers of a block's tool number: the type lets only its friends make one from a number
// (records/cam_params.h), so a friend's name used elsewhere is the one way around it left. The
// listed-tool home is defined in cam/tools.cpp alone, the test maker in the tests alone, and the
// stored-block reader is called by the readers of stored blocks only.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

std::string check_home_listed_tool_makers(const SourceTree& tree) {
  // Every word that names one, wherever it stands: a definition, a call, a friend, a macro's use.
  const std::set<std::string> makers = {"ListedToolHome", "ListedToolNumberForTests",
                                        "read_stored_tool_number"};
  std::vector<SourceMatch> matches;
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements) {
      // The type itself names its makers as its friends.
      if (file->path == "records/cam_params.h" &&
          std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) { return t.text == "friend"; }))
        continue;
      for (const Token& t : s.tokens)
        if (t.kind == TokenKind::WORD && makers.count(t.text) != 0)
          matches.push_back(match_at(*file, s, t.line));
    }
  return list_bypasses(matches, {
      {"records/cam_params.h", "read_stored_tool_number", "the stored-block reader's declaration"},
      {"records/cam_params.cpp", "read_stored_tool_number", "the stored-block reader itself"},
      {"records/cam_params.cpp", "read_cam_tool_block", "reads a stored tool block's number as the file holds it"},
      {"cam/tools.cpp", "ListedToolHome", "the home: the numbers of the tool list's records"},
      {"cam/tools.cpp", "give_unnumbered_block_tool_one", "the home: a record without a number stands as tool 1"},
      {"cam/tools.cpp", "tool_to_cam_block", "the home: a listed tool's data with its number"},
      {"cam/tools.cpp", "take_picked_tool", "the home: a picked tool, or tool 1 for one without a number"},
      {"cam/tools.cpp", "listed_tool_number", "the home: the number of a listed tool, checked against the list"},
      {"job/job_old_text.cpp", "fill_cam",
       "the oldest records are read as they stand; take_old_items_listed_tools then brings each "
       "number's listed tool once the job's units are known"},
  });
}

TEST(HomeListedToolMakers, OnlyTheHomeAndTheStoredReaderMakeAToolNumber) {
  const std::string report = check_home_listed_tool_makers(program_tree());
  EXPECT_TRUE(report.empty()) << "A tool number made outside its home:\n" << report;
}
