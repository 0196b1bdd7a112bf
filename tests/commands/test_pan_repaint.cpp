// The pans by drag of the Drawing page's pickers and commands (the item picker's strip, the
// point snaps' strip, the coordinate entry's strip, the machining order mode's panel, the view
// buttons of the commands' panels, the move command's panel, the symmetric polyline's dialog
// and the value forms' header), with the window
// repainted or resized while the button is held: the page is drawn anew for the window's size
// with the command's prompt and strip over it, and the pan goes on to the button's release.
// Keys typed during the pan act after it, in their order; the hand then clicks where the quiet
// run showed its target. The screen once the pan and its keys are done, the pointer's place and
// its read-out, the command's answer, the view and the saved job are those of the run with no
// repaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "commands/connect_commands.h"
#include "commands/fillet_command.h"
#include "commands/join_items.h"
#include "commands/machining_order_mode.h"
#include "commands/machining_pickers.h"
#include "commands/move_command.h"
#include "commands/offset_command.h"
#include "commands/shape_forms.h"
#include "commands/shape_solvers.h"
#include "commands/symmetric_polyline.h"
#include "commands/trim_extend.h"
#include "commands/value_form.h"
#include "commands/view_buttons.h"
#include "editor/drawing_commands.h"
#include "editor/edit_session.h"
#include "editor/editor_page.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/point_picking.h"
#include "editor/selection_mode.h"
#include "editor/undo_store.h"
#include "editor/view_state.h"
#include "job/job_file.h"
#include "records/job_settings.h"
#include "screen/boxes.h"
#include "screen/caret.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/tick_clock.h"
#include "tests/commands/machining_pick_fixture.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/resize_at_wait.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/idle_typist.h"
#include "tests/support/listed_tool_number.h"
#include "tests/support/test_folder.h"
#include "ui/popups.h"

namespace {

namespace fs = std::filesystem;

constexpr float PAN_CIRCLE_RADIUS = 1.5f;
// The hint the pan control of a command's strip, panel or form carries (the view buttons' Pan
// carries none: it is found by its id).
constexpr int16_t PAN_HINT = 161;
// The circle's form among the shape forms.
constexpr int CIRCLE_FORM = 141;
// The hand's drag: this many moves of this many pixels, each more than a pan's step.
constexpr int PAN_MOVES = 3;
constexpr int PAN_DX = -12;
constexpr int PAN_DY = 7;

enum class PanRepaint { NONE, EXPOSE, RESIZE };
const char* pan_repaint_name(PanRepaint r) {
  return r == PanRepaint::NONE ? "none" : r == PanRepaint::EXPOSE ? "expose" : "resize";
}

// A pan's kind: the command, what the hand does to bring the pan's strip, what it types while it
// holds the button, and the items it clicks after the pan (then Enter, when `enter_after`).
struct PanKind {
  const char* name;
  std::function<std::string()> run;  // the command; its answer in words
  std::function<void()> open;        // injected once the command waits (null: nothing)
  std::function<void()> type;        // injected while the button is held
  std::vector<int> clicks;           // items clicked after the pan, in turn
  bool enter_after = false;
  int pan_id = -1;                   // the pan control's id, where it carries no hint
  std::function<void()> prepare{};   // adds the command's own items before the page is drawn
};

void type_view_keys_during_pan() {
  // Zoom out and a step left: in the other order the view lands elsewhere.
  headless_inject_keystroke(VK_NEXT, 0);
  headless_inject_keystroke(VK_LEFT, 0);
}

std::string pan_point_words(PointF p) {
  return std::to_string(std::lround(p.x * 1000.0f)) + "," +
         std::to_string(std::lround(p.y * 1000.0f));
}

class PanRepaintTest : public MachiningPickFixture {
 public:
  // A polyline of the drawing through the points, for a kind that brings its own item.
  static DrawingItem* polyline(const std::vector<PointF>& points) { return add_polyline(points); }

 protected:
  void SetUp() override {
    MachiningPickFixture::SetUp();
    reset_undo_store();
    reset_selection_mode();
    folder_ = make_test_folder("brenvik_pan_repaint");
  }
  void TearDown() override {
    stop_taking_resizes();
    pump_set_idle_handler(nullptr);
    while (g_popups.current != nullptr) close_top_popup();
    undo_clear();
    reset_selection_mode();
    MachiningPickFixture::TearDown();
    if (!HasFailure()) fs::remove_all(folder_);
  }

