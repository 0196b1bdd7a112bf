// Joins of touching polylines, the split-and-rejoin of generated geometry, and turning the
// whole drawing.
#include <cmath>

#include "commands/join_items.h"
#include "commands/transform_all.h"
#include "editor/hover_state.h"
#include "geometry/geometry2d.h"
#include "records/preferences.h"
#include "tests/geometry/item_fixture.h"

namespace {

// Small drawings are built item by item in the current list, one join, extension or turn of the
// whole drawing is run on them, and the result is read back from the node records. An item of n
// links has n + 1 records: record i holds the start point of link i and its code, and the last
// holds the end point. The fixture sets the touching gap before each test, and the tests that loop
// over cases free the list first, so that no earlier item is there to be met.
class JoinItems : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // Set after the base set-up, so that this value stands whatever the base leaves in the
    // preferences.
    g_preferences.gap_tolerance = 0.001f;
  }
  static int items() { return count_current_lines(); }
};

// A polyline continued by a drawing tool at one of its ends: a link of no length there, the
// polyline otherwise as it was; closed and symmetric polylines are refused untouched.
TEST_F(JoinItems, APolylineIsExtendedAtAnEndByALinkOfNoLength) {
  struct Case {
    const char* name;
    std::vector<NodeSpec> nodes;
    bool at_start;
    int16_t tool;
    float code;          // of the new link
    uint8_t joint_kind;  // of the node the new link meets the polyline at
  };
  const std::vector<Case> cases = {
      {"a line end, the line tool", {{0, 0}, {10, 0}, {10, 5}}, false, TOOL_LINE,
       LINK_FLEXIBLE_LINE, NODE_LOOSE},
      {"an arc end, the arc tool leaves it smoothly",
       {{0, 0}, {10, 0, 5}, {10, 10}}, false, TOOL_ARC, LINK_FLEXIBLE_LINE, NODE_TANGENT},
      {"the start, the spline tool", {{0, 0}, {10, 0}, {10, 5}}, true, TOOL_SPLINE, LINK_SPLINE,
       NODE_TANGENT},
      {"the start, the line tool", {{2, 3}, {10, 0}}, true, TOOL_LINE, LINK_FLEXIBLE_LINE,
       NODE_LOOSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    DrawingItem* item = make_item(c.nodes);
    LinkRecord* r = item_nodes(item);
    // A positive code is an arc's radius.
    if (r[0].code > 0) {  // the arc of the second case, about (10,5)
      r[0].centre = {10, 5};
      arc_angles_from_points(&r[0]);
    }
    // The radius 5 between (10,0) and (10,10) puts the centre midway, at (10,5). The angles are
    // worked out from the centre, so it is set first.
    if (r[1].code > 0) {
      r[1].centre = {10, 5};
      arc_angles_from_points(&r[1]);
    }
    // Every record gets the depth, the end node's too, so that a new node left at zero would show.
    for (int32_t i = 0; i < item_link_count(item) + 1; ++i) item_nodes(item)[i].z = -1.5f;
    set_item_id(item, 42);
    item_block(item)->layer = 7;
    const int32_t n = item_link_count(item);
    // A copy by value, as the extension changes the item's own records.
    const std::vector<LinkRecord> before(item_nodes(item), item_nodes(item) + n + 1);
    ASSERT_EQ(extend_polyline_at_end(item, c.at_start ? 1 : 0, c.tool), 0);
    ASSERT_EQ(item_link_count(item), n + 1);
    // Fetched again, because the item has grown by a record and the old pointer may no longer
    // reach its records.
    r = item_nodes(item);
    EXPECT_EQ(item_id(item), 42);
    EXPECT_EQ(item_layer(item), 7);
    EXPECT_FALSE(item_is_closed(item));
    // The old links keep their places, codes and points, one record on at the start.
    const int32_t shift = c.at_start ? 1 : 0;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(r[i + shift].code, before[static_cast<size_t>(i)].code) << i;
      EXPECT_EQ(r[i + shift].point.x, before[static_cast<size_t>(i)].point.x) << i;
      EXPECT_EQ(r[i + shift].point.y, before[static_cast<size_t>(i)].point.y) << i;
    }
    // At the end the new link takes over record n, the old end node, and a new end node follows
    // it; at the start it is a new record 0 and the old first node becomes record 1.
    const LinkRecord& added = c.at_start ? r[0] : r[n];
    const PointF end = c.at_start ? before.front().point : before.back().point;
    EXPECT_EQ(added.code, c.code);
    EXPECT_EQ(added.point.x, end.x);
    EXPECT_EQ(added.point.y, end.y);
    EXPECT_EQ(r[c.at_start ? 1 : n + 1].point.x, end.x) << "a link of no length";
    EXPECT_EQ(r[c.at_start ? 1 : n + 1].point.y, end.y);
    EXPECT_EQ(r[0].node_flags, NODE_FIRST);
    EXPECT_EQ(r[n + 1].node_flags & NODE_CLOSING, NODE_CLOSING);
    EXPECT_EQ(r[c.at_start ? 1 : n].node_flags & NODE_KIND_MASK, c.joint_kind);
    EXPECT_EQ((c.at_start ? r[0] : r[n + 1]).z, -1.5f) << "the new node keeps the end's depth";
    const HoverState& h = g_hover;
    // The hover is left on the new link and its free node, not on the joint.
    EXPECT_EQ(h.hover_item, item);
    EXPECT_EQ(h.link_index, c.at_start ? 0 : n);
    EXPECT_EQ(h.pick_kind, c.at_start ? PICK_START_NODE : PICK_END_NODE);
  }
}

