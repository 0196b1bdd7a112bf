// A click on a row of the page the Drawing page's side panel shows for an item (the page of a
// text just placed, of a circle under the pointer, the link panel of a polyline under it) opens
// that page for editing with the keys on the row clicked: the value typed next is that row's,
// in the job saved and read back, and nothing else of the item changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "job/job_open.h"
#include "records/cam_params.h"
#include "screen/display_mode.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/png_surface.h"
#include "tests/text/text_item_builder.h"
#include "text/text_layout.h"

namespace fs = std::filesystem;

namespace {

// What the saved job holds of the items the cases edit.
struct SavedItems {
  bool text_found = false;
  std::string text;
  TextLayout layout;
  bool circle_found = false;
  PointF circle_centre = {0, 0};
  float circle_radius = 0;
  std::vector<PointF> polyline;
};

// How the page of each path comes to stand in the side panel, the program on the Drawing page
// with the sample job open.
enum class PagePath { TEXT_PLACED, CIRCLE_HOVERED, LINK_HOVERED };

// The cell rows (of cells `cell_height` high) in which pictures of the same screen taken a
// moment apart differ: where a caret blinks.
std::vector<int> blinking_rows(const std::vector<fs::path>& pictures, int cell_height) {
  std::vector<Surface> shots(pictures.size());
  for (size_t k = 0; k < pictures.size(); ++k)
    if (!load_png_surface(pictures[k], &shots[k])) return {-1};
  std::vector<int> rows;
  for (size_t k = 1; k < shots.size(); ++k) {
    if (shots[k].width != shots[0].width || shots[k].height != shots[0].height) return {-1};
    for (int y = 0; y < shots[0].height; ++y) {
      const int row = y / cell_height;
      if (std::find(rows.begin(), rows.end(), row) != rows.end()) continue;
      const auto line = static_cast<ptrdiff_t>(y) * shots[0].width;
      if (!std::equal(shots[0].pixels.begin() + line, shots[0].pixels.begin() + line + shots[0].width,
                      shots[k].pixels.begin() + line))
        rows.push_back(row);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

class SidePanelClicks : public PageScriptFixture, protected MakeNcJob {
 protected:
  SidePanelClicks() : PageScriptFixture("brenvik-side-panel-clicks") {}
  // Runs the table's cases of one kind: a single click, or the value clicked again once the page
  // is open.
  void run_case_table(bool clicked_twice);
  void SetUp() override {
    PageScriptFixture::SetUp();
    write_sample_job();
    fit_view_to_job({15.0f, 0.0f}, {25.0f, 10.0f});
  }

  // A circle about (20, 5) of radius 5 gives the job its extents; an open polyline of two links
  // stands inside it.
  void write_sample_job() {
    set_up_make_nc();
    make_circle(20, 5, 5, centerline_cut(0.01f, 0, 1, 10));
    make_item(ITEM_POLYLINE, {{17, 2}, {23, 2}, {23, 4}}, centerline_cut(0.01f, 0, 1, 10));
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    EXPECT_EQ(write_job_to_path(job_path().string()), 0);
    tear_down_make_nc();
  }

  // The steps that bring a path's page into the side panel.
  static std::string show_page(PagePath path) {
    switch (path) {
      case PagePath::TEXT_PLACED:
        // Key d, t: a text typed, its size typed, the box clicked into place below the circle.
        return "move 100 600\nwait 300\nkey d\nwait 300\nkey t\nwait 300\ntype AB\nkey Enter\n"
               "wait 300\ntype 1,2\nkey Enter\nwait 300\nclick 100 600\nwait 600\n";
      case PagePath::CIRCLE_HOVERED: return at("move", {20.0f, 10.0f}) + "wait 600\n";
      case PagePath::LINK_HOVERED: return at("move", {20.0f, 2.0f}) + "wait 600\n";
    }
    return "";
  }

  fs::path job_path() const { return folder_ / "jobs" / "sample.job"; }

  SavedItems saved_items() {
    SavedItems out;
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file(job_path().string(), nullptr), 0);
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
      const LinkRecord* r = item_nodes(line);
      if (line->kind == ITEM_TEXT) {
        out.text_found = true;
        out.text = line->text;
        read_text_layout(block_text_layout(item_block(line)), &out.layout);
      } else if (line->kind == ITEM_CIRCLE && r != nullptr) {
        out.circle_found = true;
        out.circle_centre = r[0].centre;
        out.circle_radius = r[0].code;
      } else if (line->kind == ITEM_POLYLINE && r != nullptr) {
        for (int32_t i = 0; i <= item_link_count(line); ++i) out.polyline.push_back(r[i].point);
      }
    }
    free_current_list();
    pop_list();
    return out;
  }
};


constexpr char SAVE_AND_CLOSE[] =
    "key Esc\nwait 300\nkey Esc\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n";

bool near(PointF a, PointF b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }

// The edits of the table: on the page of a path, the row of a label (or a row below it)
// clicked, a value typed; what the saved job must then hold, against the job saved without the
// click.
struct PanelEditCase {
  const char* name;
  PagePath path;
  const char* label;  // as the shown page writes it
  int rows_below;     // the row clicked, counted from the label's
  const char* typed;  // "": nothing typed
  const char* marked; // the label of the field that takes the keys (null: the one clicked)
  std::function<void(const SavedItems& before, const SavedItems& after)> check;
  int clicks = 1;     // 2: the value clicked again once the page is open, which opens its entry
};

void expect_text_kept(const SavedItems& before, const SavedItems& after) {
  ASSERT_TRUE(after.text_found);
  EXPECT_EQ(after.text, before.text) << "the text itself was typed over";
}

const PanelEditCase PANEL_EDIT_CASES[] = {
    {"text: Height", PagePath::TEXT_PLACED, "Height:", 0, "0.5", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       expect_text_kept(b, a);
       EXPECT_NEAR(a.layout.height, 0.5f, 1e-4f);
       EXPECT_TRUE(near(a.layout.anchor, b.layout.anchor));
       EXPECT_NEAR(a.layout.angle, b.layout.angle, 1e-4f);
     }},
    {"text: X", PagePath::TEXT_PLACED, "X:", 0, "16", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       expect_text_kept(b, a);
       EXPECT_NEAR(a.layout.anchor.x, 16.0f, 1e-4f);
       EXPECT_NEAR(a.layout.anchor.y, b.layout.anchor.y, 1e-4f);
       EXPECT_NEAR(a.layout.height, b.layout.height, 1e-4f);
     }},
    {"text: Angle", PagePath::TEXT_PLACED, "Angle:", 0, "30", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       expect_text_kept(b, a);
       EXPECT_NEAR(a.layout.angle, 30.0f, 1e-3f);
       EXPECT_NEAR(a.layout.height, b.layout.height, 1e-4f);
     }},
    {"circle: Radius", PagePath::CIRCLE_HOVERED, "Radius:", 0, "4", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_TRUE(a.circle_found);
       EXPECT_NEAR(a.circle_radius, 4.0f, 1e-4f);
       EXPECT_TRUE(near(a.circle_centre, b.circle_centre));
       ASSERT_EQ(a.polyline.size(), b.polyline.size());
       for (size_t k = 0; k < a.polyline.size(); ++k) EXPECT_TRUE(near(a.polyline[k], b.polyline[k]));
     }},
    {"circle: Center Y", PagePath::CIRCLE_HOVERED, "Center Y:", 0, "6", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_TRUE(a.circle_found);
       EXPECT_NEAR(a.circle_centre.y, 6.0f, 1e-4f);
       EXPECT_NEAR(a.circle_centre.x, b.circle_centre.x, 1e-4f);
       EXPECT_NEAR(a.circle_radius, b.circle_radius, 1e-4f);
     }},
    {"link: End Y", PagePath::LINK_HOVERED, "End Y:", 0, "3", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_EQ(a.polyline.size(), 3u);
       EXPECT_TRUE(near(a.polyline[0], b.polyline[0]));
       EXPECT_TRUE(near(a.polyline[1], {23.0f, 3.0f}));
       EXPECT_NEAR(a.circle_radius, b.circle_radius, 1e-4f);
     }},
    {"link: Start X", PagePath::LINK_HOVERED, "Start X:", 0, "18", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_EQ(a.polyline.size(), 3u);
       EXPECT_TRUE(near(a.polyline[0], {18.0f, 2.0f}));
       EXPECT_TRUE(near(a.polyline[1], b.polyline[1]));
     }},
    {"link: Length", PagePath::LINK_HOVERED, "Length:", 0, "3", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_EQ(a.polyline.size(), 3u);
       EXPECT_TRUE(near(a.polyline[0], b.polyline[0]));
       EXPECT_TRUE(near(a.polyline[1], {20.0f, 2.0f}));
     }},
    // The value clicked again in the open page is replaced by what is typed, as a first click
    // and typing replace it: the entry the second click opened once took the digits in where
    // the click put the caret (a Length of 6 and 3 typed gave 36 or 63).
    {"link: Length clicked twice", PagePath::LINK_HOVERED, "Length:", 0, "3", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_EQ(a.polyline.size(), 3u);
       EXPECT_TRUE(near(a.polyline[0], b.polyline[0]));
       EXPECT_TRUE(near(a.polyline[1], {20.0f, 2.0f}));
     },
     2},
    {"circle: Radius clicked twice", PagePath::CIRCLE_HOVERED, "Radius:", 0, "4", nullptr,
     [](const SavedItems& b, const SavedItems& a) {
       ASSERT_TRUE(a.circle_found);
       EXPECT_NEAR(a.circle_radius, 4.0f, 1e-4f);
       EXPECT_TRUE(near(a.circle_centre, b.circle_centre));
     },
     2},
    // A row that holds no field (between the position and its justification) takes no keys,
    // and neither does the neighbour above it: they stay with the first field, where the page
    // starts.
    {"text: a blank row", PagePath::TEXT_PLACED, "Y:", 1, "", "Text:",
     [](const SavedItems& b, const SavedItems& a) {
       expect_text_kept(b, a);
       EXPECT_TRUE(near(a.layout.anchor, b.layout.anchor));
     }},
};

