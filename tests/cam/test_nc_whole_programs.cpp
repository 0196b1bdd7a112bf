// A program is presented as made only when it is whole: brenvik-nc exits 0 and says "N items
// machined" only when every item set for machining is in the program. Items it cannot cut are
// listed once each with their reason, the program of the others is still written, its first
// lines say in the format's comment form how many items it lacks, and the exit status says it.
// One tool number is one tool: two items naming it with different tools stop the run. Each
// refusal names its true cause, once.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/rs274_run.h"
#include "tests/support/listed_tool_number.h"

namespace {

namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A block of a factory tool: the 1 mm end mill T4 and the 6 mm end mill T7 of the list.
CamToolBlock listed_tool(int16_t number, float diameter, float depth) {
  CamToolBlock t;
  t.tool_number = test_tool_number(number);
  t.size = diameter;
  t.cut_width = diameter;
  t.cut_depth = depth;
  t.feed = 300.0f;
  t.rpm = 16000;
  t.plunge_percent = 30;
  t.stepover_percent = 40;
  t.ramp_angle = 90;
  return t;
}

CamParams cut(uint8_t operation, const CamToolBlock& tool) {
  return one_tool_cut(operation, 1, 5.0f, tool);
}

class NcWholePrograms : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    last_id_ = 0;  // each job of a table numbers its items from 1
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.01f;
  }

  // Item 1 is cut; items 2 to 4 cannot be: a depth of 0, a tool the list lacks, a pocket
  // narrower than its tool.
  void add_job_with_three_uncuttable_items() {
    make_item(ITEM_POLYLINE, {{0, 0}, {20, 0}, {20, 10}}, cut(CAM_OP_CENTERLINE, listed_tool(4, 1, 1)));
    make_item(ITEM_POLYLINE, {{0, 20}, {20, 20}}, cut(CAM_OP_CENTERLINE, listed_tool(4, 1, 0)));
    make_item(ITEM_POLYLINE, {{0, 30}, {20, 30}}, cut(CAM_OP_CENTERLINE, listed_tool(99, 1, 1)));
    make_item(ITEM_POLYLINE, {{40, 0}, {43, 0}, {43, 3}, {40, 3}, {40, 0}},
              cut(CAM_OP_SPIRAL_POCKET, listed_tool(7, 6, 1)));
  }

  int run_format(int16_t format, const std::string& out) {
    g_job_settings.post_processor_number = format;
    const fs::path job = save_job();
    return run_tool(quoted(job) + " " + out) >> 8;
  }
};

TEST_F(NcWholePrograms, APartialProgramIsWrittenButNeverPresentedAsMade) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  // The note is in parentheses, the comment every control reads, whatever comment form the
  // format writes otherwise (format 1's "* " line stopped the interpreter at once).
  constexpr char NOTE[] = "(INCOMPLETE PROGRAM: 3 ITEMS SET FOR MACHINING ARE LEFT OUT)";
  struct Case {
    int16_t format;
    const char* comment;  // the first lines' note; null: none
  };
  const Case cases[] = {
      {1, NOTE}, {2, NOTE}, {3, NOTE}, {4, NOTE},
      {5, nullptr},  // engraver commands have no comment form: the status and the list tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    SetUp();
    add_job_with_three_uncuttable_items();
    const fs::path program = folder_ / "out.nc";
    ASSERT_EQ(run_format(c.format, quoted(program)), EXIT_STATUS_PARTIAL) << tool_log();
    const std::string log = tool_log();
    for (const char* item : {"item 2 at X 0 Y 20: ", "item 3 at X 0 Y 30: ", "item 4 at X 40 Y 0: "})
      EXPECT_EQ(count_of(log, item), 1u) << item << "\n" << log;
    EXPECT_EQ(count_of(log, "item 1 "), 0u) << log;
    EXPECT_NE(log.find("3 items set for machining were left out"), std::string::npos) << log;
    const std::string text = file_text(program);
    ASSERT_FALSE(text.empty());
    if (c.comment == nullptr) {
      EXPECT_EQ(text.find("INCOMPLETE"), std::string::npos) << text;
    } else {
      const std::vector<std::string> lines = program_lines(program);
      ASSERT_GE(lines.size(), 3u);
      const bool near_top = lines[0] == c.comment || (lines[0] == "%" && lines[1] == c.comment);
      EXPECT_TRUE(near_top) << text.substr(0, 200);
      Reading reading;
      std::string error;
      EXPECT_TRUE(read_program(program, "0,0,50", &reading, &error)) << error;
      EXPECT_FALSE(reading.moves.empty());
      std::string said;
      EXPECT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said << "\n" << text.substr(0, 300);
    }
    // Down a pipe the program carries its note and the status tells the same.
    if (c.comment != nullptr) {
      const fs::path piped = folder_ / "piped.nc";
      const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' " +
                                  quoted(folder_ / "job.job") + " - > " + quoted(piped) + " 2> " +
                                  quoted(folder_ / "piped.log");
      EXPECT_EQ(std::system(command.c_str()) >> 8, EXIT_STATUS_PARTIAL);
      EXPECT_NE(file_text(piped).find(c.comment), std::string::npos);
    }
    TearDown();
  }
  // The whole job: exit 0, no note.
  SetUp();
  make_item(ITEM_POLYLINE, {{0, 0}, {20, 0}, {20, 10}}, cut(CAM_OP_CENTERLINE, listed_tool(4, 1, 1)));
  ASSERT_EQ(run_format(2, quoted(folder_ / "whole.nc")), EXIT_STATUS_DONE) << tool_log();
  EXPECT_EQ(file_text(folder_ / "whole.nc").find("INCOMPLETE"), std::string::npos);
  EXPECT_NE(tool_log().find("1 item machined into"), std::string::npos) << tool_log();
}

