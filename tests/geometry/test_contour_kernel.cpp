// The contour kernel's conventions and operations on small worked figures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/contour_kernel.h"
#include "tests/geometry/contour_shapes.h"
#include "tests/support/pi.h"

using contour_test::arc_corner;
using contour_test::arc_link;
using contour_test::Corner;
using contour_test::line_corner;
using contour_test::line_link;
using contour_test::Shape;

namespace {

// Tests here write to the global g_contour_kernel: one plants a status bit, another installs a
// message hook, and one expects EngineStatus to be 0 at its end. Resetting before each body makes
// the results independent of test order. Nothing is reset afterwards, so the state left by the
// last test stays until someone else resets it.
class ContourKernel : public ::testing::Test {
 protected:
  void SetUp() override { reset_contour_kernel_state(); }
};

// The unit square (0,0) (1,0) (1,1) (0,1), counter-clockwise.
Shape unit_square_shape() {
  // One closed contour whose links are 0 to 3, so callers pass that range directly, and a contour
  // added after it starts at link 4.
  Shape s;
  s.add_closed({line_corner(0, 0), line_corner(1, 0), line_corner(1, 1), line_corner(0, 1)});
  s.set_bounds();
  return s;
}

// A bearing is atan2(dx, dy) with negative results raised by a full turn: (-1, 0) gives -pi/2 and
// so 3 pi/2. The zero vector is the exception: atan2 would answer 0, but the kernel's answer is
// pi/2.
TEST_F(ContourKernel, BearingsRunClockwiseFromPlusY) {
  struct Case {
    double dx, dy, bearing;
  } cases[] = {
      {0, 1, 0},           {1, 0, PI / 2},      {0, -1, PI},
      {-1, 0, 3 * PI / 2}, {0, 0, PI / 2},      {1, 1, PI / 4},
      {-1, 1, 7 * PI / 4}, {1, -1, 3 * PI / 4}, {-3, -3, 5 * PI / 4},
      {1e-25, 0, PI / 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(bearing_angle(c.dx, c.dy), c.bearing, 1e-12) << "vector " << c.dx << ", " << c.dy;
  }
}

// Bearings are remembered by their vectors: vectors that share a slot, and the same vectors
// asked again after others pushed them out, each keep their own bearing to the bit.
TEST_F(ContourKernel, BearingsAskedAgainAnswerTheSameBits) {
  // The seed is fixed, so a failing vector can be found again by its index. The vectors are all
  // asked once in order and then once more backwards, and both answers are compared.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-50.0, 50.0);
  std::vector<std::pair<double, double>> vectors(20000);
  // A third share their x, a third their y.
  for (size_t i = 0; i < vectors.size(); ++i) {
    vectors[i] = {i % 3 == 0 ? 3.0 : u(rng), i % 3 == 1 ? -4.0 : u(rng)};
  }
  // These two replace random entries with a zero vector and one of almost no length. Plain atan2
  // is no reference for them, so the loop below leaves them out of that comparison; they must
  // still repeat their first answer.
  vectors[17] = {0.0, 0.0};
  vectors[18] = {-0.0, -1e-30};
  std::vector<double> first;
  for (const auto& v : vectors) first.push_back(bearing_angle(v.first, v.second));
  // The test decrements i after comparing it, so the unsigned index runs from 19999 down to 0
  // without wrapping. Going backwards varies how much happens between the two askings: vector
  // 19999 is asked again at once, vector 0 after 39,998 other calls.
  for (size_t i = vectors.size(); i-- > 0;) {
    const auto& v = vectors[i];
    const double again = bearing_angle(v.first, v.second);
    // Compared without a tolerance: an answer that belongs to a neighbouring vector, or one
    // computed along a slightly different path the second time, fails here even if it is off in
    // the last digit.
    EXPECT_EQ(again, first[i]) << "vector " << v.first << ", " << v.second;
    // With x as the first argument atan2 measures clockwise from +Y in the range -pi to pi.
    // Raising the negative half by a full turn gives the kernel's range: (3, -4) stays at about
    // 2.498, (-4, 3) goes from -0.927 to 5.356.
    double expected = std::atan2(v.first, v.second);
    if (expected < 0.0) expected += 2 * PI;
    if (i != 17 && i != 18) {
      EXPECT_NEAR(again, expected, 1e-9) << "vector " << i;
    }
  }
  EXPECT_NEAR(first[17], PI / 2, 1e-12);
}

// The drawing measures angles counter-clockwise from +X; the kernel's bearings run
// clockwise from +Y. A drawing angle a is the bearing pi/2 - a, and a clockwise arc runs
// through increasing bearings.
TEST_F(ContourKernel, BearingConventionAgainstDrawingAngles) {
  for (double a = 0.0; a < 2 * PI; a += 0.3) {
    // fmod keeps the sign of its first argument, so two turns are added to keep it positive. For a
    // = 3 the bearing pi/2 - 3 is -1.429; adding 4 pi gives 11.137, and the remainder is 4.854.
    double expected = std::fmod(PI / 2 - a + 4 * PI, 2 * PI);
    const double got = bearing_angle(std::cos(a), std::sin(a));
    // Close to bearing 0 rounding can put one value just above 0 and the other just below 2 pi.
    // They name the same direction, so the expected value is moved by a turn towards the one
    // received before they are compared.
    if (std::fabs(got - expected) > PI) expected += got > expected ? 2 * PI : -2 * PI;
    EXPECT_NEAR(got, expected, 1e-12) << "drawing angle " << a;
  }
  // Quarter arc about the origin from (0,1) to (1,0), clockwise: bearings 0 to pi/2.
  Shape s;
  s.add_node(0, 1);
  s.add_node(1, 0);
  s.add_node(0, 0);
  s.links.push_back(arc_link(0, 1, 2, 1.0, CONTOUR_CLOCKWISE));
  double x, y;
  // A quarter of the way along a sweep of pi/2 is bearing pi/8. Since bearings start at +Y, x is
  // the sine and y the cosine, the reverse of the usual pairing.
  point_at_contour_parameter(s.links.data(), s.nodes.data(), &x, &y, 0.25);
  EXPECT_NEAR(x, std::sin(PI / 8), 1e-12);
  EXPECT_NEAR(y, std::cos(PI / 8), 1e-12);
  segment_midpoint(s.links[0], s.nodes.data(), &x, &y);
  EXPECT_NEAR(x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(y, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(segment_length(s.links[0], s.nodes.data()), PI / 2, 1e-12);
}

// The chord from (0,0) to (2,0) has half length 1, so radius sqrt(2) puts the centre sqrt(2 - 1) =
// 1 off the midpoint, at (1,1) or (1,-1). The reference point picks the side and nothing else.
// With radius 0.5 no circle reaches both ends, and the midpoint is the answer; with coinciding
// ends it is that point, whatever the reference says.
TEST_F(ContourKernel, ArcCentreFromChord) {
  struct Case {
    double x1, y1, x2, y2, rx, ry, r, cx, cy;
    const char* what;
  } cases[] = {
      {0, 0, 2, 0, 1, 5, std::sqrt(2.0), 1, 1, "reference above: upper centre"},
      {0, 0, 2, 0, 1, -5, std::sqrt(2.0), 1, -1, "reference below: lower centre"},
      {0, 0, 2, 0, 1, 0, std::sqrt(2.0), 1, 1, "tie goes to the left of P1->P2"},
      {2, 0, 0, 0, 1, 0, std::sqrt(2.0), 1, -1, "tie, chord reversed: left is below"},
      {0, 0, 2, 0, 1, 5, 0.5, 1, 0, "radius below half the chord: midpoint"},
      {0, 0, 2, 0, 1, 5, 1.0, 1, 0, "half circle"},
      {0, 0, 0, 0, 3, 3, 1.0, 0, 0, "coinciding points"},
  };
  for (const Case& c : cases) {
    double cx, cy;
    arc_centre_from_chord(c.x1, c.y1, c.x2, c.y2, c.rx, c.ry, c.r, &cx, &cy);
    EXPECT_NEAR(cx, c.cx, 1e-12) << c.what;
    EXPECT_NEAR(cy, c.cy, 1e-12) << c.what;
  }
}

TEST_F(ContourKernel, FitArcCentreToChord) {
  // A half circle of radius 16.5 about (100, 20) whose ends were rounded to a thousandth: the
  // radius alone would put the centre 0.1 off; the known centre slides onto the bisector. A
  // quarter circle keeps the radius's centre.
  struct Case {
    // The field within is the tolerance of each row, and 0 demands the exact centre. In the second
    // row the known centre (1.2, 0.01) drops onto the bisector x = 1 and keeps its height of 0.01.
    // In the third the reference (1,5) merely picks the side, and the radius gives (1,1).
    double x1, y1, x2, y2, rx, ry, r, cx, cy, within;
    const char* what;
  } cases[] = {
      {89.3595, 7.389, 110.6405, 32.611, 100, 20, 16.5, 100, 20, 1e-3, "rounded half circle"},
      {0, 0, 2, 0, 1.2, 0.01, 1.0, 1, 0.01, 1e-12, "half circle: the known centre moved onto the bisector"},
      {0, 0, 2, 0, 1, 5, std::sqrt(2.0), 1, 1, 1e-12, "quarter circle: by the radius"},
      {810.13, 1180.96, 810.13, 1180.96, 810.13, 1170.3, 10.66, 810.13, 1170.3, 0,
       "ends on one point: the centre stays"},
  };
  for (const Case& c : cases) {
    double cx, cy;
    fit_arc_centre_to_chord(c.x1, c.y1, c.x2, c.y2, c.rx, c.ry, c.r, &cx, &cy);
    EXPECT_NEAR(cx, c.cx, c.within) << c.what;
    EXPECT_NEAR(cy, c.cy, c.within) << c.what;
    // Both ends lie on the fitted circle.
    EXPECT_NEAR(std::hypot(c.x1 - cx, c.y1 - cy), std::hypot(c.x2 - cx, c.y2 - cy), 1e-9) << c.what;
  }
}

TEST_F(ContourKernel, StrictlyBetween) {
  // The middle argument must lie in the open interval between the outer two, which may come in
  // either order. Equality with an end counts as not between, so an empty interval such as 1, 1, 1
  // holds nothing.
  struct Case {
    double a, b, c;
    bool between;
  } cases[] = {
      {0, 1, 2, true},  {2, 1, 0, true},  {0, 0, 2, false},    {0, 2, 2, false},
      {0, 3, 2, false}, {1, 1, 1, false}, {-1, -0.5, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strictly_between(c.a, c.b, c.c), c.between) << c.a << " " << c.b << " " << c.c;
  }
}

TEST_F(ContourKernel, ArcParametersOfAngles) {
  // A parameter is the share of the sweep covered from start in the arc's direction, with
  // crossings of bearing 0 unwrapped. Clockwise from 2 pi - 0.2 to 0.2 the sweep is 0.4: bearing
  // 0.1 lies 0.3 past the start and gives 0.75, bearing 2 pi - 0.1 lies 0.1 past it and gives
  // 0.25. The last row has hardly any sweep and must still give finite parameters.
  struct Case {
    double a1, a2, start, end;
    int32_t direction;
    double t1, t2;
    const char* what;
  } cases[] = {
      {PI / 4, PI / 2, 0, PI / 2, CONTOUR_CLOCKWISE, 0.5, 1.0, "clockwise quarter"},
      {0.1, 2 * PI - 0.1, 2 * PI - 0.2, 0.2, CONTOUR_CLOCKWISE, 0.75, 0.25,
       "clockwise across bearing 0"},
      {PI / 4, 0, PI / 2, 0, CONTOUR_COUNTER_CLOCKWISE, 0.5, 1.0, "counter-clockwise quarter"},
      {2 * PI - 0.1, 0.1, 0.2, 2 * PI - 0.2, CONTOUR_COUNTER_CLOCKWISE, 0.75, 0.25,
       "counter-clockwise across bearing 0"},
      {1.0, 1.0, 1.0, 1.0 + 1e-10, CONTOUR_CLOCKWISE, 0.0, 0.0, "no sweep: span 1e-6"},
  };
  for (const Case& c : cases) {
    double t1, t2;
    arc_parameters_of_angles(c.a1, c.a2, c.start, c.end, c.direction, &t1, &t2);
    EXPECT_NEAR(t1, c.t1, 1e-9) << c.what;
    EXPECT_NEAR(t2, c.t2, 1e-9) << c.what;
  }
}

// The angle is the one on the left of the path between the incoming and the outgoing segment: pi
// means straight on, less than pi a left turn, more than pi a right turn, and 0 doubling back. An
// arc counts by its tangent at the shared node, so the same arc gives pi or 0 depending on its
// direction. A next segment without length counts as straight on.
TEST_F(ContourKernel, JointAngles) {
  // Nodes: 0 (0,0), 1 (1,0), 2 (2,0), 3 (1,1), 4 (1,-1), 5 (1,1) centre of a tangent arc.
  Shape s;
  // Nodes 3 and 5 share a position but play different parts, one as an end point and one as an arc
  // centre. The cases below refer to nodes by number, so the order of this list matters.
  for (const ContourNode& n :
       std::vector<ContourNode>{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, -1}, {1, 1}})
    s.add_node(n.x, n.y);
  struct Case {
    ContourLink in, out;
    double angle;
    const char* what;
  } cases[] = {
      {line_link(0, 1), line_link(1, 2), PI, "straight on"},
      {line_link(0, 1), line_link(1, 3), PI / 2, "left turn"},
      {line_link(0, 1), line_link(1, 4), 3 * PI / 2, "right turn"},
      {line_link(0, 1), line_link(1, 0), 0.0, "straight back"},
      {line_link(0, 1), line_link(1, 1), PI, "degenerate next segment"},
      // A counter-clockwise arc about (1,1) leaves (1,0) heading +x: straight on.
      {line_link(0, 1), arc_link(1, 3, 5, 1.0, CONTOUR_COUNTER_CLOCKWISE), PI, "tangent arc"},
      // The clockwise arc about (1,1) leaves (1,0) heading -x: straight back.
      {line_link(0, 1), arc_link(1, 3, 5, 1.0, CONTOUR_CLOCKWISE), 0.0, "arc doubling back"},
  };
  for (const Case& c : cases) {
    const ContourLink pair[2] = {c.in, c.out};
    const double angle = joint_angle(pair, s.nodes.data(), 0, 1);
    // Doubling back sits on the seam of the angle range, where rounding can give a hair above 0 or
    // a hair below 2 pi. Both are accepted; a plain comparison with 0 would reject the second.
    if (c.angle == 0.0) {
      EXPECT_TRUE(angle < 1e-9 || angle > 2 * PI - 1e-9) << c.what << ": " << angle;
    } else {
      EXPECT_NEAR(angle, c.angle, 1e-9) << c.what;
    }
  }
}

TEST_F(ContourKernel, OrientationOfFigures) {
  const double v = 0.999897623083;
  // A corner describes the link that leaves it: in the half disc the line runs from (0,1) down to
  // (0,-1), and the arc returns from there through (1,0). In the dented square the arc about
  // (-1,1) has radius sqrt(2) and reaches x = 0.414, well left of the corners at x = 2. The
  // quadrilateral's shoelace sum is about 5 + 4 = 9, positive and so counter-clockwise.
  struct Case {
    std::vector<Corner> corners;
    int32_t orientation;
    const char* what;
  } cases[] = {
      {{line_corner(0, 0), line_corner(1, 0), line_corner(1, 1), line_corner(0, 1)},
       CONTOUR_COUNTER_CLOCKWISE,
       "square"},
      {{line_corner(0, 1), line_corner(1, 1), line_corner(1, 0), line_corner(0, 0)},
       CONTOUR_CLOCKWISE,
       "square reversed"},
      // Half disc right of the y axis: the rightmost point (1,0) lies inside the arc.
      {{line_corner(0, 1), arc_corner(0, -1, 0, 0, CONTOUR_COUNTER_CLOCKWISE)},
       CONTOUR_COUNTER_CLOCKWISE,
       "half disc, arc holds the rightmost point"},
      {{arc_corner(0, 1, 0, 0, CONTOUR_CLOCKWISE), line_corner(0, -1)},
       CONTOUR_CLOCKWISE,
       "half disc reversed"},
      // The rightmost node (0.5,0) is the notch's reflex corner, whose turn says clockwise;
      // the arc through (1,0) lies further right and decides.
      {{arc_corner(0, -1, 0, 0, CONTOUR_COUNTER_CLOCKWISE), line_corner(0, 1), line_corner(0.5, 0)},
       CONTOUR_COUNTER_CLOCKWISE,
       "notched half disc"},
      // An arc that passes its own rightmost point (a dent in the left side) but lies left
      // of the square's corners does not decide.
      {{line_corner(0, 0), line_corner(2, 0), line_corner(2, 2),
        arc_corner(0, 2, -1, 1, CONTOUR_CLOCKWISE)},
       CONTOUR_COUNTER_CLOCKWISE,
       "square with a dent"},
      {{line_corner(0, 0), line_corner(3, -2), line_corner(v, 1), line_corner(-2, 2)},
       CONTOUR_COUNTER_CLOCKWISE,
       "quadrilateral"},
  };
  for (const Case& c : cases) {
    Shape s;
    s.add_closed(c.corners);
    EXPECT_EQ(contour_orientation(s.links.data(), s.nodes.data(), s.firsts[0], s.lasts[0]),
              c.orientation)
        << c.what;
  }
}

// At a spike the path comes back the way it went out, so the turn at the rightmost node
// decides nothing; the enclosed area does.
TEST_F(ContourKernel, OrientationWithSpikeAtRightmostNode) {
  // The spike runs from (1,0.5) to the rightmost node (2,0.5) and back along itself. It adds no
  // area, so the sign comes from the unit square, which is counter-clockwise.
  Shape s;
  s.add_closed({line_corner(0, 0), line_corner(1, 0), line_corner(1, 0.5), line_corner(2, 0.5),
                line_corner(1, 0.5), line_corner(1, 1), line_corner(0, 1)});
  EXPECT_EQ(contour_orientation(s.links.data(), s.nodes.data(), 0, 6), CONTOUR_COUNTER_CLOCKWISE);
  // Reversal turns the spike into itself, so a rule that looked just at the rightmost node would
  // see the same picture both times. The answer has to change with the direction of the square.
  reverse_contour(s.links.data(), 0, 6);
  EXPECT_EQ(contour_orientation(s.links.data(), s.nodes.data(), 0, 6), CONTOUR_CLOCKWISE);
}

TEST_F(ContourKernel, SegmentLengths) {
  Shape s;
  s.add_node(0, 0);      // 0
  s.add_node(3, 4);      // 1
  s.add_node(0, 2);      // 2
  s.add_node(1e-11, 0);  // 3
  s.add_node(2, 0);      // 4
  // Arcs whose ends coincide are not symmetric: clockwise the sweep is 0, counter-clockwise it is
  // a full turn, 2 pi times radius 2 = 4 pi. Turning round the direction of such an arc therefore
  // changes its length. A line of almost no length reports 1e-6 and not 0.
  struct Case {
    ContourLink segment;
    double length;
    const char* what;
  } cases[] = {
      {line_link(0, 1), 5.0, "3-4-5 line"},
      {line_link(0, 3), 1e-6, "line below 1e-10 counts as 1e-6"},
      {arc_link(2, 2, 0, 2.0, CONTOUR_CLOCKWISE), 0.0, "clockwise arc, coinciding ends"},
      {arc_link(2, 2, 0, 2.0, CONTOUR_COUNTER_CLOCKWISE), 4 * PI,
       "counter-clockwise, coinciding ends"},
      {arc_link(2, 4, 0, 2.0, CONTOUR_CLOCKWISE), PI, "clockwise quarter of radius 2"},
      {arc_link(2, 4, 0, 2.0, CONTOUR_COUNTER_CLOCKWISE), 3 * PI,
       "counter-clockwise three quarters"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(segment_length(c.segment, s.nodes.data()), c.length, 1e-12) << c.what;
  }
  const Shape square = unit_square_shape();
  EXPECT_NEAR(contour_length(square.links.data(), square.nodes.data(), 0, 3), 4.0, 1e-12);
}

TEST_F(ContourKernel, MergeableSegments) {
  Shape s;
  for (const ContourNode& n : std::vector<ContourNode>{
           {0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}, {2, 1e-6}, {1, 1}, {1, 1 + 1e-4}})
    s.add_node(n.x, n.y);
  // 0 (0,0) 1 (1,0) 2 (2,0) 3 (2,1) 4 (0,1) 5 (2,1e-6) 6 centre (1,1) 7 centre moved by 1e-4
  struct Case {
    ContourLink a, b;
    int32_t mergeable;
    const char* what;
  } cases[] = {
      {line_link(0, 1), line_link(1, 2), 1, "collinear"},
      {line_link(0, 2), line_link(2, 0), 1, "antiparallel"},
      {line_link(0, 1), line_link(1, 3), 0, "corner"},
      {line_link(0, 1), line_link(1, 5), 1, "bend of 1e-6"},
      {line_link(0, 0), line_link(0, 1), 1, "no length"},
      {arc_link(1, 3, 6, 1.0, CONTOUR_CLOCKWISE), arc_link(3, 4, 6, 1.0, CONTOUR_CLOCKWISE), 1,
       "one circle"},
      {arc_link(1, 3, 6, 1.0, CONTOUR_CLOCKWISE), arc_link(3, 4, 6, 1.0, CONTOUR_COUNTER_CLOCKWISE),
       0, "opposite directions"},
      {arc_link(1, 3, 6, 1.0, CONTOUR_CLOCKWISE), arc_link(3, 4, 7, 1.0, CONTOUR_CLOCKWISE), 0,
       "centres 1e-4 apart"},
      {arc_link(1, 3, 6, 1.0, CONTOUR_CLOCKWISE), arc_link(3, 4, 6, 1.0001, CONTOUR_CLOCKWISE), 0,
       "radii 1e-4 apart"},
      {arc_link(1, 3, 6, 1.0, CONTOUR_CLOCKWISE), line_link(3, 4), 0, "arc and line"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segments_mergeable(c.a, c.b, s.nodes.data()), c.mergeable) << c.what;
  }
}

TEST_F(ContourKernel, BoundingCircles) {
  Shape s;
  for (const ContourNode& n : std::vector<ContourNode>{{0, 1}, {1, 0}, {0, 0}, {0, -1}, {5e-7, 0}})
    s.add_node(n.x, n.y);
  // A line, and the quarter arc, get the circle on their chord: from (0,1) to (1,0) the centre is
  // (0.5,0.5) and the radius sqrt(2)/2. That circle would not hold an arc of more than half a
  // turn, so the three-quarter arc gets its own full circle. At exactly half a turn the two are
  // the same.
  struct Case {
    ContourLink segment;
    double radius, cx, cy;
    const char* what;
  } cases[] = {
      {line_link(0, 1), std::sqrt(0.5), 0.5, 0.5, "line: midpoint"},
      {arc_link(0, 1, 2, 1.0, CONTOUR_CLOCKWISE), std::sqrt(0.5), 0.5, 0.5, "quarter arc: chord"},
      {arc_link(0, 1, 2, 1.0, CONTOUR_COUNTER_CLOCKWISE), 1.0, 0, 0, "three quarters: circle"},
      {arc_link(0, 3, 2, 1.0, CONTOUR_CLOCKWISE), 1.0, 0, 0, "half circle: chord of length 2"},
      {line_link(2, 4), 0.0, 7, 7, "line below 1e-6: no circle, centre kept"},
  };
  for (const Case& c : cases) {
    ContourLink l = c.segment;
    // The value 7 marks an untouched centre. A line shorter than 1e-6 must report radius 0 and
    // leave the centre as it was, so such a centre may be stale and must not be relied on.
    l.bound_x = l.bound_y = 7;
    EXPECT_NEAR(segment_bounding_circle(&l, s.nodes.data()), c.radius, 1e-12) << c.what;
    EXPECT_NEAR(l.bound_radius, c.radius, 1e-12) << c.what;
    EXPECT_NEAR(l.bound_x, c.cx, 1e-12) << c.what;
    EXPECT_NEAR(l.bound_y, c.cy, 1e-12) << c.what;
  }
}

TEST_F(ContourKernel, DistanceToSegment) {
  Shape s;
  for (const ContourNode& n : std::vector<ContourNode>{{0, 0}, {4, 0}, {0, 1}, {1, 0}, {0, 0}})
    s.add_node(n.x, n.y);
  ContourLink line = line_link(0, 1);
  ContourLink arc = arc_link(2, 3, 4, 1.0, CONTOUR_CLOCKWISE);  // quarter from (0,1) to (1,0)
  // The bounds are filled in before any distance is asked with a band. They belong to the segment
  // and not to the nodes, so they must be computed again whenever a node moves.
  segment_bounding_circle(&line, s.nodes.data());
  segment_bounding_circle(&arc, s.nodes.data());
  // A band of 0 means always measure. A positive band lets the function give up on a segment
  // further away than that: the point (100,0) is 96 from the line's end, so band 200 yields 96 and
  // band 10 yields CONTOUR_FAR_DISTANCE. That value is a marker and not a length. For arcs the
  // distance to the circle counts within the sweep, and the nearer end outside it.
  struct Case {
    const ContourLink* segment;
    double x, y, band, distance;
    const char* what;
  } cases[] = {
      {&line, 1, 3, 0, 3, "foot inside the line"},
      {&line, -3, 4, 0, 5, "beyond the start: distance to it"},
      {&line, 7, -4, 0, 5, "beyond the end"},
      {&line, 100, 0, 0, 96, "band 0 never prunes"},
      {&line, 100, 0, 200, 96, "inside a wide band"},
      {&line, 100, 0, 10, CONTOUR_FAR_DISTANCE, "outside a narrow band"},
      {&arc, 2, 2, 0, 2 * std::sqrt(2.0) - 1, "within the sweep: off the circle"},
      {&arc, 0, 0, 0, 1, "at the centre"},
      {&arc, -1, -1, 0, std::sqrt(5.0), "outside the sweep: nearer end"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(distance_to_segment(c.x, c.y, *c.segment, s.nodes.data(), c.band), c.distance, 1e-9)
        << c.what;
  }
}

// Whether a point lies within a limit (or within each of two limits asked at once) is answered
// as the measured distance answers it, also when the limit is that distance or one rounding step
// either side of it.
TEST_F(ContourKernel, SegmentWithinALimitAgreesWithTheMeasuredDistance) {
  Shape s;
  for (const ContourNode& n : std::vector<ContourNode>{
           {0, 0}, {4, 0}, {0, 1}, {1, 0}, {0, 0}, {-3, 7}, {250, -120}, {2, 2}})
    s.add_node(n.x, n.y);
  // The set covers a short line, one quarter arc in both directions, a line far longer than the
  // sampled area, and a line without length whose ends are the same node.
  std::vector<ContourLink> segments = {
      line_link(0, 1), arc_link(2, 3, 4, 1.0, CONTOUR_CLOCKWISE),
      arc_link(3, 2, 4, 1.0, CONTOUR_COUNTER_CLOCKWISE), line_link(5, 6), line_link(7, 7)};
  for (ContourLink& l : segments) segment_bounding_circle(&l, s.nodes.data());
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coordinate(-6.0, 8.0);
  for (size_t k = 0; k < segments.size(); ++k) {
    for (int i = 0; i < 300; ++i) {
      const double x = coordinate(rng), y = coordinate(rng);
      for (const double band : {0.0, 0.5, 3.0}) {
        const double d = distance_to_segment(x, y, segments[k], s.nodes.data(), band);
        // The limit equal to d must answer yes, since the comparison includes equality, and the
        // next double below d must answer no. A shortcut that compares squares or skips a root can
        // differ from the measured distance exactly here. The remaining limits check values
        // slightly further off, half the distance, and a limit unrelated to d.
        for (const double limit : {d, std::nextafter(d, 0.0), std::nextafter(d, 1e300),
                                   d * (1.0 - 1e-10), d * (1.0 + 1e-10), 0.5 * d, 0.7}) {
          EXPECT_EQ(segment_within(x, y, segments[k], s.nodes.data(), band, limit), d <= limit)
              << "segment " << k << " at " << x << ", " << y << " band " << band << " limit "
              << limit;
          // Two limits asked at once, the limit as the inner one and as the outer one.
          const double wider = limit * 1.5 + 0.1;
          // The answer counts how many of the two limits hold: 0 outside both, 1 within the outer
          // one alone, 2 within both. With d = 1 and limit 1 the outer limit is 1.6 and the count
          // is 2; asked with 0.5 and 1 it is 1. The inner limit is passed first.
          EXPECT_EQ(segment_within_limits(x, y, segments[k], s.nodes.data(), band, limit, wider),
                    (d <= wider ? 1 : 0) + (d <= limit ? 1 : 0))
              << "segment " << k << " at " << x << ", " << y << " limits " << limit << ", "
              << wider;
          const double narrower = limit * 0.5;
          EXPECT_EQ(segment_within_limits(x, y, segments[k], s.nodes.data(), band, narrower, limit),
                    (d <= limit ? 1 : 0) + (d <= narrower ? 1 : 0))
              << "segment " << k << " at " << x << ", " << y << " limits " << narrower << ", "
              << limit;
        }
      }
    }
  }
}

TEST_F(ContourKernel, DistanceToContoursWithIslands) {
  Shape s;
  s.add_closed({line_corner(0, 0), line_corner(10, 0), line_corner(10, 10), line_corner(0, 10)});
  s.add_closed({line_corner(4, 4), line_corner(4, 6), line_corner(6, 6), line_corner(6, 4)});
  s.set_bounds();
  const int32_t island_first = s.firsts[1], island_last = s.lasts[1];
  // The nearest boundary wins, whether outer contour or island. From (3,5) the island's side x = 4
  // is 1 away and the outer one 3; from (5,8.5) the outer side y = 10 is 1.5 away and the island
  // 2.5; from (2,2) the outer side is 2 away and the island's corner 2.83.
  struct Case {
    double x, y, distance;
  } cases[] = {{3, 5, 1}, {1, 5, 1}, {5, 8.5, 1.5}, {2, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_NEAR(distance_to_contours(s.links.data(), s.nodes.data(), 0, 3, &island_first,
                                     &island_last, 1, c.x, c.y),
                c.distance, 1e-12)
        << c.x << ", " << c.y;
  }
  // A last index below the first stands for an empty contour, and with an island count of 0 the
  // island arrays may be null. With no segment to measure, the answer is the marker
  // CONTOUR_NO_DISTANCE.
  EXPECT_EQ(distance_to_contours(s.links.data(), s.nodes.data(), 0, -1, nullptr, nullptr, 0, 1, 1),
            CONTOUR_NO_DISTANCE);
}

TEST_F(ContourKernel, PointSideOfContour) {
  // Ray 0 from the origin runs exactly through the corner (v, 1) of the quadrilateral, which
  // makes it ambiguous; a later ray decides.
  const double v = 0.000102376917 * -1 + 1;
  Shape s;
  s.add_closed({line_corner(0, 0), line_corner(4, 0), line_corner(4, 4), line_corner(0, 4)});
  s.add_closed({line_corner(0, 4), line_corner(4, 4), line_corner(4, 0), line_corner(0, 0)});
  s.add_closed({line_corner(-2, -2), line_corner(3, -2), line_corner(v, 1), line_corner(-2, 2)});
  // Disc of radius 1 about (10,0) as two arcs, counter-clockwise.
  s.add_closed({arc_corner(10, 1, 10, 0, CONTOUR_COUNTER_CLOCKWISE),
                arc_corner(10, -1, 10, 0, CONTOUR_COUNTER_CLOCKWISE)});
  s.set_bounds();
  // The answer is 1 inside, 0 on the boundary and -1 outside, for either orientation, as long as
  // the direction passed is the contour's own. The last two rows ask for the same point, 1.0002
  // from the centre of a disc of radius 1: being off by 0.0002 is outside in the strict test and
  // on the boundary in the loose one.
  struct Case {
    int contour;
    double x, y;
    int32_t direction, loose, side;
    const char* what;
  } cases[] = {
      {0, 1, 1, CONTOUR_COUNTER_CLOCKWISE, 0, 1, "inside, counter-clockwise"},
      {0, 5, 1, CONTOUR_COUNTER_CLOCKWISE, 0, -1, "outside right"},
      {0, -1, 1, CONTOUR_COUNTER_CLOCKWISE, 0, -1, "outside left"},
      {0, 2, 0, CONTOUR_COUNTER_CLOCKWISE, 0, 0, "on a line segment"},
      {0, 4, 4, CONTOUR_COUNTER_CLOCKWISE, 0, 0, "on a corner"},
      {1, 1, 1, CONTOUR_CLOCKWISE, 0, 1, "inside a clockwise contour, direction 1"},
      {1, 5, 5, CONTOUR_CLOCKWISE, 0, -1, "outside a clockwise contour"},
      {2, 0, 0, CONTOUR_COUNTER_CLOCKWISE, 0, 1, "first ray through a corner"},
      {3, 10.5, 0.2, CONTOUR_COUNTER_CLOCKWISE, 0, 1, "inside the disc"},
      {3, 10, 1, CONTOUR_COUNTER_CLOCKWISE, 0, 0, "at an arc's end"},
      {3, 10 + std::sqrt(0.5), std::sqrt(0.5), CONTOUR_COUNTER_CLOCKWISE, 0, 0, "on an arc"},
      {3, 10 + 1.0002 * std::sqrt(0.5), 1.0002 * std::sqrt(0.5), CONTOUR_COUNTER_CLOCKWISE, 0, -1,
       "just off an arc"},
      {3, 10 + 1.0002 * std::sqrt(0.5), 1.0002 * std::sqrt(0.5), CONTOUR_COUNTER_CLOCKWISE, 1, 0,
       "just off an arc, loose"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point_side_of_contour(s.links.data(), s.nodes.data(), c.x, c.y, s.firsts[c.contour],
                                    s.lasts[c.contour], c.direction, c.loose),
              c.side)
        << c.what;
  }
}

TEST_F(ContourKernel, ContourInside) {
  Shape s;
  const int big = s.add_closed(
      {line_corner(0, 0), line_corner(10, 0), line_corner(10, 10), line_corner(0, 10)});
  const int small =
      s.add_closed({line_corner(2, 2), line_corner(3, 2), line_corner(3, 3), line_corner(2, 3)});
  const int away = s.add_closed(
      {line_corner(20, 2), line_corner(23, 2), line_corner(23, 3), line_corner(20, 3)});
  const int across =
      s.add_closed({line_corner(8, 2), line_corner(12, 2), line_corner(12, 3), line_corner(8, 3)});
  const int big_cw = s.add_closed(
      {line_corner(0, 10), line_corner(10, 10), line_corner(10, 0), line_corner(0, 0)});
  const int disc = s.add_closed({arc_corner(2.5, 5.5, 2.5, 2.5, CONTOUR_CLOCKWISE),
                                 arc_corner(2.5, -0.5, 2.5, 2.5, CONTOUR_CLOCKWISE)});
  s.set_bounds();
  // The first contour is tested against the second, and direction is that of the second, the
  // enclosing one. The small square runs counter-clockwise throughout and still counts as inside
  // the clockwise contours.
  auto inside = [&](int a, int b, int32_t direction) {
    return contour_inside(s.links.data(), s.nodes.data(), s.firsts[a], s.lasts[a], s.firsts[b],
                          s.lasts[b], direction);
  };
  EXPECT_EQ(inside(small, big, CONTOUR_COUNTER_CLOCKWISE), 1);
  EXPECT_EQ(inside(big, small, CONTOUR_COUNTER_CLOCKWISE), 0);
  EXPECT_EQ(inside(away, big, CONTOUR_COUNTER_CLOCKWISE), 0);
  EXPECT_EQ(inside(across, big, CONTOUR_COUNTER_CLOCKWISE), 0) << "crossing contours";
  EXPECT_EQ(inside(small, big_cw, CONTOUR_CLOCKWISE), 1);
  EXPECT_EQ(inside(small, disc, CONTOUR_CLOCKWISE), 1) << "inside arcs";
  EXPECT_EQ(inside(away, disc, CONTOUR_CLOCKWISE), 0);
  // Being outside and crossing are ordinary answers of 0 and leave the status clear; a status bit
  // is reserved for questions that could not be decided.
  EXPECT_EQ(g_contour_kernel.EngineStatus, 0);
}

// Loops of hundreds of links, where a single pair of links decides: one corner of the inner loop
// pushed out through the outer one, across one of its short links or across the long chord
// that closes a half disc.
TEST_F(ContourKernel, ContourInsideOfLongLoopsFindsTheOnePairThatCrosses) {
  const auto polygon = [](double cx, double cy, double r, int n, int pushed, double pushed_r,
                          bool half) {
    std::vector<Corner> corners;
    for (int k = 0; k < n; ++k) {
      // A full loop divides the turn by n, so the last corner does not repeat the first. A half
      // loop divides by n - 1, so that corners 0 and n - 1 land exactly on both ends of the
      // diameter and the closing link between them becomes the long chord.
      const double a = (half ? M_PI : 2.0 * M_PI) * k / (half ? n - 1 : n);
      const double rr = k == pushed ? pushed_r : r;
      corners.push_back(line_corner(cx + rr * std::cos(a), cy + rr * std::sin(a)));
    }
    return corners;
  };
  struct Case {
    const char* what;
    int pushed;       // the inner loop's corner pushed out, or -1
    double pushed_r;  // its distance from the centre
    bool half;        // the outer loop is a half disc closed by one long chord
    int32_t inside;
  };
  const Case cases[] = {
      {"nested", -1, 0, false, 1},
      {"one corner through a short link", 37, 12.0, false, 0},
      {"nested in a half disc", -1, 0, true, 1},
      {"one corner through the long chord", 150, 9.0, true, 0},
  };
  for (const Case& c : cases) {
    Shape s;
    const int outer = s.add_closed(polygon(0, c.half ? -0.5 : 0, 10, 300, -1, 0, c.half));
    // The half disc's chord lies at y = -0.5 from x = -10 to 10. An inner circle of radius 3 about
    // (0,4) spans y = 1 to 7, clear of both the chord and the arc. In the full case radius 8 fits
    // within radius 10.
    const double inner_y = c.half ? 4.0 : 0.0;
    std::vector<Corner> inner = polygon(0, inner_y, c.half ? 3.0 : 8.0, 200, c.pushed,
                                        c.pushed_r, false);
    // Corner 150 of 200 points straight down, and this position replaces the one given by
    // pushed_r. At y = -2 it lies below the chord near its middle, far from either of the chord's
    // ends, so a search that looks just at nearby end points would miss the crossing.
    if (c.half && c.pushed >= 0) inner[c.pushed] = line_corner(0.05, -2.0);
    const int in = s.add_closed(inner);
    s.set_bounds();
    EXPECT_EQ(contour_inside(s.links.data(), s.nodes.data(), s.firsts[in], s.lasts[in],
                             s.firsts[outer], s.lasts[outer], CONTOUR_COUNTER_CLOCKWISE),
              c.inside)
        << c.what;
  }
}

TEST_F(ContourKernel, ContourInsideUndecidedSetsTheProblemFlag) {
  // A line of B without length makes every ray ambiguous.
  Shape s;
  const int small =
      s.add_closed({line_corner(2, 2), line_corner(3, 2), line_corner(3, 3), line_corner(2, 3)});
  const int broken = s.add_closed({line_corner(0, 0), line_corner(10, 0), line_corner(10, 0),
                                   line_corner(10, 10), line_corner(0, 10)});
  s.set_bounds();
  // A bit is set beforehand to show that the failure is added to the status and does not overwrite
  // what earlier calls reported.
  g_contour_kernel.EngineStatus = 0x40;
  // The undecided answer is -1, which is nonzero like the answer for inside. Callers must compare
  // with 1 and not treat the result as a truth value.
  EXPECT_EQ(contour_inside(s.links.data(), s.nodes.data(), s.firsts[small], s.lasts[small],
                           s.firsts[broken], s.lasts[broken], CONTOUR_COUNTER_CLOCKWISE),
            -1);
  EXPECT_EQ(g_contour_kernel.EngineStatus, 0x40 | ENGINE_STATUS_INSIDE_UNDECIDED);
}

TEST_F(ContourKernel, ReverseContourOfThree) {
  Shape s;
  s.add_closed({line_corner(0, 0), arc_corner(2, 0, 1, 1, CONTOUR_CLOCKWISE), line_corner(1, 2)});
  s.set_bounds();
  // The reversal works in place, so the links are copied first to have something to compare with.
  const std::vector<ContourLink> before = s.links;
  reverse_contour(s.links.data(), 0, 2);
  // Outer two swapped and turned round; the middle arc turned round in place.
  for (int k = 0; k < 3; ++k) {
    // Link k must be the old link 2 - k with its ends exchanged. Its bounding circle goes with it
    // unchanged, since the points it covers are the same.
    const ContourLink& was = before[2 - k];
    const ContourLink& now = s.links[k];
    EXPECT_EQ(now.start_node, was.end_node) << k;
    EXPECT_EQ(now.end_node, was.start_node) << k;
    EXPECT_EQ(now.kind, was.kind) << k;
    EXPECT_EQ(now.bound_radius, was.bound_radius) << k;
  }
  // An arc needs its direction flipped along with its ends; with the ends alone exchanged it would
  // describe the other part of the circle. Centre and radius stay.
  EXPECT_EQ(s.links[1].direction, CONTOUR_COUNTER_CLOCKWISE);
  EXPECT_EQ(s.links[1].centre_node, before[1].centre_node);
  EXPECT_EQ(s.links[1].radius, before[1].radius);
  // Reversing a range of one contour leaves its neighbours alone.
  Shape two = unit_square_shape();
  two.add_closed({line_corner(5, 5), line_corner(6, 5), line_corner(6, 6)});
  const std::vector<ContourLink> square_before(two.links.begin(), two.links.begin() + 4);
  reverse_contour(two.links.data(), 4, 6);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(two.links[k].start_node, square_before[k].start_node);
  EXPECT_EQ(contour_orientation(two.links.data(), two.nodes.data(), 4, 6), CONTOUR_CLOCKWISE);
}

TEST_F(ContourKernel, PointAtContourParameter) {
  Shape s;
  s.add_closed({line_corner(0, 0), line_corner(4, 0),
                arc_corner(4, 2, 2, 2, CONTOUR_COUNTER_CLOCKWISE), line_corner(0, 2)});
  // The whole part of u picks the link and the fraction the place along it, so a whole number is
  // the start of that link: 2.0 is (4,2). At 2.5 the point is halfway round the half circle from
  // (4,2) to (0,2) about (2,2), which is (2,4). No link count is passed, so the caller must keep u
  // within the contour.
  struct Case {
    double u, x, y;
  } cases[] = {
      {0.0, 0, 0}, {0.25, 1, 0}, {1.5, 4, 1}, {2.0, 4, 2}, {2.5, 2, 4}, {3.0, 0, 2}, {3.5, 0, 1},
  };
  for (const Case& c : cases) {
    double x, y;
    point_at_contour_parameter(s.links.data(), s.nodes.data(), &x, &y, c.u);
    EXPECT_NEAR(x, c.x, 1e-12) << "u = " << c.u;
    EXPECT_NEAR(y, c.y, 1e-12) << "u = " << c.u;
  }
}

TEST_F(ContourKernel, CopiesBySegmentKind) {
  ContourLink arc = arc_link(1, 2, 3, 4.0, CONTOUR_CLOCKWISE);
  arc.bound_radius = 5;
  arc.bound_x = 6;
  arc.bound_y = 7;
  ContourLink to;
  // A leftover radius in the target shows that copying an arc overwrites it: it must come out as
  // 4, not 99.
  to.radius = 99;
  copy_segment(&to, arc, 0);
  EXPECT_EQ(to.start_node, 1);
  EXPECT_EQ(to.end_node, 2);
  EXPECT_EQ(to.centre_node, 3);
  EXPECT_EQ(to.radius, 4.0);
  EXPECT_EQ(to.direction, CONTOUR_CLOCKWISE);
  EXPECT_EQ(to.bound_radius, 0.0) << "bounds only on request";
  copy_segment(&to, arc, 1);
  EXPECT_EQ(to.bound_radius, 5.0);
  EXPECT_EQ(to.bound_y, 7.0);

  ContourLink line = line_link(8, 9);
  // The target starts as an arc and receives a line. Kind and ends are what must be right
  // afterwards; code reading the result should go by the kind before it looks at centre, radius or
  // direction.
  ContourLink over = arc;
  copy_segment(&over, line, 1);
  EXPECT_EQ(over.kind, SEGMENT_LINE);
  EXPECT_EQ(over.start_node, 8);
  EXPECT_EQ(over.end_node, 9);

  ContourLink circle;
  circle.kind = SEGMENT_CIRCLE;
  circle.centre_node = 4;
  circle.radius = 2;
  circle.bound_radius = 11;
  // Bounds are requested here and still stay at their initial 0, unlike those of an arc. Whoever
  // copies a circle and needs its bounds has to compute them afterwards.
  ContourLink from_circle;
  copy_segment(&from_circle, circle, 1);
  EXPECT_EQ(from_circle.centre_node, 4);
  EXPECT_EQ(from_circle.radius, 2.0);
  EXPECT_EQ(from_circle.bound_radius, 0.0) << "a circle's bounds are never copied";

  // The reversed copy has no flag for the bounds and takes them along. Ends are exchanged and the
  // direction is flipped, as in an in-place reversal.
  ContourLink back;
  copy_segment_reversed(&back, arc);
  EXPECT_EQ(back.start_node, 2);
  EXPECT_EQ(back.end_node, 1);
  EXPECT_EQ(back.centre_node, 3);
  EXPECT_EQ(back.direction, CONTOUR_COUNTER_CLOCKWISE);
  EXPECT_EQ(back.bound_x, 6.0);
}

TEST_F(ContourKernel, SegmentEndPointsLeaveTheCentreOfALine) {
  Shape s;
  s.add_node(1, 2);
  s.add_node(3, 4);
  s.add_node(5, 6);
  // The outputs come as three x values and then three y values, all of one type, so swapped
  // arguments would compile unnoticed. The centre starts at -1 to show that a line leaves it
  // alone; a caller must not read it for a line without setting it first.
  double sx, ex, cx = -1, sy, ey, cy = -1;
  segment_end_points(line_link(0, 1), s.nodes.data(), &sx, &ex, &cx, &sy, &ey, &cy);
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(sy, 2);
  EXPECT_EQ(ex, 3);
  EXPECT_EQ(ey, 4);
  EXPECT_EQ(cx, -1);
  EXPECT_EQ(cy, -1);
  segment_end_points(arc_link(0, 1, 2, 1, 0), s.nodes.data(), &sx, &ex, &cx, &sy, &ey, &cy);
  EXPECT_EQ(cx, 5);
  EXPECT_EQ(cy, 6);
}

// Area of the outline written by segment_swept_outline, by flattening it.
double swept_area(const std::vector<ContourLink>& links, const std::vector<ContourNode>& nodes,
                  int32_t count) {
  // The links are cut to the outline's count, but the nodes are taken whole, because links name
  // nodes by their index in the full array.
  Shape s;
  s.links.assign(links.begin(), links.begin() + count);
  s.nodes = nodes;
  s.firsts = {0};
  s.lasts = {count - 1};
  return contour_test::polygon_area(contour_test::flatten(s, 0, 0.001));
}

TEST_F(ContourKernel, SweptOutlines) {
  Shape s;
  for (const ContourNode& n :
       std::vector<ContourNode>{{0, 0}, {0.0005, 0}, {4, 0}, {0, 2}, {2, 0}, {0, 0}})
    s.add_node(n.x, n.y);
  // 0 (0,0) 1 (0.0005,0) 2 (4,0) 3 (0,2) 4 (2,0) 5 centre (0,0)
  const double r = 1.0;
  // The areas follow from the figure. The stadium is 4 by 2 plus a full disc, 8 + pi. The quarter
  // arc of radius 2 with tool 0.5 sweeps a quarter ring between radii 1.5 and 2.5, which is pi,
  // plus two half discs, 0.25 pi, about 3.93 in all. An area of -1 means that it is not checked in
  // that row.
  struct Case {
    ContourLink segment;
    double tool;
    int32_t links, nodes;
    double area;
    const char* what;
  } cases[] = {
      {line_link(0, 1), r, 2, 3, PI * r * r, "point-like: the tool's circle"},
      {line_link(0, 2), r, 4, 6, 4 * 2 * r + PI * r * r, "line: a stadium"},
      {arc_link(3, 4, 5, 2.0, CONTOUR_CLOCKWISE), 0.5, 4, 7,
       (PI / 4) * (2.5 * 2.5 - 1.5 * 1.5) + PI * 0.25, "arc: ring piece with round ends"},
      {arc_link(4, 3, 5, 2.0, CONTOUR_COUNTER_CLOCKWISE), 0.5, 4, 7,
       (PI / 4) * (2.5 * 2.5 - 1.5 * 1.5) + PI * 0.25, "counter-clockwise arc: the same"},
      {arc_link(3, 4, 5, 2.0, CONTOUR_CLOCKWISE), 2.0, 3, 6, -1, "arc of the tool's radius"},
  };
  for (const Case& c : cases) {
    // Two links and three nodes are left free in front, as if an earlier outline were stored
    // there, and the maximum sizes are added on top. The caller provides this room; the function
    // receives no capacity.
    std::vector<ContourLink> links(2 + SWEPT_OUTLINE_MAX_LINKS);
    std::vector<ContourNode> nodes(3 + SWEPT_OUTLINE_MAX_NODES, ContourNode{-99, -99});
    int32_t link_count = 0, node_count = 0;
    segment_swept_outline(c.segment, s.nodes.data(), links.data(), 2, nodes.data(), 3, &link_count,
                          &node_count, c.tool);
    EXPECT_EQ(link_count, c.links) << c.what;
    EXPECT_EQ(node_count, c.nodes) << c.what;
    // The outline is written behind the first links and nodes, closed and counter-clockwise.
    std::vector<ContourLink> written(links.begin() + 2, links.begin() + 2 + link_count);
    for (int32_t k = 0; k < link_count; ++k) {
      const ContourLink& l = written[k];
      // Node numbers in the written links must be absolute, counted from the start of the node
      // array and not from the outline's first node, hence the range from 3 up. The modulo joins
      // the last link to the first and so checks that the outline closes.
      EXPECT_EQ(l.end_node, written[(k + 1) % link_count].start_node) << c.what << " link " << k;
      EXPECT_GE(l.start_node, 3) << c.what;
      EXPECT_LT(l.start_node, 3 + node_count) << c.what;
      EXPECT_GT(l.bound_radius, 0.0) << c.what << " link " << k;
    }
    EXPECT_EQ(contour_orientation(written.data(), nodes.data(), 0, link_count - 1),
              CONTOUR_COUNTER_CLOCKWISE)
        << c.what;
    if (c.area > 0) {
      EXPECT_NEAR(swept_area(written, nodes, link_count), c.area, 1e-4) << c.what;
    }
  }
}

TEST_F(ContourKernel, SweptOutlineOfArcFilledByTheTool) {
  // Quarter arc of radius 2, tool radius 2: the end circles meet at the arc's centre side.
  Shape s;
  s.add_node(0, 2);
  s.add_node(2, 0);
  s.add_node(0, 0);
  std::vector<ContourLink> links(SWEPT_OUTLINE_MAX_LINKS);
  std::vector<ContourNode> nodes(SWEPT_OUTLINE_MAX_NODES);
  int32_t link_count = 0, node_count = 0;
  segment_swept_outline(arc_link(0, 1, 2, 2.0, CONTOUR_CLOCKWISE), s.nodes.data(), links.data(), 0,
                        nodes.data(), 0, &link_count, &node_count, 2.0);
  // The checks below refer to nodes and links by their place in the three-link form, so the test
  // stops if the outline has another form.
  ASSERT_EQ(link_count, 3);
  // Node 5 is where circles of radius 2 about (0,2) and (2,0) meet nearer the centre: (0,0).
  EXPECT_NEAR(nodes[5].x, 0.0, 1e-12);
  EXPECT_NEAR(nodes[5].y, 0.0, 1e-12);
  // The outer side runs at the arc's radius plus the tool's, 2 + 2 = 4. The inner side would have
  // radius 2 - 2 = 0 and drops out, which leaves the outer arc and the two end arcs of the tool's
  // radius.
  EXPECT_EQ(links[0].radius, 4.0);
  EXPECT_EQ(links[1].radius, 2.0);
  EXPECT_EQ(links[2].radius, 2.0);
}

TEST_F(ContourKernel, ShowMessageGoesThroughTheHost) {
  // Being static, the string can be used by the lambda without a capture. It also outlives a
  // single run of the test, so it is cleared before use.
  static std::string shown;
  shown.clear();
  g_contour_kernel.show_message = [](const char* text) { shown = text; };
  show_contour_message("hello");
  EXPECT_EQ(shown, "hello");
  // The reset also removes the host's message hook, so a hook has to be installed after the reset
  // and not before it.
  reset_contour_kernel_state();
  EXPECT_EQ(g_contour_kernel.show_message, nullptr);
}

}  // namespace
