// Journeys typed with no rest: every wait of the script taken out and each key coming at once
// with the input before it, ahead of the window that input opens, as a hand types ahead of the
// screen. Run again with seeds that part some keys from their burst, so that they come after the
// window opened instead, and on a machine that stalls the program at seeded places: the job and
// the program saved must be those of the same journey typed slowly, every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/editor/undo_journey.h"
#include "tests/shell/first_job_steps.h"
#include "tests/shell/load_journeys.h"
#include "tests/shell/saving_journey.h"

namespace {

using saving_journey::expect_no_rest_saves_the_same;
using saving_journey::expect_variants_save_as_slow;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;

// Seeds of the runs with no rest: 0 keeps every burst whole, the others part it their own ways.
constexpr int NO_REST_SEED_COUNT = 12;
// Seeds of the runs on a machine that stalls the program, in every suite run (see stall_seeds).
constexpr int STALL_SEED_COUNT = 3;

// The seeds of the runs on a stalled machine: a few in every suite run, a run of
// BRENVIK_STALL_SEEDS more (from a seed of its own each time the switch is set) when asked.
struct StallSeeds {
  int first = 1;
  int count = STALL_SEED_COUNT;
};

StallSeeds stall_seeds() {
  StallSeeds seeds;
  if (const char* many = std::getenv("BRENVIK_STALL_SEEDS")) {
    seeds.count = std::max(1, std::atoi(many));
    if (const char* from = std::getenv("BRENVIK_STALL_FIRST_SEED")) seeds.first = std::atoi(from);
  }
  return seeds;
}

// The journey typed slowly, then on a stalled machine under each of the stall seeds and of
// `kept_seeds` (schedules once seen to go wrong, run every time): each run's files equal the slow
// run's.
// `late_echoes`: the window reports the program's own moves of the pointer late, wherever the
// seed puts them among the hand's keys (the seed of the stalls is theirs too).
void expect_stalled_runs_save_the_same(const std::string& name, const std::string& script,
                                       const std::vector<std::string>& files,
                                       const std::vector<int>& kept_seeds = {},
                                       bool late_echoes = false) {
  const JourneyFiles slow = run_saving_journey(name + "_slow", script, files, "");
  ASSERT_TRUE(ended_by_itself(slow.status)) << slow.stderr_text;
  for (size_t k = 0; k < files.size(); ++k)
    ASSERT_FALSE(slow.files[k].empty()) << "the slow run saved no " << files[k];
  const StallSeeds seeds = stall_seeds();
  std::vector<Variant> variants;
  std::vector<int> all = kept_seeds;
  for (int seed = seeds.first; seed < seeds.first + seeds.count; ++seed)
    if (std::find(all.begin(), all.end(), seed) == all.end()) all.push_back(seed);
  for (const int seed : all)
    variants.push_back({"seed" + std::to_string(seed), script,
                        "--stall " + std::to_string(seed) +
                            (late_echoes ? " --late-echoes " + std::to_string(seed) : "")});
  expect_variants_save_as_slow(name, slow, variants, files);
}

std::vector<std::string> edit_journey_files(const std::vector<std::string>& edits) {
  std::vector<std::string> files = {undo_journey::JOB};
  for (size_t k = 0; k <= edits.size(); ++k) {
    files.push_back("../s" + std::to_string(k));
    if (k < edits.size()) files.push_back("../u" + std::to_string(k));
    if (k > 0) files.push_back("../r" + std::to_string(k));
  }
  return files;
}

TEST(NoRest, TheReadmesFirstJobTypedWithNoRestSavesWhatItsSlowRunSaves) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  expect_no_rest_saves_the_same("brenvik_no_rest_first_job", script,
                                {"plate7.job", "program/plate7.NC"}, NO_REST_SEED_COUNT);
}

// The same job on a busy machine and a hand that does not wait for it: the program stalled at
// seeded places (reads of the clock and the queue, pumps, paints) for up to half a second, the
// hand's events each a seeded 0 to 0.5 s after the one before, delivered when the clock comes to
// them. What a key or click acts on is where and when the hand made it: the key typed on the
// plate's edge opens its page, the first corner click of the text box is no drag, the font's
// question takes the key typed for it. Seed 225 stalls the program as the hand glides off the
// placed "Plate 7" between its letters and back onto them on its way to the side panel: the
// hover's period ran out by the stalled clock while the move back waited unread, the text's page
// closed and the click meant for its Font row found the zoom buttons. Seed 500 stalls the
// program as the Preferences form opens on its OK/CANCEL bar: the hand's glide to the Units row
// and its click there came in at once, the bar's opening dropped the glide as left over, and
// the click, read by the bar with nothing under it, was lost; Units stayed Inches, no new job's
// question came, and the d meant for its Discard opened the Draw menu.
TEST(Stalled, TheReadmesFirstJobOnAStalledMachineSavesWhatItsSlowRunSaves) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  expect_stalled_runs_save_the_same("brenvik_stall_first_job", script,
                                    {"plate7.job", "program/plate7.NC"}, {225, 500});
}

// The same job on a stalled machine whose window reports the program's own moves of the pointer
// late: the question of the font's kind, the lists and the forms bring the pointer to themselves,
// and the motion of that move comes in after keys the hand typed meanwhile, wherever the seed
// puts it. It is no motion of the hand's: no list's cursor, form row or hover follows it, and
// every run saves what the slow run saves.
TEST(LateEchoes, TheReadmesFirstJobWithTheProgramsMovesReportedLateSavesWhatItsSlowRunSaves) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  expect_stalled_runs_save_the_same("brenvik_late_echo_first_job", script,
                                    {"plate7.job", "program/plate7.NC"}, {}, true);
}

// The seeded journeys of forms, lists, questions, the TrueType list, saves followed at once by
// typing, with the program's own moves reported late on a stalled machine.
TEST(LateEchoes, SeededJourneysWithTheProgramsMovesReportedLateSaveWhatTheirSlowRunsSave) {
  for (const uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("journey seed " + std::to_string(seed));
    const load_journeys::Journey journey = load_journeys::seeded_journey(seed);
    expect_stalled_runs_save_the_same("brenvik_late_echo_" + journey.name, journey.script,
                                      {journey.job, journey.program}, {}, true);
  }
}

// Seeded journeys of mixed edits as a user makes them: items drawn from their forms, values typed
// on their pages, items deleted, the job saved after each edit and every step then undone and
// redone. Every job saved on the way (kept as the runner's copies) is the slow run's.
TEST(NoRest, SeededEditJourneysTypedWithNoRestSaveWhatTheirSlowRunsSave) {
  for (const uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("journey seed " + std::to_string(seed));
    std::vector<std::string> edits;
    const std::string script = undo_journey::journey_script(seed, 6, &edits);
    expect_no_rest_saves_the_same("brenvik_no_rest_edits_" + std::to_string(seed), script,
                                  edit_journey_files(edits), NO_REST_SEED_COUNT);
  }
}

// The seeded edit journeys on a stalled machine: forms, pages, deletions, saves followed at once
// by the next edit, undo and redo, each job saved on the way the slow run's.
TEST(Stalled, SeededEditJourneysOnAStalledMachineSaveWhatTheirSlowRunsSave) {
  std::vector<std::string> edits;
  const std::string script = undo_journey::journey_script(1, 6, &edits);
  expect_stalled_runs_save_the_same("brenvik_stall_edits", script, edit_journey_files(edits));
}

}  // namespace
