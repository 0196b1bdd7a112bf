// The tool list window and its record dialog, driven through the event queue: the list keeps one
// blank tool at its end and drops it when taken, the dialog's stored limits, the shape change
// that asks for the size again, the taper typed in degrees and kept in radians, PgDn to the next
// tool, an empty list's default tool, and the saved file read back field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cam/tools.h"
#include "pages/tool_list_page.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/message_ids.h"
#include "store/store_host.h"
#include "tests/pages/tool_list_fixture.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/list_window.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "ui/run_window.h"

namespace {

class ToolListTest : public ToolListFixture {
 protected:
  static bool list_open() {
    return g_windows.active != nullptr && g_windows.active == window_of(g_tool_list_page.window) &&
           g_field.running_form == nullptr;
  }
  static bool dialog_open() { return g_field.running_form != nullptr; }

  void SetUp() override {
    ToolListFixture::SetUp();
    reset_message_box();
    g_store_host.show_text_box = show_text_box;
  }
  void TearDown() override {
    reset_store_host();
    ToolListFixture::TearDown();
  }

  static void open_list(const std::vector<std::pair<std::string, ToolRecord>>& tools) {
    open_tool_list(tools);
  }

  // Down presses from the shape row (where a named tool's dialog opens) to the row: the tip row
  // of a tool without a tip is passed over.
  static void walk_to(int row, bool tapered = false) {
    for (int r = TOOL_ROW_SHAPE; r < row; ++r)
      if (r + 1 != TOOL_ROW_TIP || tapered) press(VK_DOWN);
  }

  // Del clears the field, then the value is typed and entered.
  static void retype(const std::string& text) {
    press(VK_DELETE);
    type(text);
    press(VK_RETURN);
  }

  static ToolRecord mill(float diameter, int16_t number) {
    ToolRecord tool = new_tool_record();
    tool.shape = TOOL_SHAPE_FLAT;
    tool.size = diameter;
    tool.tool_number = number;
    return tool;
  }

  // The tools of list slot 8 (or of the window when it holds them).
  static std::vector<std::pair<std::string, ToolRecord>> tools() {
    std::vector<std::pair<std::string, ToolRecord>> out;
    const TextWindow* w = window_of(g_tool_list_page.window);
    for (const TextLine* line = w->first_line; line != nullptr; line = line->next) {
      ToolRecord tool;
      EXPECT_TRUE(line_tool_record(line, &tool));
      out.emplace_back(line->text, tool);
    }
    return out;
  }
};

TEST_F(ToolListTest, TheLastNamedToolGetsABlankOneBelowWhichIsGoneWhenAToolIsTaken) {
  open_list({{"Quarter mill", mill(0.25f, 1)}, {"V 60", new_tool_record()}});
  size_t lines_at_last = 0;
  press(VK_DOWN);
  when(list_open, [&] {
    lines_at_last = 0;
    for (const TextLine* l = g_lists.current.first; l != nullptr; l = l->next) ++lines_at_last;
    headless_inject_keystroke(VK_UP, 0);
  });
  press(VK_RETURN);
  ToolRecord chosen;
  ASSERT_TRUE(choose_tool_from_list(&chosen, 0));
  EXPECT_EQ(lines_at_last, 3u);  // the blank tool below the last named one
  EXPECT_EQ(chosen.tool_number, 1);
  EXPECT_FLOAT_EQ(chosen.size, 0.25f);
  const auto after = tools();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].first, "V 60");
}

// Opened from a tool row, the list stands on that row's tool, wherever it was left: Enter,
// taken as "keep it", keeps the tool.
TEST_F(ToolListTest, TheListOpensOnTheToolOfTheRowItWasOpenedFrom) {
  open_list({{"Vee 60", mill(0.25f, 3)}, {"Flat 1/4", mill(0.25f, 1)},
             {"Ball 1/8", mill(0.125f, 7)}, {"Flat 1/2", mill(0.5f, 12)}});
  for (const int16_t number : {7, 1, 12, 3}) {
    SCOPED_TRACE(number);
    when(list_open, [] { headless_inject_keystroke(VK_RETURN, 0); });
    ToolRecord chosen;
    ASSERT_TRUE(choose_tool_from_list(&chosen, number));
    EXPECT_EQ(chosen.tool_number, number);
  }
}

