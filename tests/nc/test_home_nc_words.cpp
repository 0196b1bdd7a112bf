// The NC words' home: every word of a program (X, Y, Z, A, B, F, S, T, I, J, R, Q, ...) is
// formatted by the post path, which runs after the value gate (nc/post_gm*.cpp), or by a writer
// that asks the gate for each value just before it writes it. The scan finds every format that
// puts a word letter before a printf conversion, and every call of the word writers; each must
// be in the post path or stand in the list below with why.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeNcWords, EveryNcWordIsFormattedAfterTheValueGate) {
  const std::regex word_format(R"((^|[^A-Za-z%\\])[A-Z]{1,2}%[-+ #0-9.*]*[diufgcxs])");
  const std::regex word_writer(R"(\b(format_word|format_units_word|append_feed_word)\s*\()");
  std::vector<SourceMatch> matches = find_in_program_sources(word_format, ScanText::CODE_AND_STRINGS);
  for (const SourceMatch& m : find_in_program_sources(word_writer)) matches.push_back(m);
  const std::vector<AllowedPlace> allowed = {
      {"nc/post_gm.cpp", "the post path: the walk over the path code, after the gate"},
      {"nc/post_gm_words.cpp", "the post path: the words and lines, after the gate"},
      {"nc/post_gm_rotary.cpp", "the post path: the rotary words, each angle asked of the gate"},
      {"nc/post_gm_engraver.cpp", "the post path: the engraver's moves, after the gate"},
      {"nc/post_gm.h", "the declarations of the word writers"},
      {"nc/code_section_expand.cpp",
       "the code sections' placeholders: each value (tool size, feed, speed, rapid height) is "
       "asked of the gate just before it is written"},
      {"nc/velkor_commands.cpp",
       "the engraver's command writers: the encoder asks the gate for each value before them"},
      {"nc/velkor_commands.h", "the engraver's line formats, written by velkor_commands.cpp"},
      {"nc/plotter_code.cpp",
       "plotter commands made from a program already written and read back: its values are that "
       "program's own"},
      {"editor/page_furniture.cpp", "the grid step shown on the Drawing page, not a program"},
      {"commands/offset_results.cpp", "a message to the user naming a place, not a program"},
  };
  const std::string bypasses = list_bypasses(matches, allowed);
  EXPECT_TRUE(bypasses.empty()) << "An NC word formatted outside the post path:\n" << bypasses;
}

}  // namespace
