// The machine link's status windows, questions and commands.
#include "pages/serial_transfer.h"
#include "screen/event_queue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "nc/serial_host.h"
#include "nc/serial_link.h"
#include "nc/tape_codes.h"
#include "pages/protocol_list.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/tick_clock.h"
#include "screen/timer.h"
#include "store/catalogue.h"
#include "store/file_reader.h"
#include "store/message_ids.h"
#include "store/text_helpers.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"
#include "ui/popups.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"

// Puts windows, questions and commands around serial transfers whose work is done by the serial
// link. A command picks a protocol, starts a send or a receive, then loops in a status window that
// moves data, shows counts and takes keys. Hiding the window returns to the caller while the timer
// hooks set by connect_serial_link carry the transfer on, and serial_status shows it again.
// g_serial_link holds the transfer, g_serial_ui the window and waiting notices. The starting
// commands check transfer_active first, so that one transfer runs at a time.
SerialInterface g_serial_ui;

namespace {

constexpr int HOLD_WAIT_MS = 50;           // real time a held send waits on its port at once
// One pass of wait_send_queue waits at most this long before it looks at the keys again.
constexpr int QUEUE_WAIT_MS = 20;
constexpr uint32_t COUNT_SHOWN_EVERY_MS = 1000;
constexpr int STATUS_WIDTH = 46;           // cells of the status windows' text
constexpr int SHOWN_PATH_WIDTH = 36;
constexpr int LEADER_ENTRY_WIDTH = MAN_READ_MOST_CHARACTERS;
constexpr int PROGRAM_NUMBER_WIDTH = 5;
constexpr char RECEIVED_FILE_NAME[] = "received";
constexpr char RECEIVED_FILE_EXTENSION[] = ".nc";

// What ends a status window; NONE also stands for a send that went out whole.
enum class StatusKey { NONE, ABORT, SAVE, HIDE, AUTO_SAVE, FAILED };

// ---- Texts ----------------------------------------------------------------------------------------

bool folder_exists(const std::string& folder) {
  // The error-code form returns false for a folder that can't be reached, where the other form
  // would throw.
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

std::string port_text() { return "COM" + std::to_string(g_serial_link.port_number); }

// A row of blanks as wide as the status window, so that every notice fits in it.
std::string blank_row() { return std::string(STATUS_WIDTH, ' ') + "\n"; }

// The line breaks fix where each label stands. The count, the buttons and the wait line are
// written later at STATUS_ROW positions, so a line added here must be matched there.
std::string send_status_text() {
  const SerialLink& link = g_serial_link;
  // The editor's source name is not a path, so it is shown whole; real paths are shortened to 36
  // cells.
  const std::string sending = link.send_name == EDITOR_SOURCE_NAME
                                  ? link.send_name
                                  : abbreviate_path(link.send_name.c_str(), SHOWN_PATH_WIDTH);
  return std::string(SERIAL_STATUS_TITLE) + "\n\x1d!!\vTransmitting Status\x13\n\n\v  To:\x13 " +
         link.protocol_name + "\n\vPort:\x13 " + port_text() +
         "\n\vBytes put in Xmit queue:\x13\n\vEstimated bytes to send:\x13 " +
         format_thousands(link.estimate) + "\n\vSending:\x13 " + sending + "\n\n\n" +
         blank_row() + "\vCTRL X\x13: abort transmission.\n\n";
}

std::string receive_status_text() {
  const SerialLink& link = g_serial_link;
  return std::string(SERIAL_STATUS_TITLE) + "\n\x1d!!\vReceiving Status\x13\n\n\vFrom:\x13 " +
         link.protocol_name + "\n\vPort:\x13 " + port_text() +
         "\n\vTotal bytes received so far:\x13\n\vFile:\x13 " +
         abbreviate_path(link.receive_path.c_str(), SHOWN_PATH_WIDTH) + "\n\vData:\x13\n\n\n\n" +
         blank_row() + "\vCTRL X\x13  : Abort, \fDISCARD\x13 what came.\n\vCTRL F10\x13: Quit and "
         "\fSAVE\x13 the file.\n\n";
}

// Catalogue message `number` with a detail below it, in a press-a-key box.
void show_message_with(int number, const std::string& detail) {
  std::vector<std::string> lines;
  message_lines_to_array(number, &lines, 30);
  std::string text;
  for (const std::string& line : lines) {
    // The message's empty lines are dropped so that the detail follows after exactly one blank
    // line.
    if (!line.empty()) text += line + "\n";
  }
  text += "\n" + detail + "\n";
  show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
}

void show_open_failure() {
  const SerialLink& link = g_serial_link;
  // The reason from opening the port comes before the general failure text. With neither set,
  // nothing is shown.
  if (!link.open_failure.empty()) {
    show_message_with(MSG_PORT_NOT_OPENED, link.open_failure);
  } else if (!link.failure.empty()) {
    show_text_box(link.failure.c_str(), TEXTBOX_PRESS_A_KEY);
  }
}

void show_pending_notices() {
  std::vector<std::string> notices;
  // The list is emptied before the first box opens. A transfer that ends while a box waits adds
  // its notice to the fresh list and can't disturb this loop.
  notices.swap(g_serial_ui.notices);
  for (const std::string& notice : notices) {
    const std::string text = "\n" + notice + "\n\n";
    show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
  }
}

// ---- The status window ----------------------------------------------------------------------------

void print_row(int row, int column, const std::string& text) {
  // Writing without an open box does nothing, so the link's steps and the wait lines can call this
  // whether or not the window is hidden.
  if (!g_serial_ui.box_open) return;
  print_in_popup(row, column, text.c_str());
  std::vector<std::string>& kept = g_serial_ui.status_texts;
  // Only the latest texts are kept; the oldest goes out when the list is full.
  if (kept.size() >= STATUS_TEXTS_KEPT) kept.erase(kept.begin());
  kept.push_back(text);
}

void draw_buttons() {
  const bool receive = g_serial_link.receive_active;
  const int row = receive ? STATUS_ROW_RECEIVE_BUTTONS : STATUS_ROW_SEND_BUTTONS;
  std::string buttons = "\v Cancel \x13";
  if (receive) {
    // Until the first byte has come there is nothing to save, so blanks stand in the button's
    // place. button_under_pointer tests the same flag.
    buttons += g_serial_ui.save_shown ? "  \v Save \f\b&\x13 " : "           ";
  }
  print_row(row, STATUS_CANCEL_COLUMN, buttons);
  // Set against the right edge: the start column is 46 less the length of the text.
  print_row(row, STATUS_WIDTH - static_cast<int>(std::char_traits<char>::length(SERIAL_HIDE_TEXT)),
            SERIAL_HIDE_TEXT);
}

void open_status_box(const std::string& text) {
  g_serial_ui.save_shown = false;
  // No count equals -2, so the first show_count always writes, even for 0.
  g_serial_ui.shown_count = -2;
  g_serial_ui.shown_data.clear();
  g_serial_ui.shown_idle.clear();
  show_text_box(text.c_str(), TEXTBOX_TITLE | TEXTBOX_SCREEN_CENTRE);
  const TextWindow* box = g_popups.window;
  // Must be set before draw_buttons, because print_row drops its text while no box is marked open.
  g_serial_ui.box_open = box != nullptr;
  if (box != nullptr) {
    g_serial_ui.box_top = box->top_row;
    g_serial_ui.box_left = box->left_column;
  }
  g_serial_link.status_shown = true;
  draw_buttons();
}

void close_status_box() {
  // Only a box this code opened is closed, so a second call can't take away another popup.
  if (g_serial_ui.box_open) close_top_popup();
  g_serial_ui.box_open = false;
  g_serial_link.status_shown = false;
}

void redraw_status_box() {
  // The page is painted first and the popups over it; the buttons come last because they were
  // written onto the box after its text.
  if (g_serial_ui.repaint != nullptr) g_serial_ui.repaint();
  redraw_popups(0);
  draw_buttons();
}

void show_count(int64_t count) {
  // Skips the drawing when the number is the same, since the loops call this on every pass.
  if (count == g_serial_ui.shown_count) return;
  g_serial_ui.shown_count = count;
  char text[32];
  // Right-aligned in 12 cells, so a new number fully covers the one before it.
  std::snprintf(text, sizeof text, "%12s", format_thousands(std::max<int64_t>(count, 0)).c_str());
  print_row(STATUS_ROW_COUNT, STATUS_COUNT_COLUMN, text);
}

// The button of the status window under the pointer: 1 Cancel, 2 Save, 0 none.
int button_under_pointer() {
  if (!g_serial_ui.box_open) return 0;
  const CellMetrics& cells = g_display.presets[FACE_ROLE_NORMAL];
  // Guards the divisions below against cell sizes that are not set.
  if (cells.cell_width <= 0 || cells.cell_height <= 0) return 0;
  // The pixel position becomes a cell within the box. With cells 16 high and the box top at row 5,
  // a pointer at 300 is on screen row 18, which is row 13 of the box.
  const int row = g_pointer.wanted_y / cells.cell_height - g_serial_ui.box_top;
  const int column = g_pointer.wanted_x / cells.cell_width - g_serial_ui.box_left;
  const int buttons =
      g_serial_link.receive_active ? STATUS_ROW_RECEIVE_BUTTONS : STATUS_ROW_SEND_BUTTONS;
  if (row != buttons) return 0;
  if (column >= STATUS_CANCEL_COLUMN && column < STATUS_CANCEL_COLUMN + STATUS_BUTTON_WIDTH)
    return 1;
  if (g_serial_ui.save_shown && column >= STATUS_SAVE_COLUMN &&
      column < STATUS_SAVE_COLUMN + STATUS_BUTTON_WIDTH)
    return 2;
  return 0;
}

// A signal to end: a receive keeps what came, as Ctrl+F10 does (the work is the user's); a send
// stops, as Ctrl+X does, or it would hold the end for as long as the machine takes the rest.
StatusKey stop_key() {
  return g_serial_link.receive_active ? StatusKey::SAVE : StatusKey::ABORT;
}

// What one event asks of the status window.
StatusKey status_key_of(EventCode code, bool may_hide) {
  // A request to end the program outranks whatever code was read.
  if (g_events.stop_requested) return stop_key();
  switch (code) {
    case KEY_CTRL_X: return StatusKey::ABORT;
    case KEY_CTRL_F10: return StatusKey::SAVE;
    case EVENT_RECEIVE_AUTO_SAVE: return StatusKey::AUTO_SAVE;
    // Where hiding is not allowed, as in a folder send, Esc is ignored.
    case KEY_ESC: return may_hide ? StatusKey::HIDE : StatusKey::NONE;
    // Moves and redraws are dealt with on the spot and answer NONE, so the caller's loop carries
    // on.
    case EVENT_POINTER_MOVE: move_pointer(); return StatusKey::NONE;
    case EVENT_REDRAW: redraw_status_box(); return StatusKey::NONE;
    case EVENT_LEFT_DOWN: {
      const int button = button_under_pointer();
      if (button == 1) return StatusKey::ABORT;
      if (button == 2) return StatusKey::SAVE;
      return StatusKey::NONE;
    }
    default: return StatusKey::NONE;
  }
}

// The next code for a status window, or 0 after a tick's time without one: the window keeps
// its counts current whether or not the timer's ticks reach the queue (they do not while the
// pointer is away from the program).
EventCode next_status_event() {
  EventCode code = poll_input_code(0);
  if (code == 0) {
    pump_wait(static_cast<int>(TICK_MS));
    code = poll_input_code(0);
  }
  return code;
}

// Takes what is waiting in the queue; the first code that asks for something wins. A quit
// stays requested for the program's own loop.
StatusKey take_status_keys(bool may_hide) {
  // Checked before the queue because a stop request must be answered even when no code is waiting.
  if (g_events.stop_requested) return stop_key();
  // Empties the queue between blocks of data, so moves and redraws don't pile up during a long
  // send.
  for (;;) {
    const EventCode code = poll_input_code(0);
    if (code == 0) return StatusKey::NONE;
    const StatusKey key = status_key_of(code, may_hide);
    if (key != StatusKey::NONE) return key;
  }
}

// ---- Sending --------------------------------------------------------------------------------------

// The folder a send's open dialog starts in: the protocol's default folder, else the last
// folder a file was sent from, else the data folder.
std::string send_start_folder(const CommProtocol& protocol) {
  const std::string folder = protocol.default_folder;
  // The folder is tested each time, since one named in the protocol may no longer be there.
  if (!folder.empty() && folder_exists(folder)) return folder;
  if (!g_serial_ui.last_folder.empty() && folder_exists(g_serial_ui.last_folder))
    return g_serial_ui.last_folder;
  return program_folder();
}

// The man-readable characters; false when the user pressed Esc.
bool ask_leader_text(std::string* text) {
  // One character more than the entry width, for the closing NUL.
  char buffer[LEADER_ENTRY_WIDTH + 1] = {};
  const int16_t result = message_box(
      MSGBOX_CENTRE, MSGBOX_CENTRE, LEADER_ENTRY_WIDTH + 4,
      "Enter the man-readable characters you want printed at the start of the tape.\n\n"
      "\vESC\x13: abort serial communication.\n\vCTRL BACKSPACE\x13: clear entry\n\n\n",
      FIELD_UPPER_CASE, buffer, LEADER_ENTRY_WIDTH, nullptr, 0, nullptr);
  // Esc leaves the caller's text untouched; an empty entry still counts as an answer.
  if (result == KEY_ESC) return false;
  *text = buffer;
  return true;
}

int finish_send(StatusKey how) {
  SerialLink& link = g_serial_link;
  // Taken before end_send, so the choice of the final box does not depend on what that call leaves
  // in the link.
  const bool folder = link.folder_send;
  if (how == StatusKey::NONE) {
    show_count(link.bytes_sent);
    // Bytes handed to the port may still be queued, so success is reported only after they have
    // gone. The status box stays open meanwhile because the remaining count is written into it.
    const bool drained = wait_send_queue();
    close_status_box();
    end_send(drained);
    if (!drained) {
      show_text_box(SERIAL_SEND_ABORTED_TEXT, TEXTBOX_PRESS_A_KEY);
      return -1;
    }
    // A folder send passes over a file that went well without a box; the aborted box above is
    // shown for it too.
    if (!folder) show_text_box(SERIAL_FINISHED_TEXT, TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  close_status_box();
  // An abort or failure does not wait for the queue. The failure text is read after this call, so
  // end_send has to leave it in place.
  end_send(false);
  if (how == StatusKey::ABORT) {
    show_text_box(SERIAL_SEND_ABORTED_TEXT, TEXTBOX_PRESS_A_KEY);
  } else {
    const std::string text = "\n" + link.failure + "\nThe send was not finished.\n\n";
    show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
  }
  return -1;
}

// The command's own loop over the send's steps, with its status window.
int run_send_steps() {
  SerialLink& link = g_serial_link;
  // Marks that this loop drives the send. It is cleared when the window is hidden, before the
  // timer takes over.
  link.sender_running = true;
  bool waiting_shown = false;
  uint32_t count_shown_ms = clock_now_ms();
  show_count(0);
  for (;;) {
    // Each step writes a limited number of bytes, so the keys are looked at between blocks and
    // Ctrl+X is answered soon.
    const SendStep step = send_some(SEND_KEY_CHECK_BYTES, clock_now_ms());
    const StatusKey key = take_status_keys(!link.folder_send);
    if (key == StatusKey::ABORT) return finish_send(StatusKey::ABORT);
    if (key == StatusKey::HIDE) {
      // The timer carries the send on; the transfer commands show its window again.
      close_status_box();
      // The result is 0 here as well, so to a caller it can mean a send still under way, not only
      // a finished one.
      link.sender_running = false;
      return 0;
    }
    // While bytes flow the count is redrawn once a second; a pause, hold or end shows it at once,
    // so that it is right when the numbers stop.
    if (clock_now_ms() - count_shown_ms >= COUNT_SHOWN_EVERY_MS || step != SendStep::WROTE) {
      show_count(link.bytes_sent);
      count_shown_ms = clock_now_ms();
    }
    // A step can be held for other reasons, such as a full port; the waiting line appears only
    // when the other side has stopped the flow.
    const bool held = step == SendStep::HELD && (link.xoff_hold || link.cts_hold);
    if (held && !waiting_shown) {
      show_wait_ok();
      waiting_shown = true;
    } else if (step == SendStep::WROTE && waiting_shown) {
      // Cleared only once bytes have gone out again, so the line doesn't flicker while the hold is
      // checked over and over.
      clear_wait_line();
      waiting_shown = false;
    }
    switch (step) {
      case SendStep::WROTE: break;
      case SendStep::PAUSED: pause_ms(link.send.next_due_ms - clock_now_ms()); break;
      case SendStep::HELD:
        // The port is waited on in real time; then the program's messages are let through.
        wait_for_port(HOLD_WAIT_MS);
        pump_wait(0);
        break;
      // Both mean that no data is left to write. finish_send then waits for the port's own queue.
      case SendStep::DRAINING:
      case SendStep::DONE: return finish_send(StatusKey::NONE);
      case SendStep::FAILED: return finish_send(StatusKey::FAILED);
    }
  }
}

// ---- Receiving ------------------------------------------------------------------------------------

void show_receive_state() {
  const SerialLink& link = g_serial_link;
  show_count(link.bytes_received);
  if (link.data_line != g_serial_ui.shown_data) {
    g_serial_ui.shown_data = link.data_line;
    print_row(STATUS_ROW_DATA, STATUS_DATA_COLUMN, link.data_line);
  }
  if (link.idle_line != g_serial_ui.shown_idle) {
    g_serial_ui.shown_idle = link.idle_line;
    // The idle text holds one or two lines. Without a line break the first part takes the whole
    // text and the second stays empty.
    const size_t newline = link.idle_line.find('\n');
    std::string first = link.idle_line.substr(0, newline);
    std::string second = newline == std::string::npos ? "" : link.idle_line.substr(newline + 1);
    // Both parts are padded or cut to 44 cells, so a shorter text wipes out the longer one before
    // it.
    first.resize(STATUS_WIDTH - 2, ' ');
    second.resize(STATUS_WIDTH - 2, ' ');
    print_row(STATUS_ROW_WAIT, 2, first);
    print_row(STATUS_ROW_WAIT + 1, 2, second);
  }
  // The first byte makes Save available; the flag keeps the buttons from being drawn again on
  // every pass.
  if (!g_serial_ui.save_shown && link.bytes_received > 0) {
    g_serial_ui.save_shown = true;
    draw_buttons();
  }
}

int end_receive_shown(StatusKey how) {
  SerialLink& link = g_serial_link;
  // These values are copied before end_receive changes the link, because the closing message needs
  // them.
  const std::string path = link.receive_path;
  const bool lost = link.port_lost;
  const uint8_t auto_save = link.auto_save_seconds;
  // The auto-save message uses the larger of this and the limit: with a limit of 30 and a measured
  // silence of 29 it says 30 seconds.
  const int silence = receive_silence_seconds(clock_now_ms());
  close_status_box();
  // Abort throws the data away and a failure sets it aside; every other way of ending, the
  // auto-save included, keeps it.
  const ReceiveEnd end = how == StatusKey::ABORT    ? ReceiveEnd::DISCARD
                         : how == StatusKey::FAILED ? ReceiveEnd::SET_ASIDE
                                                    : ReceiveEnd::KEEP;
  const int64_t kept = end_receive(end);
  const std::string why = lost ? "The port " + port_text() + " failed." : link.failure;
  std::string text;
  // The order of these tests matters. Data set aside is reported whatever key ended the receive,
  // and a failure comes before the no-data text so that its reason is not lost.
  if (link.last_receive_set_aside) {
    // Whatever ended it, the chosen file is as it was and what came lies beside it.
    text = "\n" + why + "\n" + set_aside_words() + "\n\n";
  } else if (how == StatusKey::ABORT) {
    text = std::string(SERIAL_RECEIVE_ABORTED_TEXT) + "What came was discarded;\n" + path +
           "\nwas left as it was.\n\n";
  } else if (!why.empty()) {
    text = "\n" + why + "\nNo data was kept;\n" + path + "\nwas left as it was.\n\n";
  } else if (kept == 0) {
    text = SERIAL_NO_DATA_TEXT;
  } else if (how == StatusKey::AUTO_SAVE) {
    // The auto-save: what ended it, and where the data went.
    text = "\n\x1d!!No data came for " + std::to_string(std::max<int>(silence, auto_save)) +
           " seconds, so the receive ended.\n" + format_thousands(kept) + " bytes were saved in\n" +
           path + "\n\n";
  } else {
    text = std::string(SERIAL_TERMINATED_TEXT) + format_thousands(kept) + " bytes were saved in\n" +
           path + "\n\n";
  }
  show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
  return 0;
}

int run_receive_status() {
  SerialLink& link = g_serial_link;
  open_status_box(receive_status_text());
  for (;;) {
    show_receive_state();
    const EventCode code = next_status_event();
    // Flushed after the wait but before the key is acted on, so bytes that came during the wait
    // are written before Save ends the receive.
    const bool file_failed = flush_receive_buffer() < 0;
    show_receive_state();
    // A lost port or a failed write wins over a key pressed in the same pass.
    if (link.port_lost || file_failed) return end_receive_shown(StatusKey::FAILED);
    const StatusKey key = status_key_of(code, true);
    if (key == StatusKey::HIDE) {
      close_status_box();
      // One means the receive goes on; the timer's tick looks after it until the window is opened
      // again.
      return 1;
    }
    if (key != StatusKey::NONE) return end_receive_shown(key);
  }
}

// A send the timer carries, looked on again.
int run_send_status() {
  SerialLink& link = g_serial_link;
  open_status_box(send_status_text());
  bool waiting_shown = false;
  for (;;) {
    show_count(link.bytes_sent);
    const bool held = link.xoff_hold || link.cts_hold;
    // The line is touched only when the hold starts or ends, not on every pass.
    if (held != waiting_shown) held ? show_wait_ok() : clear_wait_line();
    waiting_shown = held;
    const EventCode code = next_status_event();
    // The window drives the send itself, so it keeps moving when no timer ticks arrive. A non-zero
    // answer or an inactive link means that it has ended.
    if (serial_send_tick() != 0 || !link.send_active) {
      close_status_box();
      const bool failed = !link.failure.empty();
      const std::string text =
          failed ? "\n" + link.failure + "\nThe send was not finished.\n\n" : SERIAL_FINISHED_TEXT;
      show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
      return 0;
    }
    const StatusKey key = status_key_of(code, !link.folder_send);
    if (key == StatusKey::ABORT) {
      finish_send(StatusKey::ABORT);
      return 0;
    }
    if (key == StatusKey::HIDE) {
      close_status_box();
      return 1;
    }
  }
}

void show_last_results() {
  const SerialLink& link = g_serial_link;
  // A negative number stands for no transfer yet and reads None, while a transfer of nothing reads
  // 0.
  const auto count = [](int64_t n) { return n < 0 ? std::string("None") : format_thousands(n); };
  const auto name = [](const std::string& s) { return s.empty() ? std::string("None") : s; };
  const std::string text =
      "\x1d!!\vThere is no communication occurring!\x13\n\nBytes just received: \v" +
      count(link.last_bytes_received) + "\x13\n File just received: \v" +
      name(link.last_received_file) + "\x13\n\nBytes just transmitted: \v" +
      count(link.last_bytes_sent) + "\x13\n File just transmitted: \v" +
      name(link.last_sent_file) + "\x13\n";
  show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
}

}  // namespace

// ---- Start-up -----------------------------------------------------------------------------------

void connect_serial_link() {
  // The link reaches the screen only through these hooks, so this must run before a transfer that
  // should report messages or be carried by the timer.
  g_serial_host.show_message = [](const char* text) { show_text_box(text, TEXTBOX_PRESS_A_KEY); };
  g_serial_host.post_event = [](int code) { push_input_code(static_cast<EventCode>(code)); };
  // The notice is stored and not shown at that moment. show_pending_notices brings it up later,
  // through the notice reader or at the start of the next transfer command.
  g_serial_host.transfer_ended = [](const char* notice) {
    g_serial_ui.notices.push_back(notice);
    post_notice();
  };
  g_events.notice_reader = show_pending_notices;
  // The tick's result is dropped here; run_send_status calls the same function and uses it.
  g_timer.serial_send_tick = [] { serial_send_tick(); };
  g_timer.serial_receive_tick = serial_receive_tick;
}

void close_serial_link() {
  // A receive cut short by the program's end was never kept: the chosen file stays as it was.
  if (g_serial_link.receive_active) end_receive(ReceiveEnd::SET_ASIDE);
  // An unfinished send is ended as not completed, and the port is closed only after both kinds of
  // transfer have been wound up.
  if (g_serial_link.send_active) end_send(false);
  close_serial_port(true, true);
  // Taking the hooks out keeps later ticks from reaching a link that has been closed.
  g_timer.serial_send_tick = nullptr;
  g_timer.serial_receive_tick = nullptr;
}

// ---- Transfers ----------------------------------------------------------------------------------

TextLine* choose_transfer_protocol(int mode) {
  show_pending_notices();
  if (transfer_active()) {
    // The running transfer's window is shown instead, and null is returned even when that transfer
    // ends there, so the command has to be given again.
    serial_status(1);
    return nullptr;
  }
  const TextLine* first = g_protocols.lines.first;
  // A single protocol is used without asking. An empty list still opens the window, where one can
  // be added.
  if (first != nullptr && first->next == nullptr) return g_protocols.lines.first;
  return choose_protocol(mode);
}

// The data comes from the lines when from is given, else from path, else from a file the user
// picks. Returns -1 when the send did not start or was cut short, and 0 when it finished or its
// window was hidden.
int send_to_port(TextLine* protocol_line, TextLine* from, TextLine* to, const char* path,
                 bool folder_send) {
  show_pending_notices();
  if (transfer_active()) {
    serial_status(1);
    return -1;
  }
  const CommProtocol* protocol = protocol_of(protocol_line);
  if (protocol == nullptr) return -1;
  SendRequest request;
  request.protocol = protocol;
  request.protocol_name = protocol_line->text;
  request.folder_send = folder_send;
  if (from != nullptr) {
    request.from = from;
    request.to = to;
    // The file is looked up through the active window, so the lines must belong to the buffer that
    // is active at the call.
    const TextWindow* buffer = g_windows.active;
    if (buffer != nullptr && buffer->file != nullptr)
      request.unread_file = file_read_path(*buffer->file);
  } else if (path != nullptr && *path != '\0') {
    request.file_path = path;
  } else {
    std::string chosen;
    if (open_file_dialog(send_start_folder(*protocol), NC_FILE_FILTER, &chosen) != DIALOG_CHOSEN)
      return -1;
    request.file_path = chosen;
    // The last folder keeps its closing slash: parts/plate/a.nc gives parts/plate/.
    const size_t slash = chosen.rfind('/');
    if (slash != std::string::npos) g_serial_ui.last_folder = chosen.substr(0, slash + 1);
  }
  // Asked before begin_send, so Esc ends the command before the port has been opened.
  if (has_man_readable(protocol->start_string) != 0 && !ask_leader_text(&request.leader_text)) {
    show_text_box(SERIAL_SEND_ABORTED_TEXT, TEXTBOX_PRESS_A_KEY);
    return -1;
  }
  if (begin_send(request) != 0) {
    show_open_failure();
    return -1;
  }
  // Opened only now because the text reads the protocol name, port and estimate from the link that
  // begin_send has filled.
  open_status_box(send_status_text());
  return run_send_steps();
}

// Returns 0 once the receive is running and 1 when it could not start. It opens no status window;
// the caller does that.
int start_receive_into(TextLine* protocol_line, const std::string& path) {
  const CommProtocol* protocol = protocol_of(protocol_line);
  if (protocol == nullptr) return 1;
  // This is a warning only: its answer is not looked at and the receive starts all the same.
  if (protocol->handshake == HANDSHAKE_NONE) get_message(MSG_RECEIVE_WITHOUT_HANDSHAKE);
  const int started = begin_receive(*protocol, protocol_line->text, path);
  // Running out of memory has a message of its own; other failures take their reason from the
  // link.
  if (started == -2) {
    get_message(MSG_RECEIVE_NO_MEMORY);
    return 1;
  }
  if (started != 0) {
    show_open_failure();
    return 1;
  }
  // The program is requested after the receive has begun, so the port is already listening when
  // the reply comes.
  if (protocol->device_type == DEVICE_TRANSFER_BOX) {
    int32_t number = 1;
    const int16_t answer = message_box(
        MSGBOX_CENTRE, MSGBOX_CENTRE, 0,
        "Enter the program number that you want to receive from the Lil'Devil\n\n",
        FIELD_LONG | FIELD_SELECT_ALL,
        &number, PROGRAM_NUMBER_WIDTH, nullptr, 0, nullptr);
    // Esc skips the request but leaves the receive open, and so does a request that can't be sent;
    // the result is 0 either way.
    if (answer != KEY_ESC && !write_port_bytes(transfer_box_request(number), 2000)) {
      const std::string text = "\nThe request for program " + std::to_string(number) +
                               " could not be sent to " + port_text() + ".\n\n";
      show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
    }
  }
  return 0;
}

int start_receive(TextLine* protocol_line) {
  show_pending_notices();
  if (transfer_active()) {
    serial_status(1);
    return 1;
  }
  const CommProtocol* protocol = protocol_of(protocol_line);
  if (protocol == nullptr) return 1;
  FileRecord record;
  const std::string folder = protocol->default_folder;
  // A default folder that is empty or no longer exists gives way to the program folder.
  record.folder = !folder.empty() && folder_exists(folder) ? folder : program_folder();
  if (record.folder.back() != '/') record.folder += '/';
  record.name = std::string(RECEIVED_FILE_NAME) + RECEIVED_FILE_EXTENSION;
  record.extension = RECEIVED_FILE_EXTENSION;
  // The user confirms the place before the port is opened, so cancelling here leaves no transfer
  // behind.
  if (save_as_dialog(&record) != DIALOG_CHOSEN) return 1;
  return start_receive_into(protocol_line, record.full_path);
}

int serial_status(int mode) {
  show_pending_notices();
  if (g_serial_link.receive_active) {
    run_receive_status();
  } else if (g_serial_link.send_active) {
    run_send_status();
  } else if (mode == 0) {
    show_last_results();
  }
  // Asked after the window has closed: 1 means that it was hidden with the transfer still going.
  return transfer_active() ? 1 : 0;
}

// ---- The NC program page's commands ---------------------------------------------------------------

int receive_from_machine() {
  TextLine* protocol = choose_transfer_protocol(1);
  if (protocol == nullptr) return 1;
  if (start_receive(protocol) != 0) return 1;
  // The receive is already under way, so this only shows its window. The command returns 0 whether
  // the user hides it or ends it there.
  serial_status(1);
  return 0;
}

int send_file_to_machine() {
  TextLine* protocol = choose_transfer_protocol(2);
  // With neither lines nor a path, send_to_port opens the file dialog.
  return protocol == nullptr ? -1 : send_to_port(protocol, nullptr, nullptr, nullptr);
}

int send_lines_to_machine(TextLine* from, TextLine* to) {
  TextLine* protocol = choose_transfer_protocol(2);
  return protocol == nullptr ? -1 : send_to_port(protocol, from, to, nullptr);
}

// A receive keeps what has come, a send is cut off, and with neither running the port is closed in
// case it was left open.
int stop_transfer() {
  SerialLink& link = g_serial_link;
  if (link.receive_active) {
    end_receive_shown(StatusKey::SAVE);
  } else if (link.send_active) {
    finish_send(StatusKey::ABORT);
  } else {
    close_serial_port(true, true);
  }
  return 0;
}

// ---- Status lines -------------------------------------------------------------------------------

void show_wait_ok() { print_row(STATUS_ROW_WAIT, 2, SERIAL_WAITING_TEXT); }

void clear_wait_line() { print_row(STATUS_ROW_WAIT, 2, std::string(STATUS_WIDTH - 2, ' ')); }

void clear_status_rows() {
  // The loop relies on the wait row having a lower number than the queue row.
  for (int row = STATUS_ROW_WAIT; row <= STATUS_ROW_QUEUE; ++row)
    print_row(row, 2, std::string(STATUS_WIDTH - 2, ' '));
}

// True when the port's queue has emptied, false when the user aborted or the port went away.
// finish_send passes the answer to end_send.
bool wait_send_queue() {
  const SerialLink& link = g_serial_link;
  int shown = -1;
  for (;;) {
    const int queued = serial_output_queued(link.port);
    if (queued <= 0) break;
    // Redrawn only when the number changes; the starting -1 makes the first one appear.
    if (queued != shown) {
      char text[48];
      std::snprintf(text, sizeof text, "Bytes remaining in queue: %4d", queued);
      print_row(STATUS_ROW_QUEUE, 2, text);
      shown = queued;
    }
    // Hiding is switched off here. A request to end the program also arrives as an abort, because
    // stop_key gives that for a send.
    if (take_status_keys(false) == StatusKey::ABORT) return false;
    if ((serial_wait(link.port, 0, QUEUE_WAIT_MS) & SERIAL_GONE) != 0) return false;
  }
  // The row is wiped only if something was written to it.
  if (shown >= 0) print_row(STATUS_ROW_QUEUE, 2, std::string(STATUS_WIDTH - 2, ' '));
  return true;
}

// Waiting notices, the last folder and the repaint hook are cleared too; the hooks set by
// connect_serial_link are kept elsewhere and stay.
void reset_serial_interface() { g_serial_ui = SerialInterface(); }
