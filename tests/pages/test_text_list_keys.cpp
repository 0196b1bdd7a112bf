// The Engraving list page's keys, fed through the event queue with the File-menu dispatcher
// replaced by a recorder: each key reaches the command the page names for it, 452 marks the job
// changed, and the editing keys change the list's lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pages/text_list_page.h"
#include "platform/files.h"
#include "platform/window.h"
#include "records/job_settings.h"
#include "screen/event_queue.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/text/font_fixture.h"
#include "text/stroke_fonts.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/text_numbering.h"
#include "ui/catalogue_menu.h"
#include "ui/page_entries.h"
#include "ui/placeholder_page.h"
#include "ui/run_window.h"
#include "ui/standard_dialogs.h"

namespace {

namespace fs = std::filesystem;

constexpr EventCode PAGE_TAB = 699;

std::vector<std::string> g_calls;

int record_file(int option) {
  g_calls.push_back("file " + std::to_string(option));
  return 0;
}

// A step of the user: the code arrives when the page waits for input, as a key would.
void typist_code(EventCode code, uint8_t modifiers = 0) {
  g_typist.steps.push_back([=] {
    const uint8_t held = g_events.modifiers;
    g_events.modifiers = modifiers;
    push_input_code(code);
    g_events.modifiers = held;
  });
}

class TextListKeysTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    open_screen(1024, 768);
    layout_paint_boxes();
    g_tab_strip.active = PAGE_ENGRAVING_LIST;
    g_preferences.current_page = PAGE_ENGRAVING_LIST;
    reset_text_list_page();
    start_typist();
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    folder_ = make_test_folder("brenvik_text_list_keys");
    reset_font_registry();
    text_test::write_file(folder_ / "0.Q2F", text_test::source_of({"Plain", "0.4", "*H",
                                                                   "G1 X0.6", "*I", "G1 X0.5"}));
    ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
    kept_entries_ = g_page_entries;
    kept_menus_ = g_placeholder_page;
    g_page_entries.file_menu_command = record_file;
    g_placeholder_page.main_menus[PAGE_ENGRAVING_LIST] =
        menu_from_catalogue(nullptr, MENU_PLACEMENT_PAGE, MSG_MENU_ENGRAVING_LIST);
    g_placeholder_page.file_menus[PAGE_ENGRAVING_LIST] =
        menu_from_catalogue(nullptr, MENU_PLACEMENT_BAR, MSG_MENU_FILE);
    add_text("HI", 1);
    add_text("", 0);
    window_ = open_drawing_window();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    while (poll_input_code(0) != 0) {
    }
    g_page_entries = kept_entries_;
    close_drawing_window(window_);
    destroy_window_chain(g_placeholder_page.main_menus[PAGE_ENGRAVING_LIST]);
    destroy_window_chain(g_placeholder_page.file_menus[PAGE_ENGRAVING_LIST]);
    g_placeholder_page = kept_menus_;
    reset_text_list_page();
    reset_catalogue();
    set_program_folder_for_tests("");
    reset_font_registry();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    EditorFixture::TearDown();
  }

  // A straight text of height 2 in font 0, numbered `id`.
  static void add_text(const char* body, uint32_t id) {
    DrawingItem* item = new_text_item();
    set_line_text(body, item);
    item = g_lists.current.last;
    set_item_id(item, id);
    TextLayout l;
    read_text_layout(block_text_layout(item_block(item)), &l);
    l.height = l.entered_height = 2.0f;
    l.width_factor = 1.0f;
    l.font_number = 0;
    write_text_layout(l, block_text_layout(item_block(item)));
    if (body[0] != '\0') layout_text_item(item);
  }

  // Runs the page on the user's steps, then a click on another page's tab; the calls the
  // recorder saw.
  std::vector<std::string> run_page(const std::function<void()>& steps) {
    g_calls.clear();
    g_typist.steps.clear();
    steps();
    typist_code(PAGE_TAB);
    TextWindow* w = window_of(window_);
    w->key_filter = text_list_key;
    w->line_drawer = text_list_line;
    run_window(window_);
    return g_calls;
  }

  // The lines' texts in list order.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
      out.push_back(line->text);
    return out;
  }

  fs::path folder_;
  TextLine* window_ = nullptr;
  PageEntryPoints kept_entries_;
  PlaceholderPage kept_menus_;
};

constexpr uint8_t SHIFT = MODIFIER_SHIFT;

