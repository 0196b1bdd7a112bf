// The exit statuses of the program's command-line tools: one scheme for every tool, one status
// per kind of outcome, so that a script running any of them reads the result the same way.
// Each tool's --help prints EXIT_STATUS_HELP (with its own lines where a status does not apply).
#pragma once

constexpr int EXIT_STATUS_DONE = 0;          // everything asked for was made and written
constexpr int EXIT_STATUS_NOTHING_MADE = 1;  // the input was read, but nothing could be made of it
constexpr int EXIT_STATUS_USAGE = 2;         // a bad command line
constexpr int EXIT_STATUS_UNREADABLE = 3;    // an input is missing, not a file, unreadable or too large
constexpr int EXIT_STATUS_NOT_WRITTEN = 4;   // the output could not be written; an old one is untouched
constexpr int EXIT_STATUS_PARTIAL = 5;       // written, but without some of what was asked (listed)

constexpr char EXIT_STATUS_HELP[] =
    "exit status: 0 done; 1 nothing could be made; 2 a bad command line; 3 an input is missing,\n"
    "not a file, unreadable or too large; 4 the output could not be written (an old file is left\n"
    "as it was); 5 written, but without some of what was asked (each left out is listed).\n";
