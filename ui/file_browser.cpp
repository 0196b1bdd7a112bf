// The browser's model: filters, folders, the list's current entry, and what Enter does.
#include "ui/file_browser.h"

#include <algorithm>

#include "platform/cp1252.h"
#include "platform/folder_listing.h"
#include "store/text_helpers.h"
#include "ui/message_box.h"

namespace {

constexpr char ALL_FILES_PATTERN[] = "*.*";

std::vector<std::string> pieces_of(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// A filter that takes every file names no kind of file.
bool names_a_kind(const FileFilter& filter) {
  for (const std::string& pattern : filter.patterns)
    if (pattern != ALL_FILES_PATTERN && pattern != "*") return true;
  return false;
}

const std::vector<std::string>& current_patterns(const FileBrowser* b) {
  return b->filters[static_cast<size_t>(b->filter_index)].patterns;
}

// Reads the folder into the entries; false (entries untouched) when it cannot be read.
bool read_entries(FileBrowser* b, const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (!list_browser_folder(folder, current_patterns(b), b->mode == BROWSE_FOLDER, &entries))
    return false;
  b->entries = std::move(entries);
  b->current = 0;
  b->first_shown = 0;
  return true;
}

// The name entry's text as file system bytes: the bytes of a name that came from the list or
// the caller as they stand, a typed one converted from cp1252.
std::string name_entry_bytes(const FileBrowser* b) {
  if (!b->name_bytes.empty() && cp1252_from_utf8(b->name_bytes, '?') == b->name)
    return b->name_bytes;
  for (const FolderEntry& entry : b->entries)
    if (!entry.is_folder && cp1252_from_utf8(entry.name, '?') == b->name) return entry.name;
  return cp1252_to_utf8(b->name);
}

// True when the user lets a save write over what stands at the path (nothing there: true). A
// folder is no question: the save refuses it and says so.
bool may_replace(const std::string& path) {
  std::string folder;
  std::string name;
  split_path(path, &folder, &name);
  // A saver may write its own case of the extension (".Job" as ".job"): any case counts.
  const std::string standing =
      path_exists(path) ? path : find_file_ignoring_case(folder, name);
  if (standing.empty() || folder_exists(standing)) return true;
  split_path(standing, &folder, &name);
  const std::string question = "\v" + cp1252_from_utf8(name, '?') +
                               "\x13 already exists.\n\nReplace it? The old file is kept as its "
                               ".BAK.\n\n";
  return ask_yes_no(question.c_str(), 0) == 1;
}

// A file path chosen in the list or typed: kept when the mode allows it, else refused with a
// notice.
BrowserStep choose_file(FileBrowser* b, const std::string& path) {
  std::string folder;
  std::string name;
  split_path(path, &folder, &name);
  if (!folder_exists(folder)) {
    b->notice = "No such folder: " + cp1252_from_utf8(folder, '?');
    return BROWSER_GO_ON;
  }
  if (b->mode == BROWSE_OPEN && !b->allow_new_names && !file_exists(path)) {
    b->notice = "No such file: " + cp1252_from_utf8(name, '?');
    return BROWSER_GO_ON;
  }
  std::string chosen = path;
  // The question is about the file the save will write, extension and all.
  if (b->mode == BROWSE_SAVE && !name_has_extension(name)) chosen += b->default_extension;
  if (b->mode == BROWSE_SAVE && !may_replace(chosen)) return BROWSER_GO_ON;
  b->result = chosen;
  return BROWSER_CHOSEN;
}

BrowserStep choose_folder(FileBrowser* b, const std::string& folder) {
  b->result = folder;
  add_trailing_backslash(&b->result);
  return BROWSER_CHOSEN;
}

}  // namespace

std::vector<FileFilter> parse_file_filters(const std::string& text) {
  std::vector<FileFilter> filters;
  if (text.empty()) return filters;
  const std::vector<std::string> pieces = pieces_of(text, '|');
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i + 1].empty()) continue;
    filters.push_back({pieces[i], split_filter_patterns(pieces[i + 1])});
  }
  return filters;
}

std::string shown_entry_name(const FolderEntry& entry) {
  std::string shown = cp1252_from_utf8(entry.name, '?');
  // Bytes below 32 are the text's colour codes: a name never draws them.
  for (char& c : shown)
    if (static_cast<uint8_t>(c) < 32) c = '?';
  return entry.is_folder ? "/" + shown : shown;
}

void start_file_browser(FileBrowser* browser, BrowserMode mode, const std::string& folder,
                        const std::string& filter_text, const std::string& name) {
  *browser = FileBrowser();
  browser->mode = mode;
  browser->filters = parse_file_filters(filter_text);
  if (browser->filters.empty()) browser->filters.push_back({"All files", {ALL_FILES_PATTERN}});
  browser->name_bytes = name;
  browser->name = cp1252_from_utf8(name, '?');
  browser->places = system_places();
  const std::string working = working_folder();
  const std::string wanted = folder.empty() ? working : absolute_path(working, folder + "/");
  if (!folder_exists(wanted) || !open_browser_folder(browser, wanted)) {
    browser->notice.clear();
    if (!open_browser_folder(browser, working)) browser->folder = working;
  }
}

