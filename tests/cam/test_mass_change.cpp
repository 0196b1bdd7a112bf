// Changing the machining settings of many items: only what the change record gives is written,
// widths and depths follow the tool shape, the filters pick the items, and the record goes again.
// Also the groups set and moved on many items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cam/machining_block.h"
#include "cam/machining_groups.h"
#include "cam/mass_change.h"
#include "cam/tools.h"
#include "geometry/geometry_host.h"
#include "geometry/layers.h"
#include "nc/cam_host.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/cam/cam_item_builder.h"
#include "tests/support/job_builder.h"
#include "tests/support/listed_tool_number.h"

namespace {

// The fixed feed of 20 and rpm of 12000 are what later tests expect to find in a block that a
// change passed over, so altering them here breaks those expectations. Size and width are separate
// arguments because only some shapes tie them together.
CamToolBlock tool(uint8_t shape, float size, int16_t number, float width, float depth) {
  CamToolBlock b;
  b.shape = shape;
  b.size = size;
  b.tool_number = test_tool_number(number);
  b.cut_width = width;
  b.cut_depth = depth;
  b.feed = 20;
  b.rpm = 12000;
  b.stepover_percent = 40;
  b.ramp_angle = 30;
  b.plunge_percent = 50;
  return b;
}

// Leaving out the roughing tool gives a default block, which the tests below treat as having no
// tool: its tool number reads back as 0. The group of 10 is a starting value that the group test
// replaces.
CamParams params(uint8_t op, const CamToolBlock& finishing, const CamToolBlock& roughing = {}) {
  CamParams p;
  p.operation = op;
  p.machining_group = 10;
  p.machining_order = 1;
  p.rapid_height = 0.1f;
  p.finishing = finishing;
  p.roughing = roughing;
  return p;
}

// Comparing the serialized record instead of picked fields lets a test show that nothing else
// moved, since a change to any stored field shows up as a differing byte.
std::vector<uint8_t> stored(const CamParams& p) {
  std::vector<uint8_t> bytes(CAM_PARAMS_SIZE);
  write_cam_params(p, bytes.data());
  return bytes;
}

// The same byte comparison for a single tool block, used to show that an empty roughing block was
// not written to.
std::vector<uint8_t> tool_bytes(const CamToolBlock& b) {
  std::vector<uint8_t> bytes(CAM_TOOL_BLOCK_SIZE);
  write_cam_tool_block(b, bytes.data());
  return bytes;
}

// Reads the settings back out of the item's own block, so the expectations see what was really
// stored and not the struct a test passed in.
CamParams cam_of(const DrawingItem* item) {
  CamParams p;
  get_block_cam(item_block(item), &p);
  return p;
}

// The code under test works on globals: the current list, the tool list, the filters in
// g_mass_change, the job settings and the layer visibility. The fixture therefore resets them
// around each test, and a new test that touches another global has to reset that too.
class MassChangeTest : public ::testing::Test {
 protected:
  // Filters and visibility are put back as well as the lists, because a leftover filter or hidden
  // layer would change which items the next test picks and so its counts.
  void SetUp() override {
    reset_list_store();
    reset_cam_host();
    reset_geometry_host();
    reset_mass_change();
    g_job_settings = JobSettings{};
    g_layers.visibility = all_layers_shown();
  }
  // The change record sits in the current list, so it is deleted while that list still exists,
  // before the list itself is freed.
  void TearDown() override {
    delete_change_record();
    free_current_list();
    free_tool_list();
    reset_list_store();
    g_layers.visibility = all_layers_shown();
  }

  // A closed square (or an open line of three sides) of the type, selected.
  static DrawingItem* square(uint8_t type, const CamParams& p, bool closed = true,
                             uint8_t kind = GEOMETRY_KIND_MACHINABLE) {
    // The fifth point decides the shape: (0,0) returns to the start, while (0,2) leaves the two
    // ends apart.
    DrawingItem* item =
        add_cam_item(type, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, closed ? 0.0f : 2.0f}}, p, kind);
    if (closed) item_nodes(item)[0].node_flags |= NODE_LOOSE;
    return item;
  }

  // An inch end mill that goes a quarter of its width deeper each pass.
  static ToolRecord mill(int16_t number, float diameter, float feed, int32_t rpm) {
    ToolRecord t = flat_tool(number, diameter, feed, TOOL_UNITS_INCH);
    t.rpm = rpm;
    t.step_down = diameter / 4;
    t.plunge_percent = 30;
    return t;
  }

  // The wanted values after `fill` changed the unchanged record.
  template <typename Fill>
  static CamParams wanted(Fill fill) {
    // Starting from the unchanged record matters: fields that fill does not touch keep the values
    // meaning "leave as stored". Starting from a plain CamParams would hand over its defaults as
    // wanted values.
    CamParams w = unchanged_cam_params();
    fill(w);
    return w;
  }
};

