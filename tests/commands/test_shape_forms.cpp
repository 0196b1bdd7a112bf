// The shape forms through the event queue on the headless screen: clicks on the panel's
// controls, labels picked and values taken from the drawing, Del on the labels, the live XOR
// preview and the pixels after Esc, the zoom header, the side count of the polygon and the
// Clockwise box of the arc.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "commands/shape_forms.h"
#include "commands/shape_solvers.h"
#include "commands/value_form.h"
#include "tests/commands/value_form_fixture.h"
#include "editor/edit_session.h"
#include "editor/hover.h"
#include "editor/undo_store.h"
#include "geometry/item_edit_state.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "records/job_settings.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/pointer.h"
#include "screen/hover.h"
#include "store/catalogue.h"
#include "tests/editor/drawing_window.h"
#include "tests/support/idle_typist.h"
#include "ui/message_box.h"
#include "ui/popups.h"

namespace {

constexpr int CIRCLE = 141;
constexpr int POLYGON = 145;

class ShapeForm : public ValueFormFixture {
 protected:
  void SetUp() override {
    ValueFormFixture::SetUp();
    reset_shape_forms();
    g_preferences.polygon_sides = 6;
  }
  void TearDown() override {
    ValueFormFixture::TearDown();
    reset_shape_forms();
  }

  int run_form(int code) {
    open_drawing();
    return run_shape_form(code);
  }

  static void click_label(int field) { click_control(field + VALUE_LABEL_OFFSET); }

  static std::vector<uint32_t> area_pixels() {
    std::vector<uint32_t> out;
    const ViewState& v = g_view;
    for (int y = v.area_top + 2; y < v.area_bottom; ++y)
      for (int x = 0; x < v.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width; ++x)
        out.push_back(pixel(x, y));
    return out;
  }
};

DrawingItem* last_item() { return g_lists.current.last; }

// The fault: clicks on the form's controls were hit-tested where the pointer had been before
// the form opened. A click on the centre's X field, typed values and a click on OK make the
// circle.
TEST_F(ShapeForm, ClicksOnTheFormsControlsAct) {
  click_control(CIRCLE_CENTRE);
  type_field("3");
  type_field("4");
  type_field("2");
  typist_key(VK_ESCAPE);
  click_control(VALUE_ID_OK);
  typist_key(VK_ESCAPE);  // the fresh form is not opened by run_shape_form
  EXPECT_EQ(run_form(CIRCLE), 0);
  DrawingItem* item = last_item();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item_type(item), ITEM_CIRCLE);
  EXPECT_FLOAT_EQ(item_nodes(item)[0].centre.x, 3.0f);
  EXPECT_FLOAT_EQ(item_nodes(item)[0].centre.y, 4.0f);
  EXPECT_FLOAT_EQ(item_nodes(item)[0].code, 2.0f);
}

TEST_F(ShapeForm, AClickOnCancelLeavesWithoutAnItem) {
  click_control(CIRCLE_RADIUS);
  type_field("2");
  typist_key(VK_ESCAPE);
  click_control(VALUE_ID_CANCEL);
  EXPECT_EQ(run_form(CIRCLE), 698);
  EXPECT_EQ(g_lists.current.first, nullptr);
}

// A click is acted on where it is made: a right click on Cancel runs Cancel as a left one does,
// and a click on Cancel that ends the side count's edit is tested at Cancel, not at the place of
// the last click the form saw.
TEST_F(ShapeForm, AClickOnCancelActsWhateverButtonAndWhateverWasBeingEdited) {
  struct Case {
    const char* what;
    int form;
    int field;
    int button;
    bool edit_left;  // Esc leaves the field before the click
  };
  const Case cases[] = {{"right click", CIRCLE, CIRCLE_RADIUS, WINDOW_BUTTON_RIGHT, true},
                        {"left click ending the side count", POLYGON, POLYGON_SIDES,
                         WINDOW_BUTTON_LEFT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    free_current_list();
    click_control(c.field);
    typist_text("5");
    if (c.edit_left) typist_key(VK_ESCAPE);
    const int button = c.button;
    g_typist.steps.push_back([button] {
      const ScreenControl* cancel = find_control(VALUE_ID_CANCEL);
      ASSERT_NE(cancel, nullptr);
      click_pixel(cancel->x + cancel->hit_width / 2, cancel->y + cancel->hit_height / 2, button);
    });
    typist_key(VK_ESCAPE);  // what a missed click would leave waiting
    EXPECT_EQ(run_form(c.form), 698);
    EXPECT_EQ(g_lists.current.first, nullptr);
    pump_set_idle_handler(nullptr);
    flush_input();
    start_typist();
  }
}

// A label selected, then a click in the drawing: the centre from an empty spot, the radius from
// a line's length; OK makes the circle.
TEST_F(ShapeForm, LabelsTakeTheirValuesFromTheDrawing) {
  DrawingItem* line = add_polyline({{0, 0}, {3, 4}});
  set_item_id(line, ++g_job_settings.item_id_counter);
  click_label(CIRCLE_CENTRE);
  click_world({8.0f, 12.0f});
  click_label(CIRCLE_RADIUS);
  click_world({1.5f, 2.0f});  // the middle of the line of length 5
  then([] {
    EXPECT_EQ(form_complete(), 1);
    const ScreenControl* shape = find_control(VALUE_ID_ZOOM_SHAPE);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->flags & CF_HIDDEN, 0u) << "the shape's zoom button shows once complete";
  });
  click_control(VALUE_ID_OK);
  EXPECT_EQ(run_form(CIRCLE), 0);
  DrawingItem* item = last_item();
  ASSERT_NE(item, line);
  ASSERT_EQ(item_type(item), ITEM_CIRCLE);
  EXPECT_NEAR(item_nodes(item)[0].centre.x, 8.0f, 0.11f);
  EXPECT_NEAR(item_nodes(item)[0].centre.y, 12.0f, 0.11f);
  EXPECT_NEAR(item_nodes(item)[0].code, 5.0f, 1e-4f);
}

