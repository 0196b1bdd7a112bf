// Start-up, the page loop and shutdown: the whole program run on the headless backend from a
// program folder laid out for each test, driven from the application's idle handler as a user
// would drive it, and read back from the screen's cells, the message boxes and the files left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/machining_block.h"
#include "cam/tool_diameter_check.h"
#include "cam/tools.h"
#include "geometry/contour_offset.h"
#include "geometry/drawing_item.h"
#include "geometry/geometry_host.h"
#include "geometry/geometry_settings.h"
#include "import/import_drawing.h"
#include "job/job_file.h"
#include "job/job_host.h"
#include "nc/post_processor.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless/cell_reader.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "print/stairs_accept.h"
#include "print/stairs_build.h"
#include "print/stairs_params.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "shell/preferences_file.h"
#include "shell/startup.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "store/scratch_buffer.h"
#include "store/store_host.h"
#include "tests/support/idle_typist.h"
#include "tests/cam/gcode_reading.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_folder.h"
#include "editor/hover_state.h"
#include "editor/view_state.h"
#include "text/stroke_fonts.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "ui/catalogue_menu.h"
#include "ui/edit_buffers.h"
#include "ui/message_box.h"
#include "tests/support/staircase_tools.h"
#include "ui/placeholder_page.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
// Where the placeholder pages write their name (normal cells).
constexpr int PAGE_NAME_ROW = 3;
constexpr int PAGE_NAME_COLUMN = 2;

constexpr const char* FONT_FILE = "Q5_FONT.FON";
constexpr const char* INCH_CATALOGUE = "KR_MENUs.KR5";
constexpr const char* METRIC_CATALOGUE = "KR_MENUm.KR5";
constexpr const char* PROGRAM_DATA_FILES[] = {FONT_FILE,      INCH_CATALOGUE, METRIC_CATALOGUE,
                                              "KR_TOOLS.KR4", "KR_TOOLm.KR4", "KR_MILLt.KR4",
                                              "KR_MILLm.KR4"};

// What a test does while the program runs: at the page loop's first wait, and at each later one
// until it returns true (then the window's close box ends the program).
struct Driver {
  std::function<void()> at_page_loop;
  std::function<bool()> step;  // null: close at once
  std::function<bool()> after_page_loop;  // at each wait of the shutdown; true when it acted
  bool reached_page_loop = false;
  bool closed = false;
  int waits_in_page_loop = 0;
};
Driver g_driver;

bool driver_idle() {
  if (g_form.idle_state > 0) return app_idle();
  app_idle();
  read_guarded_question_first();
  if (!g_startup.in_page_loop) {
    return g_driver.reached_page_loop && g_driver.after_page_loop && g_driver.after_page_loop();
  }
  ++g_driver.waits_in_page_loop;
  if (!g_driver.reached_page_loop) {
    g_driver.reached_page_loop = true;
    if (g_driver.at_page_loop) g_driver.at_page_loop();
  }
  if (g_driver.step && !g_driver.step()) return true;
  if (!g_driver.closed) {
    g_driver.closed = true;
    headless_inject_close();
    return true;
  }
  return false;
}

// The text of `count` normal cells of a row.
std::string screen_text(int row, int column, int count) {
  const FontFace* face = interface_face(g_display.presets[FACE_ROLE_NORMAL].face_index);
  if (face == nullptr) return "";
  return cell_row_text(*window_surface(), *face, row, column, count);
}

// The page's name as the placeholder pages write it. The Drawing page shows no name: its
// drawing area, white in the middle of the screen, says which page it is.
std::string page_name_on_screen(int count) {
  // The Utilities page shows its board of buttons and the Job setup page its settings form
  // instead of a name: the active tab names them.
  if (g_tab_strip.active == PAGE_UTILITIES || g_tab_strip.active == PAGE_JOB_SETUP) {
    std::string name = page_tab_table()[g_tab_strip.active].text;
    name.resize(static_cast<size_t>(count), ' ');
    return name;
  }
  const ViewState& v = g_view;
  const Surface& screen = *window_surface();
  const int x = v.area_width / 2;
  const int y = (v.area_top + v.area_bottom) / 2;
  if (v.area_bottom > v.area_top && x < screen.width && y < screen.height &&
      screen.pixels[static_cast<size_t>(y) * screen.width + x] == 0xFFFFFF) {
    std::string name = "Drawing";
    name.resize(std::max<size_t>(name.size(), static_cast<size_t>(count)), ' ');
    return name.substr(0, static_cast<size_t>(count));
  }
  return screen_text(PAGE_NAME_ROW, PAGE_NAME_COLUMN, count);
}

// Everything the program keeps between runs, back to a program just loaded.
void reset_program_state() {
  reset_headless();
  reset_pump();
  reset_event_queue();
  reset_main_form();
  reset_pointer();
  reset_display();
  reset_window_layer();
  reset_list_store();
  reset_run_loop();
  reset_catalogue();
  reset_message_box();
  reset_text_output();
  reset_tab_strip();
  reset_startup();
  reset_job_settings();
  reset_font_registry();  // a run registers the fonts of its program folder
  free_post_processors();
  g_preferences = Preferences();
  g_interface = InterfaceSettings();
  g_buffers = BufferRing();
  g_menus = MenuState();
  g_page_requests = PageRequests();
  g_driver = Driver();
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    folder_ = make_test_folder("brenvik-startup");
    set_program_folder_for_tests(folder_.string());
  }

  void TearDown() override {
    set_program_folder_for_tests("");
    fs::remove_all(folder_);
    reset_program_state();
  }

  // Copies data files of the built program folder into the test's program folder.
  void lay_out(std::initializer_list<const char*> names) {
    for (const char* name : names)
      fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / name, folder_ / name,
                    fs::copy_options::overwrite_existing);
  }
  void lay_out_all() {
    for (const char* name : PROGRAM_DATA_FILES) lay_out({name});
  }

  // Runs the program as its entry does, with the window focused as at a user's start.
  int run_program() {
    headless_inject_focus(true);
    return run_application(SCREEN_WIDTH, SCREEN_HEIGHT, driver_idle);
  }

  // The program set to start on the Drawing page, the page left last.
  void start_on_the_drawing_page() {
    lay_out_all();
    first_run_defaults();
    g_preferences.start_page_choice = 0;  // the page left last
    g_preferences.current_page = PAGE_DRAWING;
    std::string error;
    EXPECT_TRUE(write_preferences_file((folder_ / PREFERENCES_FILE_NAME).string(), &error)) << error;
  }

  // Runs the program, Esc at each wait until it closes; the title of the window active at the
  // page loop's first wait ("(none)" for none), the one the keys typed during the start opened.
  std::string run_to_the_first_window() {
    std::string title = "(none)";
    g_driver.at_page_loop = [&] {
      if (g_windows.active != nullptr) title = g_windows.active->title;
    };
    g_driver.step = [] {
      headless_inject_keystroke(VK_ESCAPE, 0);
      return g_driver.waits_in_page_loop > 3;
    };
    EXPECT_EQ(run_program(), 0);
    return title;
  }

  fs::path folder_;
};

