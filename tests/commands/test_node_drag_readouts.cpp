// What a node drag shows beside the drawing, read back from the headless screen's cells.
#include "tests/commands/node_session_fixture.h"

namespace {

// While measuring, the side panel shows the ruler from the node to the cursor: its length, its
// run and rise and its direction in degrees.
TEST_F(NodeSession, MeasuringShowsTheRulerBesideTheDrawing) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
  hover(item, 1, PICK_START_NODE, {10, 0});
  move_to({13, 4});
  headless_inject_keystroke(VK_RETURN, 0);
  EXPECT_EQ(node_edit_session(59), -1);
  const std::string shown = screen_text();
  for (const double value : {5.0, 3.0, 4.0, 13.0}) {
    const std::string text = format_float_text(value, FLOAT_NINE_COLUMNS | FLOAT_SIX_DECIMALS);
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  }
  EXPECT_NE(shown.find("53.13"), std::string::npos) << shown;
}

}  // namespace
