// The Drawing page's command loop, fed codes through the event queue, with the drawing commands
// replaced by recorders; and the option codes the catalogue's page menus carry.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/button_bindings.h"
#include "editor/canvas_cursor.h"
#include "editor/drawing_commands.h"
#include "editor/drawing_page_state.h"
#include "editor/edit_session.h"
#include "editor/editor_page.h"
#include "editor/hover_state.h"
#include "editor/page_menus.h"
#include "editor/page_strip.h"
#include "editor/point_picking.h"
#include "editor/selection_mode.h"
#include "editor/undo_store.h"
#include "editor/view_state.h"
#include "drawing_page_fixture.h"
#include "drawing_window.h"
#include "editor_fixture.h"
#include "geometry/layers.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/timer.h"
#include "store/catalogue.h"
#include "store/store_host.h"
#include "tests/support/idle_typist.h"
#include "text/text_host.h"
#include "ui/layer_list.h"
#include "ui/message_box.h"
#include "ui/page_entries.h"
#include "ui/text_window.h"

namespace {

std::vector<std::string> g_calls;

int record_fillet() { g_calls.push_back("fillet"); return 0; }
int record_trim() { g_calls.push_back("trim"); return 0; }
int record_offset() { g_calls.push_back("offset"); return 0; }
int record_join() { g_calls.push_back("join"); return 0; }
int record_fuse() { g_calls.push_back("fuse"); return 0; }
int record_check() { g_calls.push_back("check"); return 0; }
int record_save(uint32_t mode) {
  g_calls.push_back("save " + std::to_string(mode));
  return 0;
}
int record_file(int option) {
  g_calls.push_back("file " + std::to_string(option));
  return 0;
}
int record_session(int op) {
  g_calls.push_back("session " + std::to_string(op));
  return -1;
}
void record_create(int code) { g_calls.push_back("create " + std::to_string(code)); }

// The user closes the window once the page waits for input: every command empties the queue
// behind it, tab click included, but a quit survives as the queue's flag.
void close_when_idle() {
  set_tick_hook(nullptr);
  post_quit_request();
}
int leave_on_quit() { return KEY_ESC; }

class PageLoopTest : public DrawingPageFixture {
 protected:
  void SetUp() override {
    DrawingPageFixture::SetUp();
    g_calls.clear();
    DrawingCommandEntries& c = g_drawing_commands;
    c.fillet_command = record_fillet;
    c.trim_extend_command = record_trim;
    c.offset_command = record_offset;
    c.batch_join_command = record_join;
    c.fuse_loops = record_fuse;
    c.check_tool_diameters = record_check;
    c.node_edit_session = record_session;
    c.create_item_by_mouse = record_create;
    g_page_entries.save_job = record_save;
    g_page_entries.file_menu_command = record_file;
    add_polyline({{0, 0}, {10, 0}});
    drawing_ = open_drawing_window();
  }

  // Runs the page on the codes, then a tab click, or a close of the window when the page waits
  // for more (at the first timer tick, unless the test closes it itself: a drag that lasts
  // ticks); the calls the recorders saw.
  std::vector<std::string> run_page(const std::vector<EventCode>& codes, bool close_on_tick = true) {
    g_calls.clear();
    for (EventCode code : codes) push_input_code(code);
    push_input_code(699);
    g_page_entries.request_quit = leave_on_quit;
    set_tick_hook(close_on_tick ? close_when_idle : nullptr);
    // The pointer over an empty corner of the drawing area, away from every item.
    headless_inject_mouse_move(40, g_view.area_top + 40);
    pump_start_timer();
    editor_page_entry();
    pump_stop_timer();
    set_tick_hook(nullptr);
    g_events.quit_requested = false;
    g_preferences.current_page = PAGE_DRAWING;
    flush_input();
    return g_calls;
  }

