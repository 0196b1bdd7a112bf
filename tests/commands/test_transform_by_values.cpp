// What OK of the transform value form does to the marked items, through the event queue on the
// headless screen: MOVE, COPY, ALIGN, SCALE, MIRROR and ROTATE by the values the form holds, each
// one undo step; Cancel and a refused factor change nothing; the job written and read back.
#include "tests/commands/transform_form_fixture.h"

namespace {

// From (0, 0) to (10, 5): every marked item moves by (10, 5), the unmarked one stays; the job
// holds the moved items, and one undo step brings them back.
TEST_F(TransformForm, MoveFormFromAPointToAPointAndUndo) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  marked({{-2, 1}, {-1, 2}}, 2);
  add_polyline({{7, 7}, {8, 8}}, 1);
  set_item_id(g_lists.current.last, 3);
  g_job_settings.item_id_counter = 3;
  const ItemPoints before = drawing_points();
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);  // picture menu 190: "By values", preselected
  typist_from_to("0", "0", "10", "5");
  typist_key(VK_ESCAPE);  // leaves the XY distance field as it was
  click_control(96);      // OK
  edit_command(EDIT_MOVE_MARKED);
  const ItemPoints after = saved_and_read_back();
  ASSERT_EQ(after.size(), 3u);
  expect_points(after.at(1), {{10, 5}, {14, 5}, {14, 8}}, 1);
  expect_points(after.at(2), {{8, 6}, {9, 7}}, 2);
  expect_points(after.at(3), before.at(3), 3);
  undo_command();
  const ItemPoints undone = drawing_points();
  ASSERT_EQ(undone.size(), 3u);
  for (const auto& [id, points] : before) expect_points(undone.at(id), points, id);
}

// Picture menu 190's other cell: a start point and a destination, typed here, move the marked
// items by their difference as one undo step; Esc at the start point changes nothing.
TEST_F(TransformForm, MoveFromAPointToAPointPickedThenUndo) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  add_polyline({{7, 7}, {8, 8}}, 1);
  set_item_id(g_lists.current.last, 2);
  g_job_settings.item_id_counter = 2;
  const ItemPoints before = drawing_points();
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_ESCAPE);  // picture menu 190 itself cancelled
  edit_command(EDIT_MOVE_MARKED);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RIGHT);   // picture menu 190: "By points"
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);  // no start point
  edit_command(EDIT_MOVE_MARKED);
  for (const auto& [id, points] : drawing_points()) expect_points(points, before.at(id), id);
  EXPECT_EQ(g_undo.step_count, 0);

  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);  // "By points" is remembered
  typist_text("1,1");
  typist_key(VK_RETURN);
  typist_text("11,6");
  typist_key(VK_RETURN);
  edit_command(EDIT_MOVE_MARKED);
  const ItemPoints after = saved_and_read_back();
  ASSERT_EQ(after.size(), 2u);
  expect_points(after.at(1), {{10, 5}, {14, 5}, {14, 8}}, 1);
  expect_points(after.at(2), before.at(2), 2);
  EXPECT_EQ(g_undo.step_count, 1);
  undo_command();
  for (const auto& [id, points] : drawing_points()) expect_points(points, before.at(id), id);
}

// COPY by values: the copy stands at From (0, 0) To (10, 5) with the next ID, the originals stay;
// one undo step takes the copy away. A cancelled form adds nothing.
TEST_F(TransformForm, CopyByValuesAddsTheCopiesAsOneUndoStep) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  add_polyline({{7, 7}, {8, 8}}, 1);
  set_item_id(g_lists.current.last, 2);
  g_job_settings.item_id_counter = 2;
  const ItemPoints before = drawing_points();
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);  // picture menu 190: "By values", preselected
  typist_key(VK_ESCAPE);  // the form cancelled
  edit_command(EDIT_COPY_MARKED);
  EXPECT_EQ(drawing_points().size(), before.size());
  for (const auto& [id, points] : drawing_points()) expect_points(points, before.at(id), id);
  EXPECT_EQ(g_undo.step_count, 0);

  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);
  typist_from_to("0", "0", "10", "5");
  typist_key(VK_ESCAPE);
  click_control(CONTROL_OK);
  edit_command(EDIT_COPY_MARKED);
  const ItemPoints after = saved_and_read_back();
  ASSERT_EQ(after.size(), 3u);
  expect_points(after.at(1), before.at(1), 1);
  expect_points(after.at(2), before.at(2), 2);
  expect_points(after.at(3), {{10, 5}, {14, 5}, {14, 8}}, 3);
  EXPECT_EQ(g_undo.step_count, 1);
  undo_command();
  EXPECT_EQ(drawing_points().size(), before.size());
  for (const auto& [id, points] : drawing_points()) expect_points(points, before.at(id), id);
}

