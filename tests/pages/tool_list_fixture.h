// The tool list window as start-up makes it, for the tests of the tool list page and of the tool
// forms that pick from it: an inch job, the user's steps queued, and the window, the tool list
// slot and any box left open given back after each test.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cam/tools.h"
#include "pages/tool_list_page.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/pages/queued_user.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/list_window.h"
#include "ui/popups.h"
#include "ui/run_window.h"

class ToolListFixture : public FormTest, protected QueuedUser {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    reset_tool_list_page();
    QueuedUser::start();
    g_job_settings = JobSettings{};
    g_job_settings.units = JOB_UNITS_INCH;
  }
  void TearDown() override {
    QueuedUser::stop();
    if (g_tool_list_page.window != nullptr) destroy_window(g_tool_list_page.window);
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
    reset_tool_list_page();
    while (g_popups.current != nullptr) close_top_popup();
    g_job_settings = JobSettings{};
    FormTest::TearDown();
  }

  // The window over the given tools, in list slot 8 as start-up reads them.
  static void open_tool_list(const std::vector<std::pair<std::string, ToolRecord>>& tools) {
    push_list();
    clear_current_list();
    for (const auto& [name, tool] : tools) {
      TextLine* line = append_line(name.c_str(), tool_record_extra(tool));
      ASSERT_NE(line, nullptr);
      line->id = first_unused_line_id();
    }
    g_lists.slots[LIST_SLOT_TOOLS] = g_lists.current;
    clear_current_list();
    pop_list();
    push_list();
    clear_current_list();
    g_tool_list_page.window = create_window(nullptr, {
        .top_row = 3, .left_column = 2, .bottom_row = 10, .right_column = 26, .flags = 0x4013,
        .key_filter = tool_list_key, .line_drawer = draw_check_list_line, .options = 316,
        .wrap_width = 125, .title = "You can customize this tool list", .list_options = 0x22004024,
    });
    pop_list();
    ASSERT_NE(g_tool_list_page.window, nullptr);
    TextWindow* w = window_of(g_tool_list_page.window);
    w->first_line = w->current_line = g_lists.slots[LIST_SLOT_TOOLS].first;
    w->last_line = g_lists.slots[LIST_SLOT_TOOLS].last;
  }

  // The window as start-up makes it over the tool file `name` in `folder`: read into list slot
  // 8, and saved where it was read from.
  static void open_tool_file(const std::string& folder, const char* name) {
    ASSERT_EQ(load_tool_list(folder, std::string(name) == TOOL_FILE_METRIC_NAME), 0);
    push_list();
    clear_current_list();
    g_tool_list_page.window = create_window(nullptr, {
        .top_row = 3, .left_column = 2, .bottom_row = 16, .right_column = 26, .flags = 0x4013,
        .key_filter = tool_list_key, .line_drawer = draw_check_list_line, .with_file = true,
        .options = 316, .wrap_width = 125, .title = "You can customize this tool list",
        .list_options = 0x22004024,
    });
    pop_list();
    ASSERT_NE(g_tool_list_page.window, nullptr);
    TextWindow* w = window_of(g_tool_list_page.window);
    w->first_line = w->current_line = g_lists.slots[LIST_SLOT_TOOLS].first;
    w->last_line = g_lists.slots[LIST_SLOT_TOOLS].last;
    w->file->full_path = folder + "/" + name;
  }

  // A folder of the test's own holding the factory tool files the build made (the millimetre
  // one only when asked).
  static std::filesystem::path factory_tool_folder(bool with_metric) {
    const std::filesystem::path folder = make_test_folder("tool_files");
    for (const char* name : {TOOL_FILE_NAME, TOOL_FILE_METRIC_NAME}) {
      if (!with_metric && std::string(name) == TOOL_FILE_METRIC_NAME) continue;
      std::filesystem::copy_file(std::filesystem::path(BRENVIK_PROGRAM_DIR) / name, folder / name);
    }
    return folder;
  }
};
