// The hover keeps pointers into the link block of the item under the pointer. Whatever builds
// that block anew, resizes it or frees it, the hover must still point at live records of the
// item afterwards, or at nothing: the sanitized build turns a pointer left in a freed block into
// a failure of these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "cam/mass_change.h"
#include "editor/hover.h"
#include "editor/undo_store.h"
#include "editor_fixture.h"
#include "geometry/layers.h"
#include "screen/event_queue.h"
#include "screen/save_key.h"
#include "import/dxf_layer_table.h"
#include "tests/support/test_folder.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"
#include "text/truetype_faces.h"

namespace {

class HoverLinksTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    reset_mass_change();
    reset_dxf_layer_table();
    reset_undo_store();
    set_view(50.0f, 0.0f, 10.0f);
    clear_area();
  }
  void TearDown() override {
    undo_clear();
    reset_dxf_layer_table();
    EditorFixture::TearDown();
  }

  // A polyline whose second link runs up through (5, 5), set up by `prepare` when given; the
  // pointer rests there and the hover search takes that link and highlights it.
  static DrawingItem* hovered_item(const std::function<void(DrawingItem*)>& prepare = nullptr) {
    DrawingItem* item = add_polyline({{1, 1}, {5, 1}, {5, 9}, {9, 9}});
    set_item_id(item, 1);
    if (prepare) prepare(item);
    int x = 0, y = 0;
    world_to_screen({5.0f, 5.0f}, &x, &y);
    capture_at(x, y + g_view.area_top);
    g_hover.cursor_point = g_hover.raw_cursor_point = screen_to_world(x, y + g_view.area_top);
    g_hover.previous_cursor_point = g_hover.cursor_point;
    drain();
    EXPECT_EQ(pick_under_crosshairs(), -1);
    EXPECT_EQ(g_hover.hover_item, item);
    EXPECT_EQ(g_hover.hover_link, item_nodes(item) + 1);
    EXPECT_EQ(g_hover.highlighted_link, item_nodes(item) + 1);
    EXPECT_FALSE(drawn_pixels().empty()) << "the hovered link is highlighted";
    return item;
  }

  // Names the layer and gives the DXF layer table an entry of that name: the table's operation
  // (0: none) goes to the layer's selected items when it is applied.
  static void layer_table_entry(uint8_t op) {
    set_line_text("CUT", layer_line(0));
    DxfLayerEntry entry;
    entry.name = "CUT";
    entry.block[CAM_PARAMS_OFFSET] = op;
    g_dxf_layer_table.entries = {entry};
    g_dxf_layer_table.loaded = true;
  }

  // Gives every selected item an operation, or takes it away, as the mass change does.
  static void mass_change_operation(uint8_t op) {
    if (op == 0) {
      EXPECT_EQ(make_items_drawing_aids(), 1);
      return;
    }
    CamParams wanted = unchanged_cam_params();
    wanted.operation = op;
    EXPECT_EQ(apply_op_and_layer(wanted), 1);
  }
};

// A code that arrives while the hover search runs ends it and is read next as it was queued:
// the search only looks at it, and takes only the ticks before it. A key that a menu handed
// back to the page stays one, so the page's drop of what a command left behind keeps it; it
// once went with that drop, taken by the search and put back as a plain code.
TEST_F(HoverLinksTest, ACodeThatStopsTheSearchStaysFirstInTheQueue) {
  add_polyline({{1, 1}, {5, 1}, {5, 9}, {9, 9}});
  g_hover.cursor_point = g_hover.raw_cursor_point = {20.0f, -20.0f};
  drain();
  g_events.last_modifiers = MODIFIER_CTRL;
  ASSERT_TRUE(hand_code_back(SAVE_KEY));
  g_events.last_modifiers = 0;
  ASSERT_TRUE(push_input_code_front(EVENT_TICK));
  ASSERT_TRUE(push_input_code('b'));
  EXPECT_EQ(pick_under_crosshairs(), SAVE_KEY);
  EXPECT_EQ(pending_input_count(), 2) << "the search took more than the tick before the key";
  drop_stray_codes(1);
  EXPECT_EQ(poll_input_code(0), SAVE_KEY) << "the key handed back went as a stray code";
  EXPECT_EQ(g_events.last_modifiers, MODIFIER_CTRL);
  EXPECT_EQ(pending_input_count(), 0);
}

struct Rebuild {
  const char* path;
  std::function<void(DrawingItem*)> prepare;  // before the hover; may be empty
  std::function<void(DrawingItem*)> rebuild;
  int search_after = 0;  // what a new search under the pointer returns afterwards
};

