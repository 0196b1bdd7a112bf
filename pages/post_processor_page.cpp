/*
 * Shows the list of post processor formats and, over it, a dialog that edits one format's
 * definition in place. The page function lends the lines of g_post_processors.list to the list
 * window, runs it with a key filter that opens the dialog, deletes or chooses, then takes the
 * lines back, drops unnamed ones and writes the list. The list helpers work on g_lists.current, so
 * code that borrows it does so between push_list and pop_list and clears it before the pop.
 * Setting a line's text may move the line, so pointers to an entry are renewed afterwards.
 */
#include "pages/post_processor_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "nc/post_processor.h"
#include "nc/post_processor_page.h"
#include "records/job_settings.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "store/catalogue.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/list_window.h"
#include "ui/message_box.h"
#include "ui/pointer_motion.h"
#include "ui/popups.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"
#include "ui/window_frames.h"

PostPage g_post_page;

void reset_post_page() { g_post_page = PostPage{}; }

namespace {

// The order is shared with show_rows, which makes one display call per row from top to bottom,
// headings and gaps included. A row inserted here needs its call at the same place there, or the
// values below it land on the wrong rows.
enum PostRow {
  ROW_NAME = 0,
  ROW_OUTPUT_KIND = 1,
  ROW_COORDINATES = 2,
  ROW_ARC_CENTRES = 3,
  ROW_LINE_NUMBERS = 4,
  ROW_EXTENSION = 5,
  ROW_ONE_DIGIT_G = 6,
  ROW_WORD_SPACES = 7,
  ROW_COMMENTS = 8,
  ROW_FEED_DECIMALS = 9,
  ROW_COMPACT = 10,
  ROW_CODE_HEADING = 11,
  ROW_START_CODE = 12,
  ROW_FINISHED_LINE_CODE = 13,
  ROW_END_CODE = 14,
  ROW_CODE_GAP = 15,
  ROW_TOOL_CHANGE_CODE = 16,
  ROW_PAUSE_CODE = 17,
  ROW_RESET_CODE = 18,
  ROW_COUNT = 19,
};
// A row added on one side alone, here or in the form's field count, stops the build.
static_assert(ROW_COUNT == FORM_POST_PROCESSOR_FIELDS);

constexpr int WIDTH_NAME = PP_NAME_MAX;
constexpr int WIDTH_CHOICE = 24;
constexpr int WIDTH_YES_NO = 3;
constexpr int WIDTH_EXTENSION = 3;
constexpr int WIDTH_CODE_ROW = 30;
constexpr int CODE_EDITOR_HEIGHT = 10;
constexpr int DIALOG_TOP_ROW = 5;
constexpr int DIALOG_FROM_RIGHT = 64;
constexpr int DIALOG_PAST_LIST = 3;
constexpr int LIST_WIDTH = 40;
constexpr int LIST_MIN_ROWS = 4;
constexpr int LIST_MAX_ROWS = 16;
constexpr uint16_t POST_LIST_OPTIONS = 120;
constexpr int POST_LIST_WRAP = 125;

// Each letter string has one letter per choice, in the order of the stored values: in "NY", N is
// at 0 and Y at 1, which is what yes_no stores.
constexpr char COORDINATE_LETTERS[] = "IMA";
constexpr char ARC_LETTERS[] = "IA";
constexpr char YES_NO_LETTERS[] = "NY";
constexpr char COMMENT_LETTERS[] = "*(';n";
constexpr char DECIMAL_LETTERS[] = "012";
const char* const NO_YES[] = {"No", "Yes"};
// pick is given no count, so the closing null pointer marks where a list ends. NO_YES has none
// because it is only indexed, with 0 or 1.
const char* const FEED_DECIMAL_NAMES[] = {"0", "1", "2", nullptr};
const char* const OUTPUT_KIND_LIST[] = {PP_OUTPUT_KIND_NAMES[0], PP_OUTPUT_KIND_NAMES[1], nullptr};
const char* const COORDINATE_LIST[] = {PP_COORDINATE_MODE_NAMES[0], PP_COORDINATE_MODE_NAMES[1],
                                       PP_COORDINATE_MODE_NAMES[2], nullptr};
const char* const COMMENT_LIST[] = {PP_COMMENT_STYLE_NAMES[0], PP_COMMENT_STYLE_NAMES[1],
                                    PP_COMMENT_STYLE_NAMES[2], PP_COMMENT_STYLE_NAMES[3],
                                    PP_COMMENT_STYLE_NAMES[4], nullptr};

// Ties a dialog row to the section of the definition it edits; edit_row searches the table by row,
// so the order of the entries doesn't matter.
struct CodeRow {
  int row;
  int slot;
  const char* title;
  int help;  // the catalogue help of the section (Ctrl+F1)
};
constexpr CodeRow CODE_ROWS[] = {
    {ROW_START_CODE, PP_SECTION_START, "STARTing code", MSG_HELP_CODE_START},
    {ROW_FINISHED_LINE_CODE, PP_SECTION_FINISHED_LINE, "Finished-With-Line code",
     MSG_HELP_CODE_FINISHED_LINE},
    {ROW_END_CODE, PP_SECTION_END, "ENDing code", MSG_HELP_CODE_END},
    {ROW_TOOL_CHANGE_CODE, PP_SECTION_TOOL_CHANGE, "TOOL CHANGE code", MSG_HELP_CODE_TOOL_CHANGE},
    {ROW_PAUSE_CODE, PP_SECTION_PAUSE, "Pause to change parts code", MSG_HELP_CODE_PAUSE_RESET},
    {ROW_RESET_CODE, PP_SECTION_RESET, "RESET-After-Line code", MSG_HELP_CODE_PAUSE_RESET},
};

// The dialog runs over the list window, whose lines are the current list while it is active;
// the entry it edits is kept apart so that the form's own lines never mix with it.
TextLine* g_edited_entry = nullptr;
// How the dialog was left: 0 for an ordinary end, KEY_PGUP or KEY_PGDN for a step to a
// neighbouring entry, or WINDOW_CANCEL. post_processor_field sets it and edit_post_processor reads
// it once run_dialog returns.
EventCode g_dialog_exit = 0;

// Offers the names at the current field's place and changes the caller's index. Callers pass a
// local copy and store it only when the returned code is negative, the sign used here for a value
// to be kept.
EventCode pick(const char* const* names, const char* title, uint8_t* index, const char* letters) {
  return pick_string_field(names, title, g_field.display_row, g_field.value_column, index,
                           WIDTH_CHOICE, letters);
}

// Any nonzero flag is shown as Yes, and what is stored back is exactly 0 or 1. Without a negative
// result the original byte stays as it was.
EventCode yes_no(uint8_t* value) {
  uint8_t index = *value != 0 ? 1 : 0;
  const EventCode result = cycle_list_field(YES_NO_LETTERS, &index, 0, WIDTH_YES_NO);
  if (result < 0) *value = index;
  return result;
}

// Every line of a section ends with its newline, as the writer and the encoder expect.
void settle_section(LineList* section) {
  push_list();
  // Only the first line is trusted, since edit_code brings back just that from the editor. The end
  // is found by walking the links: with lines a, b and c, last becomes c even if the section still
  // named a.
  g_lists.current = LineList{section->first, section->first};
  while (g_lists.current.last != nullptr && g_lists.current.last->next != nullptr)
    g_lists.current.last = g_lists.current.last->next;
  // An emptied section gets one bare newline, so it still has a line to show and edit.
  if (g_lists.current.first == nullptr) append_line("\n");
  // set_line_text may hand back another node, so the loop goes on from the returned one. "G0"
  // becomes "G0\n", while a line already closed by a newline is left alone.
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
    if (line->text.empty() || line->text.back() != '\n')
      line = set_line_text((line->text + "\n").c_str(), line);
  }
  *section = g_lists.current;
  // The section now owns the lines; the current list lets go of them before the caller's list is
  // restored.
  clear_current_list();
  pop_list();
}

