#include "platform/exit_status.h"

namespace {

// The help's lines are no wider than this, as the tools' usage lines.
constexpr size_t HELP_WIDTH = 95;

}  // namespace

std::string exit_status_help() {
  std::string text = "exit status:";
  size_t line_start = 0;
  const size_t count = sizeof EXIT_STATUSES / sizeof EXIT_STATUSES[0];
  for (size_t i = 0; i < count; ++i) {
    const std::string entry = std::to_string(EXIT_STATUSES[i].status) + " " +
                              EXIT_STATUSES[i].words + (i + 1 < count ? ";" : ".");
    // Word by word, so that a line breaks only between words.
    size_t at = 0;
    while (at < entry.size()) {
      size_t end = entry.find(' ', at);
      if (end == std::string::npos) end = entry.size();
      const std::string word = entry.substr(at, end - at);
      if (text.size() - line_start + 1 + word.size() > HELP_WIDTH) {
        text += "\n";
        line_start = text.size();
      } else {
        text += " ";
      }
      text += word;
      at = end + 1;
    }
  }
  return text + "\n";
}

bool exit_status_wrote_output(int status) {
  for (const ExitStatusMeaning& meaning : EXIT_STATUSES)
    if (meaning.status == status) return meaning.output_written;
  return false;
}
