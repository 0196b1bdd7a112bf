#include "editor/item_inspector.h"
#include "editor/page_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/canvas_cursor.h"
#include "editor/drawing_commands.h"
#include "editor/edit_session.h"
#include "editor/help_box.h"
#include "editor/hover.h"
#include "editor/hover_state.h"
#include "editor/page_redraw.h"
#include "editor/page_strip.h"
#include "editor/view_state.h"
#include "geometry/geometry2d.h"
#include "geometry/item_motion.h"
#include "geometry/symmetric_nodes.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "ui/dialog_form.h"
#include "ui/drawing_list.h"
#include "ui/list_window.h"
#include "ui/message_box.h"
#include "ui/placeholder_page.h"
#include "ui/settings_fields.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"

PanelState g_panel;

const char* const LINK_KIND_NAMES[LINK_KIND_COUNT + 1] = {
    "\vLine", "\vFlexible line", "\vArc", "\vSpline", "\vBezier", "\vDiameter circle",
    "\vRadius circle", "Bo\vx", "\vEmpty Gap", nullptr};

namespace {

constexpr char LINK_COUNT_REFUSED_TEXT[] =
    "There is not enough memory for that many links; the item is left as it was.";
constexpr char GO_TO_LINK_REFUSED_TEXT[] = "This item has no link with that number.";
constexpr int VALUE_COLUMN_NEAR = 8;  // columns left of the value column that still auto-Enter
// The machining rows a click opens at once: the layer and operation lists. A tool row takes the
// tool's number typed on it, and Enter opens its form: opened by the click, the form would take
// the number typed next on its OK bar and close keeping the old tool.
constexpr char MACHINING_ROW_CODES[] = "012";

int cell_width() { return std::max<int>(1, g_display.current.cell_width); }

}  // namespace

// ---- kinds ----

int link_kind(const LinkRecord* link) {
  const float code = link->code;
  if (code == LINK_FLEXIBLE_LINE) return 1;
  if (code == LINK_SPLINE) return 3;
  if (code == LINK_BEZIER) return 4;
  if (code == LINK_BOX) return 7;
  if (code == LINK_GAP) return 8;
  if (code > 0.0f) {
    if (link->sweep > 0.0f) return 2;
    if (link->sweep == SWEEP_DIAMETER_CIRCLE) return 5;
    if (link->sweep == SWEEP_RADIUS_CIRCLE) return 6;
  }
  return 0;
}

bool item_is_dual(const DrawingItem* item) {
  const LinkRecord* r = item_nodes(item);
  return r != nullptr && (r[0].node_flags & NODE_DUAL) != 0;
}

int panel_link_count(const DrawingItem* item) {
  const int n = item_link_count(item);
  return item_is_dual(item) ? n - 2 : n;
}

// ---- events ----

void start_panel_at_clicked_row() {
  const int row = form_place_row(g_panel.shown_page, g_pointer.wanted_x, g_pointer.wanted_y);
  if (row < 0) return;
  g_panel.reopen_field = static_cast<int16_t>(row);
  g_field.pointer_on_field = true;
  g_field.initial_field_clicked = true;
  const FormPlace& shown = g_panel.shown_page;
  const bool on_value = g_pointer.wanted_x >= shown.value_left;
  g_field.initial_value_clicked = on_value;
  g_field.initial_click_cells =
      (g_pointer.wanted_x - (on_value ? shown.value_left : shown.left)) / std::max(1, shown.cell_width);
}

