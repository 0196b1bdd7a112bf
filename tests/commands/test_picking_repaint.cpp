// The Drawing page's loops that pick items, points and drags with the pointer, with the window
// uncovered on the way: the window system asks for a repaint right before one of the user's
// clicks, moves or keys, in the same pump, and the loop ends with what the same input gives with
// no repaint. Each click is the hand's: a move to the item's pixel, then the press and release
// there, so that the item is found under the pointer as the hover search finds it. Items lie at
// seeded places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "commands/machining_commands.h"
#include "commands/machining_order_mode.h"
#include "commands/machining_pickers.h"
#include "commands/node_edit_session.h"
#include "commands/offset_command.h"
#include "commands/tool_diameter_mode.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/pick_prompts.h"
#include "editor/point_picking.h"
#include "editor/selection_mode.h"
#include "editor/undo_store.h"
#include "editor/view_state.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "store/catalogue.h"
#include "tests/commands/machining_pick_fixture.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/resize_at_wait.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/idle_typist.h"
#include "tests/support/listed_tool_number.h"
#include "ui/popups.h"

namespace {

constexpr float RADIUS = 1.5f;

int pixel_x(float x) { return static_cast<int>((x + 5.0f) * 10.0f); }
int pixel_y(float y) { return g_view.area_top + static_cast<int>((40.0f - y) * 10.0f); }

// One input of the user: a click at a pixel, a move there, or a key.
struct Input {
  int x = 0, y = 0;        // the click's pixel
  int vk = 0;              // a key instead, when not 0
  bool move_only = false;  // the hand moves there and presses nothing
};

Input click_on(PointF p) { return {pixel_x(p.x), pixel_y(p.y), 0, false}; }
Input move_to(PointF p) { return {pixel_x(p.x), pixel_y(p.y), 0, true}; }

// A picking loop: what it is given, the inputs that drive it, and what it ends with.
struct Loop {
  const char* name;
  std::function<void(std::vector<DrawingItem*>&)> make;        // the drawing
  std::function<std::vector<int>(std::vector<DrawingItem*>&)> clicks;  // items clicked, in turn
  std::function<int()> run;                                    // the command; its answer
  std::vector<int> keys = {};  // keys after the clicks, before the Esc that ends the loop
  // Clicks and moves anywhere, after the clicks on items and before the keys.
  std::function<std::vector<Input>(std::vector<DrawingItem*>&)> places = {};
};

// Sets the item's block to another group, order and tool.
void give(DrawingItem* item, int group, int order, int tool) {
  CamParams p;
  get_block_cam(item_block(item), &p);
  p.machining_group = static_cast<int16_t>(group);
  p.machining_order = static_cast<int16_t>(order);
  p.finishing.tool_number = test_tool_number(static_cast<int16_t>(tool));
  p.finishing.cut_depth = 0.1f * static_cast<float>(tool);
  put_block_cam(item_block(item), p);
}

class PickingRepaintTest : public MachiningPickFixture {
 protected:
  void SetUp() override {
    MachiningPickFixture::SetUp();
    reset_undo_store();
    reset_selection_mode();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    while (g_popups.current != nullptr) close_top_popup();
    undo_clear();
    reset_selection_mode();
    MachiningPickFixture::TearDown();
  }

  // A machined circle at a place of its own: a contour of the group and tool, at an order.
  static DrawingItem* circle(PointF c, int group, int order, int tool) {
    DrawingItem* it = add_circle(c, RADIUS);
    CamParams p;
    p.operation = CAM_OP_CONTOUR_OUTSIDE;
    p.machining_group = static_cast<int16_t>(group);
    p.machining_order = static_cast<int16_t>(order);
    p.finishing.tool_number = test_tool_number(static_cast<int16_t>(tool));
    p.finishing.cut_depth = 0.1f * static_cast<float>(tool);
    put_block_cam(add_item_cam(it), p);
    it = g_lists.current.last;
    set_item_id(it, ++g_job_settings.item_id_counter);
    set_item_flags(it, ITEM_FLAG_SELECTED);
    return it;
  }

