// Tangency carried along chains of lines and arcs after a node moved, judged by this test's own
// double-precision geometry: tangent nodes smooth, arcs through their nodes, the far side of a
// loose node left alone; and the fitting rules' edge cases one by one.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "commands/node_context_fill.h"
#include "commands/node_propagation.h"
#include "editor/edit_session.h"
#include "geometry/link_moves.h"
#include "geometry/node_surgery.h"
#include "tests/geometry/item_fixture.h"
#include "tests/support/pi.h"

namespace {

struct V {
  double x, y;
};

V v(const PointF& p) { return {p.x, p.y}; }
double angle_of(V a, V b) { return std::atan2(b.y - a.y, b.x - a.x); }
double dist(V a, V b) { return std::hypot(b.x - a.x, b.y - a.y); }
double wrap(double a) {
  while (a > PI) a -= 2 * PI;
  while (a < -PI) a += 2 * PI;
  return a;
}

// The direction of travel of link r at one of its ends, from the stored geometry alone.
double travel(const LinkRecord* r, bool at_end) {
  const V p = v(at_end ? r[1].point : r[0].point);
  if (r->code > 0.0f) {
    const double radial = angle_of(v(r->centre), p);
    const bool clockwise = (r->link_flags & LINK_CLOCKWISE) != 0;
    return radial + (clockwise ? -PI / 2 : PI / 2);
  }
  return angle_of(v(r[0].point), v(r[1].point));
}

class NodePropagation : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    reset_edit_session();
  }

  // One link of a built chain: an arc (radius, sweep, turning) or a line (length), and the
  // kind of the node it starts at (ignored on the first link).
  struct LinkSpec {
    bool arc;
    double size;  // radius or length
    double sweep;
    bool clockwise;
    bool tangent;
    bool rigid;
  };

  // A chain from the origin heading along +x: after a tangent node a link continues the
  // direction of the one before; after a loose node it turns by `turns[i]`.
  DrawingItem* chain(const std::vector<LinkSpec>& links, const std::vector<double>& turns) {
    std::vector<NodeSpec> nodes;
    std::vector<V> centres;
    V p{0, 0};
    double dir = 0.0;
    nodes.push_back({0, 0});
    for (size_t i = 0; i < links.size(); ++i) {
      const LinkSpec& l = links[i];
      if (i > 0) nodes.back().node_flags = l.tangent ? NODE_TANGENT : NODE_LOOSE;
      if (i > 0 && !l.tangent) dir += turns[i % turns.size()];
      V c{0, 0};
      if (l.arc) {
        const double side = l.clockwise ? -1.0 : 1.0;
        c = {p.x - side * std::sin(dir) * l.size, p.y + side * std::cos(dir) * l.size};
        const double end = std::atan2(p.y - c.y, p.x - c.x) + side * l.sweep;
        p = {c.x + l.size * std::cos(end), c.y + l.size * std::sin(end)};
        dir += side * l.sweep;
        nodes.back().code = static_cast<float>(l.size);
      } else {
        p = {p.x + l.size * std::cos(dir), p.y + l.size * std::sin(dir)};
        nodes.back().code = l.rigid ? LINK_RIGID_LINE : LINK_FLEXIBLE_LINE;
      }
      centres.push_back(c);
      nodes.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    }
    DrawingItem* item = make_item(nodes);
    LinkRecord* r = item_nodes(item);
    for (size_t i = 0; i < links.size(); ++i) {
      if (!links[i].arc) continue;
      r[i].centre = {static_cast<float>(centres[i].x), static_cast<float>(centres[i].y)};
      r[i].link_flags = links[i].clockwise ? LINK_CLOCKWISE : 0;
      arc_angles_from_points(&r[i]);
    }
    item_bounding_boxes(item);
    return item;
  }

  DrawingItem* random_chain(std::mt19937& random, int count, bool with_rigid) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<LinkSpec> links;
    std::vector<double> turns;
    for (int i = 0; i < count; ++i) {
      const double kind = u(random);
      LinkSpec l{};
      l.arc = kind < 0.55;
      l.size = 2.0 + 6.0 * u(random);
      l.sweep = 0.3 + 1.2 * u(random);
      l.clockwise = u(random) < 0.5;
      l.tangent = u(random) < 0.7;
      l.rigid = with_rigid && kind > 0.85;
      links.push_back(l);
      turns.push_back((u(random) - 0.5) * 2.0);
    }
    return chain(links, turns);
  }

  static void focus(DrawingItem* item, int32_t index, int16_t pick) {
    fill_node_context(&g_edit.node, item, index, pick);
  }

  // Every tangent node between two lines or arcs is smooth; every arc runs through its nodes.
  static void expect_sound(DrawingItem* item, double tolerance) {
    const LinkRecord* r = item_nodes(item);
    const int32_t n = item_link_count(item);
    for (int32_t i = 0; i < n; ++i) {
      if (r[i].code > 0.0f && r[i].sweep >= 0.0f) {
        const double radius = r[i].code;
        EXPECT_NEAR(dist(v(r[i].centre), v(r[i].point)), radius, 2e-4 * std::max(1.0, radius))
            << "arc " << i << " start";
        EXPECT_NEAR(dist(v(r[i].centre), v(r[i + 1].point)), radius, 2e-4 * std::max(1.0, radius))
            << "arc " << i << " end";
      }
      if (i == 0 || (r[i].node_flags & NODE_TANGENT) == 0) continue;
      if (r[i - 1].code < LINK_RIGID_LINE || r[i].code < LINK_RIGID_LINE) continue;
      const double d = wrap(travel(&r[i], false) - travel(&r[i - 1], true));
      EXPECT_LT(std::fabs(d), tolerance) << "node " << i;
    }
  }
};