  // A list that opens from the page marks its current row with the blinking field caret, whose
  // blink takes the tick hook that closes the window: the typist closes it instead, once its
  // keys are used up and the program waits for more.
  static void close_after_the_keys() {
    g_typist.steps.push_back([] { post_quit_request(); });
  }

};

// Keys and what they start: capitals act as small letters; codes the page names nothing for are
// ignored; a code after a command is dropped.
TEST_F(PageLoopTest, KeysReachTheirCommands) {
  const struct {
    std::vector<EventCode> codes;
    std::vector<std::string> calls;
  } cases[] = {
      {{'f'}, {"fillet"}},
      {{'F'}, {"fillet"}},
      {{'x', 'o'}, {"trim", "offset"}},
      {{'j'}, {"join"}},          // nothing hovered: the batch join
      {{287}, {"check"}},         // Alt+S
      {{595}, {"save 524288"}},   // Ctrl+S saves through the save box
      {{318}, {"file 11"}},       // F4
      {{353}, {"file 32"}},       // Ctrl+F4: a new job
      {{200, 300, 450, 500}, {}},  // named nowhere: ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codes.front());
    EXPECT_EQ(run_page(c.codes), c.calls);
  }
}

// A code for the dispatcher starts creation with the tool over nothing; the code queued behind
// it is dropped with the rest of the queue, as every command leaves it.
TEST_F(PageLoopTest, TheQueueIsEmptiedAfterACommand) {
  EXPECT_EQ(run_page({755, 'f'}), std::vector<std::string>{"create 755"});
}

// Leaving the page drops items whose type byte is 0; entering it drops empty texts.
TEST_F(PageLoopTest, EnteringAndLeavingTidyTheDrawingList) {
  DrawingItem* text = add_item(ITEM_TEXT, 1);
  set_line_text("", text);
  run_page({});
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    EXPECT_NE(item_type(item), ITEM_TEXT);
  EXPECT_FALSE(edit_session_open());
}

// Options 129 and 130 scale the drawing to a typed height or length; extents without that height
// or width change nothing and say why instead of dividing by nothing.
TEST_F(PageLoopTest, ScalingToASizeWithoutExtentSaysWhy) {
  const struct {
    int option;
    PointF extent_max;   // from (0, 0)
    float factor;        // 0: nothing scaled
    const char* reason;  // the text box that says why, or ""
  } cases[] = {
      {129, {10, 0}, 0.0f, "The items have no height, so they cannot be scaled to one."},
      {130, {0, 10}, 0.0f, "The items have no width, so they cannot be scaled to a length."},
      {129, {10, 20}, 0.25f, ""},
      {130, {20, 10}, 0.25f, ""},
  };
  static float g_factor;
  g_drawing_commands.scale_all_items = [](float factor, PointF) {
    g_factor = factor;
    return 0;
  };
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    g_factor = 0.0f;
    g_message_box.last_text.clear();
    g_view.item_extent_min = {0, 0};
    g_view.item_extent_max = c.extent_max;
    start_typist();
    typist_text("5");
    typist_key(VK_RETURN);
    typist_key(VK_ESCAPE);  // the box that says why, when there is one
    run_main_option(c.option);
    pump_set_idle_handler(nullptr);
    EXPECT_FLOAT_EQ(g_factor, c.factor);
    if (c.reason[0] != '\0') {
      EXPECT_EQ(g_message_box.last_text, c.reason);
    }
    flush_input();
  }
  reset_catalogue();
  set_program_folder_for_tests("");
}

// A click on a control of the page strip, as the pointer reports it.
void click_control(uint8_t id) {
  ScreenControl* c = page_strip_control(id);
  ASSERT_NE(c, nullptr);
  layout_control(c);
  g_canvas_cursor.click_x = c->x + 2;
  g_canvas_cursor.click_y = c->y + 2;
  push_input_code(CANVAS_CONTROL_CLICKED);
}

// The "L:" control opens the layer list; the layer chosen there takes the new items and the
// control shows it. A layer that is switched off cannot: the first layer that is on does, and
// the page says so.
TEST_F(PageLoopTest, TheLayerControlChoosesTheLayerOfNewItems) {
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  layer_line(2)->state &= static_cast<uint8_t>(~LAYER_STATE_ON);
  g_store_host.show_text_box = show_text_box;
  constexpr int ANY_ON = -1;  // the first layer that is on
  const struct {
    std::vector<int> keys;
    int layer;
    const char* box;  // the start of the box shown, or ""
  } cases[] = {
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 3, ""},
      {{VK_UP, VK_RETURN}, ANY_ON, "That layer is switched off"},  // layer 2
      {{VK_ESCAPE}, ANY_ON, ""},
  };
  g_drawing_page.current_layer = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    g_message_box.last_text.clear();
    start_typist();
    for (int key : c.keys) typist_key(key);
    typist_key(VK_ESCAPE);  // the box, when there is one
    close_after_the_keys();
    click_control(STRIP_LAYER);
    run_page({});
    pump_set_idle_handler(nullptr);
    const int layer = g_drawing_page.current_layer;
    if (c.layer == ANY_ON) {
      EXPECT_NE(layer, 2);
      EXPECT_EQ(layer, first_visible_layer());
    } else {
      EXPECT_EQ(layer, c.layer);
    }
    char caption[16];
    std::snprintf(caption, sizeof caption, "L: %3d ", layer);
    EXPECT_STREQ(page_strip_control(STRIP_LAYER)->caption, caption);
    EXPECT_EQ(g_message_box.last_text.rfind(c.box, 0), 0u) << g_message_box.last_text;
    EXPECT_EQ(g_button_bindings.depth, 0);
  }
  free_layer_list_window();
  g_store_host = StoreHost{};
  reset_catalogue();
  set_program_folder_for_tests("");
}

