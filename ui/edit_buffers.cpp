/*
 * Opens files into editing windows, asks about and carries out saves, and moves a buffer's file to
 * another name. open_in_buffer checks a file, builds its window, reads the lines and links the
 * window into the ring kept in g_buffers. A window's own line fields are only as fresh as the last
 * store_window_state, so the state is stored before a buffer is inspected, left or saved. Text may
 * be partly unread, with placeholder lines in its stead; save_as_copy and rename_buffer_file
 * therefore read everything in before the record lets go of the old file. buffer_file_command sits
 * on top and turns keys into these operations.
 */
#include "ui/edit_buffers.h"

#include <filesystem>
#include <system_error>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/files.h"
#include "store/catalogue.h"
#include "store/file_reader.h"
#include "store/line_fold.h"
#include "store/message_ids.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "ui/buffer_windows.h"
#include "ui/editor_cursor.h"
#include "ui/file_name_dialog.h"
#include "ui/message_box.h"
#include "ui/nc_buffer_tools.h"
#include "ui/run_window.h"
#include "ui/standard_dialogs.h"
#include "ui/text_files.h"

namespace {

// The first buffer's look: colour base 150 with the help and font bits of an editor.
constexpr uint16_t BUFFER_OPTIONS = 0x296;
// Taken when a caller passes 0 as window_flags; the same value as FIRST_BUFFER_FLAGS.
constexpr uint32_t BUFFER_FLAGS = 0x40213;

// A path as the file system names it: resolved where the file exists, as given otherwise.
std::string canonical_path(const std::string& path) {
  // The error_code overload reports failure without throwing. weakly_canonical resolves the part
  // of the path that exists and normalises the rest, so even a file not yet created compares equal
  // under two spellings.
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

// Looks for one character above blank. The cast matters: where char is signed, accented cp1252
// letters would be negative and count as blank.
bool buffer_holds_text(const TextWindow* w) {
  for (const TextLine* l = w->first_line; l != nullptr; l = l->next)
    for (char c : l->text)
      if (static_cast<unsigned char>(c) > ' ') return true;
  return false;
}

}  // namespace

namespace {

// Packed three-letter extension lists (a blank ends a code early: "C  " matches C, CPP, CXX...).
constexpr char TEXT_DOCUMENT_TYPES[] = "TXTDOCKR4";
constexpr char PROGRAM_SOURCE_TYPES[] = "CPPC  H  HPP";
constexpr char REFUSED_TYPES[] = "EXECOMLZHZIPARCDLLLIBOBJTTFFON";
constexpr int TITLE_COLUMNS = 88;
// The file's name as a save question names it: the question's own lines are no wider.
constexpr int QUESTION_COLUMNS = 60;
constexpr uint16_t READ_ONLY_COLOURS = 40;
constexpr uint16_t BUFFER_COLOURS = 150;
constexpr char NOT_A_FILE_TEXT[] = " is not a file that can be opened.";

// get_message fills what message_text returns, so the two calls must keep this order.
void show_catalogue_box(int number) {
  get_message(number);
  show_text_box(message_text(), TEXTBOX_PRESS_A_KEY);
}

// Why a file cannot be read: 0 it can (or does not exist: a new file of that name), else the
// catalogue message to show, or -1 for "not a file".
int file_refusal(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // The type is looked at before error, so a missing file counts as a new one whatever error
  // holds.
  if (status.type() == std::filesystem::file_type::not_found) return 0;
  if (!error && status.type() != std::filesystem::file_type::regular) return -1;
  // Opening the file is the real test of permission, which the status does not give. The
  // regular-file test has to come first, because on POSIX systems fopen can succeed on a
  // directory.
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe != nullptr) {
    std::fclose(probe);
    return 0;
  }
  if (errno == EMFILE || errno == ENFILE) return MSG_TOO_MANY_FILES;
  if (errno == EACCES || errno == EPERM) return MSG_ACCESS_DENIED;
  // ENOENT here means the file vanished after the status call, so it is a new file after all;
  // other causes are reported as access denied.
  return errno == ENOENT ? 0 : MSG_ACCESS_DENIED;
}

// Stores the active window's state when it is an editing buffer (start-up builds other lists
// while another window is active; those must never be stored into it).
void store_active_state() {
  if (g_windows.active == nullptr || g_buffers.buffer_list == nullptr ||
      !list_contains(g_buffers.buffer_list, g_windows.active_node))
    return;
  store_window_state();
}

bool blank_window(const TextWindow* w) {
  for (const TextLine* l = w->first_line; l != nullptr; l = l->next) {
    // A placeholder line stands for text that is not in the list, so the window counts as holding
    // something. open_in_buffer destroys a window on this answer, so the doubtful case must come
    // out false.
    if (is_placeholder(l)) return false;
    for (char c : l->text)
      if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

}  // namespace

// Compares at most three characters and returns the first code that fits, so list order matters.
// In "CPPC  H  HPP", "cpp" gives 0; "cxx" fails CPP at its second letter, then fits "C  " and
// gives 1. Longer extensions match by their first three letters: "docx" gives 1 in "TXTDOCKR4".
// Codes must be in upper case, since only the extension's letters are raised.
int find_three_letter_code(const char* extension, const char* list) {
  if (extension == nullptr || *extension == 0 || list == nullptr) return -1;
  const size_t count = std::strlen(list) / 3;
  for (size_t k = 0; k < count; ++k) {
    const char* code = list + 3 * k;
    bool match = true;
    for (int i = 0; i < 3 && match; ++i) {
      const unsigned char c = static_cast<unsigned char>(code[i]);
      if (c <= ' ') break;  // a shorter code: what came so far matched
      const unsigned char e = static_cast<unsigned char>(extension[i]);
      // A zero byte in the extension fails the match and ends the loop, so nothing behind the
      // terminator is read: "ex" does not match EXE.
      match = e != 0 && (e == c || std::toupper(e) == c);
    }
    if (match) return static_cast<int>(k);
  }
  return -1;
}

// The type, already-open and readability checks all come before a window is created, so their
// returns leave no half-made buffer behind.
int open_in_buffer(const char* path, WindowKeyFilter key_filter, WindowLineDrawer line_drawer,
                   uint32_t window_flags, uint8_t open_flags) {
  // The flag alone is not enough: with a null or empty path the call makes an empty buffer.
  const bool named = (open_flags & OPEN_NAMED_FILE) != 0 && path != nullptr && *path != 0;
  std::string full_path;
  if (named) {
    std::error_code error;
    // An absolute path stays valid if the working directory changes later. The clean-up is purely
    // lexical, so links stay as named; find_buffer_by_file resolves them when it compares.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    full_path = error ? std::string(path) : absolute.lexically_normal().string();
  }
  uint32_t flags = window_flags != 0 ? window_flags : BUFFER_FLAGS;
  const char* extension = named ? file_extension_of(full_path.c_str()) : nullptr;
  if (extension != nullptr && *extension != 0) {
    if (find_three_letter_code(extension, REFUSED_TYPES) >= 0) return -2;
    // A name with an extension loses both bits even if the caller set them, and only the text
    // types get word wrap back. A name without an extension keeps the caller's flags.
    flags &= ~(WINDOW_WORD_WRAP | WINDOW_SHOW_CONTROL_CODES);
    if (find_three_letter_code(extension, TEXT_DOCUMENT_TYPES) >= 0) flags |= WINDOW_WORD_WRAP;
    if (find_three_letter_code(extension, PROGRAM_SOURCE_TYPES) >= 0) flags |= WINDOW_COMMENT_COLOUR;
  }
  store_active_state();
  const bool had_buffers = g_buffers.buffer_list != nullptr;
  if (named && had_buffers) {
    // A file already in a buffer is shown there and not read again, so unsaved edits in it stay
    // and no second copy arises.
    TextLine* open = find_buffer_by_file(full_path.c_str());
    if (open != nullptr) {
      activate_window(open);
      g_buffers.buffer_to_activate = open;
      return 1;
    }
  }
  if (named) {
    const int refusal = file_refusal(full_path);
    if (refusal == -1) {
      const std::string text = cp1252_from_utf8(full_path, '?') + NOT_A_FILE_TEXT;
      show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
      return -1;
    }
    if (refusal != 0) {
      show_catalogue_box(refusal);
      return -1;
    }
  }
  TextLine* was_active = g_windows.active_node;
  // Only a window of the ring may become the alternate buffer or lose its activated mark below; at
  // start-up some other window can be active.
  const bool active_is_buffer =
      had_buffers && was_active != nullptr && list_contains(g_buffers.buffer_list, was_active);

  // The active window's lines are put aside so that create_window starts from an empty current
  // list. pop_list follows before the result is tested, so the former list returns on failure too.
  if (push_list() < 0) return -1;
  clear_current_list();
  EditingArea area = editing_area();
  if ((open_flags & OPEN_REQUESTED_PLACE) != 0)
    area = EditingArea{g_buffers.requested_top, g_buffers.requested_left,
                       g_buffers.requested_bottom, g_buffers.requested_right};
  // The medium font wins when both font flags are given.
  uint16_t options = (open_flags & OPEN_MEDIUM_FONT) != 0  ? WINDOW_OPTION_MEDIUM_FONT
                     : (open_flags & OPEN_SMALL_FONT) != 0 ? WINDOW_OPTION_SMALL_FONT
                                                           : 0;
  options |= (flags & WINDOW_READ_ONLY) != 0 ? READ_ONLY_COLOURS : BUFFER_COLOURS;
  // The colour and font bits were chosen above, so they are masked out of BUFFER_OPTIONS.
  // Otherwise a read-only window's 40 would be ORed with the 150 in 0x296 and come out as colour
  // 190.
  options |= BUFFER_OPTIONS & ~WINDOW_OPTION_COLOUR_MASK & ~WINDOW_OPTION_MEDIUM_FONT &
             ~WINDOW_OPTION_SMALL_FONT;
  const std::string title = named ? abbreviate_path(cp1252_from_utf8(full_path, '?').c_str(),
                                                    TITLE_COLUMNS)
                                  : std::string();
  // Wrapped text gets the area's width less 2: columns 2 to 80 give 80 - 2 - 2 = 76. Unwrapped
  // buffers get a fixed 250.
  TextLine* node = create_window(g_buffers.buffer_list, {
      .top_row = area.top, .left_column = area.left, .bottom_row = area.bottom,
      .right_column = area.right, .flags = flags,
      .key_filter = key_filter, .line_drawer = line_drawer, .with_file = true,
      .options = options, .legend = "",
      .wrap_width = (flags & WINDOW_WORD_WRAP) != 0 ? area.right - area.left - 2 : 250,
      .title = title.c_str(),
  });
  pop_list();
  if (node == nullptr) return -1;
  TextWindow* w = window_of(node);
  if (named && w->file != nullptr) {
    init_file_record(w->file, full_path, FILE_BUFFER_EDITOR);
    split_path(full_path, &w->file->folder, &w->file->name);
    const char* ext = file_extension_of(full_path.c_str());
    w->file->extension = ext != nullptr && *ext != 0 ? std::string(".") + ext : std::string();
    // A name without a file skips the reading but keeps its path, so the buffer starts empty under
    // that name.
    if (file_exists(full_path)) {
      TextLine* active = g_windows.active_node;
      // The lines are read with the new window active, and store_window_state then puts them into
      // that window before the former one takes over again.
      activate_window(node);
      const int32_t made = read_window_file_lines(w);
      store_window_state();
      // g_buffers has not been changed here yet, so the new window is destroyed and the former one
      // activated before the message is shown.
      if (made < 0) {
        destroy_window(node);
        if (active != nullptr) activate_window(active);
        show_text_box(RECORD_FILE_NO_MEMORY, TEXTBOX_PRESS_A_KEY);
        return -1;
      }
      if (active != nullptr) activate_window(active);
    }
  }
  // The very first buffer is both ring head and placeholder; whether it gives way is decided by
  // blank_window when the next buffer is opened.
  if (!had_buffers) {
    g_buffers.buffer_list = node;
    g_buffers.placeholder_buffer = node;
  } else if (active_is_buffer) {
    g_buffer_windows.alternate_buffer = was_active;
    TextLine* placeholder = g_buffers.placeholder_buffer;
    if (placeholder != nullptr && placeholder != node && window_of(placeholder) != nullptr &&
        blank_window(window_of(placeholder))) {
      // Pointers to the placeholder are dropped before it is destroyed: the alternate buffer here,
      // then was_active, which is used again further down.
      if (g_buffer_windows.alternate_buffer == placeholder)
        g_buffer_windows.alternate_buffer = nullptr;
      if (was_active == placeholder) was_active = nullptr;
      // Not the active window any more, so its destruction activates nothing.
      store_active_state();
      activate_window(node);
      destroy_window(placeholder);
      // The ring's head is found again from the new node, since the old head may be the window
      // just destroyed.
      if (g_buffers.buffer_list == placeholder || g_buffers.buffer_list == nullptr)
        g_buffers.buffer_list = list_head_of(node);
    }
    // From the second buffer on there is no placeholder. A start-up buffer that had text in it
    // survives and is an ordinary buffer from now on.
    g_buffers.placeholder_buffer = nullptr;
    // With one buffer shown the former one loses its activated mark; with two shown it keeps it.
    if (was_active != nullptr && g_buffer_windows.two_shown == 0)
      was_active->state &= static_cast<uint8_t>(~LINE_STATE_ACTIVATED);
  }
  activate_window(node);
  g_buffers.buffer_to_activate = node;
  return 0;
}

std::string buffer_question_name() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return "";
  if (w->file != nullptr && !w->file->full_path.empty())
    return abbreviate_path(cp1252_from_utf8(w->file->full_path, '?').c_str(), QUESTION_COLUMNS);
  // Places count from 1, so an untitled second buffer of three reads "buffer 2 of 3, no file yet".
  // The place stays 0 if the active window is not in the ring.
  int place = 0, count = 0;
  if (g_buffers.buffer_list != nullptr)
    for (const TextLine* n = list_head_of(g_buffers.buffer_list); n != nullptr; n = n->next) {
      ++count;
      if (n == g_windows.active_node) place = count;
    }
  std::string name = w->title[0] != '\0' ? std::string(w->title) + ", " : std::string();
  name += "buffer " + std::to_string(place) + " of " + std::to_string(count) + ", no file yet";
  return name;
}

int ask_save_buffer(int prompt) {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return 0;
  // The check below walks the window's stored lines, so the latest typing has to be stored first.
  store_window_state();
  if (!buffer_has_changes_to_save(w)) return 0;
  const bool has_path = w->file != nullptr && !w->file->full_path.empty();
  const int16_t choice = ask_catalogue_choice(prompt, 0, "\v" + buffer_question_name() + "\x13\n");
  // Choice 0 saves, 27 leaves everything as it is, and any other choice drops the changes.
  if (choice == 27) return 27;
  if (choice != 0) {
    w->flags &= ~WINDOW_CHANGED;  // the user lets the changes go
    return 0;
  }
  // The changed mark stays until the save has put the new contents under the file's name.
  if (!has_path) {
    // Without a file record there is nowhere to keep a name, so the answer is the same as for a
    // cancel and the changes stay marked.
    if (w->file == nullptr) return 27;
    if (w->file->folder.empty()) w->file->folder = g_buffers.current_folder;
    if (w->file->extension.empty()) w->file->extension = g_buffers.current_extension;
    if (save_as_dialog(w->file) != DIALOG_CHOSEN) return 27;
    set_window_title_from_file(w);
  }
  return save_window_file(g_windows.active_node);
}

bool buffer_has_changes_to_save(const TextWindow* w) {
  // Masking both bits and comparing with one tests "changed and not read-only" in a single step.
  if ((w->flags & (WINDOW_CHANGED | WINDOW_READ_ONLY)) != WINDOW_CHANGED) return false;
  const bool has_path = w->file != nullptr && !w->file->full_path.empty();
  // A buffer with a file counts even when emptied, since clearing a file is a change too. Without
  // a file only visible text counts, so stray blanks raise no question.
  return has_path || buffer_holds_text(w);
}

void set_window_title_from_file(TextWindow* w) {
  if (w == nullptr || w->file == nullptr) return;
  const std::string title =
      abbreviate_path(cp1252_from_utf8(w->file->full_path, '?').c_str(), TITLE_COLUMNS);
  // snprintf cuts a long title to the array and still terminates it.
  std::snprintf(w->title, sizeof(w->title), "%s", title.c_str());
}

TextLine* find_buffer_by_file(const char* path) {
  if (path == nullptr || *path == 0 || g_buffers.buffer_list == nullptr) return nullptr;
  // Both sides are resolved on each call, so two spellings of a path, or a link and its target,
  // lead to the same buffer.
  const std::string wanted = canonical_path(path);
  for (TextLine* node = list_head_of(g_buffers.buffer_list); node != nullptr; node = node->next) {
    const TextWindow* w = window_of(node);
    if (w == nullptr || w->file == nullptr || w->file->full_path.empty()) continue;
    if (canonical_path(w->file->full_path) == wanted) return node;
  }
  return nullptr;
}

// ---- The buffers' file keys -------------------------------------------------------------------

namespace {

constexpr EventCode KEY_CTRL_O = KEY_CTRL_BASE + 'O';
constexpr EventCode KEY_CTRL_S = KEY_CTRL_BASE + 'S';
constexpr EventCode KEY_CTRL_F = KEY_CTRL_BASE + 'F';
constexpr EventCode KEY_CTRL_R = KEY_CTRL_BASE + 'R';
constexpr EventCode KEY_F3 = 317;
constexpr EventCode KEY_CTRL_F4 = 353;
constexpr EventCode KEY_CTRL_F10 = 359;
constexpr EventCode KEY_CTRL_P = KEY_CTRL_BASE + 'P';
constexpr char REFUSED_TYPE_TEXT[] = "Program and archive files are not opened in the editor.";

void open_file_command() {
  const TextWindow* w = g_windows.active;
  const std::string folder =
      w != nullptr && w->file != nullptr && !w->file->folder.empty() ? w->file->folder
                                                                    : g_buffers.current_folder;
  std::string path;
  if (open_file_dialog(folder, nullptr, &path) != DIALOG_CHOSEN) return;
  // A refused type comes back without a message, so it gets one here; a file that cannot be read
  // has already been reported by open_in_buffer.
  if (open_in_buffer(path.c_str(), g_buffer_entries.first_buffer_key, draw_window_line,
                     FIRST_BUFFER_FLAGS, OPEN_NAMED_FILE) == -2)
    show_text_box(REFUSED_TYPE_TEXT, TEXTBOX_PRESS_A_KEY);
}

void save_as_command() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || w->file == nullptr) return;
  store_window_state();
  // The dialog writes its choice into the window's own record, so the old names are copied
  // beforehand.
  const FileRecord kept = *w->file;
  if (save_as_dialog(w->file) != DIALOG_CHOSEN) return;
  const std::string chosen = w->file->full_path;
  // The unread middle still lies in the old file: read from there, written to the new name.
  w->file->full_path = kept.full_path;
  w->file->folder = kept.folder;
  w->file->name = kept.name;
  // The title changes only after a good save; until then the window goes on showing the old name.
  if (save_as_copy(g_windows.active_node, chosen) == 0) set_window_title_from_file(w);
}

}  // namespace

