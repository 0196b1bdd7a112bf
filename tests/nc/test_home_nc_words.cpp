// The NC words' home: every word of a program (X, Y, Z, A, B, F, S, T, I, J, R, Q, ...) is
// formatted by the post path, which runs after the value gate (nc/post_gm*.cpp), or by a writer
// that asks the gate for each value just before it writes it. The check finds every word letter
// put before a number in a statement (a format "X%.3f", a letter joined to a number's text, a
// letter handed to "%c" beside a number's conversion, a letter streamed before a value) and
// every call of the word writers; each must be in the post path or stand in the list below with
// why. And each must stand in a function that asks the gate before it: a value the post path
// works out itself (an increment, an arc centre, a peck, an engraver's depth) is judged as it is
// written.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

const std::regex WORD_FORMAT(R"((^|[^A-Za-z%\\])[A-Z]{1,2}%[-+ #0-9.*]*[diufgcxs])");
const std::regex LETTER_END(R"((^|[^A-Za-z])[A-Z]{1,2}$)");
const std::regex NUMBER_CONVERSION(R"(%[-+ #0-9.*]*[cs]%[-+ #0-9.*]*[diufg])");

bool is_word_letter(const Token& t) {
  return (t.kind == TokenKind::CHAR && t.text.size() == 1 && t.text[0] >= 'A' && t.text[0] <= 'Z') ||
         (t.kind == TokenKind::STRING && std::regex_search(t.text, LETTER_END));
}

// Whether the operand at `at` is a value (not a literal of its own).
bool is_value(const std::vector<Token>& t, std::size_t at) {
  return at < t.size() && (t[at].kind == TokenKind::WORD || t[at].text == "(" || t[at].text == "*");
}

// The lines of a statement that write a word letter before a number.
std::vector<int> word_lines(const Statement& s) {
  std::vector<int> lines;
  const std::vector<Token>& t = s.tokens;
  bool conversion_after_letter = false;
  for (const Token& token : t)
    if (token.kind == TokenKind::STRING && std::regex_search(token.text, NUMBER_CONVERSION))
      conversion_after_letter = true;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].kind == TokenKind::STRING && std::regex_search(t[k].text, WORD_FORMAT)) {
      lines.push_back(t[k].line);
    } else if (is_word_letter(t[k]) && k + 1 < t.size() && is_value(t, k + 2) &&
               (t[k + 1].text == "<<" || (t[k + 1].text == "+" && t[k].kind == TokenKind::STRING))) {
      lines.push_back(t[k].line);  // "X" + std::to_string(x), s << 'F' << f
    } else if (conversion_after_letter && t[k].kind == TokenKind::CHAR && is_word_letter(t[k])) {
      lines.push_back(t[k].line);  // "%c%.3f", 'X', x
    }
  }
  return lines;
}

const std::vector<std::string> WORD_WRITERS = {"format_word", "format_units_word", "append_feed_word"};
const std::vector<std::string> ALL_WRITERS = {"format_word",    "format_units_word", "append_feed_word",
                                              "velkor_pen_move", "velkor_3d_move",   "velkor_extents",
                                              "velkor_units"};

// Every word written, and every call of `writers`.
std::vector<std::pair<SourceMatch, std::size_t>> find_words(const SourceTree& tree,
                                                            const std::vector<std::string>& writers) {
  std::vector<std::pair<SourceMatch, std::size_t>> found;  // with the statement's index
  for (const auto& file : tree.files)
    for (std::size_t i = 0; i < file->statements.size(); ++i)
      for (const int line : word_lines(file->statements[i]))
        found.push_back({match_at(*file, file->statements[i], line), i});
  for_each_name(
      tree, writers,
      [&](const NameUse& use) {
        const std::size_t index = static_cast<std::size_t>(&use.statement - use.file.statements.data());
        found.push_back({match_at(use.file, use.statement, use.statement.tokens[use.name].line), index});
      },
      true);
  return found;
}

