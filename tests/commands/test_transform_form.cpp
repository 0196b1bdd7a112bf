// The transform value form's fields, keys and mouse through the event queue on the headless
// screen: points and links picked in the drawing, the help tour, the pointer's glide, the OK/Cancel
// bar, labels, signs and edited values, right clicks, the prompt line's titles, the mouse-scaling
// button and the tooltips.
#include "tests/commands/transform_form_fixture.h"

namespace {

// The MOVE form's points picked in the drawing: "From, X:" selected and a click on a node of an
// unmarked item, then "To, X:" and a click on its other node; OK moves the marked item by the
// difference, both nodes taken exactly.
TEST_F(TransformForm, MoveFormTakesItsPointsFromNodesInTheDrawing) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  add_polyline({{7, 7}, {9, 8}}, 1);
  set_item_id(g_lists.current.last, 2);
  g_job_settings.item_id_counter = 2;
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);  // picture menu 190: "By values", preselected
  click_label(TF_START_X);
  click_world({7, 7});
  click_label(TF_END_X);
  click_world({9, 8});
  then([] {
    EXPECT_FLOAT_EQ(g_value_form.link.link.point.x, 7.0f);
    EXPECT_FLOAT_EQ(g_value_form.link.closing.point.y, 8.0f);
  });
  click_control(CONTROL_OK);
  edit_command(EDIT_MOVE_MARKED);
  const ItemPoints after = drawing_points();
  ASSERT_EQ(after.size(), 2u);
  expect_points(after.at(1), {{2, 1}, {6, 1}, {6, 4}}, 1);
  expect_points(after.at(2), {{7, 7}, {9, 8}}, 2);
  EXPECT_EQ(g_undo.step_count, 1);
}

// The LINE form's "Tangent to:" field takes the link clicked in the drawing and shows its item's
// ID; Del on the selected label clears it again.
TEST_F(TransformForm, TangentFieldTakesAPickedLinkAndDelClearsIt) {
  add_polyline({{0, 10}, {10, 10}}, 1);
  set_item_id(g_lists.current.last, 7);
  g_job_settings.item_id_counter = 7;
  click_label(TF_END_TANGENT);
  click_world({5, 10});
  then([] {
    EXPECT_EQ(g_value_form.entered[TF_END_TANGENT], FIELD_ENTERED);
    EXPECT_TRUE(g_transform_form.end_tangent.set);
    EXPECT_EQ(g_transform_form.end_tangent.item_id, 7);
    EXPECT_FLOAT_EQ(g_transform_form.end_tangent.link[1].point.x, 10.0f);
    const ScreenControl* field = find_control(TF_END_TANGENT);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(std::string(field->caption).find("7"), std::string::npos) << field->caption;
  });
  typist_key(VK_DELETE);
  then([] {
    EXPECT_EQ(g_value_form.entered[TF_END_TANGENT], FIELD_EMPTY);
    EXPECT_FALSE(g_transform_form.end_tangent.set);
    const ScreenControl* field = find_control(TF_END_TANGENT);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->caption[0], 0);
  });
  typist_key(VK_ESCAPE);
  EXPECT_EQ(value_transform_form(TRANSFORM_LINE), TRANSFORM_CANCELLED);
  EXPECT_EQ(g_lists.current.first, g_lists.current.last) << "no line was made";
}

// "Help me!" in the transform form runs the engine's five-step tour; Esc ends it early, and the
// form goes on until its own Esc.
TEST_F(TransformForm, HelpMeRunsTheTourUntilAKeyOrEsc) {
  struct Case {
    int keys;   // steps answered by a plain key before Esc (5: no Esc)
    int shown;  // boxes seen
  };
  for (const Case& c : {Case{5, 5}, Case{2, 3}}) {
    SCOPED_TRACE(c.keys);
    start_typist();
    std::vector<std::string> seen;
    click_control(VALUE_ID_HELP);
    typist_answer_tour(c.keys, &seen);
    then([] { EXPECT_EQ(g_popups.current, nullptr) << "the tour's box is closed"; });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(value_transform_form(TRANSFORM_LINE), TRANSFORM_CANCELLED);
    pump_set_idle_handler(nullptr);
    ASSERT_EQ(static_cast<int>(seen.size()), c.shown);
    expect_tour_texts(seen);
  }
}

