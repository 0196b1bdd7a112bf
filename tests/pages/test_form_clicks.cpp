// A click in a form acts once, on what is under the pointer, the first time: a hand clicks into
// a value on another row (its motion and the press queued together, as a real window delivers
// them), types, and clicks OK once; a click on a choice of another row changes it at once. The
// field that had the keys gives them up on the click and the click goes on to the row it was
// aimed at, whatever kind of field stood there.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pages/cam_tool_form.h"
#include "pages/settings_dialogs.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "tests/pages/tool_list_fixture.h"
#include "ui/dialog_form.h"
#include "ui/text_window.h"

namespace {

class FormClicks : public ToolListFixture {
 protected:
  static bool form_open() { return g_field.running_form != nullptr; }

  // The middle of a cell of the running form, in the face it is drawn in.
  static void cell_centre(int row, int column, int* x, int* y) {
    const CellMetrics& cells = g_display.current;
    *x = column * cells.cell_width + cells.cell_width / 2;
    *y = row * cells.cell_height + cells.cell_height / 2;
  }

  // A hand's click: the pointer's way there and the button, all queued before the program
  // reads any of it.
  static void hand_click(int x, int y) {
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
  }

  // Clicks the first cell of the value of the row labelled `label`.
  void click_value_of(const std::string& label) {
    when(form_open, [this, label] {
      const TextWindow* w = window_of(g_field.running_form);
      for (int r = 0; r < w->line_count; ++r) {
        const int row = w->top_row + r;
        if (row_text(row, 0, g_field.value_column).find(label) == std::string::npos) continue;
        int x = 0, y = 0;
        cell_centre(row, g_field.value_column, &x, &y);
        hand_click(x, y);
        return;
      }
      ADD_FAILURE() << "no row labelled " << label << "\n" << screen_text();
    });
  }

  // Clicks OK, the first label of the form's bar, which starts at the value column. (While a
  // value is typed its entry is the active window, not the form.)
  void click_ok() {
    when(form_open, [] {
      int x = 0, y = 0;
      cell_centre(window_of(g_field.running_form)->top_row, g_field.value_column, &x, &y);
      hand_click(x, y);
    });
  }
};

TEST_F(FormClicks, AClickActsOnTheRowItIsAimedAtAndOneClickOnOkAccepts) {
  CamParams block;
  block.operation = CAM_OP_CONTOUR_OUTSIDE;
  block.finishing.tool_number = 1;
  block.finishing.shape = TOOL_SHAPE_FLAT;
  block.finishing.size = 0.125f;
  block.finishing.cut_width = 0.125f;
  block.finishing.feed = 10.0f;
  block.finishing.rpm = 12000;
  struct Case {
    const char* what;
    std::function<int()> run;
    const char* label;
    const char* typed;  // "": the click alone (a choice)
    std::function<bool()> kept;
  };
  const Case cases[] = {
      {"preferences, a number", edit_preferences, "Drawing page delay (ticks):", "4",
       [] { return g_preferences.drawing.hover_delay == 4; }},
      {"preferences, a choice", edit_preferences, "Show node markers?", "",
       [] { return g_preferences.default_job.show_node_markers == 0; }},
      // A heading takes no keys: the click is handed to no neighbour, and OK still takes one.
      {"preferences, a heading", edit_preferences, "A new job's settings", "",
       [] {
         return g_preferences.drawing.hover_delay == Preferences{}.drawing.hover_delay &&
                g_preferences.default_job.show_node_markers == 1;
       }},
      {"grid and snap, a length", grid_options_dialog, "Step of the arrow keys:", "0.25",
       [] { return g_preferences.nudge == 0.25f; }},
      {"grid and snap, a choice", grid_options_dialog, "Snap to nodes?", "",
       [] { return g_job_settings.node_snap_off == 1; }},
      {"more job settings, a choice", edit_job_options, "Climb milling?", "",
       [] { return g_job_settings.climb_milling == 0; }},
      {"tool form, a feed", [&block] { return run_cam_tool_form(&block, 0, nullptr) ? 1 : 0; },
       "Feed:", "25", [&block] { return block.finishing.feed == 25.0f; }},
      {"tool form, a speed", [&block] { return run_cam_tool_form(&block, 0, nullptr) ? 1 : 0; },
       "Spindle speed:", "18000", [&block] { return block.finishing.rpm == 18000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_preferences = Preferences{};
    g_preferences.default_job.show_node_markers = 1;
    g_job_settings.node_snap_off = 0;
    g_job_settings.climb_milling = 1;
    take_focus_and_pointer(20, 20);
    click_value_of(c.label);
    if (*c.typed != '\0') {
      // The click put the caret where it landed; the old value goes first.
      press(VK_BACK, WINDOW_MOD_CTRL);
      type(c.typed);
    }
    click_ok();
    // A form still open after the click is left by Esc (the entry, then the form), so that the
    // case fails instead of waiting for ever.
    for (int k = 0; k < 3; ++k) when(form_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    EXPECT_EQ(c.run(), 1) << "one click on OK did not accept the form";
    EXPECT_TRUE(c.kept()) << "the form does not hold what the clicks and keys gave it";
    EXPECT_FALSE(form_open());
    steps().clear();
  }
}

}  // namespace