// Width and depth follow the shape the change gives, never a depth above 100.
TEST_F(MassChangeTest, WidthAndDepthFollowTheToolShape) {
  // The last three numbers are the finishing tool's expected width, depth and size after the
  // change, including those that should stay as they were.
  struct Case {
    const char* what;
    CamToolBlock before;
    CamParams change;
    float width, depth, size;
  };
  // A ball's size acts as its radius, and the width is the chord at the cutting depth. With r =
  // 0.125 and d = 0.02 that is 2 * sqrt(0.015625 - 0.011025), about 0.1356, which differs from the
  // starting width of 0.125, so a width that was not worked out again fails the case.
  const float r = 0.125f, d = 0.02f;
  const float ball_width = 2 * std::sqrt(r * r - (r - d) * (r - d));
  // In the last row the size must be filled in first: with size 0 and depth 0.02 the root would be
  // of a negative number. With 0.025 the width is 2 * sqrt(0.000625 - 0.000025), about 0.049. The
  // flat rows show the tie working both ways, but only when a size or width is given; giving the
  // shape alone leaves a width of 0.2 beside a size of 0.125.
  const Case cases[] = {
      {"only the shape to ball: width from the depth", tool(TOOL_SHAPE_FLAT, r, 1, r, d),
       wanted([](CamParams& w) { w.finishing.shape = TOOL_SHAPE_BALL; }), ball_width, d, r},
      {"only the shape to flat: nothing follows", tool(TOOL_SHAPE_BALL, r, 1, 0.2f, 0.05f),
       wanted([](CamParams& w) { w.finishing.shape = TOOL_SHAPE_FLAT; }), 0.2f, 0.05f, r},
      {"a depth of 150 is stored, no width derived", tool(TOOL_SHAPE_TAPERED, 1.0471976f, 1, 0.1f, 0.05f),
       wanted([](CamParams& w) { w.finishing.cut_depth = 150; }), 0.1f, 150, 1.0471976f},
      {"a flat end mill's size is its width", tool(TOOL_SHAPE_FLAT, 0.25f, 1, 0.25f, 0.05f),
       wanted([](CamParams& w) { w.finishing.size = 0.5f; }), 0.5f, 0.05f, 0.5f},
      {"a flat end mill's width is its size", tool(TOOL_SHAPE_FLAT, 0.25f, 1, 0.25f, 0.05f),
       wanted([](CamParams& w) { w.finishing.cut_width = 0.375f; }), 0.375f, 0.05f, 0.375f},
      {"a ball without size gets one before the width is worked out", tool(TOOL_SHAPE_FLAT, 0, 1, 0, d),
       wanted([](CamParams& w) { w.finishing.shape = TOOL_SHAPE_BALL; }),
       2 * std::sqrt(0.025f * 0.025f - (0.025f - d) * (0.025f - d)), d, 0.025f},
  };
  for (const Case& c : cases) {
    // The list is emptied each round so that the answer of 1 counts only this round's item.
    free_current_list();
    DrawingItem* item = square(ITEM_RECTANGLE, params(CAM_OP_CONTOUR_OUTSIDE, c.before));
    EXPECT_EQ(apply_machining_change(CHANGE_FINISHING_TOOL, c.change), 1) << c.what;
    const CamToolBlock after = cam_of(item).finishing;
    EXPECT_NEAR(after.cut_width, c.width, 1e-5) << c.what;
    EXPECT_NEAR(after.cut_depth, c.depth, 1e-5) << c.what;
    EXPECT_NEAR(after.size, c.size, 1e-6) << c.what;
  }
}

