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
#include "job_fixture.h"
#include "tests/cam/gcode_reading.h"
#include "tests/support/job_builder.h"

namespace {

namespace fs = std::filesystem;

// An old text list holding one text "IT" in font 1 whose record names `tool` with a feed of
// 12.5 and 40000 rpm, 0.02 wide and 0.01 deep, 0.1 over the surface.
std::vector<uint8_t> old_job_naming(int16_t tool) {
  std::vector<uint8_t> params = old_params(0, 0);
  set_f32(&params, 4, 0.5f);   // height
  set_f32(&params, 23, 0.0f);  // angle
  set_le16(&params, 66, 1);    // font 1, which the program folder has
  set_le16(&params, 68, static_cast<uint16_t>(tool));
  set_f32(&params, 94, 0.0f);  // Z at surface
  Bytes b;
  b.text("SI032996\r").text("\r\n");
  old_text_record(&b, "IT", 1, ITEM_TEXT, 1, params);
  b.text("\r\n");
  return b.data;
}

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
  if (!reader_available(&why)) FAIL() << why;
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

}  // namespace