// A click in the drawing with no label selected and nothing entered leaves the form.
TEST_F(ShapeForm, AClickInTheDrawingWithNothingSelectedLeaves) {
  click_world({2.0f, 20.0f});
  EXPECT_EQ(run_form(CIRCLE), 27);
  EXPECT_EQ(g_lists.current.first, nullptr);
}

// Del on a selected label: a point's label clears X and Y, "Y only:" only Y, "Layer:" nothing.
TEST_F(ShapeForm, DelOnTheThreeLabelKinds) {
  struct Case {
    int label;
    uint8_t x_after, y_after;
    bool layer_kept;
  };
  const Case cases[] = {
      {CIRCLE_CENTRE, FIELD_EMPTY, FIELD_EMPTY, true},
      {CIRCLE_CENTRE + 1, FIELD_ENTERED, FIELD_EMPTY, true},
      {CIRCLE_LAYER, FIELD_ENTERED, FIELD_ENTERED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset_value_form();
    start_typist();
    click_control(CIRCLE_CENTRE);
    type_field("3");
    type_field("4");
    typist_key(VK_ESCAPE);
    click_control(CIRCLE_LAYER);
    typist_text("7");
    typist_key(VK_DOWN);
    click_label(c.label);
    typist_key(VK_DELETE);
    then([c] {
      EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE], c.x_after);
      EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE + 1], c.y_after);
      EXPECT_EQ(g_value_form.layer, 7);
      const ScreenControl* x = find_control(CIRCLE_CENTRE);
      ASSERT_NE(x, nullptr);
      EXPECT_EQ(x->caption[0] == 0, c.x_after == FIELD_EMPTY) << x->caption;
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(CIRCLE), 27);
  }
}

// The circle's preview is XOR-drawn on the canvas as soon as it stands, and after Esc the
// drawing's pixels are those from before the form.
TEST_F(ShapeForm, ThePreviewShowsAndEscLeavesThePixelsAsTheyWere) {
  add_polyline({{0, 0}, {10, 10}});
  open_drawing();
  clear_area();
  draw_item(g_lists.current.first, 0);
  const std::vector<uint32_t> before = area_pixels();
  click_control(CIRCLE_CENTRE);
  type_field("20");
  type_field("15");
  type_field("5");
  then([&before] {
    EXPECT_EQ(form_complete(), 1);
    EXPECT_EQ(g_value_form.preview_shown, 1);
    // A pixel on the circle, right of its centre, is no longer the background.
    int x = 0;
    int y = 0;
    world_to_screen({25.0f, 15.0f}, &x, &y);
    y += g_view.area_top;
    bool changed = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) changed = changed || pixel(x + dx, y + dy) != 0xFFFFFF;
    EXPECT_TRUE(changed);
    EXPECT_NE(area_pixels(), before);
  });
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_shape_form(CIRCLE), 27);
  EXPECT_EQ(area_pixels(), before);
  EXPECT_EQ(g_lists.current.first->next, nullptr);
}

// The selected label blinks: its box is XOR-filled on the ticks while the form waits.
TEST_F(ShapeForm, TheSelectedLabelBlinks) {
  click_label(CIRCLE_RADIUS);
  bool blinked = false;
  // Virtual time passes while the form waits: the timer's ticks reach the marker.
  for (int i = 0; i < 30; ++i)
    then([&blinked] {
      blinked = blinked || g_pick_marker.shown;
      headless_advance_clock(60);
    });
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  pump_start_timer();
  EXPECT_EQ(run_form(CIRCLE), 27);
  pump_stop_timer();
  EXPECT_TRUE(blinked);
  EXPECT_FALSE(g_pick_marker.picking);
}

