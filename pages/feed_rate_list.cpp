/*
 * Keeps a list of feed-rate lines, lets the user pick and edit them in a window, and returns the
 * feed named by the chosen line. choose_feed_rate loads the list on first use, hands the lines to
 * the window, takes them back when it closes and saves them if a text or the order changed. The
 * lines have one holder at a time: g_feed_rates.lines is empty while the window is open. Lists are
 * built through g_lists.current, so the functions push and pop it around their work.
 */
#include "pages/feed_rate_list.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cam/mass_change.h"
#include "platform/files.h"
#include "screen/display_mode.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "ui/list_window.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "ui/run_window.h"
#include "ui/text_window.h"
#include "ui/window_frames.h"

FeedRateList g_feed_rates;

namespace {

constexpr int LIST_WIDTH = 36;
constexpr int LIST_ROWS = 12;
constexpr uint16_t LIST_OPTIONS = 316;
constexpr int LIST_WRAP = 125;
constexpr char LIST_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::vector<std::string> texts(const LineList& list) {
  std::vector<std::string> out;
  for (const TextLine* line = list.first; line != nullptr; line = line->next) out.push_back(line->text);
  return out;
}

// The list's place by the screen's size: centred; the rule it opens by and is placed by again at
// each resize.
void place_feed_rate_list(TextWindow* w) {
  // With a last column of 79 and a last row of 24, the left edge is (79 - 36) / 2 = 21 and the top
  // (24 - 12) / 2 = 6, so the list covers rows 6 to 17. On a small screen both stop at 1.
  const CellMetrics& cells = g_display.presets[FACE_ROLE_NORMAL];
  const int left = std::max(1, (cells.last_column - LIST_WIDTH) / 2);
  const int top = std::max(1, (cells.last_row - LIST_ROWS) / 2);
  set_list_rectangle(w, top, left, top + LIST_ROWS - 1, left + LIST_WIDTH);
}

TextLine* open_window() {
  push_list();
  g_lists.current = g_feed_rates.lines;
  TextLine* node = create_window(nullptr, {
      .flags = WINDOW_KEEP_UNDER | WINDOW_ENTER_ACCEPTS | 0x3, .key_filter = list_key_filter,
      .line_drawer = draw_window_line, .options = LIST_OPTIONS,
      .legend = LIST_LETTERS, .wrap_width = LIST_WRAP, .title = FEED_RATE_TITLE,
      .list_options = LIST_RIGHT_MOVE,
  });
  // If no window could be made, the lines go back to g_feed_rates; on success that list is emptied
  // below, so the window alone holds them.
  if (node == nullptr) g_feed_rates.lines = g_lists.current;
  clear_current_list();
  pop_list();
  if (node == nullptr) return nullptr;
  g_feed_rates.lines = LineList{};
  place_by_rule(node, place_feed_rate_list);
  TextWindow* w = window_of(node);
  w->help_texts[0] = FEED_RATE_MOVE_HELP;
  w->help_texts[1] = FEED_RATE_HELP;
  activate_window(node);
  return node;
}

}  // namespace

void reset_feed_rates() {
  free_feed_rates();
  g_feed_rates = FeedRateList{};
}

void free_feed_rates() {
  free_list(g_feed_rates.lines.first);
  g_feed_rates.lines = LineList{};
  g_feed_rates.loaded = false;
}

void open_feed_rate_list() {
  FeedRateList& f = g_feed_rates;
  if (f.loaded) return;
  // Set before reading, so a missing file is not looked for again until free_feed_rates clears it.
  f.loaded = true;
  if (f.path.empty()) {
    const std::string found = find_file_ignoring_case(program_folder(), FEED_RATE_FILE_NAME);
    f.path = !found.empty() ? found : path_join(program_folder(), FEED_RATE_FILE_NAME);
  }
  std::ifstream in(f.path, std::ios::binary);
  std::stringstream bytes;
  if (in) bytes << in.rdbuf();
  push_list();
  clear_current_list();
  std::string line;
  while (std::getline(bytes, line)) {
    // The file is read as bytes, so the carriage return of a CR LF line is removed here; a line
    // with nothing else is then skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) append_line(line.c_str());
  }
  if (g_lists.current.first == nullptr) append_line(FEED_RATE_DEFAULT_LINE);
  f.lines = g_lists.current;
  clear_current_list();
  pop_list();
}

int save_feed_rates() {
  std::string text;
  for (const TextLine* line = g_feed_rates.lines.first; line != nullptr; line = line->next) {
    text += line->text;
    // A text that already ends in a line feed gets no second one.
    if (text.empty() || text.back() != '\n') text += '\n';
  }
  std::string why;
  const SaveResult result = save_file_safely(
      g_feed_rates.path, [&](SaveFile* file) { return save_write_text(file, text); }, &why);
  if (save_wrote_file(result)) {
    if (result != SAVE_OK) show_text_box(why.c_str(), TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  const std::string message = "The feed rates were not saved to " + g_feed_rates.path + ":\n" + why;
  show_text_box(message.c_str(), TEXTBOX_PRESS_A_KEY);
  return 27;
}

float choose_feed_rate(int code) {
  open_feed_rate_list();
  // Taken after loading, so the default line of a missing file is not a change by itself and
  // writes nothing.
  const std::vector<std::string> before = texts(g_feed_rates.lines);
  push_active_window();
  // The prompt above the list is the catalogue's, by the caller's code.
  clear_message_text();
  get_message(MSG_FEED_RATE_PROMPT + code);
  const std::string prompt = message_text();
  show_text_box(prompt.c_str(), TEXTBOX_TOP);
  TextLine* node = open_window();
  g_feed_rates.window = node;
  const TextLine* chosen = node != nullptr ? run_window(node) : nullptr;
  const std::string chosen_text = chosen != nullptr ? chosen->text : "";
  if (node != nullptr) g_feed_rates.lines = destroy_window_keeping_lines(node);
  g_feed_rates.window = nullptr;
  close_top_popup();
  pop_active_window();
  // Edits are saved even when the choice was cancelled; moving a line counts, since the texts are
  // compared in order.
  if (texts(g_feed_rates.lines) != before) save_feed_rates();
  if (chosen == nullptr) return 0;
  return feed_rate_from_line(chosen_text.c_str());
}

int feed_rate_command() {
  const float feed = choose_feed_rate(0);
  // Stops on a cancelled choice and on a line that names no feed, which both give 0.
  if (!(feed > 0)) return 0;
  const int changed = apply_feed_to_items(feed);
  char text[64];
  std::snprintf(text, sizeof text, "Set %d items.", changed);
  show_text_box(text, TEXTBOX_PRESS_A_KEY);
  return changed;
}
