#include "pages/tool_list_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/float2d.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "ui/dialog_form.h"
#include "ui/editor_cursor.h"
#include "ui/list_window.h"
#include "ui/message_box.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"
#include "ui/window_frames.h"

ToolListPage g_tool_list_page;

void reset_tool_list_page() { g_tool_list_page = ToolListPage{}; }

namespace {

constexpr int WIDTH_NAME = TOOL_NAME_MAX;
constexpr int WIDTH_CHOICE = 18;
constexpr int WIDTH_NUMBER = 10;
constexpr int DIALOG_PAST_LIST = 2;
constexpr uint8_t STEPOVER_MAX = 100;
constexpr uint8_t RAMP_MIN = 10;
constexpr uint8_t RAMP_MAX = 90;
constexpr uint16_t NUMBER_OPTIONS = FIELD_OPTIONS_USUAL | EXIT_LEFT;

const char* const SHAPE_NAMES[] = {"\vF\023lat end mill", "\vT\023apered tool", "\vB\023all end mill",
                                   nullptr};
const char* const UNIT_NAMES[] = {"\vM\023etric", "\vI\023nches", nullptr};
const char* const SIZE_LABELS[] = {"Diameter:", "Taper:", "Radius:"};
const char* const SIZE_PROMPTS[] = {
    "\vEnter the \023diameter\v of this end mill.",
    "\vEnter the \x13included angle\v of the tip.",
    "\vEnter the \x13radius\v of this ball end mill.",
};
constexpr char TIP_PROMPT[] =
    "\vIf this tool has a \023FLAT TIP\v, enter the \023DIAMETER\v at the tip.";

// The dialog edits a copy of the current line's tool and name; they go back to the line on
// every way out, so the list never holds half an edit.
struct Edited {
  TextLine* line = nullptr;
  ToolRecord tool;
  char name[TOOL_NAME_MAX + 1] = {};
  EventCode exit = 0;  // KEY_UP/KEY_DOWN after PgUp/PgDn, WINDOW_CANCEL to close the list,
                       // EVENT_LEFT_DOWN for a click on the list
  float feed_kept = 0;  // the last feed above 0: what a refused feed goes back to
  float size_kept = 0;  // the last size above 0 of this shape: what a refused size goes back to
  uint8_t stepover_kept = 0;  // the last stepover and ramp above 0: what a refused one goes
  uint8_t ramp_kept = 0;      // back to after Del emptied the field
};
Edited g_edited;

uint8_t shape_index() { return std::min<uint8_t>(g_edited.tool.shape, TOOL_SHAPE_BALL); }
bool tapered() { return g_edited.tool.shape == TOOL_SHAPE_TAPERED; }
bool name_blank() {
  for (const char* c = g_edited.name; *c != '\0'; ++c)
    if (*c != ' ') return false;
  return true;
}

// The stored limits: stepover at most 100 %, ramp 10..90 degrees.
void settle_limits() {
  g_edited.tool.stepover_percent = std::min(g_edited.tool.stepover_percent, STEPOVER_MAX);
  g_edited.tool.ramp_angle = std::clamp(g_edited.tool.ramp_angle, RAMP_MIN, RAMP_MAX);
}

void store_edited() {
  if (g_edited.line == nullptr) return;
  settle_limits();
  g_edited.line->extra = tool_record_extra(g_edited.tool);
  if (g_edited.line->text != g_edited.name) set_line_text(g_edited.name, g_edited.line);
}

EventCode edit_tool_float(float* value) {
  return edit_value_field({value, 0}, FIELD_FLOAT, NUMBER_OPTIONS, WIDTH_NUMBER);
}

// A feed of 0 would leave the tool standing at its first cut in every program that takes it:
// refused with a word why, and the tool keeps its feed. Del clears the field to 0 for the
// number typed next: a refusal after it goes back to the feed from before it.
EventCode edit_feed() {
  ToolRecord& tool = g_edited.tool;
  if (tool.feed > 0.0f) g_edited.feed_kept = tool.feed;
  const EventCode result = edit_tool_float(&tool.feed);
  if (result < 0 && result != -KEY_DEL && !(tool.feed > 0.0f)) {
    tool.feed = g_edited.feed_kept;
    show_text_box(TOOL_FEED_REFUSED_TEXT, TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  return result;
}

EventCode edit_size() {
  ToolRecord& tool = g_edited.tool;
  show_status_line(SIZE_PROMPTS[shape_index()]);
  if (tool.size > 0.0f) g_edited.size_kept = tool.size;
  EventCode result;
  if (!tapered()) {
    result = edit_tool_float(&tool.size);
  } else {
    // The included angle is typed in degrees and kept in radians.
    float degrees = static_cast<float>(tool.size * DEGREES_PER_RADIAN);
    result = edit_tool_float(&degrees);
    if (result < 0) tool.size = static_cast<float>(degrees * RADIANS_PER_DEGREE);
  }
  // A size of 0 or below is no tool: refused at once, with the shape's word, and the field shows
  // the size the tool keeps. Del only empties the field for the number typed next, so a refusal
  // after it goes back to the size from before it, not to the 0 Del left.
  if (result < 0 && result != -KEY_DEL && tool.size <= 0.0f) {
    tool.size = g_edited.size_kept;
    get_message(MSG_TOOL_WITHOUT_SIZE + shape_index());
    std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
    return 0;
  }
  return result;
}

// Stepover and ramp keep their stored limits once a value is entered (Del clears the number for
// typing). A typed value beyond them is refused with a word, and the tool keeps the value it
// had, so that the field never holds a number other than the one typed.
constexpr char STEPOVER_LIMIT_TEXT[] = "A stepover is at most 100 %%: the tool keeps %d %%.";
constexpr char RAMP_LIMIT_TEXT[] = "A ramp angle is 10 to 90 degrees: the tool keeps %d.";

EventCode edit_limited(uint8_t* value, uint8_t* kept, const char* limit_text) {
  // Del clears the field to 0 for the number typed next: a refusal after it goes back to the
  // value from before it.
  if (*value != 0) *kept = *value;
  const uint8_t before = *kept != 0 ? *kept : *value;
  const EventCode result = edit_value_field({value, 0}, FIELD_BYTE, NUMBER_OPTIONS, WIDTH_NUMBER);
  if (result == -KEY_DEL) return result;
  const uint8_t typed = *value;
  settle_limits();
  if (result < 0 && *value != typed) {
    *value = before;
    settle_limits();
    char why[80];
    std::snprintf(why, sizeof why, limit_text, *value);
    refuse_field_value(why);
    return refused_entry_result(result);
  }
  return result;
}

EventCode edit_row(int row) {
  ToolRecord& tool = g_edited.tool;
  switch (row) {
    case TOOL_ROW_NAME:
      return edit_value_field({g_edited.name, sizeof g_edited.name}, 0, NUMBER_OPTIONS, WIDTH_NAME);
    case TOOL_ROW_SHAPE: {
      uint8_t shape = shape_index();
      const EventCode result = pick_string_field(SHAPE_NAMES, "Select", g_field.display_row,
                                                 g_field.value_column, &shape, WIDTH_CHOICE, nullptr);
      if (result < 0 && shape != tool.shape) {
        // Another shape measures its size otherwise: the size must be given again.
        tool.shape = std::min<uint8_t>(shape, TOOL_SHAPE_BALL);
        tool.size = 0;
        g_edited.size_kept = 0;
        std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      }
      return result;
    }
    case TOOL_ROW_SIZE: return edit_size();
    case TOOL_ROW_TIP:
      if (!tapered()) return pass_over_field();
      show_status_line(TIP_PROMPT);
      return edit_tool_float(&tool.tip_diameter);
    case TOOL_ROW_UNITS: {
      uint8_t units = tool.units == TOOL_UNITS_INCH ? 1 : 0;
      const EventCode result = pick_string_field(UNIT_NAMES, "Select", g_field.display_row,
                                                 g_field.value_column, &units, WIDTH_CHOICE, nullptr);
      if (result < 0) tool.units = units == 1 ? TOOL_UNITS_INCH : TOOL_UNITS_MM;
      return result;
    }
    case TOOL_ROW_RPM: return edit_value_field({&tool.rpm, 0}, FIELD_LONG, NUMBER_OPTIONS, WIDTH_NUMBER);
    case TOOL_ROW_FEED: return edit_feed();
    case TOOL_ROW_PLUNGE:
      return edit_value_field({&tool.plunge_percent, 0}, FIELD_SHORT, NUMBER_OPTIONS, WIDTH_NUMBER);
    case TOOL_ROW_NUMBER:
      return edit_value_field({&tool.tool_number, 0}, FIELD_SHORT, NUMBER_OPTIONS, WIDTH_NUMBER);
    case TOOL_ROW_STEP_DOWN: return edit_tool_float(&tool.step_down);
    case TOOL_ROW_STEPOVER:
      return edit_limited(&tool.stepover_percent, &g_edited.stepover_kept, STEPOVER_LIMIT_TEXT);
    case TOOL_ROW_RAMP: return edit_limited(&tool.ramp_angle, &g_edited.ramp_kept, RAMP_LIMIT_TEXT);
    default: return 0;
  }
}

void show_rows() {
  const ToolRecord& tool = g_edited.tool;
  // The record's lengths and its feed are in its own unit (the row below): picking the tool into
  // a job of the other unit converts them all.
  const uint8_t units = tool.units == TOOL_UNITS_INCH ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
  const char* length_unit = units_text(units);
  show_text_value(g_edited.name, WIDTH_NAME);
  show_field_text(SHAPE_NAMES[shape_index()], WIDTH_CHOICE);
  if (tapered())
    show_formatted_text(WIDTH_CHOICE + WIDTH_NUMBER, "%-10s%.4f", SIZE_LABELS[shape_index()],
                        tool.size * DEGREES_PER_RADIAN);
  else
    show_formatted_text(WIDTH_CHOICE + WIDTH_NUMBER, "%-10s%.4f \x0e%s", SIZE_LABELS[shape_index()],
                        tool.size, length_unit);
  if (tapered())
    show_formatted_text(WIDTH_CHOICE, "%.4f \x0e%s", tool.tip_diameter, length_unit);
  else
    show_text_value("", WIDTH_CHOICE);
  show_field_text(UNIT_NAMES[tool.units == TOOL_UNITS_INCH ? 1 : 0], WIDTH_CHOICE);
  show_formatted_text(WIDTH_CHOICE, "%d \x0erpm", static_cast<int>(tool.rpm));
  show_formatted_text(WIDTH_CHOICE, "%.4f \x0e%s", tool.feed, units_text(units, FLOAT_FEED_UNITS));
  show_formatted_text(WIDTH_NUMBER, "%d %%", tool.plunge_percent);
  show_formatted_text(WIDTH_NUMBER, "%-5d", tool.tool_number);
  show_formatted_text(WIDTH_CHOICE, "%.4f \x0e%s", tool.step_down, length_unit);
  show_formatted_text(WIDTH_NUMBER, "%d %%", tool.stepover_percent);
  show_formatted_text(WIDTH_NUMBER, "%d", tool.ramp_angle);
}

// A named tool without a size cannot be left: the message by shape, and the dialog stays.
bool refuse_leaving() {
  if (name_blank() || g_edited.tool.size != 0) return false;
  get_message(MSG_TOOL_WITHOUT_SIZE + shape_index());
  return true;
}

// The list window's own lines while it is active.
void append_blank_tool() {
  TextLine* line = append_line("", tool_record_extra(new_tool_record()));
  if (line != nullptr) line->id = first_unused_line_id();
}

bool line_blank(const TextLine* line) {
  if (line == nullptr) return true;
  return line->text.find_first_not_of(' ') == std::string::npos;
}

// The blank tool the list keeps at its end is not a tool: it goes when the list is left.
void drop_blank_last_line() {
  TextLine* last = g_lists.current.last;
  if (last == nullptr || !line_blank(last) || last == g_lists.current.first) return;
  if (g_lists.cursor_line == last) g_lists.cursor_line = last->prev;
  delete_line(last);
}

void store_list_if_changed() {
  TextWindow* w = g_windows.active;
  if (w != nullptr && (w->flags & WINDOW_CHANGED) != 0) g_lists.slots[LIST_SLOT_TOOLS] = g_lists.current;
}

EventCode leave_list(EventCode code) {
  drop_blank_last_line();
  store_list_if_changed();
  return code;
}

EventCode open_dialog() {
  TextWindow* w = g_windows.active;
  const EventCode result = edit_tool_record();
  if (w != nullptr) w->flags |= WINDOW_CHANGED;
  request_full_redraw();
  if (result == KEY_UP || result == KEY_DOWN) {
    g_tool_list_page.pending = result;
    return result;
  }
  if (result == WINDOW_CANCEL) return leave_list(KEY_ESC);
  // The click that ended the form on the list, handed on once the form has let go of it.
  if (result == EVENT_LEFT_DOWN) push_input_code_front(EVENT_LEFT_DOWN);
  return WINDOW_REDRAW;
}

// A click outside the tool's form that lands on the rows of the list it was opened from (the
// list's pixels as it was last shown).
bool pointer_on_list() {
  const TextWindow* list = window_of(g_tool_list_page.window);
  if (list == nullptr) return false;
  const int x = g_pointer.wanted_x, y = g_pointer.wanted_y;
  return x >= list->pixel_left && x < list->pixel_left + list->pixel_width &&
         y >= list->pixel_top && y < list->pixel_bottom;
}

}  // namespace

EventCode tool_record_field() {
  EventCode result = edit_current_field(edit_row);
  const int ending = std::abs(static_cast<int>(result));
  if (ending == KEY_PGUP || ending == KEY_PGDN) {
    if (refuse_leaving()) return end_field_handler(0);
    g_edited.exit = ending == KEY_PGUP ? KEY_UP : KEY_DOWN;
    result = WINDOW_ACCEPT;
  } else if (ending == KEY_ESC || ending == KEY_LEFT || ending == EVENT_RIGHT_DOWN) {
    if (refuse_leaving()) return end_field_handler(0);
    result = WINDOW_ACCEPT;
  } else if (ending == WINDOW_CANCEL && pointer_on_list()) {
    // A click on the list chooses its row there, as a click on a list does: the form ends, its
    // tool kept as on every way out, and the click goes on to the list.
    g_edited.exit = EVENT_LEFT_DOWN;
  } else if (ending == WINDOW_CANCEL) {
    g_edited.exit = WINDOW_CANCEL;
  }
  show_every_field(show_rows);
  return end_field_handler(result);
}

namespace {

// The form's place, under the list as it stands, at its left edge: the rule it opens by and is
// placed by again at each resize. The form is placed in the normal face's cells, the list stands
// in the menu face's: taken as they are, its column put the form far to the right of the list on
// a screen whose two faces differ.
void place_tool_record_form() {
  const TextWindow* list = window_of(g_tool_list_page.window);
  if (list == nullptr) return;
  int top = list->bottom_row + DIALOG_PAST_LIST;
  int left = list->left_column;
  if (list->font_mode == FONT_MODE_MEDIUM) {
    top = rows_from_medium_font(top);
    left = cols_from_medium_font(left);
  }
  g_field.next_form_place.top_row = top;
  g_field.next_form_place.left_column = left;
}

}  // namespace

EventCode edit_tool_record() {
  TextLine* line = g_lists.cursor_line;
  if (line == nullptr) return 0;
  g_edited = Edited{};
  g_edited.line = line;
  if (!line_tool_record(line, &g_edited.tool)) g_edited.tool = new_tool_record();
  std::snprintf(g_edited.name, sizeof g_edited.name, "%s", line->text.c_str());
  // A blank tool, or one opened by typing, starts on its name; the tip row is never the first
  // of a tool without a tip.
  const bool typed = g_tool_list_page.typed_open;
  g_tool_list_page.typed_open = false;
  g_field.initial_field = name_blank() || typed ? TOOL_ROW_NAME : TOOL_ROW_SHAPE;
  g_field.next_place = place_tool_record_form;
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_TOOL_RECORD);
  const bool clicks = g_form_hooks.click_enters;
  g_form_hooks.click_enters = true;
  run_dialog(MSG_FORM_TOOL_RECORD, tool_record_field);
  g_form_hooks.click_enters = clicks;
  store_edited();
  g_lists.cursor_line = g_edited.line;
  const EventCode exit = g_edited.exit;
  g_edited = Edited{};
  return exit;
}

EventCode tool_list_key() {
  if (g_lists.current.first == nullptr) {
    // An empty list gets the tool a program without a tool file has, not an unnamed one.
    TextLine* line = append_line(DEFAULT_TOOL_NAME, tool_record_extra(default_tool_record()));
    if (line != nullptr) line->id = 1;
    g_lists.cursor_line = line;
    if (g_windows.active != nullptr) g_windows.active->flags |= WINDOW_CHANGED;
    return WINDOW_REDRAW;
  }
  if (g_lists.cursor_line == nullptr) {
    g_lists.cursor_line = g_lists.current.first;
    return WINDOW_REDRAW;
  }
  // The list always ends in one blank tool, where a new one is typed in.
  if (g_lists.cursor_line == g_lists.current.last && !line_blank(g_lists.cursor_line))
    append_blank_tool();
  if (g_tool_list_page.pending != 0) {
    g_tool_list_page.pending = 0;
    return open_dialog();
  }
  // Typed characters start the tool's name: the list's letter search does not take them.
  if (g_windows.active != nullptr) g_windows.active->flags |= WINDOW_LETTERS_TO_CALLER;
  for (;;) {
    const EventCode code = read_list_command();
    // Dragging right on the line area opens the tool as Right does.
    if (code == WINDOW_DRAG_RIGHT && g_windows.active != nullptr && g_windows.active->cursor_column == 1)
      return open_dialog();
    switch (code) {
      case KEY_RIGHT: return open_dialog();
      case KEY_DEL:
        if (editor_delete_line(0) == 0 && g_windows.active != nullptr)
          g_windows.active->flags |= WINDOW_CHANGED;
        if (g_lists.current.first == nullptr) append_blank_tool();
        if (g_lists.cursor_line == nullptr) g_lists.cursor_line = g_lists.current.last;
        request_full_redraw();
        return WINDOW_REDRAW;
      case KEY_ENTER:
      case WINDOW_ACCEPT:
        if (line_blank(g_lists.cursor_line)) return 0;
        // On its own the list takes no tool for anything: a tool clicked on (or double-clicked)
        // opens as Right opens it, where closing the list would leave the hand with nothing.
        if (!g_tool_list_page.choosing && g_events.last_code == EVENT_LEFT_DOWN)
          return open_dialog();
        return leave_list(WINDOW_ACCEPT);
      case KEY_ESC:
      case EVENT_RIGHT_DOWN:
      case EVENT_QUIT:
      case WINDOW_CANCEL: return leave_list(code == WINDOW_CANCEL ? WINDOW_CANCEL : KEY_ESC);
      case KEY_HOME: case KEY_UP: case KEY_PGUP: case KEY_END: case KEY_DOWN: case KEY_PGDN:
      case WINDOW_DRAG_UP: case WINDOW_DRAG_DOWN: case WINDOW_DRAG_LEFT: case WINDOW_DRAG_RIGHT:
      case KEY_CTRL_PGUP: case KEY_CTRL_PGDN: case KEY_CTRL_HOME: case KEY_CTRL_END:
      case EVENT_LEFT_DOWN: case EVENT_POINTER_MOVE: case EVENT_REDRAW: case WINDOW_REDRAW:
        return code;
      default: break;
    }
    // A typed character starts editing the tool's name.
    if (code >= ' ' && code < 256) {
      push_input_code_front(code);
      g_tool_list_page.typed_open = true;
      return open_dialog();
    }
    return 0;
  }
}

void match_tool_list_to_job_units() {
  TextWindow* w = window_of(g_tool_list_page.window);
  if (w == nullptr || w->file == nullptr || (w->flags & WINDOW_CHANGED) != 0) return;
  const char* wanted = tool_file_name(g_job_settings.units == JOB_UNITS_MILLIMETRE);
  std::string folder, name;
  split_path(w->file->full_path, &folder, &name);
  if (folder.empty() || same_text_ignoring_case(name, wanted)) return;
  const std::string path = find_file_ignoring_case(folder, wanted);
  LineList loaded;
  if (path.empty() || load_record_file(path, TOOL_RECORD_SIZE, TOOL_RECORD_SIZE, &loaded,
                                       TOOL_FILE_BAD_MESSAGE, 0) != 0)
    return;
  LineList& slot = g_lists.slots[LIST_SLOT_TOOLS];
  free_list(slot.first);
  slot = loaded;
  w->first_line = w->current_line = loaded.first;
  w->last_line = loaded.last;
  w->cursor_row = 0;
  close_file_record(w->file);
  w->file->full_path = path;
  split_path(path, &w->file->folder, &w->file->name);
  forget_list_position();
}

namespace {

// Hook of find_and_show_line: 0 for a tool line whose number is the key's.
int tool_numbered(TextLine* line, const char* key) {
  ToolRecord record;
  return line_tool_record(line, &record) && !line_blank(line) &&
                 std::to_string(record.tool_number) == key
             ? 0
             : 1;
}

// The cursor on the first tool of that number, when the list has one.
void open_on_tool_number(TextWindow* w, int number) {
  if (w == nullptr || number <= 0) return;
  const std::string key = std::to_string(number);
  for (TextLine* line = w->first_line; line != nullptr; line = line->next) {
    if (tool_numbered(line, key.c_str()) != 0) continue;
    find_and_show_line(w, tool_numbered, key.c_str());
    forget_list_position();
    return;
  }
}

// The list's place: its own columns widened until its title fits in the face of the display mode
// the screen's size gives; the rule it opens by and is placed by again at each resize.
void place_tool_list(TextWindow* w) {
  set_list_rectangle(w, w->top_row, TOOL_LIST_LEFT_COLUMN, w->bottom_row, TOOL_LIST_RIGHT_COLUMN);
  fit_window_to_title(w);
}

// The list as it opens: its tools in the job's units, placed by its rule.
void open_tool_list(TextLine* node) {
  match_tool_list_to_job_units();
  g_tool_list_page.pending = 0;
  place_by_rule(node, place_tool_list);
}

}  // namespace

bool choose_tool_from_list(ToolRecord* tool, int open_on) {
  TextLine* node = g_tool_list_page.window;
  if (node == nullptr) return false;
  open_tool_list(node);
  open_on_tool_number(window_of(node), open_on);
  g_tool_list_page.choosing = true;
  const TextLine* chosen = run_list_over_screen(node);
  g_tool_list_page.choosing = false;
  ToolRecord picked;
  const bool taken = chosen != nullptr && !line_blank(chosen) && line_tool_record(chosen, &picked);
  request_full_redraw();
  if (taken && tool != nullptr) *tool = picked;
  return taken;
}

void run_tool_list() {
  TextLine* node = g_tool_list_page.window;
  if (node == nullptr) return;
  open_tool_list(node);
  // Its cursor starts where the list was left.
  forget_list_position();
  run_list_over_screen(node);
  request_full_redraw();
}
