// Every kind of form, under a window opened from one of its fields (a pick list or an
// entry line), is drawn whole when the screen is resized: frame, labels and values
// stand in the cells of the same form opened at the new size with the same window over it.
// The form's handler is not run for that (no field reads a key): what drew its values last
// draws them again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/machining_commands.h"
#include "import/import_drawing.h"
#include "pages/dxf_export_form.h"
#include "pages/import_forms.h"
#include "pages/settings_dialogs.h"
#include "pages/text_mass_change.h"
#include "store/message_ids.h"
#include "screen/text_output.h"
#include "tests/support/idle_typist.h"
#include "tests/ui/form_fixture.h"
#include "ui/entry_line.h"
#include "ui/file_name_dialog.h"
#include "ui/text_format_menu.h"
#include "ui/text_window_internal.h"

namespace {

// The size the resize makes the screen, larger than the fixture's 640 x 480 so that every form
// is placed anew.
constexpr int NEW_WIDTH = 800;
constexpr int NEW_HEIGHT = 600;

// A form kind: its form and handler, and the keys that open a window over it from a field.
struct Case {
  const char* name;
  int form;
  WindowKeyFilter handler;
  std::vector<int> keys;      // virtual keys, in order
  const char* text = nullptr;  // then typed (an entry line opens on a number)
  int (*open)() = nullptr;     // what runs the form where run_dialog alone does not
};

// What the screen shows of the form under the window, once the program waits with the window
// over it: the form's cells row by row (frame included) and the rectangle the window over it
// takes with its frame and shadow.
struct FormUnder {
  bool window_over = false;
  bool entry_over = false;  // the window over it is an entry line
  int top = 0, left = 0, bottom = 0, right = 0;  // the form, frame included
  std::vector<std::string> rows;
  int over_top = 0, over_left = 0, over_bottom = -1, over_right = -1;
};

class FormsUnderAResize : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    reset_import_state();
    reset_change_options();
    reset_machining_commands();
    reset_file_name_dialog();
    FileRecord& file = g_file_name_dialog.record;
    file.folder = "/tmp/";
    file.name = "brenvik-resized-form";
    file.extension = ".NC";
    file.full_path = file.folder + file.name;
    g_dxf_form = DxfExportForm{};
    g_dxf_form.name = "plate.dxf";
    g_dxf_form.folder = "/tmp/";
    g_dialog_number = 7;
    g_dialog_number_range = {0, 99};
    // The window has its caption, so that the user may resize it.
    g_form.caption_hidden_count = 0;
    // The page under the windows covers the whole screen when a resize draws it, as the
    // program's pages do: what stood there before is gone.
    g_windows.draw_page_under = [] {
      fill_cells(0, 0, g_display.current.last_row, g_display.current.last_column, 0);
    };
  }
  void TearDown() override {
    g_windows.draw_page_under = nullptr;
    pump_set_idle_handler(nullptr);
    reset_import_state();
    reset_file_name_dialog();
    FormTest::TearDown();
  }

  // The fixture's screen and state again, as for a test of its own.
  void start_again() {
    TearDown();
    SetUp();
  }

  static void typist_do(std::function<void()> step) { g_typist.steps.push_back(std::move(step)); }

  // A window stands over the running form.
  static bool window_over_form() {
    return g_field.running_form != nullptr && g_windows.active_node != g_field.running_form &&
           window_of(g_field.running_form) != nullptr;
  }

  static void take_resize() {
    // As the program's idle handler does at the first wait after a resize.
    if (take_pending_resize()) push_input_code(EVENT_REDRAW);
  }

  static void look(FormUnder* seen) {
    *seen = FormUnder();
    seen->window_over = window_over_form();
    seen->entry_over = g_windows.key_filter == entry_key_filter;
    const TextWindow* form = window_of(g_field.running_form);
    if (form == nullptr) return;
    seen->top = form->top_row - 1;
    seen->bottom = form->bottom_row + 1;
    seen->left = form->left_column - 1;
    seen->right = form->right_column + 1;
    const FontFace& cells = *interface_face(metrics_for_font_mode(form->font_mode).face_index);
    for (int row = seen->top; row <= seen->bottom; ++row)
      seen->rows.push_back(
          cell_row_text(*window_surface(), cells, row, seen->left, seen->right - seen->left + 1));
    const TextWindow* over = g_windows.active;
    if (!seen->window_over || over == nullptr) return;
    // Its frame, and its shadow a row below and two columns right.
    seen->over_top = over->top_row - 1;
    seen->over_left = over->left_column - 1;
    seen->over_bottom = over->bottom_row + 2;
    seen->over_right = over->right_column + 3;
  }

  // The case's form opened, its window opened over it, then (resized) the screen made the new
  // size, or (else) the screen made the new size before the form opened. What the form shows
  // as the resize is taken (before any event of the program's is read), and once the program
  // waits again.
  struct Seen {
    FormUnder at_resize, settled;
  };
  Seen run(const Case& c, bool resized) {
    if (!resized) {
      headless_inject_resize(NEW_WIDTH, NEW_HEIGHT);
      pump_messages();
      take_pending_resize();
      flush_input();
    }
    start_typist();
    for (int key : c.keys) typist_key(key);
    if (c.text != nullptr) typist_text(c.text);
    Seen seen;
    g_typist.steps.push_back(typist_step_when(window_over_form, [resized] {
      if (resized) headless_inject_resize(NEW_WIDTH, NEW_HEIGHT);
    }));
    typist_do([&seen] {
      take_resize();
      look(&seen.at_resize);
    });
    typist_pause();
    typist_do([&seen] { look(&seen.settled); });
    for (int k = 0; k < 4; ++k) typist_key(VK_ESCAPE);
    if (c.open != nullptr) {
      c.open();
    } else {
      g_field.next_form_place.label_width = widest_form_label(c.form) + 1;
      run_dialog(c.form, c.handler);
    }
    return seen;
  }
};