EventCode panel_event_filter(EventCode code) {
  PanelState& p = g_panel;
  EventCode before = p.previous_event;
  // A field ends on a right press as on Esc and hands on Esc: the press the field read decides
  // (whatever the queue read after it), so that a right click in the drawing closes the page
  // alone (not for the page's menu, which is Esc's) and one elsewhere leaves the page open.
  const bool right_press =
      code == KEY_ESC && p.running != 0 && g_field.read_code == EVENT_RIGHT_DOWN;
  if (right_press) before = EVENT_RIGHT_DOWN;
  // A press left aside is no Esc the next one pairs with: that Esc leaves for the page's menu.
  p.previous_event = right_press ? 0 : code;
  if (code == EVENT_QUIT) {
    p.exit_reason = KEY_ESC;
    return KEY_ESC;
  }
  if (code == KEY_ESC) {
    if (before == EVENT_RIGHT_DOWN) {
      const ViewState& v = g_view;
      const bool in_drawing = g_preferences.drawing.side_panel != 0 &&
                              g_pointer.wanted_x < v.side_panel_column * g_display.presets[FACE_ROLE_MENU].cell_width &&
                              g_pointer.wanted_y > v.area_top && g_pointer.wanted_y < v.area_bottom;
      if (!in_drawing) return 0;  // a right click outside the drawing does not close the panel
      p.exit_reason = PANEL_EXIT_RIGHT_CLICK;
      return KEY_ESC;
    }
    // An Esc after an Esc keeps the reason the first gave (a right click in the drawing); after
    // one that was ignored there is none to keep, and the page must not close without one: its
    // caller would take the close for no Esc and leave the page's menu shut.
    if (before == KEY_ESC && p.exit_reason != 0) return KEY_ESC;
    p.exit_reason = KEY_ESC;
    return KEY_ESC;
  }
  if (code == 430) return EVENT_LEFT_DOWN;
  // Ctrl+S saves the job: the panel, its values taken, closes and leaves the key to the page
  // as its exit reason; the page saves (or says why it cannot).
  if (code == PAGE_KEY_CTRL_S) {
    p.exit_reason = PAGE_KEY_CTRL_S;
    return KEY_ESC;
  }
  if (code == EVENT_REDRAW) {
    if (g_form.redraw_level == 0) g_form.redraw_level = 1;
    return code;
  }
  return code;
}

void auto_enter_quick_fields(const char* fields, int offset) {
  const TextWindow* w = g_windows.active;
  if (w == nullptr) return;
  const int column = g_pointer.wanted_x / cell_width();
  const int value_column = g_field.value_column;
  const int field = w->cursor_row;
  const char code = static_cast<char>('0' + field);
  bool enter = false;
  if (column >= value_column) {
    if (fields != nullptr && std::strchr(fields, code) != nullptr && code != 0) enter = true;
    if (offset > 0) {
      const char shifted = static_cast<char>(code - offset);
      if (shifted != 0 && std::strchr(MACHINING_ROW_CODES, shifted) != nullptr) enter = true;
    }
  } else if (column >= value_column - VALUE_COLUMN_NEAR && offset > 0 &&
             (field == offset || field == offset + 1)) {
    enter = true;
  }
  if (enter) push_code_for_click(KEY_ENTER);
}

void redraw_panel_drawing() {
  if (g_preferences.drawing.side_panel == 0 || g_form.redraw_level != 0) return;
  // Beside the Engraving list there is no drawing: the list and the page stay as they are.
  if (g_tab_strip.active == PAGE_ENGRAVING_LIST) return;
  HoverState& h = g_hover;
  if (g_panel.panel_item != nullptr) h.hover_item = g_panel.panel_item;
  // A page that reaches over the drawing's right part (the side panel alone is too narrow for
  // its values) keeps it: the drawing is redrawn left of the page's frame only.
  ViewState& v = g_view;
  const int16_t kept_width = v.area_width;
  const int32_t kept_box = v.box_width;
  if (const TextWindow* w = g_field.running_form != nullptr ? window_of(g_field.running_form)
                                                            : nullptr;
      w != nullptr && w->columns > 0) {
    const int frame_left = w->pixel_left - w->pixel_width / w->columns - 1;
    if (frame_left > 0 && frame_left < v.area_width) {
      v.area_width = static_cast<int16_t>(frame_left);
      v.box_width = frame_left;
    }
  }
  clear_drawing_area();
  draw_all_items();
  h.highlighted_link = nullptr;
  h.node_item = nullptr;
  if (g_panel.panel_item != nullptr) {
    hilite_item_nodes(g_panel.panel_item);
    h.marker_item = g_panel.panel_item;
  }
  v.area_width = kept_width;
  v.box_width = kept_box;
}

void place_next_panel() {
  const ViewState& v = g_view;
  const int normal = g_display.presets[FACE_ROLE_NORMAL].cell_width;
  if (g_preferences.drawing.side_panel == 0 || !v.narrow_box || v.area_width <= 0 || normal <= 0)
    return;
  // Clear of the drawing by the form's frame; a form that runs to the right edge is set back
  // three columns by the form layout, which these three columns make up for.
  g_field.next_form_place.left_column = (v.area_width + normal - 1) / normal + 2 + 3;
}

void keep_panel_values_inside() {
  FieldDisplay& f = g_field;
  if (f.next_form_place.left_column <= 0) return;
  const int last = g_display.presets[FACE_ROLE_NORMAL].last_column;
  // The form layout sets a form that runs to the right edge back three columns and ends four
  // short of it; inside its frame the labels, a gap and the values.
  const int most = last - 3 - 2 - f.next_form_place.label_width - PANEL_VALUE_COLUMNS;
  f.next_form_place.left_column = std::max(1, std::min(f.next_form_place.left_column, most));
}

