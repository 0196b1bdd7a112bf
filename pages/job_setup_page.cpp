#include "pages/job_setup_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "editor/job_file_keys.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "job/job_surfaces.h"
#include "pages/job_commands.h"
#include "pages/job_settings_rows.h"
#include "pages/settings_dialogs.h"
#include "platform/cp1252.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "store/text_helpers.h"
#include "ui/catalogue_menu.h"
#include "ui/dialog_form.h"
#include "ui/drawing_list.h"
#include "ui/entry_line.h"
#include "ui/message_box.h"
#include "ui/page_entries.h"
#include "ui/placeholder_page.h"
#include "ui/run_window.h"
#include "ui/standard_dialogs.h"
#include "ui/window_frames.h"

using std::numbers::pi;

JobSetupState g_job_setup;

void reset_job_setup_page() { g_job_setup = JobSetupState{}; }

namespace {

constexpr EventCode PAGE_TAB_EVENT = 699;
constexpr EventCode KEY_SHIFT_TAB = 271;

constexpr int FORM_WIDTH = 80;
constexpr int SHOWN_PATH = 76;
constexpr int ENTRY_LEAST_SPARE = 14;
constexpr int ENTRY_MOST = 127;
// The page's own rows (in the cells of its controls) end with the folder row.
constexpr int LAST_PAGE_ROW = 6;
// The page's empty row between its buttons and the job's name: where the form's help goes when
// the form needs the screen's foot to leave the name and folder rows free.
constexpr int HELP_ABOVE_FORM_ROW = 4;

// ---- The page's controls ---------------------------------------------------------------------

std::vector<ScreenControl> make_controls() {
  std::vector<ScreenControl> t = {
      make_control("File \f\bA", JOB_SETUP_FILE, 3, 2, 1, 6, 0, 0),
      // The two groups end where the screen of the smallest display mode does, so that no
      // caption is cut at its edge; each label is as wide as its caption.
      make_control("\vJob settings:", 0, 3, 46, 1, 13, 0, CF_NO_BOX),
      make_control("Import", JOB_SETUP_IMPORT_SETTINGS, 3, 60, 1, 6, 33, 0),
      make_control("Reset", JOB_SETUP_RESET_SETTINGS, 3, 68, 1, 5, 34, 0),
      make_control("\vLayers:", 0, 3, 75, 1, 7, 0, CF_NO_BOX),
      make_control("Import", JOB_SETUP_IMPORT_LAYERS, 3, 83, 1, 6, 35, 0),
      make_control("Reset", JOB_SETUP_RESET_LAYERS, 3, 91, 1, 5, 36, 0),
      make_control("\vJob name:", 0, 5, 1, 1, 9, 0, CF_NO_BOX),
      make_control("", JOB_SETUP_NAME, 5, 11, 1, 78, 99, CF_ENTRY),
      make_control("\vFolder:", 0, 6, 1, 1, 7, 0, CF_NO_BOX),
      make_control("", JOB_SETUP_FOLDER, 6, 11, 1, 78, 100, CF_ENTRY),
      // A button: a control without a box is passed over by the pointer, so the folder browser
      // could never be reached.
      make_control("\b:", JOB_SETUP_BROWSE, 6, 9, 1, 1, 101, 0),
      make_control("More job settings", JOB_SETUP_MORE_SETTINGS, 3, 26, 1, 17, 37, 0),
      make_control("Menu", JOB_SETUP_MENU, 1, 4, 1, 4, 38, 0),
  };
  append_title_buttons(&t);
  return t;
}

std::vector<ScreenControl> g_controls_table;

ScreenControl* control(int id) {
  return g_controls_table.empty() ? nullptr : find_control_in(g_controls_table.data(), id);
}

// The File button's glyph: 'A' for a saved job, '&' for a changed one.
void show_saved_state() {
  ScreenControl* file = control(JOB_SETUP_FILE);
  if (file == nullptr) return;
  const char* caption = (g_job_settings.job_changed & JOB_CHANGED) != 0 ? "File \f\b&" : "File \f\bA";
  std::snprintf(file->caption, sizeof file->caption, "%s", caption);
}

// The page's controls, and so the name and folder entries, stand in the cells of the menu face.
int entry_width() {
  const int columns = g_display.presets[FACE_ROLE_MENU].last_column;
  return std::clamp(columns - ENTRY_LEAST_SPARE, 1, ENTRY_MOST);
}

// A path shown at a page control's value position, cut to the entry's width.
void show_job_file_field(const std::string& text, int id) {
  ScreenControl* c = control(id);
  if (c == nullptr) return;
  const int width = std::min(entry_width(), SHOWN_PATH);
  std::string shown = abbreviate_path(cp1252_from_utf8(text, '?').c_str(), SHOWN_PATH);
  if (static_cast<int>(shown.size()) > width) shown.resize(static_cast<size_t>(width));
  shown.resize(static_cast<size_t>(width), ' ');
  push_text_metrics();
  g_display.current = g_display.presets[FACE_ROLE_MENU];
  draw_text(c->row, c->column, shown.c_str());
  pop_text_metrics();
}

// The drawing window's file record holds the job's folder and name.
FileRecord* record() { return job_file_record(); }

bool folder_exists(const std::string& folder) {
  std::vector<FolderEntry> entries;
  return list_folder(folder, "*", &entries);
}

// ---- Where the form's help line stands ------------------------------------------------------

// The help line in the page's empty row above the job's name instead of at the screen's foot.
void route_help_above_form() {
  WindowLayer& l = g_windows;
  // The page's controls stand in the cells of the menu face.
  const int ch = g_display.presets[FACE_ROLE_MENU].cell_height;
  l.help_box_row = -1;
  l.help_box_left = 0;
  // One pixel down: the buttons' frames reach the row's first line.
  l.help_box_top = static_cast<int16_t>(HELP_ABOVE_FORM_ROW * ch + 1);
  l.help_box_right = g_display.screen_width;
  l.help_box_bottom = static_cast<int16_t>((HELP_ABOVE_FORM_ROW + 1) * ch - 1);
}

}  // namespace