// The window asks for a repaint during the tour, with a key or on its own: the tour stands and
// the key acts on it as with no repaint; every box shows, in order, and the form goes on.
TEST_F(TransformForm, ARepaintDuringTheTourLeavesEveryKeyToTheTour) {
  struct Case {
    int box;     // the box the repaint comes at
    bool alone;  // before the key, in a pump of its own
  };
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false},
                        {0, true},  {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + (c.alone ? " alone" : " with the key"));
    start_typist();
    std::vector<std::string> seen;
    click_control(VALUE_ID_HELP);
    typist_answer_tour(5, &seen, c.box, c.alone);
    then([] { EXPECT_EQ(g_popups.current, nullptr) << "the tour's box is closed"; });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(value_transform_form(TRANSFORM_LINE), TRANSFORM_CANCELLED);
    pump_set_idle_handler(nullptr);
    ASSERT_EQ(static_cast<int>(seen.size()), 5);
    expect_tour_texts(seen);
  }
}

// At its first display the transform form glides the pointer into its panel as the value forms do.
TEST_F(TransformForm, ThePointerGlidesIntoThePanelFromTheDrawing) {
  for (const PanelGlideCase& c : panel_glide_cases()) {
    SCOPED_TRACE(c.what);
    start_typist();
    capture_at(c.x, c.y);
    static int at_x = 0, at_y = 0;
    then([] {
      at_x = g_pointer.wanted_x;
      at_y = g_pointer.wanted_y;
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(value_transform_form(TRANSFORM_LINE), TRANSFORM_CANCELLED);
    pump_set_idle_handler(nullptr);
    EXPECT_EQ(at_x, c.want_x);
    EXPECT_EQ(at_y, c.want_y);
  }
}

// Up from the first field, or with no label selected, reaches the OK/Cancel bar over the
// form's OK and Cancel: Enter on OK makes the line, Right and Enter or Esc leave without it.
// Enter with no label selected (and not on the bar) leaves the form too.
TEST_F(TransformForm, UpFromTheFirstFieldReachesTheOkCancelBar) {
  struct Case {
    std::vector<int> keys;  // after the end point is typed
    int result;
  };
  const Case cases[] = {
      // From the length: the end's Y and X, the start's Y and X, the bar.
      {{VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN}, TRANSFORM_ACCEPTED},
      {{VK_PRIOR, VK_UP, VK_RETURN}, TRANSFORM_ACCEPTED},
      {{VK_ESCAPE, VK_UP, VK_RETURN}, TRANSFORM_ACCEPTED},     // no label selected
      {{VK_PRIOR, VK_UP, VK_RIGHT, VK_RETURN}, TRANSFORM_CANCELLED},
      {{VK_PRIOR, VK_UP, VK_ESCAPE}, TRANSFORM_CANCELLED},
      {{VK_ESCAPE, VK_RETURN}, TRANSFORM_CANCELLED},  // Enter with no label selected leaves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, result " << c.result);
    free_current_list();
    reset_value_form();
    reset_transform_form_memory();
    start_typist();
    click_control(TF_END_X);
    typist_text("4");
    typist_key(VK_DOWN);
    typist_text("3");
    typist_key(VK_DOWN);
    for (int key : c.keys) typist_key(key);
    EXPECT_EQ(value_transform_form(TRANSFORM_LINE), c.result);
    pump_set_idle_handler(nullptr);
    const bool made = c.result == TRANSFORM_ACCEPTED;
    ASSERT_EQ(g_lists.current.first != nullptr, made);
    if (made) {
      const LinkRecord* r = item_nodes(g_lists.current.first);
      EXPECT_FLOAT_EQ(r[1].point.x, 4.0f);
      EXPECT_FLOAT_EQ(r[1].point.y, 3.0f);
    }
  }
}

// Left from a field that is not being typed in selects its label: Del on it then clears what
// the label holds (a "Y only:" label the Y, a point's label X and Y). A coordinate typed with a
// leading minus is negative.
TEST_F(TransformForm, LeftFromAFieldSelectsItsLabel) {
  struct Case {
    std::vector<int> keys;
    uint8_t x_after, y_after;
  };
  const Case cases[] = {
      {{VK_DOWN, VK_ESCAPE}, FIELD_ENTERED, FIELD_ENTERED},  // no label: Del clears nothing
      {{VK_DOWN, VK_UP, VK_LEFT}, FIELD_ENTERED, FIELD_EMPTY},
      {{VK_DOWN, VK_UP, VK_UP, VK_LEFT}, FIELD_EMPTY, FIELD_EMPTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    reset_value_form();
    start_typist();
    click_control(TF_END_X);
    typist_text("-4");
    typist_key(VK_DOWN);
    typist_text("5");
    for (int key : c.keys) typist_key(key);
    typist_key(VK_DELETE);
    then([c] {
      if (c.x_after == FIELD_ENTERED) {
        EXPECT_EQ(g_value_form.link.closing.point.x, -4.0f);
      }
      EXPECT_EQ(g_value_form.entered[TF_END_X], c.x_after);
      EXPECT_EQ(g_value_form.entered[TF_END_Y], c.y_after);
    });
    typist_key(VK_ESCAPE);
    EXPECT_EQ(value_transform_form(TRANSFORM_LINE), TRANSFORM_CANCELLED);
    pump_set_idle_handler(nullptr);
  }
}

// MOVE by typed distances: a negative X distance typed with its minus and left by Down moves
// the items left (the fields take a sign; the minus no longer goes to the calculator).
TEST_F(TransformForm, AMinusTypedIntoAFieldIsItsSign) {
  marked({{0, 0}, {4, 0}}, 1);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);  // picture menu 190: "By values", preselected
  click_control(TF_X_VALUE);
  typist_text("-5");
  typist_key(VK_DOWN);
  typist_text("-2");
  typist_key(VK_DOWN);
  typist_key(VK_ESCAPE);
  click_control(CONTROL_OK);
  edit_command(EDIT_MOVE_MARKED);
  expect_points(drawing_points().at(1), {{-5, -2}, {-1, -2}}, 1);
}

// A field opened for editing (Backspace) holds the value it shows: the mirror line's X shows the
// middle of the selection, 2, and a 5 typed after it makes 25.
TEST_F(TransformForm, AFieldOpenedForEditingHoldsTheValueItShows) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);  // the picture menu: about an upright line, preselected
  click_control(TF_START_X);
  typist_key(VK_BACK);
  typist_text("5");
  typist_key(VK_RETURN);
  click_control(CONTROL_OK);
  edit_command(EDIT_MIRROR_BY_VALUES);
  pump_set_idle_handler(nullptr);
  const ItemPoints after = drawing_points();
  ASSERT_EQ(after.size(), 2u);
  expect_points(after.rbegin()->second, {{50, 0}, {46, 0}, {46, 3}}, after.rbegin()->first);
}