const std::vector<AllowedPlace> POST_PATH = {
    {"cam/make_nc_checks.cpp", "leave_out_items_not_cut",
     "a message to the user naming a tool, not a program"},
    {"cam/make_nc_checks.cpp", "one_tool_per_number",
     "a message to the user naming a tool, not a program"},
    {"cam/make_nc_checks.cpp", "unlisted_tools_text",
     "a message to the user naming a tool, not a program"},
    {"cam/tool_list.cpp", "leave_out_damaged_tools",
     "a message to the user naming a tool, not a program"},
    {"commands/offset_results.cpp", "refuse_self_crossing_offset",
     "a message to the user naming a place, not a program"},
    {"editor/page_furniture.cpp", "show_grid_state",
     "the grid step shown on the Drawing page, not a program"},
    {"import/nc_reader.cpp", "take_unknown_code",
     "counts the G codes a program read in leaves out, by their names"},
    {"nc/code_section_expand.cpp", "put_speed_change",
     "the code sections' placeholders: each value (tool size, feed, speed, rapid height) is asked of the gate just before it is written"},
    {"nc/plotter_code.cpp", "speeds",
     "plotter commands made from a program already written and read back: its values are that program's own"},
    {"nc/post_gm.cpp", "build_coord_formats",
     "the motion word's format: its digit is the motion's code, never a value"},
    {"nc/post_gm_engraver.cpp", "velkor_drill",
     "the post path: the engraver's moves, after the gate"},
    {"nc/velkor_commands.cpp", "velkor_pen_move",
     "the engraver's raw pen move: its callers ask"},
    {"nc/velkor_commands.cpp", "velkor_3d_move",
     "the engraver's raw move in space: its callers ask"},
    {"nc/velkor_commands.cpp", "velkor_extents",
     "the engraver's raw box line: its caller asks"},
    {"nc/velkor_commands.h", "VELKOR_PEN_UP_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"nc/velkor_commands.h", "VELKOR_PEN_DOWN_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"nc/velkor_commands.h", "VELKOR_CUT_SPEED_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"nc/velkor_commands.h", "VELKOR_PLUNGE_SPEED_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"pages/proof_view.cpp", "draw_record",
     "a message to the user naming a tool, not a program"},
    {"shell/headless_script.cpp", "parse_command",
     "a script's refusal names the words a verb needs, not a program"},
    {"tools/stroke_font_source.cpp", "move_line",
     "the stroke font's source lines, which the build reads, no NC program"},
    {"nc/code_section_expand.cpp", "tool_description",
     "the code sections' placeholders: each value (tool size, feed, speed, rapid height) is asked of the gate just before it is written"},
    {"nc/code_section_expand.cpp", "expand_line",
     "the code sections' placeholders: each value (tool size, feed, speed, rapid height) is asked of the gate just before it is written"},
    {"nc/post_gm_rotary.cpp", "rotary_word",
     "the post path: the rotary words, each angle asked of the gate"},
    {"nc/post_gm_words.cpp", "put_word",
     "the post path: the words and lines, after the gate"},
    {"nc/post_gm_words.cpp", "put_feed_word",
     "the post path: the words and lines, after the gate"},
    {"nc/post_gm_words.cpp", "append_feed_word",
     "the F word's raw writer: put_feed_word asks the gate just before it"},
};

