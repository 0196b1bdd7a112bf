// The node editor's session driven through the event queue on the headless screen: a committed
// edit is one undo step and a cancelled one leaves none, whole items deleted, broken and
// renumbered, and every way out of an edit keeps the drawing's order.
#include "tests/commands/node_session_fixture.h"

namespace {

// A node dragged to a new place and dropped with the left button; Ctrl+Z puts the stored item
// back, its ID included.
TEST_F(NodeSession, DraggedNodeIsOneUndoStep) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
  const std::vector<uint8_t> before = bytes(item);
  hover(item, 1, PICK_START_NODE, {10, 0});
  move_to({12, 3});
  click_at({12, 3});
  const int depth = g_button_bindings.depth;
  EXPECT_EQ(node_edit_session(802), 0);
  EXPECT_EQ(g_button_bindings.depth, depth) << "the drag gives back every binding it saved";
  DrawingItem* edited = only_item();
  EXPECT_EQ(item_id(edited), 1);
  EXPECT_NEAR(item_nodes(edited)[1].point.x, 12.0f, 1e-4);
  EXPECT_NEAR(item_nodes(edited)[1].point.y, 3.0f, 1e-4);
  EXPECT_FALSE(edit_session_open());
  undo_command();
  DrawingItem* restored = only_item();
  EXPECT_EQ(item_id(restored), 1);
  EXPECT_EQ(bytes(restored), before);
}

// Esc while a node is dragged cancels the move: the pointer went elsewhere, yet the item keeps
// its stored bytes and its ID, and no undo step is left behind.
TEST_F(NodeSession, EscCancelsANodeMoveWithoutAnUndoStep) {
  DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
  const std::vector<uint8_t> before = bytes(item);
  hover(item, 1, PICK_START_NODE, {10, 0});
  move_to({12, 3});
  move_to({14, 6});
  push_input_code(KEY_ESC);
  const int depth = g_button_bindings.depth;
  EXPECT_EQ(node_edit_session(802), -1);
  EXPECT_EQ(g_button_bindings.depth, depth) << "the drag gives back every binding it saved";
  EXPECT_FALSE(edit_session_open());
  DrawingItem* kept = only_item();
  EXPECT_EQ(item_id(kept), 1);
  EXPECT_EQ(bytes(kept), before);
  EXPECT_EQ(g_undo.current, nullptr);
  // Ctrl+Z has nothing of the cancelled move to take back.
  undo_command();
  EXPECT_EQ(bytes(only_item()), before);
}

