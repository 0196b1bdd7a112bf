// The whole program run headless on the Drawing page: the test's own screen laid out as the
// runner's (1024 x 768, the Drawing page active), so that the pixels a world point falls on are
// worked out here; a fresh folder with the program's data files in `program` and the jobs in
// `jobs`, where the runner starts and its open dialog looks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/page_redraw.h"
#include "editor/page_strip.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

class PageScriptFixture : public EditorFixture {
 protected:
  static constexpr int SCREEN_W = 1024;
  static constexpr int SCREEN_H = 768;

  explicit PageScriptFixture(const char* folder_prefix) : folder_prefix_(folder_prefix) {}

  void SetUp() override {
    EditorFixture::SetUp();
    open_screen(SCREEN_W, SCREEN_H);
    layout_page_tab_strip();
    g_view.drawing_page_active = 1;
    layout_paint_boxes();
    folder_ = make_test_folder(folder_prefix_);
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    std::filesystem::create_directories(folder_ / "jobs");
  }
  // A failed test keeps its folder (its scripts, screens and jobs) for a person to look at.
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(folder_);
    EditorFixture::TearDown();
  }

  // The client pixel of a world point in the view the test set.
  static void pixel_of(PointF p, int* x, int* y) {
    world_to_screen(p, x, y);
    *y += g_view.area_top;
  }

  // Runs the script; the runner's exit code (its stderr in stderr.txt of the folder).
  int run(const std::string& script) {
    return run_headless_script(folder_ / "jobs", folder_ / "program", folder_, script);
  }

  // sample.job in the jobs folder with one polyline (0,0)-(10,0)-(10,10), ID 1, and the view the
  // page fits it to.
  void write_corner_sample_job() {
    reset_job_settings();
    push_list();
    clear_current_list();
    set_item_id(add_polyline({{0, 0}, {10, 0}, {10, 10}}, 1), 1);
    g_job_settings.item_id_counter = 1;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    free_current_list();
    pop_list();
    fit_view_to_job({0.0f, 0.0f}, {10.0f, 10.0f});
  }

  // The view the page fits a job with these extents to: the extents at 85 %.
  static void fit_view_to_job(PointF low, PointF high) {
    g_view.extent_min_x = low.x;
    g_view.extent_min_y = low.y;
    g_view.extent_max_x = high.x;
    g_view.extent_max_y = high.y;
    set_view_to_extents();
    zoom_by(0.85f);
    pan_to_window(0);
  }

  // A script step at a world point ("move X Y", "click X Y"), with a button name when given.
  static std::string at(const char* command, PointF p, const char* button = "") {
    int x = 0, y = 0;
    pixel_of(p, &x, &y);
    std::string s = std::string(command) + " " + std::to_string(x) + " " + std::to_string(y);
    if (button[0] != 0) s += std::string(" ") + button;
    return s + "\n";
  }

  // The right button over the item at `p` opens the node menu (four cells a row, the first one
  // lit); the arrows go to `cell` and Enter gives it to the left button, which a click at `p`
  // then runs with `p` as its base point.
  static std::string node_command_at(PointF p, int cell) {
    std::string s = at("move", p) + "wait 300\n";
    int x = 0, y = 0;
    pixel_of(p, &x, &y);
    s += "click " + std::to_string(x) + " " + std::to_string(y) + " right\nwait 200\n";
    for (int r = 0; r < cell / 4; ++r) s += "key Down\n";
    for (int c = 0; c < cell % 4; ++c) s += "key Right\n";
    s += "key Enter\nwait 300\n" + at("move", p) + "wait 300\n" + at("click", p) + "wait 300\n";
    return s;
  }

  // The steps that open sample.job through Ctrl+O and the open dialog.
  static std::string open_sample_job() {
    return "move 5 400\nkey Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\n";
  }

  static std::string read(const std::filesystem::path& path) {
    return read_file_bytes(path.string());
  }

  // Runs the NC tool on a job, writing the program to `out`; its exit code (what it printed in
  // tool.log of the folder).
  int run_nc_tool(const std::filesystem::path& job, const std::filesystem::path& out) const {
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                                out.string() + "' > '" + (folder_ / "tool.log").string() + "' 2>&1";
    return std::system(command.c_str());
  }

  // The items of a saved job, each as its node points (the drawing list is left as it was).
  static std::vector<std::vector<PointF>> job_items(const std::filesystem::path& job) {
    std::vector<std::vector<PointF>> out;
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file(job.string(), nullptr), 0);
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      if (item_type(item) == 0 || item->extra.empty()) continue;
      std::vector<PointF> nodes;
      for (int32_t k = 0; k <= item_link_count(item); ++k) nodes.push_back(item_nodes(item)[k].point);
      out.push_back(nodes);
    }
    free_current_list();
    pop_list();
    return out;
  }

  std::filesystem::path folder_;

 private:
  const char* folder_prefix_;
};
