// The machining commands through the queue: the feed-rate list's pick goes to the items' tools,
// dialog 802 sets a group or changes nothing on Cancel, dialog 1010 cancelled answers -27, and
// the change dialogs write only what the user chose, with the change record gone afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "cam/mass_change.h"
#include "commands/machining_commands.h"
#include "commands/machining_pickers.h"
#include "geometry/layers.h"
#include "pages/feed_rate_list.h"
#include "pages/job_commands.h"
#include "records/job_settings.h"
#include "screen/caret.h"
#include "store/store_host.h"
#include "tests/cam/cam_item_builder.h"
#include "tests/editor/drawing_window.h"
#include "tests/pages/queued_user.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "ui/text_window.h"
#include "tests/support/listed_tool_number.h"

namespace {

CamParams pocket_params(int16_t group) {
  CamParams p;
  p.operation = CAM_OP_SPIRAL_POCKET;
  p.machining_group = group;
  p.finishing.tool_number = test_tool_number(1);
  p.finishing.feed = 20;
  p.finishing.cut_width = 0.125f;
  p.roughing.tool_number = test_tool_number(2);
  p.roughing.feed = 30;
  return p;
}

CamParams cam_of(const DrawingItem* item) {
  CamParams p;
  get_block_cam(item_block(item), &p);
  return p;
}

class MachiningCommandsTest : public FormTest, protected QueuedUser {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    reset_machining_commands();
    reset_mass_change();
    reset_feed_rates();
    reset_message_box();
    g_store_host.show_text_box = show_text_box;
    g_job_settings = JobSettings{};
    g_layers.visibility = all_layers_shown();
    QueuedUser::start();
    folder_ = make_test_folder("machining_commands");
    g_feed_rates.path = (folder_ / FEED_RATE_FILE_NAME).string();
    clear_current_list();
    const std::vector<CamNode> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    first_ = add_cam_item(ITEM_RECTANGLE, square, pocket_params(5), GEOMETRY_KIND_MACHINABLE);
    item_nodes(first_)[0].node_flags |= NODE_LOOSE;
    second_ = add_cam_item(ITEM_POLYLINE, square, pocket_params(5), GEOMETRY_KIND_MACHINABLE);
    item_nodes(second_)[0].node_flags |= NODE_LOOSE;
    set_item_flags(second_, ITEM_FLAG_SELECTED | ITEM_FLAG_MARKED);
    window_ = open_drawing_window();
  }
  void TearDown() override {
    QueuedUser::stop();
    reset_store_host();
    while (g_popups.current != nullptr) close_top_popup();
    close_drawing_window(window_);
    reset_feed_rates();
    g_job_settings = JobSettings{};
    FormTest::TearDown();
  }
  int item_count() const {
    int n = 0;
    for (const TextLine* line = g_lists.current.first; line != nullptr; line = line->next) ++n;
    return n;
  }

  std::filesystem::path folder_;
  DrawingItem* first_ = nullptr;
  DrawingItem* second_ = nullptr;
  TextLine* window_ = nullptr;
};

bool feed_list_open() { return g_feed_rates.window != nullptr; }

TEST_F(MachiningCommandsTest, TheChosenFeedRateGoesToBothToolsOfEveryItem) {
  std::ofstream(g_feed_rates.path) << "Aluminum, .25 F80\r\nBrass F0 then F7\r\n";
  when(feed_list_open, [] { headless_inject_keystroke(VK_DOWN, 0); });
  press(VK_RETURN);
  press(VK_RETURN);  // the count's box
  EXPECT_EQ(feed_rate_command(), 2);
  for (DrawingItem* item : {first_, second_}) {
    EXPECT_EQ(cam_of(item).finishing.feed, 7);
    EXPECT_EQ(cam_of(item).roughing.feed, 7);
  }
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  EXPECT_EQ(item_count(), 2);  // no change record left behind
  // Nothing of the list changed, so its file is as it was.
  EXPECT_EQ(read_file_bytes(g_feed_rates.path), "Aluminum, .25 F80\r\nBrass F0 then F7\r\n");
}

