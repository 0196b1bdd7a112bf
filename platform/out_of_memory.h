// Out of memory in any program of ours (the window and every command-line tool) is a message
// and exit status 1, never an abort: each program's main runs its body through
// run_program_main, which catches what the allocator throws once the system has no more to
// give. A throw that no handler meets on its way (out of a destructor or a function that
// promised not to throw) ends in the same message through the terminate handler set there.
// The message is written without asking for memory.
#pragma once

#include "platform/exit_status.h"

// The exit status of a program that ran out of memory: nothing more could be made.
constexpr int EXIT_STATUS_OUT_OF_MEMORY = EXIT_STATUS_NOTHING_MADE;

// Runs `body` as the program's main: on a heap that keeps freed memory and, where the system
// lends them, on large pages (see large_page_heap.h), then guarded as above. `program` names
// the program in the message ("brenvik-nc"). A run in which memory ran out anywhere, whatever
// caught it and whatever the body made of it (a job taken for a damaged file, a program written
// without the items that failed), ends with the message and status 1. A run that ends having
// written nothing says so of the output it named (platform/run_output.h).
int run_program_main(const char* program, int (*body)(int argc, char** argv), int argc,
                     char** argv);

// Writes "PROGRAM: out of memory..." to standard error with the system's own write, without
// allocating, once a run; for a program that finds itself out of memory where a throw would not
// do (a reader that said so by its result). The run counts as one in which memory ran out.
void write_out_of_memory_report(const char* program);

// The program run_program_main runs ("brenvik" before it is called).
const char* run_program_name();

// True once an allocation of the run failed, whoever caught the throw: a part of the work that
// gave up for want of memory (and said so in its own words) may have left the rest short, so a
// tool asks before it writes what it made.
bool memory_ran_out();
