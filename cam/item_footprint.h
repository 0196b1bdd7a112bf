// An item's footprint: what its walk draws, seen from above, worked out from its geometry each
// time it is asked. The boxes stored with an item's links are a cache that an item read from a
// file or imported may not have filled; a judgement that decides whether material is cut away
// (a stroke-font island inside a pocket) reads the walk itself instead.
#pragma once

#include <vector>

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

struct ItemFootprint {
  // The pen-down runs of the walk, arcs as chords within the tolerance asked for; a run with
  // fewer than two points draws nothing and is not kept.
  std::vector<std::vector<PointD>> runs;
  PointD low{1e300, 1e300};    // the box round every run
  PointD high{-1e300, -1e300};
  // Whether the walk drew anything: an empty footprint is no place and no size.
  bool known() const { return low.x <= high.x && low.y <= high.y; }
};

// The footprint of a drawing or text item (a text's letters as its font draws them), its arcs
// flattened to chords no further than `tolerance` from them. A point item, or an item whose walk
// draws nothing (a text whose font cannot be read), gives an empty footprint. The walk leaves
// the walkers' state, the pen and the encoder's inputs as they were.
ItemFootprint item_footprint(DrawingItem* item, double tolerance);

// Whether the lines of `lines` meet the area that the runs of `area` close (each run taken as a
// closed outline, even-odd): a point of them inside it, or a line across its outline. An empty
// footprint on either side cannot be judged and counts as meeting.
bool footprint_meets_area(const ItemFootprint& lines, const ItemFootprint& area);
