// The judges of the suite: the outside programs a test reads the program's output back with
// (the machine interpreter rs274, the G-code reader, ezdxf, hp2xx) and the private X server of
// the real-window journeys. A developer's machine without one skips the tests it judges and
// says why; a CI machine (the environment variable CI set, as CI services and .ci/run set it)
// fails each of them by the judge's name, so that a judge that failed to install can never
// turn a run green with nothing judged.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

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
