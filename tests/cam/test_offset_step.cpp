// One offset step: raw offsets, their crossings, the traced loops and the regions they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "cam/next_contour.h"
#include "cam/offset_loops.h"
#include "cam/raw_offset.h"
#include "cam/region_index.h"
#include "tests/cam/engine_fixture.h"

namespace {

using namespace engine_test;

class OffsetStep : public EngineTest {
 protected:
  // One NextContour step of the region; the loops land in the engine's ring arrays.
  int32_t step(const Region& r, double factor, double width, int32_t check = 0) {
    ToolpathEngineState& g = g_toolpath_engine;
    NextContourOutput out{&g.ring_links, &g.ring_nodes, &regions};
    const int32_t result = NextContour(r.view, factor, width, check, 0, 2, ContourSettings{}, &out);
    region_count = out.region_count;
    used_factor = out.used_factor;
    return result;
  }
  double region_area(const OffsetRegion& r) const {
    const ToolpathEngineState& g = g_toolpath_engine;
    double a = loop_area(g.ring_links.data(), g.ring_nodes.data(), r.start, r.end);
    for (size_t i = 0; i < r.island_start.size(); ++i) {
      a += loop_area(g.ring_links.data(), g.ring_nodes.data(), r.island_start[i], r.island_end[i]);
    }
    return a;
  }
  std::vector<OffsetRegion> regions;
  int32_t region_count = 0;
  double used_factor = 0.0;
};

// The boundary with a round island about (10, 10) and a square one from (18, 6) to (24, 14).
Shape with_two_islands(const std::vector<Corner>& boundary) {
  Shape s;
  s.add_closed(boundary);
  s.add_closed(circle(10, 10, 3, true));
  s.add_closed({line_corner(18, 6), line_corner(18, 14), line_corner(24, 14), line_corner(24, 6)});
  s.set_bounds();
  return s;
}

// Whether a link of the region lies within a limit of a point is answered as the smallest
// measured distance answers it, the links left out included, at the limit too.
TEST_F(OffsetStep, RegionWithinALimitAgreesWithTheNearestDistance) {
  const Shape s = with_two_islands({line_corner(0, 0), line_corner(30, 0),
                                    arc_corner(30, 20, 30, 10, CONTOUR_COUNTER_CLOCKWISE),
                                    line_corner(0, 20)});
  const Region r(s, 0, {1, 2});
  RegionIndex index;
  build_region_index(r.view, &index);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> coordinate(-2.0, 42.0);
  const int32_t links = static_cast<int32_t>(s.links.size());
  for (int i = 0; i < 500; ++i) {
    const double x = coordinate(rng), y = coordinate(rng) * 0.55;
    const int32_t skip_a = static_cast<int32_t>(rng() % links), skip_b = (skip_a + 1) % links;
    for (const double band : {0.5, 2.0, 50.0}) {
      const double m = index_distance(&index, x, y, band, skip_a, skip_b);
      for (const double limit : {m, std::nextafter(m, 0.0), std::nextafter(m, 1e300),
                                 m * (1.0 - 1e-10), 1.0}) {
        EXPECT_EQ(index_within(&index, x, y, band, limit, skip_a, skip_b), !(m > limit))
            << x << ", " << y << " band " << band << " limit " << limit;
        // The same walk also tells a wider limit, up to the band.
        const double wider = std::max(limit, std::min(limit * 1.5, band));
        bool near = false;
        EXPECT_EQ(index_within_or_near(&index, x, y, band, limit, wider, skip_a, skip_b, &near),
                  !(m > limit))
            << x << ", " << y << " band " << band << " limit " << limit;
        if (!(m > limit)) continue;  // the walk stops at the first link within the limit
        EXPECT_EQ(near, !(m > wider)) << x << ", " << y << " band " << band << " near " << wider;
      }
    }
  }
}

// Whether a point lies in the material (inside the boundary, outside every island) is
// answered as the figure's own geometry answers it, on rays to either side and through links
// that span many cells: a half-disc end, a pointed end of two slanted lines, a round and a
// square island.
TEST_F(OffsetStep, RegionMaterialAgreesWithTheFigure) {
  const Shape s = with_two_islands({line_corner(0, 0),
                                    arc_corner(30, 0, 30, 10, CONTOUR_COUNTER_CLOCKWISE),
                                    line_corner(30, 20), line_corner(0, 20), line_corner(-10, 10)});
  const Region r(s, 0, {1, 2});
  RegionIndex index;
  build_region_index(r.view, &index);
  const auto in_material = [](double x, double y) {
    const bool in_boundary = x < 0.0    ? std::fabs(y - 10.0) < 10.0 + x
                             : x <= 30.0 ? y > 0.0 && y < 20.0
                                         : std::hypot(x - 30.0, y - 10.0) < 10.0;
    const bool in_round = std::hypot(x - 10.0, y - 10.0) < 3.0;
    const bool in_square = x > 18.0 && x < 24.0 && y > 6.0 && y < 14.0;
    return in_boundary && !in_round && !in_square;
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> across(-12.0, 42.0), up(-2.0, 22.0);
  for (int i = 0; i < 2000; ++i) {
    const double x = across(rng), y = up(rng);
    if (index_within(&index, x, y, 1e-3, 1e-3, -1, -1)) continue;  // on a link: not asked
    EXPECT_EQ(index_in_material(&index, x, y, 1e-9), in_material(x, y)) << x << ", " << y;
  }
}

// The raw offset's arrays take their room once, for just the links and nodes it makes, on
// shapes whose links vanish, run straight on, turn back or leave gaps for joining arcs.
TEST_F(OffsetStep, RawOffsetTakesJustTheRoomItFills) {
  Shape islands = with_two_islands({line_corner(0, 0), line_corner(30, 0),
                                    arc_corner(30, 20, 30, 10, CONTOUR_COUNTER_CLOCKWISE),
                                    line_corner(0, 20)});
  Shape stadium;  // two lines and two half circles of radius 1, meeting tangent
  stadium.add_closed({line_corner(0, 0), arc_corner(4, 0, 4, 1, CONTOUR_COUNTER_CLOCKWISE),
                      line_corner(4, 2), arc_corner(0, 2, 0, 1, CONTOUR_COUNTER_CLOCKWISE)});
  stadium.set_bounds();
  Shape straight_on;  // a link of no length, and two that run straight on
  straight_on.add_closed(polygon({{0, 0}, {2, 0}, {4, 0}, {4, 0}, {4, 3}, {0, 3}}));
  straight_on.set_bounds();
  Shape spike;  // turns straight back at its tip
  spike.add_closed(polygon({{0, 0}, {6, 0}, {6, 1}, {9, 1}, {6, 1}, {6, 3}, {0, 3}}));
  spike.set_bounds();
  const struct {
    const char* name;
    const Shape* shape;
    std::vector<int32_t> islands;
    double d;
  } cases[] = {
      {"islands inward", &islands, {1, 2}, 0.5},   {"islands outward", &islands, {1, 2}, -0.5},
      {"islands far in", &islands, {1, 2}, 4.0},   {"stadium inward", &stadium, {}, 0.5},
      {"stadium past its arcs", &stadium, {}, 1.5}, {"stadium outward", &stadium, {}, -0.5},
      {"straight on inward", &straight_on, {}, 0.5}, {"straight on outward", &straight_on, {}, -0.5},
      {"spike inward", &spike, {}, 0.25},          {"spike outward", &spike, {}, -0.25},
  };
  for (const auto& c : cases) {
    RawOffset raw;
    const int32_t n = offset_raw_segments(Region(*c.shape, 0, c.islands).view, c.d, &raw);
    ASSERT_GT(n, 0) << c.name;
    EXPECT_EQ(raw.links.capacity(), raw.links.size()) << c.name;
    EXPECT_EQ(raw.source.capacity(), raw.source.size()) << c.name;
    EXPECT_EQ(raw.nodes.capacity(), raw.nodes.size()) << c.name;
  }
}

TEST_F(OffsetStep, SquareOffsetInwardMovesEveryLineWithoutJoiningArcs) {
  Shape s;
  s.add_closed(rectangle(0, 0, 4, 4));
  s.set_bounds();
  RawOffset raw;
  ASSERT_EQ(offset_raw_segments(Region(s, 0, {}).view, 1.0, &raw), 4);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(raw.links[k].kind, SEGMENT_LINE);
    EXPECT_EQ(raw.source[k], k);
    EXPECT_EQ(joint_kind(s.links.data(), s.nodes.data(), k, (k + 1) % 4), JOINT_CROSSING);
  }
  // The bottom wall, moved to its left (into the square), overlaps its neighbours by 1.
  const ContourNode& a = raw.nodes[raw.links[0].start_node];
  const ContourNode& b = raw.nodes[raw.links[0].end_node];
  EXPECT_DOUBLE_EQ(a.x, 0.0);
  EXPECT_DOUBLE_EQ(a.y, 1.0);
  EXPECT_DOUBLE_EQ(b.x, 4.0);
  EXPECT_DOUBLE_EQ(b.y, 1.0);
}

TEST_F(OffsetStep, SquareOffsetOutwardGetsQuarterArcsAboutItsCorners) {
  Shape s;
  s.add_closed(rectangle(0, 0, 4, 4));
  s.set_bounds();
  RawOffset raw;
  ASSERT_EQ(offset_raw_segments(Region(s, 0, {}).view, -1.0, &raw), 8);
  int arcs = 0;
  for (size_t k = 0; k < raw.links.size(); ++k) {
    const ContourLink& l = raw.links[k];
    if (l.kind != SEGMENT_ARC) continue;
    ++arcs;
    EXPECT_EQ(raw.source[k], -1);
    EXPECT_NEAR(l.radius, 1.0, 1e-12);
    EXPECT_EQ(l.direction, CONTOUR_COUNTER_CLOCKWISE);
    const ContourNode& c = raw.nodes[l.centre_node];
    EXPECT_NEAR(std::fmod(c.x + 1e-9, 4.0), 0.0, 1e-8);
    EXPECT_NEAR(std::fmod(c.y + 1e-9, 4.0), 0.0, 1e-8);
    EXPECT_NEAR(std::fabs(arc_sweep_signed(l, raw.nodes.data())), std::numbers::pi / 2, 1e-12);
  }
  EXPECT_EQ(arcs, 4);
}

TEST_F(OffsetStep, CircleSmallerThanTheOffsetVanishes) {
  Shape s;
  s.add_closed(circle(0, 0, 0.5));
  s.set_bounds();
  RawOffset raw;
  EXPECT_EQ(offset_raw_segments(Region(s, 0, {}).view, 1.0, &raw), 0);
}

TEST_F(OffsetStep, LinksRunningStraightOnShareTheirOffsetNode) {
  Shape s;
  s.add_closed(polygon({{0, 0}, {2, 0}, {4, 0}, {4, 3}, {0, 3}}));
  s.set_bounds();
  EXPECT_EQ(joint_kind(s.links.data(), s.nodes.data(), 0, 1), JOINT_STRAIGHT);
  RawOffset raw;
  offset_raw_segments(Region(s, 0, {}).view, 0.5, &raw);
  EXPECT_EQ(raw.links[0].end_node, raw.links[1].start_node);
}

TEST_F(OffsetStep, SquareOfSideFourByOneLeavesTheSquareOfSideTwo) {
  Shape s;
  s.add_closed(rectangle(0, 0, 4, 4));
  s.set_bounds();
  ASSERT_EQ(step(Region(s, 0, {}), 0.5, 2.0), ENGINE_DONE);
  ASSERT_EQ(region_count, 1);
  EXPECT_TRUE(regions[0].island_start.empty());
  EXPECT_NEAR(region_area(regions[0]), 4.0, 1e-9);
  const ToolpathEngineState& g = g_toolpath_engine;
  for (int32_t k = regions[0].start; k <= regions[0].end; ++k) {
    const ContourNode& p = g.ring_nodes[g.ring_links[k].start_node];
    EXPECT_NEAR(shape_distance(s, p.x, p.y), 1.0, 1e-9);
  }
  EXPECT_DOUBLE_EQ(used_factor, 0.5);
}

TEST_F(OffsetStep, SquareOfSideFourByTwoAndAHalfVanishes) {
  Shape s;
  s.add_closed(rectangle(0, 0, 4, 4));
  s.set_bounds();
  ASSERT_EQ(step(Region(s, 0, {}), 1.25, 2.0), ENGINE_DONE);
  EXPECT_EQ(region_count, 0);
  EXPECT_TRUE(g_toolpath_engine.ring_links.empty());
}

TEST_F(OffsetStep, SquareOfSideFourOffsetOutwardByOneHasRoundCorners) {
  Shape s;
  s.add_closed(rectangle(0, 0, 4, 4));
  s.set_bounds();
  ASSERT_EQ(step(Region(s, 0, {}), -0.5, 2.0), ENGINE_DONE);
  ASSERT_EQ(region_count, 1);
  EXPECT_NEAR(region_area(regions[0]), 16.0 + 16.0 + std::numbers::pi, 1e-9);
}

TEST_F(OffsetStep, IslandGrowsAsItsOwnLoopUntilItMeetsTheWall) {
  Shape s;
  s.add_closed(rectangle(0, 0, 10, 6));
  s.add_closed(circle(5, 3, 1, true));
  s.set_bounds();
  const Region r(s, 0, {1});
  // Gaps of 2 above and below the island: an offset of 0.5 keeps the two loops apart.
  ASSERT_EQ(step(r, 0.5, 1.0), ENGINE_DONE);
  ASSERT_EQ(region_count, 1);
  ASSERT_EQ(regions[0].island_start.size(), 1u);
  const double expected = (9.0 * 5.0) - std::numbers::pi * 1.5 * 1.5;
  EXPECT_NEAR(region_area(regions[0]), expected, 1e-9);
  // Wider than half the gap: the loops merge and run around the island on either side.
  regions.clear();
  g_toolpath_engine.ring_links.clear();
  g_toolpath_engine.ring_nodes.clear();
  ASSERT_EQ(step(r, 1.5, 1.0), ENGINE_DONE);
  ASSERT_EQ(region_count, 2);
  for (const OffsetRegion& reg : regions) {
    EXPECT_TRUE(reg.island_start.empty());
    EXPECT_GT(region_area(reg), 0.0);
  }
}

TEST_F(OffsetStep, DumbbellSplitsIntoTwoRegionsEachWithItsOwnIsland) {
  Shape s;
  // Two 6 x 6 rooms joined by a corridor 1 wide; a small square island in each room.
  s.add_closed(polygon({{0, 0}, {6, 0}, {6, 2.5}, {10, 2.5}, {10, 0}, {16, 0},
                        {16, 6}, {10, 6}, {10, 3.5}, {6, 3.5}, {6, 6}, {0, 6}}));
  s.add_closed(polygon({{2.5, 2.5}, {2.5, 3.5}, {3.5, 3.5}, {3.5, 2.5}}));
  s.add_closed(polygon({{12.5, 2.5}, {12.5, 3.5}, {13.5, 3.5}, {13.5, 2.5}}));
  s.set_bounds();
  ASSERT_EQ(step(Region(s, 0, {1, 2}), 0.6, 1.0), ENGINE_DONE);
  ASSERT_EQ(region_count, 2);
  const ToolpathEngineState& g = g_toolpath_engine;
  for (const OffsetRegion& reg : regions) {
    ASSERT_EQ(reg.island_start.size(), 1u);
    // The island lies in the same room as its boundary.
    const ContourNode& b = g.ring_nodes[g.ring_links[reg.start].start_node];
    const ContourNode& i = g.ring_nodes[g.ring_links[reg.island_start[0]].start_node];
    EXPECT_EQ(b.x < 8.0, i.x < 8.0);
  }
}

TEST_F(OffsetStep, WideStepsAreLoweredUntilNoMaterialIsLeftBetweenRings) {
  Shape s;
  s.add_closed(rectangle(0, 0, 20, 20));
  s.set_bounds();
  ASSERT_EQ(step(Region(s, 0, {}), 0.5, 1.0), ENGINE_DONE);
  // The first ring, kept apart from the arrays the next steps append to.
  const std::vector<ContourLink> links = g_toolpath_engine.ring_links;
  const std::vector<ContourNode> nodes = g_toolpath_engine.ring_nodes;
  Region ring(s, 0, {});
  ring.view.links = links.data();
  ring.view.nodes = nodes.data();
  ring.view.start = regions[0].start;
  ring.view.end = regions[0].end;
  // A step of 0.9 widths leaves material in the corners, where the two rings' tools are
  // hypot(0.4, 0.4) apart; 0.8 is the first step of 0.05 less that reaches within 0.46.
  ASSERT_EQ(step(ring, 0.9, 1.0, 1), ENGINE_DONE);
  EXPECT_NEAR(used_factor, 0.8, 1e-12);
  ASSERT_EQ(region_count, 1);
  EXPECT_NEAR(region_area(regions[0]), (19.0 - 1.6) * (19.0 - 1.6), 1e-9);
  // The same step unchecked, and a half-width step checked, are taken as given.
  ASSERT_EQ(step(ring, 0.9, 1.0, 0), ENGINE_DONE);
  EXPECT_DOUBLE_EQ(used_factor, 0.9);
  ASSERT_EQ(step(ring, 0.5, 1.0, 1), ENGINE_DONE);
  EXPECT_DOUBLE_EQ(used_factor, 0.5);
}

TEST_F(OffsetStep, EscapeGivesUpTheStepAndSetsTheAbortFlag) {
  Shape s;
  s.add_closed(rectangle(0, 0, 4, 4));
  s.set_bounds();
  g_cam_host_log.escape_after_polls = 0;
  EXPECT_EQ(step(Region(s, 0, {}), 0.5, 1.0), ENGINE_NOTHING);
  EXPECT_TRUE(g_toolpath_engine.abort);
}

// ---- crossings and tracing on hand-made raw offsets ----

struct RawBuilder {
  RawOffset raw;
  int32_t node(double x, double y) {
    raw.nodes.push_back({x, y});
    return static_cast<int32_t>(raw.nodes.size()) - 1;
  }
  int32_t line(int32_t a, int32_t b) {
    ContourLink l;
    l.start_node = a;
    l.end_node = b;
    raw.links.push_back(l);
    raw.source.push_back(-1);
    segment_bounding_circle(&raw.links.back(), raw.nodes.data());
    return static_cast<int32_t>(raw.links.size()) - 1;
  }
  int32_t arc(int32_t a, int32_t b, double cx, double cy, int32_t direction) {
    ContourLink l;
    l.kind = SEGMENT_ARC;
    l.start_node = a;
    l.end_node = b;
    l.centre_node = node(cx, cy);
    l.radius = std::hypot(raw.nodes[a].x - cx, raw.nodes[a].y - cy);
    l.direction = direction;
    raw.links.push_back(l);
    raw.source.push_back(-1);
    segment_bounding_circle(&raw.links.back(), raw.nodes.data());
    return static_cast<int32_t>(raw.links.size()) - 1;
  }
};

// A region far away, so that no crossing is near it.
Region far_region(Shape* s) {
  s->add_closed(rectangle(-100, -100, 100, 100));
  s->set_bounds();
  return Region(*s, 0, {});
}

TEST_F(OffsetStep, CrossingsThatDoNotCloseIntoLoopsAskForARetry) {
  RawBuilder b;
  // One long line crossed by two short ones: the second crossing leads nowhere.
  b.line(b.node(0, 0), b.node(10, 0));
  b.line(b.node(1, -1), b.node(1, 1));
  b.line(b.node(2, -1), b.node(2, 1));
  ScratchVector<OffsetCrossing> crossings;
  Shape s;
  const Region r = far_region(&s);
  ASSERT_EQ(intersect_raw_segments(r.view, b.raw, 0, 2, -0.1, CROSSINGS_FOR_LOOPS, &crossings), 2);
  TracedLoops loops;
  g_toolpath_engine.unclosed_known = false;
  EXPECT_EQ(trace_offset_loops(b.raw, &crossings, &loops), ENGINE_RETRY);
  // The place is kept for the warning of an outline given up: one of the two crossings.
  ASSERT_TRUE(g_toolpath_engine.unclosed_known);
  EXPECT_EQ(g_toolpath_engine.unclosed_y, 0.0);
  EXPECT_TRUE(g_toolpath_engine.unclosed_x == 1.0 || g_toolpath_engine.unclosed_x == 2.0)
      << g_toolpath_engine.unclosed_x;
}

TEST_F(OffsetStep, ArcsMeetingEndToStartWithoutASharedNodeTouch) {
  RawBuilder b;
  const int32_t a0 = b.node(1, 0), a1 = b.node(0, 1);
  const int32_t b0 = b.node(0, 1.0000004), b1 = b.node(-1, 0);
  b.arc(a0, a1, 0, 0, CONTOUR_COUNTER_CLOCKWISE);
  b.arc(b0, b1, 0, 0, CONTOUR_COUNTER_CLOCKWISE);
  ScratchVector<OffsetCrossing> crossings;
  Shape s;
  const Region r = far_region(&s);
  ASSERT_EQ(intersect_raw_segments(r.view, b.raw, 0, 1, -0.1, CROSSINGS_FOR_LOOPS, &crossings), 1);
  EXPECT_EQ(crossings[0].first_param, 1.0);
  EXPECT_EQ(crossings[0].second_param, 0.0);
}

TEST_F(OffsetStep, DuplicateAtASharedNodeMergesIntoTheEndToEndTouch) {
  ScratchVector<OffsetCrossing> crossings(2);
  crossings[0] = {3, 7, 0.9999999, 0.0000001, 1.0, 2.0};  // computed, at the shared node
  crossings[1] = {3, 7, 1.0, 0.0, 1.0, 2.0};              // the touch of the shared node
  merge_duplicate_crossings(&crossings);
  ASSERT_EQ(crossings.size(), 1u);
  EXPECT_EQ(crossings[0].first_param, 1.0);
  // Apart on the links and in the plane: both stay.
  crossings = {{3, 7, 0.2, 0.3, 1.0, 2.0}, {3, 7, 0.6, 0.7, 3.0, 2.0}};
  merge_duplicate_crossings(&crossings);
  EXPECT_EQ(crossings.size(), 2u);
}

}  // namespace
