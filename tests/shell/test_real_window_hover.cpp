// The hand acts on what is under it now: a key pressed the moment the pointer arrives on an item
// acts on that item, not on the one it left, and the page an item shows in the side panel stays
// while the pointer travels across the drawing to it, so that a click lands on the row the
// screen showed. The pointer glides at a hand's pace and the key or click comes on arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/cam/cam_item_builder.h"
#include "tests/shell/real_window_jobs.h"
#include "tests/support/real_window.h"

namespace {

// The text and the four drill points of the job of the first journey.
constexpr char TEXT[] = "BRENVIK WORKS";
constexpr PointF TEXT_CENTRE = {2.0f, 2.6f};
constexpr float TEXT_HEIGHT = 0.25f;
const std::vector<PointF> DRILL_POINTS = {
    {1.25f, 3.3f}, {1.75f, 3.3f}, {2.25f, 3.3f}, {2.75f, 3.3f}};

// What a saved job holds that the journeys judge.
struct SavedItems {
  std::string text;
  std::vector<PointF> points;            // the drill points, in the job's order
  std::vector<std::vector<PointF>> other;  // every other item's nodes
};

bool read_saved_items(const std::string& path, SavedItems* saved) {
  if (read_job_file(path, nullptr) != 0) return false;
  *saved = SavedItems{};
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    const LinkRecord* nodes = item_nodes(item);
    if (item_type(item) == ITEM_TEXT) {
      if (!item->extra.empty()) saved->text = item->text;
      continue;
    }
    if (nodes == nullptr) continue;
    if (item_type(item) == ITEM_POINT) {
      saved->points.push_back(nodes[0].point);
      continue;
    }
    std::vector<PointF> points;
    for (int32_t i = 0; i <= item_link_count(item); ++i) points.push_back(nodes[i].point);
    saved->other.push_back(points);
  }
  free_current_list();
  return true;
}

bool near(PointF a, PointF b) {
  return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

bool near_items(const std::vector<std::vector<PointF>>& a,
                const std::vector<std::vector<PointF>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t k = 0; k < a[i].size(); ++k)
      if (!near(a[i][k], b[i][k])) return false;
  }
  return true;
}

// The machining block of an item cut by a tool of an eighth with `operation`, at `order` in the
// machining order.
CamParams eighth_cut(uint8_t operation, int16_t order) {
  return tool_one_cut(operation, order, 0.125f, 0.05f, 10.0f, 12000);
}

// Appends an item of `type` through the nodes, cut as `cam` says; it gets the job's next ID.
DrawingItem* append_cut_item(uint8_t type, const std::vector<CamNode>& nodes,
                             const CamParams& cam) {
  DrawingItem* item = add_cam_item(type, nodes, cam, GEOMETRY_KIND_MACHINABLE);
  set_item_id(item, ++g_job_settings.item_id_counter);
  return item;
}

// A drill point at p.
void append_drill_point(PointF p, int16_t order) {
  append_cut_item(ITEM_POINT, {{p.x, p.y, LINK_POINT}, {p.x, p.y}},
                  eighth_cut(CAM_OP_CENTERLINE, order));
}

// The plate (1,1)-(3,2) as a rectangle item, cut round outside: its page's "Length:" is its first
// edge, along the top from the upper left corner.
void append_plate_rectangle() {
  DrawingItem* plate = append_cut_item(ITEM_RECTANGLE, {{1, 2}, {3, 2}, {3, 1}, {1, 1}, {1, 2}},
                                       eighth_cut(CAM_OP_CONTOUR_OUTSIDE, 1));
  const PointF upper_left = {1.0f, 2.0f};
  build_rectangle_links(plate, &upper_left, 1.0f, 2.0f);
  item_bounding_boxes(plate);
}

// The job the program saved at `base`, its items replaced by those `add` appends, written to
// `path`: the job's settings stay the program's own.
template <typename Add>
bool write_job_of(const std::string& base, const std::string& path, Add add) {
  if (read_job_file(base, nullptr) != 0) return false;
  free_current_list();
  g_job_settings.item_id_counter = 0;
  add();
  const bool written = write_job_to_path(path) == 0;
  free_current_list();
  return written;
}

