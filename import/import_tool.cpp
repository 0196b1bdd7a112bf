// brenvik-import [--cut-type N] [--join] [--inch] [--type T] DRAWING OUT.job: imports a
// drawing into a new job (millimetres unless --inch) with the factory machining defaults, as
// the File menu's import does, and saves the job. The exit status says what kind of failure
// ended the run (see EXIT_*, and --help), with the reason on standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cam/cam_defaults.h"
#include "cam/machining_block.h"
#include "geometry/layers.h"
#include "import/import_drawing.h"
#include "job/job_file.h"
#include "job/job_host.h"
#include "records/job_settings.h"
#include "platform/files.h"
#include "store/text_helpers.h"

namespace {

// Messages carry the screen's colour codes; a terminal shows the plain text.
void print_message(const char* text) { std::fprintf(stderr, "%s\n", terminal_text(text).c_str()); }

std::string lower_extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The import form's file type for the extension: plotter for ".prn", NC for the NC program
// extensions, else 0 (decided by the extension again, ".dxf", ".plt", ".dc2", ".txt", and by
// the file's content where the name says nothing of it).
int type_of_extension(const std::string& path) {
  const std::string ext = lower_extension(path);
  if (ext == "prn") return IMPORT_TYPE_PLOTTER;
  if (ext.rfind("nc", 0) == 0 || ext == "ngc" || ext == "tap" || ext == "cnc" || ext == "cam" ||
      ext == "eia" || ext == "dnc")
    return IMPORT_TYPE_NC;
  return IMPORT_TYPE_DXF;
}

constexpr int EXIT_NOTHING_IMPORTED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_UNREADABLE = 3;   // the drawing is missing, a folder or unreadable
constexpr int EXIT_NOT_WRITTEN = 4;  // the job could not be saved
constexpr int EXIT_NO_WORK_FOLDER = 5;

constexpr char USAGE_TEXT[] =
    "usage: brenvik-import [--cut-type N] [--join] [--inch] [--type T] DRAWING OUT.job\n"
    "exit status: 0 imported; 1 nothing was imported from the drawing; 2 a bad command line;\n"
    "3 the drawing is missing, a folder or unreadable; 4 OUT.job could not be saved; 5 no\n"
    "folder for the temporary files.\n";

int usage() {
  std::fputs(USAGE_TEXT, stderr);
  return EXIT_USAGE;
}

// Why the drawing cannot be read; "" when it can be opened.
std::string drawing_problem(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(path, ignored);
  if (!std::filesystem::exists(status)) return path + ": no such file";
  if (std::filesystem::is_directory(status)) return path + " is a folder, not a drawing";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "cannot read " + path + ": " + std::strerror(errno);
  std::fclose(file);
  return "";
}

struct Arguments {
  ImportOptions options;
  bool inch = false;
  int type = -1;
  std::string drawing, job;
};

bool parse_number(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

bool parse_arguments(int argc, char** argv, Arguments* a) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string flag = argv[i];
    int value = 0;
    if (flag == "--join") {
      a->options.join = 1;
    } else if (flag == "--inch") {
      a->inch = true;
    } else if (flag == "--cut-type" && i + 1 < argc && parse_number(argv[i + 1], 0, 6, &value)) {
      a->options.cut_type = static_cast<uint8_t>(value);
      ++i;
    } else if (flag == "--type" && i + 1 < argc && parse_number(argv[i + 1], 0, 3, &value)) {
      a->type = value;
      ++i;
    } else {
      return false;
    }
  }
  if (argc - i != 2) return false;
  a->drawing = argv[i];
  a->job = argv[i + 1];
  return true;
}

void new_job(bool metric) {
  set_factory_job_settings(&g_job_settings, metric);
  reset_layers();
  for (int slot = 0; slot < CAM_SLOT_COUNT; ++slot) init_cam_defaults(slot, metric);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(USAGE_TEXT, stdout);
    return 0;
  }
  Arguments a;
  if (!parse_arguments(argc, argv, &a)) return usage();
  const std::string problem = drawing_problem(a.drawing);
  if (!problem.empty()) {
    std::fprintf(stderr, "brenvik-import: %s\n", problem.c_str());
    return EXIT_UNREADABLE;
  }
  reset_job_host();
  g_job_host.show_message = print_message;
  new_job(!a.inch);
  a.options.file_type = static_cast<uint8_t>(a.type >= 0 ? a.type : type_of_extension(a.drawing));
  a.options.join_tolerance = a.inch ? 0.0002f : 0.005f;
  // The working files go to the run's private folder, removed when the run ends.
  if (run_folder().empty()) {
    std::fprintf(stderr, "brenvik-import: no folder for the temporary files\n");
    return EXIT_NO_WORK_FOLDER;
  }
  const int imported = import_drawing(IMPORT_MODE_FORM, &a.options, a.drawing);
  remove_run_folder();
  if (imported != 1) {
    std::fprintf(stderr, "brenvik-import: nothing was imported from %s\n", a.drawing.c_str());
    return EXIT_NOTHING_IMPORTED;
  }
  g_job_file.full_path = a.job;
  if (write_job_to_path(a.job) != 0) {
    std::fprintf(stderr, "brenvik-import: %s was not written\n", a.job.c_str());
    return EXIT_NOT_WRITTEN;
  }
  int items = 0;
  for (const TextLine* item = g_lists.current.first; item != nullptr; item = item->next) ++items;
  std::printf("%d items imported into %s\n", items, a.job.c_str());
  return 0;
}
