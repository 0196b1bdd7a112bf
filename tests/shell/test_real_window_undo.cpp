// Undo in the real window at a hand's pace: seeded journeys of page edits, deletions and new
// items, the job saved with Ctrl+S after each, then every step undone and redone with a save
// after each. The job written after each undo is byte for byte the one saved after the step
// before it, and after each redo the one saved after that step (steps were once dropped after a
// save: Ctrl+Z said a command that cannot be undone had been used when none had).
//
// Each journey draws the rectangle, a circle, a point and a text, then makes the few edits of its
// seed. The journeys run side by side, each about as long as the README's first job, and between
// them make every kind of edit the generator knows: values typed on the circle's, the
// rectangle's, the point's and the text's pages, a layer picked, an item deleted and a circle
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
using undo_journey::EditKind;

// The journey of `seed` on the real window, whose edits must be `kinds` (in any order, one edit
// each); every step, undo and redo of it is kept and compared.
void expect_journey_undone_and_redone(const char* name, uint32_t seed,
                                      const std::vector<EditKind>& kinds) {
  std::vector<std::string> steps;
  std::vector<EditKind> made;
  const std::string script = undo_journey::journey_script(
      seed, static_cast<int>(kinds.size()), &steps, &made);
  // The seed is chosen for its edits: a generator that picks others leaves the test's name wrong.
  std::vector<EditKind> wanted = kinds;
  std::sort(made.begin(), made.end());
  std::sort(wanted.begin(), wanted.end());
  ASSERT_TRUE(made == wanted) << "seed " << seed << " no longer makes the edits this test names";
  RealWindow window(name);
  std::string why;
  ASSERT_TRUE(window.start(&why)) << why;
  std::map<std::string, std::string> kept;
  std::string last;
  // Each keep waits for the save to have written a job other than the one kept before it: every
  // step, undo and redo of the journey changes the job.
  const auto keep = [&](const std::string& file, const std::string& as) {
    const fs::path path = window.folder() / file;
    std::string bytes;
    for (int attempt = 0; attempt < 100; ++attempt) {
      bytes = window.wait_for_file(path, 1000) ? window.read_file(path) : "";
      if (!bytes.empty() && bytes != last && read_job_file(path.string(), nullptr) == 0) break;
      window.pause_ms(100);
    }
    free_current_list();
    kept[as] = last = bytes;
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

TEST(RealWindowUndo, ADeletionAndPointAndRectangleValuesTypedUndoAndRedoToTheJobsSaved) {
  SKIP_WITHOUT_REAL_WINDOW();
  expect_journey_undone_and_redone(
      "real_window_undo_values", 61,
      {EditKind::DELETED, EditKind::POINT_PAGE, EditKind::RECTANGLE_PAGE});
}

TEST(RealWindowUndo, ACircleDrawnAndTextValuesTypedUndoAndRedoToTheJobsSaved) {
  SKIP_WITHOUT_REAL_WINDOW();
  expect_journey_undone_and_redone("real_window_undo_text", 7,
                                   {EditKind::CIRCLE_DRAWN, EditKind::TEXT_PAGE});
}

TEST(RealWindowUndo, CircleValuesTypedAndALayerPickedUndoAndRedoToTheJobsSaved) {
  SKIP_WITHOUT_REAL_WINDOW();
  expect_journey_undone_and_redone("real_window_undo_layer", 26,
                                   {EditKind::CIRCLE_PAGE, EditKind::LAYER_PICKED});
}

}  // namespace
