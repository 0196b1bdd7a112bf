// Check and Set Tool Diameters driven through the event queue on the headless screen: a drag
// away from a square's edge tries tools and shows the size, a typed diameter too big for the
// item blocks the set, the chosen width goes into the items' tools as one undo step, Esc leaves
// them as they were, and the XOR preview drawn twice gives the pixels back.
#include <cmath>

#include "cam/machining_block.h"
#include "cam/make_nc.h"
#include "cam/tool_diameter_check.h"
#include "command_panel_fixture.h"
#include "panel_help_reading.h"
#include "commands/tool_diameter_mode.h"
#include "editor/button_bindings.h"
#include "editor/draw_style.h"
#include "editor/help_box.h"
#include "editor/render.h"
#include "editor/undo_store.h"
#include "editor/view_state.h"
#include "screen/display_mode.h"
#include "platform/files.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "tests/support/job_builder.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "tests/support/listed_tool_number.h"
#include "tests/editor/resize_at_wait.h"
#include "platform/headless/cell_reader.h"
#include "screen/main_form.h"

namespace {

class ToolDiameterMode : public CommandPanelFixture {
 protected:
  void SetUp() override {
    CommandPanelFixture::SetUp();
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    reset_tool_diameter_mode();
    reset_tool_diameter_check();
    // The side panel beside the drawing, as on the page: its controls take clicks.
    g_view.narrow_box = true;
    g_view.area_width = static_cast<int16_t>(g_display.screen_width -
                                             32 * g_display.presets[FACE_ROLE_MENU].cell_width);
    set_view(10.0f, -10.0f, 30.0f);
    square_ = square({0, 0}, 10.0f, 0.25f);
    other_ = square({20, 0}, 5.0f, 0.25f);
    rest_at({-5, 20});
    left_ = g_button_bindings.current[BUTTON_LEFT_BIT];
    depth_ = g_button_bindings.depth;
    help_depth_ = g_help.depth;
  }
  void TearDown() override {
    while (g_popups.current != nullptr) close_top_popup();
    clear_tool_path();
    free_tool_list();
    reset_catalogue();
    set_program_folder_for_tests("");
    CommandPanelFixture::TearDown();
  }

  // A closed counter-clockwise square cut outside by a flat end mill of the width.
  static DrawingItem* square(PointF at, float side, float width) {
    DrawingItem* it = add_polyline({at, {at.x + side, at.y}, {at.x + side, at.y + side},
                                    {at.x, at.y + side}, at});
    item_nodes(it)[0].node_flags |= NODE_LOOSE;
    CamParams p;
    p.operation = CAM_OP_CONTOUR_OUTSIDE;
    p.machining_group = 10;
    p.finishing.tool_number = test_tool_number(2);
    p.finishing.shape = TOOL_SHAPE_FLAT;
    p.finishing.size = width;
    p.finishing.cut_width = width;
    put_block_cam(add_item_cam(it), p);
    it = with_id(g_lists.current.last);
    set_item_flags(it, ITEM_FLAG_SELECTED);
    return it;
  }
  // The unit of the job's tools, for listed tools of the job's own sizes.
  static uint8_t job_tool_units() {
    return g_job_settings.units == JOB_UNITS_INCH ? TOOL_UNITS_INCH : TOOL_UNITS_MM;
  }
  static CamParams block_of(const DrawingItem* it) {
    CamParams p;
    get_block_cam(item_block(it), &p);
    return p;
  }
  static void press_when_box(int vk) {
    g_typist.steps.push_back(typist_step_when([] { return g_popups.current != nullptr; },
                                              [vk] { headless_inject_keystroke(vk, 0); }));
  }
  // The mode's controls by their cells.
  static void click_finishing_tool() { click_control_at(10, -31, 1, 15); }
  static void click_by_dragging() { click_control_at(2, -31, 1, 14); }
  static void click_continuous() { click_control_at(5, -29, 1, 12); }
  void expect_restored() const {
    EXPECT_EQ(g_button_bindings.current[BUTTON_LEFT_BIT], left_);
    EXPECT_EQ(g_button_bindings.depth, depth_);
    EXPECT_EQ(g_help.depth, help_depth_);
    EXPECT_EQ(g_lists.slots[LIST_SLOT_TOOL_PATHS].first, nullptr) << "the preview is dropped";
  }
  // While the drag runs: the preview's extents (min x, max x) as the pointer has it now.
  static void read_preview_extents(float* low, float* high) {
    g_typist.steps.push_back([low, high] {
      DrawingItem* first = g_lists.slots[LIST_SLOT_TOOL_PATHS].first;
      if (first == nullptr) return;
      PointF a{}, b{};
      item_extents(first, &a, &b);
      *low = a.x;
      *high = b.x;
    });
  }
  static std::string diameter_caption() {
    const ScreenControl* c = find_control_in(g_tool_diameter_mode.controls.data(), 13);
    return c != nullptr ? c->caption : "";
  }

