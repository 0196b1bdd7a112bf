// The output a command-line tool's run names. A run that ends without writing it (nothing could
// be made, an input was unreadable, the output could not be written, memory ran out) says so
// where a file of that name stands, naming it: an older file there is never taken for this
// run's output. The file is left as it was, never removed: it is the user's.
#pragma once

#include <string>

// Names the run's output as the user gave it, once the command line is read; "-" (standard
// output) is no file and is never named.
void name_run_output(const std::string& path);

// As the run ends with `status` (platform/exit_status.h): when the status says that nothing was
// written and the named output is a file that is there, writes "PROGRAM: OUT was left as it
// was: it is not the output of this run" to standard error. run_program_main calls it.
void tell_output_left(const char* program, int status);

// ---- Test hooks ----
void reset_run_output();
