// Every working file of a run lives in the run's own folder (run_folder, platform/files.h): no
// code makes a temporary name anywhere else (tmpnam, mkstemp, a "/tmp" or "/dev/shm" path, the
// system's temp folder by any name) or reads the temp variables itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// These are looked for as names in the code. Paths written out as strings are caught separately,
// by names_shared_temp.
const std::vector<std::string> TEMP_NAMES = {
    "tmpnam", "tmpnam_r", "tempnam", "mkstemp", "mkstemps", "mkostemp", "mkostemps", "mkdtemp",
    "tmpfile", "tmpfile64", "std::filesystem::temp_directory_path", "P_tmpdir",
    "_PATH_TMP", "_PATH_VARTMP", "shm_open", "memfd_create"};

// A path into a shared temporary folder of the system.
bool names_shared_temp(const std::string& text) {
  // The folder may stand anywhere in the text, so a path inside a longer message counts too.
  for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm", "/run/shm", "/usr/tmp"}) {
    const std::size_t at = text.find(folder);
    if (at == std::string::npos) continue;
    // The folder's name has to end there: "/tmp" and "/tmp/a" count, but "/tmpl" does not. The
    // length is compared first, so the character after the name is read only if there is one.
    const std::size_t end = at + std::char_traits<char>::length(folder);
    if (end == text.size() || text[end] == '/') return true;
  }
  return false;
}

// Each entry gives a file, the function or constant in it that may name the temp folder, and the
// reason why.
const std::vector<AllowedPlace> ALLOWED = {
    {"platform/files.cpp", "run_folder",
     "the home: the run's folder made in the temp folder"},
    {"platform/run_inputs.cpp", "open_stream_copy",
     "a stream input held in memory while its copy is made in the run's folder"},
    {"cam/toolpath_engine.cpp", "spill_path_records",
     "names the temp folder in the words of a run folder it could not make"},
    {"import/import_tool.cpp", "run_import_tool",
     "names the temp folder in the words of a run folder it could not make"},
    {"platform/printing.cpp", "print_begin",
     "names the temp folder in the words of a run folder it could not make"},
    {"print/email.cpp", "dated_eml_path",
     "a saved mail is the user's own file: the temp folder stands in for a missing home"},
    {"print/page_geometry.cpp", "default_pdf_path",
     "a PDF is the user's own file: the temp folder stands in for a missing home"},
    {"shell/startup.cpp", "set_folders",
     "keeps the temp folder's name in the start-up record the design shows"},
    {"platform/files.cpp", "SYSTEM_TEMP_FOLDER",
     "the home: the temp folder when the variables name none"},
};

}  // namespace

// Gathers matches from three searches, the listed names, temp_folder and the string literals, and
// measures them all against the one allow-list.
std::string check_home_run_folder(const SourceTree& tree) {
  std::vector<SourceMatch> matches = find_names(tree, TEMP_NAMES);
  for (const SourceMatch& m : find_own_names(tree, {"temp_folder"})) matches.push_back(m);
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements)
      for (std::size_t k = 0; k < s.tokens.size(); ++k) {
        const Token& t = s.tokens[k];
        if (t.kind != TokenKind::STRING) continue;
        // A variable's name counts only directly after an opening bracket, as the first argument
        // of a call such as getenv("TMPDIR"). The same word elsewhere, say in a list of strings,
        // is not a read of the variable.
        const bool temp_variable = (t.text == "TMPDIR" || t.text == "TMP" || t.text == "TEMP" ||
                                    t.text == "TEMPDIR") &&
                                   k >= 2 && s.tokens[k - 1].text == "(";
        // Reported at the line of the string itself, which in a long statement may be well below
        // its start.
        if (temp_variable || names_shared_temp(t.text)) matches.push_back(match_at(*file, s, t.line));
      }
  return list_bypasses(matches, ALLOWED);
}

// The check returns its findings as text, so an empty report is a pass and anything else is
// printed after the advice.
TEST(HomeRunFolder, NoTemporaryNameIsMadeOutsideTheRunsFolder) {
  const std::string report = check_home_run_folder(program_tree());
  EXPECT_EQ(report, "") << "make working files with create_run_file or run_file_path "
                           "(platform/files.h), or add the function to the allow-list with why:\n"
                        << report;
}
