// The judges of the suite: the outside programs a test reads the program's output back with
// (the machine interpreter rs274, the G-code reader, ezdxf, hp2xx, the page reader that builds
// the help page as a browser does) and the private X server of the real-window journeys. A
// developer's machine without one skips the tests it judges and says why; a CI machine (the
// environment variable CI set, as CI services and .ci/run set it) fails each of them by the
// judge's name, so that a judge that failed to install can never turn a run green with nothing
// judged. Every judged test asks for its judge through SKIP_WITHOUT_JUDGE, in the test's own
// body (a skip or failure in a helper would end the helper alone), before anything it reads
// back: no judged test fails for want of its judge outside CI, and none passes without it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// True when a missing judge fails the test instead of skipping it.
inline bool judges_required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && ci[0] != '\0';
}

// Ends the running test for want of `judge`, with `why`: a skip, or a failure under CI.
#define SKIP_WITHOUT_JUDGE(judge, why)                                                     \
  do {                                                                                     \
    if (judges_required())                                                                 \
      GTEST_FAIL() << "the judge " << (judge) << " is missing and CI is set: " << (why);   \
    GTEST_SKIP() << (why);                                                                 \
  } while (0)

// Ends the running test for want of `judge` unless `available(&why)` finds it there; in the
// test's own body, before the test makes anything the judge reads back.
#define REQUIRE_JUDGE(judge, available)                                        \
  do {                                                                         \
    std::string judge_missing_why_;                                            \
    if (!(available)(&judge_missing_why_)) SKIP_WITHOUT_JUDGE(judge, judge_missing_why_); \
  } while (0)
