// The array form through the event queue on the headless screen: the fields typed, the kind and
// the check boxes clicked, the live copies, OK and its one undo step, the counts a pattern cannot
// store, and a copy that cannot be made.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/array_form.h"
#include "commands/connect_commands.h"
#include "commands/value_form.h"
#include "tests/commands/value_form_fixture.h"
#include "editor/drawing_commands.h"
#include "editor/edit_session.h"
#include "editor/undo_store.h"
#include "geometry/item_edit_state.h"
#include "platform/headless.h"
#include "records/job_settings.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/pointer.h"
#include "tests/editor/drawing_window.h"
#include "tests/support/idle_typist.h"
#include "ui/message_box.h"
#include "ui/popups.h"

namespace {

constexpr uint8_t WORKING_AND_SELECTED = ITEM_FLAG_SELECTED | ITEM_FLAG_WORKING;
constexpr int ID_OK = 96;
constexpr int ID_CANCEL = 1;
constexpr int ID_KIND = 2;
constexpr int ID_DELETE_ORIGINALS = 23;
constexpr int ID_RETAIN_LAYERS = 26;

class ArrayForm : public ValueFormFixture {
 protected:
  void SetUp() override {
    ValueFormFixture::SetUp();
    reset_array_form();
    g_view.area_top = static_cast<int16_t>(2 * g_display.presets[FACE_ROLE_NORMAL].cell_height);
    g_view.area_width = g_display.screen_width;
  }
  void TearDown() override {
    ValueFormFixture::TearDown();
    reset_array_form();
  }

  // The selection the form works on: items with the working flag, numbered 1, 2, ...
  DrawingItem* select(DrawingItem* item) {
    set_item_flags(item, WORKING_AND_SELECTED);
    set_item_id(item, ++g_job_settings.item_id_counter);
    return item;
  }
  // Opens the drawing's window and runs the form with the steps queued so far.
  int run_form() {
    open_drawing();
    return g_drawing_commands.array_form();
  }

  // A case of a table starts from an empty drawing (the window over the last case's drawing
  // gives its items back), no undo steps and a fresh form.
  void start_over() {
    close_drawing_window(window_);
    window_ = nullptr;
    undo_clear();
    discard_originals();
    reset_value_form();
    reset_array_form();
    start_typist();
  }

  // The captions of the open form's labels, read when the step runs.
  void read_captions() {
    g_typist.steps.push_back([this] {
      captions_.clear();
      for (const ScreenControl* c = g_controls.active; c != nullptr && c->flags != CF_END; ++c)
        captions_.emplace_back(c->caption);
    });
  }
  bool has_caption(const std::string& text) const {
    return std::find(captions_.begin(), captions_.end(), text) != captions_.end();
  }