// The editor may replace the head of the section, so the new first line is stored whatever the
// result. The end pointer and the newlines are settled only on a negative result.
EventCode edit_code(PostProcessorDef* def, const CodeRow& code) {
  LineList& section = def->sections[code.slot];
  TextLine* first = section.first;
  const EventCode result =
      code_text_field(WIDTH_CODE_ROW, code.help, &first, code.title, PP_WRAP_WIDTH, CODE_EDITOR_HEIGHT);
  section.first = first;
  if (result < 0) settle_section(&section);
  return result;
}

// Runs the editor of one dialog row and returns its code. Numeric choices are clamped before
// editing, so a stored feed_decimals of 7 opens as 2, and the 2 is written back only on a negative
// result. If the entry has no definition, the answer is KEY_ESC.
EventCode edit_row(int row) {
  PostProcessorDef* def = post_processor_def(g_edited_entry);
  if (def == nullptr) return KEY_ESC;
  const bool gm_codes = def->output_kind == PP_OUTPUT_GM_CODES;
  switch (row) {
    case ROW_NAME:
      return edit_value_field({g_post_page.name, sizeof g_post_page.name}, 0, FIELD_OPTIONS_USUAL,
                              WIDTH_NAME);
    case ROW_OUTPUT_KIND: {
      uint8_t kind = std::min<uint8_t>(def->output_kind, PP_OUTPUT_KIND_COUNT - 1);
      const EventCode result = pick(OUTPUT_KIND_LIST, "Output", &kind, nullptr);
      if (result < 0) {
        def->output_kind = std::min<uint8_t>(kind, PP_OUTPUT_KIND_COUNT - 1);
        // Accepting an output kind, even the same one, turns marked absolute into plain absolute.
        // The Coordinates row is passed over while the marked mode is set, so from then on it can
        // be edited.
        if (def->coordinate_mode == PP_COORDS_MARKED_ABSOLUTE)
          def->coordinate_mode = PP_COORDS_ABSOLUTE;
        // The kind decides which rows apply: every row is drawn again.
        std::fill(g_field.redraw.begin(), g_field.redraw.end(), 1);
      }
      return result;
    }
    case ROW_COORDINATES: {
      if (def->coordinate_mode == PP_COORDS_MARKED_ABSOLUTE) return pass_over_field();
      uint8_t mode = std::min<uint8_t>(def->coordinate_mode, PP_COORDS_ABSOLUTE);
      const EventCode result = pick(COORDINATE_LIST, "Coordinates", &mode, COORDINATE_LETTERS);
      if (result < 0) def->coordinate_mode = std::min<uint8_t>(mode, PP_COORDS_ABSOLUTE);
      return result;
    }
    case ROW_ARC_CENTRES: {
      uint8_t mode = def->arc_centre_mode != 0 ? 1 : 0;
      const EventCode result = cycle_list_field(ARC_LETTERS, &mode, 0, WIDTH_CHOICE);
      if (result < 0) def->arc_centre_mode = mode;
      return result;
    }
    case ROW_LINE_NUMBERS: return yes_no(&def->line_numbers);
    case ROW_EXTENSION: {
      // The buffer is zero-filled and takes at most three characters, so its fourth byte still
      // ends the text. strnlen keeps the read inside the stored array even if that has no
      // terminator.
      char extension[WIDTH_EXTENSION + 1] = {};
      const std::string stored(def->extension, strnlen(def->extension, sizeof def->extension));
      std::memcpy(extension, stored.data(), std::min<size_t>(stored.size(), WIDTH_EXTENSION));
      const EventCode result =
          edit_value_field({extension, sizeof extension}, 0, FIELD_OPTIONS_USUAL, WIDTH_EXTENSION);
      if (result < 0) std::snprintf(def->extension, sizeof def->extension, "%s", extension);
      return result;
    }
    // Applies to G and M codes only. With another output kind the row is passed over and its
    // stored flag is kept, so it is there again when the kind is switched back.
    case ROW_ONE_DIGIT_G: return gm_codes ? yes_no(&def->one_digit_g) : pass_over_field();
    case ROW_WORD_SPACES: return yes_no(&def->word_spaces);
    case ROW_COMMENTS: {
      uint8_t style = std::min<uint8_t>(def->comment_style, PP_COMMENTS_NONE);
      const EventCode result = pick(COMMENT_LIST, "Comments", &style, COMMENT_LETTERS);
      if (result < 0) def->comment_style = std::min<uint8_t>(style, PP_COMMENTS_NONE);
      return result;
    }
    case ROW_FEED_DECIMALS: {
      uint8_t decimals = std::min<uint8_t>(def->feed_decimals, 2);
      const EventCode result = pick(FEED_DECIMAL_NAMES, "Feed decimals", &decimals, DECIMAL_LETTERS);
      if (result < 0) def->feed_decimals = std::min<uint8_t>(decimals, 2);
      return result;
    }
    case ROW_COMPACT: return gm_codes ? yes_no(&def->compact) : pass_over_field();
    case ROW_CODE_HEADING:
    case ROW_CODE_GAP: return pass_over_field();
    default: break;
  }
  for (const CodeRow& code : CODE_ROWS)
    if (code.row == row) return edit_code(def, code);
  return 0;
}

