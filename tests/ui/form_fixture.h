// Dialog-form tests: the text-window screen with the program's message catalogue open, the
// forms' state reset, and a short idle limit so that a form waiting for keys that never come
// ends (with the quit code) instead of hanging the test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pump.h"
#include "screen/main_form.h"
#include "store/catalogue.h"
#include "tests/support/idle_typist.h"
#include "tests/ui/window_fixture.h"
#include "ui/dialog_form.h"
#include "ui/one_number_form.h"

class FormTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    reset_dialog_forms();
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    headless_set_idle_limit(20000);
    g_dialog_number = 0;
    // What opening the screen left behind is no input of the tests'.
    pump_messages();
    flush_input();
    g_form.redraw_level = 0;
  }

  void TearDown() override {
    if (form_ != nullptr) destroy_window(form_);
    form_ = nullptr;
    reset_catalogue();
    set_program_folder_for_tests("");
    reset_files();
    WindowTest::TearDown();
  }

  // Builds the form and makes it the active window, as run_window would.
  TextLine* open_form(int message, WindowKeyFilter handler) {
    form_ = build_dialog(message, handler);
    if (form_ != nullptr) activate_window(form_);
    return form_;
  }

  // Puts the cursor on field n of the active form.
  static void cursor_to_field(int n) {
    TextWindow* w = g_windows.active;
    g_lists.cursor_line = w->first_line;
    w->cursor_row = 0;
    for (int i = 0; i < n && g_lists.cursor_line->next != nullptr; ++i) {
      g_lists.cursor_line = g_lists.cursor_line->next;
      ++w->cursor_row;
    }
  }

  // The text of a field's value cells.
  std::string value_text(int field, int count) const {
    const TextWindow* w = g_windows.active;
    return row_text(w->top_row + field, g_field.value_column, count);
  }

  // Every character on the screen, row by row.
  std::string screen_text() const {
    std::string text;
    for (int row = 0; row <= g_display.current.last_row; ++row)
      text += row_text(row, 0, g_display.current.last_column + 1) + "\n";
    return text;
  }
  // A step of the typist that keeps what the screen shows when the program next waits.
  void typist_look(std::string* seen) {
    g_typist.steps.push_back([this, seen] { *seen = screen_text(); });
  }

  // What a running form shows, row by row, when the program next waits: each row's cells up to
  // the value column, the backgrounds of its label's first cell and of its value's first cell,
  // and the status line (the medium face's row above the last).
  struct FormLook {
    int rows = 0;
    int cursor_row = -1;
    std::vector<std::string> left_of_values;
    // Each row's cells from the value column to the right frame (kept out).
    std::vector<std::string> values;
    std::vector<uint32_t> label_background, value_background;
    std::string status;
    std::string labels() const {
      std::string text;
      for (const std::string& row : left_of_values) text += row + "\n";
      return text;
    }
  };
  void typist_look_at_form(FormLook* look) {
    g_typist.steps.push_back([this, look] { look_at_form(look); });
  }
  // A form run by run_dialog waits for input as the active window.
  static bool form_waits() {
    return g_field.running_form != nullptr && g_windows.active == window_of(g_field.running_form);
  }
  // What the running form shows now.
  void look_at_form(FormLook* look) const {
    const TextWindow* w = g_windows.active;
    if (w == nullptr) return;
    *look = FormLook();
    look->rows = w->line_count;
    look->cursor_row = w->cursor_row;
    const int value_column = g_field.value_column;
    for (int r = 0; r < w->line_count; ++r) {
      const int row = w->top_row + r;
      look->left_of_values.push_back(row_text(row, 0, value_column));
      const int inside = std::max(w->right_column - value_column, 0);
      look->values.push_back(row_text(row, value_column, inside));
      const int label_column = w->left_column + 1;
      look->label_background.push_back(read_cell(screen(), face(), row, label_column).background);
      look->value_background.push_back(read_cell(screen(), face(), row, value_column).background);
    }
    const CellMetrics medium = g_display.presets[FACE_ROLE_MENU];
    look->status = cell_row_text(screen(), *interface_face(medium.face_index),
                                 medium.last_row - 1, 0, medium.last_column + 1);
  }
  // Every field row but the cursor's shows its value on the background of its label: no caret
  // or edit colour stays on a row the cursor left, whichever way it went.
  static void expect_rows_left_plain(const FormLook& look) {
    for (int r = 1; r < look.rows; ++r) {
      if (r == look.cursor_row) continue;
      const size_t i = static_cast<size_t>(r);
      EXPECT_EQ(look.value_background[i], look.label_background[i])
          << "row " << r << ": " << look.left_of_values[i];
    }
  }
  // A label the form shows and the text its value starts with ("": not looked at).
  struct LabelledValue {
    std::string label, value;
  };
  // Each label stands whole left of the value column with a blank cell after it, and its row's
  // value starts at the column and stands whole inside the frame.
  static void expect_labels_left_of_values(const FormLook& look,
                                           const std::vector<LabelledValue>& rows) {
    for (const LabelledValue& row : rows) {
      size_t r = 0;
      while (r < look.left_of_values.size() &&
             look.left_of_values[r].find(row.label + " ") == std::string::npos)
        ++r;
      if (r == look.left_of_values.size()) {
        ADD_FAILURE() << row.label << " does not stand clear left of the values:\n"
                      << look.labels();
        continue;
      }
      if (!row.value.empty()) {
        EXPECT_EQ(look.values[r].find(row.value), 0u) << row.label << " [" << look.values[r] << "]";
      }
    }
  }
  // The status line holds `help` and blanks after it.
  static void expect_status_line(const FormLook& look, const std::string& help) {
    EXPECT_EQ(look.status.substr(0, help.size()), help) << look.status;
    EXPECT_EQ(look.status.find_first_not_of(' ', help.size()), std::string::npos) << look.status;
  }

  TextLine* form_ = nullptr;
};
