// Every list that opens over a form or a page (a tool, a font, a layer, a feed rate, a choice of
// a field) leaves the screen beneath as it found it when it closes: the form or page under it
// shows again, with no frame, title or shadow of the list left on it. Each list is opened
// over a screen of varied pixels through the call its form or page makes, and closed by Esc.
// And the lists whose rows' order or numbers mean something keep them whatever key comes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "commands/transform_all.h"
#include "editor/font_picker.h"
#include "geometry/layers.h"
#include "import/dxf_layer_table.h"
#include "nc/comm_protocol.h"
#include "nc/post_processor.h"
#include "pages/dxf_layer_editor.h"
#include "pages/feed_rate_list.h"
#include "pages/job_commands.h"
#include "pages/post_processor_page.h"
#include "pages/protocol_list.h"
#include "pages/text_fonts.h"
#include "text/text_layout.h"
#include "pages/tool_list_page.h"
#include "records/job_settings.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/save_key.h"
#include "tests/pages/tool_list_fixture.h"
#include "tests/support/idle_typist.h"
#include "ui/dialog_form.h"
#include "ui/layer_list.h"
#include "ui/list_window.h"
#include "ui/load_lists.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace {

class ListsOverScreens : public ToolListFixture {
 protected:
  void SetUp() override {
    ToolListFixture::SetUp();
    QueuedUser::stop();
    // The screen of the real window, where every list has its rows.
    window_close();
    std::string error;
    ASSERT_TRUE(window_open(1024, 768, "test", &error)) << error;
    set_screen_canvas(window_surface());
    apply_display_mode(DISPLAY_CHOICE_OWN_SIZE);
    reset_list_state();
    reset_job_settings();
    clear_layer_table();
    reset_layers();
    pump_messages();
    reset_event_queue();
    g_form.redraw_level = 0;
    start_typist();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    free_layer_list_window();
    clear_layer_table();
    ToolListFixture::TearDown();
  }

  // A screen no list draws by chance: seeded random pixels.
  static void fill_screen(unsigned seed) {
    std::mt19937 random(seed);
    for (uint32_t& pixel : window_surface()->pixels) pixel = random() & 0xFFFFFF;
  }

  // The screen above the two rows of the help line, which the list's help takes and its caller
  // writes again.
  static std::vector<uint32_t> above_help_line() {
    hide_pointer();
    const Surface& s = *window_surface();
    const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
    const int rows = (menu.last_row - 1) * menu.cell_height;
    return std::vector<uint32_t>(s.pixels.begin(),
                                 s.pixels.begin() + static_cast<std::ptrdiff_t>(rows) * s.width);
  }
};

