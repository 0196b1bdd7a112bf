// Crossings of two contour segments: lines and arcs in both orders, touching, tangent and
// parallel segments, arcs that follow each other.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/contour_kernel.h"
#include "geometry/path_intersect.h"
#include "tests/geometry/contour_shapes.h"
#include "tests/support/pi.h"

using contour_test::arc_link;
using contour_test::line_link;

namespace {

// A crossing point and how far along each link it lies, from 0 at the link's start to 1 at its
// end. The line from (0,0) to (4,0) crossed at (1,0) has on_a = 0.25.
struct Expected {
  double x, y, on_a, on_b;
};

// The links a and b refer to nodes by index, so two links share a node only when they name the
// same index. With bounds false the bounding circles are not computed, and even lines that plainly
// cross then report 0.
struct Case {
  const char* what;
  std::vector<ContourNode> nodes;
  ContourLink a, b;
  int32_t count;
  std::vector<Expected> crossings;
  bool bounds = true;
};

// Bearings start at the positive y axis and grow clockwise, hence sin for x and cos for y: bearing
// 0 is the top of the circle and PI / 2 its right-hand side.
ContourNode on_circle(double cx, double cy, double r, double bearing) {
  return {cx + r * std::sin(bearing), cy + r * std::cos(bearing)};
}

std::vector<Case> cases() {
  // Half the chord of a unit circle at distance 0.5 from its centre, as sqrt(1 - 0.25), about
  // 0.866.
  const double s75 = std::sqrt(0.75);
  const double wide = 2 * PI - 0.05;  // sweep of the near-full arcs below
  // Near-full clockwise circles about (0,0) and (1,0), both from bearing 0.1 to 0.05.
  const std::vector<ContourNode> near_full = {
      on_circle(0, 0, 1, 0.1), on_circle(0, 0, 1, 0.05), {0, 0},
      on_circle(1, 0, 1, 0.1), on_circle(1, 0, 1, 0.05), {1, 0}};
  // Upper half of the unit circle, clockwise from (-1,0) to (1,0), and lines at y = 0.5 and 1.
  const std::vector<ContourNode> dome = {{-1, 0},  {1, 0},  {0, 0}, {-2, 0.5},
                                         {2, 0.5}, {-2, 1}, {2, 1}, {0, 1}};
  // The line at y = 0.5 is 4 long and starts at x = -2, so x gives the fraction (x + 2) / 4. The
  // dome sweeps 180 degrees from bearing -90; its crossings at -60 and 60 degrees are 30 and 150
  // degrees on, hence 1/6 and 5/6. On the quarter arc from bearing 0 to 90 the crossing at 60
  // gives 2/3. The near-full circles meet at bearings 30 and 150 seen from the first centre, 330
  // and 210 from the second. Touching, tangent and overlapping segments count as no crossing.
  return {
      {"lines crossing",
       {{0, 0}, {2, 2}, {0, 2}, {2, 0}},
       line_link(0, 1),
       line_link(2, 3),
       1,
       {{1, 1, 0.5, 0.5}}},
      {"lines crossing off centre",
       {{0, 0}, {4, 0}, {1, -1}, {1, 3}},
       line_link(0, 1),
       line_link(2, 3),
       1,
       {{1, 0, 0.25, 0.25}}},
      {"lines touching end to end",
       {{0, 0}, {1, 1}, {2, 0}},
       line_link(0, 1),
       line_link(1, 2),
       0,
       {}},
      {"line ending on another",
       {{0, 0}, {2, 0}, {1, 0}, {1, 1}},
       line_link(0, 1),
       line_link(2, 3),
       0,
       {}},
      {"parallel lines", {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, line_link(0, 1), line_link(2, 3), 0, {}},
      {"overlapping collinear lines",
       {{0, 0}, {2, 0}, {1, 0}, {3, 0}},
       line_link(0, 1),
       line_link(2, 3),
       0,
       {}},
      {"lines that would cross if longer",
       {{0, 0}, {1, 0}, {2, -1}, {2, 1}},
       line_link(0, 1),
       line_link(2, 3),
       0,
       {}},
      {"line through an arc twice",
       dome,
       line_link(3, 4),
       arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE),
       2,
       {{-s75, 0.5, (2 - s75) / 4, 1.0 / 6}, {s75, 0.5, (2 + s75) / 4, 5.0 / 6}}},
      {"arc crossed by a line twice",
       dome,
       arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE),
       line_link(3, 4),
       2,
       {{-s75, 0.5, 1.0 / 6, (2 - s75) / 4}, {s75, 0.5, 5.0 / 6, (2 + s75) / 4}}},
      {"line through a quarter arc once",
       dome,
       line_link(3, 4),
       arc_link(7, 1, 2, 1, CONTOUR_CLOCKWISE),
       1,
       {{s75, 0.5, (2 + s75) / 4, 2.0 / 3}}},
      {"counter-clockwise arc: fractions run the other way",
       dome,
       line_link(3, 4),
       arc_link(1, 0, 2, 1, CONTOUR_COUNTER_CLOCKWISE),
       2,
       {{-s75, 0.5, (2 - s75) / 4, 5.0 / 6}, {s75, 0.5, (2 + s75) / 4, 1.0 / 6}}},
      {"line tangent to an arc",
       dome,
       line_link(5, 6),
       arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE),
       0,
       {}},
      {"line missing the arc's sweep",
       dome,
       line_link(3, 4),
       arc_link(1, 0, 2, 1, CONTOUR_CLOCKWISE),
       0,
       {}},
      {"arcs crossing twice",
       near_full,
       arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE),
       arc_link(3, 4, 5, 1, CONTOUR_CLOCKWISE),
       2,
       {{0.5, s75, (PI / 6 - 0.1) / wide, (11 * PI / 6 - 0.1) / wide},
        {0.5, -s75, (5 * PI / 6 - 0.1) / wide, (7 * PI / 6 - 0.1) / wide}}},
      {"tangent circles",
       {on_circle(0, 0, 1, 0.1),
        on_circle(0, 0, 1, 0.05),
        {0, 0},
        on_circle(2, 0, 1, 0.1),
        on_circle(2, 0, 1, 0.05),
        {2, 0}},
       arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE),
       arc_link(3, 4, 5, 1, CONTOUR_CLOCKWISE),
       0,
       {}},
      {"concentric arcs",
       {on_circle(0, 0, 1, 0.1),
        on_circle(0, 0, 1, 0.05),
        {0, 0},
        on_circle(0, 0, 2, 0.1),
        on_circle(0, 0, 2, 0.05)},
       arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE),
       arc_link(3, 4, 2, 2, CONTOUR_CLOCKWISE),
       0,
       {}},
      {"circle inside another",
       {on_circle(0, 0, 3, 0.1),
        on_circle(0, 0, 3, 0.05),
        {0, 0},
        on_circle(0.5, 0, 1, 0.1),
        on_circle(0.5, 0, 1, 0.05),
        {0.5, 0}},
       arc_link(0, 1, 2, 3, CONTOUR_CLOCKWISE),
       arc_link(3, 4, 5, 1, CONTOUR_CLOCKWISE),
       0,
       {}},
      {"crossing lines without bounding circles",
       {{0, 0}, {2, 2}, {0, 2}, {2, 0}},
       line_link(0, 1),
       line_link(2, 3),
       0,
       {},
       false},
  };
}