TEST_F(MassChangeTest, AFeedAloneChangesTheFeedOfBothToolsAndNothingElse) {
  const CamParams before = params(CAM_OP_SPIRAL_POCKET, tool(TOOL_SHAPE_FLAT, 0.125f, 1, 0.125f, 0.1f),
                                  tool(TOOL_SHAPE_FLAT, 0.25f, 2, 0.25f, 0.1f));
  DrawingItem* item = square(ITEM_RECTANGLE, before);
  EXPECT_EQ(apply_feed_to_items(42.5f), 1);
  // The expected record is the old one with just two feeds replaced, so the byte comparison also
  // proves that the other settings stayed put.
  CamParams expected = before;
  expected.finishing.feed = 42.5f;
  expected.roughing.feed = 42.5f;
  EXPECT_EQ(stored(cam_of(item)), stored(expected));
  // The record went again and the job must be made again.
  EXPECT_EQ(g_lists.current.first, g_lists.current.last);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  // An unchanged record changes no byte.
  EXPECT_EQ(apply_machining_change(CHANGE_BOTH_TOOLS, unchanged_cam_params()), 1);
  // The call above still answers 1 although no byte differs: the answer counts the items picked,
  // not those whose values became different.
  EXPECT_EQ(stored(cam_of(item)), stored(expected));
}

TEST_F(MassChangeTest, TheToolNumberFilterLooksAtTheFinishingToolFirst) {
  DrawingItem* three_five = square(ITEM_RECTANGLE,
      params(CAM_OP_SPIRAL_POCKET, tool(TOOL_SHAPE_FLAT, 0.1f, 3, 0.1f, 0.1f),
             tool(TOOL_SHAPE_FLAT, 0.2f, 5, 0.2f, 0.1f)));
  // Tool 3 is here too, but only as the roughing tool, and that is not enough for the filter to
  // pick this item.
  DrawingItem* five_three = square(ITEM_CIRCLE,
      params(CAM_OP_SPIRAL_POCKET, tool(TOOL_SHAPE_FLAT, 0.1f, 5, 0.1f, 0.1f),
             tool(TOOL_SHAPE_FLAT, 0.2f, 3, 0.2f, 0.1f)));
  const CamParams untouched = cam_of(five_three);
  g_mass_change.tool_filter = 3;
  EXPECT_EQ(apply_machining_change(CHANGE_BOTH_TOOLS,
                                   wanted([](CamParams& w) { w.finishing.rpm = 9000; })), 1);
  EXPECT_EQ(cam_of(three_five).finishing.rpm, 9000);
  // Even with CHANGE_BOTH_TOOLS the filter narrows the change to the block that holds tool 3, so
  // roughing tool 5 keeps its speed.
  EXPECT_EQ(cam_of(three_five).roughing.rpm, 12000);
  EXPECT_EQ(stored(cam_of(five_three)), stored(untouched));
}

TEST_F(MassChangeTest, ToolOptionsPickTheirBlocksAndOperations) {
  const CamToolBlock fin = tool(TOOL_SHAPE_FLAT, 0.1f, 1, 0.1f, 0.1f);
  const CamToolBlock rough = tool(TOOL_SHAPE_FLAT, 0.2f, 2, 0.2f, 0.1f);
  DrawingItem* centerline = square(ITEM_POLYLINE, params(CAM_OP_CENTERLINE, fin, rough), false);
  DrawingItem* pocket = square(ITEM_RECTANGLE, params(CAM_OP_SPIRAL_POCKET, fin, rough));
  // The feed is filled in only on the finishing side, yet the roughing option writes it to
  // roughing blocks: the finishing half of the change is the source for either block.
  const CamParams feed = wanted([](CamParams& w) { w.finishing.feed = 7; });
  struct Case {
    // Expected feeds after the option ran, 7 where it wrote and 20 where it did not. The finishing
    // option passes over the centerline item, whose finishing block answers to its own option,
    // while the roughing option reaches both items.
    int option;
    float centerline_fin, centerline_rough, pocket_fin, pocket_rough;
  } cases[] = {
      {CHANGE_CENTERLINE_TOOL, 7, 20, 20, 20},
      {CHANGE_FINISHING_TOOL, 20, 20, 7, 20},
      {CHANGE_ROUGHING_TOOL, 20, 7, 20, 7},
  };
  for (const Case& c : cases) {
    for (DrawingItem* item : {centerline, pocket}) {
      CamParams p = cam_of(item);
      // Both feeds go back to 20 before each option, otherwise a 7 left by the previous round
      // would look like a write by this one.
      p.finishing.feed = p.roughing.feed = 20;
      put_block_cam(item_block(item), p);
    }
    apply_machining_change(c.option, feed);
    EXPECT_EQ(cam_of(centerline).finishing.feed, c.centerline_fin) << c.option;
    EXPECT_EQ(cam_of(centerline).roughing.feed, c.centerline_rough) << c.option;
    EXPECT_EQ(cam_of(pocket).finishing.feed, c.pocket_fin) << c.option;
    EXPECT_EQ(cam_of(pocket).roughing.feed, c.pocket_rough) << c.option;
  }
}