// ---- Start-up -----------------------------------------------------------------------------------

// The symbol menu lists the symbol fonts only, by title, in a centred window.
TEST_F(StartupTest, TheSymbolMenuListsTheSymbolFonts) {
  lay_out_all();
  std::ofstream(folder_ / "1000.Q2F") << "Letters\r\n1\r\n*A\r\nG1 X1\r\n";
  std::ofstream(folder_ / "3001.Q2F") << "Arrows\r\n1\r\n*A\r\nG1 X1\r\n";
  std::vector<std::pair<int, std::string>> lines;
  std::string title;
  int left_margin = -1, right_margin = -1, rows = 0;
  g_driver.at_page_loop = [&] {
    const TextWindow* menu = window_of(g_startup.symbol_menu_window);
    if (menu == nullptr) return;
    for (const TextLine* line = menu->first_line; line != nullptr; line = line->next)
      lines.emplace_back(line->id, line->text);
    title = menu->title;
    left_margin = menu->left_column;
    right_margin = g_display.presets[FACE_ROLE_NORMAL].last_column - menu->right_column;
    rows = menu->rows;
  };
  EXPECT_EQ(run_program(), 0);
  const std::vector<std::pair<int, std::string>> expected = {{3001, "Arrows"}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(title, "Symbols - RIGHT button: cancel");
  // Centred on the columns up to the last: the halves of an odd remainder differ by two.
  EXPECT_LE(std::abs(left_margin - right_margin), 2);
  EXPECT_GE(rows, 2);
}

TEST_F(StartupTest, AFullProgramFolderReachesThePageLoopOnTheDrawingPage) {
  lay_out_all();
  std::string page_name;
  std::string caption;
  bool windows_made = false;
  bool tools_from_file = false;
  int menus = 0;
  std::string font_line;
  int text_items = 0;
  bool timer_running = false;
  int idle_state = -2;
  reset_geometry_host();
  reset_geometry_settings();
  bool geometry_hooked = false;
  float new_text_height = 0.0f;
  std::string symbol_line;
  int symbol_id = 0;
  g_driver.at_page_loop = [&] {
    // A new text item takes the stored text defaults of the job's text cut type (a pocket).
    TextLayout defaults;
    defaults.height = 0.375f;
    defaults.width_factor = 1.0f;
    write_text_layout(defaults, cam_default_slot(CAM_SLOT_TEXT_POCKET) + TEXT_LAYOUT_OFFSET);
    const uint8_t cut_type = g_job_settings.text_cut_type;
    g_job_settings.text_cut_type = CAM_OP_SPIRAL_POCKET;
    DrawingItem* text = new_text_item();
    g_job_settings.text_cut_type = cut_type;
    TextLayout made;
    read_text_layout(block_text_layout(item_block(text)), &made);
    new_text_height = made.height;
    delete_line(text);
    // Offsets keep their machining data, text is offset through the tool-path engine and
    // conversions can ask the user.
    // New items take their machining defaults, and geometry works in the job's tolerance.
    const GeometryHost& host = g_geometry_host;
    geometry_hooked = host.copy_item_cam == &copy_item_cam &&
                      host.offset_text == &offset_text_by_tool_path &&
                      host.choose_picture_cell != nullptr &&
                      host.apply_new_item_defaults == &apply_new_item_defaults &&
                      host.layout_text != nullptr && host.set_pointer_shape != nullptr &&
                      host.request_redraw != nullptr && host.shown_items_extents != nullptr &&
                      host.move_view_extents != nullptr && host.clear_hover != nullptr &&
                      host.node_command_check != nullptr && host.propagate_node_move != nullptr &&
                      host.make_symmetric_polyline != nullptr &&
                      host.make_perpendicular_symmetric != nullptr &&
                      host.item_block_moved == &move_hover_links &&
                      g_store_host.line_freed == &forget_hover_of_line &&
                      g_geometry_settings.tolerance == g_job_settings.tolerance &&
                      g_geometry_settings.units == g_job_settings.units;
    // The program's first wait made the second idle call: the form takes input, the timer runs.
    timer_running = g_pump.timer_running && g_pump.timer_interval_ms == 55;
    idle_state = g_form.idle_state;
    page_name = page_name_on_screen(7);
    caption = g_tab_strip.caption;
    windows_made = g_startup.root_window && g_startup.side_panel_window &&
                   g_startup.tool_list_window && g_startup.drawing_window &&
                   g_startup.font_list_window && g_buffers.buffer_list;
    for (TextLine* menu : g_startup.menus) menus += menu != nullptr;
    const TextWindow* tools = window_of(g_startup.tool_list_window);
    tools_from_file = tools != nullptr && (tools->flags & WINDOW_CHANGED) == 0 &&
                      tools->first_line != nullptr &&
                      tools->first_line->text != DEFAULT_TOOL_NAME;
    const TextWindow* fonts = window_of(g_startup.font_list_window);
    if (fonts != nullptr && fonts->first_line != nullptr) font_line = fonts->first_line->text;
    const TextWindow* drawing = window_of(g_startup.drawing_window);
    if (drawing != nullptr) text_items = count_lines_from(drawing->first_line);
    const TextWindow* symbols = window_of(g_startup.symbol_menu_window);
    if (symbols != nullptr && symbols->first_line != nullptr) {
      symbol_line = symbols->first_line->text;
      symbol_id = symbols->first_line->id;
    }
  };
  EXPECT_EQ(run_program(), 0);

  EXPECT_TRUE(g_driver.reached_page_loop);
  EXPECT_TRUE(timer_running);
  EXPECT_TRUE(geometry_hooked);
  EXPECT_EQ(new_text_height, 0.375f);
  EXPECT_EQ(idle_state, 0);
  EXPECT_EQ(page_name, "Drawing");
  EXPECT_EQ(caption, "Brenvik 2000    New job...no name yet...");
  EXPECT_TRUE(windows_made);
  EXPECT_EQ(menus, STARTUP_MENU_COUNT);
  EXPECT_TRUE(tools_from_file);
  EXPECT_EQ(font_line, NO_STROKE_FONTS_TEXT);
  EXPECT_EQ(symbol_line, NO_SYMBOL_FONTS_TEXT);  // no symbol font
  EXPECT_EQ(symbol_id, NO_SYMBOL_FONTS_ID);
  // The blank text item of a new job is not kept while the Drawing page shows the drawing.
  EXPECT_EQ(text_items, 0);
  EXPECT_EQ(g_startup.names.catalogue, INCH_CATALOGUE);
  EXPECT_EQ(g_startup.metric_set_switches, 0);
  EXPECT_TRUE(headless_message_boxes().empty());
}

// The font list grows with the fonts up to nineteen of them (its frame from row 6 down to row
// 5 + the count); with more it stays at row 24 and holds every font, the rest reached by
// scrolling.
TEST_F(StartupTest, TheFontListStopsAtNineteenRowsAndScrollsThroughMore) {
  struct Case {
    int fonts;
    int bottom_row;
  };
  for (const Case& c : {Case{3, 8}, Case{19, 24}, Case{25, 24}}) {
    SCOPED_TRACE(std::to_string(c.fonts) + " fonts");
    reset_program_state();
    set_program_folder_for_tests(folder_.string());
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
    lay_out_all();
    for (int k = 0; k < c.fonts; ++k)
      std::ofstream(folder_ / (std::to_string(1000 + k) + ".Q2F"))
          << "Font " << 100 + k << "\r\n1\r\n*A\r\nG1 X1\r\n";
    int bottom_row = 0, rows = 0, lines = 0;
    g_driver.at_page_loop = [&] {
      const TextWindow* fonts = window_of(g_startup.font_list_window);
      if (fonts == nullptr) return;
      bottom_row = fonts->bottom_row;
      rows = fonts->bottom_row - fonts->top_row + 1;
      lines = count_lines_from(fonts->first_line);
    };
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(bottom_row, c.bottom_row);
    EXPECT_EQ(lines, c.fonts);
    if (c.fonts > 19) {
      EXPECT_LT(rows, lines) << "the list is longer than its window";
    }
  }
}

TEST_F(StartupTest, ShutdownFreesTheWindowsAndGivesTheCursorBack) {
  lay_out_all();
  const int64_t lines_before = count_live_lines();
  EXPECT_EQ(run_program(), 0);
  // Line nodes are kept in blocks the heap's leak check sees as reachable: the count is the check.
  EXPECT_EQ(count_live_lines(), lines_before);
  EXPECT_TRUE(g_startup.terminated);
  EXPECT_EQ(g_form.idle_state, 0);
  EXPECT_EQ(g_startup.root_window, nullptr);
  EXPECT_EQ(g_startup.drawing_window, nullptr);
  EXPECT_EQ(g_startup.tool_list_window, nullptr);
  EXPECT_EQ(g_buffers.buffer_list, nullptr);
  EXPECT_EQ(g_lists.slots[LIST_SLOT_TOOLS].first, nullptr);
  EXPECT_EQ(g_lists.slots[LIST_SLOT_FONTS].first, nullptr);
  EXPECT_EQ(g_catalogue.numbers.size(), 0u);  // the catalogue is closed
  EXPECT_EQ(g_startup.font_count, 0);         // the interface font is removed
  EXPECT_EQ(g_scratch.block, nullptr);        // the scratch buffer is freed
  EXPECT_TRUE(headless_cursor_visible());
}

// Start-up allocates the scratch buffer first of all; a block too small for its regions ends
// start-up before anything else.
TEST_F(StartupTest, TheScratchBufferIsAllocatedFirstOfAll) {
  lay_out_all();
  free_scratch_buffer();
  EXPECT_EQ(ui_startup(static_cast<int>(SCRATCH_SIZE) - 1), -1);
  EXPECT_EQ(g_scratch.block, nullptr);
  EXPECT_EQ(g_startup.font_count, 0);  // nothing else was started
  scratch_at(SCRATCH_TITLE)[0] = 1;  // a block of the usual size on first use
  ASSERT_TRUE(allocate_scratch_buffer(SCRATCH_SIZE + 100));
  EXPECT_EQ(g_scratch.size, SCRATCH_SIZE + 100);
  EXPECT_EQ(scratch_at(SCRATCH_TITLE)[0], 0);  // a fresh block is zeroed
}

TEST_F(StartupTest, WithNeitherCatalogueTheMissingFilesMessageEndsTheProgram) {
  lay_out({FONT_FILE, "KR_TOOLS.KR4"});
  EXPECT_EQ(run_program(), 0);

  ASSERT_EQ(headless_message_boxes().size(), 1u);
  EXPECT_EQ(headless_message_boxes()[0], STARTUP_FILES_MISSING_TEXT);
  EXPECT_FALSE(g_driver.reached_page_loop);
  EXPECT_TRUE(g_startup.terminated);
  EXPECT_EQ(g_startup.root_window, nullptr);  // no window of the program was made
  EXPECT_EQ(g_startup.names.catalogue, METRIC_CATALOGUE);  // the metric set was tried too
}

TEST_F(StartupTest, WithOnlyTheMetricCatalogueTheMetricFileSetIsUsed) {
  lay_out({FONT_FILE, METRIC_CATALOGUE, "KR_TOOLS.KR4", "KR_TOOLm.KR4", "KR_MILLt.KR4",
           "KR_MILLm.KR4"});
  uint8_t first_tool_units = 0xFF;
  std::string post_processor_file;
  g_driver.at_page_loop = [&] {
    ToolRecord tool;
    const TextWindow* tools = window_of(g_startup.tool_list_window);
    if (tools != nullptr && line_tool_record(tools->first_line, &tool)) first_tool_units = tool.units;
    post_processor_file = fs::path(g_post_processors.file_path).filename().string();
  };
  EXPECT_EQ(run_program(), 0);

  EXPECT_TRUE(g_driver.reached_page_loop);
  EXPECT_EQ(g_startup.metric_set_switches, 1);
  EXPECT_EQ(g_startup.names.catalogue, METRIC_CATALOGUE);
  EXPECT_EQ(g_startup.names.tools, "KR_TOOLm.KR4");
  EXPECT_EQ(first_tool_units, TOOL_UNITS_MM);  // read from KR_TOOLm.KR4, not KR_TOOLS.KR4
  EXPECT_EQ(post_processor_file, "KR_MILLm.KR4");
  // The first start's defaults are metric.
  EXPECT_EQ(g_preferences.default_job.units, JOB_UNITS_MILLIMETRE);
  EXPECT_FLOAT_EQ(g_preferences.gap_tolerance, 0.005f);
  EXPECT_FLOAT_EQ(g_preferences.surface_clearance, 1.0f);
}

TEST_F(StartupTest, WithoutTheInterfaceFontTheProgramSaysWhichFileIsMissing) {
  lay_out({INCH_CATALOGUE});
  EXPECT_EQ(run_program(), 0);

  ASSERT_FALSE(headless_message_boxes().empty());
  const std::string expected = "The file " + (folder_ / FONT_FILE).string() + " is missing!";
  EXPECT_EQ(headless_message_boxes()[0], expected);
  EXPECT_FALSE(g_driver.reached_page_loop);
  EXPECT_EQ(g_startup.root_window, nullptr);
}

TEST_F(StartupTest, ADamagedInterfaceFontIsReportedWithTheReason) {
  lay_out({INCH_CATALOGUE});
  std::ofstream(folder_ / FONT_FILE) << "not a font";
  EXPECT_EQ(run_program(), 0);

  ASSERT_EQ(headless_message_boxes().size(), 1u);
  const std::string& text = headless_message_boxes()[0];
  EXPECT_NE(text.find((folder_ / FONT_FILE).string()), std::string::npos);
  EXPECT_EQ(text.find("is missing!"), std::string::npos);  // it is there, only unreadable
  EXPECT_FALSE(g_driver.reached_page_loop);
}

TEST_F(StartupTest, AMenuTheCatalogueLacksEndsTheProgramAfterTheScreenStartUp) {
  lay_out({FONT_FILE});
  // A catalogue that holds the start-up texts but none of the menus.
  std::ofstream(folder_ / INCH_CATALOGUE, std::ios::binary) << "~3000\r\nPress ESC to cancel\r\n";
  EXPECT_EQ(run_program(), 0);

  // The editor's menus are built first: their message ends the start-up.
  ASSERT_EQ(headless_message_boxes().size(), 1u);
  EXPECT_EQ(headless_message_boxes()[0],
            "The menus files is missing or damaged. Try re-installing, or call for help.");
  EXPECT_FALSE(g_driver.reached_page_loop);
  EXPECT_TRUE(g_startup.terminated);
  EXPECT_EQ(g_catalogue.numbers.size(), 0u);  // ui_shutdown closed the catalogue
}

// ---- Shutdown -------------------------------------------------------------------------------

TEST_F(StartupTest, ShutdownDeletesTheProgramsTemporaryFile) {
  lay_out_all();
  const fs::path temp = folder_ / TEMP_FILE_NAME;
  std::ofstream(temp) << "left by a run";
  g_driver.at_page_loop = [&] { EXPECT_TRUE(fs::exists(temp)); };
  EXPECT_EQ(run_program(), 0);
  EXPECT_TRUE(g_driver.reached_page_loop);
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(StartupTest, ADefaultToolListIsOfferedForSavingAtShutdown) {
  lay_out({FONT_FILE, INCH_CATALOGUE, "KR_MILLt.KR4"});  // no tool list file
  EXPECT_EQ(run_program(), 0);
  EXPECT_TRUE(g_driver.reached_page_loop);
  EXPECT_EQ(g_message_box.last_flags, 0x80000u);  // the save steps of the tool list window
  EXPECT_EQ(g_interface.message_box_option, 0);
}

// The whole screen in the normal face, a row a line.
std::string whole_screen_text() {
  std::string text;
  for (int row = 0; row <= g_display.presets[FACE_ROLE_NORMAL].last_row; ++row)
    text += screen_text(row, 0, g_display.presets[FACE_ROLE_NORMAL].last_column + 1) + "\n";
  return text;
}

// A tool list and preferences that cannot be written at the end (every new file refused its
// name): the tool list's box, the failure of its save and the preferences' failure are each read
// on the screen while the program waits for the user, and no file takes their names.
TEST_F(StartupTest, TheBoxesOfTheShutdownAreReadOnTheScreen) {
  lay_out({FONT_FILE, INCH_CATALOGUE, "KR_MILLt.KR4"});  // no tool list: the default is offered
  fail_save_at_step(SAVE_STEP_NEW_NAMED);
  std::vector<std::string> screens;
  int unchanged = 0;
  g_driver.after_page_loop = [&screens, &unchanged] {
    if (screens.size() > 20) return false;
    const std::string now = whole_screen_text();
    // A key for each box as it shows, so that no key queued ahead answers a box unseen; a
    // screen that stays is pressed on after a few looks.
    if (!screens.empty() && screens.back() == now && ++unchanged < 3) return true;
    unchanged = 0;
    if (screens.empty() || screens.back() != now) screens.push_back(now);
    headless_inject_keystroke(VK_RETURN, 0);
    return true;
  };
  EXPECT_EQ(run_program(), 0);
  fail_save_at_step(0);
  ASSERT_TRUE(g_driver.reached_page_loop);
  std::string seen;
  for (const std::string& screen : screens) seen += screen + "----\n";
  for (const char* words : {"The tool list was changed.", "KR_TOOLS.KR4:", "The file was not saved.",
                            "Try to save it again?",
                            "The settings could not be saved in", "KR_INIT_t.KR5: cannot"}) {
    EXPECT_NE(seen.find(words), std::string::npos) << words << " not on the screen:\n" << seen;
  }
  EXPECT_FALSE(fs::exists(folder_ / "KR_TOOLS.KR4"));
  EXPECT_FALSE(fs::exists(folder_ / "KR_INIT_t.KR5"));
}

// A tool list whose save failed at the end is not lost without a word: the user is told its
// changes go with the program and may try again, and a second try that can write saves it.
TEST_F(StartupTest, AToolListNotSavedAtTheEndMayBeSavedAgain) {
  lay_out({FONT_FILE, INCH_CATALOGUE, "KR_MILLt.KR4"});  // no tool list: the default is offered
  fail_save_at_step(SAVE_STEP_NEW_NAMED);
  // Every box is answered with Enter, a few looks after it shows, but the question, which is
  // answered Yes once room was made.
  bool asked = false;
  int looks = 0;
  g_driver.after_page_loop = [&] {
    if (++looks > 400) return false;
    if (looks % 5 != 0) return true;
    if (!asked && whole_screen_text().find("Try to save it again?") != std::string::npos) {
      asked = true;
      fail_save_at_step(0);  // room was made
      headless_inject_text("y");
    } else {
      headless_inject_keystroke(VK_RETURN, 0);
    }
    return true;
  };
  EXPECT_EQ(run_program(), 0);
  fail_save_at_step(0);
  EXPECT_TRUE(asked) << "the failed save at the end was not told";
  EXPECT_TRUE(fs::exists(folder_ / "KR_TOOLS.KR4")) << "the second try did not save the list";
}

// ---- The page loop ----------------------------------------------------------------------------

// The page the loop shows first, for a start-page choice and a stored page byte.
struct StartPageCase {
  uint8_t choice;
  uint8_t stored_page;
  const char* first_page;
};

constexpr StartPageCase START_PAGE_CASES[] = {
    {0, 2, "Drawing"},
    {0, 1, "Engraving list"},
    {0, 0, "Job setup"},
    {0, 5, "Utilities"},
    {0, 3, "Drawing"},  // never the 3-D view
    {0, 6, "Drawing"},  // a byte that names no page
    {0, 7, "Drawing"},
    {0, 0x14, "NC program"},  // a quit bit left in the byte is masked off
    {2, 5, "Job setup"},
    {4, 5, "Drawing"},
    {5, 2, "NC program"},
    {6, 2, "Utilities"},
    {1, 2, "Drawing"},  // no such choice
    {7, 2, "Drawing"},
};

TEST_F(StartupTest, ThePageLoopStartsOnTheChosenPageAndEveryPageQuits) {
  for (const StartPageCase& c : START_PAGE_CASES) {
    SCOPED_TRACE("choice " + std::to_string(c.choice) + ", stored page " +
                 std::to_string(c.stored_page));
    TearDown();
    SetUp();
    lay_out_all();
    std::string first_page;
    const int name_length = static_cast<int>(std::string(c.first_page).size());
    g_driver.at_page_loop = [&] { first_page = page_name_on_screen(name_length); };
    // The job is empty: the NC program page says first that nothing is set for machining, in a
    // box that waits for a key, and shows itself once the box is read and closed.
    bool notice_read = false;
    g_driver.step = [&] {
      if (notice_read) first_page = page_name_on_screen(name_length);
      if (notice_read ||
          whole_screen_text().find("Nothing is set for machining") == std::string::npos)
        return true;
      headless_inject_keystroke(VK_RETURN, 0);
      notice_read = true;
      return false;
    };

    // Start-up as the first idle call runs it, then the page byte as a preferences file stored
    // it, then the loop, which the close box ends from whatever page it shows.
    headless_inject_focus(true);
    std::string error;
    ASSERT_TRUE(window_open(SCREEN_WIDTH, SCREEN_HEIGHT, APPLICATION_TITLE, &error));
    create_main_form();
    set_screen_canvas(window_surface());
    g_catalogue.file_name = INCH_CATALOGUE;
    ASSERT_EQ(ui_startup(SCRATCH_SIZE), 0);
    ASSERT_EQ(app_startup(), 0);
    g_preferences.start_page_choice = c.choice;
    g_preferences.current_page = c.stored_page;
    g_form.idle_state = 0;
    g_startup.in_page_loop = true;
    pump_set_idle_handler(driver_idle);
    install_main_window_proc();
    EXPECT_EQ(page_loop(), 0);
    restore_window_proc();

    EXPECT_TRUE(g_driver.reached_page_loop);
    EXPECT_EQ(first_page, c.first_page);
    EXPECT_NE(g_preferences.current_page & PAGE_QUIT, 0);
    ui_shutdown();
    app_shutdown();
    destroy_main_form();
  }
}

// A click on another page's tab leaves the page for that one; a click on the current page's tab
// changes nothing.
TEST_F(StartupTest, ClickingAPageTabSwitchesToThatPage) {
  lay_out_all();
  std::vector<std::string> pages;
  int clicks = 0;
  // Job setup, the current page's tab (Job setup again), then Utilities.
  const int targets[] = {PAGE_JOB_SETUP, PAGE_JOB_SETUP, PAGE_UTILITIES};
  g_driver.step = [&] {
    const std::vector<PageTab>& tabs = g_tab_strip.tabs;
    pages.push_back(page_name_on_screen(14));
    if (clicks == 3) return true;
    const PageTab& tab = tabs[targets[clicks++]];
    const int x = tab.x + tab.width / 2;
    const int y = tab.y - 4;
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_move(x, y);  // the capture takes the first readings as its reference
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    return false;
  };
  EXPECT_EQ(run_program(), 0);
  ASSERT_GE(pages.size(), 4u);
  EXPECT_EQ(pages.front(), "Drawing       ");
  EXPECT_EQ(pages.back(), "Utilities     ");
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Job setup     "), pages.end());
}

// Keys the hand typed while the program was starting are for the page it opens on: typed a
// moment before the window could take them, they act as typed a moment after.
TEST_F(StartupTest, KeysTypedWhileTheProgramStartsAreForItsFirstPage) {
  start_on_the_drawing_page();
  // A press made before the screen stood aims at nothing and goes; the key after it stays.
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, 40, 200);
  headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, 40, 200);
  headless_inject_keystroke(VK_ESCAPE, 0);
  EXPECT_EQ(run_to_the_first_window(), "Drawing menu") << "the menu Esc opens on the Drawing page";
}

