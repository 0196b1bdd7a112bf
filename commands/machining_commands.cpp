/*
 * Carries out the machining commands that work on many items at once: setting and moving group
 * numbers, re-ordering, and changing operation, layer or tool values. A mass change first creates
 * a change record, lets a dialog edit its wanted values and the filters in g_mass_change, applies
 * them, and deletes the record again. The dialog handlers edit one row, redraw the values in row
 * order and end the pass, so row constants, edit functions and show functions must agree with the
 * form. Dialog choices that outlive a command sit in g_machining_commands, and
 * connect_machining_commands hands the commands to the editor's table of entries.
 */
#include "commands/machining_commands.h"
#include "commands/machining_order_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cam/cam_defaults.h"
#include "cam/machining_block.h"
#include "cam/machining_groups.h"
#include "cam/make_nc.h"
#include "cam/mass_change.h"
#include "cam/reorder_items.h"
#include "cam/tools.h"
#include "editor/coord_entry.h"
#include "editor/drawing_commands.h"
#include "editor/drawing_page_state.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "editor/pick_strip.h"
#include "geometry/float2d.h"
#include "records/job_settings.h"
#include "screen/controls.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/form_pass.h"
#include "ui/layer_list.h"
#include "ui/message_box.h"
#include "ui/one_number_form.h"
#include "ui/popups.h"
#include "ui/settings_fields.h"

MachiningCommandState g_machining_commands;

// The whole state is replaced by its defaults, including the last group number and the re-order
// choices.
void reset_machining_commands() { g_machining_commands = MachiningCommandState{}; }

namespace {

// The characters that open the typed group number while an item is being picked; other keys are
// left to the picker.
constexpr char NUMBER_KEYS[] = "*+,-.0123456789<=>";
// Group numbers are handed on as int16_t, which ends at 32767, so this bound keeps the casts below
// from overflowing.
constexpr int GROUP_MOST = 32000;

void show_box(const std::string& text) { show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY); }

