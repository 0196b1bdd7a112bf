/*
 * Carries out two bulk edits on the job's items: spacing texts apart by a fixed step, and applying
 * one arithmetic change per field to machining and text values. A command clears the previous
 * operations, shows a note beside a form, and lets the form's row handlers fill the shared
 * g_text_change. Only when the form is accepted does the worker walk the drawing's list, keep the
 * items that pass item_qualifies, and write new values into their stored records. Texts are then
 * laid out again from those records, and the commands return how many items were taken.
 */
#include "pages/text_mass_change.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cam/machining_block.h"
#include "editor/drawing_page_state.h"
#include "geometry/layers.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "screen/main_form.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/text_numbering.h"
#include "ui/dialog_form.h"
#include "ui/form_pass.h"
#include "ui/message_box.h"
#include "ui/page_entries.h"
#include "ui/layer_list.h"
#include "ui/popups.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

TextChangeOptions g_text_change;

namespace {

// A changed width ratio that ends below this is stored as 0, the same value change_text uses when
// the ratio is to follow from length and height.
constexpr float LEAST_WIDTH_RATIO = 0.001f;
constexpr float MOST_SLANT = 70.0f;
// Width and depth of a shaped tool are tied only while the cut depth is below this; at 100 or
// more, each keeps what its own operation gave it.
constexpr float DEPTH_FROM_WIDTH_BELOW = 100.0f;
constexpr int VALUE_WIDTH = 9;
constexpr int OPERATION_WIDTH = 12;  // "Replace with" whole
constexpr int TOOL_WIDTH = 5;
constexpr int LAYER_WIDTH = 12;
constexpr int YES_NO_WIDTH = 3;
// Positions here and in NO_YES are the stored values: N is 0 and Y is 1, so both must keep the
// same order.
constexpr char YES_NO_LETTERS[] = "NY";
const char* const NO_YES[] = {"N", "Y"};
// The stored operation is used directly as an index into this list, so the order must match the
// CHANGE_* operation values and OPERATION_LETTERS. The null entry ends the list for the picker.
const char* const OPERATION_NAMES[] = {" * ignore *", "Add value", "Multiply by", "Replace with",
                                       nullptr};
constexpr char OPERATION_LETTERS[] = "IAMR";
constexpr char OPERATION_HELP[] =
    "Options: Ignore,  Add to,  Multiply by, or Replace with.\n"
    "Press DELETE or backspace to clear a field.";
constexpr char VALUE_HELP[] = "\nEnter a value for this field.";
constexpr char RESET_BAR[] = "\vO\x13K    \vR\x13" "ESET    \vC\x13" "ANCEL";
// The order of the letters gives the button numbers that edit_change_row tests: O is 0, R is 1 and
// C is 2.
constexpr char RESET_BAR_LETTERS[] = "ORC";
// The note left of the forms, which stand at the screen's right edge: narrow enough for both
// to stand side by side on a screen 85 cells wide.
constexpr int NOTE_ROW = -4;
constexpr int NOTE_COLUMN = -1;
constexpr int NOTE_WIDTH = 21;
// Fields that take signed values.
constexpr bool signed_field(int field) {
  // The anchor and link fields are tested as one range, so a field constant placed between
  // CHANGE_ANCHOR_X and CHANGE_LINK_DY becomes signed as well.
  return field == CHANGE_SURFACE_Z || (field >= CHANGE_ANCHOR_X && field <= CHANGE_LINK_DY) ||
         field == CHANGE_ANGLE || field == CHANGE_SLANT;
}

bool is_typed_character(EventCode code) { return code >= 32 && code <= 255; }
// A key that begins a number.
bool starts_number(EventCode code) {
  return (code >= '0' && code <= '9') || code == '.' || code == '-' || code == '+';
}

// Form 142's filter rows and form 149's.
// The filter's five rows follow one another: tool, lowest and highest layer, all layers, marked.
constexpr int CHANGE_ROW_TOOL = 21, CHANGE_ROW_MARKED = 25;
constexpr int SPACE_ROW_X = 1, SPACE_ROW_Y = 2, SPACE_ROW_TOOL = 5, SPACE_ROW_MARKED = 9;
// filter_field finds its field by the distance from the tool row, 0 to 4, so both forms must keep
// these five rows together and in the same order.
static_assert(CHANGE_ROW_MARKED == CHANGE_ROW_TOOL + 4 && SPACE_ROW_MARKED == SPACE_ROW_TOOL + 4);

// The drawing's items: the current list on the Drawing page and in tests, else the drawing
// window's.
TextLine* drawing_first() {
  TextWindow* w = window_of(g_shared_windows.drawing);
  if (w == nullptr || g_windows.active == w) return g_lists.current.first;
  return w->first_line;
}

// An item with no machining record gives 0, so it fails a filter for a particular tool but passes
// when the filter's tool number is 0.
int16_t finishing_tool_number(const DrawingItem* item) {
  const uint8_t* stored = block_cam_params(item_block(item));
  if (stored == nullptr) return 0;
  CamParams p;
  read_cam_params(stored, &p);
  return p.finishing.tool_number;
}

// The result is a copy: changes to it reach the item only when relayout writes them back.
TextLayout read_layout(DrawingItem* item) {
  TextLayout l;
  read_text_layout(block_text_layout(item_block(item)), &l);
  return l;
}

// The order matters. layout_text_item is given only the item, so the record must hold the new
// values before it runs; the frame comes last because it is taken from the nodes as they stand
// after the layout.
void relayout(DrawingItem* item, const TextLayout& l) {
  uint8_t* stored = block_text_layout(item_block(item));
  write_text_layout(l, stored);
  layout_text_item(item);
  set_text_frame_from_corners(stored, item_nodes(item));
  rebuild_text_frame(stored, item_nodes(item));
}

// A positive link number marks a text placed relative to another one; its link offsets are then
// moved instead of its anchor.
bool follows(const TextLayout& l) { return l.link_number > 0; }

// ---- Space apart ----

// The flagged text with the smallest (X) or largest (Y) key, or null.
DrawingItem* next_text(std::vector<DrawingItem*>* flagged, bool by_x) {
  // A linked text is ranked by its anchor plus its own link offset: an anchor Y of 4 with a
  // link_dy of -1.5 counts as 2.5.
  auto key = [by_x](DrawingItem* item) {
    const TextLayout l = read_layout(item);
    if (by_x) return l.anchor.x + (follows(l) ? l.link_dx : 0.0f);
    return l.anchor.y + (follows(l) ? l.link_dy : 0.0f);
  };
  DrawingItem* best = nullptr;
  float best_key = 0;
  size_t best_at = 0;
  for (size_t k = 0; k < flagged->size(); ++k) {
    DrawingItem* item = (*flagged)[k];
    const float v = key(item);
    // The comparison is strict, so of two texts at the same position the one earlier in the list
    // is taken first.
    if (best == nullptr || (by_x ? v < best_key : v > best_key)) {
      best = item;
      best_key = v;
      best_at = k;
    }
  }
  if (best != nullptr) flagged->erase(flagged->begin() + static_cast<long>(best_at));
  return best;
}

// The list is taken by value because next_text empties it; the caller still needs the full list
// for the other axis and for its count. The offset starts at 0 and changes by one step per text,
// so the first text stays where it is. With a Y step of 2, texts at Y 10, 9 and 8 get offsets 0,
// -2 and -4 and end at 10, 7 and 4.
void space_in(std::vector<DrawingItem*> flagged, bool by_x, float step) {
  float offset = 0.0f;
  while (DrawingItem* item = next_text(&flagged, by_x)) {
    TextLayout l = read_layout(item);
    // A reference, so that the addition below changes the right member of l: the link offset for a
    // linked text, the anchor for a free one.
    float& moved = follows(l) ? (by_x ? l.link_dx : l.link_dy) : (by_x ? l.anchor.x : l.anchor.y);
    moved += offset;
    // For a text on an arc the item itself is shifted by the same offset as well, before relayout
    // stores the new layout.
    if (l.arc_radius > 0.0f && offset != 0.0f) {
      const PointF v = by_x ? PointF{offset, 0.0f} : PointF{0.0f, offset};
      translate_item(item, &v);
    }
    // A length of 0 leaves the length to be worked out from the height and width ratio, so spacing
    // does not stretch or squeeze the text. The entered values are set to agree with it.
    l.length = 0.0f;
    l.entered_height = l.height;
    l.entered_length = 0.0f;
    relayout(item, l);
    offset -= step;
  }
}

// ---- Change parameters ----

int32_t clamp_to_int32(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// Works on the finishing tool's values and the item's heights; the rest of the record is written
// back as it was read. An item without a machining record is left alone.
void change_machining(DrawingItem* item) {
  uint8_t* stored = block_cam_params(item_block(item));
  if (stored == nullptr) return;
  CamParams p;
  read_cam_params(stored, &p);
  CamToolBlock& t = p.finishing;
  // Both operations are applied before the tie between them is settled, since the test below looks
  // at the new depth. If both were changed, the width wins and the depth typed by the user is
  // replaced by the calculated one.
  const bool width_changed = apply_change_to_float(CHANGE_CUT_WIDTH, &t.cut_width);
  const bool depth_changed = apply_change_to_float(CHANGE_CUT_DEPTH, &t.cut_depth);
  // A shaped tool ties width and depth: the changed one decides the other.
  if (t.shape != TOOL_SHAPE_FLAT) {
    if (width_changed && t.cut_depth < DEPTH_FROM_WIDTH_BELOW)
      t.cut_depth = depth_from_cut_width(t.cut_width, t.shape, t.size, t.tip_diameter);
    else if (!width_changed && depth_changed && t.cut_depth < DEPTH_FROM_WIDTH_BELOW)
      t.cut_width = cut_width_from_depth(t.cut_depth, t.shape, t.size, t.tip_diameter);
  }
  apply_change_to_float(CHANGE_RAPID_HEIGHT, &p.rapid_height);
  apply_change_to_float(CHANGE_SURFACE_Z, &p.surface_z);
  apply_change_to_float(CHANGE_XY_FEED, &t.feed);
  apply_change_to_int(CHANGE_SPINDLE_SPEED, &t.rpm);
  write_cam_params(p, stored);
}

// Applies the text fields to a copy of the layout, brings them into range, settles which dimension
// follows from the others, and stores everything with one relayout.
void change_text(DrawingItem* item) {
  TextLayout l = read_layout(item);
  // The old values are kept to tell afterwards which dimensions really changed.
  const float length = l.length, height = l.height, ratio = l.width_factor;
  const float spacing = l.spacing;
  apply_change_to_float(CHANGE_ANCHOR_X, &l.anchor.x);
  apply_change_to_float(CHANGE_ANCHOR_Y, &l.anchor.y);
  apply_change_to_float(CHANGE_LINK_DX, &l.link_dx);
  apply_change_to_float(CHANGE_LINK_DY, &l.link_dy);
  apply_change_to_float(CHANGE_LENGTH, &l.length);
  apply_change_to_float(CHANGE_HEIGHT, &l.height);
  // The limit is applied only when the ratio had an operation, so a small ratio already stored is
  // not touched by a change to other fields.
  if (apply_change_to_float(CHANGE_WIDTH_RATIO, &l.width_factor) &&
      l.width_factor < LEAST_WIDTH_RATIO)
    l.width_factor = 0.0f;
  // The form works in percent while the record holds a fraction: a stored 0.2 with "Add value" 5
  // becomes 20 + 5 = 25 percent, stored as 0.25.
  float percent = l.spacing * 100.0f;
  if (apply_change_to_float(CHANGE_SPACING, &percent)) l.spacing = percent / 100.0f;
  if (apply_change_to_float(CHANGE_ANGLE, &l.angle)) {
    // fmod keeps the sign of its first operand, so a negative angle needs a full turn added: 370
    // becomes 10, and -30 becomes 330.
    l.angle = std::fmod(l.angle, 360.0f);
    if (l.angle < 0.0f) l.angle += 360.0f;
  }
  if (apply_change_to_float(CHANGE_SLANT, &l.slant)) l.slant = std::clamp(l.slant, -MOST_SLANT, MOST_SLANT);
  apply_change_to_float(CHANGE_ARC_RADIUS, &l.arc_radius);
  // Two of length, height and width ratio decide the third: a new length with the height kept
  // gives a new ratio; a new height, ratio or spacing gives a new length.
  const bool length_new = l.length != length;
  const bool height_new = l.height != height;
  const bool ratio_new = l.width_factor != ratio;
  if (length_new && !height_new) l.width_factor = 0.0f;
  else if (height_new || ratio_new || l.spacing != spacing) l.length = 0.0f;
  l.entered_height = l.height;
  l.entered_length = l.length;
  relayout(item, l);
}

// ---- The forms ----

void show_note(int message) {
  if (get_message(message) < 0) return;
  message_box(NOTE_ROW, NOTE_COLUMN, NOTE_WIDTH, message_text(), MSGBOX_POPUP, nullptr, 0,
              nullptr, 0, nullptr);
}

EventCode layer_bound_field(uint8_t* layer) {
  return edit_value_field({layer, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, LAYER_WIDTH);
}

// The "no bound" value is not a layer to be named, so it is shown as an empty field.
void show_layer_bound(uint8_t layer) {
  if (layer == CHANGE_NO_LAYER_BOUND) show_text_value("", LAYER_WIDTH);
  else show_layer_name_field(layer);
}

// Shared by both forms: tool_row is where the filter begins in the calling form. The default case
// serves the fifth row, so callers must pass only rows within the filter.
EventCode filter_field(int row, int tool_row) {
  TextChangeOptions& o = g_text_change;
  switch (row - tool_row) {
    case 0: return edit_value_field({&o.tool_number, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, TOOL_WIDTH);
    case 1: return layer_bound_field(&o.lowest_layer);
    case 2: return layer_bound_field(&o.highest_layer);
    case 3: return cycle_list_field(YES_NO_LETTERS, &o.all_layers, 0, YES_NO_WIDTH);
    default: return cycle_list_field(YES_NO_LETTERS, &o.only_marked, 0, YES_NO_WIDTH);
  }
}

// None of these calls names its row, so their order must stay that of the filter's rows on the
// form.
void show_filter() {
  const TextChangeOptions& o = g_text_change;
  show_int_or_blank(o.tool_number, TOOL_WIDTH);
  show_layer_bound(o.lowest_layer);
  show_layer_bound(o.highest_layer);
  show_choice_value(NO_YES, o.all_layers != 0 ? 1 : 0, YES_NO_WIDTH);
  show_choice_value(NO_YES, o.only_marked != 0 ? 1 : 0, YES_NO_WIDTH);
}

EventCode edit_space_row(int row) {
  TextChangeOptions& o = g_text_change;
  if (row == 0) return ok_cancel_field();
  if (row == SPACE_ROW_X || row == SPACE_ROW_Y) {
    float* step = row == SPACE_ROW_X ? &o.x_step : &o.y_step;
    return edit_value_field({step, 0}, FIELD_FLOAT | FIELD_MINUS, FIELD_OPTIONS_USUAL, VALUE_WIDTH);
  }
  if (row >= SPACE_ROW_TOOL && row <= SPACE_ROW_MARKED) return filter_field(row, SPACE_ROW_TOOL);
  // Rows between pass the cursor on.
  return pass_over_field();
}

// Form 142's operation column (0) or value column (1) of a field row.
EventCode edit_change_row(int row) {
  // Row numbers from CHANGE_CUT_WIDTH up serve directly as indexes into the operation and value
  // arrays, so the form's rows and the CHANGE_* fields must be numbered alike. Row 7 holds no
  // field and is passed over.
  TextChangeOptions& o = g_text_change;
  if (row == 0) {
    const EventCode r = button_bar_field(RESET_BAR, RESET_BAR_LETTERS, 0);
    if (r == 0) return WINDOW_ACCEPT;
    if (r == 1) {
      reset_change_options();
      // The reset alters values all over the form, so every row is flagged for redrawing, not just
      // the current one.
      std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      return 0;
    }
    return r == 2 ? KEY_ESC : r;
  }
  if (row >= CHANGE_CUT_WIDTH && row < CHANGE_FIELD_COUNT && row != 7) {
    TextWindow* w = g_windows.active;
    // The lowest bit of the cursor column tells the two halves of a row apart: even is the
    // operation, odd the value. The code below switches halves by setting or clearing that bit.
    const bool value_column = w != nullptr && (w->cursor_column & 1) != 0;
    if (!value_column) {
      show_status_line(OPERATION_HELP);
      // A number typed on the operation is the value: it goes to the value column (a value
      // typed while the field is ignored replaces, or it would change nothing).
      const EventCode typed = read_window_event(OPERATION_WIDTH);
      if (starts_number(typed) && w != nullptr) {
        if (o.operation[row] == CHANGE_IGNORE) o.operation[row] = CHANGE_REPLACE;
        w->cursor_column |= 1;
        // The operation may just have turned from Ignore into Replace, so the row's text has to be
        // drawn again. The size check guards the index into the redraw list.
        if (static_cast<size_t>(row) < g_field.redraw.size()) g_field.redraw[row] = 1;
        return 0;
      }
      if (!is_typed_character(typed)) push_input_code_front(typed);
      // The list of operations opens on the field, not in the form's corner.
      const EventCode r = pick_string_field(OPERATION_NAMES, "", g_field.display_row,
                                            g_field.value_column, &o.operation[row],
                                            OPERATION_WIDTH, OPERATION_LETTERS);
      // Clearing a field means ignoring it. The number typed earlier stays in o.value but has no
      // effect while the operation is Ignore.
      if (r == KEY_DEL || r == -KEY_DEL || r == KEY_BACKSPACE || r == -KEY_BACKSPACE) {
        o.operation[row] = CHANGE_IGNORE;
        return FIELD_CHANGED;
      }
      if (r == KEY_RIGHT && w != nullptr) {
        w->cursor_column |= 1;
        return 0;
      }
      return r;
    }
    show_status_line(VALUE_HELP);
    const uint32_t flags = FIELD_FLOAT | (signed_field(row) ? FIELD_MINUS : 0);
    // The value is typed where it is shown, right of the operation's name.
    const int operation_column = g_field.value_column;
    // g_field is shared by the field editors, so the column is moved only for this one call and
    // put back before any return. The shift of 12 + 1 cells matches the padded name and space that
    // show_change_values prints.
    g_field.value_column = operation_column + OPERATION_WIDTH + 1;
    const EventCode r = edit_value_field({&o.value[row], 0}, flags, FIELD_OPTIONS_USUAL, VALUE_WIDTH);
    g_field.value_column = operation_column;
    if (r == KEY_LEFT && w != nullptr) {
      w->cursor_column &= ~1;
      return 0;
    }
    return r;
  }
  if (row >= CHANGE_ROW_TOOL && row <= CHANGE_ROW_MARKED) return filter_field(row, CHANGE_ROW_TOOL);
  return pass_over_field();
}

// The frame common to both commands; change is the worker that runs after the form is accepted and
// returns its count. A cancelled form returns 0 without touching any item, though filter choices
// made in it remain in g_text_change.
template <typename Run>
int run_with_note(int note, int form, EventCode (*handler)(), Run change) {
  TextChangeOptions& o = g_text_change;
  const float x = o.x_step, y = o.y_step;
  reset_change_options();
  o.x_step = x;
  o.y_step = y;
  // Recorded before the worker runs, because item_qualifies applies the "only marked" choice only
  // when this is set.
  o.drawing_page = g_drawing_page.active != 0;
  show_note(note);
  // The values start past the widest label ("All layers, or only those shown?" is far longer
  // than the first), so that none is drawn over a label.
  g_field.next_form_place.label_width = widest_form_label(form) + 1;
  const int accepted = run_dialog(form, handler);
  close_top_popup();
  if (accepted != 1) return 0;
  const int changed = change();
  // Marking the job and asking for a redraw are skipped when no item qualified.
  if (changed > 0) {
    mark_job_changed();
    g_form.redraw_level = 1;
  }
  return changed;
}

}  // namespace

// Clears the operations, values and layer bounds. The tool number, the two yes/no choices and the
// spacing steps are not touched, so they carry over to the next use of a form.
void reset_change_options() {
  TextChangeOptions& o = g_text_change;
  std::fill(std::begin(o.operation), std::end(o.operation), CHANGE_IGNORE);
  std::fill(std::begin(o.value), std::end(o.value), 0.0f);
  o.lowest_layer = o.highest_layer = CHANGE_NO_LAYER_BOUND;
}

// The single test of whether an item takes part; every condition must hold. Selection is required
// whatever the filter says, and drawing aids never take part.
bool item_qualifies(const DrawingItem* item, bool texts_only) {
  const TextChangeOptions& o = g_text_change;
  if (item == nullptr || (item_flags(item) & ITEM_FLAG_SELECTED) == 0) return false;
  if (texts_only && item->kind != ITEM_TEXT) return false;
  if (o.only_marked != 0 && o.drawing_page &&
      (item_flags(item) & (ITEM_FLAG_MARKED | ITEM_FLAG_HAS_MARKED_NODES)) == 0)
    return false;
  const GeometryBlock* block = item_block(item);
  if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID) return false;
  const uint8_t layer = block->layer;
  // Both bounds are inclusive and each may be absent by itself: lowest 3 and highest 5 let through
  // layers 3, 4 and 5, while lowest 3 alone lets through 3 and above.
  if (o.lowest_layer != CHANGE_NO_LAYER_BOUND && layer < o.lowest_layer) return false;
  if (o.highest_layer != CHANGE_NO_LAYER_BOUND && layer > o.highest_layer) return false;
  // Unless all layers are asked for, items on hidden layers are left out even when their layer
  // lies within the bounds.
  if (o.all_layers == 0 && g_layers.visibility[layer] == 0) return false;
  return o.tool_number == 0 || finishing_tool_number(item) == o.tool_number;
}

// Returns true when an operation was applied, even if the number came out the same, such as adding
// 0. An ignored field or a field number out of range leaves the value alone and returns false.
bool apply_change_to_float(int field, float* value) {
  if (field <= 0 || field >= CHANGE_FIELD_COUNT) return false;
  const float v = g_text_change.value[field];
  switch (g_text_change.operation[field]) {
    case CHANGE_ADD: *value += v; break;
    case CHANGE_MULTIPLY: *value *= v; break;
    case CHANGE_REPLACE: *value = v; break;
    default: return false;
  }
  mark_job_changed();
  return true;
}

bool apply_change_to_int(int field, int32_t* value) {
  if (field <= 0 || field >= CHANGE_FIELD_COUNT) return false;
  const double v = g_text_change.value[field];
  // The sum is done in double because a float cannot hold every int32 exactly. The fraction goes
  // at the end: 18001 multiplied by 1.5 is 27001.5 and is stored as 27001.
  double result = *value;
  switch (g_text_change.operation[field]) {
    case CHANGE_ADD: result += v; break;
    case CHANGE_MULTIPLY: result *= v; break;
    case CHANGE_REPLACE: result = v; break;
    default: return false;
  }
  // A result beyond the type is held at its end, never wrapped.
  *value = clamp_to_int32(result);
  mark_job_changed();
  return true;
}

// The texts are gathered first because spacing follows their positions, not their order in the
// list. The result counts every text gathered, including the one that stays in place; with both
// steps 0 nothing is written and the result is 0.
int space_text_items() {
  std::vector<DrawingItem*> flagged;
  for (TextLine* line = drawing_first(); line != nullptr; line = line->next)
    if (item_qualifies(line, true) && line_is_text_item(line)) flagged.push_back(line);
  const TextChangeOptions& o = g_text_change;
  if (flagged.empty() || (o.x_step == 0.0f && o.y_step == 0.0f)) return 0;
  // The X pass stores its results before the Y pass reads the layouts again, so a text can move
  // along both axes.
  if (o.x_step != 0.0f) space_in(flagged, true, o.x_step);
  if (o.y_step != 0.0f) space_in(flagged, false, o.y_step);
  mark_job_changed();
  return static_cast<int>(flagged.size());
}

// Unlike spacing, this takes items of any kind: machining values change on all that qualify, text
// values only on texts. The count is of qualifying items, whether or not an operation altered
// them.
int change_text_parameters() {
  int changed = 0;
  for (TextLine* line = drawing_first(); line != nullptr; line = line->next) {
    if (!item_qualifies(line, false)) continue;
    change_machining(line);
    if (line_is_text_item(line)) change_text(line);
    ++changed;
  }
  return changed;
}

namespace {

void show_space_values() {
  const TextChangeOptions& o = g_text_change;
  // The display calls run down the form's rows in order, so the rows without a value shown here
  // need a skip to keep the later values in their places.
  skip_field_display();
  show_float_value(o.x_step, VALUE_WIDTH, FLOAT_UNITS);
  show_float_value(o.y_step, VALUE_WIDTH, FLOAT_UNITS);
  skip_field_display();
  skip_field_display();
  show_filter();
  draw_ok_cancel();
}

void show_change_values() {
  const TextChangeOptions& o = g_text_change;
  skip_field_display();
  for (int field = CHANGE_CUT_WIDTH; field < CHANGE_FIELD_COUNT; ++field) {
    if (field == 7) {
      skip_field_display();
      continue;
    }
    // An ignored field is printed as blanks over the full 12 + 9 + 1 = 22 cells, which also covers
    // an operation and value shown there before.
    if (o.operation[field] == CHANGE_IGNORE) show_formatted_text(OPERATION_WIDTH + VALUE_WIDTH + 1, "%s", "");
    else
      show_formatted_text(OPERATION_WIDTH + VALUE_WIDTH + 1, "%-*s %g", OPERATION_WIDTH,
                          OPERATION_NAMES[o.operation[field]], static_cast<double>(o.value[field]));
  }
  skip_field_display();
  skip_field_display();
  show_filter();
  button_bar_field(RESET_BAR, RESET_BAR_LETTERS, -1);
}

}  // namespace

// Handler given to run_dialog for the spacing form; it pairs the row editor with the routine that
// shows the values, and the two must agree on the row layout.
EventCode space_apart_field() {
  return field_pass_showing_values(edit_space_row, show_space_values);
}

EventCode change_parameters_field() {
  return field_pass_showing_values(edit_change_row, show_change_values);
}

// Returns the number of texts spaced, or 0 if the form was cancelled, no text qualified or both
// steps were 0.
int space_text_items_command() {
  return run_with_note(MSG_NOTE_SPACE_TEXT_ITEMS, MSG_FORM_SPACE_TEXT_ITEMS, space_apart_field,
                       space_text_items);
}

int change_text_parameters_command() {
  return run_with_note(MSG_NOTE_CHANGE_TEXT_PARAMETERS, MSG_FORM_CHANGE_TEXT_PARAMETERS,
                       change_parameters_field, change_text_parameters);
}