// Rows that don't apply to the output kind show an empty text instead of being left out, and
// headings use skip_field_display, so each later value keeps its row. Choices are clamped to the
// last name: a comment_style of 9 shows name 4, not memory past the table.
void show_rows() {
  const PostProcessorDef* def = post_processor_def(g_edited_entry);
  if (def == nullptr) return;
  const bool gm_codes = def->output_kind == PP_OUTPUT_GM_CODES;
  show_text_value(g_post_page.name, WIDTH_NAME);
  show_text_value(PP_OUTPUT_KIND_NAMES[std::min<int>(def->output_kind, 1)], WIDTH_CHOICE);
  show_text_value(PP_COORDINATE_MODE_NAMES[std::min<int>(def->coordinate_mode, 2)], WIDTH_CHOICE);
  show_text_value(PP_ARC_CENTRE_NAMES[def->arc_centre_mode != 0 ? 1 : 0], WIDTH_CHOICE);
  show_text_value(NO_YES[def->line_numbers != 0 ? 1 : 0], WIDTH_YES_NO);
  show_text_value(def->extension, WIDTH_EXTENSION);
  show_text_value(gm_codes ? NO_YES[def->one_digit_g != 0 ? 1 : 0] : "", WIDTH_YES_NO);
  show_text_value(NO_YES[def->word_spaces != 0 ? 1 : 0], WIDTH_YES_NO);
  show_text_value(PP_COMMENT_STYLE_NAMES[std::min<int>(def->comment_style, 4)], WIDTH_CHOICE);
  show_text_value(FEED_DECIMAL_NAMES[std::min<int>(def->feed_decimals, 2)], WIDTH_YES_NO);
  show_text_value(gm_codes ? NO_YES[def->compact != 0 ? 1 : 0] : "", WIDTH_YES_NO);
  skip_field_display();
  draw_code_text_field(WIDTH_CODE_ROW, def->sections[PP_SECTION_START].first);
  draw_code_text_field(WIDTH_CODE_ROW, def->sections[PP_SECTION_FINISHED_LINE].first);
  draw_code_text_field(WIDTH_CODE_ROW, def->sections[PP_SECTION_END].first);
  skip_field_display();
  draw_code_text_field(WIDTH_CODE_ROW, def->sections[PP_SECTION_TOOL_CHANGE].first);
  draw_code_text_field(WIDTH_CODE_ROW, def->sections[PP_SECTION_PAUSE].first);
  draw_code_text_field(WIDTH_CODE_ROW, def->sections[PP_SECTION_RESET].first);
}