  static DrawingItem* circle(PointF c, int order) {
    DrawingItem* it = add_circle(c, PAN_CIRCLE_RADIUS);
    CamParams p;
    p.operation = CAM_OP_CONTOUR_OUTSIDE;
    p.machining_group = 3;
    p.machining_order = static_cast<int16_t>(order);
    p.finishing.tool_number = test_tool_number(1);
    put_block_cam(add_item_cam(it), p);
    it = g_lists.current.last;
    set_item_id(it, ++g_job_settings.item_id_counter);
    return it;
  }

  // Where the mouse is when the pointer is at (x, y): the hand follows the pointer it sees.
  static void mouse_place(int x, int y, int* mouse_x, int* mouse_y) {
    *mouse_x = g_pointer.reference_x + x - g_pointer.wanted_x;
    *mouse_y = g_pointer.reference_y + y - g_pointer.wanted_y;
  }
  static void move_hand_to(int x, int y) {
    int mx = 0, my = 0;
    mouse_place(x, y, &mx, &my);
    headless_inject_mouse_move(mx, my);
  }
  static void hand_button(bool down) {
    int x = 0, y = 0;
    cursor_get_position(&x, &y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, down, x, y);
  }
  // The hand moves the mouse on from where the cursor stands.
  static void hand_moves_by(int dx, int dy) {
    int x = 0, y = 0;
    cursor_get_position(&x, &y);
    headless_inject_mouse_move(x + dx, y + dy);
  }
  // The middle of the pan control the command shows, found by the hand's eye: a pixel whose
  // control carries the pan's hint.
  static bool find_pan(const PanKind& kind, int* x, int* y) {
    for (int py = 0; py < g_display.screen_height; py += 2) {
      for (int px = 0; px < g_display.screen_width; px += 2) {
        const ScreenControl* c = control_at(px, py);
        if (c == nullptr) continue;
        if (kind.pan_id >= 0 ? c->id != kind.pan_id : c->hint != PAN_HINT) continue;
        *x = c->x + c->hit_width / 2;
        *y = c->y + c->hit_height / 2;
        return true;
      }
    }
    return false;
  }

  // How many pixels of two screens differ, but for the window's buttons right of the page tabs,
  // which show whether the window was sized by the hand, and the band under the drawing: the
  // mouse legend's and the key hints' words follow the hover under the pointer.
  static int count_differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                             std::string* box = nullptr) {
    if (a.size() != b.size()) return -1;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    const int width = g_display.screen_width + 1;
    const PageTab& last_tab = g_tab_strip.tabs.back();
    const int buttons_left =
        last_tab.x + last_tab.width + 2 * g_display.presets[FACE_ROLE_MENU].cell_width;
    int n = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      const int x = static_cast<int>(k) % width;
      const int y = static_cast<int>(k) / width;
      if (x >= buttons_left && y < g_tab_strip.base_line) continue;
      if (y >= g_view.area_bottom) continue;
      if (a[k] == b[k]) continue;
      ++n;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (box != nullptr && n > 0)
      *box = "from " + std::to_string(x0) + "," + std::to_string(y0) + " to " +
             std::to_string(x1) + "," + std::to_string(y1);
    return n;
  }

