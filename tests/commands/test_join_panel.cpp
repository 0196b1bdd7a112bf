// JOIN ITEMS: the path follower on its own (a table of drawings), and the panel through the node
// editor's dispatcher with keys and clicks through the event queue; each join is one undo step.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "command_panel_fixture.h"
#include "commands/command_state.h"
#include "commands/connect_commands.h"
#include "commands/join_items.h"
#include "editor/button_bindings.h"
#include "editor/drawing_commands.h"
#include "editor/edit_command.h"
#include "editor/undo_store.h"
#include "geometry/geometry2d.h"
#include "geometry/node_surgery.h"
#include "job/job_file.h"
#include "platform/files.h"
#include "screen/pointer.h"
#include "store/catalogue.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/test_folder.h"
#include "ui/popups.h"
#include "ui/text_window.h"

namespace {

constexpr float GAP = 0.001f;

class JoinPanel : public CommandPanelFixture {
 protected:
  void SetUp() override {
    CommandPanelFixture::SetUp();
    g_preferences.gap_tolerance = GAP;
    g_command_start.join_gap = GAP;
    connect_drawing_commands();
  }
  void TearDown() override {
    g_drawing_commands = DrawingCommandEntries{};
    CommandPanelFixture::TearDown();
  }

  // A half circle from a to b (their midpoint the centre), counter-clockwise.
  static DrawingItem* add_half_circle(PointF a, PointF b) {
    DrawingItem* item = add_polyline({a, b});
    LinkRecord* r = item_nodes(item);
    r[0].centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    r[0].code = point_distance(&a, &b) / 2;
    arc_angles_from_points(&r[0]);
    item_bounding_boxes(item);
    return item;
  }

  static std::vector<PointF> nodes_of(const DrawingItem* item) {
    std::vector<PointF> out;
    for (int32_t i = 0; i <= item_link_count(item); ++i) out.push_back(item_nodes(item)[i].point);
    return out;
  }

  static int32_t id_of_last() { return item_id(g_lists.current.last); }

  // The pointer on the working item's end node, as the dispatcher finds it there.
  static void hover_end(DrawingItem* item) {
    const int32_t n = item_link_count(item);
    const PointF end = item_nodes(item)[n].point;
    rest_at(end);
    HoverState& h = g_hover;
    h.hover_item = item;
    h.link_index = n - 1;
    h.hover_link = item_nodes(item) + n - 1;
    h.pick_kind = PICK_END_NODE;
    h.point_selector = PICK_POINT_NEXT;
  }

