// The oldest job layouts name a tool by its number only, beside feed and speed figures of their
// own: taken into the program, the number brings the listed tool's data, as a tool row does, so
// that an old job is never cut with the size, feed or speed of another tool. A number the list
// lacks keeps what the record holds (the NC run then leaves the item out and names it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cam/tools.h"
#include "platform/exit_status.h"
#include "job_fixture.h"
#include "tests/cam/gcode_reading.h"
#include "tests/support/job_builder.h"

namespace {

namespace fs = std::filesystem;

class OldJobTools : public JobTest {
 protected:
  void TearDown() override {
    free_tool_list();
    JobTest::TearDown();
  }
};

TEST_F(OldJobTools, AnOldJobsToolNumberBringsItsListedTool) {
  ToolRecord mill = flat_tool(6, 0.125f, 30.0f, TOOL_UNITS_INCH);  // an eighth-inch end mill
  mill.rpm = 16000;
  mill.plunge_percent = 30;
  mill.step_down = 0.04f;
  ToolRecord vee = new_tool_record();  // a 60 degree V-bit with a 0.005 tip
  vee.tool_number = 1;
  vee.tip_diameter = 0.005f;
  vee.feed = 15.0f;
  vee.rpm = 18000;
  vee.units = TOOL_UNITS_INCH;
  list_tools({vee, mill});
  struct Case {
    int16_t number;
    const ToolRecord* listed;  // null: the list lacks the number
  };
  const Case cases[] = {{6, &mill}, {1, &vee}, {9, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE("tool " + std::to_string(c.number));
    free_current_list();
    const std::vector<uint8_t> job = old_job_naming(c.number);
    ASSERT_EQ(read_job_bytes(job.data(), job.size(), "old.eng", nullptr), 0);
    ASSERT_NE(g_lists.current.first, nullptr);
    CamParams cam;
    ASSERT_TRUE(get_block_cam(item_block(g_lists.current.first), &cam));
    const CamToolBlock& t = cam.finishing;
    EXPECT_EQ(t.tool_number, c.number);
    if (c.listed == nullptr) {
      EXPECT_EQ(t.feed, 12.5f) << "the record's own figures stay";
      EXPECT_EQ(t.rpm, 40000);
      continue;
    }
    EXPECT_EQ(t.shape, c.listed->shape);
    EXPECT_EQ(t.size, c.listed->size);
    EXPECT_EQ(t.tip_diameter, c.listed->tip_diameter);
    EXPECT_EQ(t.feed, c.listed->feed);
    EXPECT_EQ(t.rpm, c.listed->rpm);
    EXPECT_EQ(t.plunge_percent, c.listed->plunge_percent);
    EXPECT_EQ(t.step_down, c.listed->step_down);
    if (c.listed->shape == TOOL_SHAPE_FLAT) {
      EXPECT_EQ(t.cut_width, c.listed->size);
    }
    // An engraved text keeps the width its record gives; the V-bit's depth follows it.
    if (c.listed->shape == TOOL_SHAPE_TAPERED) {
      EXPECT_EQ(t.cut_width, 0.02f);
      EXPECT_NEAR(t.cut_depth, (0.02 - 0.005) / 2 / std::tan(0.5235988), 1e-5);
    }
  }
}

// The NC tool reads the old job before it knows the job's units and so its tool list: the
// program all the same cuts with the listed tool of the inch list the job's units pick, tool 6
// the 1/8 end mill at 30 in/min and 16000 rpm, never the record's 12.5 and 40000.
TEST_F(OldJobTools, TheNcToolCutsAnOldJobWithItsListedTool) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  const std::vector<uint8_t> job = old_job_naming(6);
  const fs::path job_path = folder_ / "old.eng";
  {
    std::ofstream out(job_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  }
  const fs::path program = folder_ / "old.nc";
  const fs::path log = folder_ / "tool.log";
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job_path.string() +
                              "' '" + program.string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()) >> 8, 0) << read_file_bytes(log.string());
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(program, "0,0,1", &reading, &error)) << error;
  EXPECT_EQ(reading.tools, std::vector<int>{6});
  const std::string text = read_file_bytes(program.string());
  EXPECT_NE(text.find("S16000"), std::string::npos) << text;
  EXPECT_EQ(text.find("S40000"), std::string::npos) << text;
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.motion == "G0" || !moves_sideways(m)) continue;
    ++cuts;
    EXPECT_NEAR(m.feed, 30.0, 1e-6) << "line " << m.line;
  }
  EXPECT_GT(cuts, 0) << text;
}

