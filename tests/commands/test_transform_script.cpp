// The whole program, headless, on a saved job: MOVE puts a node on a typed point, PASTE places
// the clipboard by a click and in place by Enter (taken back with Ctrl+Z), ROTATE turns on its
// snap and SCALE follows the pointer or a typed factor; Ctrl+S saves, and the job read back holds
// what was done.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/symmetric_polyline.h"
#include "geometry/polyline_ends.h"
#include "geometry/symmetric_nodes.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/geometry/symmetry_oracle.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class TransformScript : public PageScriptFixture {
 protected:
  TransformScript() : PageScriptFixture("brenvik-transform-script") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    write_corner_sample_job();
  }


  // The saved job's items, each as its nodes.
  std::vector<std::vector<PointF>> saved_items() { return job_items(folder_ / "jobs" / "sample.job"); }

  // The saved job read back as the current list over a pushed one (the caller frees and pops
  // it): its first drawn item, or null.
  DrawingItem* read_back_first_item() {
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
    DrawingItem* item = g_lists.current.first;
    while (item != nullptr && (item_type(item) == 0 || item->extra.empty())) item = item->next;
    return item;
  }

  std::string log() { return read_file_bytes((folder_ / "stderr.txt").string()); }
  std::string dump(const char* name) {
    return read_file_bytes((folder_ / (std::string(name) + ".txt")).string());
  }

  // A closed outline, its first node (the apex) on the line x = 5, saved as the job.
  void save_house() {
    push_list();
    clear_current_list();
    DrawingItem* house = add_polyline({{5, 10}, {0, 6}, {0, 0}, {10, 0}, {10, 6}, {5, 10}}, 1);
    close_if_touching(house);
    set_item_id(house, 1);
    g_job_settings.item_id_counter = 1;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    free_current_list();
    pop_list();
  }

  // The right button over the outline's left side opens the node menu; its Change cell, the
  // Symmetry submenu (dumped as "submenu") and "Make it symmetric" (a closed outline whose first
  // node is loose takes its line through that node and the middle, with no angle to ask).
  static std::string make_symmetric_through_menus() {
    std::string s = at("move", {0.0f, 3.0f}) + "wait 300\n";
    int x = 0, y = 0;
    pixel_of({0.0f, 3.0f}, &x, &y);
    s += "click " + std::to_string(x) + " " + std::to_string(y) + " right\nwait 200\n";
    s += "key Right\nkey Right\nkey Right\nkey Enter\nwait 300\n";
    s += "type s\nwait 200\ndump submenu\ntype s\nwait 500\n";
    return s;
  }

  // A click on the node at `from`, the pointer moved to `to` in two steps and a click there.
  static std::string drag_node(PointF from, PointF to) {
    const PointF half{(from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f};
    return at("move", from) + "wait 300\n" + at("click", from) + "wait 100\n" + at("move", half) +
           "wait 100\n" + at("move", to) + "wait 100\n" + at("click", to) + "wait 300\n";
  }

  void expect_nodes(const std::vector<PointF>& want, double tolerance) {
    const auto items = saved_items();
    ASSERT_EQ(items.size(), 1u) << log();
    ASSERT_EQ(items[0].size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(items[0][k].x, want[k].x, tolerance) << "node " << k << log();
      EXPECT_NEAR(items[0][k].y, want[k].y, tolerance) << "node " << k;
    }
  }
};

// The node menu's cells of the commands.
constexpr int CELL_SCALE = 6;
constexpr int CELL_ROTATE = 10;

TEST_F(TransformScript, MoveCommandPutsANodeOnTypedCoordinates) {
  std::string script = open_sample_job();
  script += at("move", {5.0f, 6.0f}) + "wait 200\nkey m\nwait 200\ntype 30,40\nkey Enter\nwait 200\n";
  script += at("move", {10.0f, 0.0f}) + "wait 300\n" + at("click", {10.0f, 0.0f}) + "wait 300\n";
  script += "key Esc\nwait 200\nkey Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  const auto items = saved_items();
  ASSERT_EQ(items.size(), 1u) << log();
  ASSERT_EQ(items[0].size(), 3u);
  EXPECT_NEAR(items[0][1].x, 30.0, 1e-4) << log();
  EXPECT_NEAR(items[0][1].y, 40.0, 1e-4);
  EXPECT_NEAR(items[0][0].x, 0.0, 1e-4);
  EXPECT_NEAR(items[0][2].y, 10.0, 1e-4);
}

