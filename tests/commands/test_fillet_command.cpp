// FILLET driven through the event queue on the headless screen: a corner of a polyline rounded
// by value, by dragging and by a radius typed during the drag; a fillet taken out again by a
// radius of 0. Each is one undo step. FILLET INDEPENDENT ITEMS between two separate items.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "command_panel_fixture.h"
#include "commands/fillet_command.h"
#include "commands/fillet_items.h"
#include "commands/symmetric_polyline.h"
#include "editor/button_bindings.h"
#include "editor/edit_session.h"
#include "editor/view.h"
#include "platform/canvas.h"
#include "editor/undo_store.h"
#include "screen/event_queue.h"
#include "ui/message_box.h"

namespace {

class FilletCommand : public CommandPanelFixture {
 protected:
  void SetUp() override {
    CommandPanelFixture::SetUp();
    reset_fillet_state();
    g_edit.node.fillet_radius = 0.0f;
    // An L: down the y axis to the origin, then along the x axis.
    with_id(add_polyline({{0, 10}, {0, 0}, {10, 0}}));
    rest_at({-5, 20});
  }

  static DrawingItem* the_item() { return g_lists.current.first; }

  // The L with its corner rounded by an arc of radius r about (r, r).
  static void expect_rounded(double r) {
    const DrawingItem* item = the_item();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item_link_count(item), 3);
    const LinkRecord* n = item_nodes(item);
    EXPECT_NEAR(n[1].point.x, 0.0, 2e-3);
    EXPECT_NEAR(n[1].point.y, r, 2e-3);
    EXPECT_NEAR(n[1].code, r, 2e-3);
    EXPECT_NEAR(n[1].centre.x, r, 2e-3);
    EXPECT_NEAR(n[1].centre.y, r, 2e-3);
    EXPECT_NEAR(n[2].point.x, r, 2e-3);
    EXPECT_NEAR(n[2].point.y, 0.0, 2e-3);
    EXPECT_NEAR(n[1].sweep, 3.14159265 / 2, 1e-3);
    EXPECT_EQ(n[1].node_flags & NODE_KIND_MASK, NODE_TANGENT);
    EXPECT_EQ(n[2].node_flags & NODE_KIND_MASK, NODE_TANGENT);
    EXPECT_FLOAT_EQ(n[3].point.x, 10.0f);
    EXPECT_FLOAT_EQ(n[0].point.y, 10.0f);
  }

  static void expect_corner() {
    const DrawingItem* item = the_item();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item_link_count(item), 2);
    const LinkRecord* n = item_nodes(item);
    EXPECT_NEAR(n[1].point.x, 0.0, 1e-4);
    EXPECT_NEAR(n[1].point.y, 0.0, 1e-4);
    EXPECT_FALSE(code_is_arc(n[0].code));
    EXPECT_FALSE(code_is_arc(n[1].code));
  }
};

