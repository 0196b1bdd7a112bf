// The scanner the architecture tests share: comments never match, literals only when asked,
// line numbers survive, and the allow-list reports what it no longer excuses.
#include "tests/support/source_scan.h"

#include <gtest/gtest.h>

namespace {

TEST(SourceScan, CommentsAreBlankedAndLiteralsOnlyWhenAsked) {
  // Each line sets a trap: a number in a comment after code, a block comment over two lines, an
  // escaped quote within a string, and a quote as a character or inside a comment.
  const std::string source =
      "double f = 25.4;  // 25.4 here is prose\n"
      "/* 25.4\n   25.4 */ const char* s = \"25.4 \\\" 25.4\";\n"
      "char c = '\"'; int g = 1; // \"\n";
  const std::string code = blank_comments(source, ScanText::CODE);
  const std::string with_strings = blank_comments(source, ScanText::CODE_AND_STRINGS);
  // Line breaks inside the block comment must survive the blanking, or later matches would be
  // reported on the wrong line.
  EXPECT_EQ(std::count(code.begin(), code.end(), '\n'), std::count(source.begin(), source.end(), '\n'));
  EXPECT_EQ(code.find("25.4"), source.find("25.4"));
  // Of the six places that hold 25.4, only the first is code; the search resumes just past it.
  EXPECT_EQ(code.find("25.4", code.find("25.4") + 1), std::string::npos) << code;
  EXPECT_NE(with_strings.find("\"25.4 \\\" 25.4\""), std::string::npos) << with_strings;
  // Had the quote in the character literal opened a string, this code would have been blanked with
  // it.
  EXPECT_NE(code.find("int g = 1;"), std::string::npos) << code;
}

TEST(SourceScan, TheAllowListExcusesItsPlacesAndNamesStaleOrUnexplainedEntries) {
  const std::vector<SourceMatch> matches = {
      {"platform/files.cpp", 10, "rename(a, b);"},
      {"job/job_save.cpp", 22, "rename(c, d);"},
      {"tools/make_x.cpp", 5, "rename(e, f);"},
  };
  // An entry may be a folder: "platform/" excuses the file below it. The entry with an empty
  // reason has a match and is still reported, and the last one matches nothing.
  const std::string report = list_bypasses(
      matches, {{"platform/", "the one save"},
                {"tools/make_x.cpp", ""},
                {"cam/gone.cpp", "a place that was mended"}});
  EXPECT_EQ(report.find("platform/files.cpp"), std::string::npos) << report;
  EXPECT_NE(report.find("job/job_save.cpp:22: rename(c, d);"), std::string::npos) << report;
  EXPECT_NE(report.find("allowed without a reason: tools/make_x.cpp"), std::string::npos) << report;
  EXPECT_NE(report.find("no longer found (remove the entry): cam/gone.cpp"), std::string::npos)
      << report;
}

TEST(SourceScan, TheProgramsSourcesAreScannedAndTheTestsAreNot) {
  const std::vector<std::string> files = list_program_sources();
  // The two known files show that the list is not empty, which the loop below would accept.
  EXPECT_NE(std::find(files.begin(), files.end(), "platform/files.cpp"), files.end());
  EXPECT_NE(std::find(files.begin(), files.end(), "shell/main.cpp"), files.end());
  for (const std::string& file : files) EXPECT_NE(file.rfind("tests/", 0), 0u) << file;
}

}  // namespace
