/*
 * Checks plane helpers for angles, vectors, lines, quadratic roots and arcs against values worked
 * out by hand. Results come back through the return value, an out pointer or both, so the tests
 * check the success code as well as the numbers. Some helpers read state that outlives a call: the
 * rotation pair and the double-root tolerance in g_float2d, and the radius and angle that the arc
 * stepper remembers. Calls that set this state must therefore come before the calls that use it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/float2d.h"
#include "tests/support/pi.h"

namespace {

// Tests write rotation_cos, rotation_sin and double_root_tolerance straight into g_float2d and do
// not put them back. The reset before each test keeps, for example, a tolerance raised to 1e-4
// from merging roots in a later test.
class Float2dTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_float2d_state(); }
};

TEST_F(Float2dTest, PointAngleIsCounterClockwiseFromPlusXInZeroToTwoPi) {
  struct Case {
    PointF to;
    double expected;
  };
  // Angles below the X axis are expected as positive values, so (0, -1) gives 1.5 pi and not
  // -pi/2. The last entry has target and origin equal, where no direction exists, and pins the
  // answer to 0.
  const Case cases[] = {
      {{1, 0}, 0.0},          {{-1, 0}, PI},          {{0, 1}, PI / 2},
      {{0, -1}, 1.5 * PI},    {{1, 1}, PI / 4},       {{-1, 1}, 0.75 * PI},
      {{-1, -1}, 1.25 * PI},  {{1, -1}, 1.75 * PI},   {{0, 0}, 0.0},
  };
  const PointF origin = {0, 0};
  for (const Case& c : cases) {
    EXPECT_NEAR(point_angle(&origin, &c.to), c.expected, 1e-6)
        << "to (" << c.to.x << ", " << c.to.y << ")";
  }
}

TEST_F(Float2dTest, DirectionAngleTreatsTinyOffsetsAsAxes) {
  struct Case {
    float x2, y2;
    float expected;
  };
  const Case cases[] = {
      {1.0f, 0.0000005f, 0.0f},         // below the 1e-6 guard: along +X
      {-1.0f, 0.0000005f, std::numbers::pi_v<float>},  // along -X
      {0.0000005f, 2.0f, ANGLE_HALF_PI_F},
      {0.0000005f, -2.0f, ANGLE_THREE_HALF_PI_F},
      {1.0f, -1.0f, static_cast<float>(1.75 * PI)},
  };
  // EXPECT_FLOAT_EQ allows four units in the last place, which near zero is next to nothing. An
  // unsnapped angle of about 5e-7 would therefore fail the first row.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(xy_direction_angle(0.0f, 0.0f, c.x2, c.y2), c.expected)
        << "to (" << c.x2 << ", " << c.y2 << ")";
  }
}

TEST_F(Float2dTest, NormalizeVectorRefusesTinyVectorsAndLeavesOutAlone) {
  const PointF tiny = {1e-12f, 0.0f};
  // The 7s are sentinels: a refused vector must return 0 and leave them in place, so a caller has
  // to test the result before using out.
  PointF out = {7.0f, 7.0f};
  EXPECT_EQ(normalize_vector(&tiny, &out), 0);
  EXPECT_EQ(out.x, 7.0f);
  const PointF v = {3.0f, 4.0f};
  ASSERT_EQ(normalize_vector(&v, &out), 1);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.y, 0.8f);
}

// The right-hand normal of a direction (dx, dy) is (dy, -dx). East (1, 0) gives (0, -1), so (2, 3)
// moved by 1.5 lands on (2, 1.5); north gives (1, 0) and lands on (3.5, 3).
TEST_F(Float2dTest, OffsetAlongNormalMovesToTheRightOfTravel) {
  const PointF p = {2.0f, 3.0f};
  const PointF east = {1.0f, 0.0f};
  const PointF north = {0.0f, 1.0f};
  PointF out;
  offset_along_normal(&p, &east, 1.5, &out);
  EXPECT_FLOAT_EQ(out.x, 2.0f);
  EXPECT_FLOAT_EQ(out.y, 1.5f);  // travelling east, the right is south
  offset_along_normal(&p, &north, 1.5, &out);
  EXPECT_FLOAT_EQ(out.x, 3.5f);  // travelling north, the right is east
  EXPECT_FLOAT_EQ(out.y, 3.0f);
}

TEST_F(Float2dTest, MirrorAndRotateAboutAPoint) {
  const PointF p = {1.0f, 1.0f};
  const PointF a = {0.0f, 0.0f};
  const PointF b = {4.0f, 0.0f};
  PointF out;
  ASSERT_EQ(mirror_point_two_points(&p, &a, &b, &out), 1);
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_FLOAT_EQ(out.y, -1.0f);
  // Two equal axis points define no mirror line, which is reported as 0.
  EXPECT_EQ(mirror_point_two_points(&p, &a, &a, &out), 0);

  const PointF q = {2.0f, 1.0f};
  const PointF centre = {1.0f, 1.0f};
  // The output comes first in this call, unlike the mirror call above. Relative to the centre q is
  // (1, 0); a quarter turn makes it (0, 1), and adding the centre back gives (1, 2).
  rotate_point_about(&out, &q, &centre, PI / 2);
  EXPECT_NEAR(out.x, 1.0f, 1e-6);
  EXPECT_NEAR(out.y, 2.0f, 1e-6);

  g_float2d.rotation_cos = 0.0;
  g_float2d.rotation_sin = 2.0;  // a quarter turn with a scale of 2
  double x, y;
  // The pair is applied as it stands, without being normalised: x = 1 * 0 - 0 * 2 = 0 and y = 1 *
  // 2 + 0 * 0 = 2.
  rotate_by_current_angle(&x, &y, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(x, 0.0);
  EXPECT_DOUBLE_EQ(y, 2.0);
}

TEST_F(Float2dTest, SlopeOfAVerticalLineIsHuge) {
  double slope = 0, intercept = 0;
  const PointF a = {2.0f, 1.0f};
  const PointF up = {2.0f, 5.0f};
  line_slope_intercept(&a, &up, &slope, &intercept);
  EXPECT_EQ(slope, 900000000000.0);
  const PointF b = {4.0f, 5.0f};
  line_slope_intercept(&a, &b, &slope, &intercept);
  EXPECT_DOUBLE_EQ(slope, 2.0);
  EXPECT_DOUBLE_EQ(intercept, -3.0);
}

TEST_F(Float2dTest, QuadraticRootsAscendingWithDegenerateCases) {
  struct Case {
    double a, b, c;
    int count;
    double r1, r2;
  };
  // Dividing by a negative leading term would swap the two roots, which the second row rules out.
  // A linear equation counts 0 roots, while a and b both zero gives -1, so callers can tell the
  // two apart.
  const Case cases[] = {
      {1, -3, 2, 2, 1, 2},
      {-1, 3, -2, 2, 1, 2},     // negative leading term: still ascending
      {1, -2, 1, 1, 1, 0},      // double root
      {1, 0, 1, 0, 0, 0},       // no real root
      {0, 2, 1, 0, 0, 0},       // linear: no roots reported
      {0, 0, 1, -1, 0, 0},      // nothing to solve
  };
  for (const Case& c : cases) {
    double roots[2] = {-99, -99};
    const int count = quadratic_roots(c.a, c.b, c.c, roots);
    EXPECT_EQ(count, c.count) << c.a << " t^2 + " << c.b << " t + " << c.c;
    if (count >= 1) {
      EXPECT_DOUBLE_EQ(roots[0], c.r1);
    }
    if (count == 2) {
      EXPECT_DOUBLE_EQ(roots[1], c.r2);
    }
  }
}

TEST_F(Float2dTest, QuadraticRootsSharedToleranceMergesNearRoots) {
  double roots[2];
  // Discriminant 1e-6: two roots at rest, one when the tolerance is raised.
  EXPECT_EQ(quadratic_roots(1, -2, 1 - 1e-6, roots), 2);
  g_float2d.double_root_tolerance = 1e-4;
  EXPECT_EQ(quadratic_roots(1, -2, 1 - 1e-6, roots), 1);
  EXPECT_DOUBLE_EQ(roots[0], 1.0);
}

// The float version has another contract: 0 means success instead of a root count, the larger root
// comes first, and a linear equation and one without real roots both give -1.
TEST_F(Float2dTest, QuadraticRootsFloatTwin) {
  float r1 = 0, r2 = 0;
  ASSERT_EQ(quadratic_roots_f(1, -3, 2, &r1, &r2), 0);
  EXPECT_FLOAT_EQ(r1, 2.0f);
  EXPECT_FLOAT_EQ(r2, 1.0f);
  EXPECT_EQ(quadratic_roots_f(0, -3, 2, &r1, &r2), -1);
  EXPECT_EQ(quadratic_roots_f(1, 0, 1, &r1, &r2), -1);
}

// Sums the chord vectors from the start point; returns the end point.
PointD walk_chords(const PointD* vectors, int count, double radius, double start) {
  // The vectors are steps from point to point, not positions, so the walk needs the start point on
  // a circle about the origin.
  double x = radius * std::cos(start);
  double y = radius * std::sin(start);
  for (int i = 0; i < count; ++i) {
    x += vectors[i].x;
    y += vectors[i].y;
  }
  return PointD{x, y};
}

TEST_F(Float2dTest, ArcToChordStepsCountsAndEndsOnTheEndAngle) {
  struct Case {
    double start, end;
    int clockwise;
    double step;
    int count;
  };
  // The quotient of sweep and step is rounded to the nearest count: 1.571 / 0.1 = 15.7 gives 16
  // and 6.283 / 0.1 = 62.8 gives 63, while 0.14 / 0.1 = 1.4 comes down to one chord and so to
  // nothing.
  const Case cases[] = {
      {0.0, PI / 2, 0, 0.1, 16},
      {PI / 2, 0.0, 1, 0.1, 16},         // clockwise the same quarter
      {0.0, 0.0, 0, 0.1, 63},            // equal angles: a full circle
      {0.0, PI / 2, 0, 0.000001, 0},     // a step below 0.00001 writes nothing
      {0.0, 0.14, 0, 0.1, 0},            // one chord or fewer writes nothing
      {0.0, 2 * PI - 0.001, 0, 0.00002, 2000},  // the step count is capped
  };
  static PointD vectors[ARC_CHORD_STEPS_MAX];
  const double radius = 5.0;
  for (const Case& c : cases) {
    const int count = arc_to_chord_steps(vectors, c.start, c.end, radius, c.clockwise, c.step);
    EXPECT_EQ(count, c.count) << "from " << c.start << " to " << c.end;
    // With a count of 0 the buffer still holds an earlier case's vectors, so there is nothing to
    // walk.
    if (count == 0) continue;
    const PointD end = walk_chords(vectors, count, radius, c.start);
    // The capped case must reach its end angle too: its 2000 chords each span about 0.00314 rad
    // instead of the requested 0.00002.
    EXPECT_NEAR(end.x, radius * std::cos(c.end), 1e-4) << "from " << c.start << " to " << c.end;
    EXPECT_NEAR(end.y, radius * std::sin(c.end), 1e-4) << "from " << c.start << " to " << c.end;
  }
}

TEST_F(Float2dTest, ArcFromCentreOffsetGivesRadiusAndAngles) {
  double start = -1, end = -1;
  // Start at the origin, centre one unit right, end two units right: a half circle.
  EXPECT_DOUBLE_EQ(arc_from_centre_offset(2.0, 0.0, 1.0, 0.0, &start, &end), 1.0);
  // Angles are taken at the centre. Seen from (1, 0) the start lies at (-1, 0), angle pi, and the
  // end at (1, 0), angle 0.
  EXPECT_DOUBLE_EQ(start, std::numbers::pi);
  EXPECT_DOUBLE_EQ(end, 0.0);
}

TEST_F(Float2dTest, ArcTextStepperLimitsStepsAndWraps) {
  // The first argument selects the action: -1 stores the radius, -2 stores the angle, 1 steps
  // counter-clockwise and 0 clockwise by distance / radius. Each step starts from the angle the
  // last one left: 0.5, 1.5, 1.0, 0.2, then -0.3 wrapped to 2 pi - 0.3. Reordering the calls
  // changes every later expectation.
  step_angle_along_arc(-1, 2.0);  // radius 2
  step_angle_along_arc(-2, 0.5);  // at 0.5 rad
  EXPECT_NEAR(step_angle_along_arc(1, 5.0), 1.5, 1e-12);  // 5 / 2 = 2.5 rad limited to 1
  EXPECT_NEAR(step_angle_along_arc(0, 1.0), 1.0, 1e-12);  // clockwise half a radian
  EXPECT_NEAR(step_angle_along_arc(0, 1.6), 0.2, 1e-12);
  EXPECT_NEAR(step_angle_along_arc(0, 1.0), 2 * PI - 0.3, 1e-12);  // below 0 wraps up
}

TEST_F(Float2dTest, DoubleTwins) {
  const PointD a = {1.0, 2.0};
  const PointD b = {4.0, 6.0};
  EXPECT_DOUBLE_EQ(point_distance_d(&a, &b), 5.0);
  // Cross product 1 * 6 - 2 * 4 = -2, and dot product 1 * 4 + 2 * 6 = 16.
  EXPECT_DOUBLE_EQ(cross_product_d(&a, &b), -2.0);
  EXPECT_DOUBLE_EQ(dot_product_d(&a, &b), 16.0);
  PointD m;
  midpoint_d(&a, &b, &m);
  EXPECT_DOUBLE_EQ(m.x, 2.5);
  EXPECT_DOUBLE_EQ(m.y, 4.0);
}

}  // namespace
