// The whole program, headless, opens a job on the Drawing page with Ctrl+O: the job is fitted at
// 85 % and its items, on layers of their own colours, stand where the job puts them, the circle
// round. The pixels to look at are worked out here from the job's geometry and the page's layout
// at the runner's screen size; the runner checks them and writes the picture.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/page_strip.h"
#include "editor/view_state.h"
#include "screen/display_mode.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "platform/image_library.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class DrawingPageScriptTest : public PageScriptFixture {
 protected:
  DrawingPageScriptTest() : PageScriptFixture("brenvik-drawing-page") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    // The sample job stores the default layer colours, which the fixture has.
    // The job: a line (0,0)-(10,0) on layer 1, a circle of radius 5 about (20,5) on layer 2
    // and a point at (3,4) on layer 3, the points' circle 0.2 wide; its extents are
    // (0,-0.2)-(25,10).
    reset_job_settings();
    push_list();
    clear_current_list();
    set_item_id(add_polyline({{0, 0}, {10, 0}}, 1), 1);
    set_item_id(add_circle({20, 5}, 5.0f, 2), 2);
    DrawingItem* point = add_item(ITEM_POINT, 1, 3);
    LinkRecord* r = item_nodes(point);
    r[0].point = r[1].point = {3, 4};
    r[0].code = LINK_POINT - 0.2f;
    r[0].node_flags = NODE_FIRST;
    r[1].node_flags = NODE_CLOSING;
    item_bounding_boxes(point);
    set_item_id(point, 3);
    g_job_settings.item_id_counter = 3;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    free_current_list();
    pop_list();
  }

  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_OUTPUT") != nullptr)
      fs::copy_file(folder_ / "opened.png", std::getenv("BRENVIK_KEEP_TEST_OUTPUT"),
                    fs::copy_options::overwrite_existing);
    PageScriptFixture::TearDown();
  }

  // The colour of a layer of the sample job, as six hex digits of a pixel.
  static std::string layer_colour(int layer) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", layer_pixel(layer));
    return text;
  }

  static std::string expect_pixel(int x, int y, const char* colour) {
    char line[64];
    std::snprintf(line, sizeof line, "expect-pixel %d %d %s\n", x, y, colour);
    return line;
  }

  std::string read(const std::string& name) {
    std::ifstream file(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The items a job file holds: type, ID as stored, layer and every node's point and Z, one line
  // each, in ID order (an item that undo brings back stands at the end of the drawing).
  std::string job_items(const std::string& name) {
    push_list();
    clear_current_list();
    std::string text;
    std::map<int32_t, std::string> lines;
    if (read_job_file((folder_ / "jobs" / name).string(), nullptr) != 0) text = "unreadable";
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      if (item_type(item) == 0 || item->extra.empty()) continue;
      char line[96];
      std::snprintf(line, sizeof line, "type %d id %d layer %d:", item_type(item), item_id(item),
                    item_layer(item));
      std::string& out = lines[item_id(item)];
      out += line;
      const LinkRecord* r = item_nodes(item);
      for (int32_t i = 0; i <= item_link_count(item); ++i) {
        std::snprintf(line, sizeof line, " (%g %g z %g)", r[i].point.x, r[i].point.y, r[i].z);
        out += line;
      }
      out += "\n";
    }
    for (const auto& [id, line] : lines) text += line;
    free_current_list();
    pop_list();
    return text;
  }

  // The start of every script: the sample job opened with Ctrl+O, fitted.


  // The view the page fits the sample job to.
  static void fit_sample_view() {
    fit_view_to_job({0.0f, -0.2f}, {25.0f, 10.0f});
  }

};

TEST_F(DrawingPageScriptTest, CtrlOOpensAJobFittedAndDrawnWhereItsItemsStand) {
  fit_view_to_job({0.0f, 0.0f}, {25.0f, 10.0f});
  const double r = 5.0 * g_view.scale_x;
  ASSERT_GT(r, 20.0);
  int cx = 0, cy = 0;
  pixel_of({20.0f, 5.0f}, &cx, &cy);
  std::string script = "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  // Colours of the job's layers, as the picture shows them: the line's on layer 1 and the
  // circle's on layer 2 differ, and neither is the white of the drawing area.
  int lx = 0, ly = 0;
  pixel_of({5.0f, 0.0f}, &lx, &ly);
  // The circle is round: it stands at its radius across, up, down and on a diagonal, within a
  // pixel, and its middle and the ring's outside are white.
  const int ri = static_cast<int>(std::lround(r));
  const int rd = static_cast<int>(std::lround(r / std::sqrt(2.0)));
  script += expect_pixel(cx, cy, "FFFFFF");
  script += expect_pixel(cx + ri + 6, cy, "FFFFFF");
  script += expect_pixel(cx, cy - ri - 6, "FFFFFF");
  script += "png opened\ndump opened\n";
  for (const auto& [dx, dy] : {std::pair{ri, 0}, std::pair{-ri, 0}, std::pair{0, ri},
                               std::pair{0, -ri}, std::pair{rd, -rd}, std::pair{-rd, rd}})
    script += "expect-pixel " + std::to_string(cx + dx) + " " + std::to_string(cy + dy) + " " +
              layer_colour(2) + " 1\n";
  // The line along the bottom and the drill point's dot at (3, 4).
  script += "expect-pixel " + std::to_string(lx) + " " + std::to_string(ly) + " " +
            layer_colour(1) + " 1\n";
  int px = 0, py = 0;
  pixel_of({3.0f, 4.0f}, &px, &py);
  script += "expect-pixel " + std::to_string(px) + " " + std::to_string(py) + " " +
            layer_colour(3) + " 1\n";
  script += "close\n";
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  EXPECT_EQ(read("stderr.txt").find("expected"), std::string::npos) << read("stderr.txt");
  EXPECT_NE(layer_colour(1), layer_colour(2));
}

