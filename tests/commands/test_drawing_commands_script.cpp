// The drawing commands through the whole program, headless, on a saved job: what the user clicks
// and types, the job saved with Ctrl+S and read back, and the cells the page shows.
#include <filesystem>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "records/job_settings.h"
#include "tests/editor/page_script_fixture.h"

namespace {

class DrawingCommandsScript : public PageScriptFixture {
 protected:
  DrawingCommandsScript() : PageScriptFixture("brenvik-drawing-commands-script") {}

  std::filesystem::path job() const { return folder_ / "jobs" / "sample.job"; }
  std::string log() { return read_file_bytes((folder_ / "stderr.txt").string()); }
  std::string dump(const char* name) {
    return read_file_bytes((folder_ / (std::string(name) + ".txt")).string());
  }

  // sample.job with these polylines (IDs from 1) and the view the page fits them to.
  void save_polylines(const std::vector<std::vector<PointF>>& lines, PointF low, PointF high) {
    reset_job_settings();
    push_list();
    clear_current_list();
    int32_t id = 0;
    for (const auto& points : lines) set_item_id(add_polyline(points), ++id);
    g_job_settings.item_id_counter = id;
    ASSERT_EQ(write_job_to_path(job().string()), 0);
    free_current_list();
    pop_list();
    fit_view_to_job(low, high);
  }

  // A click at a world point after the pointer has rested there (the hover finds what is under it).
  static std::string click_after_rest(PointF p) {
    return at("move", p) + "wait 300\n" + at("click", p) + "wait 300\n";
  }

  static void expect_nodes(const std::vector<PointF>& got, const std::vector<PointF>& want,
                           double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(got[k].x, want[k].x, tolerance) << "node " << k;
      EXPECT_NEAR(got[k].y, want[k].y, tolerance) << "node " << k;
    }
  }
};

// TRIM and/or EXTEND against the line x = 60: a click anywhere on the short line (50,20)-(57,20)
// lengthens it to the boundary; the end beyond which the boundary lies moves, whichever part of
// the line was clicked, and the line keeps its direction. Done and Esc both keep the change,
// and Ctrl+S saves it.
TEST_F(DrawingCommandsScript, ExtendLengthensTheLineWhereverItIsClickedAndTheChangeIsSaved) {
  // The panel's "Done" at the top right of the prompt strip.
  static constexpr char DONE_BUTTON[] = "move 978 11\nwait 300\nclick 978 11\n";
  struct Case {
    float click_x;
    const char* leave;
  };
  const Case cases[] = {{52.0f, "key Esc\n"}, {56.0f, "key Esc\n"}, {57.0f, "key Enter\n"},
                        {57.0f, DONE_BUTTON}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click_x);
    save_polylines({{{60, 0}, {60, 40}}, {{50, 20}, {57, 20}}}, {50, 0}, {60, 40});
    std::string script = open_sample_job() + at("move", {55, 35}) + "wait 300\ntype x\nwait 300\n";
    script += click_after_rest({60, 10});
    script += click_after_rest({c.click_x, 20});
    script += c.leave;
    script += "wait 300\nkey Ctrl+S\nwait 500\nclose\n";
    ASSERT_EQ(run(script), 0) << log();
    const auto items = job_items(job());
    ASSERT_EQ(items.size(), 2u) << log();
    expect_nodes(items[0], {{60, 0}, {60, 40}}, 1e-4);
    expect_nodes(items[1], {{50, 20}, {60, 20}}, 1e-4);
  }
}

}  // namespace
