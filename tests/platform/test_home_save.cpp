// The one save is the only way a file is written, renamed or removed: no code outside its home
// opens a file for writing (fopen with "w", "a" or "+", an output stream, open with a writing
// flag, a library's own file writer) or renames or removes one itself.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

// Each pattern is one way of writing, renaming or removing a file.
const char* const WRITE_PATTERNS[] = {
    R"(\bfopen\s*\(.*,\s*"[^"]*[wa+][^"]*")",                    // fopen(name, "wb"), "a", "r+"
    R"(\bofstream\b|(^|[^\w<])fstream\b|std::ios::(out|app|trunc)\b)",  // output streams
    R"(\bopen\s*\(.*O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)",       // open(name, O_WRONLY ...)
    R"(\bcreat\s*\()",
    // The one-argument remove of a file (the algorithm std::remove takes three).
    R"(std::remove\s*\([^,()]*(\([^()]*\))?[^,()]*\)|(^|[^\w:])::remove\s*\(|(^|[^\w.>:])remove\s*\(\s*[\w.]+(\.c_str\(\))?\s*\))",
    R"((^|[^\w.>])(::)?unlink(at)?\s*\(\s*[\w.]+(\.c_str\(\))?\s*[,)])",
    R"((^|[^\w.>])(std::|::|std::filesystem::|filesystem::|fs::)?rename(at2?)?\s*\(|\bfile_rename\s*\()",
    R"(remove_all\s*\(|filesystem::remove\b|fs::remove\b)",
    // Libraries that write a file by its name themselves.
    R"(png_image_write_to_file|TIFFOpen\s*\(|cairo_pdf_surface_create\s*\(|jpeg_stdio_dest|SDL_SaveBMP|IMG_Save)",
};

const std::vector<AllowedPlace> ALLOWED = {
    {"platform/files.cpp", "the home's own file services: moves, data files, the raw rename"},
    {"platform/files_internal.h", "declares the raw rename for the save alone"},
    {"platform/safe_save.cpp", "the one save: working file, second name, rename, backup"},
    {"platform/run_inputs.cpp", "the copy of a stream input, made new in the run's folder"},
    {"platform/serial.cpp", "a serial port is a device opened to read and write, not a file"},
    {"platform/run_signals.cpp",
     "a signal handler may call only what is safe there: it unlinks the run folder's own files"},
};

TEST(HomeSave, NoCodeOutsideTheSaveWritesRenamesOrRemovesAFile) {
  std::vector<SourceMatch> matches;
  for (const char* pattern : WRITE_PATTERNS) {
    const std::vector<SourceMatch> found =
        find_in_program_sources(std::regex(pattern), ScanText::CODE_AND_STRINGS);
    matches.insert(matches.end(), found.begin(), found.end());
  }
  EXPECT_EQ(list_bypasses(matches, ALLOWED), "")
      << "write, rename and remove files through save_file_safely (platform/files.h), or add "
         "the place to the allow-list with its reason";
}

// The patterns find what they are for, and leave alone what only looks like it.
TEST(HomeSave, ThePatternsTellAWriteFromItsLookAlikes) {
  struct Case {
    const char* code;
    bool found;
  };
  const Case cases[] = {
      {R"(FILE* f = std::fopen(path.c_str(), "wb");)", true},
      {R"(FILE* f = std::fopen(path.c_str(), "r+b");)", true},
      {R"(FILE* f = std::fopen(path.c_str(), "rbe");)", false},
      {"std::ofstream out(path, std::ios::binary);", true},
      {"std::ifstream in(path, std::ios::binary);", false},
      {"#include <fstream>", false},
      {"int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);", true},
      {"int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);", false},
      {"std::remove(part.c_str());", true},
      {"text.erase(std::remove(text.begin(), text.end(), 'x'), text.end());", false},
      {"index->remove(item);", false},
      {"::unlink(temp.c_str());", true},
      {"run.unlink(head);", false},
      {"std::filesystem::rename(a, b, error);", true},
      {"file_rename(a, b);", true},
      {"rename_step(a, b, SAVE_STEP_NEW_NAMED);", false},
      {"png_image_write_to_file(&image, path, 0, rgb, 0, nullptr);", true},
  };
  for (const Case& c : cases) {
    bool found = false;
    for (const char* pattern : WRITE_PATTERNS) found = found || std::regex_search(c.code, std::regex(pattern));
    EXPECT_EQ(found, c.found) << c.code;
  }
}

}  // namespace