// Deleting a node and a link are one-shot edits; each is one undo step.
TEST_F(NodeSession, DeletingNodesAndLinksIsUndone) {
  struct Case {
    int op;
    int32_t link;
    int16_t pick;
    std::vector<PointF> points;
    std::vector<PointF> expected;
  };
  const Case cases[] = {
      // A node between two lines: its neighbours joined.
      {818, 1, PICK_START_NODE, {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {{0, 0}, {10, 10}, {20, 10}}},
      // The first node of an open polyline: the end link goes.
      {818, 0, PICK_START_NODE, {{0, 0}, {10, 0}, {10, 10}}, {{10, 0}, {10, 10}}},
      // The link between two collinear lines: they merge into one.
      {819, 1, PICK_ON_LINK_NEAR_START, {{0, 0}, {10, 0}, {12, 0}, {20, 0}}, {{0, 0}, {20, 0}}},
      // The link between two lines that meet: the corner is put back.
      {819, 1, PICK_ON_LINK_NEAR_START, {{0, 0}, {10, 0}, {12, 2}, {12, 10}}, {{0, 0}, {12, 0}, {12, 10}}},
      // Between two parallel lines of an open polyline: an empty gap.
      {819, 1, PICK_ON_LINK_NEAR_START, {{0, 0}, {10, 0}, {10, 5}, {0, 5}},
       {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline(c.points));
    const std::vector<uint8_t> before = bytes(item);
    hover(item, c.link, c.pick, item_nodes(item)[c.link].point);
    EXPECT_EQ(node_edit_session(c.op), 0);
    expect_nodes_then_undo(c.expected, before);
  }
}

// A break by construction: the snapped point becomes a node on the link and the item breaks
// there into two pieces, one undo step; a point whose foot falls beyond the link breaks nothing.
TEST_F(NodeSession, ABreakByConstructionSplitsTheItemAtTheSnappedPoint) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    int result;
  };
  const Case cases[] = {
      {"on the link", "2,1", "4,-1", 0},
      {"beyond it", "20,5", "22,5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before;
    EXPECT_EQ(run_at_constructed_point(929, c.first, c.second, &before), c.result);
    if (c.result != 0) {
      EXPECT_EQ(bytes(only_item()), before);
      EXPECT_EQ(g_undo.current, nullptr);
      continue;
    }
    ASSERT_EQ(count_current_lines(), 2);
    const DrawingItem* first = g_lists.current.first;
    const DrawingItem* second = first->next;
    ASSERT_EQ(item_link_count(first), 1);
    ASSERT_EQ(item_link_count(second), 2);
    EXPECT_NEAR(item_nodes(first)[0].point.x, 0.0, 1e-4);
    EXPECT_NEAR(item_nodes(first)[1].point.x, 3.0, 1e-4);
    EXPECT_NEAR(item_nodes(second)[0].point.x, 3.0, 1e-4);
    EXPECT_NEAR(item_nodes(second)[2].point.y, 10.0, 1e-4);
    undo_command();
    EXPECT_EQ(bytes(only_item()), before);
  }
}

// Break at a node: an open polyline leaves two pieces, a closed one opens there; a rectangle
// breaks as a plain polyline and a "Dual" symmetric polyline loses its line of symmetry first.
// Each is one undo step.
TEST_F(NodeSession, ABreakAtANodeOpensOrSplitsTheItem) {
  struct Case {
    const char* name;
    std::vector<PointF> nodes;
    uint8_t type;
    bool symmetric;
    int32_t link;  // the hovered link, its start node picked
    std::vector<std::vector<PointF>> pieces;
  };
  const std::vector<PointF> house = {{5, 0}, {10, 0}, {10, 6}, {5, 10}, {0, 6}, {0, 0}, {5, 0}};
  const Case cases[] = {
      {"open polyline", {{0, 0}, {10, 0}, {10, 10}}, ITEM_POLYLINE, false, 1,
       {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}},
      {"rectangle", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, ITEM_RECTANGLE, false, 2,
       {{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}}},
      {"symmetric house", house, ITEM_POLYLINE, true, 4,
       {{{10, 6}, {5, 10}, {0, 6}, {0, 0}, {5, 0}, {10, 0}, {10, 6}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline(c.nodes));
    if (c.nodes.front().x == c.nodes.back().x && c.nodes.front().y == c.nodes.back().y)
      item_nodes(item)[0].node_flags |= NODE_LOOSE;
    set_item_type(item, c.type);
    if (c.symmetric) {
      ASSERT_EQ(make_symmetric_polyline(item, SYMMETRIC_HOW_OFFSET), 6);
    }
    const std::vector<uint8_t> before = bytes(item);
    hover(item, c.link, PICK_START_NODE, item_nodes(item)[c.link].point);
    EXPECT_EQ(node_edit_session(809), 0);
    ASSERT_EQ(count_current_lines(), static_cast<int>(c.pieces.size()));
    const DrawingItem* piece = g_lists.current.first;
    for (const std::vector<PointF>& expected : c.pieces) {
      ASSERT_EQ(item_link_count(piece) + 1, static_cast<int>(expected.size()));
      EXPECT_EQ(item_type(piece), ITEM_POLYLINE);
      EXPECT_EQ(item_nodes(piece)[0].node_flags & (NODE_SYMMETRY_MASK | NODE_KIND_MASK), 0)
          << "open, not symmetric";
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(item_nodes(piece)[i].point.x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(item_nodes(piece)[i].point.y, expected[i].y, 1e-4) << i;
      }
      piece = piece->next;
    }
    undo_command();
    EXPECT_EQ(bytes(only_item()), before);
  }
}

// An edited machining item keeps the machining order numbered without gaps: the order is
// renumbered when the edit is committed.
TEST_F(NodeSession, EditedMachiningItemRenumbersTheOrder) {
  const int16_t orders[] = {5, 9};
  std::vector<DrawingItem*> items;
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(new_geometry_block("", nullptr, 1, 0, GEOMETRY_KIND_MACHINABLE), 0);
    DrawingItem* item = with_id(g_lists.current.last);
    item->kind = ITEM_POLYLINE;
    item->state = ITEM_FLAG_SELECTED;
    LinkRecord* r = item_nodes(item);
    r[0].point = {0, static_cast<float>(5 * k)};
    r[1].point = {10, static_cast<float>(5 * k)};
    item_bounding_boxes(item);
    set_item_machining_order(item, orders[k]);
    items.push_back(item);
  }
  hover(items[0], 0, PICK_END_NODE, {10, 0});
  move_to({12, 2});
  click_at({12, 2});
  EXPECT_EQ(node_edit_session(802), 0);
  std::vector<int16_t> numbered;
  for (DrawingItem* i = g_lists.current.first; i != nullptr; i = i->next)
    numbered.push_back(block_machining_order(item_block(i)));
  EXPECT_EQ(numbered, (std::vector<int16_t>{1, 2}));
}

// The drawing list's order is the machining order and the Engraving list's numbering. A node edit
// of the middle of three items that ends without keeping anything (Esc, the right button, the
// window closed, a node array that cannot grow, Esc right after a polyline was continued) leaves
// the list as it was: same order, same bytes. A kept edit leaves the edited item last, where the dispatcher and the item panel find
// it, and a machining item then takes its place in the machining order again; undo after it
// gives back the item's bytes in that place.
TEST_F(NodeSession, EveryWayOutOfANodeEditKeepsTheDrawingsOrder) {
  std::vector<PointF> zigzag;
  for (int i = 0; i <= 60; ++i) zigzag.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
  const auto click_with = [](PointF p, int button) {
    int x = 0;
    int y = 0;
    pixel_of(p, &x, &y);
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(button, true, x, y);
    headless_inject_mouse_button(button, false, x, y);
  };
  // A polyline through the points, of a machining kind or a drawing aid, with its ID and, when
  // machined, its machining order.
  const auto add_item_of_kind = [](const std::vector<PointF>& points, bool machined) {
    const int32_t links = static_cast<int32_t>(points.size()) - 1;
    EXPECT_EQ(new_geometry_block("", nullptr, links, 0,
                                 machined ? GEOMETRY_KIND_MACHINABLE : GEOMETRY_KIND_DRAWING_AID),
              0);
    DrawingItem* item = with_id(g_lists.current.last);
    item->kind = ITEM_POLYLINE;
    item->state = ITEM_FLAG_SELECTED;
    LinkRecord* r = item_nodes(item);
    for (size_t i = 0; i < points.size(); ++i) r[i].point = points[i];
    r[0].node_flags = NODE_FIRST;
    r[links].node_flags = NODE_CLOSING;
    item_bounding_boxes(item);
    if (machined) set_item_machining_order(item, static_cast<int16_t>(item_id(item)));
    return item;
  };
  struct Case {
    const char* name;
    int op;
    int32_t link;
    int16_t pick;
    PointF at;
    std::function<void()> input;  // what the user does, queued before the session starts
    int result;
    bool kept;    // the middle item changed
    bool undo;    // Ctrl+Z afterwards
    bool no_memory;
  };
  const Case cases[] = {
      {"Esc during a node move", 802, 10, PICK_START_NODE, {10, 0},
       [] { move_to({14, 6}); push_input_code(KEY_ESC); }, -1, false, false, false},
      {"right button while a node is added at the end", 806, 59, PICK_END_NODE, {60, 0},
       [=] { move_to({64, 6}); click_with({64, 6}, WINDOW_BUTTON_RIGHT); }, -1, false, false,
       false},
      {"window closed during a node move", 802, 10, PICK_START_NODE, {10, 0},
       [] { move_to({14, 6}); post_quit_request(); }, -1, false, false, false},
      {"node array that cannot grow", 806, 10, PICK_ON_LINK_NEAR_START, {10.5f, 0.5f},
       [] { g_events.modifiers = MODIFIER_SHIFT; }, -1, false, false, true},
      {"Esc while the polyline is continued", 51, 59, PICK_END_NODE, {60, 0},
       [] { move_to({64, 6}); push_input_code(KEY_ESC); }, 0, false, false, false},
      {"kept node move", 802, 10, PICK_START_NODE, {10, 0},
       [=] { move_to({14, 6}); click_with({14, 6}, WINDOW_BUTTON_LEFT); }, 0, true, false, false},
      {"kept node move, then undo", 802, 10, PICK_START_NODE, {10, 0},
       [=] { move_to({14, 6}); click_with({14, 6}, WINDOW_BUTTON_LEFT); }, 0, true, true, false},
  };
  for (const bool machined : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (machined ? ", machined" : ", drawing aid"));
      free_current_list();
      undo_clear();
      g_job_settings.item_id_counter = 0;
      std::vector<DrawingItem*> items = {add_item_of_kind({{0, 10}, {10, 10}}, machined),
                                         add_item_of_kind(zigzag, machined),
                                         add_item_of_kind({{0, 15}, {10, 15}}, machined)};
      std::vector<std::vector<uint8_t>> before;
      for (DrawingItem* item : items) before.push_back(bytes(item));
      hover(items[1], c.link, c.pick, c.at);
      c.input();
      if (c.no_memory)
        g_fail_allocation_from = block_alloc_size(item_block(items[1])->cam_kind, 61);
      EXPECT_EQ(node_edit_session(c.op), c.result);
      EXPECT_EQ(g_edit.session_kept, c.kept ? 1 : 0);
      g_fail_allocation_from = 0;
      g_events.modifiers = 0;
      // The close box stays asked for the page, which the session hands it back to.
      g_events.quit_requested = false;
      flush_input();
      if (c.undo) undo_command();
      EXPECT_FALSE(edit_session_open());
      std::vector<int32_t> ids;
      for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
        ids.push_back(item_id(item));
        if (item_id(item) < 1 || item_id(item) > 3) continue;
        const bool changed = c.kept && !c.undo && item_id(item) == 2;
        EXPECT_EQ(bytes(item) != before[item_id(item) - 1], changed) << "item " << item_id(item);
      }
      const std::vector<int32_t> in_place = {1, 2, 3};
      const std::vector<int32_t> edited_last = {1, 3, 2};
      EXPECT_EQ(ids, c.kept && !machined ? edited_last : in_place);
    }
  }
}

