// brenvik-print: prints as the program does, without a screen, into a PDF file or a CUPS queue.
//   brenvik-print --text FILE [settings] OUT.pdf     a text file as the NC page prints it
//   brenvik-print --drawing JOB [settings] OUT.pdf   a job's drawing as the Drawing page prints it
//                                                   after OK in its print options
// Settings of a text (a Y/N setting not given is N): --font-size N, --page-numbers, --name-line,
// --header TEXT, --top N, --bottom N, --left N, --right N, --no-wrap, --pages A-B (B may be
// left out), --tab N. Settings of a drawing (the same rule): --scale S (0 fits one page),
// --name-line, --header TEXT, --rulers, --centre, --text-frames, --layer-colours, --tool-width,
// --line-width N, --tool-paths, --pages A-B. The printer: --paper NAME, --landscape, --to QUEUE
// (then OUT.pdf is not needed). The exit status says what kind of failure ended the run
// (platform/exit_status.h, and --help); the reason goes to standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/view.h"
#include "editor/view_state.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "platform/command_words.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/out_of_memory.h"
#include "platform/run_output.h"
#include "platform/printing.h"
#include "print/drawing_print.h"
#include "print/page_geometry.h"
#include "print/text_print.h"
#include "records/preferences.h"
#include "screen/interface_settings.h"
#include "store/float_text.h"
#include "store/text_wrap.h"
#include "text/stroke_fonts.h"

namespace {

constexpr ToolUsage USAGE = {
    "brenvik-print",
    "usage: brenvik-print --text FILE [--font-size N] [--page-numbers] [--name-line]\n"
    "       [--header TEXT] [--top N] [--bottom N] [--left N] [--right N] [--no-wrap]\n"
    "       [--pages A-B] [--tab N] [--paper NAME] [--landscape] [--to QUEUE] [OUT.pdf]\n"
    "       brenvik-print --drawing JOB [--scale S] [--name-line] [--header TEXT]\n"
    "       [--rulers] [--centre] [--text-frames] [--layer-colours] [--tool-width]\n"
    "       [--line-width N] [--tool-paths] [--pages A-B] [--paper NAME] [--landscape]\n"
    "       [--to QUEUE] [OUT.pdf]\n"
    "OUT.pdf may be - for standard output; a pipe or a device is written in place, a file that\n"
    "is there is kept as its .BAK, the text or the job is never written over. -- ends the\n"
    "options, so that a name after it may begin with '-'.\n"};

// The pages arrived: an old PDF of its name is said to be kept, where it is kept (`error` says
// so when that is not its backup).
int print_done(const std::string& out, const std::string& error) {
  if (g_printer.setup.destination != PRINT_DESTINATION_FILE) return EXIT_STATUS_DONE;
  return tell_output_saved("brenvik-print", out, last_save_result(), error);
}

// What the printer said when the pages did not arrive: a PDF file that was not written is named
// with the system's reason, a queue is the printer's failure.
int print_failed(const std::string& out, const std::string& error) {
  if (g_printer.setup.destination != PRINT_DESTINATION_FILE) {
    std::fprintf(stderr, "brenvik-print: %s: %s\n", PRINTER_FAILED_TEXT, error.c_str());
    return EXIT_STATUS_NOT_WRITTEN;
  }
  std::fprintf(stderr, "brenvik-print: %s was not written: %s\n", out.c_str(), error.c_str());
  // The run saves one file: a failure before its save began wrote nothing either.
  return last_save_result() != SAVE_OK ? save_exit_status(last_save_result())
                                       : EXIT_STATUS_NOT_WRITTEN;
}

// Why OUT.pdf cannot be made where it was asked for; "" when its folder is there.
std::string output_problem(const std::string& path) {
  if (path == "-") return "";
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (!folder_exists(folder)) return "there is no folder " + folder;
  return "";
}

bool read_pages(const std::string& text, int* first, int* last) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!read_option_number(text, 1, 32767, first)) return false;
    *last = *first;
    return true;
  }
  if (!read_option_number(text.substr(0, dash), 1, 32767, first)) return false;
  *last = 0;
  return dash + 1 == text.size() || read_option_number(text.substr(dash + 1), 1, 32767, last);
}

