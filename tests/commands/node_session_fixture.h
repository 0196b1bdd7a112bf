// The node editor's tests share this: a drawing with one item hovered at a link and a pick, the
// screen's text and the message area read back, the item as a job stores it, and a command run
// at a point snapped from the menu.
#pragma once

#include <cmath>
#include <cstdlib>
#include <new>
#include <cstring>
#include <functional>
#include <vector>

#include "drawing_edit_fixture.h"
#include "cam/machining_block.h"
#include "commands/create_by_mouse.h"
#include "commands/node_creation.h"
#include "commands/node_edit_session.h"
#include "commands/symmetric_polyline.h"
#include "editor/button_bindings.h"
#include "editor/coord_entry.h"
#include "editor/drawing_commands.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_command.h"
#include "editor/edit_session.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/item_inspector.h"
#include "editor/undo_store.h"
#include "editor/view.h"
#include "geometry/item_edit_state.h"
#include "geometry/node_surgery.h"
#include "platform/headless.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "store/float_text.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/idle_typist.h"
#include "ui/message_box.h"

class NodeSession : public DrawingEditFixture {
 protected:
  // What the session is started on: the item's link, the pick and the cursor there.
  static void hover(DrawingItem* item, int32_t link, int16_t pick, PointF at) {
    rest_at(at);
    HoverState& h = g_hover;
    h.hover_item = item;
    h.link_index = link;
    h.hover_link = item_nodes(item) + link;
    h.pick_kind = pick;
    h.point_selector = pick == PICK_END_NODE ? PICK_POINT_NEXT : PICK_POINT_NODE;
  }

  // The edited item has these nodes; undo then gives back the stored bytes.
  static void expect_nodes_then_undo(const std::vector<PointF>& expected,
                                     const std::vector<uint8_t>& before) {
    DrawingItem* edited = only_item();
    ASSERT_EQ(item_link_count(edited) + 1, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(item_nodes(edited)[i].point.x, expected[i].x, 1e-4) << i;
      EXPECT_NEAR(item_nodes(edited)[i].point.y, expected[i].y, 1e-4) << i;
    }
    undo_command();
    EXPECT_EQ(bytes(only_item()), before);
  }

  static void type_text(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) push_input_code(static_cast<unsigned char>(*c));
  }

  // Every character row of the normal face, as the screen shows it.
  static std::string screen_text() {
    const CellMetrics& c = g_display.presets[FACE_ROLE_NORMAL];
    std::string text;
    for (int row = 0; row <= c.last_row; ++row)
      text += text_at(0, row * c.cell_height, FACE_ROLE_NORMAL, c.last_column + 1) + "\n";
    return text;
  }

  // A line of text drawn from pixel row y in the face, wherever it starts across a cell.
  static bool line_shows(int y, FaceRole role, const std::string& wanted) {
    const CellMetrics& c = g_display.presets[role];
    if (c.cell_width <= 0) return false;
    const int count = g_display.screen_width / c.cell_width - 1;
    for (int x = 0; x < c.cell_width; ++x)
      if (text_at(x, y, role, count).find(wanted) != std::string::npos) return true;
    return false;
  }
  // The message area under the drawing, in whichever face it took for the text (a smaller one
  // for a text of more rows than the band holds).
  static bool message_area_shows(const std::string& wanted) {
    const int y = g_view.area_bottom + g_display.presets[FACE_ROLE_NORMAL].cell_height / 3;
    for (FaceRole role : {FACE_ROLE_NORMAL, FACE_ROLE_SMALL, FACE_ROLE_TINY})
      if (line_shows(y, role, wanted)) return true;
    return false;
  }

  static DrawingItem* only_item() {
    EXPECT_EQ(count_current_lines(), 1);
    return g_lists.current.first;
  }

  // The item as a job stores it, without the drawn marks that drawing it leaves.
  static std::vector<uint8_t> bytes(const DrawingItem* item) {
    std::vector<uint8_t> out(GEOMETRY_HEADER_SIZE);
    write_geometry_header(item_block(item), out.data());
    const int32_t n = item_link_count(item);
    for (int32_t i = 0; i <= n; ++i) {
      LinkRecord r = item_nodes(item)[i];
      r.link_flags &= static_cast<uint8_t>(~LINK_DRAWN);
      uint8_t record[LINK_RECORD_SIZE];
      if (i < n) write_link_record(&r, record);
      else write_link_node_part(&r, record);
      out.insert(out.end(), record, record + (i < n ? LINK_RECORD_SIZE : LINK_NODE_PART_SIZE));
    }
    out.push_back(item->kind);
    return out;
  }

  // Runs the session's command `op` on the first link of a fresh polyline (0,0)-(10,0)-(10,10),
  // the point snapped from the menu as the midpoint of two typed points; the command's result,
  // with the item's bytes before it in *before.
  int run_at_constructed_point(int op, const char* first, const char* second,
                               std::vector<uint8_t>* before) {
    free_current_list();
    undo_clear();
    DrawingItem* item = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}));
    *before = bytes(item);
    hover(item, 0, PICK_ON_LINK_NEAR_START, {2, 0});
    start_typist();
    typist_key(VK_RETURN);  // the snap menu's first line: Midpoint
    typist_text(first);
    typist_key(VK_RETURN);
    typist_text(second);
    typist_key(VK_RETURN);
    const int result = node_edit_session(op);
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(g_typist.steps.empty());
    return result;
  }
};
