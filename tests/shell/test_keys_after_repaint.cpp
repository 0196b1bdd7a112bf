// Keys typed on the Drawing page as the window is uncovered: the window system asks the program
// to paint its screen again just before a key comes, and the key acts as it would have without
// the repaint. Each journey, typed at the script's pace, then again with a hand's seeded delays,
// saves the same job with the repaint before any one of its keys as without it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/saving_journey.h"

namespace {

using saving_journey::expect_variants_save_as_slow;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;
using saving_journey::with_seeded_delays;

// The job's save at the end of every journey: the name asked for and typed.
constexpr char SAVED[] = "key Ctrl+S\nwait 300\ntype plate\nkey Enter\nwait 600\n";

// Journeys of the Drawing page's own keys, every value typed on the page.
struct Journey {
  const char* name;
  const char* script;  // from a fresh start, the pointer on the drawing
};
const Journey JOURNEYS[] = {
    {"a polyline typed on the page",
     "type 0.5,0.5\nkey Enter\ntype 1,0.5\nkey Enter\ntype 1,1\nkey Enter\ntype c\n"
     "key Enter\nwait 300\n"},
    {"the grid switched on by its key, a polyline typed and the view fitted to it",
     "key F9\nwait 300\ntype 2,2\nkey Enter\ntype 3,2\nkey Enter\ntype 3,3\nkey Enter\n"
     "type c\nkey Enter\nwait 300\nkey a\nwait 300\n"},
};

// The script with a repaint asked for right before its `k`-th key or typed text (counted from
// 0), or unchanged when it has no such line.
std::string with_repaint_before_key(const std::string& script, int k) {
  std::istringstream lines(script);
  std::string out;
  int keys = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("key ", 0) == 0 || line.rfind("type ", 0) == 0) {
      if (keys++ == k) out += "expose\n";
    }
    out += line + "\n";
  }
  return out;
}

int key_count(const std::string& script) {
  std::istringstream lines(script);
  int keys = 0;
  for (std::string line; std::getline(lines, line);)
    keys += line.rfind("key ", 0) == 0 || line.rfind("type ", 0) == 0;
  return keys;
}

TEST(KeysAfterRepaint, AKeyTypedAsTheWindowIsUncoveredActsOnTheDrawingPage) {
  const std::vector<std::string> files = {"plate.job"};
  for (const Journey& j : JOURNEYS) {
    SCOPED_TRACE(j.name);
    const std::string start = "wait 300\nmove 150 300\nwait 300\n";
    // Seed 0 keeps the script's own pace; the others wait a hand's seeded while after each
    // input, the repaint coming wherever that puts it among the program's work.
    for (const uint32_t seed : {0u, 1u, 2u}) {
      const std::string journey =
          seed == 0 ? std::string(j.script) : with_seeded_delays(j.script, seed, 400);
      const std::string script = start + journey + "wait 300\n" + SAVED;
      const std::string name = "brenvik_repaint_seed" + std::to_string(seed);
      const JourneyFiles plain = run_saving_journey(name + "_plain", script, files, "");
      ASSERT_TRUE(ended_by_itself(plain.status)) << plain.stderr_text;
      ASSERT_FALSE(plain.files[0].empty()) << "the run without a repaint saved no job";
      // Each key of the journey in turn, and the save's.
      std::vector<Variant> variants;
      for (int k = 0; k < key_count(script); ++k)
        variants.push_back({"repaint_before_key" + std::to_string(k),
                            with_repaint_before_key(script, k), ""});
      expect_variants_save_as_slow(name, plain, variants, files);
    }
  }
}

}  // namespace
