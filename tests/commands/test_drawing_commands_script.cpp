// The drawing commands through the whole program, headless, on a saved job: what the user clicks
// and types, the job saved with Ctrl+S and read back, and the cells the page shows.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job/job_file.h"
#include "platform/headless/cell_reader.h"
#include "records/job_settings.h"
#include "screen/display_mode.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/geometry/offset_fixture.h"
#include "tests/shell/screen_check.h"
#include "tests/support/png_surface.h"

namespace {

class DrawingCommandsScript : public PageScriptFixture {
 protected:
  DrawingCommandsScript() : PageScriptFixture("brenvik-drawing-commands-script") {}

  std::filesystem::path job() const { return folder_ / "jobs" / "sample.job"; }
  std::string log() { return read_file_bytes((folder_ / "stderr.txt").string()); }
  std::string dump(const char* name) {
    return read_file_bytes((folder_ / (std::string(name) + ".txt")).string());
  }

  // sample.job with these polylines (IDs from 1) and the view the page fits them to.
  void save_polylines(const std::vector<std::vector<PointF>>& lines, PointF low, PointF high) {
    reset_job_settings();
    push_list();
    clear_current_list();
    int32_t id = 0;
    for (const auto& points : lines) set_item_id(add_polyline(points), ++id);
    g_job_settings.item_id_counter = id;
    ASSERT_EQ(write_job_to_path(job().string()), 0);
    free_current_list();
    pop_list();
    fit_view_to_job(low, high);
  }

  // sample.job with the lines y = 0 and y = 35 (IDs 1, 2) and the circle of radius 10 about
  // (20, 20) between them (ID 3).
  void save_two_lines_and_a_circle() {
    save_polylines({{{0, 0}, {40, 0}}, {{0, 35}, {40, 35}}}, {0, 0}, {40, 35});
    push_list();
    clear_current_list();
    ASSERT_EQ(load_job_file(job().string(), nullptr), 0);
    set_item_id(add_circle({20, 20}, 10), 3);
    g_job_settings.item_id_counter = 3;
    ASSERT_EQ(write_job_to_path(job().string()), 0);
    free_current_list();
    pop_list();
  }

  // A click at a world point after the pointer has rested there (the hover finds what is under it).
  static std::string click_after_rest(PointF p) {
    return at("move", p) + "wait 300\n" + at("click", p) + "wait 300\n";
  }

  static void expect_nodes(const std::vector<PointF>& got, const std::vector<PointF>& want,
                           double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(got[k].x, want[k].x, tolerance) << "node " << k;
      EXPECT_NEAR(got[k].y, want[k].y, tolerance) << "node " << k;
    }
  }
};

