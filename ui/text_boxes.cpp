/*
 * Runs editor windows for the caller: a list of lines, a short text in a box, a report or help
 * viewer with a button bar, and an editor with a Cancel/Save pop-up. The two editing functions
 * copy their input into the current list, hand that list to a new window and let run_window drive
 * it; the caller's data changes only on an accepted result. The viewer and the pop-up are key
 * filters that set themselves up on their first call for a window and take their control table
 * down before they return a closing code. g_text_boxes remembers which window they were set up
 * for. Pushes and pops of lists, windows and control tables must stay paired on every way out.
 */
#include "ui/text_boxes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/save_key.h"
#include "screen/tick_clock.h"
#include "screen/text_output.h"
#include "store/file_reader.h"
#include "store/text_wrap.h"
#include "ui/edit_buffers.h"
#include "ui/editor_key_filter.h"
#include "ui/editor_text.h"
#include "ui/find_replace.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "ui/run_window.h"
#include "ui/window_frames.h"

TextBoxState g_text_boxes;

namespace {

constexpr int UNWRAPPED_WIDTH = 120;

// ---- Copying lines in and out -------------------------------------------------------------------

// Copies a chain of lines into the current list: text, kind and layout attributes.
bool append_copies(const TextLine* line) {
  for (; line != nullptr; line = line->next) {
    TextLine* copy = append_line(line->text.c_str());
    if (copy == nullptr) return false;
    copy->kind = line->kind;
    std::memcpy(copy->attributes, line->attributes, sizeof copy->attributes);
  }
  return true;
}

// ---- The text box -------------------------------------------------------------------------------

constexpr int BOX_CENTRE_ROW = 12;
constexpr int BOX_ROWS = 5;
constexpr int BOX_MOST_FITTED_ROWS = 22;
constexpr int BOX_ROWS_FOR_LONG_TEXT = 20;
constexpr uint16_t BOX_OPTIONS = 20;
constexpr char TOO_LONG_FORMAT[] =
    "This text is too long here: it may hold at most %zu characters.\n"
    "Shorten it, or press Esc to leave it as it was.";

// Only a box placed by row 0 grows with its text: 3 lines give 5 rows, 10 give 10, 22 give 22, and
// 23 fall back to 20 rows, with the rest reached by scrolling.
int box_height(int row, int lines) {
  if (row != 0) return BOX_ROWS;
  if (lines > BOX_MOST_FITTED_ROWS) return BOX_ROWS_FOR_LONG_TEXT;
  return std::max(lines, BOX_ROWS);
}

// The box's lines joined: the first from its first character above the blank, each cut at its
// newline; trailing blanks and control bytes dropped (never the first byte), one newline added.
std::string joined_box_text(const TextLine* first) {
  std::string out;
  for (const TextLine* l = first; l != nullptr; l = l->next) {
    size_t from = 0;
    // Only the first line loses its leading blanks, tabs and newlines. A byte below 9 stops the
    // skipping and is kept.
    if (l == first)
      while (from < l->text.size() && static_cast<unsigned char>(l->text[from]) >= 9 &&
             static_cast<unsigned char>(l->text[from]) <= 32)
        ++from;
    out.append(l->text, from);
    // The text joined so far holds no newline, so the first one found belongs to the line just
    // added. Lines are joined with nothing between them: "ab " and "cd" become "ab cd".
    const size_t newline = out.find('\n');
    if (newline != std::string::npos) out.resize(newline);
  }
  while (out.size() > 1 && static_cast<unsigned char>(out.back()) <= 32) out.pop_back();
  // The loop above stops at one byte, so a text of a single blank or control byte is emptied here.
  if (out.size() == 1 && static_cast<unsigned char>(out[0]) <= 32) out.clear();
  // An empty text becomes a lone newline, which lets the caller of edit_text_in_box tell an
  // accepted empty text (10) from a cancelled box (0).
  out.push_back('\n');
  return out;
}

// ---- The report viewer ---------------------------------------------------------------------

enum ViewerButton : uint8_t {
  VIEWER_CANCEL = 27,
  VIEWER_COPY = 99,
  VIEWER_PRINT = 112,
  VIEWER_SAVE = 115,
  VIEWER_FIND = 102,
  VIEWER_REPLACE = 114,
  VIEWER_REPEAT = 116,
  VIEWER_FIRST_PAGE = 11,
  VIEWER_PREVIOUS_PAGE = 13,
  VIEWER_SCROLL = 15,
  VIEWER_NEXT_PAGE = 14,
  VIEWER_LAST_PAGE = 12,
  VIEWER_TOPICS = 84,
};
constexpr int VIEWER_TOP_ROWS = 4;
constexpr uint32_t VIEWER_BUTTON_FLAGS = CF_SMALL;
constexpr int16_t NC_COMMAND_PRINT = 5;
constexpr int16_t NC_COMMAND_SAVE_AS_FILE = 9999;
constexpr int16_t NC_COMMAND_VIEWER_ACCEPT = 14;
constexpr int16_t NC_COMMAND_COPY = 17;
constexpr EventCode KEY_CTRL_F = KEY_CTRL_BASE + 'F';
constexpr EventCode KEY_CTRL_R = KEY_CTRL_BASE + 'R';
constexpr EventCode KEY_F3 = 317;

struct ViewerBar {
  // The size fits the longer bar exactly: seven buttons, five for paging and the end entry. A
  // button added to build_viewer_bar needs a larger table.
  ScreenControl table[13];
};
ViewerBar g_viewer_bar;

// The paging buttons, from t[first] on, and the table's end after them.
void add_paging_buttons(ScreenControl* t, int first) {
  t[first] = make_control(" 1st\npage", VIEWER_FIRST_PAGE, 1, 66, 2, 4, 5, VIEWER_BUTTON_FLAGS);
  t[first + 1] =
      make_control("Prev\npage", VIEWER_PREVIOUS_PAGE, 1, 72, 2, 4, 4, VIEWER_BUTTON_FLAGS);
  t[first + 2] = make_control("\x08+Up\x08+\n\x08.Dn\x08.", VIEWER_SCROLL, 1, 78, 2, 4, 3,
                              VIEWER_BUTTON_FLAGS);
  t[first + 3] = make_control("Next\npage", VIEWER_NEXT_PAGE, 1, 84, 2, 4, 4, VIEWER_BUTTON_FLAGS);
  t[first + 4] = make_control("Last\npage", VIEWER_LAST_PAGE, 1, 90, 2, 4, 6, VIEWER_BUTTON_FLAGS);
  t[first + 5] = end_control();
}

// The help's own bar: it reads, finds and pages, and holds nothing of the NC editor's (a copy
// to a floppy or a save would write the help's text as a file of the program folder).
void build_help_bar() {
  ScreenControl* t = g_viewer_bar.table;
  t[0] = make_control(" Cancel;\nfinished", VIEWER_CANCEL, 1, -9, 2, 8, 72, 0);
  t[1] = make_control("List of\ntopics", VIEWER_TOPICS, 1, 2, 2, 7, 0, VIEWER_BUTTON_FLAGS);
  t[2] = make_control("Find", VIEWER_FIND, 1, 12, 1, 4, 0, VIEWER_BUTTON_FLAGS);
  t[3] = make_control("Repeat previous\nfind", VIEWER_REPEAT, 1, 20, 2, 15, 0,
                      VIEWER_BUTTON_FLAGS | CF_HIDDEN);
  add_paging_buttons(t, 4);
}

// Shares its button ids with the help bar, so button_action and set_hidden serve both. The repeat
// button starts hidden until show_viewer_buttons finds a search to repeat.
void build_viewer_bar() {
  ScreenControl* t = g_viewer_bar.table;
  t[0] = make_control(" Cancel;\nfinished", VIEWER_CANCEL, 1, -9, 2, 8, 72, 0);
  t[1] = make_control("Copy to\nfloppy", VIEWER_COPY, 1, 2, 2, 7, 0, VIEWER_BUTTON_FLAGS);
  t[2] = make_control("Print", VIEWER_PRINT, 1, 12, 1, 5, 0, VIEWER_BUTTON_FLAGS);
  t[3] = make_control("Save", VIEWER_SAVE, 2, 12, 1, 4, 0, VIEWER_BUTTON_FLAGS);
  t[4] = make_control("Find", VIEWER_FIND, 1, 26, 1, 4, 0, VIEWER_BUTTON_FLAGS);
  t[5] = make_control("Find & Replace", VIEWER_REPLACE, 2, 26, 1, 14, 0, VIEWER_BUTTON_FLAGS);
  t[6] = make_control("Repeat previous\nfind/replace", VIEWER_REPEAT, 1, 44, 2, 15, 0,
                      VIEWER_BUTTON_FLAGS | CF_HIDDEN);
  add_paging_buttons(t, 7);
}

bool paging_button(int id) {
  return id == VIEWER_FIRST_PAGE || id == VIEWER_PREVIOUS_PAGE || id == VIEWER_SCROLL ||
         id == VIEWER_NEXT_PAGE || id == VIEWER_LAST_PAGE;
}

void clear_viewer_top() {
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  // The pixel rows run from 0 to one less than the height of the four menu rows: a cell height of
  // 16 clears 0 to 63. The lower limit of 1 keeps the last row from going negative while the menu
  // face has no height.
  fill_cells(0, 0, VIEWER_TOP_ROWS * std::max<int>(menu.cell_height, 1) - 1,
             g_display.screen_width - 1, FILL_PIXELS);
}

void draw_viewer_bar() {
  clear_viewer_top();
  draw_controls(g_viewer_bar.table, 0);
}

int window_line_count(const TextWindow* w) {
  int n = 0;
  for (const TextLine* l = w->first_line; l != nullptr; l = l->next) ++n;
  return n;
}

void set_hidden(int id, bool hidden) {
  for (ScreenControl& c : g_viewer_bar.table) {
    // Stopping at the end entry matters: the help bar ends at index 9, and the entries behind it
    // may still hold buttons of the longer bar.
    if (c.flags == CF_END) break;
    if (c.id != id) continue;
    if (hidden) c.flags |= CF_HIDDEN;
    else c.flags &= ~CF_HIDDEN;
  }
}

// The paging buttons show only while the text is longer than the window; the repeat button once
// there is a search to repeat.
void show_viewer_buttons(const TextWindow* w) {
  const bool paging = window_line_count(w) > w->rows;
  const bool repeat = g_search.last_flags != FIND_NONE_YET;
  // Paging counts 1 and repeat 2, so 3 means both show. The bar is drawn again only when this
  // number changes; the stored -1 matches none of the values and forces a drawing.
  const int shown = (paging ? 1 : 0) | (repeat ? 2 : 0);
  if (shown == g_text_boxes.viewer_buttons_shown) return;
  g_text_boxes.viewer_buttons_shown = shown;
  for (int id : {VIEWER_FIRST_PAGE, VIEWER_PREVIOUS_PAGE, VIEWER_SCROLL, VIEWER_NEXT_PAGE,
                 VIEWER_LAST_PAGE})
    set_hidden(id, !paging);
  set_hidden(VIEWER_REPEAT, !repeat);
  draw_viewer_bar();
}

void set_up_viewer(TextWindow* w) {
  // Marks this window as set up, so that the key filter does it once per window. The control table
  // pushed below is popped by leave_viewer, which has to run once for each set-up.
  g_text_boxes.viewer_set_up = g_windows.active_node;
  g_text_boxes.viewer_buttons_shown = -1;
  if (w->file != nullptr) w->file->extension = ".TXT";
  show_status_line("");
  if ((w->flags & WINDOW_READ_ONLY) != 0) build_help_bar();
  else build_viewer_bar();
  g_text_boxes.viewer_finished = false;
  push_control_table();
}

void leave_viewer() {
  g_form.caption_hidden_count = 0;
  // With the mark gone, the next call of the key filter sets the viewer up anew.
  g_text_boxes.viewer_set_up = nullptr;
  pop_control_table();
}

// Without a menu handler the answer is 0, which button_action treats as a command that is done: it
// draws the viewer again and returns 0.
EventCode nc_command(int16_t command) {
  return g_buffer_entries.nc_menu_command != nullptr ? g_buffer_entries.nc_menu_command(command)
                                                     : 0;
}

EventCode nc_key(EventCode code) {
  return g_buffer_entries.nc_editor_key_map != nullptr ? g_buffer_entries.nc_editor_key_map(code)
                                                       : code;
}

// What a viewer button does; 0 when nothing is left for the run loop.
EventCode button_action(int id) {
  EventCode result = 0;
  switch (id) {
    case VIEWER_CANCEL:
      // Finished: the help closes whole, not back to its list of topics as Esc goes.
      g_text_boxes.viewer_finished = true;
      leave_viewer();
      return KEY_ESC;
    // Ends the window with Esc as Cancel does, but leaves viewer_finished false; that flag is all
    // that tells the caller the two apart.
    case VIEWER_TOPICS: leave_viewer(); return KEY_ESC;
    case VIEWER_COPY: result = nc_command(NC_COMMAND_COPY); break;
    case VIEWER_PRINT: result = nc_command(NC_COMMAND_PRINT); break;
    case VIEWER_SAVE: result = nc_command(NC_COMMAND_SAVE_AS_FILE); break;
    case VIEWER_FIND: return nc_key(KEY_CTRL_F);
    case VIEWER_REPLACE: return nc_key(KEY_CTRL_R);
    case VIEWER_REPEAT: return nc_key(KEY_F3);
    case VIEWER_FIRST_PAGE: return g_text_boxes.last_paging_code = KEY_CTRL_PGUP;
    case VIEWER_PREVIOUS_PAGE: return g_text_boxes.last_paging_code = KEY_PGUP;
    case VIEWER_NEXT_PAGE: return g_text_boxes.last_paging_code = KEY_PGDN;
    case VIEWER_LAST_PAGE: return g_text_boxes.last_paging_code = KEY_CTRL_PGDN;
    // The scroll button ends here too: its click gives the run loop nothing, and viewer_hold takes
    // over on the next call while the button is held.
    default: return 0;
  }
  // A code from the command goes on to the run loop as it is. After 0 the frame and the bar are
  // drawn again, as the command may have drawn over them.
  if (result != 0) return result;
  draw_window_frame(0);
  draw_viewer_bar();
  return 0;
}

EventCode viewer_click() {
  const int id = hit_test_controls(g_pointer.wanted_x, g_pointer.wanted_y);
  // Only a paging button starts a hold; the -1 after any other click makes viewer_hold return at
  // once.
  g_editor_keys.last_clicked_button = paging_button(id) ? id : -1;
  g_editor_keys.press_tick = g_clock.ticks;
  g_editor_keys.hold_dy = 0;
  return id >= 0 ? button_action(id) : 0;
}

// While a paging button is held: its code again after a moment (ticks are read here, so the
// repeat runs in time), the scroll button follows the pointer. -1 when nothing is held.
int viewer_hold() {
  while (g_editor_keys.last_clicked_button >= 0) {
    EventCode repeated = 0;
    if (editor_mouse_hold(VIEWER_SCROLL, &repeated) == 0) break;
    if (repeated != 0) return button_action(repeated);
    if (g_editor_keys.last_clicked_button == VIEWER_SCROLL) return 0;
    const EventCode code = wait_input_code();
    // These two must not be lost in the wait, so the code goes back to the front of the queue for
    // editor_key_filter to read, and the hold ends. Other codes are dropped here and the hold is
    // checked again.
    if (code == EVENT_QUIT || code == EVENT_REDRAW) {
      push_input_code_front(code);
      g_editor_keys.last_clicked_button = -1;
      break;
    }
  }
  return -1;
}

// What a read-only viewer lets through to the run loop: moving, finding, copying and leaving.
bool passes_read_only(EventCode code) {
  switch (code) {
    case 0:
    case KEY_ESC:
    case EVENT_QUIT:
    case EVENT_REDRAW:
    case EVENT_LEFT_DOWN:
    case EVENT_LEFT_UP:
    case EVENT_MIDDLE_UP:
    case EVENT_RIGHT_UP:
    case EVENT_POINTER_MOVE:
    case EVENT_CTRL_DOWN:
    case EVENT_CTRL_UP:
    case EVENT_ALT_DOWN:
    case EVENT_ALT_UP:
    case KEY_HOME:
    case KEY_UP:
    case KEY_PGUP:
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_END:
    case KEY_DOWN:
    case KEY_PGDN:
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT:
    case KEY_CTRL_END:
    case KEY_CTRL_PGDN:
    case KEY_CTRL_HOME:
    case KEY_CTRL_PGUP:
    case KEY_CTRL_UP:
    case KEY_CTRL_DOWN:
    case WINDOW_DRAG_DOWN:
    case WINDOW_DRAG_UP:
    case WINDOW_DRAG_LEFT:
    case WINDOW_DRAG_RIGHT:
    case WINDOW_COPY:
    case WINDOW_COPY_SYSTEM:
    case WINDOW_SELECT_ALL:
    case WINDOW_REDRAW:
    case WINDOW_NOTHING:
    case WINDOW_CANCEL:
    case WINDOW_FIND:
    case WINDOW_FIND_FROM_TOP:
    case WINDOW_FIND_NEXT:
    case WINDOW_REPEAT_FIND: return true;
    default: return false;
  }
}

// ---- The Cancel/Save pop-up ------------------------------------------------------------------

constexpr uint8_t CANCEL_ID = 27;
constexpr uint8_t SAVE_ID = 13;
constexpr int POPUP_BUTTON_WIDTH = 6;
constexpr uint32_t POPUP_FLAGS = 0x11;

struct CancelSaveBar {
  ScreenControl table[3];
};
CancelSaveBar g_cancel_save;

void draw_cancel_save() { draw_controls(g_cancel_save.table, 0); }

void close_cancel_save() {
  // The null check lets show_cancel_save_buttons and the key filter call this freely; without it a
  // second call would pop a control table belonging to someone else.
  if (g_text_boxes.cancel_save_window == nullptr) return;
  g_text_boxes.cancel_save_window = nullptr;
  close_top_popup();
  pop_control_table();
}

}  // namespace