// Down and Up walk the labels; Up from the first leaves none selected; Right (or a digit)
// edits the selected label's field.
TEST_F(ShapeForm, KeysWalkTheLabelsAndRightEditsTheField) {
  typist_key(VK_DOWN);   // Center
  typist_key(VK_DOWN);   // Y only
  typist_key(VK_DOWN);   // Radius
  typist_text("6");      // typed into the radius
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  then([] {
    EXPECT_EQ(g_value_form.entered[CIRCLE_RADIUS], FIELD_ENTERED);
    EXPECT_FLOAT_EQ(g_value_form.link.link.code, 6.0f);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// The header's "Drawing" button zooms to the whole drawing; the shape's button is hidden while
// the circle is not determined.
TEST_F(ShapeForm, ZoomToTheDrawing) {
  add_polyline({{100, 100}, {140, 120}});
  const float scale_before = g_view.scale_x;
  then([] {
    const ScreenControl* shape = find_control(VALUE_ID_ZOOM_SHAPE);
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape->flags & CF_HIDDEN, 0u);
  });
  click_control(VALUE_ID_ZOOM_DRAWING);
  then([scale_before] {
    EXPECT_NE(g_view.scale_x, scale_before);
    EXPECT_LE(g_view.view_left, 100.0f);
    EXPECT_GE(g_view.view_right, 140.0f);
    EXPECT_LE(g_view.view_bottom, 100.0f);
    EXPECT_GE(g_view.view_top, 120.0f);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// "IN" held down zooms in step after step, one step of the page's Page Up (1.25) every few ticks,
// until the button comes up (the button's state is the window's, here injected).
TEST_F(ShapeForm, ZoomInRepeatsWhileTheButtonIsHeld) {
  static float before = 0.0f;
  static float after = 0.0f;
  // Pressed once the form's panel stands.
  g_typist.steps.push_back(typist_step_when(
      [] { return find_control(VALUE_ID_ZOOM_IN) != nullptr; },
      [] {
        const ScreenControl* c = find_control(VALUE_ID_ZOOM_IN);
        before = g_view.scale_x;
        const int x = c->x + c->hit_width / 2;
        const int y = c->y + c->hit_height / 2;
        headless_inject_mouse_move(x, y);
        headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
      }));
  // Virtual time passes while the button is held: the timer's ticks reach the zoom.
  for (int i = 0; i < 40; ++i) then([] { headless_advance_clock(60); });
  then([] {
    after = g_view.scale_x;
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, g_pointer.wanted_x,
                                 g_pointer.wanted_y);
  });
  for (int i = 0; i < 10; ++i) then([] { headless_advance_clock(60); });
  then([] { EXPECT_EQ(g_view.scale_x, after) << "the zoom stops with the button"; });
  typist_key(VK_ESCAPE);
  pump_start_timer();
  EXPECT_EQ(run_form(CIRCLE), 27);
  pump_stop_timer();
  EXPECT_GT(after / before, 1.25f * 1.25f * 1.25f) << before << " to " << after;
}

// A point's label takes its X and Y through the Object Snap menu of the right button: the
// midpoint of two typed points becomes the centre.
TEST_F(ShapeForm, APointLabelTakesASnappedPoint) {
  click_label(CIRCLE_CENTRE);
  g_typist.steps.push_back([] {
    int x = 0;
    int y = 0;
    world_to_screen({-5, -5}, &x, &y);
    y += g_view.area_top;
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_RIGHT, false, x, y);
  });
  typist_key(VK_DOWN);  // the menu's second line: Midpoint
  typist_key(VK_RETURN);
  typist_text("2,5");
  typist_key(VK_RETURN);
  typist_text("4,3");
  typist_key(VK_RETURN);
  then([] {
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE], FIELD_ENTERED);
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE + 1], FIELD_ENTERED);
    EXPECT_NEAR(g_value_form.link.link.centre.x, 3.0, 1e-5);
    EXPECT_NEAR(g_value_form.link.link.centre.y, 4.0, 1e-5);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// With the side-count label selected, a click on a six-link item makes a hexagon.
TEST_F(ShapeForm, TheSideCountFromAnItemInTheDrawing) {
  add_polyline({{0, 0}, {4, 0}, {8, 0}, {8, 4}, {8, 8}, {4, 8}, {0, 8}});
  click_control(POLYGON_SIDES);
  typist_text("4");
  typist_key(VK_RETURN);
  click_label(POLYGON_SIDES);
  click_world({2.0f, 0.0f});
  then([] { EXPECT_EQ(item_link_count(g_lists.current.last), 6); });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(POLYGON), 27);
  EXPECT_EQ(g_lists.current.first, g_lists.current.last) << "the working item is gone";
}

// A digit typed with no field selected starts the first entry field with that digit.
TEST_F(ShapeForm, ADigitWithNoFieldStartsTheFirstField) {
  typist_text("7");
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  then([] {
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE], FIELD_ENTERED);
    EXPECT_FLOAT_EQ(g_value_form.link.link.centre.x, 7.0f);
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE + 1], FIELD_EMPTY);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// A coordinate may be typed negative, and a key typed into a field that shows a value replaces
// it: a diameter of 10 typed over the 4 the radius gave makes the radius 5.
TEST_F(ShapeForm, TypedValuesReplaceWhatTheFieldShows) {
  click_control(CIRCLE_CENTRE);
  // A minus typed into a blank field is the value's sign: Down takes -3 at once.
  type_field("-3");
  type_field("4");
  type_field("2");
  then([] { EXPECT_FLOAT_EQ(g_value_form.diameter, 4.0f); });
  typist_text("10");  // the diameter field, showing 4
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  click_control(VALUE_ID_OK);
  EXPECT_EQ(run_form(CIRCLE), 0);
  const LinkRecord* r = item_nodes(g_lists.current.last);
  EXPECT_FLOAT_EQ(r[0].centre.x, -3.0f);
  EXPECT_FLOAT_EQ(r[0].centre.y, 4.0f);
  EXPECT_FLOAT_EQ(r[0].code, 5.0f);
}