// In the independent-items mode "Modify originals" and its check box end before the "By
// dragging" button begins (its caption ran into the button).
TEST_F(FilletCommand, ModifyOriginalsStandsClearOfByDragging) {
  static int modify_end;
  static int dragging_start;
  modify_end = dragging_start = -1;
  typist_text("i");
  g_typist.steps.push_back([] {
    const int cw = g_display.presets[FACE_ROLE_MENU].cell_width;
    for (const ScreenControl* c = g_controls.active; c != nullptr && c->flags != CF_END; ++c) {
      const std::string caption = c->caption;
      if ((c->flags & CF_HIDDEN) != 0) continue;
      // The check box's two cells, then the caption without its colour codes.
      if (caption.find("odify originals") != std::string::npos) modify_end = c->x + 18 * cw;
      if (caption.find("ragging") != std::string::npos) dragging_start = c->x;
    }
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_GE(modify_end, 0);
  ASSERT_GE(dragging_start, 0);
  EXPECT_LE(modify_end, dragging_start);
}

TEST_F(FilletCommand, ByValueRoundsTheCornerAsOneUndoStep) {
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 1.5f;
  const int depth = g_button_bindings.depth;
  click_on({0, 0});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  EXPECT_EQ(g_button_bindings.depth, depth) << "the command gives back its bindings";
  expect_rounded(1.5);
  undo_command();
  expect_corner();
}

// The arc follows the pointer: through (1, 1) it has the radius 2 + sqrt 2; a click keeps it.
TEST_F(FilletCommand, ByDraggingTheArcPassesThePointer) {
  click_on({0, 0});
  move_on({0.5f, 0.5f});
  click_on({1, 1});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  expect_rounded(2.0 + std::sqrt(2.0));
  EXPECT_NEAR(g_edit.node.fillet_radius, 2.0 + std::sqrt(2.0), 2e-3);
}

// A radius typed during the drag makes that fillet at once and ends the drag; the panel then
// keeps the typed radius and works by value.
TEST_F(FilletCommand, ARadiusTypedDuringTheDragIsTaken) {
  click_on({0, 0});
  move_on({1, 1});
  typist_text("2");
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  expect_rounded(2.0);
  EXPECT_TRUE(g_fillet.by_value);
  EXPECT_FLOAT_EQ(g_edit.node.fillet_radius, 2.0f);
  undo_command();
  expect_corner();
}

// Esc during the drag leaves the corner as it was and records nothing.
TEST_F(FilletCommand, EscDuringTheDragLeavesTheCorner) {
  click_on({0, 0});
  move_on({1, 1});
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  expect_corner();
  EXPECT_EQ(g_undo.step_count, 0) << "nothing to take back";
}

// By value with radius 0 on the fillet arc puts the corner back.
TEST_F(FilletCommand, RadiusZeroByValueTakesTheFilletOut) {
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 2.0f;
  click_on({0, 0});
  typist_key(VK_ESCAPE);
  ASSERT_EQ(fillet_command(), 0);
  expect_rounded(2.0);
  g_edit.node.fillet_radius = 0.0f;
  // On the arc, away from its ends.
  const double m = 2.0 - std::sqrt(2.0);
  rest_at({-5, 20});
  click_on({static_cast<float>(m), static_cast<float>(m)});
  typist_key(VK_ESCAPE);
  ASSERT_EQ(fillet_command(), 0);
  expect_corner();
}


// A closed polyline's start node can be rounded: the start moves away for the fillet and the
// loop then starts where the fillet ends; one undo step.
TEST_F(FilletCommand, TheStartNodeOfAClosedPolylineIsRounded) {
  free_list(g_lists.current.first);
  g_lists.current = LineList{};
  DrawingItem* square = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  item_nodes(square)[0].node_flags = NODE_FIRST | NODE_LOOSE;
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 1.0f;
  click_on({0, 0});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  const DrawingItem* item = the_item();
  ASSERT_EQ(item_link_count(item), 5);
  EXPECT_TRUE(item_is_closed(item));
  const LinkRecord* n = item_nodes(item);
  EXPECT_NEAR(n[0].point.x, 1.0, 2e-3);
  EXPECT_NEAR(n[0].point.y, 0.0, 2e-3);
  EXPECT_NEAR(n[1].point.x, 10.0, 1e-6);
  const LinkRecord& arc = n[4];
  ASSERT_TRUE(code_is_arc(arc.code));
  EXPECT_NEAR(arc.code, 1.0, 2e-3);
  EXPECT_NEAR(arc.centre.x, 1.0, 2e-3);
  EXPECT_NEAR(arc.centre.y, 1.0, 2e-3);
  EXPECT_NEAR(arc.point.x, 0.0, 2e-3);
  EXPECT_NEAR(arc.point.y, 1.0, 2e-3);
  EXPECT_FLOAT_EQ(n[5].point.x, n[0].point.x);
  EXPECT_FLOAT_EQ(n[5].point.y, n[0].point.y);
  undo_command();
  ASSERT_EQ(item_link_count(the_item()), 4);
  EXPECT_FLOAT_EQ(item_nodes(the_item())[0].point.x, 0.0f);
}

// FILLET INDEPENDENT ITEMS: two separate lines that would meet at the origin, one down the y
// axis ending short of it, one along the x axis starting short of it.
class FilletItems : public FilletCommand {
 protected:
  void SetUp() override {
    FilletCommand::SetUp();
    // The L of the nodes tests is not wanted here.
    free_list(g_lists.current.first);
    g_lists.current = LineList{};
    g_fillet_items.independent = true;
    down_ = with_id(add_polyline({{0, 10}, {0, 2}}));
    along_ = with_id(add_polyline({{3, 0}, {10, 0}}));
    g_message_box.last_text.clear();
  }

  void pick_both(PointF a, PointF b) {
    rest_at({-5, 20});
    click_on(a);
    click_on(b);
  }

  static void expect_line(const DrawingItem* item, PointF from, PointF to, double tolerance) {
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item_link_count(item), 1);
    const LinkRecord* n = item_nodes(item);
    EXPECT_NEAR(n[0].point.x, from.x, tolerance);
    EXPECT_NEAR(n[0].point.y, from.y, tolerance);
    EXPECT_NEAR(n[1].point.x, to.x, tolerance);
    EXPECT_NEAR(n[1].point.y, to.y, tolerance);
  }

  // The new arc item of radius r about (r, r), from the x axis round to the y axis.
  static void expect_arc_item(const DrawingItem* item, double r) {
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item_link_count(item), 1);
    EXPECT_NE(item_id(item), 0);
    const LinkRecord* n = item_nodes(item);
    ASSERT_TRUE(code_is_arc(n[0].code));
    EXPECT_NEAR(n[0].code, r, 2e-3);
    EXPECT_NEAR(n[0].centre.x, r, 2e-3);
    EXPECT_NEAR(n[0].centre.y, r, 2e-3);
    EXPECT_NEAR(n[0].sweep, 3.14159265 / 2, 1e-3);
    EXPECT_NEAR(n[0].point.x, r, 2e-3);
    EXPECT_NEAR(n[0].point.y, 0.0, 2e-3);
    EXPECT_NEAR(n[1].point.x, 0.0, 2e-3);
    EXPECT_NEAR(n[1].point.y, r, 2e-3);
  }

  DrawingItem* down_ = nullptr;
  DrawingItem* along_ = nullptr;
};

