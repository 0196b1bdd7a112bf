// The machining modes that wait for clicks on items: SET MACHINING ORDER, the group picker and
// the settings pickers. The user's clicks come through the event queue with the item under the
// pointer set as the hover reader would find it; the items' blocks are read back, and every
// way out gives the button bindings and the help box back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/machining_block.h"
#include "commands/machining_commands.h"
#include "commands/machining_order_mode.h"
#include "commands/machining_pickers.h"
#include "editor/button_bindings.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/undo_store.h"
#include "editor/view_state.h"
#include "geometry/layers.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "platform/headless/cell_reader.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/tick_clock.h"
#include "store/catalogue.h"
#include "tests/commands/machining_pick_fixture.h"
#include "tests/commands/panel_help_reading.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/idle_typist.h"
#include "tests/editor/resize_at_wait.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "tests/support/listed_tool_number.h"

namespace {

class MachiningPickTest : public MachiningPickFixture {
 protected:
  void SetUp() override {
    MachiningPickFixture::SetUp();
    // The pointer rests in the drawing, over nothing: clicks there pick the item under it.
    capture_at(200, g_view.area_top + 100);
    drawing_ = open_drawing_window();
    start_typist();
    left_ = g_button_bindings.current[BUTTON_LEFT_BIT];
    help_depth_ = g_help.depth;
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    while (g_popups.current != nullptr) close_top_popup();
    close_drawing_window(drawing_);
    MachiningPickFixture::TearDown();
  }

  // A machinable circle in a group at an order (group -1: a drawing aid).
  static DrawingItem* item(int group, int order, int tool = 1,
                           uint8_t operation = CAM_OP_CONTOUR_OUTSIDE) {
    DrawingItem* it = add_circle({float(5 * group % 30), float(order)}, 1.0f);
    if (group < 0) return it;
    CamParams p;
    p.operation = operation;
    p.machining_group = static_cast<int16_t>(group);
    p.machining_order = static_cast<int16_t>(order);
    p.finishing.tool_number = test_tool_number(static_cast<int16_t>(tool));
    put_block_cam(add_item_cam(it), p);
    it = g_lists.current.last;
    set_item_flags(it, ITEM_FLAG_SELECTED);
    return it;
  }
  // A selected engraving text item with a machining block of the operation and tool.
  static DrawingItem* text_item(uint8_t operation, int tool) {
    EXPECT_EQ(new_geometry_block("T", nullptr, 4, 0, GEOMETRY_KIND_TEXT), 0);
    DrawingItem* it = g_lists.current.last;
    it->kind = ITEM_TEXT;
    it->state = ITEM_FLAG_SELECTED;
    CamParams p;
    p.operation = operation;
    p.finishing.tool_number = test_tool_number(static_cast<int16_t>(tool));
    put_block_cam(item_block(it), p);
    return it;
  }
  static CamParams block_of(const DrawingItem* it) {
    CamParams p;
    get_block_cam(item_block(it), &p);
    return p;
  }

  // The user clicks the left button with the item under the pointer.
  static void click_on(DrawingItem* it) {
    g_typist.steps.push_back([it] {
      g_hover.hover_item = it;
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, g_pointer.wanted_x, g_pointer.wanted_y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, g_pointer.wanted_x, g_pointer.wanted_y);
    });
  }
  // The user types a number where the program reads one, a key at a time, and Enter.
  static void type_number(const std::string& digits) {
    for (char ch : digits) typist_text(std::string(1, ch));
    typist_key(VK_RETURN);
  }
  static void press_when_box(int vk) {
    g_typist.steps.push_back(typist_step_when([] { return g_popups.current != nullptr; },
                                              [vk] { headless_inject_keystroke(vk, 0); }));
  }
  void expect_restored() const {
    EXPECT_EQ(g_button_bindings.current[BUTTON_LEFT_BIT], left_);
    EXPECT_EQ(g_button_bindings.depth, 0);
    EXPECT_EQ(g_help.depth, help_depth_);
  }

