#include "pages/stairs_designer.h"
#include "pages/stairs_designer_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cam/machining_block.h"
#include "cam/make_nc.h"
#include "commands/join_items.h"
#include "editor/editor_page.h"
#include "editor/item_inspector.h"
#include "editor/page_keys.h"
#include "editor/marks.h"
#include "editor/page_redraw.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "geometry/drawing_item.h"
#include "geometry/geometry_settings.h"
#include "geometry/item_edit_state.h"
#include "geometry/layers.h"
#include "job/background_image.h"
#include "job/job_units.h"
#include "pages/job_commands.h"
#include "pages/cam_tool_form.h"
#include "print/stairs_accept.h"
#include "print/stairs_build.h"
#include "print/stairs_params.h"
#include "print/stairs_solver.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "store/picture_numbers.h"
#include "ui/dialog_form.h"
#include "ui/message_box.h"
#include "ui/picture_menu.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace stairs_page {
DesignerPage g_page;
}  // namespace stairs_page

using namespace stairs_page;

namespace {

constexpr EventCode TAB_CHANGE_EVENT = 699;
constexpr int TYPE_MENU_LEFT_OF_POINTER = 200;
constexpr int FORM_WIDTH = 46;   // the forms' width in their layout code
constexpr int FORM_GAP = 3;      // columns between the drawing and a form's frame
constexpr EventCode ZOOM_IN_KEY = 329;
constexpr EventCode ZOOM_OUT_KEY = 337;
constexpr uint32_t PICTURE_BUTTON = 0x80100;
constexpr uint32_t LABEL_FLAGS = 0x120;

std::vector<ScreenControl> make_buttons() {
  std::vector<ScreenControl> t = {
      make_control(" OK,\nDo it", STAIRS_ID_OK, 1, -28, 2, 5, 0, 0),
      make_control("Cancel", STAIRS_ID_CANCEL, 1, -8, 1, 6, 0, 0),
      make_control("Reset", STAIRS_ID_RESET, 1, -19, 1, 6, 0, 0),
      make_control("Make into a drawing", STAIRS_ID_MAKE_DRAWING, 2, 4, 1, 19, 0,
                   STAIRS_BUTTON_HIDDEN),
      make_control("\vL\023eft", STAIRS_ID_LEFT, 1, -38, 1, 6, 0, STAIRS_BOX_START),
      make_control("\vR\x13ight", STAIRS_ID_RIGHT, 2, -38, 1, 7, 0, STAIRS_BOX_START),
      make_control("Save", STAIRS_ID_SAVE, 3, 2, 1, 4, 0, CF_SMALL),
      make_control("Open", STAIRS_ID_OPEN, 3, 8, 1, 4, 0, CF_SMALL),
      make_control("Zoom:", 0, 2, 30, 1, 5, 0, LABEL_FLAGS),
      make_control("IN", STAIRS_ID_ZOOM_IN, 2, 36, 1, 2, 159, CF_SMALL),
      make_control("OUT", STAIRS_ID_ZOOM_OUT, 2, 40, 1, 3, 160, CF_SMALL),
      make_control("to \vs\x13tairs", STAIRS_ID_TO_STAIRS, 2, 45, 1, 9, 157, CF_SMALL),
      make_control("Pan", STAIRS_ID_PAN, 2, 60, 1, 3, 161, PICTURE_BUTTON),
  };
  t.back().style = -PICTURE_PAN_BUTTON;
  t.push_back(end_control());
  return t;
}


// The forms of the design (the kind and, for kind 4, its type).
void choose_forms() {
  DesignerPage& d = g_page;
  const StairsParams& p = params();
  d.tab_count = 3;
  switch (kind_of(p)) {
    case STAIRS_KIND_HOUSED:
      d.forms[0] = MSG_FORM_STAIRS_STAIR;
      d.forms[1] = MSG_FORM_STAIRS_STRINGER;
      break;
    case STAIRS_KIND_TREADS:
      d.forms[0] = MSG_FORM_STAIRS_TREADS_STAIR;
      d.forms[1] = MSG_FORM_STAIRS_TREADS_STRINGER;
      break;
    default:
      if (p.kind4_type == STAIRS_TYPE_CUT_STRINGER) {
        d.tab_count = 2;
        d.forms[0] = MSG_FORM_STAIRS_CUT_STRINGER;
        d.forms[1] = MSG_FORM_STAIRS_TABLE;
        return;
      }
      if (p.kind4_type == 3 || p.kind4_type == STAIRS_TYPE_LAST) {
        d.forms[0] = MSG_FORM_STAIRS_SHORT_STAIR;
        d.forms[1] = MSG_FORM_STAIRS_SHORT_STRINGER;
      } else {
        d.forms[0] = MSG_FORM_STAIRS_STAIR;
        d.forms[1] = MSG_FORM_STAIRS_SPECIAL_STRINGER;
      }
      break;
  }
  d.forms[2] = MSG_FORM_STAIRS_TABLE;
}

PageTab tab_named(const char* text) {
  PageTab t;
  std::snprintf(t.text, sizeof t.text, "%s", text);
  return t;
}

void lay_out_designer_tabs() {
  DesignerPage& d = g_page;
  d.tabs.clear();
  if (d.tab_count == 3) d.tabs.push_back(tab_named("Stair"));
  d.tabs.push_back(tab_named("Stringer"));
  d.tabs.push_back(tab_named("Table"));
  const int ch = g_display.presets[FACE_ROLE_MENU].cell_height;
  layout_tabs(d.tabs, 14, 0, 0, g_display.screen_width, 2 * ch - ch / 4);
  // The tab of the form on show, whatever page's tab the strip had taken meanwhile.
  g_tab_strip.active = std::clamp(g_stairs.current_tab, 0, d.tab_count - 1);
  d.tabs_laid_for_mode = g_form.display_mode_changes;
}

// The Left and Right boxes and the "Make into a drawing" button follow the design.
void sync_buttons() {
  for (ScreenControl& c : g_page.buttons) {
    if (c.id == STAIRS_ID_LEFT) c.flags = g_stairs.left_flags;
    if (c.id == STAIRS_ID_RIGHT) c.flags = g_stairs.right_flags;
    if (c.id == STAIRS_ID_MAKE_DRAWING) c.flags = g_stairs.make_drawing_flags;
  }
}

void read_back_boxes() {
  for (const ScreenControl& c : g_page.buttons) {
    if (c.id == STAIRS_ID_LEFT) g_stairs.left_flags = c.flags;
    if (c.id == STAIRS_ID_RIGHT) g_stairs.right_flags = c.flags;
  }
}

// The drawing keeps left of the forms, which stand at the right edge.
void select_designer_box() {
  select_paint_box();
  const CellMetrics& normal = g_display.presets[FACE_ROLE_NORMAL];
  const int form_left = normal.last_column - FORM_WIDTH - FORM_GAP;
  if (normal.cell_width <= 0 || form_left <= 0) return;
  ViewState& v = g_view;
  v.area_width = static_cast<int16_t>(std::min<int>(v.area_width, form_left * normal.cell_width));
  v.box_width = v.area_width;
  // The page keeps the view the user left (its scale and corner) through a new size: left
  // fitted to the old area, the view was fitted anew by the next pan step into the new one, and
  // a resize during a pan shrank or grew the staircase where the same pan before it did not.
  end_view_at_area();
}

void draw_designer_page() {
  // A resize set a display mode, which lays out the pages' strip and the Utilities page's buttons
  // for the new size: the designer's tabs and buttons are laid out again as when it opens at it.
  if (g_page.tabs_laid_for_mode != g_form.display_mode_changes) lay_out_designer_tabs();
  ++g_page.pages_drawn;
  g_page.page_drawn_for_mode = g_form.display_mode_changes;
  hide_pointer();
  g_form.redraw_level = 0;
  clear_tool_path();
  select_designer_box();
  use_normal_font();
  clear_screen();
  draw_page_tabs(1);
  clear_drawing_area();
  draw_caption(STAIRS_PROMPT, 1);
  sync_buttons();
  draw_controls(g_page.buttons.data(), 0);
  show_pointer();
}

// Runs work on the drawing with its window active (a form's lines are the current list while
// the form runs).
template <typename Work>
void with_drawing_window(Work work) {
  TextLine* const drawing = g_stairs.drawing_window;
  const bool switched = drawing != nullptr && g_windows.active_node != drawing;
  if (switched) {
    push_active_window();
    activate_window(drawing);
  }
  work();
  if (switched) {
    store_window_state();
    pop_active_window();
  }
}


void end_form(EventCode exit_event) { g_page.exit_event = exit_event; }

// ---- entering and leaving ----

void free_designer_items() { free_current_list(); }

// The job's drawing while the designer's items take its place: a Cancel (or a quit) puts it
// back with the view it was seen in and the layers' look it had (the design's drawing paints
// layers 0-2 its own way), and the job counts as changed exactly as before.
struct SetAsideDrawing {
  LineList items;
  std::array<uint32_t, LAYER_COUNT> layer_colours{};
  std::array<uint8_t, LAYER_COUNT> layer_styles{};
  TextLine* cursor_line = nullptr;
  TextLine* block_start = nullptr;
  TextLine* block_end = nullptr;
  uint8_t job_changed = 0;
  // The last node number handed out: the designer's drawing numbers its nodes on from it, and
  // the drawing put back numbers its next nodes as if the designer had never run.
  int16_t node_counter = 0;
  float scale_x = 0;  // the view it was seen in (one scale for both axes)
  float view_left = 0, view_bottom = 0, view_right = 0, view_top = 0;
  int16_t fitted_width = 0, fitted_height = 0;  // the drawing area that view was fitted to
};

void set_drawing_aside(SetAsideDrawing* aside) {
  aside->items = g_lists.current;
  aside->layer_colours = g_layers.colours;
  aside->layer_styles = g_layers.styles;
  aside->cursor_line = g_lists.cursor_line;
  aside->block_start = g_lists.block_start;
  aside->block_end = g_lists.block_end;
  aside->job_changed = g_job_settings.job_changed;
  aside->node_counter = g_item_edit.node_counter;
  aside->scale_x = g_view.scale_x;
  aside->view_left = g_view.view_left;
  aside->view_bottom = g_view.view_bottom;
  aside->view_right = g_view.view_right;
  aside->view_top = g_view.view_top;
  aside->fitted_width = g_view.fitted_width;
  aside->fitted_height = g_view.fitted_height;
  clear_current_list();
  g_lists.cursor_line = nullptr;
  g_lists.block_start = nullptr;
  g_lists.block_end = nullptr;
}

void put_drawing_back(const SetAsideDrawing& aside) {
  free_designer_items();
  g_lists.current = aside.items;
  g_layers.colours = aside.layer_colours;
  g_layers.styles = aside.layer_styles;
  ++g_layers.change_counter;
  g_lists.cursor_line = aside.cursor_line;
  g_lists.block_start = aside.block_start;
  g_lists.block_end = aside.block_end;
  g_job_settings.job_changed = aside.job_changed;
  g_item_edit.node_counter = aside.node_counter;
  // What the Drawing page hovered, picked or showed in its panel before the designer lies in
  // the designer's freed items or is stale: the page searches afresh under the pointer, so a
  // point typed next goes where the user puts it, never onto an item hovered before.
  forget_drawing_page_hover();
  // The scale comes back with the pick tolerance that follows it: the designer's drawing of a
  // whole staircase left the tolerance many times wider, and the page found an item far from the
  // pointer and took a point typed in empty space for a move of its node.
  set_view_scale(aside.scale_x);
  g_view.view_left = aside.view_left;
  g_view.view_bottom = aside.view_bottom;
  g_view.view_right = aside.view_right;
  g_view.view_top = aside.view_top;
  g_view.fitted_width = aside.fitted_width;
  g_view.fitted_height = aside.fitted_height;
  if (g_windows.active_node != nullptr && g_windows.active_node == g_stairs.drawing_window)
    store_window_state();
}

// The staircase becomes a new job: nothing of the one it replaces stays, its undo steps (which
// would act on the staircase's items, numbered from 1 as the old job's were) and background
// image included.
void forget_old_job() {
  forget_replaced_job();
  free_background_image();
}

// The staircase has become the job's drawing or its program: the old drawing goes.
void drop_set_aside_drawing(const SetAsideDrawing& aside) {
  push_list();
  g_lists.current = aside.items;
  free_current_list();
  pop_list();
}

void hand_over_as_drawing() {
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    make_nodes_loose(item);
    set_item_id(item, ++g_job_settings.item_id_counter);
    clear_item_node_marks(item, 0);
    remove_item_cam(item);
  }
  explode_and_rejoin_active();
  mark_job_changed();
}