namespace {

// Reads every unread range of the buffer (the buffer's window active). Folded runs may stay:
// they are in memory and every walk brings them back. False when an unread range stays.
bool read_all_unread_text(TextWindow* w) {
  push_list();
  g_lists.current = LineList{w->first_line, w->last_line};
  // next_visible_line is called for its effect: stepping onto an unread range reads it in. The
  // loop then walks through the lines that arrived, so a range that comes in pieces is met again
  // at its next placeholder.
  for (TextLine* l = g_lists.current.first; l != nullptr; l = l->next)
    if (l->next != nullptr && is_unread_placeholder(l->next)) next_visible_line(l);
  // An unread range that starts the text comes in from the line after it, backwards.
  while (is_unread_placeholder(g_lists.current.first) && g_lists.current.first->next != nullptr &&
         prev_visible_line(g_lists.current.first->next) != nullptr) {
  }
  // Reading can put new lines at either end, so the window takes its first and last line from the
  // list before pop_list brings back the former one.
  w->first_line = g_lists.current.first;
  w->last_line = g_lists.current.last;
  pop_list();
  // The result comes from a fresh scan, so a read that failed anywhere above shows up as a
  // placeholder still present.
  for (TextLine* l = w->first_line; l != nullptr; l = l->next)
    if (is_unread_placeholder(l)) return false;
  return true;
}

}  // namespace

