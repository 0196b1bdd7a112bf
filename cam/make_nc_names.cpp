// How the make-NC run names an item in what it tells the user: the number the user knows it by
// and its place on the drawing. Every message of the run that names an item goes through
// item_label; tool-path items, which the engine makes as copies without a number, and the
// run's working copies are named as the drawing item they were made for.
#include "cam/make_nc.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cam/outline_collect.h"
#include "geometry/drawing_item.h"
#include "nc/path_code.h"
#include "nc/post_gm.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "text/text_layout.h"

#include "cam/make_nc_internal.h"

namespace {

// The drawing item of the run's drawing with the id; null when there is none.
const TextLine* drawing_item_with_id(int32_t id) {
  if (id <= 0) return nullptr;
  for (const TextLine* item = g_make_nc.drawing.first; item != nullptr; item = item->next)
    if (item_id(item) == id) return item;
  return nullptr;
}

// The id the item is named by: a tool-path item's source, else its own (a working copy keeps
// the id of the item it copies).
int32_t id_named(const TextLine* item) {
  return is_tool_path_item(item) ? tool_path_item_source(item) : item_id(item);
}

std::string place_text(PointF at) {
  return "X " + format_float_text(at.x) + " Y " + format_float_text(at.y);
}

// The bounds of a drawing item's links, worked out afresh (an item read from a file has none).
struct Bounds {
  PointF low{1.0e30f, 1.0e30f};
  PointF high{-1.0e30f, -1.0e30f};
  bool holds(PointF p) const { return low.x <= p.x && p.x <= high.x && low.y <= p.y && p.y <= high.y; }
  double area() const { return (double{high.x} - low.x) * (double{high.y} - low.y); }
};

Bounds item_bounds(TextLine* item) {
  Bounds b;
  item_bounding_boxes(item);
  grow_box_by_item(item, &b.low, &b.high);
  return b;
}

}  // namespace

namespace make_nc_internal {

// Where the user finds the item: the middle of a text's letters (its anchor before it was laid
// out), any other item's first point.
PointF item_place(const TextLine* item) {
  GeometryBlock* block = item_block(item);
  const uint8_t* stored = item_is_text(item) && block != nullptr ? block_text_layout(block) : nullptr;
  if (stored != nullptr) {
    TextLayout layout;
    read_text_layout(stored, &layout);
    PointF low{1.0e30f, 1.0e30f}, high{-1.0e30f, -1.0e30f};
    bool laid_out = false;
    for (const PointF& p : layout.corners) {
      laid_out = laid_out || p.x != 0.0f || p.y != 0.0f;
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    if (!laid_out) return layout.anchor;
    return {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f};
  }
  LinkRecord* first = item_nodes(item);
  return first == nullptr ? PointF{0.0f, 0.0f} : own_links_start(first)->point;
}

std::string item_label(const TextLine* item) {
  const int32_t id = id_named(item);
  const TextLine* drawn = is_tool_path_item(item) ? drawing_item_with_id(id) : item;
  if (drawn == nullptr) {
    // A tool path whose item is not known (made before its items were named): its group and
    // where it starts, never an item number no item has.
    return "the tool path of machining group " + std::to_string(tool_path_item_group(item)) +
           " at " + place_text(item_place(item));
  }
  std::string label = "item " + std::to_string(id);
  if (!drawn->text.empty() && static_cast<unsigned char>(drawn->text[0]) >= 32)
    label += " \"" + drawn->text + "\"";
  return label + " at " + place_text(item_place(drawn));
}

int32_t named_item_id(const TextLine* item) { return id_named(item); }

void name_tool_paths(const TextLine* before, const std::vector<TextLine*>& members) {
  if (members.empty()) return;
  const LineList& paths = g_lists.slots[LIST_SLOT_TOOL_PATHS];
  TextLine* first = before != nullptr ? before->next : paths.first;
  if (members.size() == 1) {
    for (TextLine* t = first; t != nullptr; t = t->next)
      set_tool_path_item_source(t, item_id(members[0]));
    return;
  }
  // Several pockets of one group: a path lies inside the pocket it clears, and inside the
  // smallest of the pockets whose bounds hold its first point.
  std::vector<Bounds> bounds;
  for (TextLine* m : members) bounds.push_back(item_bounds(m));
  for (TextLine* t = first; t != nullptr; t = t->next) {
    const LinkRecord* nodes = item_nodes(t);
    size_t best = 0;
    double best_area = -1.0;
    for (size_t k = 0; nodes != nullptr && k < members.size(); ++k) {
      if (!bounds[k].holds(nodes->point)) continue;
      if (best_area >= 0.0 && bounds[k].area() >= best_area) continue;
      best = k;
      best_area = bounds[k].area();
    }
    set_tool_path_item_source(t, item_id(members[best]));
  }
}

void note_item_start(const TextLine* item) {
  g_make_nc.item_starts.push_back({g_path_code.op_count, id_named(item)});
}

std::string name_post_failure() {
  const std::string& failure = g_post_run.failure;
  const int32_t at = g_post_run.failed_op_at;
  if (at < 0 || failure.empty()) return failure;
  int32_t id = 0;
  for (const ItemStart& start : g_make_nc.item_starts) {
    if (start.op_at > at) break;
    id = start.id;
  }
  const TextLine* item = drawing_item_with_id(id);
  return (item != nullptr ? item_label(item) : std::string("The program's end")) + ": " + failure;
}

}  // namespace make_nc_internal
