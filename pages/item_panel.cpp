#include "pages/item_panel.h"

#include "editor/drawing_commands.h"
#include "editor/help_box.h"
#include "editor/hover_state.h"
#include "editor/item_inspector.h"
#include "editor/item_pages.h"
#include "editor/page_strip.h"
#include "editor/undo_store.h"
#include "pages/cam_panel.h"
#include "pages/text_item_page.h"
#include "screen/boxes.h"
#include "ui/dialog_form.h"

void show_cam_panel(DrawingItem* item, int mode) {
  PanelState& p = g_panel;
  g_cam_panel_exit = 0;
  // Whatever page stood in the side panel goes: only the page this call shows can be clicked.
  p.shown_page = FormPlace{};
  // A page only shown starts at its top; one opened for editing starts on the row its caller
  // carried in (the row clicked on the page shown, the row a test chose).
  if (mode == 1) p.reopen_field = 0;
  if (item == nullptr || item->extra.empty()) {
    p.reopen_field = 0;
    return;
  }
  p.display_only = mode == 1 ? 1 : 0;
  p.panel_item = item;
  p.exit_reason = 0;
  // An Esc that closed the page before is not this page's: taken for the second of two, the
  // first Esc here would close the page without opening the page's menu.
  p.previous_event = 0;
  p.relayout = 0;
  // The panel opens on a cleared side panel: nothing of the zoom buttons, or of a taller panel
  // shown before, stays beside it.
  if (g_tab_strip.active != PAGE_ENGRAVING_LIST) help_box_text(nullptr);
  // The whole visit is one undo step, dropped when nothing changed.
  if (mode == 0) {
    // The page shown for the item under the pointer fills the side panel in the menu face; the
    // page being edited stands in other cells and need not cover it.
    help_box_text(nullptr);
    undo_save_item(item);
  }
  // The page shows the reset button under its frame once it stands on the screen.
  p.reset_offered = mode == 0 ? 1 : 0;
  p.running = 1;
  if (item_type(item) == ITEM_POLYLINE) {
    const HoverState& h = g_hover;
    p.panel_link = p.lock_on_header != 0 || h.hover_item != item
                       ? PANEL_HEADER
                       : static_cast<int16_t>(h.link_index);
    while (open_link_panel() == 0 && mode == 0) clear_closed_panel();
  } else if (item_type(item) == ITEM_TEXT) {
    run_text_item_page(item);
  } else {
    run_item_page(item);
  }
  p.running = 0;
  hide_strip_controls(STRIP_PANEL_FIRST, STRIP_PANEL_LAST, true);
  p.reset_offered = 0;
  set_strip_control_shown(STRIP_PANEL_RESET, false);
  if (mode == 0 && p.panel_item != nullptr) undo_drop_if_unchanged(p.panel_item);
  g_cam_panel_exit = p.exit_reason;
  // The page shown stays on the screen as it ran, and a click on it is read by its rows.
  if (mode == 1) p.shown_page = g_field.closed_form;
  p.display_only = 0;
  p.relayout = 0;
  p.reopen_field = 0;
  g_field.pointer_on_field = false;
  g_field.initial_field_clicked = false;
  g_field.initial_value_clicked = false;
  g_field.initial_click_cells = 0;
}

void connect_item_panel() {
  g_drawing_commands.show_cam_panel = show_cam_panel;
  connect_cam_panel();
}
