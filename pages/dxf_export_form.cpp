/*
 * Runs the dialog that exports the job's drawing to a DXF file, and separately moves the items of
 * the job's template to a picked layer. The export fills the shared g_dxf_form from the job, and
 * the field handler edits that form row by row. Accepting builds the full path and puts the
 * options into the job settings, after which the export runs on that path. The tolerance is edited
 * directly in the job settings, so it is saved first and restored afterwards.
 */
#include "pages/dxf_export_form.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "cam/dxf_export.h"
#include "editor/template_items.h"
#include "geometry/drawing_item.h"
#include "import/import_drawing.h"
#include "job/job_file.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/message_ids.h"
#include "store/text_helpers.h"
#include "ui/dialog_form.h"
#include "ui/form_pass.h"
#include "ui/layer_list.h"
#include "ui/message_box.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"

namespace {

// Row 0 is OK and Cancel. The option rows 3 to 5 lie between folder and tolerance, and the
// assertions stop the build if the option table or the form's field count no longer fits.
constexpr int ROW_NAME = 1;
constexpr int ROW_FOLDER = 2;
constexpr int ROW_FIRST_OPTION = 3;
constexpr int ROW_TOLERANCE = 6;
static_assert(FORM_DXF_EXPORT_FIELDS == ROW_TOLERANCE + 1);
static_assert(std::size(DXF_OPTION_BITS) == ROW_TOLERANCE - ROW_FIRST_OPTION);

constexpr int NAME_WIDTH = 30;
constexpr int FOLDER_WIDTH = 30;
constexpr int OPTION_WIDTH = 3;
constexpr int TOLERANCE_WIDTH = 8;
constexpr char EXPORT_YES_NO_LETTERS[] = "NY";
const char* const EXPORT_NO_YES[] = {"No", "Yes"};

uint8_t option_mask() {
  uint8_t mask = 0;
  for (uint8_t bit : DXF_OPTION_BITS) mask |= bit;
  return mask;
}

// A chosen file names the folder too: the name keeps its last element only.
void take_chosen_file(const std::string& chosen) {
  std::string folder, name;
  split_path(chosen, &folder, &name);
  if (!folder.empty()) g_dxf_form.folder = folder;
  g_dxf_form.name = name;
}

// OK: the file is the folder and the name, with the extension "dxf"; the options chosen become
// the job's. False (and the user told) when no file is named.
bool accept_form() {
  DxfExportForm& f = g_dxf_form;
  // The folder needs its closing backslash before the name is joined on, or the two would run
  // together.
  add_trailing_backslash(&f.folder);
  const std::string path = f.folder + f.name;
  if (f.name.empty() || path.empty()) {
    show_text_box(DXF_NO_FILE_MESSAGE, TEXTBOX_PRESS_A_KEY);
    return false;
  }
  f.path = path;
  change_extension(&f.path, "dxf");
  // Only the form's own bits change: the others are kept as the job had them.
  uint8_t options = g_job_settings.output_options & static_cast<uint8_t>(~option_mask());
  for (size_t k = 0; k < std::size(DXF_OPTION_BITS); ++k)
    if (f.options[k] != 0) options |= DXF_OPTION_BITS[k];
  g_job_settings.output_options = options;
  return true;
}

EventCode edit_row(int row) {
  DxfExportForm& f = g_dxf_form;
  switch (row) {
    case 0: {
      const EventCode result = ok_cancel_field();
      // Returning 0 in place of WINDOW_ACCEPT keeps a refused OK from being passed on as an
      // acceptance.
      if (result == WINDOW_ACCEPT && !accept_form()) return 0;
      return result;
    }
    case ROW_NAME: {
      // The field edits a copy because a chosen file may come back with its folder, which has to
      // be split off before the form takes the name.
      std::string chosen = f.name;
      const bool allowed = g_file_dialogs.allow_new_names;
      g_file_dialogs.allow_new_names = true;  // the export makes the file
      const EventCode result = file_name_field(NAME_WIDTH, DXF_FILE_FILTER, &chosen);
      g_file_dialogs.allow_new_names = allowed;
      // Negative results report a change, but FIELD_CANCELLED is negative too and must leave the
      // form's name alone.
      if (result < 0 && result != FIELD_CANCELLED) {
        take_chosen_file(chosen);
        // The choice may have replaced the folder as well, so its row is marked for redrawing.
        if (ROW_FOLDER < static_cast<int>(g_field.redraw.size())) g_field.redraw[ROW_FOLDER] = 1;
      }
      return result;
    }
    case ROW_FOLDER: return directory_field(&f.folder, FOLDER_WIDTH);
    case ROW_TOLERANCE:
      return edit_value_field({&g_job_settings.tolerance, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL,
                              TOLERANCE_WIDTH);
    default: break;
  }
  // Row 3 edits options[0] and row 5 options[2].
  if (row >= ROW_FIRST_OPTION && row < ROW_TOLERANCE)
    return cycle_list_field(EXPORT_YES_NO_LETTERS, &f.options[row - ROW_FIRST_OPTION], 0,
                            OPTION_WIDTH);
  return 0;
}

}  // namespace

namespace {

// Values are shown in row order, name to tolerance, so a new row needs its value at the matching
// place here.
void show_dxf_export_values() {
  const DxfExportForm& f = g_dxf_form;
  skip_field_display();
  show_text_value(f.name.c_str(), NAME_WIDTH);
  show_text_value(f.folder.c_str(), FOLDER_WIDTH);
  for (uint8_t option : f.options)
    show_choice_value(EXPORT_NO_YES, option != 0 ? 1 : 0, OPTION_WIDTH);
  show_float_value(g_job_settings.tolerance, TOLERANCE_WIDTH, FLOAT_UNITS);
  draw_ok_cancel();
}

}  // namespace

EventCode dxf_export_field() { return field_pass_showing_values(edit_row, show_dxf_export_values); }

int dxf_export() {
  DxfExportForm& f = g_dxf_form;
  const float tolerance = g_job_settings.tolerance;
  // The file is named after the job, in the folder used last (the data folder at first).
  std::string folder, name;
  split_path(g_job_file.full_path, &folder, &name);
  if (!name.empty()) change_extension(&name, "dxf");
  f.name = name;
  if (f.folder.empty()) {
    f.folder = program_folder();
    add_trailing_backslash(&f.folder);
  }
  for (size_t k = 0; k < std::size(DXF_OPTION_BITS); ++k)
    f.options[k] = (g_job_settings.output_options & DXF_OPTION_BITS[k]) != 0 ? 1 : 0;
  // The form opens with at least the least tolerance, even if the job holds a smaller one.
  g_job_settings.tolerance = std::max(g_job_settings.tolerance, DXF_LEAST_TOLERANCE);
  int written = 0;
  if (run_dialog(MSG_FORM_DXF_EXPORT, dxf_export_field) == 1)
    written = run_dxf_export(f.path) ? 1 : 0;
  // Restored only after the export has run, and after a cancel too, so a typed tolerance lasts for
  // this one call.
  g_job_settings.tolerance = tolerance;
  g_job_settings.job_changed |= JOB_CHANGED;
  return written;
}

int template_set_layer() {
  // Without the unsigned cast, a path starting with a character above 127 could count as negative
  // and pass for blank.
  if (static_cast<unsigned char>(g_job_settings.template_path[0]) <= ' ') {
    show_text_box(NO_TEMPLATE_MESSAGE, TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  load_template_items();
  if (job_template_items() == nullptr) {
    show_text_box(TEMPLATE_UNREAD_MESSAGE, TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  const TextLine* layer = pick_layer(LAYER_LIST_WHERE_LEFT);
  // Leaving the list without a layer changes nothing but still returns 1; 0 means the template was
  // missing or unread.
  if (layer == nullptr) return 1;
  for (TextLine* item = job_template_items(); item != nullptr; item = item->next) {
    GeometryBlock* block = item_block(item);
    // Items without a geometry block have no layer to set and are passed over.
    if (block != nullptr) block->layer = static_cast<uint8_t>(layer->id);
  }
  return 1;
}
