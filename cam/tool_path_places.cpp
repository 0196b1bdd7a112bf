/*
 * Holds double places in one map keyed by item address, and each lookup tests a stored place
 * against the item's present float before trusting it. Because of that test, an edited item needs
 * no notice here: its stale places simply stop matching.
 */
#include "cam/tool_path_places.h"

#include <utility>

ToolPathPlacesState g_tool_path_places;

namespace {

// Exact equality is meant: 70000.003 narrows to the float 70000.0, so it matches a kept 70000.0,
// while a node moved by one float step does not.
bool rounds_to(const PointD& place, const PointF& kept) {
  return static_cast<float>(place.x) == kept.x && static_cast<float>(place.y) == kept.y;
}

// Both vectors must reach k, so the caller may index either one unchecked.
const ToolPathPlaces* places_of(const DrawingItem* item, int32_t k) {
  const auto found = g_tool_path_places.by_item.find(item);
  if (found == g_tool_path_places.by_item.end() || k < 0) return nullptr;
  const ToolPathPlaces& places = found->second;
  const size_t at = static_cast<size_t>(k);
  if (at >= places.nodes.size() || at >= places.centres.size()) return nullptr;
  return &places;
}

// The worked-out place of record k's node or centre (`which`) while the item's float still rounds
// from it; the float otherwise: the item was changed since the engine made it.
PointD worked_out_or_kept(const DrawingItem* item, int32_t k,
                          std::vector<PointD> ToolPathPlaces::*which, PointF kept) {
  const ToolPathPlaces* places = places_of(item, k);
  if (places != nullptr && rounds_to((places->*which)[static_cast<size_t>(k)], kept))
    return (places->*which)[static_cast<size_t>(k)];
  return PointD{kept.x, kept.y};
}

}  // namespace

// An earlier entry at the same address is replaced whole.
void keep_tool_path_places(const DrawingItem* item, ToolPathPlaces places) {
  g_tool_path_places.by_item[item] = std::move(places);
}

void forget_tool_path_places() { g_tool_path_places.by_item.clear(); }

void forget_tool_path_item_places(const DrawingItem* item) { g_tool_path_places.by_item.erase(item); }

// k must name a record of the item, since its float is read before any range check.
PointD get_tool_path_node(const DrawingItem* item, int32_t k) {
  return worked_out_or_kept(item, k, &ToolPathPlaces::nodes, item_nodes(item)[k].point);
}

PointD get_tool_path_centre(const DrawingItem* item, int32_t k) {
  return worked_out_or_kept(item, k, &ToolPathPlaces::centres, item_nodes(item)[k].centre);
}

void reset_tool_path_places() { g_tool_path_places = ToolPathPlacesState{}; }
