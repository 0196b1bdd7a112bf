// The slow drawing of an NC program's 3-D proof on the real window: the keys that stop and step
// the drawing reach it while a tool change's box waits for the operator, and the help line that
// says what the keys do stays readable beside the row the drawing stands on.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/real_window.h"

namespace {

// Window pixels in the 1024 x 768 window: the NC program page's "3D proof" button, and the proof's "Draw slow".
constexpr int PROOF_BUTTON_X = 857, PROOF_BUTTON_Y = 210;
constexpr int DRAW_SLOW_X = 675, DRAW_SLOW_Y = 55;
// Inside the NC program's text.
constexpr int PROGRAM_TEXT_X = 400, PROGRAM_TEXT_Y = 400;

// What the screen shows while the drawing stands on a row, and its help's second line.
constexpr char STEPPING[] = "to step backwards";
constexpr char STEP_KEYS[] = "ENTER: resume slow draw, ESC: finish quickly";
constexpr char TOOL_CHANGE_START[] = "Tool c";

class RealWindowSlowProof : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // A text typed on the Engraving list makes a job of one tool; its NC program gets a second
  // tool's change half-way, typed into the program as a user edits it.
  void make_two_tool_program() {
    window_.click(ENGRAVING_LIST_TAB_X, TAB_Y);
    window_.pause_ms(500);
    window_.type("HELLO");
    window_.key("Return");
    window_.click(NC_PROGRAM_TAB_X, TAB_Y);
    ASSERT_TRUE(window_.wait_for_text("M06T1")) << "no NC program";
    window_.move(PROGRAM_TEXT_X, PROGRAM_TEXT_Y);
    std::string down;
    for (int k = 0; k < 20; ++k) down += k == 0 ? "Down" : " Down";
    window_.key(down);
    window_.key("Home");
    window_.type("M06T2");
    window_.key("Return");
    ASSERT_TRUE(window_.wait_for_text("M06T2")) << "the second tool's change was not typed";
  }

  RealWindow window_{"real_window_slow_proof"};
};

// NC program, 3D proof, Draw slow on a program of two tools: each tool change shows its box, and
// a Space pressed then stops the drawing on its next row, with the help that says how to step
// on and the row it stands on both readable; Enter draws on slowly to the next tool change,
// whose Space stops it again. The box once took every Space: the drawing ran on to its end and
// stepping never started; and the row read-out covered the help's line for Enter and Esc.
TEST_F(RealWindowSlowProof, ASpaceOnAToolChangesBoxStopsTheDrawing) {
  make_two_tool_program();
  if (HasFatalFailure()) return;
  window_.click(PROOF_BUTTON_X, PROOF_BUTTON_Y);
  ASSERT_TRUE(window_.wait_for_text("This is a proof of the NC program.")) << "no proof";
  window_.click(DRAW_SLOW_X, DRAW_SLOW_Y);
  for (const char* tool : {"first", "second"}) {
    SCOPED_TRACE(tool);
    // The box brings the pointer onto the middle of its text: its start is read.
    ASSERT_TRUE(window_.wait_for_text(TOOL_CHANGE_START, 10000)) << "no tool change shown";
    window_.shot(std::string(tool) + "-tool-change");
    window_.key("space");
    ASSERT_TRUE(window_.wait_for_text(STEPPING, 3000))
        << "the Space on the tool change did not stop the drawing";
    window_.shot(std::string(tool) + "-stepping");
    const Surface screen = window_.capture();
    EXPECT_TRUE(window_.screen_shows(screen, STEP_KEYS)) << "the help's line for Enter is covered";
    EXPECT_TRUE(window_.screen_shows(screen, "Row in NC program:")) << "no row shown";
    EXPECT_FALSE(window_.screen_shows(screen, TOOL_CHANGE_START)) << "the box stayed";
    window_.key("Return");  // slowly on, to the next tool change
  }
  window_.key("Escape");
  window_.shot("finished");
}

}  // namespace