// Two items naming T7 with different tools, or a block of T7 with no size at all (which no
// comparison of sizes could catch, whichever item comes first): the run stops naming the items
// and makes nothing. The same tool under one number is one tool change.
TEST_F(NcWholePrograms, OneToolNumberIsOneTool) {
  REQUIRE_GCODE_READER();
  const CamToolBlock six = listed_tool(7, 6, 1);
  CamToolBlock three = six;
  three.size = 3;
  three.cut_width = 3;
  CamToolBlock no_size = three;
  no_size.size = 0;
  // A finishing block left empty (no tool, no width, only the pocket's depth) is no cut: the
  // pocket is cut with its roughing tool alone.
  CamToolBlock empty;
  empty.cut_depth = 1;
  struct Case {
    const char* what;
    CamToolBlock pocket, contour;
    const CamToolBlock* roughing_of_pocket;  // null: the pocket does not rough
    const char* said;                        // once; null: the program is made
  };
  const Case cases[] = {
      {"a 3 mm and a 6 mm T7", three, six, nullptr,
       "item 1 at X 0 Y 0 and item 2 at X 60 Y 0 both name tool T7, as a tool of diameter 3 mm and as a tool of "
       "diameter 6 mm"},
      {"a T7 of no size after the 6 mm one", six, no_size, nullptr,
       "item 2 at X 60 Y 0: its tool size of 0 is 0 or less"},
      {"a T7 of no size before the 6 mm one", no_size, six, nullptr,
       "item 1 at X 0 Y 0: its tool size of 0 is 0 or less"},
      {"a roughing T7 of no size", six, six, &no_size,
       "item 1 at X 0 Y 0: its roughing tool size of 0 is 0 or less"},
      {"one 6 mm T7", six, six, nullptr, nullptr},
      {"a pocket roughed with T7, its finishing block empty", empty, six, &six, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    CamParams pocket = cut(CAM_OP_SPIRAL_POCKET, c.pocket);
    if (c.roughing_of_pocket != nullptr) pocket.roughing = *c.roughing_of_pocket;
    make_item(ITEM_POLYLINE, {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}}, pocket);
    make_item(ITEM_POLYLINE, {{60, 0}, {90, 0}, {90, 30}, {60, 30}, {60, 0}},
              cut(CAM_OP_CONTOUR_OUTSIDE, c.contour));
    const fs::path program = folder_ / "out.nc";
    const int status = run_format(2, quoted(program));
    const std::string log = tool_log();
    if (c.said != nullptr) {
      EXPECT_EQ(status, EXIT_STATUS_NOTHING_MADE) << log;
      EXPECT_FALSE(fs::exists(program));
      EXPECT_EQ(count_of(log, c.said), 1u) << log;
    } else {
      ASSERT_EQ(status, EXIT_STATUS_DONE) << log;
      Reading reading;
      std::string error;
      ASSERT_TRUE(read_program(program, "0,0,50", &reading, &error)) << error;
      EXPECT_EQ(reading.tools, std::vector<int>{7});
    }
    TearDown();
  }
}

