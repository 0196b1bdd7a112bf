// The help: the HTML page in the desktop's browser where a desktop takes it, else the text help
// in the program's own windows: the list of topics as a menu, a topic in the report viewer.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/pump.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "platform/canvas.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "store/store_host.h"
#include "ui/catalogue_menu.h"
#include "ui/editor_text.h"
#include "ui/message_box.h"
#include "ui/standard_dialogs.h"
#include "ui/text_boxes.h"
#include "ui/text_window.h"

namespace {

constexpr char CONTENTS_TITLE[] = "Brenvik help: the topics";
constexpr char NO_TOPICS[] =
    "The help file KR5HELP.HLP holds no topics: it is damaged. Make the program again to mend it.";
constexpr int CONTENTS_ROW = -3;     // the list's top row, as run_catalogue_menu places menus
constexpr int CONTENTS_COLUMN = 4;
constexpr int TOPIC_WIDTH = 78;      // the text is wrapped to 76 columns
constexpr int TOPIC_TOP_ROW = 5;     // below the viewer's button bar
constexpr int TOPIC_BOTTOM_GAP = 3;   // above the status line
constexpr uint32_t TOPIC_WINDOW_FLAGS = 0x40233 | WINDOW_READ_ONLY;
constexpr uint16_t TOPIC_OPTIONS = 10;

constexpr size_t HELP_FILE_MOST_BYTES = 4 << 20;  // far above the shipped help

const char* const PAGE_TOPICS[] = {"job-setup", "engraving-list", "drawing-page",
                                   "proof-view", "nc-page", "utilities"};

struct HelpTopicText {
  std::string id;
  std::string title;
  std::vector<std::string> lines;  // cp1252, no line ends
};

// The topics of the text help: a line "~ID TITLE" starts each.
std::vector<HelpTopicText> read_help_topics(const std::string& path) {
  std::vector<HelpTopicText> topics;
  std::ifstream in(path, std::ios::binary);
  if (!in) return topics;
  std::string bytes;
  bytes.resize(HELP_FILE_MOST_BYTES);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '~') {
      HelpTopicText t;
      const size_t blank = line.find(' ');
      t.id = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      t.title = blank == std::string::npos ? t.id : line.substr(blank + 1);
      topics.push_back(t);
    } else if (!topics.empty()) {
      topics.back().lines.push_back(line);
    }
  }
  return topics;
}

std::string file_url(const std::string& path, const std::string& topic) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                       u == '/' || u == '-' || u == '_' || u == '.' || u == '~';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += HEX[u >> 4];
      url += HEX[u & 15];
    }
  }
  return url + "#" + (topic.empty() ? HELP_CONTENTS_TOPIC : topic);
}

// The list of topics; the index of the chosen one, or -1 when the user left.
int choose_topic(const std::vector<HelpTopicText>& topics) {
  std::vector<std::string> titles;
  for (const HelpTopicText& t : topics) titles.push_back(t.title);
  push_active_window();
  TextLine* menu = menu_from_texts(CONTENTS_TITLE, titles);
  const int chosen = menu != nullptr ? run_catalogue_menu(menu, CONTENTS_ROW, CONTENTS_COLUMN) : 0;
  if (menu != nullptr) destroy_window(menu);
  pop_active_window();
  return chosen - 1;
}

// The help's windows while they run: what stands under them when a resize has the screen drawn
// again.
struct HelpScreen {
  void (*page_under)() = nullptr;  // the drawer of the page that asked for help
  bool clean = false;              // the help stands on a clean screen (a topic was shown)
};
HelpScreen g_help_screen;

// Where a topic's viewer stands on a screen of the current size: below the viewer's bar, above
// the status line, centred, as wide as it may be up to the width the text is wrapped for.
struct TopicPlace {
  int top;
  int left;
  int height;
  int width;
};

TopicPlace topic_place() {
  const CellMetrics& cells = g_display.current;
  const int width = std::min(TOPIC_WIDTH, cells.last_column - 2);
  const int height = std::max(cells.last_row - TOPIC_TOP_ROW - TOPIC_BOTTOM_GAP + 1, 3);
  return {TOPIC_TOP_ROW, std::max((cells.last_column - width) / 2, 1), height, width};
}

// A topic's viewer laid out again for the screen's new size, its text wrapped again where its
// width changed: the viewer is drawn as if it had been opened at that size.
void place_topic_again(TextLine* node) {
  TextWindow* w = window_of(node);
  if (w == nullptr) return;
  const TopicPlace place = topic_place();
  // Sized first, then moved: moved at its old size, a window taller than the new screen would
  // be pushed up over the bar. The move keeps a margin the viewer does not keep: its columns are
  // set again after it.
  const int right = place.left + place.width;
  set_window_bounds(node, w->top_row + place.height - 1, place.left, right);
  place_window(w, -(place.top + 1), place.left);
  set_window_bounds(node, place.top + place.height - 1, place.left, right);
  const int wrap_width = place.width - 1;
  if (w->wrap_width == wrap_width || g_windows.active_node != node) return;
  w->wrap_width = static_cast<int16_t>(wrap_width);
  w->horizontal_scroll = 0;
  reformat_lines(nullptr, nullptr, wrap_width);
}

// What stands under the help's windows after a resize: the clean screen a topic stands on, with
// the topic's viewer laid out for the new size (the viewer draws its bar again itself), or the
// page that asked for help while its list stands over it.
void draw_under_help() {
  if (!g_help_screen.clean) {
    if (g_help_screen.page_under != nullptr) g_help_screen.page_under();
    return;
  }
  clear_screen();
  if (g_text_boxes.viewer_set_up != nullptr) place_topic_again(g_text_boxes.viewer_set_up);
}