  // The captions of the panel's controls as the screen shows them, a line each.
  static std::string panel_text() {
    std::string text;
    const CellMetrics& cells = g_display.presets[FACE_ROLE_MENU];
    for (int id : {int{'m'}}) {
      const ScreenControl* c = find_control(id);
      if (c == nullptr || cells.cell_width <= 0) continue;
      const int count = c->hit_width / cells.cell_width + 2;
      for (int dy = -2; dy <= cells.cell_height / 2; ++dy)
        for (int dx = -cells.cell_width; dx <= cells.cell_width; ++dx)
          text += text_at(c->x + dx, c->y + dy, FACE_ROLE_MENU, count) + "|";
      text += "\n";
    }
    return text;
  }
};

// ---- the path follower ----

struct FollowCase {
  const char* name;
  std::function<void()> draw;  // the working item is drawn last
  int flags;
  int joins;                   // joins made (without the closure bit)
  bool closed;
  int items_after;
  std::vector<PointF> nodes;   // of the last item afterwards
  int arcs;                    // arc links in it
};

TEST_F(JoinPanel, ThePathFollowerJoinsWhatTouchesAlongThePath) {
  const std::vector<FollowCase> cases = {
      {"touching pieces, one running backwards, joined in path order",
       [] {
         with_id(add_polyline({{0, 4}, {4, 4}}));  // met at its end: turned round
         with_id(add_polyline({{4, 0}, {4, 4}}));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       0, 2, false, 1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0},
      {"a gap wider than the touching gap stops the path",
       [] {
         with_id(add_polyline({{4.0f + 2 * GAP, 0}, {8, 0}}));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       JOIN_EITHER_END, 0, false, 2, {{0, 0}, {4, 0}}, 0},
      {"an end within the gap touches",
       [] {
         with_id(add_polyline({{4.0f + GAP / 2, 0}, {8, 0}}));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       0, 1, false, 1, {{0, 0}, {4, 0}, {8, 0}}, 0},
      {"an arc stays an arc, turned round when met at its end",
       [] {
         add_half_circle({10, 10}, {10, 0});
         with_id(g_lists.current.last);
         with_id(add_polyline({{0, 0}, {10, 0}}));
       },
       0, 1, false, 1, {{0, 0}, {10, 0}, {10, 10}}, 1},
      {"a loop back to the start closes the item",
       [] {
         with_id(add_polyline({{4, 0}, {4, 4}}));
         with_id(add_polyline({{0, 0}, {0, 4}}));
         with_id(add_polyline({{4, 4}, {0, 4}}));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       0, 3, true, 1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 0},
      {"both ends: the path goes on from the start",
       [] {
         with_id(add_polyline({{-4, 0}, {0, 0}}));
         with_id(add_polyline({{4, 0}, {8, 0}}));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       JOIN_EITHER_END, 2, false, 1, {{-4, 0}, {0, 0}, {4, 0}, {8, 0}}, 0},
      {"from its end only, the start's piece stays apart",
       [] {
         with_id(add_polyline({{-4, 0}, {0, 0}}));
         with_id(add_polyline({{4, 0}, {8, 0}}));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       0, 1, false, 2, {{0, 0}, {4, 0}, {8, 0}}, 0},
      {"an item on another layer is left alone with the same-layer rule",
       [] {
         with_id(add_polyline({{4, 0}, {8, 0}}, 3));
         with_id(add_polyline({{0, 0}, {4, 0}}));
       },
       JOIN_SAME_LAYER, 0, false, 2, {{0, 0}, {4, 0}}, 0},
  };
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.name);
    free_current_list();
    c.draw();
    const int result = follow_join_path(c.flags, JoinPathHooks{});
    if (c.closed) {
      EXPECT_TRUE(result & JOIN_CLOSED_BIT);
    } else {
      EXPECT_EQ(result, c.joins);
    }
    EXPECT_EQ(count_current_lines(), c.items_after);
    DrawingItem* last = g_lists.current.last;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(item_is_closed(last), c.closed);
    const std::vector<PointF> got = nodes_of(last);
    ASSERT_EQ(got.size(), c.nodes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.nodes[i].x, 1e-3) << i;
      EXPECT_NEAR(got[i].y, c.nodes[i].y, 1e-3) << i;
    }
    int arcs = 0;
    for (int32_t i = 0; i < item_link_count(last); ++i)
      if (code_is_arc(item_nodes(last)[i].code)) ++arcs;
    EXPECT_EQ(arcs, c.arcs);
    if (c.arcs > 0) {
      // The arc keeps its circle and now runs from (10,0) up round to (10,10).
      const LinkRecord& a = item_nodes(last)[1];
      EXPECT_NEAR(a.code, 5.0, 1e-4);
      EXPECT_NEAR(a.centre.x, 10.0, 1e-4);
      EXPECT_NEAR(a.centre.y, 5.0, 1e-4);
    }
  }
}

TEST_F(JoinPanel, AChoiceAmongSeveralTakesTheOneChosenOrNone) {
  // Two pieces leave the working item's end; the chooser takes the second.
  with_id(add_polyline({{4, 0}, {8, 0}}));
  with_id(add_polyline({{4, 0}, {4, 4}}));
  with_id(add_polyline({{0, 0}, {4, 0}}));
  static int asked;
  static int offered;
  asked = 0;
  JoinPathHooks hooks;
  hooks.choose = [](const JoinCandidate*, int count) {
    offered = count;
    return asked++ == 0 ? 1 : -1;
  };
  const int result = follow_join_path(JOIN_PATH_VERIFY, hooks);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(asked, 1) << "nothing is left to ask about at the far end or the start";
  EXPECT_EQ(count_current_lines(), 2);
  const std::vector<PointF> got = nodes_of(g_lists.current.last);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[2].x, 8.0, 1e-4) << "the second candidate (the later item) was taken";
}

// ---- the panel through the dispatcher ----

TEST_F(JoinPanel, BothEndsClosesTheLoopAsOneUndoStep) {
  with_id(add_polyline({{10, 0}, {10, 10}}));
  with_id(add_polyline({{0, 10}, {10, 10}}));
  with_id(add_polyline({{0, 0}, {0, 10}}));
  DrawingItem* w = with_id(add_polyline({{0, 0}, {10, 0}}));
  const int32_t w_id = item_id(w);
  const int depth = g_button_bindings.depth;
  hover_end(w);
  static std::string shown;
  shown.clear();
  typist_pause();
  static bool buttons_there;
  buttons_there = false;
  g_typist.steps.push_back([] {
    shown = panel_text();
    buttons_there = true;
    for (int id : {int{'v'}, int{'f'}, int{'b'}}) {
      const ScreenControl* c = find_control(id);
      buttons_there = buttons_there && c != nullptr && (c->flags & CF_HIDDEN) == 0;
    }
  });
  typist_text("b");
  edit_command('j');
  EXPECT_NE(shown.find("OK to mix layers"), std::string::npos) << shown;
  EXPECT_TRUE(buttons_there) << "the path buttons are in the panel's table";
  EXPECT_EQ(g_button_bindings.depth, depth) << "the panel gives back its bindings";
  ASSERT_EQ(count_current_lines(), 1);
  DrawingItem* joined = g_lists.current.first;
  EXPECT_TRUE(item_is_closed(joined));
  EXPECT_EQ(item_link_count(joined), 4);
  EXPECT_EQ(item_id(joined), w_id);
  EXPECT_NEAR(std::fabs(item_length(joined)), 40.0, 1e-3);
  EXPECT_FLOAT_EQ(g_preferences.gap_tolerance, GAP) << "the program's gap is given back";
  undo_command();
  EXPECT_EQ(count_current_lines(), 4) << "one undo step gives back all four pieces";
  redo_command();
  EXPECT_EQ(count_current_lines(), 1);
}

TEST_F(JoinPanel, TheRightButtonBridgesAGapWithALine) {
  DrawingItem* c = with_id(add_polyline({{20, 0}, {30, 0}}));
  DrawingItem* w = with_id(add_polyline({{0, 0}, {10, 0}}));
  hover_end(w);
  (void)c;
  // The right button on the other item's start node joins with a line; the dispatcher then
  // opens the panel again at the new end, and Esc ends it.
  int x = 0;
  int y = 0;
  pixel_of({20, 0}, &x, &y);
  typist_move(x, y);
  typist_pause();
  typist_click(x, y, WINDOW_BUTTON_RIGHT);
  typist_pause();
  typist_key(VK_ESCAPE);
  edit_command('j');
  ASSERT_EQ(count_current_lines(), 1);
  DrawingItem* joined = g_lists.current.first;
  ASSERT_EQ(item_link_count(joined), 3);
  EXPECT_EQ(item_nodes(joined)[1].code, LINK_FLEXIBLE_LINE);
  EXPECT_FLOAT_EQ(item_nodes(joined)[2].point.x, 20.0f);
  EXPECT_FLOAT_EQ(item_nodes(joined)[3].point.x, 30.0f);
  EXPECT_FALSE(item_is_closed(joined));
  undo_command();
  EXPECT_EQ(count_current_lines(), 2);
}

TEST_F(JoinPanel, EscLeavesEverythingAsItWas) {
  with_id(add_polyline({{10, 0}, {20, 0}}));
  DrawingItem* w = with_id(add_polyline({{0, 0}, {10, 0}}));
  const UndoStore before = g_undo;
  hover_end(w);
  typist_key(VK_ESCAPE);
  edit_command('j');
  EXPECT_EQ(count_current_lines(), 2);
  EXPECT_EQ(g_undo.step_count, before.step_count) << "no undo step for nothing done";
  EXPECT_FLOAT_EQ(g_preferences.gap_tolerance, GAP);
}

TEST_F(JoinPanel, AGapTypedInThePanelStaysWithTheJoinCommands) {
  // Ends 0.05 apart: joined only once the panel's gap is widened; the program's gap stays.
  with_id(add_polyline({{10.05f, 0}, {20, 0}}));
  DrawingItem* w = with_id(add_polyline({{0, 0}, {10, 0}}));
  hover_end(w);
  typist_text("g");
  typist_pause();
  typist_text("0.1");
  typist_key(VK_RETURN);
  typist_pause();
  typist_text("B");
  typist_pause();
  typist_key(VK_ESCAPE);
  edit_command('j');
  EXPECT_EQ(count_current_lines(), 1);
  EXPECT_FLOAT_EQ(g_preferences.gap_tolerance, GAP);
  EXPECT_FLOAT_EQ(g_command_start.join_gap, 0.1f);
}

// The gap and layer fields are typed in place, in their cells, with no box over the drawing;
// the range typed is the shared layer range, which the path follower then keeps to.
TEST_F(JoinPanel, TheGapAndLayerFieldsAreTypedInPlace) {
  with_id(add_polyline({{10.05f, 0}, {20, 0}}, 7));  // 0.05 beyond the end, on layer 7
  with_id(add_polyline({{20, 0}, {30, 0}}, 9));       // touching that one, on layer 9
  DrawingItem* w = with_id(add_polyline({{0, 0}, {10, 0}}));
  g_layer_range = LayerRange{};
  // The drawing starts below the panel's rows, as on the Drawing page, so that the fields of
  // its fourth row are the panel's and not the drawing's.
  g_view.area_top = static_cast<int16_t>(5 * g_display.presets[FACE_ROLE_MENU].cell_height);
  hover_end(w);
  static std::string gap_cells, first_cells, last_cells;  // as the panel shows them
  static const TextWindow* typed_in;
  static bool box_seen;
  gap_cells.clear();
  first_cells.clear();
  last_cells.clear();
  typed_in = g_windows.active;
  box_seen = false;
  const auto note_window = [] {
    g_typist.steps.push_back([] { box_seen = box_seen || g_windows.active != typed_in; });
  };
  // What a field shows: its control's caption (the sunken box's edges cross the field's cells,
  // so they are not read back from pixels).
  const auto shown = [](int id) {
    const ScreenControl* c = find_control(id);
    return c == nullptr ? std::string("(no control)") : std::string(c->caption);
  };
  typist_pause();
  click_control_at(2, 40, 1, 8);  // the gap
  typist_pause();
  note_window();
  typist_text("0.1");
  typist_key(VK_RETURN);
  typist_pause();
  click_control_at(3, 22, 1, 3);  // the first layer
  typist_pause();
  note_window();
  typist_text("7");
  typist_key(VK_RETURN);
  typist_pause();
  click_control_at(3, 32, 1, 3);  // the last layer
  typist_pause();
  note_window();
  typist_text("8");
  typist_key(VK_RETURN);
  typist_pause();
  g_typist.steps.push_back([shown] {
    gap_cells = shown(28);
    first_cells = shown(3);
    last_cells = shown(4);
  });
  typist_text("b");
  typist_pause();
  typist_key(VK_ESCAPE);
  edit_command('j');
  EXPECT_EQ(gap_cells.rfind("0.1", 0), 0u) << gap_cells;
  EXPECT_EQ(first_cells, "  7");
  EXPECT_EQ(last_cells, "  8");
  EXPECT_FALSE(box_seen) << "no message box over the drawing while a field is typed";
  EXPECT_EQ(g_layer_range.first, 7);
  EXPECT_EQ(g_layer_range.last, 8);
  EXPECT_FLOAT_EQ(g_command_start.join_gap, 0.1f);
  EXPECT_FLOAT_EQ(g_preferences.gap_tolerance, GAP);
  // Joined across the widened gap with the layer-7 piece; the layer-9 piece is out of range.
  EXPECT_EQ(count_current_lines(), 2);
  EXPECT_NEAR(item_nodes(g_lists.current.last)[item_link_count(g_lists.current.last)].point.x,
              20.0, 1e-4);
}

// Over a node it may join, the panel's pointer shows the join picture; the picture is the
// program's own again once the panel ends.
TEST_F(JoinPanel, ThePointerOverANodeShowsTheJoinPicture) {
  with_id(add_polyline({{14, 4}, {20, 0}}));
  DrawingItem* w = with_id(add_polyline({{0, 0}, {10, 0}}));
  hover_end(w);
  static int16_t over_node;
  over_node = -1;
  typist_pause();
  move_on({20, 0});
  typist_pause();
  g_typist.steps.push_back([] { over_node = g_pointer.requested_shape; });
  typist_key(VK_ESCAPE);
  edit_command('j');
  EXPECT_EQ(over_node, 81);
  EXPECT_EQ(g_hover.command_shape, 0);
}

// Make node tangent through the node editor: the line's end node, a click on the circle, "a"
// (a line's other end floats); one undo step.
TEST_F(JoinPanel, MakeNodeTangentPutsALineEndOnItsTangentPointAsOneUndoStep) {
  with_id(add_circle({20, 0}, 5));
  DrawingItem* line = with_id(add_polyline({{0, 0}, {10, 5}}));
  hover_end(line);
  click_on({20, 5});
  typist_pause();
  typist_text("a");
  node_edit_session(876);
  DrawingItem* edited = g_lists.current.last;
  ASSERT_EQ(item_link_count(edited), 1);
  const PointF e = item_nodes(edited)[1].point;
  EXPECT_NEAR(std::hypot(e.x - 20.0, e.y), 5.0, 1e-3);
  EXPECT_NEAR(double(e.x) * (e.x - 20.0) + double(e.y) * e.y, 0.0, 1e-2) << "square to the radius";
  EXPECT_GT(e.y, 0.0f);
  undo_command();
  const PointF back = item_nodes(g_lists.current.last)[1].point;
  EXPECT_FLOAT_EQ(back.x, 10.0f);
  EXPECT_FLOAT_EQ(back.y, 5.0f);
}

// "Perpendicular": the end touches the circle while the line stands square to the master line,
// picked as a second item; one undo step. A refused answer leaves the item's bytes and no step.
TEST_F(JoinPanel, MakeNodeTangentWithTheOtherEndPerpendicularIsOneUndoStep) {
  with_id(add_polyline({{0, -8}, {30, -8}}));  // the master line
  with_id(add_circle({20, 0}, 5));
  DrawingItem* line = with_id(add_polyline({{0, 0}, {10, 5}}));
  hover_end(line);
  click_on({24, 3});
  typist_pause();
  typist_text("p");
  typist_pause();
  click_on({5, -8});
  const UndoStore before = g_undo;
  const uint16_t pick_mode = g_hover.pick_mode;
  node_edit_session(876);
  EXPECT_EQ(g_undo.step_count, before.step_count + 1);
  DrawingItem* edited = g_lists.current.last;
  ASSERT_EQ(item_link_count(edited), 1);
  const PointF o = item_nodes(edited)[0].point;
  const PointF e = item_nodes(edited)[1].point;
  EXPECT_NEAR(e.x, 25.0, 1e-3) << "on the circle where an upright line touches it";
  EXPECT_NEAR(e.y, 0.0, 1e-3);
  EXPECT_NEAR(o.x, e.x, 1e-3) << "square to the master line";
  EXPECT_NEAR(std::hypot(e.x - o.x, e.y - o.y), std::hypot(10.0, 5.0), 1e-3);
  EXPECT_EQ(g_hover.pick_mode, pick_mode) << "the pick filter is given back";
  undo_command();
  EXPECT_FLOAT_EQ(item_nodes(g_lists.current.last)[1].point.x, 10.0f);
  EXPECT_FLOAT_EQ(item_nodes(g_lists.current.last)[0].point.y, 0.0f);
}

TEST_F(JoinPanel, MakeNodeTangentThatCannotBeDoneChangesNothing) {
  // Parallel to a level master, the line cannot also lie along an upright target line.
  with_id(add_polyline({{0, -8}, {30, -8}}));
  with_id(add_polyline({{30, -10}, {30, 10}}));
  DrawingItem* line = with_id(add_polyline({{0, 0}, {10, 5}}));
  // The records as stored, but for the mark the drawing leaves on drawn links.
  const auto records_of = [](DrawingItem* item) {
    std::vector<LinkRecord> r(item_nodes(item), item_nodes(item) + item_link_count(item) + 1);
    for (LinkRecord& each : r) each.link_flags &= static_cast<uint8_t>(~LINK_DRAWN);
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(r.data()),
                                reinterpret_cast<const uint8_t*>(r.data() + r.size()));
  };
  const std::vector<uint8_t> bytes = records_of(line);
  hover_end(line);
  click_on({30, 3});
  typist_pause();
  typist_text("l");
  typist_pause();
  click_on({5, -8});
  const UndoStore before = g_undo;
  node_edit_session(876);
  EXPECT_EQ(g_undo.step_count, before.step_count) << "no undo step for nothing done";
  EXPECT_EQ(records_of(g_lists.current.last), bytes);
}

// ---- Keys typed while the batch join runs -------------------------------------------------------

// Pairs of touching lines, one pair a row: the batch join makes one join a pair, and looks at the
// queue after each.
constexpr int BATCH_PAIRS = 40;

class BatchJoinKeys : public JoinPanel {
 protected:
  static void draw_batch_pairs();
  static uint64_t run_batch_join_with_keys(const std::string& keys,
                                           const std::vector<uint64_t>& gaps, int* joins,
                                           std::string* job);
};

void BatchJoinKeys::draw_batch_pairs() {
  free_current_list();
  undo_clear();
  discard_originals();
  g_job_settings.item_id_counter = 0;
  for (int k = 0; k < BATCH_PAIRS; ++k) {
    const float y = 2.0f * static_cast<float>(k);
    set_item_id(add_polyline({{0, y}, {5, y}}), ++g_job_settings.item_id_counter);
    set_item_id(add_polyline({{10, y}, {5, y}}), ++g_job_settings.item_id_counter);
  }
}

// The hand's keys during the join: each typed at its reading of the clock, counted from the one
// before it (the first from the form's OK).
struct BatchKeys {
  std::string keys;                 // characters; KEY_ESC as the key Esc
  std::vector<uint64_t> gaps;       // readings of the clock before each
  size_t typed = 0;
};
BatchKeys g_batch_keys;

// In a BatchKeys string: a left click at the next of batch_click_place's places.
constexpr char BATCH_CLICK = '\x01';
// In a BatchKeys string: a left click in the middle of the join's progress box.
constexpr char BATCH_BOX_CLICK = '\x02';

// Where the progress box stands while the join runs (its middle, client pixels), and whether it
// stood on the screen as the hand's last click on it was made.
struct ProgressBoxClicks {
  int x = -1;
  int y = -1;
  bool shown_at_click = false;
};
ProgressBoxClicks g_box_clicks;

// The progress box's middle, read while it stands.
void note_progress_box() {
  const TextWindow* box = g_popups.window;
  if (box == nullptr) return;
  g_box_clicks.x = (box->pixel_left + box->pixel_right) / 2;
  g_box_clicks.y = (box->pixel_top + box->pixel_bottom) / 2;
}

// The k-th click's place on the window: apart from one another and from the progress box.
std::pair<int, int> batch_click_place(int k) { return {40 + 17 * k, 60 + 9 * k}; }

void type_next_batch_key() {
  BatchKeys& b = g_batch_keys;
  if (b.typed >= b.keys.size()) return;
  const char c = b.keys[b.typed++];
  if (c == KEY_ESC) {
    headless_inject_keystroke(VK_ESCAPE, 0);
  } else if (c == BATCH_BOX_CLICK) {
    g_box_clicks.shown_at_click = g_popups.window != nullptr;
    const int x = g_box_clicks.x;
    const int y = g_box_clicks.y;
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
  } else if (c == BATCH_CLICK) {
    const auto [x, y] =
        batch_click_place(static_cast<int>(std::count(b.keys.begin(), b.keys.begin() +
                                                          static_cast<long>(b.typed) - 1,
                                                      BATCH_CLICK)));
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
  } else {
    headless_inject_text(std::string(1, c));
  }
  if (b.typed < b.keys.size()) headless_call_at_clock_read(b.gaps[b.typed], type_next_batch_key);
}

// The batch join run from its form, its OK typed and then the keys at their readings. The
// readings of the clock from the OK to the join's end, and the job as it would be saved.
uint64_t BatchJoinKeys::run_batch_join_with_keys(const std::string& keys,
                                                 const std::vector<uint64_t>& gaps, int* joins,
                                                 std::string* job) {
  draw_batch_pairs();
  g_batch_keys = BatchKeys{keys, gaps};
  static uint64_t s_reads_at_ok;
  start_typist();
  g_typist.steps.push_back(typist_step_when([] { return g_windows.active != nullptr; }, [] {
    s_reads_at_ok = headless_clock_reads();
    headless_inject_text("O");
    if (!g_batch_keys.keys.empty())
      headless_call_at_clock_read(g_batch_keys.gaps[0], type_next_batch_key);
  }));
  *joins = batch_join_command();
  const uint64_t reads = headless_clock_reads() - s_reads_at_ok;
  headless_call_at_clock_read(0, nullptr);
  // The keys whose moment had not come when a join stopped early are typed after it.
  while (g_batch_keys.typed < g_batch_keys.keys.size()) {
    type_next_batch_key();
    headless_call_at_clock_read(0, nullptr);
  }
  pump_set_idle_handler(nullptr);
  const std::filesystem::path folder = make_test_folder("brenvik_batch_join_keys");
  const std::string path = (folder / "joined.job").string();
  EXPECT_EQ(write_job_to_path(path), 0);
  *job = read_file_bytes(path);
  std::filesystem::remove_all(folder);
  return reads;
}

// The typed keys still pending, in their order (motion, ticks and modifiers read away), and the
// left clicks among them: "[x,y" a press where the hand made it, "]" a release.
std::string pending_typed_keys() {
  std::string out;
  // An empty ring pumps the window's events in and reads 0: it is empty once both are.
  while (pending_input_count() > 0 || headless_pending_events() > 0) {
    const EventCode code = poll_input_code(0);
    if (code >= 1 && code <= 127) out.push_back(static_cast<char>(code));
    const HandEvent& hand = g_events.taken_hand;
    if (code == EVENT_LEFT_DOWN)
      out += "[" + std::to_string(hand.x) + "," + std::to_string(hand.y);
    if (code == EVENT_LEFT_UP) out += "]";
  }
  return out;
}

// The keys and clicks of a BatchKeys string as pending_typed_keys reads them.
std::string batch_input_words(const std::string& keys) {
  std::string out;
  int clicks = 0;
  for (const char c : keys) {
    if (c == BATCH_BOX_CLICK) {
      out += "[" + std::to_string(g_box_clicks.x) + "," + std::to_string(g_box_clicks.y) + "]";
      continue;
    }
    if (c != BATCH_CLICK) {
      out.push_back(c);
      continue;
    }
    const auto [x, y] = batch_click_place(clicks++);
    out += "[" + std::to_string(x) + "," + std::to_string(y) + "]";
  }
  return out;
}

// Keys typed while the batch join runs are for what comes after it: they stay pending in their
// order, and the join saves the same job as with the keys typed after it. Esc typed among them
// still stops the join, and the keys typed before and after it wait all the same. The keys come
// at seeded readings of the clock, in the join's own work, as a hand types while it works.
TEST_F(BatchJoinKeys, KeysTypedDuringTheJoinWaitForItAndEscStillStopsIt) {
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  int whole_joins = 0;
  std::string whole_job;
  const uint64_t reads = run_batch_join_with_keys("", {}, &whole_joins, &whole_job);
  ASSERT_EQ(whole_joins, BATCH_PAIRS);
  EXPECT_TRUE(pending_typed_keys().empty());
  ASSERT_GT(reads, 8u);
  struct Case {
    uint32_t seed;
    std::string keys;
  };
  const std::string esc(1, static_cast<char>(KEY_ESC));
  // A click made during the join is for the screen the join leaves, as a key typed then is: it
  // waits, where the hand made it, among the keys in its order. Only Esc stops the join.
  const std::string click(1, BATCH_CLICK);
  const Case cases[] = {{1, "abcd"},
                        {2, "abcd"},
                        {3, "wxyz"},
                        {4, "ab" + esc + "cd"},
                        {5, "a" + esc + "b"},
                        {6, click + "ab" + click},
                        {7, "a" + click + click + "b"},
                        {8, click + esc + "c" + click},
                        {9, click + click + click}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    // The keys fall within the first half of the reference run's readings: inside the join, not
    // in the wait that shows its last figures.
    std::mt19937 moments(c.seed);
    std::vector<uint64_t> gaps;
    uint64_t at = 0;
    for (size_t k = 0; k < c.keys.size(); ++k) {
      const uint64_t left = reads / 2 - at;
      const uint64_t gap = 1 + moments() % std::max<uint64_t>(1, left / (c.keys.size() - k));
      gaps.push_back(gap);
      at += gap;
    }
    int joins = 0;
    std::string job;
    run_batch_join_with_keys(c.keys, gaps, &joins, &job);
    const bool stopped = c.keys.find(esc) != std::string::npos;
    std::string after = c.keys;
    if (stopped) after.erase(after.find(esc), 1);
    EXPECT_EQ(pending_typed_keys(), batch_input_words(after))
        << "the keys and clicks made during the join";
    if (stopped) {
      EXPECT_LT(joins, BATCH_PAIRS) << "Esc stops the join";
    } else {
      EXPECT_EQ(joins, BATCH_PAIRS);
      EXPECT_TRUE(job == whole_job) << "the job saved after the join differs";
    }
  }
  close_catalogue();
  set_program_folder_for_tests("");
}

// A click made on the progress box while it stands is the box's, whenever the program reads it:
// in the wait that shows the last figures, or after it, when a key typed before the click ended
// that wait, or when the wait ran out at the reading the click came at. Read after the box
// closed, it would act on what the box stood over, which the hand never clicked. A click at the
// same place before the box opened or after it closed is the screen's. The click comes at each
// reading of the clock from the form's OK to past the join's end (a full sweep; a suite run takes
// every fifth and the readings around the box's closing), alone and behind a key.
TEST_F(BatchJoinKeys, AClickOnTheProgressBoxWhileItStandsIsTheBoxsWheneverItIsRead) {
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  int whole_joins = 0;
  std::string whole_job;
  const uint64_t reads = run_batch_join_with_keys("", {}, &whole_joins, &whole_job);
  ASSERT_EQ(whole_joins, BATCH_PAIRS);
  // The box's place, read halfway through the join.
  headless_call_at_clock_read(reads / 2, note_progress_box);
  int joins = 0;
  std::string job;
  run_batch_join_with_keys("", {}, &joins, &job);
  pending_typed_keys();
  ASSERT_GE(g_box_clicks.x, 0) << "no progress box stood halfway through the join";
  const std::string box_click(1, BATCH_BOX_CLICK);
  int shown = 0;
  int gone = 0;
  for (uint64_t at = 1; at <= reads + 4; ++at) {
    const bool around_close = at + 12 >= reads;
    if (!full_sweeps() && at % 5 != 0 && !around_close) continue;
    for (const std::string& keys : {box_click, "a" + box_click}) {
      SCOPED_TRACE("reading " + std::to_string(at) + (keys.size() > 1 ? " behind a key" : ""));
      // A key comes a reading before the click.
      std::vector<uint64_t> gaps = {at, 1};
      if (keys.size() > 1) gaps = {at > 1 ? at - 1 : 1, 1};
      run_batch_join_with_keys(keys, gaps, &joins, &job);
      EXPECT_EQ(joins, BATCH_PAIRS);
      EXPECT_TRUE(job == whole_job) << "the job saved after the join differs";
      std::string expected = keys.size() > 1 ? "a" : "";
      if (!g_box_clicks.shown_at_click) expected = batch_input_words(keys);
      EXPECT_EQ(pending_typed_keys(), expected)
          << (g_box_clicks.shown_at_click ? "a click on the box as it stood was left to the screen"
                                          : "a click with no box there was taken");
      (g_box_clicks.shown_at_click ? shown : gone)++;
    }
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(gone, 0) << "no click came after the box closed";
  close_catalogue();
  set_program_folder_for_tests("");
}

}  // namespace