// Enter with no label selected leaves the form, complete or not, and takes its preview along.
TEST_F(ShapeForm, EnterWithNoLabelLeavesWithoutAnItem) {
  add_polyline({{0, 0}, {10, 10}});
  open_drawing();
  clear_area();
  draw_item(g_lists.current.first, 0);
  const std::vector<uint32_t> before = area_pixels();
  click_control(CIRCLE_CENTRE);
  type_field("20");
  type_field("15");
  type_field("5");
  typist_key(VK_ESCAPE);
  then([] { EXPECT_EQ(g_value_form.preview_shown, 1); });
  typist_key(VK_RETURN);
  EXPECT_EQ(run_shape_form(CIRCLE), 27);
  EXPECT_EQ(g_lists.current.first->next, nullptr) << "no circle was made";
  EXPECT_EQ(area_pixels(), before);
}

// Up from the first field reaches the OK/Cancel bar: on OK when the circle stands (Enter makes
// it), on CANCEL when it does not (Enter leaves with 1), whatever the bar was asked to start on.
TEST_F(ShapeForm, UpFromTheFirstFieldReachesOkOnlyWhenComplete) {
  struct Case {
    const char* radius;  // empty: the circle is not determined
    int result;
    bool made;
  };
  const Case cases[] = {{"2", 0, true}, {"", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    free_current_list();
    reset_value_form();
    start_typist();
    click_control(CIRCLE_RADIUS);
    type_field(c.radius);
    typist_key(VK_ESCAPE);
    click_control(CIRCLE_CENTRE);
    type_field("3");
    typist_text("4");
    typist_key(VK_UP);  // the centre's Y taken, back to its X
    typist_key(VK_UP);  // above the first field: the bar
    typist_key(VK_RETURN);
    EXPECT_EQ(run_form(CIRCLE), c.result);
    EXPECT_EQ(g_lists.current.first != nullptr, c.made);
    if (c.made) {
      EXPECT_EQ(item_type(g_lists.current.first), ITEM_CIRCLE);
      EXPECT_FLOAT_EQ(item_nodes(g_lists.current.first)[0].centre.x, 3.0f);
    }
  }
}

// The shape's zoom button shows exactly while the circle stands: a radius cleared by Del hides
// it again.
TEST_F(ShapeForm, TheShapeButtonFollowsCompleteness) {
  auto shape_hidden = [] {
    const ScreenControl* shape = find_control(VALUE_ID_ZOOM_SHAPE);
    return shape == nullptr || (shape->flags & CF_HIDDEN) != 0;
  };
  click_control(CIRCLE_CENTRE);
  type_field("1");
  type_field("1");
  then([shape_hidden] { EXPECT_TRUE(shape_hidden()); });
  type_field("2");
  typist_key(VK_ESCAPE);
  then([shape_hidden] { EXPECT_FALSE(shape_hidden()); });
  click_label(CIRCLE_RADIUS);
  typist_key(VK_DELETE);
  then([shape_hidden] {
    EXPECT_NE(form_complete(), 1);
    EXPECT_TRUE(shape_hidden());
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// With the pointer over the drawing PgUp zooms and the preview is drawn again on the new view;
// over the panel the same key walks the labels and the view stays.
TEST_F(ShapeForm, ViewKeysActOverTheDrawingOnly) {
  click_control(CIRCLE_CENTRE);
  type_field("0");
  type_field("0");
  type_field("3");
  typist_key(VK_ESCAPE);
  static float scale_before = 0.0f;
  static float width_before = 0.0f;
  then([] {
    scale_before = g_view.scale_x;
    width_before = g_view.view_right - g_view.view_left;
    headless_inject_mouse_move(40, g_view.area_top + 40);
  });
  typist_pause();
  typist_key(VK_PRIOR);
  then([] {
    EXPECT_NEAR(g_view.view_right - g_view.view_left, width_before / 1.25f, 1e-3f);
    EXPECT_EQ(g_value_form.preview_shown, 1);
    // The preview stands on the new view: a pixel on the circle's right is not the background.
    int x = 0;
    int y = 0;
    world_to_screen({3.0f, 0.0f}, &x, &y);
    y += g_view.area_top;
    bool inked = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) inked = inked || pixel(x + dx, y + dy) != 0xFFFFFF;
    EXPECT_TRUE(inked);
    scale_before = g_view.scale_x;
    const ScreenControl* ok = find_control(VALUE_ID_OK);
    ASSERT_NE(ok, nullptr);
    headless_inject_mouse_move(ok->x, ok->y + 3 * ok->hit_height);
  });
  typist_pause();
  typist_key(VK_NEXT);  // the last label: "Layer:"
  typist_key(VK_DELETE);
  then([] {
    EXPECT_FLOAT_EQ(g_view.scale_x, scale_before);
    EXPECT_EQ(form_complete(), 1) << "Del on the layer label clears nothing";
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// "Help me!" shows its five boxes in turn, each closed by a key; Esc ends the tour early and
// the form goes on.
TEST_F(ShapeForm, TheHelpTourShowsItsStepsUntilAKeyOrEsc) {
  struct Case {
    int keys;       // steps answered by a plain key before Esc (5: no Esc)
    int shown;      // boxes seen
  };
  const Case cases[] = {{5, 5}, {1, 2}};
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    reset_value_form();
    start_typist();
    static std::vector<std::string> seen;
    seen.clear();
    click_control(VALUE_ID_HELP);
    typist_answer_tour(c.keys, &seen);
    then([] { EXPECT_EQ(g_popups.current, nullptr); });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(CIRCLE), 27);
    ASSERT_EQ(static_cast<int>(seen.size()), c.shown);
    expect_tour_texts(seen);
  }
  close_catalogue();
  set_program_folder_for_tests("");
}

// A rest of the user inside the tour: while it lasts the program finds nothing to do at each of
// its waits; then Esc. What it measured.
struct TourRest {
  uint32_t length_ms = 0;
  uint32_t clock_step_ms = 0;  // the clock's own step at every reading during the rest
  uint32_t started_ms = 0;
  uint64_t reads_before = 0;
  uint64_t reads = 0;          // readings of the clock the rest took
  int waits = 0;               // waits of the program that found nothing to do
  bool ended = false;          // the rest was over before the user gave up on it
};
TourRest g_tour_rest;
// Waits of the program the rest may take: a few hundred when the clock moves on in them.
constexpr int TOUR_REST_WAITS_MOST = 2000;

bool rest_in_tour() {
  TourRest& r = g_tour_rest;
  ++r.waits;
  if (clock_now_ms() - r.started_ms < r.length_ms && r.waits < TOUR_REST_WAITS_MOST) return false;
  r.reads = headless_clock_reads() - r.reads_before;
  r.ended = r.waits < TOUR_REST_WAITS_MOST;
  headless_set_clock_auto_step(0);
  pump_set_idle_handler(typist_idle);
  headless_inject_keystroke(VK_ESCAPE, 0);
  return true;
}

// The tour left open while the user reads its first box for ten seconds: the rest ends, as the
// clock moves on in the tour's waits, and the tour reads the clock a few times a glide step and a
// tick, not at every turn of a spin. Under a clock that moves only when the program waits, and
// under one that also moves a millisecond at every reading.
TEST_F(ShapeForm, TheHelpTourLeftOpenLetsARestPassWithoutSpinning) {
  constexpr uint32_t REST_MS = 10000;
  // Readings of the clock a second of the rest, at most: the glide wakes about twenty-seven
  // times a second and the timer eighteen, each wake a few readings. A tour that spun on the
  // clock reads it at least once a millisecond.
  constexpr uint64_t READS_A_SECOND_MOST = 400;
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  for (const uint32_t step_ms : {0u, 1u}) {
    SCOPED_TRACE("clock step " + std::to_string(step_ms));
    reset_value_form();
    start_typist();
    g_tour_rest = TourRest{REST_MS, step_ms};
    click_control(VALUE_ID_HELP);
    g_typist.steps.push_back(typist_step_when([] { return g_popups.current != nullptr; }, [] {
      TourRest& r = g_tour_rest;
      r.started_ms = clock_now_ms();
      r.reads_before = headless_clock_reads();
      headless_set_clock_auto_step(r.clock_step_ms);
      pump_set_idle_handler(rest_in_tour);
    }));
    then([] { EXPECT_EQ(g_popups.current, nullptr) << "Esc ends the tour"; });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(CIRCLE), 27);
    headless_set_clock_auto_step(0);
    EXPECT_TRUE(g_tour_rest.ended) << "the rest inside the tour never ended";
    EXPECT_LE(g_tour_rest.reads, READS_A_SECOND_MOST * REST_MS / 1000)
        << "readings of the clock in a rest of " << REST_MS << " ms, in "
        << g_tour_rest.waits << " waits";
  }
  close_catalogue();
  set_program_folder_for_tests("");
}

// F1 during the tour ends it and opens the help on these forms: with no desktop, the program's
// own window shows the topic; Esc goes to the list of topics, Esc again back to the form.
TEST_F(ShapeForm, F1DuringTheHelpTourOpensTheHelpOnTheseForms) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
  ASSERT_GT(open_catalogue(), 0);
  reset_value_form();
  start_typist();
  static std::string shown;
  shown.clear();
  click_control(VALUE_ID_HELP);
  g_typist.steps.push_back(typist_step_when([] { return g_popups.current != nullptr; },
                                            [] { headless_inject_keystroke(VK_F1, 0); }));
  g_typist.steps.push_back(typist_step_when(
      [] {
        return g_windows.active != nullptr &&
               std::string(g_windows.active->title) == "Drawing new items";
      },
      [] {
        shown = g_windows.active->title;
        headless_inject_keystroke(VK_ESCAPE, 0);
      }));
  typist_key(VK_ESCAPE);  // the list of topics
  // Back in the form, whose panel is drawn again.
  then([] { EXPECT_EQ(g_form.redraw_level, 0); });
  typist_key(VK_ESCAPE);  // the form
  EXPECT_EQ(run_form(CIRCLE), 27);
  EXPECT_EQ(shown, "Drawing new items");
  close_catalogue();
  set_program_folder_for_tests("");
  if (!saved_display.empty()) setenv("DISPLAY", saved_display.c_str(), 1);
}

// The side count's own editor: a new count rebuilds the polygon; a count below 3 is refused and
// the previous one edited again; the polygon made has the count and the next form starts with
// it.
TEST_F(ShapeForm, TheSideCountEditor) {
  click_control(POLYGON_SIDES);
  typist_text("8");
  typist_key(VK_RETURN);
  then([] { EXPECT_EQ(item_link_count(g_lists.current.last), 8); });
  click_control(POLYGON_SIDES);
  typist_text("2");
  typist_key(VK_RETURN);  // refused: the field shows 8 again and is edited again
  then([] {
    EXPECT_EQ(item_link_count(g_lists.current.last), 8);
    const ScreenControl* c = find_control(POLYGON_SIDES);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->caption, "  8");
  });
  typist_text("5");
  typist_key(VK_RETURN);
  then([] { EXPECT_EQ(item_link_count(g_lists.current.last), 5); });
  click_control(POLYGON_CENTRE);
  type_field("10");
  type_field("10");
  typist_key(VK_ESCAPE);
  click_control(POLYGON_OUTSIDE);
  type_field("4");
  typist_key(VK_ESCAPE);
  then([] { ASSERT_EQ(form_complete(), 1); });
  click_control(VALUE_ID_OK);
  EXPECT_EQ(run_form(POLYGON), 0);
  DrawingItem* made = g_lists.current.last;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(item_type(made), ITEM_POLYGON);
  ASSERT_EQ(item_link_count(made), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(std::hypot(item_nodes(made)[i].point.x - 10, item_nodes(made)[i].point.y - 10), 4,
                1e-4)
        << i;
  EXPECT_EQ(g_polygon_form_sides, 5);
  // The next polygon form starts with five sides, carried over.
  then([] {
    EXPECT_EQ(item_link_count(g_lists.current.last), 5);
    EXPECT_EQ(g_value_form.entered[POLYGON_SIDES], FIELD_CARRIED);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_shape_form(POLYGON), 27);
  EXPECT_EQ(g_lists.current.last, made);
}

// "Clockwise" turns the arc the other way between the same ends: the quarter from (5, 0) to
// (0, 5) becomes the three quarters the other way round, the box is ticked, and OK makes the
// clockwise arc.
TEST_F(ShapeForm, TheClockwiseBoxTurnsTheArc) {
  click_control(ARC_CENTRE);
  type_field("0");
  type_field("0");
  typist_key(VK_ESCAPE);
  click_control(ARC_RADIUS);
  type_field("5");   // radius
  type_field("90");  // sweep
  type_field("0");   // start angle, the last field: the layer field comes next
  then([] {
    ASSERT_EQ(form_complete(), 1);
    EXPECT_NEAR(g_value_form.link.closing.point.x, 0.0f, 1e-4);
    EXPECT_NEAR(g_value_form.link.closing.point.y, 5.0f, 1e-4);
  });
  click_control(ARC_CLOCKWISE);
  then([] {
    EXPECT_NE(g_value_form.link.link.link_flags & LINK_CLOCKWISE, 0);
    EXPECT_NEAR(g_value_form.link.closing.point.y, 5.0f, 1e-4);
    EXPECT_NEAR(g_value_form.link.link.sweep, 3 * M_PI / 2, 1e-4);
    const ScreenControl* box = nullptr;
    for (const ScreenControl* c = g_controls.active; c != nullptr && c->flags != CF_END; ++c)
      if ((c->flags & CF_CHECKBOX) != 0 && c->id == ARC_CLOCKWISE) box = c;
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->flags & CF_CHECKED, 0u);
  });
  click_control(VALUE_ID_OK);
  EXPECT_EQ(run_form(140), 0);
  DrawingItem* arc = g_lists.current.last;
  ASSERT_NE(arc, nullptr);
  const LinkRecord* r = item_nodes(arc);
  EXPECT_NE(r[0].link_flags & LINK_CLOCKWISE, 0);
  EXPECT_NEAR(r[0].point.x, 5.0f, 1e-4);
  EXPECT_NEAR(r[1].point.y, 5.0f, 1e-4);
  EXPECT_NEAR(r[0].sweep, 3 * M_PI / 2, 1e-4);
}

// A rounded rectangle lies right of and below its upper-left corner with clockwise corner
// arcs; "Inverted arcs" turns the corners into counter-clockwise loops of node kind 0x10 on the
// same corners.
TEST_F(ShapeForm, TheInvertedArcsBoxTurnsTheCorners) {
  struct Corners {
    int clockwise_arcs = 0;
    int other_kind_nodes = 0;
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;  // of the arc centres
  };
  static Corners plain;
  static Corners inverted;
  auto read = [](Corners* c) {
    const LinkRecord* r = item_nodes(g_lists.current.last);
    *c = Corners{};
    for (int i = 0; i < 8; ++i) {
      if ((r[i].node_flags & NODE_KIND_MASK) == NODE_KIND_OTHER) ++c->other_kind_nodes;
      if (r[i].code <= 0) continue;
      if ((r[i].link_flags & LINK_CLOCKWISE) != 0) ++c->clockwise_arcs;
      c->min_x = std::min(c->min_x, r[i].centre.x);
      c->max_x = std::max(c->max_x, r[i].centre.x);
      c->min_y = std::min(c->min_y, r[i].centre.y);
      c->max_y = std::max(c->max_y, r[i].centre.y);
    }
  };
  click_control(RECT_UL);
  type_field("0");
  type_field("10");
  typist_key(VK_ESCAPE);
  click_control(RECT_HEIGHT);
  type_field("4");
  type_field("8");
  typist_key(VK_ESCAPE);
  then([read] {
    ASSERT_EQ(form_complete(), 1);
    read(&plain);
  });
  click_control(ROUNDED_INVERTED);
  then([read] {
    EXPECT_EQ(g_rounded_inverted, 1);
    read(&inverted);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(150), 27);
  EXPECT_EQ(g_lists.current.first, nullptr);
  // Radius 0 gives a quarter of the shorter side: 1. The centres stand 1 inside the corners.
  EXPECT_EQ(plain.clockwise_arcs, 4);
  EXPECT_EQ(plain.other_kind_nodes, 0);
  EXPECT_NEAR(plain.min_x, 1.0f, 1e-5);
  EXPECT_NEAR(plain.max_x, 7.0f, 1e-5);
  EXPECT_NEAR(plain.min_y, 7.0f, 1e-5);
  EXPECT_NEAR(plain.max_y, 9.0f, 1e-5);
  EXPECT_EQ(inverted.clockwise_arcs, 0);
  EXPECT_EQ(inverted.other_kind_nodes, 8);
  EXPECT_NEAR(inverted.min_x, 1.0f, 1e-5);
  EXPECT_NEAR(inverted.max_x, 7.0f, 1e-5);
}

// The keys that end a field edit walk the panel: Enter and Down go to the next field, Up to the
// previous one (the side count and the layer field among them), PgUp
// to the first field, PgDn to the layer field, and Down on the layer field stays there. A 7
// typed where the walk ends shows the field reached.
TEST_F(ShapeForm, KeysWalkTheFieldsDownThePanel) {
  struct Case {
    int form;
    int start;
    const char* typed_first;  // typed into the start field before the keys
    std::vector<int> keys;
    int reached;
  };
  const Case cases[] = {
      {CIRCLE, CIRCLE_CENTRE, "1", {VK_RETURN}, CIRCLE_CENTRE + 1},  // Enter goes on as Down
      {CIRCLE, CIRCLE_CENTRE, "", {VK_DOWN}, CIRCLE_CENTRE + 1},
      {CIRCLE, CIRCLE_RADIUS, "", {VK_UP}, CIRCLE_CENTRE + 1},
      {CIRCLE, CIRCLE_P3, "", {VK_PRIOR}, CIRCLE_CENTRE},
      {CIRCLE, CIRCLE_RADIUS, "", {VK_NEXT}, CIRCLE_LAYER},
      {CIRCLE, CIRCLE_P3, "", {VK_DOWN, VK_DOWN}, CIRCLE_LAYER},
      {CIRCLE, CIRCLE_P3 + 1, "", {VK_DOWN, VK_DOWN, VK_DOWN}, CIRCLE_LAYER},
      {CIRCLE, CIRCLE_LAYER, "", {VK_UP}, CIRCLE_P3 + 1},
      {CIRCLE, CIRCLE_LAYER, "", {VK_PRIOR}, CIRCLE_CENTRE},
      {POLYGON, POLYGON_INSIDE, "", {VK_DOWN, VK_DOWN}, POLYGON_ROTATION},
      {POLYGON, POLYGON_ROTATION, "", {VK_UP, VK_UP}, POLYGON_INSIDE},
      {POLYGON, POLYGON_SIDE_LENGTH, "", {VK_DOWN}, POLYGON_LAYER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " from " << c.start << " to " << c.reached);
    reset_value_form();
    reset_shape_forms();
    const int layer_field = c.form == CIRCLE ? CIRCLE_LAYER : POLYGON_LAYER;
    start_typist();
    click_control(c.start);
    if (*c.typed_first != 0) typist_text(c.typed_first);
    for (int key : c.keys) typist_key(key);
    typist_text("7");
    typist_key(VK_DOWN);
    then([c, layer_field] {
      const ScreenControl* reached = find_control(c.reached);
      ASSERT_NE(reached, nullptr);
      const std::string want = c.reached == layer_field ? "  7" : std::string("\x13") + "7";
      EXPECT_EQ(std::string(reached->caption), want);
    });
    typist_key(VK_ESCAPE);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(c.form), 27);
    for (int field = 2; field < layer_field; ++field) {
      const uint8_t want = field == c.reached || (field == c.start && *c.typed_first != 0)
                               ? FIELD_ENTERED
                               : g_value_form.entered[field] == FIELD_CARRIED ? FIELD_CARRIED
                                                                              : FIELD_EMPTY;
      EXPECT_EQ(g_value_form.entered[field], want) << field;
    }
    EXPECT_EQ(g_value_form.layer == 7, c.reached == layer_field);
  }
}

// Left from a field that is not being typed in selects its label: Del on it then clears what
// the label holds (a "Y only:" label the Y, a point's label X and Y).
TEST_F(ShapeForm, LeftFromAFieldSelectsItsLabel) {
  struct Case {
    std::vector<int> keys;
    uint8_t x_after, y_after;
  };
  const Case cases[] = {
      {{VK_DOWN, VK_UP, VK_LEFT}, FIELD_ENTERED, FIELD_EMPTY},
      {{VK_DOWN, VK_UP, VK_UP, VK_LEFT}, FIELD_EMPTY, FIELD_EMPTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    reset_value_form();
    start_typist();
    click_control(CIRCLE_CENTRE);
    typist_text("4");
    typist_key(VK_DOWN);
    typist_text("5");
    for (int key : c.keys) typist_key(key);
    typist_key(VK_DELETE);
    then([c] {
      EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE], c.x_after);
      EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE + 1], c.y_after);
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(CIRCLE), 27);
  }
}

}  // namespace

