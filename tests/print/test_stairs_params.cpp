// The staircase parameter block as a file: the built-in defaults byte for byte against images
// laid out here from the tables, the defaults files' names and their fallback, staircase files
// saved and opened (through the file browser too), every wrong length and bad content refused
// with the block unchanged, and a save that fails part way keeping the old file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/record_bytes.h"
#include "tests/print/stairs_fixture.h"
#include "tests/print/stairs_fuzz_entry.h"
#include "tests/support/test_bytes.h"
#include "tests/support/idle_typist.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_folder.h"
#include "tests/ui/window_fixture.h"
#include "ui/message_box.h"
#include "ui/standard_dialogs.h"

namespace {

namespace fs = std::filesystem;

// A machining block's fields at their offsets inside the image.
struct CamLayout {
  // The brace lists in defaults_image fill these members by position, so a member added or moved
  // here shifts the later figures unless those three lists change with it.
  uint8_t op, direction;
  int16_t group;
  float rapid;
  uint8_t byte24;
  // size is laid down twice by lay_cam, at offsets 0 and 40 of the tool part: the tool's size and
  // its cutting width start out equal.
  float size, feed;
  int16_t tool;
  uint8_t stepover;
  int32_t second_rpm;
  float second_feed, depth;
};

// Adds one block to an image that is already zero-filled. Bytes without a set call here are
// expected to stay zero, so a new field in the block needs a line here before the byte comparison
// can pass.
void lay_cam(std::vector<uint8_t>* b, size_t at, const CamLayout& c) {
  set_u8(b, at + 0, c.op);
  set_u8(b, at + 1, c.direction);
  set_le16(b, at + 6, static_cast<uint16_t>(c.group));
  set_f32(b, at + 12, c.rapid);
  set_u8(b, at + 24, c.byte24);
  // The tool's own fields start 84 bytes into the block. For the block at 124 that is 208, which
  // puts its tool number at 208 + 22 = 230.
  const size_t tool = at + 84;
  set_f32(b, tool + 0, c.size);
  set_f32(b, tool + 8, c.feed);
  // 6000, 50 and 100 are the same in all three blocks, which is why they stand here and are not
  // members of CamLayout.
  set_le32(b, tool + 16, 6000);
  set_le16(b, tool + 20, 50);
  set_le16(b, tool + 22, static_cast<uint16_t>(c.tool));
  set_u8(b, tool + 26, c.stepover);
  set_u8(b, tool + 27, 100);
  set_le32(b, tool + 28, static_cast<uint32_t>(c.second_rpm));
  set_f32(b, tool + 32, c.second_feed);
  set_f32(b, tool + 40, c.size);
  set_f32(b, tool + 44, c.depth);
}

// The defaults image of a kind word, laid out from the tables of the block.
std::vector<uint8_t> defaults_image(int32_t kind_word) {
  const bool mm = (kind_word & STAIRS_METRIC) != 0;
  // Picks one of two table figures and converts nothing. The inch figures can be round ones of
  // their own: 160 mm stands beside 6.3, where division by 25.4 would give 6.2992 and other bytes.
  auto u = [mm](float metric, float inch) { return mm ? metric : inch; };
  // Offsets not set below are expected to be zero. A default added to the program without its line
  // here shows up as a byte difference.
  std::vector<uint8_t> b(STAIRS_IMAGE_SIZE, 0);
  set_le32(&b, 0, static_cast<uint32_t>(kind_word));
  // The angle is worked out in double and rounded to float once. The images are compared byte by
  // byte, so even a difference in the last bit would count.
  set_f32(&b, 8, static_cast<float>(STAIRS_TEST_PI / 4));
  set_f32(&b, 12, u(160, 6.3f));
  set_f32(&b, 24, u(40, 1.5f));
  set_f32(&b, 28, u(25, 1));
  set_f32(&b, 32, u(-25, -1.0625f));
  set_f32(&b, 40, u(6, 0.25f));
  set_f32(&b, 44, u(37.5f, 1.5f));
  set_f32(&b, 48, u(75, 3));
  set_f32(&b, 52, u(37.5f, 1.5f));
  set_f32(&b, 56, u(8.75f, 0.35f));
  set_f32(&b, 60, static_cast<float>(8 * STAIRS_TEST_PI / 180));
  set_u8(&b, 65, 1);
  set_u8(&b, 66, 1);
  set_f32(&b, 68, u(37.5f, 1.5f));
  set_f32(&b, 88, u(2700, 108));
  set_f32(&b, 104, u(900, 36));
  set_f32(&b, 108, u(25, 1));
  set_f32(&b, 112, u(25, 1));
  const float rapid = u(5, 0.25f);
  // The last figure is the depth, 10 mm here. It belongs to the staircase, not to the tool, and
  // stays when a listed tool replaces the size, feed and speed.
  lay_cam(&b, 124, {4, 1, 10, rapid, 1, u(12, 0.5f), 80, 1, 50, 0, 0, u(10, 0.375f)});
  // Names the same tool, 1, as the housing block but with feed 60 instead of 80. Once the tool
  // comes from a list, the two feeds must agree.
  lay_cam(&b, 324, {3, 1, 20, rapid, 1, u(12, 0.5f), 60, 1, 0, 6000, 60, u(37.5f, 1.5f)});
  // Tool 2, for the step line. The metric size is the inch one converted exactly: 1.062 * 25.4 =
  // 26.9748.
  lay_cam(&b, 524, {0, 0, 0, rapid, 0, u(26.9748f, 1.062f), 60, 2, 0, 0, 0, u(30, 1.2f)});
  set_f32(&b, 716, u(1000, 38));
  set_f32(&b, 720, u(50, 2));
  set_f32(&b, 724, u(75, 3));
  set_f32(&b, 728, u(200, 8));
  set_u8(&b, 751, 1);
  set_f32(&b, 760, u(75, 3));
  return b;
}

// A char may be signed. The conversion to uint8_t is modulo 256, so a byte 0xA5 read as a negative
// char still compares equal to 0xA5.
std::vector<uint8_t> bytes_of(const std::string& path) {
  const std::string s = read_file_bytes(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The string is built from a pair of iterators, so zero bytes, which fill much of an image, do not
// end it early.
void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  write_file_bytes(path, std::string(b.begin(), b.end()));
}

// Runs the file tests in a folder of their own. The program folder is pointed at it, so the
// defaults files, whose paths start there, are written and looked for in the test folder.
class StairsFiles : public StairsTest {
 protected:
  void SetUp() override {
    StairsTest::SetUp();
    folder_ = make_test_folder("brenvik_stairs").string();
    set_program_folder_for_tests(folder_);
  }
  void TearDown() override {
    // The redirection ends before the folder is deleted, so the program folder does not name a
    // directory that is gone.
    set_program_folder_for_tests("");
    reset_files();
    fs::remove_all(folder_);
    StairsTest::TearDown();
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // Held without a trailing slash, since path() adds one. StairsBrowser keeps its folder_ with the
  // slash.
  std::string folder_;
};

// With no tool list the tools the table names are refused: the blocks keep the table's figures
// without a tool number.
TEST_F(StairsFiles, BuiltInDefaultsAreWrittenAsTheTablesLayThemOut) {
  for (const int32_t kind_word : {STAIRS_KIND_HOUSED | STAIRS_METRIC, STAIRS_KIND_HOUSED,
                                  STAIRS_KIND_TREADS | STAIRS_METRIC, STAIRS_KIND_SPECIAL}) {
    SCOPED_TRACE(kind_word);
    // The treads pass finds the housed file that the first pass saved in the same unit and takes
    // its table settings. That file still holds the built-in figures, so the expected image is the
    // same as without it.
    stairs_defaults(kind_word);
    ASSERT_EQ(stairs_save_defaults(), 0);
    std::vector<uint8_t> expected = defaults_image(kind_word);
    // The tool numbers sit at 230, 430 and 630. They alone are cleared; the sizes and feeds of the
    // table stay in the expected image.
    for (const size_t block : {124, 324, 524}) set_le16(&expected, block + 84 + 22, 0);
    EXPECT_EQ(bytes_of(stairs_defaults_path(kind_word)), expected);
  }
}

// A new design's tools come from the tool list: the housings and the outline both cut with tool
// 1's size, feed and speed (one number, one tool), the step line with tool 2's; the staircase's
// depths stay (the housing, the board). A tool listed in the other unit is converted.
TEST_F(StairsTest, ANewDesignTakesTheToolsItNamesFromTheList) {
  struct Case {
    const char* what;
    int32_t kind_word;
    uint8_t list_units;
    // These two are in the list's unit, the four below in the design's. In the second case 0.5
    // inch is listed and 0.5 * 25.4 = 12.7 is expected.
    float first_size, second_size;  // as listed
    float first_in_design, second_in_design, housing_depth, board;
  };
  const Case cases[] = {
      {"millimetres", STAIRS_KIND_HOUSED | STAIRS_METRIC, TOOL_UNITS_MM, 10, 20, 10, 20, 10, 37.5f},
      {"an inch list in a millimetre design", STAIRS_KIND_SPECIAL | STAIRS_METRIC,
       TOOL_UNITS_INCH, 0.5f, 1, 12.7f, 25.4f, 10, 37.5f},
      {"inches", STAIRS_KIND_TREADS, TOOL_UNITS_INCH, 0.375f, 1, 0.375f, 1, 0.375f, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRecord first = flat_tool(1, c.first_size, 900, c.list_units);
    // The two tools have different speeds, 18000 and 12000, so a block filled from the wrong tool
    // is noticed.
    first.rpm = 18000;
    first.plunge_percent = 30;
    ToolRecord second = flat_tool(2, c.second_size, 700, c.list_units);
    second.rpm = 12000;
    list_tools({first, second});
    StairsParams p;
    // An empty answer means that no tool number was refused.
    EXPECT_EQ(set_builtin_stairs_defaults(c.kind_word, &p), "");
    for (const CamToolBlock* t : {&p.housing_cam.finishing, &p.outline_cam.finishing}) {
      EXPECT_EQ(t->tool_number, 1);
      EXPECT_NEAR(t->size, c.first_in_design, 1e-4);
      EXPECT_NEAR(t->cut_width, c.first_in_design, 1e-4);
      EXPECT_EQ(t->rpm, 18000);
      EXPECT_EQ(t->plunge_percent, 30);
      // The table gives the housing and outline blocks feeds of 80 and 60, so equal feeds show
      // that both were taken from the listed tool. The outline's pass is the one that tests this.
      EXPECT_EQ(t->feed, p.housing_cam.finishing.feed);
    }
    EXPECT_EQ(p.third_cam.finishing.tool_number, 2);
    EXPECT_NEAR(p.third_cam.finishing.cut_width, c.second_in_design, 1e-4);
    EXPECT_EQ(p.third_cam.finishing.rpm, 12000);
    EXPECT_FLOAT_EQ(p.housing_cam.finishing.cut_depth, c.housing_depth);
    EXPECT_FLOAT_EQ(p.outline_cam.finishing.cut_depth, c.board);
    EXPECT_FLOAT_EQ(p.board_thickness, c.board);
  }
  // The list is shared state that outlives the test. The built-in defaults test counts on there
  // being no list, so it is freed here.
  free_tool_list();
}

// A number the list lacks is refused: its blocks are left without a tool, and the answer names
// each number once.
TEST_F(StairsTest, ANamedToolTheListLacksIsRefusedOnceByNumber) {
  struct Case {
    std::vector<int16_t> listed;
    std::vector<int> refused;
  };
  // The four cases are all the subsets of {1, 2}. Tool 1 serves two blocks, so a message made per
  // block would name it twice.
  const Case cases[] = {{{2}, {1}}, {{1}, {2}}, {{}, {1, 2}}, {{1, 2}, {}}};
  for (const Case& c : cases) {
    std::vector<ToolRecord> tools;
    for (const int16_t n : c.listed) tools.push_back(flat_tool(n, 8, 500, TOOL_UNITS_MM));
    list_tools(tools);
    StairsParams p;
    const std::string words = set_builtin_stairs_defaults(STAIRS_KIND_SPECIAL | STAIRS_METRIC, &p);
    for (const int n : {1, 2}) {
      const std::string said = tool_not_listed_text(n);
      const bool refused = std::count(c.refused.begin(), c.refused.end(), n) > 0;
      const size_t at = words.find(said);
      EXPECT_EQ(at != std::string::npos, refused) << words;
      if (refused) {
        // The search goes on one character after the first hit, so a second mention is found
        // wherever it stands in the answer.
        EXPECT_EQ(words.find(said, at + 1), std::string::npos) << "once: " << words;
      }
    }
    EXPECT_EQ(words.empty(), c.refused.empty()) << words;
    const bool first_listed = std::count(c.listed.begin(), c.listed.end(), 1) > 0;
    const bool second_listed = std::count(c.listed.begin(), c.listed.end(), 2) > 0;
    EXPECT_EQ(p.housing_cam.finishing.tool_number, first_listed ? 1 : 0);
    EXPECT_EQ(p.outline_cam.finishing.tool_number, first_listed ? 1 : 0);
    EXPECT_EQ(p.third_cam.finishing.tool_number, second_listed ? 2 : 0);
  }
  free_tool_list();
}

TEST_F(StairsFiles, DefaultsFilesAreNamedByUnitAndKind) {
  struct Case {
    int32_t kind_word;
    const char* name;
  };
  // The small letter is the unit, s for inches and m for millimetres. The capital is the kind: B
  // housed, C treads, E special.
  const Case cases[] = {{STAIRS_KIND_HOUSED, "KR_STAIRS_DEFAULTsB.KR5"},
                        {STAIRS_KIND_TREADS | STAIRS_METRIC, "KR_STAIRS_DEFAULTmC.KR5"},
                        {STAIRS_KIND_SPECIAL, "KR_STAIRS_DEFAULTsE.KR5"},
                        {STAIRS_KIND_SPECIAL | STAIRS_METRIC, "KR_STAIRS_DEFAULTmE.KR5"}};
  for (const Case& c : cases) EXPECT_EQ(stairs_defaults_path(c.kind_word), path(c.name));
}

TEST_F(StairsFiles, ALastDesignComesBackAsDefaultsWithItsDesignFieldsReset) {
  stairs_defaults(STAIRS_KIND_HOUSED | STAIRS_METRIC);
  // A reference into the global block, not a copy: after the reset and the second stairs_defaults
  // call it reads what was loaded.
  StairsParams& p = g_stairs.params;
  p.total_rise = 2800;
  p.rise = 175;
  p.sawtooth_offset = 3;
  p.last_marks[6] = 1;
  p.earlier_marks[0] = 1;
  p.housing_cam.operation = 2;
  p.table_length = 3000;
  ASSERT_EQ(stairs_save_defaults(), 0);
  // Clears the block in memory, so the 175 and 3000 expected below can have come only from the
  // file.
  reset_stairs_state();
  stairs_defaults(STAIRS_KIND_HOUSED | STAIRS_METRIC);
  // The rise and the table length survive as defaults. The total rise, the saw-tooth offset and
  // the marks belong to one design and come back as zero.
  EXPECT_EQ(p.rise, 175.0f);
  EXPECT_EQ(p.table_length, 3000.0f);
  EXPECT_EQ(p.total_rise, 0.0f);
  EXPECT_EQ(p.sawtooth_offset, 0.0f);
  EXPECT_EQ(p.last_marks[6], 0);
  EXPECT_EQ(p.earlier_marks[0], 0);
  // The file was saved with operation 2. Loading it as defaults gives the block the housing's own
  // operation and group again, whatever the file holds.
  EXPECT_EQ(p.housing_cam.operation, CAM_OP_SPIRAL_POCKET);
  EXPECT_EQ(p.housing_cam.machining_group, 10);
  EXPECT_EQ(p.outline_cam.operation, CAM_OP_CONTOUR_OUTSIDE);
}

TEST_F(StairsFiles, ANewKindTakesTheTableSettingsOfAnotherKindsFile) {
  stairs_defaults(STAIRS_KIND_HOUSED | STAIRS_METRIC);
  StairsParams& p = g_stairs.params;
  p.rail_distance = 1200;
  p.table_length = 3100;
  p.margin_across = 30;
  p.margin_along = 35;
  p.table_axis = 0;
  p.reverse_step_line = 1;
  // The rise belongs to the design and not to the table, so 170 must stay behind: the new kind
  // starts from the built-in 160.
  p.rise = 170;
  ASSERT_EQ(stairs_save_defaults(), 0);
  stairs_defaults(STAIRS_KIND_TREADS | STAIRS_METRIC);
  EXPECT_EQ(p.kind_word, STAIRS_KIND_TREADS | STAIRS_METRIC);
  EXPECT_EQ(p.rise, 160.0f);  // built in
  EXPECT_EQ(p.rail_distance, 1200.0f);
  EXPECT_EQ(p.table_length, 3100.0f);
  EXPECT_EQ(p.margin_across, 30.0f);
  EXPECT_EQ(p.margin_along, 35.0f);
  EXPECT_EQ(p.table_axis, 0);
  EXPECT_EQ(p.reverse_step_line, 1);
  // The other unit's file is not the same machine's settings.
  stairs_defaults(STAIRS_KIND_TREADS);
  // The millimetre housed file with 1200 is still in the folder. 36 is the built-in inch figure,
  // so that file was passed over.
  EXPECT_EQ(p.rail_distance, 36.0f);
}

TEST_F(StairsFiles, BadDefaultsFilesGiveTheBuiltInDefaults) {
  const int32_t kind = STAIRS_KIND_HOUSED | STAIRS_METRIC;
  std::vector<uint8_t> wrong_kind = defaults_image(STAIRS_KIND_TREADS | STAIRS_METRIC);
  // A complete and valid image, but of another kind than its file name says. Both kinds have a
  // built-in rise of 160, so 123 is what would give away a file taken by mistake.
  set_f32(&wrong_kind, 12, 123);
  std::vector<uint8_t> not_finite = defaults_image(kind);
  set_f32(&not_finite, 12, std::numeric_limits<float>::quiet_NaN());
  std::vector<uint8_t> short_file = defaults_image(kind);
  short_file.pop_back();
  for (const auto& bad : {wrong_kind, not_finite, short_file}) {
    write_bytes(stairs_defaults_path(kind), bad);
    stairs_defaults(kind);
    EXPECT_EQ(g_stairs.params.rise, 160.0f);
  }
}

TEST_F(StairsFiles, AStaircaseFileBringsBackItsKindChecksAndTotalRise) {
  StairsParams p = design(STAIRS_KIND_SPECIAL | STAIRS_METRIC, 2800, 15);
  p.kind4_type = 2;
  g_stairs.params = p;
  // The two checks are kept in g_stairs, outside the block. They reach the file because saving
  // copies them into the block's own flags, and loading brings them back.
  g_stairs.left_flags = STAIRS_BOX_CHECKED;
  g_stairs.right_flags = 0;
  const std::string file = path("mine.str");
  ASSERT_TRUE(stairs_write_file(file));
  reset_stairs_state();
  // Set again after the reset, so that the empty message list at the end means nothing was
  // reported.
  g_stairs.show_message = [](const char* text) { messages_.push_back(text); };
  EXPECT_EQ(stairs_load_file(file), STAIRS_KIND_SPECIAL | STAIRS_METRIC);
  // A staircase file keeps its total rise, whereas a defaults file comes back with it set to zero.
  EXPECT_EQ(g_stairs.params.total_rise, 2800.0f);
  EXPECT_EQ(g_stairs.params.kind4_type, 2);
  EXPECT_EQ(g_stairs.left_flags, STAIRS_BOX_CHECKED);
  EXPECT_EQ(g_stairs.right_flags, 0u);
  EXPECT_EQ(g_stairs.folder, folder_ + "/");
  EXPECT_EQ(g_stairs.name, "mine.str");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(StairsFiles, TheWorkAreaIsZeroInEveryFileWritten) {
  g_stairs.params = design(STAIRS_KIND_HOUSED, 100, 15);
  // Filled with a non-zero pattern, so zeros in the file must come from the writing and not from a
  // work area that happened to be empty.
  for (uint8_t& byte : g_stairs.params.work_area) byte = 0xA5;
  ASSERT_TRUE(stairs_write_file(path("a.str")));
  for (uint8_t& byte : g_stairs.params.work_area) byte = 0x5A;
  ASSERT_EQ(stairs_save_defaults(), 0);
  for (const std::string& file : {path("a.str"), stairs_defaults_path(STAIRS_KIND_HOUSED)}) {
    const std::vector<uint8_t> b = bytes_of(file);
    // Checked with an assertion because the slice below would run past the end of a shorter file.
    ASSERT_EQ(b.size(), STAIRS_IMAGE_SIZE);
    // The work area is the 800 bytes from 776 up to 1576. The 64 bytes after it, to the image's
    // end at 1640, are not part of it.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 776, b.begin() + 1576),
              std::vector<uint8_t>(STAIRS_WORK_AREA_SIZE, 0));
  }
}

TEST_F(StairsFiles, EveryLengthButABlockAndEveryBadContentIsRefusedAndTheBlockKept) {
  g_stairs.params = design(STAIRS_KIND_HOUSED, 100, 15);
  ASSERT_TRUE(stairs_write_file(path("good.str")));
  const std::vector<uint8_t> good = bytes_of(path("good.str"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {{"empty", {}},
                             {"1639 bytes", {good.begin(), good.end() - 1}},
                             {"1641 bytes", good}};
  // The last case began as a copy of the good file, and the added zero byte makes it 1640 + 1
  // long.
  cases.back().bytes.push_back(0);
  // Starts again from the good bytes for every case and changes one field, so a refusal can be put
  // down to that field.
  auto edited = [&](const char* what, auto edit) {
    std::vector<uint8_t> b = good;
    edit(&b);
    cases.push_back({what, b});
  };
  edited("kind 3", [](auto* b) { set_le32(b, 0, 3); });
  edited("kind 0", [](auto* b) { set_le32(b, 0, 0x100); });
  edited("kind with a stray bit", [](auto* b) { set_le32(b, 0, 0x201); });
  // As a signed 32-bit number 0xFFFFFFFF is -1, so the count needs a lower limit as well as the
  // upper one of 799.
  edited("treads -1", [](auto* b) { set_le32(b, 20, 0xFFFFFFFFu); });
  edited("treads 800", [](auto* b) { set_le32(b, 20, 800); });
  edited("type 6", [](auto* b) { set_le32(b, 764, 6); });
  edited("type -1", [](auto* b) { set_le32(b, 764, 0xFFFFFFFFu); });
  edited("rise NaN", [](auto* b) { set_f32(b, 12, std::numeric_limits<float>::quiet_NaN()); });
  edited("width infinite", [](auto* b) { set_f32(b, 72, std::numeric_limits<float>::infinity()); });
  // A finite number, so a test for NaN and infinity would let it through. Sizes have a limit too:
  // -1e6 is still taken further down.
  edited("nosing -1.3e38", [](auto* b) { set_f32(b, 28, -1.3e38f); });
  // 324 + 84 + 40 = 448 is the cutting width in the outline's tool part: the limits reach into the
  // machining blocks as well.
  edited("outline tool width 2e6",
         [](auto* b) { set_f32(b, 324 + 84 + 40, 2e6f); });
  edited("outline tool width NaN",
         [](auto* b) { set_f32(b, 324 + 84 + 40, std::numeric_limits<float>::quiet_NaN()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("bad.str"), c.bytes);
    // The block is given another kind and 3 treads before each load, where the good file has kind
    // 1 and 15. Any part of a refused file that got in would show in the checks below.
    g_stairs.params = design(STAIRS_KIND_TREADS, 50, 3);
    // Emptied for each case, so that exactly one message is expected from each refusal.
    messages_.clear();
    EXPECT_EQ(stairs_load_file(path("bad.str")), -1);
    EXPECT_EQ(g_stairs.params.kind_word, STAIRS_KIND_TREADS);
    EXPECT_EQ(g_stairs.params.tread_count, 3);
    EXPECT_EQ(messages_, std::vector<std::string>{STAIRS_READ_ERROR_TEXT});
  }
  // The limits themselves are taken.
  edited("treads 799", [](auto* b) { set_le32(b, 20, 799); });
  // Added after the loop, which therefore does not see it. Being the last case it is the one
  // written below, with both limits in one file.
  edited("treads 799, nosing -1e6", [](auto* b) {
    set_le32(b, 20, 799);
    set_f32(b, 28, -1e6f);
  });
  write_bytes(path("edge.str"), cases.back().bytes);
  EXPECT_EQ(stairs_load_file(path("edge.str")), STAIRS_KIND_HOUSED);
}

TEST_F(StairsFiles, AFileThatCannotBeOpenedIsSaid) {
  g_stairs.params = design(STAIRS_KIND_TREADS, 50, 3);
  EXPECT_EQ(stairs_load_file(path("missing.str")), -1);
  EXPECT_EQ(messages_, std::vector<std::string>{STAIRS_READ_ERROR_TEXT});
  EXPECT_EQ(g_stairs.params.tread_count, 3);
}

TEST_F(StairsFiles, ASaveFailingAtItsWriteKeepsTheOldFile) {
  g_stairs.params = design(STAIRS_KIND_HOUSED, 100, 15);
  ASSERT_TRUE(stairs_write_file(path("kept.str")));
  const std::vector<uint8_t> old = bytes_of(path("kept.str"));
  // Makes the new image differ from the one on disk; without this, equal bytes would prove nothing
  // about which of the two was kept.
  g_stairs.params.tread_count = 9;
  // Good for one failure: the save of the defaults a few lines down succeeds, and the failure has
  // to be asked for again before the next one.
  fail_nth_save_write(1);
  EXPECT_FALSE(stairs_write_file(path("kept.str")));
  EXPECT_EQ(bytes_of(path("kept.str")), old);
  // The defaults file fails as quietly and as safely.
  ASSERT_EQ(stairs_save_defaults(), 0);
  const std::vector<uint8_t> old_defaults = bytes_of(stairs_defaults_path(STAIRS_KIND_HOUSED));
  g_stairs.params.tread_count = 12;
  fail_nth_save_write(1);
  EXPECT_LT(stairs_save_defaults(), 0);
  EXPECT_EQ(bytes_of(stairs_defaults_path(STAIRS_KIND_HOUSED)), old_defaults);
  // Neither function reports its failure through the message hook. They answer false or a negative
  // number, and telling the user is left to the caller, as stairs_save does with its box.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(StairsFiles, TheFuzzCorpusIsReadOrRefusedCleanly) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(STAIRS_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = read_file_bytes(entry.path().string());
    // Corpus files go through the same check as the fuzz entry's inputs, so a file added to the
    // folder becomes a regression test without any code.
    check_stairs_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // A loop over an empty folder would pass without testing anything, so a least number of files is
  // required.
  EXPECT_GE(files, 10);
}

// ---- through the file browser ----

class StairsBrowser : public WindowTest {
 protected:
  // The base fixture comes first because the page needs its windows. The typist starts last, when
  // there is an active window.
  void SetUp() override {
    WindowTest::SetUp();
    reset_stairs_state();
    reset_file_dialogs();
    reset_message_box();
    folder_ = make_test_folder("brenvik_stairs_browser").string() + "/";
    // The program folder is given without the trailing slash that folder_ carries here for
    // building names.
    set_program_folder_for_tests(folder_.substr(0, folder_.size() - 1));
    install_main_window_proc();
    page_ = make_window({"page"}, 1, 1, 3, 20);
    activate_window(page_);
    start_typist();
  }
  void TearDown() override {
    // The typist is detached from the message pump first, so it cannot send keys while the windows
    // are being taken down.
    pump_set_idle_handler(nullptr);
    set_program_folder_for_tests("");
    reset_files();
    fs::remove_all(folder_);
    reset_stairs_state();
    WindowTest::TearDown();
  }
  // Queues keys for later. The tests call it before stairs_save or stairs_load, because those run
  // their dialog until it closes and the typist feeds the keys meanwhile.
  static void keys(std::initializer_list<int> vks) {
    for (int vk : vks) typist_key(vk);
  }
  std::string folder_;
  TextLine* page_ = nullptr;
};

TEST_F(StairsBrowser, SaveTakesTheStrExtensionAndOpenBringsTheDesignBack) {
  StairsParams p;
  set_builtin_stairs_defaults(STAIRS_KIND_TREADS | STAIRS_METRIC, &p);
  p.total_rise = 2800;
  g_stairs.params = p;
  g_stairs.left_flags = 0;
  keys({VK_TAB});  // to the name entry, which starts in the program folder
  // Typed with a foreign extension on purpose: the save replaces .txt by .str and does not append
  // to it.
  typist_text("hall.txt");
  keys({VK_RETURN});
  EXPECT_EQ(stairs_save(), 0);
  EXPECT_TRUE(file_exists(folder_ + "hall.str"));
  EXPECT_FALSE(file_exists(folder_ + "hall.txt"));
  EXPECT_EQ(g_stairs.params.left_flags, 0u);

  // The total rise and the flag are changed in memory, so the values expected after opening can
  // have come only from the file.
  g_stairs.params.total_rise = 1;
  g_stairs.left_flags = STAIRS_BOX_START;
  keys({VK_RETURN});  // the only staircase file in the list
  EXPECT_EQ(stairs_load(), STAIRS_KIND_TREADS | STAIRS_METRIC);
  EXPECT_EQ(g_stairs.params.total_rise, 2800.0f);
  EXPECT_EQ(g_stairs.left_flags, 0u);
  keys({VK_ESCAPE});
  // Cancelling the browser answers -2, apart from the -1 of a file that was chosen but refused.
  EXPECT_EQ(stairs_load(), -2);
}

TEST_F(StairsBrowser, AFileThatCannotBeWrittenIsSaidInABox) {
  set_builtin_stairs_defaults(STAIRS_KIND_HOUSED, &g_stairs.params);
  keys({VK_TAB});
  typist_text("taken");
  keys({VK_RETURN});
  keys({VK_RETURN});  // closes the box
  fail_nth_save_write(1);
  EXPECT_EQ(stairs_save(), 27);
  // rfind with position 0 can match only at the start, so this asks whether the box's text begins
  // with the error text.
  EXPECT_EQ(g_message_box.last_text.rfind(STAIRS_WRITE_ERROR_TEXT, 0), 0u) << g_message_box.last_text;
  EXPECT_NE(g_message_box.last_text.find(folder_ + "taken."), std::string::npos)
      << g_message_box.last_text;
  EXPECT_NE(g_message_box.last_text.find("No space left on device"), std::string::npos)
      << g_message_box.last_text;
  EXPECT_FALSE(file_exists(folder_ + "taken.str"));
}

}  // namespace