TEST(PathIntersect, CrossingsOfLinesAndArcs) {
  for (const Case& c : cases()) {
    // Copies, because segment_bounding_circle writes its result into the link it is given.
    ContourLink a = c.a, b = c.b;
    if (c.bounds) {
      segment_bounding_circle(&a, c.nodes.data());
      segment_bounding_circle(&b, c.nodes.data());
    }
    PathCrossings got;
    // ASSERT ends the test on a wrong count, so the loop below does not read slots of got that
    // were not filled. Crossings are compared by position, so their order counts too: on_a rises
    // in the cases with two.
    ASSERT_EQ(intersect_path_links(a, b, c.nodes.data(), &got), c.count) << c.what;
    for (size_t k = 0; k < c.crossings.size(); ++k) {
      EXPECT_NEAR(got.x[k], c.crossings[k].x, 1e-12) << c.what << " crossing " << k;
      EXPECT_NEAR(got.y[k], c.crossings[k].y, 1e-12) << c.what << " crossing " << k;
      EXPECT_NEAR(got.on_a[k], c.crossings[k].on_a, 1e-12) << c.what << " crossing " << k;
      EXPECT_NEAR(got.on_b[k], c.crossings[k].on_b, 1e-12) << c.what << " crossing " << k;
    }
  }
}

