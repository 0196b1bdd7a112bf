// brenvik-nc JOB.job OUT.nc: makes the NC program of a saved job with the job's own post
// processor, as the NC program page does, and writes it (G & M codes or engraver commands, on
// any work surface). brenvik-nc --dxf JOB.job OUT.dxf: exports the job's tool path as DXF, as
// the File menu's export does after its form, with the job's own output options and tolerance.
// brenvik-nc --proof JOB.job PROGRAM OUT.v3d: back-plots an NC program as the NC program page
// does with the job open (its units, its post processor's output kind and arc-centre mode, its
// work surface) and writes the proof records to OUT.v3d; nothing is written when nothing moved.
// The tools the items name are looked up in the program folder's tool list; items that were
// not machined (a tool not in the list among them) are printed. OUT may be "-" (standard
// output), a pipe or a device, which are written in place; a file that is there becomes its
// .BAK. The exit status says what kind of failure ended the run (platform/exit_status.h), as
// --help tells.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/dxf_export.h"
#include "cam/make_nc.h"
#include "cam/tools.h"
#include "job/job_file.h"
#include "nc/cam_host.h"
#include "platform/command_words.h"
#include "platform/exit_status.h"
#include "nc/code_section_expand.h"
#include "nc/back_plot.h"
#include "nc/dxf_path.h"
#include "nc/nc_program_text.h"
#include "nc/proof_file.h"
#include "nc/post_processor.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/out_of_memory.h"
#include "platform/run_output.h"
#include "records/job_settings.h"
#include "store/record_file.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "store/text_helpers.h"
#include "text/stroke_fonts.h"
#include "text/text_host.h"

