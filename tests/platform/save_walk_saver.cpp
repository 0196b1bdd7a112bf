// Saves as a command-line tool does, for tests that load the fault injector into the saving
// program: save_walk_saver TEXT MARKER PATH... saves TEXT as each PATH in turn, looking at MARKER
// (a name the injector's round rule names) before each, so that each save is a round of its
// own. After each save a line on standard output: the result, the backup the save names and its
// words, separated by tabs.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: save_walk_saver TEXT MARKER PATH...\n");
    return 2;
  }
  const std::string text = argv[1];
  for (int k = 3; k < argc; ++k) {
    struct stat ignored;
    (void)!::stat(argv[2], &ignored);
    std::string error;
    const SaveResult result = save_file_safely(
        argv[k], [&](SaveFile* file) { return save_write_text(file, text); }, &error);
    for (char& c : error)
      if (c == '\n' || c == '\t') c = ' ';
    std::printf("%d\t%s\t%s\n", static_cast<int>(result), last_save_backup().c_str(),
                error.c_str());
    std::fflush(stdout);
  }
  return 0;
}