void route_job_setup_help() {
  if (g_job_setup.help_above_form) route_help_above_form();
  else g_windows.help_box_row = g_job_setup.help_routing;
}

namespace {

// ---- The page's commands -----------------------------------------------------------------------

// After settings came from elsewhere: the labels again, the items converted when the units
// changed (the settings came in their own unit), and the job changed.
void settings_taken(uint8_t units_before) {
  set_surface_row_labels(FIRST_SURFACE_ROW);
  follow_settings_units_in_drawing_window(units_before);
  mark_job_changed();
  g_form.redraw_level = 1;
}

void import_settings(int flags) {
  std::string path;
  if (g_page_entries.job_file_dialog == nullptr || g_page_entries.job_file_dialog(&path) != 0) return;
  const uint8_t units = g_job_settings.units;
  read_job_settings(path.c_str(), flags);
  settings_taken(units);
}

void make_settings_the_defaults() {
  JobSettings& d = g_preferences.default_job;
  d = g_job_settings;
  d.post_processor = nullptr;
  d.item_id_counter = 0;
  d.item_flag_union = 0;
  d.view_fitted = 0;
  if (g_page_entries.write_preferences == nullptr || g_page_entries.write_preferences() == 0)
    show_text_box(JOB_SETUP_SAVED_IT, TEXTBOX_PRESS_A_KEY);
}

// Runs an option of the File menu with the drawing window made current.
void run_file_option(int option) {
  TextLine* drawing = g_shared_windows.drawing;
  if (window_of(drawing) == nullptr) {
    file_menu_command(option);
  } else {
    push_active_window();
    activate_window(drawing);
    file_menu_command(option);
    store_window_state();
    pop_active_window();
  }
  // Die-cut blades live only until a job is opened or started from here.
  if (option == FILE_OPTION_OPEN_JOB || option == FILE_OPTION_RECENT_JOBS ||
      option == FILE_OPTION_NEW_JOB) {
    if (g_job_settings.surface_code == SURFACE_DIE_CUT_BLADES) set_surface_code(&g_job_settings, 1);
    set_surface_row_labels(FIRST_SURFACE_ROW);
  }
  g_form.redraw_level = 1;
}

// The job name and folder fields, edited in place at their controls.
int16_t edit_entry(int id, std::string* text) {
  const ScreenControl* c = control(id);
  if (c == nullptr) return 0;
  char buffer[ENTRY_MOST_CHARS + 1] = {};
  const std::string shown = cp1252_from_utf8(*text, '?');
  std::strncpy(buffer, shown.c_str(), ENTRY_MOST_CHARS);
  const int16_t result = edit_text_line(buffer, c->row, c->column, nullptr,
                                        FIELD_PATH | FIELD_MEDIUM_FONT, entry_width(),
                                        EXIT_PAGE_KEYS | EXIT_UP | EXIT_DOWN);
  if (result < 0) *text = cp1252_to_utf8(buffer);
  return result;
}

void edit_folder_entry();

void edit_name_entry() {
  for (;;) {
    FileRecord* r = record();
    std::string typed = r != nullptr ? r->name : "";
    const int16_t result = edit_entry(JOB_SETUP_NAME, &typed);
    if (result < 0 && !typed.empty()) {
      if (!take_typed_job_name(typed)) continue;  // said so: the field opens again
    }
    if (std::abs(result) == KEY_DOWN) edit_folder_entry();
    return;
  }
}

void edit_folder_entry() {
  FileRecord* r = record();
  if (r == nullptr) return;
  std::string typed = r->folder;
  const int16_t result = edit_entry(JOB_SETUP_FOLDER, &typed);
  if (result < 0 && typed != r->folder) {
    r->folder = typed;
    apply_job_folder();
  }
  const int key = std::abs(result);
  if (key == KEY_UP || key == KEY_PGUP) edit_name_entry();
  else if (key == KEY_DOWN) g_job_setup.row = 0;
}

void end_dialog(EventCode exit_event) { g_job_setup.exit_event = exit_event; }

void run_page_control(int id);

// A click on a page control, a tab or the dialog. -1 when the event was no click. The form hands
// a click outside its window back as a cancel of the window: the tabs and the page's controls
// lie there.
EventCode page_click(EventCode event) {
  if (event != EVENT_LEFT_DOWN && event != WINDOW_CANCEL) return -1;
  const int hit = hit_test_pointer(true);
  if (hit < 0) return click_on_form_row(click_opens_job_setting_row);
  if ((hit & HIT_PAGE_TAB) != 0) {
    const int tab = hit & 0xFF;
    g_preferences.current_page = static_cast<uint8_t>(tab);
    g_tab_strip.active = tab;
    end_dialog(0);
    return KEY_ESC;
  }
  const int id = hit & 0xFF;
  // The name and folder are edited in place, their notes in the form's help line.
  if (id == JOB_SETUP_NAME) edit_name_entry();
  else if (id == JOB_SETUP_FOLDER) edit_folder_entry();
  else with_help_at_foot([id] { run_page_control(id); });
  return 0;
}

// A page control other than the name and folder entries.
void run_page_control(int id) {
  const uint8_t units = g_job_settings.units;
  switch (id) {
    case JOB_SETUP_IMPORT_SETTINGS: import_settings(JOB_SETTINGS_TAKE_FILE); break;
    case JOB_SETUP_RESET_SETTINGS:
      read_job_settings(nullptr, 0);
      settings_taken(units);
      show_text_box(JOB_SETUP_DID_IT, TEXTBOX_PRESS_A_KEY);
      break;
    case JOB_SETUP_IMPORT_LAYERS: import_settings(JOB_SETTINGS_TAKE_LAYERS); break;
    case JOB_SETUP_RESET_LAYERS:
      reset_layers();
      mark_job_changed();
      show_text_box(JOB_SETUP_DID_IT, TEXTBOX_PRESS_A_KEY);
      break;
    case JOB_SETUP_MORE_SETTINGS:
      shade_screen();
      edit_job_options();
      g_form.redraw_level = 1;
      break;
    case JOB_SETUP_BROWSE: {
      FileRecord* r = record();
      std::string folder;
      if (r != nullptr && browse_folder(&folder) == FOLDER_CHOSEN) {
        r->folder = folder;
        apply_job_folder();
      }
      g_form.redraw_level = 1;
      break;
    }
    case JOB_SETUP_FILE: {
      TextLine* menu = g_placeholder_page.file_menus[PAGE_JOB_SETUP];
      const int entry = menu != nullptr ? run_catalogue_menu(menu, -4, 2) : 0;
      if (entry > 0) job_setup_file_entry(entry);
      g_form.redraw_level = 1;
      break;
    }
    case JOB_SETUP_MENU: {
      TextLine* menu = g_placeholder_page.main_menus[PAGE_JOB_SETUP];
      const int option = menu != nullptr ? run_catalogue_menu(menu, 0, 0) : 0;
      if (option > 0) run_file_option(option);
      g_form.redraw_level = 1;
      break;
    }
    default: break;
  }
}

// The keys of the page that end a field's edit.
EventCode page_key(EventCode code) {
  if (const int option = job_file_option_of_key(code); option != 0) {
    run_file_option(option);
    return 0;
  }
  switch (code) {
    case KEY_TAB: return KEY_DOWN;
    case KEY_SHIFT_TAB: return KEY_UP;
    case PAGE_TAB_EVENT: end_dialog(0); return KEY_ESC;
    case KEY_ALT_F: {
      TextLine* menu = g_placeholder_page.file_menus[PAGE_JOB_SETUP];
      const int entry = menu != nullptr ? run_catalogue_menu(menu, -6, 2) : 0;
      if (entry > 0) job_setup_file_entry(entry);
      g_form.redraw_level = 1;
      return 0;
    }
    case KEY_F1:
      show_help_topic(help_topic_of_page(PAGE_JOB_SETUP));
      g_form.redraw_level = 1;
      return 0;
    case KEY_ESC: {
      TextLine* menu = g_placeholder_page.main_menus[PAGE_JOB_SETUP];
      const int option = menu != nullptr ? run_catalogue_menu(menu, 0, 0) : 0;
      if (option > 0) run_file_option(option);
      g_form.redraw_level = 1;
      return 0;
    }
    default: return code;
  }
}

}  // namespace