// One topic in the read-only report viewer, until the user leaves it; true when the user is
// finished with the help (its Cancel), false when going back to the list (Esc).
bool show_topic(const HelpTopicText& topic) {
  push_list();
  clear_current_list();
  for (const std::string& line : topic.lines) append_line((line + "\n").c_str());
  LineList lines = g_lists.current;
  g_lists.current = LineList{};
  pop_list();
  const TopicPlace place = topic_place();
  edit_lines_in_window(&lines, topic.title.c_str(), -place.top, -place.left, place.height,
                       place.width, report_viewer_key_filter, nullptr, TOPIC_WINDOW_FLAGS,
                       nullptr, nullptr, TOPIC_OPTIONS);
  free_list(lines.first);
  return g_text_boxes.viewer_finished;
}

// The program's own help windows: the topic first when one is asked for, then the list. The
// screen under them is put back as it was, so the page or form that asked goes on as it stood,
// with no redraw of its own to make.
void run_help_windows(const std::vector<HelpTopicText>& topics, const std::string& topic) {
  const int redraw_level = g_form.redraw_level;
  const int width_at_start = g_display.screen_width;
  const int height_at_start = g_display.screen_height;
  hide_pointer();
  CanvasSaveUnder under;
  const bool saved = g_text.screen.target != nullptr;
  if (saved)
    canvas_save_under(g_text.screen,
                      {0, 0, g_display.screen_width + 1, g_display.screen_height + 1}, &under);
  int index = -1;
  for (size_t i = 0; i < topics.size(); ++i)
    if (topics[i].id == topic && topic != HELP_CONTENTS_TOPIC) index = static_cast<int>(i);
  const HelpScreen outer = g_help_screen;
  g_help_screen = {g_windows.draw_page_under, false};
  g_windows.draw_page_under = draw_under_help;
  for (;;) {
    if (index < 0) {
      // Back from a topic, the list stands on a clean screen, not on the topic's remains.
      if (g_help_screen.clean) clear_screen();
      index = choose_topic(topics);
    }
    if (index < 0 || g_events.quit_requested) break;
    // A topic's viewer and its buttons stand on a clean screen too: nothing of the page or form
    // that asked for help shows between them (the screen is put back afterwards).
    clear_screen();
    g_help_screen.clean = true;
    const bool finished = show_topic(topics[static_cast<size_t>(index)]);
    index = -1;
    if (finished || g_events.quit_requested) break;
  }
  g_windows.draw_page_under = g_help_screen.page_under;
  g_help_screen = outer;
  hide_pointer();
  // The screen kept from before is of the old size after a resize: the page and whatever asked
  // for help are drawn anew for the new one instead.
  const bool same_size =
      g_display.screen_width == width_at_start && g_display.screen_height == height_at_start;
  if (saved && same_size) {
    canvas_restore_under(&g_text.screen, under);
    g_form.redraw_level = redraw_level;
  } else {
    if (g_windows.draw_page_under != nullptr) g_windows.draw_page_under();
    if (g_form.redraw_level == 0) g_form.redraw_level = 1;
    request_full_redraw();
  }
  show_pointer();
}

// The window stays alive while the opener starts.
void pump_while_waiting() { pump_messages(); }

// Why the HTML help was not shown, when the text help is missing too: what happened to the
// page, in the words of what was there (no desktop is not a browser that failed).
std::string help_not_shown_reason(const std::string& html, DesktopOpening opening) {
  const std::string missing = std::string("the text help ") + HELP_FILE_NAME +
                              " is missing. Make the program again to mend it.";
  switch (opening) {
    case DesktopOpening::NO_DESKTOP:
      return "There is no desktop here to show the help page " + html + " in a browser, and " +
             missing;
    case DesktopOpening::NO_OPENER:
      return std::string("The desktop's opener (") + DESKTOP_OPENER +
             ") could not be run to show the help page " + html + ", and " + missing;
    case DesktopOpening::STILL_RUNNING:
      return "The help page " + html +
             " was handed to the desktop's browser, which has not shown it yet; if it does not "
             "come, " + missing;
    case DesktopOpening::FAILED:
    case DesktopOpening::SHOWN:
      break;
  }
  return "The desktop's browser could not show the help page " + html + ", and " + missing;
}

}  // namespace

const char* help_topic_of_page(int page) {
  if (page < 0 || page > PAGE_LAST) return HELP_CONTENTS_TOPIC;
  return PAGE_TOPICS[page];
}

const char* help_topic_of_current_page() {
  return help_topic_of_page(g_preferences.current_page & ~PAGE_QUIT);
}

void show_help_file() { show_help_topic(""); }

void show_help_topic(const std::string& topic) {
  const std::string html = find_file_ignoring_case(program_folder(), HELP_HTML_NAME);
  const std::string text = find_file_ignoring_case(program_folder(), HELP_FILE_NAME);
  if (html.empty() && text.empty()) {
    show_text_box(HELP_MISSING, TEXTBOX_PRESS_A_KEY);
    return;
  }
  DesktopOpening opening = DesktopOpening::NO_DESKTOP;
  if (!html.empty()) {
    opening = open_with_desktop(file_url(html, topic), HELP_HAND_OFF_WAIT_MS, pump_while_waiting);
    if (opening == DesktopOpening::SHOWN) return;
  }
  // An opener that has not ended may yet fail (some fail after seconds): the program's own
  // window shows the help all the same, so that asking for it always shows it.
  if (text.empty()) {
    show_text_box(help_not_shown_reason(html, opening).c_str(), TEXTBOX_PRESS_A_KEY);
    return;
  }
  const std::vector<HelpTopicText> topics = read_help_topics(text);
  if (topics.empty()) {
    show_text_box(NO_TOPICS, TEXTBOX_PRESS_A_KEY);
    return;
  }
  run_help_windows(topics, topic);
}
