// The output a command-line tool's run names. A run that ends without writing it (nothing could
// be made, an input was unreadable, the output could not be written, memory ran out) says so
// where a file of that name stands, naming it: an older file there is never taken for this
// run's output. The file is left as it was, never removed: it is the user's.
#pragma once

#include <cstdio>
#include <string>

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

// ---- Test hooks ----
void reset_run_output();
