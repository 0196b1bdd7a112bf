// A resize of the real window with a form open, as a hand drags the window's border: the form
// is drawn for the new size, and the keys after it fill the form, take its OK and save the job.
#include <gtest/gtest.h>

#include <string>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/support/real_window.h"

namespace {

// Empty space of a new inch job's drawing, at 1024 x 768 and at 800 x 600.
constexpr int FORM_FREE_X = 150, FORM_FREE_Y = 300;

class RealWindowResize : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }
  void TearDown() override {
    if (window_.running()) window_.close();
    window_.wait_for_exit(15000);
  }

  RealWindow window_{"real_window_resize"};
};

TEST_F(RealWindowResize, AFormResizedTakesItsKeysAndItsOk) {
  window_.move(FORM_FREE_X, FORM_FREE_Y);
  window_.key("d");
  window_.key("c");
  window_.type("2");
  window_.key("Return");
  window_.resize(800, 600);
  window_.shot("circle-form-resized");
  // The Y of the centre, the radius; OK from the bar above the rows; the form left.
  window_.type("1");
  window_.key("Return");
  window_.type("0.5");
  window_.key("Return");
  window_.key("Prior");
  window_.key("Up");
  window_.key("Return");
  window_.key("Escape");
  window_.shot("circle-added");
  window_.key("ctrl+s");
  window_.type("plate");
  window_.key("Return");
  ASSERT_TRUE(window_.wait_for_file("plate.job")) << window_.program_log();
  ASSERT_EQ(read_job_file((window_.folder() / "plate.job").string(), nullptr), 0)
      << window_.program_log();
  int circles = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    circles += item_type(item) == ITEM_CIRCLE;
  free_current_list();
  EXPECT_EQ(circles, 1) << "the circle typed into the resized form was not saved";
}

}  // namespace
