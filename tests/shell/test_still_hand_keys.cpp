// Keys typed after a click on a value of a page that the Drawing page's side panel shows. The
// click opens the page in its larger cells and the program brings the pointer onto the row
// clicked, away from the hand, which never moved. A window system under load may report the
// hand's unmoved place again late, after the program has taken keys: that report is no motion.
// The font list the Font row opens, and the page's rows after it, keep the keys where the
// program put the pointer, and the job saved is the one the same keys save with no such report.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/saving_journey.h"
#include "tests/support/full_sweeps.h"

namespace {

using saving_journey::expect_variants_save_as_slow;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;
using saving_journey::with_seeded_delays;

// A plate in millimetres fitted to the view, and a text "Plate 7" placed below it, the pointer
// on its letters so that the side panel shows its page (as the README's first job does it).
constexpr char STILL_HAND_TEXT_SHOWN[] =
    "wait 500\nkey Alt+f\nwait 300\nkey e\nwait 500\nclick 505 564\nwait 300\nkey m\nwait 300\n"
    "click 479 156\nwait 500\nkey Ctrl+F4\nwait 500\nkey d\nwait 500\n"
    "key d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype 0\nkey Enter\ntype 100\nkey Enter\n"
    "click 943 310\ntype 100\nkey Enter\nclick 943 350\ntype 200\nkey Enter\nclick 868 110\n"
    "wait 600\nclick 948 110\nwait 600\nkey a\nwait 600\n"
    "key d\nwait 300\nkey t\nwait 500\ntype Plate 7\nkey Enter\nwait 500\nclick 152 452\n"
    "wait 300\nclick 598 499\nwait 800\nmove 300 470\nwait 500\n";

// Where the hand clicks the shown page's Font value: over the Spacing row of the larger cells.
constexpr char STILL_HAND_REPORT[] = "move 920 350\n";

// The page's keys, one input a line: the Font value clicked, `t` for a TrueType face, the face
// below the one the list opens on, then Spacing (the row above Font) given 5; the page closed and
// the job saved.
const std::vector<std::string> STILL_HAND_PAGE_KEYS = {
    "click 920 350\nwait 500\n", "key t\nwait 800\n",  "key Down\nwait 300\n",
    "key Enter\nwait 800\n",     "key Up\nwait 300\n", "type 5\n",
    "key Enter\nwait 500\n",     "key Esc\nwait 500\n", "key Esc\nwait 600\n",
};
constexpr char STILL_HAND_JOB_SAVED[] = "key Ctrl+S\nwait 500\ntype plate\nkey Enter\nwait 800\n";

// The page's keys with the still hand's report after the inputs `after` marks, each line's
// waits as they are or (seed > 0) a seeded wait of up to 400 ms after every input instead.
std::string still_hand_page_keys(const std::vector<bool>& after, uint32_t seed) {
  std::string keys;
  for (size_t k = 0; k < STILL_HAND_PAGE_KEYS.size(); ++k) {
    std::istringstream lines(STILL_HAND_PAGE_KEYS[k]);
    std::string input;
    std::getline(lines, input);
    const std::string rest = STILL_HAND_PAGE_KEYS[k].substr(input.size() + 1);
    keys += input + "\n" + (after[k] ? STILL_HAND_REPORT : "") + rest;
  }
  return seed == 0 ? keys : with_seeded_delays(keys, seed, 400);
}

std::string still_hand_journey(const std::vector<bool>& after, uint32_t seed) {
  return std::string(STILL_HAND_TEXT_SHOWN) + still_hand_page_keys(after, seed) +
         STILL_HAND_JOB_SAVED;
}

// The still hand reported after one input of the page's keys, in turn, at the script's pace and
// with seeded waits; then twice, at seeded places. By default the places right after `t`, the
// Down in the font list and the Enter that chose the face (the reports there once moved the
// list's cursor, or the keys after it to the row beneath), with one seeded schedule; every place
// and more schedules with BRENVIK_FULL_SWEEPS=1.
TEST(StillHandKeys, ALateReportOfTheStillHandLeavesTheKeysWhereTheProgramPutThePointer) {
  const std::vector<std::string> files = {"plate.job"};
  const std::vector<bool> none(STILL_HAND_PAGE_KEYS.size(), false);
  const JourneyFiles quiet =
      run_saving_journey("brenvik_still_hand_quiet", still_hand_journey(none, 0), files, "");
  ASSERT_TRUE(ended_by_itself(quiet.status)) << quiet.stderr_text;
  ASSERT_FALSE(quiet.files[0].empty()) << "the run with no report saved no job";
  std::vector<Variant> variants;
  const std::vector<uint32_t> seeds =
      full_sweeps() ? std::vector<uint32_t>{0, 1, 2, 3} : std::vector<uint32_t>{0};
  for (const uint32_t seed : seeds) {
    for (size_t k = 0; k < STILL_HAND_PAGE_KEYS.size(); ++k) {
      if (!full_sweeps() && (k < 1 || k > 3)) continue;
      std::vector<bool> after = none;
      after[k] = true;
      variants.push_back({"after" + std::to_string(k) + "_seed" + std::to_string(seed),
                          still_hand_journey(after, seed), ""});
    }
  }
  std::mt19937 places(119);
  const int twice = full_sweeps() ? 8 : 1;
  for (int n = 0; n < twice; ++n) {
    std::vector<bool> after = none;
    after[places() % STILL_HAND_PAGE_KEYS.size()] = true;
    after[places() % STILL_HAND_PAGE_KEYS.size()] = true;
    const uint32_t seed = 10 + static_cast<uint32_t>(n);
    std::string name = "seeded" + std::to_string(seed) + "_after";
    for (size_t k = 0; k < after.size(); ++k)
      if (after[k]) name += "_" + std::to_string(k);
    variants.push_back({name, still_hand_journey(after, seed), ""});
  }
  expect_variants_save_as_slow("brenvik_still_hand", quiet, variants, files);
}

}  // namespace