  TextLine* drawing_ = nullptr;
  int16_t left_ = 0;
  int help_depth_ = 0;
};

// Mode 0 numbers the items of the first clicked item's group in click order, the others of the
// group moving up; an item of another group is passed over, one without a group joins; clicking
// the item just numbered again does nothing.
TEST_F(MachiningPickTest, SetMachiningOrderNumbersOneGroupInClickOrder) {
  DrawingItem* a = item(20, 1);
  DrawingItem* b = item(20, 2);
  DrawingItem* c = item(20, 3);
  DrawingItem* other = item(30, 1);
  DrawingItem* loose = item(0, 0);
  for (DrawingItem* it : {c, other, loose, loose, b}) click_on(it);
  typist_key(VK_ESCAPE);
  g_job_settings.nc_state = 1;
  EXPECT_EQ(machining_order_command(0), 3);
  struct Expected {
    DrawingItem* item;
    int group, order;
    const char* name;
  };
  for (const Expected& e : {Expected{c, 20, 1, "c"}, Expected{loose, 20, 2, "loose"},
                            Expected{b, 20, 3, "b"}, Expected{a, 20, 4, "a"},
                            Expected{other, 30, 1, "other"}}) {
    EXPECT_EQ(block_of(e.item).machining_group, e.group) << e.name;
    EXPECT_EQ(block_of(e.item).machining_order, e.order) << e.name;
  }
  EXPECT_EQ(g_job_settings.nc_state, 0);
  expect_restored();
}

// Each numbering is one undo step that gives the group its orders back, the items that moved up
// to make room included; redo numbers again.
TEST_F(MachiningPickTest, UndoGivesEachNumberingsOrdersBack) {
  std::vector<DrawingItem*> made = {item(20, 1), item(20, 2), item(20, 3)};
  for (size_t k = 0; k < made.size(); ++k) set_item_id(made[k], static_cast<int32_t>(k + 1));
  undo_clear();
  click_on(made[2]);
  click_on(made[1]);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(machining_order_command(0), 2);
  const auto orders = [] {
    std::vector<int> out(3, 0);
    for (DrawingItem* it = g_lists.current.first; it != nullptr; it = it->next)
      if (item_id(it) >= 1 && item_id(it) <= 3) out[item_id(it) - 1] = block_of(it).machining_order;
    return out;
  };
  EXPECT_EQ(orders(), (std::vector<int>{3, 2, 1}));
  undo_command();
  EXPECT_EQ(orders(), (std::vector<int>{2, 3, 1}));
  undo_command();
  EXPECT_EQ(orders(), (std::vector<int>{1, 2, 3}));
  redo_command();
  EXPECT_EQ(orders(), (std::vector<int>{2, 3, 1}));
}

// Mode 1 gives each clicked item the group of the group field (10 at first).
TEST_F(MachiningPickTest, SetMachiningOrderWithGroupsGivesTheFieldsGroup) {
  DrawingItem* x = item(30, 5);
  DrawingItem* y = item(40, 2);
  click_on(y);
  click_on(x);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(machining_order_command(1), 2);
  EXPECT_EQ(block_of(y).machining_group, 10);
  EXPECT_EQ(block_of(y).machining_order, 1);
  EXPECT_EQ(block_of(x).machining_group, 10);
  EXPECT_EQ(block_of(x).machining_order, 2);
  expect_restored();
}