// After a node move from the page, the dispatcher closes the edited item when its ends touch,
// and only that item. A move that kept nothing leaves the item in its place; a kept move of a
// machined item puts it back in its place in the machining order. Either way the last item is
// then another, which the move must leave as it is, ends touching or not.
TEST_F(NodeSession, ANodeMoveFromThePageClosesTheEditedItemAndNoOther) {
  g_drawing_commands.node_edit_session = node_edit_session;
  for (const bool machined : {false, true}) {
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(testing::Message() << (kept ? "kept" : "Esc") << (machined ? ", machined" : ""));
      free_current_list();
      undo_clear();
      g_job_settings.item_id_counter = 0;
      std::vector<DrawingItem*> items = {
          with_id(add_polyline({{0, 10}, {10, 10}})),
          with_id(add_polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}})),
          with_id(add_polyline({{20, 0}, {30, 0}, {30, 5}, {20, 0}}))};
      if (machined) {
        for (DrawingItem* item : items) {
          ASSERT_NE(add_item_cam(item), nullptr);
          set_item_machining_order(item, static_cast<int16_t>(item_id(item)));
        }
      }
      const std::vector<uint8_t> untouched = bytes(items[2]);
      hover(items[1], 1, PICK_START_NODE, {10, 0});
      move_to({12, 0});
      if (kept) click_at({12, 0});
      else push_input_code(KEY_ESC);
      edit_command(802);
      flush_input();
      std::vector<int32_t> ids;
      DrawingItem* edited = nullptr;
      DrawingItem* touching = nullptr;
      for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
        ids.push_back(item_id(item));
        if (item_id(item) == 2) edited = item;
        if (item_id(item) == 3) touching = item;
      }
      EXPECT_EQ(ids, kept && !machined ? std::vector<int32_t>({1, 3, 2})
                                       : std::vector<int32_t>({1, 2, 3}));
      ASSERT_NE(edited, nullptr);
      ASSERT_NE(touching, nullptr);
      EXPECT_EQ(bytes(touching), untouched);
      EXPECT_FALSE(item_is_closed(touching));
      // The kept move closed the edited item, whose ends touch.
      EXPECT_EQ(item_is_closed(edited), kept);
    }
  }
  g_drawing_commands.node_edit_session = nullptr;
}

