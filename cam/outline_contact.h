// Outlines of one machining group that cross or touch: the engine cannot tell which side of
// such a pair is material, so it would clear straight through an island that meets its wall.
// The group is refused instead and the place is kept for the Drawing page.
#pragma once

#include <cstdint>

#include "cam/toolpath_engine.h"

// Outlines closer than this (job units) touch: far below any tool, far above the rounding of
// stored points and refitted arcs.
constexpr double OUTLINE_TOUCH_DISTANCE = 0.0005;

// Where two outlines met: their indices in the group and the point.
struct OutlineContact {
  int32_t first = -1;
  int32_t second = -1;
  double x = 0.0;
  double y = 0.0;
};

// An outline without a tool of its own: an island, which only shapes the pockets around it.
bool outline_is_island(const ContourSettings& settings);

// Looks at every pair of cleaned outlines (the network's contours 0..count-1, each with its
// settings). Two outlines that cross meet; so do two that touch when either is an island (an
// outline without a tool of its own): pockets side by side may share a wall, an island may
// not. Two outlines of one text character are the font's own business and are not compared.
// True when a pair met; then *out names the first such pair.
bool find_outline_contact(const ContourNetwork& network, int32_t count,
                          const ContourSettings* settings, OutlineContact* out);
