// A click in a form acts once, on what is under the pointer, the first time: a hand clicks into
// a value on another row (its motion and the press queued together, as a real window delivers
// them), types, and clicks OK once; a click on a choice of another row changes it at once. The
// field that had the keys gives them up on the click and the click goes on to the row it was
// aimed at, whatever kind of field stood there.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/transform_all.h"
#include "editor/font_picker.h"
#include "pages/cam_tool_form.h"
#include "pages/settings_dialogs.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "tests/pages/tool_list_fixture.h"
#include "screen/event_queue.h"
#include "store/line_list.h"
#include "ui/dialog_form.h"
#include "ui/message_box.h"
#include "ui/text_window.h"
#include "tests/support/listed_tool_number.h"

namespace {

class FormClicks : public ToolListFixture {
 protected:
  static bool form_open() { return g_field.running_form != nullptr; }
  // A window of its own runs (a list or a form over the screen's own).
  static bool window_open() { return g_windows.active != nullptr; }

  // Lines with ids for a list the test runs, made the way its callers make them.
  static void push_lines(const std::vector<std::pair<const char*, int16_t>>& lines) {
    push_list();
    clear_current_list();
    for (const auto& [text, id] : lines) {
      TextLine* line = append_line(text);
      if (line != nullptr) line->id = id;
    }
  }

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