  // Centres on a grid of cells 8 units apart, each moved within its cell by the seed: no two
  // circles come within a pick's reach of each other.
  static std::vector<PointF> seeded_centres(uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::vector<int> cells;
    for (int k = 0; k < 15; ++k) cells.push_back(k);
    std::shuffle(cells.begin(), cells.end(), random);
    std::vector<PointF> out;
    for (int k = 0; k < count; ++k) {
      const int cell = cells[static_cast<size_t>(k)];
      const float jitter_x = static_cast<float>(random() % 30) / 10.0f;
      const float jitter_y = static_cast<float>(random() % 30) / 10.0f;
      out.push_back({3.0f + 8.0f * static_cast<float>(cell % 5) + jitter_x,
                     6.0f + 10.0f * static_cast<float>(cell / 5) + jitter_y});
    }
    return out;
  }

  // What the drawing holds after the command: each item's flags and machining block.
  static std::string drawing_state(int answer) {
    std::ostringstream out;
    out << "answer " << answer << "\n";
    for (DrawingItem* it = g_lists.current.first; it != nullptr; it = it->next) {
      CamParams p;
      const bool cam = get_block_cam(item_block(it), &p);
      out << "item " << item_id(it) << " flags " << int(item_flags(it))
          << " cam " << cam << " op " << int(p.operation) << " group " << p.machining_group
          << " order " << p.machining_order << " tool " << p.finishing.tool_number.value()
          << " depth " << p.finishing.cut_depth << "\n";
      for (int32_t k = 0; k <= item_link_count(it); ++k)
        out << "  node " << item_nodes(it)[k].point.x << " " << item_nodes(it)[k].point.y << "\n";
    }
    return out.str();
  }

  // Where the mouse is when the pointer is at (x, y): the hand follows the pointer it sees, from
  // where the program last read it.
  static void mouse_place(int x, int y, int* mouse_x, int* mouse_y) {
    *mouse_x = g_pointer.reference_x + x - g_pointer.wanted_x;
    *mouse_y = g_pointer.reference_y + y - g_pointer.wanted_y;
  }
  // The hand's click at (x, y): the mouse goes there, then presses and lets go.
  static void click_at(int x, int y) {
    int mouse_x = 0, mouse_y = 0;
    mouse_place(x, y, &mouse_x, &mouse_y);
    headless_inject_mouse_move(mouse_x, mouse_y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, mouse_x, mouse_y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, mouse_x, mouse_y);
  }
  // The hand's move to (x, y) alone.
  static void move_at(int x, int y) {
    int mouse_x = 0, mouse_y = 0;
    mouse_place(x, y, &mouse_x, &mouse_y);
    headless_inject_mouse_move(mouse_x, mouse_y);
  }

  // Runs the loop on a fresh drawing at the seed's places, with a repaint asked for in the same
  // pump as input `repaint_before` (-1: none), and gives what the drawing then holds. With
  // `page_drawn`, the repaint is a resize of the window to the size it has, which the program's
  // first wait after it takes as every resize: the page is drawn anew under the loop (and the
  // windows over it), and the loop is told. With `screen`, the screen's pixels once the loop has
  // read the input before `screen_before` (the page as the user then sees it).
  std::string run_loop(const Loop& loop, uint32_t seed, int repaint_before, int* inputs,
                       bool page_drawn = false, int screen_before = -1,
                       std::vector<uint32_t>* screen = nullptr) {
    start_run_afresh();
    std::vector<DrawingItem*> items;
    for (PointF c : seeded_centres(seed, 5)) items.push_back(circle(c, 0, 0, 1));
    loop.make(items);
    clear_area();
    // The pointer rests over nothing, low in the drawing.
    capture_at(pixel_x(-3.0f), pixel_y(2.0f));
    TextLine* drawing = open_drawing_window();
    start_typist();
    std::vector<Input> script;
    for (int k : loop.clicks(items)) {
      const LinkRecord* r = item_nodes(items[static_cast<size_t>(k)]);
      script.push_back({pixel_x(r[0].point.x), pixel_y(r[0].point.y), 0});
    }
    if (loop.places) {
      for (const Input& in : loop.places(items)) script.push_back(in);
    }
    for (int vk : loop.keys) script.push_back({0, 0, vk});
    script.push_back({0, 0, VK_ESCAPE});
    *inputs = static_cast<int>(script.size());
    for (int k = 0; k < *inputs; ++k) {
      const Input in = script[static_cast<size_t>(k)];
      if (k == screen_before && screen != nullptr)
        g_typist.steps.push_back([screen] { *screen = pixels(); });
      // The resize comes by itself: the program takes it at its next wait, and the hand's input
      // after it starts from where the resize left the pointer.
      if (k == repaint_before && page_drawn) {
        g_typist.steps.push_back([] {
          headless_inject_resize(g_display.screen_width + 1, g_display.screen_height + 1);
        });
      }
      g_typist.steps.push_back([in, k, repaint_before, page_drawn] {
        if (k == repaint_before && !page_drawn) headless_inject_expose();
        if (in.vk != 0) headless_inject_keystroke(in.vk, 0);
        else if (in.move_only) move_at(in.x, in.y);
        else click_at(in.x, in.y);
      });
      // The hand's pause after it: the loop reads the input and the ticks go by.
      for (int t = 0; t < 4; ++t) g_typist.steps.push_back([] { headless_advance_clock(110); });
    }
    // Whatever asks more than the script answers is closed: the state is then plainly off.
    for (int t = 0; t < 20; ++t) typist_key(VK_ESCAPE);
    if (page_drawn) {
      g_windows.relayout_page_windows = layout_paint_boxes;
      g_windows.draw_page_under = draw_drawing_page_under;
      pump_set_idle_handler(take_resize_then_type);
      // The page as the command starts over it: drawn whole, as a resize draws it.
      draw_drawing_page_under();
    }
    const int answer = loop.run();
    stop_taking_resizes();
    pump_set_idle_handler(nullptr);
    while (g_popups.current != nullptr) close_top_popup();
    const std::string state = drawing_state(answer);
    close_drawing_window(drawing);
    g_lists.current = LineList{};
    return state;
  }

