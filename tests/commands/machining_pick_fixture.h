// The machining modes that wait for clicks on items, on the headless screen: the catalogue of
// the program's folder open, the machining commands and job settings as a new job has them, a
// view of 10 pixels a unit, and the pointer's clicks picking the item under it.
#pragma once

#include "commands/machining_commands.h"
#include "editor/hover_state.h"
#include "editor/selection_mode.h"
#include "editor/undo_store.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/catalogue.h"
#include "tests/editor/editor_fixture.h"
#include "ui/popups.h"

class MachiningPickFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    set_view(10.0f, -5.0f, 40.0f);
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    reset_machining_commands();
    reset_job_settings();
    g_hover.pick_mode = 14;
  }
  // One more run in the same test: the drawing, the undo store, the job's settings, the
  // selection mode and the hover as the fixture starts them.
  void start_run_afresh() {
    free_current_list();
    undo_clear();
    reset_job_settings();
    reset_selection_mode();
    g_hover = HoverState{};
    g_hover.pick_mode = 14;
  }
  void TearDown() override {
    while (g_popups.current != nullptr) close_top_popup();
    reset_catalogue();
    set_program_folder_for_tests("");
    EditorFixture::TearDown();
  }
};
