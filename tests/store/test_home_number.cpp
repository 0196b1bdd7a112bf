// Every number a user types is read by the one number reader (read_c_number, store/float_text.h):
// finite, within the largest typed number, and what it did not read can be told. No other code
// parses a number with the C library's readers or a string stream, but the readers of files,
// each named with why.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// Names are spelled as find_names is asked for them: the C readers bare, the C++ ones qualified
// with std::. A reader that is missing here goes unnoticed by the whole check, so a new parsing
// function has to be added to this list.
const std::vector<std::string> NUMBER_READERS = {
    "strtof", "strtod", "strtold", "strtol", "strtoul", "strtoll", "strtoull", "strtoimax",
    "strtoumax", "atof", "atoi", "atol", "atoll", "sscanf", "vsscanf", "scanf", "fscanf",
    "std::stof", "std::stod", "std::stold", "std::stoi", "std::stol", "std::stoll", "std::stoul",
    "std::stoull", "std::from_chars"};

// Types whose >> can turn text into a number. std::istream and std::basic_istream are listed as
// well, because a helper that takes its stream as std::istream& names none of the string stream
// types. A std::ifstream is not in the set, so a variable declared with that type does not count
// as a stream here.
const std::set<std::string> STRING_STREAMS = {
    "std::istringstream", "std::stringstream", "std::basic_istringstream",
    "std::basic_stringstream", "std::wistringstream", "std::wstringstream", "std::istrstream",
    "std::strstream", "std::istream", "std::basic_istream"};

// Each entry holds a file, the function in it that may parse numbers, and the reason. The grant is
// written per function and not per file: import/dxf_pairs.cpp needs four entries for its four
// readers.
const std::vector<AllowedPlace> ALLOWED = {
    {"editor/page_rulers.cpp", "ruler_step",
     "the ruler step the program formatted itself"},
    {"import/dxf_pairs.cpp", "read_whole_number",
     "the drawing readers read numbers from the files they import"},
    {"import/dxf_pairs.cpp", "next_dxf_pair",
     "the drawing readers read numbers from the files they import"},
    {"import/dxf_pairs.cpp", "dxf_value_double",
     "the drawing readers read numbers from the files they import"},
    {"import/dxf_pairs.cpp", "dxf_value_int",
     "the drawing readers read numbers from the files they import"},
    {"import/hpgl_reader.cpp", "read_number",
     "the drawing readers read numbers from the files they import"},
    {"import/nc_words.cpp", "read_number",
     "the drawing readers read numbers from the files they import"},
    {"import/nc_words.cpp", "skip_value",
     "the drawing readers read numbers from the files they import"},
    {"nc/back_plot.cpp", "nc_read_number",
     "reads the words of an NC program file"},
    {"nc/nc_compare.cpp", "words_of",
     "reads the words of NC program files"},
    {"nc/nc_tidy.cpp", "compact_g_word",
     "reads the words of an NC program the post processor wrote"},
    {"nc/post_proof.cpp", "proof_op",
     "reads a tool number the path code carries"},
    {"pages/post_processor_page.cpp", "open_list_window",
     "a list's key is a line id the program wrote"},
    {"pages/protocol_list.cpp", "open_list_window",
     "a list's key is a line id the program wrote"},
    {"platform/command_words.cpp", "read_option_number",
     "whole-number options of the command line, read below the store and refused unless whole and in range"},
    {"platform/safe_save.cpp", "descriptor_named",
     "the descriptor number in a /dev/fd path"},
    {"shell/headless_script.cpp", "parse_int",
     "reads the numbers of a script file"},
    {"shell/headless_script.cpp", "parse_command",
     "reads the numbers of a script file"},
    {"store/float_text.cpp", "reads_as_zero",
     "the one reader itself, and a check of the program's own formatted text"},
    {"store/float_text.cpp", "read_c_number",
     "the one reader itself, and a check of the program's own formatted text"},
    {"text/stroke_font_compile.cpp", "find_value",
     "reads the numbers of a stroke font's source file"},
    {"text/stroke_font_compile.cpp", "classify",
     "reads the numbers of a stroke font's source file"},
    {"text/stroke_font_compile.cpp", "compile_pass",
     "reads the numbers of a stroke font's source file"},
    {"tools/make_catalogue.cpp", "parse_header",
     "a generator reads the build's data sources"},
    {"tools/make_factory_files.cpp", "parse_number",
     "a generator reads the build's data sources"},
    {"tools/make_interface_font.cpp", "parse_code",
     "a generator reads the build's data sources"},
    {"tools/make_interface_font.cpp", "parse_drawing_header",
     "a generator reads the build's data sources"},
    {"tools/make_serial_files.cpp", "whole_number",
     "a generator reads the build's data sources"},
    {"tools/picture_source.cpp", "number_of",
     "a generator reads the build's data sources"},
    {"tools/picture_source.cpp", "colour_of",
     "a generator reads the build's data sources"},
    {"tools/stroke_font_source.cpp", "parse_hershey",
     "a generator reads the build's data sources"},
    {"ui/entry_line.cpp", "pick_from_strings",
     "a list's key is a line id the program wrote"},
    {"ui/field_display.cpp", "float_field_text",
     "checks the program's own formatted text of a value"},
    {"ui/field_values.cpp", "store_field_text",
     "a hexadecimal field's digits, which the decimal reader does not read; kept to 0xFFFF and told"},
    {"ui/field_values.cpp", "number_reading_note",
     "a hexadecimal field's digits, which the decimal reader does not read; kept to 0xFFFF and told"},
    {"ui/message_box.cpp", "run_text_entry",
     "the column the caller passes in its letters, not typed"},
    {"platform/window_common.cpp", "parse_meminfo",
     "reads the system's memory figures from its own file"},
    {"tools/help_source.cpp", "parse_help_source",
     "a generator reads the build's data sources"},
};

