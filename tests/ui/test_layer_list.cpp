// The layer list and the layer field, driven by keys on the headless screen: picking, switching
// layers on and off (special layers refused), naming, and the numbers the field takes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/layers.h"
#include "platform/pump.h"
#include "records/job_settings.h"
#include "screen/save_key.h"
#include "tests/support/idle_typist.h"
#include "tests/ui/window_fixture.h"
#include "ui/dialog_form.h"
#include "ui/layer_list.h"
#include "ui/list_window.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"

namespace {

class LayerListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    reset_dialog_forms();
    reset_list_state();
    reset_message_box();
    reset_job_settings();
    clear_layer_table();
    reset_layers();
    // A screen tall enough for the list's rows 7-32.
    window_close();
    std::string error;
    ASSERT_TRUE(window_open(1024, 768, "test", &error)) << error;
    set_screen_canvas(window_surface());
    apply_display_mode(DISPLAY_CHOICE_OWN_SIZE);
    install_main_window_proc();
    headless_inject_focus(true);
    pump_messages();
    reset_event_queue();
    g_form.redraw_level = 0;
    headless_set_idle_limit(20000);
    start_typist();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    free_layer_list_window();
    clear_layer_table();
    WindowTest::TearDown();
  }
  static void keys(const std::vector<int>& vks) {
    for (int vk : vks) typist_key(vk);
  }
  // Down n times.
  static void down(int n) {
    for (int i = 0; i < n; ++i) typist_key(VK_DOWN);
  }
};

TEST_F(LayerListTest, EnterPicksAUserLayerAndEscPicksNone) {
  down(3);
  typist_key(VK_RETURN);
  const TextLine* chosen = pick_layer(LAYER_LIST_WHERE_LEFT);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->id, 3);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(pick_layer(LAYER_LIST_WHERE_LEFT), nullptr);
  EXPECT_EQ(g_message_box.shown_count, 0);
}

