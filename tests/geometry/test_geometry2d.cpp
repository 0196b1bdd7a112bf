/*
 * Exercises geometry on links, the straight or curved pieces between consecutive nodes: angles,
 * circle fitting, intersections, lengths, arc refitting, tangent circles and orientation. In these
 * tests record r[0] holds the start node together with the link's code, centre, flags and angles,
 * and r[1] holds the end node. For an arc the code is its radius. Intersection calls return a
 * count or a special code and leave their points in the shared g_geometry2d.intersection, so a
 * test copies the points it still needs before making another such call. Tests on whole items
 * build them with add_item and work on the node records behind them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/geometry2d.h"
#include "link_fixtures.h"
#include "tests/geometry/geometry_host_log.h"
#include "tests/support/pi.h"

using link_test::add_item;
using link_test::arc_from;
using link_test::at;
using link_test::distance;
using link_test::Link;
using link_test::make_arc;
using link_test::make_circle;
using link_test::make_line;

namespace {

// The code under test keeps its results, tolerances, item list and host callbacks in globals, so
// the state is set up afresh before each test. The list is freed again afterwards, so that items
// built by one test do not stay behind for the next.
class Geometry2dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_geometry2d();
    reset_float2d_state();
    free_current_list();
    reset_list_store();
    install_logging_geometry_host();
  }
  void TearDown() override { free_current_list(); }
  // Hands out a reference to the live global result, not a snapshot: after another intersection
  // call the same expression can show different points.
  const IntersectionResult& hit() const { return g_geometry2d.intersection; }
};

// ---- angles ----

TEST_F(Geometry2dTest, AngleDifferencesReduceIntoHalfTurn) {
  struct Case {
    double a, b, signed_d, abs_d;
  };
  // The signed difference is b - a brought into the range from -pi to pi, and both ends of that
  // range can occur. For 0.1 and 6.2 the raw 6.1 exceeds pi, so a full turn comes off: 6.1 -
  // 6.2832 = -0.1832.
  const Case cases[] = {
      {0.1, 6.2, 6.1 - 2 * PI, 2 * PI - 6.1},  // across zero: the short way round
      {6.2, 0.1, 2 * PI - 6.1, 2 * PI - 6.1},
      {1.0, 2.0, 1.0, 1.0},
      {0.0, PI, PI, PI},    // exactly half a turn stays positive
      {PI, 0.0, -PI, PI},   // and its mirror is -pi signed, pi in size
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(signed_angle_difference(c.a, c.b), c.signed_d, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(abs_angle_difference(c.a, c.b), c.abs_d, 1e-12) << c.a << " " << c.b;
  }
  // Repeats the first case with a literal number, so the sign and size are checked without going
  // through PI.
  EXPECT_NEAR(signed_angle_difference(0.1, 6.2), -0.1832, 1e-4);
}

TEST_F(Geometry2dTest, DirectionWithinATurnByItsSides) {
  // direction_within_turn takes unit vectors for the two ends and the tested direction, and the
  // sweep in radians; the table is in degrees for reading.
  auto dir = [](double degrees) {
    return PointD{std::cos(degrees * PI / 180.0), std::sin(degrees * PI / 180.0)};
  };
  struct Case {
    double from, sweep, v;  // degrees
    bool within;
  };
  // Up to half a turn a direction must lie between both ends. Past that it is easier to test the
  // gap: 30 + 300 ends at 330, so the gap runs from 330 over 0 to 30 and excludes 331, 345 and 15
  // but not 329. The last two rows leave a gap of just 0.1 degrees, from 199.9 to 200.
  const Case cases[] = {
      {10, 60, 40, true},    {10, 60, 80, false},  {10, 60, 5, false},
      {10, 60, 10, true},    {10, 60, 70, true},   // the ends belong to it
      {350, 30, 5, true},    {350, 30, 300, false},  // across zero
      {0, 180, 90, true},    {0, 180, 270, false},   // half a turn
      {30, 300, 200, true},  {30, 300, 345, false}, {30, 300, 15, false},
      {30, 300, 331, false}, {30, 300, 329, true},   // past half a turn: all but the gap
      {200, 359.9, 199.99, false}, {200, 359.9, 100, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(direction_within_turn(dir(c.from), dir(c.from + c.sweep), c.sweep * PI / 180.0,
                                    dir(c.v)),
              c.within)
        << c.from << " + " << c.sweep << " at " << c.v;
  }
}

TEST_F(Geometry2dTest, ArcTangentFollowsTravel) {
  struct Case {
    bool clockwise;
    PointF p;
    double expected;
  };
  // The tangent is the angle of the radius to the point plus pi/2 counter-clockwise, or minus pi/2
  // clockwise, wrapped into one turn. At (1, 0) clockwise, 0 - pi/2 becomes 3 pi/2.
  const Case cases[] = {
      {false, {1, 0}, PI / 2},
      {true, {1, 0}, 3 * PI / 2},
      {true, {0, 1}, 0.0},
      {false, {0, -1}, 0.0},  // 3pi/2 + pi/2 wraps to 0
      {false, {-1, 0}, 3 * PI / 2},
  };
  for (const Case& c : cases) {
    // The arc spans just the first quarter, yet points such as (0, -1) get a tangent as well: the
    // result depends on centre, point and direction, not on the arc's extent.
    const Link arc = make_arc(0, 0, 1, 0, 90, c.clockwise);
    EXPECT_NEAR(arc_tangent_angle(&c.p, arc.get()), c.expected, 1e-6)
        << c.p.x << "," << c.p.y << " cw " << c.clockwise;
  }
}

TEST_F(Geometry2dTest, ArcDirectionThroughPoint) {
  // The end nodes stay fixed and the call picks the way round that passes the point. start_angle
  // and sweep describe the extent counter-clockwise even for a clockwise arc: travelling clockwise
  // from (1, 0) to (0, 1) covers 270 degrees, stored as start pi/2 and sweep 3 pi/2. So
  // start_angle is then the angle of the end node.
  struct Case {
    PointF p;
    bool clockwise;
    double start, sweep;
  };
  // Quarter from (1,0) to (0,1) about the origin.
  const Case cases[] = {
      {{0.7071f, 0.7071f}, false, 0.0, PI / 2},
      {{-1, 0}, true, PI / 2, 3 * PI / 2},
      {{0, -1}, true, PI / 2, 3 * PI / 2},
      {{0, 2}, false, 0.0, PI / 2},  // exactly at the next node's angle: counter-clockwise
  };
  for (const Case& c : cases) {
    // The arc starts with the opposite direction, so the expected flag can appear only if the call
    // changes it. The point's angle decides, not its distance: (0, 2) lies off the circle and is
    // still accepted.
    Link arc = make_arc(0, 0, 1, 0, 90, !c.clockwise);
    set_arc_direction_through(arc.get(), &c.p);
    EXPECT_EQ((arc.r[0].link_flags & LINK_CLOCKWISE) != 0, c.clockwise) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(arc.r[0].start_angle, c.start, 1e-6) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(arc.r[0].sweep, c.sweep, 1e-6) << c.p.x << "," << c.p.y;
  }
}

// ---- circle through three points ----

TEST_F(Geometry2dTest, CircleThroughThreePoints) {
  struct Case {
    PointF p, q, r;
    int result;
    PointF centre;
    float radius;
    bool clockwise;
  };
  // A result of 0 means a true circle through three points, 1 the fallback to a diameter. Going
  // from (0, 0) over (1, 1) to (2, 0) turns right, hence clockwise; the reverse order flips the
  // flag. In the third row the corner at (5, 5) is square, so the centre is the middle of (5, 7)
  // and (3, 5). The fallback rows expect the clockwise flag clear.
  const Case cases[] = {
      {{0, 0}, {1, 1}, {2, 0}, 0, {1, 0}, 1.0f, true},
      {{2, 0}, {1, 1}, {0, 0}, 0, {1, 0}, 1.0f, false},
      {{5, 5}, {5, 7}, {3, 5}, 0, {4, 6}, std::sqrt(2.0f), false},
      // two points coincide: the remaining two are a diameter
      {{0, 0}, {0, 0}, {2, 0}, 1, {1, 0}, 1.0f, false},
      {{0, 0}, {3, 0}, {3, 0.00001f}, 1, {1.5f, 0}, 1.5f, false},
      {{0, 0}, {1, 1}, {0, 0}, 1, {0.5f, 0.5f}, std::sqrt(0.5f), false},
  };
  for (const Case& c : cases) {
    // The output starts as a plain line, so centre, radius in code and direction flag must come
    // from the call.
    Link out = make_line(0, 0, 0, 0);
    ASSERT_EQ(circle_through3_points(&c.p, &c.q, &c.r, out.get()), c.result) << c.q.x << "," << c.q.y;
    EXPECT_NEAR(out.r[0].centre.x, c.centre.x, 1e-5);
    EXPECT_NEAR(out.r[0].centre.y, c.centre.y, 1e-5);
    EXPECT_NEAR(out.r[0].code, c.radius, 1e-5);
    EXPECT_EQ((out.r[0].link_flags & LINK_CLOCKWISE) != 0, c.clockwise);
  }
  // Neither result 0 nor 1 may touch the pointer shape; the failure test below expects the call to
  // set it to 11.
  EXPECT_EQ(g_host_log.pointer_shape, 0);
}

TEST_F(Geometry2dTest, CircleThroughThreePointsFailsOnLineOrHugeRadius) {
  // The first triple is collinear. The second rises 0.001 over a half chord of 1000, which makes
  // the radius about 1000^2 / (2 * 0.001) = 5e8.
  const PointF lines[][3] = {
      {{0, 0}, {1, 1}, {2, 2}},
      {{0, 0}, {1000, 0.001f}, {2000, 0}},  // radius far above 300,000
  };
  for (const auto& pts : lines) {
    Link out = make_line(0, 0, 0, 0);
    // The 5 stands for an old radius: a failed fit must set the code to 0 instead of leaving it.
    // The pointer shape is cleared on each round for the same reason, so the 11 has to come from
    // this call.
    out.r[0].code = 5.0f;
    g_host_log.pointer_shape = 0;
    EXPECT_EQ(circle_through3_points(&pts[0], &pts[1], &pts[2], out.get()), CIRCLE3_FAILED);
    EXPECT_EQ(out.r[0].code, 0.0f);
    EXPECT_EQ(g_host_log.pointer_shape, 11);
  }
}

// ---- line equations ----

TEST_F(Geometry2dTest, LineEquationIsUnitNormalForm) {
  const PointF p1 = {1, 1};
  const PointF p2 = {4, 5};
  double a = 0, b = 0, c = 0;
  // The direction (3, 4) has length 5, so the unit normal is (0.8, -0.6) with c = -0.2, or the
  // same with signs reversed. The checks accept either sign.
  line_equation(&p1, &p2, &a, &b, &c);
  EXPECT_NEAR(a * a + b * b, 1.0, 1e-12);
  EXPECT_NEAR(a * p1.x + b * p1.y + c, 0.0, 1e-12);
  EXPECT_NEAR(a * p2.x + b * p2.y + c, 0.0, 1e-12);
  // Equal points have no normal. The coefficients still hold the previous line, so the zeros show
  // that they are overwritten and that no division by a zero length takes place.
  line_equation(&p1, &p1, &a, &b, &c);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(c, 0.0);
}

TEST_F(Geometry2dTest, SolveTwoLines) {
  // x - 1 = 0 and y - 2 = 0 meet at (1, 2).
  EXPECT_EQ(solve_two_lines(1, 0, -1, 0, 1, -2), SOLVE_LINES_POINT);
  // The arguments are a, b, c of the first line and then of the second; the crossing is left in
  // the shared result.
  EXPECT_FLOAT_EQ(hit().first.x, 1.0f);
  EXPECT_FLOAT_EQ(hit().first.y, 2.0f);
  // Both pairs have the same normal, so the constant term decides: x = 1 twice is one line, x = 1
  // and x = 3 never meet.
  EXPECT_EQ(solve_two_lines(1, 0, -1, 1, 0, -1), SOLVE_LINES_SAME);
  EXPECT_EQ(solve_two_lines(1, 0, -1, 1, 0, -3), SOLVE_LINES_PARALLEL);
}

TEST_F(Geometry2dTest, PerpendicularLineAndDistance) {
  const Link line = make_line(0, 0, 4, 0);
  const PointF p = {3, 5};
  EXPECT_NEAR(point_line_distance(&p, line.get()), 5.0, 1e-9);
  double a = 0, b = 0, c = 0;
  // The foot line through (3, 5) is x = 3. Checking a second point on it, (3, -7), fixes the
  // direction as well as the position.
  perpendicular_line_through_point(&p, line.get(), &a, &b, &c);
  EXPECT_NEAR(a * 3 + b * 5 + c, 0.0, 1e-9);  // passes the point
  EXPECT_NEAR(a * 3 + b * -7 + c, 0.0, 1e-9);  // and is vertical there
}

TEST_F(Geometry2dTest, BisectorOfTwoLines) {
  const Link l1 = make_line(-2, 0, 0, 0);
  const Link l2 = make_line(0, 0, 0, 2);
  // Each line counts as the direction from the crossing to its far end. Here those are pi and
  // pi/2, so the bisector is 3 pi/4.
  EXPECT_NEAR(bisector_angle(l1.get(), l2.get()), 3 * PI / 4, 1e-6);
  // Directions 0 and 3pi/2 from the crossing: the bisector lies below, at -pi/4.
  const Link l3 = make_line(2, 0, 0, 0);
  const Link l4 = make_line(0, 0, 0, -2);
  // A plain mean of 0 and 3 pi/2 would be 3 pi/4, pointing away from both lines. The angle must go
  // the short way round, and it is returned as -pi/4, not wrapped to 7 pi/4.
  EXPECT_NEAR(bisector_angle(l3.get(), l4.get()), -PI / 4, 1e-6);
  const Link parallel = make_line(0, 1, 2, 1);
  // Parallel lines have no crossing to measure from and give -1.0.
  EXPECT_EQ(bisector_angle(l1.get(), parallel.get()), -1.0);
}

TEST_F(Geometry2dTest, LinkMidpoint) {
  PointF out = {};
  const Link arc = make_arc(0, 0, 2, 0, 90);
  // The middle lies on the curve at 45 degrees, 2 * cos(45) = 1.414 for both coordinates, not
  // halfway along the chord at (1, 1).
  link_midpoint(arc.get(), &out);
  EXPECT_NEAR(out.x, std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(out.y, std::sqrt(2.0), 1e-5);
  // For an ellipse the centre stands in as the midpoint. The middle of its two nodes would be
  // (1.5, 0.5), so the check tells the two apart.
  Link ellipse = make_line(3, 0, 0, 1, LINK_ELLIPSE);
  ellipse.r[0].centre = {0, 0};
  link_midpoint(ellipse.get(), &out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  const Link line = make_line(1, 1, 3, 5);
  link_midpoint(line.get(), &out);
  EXPECT_EQ(out.x, 2.0f);
  EXPECT_EQ(out.y, 3.0f);
}

// ---- intersections ----

TEST_F(Geometry2dTest, IntersectLines) {
  struct Case {
    Link a, b;
    int result;
    PointF point;
  };
  // The second row meets at (1.5, 1.5), outside both segments, because lines are extended without
  // end here. Collinear links get their own codes: CONTINUING when one starts where the other
  // ends, COLLINEAR when they lie apart. Both still report a point, in these rows the first link's
  // end (2, 0).
  const Case cases[] = {
      {make_line(0, 0, 2, 0), make_line(1, -1, 1, 1), 1, {1, 0}},
      {make_line(0, 0, 1, 1), make_line(3, 0, 4, -1), 1, {1.5f, 1.5f}},  // infinite lines
      {make_line(0, 0, 2, 0), make_line(2, 0, 5, 0), INTERSECT_CONTINUING, {2, 0}},
      {make_line(0, 0, 2, 0), make_line(3, 0, 5, 0), INTERSECT_COLLINEAR, {2, 0}},
      {make_line(0, 0, 2, 0), make_line(0, 1, 2, 1), INTERSECT_NONE, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intersect_lines(c.a.get(), c.b.get()), c.result) << c.b.r[0].point.x;
    // Parallel lines have no point to compare, so the table leaves theirs empty.
    if (c.result == INTERSECT_NONE) continue;
    EXPECT_NEAR(hit().first.x, c.point.x, 1e-6);
    EXPECT_NEAR(hit().first.y, c.point.y, 1e-6);
  }
}

TEST_F(Geometry2dTest, IntersectLinksDispatchesByCode) {
  const Link line = make_line(-5, 0.5f, 5, 0.5f);
  const Link arc = make_arc(0, 0, 1, 0, 90);
  const Link gap = make_line(-5, 0.5f, 5, 0.5f, LINK_GAP);
  // Passing the same record twice gives a code of its own instead of being treated as two
  // collinear lines.
  EXPECT_EQ(intersect_links(line.get(), line.get()), INTERSECT_SAME_LINK);
  ASSERT_EQ(intersect_links(line.get(), arc.get()), 2);
  // Copied because the next call, with the arguments swapped, writes to the same shared result.
  const PointF line_first = hit().first;
  ASSERT_EQ(intersect_links(arc.get(), line.get()), 2);
  EXPECT_EQ(hit().first.x, line_first.x);  // either order gives the same points
  EXPECT_EQ(intersect_links(gap.get(), arc.get()), 2);  // an empty gap counts as a line
  // The kinds without an intersection routine must be refused in either position, so each one is
  // tried first against the arc and then second after the line.
  for (float code : {LINK_BEZIER, LINK_SPLINE, LINK_ELLIPSE, LINK_BOX}) {
    const Link curve = make_line(-5, 0, 5, 1, code);
    EXPECT_EQ(intersect_links(curve.get(), arc.get()), INTERSECT_UNHANDLED) << code;
    EXPECT_EQ(intersect_links(line.get(), curve.get()), INTERSECT_UNHANDLED) << code;
  }
}

TEST_F(Geometry2dTest, IntersectLineAndCircle) {
  struct Case {
    Link line;
    int result;
  };
  // The circle has radius 2. Lines through or near the centre take the quadratic path, the others
  // a different one, and both must agree on what counts: a height of 2 touches once, while 2.001
  // misses. The vertical segment from y = 5 to y = 3 does not reach the circle, yet its extension
  // does.
  const Case cases[] = {
      {make_line(-3, 0, 3, 0), 2},              // through the centre: by roots
      {make_line(-3, 0.05f, 3, 0.05f), 2},      // near the centre: by roots
      {make_line(-3, 1.2f, 3, 1.4f), 2},        // secant
      {make_line(-3, 2, 3, 2), 1},              // tangent
      {make_line(-3, 2.001f, 3, 2.001f), 0},    // just clear
      {make_line(0, 5, 0, 3), 2},               // vertical through the centre, beyond the segment
  };
  const Link circle = make_arc(0, 0, 2, 10, 20);  // the arc's extent is not tested
  for (const Case& c : cases) {
    ASSERT_EQ(intersect_links(c.line.get(), circle.get()), c.result) << c.line.r[0].point.y;
    // Each point is checked against both curves, which holds whatever order the two crossings come
    // in.
    const PointF pts[2] = {hit().first, hit().second};
    for (int i = 0; i < c.result; ++i) {
      const PointF origin = {0, 0};
      EXPECT_NEAR(distance(pts[i], origin), 2.0, 2e-5) << c.line.r[0].point.y;
      EXPECT_NEAR(point_line_distance(&pts[i], c.line.get()), 0.0, 2e-5) << c.line.r[0].point.y;
    }
  }
  // The shared result still holds the last case, the line x = 0, so its first point must have x =
  // 0.
  EXPECT_NEAR(hit().first.x, 0.0, 1e-6);
}

TEST_F(Geometry2dTest, ZeroLengthLineAgainstCircleByRoots) {
  const Link dot = make_line(0.01f, 0, 0.01f, 0);
  const Link circle = make_arc(0, 0, 1, 0, 90);
  // Equal nodes leave the line without a direction, so the squared and the linear term of the
  // equation both vanish. That is the case in which quadratic_roots itself answers -1.
  EXPECT_EQ(intersect_line_circle_by_roots(dot.get(), circle.get()), -1);
}

// The radius decides the double-root tolerance of its own solve only: after a line was cut with
// a small or a big circle, the solver still tells x * x = 1e-7 from a double root.
TEST_F(Geometry2dTest, RootToleranceOfARadiusDoesNotOutliveItsSolve) {
  const Link line = make_line(-100, 0, 100, 0);
  for (const float radius : {0.00005f, 0.05f, 5.0f, 50.0f}) {
    const Link circle = make_arc(0, 0, radius, 0, 90);
    // Taken before each solve and compared after it, so a changed tolerance is noticed for the
    // very radius that caused it.
    const double at_rest = g_float2d.double_root_tolerance;
    EXPECT_EQ(intersect_line_circle_by_roots(line.get(), circle.get()), 2) << radius;
    EXPECT_EQ(g_float2d.double_root_tolerance, at_rest) << radius;
    double roots[2] = {0.0, 0.0};
    // The roots are about +0.000316 and -0.000316. A wider tolerance left over from the solve
    // above would merge them and return 1.
    EXPECT_EQ(quadratic_roots(1.0, 0.0, -1e-7, roots), 2) << radius;
  }
}

TEST_F(Geometry2dTest, IntersectArcs) {
  struct Case {
    float x2, r2;
    int result;
  };
  // Circle 1 is about the origin with radius 1.
  const Case cases[] = {
      {2.0f, 1.0f, 1},                 // touching from outside
      {2.000002f, 1.0f, 0},            // 2e-6 apart
      {2.0000005f, 1.0f, 1},           // apart by less than 1e-6 still touches
      {1.0f, 1.0f, 2},                 // crossing
      {0.5f, 0.5f, 1},                 // touching from inside
      {0.2f, 0.5f, 0},                 // one inside the other
      {0.0f, 1.0f, INTERSECT_CONCENTRIC},
      {0.0f, 3.0f, INTERSECT_CONCENTRIC},
      {5.0f, 1.0f, 0},
  };
  // The distance between centres is compared with the sum and the difference of the radii. At 0.5
  // with radius 0.5 it equals 1 - 0.5, an inner touch; at 0.2 it is below that difference, so
  // nothing meets. Two identical circles count as concentric, since no finite set of points
  // describes them.
  for (const Case& c : cases) {
    const Link a = make_arc(0, 0, 1, 0, 90);
    const Link b = make_arc(c.x2, 0, c.r2, 0, 90);
    ASSERT_EQ(intersect_arcs(a.get(), b.get()), c.result) << c.x2 << " r " << c.r2;
    const PointF pts[2] = {hit().first, hit().second};
    for (int i = 0; i < c.result; ++i) {
      EXPECT_NEAR(distance(pts[i], a.r[0].centre), 1.0, 1e-5) << c.x2;
      EXPECT_NEAR(distance(pts[i], b.r[0].centre), c.r2, 1e-5) << c.x2;
    }
  }
  const Link a = make_arc(0, 0, 1, 0, 90);
  const Link b = make_arc(1, 0, 1, 0, 90);
  intersect_arcs(a.get(), b.get());
  // The crossings are (0.5, 0.866) and (0.5, -0.866). Their order is part of the contract, so a
  // change that swaps them fails here.
  EXPECT_GT(hit().first.y, 0.0f);  // +pi/2 of the line of centres first
}

// Crossings of circles of hundreds of units anywhere on a sheet lie on both circles as closely
// as their float coordinates allow: a few units in the last place of the point's largest
// coordinate. Worked through an angle kept as a float they strayed by more than ten.
TEST_F(Geometry2dTest, CrossingsOfLargeCirclesAreAsCloseAsTheirFloats) {
  // The fixed seed repeats the same pairs on each run, so a failure can be traced by its pair
  // number.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int crossings = 0;
  for (int k = 0; k < 2000; ++k) {
    const auto cx = static_cast<float>(1500.0 * unit(random));
    const auto cy = static_cast<float>(1500.0 * unit(random));
    const auto r1 = static_cast<float>(600.0 + 400.0 * unit(random));
    const double towards = PI * unit(random);
    // The centres are 0.1 to 0.9 of r1 apart and the second radius is 0.6 to 1.0 of r1. The
    // circles are therefore never too far apart, but some pairs are nested and yield no points.
    const double apart = r1 * (0.5 + 0.4 * unit(random));
    const Link a = make_arc(cx, cy, r1, 0, 90);
    const Link b = make_arc(static_cast<float>(cx + apart * std::cos(towards)),
                            static_cast<float>(cy + apart * std::sin(towards)),
                            static_cast<float>(r1 * (0.8 + 0.2 * unit(random))), 0, 90);
    const int found = intersect_links(a.get(), b.get());
    const PointF points[2] = {hit().first, hit().second};
    for (int i = 0; i < found; ++i) {
      ++crossings;
      const PointF& p = points[i];
      const double largest = std::fmax(std::fabs(p.x), std::fabs(p.y));
      // A float has 23 stored mantissa bits, so its spacing is 2^(exponent - 23). For a coordinate
      // of 1500 the exponent is 10 and the spacing 2^-13, about 0.00012, which makes the allowed
      // error about 0.0005.
      const double ulp = std::ldexp(1.0, std::ilogb(largest) - 23);
      EXPECT_LE(std::fabs(distance(p, a.r[0].centre) - a.r[0].code), 4.0 * ulp) << "pair " << k;
      EXPECT_LE(std::fabs(distance(p, b.r[0].centre) - b.r[0].code), 4.0 * ulp) << "pair " << k;
    }
  }
  // Without this count the test would also pass if no pair crossed at all. At two points a pair
  // the most possible is 4000, and the nested pairs bring it down.
  EXPECT_GT(crossings, 3000);
}

TEST_F(Geometry2dTest, IntersectCirclesInDouble) {
  struct Case {
    CircleD c1, c2;
    int result;
  };
  // The circles are given as centre and radius in double, without links. In the last row they are
  // 1e-10 apart and still count as touching, so one point is returned.
  const Case cases[] = {
      {{{0, 0}, 1}, {{1, 0}, 1}, 2},
      {{{0, 0}, 1}, {{2, 0}, 1}, 1},
      {{{0, 0}, 1}, {{3, 0}, 1}, 0},
      {{{0, 0}, 1}, {{0, 0}, 2}, INTERSECT_CONCENTRIC},
      {{{0, 0}, 1}, {{2.0000000001, 0}, 1}, 1},  // a near miss counts as touching
  };
  for (const Case& c : cases) {
    ASSERT_EQ(intersect_circles_d(&c.c1, &c.c2), c.result) << c.c2.centre.x;
    // This version writes its points to the double members of the shared result, not to the float
    // ones read elsewhere.
    const PointD pts[2] = {hit().first_d, hit().second_d};
    for (int i = 0; i < c.result; ++i) {
      EXPECT_NEAR(point_distance_d(&pts[i], &c.c1.centre), c.c1.radius, 1e-9);
      EXPECT_NEAR(point_distance_d(&pts[i], &c.c2.centre), c.c2.radius, 1e-4);
    }
  }
}

TEST_F(Geometry2dTest, CircleIntersectionLimitDecidesNearTangency) {
  // Crossing by a hair: two points at the default limit, one under the fillet limit.
  const CircleD c1 = {{0, 0}, 1};
  // Half the distance between the crossings is sqrt(1 - 0.9999995^2), about 0.001, so the two
  // points are some 0.002 apart.
  const CircleD c2 = {{1.999999, 0}, 1};
  EXPECT_EQ(intersect_circles_d(&c1, &c2), 2);
  // The limit is a global that the next call picks up. Under the fillet value the two crossings
  // merge into one on the line of centres, at half of 1.999999.
  g_geometry2d.circle_intersection_limit = CIRCLE_INTERSECTION_LIMIT_FILLET;
  EXPECT_EQ(intersect_circles_d(&c1, &c2), 1);
  EXPECT_NEAR(hit().first_d.x, 0.9999995, 1e-9);
}

TEST_F(Geometry2dTest, IntersectionsWithinBothLinks) {
  struct Case {
    Link a, b;
    int result;
    PointF first;
  };
  // A crossing counts when it lies on both links. The second row meets at (2, 2), which is on the
  // long line but past the end of the short one. In the arc row the line cuts the full circle at x
  // = -0.6 and x = 0.6; the first lies outside the quarter and is dropped, and the one that
  // remains must be found in the first slot.
  const Case cases[] = {
      {make_line(0, 0, 2, 2), make_line(0, 2, 2, 0), 1, {1, 1}},
      {make_line(0, 0, 1, 1), make_line(0, 4, 4, 0), 0, {}},        // lines cross past the ends
      {make_line(0, 0, 1, 0), make_line(5, 5, 6, 6), 0, {}},        // boxes apart
      // the quarter arc from 0 to 90 degrees meets the line only at (0.6, 0.8)
      {make_line(-2, 0.8f, 2, 0.8f), make_arc(0, 0, 1, 0, 90), 1, {0.6f, 0.8f}},
      {make_line(0, 0, 1, 0), make_line(1, 0, 3, 0), INTERSECT_CONTINUING, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(intersect_links_within(c.a.get(), c.b.get()), c.result) << c.a.r[1].point.y;
    if (c.result != 1) continue;
    EXPECT_NEAR(hit().first.x, c.first.x, 1e-5);
    EXPECT_NEAR(hit().first.y, c.first.y, 1e-5);
  }
  const Link line = make_line(0, 0, 1, 0);
  EXPECT_EQ(intersect_links_within(line.get(), line.get()), INTERSECT_SAME_LINK);
}

// ---- distances, lengths, boxes ----

TEST_F(Geometry2dTest, DistanceToLinkFoot) {
  const Link line = make_line(0, 0, 4, 0);
  const PointF over = {1, 3};
  const PointF beyond = {6, 3};
  EXPECT_NEAR(distance_to_link_foot(&over, line.get()), 3.0, 1e-6);
  // The foot would be (6, 0), past the end at x = 4. The huge 1e10 stands for no foot, so a search
  // for the nearest link passes it over.
  EXPECT_EQ(distance_to_link_foot(&beyond, line.get()), 1e10);
}

TEST_F(Geometry2dTest, LinkAndItemLengths) {
  Link half = make_arc(0, 0, 2, 0, 180);
  EXPECT_NEAR(link_length(half.get()), 2 * PI, 1e-5);
  const Link circle = make_circle(0, 0, 1.5f);
  EXPECT_NEAR(link_length(circle.get()), 3 * PI, 1e-5);
  const Link line = make_line(0, 0, 3, 4);
  EXPECT_FLOAT_EQ(link_length(line.get()), 5.0f);
  const Link gap = make_line(0, 0, 0, 2, LINK_GAP);
  EXPECT_FLOAT_EQ(link_length(gap.get()), 2.0f);

  // An arc_from node starts an arc about the given centre that ends at the next node. This item is
  // a line of 3, a half circle of radius 1 about (4, 0) and a line of 4.
  DrawingItem* item = add_item({at(0, 0), arc_from(3, 0, 4, 0), at(5, 0), at(5, 4)}, false);
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(item_length(item), 3 + PI + 4, 1e-5);
}

TEST_F(Geometry2dTest, LinkBoxesOverlapWithinSlack) {
  const Link a = make_line(0, 0, 1, 1);
  struct Case {
    Link b;
    int result;
  };
  // The slack lies between the two offsets tried: a gap of 0.00005 still overlaps, one of 0.001
  // does not. Swapping the links must not change the answer.
  const Case cases[] = {
      {make_line(1.00005f, 0, 2, 1), 1},
      {make_line(0, 1.00005f, 1, 2), 1},
      {make_line(1.001f, 0, 2, 1), 0},
      {make_line(0, -2, 1, -0.001f), 0},
      {make_line(0.5f, 0.5f, 3, 3), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(link_boxes_overlap(a.get(), c.b.get()), c.result) << c.b.r[0].point.x;
    EXPECT_EQ(link_boxes_overlap(c.b.get(), a.get()), c.result) << c.b.r[0].point.x;
  }
}

// ---- placing an arc's centre ----

TEST_F(Geometry2dTest, FitArcCentreToChord) {
  struct Case {
    float radius;
    PointF side;
    int choice;
    int result;
    PointF centre;
    float code;
  };
  // Chord from (0,0) to (2,0): half chord 1.
  const float r = std::sqrt(2.0f);
  // With radius sqrt(2) the centre is sqrt(2 - 1) = 1 away from the chord, at (1, 1) or (1, -1).
  // From the side point (1, 0.9) these are 0.1 and 1.9 away. The nearer one is (1, 1), but 1.9 is
  // closer to the radius 1.414 than 0.1 is, so the other rule picks (1, -1).
  const Case cases[] = {
      {0.985f, {0, 0}, 0, 0, {}, 0},                         // 1.5% short: fails
      {0.995f, {0, 0}, 0, 1, {1, 0}, 1.0f},                  // 0.5% short: the midpoint
      {r, {1, -5}, FIT_CENTRE_NEAR_POINT, 1, {1, -1}, r},
      {r, {1, 5}, FIT_CENTRE_NEAR_POINT, 1, {1, 1}, r},
      // (1,1) is nearer the side point, but (1,-1) lies nearer one radius away from it
      {r, {1, 0.9f}, FIT_CENTRE_RADIUS_FROM_POINT, 1, {1, -1}, r},
      {r, {1, 0.9f}, FIT_CENTRE_NEAR_POINT, 1, {1, 1}, r},
  };
  for (const Case& c : cases) {
    Link arc = make_line(0, 0, 2, 0, c.radius);
    // A stale centre that matches none of the expected ones, so a success without a new centre
    // would show. The radius goes in as the link's code and may be changed: 0.995 becomes 1.0, the
    // least that spans the chord.
    arc.r[0].centre = {7, 7};
    ASSERT_EQ(fit_arc_centre(arc.get(), &c.side, c.choice), c.result) << c.radius;
    if (c.result == 0) continue;
    EXPECT_NEAR(arc.r[0].centre.x, c.centre.x, 1e-5) << c.radius;
    EXPECT_NEAR(arc.r[0].centre.y, c.centre.y, 1e-5) << c.radius;
    EXPECT_NEAR(arc.r[0].code, c.code, 1e-6) << c.radius;
    EXPECT_GT(arc.r[0].sweep, 0.0f);  // angles recomputed
  }
}

TEST_F(Geometry2dTest, FitArcCentreOnCoincidingNodes) {
  Link arc = make_line(1, 1, 1, 1, 2.0f);
  // With equal nodes the chord gives no direction, so the old centre is an input here: it lies
  // straight above the node, and only its direction is used. The arc becomes a full circle.
  arc.r[0].centre = {1, 5};
  const PointF side = {0, 0};
  EXPECT_EQ(fit_arc_centre(arc.get(), &side, 0), 1);
  EXPECT_NEAR(arc.r[0].centre.x, 1.0, 1e-6);
  EXPECT_NEAR(arc.r[0].centre.y, 3.0, 1e-6);  // radius 2 towards the old centre
  EXPECT_NEAR(arc.r[0].sweep, 2 * PI, 1e-5);
}

// ---- arcs through points and tangent circles ----

TEST_F(Geometry2dTest, ArcThroughPointKeepsRadiusDirection) {
  Link arc = make_arc(0, 0, 1, 0, 90);
  const PointF p = {0, 3};
  // The start node (1, 0) stays, and the centre moves along the line through it and the old
  // centre, which keeps the tangent there. Equal distances to (1, 0) and (0, 3) require (1 - x)^2
  // = x^2 + 9, so x = -4 and the radius is 5.
  arc_through_point(arc.get(), &p);
  EXPECT_NEAR(arc.r[0].centre.x, -4.0, 1e-5);
  EXPECT_NEAR(arc.r[0].centre.y, 0.0, 1e-5);
  EXPECT_NEAR(arc.r[0].code, 5.0, 1e-5);
  EXPECT_NEAR(distance(arc.r[0].centre, p), 5.0, 1e-5);
}

// The circle (centre, rho) touches the circle (c, r) from outside or inside.
bool touches(const PointF& centre, double rho, const PointF& c, double r) {
  // The absolute difference covers nesting both ways, whichever of the two circles is the larger.
  const double d = distance(centre, c);
  return std::fabs(d - (rho + r)) < 1e-4 || std::fabs(d - std::fabs(rho - r)) < 1e-4;
}

TEST_F(Geometry2dTest, TangentCirclesThroughPoint) {
  struct Case {
    Link c1, c2;
    PointF p;
    int inner;
  };
  const Case cases[] = {
      {make_arc(-3, 0, 1, 0, 90), make_arc(3, 0, 1, 0, 90), {0, 2}, 0},
      {make_arc(-3, 0, 1, 0, 90), make_arc(3, 0, 1, 0, 90), {0, 2}, 1},
      {make_arc(-2, 1, 0.5f, 0, 90), make_arc(4, -1, 1.5f, 0, 90), {1, 3}, 0},
      {make_arc(-2, 1, 0.5f, 0, 90), make_arc(4, -1, 1.5f, 0, 90), {1, 3}, 1},
  };
  for (const Case& c : cases) {
    Link out1 = make_line(0, 0, 0, 0);
    Link out2 = make_line(0, 0, 0, 0);
    // A return of 0 is success here, not a count, and both outputs are then filled. The inner
    // argument selects which pair of solutions comes back; the checks accept outer or inner
    // contact with each given circle.
    ASSERT_EQ(tangent_circles_through_point(c.c1.get(), c.c2.get(), &c.p, out1.get(), out2.get(),
                                            c.inner), 0)
        << c.p.x << "," << c.p.y << " inner " << c.inner;
    for (const Link* out : {&out1, &out2}) {
      const PointF centre = out->r[0].centre;
      const double rho = out->r[0].code;
      EXPECT_NEAR(distance(centre, c.p), rho, 1e-4) << c.p.x << " inner " << c.inner;
      EXPECT_TRUE(touches(centre, rho, c.c1.r[0].centre, c.c1.r[0].code)) << c.p.x << " inner " << c.inner;
      EXPECT_TRUE(touches(centre, rho, c.c2.r[0].centre, c.c2.r[0].code)) << c.p.x << " inner " << c.inner;
    }
  }
}

TEST_F(Geometry2dTest, TangentCirclesThroughPointDegenerate) {
  Link out1 = make_line(0, 0, 0, 0);
  Link out2 = make_line(0, 0, 0, 0);
  const PointF origin = {0, 0};
  // Both circles on one ray from the point, radii in proportion: no line of centres to solve.
  const Link a = make_arc(2, 0, 1, 0, 90);
  // Seen from the origin, the radius is half the distance for both circles, 1 / 2 and 2 / 4.
  const Link b = make_arc(4, 0, 2, 0, 90);
  EXPECT_EQ(tangent_circles_through_point(a.get(), b.get(), &origin, out1.get(), out2.get(), 0), -1);
  Link dot = make_arc(2, 0, 1, 0, 90);
  // The radius is zeroed by hand after the arc is built. Code 0 is also what a straight line
  // carries, so such a link is refused as a circle.
  dot.r[0].code = 0.0f;
  EXPECT_EQ(tangent_circles_through_point(dot.get(), b.get(), &origin, out1.get(), out2.get(), 0), -1);
}

TEST_F(Geometry2dTest, CirclesThroughPointTangentToLine) {
  struct Case {
    Link line;
    PointF p;
    float radius;
    int result;
    PointF c1, c2;
  };
  // A centre must be one radius from both the line and the point. For (0, 1) and radius 1 it is at
  // height 1, sideways by sqrt(1 - 0) = 1. Radius 0.5 leaves no sideways room, so both outputs get
  // the same circle and the count is 1. With 0.4 the centre would be 0.6 from the point, out of
  // reach. Looking from the line towards the point, the first centre is the one on the right, even
  // when the line is reversed.
  const Case cases[] = {
      {make_line(-5, 0, 5, 0), {0, 1}, 1.0f, 2, {1, 1}, {-1, 1}},
      {make_line(5, 0, -5, 0), {0, 1}, 1.0f, 2, {1, 1}, {-1, 1}},  // reversed line, same circles
      {make_line(-5, 0, 5, 0), {0, -1}, 1.0f, 2, {-1, -1}, {1, -1}},
      {make_line(-5, 0, 5, 0), {0, 1}, 0.5f, 1, {0, 0.5f}, {0, 0.5f}},
      {make_line(-5, 0, 5, 0), {0, 1}, 0.4f, 0, {}, {}},            // too small to reach
      {make_line(-5, 0, 5, 0), {2, 0}, 1.0f, 0, {}, {}},            // on the line
      {make_line(1, 1, 1, 1.0000005f), {0, 1}, 1.0f, 0, {}, {}},    // no line
  };
  for (const Case& c : cases) {
    Link out1 = make_line(0, 0, 0, 0);
    Link out2 = make_line(0, 0, 0, 0);
    // The wanted radius is passed in through the first output's code, so it has to be set before
    // the call.
    out1.r[0].code = c.radius;
    ASSERT_EQ(circles_through_point_tangent_line(c.line.get(), &c.p, out1.get(), out2.get()), c.result)
        << c.p.x << "," << c.p.y << " r " << c.radius;
    if (c.result == 0) continue;
    EXPECT_NEAR(out1.r[0].centre.x, c.c1.x, 1e-5);
    EXPECT_NEAR(out1.r[0].centre.y, c.c1.y, 1e-5);
    EXPECT_NEAR(out2.r[0].centre.x, c.c2.x, 1e-5);
    EXPECT_NEAR(out2.r[0].centre.y, c.c2.y, 1e-5);
  }
}

// ---- orientation and refitting ----

TEST_F(Geometry2dTest, PolygonOrientation) {
  struct Case {
    std::vector<link_test::Node> nodes;
    bool closed;
    uint8_t type;
    int result;
  };
  // Result 0 is counter-clockwise and 1 clockwise, judged from the links meeting at the rightmost
  // point. That choice explains the awkward rows: the rightmost node may be the first or last
  // record, may have a zero-length link before it, or may be outreached by an arc. The last two
  // rows share one counter-clockwise triangle and differ only in type: the text item answers 1
  // regardless.
  const Case cases[] = {
      {{at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0, 0)}, true, ITEM_POLYLINE, 0},
      {{at(0, 0), at(0, 1), at(1, 1), at(1, 0), at(0, 0)}, true, ITEM_POLYLINE, 1},
      // the rightmost node is the first one: the incoming link wraps from the last record
      {{at(2, 0), at(0, 1), at(0, -1), at(2, 0)}, true, ITEM_POLYLINE, 0},
      {{at(2, 0), at(0, -1), at(0, 1), at(2, 0)}, true, ITEM_POLYLINE, 1},
      // a zero-length link arriving at the rightmost node is passed over
      {{at(0, 0), at(0, 2), at(2, 2), at(2, 2), at(2, 0), at(0, 0)}, true, ITEM_POLYLINE, 1},
      // an arc bulging right past every node decides by its own direction
      {{at(0, 0), arc_from(1, 0, 1, 0.5f, false), at(1, 1), at(0, 1), at(0, 0)}, true, ITEM_POLYLINE, 0},
      {{at(0, 0), at(0, 1), arc_from(1, 1, 1, 0.5f, true), at(1, 0), at(0, 0)}, true, ITEM_POLYLINE, 1},
      // open item: the closing chord stands in for the missing link
      {{at(0, 0), at(2, 0), at(0, 2)}, false, ITEM_POLYLINE, 0},
      // the rightmost point is the open item's last one
      {{at(0, 0), at(0, 2), at(2, 0)}, false, ITEM_POLYLINE, 1},
      {{at(0, 0), at(0, -2), at(2, 0)}, false, ITEM_POLYLINE, 0},
      {{at(0, 0), at(1, 0), at(0, 1), at(0, 0)}, true, ITEM_CIRCLE, 0},
      {{at(0, 0), at(1, 0), at(0, 1), at(0, 0)}, true, ITEM_TEXT, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    DrawingItem* item = add_item(cases[i].nodes, cases[i].closed, cases[i].type);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(polygon_orientation(item), cases[i].result) << "case " << i;
  }
}

TEST_F(Geometry2dTest, OrientationOfOpenFullCircleIsItsDirection) {
  for (bool clockwise : {false, true}) {
    // Start and end node coincide, which makes the arc a full circle. Its nodes enclose no area,
    // so just the clockwise flag can tell the orientation.
    DrawingItem* item = add_item({arc_from(1, 0, 0, 0, clockwise), at(1, 0)}, false);
    ASSERT_NE(item, nullptr);
    EXPECT_NEAR(item_nodes(item)[0].sweep, 2 * PI, 1e-5);
    EXPECT_EQ(polygon_orientation(item), clockwise ? 1 : 0);
  }
}

TEST_F(Geometry2dTest, RefitItemArcsPutsArcsBackOnTheirNodes) {
  DrawingItem* item = add_item({at(-2, 0), arc_from(0, 0, 1, 0), at(2, 0), arc_from(2, 0, 2, 1), at(2, 0)}, false);
  ASSERT_NE(item, nullptr);
  // This points into the item's own records, so the writes below change the item that is refitted.
  LinkRecord* r = item_nodes(item);
  // A node moved: the half circle's centre is stale.
  r[2].point = {2.4f, 0};
  r[3] = r[3];
  // The chord is now 2.4 long, so the old radius of 1 can no longer span it: at least 1.2 is
  // needed. The refit has to change both centre and code, which is why the checks compare
  // distances with the new code and not with 1.
  r[1].centre = {1.1f, 0.3f};
  // The second arc is a circle code: it is re-derived elsewhere and must keep its code here.
  r[3].sweep = SWEEP_RADIUS_CIRCLE;
  // In this form the sweep field holds a marker instead of an angle, the centre sits on the node
  // itself and the code keeps the radius. Refitting it as an ordinary arc would overwrite these
  // values.
  r[3].centre = r[3].point;
  r[3].code = 1.0f;
  refit_item_arcs(item);
  EXPECT_NEAR(distance(r[1].centre, r[1].point), r[1].code, 1e-5);
  EXPECT_NEAR(distance(r[1].centre, r[2].point), r[1].code, 1e-5);
  EXPECT_EQ(r[3].sweep, SWEEP_RADIUS_CIRCLE);
  EXPECT_EQ(r[3].code, 1.0f);
}

TEST_F(Geometry2dTest, CopyNodePosition) {
  Link a = make_line(1, 2, 3, 4);
  Link b = make_line(5, 6, 7, 8);
  // Both z and code are set on the source, since they are treated differently: the position
  // including z is copied, while the target keeps its own code of 0 and so remains a straight
  // line.
  b.r[0].z = -0.5f;
  b.r[0].code = 3.0f;
  copy_node_position(a.get(), b.get());
  EXPECT_EQ(a.r[0].point.x, 5.0f);
  EXPECT_EQ(a.r[0].point.y, 6.0f);
  EXPECT_EQ(a.r[0].z, -0.5f);
  EXPECT_EQ(a.r[0].code, 0.0f);
}

}  // namespace