TEST_F(MassChangeTest, FiltersChooseTheItems) {
  const CamParams p = params(CAM_OP_CONTOUR_OUTSIDE, tool(TOOL_SHAPE_FLAT, 0.1f, 1, 0.1f, 0.1f));
  DrawingItem* plain = square(ITEM_RECTANGLE, p);
  DrawingItem* hidden = square(ITEM_RECTANGLE, p);
  item_block(hidden)->layer = 3;
  g_layers.visibility[3] = 0;
  DrawingItem* marked = square(ITEM_CIRCLE, p);
  // The flags are given as a whole, so the selection has to be repeated beside the mark or the
  // item would drop out of the selected items.
  set_item_flags(marked, ITEM_FLAG_SELECTED | ITEM_FLAG_MARKED);
  DrawingItem* unselected = square(ITEM_CIRCLE, p);
  // This item is in no expected list below: whatever the other filters say, an item that is not
  // selected is not changed.
  set_item_flags(unselected, 0);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the filters only set globals and capture nothing.
    void (*filter)();
    std::vector<DrawingItem*> changed;
  } cases[] = {
      {"visible selected items", [] {}, {plain, marked}},
      {"hidden layers too", [] { g_mass_change.include_hidden = 1; }, {plain, hidden, marked}},
      {"marked only", [] { g_mass_change.marked_only = 1; }, {marked}},
      {"circles only", [] { g_mass_change.item_type = ITEM_CIRCLE; }, {marked}},
      {"layers 1 to 5", [] { g_mass_change.layer_from = 1; g_mass_change.layer_to = 5;
                              g_mass_change.include_hidden = 1; }, {hidden}},
  };
  for (const Case& c : cases) {
    // Every item goes back to tool 1, so finding tool 9 afterwards can only come from this round.
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      put_block_cam(item_block(item), p);
    // The reset comes before the case's own filter; after it, it would wipe that filter, and
    // without it the filters of earlier cases would pile up.
    reset_mass_change();
    // Tool 9 has to be in the tool list, since a change to an unlisted number alters no item.
    list_tools({mill(9, 0.25f, 40, 12000)});
    c.filter();
    apply_machining_change(CHANGE_FINISHING_TOOL, wanted([](CamParams& w) { w.finishing.tool_number = test_tool_number(9); }));
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      const bool expected =
          std::find(c.changed.begin(), c.changed.end(), item) != c.changed.end();
      // Comparing the two truths checks both directions: expected items took tool 9 and the others
      // did not.
      EXPECT_EQ(cam_of(item).finishing.tool_number == 9, expected) << c.what;
    }
  }
}

TEST_F(MassChangeTest, OperationsNeedAClosedPolylineAboveCenterline) {
  const CamParams p = params(CAM_OP_CENTERLINE, tool(TOOL_SHAPE_FLAT, 0.1f, 1, 0.1f, 0.1f));
  DrawingItem* open = square(ITEM_POLYLINE, p, false);
  DrawingItem* closed = square(ITEM_POLYLINE, p, true);
  DrawingItem* open_aid = square(ITEM_POLYLINE, CamParams{}, false, GEOMETRY_KIND_DRAWING_AID);
  g_mass_change.new_layer = 4;
  // The answer is 3 although only one item takes the pocket: the other two still count because
  // they move to layer 4.
  EXPECT_EQ(apply_op_and_layer(wanted([](CamParams& w) { w.operation = CAM_OP_SPIRAL_POCKET; })), 3);
  EXPECT_EQ(cam_of(open).operation, CAM_OP_CENTERLINE);
  EXPECT_EQ(cam_of(closed).operation, CAM_OP_SPIRAL_POCKET);
  // An open drawing aid is not given a pocket it could never cut; it only moves layer.
  EXPECT_EQ(item_block(open_aid)->cam_kind, GEOMETRY_KIND_DRAWING_AID);
  for (DrawingItem* item : {open, closed, open_aid}) EXPECT_EQ(item_block(item)->layer, 4);
}