// Key z over a line's node asks for its Z; "2.5" and Enter set it, Ctrl+S saves it in the job.
TEST_F(DrawingPageScriptTest, KeyZSetsAHoveredNodesHeightAndCtrlSSavesIt) {
  fit_sample_view();
  const std::string before = job_items("sample.job");
  std::string script = open_sample_job();
  script += at("move", {0.0f, 0.0f}) + "wait 300\nkey z\nwait 100\ntype 2.5\nkey Enter\n";
  script += "wait 100\nkey Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  const std::string after = job_items("sample.job");
  EXPECT_NE(after.find("type 4 id 1 layer 1: (0 0 z 2.5) (10 0 z 0)"), std::string::npos)
      << after;
  ASSERT_NE(after.find('\n'), std::string::npos);
  // Nothing else changed.
  EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n')));
}

// Items marked by a window are deleted from the Marks menu; Ctrl+Z brings them back with their
// IDs. The first save holds the drawing without them (it is the backup after the second save).
TEST_F(DrawingPageScriptTest, MarksMenuDeleteIsUndoneWithTheItemsIDs) {
  fit_sample_view();
  const std::string before = job_items("sample.job");
  std::string script = open_sample_job();
  // The right button's tool menu over nothing: the second tool, "Mark items", to the left.
  script += at("move", {5.0f, 8.0f}) + "wait 200\n" + at("click", {5.0f, 8.0f}, "right");
  script += "wait 100\nkey Right\nkey Enter\nwait 200\n";
  // A window round the circle only, dragged: the button is held longer than a click.
  script += at("press", {14.0f, -1.0f}) + "wait 100\n" + at("move", {20.0f, 5.0f}) +
            at("move", {26.0f, 11.0f}) + "wait 400\n" + at("release", {26.0f, 11.0f}) +
            "wait 300\n";
  ScreenControl* marks = page_strip_control(STRIP_MARKS);
  ASSERT_NE(marks, nullptr);
  layout_control(marks);
  script += "click " + std::to_string(marks->x + 4) + " " + std::to_string(marks->y + 4) +
            "\nwait 200\nkey d\nwait 300\n";
  // The save's notice closes by itself before the next key.
  script += "key Ctrl+S\nwait 1500\nkey Ctrl+Z\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  const std::string deleted = job_items("sample.BAK");
  EXPECT_EQ(deleted.find("type 7"), std::string::npos) << deleted;
  EXPECT_NE(deleted.find("type 4 id 1"), std::string::npos) << deleted;
  EXPECT_EQ(job_items("sample.job"), before);
}

// Closing the program with an unsaved change asks first: Esc stays, and the change is lost only
// when the user discards it.
TEST_F(DrawingPageScriptTest, QuittingAChangedJobAsksFirst) {
  fit_sample_view();
  const std::string before = job_items("sample.job");
  std::string script = open_sample_job();
  script += at("move", {0.0f, 0.0f}) + "wait 300\nkey z\nwait 100\ntype 1\nkey Enter\n";
  script += "wait 100\nclose\nwait 100\ndump asked\nkey Escape\nwait 100\ndump stayed\n";
  script += "close\nwait 100\nkey d\n";
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  EXPECT_NE(read("asked.txt").find("Save them first?"), std::string::npos) << read("asked.txt");
  EXPECT_EQ(read("stayed.txt").find("Save them first?"), std::string::npos);
  EXPECT_EQ(job_items("sample.job"), before);
}

}  // namespace