// The group picker answers a clicked item's group, 0 included; a drawing aid is refused with a
// box and the picker goes on; Esc answers -1.
TEST_F(MachiningPickTest, TheGroupPickerTakesAClickedItemsGroup) {
  DrawingItem* grouped = item(25, 1);
  DrawingItem* none = item(0, 1);
  DrawingItem* aid = item(-1, 0);
  click_on(grouped);
  EXPECT_EQ(pick_group_number("Pick"), 25);
  click_on(none);
  EXPECT_EQ(pick_group_number("Pick"), 0);
  click_on(aid);
  press_when_box(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(pick_group_number("Pick"), -1);
  EXPECT_NE(g_message_box.last_text.find("not set to be machined"), std::string::npos);
  expect_restored();
}

// Copying to picked items: the reference's block goes into each clicked item; a drawing aid as
// the reference is refused and the picker waits for another.
TEST_F(MachiningPickTest, CopyToPickedItemsGivesEachClickedItemTheSettings) {
  DrawingItem* aid = item(-1, 0);
  DrawingItem* reference = item(50, 1, 7);
  DrawingItem* first = item(10, 1, 2);
  DrawingItem* second = item(-1, 0);
  click_on(aid);
  press_when_box(VK_RETURN);
  click_on(reference);
  click_on(first);
  click_on(second);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(copy_cam_to_picked(), 2);
  for (DrawingItem* it : {first, g_lists.current.last}) {
    EXPECT_EQ(block_of(it).finishing.tool_number, 7);
    EXPECT_EQ(block_of(it).machining_group, 50);
  }
  EXPECT_EQ(item_block(aid)->cam_kind, GEOMETRY_KIND_DRAWING_AID);
  expect_restored();
}

// Clicked items become drawing aids; the count says how many.
TEST_F(MachiningPickTest, ClickedItemsBecomeDrawingAids) {
  DrawingItem* a = item(10, 1);
  DrawingItem* b = item(10, 2);
  click_on(a);
  click_on(b);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(mark_drawing_aids(), 2);
  for (const DrawingItem* it = g_lists.current.first; it != nullptr; it = it->next)
    EXPECT_EQ(item_block(it)->cam_kind, GEOMETRY_KIND_DRAWING_AID);
  expect_restored();
}

// Copying to the marked items: a drawing aid as the reference is refused with a box and the
// picker waits; the reference's block then goes to every selected, marked item (or one with
// marked nodes, a marked drawing aid included) on a visible layer, and the box counts them.
// Esc at the reference changes nothing.
TEST_F(MachiningPickTest, CopyToMarkedItemsGivesTheMarkedOnVisibleLayersTheSettings) {
  DrawingItem* aid = item(-1, 0);
  DrawingItem* reference = item(50, 1, 7);
  DrawingItem* marked = item(10, 1, 2);
  DrawingItem* nodes_marked = item(10, 2, 2);
  DrawingItem* unmarked = item(10, 3, 2);
  DrawingItem* hidden = item(10, 4, 2);
  DrawingItem* marked_aid = item(-1, 0);
  set_item_flags(marked, ITEM_FLAG_SELECTED | ITEM_FLAG_MARKED);
  set_item_flags(nodes_marked, ITEM_FLAG_SELECTED | ITEM_FLAG_HAS_MARKED_NODES);
  set_item_flags(hidden, ITEM_FLAG_SELECTED | ITEM_FLAG_MARKED);
  set_item_flags(marked_aid, ITEM_FLAG_SELECTED | ITEM_FLAG_MARKED);
  constexpr uint8_t HIDDEN_LAYER = 3;
  item_block(hidden)->layer = HIDDEN_LAYER;
  g_layers.visibility[HIDDEN_LAYER] = 0;

  typist_key(VK_ESCAPE);
  EXPECT_EQ(copy_cam_to_marked(), 0);
  EXPECT_EQ(block_of(marked).finishing.tool_number, 2);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);

  std::string refusal;
  click_on(aid);
  g_typist.steps.push_back(typist_step_when([] { return g_popups.current != nullptr; }, [&refusal] {
    refusal = g_message_box.last_text;
    headless_inject_keystroke(VK_RETURN, 0);
  }));
  click_on(reference);
  press_when_box(VK_RETURN);  // the count
  EXPECT_EQ(copy_cam_to_marked(), 3);
  EXPECT_NE(refusal.find("doesn't have machining parameters!"), std::string::npos) << refusal;
  EXPECT_NE(g_message_box.last_text.find("Set 3 items."), std::string::npos);
  for (const DrawingItem* it : {marked, nodes_marked, g_lists.current.last}) {
    EXPECT_EQ(block_of(it).finishing.tool_number, 7);
    EXPECT_EQ(block_of(it).machining_group, 50);
  }
  EXPECT_EQ(block_of(unmarked).finishing.tool_number, 2);
  EXPECT_EQ(block_of(hidden).finishing.tool_number, 2);
  EXPECT_EQ(item_block(aid)->cam_kind, GEOMETRY_KIND_DRAWING_AID);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  g_layers.visibility[HIDDEN_LAYER] = 1;
  expect_restored();
}