TEST_F(MassChangeTest, PointsOfTheTypeFilterTakeAnyOperation) {
  const CamParams drill = params(CAM_OP_CENTERLINE, tool(TOOL_SHAPE_FLAT, 0.1f, 1, 0.1f, 0.1f));
  DrawingItem* point = add_cam_item(ITEM_POINT, {{1, 1}, {1, 1}}, drill, GEOMETRY_KIND_MACHINABLE);
  DrawingItem* rectangle = square(ITEM_RECTANGLE, drill);
  // The record is made before the change is applied, so this also covers applying a change while a
  // record already stands at the end of the list.
  ASSERT_NE(new_change_record(), nullptr);
  g_mass_change.item_type = ITEM_POINT;
  EXPECT_EQ(apply_op_and_layer(wanted([](CamParams& w) { w.operation = CAM_OP_CONTOUR_OUTSIDE; })), 1);
  EXPECT_EQ(cam_of(point).operation, CAM_OP_CONTOUR_OUTSIDE);
  // The rectangle is closed and could take the contour, so it is the type filter alone that keeps
  // it out.
  EXPECT_EQ(cam_of(rectangle).operation, CAM_OP_CENTERLINE);
  delete_change_record();
  // With the record gone, the last item is again the rectangle that was added before it.
  EXPECT_EQ(g_lists.current.last, rectangle);
}

TEST_F(MassChangeTest, DrawingAidsOfMarkedItemsIncludeHiddenLayers) {
  const CamParams p = params(CAM_OP_CONTOUR_OUTSIDE, tool(TOOL_SHAPE_FLAT, 0.1f, 1, 0.1f, 0.1f));
  DrawingItem* hidden_marked = square(ITEM_RECTANGLE, p);
  item_block(hidden_marked)->layer = 3;
  g_layers.visibility[3] = 0;
  set_item_flags(hidden_marked, ITEM_FLAG_SELECTED | ITEM_FLAG_MARKED);
  DrawingItem* plain = square(ITEM_RECTANGLE, p);
  // include_hidden stays unset, so the hidden item below is reached through its mark alone.
  g_mass_change.marked_only = 1;
  EXPECT_EQ(make_items_drawing_aids(), 1);
  EXPECT_EQ(item_block(hidden_marked)->cam_kind, GEOMETRY_KIND_DRAWING_AID);
  EXPECT_EQ(item_block(plain)->cam_kind, GEOMETRY_KIND_MACHINABLE);
}