// Each refusal says what is really wrong, once, and nothing after it contradicts it.
TEST_F(NcWholePrograms, EachRefusalNamesItsTrueCauseOnce) {
  struct Case {
    const char* label;
    std::vector<std::vector<CamNode>> outlines;  // the first is the pocket, the others islands
    const char* cause;                           // said once
    const char* never;                           // a cause that is not this one
  };
  const std::vector<CamNode> pocket{{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}};
  const Case cases[] = {
      {"two islands touching each other",
       {pocket, {{20, 15}, {40, 15}, {40, 35}, {20, 35}, {20, 15}}, {{40, 20}, {60, 20}, {60, 30}, {40, 30}, {40, 20}}},
       "item 2 at X 20 Y 15 and item 3 at X 40 Y 20, two islands, cross or touch at X 40",
       "off the wall"},
      {"an outline crossing itself",
       {{{0, 0}, {40, 40}, {40, 0}, {0, 40}, {0, 0}}},
       "item 1 at X 0 Y 0: its outline crosses itself",
       "Two outlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    const CamToolBlock tool = listed_tool(7, 6, 1);
    for (size_t k = 0; k < c.outlines.size(); ++k) {
      CamParams p = cut(k == 0 ? CAM_OP_SPIRAL_POCKET : CAM_OP_ISLAND, tool);
      make_item(ITEM_POLYLINE, c.outlines[k], p);
    }
    const fs::path program = folder_ / "out.nc";
    EXPECT_EQ(run_format(2, quoted(program)), EXIT_STATUS_NOTHING_MADE) << tool_log();
    EXPECT_FALSE(fs::exists(program));
    const std::string log = tool_log();
    EXPECT_EQ(count_of(log, c.cause), 1u) << log;
    EXPECT_EQ(log.find(c.never), std::string::npos) << log;
    EXPECT_EQ(log.find("Nothing is set for machining"), std::string::npos) << log;
    TearDown();
  }
}

// What the machine does at each cut in X and Y as the interpreter runs the program: the depth,
// the spindle speed and the feed in force, in the program's unit.
struct SpeedAtCut {
  double z, speed, feed;
};

std::vector<SpeedAtCut> speeds_at_cuts(const std::string& said) {
  std::vector<SpeedAtCut> out;
  double speed = 0, feed = 0, x = 0, y = 0;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('(');
    if (open == std::string::npos) continue;
    std::vector<double> v;
    std::istringstream numbers(line.substr(open + 1));
    for (std::string n; std::getline(numbers, n, ',');) v.push_back(std::strtod(n.c_str(), nullptr));
    if (line.find("SET_SPINDLE_SPEED(") != std::string::npos && v.size() >= 2) speed = v[1];
    if (line.find("SET_FEED_RATE(") != std::string::npos && !v.empty()) feed = v[0];
    const bool straight = line.find("STRAIGHT_FEED(") != std::string::npos;
    const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
    if ((!straight && !traverse) || v.size() < 3) continue;
    if (straight && (std::fabs(v[0] - x) > 1e-9 || std::fabs(v[1] - y) > 1e-9))
      out.push_back({v[2], speed, feed});
    x = v[0];
    y = v[1];
  }
  return out;
}

// A centerline cut's second pass, 0.1 deeper, runs at its own spindle speed and feed, and the
// next cut at its own again: every factory G & M format, both units, read by the interpreter.
TEST_F(NcWholePrograms, ASecondPassRunsAtItsOwnSpeedAndFeed) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  std::mt19937 draw(7);
  for (int16_t format = 0; format <= 4; ++format) {
    for (const bool inch : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(format) + (inch ? ", inch" : ", mm"));
      SetUp();
      const float u = inch ? 1.0f / 25.4f : 1.0f;
      g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
      const float x = static_cast<float>(50 + draw() % 200) * u, y = static_cast<float>(30 + draw() % 150) * u;
      CamToolBlock first = listed_tool(4, 1 * u, 0.5f * u);
      first.feed = 300 * u;
      first.rpm = 20000;
      first.plunge_percent = 100;
      CamToolBlock passes = first;
      passes.second_pass_depth = 0.1f * u;
      passes.second_pass_feed = 100 * u;
      passes.second_pass_rpm = 9000;
      make_item(ITEM_POLYLINE, {{x, y}, {x + 30 * u, y}, {x + 30 * u, y + 20 * u}},
                cut(CAM_OP_CENTERLINE, passes));
      make_item(ITEM_POLYLINE, {{x, y + 40 * u}, {x + 30 * u, y + 40 * u}}, cut(CAM_OP_CENTERLINE, first));
      const fs::path program = folder_ / "out.nc";
      ASSERT_EQ(run_format(format, quoted(program)), EXIT_STATUS_DONE) << tool_log();
      std::string said;
      ASSERT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said << file_text(program);
      int deep = 0, shallow = 0;
      for (const SpeedAtCut& c : speeds_at_cuts(said)) {
        const bool second = std::fabs(c.z + 0.6 * u) < 1e-3;
        ASSERT_TRUE(second || std::fabs(c.z + 0.5 * u) < 1e-3) << c.z;
        (second ? deep : shallow) += 1;
        EXPECT_EQ(c.speed, second ? 9000 : 20000) << "at Z " << c.z << "\n" << file_text(program);
        // Feeds are written with one decimal.
        EXPECT_NEAR(c.feed, second ? 100 * u : 300 * u, 0.051) << "at Z " << c.z;
      }
      EXPECT_EQ(deep, 2);
      EXPECT_EQ(shallow, 3);
      TearDown();
    }
  }
}

