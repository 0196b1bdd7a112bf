// The hand's buttons have one way into the event queue, post_hand_button, where the rest of a
// click that closed a window (its release, a double-click's second press) is held back. A button
// posted around it would reach whatever the closed window stood over.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeHandButtons, TheHandsButtonsReachTheQueueThroughTheGuard) {
  const std::vector<SourceMatch> matches =
      find_in_program_sources(std::regex(R"(\bpost_mouse_button\s*\()"));
  const std::string report = list_bypasses(
      matches, {{"screen/event_queue.h", "the declaration, beside post_hand_button"},
                {"screen/event_queue.cpp",
                 "its definition: a plain post, which the program itself no longer calls"}});
  EXPECT_EQ(report, "") << report;
}

}  // namespace
