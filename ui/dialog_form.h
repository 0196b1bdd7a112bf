// Dialog forms: most settings dialogs are catalogue forms. Message N of the catalogue gives the
// form's title, its layout code and one label line per field; message N + 1 two help lines per
// field. run_dialog builds a text window over the label lines and runs it; the caller's field
// handler is the window's key filter. Each call of the handler edits the current field (the one
// at the cursor row), redraws the fields whose values changed and tells the run loop what next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/event_queue.h"
#include "store/float_text.h"
#include "ui/field_flags.h"
#include "ui/text_window.h"

struct TextLine;
struct ScreenControl;

// The line drawer of windows whose lines are never drawn as lines (dialog forms draw their
// fields themselves; pages draw their own screens).
void no_line_hook(int row, TextLine* line);

// ---- Results of field handlers and field editors ---------------------------------------------

constexpr EventCode FORM_FIRST_PASS = 389;      // the first call: everything is drawn
constexpr EventCode FORM_FIRST_FIELD = 388;
constexpr EventCode FORM_LAST_FIELD = 374;
constexpr EventCode FIELD_CLICK = 480;          // a page asks the field under a click to open

// Layout-code style letters and their window flags and list options.
constexpr uint32_t FORM_FLAGS_PLAIN = 0x400011;
constexpr uint32_t FORM_FLAGS_FRAMELESS_SHADOW = 0x400010;
constexpr uint32_t FORM_LIST_ROW_KEYS = 0x8000;   // a click on another row becomes Up/Down keys
constexpr uint32_t FORM_LIST_LEAVE_LEFT = 0x2000;
constexpr uint32_t FORM_LIST_LEAVE_RIGHT = 0x4000;
constexpr uint16_t FORM_OPTIONS = 0x200;
// A float field's value that means "not set".
constexpr float FIELD_UNSET = 1e38f;

// show_float_value flags beyond the precision code (low four bits).
constexpr int FLOAT_BOXED_UNITS = 0x100;
constexpr int FLOAT_BLANK_ZERO = 0x200;
constexpr int FLOAT_UNITS = 0x4000;
// With FLOAT_UNITS: the value is a feed, and its units text is a length per minute ("in/min").
constexpr int FLOAT_PER_MINUTE = 0x8000;
constexpr int FLOAT_FEED_UNITS = FLOAT_UNITS | FLOAT_PER_MINUTE;
// The unit of the lengths of the running form when it is not the open job's (g_field.units).
constexpr int FORM_UNITS_OF_JOB = -1;

// ---- Where a form stands ------------------------------------------------------------------------

// A form's rows on the screen, in pixels of the face it ran in (rows 0: no form).
struct FormPlace {
  int top = 0;         // the top pixel of row 0
  int row_height = 0;
  int rows = 0;
  int left = 0;        // the row's first pixel and the pixel past its last
  int right = 0;
  int value_left = 0;  // the first pixel of the values (right: the form shows none)
  int cell_width = 0;  // the pixels of a column in the face it ran in
};
// The form's row at window pixel (x, y), or -1 when none is there.
int form_place_row(const FormPlace& place, int x, int y);
// The running form's row under the pointer, or -1 when the pointer is on none of its rows.
int form_row_under_pointer(const TextWindow* w);
// The help line of the active form's cursor row (its field's help).
void show_cursor_help();
// Every value of the active form drawn again where it stands, by what its handler's last pass
// drew them with (nothing when none has run); the running form's field state is kept.
void draw_form_values();

// ---- The field display state of the running form ---------------------------------------------

constexpr int FORM_ROWS_BELOW = 3;