// An F without a number above zero does not end the search: "Brass F0 then F7" passes over F0 and
// gives 7, and "Feed later: F12" passes over the F of Feed and gives 12. Lower case counts, and so
// does a number without a leading digit, as in F.5.
TEST_F(MassChangeTest, FeedRateComesFromTheFirstFWithANumberAboveZero) {
  const struct {
    const char* line;
    float feed;
  } cases[] = {
      {"Aluminum, .25 F80", 80}, {"soft wood, 1/8 f45.5", 45.5f}, {"Brass F0 then F7", 7},
      {"Feed later: F12", 12},   {"no number here", 0},           {"F", 0},
      {"Plastic F.5", 0.5f},     {"", 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(feed_rate_from_line(c.line), c.feed) << c.line;
  // A null line gives the same 0 as a line without a feed, so callers cannot tell the two apart.
  EXPECT_EQ(feed_rate_from_line(nullptr), 0);
}

TEST_F(MassChangeTest, GroupsAreSetAndMovedOnMachinableItemsOnly) {
  CamParams p = params(CAM_OP_CONTOUR_OUTSIDE, tool(TOOL_SHAPE_FLAT, 0.1f, 1, 0.1f, 0.1f));
  // Group 0 replaces the helper's 10, to show that 0 is a real group and not a sign for "none".
  p.machining_group = 0;
  DrawingItem* first = square(ITEM_RECTANGLE, p);
  DrawingItem* second = square(ITEM_CIRCLE, p);
  DrawingItem* aid = square(ITEM_RECTANGLE, CamParams{}, true, GEOMETRY_KIND_DRAWING_AID);
  DrawingItem* hidden = square(ITEM_RECTANGLE, p);
  item_block(hidden)->layer = 2;
  g_layers.visibility[2] = 0;
  // Of the four selected items only two count: the drawing aid is not machinable and the other
  // rectangle lies on a hidden layer.
  EXPECT_EQ(set_group_on_items(ITEM_FLAG_SELECTED, 0), 2);
  // Group 0 is a group a move may start from.
  EXPECT_EQ(item_machining_group(first), 0);
  // An item without machining answers -1, which keeps it distinct from members of group 0.
  EXPECT_EQ(item_machining_group(aid), -1);
  EXPECT_EQ(select_group_items(0), 3);  // hidden items belong to their group too
  // The move takes no source group; it works on the items flagged by the select call before it, so
  // the order is select, move, then clear the flags.
  EXPECT_EQ(move_flagged_items_to_group(20), 3);
  clear_group_flags();
  for (DrawingItem* item : {first, second, hidden}) EXPECT_EQ(cam_of(item).machining_group, 20);
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    EXPECT_EQ(item_flags(item) & ITEM_FLAG_WORKING, 0);
  // A group without items answers 0.
  EXPECT_EQ(select_group_items(7), 0);
}

}  // namespace

// A tool number brings its listed tool's size, shape, feed and speed, whatever else the change
// fills goes over them, a block without a tool stays without one, and a number the list lacks
// changes no item and is said.
TEST_F(MassChangeTest, AToolNumberBringsItsListedToolAndEmptyBlocksStayEmpty) {
  // Tool 4 is listed but never asked for, so the lookup has to go by number and not just take some
  // entry.
  list_tools({mill(7, 0.25f, 40, 12000), mill(4, 0.03125f, 12, 20000)});
  struct Case {
    const char* what;
    CamParams change;
    int answer;
    int16_t number;
    float size, width, feed;
    int32_t rpm;
  };
  // The old tool differs from listed tool 7 in shape, size, width and feed, so values left behind
  // from it would show.
  const CamToolBlock old_tool = tool(TOOL_SHAPE_TAPERED, 1.0471976f, 1, 0.03f, 0.01f);
  const Case cases[] = {
      {"the number only", wanted([](CamParams& w) { w.finishing.tool_number = test_tool_number(7); }), 1, 7, 0.25f,
       0.25f, 40, 12000},
      {"the number and a feed", wanted([](CamParams& w) {
         w.finishing.tool_number = test_tool_number(7);
         w.finishing.feed = 55;
       }), 1, 7, 0.25f, 0.25f, 55, 12000},
      {"a number the list lacks", wanted([](CamParams& w) { w.finishing.tool_number = test_tool_number(99); }),
       TOOL_NOT_LISTED, 1, 1.0471976f, 0.03f, 20, 12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    free_current_list();
    // Clearing the host's log each round makes the message checks below speak of this round only.
    reset_cam_host();
    DrawingItem* item = square(ITEM_RECTANGLE, params(CAM_OP_SPIRAL_POCKET, old_tool));
    const CamParams before = cam_of(item);
    EXPECT_EQ(apply_machining_change(CHANGE_BOTH_TOOLS, c.change), c.answer);
    const CamParams after = cam_of(item);
    EXPECT_EQ(after.finishing.tool_number, c.number);
    EXPECT_FLOAT_EQ(after.finishing.size, c.size);
    EXPECT_FLOAT_EQ(after.finishing.cut_width, c.width);
    EXPECT_FLOAT_EQ(after.finishing.feed, c.feed);
    EXPECT_EQ(after.finishing.rpm, c.rpm);
    // The pocket had no roughing tool: it still has none, with not one byte written.
    EXPECT_EQ(after.roughing.tool_number, 0);
    EXPECT_EQ(tool_bytes(after.roughing), tool_bytes(before.roughing));
    if (c.answer == TOOL_NOT_LISTED) {
      // The number is refused before anything is written: the whole record, not just the tool
      // number, stays as it was.
      EXPECT_EQ(stored(after), stored(before));
      EXPECT_EQ(g_cam_host_log.last_message(), "Tool 99 is not in the tool list.");
    } else {
      EXPECT_EQ(g_cam_host_log.message_count(), 0);
    }
  }
}

// The feed-rate list's feed goes to the blocks that have a tool, never into an empty one.
TEST_F(MassChangeTest, AFeedNeverFillsABlockWithoutATool) {
  // The roughing block is left empty, and no tool list is set up, since a feed alone needs no
  // lookup.
  DrawingItem* item = square(ITEM_RECTANGLE,
      params(CAM_OP_SPIRAL_POCKET, tool(TOOL_SHAPE_FLAT, 0.125f, 6, 0.125f, 0.1f)));
  const CamParams before = cam_of(item);
  EXPECT_EQ(apply_feed_to_items(42.5f), 1);
  CamParams expected = before;
  expected.finishing.feed = 42.5f;
  // The same call writes both feeds when both blocks have a tool. Here the byte comparison covers
  // the empty roughing block too, so a feed of 42.5 put there would fail.
  EXPECT_EQ(stored(cam_of(item)), stored(expected));
}
