#include "editor/hover_state.h"

#include <initializer_list>

#include "geometry/geometry_host.h"
#include "store/line_list.h"
#include "store/store_host.h"

HoverState g_hover;

void reset_hover_state() { g_hover = HoverState{}; }

namespace {

std::uintptr_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Calls `fix` on each link pointer of the hover; a link that goes away takes the hit with it.
template <typename Fix>
void fix_hover_links(Fix fix) {
  HoverState& h = g_hover;
  const bool had_link = h.hover_link != nullptr;
  fix(h.hover_link);
  fix(h.highlighted_link);
  fix(h.symmetry_line);
  if (had_link && h.hover_link == nullptr) h.pick_kind = 0;
}

}  // namespace

void move_hover_links(const DrawingItem* item, std::uintptr_t old_nodes, int32_t old_link_count) {
  LinkRecord* nodes = item_nodes(item);
  const int32_t link_count = item_link_count(item);
  const std::uintptr_t old_end =
      old_nodes + sizeof(LinkRecord) * (static_cast<std::uintptr_t>(old_link_count) + 1);
  fix_hover_links([&](LinkRecord*& link) {
    const std::uintptr_t at = address_of(link);
    if (link == nullptr || at < old_nodes || at >= old_end) return;
    // Every link the hover keeps is read with the node after it, so the closing record is no
    // place for one.
    const auto index = static_cast<int32_t>((at - old_nodes) / sizeof(LinkRecord));
    link = nodes != nullptr && index < link_count ? nodes + index : nullptr;
  });
}

void forget_hover_of_line(const TextLine* line) {
  HoverState& h = g_hover;
  for (DrawingItem** item : {&h.hover_item, &h.node_item, &h.marker_item, &h.last_reported_item})
    if (*item == line) *item = nullptr;
  if (h.hover_item == nullptr) h.pick_kind = 0;
  // The block's own bytes bound it: a line of another list has no link count to trust.
  const std::uintptr_t first = address_of(line->extra.data());
  const std::uintptr_t end = first + line->extra.size();
  fix_hover_links([&](LinkRecord*& link) {
    const std::uintptr_t at = address_of(link);
    if (link != nullptr && at >= first && at < end) link = nullptr;
  });
}

void connect_hover_to_engines() {
  g_geometry_host.item_block_moved = move_hover_links;
  g_store_host.line_freed = forget_hover_of_line;
}