// While a field is typed in, the message area says how a value of its kind is given (the
// screen's width shows the start of each message's first line).
TEST_F(ShapeForm, EachFieldKindSaysHowItsValueIsGiven) {
  constexpr int ARC = 140;
  struct Case {
    int form;
    int field;
    const char* text;
  };
  const Case cases[] = {
      {CIRCLE, CIRCLE_CENTRE, "Enter the X coordinate for this point"},
      {CIRCLE, CIRCLE_CENTRE + 1, "Enter the Y coordinate for this point"},
      {CIRCLE, CIRCLE_DIAMETER, "Enter a value via the keyboard."},
      {ARC, ARC_SWEEP, "Enter an angle via the keyboard,"},
  };
  for (const Case& c : cases) {
    bool shown = false;
    click_control(c.field);
    then([&shown, &c] { shown = message_area_shows(c.text); });
    typist_key(VK_ESCAPE);  // the field
    typist_key(VK_ESCAPE);  // the form
    EXPECT_EQ(run_form(c.form), 27);
    EXPECT_TRUE(shown) << c.form << " field " << c.field << ": " << c.text;
  }
}

// A right click while a diameter is typed takes, over what was typed, the distance of what is
// then selected in the drawing: a line of length 5; and, the field open again, two points 10
// apart. OK makes the circle of the last diameter.
TEST_F(ShapeForm, ARightClickInAFieldTakesItsValueFromTheDrawing) {
  add_polyline({{0, 0}, {3, 4}});
  click_control(CIRCLE_CENTRE);
  type_field("8");
  type_field("12");
  typist_key(VK_DOWN);  // past the radius to the diameter
  typist_text("3");
  typist_right_click_world({5.0f, 20.0f});
  click_world({1.5f, 2.0f});  // the line's middle
  then([] {
    EXPECT_FLOAT_EQ(g_value_form.diameter, 5.0f);
    EXPECT_EQ(g_value_form.entered[CIRCLE_DIAMETER], FIELD_ENTERED);
  });
  typist_right_click_world({5.0f, 20.0f});
  typist_text("0,0");
  typist_key(VK_RETURN);
  typist_text("6,8");
  typist_key(VK_RETURN);
  then([] { EXPECT_FLOAT_EQ(g_value_form.diameter, 10.0f); });
  typist_key(VK_ESCAPE);
  click_control(VALUE_ID_OK);
  EXPECT_EQ(run_form(CIRCLE), 0);
  const LinkRecord* r = item_nodes(last_item());
  ASSERT_EQ(item_type(last_item()), ITEM_CIRCLE);
  EXPECT_FLOAT_EQ(r[0].centre.x, 8.0f);
  EXPECT_FLOAT_EQ(r[0].centre.y, 12.0f);
  EXPECT_FLOAT_EQ(r[0].code, 5.0f);
}