// The page's screen under its form: tabs, buttons, the job's name and folder.
void draw_job_setup_page() {
  clear_hover();
  use_normal_font();
  clear_screen();
  g_tab_strip.active = PAGE_JOB_SETUP;
  draw_page_tabs(1);
  g_form.redraw_level = 0;
  show_saved_state();
  draw_controls(g_controls_table.data(), 0);
  FileRecord* r = record();
  show_job_file_field(r != nullptr ? r->name : "", JOB_SETUP_NAME);
  show_job_file_field(r != nullptr ? r->folder : "", JOB_SETUP_FOLDER);
}

namespace {

// What the form shows: every row's value and the surface picture of its cursor row. A redraw of
// the form where it stands (a resize under a window over it) shows the picture too.
void show_job_setup_form() {
  show_job_setting_rows();
  const TextWindow* w = g_windows.active;
  show_surface_picture(job_setup_row_picture(g_job_settings, w != nullptr ? w->cursor_row : 0));
  if (g_job_setup.windows_over_form && g_job_setup.help_above_form) {
    // Drawn again under the windows over it (a resize): its help line stands in the page's row
    // above it, where the form's place now puts it, while theirs stay at the foot.
    const int16_t foot = g_windows.help_box_row;
    route_job_setup_help();
    show_cursor_help();
    g_windows.help_box_row = foot;
    g_windows.form_showed_help = true;
  }
}

EventCode edit_row_under_its_picture(int row) {
  show_surface_picture(job_setup_row_picture(g_job_settings, row));
  return edit_job_setting_row(row);
}

// The page under the form, drawn again with it where it stands.
void draw_job_setup_under_form() {
  on_drawing_list([] { draw_job_setup_page(); });
}

}  // namespace

