#include "ui/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "screen/event_queue.h"
#include "screen/boxes.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/tick_clock.h"
#include "screen/timer.h"
#include "screen/display_mode.h"
#include "screen/text_output.h"
#include "screen/type_ahead.h"
#include "store/catalogue.h"
#include "store/float_text.h"
#include "store/file_reader.h"
#include "store/line_list.h"
#include "store/message_ids.h"
#include "store/record_file.h"
#include "store/text_helpers.h"
#include "store/text_wrap.h"
#include "ui/button_bar.h"
#include "ui/dialog_form.h"
#include "ui/dir_tree.h"
#include "ui/edit_buffers.h"
#include "ui/file_name_dialog.h"
#include "ui/standard_dialogs.h"
#include "ui/entry_line.h"
#include "ui/field_flags.h"
#include "ui/list_window.h"
#include "ui/popups.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"
#include "ui/text_window_internal.h"
#include "ui/window_frames.h"

MessageBoxState g_message_box;

namespace {

constexpr uint32_t BOX_WINDOW_FLAGS = 0x20033;
constexpr uint32_t PRESELECT_DEPTH_FLAG = 0x10000;  // with a negative preselection
constexpr int PRESELECT_DEPTH_OFFSET = 16;
constexpr uint32_t POPUP_WINDOW_FLAG = 0x20000;
constexpr int FIT_MARGIN = 5;       // rows and columns a box leaves free
constexpr int WIDEN_STEP = 4;
constexpr int CHOICE_WIDEST_BOX = 80;
constexpr int CHOICE_BAR_MARGIN = 3;  // columns between the frame and the bar's words
constexpr int CHOICE_EMPTY_LINES = 3;
// The modes that guard against typing ahead. A save is none of them: it asks for a name as the
// next step of the save key, or asks nothing and has nothing to guard (a question on its way, a
// failure's notice, guards on its own).
constexpr uint32_t DROP_INPUT_BITS = FIELD_MINUS | FIELD_FILE_NAME | MSGBOX_CHOICE | MSGBOX_WAIT;
constexpr uint32_t BOX_MODE_BITS = MSGBOX_CHOICE | MSGBOX_WAIT | MSGBOX_POPUP;
constexpr uint32_t SAVE_MODES[] = {MSGBOX_SAVE, MSGBOX_SAVE_AS, MSGBOX_COPY_TO_FLOPPY};
constexpr int NO_ANSWER = 27;
constexpr int NUMBER_TEXT_SIZE = 64;
constexpr char NO_DISK_FORMAT[] =
    "Aint no formatted disk in drive \v%c\x13\n\nPress a key after correcting this \vminor "
    "problem\x13, or \vESC\x13 to cancel";

// What a box is made of.
struct BoxRequest {
  int row = 0;
  int column = 0;
  int width = 0;
  std::string text;
  std::vector<std::string> extras;    // lines after the wrapped text
  uint32_t mode = 0;
  int option = 0;
  const char* title = nullptr;
  const char* choice_words = nullptr; // a choice bar under the text
  uint32_t window_flags = 0;          // 0: the box's own
};

// ---- Fitting ------------------------------------------------------------------------------------

uint8_t font_mode_of(uint32_t mode, bool smallest) {
  if (smallest) return FONT_MODE_SMALLEST;
  if ((mode & MSGBOX_SMALL_FONT) != 0) return FONT_MODE_SMALL;
  if ((mode & MSGBOX_MEDIUM_FONT) != 0) return FONT_MODE_MEDIUM;
  return FONT_MODE_NORMAL;
}

uint16_t font_option_of(uint8_t font_mode) {
  switch (font_mode) {
    case FONT_MODE_MEDIUM: return WINDOW_OPTION_MEDIUM_FONT;
    case FONT_MODE_SMALL: return WINDOW_OPTION_SMALL_FONT;
    case FONT_MODE_SMALLEST: return WINDOW_OPTION_SMALLEST_FONT;
    default: return 0;
  }
}

// The box's lines, made into the current list: the text wrapped at width + 1, then the extras.
int make_box_lines(const std::string& text, const std::vector<std::string>& extras, int width) {
  clear_current_list();
  wrap_text_into_lines(text.c_str(), width + 1);
  for (const std::string& line : extras) append_line(line.c_str());
  return count_current_lines();
}

// Widens the box (and at last takes the smallest font) until its lines fit the screen; a row at
// or past the last puts the box at the bottom without widening.
BoxLayout fit_box(int row, int width, uint32_t mode, const std::string& text,
                  const std::vector<std::string>& extras) {
  BoxLayout box;
  box.width = width;
  bool smallest = (mode & MSGBOX_SMALLEST_FONT) != 0;
  for (;;) {
    box.font_mode = font_mode_of(mode, smallest);
    const CellMetrics cells = metrics_for_font_mode(box.font_mode);
    box.rows = cells.last_row;
    box.columns = cells.last_column;
    box.count = make_box_lines(text, extras, box.width);
    if (row != MSGBOX_CENTRE && row >= box.rows) {
      box.top = box.rows - box.count + (smallest ? 0 : 1);
      box.top_set = true;
      return box;
    }
    if (box.count < box.rows - FIT_MARGIN) return box;
    if (box.width == box.columns - FIT_MARGIN && smallest) return box;
    free_current_list();  // this try's lines: the next try wraps the text again
    if (box.width == box.columns - FIT_MARGIN) {
      smallest = true;
      box.width = width;
    } else {
      box.width = std::min(box.width + WIDEN_STEP, box.columns - FIT_MARGIN);
    }
  }
}

void place_box(BoxLayout* box, int row, int column) {
  if (!box->top_set) {
    if (row == MSGBOX_CENTRE) box->top = box->rows / 2 - box->count / 2;
    else if (row < 0) box->top = -row;
    else box->top = row - box->count / 2;
    if (box->top + box->count > box->rows) box->top = box->rows - box->count - 1;
    if (box->top <= 0) box->top = 1;
  }
  if (column == 0) {
    box->left = 0;
    box->width = box->columns;
  } else if (column == MSGBOX_CENTRE) {
    box->left = box->columns / 2 - box->width / 2;
  } else if (column > 0) {
    box->left = column - box->width / 2;
  } else {
    box->left = -column;
  }
  if (box->left + box->width + 2 > box->columns) box->left = box->columns - box->width - 2;
  if (box->left < 0) box->left = 0;
}

// ---- Number entries -----------------------------------------------------------------------------

bool is_number_entry(uint32_t mode) {
  return (mode & (FIELD_FLOAT | FIELD_INTEGER_TYPES)) != 0 && (mode & BOX_MODE_BITS) == 0;
}

int16_t run_number_entry(const BoxLayout& box, void* value, uint32_t mode, int field_width) {
  std::string text = number_entry_text(value, mode, true);
  std::vector<char> buffer(static_cast<size_t>(std::max(field_width, NUMBER_TEXT_SIZE)) + 1, 0);
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
  const int column = box.left + box.width / 2 - field_width / 2;
  // The entry shows the field's width and takes more, scrolling, as every number field does.
  const int kept_width = g_field.field_width;
  g_field.field_width = field_width;
  const int16_t result = edit_text_line(buffer.data(), box.top + box.count - 1, column, nullptr,
                                        mode, -std::max(field_width, NUMBER_ENTRY_MOST), 0);
  g_field.field_width = kept_width;
  if (result == 0) return NO_ANSWER;
  // A refused number is no answer: the value stays, and the caller takes nothing.
  if (result < 0 && !store_number_entry(value, mode, buffer.data())) return NO_ANSWER;
  return result;
}

int16_t run_text_entry(const BoxLayout& box, char* text, uint32_t mode, int field_width,
                       const char* letters) {
  if (text == nullptr) return NO_ANSWER;
  const int shown = field_width > 0 ? field_width : std::min(-field_width, box.width);
  const int column = letters != nullptr && *letters != '\0'
                         ? box.left + std::atoi(letters)
                         : box.left + box.width / 2 - shown / 2;
  // The entry is the box's current field while it runs: a longer text scrolls within the box.
  const int form_field_width = g_field.field_width;
  g_field.field_width = shown;
  const int16_t result =
      edit_text_line(text, box.top + box.count - 1, column, nullptr, mode, field_width, 0);
  g_field.field_width = form_field_width;
  if (result == 0) return NO_ANSWER;
  return static_cast<int16_t>(std::abs(result));
}

// ---- Saving -------------------------------------------------------------------------------------

bool is_save_mode(uint32_t mode) {
  return std::find(std::begin(SAVE_MODES), std::end(SAVE_MODES), mode) != std::end(SAVE_MODES);
}

// The box stays this many ticks after a save, or until a key or a press, which it leaves for
// what comes after it (a notice's rule).
constexpr int SAVE_NOTICE_TICKS = 4;

void show_save_notice(int ticks) {
  wait_on_notice(g_windows.active, std::max(ticks, SAVE_NOTICE_TICKS));
}

// The names of a record (folder, name, extension, full path) from another; its open file and
// buffer stay, and a text saved under a new name still reads its unread ranges where they lie.
void take_record_names(FileRecord* to, const FileRecord& from) {
  to->folder = from.folder;
  to->name = from.name;
  to->extension = from.extension;
  rename_file_record(to, from.full_path);
}

TextLine* open_box(const BoxRequest& request, BoxLayout* layout);
void close_box(TextLine* node);

// A guarded box says the keys it set aside on its bottom border, while it stands.
SetAsideTeller tell_on_frame(TextLine* box) {
  return [box](const std::string& words) {
    draw_window_footer(box, SET_ASIDE_LEAD, words);
    g_message_box.set_aside_said = SET_ASIDE_LEAD + words;
  };
}

// Saving through the save hook, then the notice that stays a moment. What the hook said it
// wrote takes the save box's place (the box made afresh round the report): shown in a box of
// its own over the save box, it stood over the wider frame's remains.
int16_t save_through_hook(const BoxRequest& request, TextLine** box, TextLine* window, int arg) {
  ++g_message_box.save_hooks_running;
  g_message_box.save_report.clear();
  const int16_t result = g_message_box.save_hook(arg, window, 0);
  --g_message_box.save_hooks_running;
  const std::string report = std::move(g_message_box.save_report);
  g_message_box.save_report.clear();
  if (!report.empty()) {
    close_box(*box);
    BoxRequest reported = request;
    reported.text = report;
    BoxLayout layout;
    *box = open_box(reported, &layout);
  }
  if (*box != nullptr) show_save_notice(report.empty() ? 0 : g_message_box.save_report_ticks);
  return result;
}

// The save dialog on a work copy of the window's record: false when it was cancelled.
bool ask_save_name(TextWindow* w) {
  FileRecord work;
  take_record_names(&work, *w->file);
  dash_wildcards(&work.name);
  if (save_as_dialog(&work) != DIALOG_CHOSEN) return false;
  take_record_names(w->file, work);
  // A read-only buffer saved under a name of the user's own is theirs to change.
  w->flags &= ~WINDOW_READ_ONLY;
  return true;
}

// Where a copy goes: the folder of the last copy, else the file's own folder (an NC program's is
// its job's), else the folder of the editing buffers' files; home only when none is known.
std::string copy_folder(const FileRecord& own) {
  if (!g_message_box.copy_folder.empty()) return g_message_box.copy_folder;
  if (!own.folder.empty()) return own.folder;
  if (!g_buffers.current_folder.empty()) return g_buffers.current_folder;
  if (g_dir_tree.drive_count < 0) scan_drives();
  return g_dir_tree.drives[DRIVE_HOME].folder;
}

// A copy of the window's file elsewhere: the file-name dialog on a work record in the copy
// folder, the place tested until it answers, then the save hook with the copy flag. The window
// keeps its own record whatever happens.
int16_t copy_elsewhere(TextWindow* w, TextLine* window, int arg) {
  FileRecord own;
  take_record_names(&own, *w->file);
  FileRecord& work = g_file_name_dialog.record;
  work = FileRecord{};
  work.folder = copy_folder(own);
  work.name = own.name;
  work.extension = own.extension;
  if (file_name_dialog(MSG_FORM_SAVE_COPY) != DIALOG_CHOSEN) return NO_ANSWER;
  const int drive = drive_of_path(work.full_path);
  while (drive >= 0 && test_drive(drive) == 0) {
    char text[sizeof NO_DISK_FORMAT + 8];
    std::snprintf(text, sizeof text, NO_DISK_FORMAT, static_cast<char>('A' + drive));
    if (show_text_box(text, TEXTBOX_PRESS_A_KEY) == KEY_ESC) return NO_ANSWER;
  }
  g_message_box.copy_folder = work.folder;
  take_record_names(w->file, work);
  const int16_t result = g_message_box.save_hook(arg, window, 1);
  take_record_names(w->file, own);
  return result;
}

// True when the save steps ask for a file name before they save.
bool save_asks_a_name(uint32_t mode, TextLine* window) {
  const TextWindow* w = window_of(window);
  if (w == nullptr || w->file == nullptr) return false;
  return mode != MSGBOX_SAVE || w->file->full_path.empty();
}

// The save steps of a text window's file: a save goes straight to the hook where the file has
// its full path, else asks for a name first as a save-as does; a copy elsewhere asks with the
// file-name dialog. The save box is `*box`, made afresh when the hook's report takes its place.
int16_t run_save(const BoxRequest& request, TextLine** box, uint32_t mode, TextLine* window,
                 int arg) {
  TextWindow* w = window_of(window);
  if (w == nullptr || w->file == nullptr || g_message_box.save_hook == nullptr) return NO_ANSWER;
  if (mode == MSGBOX_COPY_TO_FLOPPY) return copy_elsewhere(w, window, arg);
  if (mode == MSGBOX_SAVE_AS || w->file->full_path.empty()) {
    if (!ask_save_name(w)) return NO_ANSWER;
    draw_window_frame(0);
  }
  return save_through_hook(request, box, window, arg);
}

// The columns of text `cell_width` pixels wide a box needs so that its frame holds the title
// whole: the frame draws it in the tiny face, a blank either side, over the box and its two
// frame columns.
int columns_for_title(const char* title, int cell_width) {
  const int tiny = g_display.presets[FACE_ROLE_TINY].cell_width;
  if (title == nullptr || cell_width <= 0 || tiny <= 0) return 0;
  const int title_cells = static_cast<int>(std::strlen(title)) + 2;
  return (title_cells * tiny + cell_width - 1) / cell_width - 2;
}

// Makes, activates and draws the box (the active window is pushed first).
TextLine* open_box(const BoxRequest& request, BoxLayout* layout) {
  push_list();
  BoxLayout box = fit_box(request.row, request.width, request.mode, request.text, request.extras);
  place_box(&box, request.row, request.column);
  uint32_t flags = request.window_flags != 0 ? request.window_flags : BOX_WINDOW_FLAGS;
  int bar_offset = 0;
  if (request.choice_words != nullptr) {
    // A label's box reaches into the second column beside its words, and one more column keeps
    // it off the frame: a box narrower than that, or than its title, is widened so the whole
    // bar lies inside it and the frame shows the whole title.
    const int choice_width = display_length(request.choice_words);
    const int title_width =
        columns_for_title(request.title, metrics_for_font_mode(box.font_mode).cell_width);
    const int least = std::max(choice_width + 2 * CHOICE_BAR_MARGIN, title_width);
    if (box.width < least) {
      box.width = std::min(least, CHOICE_WIDEST_BOX);
      place_box(&box, request.row, request.column);
    }
    bar_offset = std::max(box.width / 2 - choice_width / 2, CHOICE_BAR_MARGIN);
  }
  box.bar_column = box.left + bar_offset;
  const uint16_t options = static_cast<uint16_t>((request.option & 0xFFFF & ~0x1900) |
                                                 font_option_of(box.font_mode));
  TextLine* node = create_window(nullptr, {
      .top_row = box.top, .left_column = box.left, .bottom_row = box.top + box.count - 1,
      .right_column = box.left + box.width, .flags = flags, .key_filter = nullptr,
      .line_drawer = draw_window_line, .options = options, .wrap_width = box.width + 1,
      .title = request.title,
  });
  pop_list();
  if (node == nullptr) return nullptr;
  push_active_window();
  activate_window(node);
  g_windows.active->line_count = box.count;
  draw_window_frame(0);
  g_message_box.last_box = box;
  *layout = box;
  return node;
}

void close_box(TextLine* node) {
  destroy_window(node);
  pop_active_window();
}

}  // namespace