// ---- The list -------------------------------------------------------------------------------

// The list always ends in one blank entry, where a new format is typed in.
void keep_blank_end() {
  // Naming the blank entry at the end leaves the cursor on the last line, which is when a new
  // blank one is needed. With the cursor on an earlier line nothing is done.
  if (g_lists.current.first == nullptr || g_lists.cursor_line == g_lists.current.last ||
      g_lists.cursor_line == nullptr)
    keep_blank_post_entry();
}

// Runs the dialog on the cursor's entry and turns its result into a code for the list window.
// KEY_UP or KEY_DOWN is returned so that the list itself moves the cursor, with pending_step
// telling post_list_key to open the dialog again there. A cancelled dialog answers KEY_ESC; other
// results redraw the list.
EventCode open_editor() {
  const EventCode result = edit_post_processor();
  keep_blank_end();
  request_full_redraw();
  if (result == KEY_UP || result == KEY_DOWN) {
    g_post_page.pending_step = result;
    return result;
  }
  if (result == WINDOW_CANCEL) return KEY_ESC;
  return WINDOW_REDRAW;
}

EventCode delete_cursor_entry() {
  TextLine* entry = g_lists.cursor_line;
  // The blank line at the end is where a new format is typed: there is nothing to delete.
  if (!post_entry_named(entry)) return 0;
  // The question names the format, so that the user sees which one goes.
  std::string name = entry->text.substr(0, entry->text.find('\n'));
  const std::string question = std::string(POST_DELETE_QUESTION) + "\n\v" + name + "\x13\n\n";
  if (ask_yes_no(question.c_str(), 0) != 1) {
    request_full_redraw();
    return WINDOW_REDRAW;
  }
  // The job's pointer is cleared before the deletion, or it would go on naming an entry that is
  // gone.
  if (g_job_settings.post_processor == entry) g_job_settings.post_processor = nullptr;
  TextLine* next = delete_post_processor(entry);
  // The cursor goes to the following entry, or to the last one when there is none. If the list was
  // emptied both are null, and the blank entry made next takes the cursor.
  g_lists.cursor_line = next != nullptr ? next : g_lists.current.last;
  keep_blank_post_entry();
  if (g_lists.cursor_line == nullptr) g_lists.cursor_line = g_lists.current.first;
  // A deletion is a change of the list: without a rewrite the format would come back.
  g_post_processors.changed = true;
  request_full_redraw();
  return WINDOW_REDRAW;
}

