// Every program of ours starts through run_program_main (platform/out_of_memory.cpp): out of
// memory is then a message and exit status 1 in each, and each runs on the heap of large pages.
// A main that starts another way fails here by file and line. The run itself: a body that runs
// out of memory, directly, where no handler can meet the throw, or caught on the way by a part
// of the work that then went on, ends with the message and 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/out_of_memory.h"
#include "tests/support/home_checks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEW_ENDS_THE_RUN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NEW_ENDS_THE_RUN 1
#endif

namespace {

const std::vector<AllowedPlace> GENERATOR_MAINS = {
    {"tools/make_catalogue.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_factory_files.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_help.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_interface_font.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_palette_file.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_pictures.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_serial_files.cpp", "main", "a generator of the data files: the build runs it, never a user"},
    {"tools/make_stroke_fonts.cpp", "main", "a generator of the data files: the build runs it, never a user"},
};

}  // namespace

// The mains whose first statement does not hand the program to run_program_main, however their
// head is laid out over lines.
std::string check_home_program_main(const SourceTree& tree) {
  std::vector<SourceMatch> others;
  for (const auto& file : tree.files)
    for (const FunctionBody& f : file->functions) {
      if (f.qualified != "main") continue;
      bool hands_on = false;
      if (f.first < f.end)
        for (const Token& t : file->statements[f.first].tokens) hands_on = hands_on || t.text == "run_program_main";
      if (!hands_on) others.push_back(match_at(*file, file->statements[f.first - 1], f.line));
    }
  return list_bypasses(others, GENERATOR_MAINS);
}

TEST(HomeProgramMain, EveryProgramStartsThroughRunProgramMain) {
  const std::string report = check_home_program_main(program_tree());
  EXPECT_EQ(report, "") << report;
}

namespace {

// How a body run in a child as a program's main ended: its status (-1 after a signal) and what
// it wrote on standard error.
struct Ended {
  int status = -1;
  std::string error;
};

Ended run_as_main(int (*body)(int, char**)) {
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(error_pipe[1], STDERR_FILENO);
    // Set by hand, so that the start does not start this test program again.
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
    char name[] = "test";
    char* argv[] = {name, nullptr};
    _exit(run_program_main("brenvik-test", body, 1, argv));
  }
  close(error_pipe[1]);
  Ended ended;
  char block[1024];
  ssize_t got = 0;
  while ((got = read(error_pipe[0], block, sizeof block)) > 0) ended.error.append(block, got);
  close(error_pipe[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  return ended;
}

int throws_out_of_memory(int, char**) { throw std::bad_alloc(); }

// Out of memory where no handler can meet it: a function that promised not to throw.
[[gnu::noinline]] void run_out_of_memory() { throw std::bad_alloc(); }
void promised_not_to_throw() noexcept { run_out_of_memory(); }
int ends_unhandled(int, char**) {
  promised_not_to_throw();
  return 0;
}

// A part of the work that gave up for want of memory, caught on the way; the body ends as if
// all went well.
int gives_up_a_part(int, char**) {
  volatile size_t too_much = size_t{1} << 62;
  try {
    void* volatile block = ::operator new(too_much);
    ::operator delete(block);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

int ends_well(int, char**) { return 0; }

TEST(HomeProgramMain, OutOfMemoryIsTheMessageAndStatus1WhereverItIsThrown) {
  struct Case {
    const char* name;
    int (*body)(int, char**);
    int status;
    bool told;
  };
  const Case cases[] = {
      {"thrown to the main", throws_out_of_memory, EXIT_STATUS_OUT_OF_MEMORY, true},
      {"thrown where nothing may throw", ends_unhandled, EXIT_STATUS_OUT_OF_MEMORY, true},
      {"caught on the way, the run told done", gives_up_a_part, EXIT_STATUS_OUT_OF_MEMORY, true},
      {"a run that ends well", ends_well, 0, false},
  };
  for (const Case& c : cases) {
#ifdef NEW_ENDS_THE_RUN
    // The address sanitizer ends the run at an allocation it refuses instead of throwing.
    if (c.body == gives_up_a_part) continue;
#endif
    const Ended ended = run_as_main(c.body);
    EXPECT_EQ(ended.status, c.status) << c.name << ": " << ended.error;
    EXPECT_EQ(ended.error.find("brenvik-test: out of memory: ") == 0, c.told)
        << c.name << ": " << ended.error;
  }
}

}  // namespace
