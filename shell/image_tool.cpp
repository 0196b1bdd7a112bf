// brenvik-image [--ppi N] [STEP...] IN [OUT]: loads IN as the Drawing page loads a background
// image (--ppi N answers the question a file without a resolution raises; without it the answer
// is Esc, 100 pixels per inch), runs the steps in order, saves OUT as the Image menu saves, and
// prints "WIDTH HEIGHT BITS PPI". A test tool: a failure exits with the status of its kind
// (platform/exit_status.h, and --help) and the message shown.
//   --grey  --one-bit  --24bit  --256  --quarter D  --rotate DEG  --op N  --faint F
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "job/background_image.h"
#include "job/job_host.h"
#include "platform/command_words.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/image_library.h"
#include "platform/out_of_memory.h"
#include "platform/run_output.h"
#include "store/catalogue.h"
#include "store/float_text.h"
#include "store/text_helpers.h"

namespace {

struct ToolRun {
  double pixels_per_inch = 0.0;  // the answer to the resolution question; 0 = Esc
  std::string out;               // the file to save; "" = none
};
ToolRun g_run;

constexpr ToolUsage USAGE = {
    "brenvik-image",
    "usage: brenvik-image [--ppi N] [STEP...] [--] IN [OUT]\n"
    "steps: --grey --one-bit --24bit --256 --quarter D --rotate DEG --op N --faint F\n"
    "IN is a file (BMP, PCX, JPG, TIF, PNG or TGA); OUT is saved as TIF, PCX or BMP by its\n"
    "extension, a file that is there kept as its .BAK, IN never written over. -- ends the\n"
    "steps, so that the names after it may begin with '-'.\n"};

// The largest image file the tool reads (the library bounds the pixels as well); its readers need
// a file.
constexpr InputKind IMAGE_INPUT = {int64_t{1} << 30, nullptr, "an image", true};

// Messages carry the screen's colour codes; a terminal shows the plain text.
void print_message(const char* text) { print_terminal_message("", text); }

bool answer_resolution(const char*, double, double* answer) {
  if (!(g_run.pixels_per_inch > 0.0)) return false;
  *answer = g_run.pixels_per_inch;
  return true;
}

std::string save_target(const std::string&, const char*) { return g_run.out; }

struct Step {
  std::string name;
  double value = 0.0;
};

bool takes_value(const std::string& name) {
  return name == "--quarter" || name == "--rotate" || name == "--op" || name == "--faint" || name == "--ppi";
}

bool known_step(const std::string& name) {
  return name == "--grey" || name == "--one-bit" || name == "--24bit" || name == "--256" || takes_value(name);
}

// A step's value: the whole word a finite number. Any other word is refused, never read as 0.
bool read_step_value(const std::string& text, double* value) {
  const char* end = nullptr;
  *value = read_c_number(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// Runs one step on the shown image; false when it failed.
bool run_step(const Step& step) {
  ImageDescriptor* image = &g_image_record.image;
  const int n = static_cast<int>(step.value);
  if (step.name == "--grey") return convert_image_depth(1, image) == 0;
  if (step.name == "--one-bit") return convert_image_depth(0, image) == 0;
  if (step.name == "--24bit") return expand_image_to_24bit(image) == 0;
  if (step.name == "--256") return reduce_image_colours(image) == 0;
  if (step.name == "--quarter") return rotate_image_quarter(n, image) == 0;
  if (step.name == "--rotate") return rotate_image_by_angle(step.value, image) == 0;
  if (step.name == "--op") return image_in_place(n, image) == IMAGE_OK;
  ImageDescriptor copy;
  if (prepare_image_faintness(image, &copy) != 0) return false;
  return fade_image_rows(copy, image, n, 0, image->image->height) == image->image->height;
}

int run_image_tool(int argc, char** argv) {
  std::vector<Step> steps;
  std::vector<std::string> files;
  const int answered = read_command_line(argc, argv, USAGE, &files, [&](CommandWords& words) {
    const std::string& word = words.word();
    std::string value;
    if (!known_step(word) || (takes_value(word) && !words.take_value(&value)))
      return OPTION_REFUSED;
    Step step{word, 0.0};
    if (takes_value(word) && !read_step_value(value, &step.value))
      return refuse_command_line(USAGE, word + " takes a number");
    // A quarter turn has two directions; any other number is no turn at all.
    if (word == "--quarter" && step.value != 0.0 && step.value != 1.0)
      return refuse_command_line(USAGE, "--quarter takes 0 (a quarter turn clockwise) or 1 "
                                        "(counter-clockwise)");
    if (word == "--ppi") g_run.pixels_per_inch = step.value;
    else steps.push_back(step);
    return OPTION_TAKEN;
  });
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  if (files.empty() || files.size() > 2) return refuse_command_line(USAGE, "");
  if (files.size() == 2) g_run.out = files[1];
  if (files.size() == 2) name_run_output(g_run.out);
  open_catalogue();
  reset_job_host();
  g_job_host.show_message = print_message;
  g_job_host.ask_number = answer_resolution;
  g_job_host.choose_save_file = save_target;
  const std::string& in = files[0];
  if (in.size() >= IMAGE_PATH_SIZE) {
    std::fprintf(stderr, "brenvik-image: %s: the path is longer than %zu bytes\n", in.c_str(),
                 IMAGE_PATH_SIZE - 1);
    return EXIT_STATUS_UNREADABLE;
  }
  RunInput input;
  std::string problem;
  // The readers seek in the file and take its kind from its extension: a stream is refused
  // before a byte of it is read.
  if (take_run_input(in, IMAGE_INPUT, "", &input, &problem) != INPUT_OK) {
    std::fprintf(stderr, "brenvik-image: %s\n", problem.c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  if (!g_run.out.empty()) {
    const SaveResult allowed = check_save_target(g_run.out, &problem);
    if (allowed != SAVE_OK) return tell_output_saved("brenvik-image", g_run.out, allowed, problem);
  }
  std::snprintf(g_image_record.path, IMAGE_PATH_SIZE, "%s", in.c_str());
  // A turn that is the only step is written to its file as it is made, where the files allow:
  // neither the picture nor its turned copy is then held whole.
  if (steps.size() == 1 && steps[0].name == "--rotate" && !g_run.out.empty()) {
    ImageInfo saved;
    if (save_background_image_turned(steps[0].value, g_run.out, &saved) == 0) {
      std::fprintf(run_report_stream(), "%d %d %d %g\n", saved.width, saved.height, saved.bits,
                   g_image_record.pixels_per_inch);
      return g_image_library.saved_but.empty() ? EXIT_STATUS_DONE : save_exit_status(SAVE_OLD_KEPT_ELSEWHERE);
    }
  }
  // A first turn is made as the picture is read, where its file allows, so that the picture is
  // never held whole beside its turned copy.
  size_t first_step = 0;
  int loaded = 2;
  if (!steps.empty() && steps[0].name == "--rotate") {
    loaded = load_background_image_turned(steps[0].value);
    if (loaded == 0) first_step = 1;
  }
  if (loaded == 2) loaded = load_background_image();
  if (loaded != 0) {
    // The reader's words were shown; a change another program made meanwhile is the cause.
    const std::string changed = changed_run_input_words();
    if (!changed.empty()) std::fprintf(stderr, "brenvik-image: %s\n", changed.c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  for (size_t i = first_step; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (!run_step(step)) {
      std::fprintf(stderr, "brenvik-image: %s %g failed: %s\n", step.name.c_str(), step.value,
                   g_image_library.error.c_str());
      return EXIT_STATUS_NOTHING_MADE;
    }
  }
  // The save's failure, or an old file kept under another name, was told through the host.
  int status = EXIT_STATUS_DONE;
  if (!g_run.out.empty()) {
    const bool saved = save_image_file(1) == 0;
    status = g_image_library.saved_but.empty() ? EXIT_STATUS_DONE
                                               : save_exit_status(SAVE_OLD_KEPT_ELSEWHERE);
    // A failure before the save began (a kind the library does not write) wrote nothing either.
    if (!saved)
      return last_save_result() != SAVE_OK ? save_exit_status(last_save_result())
                                           : EXIT_STATUS_NOT_WRITTEN;
  }
  const ImagePixels& pixels = *g_image_record.image.image;
  std::fprintf(run_report_stream(), "%d %d %d %g\n", pixels.width, pixels.height, pixels.bits,
               g_image_record.pixels_per_inch);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return run_program_main("brenvik-image", run_image_tool, argc, argv);
}
