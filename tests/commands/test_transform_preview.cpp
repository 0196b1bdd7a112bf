// The transform value form's live marks on the drawing, read back from the headless screen's
// pixels: SCALE's anchor and ROTATE's centre and reference line while the form is open, gone after.
#include "tests/commands/transform_form_fixture.h"

namespace {

// The grey XOR of the form's marks over the drawing's background, which the form redraws when
// it opens.
uint32_t grey_on_drawing() { return (0x808080u ^ layer_pixel(COLOUR_ERASE)) & 0xFFFFFFu; }

// SCALE's anchor is marked by two grey XOR circles about it while the form is open: the one of a
// cell's radius crosses the row of the anchor (the middle of the selection's box) a cell to its
// left on the drawing, and Cancel takes it off again.
TEST_F(TransformForm, ScaleAnchorIsMarkedWhileTheFormIsOpen) {
  marked({{0, 0}, {4, 0}, {4, 2}}, 1);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  const auto ring_pixels = [] {
    int x = 0, y = 0;
    world_to_screen({2, 1}, &x, &y);
    x -= g_display.presets[FACE_ROLE_NORMAL].cell_height;
    y += g_view.origin_y;  // the drawing's row 0 on the screen
    std::vector<uint32_t> out;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) out.push_back(pixel(x + dx, y + dy));
    return out;
  };
  std::vector<uint32_t> shown;
  typist_key(VK_RETURN);  // the choice prompt: "Factor"
  then([&] { shown = ring_pixels(); });
  click_control(VALUE_ID_CANCEL);
  edit_command(EDIT_SCALE_BY_VALUES);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(std::find(shown.begin(), shown.end(), grey_on_drawing()), shown.end())
      << "the grey ring crosses the anchor's row one cell to its right ";
  const std::vector<uint32_t> after = ring_pixels();
  EXPECT_EQ(std::find(after.begin(), after.end(), grey_on_drawing()), after.end());
}

// ROTATE marks its centre as SCALE does and draws a dotted grey XOR line from it in the reference
// direction (0 at first: to the right), a third of the screen long; Cancel takes it off.
TEST_F(TransformForm, RotateDrawsADottedReferenceLineFromTheCentre) {
  marked({{0, 0}, {4, 0}, {4, 2}}, 1);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  // The row of the centre (the middle of the selection's box) from beyond the rings to the
  // line's end.
  const auto line_pixels = [] {
    int x = 0, y = 0;
    world_to_screen({2, 1}, &x, &y);
    y += g_view.origin_y;
    const int from = x + g_display.presets[FACE_ROLE_NORMAL].cell_height + 3;
    const int to = x + g_display.screen_height / 3 - 2;
    std::vector<uint32_t> out;
    for (int px = from; px < to; ++px) out.push_back(pixel(px, y));
    return out;
  };
  std::vector<uint32_t> shown;
  typist_key(VK_RETURN);  // picture menu 191: about a centre by the handle's angle
  then([&] { shown = line_pixels(); });
  click_control(VALUE_ID_CANCEL);
  edit_command(EDIT_ROTATE_BY_VALUES);
  ASSERT_FALSE(shown.empty());
  const auto grey = static_cast<size_t>(std::count(shown.begin(), shown.end(), grey_on_drawing()));
  EXPECT_GT(grey, shown.size() / 4) << "the line is drawn along the row";
  EXPECT_LT(grey, shown.size() - shown.size() / 4) << "with gaps: dotted";
  const std::vector<uint32_t> after = line_pixels();
  EXPECT_EQ(std::count(after.begin(), after.end(), grey_on_drawing()), 0);
}

}  // namespace
