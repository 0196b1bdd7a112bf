// A list opened over a form or a page puts the screen back as it was when it closes; the one way
// to run such a list is run_list_over_screen. A list run straight through run_window leaves its
// frame on a form that repaints only itself. Every other run of a window says here why the
// screen beneath it comes back (the class test of the lists, test_lists_over_screens, opens each
// list over a screen and holds it).
#include <gtest/gtest.h>

#include "tests/support/home_checks.h"

std::string check_home_lists_over_screens(const SourceTree& tree) {
  return list_bypasses(find_own_names(tree, {"run_window"}), {
    {"pages/dxf_layer_editor.cpp", "edit_dxf_layer_names",
     "keeps the screen beneath it, put back as the list's window is destroyed"},
    {"pages/feed_rate_list.cpp", "choose_feed_rate",
     "keeps the screen beneath it, put back as the list's window is destroyed"},
    {"pages/post_processor_page.cpp", "post_processor_page",
     "keeps the screen beneath it, put back as the list's window is destroyed"},
    {"pages/protocol_list.cpp", "choose_protocol",
     "keeps the screen beneath it, put back as the list's window is destroyed"},
    {"shell/page_loop.cpp", "run_page",
     "a page's own window, which fills the page"},
    {"ui/buffers_dialog.cpp", "edit_buffers_dialog",
     "the buffers' dialog ends by drawing the buffers anew"},
    {"ui/catalogue_menu.cpp", "run_submenu",
     "menus put back what they covered as they close"},
    {"ui/catalogue_menu.cpp", "run_catalogue_menu",
     "menus put back what they covered as they close"},
    {"ui/dialog_form.cpp", "run_dialog_with_units",
     "a form, no list: its page and its field handlers draw it again"},
    {"ui/dir_tree_keys.cpp", "browse_directory_tree",
     "the folder tree puts back what it covered itself"},
    {"ui/entry_line.cpp", "edit_text_line",
     "an entry and a field's pick list keep the screen beneath them and go at once"},
    {"ui/entry_line.cpp", "pick_from_strings",
     "an entry and a field's pick list keep the screen beneath them and go at once"},
    {"ui/layer_list.cpp", "run_layer_list",
     "the layer list keeps the screen beneath it and puts it back itself"},
    {"ui/list_window.cpp", "run_list_over_screen",
     "the home: it keeps the screen and puts it back"},
    {"ui/palette_dialog.cpp", "colour_dialog",
     "the palette takes the whole screen; the page is drawn anew"},
    {"ui/text_boxes.cpp", "edit_lines_in_window",
     "text boxes are pop-ups, which keep the screen beneath them"},
    {"ui/text_boxes.cpp", "edit_text_in_box",
     "text boxes are pop-ups, which keep the screen beneath them"},
    {"ui/undo_list.cpp", "show_undo_list",
     "the editor draws again the lines the undo list covered"},
  });
}

TEST(HomeListsOverScreens, ListsOverAFormOrAPageRunThroughTheOneHome) {
  const std::string report = check_home_lists_over_screens(program_tree());
  EXPECT_EQ(report, "") << report;
}