// By value with "Modify originals": the arc is a new item and both free ends move onto it;
// one undo takes all of it back.
TEST_F(FilletItems, ByValueMakesTheArcAndMovesTheFreeEnds) {
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 1.0f;
  pick_both({0, 6}, {6, 0});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(item_count(), 3);
  expect_line(nth(0), {0, 10}, {0, 1}, 2e-3);
  expect_line(nth(1), {1, 0}, {10, 0}, 2e-3);
  expect_arc_item(nth(2), 1.0);
  EXPECT_EQ(item_layer(nth(2)), 0);
  undo_command();
  ASSERT_EQ(item_count(), 2);
  bool down_back = false;
  bool along_back = false;
  for (DrawingItem* i = g_lists.current.first; i != nullptr; i = i->next) {
    const LinkRecord* n = item_nodes(i);
    down_back = down_back || (n[0].point.y == 10.0f && n[1].point.y == 2.0f);
    along_back = along_back || (n[0].point.x == 3.0f && n[1].point.x == 10.0f);
  }
  EXPECT_TRUE(down_back && along_back) << "both lines as they were";
}

// Without "Modify originals" only the arc is added, on the fillet layer when "Same as original"
// is off.
TEST_F(FilletItems, WithoutModifyingOriginalsOnlyTheArcIsAdded) {
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 2.0f;
  g_fillet_items.modify_originals = false;
  g_fillet_items.same_layer = false;
  g_fillet_items.layer = 7;
  pick_both({0, 6}, {6, 0});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(item_count(), 3);
  expect_line(nth(0), {0, 10}, {0, 2}, 0.0);
  expect_line(nth(1), {3, 0}, {10, 0}, 0.0);
  expect_arc_item(nth(2), 2.0);
  EXPECT_EQ(item_layer(nth(2)), 7);
  undo_command();
  EXPECT_EQ(item_count(), 2);
}

