// The tool list of the Utilities page under a hand on the real window: the pointer gliding over
// the list at a hand's pace opens nothing, and a click on a row chooses that row, also while a
// tool's form stands open below the list.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/real_window.h"

namespace {

// Window pixels in the 1024 x 768 window: the Utilities page's tool list button.
constexpr int TOOL_LIST_BUTTON_X = 424, TOOL_LIST_BUTTON_Y = 128;
// The factory list's rows: the name column, and the rows of its first, fourth and sixth tools.
constexpr int NAME_X = 420;
constexpr int FIRST_ROW_Y = 232, FOURTH_ROW_Y = 290, SIXTH_ROW_Y = 330;
// Beside the list, right of it, over the page.
constexpr int RIGHT_OF_LIST_X = 900;
// Over the tool's form, which opens below the list.
constexpr int ON_FORM_X = 700, ON_FORM_Y = 600;

// What the tool's form shows, and the first word of its tool's name.
constexpr char TOOL_NAME[] = "Tool name:";

class RealWindowLists : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  void open_tool_list() {
    window_.click(UTILITIES_TAB_X, TAB_Y);
    window_.pause_ms(500);
    window_.click(TOOL_LIST_BUTTON_X, TOOL_LIST_BUTTON_Y);
    ASSERT_TRUE(window_.wait_for_text("60 deg V-bit")) << "the tool list did not open";
  }

  bool form_shown() { return window_.screen_shows(window_.capture(), TOOL_NAME); }

  // Right opens the form of the tool the list's bar stands on: the first word of its name.
  std::string tool_under_bar() {
    window_.key("Right");
    if (!window_.wait_for_text(TOOL_NAME, 3000)) return "";
    return window_.value_after(window_.capture(), TOOL_NAME);
  }

  RealWindow window_{"real_window_lists"};
};

// The pointer glides out of the list to the right and back into it from the right, as a hand
// crossing the list does: no tool's form opens. Then a click on a row chooses it, as a click does
// in every list. Gliding out of the list to the right once opened the settings form of the tool
// under the bar.
TEST_F(RealWindowLists, AGlideOverTheToolListOpensNothingAndAClickChoosesARow) {
  open_tool_list();
  if (HasFatalFailure()) return;
  window_.glide(NAME_X, FIRST_ROW_Y, RIGHT_OF_LIST_X, FOURTH_ROW_Y, GLIDE_MS);
  window_.pause_ms(600);
  window_.shot("glided-out");
  EXPECT_FALSE(form_shown()) << "gliding out of the list opened a tool's form";
  window_.glide(RIGHT_OF_LIST_X, FOURTH_ROW_Y, NAME_X, FOURTH_ROW_Y, GLIDE_MS);
  window_.pause_ms(600);
  window_.shot("glided-in");
  EXPECT_FALSE(form_shown()) << "gliding into the list opened a tool's form";
  if (form_shown()) window_.key("Escape");
  window_.glide_then_click(NAME_X, FOURTH_ROW_Y, NAME_X, SIXTH_ROW_Y, GLIDE_MS);
  window_.shot("clicked");
  EXPECT_EQ(tool_under_bar(), "1/8") << "the click did not choose the row";
  window_.shot("chosen-tool");
}

// With the first tool's form open below the list, a click on another row of the list chooses
// that row: the form closes, its tool kept, and the list stays with its bar on the clicked row.
// The click once closed both the form and the list.
TEST_F(RealWindowLists, AClickOnTheListWhileAToolsFormIsOpenChoosesTheRow) {
  open_tool_list();
  if (HasFatalFailure()) return;
  ASSERT_EQ(tool_under_bar(), "60") << "Right did not open the first tool's form";
  window_.shot("form-open");
  window_.glide_then_click(ON_FORM_X, ON_FORM_Y, NAME_X, FOURTH_ROW_Y, GLIDE_MS);
  window_.pause_ms(500);
  window_.shot("clicked-row");
  const Surface screen = window_.capture();
  EXPECT_FALSE(window_.screen_shows(screen, TOOL_NAME)) << "the form stayed open";
  EXPECT_TRUE(window_.screen_shows(screen, "1/8 ball end mill")) << "the list closed";
  EXPECT_EQ(tool_under_bar(), "1/32") << "the click did not choose the row";
  window_.shot("chosen-tool");
}

}  // namespace