// A key typed while the program starts is read with the modifiers its own event says were held,
// whether their keys went down while the program started or before the window had the focus
// (their presses went to another window): Alt+F is the File menu on the page it opens on, and
// its character, which comes with the key as the window system sends it, no bare f (Fillet).
TEST_F(StartupTest, AKeyTypedWhileTheProgramStartsKeepsItsModifiers) {
  enum Alt { ALT_NONE, ALT_IN_WINDOW, ALT_BEFORE_FOCUS };
  struct Case {
    const char* label;
    Alt alt;
    bool file_menu;  // else Fillet, which opens no window
  };
  const Case cases[] = {{"Alt went down as the program started", ALT_IN_WINDOW, true},
                        {"Alt went down before the window had the focus", ALT_BEFORE_FOCUS, true},
                        {"a bare f", ALT_NONE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    start_on_the_drawing_page();
    const int held = c.alt == ALT_NONE ? 0 : WINDOW_MOD_ALT;
    if (c.alt == ALT_IN_WINDOW) headless_inject_key_down(VK_MENU, WINDOW_MOD_ALT);
    if (c.alt == ALT_BEFORE_FOCUS) headless_inject_focus(true);
    headless_inject_key_down('F', held);
    headless_inject_text("f");
    headless_inject_key_up('F', held);
    if (c.alt != ALT_NONE) headless_inject_key_up(VK_MENU, 0);
    const std::string title = run_to_the_first_window();
    EXPECT_EQ(title == "File", c.file_menu) << title;
  }
}

// Started on the page a user left last, the first click on another page's tab takes the user
// there, as it does after any start: the start's own readings of the pointer do not swallow it.
TEST_F(StartupTest, TheFirstClickOnAPageTabAfterTheStartIsTaken) {
  struct Case {
    int start_page, clicked_tab;
  };
  const Case cases[] = {{PAGE_NC_PROGRAM, PAGE_DRAWING}, {PAGE_DRAWING, PAGE_NC_PROGRAM},
                        {PAGE_NC_PROGRAM, PAGE_UTILITIES}};
  for (const Case& c : cases) {
    SCOPED_TRACE("start on page " + std::to_string(c.start_page) + ", click tab " +
                 std::to_string(c.clicked_tab));
    TearDown();
    SetUp();
    lay_out_all();
    first_run_defaults();
    g_preferences.start_page_choice = 0;  // the page left last
    g_preferences.current_page = static_cast<uint8_t>(c.start_page);
    std::string error;
    ASSERT_TRUE(write_preferences_file((folder_ / PREFERENCES_FILE_NAME).string(), &error)) << error;
    std::vector<int> pages;  // the page shown at each wait
    g_driver.step = [&] {
      pages.push_back(g_tab_strip.active);
      if (pages.size() > 1) return pages.size() >= 4;
      const PageTab& tab = g_tab_strip.tabs[c.clicked_tab];
      const int x = tab.x + tab.width / 2;
      const int y = tab.y - 4;
      headless_inject_mouse_move(x, y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
      return false;
    };
    EXPECT_EQ(run_program(), 0);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages.front(), c.start_page);
    EXPECT_EQ(pages.back(), c.clicked_tab) << "the page the one click should have opened";
  }
}

// A new display mode places the long-lived windows again for its cells: the drawing window
// ends above the last rows and left of the side panel, the side panel and the font list keep
// to the right edge.
TEST_F(StartupTest, ANewDisplayModePlacesTheLongLivedWindowsForItsCells) {
  lay_out_all();
  struct Bounds {
    int drawing_bottom, drawing_right, side_left, side_right, fonts_left, fonts_right;
    bool operator==(const Bounds&) const = default;
  };
  const auto bounds_now = [] {
    const TextWindow* drawing = window_of(g_startup.drawing_window);
    const TextWindow* side = window_of(g_startup.side_panel_window);
    const TextWindow* fonts = window_of(g_startup.font_list_window);
    return Bounds{drawing->bottom_row, drawing->right_column, side->left_column,
                  side->right_column,  fonts->left_column,    fonts->right_column};
  };
  Bounds before{}, after{}, expected{};
  g_driver.at_page_loop = [&] {
    before = bounds_now();
    set_display_mode(1);  // 800 x 600
    after = bounds_now();
    const CellMetrics& normal = g_display.presets[FACE_ROLE_NORMAL];
    const int menu_last = g_display.presets[FACE_ROLE_MENU].last_column;
    expected = {normal.last_row - 3, cols_from_medium_font(g_view.side_panel_column - 6),
                g_view.side_panel_column, menu_last, normal.last_column - 26,
                normal.last_column - 5};
  };
  EXPECT_EQ(run_program(), 0);
  EXPECT_FALSE(after == before);
  EXPECT_EQ(after.drawing_bottom, expected.drawing_bottom);
  EXPECT_EQ(after.drawing_right, expected.drawing_right);
  EXPECT_EQ(after.side_left, expected.side_left);
  EXPECT_EQ(after.side_right, expected.side_right);
  EXPECT_EQ(after.fonts_left, expected.fonts_left);
  EXPECT_EQ(after.fonts_right, expected.fonts_right);
}


// ---- The command-line tools give a job what the program gives it ------------------------------

// The tools have no preferences: they make the machining defaults a first run of the program
// makes for the job's units, from the same tool list, so that their jobs and programs are the
// program's. A road: a drawing with texts the import leaves out (TEXT and MTEXT; a plotter's
// labels), as the program's import form takes it and as brenvik-import does, or a staircase
// design, as the designer's OK places it and as brenvik-stairs does.
struct ToolRoad {
  const char* name;
  bool metric;
  const char* input;      // file name in the test folder
  uint8_t file_type;      // IMPORT_TYPE_*; unused for a staircase
  uint8_t cut_type;       // of the imported items
  bool stairs;
};

// What a run of the program (its first, with the file set of the road's units) made: the
// machining defaults it starts with and the job of the drawing.
struct ProgramRoadRun {
  CamDefaults defaults;
  std::vector<std::string> messages;
  int made = -1;  // 0 when the job was written
};
std::vector<std::string>* g_road_messages = nullptr;

std::string dxf_with_texts() {
  return "0\nSECTION\n2\nENTITIES\n"
         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n40\n21\n0\n"
         "0\nCIRCLE\n8\n0\n10\n10\n20\n15\n40\n5\n"
         "0\nARC\n8\n0\n10\n30\n20\n15\n40\n5\n50\n0\n51\n180\n"
         "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n30\n10\n40\n20\n30\n10\n40\n20\n45\n10\n0\n20\n45\n"
         "0\nTEXT\n8\n0\n10\n5\n20\n5\n40\n3\n1\nNAME\n"
         "0\nMTEXT\n8\n0\n10\n5\n20\n25\n40\n3\n1\nTWO\\PLINES\n"
         "0\nENDSEC\n0\nEOF\n";
}

std::string plot_with_labels() {
  return "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU1000,1000;LBHELLO\x03;"
         "PU2000,2000;PD3000,2000,3000,3000,2000,3000,2000,2000;DT#;LBTWO#;PU;SP0;";
}

StairsParams stairs_design(bool metric) {
  StairsParams p;
  set_builtin_stairs_defaults(STAIRS_KIND_HOUSED | (metric ? STAIRS_METRIC : 0), &p);
  number_staircase_tools_as_the_table(&p);
  const double total = metric ? 1400.0 : 1400.0 / 25.4;
  p.total_rise = static_cast<float>(total);
  p.tread_count = 8;
  p.rise = static_cast<float>(total / 9);
  p.run = static_cast<float>(p.rise / std::tan(static_cast<double>(p.pitch_angle)));
  p.housing_cam.operation = CAM_OP_SPIRAL_POCKET;
  p.housing_cam.machining_group = 10;
  p.outline_cam.operation = CAM_OP_CONTOUR_OUTSIDE;
  p.outline_cam.machining_group = 20;
  return p;
}

// The program's own import or placing of the road's input into its new job, written to `job`.
int make_job_in_program(const ToolRoad& road, const fs::path& input, const fs::path& job) {
  return run_in_window(g_startup.drawing_window, [&] {
    if (road.stairs) {
      if (stairs_load_file(input.string()) < 0) return -1;
      stairs_build_drawing();
      if (!g_stairs.complete || accept_stairs_design() != 0) return -2;
    } else {
      ImportOptions options;
      options.file_type = road.file_type;
      options.cut_type = road.cut_type;
      options.join_tolerance = g_preferences.gap_tolerance;
      if (import_drawing(IMPORT_MODE_FORM, &options, input.string()) != 1) return -3;
    }
    g_job_file.full_path = job.string();
    const int written = write_job_to_path(job.string());
    // The run ends on an empty drawing with nothing to save, as it began.
    free_current_list();
    g_job_settings.job_changed = 0;
    return written;
  });
}

// Each item of a job as the defaults shape it: its kind, its links and its machining block.
std::vector<std::string> machining_of_items(const fs::path& job) {
  free_current_list();
  if (read_job_file(job.string(), nullptr) != 0) return {"not read: " + job.string()};
  std::vector<std::string> out;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    GeometryBlock* block = item_block(item);
    const uint8_t* cam = block != nullptr ? block_cam_params(block) : nullptr;
    std::string text = std::to_string(item->kind) + " " + std::to_string(item_link_count(item)) + ":";
    if (cam != nullptr) text.append(reinterpret_cast<const char*>(cam), CAM_PARAMS_SIZE);
    out.push_back(text);
  }
  free_current_list();
  return out;
}

