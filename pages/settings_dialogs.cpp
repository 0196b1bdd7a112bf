#include "pages/settings_dialogs.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cam/cam_defaults.h"
#include "editor/drawing_page_state.h"
#include "editor/page_furniture.h"
#include "import/import_drawing.h"
#include "job/job_units.h"
#include "pages/tool_list_page.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/form_pass.h"
#include "ui/page_entries.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace {

const char* const CUT_TYPES[] = {"Drawing \va\023id",        "Cut \vc\023enterline",
                                 "Contour \vI\023nside",      "Contour \vO\023utside",
                                 "Spiral \vP\023ocket",       "Contour\f+\023i\vs\023lands",
                                 "Islan\vd\023",              nullptr};
constexpr uint8_t CUT_TYPE_COUNT = 7;
const char* const UNITS[] = {"\vM\023etric", "\vI\023nches", nullptr};
const char* const START_PAGES[] = {"Whatever I was last in", "-----------------------",
                                   "Job setup",              "Engraving List",
                                   "Drawing",                "NC Program",
                                   "Utilities",              nullptr};
constexpr uint8_t START_PAGE_SEPARATOR = 1;
constexpr uint8_t START_PAGE_COUNT = 7;
const char* const THREE_STATES[] = {"\vN\023one", "\vP\023artial", "\vF\023ull", nullptr};
const char* const SETTINGS_NO_YES[] = {"No", "Yes", nullptr};
const char* const OFF_ON[] = {"Off", "On", nullptr};
// Headings and blank rows hold no field: the cursor passes on the way it was going (a field
// that read nothing would be asked again at once, and the form would never wait for a key).

constexpr char SETTINGS_YES_NO_LETTERS[] = "NY";
constexpr char OFF_ON_LETTERS[] = "FO";  // the letters of "Off" and "On" as the field reads them
constexpr char AXIS_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr int CUT_WIDTH = 16;
constexpr int UNITS_WIDTH = 7;
constexpr int START_PAGE_WIDTH = 23;
constexpr int THREE_STATE_WIDTH = 8;
constexpr int SETTINGS_YES_NO_WIDTH = 3;
constexpr int NUMBER_WIDTH = 10;
constexpr int SETTINGS_FOLDER_WIDTH = 40;
constexpr int TEXT_WIDTH = 8;
constexpr int BYTE_WIDTH = 2;

constexpr uint8_t LEAST_DELAY = 1;
constexpr uint8_t MOST_DELAY = 5;
constexpr float LEAST_STEP_LENGTH = 0.001f;
constexpr float GRID_STEP_INSTEAD_OF_ZERO = 0.01f;

// A list row: the chosen index is stored when the list changed it.
EventCode list_row(const char* const* names, uint8_t count, uint8_t* value, int width) {
  uint8_t index = *value;
  const EventCode result = pick_string_field(names, "Select", g_field.display_row,
                                             g_field.value_column, &index, width, nullptr);
  if (result < 0 && index < count) *value = index;
  return result;
}

EventCode cut_type_row(uint8_t* value) { return list_row(CUT_TYPES, CUT_TYPE_COUNT, value, CUT_WIDTH); }

const char* listed(const char* const* names, uint8_t count, uint8_t index) {
  return index < count ? names[index] : "";
}

