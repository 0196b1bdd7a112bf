// Raised letters in a stroke font, the ways a job reaches an NC run besides the tool: opened in
// the whole program (headless) and made from the NC program tab, and drawn in by an import (a
// pocket from a DXF file, through the File menu's import and through brenvik-import's job). The
// pocket and the text stand at seeded random places far from the origin. Each way the run is
// refused, naming the text by its number and place, and no program is made.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>

#include "geometry/layers.h"
#include "import/import_drawing.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "records/job_settings.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/job_builder.h"
#include "text/stroke_fonts.h"
#include "text/text_items.h"
#include "text/text_layout.h"

namespace fs = std::filesystem;

namespace {

// The issue's job in millimetres: a 140 x 40 pocket, 1 deep with a 3 mm end mill; "HELLO" in
// stroke font 0, 20 high and 120 long about the pocket's middle.
constexpr float POCKET_W = 140, POCKET_H = 40;
constexpr float TEXT_H = 20, TEXT_L = 120;
constexpr char STROKE_REASON[] = "a stroke font has no outline to leave standing";

// Opens letters.job and makes its program from the NC program tab (x 650 of the 1024 x 768
// screen).
constexpr char RUN_FROM_THE_WINDOW[] = R"(move 5 400
key Ctrl+O
wait 100
type letters.job
key Enter
wait 300
click 650 30
wait 300
dump refused
key Enter
wait 300
close
)";

// The screen's rows joined, each row's blanks at its ends cut, so that a message broken over
// rows reads as one text.
std::string joined_rows(const std::string& dump) {
  std::string out;
  size_t at = 0;
  while (at < dump.size()) {
    size_t end = dump.find('\n', at);
    if (end == std::string::npos) end = dump.size();
    std::string row = dump.substr(at, end - at);
    // The box's frame and the page's borders are not words.
    for (char& c : row)
      if (static_cast<unsigned char>(c) >= 0x80 || c == '|') c = ' ';
    const size_t first = row.find_first_not_of(' ');
    if (first != std::string::npos) out += row.substr(first, row.find_last_not_of(' ') - first + 1) + " ";
    at = end + 1;
  }
  return std::regex_replace(out, std::regex(" +"), " ");
}

class RaisedLettersRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  RaisedLettersRun() : PageScriptFixture("brenvik-raised-letters") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    reset_font_registry();
    ASSERT_EQ(register_folder_fonts((folder_ / "program").string()) > 0, true);
    std::mt19937 random(93);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    at_ = {coordinate(random), coordinate(random)};
  }
  void TearDown() override {
    reset_font_registry();
    tear_down_make_nc();
    PageScriptFixture::TearDown();
  }

  static CamParams cut(uint8_t operation) {
    return one_tool_cut(operation, 1, 5.0f, flat_cut(1, 3.0f, 1.0f, 0.0f, 600.0f));
  }

  void set_up_job() {
    set_factory_job_settings(&g_job_settings, true);
    g_job_settings.post_processor_number = 1;
  }

  void add_pocket() {
    const float x0 = at_.x, y0 = at_.y, x1 = at_.x + POCKET_W, y1 = at_.y + POCKET_H;
    make_item(ITEM_POLYLINE, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}},
              cut(CAM_OP_SPIRAL_POCKET));
  }

  // "HELLO" about the pocket's middle, as the Engraving list makes it; its number.
  int32_t add_text() {
    set_line_text("HELLO", new_text_item());
    DrawingItem* item = g_lists.current.last;
    item->state = ITEM_FLAG_SELECTED;
    set_item_id(item, ++last_id_);
    write_cam_params(cut(CAM_OP_ISLAND), block_cam_params(item_block(item)));
    TextLayout l;
    l.height = l.entered_height = TEXT_H;
    l.length = l.entered_length = TEXT_L;
    l.h_justify = JUSTIFY_CENTRE;
    l.v_justify = JUSTIFY_MIDDLE;
    l.anchor = middle();
    write_text_layout(l, block_text_layout(item_block(item)));
    layout_text_item(item);
    return last_id_;
  }

  PointF middle() const { return {at_.x + POCKET_W / 2, at_.y + POCKET_H / 2}; }

  // Whether the text names the island and its place near the pocket's middle.
  void expect_named(const std::string& text, int32_t id) const {
    EXPECT_NE(text.find(STROKE_REASON), std::string::npos) << text;
    std::smatch place;
    const std::regex named("item " + std::to_string(id) +
                           " \"HELLO\" at X (-?[0-9.]+) Y (-?[0-9.]+)");
    ASSERT_TRUE(std::regex_search(text, place, named)) << text;
    EXPECT_NEAR(std::stod(place[1]), middle().x, 2.0) << text;
    EXPECT_NEAR(std::stod(place[2]), middle().y, 2.0) << text;
  }

  PointF at_{0, 0};
};