// A list opened for a value stands on that value's row: Enter, taken as "keep it", keeps it. The
// list once opened where it was last left, so Enter on an item's layer 0 took layer 4. Each
// value is asked with the list left on another row: from the top, the middle and the end of the
// user layers, and the layer a field shows for "none".
TEST_F(LayerListTest, AListOpenedForALayerStandsOnItsRow) {
  for (const int value : {0, 4, 17, 120, 243, 255}) {
    SCOPED_TRACE("layer " + std::to_string(value));
    g_typist.steps.clear();
    // Left on another row by an earlier pick.
    g_layer_list.cursor_layer = (value + 9) % LAYER_USER_COUNT;
    const TextLine* under_bar = nullptr;
    g_typist.steps.push_back([&under_bar] {
      under_bar = g_lists.cursor_line;
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    EXPECT_EQ(pick_layer(value), nullptr);
    ASSERT_NE(under_bar, nullptr);
    EXPECT_EQ(under_bar->id, value) << "the bar stood on another layer";
    if (value < LAYER_USER_COUNT) {
      keys({VK_RETURN});
      const TextLine* kept = pick_layer(value);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->id, value);
    }
  }
  EXPECT_EQ(g_message_box.shown_count, 0);
}

// The list takes the mouse as every list does: a click moves the bar to a row, a click on the row
// the bar stands on (the second of two, or of a double-click) picks its layer. The list once took
// a layer by Enter only.
TEST_F(LayerListTest, AClickOnTheBarsRowOrADoubleClickPicksALayer) {
  struct Case {
    const char* name;
    std::vector<int> rows;  // the layers' rows clicked in turn
    bool double_click;      // the last two clicks come as one double-click
    int picked;             // -1: nothing (Esc ends the list)
  };
  const Case cases[] = {
      {"one click only moves the bar", {5}, false, -1},
      {"a second click on that row picks it", {5, 5}, false, 5},
      {"a click on another row moves the bar again", {5, 2}, false, -1},
      {"a double-click picks the row", {7, 7}, true, 7},
      {"a click on the row the bar starts on picks it", {0}, false, 0},
  };
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  take_focus_and_pointer(cw, ch);
  start_typist();
  // A layer's row, wherever the list stands once it runs, in the cells of its own face.
  const auto click_row = [](int layer) {
    return typist_step_when(
        [] { return g_windows.active != nullptr && g_windows.active == window_of(g_layer_list.window); },
        [layer] {
          const TextWindow* w = g_windows.active;
          const int cw = g_display.current.cell_width;
          const int ch = g_display.current.cell_height;
          const int x = (w->left_column + 6) * cw + cw / 2;
          const int y = (w->top_row + layer) * ch + ch / 2;
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
        });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_layer_list.cursor_layer = 0;
    for (size_t k = 0; k < c.rows.size(); ++k) {
      // Clicks of their own are a second apart; a double-click's come at once.
      const bool quick = c.double_click && k + 1 == c.rows.size();
      if (k > 0 && !quick) g_typist.steps.push_back([] { headless_advance_clock(1000); });
      g_typist.steps.push_back(click_row(c.rows[k]));
    }
    typist_key(VK_ESCAPE);
    const TextLine* chosen = pick_layer(LAYER_LIST_WHERE_LEFT);
    EXPECT_EQ(chosen != nullptr ? chosen->id : -1, c.picked);
    g_typist.steps.clear();
  }
}

// The bar over the list's current row stays in sight while the hand rests, tick after tick: the
// bar is the inverted row, which once blinked like a form's field and was away two ticks in
// three, so a hand resting on the list saw no bar most of the time.
TEST_F(LayerListTest, TheBarStaysInSightUnderARestingPointer) {
  take_focus_and_pointer(g_display.current.cell_width, g_display.current.cell_height);
  start_typist();
  pump_start_timer();
  const auto list_open = [] {
    return g_windows.active != nullptr && g_windows.active == window_of(g_layer_list.window);
  };
  // A pixel of the bar's row past its text, and of the list's ground three rows below it.
  std::vector<std::pair<uint32_t, uint32_t>> samples;
  const auto sample = [&samples] {
    const TextWindow* w = g_windows.active;
    const int ch = g_display.current.cell_height;
    const int x = (w->right_column - 6) * g_display.current.cell_width;
    const int y = (w->top_row + w->cursor_row) * ch + ch / 2;
    const Surface* screen = window_surface();
    const auto pixel = [screen, x](int at_y) {
      return screen->pixels[static_cast<size_t>(at_y) * screen->width + x] & 0xFFFFFF;
    };
    samples.emplace_back(pixel(y), pixel(y + 3 * ch));
  };
  g_typist.steps.push_back(typist_step_when(list_open, [] {
    const TextWindow* w = g_windows.active;
    const int cw = g_display.current.cell_width;
    const int ch = g_display.current.cell_height;
    headless_inject_mouse_move((w->left_column + 8) * cw, (w->top_row + w->cursor_row) * ch + ch / 2);
  }));
  // Two seconds of the timer's ticks, the pointer still on the bar.
  for (int k = 0; k < 40; ++k) {
    g_typist.steps.push_back([] { headless_advance_clock(PUMP_TIMER_INTERVAL_MS); });
    g_typist.steps.push_back(sample);
  }
  typist_key(VK_ESCAPE);
  EXPECT_EQ(pick_layer(LAYER_LIST_WHERE_LEFT), nullptr);
  ASSERT_EQ(samples.size(), 40u);
  for (size_t k = 0; k < samples.size(); ++k)
    EXPECT_NE(samples[k].first, samples[k].second)
        << "tick " << k << ": the bar's row shows the list's ground";
  g_typist.steps.clear();
}

TEST_F(LayerListTest, SwitchingAUserLayerOffMarksTheJobAndTheVisibility) {
  typist_key(VK_LEFT);   // from the name to the check box
  typist_text(" ");      // off, and down to layer 1
  typist_key(VK_ESCAPE);
  const uint8_t before = g_layers.change_counter;
  EXPECT_EQ(pick_layer(LAYER_LIST_WHERE_LEFT), nullptr);
  EXPECT_EQ(layer_line(0)->state & LAYER_STATE_ON, 0);
  EXPECT_EQ(g_layers.visibility[0], 0);
  EXPECT_EQ(g_layers.change_counter, before + 1);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
}

TEST_F(LayerListTest, SpecialLayersStayOnAndCannotBePicked) {
  // Layer 250 (crosshairs): the check is refused with a box that waits for a key.
  typist_key(VK_NEXT, WINDOW_MOD_CTRL);
  for (int i = 0; i < 5; ++i) typist_key(VK_UP);
  typist_key(VK_LEFT);
  typist_text(" ");
  typist_key(VK_RETURN);  // closes the refusal box
  typist_key(VK_ESCAPE);
  pick_layer(LAYER_LIST_WHERE_LEFT);
  EXPECT_NE(layer_line(250)->state & LAYER_STATE_ON, 0);
  EXPECT_NE(g_message_box.last_text.find("cannot turn off"), std::string::npos)
      << g_message_box.last_text;
  // Enter on layer 244 chooses nothing.
  reset_message_box();
  typist_key(VK_NEXT, WINDOW_MOD_CTRL);
  for (int i = 0; i < 11; ++i) typist_key(VK_UP);
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);  // the refusal box
  typist_key(VK_ESCAPE);
  EXPECT_EQ(pick_layer(LAYER_LIST_WHERE_LEFT), nullptr);
  EXPECT_NE(g_message_box.last_text.find("Don't pick layers"), std::string::npos)
      << g_message_box.last_text;
}