// The names a function (or the file outside functions) declares with a type of `types`.
std::set<std::string> declared_with(const SourceTree& tree, const SourceFile& file,
                                    const std::string& place, const std::set<std::string>& types) {
  std::set<std::string> names;
  // Names are gathered from the whole file, not just from what stands before the use, so order and
  // inner scopes play no part.
  for (const Statement& s : file.statements) {
    // Statements inside other functions are passed over, while those outside functions are kept
    // for any place, since a file-level variable is visible in all of them.
    if (s.place != place && s.in_function) continue;
    const std::vector<Token>& t = s.tokens;
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
      // In a qualified name only the last part is looked up: "std::string s" is the tokens std,
      // ::, string, s, so std is skipped for the :: behind it and string is the word resolved.
      if (t[k].kind != TokenKind::WORD || (k + 1 < t.size() && t[k + 1].text == "::")) continue;
      // Reference and pointer marks between type and name are stepped over, so "const std::string&
      // typed" yields typed just as "std::string typed" does.
      std::size_t next = k + 1;
      while (next < t.size() && (t[next].text == "&" || t[next].text == "*")) ++next;
      // The word after the type is taken as the declared name. In "std::vector<std::string> words"
      // the type is followed by ">", so words is not mistaken for a string.
      if (next >= t.size() || t[next].kind != TokenKind::WORD) continue;
      if (types.count(resolve_name(tree, file, t, k, nullptr))) names.insert(t[next].text);
    }
  }
  return names;
}

// A string stream's extractions into anything but a string: "std::istringstream(typed) >> v",
// "words >> count".
void find_stream_numbers(const SourceTree& tree, std::vector<SourceMatch>* matches) {
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements) {
      const std::vector<Token>& t = s.tokens;
      // The first >> splits the statement: the stream must stand to its left, and the targets
      // follow it and any later >>.
      std::size_t first = 0;
      while (first < t.size() && t[first].text != ">>") ++first;
      // No >> at all, or one with nothing before it in the statement, leaves no stream to look at.
      if (first == t.size() || first == 0) continue;
      // The stream: a variable of a string stream's type, or one made in place.
      bool stream = false;
      // Finds a stream made in place. In "std::istringstream(typed) >> v" the type's own name
      // stands before the first >>, so no variable has to be looked up.
      for (std::size_t k = 0; k < first && !stream; ++k) {
        if (t[k].kind != TokenKind::WORD) continue;
        if (STRING_STREAMS.count(resolve_name(tree, *file, t, k, nullptr))) stream = true;
      }
      // Steps back over closing parentheses to the last word of the left side, so "(words) >>
      // count" is traced to words. The root > 0 test keeps the index inside the statement.
      std::size_t root = first - 1;
      while (root > 0 && t[root].kind == TokenKind::PUNCT && t[root].text == ")") --root;
      std::set<std::string> streams = declared_with(tree, *file, s.place, STRING_STREAMS);
      // This is what lets integer shifts through: in "bits >> 3" the word bits was not declared as
      // a stream, and no stream type is named before the operator.
      if (!stream && !(t[root].kind == TokenKind::WORD && streams.count(t[root].text))) continue;
      const std::set<std::string> strings =
          declared_with(tree, *file, s.place, {"std::string", "std::string_view"});
      // The search goes on along a chain. In "words >> name >> count" with name a string, name is
      // passed over and count makes the match. Stopping at k + 1 < size keeps the target's index
      // valid.
      for (std::size_t k = first; k + 1 < t.size(); ++k) {
        if (t[k].text != ">>") continue;
        const Token& target = t[k + 1];
        // Only a plain word known to be a string is excused. Any other target, such as a number
        // variable or an expression that starts with punctuation, counts as a number being read.
        if (target.kind == TokenKind::WORD && strings.count(target.text)) continue;
        // The line of the operator itself is given, not the statement's first line, so a chain
        // spread over several lines is reported where the number is read.
        matches->push_back(match_at(*file, s, t[k].line));
        // One match for a statement is enough, however many numbers the chain reads.
        break;
      }
    }
}

}  // namespace

// Takes the tree as an argument and returns text in place of asserting, which leaves the caller to
// choose what is checked and how a finding is shown.
std::string check_home_number(const SourceTree& tree) {
  std::vector<SourceMatch> matches = find_names(tree, NUMBER_READERS);
  // Stream matches are added to the same vector as the named readers, so both kinds are held
  // against the one allow-list.
  find_stream_numbers(tree, &matches);
  return list_bypasses(matches, ALLOWED);
}

TEST(HomeNumber, NoTypedNumberIsParsedOutsideTheOneReader) {
  // The report is kept in a variable because it is used twice: compared with the empty string, and
  // printed under the advice when the check fails.
  const std::string report = check_home_number(program_tree());
  EXPECT_EQ(report, "") << "read typed numbers with read_c_number or the value line's readers "
                           "(editor/coord_entry.h), or add a file reader to the allow-list with "
                           "its reason:\n"
                        << report;
}