// A zero radius with "Modify originals" extends both lines to their corner and adds nothing:
// one undo step.
TEST_F(FilletItems, ZeroRadiusMeetsAtTheCornerAsOneUndoStep) {
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 0.0f;
  pick_both({0, 6}, {6, 0});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(item_count(), 2);
  expect_line(nth(0), {0, 10}, {0, 0}, 1e-4);
  expect_line(nth(1), {0, 0}, {10, 0}, 1e-4);
  EXPECT_EQ(g_undo.step_count, 1);
  undo_command();
  ASSERT_EQ(item_count(), 2);
  int restored = 0;
  for (DrawingItem* i = g_lists.current.first; i != nullptr; i = i->next) {
    const LinkRecord* n = item_nodes(i);
    restored += (n[1].point.y == 2.0f) + (n[0].point.x == 3.0f);
  }
  EXPECT_EQ(restored, 2);
}

// The arc follows the pointer when dragged: through (1, 1) the radius is 2 + sqrt 2.
TEST_F(FilletItems, ByDraggingTheArcPassesThePointer) {
  pick_both({0, 6}, {6, 0});
  move_on({0.8f, 0.8f});
  click_on({1, 1});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(item_count(), 3);
  expect_arc_item(nth(2), 2.0 + std::sqrt(2.0));
  expect_line(nth(0), {0, 10}, {0, static_cast<float>(2.0 + std::sqrt(2.0))}, 2e-3);
}

