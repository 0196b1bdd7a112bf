// Calls looked up in a library at their first use: every call found fills its pointer and can
// be called; a library or a call that is not there is said, and what is missing stays null, so
// that no caller goes on with half a table.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <new>
#include <string>

#include "platform/library_calls.h"

namespace {

struct MathCalls {
  double (*cos)(double) = nullptr;
  double (*hypot)(double, double) = nullptr;
};

TEST(LibraryCalls, EveryCallFoundIsFilledAndAMissingOneIsSaid) {
  struct Case {
    const char* what;
    const char* library;
    const char* second_name;
    bool loaded;
    bool first_filled;
    bool second_filled;
    const char* why;  // in what the loader says of a failure
  };
  const Case cases[] = {
      {"every call there", "libm.so.6", "hypot", true, true, true, ""},
      {"a call missing", "libm.so.6", "no_such_call_here", false, true, false,
       "it lacks no_such_call_here"},
      {"no such library", "libno-such-library.so.9", "hypot", false, false, false,
       "libno-such-library.so.9"},
  };
  for (const Case& c : cases) {
    MathCalls calls;
    std::string why;
    const bool loaded = load_library_calls(
        c.library, {LibraryCall{"cos", &calls.cos}, LibraryCall{c.second_name, &calls.hypot}},
        &why);
    EXPECT_EQ(loaded, c.loaded) << c.what;
    if (c.loaded) {
      EXPECT_EQ(why, "") << c.what;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_EQ(calls.cos != nullptr, c.first_filled) << c.what;
    EXPECT_EQ(calls.hypot != nullptr, c.second_filled) << c.what;
    if (calls.cos != nullptr) {
      EXPECT_DOUBLE_EQ(calls.cos(0.0), 1.0) << c.what;
    }
    if (calls.hypot != nullptr) {
      EXPECT_DOUBLE_EQ(calls.hypot(3.0, 4.0), 5.0) << c.what;
    }
  }
}

// A library that is there but that the system has no memory to map is no missing library: the
// load fails as an allocation does, so that the run ends short of memory and says so. In a child
// held to the address space it has, on a library no test of this program has loaded before.
TEST(LibraryCalls, ALibraryWithoutTheMemoryToMapItIsAFailedAllocation) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto held = static_cast<rlim_t>(pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)));
    const rlimit limit{held + 256 * 1024, held + 256 * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(5);
    void (*call)() = nullptr;
    try {
      std::string why;
      const bool loaded = load_library_calls(
          "libcairo.so.2", {LibraryCall{"cairo_debug_reset_static_data", &call}}, &why);
      _exit(loaded ? 2 : 3);
    } catch (const std::bad_alloc&) {
      _exit(0);
    }
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
  // 2: loaded after all; 3: said to be missing; 5: the limit could not be set.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
