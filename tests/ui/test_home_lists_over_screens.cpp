// A list opened over a form or a page puts the screen back as it was when it closes; the one way
// to run such a list is run_list_over_screen. A list run straight through run_window leaves its
// frame on a form that repaints only itself. Every other run of a window says here why the
// screen beneath it comes back (the class test of the lists, test_lists_over_screens, opens each
// list over a screen and holds it).
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeListsOverScreens, ListsOverAFormOrAPageRunThroughTheOneHome) {
  const std::vector<SourceMatch> matches = find_in_program_sources(std::regex(R"(\brun_window\s*\()"));
  const std::string report = list_bypasses(
      matches,
      {{"ui/run_window.h", "the run loop's declaration"},
       {"ui/run_window.cpp", "the run loop itself"},
       {"ui/list_window.cpp", "the home: it keeps the screen and puts it back"},
       {"ui/dialog_form.cpp", "a form, no list: its page and its field handlers draw it again"},
       {"ui/text_boxes.cpp", "text boxes are pop-ups, which keep the screen beneath them"},
       {"ui/entry_line.cpp",
        "an entry and a field's pick list keep the screen beneath them and go at once"},
       {"ui/catalogue_menu.cpp", "menus put back what they covered as they close"},
       {"ui/layer_list.cpp", "the layer list keeps the screen beneath it and puts it back itself"},
       {"ui/dir_tree_keys.cpp", "the folder tree puts back what it covered itself"},
       {"ui/undo_list.cpp", "the editor draws again the lines the undo list covered"},
       {"ui/buffers_dialog.cpp", "the buffers' dialog ends by drawing the buffers anew"},
       {"ui/palette_dialog.cpp", "the palette takes the whole screen; the page is drawn anew"},
       {"shell/page_loop.cpp", "a page's own window, which fills the page"},
       {"pages/feed_rate_list.cpp",
        "keeps the screen beneath it, put back as the list's window is destroyed"},
       {"pages/protocol_list.cpp",
        "keeps the screen beneath it, put back as the list's window is destroyed"},
       {"pages/post_processor_page.cpp",
        "keeps the screen beneath it, put back as the list's window is destroyed"},
       {"pages/dxf_layer_editor.cpp",
        "keeps the screen beneath it, put back as the list's window is destroyed"}});
  EXPECT_EQ(report, "") << report;
}

}  // namespace
