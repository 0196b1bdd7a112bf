// The words of one G-code line as a machine's interpreter reads them: blanks dropped, letters
// taken in any case, and every value a real value: a number, a parameter (#12, #<name>,
// #[expression], ##2), a bracket expression with its binary operators (** * / MOD + - EQ NE GT
// GE LT LE AND OR XOR) and functions (ABS ACOS ASIN ATAN[y]/[x] COS EXP FIX FUP ROUND LN SIN
// SQRT TAN EXISTS), angles in degrees. Parameter settings (#1=5) take effect after the line,
// so the line reads the values it found.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Numbered parameters run 1..NC_LAST_PARAMETER; unset ones read 0.
constexpr int NC_LAST_PARAMETER = 5601;

struct NcParameters {
  std::unordered_map<int, double> numbered;
  std::map<std::string, double> named;  // names lower case, blanks dropped
};

struct NcWord {
  char letter;  // upper case
  double value;
};

struct NcLineWords {
  std::vector<NcWord> words;                         // in the order of the line
  std::vector<std::pair<int, double>> numbered_settings;
  std::vector<std::pair<std::string, double>> named_settings;
  bool o_word = false;  // a subroutine or flow-control word: the line is program flow
  std::string error;    // why the line cannot be read; empty when it was read
};

// Reads a line whose comments are already blanked. False with words->error set when a value
// cannot be read or evaluated (an unknown function, a named parameter never set, a division by
// zero, a parameter number out of range, a bracket left open).
bool read_nc_words(const std::string& line, const NcParameters& parameters, NcLineWords* words);
// The line's parameter settings, taken into the parameters.
void apply_nc_settings(const NcLineWords& words, NcParameters* parameters);
// The value of the first word of the letter; false without one.
bool nc_word_value(const NcLineWords& words, char letter, double* value);