// Options 453-458 take one default slot from a clicked item of their family and cut kind;
// an item of the wrong family or kind is passed over and the picker waits. Only that slot
// changes.
TEST_F(MachiningPickTest, DefaultsAreTakenOnlyFromAnItemOfTheRightFamilyAndKind) {
  struct Case {
    int option;
    bool text;            // the family the option asks for
    uint8_t matching_op;
    bool wrong_is_text;
    uint8_t wrong_op;
    int slot;
  };
  const Case cases[] = {
      {453, true, CAM_OP_CENTERLINE, false, CAM_OP_CENTERLINE, CAM_SLOT_TEXT_CENTERLINE},
      {454, true, CAM_OP_CONTOUR_INSIDE, true, CAM_OP_SPIRAL_POCKET, CAM_SLOT_TEXT_CONTOUR},
      {455, true, CAM_OP_SPIRAL_POCKET, true, CAM_OP_CENTERLINE, CAM_SLOT_TEXT_POCKET},
      {456, false, CAM_OP_CENTERLINE, true, CAM_OP_CENTERLINE, CAM_SLOT_DRAWING_CENTERLINE},
      {457, false, CAM_OP_CONTOUR_OUTSIDE, false, CAM_OP_SPIRAL_POCKET, CAM_SLOT_DRAWING_CONTOUR},
      {458, false, CAM_OP_SPIRAL_POCKET, false, CAM_OP_CONTOUR_INSIDE, CAM_SLOT_DRAWING_POCKET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    reset_cam_defaults();
    DrawingItem* wrong = c.wrong_is_text ? text_item(c.wrong_op, 40) : item(10, 1, 40, c.wrong_op);
    DrawingItem* right = c.text ? text_item(c.matching_op, 41) : item(10, 2, 41, c.matching_op);
    const CamDefaults before = g_cam_defaults;  // new items may fill empty slots first
    click_on(wrong);
    click_on(right);
    EXPECT_EQ(take_defaults_from_item(c.option), 1);
    EXPECT_EQ(std::memcmp(cam_default_params(c.slot), block_cam_params(item_block(right)),
                          CAM_PARAMS_SIZE),
              0);
    for (int slot = 0; slot < CAM_SLOT_COUNT; ++slot) {
      if (slot == c.slot) continue;
      const size_t size = slot < CAM_SLOT_DRAWING_CENTERLINE ? CAM_TEXT_SLOT_SIZE
                                                              : CAM_DRAWING_SLOT_SIZE;
      EXPECT_EQ(std::memcmp(cam_default_slot(slot), before.bytes + cam_default_slot_offset(slot),
                            size),
                0)
          << "slot " << slot;
    }
    EXPECT_TRUE(g_typist.steps.empty());
    expect_restored();
  }
}

// Option 459 takes the text layout of a clicked text item into the three text slots, passing
// over a drawing item; Esc takes nothing; options outside 453-459 open no picker.
TEST_F(MachiningPickTest, TheTextLayoutDefaultComesFromATextItemAndEscTakesNothing) {
  reset_cam_defaults();
  DrawingItem* drawing = item(10, 1, 3);
  DrawingItem* text = text_item(CAM_OP_CONTOUR_INSIDE, 3);
  block_text_layout(item_block(text))[17] = 0x5A;
  click_on(drawing);
  click_on(text);
  EXPECT_EQ(take_defaults_from_item(459), 1);
  for (int slot = CAM_SLOT_TEXT_CENTERLINE; slot <= CAM_SLOT_TEXT_POCKET; ++slot)
    EXPECT_EQ(cam_default_slot(slot)[TEXT_LAYOUT_OFFSET + 17], 0x5A) << slot;
  expect_restored();

  reset_cam_defaults();
  const CamDefaults before = g_cam_defaults;
  typist_key(VK_ESCAPE);
  EXPECT_EQ(take_defaults_from_item(453), 0);
  EXPECT_EQ(std::memcmp(&before, &g_cam_defaults, sizeof before), 0);
  expect_restored();
  for (int option : {452, 460}) EXPECT_EQ(take_defaults_from_item(option), 0) << option;
  EXPECT_TRUE(g_typist.steps.empty());
}

// Moving a group: the source and target are picked by clicks; every machinable item of the
// source group goes to the target's group, the others stay, the working flag is cleared.
TEST_F(MachiningPickTest, MovingAGroupByClicksMovesEveryItemOfTheSourceGroup) {
  DrawingItem* a = item(20, 1);
  DrawingItem* b = item(20, 2);
  DrawingItem* target = item(30, 1);
  DrawingItem* other = item(40, 1);
  click_on(b);
  click_on(target);
  press_when_box(VK_RETURN);  // "Set 2 items"
  EXPECT_EQ(move_machining_group(), 2);
  EXPECT_NE(g_message_box.last_text.find("Set 2 items"), std::string::npos);
  EXPECT_EQ(block_of(a).machining_group, 30);
  EXPECT_EQ(block_of(b).machining_group, 30);
  EXPECT_EQ(block_of(target).machining_group, 30);
  EXPECT_EQ(block_of(other).machining_group, 40);
  for (const DrawingItem* it = g_lists.current.first; it != nullptr; it = it->next)
    EXPECT_EQ(item_flags(it) & ITEM_FLAG_WORKING, 0);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  expect_restored();
}

// Typed group numbers: an empty source group is told and asked again; Esc at the target moves
// nothing and clears the working flag; Esc at the source ends with 0.
TEST_F(MachiningPickTest, MovingAGroupByTypedNumbersAndItsWaysOut) {
  DrawingItem* a = item(20, 1);
  DrawingItem* b = item(20, 2);
  type_number("99");
  press_when_box(VK_RETURN);  // "No items belong to that machining group!"
  type_number("20");
  type_number("45");
  press_when_box(VK_RETURN);
  EXPECT_EQ(move_machining_group(), 2);
  EXPECT_EQ(block_of(a).machining_group, 45);
  EXPECT_EQ(block_of(b).machining_group, 45);
  expect_restored();

  g_job_settings.job_changed = 0;
  type_number("45");
  typist_key(VK_ESCAPE);
  EXPECT_EQ(move_machining_group(), 0);
  EXPECT_EQ(block_of(a).machining_group, 45);
  for (const DrawingItem* it = g_lists.current.first; it != nullptr; it = it->next)
    EXPECT_EQ(item_flags(it) & ITEM_FLAG_WORKING, 0);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(move_machining_group(), 0);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);
  EXPECT_TRUE(g_typist.steps.empty());
  expect_restored();
}