TEST(PathIntersect, WritesOnlyTheCrossingsItReports) {
  const std::vector<ContourNode> nodes = {{0, 0}, {2, 2}, {0, 2}, {2, 0}};
  ContourLink a = line_link(0, 1), b = line_link(2, 3);
  segment_bounding_circle(&a, nodes.data());
  segment_bounding_circle(&b, nodes.data());
  PathCrossings got;
  // Slot 1 lies beyond the single crossing reported, so the 42 put there has to survive the call.
  got.x[1] = got.on_a[1] = 42.0;
  ASSERT_EQ(intersect_path_links(a, b, nodes.data(), &got), 1);
  EXPECT_EQ(got.x[1], 42.0);
  EXPECT_EQ(got.on_a[1], 42.0);
}

// Arc a ends at node 1 = (1,0); arc b starts there and its circle crosses a's circle a hair
// before that node (fraction 1 - 1e-8 on a, about 2e-8 on b), and once more far from it at
// (0.6, 0.8). The crossing next to the node counts only when the arcs do not share it.
TEST(PathIntersect, ArcsThatFollowEachOtherDoNotCrossAtTheirNode) {
  // Arc a sweeps PI and ends at bearing PI / 2, so stepping back by 1e-8 of the sweep gives the
  // fraction 1 - 1e-8.
  const double near = PI / 2 - 1e-8 * PI;  // bearing on a of the crossing beside the node
  const ContourNode hair = on_circle(0, 0, 1, near);
  const ContourNode c2 = {1.6, 0.8};
  // Taking the radius from the crossing itself puts that point on b's circle. It comes out about
  // 2.5e-8 below 1, the distance from c2 to (1,0), so the circle passes just beside the node.
  const double r2 = std::hypot(hair.x - c2.x, hair.y - c2.y);
  // About -2.498, with the arguments in the order x, y to match on_circle. The far crossing (0.6,
  // 0.8) lies at bearing -PI / 2 from c2, 0.927 further on, so a sweep of one radian just includes
  // it.
  const double b_start = std::atan2(1.0 - c2.x, 0.0 - c2.y);  // bearing of (1,0) from c2
  std::vector<ContourNode> nodes = {
      {-1, 0},
      {1, 0},
      {0, 0},                                    // a: unit circle, clockwise over the top
      on_circle(c2.x, c2.y, r2, b_start + 1.0),  // 3: b's end, one radian on
      c2,                                        // 4: b's centre
      {1, 0}};                                   // 5: a second node at a's end point
  ContourLink a = arc_link(0, 1, 2, 1, CONTOUR_CLOCKWISE);
  // Nodes 1 and 5 have the same coordinates, so only the index b starts from differs between the
  // first two variants. The expected count shows that the shared index makes the near crossing
  // drop out, not the small distance.
  struct Variant {
    int32_t b_start_node;
    bool swap;
    int32_t count;
    const char* what;
  } variants[] = {
      {1, false, 1, "b starts at a's end node"},
      {5, false, 2, "b starts at a node of its own"},
      {1, true, 1, "same arcs, asked the other way round"},
  };
  for (const Variant& v : variants) {
    ContourLink b = arc_link(v.b_start_node, 3, 4, r2, CONTOUR_CLOCKWISE);
    segment_bounding_circle(&a, nodes.data());
    segment_bounding_circle(&b, nodes.data());
    PathCrossings got;
    const int32_t count = v.swap ? intersect_path_links(b, a, nodes.data(), &got)
                                 : intersect_path_links(a, b, nodes.data(), &got);
    ASSERT_EQ(count, v.count) << v.what;
    bool far_seen = false, near_seen = false;
    for (int32_t k = 0; k < count; ++k) {
      if (std::hypot(got.x[k] - 0.6, got.y[k] - 0.8) < 1e-6) far_seen = true;
      // The near crossing is about 3.1e-8 from (1,0), within the 1e-7 allowed here, and the far
      // one is much too distant to be taken for it.
      if (std::hypot(got.x[k] - 1.0, got.y[k]) < 1e-7) near_seen = true;
    }
    EXPECT_TRUE(far_seen) << v.what;
    EXPECT_EQ(near_seen, v.count == 2) << v.what;
  }
}

}  // namespace
