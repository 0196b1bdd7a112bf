// The README's first job in the real window, as a newcomer's hand makes it: the pointer glides to
// each place a step names at a hand's pace and the key or click comes the moment it arrives; the
// rests a step takes are only the hand's own (it sees what a key did before the next). The
// program it saves is read back by the machine's interpreter and judged as the headless journey
// judges it, and the whole job takes well under the five minutes a newcomer is promised.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/shell/first_job_steps.h"
#include "tests/shell/script_hand.h"
#include "tests/support/real_window.h"

namespace {

namespace fs = std::filesystem;

TEST(RealWindowFirstJob, TheReadmesFirstJobAtAHandsPaceGivesTheProgramItDescribes) {
  SKIP_WITHOUT_REAL_WINDOW();
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  RealWindow window("first_job");
  ASSERT_TRUE(window.start(&why)) << why;
  const auto started = std::chrono::steady_clock::now();
  ScriptHand hand(window);
  window.move(SCRIPT_HAND_START_X, SCRIPT_HAND_START_Y);
  for (size_t k = 0; k < std::size(FIRST_JOB_STEPS); ++k) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    hand.replay(FIRST_JOB_STEPS[k]);
    window.shot("step-" + std::to_string(k + 1));
  }
  const fs::path program = window.program_folder() / "plate7.NC";
  const fs::path job = window.folder() / "plate7.job";
  ASSERT_TRUE(window.wait_for_file(program)) << "the program was not saved where the README says";
  ASSERT_TRUE(window.wait_for_file(job)) << "the job was not saved";
  const auto spent = std::chrono::steady_clock::now() - started;
  EXPECT_LT(spent, std::chrono::minutes(5)) << "the first job took longer than a newcomer is told";
  judge_first_job(program, job, window.folder());
}

}  // namespace