  std::vector<std::string> captions_;
};

std::vector<DrawingItem*> items() {
  std::vector<DrawingItem*> out;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    out.push_back(item);
  return out;
}

// The first node of every item with an ID above `above`, sorted.
std::vector<std::pair<float, float>> first_nodes_above(int above) {
  std::vector<std::pair<float, float>> out;
  for (DrawingItem* item : items()) {
    if (item_id(item) <= above) continue;
    const PointF p = item_nodes(item)[0].point;
    out.emplace_back(std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Rows of 3 x 2 copies placed by the handle: every position of the grid, as the test reckons
// it, holds one copy; IDs, flags and the machining order follow; OK with "Delete originals" is
// one undo step that brings the selection back.
TEST_F(ArrayForm, AGridOfCopiesIsOneUndoStep) {
  DrawingItem* line = select(add_polyline({{0, 0}, {2, 0}, {2, 1}}));
  // The handle is the centre of the selection's box: (1, 0.5).
  type_field("10");    // start X
  type_field("20");    // start Y
  type_field("3");     // rows
  type_field("2");     // columns
  type_field("5");     // row spacing
  type_field("4");     // column spacing
  typist_key(VK_ESCAPE);
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);
  (void)line;

  std::vector<std::pair<float, float>> expected;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      expected.emplace_back(10 + 4 * c - 1, 20 + 5 * r - 0.5f);  // first node at (0,0) - handle
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(first_nodes_above(1), expected);

  const std::vector<DrawingItem*> now = items();
  ASSERT_EQ(now.size(), 6u);  // the original went with "Delete originals"
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_EQ(item_flags(now[i]), WORKING_AND_SELECTED);
    EXPECT_GE(item_id(now[i]), 2);
  }
  EXPECT_EQ(g_job_settings.item_id_counter, 7);

  undo_command();
  const std::vector<DrawingItem*> back = items();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(item_id(back[0]), 1);
  EXPECT_EQ(item_nodes(back[0])[2].point.y, 1.0f);
  redo_command();
  EXPECT_EQ(items().size(), 6u);
}

// Machinable copies are machined after the items there were, in the order they were made.
// The start point the form shows, the handle, is the one OK uses: counts and spacings typed one
// after another, each taken with Enter, make the grid from it without the start being retyped.
TEST_F(ArrayForm, TheStartItShowsIsTakenAndEnterGoesOnToTheNextField) {
  constexpr int ROWS_FIELD = 5;
  select(add_polyline({{0, 0}, {2, 0}, {2, 1}}));
  click_control(ROWS_FIELD);
  for (const char* value : {"3", "2", "5", "4"}) {
    typist_text(value);
    typist_key(VK_RETURN);
  }
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);
  // The handle, the middle of the selection's box, stays where it is: the first copy on the
  // original, the others 5 up and 4 right of it.
  std::vector<std::pair<float, float>> expected;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) expected.emplace_back(4.0f * c, 5.0f * r);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(first_nodes_above(1), expected);
}

TEST_F(ArrayForm, MachinableCopiesFollowInTheirOrder) {
  ASSERT_EQ(new_geometry_block("", nullptr, 1, 0, GEOMETRY_KIND_MACHINABLE), 0);
  DrawingItem* item = g_lists.current.last;
  item->kind = ITEM_POLYLINE;
  LinkRecord* r = item_nodes(item);
  r[0].point = {0, 0};
  r[1].point = {1, 0};
  r[0].node_flags = NODE_FIRST;
  r[1].node_flags = NODE_CLOSING;
  item_bounding_boxes(item);
  select(item);
  click_control(ID_DELETE_ORIGINALS);  // keep the original
  type_field("0");
  type_field("3");
  type_field("1");
  type_field("4");
  type_field("");
  type_field("3");
  typist_key(VK_ESCAPE);
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);
  std::vector<std::pair<int32_t, int16_t>> copies;
  for (DrawingItem* i : items()) {
    if (i == item) {
      EXPECT_EQ(item_flags(i) & ITEM_FLAG_WORKING, 0);  // the original loses its working flag
      continue;
    }
    copies.emplace_back(item_id(i), block_machining_order(item_block(i)));
  }
  ASSERT_EQ(copies.size(), 4u);
  std::sort(copies.begin(), copies.end());
  for (size_t i = 1; i < copies.size(); ++i) EXPECT_GT(copies[i].second, copies[i - 1].second);
  EXPECT_GT(copies[0].second, block_machining_order(item_block(item)));
  undo_command();
  EXPECT_EQ(items().size(), 1u);  // added copies only: the original stayed
}

// A circular array of radius 0 turns its six copies about the centre by 60 degrees each; the
// kind's labels change with it.
TEST_F(ArrayForm, ACircleOfRadiusZeroTurnsTheCopiesInPlace) {
  select(add_polyline({{5, 5}, {8, 6}}));
  click_control(ID_KIND);
  for (int i = 0; i < 4; ++i) typist_key(VK_DOWN);  // from "Align rows" to "Circular"
  typist_key(VK_RETURN);
  read_captions();
  type_field("5");   // centre X
  type_field("5");   // centre Y
  type_field("6");   // copies
  typist_key(VK_ESCAPE);
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);

  for (const char* label : {"Center:", "Num items:", "Spacing:", "Radius:", "Start angle:"})
    EXPECT_TRUE(has_caption(label)) << label;
  EXPECT_FALSE(has_caption("Num rows:"));

  std::vector<double> angles;
  for (DrawingItem* item : items()) {
    const LinkRecord* r = item_nodes(item);
    EXPECT_NEAR(std::hypot(r[0].point.x - 5, r[0].point.y - 5), 0, 1e-5);  // not moved
    angles.push_back((std::atan2(r[1].point.y - 5, r[1].point.x - 5) - std::atan2(1, 3)) * 180 /
                     M_PI);
  }
  ASSERT_EQ(angles.size(), 6u);
  for (double& a : angles) a = std::fmod(a + 360.0 + 1e-6, 360.0);
  std::sort(angles.begin(), angles.end());
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(angles[static_cast<size_t>(k)], 60.0 * k, 1e-3);
  EXPECT_EQ(g_array_form.kind, 5);  // the kind carries over to the next array
}