TEST_F(MachiningCommandsTest, AMissingFeedRateFileGivesTheDefaultLineAndEscChoosesNothing) {
  std::string first_line;
  when(feed_list_open, [&] {
    first_line = g_lists.current.first != nullptr ? g_lists.current.first->text : "";
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  EXPECT_EQ(feed_rate_command(), 0);
  EXPECT_EQ(first_line, FEED_RATE_DEFAULT_LINE);
  EXPECT_EQ(cam_of(first_).finishing.feed, 20);
}

TEST_F(MachiningCommandsTest, DialogEightOhTwoSetsTheGroupOfTheMarkedItemsAndCancelChangesNothing) {
  press(VK_ESCAPE);
  EXPECT_EQ(set_machining_group(ITEM_FLAG_MARKED), 0);
  EXPECT_EQ(cam_of(second_).machining_group, 5);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);

  type("42");
  press(VK_RETURN);
  press(VK_UP);
  type("o");          // OK
  press(VK_RETURN);   // "Success - set 1 items"
  EXPECT_EQ(set_machining_group(ITEM_FLAG_MARKED), 1);
  EXPECT_EQ(cam_of(second_).machining_group, 42);
  EXPECT_EQ(cam_of(first_).machining_group, 5);
  EXPECT_EQ(g_machining_commands.last_group, 42);
  EXPECT_NE(g_message_box.last_text.find("Success - set 1 items"), std::string::npos);
}

// A group typed in dialog 802 outside the groups is refused with a word, and the field keeps
// the group it showed (the last one entered) for OK to set.
TEST_F(MachiningCommandsTest, DialogEightOhTwoRefusesATypedGroupOutsideTheGroupsWithAWord) {
  g_machining_commands.last_group = 7;
  std::string word;
  type("99999");
  press(VK_RETURN);
  when([] { return g_message_box.shown_count > 1; }, [&word] {
    word = g_message_box.last_text;
    headless_inject_keystroke(VK_RETURN, 0);  // the answer to the word
  });
  press(VK_UP);
  type("o");          // OK
  press(VK_RETURN);   // "Success - set 1 items"
  EXPECT_EQ(set_machining_group(ITEM_FLAG_MARKED), 1);
  EXPECT_EQ(cam_of(second_).machining_group, 7);
  EXPECT_EQ(g_machining_commands.last_group, 7);
  EXPECT_EQ(word, "99999 is outside -32000 to 32000: the field keeps 7.");
}

TEST_F(MachiningCommandsTest, TheReorderDialogCancelledAnswersMinus27) {
  press(VK_ESCAPE);
  EXPECT_EQ(reorder_items_command(), -27);
}

TEST_F(MachiningCommandsTest, DrawingAidsOfMarkedItemsNeedNoDialogAndTheRecordGoes) {
  EXPECT_EQ(change_items_command(CHANGE_DRAWING_AIDS_MARKED), 1);
  EXPECT_EQ(item_block(second_)->cam_kind, GEOMETRY_KIND_DRAWING_AID);
  EXPECT_EQ(item_block(first_)->cam_kind, GEOMETRY_KIND_MACHINABLE);
  EXPECT_EQ(item_count(), 2);
  EXPECT_EQ(g_mass_change.record, nullptr);
}

TEST_F(MachiningCommandsTest, TheLayerDialogCancelledLeavesItemsAndNoRecord) {
  press(VK_ESCAPE);
  EXPECT_EQ(change_items_command(CHANGE_OP_AND_LAYER_MARKED), 0);
  EXPECT_EQ(cam_of(second_).operation, CAM_OP_SPIRAL_POCKET);
  EXPECT_EQ(item_count(), 2);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);
}