// Random chains, random moves of random nodes through the per-move refit and its background
// chains: every tangent node ends smooth, and without rigid lines no other node moves.
TEST_F(NodePropagation, RandomChainsStaySmoothAtTangentNodesAfterARandomMove) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    free_current_list();
    std::mt19937 random(seed);
    const bool rigid = seed % 3 == 0;
    DrawingItem* item = random_chain(random, 6 + static_cast<int>(seed % 5), rigid);
    const int32_t n = item_link_count(item);
    std::uniform_int_distribution<int32_t> pick_index(1, n - 1);
    const int32_t index = pick_index(random);
    std::vector<PointF> before;
    for (int32_t i = 0; i <= n; ++i) before.push_back(item_nodes(item)[i].point);
    std::uniform_real_distribution<float> shift(-0.6f, 0.6f);
    LinkRecord* moved = item_nodes(item) + index;
    moved->point = {moved->point.x + shift(random), moved->point.y + shift(random)};
    focus(item, index, PICK_START_NODE);
    refit_around_moved_node();
    finish_pending_propagation();
    expect_sound(item, 1e-4);
    if (rigid) continue;
    for (int32_t i = 0; i <= n; ++i) {
      if (i == index) continue;
      EXPECT_EQ(std::memcmp(&item_nodes(item)[i].point, &before[static_cast<size_t>(i)],
                            sizeof(PointF)),
                0)
          << "node " << i << " moved";
    }
  }
}

// The session works the chains off one step each way between events, and a new pointer move
// starts them again before they ended. However the moves are interleaved with the rounds, the
// drawing after the last move equals, byte for byte, the one where every chain ran to its end.
// (A rigid line fitted to an arc moves their common node along the arc, so chains with rigid
// lines depend on the order of the fits and are left out here.)
TEST_F(NodePropagation, BackgroundRoundsCutByNewMovesEqualChainsRunAtOnce) {
  for (unsigned seed = 100; seed < 140; ++seed) {
    SCOPED_TRACE(seed);
    free_current_list();
    std::mt19937 random(seed);
    DrawingItem* a = random_chain(random, 9, false);
    const int32_t n = item_link_count(a);
    const int32_t index = 1 + static_cast<int32_t>(seed % static_cast<unsigned>(n - 1));
    ASSERT_EQ(copy_item_with_extra_links(a, 0), 0);
    DrawingItem* b = g_lists.current.last;
    std::uniform_real_distribution<float> shift(-0.4f, 0.4f);
    std::uniform_int_distribution<int> rounds(0, 2);
    for (int move = 0; move < 4; ++move) {
      const PointF d = {shift(random), shift(random)};
      for (DrawingItem* item : {a, b}) {
        LinkRecord* node = item_nodes(item) + index;
        node->point = {node->point.x + d.x, node->point.y + d.y};
        focus(item, index, PICK_START_NODE);
        refit_around_moved_node();
        if (item == b || move == 3) {
          finish_pending_propagation();
        } else {
          for (int k = rounds(random); k > 0 && propagation_pending(); --k) propagation_round();
        }
      }
    }
    const size_t bytes = LINK_RECORD_SIZE * static_cast<size_t>(n) + LINK_NODE_PART_SIZE;
    EXPECT_EQ(std::memcmp(item_nodes(a), item_nodes(b), bytes), 0);
  }
}