// 256 rows do not fit the pattern: refused, the count kept; 0 rows are taken as 1.
TEST_F(ArrayForm, CountsThePatternCannotStoreAreRefused) {
  select(add_polyline({{0, 0}, {1, 0}}));
  type_field("5");
  type_field("5");
  typist_text("256");
  typist_key(VK_DOWN);
  answer_box("1 to 255");
  typist_text("0");   // columns
  typist_key(VK_DOWN);
  typist_key(VK_ESCAPE);
  click_control(ID_CANCEL);
  EXPECT_EQ(run_form(), 698);
  EXPECT_EQ(g_array_form.rows, 1);
  EXPECT_EQ(g_array_form.columns, 1);
  EXPECT_EQ(items().size(), 1u);  // Cancel deleted the copy
  EXPECT_EQ(item_flags(items()[0]), WORKING_AND_SELECTED);
}

// A circular array of 0 copies stays incomplete: OK shows why and keeps the form open.
TEST_F(ArrayForm, ACircleOfNoCopiesIsIncomplete) {
  select(add_polyline({{0, 0}, {1, 0}}));
  click_control(ID_KIND);
  for (int i = 0; i < 4; ++i) typist_key(VK_DOWN);
  typist_key(VK_RETURN);
  type_field("1");
  type_field("1");
  type_field("0");
  typist_key(VK_ESCAPE);
  click_control(ID_OK);
  answer_box("haven't completely defined");
  quit_after_box();
  EXPECT_EQ(run_form(), 27);
  EXPECT_EQ(items().size(), 1u);
}

// A copy that cannot be made: a message, no copies left, the form still open; Esc then leaves
// the drawing as it was.
TEST_F(ArrayForm, ACopyThatFailsLeavesNoCopies) {
  select(add_polyline({{0, 0}, {1, 0}}));
  select(add_polyline({{0, 2}, {1, 2}}));
  static int left = 0;
  left = 5;
  g_array_form.copy_item = [](DrawingItem* item, int k) {
    return left-- > 0 ? copy_item_with_extra_links(item, k) : -1;
  };
  type_field("0");
  type_field("0");
  type_field("2");
  type_field("3");
  type_field("1");
  type_field("1");   // 6 positions x 2 items: the fourth copy of this remake fails
  answer_box("not enough memory");
  quit_after_box();
  EXPECT_EQ(run_form(), 27);
  EXPECT_EQ(g_array_form.first_copy, nullptr);
  EXPECT_EQ(items().size(), 2u);
}

// A new layer unticks "Retain layers": the copies go to the form's layer; Esc at the end of the
// form would have left them out, OK keeps them.
TEST_F(ArrayForm, ANewLayerSendsTheCopiesThere) {
  select(add_polyline({{0, 0}, {1, 0}}, 3));
  click_control(ID_DELETE_ORIGINALS);
  type_field("0");
  type_field("5");
  typist_key(VK_ESCAPE);
  click_control(11);        // the layer field
  typist_text("7");
  typist_key(VK_DOWN);     // the last field: its edit goes on until the click
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(item_layer(items()[0]), 3);
  EXPECT_EQ(item_layer(items()[1]), 7);
  EXPECT_EQ(g_array_form.retain_layers, 0);
  (void)ID_RETAIN_LAYERS;
}

// A frame of one row and one column has no position: OK makes nothing and, though "Delete
// originals" is ticked, the selection stays.
TEST_F(ArrayForm, AFrameWithNoPositionKeepsTheOriginals) {
  select(add_polyline({{0, 0}, {1, 1}}));
  click_control(ID_KIND);
  for (int i = 0; i < 5; ++i) typist_key(VK_DOWN);  // "Rectangle"
  typist_key(VK_RETURN);
  type_field("4");
  type_field("4");
  typist_key(VK_ESCAPE);
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(item_id(items()[0]), 1);
  EXPECT_EQ(g_undo.step_count, 0);
}

