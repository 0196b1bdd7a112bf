// Keys and clicks on the pages that are forms (Job setup, the staircase designer) as the window
// is uncovered: the window system asks for a repaint whenever it likes, and the key or click
// read after it acts as it would have without it. Each journey saves the same job with a repaint
// before every key and click of its form, or before any one of them, as with none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/shell/saving_journey.h"
#include "tests/support/full_sweeps.h"

namespace {

using saving_journey::expect_variants_save_as_slow;
using saving_journey::input_count;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;
using saving_journey::with_lines_before_input;
using saving_journey::with_seeded_delays;

// A journey: the way to the page, the keys and clicks on its form, and the save that ends it.
// The repaints come only among the form's inputs: the way there and the save are other
// windows'.
struct FormJourney {
  const char* name;
  const char* options;  // the runner's
  const char* to_form;
  const char* on_form;
  const char* save;
  const char* saved;  // the job the save writes, in the working folder
};

// Job setup on a 1280 x 1024 window: three rows down to Tolerance, clicks on the values of
// Short moves and Z shift, then three rows up again; each value typed anew.
const FormJourney FORM_JOURNEY_JOB_SETUP = {
    "job_setup", "--size 1280x1024", "move 5 600\nwait 100\nclick 210 36\nwait 300\n",
    "key Down\nkey Down\nkey Down\nkey Delete\ntype 0.004\nkey Enter\nwait 100\n"
    "click 469 657\nwait 200\nkey Delete\ntype 0.25\nkey Enter\nwait 100\n"
    "click 469 714\nwait 200\nkey Delete\ntype 0.5\nkey Enter\nwait 100\n"
    "key Up\nkey Up\nkey Up\nkey Delete\ntype 0.003\nkey Enter\nwait 100\n",
    "key Ctrl+S\nwait 200\nkey Tab\ntype ring\nkey Enter\nwait 300\n", "ring.job"};

// The staircase designer from the Utilities page (1024 x 768): total rise, rise and angle typed
// on the stair form, the Stringer tab clicked and a value typed there, back to the stair tab,
// and the design made into the job's drawing by its button.
const FormJourney FORM_JOURNEY_STAIRS = {
    "stairs", "",
    "move 5 400\nwait 100\nclick 760 30\nwait 300\nclick 263 265\nwait 300\nmove 200 650\n",
    "key Delete\ntype 112\nkey Enter\nwait 100\n"
    "key Down\nkey Down\nkey Down\nkey Down\nkey Delete\ntype 7\nkey Enter\nwait 100\n"
    "key Up\nkey Up\nkey Up\nkey Delete\ntype 40\nkey Enter\nwait 100\n"
    "click 250 25\nwait 200\nkey Down\nkey Delete\ntype 1.5\nkey Enter\nwait 100\n"
    "click 160 25\nwait 300\nclick 100 49\nwait 300\n",
    "key Ctrl+S\nwait 300\ntype plate\nkey Enter\nwait 600\n", "plate.job"};

std::string repaint_before_every_input(const std::string& form) {
  std::string out = form;
  for (int k = 0; k < input_count(form); ++k) out = with_lines_before_input(out, k, "expose\n");
  return out;
}

// A repaint before every key and click of the form, and before two seeded inputs in every suite
// run (BRENVIK_REPAINT_SEED picks others); with BRENVIK_FULL_SWEEPS=1 before each input in
// turn, and the repaint before every input again at a hand's seeded pace.
TEST(FormKeysAfterRepaint, AKeyOrClickReadAsTheFormIsRepaintedActsOnTheForm) {
  const char* seed_text = std::getenv("BRENVIK_REPAINT_SEED");
  std::mt19937 places(seed_text != nullptr ? static_cast<uint32_t>(std::atoi(seed_text)) : 1u);
  for (const FormJourney& j : {FORM_JOURNEY_JOB_SETUP, FORM_JOURNEY_STAIRS}) {
    SCOPED_TRACE(j.name);
    const std::vector<std::string> files = {j.saved};
    const std::string start = j.to_form;
    const std::string form = j.on_form;
    const std::string end = std::string("wait 300\n") + j.save;
    const std::string name = std::string("brenvik_form_repaint_") + j.name;
    const JourneyFiles plain =
        run_saving_journey(name + "_plain", start + form + end, files, j.options);
    ASSERT_TRUE(ended_by_itself(plain.status)) << plain.stderr_text;
    ASSERT_FALSE(plain.files[0].empty()) << "the run without a repaint saved no job";
    std::vector<Variant> variants = {
        {"before_every_input", start + repaint_before_every_input(form) + end, j.options}};
    const int inputs = input_count(form);
    std::vector<bool> taken(static_cast<size_t>(inputs), full_sweeps());
    for (int n = 0; n < 2; ++n) taken[places() % static_cast<uint32_t>(inputs)] = true;
    for (int k = 0; k < inputs; ++k)
      if (taken[static_cast<size_t>(k)])
        variants.push_back({"before_input" + std::to_string(k),
                            start + with_lines_before_input(form, k, "expose\n") + end,
                            j.options});
    if (full_sweeps())
      for (const uint32_t seed : {1u, 2u})
        variants.push_back(
            {"paced" + std::to_string(seed),
             start + with_seeded_delays(repaint_before_every_input(form), seed, 400) + end,
             j.options});
    expect_variants_save_as_slow(name, plain, variants, files);
  }
}

}  // namespace
