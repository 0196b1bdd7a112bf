// OFFSET driven through the event queue on the headless screen: a square offset by value with a
// side click, by dragging, by a distance typed during the drag and on both sides; a link offset
// into a new link and moved in place. Each is one undo step.
#include <algorithm>
#include <cmath>

#include "command_panel_fixture.h"
#include "commands/offset_command.h"
#include "cam/tool_diameter_check.h"
#include "commands/symmetric_polyline.h"
#include "geometry/geometry_host.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/truetype_faces.h"
#include "platform/files.h"
#include "store/catalogue.h"
#include "editor/button_bindings.h"
#include "editor/panel_layer_field.h"
#include "editor/undo_store.h"
#include "ui/message_box.h"

namespace {

class OffsetCommand : public CommandPanelFixture {
 protected:
  void SetUp() override {
    CommandPanelFixture::SetUp();
    reset_offset_state();
    // A closed 10 x 10 square, counter-clockwise from the origin.
    DrawingItem* square = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    item_nodes(square)[0].node_flags |= NODE_LOOSE;
    rest_at({-5, 20});
  }
  // The item's extents as (min x, min y, max x, max y).
  static void expect_extents(DrawingItem* item, float lo, float hi) {
    ASSERT_NE(item, nullptr);
    PointF a{};
    PointF b{};
    item_extents(item, &a, &b);
    EXPECT_NEAR(a.x, lo, 2e-3);
    EXPECT_NEAR(a.y, lo, 2e-3);
    EXPECT_NEAR(b.x, hi, 2e-3);
    EXPECT_NEAR(b.y, hi, 2e-3);
  }
};

// By value, CAD-type: the side clicked outside gives a square 1 larger all round, with sharp
// corners; Ctrl+Z takes it away again.
TEST_F(OffsetCommand, ByValueTheClickedSideDecides) {
  g_offset.by_value = true;
  g_offset.cam_type = false;
  g_offset.value = 1.0f;
  const int depth = g_button_bindings.depth;
  click_on({5, 0});   // the bottom side
  click_on({5, -4});  // outside
  click_on({5, 10});  // the top side
  click_on({5, 5});   // inside
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  EXPECT_EQ(g_button_bindings.depth, depth);
  ASSERT_EQ(item_count(), 3);
  expect_extents(nth(1), -1.0f, 11.0f);
  EXPECT_EQ(item_link_count(nth(1)), 4) << "sharp corners";
  EXPECT_NE(item_flags(nth(1)) & ITEM_FLAG_SELECTED, 0) << "active: the NC program machines it";
  expect_extents(nth(2), 1.0f, 9.0f);
  EXPECT_NE(item_id(nth(1)), item_id(nth(0)));
  undo_command();
  ASSERT_EQ(item_count(), 2);
  undo_command();
  EXPECT_EQ(item_count(), 1);
}

// CAM-type on both sides: no side click, two items, the outer one with rounded corners.
TEST_F(OffsetCommand, BothSidesMakeTwoItemsInOneStep) {
  g_offset.by_value = true;
  g_offset.both_sides = true;
  g_offset.value = 2.0f;
  click_on({10, 5});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  ASSERT_EQ(item_count(), 3);
  expect_extents(nth(1), -2.0f, 12.0f);
  EXPECT_GT(item_link_count(nth(1)), 4) << "corner arcs";
  expect_extents(nth(2), 2.0f, 8.0f);
  undo_command();
  EXPECT_EQ(item_count(), 1);
}

// Dragging: the offset follows the pointer's distance from the clicked side; a click keeps it,
// and "Delete original" takes the square away in the same undo step.
TEST_F(OffsetCommand, ADraggedOffsetFollowsThePointer) {
  g_offset.cam_type = false;
  g_offset.delete_original = true;
  click_on({5, 0});
  move_on({5, -1});
  click_on({5, -3});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  ASSERT_EQ(item_count(), 1);
  expect_extents(nth(0), -3.0f, 13.0f);
  EXPECT_NE(item_flags(nth(0)) & ITEM_FLAG_SELECTED, 0) << "active: the NC program machines it";
  EXPECT_NEAR(g_offset.value, 3.0f, 1e-3);
  undo_command();
  ASSERT_EQ(item_count(), 1);
  expect_extents(nth(0), 0.0f, 10.0f);
}

// A distance typed during the drag is taken on the pointer's side and ends the drag; Esc during
// a drag makes nothing.
TEST_F(OffsetCommand, ATypedDistanceEndsTheDragAndEscMakesNothing) {
  g_offset.cam_type = false;
  click_on({5, 0});
  move_on({5, 2});
  typist_text("1.5");
  typist_key(VK_RETURN);
  click_on({0, 5});
  move_on({-2, 5});
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  ASSERT_EQ(item_count(), 2);
  expect_extents(nth(1), 1.5f, 8.5f);
}

// A link by value: into a new one-link item beside it, or (Modify original) moved itself with
// its neighbours following.
TEST_F(OffsetCommand, ALinkByValueMakesANewLinkOrMovesTheLink) {
  g_offset.by_value = true;
  g_offset.individual_links = true;
  g_offset.value = 2.0f;
  click_on({5, 0});
  click_on({5, -5});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  ASSERT_EQ(item_count(), 2);
  ASSERT_EQ(item_link_count(nth(1)), 1);
  EXPECT_NEAR(item_nodes(nth(1))[0].point.y, -2.0f, 1e-4);
  EXPECT_NEAR(item_nodes(nth(1))[1].point.y, -2.0f, 1e-4);

  g_offset.create_new_link = false;
  rest_at({-5, 20});
  click_on({5, 10});
  click_on({5, 15});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  ASSERT_EQ(item_count(), 2);
  PointF a{};
  PointF b{};
  item_extents(nth(1), &a, &b);
  EXPECT_NEAR(b.y, 12.0f, 1e-4) << "the top side moved up";
  EXPECT_NEAR(b.x, 10.0f, 1e-4) << "the sides beside it grew with it";
  EXPECT_NEAR(a.y, 0.0f, 1e-4);
  undo_command();
  expect_extents(nth(1), 0.0f, 10.0f);
}

// With no value, a by-value offset asks for one and makes nothing.
TEST_F(OffsetCommand, NoValueIsRefused) {
  g_offset.by_value = true;
  click_on({5, 0});
  typist_key(VK_RETURN);  // the message
  typist_key(VK_ESCAPE);  // the value field
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  EXPECT_EQ(item_count(), 1);
}

// A loop that crosses itself has no offset: by value and by dragging alike the user is told
// where it crosses and nothing is made.
TEST_F(OffsetCommand, ALoopThatCrossesItselfIsRefused) {
  constexpr char TOLD[] =
      "Geometry is crossing itself at \vX5.000, Y5.000\x13, (or arcs are too close). You have to "
      "quit trying to offset and fix this geometry. You may need to move a few nodes around to "
      "see what is wrong.";
  for (const bool by_value : {true, false}) {
    SCOPED_TRACE(by_value ? "by value" : "by dragging");
    free_list(g_lists.current.first);
    g_lists.current = LineList{};
    // A bow tie: its second and fourth sides cross at (5, 5).
    DrawingItem* tie = with_id(add_polyline({{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}}));
    item_nodes(tie)[0].node_flags |= NODE_LOOSE;
    g_offset.by_value = by_value;
    g_offset.value = 1.0f;
    g_message_box.last_text.clear();
    rest_at({-5, 20});
    click_on({5, 0});
    typist_key(VK_RETURN);  // the message
    typist_key(VK_ESCAPE);
    EXPECT_EQ(offset_command(), 0);
    EXPECT_EQ(g_message_box.last_text, TOLD);
    EXPECT_EQ(item_count(), 1);
    EXPECT_EQ(g_undo.step_count, 0);
  }
}

// "Modify original" by dragging: the dragged side moves with the pointer and the sides beside it
// follow, on a copy; a click keeps it. With "Delete original" (its state kept while hidden) the
// copy replaces the square in one undo step and Ctrl+Z gives the square back; without it the
// square stays beside the moved copy. Esc keeps nothing.
TEST_F(OffsetCommand, ADraggedLinkMovesOnACopyThatReplacesTheOriginal) {
  struct Case {
    bool delete_original;
    bool esc;
    int items_after;
  };
  const Case cases[] = {{true, false, 1}, {false, false, 2}, {true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delete " << c.delete_original << " esc " << c.esc);
    free_list(g_lists.current.first);
    g_lists.current = LineList{};
    undo_clear();
    DrawingItem* square = with_id(add_polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    item_nodes(square)[0].node_flags |= NODE_LOOSE;
    const int32_t id = item_id(square);
    g_offset.individual_links = true;
    g_offset.create_new_link = false;
    g_offset.delete_original = c.delete_original;
    rest_at({-5, 20});
    click_on({5, 10});  // the top side
    move_on({5, 11});
    move_on({5, 12.5f});
    if (c.esc) typist_key(VK_ESCAPE);
    else click_on({5, 13});
    typist_key(VK_ESCAPE);
    EXPECT_EQ(offset_command(), 0);
    ASSERT_EQ(item_count(), c.items_after);
    DrawingItem* result = nth(c.items_after - 1);
    if (c.esc) {
      expect_extents(result, 0.0f, 10.0f);
      EXPECT_EQ(g_undo.step_count, 0);
      continue;
    }
    PointF a{};
    PointF b{};
    item_extents(result, &a, &b);
    EXPECT_NEAR(b.y, 13.0f, 1e-3) << "the top side followed the pointer";
    EXPECT_NEAR(a.y, 0.0f, 1e-4) << "the bottom side stayed";
    EXPECT_NEAR(b.x, 10.0f, 1e-4) << "the sides beside it grew with it";
    EXPECT_EQ(item_link_count(result), 4);
    EXPECT_EQ(item_nodes(result)[0].point.x, item_nodes(result)[4].point.x) << "still closed";
    EXPECT_EQ(item_nodes(result)[0].point.y, item_nodes(result)[4].point.y);
    EXPECT_NE(item_id(result), id) << "a fresh ID";
    EXPECT_NE(item_flags(result) & ITEM_FLAG_SELECTED, 0) << "active";
    if (!c.delete_original) expect_extents(nth(0), 0.0f, 10.0f);
    // One Ctrl+Z takes the whole step back, and redo brings it again.
    undo_command();
    ASSERT_EQ(item_count(), 1);
    expect_extents(nth(0), 0.0f, 10.0f);
    EXPECT_EQ(item_id(nth(0)), id) << "the square itself is back";
    redo_command();
    ASSERT_EQ(item_count(), c.items_after);
    item_extents(nth(c.items_after - 1), &a, &b);
    EXPECT_NEAR(b.y, 13.0f, 1e-3);
  }
}

// A distance typed while dragging a link moves it by that much on the pointer's side at once.
TEST_F(OffsetCommand, ATypedDistanceMovesTheDraggedLinkAtOnce) {
  g_offset.individual_links = true;
  g_offset.create_new_link = false;
  g_offset.delete_original = true;
  click_on({10, 5});  // the right side
  move_on({11, 5});
  typist_text("4");
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  ASSERT_EQ(item_count(), 1);
  PointF a{};
  PointF b{};
  item_extents(nth(0), &a, &b);
  EXPECT_NEAR(b.x, 14.0f, 1e-4);
  EXPECT_NEAR(a.x, 0.0f, 1e-4);
  EXPECT_NEAR(b.y, 10.0f, 1e-4);
}

// A sharp-cornered offset of a "Dual" symmetric polyline is made symmetric again, about a line
// that mirrors its nodes onto its nodes; a rounded one stays a plain polyline.
TEST_F(OffsetCommand, ASharpOffsetOfASymmetricPolylineStaysSymmetric) {
  for (const bool cam : {false, true}) {
    SCOPED_TRACE(cam ? "CAM-type" : "CAD-type");
    free_list(g_lists.current.first);
    g_lists.current = LineList{};
    // A house, closed, from the middle of its floor: symmetric about x = 5.
    DrawingItem* house = with_id(
        add_polyline({{5, 0}, {10, 0}, {10, 6}, {5, 10}, {0, 6}, {0, 0}, {5, 0}}));
    item_nodes(house)[0].node_flags |= NODE_LOOSE;
    ASSERT_EQ(make_symmetric_polyline(house, SYMMETRIC_HOW_OFFSET), 6);
    g_offset.by_value = true;
    g_offset.cam_type = cam;
    g_offset.value = 1.0f;
    rest_at({-5, 20});
    click_on({10, 3});   // the right wall
    click_on({14, 3});   // outside
    typist_key(VK_ESCAPE);
    EXPECT_EQ(offset_command(), 0);
    ASSERT_EQ(item_count(), 2);
    DrawingItem* result = nth(1);
    const LinkRecord* r = item_nodes(result);
    if (cam) {
      EXPECT_EQ(r[0].node_flags & NODE_SYMMETRY_MASK, 0);
      continue;
    }
    ASSERT_EQ(r[0].node_flags & NODE_SYMMETRY_MASK, NODE_DUAL);
    const int32_t n = item_link_count(result);
    ASSERT_GE(n, 7);
    // Every node mirrored about the marker's line lands on a node.
    const double ax = r[0].point.x, ay = r[0].point.y;
    double dx = r[1].point.x - ax, dy = r[1].point.y - ay;
    const double len = std::hypot(dx, dy);
    ASSERT_GT(len, 0.0);
    dx /= len;
    dy /= len;
    for (int32_t i = 2; i <= n; ++i) {
      const double px = r[i].point.x - ax, py = r[i].point.y - ay;
      const double t = px * dx + py * dy;
      const double mx = ax + 2 * t * dx - px, my = ay + 2 * t * dy - py;
      double nearest = 1e30;
      for (int32_t j = 2; j <= n; ++j)
        nearest = std::min(nearest, std::hypot(r[j].point.x - mx, r[j].point.y - my));
      EXPECT_LT(nearest, 1e-3) << "node " << i;
    }
    PointF lo{};
    PointF hi{};
    item_extents(result, &lo, &hi);
    EXPECT_NEAR(lo.x, -1.0f, 2e-3);
    EXPECT_NEAR(hi.x, 11.0f, 2e-3);
  }
}

// A text item offset by value: the side comes from the Inside/Outside choice (no side click),
// the results are the letter's outlines moved by the value, CAM-type is chosen; dragging a
// text's offset is refused and makes nothing.
class TextOffset : public OffsetCommand {
 protected:
  void SetUp() override {
    OffsetCommand::SetUp();
    // The side question is a catalogue choice.
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    free_list(g_lists.current.first);
    g_lists.current = LineList{};
    g_geometry_host.offset_text = offset_text_by_tool_path;
    DrawingItem* item = new_text_item();
    set_line_text("O", item);
    item = g_lists.current.last;
    TextLayout l;
    l.height = l.entered_height = 10.0f;
    l.width_factor = 1;
    l.spacing = 0.2f;
    set_truetype_description(l.log_font, "Liberation Sans", 400, false);
    write_text_layout(l, block_text_layout(item_block(item)));
    layout_text_item(item);
    item_bounding_boxes(item);
    set_item_flags(item, static_cast<uint8_t>(item_flags(item) | ITEM_FLAG_SELECTED));
    with_id(item);
    text_ = item;
    item_extents(item, &low_, &high_);
  }
  void TearDown() override {
    g_geometry_host.offset_text = nullptr;
    close_catalogue();
    set_program_folder_for_tests("");
    OffsetCommand::TearDown();
  }
  // The extents of every item made after the text.
  void made_extents(PointF* lo, PointF* hi) const {
    *lo = {1e30f, 1e30f};
    *hi = {-1e30f, -1e30f};
    for (DrawingItem* i = text_->next; i != nullptr; i = i->next) {
      PointF a{};
      PointF b{};
      item_extents(i, &a, &b);
      lo->x = std::min(lo->x, a.x);
      lo->y = std::min(lo->y, a.y);
      hi->x = std::max(hi->x, b.x);
      hi->y = std::max(hi->y, b.y);
    }
  }
  DrawingItem* text_ = nullptr;
  PointF low_{};
  PointF high_{};
};

TEST_F(TextOffset, TheChosenSideMovesTheLettersOutlines) {
  ASSERT_GT(high_.x - low_.x, 1.0f) << "the letter was laid out";
  struct Side {
    char key;  // the side choice's hot key
    PointF lo, hi;
  };
  Side sides[] = {{'o', {}, {}}, {'i', {}, {}}};
  for (Side& c : sides) {
    SCOPED_TRACE(c.key);
    g_offset.by_value = true;
    g_offset.cam_type = false;
    g_offset.value = 0.5f;
    click_on({(low_.x + high_.x) / 2, high_.y});  // the frame's top
    // The choice box drops what was typed before it opened: the answer waits for it.
    g_message_box.last_text.clear();
    const char key = c.key;
    g_typist.steps.push_back(typist_step_when(
        [] { return g_message_box.last_text.find("On which side") != std::string::npos; },
        [key] { headless_inject_text(std::string(1, key)); }));
    typist_key(VK_ESCAPE);
    EXPECT_EQ(offset_command(), 0);
    ASSERT_NE(text_->next, nullptr) << "outlines made";
    made_extents(&c.lo, &c.hi);
    EXPECT_TRUE(g_offset.cam_type) << "text is offset CAM-type";
    EXPECT_EQ(g_offset.text_side, c.key == 'o' ? 1 : 0);
    for (DrawingItem* i = text_->next; i != nullptr; i = i->next) {
      EXPECT_FALSE(item_is_text(i)) << "outlines, not text";
      EXPECT_NE(item_flags(i) & ITEM_FLAG_SELECTED, 0) << "active";
    }
    undo_command();
    EXPECT_EQ(text_->next, nullptr) << "one undo step takes them away";
  }
  // Outside the strokes the outer ring stands 0.5 out, inside them 0.5 in: 2 apart across.
  const Side& out = sides[0];
  const Side& in = sides[1];
  EXPECT_NEAR((out.hi.x - out.lo.x) - (in.hi.x - in.lo.x), 2.0, 0.02);
  EXPECT_NEAR((out.hi.y - out.lo.y) - (in.hi.y - in.lo.y), 2.0, 0.02);
  EXPECT_NEAR(out.lo.x + out.hi.x, in.lo.x + in.hi.x, 0.02) << "about one centre";
  EXPECT_NEAR(out.lo.y + out.hi.y, in.lo.y + in.hi.y, 0.02);
}

TEST_F(TextOffset, DraggingATextsOffsetIsRefused) {
  g_message_box.last_text.clear();
  move_on({low_.x, (low_.y + high_.y) / 2});
  click_on({low_.x, (low_.y + high_.y) / 2});
  typist_key(VK_RETURN);  // the message
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  EXPECT_EQ(g_message_box.last_text,
            "You must set a fixed offset distance for text items; ie, you cannot \vdrag\x13 the "
            "offset of text items.");
  EXPECT_EQ(text_->next, nullptr);
  EXPECT_EQ(g_undo.step_count, 0);
}

}  // namespace

namespace {

// Over a side it can offset, the pointer shows the panel's picture for a typed distance or for
// dragging; the program's own picture is back once the panel ends.
TEST_F(OffsetCommand, ThePointerOverASideShowsThePanelsPicture) {
  for (const bool by_value : {true, false}) {
    SCOPED_TRACE(by_value ? "by value" : "by dragging");
    g_offset.by_value = by_value;
    static int16_t shown;
    shown = -1;
    typist_pause();
    move_on({5, 0});
    typist_pause();
    g_typist.steps.push_back([] { shown = g_pointer.requested_shape; });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(offset_command(), 0);
    EXPECT_EQ(shown, by_value ? 85 : 88);
    EXPECT_EQ(g_hover.command_shape, 0);
  }
}

}  // namespace

namespace {

// The button beside the layer field opens the layer list under the field: the layer chosen there
// is the offset's, "Same as original" goes off, and the offset made next lands on it.
TEST_F(OffsetCommand, TheLayerButtonChoosesTheOffsetsLayer) {
  g_offset.by_value = true;
  g_offset.value = 1.0f;
  ASSERT_TRUE(g_offset.same_as_original);
  click_control_at(2, PANEL_LAYER_LIST_COLUMN, 1, PANEL_LAYER_LIST_WIDTH);
  typist_pause();
  typist_key(VK_HOME);  // the list keeps its place from the last time it was open
  typist_key(VK_DOWN);
  typist_key(VK_DOWN);
  typist_key(VK_RETURN);
  click_on({5, 0});
  click_on({5, -4});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(offset_command(), 0);
  EXPECT_FALSE(g_offset.same_as_original);
  ASSERT_EQ(item_count(), 2);
  EXPECT_EQ(item_layer(nth(0)), 0);
  EXPECT_EQ(item_layer(nth(1)), 2) << "two rows down the list from layer 0";
}

}  // namespace