// Labels take their fields from the drawing: "Start:" selected and a click on another item's node
// gives the start exactly, "Row spacing:" and a click on that item's line gives its length; two
// rows of one column then stand that far apart above the node.
TEST_F(ArrayForm, LabelsTakeTheStartAndTheSpacingFromTheDrawing) {
  select(add_polyline({{0, 0}, {2, 0}, {2, 1}}));  // the handle is (1, 0.5)
  DrawingItem* other = add_polyline({{10, 20}, {14, 20}});
  set_item_id(other, ++g_job_settings.item_id_counter);
  click_control(3 + VALUE_LABEL_OFFSET);  // "Start:"
  click_world({10, 20});
  click_control(7 + VALUE_LABEL_OFFSET);  // "Row spacing:"
  click_world({12, 20});
  click_control(5);                       // rows, then columns typed
  type_field("2");
  type_field("1");
  typist_key(VK_ESCAPE);
  click_control(ID_OK);
  EXPECT_EQ(run_form(), 0);
  const std::vector<std::pair<float, float>> expected = {{9.0f, 19.5f}, {9.0f, 23.5f}};
  EXPECT_EQ(first_nodes_above(2), expected);
}

// The caption of a control without its colour codes and blanks.
std::string caption_text(int id) {
  const ScreenControl* c = find_control(id);
  if (c == nullptr) return "(none)";
  std::string out;
  for (const char* p = c->caption; *p != 0; ++p)
    if (static_cast<unsigned char>(*p) > ' ') out.push_back(*p);
  return out;
}

// The keys walk the form as they walk the shape forms: in a field Enter and Down go to the next
// field, Up to the previous one (the counts and the layer field among them),
// PgUp to the start point, PgDn to the layer field; above the start point lies the kind button,
// from which Down, PgUp and PgDn go back into the fields. With no field being typed they walk
// the labels (past the counts' names), and a digit goes to the selected label's field. A 7
// typed where the walk ends shows the field reached.
TEST_F(ArrayForm, KeysWalkTheFieldsAndTheLabels) {
  constexpr int START_X = 3, START_Y = 4, ROWS = 5, COLUMNS = 6, ROW_SPACING = 7,
                COL_SPACING = 8, HANDLE_X = 9, HANDLE_Y = 10, LAYER = 11, NONE = 0;
  struct Case {
    int field;  // the field clicked first (NONE: nothing)
    int label;  // else the label clicked first (NONE: nothing)
    std::vector<int> keys;
    int reached;
  };
  const Case cases[] = {
      {START_X, NONE, {VK_RETURN}, START_Y},
      {START_X, NONE, {VK_DOWN}, START_Y},
      {START_Y, NONE, {VK_DOWN}, ROWS},
      {ROWS, NONE, {VK_RETURN}, COLUMNS},
      {ROWS, NONE, {VK_DOWN}, COLUMNS},
      {ROW_SPACING, NONE, {VK_UP}, COLUMNS},
      {HANDLE_X, NONE, {VK_PRIOR}, START_X},
      {ROWS, NONE, {VK_NEXT}, LAYER},
      {HANDLE_Y, NONE, {VK_DOWN, VK_DOWN}, LAYER},
      {LAYER, NONE, {VK_UP}, HANDLE_Y},
      {START_X, NONE, {VK_UP, VK_DOWN}, START_X},  // by the kind button
      {START_X, NONE, {VK_UP, VK_NEXT}, LAYER},
      {NONE, START_X, {VK_DOWN}, START_Y},
      {NONE, START_Y, {VK_DOWN}, ROW_SPACING},
      {NONE, ROW_SPACING, {VK_UP}, START_Y},
      {NONE, HANDLE_X, {VK_UP}, COL_SPACING},
      {NONE, START_X, {VK_NEXT}, LAYER},
      {NONE, LAYER, {VK_PRIOR}, START_X},
      {NONE, LAYER, {VK_DOWN}, LAYER},
      {NONE, ROWS, {}, ROWS},                        // the count's name selects its field
      {NONE, NONE, {VK_DOWN, VK_DOWN}, START_X},     // the kind button, then the fields
      {NONE, START_X, {VK_UP, VK_NEXT}, LAYER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " label " << c.label << " to "
                                    << c.reached);
    start_over();
    select(add_polyline({{0, 0}, {2, 0}, {2, 1}}));
    if (c.field != NONE) click_control(c.field);
    if (c.label != NONE) click_control(c.label + VALUE_LABEL_OFFSET);
    for (int key : c.keys) typist_key(key);
    typist_text("7");
    typist_key(VK_DOWN);
    then([c] { EXPECT_EQ(caption_text(c.reached), "7"); });
    typist_key(VK_ESCAPE);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(), 27);
    EXPECT_EQ(g_value_form.layer == 7, c.reached == LAYER);
  }
}

