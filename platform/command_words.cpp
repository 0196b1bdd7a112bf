/*
 * Walks a tool's command line once, left to right. The loop in read_command_line steps a
 * CommandWords cursor, collects names and hands each other word to the tool's reader, which may
 * pull further words through the same cursor. The first refusal or help request ends the walk, so
 * the names gathered by then can be incomplete.
 */
#include "platform/command_words.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/exit_status.h"

bool CommandWords::next_word() {
  while (next_ < argc_) {
    word_ = argv_[next_++];
    value_missing_ = false;
    // Only the first "--" is swallowed; a second one comes through as a name.
    if (!options_ended_ && word_ == "--") {
      options_ended_ = true;
      continue;
    }
    is_name_ = options_ended_ || word_.empty() || word_ == "-" || word_[0] != '-';
    return true;
  }
  return false;
}

bool CommandWords::asks_for_help() const {
  return !is_name_ && (word_ == "--help" || word_ == "-h") && is_only_word();
}

bool CommandWords::take_value(std::string* value) {
  // The flag stays set until next_word clears it, so explain_refused_option can still tell a
  // missing value from an unknown option. The next word is taken whatever it begins with, even
  // "--".
  value_missing_ = next_ >= argc_;
  if (value_missing_) return false;
  *value = argv_[next_++];
  return true;
}

bool read_option_number(const std::string& text, int low, int high, int* value) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  // Refuses text without digits, text with a tail such as "12x", and numbers beyond long. The
  // range is checked while n is still a long, so the narrowing below cannot change it.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || n < low || n > high) return false;
  *value = static_cast<int>(n);
  return true;
}

int read_command_line(int argc, char** argv, const ToolUsage& usage,
                      std::vector<std::string>* names, const OptionReader& read_option) {
  CommandWords words(argc, argv);
  while (words.next_word()) {
    if (words.is_name()) {
      // No file bears the empty name: a line that gives one is refused before any work.
      if (words.word().empty()) return refuse_command_line(usage, "an empty name names no file");
      names->push_back(words.word());
      continue;
    }
    if (words.asks_for_help()) return print_tool_help(usage);
    const int taken = read_option ? read_option(words) : OPTION_REFUSED;
    if (taken == OPTION_REFUSED) return refuse_option(usage, words);
    if (taken != OPTION_TAKEN) return taken;
  }
  return COMMAND_LINE_TO_RUN;
}

int print_tool_help(const ToolUsage& usage) {
  if (usage.own_help != nullptr) std::fputs(usage.own_help, stdout);
  else std::printf("%s%s", usage.lines, exit_status_help().c_str());
  return EXIT_STATUS_DONE;
}

int refuse_command_line(const ToolUsage& usage, const std::string& why) {
  if (usage.own_help != nullptr) {
    std::fprintf(stderr, "%s: %s (see --help)\n", usage.name, why.c_str());
    return usage.own_usage_status;
  }
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", usage.name, why.c_str());
  std::fprintf(stderr, "%s%s", usage.lines, exit_status_help().c_str());
  return EXIT_STATUS_USAGE;
}

int refuse_option(const ToolUsage& usage, const CommandWords& words) {
  return refuse_command_line(usage, explain_refused_option(words));
}

std::string explain_refused_option(const CommandWords& words) {
  const std::string& option = words.word();
  if (words.value_missing()) return option + " takes a value";
  // A help word among others is known, only not there.
  if (option == "--help" || option == "-h") return option + " stands alone on its command line";
  return "unknown option " + option;
}