// A typed group number is taken when it is one: a whole number from 1 to the last group, read
// whole. Any other text is refused with a word, as the item panel's group field refuses it,
// and the picker waits on (Esc then leaves it without a group).
struct TypedGroupCase {
  const char* typed;
  int group;          // -1: refused, and the picker left with Esc
  const char* words;  // the last word in a box ("": none)
};

class TypedGroupNumber : public MachiningPickTest, public ::testing::WithParamInterface<TypedGroupCase> {};

TEST_P(TypedGroupNumber, IsKeptInsideTheGroupsWithAWord) {
  const TypedGroupCase& c = GetParam();
  reset_message_box();
  type_number(c.typed);
  if (*c.words != '\0') press_when_box(VK_RETURN);
  if (c.group < 0) typist_key(VK_ESCAPE);
  EXPECT_EQ(pick_group_number("Pick"), c.group);
  if (*c.words == '\0') EXPECT_EQ(g_message_box.shown_count, 0) << g_message_box.last_text;
  else EXPECT_EQ(g_message_box.last_text, c.words);
  EXPECT_TRUE(g_typist.steps.empty()) << "keys were left unread";
  expect_restored();
}

const TypedGroupCase TYPED_GROUP_CASES[] = {
    {"12", 12, ""},
    {"0", -1, "0 is outside 1 to 32000: no group is taken."},
    {"-3", -1, "-3 is outside 1 to 32000: no group is taken."},
    {"40000", -1, "40000 is outside 1 to 32000: no group is taken."},
    {"2.5", -1, "\"2.5\" is not a whole number: no group is taken."},
    {"7,8", -1, "\"7,8\" is not read as it stands: nothing is changed."},
    {"20mm", -1, "\"20mm\" is not read as it stands: nothing is changed."},
};

