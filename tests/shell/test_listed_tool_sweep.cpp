// Every way a tool number reaches an item's machining block, side by side: each brings the listed
// tool's data into the NC program. The program folder's tool lists are edited first so that every
// listed tool's size, feed and speed differ from the factory's and from every default, so a way
// that keeps figures of its own, or of the tool before, shows in the program. Each way is driven
// as a user or a tool drives it (the whole program headless through its event queue, the
// command-line tools, or the drawing command itself); its program is run by the machine's
// interpreter, which says which tool cuts at which feed and speed, and a tool disc run along the
// cuts of a circle cut inside must reach the circle's wall and never pass it: the listed
// diameter's offset.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "cam/tool_diameter_check.h"
#include "cam/tools.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "print/stairs_params.h"
#include "tests/cam/drill_form_script.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/commands/tool_number_steps.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/job/job_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/rs274_run.h"

namespace fs = std::filesystem;

namespace {

// The circle the item rows cut inside: centred on the origin, in millimetres.
constexpr float CIRCLE_R = 20.0f;
constexpr float CIRCLE_DEPTH = 0.5f;
constexpr float CIRCLE_TOLERANCE = 0.01f;
// The tool the circle is drawn with, before each way gives it another: the 1 mm end mill.
constexpr int16_t FIRST_TOOL = 4;

// What the interpreter saw one tool do.
struct ToolUse {
  std::set<long> xy_feeds;     // feeds of the cuts in XY, in hundredths
  std::set<long> down_feeds;   // feeds of the moves down into the work, in hundredths
  std::set<long> speeds;       // spindle speeds in force at its cuts
  double reach = -1;           // the farthest an XY cut comes from the origin
  int cuts = 0;
};

long hundredths(double v) { return std::lround(v * 100); }

// Runs the program through the interpreter and sorts what it cuts by tool; false with *said the
// interpreter's words when it did not run to the end.
bool read_tool_uses(const fs::path& program, std::map<int, ToolUse>* uses, std::string* said) {
  if (!rs274_run::runs_to_the_end(program, said)) return false;
  std::istringstream lines(*said);
  int tool = 0;
  double feed = 0, speed = 0, x = 0, y = 0, z = 1e9;
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('(');
    if (open == std::string::npos) continue;
    if (line.find("CHANGE_TOOL(") != std::string::npos) {
      tool = static_cast<int>(rs274::call_numbers(line, open)[0]);
      continue;
    }
    if (line.find("SET_FEED_RATE(") != std::string::npos) feed = rs274::call_numbers(line, open)[0];
    if (line.find("SET_SPINDLE_SPEED(") != std::string::npos)
      speed = rs274::call_numbers(line, open).back();
    const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
    const bool straight = line.find("STRAIGHT_FEED(") != std::string::npos;
    const bool arc = line.find("ARC_FEED(") != std::string::npos;
    if (!traverse && !straight && !arc) continue;
    const std::vector<double> v = rs274::call_numbers(line, open);
    const double nx = v[0], ny = v[1], nz = arc ? v[5] : v[2];
    const bool in_xy = arc || std::fabs(nx - x) > 1e-9 || std::fabs(ny - y) > 1e-9;
    if (!traverse && nz < -1e-6) {
      ToolUse& use = (*uses)[tool];
      use.speeds.insert(std::lround(speed));
      if (in_xy) {
        ++use.cuts;
        use.xy_feeds.insert(hundredths(feed));
        use.reach = std::max({use.reach, std::hypot(x, y), std::hypot(nx, ny)});
        if (arc) {
          // Along the arc: ARC_FEED(end x, end y, centre x, centre y, turns, end z, ...), counter-
          // clockwise for a positive count.
          const double cx = v[2], cy = v[3], r = std::hypot(x - cx, y - cy);
          const double a0 = std::atan2(y - cy, x - cx), a1 = std::atan2(ny - cy, nx - cx);
          const double turn = v[4] > 0 ? 1 : -1;
          double sweep = turn * (a1 - a0);
          while (sweep <= 1e-9) sweep += 2 * M_PI;
          for (int k = 1; k < 64; ++k) {
            const double a = a0 + turn * sweep * k / 64;
            use.reach = std::max(use.reach, std::hypot(cx + r * std::cos(a), cy + r * std::sin(a)));
          }
        }
      } else if (nz < z) {
        use.down_feeds.insert(hundredths(feed));
      }
    }
    x = nx, y = ny, z = nz;
  }
  return true;
}