// TRIM and/or EXTEND against the line x = 60: a click anywhere on the short line (50,20)-(57,20)
// lengthens it to the boundary; the end beyond which the boundary lies moves, whichever part of
// the line was clicked, and the line keeps its direction. Done and Esc both keep the change,
// and Ctrl+S saves it. Clicks made at once, before the pointer has rested (the boundary clicked
// where the pointer stood when x was pressed, the line clicked as soon as it is reached), take
// what they were made on.
TEST_F(DrawingCommandsScript, ExtendLengthensTheLineWhereverItIsClickedAndTheChangeIsSaved) {
  // The panel's "Done" at the top right of the prompt strip.
  static constexpr char DONE_BUTTON[] = "move 978 11\nwait 300\nclick 978 11\n";
  struct Case {
    float click_x;
    const char* leave;
    bool rest;  // the pointer rests before each click
  };
  const Case cases[] = {{52.0f, "key Esc\n", true},  {56.0f, "key Esc\n", true},
                        {57.0f, "key Enter\n", true}, {57.0f, DONE_BUTTON, true},
                        {53.0f, "key Esc\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.click_x << (c.rest ? " after a rest" : " at once"));
    save_polylines({{{60, 0}, {60, 40}}, {{50, 20}, {57, 20}}}, {50, 0}, {60, 40});
    std::string script = open_sample_job();
    if (c.rest) {
      script += at("move", {55, 35}) + "wait 300\ntype x\nwait 300\n";
      script += click_after_rest({60, 10}) + click_after_rest({c.click_x, 20});
    } else {
      script += at("move", {60, 10}) + "wait 300\ntype x\nwait 300\n" + at("click", {60, 10});
      script += "wait 300\n" + at("move", {c.click_x, 20}) + at("click", {c.click_x, 20});
      script += "wait 300\n";
    }
    script += c.leave;
    script += "wait 300\nkey Ctrl+S\nwait 500\nclose\n";
    ASSERT_EQ(run(script), 0) << log();
    const auto items = job_items(job());
    ASSERT_EQ(items.size(), 2u) << log();
    expect_nodes(items[0], {{60, 0}, {60, 40}}, 1e-4);
    expect_nodes(items[1], {{50, 20}, {60, 20}}, 1e-4);
  }
}

// A line drawn from (2,10) takes its next node from a snap on the circle about (20,20), radius 10:
// Q and a click near the top give the quadrant (20,30), C and a click on the circle its centre.
// The click is made at once, before the pointer has rested: it takes the circle it was made on.
// When the snap is done its prompt and its "Finished" legends are gone, and a snap left with Esc
// takes nothing: the next click places its node where it is made.
TEST_F(DrawingCommandsScript, SnapsWhileDrawingALineGiveTheirPointAndGiveBackTheScreen) {
  struct Case {
    const char* what;
    const char* keys;  // typed with the pointer at the top of the circle
    PointF click;      // then a click here
    const char* then;  // and these keys
    PointF want;       // the line's second node
    bool snapped;      // exact, or where a click lands (within a pixel or two)
  };
  const Case cases[] = {
      {"quadrant", "type q\n", {20.6f, 29.98f}, "", {20, 30}, true},
      {"centre", "type c\n", {28, 26}, "", {20, 20}, true},
      {"quadrant left with Esc", "type q\nwait 300\nkey Esc\n", {30, 5}, "", {30, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_job_settings();
    push_list();
    clear_current_list();
    set_item_id(add_circle({20, 20}, 10), 1);
    set_item_id(add_polyline({{0, 0}, {40, 0}}), 2);  // a floor under the circle
    g_job_settings.item_id_counter = 2;
    ASSERT_EQ(write_job_to_path(job().string()), 0);
    free_current_list();
    pop_list();
    fit_view_to_job({0, 0}, {40, 30});
    std::string script = open_sample_job() + at("move", {2, 10}) + "wait 300\n";
    script += at("click", {2, 10}, "middle") + "wait 200\n";
    script += at("move", {20, 30}) + "wait 300\n" + c.keys + "wait 300\n";
    script += at("move", c.click) + at("click", c.click) + "wait 300\n" + c.then;
    script += "dump after menu\n";
    script += at("move", {35, 5}) + "wait 300\n" + at("click", {35, 5}, "right") + "wait 300\n";
    script += "key Ctrl+S\nwait 500\nclose\n";
    ASSERT_EQ(run(script), 0) << log();
    const std::string after = dump("after");
    EXPECT_EQ(after.find("Snap to"), std::string::npos) << after;
    EXPECT_EQ(after.find("Finished"), std::string::npos) << after;
    EXPECT_NE(after.find("Pick points with mouse"), std::string::npos) << after;
    const auto items = job_items(job());
    ASSERT_EQ(items.size(), 3u) << log();
    const double pixel = (g_view.view_right - g_view.view_left) / 500.0;
    ASSERT_EQ(items[2].size(), 2u);
    expect_nodes({items[2][0]}, {{2, 10}}, 2 * pixel);
    expect_nodes({items[2][1]}, {c.want}, c.snapped ? 1e-4 : 2 * pixel);
  }
}

// Selection mode: a circle boxed in is drawn in the selection's brown while selected, and in
// its layer's black again once the right button un-selects it (it was painted out instead).
TEST_F(DrawingCommandsScript, ASelectedItemIsDrawnInTheSelectionColour) {
  save_two_lines_and_a_circle();
  int x = 0, y = 0;
  pixel_of({20, 30}, &x, &y);  // the top of the circle
  const std::string top = std::to_string(x) + " " + std::to_string(y);
  std::string script = open_sample_job() + click_after_rest({5, 5});
  script += click_after_rest({35, 32});
  script += "expect-pixel " + top + " A06400 2\n";
  script += at("move", {20, 30}) + "wait 300\n" + at("click", {20, 30}, "right") + "wait 300\n";
  script += at("move", {30, 3}) + "wait 300\nexpect-pixel " + top + " 000000 2\n";
  ASSERT_EQ(run(script), 0) << log();
}

// Selection mode's clipboard: a boxed circle, "Add" on the side panel (which reaches into the
// drawing's pixels), then Ctrl+V or the panel's "Paste" and a click: a second circle stands with
// its lower-left corner at the click, and the job saved after "Done" holds both.
TEST_F(DrawingCommandsScript, AddThenPastePlacesACopyOfTheSelection) {
  // The panel's buttons in the 1024 x 768 window.
  static constexpr char ADD[] = "move 723 170\nwait 300\nclick 723 170\nwait 300\n";
  static constexpr char PASTE[] = "move 733 190\nwait 300\nclick 733 190\nwait 300\n";
  static constexpr char DONE[] = "move 987 11\nwait 300\nclick 987 11\nwait 300\n";
  for (const char* paste : {"key Ctrl+V\nwait 300\n", PASTE}) {
    SCOPED_TRACE(paste);
    save_two_lines_and_a_circle();
    std::string script = open_sample_job() + click_after_rest({5, 5});
    script += click_after_rest({35, 32});
    script += std::string(ADD) + paste + click_after_rest({2, 3}) + DONE;
    script += "key Ctrl+S\nwait 500\nclose\n";
    ASSERT_EQ(run(script), 0) << log();
    const auto items = job_items(job());
    ASSERT_EQ(items.size(), 4u) << log();
    const double pixel = (g_view.view_right - g_view.view_left) / 500.0;
    expect_nodes(items[2], {{30, 20}, {30, 20}}, 1e-4);
    expect_nodes(items[3], {{22, 13}, {22, 13}}, 2 * pixel);
  }
}

// Closing the window while the pasted copies follow the pointer lets the placing go; the program
// asks about the unsaved job and ends (it waited on for a click that never came).
TEST_F(DrawingCommandsScript, ClosingTheWindowWhilePastingEndsTheProgram) {
  save_polylines({{{0, 0}, {40, 0}}, {{10, 10}, {30, 30}}, {{0, 35}, {40, 35}}}, {0, 0}, {40, 35});
  std::string script = open_sample_job() + click_after_rest({5, 5});
  script += click_after_rest({35, 32});
  script += "move 723 170\nwait 300\nclick 723 170\nwait 300\nkey Ctrl+V\nwait 300\n";
  // The job's question about its unsaved changes is answered with "Discard".
  script += "close\nwait 300\nmove 605 371\nwait 300\nclick 605 371\n";
  ASSERT_EQ(run(script), 0) << log();
  EXPECT_EQ(job_items(job()).size(), 3u);
}

// The OFFSET panel with ENTIRE POLYLINES: a click where "CAD-type" stands (it was not drawn, the
// hidden link choices that share its place wiped it out) makes the offset of a square, dragged
// from a click on its side to a click 2 mm in, a square with sharp corners, saved with the job.
TEST_F(DrawingCommandsScript, TheOffsetPanelsCadTypeIsChosenWhereItIsShown) {
  save_polylines({{{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}}}, {10, 10}, {30, 30});
  std::string script = open_sample_job() + at("move", {5, 5}) + "wait 300\ntype o\nwait 300\n";
  script += "move 345 70\nwait 300\nclick 345 70\nwait 300\n";
  script += click_after_rest({20, 10}) + at("move", {20, 11}) + "wait 100\n";
  script += at("move", {20, 12}) + "wait 100\n" + at("click", {20, 12}) + "wait 300\n";
  script += "key Esc\nwait 300\nkey Ctrl+S\nwait 500\n";
  ASSERT_EQ(run(script), 0) << log();
  const auto items = job_items(job());
  ASSERT_EQ(items.size(), 2u) << log();
  const double pixel = (g_view.view_right - g_view.view_left) / 500.0;
  ASSERT_EQ(items[1].size(), 5u) << "sharp corners: four sides, no arcs";
  const float d = 20 - std::fabs(items[1][0].y - 20) - 10;  // the dragged distance, inwards
  EXPECT_NEAR(d, 2, 2 * pixel);
  for (const PointF& p : items[1]) {
    EXPECT_NEAR(std::fabs(p.x - 20), 10 - d, 1e-3);
    EXPECT_NEAR(std::fabs(p.y - 20), 10 - d, 1e-3);
  }
}

// OFFSET, CAM-type, on an outline of 1,500 lines and small arcs: the side clicked, the pointer
// moved outside and 6 typed. The job saved holds the outline and one closed loop round it: a
// scrap of a corner arc, left where the trimming cut a corner twice, was once closed into a
// whole circle of the distance and saved as a third item.
TEST_F(DrawingCommandsScript, AnOffsetOfAWavyOutlineSavesOneLoopAndNoCircleBesideIt) {
  const std::vector<offset_test::Vertex> outline =
      offset_test::wavy_outline(323, 1500, 0.0, 0.0, 1.7, true);
  reset_job_settings();
  push_list();
  clear_current_list();
  DrawingItem* source = offset_test::add_contour(outline, true);
  source->state = ITEM_FLAG_SELECTED;  // active, as add_polyline makes them
  set_item_id(source, 1);
  g_job_settings.item_id_counter = 1;
  PointF low, high;
  item_extents(source, &low, &high);
  ASSERT_EQ(write_job_to_path(job().string()), 0);
  free_current_list();
  pop_list();
  fit_view_to_job(low, high);
  // The middle of the straight link furthest out (every other link is an arc), and a point 4
  // further out from the middle of the outline.
  size_t far = 0;
  for (size_t k = 0; k + 1 < outline.size(); k += 2)
    if (std::hypot(outline[k].x, outline[k].y) > std::hypot(outline[far].x, outline[far].y))
      far = k;
  const double mx = (outline[far].x + outline[far + 1].x) / 2.0;
  const double my = (outline[far].y + outline[far + 1].y) / 2.0;
  const double out = 4.0 / std::hypot(mx, my);
  const PointF on = {static_cast<float>(mx), static_cast<float>(my)};
  const PointF outside = {static_cast<float>(mx * (1.0 + out)),
                          static_cast<float>(my * (1.0 + out))};
  std::string script = open_sample_job() + at("move", {0, 0}) + "wait 300\ntype o\nwait 300\n";
  script += click_after_rest(on) + at("move", outside) + "wait 300\n";
  script += "type 6\nkey Enter\nwait 1000\nkey Esc\nwait 300\nkey Ctrl+S\nwait 500\n";
  ASSERT_EQ(run(script), 0) << log();
  const auto items = job_items(job());
  ASSERT_EQ(items.size(), 2u) << log();
  const std::vector<PointF>& loop = items[1];
  ASSERT_GT(loop.size(), 1000u);
  EXPECT_EQ(loop.front().x, loop.back().x);
  EXPECT_EQ(loop.front().y, loop.back().y);
  // Round the outside: every node of the loop lies further from the middle than the outline
  // comes at its nearest, by most of the distance.
  double outline_nearest = 1e30;
  for (const offset_test::Vertex& v : outline)
    outline_nearest = std::min(outline_nearest, std::hypot(v.x, v.y));
  double loop_nearest = 1e30;
  for (const PointF& p : loop)
    loop_nearest = std::min(loop_nearest, std::hypot(static_cast<double>(p.x), p.y));
  EXPECT_GT(loop_nearest, outline_nearest + 5.0);
}

// A command's panel goes when the command ends: after OFFSET's Done, TRIM's Esc or FILLET's
// Done the page's tabs and strip are back where the panel stood (it was left on the screen).
TEST_F(DrawingCommandsScript, ACommandsPanelGoesWhenTheCommandEnds) {
  struct Case {
    const char* key;
    const char* prompt;  // a word of the command's prompt band
    const char* leave;
  };
  const Case cases[] = {{"o", "OFFSET:", "move 968 11\nwait 300\nclick 968 11\n"},
                        {"x", "TRIM and/or EXTEND", "key Esc\n"},
                        {"f", "SELECT:", "key Enter\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    save_polylines({{{0, 0}, {40, 0}}}, {0, 0}, {40, 35});
    std::string script = open_sample_job() + at("move", {5, 5}) + "wait 300\ntype " + c.key;
    script += "\nwait 300\ndump panel menu\n" + std::string(c.leave) + "wait 300\n";
    script += at("move", {5, 6}) + "wait 300\ndump after menu\n";
    ASSERT_EQ(run(script), 0) << log();
    EXPECT_NE(dump("panel").find(c.prompt), std::string::npos) << dump("panel");
    EXPECT_EQ(dump("after").find(c.prompt), std::string::npos) << dump("after");
  }
}

// The box dragged to select items leaves nothing behind where it began (its first erase took
// off a box that had never been drawn, and left it on the drawing).
TEST_F(DrawingCommandsScript, ASelectionBoxLeavesNoTraceWhereItBegan) {
  save_polylines({{{0, 0}, {40, 0}}, {{0, 35}, {40, 35}}}, {0, 0}, {40, 35});
  int x = 0, y = 0;
  pixel_of({5, 5}, &x, &y);
  std::string script = open_sample_job() + click_after_rest({5, 5});
  script += at("move", {20, 20}) + "wait 300\n" + at("move", {35, 32}) + "wait 300\n";
  script += at("click", {35, 32}) + "wait 300\n" + at("move", {30, 3}) + "wait 300\n";
  for (int dx = 0; dx <= 2; ++dx)
    for (int dy = 0; dy <= 2; ++dy)
      script += "expect-pixel " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " FFFFFF\n";
  ASSERT_EQ(run(script), 0) << log();
}

// SCALE from the selection panel: the value form takes the side panel alone, and the panel's
// frames that reached into the drawing are gone from it (the form was drawn over them).
TEST_F(DrawingCommandsScript, AFormOpenedFromTheSelectionPanelStandsAlone) {
  save_polylines({{{0, 0}, {40, 0}}, {{0, 35}, {40, 35}}, {{10, 20}, {30, 20}}}, {0, 0}, {40, 35});
  std::string script = open_sample_job() + click_after_rest({5, 5});
  script += click_after_rest({35, 32});
  script += "move 733 310\nwait 300\nclick 733 310\nwait 500\n";  // Scale
  script += "move 548 330\nwait 300\nclick 548 330\nwait 500\n";  // by a factor
  // Where the "Function Buttons" frame's left side stood, inside the drawing's pixels.
  script += "expect-pixel 697 450 FFFFFF\nkey Esc\nwait 300\n";
  ASSERT_EQ(run(script), 0) << log();
}

// ---- what the selection panel opens ----

// A click on a button of the selection panel at client pixel (x, y) of the runner's 1024 x 768
// window, after the pointer rested on it.
std::string panel_button(int x, int y) {
  const std::string at = std::to_string(x) + " " + std::to_string(y) + "\n";
  return "move " + at + "wait 300\nclick " + at + "wait 500\n";
}
const std::string ARRAY_BUTTON = panel_button(863, 350);
const std::string DUPLICATE_BUTTON = panel_button(753, 350);
const std::string MOVE_BUTTON = panel_button(948, 350);
const std::string GROUP_BUTTON = panel_button(803, 530);
// The Drawing page's place in the snapshot helpers' table of pages.
constexpr int DRAWING_PAGE = 2;
// The steps that draw the selection mode's screen afresh: the window loses and regains the
// focus, which repaints the whole screen.
constexpr char REPAINT[] = "focus out\nwait 300\nfocus in\nwait 600\n";

// A circle typed into the Draw menu's CIRCLE form of a new job (centre, radius, OK); the form
// stays open for the next one.
std::string circle_by_values(const char* x, const char* y, const char* radius) {
  return std::string("click 943 150\ntype ") + x + "\nkey Enter\ntype " + y + "\nkey Enter\ntype " +
         radius + "\nkey Enter\nwait 300\nclick 868 110\nwait 500\n";
}

// Where `text` stands in the menu face on the screen row `row` of a picture, right of pixel
// `from_x`; none when it is not there. The side panel's forms place their texts by pixels, a
// little off the face's grid.
std::optional<std::pair<int, int>> menu_text_at(const Surface& screen, const std::string& text,
                                                int row, int from_x) {
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  const FontFace* face = interface_face(menu.face_index);
  if (face == nullptr) return std::nullopt;
  return find_text_pixel(screen, *face, text, from_x, row * menu.cell_height - menu.cell_height / 2,
                         screen.width, (row + 1) * menu.cell_height + menu.cell_height / 2);
}

// From start-up: two circles typed into the CIRCLE form, a box dragged around them and "Array"
// on the selection panel. The form stands on the side panel with its labels, each field's value
// right of its label (the start point and the handle are the middle of the two circles); it was
// wiped off by the panel's clearing and the user saw an empty panel. Rows and columns typed and
// OK make 2 x 3 copies of the pair in place of the originals; the selection's screen after the
// form is what a fresh draw shows, and the job saved holds the copies.
TEST_F(DrawingCommandsScript, TheArrayFormFromTheSelectionPanelShowsItselfAndMakesTheCopies) {
  std::string script = "wait 300\nclick 138 70\nwait 300\nclick 180 156\nwait 300\n";
  script += circle_by_values("1", "1", "0.5") + circle_by_values("3", "1", "0.5");
  script += "key Esc\nwait 300\n";
  // A box around both circles.
  script += "move 380 250\nwait 300\nclick 380 250\nwait 300\n";
  script += "move 690 420\nwait 300\nclick 690 420\nwait 300\n";
  // The form is taken with the pointer at rest over the drawing, off its labels.
  script += ARRAY_BUTTON + "move 500 600\nwait 300\npng form\n";
  // Rows, columns, the row and the column spacing, then OK.
  script += "click 918 270\ntype 2\nkey Enter\ntype 3\nkey Enter\ntype 2\nkey Enter\ntype 5\n";
  script += "key Enter\nwait 300\nclick 868 110\nwait 600\n";
  script += snap_steps("after", DRAWING_PAGE) + REPAINT + snap_steps("fresh", DRAWING_PAGE);
  script += "key Esc\nwait 300\nkey Ctrl+S\nwait 500\ntype array\nkey Enter\nwait 500\nclose\n";
  ASSERT_EQ(run(script), 0) << log();

  Surface form;
  ASSERT_TRUE(load_png_surface(folder_ / "form.png", &form));
  const int panel = g_view.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width;
  struct Shown {
    int row;
    const char* label;
    const char* value;  // right of the label; "" for a button or a check box
  };
  const Shown shown[] = {
      {5, "OK", ""},           {5, "Cancel", ""},         {8, "Align rows", ""},
      {10, "Start:", "2"},     {11, "Y only:", "1"},      {13, "Num rows:", "1"},
      {15, "Num cols:", "1"},  {17, "Row spacing:", "0"}, {19, "Col spacing:", "0"},
      {22, "Handle:", "2"},    {23, "Y only:", "1"},      {25, "Layer:", "0"},
      {27, "Retain layers", ""}, {31, "Delete originals", ""}, {33, "Select Handle", ""},
  };
  for (const Shown& s : shown) {
    const auto label = menu_text_at(form, s.label, s.row, panel);
    ASSERT_TRUE(label.has_value()) << s.label << " is not on row " << s.row << " of "
                                   << (folder_ / "form.png").string();
    if (s.value[0] == 0) continue;
    const int after = label->first + static_cast<int>(std::string(s.label).size()) *
                                         g_display.presets[FACE_ROLE_MENU].cell_width;
    EXPECT_TRUE(menu_text_at(form, s.value, s.row, after).has_value())
        << s.label << " shows no " << s.value;
  }

  const std::string differences = compare_snapshots(folder_, "after", "fresh");
  EXPECT_EQ(differences, "") << "the selection's screen after the form is unlike a fresh draw ("
                             << folder_.string() << "):\n" << differences;

  // Each circle's first node lies on its right, half a unit from the centre.
  std::vector<std::pair<float, float>> want;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      for (const float x : {1.5f, 3.5f}) want.emplace_back(x + 5.0f * column, 1.0f + 2.0f * row);
  std::vector<std::pair<float, float>> got;
  for (const auto& nodes : job_items(folder_ / "jobs" / "array.job"))
    got.emplace_back(std::round(nodes[0].x * 1e4f) / 1e4f, std::round(nodes[0].y * 1e4f) / 1e4f);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want) << log();
}

// What the panel starts into the side panel has it alone: DUPLICATE and MOVE from a point to a
// point (their help) and the array form opened by its key with the pointer resting on another
// button. The panel's frames and the halves of its buttons that reached into the drawing are
// gone, and no hover highlight of a button is left as a bar where the button was: the drawing
// beside the panel is white.
TEST_F(DrawingCommandsScript, ACommandFromTheSelectionPanelHasTheSidePanelAlone) {
  // The copy-or-move menu's second cell: from a point to a point.
  static constexpr char POINT_TO_POINT[] = "key Right\nkey Enter\nwait 500\n";
  struct Case {
    const char* name;
    std::string open;
  };
  const Case cases[] = {
      {"DUPLICATE", DUPLICATE_BUTTON + POINT_TO_POINT},
      {"MOVE", MOVE_BUTTON + POINT_TO_POINT},
      {"ARRAY by its key", "move 803 530\nwait 1000\nkey a\nwait 500\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_polylines({{{0, 0}, {40, 0}}, {{0, 35}, {40, 35}}, {{10, 20}, {30, 20}}}, {0, 0},
                   {40, 35});
    std::string script = open_sample_job() + click_after_rest({5, 5}) + click_after_rest({35, 32});
    // The picture is taken with the pointer in the panel, below what the command shows.
    script += c.open + "move 900 720\nwait 300\npng command\nkey Esc\n";
    ASSERT_EQ(run(script), 0) << log();
    const int panel = g_view.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width;
    // The frames stood a few columns left of the panel, over the drawing's white (its first and
    // last rows left out: the runner's page places them a pixel or two from this screen's; and
    // its last column, where the array form's "Handle to align items" begins).
    EXPECT_EQ(pixels_unlike(folder_ / "command.png", panel - 60, g_view.area_top + 4, panel - 1,
                            g_view.area_bottom - 4, 0xFFFFFF),
              0)
        << "see " << (folder_ / "command.png").string();
  }
}

// Ways out of what the selection panel opens: the screen is then what a fresh draw of it shows.
// The machining group's dialog left its box on the drawing; leaving the mode with the pointer on
// a button left a blue bar on the page where the button's hover highlight had been.
TEST_F(DrawingCommandsScript, WaysOutOfTheSelectionPanelLeaveTheScreenAsAFreshDrawShowsIt) {
  struct Case {
    const char* name;
    std::string steps;
    bool left_mode;  // the Drawing page is shown again, else the selection's screen
  };
  const Case cases[] = {
      {"machining group, Esc", GROUP_BUTTON + "key Esc\n", false},
      {"machining group, OK",
       GROUP_BUTTON + "type 3\nclick 502 348\nwait 500\nkey Enter\n", false},
      {"array form, Cancel", ARRAY_BUTTON + "click 948 110\n", false},
      {"Esc with the pointer on a button", "move 803 530\nwait 1000\nkey Esc\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_polylines({{{0, 0}, {40, 0}}, {{0, 35}, {40, 35}}, {{10, 20}, {30, 20}}}, {0, 0},
                   {40, 35});
    std::string script = open_sample_job() + click_after_rest({5, 5}) + click_after_rest({35, 32});
    script += "sync\n" + c.steps + "wait 500\n" + snap_steps("after", DRAWING_PAGE);
    script += (c.left_mode ? fresh_draw_steps(DRAWING_PAGE) : std::string(REPAINT)) +
              snap_steps("fresh", DRAWING_PAGE);
    ASSERT_EQ(run(script), 0) << log();
    const std::string differences = compare_snapshots(folder_, "after", "fresh");
    EXPECT_EQ(differences, "") << c.name << " (" << folder_.string() << "):\n" << differences;
  }
}

}  // namespace