// ---- Boxes --------------------------------------------------------------------------------------

int16_t message_box(int row, int column, int width, const char* text, uint32_t mode, void* value,
                    int arg, const char* letters, int option, const char* title) {
  g_message_box.last_text = text != nullptr ? text : "";
  g_message_box.last_flags = mode;
  ++g_message_box.shown_count;
  if (text == nullptr || *text == '\0') {
    show_text_box(NULL_MESSAGE_TEXT, TEXTBOX_PRESS_A_KEY);
    return NO_ANSWER;
  }
  const bool save = is_save_mode(mode);
  // A save that asks for a name asks what the save key asked for: the name typed ahead is its
  // own. A save that asks nothing leaves the keys typed after it to the window it saved.
  std::optional<NextStepWindow> naming;
  if (save && save_asks_a_name(mode, static_cast<TextLine*>(value))) naming.emplace();
  TypeAheadGuard type_ahead(!save && (mode & DROP_INPUT_BITS) != 0);

  BoxRequest request;
  request.row = row;
  request.column = column;
  request.width = width;
  request.text = text;
  request.mode = save ? 0 : mode;
  request.option = option;
  request.title = title;
  const char* wait_line = (mode & MSGBOX_WAIT) != 0 ? static_cast<const char*>(value) : nullptr;
  const bool choice = (mode & MSGBOX_CHOICE) != 0;
  if (choice || (wait_line != nullptr && *wait_line != '\0')) {
    if (request.text.back() != '\n') request.text.push_back('\n');
    if (wait_line != nullptr && *wait_line != '\0') request.extras.push_back(wait_line);
    if (choice) {
      request.extras.assign(CHOICE_EMPTY_LINES, "");
      request.choice_words = static_cast<const char*>(value);
      if (title == nullptr) request.title = CANCEL_TITLE;
    }
  }
  // An entry stands on the box's last line: a text that does not end in an empty line gets
  // one, or the entry would be drawn over the text's last words.
  const bool entry = !save && !choice && (mode & (MSGBOX_POPUP | MSGBOX_WAIT)) == 0;
  if (entry && value != nullptr) {
    const std::string& t = request.text;
    if (t.size() < 2 || t.compare(t.size() - 2, 2, "\n\n") != 0)
      request.text += t.back() == '\n' ? "\n" : "\n\n";
  }
  int preselected = arg;
  if (choice && preselected < 0) {
    request.window_flags = BOX_WINDOW_FLAGS | PRESELECT_DEPTH_FLAG;
    preselected += PRESELECT_DEPTH_OFFSET;
  }
  if ((mode & MSGBOX_POPUP) != 0 && arg != 0)
    request.window_flags = static_cast<uint32_t>(arg) | POPUP_WINDOW_FLAG;

  BoxLayout box;
  TextLine* node = open_box(request, &box);
  if (node == nullptr) return NO_ANSWER;
  type_ahead.shown(tell_on_frame(node));

  int16_t result = 0;
  if (save) {
    result = run_save(request, &node, mode, static_cast<TextLine*>(value), arg);
    if (node == nullptr) return result;
  } else if ((mode & MSGBOX_POPUP) != 0) {
    store_window_state();
    push_popup();
    g_popups.current = node;
    g_popups.window = window_of(node);
    pop_active_window();
    return 0;
  } else if (choice) {
    result = run_button_bar(box.top + box.count - 2, box.bar_column,
                            static_cast<const char*>(value), letters, preselected,
                            BAR_HAND_POINTER | BAR_PLAIN | BAR_REPAINT_WAITS);
  } else if ((mode & MSGBOX_WAIT) != 0) {
    result = wait_click_or_key(WAIT_CLICK_OR_KEY);
  } else if (is_number_entry(mode)) {
    result = run_number_entry(box, value, mode, arg);
  } else {
    result = run_text_entry(box, static_cast<char*>(value), mode, arg, letters);
  }
  type_ahead.closed();
  close_box(node);
  return result;
}

