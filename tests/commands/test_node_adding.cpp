// A new node in the node editor, through the event queue on the headless screen: added on a link
// and dragged only when the pointer moves, a polygon given a side, a node put by construction,
// and an item that cannot grow left as it was stored.
#include <filesystem>
#include <random>
#include <string>

#include "job/job_file.h"
#include "platform/pump.h"
#include "screen/tick_clock.h"
#include "tests/commands/node_session_fixture.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Adding a node on a link: with Shift held it is put at the pointer and the edit ends at once;
// a left click within the wait does the same; moving the pointer over two cells drags it.
TEST_F(NodeSession, AddedNodeIsDraggedOnlyWhenThePointerMoves) {
  struct Case {
    const char* name;
    bool shift;
    bool click;
    PointF dragged_to;  // (0, 0): no drag
  };
  const Case cases[] = {{"shift", true, false, {0, 0}},
                        {"click", false, true, {0, 0}},
                        {"drag", false, false, {5, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    const std::vector<uint8_t> before = bytes(item);
    hover(item, 0, PICK_ON_LINK_NEAR_START, {4, 0});
    g_events.modifiers = c.shift ? MODIFIER_SHIFT : 0;
    if (c.click) click_at({4, 0});
    if (c.dragged_to.x != 0.0f) {
      move_to(c.dragged_to);
      click_at(c.dragged_to);
    }
    EXPECT_EQ(node_edit_session(806), 0);
    g_events.modifiers = 0;
    DrawingItem* edited = only_item();
    ASSERT_EQ(item_link_count(edited), 3);
    const PointF expected = c.dragged_to.x != 0.0f ? c.dragged_to : PointF{4, 0};
    EXPECT_NEAR(item_nodes(edited)[1].point.x, expected.x, 1e-4);
    EXPECT_NEAR(item_nodes(edited)[1].point.y, expected.y, 1e-4);
    EXPECT_EQ(item_nodes(edited)[1].node_flags, NODE_LOOSE);
    undo_command();
    EXPECT_EQ(bytes(only_item()), before);
  }
}

// A key typed while the editor waits to tell a click on a new node from a drag is not lost: it
// acts once the wait is over, as the same key typed after the wait does, whichever tick of the
// wait it came at and whether the window asked to be painted again at a seeded tick. Esc ends
// the drag that the wait starts and takes the node back; Enter ends it with the node where it
// was put. (Dropped, the key left the drag to the move and click that follow: the node went
// there.) The job saved after it is the judge.
TEST_F(NodeSession, AKeyTypedDuringTheWaitForADragActsAfterTheWait) {
  constexpr int WAIT_TICKS = 8;
  const fs::path folder = make_test_folder("brenvik_node_wait_key");
  // The session on a fresh drawing, the key (with Shift when asked) typed after `key_tick` ticks
  // and a repaint asked for at `repaint_tick` (-1: none); the bytes of the job saved after it.
  auto run = [&](int vk, int key_tick, int repaint_tick) {
    free_current_list();
    undo_clear();
    reset_job_settings();
    reset_item_edit();  // node numbers count afresh
    g_job_settings.item_id_counter = 0;
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    hover(item, 0, PICK_ON_LINK_NEAR_START, {4, 0});
    start_typist();
    for (int t = 0; t <= WAIT_TICKS + 1; ++t) {
      g_typist.steps.push_back([=] {
        if (t == repaint_tick) headless_inject_expose();
        if (t == key_tick) headless_inject_keystroke(vk, 0);
        headless_advance_clock(TICK_MS);
      });
    }
    // Where the hand goes after the key: a key dropped leaves the node to follow it there.
    g_typist.steps.push_back([] { move_to({5, 4}); });
    g_typist.steps.push_back([] { click_at({5, 4}); });
    for (int t = 0; t < 4; ++t) typist_key(VK_ESCAPE);
    pump_start_timer();
    node_edit_session(806);
    pump_stop_timer();
    pump_set_idle_handler(nullptr);
    flush_input();
    const std::string path = (folder / "plate.job").string();
    EXPECT_EQ(write_job_to_path(path), 0);
    return read_file_bytes(path);
  };
  for (const int vk : {VK_ESCAPE, VK_RETURN}) {
    std::mt19937 random(static_cast<uint32_t>(vk));
    for (int tick = 0; tick < WAIT_TICKS; ++tick) {
      const int repaint = static_cast<int>(random() % (WAIT_TICKS + 1)) - 1;
      SCOPED_TRACE("key " + std::to_string(vk) + " at tick " + std::to_string(tick) +
                   ", repaint at tick " + std::to_string(repaint));
      const std::string after_wait = run(vk, WAIT_TICKS + 1, repaint);
      ASSERT_FALSE(after_wait.empty());
      const std::string got = run(vk, tick, repaint);
      EXPECT_TRUE(got == after_wait) << "the saved job differs";
    }
  }
  fs::remove_all(folder);
}

// A regular polygon given a node gets one more side and stays regular.
TEST_F(NodeSession, PolygonGainsASideAndStaysRegular) {
  std::vector<PointF> points;
  for (int i = 0; i <= 5; ++i) {
    const double a = i * 2.0 * 3.14159265358979 / 5.0;
    points.push_back({static_cast<float>(8 * std::cos(a)), static_cast<float>(8 * std::sin(a))});
  }
  points.back() = points.front();
  DrawingItem* item = with_id(add_polyline(points));
  item->kind = ITEM_POLYGON;
  item_nodes(item)[0].node_flags = NODE_FIRST | NODE_LOOSE;
  item_nodes(item)[0].centre = {0, 0};
  hover(item, 1, PICK_ON_LINK_NEAR_START, {3, 5});
  g_events.modifiers = MODIFIER_SHIFT;
  EXPECT_EQ(node_edit_session(806), 0);
  g_events.modifiers = 0;
  DrawingItem* edited = only_item();
  ASSERT_EQ(item_link_count(edited), 6);
  const LinkRecord* r = item_nodes(edited);
  for (int i = 0; i <= 6; ++i) {
    EXPECT_NEAR(std::hypot(r[i].point.x, r[i].point.y), 8.0, 1e-4) << i;
    if (i == 6) continue;
    const double side = std::hypot(r[i + 1].point.x - r[i].point.x, r[i + 1].point.y - r[i].point.y);
    EXPECT_NEAR(side, 2 * 8 * std::sin(3.14159265358979 / 6), 1e-4) << i;
  }
  EXPECT_NEAR(r[0].point.x, 8.0f, 1e-4);
  EXPECT_EQ(r[6].point.x, r[0].point.x);
}

// A node inserted by construction: a point snapped from the menu (the midpoint of two typed
// points) goes onto the link at its foot, as one undo step; a point whose foot falls beyond the
// link inserts nothing and leaves no undo step.
TEST_F(NodeSession, ANodeByConstructionGoesOntoTheLinkAtTheSnappedPointsFoot) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    int result;
    std::vector<PointF> expected;  // empty: the item as it was
  };
  const Case cases[] = {
      {"on the link", "2,1", "4,-1", 0, {{0, 0}, {3, 0}, {10, 0}, {10, 10}}},
      {"beyond it", "20,5", "22,5", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before;
    EXPECT_EQ(run_at_constructed_point(903, c.first, c.second, &before), c.result);
    if (c.expected.empty()) {
      EXPECT_EQ(bytes(only_item()), before);
      EXPECT_EQ(g_undo.current, nullptr);
      continue;
    }
    expect_nodes_then_undo(c.expected, before);
  }
}

// A node array that cannot grow drops the edit: the item stays as it was stored and no undo
// step is left behind.
TEST_F(NodeSession, FailedNodeArrayGrowCancelsTheEdit) {
  std::vector<PointF> points;
  for (int i = 0; i <= 60; ++i) points.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
  for (const int op : {806, 51}) {
    SCOPED_TRACE(op);
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline(points));
    const std::vector<uint8_t> before = bytes(item);
    if (op == 806) hover(item, 10, PICK_ON_LINK_NEAR_START, {10.5f, 0.5f});
    else hover(item, 59, PICK_END_NODE, points.back());
    g_events.modifiers = MODIFIER_SHIFT;
    g_fail_allocation_from = block_alloc_size(item_block(item)->cam_kind, 61);
    EXPECT_EQ(node_edit_session(op), -1);
    const bool failed = g_fail_allocation_from == 0;
    g_fail_allocation_from = 0;
    g_events.modifiers = 0;
    EXPECT_TRUE(failed) << "the grow was not tried";
    EXPECT_FALSE(edit_session_open());
    EXPECT_EQ(g_undo.current, nullptr);
    EXPECT_EQ(bytes(only_item()), before);
  }
}