INSTANTIATE_TEST_SUITE_P(Picker, TypedGroupNumber, ::testing::ValuesIn(TYPED_GROUP_CASES),
                         [](const ::testing::TestParamInfo<TypedGroupCase>& info) {
                           std::string name;
                           for (const char* p = info.param.typed; *p != '\0'; ++p)
                             name.push_back(std::isdigit(static_cast<unsigned char>(*p)) ? *p : '_');
                           return "typed_" + name + "_" + std::to_string(info.index);
                         });

// An order typed in place in the order mode's field outside 1 to the last group is refused
// with a word, and the field keeps its order (1 to start with): the next item clicked takes it.
TEST_F(MachiningPickTest, TheOrderTypedInTheModeOutsideItsRangeIsRefusedWithAWord) {
  struct Case {
    const char* typed;
    int order;
    const char* words;
  };
  for (const Case& c : {Case{"0", 1, "0 is outside 1 to 32000: the field keeps 1."},
                        Case{"40000", 1, "40000 is outside 1 to 32000: the field keeps 1."},
                        Case{"7", 7, ""}}) {
    SCOPED_TRACE(c.typed);
    DrawingItem* it = item(20, 3);
    reset_message_box();
    type_number(c.typed);
    if (*c.words != '\0') press_when_box(VK_RETURN);
    click_on(it);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(machining_order_command(0), 1);
    EXPECT_EQ(block_of(it).machining_order, c.order);
    if (*c.words == '\0') EXPECT_EQ(g_message_box.shown_count, 0) << g_message_box.last_text;
    else EXPECT_EQ(g_message_box.last_text, c.words);
    EXPECT_TRUE(g_typist.steps.empty()) << "keys were left unread";
    g_typist.steps.clear();
    expect_restored();
  }
}

