// The whole program, headless, run on a script as a user's session: the tests that judge what it
// shows and saves end to end start it through here.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_time_limit.h"

// `text` in single quotes for the shell, its own quotes escaped.
inline std::string shell_quoted_path(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs brenvik-headless on `script` from `working` (where its file dialogs start), its data files
// in `data`, its pictures, page dumps and stderr (stderr.txt) in `out`; the script is kept there
// as script.txt; options (such as "--size 1280x1024") go to the runner. The runner's exit code,
// or -1 when it did not end by itself. The run is noted as under way while it runs: a test out
// of time stops it, and the runner then tells in stderr.txt the line its script stood at.
inline int run_headless_script(const std::filesystem::path& working,
                               const std::filesystem::path& data,
                               const std::filesystem::path& out, const std::string& script,
                               const std::string& options = "") {
  const std::filesystem::path script_path = out / "script.txt";
  std::ofstream(script_path, std::ios::binary) << script;
  // exec: the shell becomes the runner, so that the process noted is the runner itself.
  const std::string command =
      "cd " + shell_quoted_path(working) + " && exec " +
      shell_quoted_path(std::filesystem::path(BRENVIK_PROGRAM_DIR) / "brenvik-headless") +
      (options.empty() ? "" : " " + options) + " --folder " + shell_quoted_path(data) +
      " --out " + shell_quoted_path(out) + " " +
      shell_quoted_path(script_path) + " 2>" + shell_quoted_path(out / "stderr.txt");
  char shell[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {shell, dash_c, const_cast<char*>(command.c_str()), nullptr};
  int slot = -1;
  const pid_t pid =
      start_noted_run("/bin/sh", argv, script_path.string(), (out / "stderr.txt").string(), &slot);
  if (pid <= 0) return -1;
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  note_run_ended(slot);
  if (waited != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The runner's exit status when the program ended before the last line of its script: a job
// left unchanged asks nothing at the close, and a script's answer to the save question then
// finds the program gone.
constexpr int HEADLESS_ENDED_BEFORE_THE_SCRIPT = 2;
// The runner's exit status when the program was still running a minute after the script's end
// closed its window (a question left unanswered, or a program that does not end).
constexpr int HEADLESS_LEFT_RUNNING = 3;

// True when a run's status says the program ended by itself: not crashed, not left running past
// the script, not refused by the runner.
inline bool ended_by_itself(int status) {
  return status == 0 || status == HEADLESS_ENDED_BEFORE_THE_SCRIPT;
}

// The cell of the value after a label in a screen's cells (a dump, or cells read off the real
// window; one line a row): its row and column, or false when no row holds the label or its
// value.
inline bool find_value_cell(const std::string& cells, const std::string& label, int* row,
                            int* column) {
  std::istringstream lines(cells);
  int r = 0;
  for (std::string line; std::getline(lines, line); ++r) {
    const size_t at = line.find(label);
    if (at == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', at + label.size());
    if (value == std::string::npos) return false;
    // Cells, not bytes: a cell the face does not read takes three bytes.
    int cells_before = 0;
    for (size_t k = 0; k < value; ++k)
      cells_before += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
    *row = r;
    *column = cells_before;
    return true;
  }
  return false;
}

// Row `row` of a dump (its lines counted from 0), or "" past its last.
inline std::string dump_row(const std::string& text, int row) {
  size_t start = 0;
  for (int r = 0; r < row && start != std::string::npos; ++r) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  return text.substr(start, text.find('\n', start) - start);
}

// The line of a dump that holds a label, or "".
inline std::string dump_line_with(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return "";
  const size_t start = text.rfind('\n', at) + 1;
  return text.substr(start, text.find('\n', at) - start);
}

// The value after a label on its line of a dump (the first word after it), or "".
inline std::string dump_value_after(const std::string& text, const std::string& label) {
  const std::string line = dump_line_with(text, label);
  size_t at = line.find(label);
  if (at == std::string::npos) return "";
  at = line.find_first_not_of(' ', at + label.size());
  if (at == std::string::npos) return "";
  return line.substr(at, line.find(' ', at) - at);
}

// The words of the line of a dump that holds a label, after the label (split at blanks).
inline std::vector<std::string> dump_words_after(const std::string& text, const std::string& label) {
  const std::string line = dump_line_with(text, label);
  const size_t at = line.find(label);
  std::vector<std::string> words;
  if (at == std::string::npos) return words;
  std::istringstream in(line.substr(at + label.size()));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}