// Every key the page hands to the File-menu dispatcher, the menus' choices and the "Open a job
// file" button; the editing keys, each from the first line ("HI") unless it moves first.
TEST_F(TextListKeysTest, EachKeyDoesWhatThePageNamesForIt) {
  const struct {
    const char* name;
    std::function<void()> steps;
    std::vector<std::string> calls;
    std::vector<std::string> texts;  // the lines after the run
    bool changed;                    // the job marked changed
  } cases[] = {
      {"F1: help", [] { typist_code(KEY_F1); }, {"file 7"}, {"HI", ""}, false},
      {"F4: recent jobs", [] { typist_code(318); }, {"file 11"}, {"HI", ""}, false},
      {"Ctrl+F4: a new job", [] { typist_code(353); }, {"file 32"}, {"HI", ""}, false},
      {"Ctrl+N: a new job", [] { typist_code(590); }, {"file 32"}, {"HI", ""}, false},
      {"Ctrl+O: open a job", [] { typist_code(591); }, {"file 10"}, {"HI", ""}, false},
      {"Ctrl+S: save", [] { typist_code(595); }, {"file 448"}, {"HI", ""}, false},
      {"Ctrl+Z: undo", [] { typist_code(602); }, {"file 105"}, {"HI", ""}, false},
      {"Shift+Ctrl+Z: redo", [] { typist_code(602, SHIFT); }, {"file 117"}, {"HI", ""}, false},
      {"452: the list changed", [] { typist_code(452); }, {}, {"HI", ""}, true},
      {"Esc, then x: the page menu's text parameters",
       [] {
         typist_code(KEY_ESC);
         typist_text("x");
       },
       {"file 65"}, {"HI", ""}, false},
      {"Esc twice: the page menu, cancelled", [] {
         typist_code(KEY_ESC);
         typist_key(VK_ESCAPE);
       },
       {}, {"HI", ""}, false},
      {"Alt+F, then o: the File menu's open",
       [] {
         typist_code(KEY_ALT_F);
         typist_text("o");
       },
       {"file 10"}, {"HI", ""}, false},
      {"the Open a job file button",
       [] {
         g_typist.steps.push_back(typist_step_when(
             [] { return !g_text_list.buttons.empty() && g_text_list.buttons[2].hit_width > 0; },
             [] {
               const ScreenControl& b = g_text_list.buttons[2];
               const int x = b.x + b.hit_width / 2, y = b.y + b.hit_height / 2;
               headless_inject_mouse_move(x, y);
               headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
               headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
             }));
       },
       {"file 10"}, {"HI", ""}, false},
      {"Enter edits the line", [] {
         typist_code(KEY_ENTER);
         typist_key(VK_END);
         typist_text("!");
         typist_key(VK_RETURN);
       },
       {}, {"HI!", ""}, true},
      {"Backspace edits the line too", [] {
         typist_code(KEY_BACKSPACE);
         typist_key(VK_END);
         typist_text("?");
         typist_key(VK_RETURN);
       },
       {}, {"HI?", ""}, true},
      {"a character on the blank last line starts its text", [] {
         typist_code(KEY_DOWN);
         typist_code('I');
         typist_text("H");
         typist_key(VK_RETURN);
       },
       {}, {"HI", "IH", ""}, true},
      {"Delete removes the line", [] { typist_code(KEY_DEL); }, {}, {""}, true},
      {"Delete on the blank last line keeps it", [] {
         typist_code(KEY_DOWN);
         typist_code(KEY_DEL);
       },
       {}, {"HI", ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_job_settings.job_changed = 0;
    g_lists.cursor_line = g_lists.current.first;
    EXPECT_EQ(run_page(c.steps), c.calls);
    EXPECT_EQ(texts(), c.texts);
    EXPECT_EQ(g_job_settings.job_changed != 0, c.changed);
    // The next case starts from "HI" and a blank line again.
    close_drawing_window(window_);
    add_text("HI", 1);
    add_text("", 0);
    window_ = open_drawing_window();
  }
}

// A character typed on the blank last line: the new text takes the line above's look, gets the
// job's next item ID, and a new blank line ends the list.
TEST_F(TextListKeysTest, ATextTypedOnTheBlankLineTakesTheLineAbovesLookAndTheNextId) {
  g_job_settings.item_id_counter = 7;
  run_page([] {
    typist_code(KEY_DOWN);
    typist_code('H');
    typist_key(VK_RETURN);
  });
  ASSERT_EQ(texts(), (std::vector<std::string>{"HI", "H", ""}));
  DrawingItem* added = g_lists.current.first->next;
  EXPECT_EQ(item_id(added), 8u);
  TextLayout l;
  read_text_layout(block_text_layout(item_block(added)), &l);
  EXPECT_FLOAT_EQ(l.height, 2.0f);
  EXPECT_EQ(l.font_number, 0);
}

// Texts typed one after the other each get a line of their own: Enter moves the cursor on to the
// blank line, and each new text stands one line pitch under the one above, across its baseline.
TEST_F(TextListKeysTest, TextsTypedInTurnEachTakeANewLineUnderTheOneAbove) {
  struct Case {
    float angle;    // degrees, of the first text
    PointF step;    // from one text's anchor to the next one's
  };
  const float pitch = 2.0f * TEXT_NEW_LINE_PITCH;
  const Case cases[] = {{0.0f, {0.0f, -pitch}}, {90.0f, {pitch, 0.0f}}};
  for (const Case& c : cases) {
    DrawingItem* first = g_lists.current.first;
    TextLayout l;
    read_text_layout(block_text_layout(item_block(first)), &l);
    l.angle = c.angle;
    write_text_layout(l, block_text_layout(item_block(first)));
    layout_text_item(first);
    read_text_layout(block_text_layout(item_block(first)), &l);
    run_page([] {
      typist_code(KEY_DOWN);
      typist_code('H');
      typist_key(VK_RETURN);
      typist_code('I');
      typist_key(VK_RETURN);
    });
    ASSERT_EQ(texts(), (std::vector<std::string>{"HI", "H", "I", ""})) << c.angle;
    PointF at = l.anchor;
    for (DrawingItem* line = first->next; line->next != nullptr; line = line->next) {
      at = {at.x + c.step.x, at.y + c.step.y};
      TextLayout typed;
      read_text_layout(block_text_layout(item_block(line)), &typed);
      EXPECT_NEAR(typed.anchor.x, at.x, 1e-4) << c.angle << " " << line->text;
      EXPECT_NEAR(typed.anchor.y, at.y, 1e-4) << c.angle << " " << line->text;
      EXPECT_FLOAT_EQ(typed.angle, c.angle) << line->text;
    }
    // The next case starts again from "HI" and the blank line.
    while (first->next->next != nullptr) delete_line(first->next);
    g_lists.cursor_line = first;
  }
}

}  // namespace