TEST_F(LayerListTest, ANameKeepsOneLeadingBlankAndAnEmptyNameIsOneBlank) {
  // A blank on a check list switches the line, so the name is typed first and the blanks put
  // before it.
  typist_text("Cut");
  typist_key(VK_HOME);
  typist_text("  ");
  typist_key(VK_RETURN);   // ends the edit
  typist_key(VK_DOWN);
  typist_key(VK_BACK);     // opens the name of layer 1 for editing, then empties it
  typist_key(VK_BACK);
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  pick_layer(LAYER_LIST_WHERE_LEFT);
  EXPECT_EQ(layer_line(0)->text, " Cut");
  EXPECT_EQ(layer_line(1)->text, LAYER_UNNAMED);
}

TEST_F(LayerListTest, PickWithFlagsLeavesTheLayersOwnStates) {
  uint8_t flags[256];
  for (uint8_t& f : flags) f = 1;
  flags[2] = 0;
  down(2);
  typist_key(VK_LEFT);
  typist_text(" ");  // layer 2 back on in the caller's array
  typist_text(" ");  // layer 3 off
  typist_key(VK_ESCAPE);
  pick_layer_with_flags(flags, LAYER_LIST_WHERE_LEFT);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[3], 0);
  for (int layer : {2, 3}) EXPECT_NE(layer_line(layer)->state & LAYER_STATE_ON, 0) << layer;
}

// The window outlives jobs; New, Open and the staircase tool make the layer lines anew between
// two of its runs. The cursor goes back to its layer in the new lines, and nothing reads a line
// of the job before (the sanitizer build sees such a read).
TEST_F(LayerListTest, TheListAfterAJobReadShowsTheNewJobsLinesWithTheCursorOnItsLayer) {
  struct Case {
    const char* route;
    void (*make_lines_anew)();
    const char* name_of_5;
  };
  const Case cases[] = {
      {"New", [] { reset_layers(); }, LAYER_UNNAMED},
      {"Open", [] { apply_layer_records({{"Outline", LAYER_STATE_ON, 0, 0}, {}, {}, {}, {},
                                         {"Cut", LAYER_STATE_ON, 0, 0}}); },
       "Cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    g_typist.steps.clear();
    down(5);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(pick_layer(LAYER_LIST_WHERE_LEFT), nullptr);
    c.make_lines_anew();
    typist_key(VK_RETURN);
    const TextLine* chosen = pick_layer(LAYER_LIST_WHERE_LEFT);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, layer_line(5));
    EXPECT_EQ(chosen->text, c.name_of_5);
    // The next run starts on layer 5 again: back to layer 0 for the next case.
    for (int i = 0; i < 5; ++i) typist_key(VK_UP);
    typist_key(VK_ESCAPE);
    pick_layer(LAYER_LIST_WHERE_LEFT);
  }
}

