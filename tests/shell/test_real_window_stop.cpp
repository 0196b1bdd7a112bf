// SIGTERM to the real program in its window, as a kill or the end of a desktop session sends
// it: the program ends by its own way out within seconds, whatever stands open, and the drawing
// typed and never saved is in the autosave file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/support/real_window.h"

namespace {

// Places in the 1024 x 768 window: empty space of a new inch job's drawing, and the field right
// of "Center:" in the Circle form.
constexpr int EMPTY_X = 200, EMPTY_Y = 500;
constexpr int CIRCLE_CENTRE_X = 943, CIRCLE_CENTRE_Y = 150;
// The print dialog's scale value and its OK button, the Drawing menu's Print line.
constexpr int PRINT_LINE_X = 100, PRINT_LINE_Y = 467;
constexpr int PRINT_SCALE_X = 340, PRINT_SCALE_Y = 300;
constexpr int PRINT_OK_X = 335, PRINT_OK_Y = 204;
// Seconds a loaded machine may take from the signal to the end.
constexpr int ENDS_WITHIN_MS = 15000;

class RealWindowStop : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // The closed polyline (1,1) (3,1) (3,2) (1,2), typed and not saved.
  void type_rectangle() {
    window_.move(EMPTY_X, EMPTY_Y);
    for (const char* point : {"1,1", "3,1", "3,2", "1,2"}) {
      window_.type(point);
      window_.key("Return");
    }
    window_.type("c");
    window_.key("Return");
  }

  // After the signal: the program ended by itself, with status 0, and its autosave holds the
  // rectangle.
  void expect_ended_keeping_the_rectangle() {
    window_.close();
    int status = -1;
    ASSERT_TRUE(window_.wait_for_exit(ENDS_WITHIN_MS, &status))
        << "the program did not end after SIGTERM\n" << window_.program_log();
    EXPECT_EQ(status, 0) << window_.program_log();
    const std::string autosave = (window_.program_folder() / AUTOSAVE_FILE_NAME).string();
    EXPECT_NE(window_.program_log().find(autosave), std::string::npos) << window_.program_log();
    ASSERT_EQ(read_job_file(autosave, nullptr), 0) << window_.program_log();
    bool rectangle = false;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      const LinkRecord* nodes = item_nodes(item);
      rectangle |= nodes != nullptr && item_link_count(item) == 4 && nodes[0].point.x == 1.0f &&
                   nodes[0].point.y == 1.0f && nodes[2].point.x == 3.0f &&
                   nodes[2].point.y == 2.0f;
    }
    free_current_list();
    EXPECT_TRUE(rectangle) << "the autosave lacks the rectangle typed before the signal";
  }

  RealWindow window_{"real_window_stop"};
};

TEST_F(RealWindowStop, AFormWithAValueHalfTypedEndsKeepingTheDrawing) {
  type_rectangle();
  window_.key("d");
  window_.key("c");
  window_.click(CIRCLE_CENTRE_X, CIRCLE_CENTRE_Y);
  window_.type("5");
  window_.shot("circle-form");
  expect_ended_keeping_the_rectangle();
}

// The derailed program of the report: it printed the drawing and had keys in a form.
TEST_F(RealWindowStop, ThePrintsFileNameAskedEndsKeepingTheDrawing) {
  type_rectangle();
  window_.key("Escape");
  window_.click(PRINT_LINE_X, PRINT_LINE_Y);
  ASSERT_TRUE(window_.wait_for_text("Layer colours?"));
  window_.click(PRINT_SCALE_X, PRINT_SCALE_Y);
  window_.type("40");
  window_.key("Return");
  window_.click(PRINT_OK_X, PRINT_OK_Y);
  ASSERT_TRUE(window_.wait_for_text("Name of the PDF file"));
  window_.type("xyz");
  window_.shot("file-name-asked");
  expect_ended_keeping_the_rectangle();
}

}  // namespace