// Up from the kind button, or with no label selected, reaches the OK/Cancel bar: on OK once
// the array stands (Enter keeps its copies), on CANCEL while it does not (Enter leaves without
// copies). Enter on the kind button opens the kind menu.
TEST_F(ArrayForm, UpAboveTheKindButtonReachesOkOrCancel) {
  struct Case {
    const char* start_y;  // empty: the start point's Y, which the form fills in, is cleared
    std::vector<int> keys;
    int result;
    size_t items;
  };
  const Case cases[] = {
      {"3", {VK_UP, VK_UP}, 0, 1},       // from the start point's X: the kind button, the bar
      {"", {VK_UP, VK_UP}, 698, 1},
      {"3", {VK_DOWN, VK_ESCAPE, VK_UP}, 0, 1},  // no label selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start Y \"" << c.start_y << "\" keys " << c.keys.size());
    start_over();
    select(add_polyline({{0, 0}, {2, 0}}));
    click_control(4);  // the start point's Y
    if (*c.start_y != 0) typist_text(c.start_y);
    else typist_key(VK_DELETE);
    typist_key(VK_UP);
    typist_text("5");  // the start point's X
    for (int key : c.keys) typist_key(key);
    typist_key(VK_RETURN);
    EXPECT_EQ(run_form(), c.result);
    ASSERT_EQ(items().size(), c.items);
    const float want_y = *c.start_y != 0 ? 3.0f : 0.0f;
    // With "Delete originals" the one copy stands alone where the start point put it.
    EXPECT_FLOAT_EQ(item_nodes(items()[0])[0].point.x, c.result == 0 ? 4.0f : 0.0f);
    EXPECT_FLOAT_EQ(item_nodes(items()[0])[0].point.y, c.result == 0 ? want_y : 0.0f);
  }

  start_over();
  select(add_polyline({{0, 0}, {2, 0}}));
  click_control(3);
  typist_key(VK_UP);                                // the kind button
  typist_key(VK_RETURN);                            // its menu
  for (int i = 0; i < 4; ++i) typist_key(VK_DOWN);  // from "Align rows" to "Circular"
  typist_key(VK_RETURN);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(), 27);
  EXPECT_EQ(g_array_form.kind, 5);
}

