// A judged test whose judge is never there, for the judge helper's test to run in a process of
// its own (tests/tools/test_judge.cpp); it is no test of the suite.
#include <gtest/gtest.h>

#include "tests/support/judge.h"

TEST(JudgeProbe, AJudgedTestWithoutItsJudge) {
  SKIP_WITHOUT_JUDGE("made-up-reader", "made-up-reader is not installed here");
  ADD_FAILURE() << "the test went on without its judge";
}
