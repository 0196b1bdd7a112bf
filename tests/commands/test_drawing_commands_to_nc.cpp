// End to end, one table: the whole program, headless, opens a job of cut items, changes it
// through the Drawing page (an offset dragged and given a typed distance, a corner filleted by a
// typed radius, two overlapping squares fused, a circle made a drill point), saves it with
// Ctrl+S; the saved job is read back, and the NC tool's program of it is read by the outside
// G-code reader: what was made is cut, and no rapid crosses the work below the top.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "job/job_open.h"
#include "screen/controls.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// What a saved item looks like when read back.
struct SavedItem {
  uint8_t type;
  int32_t links;
  bool closed;
  PointF low;
  PointF high;
  std::vector<LinkRecord> records;
};

struct DrawingCase {
  const char* what;
  std::function<void(class DrawingCommandsToNc*)> make_job;  // the cut items of sample.job
  PointF low, high;                                          // the job's extents
  std::function<std::string(class DrawingCommandsToNc*)> steps;
  std::function<void(const std::vector<SavedItem>&)> check_job;
  std::function<void(const Reading&)> check_program;
};

class DrawingCommandsToNc : public PageScriptFixture, protected MakeNcJob {
 public:
  DrawingCommandsToNc() : PageScriptFixture("brenvik-commands-nc") {}

  CamParams cut() const { return centerline_cut(0.1f, 0, 1, 10); }
  void square(float x, float y) {
    make_item(ITEM_POLYLINE, {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}}, cut());
  }
  void polyline(const std::vector<CamNode>& nodes) { make_item(ITEM_POLYLINE, nodes, cut()); }
  void circle(float x, float y, float r) { make_circle(x, y, r, cut()); }
  // A script step at a world point.
  static std::string step_at(const char* command, PointF p) { return at(command, p); }

  // The pointer rests on the point (the page hovers what lies under a resting pointer), then
  // clicks there.
  static std::string rest_and_click(PointF p) {
    return at("move", {p.x - 0.3f, p.y}) + "wait 100\n" + at("move", p) + "wait 300\n" +
           at("click", p) + "wait 300\n";
  }
  // A click in the middle of a panel control at its cells (a negative column counts from the
  // right).
  static std::string click_control(int row, int column, int height, int width) {
    ScreenControl c = make_control("", 1, row, column, height, width, 0, 0);
    layout_control(&c);
    const int x = c.x + c.hit_width / 2;
    const int y = c.y + c.hit_height / 2;
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 200\nclick " +
           std::to_string(x) + " " + std::to_string(y) + "\nwait 300\n";
  }

  void write_job(const DrawingCase& c) {
    set_up_make_nc();
    last_id_ = 0;
    c.make_job(this);
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    tear_down_make_nc();
  }

  std::vector<SavedItem> saved_items() {
    std::vector<SavedItem> out;
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
    for (DrawingItem* i = g_lists.current.first; i != nullptr; i = i->next) {
      if (item_type(i) == 0 || i->extra.empty()) continue;
      SavedItem s{item_type(i), item_link_count(i), item_is_closed(i), {}, {}, {}};
      item_extents(i, &s.low, &s.high);
      s.records.assign(item_nodes(i), item_nodes(i) + item_link_count(i) + 1);
      out.push_back(s);
    }
    free_current_list();
    pop_list();
    return out;
  }
};

// The cutting moves (both ends below the top).
std::vector<ReadMove> cuts(const Reading& r) {
  std::vector<ReadMove> out;
  for (const ReadMove& m : r.moves)
    if (m.z1 < 0.0 && m.z2 < 0.0) out.push_back(m);
  return out;
}
int plunges(const Reading& r) {
  int n = 0;
  for (const ReadMove& m : r.moves) n += m.z1 >= 0.0 && m.z2 < 0.0 ? 1 : 0;
  return n;
}