class RealWindowHover : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // The plate (1,1)-(3,2) typed as a closed polyline and the job saved as NAME.job: the job the
  // journeys build on, with the program's own settings.
  std::string type_plate_and_save(const std::string& name) {
    window_.move(EMPTY_X, EMPTY_Y);
    for (const char* point : {"1,1", "3,1", "3,2", "1,2", "c"}) {
      window_.type(point);
      window_.key("Return");
    }
    return save_new_job(window_, name);
  }

  // A job of the working folder opened through the File menu, by its name; the view it opens
  // in, found from the plate, with the pointer resting off the drawing.
  bool open_job(const std::string& name, DrawingView* view) {
    ::open_job(window_, name, EMPTY_X, EMPTY_Y);
    if (!window_.wait_for_text(name)) return false;
    window_.move(OFF_DRAWING_X, OFF_DRAWING_Y);
    return window_.wait_for_screen([&](const Surface& screen) { return find_plate(screen, view); });
  }

  // The dark pixel nearest to `centre` inside the box from `low` to `high` (drawing units): a
  // pixel of something drawn there. False when the box holds none.
  bool dark_pixel_near(const DrawingView& view, PointF low, PointF high, PointF centre, int* x,
                       int* y) {
    const Surface screen = window_.capture();
    const auto [x0, y1] = view.pixel(low);
    const auto [x1, y0] = view.pixel(high);
    const auto [cx, cy] = view.pixel(centre);
    long best = -1;
    for (int py = std::max(y0, 0); py <= y1 && py < screen.height; ++py)
      for (int px = std::max(x0, 0); px <= x1 && px < screen.width; ++px) {
        if ((screen.pixels[static_cast<size_t>(py) * screen.width + px] & 0xFFFFFF) >= 0x404040)
          continue;
        const long d =
            static_cast<long>(px - cx) * (px - cx) + static_cast<long>(py - cy) * (py - cy);
        if (best < 0 || d < best) {
          best = d;
          *x = px;
          *y = py;
        }
      }
    return best >= 0;
  }

  // The window pixel of the middle of the value cell after a label on the page the side panel
  // shows (in the menu face, cells of 10 x 20 pixels here); false when no row holds the label.
  bool panel_value_pixel(const std::string& label, int* x, int* y) {
    constexpr int MENU_CELL_W = 10, MENU_CELL_H = 20;
    const std::string cells = window_.screen_text(window_.capture(), "qx10x20");
    int row = -1, column = -1;
    if (!find_value_cell(cells, label, &row, &column)) return false;
    *x = column * MENU_CELL_W + MENU_CELL_W / 2;
    *y = row * MENU_CELL_H + MENU_CELL_H / 2;
    return true;
  }

  RealWindow window_{"real_window_hover"};
};

// A job of a plate, a text and four drill points. The pointer rests on a letter of the text (its
// page shows beside the drawing), glides to the last drill point and presses e on arrival, and
// the value typed then is that point's X. The key once opened the text's page, hovered a moment
// before, and the value typed went into the text.
TEST_F(RealWindowHover, TheKeyPressedOnArrivalOpensThePageOfTheItemArrivedOn) {
  const std::string base = type_plate_and_save("base");
  const std::string path = (window_.folder() / "holes.job").string();
  bool text_written = false;
  ASSERT_TRUE(write_job_of(base, path, [&] {
    append_plate_rectangle();
    text_written = append_machined_truetype_text(TEXT, TEXT_CENTRE, TEXT_HEIGHT, 2);
    for (size_t k = 0; k < DRILL_POINTS.size(); ++k)
      append_drill_point(DRILL_POINTS[k], static_cast<int16_t>(3 + k));
  }) && text_written) << "the job could not be written";
  SavedItems before;
  ASSERT_TRUE(read_saved_items(path, &before));
  ASSERT_EQ(before.text, TEXT);
  ASSERT_EQ(before.points.size(), DRILL_POINTS.size());

  DrawingView view;
  ASSERT_TRUE(open_job("holes.job", &view)) << "the job did not open, or its plate was not found";
  window_.shot("opened");
  int letter_x = 0, letter_y = 0;
  ASSERT_TRUE(dark_pixel_near(view, {TEXT_CENTRE.x - 0.8f, TEXT_CENTRE.y - TEXT_HEIGHT},
                              {TEXT_CENTRE.x + 0.8f, TEXT_CENTRE.y + TEXT_HEIGHT}, TEXT_CENTRE,
                              &letter_x, &letter_y))
      << "no letter of the text is drawn";
  window_.move(letter_x, letter_y);
  ASSERT_TRUE(window_.wait_for_text("Font:", 5000)) << "the text's page is not shown";
  window_.shot("on-the-text");

  const auto [point_x, point_y] = view.pixel(DRILL_POINTS.back());
  window_.glide_then_key(letter_x, letter_y, point_x, point_y, GLIDE_MS, "e");
  window_.shot("pressed");
  EXPECT_TRUE(window_.screen_shows(window_.capture(), "Pattern:"))
      << "e opened no drill point's page";
  window_.type("2.6");
  window_.key("Return");
  window_.shot("typed");
  window_.key("Escape");
  window_.key("Escape");
  window_.key("ctrl+s");
  window_.pause_ms(1500);
  SavedItems after;
  ASSERT_TRUE(read_saved_items(path, &after));
  EXPECT_EQ(after.text, TEXT) << "the value typed went into the text";
  ASSERT_EQ(after.points.size(), DRILL_POINTS.size());
  for (size_t k = 0; k + 1 < DRILL_POINTS.size(); ++k)
    EXPECT_TRUE(near(after.points[k], DRILL_POINTS[k])) << "drill point " << k << " moved";
  EXPECT_TRUE(near(after.points.back(), {2.6f, DRILL_POINTS.back().y}))
      << "the point arrived on did not take the X typed: " << after.points.back().x << ", "
      << after.points.back().y;
  EXPECT_TRUE(near_items(after.other, before.other)) << "the plate changed";
}