int run_shell(const std::string& line, const fs::path& log) {
  return std::system((line + " > '" + log.string() + "' 2>&1").c_str()) >> 8;
}

std::string quoted_path(const fs::path& p) { return "'" + p.string() + "'"; }
std::string program_tool(const char* name) { return quoted_path(fs::path(BRENVIK_PROGRAM_DIR) / name); }

TEST_F(StartupTest, TheToolsGiveADrawingTheDefaultsAndProgramOfTheProgram) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const fs::path inputs = folder_ / "inputs";
  fs::create_directories(inputs);
  write_file_bytes((inputs / "texts.dxf").string(), dxf_with_texts());
  write_file_bytes((inputs / "labels.plt").string(), plot_with_labels());
  for (const bool metric : {false, true}) {
    reset_stairs_state();
    g_stairs.params = stairs_design(metric);
    g_stairs.left_flags = g_stairs.right_flags = STAIRS_BOX_CHECKED;
    ASSERT_TRUE(stairs_write_file((inputs / (metric ? "mm.str" : "in.str")).string()));
  }
  reset_stairs_state();
  const ToolRoad roads[] = {
      {"DXF texts, inch", false, "texts.dxf", IMPORT_TYPE_DXF, 1, false},
      {"DXF texts, mm", true, "texts.dxf", IMPORT_TYPE_DXF, 2, false},
      {"plotter labels, inch", false, "labels.plt", IMPORT_TYPE_PLOTTER, 1, false},
      {"plotter labels, mm", true, "labels.plt", IMPORT_TYPE_PLOTTER, 4, false},
      {"staircase, inch", false, "in.str", 0, 0, true},
      {"staircase, mm", true, "mm.str", 0, 0, true},
  };
  int n = 0;
  for (const ToolRoad& road : roads) {
    SCOPED_TRACE(road.name);
    const std::string tag = std::to_string(n++);
    const fs::path input = inputs / road.input;
    const fs::path program_job = folder_ / ("program" + tag + ".job");
    const fs::path tool_job = folder_ / ("tool" + tag + ".job");
    const fs::path log = folder_ / "tool.log";

    // The program, on its first run with the file set of the road's units.
    reset_program_state();
    reset_cam_defaults();
    reset_job_file();
    reset_job_host();
    set_program_folder_for_tests(folder_.string());
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.is_regular_file()) left.push_back(entry.path());
    for (const fs::path& file : left) fs::remove(file);
    if (road.metric) {
      lay_out({FONT_FILE, METRIC_CATALOGUE, "KR_TOOLS.KR4", "KR_TOOLm.KR4", "KR_MILLt.KR4",
               "KR_MILLm.KR4"});
    } else {
      lay_out_all();
    }
    ProgramRoadRun run;
    g_driver.at_page_loop = [&] {
      run.defaults = g_cam_defaults;
      g_road_messages = &run.messages;
      g_job_host.show_message = [](const char* text) { g_road_messages->emplace_back(text); };
      g_stairs.show_message = g_job_host.show_message;
      // The boxes of the saved job would take the close that ends the run.
      const auto saved_boxes = g_job_host.show_text_box;
      g_job_host.show_text_box = nullptr;
      run.made = make_job_in_program(road, input, program_job);
      g_job_host.show_message = nullptr;
      g_job_host.show_text_box = saved_boxes;
    };
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(run.made, 0) << ::testing::PrintToString(run.messages);
    ASSERT_EQ(g_preferences.default_job.units, road.metric ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH);

    // The texts are left out and named, never imported: the text layouts of the defaults reach
    // no imported job.
    if (!road.stairs) {
      EXPECT_NE(::testing::PrintToString(run.messages).find(road.file_type == IMPORT_TYPE_DXF ? "TEXT" : "LB"),
                std::string::npos)
          << ::testing::PrintToString(run.messages);
    }

    // The defaults every tool makes (from the first tool of the same tool list, in the road's
    // units) are the program's, text layouts included.
    reset_cam_defaults();
    set_factory_job_settings(&g_job_settings, road.metric);
    load_tool_list(folder_.string(), road.metric);
    make_cam_defaults_of_units(g_job_settings.units);
    free_tool_list();
    for (int slot = 0; slot < CAM_SLOT_COUNT; ++slot) {
      const size_t size = slot < 3 ? CAM_TEXT_SLOT_SIZE : CAM_DRAWING_SLOT_SIZE;
      EXPECT_EQ(std::memcmp(g_cam_defaults.bytes + cam_default_slot_offset(slot),
                            run.defaults.bytes + cam_default_slot_offset(slot), size),
                0)
          << "slot " << slot;
    }

    // The tool's job of the same input, and both jobs' NC programs read back.
    const std::string make_job =
        road.stairs ? program_tool("brenvik-stairs") + " " + quoted_path(input) + " " + quoted_path(tool_job)
                    : program_tool("brenvik-import") + (road.metric ? "" : " --inch") +
                          " --cut-type " + std::to_string(road.cut_type) + " " + quoted_path(input) +
                          " " + quoted_path(tool_job);
    // The import's texts are left out and named, as its exit status says.
    ASSERT_EQ(run_shell(make_job, log), road.stairs ? EXIT_STATUS_DONE : EXIT_STATUS_PARTIAL)
        << read_file_bytes(log.string());
    const std::vector<std::string> items = machining_of_items(program_job);
    EXPECT_FALSE(items.empty());
    for (const std::string& item : items) {
      EXPECT_NE(item.rfind(std::to_string(ITEM_TEXT) + " ", 0), 0u) << "a text was imported";
    }
    EXPECT_EQ(machining_of_items(tool_job), items);
    Reading readings[2];
    for (int k = 0; k < 2; ++k) {
      const fs::path job = k == 0 ? program_job : tool_job;
      const fs::path nc = folder_ / (job.stem().string() + ".nc");
      const int status =
          run_shell(program_tool("brenvik-nc") + " " + quoted_path(job) + " " + quoted_path(nc), log);
      ASSERT_EQ(status, 0) << read_file_bytes(log.string());
      std::string error;
      ASSERT_TRUE(read_program(nc, "0,0,1", &readings[k], &error)) << error;
      ASSERT_FALSE(readings[k].moves.empty());
      for (const ReadMove& m : readings[k].moves) {
        if (m.motion == "G0" && moves_sideways(m)) {
          EXPECT_GT(m.z1, 0.0) << "line " << m.line;
        }
      }
    }
    EXPECT_EQ(readings[0].tools, readings[1].tools);
    ASSERT_EQ(readings[0].moves.size(), readings[1].moves.size());
    for (size_t i = 0; i < readings[0].moves.size(); ++i) {
      const ReadMove& a = readings[0].moves[i];
      const ReadMove& b = readings[1].moves[i];
      EXPECT_TRUE(a.motion == b.motion && a.x2 == b.x2 && a.y2 == b.y2 && a.z2 == b.z2 &&
                  a.feed == b.feed)
          << "move " << i << " (line " << a.line << ")";
    }
  }
  reset_cam_defaults();
  reset_stairs_state();
}

}  // namespace