  // How many pixels of two screens differ, but for the window's buttons right of the page tabs,
  // which show whether the window was sized by the hand.
  static int count_differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    const int width = g_display.screen_width + 1;
    const PageTab& last_tab = g_tab_strip.tabs.back();
    const int buttons_left = last_tab.x + last_tab.width + 2 * g_display.presets[FACE_ROLE_MENU].cell_width;
    int n = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      const int x = static_cast<int>(k) % width;
      const int y = static_cast<int>(k) / width;
      if (x >= buttons_left && y < g_tab_strip.base_line) continue;
      n += a[k] != b[k];
    }
    return n;
  }

  // The item furthest left: a mode's panel stands at the right of the screen.
  static int leftmost(const std::vector<DrawingItem*>& items) {
    size_t best = 0;
    for (size_t k = 1; k < items.size(); ++k)
      if (item_nodes(items[k])[0].point.x < item_nodes(items[best])[0].point.x) best = k;
    return static_cast<int>(best);
  }

  // A point a pick gave, in hundredths of a unit, as one number.
  static int point_answer(PointF p) {
    return static_cast<int>(std::lround(p.x * 100.0f)) * 100000 +
           static_cast<int>(std::lround(p.y * 100.0f));
  }

  // A line of 4 units in a cell of the grid that holds no circle, as the newest item.
  static void add_line_in_free_cell(const std::vector<DrawingItem*>& items) {
    for (int cell = 0; cell < 15; ++cell) {
      const PointF corner = {3.0f + 8.0f * static_cast<float>(cell % 5),
                             6.0f + 10.0f * static_cast<float>(cell / 5)};
      const bool taken = std::any_of(items.begin(), items.end(), [corner](DrawingItem* it) {
        const PointF c = item_nodes(it)[0].centre;
        return c.x >= corner.x && c.x < corner.x + 3.0f && c.y >= corner.y && c.y < corner.y + 3.0f;
      });
      if (taken) continue;
      DrawingItem* line = add_polyline({corner, {corner.x + 4.0f, corner.y}});
      set_item_id(line, ++g_job_settings.item_id_counter);
      return;
    }
  }

  // The node editor started on the item's node, as a press on it starts it.
  static void start_on_node(DrawingItem* item, int32_t node) {
    HoverState& h = g_hover;
    h.hover_item = item;
    h.link_index = node;
    h.hover_link = item_nodes(item) + node;
    h.pick_kind = PICK_START_NODE;
    h.point_selector = PICK_POINT_NODE;
    h.cursor_point = h.raw_cursor_point = h.previous_cursor_point = item_nodes(item)[node].point;
  }

  static const std::vector<Loop>& loops() {
    static const std::vector<Loop> table = {
        {"copy machining settings to the items clicked",
         [](std::vector<DrawingItem*>& it) {
           give(it[0], 7, 1, 3);
           for (size_t k = 1; k < it.size(); ++k) give(it[k], 2, static_cast<int>(k), 1);
         },
         [](std::vector<DrawingItem*>&) { return std::vector<int>{0, 1, 3, 4}; },
         [] { return copy_cam_to_picked(); }},
        {"make the items clicked drawing aids",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>&) { return std::vector<int>{2, 0, 4}; },
         [] { return mark_drawing_aids(); }},
        {"number the items clicked in their group",
         [](std::vector<DrawingItem*>& it) {
           for (size_t k = 0; k < it.size(); ++k) give(it[k], 20, static_cast<int>(k + 1), 1);
         },
         [](std::vector<DrawingItem*>&) { return std::vector<int>{4, 1, 3, 0}; },
         [] { return machining_order_command(0); }},
        // A prompt that takes one item: its answer is the item's id.
        {"pick the item to make an array of",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>&) { return std::vector<int>{2}; },
         [] {
           const int picked = pick_item(VERB_ARRAY);
           return picked == 0 && g_hover.hover_item != nullptr ? item_id(g_hover.hover_item) : -1;
         }},
        // Leaving the mode lets the selection go: Del shows what was selected.
        {"select the items clicked and delete them",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>&) { return std::vector<int>{3, 1, 4}; },
         [] { return selection_mode(1); },
         {VK_DELETE}},
        // A point picked on the drawing: a click on a node takes the node itself.
        {"pick a point",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>&) { return std::vector<int>{2}; },
         [] {
           return pick_point() == PICK_POINT_TAKEN ? point_answer(g_point_picking.picked_point)
                                                   : -1;
         }},
        // A node dragged away and put down by a click: the line's end goes where the click was.
        {"drag a node of a line",
         [](std::vector<DrawingItem*>& it) { add_line_in_free_cell(it); },
         [](std::vector<DrawingItem*>&) { return std::vector<int>{}; },
         [] {
           start_on_node(g_lists.current.last, 1);
           return node_edit_session(802);
         },
         {},
         [](std::vector<DrawingItem*>&) {
           const PointF end = item_nodes(g_lists.current.last)[1].point;
           return std::vector<Input>{move_to({end.x, end.y + 1.5f}),
                                     click_on({end.x + 1.0f, end.y + 3.0f})};
         }},
        // The tool's diameter dragged away from a circle and taken by the click that ends the drag.
        {"drag a tool's diameter",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>& it) { return std::vector<int>{leftmost(it)}; },
         [] {
           reset_tool_diameter_mode();
           check_tool_diameters();
           clear_tool_path();
           return static_cast<int>(std::lround(g_tool_diameter_mode.diameter * 1000.0f));
         },
         {},
         [](std::vector<DrawingItem*>& it) {
           const PointF node = item_nodes(it[static_cast<size_t>(leftmost(it))])[0].point;
           return std::vector<Input>{move_to({node.x, node.y - 1.0f}),
                                     move_to({node.x, node.y - 2.0f}),
                                     click_on({node.x, node.y - 2.0f})};
         }},
        // An offset dragged away from a circle, kept by a click.
        {"drag an offset",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>&) { return std::vector<int>{1}; },
         [] {
           reset_offset_state();
           g_offset.cam_type = false;
           return offset_command();
         },
         {},
         [](std::vector<DrawingItem*>& it) {
           const PointF node = item_nodes(it[1])[0].point;
           return std::vector<Input>{move_to({node.x, node.y - 1.0f}),
                                     click_on({node.x, node.y - 2.5f})};
         }},
        // An offset by value to the side clicked: inside the circle.
        {"offset by value to the side clicked",
         [](std::vector<DrawingItem*>&) {},
         [](std::vector<DrawingItem*>&) { return std::vector<int>{3}; },
         [] {
           reset_offset_state();
           g_offset.by_value = true;
           g_offset.cam_type = false;
           g_offset.value = 0.5f;
           return offset_command();
         },
         {},
         [](std::vector<DrawingItem*>& it) {
           return std::vector<Input>{click_on(item_nodes(it[3])[0].centre)};
         }},
    };
    return table;
  }
};

