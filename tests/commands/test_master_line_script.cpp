// The whole program, headless, on a saved job: a link made parallel to a master line (turned
// only, at a typed separation, at a separation picked from the drawing, or left alone on Esc)
// and made perpendicular to it; Ctrl+S saves, and the job read back holds the link where it went.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "screen/display_mode.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace {

// The node menu's cell of "Make perpendicular".
constexpr int CELL_PERPENDICULAR = 21;
// Where the master line and the separation gauge stand.
constexpr PointF MASTER_START = {0.0f, 10.0f};
constexpr PointF MASTER_END = {20.0f, 10.0f};
constexpr PointF GAUGE_START = {30.0f, 0.0f};
constexpr PointF GAUGE_END = {30.0f, 4.0f};

class MasterLineScript : public PageScriptFixture {
 protected:
  MasterLineScript() : PageScriptFixture("brenvik-master-line-script") {}

  // sample.job: the link to change (ID 1), the master (ID 2) and the gauge (ID 3).
  void save_job(PointF link_start, PointF link_end) {
    reset_job_settings();
    push_list();
    clear_current_list();
    set_item_id(add_polyline({link_start, link_end}, 1), 1);
    set_item_id(add_polyline({MASTER_START, MASTER_END}, 1), 2);
    set_item_id(add_polyline({GAUGE_START, GAUGE_END}, 1), 3);
    g_job_settings.item_id_counter = 3;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    free_current_list();
    pop_list();
    fit_view_to_job({0.0f, std::fmin(0.0f, std::fmin(link_start.y, link_end.y))},
                    {30.0f, 10.0f});
  }

  std::string log() { return read((folder_ / "stderr.txt")); }

  // The saved link's two nodes: the job read back holds the master and the gauge as they were
  // and one more item, the link (an edited item goes to the end of the list).
  void expect_link(PointF start, PointF end) {
    const auto items = job_items(folder_ / "jobs" / "sample.job");
    ASSERT_EQ(items.size(), 3u) << log();
    const auto same = [](const std::vector<PointF>& nodes, PointF a, PointF b) {
      return nodes.size() == 2 && nodes[0].x == a.x && nodes[0].y == a.y && nodes[1].x == b.x &&
             nodes[1].y == b.y;
    };
    std::vector<std::vector<PointF>> others;
    for (const auto& nodes : items)
      if (!same(nodes, MASTER_START, MASTER_END) && !same(nodes, GAUGE_START, GAUGE_END))
        others.push_back(nodes);
    ASSERT_EQ(others.size(), 1u) << "the master or the gauge changed";
    ASSERT_EQ(others[0].size(), 2u);
    EXPECT_NEAR(others[0][0].x, start.x, 1e-3) << log();
    EXPECT_NEAR(others[0][0].y, start.y, 1e-3);
    EXPECT_NEAR(others[0][1].x, end.x, 1e-3);
    EXPECT_NEAR(others[0][1].y, end.y, 1e-3);
  }

  static std::string click_at(PointF p) { return at("move", p) + "wait 300\n" + at("click", p) + "wait 300\n"; }
  // The script's check of the text of a row of the prompt line above the drawing (the menu face,
  // from its third column).
  static std::string prompt_row(int row) {
    const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
    return "expect-text " + std::to_string(2 * menu.cell_width) + " " +
           std::to_string(row * menu.cell_height) + " menu ";
  }
  static std::string save_and_close() { return "wait 200\nkey Ctrl+S\nwait 500\nclose\n"; }
};