// The entry a value is typed into stands on its field: the panel's cells are the menu face's,
// and the entry's row and columns are those cells, not the rows of the page's larger face.
TEST_F(TransformForm, TheEntryStandsOnItsField) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  typist_key(VK_RETURN);
  click_control(TF_START_X);
  typist_key(VK_BACK);  // opens the entry on the value shown
  bool looked = false;
  then([&looked] {
    const ScreenControl* c = find_control(TF_START_X);
    const TextWindow* w = g_windows.active;
    ASSERT_NE(c, nullptr);
    ASSERT_NE(w, nullptr);
    const int cw = g_display.presets[FACE_ROLE_MENU].cell_width;
    EXPECT_EQ(w->pixel_top, c->y);
    EXPECT_LE(std::abs(w->pixel_left - c->x), cw);
    looked = true;
  });
  for (int k = 0; k < 3; ++k) typist_key(VK_ESCAPE);
  edit_command(EDIT_MIRROR_BY_VALUES);
  EXPECT_TRUE(looked);
}

// The MOVE form's distance and angle taken by right clicks while they are typed: each is
// measured on the line then clicked, (7, 7) to (10, 11), so the marked item moves by (3, 4). The
// message area says how the field being typed is given.
TEST_F(TransformForm, ARightClickInAFieldTakesItsValueFromTheDrawing) {
  marked({{0, 0}, {4, 0}, {4, 3}}, 1);
  add_polyline({{7, 7}, {10, 11}}, 1);
  set_item_id(g_lists.current.last, 2);
  g_job_settings.item_id_counter = 2;
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  bool length_message = false;
  bool angle_message = false;
  typist_key(VK_RETURN);  // picture menu 190: "By values", preselected
  typist_text("0");
  typist_key(VK_DOWN);
  typist_text("0");
  typist_key(VK_DOWN);
  typist_key(VK_DOWN);  // the To fields left as they are
  typist_key(VK_DOWN);
  then([&length_message] {
    length_message = message_area_shows("Enter a value via the keyboard.");
  });
  typist_text("2");
  typist_right_click_world({20.0f, 20.0f});
  click_world({8.5f, 9.0f});  // the line's middle
  then([] {
    EXPECT_FLOAT_EQ(g_value_form.link.link.sweep, 5.0f);
    EXPECT_EQ(g_value_form.entered[TF_LENGTH], FIELD_ENTERED);
  });
  typist_key(VK_DOWN);
  then([&angle_message] {
    angle_message = message_area_shows("Enter an angle via the keyboard,");
  });
  typist_right_click_world({20.0f, 20.0f});
  click_world({8.5f, 9.0f});
  typist_key(VK_ESCAPE);
  click_control(CONTROL_OK);
  edit_command(EDIT_MOVE_MARKED);
  EXPECT_TRUE(length_message);
  EXPECT_TRUE(angle_message);
  const ItemPoints after = drawing_points();
  ASSERT_EQ(after.size(), 2u);
  expect_points(after.at(1), {{3, 4}, {7, 4}, {7, 7}}, 1);
  expect_points(after.at(2), {{7, 7}, {10, 11}}, 2);
}