EventCode job_setup_field() {
  g_job_settings.surface_flag &= ~0x40000;
  const JobSettings before = g_job_settings;
  EventCode result = edit_current_field(edit_row_under_its_picture);
  if (result == FORM_FIRST_PASS) {
    // The form is built anew from the catalogue on each pass of the page: its surface rows
    // take the job's surface.
    g_job_setup.laid_out = g_job_setup.entries;
    set_surface_row_labels(FIRST_SURFACE_ROW);
    show_every_field(show_job_setup_form);
    return end_field_handler(result);
  }
  if (result < 0 || std::memcmp(&before, &g_job_settings, sizeof before) != 0) {
    mark_job_changed();
    show_saved_state();
  }
  if (result > 0) {
    if (g_events.quit_requested) {
      g_events.quit_requested = false;
      if (g_page_entries.request_quit != nullptr && g_page_entries.request_quit() != 0) {
        end_dialog(0);
        return end_field_handler(KEY_ESC);
      }
      g_form.redraw_level = 1;
      result = 0;
    } else {
      with_help_at_foot([&result] { result = page_key(result); });
      if (result == KEY_ESC) return end_field_handler(KEY_ESC);
      const EventCode click = page_click(result);
      if (click == KEY_ESC) return end_field_handler(KEY_ESC);
      if (click != -1) result = click;
    }
  }
  // A repaint pending as the field read its event drew the form again before the event was
  // acted on. What is still pending was asked by the page's own command (settings taken, a
  // window of its own closed) or is a new display mode: the page is laid out again, the
  // command having taken its event.
  if (g_form.redraw_level != 0 || g_field.display_mode_changed) {
    end_dialog(EVENT_REDRAW);
    return end_field_handler(KEY_ESC);
  }
  show_every_field(show_job_setup_form);
  return end_field_handler(result);
}