// ---- Editing lines in a window ---------------------------------------------------------------

int edit_lines_in_window(LineList* lines, const char* title, int row, int column, int height,
                         int width, WindowKeyFilter key_filter, WindowLineDrawer line_drawer,
                         uint32_t window_flags, void* data1, void* data2, uint16_t options) {
  // The window edits copies. The caller's list is replaced only when run_window accepts (result
  // 1); on a cancel or a failed creation it keeps its lines and the result is 0.
  if (lines == nullptr) return 0;
  push_active_window();
  // A negative row or column names the edge itself, any other the centre: with a height of 10, row
  // -3 puts the top on row 3 and row 12 puts it on row 7.
  const int top = row < 0 ? -row : row - height / 2;
  const int left = column < 0 ? -column : column - width / 2;
  const int wrap_width = (window_flags & WINDOW_WORD_WRAP) != 0 ? width - 1 : UNWRAPPED_WIDTH;
  push_list();
  clear_current_list();
  // The window gets at least one line to put the cursor on, so an empty list starts with an empty
  // one.
  if (!append_copies(lines->first) ||
      (g_lists.current.first == nullptr && append_line("") == nullptr)) {
    free_current_list();
    pop_list();
    pop_active_window();
    return 0;
  }
  TextLine* node = create_window(nullptr, {
      .top_row = top, .left_column = left, .bottom_row = top + height - 1,
      .right_column = left + width, .flags = window_flags,
      .key_filter = key_filter != nullptr ? key_filter : editor_key_filter,
      .line_drawer = line_drawer != nullptr ? line_drawer : draw_window_line, .with_file = true,
      .options = options, .wrap_width = wrap_width,
      .title = title, .data1 = data1, .data2 = data2,
  });
  // Once created, the window owns the lines and the current list is merely let go. When creation
  // fails they are still ours and must be freed before pop_list brings the earlier list back.
  if (node == nullptr) free_current_list();
  pop_list();
  if (node == nullptr) {
    pop_active_window();
    return 0;
  }
  activate_window(node);
  // Lines are wrapped in the current list, so the window has to be active first; its state is
  // stored afterwards because wrapping may add or remove lines.
  reformat_lines(nullptr, nullptr, wrap_width);
  store_window_state();
  const bool accepted = run_window(node) != nullptr;
  if (accepted) {
    // The window gives its lines up to the caller.
    TextWindow* w = window_of(node);
    // From here the old lines of the caller are gone, and pointers to them kept elsewhere are no
    // longer valid.
    free_list(lines->first);
    *lines = LineList{w->first_line, w->last_line};
    // The window's first_line need not be the head of the chain, so the walk goes back to it;
    // otherwise the caller would lose the lines before it.
    while (lines->first != nullptr && lines->first->prev != nullptr)
      lines->first = lines->first->prev;
    // Emptied so that destroy_window does not free lines that now belong to the caller. While the
    // window is active the current list refers to the same lines and is emptied too.
    w->first_line = w->current_line = w->last_line = nullptr;
    w->block_start = w->block_end = nullptr;
    if (g_windows.active_node == node) {
      g_lists.current = LineList{};
      g_lists.cursor_line = g_lists.block_start = g_lists.block_end = nullptr;
    }
  }
  destroy_window(node);
  pop_active_window();
  request_full_redraw();
  // Raises the level to at least 1 and leaves a higher one as it is.
  if (g_form.redraw_level == 0) g_form.redraw_level = 1;
  return accepted ? 1 : 0;
}

