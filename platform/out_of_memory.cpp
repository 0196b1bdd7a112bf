#include "platform/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/large_page_heap.h"
#include "platform/run_output.h"

namespace {

// The program named in the terminate handler's message; set once, before the body runs.
const char* g_program_name = "brenvik";
// Set by the allocator's handler at the first failure of the run.
bool g_memory_ran_out = false;
// The report was written: once is enough.
bool g_reported = false;

constexpr char OUT_OF_MEMORY_TEXT[] =
    ": out of memory: the system gave no more, so the run stopped before it was done\n";

void write_all(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// An exception no handler met: out of memory ends as every out of memory does; anything else
// goes on to the library's own report and abort.
[[noreturn]] void end_uncaught() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    write_out_of_memory_report(g_program_name);
    _exit(EXIT_STATUS_OUT_OF_MEMORY);
  } catch (...) {
  }
  std::abort();
}

// Every failed allocation comes here before its throw: noted, then thrown as the library would.
void note_failed_allocation() {
  g_memory_ran_out = true;
  throw std::bad_alloc();
}

}  // namespace

bool memory_ran_out() { return g_memory_ran_out; }

const char* run_program_name() { return g_program_name; }

void write_out_of_memory_report(const char* program) {
  g_memory_ran_out = true;
  if (g_reported) return;
  g_reported = true;
  write_all(program, std::strlen(program));
  write_all(OUT_OF_MEMORY_TEXT, sizeof OUT_OF_MEMORY_TEXT - 1);
}

int run_program_main(const char* program, int (*body)(int argc, char** argv), int argc,
                     char** argv) {
  keep_freed_memory();
  use_large_page_heap();
  g_program_name = program;
  std::set_terminate(end_uncaught);
  std::set_new_handler(note_failed_allocation);
  int status = EXIT_STATUS_OUT_OF_MEMORY;
  try {
    status = body(argc, argv);
  } catch (const std::bad_alloc&) {
    g_memory_ran_out = true;
  }
  if (g_memory_ran_out) {
    write_out_of_memory_report(program);
    status = EXIT_STATUS_OUT_OF_MEMORY;
  }
  tell_output_left(program, status);
  return status;
}
