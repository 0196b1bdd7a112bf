#include "pages/job_settings_rows.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "editor/template_items.h"
#include "geometry/float2d.h"
#include "job/job_surfaces.h"
#include "job/surface_names.h"
#include "nc/post_processor.h"
#include "pages/job_setup_page.h"
#include "pages/post_processor_page.h"
#include "records/job_settings.h"
#include "screen/boxes.h"
#include "screen/main_form.h"
#include "screen/picture_file.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/message_box.h"
#include "ui/picture_menu.h"
#include "ui/settings_fields.h"

namespace {

using K = SurfaceRowKind;

constexpr int POST_WIDTH = 50;
constexpr int SURFACE_WIDTH = 36;
constexpr int NUMBER_WIDTH = 12;
constexpr int SIDE_WIDTH = 9;
constexpr int AXIS_SIDE_WIDTH = 2;
constexpr int CHOICE_WIDTH = 20;
constexpr int CONTROLLER_WIDTH = 24;
constexpr int YES_NO_WIDTH = 3;
constexpr int TEMPLATE_WIDTH = 50;
constexpr int COMMENT_WIDTH = 23;
constexpr int PICTURE_WIDTH = 240;
constexpr int PICTURE_HEIGHT = 168;
constexpr int PICTURE_SURFACE_MENU = 165;
constexpr int LOWEST_PICTURE = 32;
constexpr int ROW_MATERIAL_BOX = 20;

const char* const NO_YES[] = {"No", "Yes", nullptr};
const char* const SIDES[] = {"Inside", "Outside", nullptr};
const char* const AXES[] = {"X", "Y", nullptr};
const char* const TORUS_TUBE[] = {"Top, clockwise", "Bottom, Counter-CW", nullptr};
const char* const TORUS_TOP[] = {"Outer radius", "Inner radius", nullptr};
const char* const AXIS_CONTROLLERS[] = {"Fanuc 11", "Fanuc 10M", "Fadal", "OPS 5000", nullptr};
const char* const LATHE_CONTROLLERS[] = {"Fanuc 18T", "Fanuc 10M", "Mazatrol T+ / Fusion640",
                                         "OPS 5000", nullptr};
const char* const COMMENT_MODES[] = {"\vN\023o comments", "Comment each text \vi\023tem",
                                     "Comment each \vl\023etter", "\vB\023oth items and letters",
                                     nullptr};
constexpr char AXIS_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

const char* listed(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "";
}

bool axis_surface(int code) { return code >= 11 && code <= 14; }

float degrees_of(float radians) { return static_cast<float>(radians * DEGREES_PER_RADIAN); }

// The row's rule as the values column shows it: the locked rows that hold a value still show it.
SurfaceRowRule shown_rule(JobSettings* job, int row) {
  SurfaceRowRule r = surface_row_rule(job, row);
  if (r.kind != K::LOCKED || job->surface_code == SURFACE_DIE_CUT_BLADES) return r;
  if (row == 10 || row == 11) r = {K::LENGTH, &job->template_offset[row - 10]};
  if (row == 15) r.kind = K::SHORT_MOVE_FEED;
  if (row >= ROW_MATERIAL_BOX) r = {K::LENGTH, &job->material_box[row - ROW_MATERIAL_BOX]};
  return r;
}

std::string post_processor_name() {
  const TextLine* entry = g_job_settings.post_processor;
  if (entry == nullptr) entry = find_post_processor(g_job_settings.post_processor_number);
  if (entry == nullptr) return "";
  std::string name = entry->text;
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// A row whose value is short and no length: the cells of a unit behind it are its own.
bool short_row_without_unit(K kind) {
  switch (kind) {
    case K::LOCKED:
    case K::YES_NO:
    case K::DEGREES:
    case K::TILT:
    case K::SIDE:
    case K::AXIS_CHOICE:
    case K::AXIS_LETTER:
    case K::WHOLE_NUMBER: return true;
    default: return false;
  }
}

void show_row_value(int row) {
  JobSettings& job = g_job_settings;
  const SurfaceRowRule r = shown_rule(&job, row);
  const int code = job.surface_code;
  switch (r.kind) {
    case K::LOCKED: show_field_value("", NUMBER_WIDTH); break;
    case K::POST_PROCESSOR: show_field_text(post_processor_name().c_str(), POST_WIDTH); break;
    case K::SURFACE_MENU: show_field_text(surface_name(code), SURFACE_WIDTH); break;
    case K::YES_NO: show_choice_value(NO_YES, *r.byte != 0 ? 1 : 0, YES_NO_WIDTH); break;
    case K::DEGREES:
    case K::TILT: show_float_value(degrees_of(*r.length), NUMBER_WIDTH, 0); break;
    case K::SIDE:
      show_text_value(axis_surface(code) ? listed(AXES, 2, job.surface_side & 1)
                                         : listed(SIDES, 2, job.surface_side & 1),
                      SIDE_WIDTH);
      break;
    case K::AXIS_CHOICE: show_text_value(listed(AXES, 2, job.surface_choice & 1), YES_NO_WIDTH); break;
    case K::TOP_BOTTOM:
      show_text_value(listed(code == 9 ? TORUS_TUBE : TORUS_TOP, 2, job.surface_choice & 1),
                      CHOICE_WIDTH);
      break;
    case K::AXIS_CONTROLLER:
      show_field_text(listed(AXIS_CONTROLLERS, 4, job.controller), CONTROLLER_WIDTH);
      break;
    case K::LATHE_CONTROLLER:
      show_field_text(listed(LATHE_CONTROLLERS, 4, job.controller), CONTROLLER_WIDTH);
      break;
    case K::AXIS_LETTER: {
      const char letter[2] = {AXIS_LETTERS[std::min<int>(job.rotary_axis_letter, 25)], 0};
      show_text_value(letter, YES_NO_WIDTH);
      break;
    }
    case K::LENGTH: show_float_value(*r.length, NUMBER_WIDTH, FLOAT_UNITS); break;
    // The value the NC run works with, never one below the least it takes; 0 is the field Del
    // emptied for the value typed next.
    case K::TOLERANCE:
      show_float_value(job.tolerance == 0.0f ? 0.0f : tolerance_in_use(job), NUMBER_WIDTH,
                       FLOAT_UNITS);
      break;
    case K::DIAMETER: show_float_value(2.0 * *r.length, NUMBER_WIDTH, FLOAT_UNITS); break;
    case K::WHOLE_NUMBER: show_int_value(*r.number, NUMBER_WIDTH); break;
    case K::TEMPLATE_FILE: show_field_value(job.template_path, TEMPLATE_WIDTH); break;
    case K::SHORT_MOVE_FEED:
      show_int_value(job.short_move_feed, NUMBER_WIDTH);
      show_units_behind(NUMBER_WIDTH, FLOAT_FEED_UNITS);
      break;
    case K::COMMENT_MODE: show_field_text(listed(COMMENT_MODES, 4, job.comment_mode), COMMENT_WIDTH); break;
  }
}

// A row the surface uses otherwise keeps no unit of the length it held before.
void show_row(int row) {
  show_row_value(row);
  if (short_row_without_unit(shown_rule(&g_job_settings, row).kind))
    show_units_behind(NUMBER_WIDTH, FLOAT_UNITS, false);
}

// ---- Editing a row -----------------------------------------------------------------------------

// A float typed in degrees, kept in radians through `rule` (-30 -> 330, a tilt beyond +-80 -> 0).
EventCode edit_degrees(float* radians, bool tilt) {
  const float before = degrees_of(*radians);
  float degrees = before;
  const EventCode result =
      edit_value_field({&degrees, 0}, FIELD_FLOAT | FIELD_MINUS, FIELD_OPTIONS_USUAL, NUMBER_WIDTH);
  // A tilt the surface cannot have is refused with a word, not made 0 unseen.
  if (tilt && result < 0 && result != -KEY_DEL && normalise_tilt(degrees) != degrees) {
    tell_value_outside_range(degrees, -TILT_LIMIT, TILT_LIMIT, before);
    return refused_entry_result(result);
  }
  if (result < 0) {
    const double kept = tilt ? normalise_tilt(degrees) : normalise_degrees(degrees);
    *radians = static_cast<float>(kept / DEGREES_PER_RADIAN);
  }
  return result;
}

EventCode edit_float(float* value) {
  return edit_value_field({value, 0}, FIELD_FLOAT | FIELD_MINUS, FIELD_OPTIONS_USUAL, NUMBER_WIDTH);
}

bool opens_choice(EventCode code) { return code == KEY_ENTER || code == FIELD_CLICK || code == ' '; }

// The surface picture menu: a choice of a surface that is offered changes the job's.
EventCode edit_surface_menu() {
  const EventCode code = read_field_event(SURFACE_WIDTH);
  if (!opens_choice(code)) return code;
  const int cell = picture_grid_menu(PICTURE_SURFACE_MENU, 4, 4, 0, 0, 0, 0, 0);
  int note = 0;
  if (cell < 0 || !choose_surface(&g_job_settings, cell & 0xFF, &note)) return 0;
  if (note != 0) show_catalogue_box(note, "");
  set_surface_row_labels(FIRST_SURFACE_ROW);
  return FIELD_CHANGED;
}

EventCode edit_post_processor_row() {
  const EventCode code = read_field_event(POST_WIDTH);
  if (!opens_choice(code)) return code;
  with_help_at_foot([] { post_processor_page(); });
  g_form.redraw_level = 1;
  return 0;
}

EventCode edit_template_row() {
  JobSettings& job = g_job_settings;
  std::string path = job.template_path;
  const EventCode result = file_name_field(TEMPLATE_WIDTH, JOB_SETUP_TEMPLATE_FILTER, &path);
  if (result >= 0 || path == job.template_path) return result;
  // A path the job's field cannot hold whole is refused, not cut.
  if (path.size() >= sizeof job.template_path) {
    show_text_box(JOB_SETUP_TEMPLATE_TOO_LONG, TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  std::memset(job.template_path, 0, sizeof job.template_path);
  std::memcpy(job.template_path, path.data(), path.size());
  free_template_items();
  return result;
}

}  // namespace

void show_job_setting_rows() {
  for (int row = 0; row < JOB_SETUP_ROWS; ++row) show_row(row);
}

// The surface picture of the current row in the dialog's bottom right corner.
void show_surface_picture(int picture) {
  if (g_display.band == 0) return;
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  const CellMetrics& cells = g_display.current;
  const int right = (w->left_column + w->columns) * cells.cell_width;
  const int bottom = (w->top_row + w->line_count) * cells.cell_height;
  const int left = right - PICTURE_WIDTH;
  const int top = bottom - PICTURE_HEIGHT;
  // The row before's picture goes with its frame, which stands two pixels outside the area; a
  // row without a picture leaves the form's own background there, not a blank box.
  fill_rect(left - 2, top - 2, right + 2, bottom + 2,
            palette_pixel(g_attributes.scheme[COLOUR_SLOT_BACKGROUND]));
  if (picture <= LOWEST_PICTURE) return;
  // A positive number draws the picture with its frame.
  draw_picture(picture, left, top);
}

EventCode edit_job_setting_row(int row) {
  JobSettings& job = g_job_settings;
  const SurfaceRowRule r = surface_row_rule(&job, row);
  const int code = job.surface_code;
  switch (r.kind) {
    case K::LOCKED: {
      // Passed over in the direction the cursor came; the last rows send it back up.
      const EventCode step = pass_over_field();
      return row == JOB_SETUP_ROWS - 1 ? KEY_UP : step;
    }
    case K::POST_PROCESSOR: return edit_post_processor_row();
    case K::SURFACE_MENU: return edit_surface_menu();
    case K::YES_NO: return cycle_list_field("NY", r.byte, 0, YES_NO_WIDTH);
    case K::DEGREES: return edit_degrees(r.length, false);
    case K::TILT: {
      const EventCode result = edit_degrees(r.length, true);
      if (code == 4 && job.surface_angle != 0.0f) job.surface_yes_no = 1;
      return result;
    }
    case K::SIDE:
      return cycle_list_field(axis_surface(code) ? "XY" : "IO", &job.surface_side, 0,
                              axis_surface(code) ? AXIS_SIDE_WIDTH : SIDE_WIDTH);
    case K::AXIS_CHOICE: return cycle_list_field("XY", &job.surface_choice, 0, YES_NO_WIDTH);
    case K::TOP_BOTTOM: return cycle_list_field("TB", &job.surface_choice, 0, CHOICE_WIDTH);
    case K::AXIS_CONTROLLER:
    case K::LATHE_CONTROLLER: {
      uint8_t index = job.controller;
      const EventCode result = pick_string_field(
          r.kind == K::AXIS_CONTROLLER ? AXIS_CONTROLLERS : LATHE_CONTROLLERS, "Controller",
          g_field.display_row, g_field.value_column, &index, CONTROLLER_WIDTH, nullptr);
      if (result < 0 && index < 4) job.controller = index;
      return result;
    }
    case K::AXIS_LETTER: return cycle_list_field(AXIS_LETTERS, &job.rotary_axis_letter, 0, YES_NO_WIDTH);
    case K::LENGTH: {
      const float before = *r.length;
      const EventCode result = edit_float(r.length);
      // A hop distance below 0 would hop nowhere: refused with a word, the row keeping its
      // distance. Del only empties the field for the number typed next.
      if (r.length == &job.short_move_limit && result != -KEY_DEL &&
          refuse_value_outside_range(r.length, before, 0.0f, FLT_MAX, result))
        return refused_entry_result(result);
      return result;
    }
    case K::DIAMETER: {
      float diameter = 2.0f * *r.length;
      const EventCode result = edit_float(&diameter);
      if (result < 0) *r.length = diameter / 2.0f;
      return result;
    }
    case K::WHOLE_NUMBER:
      return edit_value_field({r.number, 0}, FIELD_LONG | FIELD_MINUS, FIELD_OPTIONS_USUAL, NUMBER_WIDTH);
    case K::TEMPLATE_FILE: return edit_template_row();
    case K::TOLERANCE: {
      const float before = *r.length;
      const EventCode result = edit_float(r.length);
      // Del empties the field for the value typed next, which would otherwise be appended to
      // the least value: the least holds once the field ends any other way.
      if (result == -KEY_DEL) return result;
      if (refuse_value_outside_range(r.length, before, least_tolerance(job.units), FLT_MAX, result))
        return refused_entry_result(result);
      *r.length = std::max(*r.length, least_tolerance(job.units));
      return result;
    }
    case K::SHORT_MOVE_FEED: {
      const int16_t before = job.short_move_feed;
      const EventCode result =
          edit_value_field({&job.short_move_feed, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, NUMBER_WIDTH);
      // A feed of 0 typed is refused with a word, and the row keeps its feed (one that had none,
      // as Del leaves it, takes the feed a short move can have).
      if (result < 0 && job.short_move_feed == 0) {
        show_catalogue_box(MSG_SHORT_FEED_ZERO, "");
        job.short_move_feed = before != 0 ? before : SHORT_FEED_INSTEAD_OF_ZERO;
        return result == -KEY_DEL ? result : refused_entry_result(result);
      }
      return result;
    }
    case K::COMMENT_MODE: {
      uint8_t index = job.comment_mode;
      const EventCode result = pick_string_field(COMMENT_MODES, "NC comments", g_field.display_row,
                                                 g_field.value_column, &index, COMMENT_WIDTH, nullptr);
      if (result < 0 && index < 4) job.comment_mode = index;
      return result;
    }
  }
  return 0;
}

// A choice row: a click on its value opens the choice at once.
bool click_opens_job_setting_row(int row) {
  const int code = g_job_settings.surface_code;
  switch (row) {
    case 0: case 1: case 8: case 9: case 17: case 19: return true;
    case 2: return code != 1 && code != 2 && code != 15 && code != 16 && code != 17;
    case 4: return code == 4 || code == 5 || (code >= 11 && code <= 14) || code == 16 || code == 17;
    case 5: return (code >= 11 && code <= 14) || code == 16 || code == 17;
    case 6: return code >= 11 && code <= 14;
    default: return false;
  }
}

void set_surface_row_labels(int first_row) {
  const TextWindow* w = window_of(g_field.running_form);
  if (w == nullptr) return;
  TextLine* line = w->first_line;
  for (int row = 0; line != nullptr && row < first_row; ++row) line = line->next;
  const int message = surface_label_message(g_job_settings.surface_code);
  std::vector<std::string> labels, help;
  if (message != 0 && find_message(message) != 0) {
    for (int row = FIRST_SURFACE_ROW; row <= LAST_SURFACE_ROW; ++row) {
      clear_message_text();
      if (read_message_line(1) == 0) break;
      labels.push_back(message_text());
    }
  }
  if (message != 0 && find_message(message + 1) != 0) {
    for (int row = FIRST_SURFACE_ROW; row <= LAST_SURFACE_ROW; ++row) {
      clear_message_text();
      if (read_message_line(1) == 0) break;
      read_message_line(1);
      std::string text = message_text();
      if (!text.empty() && text.back() == '\n') text.pop_back();
      help.push_back(text);
    }
  }
  for (size_t k = 0; line != nullptr && k <= LAST_SURFACE_ROW - FIRST_SURFACE_ROW;
       line = line->next, ++k) {
    line->text = k < labels.size() ? labels[k] : "\n";
    line->extra.clear();
    if (k < help.size()) {
      line->extra.assign(help[k].begin(), help[k].end());
      line->extra.push_back(0);
    }
  }
  if (g_windows.active != w) return;
  // The form's rows are drawn once when it opens: the new labels are drawn in place, over the
  // whole row, so that nothing of the old surface's values (a length's unit behind it) stays.
  const int width = std::max<int>(w->columns, 0);
  for (int row = FIRST_SURFACE_ROW; row <= LAST_SURFACE_ROW; ++row) {
    const size_t k = static_cast<size_t>(row - FIRST_SURFACE_ROW);
    std::string text = k < labels.size() ? labels[k] : "";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    text.resize(static_cast<size_t>(width), ' ');
    draw_text(w->top_row + row, w->left_column, text.c_str());
  }
}