void apply_job_folder() {
  FileRecord* r = record();
  if (r == nullptr) return;
  if (r->folder.empty()) r->folder = program_folder();
  if (r->folder.back() != '/') r->folder += '/';
  show_job_file_field(r->folder, JOB_SETUP_FOLDER);
  if (r->name.empty()) return;
  r->full_path = r->folder + r->name;
  g_job_file.full_path = r->full_path;
  set_window_title();
  if (file_exists(r->full_path)) show_help_text_line(JOB_SETUP_NAME_EXISTS);
}

bool take_typed_job_name(const std::string& typed) {
  FileRecord* r = record();
  if (r == nullptr) return false;
  std::string folder, name;
  split_path(typed, &folder, &name);
  if (name.empty()) return true;
  if (!folder.empty()) {
    // A folder is kept with its '/' only as the root.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    if (!folder_exists(bare)) {
      show_text_box(JOB_SETUP_NO_SUCH_FOLDER, TEXTBOX_PRESS_A_KEY);
      return false;
    }
    r->folder = folder;
  }
  r->name = name;
  mark_job_changed();
  show_saved_state();
  draw_controls(g_controls_table.data(), 0);
  show_job_file_field(r->name, JOB_SETUP_NAME);
  apply_job_folder();
  return true;
}

void job_setup_file_entry(int entry) {
  const uint8_t units = g_job_settings.units;
  switch (entry) {
    case JOB_SETUP_FILE_IMPORT: import_settings(JOB_SETTINGS_TAKE_FILE); break;
    case JOB_SETUP_FILE_DEFAULTS:
      read_job_settings(nullptr, 0);
      settings_taken(units);
      break;
    case JOB_SETUP_FILE_MAKE_DEFAULTS: make_settings_the_defaults(); break;
    default: run_file_option(entry); break;
  }
}

