#include "platform/run_output.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/exit_status.h"

namespace {

struct RunOutput {
  std::string path;  // the output the run names, as given; "" when none was named
};
RunOutput g_run_output;

// The statuses after which the run wrote nothing to its output.
bool wrote_nothing(int status) {
  return status == EXIT_STATUS_NOTHING_MADE || status == EXIT_STATUS_UNREADABLE ||
         status == EXIT_STATUS_NOT_WRITTEN;
}

}  // namespace

void name_run_output(const std::string& path) { g_run_output.path = path == "-" ? "" : path; }

void tell_output_left(const char* program, int status) {
  const std::string& path = g_run_output.path;
  if (path.empty() || !wrote_nothing(status)) return;
  struct stat about {};
  // A pipe, a device or a folder holds no older output to be taken for this run's.
  if (stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode)) return;
  std::fprintf(stderr, "%s: %s was left as it was: it is not the output of this run\n", program,
               path.c_str());
}

void reset_run_output() { g_run_output = RunOutput{}; }
