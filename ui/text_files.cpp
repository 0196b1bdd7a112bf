#include "ui/text_files.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/files.h"
#include "store/catalogue.h"
#include "store/file_reader.h"
#include "store/line_fold.h"
#include "store/message_ids.h"
#include "store/record_file.h"
#include "store/store_host.h"
#include "store/text_helpers.h"
#include "store/text_loading.h"
#include "ui/editor_cursor.h"
#include "ui/editor_text.h"
#include "ui/message_box.h"
#include "ui/text_window.h"

namespace {

std::string g_last_save_error;

// Bytes of the unread middle copied from the old file at a time.
constexpr size_t COPY_PIECE = 2500;

// A placeholder's range as it stood before the save changed it.
struct RangeBefore {
  FoldRecord* record;
  int64_t offset;
  int64_t count;
};

bool copy_unread_range(FileRecord* file, const FoldRecord* record, SaveFile* out) {
  if (seek_file_record(file, record->file_offset, SEEK_SET) != 0 || file->stream == nullptr) {
    g_last_save_error = "the unread part of " + file_read_path(*file) + " could not be read";
    return false;
  }
  std::vector<char> piece(COPY_PIECE);
  int64_t left = record->byte_count;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, COPY_PIECE));
    if (std::fread(piece.data(), 1, want, file->stream) != want) {
      g_last_save_error = "the unread part of " + file_read_path(*file) + " could not be read";
      return false;
    }
    if (!save_write(out, piece.data(), want)) return false;
    left -= static_cast<int64_t>(want);
  }
  return true;
}

// Writes the window's text; the unread ranges the save moves are noted in *moved.
bool write_text(TextWindow* w, bool copy, SaveFile* out, std::vector<RangeBefore>* moved) {
  int64_t written = 0;
  std::string bytes;
  for (TextLine* l = w->first_line; l != nullptr; l = l->next) {
    FoldRecord* record = fold_record_of(l);
    if (record != nullptr && record->unread_text != 0) {
      if (!copy_unread_range(w->file, record, out)) return false;
      if (!copy) {
        moved->push_back({record, record->file_offset, record->byte_count});
        record->file_offset = written;
      }
      written += record->byte_count;
      continue;
    }
    TextLine* first = record != nullptr ? record->first_line : l;
    for (TextLine* r = first; r != nullptr; r = r->next) {
      bytes.clear();
      line_to_file_text(r, w->flags, w->file->lf_line_ends, &bytes);
      if (!save_write_text(out, bytes)) return false;
      written += static_cast<int64_t>(bytes.size());
      if (record == nullptr) break;
    }
  }
  return true;
}

constexpr char TEXT_CHANGED_MEANWHILE[] =
    "The file was \vnot saved\x13. Another program changed it while this save was writing;\n"
    "the buffer keeps your changes.";

const char* step_words(SaveResult result) {
  switch (result) {
    case SAVE_CANNOT_CREATE: return "the temporary file could not be made";
    case SAVE_WRITE_FAILED: return "the new contents could not be written";
    case SAVE_CANNOT_REPLACE: return "the old file could not become the backup";
    case SAVE_CANNOT_RENAME: return "the new file could not take the name";
    case SAVE_NOT_A_FILE: return "what has the name is not a file";
    case SAVE_IS_INPUT: return "it is the file being read";
    case SAVE_ANOTHER_USERS: return "another user's link or file has the name";
    case SAVE_NOT_PERMITTED: return "this user may not write the file";
    default: return "";
  }
}

void report_failure(const std::string& path, SaveResult result, const std::string& why) {
  std::string text = path + ":\n" + step_words(result) + " (" + why + ").\n";
  if (last_save_kept_old_file()) {
    get_message(MSG_TEXT_NOT_SAVED);
    text += message_text();
  } else {
    // Another program replaced the file while this save wrote: "unchanged" would not be true.
    text += TEXT_CHANGED_MEANWHILE;
  }
  g_last_save_error = why;
  show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
}

}  // namespace

