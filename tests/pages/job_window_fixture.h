// A job open in a drawing window, as the File menu's commands find it: clean job settings, file,
// layers and preferences, the window the job's items live in, the job commands connected through
// the table the lower layers call them by, and the idle typist that answers the program's waits.
#pragma once

#include <filesystem>
#include <string>

#include "geometry/layers.h"
#include "job/job_file.h"
#include "pages/job_commands.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/message_box.h"
#include "ui/page_entries.h"

class JobWindowTest : public FormTest {
 protected:
  // `folder_name`: the test folder's name; `first_line`: a line the window holds before a job
  // is opened into it ("" none).
  void set_up_job_window(const char* folder_name, const char* first_line) {
    FormTest::SetUp();
    reset_job_settings();
    reset_job_file();
    clear_layer_table();
    reset_layers();
    reset_message_box();
    g_preferences = Preferences{};
    g_page_entries = PageEntryPoints{};
    folder_ = make_test_folder(folder_name);
    push_list();
    clear_current_list();
    if (first_line[0] != '\0') append_line(first_line);
    drawing_ = create_window(nullptr, {.top_row = 5, .left_column = 5, .bottom_row = 20,
                                       .right_column = 60, .line_drawer = draw_window_line,
                                       .with_file = true, .wrap_width = 125, .title = ""});
    pop_list();
    g_shared_windows.drawing = drawing_;
    connect_job_commands();
    start_typist();
  }

  void TearDown() override {
    pump_set_idle_handler(nullptr);
    destroy_window(drawing_);
    g_shared_windows = SharedWindows{};
    g_page_entries = PageEntryPoints{};
    clear_layer_table();
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) std::filesystem::remove_all(folder_);
    FormTest::TearDown();
  }

  // The job of the drawing window written to `path`, as a save writes it; 0 written.
  int write_in_drawing_window(const std::string& path) {
    push_active_window();
    activate_window(g_shared_windows.drawing);
    const int result = write_job_to_path(path);
    store_window_state();
    pop_active_window();
    return result;
  }

  std::filesystem::path folder_;
  TextLine* drawing_ = nullptr;
};
