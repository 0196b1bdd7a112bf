// "N items machined" counts the drawing's items as the user counts them on the Drawing page:
// each pocket, contour, line, drill point (with its whole array) or text once, however many
// outlines, letters, passes or tool-path pieces it takes, and each island its pockets were cut
// around; an island no pocket was cut around is not counted, nor an item left out (which the
// line counts apart). Jobs saved as files at a seeded random place far from the origin, made by
// brenvik-nc and read back by the machine's interpreter; no cut enters an island.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cam/item_footprint.h"
#include "platform/exit_status.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/item_grid_job.h"
#include "tests/support/job_builder.h"
#include "tests/support/rs274_cuts.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"

namespace {

namespace fs = std::filesystem;

constexpr float TOOL = 3, DEPTH = 1, RAPID = 5;

class ItemsMachined : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    last_id_ = 0;
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.01f;
    g_job_settings.post_processor_number = 1;
    reset_font_registry();
    fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", folder_ / "0.Q2F");
    EXPECT_EQ(register_folder_fonts(folder_.string()), 1);
    islands_.clear();
    letters_.clear();
    std::mt19937 random(93);
    std::uniform_real_distribution<float> coordinate(-800.0f, 800.0f);
    at_ = {coordinate(random), coordinate(random)};
  }
  void TearDown() override {
    reset_font_registry();
    NcToolFixture::TearDown();
  }

  // What the cases build, from the job's place.
 public:
  static CamParams cut(uint8_t operation, int16_t group, int16_t tool = 1) {
    return one_tool_cut(operation, group, RAPID, flat_cut(tool, TOOL, DEPTH, 0, 600));
  }

  // A rectangle from (x0, y0) to (x1, y1) from the job's place.
  DrawingItem* rectangle(float x0, float y0, float x1, float y1, const CamParams& p) {
    const float a = at_.x + x0, b = at_.y + y0, c = at_.x + x1, d = at_.y + y1;
    return make_item(ITEM_POLYLINE, {{a, b}, {c, b}, {c, d}, {a, d}, {a, b}}, p);
  }

  // A drill point at (x, y) with an array of columns x rows 10 apart (0: a single point).
  void drill(float x, float y, uint8_t columns, uint8_t rows) {
    make_drill_pattern(at_.x + x, at_.y + y, columns, rows, columns == 0 ? 0 : 10,
                       rows == 0 ? 0 : 10, cut(CAM_OP_CENTERLINE, 1));
  }

  void line(float x0, float y0, float x1, float y1, const CamParams& p) {
    make_item(ITEM_POLYLINE, {{at_.x + x0, at_.y + y0}, {at_.x + x1, at_.y + y1}}, p);
  }

  DrawingItem* island_circle(float x, float y, float r, int16_t group) {
    islands_.push_back({at_.x + x, at_.y + y, r});
    return make_circle(at_.x + x, at_.y + y, r, cut(CAM_OP_ISLAND, group));
  }

  // A text standing on (x, y) from the job's place, 20 high: in the stroke font 0, or in a
  // TrueType face.
  DrawingItem* text(const char* body, float x, float y, const CamParams& p,
                    const char* truetype = nullptr) {
    return add_text_item(body, {at_.x + x, at_.y + y}, 20, p, ++last_id_, truetype);
  }

  // Saves the job and runs the tool (with `mode`, "" or "--dxf"); the exit status.
 protected:
  int run(const std::string& mode = "") {
    g_job_settings.item_id_counter = last_id_;
    // The letters of a text island, as its face draws them, for the read-back.
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (item_is_text(item) && block_cam_op(item_block(item)) == CAM_OP_ISLAND)
        letters_.push_back(item_footprint(item, 0.001));
    const fs::path job = save_job();
    program_ = folder_ / (mode.empty() ? "job.nc" : "job.dxf");
    const int status = run_tool(mode + " " + quoted(job) + " " + quoted(program_));
    log_ = tool_log();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The program read back: it runs to its end with no rapid through the work, cuts sideways
  // where it should, and no cut comes into an island (a circle's, nearer than the tool's radius; a text's, inside or across
  // its letters).
  void expect_islands_kept(bool cuts_sideways) {
    rs274_cuts::Cuts cuts;
    std::string error;
    ASSERT_TRUE(rs274_cuts::read_cuts(program_.string(), program_.string() + ".rs274", &cuts,
                                      &error))
        << error;
    EXPECT_EQ(cuts.fault, "");
    EXPECT_EQ(cuts.cuts > 0, cuts_sideways);
    for (const auto& [x, y] : cuts.points) {
      for (const Circle& c : islands_)
        ASSERT_GE(std::hypot(x - c.x, y - c.y) - c.r, TOOL / 2 - 0.02) << "cut at " << x << "," << y;
      ItemFootprint point;
      point.runs = {{{x, y}, {x, y}}};
      point.low = point.high = {x, y};
      for (const ItemFootprint& letters : letters_)
        ASSERT_FALSE(footprint_meets_area(point, letters)) << "cut at " << x << "," << y;
    }
  }

  struct Circle {
    float x, y, r;
  };
  PointF at_{0, 0};
  std::vector<Circle> islands_;
  std::vector<ItemFootprint> letters_;
  fs::path program_;
  std::string log_;
};