// The hand's ways to a tool: a click on the tool the bar stands on, a second click on a tool
// clicked once, or a double-click, take it as Enter does; a click on another row only moves the
// bar; the pointer coming into the list from its right, passing out of it past its right side,
// or moving along a row, opens no tool's form. The list once took a tool by Enter only, and the
// pointer arriving from the right, or leaving past the right side, opened the settings form of
// the tool under the bar.
TEST_F(ToolListTest, TheHandTakesAToolByClicksAndOpensNothingByMoving) {
  struct Case {
    const char* name;
    std::vector<int> rows;  // rows clicked in turn (-1: the pointer comes in from the right,
                            // -2: it goes out past the right side)
    bool double_click;      // the last two clicks come as one double-click
    int taken;              // the tool number taken; 0: none (Esc ends the list)
  };
  const Case cases[] = {
      {"a click on the tool the bar stands on", {0}, false, 1},
      {"a second click on a tool clicked once", {1, 1}, false, 2},
      {"a double-click", {1, 1}, true, 2},
      {"a click on another row only moves the bar", {1}, false, 0},
      {"the pointer comes in from the right", {-1}, false, 0},
      {"the pointer goes out past the right side", {-2}, false, 0},
  };
  // The hand's steps wait for the list through the idle typist, not the fixture's queued keys.
  start_typist();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program has the focus and its own pointer, as a hand's clicks find it.
    take_focus_and_pointer(40, 40);
    open_list({{"Quarter mill", mill(0.25f, 1)}, {"Eighth mill", mill(0.125f, 2)}});
    bool form_opened = false;
    const auto at_row = [](int row, int* x, int* y) {
      const TextWindow* w = g_windows.active;
      const int cw = g_display.current.cell_width;
      const int ch = g_display.current.cell_height;
      *x = (w->left_column + 3) * cw + cw / 2;
      *y = (w->top_row + row) * ch + ch / 2;
    };
    for (size_t k = 0; k < c.rows.size(); ++k) {
      const int row = c.rows[k];
      const bool quick = c.double_click && k + 1 == c.rows.size();
      if (k > 0 && !quick) g_typist.steps.push_back([] { headless_advance_clock(1000); });
      g_typist.steps.push_back(typist_step_when(list_open, [row, at_row] {
        int x = 0, y = 0;
        at_row(std::max(row, 0), &x, &y);
        if (row >= 0) {
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
          return;
        }
        // From beside the list's right edge, across it, onto the first tool's name; or from the
        // name out across the edge: half a cell a move, a move read before the next comes, as a
        // hand's glide is.
        const TextWindow* w = g_windows.active;
        const int right = (w->right_column + 4) * g_display.current.cell_width;
        const int moves = 2 * (right - x) / g_display.current.cell_width;
        for (int step = moves; step >= 0; --step) {
          const int along = row == -1 ? step : moves - step;
          const int to_x = right - (right - x) * along / moves;
          g_typist.steps.push_front([to_x, y] {
            headless_advance_clock(17);
            headless_inject_mouse_move(to_x, y);
          });
        }
      }));
    }
    g_typist.steps.push_back([&form_opened] {
      form_opened = form_opened || dialog_open();
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    typist_key(VK_ESCAPE);  // the list again, after a form that opened
    ToolRecord chosen = mill(9, 0);
    const bool taken = choose_tool_from_list(&chosen, 0);
    EXPECT_EQ(taken ? chosen.tool_number : 0, c.taken);
    EXPECT_FALSE(form_opened) << "a tool's form opened";
    g_typist.steps.clear();
    // The next case opens a list of its own.
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
  }
}

// The list on its own (the Utilities page's button) takes no tool for anything: a tool the hand
// takes by clicks opens its form, as Right does, and the list is there again after it; Enter
// leaves the list. A double-click there once closed the list and opened nothing.
TEST_F(ToolListTest, OnItsOwnTheListOpensTheToolTheHandTakes) {
  struct Case {
    const char* name;
    std::vector<int> rows;  // rows clicked in turn; none: Enter
    bool double_click;
    const char* opened;  // the tool whose form opened, "" none
  };
  const Case cases[] = {
      {"a double-click", {1, 1}, true, "Eighth mill"},
      {"a second click on a tool clicked once", {1, 1}, false, "Eighth mill"},
      {"a click on the tool the bar stands on", {0}, false, "Quarter mill"},
      {"Enter", {}, false, ""},
  };
  start_typist();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    take_focus_and_pointer(40, 40);
    open_list({{"Quarter mill", mill(0.25f, 1)}, {"Eighth mill", mill(0.125f, 2)}});
    for (size_t k = 0; k < c.rows.size(); ++k) {
      const int row = c.rows[k];
      const bool quick = c.double_click && k + 1 == c.rows.size();
      if (k > 0 && !quick) g_typist.steps.push_back([] { headless_advance_clock(1000); });
      g_typist.steps.push_back(typist_step_when(list_open, [row] {
        const TextWindow* w = g_windows.active;
        const int x = (w->left_column + 3) * g_display.current.cell_width;
        const int y = (w->top_row + row) * g_display.current.cell_height +
                      g_display.current.cell_height / 2;
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
      }));
    }
    if (c.rows.empty()) typist_key(VK_RETURN);
    std::string opened;
    bool list_after_form = false;
    // The tool under the list's bar while its form is open.
    g_typist.steps.push_back(typist_step_when(dialog_open, [&opened] {
      opened = window_of(g_tool_list_page.window)->current_line->text;
      headless_inject_keystroke(VK_ESCAPE, 0);
    }));
    g_typist.steps.push_back(typist_step_when(list_open, [&list_after_form] {
      list_after_form = true;
      headless_inject_keystroke(VK_ESCAPE, 0);
    }));
    run_tool_list();
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(list_after_form, c.opened[0] != 0) << "the list was not there after the form";
    g_typist.steps.clear();
    flush_input();
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
  }
}

