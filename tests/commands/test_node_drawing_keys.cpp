// A polyline drawn and continued in the node editor, through the event queue on the headless
// screen: R, T, B, F and L change the next link or its joint, Esc takes a link back, points typed
// on the entry line become nodes, and append mode goes on with the polyline it continues.
#include "tests/commands/node_session_fixture.h"

namespace {

// Continuing a polyline from its end: R makes the new link a rigid line behind a loose node,
// T then makes that node tangent so the new link continues the last one; Esc takes the
// rubber-band link back and leaves the polyline as it was.
TEST_F(NodeSession, ContinuedPolylineTakesRigidTangentAndEsc) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}}));
  hover(item, 0, PICK_END_NODE, {10, 0});
  move_to({15, 4});
  push_input_code('r');
  click_at({15, 4});
  EXPECT_EQ(node_edit_session(51), 0);
  DrawingItem* edited = only_item();
  ASSERT_EQ(item_link_count(edited), 2);
  EXPECT_EQ(item_nodes(edited)[1].code, LINK_RIGID_LINE);
  EXPECT_EQ(item_nodes(edited)[1].node_flags & (NODE_LOOSE | NODE_TANGENT), NODE_LOOSE);
  EXPECT_NEAR(item_nodes(edited)[2].point.x, 15.0f, 1e-4);
  EXPECT_EQ(g_edit.continue_node, 2);

  free_current_list();
  undo_clear();
  item = with_id(add_polyline({{0, 0}, {10, 0}}));
  hover(item, 0, PICK_END_NODE, {10, 0});
  move_to({15, 4});
  push_input_code('r');
  push_input_code('t');
  move_to({16, 3});
  click_at({16, 3});
  EXPECT_EQ(node_edit_session(51), 0);
  edited = only_item();
  ASSERT_EQ(item_link_count(edited), 2);
  const LinkRecord* r = item_nodes(edited);
  EXPECT_EQ(r[1].node_flags & (NODE_LOOSE | NODE_TANGENT), NODE_TANGENT);
  // Tangent behind a straight line: the rigid line continues it straight on, as long as the
  // pointer is far from the node.
  EXPECT_NEAR(r[2].point.y, 0.0f, 1e-4);
  EXPECT_NEAR(r[2].point.x, 10.0 + std::hypot(6.0, 3.0), 1e-4);
  EXPECT_EQ(r[1].point.x, 10.0f);

  free_current_list();
  undo_clear();
  item = with_id(add_polyline({{0, 0}, {10, 0}}));
  const std::vector<uint8_t> before = bytes(item);
  hover(item, 0, PICK_END_NODE, {10, 0});
  move_to({15, 4});
  push_input_code(KEY_ESC);
  node_edit_session(51);
  EXPECT_EQ(item_link_count(only_item()), 1);
  EXPECT_EQ(bytes(only_item()), before);
}

// Esc while a polyline is drawn node by node takes the last link back and glides the pointer
// onto the node now being dragged; Enter then keeps the polyline as it was before that link.
TEST_F(NodeSession, EscWhileDrawingGlidesBackToThePreviousNode) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  NodeContext& c = g_edit.node;
  c.drawing_mode = NODE_DRAWING_CONTINUE;
  c.drawing_link_count = 1;
  hover(item, 2, PICK_END_NODE, {0, 10});
  move_to({-5, 12});
  push_input_code(KEY_ESC);
  push_input_code(KEY_ENTER);
  EXPECT_EQ(node_edit_session(806), 0);
  c.drawing_mode = 0;
  DrawingItem* edited = only_item();
  ASSERT_EQ(item_link_count(edited), 3);
  EXPECT_NEAR(item_nodes(edited)[3].point.x, 0.0f, 1e-4);
  EXPECT_NEAR(item_nodes(edited)[3].point.y, 10.0f, 1e-4);
  int x = 0;
  int y = 0;
  pixel_of({0, 10}, &x, &y);
  EXPECT_EQ(g_pointer.wanted_x, x);
  EXPECT_EQ(g_pointer.wanted_y, y);
}

