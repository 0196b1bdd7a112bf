// A uniform grid over the links of a region, so that an offset step asks only the links near
// a point how far it lies from the region, and only the links beside a ray whether it lies in
// the material. Without it both questions cost every link of the region for every crossing,
// which makes large pockets (hundreds of letters) quadratic.
#pragma once

#include <cstdint>
#include <vector>

#include "cam/engine_scratch.h"
#include "cam/raw_offset.h"

// Axis-parallel box of a loop's nodes: a loop lies inside another only when its nodes lie
// within the other's bounding circles' box.
struct LoopBox {
  double low_x = 0.0, low_y = 0.0, high_x = 0.0, high_y = 0.0;
};
// The box of the loop's nodes (every point of it lies on the loop).
LoopBox loop_node_box(const ContourLink* links, const ContourNode* nodes, int32_t first,
                      int32_t last);
// The box of the loop's bounding circles (every point of the loop lies within it).
LoopBox loop_reach_box(const ContourLink* links, const ContourNode* nodes, int32_t first,
                       int32_t last);
// False when `inner` cannot lie inside a loop whose reach box is `outer`.
bool box_may_hold(const LoopBox& outer, const LoopBox& inner);

struct RegionIndex {
  const ContourLink* links = nullptr;
  const ContourNode* nodes = nullptr;
  double low_x = 0.0, low_y = 0.0;  // grid origin
  double cell = 1.0;                // cell side, job units
  int32_t columns = 0, rows = 0;
  ScratchVector<int32_t> cell_begin;  // per cell: first entry of cell_members (one more at the end)
  // One entry per link of the region, the boundary's first, with what the in-material ray asks
  // of it without looking the link up: its ends in its own order (a line is crossed only
  // between them; an arc is asked in full), and the first column of the link's cells, so that a
  // ray along a row of cells counts each link once. The link's bounding circle is kept beside
  // them, so that the nearness questions pass over the links out of reach without looking them
  // up either. The arc mark rides in the column's sign.
  // A link is kept once however many cells it lies in: the cells list only its position here (4
  // bytes), where a copy of the entry in every cell took 64 (a long wall of a pocket lies in
  // tens of cells, and an index over the working outline of lettering holds thousands of links).
  struct Member {
    double start_x, start_y, end_x, end_y;
    double bound_x, bound_y, bound_radius;
    int32_t link;         // the link's index in the region's arrays
    int32_t arc_column;   // the first column; ~column for an arc
    bool arc() const { return arc_column < 0; }
    int32_t first_column() const { return arc_column < 0 ? ~arc_column : arc_column; }
  };
  static_assert(sizeof(Member) == 64, "a member packs into 64 bytes");
  ScratchVector<Member> members;
  ScratchVector<int32_t> cell_members;  // per cell, the positions in `members` of its links
  ScratchVector<int32_t> stamp;         // per member: the query that saw it last
  int32_t boundary_count = 0;       // members that belong to the boundary
  int32_t query = 0;
};

// Indexes the links of the region (boundary and islands).
void build_region_index(const RegionView& region, RegionIndex* index);
// Smallest distance from the point to the region's links within `band` of it, leaving out
// the links skip_a and skip_b; CONTOUR_FAR_DISTANCE's value (9,999,999) when none is in band.
double index_distance(RegionIndex* index, double x, double y, double band, int32_t skip_a,
                      int32_t skip_b);
// True when a link other than skip_a and skip_b lies within `limit` of the point (looking
// only within `band` of it): !(index_distance(...) > limit), asked without the roots where the
// squares tell.
bool index_within(RegionIndex* index, double x, double y, double band, double limit,
                  int32_t skip_a, int32_t skip_b);
// index_within, and from the same walk *near: whether such a link lies within `near_limit` (at
// least `limit`, at most `band`) too.
bool index_within_or_near(RegionIndex* index, double x, double y, double band, double limit,
                          double near_limit, int32_t skip_a, int32_t skip_b, bool* near);
// True when the point lies in the material of the region (inside the boundary, outside every
// island). The point must lie at least `room` off the region's links: its ray is moved in y by
// less than that, to a height that passes every node clear of rounding.
bool index_in_material(RegionIndex* index, double x, double y, double room);