  // Runs the kind: a repaint of `repaint` in the same pump as the pan's input `moment` (0 the
  // press, 1..PAN_MOVES the moves, PAN_MOVES + 1 the release), the keys typed with pan input
  // `keys_at`. The pixels the hand clicks after the pan
  // are the quiet run's (`aims` empty: this is that run, which fills it). Gives the answer, the
  // view and the saved job's bytes (`job`); `screen` the screen once the pan and its keys are
  // done.
  std::string run_pan(std::string* job_bytes, const PanKind& kind, PanRepaint repaint, int moment, int keys_at,
                      std::vector<std::pair<int, int>>* aims, std::vector<uint32_t>* screen,
                      std::pair<int, int>* pointer) {
    start_run_afresh();
    set_view(10.0f, -5.0f, 40.0f);
    // No side panel is laid out beside the drawing: the page's zoom buttons are not shown.
    hide_zoom_panel();
    // The read-out of the pointer's place is shown: it tells where the pointer stands.
    g_furniture.read_out = 1;
    g_events.quit_requested = false;
    const PointF centres[] = {{6.0f, 9.0f}, {22.0f, 14.0f}, {33.0f, 27.0f}, {14.0f, 31.0f}};
    std::vector<DrawingItem*> items;
    for (size_t k = 0; k < std::size(centres); ++k)
      items.push_back(circle(centres[k], static_cast<int>(k) + 1));
    if (kind.prepare) kind.prepare();
    clear_area();
    capture_at(100, g_view.area_top + 500);
    TextLine* drawing = open_drawing_window();
    start_typist_taking_resizes();
    g_windows.relayout_page_windows = layout_paint_boxes;
    const auto pause = [] {
      for (int t = 0; t < 4; ++t) g_typist.steps.push_back([] { headless_advance_clock(110); });
    };
    pause();
    if (kind.open) {
      g_typist.steps.push_back(kind.open);
      pause();
    }
    // The pan's inputs: the hand goes to the pan control and presses, drags, lets go.
    const int release = PAN_MOVES + 1;
    for (int k = 0; k <= release; ++k) {
      if (k == moment && repaint == PanRepaint::RESIZE) {
        // The resize comes by itself: the next wait takes it.
        g_typist.steps.push_back([] {
          headless_inject_resize(g_display.screen_width + 1, g_display.screen_height + 1);
        });
      }
      g_typist.steps.push_back([&kind, k, moment, keys_at, repaint, release] {
        if (k == moment && repaint == PanRepaint::EXPOSE) headless_inject_expose();
        if (k == keys_at) kind.type();
        if (k == 0) {
          int x = 0, y = 0;
          ASSERT_TRUE(find_pan(kind, &x, &y)) << "no pan control shown";
          move_hand_to(x, y);
          hand_button(true);
        } else if (k < release) {
          hand_moves_by(PAN_DX, PAN_DY);
        } else {
          hand_button(false);
        }
        headless_advance_clock(TICK_MS);
      });
    }
    pause();
    // The pointer stands where the hand left it, a resize or not: the screen is taken without its
    // picture, and its place is compared.
    g_typist.steps.push_back([screen, pointer] {
      *pointer = {g_pointer.drawn_x, g_pointer.drawn_y};
      hide_pointer();
      // The caret's blink is the clock's, not the picture's.
      hide_caret();
      *screen = pixels();
    });
    const bool aiming = aims->empty();
    for (size_t n = 0; n < kind.clicks.size(); ++n) {
      const int item = kind.clicks[n];
      g_typist.steps.push_back([&items, aims, aiming, item, n] {
        if (aiming) {
          int x = 0, y = 0;
          world_to_screen(item_nodes(items[static_cast<size_t>(item)])[0].point, &x, &y);
          aims->push_back({x, y + g_view.area_top});
        }
        const auto [x, y] = (*aims)[n];
        move_hand_to(x, y);
        hand_button(true);
        hand_button(false);
      });
      pause();
    }
    if (kind.enter_after) typist_key(VK_RETURN);
    for (int t = 0; t < 12; ++t) typist_key(VK_ESCAPE);
    draw_drawing_page_under();
    const std::string answer = kind.run();
    stop_taking_resizes();
    pump_set_idle_handler(nullptr);
    while (g_popups.current != nullptr) close_top_popup();
    flush_input();
    std::ostringstream out;
    out << "answer " << answer << "\nview " << g_view.view_left << " " << g_view.view_top << " "
        << g_view.scale_x << "\n";
    const fs::path job = folder_ / "pan.job";
    EXPECT_EQ(write_job_to_path(job.string()), 0);
    *job_bytes = read_file_bytes(job.string());
    close_drawing_window(drawing);
    g_lists.current = LineList{};
    return out.str();
  }

  fs::path folder_;
};

