// Every number typed on every row of the forms is read whole or refused with a word: a seeded
// sweep types mistyped numbers ("-1", "0", "6.5", "1e40", "20mm" in an inch job, "1,5", and
// what the generator makes of signs, points, commas, units and letters) into each number row of
// the tool forms, the settings forms, the job setup, the tool list's tool, the transforms' forms
// and the item pages, headless through the event queue. The row then shows the number typed,
// or keeps the value it had with a word on the screen. (A minus once vanished from a tool row,
// making -1 tool 1; "6.5" became tool 65; "20mm" became 20 inches.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "cam/tools.h"
#include "editor/drawing_commands.h"
#include "editor/item_inspector.h"
#include "editor/item_pages.h"
#include "editor/page_strip.h"
#include "editor/undo_store.h"
#include "commands/transform_all.h"
#include "nc/cam_host.h"
#include "pages/cam_tool_form.h"
#include "pages/interface_settings_form.h"
#include "pages/item_panel.h"
#include "pages/job_settings_rows.h"
#include "pages/job_setup_page.h"
#include "pages/settings_dialogs.h"
#include "pages/text_item_page.h"
#include "pages/time_estimate_form.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "store/store_host.h"
#include "tests/cam/cam_item_builder.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/pages/tool_list_fixture.h"
#include "tests/pages/typed_number_sweep.h"
#include "tests/text/font_fixture.h"
#include "text/text_items.h"
#include "ui/cam_progress.h"
#include "ui/one_number_form.h"
#include "tests/support/listed_tool_number.h"

namespace {

using typed_numbers::Target;
using typed_numbers::sweep;

// The tools of both fixtures' tool lists: a row naming the cutting tool keeps one of them.
const std::vector<int> LISTED = {1, 2, 6};

class TypedNumbers : public ToolListFixture {
 protected:
  void SetUp() override {
    ToolListFixture::SetUp();
    g_preferences = Preferences{};
    // The tool list of an inch job: tools 1, 2 and 6, whose data a tool row brings.
    ToolRecord v_bit = new_tool_record();
    v_bit.tool_number = 1;
    v_bit.units = TOOL_UNITS_INCH;
    ToolRecord end_mill = v_bit;
    end_mill.tool_number = 6;
    end_mill.shape = TOOL_SHAPE_FLAT;
    end_mill.size = 0.125f;
    ToolRecord drill = end_mill;
    drill.tool_number = 2;
    open_tool_list({{"60 degree V-bit", v_bit}, {"1/8 end mill", end_mill}, {"1/8 drill", drill}});
    take_focus_and_pointer(20, 20);
    // The machining engine and the catalogue say their words on the screen, as start-up
    // connects them.
    connect_cam_host_to_screen();
    g_store_host.show_text_box = show_text_box;
    g_cam_host.match_tool_list_units = match_tool_list_to_job_units;
  }
  void TearDown() override {
    reset_cam_host();
    reset_store_host();
    ToolListFixture::TearDown();
  }