// Over the panel, a right click on the selected label snaps for its field: the selection it
// opens takes the first Esc, and the form the second.
TEST_F(TransformForm, ARightClickOnTheSelectedLabelSnapsForItsField) {
  marked({{0, 0}, {4, 0}}, 1);
  g_edit.selection_mask = ITEM_FLAG_MARKED;
  bool still_open = false;
  typist_key(VK_RETURN);  // picture menu 190: "By values", preselected
  click_label(TF_LENGTH);
  typist_right_click_control(TF_LENGTH + VALUE_LABEL_OFFSET);
  typist_key(VK_ESCAPE);
  then([&still_open] { still_open = true; });
  typist_key(VK_ESCAPE);
  edit_command(EDIT_MOVE_MARKED);
  EXPECT_TRUE(still_open);
}

// The glyphs of a band of the screen in a face, read wherever across a cell and on whichever
// pixel row the text starts: true when some row shows the text.
bool band_shows(FaceRole role, int top, int bottom, const std::string& wanted) {
  const FontFace& face = *interface_face(g_display.presets[role].face_index);
  if (face.cell_width <= 0) return false;
  const int count = g_display.screen_width / face.cell_width;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < face.cell_width; ++x) {
      std::string text;
      for (int i = 0; i < count; ++i) {
        const CellRead read =
            read_cell_at_pixel(*window_surface(), face, x + i * face.cell_width, y);
        text.push_back(read.matched ? static_cast<char>(read.glyph) : '?');
      }
      if (text.find(wanted) != std::string::npos) return true;
    }
  }
  return false;
}


