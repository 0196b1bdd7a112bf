// The staircase designer's four value forms: the stair, the stringer, the table and the cut
// stringer, each a row editor over the block and a display pass in the block's unit.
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
#include "geometry/float2d.h"
#include "geometry/item_edit_state.h"
#include "geometry/layers.h"
#include "job/background_image.h"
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

using namespace stairs_page;

namespace {

constexpr int SHIFT_NOTE_ROW = 32;
constexpr int SHIFT_NOTE_COLUMNS = 24;
constexpr int VALUE_WIDTH = 10;
constexpr int COUNT_WIDTH = 3;
constexpr int CHOICE_WIDTH = 3;

// Values the user did not enter are drawn in the second text colour.
bool g_derived = false;
// Control characters inside the string switch the colour on before the text and off after it.
// g_derived itself stays as the caller set it and must be cleared afterwards, or later values come
// out coloured too.
void show_coloured(const std::string& text, int width) {
  const std::string shown = g_derived ? "\x0c" + text + "\x13" : text;
  show_string_value(shown.c_str(), width);
}
void show_value(double x, int width, int flags) {
  show_coloured(float_field_text(x, width, flags), width);
  show_units_behind(width, flags);
}
void show_count(int32_t n, int width) { show_coloured(std::to_string(n), width); }

int precision() { return g_page.metric ? FLOAT_TWO_DECIMALS : FLOAT_FOUR_DECIMALS; }
// A length of the block: in its own unit, which the form's units text names.
int length_flags() { return precision() | FLOAT_UNITS; }

// ---- editing one row ----

using EnterValue = bool (*)(StairsParams*, int, double);

// After an editor's result: a stored value goes through the row's rule. Returns the code the
// row's edit ends with (0 when the value was refused: the old value is drawn again).
EventCode take_entry(EventCode result, int row, double value, EnterValue enter) {
  // Codes from 0 up stored nothing and pass through unchanged. Stored entries are negative, and so
  // is the cancel code, which must therefore be sorted out before the row's rule is called.
  if (result >= 0) return result;
  if (result == FIELD_CANCELLED) return 0;
  if (result == -KEY_DEL) value = 0;
  if (!enter(&params(), row, value)) {
    // The word stays until the user has seen it; a flash of a moment read as a silent return
    // to the old value.
    refuse_field_value(STAIRS_INVALID_VALUE_TEXT);
    return 0;
  }
  rebuild_drawing();
  return result;
}

// Edits a copy, so the block changes only through the rule: after a refusal or a cancel the old
// value is still there to be shown. The rule gets the number as typed, so an angle arrives in
// degrees.
EventCode edit_float_row(int row, float shown, EnterValue enter, int width = VALUE_WIDTH) {
  float value = shown;
  const EventCode r =
      edit_value_field({&value, 0}, FIELD_FLOAT | FIELD_MINUS, FIELD_OPTIONS_USUAL, width);
  return take_entry(r, row, value, enter);
}

EventCode edit_count_row(int row, int32_t shown, EnterValue enter) {
  int32_t value = shown;
  const EventCode r =
      edit_value_field({&value, 0}, FIELD_LONG | FIELD_MINUS, FIELD_OPTIONS_USUAL, COUNT_WIDTH);
  return take_entry(r, row, value, enter);
}

// The letters must keep the order of the words in the matching show function, since the block
// holds only a number: with LR, 0 is drawn as Left and other values as Right.
EventCode edit_choice_row(int row, uint8_t shown, const char* letters, EnterValue enter) {
  uint8_t value = shown;
  const EventCode r = cycle_list_field(letters, &value, 0, CHOICE_WIDTH);
  return take_entry(r, row, value, enter);
}

// Unlike the value rows, this edits the tool in the block itself. After a stored change the
// cutting depth is passed to the rule as if typed at the given row; nullptr means no value follows
// this tool. The drawing is rebuilt even if the rule refuses the depth, as the tool has already
// changed.
EventCode edit_tool_row(int row, CamParams* block, EnterValue enter) {
  const EventCode r = edit_cam_tool(block, 0);
  if (r < 0 && enter != nullptr) {
    // A new tool may bring a new depth: the board thickness follows the outline.
    enter(&params(), row, block->finishing.cut_depth);
  }
  if (r < 0) rebuild_drawing();
  return r;
}

// ---- the stair form ----

bool stair_row_applies(int row) {
  // show_stair_form must skip the same rows that are refused here. Rows 0 to 2 are the total rise,
  // the pitch angle and a row without a value; the short types have none of these, nor a run or a
  // count.
  const StairsParams& p = params();
  if (kind4_short_type()) {
    if (row <= 2) return false;
    if (row == STAIR_ROW_RUN || row == STAIR_ROW_COUNT) return false;
  }
  if (kind_of(p) == STAIRS_KIND_SPECIAL) {
    if (row == STAIR_ROW_TOP && (p.kind4_type == 0 || p.kind4_type == STAIRS_TYPE_LAST)) return false;
    if (row == STAIR_ROW_DROP && (p.kind4_type == 2 || p.kind4_type == 3)) return false;
  }
  return true;
}

EventCode edit_stair_row(int row) {
  StairsParams& p = params();
  if (row > STAIR_ROW_HOUSING_TOOL) return KEY_UP;
  // Rows 0 to 2 fail only for the short types, and then all three do, so the cursor has to go
  // down: no row above could take it.
  if (!stair_row_applies(row)) return row <= 2 ? KEY_DOWN : pass_over_field();
  switch (row) {
    case STAIR_ROW_TOTAL: return edit_float_row(row, p.total_rise, enter_stair_value);
    case STAIR_ROW_ANGLE:
      // The block holds radians and the form shows degrees: 0.7854 opens as 45. enter_stair_value
      // receives the degrees unconverted.
      return edit_float_row(row, p.pitch_angle / RADIANS_PER_DEGREE_F, enter_stair_value);
    case STAIR_ROW_TREAD: return edit_float_row(row, p.tread_thickness, enter_stair_value);
    case STAIR_ROW_NOSING: return edit_float_row(row, p.nosing, enter_stair_value);
    case STAIR_ROW_RISE: return edit_float_row(row, p.rise, enter_stair_value);
    case STAIR_ROW_RUN: return edit_float_row(row, p.run, enter_stair_value);
    case STAIR_ROW_COUNT: return edit_count_row(row, p.tread_count, enter_stair_value);
    case STAIR_ROW_TOP: return edit_float_row(row, std::fabs(p.top_offset), enter_stair_value);
    case STAIR_ROW_DROP: return edit_float_row(row, p.bottom_drop, enter_stair_value);
    case STAIR_ROW_RADIUS: return edit_float_row(row, p.corner_radius, enter_stair_value);
    case STAIR_ROW_BACK: return edit_float_row(row, p.housing_back, enter_stair_value);
    case STAIR_ROW_SLANT:
      return edit_float_row(row, p.riser_slant / RADIANS_PER_DEGREE_F, enter_stair_value);
    case STAIR_ROW_RISER: return edit_float_row(row, p.riser_thickness, enter_stair_value);
    case STAIR_ROW_HOUSING_TOOL: return edit_tool_row(row, &p.housing_cam, nullptr);
    default: return pass_over_field();
  }
}

int g_display_row = 0;  // the row the display pass is at

// The display pass steps field by field; these keep the current row for the derived colour.
void skip_row() {
  skip_field_display();
  ++g_display_row;
}
// The counter is stepped after drawing, because show_derived_value reads it to decide the colour
// of the present row.
void show_float_row(double value, int flags) {
  show_derived_value(value, VALUE_WIDTH, flags);
  ++g_display_row;
}
void show_length_row(double value) { show_float_row(value, length_flags()); }
void show_angle_row(double degrees) { show_float_row(degrees, precision()); }

// Fields are reached by order alone, so each row needs exactly one show or skip. Leaving one out
// would put later values in the wrong fields and ask stairs_row_derived about the wrong row.
// Counted from 0 with the skipped rows, the rise is row 6 and the tread count row 9.
void show_stair_form() {
  const StairsParams& p = params();
  g_display_row = 0;
  const bool short_type = kind4_short_type();
  short_type ? skip_row() : show_length_row(p.total_rise);
  short_type ? skip_row() : show_angle_row(p.pitch_angle / RADIANS_PER_DEGREE_F);
  skip_row();
  show_length_row(p.tread_thickness);
  show_length_row(p.nosing);
  skip_row();
  show_length_row(p.rise);
  short_type ? skip_row() : show_length_row(p.run);
  skip_row();
  if (short_type) {
    skip_row();
  } else {
    const bool derived = stairs_row_derived(p, STAIR_ROW_COUNT);
    g_derived = derived;
    show_count(p.tread_count, COUNT_WIDTH);
    g_derived = false;
    ++g_display_row;
  }
  stair_row_applies(STAIR_ROW_TOP) ? show_length_row(std::fabs(p.top_offset)) : skip_row();
  stair_row_applies(STAIR_ROW_DROP) ? show_length_row(p.bottom_drop) : skip_row();
  show_length_row(p.corner_radius);
  show_length_row(p.housing_back);
  skip_row();
  show_angle_row(p.riser_slant / RADIANS_PER_DEGREE_F);
  show_length_row(p.riser_thickness);
  show_count(p.housing_cam.finishing.tool_number, COUNT_WIDTH);
}

// ---- the stringer form ----

int stringer_rows() {
  // The kinds share one layout, cut off at different rows, and both the editor and the display
  // stop by this count. In show_stringer_form the board length is row 7, so the housed kind has 8
  // rows; the top extra height is row 11, which makes 12.
  switch (kind_of(params())) {
    case STAIRS_KIND_HOUSED: return STRINGER_ROW_LENGTH + 1;
    case STAIRS_KIND_TREADS: return STRINGER_ROW_TOP_EXTRA + 1;
    default: return STRINGER_ROW_CORNER + 1;
  }
}

bool side_row_applies() {
  return kind_of(params()) == STAIRS_KIND_SPECIAL && params().kind4_type <= 2;
}

EventCode edit_stringer_row(int row) {
  StairsParams& p = params();
  // Tested before the switch, so cases past the kind's last row are not reached: the housed kind
  // stops before the side row.
  if (row >= stringer_rows()) return KEY_UP;
  switch (row) {
    case STRINGER_ROW_MARGIN: return edit_float_row(row, p.housing_margin, enter_stringer_value);
    case STRINGER_ROW_RISER_MARGIN:
      return edit_float_row(row, p.riser_margin, enter_stringer_value);
    case STRINGER_ROW_OUTLINE_TOOL:
      // The row handed on is the thickness row, not this one, because the tool's cutting depth is
      // entered as the board thickness: a depth of 1.5 meets the same rule as 1.5 typed there.
      return edit_tool_row(STRINGER_ROW_THICKNESS, &p.outline_cam, enter_stringer_value);
    case STRINGER_ROW_THICKNESS: return edit_float_row(row, p.board_thickness, enter_stringer_value);
    case STRINGER_ROW_WIDTH: return edit_float_row(row, p.board_width, enter_stringer_value);
    case STRINGER_ROW_SIDE:
      if (!side_row_applies()) return pass_over_field();
      return edit_choice_row(row, p.side, "LR", enter_stringer_value);
    case STRINGER_ROW_TOP_EXTRA:
      if (kind_of(p) != STAIRS_KIND_TREADS) return pass_over_field();
      return edit_float_row(row, p.top_extra_height, enter_stringer_value);
    case STRINGER_ROW_FIRST_GOING: return edit_float_row(row, p.first_going, enter_stringer_value);
    case STRINGER_ROW_LAST_GOING: return edit_float_row(row, p.last_going, enter_stringer_value);
    case STRINGER_ROW_CORNER:
      // Opens on the entered height alone, even while the form shows a derived height in this
      // field.
      return edit_float_row(row, p.entered_corner_height, enter_stringer_value);
    default: return pass_over_field();
  }
}

// A length of the block.
void show_plain_float(double value) {
  show_value(value, VALUE_WIDTH, length_flags());
  ++g_display_row;
}

void show_stringer_form() {
  const StairsParams& p = params();
  const int rows = stringer_rows();
  g_display_row = 0;
  show_plain_float(p.housing_margin);
  show_plain_float(p.riser_margin);
  show_count(p.outline_cam.finishing.tool_number, COUNT_WIDTH);
  ++g_display_row;
  skip_row();
  skip_row();
  show_plain_float(p.board_thickness);
  g_derived = p.earlier_marks[STAIRS_WIDTH_MARK_ROW] == 0;
  show_value(p.board_width, VALUE_WIDTH, length_flags());
  g_derived = false;
  ++g_display_row;
  g_derived = true;
  show_value(p.board_length, VALUE_WIDTH, length_flags());
  g_derived = false;
  ++g_display_row;
  if (rows <= STRINGER_ROW_LENGTH + 1) return;
  skip_row();
  skip_row();
  if (side_row_applies()) {
    // The first word writes the control character in octal because a hex escape takes in all hex
    // digits that follow, and would swallow the e and f of "eft". In the second word the i ends
    // the escape.
    static const char* const SIDES[] = {"\vL\023eft", "\vR\x13ight", nullptr};
    show_choice_value(SIDES, p.side != 0 ? 1 : 0, 6);
    ++g_display_row;
  } else {
    skip_row();
  }
  kind_of(p) == STAIRS_KIND_TREADS ? show_plain_float(p.top_extra_height) : skip_row();
  if (rows <= STRINGER_ROW_TOP_EXTRA + 1) return;
  show_plain_float(p.first_going);
  show_plain_float(p.last_going);
  skip_row();
  // Without an entry above 0 the field shows a worked-out height in the derived colour: the
  // group's height in state 0, the wide one in other states.
  if (p.entered_corner_height > 0) {
    show_plain_float(p.entered_corner_height);
  } else {
    g_derived = true;
    show_plain_float(p.state == 0 ? p.group_corner_height : p.wide_corner_height);
    g_derived = false;
  }
}

// ---- the table form ----

EventCode edit_table_row(int row) {
  StairsParams& p = params();
  switch (row) {
    case TABLE_ROW_RAILS: return edit_float_row(row, p.rail_distance, enter_table_value);
    case TABLE_ROW_LENGTH: return edit_float_row(row, p.table_length, enter_table_value);
    case TABLE_ROW_MARGIN_ALONG: return edit_float_row(row, p.margin_along, enter_table_value);
    case TABLE_ROW_MARGIN_ACROSS: return edit_float_row(row, p.margin_across, enter_table_value);
    case TABLE_ROW_MARKERS: return edit_choice_row(row, p.marker_choice, "NY", enter_table_value);
    case TABLE_ROW_AXIS: return edit_choice_row(row, p.table_axis, "XY", enter_table_value);
    default: return row > TABLE_ROW_AXIS ? KEY_UP : pass_over_field();
  }
}

// The choices do not step g_display_row, which makes no difference here: only show_derived_value
// reads the counter, and this form does not call it.
void show_table_form() {
  static const char* const NO_YES[] = {"N", "Y", nullptr};
  static const char* const AXES[] = {"X", "Y", nullptr};
  const StairsParams& p = params();
  g_display_row = 0;
  show_plain_float(p.rail_distance);
  skip_row();
  skip_row();
  skip_row();
  show_plain_float(p.table_length);
  skip_row();
  show_plain_float(p.margin_along);
  show_plain_float(p.margin_across);
  skip_row();
  show_choice_value(NO_YES, p.marker_choice != 0 ? 1 : 0, CHOICE_WIDTH);
  skip_row();
  show_choice_value(AXES, p.table_axis != 0 ? 1 : 0, CHOICE_WIDTH);
}

// ---- the cut-stringer form ----

EventCode edit_cut_row(int row) {
  StairsParams& p = params();
  const EnterValue e = enter_cut_stringer_value;
  switch (row) {
    case CUT_ROW_RISE: return edit_float_row(row, p.rise, e);
    case CUT_ROW_RUN: return edit_float_row(row, p.run, e);
    case CUT_ROW_TREAD: return edit_float_row(row, p.tread_thickness, e);
    case CUT_ROW_COUNT: return edit_count_row(row, p.tread_count, e);
    case CUT_ROW_DROP: return edit_float_row(row, p.bottom_drop, e);
    case CUT_ROW_TOP_DROP: return edit_float_row(row, p.cut_top_drop, e);
    case CUT_ROW_BOTTOM_X: return edit_float_row(row, p.cut_bottom_x, e);
    case CUT_ROW_BOARD_BELOW: return edit_float_row(row, p.cut_board_below, e);
    case CUT_ROW_THICKNESS: return edit_float_row(row, p.board_thickness, e);
    case CUT_ROW_OUTLINE_TOOL: return edit_tool_row(CUT_ROW_THICKNESS, &p.outline_cam, e);
    case CUT_ROW_STEP_LINE: return edit_choice_row(row, p.step_line_choice, "NY", e);
    case CUT_ROW_STEP_LINE_TOOL: return edit_tool_row(row, &p.third_cam, nullptr);
    case CUT_ROW_SAWTOOTH: return edit_float_row(row, p.sawtooth_offset, e);
    default: return row > CUT_ROW_SAWTOOTH ? KEY_UP : pass_over_field();
  }
}

void show_cut_form() {
  static const char* const NO_YES[] = {"N", "Y", nullptr};
  StairsParams& p = params();
  // The display pass changes the block here, hence the non-const reference: with no total rise, a
  // rise of 7.5 left in the block is set to 0 before it is drawn.
  if (p.total_rise == 0) p.rise = 0;
  g_display_row = 0;
  show_plain_float(p.rise);
  show_plain_float(p.run);
  show_plain_float(p.tread_thickness);
  skip_row();
  show_count(p.tread_count, COUNT_WIDTH);
  ++g_display_row;
  show_plain_float(p.bottom_drop);
  skip_row();
  show_plain_float(p.cut_top_drop);
  show_plain_float(p.cut_bottom_x);
  skip_row();
  show_plain_float(p.cut_board_below);
  // The next three values have no case in edit_cut_row, so they are results only. The flag must
  // come down before the board thickness, which the user can enter.
  g_derived = true;
  show_plain_float(p.board_length);
  show_plain_float(p.board_width);
  show_value(p.pitch_angle / RADIANS_PER_DEGREE_F, VALUE_WIDTH, FLOAT_ONE_DECIMAL);
  ++g_display_row;
  g_derived = false;
  show_plain_float(p.board_thickness);
  show_count(p.outline_cam.finishing.tool_number, COUNT_WIDTH);
  ++g_display_row;
  skip_row();
  show_choice_value(NO_YES, p.step_line_choice != 0 ? 1 : 0, CHOICE_WIDTH);
  ++g_display_row;
  show_count(p.third_cam.finishing.tool_number, COUNT_WIDTH);
  ++g_display_row;
  show_plain_float(p.sawtooth_offset);
}

// ---- common to the four handlers ----

// What a button or a key's command covered (a file chooser, a word) is drawn again at once, the
// page with the form, not at the next event.
bool repaint_after_command() {
  // A new display mode is left out because run_handler ends the form for it. True tells the caller
  // that the page was painted and its values must be shown again.
  return g_form.redraw_level != 0 && g_form.redraw_level != REDRAW_LEVEL_DISPLAY_MODE &&
         repaint_dialog() != 0;
}

// Serves one event of a form. The edited row's result is tried as a panel key, then a new display
// mode, then a button click; what remains, stored entries included, ends in a full redisplay. The
// first pass has no event to judge and goes straight there. KEY_ESC ends the form for two reasons,
// which g_page.exit_event tells apart.
EventCode run_handler(EventCode (*edit)(int row), void (*show)()) {
  // A repaint pending as the field read its event (the window uncovered, the tool form closed
  // over the page) draws the page and the form again before the event is acted on.
  EventCode result = edit_current_field(edit);
  if (result != FORM_FIRST_PASS) {
    // Ctrl+S is the designer's own key, not the item panels' save and close.
    if (result > 0 && result != PAGE_KEY_CTRL_S) {
      result = panel_event_filter(result);
      if (result == KEY_ESC) {
        g_page.exit_event = KEY_ESC;
        return end_field_handler(KEY_ESC);
      }
    }
    // A new display mode lays the page out anew: the form ends for it (the event read was the
    // redraw itself).
    if (g_field.display_mode_changed || g_form.redraw_level == REDRAW_LEVEL_DISPLAY_MODE ||
        page_of_older_mode()) {
      // Comes before the click test, so that a click is not matched against buttons laid out for
      // the earlier size.
      g_page.exit_event = EVENT_REDRAW;
      return end_field_handler(KEY_ESC);
    }
    if (result >= 0) {
      const EventCode click = stairs_button_click(result);
      if (click != -1) {
        if (click == REDRAW_ALL_ROWS) {
          show_every_field(show);
          return end_field_handler(0);
        }
        if (click == KEY_ESC || click == WINDOW_ACCEPT) return click;
        // A button that alters the rows answers REDRAW_ALL_ROWS, so after the others the fields
        // are drawn again only if a repaint went over them.
        if (repaint_after_command()) show_every_field(show);
        return end_field_handler(click);
      }
    }
  }
  repaint_after_command();
  // Shows all fields, not just the edited one, since an accepted entry can change values derived
  // from it. This also restores them after the repaint above, whose answer is therefore not
  // needed.
  show_every_field(show);
  return end_field_handler(result);
}

}  // namespace