namespace {

constexpr int EXIT_NOTHING_MADE = EXIT_STATUS_NOTHING_MADE;  // no program, nothing moved
constexpr int EXIT_UNREADABLE = EXIT_STATUS_UNREADABLE;
// The program (or DXF file) of the other items was written; the items left out are listed,
// and a program's first lines say how many are missing.
constexpr int EXIT_PARTIAL = EXIT_STATUS_PARTIAL;

constexpr ToolUsage USAGE = {
    "brenvik-nc",
    "usage: brenvik-nc [--] JOB.job OUT.nc\n"
    "       brenvik-nc --dxf [--] JOB.job OUT.dxf   (the job's tool path, as DXF)\n"
    "       brenvik-nc --proof [--] JOB.job PROGRAM OUT.v3d\n"
    "OUT may be - for standard output; a pipe or a device is written in place, a file that is\n"
    "there is kept as its .BAK, an input is never written over. -- ends the options, so that\n"
    "the names after it may begin with '-'.\n"
    "An item set for machining that cannot be cut is left out and listed with its reason; the\n"
    "program of the other items is written and begins with a comment in parentheses saying how\n"
    "many items it lacks (engraver commands have no comments), and the exit status is 5.\n"};

// An NC program larger than NC_PROGRAM_MOST_BYTES is refused before it fills the memory. Each
// line costs a list node besides its bytes, so the lines are counted too.
constexpr int32_t NC_PROGRAM_MOST_LINES = 1000000;
// The editor's longest line; a longer one is not NC code.
constexpr size_t NC_LINE_MOST_BYTES = 64 * 1024;

// "1 item", "2 items": the drawing's items, each pocket, contour, line, drill point or text once
// and each island its pockets were cut around, as the user counts them on the Drawing page.
std::string count_of_items(int32_t count) {
  return std::to_string(count) + (count == 1 ? " item" : " items");
}

// What the run has told the terminal, so that a closing line never says it twice.
std::vector<std::string> g_told;

// Messages carry the screen's colour codes; a terminal shows the plain text. The list of items
// left out is printed by the tool itself, one line each, once.
void print_message(const char* text) {
  if (std::strncmp(text, MAKE_NC_LEFT_OUT_HEAD, std::strlen(MAKE_NC_LEFT_OUT_HEAD)) == 0) return;
  try {
    g_told.emplace_back(text);
  } catch (const std::bad_alloc&) {
    // Unrecorded, it may be said once more at the end; it is never lost.
  }
  print_terminal_message("", text);
}

bool told(const std::string& text) {
  return std::find(g_told.begin(), g_told.end(), text) != g_told.end();
}

// Why nothing was made, unless the run has said it already.
void print_nothing_made(const char* what, const std::string& failure) {
  if (failure.empty() || told(failure))
    std::fprintf(stderr, "brenvik-nc: %s\n", what);
  else
    std::fprintf(stderr, "brenvik-nc: %s: %s\n", what, terminal_text(failure.c_str()).c_str());
}

std::string catalogue_text(int number) {
  std::string text;
  if (find_message(number) == 0) return "message " + std::to_string(number);
  clear_message_text();
  while (read_message_line(1) > 0) {
  }
  return message_text();
}

void print_catalogue_message(int number) { print_message(catalogue_text(number).c_str()); }

// Nobody is there to answer: every question is answered with Esc.
int refuse_choice(int number) {
  const std::string text = catalogue_text(number);
  const size_t first_line_end = text.find('\n');
  print_message(first_line_end == std::string::npos ? text.c_str()
                                                    : text.substr(first_line_end + 1).c_str());
  return -1;
}

// The file set of the tool list loaded: 1 metric, 0 inch, -1 none yet.
int g_tool_list_set = -1;
// Why the tool list of that set, which is there, could not be read ("" when it was, or is not
// there): the run then knows no tool's data and makes nothing.
std::string g_tool_list_unread;

// The tools the job's blocks name are looked up in the program folder's tool list of the job's
// units, as the program itself does. Reading an old job already asks for it (its items take
// their listed tools) before the job's units are known here, so it is loaded once for each set.
void match_tool_list_to_job() {
  const int wanted = g_job_settings.units == JOB_UNITS_MILLIMETRE ? 1 : 0;
  if (g_tool_list_set == wanted) return;
  g_tool_list_set = wanted;
  const bool unread = load_tool_list(program_folder(), wanted == 1) == TOOL_LIST_UNREADABLE;
  g_tool_list_unread = unread ? g_record_file.last_reason : "";
}

void install_terminal_host() {
  reset_cam_host();
  g_cam_host.show_message = print_message;
  g_cam_host.show_catalogue_message = print_catalogue_message;
  g_cam_host.ask_catalogue_choice = refuse_choice;
  g_cam_host.match_tool_list_units = match_tool_list_to_job;
  g_cam_host.keeps_tool_path = false;
  g_cam_host.keeps_program_lines = false;
  reset_text_host();
  g_text_host.show_message = print_message;
}

// Writes an output through the writer as every file is saved; "-" is standard output. The exit
// status of the save, told as every tool tells it.
int write_output(const std::string& path, const std::function<bool(SaveFile*)>& writer) {
  std::string error;
  const SaveResult result = save_file_safely(path == "-" ? "/dev/stdout" : path, writer, &error);
  return tell_output_saved("brenvik-nc", path, result, error);
}

int write_program(const std::string& path) {
  return write_output(path, [](SaveFile* file) {
    return visit_program_text(g_nc_program_text, [file](std::string_view bytes) {
      return save_write(file, bytes.data(), bytes.size());
    });
  });
}

std::string too_large(const std::string& path) {
  return path + " is larger than " + std::to_string(NC_PROGRAM_MOST_BYTES) +
         " bytes: no NC program is";
}

// Reads the program's lines, refusing past NC_PROGRAM_MOST_BYTES in all or NC_LINE_MOST_BYTES
// in a line, so that endless input ends at once. "" when read, else why not.
std::string read_bounded_lines(std::FILE* in, const std::string& path) {
  std::string text;
  int32_t row = 0;
  int64_t total = 0;
  char block[65536];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, in);
    if (got == 0) break;
    total += static_cast<int64_t>(got);
    if (total > NC_PROGRAM_MOST_BYTES) return too_large(path);
    for (size_t i = 0; i < got; ++i) {
      if (block[i] != '\n') {
        text += block[i];
        if (text.size() > NC_LINE_MOST_BYTES)
          return "line " + std::to_string(row + 1) + " of " + path + " is longer than " +
                 std::to_string(NC_LINE_MOST_BYTES) + " bytes: it is not an NC program";
        continue;
      }
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (row >= NC_PROGRAM_MOST_LINES)
        return path + " has more than " + std::to_string(NC_PROGRAM_MOST_LINES) +
               " lines: no NC program is that long";
      TextLine* line = append_line(text.c_str());
      if (line == nullptr) return "line " + std::to_string(row + 1) + " of " + path + " is too long";
      set_line_key(line, ++row);
      text.clear();
    }
  }
  if (std::ferror(in)) return "cannot read " + path + ": " + std::strerror(errno);
  if (!text.empty()) {
    if (text.back() == '\r') text.pop_back();
    TextLine* line = append_line(text.c_str());
    if (line == nullptr) return "line " + std::to_string(row + 1) + " of " + path + " is too long";
    set_line_key(line, ++row);
  }
  return "";
}

