// A headless window of 800 x 600 whose events the main form's handlers turn into codes, the
// program waiting for input and every input service started afresh: the fixture of the tests
// that drive the event queue as a hand does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/tick_clock.h"
#include "screen/timer.h"

class HeadlessFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_headless();
    std::string error;
    ASSERT_TRUE(window_open(800, 600, "test", &error));
    reset_pump();
    reset_event_queue();
    reset_tick_clock();
    reset_timer();
    reset_main_form();
    reset_pointer();
    g_form.idle_state = 0;  // the program waits for input
  }

  void TearDown() override {
    reset_pump();
    reset_event_queue();
  }

  // Takes every pending code without pumping.
  static std::vector<int> drain() {
    std::vector<int> codes;
    while (pending_input_count() > 0) codes.push_back(poll_input_code(0));
    return codes;
  }
};