// A chain of arcs joined by tangent nodes: moving the first node refits every following arc
// until a loose node; each arc keeps its far node and only its centre and radius change.
TEST_F(NodePropagation, ArcChainRefitsEachArcUpToTheLooseNode) {
  DrawingItem* item = chain({{true, 5.0, 1.0, false, false, false},
                             {true, 4.0, 0.8, true, true, false},
                             {true, 6.0, 0.7, false, true, false},
                             {true, 3.0, 0.9, true, false, false}},
                            {0.0, 0.0, 0.0, 0.8});
  LinkRecord* r = item_nodes(item);
  std::vector<PointF> nodes_before;
  for (int i = 0; i <= 4; ++i) nodes_before.push_back(r[i].point);
  const LinkRecord after_loose = r[3];
  r[0].point = {0.5f, -0.5f};
  rederive_arc(&r[0]);
  focus(item, 0, PICK_START_NODE);
  propagate_node_move();
  expect_sound(item, 1e-4);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(std::memcmp(&r[i].point, &nodes_before[static_cast<size_t>(i)], sizeof(PointF)), 0);
  EXPECT_EQ(std::memcmp(&r[3], &after_loose, sizeof(LinkRecord)), 0);
}

// A rigid line behind a tangent rigid line turns about the common node to continue it and
// keeps its length.
TEST_F(NodePropagation, RigidLineTurnsToContinueTheLineBeforeItKeepingItsLength) {
  DrawingItem* item = make_item({{0, 0, LINK_RIGID_LINE},
                                 {10, 0, LINK_RIGID_LINE, NODE_TANGENT},
                                 {15, 0}});
  LinkRecord* r = item_nodes(item);
  r[0].point = {0, -3};
  focus(item, 0, PICK_START_NODE);
  propagate_node_move();
  const double length = dist(v(r[1].point), v(r[2].point));
  EXPECT_NEAR(length, 5.0, 1e-5);
  EXPECT_NEAR(wrap(angle_of(v(r[1].point), v(r[2].point)) - angle_of(v(r[0].point), v(r[1].point))),
              0.0, 1e-6);
}

// A circle about its kept centre behind a loose node moves whole with that node.
TEST_F(NodePropagation, CentreCircleBehindALooseNodeMovesWithIt) {
  DrawingItem* item = make_item({{0, 0, LINK_FLEXIBLE_LINE}, {10, 0, 2.0f, NODE_LOOSE}, {10, 0}});
  LinkRecord* r = item_nodes(item);
  r[1].centre = {12, 0};
  r[1].sweep = SWEEP_CENTRE_CIRCLE;
  r[1].point = {11, 1};
  focus(item, 0, PICK_START_NODE);
  propagate_node_move();
  EXPECT_FLOAT_EQ(r[1].centre.x, 13.0f);
  EXPECT_FLOAT_EQ(r[1].centre.y, 1.0f);
  EXPECT_FLOAT_EQ(r[2].point.x, 11.0f);
  EXPECT_FLOAT_EQ(r[2].point.y, 1.0f);
}

// Two quadratic curves at a tangent node: the node goes onto the line between the control
// points, at its old distance from the fixed curve's control point.
TEST_F(NodePropagation, QuadraticNodeStaysOnTheLineOfTheControlPoints) {
  DrawingItem* item = make_item({{0, 0, LINK_QUADRATIC},
                                 {10, 3, LINK_QUADRATIC, NODE_TANGENT},
                                 {20, 0}});
  LinkRecord* r = item_nodes(item);
  r[0].centre = {5, 5};
  r[1].centre = {15, 5};
  focus(item, 0, PICK_START_NODE);
  enforce_tangency(&r[0], &r[1], LINK_POINT_NEXT);
  EXPECT_NEAR(r[1].point.y, 5.0, 1e-5);
  EXPECT_NEAR(dist(v(r[0].centre), v(r[1].point)), std::hypot(5.0, 2.0), 1e-5);
}

