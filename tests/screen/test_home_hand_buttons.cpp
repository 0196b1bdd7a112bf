// The hand's buttons have one way into the event queue, post_hand_button, where the rest of a
// click that closed a window (its release, a double-click's second press) is held back. A button
// posted around it, by the plain post or by the button's code pushed into the queue by hand,
// would reach whatever the closed window stood over.
#include <gtest/gtest.h>

#include "tests/support/home_checks.h"

std::string check_home_hand_buttons(const SourceTree& tree) {
  std::vector<SourceMatch> matches = find_own_names(tree, {"post_mouse_button", "mouse_button_code"});
  return list_bypasses(matches, {
      {"screen/event_queue.cpp", "post_mouse_button",
       "its definition: a plain post, which the program itself no longer calls"},
      {"screen/event_queue.cpp", "post_hand_button", "the home"}});
}

TEST(HomeHandButtons, TheHandsButtonsReachTheQueueThroughTheGuard) {
  const std::string report = check_home_hand_buttons(program_tree());
  EXPECT_EQ(report, "") << report;
}