// The program's lines into the current list, numbered from 1 as the editor numbers them.
bool read_program_lines(const std::string& path, LineList* out) {
  RunInput input;
  std::string why;
  if (take_run_input(path, {NC_PROGRAM_MOST_BYTES}, "", &input, &why) != INPUT_OK) {
    // The bound in words a user of NC programs reads.
    if (why.find(" is larger than ") != std::string::npos) why = too_large(path);
  } else if (std::FILE* in = std::fopen(input.read_path.c_str(), "rbe")) {
    push_list();
    g_lists.current = LineList{};
    why = read_bounded_lines(in, path);
    std::fclose(in);
    *out = g_lists.current;
    pop_list();
  } else {
    why = "cannot read " + path + ": " + std::strerror(errno);
  }
  if (why.empty()) return true;
  std::fprintf(stderr, "brenvik-nc: %s\n", reader_refusal_words(why).c_str());
  return false;
}

int run_proof(const std::string& program_path, const std::string& out_path) {
  LineList program;
  if (!read_program_lines(program_path, &program)) {
    free_list(program.first);
    return EXIT_UNREADABLE;
  }
  const PostProcessorDef* def = post_processor_def(g_job_settings.post_processor);
  const uint32_t options =
      def != nullptr && def->arc_centre_mode == PP_ARC_CENTRES_ABSOLUTE ? PROOF_ABSOLUTE_ARC_CENTRES : 0;
  const int result = nc_to_proof_file(program.first, options);
  free_list(program.first);
  if (result == 0) {
    std::fprintf(stderr, "brenvik-nc: nothing in %s moves the tool: no proof written\n",
                 program_path.c_str());
    return EXIT_NOTHING_MADE;
  }
  if (result < 0) {
    // The proof's work file could not be made or written (the reason and the file were told):
    // the output is what was not written.
    if (!g_proof.open_failure.empty() || g_proof.write_failed) {
      std::fprintf(stderr, "brenvik-nc: %s was not written: the proof could not be made\n",
                   out_path.c_str());
      return EXIT_STATUS_NOT_WRITTEN;
    }
    return EXIT_NOTHING_MADE;
  }
  // The proof is made in the program folder's work file; the user's file gets a copy of it.
  const std::string proof = proof_file_path();
  const int saved = write_output(out_path, [&proof](SaveFile* file) {
    std::FILE* in = std::fopen(proof.c_str(), "rbe");
    if (in == nullptr) return false;
    char block[65536];
    size_t got = 0;
    bool good = true;
    while (good && (got = std::fread(block, 1, sizeof block, in)) > 0)
      good = save_write(file, block, got);
    good = good && !std::ferror(in);
    std::fclose(in);
    return good;
  });
  proof_delete_file();
  if (!exit_status_wrote_output(saved)) return saved;
  std::fprintf(run_report_stream(), "proof of %s written into %s\n",
               program_path.c_str(), out_path.c_str());
  return saved;
}

