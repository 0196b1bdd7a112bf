// The output a command-line tool's run names. A run that ends without writing it (nothing could
// be made, an input was unreadable, the output could not be written, memory ran out) says so
// where a file of that name stands, naming it: an older file there is never taken for this
// run's output. The file is left as it was, never removed: it is the user's.
#pragma once

#include <cstdio>
#include <string>

#include "platform/files.h"

// Whether the output a run names is its standard output, whatever the name: "-", or any name
// that leads to the very file, pipe or device standard output is (/dev/stdout, a link to it,
// /proc/self/fd/1, the file standard output was sent to). A run whose data goes there tells its
// report on standard error, so that nothing but the data reaches the reader. Asked before the
// save, which may put a new file at the name.
bool output_is_standard_output(const std::string& path);

// Where a run's report lines go: standard error when its output is standard output, else
// standard output. Fixed by name_run_output; standard output before it is called.
std::FILE* run_report_stream();

// Names the run's output as the user gave it, once the command line is read, and fixes where
// the run's report goes. Standard output, however it is named, is no file and is never named.
void name_run_output(const std::string& path);

// As the run ends with `status` (platform/exit_status.h): when the status says that nothing was
// written and the named output is a file that is there, writes "PROGRAM: OUT was left as it
// was: it is not the output of this run" to standard error. run_program_main calls it.
void tell_output_left(const char* program, int status);

// The exit status of a run whose output's save ended with `result` (platform/exit_status.h):
// done (written, but without some of what the old file carried, which the save told: partly
// done); written with the old file kept under another name; refused for another user's link or
// file, or a file this user may not write; else not written.
int save_exit_status(SaveResult result);

// Tells what became of the run's output, named OUT as the user gave it, after its save ended
// with `result` and, unless it is SAVE_OK, the save's `words`: the backup it kept ("the old OUT
// was kept as BAK") on the report stream; "PROGRAM: WORDS" on standard error when the new file
// was written but the old one is kept under another name; "PROGRAM: OUT was not written: WORDS"
// when the save failed or was refused. The run's exit status for it (save_exit_status).
int tell_output_saved(const char* program, const std::string& out, SaveResult result,
                      const std::string& words);

// A reader's refusal of the run's input, in the words that tell why: another program's change to
// an input while it was read (changed_run_input_words), of which what the reader found is but a
// consequence, or else the reader's own `words`.
std::string reader_refusal_words(const std::string& words);

// ---- Test hooks ----
void reset_run_output();
