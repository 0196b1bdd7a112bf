// End to end: four separate sides of a square; the whole program, headless, opens JOIN ITEMS on
// one side's end node with j, joins from both ends with b and saves the job; the NC tool's
// program, read by the outside G-code reader, cuts the square as one closed path.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class JoinToNc : public PageScriptFixture, protected MakeNcJob {
 protected:
  JoinToNc() : PageScriptFixture("brenvik-join-nc") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    const CamParams cut = centerline_cut(0.1f, 0, 1, 10);
    make_item(ITEM_POLYLINE, {{10, 0}, {10, 10}}, cut);
    make_item(ITEM_POLYLINE, {{0, 10}, {10, 10}}, cut);  // runs against the path
    make_item(ITEM_POLYLINE, {{0, 10}, {0, 0}}, cut);
    make_item(ITEM_POLYLINE, {{0, 0}, {10, 0}}, cut);
    g_job_settings.item_id_counter = 4;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }
};

TEST_F(JoinToNc, FourSidesJoinedFromTheNodeEditorAreCutAsOneClosedPath) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  fit_view_to_job({0.0f, 0.0f}, {10.0f, 10.0f});
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  // The pointer rests near the bottom side's end node, then on it, and j opens JOIN ITEMS.
  script += at("move", {9.0f, 0.0f}) + "wait 100\n" + at("move", {10.0f, 0.0f}) + "wait 300\n";
  script += "type j\nwait 300\ntype b\nwait 300\nkey Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  // The saved job: one closed item through the four corners.
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
  int items = 0;
  DrawingItem* item = nullptr;
  for (DrawingItem* i = g_lists.current.first; i != nullptr; i = i->next) {
    if (item_type(i) == 0 || i->extra.empty()) continue;
    ++items;
    item = i;
  }
  ASSERT_EQ(items, 1) << read(folder_ / "stderr.txt");
  EXPECT_TRUE(item_is_closed(item));
  EXPECT_EQ(item_link_count(item), 4);
  free_current_list();
  pop_list();
  // The program: one plunge, then the cut goes round the square back to where it started.
  const fs::path out = folder_ / "sample.nc";
  ASSERT_EQ(run_nc_tool(folder_ / "jobs" / "sample.job", out), 0) << read(folder_ / "tool.log");
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(out, "0,0,0.1", &reading, &error)) << error;
  int plunges = 0;
  int corners = 0;
  double first_x = 0, first_y = 0, last_x = 0, last_y = 0;
  bool cutting = false;
  for (const ReadMove& m : reading.moves) {
    if (m.z1 >= 0.0 && m.z2 < 0.0) ++plunges;
    if (m.motion == "G0") {
      EXPECT_FALSE(m.z1 < 0.0 && m.z2 < 0.0 && (m.x1 != m.x2 || m.y1 != m.y2))
          << "no XY rapid below the top, line " << m.line;
    }
    if (m.z1 >= 0.0 || m.z2 >= 0.0) continue;
    if (!cutting) {
      first_x = m.x1;
      first_y = m.y1;
      cutting = true;
    }
    last_x = m.x2;
    last_y = m.y2;
    for (double cx : {0.0, 10.0})
      for (double cy : {0.0, 10.0})
        if (std::hypot(m.x2 - cx, m.y2 - cy) < 0.001) ++corners;
  }
  EXPECT_EQ(plunges, 1) << "one closed path: one way down";
  EXPECT_GE(corners, 4);
  EXPECT_NEAR(last_x, first_x, 0.001);
  EXPECT_NEAR(last_y, first_y, 0.001);
}

}  // namespace
