// The DXF layer-name list and its entry form through the event queue: names typed into the
// list, each line's machining set in its form, the table file written on accept byte for byte
// as the checked-in one, and left alone on cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cam/tools.h"
#include "geometry/drawing_item.h"
#include "geometry/layers.h"
#include "import/dxf_layer_table.h"
#include "import/import_drawing.h"
#include "job/job_file.h"
#include "pages/dxf_layer_editor.h"
#include "pages/import_forms.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/line_list.h"
#include "tests/support/gcode_reader.h"
#include "platform/window.h"
#include "records/cam_params.h"
#include "store/file_reader.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/text_window.h"
#include "tests/support/listed_tool_number.h"

namespace {

namespace fs = std::filesystem;

class DxfLayerEditorTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_ = make_test_folder("brenvik_dxf_layer_editor");
    // The catalogue stays open from the build's program folder; the table goes to the test's.
    set_program_folder_for_tests(folder_.string());
    reset_dxf_layer_table();
    // The factory tool list: a tool number typed into a tool row must name one of its tools.
    ASSERT_EQ(load_tool_list(BRENVIK_PROGRAM_DIR, false), 0);
    start_typist();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    free_list(g_lists.slots[LIST_SLOT_TOOLS].first);
    reset_dxf_layer_table();
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
    FormTest::TearDown();
  }
  std::string table_path() const { return (folder_ / DXF_LAYER_TABLE_FILE).string(); }

  // A name typed on the list's cursor line, then its form: the cut type's hot letter, the
  // cutting depth typed, and Down from the last row to accept it.
  void type_entry(const char* name, const char* cut_letter, const char* depth) {
    typist_text(name);
    typist_key(VK_RETURN);
    typist_key(VK_RETURN);  // the line's form
    typist_text(cut_letter);
    for (int k = 0; k < 3; ++k) typist_key(VK_DOWN);
    typist_key(VK_DELETE);
    typist_text(depth);
    typist_key(VK_RETURN);
    for (int k = 0; k < 5; ++k) typist_key(VK_DOWN);
  }

  fs::path folder_;
};