// The "Symbol" control asks the font picker for a glyph; when the picker is left without one
// nothing is placed and nothing is undoable.
TEST_F(PageLoopTest, ASymbolNotPickedPlacesNothing) {
  reset_text_host();
  const int items = count_current_lines();
  start_typist();
  close_after_the_keys();
  click_control(STRIP_SYMBOL);
  run_page({});
  pump_set_idle_handler(nullptr);
  EXPECT_EQ(count_current_lines(), items);
  EXPECT_EQ(g_undo.step_count, 0);
}

// The "G" control runs the grid and snap options dialog; without it, the page says the command
// is not there yet.
TEST_F(PageLoopTest, TheGridControlRunsTheGridDialog) {
  g_drawing_commands.grid_options_dialog = [] {
    g_calls.push_back("grid dialog");
    return 1;
  };
  click_control(STRIP_GRID);
  EXPECT_EQ(run_page({}), std::vector<std::string>{"grid dialog"});
  g_drawing_commands.grid_options_dialog = nullptr;
  start_typist();
  typist_key(VK_ESCAPE);
  g_message_box.last_text.clear();
  click_control(STRIP_GRID);
  run_page({});
  pump_set_idle_handler(nullptr);
  EXPECT_EQ(g_message_box.last_text, MISSING_COMMAND_TEXT);
}

// Every option code on the page's catalogue menus (and their submenus) is one the page acts on.
TEST(PageMenuCodes, EveryCatalogueOptionIsOneThePageHandles) {
  std::ifstream file(std::string(BRENVIK_TEST_DATA_DIR) + "/../../data/messages.txt");
  ASSERT_TRUE(file) << "data/messages.txt";
  std::map<int, std::vector<std::pair<int, int>>> menus;  // message -> (option, submenu)
  std::string line;
  int current = 0;
  bool title = false;
  while (std::getline(file, line)) {
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '~') {
      current = std::atoi(line.c_str() + 1);
      title = true;
      continue;
    }
    if (title) {
      title = false;
      continue;
    }
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first[0] == '!' || first[0] == '>' || first[0] < '0' ||
        first[0] > '9')
      continue;
    int sub = 0;
    std::string second;
    if (fields >> second && !second.empty() && second[0] >= '0' && second[0] <= '9')
      sub = std::atoi(second.c_str());
    menus[current].push_back({std::atoi(first.c_str()), sub});
  }
  std::set<int> main;
  for (int o : {5, 7, 8, 10, 11, 14, 16, 17, 18, 20, 21, 22, 32, 41, 43, 44, 49, 60, 61, 65, 68,
                102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                118, 119, 120, 121, 126, 127, 128, 129, 130, 131, 132, 133, 151, 160, 161, 162,
                164, 165, 166, 167, 168, 169, 170, 171, 172, 174, 175, 176, 177, 178, 179, 180,
                181, 186, 187, 188, 190, 191, 192, 193, 194, 195, 200, 431, 441, 442, 447, 448,
                449, 450, 452, 463, 464, 493, 494, 495, 496})
    main.insert(o);
  for (int o = 140; o <= 150; ++o) main.insert(o);
  for (int o = 423; o <= 430; ++o) main.insert(o);
  for (int o = 453; o <= 459; ++o) main.insert(o);
  std::set<int> image;
  for (int o = 471; o <= 497; ++o) image.insert(o);
  const std::set<int> marks{1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 20, 21, 22,
                            23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 36, 37, 38, 445};
  // The node editor's Change menu carries the node menu's choices that do something.
  std::set<int> change;
  for (int o = 1; o <= 45; ++o)
    if (o != 10 && o != 13 && o != 29 && o != 30) change.insert(o);
  const struct {
    int menu;
    const std::set<int>* handled;
  } cases[] = {{30, &main},  {23, &main},    {34, &main},  {24, &main},
               {47, &image}, {930, &marks}, {920, &change}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    ASSERT_TRUE(menus.count(c.menu));
    std::vector<int> open{c.menu};
    std::set<int> seen;
    while (!open.empty()) {
      const int m = open.back();
      open.pop_back();
      if (!seen.insert(m).second) continue;
      for (const auto& [option, sub] : menus[m]) {
        if (sub != 0) {  // the line only opens its submenu
          open.push_back(sub);
          continue;
        }
        EXPECT_TRUE(c.handled->count(option)) << "menu " << m << " option " << option;
      }
    }
  }
}

}  // namespace