// With a tool's form open below the list, a click on another tool of the list chooses that
// tool as a click on a list does: the form closes (what was typed in it kept), the list stays
// with its bar on the clicked tool, and Enter takes it. The click once closed the form and the
// list together, and nothing was taken.
TEST_F(ToolListTest, AClickOnTheListWhileAToolsFormIsOpenChoosesTheClickedTool) {
  start_typist();
  take_focus_and_pointer(40, 40);
  open_list({{"Quarter mill", mill(0.25f, 1)}, {"Eighth mill", mill(0.125f, 2)},
             {"Sixteenth mill", mill(0.0625f, 3)}});
  bool form_closed_by_click = false;
  g_typist.steps.push_back(typist_step_when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); }));
  g_typist.steps.push_back(typist_step_when(dialog_open, [] {
    // Onto the third tool's name, above the form.
    const TextWindow* list = window_of(g_tool_list_page.window);
    const int x = list->pixel_left + 3 * g_display.presets[FACE_ROLE_NORMAL].cell_width;
    const int y = list->pixel_top + 2 * (list->pixel_bottom - list->pixel_top) / list->rows +
                  (list->pixel_bottom - list->pixel_top) / list->rows / 2;
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
  }));
  g_typist.steps.push_back(typist_step_when(list_open, [&form_closed_by_click] {
    form_closed_by_click = true;
    headless_inject_keystroke(VK_RETURN, 0);
  }));
  ToolRecord chosen = mill(9, 0);
  const bool taken = choose_tool_from_list(&chosen, 0);
  g_typist.steps.clear();
  EXPECT_TRUE(form_closed_by_click) << "the click left the form open";
  EXPECT_TRUE(taken) << "the click closed the list";
  EXPECT_EQ(taken ? chosen.tool_number : 0, 3);
}

