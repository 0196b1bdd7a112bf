// The property page of a text item: the two-of-three rule of length, height and width ratio,
// the values it refuses or corrects, wrapping on an arc and back, the display modes and the
// fonts; and the page itself in the side panel, driven through the event queue, its cells read
// and the job saved and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/item_inspector.h"
#include "editor/item_pages.h"
#include "editor/page_strip.h"
#include "screen/controls.h"
#include "screen/pointer.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "pages/item_panel.h"
#include "pages/text_item_page.h"
#include "pages/text_list_page.h"
#include "editor/drawing_commands.h"
#include "cam/machining_block.h"
#include "editor/undo_store.h"
#include "pages/cam_panel.h"
#include "records/job_settings.h"
#include "screen/text_output.h"
#include "platform/files.h"
#include "platform/headless/cell_reader.h"
#include "records/cam_params.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/text/font_fixture.h"
#include "text/text_items.h"
#include "text/truetype_faces.h"
#include "ui/dialog_form.h"
#include "ui/message_box.h"
#include "ui/pointer_motion.h"

namespace {

namespace fs = std::filesystem;

class TextItemPageTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    open_screen(1024, 768);
    layout_paint_boxes();
    g_tab_strip.active = PAGE_DRAWING;
    // The fixture's drawing area spans the whole screen, under the panel: the drawing beside the
    // panel is not redrawn, so that it does not paint over the panel's labels.
    g_preferences.drawing.side_panel = 0;
    reset_panel_state();
    reset_item_pages();
    g_text_page = TextPageState{};
    start_typist();
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    reset_undo_store();
    // As start-up connects it: the page's machining rows come with the item panel.
    connect_item_panel();
    // Font 0: A advances 0.6, B 0.5 (font units of the capital's height).
    folder_ = make_test_folder("brenvik_text_page");
    reset_font_registry();
    text_test::write_file(folder_ / "0.Q2F", text_test::source_of({"Plain", "0.4", "*A",
                                                                   "G1 X0.6", "*B", "G1 X0.5"}));
    ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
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
    reset_catalogue();
    set_program_folder_for_tests("");
    reset_font_registry();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    EditorFixture::TearDown();
  }

  // A straight text "AB" of height 2 at (10, 20), ratio 1, cut with a 0.01 wide tool.
  static DrawingItem* text_item(const char* body = "AB") {
    DrawingItem* item = new_text_item();
    set_line_text(body, item);
    item = g_lists.current.last;
    set_item_flags(item, ITEM_FLAG_SELECTED);
    GeometryBlock* block = item_block(item);
    CamParams p;
    read_cam_params(block_cam_params(block), &p);
    p.operation = CAM_OP_CENTERLINE;
    p.finishing.cut_width = 0.01f;
    write_cam_params(p, block_cam_params(block));
    TextLayout l;
    read_text_layout(block_text_layout(block), &l);
    l.anchor = {10, 20};
    l.height = l.entered_height = 2.0f;
    l.width_factor = 1.0f;
    l.length = l.entered_length = 0.0f;
    l.spacing = 0.1f;
    l.font_number = 0;
    std::memset(l.log_font, 0, TL_LOG_FONT_SIZE);
    write_text_layout(l, block_text_layout(block));
    text_page_relayout(item);
    // Undo finds an item by its id.
    static int32_t next_id = 1;
    set_item_id(item, next_id++);
    return item;
  }
  static TextLayout layout(DrawingItem* item) {
    TextLayout l;
    read_text_layout(block_text_layout(item_block(item)), &l);
    return l;
  }
  // Saves the job under the name and reads it back into a list of its own, which the caller
  // frees and pops; the read text item with that text, or null.
  DrawingItem* save_and_read_back_text(const char* name, const char* text) {
    const fs::path job = folder_ / name;
    EXPECT_EQ(write_job_to_path(job.string()), 0);
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file(job.string(), nullptr), 0);
    DrawingItem* read = nullptr;
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
      if (line->kind == ITEM_TEXT && line->text == text) read = line;
    return read;
  }
  // Runs a rule that must refuse: the user answers its message with a key, which it must take.
  // Types the keys, then reads the screen while the page is still open and closes it with Esc.
  std::string run_page(DrawingItem* item, int downs, const std::string& typed) {
    for (int k = 0; k < downs; ++k) typist_key(VK_DOWN);
    if (!typed.empty()) {
      // The field's entry starts with the value shown: cleared first.
      for (int k = 0; k < 8; ++k) typist_key(VK_BACK);
      typist_text(typed);
      typist_key(VK_RETURN);
    }
    std::string screen;
    g_typist.steps.push_back([&screen] {
      screen = screen_text();
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    show_cam_panel(item, 0);
    return screen;
  }
  // Down, one key a wait, until the page's cursor stands on the row (at most 40 keys).
  static void down_to_row(int row, int tries = 40) {
    g_typist.steps.push_back([row, tries] {
      const TextWindow* w = g_windows.active;
      if (w == nullptr || w->cursor_row >= row || tries <= 0) return;
      headless_inject_keystroke(VK_DOWN, 0);
      down_to_row_next(row, tries - 1);
    });
  }
  static void down_to_row_next(int row, int tries) {
    g_typist.steps.push_front([row, tries] {
      const TextWindow* w = g_windows.active;
      if (w == nullptr || w->cursor_row >= row || tries <= 0) return;
      headless_inject_keystroke(VK_DOWN, 0);
      down_to_row_next(row, tries - 1);
    });
  }
  template <typename Rule>
  static int refused(Rule rule) {
    g_typist.steps.clear();
    typist_key(VK_RETURN);
    const int result = rule();
    EXPECT_TRUE(g_typist.steps.empty()) << "no message was shown";
    return result;
  }
  static std::string screen_text() {
    const CellMetrics& c = g_display.presets[FACE_ROLE_NORMAL];
    std::string text;
    for (int row = 0; row <= c.last_row; ++row)
      text += text_at(0, row * c.cell_height, FACE_ROLE_NORMAL, c.last_column + 1) + "\n";
    return text;
  }
  // The value shown right of a label ("" when the label is not on the screen).
  static std::string value_after(const std::string& screen, const std::string& label) {
    const size_t at = screen.find(label);
    if (at == std::string::npos) return "";
    const size_t from = screen.find_first_not_of(' ', at + label.size());
    const size_t to = screen.find_first_of(" \n", from);
    return screen.substr(from, to - from);
  }

  fs::path folder_;
  TextLine* drawing_window_ = nullptr;
};

// Setting a value clears one of the other two; the layout computes the cleared one.
TEST_F(TextItemPageTest, TwoOfLengthHeightAndRatioDecideTheThird) {
  DrawingItem* item = text_item();
  const float natural = layout(item).length;
  ASSERT_GT(natural, 0.0f);

  struct Step {
    uint8_t which;
    float value;
    float length, height, ratio;  // expected after the layout; -1: computed (checked > 0)
  };
  const Step steps[] = {
      // The length first: the height gives way, the ratio stays 1.
      {TEXT_SIZE_LENGTH, 2 * natural, 2 * natural, -1, 1.0f},
      // Then the height: the ratio gives way, the length stays.
      {TEXT_SIZE_HEIGHT, 2.0f, 2 * natural, 2.0f, -1},
      // Then the ratio: the length gives way, the height stays.
      {TEXT_SIZE_RATIO, 1.0f, natural, 2.0f, 1.0f},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(text_page_set_size(item, s.which, s.value), PAGE_VALUE_TAKEN);
    text_page_relayout(item);
    const TextLayout l = layout(item);
    const float expected[3] = {s.length, s.height, s.ratio};
    const float got[3] = {l.length, l.height, l.width_factor};
    for (int k = 0; k < 3; ++k) {
      if (expected[k] < 0) EXPECT_GT(got[k], 0.0f) << int(s.which) << " " << k;
      else EXPECT_NEAR(got[k], expected[k], 1e-3) << int(s.which) << " " << k;
    }
  }
  // The natural length kept while the height doubles: the letters are narrowed to fit.
  ASSERT_EQ(text_page_set_size(item, TEXT_SIZE_LENGTH, natural), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  ASSERT_EQ(text_page_set_size(item, TEXT_SIZE_HEIGHT, 4.0f), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  EXPECT_GT(layout(item).width_factor, 0.2f);
  EXPECT_LT(layout(item).width_factor, 0.6f);
  EXPECT_NEAR(layout(item).length, natural, 1e-3);
  EXPECT_NEAR(layout(item).height, 4.0f, 1e-5);
}

// Values the page refuses keep the old value and say so; the slant outside +-70 becomes 0.
TEST_F(TextItemPageTest, RefusedAndCorrectedValues) {
  DrawingItem* item = text_item();
  const TextLayout before = layout(item);
  EXPECT_EQ(refused([&] { return text_page_set_size(item, TEXT_SIZE_LENGTH, 0.0f); }),
            PAGE_VALUE_REFUSED);
  EXPECT_EQ(refused([&] { return text_page_set_size(item, TEXT_SIZE_HEIGHT, -1.0f); }),
            PAGE_VALUE_REFUSED);
  // A height below the tool's cutting width cannot be cut.
  EXPECT_EQ(refused([&] { return text_page_set_size(item, TEXT_SIZE_HEIGHT, 0.005f); }),
            PAGE_VALUE_REFUSED);
  EXPECT_EQ(layout(item).length, before.length);
  EXPECT_EQ(layout(item).height, before.height);
  // A ratio below 0.001 is refused, and the text keeps its own.
  const float ratio = layout(item).width_factor;
  EXPECT_EQ(refused([&] { return text_page_set_size(item, TEXT_SIZE_RATIO, 0.0001f); }),
            PAGE_VALUE_REFUSED);
  EXPECT_EQ(layout(item).width_factor, ratio);

  // A slant beyond 70 degrees either way is refused, and the text keeps the one it had.
  struct Slant {
    float typed, kept;
    bool taken;
  };
  for (const Slant s : {Slant{30, 30, true}, Slant{-70, -70, true}, Slant{75, -70, false},
                        Slant{-71, -70, false}}) {
    if (s.taken) ASSERT_EQ(text_page_set_slant(item, s.typed), PAGE_VALUE_TAKEN);
    else ASSERT_EQ(refused([&] { return text_page_set_slant(item, s.typed); }), PAGE_VALUE_REFUSED);
    text_page_relayout(item);
    EXPECT_EQ(layout(item).slant, s.kept) << s.typed;
  }
  for (const Slant a : {Slant{370, 10, true}, Slant{-90, 270, true}, Slant{360, 0, true}}) {
    ASSERT_EQ(text_page_set_angle(item, a.typed), PAGE_VALUE_TAKEN);
    EXPECT_NEAR(layout(item).angle, a.kept, 1e-4) << a.typed;
  }
}

// A radius wraps the text on an arc (its inner edge on that radius, the band as high as the
// text); 0 in the arc's radius field makes it straight again.
TEST_F(TextItemPageTest, WrappedOnAnArcAndStraightAgain) {
  DrawingItem* item = text_item();
  ASSERT_EQ(text_page_wrap(item, 20.0f), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  TextLayout l = layout(item);
  EXPECT_NEAR(l.arc_radius, 20.0f, 1e-3);
  EXPECT_NEAR(l.height, 2.0f, 1e-3);
  const LinkRecord* n = item_nodes(item);
  EXPECT_TRUE(code_is_arc(n[0].code));
  EXPECT_TRUE(code_is_arc(n[2].code));
  EXPECT_EQ(text_page_form(item), MSG_FORM_TEXT_ARC_PAGE);

  // The first edge's radius grows by 5: the band keeps its height.
  ASSERT_EQ(text_page_set_edge_radius(item, n[0].code + 5.0f), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  l = layout(item);
  EXPECT_NEAR(l.arc_radius, 25.0f, 1e-3);
  EXPECT_NEAR(l.height, 2.0f, 1e-3);

  ASSERT_EQ(text_page_set_edge_radius(item, 0.0f), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  l = layout(item);
  EXPECT_EQ(l.arc_radius, 0.0f);
  EXPECT_GT(l.length, 0.0f);
  n = item_nodes(item);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(code_is_arc(n[k].code)) << k;
  EXPECT_EQ(text_page_form(item), MSG_FORM_TEXT_PAGE);
}

// A mirrored text wraps as a normal one does: its foot on the inner radius, the centre below
// it, the same band; its first frame edge (the foot) is the inner one. A new height keeps the
// frame's second edge: the inner one of a normal text, the outer one of a mirrored text.
TEST_F(TextItemPageTest, AMirroredTextWrapsAndGrowsFromItsOwnEdges) {
  DrawingItem* normal = text_item();
  DrawingItem* mirrored = text_item();
  TextLayout m = layout(mirrored);
  m.flags |= TEXT_FLAG_MIRRORED;
  write_text_layout(m, block_text_layout(item_block(mirrored)));
  text_page_relayout(mirrored);
  for (DrawingItem* item : {normal, mirrored}) {
    ASSERT_EQ(text_page_wrap(item, 20.0f), PAGE_VALUE_TAKEN);
    text_page_relayout(item);
  }
  const TextLayout n = layout(normal);
  m = layout(mirrored);
  EXPECT_NE(m.flags & TEXT_FLAG_MIRRORED, 0);
  for (const TextLayout& l : {n, m}) {
    EXPECT_NEAR(l.arc_radius, 20.0f, 1e-3);
    EXPECT_NEAR(l.height, 2.0f, 1e-3);
    EXPECT_NEAR(l.angle, 90.0f, 0.5f);  // the text stands above the centre
  }
  // The same centre within the arcs' sag: one is fitted through the foot, the other the top.
  EXPECT_NEAR(m.anchor.x, n.anchor.x, 0.01);
  EXPECT_NEAR(m.anchor.y, n.anchor.y, 0.01);
  EXPECT_NEAR(item_nodes(normal)[0].code, 22.0f, 1e-3);
  EXPECT_NEAR(item_nodes(normal)[2].code, 20.0f, 1e-3);
  EXPECT_NEAR(item_nodes(mirrored)[0].code, 20.0f, 1e-3);
  EXPECT_NEAR(item_nodes(mirrored)[2].code, 22.0f, 1e-3);

  struct Grow {
    DrawingItem* item;
    float inner, outer;
  };
  for (const Grow g : {Grow{normal, 20, 23}, Grow{mirrored, 19, 22}}) {
    ASSERT_EQ(text_page_set_size(g.item, TEXT_SIZE_HEIGHT, 3.0f), PAGE_VALUE_TAKEN);
    text_page_relayout(g.item);
    const TextLayout l = layout(g.item);
    EXPECT_NEAR(l.arc_radius, g.inner, 1e-3) << (g.item == mirrored);
    EXPECT_NEAR(l.arc_radius + l.height, g.outer, 1e-3) << (g.item == mirrored);
  }
  // The outer edge kept, a height past the centre leaves no inner edge.
  EXPECT_EQ(refused([&] { return text_page_set_size(mirrored, TEXT_SIZE_HEIGHT, 30.0f); }),
            PAGE_VALUE_REFUSED);
  EXPECT_NEAR(layout(mirrored).height, 3.0f, 1e-3);
}

// Enter on the font row: the preference asks which kind, or goes straight to its list.
TEST_F(TextItemPageTest, TheFontKindPreferenceDecidesTheFontList) {
  struct Case {
    uint8_t kind;
    const char* shown;
  };
  const Case cases[] = {
      {TEXT_FONT_ASK, "Which kind of font"},
      {TEXT_FONT_STROKE, "Choose a Font"},
      {TEXT_FONT_TRUETYPE, "TrueType"},
  };
  for (const Case& c : cases) {
    DrawingItem* item = text_item();
    g_preferences.text_font_kind = c.kind;
    g_typist.steps.clear();
    for (int k = 0; k < 10; ++k) typist_key(VK_DOWN);
    typist_key(VK_RETURN);
    for (int k = 0; k < 3; ++k) typist_pause();
    // What the program waits in: the list's title, or the question in the menu face.
    std::string screen;
    g_typist.steps.push_back([&screen] {
      if (g_windows.active != nullptr) screen = g_windows.active->title;
      const CellMetrics& c = g_display.presets[FACE_ROLE_MENU];
      for (int row = 0; row <= c.last_row; ++row)
        screen += text_at(0, row * c.cell_height, FACE_ROLE_MENU, c.last_column + 1) + "\n";
      headless_inject_keystroke(VK_ESCAPE, 0);
    });
    for (int k = 0; k < 4; ++k) typist_key(VK_ESCAPE);
    show_cam_panel(item, 0);
    EXPECT_NE(screen.find(c.shown), std::string::npos) << int(c.kind) << "\n" << screen;
    if (c.kind != TEXT_FONT_ASK) {
      EXPECT_EQ(screen.find("Which kind of font"), std::string::npos) << int(c.kind);
    }
    EXPECT_EQ(text_font_name(layout(item)), "Plain") << int(c.kind);  // Esc chose nothing
  }
  g_preferences.text_font_kind = TEXT_FONT_ASK;
}

// Normal, vertical, normal: one link while vertical, four links with their node flags after.
TEST_F(TextItemPageTest, VerticalAndBackGivesFourLinks) {
  DrawingItem* item = text_item();
  ASSERT_EQ(text_page_set_display(item, TEXT_DISPLAY_VERTICAL), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  EXPECT_EQ(item_block(item)->link_count, 1);
  EXPECT_NE(layout(item).flags & TEXT_FLAG_VERTICAL, 0);
  ASSERT_EQ(text_page_set_display(item, TEXT_DISPLAY_NORMAL), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  ASSERT_EQ(item_block(item)->link_count, 4);
  const LinkRecord* n = item_nodes(item);
  const uint8_t flags[5] = {NODE_FIRST | NODE_LOOSE, NODE_LOOSE, NODE_LOOSE, NODE_LOOSE,
                            NODE_CLOSING};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(n[k].node_flags, flags[k]) << k;
  EXPECT_EQ(n[4].point.x, n[0].point.x);
  EXPECT_EQ(n[4].point.y, n[0].point.y);
  const TextLayout l = layout(item);
  EXPECT_EQ(l.flags & TEXT_FLAG_VERTICAL, 0);
  EXPECT_NEAR(point_distance(&n[0].point, &n[1].point), l.length, 1e-3);
}

// A TrueType face takes the spacing to 0 and font number 0; a stroke font clears the face.
TEST_F(TextItemPageTest, FontsByKind) {
  DrawingItem* item = text_item();
  uint8_t face[TL_LOG_FONT_SIZE];
  set_truetype_description(face, "Liberation Sans", 400, false);
  if (find_truetype_face(face) == 0) GTEST_SKIP() << "no TrueType face on this system";
  ASSERT_EQ(text_page_set_truetype_font(item, face), PAGE_VALUE_TAKEN);
  text_page_relayout(item);
  TextLayout l = layout(item);
  EXPECT_EQ(l.spacing, 0.0f);
  EXPECT_TRUE(layout_is_truetype(l));
  EXPECT_EQ(text_font_name(l), "Liberation Sans");
  EXPECT_GT(l.length, 0.0f);
  ASSERT_EQ(text_page_set_stroke_font(item, 0), PAGE_VALUE_TAKEN);
  l = layout(item);
  EXPECT_FALSE(layout_is_truetype(l));
  EXPECT_EQ(text_font_name(l), "Plain");
  // A font nobody registered is refused.
  EXPECT_EQ(refused([&] { return text_page_set_stroke_font(item, 1234); }), PAGE_VALUE_REFUSED);
  EXPECT_EQ(layout(item).font_number, 0);
}

// The page in the side panel: Down to the height, 3, Enter, Esc; the page shows the new height
// and the length that follows, and the saved job holds them.
TEST_F(TextItemPageTest, ThePageTakesAHeightAndTheJobKeepsIt) {
  DrawingItem* item = text_item();
  const float length = layout(item).length;
  // Down passes the blank row: seven steps from the text to the height.
  const std::string screen = run_page(item, 7, "3");
  EXPECT_EQ(value_after(screen, "Height:"), "3") << screen;
  EXPECT_EQ(value_after(screen, "Text:"), "AB") << screen;
  EXPECT_EQ(value_after(screen, "Font:"), "Plain") << screen;
  EXPECT_EQ(value_after(screen, "Display:"), "Normal") << screen;
  const TextLayout l = layout(item);
  EXPECT_NEAR(l.height, 3.0f, 1e-5);
  EXPECT_NEAR(l.length, 1.5f * length, 0.01f);  // the pen allowance does not grow
  EXPECT_NEAR(std::stof(value_after(screen, "Length:")), l.length, 1e-3) << screen;

  DrawingItem* read = save_and_read_back_text("page.job", "AB");
  ASSERT_NE(read, nullptr);
  EXPECT_NEAR(layout(read).height, 3.0f, 1e-5);
  EXPECT_NEAR(layout(read).length, l.length, 1e-4);
  free_current_list();
  pop_list();
}

// A panel button shown beside the page, below its form: a press on it, through the event queue,
// goes to the button ("Lock on Header" toggles) and the page reads on, where the form alone
// would have taken a press outside its window as leaving the page.
TEST_F(TextItemPageTest, APanelButtonPressedBesideThePageActsAndThePageStays) {
  DrawingItem* item = text_item();
  draw_page_strip();
  ScreenControl* lock = page_strip_control(NAV_LOCK_ON_HEADER);
  ASSERT_NE(lock, nullptr);
  const int16_t row_before = lock->row;
  lock->flags &= ~CF_HIDDEN;
  draw_controls(lock, 1);
  g_panel.lock_on_header = 0;
  g_pointer.released = true;
  bool outside_form = false;
  bool page_ran_on = false;
  uint8_t locked = 0;
  g_typist.steps.push_back([&] {
    const TextWindow* w = g_windows.active;
    // The page with its machining rows runs down the screen: the button stands below it.
    const int ch = g_display.current.cell_height;
    lock->row = -2;
    draw_controls(lock, 1);
    const int row = (lock->y + 3) / ch;
    outside_form = w != nullptr && (row < w->top_row || row > w->bottom_row);
    headless_inject_mouse_move(lock->x + 3, lock->y + 3);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, lock->x + 3, lock->y + 3);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, lock->x + 3, lock->y + 3);
  });
  g_typist.steps.push_back([&] {
    page_ran_on = g_form_hooks.click != nullptr;
    locked = g_panel.lock_on_header;
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  show_cam_panel(item, 0);
  lock->row = row_before;
  EXPECT_TRUE(outside_form) << "the button lies beside the form";
  EXPECT_TRUE(page_ran_on) << "the press closed the page";
  EXPECT_EQ(locked, 1);
  EXPECT_TRUE(g_typist.steps.empty());
  EXPECT_EQ(g_form_hooks.click, nullptr) << "the form takes its clicks again once the page closed";
  g_panel.lock_on_header = 0;
}

// Without the side panel an item's page stands over the Engraving list: when the screen behind
// the page is rebuilt, the list page is drawn there and then (tabs, heading, its lines), not
// only once the page has closed.
TEST_F(TextItemPageTest, TheListBehindThePageIsDrawnWhenTheScreenIsRebuilt) {
  DrawingItem* item = text_item("AB");
  g_preferences.current_page = PAGE_ENGRAVING_LIST;
  reset_text_list_page();
  g_text_list.top = g_lists.current.first;
  g_lists.cursor_line = item;
  g_panel.panel_item = item;
  g_drawing_commands.redraw_text_list_page = redraw_text_list_page;
  clear_screen();
  // The list's heading, in the tiny face on the row above the list.
  const auto heading_shown = [] {
    const CellMetrics& c = g_display.presets[FACE_ROLE_NORMAL];
    return find_text_pixel(*window_surface(),
                           *interface_face(g_display.presets[FACE_ROLE_TINY].face_index),
                           "List of text items", 0, 4 * c.cell_height,
                           window_surface()->width, 5 * c.cell_height)
        .has_value();
  };
  const std::string before = screen_text();
  const bool heading_before = heading_shown();
  g_form.redraw_level = 1;
  rebuild_panel_screen();
  const std::string behind = screen_text();
  const bool heading_behind = heading_shown();
  g_drawing_commands.redraw_text_list_page = nullptr;
  reset_text_list_page();
  EXPECT_FALSE(heading_before) << before;
  EXPECT_TRUE(heading_behind) << behind;
  EXPECT_NE(behind.find("AB"), std::string::npos) << behind;
  EXPECT_EQ(g_form.redraw_level, 0);
}

// The slant typed on the page: 75 comes back as 0 and the page shows it.
// A slant typed beyond 70 degrees is refused with a word (answered), and the page shows the
// slant the text keeps; it was once made 0 unseen.
TEST_F(TextItemPageTest, ThePageRefusesAnImpossibleSlantWithAWord) {
  DrawingItem* item = text_item();
  std::string screen = run_page(item, 12, "30");
  EXPECT_EQ(layout(item).slant, 30.0f);
  EXPECT_EQ(value_after(screen, "Slant:"), "30") << screen;
  reset_message_box();
  for (int k = 0; k < 12; ++k) typist_key(VK_DOWN);
  for (int k = 0; k < 8; ++k) typist_key(VK_BACK);
  typist_text("75");
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);  // the answer to the word
  screen = run_page(item, 0, "");
  EXPECT_EQ(g_message_box.last_text, TEXT_PAGE_SLANT_TOO_LARGE);
  EXPECT_EQ(layout(item).slant, 30.0f);
  EXPECT_EQ(value_after(screen, "Slant:"), "30") << screen;
}

// The page is dialog 854, titled as the catalogue has it, whatever the text's shape; its labels
// and help lines are those of the shape: 852 straight, 850 on an arc, 864 vertical on an arc.
TEST_F(TextItemPageTest, ThePageIsOneDialogLabelledByTheTextsShape) {
  struct Case {
    const char* name;
    float radius;
    bool vertical;
    const char* label;      // a label only that shape's form has
    const char* not_label;  // one of another shape
  };
  const Case cases[] = {
      {"straight", 0.0f, false, "X is at:", "Center X:"},
      {"on an arc", 20.0f, false, "Radius 1:", "X is at:"},
      {"vertical on an arc", 20.0f, true, "Arc R:", "Radius 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingItem* item = text_item();
    if (c.vertical) {
      ASSERT_EQ(text_page_set_display(item, TEXT_DISPLAY_VERTICAL), PAGE_VALUE_TAKEN);
      text_page_relayout(item);
    }
    if (c.radius > 0) {
      ASSERT_EQ(text_page_wrap(item, c.radius), PAGE_VALUE_TAKEN);
      text_page_relayout(item);
    }
    std::string title, first_label;
    g_typist.steps.clear();
    g_typist.steps.push_back([&] {
      if (g_windows.active != nullptr) title = g_windows.active->title;
      if (g_lists.current.first != nullptr) first_label = g_lists.current.first->text;
    });
    const std::string screen = run_page(item, 0, "");
    EXPECT_EQ(title, "Text");
    EXPECT_EQ(first_label.substr(0, first_label.find('\n')), "Text:");
    EXPECT_NE(screen.find(c.label), std::string::npos) << screen;
    EXPECT_EQ(screen.find(c.not_label), std::string::npos) << screen;
  }
}

// The page's spacer rows (after Y, and between the operation and the machining values) show
// nothing: no pick-list arrow where there is nothing to pick.
TEST_F(TextItemPageTest, TheSpacerRowsShowNoValue) {
  const std::string screen = run_page(text_item(), 0, "");
  for (const char* label : {"Y:", "Operation:"}) {
    SCOPED_TRACE(label);
    const size_t at = screen.find(label);
    ASSERT_NE(at, std::string::npos) << screen;
    const size_t line_start = screen.rfind('\n', at) + 1;
    const size_t column = at - line_start;
    const size_t next_line = screen.find('\n', at + 1) + 1;
    // From the label's column over the label and value columns of the spacer row.
    EXPECT_EQ(screen.substr(next_line + column, 30), std::string(30, ' ')) << screen;
  }
}

// A radius typed into the wrap field reopens the page as the page of a text on an arc.
TEST_F(TextItemPageTest, WrappingOnThePageReopensItForTheArc) {
  DrawingItem* item = text_item();
  const float length = layout(item).length;
  const std::string screen = run_page(item, 5, "20");
  EXPECT_NEAR(layout(item).arc_radius, 20.0f, 1e-3);
  EXPECT_NE(screen.find("Center X:"), std::string::npos) << screen;
  // The arc's centre below the middle of the text's top edge.
  EXPECT_NEAR(std::stof(value_after(screen, "Center X:")), 10 + length / 2, 0.01) << screen;
}

// The machining rows follow the text's own rows: a depth typed there is stored in the text, the
// job keeps it, and the visit is one undo step whatever else it changed.
TEST_F(TextItemPageTest, ADepthTypedInTheMachiningRowsIsKept) {
  DrawingItem* item = text_item();
  CamParams before;
  ASSERT_TRUE(get_block_cam(item_block(item), &before));
  ASSERT_NE(before.finishing.cut_depth, 0.025f);
  g_job_settings.job_changed = 0;
  // The height first, then the depth, in one visit: one step undoes both.
  for (int k = 0; k < 7; ++k) typist_key(VK_DOWN);
  for (int k = 0; k < 8; ++k) typist_key(VK_BACK);
  typist_text("3");
  typist_key(VK_RETURN);
  down_to_row(TEXT_PAGE_ROWS + CAM_ROW_DEPTH);
  const std::string screen = run_page(item, 0, "0.025");
  EXPECT_EQ(value_after(screen, "Depth:"), "0.025") << screen;
  EXPECT_NE(screen.find("Operation: Cut centerline"), std::string::npos) << screen;
  CamParams after;
  ASSERT_TRUE(get_block_cam(item_block(item), &after));
  EXPECT_FLOAT_EQ(after.finishing.cut_depth, 0.025f);
  EXPECT_NEAR(layout(item).height, 3.0f, 1e-5);
  EXPECT_NE(g_job_settings.job_changed, 0);
  EXPECT_EQ(g_undo.step_count, 1);

  DrawingItem* read = save_and_read_back_text("depth.job", "AB");
  ASSERT_NE(read, nullptr);
  CamParams kept;
  ASSERT_TRUE(get_block_cam(item_block(read), &kept));
  EXPECT_FLOAT_EQ(kept.finishing.cut_depth, 0.025f);
  free_current_list();
  pop_list();

  undo_command();
  DrawingItem* undone = g_lists.current.last;
  CamParams restored;
  ASSERT_TRUE(get_block_cam(item_block(undone), &restored));
  EXPECT_FLOAT_EQ(restored.finishing.cut_depth, before.finishing.cut_depth);
  EXPECT_NEAR(layout(undone).height, 2.0f, 1e-5);
}

// Another operation chosen in the machining rows lays them out again: the page opens anew with
// the text's own rows and the new operation's rows, on the row it was left, in the same visit.
TEST_F(TextItemPageTest, AnotherOperationReopensThePageWithItsRows) {
  DrawingItem* item = text_item();
  // 'p' is the hot letter of "Spiral Pocket".
  typist_text("p");
  int reopened_row = -1;
  std::string screen;
  g_typist.steps.push_back([&] {
    const TextWindow* w = g_windows.active;
    reopened_row = w != nullptr ? w->cursor_row : -1;
    screen = screen_text();
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  g_field.initial_field = TEXT_PAGE_ROWS + CAM_ROW_OPERATION;
  show_cam_panel(item, 0);
  CamParams p;
  ASSERT_TRUE(get_block_cam(item_block(g_panel.panel_item), &p));
  EXPECT_EQ(p.operation, CAM_OP_SPIRAL_POCKET);
  EXPECT_EQ(reopened_row, TEXT_PAGE_ROWS + CAM_ROW_OPERATION);
  EXPECT_NE(screen.find("Roughing:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Height:"), std::string::npos) << screen;
  EXPECT_EQ(g_undo.step_count, 1);
}

}  // namespace

namespace {

// What the window reports of the hand while a page opens, at the reading of the clock a sweep
// chooses: the cursor where the hand holds it (a device that points at places, a tablet, a
// remote screen or a script's hand, reports it again though the hand never moved), or a tremble
// of the held button within a click's reach.
struct HandReport {
  int x = 0;
  int y = 0;
  int tremble = 0;  // pixels, right and down
};
HandReport g_hand_report;

// What the hand does after its press on a page shown in the side panel, at the readings of the
// clock (from the press) a seeded schedule chooses: it lets go, and the window reports its
// unmoved place once or twice, trembled by a few pixels. 0: not in this visit (a button not let
// go is let go after the page closed).
struct StillHandSchedule {
  uint64_t release_at = 0;
  uint64_t report_at[2] = {};
  int tremble = 0;  // pixels, right and down
};

struct ScheduledAct {
  uint64_t at = 0;  // readings of the clock from the press
  bool release = false;
};
std::vector<ScheduledAct> g_hand_acts;
size_t g_next_hand_act = 0;
uint64_t g_hand_acts_base = 0;

void run_due_hand_acts() {
  const uint64_t now = headless_clock_reads() - g_hand_acts_base;
  while (g_next_hand_act < g_hand_acts.size() && g_hand_acts[g_next_hand_act].at <= now) {
    const ScheduledAct act = g_hand_acts[g_next_hand_act++];
    const int x = g_hand_report.x + g_hand_report.tremble;
    const int y = g_hand_report.y + g_hand_report.tremble;
    if (act.release) {
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    } else {
      headless_inject_mouse_move(x, y);
    }
  }
  if (g_next_hand_act < g_hand_acts.size())
    headless_call_at_clock_read(g_hand_acts[g_next_hand_act].at - now, run_due_hand_acts);
}

// The schedule's acts in the order of their readings; a release and a report at one reading
// come in a seeded order.
void schedule_hand_acts(const StillHandSchedule& s, bool release_first) {
  g_hand_acts.clear();
  g_next_hand_act = 0;
  if (s.release_at > 0) g_hand_acts.push_back({s.release_at, true});
  for (const uint64_t at : s.report_at)
    if (at > 0) g_hand_acts.push_back({at, false});
  std::stable_sort(g_hand_acts.begin(), g_hand_acts.end(),
                   [release_first](const ScheduledAct& a, const ScheduledAct& b) {
                     if (a.at != b.at) return a.at < b.at;
                     return release_first ? a.release > b.release : a.release < b.release;
                   });
}

// One visit: the page of `item` shown, pressed on the value of its row `row`, the schedule's
// acts at their readings; the hand types 5 and Enter, then Esc until the page closes. The
// active window's row the 5 met; the readings of the clock from the press to the page's close.
int visit_shown_page(DrawingItem* item, int row, const StillHandSchedule& s, bool release_first,
                     uint64_t* readings) {
  show_cam_panel(item, 1);
  const FormPlace shown = g_panel.shown_page;
  g_hand_report = {shown.value_left + 2 * shown.cell_width,
                   shown.top + row * shown.row_height + shown.row_height / 2, s.tremble};
  // The hand comes from the drawing; the Drawing page follows it, reads its press and opens the
  // page shown on the row under it.
  for (const int x : {g_hand_report.x / 3, g_hand_report.x}) {
    headless_inject_mouse_move(x, g_hand_report.y);
    while (poll_input_code(0) != 0) {
    }
    follow_mouse();
  }
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, g_hand_report.x, g_hand_report.y);
  for (EventCode code = 0; (code = poll_input_code(0)) != EVENT_LEFT_DOWN && code != 0;) {
  }
  start_panel_at_clicked_row();
  const uint64_t pressed = headless_clock_reads();
  g_hand_acts_base = pressed;
  schedule_hand_acts(s, release_first);
  if (!g_hand_acts.empty())
    headless_call_at_clock_read(g_hand_acts.front().at, run_due_hand_acts);
  int keys_row = -1;
  g_typist.steps.clear();
  g_typist.steps.push_back([&] {
    keys_row = g_windows.active != nullptr ? g_windows.active->cursor_row : -1;
    headless_inject_text("5");
  });
  typist_key(VK_RETURN);
  for (int k = 0; k < 3; ++k) typist_key(VK_ESCAPE);
  show_cam_panel(item, 0);
  *readings = headless_clock_reads() - pressed;
  headless_call_at_clock_read(0, nullptr);
  // A hand that has not let go does so now; nothing of this visit reaches the next.
  if (s.release_at == 0 || g_next_hand_act < g_hand_acts.size())
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, g_hand_report.x, g_hand_report.y);
  while (poll_input_code(0) != 0) {
  }
  reset_event_queue();
  return keys_row;
}

}  // namespace

// The side panel shows the page of the item under the pointer in the menu face; a click on it
// opens the page for editing in the normal face's larger cells, so that the place pressed on the
// shown Font row lies over the Spacing row of the page opened. While the page opens and the font
// list runs, the window may report the hand's cursor where the hand holds the button (a tablet, a
// remote screen or a script's hand reports places, also when the hand keeps still) or a tremble
// of it: that is no motion, and the keys stay on the row clicked. The report once took the
// pointer back under the hand, and the keys typed next to Spacing.
TEST_F(TextItemPageTest, AClickOnTheShownPageKeepsItsRowWhateverTheWindowReportsOfTheStillHand) {
  g_preferences.drawing.side_panel = 1;
  g_view.drawing_page_active = 1;
  layout_paint_boxes();
  // The fixture's one stroke font is chosen at once: the keys then wait on the Font row.
  g_preferences.text_font_kind = TEXT_FONT_STROKE;
  constexpr int FONT_ROW = 11;
  DrawingItem* item = text_item();
  const TextLayout before = layout(item);
  // One visit: the page shown, pressed on its Font value, the report sent at the reading
  // `report_at` from the press on (0: none), the button let go after the page closed.
  const auto visit = [&](uint64_t report_at, int tremble, uint64_t* readings) {
    StillHandSchedule s;
    s.report_at[0] = report_at;
    s.tremble = tremble;
    return visit_shown_page(item, FONT_ROW, s, false, readings);
  };
  uint64_t readings = 0;
  ASSERT_EQ(visit(0, 0, &readings), FONT_ROW);
  ASSERT_GT(readings, 0u);
  // The still hand at every reading; a tremble at one reading in four by default (every one in a
  // full sweep).
  for (const int tremble : {0, 1}) {
    for (uint64_t at = 1; at <= readings; ++at) {
      if (!sweep_takes(at, tremble == 0 ? 1 : 4)) continue;
      uint64_t ignored = 0;
      const int keys_row = visit(at, tremble, &ignored);
      const TextLayout after = layout(item);
      EXPECT_EQ(keys_row, FONT_ROW) << "report at reading " << at << ", tremble " << tremble;
      EXPECT_EQ(after.spacing, before.spacing)
          << "report at reading " << at << ", tremble " << tremble;
      if (keys_row == FONT_ROW && after.spacing == before.spacing) continue;
      // One failure names the fault; the text is put back for the next sweep.
      write_text_layout(before, block_text_layout(item_block(item)));
      text_page_relayout(item);
      break;
    }
  }
}

// A click on a page shown in the side panel opens it for editing in the normal face's larger
// cells and brings the pointer onto the row clicked; the hand, which never moved, lets go
// before, during or after that, and the window may report its place again (a tablet, a remote
// screen, a script's hand) or a tremble of it, before or after the release. Whenever each of
// these comes, the keys typed next act on the row clicked, and the item keeps what those keys
// give it: a report after the release once took the pointer back under the hand, over another
// row of the larger cells, and the keys went there. Every kind of page the side panel shows.
TEST_F(TextItemPageTest, AClickOnAShownPageKeepsItsRowWhenTheStillHandLetsGoAtAnyTime) {
  g_preferences.drawing.side_panel = 1;
  g_view.drawing_page_active = 1;
  layout_paint_boxes();
  g_preferences.text_font_kind = TEXT_FONT_STROKE;
  struct Kind {
    const char* name;
    DrawingItem* item;
    int row;  // a row of the page with a value, low enough that the larger cells move it
    // The row of the active window the first key meets with the hand held still: the page's
    // row clicked, or the box its number opens in.
    int keys_row;
  };
  // A circle and a polyline with machining rows, each clicked on its Group row: the circle's
  // page has six rows of its own and a blank one before them, the polyline's header six.
  const auto machined = [](DrawingItem* item, int32_t id) {
    CamParams p;
    p.operation = CAM_OP_CENTERLINE;
    p.finishing.cut_width = 0.01f;
    EXPECT_TRUE(put_block_cam(add_item_cam(item), p));
    item = g_lists.current.last;
    set_item_id(item, id);
    return item;
  };
  DrawingItem* circle = machined(add_circle({30, 30}, 5.0f), 9001);
  DrawingItem* polyline = machined(add_polyline({{40, 0}, {50, 0}, {50, 10}}), 9002);
  const Kind kinds[] = {
      {"text", text_item(), 11, 11},
      {"circle", circle, 7 + CAM_ROW_GROUP, 0},
      {"polyline", polyline, 6 + CAM_ROW_GROUP, 0},
  };
  std::mt19937 seeded(119);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    uint64_t readings = 0;
    ASSERT_EQ(visit_shown_page(kind.item, kind.row, {}, false, &readings), kind.keys_row);
    ASSERT_GT(readings, 0u);
    const std::vector<uint8_t> kept(kind.item->extra.begin(), kind.item->extra.end());
    const int schedules = full_sweeps() ? 200 : 12;
    for (int n = 0; n < schedules; ++n) {
      std::uniform_int_distribution<uint64_t> reading(1, readings);
      StillHandSchedule s;
      s.release_at = reading(seeded);
      // Most reports after the release, while the page is still open; some before it.
      s.report_at[0] = seeded() % 4 != 0
                           ? s.release_at + reading(seeded) % (readings - s.release_at + 1)
                           : reading(seeded);
      if (seeded() % 2 == 0) s.report_at[1] = reading(seeded);
      s.tremble = static_cast<int>(seeded() % 4);
      const bool release_first = seeded() % 2 == 0;
      uint64_t ignored = 0;
      const int keys_row = visit_shown_page(kind.item, kind.row, s, release_first, &ignored);
      const std::vector<uint8_t> after(kind.item->extra.begin(), kind.item->extra.end());
      const std::string schedule = "release at " + std::to_string(s.release_at) + ", reports at " +
                                   std::to_string(s.report_at[0]) + " and " +
                                   std::to_string(s.report_at[1]) + ", tremble " +
                                   std::to_string(s.tremble) + " of " + std::to_string(readings) +
                                   " readings";
      EXPECT_EQ(keys_row, kind.keys_row) << schedule;
      EXPECT_EQ(after, kept) << schedule;
      // One failure names the fault for the kind.
      if (keys_row != kind.keys_row || after != kept) break;
    }
  }
}