bool open_browser_folder(FileBrowser* browser, const std::string& folder) {
  std::string wanted = folder;
  add_trailing_backslash(&wanted);
  if (!read_entries(browser, wanted)) {
    browser->notice = "This folder cannot be read: " + cp1252_from_utf8(wanted, '?');
    return false;
  }
  browser->folder = wanted;
  // The first entry of a folder just shown is where the list starts, not a choice.
  browser->list_chosen = false;
  return true;
}

void browser_go_up(FileBrowser* browser) {
  const std::string from = browser->folder;
  if (from == "/") return;
  if (!open_browser_folder(browser, parent_folder(from))) return;
  std::string came_from = from.substr(browser->folder.size());
  while (!came_from.empty() && came_from.back() == '/') came_from.pop_back();
  for (size_t i = 0; i < browser->entries.size(); ++i) {
    if (browser->entries[i].is_folder && browser->entries[i].name == came_from) {
      browser->current = static_cast<int>(i);
      break;
    }
  }
}

void browser_note_list_choice(FileBrowser* browser) {
  browser->list_chosen = true;
  if (browser->mode != BROWSE_SAVE || browser->entries.empty()) return;
  const FolderEntry& entry = browser->entries[static_cast<size_t>(browser->current)];
  if (entry.is_folder) return;
  browser->name_bytes = entry.name;
  browser->name = cp1252_from_utf8(entry.name, '?');
}

BrowserStep browser_enter_on_list(FileBrowser* browser) {
  // A save without a name and without a choice in the list takes nothing (accept_name says so).
  const bool has_name = browser->name.find_first_not_of(' ') != std::string::npos;
  const bool by_name = has_name ? browser->mode != BROWSE_FOLDER : browser->mode == BROWSE_SAVE;
  if (!browser->list_chosen && by_name) return browser_accept_name(browser);
  if (browser->entries.empty()) {
    return browser->mode == BROWSE_FOLDER ? choose_folder(browser, browser->folder)
                                          : BROWSER_GO_ON;
  }
  const FolderEntry& entry = browser->entries[static_cast<size_t>(browser->current)];
  if (entry.is_folder) {
    open_browser_folder(browser, browser->folder + entry.name + "/");
    return BROWSER_GO_ON;
  }
  browser->name_bytes = entry.name;
  browser->name = cp1252_from_utf8(entry.name, '?');
  return choose_file(browser, browser->folder + entry.name);
}

BrowserStep browser_accept_name(FileBrowser* browser) {
  const std::string typed = name_entry_bytes(browser);
  if (typed.find_first_not_of(' ') == std::string::npos) {
    if (browser->mode == BROWSE_SAVE) browser->notice = "Type a name, or choose a file in the list";
    return browser->mode == BROWSE_FOLDER ? choose_folder(browser, browser->folder)
                                          : BROWSER_GO_ON;
  }
  const std::string path = absolute_path(browser->folder, typed);
  if (folder_exists(path)) {
    if (browser->mode == BROWSE_FOLDER) return choose_folder(browser, path);
    if (open_browser_folder(browser, path)) {
      browser->name.clear();
      browser->name_bytes.clear();
      browser->focus = FOCUS_LIST;
    }
    return BROWSER_GO_ON;
  }
  if (browser->mode == BROWSE_FOLDER || path.back() == '/') {
    browser->notice = "No such folder: " + cp1252_from_utf8(path, '?');
    return BROWSER_GO_ON;
  }
  // "plate7" opens the plate7.job that a save given that name wrote.
  if (browser->mode == BROWSE_OPEN && !file_exists(path)) {
    const std::string meant =
        file_meant_by_typed_name(path, browser->filters, browser->filter_index);
    if (!meant.empty()) return choose_file(browser, meant);
  }
  return choose_file(browser, path);
}

std::string file_meant_by_typed_name(const std::string& path,
                                     const std::vector<FileFilter>& filters, int first_filter) {
  std::vector<const FileFilter*> order;
  if (first_filter >= 0 && first_filter < static_cast<int>(filters.size()))
    order.push_back(&filters[static_cast<size_t>(first_filter)]);
  for (const FileFilter& filter : filters)
    if (order.empty() || &filter != order.front()) order.push_back(&filter);
  for (const FileFilter* filter : order) {
    if (!names_a_kind(*filter)) continue;
    const std::string found = find_file_by_patterns(path, filter->patterns);
    if (!found.empty()) return found;
  }
  return "";
}

void browser_next_filter(FileBrowser* browser) {
  browser->filter_index = (browser->filter_index + 1) % static_cast<int>(browser->filters.size());
  read_entries(browser, browser->folder);
}
