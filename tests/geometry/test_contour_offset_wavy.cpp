// Outlines of many short lines and small arcs, as detailed drawings bring them, offset anywhere
// on the sheet: one loop, every point of it at the distance from the source, and the area of an
// outside polygon offsetter's result on the finely flattened source.
#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/contour_offset.h"
#include "offset_fixture.h"
#include "tests/geometry/clipper_flatten.h"

namespace {

using namespace offset_test;

constexpr double ORACLE_SAGITTA = 1e-3;

// Distance from (x, y) to the item, where it is under `reach` (else reach or more).
double distance_to_item(double x, double y, const DrawingItem* item, double reach) {
  double nearest = reach;
  const LinkRecord* r = item_nodes(item);
  for (int i = 0; i < item_link_count(item); ++i) {
    if (x < r[i].box_min.x - nearest || x > r[i].box_max.x + nearest ||
        y < r[i].box_min.y - nearest || y > r[i].box_max.y + nearest) {
      continue;
    }
    nearest = std::min(nearest, distance_to_link(x, y, &r[i]));
  }
  return nearest;
}

// The largest gap between the distance and that of the result's nodes and link middles from
// the source.
double largest_distance_error(const DrawingItem* source, const DrawingItem* made, double distance) {
  double worst = 0.0;
  const LinkRecord* r = item_nodes(made);
  for (int i = 0; i < item_link_count(made); ++i) {
    PointF middle;
    link_midpoint(&r[i], &middle);
    for (const PointF& p : {r[i].point, middle})
      worst = std::max(worst, std::fabs(distance_to_item(p.x, p.y, source, 2.0 * distance) -
                                        distance));
  }
  return worst;
}

// The result's area against the outside offsetter's of the source flattened finely, by the
// signed distance (positive outward), the source's outline round (x, y). The boundary moves by
// the flattening and by the single precision of points this far out, along some 800 units of
// perimeter.
void expect_area_of_oracle(const DrawingItem* result, const DrawingItem* source, double delta,
                           double x, double y) {
  const double far = std::max(std::fabs(x), std::fabs(y)) + 200.0;
  const double precision = 4.0 * std::ldexp(1.0, std::ilogb(far) - 23);
  EXPECT_NEAR(std::fabs(item_area(result)),
              std::fabs(oracle_offset_area(source, delta, ORACLE_SAGITTA)),
              800.0 * (ORACLE_SAGITTA + precision));
}

// A wavy outline's seed and link count, and where it stands.
struct OutlineCase {
  unsigned seed;
  int links;
  double x, y;
};

// The outlines given, then three of 1,042 links at places up to 3 m out chosen by `place_seed`,
// their own seeds counted from `first_seed`.
std::vector<OutlineCase> outlines_anywhere(std::vector<OutlineCase> cases, unsigned place_seed,
                                           unsigned first_seed) {
  std::mt19937 random(place_seed);
  std::uniform_real_distribution<double> place(-3000.0, 3000.0);
  for (unsigned i = 0; i < 3; ++i) {
    const double x = place(random);
    cases.push_back({first_seed + i, 1042, x, place(random)});
  }
  return cases;
}

// Near the origin and at seeded places up to 3 m out, both ways, from a small distance to one
// larger than the outline's small waves. Far out the trimming once lost crossings in the
// coarse single-precision points and made nothing from 0.7 up; near the origin a short corner
// arc chained to itself came out as an extra whole circle of the distance.
TEST_F(OffsetTest, WavyOutlinesAnywhereOnTheSheetMakeOneLoopAtTheDistance) {
  for (const OutlineCase& c : outlines_anywhere({{2, 792, 0.0, 0.0}, {12, 314, 0.0, 0.0}}, 96, 0)) {
    const std::vector<Vertex> outline = wavy_outline(c.seed, c.links, c.x, c.y);
    for (const double distance : {0.3, 0.7, 1.5, 3.0, 6.0}) {
      for (const bool outside : {true, false}) {
        SCOPED_TRACE("outline " + std::to_string(c.seed) + " of " + std::to_string(c.links) +
                     " links at " + std::to_string(c.x) + ", " + std::to_string(c.y) +
                     ", distance " + std::to_string(distance) + (outside ? " out" : " in"));
        free_current_list();
        DrawingItem* source = add_contour(outline, true);
        DrawingItem* last = g_lists.current.last;
        const int made = offset_contour(source, static_cast<float>(distance),
                                        OFFSET_SIDE_FROM_FLAG | (outside ? OFFSET_OUTSIDE : 0));
        EXPECT_EQ(made, 1);
        const std::vector<DrawingItem*> results = items_after(last);
        EXPECT_EQ(results.size(), 1u);
        if (results.size() != 1) continue;
        EXPECT_TRUE(item_is_closed(results[0]));
        EXPECT_LT(largest_distance_error(source, results[0], distance), 0.005);
        expect_area_of_oracle(results[0], source, outside ? distance : -distance, c.x, c.y);
      }
    }
  }
}

// How far the node at either end of an arc of the item lies from the arc's own circle, at
// worst.
double worst_arc_end_off_circle(const DrawingItem* item) {
  const LinkRecord* r = item_nodes(item);
  double worst = 0.0;
  for (int i = 0; i < item_link_count(item); ++i) {
    if (!code_is_arc(r[i].code)) continue;
    for (const PointF& p : {r[i].point, r[i + 1].point}) {
      const double off = std::hypot(static_cast<double>(p.x) - r[i].centre.x,
                                    static_cast<double>(p.y) - r[i].centre.y) - r[i].code;
      worst = std::max(worst, std::fabs(off));
    }
  }
  return worst;
}

// Where the pieces on either side of a dropped crumb, a short link taken out or the closing
// point meet, the node lies on both: an arc of the result that ended at the next piece's start
// a crumb's length off its circle (0.73 um on the bench's outline) strayed from the exact
// offset there, and its end was not where its angles said. Every arc's ends lie on its circle
// within the single precision of points that far out.
TEST_F(OffsetTest, EveryArcOfAnOffsetEndsOnItsOwnCircle) {
  for (const OutlineCase& c :
       outlines_anywhere({{1500, 1500, 0.0, 0.0}, {2, 792, 0.0, 0.0}}, 108, 200)) {
    const std::vector<Vertex> outline = wavy_outline(c.seed, c.links, c.x, c.y);
    const double largest = std::max(std::fabs(c.x), std::fabs(c.y)) + 130.0;
    const double precision = 4.0 * std::ldexp(1.0, std::ilogb(largest) - 23);
    for (const double distance : {0.3, 0.5, 0.7, 1.5, 2.0, 3.0, 4.5, 6.0}) {
      for (const bool outside : {true, false}) {
        SCOPED_TRACE("outline " + std::to_string(c.seed) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y) + ", distance " + std::to_string(distance) +
                     (outside ? " out" : " in"));
        free_current_list();
        DrawingItem* source = add_contour(outline, true);
        DrawingItem* last = g_lists.current.last;
        offset_contour(source, static_cast<float>(distance),
                       OFFSET_SIDE_FROM_FLAG | (outside ? OFFSET_OUTSIDE : 0));
        for (DrawingItem* made : items_after(last))
          EXPECT_LE(worst_arc_end_off_circle(made), precision);
      }
    }
  }
}

// Where the trimming cuts a corner of the distance twice, a short scrap of the corner arc can be
// left over with its ends close together. It was closed like a whole loop, which made it a whole
// circle of the distance, given out as a second result beside the offset.
TEST_F(OffsetTest, AScrapOfACornerIsNeverClosedIntoAWholeCircle) {
  struct Case {
    unsigned seed;
    int links;
    double x, y, waves;
  };
  for (const Case& c : {Case{323, 1500, 0.0, 0.0, 1.7},
                        Case{394, 1042, -733.40475784716864, -1981.9197500134512, 2.1}}) {
    SCOPED_TRACE("outline " + std::to_string(c.seed));
    free_current_list();
    DrawingItem* source = add_contour(wavy_outline(c.seed, c.links, c.x, c.y, c.waves, true), true);
    DrawingItem* last = g_lists.current.last;
    EXPECT_EQ(offset_contour(source, 6.0f, OFFSET_SIDE_FROM_FLAG | OFFSET_OUTSIDE), 1);
    const std::vector<DrawingItem*> results = items_after(last);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(item_is_closed(results[0]));
    expect_area_of_oracle(results[0], source, 6.0, c.x, c.y);
  }
}

}  // namespace
