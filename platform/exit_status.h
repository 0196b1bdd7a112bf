// The exit statuses of the program's command-line tools: one scheme for every tool, one status
// per kind of outcome, so that a script running any of them reads the result the same way. The
// table below is the one place they are told: each tool's --help prints it (exit_status_help,
// with its own lines where a status does not apply), and the end of every run
// (run_program_main) reads in it whether the run wrote its output.
#pragma once

#include <string>

constexpr int EXIT_STATUS_DONE = 0;          // everything asked for was made and written
constexpr int EXIT_STATUS_NOTHING_MADE = 1;  // the input was read, but nothing could be made of it
constexpr int EXIT_STATUS_USAGE = 2;         // a bad command line
// An input is missing, not a file, unreadable or too large, or was changed while it was read.
constexpr int EXIT_STATUS_UNREADABLE = 3;
constexpr int EXIT_STATUS_NOT_WRITTEN = 4;   // the output could not be written; an old one is untouched
constexpr int EXIT_STATUS_PARTIAL = 5;       // written, but without some of what was asked (listed)
// Written, but the file it replaced could not take its backup's name: it is kept under another
// name, which the run says.
constexpr int EXIT_STATUS_OLD_KEPT_ELSEWHERE = 6;
// Not written, and refused before anything was: the output's name leads through a link, or to a
// file, of another user in a folder where everyone may write, or to a file this user may not
// write. What stands there is left as it was.
constexpr int EXIT_STATUS_REFUSED = 7;

struct ExitStatusMeaning {
  int status;
  bool output_written;  // the run wrote its output (an older file there is no longer what it was)
  const char* words;    // for --help
};
constexpr ExitStatusMeaning EXIT_STATUSES[] = {
    {EXIT_STATUS_DONE, true, "done"},
    {EXIT_STATUS_NOTHING_MADE, false, "nothing could be made"},
    {EXIT_STATUS_USAGE, false, "a bad command line"},
    {EXIT_STATUS_UNREADABLE, false,
     "an input is missing, not a file, unreadable or too large, or changed while it was read"},
    {EXIT_STATUS_NOT_WRITTEN, false,
     "the output could not be written (an old file is left as it was)"},
    {EXIT_STATUS_PARTIAL, true,
     "written, but without some of what was asked (each left out is listed)"},
    {EXIT_STATUS_OLD_KEPT_ELSEWHERE, true,
     "written, but the old file is not at its backup's name: where it is kept is told"},
    {EXIT_STATUS_REFUSED, false,
     "not written: the output's name is a link or a file of another user in a folder where "
     "everyone may write, or a file this user may not write (left as it was)"},
};

// The statuses in words, as every tool's help ends: "exit status: 0 done; 1 ...", wrapped.
std::string exit_status_help();

// Whether a run that ended with `status` wrote its output.
bool exit_status_wrote_output(int status);