namespace {

// The page's tests of point picking: the view's centre, and the world points of the line the
// fixture draws from (0, 0) to (10, 0).
PointF view_centre() {
  const ViewState& v = g_view;
  return {(v.view_left + v.view_right) * 0.5f, (v.view_top + v.view_bottom) * 0.5f};
}

std::vector<PointF> first_item_points() {
  std::vector<PointF> points;
  const DrawingItem* item = g_lists.current.first;
  if (item == nullptr || item->extra.empty()) return points;
  for (int32_t i = 0; i <= item_link_count(item); ++i) points.push_back(item_nodes(item)[i].point);
  return points;
}

// The page's own tests of picking a point, going to one and pasting.
class PageLoopPicking : public PageLoopTest {
 protected:
  // True when a row of the normal face shows the text.
  static bool screen_shows(const std::string& wanted) {
    const CellMetrics& c = g_display.presets[FACE_ROLE_NORMAL];
    for (int row = 0; row <= c.last_row; ++row)
      if (text_at(0, row * c.cell_height, FACE_ROLE_NORMAL, c.last_column + 1).find(wanted) !=
          std::string::npos)
        return true;
    return false;
  }
};

// How the user gives the point a pick asks for: typed, clicked, the Midpoint snap of two typed
// points (by its key, or from the menu that S, the middle or the right button opens, where
// Midpoint is the second line), or Esc.
enum class Answer { TYPED, CLICK, SNAP_KEY, SNAP_MENU, SNAP_BUTTON, SNAP_RIGHT_BUTTON, ESC };

void answer_pick(Answer a) {
  int x = 0;
  int y = 0;
  world_to_screen({3, 4}, &x, &y);
  y += g_view.area_top;
  switch (a) {
    case Answer::CLICK:
      typist_move(x, y);
      typist_click(x, y);
      return;
    case Answer::SNAP_BUTTON:
    case Answer::SNAP_RIGHT_BUTTON:
      typist_click(x, y, a == Answer::SNAP_BUTTON ? WINDOW_BUTTON_MIDDLE : WINDOW_BUTTON_RIGHT);
      typist_key(VK_DOWN);
      typist_key(VK_RETURN);
      break;
    case Answer::TYPED:
      typist_text("3,4");
      typist_key(VK_RETURN);
      return;
    case Answer::SNAP_KEY:
      typist_text("m");
      break;
    case Answer::SNAP_MENU:
      typist_text("s");
      typist_key(VK_DOWN);
      typist_key(VK_RETURN);
      break;
    case Answer::ESC: typist_key(VK_ESCAPE); return;
  }
  // The midpoint of (2, 5) and (4, 3) is (3, 4).
  typist_text("2,5");
  typist_key(VK_RETURN);
  typist_text("4,3");
  typist_key(VK_RETURN);
}

// Options 102 and 103 take the point by typing or a snap: 102 makes it the origin, 103 gives it
// the coordinates the origin dialog asks for; Esc changes nothing.
TEST_F(PageLoopPicking, OriginOptionsTakeATypedOrSnappedPoint) {
  static PointF g_asked;
  g_drawing_commands.run_origin_dialog = [](PointF* p) {
    g_asked = *p;
    *p = {5.0f, 5.0f};
    return 1;
  };
  const struct {
    int option;
    Answer answer;
    std::vector<PointF> expected;
  } cases[] = {
      {102, Answer::TYPED, {{-3, -4}, {7, -4}}},
      {102, Answer::CLICK, {{-3, -4}, {7, -4}}},
      {102, Answer::SNAP_BUTTON, {{-3, -4}, {7, -4}}},
      {102, Answer::SNAP_RIGHT_BUTTON, {{-3, -4}, {7, -4}}},
      {102, Answer::SNAP_KEY, {{-3, -4}, {7, -4}}},
      {102, Answer::SNAP_MENU, {{-3, -4}, {7, -4}}},
      {102, Answer::ESC, {{0, 0}, {10, 0}}},
      {103, Answer::TYPED, {{2, 1}, {12, 1}}},
      {103, Answer::SNAP_KEY, {{2, 1}, {12, 1}}},
      {103, Answer::ESC, {{0, 0}, {10, 0}}},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(row++);
    free_current_list();
    add_polyline({{0, 0}, {10, 0}});
    set_view(10.0f, -10.0f, 30.0f);
    g_asked = {-1, -1};
    start_typist();
    answer_pick(c.answer);
    run_main_option(c.option);
    pump_set_idle_handler(nullptr);
    flush_input();
    EXPECT_TRUE(g_typist.steps.empty());
    const std::vector<PointF> got = first_item_points();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-4) << i;
      EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-4) << i;
    }
    if (c.option == 103 && c.answer != Answer::ESC) {
      EXPECT_NEAR(g_asked.x, 3.0f, 1e-4);
      EXPECT_NEAR(g_asked.y, 4.0f, 1e-4);
    }
  }
  g_drawing_commands.run_origin_dialog = nullptr;
}

