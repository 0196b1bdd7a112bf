// The open, save-as and folder dialogs over the file browser; freeing chains. The help is in
// help_viewer.cpp.
#include "ui/standard_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/folder_listing.h"
#include "store/file_reader.h"
#include "store/store_host.h"
#include "store/text_helpers.h"
#include "ui/file_browser.h"
#include "ui/message_box.h"
#include "store/line_list.h"
#include "ui/text_window.h"

FileDialogSettings g_file_dialogs;

namespace {

constexpr char ALL_FILES_FILTER[] = "All files|*.*";
constexpr char SHOW_ALL_FILES[] = "|Show all files|*.*";

}  // namespace

void reset_file_dialogs() { g_file_dialogs = FileDialogSettings(); }

int16_t save_as_dialog(FileRecord* record) {
  // The first pair shows and matches the record's own extension: ".NC" gives "*.NC|*.NC|All files
  // (*.*)|*.*".
  const std::string filter = "*" + record->extension + "|*" + record->extension +
                             "|All files (*.*)|*.*";
  FileBrowser browser;
  start_file_browser(&browser, BROWSE_SAVE, record->folder, filter, record->name);
  browser.default_extension = record->extension;
  browser.title = "Save as";
  if (run_file_browser(&browser) != BROWSER_CHOSEN) return DIALOG_CANCELLED;
  std::string path = browser.result;
  // The extension goes on before the path is stored and split, so that full_path and name both
  // carry it: "part" with ".NC" is kept as "part.NC", while "part.txt" stays as chosen.
  if (!name_has_extension(path)) path += record->extension;
  record->full_path = path;
  split_path(path, &record->folder, &record->name);
  return DIALOG_CHOSEN;
}

int16_t open_file_dialog(const std::string& folder, const char* filter, std::string* path) {
  // SHOW_ALL_FILES starts with the bar that parts it from the caller's last pattern;
  // ALL_FILES_FILTER stands alone and has none.
  const std::string filters = filter != nullptr ? std::string(filter) + SHOW_ALL_FILES
                                                : std::string(ALL_FILES_FILTER);
  FileBrowser browser;
  start_file_browser(&browser, BROWSE_OPEN, folder, filters, "");
  browser.allow_new_names = g_file_dialogs.allow_new_names;
  browser.title = "Open";
  if (run_file_browser(&browser) != BROWSER_CHOSEN) return DIALOG_CANCELLED;
  *path = browser.result;
  return DIALOG_CHOSEN;
}

int16_t browse_folder(std::string* path) {
  FileBrowser browser;
  start_file_browser(&browser, BROWSE_FOLDER, "", "", "");
  browser.title = "Choose a folder";
  if (run_file_browser(&browser) != BROWSER_CHOSEN) return FOLDER_CANCELLED;
  *path = browser.result;
  add_trailing_backslash(path);
  return FOLDER_CHOSEN;
}

void destroy_window_chain(TextLine* first) {
  if (first == nullptr) return;
  // The chain as it stands: a successor that is not one of its windows is a window the
  // destruction made in their place (a fresh buffer), and the walk ends there.
  TextLine* head = first;
  while (head->prev != nullptr) head = head->prev;
  // The walk may start in the middle of the chain, so the windows are collected from its head.
  // After the first destruction these pointers are only compared, never followed.
  std::vector<TextLine*> chain;
  for (TextLine* node = head; node != nullptr; node = node->next) chain.push_back(node);
  TextLine* node = first;
  // The count ends the walk after as many destructions as the chain had windows, even when a fresh
  // window has got the address of a destroyed one and so is found in the list.
  for (size_t destroyed = 0; node != nullptr && destroyed < chain.size(); ++destroyed) {
    if (std::find(chain.begin(), chain.end(), node) == chain.end()) break;
    node = destroy_window(node);
  }
}

void free_pointer_array(void** array, int count) {
  if (array == nullptr) return;
  // The slots are nulled but the array itself stays the caller's. Since free takes null, a second
  // call on the same array does nothing.
  for (int i = count - 1; i >= 0; --i) {
    std::free(array[i]);
    array[i] = nullptr;
  }
}