TEST_F(JoinItems, ClosedAndSymmetricPolylinesAreNotExtended) {
  // Only the first node's flags differ between the two cases; the points return to (0,0) in both.
  for (uint8_t first_flags : {uint8_t(NODE_FIRST | NODE_LOOSE), uint8_t(NODE_FIRST | 0x20)}) {
    SCOPED_TRACE(int(first_flags));
    free_current_list();
    DrawingItem* item = make_item({{0, 0, LINK_FLEXIBLE_LINE, first_flags}, {10, 0}, {10, 5}, {0, 0}});
    // The whole record block is compared, so that a refusal coming after a partial write would
    // fail too.
    const std::vector<uint8_t> bytes = item->extra;
    for (int at_start : {0, 1}) {
      EXPECT_EQ(extend_polyline_at_end(item, at_start, TOOL_LINE), -1);
      EXPECT_EQ(item->extra, bytes);
    }
  }
}

TEST_F(JoinItems, TouchingPiecesJoinIntoOneClosedPolylineTurningThoseThatRunBackwards) {
  make_item({{0, 0}, {4, 0}});
  make_item({{4, 4}, {4, 0}});  // runs the other way
  make_item({{0, 4}, {4, 4}});
  make_item({{0, 0}, {0, 4}});  // the working item
  const int result = join_touching_items(JOIN_EITHER_END);
  // Four pieces take three joins; closing the loop is told by its own bit and not counted.
  EXPECT_EQ(result & ~JOIN_CLOSED_BIT, 3);
  EXPECT_TRUE(result & JOIN_CLOSED_BIT);
  ASSERT_EQ(items(), 1);
  DrawingItem* joined = g_lists.current.first;
  EXPECT_TRUE(item_is_closed(joined));
  EXPECT_EQ(item_link_count(joined), 4);
  // Every link ends where the next one starts.
  for (int k = 0; k < 4; ++k) {
    const PointF& p = item_nodes(joined)[k + 1].point;
    EXPECT_TRUE(p.x == 0 || p.x == 4);
    EXPECT_TRUE(p.y == 0 || p.y == 4);
  }
  // The sign is dropped, so the loop may run either way round: four sides of 4 make 16.
  EXPECT_NEAR(std::fabs(item_length(joined)), 16, 1e-5);
}