// OK: the checks, then the staircase goes on the table and becomes the NC program.
bool accepted_design() {
  const char* problem = stairs_acceptance_problem(params(), g_stairs.left_flags, g_stairs.right_flags);
  if (problem != nullptr) {
    show_text_box(problem, TEXTBOX_WAIT_KEY | TEXTBOX_SCREEN_CENTRE);
    g_form.redraw_level = 1;
    return false;
  }
  return true;
}

void finish_with_program() {
  if (accept_stairs_design() != 0) return;
  g_job_settings.surface_flag = 1;
  g_preferences.current_page = PAGE_NC_PROGRAM;
  const int made = make_nc_program();
  // The marker items stay in the job: its program made again from the job saved (on the NC page
  // or by brenvik-nc) stops between the stringers and the set-ups as this one does, where a job
  // without them would cut the second set-up with no pause to move the board.
  clear_tool_path();
  // A run that failed or was cancelled is not recorded as a program made.
  if (made != 0) g_job_settings.nc_state = NC_STATE_PROGRAM_READY;
  stairs_save_defaults();
}

// The kind-4 type from its picture menu; false when cancelled.
bool choose_kind4_type() {
  StairsParams& p = params();
  const int x = std::max(g_pointer.wanted_x - TYPE_MENU_LEFT_OF_POINTER, 1);
  const int cell = picture_grid_menu(PICTURE_STRINGER_TYPE_MENU, 2, 3, x, std::max(g_pointer.wanted_y, 1),
                                     0, 0, std::clamp<int>(p.kind4_type, 0, STAIRS_TYPE_LAST));
  if (cell < 0) return false;
  const int type = cell & 0xFF;
  p.kind4_type = type;
  p.type_0_to_2 = type <= 2 ? 1 : 0;
  p.type_3 = type == 3 ? 1 : 0;
  p.type_4 = type == STAIRS_TYPE_CUT_STRINGER ? 1 : 0;
  p.type_5 = type == STAIRS_TYPE_LAST ? 1 : 0;
  p.state = type == 1 ? 2 : (type == 2 || type == STAIRS_TYPE_LAST) ? 1 : 0;
  p.side = 0;
  if (type == 3 || type == STAIRS_TYPE_LAST) p.tread_count = 5;
  return true;
}

