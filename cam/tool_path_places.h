// The places of the tool-path items as the engine worked them out, in double. A tool-path item
// keeps its nodes and arc centres as floats, as every drawing item does; far from the origin a
// float's step (0.0078 mm beyond 65 m) would move the cut off the offset the engine made, into
// the material or away from it. The places are kept here beside the item, and the walk into the
// path code takes a record's place from here only while the item's float still rounds from it:
// an item changed since is walked from its floats.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

// The places of one item's records, closing record included.
struct ToolPathPlaces {
  std::vector<PointD> nodes;    // each record's node
  std::vector<PointD> centres;  // each record's arc centre; (0, 0) where the link is no arc
};

struct ToolPathPlacesState {
  // The tool-path items made since the list was last emptied, by the address of their line. A
  // line freed and another made at its address finds no place its floats do not round from.
  std::unordered_map<const DrawingItem*, ToolPathPlaces> by_item;
};
extern ToolPathPlacesState g_tool_path_places;

// Keeps the places of the item's records.
void keep_tool_path_places(const DrawingItem* item, ToolPathPlaces places);
// Forgets every kept place: the tool-path list is emptied or made anew.
void forget_tool_path_places();
// Forgets the places of one item, which is freed.
void forget_tool_path_item_places(const DrawingItem* item);
// The node of record k of the item: its kept place when the record's float rounds from it,
// else the float itself.
PointD get_tool_path_node(const DrawingItem* item, int32_t k);
// The same for the arc centre of record k.
PointD get_tool_path_centre(const DrawingItem* item, int32_t k);

// ---- Test hooks ----
void reset_tool_path_places();