TEST_F(ItemsMachined, TheCountIsOfTheDrawingsItems) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  struct Case {
    const char* name;
    std::function<void(ItemsMachined*)> build;
    const char* said;
  };
  const Case cases[] = {
      {"a pocket round one TrueType island of two letters",
       [](ItemsMachined* t) {
         t->rectangle(0, 0, 80, 40, cut(CAM_OP_SPIRAL_POCKET, 1));
         t->text("OB", 15, 10, cut(CAM_OP_ISLAND, 1), "Liberation Sans");
       },
       "2 items machined into "},
      {"three pockets in two groups",
       [](ItemsMachined* t) {
         t->rectangle(0, 0, 30, 20, cut(CAM_OP_SPIRAL_POCKET, 1));
         t->rectangle(40, 0, 70, 20, cut(CAM_OP_SPIRAL_POCKET, 1));
         t->rectangle(80, 0, 110, 20, cut(CAM_OP_SPIRAL_POCKET, 2));
       },
       "3 items machined into "},
      {"two texts of five letters, engraved",
       [](ItemsMachined* t) {
         t->text("HELLO", 0, 0, cut(CAM_OP_CENTERLINE, 1));
         t->text("WORLD", 0, 30, cut(CAM_OP_CENTERLINE, 1));
       },
       "2 items machined into "},
      {"an array of 3 x 2 drill points and a single one",
       [](ItemsMachined* t) {
         t->drill(0, 0, 3, 2);
         t->drill(50, 0, 0, 0);
       },
       "2 items machined into "},
      {"a pocket round two islands, a contour and a line",
       [](ItemsMachined* t) {
         t->rectangle(0, 0, 80, 40, cut(CAM_OP_SPIRAL_POCKET, 1));
         t->island_circle(20, 20, 8, 1);
         t->island_circle(55, 20, 8, 1);
         t->rectangle(100, 0, 120, 20, cut(CAM_OP_CONTOUR_OUTSIDE, 2));
         t->line(0, -20, 60, -20, cut(CAM_OP_CENTERLINE, 3));
       },
       "5 items machined into "},
      {"a pocket, and an island of every group that no pocket stands around",
       [](ItemsMachined* t) {
         t->rectangle(0, 0, 40, 20, cut(CAM_OP_SPIRAL_POCKET, 1));
         t->island_circle(200, 200, 8, 0);
       },
       "1 item machined into "},
      {"a pocket and a line whose tool the list lacks",
       [](ItemsMachined* t) {
         t->rectangle(0, 0, 40, 20, cut(CAM_OP_SPIRAL_POCKET, 1));
         t->line(0, -20, 60, -20, cut(CAM_OP_CENTERLINE, 3, 99));
       },
       "1 item machined into "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.build(this);
    const bool partial = std::string(c.name).find("lacks") != std::string::npos;
    ASSERT_EQ(run(), partial ? EXIT_STATUS_PARTIAL : EXIT_STATUS_DONE) << log_;
    EXPECT_NE(log_.find(c.said), std::string::npos) << log_;
    if (partial) {
      EXPECT_NE(log_.find("; 1 item set for machining was left out"), std::string::npos) << log_;
    }
    // Drill points cut straight down only.
    expect_islands_kept(std::string(c.name).find("drill") == std::string::npos);
    TearDown();
  }
}

