// The whole program, headless, on the Drawing page: its read-outs (the node under the pointer,
// the reference point of typed coordinates, the coordinate read-out) stand beside the labels and
// help lines, never over them.
#include <filesystem>
#include <string>

#include "platform/font.h"
#include "shell/headless_script.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/png_surface.h"

namespace fs = std::filesystem;

namespace {

class ReadOutsRun : public PageScriptFixture {
 protected:
  ReadOutsRun() : PageScriptFixture("brenvik-read-outs") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    // A line (0,0)-(10,0) and a circle of radius 5 about (20,5).
    reset_job_settings();
    push_list();
    clear_current_list();
    set_item_id(add_polyline({{0, 0}, {10, 0}}, 1), 1);
    set_item_id(add_circle({20, 5}, 5.0f, 2), 2);
    g_job_settings.item_id_counter = 2;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    free_current_list();
    pop_list();
  }
};

}  // namespace

namespace {

// True when the text stands whole in a row of the picture between pixel rows top and bottom,
// in any face of the interface font and at any pixel offset (the read-outs are placed by the
// pixel, off the faces' grids).
bool picture_shows(const fs::path& png, int top, int bottom, const std::string& text) {
  BitmapFont font;
  std::string error;
  Surface screen;
  if (!font_load(std::string(BRENVIK_PROGRAM_DIR) + "/Q5_FONT.FON", &font, &error) ||
      !load_png_surface(png, &screen))
    return false;
  for (const FontFace& face : font.faces)
    for (int y = top; y + face.cell_height <= bottom; ++y)
      for (int x = 0; x < face.cell_width; ++x)
        if (dump_cells_at_pixel(screen, face, x, y, (screen.width - x) / face.cell_width)
                .find(text) != std::string::npos)
          return true;
  return false;
}

// The read-outs of the page and its commands stand beside the labels and help lines, never over
// them: the node under the pointer beside the coordinate read-out, not in the help line of the
// keys; the reference point of typed coordinates left of the coordinate read-out, not under it.
TEST_F(ReadOutsRun, ReadOutsStandBesideLabelsAndHelpLines) {
  fit_view_to_job({0.0f, 0.0f}, {25.0f, 10.0f});
  // The pointer on the line's end node; then typed coordinates on an empty place, the pointer
  // moving on while the next point is awaited.
  const std::string script =
      open_sample_job() + at("move", {9.0f, 0.0f}) + "wait 200\n" + at("move", {10.0f, 0.0f}) +
      "wait 600\npng node\n" + at("move", {15.0f, -0.1f}) +
      "wait 300\ntype 1,1\nkey Enter\nwait 300\n" + at("move", {14.0f, 8.0f}) + "wait 300\n" +
      at("move", {14.5f, 8.5f}) + "wait 300\npng typed\nkey Esc\nwait 300\nkey Esc\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  const fs::path node = folder_ / "node.png", typed = folder_ / "typed.png";
  const int height = SCREEN_H, band = g_view.area_top;
  // The node's read-out is there, and the help line of the keys at the foot reads whole.
  EXPECT_TRUE(picture_shows(node, 0, height, "ode #2: 10., 0."));
  EXPECT_TRUE(picture_shows(node, height - 40, height, "Spacebar or TAB: select different item"));
  // The reference point's label and value, and the coordinate read-out, all whole in the band
  // above the drawing.
  EXPECT_TRUE(picture_shows(typed, 0, band, "Reference point:"));
  EXPECT_TRUE(picture_shows(typed, 0, band, "1.000, 1.000"));
  EXPECT_TRUE(picture_shows(typed, 0, band, "14.500, 8.5"));
}

}  // namespace