namespace {

// The page shown for the item under the pointer stands in the side panel, clear of the drawing
// the pointer moves over, and fills it in the face the panel is measured in: in the normal
// face's larger cells a number or a choice had five cells there.
bool place_hover_page() {
  const ViewState& v = g_view;
  if (g_panel.display_only == 0 || g_preferences.drawing.side_panel == 0 || !v.narrow_box)
    return false;
  const int last = g_display.presets[FACE_ROLE_MENU].last_column;
  FieldDisplay& f = g_field;
  f.next_form_place.menu_face = true;
  // The frame's column clear of the drawing.
  f.next_form_place.left_column = v.side_panel_column + 2;
  // Frame and shadow inside the screen; the form layout keeps a form this wide where it is.
  f.next_form_place.width = std::max(last - 2 - f.next_form_place.left_column, 1);
  return true;
}

// The rule of a panel's place, run when the form opens and again at each resize: in the side
// panel as it stands, reading the label width set. Where the side panel is narrower than the
// labels and values, the page being edited stands further left, over the drawing's right part;
// the page shown for the item under the pointer stays in the side panel, clear of the drawing the
// pointer moves over.
void place_panel_form() {
  if (!place_hover_page()) place_next_panel();
  if (g_panel.display_only == 0) keep_panel_values_inside();
}

}  // namespace

void place_next_panel(int message) {
  g_field.next_form_place.label_width = widest_form_label(message);
  g_field.next_place = place_panel_form;
}

bool place_cam_rows(int first_row) {
  const DrawingCommandEntries& c = g_drawing_commands;
  if (c.cam_panel_layout == nullptr || g_panel.panel_item == nullptr) return false;
  const int form = c.cam_panel_layout(g_panel.panel_item);
  if (form == 0) return false;
  g_field.next_overlay_form = form;
  g_field.next_overlay_row = first_row;
  // The panel's placing rule reads the wider labels when the form opens.
  int& label_width = g_field.next_form_place.label_width;
  label_width = std::max(label_width, widest_form_label(form));
  return true;
}

EventCode edit_cam_rows(int row) {
  if (g_drawing_commands.cam_panel_rows == nullptr) return KEY_UP;
  // The help keys on a machining row open the help on machining.
  g_field.help_topic = HELP_TOPIC_MACHINING;
  const DrawingItem* item = g_panel.panel_item;
  const EventCode code = g_drawing_commands.cam_panel_rows(row);
  if (g_panel.panel_item != item) refind_panel_references();
  return code;
}

void show_cam_rows() {
  if (g_drawing_commands.cam_panel_fields != nullptr) {
    g_drawing_commands.cam_panel_fields();
    return;
  }
  for (int row = 0; row < CAM_PANEL_ROWS; ++row) show_blank_value(1);
}

void rebuild_panel_screen() {
  if (g_form.redraw_level == 0) return;
  hide_pointer();
  if (g_preferences.drawing.side_panel != 0) {
    repaint_dialog();
    g_form.redraw_level = 0;
    redraw_panel_drawing();
  } else {
    // Without the side panel the panel stands over its page: the Engraving list page is drawn
    // behind it (no other page is drawn here, so the list never covers the drawing), the page
    // is asked to draw itself once more when it runs again, and the panel goes on top.
    if (g_preferences.current_page == PAGE_ENGRAVING_LIST &&
        g_drawing_commands.redraw_text_list_page != nullptr)
      g_drawing_commands.redraw_text_list_page();
    g_page_requests.redraw = 1;
    repaint_dialog();
    g_form.redraw_level = 0;
  }
  if (g_controls.active != nullptr) draw_controls(g_controls.active, 0);
}

void clear_closed_panel() {
  hide_pointer();
  // The next page puts the reset button under its own frame: drawn at this page's foot, it
  // would stand under the next page and come back when that page closes.
  hide_strip_controls(STRIP_PANEL_RESET, STRIP_PANEL_RESET, true);
  if (g_tab_strip.active == PAGE_ENGRAVING_LIST) {
    if (g_drawing_commands.redraw_text_list_page != nullptr)
      g_drawing_commands.redraw_text_list_page();
    return;
  }
  help_box_text(nullptr);
  clear_drawing_area();
  draw_all_items();
  // The item's nodes stay marked while its panel is open.
  if (g_panel.panel_item != nullptr) {
    hilite_item_nodes(g_panel.panel_item);
    g_hover.marker_item = g_panel.panel_item;
  }
  // The panel's buttons in the side panel come back with it.
  if (g_controls.active != nullptr) draw_controls(g_controls.active, 0);
}