int32_t read_window_file_lines(TextWindow* w) {
  if (w == nullptr || w->file == nullptr) return -1;
  free_current_list();
  g_lists.cursor_line = nullptr;
  TextLoad load;
  load.file = w->file;
  load.window_flags = w->flags;
  load.wrap_width = w->wrap_width;
  load.allow_partial = true;
  load.detect_line_ends = true;
  const int32_t made = read_text_lines(&load);
  if (made < 0) {
    free_current_list();
    w->first_line = w->current_line = w->last_line = nullptr;
    return -1;
  }
  renumber_lines();
  g_lists.cursor_line = g_lists.current.first;
  if (g_lists.cursor_line != nullptr && (w->flags & WINDOW_TEXT_LIST) != 0)
    g_lists.cursor_line->kind |= LINE_KIND_PARAGRAPH;
  page_out_all_lines(g_lists.cursor_line);
  if (load.placeholder == nullptr) close_file_record(w->file);
  w->first_line = g_lists.current.first;
  w->last_line = g_lists.current.last;
  w->current_line = g_lists.cursor_line;
  w->line_count = 0;
  return made;
}

namespace {

bool is_empty_line(const TextLine* line) {
  return line->text.empty() || line->text == "\n";
}

// The file's lines as a chain of their own, read whole; empty when it could not be read or holds
// no text (nothing, or one empty line).
LineList read_inserted_lines(const std::string& path, const TextWindow* w) {
  FileRecord record;
  init_file_record(&record, path, 0);
  push_list();
  g_lists.current = LineList{};
  TextLoad load;
  load.file = &record;
  load.window_flags = w->flags;
  load.wrap_width = w->wrap_width;
  const int32_t made = read_text_lines(&load);
  LineList read = g_lists.current;
  g_lists.current = LineList{};
  pop_list();
  close_file_record(&record);
  if (made <= 0 || (read.first == read.last && is_empty_line(read.first))) {
    free_list(read.first);
    return LineList{};
  }
  return read;
}

// A line that another now follows ends with a line end, so that the two are not joined when the
// text is saved.
void end_line_before(TextLine* line) {
  if (line == nullptr || line->next == nullptr || ends_with_newline(line)) return;
  set_line_text((line->text + "\n").c_str(), line);
}

}  // namespace

int32_t insert_file_at_cursor(const std::string& path) {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return -1;
  LineList read = read_inserted_lines(path, w);
  if (read.first == nullptr) return -1;
  TextLine* at = g_lists.cursor_line != nullptr ? g_lists.cursor_line : g_lists.current.last;
  const bool buffer_empty = g_lists.current.first == nullptr ||
                            (g_lists.current.first == g_lists.current.last &&
                             g_lists.current.first->text.empty());
  TextLine* first = read.first;
  TextLine* last = read.last;
  // The first line put in takes the cursor's row, or the row below it when it follows the
  // cursor line: the lines above stay where the user saw them.
  int cursor_row = w->cursor_row;
  if (buffer_empty) {
    cursor_row = 0;
    free_current_list();
    g_lists.block_start = g_lists.block_end = nullptr;
    g_lists.current = read;
  } else {
    // After the cursor line, or after the line before it when the cursor is at its start.
    TextLine* anchor = w->text_column == 0 ? at->prev : at;
    if (anchor == at) ++cursor_row;
    const bool begins_buffer = anchor == nullptr;
    const bool ends_buffer = anchor == g_lists.current.last;
    while (read.first != nullptr) {
      TextLine* line = read.first;
      unlink_node(read, line);
      insert_node_after(g_lists.current, anchor, line);
      anchor = line;
    }
    if (begins_buffer && first != last && is_empty_line(first)) {
      TextLine* dropped = first;
      first = first->next;
      delete_line(dropped);
    }
    if (ends_buffer && first != last && is_empty_line(last)) {
      TextLine* before = last->prev;
      delete_line(last);
      last = before;
    }
    end_line_before(first->prev);
    end_line_before(last);
  }
  // In an editor a line after a line end starts a paragraph: the first line put in, and the
  // line after the last.
  if ((w->flags & WINDOW_TEXT_LIST) != 0) {
    first->kind |= LINE_KIND_PARAGRAPH;
    if (last->next != nullptr) last->next->kind |= LINE_KIND_PARAGRAPH;
  }
  const int32_t lines = renumber_lines();
  g_lists.cursor_line = first;
  w->cursor_row = static_cast<int16_t>(std::clamp(cursor_row, 0, std::max(0, static_cast<int>(w->rows) - 1)));
  w->text_column = 0;
  // The caret is drawn where the next key types: at the start of the first line put in.
  screen_column_from_text();
  w->first_line = g_lists.current.first;
  w->last_line = g_lists.current.last;
  w->current_line = first;
  w->line_count = 0;
  w->flags |= WINDOW_CHANGED;
  // A long file is not kept whole in memory: its distant runs fold as after a load.
  page_out_all_lines(first);
  w->first_line = g_lists.current.first;
  w->last_line = g_lists.current.last;
  return lines;
}

