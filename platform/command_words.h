// The words of a command-line tool, sorted the one way every tool reads them: a word that does
// not begin with '-', and "-" itself (standard input or output), is a name; "--" ends the options,
// so that every word after it is a name, however it begins; any other word is an option, which
// the tool reads, taking the words after it as its values. Beside the reader, the answers every
// tool gives about its own command line: its help, and the refusal of a line it cannot run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/exit_status.h"

class CommandWords {
 public:
  CommandWords(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Steps to the next word, past a "--" that ends the options; false after the last word.
  bool next_word();
  const std::string& word() const { return word_; }
  bool is_name() const { return is_name_; }
  // Whether this was the only word of the command line.
  bool is_only_word() const { return argc_ == 2 && next_ == 2; }
  // Whether the word asks for the tool's help: --help or -h, alone on the command line, so that
  // a help word slipped into a line meant to make something is refused, never taken for a run
  // that ended well.
  bool asks_for_help() const;
  // Takes the word after the current option as its value; false, taking nothing, at the end.
  bool take_value(std::string* value);
  // Whether the current option asked for a value that the command line lacks.
  bool value_missing() const { return value_missing_; }

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
  bool options_ended_ = false;
  bool is_name_ = false;
  bool value_missing_ = false;
  std::string word_;
};

// Reads `text`, the whole of it, as a whole number from `low` to `high`; false, leaving *value,
// for anything else.
bool read_option_number(const std::string& text, int low, int high, int* value);

// What a tool says of its own command line.
struct ToolUsage {
  const char* name;   // the tool's name, which begins each refusal
  const char* lines;  // its usage lines, each ending in '\n'
  // A tool with exit statuses of its own (the script runner): its whole help, printed alone,
  // and the status it ends a refused line with; its refusals name the fault and point at --help
  // instead of repeating a help that long.
  const char* own_help = nullptr;
  int own_usage_status = EXIT_STATUS_USAGE;
};

// The one loop round a tool's words. Every name goes into *names, in order (an empty one is
// refused: every name a tool takes is a file's); --help or -h alone
// answers with the tool's help; every other option goes to `read_option` (none: the tool takes
// no options), which reads it, its values through `words`, and answers OPTION_TAKEN,
// OPTION_REFUSED (an option it does not know, or whose value the line lacks: refused in the
// words every tool uses), or the exit status of a refusal it gave itself (refuse_command_line).
// COMMAND_LINE_TO_RUN, or the exit status the tool ends with at once.
constexpr int OPTION_TAKEN = -1;
constexpr int OPTION_REFUSED = -2;
constexpr int COMMAND_LINE_TO_RUN = -1;
using OptionReader = std::function<int(CommandWords& words)>;
int read_command_line(int argc, char** argv, const ToolUsage& usage,
                      std::vector<std::string>* names, const OptionReader& read_option = {});

// The answers of a tool that shares the exit statuses of platform/exit_status.h.
// The help: the usage lines and the exit statuses (or the tool's own help) on standard output;
// EXIT_STATUS_DONE.
int print_tool_help(const ToolUsage& usage);
// A command line the tool cannot run: "name: why" (no such line when `why` is empty), the usage
// lines and the exit statuses on standard error; EXIT_STATUS_USAGE. A tool with its own help:
// "name: why (see --help)" alone, and its own status.
int refuse_command_line(const ToolUsage& usage, const std::string& why);
// The current option of `words`, which the tool cannot take, named in the refusal;
// EXIT_STATUS_USAGE.
int refuse_option(const ToolUsage& usage, const CommandWords& words);

// Why the current option of `words` was refused, in the words of every tool, those with exit
// statuses of their own included: an unknown option, a help word that does not stand alone, or
// a known option whose value the line lacks.
std::string explain_refused_option(const CommandWords& words);