struct Row {
  const char* way;
  bool metric;             // the job's units, and so the list its numbers are read from
  std::vector<int> tools;  // the listed tools the program must cut with
  bool circle;             // the circle cut inside: each tool's disc reaches its wall
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.way; }

class ListedToolSweep : public PageScriptFixture,
                        protected MakeNcJob,
                        public ::testing::WithParamInterface<Row> {
 protected:
  ListedToolSweep() : PageScriptFixture("brenvik-listed-tool-sweep") {}

  void SetUp() override {
    PageScriptFixture::SetUp();
    program_ = folder_ / "program";
    // The command-line tools find their data files beside themselves: linked into the
    // program folder, they read its edited lists.
    for (const char* tool : {"brenvik-nc", "brenvik-import", "brenvik-stairs"}) {
      std::error_code failed;
      fs::create_hard_link(fs::path(BRENVIK_PROGRAM_DIR) / tool, program_ / tool, failed);
      if (failed) fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / tool, program_ / tool);
    }
    edit_tool_list(true);
    edit_tool_list(false);
  }
  void TearDown() override {
    free_tool_list();
    PageScriptFixture::TearDown();
  }

  // Moves every figure of every listed tool off the factory's, each tool by its own amount:
  // the diameter (or a tapered tool's tip), the feed and the speed.
  void edit_tool_list(bool metric) {
    ASSERT_EQ(load_tool_list(program_.string(), metric), 0);
    const float length = metric ? 1.0f : 0.04f;
    int k = 0;
    for (TextLine* line = g_lists.slots[LIST_SLOT_TOOLS].first; line != nullptr; line = line->next) {
      ToolRecord t;
      ASSERT_TRUE(line_tool_record(line, &t));
      ++k;
      if (t.shape == TOOL_SHAPE_TAPERED) {
        t.tip_diameter += 0.01f * length * static_cast<float>(k);
      } else {
        t.size += (0.1f + 0.01f * static_cast<float>(k)) * length;
      }
      t.feed += static_cast<float>(10 + k);
      t.rpm += 100 + 10 * k;
      line->extra = tool_record_extra(t);
    }
    ASSERT_EQ(save_tool_list((program_ / tool_file_name(metric)).string()), 0);
    free_tool_list();
  }

  // The listed tool of the edited list of the units.
  ToolRecord listed(bool metric, int number) {
    EXPECT_EQ(load_tool_list(program_.string(), metric), 0);
    ToolRecord t;
    EXPECT_TRUE(find_listed_tool(number, &t)) << number;
    free_tool_list();
    return t;
  }

  // sample.job in the jobs folder: a millimetre circle cut inside with the first tool's data,
  // selected, and the view the page fits it to.
  void write_circle_job() {
    set_up_make_nc();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = CIRCLE_TOLERANCE;
    const ToolRecord first = listed(true, FIRST_TOOL);
    CamToolBlock tool = flat_cut(FIRST_TOOL, first.size, CIRCLE_DEPTH, 0, first.feed);
    tool.rpm = first.rpm;
    tool.plunge_percent = first.plunge_percent;
    DrawingItem* item =
        make_circle(0, 0, CIRCLE_R, one_tool_cut(CAM_OP_CONTOUR_INSIDE, 1, 2, tool));
    set_item_flags(item, ITEM_FLAG_SELECTED);
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    ASSERT_EQ(write_job_to_path(job_path().string()), 0);
    tear_down_make_nc();
    fit_view_to_job({-CIRCLE_R, -CIRCLE_R}, {CIRCLE_R, CIRCLE_R});
  }

  fs::path job_path() const { return folder_ / "jobs" / "sample.job"; }

  // Opens sample.job, runs the steps on the Drawing page and saves the job.
  void run_on_the_job(const std::string& steps) {
    const std::string script =
        open_sample_job() + "click 440 30\nwait 300\n" + steps + "key Ctrl+S\nwait 1500\nclose\n";
    ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  }

  // The circle's panel (e with the pointer on it); its twelfth open row is the finishing tool.
  std::string to_the_panels_tool_row() {
    std::string s = at("move", {CIRCLE_R, 0.0f}) + "wait 300\nkey e\nwait 300\n";
    for (int k = 0; k < 12; ++k) s += "key Down\n";
    return s;
  }
  // Leaves the tool form by its OK, then the panel and the page's menu.
  static std::string ok_and_out() {
    return "key Up\nwait 100\nkey Enter\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  }

  // Runs a command-line tool of the program folder; its exit status.
  int run_tool(const char* tool, const std::string& arguments) {
    const std::string command = shell_quoted_path(program_ / tool) + " " + arguments + " > " +
                                shell_quoted_path(folder_ / "tool.log") + " 2>&1";
    const int status = std::system(command.c_str());
    return status == -1 ? -1 : (status >> 8) & 0xFF;
  }
  fs::path make_program(const fs::path& job) {
    const fs::path program = folder_ / "sweep.nc";
    fs::remove(program);
    EXPECT_EQ(run_tool("brenvik-nc", shell_quoted_path(job) + " " + shell_quoted_path(program)), 0)
        << read(folder_ / "tool.log");
    return program;
  }
  fs::path import_drawing(const char* name, const std::string& text) {
    const fs::path drawing = folder_ / name, job = folder_ / "imported.job";
    std::ofstream(drawing, std::ios::binary) << text;
    EXPECT_EQ(run_tool("brenvik-import", "--cut-type 1 " + shell_quoted_path(drawing) + " " +
                                             shell_quoted_path(job)),
              0)
        << read(folder_ / "tool.log");
    return make_program(job);
  }

  // The way of each row: it leaves the NC program to judge.
  fs::path follow(const std::string& way) {
    if (way == "the side panel's tool row") {
      write_circle_job();
      run_on_the_job(to_the_panels_tool_row() +
                     "type 7\nkey Up\nwait 100\nkey Esc\nwait 300\nkey Esc\nwait 300\n");
      return make_program(job_path());
    }
    if (way == "the tool form's tool number") {
      write_circle_job();
      run_on_the_job(to_the_panels_tool_row() +
                     "key Enter\nwait 300\nkey Down\nwait 100\nkey Del\ntype 6\n" +
                     ok_and_out());
      return make_program(job_path());
    }
    if (way == "the tool form's list picker") {
      // The list opens on the row's own tool (tool 4); the row below it is tool 5.
      write_circle_job();
      run_on_the_job(to_the_panels_tool_row() +
                     "key Enter\nwait 300\nkey Down\nwait 100\nkey Enter\nwait 300\n"
                     "key Down\nwait 100\nkey Enter\nwait 300\n" +
                     ok_and_out());
      return make_program(job_path());
    }
    if (way == "Change many items") {
      write_circle_job();
      run_on_the_job(std::string(TO_TOOL_CHANGE) + "type 7\nkey Enter\nwait 200\n" + to_ok());
      return make_program(job_path());
    }
    if (way == "circles to drill points") {
      write_circle_job();
      run_on_the_job(circles_to_drill_points_of(10));
      return make_program(job_path());
    }
    if (way == "Draw > Point and the Drill form") {
      EXPECT_EQ(run_headless_script(folder_, program_, folder_, DRILL_FORM_SCRIPT), 0)
          << read(folder_ / "stderr.txt");
      return program_ / "drill.NC";
    }
    if (way == "an old job") {
      const std::vector<uint8_t> bytes = old_job_naming(6);
      const fs::path job = folder_ / "old.eng";
      std::ofstream(job, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      return make_program(job);
    }
    if (way == "a DXF import") {
      return import_drawing("square.dxf",
                            "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n"
                            "10\n20\n20\n0\n10\n20\n20\n10\n10\n0\n20\n10\n0\nENDSEC\n0\nEOF\n");
    }
    if (way == "an HPGL import") {
      return import_drawing("square.prn", "IN;SP1;PU0,0;PD800,0,800,400,0,400,0,0;PU;");
    }
    if (way == "an NC import") {
      return import_drawing("square.nc",
                            "G21\nG90\nG0X0Y0\nG1Z-0.5F100\nG1X20Y0\nG1X20Y10\nG1X0Y10\nG1X0Y0\n"
                            "G0Z5\nM30\n");
    }
    if (way == "a new staircase") {
      // A new design takes tools 1 and 2 of the list as it is now: a cut stringer whose step
      // line is cut, so that both cut.
      EXPECT_EQ(load_tool_list(program_.string(), true), 0);
      StairsParams p;
      EXPECT_EQ(set_builtin_stairs_defaults(STAIRS_KIND_SPECIAL | STAIRS_METRIC, &p), "");
      free_tool_list();
      p.kind4_type = STAIRS_TYPE_CUT_STRINGER;
      p.step_line_choice = 1;
      p.tread_count = 7;
      p.rise = 180;
      p.run = 250;
      p.total_rise = 7 * p.run;
      p.side = 1;
      g_stairs.params = p;
      g_stairs.left_flags = g_stairs.right_flags = STAIRS_BOX_CHECKED;
      const fs::path design = folder_ / "stairs.str", job = folder_ / "stairs.job";
      EXPECT_TRUE(stairs_write_file(design.string()));
      EXPECT_EQ(run_tool("brenvik-stairs", shell_quoted_path(design) + " " + shell_quoted_path(job)), 0)
          << read(folder_ / "tool.log");
      return make_program(job);
    }
    if (way == "setting a tool width") {
      // The width the listed 6 mm end mill cuts, set on the circle's 1 mm end mill.
      write_circle_job();
      set_up_make_nc();
      EXPECT_EQ(load_job_file(job_path().string(), nullptr), 0);
      EXPECT_EQ(load_tool_list(program_.string(), true), 0);
      ToolRecord wide;
      EXPECT_TRUE(find_listed_tool(7, &wide));
      EXPECT_EQ(set_tool_width(g_lists.current.first, wide.size, true), 1);
      free_tool_list();
      reset_layers();
      EXPECT_EQ(write_job_to_path(job_path().string()), 0);
      tear_down_make_nc();
      return make_program(job_path());
    }
    ADD_FAILURE() << "no way named " << way;
    return {};
  }

  fs::path program_;
};

const Row ROWS[] = {
    {"the side panel's tool row", true, {7}, true},
    {"the tool form's tool number", true, {6}, true},
    {"the tool form's list picker", true, {5}, true},
    {"Change many items", true, {7}, true},
    {"circles to drill points", true, {10}, false},
    // The plate drawn before the point is cut by the machining defaults' tool, the list's first.
    {"Draw > Point and the Drill form", true, {1, 11}, false},
    {"an old job", false, {6}, false},
    {"a DXF import", true, {1}, false},
    {"an HPGL import", true, {1}, false},
    {"an NC import", true, {1}, false},
    {"a new staircase", true, {1, 2}, false},
    {"setting a tool width", true, {7}, true},
};

// Each row runs as a test of its own, so that the rows run side by side.
TEST_P(ListedToolSweep, CutsWithTheListedToolsData) {
  const Row& row = GetParam();
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const fs::path program = follow(row.way);
  ASSERT_TRUE(fs::exists(program)) << read(folder_ / "tool.log");
  std::map<int, ToolUse> uses;
  std::string said;
  ASSERT_TRUE(read_tool_uses(program, &uses, &said)) << said;
  std::vector<int> cutting;
  for (const auto& [tool, use] : uses) cutting.push_back(tool);
  EXPECT_EQ(cutting, row.tools) << read(program);
  for (const int number : row.tools) {
    SCOPED_TRACE("tool " + std::to_string(number));
    const ToolRecord t = listed(row.metric, number);
    const ToolUse& use = uses[number];
    EXPECT_EQ(use.speeds, std::set<long>{t.rpm}) << read(program);
    if (use.cuts == 0) {
      // A drill only goes down, at the tool's feed.
      EXPECT_EQ(use.down_feeds, std::set<long>{hundredths(t.feed)}) << read(program);
      continue;
    }
    EXPECT_EQ(use.xy_feeds, std::set<long>{hundredths(t.feed)}) << read(program);
    if (row.circle) {
      // The tool disc touches the wall and stays inside it: the listed diameter's offset,
      // within the job's tolerance (the program's arcs are fitted to it).
      EXPECT_NEAR(use.reach + t.size / 2, CIRCLE_R, CIRCLE_TOLERANCE) << read(program);
    }
  }
}

// The row's way as a test name: its letters and digits.
std::string name_of_way(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  bool word_start = true;
  for (const char c : std::string(info.param.way)) {
    if (c == '\'') continue;
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    word_start = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfGivingAToolNumber, ListedToolSweep, ::testing::ValuesIn(ROWS),
                         name_of_way);

}  // namespace