namespace {

// The window's text through the shared safe save to `path`. copy: the window's ranges stay as
// they are; else the ranges the save moves are noted in *moved.
SaveResult save_lines(int record_size, TextWindow* w, const std::string& path, bool copy,
                      std::vector<RangeBefore>* moved, std::string* why) {
  if (g_windows.active == w) store_window_state();
  g_last_save_error.clear();
  return save_file_safely(
      path, [&](SaveFile* out) {
        if (record_size > 0)
          return write_record_file(out, w->first_line, static_cast<uint16_t>(record_size));
        return write_text(w, copy, out, moved);
      },
      why);
}

}  // namespace

int16_t save_text_file(int record_size, TextLine* window, int copy) {
  TextWindow* w = window_of(window);
  if (w == nullptr || w->file == nullptr || w->file->full_path.empty()) return 27;
  const std::string path = w->file->full_path;
  std::vector<RangeBefore> moved;
  std::string why;
  const SaveResult result = save_lines(record_size, w, path, copy != 0, &moved, &why);
  if (!save_wrote_file(result)) {
    // The unread ranges still describe the old file.
    for (const RangeBefore& r : moved) {
      r.record->file_offset = r.offset;
      r.record->byte_count = r.count;
    }
    if (!g_last_save_error.empty()) why = g_last_save_error;
    report_failure(path, result, why);
    return 27;
  }
  if (copy == 0) {
    // The new file bears the name now: the buffer is saved, and reads its unread ranges there.
    close_file_record(w->file);
    w->file->text_path.clear();
    w->flags &= ~WINDOW_CHANGED;
    w->flags |= WINDOW_SAVED;
  }
  // Saved, but the old file is not where its backup should be: the user is told where it is.
  if (result != SAVE_OK) {
    const std::string text = cp1252_from_utf8(why, '?') + ".";
    show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
  }
  return 0;
}

bool keep_text_copy(int record_size, TextLine* window, const std::string& path) {
  TextWindow* w = window_of(window);
  if (w == nullptr || w->file == nullptr) {
    g_last_save_error = "the window has no text to keep";
    return false;
  }
  std::vector<RangeBefore> unused;
  std::string why;
  const SaveResult result = save_lines(record_size, w, path, true, &unused, &why);
  if (save_wrote_file(result)) return true;
  if (g_last_save_error.empty()) g_last_save_error = why;
  return false;
}

int16_t save_window_file(TextLine* window) {
  return message_box(12, MSGBOX_CENTRE, 40, "Saving File", MSGBOX_SAVE, window, 0, nullptr, 0,
                     nullptr);
}

const std::string& last_save_error() { return g_last_save_error; }

void clear_last_save_error() { g_last_save_error.clear(); }
