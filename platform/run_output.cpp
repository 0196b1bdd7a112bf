/*
 * Keeps one process-wide record of the run's output and turns a save's result into messages and an
 * exit status. Naming the output settles the record, which the report stream and the closing
 * notice read later. Details of a save come from what the latest one left behind, so they must be
 * read before another save clears them.
 */
#include "platform/run_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/exit_status.h"

namespace {

struct RunOutput {
  std::string path;  // the output the run names, as given; "" when none was named
  bool to_standard_output = false;  // the output is the run's standard output
};
RunOutput g_run_output;

}  // namespace

bool output_is_standard_output(const std::string& path) {
  if (path == "-") return true;
  if (path.empty()) return false;
  // Judged by what the name leads to, not by how it is spelt.
  struct stat out {}, standard {};
  // A name where nothing stands yet fails stat and so counts as an ordinary output.
  if (::fstat(STDOUT_FILENO, &standard) != 0 || ::stat(path.c_str(), &out) != 0) return false;
  // Inode numbers are unique only within one device, so both must match.
  return out.st_dev == standard.st_dev && out.st_ino == standard.st_ino &&
         (out.st_mode & S_IFMT) == (standard.st_mode & S_IFMT);
}

std::FILE* run_report_stream() { return g_run_output.to_standard_output ? stderr : stdout; }

void name_run_output(const std::string& path) {
  g_run_output.to_standard_output = output_is_standard_output(path);
  // The empty path makes tell_output_left return without a word.
  g_run_output.path = g_run_output.to_standard_output ? "" : path;
}

void tell_output_left(const char* program, int status) {
  const std::string& path = g_run_output.path;
  if (path.empty() || exit_status_wrote_output(status)) return;
  struct stat about {};
  // A pipe, a device or a folder holds no older output to be taken for this run's.
  if (stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode)) return;
  std::fprintf(stderr, "%s: %s was left as it was: it is not the output of this run\n", program,
               path.c_str());
}

int save_exit_status(SaveResult result) {
  switch (result) {
    // A written file whose old owner or group could not be kept, for one, ends as partial.
    case SAVE_OK: return last_save_lost().empty() ? EXIT_STATUS_DONE : EXIT_STATUS_PARTIAL;
    case SAVE_OLD_KEPT_ELSEWHERE: return EXIT_STATUS_OLD_KEPT_ELSEWHERE;
    case SAVE_ANOTHER_USERS:
    case SAVE_NOT_PERMITTED: return EXIT_STATUS_REFUSED;
    case SAVE_INPUT_CHANGED: return EXIT_STATUS_UNREADABLE;
    // Failed writes and renames land here, and so does SAVE_IS_INPUT.
    default: return EXIT_STATUS_NOT_WRITTEN;
  }
}

int tell_output_saved(const char* program, const std::string& out, SaveResult result,
                      const std::string& words) {
  if (result == SAVE_OK) {
    // Empty when the save replaced no file, or wrote to a pipe or device in place.
    const std::string backup = last_save_backup();
    if (!backup.empty())
      std::fprintf(run_report_stream(), "the old %s was kept as %s\n", out.c_str(), backup.c_str());
  } else if (save_wrote_file(result)) {
    // These words already name the file and where the old one is kept.
    std::fprintf(stderr, "%s: %s\n", program, words.c_str());
  } else {
    std::fprintf(stderr, "%s: %s was not written: %s\n", program, out.c_str(), words.c_str());
  }
  return save_exit_status(result);
}

std::string reader_refusal_words(const std::string& words) {
  const std::string changed = changed_run_input_words();
  return changed.empty() ? words : changed;
}

void reset_run_output() { g_run_output = RunOutput{}; }