// The tool dialogs write only the fields the user filled, into the blocks their option names.
TEST_F(MachiningCommandsTest, TheToolDialogsWriteOnlyWhatWasFilledIntoTheirBlocks) {
  struct Case {
    const char* what;
    int option;
    int row;             // the row typed into
    const char* typed;
    float fin_feed, rough_feed;
    float fin_depth, rough_depth;
  };
  const Case cases[] = {
      // Both tools' feed and nothing else.
      {"feed through 1016", CHANGE_BOTH_TOOLS, 10, "12", 12, 12, 0.1f, 0.1f},
      // The roughing block only.
      {"depth through 1002", CHANGE_ROUGHING_TOOL, 8, "0.3", 20, 30, 0.1f, 0.3f},
      // The finishing block of contour and pocket items.
      {"feed through 1004", CHANGE_FINISHING_TOOL, 10, "44", 44, 30, 0.1f, 0.1f},
      // Centerline items only: the pockets stay.
      {"feed through 1006", CHANGE_CENTERLINE_TOOL, 10, "9", 20, 30, 0.1f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (DrawingItem* item : {first_, second_}) {
      CamParams p = pocket_params(5);
      p.finishing.cut_depth = p.roughing.cut_depth = 0.1f;
      put_block_cam(item_block(item), p);
    }
    g_field.initial_field = c.row;
    press(VK_DELETE);
    type(c.typed);
    press(VK_RETURN);
    for (int k = 0; k < 30; ++k) press(VK_UP);
    type("o");  // OK
    change_items_command(c.option);
    for (DrawingItem* item : {first_, second_}) {
      const CamParams p = cam_of(item);
      EXPECT_FLOAT_EQ(p.finishing.feed, c.fin_feed);
      EXPECT_FLOAT_EQ(p.roughing.feed, c.rough_feed);
      EXPECT_FLOAT_EQ(p.finishing.cut_depth, c.fin_depth);
      EXPECT_FLOAT_EQ(p.roughing.cut_depth, c.rough_depth);
      EXPECT_EQ(p.finishing.tool_number, 1);
      EXPECT_EQ(p.roughing.tool_number, 2);
      EXPECT_FLOAT_EQ(p.finishing.cut_width, 0.125f);
    }
    EXPECT_EQ(item_count(), 2);
    EXPECT_EQ(g_mass_change.record, nullptr);
  }
}

TEST_F(MachiningCommandsTest, AToolDialogCancelledChangesNothingAndMarkedOnlyKeepsToTheMarked) {
  g_field.initial_field = 10;
  type("12");
  press(VK_RETURN);
  press(VK_ESCAPE);
  EXPECT_EQ(change_items_command(CHANGE_BOTH_TOOLS), 0);
  EXPECT_FLOAT_EQ(cam_of(first_).finishing.feed, 20);
  EXPECT_EQ(item_count(), 2);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);

  // Option 37: the finishing tools of the marked items only.
  g_field.initial_field = 10;
  press(VK_DELETE);
  type("50");
  press(VK_RETURN);
  for (int k = 0; k < 30; ++k) press(VK_UP);
  type("o");
  EXPECT_EQ(change_items_command(CHANGE_FINISHING_MARKED), 1);
  EXPECT_FLOAT_EQ(cam_of(second_).finishing.feed, 50);
  EXPECT_FLOAT_EQ(cam_of(first_).finishing.feed, 20);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
}

TEST_F(MachiningCommandsTest, ANewShapeInADialogDerivesTheWidthFromTheDepth) {
  for (DrawingItem* item : {first_, second_}) {
    CamParams p = pocket_params(5);
    p.finishing.cut_depth = 0.02f;
    put_block_cam(item_block(item), p);
  }
  g_field.initial_field = 2;
  type("b");  // ball end mill: its radius is asked again and a default taken
  for (int k = 0; k < 30; ++k) press(VK_UP);
  type("o");
  change_items_command(CHANGE_FINISHING_TOOL);
  const CamParams p = cam_of(first_);
  EXPECT_EQ(p.finishing.shape, TOOL_SHAPE_BALL);
  EXPECT_GT(p.finishing.size, 0);
  EXPECT_NEAR(p.finishing.cut_width,
              cut_width_from_depth(0.02f, TOOL_SHAPE_BALL, p.finishing.size, 0), 1e-5);
}

