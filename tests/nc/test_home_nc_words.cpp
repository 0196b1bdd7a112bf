// The NC words' home: every word of a program (X, Y, Z, A, B, F, S, T, I, J, R, Q, ...) is
// formatted by the post path, which runs after the value gate (nc/post_gm*.cpp), or by a writer
// that asks the gate for each value just before it writes it. The scan finds every format that
// puts a word letter before a printf conversion, and every call of the word writers; each must
// be in the post path or stand in the list below with why. Inside the program's files, each of
// them must stand in a function that asks the gate before it: a value the post path works out
// itself (an increment, an arc centre, a peck, an engraver's depth) is judged as it is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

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

// A place of the code and the function it stands in.
struct Enclosing {
  std::string name;             // "" at namespace level; "lambda" for a lambda's body
  std::size_t body = std::string::npos;  // where its body's '{' stands
};

bool is_keyword(const std::string& word) {
  for (const char* k : {"if", "for", "while", "switch", "catch", "return", "sizeof"})
    if (word == k) return true;
  return false;
}

// The innermost function whose body holds `at` in `code` (comments and literals blanked):
// blocks of statements (if, for, else, do, try) are passed outwards.
Enclosing enclosing_function(const std::string& code, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i-- > 0;) {
    if (code[i] == '}') ++depth;
    if (code[i] != '{') continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    // The head before the block.
    std::size_t end = i;
    while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
    std::string head = code.substr(end >= 40 ? end - 40 : 0, end >= 40 ? 40 : end);
    for (const char* suffix : {"const", "override", "noexcept", "mutable"}) {
      const std::string s = suffix;
      if (head.size() >= s.size() && head.compare(head.size() - s.size(), s.size(), s) == 0) {
        end -= s.size();
        while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
      }
    }
    if (end == 0) return {};
    if (code[end - 1] != ')') {
      std::size_t word_end = end;
      std::size_t word_start = word_end;
      while (word_start > 0 && (std::isalnum(static_cast<unsigned char>(code[word_start - 1])) ||
                                code[word_start - 1] == '_'))
        --word_start;
      const std::string word = code.substr(word_start, word_end - word_start);
      if (word == "else" || word == "do" || word == "try") continue;
      // A brace of initialisers stands inside its statement.
      if (code[end - 1] == '=' || code[end - 1] == ',' || code[end - 1] == '(' || code[end - 1] == '{' ||
          code[end - 1] == '}' || code[end - 1] == ';' || code[end - 1] == '[' || word == "return")
        continue;
      return {};  // a namespace, struct or enum
    }
    // The parameters' '(' and the word before it.
    int parens = 0;
    std::size_t open = end - 1;
    for (;; --open) {
      if (code[open] == ')') ++parens;
      if (code[open] == '(' && --parens == 0) break;
      if (open == 0) return {};
    }
    std::size_t word_end = open;
    while (word_end > 0 && std::isspace(static_cast<unsigned char>(code[word_end - 1]))) --word_end;
    if (word_end > 0 && code[word_end - 1] == ']') return {"lambda", i};
    std::size_t word_start = word_end;
    while (word_start > 0 && (std::isalnum(static_cast<unsigned char>(code[word_start - 1])) ||
                              code[word_start - 1] == '_'))
      --word_start;
    const std::string word = code.substr(word_start, word_end - word_start);
    if (is_keyword(word)) continue;
    return {word, i};
  }
  return {};
}

// A function that may write words without asking the gate, and why.
struct AllowedFunction {
  std::string file, function, why;
};

