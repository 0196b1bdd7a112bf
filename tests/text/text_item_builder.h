// Text items for the tests that open a job in the whole program: built as the Engraving list
// makes them, laid out, their machining block given.
#pragma once

#include <cstdint>

#include "geometry/drawing_item.h"
#include "records/cam_params.h"
#include "store/line_list.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/truetype_faces.h"

// Appends a text item to the current list: `body` standing on `anchor` (its start and its foot),
// `height` high, in the stroke font 0 or, when `truetype` names one, in that face of the weight,
// checked in the list (drawn and machined), cut as `cut` says. The item as the list holds it.
inline DrawingItem* add_text_item(const char* body, PointF anchor, float height, const CamParams& cut,
                                  int32_t id, const char* truetype = nullptr, int weight = 400) {
  set_line_text(body, new_text_item());
  DrawingItem* item = g_lists.current.last;
  item->state = ITEM_FLAG_SELECTED;
  set_item_id(item, id);
  write_cam_params(cut, block_cam_params(item_block(item)));
  TextLayout l;
  l.height = l.entered_height = height;
  l.width_factor = 1;
  l.v_justify = JUSTIFY_BOTTOM;
  l.anchor = anchor;
  if (truetype != nullptr) set_truetype_description(l.log_font, truetype, weight, false);
  write_text_layout(l, block_text_layout(item_block(item)));
  layout_text_item(item);
  return item;
}