// ---- Editing a short text in a box -----------------------------------------------------------

int edit_text_in_box(const char* text, char* out, size_t out_size, const char* title, int row,
                     int column, int width, void* data1, void* data2) {
  // The flags set in g_text_boxes hold for one box only. They are taken and put back before the
  // early returns, so a call that fails does not leave them for the next box.
  const uint32_t flags = g_text_boxes.box_flags;
  g_text_boxes.box_flags = TEXT_BOX_FLAGS;
  if (out == nullptr || out_size == 0) return 0;
  // On a failure or a cancel the caller finds an empty text and the result 0; the text passed in
  // is not copied back.
  out[0] = 0;
  if (width < 2) return 0;
  push_hit_state();
  g_controls.hit_test_off = true;
  g_form.caption_hidden_count = 1;
  push_active_window();
  push_list();
  clear_current_list();
  wrap_text_into_lines(text != nullptr ? text : "", width);
  if (g_lists.current.first == nullptr) append_line("");
  renumber_lines();
  int lines = 0;
  for (const TextLine* l = g_lists.current.first; l != nullptr; l = l->next) ++lines;
  // The rows are counted after wrapping, so a long single line makes a taller box when the row is
  // 0.
  const int height = box_height(row, lines);
  const int centre_row = row == 0 ? BOX_CENTRE_ROW : row;
  const int centre_column = column == MSGBOX_CENTRE ? g_display.current.last_column / 2 : column;
  // Row and column are the centre here, negative ones included. Five rows around row 12 run from
  // 10 to 14; a width of 40 around column 40 covers columns 20 to 59.
  const int top = centre_row - height / 2;
  const int left = centre_column - width / 2;
  TextLine* node = create_window(nullptr, {
      .top_row = top, .left_column = left, .bottom_row = top + height - 1,
      .right_column = left + width - 1, .flags = flags, .key_filter = editor_key_filter,
      .line_drawer = draw_window_line, .options = BOX_OPTIONS, .wrap_width = width - 1,
      .title = title, .data1 = data1, .data2 = data2,
  });
  if (node == nullptr) free_current_list();
  pop_list();
  std::string result;
  // A box that Enter closes keeps Ctrl+S from closing it: the job's save key is refused with a
  // word while it is open. Another box takes its text on the key and hands the key on.
  const SaveKeyScope save_key((flags & WINDOW_ENTER_ACCEPTS) != 0 ? SAVE_KEY_REFUSED_IN_BOX
                                                                   : nullptr);
  while (node != nullptr) {
    if (run_window(node) == nullptr) break;
    std::string joined = joined_box_text(window_of(node)->first_line);
    // The joined text ends with its newline and needs one byte more for the closing zero. A buffer
    // of 80 therefore holds 78 characters, the number the notice names.
    if (joined.size() < out_size) {
      result = std::move(joined);
      break;
    }
    // Nothing is cut: the user shortens the text, or leaves it.
    char notice[200];
    std::snprintf(notice, sizeof notice, TOO_LONG_FORMAT, out_size - 2);
    show_text_box(notice, TEXTBOX_PRESS_A_KEY);
    // The window still holds the typed text. It is made active and framed again after the notice,
    // and the loop runs it once more.
    activate_window(node);
    draw_window_frame(0);
  }
  if (node != nullptr) destroy_window(node);
  pop_active_window();
  pop_hit_state();
  std::memcpy(out, result.c_str(), result.size() + 1);
  // The first byte is the result: 0 after a cancel, 10 for an accepted empty text, else the text's
  // first character.
  return static_cast<unsigned char>(out[0]);
}