// The link (0,0)-(10,2), chosen near its end so that the end moves and the start is the pivot,
// becomes parallel to the horizontal master: its length (sqrt 104) kept, at the separation when
// one was given, measured from the master towards the pivot.
TEST_F(MasterLineScript, MakeParallelTurnsAndSeparatesTheLink) {
  const float length = static_cast<float>(std::sqrt(104.0));
  const PointF near_end = {8.0f, 1.6f};
  // The view first: the steps of the cases click at its pixels.
  save_job({0, 0}, {10, 2});
  struct Case {
    const char* what;
    std::string steps;  // after "p" over the link, before the master is clicked
    bool click_master;
    PointF start, end;
  };
  const Case cases[] = {
      {"turned only", "", true, {0, 0}, {length, 0}},
      {"a typed separation", "type 3\nwait 100\nkey Enter\nwait 200\n", true, {0, 7}, {length, 7}},
      {"a separation picked as two nodes",
       "type P\nwait 200\n" + click_at(GAUGE_START) + click_at(GAUGE_END), true, {0, 6},
       {length, 6}},
      {"a typed separation changed by a picked one",
       "type 3\nkey Enter\nwait 200\ntype p\nwait 200\n" + click_at(GAUGE_START) +
           click_at(GAUGE_END),
       true, {0, 6}, {length, 6}},
      {"a cancelled distance pick keeps the typed separation",
       "type 2\nkey Enter\nwait 200\ntype P\nwait 200\nkey Esc\nwait 200\n", true, {0, 8},
       {length, 8}},
      // Below 0 the separation is refused with a word (answered): the link is turned only.
      {"a negative separation refused", "type -3\nkey Enter\nwait 200\nkey Enter\nwait 200\n",
       true, {0, 0}, {length, 0}},
      {"Esc leaves the link", "key Esc\nwait 200\n", false, {0, 0}, {10, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_job({0, 0}, {10, 2});
    std::string script = open_sample_job() + at("move", near_end) + "wait 300\ntype p\nwait 300\n";
    script += c.steps;
    if (c.click_master) script += click_at({15.0f, 10.0f});
    script += save_and_close();
    ASSERT_EQ(run(script), 0) << log();
    expect_link(c.start, c.end);
  }
}

// The prompts of the distance step stand on the prompt line, every line of them: P asks for the
// distance, and once a distance is given it is shown with four decimals.
TEST_F(MasterLineScript, MakeParallelPromptShowsTheSeparation) {
  save_job({0, 0}, {10, 2});
  std::string script = open_sample_job() + at("move", {8.0f, 1.6f}) + "wait 300\ntype p\nwait 300\n";
  script += prompt_row(1) + "If you want a separation distance, type it now, or\n";
  script += prompt_row(2) + "press P to pick a distance using items in the drawing.\n";
  script += "type P\nwait 300\n" + prompt_row(0) +
            "Specify the distance you want to separate this link from whatever line\n";
  script += prompt_row(1) + "you want it to become parallel to.\n";
  script += click_at(GAUGE_START) + click_at(GAUGE_END);
  script += prompt_row(0) + "The offset distance is 4.0000  Now select the line that this one is to\n";
  script += "type 2.5\nkey Enter\nwait 300\n" + prompt_row(0) + "The offset distance is 2.5000\n";
  script += prompt_row(2) + "type the new distance or press P to pick a distance.\n";
  script += "key Esc\nwait 200\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
}

// Made perpendicular through the node menu: an end nearer the master than the pivot drops onto
// the pivot's foot on it; an end farther away turns about the pivot to stand square to it.
TEST_F(MasterLineScript, MakePerpendicularStandsTheLinkSquareToTheMaster) {
  struct Case {
    const char* what;
    PointF link_end;
    PointF chosen_at;  // near the link's end
    PointF want_end;
  };
  const float length = static_cast<float>(std::sqrt(104.0));
  const Case cases[] = {
      {"the end nearer the master goes to the foot", {10, 2}, {8.0f, 1.6f}, {0, 10}},
      {"the end farther away turns about the pivot", {10, -2}, {8.0f, -1.6f}, {0, -length}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_job({0, 0}, c.link_end);
    std::string script = open_sample_job() + node_command_at(c.chosen_at, CELL_PERPENDICULAR);
    script += click_at({15.0f, 10.0f}) + save_and_close();
    ASSERT_EQ(run(script), 0) << log();
    expect_link({0, 0}, c.want_end);
  }
}

}  // namespace
