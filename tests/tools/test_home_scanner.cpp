// The reader the home checks share: comments and line breaks never hide a statement, adjacent
// literals are one, the tree's macros and aliases are seen through, each statement knows its
// function, and the allow-list names what it no longer excuses.
#include <gtest/gtest.h>

#include "tests/support/home_checks.h"

namespace {

const char* const FIXTURE =
    "#define WRITE_MODE \"w\" \"b\"\n"                                   // 1
    "namespace fs = std::filesystem;\n"                                  // 2
    "using std::fopen;\n"                                                // 3
    "constexpr int BASE = 512;\n"                                        // 4
    "constexpr int SAVE = BASE + 'S';\n"                                 // 5
    "template <class T>\n"                                               // 6
    "static void walk(T&& out) {\n"                                      // 7
    "  for (int i = 0; i < 2; ++i) { out(i); }\n"                        // 8
    "}\n"                                                                // 9
    "struct Box { int a; void grow() { a = 1; } };\n"                   // 10
    "int\n"                                                              // 11
    "main() {\n"                                                         // 12
    "  /* fopen(\"x\", \"w\") */ auto f = fopen(\"p\",\n"               // 13
    "      WRITE_MODE);\n"                                               // 14
    "  std::sort(a, b, [](int x, int y) { return x < y; });\n"          // 15
    "  return fs::exists(\"q\");\n"                                      // 16
    "}\n";                                                               // 17

TEST(HomeScanner, StatementsPlacesNamesAndValuesAsTheCompilerSeesThem) {
  const SourceTree tree = read_source_tree("/nonexistent", {}, {{"a/x.cpp", FIXTURE}});
  const SourceFile& file = *tree.find("a/x.cpp");
  // The functions, their names on the lines they stand on, a template's and a member's among them.
  std::vector<std::string> functions;
  for (const FunctionBody& f : file.functions) functions.push_back(f.name + ":" + std::to_string(f.line));
  EXPECT_EQ(functions, (std::vector<std::string>{"walk:7", "grow:10", "main:12"}));
  // The fopen statement: one statement over two lines, its mode the macro's joined literal.
  const Statement* opening = nullptr;
  for (const Statement& s : file.statements)
    for (const Token& t : s.tokens)
      if (t.text == "fopen") opening = &s;
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->place, "main");
  EXPECT_EQ(opening->line, 13);
  EXPECT_EQ(opening->tokens[opening->tokens.size() - 3].text, "wb");
  EXPECT_EQ(opening->tokens[opening->tokens.size() - 3].line, 14);
  // Names through the using-declaration and the namespace alias.
  std::size_t start = 0;
  for (std::size_t k = 0; k < opening->tokens.size(); ++k) {
    if (opening->tokens[k].text != "fopen") continue;
    EXPECT_EQ(resolve_name(tree, file, opening->tokens, k, &start), "std::fopen");
  }
  const std::vector<SourceMatch> exists = find_names(tree, {"std::filesystem::exists"});
  ASSERT_EQ(exists.size(), 1u);
  EXPECT_EQ(exists[0].line, 16);
  // The lambda's statement stands apart, in its function; the call around it stays whole.
  int sorts = 0, lambda_returns = 0;
  for (const Statement& s : file.statements) {
    sorts += s.tokens.size() > 2 && s.tokens[2].text == "sort" && s.tokens.back().text == ";";
    lambda_returns += s.tokens.size() == 5 && s.tokens[1].text == "x" && s.place == "main";
  }
  EXPECT_EQ(sorts, 1);
  EXPECT_EQ(lambda_returns, 1);
  // Integer constants worked out of others and of characters.
  EXPECT_EQ(tree.tables.constants.at("SAVE"), 512 + 'S');
}

TEST(HomeScanner, TheAllowListExcusesItsFunctionsAndNamesStaleOrUnexplainedEntries) {
  const std::vector<SourceMatch> matches = {
      {"platform/files.cpp", 10, "file_rename", "rename(a, b);"},
      {"platform/files.cpp", 22, "copy_out", "rename(c, d);"},
      {"tools/make_x.cpp", 5, "main", "rename(e, f);"},
  };
  const std::string report = list_bypasses(
      matches, {{"platform/files.cpp", "file_rename", "the one save"},
                {"tools/make_x.cpp", "main", ""},
                {"cam/gone.cpp", "mended", "a place that was mended"}});
  EXPECT_EQ(report.find("files.cpp:10"), std::string::npos) << report;
  EXPECT_NE(report.find("platform/files.cpp:22: in copy_out: rename(c, d);"), std::string::npos) << report;
  EXPECT_NE(report.find("allowed without a reason: tools/make_x.cpp main"), std::string::npos) << report;
  EXPECT_NE(report.find("no longer found (remove the entry): cam/gone.cpp mended"), std::string::npos)
      << report;
}

TEST(HomeScanner, TheProgramsSourcesAreReadAndTheTestsAreNot) {
  const SourceTree& tree = program_tree();
  EXPECT_NE(tree.find("platform/files.cpp"), nullptr);
  EXPECT_NE(tree.find("shell/main.cpp"), nullptr);
  for (const auto& file : tree.files) EXPECT_NE(file->path.rfind("tests/", 0), 0u) << file->path;
}

}  // namespace
