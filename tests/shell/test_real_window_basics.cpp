// The real-window harness itself: the SDL program starts in its private X server on a copy of
// the program folder, takes a hand's clicks and keys, and ends when its window is closed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/real_window.h"

namespace {

TEST(RealWindowBasics, TheProgramStartsTakesAClickAndEndsWhenClosed) {
  SKIP_WITHOUT_REAL_WINDOW();
  RealWindow window("real_window");
  std::string error;
  ASSERT_TRUE(window.start(&error)) << error;
  const Surface first = window.capture();
  EXPECT_EQ(first.width, 1024);
  EXPECT_EQ(first.height, 768);
  window.shot("drawing-page");

  window.click(JOB_SETUP_TAB_X, TAB_Y);
  EXPECT_TRUE(window.wait_for_text("Feed of short moves")) << "the Job setup page did not open";
  window.shot("job-setup-page");
  window.click(DRAWING_TAB_X, TAB_Y);
  EXPECT_TRUE(window.wait_for_screen(
      [&](const Surface& screen) { return !window.screen_shows(screen, "Feed of short moves"); }))
      << "the Drawing page did not come back";

  // Nothing was changed: the close ends the program at once, without a question.
  window.close();
  int status = -1;
  ASSERT_TRUE(window.wait_for_exit(10000, &status)) << "the program did not end when closed";
  EXPECT_EQ(status, 0) << window.program_log();
}

}  // namespace