// A click on a choice or tool row of the form on show opens it, as a click on the field does.
bool stairs_page::click_opens_row(int row) {
  // current_tab must be a valid index into forms. The table and cut-stringer forms are recognised
  // by catalogue number, whichever tab holds them. They must be tested first, because the last
  // line takes any remaining tab but 0 for the stringer form.
  const int form = g_page.forms[g_stairs.current_tab];
  if (form == MSG_FORM_STAIRS_TABLE) return row == TABLE_ROW_MARKERS || row == TABLE_ROW_AXIS;
  if (form == MSG_FORM_STAIRS_CUT_STRINGER)
    return row == 12 || row == CUT_ROW_OUTLINE_TOOL || row == CUT_ROW_STEP_LINE ||
           row == CUT_ROW_STEP_LINE_TOOL;
  if (g_stairs.current_tab == 0) return row == STAIR_ROW_HOUSING_TOOL;
  return row == STRINGER_ROW_OUTLINE_TOOL || row == STRINGER_ROW_SIDE;
}

// ---- the handlers ----

EventCode stair_form_field() { return run_handler(edit_stair_row, show_stair_form); }
EventCode stringer_form_field() { return run_handler(edit_stringer_row, show_stringer_form); }
EventCode table_form_field() { return run_handler(edit_table_row, show_table_form); }
EventCode cut_stringer_form_field() { return run_handler(edit_cut_row, show_cut_form); }