// The loops that draw over the page while they wait for a point, a side or the end of a drag:
// the window resized (to the size it has) before an input, the page drawn anew under the loop,
// shows what it shows with no resize once the loop has read the next input: the loop's prompt,
// its panel and the preview or the node it drags where the hand has it, nothing of the page
// under them lost and no preview left behind. And the loop ends with the same drawing.
TEST_F(PickingRepaintTest, APageDrawnAnewUnderADragShowsWhatTheDragShows) {
  const auto shown_prompt = [](const char* prompt, std::function<int()> run) {
    return [prompt, run] {
      show_prompt(prompt);
      return run();
    };
  };
  const std::vector<Loop> drags = {
      {"pick a point after a move",
       [](std::vector<DrawingItem*>&) {},
       [](std::vector<DrawingItem*>&) { return std::vector<int>{}; },
       shown_prompt("Pick the point", [] {
         return pick_point() == PICK_POINT_TAKEN ? point_answer(g_point_picking.picked_point)
                                                 : -1;
       }),
       {VK_RETURN},
       [](std::vector<DrawingItem*>& it) {
         const PointF c = item_nodes(it[2])[0].centre;
         return std::vector<Input>{move_to({c.x + 0.5f, c.y + 0.5f}),
                                   move_to({c.x + 1.0f, c.y + 1.0f})};
       }},
      loops()[6],  // drag a node of a line
      loops()[8],  // drag an offset
      loops()[7],  // drag a tool's diameter
      // The side asked for after the item's click: the hand goes to it, then clicks.
      {"offset by value to the side moved to and clicked",
       loops()[9].make, loops()[9].clicks, loops()[9].run, {},
       [](std::vector<DrawingItem*>& it) {
         const PointF c = item_nodes(it[3])[0].centre;
         return std::vector<Input>{move_to({c.x + 0.3f, c.y}), click_on(c)};
       }},
  };
  const char* seed_text = std::getenv("BRENVIK_REPAINT_SEED");
  const uint32_t first = seed_text != nullptr ? static_cast<uint32_t>(std::atoi(seed_text)) : 1u;
  const uint32_t seeds = full_sweeps() ? 4u : 1u;
  for (uint32_t seed = first; seed < first + seeds; ++seed) {
    for (const Loop& loop : drags) {
      SCOPED_TRACE(std::string(loop.name) + ", seed " + std::to_string(seed));
      int inputs = 0;
      run_loop(loop, seed, -1, &inputs);
      // The screen as the last input but the Esc finds it: the drag under way, or the side asked.
      const int last = inputs - 2;
      std::vector<uint32_t> plain_screen;
      const std::string plain = run_loop(loop, seed, -1, &inputs, true, last, &plain_screen);
      ASSERT_FALSE(plain_screen.empty());
      for (int k = 0; k < last; ++k) {
        std::vector<uint32_t> screen;
        EXPECT_EQ(run_loop(loop, seed, k, &inputs, true, last, &screen), plain)
            << "the page drawn anew before input " << k;
        EXPECT_EQ(count_differing(screen, plain_screen), 0)
            << "the page drawn anew before input " << k;
      }
    }
  }
}