// The item panel closes its polyline through the node editor, which keeps a copy in the item's
// place: the panel goes on with that copy, wherever the list holds it, and never with the last
// item, which is another once the machining order puts the machined copy back in its place.
TEST_F(NodeSession, TheItemPanelFollowsTheItemItsNodeKindChangeKept) {
  g_drawing_commands.node_edit_session = node_edit_session;
  for (const bool machined : {false, true}) {
    SCOPED_TRACE(machined ? "machined" : "drawing aids");
    free_current_list();
    undo_clear();
    reset_panel_state();
    g_job_settings.item_id_counter = 0;
    std::vector<DrawingItem*> items = {with_id(add_polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}})),
                                       with_id(add_polyline({{20, 0}, {30, 0}, {30, 5}}))};
    if (machined) {
      for (DrawingItem* item : items) {
        ASSERT_NE(add_item_cam(item), nullptr);
        set_item_machining_order(item, static_cast<int16_t>(item_id(item)));
      }
    }
    const std::vector<uint8_t> other = bytes(items[1]);
    g_panel.panel_item = items[0];
    g_panel.panel_link = PANEL_HEADER;
    EXPECT_EQ(edit_node_kind(nullptr, 0), NODE_KIND_CHANGED);
    ASSERT_NE(g_panel.panel_item, nullptr);
    EXPECT_EQ(item_id(g_panel.panel_item), 1) << "the panel went on with another item";
    EXPECT_TRUE(item_is_closed(g_panel.panel_item));
    EXPECT_EQ(g_hover.hover_item, g_panel.panel_item);
    DrawingItem* second = nullptr;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (item_id(item) == 2) second = item;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bytes(second), other);
    clear_hover_hilite();
  }
  reset_panel_state();
  g_drawing_commands.node_edit_session = nullptr;
}

}  // namespace