  // A contour of tool 6, flat: every row of the finishing form open.
  static CamParams contour() {
    CamParams p;
    p.operation = CAM_OP_CONTOUR_OUTSIDE;
    p.finishing.tool_number = test_tool_number(6);
    p.finishing.shape = TOOL_SHAPE_FLAT;
    p.finishing.size = p.finishing.cut_width = 0.125f;
    p.finishing.feed = 10.0f;
    p.finishing.rpm = 12000;
    p.finishing.cut_depth = 0.05f;
    p.roughing = p.finishing;
    return p;
  }
};

TEST_F(TypedNumbers, EveryNumberRowOfTheFormsShowsTheNumberTypedOrKeepsItsValueWithAWord) {
  CamParams block = contour();
  CamParams pocket = contour();
  pocket.operation = CAM_OP_SPIRAL_POCKET;
  CamParams centerline = contour();
  centerline.operation = CAM_OP_CENTERLINE;
  CamParams drill = contour();
  drill.operation = CAM_OP_CENTERLINE;  // a point's centerline is its drilling
  push_list();
  clear_current_list();
  const DrawingItem* point = add_cam_item(ITEM_POINT, {{5, 5}, {5, 5}}, drill, GEOMETRY_KIND_MACHINABLE);
  // The forms open here over no window that would keep this list for them, and the tool list's
  // target makes its window's lines the current list: the items are held here and freed as the
  // list they are, never the tool list's lines, which the fixture frees with its window.
  const LineList items = g_lists.current;
  const std::vector<Target> targets = {
      {"finishing tool",
       [&block] { CamParams b = block; run_cam_tool_form(&b, 0, nullptr); }, LISTED},
      {"roughing tool",
       [&pocket] { CamParams b = pocket; run_cam_tool_form(&b, 1, nullptr); }, LISTED},
      {"centerline tool",
       [&centerline] { CamParams b = centerline; run_cam_tool_form(&b, 0, nullptr); }, LISTED},
      {"drill of a point",
       [&drill, point] { CamParams b = drill; run_cam_tool_form(&b, 0, point); }, LISTED},
      {"preferences", [] { edit_preferences(); }},
      {"grid and snap", [] { grid_options_dialog(); }},
      {"more job settings", [] { edit_job_options(); }},
      {"job setup", [] { run_dialog(MSG_FORM_JOB_SETUP, job_setup_field); }},
      {"tool of the tool list",
       [] {
         activate_window(g_tool_list_page.window);
         g_lists.cursor_line = window_of(g_tool_list_page.window)->first_line->next;
         edit_tool_record();
       }},
      {"rotate every item",
       [] {
         PointF centre{1, 1};
         float angle = 30;
         int all = 0;
         run_rotate_all_dialog(&centre, &angle, &all);
       }},
      {"mirror every item",
       [] {
         PointF centre{1, 1};
         float angle = 30;
         int mode = 0;
         run_mirror_all_dialog(&centre, &angle, &mode);
       }},
      {"machining group",
       [] {
         g_dialog_number = 10;
         g_dialog_number_range = {1, 32000};
         run_dialog(MSG_FORM_MACHINING_GROUP, one_number_dialog_field);
         g_dialog_number_range = {};
       }},
      {"rapid speeds", [] { run_dialog(MSG_FORM_RAPID_SETTINGS_INCH, rapid_settings_field); }},
      {"interface settings", [] { run_interface_settings_form(); }},
  };
  std::string failures;
  int rows = 0;
  for (const Target& target : targets) failures += sweep(target, 119, &rows);
  g_lists.current = items;
  free_current_list();
  pop_list();
  EXPECT_EQ(failures, "");
  EXPECT_GT(rows, 30) << "the sweep found fewer number rows than the forms have";
}

}  // namespace