TEST_F(ListsOverScreens, AClosedListLeavesTheScreenUnderItAsItWas) {
  struct Case {
    const char* name;
    std::function<void()> open;  // the call of the form or page that opens the list
  };
  ToolRecord mill = new_tool_record();
  mill.size = 0.25f;
  uint8_t picked = 0;
  uint8_t log_font[TL_LOG_FONT_SIZE] = {};
  const char* const choices[] = {"\vF\023irst", "\vS\023econd", "\vT\023hird", nullptr};
  const Case cases[] = {
      {"the tool list over a tool's form",
       [&] {
         open_tool_list({{"Quarter mill", mill}, {"Eighth mill", mill}});
         choose_tool_from_list(nullptr, 0);
       }},
      {"the stroke fonts beside a text's page", [] { choose_stroke_font(FONT_LIST_FIRST_LINE); }},
      {"the symbol fonts", [] { choose_symbol_font(FONT_LIST_FIRST_LINE); }},
      {"the TrueType faces beside a text's page", [&] { choose_truetype_font(log_font); }},
      {"the layers over an item's page", [] { pick_layer(LAYER_LIST_WHERE_LEFT); }},
      {"the feed rates over the drawing", [] { choose_feed_rate(0); }},
      {"a field's choices over its form",
       [&] { pick_string_field(choices, "Select", 12, 40, &picked, 18, nullptr); }},
      {"the display options over the drawing", [] { display_options_dialog(); }},
      {"the DXF layer names over the Utilities page", [] { edit_dxf_layer_names(); }},
      {"the post processors over the Job setup page", [] { post_processor_page(); }},
      {"the serial protocols over the Utilities page",
       [] {
         load_protocols();
         choose_protocol(PROTOCOL_EDIT);
         free_protocol_names();
       }},
      {"the recent jobs over a page",
       [] {
         make_load_list_windows({}, {}, {"/nowhere/plate.job", "/nowhere/sign.job"});
         open_recent_job();
         destroy_load_list_windows();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_screen(static_cast<unsigned>(&c - cases));
    const std::vector<uint32_t> before = above_help_line();
    bool list_shown = false;
    g_typist.steps.push_back(typist_step_when(
        [] { return g_windows.active != nullptr && g_windows.active->rows > 0; },
        [&list_shown] {
          list_shown = true;
          headless_inject_keystroke(VK_ESCAPE, 0);
        }));
    c.open();
    EXPECT_TRUE(list_shown) << "no list opened";
    const std::vector<uint32_t> after = above_help_line();
    size_t changed = 0, first = 0, last = 0;
    for (size_t k = 0; k < before.size(); ++k)
      if (before[k] != after[k]) {
        if (changed++ == 0) first = k;
        last = k;
      }

    EXPECT_EQ(changed, 0u) << "pixels left changed, from " << first % 1024 << "," << first / 1024
                           << " to " << last % 1024 << "," << last / 1024;
    g_typist.steps.clear();
    if (g_tool_list_page.window != nullptr) destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
  }
}

// The lists whose rows stand in an order that means something: a layer's row is its number, a
// tool's and a post processor's line carries its number, the protocols and the DXF layer names
// stand in the order the user arranged. Ctrl+S, which sorts the lines of a list of names, once
// sorted the layers by name, so that every name and on/off state went to another number. In
// each of them the key changes no row: the layer list is left for the page, which saves the
// job; the others take no action on it.
TEST_F(ListsOverScreens, CtrlSInAListWhoseOrderMeansSomethingKeepsItsRows) {
  using Rows = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* name;
    std::function<void()> open;  // the call that runs the list, its rows not sorted by name
    std::function<Rows()> kept;  // where a list that the key closed keeps its rows
  };
  const auto rows_of = [](const TextLine* line) {
    Rows rows;
    for (; line != nullptr; line = line->next) rows.emplace_back(line->id, line->text);
    return rows;
  };
  ToolRecord mill = new_tool_record();
  mill.size = 0.25f;
  const Case cases[] = {
      {"the layers",
       [] {
         for (const auto& [layer, name] : {std::pair<int, const char*>{0, "Zinc"}, {1, "Brass"},
                                           {2, "Acrylic"}})
           set_line_text(name, layer_line(layer));
         pick_layer(LAYER_LIST_WHERE_LEFT);
       },
       [&] { return rows_of(g_layers.list.first); }},
      {"the tools",
       [&] {
         open_tool_list({{"Vee 60", mill}, {"Ball 1/8", mill}, {"Flat 1/4", mill}});
         choose_tool_from_list(nullptr, 0);
       },
       nullptr},
      {"the post processors",
       [] {
         free_post_processors();
         push_list();
         clear_current_list();
         default_post_processor("Zeta mill", 1);
         default_post_processor("Alpha router", 2);
         g_post_processors.list = g_lists.current;
         clear_current_list();
         pop_list();
         post_processor_page();
         free_post_processors();
       },
       nullptr},
      {"the serial protocols",
       [] {
         free_protocols();
         push_list();
         clear_current_list();
         for (const char* name : {"Zeta link", "Alpha link", "Mid link"})
           append_protocol(name, CommProtocol{});
         renumber_lines();
         g_protocols.lines = g_lists.current;
         clear_current_list();
         pop_list();
         choose_protocol(PROTOCOL_EDIT);
         free_protocols();
       },
       nullptr},
      {"the DXF layer names",
       [] {
         DxfLayerEntry zinc, acrylic;
         zinc.number = 5;
         zinc.name = "ZINC";
         acrylic.number = 2;
         acrylic.name = "ACRYLIC";
         g_dxf_layer_table.entries = {zinc, acrylic};
         g_dxf_layer_table.loaded = true;
         edit_dxf_layer_names();
         reset_dxf_layer_table();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    g_typist.steps.clear();
    Rows before, after;
    const TextLine* list = nullptr;
    g_typist.steps.push_back(typist_step_when(
        [] { return g_windows.active != nullptr && g_windows.active->rows > 0; },
        [&] {
          list = g_windows.active_node;
          before = rows_of(g_lists.current.first);
          headless_inject_keystroke('S', WINDOW_MOD_CTRL);
        }));
    // The next wait: a list the key left open shows its rows, and is left.
    g_typist.steps.push_back([&] {
      if (g_windows.active_node != list) return;
      after = rows_of(g_lists.current.first);
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    c.open();
    ASSERT_FALSE(before.empty()) << "no list opened";
    const bool closed_by_key = after.empty();
    EXPECT_EQ(closed_by_key, c.kept != nullptr) << "the key left the list when it should not, "
                                                   "or kept it when it hands the key on";
    if (closed_by_key && c.kept != nullptr) {
      after = c.kept();
      EXPECT_TRUE(input_code_pending(SAVE_KEY)) << "the key did not go on to the page";
    }
    EXPECT_EQ(after, before) << "the rows changed";
    g_typist.steps.clear();
    reset_event_queue();
    if (g_tool_list_page.window != nullptr) destroy_window(g_tool_list_page.window);
    g_tool_list_page.window = nullptr;
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
  }
}

}  // namespace