// The job's settings in the block's unit (converted with the one factor, never relabelled), and
// the drawing model's copy of them.
void take_block_units(bool metric) {
  convert_job_settings_to_units(metric ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH);
  geometry_settings_from_job(g_job_settings);
}

void hide_boxes_for_kind4() {
  if (kind_of(params()) == STAIRS_KIND_SPECIAL && params().kind4_type <= 2) {
    g_stairs.left_flags = STAIRS_BOX_HIDDEN;
    g_stairs.right_flags = STAIRS_BOX_HIDDEN;
  }
}

// The designer's own form waits on a page drawn for an earlier size: the form ends for the new
// one and the designer draws its page once, anew, at that size. Drawn under the form as well (as
// the resize is taken, and as the form is repainted for it), the page was drawn three times over
// for one resize.
bool form_ends_for_new_size();

// The page under the form, drawn again with it where it stands: the page, its tabs and the
// staircase as it was built (a build gives the items new ids, which the job would keep).
void draw_designer_under_form() {
  if (form_ends_for_new_size()) return;
  draw_designer_page();
  draw_page_tabs(0);
  with_drawing_window([] { redraw_drawing(); });
  show_stringer_shift();
}

// The designer's page stands under whatever window is open while it runs: a resize draws it (not
// the Utilities page it was opened from) under the form, a message box or a file chooser.
bool form_ends_for_new_size() {
  return page_of_older_mode() && g_field.page_painter == draw_designer_under_form &&
         g_field.running_form != nullptr && g_windows.active_node == g_field.running_form;
}