// The mode's panel reaches into the drawing area. Every way the mode changes the view (a view
// key, a zoom button held, "to drawing", a pan by drag) leaves the panel on the screen as the
// panel drawn: drawing its controls once more changes no pixel of them.
TEST_F(MachiningPickTest, EveryChangeOfTheViewLeavesThePanelDrawn) {
  // The shown controls' pixels, with the pointer's picture taken off.
  using Picture = std::vector<uint32_t>;
  const auto panel_pixels = [] {
    hide_pointer();
    std::vector<Picture> out;
    for (const ScreenControl* c = g_controls.active; c != nullptr && c->flags != CF_END; ++c) {
      Picture box;
      if ((c->flags & CF_HIDDEN) == 0)
        for (int y = c->y; y < c->y + c->hit_height; ++y)
          for (int x = c->x; x < c->x + std::max(c->hit_width, c->drawn_width); ++x)
            box.push_back(pixel(x, y));
      out.push_back(box);
    }
    return out;
  };
  // The hand presses on a control, holds it a few ticks (dragging, for a pan), and lets go.
  const auto press_control = [](int16_t hint, const char* caption, bool drag) {
    auto place = std::make_shared<std::pair<int, int>>();
    g_typist.steps.push_back([=] {
      const ScreenControl* c = g_controls.active;
      while (c->flags != CF_END && (c->hint != hint || std::strcmp(c->caption, caption) != 0)) ++c;
      ASSERT_NE(c->flags, CF_END) << caption;
      *place = {c->x + c->hit_width / 2, c->y + c->hit_height / 2};
      headless_inject_mouse_move(place->first, place->second);
    });
    g_typist.steps.push_back([=] {
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, place->first, place->second);
    });
    for (int k = 1; k <= 3; ++k) {
      g_typist.steps.push_back([=] {
        if (drag) headless_inject_mouse_move(place->first - 15 * k, place->second + 9 * k);
        headless_advance_clock(TICK_MS);
      });
    }
    g_typist.steps.push_back([=] {
      const int dx = drag ? -45 : 0, dy = drag ? 27 : 0;
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, place->first + dx, place->second + dy);
    });
  };
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"PgUp", [] { typist_key(VK_PRIOR); }},
      {"arrow key", [] { typist_key(VK_LEFT); }},
      {"zoom IN held", [press_control] { press_control(159, "IN", false); }},
      {"to drawing", [press_control] { press_control(157, "to drawing", false); }},
      {"pan by drag", [press_control] { press_control(161, "Pan", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_run_afresh();
    set_view(10.0f, -5.0f, 40.0f);
    item(20, 1);
    item(20, 2);
    const auto settle = [] {
      for (int t = 0; t < 3; ++t) g_typist.steps.push_back([] { headless_advance_clock(TICK_MS); });
    };
    settle();
    c.act();
    settle();
    // The hand leaves the panel, so that no control shows the hover.
    typist_move(200, g_view.area_top + 100);
    settle();
    std::vector<Picture> shown, drawn;
    std::vector<std::string> captions;
    g_typist.steps.push_back([&] {
      shown = panel_pixels();
      draw_controls(g_controls.active, 0);
      drawn = panel_pixels();
      for (const ScreenControl* k = g_controls.active; k->flags != CF_END; ++k)
        captions.emplace_back(k->caption);
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(machining_order_command(0), 0);
    ASSERT_EQ(shown.size(), drawn.size());
    ASSERT_EQ(shown.size(), captions.size());
    for (size_t k = 0; k < shown.size(); ++k)
      EXPECT_TRUE(shown[k] == drawn[k]) << "\"" << captions[k] << "\" is drawn over";
    EXPECT_TRUE(g_typist.steps.empty()) << "steps were left unread";
    g_typist.steps.clear();
    expect_restored();
  }
}

// The mode's help beside its panel, at every size the window takes from the least up: the
// controls' captions and the help's first and last words each read whole, so neither is drawn
// over the other.
TEST_F(MachiningPickTest, TheHelpStandsBelowThePanelAtEveryWindowSize) {
  const int first_width = g_display.screen_width, first_height = g_display.screen_height;
  // The help stands in the side panel beside the drawing, as the page lays it out.
  g_preferences.drawing.side_panel = 1;
  for (const PanelWindowSize& size : PANEL_WINDOW_SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    start_run_afresh();
    item(20, 1);
    start_typist_taking_resizes();
    std::vector<std::string> unread;
    // The panel reaches left of the side panel: read from the screen's middle.
    queue_resize_and_read_panel(size,
                                {"machining groups", "Finished with", "this group", "Order:",
                                 "to drawing", "Pan", "Click the item", "finished."},
                                [] { return window_surface()->width / 2; }, &unread);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(machining_order_command(0), 0);
    stop_taking_resizes();
    EXPECT_TRUE(unread.empty()) << "not read whole: " << ::testing::PrintToString(unread);
    expect_restored();
  }
  headless_inject_resize(first_width, first_height);
  take_pending_resize();
}

}  // namespace
