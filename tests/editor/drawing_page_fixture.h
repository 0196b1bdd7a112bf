// The whole Drawing page run in the test's own process on the headless screen (1024 x 768): the
// page's records reset, its commands there for a test to replace by recorders, and the page
// entry points kept and put back. A test opens the drawing (drawing_window.h) once its items
// stand.
#pragma once

#include "drawing_window.h"
#include "editor/drawing_commands.h"
#include "editor/editor_page.h"
#include "editor_fixture.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "ui/page_entries.h"

class DrawingPageFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    open_screen(1024, 768);
    layout_page_tab_strip();
    reset_drawing_page();
    reset_drawing_commands();
    kept_entries_ = g_page_entries;
    g_preferences.current_page = PAGE_DRAWING;
  }
  void TearDown() override {
    close_drawing_window(drawing_);
    g_page_entries = kept_entries_;
    reset_drawing_commands();
    reset_drawing_page();
    EditorFixture::TearDown();
  }

  PageEntryPoints kept_entries_;
  TextLine* drawing_ = nullptr;  // the window over the drawing's items, once opened
};