// Refusals: parallel lines have no fillet, the same link twice is told, a zero radius without
// modifying the originals has nothing to do. Nothing is left behind.
TEST_F(FilletItems, RefusalsLeaveTheDrawingAlone) {
  struct Case {
    const char* name;
    PointF along_from;
    PointF along_to;
    PointF second_pick;
    float radius;
    bool modify;
    const char* told;
  };
  const Case cases[] = {
      {"parallel lines", {3, 0}, {3, 10}, {3, 6}, 1.0f, true,
       "No valid fillet for those two items."},
      {"the same link twice", {3, 0}, {10, 0}, {0, 5}, 1.0f, true,
       "You picked the same thing twice."},
      {"zero with originals kept", {3, 0}, {10, 0}, {6, 0}, 0.0f, false,
       "You requested a fillet of \vzero\x13, but you requested the originals \vnot\x13 be "
       "modified, so there aint nothing to do! Either specify a radius (which will create an "
       "arc) or let the originals be modified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRecord* r = item_nodes(along_);
    r[0].point = c.along_from;
    r[1].point = c.along_to;
    item_bounding_boxes(along_);
    g_fillet.by_value = true;
    g_edit.node.fillet_radius = c.radius;
    g_fillet_items.modify_originals = c.modify;
    g_message_box.last_text.clear();
    pick_both({0, 6}, c.second_pick);
    typist_key(VK_RETURN);  // the message
    typist_key(VK_ESCAPE);
    EXPECT_EQ(fillet_command(), 0);
    EXPECT_EQ(g_message_box.last_text, c.told);
    EXPECT_EQ(item_count(), 2);
    EXPECT_EQ(g_undo.step_count, 0);
    expect_line(down_, {0, 10}, {0, 2}, 0.0);
  }
}

// An arc and a line that do not meet are bridged between their picked ends, and the fillet
// takes the bridge's place: radius 2 about (11, 2), tangent to the x axis and to the circle of
// radius 3 about (15, 5); the line grows to the arc and the arc shrinks to it.
TEST_F(FilletItems, AnArcAndALineThatDoNotMeetAreBridged) {
  LinkRecord* line = item_nodes(along_);
  line[0].point = {0, 0};
  line[1].point = {10, 0};
  item_bounding_boxes(along_);
  LinkRecord* arc = item_nodes(down_);
  arc[0].point = {12, 5};
  arc[1].point = {15, 2};
  arc[0].code = 3.0f;
  arc[0].centre = {15, 5};
  arc_angles_from_points(arc);
  item_bounding_boxes(down_);
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 2.0f;
  const float a = 3.14159265f * 1.42f;  // on the arc, nearer its end
  pick_both({9, 0}, {15 + 3 * std::cos(a), 5 + 3 * std::sin(a)});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(item_count(), 3);
  const LinkRecord* f = item_nodes(nth(2));
  ASSERT_TRUE(code_is_arc(f[0].code));
  EXPECT_NEAR(f[0].code, 2.0, 2e-3);
  EXPECT_NEAR(f[0].centre.x, 11.0, 2e-3);
  EXPECT_NEAR(f[0].centre.y, 2.0, 2e-3);
  expect_line(along_, {0, 0}, {11, 0}, 2e-3);
  EXPECT_NEAR(arc[0].point.x, 12.0, 1e-6) << "the arc's far end stays";
  EXPECT_NEAR(arc[1].point.x, 12.6, 2e-3);
  EXPECT_NEAR(arc[1].point.y, 3.2, 2e-3);
  EXPECT_NEAR(arc[0].sweep, std::atan2(0.6, 0.8) - 0.0, 2e-3) << "from 180 to 216.87 degrees";
}

// While the arc is dragged, the picked lines stay drawn in their own colour where the
// temporary polyline the fillet is built on lies over them.
TEST_F(FilletItems, ThePickedLinesStayDrawnDuringTheDrag) {
  // Layer 1 draws in a colour of its own, apart from the background.
  item_block(down_)->layer = 1;
  item_block(along_)->layer = 1;
  draw_item_in_colour(down_, 1);
  draw_item_in_colour(along_, 1);
  auto pixel_at = [](PointF p) {
    int x = 0;
    int y = 0;
    world_to_screen(p, &x, &y);
    return canvas_get_pixel(*drawing_canvas(), x, y + g_view.origin_y) & 0xFFFFFFu;
  };
  const uint32_t drawn = pixel_at({0, 8});
  pick_both({0, 6}, {6, 0});
  move_on({0.8f, 0.8f});
  move_on({1.0f, 1.0f});
  std::vector<uint32_t> seen;
  g_typist.steps.push_back([&] { seen = {pixel_at({0, 8}), pixel_at({8, 0})}; });
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], drawn) << "the first pick's line";
  EXPECT_EQ(seen[1], drawn) << "the second pick's line";
  EXPECT_EQ(item_count(), 2) << "Esc made nothing";
}