// ---- The report viewer --------------------------------------------------------------------

EventCode report_viewer_key_filter() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return wait_input_code();
  // There is no separate opening call: the first key asked for in a new window sets its viewer up.
  // The buttons are checked on each call, since the line count and the last search may have
  // changed.
  if (g_text_boxes.viewer_set_up != g_windows.active_node) set_up_viewer(w);
  show_viewer_buttons(w);
  for (;;) {
    const int held = viewer_hold();
    if (held >= 0) return static_cast<EventCode>(held);
    // Cleared before and after each key, so that the viewer's text never counts as changed.
    w->flags &= ~WINDOW_CHANGED;
    EventCode code = editor_key_filter();
    w->flags &= ~WINDOW_CHANGED;
    if ((w->flags & WINDOW_READ_ONLY) != 0) {
      // A right press closes the read-only viewer as Esc does. It is turned into Esc before the
      // test below, which would drop it.
      if (code == EVENT_RIGHT_DOWN) code = KEY_ESC;
      if (!passes_read_only(code)) continue;
    }
    switch (code) {
      case 0:
        // The screen is drawn again (a resize, the window uncovered): the viewer's status line
        // and, once the run loop has drawn the window, its bar with it.
        if (g_form.redraw_level != 0) {
          show_status_line("");
          // The next call then finds a different button state and draws the bar, by which time the
          // window itself has been drawn.
          g_text_boxes.viewer_buttons_shown = -1;
        }
        return 0;
      case EVENT_TICK: continue;
      case KEY_ESC:
      case EVENT_QUIT:
        // The control table is popped before the closing code goes out, as the filter is not asked
        // again for this window.
        leave_viewer();
        return code;
      case WINDOW_ACCEPT:
        nc_command(NC_COMMAND_VIEWER_ACCEPT);
        // The accept goes to the NC menu only; returning 0 keeps it from the run loop, so the
        // window stays open.
        return 0;
      case EVENT_LEFT_DOWN: {
        const EventCode clicked = viewer_click();
        // A button's code passes the same test as a key. In the read-only viewer a code outside
        // the list becomes 0.
        return (w->flags & WINDOW_READ_ONLY) != 0 && !passes_read_only(clicked) ? 0 : clicked;
      }
      default: return code;
    }
  }
}