EventCode float_row(float* value) {
  return edit_value_field({value, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL, NUMBER_WIDTH);
}

// ---- Form 762 ------------------------------------------------------------------------------

struct JobOptionsRun {
  JobSettings settings;                 // the block as the dialog found it
};
JobOptionsRun g_job_options_run;

enum JobOptionsRow { JO_BAR, JO_CUT, JO_TEXT_CUT, JO_OUTPUT, JO_CLIMB, JO_TEXT, JO_UNITS };
static_assert(FORM_JOB_OPTIONS_FIELDS == JO_UNITS + 1);

char g_new_item_text[9] = {};

EventCode job_options_row(int row) {
  JobSettings& job = g_job_settings;
  switch (row) {
    case JO_BAR: return ok_cancel_field();
    case JO_CUT: {
      const EventCode result = cut_type_row(&job.new_item_cut_type);
      if (result < 0) job.new_items_machined = job.new_item_cut_type != 0 ? 1 : 0;
      return result;
    }
    case JO_TEXT_CUT: return cut_type_row(&job.text_cut_type);
    case JO_OUTPUT:
      return cycle_list_field(SETTINGS_YES_NO_LETTERS, &job.output_yes_no, 0,
                              SETTINGS_YES_NO_WIDTH);
    case JO_CLIMB:
      return cycle_list_field(SETTINGS_YES_NO_LETTERS, &job.climb_milling, 0,
                              SETTINGS_YES_NO_WIDTH);
    case JO_TEXT: {
      const EventCode result =
          edit_value_field({g_new_item_text, sizeof g_new_item_text}, 0, FIELD_OPTIONS_USUAL, TEXT_WIDTH);
      if (result < 0) g_preferences.new_item_text = g_new_item_text;
      return result;
    }
    case JO_UNITS: {
      // The unit chosen here is the job's once OK converts the job into it; until then nothing
      // is converted, so a cancel has nothing to put back.
      const uint8_t before = job.units;
      const EventCode result = list_row(UNITS, 2, &job.units, UNITS_WIDTH);
      if (job.units != before) std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      return result;
    }
    default: return pass_over_field();
  }
}

// ---- Form 166 ------------------------------------------------------------------------------

enum PreferencesRow {
  PR_BAR, PR_HEAD_1, PR_START_PAGE, PR_DRAWING_FOLDER, PR_JOB_FOLDER, PR_AUTOSAVE, PR_DELAY,
  PR_HEAD_7, PR_HEAD_8, PR_CUT, PR_TEXT_CUT, PR_NODE_MARKERS, PR_GRID_STEP, PR_CLEARANCE,
  PR_AXIS_LETTER, PR_SHORT_LIMIT, PR_SHORT_FEED, PR_UNITS
};
static_assert(FORM_PREFERENCES_FIELDS == PR_UNITS + 1);

EventCode preferences_row(int row) {
  Preferences& p = g_preferences;
  JobSettings& d = p.default_job;
  switch (row) {
    case PR_BAR: return ok_cancel_field();
    case PR_START_PAGE: {
      uint8_t index = p.start_page_choice;
      const EventCode result = list_row(START_PAGES, START_PAGE_COUNT, &index, START_PAGE_WIDTH);
      if (index != START_PAGE_SEPARATOR) p.start_page_choice = index;
      return result;
    }
    case PR_DRAWING_FOLDER: return directory_field(&p.drawing_folder, SETTINGS_FOLDER_WIDTH);
    case PR_JOB_FOLDER: return directory_field(&p.job_folder, SETTINGS_FOLDER_WIDTH);
    case PR_AUTOSAVE:
      return edit_value_field({&p.autosave_minutes, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, BYTE_WIDTH);
    case PR_DELAY: {
      const uint8_t before = p.drawing.hover_delay;
      const EventCode result =
          edit_value_field({&p.drawing.hover_delay, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, BYTE_WIDTH);
      if (refuse_value_outside_range(&p.drawing.hover_delay, before, LEAST_DELAY, MOST_DELAY, result))
        return refused_entry_result(result);
      return result;
    }
    case PR_CUT: {
      const EventCode result = cut_type_row(&d.new_item_cut_type);
      if (result < 0) d.new_items_machined = d.new_item_cut_type != 0 ? 1 : 0;
      return result;
    }
    case PR_TEXT_CUT: return cut_type_row(&d.text_cut_type);
    case PR_NODE_MARKERS:
      return cycle_list_field(SETTINGS_YES_NO_LETTERS, &d.show_node_markers, 0,
                              SETTINGS_YES_NO_WIDTH);
    case PR_GRID_STEP: {
      const EventCode result = float_row(&d.grid_step);
      if (d.grid_step == 0.0f) d.grid_shown = 0;
      return result;
    }
    // In the unit of new jobs, as the other lengths of the form: the NC output takes it into
    // the job's unit (surface_clearance), so no visit of the form converts it.
    case PR_CLEARANCE: return float_row(&p.surface_clearance);
    case PR_AXIS_LETTER:
      return cycle_list_field(AXIS_LETTERS, &d.rotary_axis_letter, 0, SETTINGS_YES_NO_WIDTH);
    case PR_SHORT_LIMIT: return float_row(&d.short_move_limit);
    case PR_SHORT_FEED:
      // As wide as the lengths' rows: a millimetre feed has four digits or five.
      return edit_value_field({&d.short_move_feed, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL,
                              NUMBER_WIDTH);
    case PR_UNITS: {
      const uint8_t before = d.units;
      const EventCode result = list_row(UNITS, 2, &d.units, UNITS_WIDTH);
      if (d.units != before) {
        // The lengths a new job gets keep their size in the new unit (a feed of 60 in/min
        // becomes 1524 mm/min, not 60 mm/min), and their rows name the unit.
        scale_settings_lengths(&d, d.units);
        p.surface_clearance = static_cast<float>(p.surface_clearance * job_units_factor(d.units));
        std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      }
      return result;
    }
    default: return pass_over_field();
  }
}

// ---- Form 370 ------------------------------------------------------------------------------

// The dialog's working copy.
struct GridOptions {
  float grid_step = 0.0f;
  float step_length = 0.0f;
  uint8_t grid_display = 0;  // the drawing page's working grid switch
  uint8_t node_markers = 0;
  uint8_t three_state = 0;
  uint8_t node_snap_on = 0;
  uint8_t toggle_shown = 0;  // the preference's toggle, shown inverted
};
GridOptions g_grid;

enum GridRow { GR_BAR, GR_HEAD_1, GR_THREE_STATE, GR_STEP_LENGTH, GR_TOGGLE, GR_BLANK_5, GR_BLANK_6,
               GR_NODE_SNAP, GR_NODE_MARKERS, GR_GRID_DISPLAY, GR_GRID_STEP };
static_assert(FORM_GRID_OPTIONS_FIELDS == GR_GRID_STEP + 1);

void fill_grid_copy() {
  const JobSettings& job = g_job_settings;
  g_grid.grid_step = job.grid_step == 0.0f ? GRID_STEP_INSTEAD_OF_ZERO : job.grid_step;
  g_grid.step_length = g_preferences.nudge;
  g_grid.grid_display = g_furniture.grid_switch != 0 ? 1 : 0;
  g_grid.node_markers = job.show_node_markers;
  g_grid.three_state = std::min<uint8_t>(g_preferences.grid_display, 2);
  g_grid.node_snap_on = job.node_snap_off == 0 ? 1 : 0;
  g_grid.toggle_shown = g_preferences.panel_option == 0 ? 1 : 0;
}

void write_grid_copy() {
  JobSettings& job = g_job_settings;
  g_furniture.grid_switch = g_grid.grid_display;
  job.grid_shown = g_grid.grid_display;
  job.grid_step = g_grid.grid_step;
  job.node_snap_off = g_grid.node_snap_on != 0 ? 0 : 1;
  job.show_node_markers = g_grid.node_markers;
  g_preferences.grid_display = g_grid.three_state;
  g_preferences.nudge = g_grid.step_length > 0.0f ? g_grid.step_length : LEAST_STEP_LENGTH;
  g_preferences.panel_option = g_grid.toggle_shown != 0 ? 0 : 1;
  job.job_changed |= JOB_CHANGED;
}

EventCode grid_row(int row) {
  switch (row) {
    case GR_BAR: {
      const EventCode result = ok_cancel_field();
      if (result == WINDOW_ACCEPT) write_grid_copy();
      return result;
    }
    case GR_THREE_STATE: return list_row(THREE_STATES, 3, &g_grid.three_state, THREE_STATE_WIDTH);
    case GR_STEP_LENGTH: {
      const float before = g_grid.step_length;
      const EventCode result = float_row(&g_grid.step_length);
      if (refuse_value_outside_range(&g_grid.step_length, before, LEAST_STEP_LENGTH, FLT_MAX, result))
        return refused_entry_result(result);
      if (g_grid.step_length <= 0.0f) g_grid.step_length = LEAST_STEP_LENGTH;
      return result;
    }
    case GR_TOGGLE:
      return cycle_list_field(OFF_ON_LETTERS, &g_grid.toggle_shown, 0, SETTINGS_YES_NO_WIDTH);
    case GR_NODE_SNAP:
      return cycle_list_field(OFF_ON_LETTERS, &g_grid.node_snap_on, 0, SETTINGS_YES_NO_WIDTH);
    case GR_NODE_MARKERS:
      return cycle_list_field(OFF_ON_LETTERS, &g_grid.node_markers, 0, SETTINGS_YES_NO_WIDTH);
    case GR_GRID_DISPLAY:
      return cycle_list_field(OFF_ON_LETTERS, &g_grid.grid_display, 0, SETTINGS_YES_NO_WIDTH);
    case GR_GRID_STEP: return float_row(&g_grid.grid_step);
    default: return pass_over_field();
  }
}

// Runs a unit conversion on the drawing window's items (the current list when there is no
// window) and the template items.
template <typename Work>
void in_drawing_window(Work work) {
  TextLine* drawing = g_shared_windows.drawing;
  if (window_of(drawing) == nullptr) {
    work(&g_lists.current, &g_import.template_items);
    return;
  }
  push_active_window();
  activate_window(drawing);
  work(&g_lists.current, &g_import.template_items);
  store_window_state();
  pop_active_window();
}

}  // namespace

const char* const* cut_type_names() { return CUT_TYPES; }
const char* const* units_names() { return UNITS; }

void convert_job_in_drawing_window(uint8_t units) {
  in_drawing_window([units](LineList* items, LineList* template_items) {
    convert_job_to_units(units, items, template_items);
  });
}

UnitsConversion offer_units_in_drawing_window(uint8_t units) {
  UnitsConversion done = UnitsConversion::KEPT;
  in_drawing_window([units, &done](LineList* items, LineList* template_items) {
    done = offer_job_units(units, items, template_items);
  });
  return done;
}

void follow_settings_units_in_drawing_window(uint8_t items_units) {
  in_drawing_window([items_units](LineList* items, LineList*) {
    follow_taken_settings_units(items_units, items);
  });
}

namespace {

void show_job_options() {
  const JobSettings& job = g_job_settings;
  skip_field_display();
  show_text_value(listed(CUT_TYPES, CUT_TYPE_COUNT, job.new_item_cut_type), CUT_WIDTH);
  show_text_value(listed(CUT_TYPES, CUT_TYPE_COUNT, job.text_cut_type), CUT_WIDTH);
  show_choice_value(SETTINGS_NO_YES, job.output_yes_no != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  show_choice_value(SETTINGS_NO_YES, job.climb_milling != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  show_text_value(g_preferences.new_item_text.c_str(), TEXT_WIDTH);
  show_text_value(listed(UNITS, 2, job.units), UNITS_WIDTH);
  draw_ok_cancel();
}

}  // namespace

EventCode job_options_field() {
  return field_pass_showing_values(job_options_row, show_job_options);
}

int edit_job_options() {
  JobOptionsRun& run = g_job_options_run;
  run.settings = g_job_settings;
  const std::string text = g_preferences.new_item_text;
  std::snprintf(g_new_item_text, sizeof g_new_item_text, "%s", text.c_str());
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_JOB_OPTIONS) + 1;
  const int accepted = run_dialog(MSG_FORM_JOB_OPTIONS, job_options_field);
  if (accepted == 1) {
    // The job goes into the unit chosen with every number it holds, never relabelled.
    const uint8_t chosen = g_job_settings.units;
    g_job_settings.units = run.settings.units;
    convert_job_in_drawing_window(chosen);
    mark_job_changed();
  } else {
    // Everything as it was: the settings and the text.
    g_job_settings = run.settings;
    g_preferences.new_item_text = text;
  }
  return accepted;
}

namespace {

void show_preferences() {
  const Preferences& p = g_preferences;
  const JobSettings& d = p.default_job;
  // The lengths of a new job's settings are in the unit new jobs get.
  g_field.units = d.units;
  skip_field_display();
  skip_field_display();
  show_text_value(listed(START_PAGES, START_PAGE_COUNT, p.start_page_choice), START_PAGE_WIDTH);
  show_text_value(p.drawing_folder.c_str(), SETTINGS_FOLDER_WIDTH);
  show_text_value(p.job_folder.c_str(), SETTINGS_FOLDER_WIDTH);
  show_int_or_blank(p.autosave_minutes, BYTE_WIDTH);
  show_int_value(p.drawing.hover_delay, BYTE_WIDTH);
  skip_field_display();
  skip_field_display();
  show_text_value(listed(CUT_TYPES, CUT_TYPE_COUNT, d.new_item_cut_type), CUT_WIDTH);
  show_text_value(listed(CUT_TYPES, CUT_TYPE_COUNT, d.text_cut_type), CUT_WIDTH);
  show_choice_value(SETTINGS_NO_YES, d.show_node_markers != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  show_float_value(d.grid_step, NUMBER_WIDTH, FLOAT_UNITS);
  show_float_value(p.surface_clearance, NUMBER_WIDTH, FLOAT_UNITS);
  const char letter[2] = {AXIS_LETTERS[std::min<int>(d.rotary_axis_letter, 25)], 0};
  show_text_value(letter, SETTINGS_YES_NO_WIDTH);
  show_float_value(d.short_move_limit, NUMBER_WIDTH, FLOAT_UNITS);
  show_int_value(d.short_move_feed, NUMBER_WIDTH);
  // In the column of the other rows' units.
  show_units_behind(NUMBER_WIDTH, FLOAT_FEED_UNITS);
  show_text_value(listed(UNITS, 2, d.units), UNITS_WIDTH);
  draw_ok_cancel();
}

}  // namespace

EventCode preferences_field() {
  return field_pass_showing_values(preferences_row, show_preferences);
}

// The machining defaults follow the unit of new jobs: defaults the user never changed become
// the factory defaults of the new unit (a millimetre user gets millimetre heights, depths and
// feeds, not converted inch numbers), changed ones are converted.
namespace {

// The defaults' factory state is judged before the job may change unit (and the tool list with
// it); the list is matched to the job afterwards, so that factory defaults take their tool from
// the list of the job's unit, converted into theirs where the job kept the other unit.
void convert_defaults_to_units(uint8_t old_units, bool factory) {
  const uint8_t new_units = g_preferences.default_job.units;
  match_tool_list_to_job_units();
  if (factory) make_factory_cam_defaults(new_units == JOB_UNITS_MILLIMETRE);
  else convert_cam_defaults_units(old_units, new_units);
}

// The rows of a new job's settings that the open job takes from the form: those the user
// changed, each only then. An OK that changed nothing leaves the job as it was (a 0.01 mm grid
// is not made the 0.001 in of new inch jobs, 0.0254 mm).
void take_changed_defaults_into_job(const JobSettings& opened) {
  const JobSettings& d = g_preferences.default_job;
  JobSettings& job = g_job_settings;
  // The rows as the form opened, in the unit it closed in: a change of the Units row alone
  // changes no other row.
  JobSettings before = opened;
  if (before.units != d.units) {
    scale_settings_lengths(&before, d.units);
    before.units = d.units;
  }
  if (d.new_item_cut_type != before.new_item_cut_type) {
    job.new_items_machined = d.new_items_machined;
    job.new_item_cut_type = d.new_item_cut_type;
  }
  if (d.show_node_markers != before.show_node_markers) job.show_node_markers = d.show_node_markers;
  if (d.text_cut_type != before.text_cut_type) job.text_cut_type = d.text_cut_type;
  if (d.grid_shown != before.grid_shown) g_furniture.grid_switch = d.grid_shown;
  // The form's grid step is in the new jobs' unit; the job keeps it in its own.
  if (d.grid_step != before.grid_step)
    job.grid_step = d.units == job.units ? d.grid_step : grid_step_in_units(d.grid_step, job.units);
}

}  // namespace

int edit_preferences() {
  const Preferences saved = g_preferences;
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_PREFERENCES) + 1;
  if (run_dialog_in_units(MSG_FORM_PREFERENCES, preferences_field, saved.default_job.units) != 1) {
    g_preferences = saved;
    return 0;
  }
  take_changed_defaults_into_job(saved.default_job);
  const JobSettings& d = g_preferences.default_job;
  // Only a change of the Units row reaches the job's unit, and then with every number converted
  // or none: an OK that changed no unit leaves a job of the other unit as it is (relabelled, a
  // 120 mm plate would be cut 120 inches wide).
  if (d.units != saved.default_job.units) {
    const uint8_t old_units = saved.default_job.units;
    const bool factory = cam_defaults_are_factory(old_units == JOB_UNITS_MILLIMETRE);
    offer_units_in_drawing_window(d.units);
    convert_defaults_to_units(old_units, factory);
  }
  return 1;
}

namespace {

void show_grid_options() {
  skip_field_display();
  skip_field_display();
  show_text_value(listed(THREE_STATES, 3, g_grid.three_state), THREE_STATE_WIDTH);
  show_float_or_blank(g_grid.step_length, NUMBER_WIDTH, FLOAT_UNITS);
  show_choice_value(OFF_ON, g_grid.toggle_shown != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  skip_field_display();
  skip_field_display();
  show_choice_value(OFF_ON, g_grid.node_snap_on != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  show_choice_value(OFF_ON, g_grid.node_markers != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  show_choice_value(OFF_ON, g_grid.grid_display != 0 ? 1 : 0, SETTINGS_YES_NO_WIDTH);
  show_float_value(g_grid.grid_step, NUMBER_WIDTH, FLOAT_UNITS);
  draw_ok_cancel();
}

}  // namespace

EventCode grid_options_field() { return field_pass_showing_values(grid_row, show_grid_options); }

int grid_options_dialog() {
  fill_grid_copy();
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_GRID_OPTIONS) + 1;
  const int accepted = run_dialog(MSG_FORM_GRID_OPTIONS, grid_options_field);
  if (accepted == 1) ++g_drawing_page.redraw_request;
  return accepted;
}
