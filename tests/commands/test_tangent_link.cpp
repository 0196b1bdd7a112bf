// Making one end of a link tangent: each construction judged in double by the test (distances
// from centres, directions at the touching point), and refused ones leave the link untouched.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "commands/tangent_link.h"
#include "geometry/geometry2d.h"
#include "tests/support/pi.h"

namespace {

// One link takes two records: the first holds the node, the code and, for an arc, the centre and
// angles, while the second supplies just the end point. The value-initialised record leaves centre
// and sweep at zero, so a line carries no stray arc data.
LinkRecord line_record(PointF a) {
  LinkRecord r{};
  r.point = a;
  r.code = LINK_FLEXIBLE_LINE;
  return r;
}

// A line link from a to b as two records.
void make_line(LinkRecord out[2], PointF a, PointF b) {
  // Both records are written whole, so the array passed in may be uninitialised, as the tests'
  // `LinkRecord l[2]` is.
  out[0] = line_record(a);
  out[1] = LinkRecord{};
  out[1].point = b;
}

// A whole circle, as the command opens a circle for its constructions.
TangentTarget circle_target(PointF c, float r, PointF pick) {
  // The code field holds the radius when the link is an arc, so `code = r` is what makes this a
  // curve rather than a line. A full turn starts and ends at the same place, hence the two equal
  // points at angle 0.
  TangentTarget t;
  t.records[0].point = {c.x + r, c.y};
  t.records[1].point = t.records[0].point;
  t.records[0].centre = c;
  t.records[0].code = r;
  t.records[0].sweep = static_cast<float>(2 * PI);
  t.selector = 2;
  t.pick = pick;
  return t;
}

// The order of a and b matters: a goes into the first record, and that is the point where the
// tests expect the chosen end when it has to land on a point of the target line. The pick is a
// separate hint and need not lie near a.
TangentTarget line_target(PointF a, PointF b, PointF pick) {
  TangentTarget t;
  make_line(t.records, a, b);
  t.selector = 2;
  t.pick = pick;
  return t;
}

// An arc about c of radius r from angle a0 counter-clockwise by sweep.
void make_arc(LinkRecord out[2], PointF c, double r, double a0, double sweep) {
  // Clearing both records first lets callers pass uninitialised storage. The sweep argument only
  // places the end point; it is not stored here.
  out[0] = LinkRecord{};
  out[1] = LinkRecord{};
  out[0].centre = c;
  out[0].code = static_cast<float>(r);
  out[0].point = {static_cast<float>(c.x + r * std::cos(a0)), static_cast<float>(c.y + r * std::sin(a0))};
  out[1].point = {static_cast<float>(c.x + r * std::cos(a0 + sweep)),
                  static_cast<float>(c.y + r * std::sin(a0 + sweep))};
  // Must come last, since the angles are worked out from the centre and points set above.
  arc_angles_from_points(&out[0]);
}

// Coordinates are widened to double before subtracting, so the check adds no float rounding of its
// own to the result under test.
double dist(PointF a, PointF b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// Distance of p from the infinite line through a and b.
double line_distance(PointF p, PointF a, PointF b) {
  // The cross product of a-to-p with a-to-b, divided by the length of a-to-b, gives the height
  // above the line. For p (0,5), a (3,0), b (13,0) it is |-3*0 - 5*10| / 10 = 5. The points a and
  // b must differ, or the division is by zero.
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return std::fabs((double(p.x) - a.x) * dy - (double(p.y) - a.y) * dx) / std::hypot(dx, dy);
}

TEST(TangentLink, ALineEndGoesToTheTangentPointNearerTheCursor) {
  const TangentTarget circle = circle_target({20, 0}, 5, {20, 5});
  // The same link and target are used twice with the cursor mirrored, so the cursor alone decides
  // between the two tangent points, near (18.75, 4.84) and (18.75, -4.84).
  for (float cursor_y : {6.0f, -6.0f}) {
    LinkRecord l[2];
    make_line(l, {0, 0}, {10, 5});
    ASSERT_EQ(make_link_tangent(l, 15, circle, TANGENT_OTHER_FLOATS, {20, cursor_y}, nullptr), 0);
    const PointF e = l[1].point;
    EXPECT_NEAR(dist(e, {20, 0}), 5.0, 1e-4);
    // Tangent: the radius at the touching point is square to the line.
    const double dot = (double(e.x) - 0) * (double(e.x) - 20) + (double(e.y) - 0) * (double(e.y) - 0);
    // The line starts at the origin, so e itself is its direction. With e at (18.75, 4.84) the
    // product is 18.75 * -1.25 + 4.84 * 4.84, about -23.44 + 23.44 = 0.
    EXPECT_NEAR(dot, 0.0, 1e-3);
    // The product is positive only when both have the same sign, which covers both cursor
    // positions with one check.
    EXPECT_GT(e.y * cursor_y, 0.0f) << "the tangent point on the cursor's side";
    EXPECT_FLOAT_EQ(l[0].point.x, 0.0f);
    EXPECT_FLOAT_EQ(l[0].point.y, 0.0f);
  }
}

TEST(TangentLink, RefusedConstructionsLeaveTheLinkAsItWas) {
  struct Case {
    const char* name;
    bool arc;
    int answer;
    TangentTarget target;
    bool has_second;
    TangentTarget second;
  };
  // Each construction is impossible for its own reason. The line's fixed end (0,0) is 1 from the
  // centre of a circle of radius 5, so no tangent passes through it. A radius-3 arc in a
  // right-angled corner would touch 3 from the corner, but the legs are 0.5 long. The last pair
  // both lie on y = 0 and give no corner to fit into.
  const std::vector<Case> cases = {
      {"line whose other end lies inside the circle", false, TANGENT_OTHER_FLOATS,
       circle_target({1, 0}, 5, {1, 5}), false, {}},
      {"line tangent to a circle and a line", false, TANGENT_OTHER_TANGENT,
       circle_target({20, 0}, 5, {20, 5}), true, line_target({0, -10}, {10, -10}, {5, -10})},
      {"arc too large for the corner's short legs", true, TANGENT_OTHER_TANGENT,
       line_target({0.5f, 0}, {0, 0}, {0.5f, 0}), true, line_target({0, 0}, {0, 0.5f}, {0, 0.5f})},
      {"tangent with parallel lines that never meet", true, TANGENT_OTHER_TANGENT,
       line_target({0, 0}, {10, 0}, {5, 0}), true, line_target({0, 0}, {10, 0}, {3, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRecord l[2];
    if (c.arc) make_arc(l, {5, 5}, 3, 0, PI / 2);
    else make_line(l, {0, 0}, {10, 5});
    LinkRecord before[2] = {l[0], l[1]};
    EXPECT_EQ(make_link_tangent(l, 15, c.target, c.answer, {0, 0}, c.has_second ? &c.second : nullptr),
              -1);
    // Comparing the bytes covers each field, including angles and centre, so a construction that
    // writes part of its result before refusing is caught.
    EXPECT_EQ(std::memcmp(l, before, sizeof l), 0);
  }
}

TEST(TangentLink, ALineTurnsOntoATargetLineAboutItsOtherEndThenMovesOntoTheTargetPoint) {
  LinkRecord l[2];
  // A 3-4-5 triangle, so the length to be kept is exactly 5.
  make_line(l, {0, 0}, {3, 4});
  const TangentTarget t = line_target({10, 0}, {10, 10}, {10, 1});
  ASSERT_EQ(make_link_tangent(l, 15, t, TANGENT_OTHER_FLOATS, {10, 1}, nullptr), 0);
  EXPECT_NEAR(l[1].point.x, 10.0, 1e-4);
  EXPECT_NEAR(l[1].point.y, 0.0, 1e-4);
  // With its chosen end at (10,0) and its length 5, the other end can be at (10,5) or (10,-5); the
  // test accepts either.
  EXPECT_NEAR(l[0].point.x, 10.0, 1e-4) << "along the target's direction";
  EXPECT_NEAR(dist(l[0].point, l[1].point), 5.0, 1e-4) << "the line keeps its length";
}

TEST(TangentLink, AnArcOfRadiusOneBetweenTwoPerpendicularLinesIsTheCornersFillet) {
  LinkRecord l[2];
  make_arc(l, {5, 5}, 1, 0, PI / 2);
  // The two legs meet at the origin and their picks lie on the positive sides, which places the
  // fillet in the first quadrant. In a right angle a circle of radius 1 touches each leg 1 from
  // the corner, giving centre (1,1) and touching points (1,0) and (0,1).
  const TangentTarget along_x = line_target({5, 0}, {0, 0}, {5, 0});
  const TangentTarget along_y = line_target({0, 0}, {0, 5}, {0, 5});
  ASSERT_EQ(make_link_tangent(l, 2, along_x, TANGENT_OTHER_TANGENT, {0, 0}, &along_y), 0);
  EXPECT_NEAR(l[0].code, 1.0, 1e-6) << "the arc keeps its radius";
  EXPECT_NEAR(l[0].centre.x, 1.0, 1e-4);
  EXPECT_NEAR(l[0].centre.y, 1.0, 1e-4);
  EXPECT_NEAR(l[0].point.x, 1.0, 1e-4) << "its node on the first line";
  EXPECT_NEAR(l[0].point.y, 0.0, 1e-4);
  EXPECT_NEAR(l[1].point.x, 0.0, 1e-4) << "its end on the second";
  EXPECT_NEAR(l[1].point.y, 1.0, 1e-4);
}

TEST(TangentLink, AFloatingArcKeepsItsRadiusAndTouchesTheTargetLine) {
  LinkRecord l[2];
  // A half circle from (2,5) to (-2,5), with its centre 5 above the target line, so it has to move
  // to reach a distance of 2.
  make_arc(l, {0, 5}, 2, 0, PI);
  const TangentTarget t = line_target({3, 0}, {13, 0}, {3, 0});
  ASSERT_EQ(make_link_tangent(l, 2, t, TANGENT_OTHER_FLOATS, {3, 0}, nullptr), 0);
  EXPECT_NEAR(l[0].code, 2.0, 1e-6);
  // The distance is unsigned, so the arc may come to rest on either side of the line.
  EXPECT_NEAR(line_distance(l[0].centre, {3, 0}, {13, 0}), 2.0, 1e-4);
  EXPECT_NEAR(dist(l[0].point, l[0].centre), 2.0, 1e-4);
  EXPECT_NEAR(dist(l[1].point, l[0].centre), 2.0, 1e-4);
  EXPECT_NEAR(l[0].point.x, 3.0, 1e-4) << "its chosen end slid along the line to the target point";
}

TEST(TangentLink, ARotatingArcTurnsAboutItsEndUntilItTouchesTheTargetLine) {
  LinkRecord l[2];
  make_arc(l, {0, 5}, 2, -PI / 4, PI / 2);
  // The pick at x = 4 is nearer the target's second point, yet the chosen end is expected at the
  // first, (-10,0): the pick does not choose which end of the target is used.
  const TangentTarget t = line_target({-10, 0}, {10, 0}, {4, 0});
  ASSERT_EQ(make_link_tangent(l, 2, t, TANGENT_OTHER_ROTATES, {4, 0}, nullptr), 0);
  EXPECT_NEAR(l[0].code, 2.0, 1e-6);
  EXPECT_NEAR(l[0].point.x, -10.0, 1e-4) << "its chosen end on the target point";
  EXPECT_NEAR(l[0].point.y, 0.0, 1e-4);
  // An end on the line, with the centre exactly one radius away from that line, can only be the
  // touching point.
  EXPECT_NEAR(line_distance(l[0].centre, {-10, 0}, {10, 0}), 2.0, 1e-4) << "its circle touches";
  EXPECT_NEAR(dist(l[1].point, l[0].centre), 2.0, 1e-4);
}

TEST(TangentLink, ALineBetweenTwoCirclesIsTheCommonTangentNearestThePicks) {
  LinkRecord l[2];
  make_line(l, {0, 3}, {10, 3});
  // Two separate circles have four common tangents: y = 1, y = -1 and two that cross between them.
  // Picks just above each circle ask for y = 1.
  const TangentTarget a = circle_target({0, 0}, 1, {0, 1.2f});
  const TangentTarget b = circle_target({10, 0}, 1, {10, 1.2f});
  ASSERT_EQ(make_link_tangent(l, 2, a, TANGENT_OTHER_TANGENT, {0, 1}, &b), 0);
  EXPECT_NEAR(l[0].point.x, 0.0, 1e-4);
  EXPECT_NEAR(l[0].point.y, 1.0, 1e-4);
  EXPECT_NEAR(l[1].point.x, 10.0, 1e-4);
  EXPECT_NEAR(l[1].point.y, 1.0, 1e-4);
}

// The direction of travel of a two-record link at a point on it.
double direction_of(const LinkRecord l[2], PointF at) {
  // An arc's direction changes along its length, so the point matters here; a line's does not, and
  // `at` is ignored for it.
  if (code_is_arc(l[0].code)) return arc_tangent_angle(&at, &l[0]);
  return std::atan2(double(l[1].point.y) - l[0].point.y, double(l[1].point.x) - l[0].point.x);
}

// How far the point lies off the target's curve (its circle, or its infinite line).
double off_target(PointF p, const TangentTarget& t) {
  if (code_is_arc(t.records[0].code)) return std::fabs(dist(p, t.records[0].centre) - t.records[0].code);
  return line_distance(p, t.records[0].point, t.records[1].point);
}

// Two directions the same up to a half turn.
double across(double a, double b) { return std::fabs(std::sin(a - b)); }

struct OtherEndCase {
  const char* name;
  bool arc;       // the link: an arc about (5,5) r 3 from 0 by a quarter turn, else (0,0)-(10,5)
  int selector;   // the end made tangent
  int answer;
  TangentTarget target;
  TangentTarget master;  // the master line (perpendicular, parallel)
  PointF end;            // where the chosen end must be
  double chord;          // the direction the chord from the chosen end must take (mod pi), or NAN
  bool other_stays;      // the other end where it was
};

TEST(TangentLink, TheOtherEndPerpendicularParallelOrLeftAloneKeepsTheChosenEndTangent) {
  // Despite their names these masters lie off the axes, at y = -20 and x = -40. Only their
  // direction matters to the constructions, and the distance keeps them clear of the links and
  // targets.
  const TangentTarget x_axis = line_target({-50, -20}, {50, -20}, {0, -20});
  const TangentTarget y_axis = line_target({-40, -50}, {-40, 50}, {-40, 0});
  // NAN marks an expectation that a case does not state, and the loop skips it. A level line
  // touching the circle about (20,0) of radius 5 has to be at y = 5 or y = -5, and the pick at
  // (20,6) selects (20,5); likewise an upright one picked at (26,1) touches at (25,0).
  const std::vector<OtherEndCase> cases = {
      {"line, parallel: the line turns level and touches the circle on the picked side", false, 15,
       TANGENT_OTHER_PARALLEL, circle_target({20, 0}, 5, {20, 6}), x_axis, {20, 5}, 0.0, false},
      {"line, perpendicular: the line stands upright beside the circle", false, 15,
       TANGENT_OTHER_PERPENDICULAR, circle_target({20, 0}, 5, {26, 1}), x_axis, {25, 0}, PI / 2,
       false},
      {"line, parallel to a target line parallel to the master: laid along it", false, 2,
       TANGENT_OTHER_PARALLEL, line_target({0, 8}, {30, 8}, {0, 8}), x_axis, {0, 8}, 0.0, false},
      {"arc, parallel: its chord level, its circle touching the target circle", true, 2,
       TANGENT_OTHER_PARALLEL, circle_target({20, 20}, 4, {20, 30}), x_axis, {NAN, NAN}, 0.0,
       false},
      {"arc, perpendicular to an upright master: its chord level as well", true, 15,
       TANGENT_OTHER_PERPENDICULAR, circle_target({-20, 0}, 2, {-20, -3}), y_axis, {NAN, NAN},
       0.0, false},
      {"arc left alone, its start onto the target's start: the target is turned round first",
       true, 2, TANGENT_OTHER_ALONE, line_target({10, 0}, {10, -5}, {10, 0}), {}, {10, 0}, NAN,
       true},
      {"arc left alone, its end onto the target's start: refitted, its other end kept", true, 15,
       TANGENT_OTHER_ALONE, line_target({4, 12}, {0, 14}, {4, 12}), {}, {4, 12}, NAN, true},
      {"arc left alone on a circle", true, 15, TANGENT_OTHER_ALONE,
       circle_target({5, 14}, 2, {5, 12}), {}, {NAN, NAN}, NAN, true},
  };
  for (const OtherEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRecord l[2];
    if (c.arc) make_arc(l, {5, 5}, 3, 0, PI / 2);
    else make_line(l, {0, 0}, {10, 5});
    const LinkRecord before[2] = {l[0], l[1]};
    // A link whose other end is left alone takes no master, so its empty master entry is never
    // passed on.
    const bool has_master = c.answer != TANGENT_OTHER_ALONE;
    ASSERT_EQ(make_link_tangent(l, c.selector, c.target, c.answer, c.target.pick,
                                has_master ? &c.master : nullptr),
              0);
    // Selector 2 names the link's first point and 15 its second; e is the chosen end and o the
    // other, so the checks below serve both.
    const PointF e = c.selector == 2 ? l[0].point : l[1].point;
    const PointF o = c.selector == 2 ? l[1].point : l[0].point;
    const PointF o_before = c.selector == 2 ? before[1].point : before[0].point;
    EXPECT_LT(off_target(e, c.target), 1e-4) << "the chosen end lies on the target";
    // Tangent: the link runs the target's way where they meet.
    const double target_way =
        code_is_arc(c.target.records[0].code)
            ? std::atan2(double(e.y) - c.target.records[0].centre.y,
                         double(e.x) - c.target.records[0].centre.x) + PI / 2
            : std::atan2(double(c.target.records[1].point.y) - c.target.records[0].point.y,
                         double(c.target.records[1].point.x) - c.target.records[0].point.x);
    // On a circle the target's way is the radius direction plus a quarter turn. For e (20,5) and
    // centre (20,0) that is 90 + 90 = 180 degrees, which `across` treats as equal to a level line
    // running at 0.
    EXPECT_LT(across(direction_of(l, e), target_way), 1e-3);
    if (!std::isnan(c.end.x)) {
      EXPECT_NEAR(e.x, c.end.x, 1e-4);
      EXPECT_NEAR(e.y, c.end.y, 1e-4);
    }
    if (!std::isnan(c.chord)) {
      EXPECT_LT(across(std::atan2(double(o.y) - e.y, double(o.x) - e.x), c.chord), 1e-4)
          << "the other end lies the master's way from the chosen end";
    }
    if (c.other_stays) {
      EXPECT_FLOAT_EQ(o.x, o_before.x);
      EXPECT_FLOAT_EQ(o.y, o_before.y);
    }
    if (c.arc) {
      EXPECT_NEAR(dist(l[0].point, l[0].centre), l[0].code, 1e-4);
      EXPECT_NEAR(dist(l[1].point, l[0].centre), l[0].code, 1e-4);
      // An arc left alone at its other end may need a new radius. To leave (10,0) tangent to x =
      // 10 and still pass through (5,8), its centre must be (1.1,0) and its radius 8.9, not 3.
      if (c.answer != TANGENT_OTHER_ALONE) {
        EXPECT_FLOAT_EQ(l[0].code, 3.0f) << "same radius";
      }
    } else {
      EXPECT_NEAR(dist(l[0].point, l[1].point), dist(before[0].point, before[1].point), 1e-4)
          << "a line keeps its length";
    }
  }
}

TEST(TangentLink, TheOtherEndRefusalsLeaveTheLinkAsItWas) {
  struct Refusal {
    const char* name;
    bool arc;
    int answer;
    TangentTarget target;
    bool has_master;
    TangentTarget master;
  };
  const TangentTarget x_axis = line_target({-50, -20}, {50, -20}, {0, -20});
  // The quarter arc's chord lies 45 degrees from the tangent at either end, so with a level chord
  // it must cross a level line there; against a circle it can instead slide round to a point where
  // the directions agree. A master of no length gives no direction. In the last case both ends of
  // the arc would fall on (5,8).
  const std::vector<Refusal> cases = {
      {"a line perpendicular to the master cannot lie along a level target line", false,
       TANGENT_OTHER_PERPENDICULAR, line_target({0, 8}, {30, 8}, {3, 8}), true, x_axis},
      {"an arc's chord parallel to the master leaves it crossing the target line", true,
       TANGENT_OTHER_PARALLEL, line_target({0, 8}, {30, 8}, {3, 8}), true, x_axis},
      {"a master of no length", false, TANGENT_OTHER_PARALLEL, circle_target({20, 0}, 5, {20, 6}),
       true, line_target({1, 1}, {1, 1}, {1, 1})},
      {"no master given", false, TANGENT_OTHER_PERPENDICULAR, circle_target({20, 0}, 5, {20, 6}),
       false, {}},
      {"an arc left alone whose other end is the target point", true, TANGENT_OTHER_ALONE,
       line_target({5, 8}, {0, 8}, {5, 8}), false, {}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRecord l[2];
    if (c.arc) make_arc(l, {5, 5}, 3, 0, PI / 2);
    else make_line(l, {0, 0}, {10, 5});
    LinkRecord before[2] = {l[0], l[1]};
    EXPECT_EQ(make_link_tangent(l, 2, c.target, c.answer, c.target.pick,
                                c.has_master ? &c.master : nullptr),
              -1);
    EXPECT_EQ(std::memcmp(l, before, sizeof l), 0);
  }
}

TEST(TangentLink, ACircleKeptAsOneCodedArcIsMadeTangentAndKeepsItsCode) {
  // Here the sweep holds a marker for the kind of circle instead of an angle. One kind keeps its
  // centre and a rim point as nodes, the other two opposite rim points.
  for (float code : {SWEEP_RADIUS_CIRCLE, SWEEP_DIAMETER_CIRCLE}) {
    SCOPED_TRACE(code);
    // A circle of radius 2 about (0,10).
    LinkRecord l[2] = {};
    l[0].centre = {0, 10};
    l[0].code = 2;
    l[0].sweep = code;
    if (code == SWEEP_RADIUS_CIRCLE) {
      l[0].point = {0, 10};
      l[1].point = {2, 10};
    } else {
      l[0].point = {-2, 10};
      l[1].point = {2, 10};
    }
    const TangentTarget floor = line_target({-10, 0}, {10, 0}, {3, 0});
    ASSERT_EQ(make_link_tangent(l, 15, floor, TANGENT_OTHER_FLOATS, {3, 0}, nullptr), 0);
    // Compared exactly, because a marker changed by any rounding would no longer be recognised as
    // the same code.
    EXPECT_EQ(l[0].sweep, code);
    EXPECT_FLOAT_EQ(l[0].code, 2.0f);
    EXPECT_NEAR(line_distance(l[0].centre, {-10, 0}, {10, 0}), 2.0, 1e-4) << "touches the line";
    if (code == SWEEP_RADIUS_CIRCLE) {
      EXPECT_FLOAT_EQ(l[0].point.x, l[0].centre.x) << "its node is its centre again";
      EXPECT_FLOAT_EQ(l[0].point.y, l[0].centre.y);
      EXPECT_NEAR(dist(l[1].point, l[0].centre), 2.0, 1e-4);
    } else {
      EXPECT_NEAR(dist(l[0].point, l[0].centre), 2.0, 1e-4);
      EXPECT_NEAR(dist(l[1].point, l[0].point), 4.0, 1e-4) << "its nodes a diameter apart";
    }
  }
}

TEST(TangentLink, AnArcBetweenALineAndACircleIsFittedWhereTheyWerePicked) {
  // A line along x crossing a circle of radius 5: a radius-1 arc from the line onto the circle
  // fits inside the circle at its right crossing or outside it at its left, as picked.
  struct Side {
    PointF line_pick, circle_pick, centre;
  };
  // The small arc's centre is 1 from the line, and 5 - 1 = 4 from the origin when inside the
  // circle or 5 + 1 = 6 when outside. That gives x = sqrt(16 - 1), about 3.87, and sqrt(36 - 1),
  // about 5.92. The line picks at 4 and -6 lie close to these.
  const double inside = std::sqrt(15.0), outside = std::sqrt(35.0);
  for (const Side& side : {Side{{4, 0}, {4, 3}, {float(inside), 1}},
                           Side{{-6, 0}, {-5, -1}, {float(-outside), -1}}}) {
    SCOPED_TRACE(side.centre.x);
    LinkRecord l[2];
    make_arc(l, {0, 0}, 1, 0, PI / 2);
    const TangentTarget line = line_target({-10, 0}, {10, 0}, side.line_pick);
    const TangentTarget circle = circle_target({0, 0}, 5, side.circle_pick);
    ASSERT_EQ(make_link_tangent(l, 2, line, TANGENT_OTHER_TANGENT, {0, 0}, &circle), 0);
    EXPECT_NEAR(l[0].centre.x, side.centre.x, 1e-3);
    EXPECT_NEAR(l[0].centre.y, side.centre.y, 1e-3);
    EXPECT_NEAR(l[0].point.y, 0.0, 1e-4) << "its node on the line";
    EXPECT_NEAR(dist(l[1].point, {0, 0}), 5.0, 1e-3) << "its end on the circle";
  }
}

TEST(TangentLink, RotatingALinkAboutAPointTurnsItsNodesAndCentre) {
  LinkRecord l[2];
  make_arc(l, {2, 0}, 1, 0, PI / 2);
  // A positive angle turns counter-clockwise: the centre goes from (2,0) to (0,2) and the node
  // from (3,0) to (0,3).
  rotate_link_about(l, {0, 0}, PI / 2);
  EXPECT_NEAR(l[0].centre.x, 0.0, 1e-5);
  EXPECT_NEAR(l[0].centre.y, 2.0, 1e-5);
  EXPECT_NEAR(l[0].point.x, 0.0, 1e-5);
  EXPECT_NEAR(l[0].point.y, 3.0, 1e-5);
  // The stored angle has to turn along with the points, from 0 to a quarter turn, or the record
  // would disagree with itself.
  EXPECT_NEAR(l[0].start_angle, PI / 2, 1e-5) << "the start angle follows the turn";
}

}  // namespace