// A caller with no window under the list gets its own lines back as the current list, the first
// time and when the closed list is still the active window.
TEST_F(LayerListTest, TheCallersListIsItsOwnAgainAfterThePick) {
  push_list();
  clear_current_list();
  TextLine* first = append_line("item 1");
  TextLine* second = append_line("item 2");
  g_lists.cursor_line = second;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    down(2);
    typist_key(VK_RETURN);
    const TextLine* chosen = pick_layer(LAYER_LIST_WHERE_LEFT);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->id, 2 * (run + 1));
    EXPECT_EQ(g_lists.current.first, first);
    EXPECT_EQ(g_lists.current.last, second);
    EXPECT_EQ(g_lists.cursor_line, second);
  }
  // Nor does the list's window, freed while it is still the active one, take the caller's lines.
  free_layer_list_window();
  EXPECT_EQ(g_lists.current.first, first);
  EXPECT_EQ(g_lists.current.last, second);
  free_current_list();
  pop_list();
}

TEST_F(LayerListTest, TheRowShowsTheLayersColourInItsBox) {
  g_layers.colours[0] = 0x0000FF;  // red, as a colour value
  typist_key(VK_ESCAPE);
  int x = 0;
  int y = 0;
  uint32_t pixel = 0;
  g_typist.steps.push_front([&] {
    const TextWindow* w = window_of(g_layer_list.window);
    const int cw = g_display.current.cell_width;
    const int ch = g_display.current.cell_height;
    x = (w->right_column - 3) * cw + 2 * cw + 10;
    y = w->top_row * ch + ch / 2;
    hide_pointer();
    pixel = window_surface()->pixels[static_cast<size_t>(y * window_surface()->width + x)];
  });
  pick_layer(LAYER_LIST_WHERE_LEFT);
  EXPECT_EQ(pixel, 0xFF0000u);
}

