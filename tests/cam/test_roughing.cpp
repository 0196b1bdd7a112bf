// Roughing coverage: the area the first roughing rings sweep, the finishing rings it makes
// unnecessary, and the corner check that marks finishing segments already cut.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "cam/next_contour.h"
#include "cam/rings.h"
#include "cam/roughing.h"
#include "tests/cam/engine_fixture.h"

namespace {

using namespace engine_test;

class Roughing : public EngineTest {
 protected:
  // The ring-1 roughing ring of the shape at allowance + half the roughing width, recorded
  // in the ring lists, and its coverage outlines.
  void rough_ring_one(const Shape& s, const ContourSettings& settings) {
    ToolpathEngineState& g = g_toolpath_engine;
    std::vector<OffsetRegion> regions;
    NextContourOutput out{&g.ring_links, &g.ring_nodes, &regions};
    const double factor = settings.finish_allowance / settings.rough_width + 0.5;
    ASSERT_EQ(NextContour(Region(s, 0, {}).view, factor, settings.rough_width, 0, 0, 1, settings,
                          &out),
              ENGINE_DONE);
    ASSERT_EQ(out.region_count, 1);
    g.boundary_rings.push_back({regions[0].start, regions[0].end, 1, 0.0});
    ASSERT_EQ(build_roughing_outlines(settings), 1);
  }
  // A loop of lines through the points, in arrays of its own.
  struct Loop {
    std::vector<ContourLink> links;
    std::vector<ContourNode> nodes;
  };
  static Loop square_loop(double x, double y, double size) {
    Shape s;
    s.add_closed(rectangle(x, y, x + size, y + size));
    s.set_bounds();
    return {s.links, s.nodes};
  }
  // Appends a finishing part to the ring path: an entry at the first point, then lines.
  static void add_finishing_part(const std::vector<ContourNode>& points) {
    RingPathRecord end_roughing;
    end_roughing.code = RING_END_ROUGHING;
    append_ring_path_record(end_roughing);
    for (size_t k = 0; k < points.size(); ++k) {
      RingPathRecord r;
      r.code = k == 0 ? RING_ENTRY : RING_LINE;
      r.x = points[k].x;
      r.y = points[k].y;
      append_ring_path_record(r);
    }
    RingPathRecord end;
    end.code = RING_END;
    append_ring_path_record(end);
  }
  static int flagged() {
    int n = 0;
    for (int32_t i = 0; i < g_toolpath_engine.ring_path_count; ++i) {
      n += g_toolpath_engine.ring_path[i].flag;
    }
    return n;
  }
};

// Settings of a pocket with a roughing tool of width 4 and a finishing tool of width 0.5.
ContourSettings wide_rougher() {
  ContourSettings s = two_tool_settings(RINGS_WHOLE_AREA, 4.0, 0.4, 0.5, 8, 0.1);
  s.finish_stepover = 0.4;
  s.finish_first_stepover = 0.4;
  return s;
}

TEST_F(Roughing, UncutCornerDepthIsWhereTheRoughingToolStopsInASixtyDegreeCorner) {
  const ContourSettings settings = wide_rougher();
  // A 60-degree corner at the origin, its bisector along +x.
  const double half = std::numbers::pi / 6.0;
  Shape s;
  s.add_closed(polygon({{0, 0}, {40 * std::cos(half), -40 * std::sin(half)},
                        {40 * std::cos(half), 40 * std::sin(half)}}));
  s.set_bounds();
  rough_ring_one(s, settings);
  // Walk the bisector out of the corner to the first point the roughing tool reached.
  const CoverageOutlines& cov = g_toolpath_engine.coverage;
  double reached = -1.0;
  for (double along = 0.0; along < 10.0 && reached < 0.0; along += 0.0001) {
    for (int32_t k = 0; k < cov.outline_count; ++k) {
      if (point_side_of_contour(cov.links.data(), cov.nodes.data(), along, 0.0, cov.first[k],
                                cov.last[k], CONTOUR_COUNTER_CLOCKWISE, 0) >= 0) {
        reached = along;
        break;
      }
    }
  }
  ASSERT_GT(reached, 0.0);
  // Its distance from either wall is the allowance plus a length (half the roughing tool),
  // not plus the stepover fraction.
  EXPECT_NEAR(reached * std::sin(half), corner_uncut_depth(settings, 60.0), 1e-3);
  EXPECT_NEAR(corner_uncut_depth(settings, 60.0), 0.1 + 0.5 * 2.0, 1e-12);
}

TEST_F(Roughing, FinishingLoopsReachingLessThanTheCornerDepthAreNeverCovered) {
  const ContourSettings settings = wide_rougher();
  Shape s;
  s.add_closed(rectangle(0, 0, 40, 20));
  s.set_bounds();
  rough_ring_one(s, settings);
  // A small loop in the band the roughing ring cleared along the bottom wall.
  const Loop loop = square_loop(20.0, 0.9, 0.2);
  struct Case {
    int32_t ring;
    int32_t covered;
  };
  // Ring 2 reaches 0.7 from the wall, ring 4 0.9, ring 6 1.3: only rings reaching past the
  // corner depth 1.1 may be covered.
  const Case cases[] = {{1, 0}, {2, 0}, {4, 0}, {6, 1}, {7, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(loop_covered_by_roughing(loop.links.data(), loop.nodes.data(), 0, 3, c.ring,
                                       COVERAGE_CORNER_ANGLE, settings),
              c.covered)
        << "ring " << c.ring;
  }
  // A loop reaching beyond the roughed band is never covered.
  const Loop far = square_loop(20.0, 4.5, 0.2);
  EXPECT_EQ(loop_covered_by_roughing(far.links.data(), far.nodes.data(), 0, 3, 7,
                                     COVERAGE_CORNER_ANGLE, settings),
            0);
}

TEST_F(Roughing, FinishingRingsStopOnceARingLiesInTheRoughedArea) {
  Shape s;
  s.add_closed(rectangle(0, 0, 10, 6));
  s.set_bounds();
  std::vector<int32_t> none;
  const int32_t n = prepare_working_outline(s.links.data(), s.nodes.data(), 0, 3, none.data(),
                                            none.data(), 0);
  ContourSettings settings = two_tool_settings(RINGS_WHOLE_AREA, 1.0, 0.4, 0.25, 3, 0.02);
  ASSERT_EQ(normalise_ring_settings(&settings), 1);
  ASSERT_GE(settings.finish_rings, 3);
  ASSERT_EQ(pocket_rings(0, n - 1, none.data(), none.data(), 0, settings), ENGINE_DONE);
  // Finishing ring 2 still reaches into the corners the round roughing tool left; ring 3
  // lies wholly in the area it cleared: the step drops it and makes no further ring.
  EXPECT_EQ(g_toolpath_engine.boundary_rings.size(), 2u);
}

TEST_F(Roughing, CornerCheckMarksFinishingSegmentsInsideTheRoughedArea) {
  ContourSettings settings = two_tool_settings(RINGS_WHOLE_AREA, 1.0, 0.4, 0.25, 3, 0.02);
  Shape s;
  s.add_closed(rectangle(0, 0, 20, 10));
  s.set_bounds();
  rough_ring_one(s, settings);
  // Finishing segments 0.35 from the walls: along the bottom wall, well away from the
  // corners, then one running into the corner the round tool could not reach.
  add_finishing_part({{5, 0.35}, {15, 0.35}, {19.65, 0.35}, {19.65, 0.0}});
  ASSERT_EQ(corner_check(settings), 1);
  const std::vector<RingPathRecord>& path = g_toolpath_engine.ring_path;
  EXPECT_EQ(path[2].flag, 1);  // (5, 0.35) to (15, 0.35)
  EXPECT_EQ(path[3].flag, 1);  // on to (19.65, 0.35): its end cap still in the cut band
  EXPECT_EQ(path[4].flag, 0);  // down into the corner's uncut band
  EXPECT_EQ(flagged(), 2);
}

TEST_F(Roughing, CornerCheckMarksNothingWhenItCannotHelp) {
  struct Case {
    const char* name;
    int32_t finish_rings;
    double allowance;
  };
  const Case cases[] = {{"one finishing ring", 1, 0.02},
                        {"allowance beyond half the roughing tool", 3, 0.6},
                        {"two rings, allowance beyond the first step", 2, 0.11}};
  for (const Case& c : cases) {
    reset_toolpath_engine();
    ContourSettings settings = two_tool_settings(RINGS_WHOLE_AREA, 1.0, 0.4, 0.25, 3, 0.02);
    Shape s;
    s.add_closed(rectangle(0, 0, 20, 10));
    s.set_bounds();
    rough_ring_one(s, settings);
    add_finishing_part({{5, 0.35}, {15, 0.35}});
    settings.finish_rings = c.finish_rings;
    settings.finish_allowance = c.allowance;
    ASSERT_EQ(corner_check(settings), 1) << c.name;
    EXPECT_EQ(flagged(), 0) << c.name;
  }
}

// Whether every link of the loop, swept by the tool of radius `radius`, lies inside one of the
// coverage outlines by the containment test itself, each outline asked in turn.
int32_t covered_by_full_test(const std::vector<ContourLink>& loop_links,
                             const std::vector<ContourNode>& loop_nodes, double radius) {
  const CoverageOutlines& cov = g_toolpath_engine.coverage;
  std::vector<ContourLink> links(cov.links.begin(), cov.links.begin() + cov.link_count);
  std::vector<ContourNode> nodes(cov.nodes.begin(), cov.nodes.begin() + cov.node_count);
  links.resize(links.size() + SWEPT_OUTLINE_MAX_LINKS);
  nodes.resize(nodes.size() + SWEPT_OUTLINE_MAX_NODES);
  for (const ContourLink& link : loop_links) {
    int32_t added_links = 0, added_nodes = 0;
    segment_swept_outline(link, loop_nodes.data(), links.data(), cov.link_count, nodes.data(),
                          cov.node_count, &added_links, &added_nodes, radius);
    bool inside = false;
    for (int32_t k = 0; k < cov.outline_count && !inside; ++k)
      inside = contour_inside(links.data(), nodes.data(), cov.link_count,
                              cov.link_count + added_links - 1, cov.first[k], cov.last[k],
                              CONTOUR_COUNTER_CLOCKWISE) == 1;
    if (!inside) return 0;
  }
  return 1;
}

// A closed loop of the kind `kind` at (x, y), about d across: a square, a circle, a triangle
// turned by `turn` radians, or a circle's segment (a chord and the arc over it).
std::vector<Corner> random_loop(int kind, double x, double y, double d, double turn) {
  switch (kind) {
    case 0: return rectangle(x, y, x + d, y + d);
    case 1: return circle(x, y, d * 0.5);
    case 2: {
      std::vector<ContourNode> points;
      for (int k = 0; k < 3; ++k) {
        const double a = turn + k * 2.0 * std::numbers::pi / 3.0;
        points.push_back({x + d * 0.5 * std::cos(a), y + d * 0.5 * std::sin(a)});
      }
      return polygon(points);
    }
    default: {
      // The centre lies below the chord from (x, y) to (x + d, y): the arc over it runs
      // clockwise, a sweep of less than half a turn.
      const double below = d * (0.1 + turn / (4.0 * std::numbers::pi));
      return {arc_corner(x, y, x + d * 0.5, y - below, CONTOUR_CLOCKWISE), line_corner(x + d, y)};
    }
  }
}

// A point of the first roughing ring at fraction t of its link k.
ContourNode ring_point(int32_t k, double t) {
  const ToolpathEngineState& g = g_toolpath_engine;
  const ContourLink& l = g.ring_links[k];
  const ContourNode& s = g.ring_nodes[l.start_node];
  const ContourNode& e = g.ring_nodes[l.end_node];
  if (l.kind != SEGMENT_ARC) return {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)};
  const ContourNode& c = g.ring_nodes[l.centre_node];
  const double two_pi = 2.0 * std::numbers::pi;
  const double from = std::atan2(s.y - c.y, s.x - c.x), to = std::atan2(e.y - c.y, e.x - c.x);
  const bool ccw = l.direction == CONTOUR_COUNTER_CLOCKWISE;
  const double sweep = std::fmod((ccw ? to - from : from - to) + 2.0 * two_pi, two_pi);
  const double a = from + (ccw ? t : -t) * sweep;
  return {c.x + l.radius * std::cos(a), c.y + l.radius * std::sin(a)};
}

// The coverage search answers as the containment test does, though it settles most outlines
// without it (a point well beyond the sweep's reach, a tested outline well within it): loops of
// lines and of arcs at seeded random places about the first roughing ring (within the sweep's
// reach and a little beyond, inside the pocket and out) of pockets whose ring has lines, arcs
// wider than the roughing tool and arcs it fills, near the origin and 3 m out.
TEST_F(Roughing, TheCoverageSearchAnswersAsTheContainmentTestDoes) {
  const ContourSettings settings = wide_rougher();
  const double radius = settings.finish_width * 0.5;
  const double reach = settings.rough_width * 0.5;
  struct Pocket {
    const char* name;
    std::vector<Corner> outline;
  };
  const int32_t ccw = CONTOUR_COUNTER_CLOCKWISE;
  const Pocket pockets[] = {
      {"rectangle", rectangle(0, 0, 40, 20)},
      {"circle", circle(20, 10, 9)},
      {"L shape", polygon({{0, 0}, {40, 0}, {40, 10}, {15, 10}, {15, 20}, {0, 20}})},
      {"slot its tool fills at the ends",
       {line_corner(0, 0), arc_corner(30, 0, 30, 2.5, ccw), line_corner(30, 5),
        arc_corner(0, 5, 0, 2.5, ccw)}},
      {"rectangle 3 m out", rectangle(2960, -2990, 3000, -2970)},
      {"circle 3 m out", circle(-2980, 2990, 9)},
  };
  std::mt19937 random(961);
  for (const Pocket& p : pockets) {
    reset_toolpath_engine();
    Shape s;
    s.add_closed(p.outline);
    s.set_bounds();
    rough_ring_one(s, settings);
    const RingEntry ring = g_toolpath_engine.boundary_rings[0];
    int answers[2] = {0, 0};
    std::uniform_int_distribution<int32_t> link(ring.start_link, ring.end_link);
    std::uniform_real_distribution<double> unit(0.0, 1.0), size(0.02, 0.8);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    for (int k = 0; k < 1200; ++k) {
      const ContourNode on_ring = ring_point(link(random), unit(random));
      const double away = (reach + 1.0) * std::sqrt(unit(random)), bearing = turn(random);
      const double at_x = on_ring.x + away * std::cos(bearing);
      const double at_y = on_ring.y + away * std::sin(bearing);
      const double d = size(random), a = turn(random);
      Shape loop;
      loop.add_closed(random_loop(k % 4, at_x, at_y, d, a));
      loop.set_bounds();
      const int32_t last = static_cast<int32_t>(loop.links.size()) - 1;
      const int32_t expected = covered_by_full_test(loop.links, loop.nodes, radius);
      ASSERT_EQ(loop_covered_by_roughing(loop.links.data(), loop.nodes.data(), 0, last, 7,
                                         COVERAGE_CORNER_ANGLE, settings),
                expected)
          << p.name << ": loop " << k << " (kind " << k % 4 << ") at " << at_x << ", " << at_y
          << " size " << d << " turn " << a;
      ++answers[expected];
    }
    // Both answers were asked for.
    EXPECT_GT(answers[0], 100) << p.name;
    EXPECT_GT(answers[1], 100) << p.name;
  }
}

// The coverage of a first roughing ring made of the given links, as the ring lists record it.
void cover_ring_links(const std::vector<ContourLink>& links, const std::vector<ContourNode>& nodes,
                      const ContourSettings& settings) {
  ToolpathEngineState& g = g_toolpath_engine;
  g.ring_links = links;
  g.ring_nodes = nodes;
  for (ContourLink& l : g.ring_links) segment_bounding_circle(&l, g.ring_nodes.data());
  g.boundary_rings.push_back({0, static_cast<int32_t>(links.size()) - 1, 1, 0.0});
  ASSERT_EQ(build_roughing_outlines(settings), 1);
}

// A ring number whose finishing loops may always be covered under wide_rougher().
constexpr int32_t COVERED_RING = 20;

// A loop is held by one swept core only when the whole of it lies within the sweep: the ends
// of a tested arc within reach do not hold its bulge, and an arc of the ring whose ends meet
// (a turn of nothing) sweeps the tool's circle about that point, not a band round its centre.
TEST_F(Roughing, ACoreHoldsNoLoopThatReachesBeyondItsSweep) {
  const ContourSettings settings = wide_rougher();  // roughing reach 2, finishing radius 0.25
  const int32_t cw = CONTOUR_CLOCKWISE, ccw = CONTOUR_COUNTER_CLOCKWISE;
  // A finishing arc about (0, -drop) of radius 9.75 from `from` to `to` degrees, closed by its
  // chord; its top lies 9.75 - drop from the line y = 0.
  auto bulge = [](double drop, double from = 70, double to = 110) {
    const double r = 9.75, a = from * std::numbers::pi / 180.0, b = to * std::numbers::pi / 180.0;
    return std::vector<Corner>{arc_corner(r * std::cos(a), r * std::sin(a) - drop, 0, -drop, ccw),
                               line_corner(r * std::cos(b), r * std::sin(b) - drop)};
  };
  struct Case {
    const char* name;
    bool arc_core;          // the ring: the line from (-20, 0) to (20, 0), or a clockwise arc
                            // about the origin from (1, 0) back to (1, 0)
    std::vector<Corner> loop;
    int32_t covered;
  };
  const Case cases[] = {
      {"an arc bulging 0.84 past a straight core, its ends within it", false, bulge(7.8), 0},
      {"an arc wholly within a straight core", false, bulge(9.0), 1},
      {"an arc tilted to a straight core, its ends and middle within it, its top 0.05 past it",
       false, bulge(7.95, 45, 120), 0},
      {"a path across the centre of an arc core of no turn", true,
       polygon({{-0.9, 0}, {0.5, 0}}), 0},
      {"a path on the ray of an arc core of no turn", true, polygon({{0.2, 0}, {1.5, 0}}), 1},
  };
  for (const Case& c : cases) {
    reset_toolpath_engine();
    Shape ring;
    if (c.arc_core) {
      ring.add_node(1, 0);
      ring.add_node(0, 0);
      ring.links.push_back(contour_test::arc_link(0, 0, 1, 1.0, cw));
    } else {
      ring.add_open({{-20, 0}, {20, 0}});
    }
    cover_ring_links(ring.links, ring.nodes, settings);
    Shape loop;
    loop.add_closed(c.loop);
    loop.set_bounds();
    const int32_t last = static_cast<int32_t>(loop.links.size()) - 1;
    EXPECT_EQ(covered_by_full_test(loop.links, loop.nodes, settings.finish_width * 0.5), c.covered)
        << c.name;
    EXPECT_EQ(loop_covered_by_roughing(loop.links.data(), loop.nodes.data(), 0, last, COVERED_RING,
                                       COVERAGE_CORNER_ANGLE, settings),
              c.covered)
        << c.name;
  }
}

// The distance from a point to a link of lines and arcs, worked out apart from the engine: along
// an arc by its angle from the start in the link's own direction.
double core_link_distance(const ContourLink& l, const std::vector<ContourNode>& nodes, double x, double y) {
  const ContourNode& s = nodes[l.start_node];
  const ContourNode& e = nodes[l.end_node];
  if (l.kind != SEGMENT_ARC) {
    const double dx = e.x - s.x, dy = e.y - s.y, d2 = dx * dx + dy * dy;
    const double t = d2 > 0 ? std::clamp(((x - s.x) * dx + (y - s.y) * dy) / d2, 0.0, 1.0) : 0.0;
    return std::hypot(x - s.x - t * dx, y - s.y - t * dy);
  }
  const ContourNode& c = nodes[l.centre_node];
  const double turn = 2.0 * std::numbers::pi, way = l.direction == CONTOUR_CLOCKWISE ? -1.0 : 1.0;
  const double from = std::atan2(s.y - c.y, s.x - c.x);
  const double sweep = std::fmod(way * (std::atan2(e.y - c.y, e.x - c.x) - from) + 2 * turn, turn);
  const double at = std::fmod(way * (std::atan2(y - c.y, x - c.x) - from) + 2 * turn, turn);
  const double to_end = std::min(std::hypot(x - s.x, y - s.y), std::hypot(x - e.x, y - e.y));
  return at <= sweep ? std::min(to_end, std::fabs(std::hypot(x - c.x, y - c.y) - l.radius)) : to_end;
}

// The farthest a point of the tool's sweep along the loop comes from the core link: points along
// each link of the loop, and round each the tool's circle.
double farthest_swept_point(const Shape& loop, double tool_radius, const ContourLink& core,
                            const std::vector<ContourNode>& core_nodes) {
  const double turn = 2.0 * std::numbers::pi;
  double farthest = 0.0;
  for (const ContourLink& l : loop.links) {
    const ContourNode& s = loop.nodes[l.start_node];
    const ContourNode& e = loop.nodes[l.end_node];
    for (int i = 0; i <= 80; ++i) {
      const double t = i / 80.0;
      double x = s.x + t * (e.x - s.x), y = s.y + t * (e.y - s.y);
      if (l.kind == SEGMENT_ARC) {
        const ContourNode& c = loop.nodes[l.centre_node];
        const double way = l.direction == CONTOUR_CLOCKWISE ? -1.0 : 1.0;
        const double from = std::atan2(s.y - c.y, s.x - c.x);
        const double sweep = std::fmod(way * (std::atan2(e.y - c.y, e.x - c.x) - from) + 2 * turn, turn);
        x = c.x + l.radius * std::cos(from + way * t * sweep);
        y = c.y + l.radius * std::sin(from + way * t * sweep);
      }
      for (int j = 0; j < 32; ++j)
        farthest = std::max(farthest, core_link_distance(core, core_nodes, x + tool_radius * std::cos(j * turn / 32),
                                                       y + tool_radius * std::sin(j * turn / 32)));
    }
  }
  return farthest;
}

// The shortcuts of the coverage search never hold a loop that the roughing tool's sweep does not
// hold, and hold every loop the containment test of the coverage outlines holds, over the cores a
// first ring has (lines, arcs under and over half a turn, arcs whose ends meet) and loops that try
// each shortcut: arcs of seeded bulge and radius whose ends lie within a straight core's reach,
// and paths along the ray of an arc's ends, near its ends and across its centre, with finishing
// tools of seeded width. The sweep's reach is judged point by point, apart from the engine.
TEST_F(Roughing, TheCoverageShortcutsHoldOnlyWhatTheSweepHolds) {
  ContourSettings settings = wide_rougher();
  const double reach = settings.rough_width * 0.5;
  const double turn = 2.0 * std::numbers::pi;
  std::mt19937 random(120);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto between = [&](double low, double high) { return low + (high - low) * unit(random); };
  int answers[2] = {0, 0};
  int faults = 0;
  for (int k = 0; k < 480; ++k) {
    reset_toolpath_engine();
    settings.finish_width = between(0.3, 2.4);
    const int core_kind = k % 4;  // line, arc under half a turn, over half a turn, of no turn
    const double cx = between(-3000, 3000), cy = between(-3000, 3000);
    const double radius = between(0.2, 6.0);
    Shape ring;
    std::vector<Corner> loop;
    if (core_kind == 0) {
      // A straight core along a seeded bearing; a loop of an arc and its chord, the chord's
      // middle within the reach and the chord tilted against the core, the arc bulging towards
      // the core or away from it.
      const double bearing = between(0, turn);
      ring.add_open({{cx - 20 * std::cos(bearing), cy - 20 * std::sin(bearing)},
                     {cx + 20 * std::cos(bearing), cy + 20 * std::sin(bearing)}});
      const double along = between(-22, 22), side = between(-0.9 * reach, 0.9 * reach);
      const double mx = cx + along * std::cos(bearing) - side * std::sin(bearing);
      const double my = cy + along * std::sin(bearing) + side * std::cos(bearing);
      const double tilt = bearing + between(-1.0, 1.0), ux = std::cos(tilt), uy = std::sin(tilt);
      const double half = between(0.1, 3.0), r = half * between(1.01, 8.0);
      const double h = std::sqrt(r * r - half * half) * (unit(random) < 0.5 ? 1 : -1);
      loop = {arc_corner(mx + half * ux, my + half * uy, mx - h * uy, my + h * ux,
                         unit(random) < 0.5 ? CONTOUR_CLOCKWISE : CONTOUR_COUNTER_CLOCKWISE),
              line_corner(mx - half * ux, my - half * uy)};
    } else {
      // An arc core whose start lies straight along an axis from its centre, so that points
      // on that line lie on its ray or across the centre exactly.
      const int axis = static_cast<int>(unit(random) * 4);
      const double ax = axis == 0 ? 1 : axis == 1 ? -1 : 0, ay = axis == 2 ? 1 : axis == 3 ? -1 : 0;
      const double sweep = core_kind == 1 ? between(0.1, 3.0) : core_kind == 2 ? between(3.3, 6.1) : 0.0;
      const double end = std::atan2(ay, ax) - sweep;  // clockwise from the start
      ring.add_node(cx + radius * ax, cy + radius * ay);
      ring.add_node(cx, cy);
      if (sweep == 0.0) {
        ring.links.push_back(contour_test::arc_link(0, 0, 1, radius, CONTOUR_CLOCKWISE));
      } else {
        ring.add_node(cx + radius * std::cos(end), cy + radius * std::sin(end));
        ring.links.push_back(contour_test::arc_link(0, 2, 1, radius, CONTOUR_CLOCKWISE));
      }
      // Half the paths end near the arc's start, half reach across its centre.
      const double low = k % 8 < 4 ? radius - reach : -radius - reach;
      const double a = between(low, radius + reach), b = between(low, radius + reach);
      loop = polygon({{cx + a * ax, cy + a * ay}, {cx + b * ax, cy + b * ay}});
    }
    cover_ring_links(ring.links, ring.nodes, settings);
    Shape tested;
    tested.add_closed(loop);
    tested.set_bounds();
    const int32_t last = static_cast<int32_t>(tested.links.size()) - 1;
    const double tool_radius = settings.finish_width * 0.5;
    const int32_t outlines = covered_by_full_test(tested.links, tested.nodes, tool_radius);
    const int32_t found = loop_covered_by_roughing(tested.links.data(), tested.nodes.data(), 0, last,
                                                   COVERED_RING, COVERAGE_CORNER_ANGLE, settings);
    const double farthest = farthest_swept_point(tested, tool_radius, ring.links[0], ring.nodes);
    if ((found == 1 && farthest > reach * (1 + 1e-9)) || (outlines == 1 && found == 0)) {
      if (++faults <= 5)
        ADD_FAILURE() << "case " << k << " (core kind " << core_kind << ") at " << cx << ", " << cy
                      << ": the search answers " << found << ", the outlines " << outlines
                      << "; the loop's sweep comes " << farthest << " from the core, which reaches " << reach;
    }
    ++answers[found];
  }
  EXPECT_EQ(faults, 0);
  // Both answers were given.
  EXPECT_GT(answers[0], 100);
  EXPECT_GT(answers[1], 100);
}

TEST_F(Roughing, EscapeDuringTheCornerCheckGivesUpTheOutline) {
  ContourSettings settings = two_tool_settings(RINGS_WHOLE_AREA, 1.0, 0.4, 0.25, 3, 0.02);
  Shape s;
  s.add_closed(rectangle(0, 0, 20, 10));
  s.set_bounds();
  rough_ring_one(s, settings);
  std::vector<ContourNode> points;
  for (int k = 0; k < 120; ++k) points.push_back({5.0 + k * 0.05, 0.35});
  add_finishing_part(points);
  g_cam_host_log.escape_after_polls = 0;
  EXPECT_EQ(corner_check(settings), 0);
  EXPECT_TRUE(g_toolpath_engine.abort);
}

}  // namespace