// ---- The Cancel/Save pop-up ----------------------------------------------------------------

void show_cancel_save_buttons(TextLine* window, int flag) {
  TextWindow* w = window_of(window);
  if (w == nullptr) return;
  // Only one pop-up exists at a time; an earlier one gives up its window and control table before
  // the shared table is filled again.
  close_cancel_save();
  const int top = w->bottom_row + 2;
  const int left = w->left_column;
  push_active_window();
  push_list();
  clear_current_list();
  TextLine* node = create_window(nullptr, {
      .top_row = top, .left_column = left, .bottom_row = top,
      .right_column = left + 2 * POPUP_BUTTON_WIDTH + 3, .flags = POPUP_FLAGS,
      .line_drawer = draw_window_line,
  });
  pop_list();
  if (node == nullptr) {
    pop_active_window();
    return;
  }
  activate_window(node);
  draw_window_frame(0);
  store_window_state();
  // Once registered, the pop-up is closed through close_top_popup. The pop_active_window after it
  // gives the keys back to the editing window.
  push_popup();
  g_popups.current = node;
  g_popups.window = window_of(node);
  pop_active_window();
  // The buttons stand on the pop-up's row, in the cells the controls are laid out in.
  const CellMetrics& cells = g_display.current;
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  // Converts from text cells to menu cells through pixels: row 20 with cells 16 high is pixel 320,
  // which is row 40 for a menu height of 8. Without a menu size the cell numbers are used as they
  // are.
  const int row = menu.cell_height > 0 ? top * cells.cell_height / menu.cell_height : top;
  const int column = menu.cell_width > 0 ? left * cells.cell_width / menu.cell_width : left;
  ScreenControl* t = g_cancel_save.table;
  t[0] = make_control("Cancel", CANCEL_ID, row, column + 1, 1, POPUP_BUTTON_WIDTH, 0, 0);
  // Save stands one column after Cancel: Cancel takes columns 1 to 6 from the pop-up's left, Save
  // 8 to 13. With flag 0 it is in the table but hidden, for the key filter to reveal.
  t[1] = make_control("Save \f\x08&", SAVE_ID, row, column + 2 + POPUP_BUTTON_WIDTH, 1,
                      POPUP_BUTTON_WIDTH, 0, flag != 0 ? 0 : CF_HIDDEN);
  t[2] = end_control();
  // Holds the editing window, not the pop-up's own; the key filter compares it with the active
  // window to know whether the buttons are there.
  g_text_boxes.cancel_save_window = window;
  g_text_boxes.cancel_save_shown = flag != 0;
  push_control_table();
  draw_cancel_save();
}