// A layer's number is its row: the list's keys name user layers and switch them, and nothing
// else. Ctrl+S once sorted the rows by name (the special layers' colour codes first), so that
// layer 0 became "*editing*" and every name, and every on/off state, went to another number.
// Ctrl+S now leaves the list as Esc does and goes on to what the list stands over (the page saves
// the job); the special layers' names are not typed over either.
TEST_F(LayerListTest, NoKeyInTheListRenumbersOrRenamesALayer) {
  struct Case {
    const char* name;
    std::function<void()> keys;  // from the list's first row, then Esc
    bool hands_on_save_key;      // the list ended by the key, which waits for the caller
    bool says_names_stay = false;  // a word says that the special layers keep their names
  };
  const auto to_layer_253 = [] {
    typist_key(VK_NEXT, WINDOW_MOD_CTRL);
    typist_key(VK_UP);
    typist_key(VK_UP);
  };
  const Case cases[] = {
      {"Ctrl+S on a named layer",
       [] {
         down(3);
         typist_key('S', WINDOW_MOD_CTRL);
       },
       true},
      {"Ctrl+S on a special layer",
       [&] {
         to_layer_253();
         typist_key('S', WINDOW_MOD_CTRL);
       },
       true},
      {"a name typed on a special layer",
       [&] {
         to_layer_253();
         typist_text("x");
         typist_key(VK_RETURN);
         typist_key(VK_RETURN);  // the word that the name stays
       },
       false, true},
      {"a name pasted on a special layer",
       [&] {
         copy_to_text_clipboard("pasted");
         to_layer_253();
         typist_key('V', WINDOW_MOD_CTRL);
         typist_key(VK_RETURN);
         typist_key(VK_RETURN);
       },
       false, true},
      {"Del and Ins",
       [] {
         down(4);
         typist_key(VK_DELETE);
         typist_key(VK_INSERT);
       },
       false},
  };
  const std::pair<int, const char*> named[] = {{0, "Outline"}, {3, "Holes"}, {7, "Aids"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_layer_table();
    reset_layers();
    free_layer_list_window();
    for (const auto& [layer, name] : named) set_line_text(name, layer_line(layer));
    reset_event_queue();
    reset_message_box();
    g_typist.steps.clear();
    c.keys();
    // Left unread when the key before it ended the list.
    typist_key(VK_ESCAPE);
    EXPECT_EQ(pick_layer(LAYER_LIST_WHERE_LEFT), nullptr);
    EXPECT_EQ(input_code_pending(SAVE_KEY), c.hands_on_save_key);
    EXPECT_EQ(g_message_box.last_text.find("keep their names") != std::string::npos,
              c.says_names_stay)
        << g_message_box.last_text;
    int number = 0;
    for (const TextLine* line = g_layers.list.first; line != nullptr; line = line->next, ++number) {
      if (line->id != number) {
        ADD_FAILURE() << "row " << number << " holds layer " << line->id;
        break;
      }
      std::string wanted = LAYER_UNNAMED;
      if (number >= LAYER_USER_COUNT) wanted = special_layer_name(static_cast<uint8_t>(number));
      for (const auto& [layer, name] : named)
        if (layer == number) wanted = name;
      EXPECT_EQ(line->text, wanted) << "layer " << number;
    }
    g_typist.steps.clear();
  }
}

// The layer field inside a window that stands for the form.
class LayerFieldTest : public LayerListTest {
 protected:
  void SetUp() override {
    LayerListTest::SetUp();
    form_ = make_window({"Layer:"}, 5, 5, 5, 60);
    activate_window(form_);
    g_field.display_row = 5;
    g_field.value_column = 12;
  }
  TextLine* form_ = nullptr;
};

TEST_F(LayerFieldTest, TypedNumbersAreTakenOrRefused) {
  struct Case {
    const char* typed;
    uint8_t start;
    uint8_t expected;
    bool refused;
  };
  const Case cases[] = {
      {"12", 3, 12, false},   {"243", 3, 243, false}, {"255", 3, 255, false},
      {"244", 3, 3, true},    {"250", 7, 7, true},    {"300", 9, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    reset_message_box();
    uint8_t record[8] = {};
    record[LAYER_FIELD_OFFSET] = c.start;
    g_typist.steps.clear();
    for (const char* p = c.typed; *p != 0; ++p) push_input_code(*p);
    push_input_code(KEY_ENTER);
    if (c.refused) typist_key(VK_RETURN);  // the notice, which drops what was queued
    edit_layer_field(record);
    EXPECT_EQ(record[LAYER_FIELD_OFFSET], c.expected);
    EXPECT_EQ(g_message_box.shown_count > 0, c.refused);
  }
}

TEST_F(LayerFieldTest, EnterPicksFromTheList) {
  uint8_t record[8] = {};
  typist_key(VK_RETURN);
  down(5);
  typist_key(VK_RETURN);
  EXPECT_EQ(edit_layer_field(record), FIELD_CHANGED);
  EXPECT_EQ(record[LAYER_FIELD_OFFSET], 5);
}

TEST_F(LayerFieldTest, ANamelessLayerShowsItsNumber) {
  g_field.redraw.assign(1, 1);
  g_field.redraw_index = -1;
  g_field.display_row = 4;
  show_layer_name_field(7);
  EXPECT_EQ(row_text(5, 12, 3), "7  ");
  set_line_text("Engrave", layer_line(7));
  g_field.redraw_index = -1;
  g_field.display_row = 4;
  show_layer_name_field(7);
  EXPECT_EQ(row_text(5, 12, 7), "Engrave");
}

}  // namespace