// Enter on the "Layer:" label, or a click on the swatch beside the layer field, opens the layer
// list; its choice becomes the form's layer and unticks "Retain layers".
TEST_F(ArrayForm, TheLayerListFromTheLayerLabelOrTheSwatch) {
  for (const bool swatch : {false, true}) {
    SCOPED_TRACE(swatch ? "swatch" : "label");
    start_over();
    select(add_polyline({{0, 0}, {1, 0}}, 3));
    if (swatch) {
      click_control(VALUE_ID_SWATCH);
    } else {
      click_control(11 + VALUE_LABEL_OFFSET);
      typist_key(VK_RETURN);
    }
    typist_key(VK_DOWN);     // a layer below the one the list starts on
    typist_key(VK_RETURN);
    then([] {
      EXPECT_NE(g_value_form.layer, 0);  // the form's layer was 0
      EXPECT_EQ(g_array_form.retain_layers, 0);
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(), 27);
  }
}

// At its first display the array form glides the pointer into its panel as the value forms do.
TEST_F(ArrayForm, ThePointerGlidesIntoThePanelFromTheDrawing) {
  for (const PanelGlideCase& c : panel_glide_cases()) {
    SCOPED_TRACE(c.what);
    start_over();
    select(add_polyline({{0, 0}, {2, 0}}));
    capture_at(c.x, c.y);
    static int at_x = 0, at_y = 0;
    then([] {
      at_x = g_pointer.wanted_x;
      at_y = g_pointer.wanted_y;
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(run_form(), 27);
    EXPECT_EQ(at_x, c.want_x);
    EXPECT_EQ(at_y, c.want_y);
  }
}

// "Select Handle" chooses where on the selection's box the handle sits (picture 107: centre,
// lower left, upper left, upper right, lower right); each copy puts that point onto the start.
TEST_F(ArrayForm, TheHandleMenuPlacesTheCopiesByTheChosenPoint) {
  constexpr int ID_SELECT_HANDLE = 27;
  // The selection's box runs from (0, 0) to (2, 1); its first node is (0, 0).
  const PointF handles[] = {{1, 0.5f}, {0, 0}, {0, 1}, {2, 1}, {2, 0}};
  for (int cell = 0; cell < 5; ++cell) {
    SCOPED_TRACE(cell);
    start_over();
    select(add_polyline({{0, 0}, {2, 0}, {2, 1}}));
    click_control(ID_SELECT_HANDLE);
    for (int i = 0; i < cell; ++i) typist_key(VK_RIGHT);
    typist_key(VK_RETURN);
    type_field("10");
    type_field("20");
    typist_key(VK_ESCAPE);
    click_control(ID_OK);
    EXPECT_EQ(run_form(), 0);
    EXPECT_EQ(g_array_form.handle_mode, cell);
    const PointF h = handles[cell];
    const std::vector<std::pair<float, float>> expected = {{10 - h.x, 20 - h.y}};
    EXPECT_EQ(first_nodes_above(1), expected);
  }
}

// The zoom header: the "Array" button shows only while the array stands, and zooms onto its
// copies, away from the originals.
TEST_F(ArrayForm, TheShapeButtonZoomsOntoTheCopies) {
  select(add_polyline({{0, 0}, {2, 0}}));  // the handle is (1, 0)
  then([] {
    const ScreenControl* c = find_control(VALUE_ID_ZOOM_SHAPE);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->flags & CF_HIDDEN, 0u) << "hidden while the array does not stand";
  });
  type_field("100");
  type_field("100");  // one copy, from (99, 100) to (101, 100)
  typist_key(VK_ESCAPE);
  then([] {
    const ScreenControl* c = find_control(VALUE_ID_ZOOM_SHAPE);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags & CF_HIDDEN, 0u);
  });
  click_control(VALUE_ID_ZOOM_SHAPE);
  then([] {
    EXPECT_LE(g_view.view_left, 99.0f);
    EXPECT_GE(g_view.view_right, 101.0f);
    EXPECT_GT(g_view.view_left, 2.0f) << "the originals are left out";
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(), 27);
}

// After a zoom the copies stand in the editing colour again (the redraw of the drawing leaves
// them out), so that the next change of the form takes them off the screen without a trace.
TEST_F(ArrayForm, TheCopiesAreDrawnInTheEditingColourAfterAZoom) {
  select(add_polyline({{0, 0}, {2, 0}}));  // the handle is (1, 0)
  type_field("100");
  type_field("100");  // one copy, from (99, 100) to (101, 100)
  typist_key(VK_ESCAPE);
  click_control(VALUE_ID_ZOOM_SHAPE);  // the view holds the copy alone
  static int editing_pixels;
  editing_pixels = 0;
  then([] {
    // The editing colour's XOR over the white drawing.
    const uint32_t editing = (layer_pixel(COLOUR_EDITING) ^ 0xFFFFFF) & 0xFFFFFF;
    for (int y = g_view.area_top; y < g_view.area_top + g_view.box_height; ++y)
      for (int x = 0; x < g_view.box_width; ++x)
        if ((pixel(x, y) & 0xFFFFFF) == editing) ++editing_pixels;
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(run_form(), 27);
  EXPECT_GT(editing_pixels, 100) << "the copy, two units long, in the editing colour";
}

}  // namespace