bool inside(int row, int column, const FormUnder& s) {
  return row >= s.over_top && row <= s.over_bottom && column >= s.over_left &&
         column <= s.over_right;
}

// The rows of the form that differ, both shown, the cells under either window over it left out.
std::string differences(const FormUnder& resized, const FormUnder& started) {
  if (resized.rows.size() != started.rows.size()) return "the form has another height";
  std::string diff;
  for (size_t r = 0; r < started.rows.size(); ++r) {
    const int row = started.top + static_cast<int>(r);
    std::string a = resized.rows[r], b = started.rows[r];
    for (size_t col = 0; col < a.size() && col < b.size(); ++col) {
      const int column = started.left + static_cast<int>(col);
      if (inside(row, column, started) || inside(row, column, resized)) a[col] = b[col] = '~';
    }
    if (a != b) diff += "resized [" + a + "]\nstarted [" + b + "]\n";
  }
  return diff;
}

TEST_F(FormsUnderAResize, TheFormUnderAWindowIsDrawnWholeForTheNewSize) {
  const Case cases[] = {
      {"Job options, cut type list", MSG_FORM_JOB_OPTIONS, job_options_field, {VK_DOWN, VK_RETURN}},
      {"Preferences, start page list", MSG_FORM_PREFERENCES, preferences_field,
       {VK_DOWN, VK_RETURN}},
      {"Grid options, entry", MSG_FORM_GRID_OPTIONS, grid_options_field, {VK_DOWN, VK_DOWN}, "5"},
      {"Import options, file type list", MSG_FORM_IMPORT_OPTIONS, import_options_field,
       {VK_DOWN, VK_RETURN}},
      {"DXF export, entry", MSG_FORM_DXF_EXPORT, dxf_export_field, {VK_DOWN, VK_DOWN, VK_DOWN,
       VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, "1"},
      {"One number, entry", MSG_FORM_MACHINING_GROUP, one_number_dialog_field, {VK_DOWN}, "5"},
      {"Space text items, entry", MSG_FORM_SPACE_TEXT_ITEMS, space_apart_field, {VK_DOWN}, "2"},
      {"Change text parameters, list", MSG_FORM_CHANGE_TEXT_PARAMETERS, change_parameters_field,
       {VK_DOWN, VK_RETURN}},
      {"Change layer, list", MSG_FORM_CHANGE_LAYER, change_layer_field,
       {VK_DOWN, VK_DOWN, VK_RETURN}},
      {"Change filter, list", MSG_FORM_CHANGE_FILTER, change_filter_field,
       {VK_DOWN, VK_DOWN, VK_RETURN}},
      {"Text format, entry", MSG_FORM_TEXT_FORMAT, format_form_field, {VK_DOWN}, "5"},
      {"File name, entry", MSG_FORM_SAVE_COPY, file_name_dialog_fields, {VK_DOWN}, "a",
       [] { return file_name_dialog(MSG_FORM_SAVE_COPY); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen resized = run(c, true);
    start_again();
    const FormUnder started = run(c, false).settled;
    start_again();
    ASSERT_TRUE(started.window_over) << "no window opened over the form";
    for (const FormUnder* seen : {&resized.at_resize, &resized.settled}) {
      // An entry line draws the form it types into from its own repaint, at the first event it
      // reads: that form is whole once the program waits again.
      if (seen == &resized.at_resize && seen->entry_over) continue;
      SCOPED_TRACE(seen == &resized.at_resize ? "as the resize is taken" : "once it waits");
      EXPECT_TRUE(seen->window_over) << "no window stood over the form after the resize";
      EXPECT_EQ(seen->top, started.top);
      EXPECT_EQ(seen->left, started.left);
      EXPECT_EQ(differences(*seen, started), "");
    }
  }
}

}  // namespace
