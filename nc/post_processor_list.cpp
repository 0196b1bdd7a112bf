// The program's list of post-processor definitions: read at start-up, written back when it
// changed, with the user told when a save fails.
#include <string>

#include "nc/cam_host.h"
#include "nc/post_processor.h"

PostProcessorState g_post_processors;

// Returns 0 when the file was written and 27 when it was not. The limits on names and code lines
// are checked before save_file_safely is called, so a definition that does not fit them never
// reaches the file.
int save_post_processor_file(const std::string& path, const TextLine* first) {
  std::string why;
  if (!post_processors_writable(first, &why)) {
    why += "\nThe NC formats were not saved.";
    host_show_message(why.c_str());
    return 27;
  }
  const SaveResult result = save_file_safely(
      path, [&](SaveFile* file) { return write_post_processor_file(file, first); }, &why);
  // A result can count as written without being SAVE_OK: the user sees the message, but the caller
  // still gets 0.
  if (save_wrote_file(result)) {
    if (result != SAVE_OK) host_show_message(why.c_str());
    return 0;
  }
  const std::string text = "The NC formats were not saved to " + path + ":\n" + why;
  host_show_message(text.c_str());
  return 27;
}

// ---- The program's list -----------------------------------------------------------------------

const char* post_processor_file_name(bool metric_set) {
  return metric_set ? PP_FILE_METRIC_NAME : PP_FILE_NAME;
}

PostReadResult read_post_processors(const std::string& folder, bool metric_set) {
  const char* name = post_processor_file_name(metric_set);
  std::string path = find_file_ignoring_case(folder, name);
  if (path.empty()) path = path_join(folder, name);
  g_post_processors.file_path = path;
  g_post_processors.changed = false;
  const PostReadResult result =
      read_post_processor_file(path, &g_post_processors.list, &g_post_processors.read_failure);
  g_post_processors.read_in_part = result == PP_READ_DAMAGED;
  // A read that yields no definition leaves the list as it was, so the default is built only when
  // there was none before. It does not set changed, so by itself it causes no save.
  if (g_post_processors.list.first == nullptr) {
    push_list();
    clear_current_list();
    default_post_processor(PP_DEFAULT_NAME, 1);
    g_post_processors.list = g_lists.current;
    clear_current_list();
    pop_list();
  }
  return result;
}

int write_post_processors() {
  if (!g_post_processors.changed) return 0;
  const int result = save_post_processor_file(g_post_processors.file_path,
                                              g_post_processors.list.first);
  // After a failed save changed stays set, so the next call tries again.
  if (result == 0) {
    g_post_processors.changed = false;
  }
  return result;
}

// With changed cleared, a later write_post_processors does not save the emptied list over the
// file.
void free_post_processors() {
  free_post_processor_list(&g_post_processors.list);
  g_post_processors.changed = false;
}

TextLine* find_post_processor(int16_t number) {
  for (TextLine* entry = g_post_processors.list.first; entry != nullptr; entry = entry->next)
    if (entry->id == number) return entry;
  // When no entry has the number the first one stands in, so null comes back only for an empty
  // list.
  return g_post_processors.list.first;
}
