/*
 * Shows a board of buttons and runs it from one loop that redraws, waits for an input code and
 * acts on it. The control table ties the parts together: utilities_layout rewrites its positions,
 * draw_utilities_page paints it, and the low byte of a hit is the id act_on_button chooses by.
 * Most actions do not repaint the page; they raise g_form.redraw_level, and the loop draws
 * everything on its next turn.
 */
#include "pages/utilities_page.h"

#include <algorithm>
#include <cstdio>

#include "editor/job_file_keys.h"
#include "pages/dxf_layer_editor.h"
#include "pages/job_commands.h"
#include "pages/protocol_list.h"
#include "pages/stairs_designer.h"
#include "pages/tool_list_page.h"
#include "print/email.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "screen/hover.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "ui/message_box.h"
#include "ui/placeholder_page.h"
#include "ui/popups.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"
#include "ui/window_frames.h"

namespace {

constexpr uint32_t PICTURE_HIDDEN_REGION = CF_PICTURE | CF_HIDDEN | CF_REGION;
constexpr int FIRST_BUTTON_ROW = 4;
// In cells; caps the gaps both across and down.
constexpr int MOST_GAP = 4;
constexpr int BUTTONS_A_ROW = 4;
// The row of the e-mail buttons, two rows high, where the screen leaves room for it.
constexpr int MAIL_ROW = 30;
constexpr int MAIL_ROWS = 2;
constexpr EventCode PAGE_TAB_EVENT = 699;

ScreenControl picture_button(uint8_t id, int row, int column, int picture, uint32_t flags) {
  ScreenControl c = make_control("", id, row, column, 6, 8, 0, flags);
  c.style = static_cast<int16_t>(picture);
  return c;
}

// The pictures' rows and columns here last only until utilities_layout runs, which fills its grid
// in table order: preferences, listed first, ends up leftmost though it starts at column 40. The
// hidden picture with id 0 counts too and takes the eighth cell.
std::vector<ScreenControl> make_table() {
  std::vector<ScreenControl> t = {
      picture_button(UTILITY_PREFERENCES, 4, 40, -195, CF_PICTURE),
      picture_button(UTILITY_TOOL_LIST, 4, 20, -193, CF_PICTURE),
      picture_button(UTILITY_SERIAL_PROTOCOLS, 4, 60, -194, CF_PICTURE),
      picture_button(UTILITY_DXF_LAYERS, 10, 20, -196, CF_PICTURE),
      picture_button(61, 16, 20, -198, CF_PICTURE),
      picture_button(62, 16, 40, -199, CF_PICTURE),
      picture_button(63, 16, 60, -200, CF_PICTURE),
      picture_button(0, 16, 60, 7, PICTURE_HIDDEN_REGION),
      make_control("Email\na file", MAIL_ANY_FILE, MAIL_ROW, 26, MAIL_ROWS, 6, 0, 0),
      make_control("Email\nNC file", MAIL_NC_FILE, MAIL_ROW, 46, MAIL_ROWS, 7, 0, 0),
      make_control("Email a\nJOB file", MAIL_JOB_FILE, MAIL_ROW, 66, MAIL_ROWS, 8, 0, 0),
  };
  append_title_buttons(&t);
  return t;
}

// Returns 0 to stay on the page; only the staircase designer can give another result.
EventCode act_on_button(int id) {
  switch (id) {
    case UTILITY_PREFERENCES:
      shade_screen();
      file_menu_command(FILE_OPTION_PREFERENCES);
      break;
    case UTILITY_SERIAL_PROTOCOLS:
      shade_screen();
      choose_protocol(PROTOCOL_EDIT);
      break;
    case UTILITY_TOOL_LIST: run_tool_list(); break;
    case UTILITY_DXF_LAYERS:
      shade_screen();
      edit_dxf_layer_names();
      break;
    case 61:
    case 62:
    case 63: {
      // The designer takes the whole screen: the page's memory box would stand over it wherever
      // a redraw brings back the boxes left open (a resize while a value is typed), so it goes
      // while the designer runs and comes back, laid out for the size then, on this page.
      close_top_popup();
      // The id becomes a one-bit kind: 61 gives 1, 62 gives 2, 63 gives 4.
      const EventCode outcome = stairs_designer(1 << (id - UTILITY_FIRST_STAIRS));
      if (outcome != 0) return outcome;
      show_memory_status();
      ++g_form.redraw_level;
      return 0;
    }
    // Any id without a case lands here, so a new button needs its own case above.
    default: email_file(id); return 0;
  }
  ++g_form.redraw_level;
  return 0;
}

}  // namespace

void draw_utilities_page() {
  g_form.redraw_level = 0;
  hide_pointer();
  g_tab_strip.active = PAGE_UTILITIES;
  use_normal_font();
  clear_screen();
  draw_page_tabs(1);
  draw_controls(g_utility_buttons.data(), 0);
  // Drops any redraw asked for during the drawing above, or the loop would draw the page a second
  // time.
  g_form.redraw_level = 0;
  redraw_popups(0);
  show_pointer();
}