bool read_whole_buffer(TextLine* node) {
  TextWindow* w = window_of(node);
  if (w == nullptr) return false;
  TextLine* was = g_windows.active_node;
  if (was != nullptr) store_window_state();
  activate_window(node);
  const bool whole = read_all_unread_text(w);
  // The reading changed the window's lines behind the current list, which still has the old ends.
  // Activating again loads the new ones, and this matters most when node was the active window all
  // along.
  activate_window(node);  // its lines as they stand now
  if (was != nullptr && was != node) activate_window(was);
  return whole;
}

int16_t save_as_copy(TextLine* node, const std::string& path) {
  TextWindow* w = window_of(node);
  if (w == nullptr || w->file == nullptr) return 27;
  // Every unread byte comes in first: the buffer is to name the new file from now on.
  if (!read_whole_buffer(node)) return 27;  // could not be read: nothing is renamed
  // The old file may be closed only now that no line depends on it any more.
  close_file_record(w->file);
  w->file->text_path.clear();
  w->file->full_path = path;
  split_path(path, &w->file->folder, &w->file->name);
  // Marks the text as unsaved under its new name, so the mark is there until a save succeeds.
  w->flags |= WINDOW_CHANGED;
  return save_text_file(0, node, 0);
}

void create_first_edit_buffer() {
  // Does nothing while a ring exists, so it can be called again after the last buffer was closed.
  // The key filter is read from g_buffer_entries during the call, so that has to be filled
  // beforehand.
  if (g_buffers.buffer_list != nullptr) return;
  if (open_in_buffer(nullptr, g_buffer_entries.first_buffer_key, draw_window_line,
                     FIRST_BUFFER_FLAGS, 0) != 0)
    return;
  g_buffers.placeholder_buffer = g_buffers.buffer_list;
  g_buffers.arrangement = 0;
  g_buffer_windows.two_shown = 0;
  g_buffer_windows.alternate_buffer = nullptr;
  g_run.back_and_forth = 0;
}