// A symmetric polyline is an independent item like another, but its symmetry line is no
// outline: a click on it picks nothing. Its wall and a line get their fillet; the symmetric
// polyline is not trimmed (it is no free line), the line is.
TEST_F(FilletItems, ASymmetricPolylinesLineOfSymmetryIsNoPick) {
  free_list(g_lists.current.first);
  g_lists.current = LineList{};
  // A house, closed, from the middle of its floor, symmetric about x = 5: its symmetry line
  // runs up the middle from (5, 5) to (5, 7.5).
  DrawingItem* house =
      with_id(add_polyline({{5, 0}, {10, 0}, {10, 6}, {5, 10}, {0, 6}, {0, 0}, {5, 0}}));
  item_nodes(house)[0].node_flags |= NODE_LOOSE;
  ASSERT_EQ(make_symmetric_polyline(house, SYMMETRIC_HOW_OFFSET), 6);
  const std::vector<LinkRecord> kept(item_nodes(house), item_nodes(house) + 9);
  DrawingItem* line = with_id(add_polyline({{12, 8}, {20, 8}}));
  g_fillet.by_value = true;
  g_edit.node.fillet_radius = 1.0f;
  rest_at({-5, 20});
  click_on({5, 6.5f});  // the symmetry line: nothing
  g_typist.steps.push_back([] { EXPECT_FALSE(g_fillet_items.have_first); });
  click_on({10, 3});    // the wall
  click_on({16, 8});    // the line
  typist_key(VK_ESCAPE);
  EXPECT_EQ(fillet_command(), 0);
  ASSERT_EQ(item_count(), 3);
  const LinkRecord* arc = item_nodes(nth(2));
  ASSERT_TRUE(code_is_arc(arc[0].code));
  EXPECT_NEAR(arc[0].code, 1.0, 2e-3);
  EXPECT_NEAR(arc[0].centre.x, 11.0, 2e-3);
  EXPECT_NEAR(arc[0].centre.y, 7.0, 2e-3);
  ASSERT_EQ(item_link_count(house), 8);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(item_nodes(house)[i].point.x, kept[i].point.x) << i;
    EXPECT_EQ(item_nodes(house)[i].point.y, kept[i].point.y) << i;
  }
  expect_line(line, {11, 8}, {20, 8}, 2e-3);
}

}  // namespace

// Every way out of a fillet between two items leaves the drawing as the user expects: a
// cancel or a refusal leaves it exactly as it was (same items, order and bytes, nothing more in
// the undo store); a kept fillet is one undo step that gives the originals back in their places
// with their IDs, and a redo brings the fillet back as it was kept; the new arc is active, so a
// redraw of the page shows it. Over two lines, and over a line and an arc; an unrelated item
// stands between the two picked ones.
namespace ways_out {

enum class Way {
  KEPT_BY_VALUE,
  KEPT_BY_CLICK,
  ESC,
  RIGHT_BUTTON,
  WINDOW_CLOSED,
  REFUSED,
  UNDONE,
  REDONE,
  CORNER_REDONE,  // radius 0 by value: the free ends meet, no new item
};

// The drawing as stored: each item's ID and bytes, in list order; the drawn marks aside.
using Snapshot = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;

Snapshot snapshot() {
  Snapshot s;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    std::vector<uint8_t> out(ITEM_HEADER_SIZE);
    write_item_header(item, out.data());
    if (GeometryBlock* block = item_block(item)) {
      LinkRecord* r = item_nodes(item);
      std::vector<uint8_t> flags;
      for (int32_t i = 0; i <= item_link_count(item); ++i) {
        flags.push_back(r[i].link_flags);
        r[i].link_flags &= static_cast<uint8_t>(~LINK_DRAWN);
      }
      const size_t at = out.size();
      out.resize(at + geometry_block_stored_size(block->cam_kind, block->link_count));
      write_geometry_block(block, out.data() + at);
      for (int32_t i = 0; i <= item_link_count(item); ++i) r[i].link_flags = flags[i];
    }
    s.emplace_back(item_id(item), out);
  }
  return s;
}

std::vector<int32_t> ids_of(const Snapshot& s) {
  std::vector<int32_t> ids;
  for (const auto& entry : s) ids.push_back(entry.first);
  return ids;
}