// A closed polyline: moving the first node moves the closing record; moving the end of the
// last link moves the first node.
TEST_F(NodePropagation, ClosedPolylineKeepsItsClosingRecordOnItsFirstNode) {
  DrawingItem* item = make_item({{0, 0, 0, NODE_FIRST | NODE_LOOSE}, {10, 0}, {10, 10}, {0, 0}});
  LinkRecord* r = item_nodes(item);
  r[0].point = {1, 1};
  focus(item, 0, PICK_START_NODE);
  propagate_node_move();
  EXPECT_FLOAT_EQ(r[3].point.x, 1.0f);
  r[3].point = {2, -1};
  focus(item, 2, PICK_END_NODE);
  propagate_node_move();
  EXPECT_FLOAT_EQ(r[0].point.x, 2.0f);
  EXPECT_FLOAT_EQ(r[0].point.y, -1.0f);
}

// An arc fitted the wrong way round at a node flips its direction so that the join is smooth,
// unless the node's flags are exactly 16.
TEST_F(NodePropagation, ArcFittedAgainstTheLineFlipsUnlessTheNodeKeepsIt) {
  for (const uint8_t flags : {static_cast<uint8_t>(NODE_TANGENT), static_cast<uint8_t>(NODE_KIND_OTHER)}) {
    SCOPED_TRACE(static_cast<int>(flags));
    free_current_list();
    DrawingItem* item = make_item({{0, 0, LINK_FLEXIBLE_LINE}, {10, 0, 5.0f, flags}, {15, 5}});
    LinkRecord* r = item_nodes(item);
    r[1].centre = {10, 5};
    r[1].link_flags = LINK_CLOCKWISE;  // the wrong way: would leave the line turning back
    arc_angles_from_points(&r[1]);
    focus(item, 1, PICK_START_NODE);
    enforce_tangency(&r[0], &r[1], LINK_POINT_NEXT);
    const double d = std::fabs(wrap(travel(&r[1], false) - travel(&r[0], true)));
    if (flags == NODE_TANGENT) EXPECT_LT(d, 1e-5);
    else EXPECT_NEAR(d, PI, 1e-5);
  }
}

// Extruding a node whose moved link runs parallel to the next one cannot meet it: refused,
// nothing changes. A link slid between two neighbours that it meets takes them along.
TEST_F(NodePropagation, ExtrudingAlongAParallelNeighbourIsRefusedUnchanged) {
  DrawingItem* item = make_item({{0, 0}, {0, 10}, {10, 10}, {20, 10}});
  const std::vector<uint8_t> before = item->extra;
  EXPECT_EQ(extrude_node(item, &item_nodes(item)[1], 3, PointF{3, 12}), -1);
  EXPECT_EQ(item->extra, before);
  DrawingItem* square = make_item({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  LinkRecord* r = item_nodes(square);
  EXPECT_EQ(slide_link_between_neighbours(square, &r[1], 3, 0, PointF{0, 14}), 0);
  EXPECT_FLOAT_EQ(r[1].point.y, 14.0f);
  EXPECT_FLOAT_EQ(r[2].point.x, 10.0f);
  EXPECT_FLOAT_EQ(r[2].point.y, 14.0f);
  EXPECT_FLOAT_EQ(r[3].point.y, 0.0f);
}

// A line's end put where a line from its other end touches an arc, on the side the arc runs.
TEST_F(NodePropagation, TangentLineEndTakesTheTouchingPointWhereTheArcRunsAlong) {
  DrawingItem* item = make_item({{0, 0, LINK_RIGID_LINE}, {8, 1, 3.0f, NODE_TANGENT}, {13, 5}});
  LinkRecord* r = item_nodes(item);
  r[1].centre = {10, 3};
  arc_angles_from_points(&r[1]);
  ASSERT_EQ(tangent_line_end_at_arc(&r[0], &r[1], LINK_POINT_NEXT), 0);
  const double d = wrap(travel(&r[1], false) - angle_of(v(r[0].point), v(r[1].point)));
  EXPECT_LT(std::fabs(d), 1e-5);
  EXPECT_NEAR(dist(v(r[1].point), v(r[1].centre)), 3.0, 1e-5);
  // From inside the circle there is no touching point.
  r[0].point = {10, 3.5f};
  EXPECT_NE(tangent_line_end_at_arc(&r[0], &r[1], LINK_POINT_NEXT), 0);
}

}  // namespace
