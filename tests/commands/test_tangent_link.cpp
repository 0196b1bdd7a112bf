// Making one end of a link tangent: each construction judged in double by the test (distances
// from centres, directions at the touching point), and refused ones leave the link untouched.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "commands/tangent_link.h"

namespace {

constexpr double PI = 3.14159265358979323846;

LinkRecord line_record(PointF a) {
  LinkRecord r{};
  r.point = a;
  r.code = LINK_FLEXIBLE_LINE;
  return r;
}

// A line link from a to b as two records.
void make_line(LinkRecord out[2], PointF a, PointF b) {
  out[0] = line_record(a);
  out[1] = LinkRecord{};
  out[1].point = b;
}

// A whole circle, as the command opens a circle for its constructions.
TangentTarget circle_target(PointF c, float r, PointF pick) {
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

TangentTarget line_target(PointF a, PointF b, PointF pick) {
  TangentTarget t;
  make_line(t.records, a, b);
  t.selector = 2;
  t.pick = pick;
  return t;
}

// An arc about c of radius r from angle a0 counter-clockwise by sweep.
void make_arc(LinkRecord out[2], PointF c, double r, double a0, double sweep) {
  out[0] = LinkRecord{};
  out[1] = LinkRecord{};
  out[0].centre = c;
  out[0].code = static_cast<float>(r);
  out[0].point = {static_cast<float>(c.x + r * std::cos(a0)), static_cast<float>(c.y + r * std::sin(a0))};
  out[1].point = {static_cast<float>(c.x + r * std::cos(a0 + sweep)),
                  static_cast<float>(c.y + r * std::sin(a0 + sweep))};
  arc_angles_from_points(&out[0]);
}

double dist(PointF a, PointF b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// Distance of p from the infinite line through a and b.
double line_distance(PointF p, PointF a, PointF b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return std::fabs((double(p.x) - a.x) * dy - (double(p.y) - a.y) * dx) / std::hypot(dx, dy);
}

TEST(TangentLink, ALineEndGoesToTheTangentPointNearerTheCursor) {
  const TangentTarget circle = circle_target({20, 0}, 5, {20, 5});
  for (float cursor_y : {6.0f, -6.0f}) {
    LinkRecord l[2];
    make_line(l, {0, 0}, {10, 5});
    ASSERT_EQ(make_link_tangent(l, 15, circle, TANGENT_OTHER_FLOATS, {20, cursor_y}, nullptr), 0);
    const PointF e = l[1].point;
    EXPECT_NEAR(dist(e, {20, 0}), 5.0, 1e-4);
    // Tangent: the radius at the touching point is square to the line.
    const double dot = (double(e.x) - 0) * (double(e.x) - 20) + (double(e.y) - 0) * (double(e.y) - 0);
    EXPECT_NEAR(dot, 0.0, 1e-3);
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
    EXPECT_EQ(std::memcmp(l, before, sizeof l), 0);
  }
}

TEST(TangentLink, ALineTurnsOntoATargetLineAboutItsOtherEndThenMovesOntoTheTargetPoint) {
  LinkRecord l[2];
  make_line(l, {0, 0}, {3, 4});
  const TangentTarget t = line_target({10, 0}, {10, 10}, {10, 1});
  ASSERT_EQ(make_link_tangent(l, 15, t, TANGENT_OTHER_FLOATS, {10, 1}, nullptr), 0);
  EXPECT_NEAR(l[1].point.x, 10.0, 1e-4);
  EXPECT_NEAR(l[1].point.y, 0.0, 1e-4);
  EXPECT_NEAR(l[0].point.x, 10.0, 1e-4) << "along the target's direction";
  EXPECT_NEAR(dist(l[0].point, l[1].point), 5.0, 1e-4) << "the line keeps its length";
}

TEST(TangentLink, AnArcOfRadiusOneBetweenTwoPerpendicularLinesIsTheCornersFillet) {
  LinkRecord l[2];
  make_arc(l, {5, 5}, 1, 0, PI / 2);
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
  make_arc(l, {0, 5}, 2, 0, PI);
  const TangentTarget t = line_target({3, 0}, {13, 0}, {3, 0});
  ASSERT_EQ(make_link_tangent(l, 2, t, TANGENT_OTHER_FLOATS, {3, 0}, nullptr), 0);
  EXPECT_NEAR(l[0].code, 2.0, 1e-6);
  EXPECT_NEAR(line_distance(l[0].centre, {3, 0}, {13, 0}), 2.0, 1e-4);
  EXPECT_NEAR(dist(l[0].point, l[0].centre), 2.0, 1e-4);
  EXPECT_NEAR(dist(l[1].point, l[0].centre), 2.0, 1e-4);
  EXPECT_NEAR(l[0].point.x, 3.0, 1e-4) << "its chosen end slid along the line to the target point";
}

TEST(TangentLink, ARotatingArcTurnsAboutItsEndUntilItTouchesTheTargetLine) {
  LinkRecord l[2];
  make_arc(l, {0, 5}, 2, -PI / 4, PI / 2);
  const TangentTarget t = line_target({-10, 0}, {10, 0}, {4, 0});
  ASSERT_EQ(make_link_tangent(l, 2, t, TANGENT_OTHER_ROTATES, {4, 0}, nullptr), 0);
  EXPECT_NEAR(l[0].code, 2.0, 1e-6);
  EXPECT_NEAR(l[0].point.x, -10.0, 1e-4) << "its chosen end on the target point";
  EXPECT_NEAR(l[0].point.y, 0.0, 1e-4);
  EXPECT_NEAR(line_distance(l[0].centre, {-10, 0}, {10, 0}), 2.0, 1e-4) << "its circle touches";
  EXPECT_NEAR(dist(l[1].point, l[0].centre), 2.0, 1e-4);
}

TEST(TangentLink, ALineBetweenTwoCirclesIsTheCommonTangentNearestThePicks) {
  LinkRecord l[2];
  make_line(l, {0, 3}, {10, 3});
  const TangentTarget a = circle_target({0, 0}, 1, {0, 1.2f});
  const TangentTarget b = circle_target({10, 0}, 1, {10, 1.2f});
  ASSERT_EQ(make_link_tangent(l, 2, a, TANGENT_OTHER_TANGENT, {0, 1}, &b), 0);
  EXPECT_NEAR(l[0].point.x, 0.0, 1e-4);
  EXPECT_NEAR(l[0].point.y, 1.0, 1e-4);
  EXPECT_NEAR(l[1].point.x, 10.0, 1e-4);
  EXPECT_NEAR(l[1].point.y, 1.0, 1e-4);
}

TEST(TangentLink, RotatingALinkAboutAPointTurnsItsNodesAndCentre) {
  LinkRecord l[2];
  make_arc(l, {2, 0}, 1, 0, PI / 2);
  rotate_link_about(l, {0, 0}, PI / 2);
  EXPECT_NEAR(l[0].centre.x, 0.0, 1e-5);
  EXPECT_NEAR(l[0].centre.y, 2.0, 1e-5);
  EXPECT_NEAR(l[0].point.x, 0.0, 1e-5);
  EXPECT_NEAR(l[0].point.y, 3.0, 1e-5);
  EXPECT_NEAR(l[0].start_angle, PI / 2, 1e-5) << "the start angle follows the turn";
}

}  // namespace