TEST_F(TransformScript, PasteByClickStaysAndPasteByEnterIsTakenBack) {
  std::string script = open_sample_job();
  // Ctrl+C over the line, Ctrl+V away from it and a click there.
  script += at("move", {5.0f, 0.0f}) + "wait 300\nkey Ctrl+C\nwait 100\n";
  script += at("move", {2.0f, 6.0f}) + "wait 300\nkey Ctrl+V\nwait 200\n";
  script += at("move", {2.5f, 6.0f}) + "wait 200\n" + at("click", {2.5f, 6.0f}) + "wait 300\n";
  // Ctrl+V with Enter puts a copy back in place; Ctrl+Z takes it back.
  script += at("move", {3.0f, 8.0f}) + "wait 300\nkey Ctrl+V\nwait 200\nkey Enter\nwait 300\n";
  script += "key Ctrl+Z\nwait 300\nkey Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  const auto items = saved_items();
  ASSERT_EQ(items.size(), 2u) << log();
  // The clicked copy's lower-left corner is on the click.
  EXPECT_NEAR(items[1][0].x, 2.5, 0.1) << log();
  EXPECT_NEAR(items[1][0].y, 6.0, 0.1);
  EXPECT_NEAR(items[1][1].x - items[1][0].x, 10.0, 1e-4);
  EXPECT_NEAR(items[1][2].y - items[1][1].y, 10.0, 1e-4);
}

// The main menu's "Transform all items": a quarter turn about the middle of the drawing, then a
// mirror about the level line through it (the dialog's OK as it opens); saved and read back.
TEST_F(TransformScript, TransformAllItemsFromTheMainMenuTurnsAndMirrorsTheDrawing) {
  std::string script = open_sample_job();
  script += at("move", {3.0f, 6.0f}) + "wait 300\n";
  script += "key Escape\nwait 200\ntype r\nwait 200\ntype 9\nwait 500\n";
  script += "key Escape\nwait 200\ntype r\nwait 200\ntype m\nwait 300\nkey Enter\nwait 500\n";
  script += "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  const auto items = saved_items();
  ASSERT_EQ(items.size(), 1u) << log();
  ASSERT_EQ(items[0].size(), 3u);
  // (0,0) (10,0) (10,10) turned about (5,5): (10,0) (10,10) (0,10); mirrored: y becomes 10 - y.
  const PointF want[3] = {{10, 10}, {10, 0}, {0, 0}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(items[0][k].x, want[k].x, 1e-3) << "node " << k << log();
    EXPECT_NEAR(items[0][k].y, want[k].y, 1e-3) << "node " << k;
  }
}

// ROTATE about the clicked start node with the snap set to 15 degrees (key i): the pointer at
// 44 degrees turns the polyline by 30, the quotient cut rather than rounded.
TEST_F(TransformScript, RotateOnItsSnapTurnsByTheWholeStepsBelowThePointer) {
  std::string script = open_sample_job() + node_command_at({0.0f, 0.0f}, CELL_ROTATE);
  script += "key i\nwait 200\ntype 15\nkey Enter\nwait 200\n";
  const double a = 44.0 * std::acos(-1.0) / 180.0;
  const PointF pointer{static_cast<float>(8 * std::cos(a)), static_cast<float>(8 * std::sin(a))};
  script += at("move", pointer) + "wait 300\nkey Enter\nwait 300\n";
  script += "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  const double t = 30.0 * std::acos(-1.0) / 180.0;
  const auto turned = [t](float x, float y) {
    return PointF{static_cast<float>(x * std::cos(t) - y * std::sin(t)),
                  static_cast<float>(x * std::sin(t) + y * std::cos(t))};
  };
  expect_nodes({{0, 0}, turned(10, 0), turned(10, 10)}, 1e-3);
}

// SCALE about the clicked start node: ten pixels right and ten back show a total of 1.000 and
// leave the polyline as it was; a typed 0 is refused with the message and changes nothing, and
// a typed 2 then doubles it.
TEST_F(TransformScript, ScaleThereAndBackGivesOneAndATypedZeroIsRefused) {
  int x = 0, y = 0;
  pixel_of({0.0f, 0.0f}, &x, &y);
  const auto px = [y](int at_x) {
    return "move " + std::to_string(at_x) + " " + std::to_string(y) + "\nwait 100\n";
  };
  std::string script = open_sample_job() + node_command_at({0.0f, 0.0f}, CELL_SCALE);
  script += px(x + 10) + px(x) + "dump total\nkey Enter\nwait 300\n";
  script += "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  EXPECT_NE(dump("total").find("1.000"), std::string::npos) << dump("total");
  expect_nodes({{0, 0}, {10, 0}, {10, 10}}, 1e-4);

  script = open_sample_job() + node_command_at({0.0f, 0.0f}, CELL_SCALE);
  script += "type 0\nkey Enter\nwait 300\ndump refused\nkey Escape\nwait 200\n";
  script += "type 2\nkey Enter\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  EXPECT_NE(dump("refused").find("The scale factor must be above 0."), std::string::npos)
      << dump("refused");
  expect_nodes({{0, 0}, {20, 0}, {20, 20}}, 1e-4);
}