int rename_buffer_file() {
  TextWindow* w = g_windows.active;
  if (w == nullptr || w->file == nullptr) return 0;
  FileRecord* file = w->file;
  // A record may hold only the full path; the form needs folder and name apart, so they are split
  // out of it.
  if (file->name.empty() && !file->full_path.empty())
    split_path(file->full_path, &file->folder, &file->name);
  if (file->name.empty()) {
    show_catalogue_box(MSG_RENAME_NO_NAME);
    return 0;
  }
  const std::string old_path =
      file->full_path.empty() ? path_join(file->folder, file->name) : file->full_path;
  // There must be a file on disk to move; a buffer that was named but not yet saved ends here with
  // a message.
  if (!file_exists(old_path)) {
    show_catalogue_box(MSG_RENAME_NO_FILE);
    return 0;
  }
  store_window_state();
  // The rename form edits a copy of the names in the file's own folder; the buffer's record (and
  // its open file) stays as it is until the move has happened.
  FileRecord& chosen = g_file_name_dialog.record;
  chosen.folder = file->folder;
  chosen.name = file->name;
  chosen.extension = file->extension;
  chosen.full_path = old_path;
  // The folder is fixed only around this one call, so that later uses of the shared form can
  // change it again.
  g_file_name_dialog.fixed_folder = true;
  const int answer = file_name_dialog(MSG_FORM_RENAME_FILE);
  g_file_name_dialog.fixed_folder = false;
  request_full_redraw();
  if (answer != DIALOG_CHOSEN || chosen.name.empty()) return 0;
  // The same file under another spelling leaves nothing to move, so this ends quietly with 0.
  if (canonical_path(chosen.full_path) == canonical_path(old_path)) return 0;
  // Unread text is read under the old name before that name goes away.
  if (!read_whole_buffer(g_windows.active_node)) {
    show_catalogue_box(MSG_RENAME_FAILED);
    return 0;
  }
  // Closed before the move because Windows as a rule refuses to rename a file that is open. This
  // relies on the whole text having been read above.
  close_file_record(file);
  switch (file_move_no_replace(old_path, chosen.full_path)) {
    case MOVE_OK: break;
    case MOVE_TARGET_EXISTS: show_catalogue_box(MSG_RENAME_TARGET_EXISTS); return 0;
    default: show_catalogue_box(MSG_RENAME_FAILED); return 0;
  }
  // The record changes only after the move has succeeded, so the failure returns above keep the
  // old name. WINDOW_CHANGED is left alone: the moved file holds the last saved text, and later
  // edits still need saving.
  file->full_path = chosen.full_path;
  split_path(chosen.full_path, &file->folder, &file->name);
  if (!chosen.extension.empty()) file->extension = chosen.extension;
  set_window_title_from_file(w);
  return 1;
}

