// The one save is the only way a file is written, renamed or removed: no code outside its home
// opens a file for writing (fopen with "w", "a" or "+" or a mode it cannot see, an output
// stream, open with a writing flag, a library's own file writer), copies, renames or removes
// one, or hands the work to a shell or another program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// Names whose every use writes, moves or removes a file, or runs another program that may.
const std::vector<std::string> ALWAYS_WRITE = {
    "freopen", "creat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "file_rename",
    "symlink",
    "std::filesystem::copy_file", "std::filesystem::copy", "std::filesystem::copy_symlink",
    "std::filesystem::create_symlink", "std::filesystem::create_hard_link",
    "std::filesystem::create_directory_symlink", "std::filesystem::rename",
    "std::filesystem::remove", "std::filesystem::remove_all", "std::filesystem::resize_file",
    "std::ofstream", "std::fstream", "std::wofstream", "std::wfstream", "std::basic_ofstream",
    "std::basic_fstream", "std::filebuf", "std::basic_filebuf",
    "std::ios::out", "std::ios::app", "std::ios::trunc", "std::ios_base::out",
    "std::ios_base::app", "std::ios_base::trunc",
    "system", "popen", "execv", "execvp", "execve", "execl", "execlp", "execle", "execvpe",
    "posix_spawn", "posix_spawnp",
    "png_image_write_to_file", "TIFFOpen", "cairo_pdf_surface_create",
    "cairo_surface_write_to_png", "jpeg_stdio_dest", "SDL_SaveBMP", "SDL_SaveBMP_RW", "IMG_SavePNG",
    "IMG_SaveJPG"};

// Whether the tokens [from, to) are one string literal whose mode only reads.
bool is_reading_mode(const std::vector<Token>& t, std::size_t from, std::size_t to) {
  return to == from + 1 && t[from].kind == TokenKind::STRING &&
         t[from].text.find_first_of("wa+") == std::string::npos;
}

// Whether the flags [from, to) are read-only flags alone (no variable, no writing flag).
bool is_reading_flags(const std::vector<Token>& t, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    if (t[k].kind == TokenKind::PUNCT && t[k].text == "|") continue;
    if (t[k].kind != TokenKind::WORD) return false;
    if (t[k].text != "O_RDONLY" && t[k].text != "O_CLOEXEC" && t[k].text != "O_NOFOLLOW" &&
        t[k].text != "O_DIRECTORY" && t[k].text != "O_NOCTTY" && t[k].text != "O_NONBLOCK" &&
        t[k].text != "O_PATH")
      return false;
  }
  return true;
}

const std::vector<AllowedPlace> ALLOWED = {
    {"platform/files.cpp", "remove_folder_tree", "the run folder's own tree, removed at the end"},
    {"platform/files.cpp", "stream_of", "the stream of a descriptor the save opened"},
    {"platform/files.cpp", "open_data_file", "the home's data files, opened new in the program's folder"},
    {"platform/files.cpp", "file_delete", "the home's own removal of a file"},
    {"platform/files.cpp", "delete_data_file", "the home's own removal of a data file"},
    {"platform/files.cpp", "file_rename", "the raw rename, for the save alone"},
    {"platform/files.cpp", "copy_file_bytes", "a move across discs: the copy, removed if it fails"},
    {"platform/files.cpp", "copy_to_new_file", "a move across discs: the copy, then the old name"},
    {"platform/files.cpp", "file_move_no_replace", "the home's move that never replaces a file"},
    {"platform/files.cpp", "create_run_file", "the run folder's working files, made new"},
    {"platform/files.cpp", "open_work_file", "the save's working file in the run folder"},
    {"platform/files.cpp", "create_new_file", "a file made new, never over another"},
    {"platform/run_inputs.cpp", "open_stream_copy", "the copy of a stream input, made new in the run's folder"},
    {"platform/safe_save.cpp", "create_working_file", "the one save makes its working file"},
    {"platform/safe_save.cpp", "write_in_place", "the one save writes a device or pipe in place"},
    {"platform/serial.cpp", "serial_open", "a serial port is a device opened to read and write, not a file"},
    {"platform/safe_save.cpp", "remove", "the one save drops its own files, wherever its folder is now"},
    {"platform/safe_save.cpp", "write_temp_file", "the one save writes its working file"},
    {"platform/safe_save.cpp", "write_and_close", "the one save writes a file in place"},
    {"platform/safe_save.cpp", "open_turn_file", "the saves' turn in a folder: a file of their own"},
    {"platform/safe_save.cpp", "take", "a turn's file left by a folder without locks goes at once"},
    {"platform/safe_save.cpp", "release", "the turn's file goes when the turn ends"},
    {"platform/printing.cpp", "print_begin", "a print job's stream, on a descriptor the save opened"},
    {"platform/run_inputs.cpp", "take_run_input", "the copy of a stream input, made new in the run's folder"},
    {"platform/run_signals.cpp", "remove_folder_on_signal",
     "a signal handler may call only what is safe there: it unlinks the run folder's own files"},
    {"platform/process.cpp", "run_process", "runs a named program with its words, no shell"},
    {"platform/process.cpp", "start_process", "starts a named program with its words, no shell"},
    {"platform/folder_scan.cpp", "start_detached", "opens a folder in the user's file viewer"},
};

}  // namespace

std::string check_home_save(const SourceTree& tree) {
  std::vector<SourceMatch> matches = find_names(tree, ALWAYS_WRITE);
  // fopen and its kin with a mode that writes, or that the statement does not show.
  for_each_name(tree, {"fopen", "fdopen", "fopen64", "SDL_RWFromFile"}, [&](const NameUse& use) {
    const std::vector<Token>& t = use.statement.tokens;
    const auto args = use.name + 1 < t.size() && t[use.name + 1].text == "("
                          ? call_arguments(t, use.name + 1)
                          : std::vector<std::pair<std::size_t, std::size_t>>{};
    if (args.size() == 2 && is_reading_mode(t, args[1].first, args[1].second)) return;
    matches.push_back(match_at(use.file, use.statement, t[use.name].line));
  });
  // open with a writing flag or flags it cannot see.
  for_each_name(tree, {"open", "open64", "openat"}, [&](const NameUse& use) {
    const std::vector<Token>& t = use.statement.tokens;
    if (use.name + 1 >= t.size() || t[use.name + 1].text != "(") return;
    const auto args = call_arguments(t, use.name + 1);
    const std::size_t flags = use.banned == "openat" ? 2 : 1;
    if (args.size() > flags && is_reading_flags(t, args[flags].first, args[flags].second)) return;
    matches.push_back(match_at(use.file, use.statement, t[use.name].line));
  });
  // The C library's remove takes one path; the algorithm std::remove takes a range.
  for_each_name(tree, {"remove"}, [&](const NameUse& use) {
    const std::vector<Token>& t = use.statement.tokens;
    const bool call = use.name + 1 < t.size() && t[use.name + 1].text == "(";
    if (call && call_arguments(t, use.name + 1).size() >= 3) return;
    matches.push_back(match_at(use.file, use.statement, t[use.name].line));
  });
  return list_bypasses(matches, ALLOWED);
}

TEST(HomeSave, NoCodeOutsideTheSaveWritesRenamesOrRemovesAFile) {
  const std::string report = check_home_save(program_tree());
  EXPECT_EQ(report, "") << "write, rename and remove files through save_file_safely "
                           "(platform/files.h), or add the function to the allow-list with why:\n"
                        << report;
}
