// Every command-line tool reads its words one way, through the one loop of
// platform/command_words.cpp: names, "--", the help word and its refusals mean the same to every
// tool. A tool that walks argv by hand, or makes a word reader of its own beside the loop,
// fails here with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

// The build's generators of the data files: run by the build with fixed paths, never by a user.
const AllowedPlace GENERATORS = {
    "tools/", "the data-file generators, which the build runs with fixed paths no user types"};

TEST(HomeCommandWords, NoToolReadsItsWordsBesideTheOneLoop) {
  // argv indexed, stepped through or handed to getopt, or a word reader made outside the loop.
  const std::regex by_hand(
      R"(\bargv\s*\[|\bargv\s*(\+\+|\+=|\+\s*\d)|\+\+\s*argv\b|\bgetopt(_long)?\s*\()"
      R"(|\bCommandWords\s+\w+\s*[({])");
  const std::vector<AllowedPlace> allowed = {
      {"platform/command_words.cpp", "the one loop, and the word reader it makes"},
      {"platform/large_page_heap.cpp",
       "the start, before the loop: it reads no word, only the size of the first file named, to "
       "judge whether a second start on large pages pays"},
      GENERATORS,
  };
  EXPECT_EQ(list_bypasses(find_in_program_sources(by_hand), allowed), "");
}

TEST(HomeCommandWords, EveryMainThatTakesWordsHandsThemToTheLoop) {
  const std::vector<SourceMatch> mains =
      find_in_program_sources(std::regex(R"(\bmain\s*\(\s*int\b)"));
  const std::vector<SourceMatch> loops =
      find_in_program_sources(std::regex(R"(\bread_command_line\s*\()"));
  std::vector<SourceMatch> without_loop;
  for (const SourceMatch& main : mains) {
    const bool reads = std::any_of(loops.begin(), loops.end(),
                                   [&](const SourceMatch& loop) { return loop.file == main.file; });
    if (!reads) without_loop.push_back(main);
  }
  const std::vector<AllowedPlace> allowed = {
      GENERATORS,
      {"shell/main.cpp", "the window reads no words: it takes argv only to start itself again "
                         "on large pages with the same ones"},
  };
  EXPECT_EQ(list_bypasses(without_loop, allowed), "");
}

}  // namespace