void draw_designer_under_windows() {
  if (form_ends_for_new_size()) return;
  with_drawing_window([] { draw_designer_under_form(); });
}

// The Pan button held: the pan goes on until it is let go. A repaint read meanwhile draws the
// page, its tabs, buttons and staircase and the form over them as the form's own repaint does. A
// resize draws the page laid out for the new size, as the designer opened there shows it; the
// form, laid out in the old cells, ends once the button is let go and opens again in the new
// ones. True when a resize came.
bool pan_designer_drawing() {
  // A resize may be taken by the wait of the pan itself, the page under the drawing's window
  // drawn for it there: it is known by the display mode it set.
  const uint32_t mode_at_start = g_form.display_mode_changes;
  bool resized = false;
  with_drawing_window([&resized, mode_at_start] {
    pan_while_held([&resized, mode_at_start] {
      // The page and the form are the form's window's to draw: the drawing's is made active
      // again for the rest of the pan.
      store_window_state();
      pop_active_window();
      if (g_form.resize_pending != RESIZE_NONE) {
        set_display_mode(g_interface.display_choice);
        g_form.resize_pending = RESIZE_NONE;
      }
      if (page_of_older_mode() || g_form.display_mode_changes != mode_at_start) resized = true;
      if (resized) {
        draw_designer_page();
        with_drawing_window([] { redraw_drawing(); });
        show_stringer_shift();
      } else {
        if (g_form.redraw_level == 0) g_form.redraw_level = 1;
        repaint_dialog();
      }
      push_active_window();
      activate_window(g_stairs.drawing_window);
    });
  });
  return resized;
}

