// Areas of a pocket its tool cannot reach: parts of the region farther from every place the
// tool's centre can stand than the tool's radius (a neck or a slot narrower than the tool). The
// tool path leaves them standing; the run names them so that the user knows.
#pragma once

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

// The areas of the region (boundary counter-clockwise, islands clockwise) that a tool of
// `radius` cannot reach, each at least as large as the tool's own disc. `centre` holds the
// closed loops where the tool's centre stands on its first ring (the region offset inward by
// the radius, as the engine traced it for that ring), so that no second offset is made. Found
// on a grid of cells no larger than a third of the radius (coarser on a pocket too large for
// that, which then misses areas thinner than its cells). Appends to `out`.
void find_unreached_areas(const RegionView& region, double radius, const TracedLoops& centre,
                          std::vector<UnreachedArea>* out);