// The side-panel texts by what an item is.
TEST_F(MachiningCommandsTest, TheItemTextSaysWhatTheItemsSettingsAre) {
  struct Case {
    const char* what;
    uint8_t type;
    uint8_t kind;
    uint8_t op;
    int16_t group;
    int16_t rough_tool;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"drawing aid", ITEM_POLYLINE, GEOMETRY_KIND_DRAWING_AID, 0, 0, 0, {"drawing aid"}},
      {"island without group", ITEM_POLYLINE, GEOMETRY_KIND_MACHINABLE, CAM_OP_ISLAND, 0, 0,
       {"Island", "doesn't belong"}},
      {"island of group 7", ITEM_POLYLINE, GEOMETRY_KIND_MACHINABLE, CAM_OP_ISLAND, 7, 0,
       {"Island", "group: \v7"}},
      {"both tools", ITEM_POLYLINE, GEOMETRY_KIND_MACHINABLE, CAM_OP_SPIRAL_POCKET, 3, 2,
       {"Spiral Pocket", "Finishing Tool: \v1", "Roughing Tool: \v2", "depth: \v0.1000"}},
      {"finishing only", ITEM_POLYLINE, GEOMETRY_KIND_MACHINABLE, CAM_OP_CONTOUR_INSIDE, 3, 0,
       {"Contour Inside", "Finishing Tool: \v1", "width: \v0.1250"}},
      {"centerline", ITEM_POLYLINE, GEOMETRY_KIND_MACHINABLE, CAM_OP_CENTERLINE, 3, 0,
       {"Cut Centerline", "Tool number: \v1"}},
      {"drill point", ITEM_POINT, GEOMETRY_KIND_MACHINABLE, 2, 4, 0,
       {"Peck Drill", "Peck distance: \v0.0500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CamParams p = pocket_params(c.group);
    p.operation = c.op;
    p.roughing.tool_number = test_tool_number(c.rough_tool);
    p.roughing.cut_depth = 0.3f;  // the finishing depth is the one shown
    p.finishing.cut_depth = 0.1f;
    p.peck_distance = 0.05f;
    const DrawingItem* item = add_cam_item(c.type, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, p, c.kind);
    const std::string text = item_info_string(item);
    for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

// An open polyline is closed before it gets a pocket: ends within 0.01 as they stand.
TEST_F(MachiningCommandsTest, AnOpenPolylineWhoseEndsNearlyMeetIsClosedWithoutJoining) {
  DrawingItem* item = add_cam_item(ITEM_POLYLINE, {{0, 0}, {1, 0}, {1, 1}, {0.005f, 0}},
                                   pocket_params(5), GEOMETRY_KIND_MACHINABLE);
  ASSERT_FALSE(item_is_closed(item));
  const int before = item_count();
  DrawingItem* target = item;
  EXPECT_TRUE(close_for_area_operation(&target));
  EXPECT_EQ(target, item);
  EXPECT_TRUE(item_is_closed(item));
  EXPECT_EQ(item_nodes(item)[3].point.x, 0.0f);
  EXPECT_EQ(item_count(), before);
}

// The File menu's machining entries: each of 165-169 opens its own change dialog, and Esc
// there changes no item, leaves no change record and does not mark the job changed.
TEST_F(MachiningCommandsTest, TheFileMenuChangeEntriesOpenTheirOwnDialogs) {
  struct Case {
    int option;
    const char* title;
  };
  const Case cases[] = {
      {CHANGE_OP_AND_LAYER, "Change items"},
      {CHANGE_BOTH_TOOLS, "Change the tools of all items"},
      {CHANGE_CENTERLINE_TOOL, "Change the centerline tools"},
      {CHANGE_FINISHING_TOOL, "Change the finishing tools"},
      {CHANGE_ROUGHING_TOOL, "Change the roughing tools"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::string title;
    when([] { return g_field.running_form != nullptr && g_windows.active != nullptr; }, [&title] {
      title = g_windows.active->title;
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    EXPECT_EQ(file_menu_command(c.option), 0);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(cam_of(first_).operation, CAM_OP_SPIRAL_POCKET);
    EXPECT_FLOAT_EQ(cam_of(first_).finishing.feed, 20);
    EXPECT_EQ(item_count(), 2);
    EXPECT_EQ(g_mass_change.record, nullptr);
    EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);
  }
}

// File-menu entry 162: the feed picked from the list goes to every item's tools, and the
// drawing is redrawn; Esc in the list changes nothing.
TEST_F(MachiningCommandsTest, TheFileMenuFeedEntryGivesThePickedFeedToTheItems) {
  std::ofstream(g_feed_rates.path) << "Aluminum, .25 F80\r\n";
  when(feed_list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  EXPECT_EQ(file_menu_command(FILE_OPTION_FEED_RATES), 0);
  EXPECT_FLOAT_EQ(cam_of(first_).finishing.feed, 20);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);

  when(feed_list_open, [] { headless_inject_keystroke(VK_RETURN, 0); });
  press(VK_RETURN);  // the count's box
  g_form.redraw_level = 0;
  EXPECT_EQ(file_menu_command(FILE_OPTION_FEED_RATES), 0);
  for (DrawingItem* item : {first_, second_}) {
    EXPECT_FLOAT_EQ(cam_of(item).finishing.feed, 80);
    EXPECT_FLOAT_EQ(cam_of(item).roughing.feed, 80);
  }
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  EXPECT_GE(g_form.redraw_level, 1);
  EXPECT_EQ(item_count(), 2);
}

// The change forms show every label whole left of the values and every value, the pick-list
// mark of the list rows included, inside the frame: the longest texts the lists offer and a
// chosen layer as well.
TEST_F(MachiningCommandsTest, TheChangeFormsShowEveryLabelClearOfItsValueInsideTheFrame) {
  using Rows = std::vector<LabelledValue>;
  const Rows filters = {{"Item type:", "(all)"},        {"Tool number now:", ""},
                        {"From layer:", "(unchanged)"}, {"To layer:", "(unchanged)"},
                        {"Hidden layers too?", "No"},   {"Marked items only?", "No"}};
  const Rows tools = {{"Tool number:", ""},   {"Tool shape:", "Flat end mill"}, {"Size:", ""},
                      {"Tip diameter:", ""},  {"Z at surface:", ""},            {"Rapid height:", ""},
                      {"Cutting width:", ""}, {"Cutting depth:", ""},           {"Step-down:", ""},
                      {"Feed:", ""},          {"Plunge feed:", ""},             {"Spindle speed:", ""}};
  auto with = [](Rows rows, const Rows& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
  };
  struct Case {
    int option;
    int row;            // the row typed into
    const char* typed;  // a list's longest text, or layer 3 taken with Enter
    Rows rows;
    std::vector<int> list_rows;  // rows whose value ends in the pick-list mark
  };
  // The pick-list mark: glyph 25.
  constexpr char PICK_MARK = '\x19';
  const Rows op_rows = {{"New layer:", "(unchanged)"}, {"Operation:", "Contour Outside"}};
  const Rows area = {{"Ramp angle:", ""}, {"Stepover:", ""}, {"First stepover:", ""},
                     {"Cut direction:", ""}};
  const Rows second = {{"Second pass feed:", ""}, {"Second pass speed:", ""},
                       {"Second pass depth:", ""}};
  // Layer 3 in "From layer:"; the cursor then stands on "To layer:", whose value is not read.
  const Rows layer_rows = {{"From layer:", "3"}, {"To layer:", ""}, filters[4], filters[5]};
  const Case cases[] = {
      {CHANGE_OP_AND_LAYER_MARKED, 2, "o", op_rows, {1, 2}},
      {CHANGE_OP_AND_LAYER, 2, "o", with(op_rows, {filters[0], filters[2], filters[3], filters[4], filters[5]}),
       {1, 2, 3, 4, 5, 6, 7}},
      {CHANGE_OP_AND_LAYER, 4, "3\r", with({op_rows[0], {"Operation:", "(unchanged)"}}, layer_rows),
       {1, 2, 3, 4, 6, 7}},
      {CHANGE_ROUGHING_TOOL, 2, "f", with(with(tools, area), with({{"Finish allowance:", ""}}, filters)),
       {2, 17, 20, 22, 23, 24, 25}},
      {CHANGE_ROUGHING_TOOL, 22, "3\r", layer_rows, {22, 24, 25}},
      {CHANGE_FINISHING_TOOL, 2, "f", with(with(tools, area), filters), {2, 17, 20, 22, 23, 24, 25}},
      {CHANGE_CENTERLINE_TOOL, 2, "f", with(with(tools, second), filters), {2, 18, 20, 21, 22, 23}},
      {CHANGE_BOTH_TOOLS, 2, "f", with(tools, filters), {2, 18, 20, 21, 22, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " " + c.typed);
    FormLook look;
    g_field.initial_field = c.row;
    const std::string typed = c.typed;
    if (typed.back() == '\r') {
      type(typed.substr(0, typed.size() - 1));
      press(VK_RETURN);
    } else {
      type(typed);
    }
    when(form_waits, [this, &look] {
      look_at_form(&look);
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    EXPECT_EQ(change_items_command(c.option), 0);
    ASSERT_GT(look.rows, 0);
    expect_labels_left_of_values(look, c.rows);
    for (int r : c.list_rows) {
      ASSERT_LT(static_cast<size_t>(r), look.values.size());
      EXPECT_NE(look.values[static_cast<size_t>(r)].find(PICK_MARK), std::string::npos)
          << "row " << r << " [" << look.values[static_cast<size_t>(r)] << "]";
    }
    EXPECT_EQ(cam_of(first_).operation, CAM_OP_SPIRAL_POCKET);
  }
}

// Walking the change forms with Down, a layer typed and taken with Enter, then Up to the
// buttons leaves every row plain: neither the caret block nor the typed value's entry box
// stays on a row the cursor left.
TEST_F(MachiningCommandsTest, TheChangeFormsLeaveNoCaretOrEntryBoxOnTheRowsTheCursorLeft) {
  // A program that has run a while: the caret block shows as soon as a field waits.
  headless_advance_clock(1000);
  for (const int option : {CHANGE_OP_AND_LAYER_MARKED, CHANGE_OP_AND_LAYER}) {
    SCOPED_TRACE(option);
    FormLook look;
    g_field.initial_field = 2;
    press(VK_DOWN);
    press(VK_DOWN);
    type("3");
    press(VK_RETURN);
    for (int k = 0; k < 8; ++k) press(VK_UP);
    // Looked at with the buttons' caret hidden: its shown block is a pixel taller than its row.
    when(form_waits, [this, &look] {
      hide_caret();
      look_at_form(&look);
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    EXPECT_EQ(change_items_command(option), 0);
    ASSERT_GT(look.rows, 0);
    EXPECT_EQ(look.cursor_row, 0);
    expect_rows_left_plain(look);
    EXPECT_EQ(cam_of(first_).operation, CAM_OP_SPIRAL_POCKET);
  }
}

}  // namespace
