// The node editor's drag loop through the event queue on the headless screen: measuring, a
// refused position, typed coordinates, the toggles and snaps inside a drag, and the nudging by
// Ctrl and the arrows.
#include "tests/commands/node_session_fixture.h"

namespace {

// Measuring moves a ruler over the drawing and never changes it: Enter or "Finished" cancel.
TEST_F(NodeSession, MeasuringChangesNothing) {
  for (const bool enter : {true, false}) {
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    const std::vector<uint8_t> before = bytes(item);
    hover(item, 1, PICK_START_NODE, {10, 0});
    move_to({14, 6});
    if (enter) push_input_code(KEY_ENTER);
    else click_at({14, 6});
    EXPECT_EQ(node_edit_session(59), -1);
    EXPECT_EQ(bytes(only_item()), before);
    EXPECT_EQ(g_undo.current, nullptr);
  }
}

// A pointer position the extrude cannot take (the moved link would meet its neighbour on that
// neighbour's far node) leaves the copy as it was; the next position is taken.
TEST_F(NodeSession, RefusedPositionKeepsTheCopyUntilAPositionWorks) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  const std::vector<uint8_t> before = bytes(item);
  hover(item, 1, PICK_START_NODE, {0, 10});
  move_to({3, 0});
  click_at({3, 0});
  EXPECT_EQ(node_edit_session(810), 0);
  EXPECT_EQ(bytes(only_item()), before);

  free_current_list();
  undo_clear();
  item = with_id(add_polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  hover(item, 1, PICK_START_NODE, {0, 10});
  move_to({3, 0});
  move_to({3, 12});
  click_at({3, 12});
  EXPECT_EQ(node_edit_session(810), 0);
  const LinkRecord* r = item_nodes(only_item());
  EXPECT_NEAR(r[1].point.x, 3.0f, 1e-4);
  EXPECT_NEAR(r[1].point.y, 12.0f, 1e-4);
  EXPECT_NEAR(r[2].point.y, 12.0f, 1e-4);
  EXPECT_NEAR(r[0].point.x, 3.0f, 1e-4);
}

// Coordinates typed during a drag, or over a node or a link, put the node, the link or the item
// there as one undo step; the dispatcher's entered point moves a node without asking.
TEST_F(NodeSession, TypedCoordinatesPlaceNodesLinksAndItems) {
  struct Case {
    const char* name;
    int op;
    int32_t link;
    int16_t pick;
    const char* typed;  // null: the entry record holds the point already
    std::vector<PointF> expected;
  };
  const Case cases[] = {
      {"dragged node", 802, 1, PICK_START_NODE, "12,3\r", {{0, 0}, {12, 3}, {10, 10}}},
      {"typed over a node", 906, 1, PICK_START_NODE, "12,3\r", {{0, 0}, {12, 3}, {10, 10}}},
      {"typed over a link", 907, 0, PICK_ON_LINK_NEAR_START, "3,5\r",
       {{3, 5}, {13, 5}, {10, 10}}},
      {"moved item", 804, 0, PICK_START_NODE, "2,1\r", {{2, 1}, {12, 1}, {12, 11}}},
      {"entered point", 926, 1, PICK_START_NODE, nullptr, {{0, 0}, {7, -2}, {10, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    const std::vector<uint8_t> before = bytes(item);
    hover(item, c.link, c.pick, item_nodes(item)[c.link].point);
    if (c.typed != nullptr) {
      std::string text = c.typed;
      text.back() = '\0';
      type_text(text.c_str());
      push_input_code(KEY_ENTER);
    } else {
      g_coord.entry.reference = {10, 0};
      g_coord.entry.current = {7, -2};
    }
    EXPECT_EQ(node_edit_session(c.op), 0);
    expect_nodes_then_undo(c.expected, before);
  }
}

// A measured point waits: the pointer goes to it and the message area asks for a key; the key
// (or a click) lets the ruler go on from there, with the toggles back; Enter then ends the
// measuring, which changed nothing.
TEST_F(NodeSession, AMeasuredPointWaitsForAKeyBeforeMeasuringGoesOn) {
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "key");
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    const std::vector<uint8_t> before = bytes(item);
    hover(item, 1, PICK_START_NODE, {10, 0});
    start_typist();
    // The point is typed: the entry line takes it as a click at (13, 4).
    typist_text("13,4");
    typist_key(VK_RETURN);
    bool asked = false;
    int wanted_x = -1;
    int wanted_y = -1;
    int waits_for_answer = 0;
    g_typist.steps.push_back(typist_step_when(
        [] { return message_area_shows("Press a key to continue measuring..."); },
        [&] {
          asked = message_area_shows("Press a key to continue measuring...");
          wanted_x = g_pointer.wanted_x;
          wanted_y = g_pointer.wanted_y;
          // One more wait with nothing to read: the measuring stays where it is.
          waits_for_answer = g_typist.idle_calls;
        }));
    typist_pause();
    typist_pause();
    bool still_asked = false;
    g_typist.steps.push_back([&] {
      still_asked = message_area_shows("Press a key to continue measuring...");
      if (click) {
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, wanted_x, wanted_y);
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, wanted_x, wanted_y);
      } else {
        headless_inject_text("k");
      }
    });
    bool toggles_back = false;
    g_typist.steps.push_back(typist_step_when(
        [] { return message_area_shows("On/Off toggles:"); },
        [&] {
          toggles_back = message_area_shows("On/Off toggles:");
          headless_inject_keystroke(VK_RETURN, 0);
        }));
    EXPECT_EQ(node_edit_session(59), -1);
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(asked) << "no wait for a key after the measured point";
    EXPECT_GT(waits_for_answer, 0);
    EXPECT_TRUE(still_asked) << "the wait ended without a key";
    int x = 0;
    int y = 0;
    pixel_of({13, 4}, &x, &y);
    EXPECT_EQ(wanted_x, x) << "the pointer waits on the measured point";
    EXPECT_EQ(wanted_y, y);
    EXPECT_TRUE(toggles_back);
    EXPECT_TRUE(g_typist.steps.empty());
    EXPECT_EQ(bytes(only_item()), before);
    EXPECT_EQ(g_undo.current, nullptr);
  }
}