// A job of a plate with a text on it. The pointer rests on the plate's bottom edge, whose page
// shows in the side panel, then glides up across the drawing to the value of the page's
// "Length:" row and clicks on arrival; the length typed then is the plate's. The page once stayed
// only while moves came faster than the hover delay: a hand that slowed on its way for a fifth
// of a second found the zoom buttons there, and its click fell on "Set center of screen".
TEST_F(RealWindowHover, TheItemsPageStaysWhileThePointerTravelsToIt) {
  const std::string base = type_plate_and_save("base");
  const std::string path = (window_.folder() / "plate.job").string();
  bool text_written = false;
  ASSERT_TRUE(write_job_of(base, path, [&] {
    append_plate_rectangle();
    text_written = append_machined_truetype_text("Plate 7", {2.0f, 1.5f}, 0.15f, 2);
  }) && text_written) << "the job could not be written";
  DrawingView view;
  ASSERT_TRUE(open_job("plate.job", &view)) << "the job did not open, or its plate was not found";
  // On the bottom edge, left of the middle: there whatever length the glides type.
  const auto [edge_x, edge_y] = view.pixel({1.4f, 1.0f});
  window_.move(edge_x, edge_y);
  ASSERT_TRUE(window_.wait_for_text("Length:", 5000)) << "the plate's page is not shown";
  window_.shot("on-the-edge");
  int value_x = 0, value_y = 0;
  ASSERT_TRUE(panel_value_pixel("Length:", &value_x, &value_y)) << "no Length row on the page";

  // A look at the panel on the way, the glide unbroken: a picture a third and two thirds of the
  // way, and on arrival (of the "Operation:" row, which the pointer does not pass over).
  std::vector<bool> page_seen;
  {
    std::thread looker([&] {
      for (int third = 1; third <= 2; ++third) {
        std::this_thread::sleep_for(std::chrono::milliseconds(GLIDE_MS / 3));
        page_seen.push_back(window_.screen_shows(window_.capture(), "Operation:"));
        window_.shot("glide-" + std::to_string(third) + "-of-3");
      }
    });
    window_.glide(edge_x, edge_y, value_x, value_y, GLIDE_MS);
    looker.join();
  }
  page_seen.push_back(window_.screen_shows(window_.capture(), "Operation:"));
  window_.shot("arrived");
  EXPECT_EQ(page_seen, std::vector<bool>(3, true))
      << "the page was not shown all the way (a third, two thirds, arrived)";

  // Glides of 0.35 s and 0.6 s, and one of 0.6 s whose hand slows half-way for a fifth of a
  // second; each types a length on the one before.
  struct Glide {
    int ms;
    int slowed_ms;
    const char* length;
  };
  // Each save is waited for as a person waits to see it: the job differs from the one before.
  std::string last_saved = window_.read_file(path);
  for (const Glide& glide : {Glide{GLIDE_MS, 0, "1.8"}, Glide{600, 0, "1.6"},
                             Glide{600, 200, "1.7"}}) {
    const std::string name = std::to_string(glide.ms) + "-" + std::to_string(glide.slowed_ms);
    SCOPED_TRACE(name + " ms");
    window_.move(edge_x, edge_y);
    ASSERT_TRUE(window_.wait_for_text("Length:", 5000)) << "the plate's page is not shown";
    if (glide.slowed_ms == 0) {
      window_.glide_then_click(edge_x, edge_y, value_x, value_y, glide.ms);
    } else {
      const int half_x = (edge_x + value_x) / 2, half_y = (edge_y + value_y) / 2;
      window_.glide_rest_then_click(edge_x, edge_y, half_x, half_y, value_x, value_y, glide.ms,
                                    glide.slowed_ms);
    }
    window_.shot("clicked-" + name);
    window_.type(glide.length);
    window_.key("Return");
    window_.shot("typed-" + name);
    window_.key("Escape");
    window_.key("Escape");
    window_.key("ctrl+s");
    for (int waited_ms = 0; waited_ms < 15000 && window_.read_file(path) == last_saved;
         waited_ms += 100)
      window_.pause_ms(100);
    last_saved = window_.read_file(path);
    SavedItems saved;
    ASSERT_TRUE(read_saved_items(path, &saved));
    ASSERT_EQ(saved.other.size(), 1u);
    ASSERT_EQ(saved.other[0].size(), 5u);
    const std::vector<PointF>& corners = saved.other[0];
    EXPECT_NEAR(std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y),
                std::stof(glide.length), 1e-3f)
        << "the length typed is not the plate's";
    EXPECT_NEAR(std::hypot(corners[2].x - corners[1].x, corners[2].y - corners[1].y), 1.0f, 1e-3f)
        << "the plate's width changed";
    EXPECT_TRUE(near(corners[0], {1.0f, 2.0f})) << "the plate moved";
    EXPECT_EQ(saved.text, "Plate 7") << "the text changed";
  }
}

}  // namespace