void report_save_done(const char* text, int ticks) {
  if (g_message_box.save_hooks_running == 0) {
    show_text_box(text, TEXTBOX_TIMED | (static_cast<uint32_t>(ticks) & TEXTBOX_TICKS_MASK));
    return;
  }
  g_message_box.save_report = text != nullptr ? text : "";
  g_message_box.save_report_ticks = ticks;
}

int text_block_size(const char* text, int* lines) {
  int count = 0;
  int widest = 0;
  const char* p = text != nullptr ? text : "";
  while (*p != '\0') {
    widest = std::max(widest, display_length(p));
    const char* end = std::strchr(p, '\n');
    if (end == nullptr) {
      if (display_length(p) > 0) ++count;
      break;
    }
    ++count;
    p = end + 1;
  }
  if (lines != nullptr) *lines = count;
  return widest;
}

// ---- Questions ----------------------------------------------------------------------------------

namespace {

constexpr const char* YES_NO_WORDS = "\vN\x13o     \vY\x13" "es";
constexpr const char* YES_NO_LETTERS = "NY";
constexpr int YES_NO_COLOURS = 50;
constexpr int QUESTION_WIDEST = 72;
constexpr int QUESTION_WRAPPED = 60;
constexpr int YES_NO_LEAST = 21;
constexpr int CATALOGUE_LEAST = 30;
constexpr int CATALOGUE_MEDIUM_FROM = -23000;  // this and below: the medium font
constexpr int CATALOGUE_MEDIUM_COLOURS = 60;

int question_width(const char* text, int least) {
  int width = text_block_size(text, nullptr);
  if (width > QUESTION_WIDEST) width = QUESTION_WRAPPED;
  return std::max(width, least);
}

}  // namespace

