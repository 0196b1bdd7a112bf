// The README's first job with the window uncovered on the way: the window system asks the
// program to paint its screen again whenever it likes, and a repaint only draws. The job and the
// program saved are those of the same journey with no repaint, wherever the repaint comes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/first_job_steps.h"
#include "tests/shell/saving_journey.h"
#include "tests/support/full_sweeps.h"

namespace {

using saving_journey::expect_variants_save_as_slow;
using saving_journey::input_count;
using saving_journey::is_hand_input;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;
using saving_journey::with_lines_before_input;

const std::vector<std::string> FIRST_JOB_FILES = {"plate7.job", "program/plate7.NC"};

std::string first_job_script() {
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  return script;
}

// The place of the `nth` (from 0) line equal to `input` in the script, as an input's count.
int input_index(const std::string& script, const std::string& input, int nth) {
  std::istringstream lines(script);
  int inputs = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!is_hand_input(line)) continue;
    if (line == input && nth-- == 0) return inputs;
    ++inputs;
  }
  return -1;
}

// A repaint alone, the program at rest before it and after it: with no key near it, it can
// only have drawn. The run it is held to rests as long in the same place.
constexpr char RESTED_REPAINT[] = "wait 300\nexpose\nwait 300\n";
constexpr char RESTED[] = "wait 300\nwait 300\n";

struct Place {
  const char* name;
  const char* input;  // the script's line the repaint comes before
  int nth;            // which of the lines equal to it, from 0
};

// A repaint with the program at rest on the Drawing page, before the Esc that closes the Drawing
// menu in the plate's cut and before the d that starts the text: the view worked out again by
// the repaint placed the text's corner, clicked at the same pixel, a rounding apart.
TEST(FirstJobRepaint, ARepaintAtRestLeavesTheJobAsItWas) {
  const std::string script = first_job_script();
  const Place places[] = {
      {"before the Esc that closes the Drawing menu", "key Esc", 1},
      {"before the d of the text", "key d", 2},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const int k = input_index(script, place.input, place.nth);
    ASSERT_GE(k, 0);
    const std::string name = "brenvik_first_job_rested_repaint" + std::to_string(k);
    const JourneyFiles rested = run_saving_journey(
        name + "_plain", with_lines_before_input(script, k, RESTED), FIRST_JOB_FILES, "");
    ASSERT_TRUE(ended_by_itself(rested.status)) << rested.stderr_text;
    for (size_t f = 0; f < FIRST_JOB_FILES.size(); ++f)
      ASSERT_FALSE(rested.files[f].empty())
          << "the run without a repaint saved no " << FIRST_JOB_FILES[f];
    expect_variants_save_as_slow(
        name, rested, {{"repaint", with_lines_before_input(script, k, RESTED_REPAINT), ""}},
        FIRST_JOB_FILES);
  }
}

// The inputs of "Copy machining settings": the items picked after its first and the Esc that
// ends it. A repaint read with one of them once dropped it, or took the click where the pointer
// stood before: a hole was given no drill, or the Esc went on to the NC page's tab.
std::vector<int> the_copys_inputs(const std::string& script) {
  const int picked_first = input_index(script, "key Alt+e", 0) + 2;  // after Alt+E and c
  const int ended = input_index(script, "key Esc", 8);
  std::vector<int> inputs;
  for (int k = picked_first + 1; k <= ended; ++k) inputs.push_back(k);
  return inputs;
}

// A repaint right before a key, a typed text or a click of the job, in turn: a few seeded places
// in every suite run and the ones that once went wrong (the `a` that fits the view, the repaint
// read in the same pump as the key; the Esc that closes the Drawing menu; a click of "Copy
// machining settings" and the Esc that ends it), every place with BRENVIK_FULL_SWEEPS=1
// (BRENVIK_REPAINT_SEED picks other places).
TEST(FirstJobRepaint, ARepaintBeforeAnyInputLeavesTheJobAsItWas) {
  const std::string script = first_job_script();
  const JourneyFiles slow = run_saving_journey("brenvik_first_job_repaint_slow", script,
                                               FIRST_JOB_FILES, "");
  ASSERT_TRUE(ended_by_itself(slow.status)) << slow.stderr_text;
  for (size_t f = 0; f < FIRST_JOB_FILES.size(); ++f)
    ASSERT_FALSE(slow.files[f].empty())
        << "the run without a repaint saved no " << FIRST_JOB_FILES[f];
  const int inputs = input_count(script);
  std::vector<bool> taken(static_cast<size_t>(inputs), full_sweeps());
  taken[static_cast<size_t>(input_index(script, "key a", 0))] = true;
  taken[static_cast<size_t>(input_index(script, "key Esc", 1))] = true;
  const std::vector<int> copys = the_copys_inputs(script);
  taken[static_cast<size_t>(copys.front())] = true;
  taken[static_cast<size_t>(copys.back())] = true;
  const char* seed_text = std::getenv("BRENVIK_REPAINT_SEED");
  std::mt19937 places(seed_text != nullptr ? static_cast<uint32_t>(std::atoi(seed_text)) : 1u);
  for (int n = 0; n < 4; ++n) taken[places() % static_cast<uint32_t>(inputs)] = true;
  std::vector<Variant> variants;
  for (int k = 0; k < inputs; ++k)
    if (taken[static_cast<size_t>(k)])
      variants.push_back({"before_input" + std::to_string(k),
                          with_lines_before_input(script, k, "expose\n"), ""});
  expect_variants_save_as_slow("brenvik_first_job_repaint", slow, variants, FIRST_JOB_FILES);
}

}  // namespace
