/*
 * Drives the node and link editing calls on small drawing items, and the pick tests on links,
 * checking each returned code together with the records left behind. An item with n links is an
 * array of n + 1 LinkRecords: a record holds a node and the code of the link leaving it, and the
 * last one is the closing node. The fixture resets the global state first, then the editing tests
 * build items with add_item, change them and read the records back. The first node's kind bits
 * matter throughout, since an item whose first node has no kind counts as open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/geometry2d.h"
#include "geometry/geometry_host.h"
#include "geometry/geometry_settings.h"
#include "geometry/item_edit_state.h"
#include "geometry/node_surgery.h"
#include "link_fixtures.h"
#include "tests/support/pi.h"

using link_test::add_item;
using link_test::arc_from;
using link_test::at;
using link_test::distance;
using link_test::item_points;
using link_test::Link;
using link_test::make_arc;
using link_test::make_circle;
using link_test::make_line;
using link_test::Node;

namespace {

// Tests here write globals such as g_item_edit.current_link_index and
// g_geometry_settings.spline_curve_view. SetUp resets that state so that no result depends on
// which test ran before, and TearDown frees the items of the current list.
class NodeSurgeryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_geometry2d();
    reset_float2d_state();
    free_current_list();
    reset_list_store();
    reset_item_edit();
    reset_geometry_settings();
    reset_geometry_host();
  }
  void TearDown() override { free_current_list(); }
};

// All nodes lie on y = 0, so the x values alone tell which nodes survived an edit and in what
// order.
std::vector<Node> along_x(std::vector<float> xs) {
  std::vector<Node> nodes;
  for (float x : xs) nodes.push_back(at(x, 0));
  return nodes;
}

// Includes the closing node, so an item of n links gives n + 1 values, and a loop such as
// unit_square shows its first x again at the end.
std::vector<float> xs_of(const DrawingItem* item) {
  std::vector<float> xs;
  for (const PointF& p : item_points(item)) xs.push_back(p.x);
  return xs;
}

std::vector<uint8_t> node_flags_of(const DrawingItem* item) {
  std::vector<uint8_t> flags;
  const LinkRecord* r = item_nodes(item);
  // The bound is <= because the record after the last link is the closing node, whose flags the
  // tests check too.
  for (int i = 0; i <= item_link_count(item); ++i) flags.push_back(r[i].node_flags);
  return flags;
}

// Five nodes make four links: record 4 repeats the point of record 0, so an edit that replaces the
// first node has to change the closing record with it.
DrawingItem* unit_square() {
  return add_item({at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0, 0)}, true);
}

// Both marks are needed: delete_marked_nodes leaves an item alone when a node's bit is set but the
// item lacks ITEM_FLAG_HAS_MARKED_NODES. The bits are or-ed in, so several nodes of one item can
// be marked in turn.
void mark_node(DrawingItem* item, int index) {
  item_nodes(item)[index].link_flags |= LINK_NODE_MARKED;
  set_item_flags(item, item_flags(item) | ITEM_FLAG_HAS_MARKED_NODES);
}

int count_items() { return count_current_lines(); }

// ---- delete_node ----

TEST_F(NodeSurgeryTest, DeleteNodeJoinsItsNeighbours) {
  DrawingItem* item = add_item({at(0, 0), at(1, 0), at(2, 0), at(3, 1), at(4, 1)}, false);
  // Records 2 to 4 move down one place, so the link leaving (0,0) now ends at (2,0) and four links
  // become three.
  EXPECT_EQ(delete_node(item, &item_nodes(item)[1], DELETE_NODE_REMOVE), 1);
  EXPECT_EQ(item_link_count(item), 3);
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 2, 3, 4}));
  EXPECT_EQ(node_flags_of(item), (std::vector<uint8_t>{NODE_FIRST, NODE_LOOSE, NODE_LOOSE, NODE_CLOSING}));
}

TEST_F(NodeSurgeryTest, DeleteFirstNodeOfClosedItemKeepsItClosed) {
  DrawingItem* item = unit_square();
  EXPECT_EQ(delete_node(item, &item_nodes(item)[0], DELETE_NODE_REMOVE), 1);
  const LinkRecord* r = item_nodes(item);
  EXPECT_EQ(item_link_count(item), 3);
  // NODE_FIRST together with a kind is what makes the item closed, so the node promoted to record
  // 0 has to keep its NODE_LOOSE.
  EXPECT_EQ(r[0].node_flags, NODE_FIRST | NODE_LOOSE);
  EXPECT_EQ(r[0].point.x, 1.0f);
  EXPECT_EQ(r[3].point.x, r[0].point.x);  // the closing node follows the new first node
  EXPECT_EQ(r[3].point.y, r[0].point.y);
  EXPECT_TRUE(item_is_closed(item));
}

TEST_F(NodeSurgeryTest, DeleteNodeRefitsArcsOnBothSides) {
  // A half circle from (1,0) to (3,0) about (2,0), then lines; the node at (3,0) goes.
  DrawingItem* item = add_item({at(0, 0), arc_from(1, 0, 2, 0), at(3, 0), arc_from(4, 0, 5, 0), at(6, 0)}, false);
  ASSERT_EQ(delete_node(item, &item_nodes(item)[2], DELETE_NODE_REMOVE), 1);
  const LinkRecord* r = item_nodes(item);
  // The arc arriving at the removed node now ends at (4,0): it is refitted to its new ends.
  EXPECT_NEAR(distance(r[1].centre, r[1].point), r[1].code, 1e-5);
  EXPECT_NEAR(distance(r[1].centre, r[2].point), r[1].code, 1e-5);
  // The box has to follow the refitted arc; the old half circle reached only x = 3.
  EXPECT_GE(r[1].box_max.x, 4.0f);
  // The arc now leaving the position keeps its ends and stays on them.
  EXPECT_NEAR(distance(r[2].centre, r[2].point), r[2].code, 1e-5);
  EXPECT_NEAR(distance(r[2].centre, r[3].point), r[2].code, 1e-5);
}

TEST_F(NodeSurgeryTest, DeleteNodeLeavesSingleLinkAlone) {
  DrawingItem* item = add_item({at(0, 0), at(1, 0)}, false);
  // An item keeps at least one link, so a single link refuses the removal of either end node with
  // 0 and keeps both.
  EXPECT_EQ(delete_node(item, &item_nodes(item)[0], DELETE_NODE_REMOVE), 0);
  EXPECT_EQ(delete_node(item, &item_nodes(item)[1], DELETE_NODE_REMOVE), 0);
  EXPECT_EQ(item_link_count(item), 1);
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 1}));
}

TEST_F(NodeSurgeryTest, DeleteNodeCutOffMakesTheRecordClosing) {
  DrawingItem* item = add_item(along_x({0, 1, 2, 3, 4}), false);
  // Cutting off at record 3 keeps that node as the new end and drops the link from x = 3 to x = 4.
  // The return is 0 although the item got shorter, so 0 alone does not mean that nothing happened.
  EXPECT_EQ(delete_node(item, &item_nodes(item)[3], DELETE_NODE_CUT_OFF), 0);
  EXPECT_EQ(item_link_count(item), 3);
  EXPECT_EQ(item_nodes(item)[3].node_flags, NODE_CLOSING);
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 1, 2, 3}));
}

TEST_F(NodeSurgeryTest, DeleteNodeOpensAnItemLeftWithTwoLinks) {
  DrawingItem* item = add_item({at(0, 0), at(1, 0), at(0, 1), at(0, 0)}, true);
  ASSERT_TRUE(item_is_closed(item));
  // Without (1,0) two links remain, from (0,0) to (0,1) and back. They enclose no area, and the
  // item becomes an open one.
  EXPECT_EQ(delete_node(item, &item_nodes(item)[1], DELETE_NODE_REMOVE), 1);
  EXPECT_FALSE(item_is_closed(item));
}

TEST_F(NodeSurgeryTest, DeleteNodeKeepsRegularPolygonRegular) {
  // Hexagon about (2,3), radius 2, first node at 30 degrees.
  std::vector<Node> nodes;
  // The loop runs to 6 so that the seventh node, at 30 + 360 degrees, repeats the first and closes
  // the hexagon.
  for (int i = 0; i <= 6; ++i) {
    const double a = PI / 6 + i * PI / 3;
    nodes.push_back(at(static_cast<float>(2 + 2 * std::cos(a)), static_cast<float>(3 + 2 * std::sin(a))));
  }
  DrawingItem* item = add_item(nodes, true, ITEM_POLYGON);
  // The polygon's centre sits in record 0, and the rebuilt corners are checked against it.
  item_nodes(item)[0].centre = {2, 3};
  // The six corners are replaced by five on the same circle, starting at the same 30 degrees, so
  // every corner but the first moves. A side grows from 2 * 2 * sin(30 deg) = 2 to 2 * 2 * sin(36
  // deg) = 2.351. The return is 0 here, while a plain removal returns 1.
  EXPECT_EQ(delete_node(item, &item_nodes(item)[2], DELETE_NODE_REMOVE), 0);
  ASSERT_EQ(item_link_count(item), 5);
  const LinkRecord* r = item_nodes(item);
  const PointF centre = {2, 3};
  EXPECT_NEAR(point_angle(&centre, &r[0].point), PI / 6, 1e-5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(distance(r[i].point, centre), 2.0, 1e-5) << i;
    EXPECT_NEAR(distance(r[i].point, r[i + 1].point), 2 * 2 * std::sin(PI / 5), 1e-4) << i;
  }
  EXPECT_EQ(r[5].node_flags, NODE_CLOSING);
  EXPECT_NEAR(distance(r[5].point, r[0].point), 0.0, 1e-6);
}

// ---- delete_marked_items and delete_marked_nodes ----

TEST_F(NodeSurgeryTest, DeleteMarkedItems) {
  DrawingItem* a = add_item(along_x({0, 1}), false);
  DrawingItem* b = add_item(along_x({2, 3}), false);
  DrawingItem* c = add_item(along_x({4, 5}), false);
  set_item_flags(a, ITEM_FLAG_MARKED | ITEM_FLAG_SELECTED);
  // A saved mark does not count as a mark, so b stays. Both its neighbours go, which leaves b as
  // first and last item at once, so both ends of the list have to be updated.
  set_item_flags(b, ITEM_FLAG_SAVED_MARK);
  set_item_flags(c, ITEM_FLAG_MARKED);
  delete_marked_items();
  ASSERT_EQ(count_items(), 1);
  EXPECT_EQ(g_lists.current.first, b);
  EXPECT_EQ(g_lists.current.last, b);
}

TEST_F(NodeSurgeryTest, MarkedNodeOfSingleLinkItemDeletesTheItem) {
  DrawingItem* lone = add_item(along_x({0, 1}), false);
  DrawingItem* keep = add_item(along_x({0, 1, 2}), false);
  // delete_node would refuse this node because the item has only one link; delete_marked_nodes
  // removes the whole item instead.
  mark_node(lone, 1);
  delete_marked_nodes();
  ASSERT_EQ(count_items(), 1);
  EXPECT_EQ(g_lists.current.first, keep);
}

TEST_F(NodeSurgeryTest, MarkedFirstNodeOfClosedItemKeepsItClosed) {
  DrawingItem* item = unit_square();
  // The square loses (0,0) and starts at (1,0). Record 3 has to repeat that point, or the outline
  // would no longer meet itself.
  mark_node(item, 0);
  delete_marked_nodes();
  ASSERT_EQ(count_items(), 1);
  EXPECT_EQ(item_link_count(item), 3);
  const LinkRecord* r = item_nodes(item);
  EXPECT_TRUE(item_is_closed(item));
  EXPECT_EQ(r[0].node_flags & NODE_KIND_MASK, NODE_LOOSE);
  EXPECT_EQ(r[0].point.x, 1.0f);
  EXPECT_EQ(r[0].point.y, 0.0f);
  EXPECT_EQ(r[3].point.x, 1.0f);
  EXPECT_EQ(r[3].point.y, 0.0f);
  // The item flag has to go together with the last mark, or it would announce marked nodes that no
  // longer exist.
  EXPECT_EQ(item_flags(item) & ITEM_FLAG_HAS_MARKED_NODES, 0);
}

TEST_F(NodeSurgeryTest, ConsecutiveItemsFallingToOneLinkAreDeletedAndTheNextIsProcessed) {
  DrawingItem* a = add_item(along_x({0, 1, 2}), false);
  DrawingItem* b = add_item(along_x({0, 1, 2}), false);
  DrawingItem* c = add_item(along_x({0, 1, 2, 3}), false);
  DrawingItem* untouched = add_item(along_x({0, 1, 2}), false);
  // Items a and b have two links, so losing node 1 leaves one and the item is deleted; c has three
  // links and is kept with two. Two deletions in a row check that the walk still finds the next
  // item after the one it stood on is gone.
  mark_node(a, 1);
  mark_node(b, 1);
  mark_node(c, 1);
  item_nodes(untouched)[1].link_flags |= LINK_NODE_MARKED;  // item not flagged: left alone
  delete_marked_nodes();
  ASSERT_EQ(count_items(), 2);
  EXPECT_EQ(g_lists.current.first, c);
  EXPECT_EQ(xs_of(c), (std::vector<float>{0, 2, 3}));
  EXPECT_EQ(item_link_count(untouched), 2);
}

TEST_F(NodeSurgeryTest, RunOfMarkedNodesIsRemovedInOnePass) {
  DrawingItem* item = add_item(along_x({0, 1, 2, 3, 4, 5}), false);
  // Nodes 1 and 2 are neighbours: a walk that removed record 1 and simply stepped on would miss
  // the node at x = 2, which has moved into its place.
  mark_node(item, 1);
  mark_node(item, 2);
  mark_node(item, 4);
  delete_marked_nodes();
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 3, 5}));
}

TEST_F(NodeSurgeryTest, MarkedClosingRecord) {
  DrawingItem* open = add_item(along_x({0, 1, 2, 3}), false);
  mark_node(open, 3);
  DrawingItem* closed = unit_square();
  // In the open item the closing record is a real end node, but here it only repeats record 0, and
  // dropping it would break the loop. So all four links stay, and the record ends with
  // LINK_SAVED_MARK set and LINK_NODE_MARKED clear.
  mark_node(closed, 4);
  delete_marked_nodes();
  EXPECT_EQ(xs_of(open), (std::vector<float>{0, 1, 2}));  // the last link goes
  EXPECT_EQ(item_nodes(open)[2].node_flags, NODE_CLOSING);
  EXPECT_EQ(item_link_count(closed), 4);                  // only the mark goes
  EXPECT_EQ(item_nodes(closed)[4].link_flags & (LINK_NODE_MARKED | LINK_SAVED_MARK), LINK_SAVED_MARK);
}

// ---- gap_at_node ----

struct GapCase {
  const char* name;
  std::vector<Node> nodes;
  bool closed;
  // Index of the record handed to gap_at_node, counted before the cut.
  int record;
  // Expected return value. It is not the number of links lost: "between two gaps" and "first node
  // before a gap" both lose two links, yet they return 2 and 1.
  int result;
  std::vector<float> xs;  // node x after the cut
  // Code of each link after the cut. The closing record is left out, so there is one entry fewer
  // than in xs.
  std::vector<float> codes;
  bool closed_after;
};

TEST_F(NodeSurgeryTest, GapAtNode) {
  const float G = LINK_GAP;
  // A link cut between two gaps merges with them: cutting 2 to 3 leaves one gap from 1 to 4 and
  // drops both nodes. At either end of the item the link is removed instead of becoming a gap, and
  // a neighbouring gap goes with it as long as another link remains. That is why nodes 0, 1 (gap),
  // 2 cut at the first node keep the gap and end as {1, 2}. Cutting a closed item at its first or
  // last link opens it.
  const std::vector<GapCase> cases = {
      {"middle", along_x({0, 1, 2, 3, 4}), false, 1, 0, {0, 1, 2, 3, 4}, {0, G, 0, 0}, false},
      {"between two gaps",
       {at(0, 0), at(1, 0, G), at(2, 0), at(3, 0, G), at(4, 0), at(5, 0)}, false, 2, 2,
       {0, 1, 4, 5}, {0, G, 0}, false},
      {"first node before a gap", {at(0, 0), at(1, 0, G), at(2, 0), at(3, 0), at(4, 0)}, false, 0, 1,
       {2, 3, 4}, {0, 0}, false},
      {"first node of closed item", {at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0, 0)}, true, 0, 1,
       {1, 1, 0, 0}, {0, 0, 0}, false},
      {"last link", along_x({0, 1, 2, 3}), false, 2, 1, {0, 1, 2}, {0, 0}, false},
      {"last link after a gap", {at(0, 0), at(1, 0, G), at(2, 0), at(3, 0)}, false, 2, 1, {0, 1}, {0}, false},
      {"last link of closed item", {at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0, 0)}, true, 3, 1,
       {0, 1, 1, 0}, {0, 0, 0}, false},
      // never an item without links
      {"single link, first node", along_x({0, 1}), false, 0, 0, {0, 1}, {0}, false},
      {"single link, last node", along_x({0, 1}), false, 1, 0, {0, 1}, {0}, false},
      {"first node before the only other link, a gap", {at(0, 0), at(1, 0, G), at(2, 0)}, false, 0, 1,
       {1, 2}, {G}, false},
  };
  for (const GapCase& c : cases) {
    free_current_list();
    // The cut changes the records in place, so each case needs an item of its own.
    DrawingItem* item = add_item(c.nodes, c.closed);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(gap_at_node(&item_nodes(item)[c.record]), c.result) << c.name;
    EXPECT_EQ(xs_of(item), c.xs) << c.name;
    std::vector<float> codes;
    for (int i = 0; i < item_link_count(item); ++i) codes.push_back(item_nodes(item)[i].code);
    EXPECT_EQ(codes, c.codes) << c.name;
    EXPECT_EQ(item_is_closed(item), c.closed_after) << c.name;
    const LinkRecord* r = item_nodes(item);
    EXPECT_NE(r[0].node_flags & NODE_FIRST, 0) << c.name;
    EXPECT_EQ(r[item_link_count(item)].node_flags, NODE_CLOSING) << c.name;
  }
}

TEST_F(NodeSurgeryTest, GapInTheMiddleLoosensBothNodes) {
  DrawingItem* item = add_item(along_x({0, 1, 2, 3}), false);
  item_nodes(item)[1].node_flags = NODE_TANGENT;
  item_nodes(item)[2].node_flags = NODE_TANGENT;
  // Once link 1 is a gap, neither of its nodes has a link on both sides to be tangent to, so both
  // kinds fall back to NODE_LOOSE.
  gap_at_node(&item_nodes(item)[1]);
  EXPECT_EQ(item_nodes(item)[1].node_flags, NODE_LOOSE);
  EXPECT_EQ(item_nodes(item)[2].node_flags, NODE_LOOSE);
}

TEST_F(NodeSurgeryTest, GapAtFirstNodeKeepsSymmetryBits) {
  DrawingItem* item = add_item(along_x({0, 1, 2, 3}), true);
  item_nodes(item)[0].node_flags |= NODE_DUAL;
  // The first link goes and the item opens, so record 0 must not keep a kind. NODE_DUAL was set on
  // the node at x = 0 but has to be found on the node that takes its place: the bit stays with
  // record 0.
  gap_at_node(&item_nodes(item)[0]);
  EXPECT_EQ(item_nodes(item)[0].node_flags, NODE_FIRST | NODE_DUAL);
}

// ---- start nodes ----

TEST_F(NodeSurgeryTest, MakeStartNodeRotatesClosedItem) {
  DrawingItem* item = add_item({at(0, 0), at(1, 0), arc_from(1, 1, 0.5f, 1), at(0, 1), at(0, 0)}, true);
  item_nodes(item)[2].node_flags = NODE_TANGENT;
  item_nodes(item)[2].link_flags |= LINK_CLOCKWISE;
  // The node order 0 1 2 3 becomes 2 3 0 1, and record 4 repeats node 2, which gives x = 1, 0, 0,
  // 1, 1. NODE_FIRST joins the NODE_TANGENT of the new start, and the old first node is left with
  // NODE_LOOSE alone.
  ASSERT_EQ(make_start_node(&item_nodes(item)[2]), 0);
  const LinkRecord* r = item_nodes(item);
  EXPECT_EQ(xs_of(item), (std::vector<float>{1, 0, 0, 1, 1}));
  EXPECT_EQ(node_flags_of(item),
            (std::vector<uint8_t>{NODE_FIRST | NODE_TANGENT, NODE_LOOSE, NODE_LOOSE, NODE_LOOSE, NODE_CLOSING}));
  EXPECT_GT(r[0].code, 0.0f);  // the arc travels with its node
  EXPECT_EQ(r[0].link_flags & LINK_CLOCKWISE, LINK_CLOCKWISE);
  EXPECT_EQ(r[0].centre.x, 0.5f);
  // Node numbers stay with their nodes.
  EXPECT_EQ(r[0].node_number, 2);
  EXPECT_EQ(r[2].node_number, 0);
  // The closing record repeats the start node, so it carries that node's number as well.
  EXPECT_EQ(r[4].node_number, 2);
  EXPECT_EQ(r[4].point.y, r[0].point.y);
}

// A node of no kind that becomes the start of a loop would open it: it becomes loose.
TEST_F(NodeSurgeryTest, RotatedLoopStaysClosedWhenTheNewStartHasNoKind) {
  DrawingItem* item = unit_square();
  item_nodes(item)[2].node_flags = 0;
  ASSERT_EQ(rotate_to_start_node(item, &item_nodes(item)[2]), 0);
  EXPECT_TRUE(item_is_closed(item));
  EXPECT_EQ(item_nodes(item)[0].node_flags, NODE_FIRST | NODE_LOOSE);
}

TEST_F(NodeSurgeryTest, RotateToStartNodeRefusesOpenItem) {
  DrawingItem* item = add_item(along_x({0, 1, 2, 3}), false);
  // Only a loop can start at another node without changing its shape. An open item is refused with
  // -1, and its records and flags stay as they were.
  EXPECT_EQ(rotate_to_start_node(item, &item_nodes(item)[2]), -1);
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(item_nodes(item)[2].node_flags, NODE_LOOSE);
}

TEST_F(NodeSurgeryTest, RotateToRecordZeroChangesNothing) {
  DrawingItem* item = unit_square();
  // Taken before the call: asking for the node that is already first succeeds with 0 and must
  // neither add nor lose a flag bit.
  const std::vector<uint8_t> flags = node_flags_of(item);
  ASSERT_EQ(rotate_to_start_node(item, &item_nodes(item)[0]), 0);
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 1, 1, 0, 0}));
  EXPECT_EQ(node_flags_of(item), flags);
}

// ---- delete_link_run ----

TEST_F(NodeSurgeryTest, DeleteLinkRun) {
  struct Case {
    const char* name;
    int first, last;  // last -1: up to the closing record
    // 1 when nodes behind the run move up, 0 when the run reaches the closing record, -1 when it
    // is refused and the item stays unchanged.
    int result;
    std::vector<float> xs;
    uint8_t first_flags;
  };
  // Links 1 to 2 take nodes 1 and 2 with them, so x = 3 follows x = 0 and the loop stays closed. A
  // run that touches either end opens the item: 3 to the end leaves {0, 1, 2} with NODE_FIRST
  // alone. One link has to remain: 2 to the end leaves {0, 1} and is allowed, while 1 to the end
  // would leave a lone node and is refused. The two ends of the run may be given in either order.
  const Case cases[] = {
      {"middle", 1, 2, 1, {0, 3, 4, 5}, NODE_FIRST | NODE_LOOSE},
      {"middle, reversed", 2, 1, 1, {0, 3, 4, 5}, NODE_FIRST | NODE_LOOSE},
      {"from the first node", 0, 1, 1, {2, 3, 4, 5}, NODE_FIRST},
      {"to the end", 3, -1, 0, {0, 1, 2}, NODE_FIRST},
      {"all links but one", 0, 3, 1, {4, 5}, NODE_FIRST},
      {"all but the first link", 2, -1, 0, {0, 1}, NODE_FIRST},
      {"all links", 0, -1, -1, {0, 1, 2, 3, 4, 5}, NODE_FIRST | NODE_LOOSE},
      {"one too many", 1, -1, -1, {0, 1, 2, 3, 4, 5}, NODE_FIRST | NODE_LOOSE},
  };
  for (const Case& c : cases) {
    free_current_list();
    DrawingItem* item = add_item(along_x({0, 1, 2, 3, 4, 5}), true);
    LinkRecord* r = item_nodes(item);
    EXPECT_EQ(delete_link_run(item, &r[c.first], c.last < 0 ? nullptr : &r[c.last]), c.result) << c.name;
    EXPECT_EQ(xs_of(item), c.xs) << c.name;
    EXPECT_EQ(item_nodes(item)[0].node_flags, c.first_flags) << c.name;
    EXPECT_EQ(item_nodes(item)[item_link_count(item)].node_flags, NODE_CLOSING) << c.name;
  }
}

TEST_F(NodeSurgeryTest, DeleteLinkRunLoosensTheJoiningNode) {
  DrawingItem* item = add_item(along_x({0, 1, 2, 3, 4}), false);
  item_nodes(item)[3].node_flags = NODE_TANGENT;
  // The node at x = 3 moves into record 1. The link it was tangent to on the arriving side is
  // gone, so its kind becomes NODE_LOOSE.
  ASSERT_EQ(delete_link_run(item, &item_nodes(item)[1], &item_nodes(item)[2]), 1);
  EXPECT_EQ(item_nodes(item)[1].node_flags, NODE_LOOSE);
}

TEST_F(NodeSurgeryTest, DeleteLinkRunRefusesTextItems) {
  DrawingItem* item = add_item({at(0, 0), at(4, 0), at(4, 1), at(0, 1), at(0, 0)}, true, ITEM_TEXT);
  // A run of one link would leave three of the four, so the refusal comes from ITEM_TEXT and not
  // from the size of the item.
  EXPECT_EQ(delete_link_run(item, &item_nodes(item)[1], &item_nodes(item)[1]), -1);
  EXPECT_EQ(item_link_count(item), 4);
}

// ---- thin_run_nodes ----

// Nodes after the current link (link 0) have outgoing links 0.05, 0.3, 0.3, 0.3 and 1.0 long.
DrawingItem* thinning_fixture() {
  return add_item(along_x({0, 1, 1.05f, 1.35f, 1.65f, 1.95f, 2.95f, 4}), false);
}

TEST_F(NodeSurgeryTest, ThinRunKeepsEveryOtherNodeBetweenTheBounds) {
  DrawingItem* item = thinning_fixture();
  g_item_edit.current_link_index = 0;
  // The node at 1 goes because its link of 0.05 is under the lower bound 0.1. Along the 0.3 links,
  // which lie between the bounds, 1.05 goes, 1.35 stays and 1.65 goes. The node at 1.95 stays,
  // since its link of 1.0 is over the upper bound 0.5.
  thin_run_nodes(item, 0.1, 0.5, 0);
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 1.35f, 1.95f, 2.95f, 4}));
}

TEST_F(NodeSurgeryTest, ThinRunStopsAtMarksJumpsAndCodeChanges) {
  struct Case {
    const char* name;
    // Changes the records of a fresh item before it is thinned; the lambdas below capture nothing,
    // so they convert to this plain function pointer.
    void (*prepare)(LinkRecord* r);
    int whole;
    std::vector<float> xs;
  };
  // Record 3 is the node at x = 1.35. The nodes at 1 and 1.05 before it are thinned as usual, then
  // the run ends, so 1.65 survives although an undisturbed run removes it. With whole set to 1 the
  // mark and the jump are ignored, and the result equals the undisturbed one.
  const Case cases[] = {
      {"marked node", [](LinkRecord* r) { r[3].link_flags |= LINK_NODE_MARKED; }, 0,
       {0, 1.35f, 1.65f, 1.95f, 2.95f, 4}},
      {"jump link", [](LinkRecord* r) { r[3].link_flags |= LINK_JUMP; }, 0,
       {0, 1.35f, 1.65f, 1.95f, 2.95f, 4}},
      {"other code", [](LinkRecord* r) { r[3].code = LINK_RIGID_LINE; }, 0,
       {0, 1.35f, 1.65f, 1.95f, 2.95f, 4}},
      {"whole item", [](LinkRecord* r) { r[3].link_flags |= LINK_NODE_MARKED | LINK_JUMP; }, 1,
       {0, 1.35f, 1.95f, 2.95f, 4}},
  };
  for (const Case& c : cases) {
    free_current_list();
    DrawingItem* item = thinning_fixture();
    c.prepare(item_nodes(item));
    g_item_edit.current_link_index = 0;
    thin_run_nodes(item, 0.1, 0.5, c.whole);
    EXPECT_EQ(xs_of(item), c.xs) << c.name;
  }
}

TEST_F(NodeSurgeryTest, ThinRunStartsAtTheCurrentLink) {
  DrawingItem* item = add_item(along_x({0, 0.01f, 0.02f, 1, 1.01f, 1.02f, 2}), false);
  // Record 3 is the node at x = 1, so the first candidate is 1.01, whose link is 0.01 long. The
  // node at 1.02 stays, as its link to 2 is 0.98 long and over the upper bound.
  g_item_edit.current_link_index = 3;
  thin_run_nodes(item, 0.1, 0.5, 0);
  // Only the node after the current link is too close; the short links before it stay.
  EXPECT_EQ(xs_of(item), (std::vector<float>{0, 0.01f, 0.02f, 1, 1.02f, 2}));
}

// ---- pick tests ----

TEST_F(NodeSurgeryTest, HitTestLine) {
  struct Case {
    Link link;
    PointF p;
    int result;
  };
  // The band beside the line is half the tolerance of 0.5, so an offset of 0.2 hits and 0.3
  // misses. The nearer half decides between start and end: on the slanted line (1.2, 6) is 60
  // percent along, and the exact middle (5, 0) counts as near the start. On the line of length 0.3
  // the point is 0.1 from the start and 0.2 from the end, yet the end node wins.
  const Case cases[] = {
      {make_line(0, 0, 10, 0), {0.2f, 0.1f}, PICK_START_NODE},
      {make_line(0, 0, 10, 0), {10.1f, 0}, PICK_END_NODE},
      {make_line(0, 0, 10, 0), {3, 0.2f}, PICK_ON_LINK_NEAR_START},
      {make_line(0, 0, 10, 0), {7, -0.2f}, PICK_ON_LINK_NEAR_END},
      {make_line(0, 0, 10, 0), {3, 0.3f}, PICK_NOTHING},    // past half the tolerance
      {make_line(0, 0, 10, 0), {11, 0}, PICK_NOTHING},      // on the extension beyond the end
      {make_line(0, 0, 10, 0), {-1, 0}, PICK_NOTHING},
      {make_line(0, 0, 0.3f, 0), {0.1f, 0}, PICK_END_NODE}, // shorter than the tolerance
      {make_line(0, 0, 0, 10), {0.2f, 4}, PICK_ON_LINK_NEAR_START},
      {make_line(0, 0, 0, 10), {-0.2f, 6}, PICK_ON_LINK_NEAR_END},
      {make_line(0, 0, 2, 10), {1.2f, 6}, PICK_ON_LINK_NEAR_END},
      {make_line(0, 0, 10, 0, LINK_GAP), {5, 0}, PICK_ON_LINK_NEAR_START},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test_link(&c.p, c.link.get(), 0.5f), c.result)
        << c.p.x << "," << c.p.y << " on " << c.link.r[1].point.x << "," << c.link.r[1].point.y;
  }
}

TEST_F(NodeSurgeryTest, HitTestArc) {
  // The arcs below are centred on the origin, so r minus the arc's radius is directly the distance
  // from the curve.
  auto polar = [](double r, double deg) {
    return PointF{static_cast<float>(r * std::cos(deg * PI / 180)), static_cast<float>(r * std::sin(deg * PI / 180))};
  };
  struct Case {
    Link link;
    PointF p;
    int result;
  };
  // Start and end follow the direction of travel: 30 degrees is near the start of the arc from 0
  // to 90, but near the end of the clockwise one from 90 to 0. The arc across 0 degrees has radius
  // 20 because on radius 5 a point 5 degrees from an end would be only 0.44 from that node, within
  // the tolerance of 0.5.
  const Case cases[] = {
      {make_arc(0, 0, 5, 0, 90), {0.1f, 0.1f}, PICK_CENTRE},
      {make_arc(0, 0, 5, 0, 90), polar(5.2, 30), PICK_ON_LINK_NEAR_START},
      {make_arc(0, 0, 5, 0, 90), polar(4.8, 60), PICK_ON_LINK_NEAR_END},
      {make_arc(0, 0, 5, 0, 90), polar(5.3, 45), PICK_NOTHING},
      {make_arc(0, 0, 5, 0, 90), polar(5, 135), PICK_NOTHING},   // off the arc's extent
      {make_arc(0, 0, 5, 90, 0, true), polar(5, 30), PICK_ON_LINK_NEAR_END},
      {make_arc(0, 0, 5, 90, 0, true), polar(5, 60), PICK_ON_LINK_NEAR_START},
      {make_arc(0, 0, 5, 90, 0, true), polar(5, 200), PICK_NOTHING},
      {make_arc(0, 0, 20, 350, 10), polar(20, 5), PICK_ON_LINK_NEAR_END},  // across 2 pi
      {make_arc(0, 0, 20, 350, 10), polar(20, 355), PICK_ON_LINK_NEAR_START},
      {make_arc(0, 0, 20, 350, 10), polar(20, 20), PICK_NOTHING},
      {make_circle(0, 0, 5), polar(5.1, 200), PICK_ON_LINK_NEAR_START},  // a whole circle anywhere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test_link(&c.p, c.link.get(), 0.5f), c.result) << c.p.x << "," << c.p.y;
  }
}

TEST_F(NodeSurgeryTest, HugeArcsGetAWiderBand) {
  // Radius 1e6: the band is 0.25 + 1.0; on a radius-5 arc the same offset misses.
  const Link huge = make_arc(0, -1000000, 1000000, 89.9, 90.1);
  // At x = 100 the arc has dropped by 100 * 100 / 2e6 = 0.005, so this point is 0.755 off the
  // curve, inside 1.25; the one at y = 1.5 is 1.505 off. The arc's ends are about 1745 away and
  // play no part.
  const PointF p = {100, 0.75f};
  EXPECT_EQ(hit_test_link(&p, huge.get(), 0.5f), PICK_ON_LINK_NEAR_START);
  const PointF too_far = {100, 1.5f};
  EXPECT_EQ(hit_test_link(&too_far, huge.get(), 0.5f), PICK_NOTHING);
  const Link small = make_arc(0, -5, 5, 80, 100);
  const PointF above_small = {0, 0.75f};
  EXPECT_EQ(hit_test_link(&above_small, small.get(), 0.5f), PICK_NOTHING);
}

TEST_F(NodeSurgeryTest, HitTestQuadraticTestsItsControlPoint) {
  Link quad = make_line(0, 0, 10, 0, LINK_QUADRATIC);
  // For a quadratic link the centre field holds the control point. Half the tolerance applies to
  // it: 0.2 away hits and 0.3 misses, while a point on the chord is no hit at all.
  quad.r[0].centre = {5, 5};
  const PointF near_control = {5.2f, 5};
  const PointF off_control = {5.3f, 5};
  const PointF on_chord = {3, 0};
  EXPECT_EQ(hit_test_link(&near_control, quad.get(), 0.5f), PICK_ON_LINK_NEAR_START);
  EXPECT_EQ(hit_test_link(&off_control, quad.get(), 0.5f), PICK_NOTHING);
  EXPECT_EQ(hit_test_link(&on_chord, quad.get(), 0.5f), PICK_NOTHING);
}

TEST_F(NodeSurgeryTest, HitTestLinkPoints) {
  Link line = make_line(0, 0, 10, 0);
  // Filled in although the link is a line, because this tells the two calls apart: the quick one
  // reports the field whatever the link's code, the full one does not.
  line.r[0].centre = {5, 5};
  const Link arc = make_arc(5, 5, 5, 270, 0);
  struct Case {
    const Link* link;
    PointF p;
    int full, quick;
  };
  // (0.5, 0) lies exactly at the tolerance and still counts. Both calls look at points and not at
  // the curve, so (5, 0) in the middle of the line is a miss.
  const Case cases[] = {
      {&line, {0.5f, 0}, PICK_POINT_NODE, PICK_POINT_NODE},
      {&line, {0.50009f, 0}, PICK_POINT_NODE, PICK_NOTHING},  // the full test allows 0.0001 more
      {&line, {10, 0.3f}, PICK_POINT_NEXT, PICK_POINT_NEXT},
      {&line, {5, 5}, PICK_NOTHING, PICK_POINT_CENTRE},       // a line's centre field is no centre
      {&arc, {5.2f, 5.1f}, PICK_POINT_CENTRE, PICK_POINT_CENTRE},
      {&line, {5, 0}, PICK_NOTHING, PICK_NOTHING},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test_link_points(&c.p, c.link->get(), 0.5f), c.full) << c.p.x << "," << c.p.y;
    EXPECT_EQ(hit_test_link_points_quick(&c.p, c.link->get(), 0.5f), c.quick) << c.p.x << "," << c.p.y;
  }
}

TEST_F(NodeSurgeryTest, HitTestEllipse) {
  // Semi-axis 3 towards the next node (at 30 degrees from the centre (1,1)), 1 across.
  const double beta = PI / 6;
  const PointF c = {1, 1};
  const PointF u = {static_cast<float>(std::cos(beta)), static_cast<float>(std::sin(beta))};
  const PointF v = {-u.y, u.x};
  // The parameter starts at the next node: on(0, 1) is the end of the long axis, on(90, 1) the
  // link's own node on the short axis, and scale moves the point out from the centre or in towards
  // it.
  auto on = [&](double t_deg, double scale) {
    const double t = t_deg * PI / 180;
    return PointF{static_cast<float>(c.x + scale * (3 * std::cos(t) * u.x + std::sin(t) * v.x)),
                  static_cast<float>(c.y + scale * (3 * std::cos(t) * u.y + std::sin(t) * v.y))};
  };
  Link ellipse = make_line(c.x + v.x, c.y + v.y, c.x + 3 * u.x, c.y + 3 * u.y, LINK_ELLIPSE);
  ellipse.r[0].centre = c;
  struct Case {
    PointF p;
    int result;
  };
  // Between the nodes the change from start to end comes at 45 degrees, so 60 belongs to the start
  // and 30 to the end. Round the back, 200 is 110 from the start and 160 from the end, and -60 is
  // 60 from the end and 150 from the start.
  const Case cases[] = {
      {on(90, 1.1), PICK_START_NODE},
      {on(0, 1.05), PICK_END_NODE},
      {{1.1f, 0.9f}, PICK_CENTRE},
      {on(60, 1.0), PICK_ON_LINK_NEAR_START},
      {on(30, 1.0), PICK_ON_LINK_NEAR_END},
      {on(200, 1.0), PICK_ON_LINK_NEAR_START},
      {on(-60, 1.0), PICK_ON_LINK_NEAR_END},
      {on(60, 1.3), PICK_NOTHING},
      {on(150, 0.7), PICK_NOTHING},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(hit_test_ellipse(&k.p, ellipse.get(), 0.5f), k.result) << k.p.x << "," << k.p.y;
  }
  Link flat = make_line(0, 1, 0, 0, LINK_ELLIPSE);  // next node on the centre: no curve
  flat.r[0].centre = {0, 0};
  const PointF far = {5, 5};
  EXPECT_EQ(hit_test_ellipse(&far, flat.get(), 0.5f), PICK_NOTHING);
}

// A line, a run of three spline links through (1,0) (2,1) (3,0) (4,1), and a line. Doubled,
// the node (2,1) comes twice, with a link of no length between.
DrawingItem* spline_fixture(bool doubled = false) {
  const float S = LINK_SPLINE;
  std::vector<Node> nodes = {at(0, 0), at(1, 0, S), at(2, 1, S), at(3, 0, S), at(4, 1), at(5, 1)};
  // The copy goes in before record 2, so records 2 and 3 both stand on (2,1) and the nodes behind
  // them move up by one.
  if (doubled) nodes.insert(nodes.begin() + 2, at(2, 1, S));
  DrawingItem* item = add_item(nodes, false);
  // Only the inner nodes of the run become tangent: records 2 and 3, or 2 to 4 when doubled. The
  // nodes at (1,0) and (4,1), where the run meets the lines, are left as built.
  for (size_t i = 2; i + 2 < nodes.size(); ++i) item_nodes(item)[i].node_flags = NODE_TANGENT;
  return item;
}

TEST_F(NodeSurgeryTest, HitTestSplineRun) {
  struct Case {
    const char* name;
    PointF p;
    int first_index;
    int record;  // record returned
    // Counted from the start of the run, which is record 1, so on a hit it equals record - 1.
    int index;
    int kind;
    bool doubled = false;  // the run's second node comes twice
  };
  // No spline link leaves the last node, so a hit there returns the record of the last link with
  // PICK_END_NODE. A miss returns that record too, but with index -1. The first index holds back
  // the node test only: (1, 0.05) with first index 1 passes over the node at (1,0) and is still
  // found on segment 0.
  const Case cases[] = {
      {"node", {2.1f, 1}, 0, 2, 1, PICK_START_NODE},
      {"first node", {1, 0.1f}, 0, 1, 0, PICK_START_NODE},
      {"last node", {4, 1.1f}, 0, 3, 2, PICK_END_NODE},
      {"curve", {1.5f, 0.5f}, 0, 1, 0, PICK_ON_LINK_NEAR_START},
      {"last segment", {3.5f, 0.5f}, 0, 3, 2, PICK_ON_LINK_NEAR_START},
      {"nodes before the first index are passed over", {1, 0.05f}, 1, 1, 0, PICK_ON_LINK_NEAR_START},
      {"miss", {10, 10}, 0, 3, -1, PICK_NOTHING},
      // The doubled node is one point of the curve; the hit names the record it stands on.
      {"doubled: the doubled node", {2.1f, 1}, 0, 2, 1, PICK_START_NODE, true},
      {"doubled: a node after it", {3, 0.1f}, 0, 4, 3, PICK_START_NODE, true},
      {"doubled: the last node", {4, 1.1f}, 0, 4, 3, PICK_END_NODE, true},
      {"doubled: the segment after it", {2.5f, 0.5f}, 0, 3, 2, PICK_ON_LINK_NEAR_START, true},
      {"doubled: the last segment", {3.5f, 0.5f}, 0, 4, 3, PICK_ON_LINK_NEAR_START, true},
  };
  g_geometry_settings.spline_curve_view = 0;  // straight segments through the nodes
  for (const Case& c : cases) {
    free_current_list();
    DrawingItem* item = spline_fixture(c.doubled);
    LinkRecord* r = item_nodes(item);
    // 99 is never an expected index or kind, so an output the call leaves unwritten shows up, on a
    // miss as well.
    int index = 99;
    int kind = 99;
    // r[2] lies inside the run, so the call has to find the run's start at record 1 by itself.
    LinkRecord* hit = hit_test_spline_run(&index, &kind, &c.p, &r[2], 0.3f, c.first_index);
    EXPECT_EQ(hit - r, c.record) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

}  // namespace
