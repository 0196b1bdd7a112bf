// Every command-line tool reads its words one way, through the one loop of
// platform/command_words.cpp: names, "--", the help word and its refusals mean the same to every
// tool. A tool that walks argv by hand, or makes a word reader of its own beside the loop,
// fails here with its file, line and function.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// The build's generators of the data files: run by the build with fixed paths, never by a user.
std::vector<AllowedPlace> generators(const std::vector<std::string>& files) {
  std::vector<AllowedPlace> allowed;
  for (const std::string& file : files)
    allowed.push_back({file, "main", "a data-file generator, which the build runs with fixed paths no user types"});
  return allowed;
}

const std::vector<std::string> GENERATORS = {"tools/make_catalogue.cpp", "tools/make_factory_files.cpp", "tools/make_help.cpp", "tools/make_interface_font.cpp",
                    "tools/make_palette_file.cpp", "tools/make_pictures.cpp", "tools/make_serial_files.cpp",
                    "tools/make_stroke_fonts.cpp"};

}  // namespace

std::string check_home_command_words(const SourceTree& tree) {
  std::vector<SourceMatch> matches;
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements) {
      const std::vector<Token>& t = s.tokens;
      for (std::size_t k = 0; k < t.size(); ++k) {
        const std::string next = k + 1 < t.size() ? t[k + 1].text : "";
        const std::string before = k > 0 ? t[k - 1].text : "";
        bool by_hand = false;
        // argv indexed, stepped through or handed to getopt, or a word reader made outside the loop.
        if (t[k].text == "argv" && t[k].kind == TokenKind::WORD)
          by_hand = next == "[" || next == "++" || next == "+=" || next == "+" || next == "--" ||
                    before == "++";
        if (t[k].text == "getopt" || t[k].text == "getopt_long" || t[k].text == "getopt_long_only")
          by_hand = next == "(" && !is_declared_here(t, k);
        if (t[k].text == "CommandWords" && k + 2 < t.size() && t[k + 1].kind == TokenKind::WORD &&
            (t[k + 2].text == "(" || t[k + 2].text == "{" || t[k + 2].text == ";" || t[k + 2].text == "="))
          by_hand = true;
        if (by_hand) matches.push_back(match_at(*file, s, t[k].line));
      }
    }
  std::vector<AllowedPlace> allowed = generators(GENERATORS);
  allowed.push_back({"platform/command_words.cpp", "read_command_line", "the one loop, and the word reader it makes"});
  return list_bypasses(matches, allowed);
}

std::string check_home_main_words(const SourceTree& tree) {
  std::vector<SourceMatch> without_loop;
  for (const auto& file : tree.files) {
    bool reads = false;
    for (const Statement& s : file->statements)
      for (std::size_t k = 0; k + 1 < s.tokens.size(); ++k)
        reads = reads || (s.tokens[k].text == "read_command_line" && s.tokens[k + 1].text == "(" &&
                          s.in_function);
    for (const FunctionBody& f : file->functions) {
      if (f.qualified != "main" || reads) continue;
      bool takes_words = false;
      for (const Token& t : f.head) takes_words = takes_words || t.text == "argc";
      if (takes_words) without_loop.push_back(match_at(*file, file->statements[f.first - 1], f.line));
    }
  }
  std::vector<AllowedPlace> allowed = generators(GENERATORS);
  allowed.push_back({"shell/main.cpp", "main",
                     "the window reads no words: it takes argv only to start itself again on large "
                     "pages with the same ones"});
  return list_bypasses(without_loop, allowed);
}

TEST(HomeCommandWords, NoToolReadsItsWordsBesideTheOneLoop) {
  const std::string report = check_home_command_words(program_tree());
  EXPECT_EQ(report, "") << report;
}

TEST(HomeCommandWords, EveryMainThatTakesWordsHandsThemToTheLoop) {
  const std::string report = check_home_main_words(program_tree());
  EXPECT_EQ(report, "") << report;
}
