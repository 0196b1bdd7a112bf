// Field editing by a hand on the real window: what a field shows after the edit is what the
// job keeps, a refusal is said and stays to be read, a click on a row that takes no keys hands
// them to no neighbour, and a value the program works out for the user is shown with a word.
#include <gtest/gtest.h>

#include <string>

#include "job/job_file.h"
#include "records/job_settings.h"
#include "tests/support/real_window.h"

namespace {

// Window pixels in the 1024 x 768 window, beside the harness's places.
// The Preferences form's Grid step value and its OK button.
constexpr int GRID_STEP_X = 480, GRID_STEP_Y = 444;
constexpr int CLEARANCE_X = 480, CLEARANCE_Y = 468;
constexpr int PREFERENCES_OK_X = 478, PREFERENCES_OK_Y = 156;
constexpr int FORM_GROUND_X = 300, FORM_GROUND_Y = 560;
// Job setup's "Feed of short moves" value, locked while short moves are off.
constexpr int SHORT_MOVE_FEED_X = 370, SHORT_MOVE_FEED_Y = 540;
// The staircase designer's "Total rise" value: its first cell and the cell after it.
constexpr int TOTAL_RISE_Y = 132;
constexpr int TOTAL_RISE_SECOND_CELL_X = 733;

class RealWindowFields : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // The page of a tab, known by a text it shows. A tab clicked from the Drawing page may still
  // be taken for the start of a selection box there; such a click is tried again (Esc ends the
  // box), so that these journeys judge the fields, not the tabs.
  bool open_page(int tab_x, const std::string& shows) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
      window_.click(tab_x, TAB_Y);
      if (window_.wait_for_text(shows, 3000)) return true;
      window_.key("Escape");
    }
    return false;
  }

  std::string shown(const std::string& label) {
    return window_.value_after(window_.capture(), label);
  }

  // Preferences from the File menu, the pointer first off the drawing.
  void open_preferences() {
    window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
    window_.click(FILE_MENU_X, FILE_MENU_Y);
    window_.click(PREFERENCES_LINE_X, PREFERENCES_LINE_Y);
  }

  // A pixel of the form's ground, left of its rows: its colour tells whether the form stands.
  static uint32_t form_ground(const Surface& screen) {
    return screen.pixels[static_cast<size_t>(FORM_GROUND_Y) * screen.width + FORM_GROUND_X];
  }

  // Saves the new job as NAME.job in the working folder through the Save as box, and reads its
  // settings back; false when no file came.
  bool save_and_read_job(const std::string& name, JobSettings* settings) {
    window_.key("ctrl+s");
    window_.pause_ms(500);
    window_.key("Tab");
    window_.type(name);
    window_.key("Return");
    const std::string path = (window_.folder() / (name + ".job")).string();
    if (!window_.wait_for_file(path)) return false;
    if (read_job_file(path, nullptr) != 0) return false;
    *settings = g_job_settings;
    return true;
  }

  RealWindow window_{"real_window_fields"};
};

// The staircase's Total rise, 60, clicked between its digits and 6800 typed, beyond any
// staircase: the click boxes the value, so the digits typed replace it, as every number clicked
// takes them. The refusal is said in a box that stays until the user answers it (a flash of half
// a second read as a field going back to 60 without a word), and the field shows the 60 the
// design goes on with.
TEST_F(RealWindowFields, AValueTypedIntoAClickedFieldIsKeptOrRefusedWithAWord) {
  window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
  window_.click(UTILITIES_TAB_X, TAB_Y);
  window_.click(STAIRCASE_BUTTON_X, STAIRCASE_BUTTON_Y);
  ASSERT_TRUE(window_.wait_for_text("Total rise:")) << "the staircase designer did not open";
  window_.type("60");
  window_.key("Return");
  EXPECT_EQ(shown("Total rise:"), "60");

  window_.click(TOTAL_RISE_SECOND_CELL_X, TOTAL_RISE_Y);
  window_.type("6800");
  window_.shot("typed");
  const Surface typed = window_.capture();
  window_.key("Return");
  // The word stands over the form (in a box placed by pixels, not on the form's cells): the
  // screen a moment later, and still after a while, is not the screen once it is answered.
  window_.pause_ms(1500);
  window_.shot("refused");
  const Surface refused = window_.capture();
  window_.key("Return");
  window_.shot("kept");
  const Surface kept = window_.capture();
  EXPECT_NE(refused.pixels, kept.pixels) << "the refusal went before it could be read";
  EXPECT_NE(typed.pixels, kept.pixels);
  EXPECT_EQ(shown("Total rise:"), "60") << "the field shows a value the design does not keep";
}