// A closed outline made symmetric (its first node, the apex, on the line x = 5) and saved; in the
// program a node of the second half is dragged and Ctrl+S pressed: the job read back holds a
// "Dual" polyline whose halves mirror each other about its marker, the dragged node where it was
// dropped and its partner mirrored about x = 5.
TEST_F(TransformScript, SymmetricPolylineMadeAndDraggedIsSavedSymmetric) {
  push_list();
  clear_current_list();
  DrawingItem* house = add_polyline({{5, 10}, {0, 6}, {0, 0}, {10, 0}, {10, 6}, {5, 10}}, 1);
  close_if_touching(house);
  ASSERT_EQ(make_symmetric_polyline(house, 'p'), 5);
  ASSERT_EQ(symmetry_enforce(house), 1);
  set_item_id(house, 1);
  g_job_settings.item_id_counter = 1;
  ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
  free_current_list();
  pop_list();

  std::string script = open_sample_job() + drag_node({10.0f, 6.0f}, {11.0f, 7.0f});
  script += "key Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  DrawingItem* item = read_back_first_item();
  ASSERT_NE(item, nullptr) << log();
  const LinkRecord* r = item_nodes(item);
  EXPECT_NE(r[0].node_flags & NODE_DUAL, 0) << "made symmetric " << log();
  ASSERT_EQ(item_link_count(item), 7) << "the marker and the five own links";
  expect_symmetric(item, "saved");
  const double pixel = (g_view.view_right - g_view.view_left) / 500.0;
  EXPECT_NEAR(r[6].point.x, 11.0, pixel) << "the dragged node";
  EXPECT_NEAR(r[6].point.y, 7.0, pixel);
  EXPECT_NEAR(r[3].point.x, -1.0, 2 * pixel) << "its partner";
  EXPECT_NEAR(r[3].point.y, 7.0, 2 * pixel);
  free_current_list();
  pop_list();
}

// A closed outline (its first node, the apex, on the line x = 5) made symmetric through the node
// menu: its Change cell, the Symmetry submenu, "Make it symmetric" (a closed outline whose first
// node is loose takes its line through that node and the middle, with no angle to ask); Ctrl+S,
// and the job read back holds a "Dual" polyline whose halves mirror each other about x = 5.
TEST_F(TransformScript, SymmetricPolylineMadeThroughTheNodeMenuIsSavedSymmetric) {
  save_house();
  std::string script = open_sample_job() + make_symmetric_through_menus();
  script += "key Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  EXPECT_NE(dump("submenu").find("Make it symmetric"), std::string::npos) << dump("submenu");
  DrawingItem* item = read_back_first_item();
  ASSERT_NE(item, nullptr) << log();
  const LinkRecord* r = item_nodes(item);
  EXPECT_NE(r[0].node_flags & NODE_DUAL, 0) << "made symmetric " << log();
  ASSERT_EQ(item_link_count(item), 7) << "the marker and the five own links";
  expect_symmetric(item, "saved");
  EXPECT_NEAR(r[0].point.x, 5.0, 1e-4) << "the line is x = 5";
  EXPECT_NEAR(r[1].point.x, 5.0, 1e-4);
  EXPECT_NEAR(r[3].point.x, 0.0, 1e-4) << "the outline is where it was";
  EXPECT_NEAR(r[6].point.x, 10.0, 1e-4);
  free_current_list();
  pop_list();
}

// Made symmetric through the node menu and, right after, a node of the second half dragged: the
// node moves and its partner follows. (The side panel had shown the link the menu was opened on;
// the hover that then left it was kept until the pointer left the drawing, so the click on the
// node found nothing to drag.)
TEST_F(TransformScript, NodeDraggedRightAfterMakingItSymmetricThroughTheMenusMoves) {
  save_house();
  std::string script = open_sample_job() + make_symmetric_through_menus();
  script += drag_node({10.0f, 6.0f}, {11.0f, 7.0f}) + "key Ctrl+S\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();
  DrawingItem* item = read_back_first_item();
  ASSERT_NE(item, nullptr) << log();
  ASSERT_EQ(item_link_count(item), 7) << "the marker and the five own links";
  expect_symmetric(item, "saved");
  const LinkRecord* r = item_nodes(item);
  const double pixel = (g_view.view_right - g_view.view_left) / 500.0;
  EXPECT_NEAR(r[6].point.x, 11.0, pixel) << "the dragged node " << log();
  EXPECT_NEAR(r[6].point.y, 7.0, pixel);
  EXPECT_NEAR(r[3].point.x, -1.0, 2 * pixel) << "its partner";
  EXPECT_NEAR(r[3].point.y, 7.0, 2 * pixel);
  free_current_list();
  pop_list();
}

}  // namespace
