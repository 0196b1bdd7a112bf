// End to end: the feed-rate list reached from the Drawing page's Edit menu (Change many items >
// Feed rate from the list), a line picked with Enter; the job saved afterwards gives its items
// the feed of that line, and the program made from it cuts at that feed.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cam/machining_block.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// The Drawing page's Edit button on the 1024 x 768 screen; in its menu h opens "Change many
// items", where e is "Feed rate from the list".
constexpr char TO_FEED_LIST[] = "click 200 70\nwait 200\nkey h\nwait 200\nkey e\nwait 300\n";

class FeedRateMenuRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  FeedRateMenuRun() : PageScriptFixture("brenvik-feed-rate-menu") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    make_circle(0, 0, 5, centerline_cut(0.01f, 0, 1, 10));
    g_job_settings.item_id_counter = 1;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }
};

TEST_F(FeedRateMenuRun, TheFeedPickedFromTheListReachesTheItemsAndTheProgram) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  // No FeedRates.txt yet: the list holds its one default line, "Aluminum, .25 F80". Enter picks
  // it; the count of changed items is shown in a box that waits for a key.
  ASSERT_EQ(run(open_sample_job() + "click 440 30\nwait 300\n" + TO_FEED_LIST + "dump list\n" +
                "key Enter\nwait 300\nkey Enter\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n"),
            0)
      << read(folder_ / "stderr.txt");
  EXPECT_NE(read(folder_ / "list.txt").find("Pick the feed rate for the items"), std::string::npos)
      << read(folder_ / "list.txt");

  const fs::path job = folder_ / "jobs" / "sample.job";
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file(job.string(), nullptr), 0);
  int circles = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item->extra.empty() || item_type(item) != ITEM_CIRCLE) continue;
    ++circles;
    CamParams p;
    ASSERT_TRUE(get_block_cam(item_block(item), &p));
    EXPECT_FLOAT_EQ(p.finishing.feed, 80.0f);
  }
  free_current_list();
  pop_list();
  EXPECT_EQ(circles, 1);

  const fs::path program = folder_ / "sample.nc";
  ASSERT_EQ(run_nc_tool(job, program), 0) << read(folder_ / "tool.log");
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(program, "0,0,0.1", &reading, &error)) << error;
  int cuts = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.z1 >= 0.0 || m.z2 >= 0.0) continue;  // not a cut
    ++cuts;
    EXPECT_NEAR(m.feed, 80.0, 1e-6) << m.line;
  }
  EXPECT_GT(cuts, 0) << read(program);
}

}  // namespace