// The block is built anew elsewhere in memory; the hovered link stays where it was in the item,
// so taking the highlight away restores every pixel it changed.
TEST_F(HoverLinksTest, TheHoverFollowsItsItemsBlockToItsNewPlace) {
  const Rebuild cases[] = {
      {"mass change gives an operation", nullptr,
       [](DrawingItem*) { mass_change_operation(CAM_OP_CENTERLINE); }},
      {"mass change makes a drawing aid", [](DrawingItem* item) { add_item_cam(item); },
       [](DrawingItem*) { mass_change_operation(0); }},
      {"layer table gives an operation", [](DrawingItem*) { layer_table_entry(CAM_OP_CENTERLINE); },
       [](DrawingItem*) { EXPECT_EQ(apply_dxf_layer_table(), 1); }},
      {"layer table takes it away",
       [](DrawingItem* item) {
         add_item_cam(item);
         layer_table_entry(0);
       },
       [](DrawingItem*) { EXPECT_EQ(apply_dxf_layer_table(), 1); }},
  };
  for (const Rebuild& c : cases) {
    SCOPED_TRACE(c.path);
    DrawingItem* item = hovered_item(c.prepare);
    const LinkRecord* before = item_nodes(item);
    c.rebuild(item);
    EXPECT_NE(item_nodes(item), before) << "the case must move the block";
    EXPECT_EQ(g_hover.hover_link, item_nodes(item) + 1);
    EXPECT_EQ(g_hover.highlighted_link, item_nodes(item) + 1);
    EXPECT_EQ(hover_still_valid(), 1);
    clear_hover_hilite();
    EXPECT_TRUE(drawn_pixels().empty()) << "the highlight is taken away where it was drawn";
    free_current_list();
    clear_area();
    reset_hover_state();
  }
}

// Links added to the item move its block too; the hover stays on the link it was over.
TEST_F(HoverLinksTest, TheHoverStaysOnItsLinkWhenTheItemGrows) {
  DrawingItem* item = hovered_item();
  const LinkRecord* before = item_nodes(item);
  ASSERT_NE(grow_node_array(item, 64), nullptr);
  ASSERT_NE(item_nodes(item), before) << "the block must move";
  EXPECT_EQ(g_hover.hover_link, item_nodes(item) + 1);
  EXPECT_EQ(g_hover.highlighted_link, item_nodes(item) + 1);
  EXPECT_EQ(hover_still_valid(), 1);
  clear_hover_hilite();
}

// The hovered link is gone with its item, its block or the end of its block: the hover lets go
// of what it held, and the next highlight change and search under the pointer read nothing of
// what was freed.
TEST_F(HoverLinksTest, TheHoverLetsGoOfALinkThatIsGone) {
  const Rebuild cases[] = {
      {"the item is deleted", nullptr, [](DrawingItem* item) { delete_line(item); }},
      {"the links past the first are dropped", nullptr,
       [](DrawingItem* item) { EXPECT_NE(shrink_node_array(item, 2), nullptr); }},
      {"a change is undone and the undo store emptied",
       [](DrawingItem* item) {
         undo_push(UNDO_CHANGED);
         undo_save_item(item);
       },
       [](DrawingItem*) {
         undo_command();
         undo_clear();
       },
       -1},  // the item as it was is under the pointer again
  };
  for (const Rebuild& c : cases) {
    SCOPED_TRACE(c.path);
    DrawingItem* item = hovered_item(c.prepare);
    c.rebuild(item);
    EXPECT_EQ(g_hover.hover_link, nullptr);
    EXPECT_EQ(g_hover.highlighted_link, nullptr);
    EXPECT_EQ(g_hover.pick_kind, 0);
    EXPECT_EQ(hover_still_valid(), 0);
    clear_hover_hilite();
    EXPECT_EQ(pick_under_crosshairs(), c.search_after);
    clear_hover_hilite();
    free_current_list();
    clear_area();
    reset_hover_state();
  }
}