// Drawing on from an arc drawn behind a loose node: Esc takes the new link back and the arc is
// drawn again by three points (it is a flexible line until its second point is clicked), so the
// next two clicks give an arc through the node, the second point and the end.
TEST_F(NodeSession, EscBackOntoAnArcBehindALooseNodeDrawsTheArcAgain) {
  // A line to (10, 0), then an arc over the top to (20, 0) about (15, 0), loose at (10, 0).
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {20, 0}}));
  LinkRecord* r = item_nodes(item);
  r[1].code = 5.0f;
  r[1].centre = {15, 0};
  r[1].link_flags = LINK_CLOCKWISE;
  arc_angles_from_points(r + 1);
  r[1].node_flags = NODE_LOOSE;
  item_bounding_boxes(item);
  const std::vector<uint8_t> before = bytes(item);
  NodeContext& c = g_edit.node;
  c.drawing_mode = NODE_DRAWING_CONTINUE;
  c.drawing_link_count = 0;
  hover(item, 1, PICK_END_NODE, {20, 0});
  start_typist();
  // The pointer leaves the node, drawing the new link, before Esc.
  int x = 0;
  int y = 0;
  pixel_of({24, 6}, &x, &y);
  typist_move(x, y);
  typist_key(VK_ESCAPE);
  // Once the arc is drawn again the left button sets its second point.
  int links_after_esc = -1;
  float code_after_esc = 1.0f;
  std::string corner;
  std::string notice;
  int glided_x = -1;
  int glided_y = -1;
  g_typist.steps.push_back(typist_step_when(
      [] { return bound_command(BUTTON_LEFT_BIT) == 886; },
      [&] {
        DrawingItem* copy = g_edit.working_set;
        links_after_esc = item_link_count(copy);
        code_after_esc = item_nodes(copy)[1].code;
        corner = screen_text();
        notice = g_message_box.last_text;
        glided_x = g_pointer.wanted_x;
        glided_y = g_pointer.wanted_y;
      }));
  const PointF second = {14, 4};
  const PointF end = {19, 3};
  for (const PointF& p : {second, end}) {
    int px = 0;
    int py = 0;
    pixel_of(p, &px, &py);
    typist_move(px, py);
    typist_click(px, py);
  }
  EXPECT_EQ(node_edit_session(806), 0);
  pump_set_idle_handler(nullptr);
  c.drawing_mode = 0;
  EXPECT_EQ(links_after_esc, 2) << "Esc takes the new link back";
  EXPECT_EQ(code_after_esc, LINK_FLEXIBLE_LINE) << "the arc starts again as a line";
  EXPECT_NE(corner.find("Drawing an arc"), std::string::npos) << corner;
  EXPECT_NE(notice.find("Changed to arc"), std::string::npos) << notice;
  pixel_of({20, 0}, &x, &y);
  EXPECT_EQ(glided_x, x) << "the pointer goes back to the node being dragged";
  EXPECT_EQ(glided_y, y);
  // The arc through (10, 0), the second point and the end, by the test's own circle.
  DrawingItem* edited = only_item();
  ASSERT_EQ(item_link_count(edited), 2);
  const LinkRecord* a = item_nodes(edited);
  EXPECT_NEAR(a[2].point.x, end.x, 1e-4);
  EXPECT_NEAR(a[2].point.y, end.y, 1e-4);
  ASSERT_GT(a[1].code, 0.0f);
  const double ax = 10, ay = 0, bx = second.x, by = second.y, cx = end.x, cy = end.y;
  const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                     (cx * cx + cy * cy) * (ay - by)) / d;
  const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                     (cx * cx + cy * cy) * (bx - ax)) / d;
  EXPECT_NEAR(a[1].centre.x, ux, 1e-3);
  EXPECT_NEAR(a[1].centre.y, uy, 1e-3);
  EXPECT_NEAR(a[1].code, std::hypot(ax - ux, ay - uy), 1e-3);
  EXPECT_EQ(g_edit.continue_node, 2) << "the next node is asked for at the arc's end";
  undo_command();
  EXPECT_EQ(bytes(only_item()), before);
}

// A polyline or spline drawn node by node on the entry line: typed points become nodes, Esc takes
// the last one back, "c" closes the figure with a loose first node, ends typed onto each other
// close by the join tolerance, and fewer than two points make no item.
TEST_F(NodeSession, PolylineDrawnByTypedNodes) {
  struct Case {
    const char* name;
    int spline;
    std::vector<const char*> typed;  // each entry is followed by Enter; "" is a bare Enter
    std::vector<PointF> expected;    // no points: no item
    bool closed;
  };
  const Case cases[] = {
      {"closed by c", 0, {"0,0", "10,0", "10,5", "c"}, {{0, 0}, {10, 0}, {10, 5}, {0, 0}}, true},
      {"esc takes back", 0, {"0,0", "10,0", "20,7", "\x1b", "10,5", ""},
       {{0, 0}, {10, 0}, {10, 5}}, false},
      {"ends meet", 0, {"0,0", "10,0", "10,5", "0,0", ""}, {{0, 0}, {10, 0}, {10, 5}, {0, 0}},
       true},
      {"spline", 1, {"0,0", "5,5", "10,0", ""}, {{0, 0}, {5, 5}, {10, 0}}, false},
      {"one point", 0, {"3,3", ""}, {}, false},
      {"esc at once", 0, {"\x1b"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    for (const char* t : c.typed) {
      if (t[0] == 0x1b) {
        push_input_code(KEY_ESC);
        continue;
      }
      type_text(t);
      push_input_code(KEY_ENTER);
    }
    draw_polyline_by_nodes(c.spline);
    if (c.expected.empty()) {
      EXPECT_EQ(count_current_lines(), 0);
      continue;
    }
    DrawingItem* item = only_item();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item_link_count(item) + 1, static_cast<int>(c.expected.size()));
    const LinkRecord* r = item_nodes(item);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(r[i].point.x, c.expected[i].x, 1e-5) << i;
      EXPECT_NEAR(r[i].point.y, c.expected[i].y, 1e-5) << i;
    }
    EXPECT_EQ((r[0].node_flags & NODE_KIND_MASK) != 0, c.closed);
    if (std::string(c.name) == "closed by c") {
      EXPECT_EQ(r[0].node_flags, NODE_FIRST | NODE_LOOSE);
    }
    for (int32_t i = 0; i < item_link_count(item); ++i) {
      EXPECT_EQ(r[i].code, c.spline != 0 ? LINK_SPLINE : LINK_FLEXIBLE_LINE) << i;
      if (i > 0) {
        EXPECT_EQ(r[i].node_flags, c.spline != 0 ? NODE_TANGENT : NODE_LOOSE) << i;
      }
    }
  }
}

