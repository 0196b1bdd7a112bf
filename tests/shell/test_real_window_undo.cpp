// Undo in the real window at a hand's pace: a seeded journey of page edits, deletions and new
// items, the job saved with Ctrl+S after each, then every step undone and redone with a save
// after each. The job written after each undo is byte for byte the one saved after the step
// before it, and after each redo the one saved after that step (steps were once dropped after a
// save: Ctrl+Z said a command that cannot be undone had been used when none had).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/editor/undo_journey.h"
#include "tests/shell/real_window_jobs.h"
#include "tests/shell/script_hand.h"
#include "tests/support/real_window.h"

namespace {

namespace fs = std::filesystem;

TEST(RealWindowUndo, AJourneyOfEditsAndSavesUndoesAndRedoesToTheJobSavedAtEachStep) {
  SKIP_WITHOUT_REAL_WINDOW();
  RealWindow window("real_window_undo");
  std::string why;
  ASSERT_TRUE(window.start(&why)) << why;
  std::vector<std::string> steps;
  const std::string script = undo_journey::journey_script(7, 5, &steps);
  std::map<std::string, std::string> kept;
  std::string last;
  // Each keep waits for the save to have written a job other than the one kept before it: every
  // step, undo and redo of the journey changes the job.
  const auto keep = [&](const std::string& file, const std::string& name) {
    const fs::path path = window.folder() / file;
    std::string bytes;
    for (int attempt = 0; attempt < 100; ++attempt) {
      bytes = window.wait_for_file(path, 1000) ? window.read_file(path) : "";
      if (!bytes.empty() && bytes != last && read_job_file(path.string(), nullptr) == 0) break;
      window.pause_ms(100);
    }
    free_current_list();
    kept[name] = last = bytes;
    window.pause_ms(REAL_WINDOW_SAVE_NOTICE_MS);
  };
  ScriptHand hand(window, keep, true);
  window.move(SCRIPT_HAND_START_X, SCRIPT_HAND_START_Y);
  hand.replay(script);
  window.shot("redone");
  const int n = static_cast<int>(steps.size());
  for (int k = 1; k <= n; ++k)
    ASSERT_TRUE(kept["s" + std::to_string(k)] != kept["s" + std::to_string(k - 1)])
        << "step " << k << " changed nothing (the hand missed it):\n" << steps[k - 1];
  for (int k = n - 1; k >= 0; --k)
    EXPECT_TRUE(kept["u" + std::to_string(k)] == kept["s" + std::to_string(k)])
        << "undone to step " << k << ", the job differs from the one saved there";
  for (int k = 1; k <= n; ++k)
    EXPECT_TRUE(kept["r" + std::to_string(k)] == kept["s" + std::to_string(k)])
        << "redone to step " << k << ", the job differs from the one saved there";
}

}  // namespace