// One visit of the forms; false when the designer is to end.
EventCode run_current_form() {
  DesignerPage& d = g_page;
  const int tab = std::clamp(g_stairs.current_tab, 0, d.tab_count - 1);
  const int form = d.forms[tab];
  WindowKeyFilter handler = stringer_form_field;
  if (form == MSG_FORM_STAIRS_TABLE) {
    handler = table_form_field;
  } else if (form == MSG_FORM_STAIRS_CUT_STRINGER) {
    handler = cut_stringer_form_field;
  } else if (tab == 0) {
    handler = stair_form_field;
  }
  if (handler == stringer_form_field || handler == table_form_field) update_riser_margin(&params());
  d.exit_event = 0;
  g_field.next_form_place.label_width = widest_form_label(form) + 1;
  g_field.initial_field = d.tab_rows[tab];
  g_field.next_page_painter = draw_designer_under_form;
  const int accepted =
      run_dialog_in_units(form, handler, d.metric ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH);
  d.tab_rows[tab] = g_field.last_field_row;
  return accepted == 1 ? WINDOW_ACCEPT : d.exit_event;
}

}  // namespace

void stairs_page::rebuild_drawing() {
  stairs_build_drawing();
  sync_buttons();
  draw_controls(g_page.buttons.data(), 0);
  with_drawing_window([] { redraw_drawing(); });
  show_stringer_shift();
}

