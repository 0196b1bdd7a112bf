// The undo store is the one home of the drawing's steps: only it applies, drops and moves
// through them, so that its check that a step still fits the drawing (a change without a step
// of its own drops the steps before it) cannot be gone around. Any other code that reaches into
// the store's records or its cursor is named here with file and line.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeUndo, OnlyTheUndoStoreMovesThroughOrDropsTheDrawingsSteps) {
  const std::regex reach(R"(\bg_undo\b|\bundo_list\s*\(\s*\))");
  const std::vector<AllowedPlace> allowed = {
      {"editor/undo_store.cpp", "the home itself"},
      {"editor/undo_store.h", "the home's declarations"},
      {"editor/edit_session.cpp",
       "a cancelled edit drops the empty step it opened, and a commit stores its originals "
       "behind the step it recorded, before the step has ended"},
  };
  EXPECT_EQ(list_bypasses(find_in_program_sources(reach), allowed), "");
}

}  // namespace