// Key g centres the view on a typed point (zooming to it when the toggle says so); Esc, or a
// text the coordinate reader refuses, leaves the view where it was.
TEST_F(PageLoopPicking, KeyGGoesToATypedPoint) {
  // The drawing area keeps its width whether the page runs or not.
  g_preferences.drawing.side_panel = 0;
  const struct {
    const char* typed;  // nullptr: Esc
    uint8_t zoom;
    bool moved;
  } cases[] = {
      {"20,30", 0, true},
      {"20,30", 1, true},
      {nullptr, 0, false},
      {"c", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed != nullptr ? c.typed : "Esc");
    g_job_settings.view_fitted = VIEW_KEPT;
    run_page({});  // the drawing area as the page lays it out
    set_view(10.0f, -10.0f, 30.0f);
    g_furniture.zoom_on_goto = c.zoom;
    const PointF centre = view_centre();
    const float scale = g_view.scale_x;
    start_typist();
    if (c.typed != nullptr) typist_text(c.typed);
    typist_key(c.typed != nullptr ? VK_RETURN : VK_ESCAPE);
    run_page({'g'});
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(g_typist.steps.empty());
    const PointF now = view_centre();
    const PointF want = c.moved ? PointF{20, 30} : centre;
    EXPECT_NEAR(now.x, want.x, 0.11f);  // within a pixel
    EXPECT_NEAR(now.y, want.y, 0.11f);
    if (c.moved && c.zoom != 0) {
      EXPECT_NE(g_view.scale_x, scale);
    } else {
      EXPECT_EQ(g_view.scale_x, scale);
    }
  }
  g_furniture.zoom_on_goto = 0;
}

// The tool start prompt (control 93) snaps the first point and starts the left button's tool
// there: the line tool is handed the snapped point as its cursor point.
TEST_F(PageLoopPicking, TheToolStartPromptStartsTheToolAtASnappedPoint) {
  static PointF g_started_at;
  g_drawing_commands.create_item_by_mouse = [](int code) {
    g_started_at = g_hover.cursor_point;
    record_create(code);
  };
  g_button_bindings.drawing[BUTTON_LEFT_BIT] = 759;
  // The prompt stands in the side panel.
  g_preferences.drawing.side_panel = 1;
  layout_paint_boxes();
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "midpoint");
    g_started_at = {-1, -1};
    show_tool_start_prompt();
    ScreenControl* c = page_strip_control(STRIP_TOOL_START);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->flags & STRIP_HIDDEN, 0);
    start_typist();
    if (esc) {
      typist_key(VK_ESCAPE);
    } else {
      typist_key(VK_DOWN);
      typist_key(VK_RETURN);
      typist_text("2,5");
      typist_key(VK_RETURN);
      typist_text("4,3");
      typist_key(VK_RETURN);
    }
    // The page waits again once the tool has started: the user closes the window.
    g_typist.steps.push_back(post_quit_request);
    click_control(STRIP_TOOL_START);
    const std::vector<std::string> calls = run_page({});
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(g_typist.steps.empty());
    if (esc) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_EQ(calls, std::vector<std::string>{"create 759"});
    EXPECT_NEAR(g_started_at.x, 3.0f, 1e-4);
    EXPECT_NEAR(g_started_at.y, 4.0f, 1e-4);
  }
}

