// Journeys typed with no rest: every wait of the script taken out and each key coming at once
// with the input before it, ahead of the window that input opens, as a hand types ahead of the
// screen. Run again with seeds that part some keys from their burst, so that they come after the
// window opened instead: the job and the program saved must be those of the same journey typed
// slowly, every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/undo_journey.h"
#include "tests/shell/first_job_steps.h"
#include "tests/shell/saving_journey.h"

namespace {

using saving_journey::expect_no_rest_saves_the_same;

// Seeds of the runs with no rest: 0 keeps every burst whole, the others part it their own ways.
constexpr int NO_REST_SEED_COUNT = 12;

TEST(NoRest, TheReadmesFirstJobTypedWithNoRestSavesWhatItsSlowRunSaves) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  expect_no_rest_saves_the_same("brenvik_no_rest_first_job", script,
                                {"plate7.job", "program/plate7.NC"}, NO_REST_SEED_COUNT);
}

// Seeded journeys of mixed edits as a user makes them: items drawn from their forms, values typed
// on their pages, items deleted, the job saved after each edit and every step then undone and
// redone. Every job saved on the way (kept as the runner's copies) is the slow run's.
TEST(NoRest, SeededEditJourneysTypedWithNoRestSaveWhatTheirSlowRunsSave) {
  for (const uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("journey seed " + std::to_string(seed));
    std::vector<std::string> edits;
    const std::string script = undo_journey::journey_script(seed, 6, &edits);
    std::vector<std::string> files = {undo_journey::JOB};
    for (size_t k = 0; k <= edits.size(); ++k) {
      files.push_back("../s" + std::to_string(k));
      if (k < edits.size()) files.push_back("../u" + std::to_string(k));
      if (k > 0) files.push_back("../r" + std::to_string(k));
    }
    expect_no_rest_saves_the_same("brenvik_no_rest_edits_" + std::to_string(seed), script, files,
                                  NO_REST_SEED_COUNT);
  }
}

}  // namespace