// Every loop, with a repaint before each of its inputs in turn (at other seeded places with
// BRENVIK_FULL_SWEEPS=1; BRENVIK_REPAINT_SEED picks the first), ends as it does with none.
TEST_F(PickingRepaintTest, ARepaintBeforeAnyClickOrKeyLeavesWhatEachLoopPicked) {
  const char* seed_text = std::getenv("BRENVIK_REPAINT_SEED");
  const uint32_t first = seed_text != nullptr ? static_cast<uint32_t>(std::atoi(seed_text)) : 1u;
  const uint32_t seeds = full_sweeps() ? 8u : 1u;
  for (uint32_t seed = first; seed < first + seeds; ++seed) {
    for (const Loop& loop : loops()) {
      SCOPED_TRACE(std::string(loop.name) + ", seed " + std::to_string(seed));
      int inputs = 0;
      const std::string plain = run_loop(loop, seed, -1, &inputs);
      // The run with no repaint picked as the clicks asked: it is the yardstick.
      Loop untouched = loop;
      untouched.run = [] { return -1; };
      ASSERT_NE(plain, run_loop(untouched, seed, -1, &inputs));
      for (int k = 0; k < inputs; ++k)
        EXPECT_EQ(run_loop(loop, seed, k, &inputs), plain) << "a repaint before input " << k;
    }
  }
}

}  // namespace