EventCode cancel_save_key_filter() {
  TextWindow* w = g_windows.active;
  if (w == nullptr) return wait_input_code();
  if (g_text_boxes.cancel_save_window != g_windows.active_node)
    show_cancel_save_buttons(g_windows.active_node, 0);
  for (;;) {
    // Save appears with the first change and stays for as long as the pop-up is open. The test
    // runs before each wait, so a key that changed the text shows the button on the next call or
    // tick.
    if (!g_text_boxes.cancel_save_shown && (w->flags & WINDOW_CHANGED) != 0) {
      g_cancel_save.table[1].flags &= ~CF_HIDDEN;
      g_text_boxes.cancel_save_shown = true;
      draw_cancel_save();
    }
    const EventCode code = editor_key_filter();
    switch (code) {
      case EVENT_TICK: continue;
      case KEY_ESC:
      case WINDOW_CANCEL:
      case WINDOW_ACCEPT:
      case EVENT_QUIT:
        // The pop-up goes before the closing code is returned, so its control table does not
        // outlive the editing window.
        close_cancel_save();
        return code;
      case EVENT_LEFT_DOWN: {
        const int id = hit_test_controls(g_pointer.wanted_x, g_pointer.wanted_y);
        if (id != SAVE_ID && id != CANCEL_ID) return 0;
        close_cancel_save();
        // The buttons are turned into the codes the keys give, so the run loop has one way to
        // accept and one to cancel.
        return id == SAVE_ID ? WINDOW_ACCEPT : KEY_ESC;
      }
      default: return code;
    }
  }
}

void reset_text_boxes() {
  // Only the state is put back to its start. No window is closed and no control table popped here,
  // so a viewer or pop-up still open would be forgotten, not ended.
  g_text_boxes = TextBoxState();
  reset_editor_key_filter();
}