// The one-shot settings of the next form's place, one record: a placing rule run again at a
// resize sets them afresh and the settings of a form about to open are kept whole around it.
struct NextFormPlace {
  int top_row = 0;
  int left_column = 0;
  // The widest label: every value starts right of it (a placing rule reads it).
  int label_width = 0;
  // Rows the form keeps free below its last field: its frame's foot and the help line (fewer
  // where its page shows the help line elsewhere).
  int rows_below = FORM_ROWS_BELOW;
  // Pixels: the highest the next form's frame may reach, so that its page's tabs and buttons
  // stay in sight (0: the screen's top). A form whose rows do not fit under it in the normal
  // face runs in the menu face, whose rows are lower.
  int room_top = 0;
  // The next form's width in columns (0: its layout's) and whether it runs in the menu face
  // whatever its layout says: a page that must fit a panel measured in that face.
  int width = 0;
  bool menu_face = false;
};

struct FieldDisplay {
  // One-shot settings for the next build_dialog (reset when used, but the second frame byte).
  NextFormPlace next_form_place;
  int next_extra_lines = 0;
  uint32_t next_list_options = 0;
  bool next_scratch_colours = false;
  // A second form whose labels (and help lines) stand over the rows from next_overlay_row on:
  // a page whose lower rows change with the item (0: none).
  int next_overlay_form = 0;
  int next_overlay_row = 0;
  // A form whose labels and help lines stand in place of the form's own, which gives the title
  // and the layout: one page for items of several shapes, labelled by the shape (0: none).
  int next_label_form = 0;
  // A rule that sets the next form's place above from the windows beside it and the screen as
  // they stand, reading the label width set: the form is placed by it when it opens and again
  // at each resize while it runs (null: the numbers set stand).
  void (*next_place)() = nullptr;
  uint8_t second_frame_byte = 0;
  // One-shot settings for the next run_dialog.
  int initial_field = 0;
  // The form is a page that reads the job's save key itself (an item's page, Job setup): the
  // key is not refused while it runs.
  bool next_reads_save_key = false;
  // The next form is the whole of its page (Job setup, the staircase designer): what draws the
  // page under it, run first whenever the form is drawn again where it stands, so that a repaint
  // or a window closed over the form leaves the page drawn and the form running, the event the
  // field read acted on. Null: the page under the form is left as it stands.
  void (*next_page_painter)() = nullptr;
  bool pointer_on_field = false;
  // The initial field is the row a click chose on a picture of the form shown before it ran:
  // a row there that takes no keys gives them to the form's first field, as a click on such a
  // row of a running form leaves them where they were.
  bool initial_field_clicked = false;
  // The click there is handed on to the running form as a click the same number of cells into
  // the row's value (or, on its label, into the row) as it was on the picture, which may stand
  // in other cells: the row does with it what it does with a click on the running form.
  bool initial_value_clicked = false;
  int initial_click_cells = 0;
  // Where the form run_dialog closed last stood: a form that was only drawn (the page shown for
  // an item the pointer rests on) leaves its picture on the screen, and a click on that picture
  // is read against it.
  FormPlace closed_form;

