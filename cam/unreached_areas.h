// Areas of a pocket its tool cannot reach: parts of the region farther from every place the
// tool's centre can stand than the tool's radius (a neck or a slot narrower than the tool, the gap
// between two islands or between an island and a wall that the tool cannot pass). The tool path
// leaves them standing; the run names them so that the user knows.
#pragma once

#include <cstdint>
#include <vector>

#include "cam/offset_loops.h"
#include "cam/region_index.h"

// One area left standing: its size (job units squared), a point inside it, and the box it
// lies in (job units), so that it can be shown whole.
struct UnreachedArea {
  double area = 0.0;
  double x = 0.0;
  double y = 0.0;
  double low_x = 0.0, low_y = 0.0, high_x = 0.0, high_y = 0.0;
};

// Closed loops read where they stand: loop k runs from links first[k] to last[k]; link_count
// links and the nodes they name are in use.
struct LoopsView {
  const ContourLink* links = nullptr;
  const ContourNode* nodes = nullptr;
  size_t link_count = 0;
  const int32_t* first = nullptr;
  const int32_t* last = nullptr;
  size_t count = 0;
};

// The areas of the region (boundary counter-clockwise, islands clockwise) that a tool of `radius`
// leaves standing: the parts farther than the radius from every place where the tool's centre
// stands. `centre` holds the closed loops of the tool's centre on its first ring (the region
// offset inward by the radius, as the engine traced it for that ring; they run as the walls do);
// what they enclose, the rings inside clear. Named are the areas in which material wider than
// `tolerance` stands (a disc of that diameter fits clear of the tool and the walls), but for the
// rounding that the tool leaves in every inside corner of the walls, as any round tool does: an
// area is named with all its cells. Found on a grid of cells a sixteenth of the radius (or a
// six-hundredth of the pocket's longer side, when that is more): material no wider than the
// tolerance is never named, and wider by a cell's diagonal always is; nor is an area smaller
// than the tolerance's square. Appends to `out`, in the order of each area's lowest row, each
// with its size, a point in it and its box.
void find_unreached_areas(const RegionView& region, double radius, const LoopsView& centre,
                          double tolerance, std::vector<UnreachedArea>* out);