// ---- the panel's buttons ----

void show_lock_on_header_check() {
  ScreenControl* c = page_strip_control(NAV_LOCK_ON_HEADER);
  if (c == nullptr) return;
  if (g_panel.lock_on_header != 0) {
    c->flags |= CF_CHECKED;
    c->hint = HINT_LOCK_ON_HEADER_ON;
  } else {
    c->flags &= ~CF_CHECKED;
    c->hint = HINT_LOCK_ON_HEADER_OFF;
  }
}

void toggle_lock_on_header() {
  PanelState& p = g_panel;
  p.lock_on_header = p.lock_on_header != 0 ? 0 : 1;
  show_lock_on_header_check();
  DrawingItem* item = p.panel_item;
  if (p.panel_link == PANEL_HEADER && item != nullptr && !item->extra.empty()) {
    show_panel_buttons(item_block(item));  // the back button's words follow
  } else if (ScreenControl* c = page_strip_control(NAV_LOCK_ON_HEADER);
             c != nullptr && (c->flags & CF_HIDDEN) == 0 && g_controls.active == page_strip_table()) {
    draw_controls(c, 1);
  }
}

EventCode act_on_panel_button(int id) {
  if (id == NAV_LOCK_ON_HEADER) {
    toggle_lock_on_header();
    return 0;
  }
  if (id == STRIP_PANEL_RESET) {
    const DrawingCommandEntries& c = g_drawing_commands;
    if (c.cam_panel_reset != nullptr && c.cam_panel_reset(g_panel.panel_item)) {
      // Every machining row shows the defaults.
      std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
    }
    return 0;
  }
  if (id < NAV_ADD_FRONT || id > NAV_GO_BACK || g_panel.panel_item == nullptr ||
      g_panel.panel_item->extra.empty())
    return -1;
  link_panel_navigate(id, item_link_count(g_panel.panel_item));
  return KEY_ESC;
}

namespace {

// The pixel box a window covers, frame and shadow included, holds (x, y).
bool window_covers(const TextWindow* w, int x, int y) {
  return w != nullptr && w->saved_right > w->saved_left && x >= w->saved_left &&
         x <= w->saved_right && y >= w->saved_top && y <= w->saved_bottom;
}

}  // namespace

int panel_button_under_pointer() {
  const int x = g_pointer.wanted_x, y = g_pointer.wanted_y;
  // A button laid on the running form's rows stands over it; one left in the strip's cells
  // lies under it there, unseen.
  const bool covered = window_covers(g_windows.active, x, y);
  for (const ScreenControl* c = page_strip_table(); c->flags != CF_END; ++c) {
    const bool panel_button =
        (c->id >= STRIP_PANEL_FIRST && c->id <= STRIP_PANEL_LAST) || c->id == STRIP_PANEL_RESET;
    if (!panel_button || (c->flags & CF_HIDDEN) != 0) continue;
    if (covered && (c->flags & CF_FIXED_POS) == 0) continue;
    const int width = std::max(c->hit_width, c->drawn_width);
    if (x >= c->x && x < c->x + width && y >= c->y && y < c->y + std::max<int>(1, c->hit_height))
      return c->id;
  }
  return -1;
}

namespace {

// A press outside the panel's window ends the panel: on a page tab that page is chosen, on
// another control of the page that control is to act, elsewhere the press itself is the exit
// reason. False when the press was inside the panel.
bool leave_panel_for_press() {
  if (g_windows.active == nullptr || pointer_in_window() != 0) return false;
  g_canvas_cursor.click_x = g_pointer.wanted_x;
  g_canvas_cursor.click_y = g_pointer.wanted_y;
  const int hit = hit_test_pointer(true);
  if (hit >= 0 && (hit & HIT_PAGE_TAB) != 0) {
    const int tab = hit & ~HIT_PAGE_TAB;
    g_tab_strip.active = tab;
    g_preferences.current_page = static_cast<uint8_t>(tab);
    g_panel.exit_reason = PANEL_EXIT_PAGE_TAB;
  } else {
    g_panel.exit_reason = hit >= 0 ? PANEL_EXIT_CONTROL : EVENT_LEFT_DOWN;
  }
  return true;
}

}  // namespace