// Takes up to three numbers; a format that uses fewer ignores the rest. A text longer than 319
// characters is cut, not written past the buffer.
std::string formatted(const char* format, int a, int b = 0, int c = 0) {
  char text[320];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// What the side panel says of the item under the pointer while a group is picked.
void show_hovered_group() {
  const DrawingItem* item = g_hover.hover_item;
  if (item == nullptr) {
    help_box_text("");
    return;
  }
  const int group = item_machining_group(item);
  if (group < 0) {
    help_box_text("This item is\na drawing aid.");
    return;
  }
  const std::string text = formatted("This is machining group\n \v%d", group);
  help_box_text(text.c_str());
}

// ---- Dialog 1010 --------------------------------------------------------------------------------

constexpr int REORDER_ROW_BY_LAYER = 1;
constexpr int REORDER_ROW_EITHER_END = 2;
// Row 0 is the OK and Cancel row, so the count is the last row plus one. The assertion stops the
// build when the form's field count and these row numbers drift apart.
static_assert(FORM_REORDER_OPTIONS_FIELDS == REORDER_ROW_EITHER_END + 1);
// The position of a letter is the stored value, N for 0 and Y for 1, in the same order as the
// names below.
constexpr char YES_NO_LETTERS[] = "NY";
const char* const NO_YES[] = {"No", "Yes"};
constexpr int YES_NO_WIDTH = 3;

// ---- Dialogs 1000 and 1008 -------------------------------------------------------------------------

constexpr int CHANGE_ROW_LAYER = 1;
constexpr int CHANGE_ROW_OPERATION = 2;
constexpr int FILTER_ROW_TYPE = 3;
constexpr int FILTER_ROW_LAYER_FROM = 4;
constexpr int FILTER_ROW_LAYER_TO = 5;
constexpr int FILTER_ROW_HIDDEN = 6;
constexpr int FILTER_ROW_MARKED = 7;
static_assert(FORM_CHANGE_LAYER_FIELDS == CHANGE_ROW_OPERATION + 1);
static_assert(FORM_CHANGE_FILTER_FIELDS == FILTER_ROW_MARKED + 1);
// Past the widest label of the 40-column forms 20 cells are left: a list value, its mark and
// the blank after it fit there, and the longest list text ("Contour Outside") and a size in
// degrees ("180.0000 degrees") show whole; a longer layer name is cut there.
constexpr int CHOICE_WIDTH = 16;

// The item types the filter offers; points only where drill points can be changed.
const char* const TYPE_NAMES[] = {"Polyline", "Slot",    "Rectangle", "Round rect", "Circle",
                                  "Polygon",  "Ellipse", "Text",      "Point",      nullptr};
// Runs parallel to TYPE_NAMES, without its closing null. The point comes last so that it can be
// left out by shortening the list by one.
constexpr uint8_t TYPE_CODES[] = {ITEM_POLYLINE, ITEM_SLOT,    ITEM_RECTANGLE, ITEM_ROUNDED_RECTANGLE,
                                  ITEM_CIRCLE,   ITEM_POLYGON, ITEM_ELLIPSE,   ITEM_TEXT,
                                  ITEM_POINT};
constexpr int TYPE_COUNT = 9;
constexpr char ALL_TYPES_TEXT[] = "(all)";
constexpr char KEEP_TEXT[] = "(unchanged)";

// An unlisted type, the byte for unchanged among them, gives -1. The callers turn that into
// "(all)".
int type_index(uint8_t type) {
  for (int k = 0; k < TYPE_COUNT; ++k)
    if (TYPE_CODES[k] == type) return k;
  return -1;
}

// The item-type filter; points are offered only where drill points can be changed.
EventCode edit_type_filter(bool with_points) {
  MassChange& m = g_mass_change;
  // Index 0 is every type; the list's own entries follow.
  std::vector<const char*> names{ALL_TYPES_TEXT};
  const int shown = with_points ? TYPE_COUNT : TYPE_COUNT - 1;
  for (int k = 0; k < shown; ++k) names.push_back(TYPE_NAMES[k]);
  names.push_back(nullptr);
  // List positions are one above the table index: a circle is entry 4 of the table and position 5
  // of the list, and choosing position 5 reads TYPE_CODES[4] back.
  uint8_t index = static_cast<uint8_t>(type_index(m.item_type) + 1);
  const EventCode result = pick_string_field(names.data(), "Select", g_field.display_row,
                                             g_field.value_column, &index, CHOICE_WIDTH, nullptr);
  // A negative result means the field was left with a value. Where points are not offered, a
  // stored point type starts at position 9 with 8 types shown, and leaving the field then falls
  // back to every type.
  if (result < 0)
    m.item_type = index == 0 || index > shown ? CHANGE_BYTE_UNCHANGED : TYPE_CODES[index - 1];
  return result;
}

void show_type_filter() {
  const int index = type_index(g_mass_change.item_type);
  show_text_value(index < 0 ? ALL_TYPES_TEXT : TYPE_NAMES[index], CHOICE_WIDTH);
}

// A layer field over a scratch byte: 255 stays "unchanged", Del puts it back.
EventCode edit_change_layer(uint8_t* layer) {
  // edit_layer_field expects an item record with the layer at a fixed offset, so a zeroed record
  // just long enough to reach that byte stands in for one. An unchanged layer starts the edit at
  // layer 0.
  uint8_t record[LAYER_FIELD_OFFSET + 1] = {};
  record[LAYER_FIELD_OFFSET] = *layer == CHANGE_BYTE_UNCHANGED ? 0 : *layer;
  const EventCode result = edit_layer_field(record);
  // Del also gives a negative result, so it is tested first; otherwise the scratch layer would be
  // stored in place of "unchanged".
  if (result == -KEY_DEL) *layer = CHANGE_BYTE_UNCHANGED;
  else if (result < 0) *layer = record[LAYER_FIELD_OFFSET];
  return result;
}

void show_change_layer(uint8_t layer) {
  if (layer == CHANGE_BYTE_UNCHANGED) show_text_value(KEEP_TEXT, CHOICE_WIDTH);
  else show_layer_name_field(layer, CHOICE_WIDTH);
}

EventCode edit_change_operation() {
  // The wanted values are fetched as a copy, changed and stored back as a whole; a change to the
  // copy alone would be lost.
  CamParams wanted = change_record_params();
  uint8_t op = wanted.operation == CHANGE_BYTE_UNCHANGED ? 0 : wanted.operation;
  // The seven operation names are copied because the list field needs a null behind the last one.
  std::vector<const char*> names(CAM_OPERATION_LIST, CAM_OPERATION_LIST + 7);
  names.push_back(nullptr);
  const EventCode result = pick_string_field(names.data(), "Select", g_field.display_row,
                                             g_field.value_column, &op, CHOICE_WIDTH, nullptr);
  if (result == -KEY_DEL) wanted.operation = CHANGE_BYTE_UNCHANGED;
  else if (result < 0) wanted.operation = op < 7 ? op : CHANGE_BYTE_UNCHANGED;
  set_change_record_params(wanted);
  return result;
}

void show_change_operation() {
  const CamParams wanted = change_record_params();
  if (wanted.operation == CHANGE_BYTE_UNCHANGED) show_text_value(KEEP_TEXT, CHOICE_WIDTH);
  else show_text_value(CAM_OPERATION_LIST[wanted.operation % 7], CHOICE_WIDTH);
}

EventCode edit_yes_no(uint8_t* value) {
  uint8_t index = *value != 0 ? 1 : 0;
  const EventCode result = cycle_list_field(YES_NO_LETTERS, &index, 0, YES_NO_WIDTH);
  if (result < 0) *value = index;
  return result;
}

// Serves both the short dialog and the one with filters, since their first three rows are the
// same. The short form has no rows past the operation, so the filter cases do not arise there.
EventCode edit_change_row(int row) {
  MassChange& m = g_mass_change;
  switch (row) {
    case 0: return ok_cancel_field();
    case CHANGE_ROW_LAYER: return edit_change_layer(&m.new_layer);
    case CHANGE_ROW_OPERATION: return edit_change_operation();
    // hide_second_pass does double duty: change_items_command sets it for the operation and layer
    // change, and here it lets points into the type list.
    case FILTER_ROW_TYPE: return edit_type_filter(m.hide_second_pass != 0);
    case FILTER_ROW_LAYER_FROM: return edit_change_layer(&m.layer_from);
    case FILTER_ROW_LAYER_TO: return edit_change_layer(&m.layer_to);
    case FILTER_ROW_HIDDEN: return edit_yes_no(&m.include_hidden);
    case FILTER_ROW_MARKED: return edit_yes_no(&m.marked_only);
    default: return 0;
  }
}

void show_change_rows(bool filters) {
  const MassChange& m = g_mass_change;
  // The values are shown one after the other in row order, and row 0 is stepped over because its
  // buttons are drawn at the end. A row added to the form needs its call at the same place here.
  skip_field_display();
  show_change_layer(m.new_layer);
  show_change_operation();
  if (filters) {
    show_type_filter();
    show_change_layer(m.layer_from);
    show_change_layer(m.layer_to);
    show_text_value(NO_YES[m.include_hidden != 0 ? 1 : 0], YES_NO_WIDTH);
    show_text_value(NO_YES[m.marked_only != 0 ? 1 : 0], YES_NO_WIDTH);
  }
  draw_ok_cancel();
}

// Options 22 and 165 once the dialog was accepted: the operation 0 makes drawing aids.
int apply_op_dialog() {
  const CamParams wanted = change_record_params();
  if (wanted.operation == CAM_OP_DRAWING_AID) return make_items_drawing_aids();
  return apply_op_and_layer(wanted);
}

// ---- Dialogs 1002-1006 and 1016: tool values of many items ----------------------------------------

// What a row of the tool dialogs changes.
enum class ToolRow {
  // Names what a row edits, apart from where it stands, so that forms with different layouts can
  // share one edit and one show function. tool_row makes the translation.
  NONE, OK, TOOL_NUMBER, SHAPE, SIZE, TIP, SURFACE, RAPID, WIDTH, DEPTH, STEP_DOWN, FEED, PLUNGE,
  RPM, RAMP, STEPOVER, FIRST_STEPOVER, ALLOWANCE, DIRECTION, SECOND_FEED, SECOND_RPM,
  SECOND_DEPTH, TYPE_FILTER, TOOL_FILTER, LAYER_FROM, LAYER_TO, HIDDEN, MARKED,
};

constexpr int TOOL_WIDTH = 12;
constexpr char DIRECTION_LETTERS[] = "VC";
const char* const DIRECTION_NAMES[] = {"Con\vv\x13" "entional", "\vC\x13" "limb cut"};
// The first twelve rows are the same in the four tool dialogs, and their order here is the order
// on the forms.
constexpr ToolRow SHARED_TOOL_ROWS[] = {
    ToolRow::OK,    ToolRow::TOOL_NUMBER, ToolRow::SHAPE, ToolRow::SIZE,      ToolRow::TIP,
    ToolRow::SURFACE, ToolRow::RAPID,     ToolRow::WIDTH, ToolRow::DEPTH,     ToolRow::STEP_DOWN,
    ToolRow::FEED,  ToolRow::PLUNGE};
constexpr int SHARED_TOOL_ROW_COUNT = 12;
constexpr ToolRow FILTER_ROWS[] = {ToolRow::TYPE_FILTER, ToolRow::TOOL_FILTER, ToolRow::LAYER_FROM,
                                   ToolRow::LAYER_TO,    ToolRow::HIDDEN,      ToolRow::MARKED};
constexpr int CENTERLINE_FILTER_ROW = 18;  // dialogs 1006 and 1016
constexpr int AREA_FILTER_ROW = 20;        // dialogs 1002 and 1004
// Each form ends with the six filter rows. These checks tie the places where the filters start to
// the field counts of the forms.
static_assert(FORM_CHANGE_CENTERLINE_FIELDS == CENTERLINE_FILTER_ROW + 6);
static_assert(FORM_CHANGE_ALL_TOOLS_FIELDS == CENTERLINE_FILTER_ROW + 6);
static_assert(FORM_CHANGE_FINISHING_FIELDS == AREA_FILTER_ROW + 6);
static_assert(FORM_CHANGE_ROUGHING_FIELDS == AREA_FILTER_ROW + 6);

bool area_dialog() {
  // Dialogs 1002 and 1004 carry ramp, stepover and direction rows; 1006 and 1016 second passes.
  return g_machining_commands.tool_dialog_is_area != 0;
}

ToolRow tool_row(int row) {
  // The same row can mean different things. Row 15 is the second pass depth in a centerline
  // dialog, but nothing when second passes are hidden; in the roughing dialog it is the first
  // stepover, and in the finishing dialog it is empty while the first stepover stands on row 16.
  // The min keeps a row past the form's end inside the six filters.
  const MassChange& m = g_mass_change;
  if (row < SHARED_TOOL_ROW_COUNT) return SHARED_TOOL_ROWS[row];
  if (!area_dialog()) {
    if (row >= CENTERLINE_FILTER_ROW) return FILTER_ROWS[std::min(row - CENTERLINE_FILTER_ROW, 5)];
    if (row == 12) return ToolRow::RPM;
    if (m.hide_second_pass != 0) return ToolRow::NONE;
    if (row == 13) return ToolRow::SECOND_FEED;
    if (row == 14) return ToolRow::SECOND_RPM;
    if (row == 15) return ToolRow::SECOND_DEPTH;
    return ToolRow::NONE;
  }
  if (row >= AREA_FILTER_ROW) return FILTER_ROWS[std::min(row - AREA_FILTER_ROW, 5)];
  switch (row) {
    case 12: return ToolRow::RAMP;
    case 13: return ToolRow::RPM;
    case 14: return ToolRow::STEPOVER;
    case 15: return m.roughing_variant != 0 ? ToolRow::FIRST_STEPOVER : ToolRow::NONE;
    case 16: return m.roughing_variant != 0 ? ToolRow::ALLOWANCE : ToolRow::FIRST_STEPOVER;
    case 17: return ToolRow::DIRECTION;
    default: return ToolRow::NONE;
  }
}

// The shape codes run up to the ball; a value above it, such as the one for unchanged, counts as
// no shape.
bool shape_given(const CamToolBlock& t) { return t.shape <= TOOL_SHAPE_BALL; }

// Rows that need a given shape of the right kind are passed over otherwise.
bool tool_row_open(ToolRow r, const CamToolBlock& t) {
  // A size means nothing until the shape is known, a tip diameter belongs to tapered tools, and a
  // flat tool has no separate cutting width row. Editing and showing both ask here, so a row that
  // is skipped is also blank.
  switch (r) {
    case ToolRow::NONE: return false;
    case ToolRow::SIZE: return shape_given(t);
    case ToolRow::TIP: return t.shape == TOOL_SHAPE_TAPERED;
    case ToolRow::WIDTH: return t.shape != TOOL_SHAPE_FLAT;
    default: return true;
  }
}

// A float whose marker is "not given": Del gives the marker back.
EventCode edit_marked_float(float* value, float marker) {
  // Two kinds of "not given" exist: values for which 0 is a real entry use CAM_NOT_GIVEN and the
  // optional field, the others use 0 and the usual field. The caller must pass the same marker as
  // the show function does.
  const EventCode result = marker == CAM_NOT_GIVEN
                               ? optional_float_field(value, 0, TOOL_WIDTH)
                               : edit_value_field({value, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
  if (result == -KEY_DEL) *value = marker;
  return result;
}

EventCode edit_tool_change_row(int row) {
  const ToolRow r = tool_row(row);
  // Tool values are edited in the finishing block of a copy, whichever tool the dialog changes,
  // and stored back at the end. The filter rows return earlier because they write to g_mass_change
  // directly.
  CamParams wanted = change_record_params();
  CamToolBlock& t = wanted.finishing;
  if (!tool_row_open(r, t)) return pass_over_field();
  MassChange& m = g_mass_change;
  EventCode result = 0;
  switch (r) {
    case ToolRow::OK: return ok_cancel_field();
    case ToolRow::TOOL_NUMBER: {
      // The number is edited in a plain int16_t, so the record keeps its old number until the
      // typed one has been looked up.
      int16_t typed = t.tool_number.value();
      result = edit_value_field({&typed, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      // A number no listed tool has would give every item a tool without data: it is refused
      // where it is typed, and the row keeps what it had.
      if (result < 0 && typed != t.tool_number) {
        if (typed == 0) {
          t.tool_number = {};
        } else if (!listed_tool_number(typed, &t.tool_number)) {
          show_box(tool_not_listed_text(typed));
          // Zero in place of the negative result keeps the user in the field after the refusal.
          result = 0;
        }
      }
      break;
    }
    case ToolRow::SHAPE: {
      std::vector<const char*> names(CAM_TOOL_SHAPE_NAMES, CAM_TOOL_SHAPE_NAMES + 3);
      names.push_back(nullptr);
      uint8_t shape = shape_given(t) ? t.shape : 0;
      result = pick_string_field(names.data(), "Select", g_field.display_row, g_field.value_column,
                                 &shape, CHOICE_WIDTH, nullptr);
      // Del returns the row to "unchanged". The size goes with it, since it has no meaning without
      // a shape.
      if (result == -KEY_DEL) {
        t.shape = CHANGE_SHAPE_UNCHANGED;
        t.size = 0;
      } else if (result < 0 && shape != t.shape) {
        // Another shape measures its size otherwise: the size must be given again.
        t.shape = shape <= TOOL_SHAPE_BALL ? shape : CHANGE_SHAPE_UNCHANGED;
        // For a tapered tool the size is an angle in radians and for the others a length, so a
        // diameter of 10 kept across the change would be read as 10 radians.
        t.size = 0;
      }
      // The shape opens and closes the size, tip and width rows, so the whole form has to be drawn
      // again.
      std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      break;
    }
    case ToolRow::SIZE: {
      // The angle of a tapered tool is stored in radians and shown in degrees: 90 typed is stored
      // as about 1.5708. The conversion goes through a local value, so the field does not touch
      // the stored size while it is being typed.
      float shown = t.shape == TOOL_SHAPE_TAPERED ? static_cast<float>(t.size * DEGREES_PER_RADIAN) : t.size;
      result = edit_value_field({&shown, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      if (result < 0) {
        t.size = t.shape == TOOL_SHAPE_TAPERED ? static_cast<float>(shown * RADIANS_PER_DEGREE) : shown;
        // The area dialogs give a flat end mill its diameter as the cutting width too.
        if (t.shape == TOOL_SHAPE_FLAT && area_dialog() && t.size > 0) t.cut_width = t.size;
        std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      }
      break;
    }
    case ToolRow::TIP: result = edit_marked_float(&t.tip_diameter, CAM_NOT_GIVEN); break;
    case ToolRow::SURFACE: result = edit_marked_float(&wanted.surface_z, CAM_NOT_GIVEN); break;
    case ToolRow::RAPID: result = edit_marked_float(&wanted.rapid_height, 0); break;
    case ToolRow::WIDTH: result = edit_marked_float(&t.cut_width, CAM_NOT_GIVEN); break;
    case ToolRow::DEPTH: result = edit_marked_float(&t.cut_depth, CAM_NOT_GIVEN); break;
    case ToolRow::STEP_DOWN: result = edit_marked_float(&t.step_down, CAM_NOT_GIVEN); break;
    case ToolRow::FEED: result = edit_marked_float(&t.feed, 0); break;
    case ToolRow::PLUNGE:
      result = edit_value_field({&t.plunge_percent, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      break;
    case ToolRow::RPM:
      result = edit_value_field({&t.rpm, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      break;
    case ToolRow::RAMP:
      result = edit_value_field({&t.ramp_angle, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      // The limit is applied once the field is left, so 120 typed becomes 90 without a message.
      // The stepover below is held to 100 percent in the same way.
      if (result < 0 && t.ramp_angle > 90) t.ramp_angle = 90;
      break;
    case ToolRow::STEPOVER:
      result = edit_value_field({&t.stepover_percent, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      if (result < 0 && t.stepover_percent > 100) t.stepover_percent = 100;
      break;
    case ToolRow::FIRST_STEPOVER: result = edit_marked_float(&t.first_stepover, CAM_NOT_GIVEN); break;
    case ToolRow::ALLOWANCE: result = edit_marked_float(&wanted.finish_allowance, CAM_NOT_GIVEN); break;
    case ToolRow::DIRECTION: {
      // The stored direction is 0 for conventional and 1 for climb, matching the letters and the
      // names. The byte for unchanged is no position in that list, so the edit starts at 0.
      uint8_t d = wanted.cut_direction == CHANGE_BYTE_UNCHANGED ? 0 : wanted.cut_direction;
      result = cycle_list_field(DIRECTION_LETTERS, &d, 0, CHOICE_WIDTH);
      if (result == -KEY_DEL) wanted.cut_direction = CHANGE_BYTE_UNCHANGED;
      else if (result < 0) wanted.cut_direction = d <= 1 ? d : CHANGE_BYTE_UNCHANGED;
      break;
    }
    case ToolRow::SECOND_FEED: result = edit_marked_float(&t.second_pass_feed, 0); break;
    case ToolRow::SECOND_RPM:
      result = edit_value_field({&t.second_pass_rpm, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
      break;
    case ToolRow::SECOND_DEPTH: result = edit_marked_float(&t.second_pass_depth, 0); break;
    case ToolRow::TYPE_FILTER: return edit_type_filter(false);
    case ToolRow::TOOL_FILTER:
      return edit_value_field({&m.tool_filter, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
    case ToolRow::LAYER_FROM: return edit_change_layer(&m.layer_from);
    case ToolRow::LAYER_TO: return edit_change_layer(&m.layer_to);
    case ToolRow::HIDDEN: return edit_yes_no(&m.include_hidden);
    case ToolRow::MARKED: return edit_yes_no(&m.marked_only);
    case ToolRow::NONE: return 0;
  }
  // The common end of the value rows. Without it what was edited in the copy would not reach the
  // record.
  set_change_record_params(wanted);
  return result;
}

// Unchanged values show blank.
void show_given_float(float value, float marker, int flags = 4) {
  // The value is compared with its marker exactly, which works because the marker itself was
  // stored, not computed. The blank also passes the unit's place, so the unit goes along with the
  // value.
  if (value == marker) {
    show_text_value("", TOOL_WIDTH);
    show_units_behind(TOOL_WIDTH, flags, false);
  } else {
    show_float_value(value, TOOL_WIDTH, flags);
  }
}
// A length of the job's, with its unit behind it when given.
void show_given_length(float value, float marker) { show_given_float(value, marker, 4 | FLOAT_UNITS); }

void show_given_int(int32_t value, const char* unit = "") {
  // Zero is the marker for "not given" with whole numbers. The six extra cells make room for a
  // unit such as rpm behind the number.
  if (value == 0) show_text_value("", TOOL_WIDTH);
  else show_formatted_text(TOOL_WIDTH + 6, "%d%s", static_cast<int>(value), unit);
}

void show_tool_change_row(ToolRow r) {
  const MassChange& m = g_mass_change;
  const CamParams wanted = change_record_params();
  const CamToolBlock& t = wanted.finishing;
  if (r == ToolRow::OK) {
    skip_field_display();
    return;
  }
  // A closed row still shows a blank value, so the display keeps step with the form's rows, and
  // what stood there before the shape changed is overwritten.
  if (!tool_row_open(r, t)) {
    show_text_value("", TOOL_WIDTH);
    show_units_behind(TOOL_WIDTH, FLOAT_UNITS, false);
    return;
  }
  switch (r) {
    case ToolRow::TOOL_NUMBER: show_given_int(t.tool_number); return;
    case ToolRow::SHAPE:
      show_text_value(shape_given(t) ? CAM_TOOL_SHAPE_NAMES[t.shape] : "", CHOICE_WIDTH);
      return;
    case ToolRow::SIZE:
      if (t.size == 0) show_text_value("", CHOICE_WIDTH);
      else if (t.shape == TOOL_SHAPE_TAPERED)
        show_formatted_text(CHOICE_WIDTH, "%.4f \x0e" "degrees", t.size * DEGREES_PER_RADIAN);
      else show_float_value(t.size, TOOL_WIDTH, 4 | FLOAT_UNITS);
      return;
    case ToolRow::TIP: show_given_length(t.tip_diameter, CAM_NOT_GIVEN); return;
    case ToolRow::SURFACE: show_given_length(wanted.surface_z, CAM_NOT_GIVEN); return;
    case ToolRow::RAPID: show_given_length(wanted.rapid_height, 0); return;
    case ToolRow::WIDTH: show_given_length(t.cut_width, CAM_NOT_GIVEN); return;
    case ToolRow::DEPTH: show_given_length(t.cut_depth, CAM_NOT_GIVEN); return;
    case ToolRow::STEP_DOWN: show_given_length(t.step_down, CAM_NOT_GIVEN); return;
    case ToolRow::FEED: show_given_float(t.feed, 0); return;
    case ToolRow::PLUNGE: show_given_int(t.plunge_percent, " %"); return;
    case ToolRow::RPM: show_given_int(t.rpm, " \x0erpm"); return;
    case ToolRow::RAMP: show_given_int(t.ramp_angle); return;
    case ToolRow::STEPOVER: show_given_int(t.stepover_percent, " %"); return;
    case ToolRow::FIRST_STEPOVER: show_given_length(t.first_stepover, CAM_NOT_GIVEN); return;
    case ToolRow::ALLOWANCE: show_given_length(wanted.finish_allowance, CAM_NOT_GIVEN); return;
    case ToolRow::DIRECTION:
      show_text_value(wanted.cut_direction <= 1 ? DIRECTION_NAMES[wanted.cut_direction] : "", CHOICE_WIDTH);
      return;
    case ToolRow::SECOND_FEED: show_given_float(t.second_pass_feed, 0); return;
    case ToolRow::SECOND_RPM: show_given_int(t.second_pass_rpm, " \x0erpm"); return;
    case ToolRow::SECOND_DEPTH: show_given_length(t.second_pass_depth, 0); return;
    case ToolRow::TYPE_FILTER: show_type_filter(); return;
    case ToolRow::TOOL_FILTER: show_given_int(m.tool_filter); return;
    case ToolRow::LAYER_FROM: show_change_layer(m.layer_from); return;
    case ToolRow::LAYER_TO: show_change_layer(m.layer_to); return;
    case ToolRow::HIDDEN: show_text_value(NO_YES[m.include_hidden != 0 ? 1 : 0], YES_NO_WIDTH); return;
    case ToolRow::MARKED: show_text_value(NO_YES[m.marked_only != 0 ? 1 : 0], YES_NO_WIDTH); return;
    case ToolRow::OK:
    case ToolRow::NONE: return;
  }
}

void show_tool_change_rows() {
  // Two counts are enough for four forms: the centerline and all-tools forms both have 24 rows,
  // the finishing and roughing forms both 26, as the assertions above hold them to.
  const int rows = area_dialog() ? FORM_CHANGE_FINISHING_FIELDS : FORM_CHANGE_CENTERLINE_FIELDS;
  for (int row = 0; row < rows; ++row) show_tool_change_row(tool_row(row));
  draw_ok_cancel();
}

// The pass must run in this order: the edit may change a shape or a size, and the rows shown after
// it then reflect the new state before the pass is closed.
EventCode tool_change_handler() {
  const EventCode result = edit_current_field(edit_tool_change_row);
  show_every_field(show_tool_change_rows);
  return end_field_handler(result);
}

// Runs one of the tool dialogs; true when it was accepted.
bool run_tool_change_dialog(int option) {
  // The flags decide what the rows mean, so they must be set before run_dialog starts calling the
  // handlers. hide_second_pass empties the second pass rows when both tools are changed, and
  // roughing_variant brings in the allowance row. Options without a case of their own use the
  // centerline form.
  MassChange& m = g_mass_change;
  MachiningCommandState& s = g_machining_commands;
  int form = MSG_FORM_CHANGE_CENTERLINE;
  switch (option) {
    case CHANGE_BOTH_TOOLS: form = MSG_FORM_CHANGE_ALL_TOOLS; m.hide_second_pass = 1; break;
    case CHANGE_FINISHING_TOOL:
    case CHANGE_FINISHING_MARKED: form = MSG_FORM_CHANGE_FINISHING; break;
    case CHANGE_ROUGHING_TOOL:
    case CHANGE_ROUGHING_MARKED: form = MSG_FORM_CHANGE_ROUGHING; m.roughing_variant = 1; break;
    default: break;
  }
  s.tool_dialog_is_area = form == MSG_FORM_CHANGE_FINISHING || form == MSG_FORM_CHANGE_ROUGHING ? 1 : 0;
  // The values start past the widest label ("Hidden layers too?" is longer than the first).
  g_field.next_form_place.label_width = widest_form_label(form) + 1;
  const bool accepted = run_dialog(form, form == MSG_FORM_CHANGE_CENTERLINE || form == MSG_FORM_CHANGE_ALL_TOOLS
                                             ? change_tool_field
                                             : change_rough_tool_field) == 1;
  // Cleared on acceptance and on cancel alike, so a later dialog does not start with the area
  // layout.
  s.tool_dialog_is_area = 0;
  return accepted;
}

}  // namespace

// ---- Groups ---------------------------------------------------------------------------------------

int set_machining_group(int mask) {
  MachiningCommandState& s = g_machining_commands;
  const std::string text = std::string("Enter the machining \vgroup number\x13 you want to set the \v") +
                           (mask == ITEM_FLAG_MARKED ? "marked" : "selected") + "\x13 items to.\n\n";
  show_text_box(text.c_str(), TEXTBOX_TOP);
  // The one-number dialog works on these globals: the start value and the range go in, and the
  // typed number comes out in g_dialog_number. The last group used is offered again.
  g_dialog_number = s.last_group;
  g_dialog_number_range = {-GROUP_MOST, GROUP_MOST};
  g_field.initial_field = 1;  // the number, as the box above it asks
  const int accepted = run_dialog(MSG_FORM_MACHINING_GROUP, one_number_dialog_field);
  // The range and the box are put away before the test for cancel, so that both ways out leave
  // nothing behind; a range left standing could limit the next dialog that asks for a number.
  g_dialog_number_range = {};
  close_top_popup();
  // The dialog's window leaves its box behind: the page is drawn again under it.
  g_drawing_page.full_redraw = 1;
  if (accepted == 0) return 0;
  // The field kept the number inside the groups, and said so; a start value from elsewhere too.
  const int32_t group = std::clamp<int32_t>(g_dialog_number, -GROUP_MOST, GROUP_MOST);
  // The number is remembered even when no item turns out to be marked or selected, so the user
  // need not type it again after marking some.
  s.last_group = group;
  const int count = set_group_on_items(static_cast<uint8_t>(mask), static_cast<int16_t>(group));
  if (count == 0) {
    show_box(GROUP_NONE_SELECTED_TEXT);
    return 0;
  }
  // Reached just when items were really set; a cancelled dialog or an empty selection does not
  // mark the machining as changed.
  mark_machining_changed();
  show_box(formatted("Success - set %d items", count));
  return count;
}

int pick_group_number(const char* prompt) {
  // Stays -1 until an item or a typed number supplies a group. The handlers below hold a reference
  // to it, which is sound because the picker runs to its end inside this function.
  int group = -1;
  ItemPicker p;
  p.prompt = prompt;
  p.hover = [](const DrawingItem*) { show_hovered_group(); };
  p.pick = [&group](DrawingItem* item) {
    const GeometryBlock* block = item_block(item);
    // An item without a geometry block, or one that is a drawing aid, has no group to give. The
    // user is told and the picking continues.
    if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID) {
      show_box(GROUP_NOT_MACHINED_TEXT);
      return PickStep::GO_ON;
    }
    group = block_machining_group(block);
    return PickStep::END;
  };
  p.key = [&group](EventCode code) {
    // The range is tested before strchr for two reasons: a code of 0 would match the end of the
    // string, and strchr looks at one char, so a code such as 305 would pass for 49, the digit 1.
    if (code <= 0 || code >= 256 || std::strchr(NUMBER_KEYS, static_cast<int>(code)) == nullptr)
      return PickStep::NOT_TAKEN;
    // The key that opened the line is already part of the number, so it goes back into the input
    // for read_value_line to read as the first character.
    push_input_code(code);
    // The line starts empty: the key pushed back is its first character, not the one that
    // opened the last value line.
    g_coord.value_line_first = 0;
    std::string typed;
    if (read_value_line(GROUP_TYPED_PROMPT, 1, &typed) <= 0) return PickStep::GO_ON;
    // A group is a whole number of the groups: a fraction, or a number outside them, is
    // refused with a word, as every typed group number is, and the picker waits on.
    const double value = g_coord.entry.current.x;
    if (value != std::trunc(value)) {
      refuse_field_value(("\"" + typed + "\" is not a whole number: no group is taken.").c_str());
      return PickStep::GO_ON;
    }
    if (value < 1 || value > GROUP_MOST) {
      refuse_field_value((format_float_text(value, FLOAT_SIX_DECIMALS) + " is outside 1 to " +
                          std::to_string(GROUP_MOST) + ": no group is taken.").c_str());
      return PickStep::GO_ON;
    }
    group = static_cast<int>(value);
    return PickStep::END;
  };
  // A picker that ends with another result gives -1 whatever group holds, and the callers take a
  // negative number as a cancel.
  return run_item_picker(p) == 0 ? group : -1;
}

int move_machining_group() {
  int source = -1;
  int count = 0;
  // Asks again until the chosen group has items. select_group_items flags them, and those flags
  // are what the move below works on, so the second pick must not disturb them.
  for (;;) {
    source = pick_group_number(GROUP_SOURCE_PROMPT);
    if (source < 0) return 0;
    count = select_group_items(static_cast<int16_t>(source));
    if (count > 0) break;
    show_box(GROUP_EMPTY_TEXT);
  }
  // The picker is given a pointer to this text, so the buffer has to live until pick_group_number
  // returns.
  char prompt[320];
  std::snprintf(prompt, sizeof prompt,
                "You selected group #\v%d\x13, which has \v%d\x13 items in it.\nNow select an item "
                "from the group you want to\nmove those %d items to, or type a group number.",
                source, count, count);
  const int target = pick_group_number(prompt);
  int moved = 0;
  // A cancelled second pick moves nothing but still goes on to the clearing below.
  if (target >= 0) {
    moved = move_flagged_items_to_group(static_cast<int16_t>(target));
    if (moved == 0) {
      show_box(GROUP_NONE_TEXT);
    } else {
      mark_machining_changed();
      show_box(formatted("Set %d items", moved));
    }
  }
  // The flags are dropped after a move, an empty move and a cancel alike; left standing, they
  // would carry these items into the next move.
  clear_group_flags();
  return moved;
}

// ---- Re-ordering -------------------------------------------------------------------------------------

EventCode reorder_options_field() {
  // The lambdas capture nothing, so they convert to the plain function pointers the field pass
  // takes. The answers go into g_machining_commands and are offered again the next time the dialog
  // opens.
  EventCode (*const edit)(int row) = [](int row) -> EventCode {
    MachiningCommandState& m = g_machining_commands;
    if (row == REORDER_ROW_BY_LAYER) return edit_yes_no(&m.reorder_by_layer);
    if (row == REORDER_ROW_EITHER_END) return edit_yes_no(&m.reorder_either_end);
    return ok_cancel_field();
  };
  return field_pass_showing_values(edit, [] {
    const MachiningCommandState& m = g_machining_commands;
    skip_field_display();
    show_text_value(NO_YES[m.reorder_by_layer != 0 ? 1 : 0], YES_NO_WIDTH);
    show_text_value(NO_YES[m.reorder_either_end != 0 ? 1 : 0], YES_NO_WIDTH);
    draw_ok_cancel();
  });
}

int reorder_items_command() {
  if (run_dialog(MSG_FORM_REORDER_OPTIONS, reorder_options_field) == 0) return -27;
  const MachiningCommandState& s = g_machining_commands;
  const int result = reorder_items(s.reorder_by_layer, s.reorder_either_end);
  // A tool path follows the order it was made in, so it is cleared when the re-ordering reports a
  // positive result. With zero or a negative result it stays.
  if (result > 0) clear_tool_path();
  return result;
}

// ---- Changes of many items ------------------------------------------------------------------------

EventCode change_layer_field() {
  // Shares its edit function with the filter dialog; the flag tells the show function whether the
  // five filter rows are on the form and has to match it.
  return field_pass_showing_values(edit_change_row, [] { show_change_rows(false); });
}

EventCode change_filter_field() {
  return field_pass_showing_values(edit_change_row, [] { show_change_rows(true); });
}

// Both tool handlers do the same work. Which rows they handle depends on tool_dialog_is_area, set
// by run_tool_change_dialog, not on which of the two is called.
EventCode change_tool_field() { return tool_change_handler(); }

EventCode change_rough_tool_field() { return tool_change_handler(); }

int change_items_command(int option) {
  // The record must exist before the dialogs and the apply functions run, because they read and
  // write the wanted values in it. Once it was created, each way out of this function deletes it.
  if (new_change_record() == nullptr) return 0;
  MassChange& m = g_mass_change;
  int changed = 0;
  bool accepted = false;
  switch (option) {
    case CHANGE_DRAWING_AIDS_MARKED:
      // Needs no dialog, so it counts as accepted at once. Setting marked_only restricts the
      // change to marked items.
      m.marked_only = 1;
      accepted = true;
      changed = make_items_drawing_aids();
      break;
    case CHANGE_OP_AND_LAYER_MARKED:
      m.marked_only = 1;
      accepted = run_dialog(MSG_FORM_CHANGE_LAYER, change_layer_field) == 1;
      if (accepted) changed = apply_op_dialog();
      break;
    case CHANGE_OP_AND_LAYER:
      m.hide_second_pass = 1;  // the type list offers points here
      // The values start one cell past the widest label of the whole form, so that a long filter
      // label does not run into its value.
      g_field.next_form_place.label_width = widest_form_label(MSG_FORM_CHANGE_FILTER) + 1;
      accepted = run_dialog(MSG_FORM_CHANGE_FILTER, change_filter_field) == 1;
      if (accepted) changed = apply_op_dialog();
      break;
    case CHANGE_CENTERLINE_MARKED:
    case CHANGE_FINISHING_MARKED:
    case CHANGE_ROUGHING_MARKED:
      // The marked variants differ from the others by this filter alone and then share the dialog
      // and the change. The user can still switch it off on the marked row of the form.
      m.marked_only = 1;
      [[fallthrough]];
    case CHANGE_BOTH_TOOLS:
    case CHANGE_CENTERLINE_TOOL:
    case CHANGE_FINISHING_TOOL:
    case CHANGE_ROUGHING_TOOL:
      accepted = run_tool_change_dialog(option);
      if (accepted) changed = apply_machining_change(option, change_record_params());
      // A refused tool number changed nothing (the user was told why).
      if (changed < 0) accepted = false;
      break;
    default:
      delete_change_record();
      return 0;
  }
  delete_change_record();
  // An accepted change marks the machining as changed even when it reports 0 items. A negative
  // result is returned to the caller but marks nothing.
  if (accepted) mark_machining_changed();
  return changed;
}

void connect_machining_commands() {
  // The editor calls these commands through function pointers, so this has to run before it uses
  // them. The last one is defined in the machining order module; the others are defined here.
  DrawingCommandEntries& c = g_drawing_commands;
  c.set_machining_group = set_machining_group;
  c.move_machining_group = move_machining_group;
  c.reorder_items_command = reorder_items_command;
  c.change_items_command = change_items_command;
  c.machining_order_command = machining_order_command;
}
