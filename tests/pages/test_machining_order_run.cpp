// End to end: the machining order a user sees on an item's page is the order the saved job
// keeps and the NC run cuts in. Items made by a value form and an order typed in a page are
// numbered at once, last in their group or where the typed number puts them, 1, 2, 3 ... in each
// group; numbering the saved job again (as every NC run does before it cuts) changes nothing.
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "cam/machining_block.h"
#include "cam/machining_order.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// An item's place in the machining order, by the X of its first node.
using Orders = std::map<float, std::pair<int, int>>;  // x: group, order

class MachiningOrderRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  MachiningOrderRun() : PageScriptFixture("brenvik-machining-order") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    // Three cut circles of radius 1 at x = 0, 3 and 6, numbered 1, 2, 3 in group 10.
    for (int k = 0; k < 3; ++k) {
      CamParams p = centerline_cut(0.01f, 0, 1, MACHINING_GROUP_DEFAULT);
      p.machining_order = static_cast<int16_t>(k + 1);
      make_circle(3.0f * k, 0, 1.0f, p);
    }
    g_job_settings.item_id_counter = 3;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }

  // The saved job's machined items, as the file holds them and as an NC run numbers them.
  static void read_orders(const fs::path& job, Orders* stored, Orders* numbered) {
    push_list();
    clear_current_list();
    ASSERT_EQ(load_job_file(job.string(), nullptr), 0);
    auto collect = [](Orders* out) {
      for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
        CamParams p;
        if (item_type(item) == 0 || item->extra.empty() || !get_block_cam(item_block(item), &p))
          continue;
        (*out)[item_nodes(item)[0].point.x] = {p.machining_group, p.machining_order};
      }
    };
    collect(stored);
    renumber_machining_order();
    collect(numbered);
    free_current_list();
    pop_list();
  }

  void expect_saved(const Orders& wanted) {
    Orders stored, numbered;
    read_orders(folder_ / "jobs" / "sample.job", &stored, &numbered);
    EXPECT_EQ(stored, wanted);
    EXPECT_EQ(numbered, stored) << "the next NC run would number the items otherwise";
  }
};

// The README's way to drill holes: the Point form, a point typed and OK, again, then Cancel.
// The points are cut after the circles, and numbered so at once.
TEST_F(MachiningOrderRun, ItemsMadeByAFormAreNumberedLastInTheirGroup) {
  std::string script = open_sample_job() + "move 400 400\nwait 200\nkey d\nwait 200\ntype p\nwait 300\n";
  for (const char* x : {"1.5", "4.5"})
    script += std::string("click 943 150\nwait 100\ntype ") + x +
              "\nkey Enter\nwait 100\ntype 0\nkey Enter\nwait 100\nclick 858 110\nwait 300\n";
  script += "click 948 110\nwait 600\nkey Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  expect_saved({{0.0f, {10, 1}}, {3.0f, {10, 2}}, {6.0f, {10, 3}}, {1.5f, {10, 4}}, {4.5f, {10, 5}}});
}

// An order typed in a circle's page past the group's end puts it last: it is numbered 3, as the
// page then shows it, and the others close up.
TEST_F(MachiningOrderRun, AnOrderTypedInAPageIsTheOrderKept) {
  int x = 0, y = 0;
  fit_view_to_job({-1.0f, -1.0f}, {7.0f, 1.0f});
  pixel_of({1.0f, 0.0f}, &x, &y);
  std::string script = open_sample_job() + "move " + std::to_string(x) + " " + std::to_string(y) +
                       "\nwait 300\nkey e\nwait 300\n";
  for (int k = 0; k < 8; ++k) script += "key Down\n";
  script += "type 7\nkey Down\nwait 100\nkey Esc\nwait 300\nkey Esc\nwait 300\n"
            "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  expect_saved({{3.0f, {10, 1}}, {6.0f, {10, 2}}, {0.0f, {10, 3}}});
}

}  // namespace
