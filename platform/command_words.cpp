#include "platform/command_words.h"

bool CommandWords::next_word() {
  while (next_ < argc_) {
    word_ = argv_[next_++];
    if (!options_ended_ && word_ == "--") {
      options_ended_ = true;
      continue;
    }
    is_name_ = options_ended_ || word_.empty() || word_ == "-" || word_[0] != '-';
    return true;
  }
  return false;
}

bool CommandWords::take_value(std::string* value) {
  if (next_ >= argc_) return false;
  *value = argv_[next_++];
  return true;
}