TEST_F(DxfLayerEditorTest, AcceptedNamesAreWrittenAsTheGoldenTableAndACancelLeavesTheFile) {
  type_entry("Cut", "c", "0.5");
  typist_key(VK_DOWN);  // the blank line the list keeps last
  // A drawing aid: its type, then Up out of the first row takes the form.
  typist_text("scribe");
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);
  typist_text("a");
  typist_key(VK_UP);
  typist_key(VK_RETURN, WINDOW_MOD_CTRL);
  EXPECT_EQ(edit_dxf_layer_names(), 1);

  const std::string written = read_file_bytes(table_path());
  ASSERT_EQ(written.size(), 2 * DXF_LAYER_ENTRY_SIZE) << "two named entries, no blank one";
  std::vector<DxfLayerEntry> entries;
  ASSERT_EQ(read_dxf_layer_table(table_path(), &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Cut");
  EXPECT_EQ(entries[1].name, "scribe");
  EXPECT_EQ(entries[0].number, 1);
  EXPECT_EQ(entries[1].number, 2);
  CamParams cut, scribe;
  read_cam_params(entries[0].block.data() + 8, &cut);
  read_cam_params(entries[1].block.data() + 8, &scribe);
  EXPECT_EQ(cut.operation, CAM_OP_CENTERLINE);
  EXPECT_FLOAT_EQ(cut.finishing.cut_depth, 0.5f);
  EXPECT_EQ(scribe.operation, 0);
  EXPECT_EQ(written, read_file_bytes(GOLDEN_LAYER_TABLE)) << "the table as checked in";

  // Changed and cancelled: the file stays as it was.
  typist_key(VK_DELETE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(edit_dxf_layer_names(), 0);
  EXPECT_EQ(read_file_bytes(table_path()), written);
}

TEST_F(DxfLayerEditorTest, TheToolRowsTakeATypedNumberAndOpenTheToolForm) {
  // The finishing tool's row takes a typed tool number; Enter on the roughing tool's row opens
  // the tool form over the entry form, and Esc there leaves the entry as it was.
  std::string tool_form_title;
  typist_text("Cut");
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);  // the line's form
  typist_text("c");
  for (int k = 0; k < 5; ++k) typist_key(VK_DOWN);  // the blank row 5 is passed over
  typist_text("7");
  typist_key(VK_RETURN);
  typist_key(VK_DOWN);
  typist_key(VK_RETURN);
  g_typist.steps.push_back(typist_step_when(
      [] {
        const TextWindow* w = g_windows.active;
        return w != nullptr && std::string(w->title).find("tool") != std::string::npos;
      },
      [&tool_form_title] {
        tool_form_title = g_windows.active != nullptr ? g_windows.active->title : "";
        headless_inject_keystroke(VK_ESCAPE, 0);
      }));
  typist_key(VK_DOWN);
  typist_key(VK_DOWN);  // out of the last row: the entry is taken
  typist_key(VK_RETURN, WINDOW_MOD_CTRL);
  EXPECT_EQ(edit_dxf_layer_names(), 1);
  EXPECT_EQ(tool_form_title, "Centerline tool");
  std::vector<DxfLayerEntry> entries;
  ASSERT_EQ(read_dxf_layer_table(table_path(), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  CamParams cut;
  read_cam_params(entries[0].block.data() + 8, &cut);
  EXPECT_EQ(cut.operation, CAM_OP_CENTERLINE);
  EXPECT_EQ(cut.finishing.tool_number, 7);
  EXPECT_EQ(cut.roughing.tool_number, 0);
}

TEST_F(DxfLayerEditorTest, UpPassesTheBlankRowOfTheEntryForm) {
  // Up from the finishing tool's row passes the blank row above it to the rapid height (it once
  // went back down, so that no key reached the rows above).
  typist_text("Cut");
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);  // the line's form
  typist_text("c");
  for (int k = 0; k < 5; ++k) typist_key(VK_DOWN);  // the finishing tool's row
  typist_key(VK_UP);
  typist_key(VK_DELETE);
  typist_text("0.2");
  typist_key(VK_RETURN);
  for (int k = 0; k < 4; ++k) typist_key(VK_DOWN);  // out of the last row: the entry is taken
  typist_key(VK_RETURN, WINDOW_MOD_CTRL);
  EXPECT_EQ(edit_dxf_layer_names(), 1);
  std::vector<DxfLayerEntry> entries;
  ASSERT_EQ(read_dxf_layer_table(table_path(), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  CamParams cut;
  read_cam_params(entries[0].block.data() + 8, &cut);
  EXPECT_FLOAT_EQ(cut.rapid_height, 0.2f);
}

// A DXF file written by ezdxf with a square on layer "CUT" and a cross on layer "SCRIBE",
// imported through form 270 with the checked-in table ("Cut": centerline 0.5 deep; "scribe": a
// drawing aid): the NC tool's program, read back by the outside reader, cuts the square only,
// at 0.5, and never the cross.
constexpr char LAYER_EDITOR_DXF_SCRIPT[] = R"(import sys
import ezdxf
doc = ezdxf.new("R2000")
doc.layers.add("CUT")
doc.layers.add("SCRIBE")
msp = doc.modelspace()
msp.add_lwpolyline([(1, 1), (3, 1), (3, 3), (1, 3)], close=True, dxfattribs={"layer": "CUT"})
msp.add_line((5, 0), (7, 2), dxfattribs={"layer": "SCRIBE"})
msp.add_line((5, 2), (7, 0), dxfattribs={"layer": "SCRIBE"})
doc.saveas(sys.argv[1])
)";

// Both import forms after the cursor walked Down from the buttons to the last row: the rows
// left behind show their values on the form's background, and the status line holds the last
// row's help and nothing of the longer helps before it.
TEST_F(DxfLayerEditorTest, TheImportFormsShowEveryRowPlainAfterTheCursorWalkedDown) {
  struct Case {
    const char* name;
    int mode;
    const char* last_help;
  };
  const Case cases[] = {
      {"import a drawing", IMPORT_MODE_FORM,
       "Yes: the items are ordered for a short travel between cuts."},
      {"import a DXF with layer names", IMPORT_MODE_LAYER_TABLE,
       "Enter opens the list of DXF layer names: the items of a layer"},
  };
  g_preferences.import_options = ImportOptions();
  // A program that has run a while: the caret block shows as soon as a field waits.
  headless_advance_clock(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormLook look;
    start_typist();
    for (int k = 0; k < 12; ++k) typist_key(VK_DOWN);
    typist_look_at_form(&look);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_import_form(c.mode), 0);
    ASSERT_GT(look.rows, 0);
    EXPECT_EQ(look.cursor_row, look.rows - 1);
    expect_rows_left_plain(look);
    expect_status_line(look, c.last_help);
  }
}

TEST_F(DxfLayerEditorTest, TheDxfFormCutsOnlyTheMachinedLayerAtItsDepth) {
  std::string why;
  if (!gcode_reader::reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const fs::path script = folder_ / "layered.py";
  // A short path: the form's entry holds a typed path of a line's length.
  const fs::path dxf = fs::temp_directory_path() / ("l270_" + std::to_string(::getpid()) + ".dxf");
  std::ofstream(script) << LAYER_EDITOR_DXF_SCRIPT;
  const std::string write = "/usr/bin/python3 '" + script.string() + "' '" + dxf.string() +
                            "' > '" + (folder_ / "python.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(write.c_str()), 0) << read_file_bytes((folder_ / "python.log").string());
  // The checked-in table, the cut given a 0.03 wide tool with a feed and a speed (the form
  // leaves it 0, and the NC run asks for a tool then).
  std::vector<DxfLayerEntry> entries;
  ASSERT_EQ(read_dxf_layer_table(GOLDEN_LAYER_TABLE, &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  CamParams cut;
  read_cam_params(entries[0].block.data() + 8, &cut);
  cut.finishing.tool_number = test_tool_number(1);
  cut.finishing.size = cut.finishing.cut_width = 0.03f;
  cut.finishing.feed = 20.0f;
  cut.finishing.rpm = 12000;
  cut.rapid_height = 0.1f;
  write_cam_params(cut, entries[0].block.data() + 8);
  ASSERT_EQ(write_dxf_layer_table(table_path(), entries), 0);
  reset_layers();  // the job's layers, which take the file's layer names
  g_preferences.import_options = ImportOptions();
  g_job_settings.units = JOB_UNITS_INCH;
  const std::string before = read_file_bytes(table_path());

  // The file row: the typed path, then Up to the bar and O for OK.
  std::string seen;
  typist_key(VK_DOWN);
  typist_text(dxf.string());
  typist_key(VK_RETURN);
  typist_look(&seen);
  typist_key(VK_UP);
  typist_text("o");
  EXPECT_EQ(run_import_form(IMPORT_MODE_LAYER_TABLE), 1) << seen;
  fs::remove(dxf);
  EXPECT_EQ(import_form_path(), dxf.string()) << seen;
  // Every label stands whole, its value past it.
  for (const char* label : {"DXF file:", "Join touching items?", "Join tolerance:",
                            "Optimise the cutting order?", "Layer names:"})
    EXPECT_NE(seen.find(label), std::string::npos) << label << "\n" << seen;
  EXPECT_EQ(read_file_bytes(table_path()), before) << "importing leaves the table alone";

  int machined = 0, aids = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) == 0 || item->extra.empty()) continue;
    (block_cam_op(item_block(item)) == CAM_OP_DRAWING_AID ? aids : machined) += 1;
    set_item_flags(item, ITEM_FLAG_SELECTED);
  }
  EXPECT_EQ(machined, 1) << "the square";
  EXPECT_GE(aids, 1) << "the cross";
  const fs::path job = folder_ / "layered.job";
  ASSERT_EQ(write_job_to_path(job.string()), 0);
  free_current_list();

  const fs::path out = folder_ / "layered.nc";
  const std::string make = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                           out.string() + "' > '" + (folder_ / "tool.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << read_file_bytes((folder_ / "tool.log").string());
  std::vector<gcode_reader::ReadMove> moves;
  std::string error;
  ASSERT_TRUE(gcode_reader::read_moves(out, "0,0,1", &moves, &error)) << error;
  int cuts = 0;
  for (const gcode_reader::ReadMove& m : moves) {
    if (!gcode_reader::is_cut(m)) continue;
    ++cuts;
    EXPECT_NEAR(m.z1, -0.5, 1e-4) << "a cut at the layer's depth";
    for (const auto& [x, y] : gcode_reader::samples(m, 4)) {
      // On the square's sides, nowhere near the cross.
      const bool on_side = (std::fabs(x - 1) < 1e-3 || std::fabs(x - 3) < 1e-3) ||
                           (std::fabs(y - 1) < 1e-3 || std::fabs(y - 3) < 1e-3);
      EXPECT_TRUE(on_side && x > 1 - 1e-3 && x < 3 + 1e-3 && y > 1 - 1e-3 && y < 3 + 1e-3)
          << "a cut at " << x << ", " << y;
    }
  }
  EXPECT_GE(cuts, 4) << read_file_bytes(out.string());
}

// The import form takes a file's type from its name, whatever type the last import left in the
// form; a type the user picks holds for the file chosen with it, before or after.
TEST_F(DxfLayerEditorTest, TheImportFormTakesTheFilesTypeFromItsNameUnlessPickedForIt) {
  // Short paths: the form's entry holds a typed path of a line's length.
  const std::string stem = (fs::temp_directory_path() / ("t266_" + std::to_string(::getpid()))).string();
  const std::string drawing = stem + ".dxf", program = stem + "_g.dxf";
  std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n0\nENDSEC\n0\nEOF\n";
  std::ofstream(program) << "G21 G90\nG1 X10 F100\nG1 Y10\nM2\n";
  struct Case {
    const char* label;
    uint8_t type_before;           // the form's type when it opens, as the last import left it
    std::string path;
    const char* pick;              // the type's hot letter picked on the type row, "" for none
    bool pick_after_file;
    uint8_t type_after;
    size_t items;
  } cases[] = {
      {"a DXF file after an NC import", IMPORT_TYPE_NC, drawing, "", false, IMPORT_TYPE_DXF, 1},
      {"NC picked, then the file", IMPORT_TYPE_DXF, program, "F", false, IMPORT_TYPE_NC, 2},
      {"the file, then NC picked", IMPORT_TYPE_DXF, program, "F", true, IMPORT_TYPE_NC, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    free_current_list();
    g_preferences.import_options = ImportOptions();
    g_preferences.import_options.file_type = c.type_before;
    std::string seen;
    start_typist();
    typist_key(VK_DOWN);
    if (c.pick[0] != '\0' && !c.pick_after_file) typist_text(c.pick);
    typist_key(VK_DOWN);
    typist_text(c.path);
    typist_key(VK_RETURN);  // the cursor stays on the file row
    typist_key(VK_UP);
    if (c.pick[0] != '\0' && c.pick_after_file) typist_text(c.pick);
    typist_look(&seen);
    typist_key(VK_UP);
    typist_text("o");
    EXPECT_EQ(run_import_form(IMPORT_MODE_FORM), 1) << seen;
    EXPECT_EQ(import_form_path(), c.path) << seen;
    EXPECT_EQ(g_preferences.import_options.file_type, c.type_after) << seen;
    size_t items = 0;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) ++items;
    EXPECT_EQ(items, c.items) << seen;
  }
  fs::remove(drawing);
  fs::remove(program);
}

}  // namespace
