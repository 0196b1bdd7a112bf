// brenvik-import [--cut-type N] [--join] [--inch] [--type T] DRAWING OUT.job: imports a
// drawing into a new job (millimetres unless --inch) with the factory machining defaults, as
// the File menu's import does, and saves the job. The exit status says what kind of failure
// ended the run (platform/exit_status.h, and --help), with the reason on standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/tools.h"
#include "geometry/layers.h"
#include "import/dxf_pairs.h"
#include "import/import_drawing.h"
#include "import/note_nouns.h"
#include "job/job_file.h"
#include "job/job_host.h"
#include "nc/back_plot.h"
#include "nc/cam_host.h"
#include "platform/out_of_memory.h"
#include "platform/run_output.h"
#include "records/job_settings.h"
#include "platform/command_words.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/run_signals.h"
#include "store/record_file.h"
#include "store/text_helpers.h"

namespace {

// Messages carry the screen's colour codes; a terminal shows the plain text.
void print_message(const char* text) { print_terminal_message("", text); }

constexpr ToolUsage USAGE = {
    "brenvik-import",
    "usage: brenvik-import [--cut-type N] [--join] [--inch] [--type T] [--] DRAWING OUT.job\n"
    "OUT.job may be - for standard output; a pipe or a device is written in place, a file that\n"
    "is there is kept as its .BAK, the drawing is never written over. -- ends the options, so\n"
    "that the names after it may begin with '-'. The temporary files go into TMP, TEMP or\n"
    "TMPDIR (the first that is set), else /tmp. A job drawn otherwise than the drawing runs (cuts\n"
    "under cutter compensation, coordinates kept coarser than the tolerance) ends with status 5,\n"
    "as one without some of the drawing does: the note lists each.\n"};

// A stream that begins as an NC program is bound as NC programs are, far below a DXF file.
int64_t drawing_stream_most_bytes(const std::string& head, const char** what) {
  if ((drawing_type_of_head(head) & IMPORT_NC) == 0) return 0;
  *what = "NC program";
  return NC_PROGRAM_MOST_BYTES;
}

// The largest drawing the readers take; every kind they read (DXF, plotter files, NC programs,
// texts) is text, so a stream holding a NUL byte is refused as soon as it comes.
constexpr InputKind DRAWING_INPUT = {DXF_MAX_FILE_BYTES, head_is_text, "a drawing", false,
                                     drawing_stream_most_bytes, 1};

struct Arguments {
  ImportOptions options;
  bool inch = false;
  int type = -1;
  std::string drawing, job;
};

// Reads the command line into *a: COMMAND_LINE_TO_RUN, or the exit status of the help or the
// refusal it printed.
int read_arguments(int argc, char** argv, Arguments* a) {
  std::vector<std::string> names;
  const int answered = read_command_line(argc, argv, USAGE, &names, [&](CommandWords& words) {
    const std::string& flag = words.word();
    std::string value;
    int number = 0;
    if (flag == "--join") {
      a->options.join = 1;
    } else if (flag == "--inch") {
      a->inch = true;
    } else if (flag == "--cut-type") {
      if (!words.take_value(&value) || !read_option_number(value, 0, 6, &number))
        return refuse_command_line(USAGE, "--cut-type takes 0 to 6");
      a->options.cut_type = static_cast<uint8_t>(number);
    } else if (flag == "--type") {
      if (!words.take_value(&value) || !read_option_number(value, 0, 3, &number))
        return refuse_command_line(USAGE, "--type takes 0 to 3");
      a->type = number;
    } else {
      return OPTION_REFUSED;
    }
    return OPTION_TAKEN;
  });
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  if (names.size() != 2) return refuse_command_line(USAGE, "");
  a->drawing = names[0];
  a->job = names[1];
  return COMMAND_LINE_TO_RUN;
}

// False, saying why, when the tool list is there but cannot be read: the items would take a
// stand-in tool's data.
bool new_job(bool metric) {
  set_factory_job_settings(&g_job_settings, metric);
  reset_layers();
  // The defaults' tool is the first of the program's tool list of the job's units, with its
  // data, as new items of the window get it: a number alone would stand for another tool.
  if (load_tool_list(program_folder(), metric) == TOOL_LIST_UNREADABLE) {
    std::fprintf(stderr, "brenvik-import: the tool list %s; nothing was imported\n",
                 g_record_file.last_reason.c_str());
    return false;
  }
  make_cam_defaults_of_units(g_job_settings.units);
  return true;
}

// The import itself, its temporary files in the run's folder `scratch`; the exit status.
int import_into_job(Arguments& a, const std::string& scratch, const std::string& job_path,
                    std::FILE* report) {
  RunInput drawing;
  std::string problem;
  if (take_run_input(a.drawing, DRAWING_INPUT, scratch, &drawing, &problem) != INPUT_OK) {
    std::fprintf(stderr, "brenvik-import: %s\n", problem.c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  // Refused before the work: the save at the end would refuse it too.
  const SaveResult allowed = check_save_target(job_path, &problem);
  if (allowed != SAVE_OK) return tell_output_saved("brenvik-import", a.job, allowed, problem);
  reset_job_host();
  g_job_host.show_message = print_message;
  reset_cam_host();
  g_cam_host.show_message = print_message;
  if (!new_job(!a.inch)) return EXIT_STATUS_UNREADABLE;
  a.options.file_type = static_cast<uint8_t>(a.type >= 0 ? a.type : form_type_of_path(a.drawing));
  a.options.join_tolerance = a.inch ? 0.0002f : 0.005f;
  const int imported = import_drawing(IMPORT_MODE_FORM, &a.options, drawing.read_path);
  if (imported != 1) {
    std::fprintf(stderr, "brenvik-import: %s\n",
                 reader_refusal_words("nothing was imported from " + a.drawing).c_str());
    // A drawing cut short while it was read held nothing because of that; one that could not
    // be opened was not read; a temporary file that could not be written is the output's
    // failure, as any other save's.
    if (!changed_run_input_words().empty() || g_import.failure == IMPORT_FAILURE_UNREADABLE)
      return EXIT_STATUS_UNREADABLE;
    return g_import.failure == IMPORT_FAILURE_WORK_FILE ? EXIT_STATUS_NOT_WRITTEN
                                                        : EXIT_STATUS_NOTHING_MADE;
  }
  g_job_file.full_path = a.job;
  write_job_to_path(job_path);
  const SaveResult saved = last_save_result();
  if (!save_wrote_file(saved))
    return tell_output_saved("brenvik-import", a.job, saved, g_job_file.last_save_error);
  int items = 0;
  for (const TextLine* item = g_lists.current.first; item != nullptr; item = item->next) ++items;
  std::fprintf(report, "%s imported into %s\n", count_with_noun(items, NOTE_ITEM).c_str(), a.job.c_str());
  const int status = tell_output_saved("brenvik-import", a.job, saved, g_job_file.last_save_error);
  // The note above listed what of the drawing was left out; an old job kept under another name
  // than its backup's is the more urgent news.
  return status == EXIT_STATUS_DONE && g_import.left_out ? EXIT_STATUS_PARTIAL : status;
}

int run_import_tool(int argc, char** argv) {
  Arguments a;
  const int answered = read_arguments(argc, argv, &a);
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  name_run_output(a.job);
  const std::string job_path = a.job == "-" ? "/dev/stdout" : a.job;
  std::FILE* report = run_report_stream();
  // The working files go to the run's private folder, removed when the run ends however it
  // ends short of a kill.
  errno = 0;
  if (!remove_run_folder_on_signals()) {
    const int why = errno;
    const bool made = !run_folder().empty();
    std::fprintf(stderr, "brenvik-import: no folder for the temporary files in %s: %s\n",
                 temp_folder().c_str(), made ? "its path is too long" : std::strerror(why));
    return EXIT_STATUS_NOT_WRITTEN;
  }
  const int status = import_into_job(a, run_folder(), job_path, report);
  remove_run_folder();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return run_program_main("brenvik-import", run_import_tool, argc, argv);
}
