// The file dialogs by a hand on the real window: a job saved under a name typed without its
// extension opens under that name, and one Esc, pressed as the name is typed, closes the Open
// dialog.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/real_window.h"

namespace {

// The notice that a job was saved stands this long; a key meanwhile only ends it.
constexpr int SAVE_NOTICE_MS = 600;

class RealWindowDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }
  // The Open dialog shows its folder row and the name entry's label.
  bool open_dialog_shown() {
    const Surface screen = window_.capture();
    return window_.screen_shows(screen, "Folder:") && window_.screen_shows(screen, "Name:");
  }
  RealWindow window_{"real_window_dialogs"};
};

// Save as took "plate7" and wrote plate7.job; Open takes the same "plate7". Before it, the Open
// dialog with a name half typed closes at the first Esc.
TEST_F(RealWindowDialogs, ANameSavedWithoutItsExtensionOpensAndOneEscClosesTheDialog) {
  window_.move(EMPTY_X, EMPTY_Y);
  for (const char* point : {"1,1", "3,1", "3,2", "c"}) {
    window_.type(point);
    window_.key("Return");
  }
  window_.key("ctrl+s");
  window_.pause_ms(500);
  window_.key("Tab");
  window_.type("plate7");
  window_.key("Return");
  ASSERT_TRUE(window_.wait_for_file(window_.folder() / "plate7.job")) << "Save as wrote nothing";
  window_.pause_ms(SAVE_NOTICE_MS);
  // A new job, so that the name in the title is the opened job's.
  window_.key("ctrl+F4");
  ASSERT_TRUE(window_.wait_for_screen([&](const Surface& screen) {
    return !window_.screen_shows(screen, "plate7.job");
  })) << "no new job";

  window_.key("ctrl+o");
  ASSERT_TRUE(window_.wait_for_screen([&](const Surface&) { return open_dialog_shown(); }))
      << "no Open dialog";
  // Typed as a hand types, and Esc straight after the last letter.
  window_.type("plat");
  window_.key("Escape");
  EXPECT_TRUE(window_.wait_for_screen([&](const Surface&) { return !open_dialog_shown(); }, 3000))
      << "one Esc left the Open dialog standing: " << window_.shot("after-one-esc");

  window_.key("ctrl+o");
  ASSERT_TRUE(window_.wait_for_screen([&](const Surface&) { return open_dialog_shown(); }))
      << "no Open dialog the second time";
  window_.type("plate7");
  window_.key("Return");
  EXPECT_TRUE(window_.wait_for_screen([&](const Surface&) { return !open_dialog_shown(); }, 5000))
      << "the Open dialog refused plate7: " << window_.shot("plate7-refused");
  EXPECT_TRUE(window_.wait_for_text("plate7.job", 5000))
      << "plate7.job did not open: " << window_.shot("plate7-not-opened");
}

}  // namespace
