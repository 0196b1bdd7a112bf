#include "pages/kept_work.h"

#include <cstdio>
#include <string>

#include "cam/tools.h"
#include "job/job_file.h"
#include "pages/tool_list_page.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/file_reader.h"
#include "store/line_list.h"
#include "ui/drawing_list.h"
#include "ui/edit_buffers.h"
#include "ui/text_files.h"
#include "ui/text_window.h"

namespace {

struct KeptWork {
  bool done = false;  // keep_work_unasked ran: the work is where it said
};
KeptWork g_kept_work;

// The text of a path as standard error shows it; the program keeps no other record of the end.
void tell(const std::string& what, const std::string& path, const std::string& why) {
  if (why.empty())
    std::fprintf(stderr, "brenvik: ended by a signal; %s was kept in %s\n", what.c_str(),
                 path.c_str());
  else
    std::fprintf(stderr, "brenvik: ended by a signal; %s could not be kept in %s: %s\n",
                 what.c_str(), path.c_str(), why.c_str());
}

std::string last_element(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The autosave's path without its extension: the stem the other kept files share.
std::string autosave_stem(const std::string& autosave) {
  const size_t dot = autosave.rfind('.');
  const size_t slash = autosave.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return autosave;
  return autosave.substr(0, dot);
}

void keep_job(const std::string& autosave) {
  if (g_job_settings.job_changed == 0) return;
  // Written as the autosave writes it: the job's own file and its changed mark stay.
  // The job is the drawing's list, whatever window stood over it when the signal came.
  const uint8_t changed = g_job_settings.job_changed;
  const int result = on_drawing_list([&autosave] { return write_job_to_path(autosave); });
  g_job_settings.job_changed = changed;
  tell("the unsaved job", autosave, result == 0 ? "" : g_job_file.last_save_error);
}

void keep_window(TextLine* node, int record_size, const std::string& what,
                 const std::string& path) {
  const bool kept = keep_text_copy(record_size, node, path);
  tell(what, path, kept ? "" : last_save_error());
}

void keep_buffers(const std::string& autosave) {
  if (g_buffers.buffer_list == nullptr) return;
  // The active buffer's lines are its window's only once stored.
  store_window_state();
  int place = 0;
  for (TextLine* node = list_head_of(g_buffers.buffer_list); node != nullptr; node = node->next) {
    ++place;
    const TextWindow* w = window_of(node);
    if (w == nullptr || !buffer_has_changes_to_save(w)) continue;
    const std::string name = w->file != nullptr ? last_element(w->file->full_path) : "";
    keep_window(node, 0, "editing buffer " + std::to_string(place),
                kept_buffer_path(autosave, place, name));
  }
}

void keep_tool_list(const std::string& autosave) {
  TextLine* node = g_tool_list_page.window;
  const TextWindow* w = window_of(node);
  if (w == nullptr || (w->flags & WINDOW_CHANGED) == 0 || w->file == nullptr) return;
  keep_window(node, static_cast<int>(TOOL_RECORD_SIZE), "the changed tool list",
              autosave_stem(autosave) + "-" + last_element(w->file->full_path));
}

}  // namespace

std::string kept_buffer_path(const std::string& autosave, int place, const std::string& file_name) {
  return autosave_stem(autosave) + "-" + std::to_string(place) + "-" +
         (file_name.empty() ? std::string("unnamed.txt") : file_name);
}

void keep_work_unasked() {
  if (g_kept_work.done) return;
  g_kept_work.done = true;
  const std::string autosave = autosave_path();
  keep_job(autosave);
  keep_buffers(autosave);
  keep_tool_list(autosave);
}

void reset_kept_work() { g_kept_work = KeptWork{}; }