  DrawingItem* square_ = nullptr;
  DrawingItem* other_ = nullptr;
  int16_t left_ = 0;
  int depth_ = 0;
  int help_depth_ = 0;
};

// Dragging away from the bottom edge tries outside paths as wide as the pointer is far, in steps
// of 1/64: the field follows the last size shown; the click that ends the drag keeps it. The
// items are untouched, the bindings and help come back.
TEST_F(ToolDiameterMode, ADragShowsTheSizeInStepsAndLeavesItemsAlone) {
  const CamParams before = block_of(square_);
  float low = 0.0f, high = 0.0f;
  click_on({5, 0});
  move_on({5, -0.5f});
  move_on({5, -1.3f});
  read_preview_extents(&low, &high);
  click_on({5, -1.3f});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(check_tool_diameters(), 0);
  // 1.3 in steps of 0.015625 is 83 steps.
  EXPECT_NEAR(g_tool_diameter_mode.diameter, 83 * 0.015625f, 1e-5);
  EXPECT_EQ(diameter_caption(), "1.296875");
  // Outside: the tool's centre runs half its width beyond the square.
  EXPECT_NEAR(low, -83 * 0.015625f / 2, 0.01f);
  EXPECT_NEAR(high, 10 + 83 * 0.015625f / 2, 0.01f);
  EXPECT_EQ(block_of(square_).finishing.cut_width, before.finishing.cut_width);
  EXPECT_EQ(block_of(square_).finishing.size, before.finishing.size);
  expect_restored();
}

// Continuous: the size is the distance itself; a drag inside the square tries inside paths.
TEST_F(ToolDiameterMode, AContinuousDragInsideTriesInsidePaths) {
  click_by_dragging();
  click_continuous();
  float low = 0.0f, high = 0.0f;
  click_on({5, 0});
  move_on({5, 1.3f});
  read_preview_extents(&low, &high);
  click_on({5, 1.3f});
  typist_key(VK_ESCAPE);
  check_tool_diameters();
  EXPECT_NEAR(g_tool_diameter_mode.diameter, 1.3f, 0.05f);
  // Inside: the path keeps half the width inside the square.
  EXPECT_NEAR(low, g_tool_diameter_mode.diameter / 2, 0.01f);
  EXPECT_NEAR(high, 10 - g_tool_diameter_mode.diameter / 2, 0.01f);
  expect_restored();
}

// A diameter typed while nothing is picked chooses "By diameter:"; one too big for the square
// leaves no path and a blank field, and "Finishing tool" then refuses: the tool size is invalid.
TEST_F(ToolDiameterMode, ATypedDiameterWithoutAPathBlocksTheSet) {
  typist_text("12");
  typist_key(VK_RETURN);
  click_on({5, 0});
  click_finishing_tool();
  press_when_box(VK_RETURN);
  typist_key(VK_ESCAPE);
  // Inside: a contour-outside square tried "any side" stays outside; make it a pocket.
  CamParams p = block_of(square_);
  p.operation = CAM_OP_CONTOUR_INSIDE;
  put_block_cam(item_block(square_), p);
  EXPECT_EQ(check_tool_diameters(), 0);
  EXPECT_EQ(diameter_caption(), "");
  EXPECT_NE(g_message_box.last_text.find("The tool size is invalid"), std::string::npos)
      << g_message_box.last_text;
  EXPECT_EQ(block_of(square_).finishing.cut_width, 0.25f);
  expect_restored();
}

// The refusals: a drawing aid, and "In steps:" with a step of 0 (the step field emptied).
TEST_F(ToolDiameterMode, ADrawingAidAndAStepOfNothingAreRefused) {
  DrawingItem* aid = with_id(add_polyline({{0, 15}, {10, 15}, {10, 22}, {0, 15}}));
  click_on({5, 15});
  press_when_box(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(check_tool_diameters(), 0);
  EXPECT_NE(g_message_box.last_text.find("drawing aid"), std::string::npos) << g_message_box.last_text;
  EXPECT_EQ(item_block(aid)->cam_kind, GEOMETRY_KIND_DRAWING_AID);

  std::snprintf(find_control_in(g_tool_diameter_mode.controls.data(), 18)->caption,
                CONTROL_CAPTION_SIZE, "%s", "");
  rest_at({-5, 20});
  click_on({5, 0});
  press_when_box(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(check_tool_diameters(), 0);
  EXPECT_NE(g_message_box.last_text.find("in steps"), std::string::npos) << g_message_box.last_text;
  expect_restored();
}

// A diameter that makes a path is set on the picked square and on a second square clicked in
// the picker: the flat end mills become the listed flat end mill of that diameter, its number
// and data. Ctrl+Z undoes both at once.
TEST_F(ToolDiameterMode, SettingWritesTheWidthOnTheItemsAsOneUndoStep) {
  ToolRecord listed = flat_tool(7, 0.5f, 40, job_tool_units());
  listed.rpm = 14000;
  list_tools({flat_tool(6, 0.3f, 30, job_tool_units()), listed});
  g_job_settings.nc_state = 1;
  typist_text("0.5");
  typist_key(VK_RETURN);
  click_on({5, 0});
  click_finishing_tool();
  click_on({22, 0});
  typist_key(VK_ESCAPE);  // the picker
  typist_key(VK_ESCAPE);  // the mode
  EXPECT_EQ(check_tool_diameters(), 0);
  for (DrawingItem* it : {square_, other_}) {
    EXPECT_FLOAT_EQ(block_of(it).finishing.cut_width, 0.5f);
    EXPECT_FLOAT_EQ(block_of(it).finishing.size, 0.5f);
    EXPECT_EQ(block_of(it).finishing.tool_number, 7);
    EXPECT_EQ(block_of(it).finishing.rpm, 14000);
    EXPECT_FLOAT_EQ(block_of(it).finishing.feed, 40.0f);
  }
  EXPECT_EQ(g_job_settings.nc_state, 0) << "the tool path made with the old width is dropped";
  expect_restored();
  undo_command();
  for (DrawingItem* it = g_lists.current.first; it != nullptr; it = it->next)
    EXPECT_FLOAT_EQ(block_of(it).finishing.cut_width, 0.25f);
}

// The picker alone: Esc before anything sets nothing and adds no undo step; a clicked square
// takes the width in its roughing tool, an island is refused with its reason.
TEST_F(ToolDiameterMode, ThePickerSetsClickedItemsAndRefusesAnIsland) {
  list_tools({flat_tool(6, 0.3f, 30, job_tool_units())});
  typist_key(VK_ESCAPE);
  EXPECT_EQ(set_tool_width_on_items(0.3f, true), 0);
  EXPECT_EQ(g_undo.current, nullptr);
  CamParams island = block_of(square_);
  island.operation = CAM_OP_ISLAND;
  put_block_cam(item_block(square_), island);
  click_on({22, 0});
  click_on({5, 0});
  press_when_box(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(set_tool_width_on_items(0.3f, false), 1);
  EXPECT_FLOAT_EQ(block_of(other_).roughing.cut_width, 0.3f);
  EXPECT_EQ(block_of(square_).roughing.cut_width, 0.0f);
  EXPECT_NE(g_message_box.last_text.find("island"), std::string::npos) << g_message_box.last_text;
  expect_restored();
}

// A width no listed tool cuts is refused in words, naming the width, and the square keeps its
// tool.
TEST_F(ToolDiameterMode, AWidthNoListedToolCutsIsRefusedInWords) {
  list_tools({flat_tool(6, 0.3f, 30, job_tool_units())});
  const CamParams before = block_of(other_);
  click_on({22, 0});
  press_when_box(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(set_tool_width_on_items(0.4f, true), 0);
  EXPECT_NE(g_message_box.last_text.find("No listed tool cuts a width of 0.4"),
            std::string::npos)
      << g_message_box.last_text;
  EXPECT_EQ(block_of(other_).finishing.cut_width, before.finishing.cut_width);
  EXPECT_EQ(block_of(other_).finishing.size, before.finishing.size);
  EXPECT_EQ(block_of(other_).finishing.tool_number, before.finishing.tool_number);
  expect_restored();
}

// The preview drawn twice in XOR gives every pixel of the drawing back; once, it shows.
TEST_F(ToolDiameterMode, ThePreviewDrawnTwiceRestoresThePixels) {
  ASSERT_NE(trial_tool_path(square_, 1.0f, TRIAL_CONTOUR_OUTSIDE), nullptr);
  const std::vector<uint32_t> before = drawing_canvas()->target->pixels;
  draw_trial_path();
  EXPECT_NE(drawing_canvas()->target->pixels, before);
  draw_trial_path();
  EXPECT_EQ(drawing_canvas()->target->pixels, before);
  EXPECT_EQ(g_draw_style.xor_tool_paths, 0) << "the copy pen is back";
}

// The hand resizes the window while the mode waits and clicks a radio of the panel where it now
// stands (the panel keeps to the screen's right edge, so a new width moves it): in the same pump
// as the resize or a few waits later, the click takes the radio, and the mode goes on with the
// panel where the click found it.
TEST_F(ToolDiameterMode, AClickAfterAResizeTakesThePanelControlWhereItNowStands) {
  const ViewState first_view = g_view;
  const InterfaceSettings first_interface = g_interface;
  const int first_width = g_display.screen_width + 1;
  const int first_height = g_display.screen_height + 1;
  const auto back_to_first_size = [&] {
    open_screen(first_width, first_height);
    layout_page_tab_strip();
    g_form.resize_pending = RESIZE_NONE;
    g_form.redraw_level = 0;
    g_view = first_view;
    g_interface = first_interface;
    g_hover = HoverState{};
    rest_at({-5, 20});
  };
  struct Radio {
    const char* name;
    int row, column, width;
    uint8_t id;
  };
  const Radio radios[] = {{"By diameter:", 3, -31, 14, 12}, {"Continuous", 5, -29, 12, 16}};
  const struct {
    int width, height;
  } sizes[] = {{1280, 960}, {880, 700}};
  // Runs the mode: the window resized, `delay` waits later (0: in the same pump) the click at
  // (x, y), then Esc; x still -1: the hand aims at the radio on the panel drawn for the new size
  // and gives the place back. Whether the radio was taken.
  const auto run = [&](const Radio& r, int width, int height, int delay, int* x, int* y) {
    back_to_first_size();
    reset_tool_diameter_mode();
    start_typist_taking_resizes();
    const bool aims = *x < 0;
    const auto click = [=] {
      if (aims) {
        ScreenControl c = make_control("", 1, r.row, r.column, 1, r.width, 0, 0);
        layout_control(&c);
        *x = c.x + c.hit_width / 2;
        *y = c.y + c.hit_height / 2;
      }
      headless_inject_mouse_move(*x, *y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, *x, *y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, *x, *y);
    };
    typist_pause();
    g_typist.steps.push_back([=] {
      headless_inject_resize(width, height);
      if (delay == 0) click();
    });
    for (int k = 0; k < delay; ++k) typist_pause();
    if (delay != 0) g_typist.steps.push_back(click);
    typist_pause();
    typist_key(VK_ESCAPE);
    check_tool_diameters();
    stop_taking_resizes();
    const ScreenControl* c = find_control_in(g_tool_diameter_mode.controls.data(), r.id);
    return c != nullptr && (c->flags & CF_CHECKED) != 0;
  };
  for (const Radio& r : radios) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      int x = -1, y = -1;
      ASSERT_TRUE(run(r, size.width, size.height, 3, &x, &y)) << "the yardstick";
      for (const int delay : {0, 1, 3})
        EXPECT_TRUE(run(r, size.width, size.height, delay, &x, &y))
            << "clicked at " << x << "," << y << ", " << delay << " waits after the resize";
    }
  }
  back_to_first_size();
  expect_restored();
}

// The mode's help beside its controls, at every size the window takes from the least up: the
// controls' captions and the help's first and last words each read whole in the panel, so
// neither is drawn over the other.
TEST_F(ToolDiameterMode, TheHelpStandsBelowTheControlsAtEveryWindowSize) {
  const int first_width = g_display.screen_width, first_height = g_display.screen_height;
  for (const PanelWindowSize& size : PANEL_WINDOW_SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    reset_tool_diameter_mode();
    start_typist_taking_resizes();
    std::vector<std::string> unread;
    // From a cell left of the side panel, or the screen's middle without one.
    queue_resize_and_read_panel(
        size, {"steps:", ".015625", "tinuous", "Finishing tool", "Click an", "finished."},
        [] {
          const int cell_width = g_display.presets[FACE_ROLE_MENU].cell_width;
          return g_view.side_panel_column > 0 ? (g_view.side_panel_column - 1) * cell_width
                                              : window_surface()->width / 2 - cell_width;
        },
        &unread);
    typist_key(VK_ESCAPE);
    check_tool_diameters();
    stop_taking_resizes();
    EXPECT_TRUE(unread.empty()) << "not read whole: " << ::testing::PrintToString(unread);
  }
  headless_inject_resize(first_width, first_height);
}

}  // namespace