class FilletWaysOut : public FilletItems {
 protected:
  // Two lines that would meet at the origin, or a line and an arc that do not meet; a small
  // square far off stands between them in the list.
  void build(bool with_arc) {
    free_list(g_lists.current.first);
    g_lists.current = LineList{};
    if (with_arc) {
      first_ = with_id(add_polyline({{0, 0}, {10, 0}}));
      with_id(add_polyline({{-30, -30}, {-28, -30}, {-28, -28}, {-30, -30}}));
      second_ = with_id(add_polyline({{12, 5}, {15, 2}}));
      LinkRecord* arc = item_nodes(second_);
      arc[0].code = 3.0f;
      arc[0].centre = {15, 5};
      arc_angles_from_points(arc);
      item_bounding_boxes(second_);
      const float a = 3.14159265f * 1.42f;
      first_pick_ = {9, 0};
      second_pick_ = {15 + 3 * std::cos(a), 5 + 3 * std::sin(a)};
      drag_to_ = {10.5f, 1.0f};
      too_large_ = 0.0f;  // a line and a circle take a fillet of every radius
    } else {
      first_ = with_id(add_polyline({{0, 10}, {0, 2}}));
      with_id(add_polyline({{-30, -30}, {-28, -30}, {-28, -28}, {-30, -30}}));
      second_ = with_id(add_polyline({{3, 0}, {10, 0}}));
      first_pick_ = {0, 6};
      second_pick_ = {6, 0};
      drag_to_ = {1.0f, 1.0f};
      too_large_ = 40.0f;
    }
  }

  // Picks both items and, by dragging, moves the pointer so that the arc follows it.
  void pick_and_drag() {
    pick_both(first_pick_, second_pick_);
    move_on({(first_pick_.x + drag_to_.x) / 2, (first_pick_.y + drag_to_.y) / 2});
    move_on(drag_to_);
  }

  // Runs the panel with the way out queued; true when the fillet was kept.
  bool take(Way way) {
    g_fillet.by_value = false;
    g_edit.node.fillet_radius = 2.0f;
    switch (way) {
      case Way::KEPT_BY_VALUE:
      case Way::UNDONE:
      case Way::REDONE:
        g_fillet.by_value = true;
        pick_both(first_pick_, second_pick_);
        break;
      case Way::CORNER_REDONE:
        g_fillet.by_value = true;
        g_edit.node.fillet_radius = 0.0f;
        pick_both(first_pick_, second_pick_);
        break;
      case Way::KEPT_BY_CLICK:
        pick_and_drag();
        click_on(drag_to_);
        break;
      case Way::ESC:
        pick_and_drag();
        typist_key(VK_ESCAPE);
        break;
      case Way::RIGHT_BUTTON: {
        pick_and_drag();
        int x = 0;
        int y = 0;
        pixel_of(drag_to_, &x, &y);
        // The right button takes the whole temporary polyline along; Esc puts it back, a
        // second Esc cancels.
        typist_click(x, y, WINDOW_BUTTON_RIGHT);
        move_on({drag_to_.x + 1, drag_to_.y + 1});
        typist_key(VK_ESCAPE);
        break;
      }
      case Way::WINDOW_CLOSED:
        pick_and_drag();
        g_typist.steps.push_back([] { headless_inject_close(); });
        break;
      case Way::REFUSED:
        g_fillet.by_value = true;
        // Two lines too near for the radius; the line picked twice when an arc takes any.
        g_edit.node.fillet_radius = too_large_ > 0.0f ? too_large_ : 2.0f;
        pick_both(first_pick_, too_large_ > 0.0f ? second_pick_ : first_pick_);
        typist_key(VK_RETURN);  // the message
        break;
    }
    typist_key(VK_ESCAPE);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(fillet_command(), 0);
    return way == Way::KEPT_BY_VALUE || way == Way::KEPT_BY_CLICK || way == Way::UNDONE ||
           way == Way::REDONE || way == Way::CORNER_REDONE;
  }

  DrawingItem* first_ = nullptr;
  DrawingItem* second_ = nullptr;
  PointF first_pick_{};
  PointF second_pick_{};
  PointF drag_to_{};
  float too_large_ = 0.0f;  // 0: no radius is too large
};