// Cancel leaves every item where it was and no undo step.
TEST_F(TransformForm, MoveFormCancelledChangesNothing) {
  marked({{0, 0}, {4, 0}}, 1);
  const ItemPoints before = drawing_points();
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);
  typist_text("3");
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  edit_command(EDIT_MOVE_MARKED);
  const ItemPoints after = saved_and_read_back();
  expect_points(after.at(1), before.at(1), 1);
  EXPECT_EQ(g_undo.step_count, 0);
}

// Column, Left, spacing 1: every left edge on the leftmost item's, stacked down from the top
// one with gaps of 1.
TEST_F(TransformForm, AlignInAColumnLeftWithSpacingOne) {
  marked({{3, 10}, {7, 10}, {7, 12}}, 1);   // x 3..7,  y 10..12: the top one
  marked({{0, 0}, {2, 0}, {2, 1}}, 2);      // x 0..2,  y 0..1: the leftmost
  marked({{5, 4}, {6, 4}, {6, 7}}, 3);      // x 5..6,  y 4..7
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  click_control(33);                        // Left
  click_control(TF_X_VALUE);                // Spacing
  typist_text("1");
  typist_key(VK_DOWN);                      // the last field: its edit goes on until the click
  click_control(96);
  edit_command(EDIT_ALIGN);
  const ItemPoints after = saved_and_read_back();
  ASSERT_EQ(after.size(), 3u);
  // The top item stays at its height; each next one's top lies 1 below the last one's bottom.
  expect_points(after.at(1), {{0, 10}, {4, 10}, {4, 12}}, 1);
  expect_points(after.at(3), {{0, 6}, {1, 6}, {1, 9}}, 3);
  expect_points(after.at(2), {{0, 4}, {2, 4}, {2, 5}}, 2);
  EXPECT_EQ(g_undo.step_count, 1);
}

// A typed factor of 0 is refused with a message; the items keep their size.
TEST_F(TransformForm, ScaleFactorZeroIsRefused) {
  marked({{0, 0}, {4, 0}, {4, 2}}, 1);
  const ItemPoints before = drawing_points();
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);                    // the choice prompt: "Factor"
  click_control(TF_FACTOR);
  typist_text("0");
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);                    // the refusal box
  typist_key(VK_ESCAPE);
  click_control(96);
  edit_command(EDIT_SCALE_BY_VALUES);
  EXPECT_NE(g_message_box.last_text.find("scale factor must be above 0"), std::string::npos)
      << g_message_box.last_text;
  const ItemPoints after = saved_and_read_back();
  expect_points(after.at(1), before.at(1), 1);
}

// MIRROR about the upright line x = 5, with and without "Delete originals": a mirrored copy is
// added beside the original, or takes its place; the job holds it, and one undo step takes the
// mirror back either way.
TEST_F(TransformForm, MirrorWithAndWithoutDeletingTheOriginalsThenUndo) {
  for (const bool delete_originals : {false, true}) {
    SCOPED_TRACE(delete_originals ? "delete originals" : "keep originals");
    free_current_list();
    undo_clear();
    reset_transform_form_memory();
    marked({{0, 0}, {4, 0}, {4, 3}}, 1);
    const ItemPoints before = drawing_points();
    g_edit.selection_mask = ITEM_FLAG_MARKED;
    start_typist();
    typist_key(VK_RETURN);  // the picture menu: about an upright line, preselected
    typist_text("5");       // its X
    typist_key(VK_RETURN);
    typist_key(VK_ESCAPE);  // leaves the layer field
    if (delete_originals) click_control(CONTROL_DELETE_ORIGINALS);
    click_control(CONTROL_OK);
    edit_command(EDIT_MIRROR_BY_VALUES);
    pump_set_idle_handler(nullptr);
    const std::vector<PointF> mirrored = {{10, 0}, {6, 0}, {6, 3}};
    std::vector<std::vector<PointF>> saved;
    for (const auto& [id, points] : saved_and_read_back()) saved.push_back(points);
    ASSERT_EQ(saved.size(), delete_originals ? 1u : 2u);
    if (!delete_originals) expect_points(saved[0], before.at(1), 1);
    expect_points(saved.back(), mirrored, 0);
    EXPECT_EQ(g_undo.step_count, 1);
    undo_command();
    const ItemPoints undone = drawing_points();
    ASSERT_EQ(undone.size(), 1u);
    expect_points(undone.begin()->second, before.at(1), 1);
  }
}