// The entries of an old job's text list are numbered as the program numbers the items of a job
// it opens, in their order: a refusal names the entry by that number and its place, never as
// "item 0".
TEST_F(OldJobTools, TheNcToolNamesATextListEntryByItsNumber) {
  std::vector<uint8_t> params = old_params(0, 0);
  set_f32(&params, 4, 0.5f);   // height
  set_f32(&params, 23, 0.0f);  // angle
  set_le16(&params, 66, 1);    // font 1, which the program folder has
  set_f32(&params, 94, 0.0f);  // Z at surface
  Bytes b;
  b.text("SI032996\r").text("\r\n");
  for (const auto& [text, tool] : {std::pair{"IT", 6}, std::pair{"NO", 40}}) {
    set_le16(&params, 68, static_cast<uint16_t>(tool));
    old_text_record(&b, text, 1, ITEM_TEXT, 1, params);
  }
  b.text("\r\n");
  const fs::path job_path = folder_ / "old.eng";
  {
    std::ofstream out(job_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data.data()), static_cast<std::streamsize>(b.data.size()));
  }
  const fs::path program = folder_ / "old.nc";
  const fs::path log = folder_ / "tool.log";
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job_path.string() +
                              "' '" + program.string() + "' > '" + log.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()) >> 8, EXIT_STATUS_PARTIAL) << read_file_bytes(log.string());
  const std::string said = read_file_bytes(log.string());
  EXPECT_EQ(said.find("item 0"), std::string::npos) << said;
  EXPECT_NE(said.find("not machined: item 2 \"NO\" at X "), std::string::npos) << said;
  EXPECT_NE(said.find("its tool T40 is not in the tool list"), std::string::npos) << said;
}

}  // namespace

namespace {

// An "SI012699" millimetre job with one centerline polyline whose block names `tool` with the
// record's own figures: 40000 rpm and a feed of 12.5.
std::vector<uint8_t> older_layout_job_naming(int16_t tool, float tolerance) {
  std::vector<uint8_t> settings = factory_settings_bytes();
  set_u8(&settings, 48, JOB_UNITS_MILLIMETRE);
  set_f32(&settings, 72, tolerance);
  Bytes b;
  b.text("SI012699\r\r\n").append(settings).append(sample_layer_block()).le16(0);
  b.le16(0).u8(0);
  node_bytes(&b, 0, ITEM_POLYLINE, ITEM_FLAG_SELECTED, 0, 1);
  b.le16(2).u8(1);          // i16 link count, kind
  b.le16(2).u8(1).u8(1);    // the count's low half, kind, layer
  b.append(cam_bytes({CAM_OP_CENTERLINE, 0, 1, 1, 1.0f, 0, tool, 40000, 12.5f, 1.0f, 0.5f, 1.0f}));
  for (int i = 0; i < 2; ++i) job_link_part(&b, kPolyline[i]);
  job_closing_part(&b, kPolyline[2]);
  return b.data;
}

// The older item layout names its tools as the oldest layouts do: the listed tool's data come
// with the number, in the job's own units, never the record's 40000 rpm and 12.5 mm/min.
TEST_F(OldJobTools, AnOlderLayoutJobsToolNumbersBringTheirListedTools) {
  ToolRecord three = flat_tool(6, 3.0f, 800.0f, TOOL_UNITS_MM);
  three.rpm = 16000;
  ToolRecord six = flat_tool(7, 6.0f, 1000.0f, TOOL_UNITS_MM);
  six.rpm = 12000;
  list_tools({three, six});
  for (const ToolRecord& listed : {three, six}) {
    SCOPED_TRACE("tool " + std::to_string(listed.tool_number));
    free_current_list();
    const std::vector<uint8_t> job = older_layout_job_naming(listed.tool_number, 0.01f);
    ASSERT_EQ(read_job_bytes(job.data(), job.size(), "older.job", nullptr), 0);
    ASSERT_NE(g_lists.current.first, nullptr);
    CamParams cam;
    ASSERT_TRUE(get_block_cam(item_block(g_lists.current.first), &cam));
    EXPECT_EQ(cam.finishing.tool_number, listed.tool_number);
    EXPECT_EQ(cam.finishing.feed, listed.feed);
    EXPECT_EQ(cam.finishing.rpm, listed.rpm);
    EXPECT_EQ(cam.finishing.size, listed.size);
  }
}

// A number an NC program is made with that is no number is refused where the job is read, the
// setting named: a tolerance of nan made a program at the least tolerance without a word.
TEST_F(OldJobTools, AJobsSettingThatIsNoNumberIsRefusedOnReading) {
  for (const float bad : {std::nanf(""), HUGE_VALF}) {
    SCOPED_TRACE(bad);
    const std::vector<uint8_t> job = older_layout_job_naming(6, bad);
    EXPECT_NE(read_job_bytes(job.data(), job.size(), "bad.job", nullptr), 0);
    EXPECT_EQ(g_job_file.last_read_error, JOB_READ_BAD_NUMBER);
    EXPECT_NE(g_job_file.last_read_detail.find("tolerance is"), std::string::npos)
        << g_job_file.last_read_detail;
  }
}

}  // namespace
