// The drawing tools through the whole program, headless, on a saved job: the middle button's
// "Draw line" places a line node by node until the right button, and a coordinate typed with
// nothing under the cursor draws a polyline by typed nodes that "c" closes; Ctrl+S saves, and the
// job read back holds the new item.
#include <string>
#include <vector>

#include "job/job_file.h"
#include "records/job_settings.h"
#include "tests/editor/page_script_fixture.h"

namespace {

class DrawingToolsScript : public PageScriptFixture {
 protected:
  DrawingToolsScript() : PageScriptFixture("brenvik-drawing-tools-script") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    write_corner_sample_job();
  }

  std::filesystem::path job() const { return folder_ / "jobs" / "sample.job"; }
  std::string log() { return read_file_bytes((folder_ / "stderr.txt").string()); }

  // The saved job holds the sample and one new item with these nodes.
  void expect_new_item(const std::vector<PointF>& want, double tolerance) {
    const auto items = job_items(job());
    ASSERT_EQ(items.size(), 2u) << log();
    ASSERT_EQ(items[1].size(), want.size()) << log();
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(items[1][k].x, want[k].x, tolerance) << "node " << k;
      EXPECT_NEAR(items[1][k].y, want[k].y, tolerance) << "node " << k;
    }
  }
};

// The middle button starts a line at its press; each left click places a node, the right button
// ends the line and drops the link that followed the pointer.
TEST_F(DrawingToolsScript, TheMiddleButtonDrawsALineNodeByNode) {
  std::string script = open_sample_job() + at("move", {2.0f, 2.0f}) + "wait 300\n";
  script += at("click", {2.0f, 2.0f}, "middle") + "wait 200\n";
  for (PointF p : {PointF{8.0f, 2.0f}, PointF{8.0f, 8.0f}})
    script += at("move", p) + "wait 200\n" + at("click", p) + "wait 200\n";
  script += at("move", {4.0f, 9.0f}) + "wait 200\n" + at("click", {4.0f, 9.0f}, "right");
  script += "wait 300\nkey Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  const double pixel = (g_view.view_right - g_view.view_left) / 500.0;
  expect_new_item({{2, 2}, {8, 2}, {8, 8}}, 2 * pixel);
}

// A digit typed over empty drawing starts a polyline by typed nodes, that digit its first
// character; Enter takes each node and "c" (with Enter) closes the outline through its first node. (The
// digit went back behind the keys typed after it: "2,3" typed at once was read as ",32".)
TEST_F(DrawingToolsScript, ADigitTypedOverNothingDrawsAPolylineByTypedNodes) {
  std::string script = open_sample_job() + at("move", {3.0f, 7.0f}) + "wait 300\n";
  for (const char* node : {"2,3", "6,3", "6,6"})
    script += std::string("type ") + node + "\nkey Enter\nwait 200\n";
  script += "type c\nkey Enter\nwait 300\nkey Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  expect_new_item({{2, 3}, {6, 3}, {6, 6}, {2, 3}}, 1e-4);
}

}  // namespace