TEST_F(FilletWaysOut, EachWayOutLeavesTheDrawingAsExpected) {
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {
      {"kept by value", Way::KEPT_BY_VALUE},
      {"kept by a click", Way::KEPT_BY_CLICK},
      {"Esc", Way::ESC},
      {"the right button, then Esc", Way::RIGHT_BUTTON},
      {"the window closed", Way::WINDOW_CLOSED},
      {"refused", Way::REFUSED},
      {"undone", Way::UNDONE},
      {"redone", Way::REDONE},
      {"a corner undone and redone", Way::CORNER_REDONE},
  };
  for (const bool with_arc : {false, true}) {
    for (const Case& c : cases) {
      // This line and arc do not meet: they have no corner.
      if (with_arc && c.way == Way::CORNER_REDONE) continue;
      SCOPED_TRACE(std::string(with_arc ? "a line and an arc, " : "two lines, ") + c.name);
      undo_clear();
      reset_edit_session();
      g_fillet_items = FilletItemsState{};
      g_fillet_items.independent = true;
      build(with_arc);
      // A closed window stays asked to quit; the next case starts with a window again.
      start_typist();
      while (poll_input_code(0) != 0) {
      }
      g_events.quit_requested = false;
      g_message_box.last_text.clear();
      const Snapshot before = snapshot();
      const bool kept = take(c.way);
      EXPECT_EQ(first_original(), nullptr) << "no original left over";
      const Snapshot after = snapshot();
      if (!kept) {
        if (c.way == Way::REFUSED) {
          EXPECT_FALSE(g_message_box.last_text.empty()) << "told why";
        }
        EXPECT_TRUE(after == before) << "the drawing as it was";
        EXPECT_EQ(g_undo.step_count, 0) << "no empty undo step";
        continue;
      }
      const size_t made = c.way == Way::CORNER_REDONE ? 0 : 1;
      ASSERT_EQ(after.size(), before.size() + made) << "the arc is the one new item";
      std::vector<int32_t> ids_after = ids_of(after);
      ids_after.resize(before.size());
      EXPECT_EQ(ids_after, ids_of(before)) << "the picked items stay in their places, IDs kept";
      EXPECT_NE(after[0].second, before[0].second) << "the first item was trimmed";
      EXPECT_EQ(after[1].second, before[1].second) << "the item between is untouched";
      EXPECT_NE(after[2].second, before[2].second) << "the second item was trimmed";
      if (made != 0) {
        EXPECT_TRUE(item_is_shown(nth(3))) << "the new arc is active: a redraw shows it";
      }
      if (c.way == Way::KEPT_BY_VALUE || c.way == Way::KEPT_BY_CLICK) continue;
      undo_command();
      EXPECT_TRUE(snapshot() == before) << "one undo gives the originals back in their places";
      EXPECT_EQ(g_undo.current, nullptr) << "the fillet was one step";
      if (c.way == Way::UNDONE) continue;
      redo_command();
      EXPECT_TRUE(snapshot() == after) << "the redo brings the fillet back as it was kept";
      EXPECT_EQ(g_undo.redo, nullptr);
    }
  }
}

}  // namespace ways_out


namespace {

// Over a side it can round, the pointer shows the panel's picture for dragging or for a typed
// radius, over a node the node picture; the program's own pictures are back once the panel ends.
TEST_F(FilletCommand, ThePointerShowsThePanelsPictures) {
  for (const bool by_value : {false, true}) {
    SCOPED_TRACE(by_value ? "by value" : "by dragging");
    g_fillet.by_value = by_value;
    static int16_t over_side;
    static int16_t over_node;
    over_side = over_node = -1;
    typist_pause();
    move_on({5, 0});
    typist_pause();
    g_typist.steps.push_back([] { over_side = g_pointer.requested_shape; });
    move_on({0, 0});
    typist_pause();
    g_typist.steps.push_back([] { over_node = g_pointer.requested_shape; });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(fillet_command(), 0);
    EXPECT_EQ(over_side, by_value ? 87 : 89);
    EXPECT_EQ(over_node, 46);
    EXPECT_EQ(g_hover.item_shape, 0);
    EXPECT_EQ(g_hover.item_node_shape, 0);
  }
}

}  // namespace