// Job setup's "Feed of short moves" is locked while no short moves are set. The pointer's way
// to it and the click on it once passed it over to its neighbour Z shift, unmarked, and 500
// typed for the feed became a Z shift of 500 in the saved job. Now the keys stay with the field
// that had them (the last one, gone to with End), marked and named in the help line.
TEST_F(RealWindowFields, AClickOnALockedRowLeavesTheKeysWithTheFieldThatHadThem) {
  ASSERT_TRUE(open_page(JOB_SETUP_TAB_X, "Feed of short moves")) << "Job setup did not open";
  window_.key("End");
  window_.click(SHORT_MOVE_FEED_X, SHORT_MOVE_FEED_Y);
  window_.shot("locked-row-clicked");
  window_.type("500");
  window_.key("Return");
  window_.shot("typed");
  JobSettings saved;
  ASSERT_TRUE(save_and_read_job("locked", &saved)) << window_.program_log();
  EXPECT_EQ(saved.z_shift, 0.0f) << "a value typed after the click went into Z shift";
  EXPECT_EQ(saved.short_move_feed, 60);
  EXPECT_EQ(saved.material_box_shown, 1) << "the keys did not stay with the marked field";
}

// A value typed in Preferences, then one click on OK: the pointer's way up to the OK row gave
// it the keys a moment before the button went down, and the bar, opening, dropped the click
// with the type-ahead; the form stayed open with OK only marked. One click closes it now.
TEST_F(RealWindowFields, TheFirstClickOnOkAfterTypingClosesTheForm) {
  open_preferences();
  const uint32_t ground = form_ground(window_.capture());
  window_.click(GRID_STEP_X, GRID_STEP_Y);
  window_.key("ctrl+BackSpace");
  window_.type("0.002");
  window_.key("Tab");
  window_.shot("typed");
  ASSERT_EQ(form_ground(window_.capture()), ground) << "the form is not open";
  window_.click(PREFERENCES_OK_X, PREFERENCES_OK_Y);
  window_.shot("after-one-click");
  EXPECT_TRUE(window_.wait_for_screen(
      [&](const Surface& screen) { return form_ground(screen) != ground; }, 3000))
      << "one click on OK left the form open";
}

// A value that is not one number ("1.2.3") and then one click on OK: the word refusing it comes
// up first and brings the pointer onto its box; once it is answered the click still closes the
// form, and the row keeps the value it had. It once went on to the row under the box, and opened
// a pick list there instead.
TEST_F(RealWindowFields, TheClickOnOkActsAfterTheWordOnAValueReadInPart) {
  open_preferences();
  ASSERT_TRUE(window_.wait_for_text("Clearance over curved")) << "Preferences did not open";
  const std::string kept = shown("Clearance over curved surfaces:");
  const uint32_t ground = form_ground(window_.capture());
  window_.click(CLEARANCE_X, CLEARANCE_Y);
  window_.key("ctrl+BackSpace");
  window_.type("1.2.3");
  window_.click(PREFERENCES_OK_X, PREFERENCES_OK_Y);
  // The word stands in a box placed by pixels, off the form's cells: it is looked at, not read.
  window_.pause_ms(1500);
  window_.shot("told");
  ASSERT_EQ(form_ground(window_.capture()), ground) << "the form closed before the word";
  window_.key("Return");
  window_.shot("answered");
  EXPECT_TRUE(window_.wait_for_screen(
      [&](const Surface& screen) { return form_ground(screen) != ground; }, 3000))
      << "the click on OK did not close the form after the word was answered";
  open_preferences();
  ASSERT_TRUE(window_.wait_for_text("Clearance over curved")) << "Preferences did not open again";
  EXPECT_EQ(shown("Clearance over curved surfaces:"), kept);
}

}  // namespace