TEST_F(ToolListTest, EnterOnTheBlankToolTakesNothingAndEscTakesNothing) {
  open_list({{"Quarter mill", mill(0.25f, 1)}});
  press(VK_DOWN);    // the blank tool
  press(VK_RETURN);  // refused there
  press(VK_ESCAPE);
  ToolRecord chosen = mill(9, 9);
  EXPECT_FALSE(choose_tool_from_list(&chosen, 0));
  EXPECT_EQ(chosen.tool_number, 9);
  EXPECT_EQ(tools().size(), 1u);
}

// The dialog's stored limits, by the value typed into each row; a value beyond them is told
// with the value kept (it once changed in the field without a word).
// A stepover or ramp beyond its limits is refused with a word, and the tool keeps its value.
TEST_F(ToolListTest, TheDialogRefusesStepoverAndRampBeyondTheirLimits) {
  struct Case {
    int row;
    const char* typed;
    int stepover;
    int ramp;
    const char* told;  // a word of the box that tells the value kept; "" for no box
  };
  const Case cases[] = {
      {TOOL_ROW_STEPOVER, "150", 45, 90, "keeps 45 %"},
      {TOOL_ROW_STEPOVER, "30", 30, 90, ""},
      {TOOL_ROW_RAMP, "5", 45, 90, "keeps 90."},
      {TOOL_ROW_RAMP, "0", 45, 90, "keeps 90."},
      {TOOL_ROW_RAMP, "60", 45, 60, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in row " + std::to_string(c.row));
    reset_message_box();
    open_list({{"Quarter mill", mill(0.25f, 1)}});
    when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
    walk_to(c.row);
    retype(c.typed);
    if (*c.told != 0) press(VK_RETURN);  // puts the box away
    press(VK_ESCAPE);
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    choose_tool_from_list(nullptr, 0);
    const auto after = tools();
    ASSERT_GE(after.size(), 1u);
    EXPECT_EQ(after[0].second.stepover_percent, c.stepover);
    EXPECT_EQ(after[0].second.ramp_angle, c.ramp);
    if (*c.told != 0)
      EXPECT_NE(g_message_box.last_text.find(c.told), std::string::npos) << g_message_box.last_text;
    else
      EXPECT_EQ(g_message_box.last_text, "");
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
  }
}

// A feed of 0 would stand the tool still at its first cut in every program: refused with a word
// why, and the tool keeps its feed; any other feed is taken.
TEST_F(ToolListTest, AFeedOfZeroIsRefusedAndTheToolKeepsItsFeed) {
  struct Case {
    const char* typed;
    float feed;
    bool told;
  };
  for (const Case& c : {Case{"0", 15.0f, true}, Case{"22.5", 22.5f, false}}) {
    SCOPED_TRACE(c.typed);
    reset_message_box();
    ToolRecord quarter = mill(0.25f, 1);
    quarter.feed = 15.0f;
    open_list({{"Quarter mill", quarter}});
    when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
    walk_to(TOOL_ROW_FEED);
    retype(c.typed);
    if (c.told) press(VK_RETURN);  // puts the box away
    press(VK_ESCAPE);
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    choose_tool_from_list(nullptr, 0);
    EXPECT_EQ(g_message_box.last_text.find("feed of 0") != std::string::npos, c.told)
        << g_message_box.last_text;
    const auto after = tools();
    ASSERT_GE(after.size(), 1u);
    EXPECT_FLOAT_EQ(after[0].second.feed, c.feed);
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
  }
}

// A size of 0 is no tool: refused at once with the shape's word, and the tool keeps the size it
// had, also when Del emptied the field first (the refusal once went back to the 0 Del left, and
// the tool's own size was lost); any other size is taken.
TEST_F(ToolListTest, ASizeOfZeroIsRefusedAndTheToolKeepsItsSize) {
  struct Case {
    const char* keys;  // typed on the size row, Enter after
    float size;
    bool told;
  };
  for (const Case& c : {Case{"\x7f" "0", 0.25f, true}, Case{"\x7f" "0.5", 0.5f, false}}) {
    SCOPED_TRACE(c.keys);
    reset_message_box();
    open_list({{"Quarter mill", mill(0.25f, 1)}});
    when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
    walk_to(TOOL_ROW_SIZE);
    const char* typed = c.keys;
    if (*typed == '\x7f') {
      press(VK_DELETE);
      ++typed;
    }
    type(typed);
    press(VK_RETURN);
    if (c.told) press(VK_RETURN);  // puts the box away
    press(VK_ESCAPE);
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    choose_tool_from_list(nullptr, 0);
    EXPECT_EQ(g_message_box.last_text.find("no diameter") != std::string::npos, c.told)
        << g_message_box.last_text;
    const auto after = tools();
    ASSERT_GE(after.size(), 1u);
    EXPECT_FLOAT_EQ(after[0].second.size, c.size);
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
  }
}

// Esc on a tool's dialog gives the list back with the screen below it as it stood before: the
// dialog's frame and rows go (they once stayed drawn under the list until it was left, showing
// the old tool's values while the list's cursor moved on).
TEST_F(ToolListTest, TheToolsDialogLeavesNothingBehindBelowTheList) {
  std::vector<uint32_t> before;
  std::vector<uint32_t> after;
  int from_y = 0;
  int to_y = 0;
  const auto below_list = [&from_y, &to_y](std::vector<uint32_t>* rows) {
    const TextWindow* list = window_of(g_tool_list_page.window);
    const int ch = g_display.current.cell_height;
    // From the row under the list's frame and shadow to the row above the help line.
    from_y = (list->bottom_row + 2) * ch;
    to_y = SCREEN_HEIGHT - 2 * ch;
    hide_pointer();
    const std::vector<uint32_t>& pixels = window_surface()->pixels;
    rows->assign(pixels.begin() + static_cast<std::ptrdiff_t>(from_y) * SCREEN_WIDTH,
                 pixels.begin() + static_cast<std::ptrdiff_t>(to_y) * SCREEN_WIDTH);
  };
  open_list({{"Quarter mill", mill(0.25f, 1)}});
  when(list_open, [&] {
    below_list(&before);
    headless_inject_keystroke(VK_RIGHT, 0);
  });
  when(dialog_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  when(list_open, [&] {
    below_list(&after);
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  choose_tool_from_list(nullptr, 0);
  ASSERT_LT(from_y, to_y);
  EXPECT_TRUE(before == after) << "the dialog's picture stays between pixel rows " << from_y
                               << " and " << to_y;
}

TEST_F(ToolListTest, ANewShapeClearsTheSizeWhichMustBeGivenBeforeLeaving) {
  open_list({{"Quarter mill", mill(0.25f, 1)}});
  when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
  type("t");  // the shape row's pick list: Tapered
  std::string said;
  when(dialog_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  // Refused: the taper angle is 0. The box is read and put away; the angle is typed in degrees.
  press(VK_DOWN);  // puts the box away
  press(VK_DOWN);
  retype("90");
  press(VK_ESCAPE);
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  choose_tool_from_list(nullptr, 0);
  said = g_message_box.last_text;
  const auto after = tools();
  ASSERT_GE(after.size(), 1u);
  EXPECT_EQ(after[0].second.shape, TOOL_SHAPE_TAPERED);
  EXPECT_NEAR(after[0].second.size, M_PI / 2, 1e-6);
  EXPECT_NE(said.find("no taper angle"), std::string::npos) << said;
}

// PgUp and PgDn leave a tool for its neighbour's dialog: a named tool whose new shape has no
// size yet is kept open by them as by Esc, so the list never holds a tool that cuts nothing.
TEST_F(ToolListTest, PgUpAndPgDnDoNotLeaveANamedToolWithoutASize) {
  for (const int key : {VK_PRIOR, VK_NEXT}) {
    SCOPED_TRACE(key == VK_PRIOR ? "PgUp" : "PgDn");
    open_list({{"Quarter mill", mill(0.25f, 1)}, {"Eighth mill", mill(0.125f, 2)}});
    when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
    press(VK_NEXT);  // the second tool's dialog, on its shape row
    when(dialog_open, [] {});
    type("t");  // Tapered: the taper angle is 0
    press(key);  // refused, the box said
    press(VK_DOWN);  // puts the box away
    press(VK_DOWN);
    retype("90");
    press(VK_ESCAPE);
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    reset_message_box();
    choose_tool_from_list(nullptr, 0);
    const std::string said = g_message_box.last_text;
    const auto after = tools();
    ASSERT_GE(after.size(), 2u);
    EXPECT_FLOAT_EQ(after[0].second.size, 0.25f);
    EXPECT_EQ(after[1].second.shape, TOOL_SHAPE_TAPERED);
    EXPECT_NEAR(after[1].second.size, M_PI / 2, 1e-6);
    EXPECT_NE(said.find("no taper angle"), std::string::npos) << said;
    // The next case opens a list of its own.
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
  }
}

TEST_F(ToolListTest, PgDnGoesOnWithTheNextToolsDialog) {
  open_list({{"Quarter mill", mill(0.25f, 1)}, {"Eighth mill", mill(0.125f, 2)}});
  when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
  press(VK_NEXT);  // PgDn: the next tool's dialog
  when(dialog_open, [] {});
  walk_to(TOOL_ROW_NUMBER);
  retype("7");
  press(VK_ESCAPE);
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  choose_tool_from_list(nullptr, 0);
  const auto after = tools();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].second.tool_number, 1);
  EXPECT_EQ(after[1].second.tool_number, 7);
  EXPECT_EQ(after[1].first, "Eighth mill");
}

// A tool's sizes and its feed are in its own unit, which its Units row names, whatever the job's
// (picking it into a job of the other unit converts them all): an inch tool in a millimetre job
// shows "in" behind its diameter and step-down and "in/min" behind its feed until its row says
// Metric.
TEST_F(ToolListTest, TheRecordShowsItsLengthsAndItsFeedInTheToolsUnit) {
  g_job_settings.units = JOB_UNITS_MILLIMETRE;
  ToolRecord tool = mill(0.25f, 1);
  tool.units = TOOL_UNITS_INCH;
  tool.step_down = 0.01f;
  tool.feed = 40.0f;
  open_list({{"Quarter mill", tool}});
  std::string inch, metric;
  when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
  when(dialog_open, [this, &inch] { inch = screen_text(); });
  walk_to(TOOL_ROW_UNITS);
  press(VK_RETURN);
  type("m");
  when(dialog_open, [this, &metric] { metric = screen_text(); });
  press(VK_ESCAPE);
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  choose_tool_from_list(nullptr, 0);
  struct Case {
    const std::string* seen;
    const char* shown;
  };
  const Case cases[] = {
      {&inch, "Diameter: 0.2500 in"},   {&inch, "0.0100 in"},   {&inch, "40.0000 in/min"},
      {&metric, "Diameter: 0.2500 mm"}, {&metric, "0.0100 mm"}, {&metric, "40.0000 mm/min"},
  };
  for (const Case& c : cases)
    EXPECT_NE(c.seen->find(c.shown), std::string::npos) << c.shown << "\n" << *c.seen;
  EXPECT_EQ(inch.find("mm/min"), std::string::npos) << inch;
}

TEST_F(ToolListTest, TheBlankToolNamedBecomesANewToolInTheJobsUnits) {
  for (const uint8_t units : {JOB_UNITS_INCH, JOB_UNITS_MILLIMETRE}) {
    SCOPED_TRACE(units);
    g_job_settings.units = units;
    open_list({{"Quarter mill", mill(0.25f, 1)}});
    press(VK_DOWN);
    when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
    // A blank tool's dialog opens on its name.
    type("Drill");
    press(VK_RETURN);
    press(VK_ESCAPE);
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    choose_tool_from_list(nullptr, 0);
    const auto after = tools();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].first, "Drill");
    EXPECT_EQ(after[1].second.feed, units == JOB_UNITS_INCH ? 15.0f : 300.0f);
    EXPECT_EQ(after[1].second.units, units);
    EXPECT_EQ(g_lists.slots[LIST_SLOT_TOOLS].last, window_of(g_tool_list_page.window)->last_line);
    destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
  }
}

TEST_F(ToolListTest, AnEmptyListGetsTheDefaultToolAndTheSavedFileReadsBack) {
  open_list({});
  press(VK_RETURN);
  ToolRecord chosen;
  ASSERT_TRUE(choose_tool_from_list(&chosen, 0));
  const auto after = tools();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].first, DEFAULT_TOOL_NAME);
  EXPECT_EQ(chosen.tool_number, 1);

  // Saved and read back field by field by this test's own reading of the 32-byte records.
  const auto folder = make_test_folder("tool_list_page");
  const std::string path = (folder / TOOL_FILE_NAME).string();
  ASSERT_EQ(save_tool_list(path), 0);
  const std::string bytes = read_file_bytes(path);
  ASSERT_GE(bytes.size(), 32u);
  const auto* record = reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() - 32);
  float size = 0;
  std::memcpy(&size, record, 4);
  int32_t rpm = 0;
  std::memcpy(&rpm, record + 16, 4);
  EXPECT_NEAR(size, 1.0471976f, 1e-6);
  EXPECT_EQ(rpm, 5000);
  EXPECT_EQ(record[22] | (record[23] << 8), 1);
  EXPECT_EQ(record[24], TOOL_SHAPE_TAPERED);
  EXPECT_EQ(record[26], 45);
  EXPECT_EQ(record[27], 90);
}