// A coordinate field takes only its own coordinate of the snapped point: the Y beside the X
// stays empty.
TEST_F(ShapeForm, ACoordinateFieldTakesOnlyItsCoordinateFromASnap) {
  click_control(CIRCLE_CENTRE);
  typist_right_click_world({-5.0f, -5.0f});
  typist_key(VK_DOWN);  // the menu's second line: Midpoint
  typist_key(VK_RETURN);
  typist_text("2,5");
  typist_key(VK_RETURN);
  typist_text("4,3");
  typist_key(VK_RETURN);
  then([] {
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE], FIELD_ENTERED);
    EXPECT_FLOAT_EQ(*shape_field_variable(CIRCLE, CIRCLE_CENTRE), 3.0f);
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE + 1], FIELD_EMPTY);
  });
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
}

// While a field is typed, a right click on OK is dropped (what was typed stands, the field stays
// open); one on another field opens that field and takes its value from the drawing.
TEST_F(ShapeForm, ARightClickOnTheFormWhileAFieldIsTyped) {
  add_polyline({{0, 0}, {3, 4}});
  bool still_open = false;
  click_control(CIRCLE_CENTRE);
  typist_text("4");
  typist_right_click_control(VALUE_ID_OK);
  typist_text("7");  // typed into the same field
  typist_right_click_control(CIRCLE_RADIUS);
  click_world({1.5f, 2.0f});
  then([&still_open] {
    still_open = true;
    EXPECT_FLOAT_EQ(*shape_field_variable(CIRCLE, CIRCLE_CENTRE), 7.0f);
    EXPECT_EQ(g_value_form.entered[CIRCLE_CENTRE], FIELD_ENTERED);
    EXPECT_FLOAT_EQ(*shape_field_variable(CIRCLE, CIRCLE_RADIUS), 5.0f);
    EXPECT_EQ(g_value_form.entered[CIRCLE_RADIUS], FIELD_ENTERED);
  });
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
  EXPECT_TRUE(still_open);
}

// Over the panel, a right click on the selected label snaps for its field: the selection it
// opens takes the first Esc, and the form the second.
TEST_F(ShapeForm, ARightClickOnTheSelectedLabelSnapsForItsField) {
  bool still_open = false;
  click_label(CIRCLE_RADIUS);
  typist_right_click_control(CIRCLE_RADIUS + VALUE_LABEL_OFFSET);
  typist_key(VK_ESCAPE);
  then([&still_open] {
    still_open = true;
    EXPECT_EQ(g_value_form.entered[CIRCLE_RADIUS], FIELD_EMPTY);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(CIRCLE), 27);
  EXPECT_TRUE(still_open);
}