  int display_row = 0;          // the row the next value is drawn in
  int value_column = 0;         // screen column of the values
  int window_width = 0;
  int field_width = 0;          // the current field's width, set by the editors
  std::vector<uint8_t> redraw;  // one flag per field row, 1 = draw its value
  int redraw_index = 0;         // the field the last display call looked at
  EventCode last_ending_event = 0;
  // The code the field editors took from the queue last (read_field_code), as the hand made it:
  // a right press that a field hands on as Esc, a click it hands on as Enter, stay what they
  // were. What a form's handler or a filter borrowing its keys does with the field's result is
  // decided by it, never by the queue's last read, which a motion or a stall read since may
  // have moved. 0 as each pass's field starts, before it has read anything.
  EventCode read_code = 0;
  // The field that has the keys: the row whose editor last took them (-1: none yet in this
  // form), the row the running handler started on, whether it passed over that row (a row that
  // takes no keys), whether the cursor came to it by a click, and whether only the pointer's
  // walk to another row brought the cursor there (such a row keeps the keys only while the
  // pointer stays on it, or once the user types or presses a key there).
  int keys_row = -1;
  int handler_row = -1;
  bool row_passed_over = false;
  bool reached_by_click = false;
  bool reached_by_walk = false;
  EventCode last_pointer_event = 0;  // 438 or 432 when the last event read was one
  // A click that ended the field on another row is handed to the field of the row it was
  // aimed at, once: the row (-1: none pending). The field there takes it as its own click; a
  // row that passes the keys back drops it.
  int click_row = -1;
  bool click_offered = false;  // the field of that row has started since
  EventCode step_direction = KEY_DOWN;  // where following the pointer along a row went last
  int help_topic = 0;
  // The field about to read its event answers Ctrl+F1 itself (a code text explains its section):
  // the form's reading leaves the key to it, once.
  bool field_reads_help = false;
  int last_field_row = 0;
  uint8_t value_colour = 0;     // colour slots of the values and of the value being edited
  uint8_t edit_colour = 2;
  // The unit the units text behind a value names: JOB_UNITS_* for a form whose lengths are in a
  // unit of their own (the preferences' new jobs, a staircase block), else FORM_UNITS_OF_JOB.
  int units = FORM_UNITS_OF_JOB;
  TextLine* running_form = nullptr;  // the window of the form run_dialog runs, or null
  // What draws the running form's page (next_page_painter when it opened), or null.
  void (*page_painter)() = nullptr;
  // The field's wait took a change of display mode (a resize): the page a form stands on is laid
  // out anew for it, which its handler may end the form for. Set by edit_current_field.
  bool display_mode_changed = false;
  // What drew every value of the form in the handler's pass now ending (show_every_field), so
  // that a repaint, which draws the labels anew, shows the values again (null: none).
  void (*values_shown)() = nullptr;
  // The field's editor handed back a redraw and the form was drawn again before the handler's
  // pass, which then drew every value: the pass's end leaves the form as it stands.
  bool repainted_for_redraw = false;
};
extern FieldDisplay g_field;

// Where the current form draws its field's value: a window run over the form from one of its
// fields (a list, a question, an entry line) sets these for its own rows. Kept for the time of
// that run (run_window keeps them for every window it runs), so that the form draws its values
// in its own rows and columns when the window closes, never in the columns the window had.
class KeepFieldPlace {
 public:
  KeepFieldPlace()
      : display_row_(g_field.display_row), value_column_(g_field.value_column),
        window_width_(g_field.window_width), field_width_(g_field.field_width) {}
  ~KeepFieldPlace() {
    g_field.display_row = display_row_;
    g_field.value_column = value_column_;
    g_field.window_width = window_width_;
    g_field.field_width = field_width_;
  }
  KeepFieldPlace(const KeepFieldPlace&) = delete;
  KeepFieldPlace& operator=(const KeepFieldPlace&) = delete;

 private:
  int display_row_;
  int value_column_;
  int window_width_;
  int field_width_;
};

// The field handler's hook into the running program beyond the form.
struct FormHooks {
  void (*help)(int topic) = nullptr;   // the field's help key (Ctrl+F1)
  void (*topic)(int topic) = nullptr;  // the form's help key (F1)
  EventCode (*tick)() = nullptr;       // called on ticks while a field waits; 0 = nothing
  bool click_enters = false;           // a click on the current row's value acts as Enter
  // A left press that the form's caller takes before the form does (buttons of its own beside
  // the form): -1 not taken; 0 taken, the field reads on; else the code the field ends with.
  EventCode (*click)() = nullptr;
};
extern FormHooks g_form_hooks;

// The help key's hook as start-up installs it: in a running form, a box with the form's title,
// the current field's label and its help text (the form's help message); elsewhere, or for a
// field without help, the help file (show_help_file). The topic is the help file's.
void show_form_help(int topic);
// The help keys pressed where a running form has the keys (its field, its OK and Cancel bar),
// whatever reads them: F1 opens the help on the form's topic (the page's where the form names
// none), Ctrl+F1 shows the field's own help; what the help covered asks for its own repaint.
// True when the key was one of them and the help was shown. A list, a menu or an entry opened
// over the form has keys of its own.
bool take_form_help_key(EventCode code);
// The F1 key's hook as start-up installs it: the help file at the topic the form names (the
// current field's `help_topic` where `topic` is none), else at the page's topic.
void show_form_topic(int topic);