// Keys while a polyline is continued from its end: B makes the new link a B-spline, F after the
// arc tool's tangent start makes it a flexible line behind a loose node, L makes a tangent joint
// loose again. Each says so in a notice; the click ends the link at the pointer.
TEST_F(NodeSession, ContinuedPolylineTakesSplineFlexibleAndLoose) {
  struct Case {
    const char* name;
    int16_t tool;
    const char* keys;
    float code;           // of the new link
    uint8_t joint_kind;   // NODE_LOOSE or NODE_TANGENT, of the node the new link starts at
    const char* notice;   // the last notice shown
  };
  const Case cases[] = {
      {"B", 0, "b", LINK_SPLINE, 0, "Changed to B-Spline..."},
      {"F after the arc tool", 757, "f", LINK_FLEXIBLE_LINE, NODE_LOOSE,
       "Changed to Flexible line..."},
      {"L after T", 0, "rtl", LINK_RIGID_LINE, NODE_LOOSE, "Node is now loose..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    undo_clear();
    reset_message_box();
    g_edit.session_tool = c.tool;
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}}));
    hover(item, 0, PICK_END_NODE, {10, 0});
    for (const char* k = c.keys; *k != '\0'; ++k) push_input_code(*k);
    move_to({15, 4});
    start_typist();
    int x = 0;
    int y = 0;
    pixel_of({15, 4}, &x, &y);
    typist_click(x, y);
    EXPECT_EQ(node_edit_session(51), 0);
    pump_set_idle_handler(nullptr);
    g_edit.session_tool = 0;
    EXPECT_EQ(g_message_box.last_text, c.notice);
    DrawingItem* edited = only_item();
    ASSERT_EQ(item_link_count(edited), 2);
    const LinkRecord* r = item_nodes(edited);
    EXPECT_EQ(r[1].code, c.code);
    if (c.joint_kind != 0) {
      EXPECT_EQ(r[1].node_flags & (NODE_LOOSE | NODE_TANGENT), c.joint_kind);
    }
    EXPECT_NEAR(r[2].point.x, 15.0f, 1e-4);
    EXPECT_NEAR(r[2].point.y, 4.0f, 1e-4);
    EXPECT_EQ(g_edit.continue_node, 2);
  }
}

// Append mode: a line begun on the end of an open polyline goes on node by node on that
// polyline, each node on the copy the round before kept. A machined copy goes back to its place
// in the machining order, ahead of a machined item drawn after it, and the next node once went
// to that item, the list's last.
TEST_F(NodeSession, AppendModeGoesOnWithThePolylineItContinues) {
  g_drawing_commands.node_edit_session = node_edit_session;
  g_drawing_page.append_mode = 1;
  for (const bool machined : {false, true}) {
    SCOPED_TRACE(machined ? "machined" : "drawing aids");
    free_current_list();
    undo_clear();
    g_job_settings.item_id_counter = 0;
    std::vector<DrawingItem*> items = {with_id(add_polyline({{0, 0}, {10, 0}})),
                                       with_id(add_polyline({{0, 20}, {10, 20}}))};
    if (machined) {
      for (DrawingItem* item : items) {
        ASSERT_NE(add_item_cam(item), nullptr);
        set_item_machining_order(item, static_cast<int16_t>(item_id(item)));
      }
    }
    const std::vector<uint8_t> other = bytes(items[1]);
    hover(items[0], 0, PICK_END_NODE, {10, 0});
    for (const PointF p : {PointF{15, 0}, PointF{15, 5}}) {
      move_to(p);
      click_at(p);
    }
    // The right button ends the drawing and drops the link that followed the pointer.
    int x = 0;
    int y = 0;
    pixel_of({12, 8}, &x, &y);
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, false, x, y);
    edit_command(TOOL_LINE);
    flush_input();
    DrawingItem* continued = nullptr;
    DrawingItem* second = nullptr;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      (item_id(item) == 1 ? continued : second) = item;
    ASSERT_EQ(count_current_lines(), 2);
    ASSERT_NE(continued, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bytes(second), other) << "a node went to the other item";
    const std::vector<PointF> expected = {{0, 0}, {10, 0}, {15, 0}, {15, 5}};
    ASSERT_EQ(item_link_count(continued) + 1, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(item_nodes(continued)[i].point.x, expected[i].x, 1e-3) << i;
      EXPECT_NEAR(item_nodes(continued)[i].point.y, expected[i].y, 1e-3) << i;
    }
  }
  g_drawing_page.append_mode = 0;
  g_drawing_commands.node_edit_session = nullptr;
}

}  // namespace