EventCode panel_left_press(const char* fields, int offset) {
  const EventCode acted = act_on_panel_button(panel_button_under_pointer());
  if (acted >= 0) return acted;
  if (leave_panel_for_press()) return KEY_ESC;
  // A press on another row of the page takes the keys there first, and that row reads the
  // press as any click on it (the form hands it on): a row's choice opens only on its own row.
  // Left to the pointer's way there, a press that came without a move across rows (along the
  // row, from the page's frame) was dropped and the keys stayed where they were.
  const TextWindow* w = g_windows.active;
  const int row = w != nullptr ? form_row_under_pointer(w) : -1;
  const uint32_t press = g_events.last_click.ms;
  if (row >= 0 && row != w->cursor_row && press != g_panel.press_sent_ms) {
    g_panel.press_sent_ms = press;
    return EVENT_LEFT_DOWN;
  }
  auto_enter_quick_fields(fields, offset);
  return 0;
}

EventCode take_panel_button_click() {
  const int id = panel_button_under_pointer();
  if (id < 0) return -1;
  const EventCode acted = act_on_panel_button(id);
  return acted < 0 ? -1 : acted;
}

PanelClickGuard::PanelClickGuard() : saved_(g_form_hooks.click) {
  g_form_hooks.click = take_panel_button_click;
}

PanelClickGuard::~PanelClickGuard() { g_form_hooks.click = saved_; }

// ---- navigation ----

void refind_panel_references() {
  HoverState& h = g_hover;
  DrawingItem* item = g_panel.panel_item;
  if (item == nullptr || item->extra.empty()) {
    h.hover_link = nullptr;
    h.highlighted_link = nullptr;
    return;
  }
  const int32_t n = item_link_count(item);
  if (h.hover_item == item) {
    h.link_index = std::clamp<int32_t>(h.link_index, 0, n - 1);
    h.hover_link = item_nodes(item) + h.link_index;
  }
  // Highlights drawn into the old block are forgotten: they are drawn again from the item.
  h.highlighted_link = nullptr;
  h.symmetry_line = nullptr;
  if (g_panel.panel_link >= n) g_panel.panel_link = static_cast<int16_t>(n - 1);
}

void link_panel_navigate(int code, int count) {
  PanelState& p = g_panel;
  DrawingItem* item = p.panel_item;
  const bool dual = item != nullptr && item_is_dual(item);
  switch (code) {
    case NAV_ADD_FRONT:
      clear_hover_hilite();
      if (item != nullptr && grow_node_array(item, -1) != nullptr) {
        refind_panel_references();
        p.panel_link = 0;
      }
      p.nav_direction = 0;
      break;
    case NAV_FIRST:
    case NAV_FIRST_LINK:
      p.panel_link = dual ? 2 : 0;
      p.nav_direction = 0;
      break;
    case NAV_HEADER:
      p.panel_link_saved = p.panel_link;
      p.panel_link = PANEL_HEADER;
      p.nav_direction = 0;
      break;
    case NAV_PREV:
      p.panel_link = static_cast<int16_t>(dual && p.panel_link == 2 ? 0 : p.panel_link - 1);
      p.nav_direction = 1;
      break;
    case NAV_NEXT:
      p.panel_link = static_cast<int16_t>(dual && p.panel_link == 0 ? 2 : p.panel_link + 1);
      p.nav_direction = 1;
      break;
    case NAV_ADD_END:
      clear_hover_hilite();
      if (item != nullptr && grow_node_array(item, 1) != nullptr) {
        ++g_hover.link_index;
        p.panel_link = static_cast<int16_t>(p.panel_link + 1);
        refind_panel_references();
      }
      p.nav_direction = 0;
      break;
    case NAV_LAST:
    case NAV_LAST_LINK:
      p.panel_link = static_cast<int16_t>(count - 1);
      p.nav_direction = 0;
      break;
    case NAV_SYMMETRY_LINE:
      p.panel_link = 0;
      p.nav_direction = 0;
      break;
    case NAV_DELETE_LINK: {
      const bool last = p.panel_link == count - 1;
      const bool first = p.panel_link == 0;
      if (item == nullptr || dual || count < 2 || !(first || last)) break;
      clear_hover_hilite();
      if (shrink_node_array(item, last ? 1 : -1) == nullptr) break;
      if (last) {
        p.panel_link = static_cast<int16_t>(p.panel_link - 1);
        if (g_hover.link_index > 0) --g_hover.link_index;
      }
      refind_panel_references();
      p.nav_direction = 0;
      break;
    }
    case NAV_GO_BACK:
      p.panel_link = p.panel_link_saved;
      p.nav_direction = 0;
      break;
    default: return;
  }
  p.panel_link_before = p.panel_link;
  const TextWindow* w = g_windows.active;
  p.reopen_field = static_cast<int16_t>(w != nullptr ? w->cursor_row : 0);
}

