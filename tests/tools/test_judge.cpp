// A test whose judge is missing: skipped on a developer's machine, failed by the judge's name
// where CI is set. The judged test without its judge is a program of its own (judge_probe),
// run here with and without CI in its environment.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProbeRun {
  int status = -1;
  std::string output;
};

ProbeRun run_judged_test(const char* ci) {
  const std::string command = std::string(ci == nullptr ? "env -u CI" : "env CI=") +
                              (ci == nullptr ? "" : ci) +
                              " '" JUDGE_PROBE "' 2>&1";
  ProbeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(JudgeHelper, AMissingJudgeSkipsHereAndFailsByNameUnderCi) {
  struct Case {
    const char* ci;  // null: not in the environment
    bool fails;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"1", true}, Case{"true", true}}) {
    SCOPED_TRACE(c.ci == nullptr ? "CI unset" : std::string("CI=") + c.ci);
    const ProbeRun run = run_judged_test(c.ci);
    EXPECT_EQ(run.status != 0, c.fails) << run.output;
    EXPECT_EQ(run.output.find("the test went on without its judge"), std::string::npos)
        << run.output;
    if (c.fails) {
      EXPECT_NE(run.output.find("the judge made-up-reader is missing"), std::string::npos)
          << run.output;
    } else {
      EXPECT_NE(run.output.find("[  SKIPPED ]"), std::string::npos) << run.output;
    }
  }
}

}  // namespace