// Turns the pointer's pixel height into a text row by whole division: 100 with cells 16 high is
// row 6. A cell height of 0 counts as 1, which avoids a division by zero.
int post_pointer_row() {
  return g_pointer.wanted_y / std::max<int>(1, g_display.current.cell_height);
}

// The list's place by the screen's size: centred, half the screen's rows high within its
// bounds; the rule it opens by and is placed by again at each resize.
void place_post_list(TextWindow* w) {
  const CellMetrics& cells = g_display.presets[FACE_ROLE_NORMAL];
  // With last_row 50 and last_column 100, 50 / 2 - 1 = 24 is cut to 16 rows; left is 30 and top
  // 17, so the window covers rows 17 to 32 and columns 30 to 70.
  const int rows = std::clamp(cells.last_row / 2 - 1, LIST_MIN_ROWS, LIST_MAX_ROWS);
  const int left = std::max(1, (cells.last_column - LIST_WIDTH) / 2);
  const int top = std::max(1, (cells.last_row - rows) / 2);
  set_list_rectangle(w, top, left, top + rows - 1, left + LIST_WIDTH);
}

// The new window takes its lines from the current list. Once it exists, g_post_processors.list is
// emptied so that the lines have one owner; until the page takes them back, the list must be
// reached through the window. On failure the lines return to g_post_processors.list and the result
// is null.
TextLine* open_post_list_window() {
  push_list();
  g_lists.current = g_post_processors.list;
  TextLine* node = create_window(nullptr, {
                                              .flags = WINDOW_KEEP_UNDER | 0x3,
                                              .key_filter = post_list_key,
                                              .line_drawer = draw_window_line,
                                              .options = POST_LIST_OPTIONS,
                                              .legend = POST_LIST_LETTERS,
                                              .wrap_width = POST_LIST_WRAP,
                                              .title = PP_LIST_TITLE,
                                              .list_options = LIST_OPTION_FIRST_AREA,
                                          });
  if (node == nullptr) g_post_processors.list = g_lists.current;
  clear_current_list();
  pop_list();
  if (node == nullptr) return nullptr;
  g_post_processors.list = LineList{};
  place_by_rule(node, place_post_list);
  TextWindow* w = window_of(node);
  w->help_texts[0] = POST_LIST_HELP;
  w->help_texts[1] = POST_LIST_LEGEND;
  // Activation comes before the search, which works on g_windows.active. The job's number travels
  // as text because the search key is a string, and the comparison turns it back into a number to
  // match against line ids, answering 0 for a match.
  activate_window(node);
  // The cursor starts on the job's format.
  find_and_show_line(
      g_windows.active,
      [](TextLine* line, const char* key) { return line->id == std::atoi(key) ? 0 : 1; },
      std::to_string(g_job_settings.post_processor_number).c_str());
  return node;
}

}  // namespace