// Each mode writes on the prompt line what it asks for.
TEST_F(TransformForm, EachModeTitlesThePromptLine) {
  struct Case {
    int command;                 // 0: the LINE form on its own
    std::vector<int> menu_keys;  // the picture menu's or the choice prompt's answer
    const char* title;
  };
  const Case cases[] = {
      {0, {}, "Create a LINE by specifying whatever you know about it."},
      {EDIT_ALIGN, {}, "Specify the coordinate to align items at."},
      {EDIT_MIRROR_BY_VALUES, {VK_RETURN}, "Specify the X coordinate for the mirroring line."},
      {EDIT_MIRROR_BY_VALUES, {VK_RIGHT, VK_RETURN},
       "Specify the Y coordinate for the mirroring line."},
      {EDIT_MIRROR_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN},
       "Create a LINE by specifying whatever you know about it."},
      {EDIT_MOVE_MARKED, {VK_RETURN},
       "Specify a destination by filling in whichever fields you know."},
      {EDIT_COPY_MARKED, {VK_RETURN},
       "Specify a destination by filling in whichever fields you know."},
      {EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN},
       "Create a ROTATION LINE by specifying whatever you know about it."},
      {EDIT_SCALE_BY_VALUES, {VK_RETURN},
       "Create a SCALING LINE by specifying whatever you know about it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    start_on_a_marked_item({{0, 0}, {4, 0}, {4, 3}});
    for (const int key : c.menu_keys) typist_key(key);
    bool shown = false;
    g_typist.steps.push_back(typist_step_when(
        [] { return g_transform_form.mode != TRANSFORM_LINE || find_control(CONTROL_OK); },
        [&shown, &c] {
          shown = band_shows(FACE_ROLE_MENU, 0, g_view.area_top, c.title);
        }));
    click_control(VALUE_ID_CANCEL);
    if (c.command == 0) value_transform_form(TRANSFORM_LINE);
    else edit_command(c.command);
    pump_set_idle_handler(nullptr);
    EXPECT_TRUE(shown);
  }
}

// A hand on the mouse that goes on while the program polls without waiting (a drag): each tick of
// the program's timer it does its next motion, after the program's own tick has run.
struct Hand {
  std::deque<std::function<void()>> motions;
  PumpTimerHandler program_timer = nullptr;
};
Hand g_hand;

void hand_tick() {
  if (g_hand.program_timer != nullptr) g_hand.program_timer();
  if (g_hand.motions.empty()) return;
  const std::function<void()> motion = g_hand.motions.front();
  g_hand.motions.pop_front();
  motion();
}

// SCALE's mouse-scaling button held and dragged: each 4 pixels up make the factor 1% larger,
// each 4 down 1% smaller; the field shows it while the button is held, and OK scales the items

// SCALE's mouse-scaling button held and dragged: each 4 pixels up make the factor 1% larger,
// each 4 down 1% smaller; the field shows it while the button is held, and OK scales the items
// by it about the anchor (the middle of their box).
TEST_F(TransformForm, DraggingTheMouseScalingButtonStepsTheFactor) {
  struct Case {
    const char* what;
    std::vector<int> moves;  // rows moved by the hand from where the cursor is, a tick apart
    float factor;
  };
  const Case cases[] = {
      {"three steps up", {-5, -5, -5}, 1.01f * 1.01f * 1.01f},
      {"two steps down", {5, 6}, 0.99f * 0.99f},
      {"up and back", {-5, 5}, 1.01f * 0.99f},
      {"less than a step", {-3}, 1.0f},
      {"two steps in one motion", {-9}, 1.01f * 1.01f},
  };
  g_hand.program_timer = g_pump.timer_handler;
  pump_set_timer_handler(hand_tick);
  pump_start_timer();
  // Time passes while the drag polls.
  headless_set_clock_auto_step(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    free_current_list();
    undo_clear();
    reset_transform_form_memory();
    marked({{0, 0}, {4, 0}, {4, 2}}, 1);  // the anchor at (2, 1)
    g_edit.selection_mask = ITEM_FLAG_MARKED;
    start_typist();
    typist_key(VK_RETURN);  // the choice prompt: "Factor"
    std::string shown;
    g_typist.steps.push_back(typist_step_when(
        [] { return find_control(50) != nullptr; },
        [&c, &shown] {
          const ScreenControl* button = find_control(50);
          if (button == nullptr) {
            ADD_FAILURE() << "no mouse-scaling button";
            return;
          }
          const int x = button->x + 3;
          const int y = button->y + 3;
          headless_inject_mouse_move(x, y);
          headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
          g_hand.motions.clear();
          // A step puts the cursor back on the program's pointer: the hand's next motion starts
          // from there.
          for (const int dy : c.moves) {
            g_hand.motions.push_back([dy] {
              int at_x = 0, at_y = 0;
              cursor_get_position(&at_x, &at_y);
              headless_inject_mouse_move(at_x, at_y + dy);
            });
            g_hand.motions.push_back([] {});
          }
          g_hand.motions.push_back([&shown] { shown = find_control(TF_FACTOR)->caption; });
          g_hand.motions.push_back([] {
            int at_x = 0, at_y = 0;
            cursor_get_position(&at_x, &at_y);
            headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, at_x, at_y);
          });
        }));
    click_control(CONTROL_OK);
    edit_command(EDIT_SCALE_BY_VALUES);
    pump_set_idle_handler(nullptr);
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(std::strtod(shown.c_str() + 1, nullptr), c.factor, 1e-4) << shown;
    const float f = c.factor;
    const ItemPoints after = saved_and_read_back();
    ASSERT_EQ(after.size(), 1u);
    expect_points(after.at(1),
                  {{2 - 2 * f, 1 - f}, {2 + 2 * f, 1 - f}, {2 + 2 * f, 1 + f}}, 1);
  }
  headless_set_clock_auto_step(0);
  pump_stop_timer();
  pump_set_timer_handler(g_hand.program_timer);
  g_hand = Hand{};
}