void show_derived_value(double value, int width, int flags) {
  // Only the solved rows of the first tab can be derived, and the cut stringer is excluded. The
  // row test comes first, so stairs_row_derived is not asked about rows beyond the solved ones.
  const bool derived = g_display_row <= STAIR_ROW_LAST_SOLVED && g_stairs.current_tab == 0 &&
                       !cut_stringer() && stairs_row_derived(params(), g_display_row);
  g_derived = derived;
  show_value(value, width, flags);
  g_derived = false;
}

void show_stringer_shift() {
  if (kind4_short_type()) return;
  const CellMetrics& cells = g_display.current;
  // With a last column of 79 the note starts at column 55. With a last row of 24 it takes rows 21
  // and 22; from a last row of 35 on it stays at 32. The floor of 0 prevents negative positions.
  const int column = std::max(cells.last_column - SHIFT_NOTE_COLUMNS, 0);
  // Above the help line on screens too small for its usual row.
  const int row = std::max(std::min(SHIFT_NOTE_ROW, cells.last_row - 3), 0);
  const std::string note = stringer_shift_note(params(), g_stairs.shift_count);
  const std::string blank(SHIFT_NOTE_COLUMNS, ' ');
  // Both lines are wiped first, since the new note may be empty, shorter than the old one or
  // without a second line.
  draw_text(row, column, blank.c_str());
  draw_text(row + 1, column, blank.c_str());
  if (note.empty()) return;
  const size_t cut = note.find('\n');
  draw_text(row, column, note.substr(0, cut).c_str());
  if (cut != std::string::npos) draw_text(row + 1, column, note.substr(cut + 1).c_str());
}