namespace {

// The item pages as the Drawing page shows them (`e` over an item): the page of the item's shape
// with its machining rows, the text's page among them, in an inch job whose tool list holds the
// tools 1, 2 and 6.
class TypedNumbersOnItemPages : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    open_screen(1024, 768);
    layout_paint_boxes();
    g_tab_strip.active = PAGE_DRAWING;
    g_preferences.drawing.side_panel = 0;
    reset_panel_state();
    reset_item_pages();
    g_text_page = TextPageState{};
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    reset_undo_store();
    connect_item_panel();
    connect_cam_host_to_screen();
    g_store_host.show_text_box = show_text_box;
    g_job_settings.units = JOB_UNITS_INCH;
    folder_ = make_test_folder("typed_numbers_pages");
    reset_font_registry();
    text_test::write_file(folder_ / "0.Q2F", text_test::source_of({"Plain", "0.4", "*A",
                                                                   "G1 X0.6", "*B", "G1 X0.5"}));
    ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
    push_list();
    clear_current_list();
    for (int16_t number : {1, 2, 6}) {
      ToolRecord tool = new_tool_record();
      tool.tool_number = number;
      tool.units = TOOL_UNITS_INCH;
      tool.shape = number == 1 ? TOOL_SHAPE_TAPERED : TOOL_SHAPE_FLAT;
      if (number != 1) tool.size = 0.125f;
      append_line(("tool " + std::to_string(number)).c_str(), tool_record_extra(tool));
    }
    g_lists.slots[LIST_SLOT_TOOLS] = g_lists.current;
    clear_current_list();
    pop_list();
    drawing_window_ = open_drawing_window();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    reset_panel_state();
    while (poll_input_code(0) != 0) {
    }
    undo_clear();
    reset_drawing_commands();
    close_drawing_window(drawing_window_);
    free_list(g_lists.slots[LIST_SLOT_TOOLS].first);
    g_lists.slots[LIST_SLOT_TOOLS] = LineList{};
    reset_cam_host();
    reset_store_host();
    reset_catalogue();
    set_program_folder_for_tests("");
    reset_font_registry();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    EditorFixture::TearDown();
  }

  // A contour cut by tool 6 around the item.
  static CamParams cut_by_tool_6(uint8_t operation) {
    CamParams p;
    p.operation = operation;
    p.rapid_height = 0.1f;
    p.finishing.tool_number = test_tool_number(6);
    p.finishing.shape = TOOL_SHAPE_FLAT;
    p.finishing.size = p.finishing.cut_width = 0.125f;
    p.finishing.cut_depth = 0.05f;
    p.finishing.feed = 10.0f;
    return p;
  }
  static DrawingItem* with_block(DrawingItem* item, const CamParams& p) {
    GeometryBlock* block = add_item_cam(item);
    EXPECT_NE(block, nullptr);
    put_block_cam(block, p);
    item = g_lists.current.last;
    static int32_t next_id = 1;
    set_item_id(item, next_id++);
    return item;
  }
  static DrawingItem* text_item() {
    DrawingItem* item = new_text_item();
    set_line_text("AB", item);
    item = g_lists.current.last;
    GeometryBlock* block = item_block(item);
    CamParams p;
    read_cam_params(block_cam_params(block), &p);
    p.operation = CAM_OP_CENTERLINE;
    p.finishing.tool_number = test_tool_number(1);
    p.finishing.cut_width = 0.01f;
    write_cam_params(p, block_cam_params(block));
    TextLayout l;
    read_text_layout(block_text_layout(block), &l);
    l.anchor = {10, 20};
    l.height = l.entered_height = 2.0f;
    l.width_factor = 1.0f;
    l.font_number = 0;
    std::memset(l.log_font, 0, TL_LOG_FONT_SIZE);
    write_text_layout(l, block_text_layout(block));
    text_page_relayout(item);
    static int32_t next_id = 100;
    set_item_id(item, next_id++);
    return item;
  }

  std::filesystem::path folder_;
  TextLine* drawing_window_ = nullptr;
};

TEST_F(TypedNumbersOnItemPages, EveryNumberRowOfTheItemPagesShowsTheNumberTypedOrKeepsItsValueWithAWord) {
  DrawingItem* circle = with_block(add_circle({20, 20}, 5.0f), cut_by_tool_6(CAM_OP_CONTOUR_OUTSIDE));
  DrawingItem* pocket = with_block(add_circle({40, 20}, 5.0f), cut_by_tool_6(CAM_OP_SPIRAL_POCKET));
  DrawingItem* line = with_block(add_polyline({{0, 0}, {10, 0}, {10, 10}}), cut_by_tool_6(CAM_OP_CENTERLINE));
  DrawingItem* text = text_item();
  const std::vector<Target> targets = {
      {"circle's page", [circle] { show_cam_panel(circle, 0); }, LISTED},
      {"pocket's page", [pocket] { show_cam_panel(pocket, 0); }, LISTED},
      {"polyline's page", [line] { show_cam_panel(line, 0); }, LISTED},
      {"text's page", [text] { show_cam_panel(text, 0); }, LISTED},
  };
  std::string failures;
  int rows = 0;
  for (const Target& target : targets) failures += sweep(target, 119, &rows);
  EXPECT_EQ(failures, "");
  EXPECT_GT(rows, 15) << "the sweep found fewer number rows than the pages have";
}

}  // namespace