TEST(HomeNcWords, EveryNcWordAsksTheGateBeforeItIsWritten) {
  const std::regex word_format(R"((^|[^A-Za-z%\\])[A-Z]{1,2}%[-+ #0-9.*]*[diufgcxs])");
  const std::regex word_writer(
      R"(\b(format_word|format_units_word|append_feed_word|velkor_pen_move|velkor_3d_move|velkor_extents|velkor_units)\s*\()");
  const std::regex asks_gate(
      R"(\b(\w+_writable|nc_value_problem|nc_value_refusal|nc_written_problem)\s*\()");
  const std::regex declaration(R"(^\s*(static\s+)?(void|int32_t|std::string)\s+$)");
  // The raw writers: their callers are held to the rule. And the places that write no program.
  const std::vector<AllowedFunction> allowed = {
      {"nc/post_gm_words.cpp", "append_feed_word",
       "the F word's raw writer: put_feed_word asks the gate just before it"},
      {"nc/velkor_commands.cpp", "velkor_pen_move", "the engraver's raw pen move: its callers ask"},
      {"nc/velkor_commands.cpp", "velkor_3d_move", "the engraver's raw move in space: its callers ask"},
      {"nc/velkor_commands.cpp", "velkor_extents", "the engraver's raw box line: its caller asks"},
      {"nc/plotter_code.cpp", "*",
       "plotter commands made from a program already written and read back: its values are that "
       "program's own"},
      {"nc/post_gm.cpp", "build_coord_formats",
       "the motion word's format: its digit is the motion's code, never a value"},
      {"nc/velkor_commands.h", "*", "the engraver's line formats and the declarations of its writers"},
      {"editor/page_furniture.cpp", "*", "the grid step shown on the Drawing page, not a program"},
      {"commands/offset_results.cpp", "*", "a message to the user naming a place, not a program"},
  };
  std::vector<int> used(allowed.size(), 0);
  std::string bypasses;
  for (const std::string& file : list_program_sources()) {
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR "/") + file, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string code = blank_comments(source, ScanText::CODE);
    const std::string with_strings = blank_comments(source, ScanText::CODE_AND_STRINGS);
    std::vector<std::size_t> places;
    for (std::sregex_iterator m(with_strings.begin(), with_strings.end(), word_format), e; m != e; ++m)
      places.push_back(static_cast<std::size_t>(m->position()));
    for (std::sregex_iterator m(code.begin(), code.end(), word_writer), e; m != e; ++m)
      places.push_back(static_cast<std::size_t>(m->position()));
    std::sort(places.begin(), places.end());
    std::size_t last_line_start = std::string::npos;
    for (const std::size_t at : places) {
      // One report a line: a format may match twice.
      const std::size_t line_of = code.rfind('\n', at);
      if (line_of == last_line_start && at != places.front()) continue;
      last_line_start = line_of;
      const Enclosing f = enclosing_function(code, at);
      const std::size_t line_start = code.rfind('\n', at) == std::string::npos ? 0 : code.rfind('\n', at) + 1;
      const std::string before = code.substr(line_start, at - line_start);
      // A writer's own declaration or definition.
      if (f.name.empty() && std::regex_search(before, declaration)) continue;
      bool is_allowed = false;
      for (std::size_t k = 0; k < allowed.size(); ++k) {
        if (allowed[k].file != file || (allowed[k].function != "*" && allowed[k].function != f.name))
          continue;
        ++used[k];
        is_allowed = true;
      }
      if (is_allowed) continue;
      if (!f.name.empty() && std::regex_search(code.substr(f.body, at - f.body), asks_gate)) continue;
      const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n'));
      const std::size_t end = source.find('\n', at);
      std::string text = source.substr(line_start, end - line_start);
      text.erase(0, text.find_first_not_of(" \t"));
      bypasses += file + ":" + std::to_string(line) + ": " +
                  (f.name.empty() ? std::string("(outside any function)") : "in " + f.name + "()") +
                  ": " + text + "\n";
    }
  }
  for (std::size_t k = 0; k < allowed.size(); ++k) {
    if (allowed[k].why.empty()) bypasses += "allowed without a reason: " + allowed[k].file + "\n";
    if (used[k] == 0)
      bypasses += "allowed but no longer found (remove the entry): " + allowed[k].file + " " +
                  allowed[k].function + "\n";
  }
  EXPECT_TRUE(bypasses.empty()) << "An NC word written without asking the value gate first:\n"
                                << bypasses;
}

}  // namespace
