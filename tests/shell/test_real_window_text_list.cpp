// The Engraving list by a hand on the real window: the page beside the list takes the keys where
// it is clicked, a digit typed there is its value and never the engraving's text, and what was
// changed is undone by Ctrl+Z.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/support/real_window.h"
#include "text/text_items.h"
#include "text/text_layout.h"

namespace {

// Window pixels in the 1024 x 768 window, beside the harness's places; the page's rows are
// read off the screen.
// The list's first line (its text) and blank ground below the list's lines.
constexpr int FIRST_LINE_X = 110, FIRST_LINE_Y = 132;
constexpr int LIST_GROUND_X = 200, LIST_GROUND_Y = 560;
constexpr char NORMAL_FACE[] = "qx12x24";
constexpr int CELL_WIDTH = 12, CELL_HEIGHT = 24;

// The text and slant of the saved job's first text; false when it holds none.
bool read_first_text(const std::string& path, std::string* text, float* slant) {
  if (read_job_file(path, nullptr) != 0) return false;
  bool found = false;
  for (DrawingItem* item = g_lists.current.first; item != nullptr && !found; item = item->next) {
    if (item_type(item) != ITEM_TEXT || item->extra.empty() || item->text.empty()) continue;
    TextLayout layout;
    read_text_layout(block_text_layout(item_block(item)), &layout);
    *text = item->text;
    *slant = layout.slant;
    found = true;
  }
  free_current_list();
  return found;
}

class RealWindowTextList : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // The pixel in the middle of the label's first cell, read off the screen in the normal face;
  // false when the screen shows no such label.
  bool find_label(const std::string& label, int* x, int* y) {
    std::istringstream rows(window_.screen_text(window_.capture(), NORMAL_FACE));
    int row = 0;
    for (std::string line; std::getline(rows, line); ++row) {
      const size_t at = line.find(label);
      if (at == std::string::npos) continue;
      int column = 0;  // cells, not bytes: a cell the face has no glyph for is several bytes
      for (size_t k = 0; k < at; ++k) column += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
      *x = column * CELL_WIDTH + CELL_WIDTH / 2;
      *y = row * CELL_HEIGHT + CELL_HEIGHT / 2;
      return true;
    }
    return false;
  }

  // Saves the job (as NAME.job in the working folder the first time) and reads its first text.
  bool save_and_read(const std::string& name, bool first_save, std::string* text, float* slant) {
    const std::string path = (window_.folder() / (name + ".job")).string();
    std::remove(path.c_str());
    window_.key("ctrl+s");
    if (first_save) {
      window_.pause_ms(500);
      window_.key("Tab");
      window_.type(name);
      window_.key("Return");
    }
    if (!window_.wait_for_file(path)) return false;
    return read_first_text(path, text, slant);
  }

  RealWindow window_{"real_window_text_list"};
};

// A job with a text, its line the list's current one: the hand clicks the text's line (which
// opens its text for editing, the line being the current one), then the label "Slant:" of the
// page beside the list, and types 5 and Enter. The text stays, the slant is 5; Ctrl+Z takes the
// slant back, and the text is still there. (The click on the label once only closed the editing
// box: the list kept the keys, the 5 became the engraving's text, and Ctrl+Z had nothing to undo.)
TEST_F(RealWindowTextList, ALabelClickedBesideTheListTakesTheDigitAndCtrlZTakesItBack) {
  window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
  window_.click(ENGRAVING_LIST_TAB_X, TAB_Y);
  window_.shot("list");
  ASSERT_TRUE(window_.wait_for_text("To create some text")) << "the Engraving list did not open";
  window_.type("BRENVIK");
  window_.key("Return");
  window_.key("Up");
  ASSERT_TRUE(window_.wait_for_text("Slant:")) << "no page beside the text's line";
  int slant_x = 0, slant_y = 0;
  ASSERT_TRUE(find_label("Slant:", &slant_x, &slant_y));
  window_.shot("page-before");
  std::string text;
  float slant = -1.0f;
  ASSERT_TRUE(save_and_read("plate", true, &text, &slant)) << window_.program_log();
  ASSERT_EQ(text, "BRENVIK");
  ASSERT_TRUE(window_.wait_for_text("Slant:")) << "the page beside the line did not come back";

  window_.glide_then_click(LIST_GROUND_X, LIST_GROUND_Y, FIRST_LINE_X, FIRST_LINE_Y, GLIDE_MS);
  window_.shot("line-clicked");
  window_.glide_then_click(FIRST_LINE_X, FIRST_LINE_Y, slant_x, slant_y, GLIDE_MS);
  window_.type("5");
  window_.key("Return");
  window_.shot("slant-typed");
  window_.key("Escape");
  window_.key("Escape");
  window_.shot("page-after");
  ASSERT_TRUE(save_and_read("plate", false, &text, &slant)) << window_.program_log();
  EXPECT_EQ(text, "BRENVIK") << "the digit typed after the label's click became the text";
  EXPECT_FLOAT_EQ(slant, 5.0f) << "the digit typed after the label's click is not the slant";

  window_.key("ctrl+z");
  window_.shot("undone");
  ASSERT_TRUE(save_and_read("plate", false, &text, &slant)) << window_.program_log();
  EXPECT_EQ(text, "BRENVIK");
  EXPECT_FLOAT_EQ(slant, 0.0f) << "Ctrl+Z did not take the slant back";
}

}  // namespace
