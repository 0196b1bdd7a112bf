// A node's kind (Loose or Tangent) changed on a polyline's link page, which the node editor
// carries out, through the whole program: the edited polyline goes into the drawing, whatever
// form stands open while it is made, and the job saved and read back holds it changed, every
// other item as it was. (Made while the link page stood open, the edit once went into the page's
// own lines: the polyline was freed with the page, and the program read it after, crashing or
// filling its memory.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "job/job_open.h"
#include "records/cam_params.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"

namespace fs = std::filesystem;

namespace {

// What a saved job holds: its items' types and node counts, and the first node's flags of its
// polyline.
struct SavedJob {
  std::vector<std::pair<int, int>> items;  // type, link count
  uint8_t polyline_start_flags = 0xFF;
};

SavedJob read_saved_job(const fs::path& path) {
  SavedJob saved;
  push_list();
  clear_current_list();
  EXPECT_EQ(load_job_file(path.string(), nullptr), 0);
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) == 0 || item->extra.empty()) continue;
    saved.items.emplace_back(item_type(item), item_link_count(item));
    if (item_type(item) == ITEM_POLYLINE) saved.polyline_start_flags = item_nodes(item)[0].node_flags;
  }
  free_current_list();
  pop_list();
  // The edited item may take another place in the list: its place in the machining order holds.
  std::sort(saved.items.begin(), saved.items.end());
  return saved;
}

class LinkNodeKindRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  LinkNodeKindRun() : PageScriptFixture("brenvik-link-node-kind") {}

  // A closed polyline of lines and fillets, its corners tangent, at a place of its own away from
  // the origin, and a circle beside it; the view the page fits the job to.
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    std::mt19937 place(20261214);
    x0_ = std::uniform_real_distribution<float>(20.0f, 80.0f)(place);
    y0_ = std::uniform_real_distribution<float>(20.0f, 80.0f)(place);
    const CamParams cut = centerline_cut(0.01f, 0, 1, 1);
    DrawingItem* outline = make_filleted_rectangle(x0_, y0_, x0_ + 4, y0_ + 4, 0.5f, cut);
    for (int32_t k = 0; k < item_link_count(outline); ++k)
      item_nodes(outline)[k].node_flags |= NODE_TANGENT;
    make_circle(x0_ + 8, y0_ + 2, 1.5f, cut);
    g_job_settings.item_id_counter = last_id_;
    // No material box: the whole drawing in sight is the two items.
    g_job_settings.material_box_shown = 0;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
    fit_view_to_job({x0_, y0_}, {x0_ + 9.5f, y0_ + 4});
  }

  float x0_ = 0, y0_ = 0;
};

// The first link's start (the node that closes the polyline) clicked on the link page opened
// with e, which makes it loose; then, in the second case, Enter, which makes it tangent again (a
// second edit while the page stands). The page left and the job saved: the program goes on, the
// job holds both items, the polyline's first node as the page left it.
TEST_F(LinkNodeKindRun, TheFirstLinksStartChangedOnItsPageIsKeptInTheDrawing) {
  const PointF on_first_link = {x0_ + 2, y0_};
  const std::string open_page = open_sample_job() + "key a\nwait 600\n" +
                                at("move", on_first_link) + "wait 600\nkey e\nwait 300\n";
  ASSERT_EQ(run(open_page + "dump opened\nkey Esc\nwait 300\nclose\n"), 0)
      << read(folder_ / "stderr.txt");
  int row = -1, column = -1;
  ASSERT_TRUE(find_value_cell(read(folder_ / "opened.txt"), "Start is:", &row, &column))
      << read(folder_ / "opened.txt");
  const int x = column * g_display.current.cell_width + g_display.current.cell_width / 2;
  const int y = row * g_display.current.cell_height + g_display.current.cell_height / 2;
  const std::string at_value = std::to_string(x) + " " + std::to_string(y);
  const std::string job = read(folder_ / "jobs" / "sample.job");
  const SavedJob before = read_saved_job(folder_ / "jobs" / "sample.job");
  ASSERT_NE(before.polyline_start_flags & NODE_TANGENT, 0);
  struct Case {
    const char* name;
    const char* then;
    bool tangent;
  };
  const Case cases[] = {{"a click on the value", "", false},
                        {"a click on the value, then Enter", "key Enter\nwait 300\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes((folder_ / "jobs" / "sample.job").string(), job);
    EXPECT_EQ(run(open_page + "move " + at_value + "\nwait 300\nclick " + at_value +
                  "\nwait 600\n" + c.then + "dump changed\nkey Esc\nwait 300\nkey Esc\n"
                  "wait 300\nkey Ctrl+S\nwait 500\nclose\n"),
              0)
        << read(folder_ / "stderr.txt");
    const SavedJob after = read_saved_job(folder_ / "jobs" / "sample.job");
    EXPECT_EQ(after.items, before.items) << read(folder_ / "changed.txt");
    EXPECT_EQ((after.polyline_start_flags & NODE_TANGENT) != 0, c.tangent)
        << read(folder_ / "changed.txt");
  }
}

}  // namespace
