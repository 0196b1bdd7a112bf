// Undo over a whole session, headless on the virtual clock: seeded journeys of mixed edits as a
// user makes them (undo_journey.h), the job saved with Ctrl+S after every edit and autosaved
// between some. Every step is then undone and redone one Ctrl+Z at a time, each followed by a
// save: the job written after each undo is byte for byte the job saved after the edit before it,
// and after each redo the job saved after that edit. (Steps were once dropped after a save, so
// that Ctrl+Z said a command that cannot be undone had been used when none had.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/page_script_fixture.h"
#include "tests/editor/undo_journey.h"

namespace undo_journey {

class UndoJourney : public PageScriptFixture {
 protected:
  UndoJourney() : PageScriptFixture("brenvik-undo-journey") {}

  std::string kept(const std::string& name) const { return read(folder_ / name); }
};

// One journey a test: each is a whole session of its own, and six in one test would ask one
// test's time limit to cover them all on a loaded machine.
class UndoJourneySeed : public UndoJourney, public ::testing::WithParamInterface<uint32_t> {};

}  // namespace undo_journey

using undo_journey::job_outline;
using undo_journey::UndoJourney;
using undo_journey::UndoJourneySeed;

INSTANTIATE_TEST_SUITE_P(Seeds, UndoJourneySeed, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u),
                         [](const ::testing::TestParamInfo<uint32_t>& seed) {
                           return "seed" + std::to_string(seed.param);
                         });

TEST_P(UndoJourneySeed, EveryStepUndoesAndRedoesToTheJobSavedThere) {
  std::vector<std::string> edits;
  const std::string script = undo_journey::journey_script(GetParam(), 20, &edits);
  const int steps = static_cast<int>(edits.size());
  std::filesystem::remove_all(folder_ / "jobs");
  std::filesystem::create_directories(folder_ / "jobs");
  ASSERT_EQ(run(script + "close\n"), 0) << kept("stderr.txt");
  std::vector<std::string> saved;
  for (int k = 0; k <= steps; ++k) saved.push_back(kept("s" + std::to_string(k)));
  for (int k = 1; k <= steps; ++k)
    ASSERT_TRUE(saved[k] != saved[k - 1])
        << "step " << k << " changed nothing (the script missed it):\n" << edits[k - 1];
  for (int k = steps - 1; k >= 0; --k)
    ASSERT_TRUE(kept("u" + std::to_string(k)) == saved[k])
        << "undone to step " << k << ", the job differs from the one saved there:\n"
        << job_outline(folder_ / ("u" + std::to_string(k))) << "saved:\n"
        << job_outline(folder_ / ("s" + std::to_string(k))) << "the step undone:\n"
        << edits[k];
  for (int k = 1; k <= steps; ++k)
    ASSERT_TRUE(kept("r" + std::to_string(k)) == saved[k])
        << "redone to step " << k << ", the job differs from the one saved there:\n"
        << job_outline(folder_ / ("r" + std::to_string(k))) << "saved:\n"
        << job_outline(folder_ / ("s" + std::to_string(k))) << "the step redone:\n"
        << edits[k - 1];
}

// The Engraving list parks the drawing's other items and keeps a blank line of its own while it
// is shown: none of that is a change of the drawing. Two steps made on the Drawing page (a
// circle's radius typed on its page, the point deleted), then the list, Ctrl+S and Ctrl+Z there:
// the list says the steps belong to the Drawing page (they were once dropped, and every later
// Ctrl+Z said a command that cannot be undone had been used). Back on the Drawing page two
// Ctrl+Z give back every item as it was saved before the steps.
TEST_F(UndoJourney, StepsOutliveAVisitOfTheEngravingListAndItsSaveAndUndoKeys) {
  namespace uj = undo_journey;
  const std::string to_list = "click 319 31\nwait 800\nmove 700 600\nwait 300\n";
  const std::string to_drawing = "click 440 31\nwait 800\n";
  const std::string script =
      std::string(uj::RECTANGLE_DRAWN) + uj::CIRCLE_DRAWN + uj::FITTED + uj::POINT_DRAWN + uj::TEXT_DRAWN +
      uj::FIRST_SAVE + "keep " + uj::JOB + " before\n" + "move " + uj::pixel(8, 2) +
      "\nwait 500\nkey e\nwait 800\nkey Down\nkey Down\ntype 0.7\nkey Enter\nwait 300\n" +
      uj::PAGE_CLOSED + "move " + uj::pixel(3, 4) + "\nwait 500\nkey Delete\nwait 500\n" + uj::SAVED +
      "keep " + uj::JOB + " edited\n" + to_list + uj::SAVED + "key Ctrl+Z\nwait 300\ndump on_list\n" +
      "wait 3000\nkey Esc\nwait 300\n" + to_drawing + uj::UNDONE + uj::UNDONE + uj::SAVED + "keep " + uj::JOB +
      " undone\n" + "close\n";
  ASSERT_EQ(run(script), 0) << kept("stderr.txt");
  const std::string on_list = kept("on_list.txt");
  EXPECT_NE(on_list.find("The next Undos are for editing you did at the Drawing page!"),
            std::string::npos) << on_list;
  EXPECT_EQ(on_list.find("were dropped"), std::string::npos) << on_list;
  ASSERT_TRUE(kept("edited") != kept("before")) << "the steps were not made";
  // The list puts the texts first and the items it parked after them: the visit, not the undo,
  // changes the items' order in the file.
  const auto sorted = [](std::string outline) {
    std::vector<std::string> lines;
    std::istringstream in(outline);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    outline.clear();
    for (const std::string& line : lines) outline += line + "\n";
    return outline;
  };
  EXPECT_EQ(sorted(job_outline(folder_ / "undone")), sorted(job_outline(folder_ / "before")));
}

// What the help says of the Engraving list's own line keys: a blank line inserted is no change
// of the drawing and keeps every step (Ctrl+Z then takes back the text typed last); a line
// deleted or moved cannot be undone and drops the steps before it, which Ctrl+Z then says.
TEST_F(UndoJourney, TheEngravingListsLineKeysKeepOrDropTheStepsAsTheHelpSays) {
  struct Case {
    const char* key;
    std::string keys;
    bool keeps;
  };
  const Case cases[] = {
      {"Insert", "key Ins\nwait 300\n", true},
      {"Delete", "key Up\nwait 100\nkey Del\nwait 300\n", false},
      {"Alt+Up", "key Up\nwait 100\nkey Alt+Up\nwait 300\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(run("click 319 31\nwait 600\ntype AB\nkey Enter\nwait 300\ntype CD\nkey Enter\n"
                  "wait 300\n" + c.keys + "key Ctrl+Z\nwait 300\ndump undone\nwait 3000\n"
                  "close\nwait 500\nkey d\n"),
              0)
        << kept("stderr.txt");
    const std::string undone = kept("undone.txt");
    const bool dropped = undone.find("were dropped") != std::string::npos;
    EXPECT_EQ(dropped, !c.keeps) << undone;
    if (c.keeps) {
      EXPECT_NE(undone.find("AB"), std::string::npos) << undone;
      EXPECT_EQ(undone.find("CD"), std::string::npos) << "the text typed last was not undone:\n"
                                                       << undone;
    }
  }
}
