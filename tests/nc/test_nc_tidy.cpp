// Tidying NC lines: compacting (spaces, repeated motion words, zeros), removing separators and
// spacing words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "nc/nc_tidy.h"
#include "nc/post_processor.h"
#include "store/line_list.h"

namespace {

// Compacts the lines one after another, as one program.
std::vector<std::string> strip(const std::vector<std::string>& in, int more) {
  NcStripState state;
  std::vector<std::string> out;
  for (const std::string& line : in) out.push_back(strip_nc_line(line, more, &state));
  return out;
}

TEST(NcTidy, CompactingLines) {
  struct Case {
    std::vector<std::string> in;
    int more;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"G01 X0.5000 Y-0.2500\n", "G01 X1.0\n"}, 0, {"G1X.5000Y-.2500\n", "X1.\n"}},
      {{"X0.000\n"}, 0, {"X0.000\n"}},
      {{"X0.000\n"}, 1, {"X000\n"}},
      {{"X0\n", "Y-0\n", "Z-0.0\n"}, 0, {"X0\n", "Y0\n", "Z0.\n"}},
      {{"F20.0\n"}, 0, {"F20.\n"}},
      {{"G00 X1\n", "G00 Y2\n", "G01 Z-1\n", "G00 Z1\n"}, 0, {"G0X1\n", "Y2\n", "G1Z-1\n", "G0Z1\n"}},
      {{"G17 G90\n"}, 0, {"G17G90\n"}},
      {{"G04 P1\n"}, 0, {"G04P1\n"}},
      // Comments: a parenthesised one loses only its spaces, and a quoted G word in it is no
      // motion word; a '*' or ';' comment is left alone from there on.
      {{"G1 X1 (G1 AGAIN)\n", "G1 X2\n"}, 0, {"G1X1(G1AGAIN)\n", "X2\n"}},
      {{"G1 X1 ; G01 X0.50\n"}, 0, {"G1X1; G01 X0.50\n"}},
      {{"* COMMENT 0.0\n"}, 0, {"* COMMENT 0.0\n"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> got = strip(c.in, c.more);
    EXPECT_EQ(got, c.expected) << "first line: " << c.in[0] << "more " << c.more;
  }
}

// After a canned cycle and its cancel the control has no motion mode: the motion word that
// follows must stay, or the axis words after it are rejected.
TEST(NcTidy, MotionWordAfterACannedCycleStays) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"G01 X1\n", "G81 X2 Y2 Z-0.1 R0.1 F5\n", "G80\n", "G01 X3\n"},
       {"G1X1\n", "G81X2Y2Z-.1R0.1F5\n", "G80\n", "G1X3\n"}},
      {{"G00 X1\n", "G83 X2 Y2 Z-0.1 Q0.02 R0.1 F5\n", "G80\n", "G00 Z1\n"},
       {"G0X1\n", "G83X2Y2Z-.1Q0.02R0.1F5\n", "G80\n", "G0Z1\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strip(c.in, 1), c.expected) << c.in[1];
}

TEST(NcTidy, RemovingSpacesKeepsComments) {
  EXPECT_EQ(remove_nc_spaces_line("G01 X1 Y2 (A B)\n", 0), "G01X1Y2(A B)\n");
  EXPECT_EQ(remove_nc_spaces_line("G01 X1 ; A B\n", 0), "G01X1; A B\n");
  EXPECT_EQ(remove_nc_spaces_line("G01\tX1 Y2\n", 1), "G01X1 Y2\n");
}

TEST(NcTidy, SpacingWords) {
  EXPECT_EQ(space_nc_words_line("G01X1Y-2.5F10\n", 0), "G01 X1 Y-2.5 F10\n");
  EXPECT_EQ(space_nc_words_line("G01 X1\tY2\n", 0), "G01 X1 Y2\n");
  EXPECT_EQ(space_nc_words_line("G01X1(CUT A)Y2\n", 0), "G01 X1(CUT A) Y2\n");
  EXPECT_EQ(space_nc_words_line("M03S5000\n", 1), "M03\tS5000\n");
  EXPECT_EQ(space_nc_words_line("G1X1;NOTEX2\n", 0), "G1 X1;NOTEX2\n");
}

TEST(NcTidy, ListFunctionsRewriteChangedLinesOnly) {
  reset_list_store();
  append_line("G01 X1\n");
  append_line("G01 X2\n");
  append_line("%\n");
  EXPECT_EQ(strip_nc_zeros(g_lists.current.first, 1), 2);
  EXPECT_EQ(g_lists.current.first->text, "G1X1\n");
  EXPECT_EQ(g_lists.current.first->next->text, "X2\n");
  EXPECT_EQ(g_lists.current.first->next->text_length, 3);
  free_current_list();
}

// A seeded program of the words a post processor and a hand write: motion words in both forms,
// canned cycles and their cancel, numbers with leading and trailing zeros and minus zeros,
// spaces and tabs, and each form of comment.
std::vector<std::string> seeded_program(uint32_t seed, int lines) {
  std::mt19937 random(seed);
  const auto pick = [&](std::initializer_list<const char*> words) {
    return std::string(words.begin()[random() % words.size()]);
  };
  std::vector<std::string> program;
  for (int k = 0; k < lines; ++k) {
    std::string line;
    const int words = 1 + static_cast<int>(random() % 5);
    for (int w = 0; w < words; ++w) {
      if (!line.empty()) line += pick({" ", "", "\t", "  "});
      switch (random() % 8) {
        case 0: line += pick({"G00", "G01", "G02", "G03", "G0", "G1", "G81", "G80", "G17"}); break;
        case 1: line += pick({"(CUT A 0.50)", "(G1 X0.0)", "( NOTE )"}); break;
        case 2: line += pick({"; G01 X0.50", "* 0.0 NOTE", "' X1.0", ":1"}); break;
        case 3: line += pick({"F20.0", "F5", "S12000", "M03", "T4M06"}); break;
        default:
          line += pick({"X", "Y", "Z", "I", "J", "x"});
          line += pick({"0.5000", "-0.2500", "0.000", "-0.0", "12.0", "0", "-.0", ".000", "007.10"});
      }
    }
    program.push_back(line + "\n");
  }
  return program;
}

// The make-NC run tidies each line as the post processor makes it; the NC page's tidy walks a
// whole program's lines. Both are one rule: for every way a definition chooses, the lines tidied
// one by one in program order read as the program tidied afterwards.
TEST(NcTidy, LinesTidiedAsTheyAreMadeReadAsTheProgramTidiedAfter) {
  struct Case {
    uint8_t compact, word_spaces;
    int (*walk)(TextLine* first_line);
  };
  const Case cases[] = {
      {1, 0, [](TextLine* first) { return strip_nc_zeros(first, 1); }},
      {1, 1, [](TextLine* first) { return strip_nc_zeros(first, 1); }},
      {0, 1, [](TextLine* first) { return space_nc_words(first, 0); }},
      {0, 0, [](TextLine* first) { return remove_nc_spaces(first, 0); }},
  };
  for (const Case& c : cases) {
    PostProcessorDef def;
    def.compact = c.compact;
    def.word_spaces = c.word_spaces;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE("compact " + std::to_string(c.compact) + ", word spaces " +
                   std::to_string(c.word_spaces) + ", seed " + std::to_string(seed));
      const std::vector<std::string> program = seeded_program(seed, 60);
      NcLineTidy tidy = nc_line_tidy_of(def);
      std::vector<std::string> as_made;
      for (std::string line : program) {
        tidy_nc_line(&line, &tidy);
        as_made.push_back(line);
      }
      reset_list_store();
      for (const std::string& line : program) append_line(line.c_str());
      c.walk(g_lists.current.first);
      std::vector<std::string> after;
      for (const TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
        after.push_back(line->text);
      free_current_list();
      ASSERT_EQ(as_made, after);
    }
  }
  // A line of no definition's making is left as it is.
  NcLineTidy untouched;
  std::string line = "G01 X0.500\n";
  tidy_nc_line(&line, &untouched);
  EXPECT_EQ(line, "G01 X0.500\n");
}

}  // namespace