// Whatever the item, a search under the pointer names one of the item's own links, standing on
// the node under the pointer: a spline run's hit once went as far again past the run's start,
// onto the closing record or past it, and the highlight read beyond the item's block.
TEST_F(HoverLinksTest, ASearchNamesTheItemsOwnLinkAtTheNodeUnderThePointer) {
  struct Case {
    const char* name;
    std::vector<PointF> nodes;
    int first_spline;  // the first link of the spline run (-1: none)
  };
  const Case cases[] = {
      {"lines", {{1, 1}, {5, 1}, {5, 7}, {9, 7}}, -1},
      {"a spline of one link", {{1, 1}, {5, 2}}, 0},
      {"a spline of two links", {{1, 1}, {5, 2}, {6, 7}}, 0},
      {"a spline of three links", {{1, 1}, {5, 2}, {6, 7}, {9, 4}}, 0},
      {"a line, then a spline", {{1, 1}, {3, 1}, {5, 3}, {6, 7}, {9, 4}}, 1},
      {"a spline with a doubled node", {{1, 1}, {5, 2}, {5, 2}, {6, 7}, {9, 4}}, 0},
  };
  for (const Case& c : cases) {
    const int links = static_cast<int>(c.nodes.size()) - 1;
    for (int k = 0; k <= links; ++k) {
      SCOPED_TRACE(std::string(c.name) + ", node " + std::to_string(k));
      DrawingItem* item = add_polyline(c.nodes);
      LinkRecord* r = item_nodes(item);
      if (c.first_spline >= 0) {
        for (int i = c.first_spline; i < links; ++i) r[i].code = LINK_SPLINE;
        for (int i = c.first_spline + 1; i < links; ++i) r[i].node_flags = NODE_TANGENT;
        if (c.first_spline > 0) r[c.first_spline].node_flags = NODE_LOOSE;
        item_bounding_boxes(item);
      }
      int x = 0, y = 0;
      world_to_screen(c.nodes[k], &x, &y);
      capture_at(x, y + g_view.area_top);
      g_hover.cursor_point = g_hover.raw_cursor_point = screen_to_world(x, y + g_view.area_top);
      drain();
      EXPECT_EQ(pick_under_crosshairs(), -1);
      ASSERT_EQ(g_hover.hover_item, item);
      const int link = static_cast<int>(g_hover.hover_link - r);
      ASSERT_GE(link, 0);
      ASSERT_LT(link, links) << "the hover names a link of the item";
      EXPECT_EQ(g_hover.link_index, link);
      const PointF named = g_hover.pick_kind == PICK_END_NODE ? r[link + 1].point : r[link].point;
      EXPECT_NEAR(named.x, c.nodes[k].x, 0.2f);
      EXPECT_NEAR(named.y, c.nodes[k].y, 0.2f);
      EXPECT_TRUE(g_hover.pick_kind == PICK_START_NODE || g_hover.pick_kind == PICK_END_NODE);
      clear_hover_hilite();
      EXPECT_TRUE(drawn_pixels().empty()) << "the highlight is taken away where it was drawn";
      free_current_list();
      clear_area();
      reset_hover_state();
    }
  }
}

// A text is named by its letters as the screen shows them: the pointer on any stroke of a stroke
// font's letters, or on any outline edge of a TrueType font's, picks the text, as the pointer on a
// line picks the line; inside its frame but off every letter it picks nothing. (Once only the
// corners of the invisible frame picked it, and "point at it and press e" failed.)
TEST_F(HoverLinksTest, ATextIsPickedByItsLetters) {
  namespace fs = std::filesystem;
  const fs::path fonts = make_test_folder("brenvik_text_pick");
  fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", fonts / "0.Q2F");
  ASSERT_GE(register_folder_fonts(fonts.string()), 1);
  struct Case {
    const char* name;
    const char* truetype;  // null: the stroke font 0
  };
  const Case cases[] = {{"stroke font", nullptr}, {"TrueType outlines", "Liberation Sans"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    g_hover = HoverState{};
    DrawingItem* text = add_text_item("LOT", {1.0f, 3.0f}, 4.0f, CamParams{}, 1);
    if (c.truetype != nullptr) {
      TextLayout l;
      read_text_layout(block_text_layout(item_block(text)), &l);
      l.font_number = -1;
      set_truetype_description(l.log_font, c.truetype, 400, false);
      write_text_layout(l, block_text_layout(item_block(text)));
      layout_text_item(text);
    }
    item_bounding_boxes(text);
    clear_area();
    draw_item(text, 0);
    const std::vector<std::pair<int, int>> ink = drawn_pixels();
    ASSERT_GT(ink.size(), 50u) << "the text drew nothing";
    clear_area();
    // Seven points spread over the letters as drawn.
    for (int k = 0; k < 7; ++k) {
      const auto [x, y] = ink[ink.size() * static_cast<size_t>(2 * k + 1) / 14];
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      g_hover = HoverState{};
      g_hover.cursor_point = g_hover.raw_cursor_point = screen_to_world(x, y);
      EXPECT_EQ(pick_under_crosshairs(), -1);
      EXPECT_EQ(g_hover.hover_item, text);
      drain();
    }
    // The frame's middle row, at the pixel farthest from any ink: no letter there.
    const LinkRecord* frame = item_nodes(text);
    int fx = 0, fy = 0, fx2 = 0, fy2 = 0;
    world_to_screen(frame[0].box_min, &fx, &fy);
    world_to_screen(frame[2].box_max, &fx2, &fy2);
    const int row = (fy + fy2) / 2 + g_view.area_top;
    int best_x = -1;
    long best = -1;
    // Well inside the frame, clear of its edges.
    const int left = std::min(fx, fx2), right = std::max(fx, fx2), margin = (right - left) / 10;
    for (int x = left + margin; x <= right - margin; ++x) {
      long nearest = 1L << 40;
      for (const auto& [ix, iy] : ink)
        nearest = std::min(nearest, static_cast<long>(ix - x) * (ix - x) +
                                        static_cast<long>(iy - row) * (iy - row));
      if (nearest > best) best = nearest, best_x = x;
    }
    ASSERT_GT(best, 12L * 12L) << "the letters leave no room off them";
    g_hover = HoverState{};
    g_hover.cursor_point = g_hover.raw_cursor_point = screen_to_world(best_x, row);
    pick_under_crosshairs();
    EXPECT_NE(g_hover.hover_item, text) << "off the letters at " << best_x << "," << row;
    drain();
  }
  unload_fonts();
  reset_font_registry();
  fs::remove_all(fonts);
}

}  // namespace