// The pointer resting on a label of the form brings up its tooltip, which reads as the hint
// says what the label takes.
TEST_F(TransformForm, LabelsShowTheirTooltips) {
  struct Case {
    int command;
    std::vector<int> menu_keys;
    int control;
    const char* hint;
  };
  const int label = VALUE_LABEL_OFFSET;
  const Case cases[] = {
      {EDIT_MOVE_MARKED, {VK_RETURN}, TF_LENGTH + label,
       "The distance to move the items (you need to enter an angle also if you want to specify "
       "this distance)"},
      {EDIT_MOVE_MARKED, {VK_RETURN}, TF_X_VALUE + label,
       "The distance in X that you want to move the items (enter a distance in Y also)"},
      {EDIT_MOVE_MARKED, {VK_RETURN}, TF_Y_VALUE + label,
       "The distance in Y that you want to move the items (enter a distance in X also)"},
      {EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN}, TF_FACTOR + label,
       "The item are rotating will be aligned to this angle and then it will rotate from it."},
      {EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN}, TF_Y_VALUE + label,
       "After clicking this, select two points in the drawing that define the angle you want to "
       "rotate"},
      {EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN}, TF_END_Y + label,
       "Click this if you only want to change the Y value of the rotation line"},
      {EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN}, TF_START_Y + label,
       "Click this if you only want to change the Y value of the rotation center point"},
      {EDIT_ROTATE_BY_VALUES, {VK_RIGHT, VK_RIGHT, VK_RETURN}, 28,
       "If you set SNAP on, then the rotation angle will be a multiple of the snap value"},
      {EDIT_SCALE_BY_VALUES, {VK_RETURN}, TF_START_X + label,
       "Click this, then click a point in the drawing to set the anchor point the items scale "
       "from"},
      {EDIT_SCALE_BY_VALUES, {VK_RETURN}, TF_START_Y + label,
       "Click this if you only want to change the Y value of the anchor point"},
  };
  // The hint comes after the pointer has rested some ticks.
  pump_start_timer();
  headless_set_clock_auto_step(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    start_on_a_marked_item({{0, 0}, {4, 0}, {4, 3}});
    for (const int key : c.menu_keys) typist_key(key);
    g_typist.steps.push_back(typist_step_when(
        [&c] { return find_control(c.control) != nullptr; },
        [&c] {
          const ScreenControl* control = find_control(c.control);
          if (control != nullptr)
            headless_inject_mouse_move(control->x + 2, control->y + control->hit_height / 2);
        }));
    std::string read;  // the hint read back from the screen
    g_typist.steps.push_back(typist_step_when(
        [] { return g_hint_box.number != 0; },
        [&read, &c] {
          read = band_shows(FACE_ROLE_TINY, g_hint_box.y, g_hint_box.y + 6, c.hint) ? c.hint : "";
        }, 2000));
    typist_key(VK_ESCAPE);
    typist_key(VK_ESCAPE);
    edit_command(c.command);
    pump_set_idle_handler(nullptr);
    EXPECT_EQ(read, c.hint);
  }
  headless_set_clock_auto_step(0);
  pump_stop_timer();
}

}  // namespace