// The drawing of a job as the Drawing page prints it after OK in its print options.
int print_job_drawing(const std::string& job_path, const std::string& read_path,
                      const std::string& out) {
  register_folder_fonts(program_folder());
  if (load_job_file(read_path, nullptr) != 0) {
    if (g_job_file.last_read_error == JOB_READ_NO_MEMORY) {
      write_out_of_memory_report("brenvik-print");
      return EXIT_STATUS_OUT_OF_MEMORY;
    }
    std::fprintf(stderr, "brenvik-print: %s\n",
                 reader_refusal_words(job_path + " is not a job file that can be read").c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  g_job_file.full_path = job_path;
  compute_extents();
  const DrawingPrintLayout layout = current_drawing_print_layout();
  if (g_view.item_extent_min.x > g_view.item_extent_max.x || !layout.ok) {
    std::fprintf(stderr, "brenvik-print: nothing to print in %s: %s\n", job_path.c_str(),
                 layout.ok ? "the drawing is empty" : layout.error.c_str());
    return EXIT_STATUS_NOTHING_MADE;
  }
  std::string error;
  const int printed = print_drawing_job(layout, job_path, nullptr, &error);
  if (printed == DRAWING_PRINT_NOTHING) {
    std::fprintf(stderr, "brenvik-print: %s\n", error.c_str());
    return EXIT_STATUS_NOTHING_MADE;
  }
  if (printed != DRAWING_PRINT_DONE) return print_failed(out, error);
  return print_done(out, error);
}

// What a run was asked to print, and where to.
struct PrintRequest {
  std::string text_file;  // --text FILE
  std::string job_file;   // --drawing JOB
  std::string out;        // OUT.pdf, "-" or "" with --to
  std::string header;
  int font_size = FACTORY_PRINT_FONT_SIZE;
  int first_page = 1;
  int last_page = 0;      // 0: to the end
};

// The settings a run starts from: the factory text settings, the printer's file, and every Y/N
// setting of a drawing N until the command line names it.
void reset_print_settings() {
  g_interface = InterfaceSettings();
  reset_text_print();
  reset_printer_choice();
  reset_print_options();
  g_printer.setup.destination = PRINT_DESTINATION_FILE;
  g_printer.setup_chosen = true;
  DrawingOptions& drawing = g_preferences.drawing;
  drawing.print_tool_paths = 0;
  drawing.print_tool_width = 0;
  drawing.print_file_header = 0;
  drawing.print_text_boxes = 0;
  drawing.print_pen_width = 0;
  g_print_options.layer_colours = 0;
}

// A whole-number option's value within [low, high] into *n; false when it has none or another.
bool take_number(CommandWords& words, int low, int high, int* n) {
  std::string value;
  return words.take_value(&value) && read_option_number(value, low, high, n);
}

// The options of a text's page: OPTION_TAKEN, the refusal's status, or OPTION_REFUSED when the
// option is none of them.
int take_text_option(CommandWords& words, PrintRequest* request) {
  const std::string& arg = words.word();
  int n = 0;
  if (arg == "--font-size") {
    if (!take_number(words, SMALLEST_PRINT_FONT_SIZE, 99, &n))
      return refuse_command_line(USAGE, "--font-size takes 4 to 99");
    request->font_size = n;
  } else if (arg == "--top" || arg == "--bottom" || arg == "--left" || arg == "--right") {
    int16_t* field = arg == "--top"      ? &g_interface.print_top_margin
                     : arg == "--bottom" ? &g_interface.print_bottom_margin
                     : arg == "--left"   ? &g_interface.print_left_margin
                                         : &g_interface.print_right_margin;
    if (!take_number(words, 0, 999, &n)) return refuse_command_line(USAGE, arg + " takes 0 to 999");
    *field = static_cast<int16_t>(n);
  } else if (arg == "--tab") {
    if (!take_number(words, 1, 99, &n)) return refuse_command_line(USAGE, "--tab takes 1 to 99");
    g_text_wrap.tab_width = static_cast<uint8_t>(n);
  } else if (arg == "--page-numbers") {
    g_interface.print_page_numbers = 1;
  } else if (arg == "--no-wrap") {
    g_text_print.no_wrap = true;
  } else {
    return OPTION_REFUSED;
  }
  return OPTION_TAKEN;
}

// The options of a drawing's page, as take_text_option.
int take_drawing_option(CommandWords& words) {
  const std::string& arg = words.word();
  DrawingOptions& drawing = g_preferences.drawing;
  std::string value;
  int n = 0;
  if (arg == "--scale" && words.take_value(&value)) {
    const char* end = nullptr;
    const double scale = read_c_number(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || !(scale >= 0) || !(scale < 1e6))
      return refuse_command_line(USAGE, "--scale takes a number from 0 (fit one page)");
    g_print_options.scale = static_cast<float>(scale);
  } else if (arg == "--rulers") {
    g_print_options.rulers = 1;
  } else if (arg == "--centre") {
    g_print_options.centre = 1;
  } else if (arg == "--text-frames") {
    drawing.print_text_boxes = 1;
  } else if (arg == "--layer-colours") {
    g_print_options.layer_colours = 1;
  } else if (arg == "--tool-width") {
    drawing.print_tool_width = 1;
  } else if (arg == "--tool-paths") {
    drawing.print_tool_paths = 1;
  } else if (arg == "--line-width") {
    if (!take_number(words, 0, 9, &n)) return refuse_command_line(USAGE, "--line-width takes 0 to 9");
    drawing.print_pen_width = static_cast<uint8_t>(n);
  } else {
    return OPTION_REFUSED;
  }
  return OPTION_TAKEN;
}

// What to print, the options both kinds share and the printer's, as take_text_option.
int take_print_option(CommandWords& words, PrintRequest* request) {
  const std::string& arg = words.word();
  std::string value;
  if (arg == "--text" && words.take_value(&value)) {
    request->text_file = value;
  } else if (arg == "--drawing" && words.take_value(&value)) {
    request->job_file = value;
  } else if (arg == "--name-line") {
    g_interface.print_name_line = 1;
    g_preferences.drawing.print_file_header = 1;
  } else if (arg == "--header" && words.take_value(&value)) {
    request->header = value;
  } else if (arg == "--pages" && words.take_value(&value)) {
    if (!read_pages(value, &request->first_page, &request->last_page))
      return refuse_command_line(USAGE, "--pages takes A-B");
  } else if (arg == "--paper" && words.take_value(&value)) {
    if (find_print_paper(value) == nullptr)
      return refuse_command_line(USAGE, std::string("no paper ") + value);
    g_printer.setup.paper = value;
  } else if (arg == "--landscape") {
    g_printer.setup.landscape = true;
  } else if (arg == "--to" && words.take_value(&value)) {
    g_printer.setup.destination = value;
  } else {
    const int taken = take_text_option(words, request);
    return taken != OPTION_REFUSED ? taken : take_drawing_option(words);
  }
  return OPTION_TAKEN;
}

// The command line read into *request: COMMAND_LINE_TO_RUN, or the status the run ends with.
int read_print_request(int argc, char** argv, PrintRequest* request) {
  std::vector<std::string> names;
  const int answered = read_command_line(argc, argv, USAGE, &names, [&](CommandWords& words) {
    return take_print_option(words, request);
  });
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  if (names.size() > 1) return refuse_command_line(USAGE, "one OUT.pdf only: " + names[1]);
  if (names.size() == 1) request->out = names[0];
  if (g_printer.setup.destination == PRINT_DESTINATION_FILE) name_run_output(request->out);
  if (request->text_file.empty() == request->job_file.empty())
    return refuse_command_line(USAGE, "--text FILE or --drawing JOB is needed");
  if (request->out.empty() && g_printer.setup.destination == PRINT_DESTINATION_FILE)
    return refuse_command_line(USAGE, "OUT.pdf is needed");
  return COMMAND_LINE_TO_RUN;
}

// The input taken once (never to become the output), the output's place checked and the printer
// measured: COMMAND_LINE_TO_RUN, or the status the run ends with.
int prepare_print(const PrintRequest& request, RunInput* input) {
  std::string problem;
  const std::string& input_name = request.job_file.empty() ? request.text_file : request.job_file;
  const InputKind kind = request.job_file.empty() ? InputKind{TEXT_PRINT_MOST_BYTES} : JOB_INPUT;
  if (take_run_input(input_name, kind, "", input, &problem) != INPUT_OK) {
    std::fprintf(stderr, "brenvik-print: %s\n", problem.c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  if (g_printer.setup.destination == PRINT_DESTINATION_FILE) {
    problem = output_problem(request.out);
    if (!problem.empty()) {
      std::fprintf(stderr, "brenvik-print: %s was not written: %s\n", request.out.c_str(),
                   problem.c_str());
      return EXIT_STATUS_NOT_WRITTEN;
    }
  }
  g_printer.setup.file_path = request.out == "-" ? "/dev/stdout" : request.out;
  // Refused before a page is drawn, as the save at the end would refuse it.
  if (g_printer.setup.destination == PRINT_DESTINATION_FILE) {
    const SaveResult allowed = check_save_target(g_printer.setup.file_path, &problem);
    if (allowed != SAVE_OK) return tell_output_saved("brenvik-print", request.out, allowed, problem);
  }
  if (measure_printer() != 0) {
    std::fprintf(stderr, "brenvik-print: %s: %s\n", PRINTER_FAILED_TEXT,
                 g_printer.last_error.c_str());
    return EXIT_STATUS_NOT_WRITTEN;
  }
  return COMMAND_LINE_TO_RUN;
}

// A text file as the NC page prints it.
int print_text_file(const PrintRequest& request, const std::string& read_path) {
  g_text_print.page_header = request.header.substr(0, TEXT_PRINT_HEADER_MAX);
  g_text_print.first_page = static_cast<int16_t>(request.first_page);
  g_text_print.last_page = static_cast<int16_t>(request.last_page);
  measure_text_printer(g_printer.caps, request.font_size);
  const int wrap = compute_print_wrap_width();
  TextPrintDocument document;
  std::string error;
  if (!load_text_document(read_path, wrap, &document, &error)) {
    std::fprintf(stderr, "brenvik-print: %s\n",
                 reader_refusal_words(with_input_names(error)).c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  document.path = request.text_file;
  if (trim_print_range(&document.lines) == 0) {
    std::fprintf(stderr, "brenvik-print: nothing to print in %s\n", request.text_file.c_str());
    return EXIT_STATUS_NOTHING_MADE;
  }
  if (print_text_job(document, nullptr, &error) != TEXT_PRINT_DONE)
    return print_failed(request.out, error);
  return print_done(request.out, error);
}

int run_print_tool(int argc, char** argv) {
  reset_print_settings();
  PrintRequest request;
  const int read = read_print_request(argc, argv, &request);
  if (read != COMMAND_LINE_TO_RUN) return read;
  RunInput input;
  const int prepared = prepare_print(request, &input);
  if (prepared != COMMAND_LINE_TO_RUN) return prepared;
  if (request.job_file.empty()) return print_text_file(request, input.read_path);
  g_print_options.header_text = request.header.substr(0, DRAWING_PRINT_HEADER_MAX);
  g_print_options.first_page = static_cast<int16_t>(request.first_page);
  g_print_options.last_page = static_cast<int16_t>(request.last_page);
  return print_job_drawing(request.job_file, input.read_path, request.out);
}

}  // namespace

int main(int argc, char** argv) {
  return run_program_main("brenvik-print", run_print_tool, argc, argv);
}
