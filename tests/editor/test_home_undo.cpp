// The undo store is the one home of the drawing's steps: only it applies, drops and moves
// through them, so that its check that a step still fits the drawing (a change without a step
// of its own drops the steps before it) cannot be gone around. Any other code that reaches into
// the store's records or its cursor is named here with file, line and function.
#include <gtest/gtest.h>

#include "tests/support/home_checks.h"

std::string check_home_undo(const SourceTree& tree) {
  std::vector<SourceMatch> matches = find_own_names(tree, {"g_undo", "undo_list"});
  std::vector<SourceMatch> outside;
  // The store's own files are the home; every other place stands in the list.
  for (const SourceMatch& m : matches)
    if (m.file != "editor/undo_store.cpp" && m.file != "editor/undo_store.h") outside.push_back(m);
  return list_bypasses(outside, {
      {"editor/edit_session.cpp", "edit_cancel", "a cancelled edit drops the empty step it opened"},
      {"editor/edit_session.cpp", "store_originals_for_undo",
       "a commit stores its originals behind the step it recorded, before the step has ended"},
  });
}

TEST(HomeUndo, OnlyTheUndoStoreMovesThroughOrDropsTheDrawingsSteps) {
  const std::string report = check_home_undo(program_tree());
  EXPECT_EQ(report, "") << report;
}