const std::vector<PanKind>& pan_kinds() {
  static const std::vector<PanKind> table = {
      // The clicked items become drawing aids.
      {"item picker", [] { return std::to_string(mark_drawing_aids()); }, nullptr,
       type_view_keys_during_pan, {2, 0}},
      // The items clicked are numbered in their group.
      {"machining order mode", [] { return std::to_string(machining_order_command(0)); },
       nullptr, type_view_keys_during_pan, {3, 1, 2}},
      // The centre snap: a click on a circle takes its centre.
      {"point snap",
       [] {
         const int r = pick_point();
         return std::to_string(r) + " " + pan_point_words(g_point_picking.picked_point);
       },
       [] { headless_inject_text("c"); }, type_view_keys_during_pan, {1}},
      // The midpoint snap, which takes an item or two points and shows the box a typed point
      // is entered at: a click on a circle takes its midpoint.
      {"two-point snap",
       [] {
         const int r = pick_point();
         return std::to_string(r) + " " + pan_point_words(g_point_picking.picked_point);
       },
       [] { headless_inject_text("m"); }, type_view_keys_during_pan, {2}},
      // The typed point: "1" opens the entry, ",2" typed during the pan, Enter takes it.
      {"coordinate entry",
       [] {
         const int r = pick_point();
         return std::to_string(r) + " " + pan_point_words(g_point_picking.picked_point);
       },
       [] { headless_inject_text("1"); }, [] { headless_inject_text(",2"); }, {}, true},
      // The panels' view buttons, here TRIM's: its panel and prompt over the page.
      {"panel view buttons",
       [] {
         reset_trim_extend();
         return std::to_string(trim_extend_command());
       },
       nullptr, type_view_keys_during_pan, {}, false, VIEW_BUTTON_PAN},
      // OFFSET's, JOIN's and FILLET's panels, each drawn again as its loop draws it.
      {"offset's view buttons",
       [] {
         reset_offset_state();
         return std::to_string(offset_command());
       },
       nullptr, type_view_keys_during_pan, {}, false, VIEW_BUTTON_PAN},
      // JOIN's panel, the working item (the last circle) in the editing colour over the page.
      {"join's view buttons", [] { return std::to_string(join_items_command()); }, nullptr,
       type_view_keys_during_pan, {}, false, VIEW_BUTTON_PAN},
      {"fillet's view buttons",
       [] {
         reset_fillet_state();
         return std::to_string(fillet_command());
       },
       nullptr, type_view_keys_during_pan, {}, false, VIEW_BUTTON_PAN},
      // The move command's panel, its zoom hint under the drawing.
      {"move command",
       [] {
         reset_move_panel();
         return std::to_string(move_command());
       },
       nullptr, type_view_keys_during_pan, {}},
      // The symmetric polyline's dialog: the polyline turned about its middle is XOR-drawn
      // over the page; OK keeps it as it was shown.
      {"symmetric polyline",
       [] {
         reset_symmetry_dialog();
         DrawingItem* line = g_lists.current.last;
         return std::to_string(make_symmetric_polyline(line, 1)) + " " +
                pan_point_words(item_nodes(line)[0].point);
       },
       nullptr, type_view_keys_during_pan, {}, false, -1,
       [] {
         DrawingItem* line = PanRepaintTest::polyline({{5, 2}, {8, 5}, {12, 6}, {16, 5}, {19, 2}});
         for (int i = 1; i < 4; ++i) item_nodes(line)[i].node_flags = NODE_LOOSE;
         set_item_id(line, ++g_job_settings.item_id_counter);
       }},
      // The circle's form: its header, rows and prompt beside the drawing; a digit typed during
      // the pan opens the first field with it.
      {"value form",
       [] {
         reset_value_form();
         reset_pick_marker();
         reset_shape_forms();
         connect_drawing_commands();
         const int r = run_shape_form(CIRCLE_FORM);
         reset_drawing_commands();
         return std::to_string(r);
       },
       nullptr, [] { headless_inject_text("7"); }, {}},
  };
  return table;
}

// Every pan, the window repainted or resized with each of its inputs in turn (or none), and keys
// typed at a seeded moment of the drag (more seeds with BRENVIK_FULL_SWEEPS=1): the screen once
// the pan is done shows what the quiet pan shows, and the command ends with the same answer,
// view and saved job.
TEST_F(PanRepaintTest, ARepaintDuringAPanDrawsThePageAndTheCommandAndThePanGoesOn) {
  const uint32_t seeds = full_sweeps() ? 4u : 1u;
  for (const PanKind& kind : pan_kinds()) {
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      std::mt19937 random(seed);
      const int keys_at = 1 + static_cast<int>(random() % (PAN_MOVES + 1));
      SCOPED_TRACE(std::string(kind.name) + ", keys with pan input " + std::to_string(keys_at));
      std::vector<std::pair<int, int>> aims;
      std::vector<uint32_t> quiet_screen;
      std::string quiet_job;
      std::pair<int, int> quiet_pointer;
      const std::string quiet = run_pan(&quiet_job, kind, PanRepaint::NONE, -1, keys_at, &aims,
                                        &quiet_screen, &quiet_pointer);
      ASSERT_FALSE(quiet_screen.empty());
      ASSERT_EQ(aims.size(), kind.clicks.size());
      for (const PanRepaint repaint : {PanRepaint::EXPOSE, PanRepaint::RESIZE}) {
        // With each move and with the release: the button is held when the repaint comes.
        for (int moment = 1; moment <= PAN_MOVES + 1; ++moment) {
          SCOPED_TRACE(std::string(pan_repaint_name(repaint)) + " with pan input " +
                       std::to_string(moment));
          std::vector<uint32_t> screen;
          std::string job;
          std::pair<int, int> pointer;
          EXPECT_EQ(run_pan(&job, kind, repaint, moment, keys_at, &aims, &screen, &pointer),
                    quiet);
          EXPECT_TRUE(job == quiet_job) << "the saved job differs";
          std::string box;
          EXPECT_EQ(pointer, quiet_pointer) << "the pointer leapt";
          EXPECT_EQ(count_differing(screen, quiet_screen, &box), 0) << box;
        }
      }
    }
  }
}

}  // namespace
