// brenvik-headless: the whole program on the headless backend, driven by a script of user
// actions (see HEADLESS_SCRIPT_HELP). The script is fed from the application's idle handler:
// each time the program waits for input with nothing pending, the next commands run.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "platform/command_words.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/out_of_memory.h"
#include "platform/pump.h"
#include "platform/run_signals.h"
#include "platform/window.h"
#include "screen/controls.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/tick_clock.h"
#include "screen/text_output.h"
#include "shell/headless_script.h"
#include "shell/startup.h"

namespace {

constexpr int DEFAULT_WIDTH = 1024;
constexpr int DEFAULT_HEIGHT = 768;
// Virtual time the program has to end after the script closed its window.
constexpr uint32_t END_GRACE_MS = 60000;
// A capture asks the next two readings of the mouse to start over; the runner answers with moves
// that go nowhere, at most this many times for one capture.
constexpr int SETTLE_MOVES_MOST = 3;
constexpr int IDLE_POSTS_SKIPPED_MOST = 3;
// With --stall the hand waits longer for the program to take what it did so far: it looks at the
// screen before it points again (at most this many idle calls, about a tick each).
constexpr int IDLE_POSTS_SKIPPED_MOST_STALLED = 40;
// Screens kept by --frames at most, so that a long run cannot fill memory with them.
constexpr int FRAMES_MOST = 5000;
// The largest --clock-step.
constexpr int CLOCK_STEP_MOST_MS = 1000;
// The ticks of one cycle of the frames' looks (the low three bits of the tick count).
constexpr int SYNC_CYCLE_TICKS = 8;

enum ExitCode {
  EXIT_OK = 0,
  EXIT_USAGE = 1,
  EXIT_ENDED_EARLY = 2,
  EXIT_DID_NOT_END = 3,
  EXIT_EXPECT_FAILED = 4,
  EXIT_OUTPUT_FAILED = 5,
};

struct Runner {
  std::vector<ScriptCommand> commands;
  size_t next = 0;             // the command to run next
  bool waiting = false;        // a wait command is under way
  uint32_t wait_started_ms = 0;
  int32_t sync_started_tick = -1;  // the tick count when a sync command began; -1 none under way
  int settle_moves = 0;        // settling moves made for the present capture
  bool settle = true;          // false: no settling moves, the script's moves come at once
  std::string misfits_path;    // where captions wider than their controls are listed ("": not)
  bool closing = false;        // the script ended and the runner closed the window
  uint32_t closing_started_ms = 0;
  std::string out_folder = ".";
  bool expect_failed = false;
  bool output_failed = false;
  int idle_posts_skipped = 0;  // idle calls in a row that left the program a code to read
  size_t typed = 0;            // characters of the present type command typed so far
  // --no-rest: the script's waits are skipped and each key comes with the input before it, as a
  // hand types ahead of the screen; joins[k] says command k comes with the one before it.
  bool no_rest = false;
  uint32_t no_rest_seed = 0;
  bool blind = false;          // --blind: keys never wait for a guarded question to be read
  bool looking = false;        // a hand that does not rest looks for an expected text,
  uint32_t look_started_ms = 0;  // since then
  std::vector<bool> joins;
  // --stall SEED: a busy machine and a hand that does not wait for it (see schedule_input).
  bool stall = false;
  std::mt19937 hand;           // the hand's delays between its events and its holds of a button
  std::mt19937 machine;        // where the program is stalled, and for how long
  int stall_countdown = 0;     // stall points still to pass before the next stall
  int reading_clock = 0;       // > 0 while the runner reads the clock itself
  uint32_t hand_ms = 0;        // the hand's time of its last event scheduled
  int hand_x = 0;              // where its last mouse event scheduled puts the cursor
  int hand_y = 0;
  std::mt19937 echoes;         // --late-echoes: how late the window reports the program's moves
  int stalls = 0;              // stalls made, and the virtual time they took
  uint64_t stalled_ms = 0;
  std::string frames_name;     // --frames: every screen shown goes to OUT/NAME.txt ("": not)
  std::string frames;          // the screens shown so far, as dumps
  int frame_count = 0;
  bool term_armed = false;     // a term command waits for its read of the clock
  bool term_sent = false;      // the script's SIGTERM was sent,
  uint32_t term_ms = 0;        // at this time
  uint64_t term_reads = 0;     // and this reading of the clock
  // busy lines: the input commands still to come at their readings of the clock, each counted
  // from the one before it, the first armed.
  std::vector<std::pair<uint64_t, ScriptCommand>> busy;
};
// A type command types this many characters each time the program waits for input: at once a
// long text would overflow the program's type-ahead ring, which takes EVENT_POSTED_MOST codes,
// and lose its end, which a user typing it never sees.
constexpr size_t TYPED_AT_ONCE = (EVENT_POSTED_MOST + 1) / 2;
// With --no-rest and a seed, one key in this many comes apart from the burst before it.
constexpr uint32_t NO_REST_CUT_ONE_IN = 4;
// A hand that does not rest looks for an expected text this long at most (virtual time).
constexpr uint32_t LOOK_MOST_MS = 10000;
// With --stall: the longest stall of the program, the longest delay between two of the hand's
// events and the longest a click holds its button; a stall comes after at most this many stall
// points, and one delay in this many is none at all (a hand typing as fast as it can).
constexpr uint32_t STALL_MOST_MS = 500;
constexpr uint32_t HAND_DELAY_MOST_MS = 500;
constexpr uint32_t HAND_HOLD_MOST_MS = 200;
constexpr uint32_t STALL_EVERY_MOST = 40;
constexpr uint32_t HAND_NO_DELAY_ONE_IN = 3;
// With --late-echoes: the window reports a move of the program's at most this long after it, and
// one move in this many at once.
constexpr uint32_t ECHO_LAG_MOST_MS = 1000;
constexpr uint32_t ECHO_AT_ONCE_ONE_IN = 3;
// A glide of the hand moves the mouse this far a step, in at most this many steps.
constexpr int GLIDE_STEP_PIXELS = 40;
constexpr int GLIDE_STEPS_MOST = 8;
Runner g_runner;

// The script's line under way (0 before the first command), told by a run stopped from outside.
int g_line_under_way = 0;

void note_line_under_way(int line) {
  if (line == g_line_under_way) return;
  g_line_under_way = line;
  say_on_stop_signals("brenvik-headless: stopped at line " + std::to_string(line) +
                      " of the script\n");
}

// The virtual clock as the runner reads it: its own readings are no places where the program is
// stalled, so that a run's frames or waits do not change where the stalls fall.
uint32_t runner_clock_ms() {
  ++g_runner.reading_clock;
  const uint32_t now = clock_now_ms();
  --g_runner.reading_clock;
  return now;
}

const FontFace* dump_face(const std::string& name) {
  // The faces' roles in the current display mode, for scripts that work in every mode.
  constexpr std::pair<const char*, FaceRole> ROLES[] = {{"normal", FACE_ROLE_NORMAL},
                                                        {"menu", FACE_ROLE_MENU},
                                                        {"small", FACE_ROLE_SMALL},
                                                        {"tiny", FACE_ROLE_TINY}};
  for (const auto& [role_name, role] : ROLES)
    if (name == role_name) return interface_face(g_display.presets[role].face_index);
  if (!name.empty()) return font_find_face(g_display.font, name);
  return interface_face(g_display.presets[FACE_ROLE_NORMAL].face_index);
}

void report(const ScriptCommand& command, const std::string& text) {
  std::fprintf(stderr, "brenvik-headless: line %d: %s\n", command.line, text.c_str());
}

void write_png(const ScriptCommand& command) {
  const std::string path = path_join(g_runner.out_folder, command.text + ".png");
  std::string error;
  if (!headless_write_png(*window_surface(), path, &error)) {
    report(command, "cannot write " + path + ": " + error);
    g_runner.output_failed = true;
  }
}

void write_dump(const ScriptCommand& command) {
  const std::string path = path_join(g_runner.out_folder, command.text + ".txt");
  const FontFace* face = dump_face(command.face);
  if (face == nullptr) {
    report(command, "no face " + (command.face.empty() ? "for the normal text" : command.face));
    g_runner.output_failed = true;
    return;
  }
  const std::string cells = dump_screen_cells(*window_surface(), *face);
  std::string why;
  if (save_file_safely(path, [&cells](SaveFile* file) { return save_write_text(file, cells); },
                       &why, SAVE_NO_BACKUP) != SAVE_OK) {
    report(command, "cannot write " + path + ": " + why);
    g_runner.output_failed = true;
  }
}

// A copy of a file as the program left it, saved whole as every file is.
void keep_file(const ScriptCommand& command) {
  const std::string to = path_join(g_runner.out_folder, command.text);
  std::FILE* in = std::fopen(command.face.c_str(), "rb");
  std::string bytes;
  bool read = in != nullptr;
  if (in != nullptr) {
    char part[65536];
    for (size_t got; (got = std::fread(part, 1, sizeof part, in)) > 0;) bytes.append(part, got);
    read = std::ferror(in) == 0;
    std::fclose(in);
  }
  std::string why = "cannot read it";
  if (!read || save_file_safely(to, [&bytes](SaveFile* file) {
                 return save_write(file, bytes.data(), bytes.size());
               }, &why, SAVE_NO_BACKUP) != SAVE_OK) {
    report(command, "cannot keep " + command.face + " as " + to + ": " + why);
    g_runner.output_failed = true;
  }
}

// Keeps the screen the program just showed, as a dump under a line naming it and the clock: the
// screens shown while the program works between two waits for input, which no script command
// can reach, are how a long wait is seen to show its progress.
void keep_shown_frame() {
  if (g_runner.frame_count >= FRAMES_MOST) return;
  const FontFace* face = dump_face("");
  if (face == nullptr) return;
  g_runner.frames += "--- frame " + std::to_string(++g_runner.frame_count) + " at " +
                     std::to_string(runner_clock_ms()) + " ms\n";
  g_runner.frames += dump_screen_cells(*window_surface(), *face);
}

void write_frames() {
  const std::string path = path_join(g_runner.out_folder, g_runner.frames_name + ".txt");
  std::string why;
  if (save_file_safely(path,
                       [](SaveFile* file) { return save_write_text(file, g_runner.frames); },
                       &why, SAVE_NO_BACKUP) != SAVE_OK) {
    std::fprintf(stderr, "brenvik-headless: cannot write %s: %s\n", path.c_str(), why.c_str());
    g_runner.output_failed = true;
  }
}

// What stands on the screen where an expect or expect-text command reads it, as many cells as
// its text has characters (UTF-8 continuation bytes are no characters); false with no face.
bool read_expected_place(const ScriptCommand& command, std::string* found) {
  const FontFace* face = dump_face(command.face);
  if (face == nullptr) return false;
  int cells = 0;
  for (char c : command.text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++cells;
  *found = command.kind == SCRIPT_EXPECT
               ? dump_row_cells(*window_surface(), *face, command.y, command.x, cells)
               : dump_cells_at_pixel(*window_surface(), *face, command.x, command.y, cells);
  return true;
}

void check_expect(const ScriptCommand& command) {
  std::string found;
  if (!read_expected_place(command, &found)) {
    report(command, "no face for the normal text");
    g_runner.expect_failed = true;
    return;
  }
  if (found != command.text) {
    report(command, "expected \"" + command.text + "\" at row " + std::to_string(command.y) +
                        ", column " + std::to_string(command.x) + ", found \"" + found + "\"");
    g_runner.expect_failed = true;
  }
}

void check_expect_pixel(const ScriptCommand& command) {
  const Surface& screen = *window_surface();
  if (command.x < 0 || command.y < 0 || command.x >= screen.width || command.y >= screen.height) {
    report(command, "pixel " + std::to_string(command.x) + "," + std::to_string(command.y) +
                        " lies outside the screen");
    g_runner.expect_failed = true;
    return;
  }
  const uint32_t found =
      screen.pixels[static_cast<size_t>(command.y) * screen.width + command.x] & 0xFFFFFF;
  bool near = found == static_cast<uint32_t>(command.amount);
  for (int y = command.y - command.within; y <= command.y + command.within && !near; ++y)
    for (int x = command.x - command.within; x <= command.x + command.within && !near; ++x)
      near = x >= 0 && y >= 0 && x < screen.width && y < screen.height &&
             (screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFF) ==
                 static_cast<uint32_t>(command.amount);
  if (!near) {
    char text[96];
    std::snprintf(text, sizeof text, "expected pixel %06X at %d,%d, found %06X", command.amount,
                  command.x, command.y, found);
    report(command, text);
    g_runner.expect_failed = true;
  }
}

void check_expect_text(const ScriptCommand& command) {
  std::string found;
  if (!read_expected_place(command, &found)) {
    report(command, "no face " + command.face);
    g_runner.expect_failed = true;
    return;
  }
  if (found != command.text) {
    report(command, "expected \"" + command.text + "\" at pixel " + std::to_string(command.x) +
                        "," + std::to_string(command.y) + " in " + command.face + ", found \"" +
                        found + "\"");
    g_runner.expect_failed = true;
  }
}

void inject_key(const ScriptCommand& command) {
  constexpr int MODIFIERS[3][2] = {
      {WINDOW_MOD_SHIFT, VK_SHIFT}, {WINDOW_MOD_CTRL, VK_CONTROL}, {WINDOW_MOD_ALT, VK_MENU}};
  int held = 0;
  for (const auto& m : MODIFIERS) {
    if ((command.mods & m[0]) == 0) continue;
    held |= m[0];
    headless_inject_key_down(m[1], held);
  }
  headless_inject_key_down(command.key, held);
  const char character = key_character(command.key, command.mods);
  if (character != 0) headless_inject_text(std::string(1, character));
  headless_inject_key_up(command.key, held);
  for (int i = 2; i >= 0; --i) {
    if ((command.mods & MODIFIERS[i][0]) == 0) continue;
    held &= ~MODIFIERS[i][0];
    headless_inject_key_up(MODIFIERS[i][1], held);
  }
}

// A control as a misfit line names it: its caption (codes left out) and place.
std::string control_name(const ScreenControl& control) {
  std::string caption;
  for (const char* p = control.caption; *p != '\0'; ++p)
    if (static_cast<uint8_t>(*p) >= 32 || *p == '\n') caption += *p == '\n' ? '|' : *p;
  return "\"" + caption + "\" (control " + std::to_string(control.id) + ", row " +
         std::to_string(control.row) + ", column " + std::to_string(control.column) +
         ", width " + std::to_string(control.width) + ")";
}

// The misfits file with its lines so far, saved whole as every file is.
void write_misfits(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::string why;
  if (save_file_safely(g_runner.misfits_path,
                       [&text](SaveFile* file) { return save_write_text(file, text); }, &why,
                       SAVE_NO_BACKUP) != SAVE_OK)
    std::fprintf(stderr, "brenvik-headless: %s\n", why.c_str());
}

// One line of the misfits file, written once however often the screen shows it.
void note_misfit_line(const std::string& line) {
  static std::vector<std::string> noted;
  if (std::find(noted.begin(), noted.end(), line) != noted.end()) return;
  noted.push_back(line);
  write_misfits(noted);
}

// A caption that runs past its control, or two controls that overlap, as one line of the
// misfits file (once each).
void note_misfit(const ScreenControl& control, const ScreenControl* other, int caption_right,
                 int box_right) {
  note_misfit_line(other == nullptr ? control_name(control) + ": " +
                                         std::to_string(caption_right - box_right) +
                                         " pixels past its right edge"
                                   : control_name(control) + " overlaps " + control_name(*other));
}

// A text the screen or a window's frame cut, as one line of the misfits file (once each): its
// visible characters, what cut it and the pixel row it stood at.
void note_cut_text(const char* what, const char* text, int pixel_y) {
  std::string shown;
  for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
    const uint8_t b = static_cast<uint8_t>(*p);
    if ((b == 0x08 || b <= 0x07) && p[1] != '\0') ++p;
    else if (b >= 32) shown += *p;
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  note_misfit_line("\"" + shown + "\" cut by " + what + " (pixel row " + std::to_string(pixel_y) +
                   ")");
}

// Where the hand puts the mouse to bring the pointer to (x, y). While the program draws its own
// pointer the hand follows that pointer, not the hidden cursor, which the program may have left
// elsewhere (a box that took the pointer to itself puts the pointer back where it was, and the
// cursor follows only at a later tick): the pointer moves by the mouse's motion from where the
// program last read it, so the mouse goes the pointer's way to (x, y) from there.
void aim(int x, int y, int* mouse_x, int* mouse_y) {
  *mouse_x = x;
  *mouse_y = y;
  const Surface* screen = window_surface();
  if (g_pointer.released || screen == nullptr || screen->width <= 0 || screen->height <= 0) return;
  *mouse_x = std::clamp(g_pointer.reference_x + x - g_pointer.wanted_x, 0, screen->width - 1);
  *mouse_y = std::clamp(g_pointer.reference_y + y - g_pointer.wanted_y, 0, screen->height - 1);
}

// Runs an input command: its events are injected for the program to take.
void inject(const ScriptCommand& command) {
  int x = command.x;
  int y = command.y;
  if (command.kind == SCRIPT_MOVE || command.kind == SCRIPT_CLICK ||
      command.kind == SCRIPT_PRESS || command.kind == SCRIPT_RELEASE ||
      command.kind == SCRIPT_WHEEL)
    aim(command.x, command.y, &x, &y);
  switch (command.kind) {
    case SCRIPT_KEY: inject_key(command); break;
    case SCRIPT_MOVE: headless_inject_mouse_move(x, y); break;
    case SCRIPT_CLICK:
      headless_inject_mouse_move(x, y);
      headless_inject_mouse_button(command.button, true, x, y);
      headless_inject_mouse_button(command.button, false, x, y);
      break;
    case SCRIPT_PRESS:
    case SCRIPT_RELEASE:
      headless_inject_mouse_move(x, y);
      headless_inject_mouse_button(command.button, command.kind == SCRIPT_PRESS, x, y);
      break;
    case SCRIPT_WHEEL:
      headless_inject_mouse_move(x, y);
      headless_inject_wheel(command.amount);
      break;
    case SCRIPT_RESIZE: headless_inject_resize(command.x, command.y); break;
    case SCRIPT_CLOSE: headless_inject_close(); break;
    case SCRIPT_FOCUS: headless_inject_focus(command.amount != 0); break;
    case SCRIPT_EXPOSE: headless_inject_expose(); break;
    default: break;
  }
}

// A captured pointer takes the next readings of the mouse as its new reference; a move that
// goes nowhere uses them up, so that the script's next move is motion the program sees.
bool settle_pointer() {
  if (!g_runner.settle || g_pointer.released || g_pointer.capture_reset_count == 0) {
    g_runner.settle_moves = 0;
    return false;
  }
  if (g_runner.settle_moves >= SETTLE_MOVES_MOST) return false;
  ++g_runner.settle_moves;
  int x = 0;
  int y = 0;
  cursor_get_position(&x, &y);
  headless_inject_mouse_move(x, y);
  return true;
}

// At the script's end: the window is closed once, and the program must then end soon.
bool close_after_script() {
  if (!g_runner.closing) {
    g_runner.closing = true;
    say_on_stop_signals(
        "brenvik-headless: stopped after the script's end, the program not ended at its close\n");
    g_runner.closing_started_ms = runner_clock_ms();
    headless_inject_close();
    return true;
  }
  if (runner_clock_ms() - g_runner.closing_started_ms > END_GRACE_MS) {
    std::fprintf(stderr,
                 "brenvik-headless: the program did not end after the script closed its window\n");
    if (!g_runner.frames_name.empty()) write_frames();
    std::exit(EXIT_DID_NOT_END);
  }
  return false;
}

// A kill's SIGTERM, as a person or a service sends it: the program's own handler takes it.
void send_term() {
  g_runner.term_armed = false;
  g_runner.term_sent = true;
  g_runner.term_reads = headless_clock_reads();
  g_runner.term_ms = clock_now_ms();
  send_stop_signal_to_self();
}

void arm_term(const ScriptCommand& command) {
  if (command.amount == 0) {
    send_term();
    return;
  }
  g_runner.term_armed = true;
  headless_call_at_clock_read(static_cast<uint64_t>(command.amount), send_term);
}

// The busy input whose reading of the clock has come: in now, wherever the program is, and the
// next one armed.
void inject_busy_input() {
  if (g_runner.busy.empty()) return;
  const ScriptCommand command = g_runner.busy.front().second;
  g_runner.busy.erase(g_runner.busy.begin());
  if (command.kind == SCRIPT_TYPE) headless_inject_text(command.text);
  else inject(command);
  if (g_runner.busy.empty()) return;
  const uint64_t reads = g_runner.busy.front().first;
  if (reads == 0) inject_busy_input();
  else headless_call_at_clock_read(reads, inject_busy_input);
}

// The busy lines from the next command on, each with the command after it (input, an expose or
// a resize), taken out of the script and armed at their readings of the clock (the script's
// reading checked what follows each). False when the next command is no busy line. A term waiting for its
// reading holds the one call at a reading: the busy input then comes at once.
bool arm_busy_input() {
  bool armed = false;
  while (g_runner.next < g_runner.commands.size() &&
         g_runner.commands[g_runner.next].kind == SCRIPT_BUSY) {
    const ScriptCommand& busy = g_runner.commands[g_runner.next];
    const size_t input = g_runner.next + 1;
    const uint64_t reads = g_runner.term_armed ? 0 : static_cast<uint64_t>(busy.amount);
    g_runner.busy.push_back({reads, g_runner.commands[input]});
    g_runner.next = input + 1;
    armed = true;
  }
  if (!armed) return false;
  const uint64_t reads = g_runner.busy.front().first;
  if (reads == 0) inject_busy_input();
  else headless_call_at_clock_read(reads, inject_busy_input);
  return true;
}

// True when the next command comes with the input just injected (--no-rest).
bool next_joins() {
  return (g_runner.no_rest || g_runner.stall) && g_runner.next < g_runner.joins.size() &&
         g_runner.joins[g_runner.next];
}

// A script's command comes after the user saw what the program shows: a question that guards
// against typing ahead is read before it is answered, and the virtual clock moves on that far.
// With no rest a key joined to the burst before it is typed blind; one that comes when the
// program waits was typed by a user who saw the screen.
void see_question_first() {
  if (g_runner.blind || next_joins() || !g_events.burst_guarded) return;
  const uint32_t since = runner_clock_ms() - g_events.burst_last_ms;
  if (since < TYPE_AHEAD_SIGHT_MS) headless_advance_clock(TYPE_AHEAD_SIGHT_MS - since);
}

// A script run with no rest: no waits, a text typed a character a command, and every key joined
// to the input before it, but where the seed cuts the burst (a cut key comes when the program
// next waits for input, after what the input before it opened). Seed 0 cuts none. Pointer
// commands come one a wait, as a hand points at what it sees.
void take_rests_out(uint32_t seed) {
  std::vector<ScriptCommand> kept;
  for (const ScriptCommand& command : g_runner.commands) {
    if (command.kind == SCRIPT_WAIT || command.kind == SCRIPT_SYNC) continue;
    if (command.kind != SCRIPT_TYPE) {
      kept.push_back(command);
      continue;
    }
    for (const char c : command.text) {
      ScriptCommand one = command;
      one.text = std::string(1, c);
      kept.push_back(one);
    }
  }
  const auto is_input = [](const ScriptCommand& c) {
    return c.kind == SCRIPT_KEY || c.kind == SCRIPT_TYPE || c.kind == SCRIPT_MOVE ||
           c.kind == SCRIPT_CLICK || c.kind == SCRIPT_PRESS || c.kind == SCRIPT_RELEASE ||
           c.kind == SCRIPT_WHEEL;
  };
  std::mt19937 cuts(seed);
  g_runner.joins.assign(kept.size(), false);
  for (size_t k = 1; k < kept.size(); ++k) {
    const bool typed = kept[k].kind == SCRIPT_KEY || kept[k].kind == SCRIPT_TYPE;
    if (!typed || !is_input(kept[k - 1])) continue;
    g_runner.joins[k] = seed == 0 || cuts() % NO_REST_CUT_ONE_IN != 0;
  }
  g_runner.commands = std::move(kept);
}

// The hand looks at the screen and goes on from there: from now, and from where the cursor is.
void start_batch() {
  g_runner.hand_ms = runner_clock_ms();
  cursor_get_position(&g_runner.hand_x, &g_runner.hand_y);
}

// The hand's delay before its next event: none at times, else up to HAND_DELAY_MOST_MS.
uint32_t hand_delay() {
  if (g_runner.hand() % HAND_NO_DELAY_ONE_IN == 0) return 0;
  return g_runner.hand() % (HAND_DELAY_MOST_MS + 1);
}

// The hand glides the mouse from where it has it to (x, y), arriving at `at_ms`, in steps spread
// over the time since its last event.
void glide_hand(int x, int y, uint32_t at_ms) {
  const int from_x = g_runner.hand_x, from_y = g_runner.hand_y;
  g_runner.hand_x = x;
  g_runner.hand_y = y;
  const int distance = std::max(std::abs(x - from_x), std::abs(y - from_y));
  const int steps = std::clamp(distance / GLIDE_STEP_PIXELS, 1, GLIDE_STEPS_MOST);
  const uint32_t start = g_runner.hand_ms;
  for (int k = 1; k <= steps; ++k) {
    headless_set_input_time(start + (at_ms - start) * k / steps);
    headless_inject_mouse_move(from_x + (x - from_x) * k / steps, from_y + (y - from_y) * k / steps);
  }
}

// With --stall: the command's events as the hand makes them, each at its own time on the virtual
// clock, after a seeded delay from the event before it; they reach the program when the clock
// comes to them, wherever the program then is. A pointer command glides there first; a click
// holds its button a seeded while.
void schedule_input(const ScriptCommand& command) {
  const uint32_t at = g_runner.hand_ms + hand_delay();
  int x = command.x, y = command.y;
  aim(command.x, command.y, &x, &y);
  switch (command.kind) {
    case SCRIPT_MOVE:
    case SCRIPT_CLICK:
    case SCRIPT_PRESS:
    case SCRIPT_RELEASE:
    case SCRIPT_WHEEL: glide_hand(x, y, at); break;
    default: break;
  }
  g_runner.hand_ms = at;
  // The schedule, so that a run that went astray can be followed against its frames.
  std::fprintf(stderr, "brenvik-headless: line %d at %u ms\n", command.line, at);
  headless_set_input_time(at);
  switch (command.kind) {
    case SCRIPT_TYPE: headless_inject_text(command.text); break;
    case SCRIPT_CLICK:
      headless_inject_mouse_button(command.button, true, x, y);
      g_runner.hand_ms = at + g_runner.hand() % (HAND_HOLD_MOST_MS + 1);
      headless_set_input_time(g_runner.hand_ms);
      headless_inject_mouse_button(command.button, false, x, y);
      break;
    case SCRIPT_PRESS:
    case SCRIPT_RELEASE:
      headless_inject_mouse_button(command.button, command.kind == SCRIPT_PRESS, x, y);
      break;
    case SCRIPT_WHEEL: headless_inject_wheel(command.amount); break;
    case SCRIPT_MOVE: break;
    default: inject(command); break;
  }
  headless_set_input_time(0);
}

// The hand does not wait for the keys it typed to be taken: at times it sets off at once to the
// place of its next pointer command, before the program has read those keys, and waits there
// for the screen before it clicks (glides no rest on the way: a hand resting half way has
// changed its mind).
void set_off_towards_next() {
  const size_t k = g_runner.next;
  if (k == 0 || k >= g_runner.commands.size()) return;
  const ScriptCommandKind last = g_runner.commands[k - 1].kind;
  if ((last != SCRIPT_KEY && last != SCRIPT_TYPE) || g_runner.hand() % 2 != 0) return;
  const ScriptCommand& next = g_runner.commands[k];
  if (next.kind != SCRIPT_MOVE && next.kind != SCRIPT_CLICK && next.kind != SCRIPT_PRESS) return;
  int x = next.x, y = next.y;
  aim(next.x, next.y, &x, &y);
  g_runner.hand_ms += hand_delay();
  glide_hand(x, y, g_runner.hand_ms);
  headless_set_input_time(0);
}

// A stall point of the program (--stall): after a seeded number of them the machine takes a
// seeded while from the program, and the hand's input of that while comes in.
void stall_program(HeadlessStallPoint /*point*/) {
  if (g_runner.reading_clock > 0 || --g_runner.stall_countdown > 0) return;
  g_runner.stall_countdown = 1 + static_cast<int>(g_runner.machine() % STALL_EVERY_MOST);
  const uint32_t ms = g_runner.machine() % (STALL_MOST_MS + 1);
  ++g_runner.stalls;
  g_runner.stalled_ms += ms;
  headless_advance_clock(ms);
}

// With --late-echoes: how long after a move of the program's the window reports it.
uint32_t echo_lag() {
  if (g_runner.echoes() % ECHO_AT_ONCE_ONE_IN == 0) return 0;
  return 1 + g_runner.echoes() % ECHO_LAG_MOST_MS;
}

// With --stall: the command's input scheduled at the hand's times (apart from the burst before
// it, the hand looked at the screen before it went on). True when the next command joins it.
bool schedule_joined(const ScriptCommand& command) {
  if (!next_joins()) start_batch();
  schedule_input(command);
  ++g_runner.next;
  if (next_joins()) return true;
  set_off_towards_next();
  return false;
}

// A hand that does not rest (--no-rest, --stall, --blind) still reads the screen where the
// script reads it, as a person looks before going on: true while the text of an expect or
// expect-text command is not there yet and the hand has looked for less than LOOK_MOST_MS of
// virtual time (time then passes); after that the command checks what stands there. Typed
// slowly, the script's rests are the looking, and the command checks at once.
bool looks_before_going_on(const ScriptCommand& command) {
  if (!g_runner.no_rest && !g_runner.stall && !g_runner.blind) return false;
  std::string found;
  if (!read_expected_place(command, &found) || found == command.text) {
    g_runner.looking = false;
    return false;
  }
  if (!g_runner.looking) {
    g_runner.looking = true;
    g_runner.look_started_ms = runner_clock_ms();
  }
  if (runner_clock_ms() - g_runner.look_started_ms < LOOK_MOST_MS) return true;
  g_runner.looking = false;
  return false;
}

// Runs commands until one hands the program work (true) or has to let time pass (false).
bool feed_script() {
  // The hand is still at work: what it did so far must come in and be done before it looks again.
  if (g_runner.stall && headless_timed_events() > 0) return false;
  // Input that comes while the program works is still to come: time passes until it has.
  if (!g_runner.busy.empty()) return false;
  if (settle_pointer()) return true;
  while (g_runner.next < g_runner.commands.size()) {
    const ScriptCommand& command = g_runner.commands[g_runner.next];
    note_line_under_way(command.line);
    switch (command.kind) {
      case SCRIPT_WAIT:
        if (!g_runner.waiting) {
          g_runner.waiting = true;
          g_runner.wait_started_ms = runner_clock_ms();
        }
        if (runner_clock_ms() - g_runner.wait_started_ms < static_cast<uint32_t>(command.amount))
          return false;
        g_runner.waiting = false;
        ++g_runner.next;
        break;
      case SCRIPT_SYNC:
        // Ends at the first tick of a new cycle that came after it began, whatever the tick it
        // began at, so that what follows starts on a tick the program has just counted.
        if (g_runner.sync_started_tick < 0) g_runner.sync_started_tick = g_clock.ticks;
        if (g_clock.ticks == g_runner.sync_started_tick || g_clock.ticks % SYNC_CYCLE_TICKS != 0)
          return false;
        g_runner.sync_started_tick = -1;
        ++g_runner.next;
        break;
      case SCRIPT_PNG: write_png(command); ++g_runner.next; break;
      case SCRIPT_DUMP: write_dump(command); ++g_runner.next; break;
      case SCRIPT_SNAP:
        write_png(command);
        write_dump(command);
        ++g_runner.next;
        break;
      case SCRIPT_EXPECT:
      case SCRIPT_EXPECT_TEXT:
        if (looks_before_going_on(command)) return false;
        if (command.kind == SCRIPT_EXPECT) check_expect(command);
        else check_expect_text(command);
        ++g_runner.next;
        break;
      case SCRIPT_KEEP: keep_file(command); ++g_runner.next; break;
      case SCRIPT_EXPECT_PIXEL: check_expect_pixel(command); ++g_runner.next; break;
      case SCRIPT_BUSY:
        // Busy input after no input of the script: counted from here.
        arm_busy_input();
        return true;
      case SCRIPT_TERM:
        arm_term(command);
        ++g_runner.next;
        return true;
      case SCRIPT_TYPE: {
        see_question_first();
        if (g_runner.stall) {
          if (schedule_joined(command)) break;
          arm_busy_input();
          return headless_pending_events() > 0;
        }
        const std::string part = command.text.substr(g_runner.typed, TYPED_AT_ONCE);
        headless_inject_text(part);
        g_runner.typed += part.size();
        if (g_runner.typed >= command.text.size()) {
          g_runner.typed = 0;
          ++g_runner.next;
          if (next_joins()) break;
          arm_busy_input();
        }
        return true;
      }
      default:
        see_question_first();
        if (g_runner.stall) {
          if (schedule_joined(command)) break;
          arm_busy_input();
          return headless_pending_events() > 0;
        }
        inject(command);
        ++g_runner.next;
        if (next_joins()) break;
        arm_busy_input();
        return true;
    }
  }
  // A signal still to come ends the program; until it comes, time passes.
  if (g_runner.term_armed) return false;
  return close_after_script();
}

// The program's own idle handler first; the script is fed while the program waits for input.
// When the idle handler posted a code (a resize's redraw), the program takes it first, so that
// the next command meets the screen redrawn; a program that keeps ignoring such codes is fed
// all the same after a few idle calls.
bool runner_idle() {
  if (g_form.idle_state > 0) return app_idle();
  // After a signal to end no one is at the window: the program finds its way out alone.
  if (stop_signal_taken() != 0) return app_idle();
  const bool ended = app_idle();
  const int most = g_runner.stall ? IDLE_POSTS_SKIPPED_MOST_STALLED : IDLE_POSTS_SKIPPED_MOST;
  // A stall may have let the hand's input in since the program last looked: it is the program's
  // to take before the hand looks at the screen.
  const int pending = pending_input_count() + (g_runner.stall ? headless_pending_events() : 0);
  if (pending > 0 && g_runner.idle_posts_skipped < most) {
    ++g_runner.idle_posts_skipped;
    return ended;
  }
  g_runner.idle_posts_skipped = 0;
  const bool fed = feed_script();
  return ended || fed;
}

// A script longer than this is no script a person wrote: endless input ends at once.
constexpr int64_t SCRIPT_MOST_BYTES = 16 * 1024 * 1024;

struct Options {
  std::string script_path;
  std::string folder;
  int width = DEFAULT_WIDTH;
  int height = DEFAULT_HEIGHT;
  int screen_width = 0;  // the monitor; 0: as large as the window
  int screen_height = 0;
};

bool parse_size(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const int most = std::numeric_limits<int>::max();
  return read_option_number(text.substr(0, x), 1, most, width) &&
         read_option_number(text.substr(x + 1), 1, most, height);
}

// Its help is the whole script language: a refusal points at it instead of repeating it.
const ToolUsage USAGE = {"brenvik-headless", "", HEADLESS_SCRIPT_HELP, EXIT_USAGE};

// COMMAND_LINE_TO_RUN, else the exit code.
int parse_options(int argc, char** argv, Options* options) {
  std::vector<std::string> names;
  const int answered = read_command_line(argc, argv, USAGE, &names, [options](CommandWords& words) {
    const std::string& arg = words.word();
    std::string value;
    if (arg == "--out" && words.take_value(&value)) {
      g_runner.out_folder = value;
    } else if (arg == "--misfits" && words.take_value(&value)) {
      g_runner.misfits_path = value;
      write_misfits({});
      set_control_misfit_hook(note_misfit);
      set_text_cut_hook(note_cut_text);
    } else if (arg == "--frames" && words.take_value(&value)) {
      g_runner.frames_name = value;
      headless_set_present_hook(keep_shown_frame);
    } else if (arg == "--clock-step" && words.take_value(&value)) {
      int step = 0;
      if (!read_option_number(value, 1, CLOCK_STEP_MOST_MS, &step))
        return refuse_command_line(USAGE, "--clock-step needs a number of ms from 1 to 1000");
      headless_set_clock_auto_step(static_cast<uint32_t>(step));
    } else if (arg == "--no-rest" && words.take_value(&value)) {
      int seed = 0;
      if (!read_option_number(value, 0, std::numeric_limits<int>::max(), &seed))
        return refuse_command_line(USAGE, "--no-rest needs a seed, a whole number from 0");
      g_runner.no_rest = true;
      g_runner.no_rest_seed = static_cast<uint32_t>(seed);
    } else if (arg == "--blind") {
      g_runner.blind = true;
    } else if (arg == "--stall" && words.take_value(&value)) {
      int seed = 0;
      if (!read_option_number(value, 0, std::numeric_limits<int>::max(), &seed))
        return refuse_command_line(USAGE, "--stall needs a seed, a whole number from 0");
      g_runner.stall = true;
      g_runner.hand.seed(static_cast<uint32_t>(seed));
      g_runner.machine.seed(static_cast<uint32_t>(seed) ^ 0x5EEDu);
      g_runner.stall_countdown = 1 + static_cast<int>(g_runner.machine() % STALL_EVERY_MOST);
    } else if (arg == "--late-echoes" && words.take_value(&value)) {
      int seed = 0;
      if (!read_option_number(value, 0, std::numeric_limits<int>::max(), &seed))
        return refuse_command_line(USAGE, "--late-echoes needs a seed, a whole number from 0");
      g_runner.echoes.seed(static_cast<uint32_t>(seed));
      headless_set_echo_lag_hook(echo_lag);
    } else if (arg == "--no-settle") {
      g_runner.settle = false;
    } else if (arg == "--folder" && words.take_value(&value)) {
      options->folder = value;
    } else if (arg == "--size" && words.take_value(&value)) {
      if (!parse_size(value, &options->width, &options->height))
        return refuse_command_line(USAGE, "--size needs WxH, such as 1024x768");
    } else if (arg == "--screen" && words.take_value(&value)) {
      if (!parse_size(value, &options->screen_width, &options->screen_height))
        return refuse_command_line(USAGE, "--screen needs WxH, such as 1280x1024");
    } else {
      return OPTION_REFUSED;
    }
    return OPTION_TAKEN;
  });
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  if (names.size() > 1) return refuse_command_line(USAGE, "one script only: " + names[1]);
  if (names.empty()) return refuse_command_line(USAGE, "no script");
  options->script_path = names[0];
  return COMMAND_LINE_TO_RUN;
}

bool read_script(const std::string& path) {
  std::string text, error;
  // "-" is standard input, as for any script reader.
  if (read_run_input(path == "-" ? "/dev/stdin" : path, {SCRIPT_MOST_BYTES}, &text, &error) !=
      INPUT_OK) {
    std::fprintf(stderr, "brenvik-headless: %s\n", error.c_str());
    return false;
  }
  if (!parse_script(text, &g_runner.commands, &error)) {
    std::fprintf(stderr, "brenvik-headless: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

int run_headless(int argc, char** argv) {
  Options options;
  const int parsed = parse_options(argc, argv, &options);
  if (parsed != COMMAND_LINE_TO_RUN) return parsed;
  say_on_stop_signals("brenvik-headless: stopped before the script's first command\n");
  if (!read_script(options.script_path)) return EXIT_USAGE;
  if (g_runner.no_rest || g_runner.stall) take_rests_out(g_runner.stall ? 0 : g_runner.no_rest_seed);
  if (g_runner.stall) {
    headless_set_stall_hook(stall_program);
    // The hand's buttons come where the window system has the cursor, as a real display reports
    // them: a move of the program taken between a press and its release carries the release.
    headless_place_buttons_at_cursor(true);
  }
  if (!options.folder.empty()) set_program_folder_for_tests(options.folder);
  // The runner bounds the run itself; a long wait of the script is no forgotten input.
  headless_set_idle_limit(std::numeric_limits<uint64_t>::max());
  headless_inject_focus(true);
  // One monitor, the window's size unless --screen says otherwise: the display mode falls back
  // to what fits it.
  const WindowRect monitor{0, 0, options.screen_width > 0 ? options.screen_width : options.width,
                           options.screen_height > 0 ? options.screen_height : options.height};
  headless_set_displays({{monitor, monitor}});
  run_application(options.width, options.height, runner_idle);
  headless_set_stall_hook(nullptr);
  if (g_runner.stall)
    std::fprintf(stderr, "brenvik-headless: %d stalls, %llu ms of virtual time\n", g_runner.stalls,
                 static_cast<unsigned long long>(g_runner.stalled_ms));
  if (!g_runner.frames_name.empty()) write_frames();
  if (stop_signal_taken() != 0) {
    // From the script's signal, the work the program still did (the readings of the clock,
    // which no load changes) and the time that passed; from a signal sent from outside, the
    // time since the program took it.
    if (g_runner.term_sent)
      std::fprintf(stderr,
                   "brenvik-headless: the program ended %u ms and %llu readings of the clock "
                   "after the signal\n",
                   static_cast<unsigned>(clock_now_ms() - g_runner.term_ms),
                   static_cast<unsigned long long>(headless_clock_reads() - g_runner.term_reads));
    else
      std::fprintf(stderr, "brenvik-headless: the program ended %u ms after it took the signal\n",
                   static_cast<unsigned>(clock_now_ms() - g_pump.stop_delivered_ms));
    if (g_runner.output_failed) return EXIT_OUTPUT_FAILED;
    return g_runner.expect_failed ? EXIT_EXPECT_FAILED : EXIT_OK;
  }
  if (g_runner.next < g_runner.commands.size()) {
    std::fprintf(stderr, "brenvik-headless: the program ended before line %d of the script\n",
                 g_runner.commands[g_runner.next].line);
    return EXIT_ENDED_EARLY;
  }
  if (g_runner.output_failed) return EXIT_OUTPUT_FAILED;
  if (g_runner.expect_failed) return EXIT_EXPECT_FAILED;
  return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  return run_program_main("brenvik-headless", run_headless, argc, argv);
}
