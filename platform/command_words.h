// The words of a command-line tool, sorted the one way every tool reads them: a word that does
// not begin with '-', and "-" itself (standard input or output), is a name; "--" ends the options,
// so that every word after it is a name, however it begins; any other word is an option, which
// the tool reads, taking the words after it as its values.
#pragma once

#include <string>

class CommandWords {
 public:
  CommandWords(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Steps to the next word, past a "--" that ends the options; false after the last word.
  bool next_word();
  const std::string& word() const { return word_; }
  bool is_name() const { return is_name_; }
  // Whether this was the only word of the command line (the tools' --help is one word alone).
  bool is_only_word() const { return argc_ == 2 && next_ == 2; }
  // Takes the word after the current option as its value; false, taking nothing, at the end.
  bool take_value(std::string* value);

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
  bool options_ended_ = false;
  bool is_name_ = false;
  std::string word_;
};