void remember_hovered_link() {
  const HoverState& h = g_hover;
  g_panel.panel_link_saved = static_cast<int16_t>(
      h.hover_item != nullptr && item_type(h.hover_item) == ITEM_POLYLINE ? h.link_index : -1);
}

namespace {

// Where a navigation button stands on its panel: the form's row and, in the buttons' cells, how
// far right of the form's value column (the second button of a pair beside the first).
struct ButtonPlace {
  int id;
  int row;
  int offset;
};
constexpr ButtonPlace BUTTON_PLACES[] = {
    {NAV_GO_BACK, NAV_ROW_GO, 0},        {NAV_HEADER, NAV_ROW_GO, 0},
    {NAV_FIRST_LINK, NAV_ROW_FIRST, 0},  {NAV_FIRST, NAV_ROW_FIRST, 0},
    {NAV_PREV, NAV_ROW_FIRST, 10},       {NAV_LAST_LINK, NAV_ROW_LAST, 0},
    {NAV_LAST, NAV_ROW_LAST, 0},         {NAV_NEXT, NAV_ROW_LAST, 10},
    {NAV_ADD_FRONT, NAV_ROW_ADD, 0},     {NAV_ADD_END, NAV_ROW_ADD, 0},
    {NAV_SYMMETRY_LINE, NAV_ROW_ADD, 0}, {NAV_DELETE_LINK, NAV_ROW_DELETE, 0},
    {NAV_LOCK_ON_HEADER, NAV_ROW_LOCK, 0},
};

// The cells a running panel's form is laid out in.
const CellMetrics& window_face(const TextWindow* w) {
  const bool menu_face = (w->options & WINDOW_OPTION_MEDIUM_FONT) != 0;
  return g_display.presets[menu_face ? FACE_ROLE_MENU : FACE_ROLE_NORMAL];
}

// Puts a button on its row of the running panel's form, whatever face the form runs in: the
// buttons are drawn in the menu face, the form's rows are its own face's. Its pixel box stays
// inside the form's right edge. Without a running form the button keeps its cells.
void place_panel_button(ScreenControl* c) {
  const TextWindow* w = g_field.running_form != nullptr ? window_of(g_field.running_form) : nullptr;
  const ButtonPlace* place = nullptr;
  for (const ButtonPlace& b : BUTTON_PLACES)
    if (b.id == c->id) place = &b;
  if (w == nullptr || place == nullptr || place->row >= w->line_count) {
    c->flags &= ~CF_FIXED_POS;
    return;
  }
  const CellMetrics& face = window_face(w);
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  const int value_column = w->left_column + w->value_column + 1;
  const int hit_width = (c->width + 1) * menu.cell_width;
  const int right = (w->right_column + 1) * face.cell_width;
  // The box from the value column on, its foot inside its own row.
  const int x = value_column * face.cell_width + place->offset * menu.cell_width;
  c->x = static_cast<int16_t>(std::min(x, right - hit_width));
  c->y = static_cast<int16_t>((w->top_row + place->row) * face.cell_height);
  c->hit_width = static_cast<int16_t>(hit_width);
  c->hit_height = static_cast<int16_t>(face.cell_height - 1);
  c->flags |= CF_FIXED_POS;
}

// Of the two buttons on a link's row of a pair, the one Enter takes on that row stands in the
// highlight.
void mark_chosen_of_pair(ScreenControl* c) {
  const bool second = c->id == NAV_PREV || c->id == NAV_NEXT;
  if (!second && c->id != NAV_FIRST && c->id != NAV_LAST) return;
  char* caption = c->caption;
  if (static_cast<uint8_t>(caption[0]) == TC_HIGHLIGHT)
    std::memmove(caption, caption + 1, std::strlen(caption));
  const size_t length = std::strlen(caption);
  if (second != (g_panel.nav_direction != 0) || length + 2 > CONTROL_CAPTION_SIZE) return;
  std::memmove(caption + 1, caption, length + 1);
  caption[0] = static_cast<char>(TC_HIGHLIGHT);
}

// The ids of the buttons that apply to the panel open now.
std::vector<int> panel_buttons_that_apply(const GeometryBlock* block) {
  const PanelState& p = g_panel;
  const int n = block->link_count;
  const bool dual = (block_nodes(const_cast<GeometryBlock*>(block))[0].node_flags & NODE_DUAL) != 0;
  std::vector<int> ids;
  const auto add = [&](int id) { ids.push_back(id); };
  if (p.panel_link == PANEL_HEADER) {
    if (p.panel_link_saved >= 0) add(NAV_GO_BACK);
    if (dual) add(NAV_SYMMETRY_LINE);
    add(NAV_FIRST_LINK);
    add(NAV_LAST_LINK);
    add(NAV_LOCK_ON_HEADER);
    return ids;
  }
  add(NAV_HEADER);
  if (p.panel_link > 0) {
    add(NAV_FIRST);
    add(NAV_PREV);
  } else if (!dual && n >= 2) {
    add(NAV_ADD_FRONT);
  }
  if (p.panel_link < n - 1) {
    add(NAV_LAST);
    add(NAV_NEXT);
  } else if (!dual) {
    add(NAV_ADD_END);
  }
  if (!dual && n >= 2 && (p.panel_link == 0 || p.panel_link == n - 1)) add(NAV_DELETE_LINK);
  return ids;
}

}  // namespace