// The job file opened in the window: the NC program tab's run is refused with the text named.
TEST_F(RaisedLettersRun, TheWindowRefusesTheRunNamingTheText) {
  set_up_job();
  add_pocket();
  const int32_t text = add_text();
  g_job_settings.item_id_counter = last_id_;
  reset_layers();
  ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "letters.job").string()), 0);
  ASSERT_EQ(run(RUN_FROM_THE_WINDOW), 0) << read(folder_ / "stderr.txt");
  const std::string refused = joined_rows(read(folder_ / "refused.txt"));
  expect_named(refused, text);
}

// A pocket imported from a DXF file far from the origin, the text added beside it: the run in
// the program that imported it, and brenvik-nc on the job brenvik-import wrote, are refused.
TEST_F(RaisedLettersRun, AnImportedPocketRefusesTheRunNamingTheText) {
  const fs::path dxf = folder_ / "jobs" / "pocket.dxf";
  char drawing[512];
  std::snprintf(drawing, sizeof drawing,
                "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n"
                "10\n%.4f\n20\n%.4f\n10\n%.4f\n20\n%.4f\n10\n%.4f\n20\n%.4f\n10\n%.4f\n20\n%.4f\n"
                "0\nENDSEC\n0\nEOF\n",
                at_.x, at_.y, at_.x + POCKET_W, at_.y, at_.x + POCKET_W, at_.y + POCKET_H, at_.x,
                at_.y + POCKET_H);
  write_file_bytes(dxf.string(), drawing);

  // In the program: imported, given its pocket's machining, the text added, the run refused.
  set_up_job();
  ImportOptions options;
  options.file_type = IMPORT_TYPE_DXF;
  ASSERT_EQ(import_drawing(IMPORT_MODE_FORM, &options, dxf.string()), 1);
  ASSERT_NE(g_lists.current.first, nullptr);
  put_block_cam(item_block(g_lists.current.first), cut(CAM_OP_SPIRAL_POCKET));
  g_lists.current.first->state = ITEM_FLAG_SELECTED;
  last_id_ = item_id(g_lists.current.first);
  int32_t text = add_text();
  use_definition();
  EXPECT_EQ(make_nc_program(), 0);
  expect_named(g_make_nc.failure, text);
  EXPECT_EQ(g_make_nc.problem_item_id, text);
  EXPECT_EQ(g_lists.slots[LIST_SLOT_NC_PROGRAM].first, nullptr);

  // Through the tools: brenvik-import's job read back as it stands, the text added, saved, and
  // made by brenvik-nc.
  const fs::path job = folder_ / "jobs" / "imported.job";
  const std::string import = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' --cut-type 1 '" +
                             dxf.string() + "' '" + job.string() + "' > '" +
                             (folder_ / "import.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(import.c_str()), 0) << read(folder_ / "import.log");
  free_current_list();
  ASSERT_EQ(read_job_file(job.string(), nullptr), 0);
  ASSERT_NE(g_lists.current.first, nullptr);
  put_block_cam(item_block(g_lists.current.first), cut(CAM_OP_SPIRAL_POCKET));
  last_id_ = 1;
  set_item_id(g_lists.current.first, 1);
  text = add_text();
  g_job_settings.post_processor_number = 1;
  g_job_settings.item_id_counter = last_id_;
  reset_layers();
  ASSERT_EQ(write_job_to_path(job.string()), 0);
  const fs::path program = folder_ / "jobs" / "imported.nc";
  const int status = run_nc_tool(job, program);
  EXPECT_EQ(WEXITSTATUS(status), 1) << read(folder_ / "tool.log");
  expect_named(read(folder_ / "tool.log"), text);
  EXPECT_FALSE(fs::exists(program));
}

}  // namespace