// Typing on a named tool opens its record and edits the name, whatever the letter (the list's own
// letter search would take letters first, and 'F' would open the find).
TEST_F(ToolListTest, TypingOnANamedToolStartsItsName) {
  open_list({{"Quarter mill", mill(0.25f, 1)}});
  when(list_open, [] { headless_inject_text("Flat"); });
  when(dialog_open, [] {});
  press(VK_RETURN);
  press(VK_ESCAPE);
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  choose_tool_from_list(nullptr, 0);
  const auto after = tools();
  ASSERT_GE(after.size(), 1u);
  EXPECT_NE(after[0].first.find("Flat"), std::string::npos) << after[0].first;
  EXPECT_FLOAT_EQ(after[0].second.size, 0.25f);
  EXPECT_EQ(after[0].second.shape, TOOL_SHAPE_FLAT);
}

// The factory lists as the build makes them, in a program folder of the test's own: the list
// shown follows the job's units, each list stays in its own file, and a list the user changed
// is kept whatever the units.
TEST_F(ToolListTest, AMillimetreJobListsTheMillimetreToolFile) {
  struct Case {
    const char* name;
    uint8_t units;
    bool changed;        // the list was edited and not saved
    bool metric_file;    // the millimetre file is in the folder
    const char* shown;   // a tool the screen shows
    const char* hidden;  // a tool it must not show
    const char* file;    // the list's file afterwards
  };
  const Case cases[] = {
      {"millimetre job", JOB_UNITS_MILLIMETRE, false, true, "3 mm flat end mill", "1/8 flat",
       TOOL_FILE_METRIC_NAME},
      {"inch job", JOB_UNITS_INCH, false, true, "1/8 flat end mill", "3 mm flat", TOOL_FILE_NAME},
      {"edited list", JOB_UNITS_MILLIMETRE, true, true, "1/8 flat end mill", "3 mm flat",
       TOOL_FILE_NAME},
      {"no millimetre file", JOB_UNITS_MILLIMETRE, false, false, "1/8 flat end mill", "3 mm flat",
       TOOL_FILE_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = factory_tool_folder(c.metric_file);
    const std::string inch = (folder / TOOL_FILE_NAME).string();
    const std::string metric = (folder / TOOL_FILE_METRIC_NAME).string();
    const std::string inch_bytes = read_file_bytes(inch);
    const std::string metric_bytes = c.metric_file ? read_file_bytes(metric) : "";
    // The inch file set's list, as start-up reads it.
    open_tool_file(folder.string(), TOOL_FILE_NAME);
    TextWindow* w = window_of(g_tool_list_page.window);
    if (c.changed) w->flags |= WINDOW_CHANGED;
    g_job_settings.units = c.units;

    std::string seen;
    when(list_open, [&] {
      seen = screen_text();
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    run_tool_list();
    EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
    EXPECT_EQ(seen.find(c.hidden), std::string::npos) << seen;
    EXPECT_EQ(w->file->full_path, (folder / c.file).string());
    // Saved, the list goes to its own file; the other file is as it was.
    ASSERT_EQ(save_tool_list(w->file->full_path), 0);
    if (std::string(c.file) == TOOL_FILE_METRIC_NAME) {
      EXPECT_EQ(read_file_bytes(inch), inch_bytes);
    } else if (c.metric_file) {
      EXPECT_EQ(read_file_bytes(metric), metric_bytes);
    }
    destroy_window(g_tool_list_page.window);  // with the lines it shows, the slot's
    g_tool_list_page.window = nullptr;
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
    std::filesystem::remove_all(folder);
  }
}

// The list's placing rule places the window it is handed: at a resize each window is placed by
// its own rule, and the rule handed another window (a copy of the list, a list of another size)
// set that one's columns and widened the tool list to its title instead.
TEST_F(ToolListTest, TheListsRulePlacesTheWindowItIsHanded) {
  open_list({{"Quarter mill", mill(0.25f, 1)}});
  press(VK_ESCAPE);
  choose_tool_from_list(nullptr, 0);
  TextWindow* list = window_of(g_tool_list_page.window);
  ASSERT_NE(list, nullptr);
  void (*const rule)(TextWindow*) = list->placement.place;
  ASSERT_NE(rule, nullptr) << "the list opened with no rule";
  // A title far wider than the list's columns: the window it stands on must widen to it.
  const std::string wide(WINDOW_TITLE_SIZE - 1, 'W');
  push_list();
  clear_current_list();
  TextLine* other_node = create_window(nullptr, {
      .top_row = 4, .left_column = 3, .bottom_row = 9, .right_column = 12, .flags = list->flags,
      .line_drawer = draw_check_list_line, .options = list->options, .title = wide.c_str(),
  });
  pop_list();
  ASSERT_NE(other_node, nullptr);
  TextWindow* other = window_of(other_node);
  const TextWindow list_before = *list;

  rule(other);

  EXPECT_EQ(list->left_column, list_before.left_column);
  EXPECT_EQ(list->right_column, list_before.right_column);
  EXPECT_EQ(other->top_row, 4);
  EXPECT_EQ(other->bottom_row, 9);
  // Where the rule puts the list itself under that title is where the other window stands.
  std::strncpy(list->title, wide.c_str(), WINDOW_TITLE_SIZE - 1);
  rule(list);
  EXPECT_GT(list->right_column - list->left_column, TOOL_LIST_RIGHT_COLUMN - TOOL_LIST_LEFT_COLUMN)
      << "the title needs no widening: the case shows nothing";
  EXPECT_EQ(other->left_column, list->left_column);
  EXPECT_EQ(other->right_column, list->right_column);
  destroy_window(other_node);
}

}  // namespace