// ---- Building and running ----------------------------------------------------------------------

// The form's window, or null when message `message` does not exist.
TextLine* build_dialog(int message, WindowKeyFilter field_handler);
// Builds, runs and destroys the form: 1 when it was accepted, 0 when it was cancelled or the
// message is missing. (The form's lines are gone by then, so no line is handed back.)
int run_dialog(int message, WindowKeyFilter field_handler);
// A form's lengths are in the unit of the form that opened it (the open job's when none did);
// run_dialog_in_units runs one whose lengths are in `units` (JOB_UNITS_*): the units texts
// behind its values, and the forms it opens, name that unit, and the form that opened it gets
// its own back.
int run_dialog_in_units(int message, WindowKeyFilter field_handler, uint8_t units);
// 389 on the first call for a form, else 0 (with the redraw flags cleared).
EventCode begin_field_handler();
// What run_window does after the handler's work ended with `result`.
EventCode end_field_handler(EventCode result);
// After an editor's result: flags the current field for redraw when the value changed.
void flag_changed_field(EventCode result);
// The usual start of a field handler: begin_field_handler, and unless that was the first pass,
// edit(row) on the current row with its redraw flag raised when the value changed and a pending
// repaint served (the form drawn again where it stands, before the handler acts on the result:
// an event read while a repaint was pending is never dropped for it). Returns the first pass's
// code or the editor's result.
EventCode edit_current_field(EventCode (*edit)(int row));
// What a row that holds no field now (a heading, a blank row, one the form's state locks) gives:
// the key that brought the cursor there, so that it passes on the way it was going. A click
// that landed on such a row leaves the keys where they were: the cursor goes back to the field
// that had them and 0 is returned, so that no neighbour of the clicked row takes the keys
// unasked.
EventCode pass_over_field();
// The values of the rows flagged for drawing drawn by show(), which the form's window keeps as
// the drawer of its values: a resize that finds another window over the form draws every value
// again by it, the handler not run.
void draw_flagged_values(void (*show)());
// Every row's value drawn by show(), kept as the window's drawer (draw_flagged_values).
void draw_every_value(void (*show)());
// The display pass of a handler that shows every row after each field: show() draws them all
// (draw_every_value), and again after the form is repainted when the handler's
// end_field_handler is a repaint.
void show_every_field(void (*show)());

// ---- The display pass ---------------------------------------------------------------------------

