// The value forms through the event queue on the headless screen: an empty undo store and edit
// session, the drawing's commands connected, a view of 10 pixels a unit, and a typist who
// answers the form's waits with clicks on its controls, typed fields and boxes closed. The test
// queues its steps, then runs the form; checks queued with then() run while the form waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../editor/editor_fixture.h"
#include "commands/connect_commands.h"
#include "commands/value_form.h"
#include "editor/drawing_commands.h"
#include "editor/edit_session.h"
#include "editor/undo_store.h"
#include "editor/view.h"
#include "geometry/item_edit_state.h"
#include "platform/headless.h"
#include "records/preferences.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/hover.h"
#include "store/catalogue.h"
#include "ui/message_box.h"
#include "tests/editor/drawing_window.h"
#include "tests/support/idle_typist.h"
#include "ui/message_box.h"
#include "ui/popups.h"

// The pointer moves onto a world point of the drawing, rests there while the form's hover
// search finds what lies under it, then clicks.
inline void typist_click_world(PointF p) {
  g_typist.steps.push_back([p] {
    int x = 0;
    int y = 0;
    world_to_screen(p, &x, &y);
    y += g_view.area_top;
    ASSERT_LT(x, g_view.area_width);
    headless_inject_mouse_move(x, y);
    g_typist.steps.push_front([x, y] {
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    });
    g_typist.steps.push_front([] {});
  });
}

// The right button pressed and let go at a pixel, as one step of the typist.
inline void typist_right_click_pixel(int x, int y) {
  headless_inject_mouse_move(x, y);
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, true, x, y);
  headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, false, x, y);
}
// A right click on a world point of the drawing.
inline void typist_right_click_world(PointF p) {
  g_typist.steps.push_back([p] {
    int x = 0;
    int y = 0;
    world_to_screen(p, &x, &y);
    typist_right_click_pixel(x, y + g_view.area_top);
  });
}
// A right click in the middle of the open form's control with the id.
inline void typist_right_click_control(int id) {
  g_typist.steps.push_back([id] {
    const ScreenControl* c = find_control(id);
    ASSERT_NE(c, nullptr) << id;
    typist_right_click_pixel(c->x + c->hit_width / 2, c->y + c->hit_height / 2);
  });
}

// The first line of the message area under the drawing shows the text, wherever across a cell
// and on whichever pixel row of the line's cell it starts, in whichever face the area took for it
// (a smaller one for a text of more rows than the band holds).
inline bool message_area_shows(const std::string& wanted, FaceRole role);
inline bool message_area_shows(const std::string& wanted) {
  for (FaceRole role : {FACE_ROLE_NORMAL, FACE_ROLE_SMALL, FACE_ROLE_TINY})
    if (message_area_shows(wanted, role)) return true;
  return false;
}
inline bool message_area_shows(const std::string& wanted, FaceRole role) {
  const FontFace& face = *interface_face(g_display.presets[role].face_index);
  if (face.cell_width <= 0) return false;
  const int count = g_display.screen_width / face.cell_width;
  const int top = g_view.area_bottom + g_display.presets[FACE_ROLE_NORMAL].cell_height / 3;
  for (int y = top; y < top + face.cell_height; ++y) {
    for (int x = 0; x < face.cell_width; ++x) {
      std::string text;
      for (int i = 0; i < count; ++i) {
        const CellRead read = read_cell_at_pixel(*window_surface(), face, x + i * face.cell_width, y);
        text.push_back(read.matched ? static_cast<char>(read.glyph) : '?');
      }
      if (text.find(wanted) != std::string::npos) return true;
    }
  }
  return false;
}

// Answers the "Help me!" tour of an open form: each box, once up, is noted in `seen` and closed
// by a typed key; after `keys` boxes the next one is closed by Esc instead (keys 5: none is).
// The window asks for a repaint at box `repaint_at` (-1: at none): in the same pump as the key,
// or first on its own, the key following after the program has waited.
inline void typist_answer_tour(int keys, std::vector<std::string>* seen, int repaint_at = -1,
                               bool repaint_alone = false) {
  for (int k = 0; k < 5 && k <= keys; ++k) {
    const int vk = k < keys ? 0 : VK_ESCAPE;
    const bool repaint = k == repaint_at;
    const std::function<void()> answer = [vk, seen] {
      seen->push_back(g_message_box.last_text);
      if (vk == VK_ESCAPE) headless_inject_keystroke(vk, 0);
      else headless_inject_text(" ");  // any typed key
    };
    // The next box is up once its text differs from the last one seen.
    g_typist.steps.push_back(typist_step_when(
        [seen] {
          return g_popups.current != nullptr &&
                 (seen->empty() || g_message_box.last_text != seen->back());
        },
        [repaint, repaint_alone, answer] {
          if (repaint) headless_inject_expose();
          if (!repaint || !repaint_alone) {
            answer();
            return;
          }
          g_typist.steps.push_front(answer);
          g_typist.steps.push_front([] { headless_advance_clock(500); });
        }));
  }
}

