// What the undo list calls each step: the key it was acted on for, and what it changed.
#include <string>
#include <string_view>

#include "ui/editor_undo_internal.h"
#include "ui/run_window.h"

namespace undo_history {

namespace {

// "\vc" for a character, a word for the blank and the line end.
std::string shown_character(char c, const char* blank) {
  if (c == ' ') return blank;
  if (c == '\n') return "\vCR";
  return std::string("\v") + c;
}

// The character one line's step added or removed, when the step did just that: the other
// text is the one text with one byte more. 0 otherwise.
char one_character_difference(std::string_view shorter, std::string_view longer) {
  if (longer.size() != shorter.size() + 1) return 0;
  size_t at = 0;
  while (at < shorter.size() && shorter[at] == longer[at]) ++at;
  if (longer.compare(at + 1, std::string::npos, shorter, at, std::string::npos) != 0) return 0;
  return longer[at];
}

size_t leading_blanks(std::string_view text) {
  const size_t at = text.find_first_not_of(' ');
  return at == std::string_view::npos ? text.size() : at;
}

// Enter that split a line and indented the new one: the blanks put before the rest; else 0.
int added_indent(const UndoStep& step, const PackedLines& shadow) {
  if (step.removed_count != 1 || step.inserted_count != 2) return 0;
  const std::string_view removed = packed_text(step.kept, 0);
  std::string_view head = packed_text(shadow, static_cast<size_t>(step.first_line));
  const std::string_view tail = packed_text(shadow, static_cast<size_t>(step.first_line) + 1);
  if (!head.empty() && head.back() == '\n') head.remove_suffix(1);
  if (removed.substr(0, head.size()) != head) return 0;
  const std::string_view rest = removed.substr(head.size());
  const size_t put = leading_blanks(tail);
  const size_t had = leading_blanks(rest);
  if (put <= had || tail.substr(put) != rest.substr(had)) return 0;
  return static_cast<int>(put - had);
}

// A character typed beyond the line's end, the blanks up to it put in first: their number;
// else 0.
int blanks_before_typed(std::string_view before, std::string_view after) {
  size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
  size_t blanks = 0;
  while (at + blanks < after.size() && after[at + blanks] == ' ') ++blanks;
  if (blanks == 0 || after.size() != before.size() + blanks + 1) return 0;
  if (after.substr(at + blanks + 1) != before.substr(at)) return 0;
  return static_cast<int>(blanks);
}

}  // namespace

// What the undo list calls a step just recorded, by the code it was acted on for and what it
// changed (its removed lines are the kept ones, its inserted lines stand in the shadow).
std::string describe_step(const UndoStep& step, const PackedLines& shadow, EventCode code) {
  const bool one_line = step.removed_count == 1 && step.inserted_count == 1;
  const bool joined = step.removed_count == 2 && step.inserted_count == 1;
  const std::string_view removed_text = one_line ? packed_text(step.kept, 0) : "";
  const std::string_view inserted_text =
      one_line ? packed_text(shadow, static_cast<size_t>(step.first_line)) : "";
  switch (code) {
    case KEY_BACKSPACE:
    case KEY_DEL: {
      const char* verb = code == KEY_DEL ? "Delete " : "Backspace over ";
      if (joined) return std::string(verb) + "\vCR\n";
      const char gone =
          one_line ? one_character_difference(inserted_text, removed_text) : 0;
      if (gone != 0)
        return verb + shown_character(gone, code == KEY_DEL ? "a space" : "\vspace") + "\n";
      break;
    }
    case KEY_ENTER: {
      const int indent = added_indent(step, shadow);
      if (indent > 0) return "[Indent " + std::to_string(indent) + " spaces]\n";
      return "Add a CR\n";
    }
    case KEY_CTRL_BACKSPACE:
    case WINDOW_COPY_SYSTEM:
    case WINDOW_COPY:
    case WINDOW_APPEND_COPY:
    case WINDOW_CUT: return "Delete/copy block\n";
    case KEY_INS:
    case WINDOW_PASTE_SYSTEM:
    case WINDOW_COLUMN_PASTE: return "Insert block\n";
    default:
      if (code >= 32 && code <= 255 && one_line) {
        const char typed = one_character_difference(removed_text, inserted_text);
        if (typed != 0) return "Type " + shown_character(typed, "a space") + "\n";
        const int blanks = blanks_before_typed(removed_text, inserted_text);
        if (blanks > 0) return "[Add " + std::to_string(blanks) + " spaces]\n";
      }
      break;
  }
  return std::to_string(code) + " - ?\n";
}

}  // namespace undo_history