// Dividing a link whose item cannot grow tells the user so and drops the edit; Esc at the
// question drops it without a word. Either way the item stays as stored and no undo step is left.
// The box of the item that cannot grow (its catalogue text, or its number where the test has no
// catalogue) was the last one shown.
bool told_no_memory() {
  const std::string& t = g_message_box.last_text;
  return t.find("not enough memory") != std::string::npos || t.find("11013") != std::string::npos;
}

TEST_F(NodeSession, DividingALinkThatCannotGrowIsToldApartFromEsc) {
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "no memory");
    free_current_list();
    undo_clear();
    std::vector<PointF> points;
    for (int i = 0; i <= 600; ++i) points.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
    DrawingItem* item = with_id(add_polyline(points));
    const std::vector<uint8_t> before = bytes(item);
    // The node array grows to at least one more link and at most twice its size.
    const size_t grown = block_alloc_size(item_block(item)->cam_kind, 601);
    g_fail_allocation_below = 2 * item->extra.capacity() + 1;
    hover(item, 0, PICK_ON_LINK_NEAR_START, {0.5f, 0.5f});
    bool told = false;
    reset_message_box();
    start_typist();
    if (esc) {
      typist_key(VK_ESCAPE);
    } else {
      typist_text("3");
      // The grow is the next large allocation after the question closes.
      g_typist.steps.push_back([grown] {
        g_fail_allocation_from = grown;
        headless_inject_keystroke(VK_RETURN, 0);
      });
      g_typist.steps.push_back(typist_step_when(
          [] { return told_no_memory(); },
          [&told] {
            told = told_no_memory();
            headless_inject_keystroke(VK_RETURN, 0);
          }));
    }
    EXPECT_EQ(node_edit_session(904), -1);
    pump_set_idle_handler(nullptr);
    if (!esc) {
      EXPECT_EQ(g_fail_allocation_from, 0u) << "the grow was not tried";
    }
    g_fail_allocation_from = 0;
    g_fail_allocation_below = 0;
    EXPECT_EQ(told, !esc) << g_message_box.last_text;
    EXPECT_FALSE(edit_session_open());
    EXPECT_EQ(g_undo.current, nullptr);
    EXPECT_EQ(bytes(only_item()), before);
  }
}

}  // namespace