void show_panel_buttons(const GeometryBlock* block) {
  const PanelState& p = g_panel;
  hide_strip_controls(STRIP_PANEL_FIRST, STRIP_PANEL_LAST, true);
  if (block == nullptr || p.display_only != 0) return;
  if (p.panel_link == PANEL_HEADER && p.panel_link_saved >= 0) {
    const bool dual = (block_nodes(const_cast<GeometryBlock*>(block))[0].node_flags & NODE_DUAL) != 0;
    int shown = p.panel_link_saved + 1;
    if (dual) shown = p.panel_link_saved <= 1 ? 1 : p.panel_link_saved - 1;
    ScreenControl* c = page_strip_control(NAV_GO_BACK);
    if (c != nullptr)
      std::snprintf(c->caption, CONTROL_CAPTION_SIZE,
                    p.lock_on_header != 0 ? " Show link #%d" : " Go back to #%d", shown);
  }
  for (const int id : panel_buttons_that_apply(block)) {
    ScreenControl* c = page_strip_control(id);
    if (c == nullptr) continue;
    place_panel_button(c);
    mark_chosen_of_pair(c);
    set_strip_control_shown(id, true);
  }
}

void show_panel_reset_button() {
  ScreenControl* c = page_strip_control(STRIP_PANEL_RESET);
  const TextWindow* w = g_field.running_form != nullptr ? window_of(g_field.running_form) : nullptr;
  if (c == nullptr) return;
  if (g_panel.reset_offered == 0 || g_panel.display_only != 0 || w == nullptr) return;
  // Half a row under the shadow, right-aligned with the frame, inside the side panel and above
  // the legend band below the drawing: a page too tall to leave that room goes without the
  // button.
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  const CellMetrics& small = g_display.presets[FACE_ROLE_SMALL];
  const int hit_width = (c->width + 1) * small.cell_width + small.cell_width / 4;
  const int hit_height = menu.cell_height - 2;
  const int top = w->saved_bottom + menu.cell_height / 2;
  if (top + hit_height > g_view.area_bottom) return;
  const int right = std::min((w->right_column + 1) * window_face(w).cell_width,
                             g_display.screen_width - 2);
  c->x = static_cast<int16_t>(std::max(g_view.side_panel_column * menu.cell_width, right - hit_width));
  c->y = static_cast<int16_t>(top);
  c->hit_width = static_cast<int16_t>(hit_width);
  c->hit_height = static_cast<int16_t>(hit_height);
  c->flags |= CF_FIXED_POS;
  set_strip_control_shown(STRIP_PANEL_RESET, true);
}

void keep_closing_node_in_sync() {
  DrawingItem* item = g_panel.panel_item;
  if (item == nullptr || !item_is_closed(item)) return;
  const int n = item_link_count(item);
  const int first = item_is_dual(item) ? 2 : 0;
  if (g_panel.panel_link == first) sync_closing_node(item, SYNC_FIRST_TO_CLOSING);
  else if (g_panel.panel_link == n - 1) sync_closing_node(item, SYNC_CLOSING_TO_FIRST);
}

// ---- header edits ----