TEST_F(JoinItems, ABatchJoinKeepsEachLayerApartAndLeavesOtherItemsAlone) {
  make_item({{0, 0}, {4, 0}});
  DrawingItem* b = make_item({{4, 0}, {4, 4}});
  item_block(b)->layer = 3;
  DrawingItem* c = make_item({{4, 4}, {9, 9}});
  item_block(c)->layer = 3;
  DrawingItem* unselected = make_item({{4, 0}, {8, 0}});
  // It touches two other items at (4,0), so only its cleared flags and the layer rule can keep it
  // out.
  set_item_flags(unselected, 0);
  // The one join is between the two layer 3 pieces, at (4,4). The first piece meets them at (4,0)
  // but lies on another layer, so four items become three.
  EXPECT_EQ(batch_join(JOIN_EITHER_END | JOIN_SAME_LAYER, 0, 255), 1);
  EXPECT_EQ(items(), 3);
  int layer3 = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    if (item_layer(item) == 3) {
      ++layer3;
      EXPECT_EQ(item_link_count(item), 2);
    }
  EXPECT_EQ(layer3, 1);
  EXPECT_EQ(batch_join(0, 0, 255) >= 0, true);
  free_current_list();
  // An empty list gives -1, which no run over existing items may return.
  EXPECT_EQ(batch_join(0, 0, 255), -1);
}

TEST_F(JoinItems, TwoLoopsSharingAnUncutLinkBecomeOneLoopWithoutIt) {
  // Two squares side by side; the link they share is invisible in both.
  DrawingItem* left = make_item({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  // Its link 3 runs down the shared side, while link 1 of the left square runs up it.
  DrawingItem* right = make_item({{2, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 0}});
  item_nodes(left)[0].node_flags = NODE_FIRST | NODE_LOOSE;
  item_nodes(right)[0].node_flags = NODE_FIRST | NODE_LOOSE;
  item_nodes(left)[1].link_flags |= LINK_JUMP;   // (2,0)-(2,2)
  item_nodes(right)[3].link_flags |= LINK_JUMP;  // (2,2)-(2,0)
  explode_and_rejoin_active();
  ASSERT_EQ(items(), 1);
  DrawingItem* loop = g_lists.current.first;
  EXPECT_TRUE(item_is_closed(loop));
  // Eight links less the shared one from each square. The nodes at (2,0) and (2,2) stay, though
  // the sides run straight through them.
  EXPECT_EQ(item_link_count(loop), 6);
  for (int k = 0; k < 6; ++k) EXPECT_FALSE(item_nodes(loop)[k].link_flags & LINK_JUMP);
}

TEST_F(JoinItems, FourQuarterTurnsOfTheDrawingGiveItBack) {
  DrawingItem* item = make_item({{1, 0}, {6, 0, 5}, {11, 5}});
  item_nodes(item)[1].centre = PointF{6, 5};
  item_nodes(item)[1].link_flags |= LINK_CLOCKWISE;
  arc_angles_from_points(&item_nodes(item)[1]);
  // Copied by value, since the turns rewrite the record in place.
  const LinkRecord arc = item_nodes(item)[1];
  // Away from the origin, so that turning about the wrong point shows. (11,5) lies (9,2) from
  // here, is at (-7,1) after two turns and is back after four.
  g_transform_all.transform_centre = PointF{2, 3};
  for (int i = 0; i < 4; ++i) rotate_all_items(static_cast<float>(3.14159265358979 / 2), 1);
  const LinkRecord* r = item_nodes(item);
  EXPECT_NEAR(r[2].point.x, 11, 1e-4);
  EXPECT_NEAR(r[2].point.y, 5, 1e-4);
  EXPECT_NEAR(r[1].centre.x, 6, 1e-4);
  // The angle may come back a whole turn off, so both are brought into one turn first: -1.5708 and
  // 4.7124 both give 4.7124.
  EXPECT_NEAR(std::fmod(r[1].start_angle + 6.2831853, 6.2831853),
              std::fmod(arc.start_angle + 6.2831853, 6.2831853), 1e-4);
  // The job counts as changed even though the drawing ends where it began.
  EXPECT_TRUE(g_job_settings.job_changed);
}

}  // namespace