namespace {

// Key e over the circle opens its page beside the drawing: a new radius is in the job that
// Ctrl+S saves; Ctrl+Z takes the whole visit back, and the next save holds the old radius. The
// first save is the backup after the second.
TEST_F(DrawingPageScriptTest, KeyEEditsAHoveredCirclesRadiusAndCtrlZUndoesIt) {
  fit_sample_view();
  const std::string before = job_items("sample.job");
  ASSERT_NE(before.find("type 7 id 2 layer 2: (25 5 z 0) (25 5 z 0)"), std::string::npos)
      << before;
  std::string script = open_sample_job();
  script += at("move", {25.0f, 5.0f}) + "wait 300\nkey e\nwait 300\n";
  // Down to the radius; Backspace opens it for typing, the second one takes its 5 away. Esc
  // closes the page, and the main menu it opens.
  script += "key Down\nkey Down\nwait 100\nkey Backspace\nwait 100\nkey Backspace\nwait 100\n";
  script += "type 7\nwait 100\nkey Enter\nwait 200\ndump page\n";
  script += "key Escape\nwait 200\nkey Escape\nwait 200\n";
  // The save's report closes by itself after about a second; a key before would only close it.
  script += "key Ctrl+S\nwait 1500\nkey Ctrl+Z\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  const std::string edited = job_items("sample.BAK");
  EXPECT_NE(edited.find("type 7 id 2 layer 2: (27 5 z 0) (27 5 z 0)"), std::string::npos)
      << edited << read("page.txt");
  EXPECT_EQ(job_items("sample.job"), before);
}

}  // namespace

namespace {

// The side panel of a picture the runner wrote: its pixels from the panel's left edge to the
// screen's right edge, over the rows of the drawing area.
std::vector<uint32_t> side_panel_pixels(const fs::path& png) {
  std::vector<uint32_t> out;
  ImageInfo info;
  ImageDescriptor image;
  if (image_png_info(png.c_str(), &info) != IMAGE_OK ||
      image_alloc(&image, info.width, info.height, info.bits) != IMAGE_OK ||
      image_load_png(png.c_str(), &image) != IMAGE_OK) {
    ADD_FAILURE() << "cannot read " << png;
    return out;
  }
  const ImagePixels& p = *image.image;
  const int left = g_view.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width;
  for (int y = g_view.area_top; y <= g_view.area_bottom && y < p.height; ++y) {
    // Rows are stored bottom row first.
    const uint8_t* line = p.rows.data() + static_cast<size_t>(p.height - 1 - y) * p.row_bytes;
    for (int x = left; x < p.width; ++x) {
      if (p.bits == 24)
        out.push_back((uint32_t{line[3 * x + 2]} << 16) | (uint32_t{line[3 * x + 1]} << 8) |
                      line[3 * x]);
      else if (p.bits == 8)
        out.push_back(p.palette.at(line[x]));
    }
  }
  return out;
}

// The side panel's cells in a dump: the rows of the drawing area from the panel's first column.
std::string side_panel_cells(const std::string& dump) {
  const int cell_height = g_display.presets[FACE_ROLE_NORMAL].cell_height;
  const int cell_width = g_display.presets[FACE_ROLE_NORMAL].cell_width;
  const int first_row = g_view.area_top / cell_height;
  const int last_row = g_view.area_bottom / cell_height;
  const size_t column =
      static_cast<size_t>(g_view.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width /
                          cell_width);
  std::istringstream lines(dump);
  std::string line;
  std::string out;
  for (int row = 0; std::getline(lines, line); ++row) {
    if (row < first_row || row > last_row) continue;
    // Dumps are UTF-8; count code points to the panel's column.
    size_t at = 0;
    for (size_t n = 0; n < column && at < line.size(); ++n) {
      ++at;
      while (at < line.size() && (static_cast<uint8_t>(line[at]) & 0xC0) == 0x80) ++at;
    }
    out += (at < line.size() ? line.substr(at) : std::string()) + "\n";
  }
  return out;
}

// The pointer leaves an item whose page the side panel showed: the panel shows again what it
// shows with nothing hovered, the zoom buttons on a cleared panel, with nothing of the page left
// under or between them; back on the item, the page's text shows again.
TEST_F(DrawingPageScriptTest, AnEndedHoverLeavesTheSidePanelAsWithNothingHovered) {
  fit_sample_view();
  std::string script = open_sample_job();
  script += at("move", {5.0f, 8.0f}) + "wait 300\nsnap nothing\n";
  script += at("move", {25.0f, 5.0f}) + "wait 600\nsnap hovered\n";
  script += at("move", {5.0f, 8.0f}) + "wait 300\nsnap left\n";
  script += at("move", {25.0f, 5.0f}) + "wait 600\nsnap back\nclose\n";
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  const std::vector<uint32_t> nothing = side_panel_pixels(folder_ / "nothing.png");
  const std::vector<uint32_t> hovered = side_panel_pixels(folder_ / "hovered.png");
  ASSERT_FALSE(nothing.empty());
  ASSERT_NE(hovered, nothing) << "the hover showed no page";
  EXPECT_EQ(side_panel_cells(read("left.txt")), side_panel_cells(read("nothing.txt")));
  EXPECT_TRUE(side_panel_pixels(folder_ / "left.png") == nothing) << "pieces of the page stay";
  EXPECT_EQ(side_panel_cells(read("back.txt")), side_panel_cells(read("hovered.txt")));
}

}  // namespace