// Values typed into the MIRROR and ROTATE forms are the ones OK uses, also where the typed value
// reads the same as the one the form showed: the mirror line's Y typed as 0 over a selection
// centred at y = -5, and "Angle to rotate" typed as 90 over the centre the form put at the
// selection's middle.
TEST_F(TransformForm, TypedValuesAreTheOnesOkUses) {
  struct Case {
    const char* what;
    int command;
    std::vector<int> menu_keys;  // the picture menu's cell: arrows, then Enter
    int field;
    const char* typed;
    std::vector<PointF> expected;
  };
  const Case cases[] = {
      {"mirror about y = 0", EDIT_MIRROR_BY_VALUES, {VK_RIGHT, VK_RETURN}, TF_START_X, "0",
       {{0, 7}, {4, 7}, {4, 3}}},
      {"mirror about y = 0 typed as -0", EDIT_MIRROR_BY_VALUES, {VK_RIGHT, VK_RETURN}, TF_START_X,
       "-0", {{0, 7}, {4, 7}, {4, 3}}},
      // The angle to rotate turns clockwise: the rotation is the handle's angle less it.
      {"rotate by 90 about the middle", EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RETURN}, TF_Y_VALUE,
       "90", {{0, -3}, {0, -7}, {4, -7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_on_a_marked_item({{0, -7}, {4, -7}, {4, -3}});  // centred at (2, -5)
    for (const int key : c.menu_keys) typist_key(key);
    click_control(c.field);
    typist_text(c.typed);
    typist_key(VK_RETURN);
    click_control(CONTROL_OK);
    edit_command(c.command);
    pump_set_idle_handler(nullptr);
    // The rotated item, or the mirrored copy beside the original, which has the next ID.
    const ItemPoints after = drawing_points();
    ASSERT_FALSE(after.empty());
    expect_points(after.rbegin()->second, c.expected, after.rbegin()->first);
  }
}

// ROTATE with a reference angle has "Flip reference", the other ROTATE modes do not: it turns
// the rotation half round, so the items typed to turn by 90 degrees turn by -90 instead.
TEST_F(TransformForm, FlipReferenceTurnsTheRotationHalfRound) {
  struct Case {
    const char* what;
    bool flip;
    std::vector<PointF> expected;
  };
  const Case cases[] = {
      {"a quarter turn", false, {{4, -7}, {4, -3}, {0, -3}}},
      {"flipped: the other way", true, {{0, -3}, {0, -7}, {4, -7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_on_a_marked_item({{0, -7}, {4, -7}, {4, -3}});  // centred at (2, -5)
    typist_key(VK_RIGHT);
    typist_key(VK_RIGHT);
    typist_key(VK_RETURN);  // picture menu 191: with a reference angle
    click_control(TF_ANGLE);
    typist_text("90");
    typist_key(VK_RETURN);
    if (c.flip) click_control(TF_FLIP);
    click_control(CONTROL_OK);
    edit_command(EDIT_ROTATE_BY_VALUES);
    pump_set_idle_handler(nullptr);
    const ItemPoints after = saved_and_read_back();
    ASSERT_EQ(after.size(), 1u);
    expect_points(after.at(1), c.expected, 1);
  }
  for (const int cell : {0, 1}) {
    SCOPED_TRACE(cell);
    reset_transform_menu_memory();
    start_typist();
    for (int k = 0; k < cell; ++k) typist_key(VK_RIGHT);
    typist_key(VK_RETURN);
    bool has_flip = true;
    g_typist.steps.push_back(typist_step_when([] { return find_control(CONTROL_OK) != nullptr; },
                                              [&has_flip] {
                                                has_flip = find_control(TF_FLIP) != nullptr;
                                              }));
    click_control(VALUE_ID_CANCEL);
    edit_command(EDIT_ROTATE_BY_VALUES);
    pump_set_idle_handler(nullptr);
    EXPECT_FALSE(has_flip);
  }
}

}  // namespace