// Filled during static initialisation, whose order between source files is not fixed, so
// make_table must not rely on another file's dynamically initialised objects.
std::vector<ScreenControl> g_utility_buttons = make_table();

// Does nothing while the menu face has no cell size, since it divides by it. With 8 x 16 pixel
// cells, last column 99 and last row 36, a button is 128 / 8 = 16 wide, the gap across is min(35 /
// 4, 4) = 4 and the left edge (99 - 64 - 12) / 2 = 11: columns 11, 31, 51 and 71. The gap down is
// min((36 - 8 - 18) / 4, 4) = 2, so the rows start at 4 and 12.
void utilities_layout() {
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  if (menu.cell_width <= 0 || menu.cell_height <= 0) return;
  const int16_t cw = menu.cell_width;
  const int16_t ch = menu.cell_height;
  const int16_t last_column = menu.last_column;
  const int16_t last_row = menu.last_row;
  const int16_t bw = static_cast<int16_t>(UTILITY_BUTTON_WIDTH_PX / cw);
  const int16_t hg = static_cast<int16_t>(std::min((last_column - 4 * bw) / 4, MOST_GAP));
  const int16_t left = static_cast<int16_t>((last_column - 4 * bw - 3 * hg) / 2);
  const int16_t vg = static_cast<int16_t>(
      std::min((last_row - 8 - 3 * UTILITY_BUTTON_HEIGHT_PX / ch) / 4, MOST_GAP));
  // The memory status box stays at the screen's foot while the page runs: on a screen too low
  // for the e-mail row above it (800 x 600) the box covered the buttons' captions, so the row
  // comes up to stand clear of it.
  const int16_t mail_row = static_cast<int16_t>(
      std::min(MAIL_ROW, foot_box_top_pixel(MEMORY_STATUS_LINES) / ch - MAIL_ROWS));
  int16_t row = FIRST_BUTTON_ROW;
  int16_t column = left;
  int counter = 0;
  for (ScreenControl& c : g_utility_buttons) {
    if (c.flags == CF_END) break;
    if (c.id >= MAIL_ANY_FILE && c.id <= MAIL_JOB_FILE) c.row = mail_row;
    if ((c.flags & CF_PICTURE) == 0) continue;
    c.column = column;
    c.row = row;
    column = static_cast<int16_t>(column + bw + hg);
    if (++counter == BUTTONS_A_ROW) {
      counter = 0;
      column = left;
      row = static_cast<int16_t>(row + UTILITY_BUTTON_HEIGHT_PX / ch + vg);
    }
  }
}

EventCode utilities_page_loop() {
  for (;;) {
    // Tested before the redraw, so the page is not drawn for a size that no longer holds.
    if (g_form.resize_pending != RESIZE_NONE) {
      set_display_mode(g_interface.display_choice);
      g_form.resize_pending = RESIZE_NONE;
      return KEY_ESC;
    }
    if (g_form.redraw_level != 0 || g_page_requests.redraw != 0) {
      // The level is left as it is, so the caller still finds it set.
      if (g_form.redraw_level == 'm') return KEY_ESC;
      g_page_requests.redraw = 0;
      draw_utilities_page();
    }
    if (placeholder_page_quit() != 0) return KEY_ESC;
    move_pointer();
    const EventCode code = wait_input_code();
    if (const int option = job_file_option_of_key(code); option != 0) {
      file_menu_command(option);
      ++g_form.redraw_level;
      continue;
    }
    switch (code) {
      // The Escape key gives 0; KEY_ESC is returned where the page is to be left.
      case KEY_ESC: return 0;
      case KEY_F1:
      case KEY_CTRL_F1:  // the help key of forms opens the page's help here too
        show_help_topic(help_topic_of_page(PAGE_UTILITIES));
        ++g_form.redraw_level;
        break;
      case EVENT_LEFT_DOWN: {
        const int hit = hit_test_pointer(true);
        if (hit < 0) break;
        if ((hit & HIT_PAGE_TAB) != 0) {
          const int tab = hit & 0xFF;
          if (tab == g_tab_strip.active) break;
          // Both records of the page are changed before returning, so the caller already finds the
          // new tab in them.
          g_preferences.current_page = static_cast<uint8_t>(tab);
          g_tab_strip.active = tab;
          return KEY_ESC;
        }
        const EventCode result = act_on_button(hit & 0xFF);
        if (result != 0) return result;
        break;
      }
      case EVENT_POINTER_MOVE: placeholder_page_event(PAGE_UTILITIES, code); break;
      case PAGE_TAB_EVENT: return KEY_ESC;
      default: break;
    }
  }
}