// Keys handled here return WINDOW_REDRAW, even after a cancelled dialog, because the box was drawn
// over the page. The find keys are only translated, and the caller acts on the code it gets back.
EventCode buffer_file_command(EventCode code) {
  switch (code) {
    case KEY_CTRL_O:
      open_file_command();
      request_full_redraw();
      return WINDOW_REDRAW;
    case KEY_CTRL_S:
      if (g_windows.active_node == nullptr) return 0;
      store_window_state();
      // Without a path there is nothing to save to, so Ctrl+S takes the same way as Ctrl+F10 and
      // asks for a name.
      if (g_windows.active->file == nullptr || g_windows.active->file->full_path.empty())
        save_as_command();
      else
        save_window_file(g_windows.active_node);
      request_full_redraw();
      return WINDOW_REDRAW;
    case KEY_CTRL_F10:
      save_as_command();
      request_full_redraw();
      return WINDOW_REDRAW;
    case KEY_CTRL_F4:
      close_edit_buffers(0);
      request_full_redraw();
      return WINDOW_REDRAW;
    case KEY_CTRL_P:
      compare_nc_programs(false);
      request_full_redraw();
      return WINDOW_REDRAW;
    case KEY_CTRL_F: return WINDOW_FIND;
    case KEY_CTRL_R: return WINDOW_REPLACE;
    case KEY_F3: return WINDOW_REPEAT_FIND;
    default: return code;
  }
}