// The form's place by the screen's height: the rule it opens by and is placed by again at each
// resize, its help line going with it.
static void place_job_setup_form() {
  JobSetupState& s = g_job_setup;
  const int last_row = g_display.current.last_row;
  const int screen_height = g_display.current.cell_height * (last_row + 1);
  int top = 9;
  if (screen_height > 1000) ++top;
  if (screen_height > 1100) top += 2;
  if (screen_height > 1300) top += 2;
  // Where the form and the help line below it do not fit under the page's rows (a 768-pixel
  // screen has 32 rows: the page takes the height of 6, the form 24, its title and frame one
  // each), the help line moves to the page's empty row and the form comes down to the foot of
  // the screen, keeping the job's name and folder in sight. A screen too low even for that has
  // the form lifted over them.
  const int page_bottom = (LAST_PAGE_ROW + 1) * g_display.presets[FACE_ROLE_MENU].cell_height;
  const int ch = std::max<int>(g_display.current.cell_height, 1);
  const int lowest_top = (page_bottom + ch - 1) / ch + 1;
  const int lifted_top = std::min(top, last_row - FORM_ROWS_BELOW - JOB_SETUP_ROWS + 1);
  const int framed_top = last_row - JOB_SETUP_ROWS;
  const int foot_top = framed_top + 1;
  s.help_above_form = lifted_top < lowest_top && foot_top >= lowest_top;
  if (s.help_above_form) {
    const bool framed = framed_top >= lowest_top;
    top = std::min(top, framed ? framed_top : foot_top);
    g_field.next_form_place.rows_below = framed ? 1 : 0;
  }
  const int columns = g_display.presets[FACE_ROLE_NORMAL].last_column;
  g_field.next_form_place.top_row = top;
  g_field.next_form_place.left_column = std::max((columns - FORM_WIDTH) / 2, 1);
  if (!s.windows_over_form) route_job_setup_help();
}

void job_setup_page() {
  JobSetupState& s = g_job_setup;
  if (g_controls_table.empty()) g_controls_table = make_controls();
  ++s.entries;
  JobSettings& job = g_job_settings;
  if (job.surface_code == SURFACE_DIE_CUT_BLADES) {
    set_surface_code(&job, 1);
    job.surface_flag &= ~0x20000;
  }
  if (job.surface_flag == 0 || job.surface_code == 0) set_surface_code(&job, 1);
  s.row = 0;
  if (find_message(MSG_FORM_JOB_SETUP) == 0) {
    // Without its form the page still offers its tabs and menus.
    while ((g_preferences.current_page & ~PAGE_QUIT) == PAGE_JOB_SETUP &&
           (g_preferences.current_page & PAGE_QUIT) == 0)
      run_placeholder_page(PAGE_JOB_SETUP);
    return;
  }
  while ((g_preferences.current_page & ~PAGE_QUIT) == PAGE_JOB_SETUP &&
         (g_preferences.current_page & PAGE_QUIT) == 0) {
    if (g_form.resize_pending != RESIZE_NONE) {
      set_display_mode(g_interface.display_choice);
      g_form.resize_pending = RESIZE_NONE;
    }
    draw_job_setup_page();
    g_field.initial_field = s.row;
    s.exit_event = 0;
    s.help_routing = g_windows.help_box_row;
    g_field.next_place = place_job_setup_form;
    // The page is a form that saves the job on its own key.
    g_field.next_reads_save_key = true;
    g_field.next_page_painter = draw_job_setup_under_form;
    run_dialog(MSG_FORM_JOB_SETUP, job_setup_field);
    g_windows.help_box_row = s.help_routing;
    s.help_above_form = false;
    s.row = g_field.last_field_row;
    if (job.surface_code == SURFACE_DIE_CUT_BLADES)
      job.material_box[3] = static_cast<float>(2.0 * pi * job.surface_radius);
    if (g_events.quit_requested) {
      g_events.quit_requested = false;
      if (g_page_entries.request_quit != nullptr) g_page_entries.request_quit();
      else g_preferences.current_page |= PAGE_QUIT;
    }
  }
}
