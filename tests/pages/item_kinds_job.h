// A job of one item of each kind that has a page of its own (circle, polygon, ellipse, straight
// and bent rectangles, rounded rectangle, slot, points in rows and on a circle, text, a polyline
// with an arc link and an open polyline), each with a point of its outline for the pointer to
// rest on, written as sample.job for the whole program to open on the Drawing page.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "cam/machining_block.h"
#include "editor/item_pages.h"
#include "geometry/item_shapes.h"
#include "geometry/point_arrays.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/text/text_item_builder.h"

class ItemKindsJob : public PageScriptFixture, protected MakeNcJob {
 protected:
  explicit ItemKindsJob(const char* folder_prefix) : PageScriptFixture(folder_prefix) {}

  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    // Values of many digits and small depths: the numbers a narrow column cannot hold whole.
    CamParams pocket = centerline_cut(0.017f, 0, 1, 1);
    pocket.operation = CAM_OP_SPIRAL_POCKET;
    make_circle(12.0f, 8.0f, 2.9882f, pocket);
    CamParams island = pocket;
    island.operation = CAM_OP_ISLAND;
    make_filleted_rectangle(0.5f, 7.0f, 4.5f, 11.0f, 0.5f, island);
    CamParams contour = pocket;
    contour.operation = CAM_OP_CONTOUR_ISLANDS;
    DrawingItem* rounded = make_item(ITEM_ROUNDED_RECTANGLE, std::vector<CamNode>(9, {0, 0}),
                                     contour);
    item_nodes(rounded)[0].link_flags = LINK_CLOCKWISE;
    build_rounded_rect(rounded, {-2.9882f, -3.1234f}, 6.54321f, 4.98765f, 0.987654f, 0.0,
                       NODE_TANGENT);
    CamParams drill = centerline_cut(0.123456f, 0, 1, 1);
    make_drill_pattern(10.0f, 1.0f, 3, 2, 1.23456f, 0.98765f, drill);
    items_ = {{{12.0f + 2.9882f, 8.0f}, "Or:"},
              {{2.5f, 7.0f}, "Start is:"},
              {{-2.9882f + 3.0f, -3.1234f}, "Corner R:"},
              {{10.0f, 1.0f}, "X spacing:"}};
    // The filleted rectangle's first corner: an arc link of a polyline has a page of its own.
    items_.push_back({{4.0f + 0.5f * 0.70710678f, 7.5f - 0.5f * 0.70710678f}, "Direction:"});
    make_shapes_with_pages_of_their_own(contour);
    // The page fits its view to the job's extents when it opens the job.
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      PointF a{}, b{};
      item_extents(item, &a, &b);
      low_ = {std::min(low_.x, a.x), std::min(low_.y, a.y)};
      high_ = {std::max(high_.x, b.x), std::max(high_.y, b.y)};
    }
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }

  // One item of each other kind whose page has labels of its own, each with a point of its
  // outline for the pointer to rest on.
  void make_shapes_with_pages_of_their_own(const CamParams& cut) {
    DrawingItem* ellipse = make_item(ITEM_ELLIPSE, {{7, -0.5f, LINK_ELLIPSE, 0, 0, {7, -2}}, {7.8f, -2}}, cut);
    ellipse_page_apply(ellipse, {7.0f, -2.0f}, 1.5f, 0.8f, 0.0f);
    items_.push_back({{7.8f, -2.0f}, "Axis a:"});
    std::vector<CamNode> hexagon;
    for (int k = 0; k <= 6; ++k) {
      const double a = k * 3.14159265358979 / 3;
      hexagon.push_back({11.0f + 1.2345f * float(std::cos(a)), -2.0f + 1.2345f * float(std::sin(a)),
                         LINK_RIGID_LINE, 0, 0, {11.0f, -2.0f}});
    }
    make_item(ITEM_POLYGON, hexagon, cut);
    items_.push_back({{11.0f + 1.2345f, -2.0f}, "Inradius:"});
    for (const float bend : {0.0f, 6.54321f}) {
      DrawingItem* rectangle = make_item(ITEM_RECTANGLE, std::vector<CamNode>(5, {0, 0}), cut);
      const PointF corner = {bend == 0.0f ? 5.0f : 9.0f, -5.0f};
      build_rectangle_links(rectangle, &corner, 1.98765f, 3.12345f);
      if (bend != 0.0f) rectangle_page_set_bend(rectangle, bend);
      items_.push_back({item_nodes(rectangle)[0].point, bend == 0.0f ? "Slant:" : "Mid angle:"});
    }
    DrawingItem* slot = make_item(ITEM_SLOT, std::vector<CamNode>(5, {0, 0}), cut);
    slot_page_set_centres(slot, {14.0f, -6.0f}, {16.5432f, -6.0f});
    slot_page_set_radius(slot, 0.65432f);
    items_.push_back({item_nodes(slot)[0].point, "End 2 X:"});
    DrawingItem* circle_of_points =
        make_drill_pattern(17.0f, 2.0f, 0, 0, 0.0f, 0.0f, centerline_cut(0.123456f, 0, 1, 1));
    point_page_set_kind(circle_of_points, POINT_ARRAY_CIRCLE);
    items_.push_back({{17.0f, 2.0f}, "Circle R:"});
    add_text_item("AB", {13.0f, -3.0f}, 0.65432f, centerline_cut(0.0123f, 0, 1, 1), ++last_id_);
    items_.push_back({{13.0f, -3.0f}, "W. ratio:"});
    // An open polyline cut along its centerline: its header shows every machining row.
    make_item(ITEM_POLYLINE, {{13, 9}, {16, 9}, {16, 11}}, centerline_cut(0.0123f, 0, 1, 1));
    items_.push_back({HEADER_LINK_POINT, "Start is:"});
  }

  // The window laid out as the runner's at this size, the view as the page fits the job: the
  // pixels the items' points fall on.
  void lay_out(int width, int height) {
    open_screen(width, height);
    layout_page_tab_strip();
    g_view.drawing_page_active = 1;
    layout_paint_boxes();
    fit_view_to_job(low_, high_);
  }

  static constexpr PointF HEADER_LINK_POINT = {14.5f, 9.0f};  // on the open polyline's first link
  // Each item: a point of it for the pointer to rest on, and a label only its kind of page has.
  struct ItemOnPage {
    PointF point;
    const char* label;
  };
  std::vector<ItemOnPage> items_;
  PointF low_ = {1e9f, 1e9f};
  PointF high_ = {-1e9f, -1e9f};
};