int16_t ask_yes_no(const char* text, int preselected) {
  return message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, question_width(text, YES_NO_LEAST), text,
                     MSGBOX_CHOICE, const_cast<char*>(YES_NO_WORDS), preselected, YES_NO_LETTERS,
                     YES_NO_COLOURS, CANCEL_TITLE);
}

int16_t ask_catalogue_choice(int message_number, int preselected, const std::string& before) {
  get_message(message_number);
  const std::string text = before + message_text();
  const bool medium = message_number <= CATALOGUE_MEDIUM_FROM;
  const uint8_t font = medium ? FONT_MODE_MEDIUM : FONT_MODE_NORMAL;
  const CellMetrics cells = metrics_for_font_mode(font);
  const int width = question_width(text.c_str(), CATALOGUE_LEAST);
  int column = g_pointer.wanted_x / std::max<int>(1, cells.cell_width);
  if (column - width / 2 < 1) column = width / 2 + 2;
  const int row = g_display.presets[FACE_ROLE_NORMAL].last_row / 2;
  return message_box(row, column, width, text.c_str(),
                     MSGBOX_CHOICE | (medium ? MSGBOX_MEDIUM_FONT : 0),
                     const_cast<char*>(choice_words()), preselected, choice_hot_letters(),
                     medium ? CATALOGUE_MEDIUM_COLOURS : YES_NO_COLOURS, CANCEL_TITLE);
}

