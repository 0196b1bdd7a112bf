// Every number a user types is read by the one number reader (read_c_number, store/float_text.h):
// finite, within the largest typed number, and what it did not read can be told. No other code
// parses a number with the C library's readers, but the readers of files, each named with why.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

const char* const NUMBER_PARSE_PATTERN =
    R"(\bstrto(f|d|ld|l|ul|ll|ull)\s*\(|\bato(f|i|l|ll)\s*\(|\b(s|vs)scanf\s*\(|\bsto(f|d|ld|i|l|ll|ul|ull)\s*\(|\bfrom_chars\s*\()";

const std::vector<AllowedPlace> ALLOWED = {
    {"store/float_text.cpp", "the one reader itself, and a check of the program's own formatted text"},
    {"platform/command_words.cpp",
     "whole-number options of the command line, read below the store and refused unless whole and in range"},
    {"platform/safe_save.cpp", "the descriptor number in a /dev/fd path"},
    {"ui/field_values.cpp",
     "a hexadecimal field's digits, which the decimal reader does not read; kept to 0xFFFF and told"},
    {"ui/field_display.cpp", "checks the program's own formatted text of a value"},
    {"ui/message_box.cpp", "the column the caller passes in its letters, not typed"},
    {"ui/entry_line.cpp", "a list's key is a line id the program wrote"},
    {"pages/protocol_list.cpp", "a list's key is a line id the program wrote"},
    {"pages/post_processor_page.cpp", "a list's key is a line id the program wrote"},
    {"editor/page_rulers.cpp", "the ruler step the program formatted itself"},
    {"import/", "the drawing readers read numbers from the files they import"},
    {"nc/back_plot.cpp", "reads the words of an NC program file"},
    {"nc/nc_compare.cpp", "reads the words of NC program files"},
    {"nc/nc_tidy.cpp", "reads the words of an NC program the post processor wrote"},
    {"nc/post_proof.cpp", "reads a tool number the path code carries"},
    {"text/stroke_font_compile.cpp", "reads the numbers of a stroke font's source file"},
    {"shell/headless_script.cpp", "reads the numbers of a script file"},
    {"tools/", "the generators read the build's data sources"},
};

TEST(HomeNumber, NoTypedNumberIsParsedOutsideTheOneReader) {
  EXPECT_EQ(list_bypasses(find_in_program_sources(std::regex(NUMBER_PARSE_PATTERN)), ALLOWED), "")
      << "read typed numbers with read_c_number or the value line's readers "
         "(editor/coord_entry.h), or add a file reader to the allow-list with its reason";
}

TEST(HomeNumber, ThePatternFindsEachCLibraryReader) {
  const std::regex pattern(NUMBER_PARSE_PATTERN);
  for (const char* code : {"std::strtof(text, nullptr)", "strtod(s, &end)", "std::atof(t)",
                           "atoi(key)", "sscanf(line, \"%d\", &n)", "std::stod(word)",
                           "std::from_chars(a, b, v)", "std::strtol(t, &e, 10)"})
    EXPECT_TRUE(std::regex_search(code, pattern)) << code;
  for (const char* code : {"read_c_number(text, &end)", "store_float(x)", "restore(a)"})
    EXPECT_FALSE(std::regex_search(code, pattern)) << code;
}

}  // namespace