// Handles one field of the dialog. PgUp and PgDn may come back negated when a value was kept, so
// both signs are tested and the plain key is remembered; WINDOW_ACCEPT then closes the dialog. The
// fields are shown again before the handler ends, so a changed output kind appears in the rows
// that depend on it.
EventCode post_processor_field() {
  EventCode result = edit_current_field(edit_row);
  if (result == KEY_PGUP || result == KEY_PGDN || result == -KEY_PGUP || result == -KEY_PGDN) {
    g_dialog_exit = static_cast<EventCode>(result < 0 ? -result : result);
    result = WINDOW_ACCEPT;
  } else if (result == WINDOW_CANCEL) {
    g_dialog_exit = WINDOW_CANCEL;
  }
  show_every_field(show_rows);
  return end_field_handler(result);
}

namespace {

// The form's place, by the screen's width and beside the list as they stand: the rule it opens by
// and is placed by again at each resize.
void place_post_processor_form() {
  // The form starts 64 columns from the right edge, or 3 past the list if that is further left.
  // With last_column 200 that is 136 against 120 + 3 = 123, so 123 is used; on a screen under 65
  // columns it starts at 1.
  int left = std::max(1, g_display.presets[FACE_ROLE_NORMAL].last_column - DIALOG_FROM_RIGHT);
  const TextWindow* list = window_of(g_post_page.list_window);
  if (list != nullptr) left = std::min(left, list->right_column + DIALOG_PAST_LIST);
  g_field.next_form_place.top_row = DIALOG_TOP_ROW;
  g_field.next_form_place.left_column = left;
}

}  // namespace

// Edits the cursor's entry and returns KEY_UP or KEY_DOWN for a step to a neighbour,
// WINDOW_CANCEL, or 0 for an ordinary end. An entry without a definition also gives 0, with no
// dialog opened.
EventCode edit_post_processor() {
  TextLine* entry = g_lists.cursor_line;
  if (post_processor_def(entry) == nullptr) return 0;
  settle_coordinate_mode(entry);
  std::snprintf(g_post_page.name, sizeof g_post_page.name, "%s", entry->text.c_str());
  // Set as soon as the job's own format is opened, whether or not a value changes; the page passes
  // it to take_job_post_processor at the end.
  if (entry->id == g_job_settings.post_processor_number) g_post_page.job_format_edited = true;
  g_edited_entry = entry;
  g_dialog_exit = 0;
  g_field.next_place = place_post_processor_form;
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_POST_PROCESSOR);
  run_dialog(MSG_FORM_POST_PROCESSOR, post_processor_field);
  // The dialog edits the definition in place; the name is taken back whatever way it was left.
  if (entry->text != g_post_page.name) {
    // A renamed entry may be a different node afterwards, so the cursor and the job's pointer are
    // moved along with it if they named the old one.
    TextLine* moved = set_line_text(g_post_page.name, entry);
    if (g_lists.cursor_line == entry) g_lists.cursor_line = moved;
    if (g_job_settings.post_processor == entry) g_job_settings.post_processor = moved;
  }
  g_edited_entry = nullptr;
  g_post_processors.changed = true;
  if (g_dialog_exit == KEY_PGUP) return KEY_UP;
  if (g_dialog_exit == KEY_PGDN) return KEY_DOWN;
  if (g_dialog_exit == WINDOW_CANCEL) return WINDOW_CANCEL;
  return 0;
}