  // An outside contour cut by a flat tool: its tip diameter and width are locked rows.
  static CamParams flat_tool_contour() {
    CamParams block;
    block.operation = CAM_OP_CONTOUR_OUTSIDE;
    block.finishing.tool_number = test_tool_number(1);
    block.finishing.shape = TOOL_SHAPE_FLAT;
    block.finishing.size = 0.125f;
    block.finishing.cut_width = 0.125f;
    block.finishing.feed = 10.0f;
    block.finishing.rpm = 12000;
    return block;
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
  CamParams block = flat_tool_contour();
  CamParams pocket = block;
  pocket.operation = CAM_OP_SPIRAL_POCKET;
  struct Case {
    const char* what;
    std::function<int()> run;
    const char* label;
    const char* typed;  // "": the click alone (a choice)
    std::function<bool()> kept;
    // The word the field says about what it read, which the hand answers before the click on
    // OK goes on (null: none). The box brings the pointer onto itself; the click still acts
    // where it was pressed.
    const char* told = nullptr;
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
      // A text that is not one number is refused with a word, and the field keeps its value.
      {"preferences, a length not read whole", edit_preferences, "Clearance over curved surfaces:",
       "1.2.3", [] { return g_preferences.surface_clearance == Preferences{}.surface_clearance; },
       "\"1.2.3\" is not a number as it stands: the field keeps 0.05."},
      // So is a value outside the field's range.
      {"preferences, a delay beyond its range", edit_preferences, "Drawing page delay (ticks):",
       "9", [] { return g_preferences.drawing.hover_delay == Preferences{}.drawing.hover_delay; },
       "9 is outside 1 to 5: the field keeps 2."},
      {"grid and snap, a step of 0", grid_options_dialog, "Step of the arrow keys:", "0",
       [] { return g_preferences.nudge == Preferences{}.nudge; },
       "0 is below 0.001: the field keeps 0.05."},
      {"tool form of a pocket, a stepover beyond 100",
       [&pocket] { return run_cam_tool_form(&pocket, 0, nullptr) ? 1 : 0; }, "Stepover:", "150",
       [&pocket] { return pocket.finishing.stepover_percent == 0; },
       "150 is outside 1 to 100: the field keeps 0."},
      // The block is the one a case above gave a feed of 25.
      {"tool form, a feed not read whole",
       [&block] { return run_cam_tool_form(&block, 0, nullptr) ? 1 : 0; }, "Feed:", "3.5.1",
       [&block] { return block.finishing.feed == 25.0f; },
       "\"3.5.1\" is not a number as it stands: the field keeps 25."},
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
    const int boxes = g_message_box.shown_count;
    click_ok();
    if (c.told != nullptr)
      when([boxes] { return g_message_box.shown_count > boxes; },
           [] { headless_inject_keystroke(VK_RETURN, 0); });
    // A form still open after the click is left by Esc (the entry, then the form), so that the
    // case fails instead of waiting for ever.
    for (int k = 0; k < 3; ++k) when(form_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    EXPECT_EQ(c.run(), 1) << "one click on OK did not accept the form";
    EXPECT_TRUE(c.kept()) << "the form does not hold what the clicks and keys gave it";
    EXPECT_FALSE(form_open());
    if (c.told != nullptr) {
      EXPECT_EQ(g_message_box.last_text, c.told);
    }
    steps().clear();
  }
}

// A click on a locked row of the tool form (a flat tool's tip diameter) gives the keys to no
// neighbour: the field that had them, the tool's, keeps them. (The form once passed the keys
// down from the locked row while the pointer, still on it, brought them back up, for ever.)
TEST_F(FormClicks, AClickOnALockedRowOfTheToolFormHandsTheKeysToNoNeighbour) {
  CamParams block = flat_tool_contour();
  std::string keys_after;
  take_focus_and_pointer(20, 20);
  click_value_of("Tip diameter:");
  when(form_open, [&] {
    const TextWindow* w = window_of(g_field.running_form);
    keys_after = row_text(w->top_row + w->cursor_row, 0, g_field.value_column);
  });
  for (int k = 0; k < 3; ++k) when(form_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  run_cam_tool_form(&block, 0, nullptr);
  EXPECT_NE(keys_after.find("Tool:"), std::string::npos)
      << "the keys went to \"" << keys_after << "\"";
  EXPECT_FALSE(form_open());
}

// Outside a modal window a click closes it as Esc does, in every kind: a form, the Show
// dialog's check list, a font list. The click is taken there: nothing under the window reads
// it afterwards. (The Show dialog once let such clicks go by unanswered.)
TEST_F(FormClicks, AClickOutsideAModalWindowClosesItAsEscAndNothingUnderItTakesIt) {
  struct Case {
    const char* what;
    std::function<int()> run;
    int cancelled;  // what the run gives when it was left
  };
  const Case cases[] = {
      {"a form", edit_preferences, 0},
      {"the Show dialog's check list", display_options_dialog, 0},
      {"a font list",
       [] {
         push_lines({{"Alpha", 7}, {"Beta", 8}, {"Gamma", 9}});
         return run_font_list("Fonts", FONT_LIST_FIRST_LINE);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    take_focus_and_pointer(300, 200);
    // A click at the screen's bottom-left corner, outside the window.
    when(window_open, [] { hand_click(4, SCREEN_HEIGHT - 4); });
    for (int k = 0; k < 3; ++k) when(window_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    EXPECT_EQ(c.run(), c.cancelled);
    EXPECT_EQ(steps().size(), 3u) << "the click outside did not close the window";
    EXPECT_FALSE(input_code_pending(EVENT_LEFT_DOWN)) << "the click went on under the window";
    steps().clear();
    flush_input();
  }
}

// The pointer over a font list (the TrueType faces, the stroke fonts, the symbols): the cursor
// follows it from row to row, and a click on a line chooses that line. Once the list answered
// only keys.
TEST_F(FormClicks, APointerOverAFontListMovesItsCursorAndAClickChoosesTheLine) {
  take_focus_and_pointer(300, 200);
  int cursor_row_seen = -1;
  const auto line_middle = [](int row, int* x, int* y) {
    const TextWindow* w = g_windows.active;
    cell_centre(w->top_row + row, w->left_column + 2, x, y);
  };
  when(window_open, [&] {
    int x = 0, y = 0;
    line_middle(1, &x, &y);
    headless_inject_mouse_move(x, y);
  });
  when(window_open, [&] { cursor_row_seen = g_windows.active->cursor_row; });
  when(window_open, [&] {
    int x = 0, y = 0;
    line_middle(2, &x, &y);
    hand_click(x, y);
  });
  for (int k = 0; k < 3; ++k) when(window_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  push_lines({{"Alpha", 7}, {"Beta", 8}, {"Gamma", 9}});
  EXPECT_EQ(run_font_list("Fonts", FONT_LIST_FIRST_LINE), 9) << "the click did not choose the line under it";
  EXPECT_EQ(cursor_row_seen, 1) << "the cursor did not follow the pointer";
}

}  // namespace