EventCode stairs_button_click(EventCode event) {
  if (event != EVENT_LEFT_DOWN) return -1;
  if (g_form.redraw_level == 'm') {
    end_form(EVENT_REDRAW);
    return KEY_ESC;
  }
  const int hit = hit_test_pointer(true);
  if (hit < 0) return click_on_form_row(click_opens_row);
  if ((hit & HIT_PAGE_TAB) != 0) {
    const int tab = hit & 0xFF;
    if (tab == g_stairs.current_tab || tab >= g_page.tab_count) return 0;
    g_stairs.current_tab = tab;
    g_tab_strip.active = tab;
    end_form(TAB_CHANGE_EVENT);
    return KEY_ESC;
  }
  const int id = hit & 0xFF;
  switch (id) {
    case STAIRS_ID_CANCEL: end_form(KEY_ESC); return KEY_ESC;
    case STAIRS_ID_OK: return g_windows.active != nullptr ? WINDOW_ACCEPT : 0;
    case STAIRS_ID_TO_STAIRS:
      with_drawing_window([] { zoom_to_drawing(); });
      g_stairs.view_kept = false;
      return 0;
    default: break;
  }
  EventCode result = 0;
  switch (id) {
    case STAIRS_ID_MAKE_DRAWING:
      g_page.make_drawing = true;
      end_form(KEY_ESC);
      result = KEY_ESC;
      break;
    case STAIRS_ID_LEFT:
    case STAIRS_ID_RIGHT: {
      ScreenControl* c = find_control(id);
      if (c != nullptr) toggle_control(static_cast<int>(c - g_page.buttons.data()));
      read_back_boxes();
      break;
    }
    case STAIRS_ID_SAVE: stairs_save(); break;
    case STAIRS_ID_OPEN: {
      const int32_t kind_word = stairs_load();
      if (kind_word > 0) {
        g_page.restart = true;
        g_page.restart_kind = kind_word;
        end_form(KEY_ESC);
        result = KEY_ESC;
      }
      break;
    }
    case STAIRS_ID_ZOOM_IN:
      with_drawing_window([] { repeat_zoom_while_held(ZOOM_IN_KEY, nullptr); });
      break;
    case STAIRS_ID_ZOOM_OUT:
      with_drawing_window([] { repeat_zoom_while_held(ZOOM_OUT_KEY, nullptr); });
      break;
    case STAIRS_ID_PAN:
      if (pan_designer_drawing()) {
        // The view the pan left is the user's, kept as the page is laid out anew.
        g_stairs.view_kept = true;
        end_form(EVENT_REDRAW);
        return KEY_ESC;
      }
      break;
    case STAIRS_ID_RESET:
      clear_stairs_marks(&params());
      result = REDRAW_ALL_ROWS;
      break;
    default: return 0;
  }
  g_stairs.view_kept = true;
  return result;
}