// ---- Text boxes ---------------------------------------------------------------------------------

namespace {

constexpr int TEXTBOX_WIDEST = 72;
constexpr int TEXTBOX_WRAPPED = 60;
constexpr int TEXTBOX_SIDE_MARGIN = 10;
constexpr int TEXTBOX_LEAST_WIDTH = 1;
constexpr uint32_t TEXTBOX_WINDOW_FLAGS = 0x31;
constexpr uint32_t TEXTBOX_AT_ONCE_WINDOW_FLAGS = 0x11;
constexpr int TEXTBOX_POINTER_SHAPE = 110;
constexpr int WAIT_FOR_BOX = WAIT_CLICK_OR_KEY | WAIT_MODE_FIXED_SHAPE;

int colour_base_of(uint32_t flags) {
  if ((flags & TEXTBOX_COLOURS_120) != 0) return 120;
  if ((flags & TEXTBOX_COLOURS_80) != 0) return 80;
  if ((flags & TEXTBOX_COLOURS_10) != 0) return 10;
  return 50;
}

constexpr int STATUS_ROWS = 2;  // the status line's rows at the screen's foot

// The first row of the lines of a box at the screen's foot, in the box's cells: above the two
// status rows of the menu face, where the pages show their help lines (over them, a help line
// was written across the box).
int foot_box_row(int lines, const CellMetrics& cells) {
  const int status_rows = (STATUS_ROWS * g_display.presets[FACE_ROLE_MENU].cell_height +
                           cells.cell_height - 1) / std::max<int>(cells.cell_height, 1);
  return std::max(cells.last_row - lines - status_rows, 1);
}

// The flags that place a text box by the screen's size, not over the current window.
constexpr uint32_t TEXTBOX_PLACED_BY_SCREEN =
    TEXTBOX_LOW | TEXTBOX_SCREEN_CENTRE | TEXTBOX_BOTTOM | TEXTBOX_TOP;

// A text box's width: its text's, or its title's in the present normal face when wider (a box
// in the smallest face keeps its text's).
int text_box_width(int text_width, const char* title, uint32_t flags) {
  if (title == nullptr || title[0] == '\0' || (flags & TEXTBOX_SMALLEST_FONT) != 0)
    return text_width;
  return std::max(text_width,
                  columns_for_title(title, g_display.presets[FACE_ROLE_NORMAL].cell_width));
}

struct TextBoxPlace {
  int row = MSGBOX_CENTRE;
  int column = MSGBOX_CENTRE;
  int width = 0;
};

// Where a text box stands: by the placement flags, else centred over the current window.
TextBoxPlace place_text_box(uint32_t flags, int lines, int width) {
  const bool smallest = (flags & TEXTBOX_SMALLEST_FONT) != 0;
  const CellMetrics cells =
      smallest ? metrics_for_font_mode(FONT_MODE_SMALLEST) : g_display.presets[FACE_ROLE_NORMAL];
  const int rows = cells.last_row;
  const int columns = cells.last_column;
  TextBoxPlace place;
  place.width = width;
  if ((flags & TEXTBOX_PLACED_BY_SCREEN) != 0) {
    if ((flags & TEXTBOX_LOW) != 0) {
      place.row = rows - lines / 2 - 2 - (lines % 2);
    } else if ((flags & TEXTBOX_SCREEN_CENTRE) != 0) {
      place.row = rows / 2;
      if (place.width > TEXTBOX_WIDEST) place.width = TEXTBOX_WRAPPED;
    } else if ((flags & TEXTBOX_BOTTOM) != 0) {
      place.row = -foot_box_row(lines, cells);
    } else {
      place.row = -1;
    }
    place.column = columns / 2;
    place.width = std::min(place.width, columns - TEXTBOX_SIDE_MARGIN);
  } else if (const TextWindow* w = g_windows.active; w != nullptr) {
    const int ch = std::max<int>(1, cells.cell_height);
    const int cw = std::max<int>(1, cells.cell_width);
    place.row = (w->top_row + w->rows / 2) * g_display.current.cell_height / ch;
    place.column = (w->left_column + w->columns / 2) * g_display.current.cell_width / cw;
    const int window_width = w->columns * g_display.current.cell_width / cw;
    if (place.width >= window_width) place.width = window_width - 1;
  } else {
    place.row = rows / 2;
    place.column = columns / 2;
    place.width = std::min(place.width, columns - TEXTBOX_SIDE_MARGIN);
  }
  place.width = std::max(place.width, TEXTBOX_LEAST_WIDTH);
  return place;
}

// The message-box mode a text box of these flags opens with.
uint32_t text_box_mode(uint32_t flags) {
  return MSGBOX_POPUP | ((flags & TEXTBOX_SMALLEST_FONT) != 0 ? MSGBOX_SMALLEST_FONT : 0);
}

// Whether the window of `opened` is a pop-up that still stands.
bool popup_stands(uint32_t opened) {
  const auto is_it = [opened](TextLine* node) {
    const TextWindow* w = window_of(node);
    return w != nullptr && w->opened == opened;
  };
  return std::ranges::any_of(open_popups(), is_it);
}

// Keeps the flags and text of the box just opened as the current pop-up, for its placing at a
// resize; those of boxes closed since go.
void keep_placed_box(const TextWindow& box, uint32_t flags, const std::string& body) {
  auto& boxes = g_message_box.placed_boxes;
  std::erase_if(boxes, [](const auto& kept) { return !popup_stands(kept.opened); });
  boxes.push_back({box.opened, flags, body});
}

const MessageBoxState::PlacedTextBox* placed_box(uint32_t opened) {
  for (const auto& kept : g_message_box.placed_boxes)
    if (kept.opened == opened) return &kept;
  return nullptr;
}

// The box's text wrapped again as a box opened at `place` wraps it (widened, or in the smallest
// face, where its lines would not fit the screen), its lines taking the place of the old ones.
void wrap_text_box_again(TextWindow* w, const TextBoxPlace& place, uint32_t flags,
                         const std::string& body) {
  push_list();
  BoxLayout box = fit_box(place.row, place.width, text_box_mode(flags), body, {});
  place_box(&box, place.row, place.column);
  TextLine* old_lines = w->first_line != nullptr ? w->first_line : w->last_line;
  w->first_line = w->current_line = fix_list_first();
  w->last_line = fix_list_last();
  w->block_start = w->block_end = nullptr;
  clear_current_list();
  pop_list();
  free_list(old_lines);
  w->options = static_cast<uint16_t>(
      (w->options & ~(WINDOW_OPTION_MEDIUM_FONT | WINDOW_OPTION_SMALL_FONT |
                      WINDOW_OPTION_SMALLEST_FONT)) |
      font_option_of(box.font_mode));
  w->font_mode = box.font_mode;
  w->wrap_width = static_cast<int16_t>(box.width + 1);
  w->line_count = box.count;
  set_rectangle(w, box.top, box.left, box.top + box.count - 1, box.left + box.width);
}

// A text box placed by the screen's size (its flags and text kept as it opened) stands where one
// opened on the screen as it is now would: as wide as its text, or as its title in the present
// normal face, its text wrapped again for that width. The active window's lines are the current
// list: such a box keeps its lines, never narrower than it was wrapped to.
void place_text_box_on_screen(TextWindow* w) {
  const MessageBoxState::PlacedTextBox* kept = placed_box(w->opened);
  if (kept == nullptr) return;
  int lines = 0;
  const int text_width = text_block_size(kept->body.c_str(), &lines);
  const TextBoxPlace place =
      place_text_box(kept->flags, lines, text_box_width(text_width, w->title, kept->flags));
  if (w != g_windows.active) {
    wrap_text_box_again(w, place, kept->flags, kept->body);
    return;
  }
  BoxLayout box;
  box.font_mode = w->font_mode;
  const CellMetrics cells = metrics_for_font_mode(box.font_mode);
  box.rows = cells.last_row;
  box.columns = cells.last_column;
  box.count = w->rows;
  // The widest line it holds: its text's, or the width it was wrapped to on a narrower screen.
  box.width = std::max(place.width, std::min<int>(text_width, w->columns - 1));
  place_box(&box, place.row, place.column);
  set_rectangle(w, box.top, box.left, box.top + box.count - 1, box.left + box.width);
}

// Brings the pointer onto the box's middle before it waits.
void glide_onto_box(const TextWindow* box) {
  if (box == nullptr) return;
  const CellMetrics cells = metrics_for_font_mode(box->font_mode);
  glide_pointer((box->left_column + box->columns / 2) * cells.cell_width,
                (box->top_row + box->rows / 2) * cells.cell_height + cells.cell_height / 2);
}

}  // namespace