int set_panel_link_count(DrawingItem* item, int count, bool at_end) {
  const int n = item_link_count(item);
  if (count < 1 || count == n || item_is_dual(item)) return 0;
  clear_hover_hilite();
  LinkRecord* r = item_nodes(item);
  r[0].node_flags = static_cast<uint8_t>(r[0].node_flags & ~NODE_KIND_MASK);  // opened
  const int k = count - n;
  LinkRecord* done = k > 0 ? grow_node_array(item, at_end ? k : -k)
                           : shrink_node_array(item, at_end ? -k : k);
  if (done == nullptr) {
    show_text_box(LINK_COUNT_REFUSED_TEXT, TEXTBOX_PRESS_A_KEY);
    refind_panel_references();
    return -1;
  }
  r = item_nodes(item);
  if (k > 0) {
    // The new links are loose rigid lines that start where the item ended (or began).
    const int from = at_end ? n : 0, to = at_end ? count : k;
    const PointF at = at_end ? r[n].point : r[k].point;
    for (int i = from; i < to; ++i) {
      if (i > 0) r[i].node_flags = NODE_LOOSE;
      r[i].code = LINK_RIGID_LINE;
      r[i].point = at;
    }
    if (at_end) r[count].point = at;
  }
  renumber_nodes(item, -1);
  item_bounding_boxes(item);
  refind_panel_references();
  return 1;
}

int go_to_panel_link(int n) {
  DrawingItem* item = g_panel.panel_item;
  if (item == nullptr || n < 1) return 0;
  const bool dual = item_is_dual(item);
  const int link = dual ? n + 1 : n - 1;
  if (link >= item_link_count(item)) {
    show_text_box(GO_TO_LINK_REFUSED_TEXT, TEXTBOX_PRESS_A_KEY);
    return -1;
  }
  g_panel.panel_link = static_cast<int16_t>(link);
  g_panel.panel_link_before = g_panel.panel_link;
  g_panel.reopen_field = 4;
  return 1;
}

// ---- link edits ----

int set_link_type(LinkRecord* link, float code) {
  if (link->code == code) return 0;
  link->code = code;
  link_bounding_box(link);
  g_panel.panel_link_before = g_panel.panel_link;
  return 1;
}

void set_link_length_angle(DrawingItem* item, int link, double length, double angle) {
  LinkRecord* r = item_nodes(item) + link;
  const bool symmetry_line = item_is_dual(item) && link == 0;
  if (symmetry_line) {
    const double old = point_angle(&r->point, &r[1].point);
    const PointF pivot = r->point;
    rotate_item(item, &pivot, angle - old);
    r = item_nodes(item) + link;
  }
  polar_point(&r->point, length, angle, &r[1].point);
  item_bounding_boxes(item);
}

EventCode edit_node_kind(LinkRecord* node, int end) {
  PanelState& p = g_panel;
  HoverState& h = g_hover;
  uint8_t choice = 0;
  if (node != nullptr) {
    choice = (node->node_flags & NODE_TANGENT) != 0 ? 1 : 0;
    const uint8_t before = choice;
    const EventCode result = cycle_list_field("LT", &choice, 0, 8);
    if (result >= 0 || choice == before) return result;
  }
  const bool from_header = node == nullptr;
  DrawingItem* item = p.panel_item;
  if (from_header) node = item_nodes(item);
  h.link_index = from_header ? 0 : p.panel_link;
  clear_hover_hilite();
  if (!from_header && choice == 0 && p.panel_link > 0) {
    node->node_flags = NODE_LOOSE;
    return NODE_KIND_CHANGED;
  }
  // The node editor makes the node tangent (or closes the item through a loose node).
  h.hover_item = item;
  h.hover_link = item_nodes(item) + h.link_index;
  h.point_selector = end == 2 ? 2 : 0;
  h.pick_kind = 1;
  const int saved_x = g_pointer.wanted_x, saved_y = g_pointer.wanted_y;
  g_edit.session_kept = 0;
  // The page's form is the active window and its lines the current list: the session takes the
  // item out of the drawing and puts the edited one in, so it runs on the drawing's list.
  if (g_drawing_commands.node_edit_session != nullptr)
    on_drawing_list([choice] { return g_drawing_commands.node_edit_session(choice == 1 ? 't' : 'l'); });
  else
    show_missing_command_notice();
  // A kept edit replaced the item by the copy it kept, which a machined item's place in the
  // machining order may put anywhere in the list; one that kept nothing left the item as it was.
  if (g_edit.session_kept != 0 && g_edit.kept_item != nullptr && !g_edit.kept_item->extra.empty())
    p.panel_item = g_edit.kept_item;
  h.hover_item = p.panel_item;
  h.pick_kind = 17;
  h.point_selector = 2;
  refind_panel_references();
  hilite_item_nodes(p.panel_item);
  g_pointer.wanted_x = saved_x;
  g_pointer.wanted_y = saved_y;
  if (from_header) p.panel_link = PANEL_HEADER;
  return NODE_KIND_CHANGED;
}

void reset_panel_state() { g_panel = PanelState{}; }