EventCode stairs_designer(int32_t kind) {
  // The designer replaces the drawing: a changed job is offered for saving first.
  if (ask_save_changes(MSG_SAVE_UNNAMED_BEFORE_NEW) != 0) {
    g_form.redraw_level = 1;
    return 0;
  }
  DesignerPage& d = g_page;
  const TabStrip saved_tabs = g_tab_strip;
  // The job's settings as they were, for a Cancel: the designer puts them into the block's unit.
  const JobSettings saved_settings = g_job_settings;
  const float saved_nudge = g_preferences.nudge;
  const uint8_t saved_material_box = g_job_settings.material_box_shown;
  g_job_settings.material_box_shown = 0;
  if (d.buttons.empty()) d.buttons = make_buttons();
  g_stairs.show_message = [](const char* text) {
    show_text_box(text, TEXTBOX_WAIT_KEY | TEXTBOX_SCREEN_CENTRE);
  };
  // The drawing's window holds the designer's items while the forms run over it.
  if (g_windows.active_node != nullptr) store_window_state();
  g_stairs.drawing_window = g_windows.active_node;
  bool restarting = false;
  int32_t kind_word = kind;
  EventCode outcome = 0;
  d.make_drawing = false;
  SetAsideDrawing aside;
  set_drawing_aside(&aside);
  void (*const page_under_before)() = g_windows.draw_page_under;
  g_windows.draw_page_under = draw_designer_under_windows;
  for (;;) {
    g_stairs.view_kept = false;
    d.restart = false;
    // A new design is in the open job's unit; a block opened from a file keeps its own, and the
    // job's settings (tolerance, material box, short moves) are converted into it, so that the
    // staircase and the job it becomes agree from the first build to the program.
    if (!restarting && g_job_settings.units == JOB_UNITS_MILLIMETRE) kind_word |= STAIRS_METRIC;
    std::string tools_refused;
    if (params().kind_word != kind_word) tools_refused = stairs_defaults(kind_word);
    d.metric = (params().kind_word & STAIRS_METRIC) != 0;
    take_block_units(d.metric);
    choose_forms();
    if (!restarting) {
      g_stairs.left_flags = STAIRS_BOX_START;
      g_stairs.right_flags = STAIRS_BOX_START;
      if (kind_of(params()) == STAIRS_KIND_SPECIAL) {
        if (!choose_kind4_type()) {
          outcome = 0;
          break;
        }
        choose_forms();
      }
    }
    hide_boxes_for_kind4();
    g_stairs.current_tab = 0;
    std::fill(std::begin(d.tab_rows), std::end(d.tab_rows), 0);
    if (params().rise <= 0) params().tread_count = 0;
    lay_out_designer_tabs();
    g_tab_strip.active = 0;
    draw_designer_page();
    if (!tools_refused.empty()) stairs_message(tools_refused.c_str());
    bool leave = false;
    bool accepted = false;
    while (!leave) {
      draw_page_tabs(0);
      rebuild_drawing();
      const EventCode ended = run_current_form();
      if (d.restart) break;
      if (g_events.quit_requested) {
        leave = true;
      } else if (g_form.resize_pending != RESIZE_NONE) {
        set_display_mode(g_interface.display_choice);
        g_form.resize_pending = RESIZE_NONE;
        lay_out_designer_tabs();
        draw_designer_page();
      } else if (ended == WINDOW_ACCEPT) {
        if (accepted_design()) {
          accepted = true;
          leave = true;
        } else {
          draw_designer_page();
        }
      } else if (ended == KEY_ESC || ended == 0) {
        leave = true;
      } else {
        // A tab change or an uncovered page: the next form goes on a page drawn afresh.
        draw_designer_page();
      }
    }
    if (d.restart) {
      restarting = true;
      kind_word = d.restart_kind;
      continue;
    }
    if (accepted) {
      // The staircase becomes the job: it is a new one, and the file of the job it replaces
      // stays that job's, whatever is saved next.
      forget_job_name();
      forget_old_job();
      finish_with_program();
      outcome = KEY_ESC;
    }
    break;
  }
  g_windows.draw_page_under = page_under_before;
  if (d.make_drawing && g_stairs.complete) {
    g_preferences.current_page = PAGE_DRAWING;
    forget_job_name();
    forget_old_job();
    drop_set_aside_drawing(aside);
    hand_over_as_drawing();
    outcome = KEY_ESC;
  } else if (outcome == KEY_ESC) {
    drop_set_aside_drawing(aside);
    g_job_settings.job_changed = 0;
  } else {
    // The job comes back as it was, its settings in its own unit.
    g_job_settings = saved_settings;
    g_preferences.nudge = saved_nudge;
    geometry_settings_from_job(g_job_settings);
    put_drawing_back(aside);
  }
  ++g_form.redraw_level;
  g_stairs.show_message = nullptr;
  g_stairs.drawing_window = nullptr;
  g_tab_strip = saved_tabs;
  // The strip kept from before holds that job's title: a staircase made the job names none.
  set_window_title();
  g_job_settings.material_box_shown = saved_material_box;
  return outcome;
}
