/*
 * Reads a text file into the lines of a print document by way of the store's line lists. The path
 * is checked first, so a refused file touches neither the lists nor the document. An accepted file
 * is read, wrapped, into a pushed list, its visible lines are copied out, and the list is freed
 * and popped.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "print/text_print.h"
#include "store/file_reader.h"
#include "store/line_fold.h"
#include "store/line_list.h"
#include "store/text_loading.h"

namespace {

// Why the file cannot be printed before a byte is read; "" when it can be read.
std::string text_file_problem(const std::string& path) {
  if (!path_exists(path)) return "no such file: " + path;
  if (!file_exists(path)) return path + " is not a file (a folder, a pipe or a device)";
  const int64_t bytes = file_size(path);
  if (bytes > TEXT_PRINT_MOST_BYTES)
    return path + " is too large to print: " + std::to_string(bytes) + " bytes, at most " +
           std::to_string(TEXT_PRINT_MOST_BYTES);
  // A trial open: it turns a file that exists but cannot be opened into a message with the
  // system's reason.
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return "cannot read " + path + ": " + std::strerror(errno);
  std::fclose(file);
  return "";
}

}  // namespace

bool load_text_document(const std::string& path, int wrap_width, TextPrintDocument* document,
                        std::string* error) {
  *error = text_file_problem(path);
  if (!error->empty()) return false;
  FileRecord file;
  init_file_record(&file, path, FILE_BUFFER_EDITOR);
  // Matched by the free and the pop below whether reading succeeds or not; a return added in
  // between would leave the list stack one deeper.
  push_list();
  clear_current_list();
  TextLoad load;
  load.file = &file;
  load.wrap_width = static_cast<int16_t>(wrap_width);
  load.detect_line_ends = true;
  const int32_t made = read_text_lines(&load);
  close_file_record(&file);
  document->path = path;
  document->lines.clear();
  if (made >= 0) collect_current_lines(document);
  free_current_list();
  pop_list();
  if (made < 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno ? errno : ENOMEM);
    return false;
  }
  return true;
}

void collect_current_lines(TextPrintDocument* document) {
  document->lines.clear();
  for (TextLine* line = g_lists.current.first; line != nullptr; line = next_visible_line(line)) {
    // The first line counts as a start even without the paragraph mark, so no-wrap printing cannot
    // drop it.
    document->lines.push_back({line->text, (line->kind & LINE_KIND_PARAGRAPH) != 0 ||
                                               line == g_lists.current.first});
  }
}