const DrawingCase DRAWING_CASES[] = {
    {"an outward offset dragged and given a typed distance",
     [](DrawingCommandsToNc* t) { t->square(0, 0); },
     {0, 0},
     {10, 10},
     [](DrawingCommandsToNc*) {
       // o, the bottom side clicked, the pointer below it, 1 typed: round corners, 1 outside.
       return "type o\nwait 300\n" + DrawingCommandsToNc::rest_and_click({5, 0}) +
              DrawingCommandsToNc::step_at("move", {5, -2}) + "wait 200\ntype 1\nwait 100\nkey Enter\nwait 500\n" +
              "key Esc\nwait 300\n";
     },
     [](const std::vector<SavedItem>& items) {
       ASSERT_EQ(items.size(), 2u);
       const SavedItem& o = items[1];
       EXPECT_EQ(o.records.front().point.x, o.records.back().point.x) << "a loop";
       EXPECT_EQ(o.records.front().point.y, o.records.back().point.y);
       EXPECT_NEAR(o.low.x, -1.0f, 2e-3);
       EXPECT_NEAR(o.low.y, -1.0f, 2e-3);
       EXPECT_NEAR(o.high.x, 11.0f, 2e-3);
       EXPECT_NEAR(o.high.y, 11.0f, 2e-3);
       EXPECT_EQ(o.links, 8) << "four sides and four corner arcs";
     },
     [](const Reading& r) {
       EXPECT_EQ(plunges(r), 2) << "the square and its offset";
       double low = 1e9, high = -1e9;
       int arcs = 0;
       for (const ReadMove& m : cuts(r)) {
         low = std::min({low, m.x2, m.y2});
         high = std::max({high, m.x2, m.y2});
         arcs += m.arc ? 1 : 0;
       }
       EXPECT_NEAR(low, -1.0, 2e-3);
       EXPECT_NEAR(high, 11.0, 2e-3);
       EXPECT_GE(arcs, 4) << "the offset's round corners";
     }},
    {"a corner filleted by a radius typed while dragging",
     [](DrawingCommandsToNc* t) {
       t->polyline({{0, 10}, {0, 0}, {10, 0}});
     },
     {0, 0},
     {10, 10},
     [](DrawingCommandsToNc*) {
       return "type f\nwait 300\n" + DrawingCommandsToNc::rest_and_click({0, 0}) +
              DrawingCommandsToNc::step_at("move", {1, 1}) + "wait 200\ntype 2\nwait 100\nkey Enter\nwait 500\n" +
              "key Esc\nwait 300\n";
     },
     [](const std::vector<SavedItem>& items) {
       ASSERT_EQ(items.size(), 1u);
       ASSERT_EQ(items[0].links, 3);
       const LinkRecord& arc = items[0].records[1];
       EXPECT_NEAR(arc.code, 2.0f, 2e-3);
       EXPECT_NEAR(arc.centre.x, 2.0f, 2e-3);
       EXPECT_NEAR(arc.centre.y, 2.0f, 2e-3);
     },
     [](const Reading& r) {
       EXPECT_EQ(plunges(r), 1);
       int arcs = 0;
       for (const ReadMove& m : cuts(r)) {
         if (!m.arc) continue;
         ++arcs;
         EXPECT_NEAR(m.cx, 2.0, 2e-3);
         EXPECT_NEAR(m.cy, 2.0, 2e-3);
         EXPECT_NEAR(std::hypot(m.x2 - 2.0, m.y2 - 2.0), 2.0, 2e-3);
       }
       EXPECT_EQ(arcs, 1);
     }},
    {"two overlapping squares fused into their union",
     [](DrawingCommandsToNc* t) {
       t->square(0, 0);
       t->square(5, 5);
     },
     {0, 0},
     {15, 15},
     [](DrawingCommandsToNc*) {
       // u, the two squares by their lower sides, the union's box checked, Enter ("Do it"),
       // Esc for the next pair.
       return "type u\nwait 300\n" + DrawingCommandsToNc::rest_and_click({3, 0}) +
              DrawingCommandsToNc::rest_and_click({12, 5}) +
              DrawingCommandsToNc::click_control(12, -23, 4, 21) +
              "key Enter\nwait 500\nkey Esc\nwait 300\n";
     },
     [](const std::vector<SavedItem>& items) {
       ASSERT_EQ(items.size(), 1u);
       const SavedItem& u = items[0];
       EXPECT_TRUE(u.closed);
       EXPECT_EQ(u.links, 8);
       double area = 0.0;
       for (int32_t i = 0; i < u.links; ++i)
         area += 0.5 * (double{u.records[i].point.x} * u.records[i + 1].point.y -
                        double{u.records[i + 1].point.x} * u.records[i].point.y);
       EXPECT_NEAR(std::fabs(area), 175.0, 1e-3);
     },
     [](const Reading& r) {
       EXPECT_EQ(plunges(r), 1) << "one loop";
       for (const ReadMove& m : cuts(r)) {
         // No cut runs inside the union where the squares' own sides crossed it.
         const double mx = (m.x1 + m.x2) / 2, my = (m.y1 + m.y2) / 2;
         EXPECT_FALSE(mx > 5.01 && mx < 9.99 && my > 5.01 && my < 9.99) << "line " << m.line;
       }
     }},
    {"a circle made a drill point",
     [](DrawingCommandsToNc* t) {
       t->square(0, 0);
       t->circle(5, 5, 1);
     },
     {0, 0},
     {10, 10},
     [](DrawingCommandsToNc*) {
       // The Draw menu (d), "Circles to drill points" (d), OK.
       return std::string("move 5 400\nwait 100\ntype d\nwait 300\ntype d\nwait 300\n") +
              "key Enter\nwait 500\n";
     },
     [](const std::vector<SavedItem>& items) {
       ASSERT_EQ(items.size(), 2u);
       EXPECT_EQ(items[1].type, ITEM_POINT);
       EXPECT_NEAR(items[1].records[0].point.x, 5.0f, 1e-4);
       EXPECT_NEAR(items[1].records[0].point.y, 5.0f, 1e-4);
     },
     [](const Reading& r) {
       // The point is drilled at (5, 5): a cycle there or a plunge there.
       bool drilled = false;
       for (const ReadDrill& d : r.drills)
         drilled |= std::hypot(d.x - 5.0, d.y - 5.0) < 1e-3;
       for (const ReadMove& m : r.moves)
         drilled |= m.z2 < m.z1 && m.z2 < 0.0 && std::hypot(m.x2 - 5.0, m.y2 - 5.0) < 1e-3;
       EXPECT_TRUE(drilled);
       for (const ReadMove& m : cuts(r))
         EXPECT_FALSE(std::hypot(m.x2 - 5.0, m.y2 - 5.0) > 0.5 &&
                      std::hypot(m.x2 - 5.0, m.y2 - 5.0) < 1.5)
             << "the circle is not cut round, line " << m.line;
     }},
};

TEST_F(DrawingCommandsToNc, MadeOnTheDrawingPageSavedAndCut) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (const DrawingCase& c : DRAWING_CASES) {
    SCOPED_TRACE(c.what);
    write_job(c);
    fit_view_to_job(c.low, c.high);
    const std::string script =
        open_sample_job() + c.steps(this) + "key Ctrl+S\nwait 500\nclose\n";
    ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
    c.check_job(saved_items());
    const fs::path out = folder_ / "sample.nc";
    ASSERT_EQ(run_nc_tool(folder_ / "jobs" / "sample.job", out), 0)
        << read(folder_ / "tool.log");
    Reading reading;
    std::string error;
    ASSERT_TRUE(read_program(out, "0,0,0.1", &reading, &error)) << error;
    c.check_program(reading);
    for (const ReadMove& m : reading.moves)
      EXPECT_FALSE(m.motion == "G0" && m.z1 < 0.0 && m.z2 < 0.0 && (m.x1 != m.x2 || m.y1 != m.y2))
          << "no XY rapid below the top, line " << m.line;
  }
}

}  // namespace