// Key filter of the list window. Cursor movements go back to run_window to be carried out, pointer
// moves are handled inside the loop, and codes with no meaning here are ignored until the next
// event.
EventCode post_list_key() {
  TextWindow* w = g_windows.active;
  keep_blank_end();
  // Left with PgUp or PgDn: the list has moved to the next entry, whose dialog opens at once.
  if (g_post_page.pending_step != 0) {
    // Cleared before the dialog opens, so the chain goes on only if that dialog too is left with
    // PgUp or PgDn.
    g_post_page.pending_step = 0;
    return open_editor();
  }
  for (;;) {
    const EventCode code = wait_event_on_cursor_row();
    switch (code) {
      case KEY_ENTER:
        // An entry without a name can't be chosen: the user is told and the list stays open.
        if (!post_entry_named(g_lists.cursor_line)) {
          get_message(MSG_PROTOCOL_WITHOUT_NAME);
          request_full_redraw();
          return WINDOW_REDRAW;
        }
        return WINDOW_ACCEPT;
      case KEY_RIGHT: return open_editor();
      case KEY_DEL: return delete_cursor_entry();
      case KEY_ESC:
      case EVENT_RIGHT_DOWN:
      case EVENT_QUIT: return KEY_ESC;
      case WINDOW_CANCEL: return WINDOW_CANCEL;
      case EVENT_POINTER_MOVE: follow_mouse(); continue;
      case EVENT_LEFT_DOWN: {
        const int row = post_pointer_row();
        // A press above or below the window closes the list; one on its rows only moves the cursor
        // there, and Enter is still needed to choose.
        if (w == nullptr || row < w->top_row || row > w->bottom_row) return KEY_ESC;
        cursor_to_pointer_y(g_pointer.wanted_y);
        return WINDOW_REDRAW;
      }
      case KEY_UP: case KEY_DOWN: case KEY_PGUP: case KEY_PGDN: case KEY_HOME: case KEY_END:
      case KEY_CTRL_PGUP: case KEY_CTRL_PGDN: case EVENT_REDRAW: return code;
      default: break;
    }
    // A character typed on an entry opens its dialog, the name first.
    if (code >= ' ' && code < 256) return open_editor();
  }
}

// Runs the whole choice and returns the entry that take_job_post_processor settles on for the job.
// If no window could be made, nothing counts as chosen but the clean-up and the write still run.
TextLine* post_processor_page() {
  PostPage& page = g_post_page;
  page.job_format_edited = false;
  page.pending_step = 0;
  push_list();
  g_lists.current = g_post_processors.list;
  // Done before the window opens, so even an empty list has a line for the cursor to stand on.
  keep_blank_post_entry();
  g_post_processors.list = g_lists.current;
  clear_current_list();
  pop_list();

  push_active_window();
  show_text_box(POST_LIST_LEGEND, TEXTBOX_TOP);
  TextLine* node = open_post_list_window();
  page.list_window = node;
  TextLine* chosen = node != nullptr ? const_cast<TextLine*>(run_window(node)) : nullptr;
  // The number is kept instead of the line, because the window is destroyed and unnamed entries
  // are removed before the choice is used. 0 means that no named entry was chosen.
  const int16_t chosen_number = post_entry_named(chosen) ? chosen->id : 0;
  // The lines come back from the window here; the removal of unnamed entries and the write below
  // both work on this list.
  if (node != nullptr) g_post_processors.list = destroy_window_keeping_lines(node);
  page.list_window = nullptr;
  close_top_popup();
  pop_active_window();

  push_list();
  g_lists.current = g_post_processors.list;
  // Unnamed entries are never written: the blank one the page added goes, and so does a
  // format whose name was cleared.
  remove_unnamed_post_processors();
  g_post_processors.list = g_lists.current;
  clear_current_list();
  pop_list();

  TextLine* entry = take_job_post_processor(chosen_number, page.job_format_edited);
  // Shown before the write, and only if the list changed and had been read in part. told_backup
  // keeps it from being repeated until reset_post_page clears the page's state.
  if (g_post_processors.changed && g_post_processors.read_in_part && !page.told_backup) {
    page.told_backup = true;
    show_text_box(POST_KEPT_AS_BACKUP, TEXTBOX_PRESS_A_KEY);
  }
  // Called whatever way the list was left: the dialog edits definitions in place, so leaving with
  // Esc doesn't undo them.
  write_post_processors();
  request_full_redraw();
  return entry;
}
