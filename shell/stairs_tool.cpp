// brenvik-stairs STAIRS.str JOB.job: a test tool. Reads a staircase file as the designer's Open
// does, builds the design, accepts it as the designer's OK does, and writes the result as a job
// in the block's unit on a flat surface, marker items included, so that brenvik-nc makes the NC
// program the designer would. A refused file or a design that is not whole exits with the status
// of its kind (platform/exit_status.h, and --help) and the reason.
#include <cstdio>
#include <string>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/machining_block.h"
#include "cam/tools.h"
#include "geometry/geometry_host.h"
#include "geometry/geometry_settings.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "nc/cam_host.h"
#include "platform/command_words.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/out_of_memory.h"
#include "platform/run_output.h"
#include "print/stairs_accept.h"
#include "print/stairs_build.h"
#include "print/stairs_params.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/record_file.h"
#include "store/line_list.h"
#include "store/text_helpers.h"

namespace {

constexpr ToolUsage USAGE = {
    "brenvik-stairs",
    "usage: brenvik-stairs [--] STAIRS.str JOB.job\n"
    "Builds a saved staircase design into a job, as the designer's OK places it.\n"
    "JOB.job may be - for standard output; a pipe or a device is written in place, a job that\n"
    "is there is kept as its .BAK, the design is never written over. -- ends the options, so\n"
    "that the names after it may begin with '-'.\n"};

// A staircase file is one small block; anything much larger is not one.
constexpr int64_t STAIRS_FILE_MOST_BYTES = 1024 * 1024;

// Messages carry the screen's colour codes; a terminal shows the plain text.
void print_message(const char* text) { print_terminal_message("brenvik-stairs: ", text); }

// False, saying why, when the tool list is there but cannot be read: the markers would take a
// stand-in tool's data.
bool set_up_job(bool metric) {
  set_factory_job_settings(&g_job_settings, metric);
  g_job_settings.surface_code = JOB_SURFACE_FLAT;
  g_job_settings.surface_flag = 1;
  // The joins of the placing take ends this close as touching: the first-run gap of the unit.
  g_preferences.gap_tolerance = metric ? 0.005f : 0.0002f;
  reset_layers();
  geometry_settings_from_job(g_job_settings);
  // New items (the markers) take the machining defaults of the unit, as after start-up: the
  // first tool of the program's tool list of that unit, with its data.
  if (load_tool_list(program_folder(), metric) == TOOL_LIST_UNREADABLE) {
    std::fprintf(stderr, "brenvik-stairs: the tool list %s; nothing was made\n",
                 g_record_file.last_reason.c_str());
    return false;
  }
  make_cam_defaults_of_units(g_job_settings.units);
  g_geometry_host.copy_item_cam = copy_item_cam;
  g_geometry_host.apply_new_item_defaults = apply_new_item_defaults;
  return true;
}

int run_stairs_tool(int argc, char** argv) {
  std::vector<std::string> names;
  const int answered = read_command_line(argc, argv, USAGE, &names);
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  if (names.size() != 2) return refuse_command_line(USAGE, "");
  const std::string& design = names[0];
  const std::string& job = names[1];
  name_run_output(job);
  const std::string job_path = job == "-" ? "/dev/stdout" : job;
  std::FILE* report = run_report_stream();
  g_stairs.show_message = print_message;
  reset_cam_host();
  g_cam_host.show_message = print_message;
  RunInput input;
  std::string problem;
  if (take_run_input(design, {STAIRS_FILE_MOST_BYTES}, "", &input, &problem) != INPUT_OK) {
    std::fprintf(stderr, "brenvik-stairs: %s\n", problem.c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  // Refused before the work: the save at the end would refuse it too.
  const SaveResult allowed = check_save_target(job_path, &problem);
  if (allowed != SAVE_OK) return tell_output_saved("brenvik-stairs", job, allowed, problem);
  const int kind_word = stairs_load_file(input.read_path);
  if (kind_word < 0) {
    std::fprintf(stderr, "brenvik-stairs: %s\n",
                 reader_refusal_words(design + " is not a staircase file that can be read").c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  if (!set_up_job((kind_word & STAIRS_METRIC) != 0)) return EXIT_STATUS_UNREADABLE;
  stairs_build_drawing();
  if (!g_stairs.complete) {
    std::fprintf(stderr, "brenvik-stairs: the design is not whole: %s\n",
                 g_stairs.incomplete_reason != nullptr ? g_stairs.incomplete_reason : "");
    return EXIT_STATUS_NOTHING_MADE;
  }
  if (accept_stairs_design() != 0) {
    std::fprintf(stderr, "brenvik-stairs: the design could not be placed on the table\n");
    return EXIT_STATUS_NOTHING_MADE;
  }
  write_job_to_path(job_path);
  const SaveResult saved = last_save_result();
  if (!save_wrote_file(saved))
    return tell_output_saved("brenvik-stairs", job, saved, g_job_file.last_save_error);
  std::fprintf(report, "%d items placed into %s, %d steps shifted\n", count_current_lines(),
               job.c_str(), g_stairs.shift_count);
  return tell_output_saved("brenvik-stairs", job, saved, g_job_file.last_save_error);
}

}  // namespace

int main(int argc, char** argv) {
  return run_program_main("brenvik-stairs", run_stairs_tool, argc, argv);
}
