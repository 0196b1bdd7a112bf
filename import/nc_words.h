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

// Numbered parameters run 1..NC_LAST_PARAMETER. Those up to NC_LAST_USER_PARAMETER are the
// program's own and read 0 until set; above it they are the machine's (its offsets, homes,
// tools, position): read only when the reader knows them, else the line is named.
constexpr int NC_LAST_PARAMETER = 5601;
constexpr int NC_LAST_USER_PARAMETER = 5000;
// Parameters 1..NC_LAST_CALL_PARAMETER are a subroutine's arguments, its own in each call.
constexpr int NC_LAST_CALL_PARAMETER = 30;

struct NcParameters {
  std::unordered_map<int, double> numbered;  // as the program set them
  std::map<std::string, double> named;         // of the running call; names lower case, blanks
                                               // dropped
  std::map<std::string, double> global_named;  // names that begin with '_': one for the program
  std::unordered_map<int, double> system;      // the machine's parameters the reader knows as
                                               // the line is read (position, offsets)
  std::map<std::string, double> system_named;  // and its named ones (the position: _x, _y, _z)
  // A parameter the machine set where the reader could not follow (a line it did not read, a
  // subroutine not in the file) holds NaN: a line that reads it is not read either. Why, by the
  // parameter as written ("#12", "#<depth>").
  std::map<std::string, std::string> unknown_why;
  // Where it is not empty, every parameter of the program the reader has not seen set since
  // (numbered, and named with '_') is unknown, for this reason.
  std::string unset_unknown_why;
};

// The names the machine's interpreter keeps itself (its position, modes, tool, version), read
// only: a program reads those the reader follows, and cannot set any.
extern const char* const NC_MACHINE_NAMES[];
extern const size_t NC_MACHINE_NAME_COUNT;
bool is_machine_parameter_name(const std::string& name);

struct NcWord {
  char letter;  // upper case
  double value;
};

struct NcLineWords {
  std::vector<NcWord> words;                         // in the order of the line
  std::vector<std::pair<int, double>> numbered_settings;
  std::vector<std::pair<std::string, double>> named_settings;
  std::string error;    // why the line cannot be read; empty when it was read
};

// Reads a line whose comments are already blanked. False with words->error set when a value
// cannot be read or evaluated (an unknown function, a named parameter never set, a division by
// zero, a parameter number out of range, a bracket left open).
bool read_nc_words(const std::string& line, const NcParameters& parameters, NcLineWords* words);
// The O-word of a line of program flow ("o100 while [#1 LT 3]", "o<part> call [2] [5]").
struct NcFlowLine {
  std::string label;           // the O-word's number without leading zeros, or <name>
  std::string keyword;         // "sub", "call", "if", ...; empty for a program number alone
  std::vector<double> values;  // the bracketed values after the keyword, when evaluated
  std::string error;           // why the line cannot be read; empty when it was read
};
// True when the line (comments already blanked) is program flow: its first word, after a
// block-delete mark and a line number, is an O-word.
bool is_nc_flow_line(const std::string& line);
// Reads such a line; with parameters given its values are evaluated with them. False with
// flow->error set when the line cannot be read.
bool read_nc_flow_line(const std::string& line, const NcParameters* parameters, NcFlowLine* flow);

// What a line that cannot be read still shows of itself, read without evaluating anything: the
// letters of its words and the values that are plain numbers, and the parameters it sets.
struct NcLineOutline {
  std::vector<NcWord> words;                 // a value that is no plain number is NaN
  std::vector<std::string> value_texts;      // the text of each word's value
  std::vector<int> numbered_settings;        // -1 for a number that is no plain number
  std::vector<std::string> named_settings;
  bool split = true;                         // false where the line cannot be told into words
};
NcLineOutline outline_nc_line(const std::string& line);

// Marks a parameter (numbered, or named as written without '#<>') as set where the reader could
// not follow; `why` says so in full ("#3 was set on line 7, which was not read").
void set_unknown_parameter(NcParameters* parameters, int number, const std::string& why);
void set_unknown_parameter(NcParameters* parameters, const std::string& name, const std::string& why);
// Every parameter of the program is unknown from now until it is set again (a subroutine that
// is not in the file may have set any).
void set_all_parameters_unknown(NcParameters* parameters, const std::string& why);

// The line's parameter settings, taken into the parameters.
void apply_nc_settings(const NcLineWords& words, NcParameters* parameters);
// The value of the first word of the letter; false without one.
bool nc_word_value(const NcLineWords& words, char letter, double* value);
