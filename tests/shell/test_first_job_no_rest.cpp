// Journeys typed with no rest: every wait of the script taken out and each key coming at once
// with the input before it, ahead of the window that input opens, as a hand types ahead of the
// screen. Run again with seeds that part some keys from their burst, so that they come after the
// window opened instead: the job and the program saved must be those of the same journey typed
// slowly, every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/editor/undo_journey.h"
#include "tests/shell/first_job_steps.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Seeds of the runs with no rest: 0 keeps every burst whole, the others part it their own ways.
constexpr int NO_REST_SEED_COUNT = 12;
// Runs side by side: each is a program of its own, waiting on nothing but its own work.
constexpr int NO_REST_RUNS_AT_ONCE = 3;
// Seeds of the runs on a machine that stalls the program, in every suite run (see stall_seeds).
constexpr int STALL_SEED_COUNT = 3;

struct JourneyFiles {
  int status = -1;
  std::string stderr_text;
  std::vector<std::string> files;  // the bytes of each file asked for, "" when missing
};

// Runs `script` headless in a folder of its own (`options` to the runner) and reads back the
// files it should have saved, relative to the working folder ("program/..." for the program's
// folder).
JourneyFiles run_saving_journey(const std::string& name, const std::string& script,
                  const std::vector<std::string>& files, const std::string& options) {
  const fs::path folder = make_test_folder(name);
  fs::create_directories(folder / "work");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  JourneyFiles saved;
  saved.status = run_headless_script(folder / "work", folder / "program", folder,
                                     script + "close\n", options);
  saved.stderr_text = read_file_bytes((folder / "stderr.txt").string());
  for (const std::string& file : files) {
    const fs::path path = file.rfind("program/", 0) == 0 ? folder / file : folder / "work" / file;
    saved.files.push_back(fs::exists(path) ? read_file_bytes(path.string()) : std::string());
  }
  if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder);
  return saved;
}

// The journey typed slowly, then under the runner's `option` with every seed from `first_seed`
// (`seed_count` of them): each run's files equal the slow run's.
void expect_runs_save_the_same(const std::string& name, const std::string& script,
                               const std::vector<std::string>& files, const std::string& option,
                               int first_seed, int seed_count) {
  const JourneyFiles slow = run_saving_journey(name + "_slow", script, files, "");
  ASSERT_TRUE(ended_by_itself(slow.status)) << slow.stderr_text;
  for (size_t k = 0; k < files.size(); ++k)
    ASSERT_FALSE(slow.files[k].empty()) << "the slow run saved no " << files[k];
  const int end = first_seed + seed_count;
  for (int first = first_seed; first < end; first += NO_REST_RUNS_AT_ONCE) {
    std::vector<std::future<JourneyFiles>> runs;
    for (int seed = first; seed < std::min(first + NO_REST_RUNS_AT_ONCE, end); ++seed)
      runs.push_back(std::async(std::launch::async, [=] {
        return run_saving_journey(name + "_seed" + std::to_string(seed), script, files,
                                  option + " " + std::to_string(seed));
      }));
    for (size_t r = 0; r < runs.size(); ++r) {
      const int seed = first + static_cast<int>(r);
      const JourneyFiles fast = runs[r].get();
      EXPECT_TRUE(ended_by_itself(fast.status)) << "seed " << seed << ": " << fast.stderr_text;
      for (size_t k = 0; k < files.size(); ++k)
        EXPECT_TRUE(fast.files[k] == slow.files[k])
            << "seed " << seed << ": " << files[k]
            << (fast.files[k].empty() ? " was not saved" : " differs from the slow run's");
    }
  }
}

void expect_no_rest_saves_the_same(const std::string& name, const std::string& script,
                                   const std::vector<std::string>& files) {
  expect_runs_save_the_same(name, script, files, "--no-rest", 0, NO_REST_SEED_COUNT);
}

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

TEST(NoRest, TheReadmesFirstJobTypedWithNoRestSavesWhatItsSlowRunSaves) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  expect_no_rest_saves_the_same("brenvik_no_rest_first_job", script,
                                {"plate7.job", "program/plate7.NC"});
}

// The same job on a busy machine and a hand that does not wait for it: the program stalled at
// seeded places (reads of the clock and the queue, pumps, paints) for up to half a second, the
// hand's events each a seeded 0 to 0.5 s after the one before, delivered when the clock comes to
// them. What a key or click acts on is where and when the hand made it: the key typed on the
// plate's edge opens its page, the first corner click of the text box is no drag, the font's
// question takes the key typed for it.
TEST(Stalled, TheReadmesFirstJobOnAStalledMachineSavesWhatItsSlowRunSaves) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  const StallSeeds seeds = stall_seeds();
  expect_runs_save_the_same("brenvik_stall_first_job", script, {"plate7.job", "program/plate7.NC"},
                            "--stall", seeds.first, seeds.count);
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
    expect_no_rest_saves_the_same("brenvik_no_rest_edits_" + std::to_string(seed), script, files);
  }
}

// The seeded edit journeys on a stalled machine: forms, pages, deletions, saves followed at once
// by the next edit, undo and redo, each job saved on the way the slow run's.
TEST(Stalled, SeededEditJourneysOnAStalledMachineSaveWhatTheirSlowRunsSave) {
  std::vector<std::string> edits;
  const std::string script = undo_journey::journey_script(1, 6, &edits);
  std::vector<std::string> files = {undo_journey::JOB};
  for (size_t k = 0; k <= edits.size(); ++k) {
    files.push_back("../s" + std::to_string(k));
    if (k < edits.size()) files.push_back("../u" + std::to_string(k));
    if (k > 0) files.push_back("../r" + std::to_string(k));
  }
  const StallSeeds seeds = stall_seeds();
  expect_runs_save_the_same("brenvik_stall_edits", script, files, "--stall", seeds.first,
                            seeds.count);
}

// On the NC page a second Ctrl+S saves the program under the name the first one asked for, and
// asks nothing. A name typed on with no rest as for the first save (a burst typed before the user
// could see that no question came) goes nowhere: not into the program, which stays as saved, and
// nothing is left to ask about when the program ends.
TEST(NoRest, ANameTypedAfterASaveThatAsksNothingStaysOutOfTheProgram) {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  const JourneyFiles once =
      run_saving_journey("brenvik_no_rest_first_save", script, {"program/plate7.NC"}, "");
  ASSERT_FALSE(once.files[0].empty()) << once.stderr_text;
  // Back to the program, and the save again as the first was typed.
  script += "click 650 31\nwait 1000\nkey Ctrl+S\ntype plate7\nkey Enter\nwait 1000\n";
  const JourneyFiles twice = run_saving_journey("brenvik_no_rest_second_save", script,
                                                {"program/plate7.NC"}, "--no-rest 0");
  EXPECT_EQ(twice.status, 0) << "the program did not end as asked: " << twice.stderr_text;
  EXPECT_TRUE(twice.files[0] == once.files[0]) << "the program saved again differs";
}

}  // namespace