int run_nc_tool(int argc, char** argv) {
  std::string mode;
  std::vector<std::string> names;
  // The mode, once, before the names.
  const int answered = read_command_line(argc, argv, USAGE, &names, [&](CommandWords& words) {
    const std::string& word = words.word();
    if ((word != "--dxf" && word != "--proof") || !mode.empty() || !names.empty())
      return OPTION_REFUSED;
    mode = word;
    return OPTION_TAKEN;
  });
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  const bool dxf = mode == "--dxf";
  const bool proof = mode == "--proof";
  if (names.size() != (proof ? 3u : 2u)) return refuse_command_line(USAGE, "");
  const std::string job_path = names[0];
  const std::string out_path = names.back();
  name_run_output(out_path);
  // A program written to standard output, by any name, shares it with nothing else.
  std::FILE* report = run_report_stream();
  install_terminal_host();
  // The stroke fonts of the program folder, compiled when their sources are newer; a font that
  // cannot be used is named here, before any text is drawn in font 0 instead.
  register_folder_fonts(program_folder());
  report_font_problems();
  RunInput job;
  std::string job_problem;
  if (take_run_input(job_path, JOB_INPUT, "", &job, &job_problem) != INPUT_OK) {
    std::fprintf(stderr, "brenvik-nc: %s\n", job_problem.c_str());
    return EXIT_UNREADABLE;
  }
  if (read_job_file(job.read_path, nullptr) != 0) {
    if (g_job_file.last_read_error == JOB_READ_NO_MEMORY) {
      write_out_of_memory_report("brenvik-nc");
      return EXIT_STATUS_OUT_OF_MEMORY;
    }
    char refusal[256];
    std::snprintf(refusal, sizeof refusal, " is not a job file that can be read (error %d at byte %zu)",
                  g_job_file.last_read_error, g_job_file.last_read_offset);
    const std::string detail = g_job_file.last_read_detail.empty()
                                   ? ""
                                   : ": " + with_input_names(g_job_file.last_read_detail);
    std::fprintf(stderr, "brenvik-nc: %s\n",
                 reader_refusal_words(job_path + refusal + detail).c_str());
    return EXIT_UNREADABLE;
  }
  const bool metric = g_job_settings.units == JOB_UNITS_MILLIMETRE;
  g_catalogue.file_name = metric ? CATALOGUE_METRIC_FILE_NAME : CATALOGUE_FILE_NAME;
  open_catalogue();
  // A program of tools nobody listed, or in a format that stands in for the job's, is no program
  // of the job: a file of the program folder that is there but cannot be read ends the run.
  // An item whose tool is not in the tool list is left out and named.
  match_tool_list_to_job();
  if (!g_tool_list_unread.empty()) {
    std::fprintf(stderr, "brenvik-nc: the tool list %s; nothing was made\n",
                 g_tool_list_unread.c_str());
    return EXIT_UNREADABLE;
  }
  if (read_post_processors(program_folder(), metric) == PP_READ_UNREADABLE) {
    std::fprintf(stderr, "brenvik-nc: the NC formats %s; nothing was made\n",
                 g_post_processors.read_failure.c_str());
    return EXIT_UNREADABLE;
  }
  // A DXF export draws drawing aids and outlines as cuts of the machining defaults. A run
  // without the program's preferences makes them as a first run does, from the tool list's
  // first tool in the job's units, so that no drawn item names a tool without its data.
  make_cam_defaults_of_units(g_job_settings.units);
  g_job_settings.post_processor = find_post_processor(g_job_settings.post_processor_number);
  g_job_file.full_path = job_path;
  g_code_section.title = nc_program_title(job_path);
  if (proof) return run_proof(names[1], out_path);
  if (dxf) {
    const bool written = run_dxf_export(out_path == "-" ? "/dev/stdout" : out_path);
    for (const std::string& line : g_make_nc.left_out)
      std::fprintf(report, "not machined: %s\n", line.c_str());
    // A file that could not be written, or an old file kept under another name than its
    // backup's, was told with the reason by the export itself.
    if (!written && g_dxf_export.not_saved) return save_exit_status(last_save_result());
    if (!written) {
      print_nothing_made("no DXF file made", g_dxf_export.failure);
      return EXIT_NOTHING_MADE;
    }
    std::fprintf(report, "%d entities of %s written into %s\n", g_dxf_export.entities,
                 count_of_items(g_make_nc.items_machined).c_str(), out_path.c_str());
    const std::string backup = last_save_backup();
    if (!backup.empty() && last_save_result() == SAVE_OK)
      std::fprintf(report, "the old %s was kept as %s\n", out_path.c_str(), backup.c_str());
    if (last_save_result() != SAVE_OK) return save_exit_status(last_save_result());
    return g_make_nc.left_out.empty() ? 0 : EXIT_PARTIAL;
  }
  const int result = make_nc_program();
  // A program made while memory ran out lacks what failed: it is not written.
  if (memory_ran_out()) return EXIT_STATUS_OUT_OF_MEMORY;
  for (const std::string& line : g_make_nc.left_out)
    std::fprintf(report, "not machined: %s\n", line.c_str());
  if (result != 1) {
    print_nothing_made("no NC program made", g_make_nc.failure);
    return EXIT_NOTHING_MADE;
  }
  const int saved = write_program(out_path);
  if (!exit_status_wrote_output(saved)) return saved;
  if (!g_make_nc.left_out.empty()) {
    std::fprintf(report, "%s machined into %s; %s set for machining %s left out\n",
                 count_of_items(g_make_nc.items_machined).c_str(), out_path.c_str(),
                 count_of_items(g_make_nc.left_out_items).c_str(),
                 g_make_nc.left_out_items == 1 ? "was" : "were");
    // The old program kept under another name is the more urgent news: it outranks the list.
    return saved != EXIT_STATUS_DONE ? saved : EXIT_PARTIAL;
  }
  std::fprintf(report, "%s machined into %s\n", count_of_items(g_make_nc.items_machined).c_str(),
               out_path.c_str());
  return saved;
}

}  // namespace

int main(int argc, char** argv) { return run_program_main("brenvik-nc", run_nc_tool, argc, argv); }
