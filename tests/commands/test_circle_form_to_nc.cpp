// End to end: the whole program, headless, opens a job, draws a circle from the CIRCLE form with
// a typed centre and radius, and saves; the NC tool makes the program, and the outside G-code
// reader finds every cutting move on that circle.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "job/job_open.h"
#include "platform/image_library.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr double CX = 12.0;
constexpr double CY = 7.0;
constexpr double RADIUS = 4.5;

class CircleFormToNc : public PageScriptFixture, protected MakeNcJob {
 protected:
  CircleFormToNc() : PageScriptFixture("brenvik-circle-form-nc") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    // A small line far from the circle, so the job has something to open.
    make_item(ITEM_POLYLINE, {{40, 40}, {41, 40}}, centerline_cut(0.1f, 0, 1, 10));
    g_job_settings.item_id_counter = 1;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }
};

TEST_F(CircleFormToNc, EveryCutOfTheTypedCircleLiesOnIt) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  // The Draw menu's Circle, then centre X, centre Y and radius typed, Down going on to the next
  // field; Esc leaves the diameter field, Up reaches the OK/Cancel bar (on OK, the circle being
  // complete), Enter takes OK, Esc leaves the fresh form.
  script += "key Alt+D\nwait 200\ntype c\nwait 300\n";
  script += "type 12\nkey Down\nwait 100\ntype 7\nkey Down\nwait 100\n";
  script += "type 4.5\nkey Down\nwait 100\nkey Escape\nwait 100\n";
  script += "key Up\nwait 100\nkey Enter\nwait 300\n";
  script += "key Escape\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  // The saved job holds the circle.
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
  int circles = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item->extra.empty() || item_type(item) != ITEM_CIRCLE) continue;
    ++circles;
    const LinkRecord* r = item_nodes(item);
    EXPECT_NEAR(r[0].centre.x, CX, 1e-4);
    EXPECT_NEAR(r[0].centre.y, CY, 1e-4);
    EXPECT_NEAR(r[0].code, RADIUS, 1e-4);
    EXPECT_NE(item_id(item), 0);
  }
  free_current_list();
  pop_list();
  ASSERT_EQ(circles, 1) << read(folder_ / "stderr.txt");
  // The program: every cutting move that is not the far line's lies on the circle.
  const fs::path out = folder_ / "sample.nc";
  ASSERT_EQ(run_nc_tool(folder_ / "jobs" / "sample.job", out), 0) << read(folder_ / "tool.log");
  Reading reading;
  std::string error;
  ASSERT_TRUE(read_program(out, "0,0,0.1", &reading, &error)) << error;
  int on_circle = 0;
  for (const ReadMove& m : reading.moves) {
    if (m.z1 >= 0.0 || m.z2 >= 0.0) continue;  // rapids and plunges above the work
    if (m.x1 > 30.0 && m.x2 > 30.0) continue;   // the far line
    EXPECT_NEAR(std::hypot(m.x1 - CX, m.y1 - CY), RADIUS, 1e-3) << m.line;
    EXPECT_NEAR(std::hypot(m.x2 - CX, m.y2 - CY), RADIUS, 1e-3) << m.line;
    if (m.arc) {
      EXPECT_NEAR(m.cx, CX, 1e-3) << m.line;
      EXPECT_NEAR(m.cy, CY, 1e-3) << m.line;
    }
    ++on_circle;
  }
  EXPECT_GE(on_circle, 1) << read(out);
}

// The caret bar's place in the side panel of a picture the runner wrote: the top-left pixel of
// the first column whose pixels run nearly a cell high in one of the bar's colours, which no
// letter does; (-1, -1) when no field is marked.
std::pair<int, int> caret_bar_at(const fs::path& png) {
  constexpr uint32_t BAR_COLOURS[] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
  constexpr int LEAST_RUN = 14;
  ImageInfo info;
  ImageDescriptor image;
  if (image_png_info(png.c_str(), &info) != IMAGE_OK ||
      image_alloc(&image, info.width, info.height, info.bits) != IMAGE_OK ||
      image_load_png(png.c_str(), &image) != IMAGE_OK || info.bits != 24) {
    ADD_FAILURE() << "cannot read " << png;
    return {-1, -1};
  }
  const ImagePixels& p = *image.image;
  // Rows are stored bottom row first.
  auto pixel = [&p](int x, int y) {
    const uint8_t* line = p.rows.data() + static_cast<size_t>(p.height - 1 - y) * p.row_bytes;
    return (uint32_t{line[3 * x + 2]} << 16) | (uint32_t{line[3 * x + 1]} << 8) | line[3 * x];
  };
  const int left = g_view.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width;
  for (int x = left; x < p.width; ++x) {
    int run = 0;
    for (int y = g_view.area_top; y <= g_view.area_bottom && y < p.height; ++y) {
      const uint32_t c = pixel(x, y);
      const bool bar = std::find(std::begin(BAR_COLOURS), std::end(BAR_COLOURS), c) !=
                       std::end(BAR_COLOURS);
      run = bar && (run == 0 || c == pixel(x, y - 1)) ? run + 1 : 0;
      if (run >= LEAST_RUN) return {x, y - run + 1};
    }
  }
  return {-1, -1};
}

// The field that has the keys is marked at once: before anything is typed no field is; after
// Down from the centre the "Y only" box is, before its first key and within the first blink,
// and Down again marks the radius box below it.
TEST_F(CircleFormToNc, TheFieldThatHasTheKeysIsMarkedAtOnce) {
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  script += "key Alt+D\nwait 200\ntype c\nwait 300\npng none\n";
  script += "type 12\nkey Down\nwait 20\npng y-only\nkey Down\nwait 20\npng radius\n";
  script += "key Escape\nwait 100\nkey Escape\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  EXPECT_EQ(caret_bar_at(folder_ / "none.png"), std::make_pair(-1, -1));
  const std::pair<int, int> y_only = caret_bar_at(folder_ / "y-only.png");
  const std::pair<int, int> radius = caret_bar_at(folder_ / "radius.png");
  ASSERT_GE(y_only.first, 0);
  ASSERT_GE(radius.first, 0);
  // The boxes stand one under the other, the radius box a row or more below.
  EXPECT_EQ(radius.first, y_only.first);
  EXPECT_GT(radius.second, y_only.second + 10);
}

}  // namespace