// The tour's boxes seen are catalogue messages 8200 on, in order.
inline void expect_tour_texts(const std::vector<std::string>& seen) {
  for (size_t k = 0; k < seen.size(); ++k) {
    get_message(8200 + static_cast<int>(k));
    EXPECT_EQ(seen[k], message_text()) << 8200 + k;
  }
}

// Where a form's first display brings the pointer: one resting over the drawing goes into the
// panel (20 cells left of the screen's right edge, 2 rows below the drawing's top), where the
// keys are the form's; one already over the panel stays where it is.
struct PanelGlideCase {
  const char* what;
  int x, y;            // where the pointer rests when the form opens
  int want_x, want_y;  // where it is when the form reads its first key
};
inline std::vector<PanelGlideCase> panel_glide_cases() {
  const int cw = g_display.presets[FACE_ROLE_MENU].cell_width;
  const int ch = g_display.presets[FACE_ROLE_MENU].cell_height;
  const int panel_x = g_display.screen_width - 20 * cw;
  const int panel_y = g_view.area_top + 2 * ch;
  return {{"over the drawing", 100, g_view.area_top + 100, panel_x, panel_y},
          {"over the panel", panel_x + 8, panel_y + 40, panel_x + 8, panel_y + 40}};
}

class ValueFormFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    reset_undo_store();
    reset_edit_session();
    reset_item_edit();
    reset_value_form();
    reset_pick_marker();
    g_preferences.current_page = PAGE_DRAWING;
    set_view(10.0f, -10.0f, 30.0f);
    connect_drawing_commands();
    capture_at(300, 300);
    start_typist();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    g_events.quit_requested = false;
    while (poll_input_code(0) != 0) {
    }
    close_drawing_window(window_);
    window_ = nullptr;
    reset_drawing_commands();
    undo_clear();
    discard_originals();
    EditorFixture::TearDown();
  }

  // The drawing in its window, for a form to run over.
  void open_drawing() {
    close_drawing_window(window_);
    window_ = open_drawing_window();
  }

  static void click_pixel(int x, int y, int button = WINDOW_BUTTON_LEFT) {
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(button, true, x, y);
    headless_inject_mouse_button(button, false, x, y);
  }
  // A click in the middle of the open form's control with the id, found when the step runs.
  static void click_control(int id) {
    g_typist.steps.push_back([id] {
      const ScreenControl* c = find_control(id);
      ASSERT_NE(c, nullptr) << id;
      click_pixel(c->x + c->hit_width / 2, c->y + c->hit_height / 2);
    });
  }
  static void click_world(PointF p) { typist_click_world(p); }
  // Types a value into the field being edited (nothing: leaves it as it is) and moves on.
  static void type_field(const std::string& text) {
    if (!text.empty()) typist_text(text);
    typist_key(VK_DOWN);
  }
  static void then(std::function<void()> check) { g_typist.steps.push_back(std::move(check)); }


  // Once a box is up: presses a key at every wait until it has closed (a key that arrives while
  // the box glides the pointer onto itself is taken by the glide).
  static std::function<void()> press_until_closed(int tries = 60) {
    return [tries] {
      if (g_popups.current == nullptr || tries == 0) return;
      headless_inject_keystroke(VK_SPACE, 0);
      g_typist.steps.push_front(press_until_closed(tries - 1));
    };
  }
  // Waits for a box holding the text and closes it.
  static void answer_box(const std::string& text) {
    g_typist.steps.push_back(typist_step_when(
        [text] {
          return g_popups.current != nullptr &&
                 g_message_box.last_text.find(text) != std::string::npos;
        },
        [text] {
          EXPECT_NE(g_message_box.last_text.find(text), std::string::npos);
          press_until_closed()();
        }));
  }
  // Once the box has closed, the user quits the program (a quit request is never dropped as
  // queued keys are): the form ends as by Esc.
  static void quit_after_box() {
    g_typist.steps.push_back(typist_step_when([] { return g_popups.current == nullptr; },
                                              [] { post_quit_request(); }));
  }

  TextLine* window_ = nullptr;
};