// The raw writers (their callers are held to the rule), and the places that write no program.
const std::vector<AllowedPlace> RAW_WRITERS = {
    {"cam/make_nc_checks.cpp", "leave_out_items_not_cut",
     "a message to the user naming a tool, not a program"},
    {"cam/make_nc_checks.cpp", "unlisted_tools_text",
     "a message to the user naming a tool, not a program"},
    {"cam/tool_list.cpp", "leave_out_damaged_tools",
     "a message to the user naming a tool, not a program"},
    {"commands/offset_results.cpp", "refuse_self_crossing_offset",
     "a message to the user naming a place, not a program"},
    {"editor/page_furniture.cpp", "show_grid_state",
     "the grid step shown on the Drawing page, not a program"},
    {"import/nc_reader.cpp", "take_unknown_code",
     "counts the G codes a program read in leaves out, by their names"},
    {"nc/plotter_code.cpp", "speeds",
     "plotter commands made from a program already written and read back: its values are that program's own"},
    {"nc/post_gm.cpp", "build_coord_formats",
     "the motion word's format: its digit is the motion's code, never a value"},
    {"nc/velkor_commands.cpp", "velkor_pen_move",
     "the engraver's raw pen move: its callers ask"},
    {"nc/velkor_commands.cpp", "velkor_3d_move",
     "the engraver's raw move in space: its callers ask"},
    {"nc/velkor_commands.cpp", "velkor_extents",
     "the engraver's raw box line: its caller asks"},
    {"nc/velkor_commands.h", "VELKOR_PEN_UP_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"nc/velkor_commands.h", "VELKOR_PEN_DOWN_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"nc/velkor_commands.h", "VELKOR_CUT_SPEED_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"nc/velkor_commands.h", "VELKOR_PLUNGE_SPEED_LINE",
     "the engraver's line formats, written by velkor_commands.cpp"},
    {"pages/proof_view.cpp", "draw_record",
     "a message to the user naming a tool, not a program"},
    {"shell/headless_script.cpp", "parse_command",
     "a script's refusal names the words a verb needs, not a program"},
    {"tools/stroke_font_source.cpp", "move_line",
     "the stroke font's source lines, which the build reads, no NC program"},
    {"nc/plotter_code.cpp", "position",
     "plotter commands made from a program already written and read back: its values are that program's own"},
    {"nc/plotter_code.cpp", "lower_again",
     "plotter commands made from a program already written and read back: its values are that program's own"},
    {"nc/plotter_code.cpp", "cut",
     "plotter commands made from a program already written and read back: its values are that program's own"},
    {"nc/plotter_code.cpp", "record",
     "plotter commands made from a program already written and read back: its values are that program's own"},
    {"nc/post_gm_words.cpp", "append_feed_word",
     "the F word's raw writer: put_feed_word asks the gate just before it"},
};

}  // namespace

std::string check_home_nc_words(const SourceTree& tree) {
  std::vector<SourceMatch> matches;
  for (const auto& found : find_words(tree, WORD_WRITERS)) matches.push_back(found.first);
  return list_bypasses(matches, POST_PATH);
}

std::string check_home_nc_gate(const SourceTree& tree) {
  const std::regex asks_gate(R"(_writable$|^nc_value_problem$|^nc_value_refusal$|^nc_written_problem$)");
  std::vector<SourceMatch> unasked;
  for (const auto& [match, index] : find_words(tree, ALL_WRITERS)) {
    const SourceFile& file = *tree.find(match.file);
    const Statement& s = file.statements[index];
    // The gate asked earlier in the same function, or in the statement itself.
    bool asked = false;
    if (s.in_function)
      for (const FunctionBody& f : file.functions) {
        if (index < f.first || index >= f.end) continue;
        for (std::size_t k = f.first; k <= index && !asked; ++k)
          for (std::size_t w = 0; w + 1 < file.statements[k].tokens.size() && !asked; ++w) {
            const Token& t = file.statements[k].tokens[w];
            asked = t.kind == TokenKind::WORD && file.statements[k].tokens[w + 1].text == "(" &&
                    std::regex_search(t.text, asks_gate);
          }
      }
    if (!asked) unasked.push_back(match);
  }
  return list_bypasses(unasked, RAW_WRITERS);
}

TEST(HomeNcWords, EveryNcWordIsFormattedAfterTheValueGate) {
  const std::string report = check_home_nc_words(program_tree());
  EXPECT_TRUE(report.empty()) << "An NC word formatted outside the post path:\n" << report;
}

TEST(HomeNcWords, EveryNcWordAsksTheGateBeforeItIsWritten) {
  const std::string report = check_home_nc_gate(program_tree());
  EXPECT_TRUE(report.empty()) << "An NC word written without asking the value gate first:\n" << report;
}
