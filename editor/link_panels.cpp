// The polyline's two panels in the side panel: the header of the whole item and the panel of
// one link, run as catalogue dialogs with the field handlers here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/drawing_commands.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/item_inspector.h"
#include "editor/item_pages.h"
#include "geometry/float2d.h"
#include "geometry/geometry2d.h"
#include "geometry/item_motion.h"
#include "records/job_settings.h"
#include "screen/display_mode.h"
#include "screen/text_output.h"
#include "screen/main_form.h"
#include "store/float_text.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"

namespace {

constexpr int VALUE_WIDTH = 13;
constexpr int PRECISION = 9;
// Lengths and coordinates carry the unit flag; the angle is shown with PRECISION alone, because it
// is in degrees whatever the job's units are.
constexpr int LENGTH_FLAGS = PRECISION | FLOAT_UNITS;
constexpr int NAME_WIDTH = 36;
// Rows 0 to 15 belong to the link's own values, so the navigation rows start at 16; showing and
// editing both rely on these bounds.
constexpr int FIRST_NAV_ROW = 16;
constexpr int LAST_NAV_ROW = 22;
// The header's machining rows, after a blank row under "Go to link #"; one blank row follows.
constexpr int FIRST_HEADER_CAM_ROW = 6;
constexpr int LAST_HEADER_CAM_ROW = FIRST_HEADER_CAM_ROW + CAM_PANEL_ROWS - 1;
// The machining rows must end above the navigation rows, or one row would have two meanings in
// edit_header_row.
static_assert(LAST_HEADER_CAM_ROW < NAV_ROW_LOCK);
constexpr char HEADER_QUICK_FIELDS[] = "1ABCDF";
constexpr int HEADER_QUICK_OFFSET = 6;
constexpr char LINK_QUICK_FIELDS[] = "02:ABCDF";
// Where the header shown in passing writes the item's length: rows above the screen's bottom,
// columns left of its right edge.
constexpr int TOTAL_LENGTH_ROWS_UP = 3;
constexpr int TOTAL_LENGTH_COLUMNS = 28;  // "Total length: ", a length and its unit

const char* const LINK_TYPE_CHOICES[] = {"Rigid \vLine", "\vFlexible line", "\vSpline",
                                         "\vBezier", "\vEmpty Gap", nullptr};
// Entry k is the code of line k in LINK_TYPE_CHOICES, so both lists must keep the same order and
// length, the closing nullptr aside.
constexpr float LINK_TYPE_CODES[] = {LINK_RIGID_LINE, LINK_FLEXIBLE_LINE, LINK_SPLINE,
                                     LINK_BEZIER, LINK_GAP};
const char* const NODE_KIND_NAMES[] = {"Loose", "Tangent", nullptr};
const char* const SYMMETRY_CHOICES[] = {"None", "Dual", nullptr};
const char* const NO_YES[] = {"No", "Yes", nullptr};

// The values the panels show, recomputed from the links at every call.
struct PanelValues {
  char name[NAME_WIDTH + 1] = {};
  uint8_t closed = 0;
  int32_t link_count = 0;
  uint8_t symmetry = 0;
  // Only an entry field: it is set to 0 before each edit and never read from the item.
  int32_t go_to = 0;
  float start_x = 0, start_y = 0, start_z = 0;
  float length = 0, angle = 0;  // angle in degrees
  float end_x = 0, end_y = 0, end_z = 0;
};
// The field handlers edit these values in place and then write them to the links. Whatever a
// handler does not write back is lost at the next read_values.
PanelValues g_values;

DrawingItem* item() { return g_panel.panel_item; }
// The header's negative panel_link gives the first record, so the result always points into the
// item's records as long as the item has links.
LinkRecord* link_record() { return item_nodes(item()) + std::max<int>(g_panel.panel_link, 0); }
bool one_link() { return item_link_count(item()) < 2; }
bool on_symmetry_line() { return item_is_dual(item()) && g_panel.panel_link == 0; }
// An item of n links has n + 1 records. With four links, link 3 ends on record 4, the closing
// record.
bool end_is_closing() { return g_panel.panel_link >= item_link_count(item()) - 1; }

void read_values() {
  PanelValues& v = g_values;
  DrawingItem* it = item();
  std::snprintf(v.name, sizeof v.name, "%s", it->text.c_str());
  // An item with a single link is never shown as closed, whatever item_is_closed says of it.
  v.closed = item_is_closed(it) && !one_link() ? 1 : 0;
  v.link_count = panel_link_count(it);
  v.symmetry = item_is_dual(it) ? 1 : 0;
  // The header has no link of its own, so the fields below keep the values of an earlier call and
  // must not be used there.
  if (g_panel.panel_link < 0) return;
  const LinkRecord* r = link_record();
  v.start_x = r->point.x;
  v.start_y = r->point.y;
  v.start_z = r->z;
  v.end_x = r[1].point.x;
  v.end_y = r[1].point.y;
  v.end_z = r[1].z;
  v.length = point_distance(&r->point, &r[1].point);
  // Held in degrees for the user; edit_link_row divides by the same factor before it hands the
  // angle back.
  v.angle = static_cast<float>(point_angle(&r->point, &r[1].point) * DEGREES_PER_RADIAN);
}

EventCode float_field(float* value) {
  return edit_value_field({value, 0}, FIELD_FLOAT | FIELD_MINUS, FIELD_OPTIONS_USUAL, VALUE_WIDTH);
}

// ---- the navigation rows ----

// The button of a navigation row, or 0 when the row has none here.
int nav_code(int row) {
  DrawingItem* it = item();
  const bool header = g_panel.panel_link == PANEL_HEADER;
  const bool dual = item_is_dual(it);
  const int n = item_link_count(it);
  const int link = g_panel.panel_link;
  const bool right = g_panel.nav_direction != 0;
  switch (row) {
    // The header offers the way back only when a link was remembered; a link's panel leads to the
    // header on the same row.
    case NAV_ROW_GO: return header ? (g_panel.panel_link_saved >= 0 ? NAV_GO_BACK : 0) : NAV_HEADER;
    case NAV_ROW_FIRST:
      if (link == 0) return 0;
      // The header knows only "First"; on a link, nav_direction chooses which button of the pair
      // Enter will press.
      return header ? NAV_FIRST : (right ? NAV_PREV : NAV_FIRST);
    case NAV_ROW_LAST:
      if (link == n - 1) return 0;
      return header ? NAV_LAST : (right ? NAV_NEXT : NAV_LAST);
    case NAV_ROW_ADD:
      // Tested before the header case, so a symmetric item shows this button on its header as well
      // as on its links.
      if (dual) return NAV_SYMMETRY_LINE;
      if (header) return 0;
      // The only link of an item is both first and last; testing the end first gives it "Add link
      // to end".
      if (link == n - 1) return NAV_ADD_END;
      if (link == 0 && n >= 2) return NAV_ADD_FRONT;
      return 0;
    case NAV_ROW_DELETE:
      if (dual || header || n < 2) return 0;
      // Only an outer link can go, and never the last one left. With five links, panel_link 0 and
      // 4 offer the button and 1 to 3 do not.
      return link == 0 || link == n - 1 ? NAV_DELETE_LINK : 0;
    default: return 0;
  }
}

const char* nav_caption(int code) {
  switch (code) {
    case NAV_GO_BACK: return "Go back";
    case NAV_HEADER: return "Header/Tool/CAM";
    case NAV_FIRST: return "First";
    case NAV_PREV: return "Prev";
    case NAV_LAST: return "Last";
    case NAV_NEXT: return "Next";
    case NAV_SYMMETRY_LINE: return "Symmetry line";
    case NAV_ADD_END: return "Add link to end";
    case NAV_ADD_FRONT: return "Add link to front";
    case NAV_DELETE_LINK: return "Delete this link";
    // A row without a button has code 0 and gets an empty caption, which still fills its place in
    // the row order.
    default: return "";
  }
}

void show_nav_rows(int first_row) {
  for (int row = first_row; row <= LAST_NAV_ROW; ++row) {
    // A panel being edited shows its buttons on these rows.
    if (row < NAV_ROW_GO || g_panel.display_only == 0) {
      show_blank_value(1);
      continue;
    }
    int code = nav_code(row);
    // The header is left out because it has no Prev and Next; there the plain caption is shown.
    if ((row == NAV_ROW_FIRST || row == NAV_ROW_LAST) && g_panel.panel_link >= 0 && code != 0) {
      // Both choices side by side, the active one in the highlight.
      const bool right = g_panel.nav_direction != 0;
      const char* a = row == NAV_ROW_FIRST ? "First" : "Last";
      const char* b = row == NAV_ROW_FIRST ? "Prev" : "Next";
      char text[40];
      std::snprintf(text, sizeof text, right ? "%s  \v%s\x13" : "\v%s\x13  %s", a, b);
      show_text_value(text, 18);
      continue;
    }
    show_text_value(nav_caption(code), 18);
  }
}

// ---- after a field ----

// What every panel does with a field's result: the filter, the page keys and a changed value.
EventCode after_field(EventCode result, bool header) {
  // The code may be changed by the filter or the mouse press, while result keeps the field's own
  // answer: negative for a changed value, positive for an event.
  EventCode code = result;
  if (code > 0) code = panel_event_filter(code);
  if (code == KEY_ESC) return KEY_ESC;
  // Done before any redraw below, so the drawing is made from a closing record that agrees with
  // the first node.
  if (!header) keep_closing_node_in_sync();
  if (code == EVENT_LEFT_DOWN) {
    code = panel_left_press(header ? HEADER_QUICK_FIELDS : LINK_QUICK_FIELDS,
                            header ? HEADER_QUICK_OFFSET : 0);
    if (code == KEY_ESC) return KEY_ESC;
  }
  // Tested after the mouse press, because a press can itself be turned into a page key.
  if (code == KEY_PGDN || code == KEY_PGUP) return panel_page_key(code);
  if (result < 0) {
    mark_job_changed();
    DrawingItem* it = item();
    if (!header) {
      // The other half of a symmetric item must follow the edit before the bounding boxes are
      // computed and the drawing is repainted from them.
      if (g_drawing_commands.update_symmetry_after_edit != nullptr)
        g_drawing_commands.update_symmetry_after_edit(it, g_panel.panel_link);
      item_bounding_boxes(it);
      redraw_panel_drawing();
      hilite_link(link_record());
    } else {
      // A header edit can leave fewer links. If the count falls from 8 to 5, a hover index of 7
      // becomes 4, and the pointer is then taken afresh from the item's records.
      g_hover.link_index = std::max<int>(0, std::min<int>(g_hover.link_index,
                                                          item_link_count(it) - 1));
      g_hover.hover_link = item_nodes(it) + g_hover.link_index;
      // Changes on the rows from 0 to 6 repaint the drawing; further down the header a change
      // leaves it as it is.
      if (g_windows.active != nullptr && g_windows.active->cursor_row <= 6) redraw_panel_drawing();
    }
  }
  return code;
}

// ---- the header ----

EventCode edit_header_row(int row) {
  PanelValues& v = g_values;
  DrawingItem* it = item();
  switch (row) {
    case 0: {
      const EventCode r = edit_value_field({v.name, sizeof v.name}, 0, FIELD_OPTIONS_USUAL, NAME_WIDTH);
      if (r < 0) set_line_text(v.name, it);
      return r;
    }
    case 1: {
      if (one_link()) return pass_over_field();
      // The field changes v.closed in place, so the old value is kept to tell a real change from a
      // cycle that came back to its start.
      const uint8_t before = v.closed;
      const EventCode r = cycle_list_field("NY", &v.closed, 0, 3);
      if (r >= 0 || v.closed == before) return r;
      // Closing is left to edit_node_kind, which gets no node here; opening needs only the kind
      // bits of the first node cleared.
      if (v.closed == 1) return edit_node_kind(nullptr, 0);
      LinkRecord* first = item_nodes(it);
      first->node_flags = static_cast<uint8_t>(first->node_flags & ~NODE_KIND_MASK);
      return FIELD_CHANGED;
    }
    case 2: {
      if (item_is_dual(it)) return pass_over_field();
      // A copy is edited, so v.link_count still holds the present count for the comparison and for
      // choosing the question.
      int32_t count = v.link_count;
      const EventCode r = edit_value_field({&count, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, 6);
      if (r >= 0 || count < 1 || count == v.link_count) return r;
      const int choice = ask_catalogue_choice(
          count < v.link_count ? MSG_CHOICE_FEWER_LINKS : MSG_CHOICE_MORE_LINKS, 1);
      // An answer other than the two choices cancels: 0 is returned, so after_field sees no change
      // and the links stay as they were.
      if (choice != 0 && choice != 1) return 0;
      return set_panel_link_count(it, count, choice == 1) == 1 ? r : 0;
    }
    case 3: {
      const uint8_t before = v.symmetry;
      const EventCode r = cycle_list_field("ND", &v.symmetry, 0, 5);
      if (r >= 0 || v.symmetry == before) return r;
      if (v.symmetry == 1) convert_to_symmetric_polyline(it);
      else drop_symmetry(it);
      // Either conversion can alter the item's records, so the panel's references are found again
      // before the handler goes on to read the item.
      refind_panel_references();
      return FIELD_CHANGED;
    }
    case 4: {
      v.go_to = 0;
      const EventCode r = edit_value_field({&v.go_to, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, 6);
      // A link that was found closes this panel, so that the one asked for can open. A refused
      // number gives 0 and the header stays.
      if (r < 0 && go_to_panel_link(v.go_to) == 1) return KEY_ESC;
      return r < 0 ? 0 : r;
    }
    default: break;
  }
  if (row >= FIRST_HEADER_CAM_ROW && row <= LAST_HEADER_CAM_ROW)
    return edit_cam_rows(row - FIRST_HEADER_CAM_ROW);
  // Rows between the groups hold nothing to edit, and the cursor moves on past them.
  if (row < FIRST_NAV_ROW) return pass_over_field();
  return link_panel_nav_rows();
}

// The values are written in row order, and the order must match the case numbers of
// edit_header_row; a missing one would shift everything below it.
void show_header_values() {
  const PanelValues& v = g_values;
  show_string_value(v.name, NAME_WIDTH);
  show_choice_value(NO_YES, v.closed, 3);
  show_int_value(v.link_count, 6);
  show_choice_value(SYMMETRY_CHOICES, v.symmetry, 5);
  show_blank_value(6);
  for (int row = 5; row < FIRST_HEADER_CAM_ROW; ++row) show_blank_value(1);
  show_cam_rows();
  show_nav_rows(LAST_HEADER_CAM_ROW + 1);
}

// ---- the link ----

// The whole item moves with the symmetry line's start; another link's node moves alone.
void move_start_node(PointF to) {
  LinkRecord* r = link_record();
  if (on_symmetry_line()) {
    // Moving the start from (10, 5) to (12, 4) gives the shift (2, -1), applied to every node, so
    // the shape is kept.
    const PointF delta = {to.x - r->point.x, to.y - r->point.y};
    translate_item(item(), &delta);
    return;
  }
  r->point = to;
  // The link before ends on this node, so if it is an arc its geometry has to be worked out again.
  // The first link has none before it.
  if (g_panel.panel_link > 0) rederive_arc(r - 1);
}

void move_end_node(PointF to) {
  LinkRecord* r = link_record();
  if (on_symmetry_line()) {
    // The end keeps its place: the whole item turns about the start by the change of direction.
    const double before = point_angle(&r->point, &r[1].point);
    // Only the direction of the typed point counts, since a turn keeps the length: with the start
    // at (0, 0) and the end at (10, 0), typing (0, 5) turns the item a quarter and the end lands
    // on (0, 10).
    const double after = point_angle(&r->point, &to);
    // Copied, because the turn rewrites the records and the pivot must not change during it.
    const PointF pivot = r->point;
    rotate_item(item(), &pivot, after - before);
    return;
  }
  r[1].point = to;
  // The next link starts on the moved node; after the last link there is only the closing record.
  if (g_panel.panel_link + 1 < item_link_count(item())) rederive_arc(r + 1);
}

EventCode edit_link_row(int row) {
  PanelValues& v = g_values;
  DrawingItem* it = item();
  LinkRecord* r = link_record();
  const bool symmetry = on_symmetry_line();
  // On the symmetry line the type, the node numbers and the node kinds are fixed; its coordinates,
  // length and angle stay open to editing.
  if (symmetry && (row <= 2 || (row >= 8 && row <= 10))) return pass_over_field();
  switch (row) {
    case 0: return edit_link_type_field(r);
    case 1: case 8: case 9: case 14: case 15: return pass_over_field();
    case 2: return edit_link_node_kind_field(1);
    case 3: case 4: {
      const EventCode result = float_field(row == 3 ? &v.start_x : &v.start_y);
      // Both coordinates go together: the one not edited still has the value read_values took from
      // the node.
      if (result < 0) move_start_node({v.start_x, v.start_y});
      return result;
    }
    case 5: {
      const EventCode result = float_field(&v.start_z);
      if (result < 0) {
        // Heights are written straight to the record, without the geometry work a move in the
        // plane needs. The hook, where one is set, then carries the change to the matching node of
        // a closed item; 1 names the start, 2 the end.
        r->z = v.start_z;
        if (g_drawing_commands.keep_polyline_closed != nullptr)
          g_drawing_commands.keep_polyline_closed(it, r, 1);
      }
      return result;
    }
    case 6: case 7: {
      const EventCode result = float_field(row == 6 ? &v.length : &v.angle);
      // The pair is passed whole, so editing the length keeps the angle and the other way round.
      // An angle of 90 goes in as about 1.5708 radians.
      if (result < 0) set_link_length_angle(it, g_panel.panel_link, v.length, v.angle / DEGREES_PER_RADIAN);
      return result;
    }
    case 10: return edit_link_node_kind_field(2);
    case 11: case 12: {
      const EventCode result = float_field(row == 11 ? &v.end_x : &v.end_y);
      if (result < 0) move_end_node({v.end_x, v.end_y});
      return result;
    }
    case 13: {
      const EventCode result = float_field(&v.end_z);
      if (result < 0) {
        r[1].z = v.end_z;
        if (g_drawing_commands.keep_polyline_closed != nullptr)
          g_drawing_commands.keep_polyline_closed(it, r, 2);
      }
      return result;
    }
    default: return link_panel_nav_rows();
  }
}

// Sixteen values come before the navigation rows, in the order of the case numbers in
// edit_link_row; a value added here needs its row there too.
void show_link_values() {
  const PanelValues& v = g_values;
  const LinkRecord* r = link_record();
  show_link_type_value(r);
  show_int_value(g_panel.panel_link + 1, 6);
  show_node_kind_value(r);
  show_float_value(v.start_x, VALUE_WIDTH, LENGTH_FLAGS);
  show_float_value(v.start_y, VALUE_WIDTH, LENGTH_FLAGS);
  show_float_value(v.start_z, VALUE_WIDTH, LENGTH_FLAGS);
  show_float_value(v.length, VALUE_WIDTH, LENGTH_FLAGS);
  show_float_value(v.angle, VALUE_WIDTH, PRECISION);
  show_blank_value(1);
  // Nodes are counted from 1 for the user: the panel of link 0 shows nodes 1 and 2.
  show_int_value(g_panel.panel_link + 2, 6);
  show_node_kind_value(r + 1);
  show_float_value(v.end_x, VALUE_WIDTH, LENGTH_FLAGS);
  show_float_value(v.end_y, VALUE_WIDTH, LENGTH_FLAGS);
  show_float_value(v.end_z, VALUE_WIDTH, LENGTH_FLAGS);
  show_blank_value(1);
  show_blank_value(1);
  show_nav_rows(FIRST_NAV_ROW);
}

// Below the header the pointer passes over: the polyline's length, all links together.
void show_total_length() {
  const CellMetrics& cells = g_display.current;
  std::string text = "\x0eTotal length: " +
                     format_float_text(item_length(item()), FLOAT_FOUR_DECIMALS) + " " +
                     units_text(g_job_settings.units);
  // Padded over the whole place, so a shorter length leaves nothing of a longer one.
  if (text.size() < TOTAL_LENGTH_COLUMNS + 1) text.resize(TOTAL_LENGTH_COLUMNS + 1, ' ');
  // The text ends at the screen's right edge: with a last column of 79 it starts at 52 and covers
  // 28 columns.
  draw_text(cells.last_row - TOTAL_LENGTH_ROWS_UP, cells.last_column + 1 - TOTAL_LENGTH_COLUMNS,
            text.c_str());
}

// The panel's handler frame shared by the header and the link panel.
EventCode panel_handler(EventCode (*edit)(int), void (*show)(), bool header) {
  // This stands before everything else because the functions below read the item's records without
  // testing for them.
  if (item() == nullptr || item()->extra.empty()) return KEY_ESC;
  read_values();
  g_field.help_topic = HELP_TOPIC_ITEM_PAGE;  // the help keys' topic, but on a machining row
  EventCode result = edit_current_field(edit);
  // On the first pass no field has been edited yet, so there is no result to act on, only values
  // to show.
  const bool first = result == FORM_FIRST_PASS;
  if (!first) {
    result = after_field(result, header);
    if (g_panel.relayout != 0) {
      // The row is remembered before the form closes, so open_link_panel can put the cursor back
      // on it after the new layout.
      if (g_windows.active != nullptr) g_panel.reopen_field = g_windows.active->cursor_row;
      result = KEY_ESC;
    }
    // Read again so the panel shows what the item now holds, which may differ from what was typed.
    read_values();
    if (result != KEY_ESC) rebuild_panel_screen();
  }
  show_every_field(show);
  if (first || g_field.repainted_for_redraw) show_panel_reset_button();
  show_panel_buttons(item_block(item()));
  // A panel shown in passing is painted once and closed at once, without waiting for a key.
  if (first && g_panel.display_only != 0) {
    if (header) show_total_length();
    return end_field_handler(KEY_ESC);
  }
  return end_field_handler(result);
}

}  // namespace

EventCode panel_page_key(EventCode key) {
  DrawingItem* it = item();
  if (it == nullptr) return key;
  const int n = item_link_count(it);
  const int link = g_panel.panel_link;
  if (key == KEY_PGDN) {
    // On the last link the key is swallowed. With three links, Page Down on panel_link 2 returns
    // 0, while from the header it still moves on.
    if (link >= 0 && link >= n - 1) return 0;  // the end node is the closing record
    link_panel_navigate(NAV_NEXT, n);
    return KEY_ESC;
  }
  if (key == KEY_PGUP) {
    if (link == PANEL_HEADER) return 0;
    // Paging up from the first link leads to the header, which is where paging up ends.
    link_panel_navigate(link == 0 ? NAV_HEADER : NAV_PREV, n);
    return KEY_ESC;
  }
  return key;
}

EventCode edit_link_type_field(LinkRecord* link) {
  // The list opens on the link's own type. A kind it does not offer (an arc, a circle) stands
  // as its first line, so that Enter taken as "keep it" keeps it: the list once opened on
  // "Rigid Line" there, and Enter made the arc a line.
  std::vector<const char*> choices(std::begin(LINK_TYPE_CHOICES), std::end(LINK_TYPE_CHOICES));
  int own = -1;
  for (size_t k = 0; k < std::size(LINK_TYPE_CODES); ++k)
    if (LINK_TYPE_CODES[k] == link->code) own = static_cast<int>(k);
  const int offered = own < 0 ? 1 : 0;  // lines before the types offered
  if (own < 0) choices.insert(choices.begin(), LINK_KIND_NAMES[link_kind(link)]);
  uint8_t index = static_cast<uint8_t>(std::max(own, 0));
  const EventCode result = pick_string_field(choices.data(), "Link type", g_field.display_row,
                                             g_field.value_column, &index, 16, nullptr);
  if (result >= 0 || index < offered) return result >= 0 ? result : 0;
  if (set_link_type(link, LINK_TYPE_CODES[index - offered]) == 0) return 0;
  return KEY_ESC;  // the panel opens again for the new kind
}

EventCode edit_link_node_kind_field(int end) {
  // An item of one link has no node between links; the closing record is the first node's.
  if (one_link() || (end == 2 && end_is_closing())) return pass_over_field();
  LinkRecord* r = link_record();
  return edit_node_kind(end == 2 ? r + 1 : r, end);
}

void show_link_type_value(const LinkRecord* link) { show_text_value(LINK_KIND_NAMES[link_kind(link)], 16); }

void show_node_kind_value(const LinkRecord* node) {
  show_choice_value(NODE_KIND_NAMES, (node->node_flags & NODE_TANGENT) != 0 ? 1 : 0, 8);
}

// Gives code outside this file access to the rows, which are otherwise private to it.
void show_link_nav_rows(int first_row) { show_nav_rows(first_row); }

EventCode link_panel_nav_rows() {
  const TextWindow* w = g_windows.active;
  const int row = w != nullptr ? w->cursor_row : 0;
  // Without an active window the row counts as 0, which is above the navigation rows, and the
  // cursor is sent up.
  if (row < FIRST_NAV_ROW || row > LAST_NAV_ROW) return KEY_UP;
  const int code = nav_code(row);
  // An empty row is stepped over, but below the last one there is nothing to step to, so the
  // cursor turns back.
  if (code == 0) return row == LAST_NAV_ROW ? KEY_UP : pass_over_field();
  const EventCode event = read_field_event(18);
  const bool pair = (row == NAV_ROW_FIRST || row == NAV_ROW_LAST) && g_panel.panel_link >= 0;
  if (pair && (event == KEY_LEFT || event == KEY_RIGHT)) {
    // The arrows only choose between the pair; nav_code reads the choice when Enter is pressed,
    // and the row is marked for repainting to move the highlight.
    g_panel.nav_direction = event == KEY_RIGHT ? 1 : 0;
    if (static_cast<size_t>(row) < g_field.redraw.size()) g_field.redraw[row] = 1;
    return 0;
  }
  if (event != KEY_ENTER) return event;
  link_panel_navigate(code, item_link_count(item()));
  return KEY_ESC;
}

EventCode node_panel_field() { return panel_handler(edit_header_row, show_header_values, true); }

EventCode link_panel_field() { return panel_handler(edit_link_row, show_link_values, false); }

// Runs one panel and tells the caller how to go on: 0 asks for another call, with the panel or
// link now chosen, and KEY_ESC ends the series.
int open_link_panel() {
  PanelState& p = g_panel;
  DrawingItem* it = p.panel_item;
  if (it == nullptr || it->extra.empty()) return KEY_ESC;
  const int n = item_link_count(it);
  // Links may have been removed since the last call: with four left, a panel_link of 5 becomes 3.
  // The header's negative value passes unchanged.
  if (p.panel_link >= n) p.panel_link = static_cast<int16_t>(n - 1);
  // If this value is still here after the dialog, the user closed the panel without choosing
  // another one.
  p.panel_link_before = PANEL_NO_NAVIGATION;
  p.exit_reason = 0;
  p.previous_event = 0;
  // Used for one opening only; the next panel starts on its first field unless a relayout sets the
  // row again.
  g_field.initial_field = p.reopen_field;
  p.reopen_field = 0;
  if (p.panel_link >= 0 && g_hover.highlighted_link == nullptr)
    hilite_link(item_nodes(it) + p.panel_link);
  const PanelClickGuard buttons;
  // Each panel reads the job's save key: its values taken, it closes and the page saves.
  if (p.panel_link == PANEL_HEADER) {
    place_next_panel(MSG_FORM_ITEM_HEADER);
    place_cam_rows(FIRST_HEADER_CAM_ROW);
    p.relayout = 0;
    g_field.next_reads_save_key = true;
    run_dialog(MSG_FORM_ITEM_HEADER, node_panel_field);
    if (p.relayout != 0) {
      // Other machining rows: the header opens again on the row it was left.
      p.relayout = 0;
      // Returned before the test for navigation below, which would take this closing for the end
      // of the series.
      return 0;
    }
  } else {
    const LinkRecord* r = item_nodes(it) + p.panel_link;
    if (!code_is_arc(r->code)) {
      // The symmetry line has its own form but the same handler, which locks the rows that do not
      // apply to it.
      const int form = (r->node_flags & NODE_DUAL) != 0 ? MSG_FORM_SYMMETRY_LINE : MSG_FORM_LINK;
      place_next_panel(form);
      g_field.next_reads_save_key = true;
      run_dialog(form, link_panel_field);
    } else if (r->sweep > 0.0f) {
      place_next_panel(MSG_FORM_ARC_PAGE);
      g_field.next_reads_save_key = true;
      run_dialog(MSG_FORM_ARC_PAGE, arc_page_field);
    } else {
      // An arc without a positive sweep has no page, so the series ends here.
      return KEY_ESC;
    }
  }
  if (p.exit_reason == PANEL_EXIT_PAGE_TAB || p.exit_reason == PANEL_EXIT_CONTROL ||
      p.panel_link_before == PANEL_NO_NAVIGATION) {
    // The next series begins with the header, wherever this one ended.
    p.panel_link = PANEL_HEADER;
    return KEY_ESC;
  }
  // The old highlight goes first, because the next call lights its link only when none is lit.
  clear_hover_hilite();
  return 0;
}