// The DXF export through the tool counts the same items.
TEST_F(ItemsMachined, TheDxfExportCountsTheSameItems) {
  rectangle(0, 0, 80, 40, cut(CAM_OP_SPIRAL_POCKET, 1));
  text("OB", 15, 10, cut(CAM_OP_ISLAND, 1), "Liberation Sans");
  rectangle(100, 0, 130, 20, cut(CAM_OP_SPIRAL_POCKET, 2));
  g_job_settings.output_options = 1;  // the tool path, as cut
  ASSERT_EQ(run("--dxf"), EXIT_STATUS_DONE) << log_;
  EXPECT_NE(log_.find(" entities of 3 items written into "), std::string::npos) << log_;
}

// A program folder that cannot be written (installed for every user, or copied with its sources
// made newer than their compiled files) keeps every font: the run compiles them for itself,
// machines the text and says in one line that the folder's compiled fonts could not be
// refreshed. Run as a user without write access to the folder (root writes anywhere).
TEST_F(ItemsMachined, AReadOnlyProgramFolderWithNewerFontSourcesKeepsEveryFont) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  text("HELLO", 0, 0, cut(CAM_OP_CENTERLINE, 1));
  g_job_settings.item_id_counter = last_id_;
  const fs::path job = save_job();
  fs::permissions(job, fs::perms::others_read, fs::perm_options::add);
  // The program and its data files, as a copy leaves them: every source newer than its
  // compiled file (where one was made), the folder and its files read-only.
  const fs::path program = folder_ / "program";
  copy_program_data_files(BRENVIK_PROGRAM_DIR, program);
  fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "brenvik-nc", program / "brenvik-nc");
  const auto now = fs::file_time_type::clock::now();
  int sources = 0;
  for (const auto& entry : fs::directory_iterator(program)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".Q2F") {
      fs::last_write_time(entry.path(), now);
      ++sources;
    } else if (ext == ".Q2_") {
      fs::last_write_time(entry.path(), now - std::chrono::minutes(5));
    }
    fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write |
                                      fs::perms::others_write, fs::perm_options::remove);
  }
  ASSERT_GT(sources, 1);
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  const fs::path out = folder_ / "out";
  fs::create_directories(out);
  fs::permissions(out, fs::perms::all);
  fs::permissions(folder_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const fs::path nc = out / "job.nc";
  const fs::path log = out / "tool.log";
  const std::string line = quoted(program / "brenvik-nc") + " " + quoted(job) + " " + quoted(nc) +
                           " > " + quoted(log) + " 2>&1";
  const pid_t pid = fork();
  if (pid == 0) {
    // A user of no group who owns nothing here; as anyone but root, the test's own user.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    execl("/bin/bash", "bash", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const std::string said = file_text(log);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 126) << "cannot become the second user";
  EXPECT_EQ(WEXITSTATUS(status), EXIT_STATUS_DONE) << said;
  EXPECT_NE(said.find("1 item machined into "), std::string::npos) << said;
  EXPECT_EQ(said.find("cannot be used"), std::string::npos) << said;
  // Said once, in one line.
  const size_t told = said.find("could not be refreshed");
  ASSERT_NE(told, std::string::npos) << said;
  EXPECT_EQ(said.find("could not be refreshed", told + 1), std::string::npos) << said;
  EXPECT_NE(said.find(std::to_string(sources) + " fonts are compiled anew"), std::string::npos)
      << said;
  program_ = nc;
  expect_islands_kept(true);
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
}

// A job of more items than 16 bits count, in one machining group and with the numbers of a job
// another program wrote, which repeat past 65,535: each item is counted once, none wraps.
TEST_F(ItemsMachined, MoreItemsThanSixteenBitsCountAreCountedWhole) {
  constexpr int COUNT = 70000;
  make_item_grid(COUNT, true);
  int k = 0;
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next, ++k) {
    CamParams cut;
    ASSERT_TRUE(get_block_cam(item_block(item), &cut));
    if (cut.operation == CAM_OP_CENTERLINE) cut.machining_group = 10;
    put_block_cam(item_block(item), cut);
    set_item_id(item, k % 65536 + 1);
  }
  const fs::path job = folder_ / "many.job";
  ASSERT_EQ(write_job_to_path(job.string()), 0) << g_job_file.last_save_error;
  free_current_list();
  const int status = run_tool(quoted(job) + " " + quoted(folder_ / "many.nc"));
  EXPECT_EQ(WEXITSTATUS(status), EXIT_STATUS_DONE) << tool_log();
  EXPECT_NE(tool_log().find("70000 items machined into "), std::string::npos) << tool_log();
}

}  // namespace