int16_t show_text_box(const char* text, uint32_t flags) {
  std::string body = text != nullptr ? text : "";
  std::string title;
  bool titled = false;
  if ((flags & TEXTBOX_TITLE) != 0) {
    const size_t newline = body.find('\n');
    if (newline != std::string::npos) {
      title = body.substr(0, newline);
      body.erase(0, newline + 1);
      titled = true;
    }
  }
  const char* title_text =
      titled ? title.c_str() : ((flags & TEXTBOX_WAIT_KEY) != 0 ? PRESS_A_KEY_TITLE : nullptr);
  int lines = 0;
  const int text_width = text_block_size(body.c_str(), &lines);
  const TextBoxPlace place =
      place_text_box(flags, lines, text_box_width(text_width, title_text, flags));
  const bool at_once = (flags & TEXTBOX_CLOSE_AT_ONCE) != 0;
  const uint32_t mode = text_box_mode(flags);
  message_box(place.row, place.column, place.width, body.c_str(), mode, nullptr,
              static_cast<int>(at_once ? TEXTBOX_AT_ONCE_WINDOW_FLAGS : TEXTBOX_WINDOW_FLAGS),
              nullptr, colour_base_of(flags), title_text);
  g_message_box.last_text = text != nullptr ? text : "";
  g_message_box.last_flags = flags;
  if ((flags & TEXTBOX_PLACED_BY_SCREEN) != 0 && !at_once) {
    // A resize while the box stands places it again by its flags, as it opens at the new size.
    if (const TextWindow* box = g_popups.window; box != nullptr) {
      keep_placed_box(*box, flags, body);
      place_by_rule(g_popups.current, place_text_box_on_screen);
    }
  }
  if ((flags & TEXTBOX_WAIT_KEY) != 0) {
    const bool typing_passes = typing_passes_notices();
    TypeAheadGuard type_ahead(!typing_passes);
    type_ahead.shown(tell_on_frame(g_popups.current));
    clear_window_drawing_bits();
    set_pointer_shape(TEXTBOX_POINTER_SHAPE);
    show_pointer();
    glide_onto_box(g_popups.window);
    const EventCode code = wait_click_or_key(WAIT_FOR_BOX);
    type_ahead.closed();
    hide_pointer();
    close_top_popup();
    // A key typed for the page (a character, a command key such as Ctrl+O) closes the box and
    // still reaches the page, and so does a click on another page's tab: the user has gone on to
    // that page. Enter, Esc, Space, the buttons and other clicks only close it.
    const bool page_key = (code > ' ' && code < EVENT_LEFT_DOWN) ||
                          (code >= KEY_CTRL_BASE && code < EVENT_REDRAW);
    if (typing_passes && page_key) push_input_code_front(code);
    if (typing_passes && code == EVENT_LEFT_DOWN &&
        hit_page_tab(g_pointer.wanted_x, g_pointer.wanted_y) >= 0)
      push_input_code_front(code);
    return code;
  }
  if ((flags & TEXTBOX_TIMED) != 0) {
    close_popup_after(static_cast<int>(flags & TEXTBOX_TICKS_MASK));
    return 0;
  }
  if (at_once) close_top_popup();
  return 0;
}

int foot_box_top_pixel(int lines) {
  const CellMetrics& cells = g_display.presets[FACE_ROLE_NORMAL];
  // The frame and its title reach into the row above the box's first line.
  return (foot_box_row(lines, cells) - 1) * cells.cell_height;
}

void show_catalogue_box(int number, const std::string& before) {
  std::string text = before;
  if (find_message(number) != 0)
    while (read_message_line(0) > 0) text += std::string(message_text()) + "\n";
  show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
}

// ---- Test hooks ---------------------------------------------------------------------------------

void reset_message_box() { g_message_box = MessageBoxState{}; }
