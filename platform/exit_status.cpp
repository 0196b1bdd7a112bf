#include "platform/exit_status.h"

namespace {

// The help's lines are no wider than this, as the tools' usage lines.
constexpr size_t HELP_WIDTH = 95;

// `words` after `first`, broken between words into lines of HELP_WIDTH at most, each line after
// the first begun with `indent`.
std::string wrapped(const std::string& first, const std::string& words, const std::string& indent) {
  std::string text = first;
  size_t line_start = 0;
  size_t at = 0;
  bool line_empty = true;
  while (at < words.size()) {
    size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    if (!line_empty && text.size() - line_start + 1 + word.size() > HELP_WIDTH) {
      text += "\n";
      line_start = text.size();
      text += indent;
    } else if (!line_empty || !first.empty()) {
      text += " ";
    }
    text += word;
    line_empty = false;
    at = end + 1;
  }
  return text + "\n";
}

}  // namespace

std::string exit_status_help() {
  std::string text = "exit status:\n";
  for (const ExitStatusMeaning& meaning : EXIT_STATUSES)
    text += wrapped("  " + std::to_string(meaning.status), meaning.words, "    ");
  return text;
}

bool exit_status_wrote_output(int status) {
  for (const ExitStatusMeaning& meaning : EXIT_STATUSES)
    if (meaning.status == status) return meaning.output_written;
  return false;
}