// The left button's first tool, "Select items", chosen from the tool menu the right button opens
// over nothing (its first cell, where the menu's cursor starts): the left button pressed beside
// the item then starts selection mode with a box from there, and the box dragged round the item
// selects it. Esc in the menu keeps the tool bound before, which a click starts instead.
TEST_F(PageLoopPicking, TheSelectToolChosenFromTheMenuStartsSelectionMode) {
  ButtonBindings& b = g_button_bindings;
  int16_t kept[BUTTON_BINDING_COUNT];
  std::copy(std::begin(b.drawing), std::end(b.drawing), kept);
  // The pointer's pixel at a world point of the view the page shows when the step comes (fitted
  // to the item, which runs from (0, 0) to (10, 0)).
  const auto pixel = [](PointF p, int* x, int* y) {
    world_to_screen(p, x, y);
    *y += g_view.area_top;
  };
  // The left button at a world point: pressed, let go, or both; time passes first, so that the
  // button held over a drag counts as held, not as a click.
  const auto left_button = [pixel](PointF p, bool down, bool up) {
    return [=] {
      int x = 0;
      int y = 0;
      pixel(p, &x, &y);
      headless_advance_clock(10 * 55);
      headless_inject_mouse_move(x, y);
      if (down) headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
      if (up) headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    };
  };
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "chosen" : "menu left by Esc");
    free_current_list();
    add_polyline({{0, 0}, {10, 0}});
    b.drawing[BUTTON_LEFT_BIT] = COMMAND_LINE_TOOL;
    bool in_selection_mode = false;
    int selected = -1;
    start_typist();
    typist_key(chosen ? VK_RETURN : VK_ESCAPE);
    // The button goes down beside the item: the tool starts there.
    g_typist.steps.push_back(left_button({-0.5f, 1.5f}, true, !chosen));
    if (chosen) {
      // The box dragged round the item and let go.
      g_typist.steps.push_back(left_button({10.5f, -1.5f}, false, false));
      g_typist.steps.push_back(left_button({10.5f, -1.5f}, false, true));
      g_typist.steps.push_back(typist_step_when(
          [] { return screen_shows("Items selected:"); },
          [&] {
            in_selection_mode = screen_shows("Items selected:");
            selected = count_selected_items();
            headless_inject_keystroke(VK_ESCAPE, 0);
          }));
    }
    g_typist.steps.push_back(post_quit_request);
    // The right button's command over nothing, as its click gives it; the last step closes the
    // window, as the box lasts timer ticks.
    const std::vector<std::string> calls = run_page({COMMAND_DRAWING_RIGHT}, false);
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(g_typist.steps.empty());
    EXPECT_EQ(in_selection_mode, chosen);
    EXPECT_EQ(selected, chosen ? 1 : -1);
    EXPECT_EQ(b.drawing[BUTTON_LEFT_BIT], chosen ? COMMAND_SELECT_TOOL : COMMAND_LINE_TOOL);
    EXPECT_EQ(calls, chosen ? std::vector<std::string>{}
                            : std::vector<std::string>{"create 759"});
  }
  std::copy(std::begin(kept), std::end(kept), b.drawing);
}

// Ctrl+V pastes what the clipboard holds and goes on in selection mode with the pasted items
// selected; with an empty clipboard the key does nothing.
TEST_F(PageLoopPicking, CtrlVPastesIntoSelectionMode) {
  static int g_pastes;
  g_drawing_commands.paste_command = [](int) {
    ++g_pastes;
    if (copy_item_with_extra_links(g_drawing_page.clipboard.first, 0) != 0) return 0;
    g_lists.current.last->state |= ITEM_FLAG_WORKING;
    return 1;
  };
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "empty");
    g_pastes = 0;
    if (filled) {
      ASSERT_EQ(copy_item_with_extra_links(g_lists.current.first, 0), 0);
      move_to_item_clipboard(g_lists.current.last);
    }
    bool in_selection_mode = false;
    start_typist();
    if (filled) {
      g_typist.steps.push_back(typist_step_when(
          [] { return screen_shows("Items selected:"); },
          [&] {
            in_selection_mode = screen_shows("Items selected:");
            headless_inject_keystroke(VK_ESCAPE, 0);
          }));
    }
    run_page({598});
    pump_set_idle_handler(nullptr);
    EXPECT_EQ(g_pastes, filled ? 1 : 0);
    EXPECT_EQ(in_selection_mode, filled);
  }
  empty_item_clipboard();
}

}  // namespace