// The same in engraver commands: the second pass's cuts run with its spindle speed and its
// speed line, the next item's with their own again.
TEST_F(NcWholePrograms, AnEngraversSecondPassRunsAtItsOwnSpeeds) {
  SetUp();
  CamToolBlock first = listed_tool(4, 1, 0.5f);
  first.feed = 300;
  first.rpm = 20000;
  CamToolBlock passes = first;
  passes.second_pass_depth = 0.1f;
  passes.second_pass_feed = 100;
  passes.second_pass_rpm = 9000;
  make_item(ITEM_POLYLINE, {{140, 60}, {170, 60}, {170, 80}}, cut(CAM_OP_CENTERLINE, passes));
  make_item(ITEM_POLYLINE, {{140, 100}, {170, 100}}, cut(CAM_OP_CENTERLINE, first));
  const fs::path program = folder_ / "out.nc";
  ASSERT_EQ(run_format(5, quoted(program)), EXIT_STATUS_DONE) << tool_log();
  std::istringstream lines(file_text(program));
  double rpm = 0, speed = 0, depth = 0;
  int deep = 0, shallow = 0;
  for (std::string line; std::getline(lines, line);) {
    const double value = line.size() > 2 ? std::strtod(line.c_str() + 2, nullptr) : 0;
    if (line[0] == 'S' && std::isdigit(static_cast<unsigned char>(line[1])))
      rpm = std::strtod(line.c_str() + 1, nullptr);
    if (line.rfind("VS", 0) == 0) speed = value;
    if (line.rfind("ZD", 0) == 0) depth = value / 1000;
    if (line.rfind("PD", 0) != 0 || line == "PD;") continue;
    const bool second = std::fabs(depth - 0.6) < 1e-6;
    EXPECT_TRUE(second || std::fabs(depth - 0.5) < 1e-6) << line;
    (second ? deep : shallow) += 1;
    EXPECT_EQ(rpm, second ? 9000 : 20000) << line << "\n" << file_text(program);
    // A feed in mm per minute is a speed in cm per second.
    EXPECT_NEAR(speed, (second ? 100 : 300) * 0.1 / 60, 1e-4) << line;
  }
  EXPECT_EQ(deep, 2);
  EXPECT_EQ(shallow, 3);
}

}  // namespace

// A pocket roughed and finished with one listed tool is cut by that tool: every tool change of
// the program, every tool-path item and its block name T7, never the number after it (T8 is a
// ball end mill of the list).
TEST_F(NcWholePrograms, ARoughingAndAFinishingPassOfOneToolNameThatTool) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  REQUIRE_GCODE_READER();
  const CamToolBlock six = listed_tool(7, 6, 1);
  CamParams pocket = cut(CAM_OP_SPIRAL_POCKET, six);
  pocket.roughing = six;
  pocket.finish_allowance = 0.3f;
  make_item(ITEM_POLYLINE, {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}}, pocket);
  const fs::path program = folder_ / "out.nc";
  ASSERT_EQ(run_format(2, quoted(program)), EXIT_STATUS_DONE) << tool_log();
  std::string said;
  ASSERT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said << file_text(program);
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(program, "0,0,50", &reading, &error)) << error;
  EXPECT_EQ(reading.tools, std::vector<int>{7}) << file_text(program);
}