TEST_F(SidePanelClicks, TheValueTypedAfterAClickIsTheClickedRows) { run_case_table(false); }

TEST_F(SidePanelClicks, TheValueTypedAfterASecondClickIsTheClickedRows) {
  run_case_table(true);
}

void SidePanelClicks::run_case_table(bool clicked_twice) {
  const CellMetrics menu = g_display.presets[FACE_ROLE_MENU];
  // Per path, the job saved with the page only shown, and the shown page read in the menu face.
  std::map<PagePath, std::pair<SavedItems, std::string>> unclicked;
  for (const PanelEditCase& c : PANEL_EDIT_CASES) {
    if ((c.clicks == 2) != clicked_twice) continue;
    SCOPED_TRACE(c.name);
    if (unclicked.count(c.path) == 0) {
      write_sample_job();
      ASSERT_EQ(run(open_sample_job() + show_page(c.path) + "dump shown menu\n" + SAVE_AND_CLOSE),
                0)
          << read(folder_ / "stderr.txt");
      unclicked[c.path] = {saved_items(), read(folder_ / "shown.txt")};
    }
    const auto& [before, shown] = unclicked[c.path];
    int row = -1, column = -1;
    // The page's frame stands left of its labels.
    ASSERT_TRUE(find_value_cell(shown, std::string("\u2592") + c.label, &row, &column)) << shown;
    row += c.rows_below;
    const auto click_at = [](int x, int y) {
      return "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 700\n";
    };
    const int x = column * menu.cell_width + menu.cell_width / 2;
    const int y = row * menu.cell_height + menu.cell_height / 2;
    std::string click = "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 300\n" +
                        click_at(x, y);
    if (c.clicks == 2) {
      // Opened for editing, the page stands where its values show whole, in the normal face:
      // the value is clicked again where the open page now shows it.
      write_sample_job();
      ASSERT_EQ(run(open_sample_job() + show_page(c.path) + click + "dump opened\n" +
                    SAVE_AND_CLOSE),
                0)
          << read(folder_ / "stderr.txt");
      const std::string opened = read(folder_ / "opened.txt");
      int open_row = -1, open_column = -1;
      ASSERT_TRUE(find_value_cell(opened, std::string("\u2592") + c.label, &open_row, &open_column))
          << opened;
      const CellMetrics normal = g_display.presets[FACE_ROLE_NORMAL];
      click += click_at(open_column * normal.cell_width + normal.cell_width / 2,
                        (open_row + c.rows_below) * normal.cell_height + normal.cell_height / 2);
    }
    click += "snap running\nwait 250\npng blink-1\nwait 250\npng blink-2\n";
    write_sample_job();
    const std::string typing =
        c.typed[0] != 0 ? std::string("type ") + c.typed + "\nkey Enter\nwait 300\n" : "";
    ASSERT_EQ(run(open_sample_job() + show_page(c.path) + click + typing + SAVE_AND_CLOSE), 0)
        << read(folder_ / "stderr.txt");
    const std::string running = read(folder_ / "running.txt");
    // The field that has the keys is marked: its caret blinks there and nowhere else.
    int running_row = -1, running_column = -1;
    ASSERT_TRUE(find_value_cell(running,
                                std::string("\u2592") + (c.marked != nullptr ? c.marked : c.label),
                                &running_row,
                                &running_column))
        << running;
    EXPECT_EQ(blinking_rows({folder_ / "running.png", folder_ / "blink-1.png",
                             folder_ / "blink-2.png"},
                            g_display.presets[FACE_ROLE_NORMAL].cell_height),
              std::vector<int>{running_row})
        << running;
    const bool failed_before = HasFailure();
    c.check(before, saved_items());
    if (HasFailure() && !failed_before)
      ADD_FAILURE() << "shown:\n" << shown << "\nrunning:\n" << running;
  }
}

}  // namespace
