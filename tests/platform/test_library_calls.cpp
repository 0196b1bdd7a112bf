// Calls looked up in a library at their first use: every call found fills its pointer and can
// be called; a library or a call that is not there is said, and what is missing stays null, so
// that no caller goes on with half a table.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