// Starts the pass: the next display call draws the form's first row (field 0).
void begin_display_pass();
// Steps past one field without drawing it (the OK/CANCEL bar's row).
void skip_field_display();
// Every display call steps to the next field and draws only when its flag is set; a negative
// width draws at the current row without stepping or looking at a flag.
void show_field_text(const char* text, int width);   // with the pick-list glyph
void show_field_value(const char* text, int width);  // cut with the "more" mark
void show_string_value(const char* text, int width);
void show_text_value(const char* text, int width);
// `text`, or `brief` where the window leaves too little room for the whole of `text` (a narrow
// side panel): a value reads whole in a shorter form rather than cut.
void show_text_value_or_brief(const char* text, const char* brief, int width);
// A row without a value (a spacer, or a field the item does not have): its cells cleared, with
// no pick-list arrow to suggest there is something to choose.
void show_blank_value(int width);
void show_choice_value(const char* const* array, int index, int width);
void show_toggle_value(const char* const* array, int index, int width);
void show_int_value(int32_t n, int width);
void show_int_or_blank(int32_t n, int width);
void show_int_pick_value(int32_t n, int width);
void show_choice_or_blank(const char* const* array, int index, int width);
void show_float_value(double x, int width, int flags);
// The units text drawn behind a FLOAT_UNITS value: "in" or "mm" by JOB_UNITS_*; with
// FLOAT_PER_MINUTE "in/min" or "mm/min".
const char* units_text(uint8_t units, int flags = FLOAT_UNITS);
// The unit the running form's lengths are in (JOB_UNITS_*).
uint8_t form_units();
// The units text behind the field the last display call stepped to (when its flag was set):
// after a value shown by one of the other display calls (a feed shown as an integer). A field
// that shows nothing gets the units cells cleared instead, so no unit stays behind.
void show_units_behind(int width, int flags, bool shown = true);
void show_float_or_blank(double x, int width, int flags);
void show_float_or_unset(double x, int width, int flags);
void show_line_text(const char* text);
// printf into a text of any length: drawn at the display row and value column as it stands
// (no step), or shown as the next field's text value.
void show_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
void show_formatted_text(int width, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Draws the prepared text at the display row and value column, cut to the window.
void draw_field_value(const char* text);
// The text of a float field: the precision code's format, trailing zeros cut, "***" when the
// value is too small for it and even "%f" does not fit the width, or when the text is wider
// than the field.
std::string float_field_text(double x, int width, int flags);
// A number's text as a field of `width` cells shows it: "***" when it is wider than the field
// (width 0: any width).
std::string number_that_fits(const std::string& text, int width);

// ---- Bars and boxes -----------------------------------------------------------------------------

// Runs the OK/CANCEL bar of row 0: 450 for OK, 27 for CANCEL, else the bar's code.
EventCode ok_cancel_field();
// Draws the bar when the first field's redraw flag is set.
void draw_ok_cancel();
// Runs the bar at a control's row and column with the cursor on OK (0) or CANCEL (1): 0 OK,
// 1 CANCEL, 27 Esc, or the key that ended it.
EventCode draw_ok_cancel_at(const ScreenControl& control, int selection);
// A caller's bar on row 0; a negative selection only draws it (when field 0 is flagged).
EventCode button_bar_field(const char* text, const char* letters, int selection);
void draw_field_box(int width);
void swap_field_colours();

// ---- Layout -------------------------------------------------------------------------------------

// The visible characters up to and including the first ':' or '?'; 0 without either.
int label_width(const char* text);
// The screen column of the values of the active form.
int find_value_column();
// The widest label of form `message` (0 when it is missing): set as the next label width, every
// value starts right of every label.
int widest_form_label(int message);

// ---- Events -------------------------------------------------------------------------------------

// One code from the queue for a field's editor (an entry line's too), kept in g_field.read_code.
EventCode read_field_code();
// One event for the current field of `width` cells (the queued copy of a character dropped).
EventCode read_field_event(int width);
// One event while the field's caret blinks; a character read is put back in front of the
// queue for the field's editor.
EventCode read_window_event(int width);
// True when the step key (Up, Down, Left, Right) the last read gave was made by the pointer's
// motion (to another row, out past a side of the field), not pressed by the user.
inline bool step_made_by_pointer() { return g_field.last_pointer_event == EVENT_POINTER_MOVE; }
// With the pointer on the value of its row (digit k of rows names row k, the same digit of
// widths its width), posts Enter and returns 1.
int click_on_current_field(const char* rows, const char* widths);
void redraw_cursor_row();
// A left click on no control or tab of a page that runs a form: on one of the form's rows, a
// click on the value of a row for which opens_row answers true posts FIELD_CLICK as the click's
// own code (read before its release and the keys typed after it), and the answer is
// EVENT_LEFT_DOWN (the form's row keys take the cursor there); elsewhere 0.
EventCode click_on_form_row(bool (*opens_row)(int row));
// Redraws the form in place when a repaint is pending, its page first where it has a painter:
// 1, else 0.
int repaint_dialog();
// The key itself when it leaves a field that is not being typed in (Del, Up, Down, PgUp, PgDn,
// Esc, and Left where the form lets it leave), else 0.
EventCode field_leave_key(EventCode code);
// A letter-cycle field read through read_window_event.
EventCode cycle_field_keys(const char* letters, uint8_t* index, uint8_t base, int width);
// 0 for characters and editing keys, else the key.
EventCode non_editing_key(EventCode key);

// Test hooks
void reset_dialog_forms();