// Ctrl+arrows nudge the item by the preference step, ten steps with Shift held as well; the
// running totals show in the side panel, both of them, and letting Ctrl go ends the nudging as
// one undo step. The keys come in faster than the program reads them: Shift counts as it was
// held with its key.
TEST_F(NodeSession, CtrlArrowsNudgeTheItemUntilCtrlIsLetGo) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
  const std::vector<uint8_t> before = bytes(item);
  g_preferences.nudge = 0.01f;
  g_preferences.drawing.side_panel = 1;
  hover(item, 0, PICK_ON_LINK_NEAR_START, {5, 0});
  start_typist();
  g_typist.steps.push_back([] {
    headless_inject_key_down(VK_CONTROL, WINDOW_MOD_CTRL);
    for (int k = 0; k < 2; ++k) {
      headless_inject_key_down(VK_RIGHT, WINDOW_MOD_CTRL);
      headless_inject_key_up(VK_RIGHT, WINDOW_MOD_CTRL);
    }
    headless_inject_key_down(VK_SHIFT, WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
    headless_inject_key_down(VK_UP, WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
    headless_inject_key_up(VK_UP, WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
    headless_inject_key_up(VK_SHIFT, WINDOW_MOD_CTRL);
  });
  std::string shown;
  g_typist.steps.push_back([&shown] {
    shown = screen_text();
    headless_inject_key_up(VK_CONTROL, 0);
  });
  EXPECT_EQ(node_edit_session(908), 0);
  pump_set_idle_handler(nullptr);
  g_events.modifiers = 0;
  EXPECT_TRUE(g_typist.steps.empty());
  EXPECT_NE(shown.find("Total movement"), std::string::npos) << shown;
  constexpr int TOTALS = FLOAT_NINE_COLUMNS | FLOAT_SIX_DECIMALS;
  EXPECT_NE(shown.find("X: " + format_float_text(0.02f, TOTALS)), std::string::npos) << shown;
  EXPECT_NE(shown.find("Y: " + format_float_text(0.1f, TOTALS)), std::string::npos) << shown;
  expect_nodes_then_undo({{0.02f, 0.1f}, {10.02f, 0.1f}, {10.02f, 10.1f}}, before);
}

// The toggles while a node is dragged: F8 locks the axis (the node keeps the X of its link's
// other end), F9 snaps to the grid; the strip's indicators show the new state at once. The
// object snaps come in by "s", by the middle button and by a snap's own key: the node goes to
// the snapped point (here the midpoint of two typed points) and the drag ends there.
TEST_F(NodeSession, TogglesAndSnapsInsideANodeDrag) {
  struct Case {
    const char* name;
    EventCode key;              // pushed before the drag reads anything (0: none)
    int snap_by;                // 0 no snap; 's', 'm' a key; 2 the middle button
    PointF moved_to;            // the last pointer position before the click
    PointF expected;            // the dragged node after the drag
  };
  const Case cases[] = {
      {"F8 axis lock", 322, 0, {12.0f, 3.0f}, {10.0f, 3.0f}},
      {"F9 grid", 323, 0, {12.3f, 2.8f}, {12.0f, 3.0f}},
      {"s menu", 0, 's', {0, 0}, {3.0f, 0.0f}},
      {"middle button menu", 0, 2, {0, 0}, {3.0f, 0.0f}},
      {"m key", 0, 'm', {0, 0}, {3.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    undo_clear();
    reset_page_furniture();
    reset_hover_state();  // the crosshair of the case before stands nowhere
    g_job_settings.grid_step = 1.0f;
    g_job_settings.grid_shown = 0;
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    const std::vector<uint8_t> before = bytes(item);
    hover(item, 1, PICK_START_NODE, {10, 0});
    if (c.key != 0) {
      push_input_code(c.key);
      move_to(c.moved_to);
      click_at(c.moved_to);
    } else {
      start_typist();
      if (c.snap_by == 2) {
        int x = 0;
        int y = 0;
        pixel_of({10, 0}, &x, &y);
        typist_click(x, y, WINDOW_BUTTON_MIDDLE);
      } else {
        typist_text(std::string(1, static_cast<char>(c.snap_by)));
      }
      // The menu of the drag's snaps starts with Quadrant; Midpoint is the next line.
      if (c.snap_by != 'm') {
        typist_key(VK_DOWN);
        typist_key(VK_RETURN);
      }
      typist_text("2,1");
      typist_key(VK_RETURN);
      typist_text("4,-1");
      typist_key(VK_RETURN);
    }
    EXPECT_EQ(node_edit_session(802), 0);
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(g_typist.steps.empty());
    if (c.key == 322) {
      EXPECT_EQ(g_furniture.axis_lock, AXIS_X_FIXED);
      EXPECT_EQ(page_strip_control(STRIP_AXIS_LOCK)->style, AXIS_LOCK_PICTURE + AXIS_X_FIXED);
    }
    if (c.key == 323) {
      EXPECT_EQ(g_furniture.grid_switch, 1);
      EXPECT_EQ(g_job_settings.grid_shown, 1);
      EXPECT_STREQ(page_strip_control(STRIP_GRID)->caption, "G    1");
    }
    expect_nodes_then_undo({{0, 0}, c.expected, {10, 10}}, before);
    g_job_settings.grid_step = 0.0f;
  }
  reset_page_furniture();
}

// "m" over an item moves it to a point of the Object Snap menu: while the menu waits for the
// choice, the prompt above the drawing says what the point is for (the menu once came up
// alone, and nothing said that the circle was about to move). Esc leaves the item as it was.
TEST_F(NodeSession, MOverAnItemSaysThatTheSnapMenuMovesIt) {
  struct Case {
    const char* name;
    bool circle;
    const char* said;
  };
  const Case cases[] = {
      {"a circle's centre", true, "Move the circle or arc"},
      {"a node", false, "Move this node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    undo_clear();
    reset_page_furniture();
    reset_hover_state();
    DrawingItem* item = with_id(c.circle ? add_circle({5, 5}, 2) : add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    const std::vector<uint8_t> before = bytes(item);
    if (c.circle) hover(item, 0, PICK_CENTRE, {5, 5});
    else hover(item, 1, PICK_START_NODE, {10, 0});
    bool menu_up = false;
    bool told = false;
    start_typist();
    g_typist.steps.push_back([&menu_up, &told, &c] {
      menu_up = g_windows.active != nullptr &&
                std::string(g_windows.active->title).find("Object Snap") != std::string::npos;
      const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
      for (int y = 0; y < 3 * menu.cell_height && !told; y += menu.cell_height)
        told = line_shows(y, FACE_ROLE_MENU, c.said);
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    g_drawing_commands.node_edit_session = node_edit_session;
    edit_command('m');
    g_drawing_commands.node_edit_session = nullptr;
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(menu_up) << "the Object Snap menu did not come up";
    EXPECT_TRUE(told) << "nothing said what the menu's point is for";
    EXPECT_EQ(bytes(only_item()), before);
  }
  reset_page_furniture();
}

// A Shift+Ctrl+arrow typed ahead, with both keys let go before the page reads it: the page hands
// the key to the nudging, which moves ten steps (Shift as it was held with the key) before it
// reads the Ctrl release behind it; nothing is left queued for the page.
TEST_F(NodeSession, ATypedAheadShiftCtrlArrowNudgesTenStepsFromThePage) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
  const std::vector<uint8_t> before = bytes(item);
  g_preferences.nudge = 0.01f;
  g_drawing_commands.node_edit_session = node_edit_session;
  hover(item, 0, PICK_ON_LINK_NEAR_START, {5, 0});
  headless_inject_key_down(VK_CONTROL, WINDOW_MOD_CTRL);
  headless_inject_key_down(VK_SHIFT, WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
  headless_inject_key_down(VK_UP, WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
  headless_inject_key_up(VK_UP, WINDOW_MOD_CTRL | WINDOW_MOD_SHIFT);
  headless_inject_key_up(VK_SHIFT, WINDOW_MOD_CTRL);
  headless_inject_key_up(VK_CONTROL, 0);
  // The page's read of the arrow.
  EventCode code = 0;
  for (int i = 0; i < 20 && code != KEY_CTRL_UP; ++i) code = wait_input_code();
  ASSERT_EQ(code, KEY_CTRL_UP);
  edit_command(code);
  g_drawing_commands.node_edit_session = nullptr;
  EXPECT_FALSE(input_code_pending(KEY_CTRL_UP)) << "the key was left for the page";
  EXPECT_FALSE(edit_session_open());
  expect_nodes_then_undo({{0.0f, 0.1f}, {10.0f, 0.1f}, {10.0f, 10.1f}}, before);
}

}  // namespace
