// The staircase designer resized while its form waits draws its page once for the new size, as
// it draws it when opened at that size: the same cells, not the page drawn over two and three
// times for one resize. The designer runs in the test's own process, the user answering its waits.
#include <gtest/gtest.h>

#include <string>

#include "pages/stairs_designer.h"
#include "pages/stairs_designer_internal.h"
#include "print/stairs_params.h"
#include "tests/pages/job_window_fixture.h"

namespace {

constexpr int RESIZED_WIDTH = 800;
constexpr int RESIZED_HEIGHT = 600;

class StairsDesignerRedraws : public JobWindowTest {
 protected:
  void SetUp() override {
    set_up_job_window("brenvik_stairs_redraws", "");
    reset_stairs_state();
    g_job_settings.units = JOB_UNITS_INCH;
    pump_set_idle_handler(program_idle);
  }
  // The program's own wait: a resize is taken at the first wait after it, by whatever window
  // waits then, and becomes a redraw; otherwise the user's next step.
  static bool program_idle() {
    if (take_pending_resize()) {
      push_input_code(EVENT_REDRAW);
      return true;
    }
    return typist_idle();
  }
  void TearDown() override {
    reset_stairs_state();
    JobWindowTest::TearDown();
  }
  // The window made the size, the resize taken, before anything runs on it.
  static void resize_now() {
    headless_inject_resize(RESIZED_WIDTH, RESIZED_HEIGHT);
    pump_messages();
    take_pending_resize();
  }
};

TEST_F(StairsDesignerRedraws, AResizeDrawsThePageOnceAsOpenedAtTheSize) {
  // Resized while the stair form waits (the word that the new design's tools are not listed, on
  // the test's empty tool list, answered first).
  g_typist.steps.push_back([] { headless_inject_keystroke(VK_RETURN, 0); });
  uint32_t drawn_before = 0, drawn_after = 0;
  std::string resized;
  g_typist.steps.push_back([&] {
    drawn_before = stairs_page::g_page.pages_drawn;
    headless_inject_resize(RESIZED_WIDTH, RESIZED_HEIGHT);
  });
  g_typist.steps.push_back([&] {
    drawn_after = stairs_page::g_page.pages_drawn;
    resized = screen_text();
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  stairs_designer(STAIRS_KIND_HOUSED);
  ASSERT_GT(drawn_before, 0u) << "the designer never waited";
  EXPECT_EQ(drawn_after - drawn_before, 1u);

  // Opened at the size.
  reset_stairs_state();
  resize_now();
  std::string opened;
  g_typist.steps.push_back([] { headless_inject_keystroke(VK_RETURN, 0); });
  g_typist.steps.push_back([&] {
    opened = screen_text();
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  stairs_designer(STAIRS_KIND_HOUSED);
  EXPECT_EQ(resized, opened);
}

}  // namespace
