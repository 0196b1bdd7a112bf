// How far the tool paths of a make-NC run reach: the disc of each tool along every cut of the
// engine's tool paths (list slot 11) against the outlines of the job's other items. A contour of
// several passes, or a wide tool beside a close neighbour, reaches into the next part; the run
// refuses it rather than cut it (cam/make_nc_refusals.cpp).
#pragma once

#include "geometry/drawing_item.h"
#include "store/line_list.h"

// A tool path whose disc comes into another item.
struct ToolPathReach {
  const DrawingItem* path = nullptr;   // the tool-path item (list slot 11)
  const DrawingItem* other = nullptr;  // the drawing item it comes into
  double x = 0.0, y = 0.0;             // where it comes deepest, job units
  double depth = 0.0;                  // how far the disc comes past the other's outline
};

// Whether an item's outline bounds material another tool path must leave alone: items cut round,
// pocketed or left standing as islands. Marks (centre lines, drill points) and drawing aids are
// not, nor are items the run does not machine (`machined` false).
bool outline_bounds_material(const DrawingItem* item, bool machined);

// Looks along the cuts of every tool path of list slot 11 for the first whose tool's disc comes
// more than `tolerance` past the outline of one of `others` that is not the item the path was
// made for; *found names it, at the deepest point of that pair. An item whose whole area a
// pocket as deep as the path clears is cut away: a disc may pass into it. False when no disc
// reaches another item.
bool find_tool_path_reach(const std::vector<DrawingItem*>& others, double tolerance,
                          ToolPathReach* found);
