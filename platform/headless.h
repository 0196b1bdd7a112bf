// The headless backend of window.h: no display. Tests inject the events a user would cause,
// move a virtual clock, and read back the framebuffer, the system cursor and the clipboard.
// Everything is deterministic: the clock moves only when a test advances it, when the program
// sleeps (clock_sleep_ms) or waits for input (window_wait_event, pump_wait), and never by
// itself, unless a test sets an automatic step.
//
// A wait with nothing pending does not sleep: it moves the clock by its timeout (so a pump_wait
// with the timer running lands on the next tick). A program that waits for input no test sends
// would run forever in virtual time; once the waits have moved the clock further than the idle
// limit since the last injected event, the backend says so on stderr and aborts the test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

constexpr uint64_t HEADLESS_IDLE_LIMIT_MS = 10 * 60 * 1000;  // virtual time, default
constexpr uint32_t HEADLESS_IDLE_STEP_MS = 55;  // a wait without limit moves the clock this far

// Keyboard (mods: WINDOW_MOD_* as the event carries them; scan: set-1 code or 0)
void headless_inject_key_down(int vk, int mods, int scan = 0);
void headless_inject_key_up(int vk, int mods, int scan = 0);
// A whole keystroke as a keyboard makes it: the modifier keys of `mods` go down (Shift, Ctrl,
// Alt), the key goes down and up, the modifiers come up in reverse order.
void headless_inject_keystroke(int vk, int mods);
// Typed characters: one character event per cp1252 byte.
void headless_inject_text(const std::string& text);

// Mouse (client pixels; the system cursor moves with every mouse event)
void headless_inject_mouse_move(int x, int y);
void headless_inject_mouse_button(int button, bool down, int x, int y);
// A button whose own event says which modifiers (WINDOW_MOD_*) were held, as the display server
// tells them, whatever the keys injected before it said.
void headless_inject_mouse_button_with_mods(int button, bool down, int x, int y, int mods);
// notches > 0 away from the user; one event of notches x WINDOW_WHEEL_NOTCH at the cursor.
void headless_inject_wheel(int notches);

// Window
// The framebuffer takes the new size when the program receives the event (never below the
// minimum size the program set, as a window manager would keep it).
void headless_inject_resize(int width, int height);
void headless_inject_close();
void headless_inject_focus(bool gained);
void headless_inject_expose();

// Monitors: each a whole rectangle and its usable part; by default one of 2560 x 1600 at (0, 0).
// With positions refused, window_set_position leaves the window where it is (as Wayland does).
void headless_set_displays(const std::vector<std::pair<WindowRect, WindowRect>>& displays);
void headless_refuse_positions(bool refuse);
bool headless_window_fullscreen();

// Memory: what memory_status reports, the same in every run.
constexpr MemoryStatus HEADLESS_MEMORY = {8000000000ULL, 6000000000ULL, 2000000000ULL};

// Timed input: while a time is set, the events injected are the hand's at that time on the
// virtual clock, and reach the window's queue (the mouse's reach the cursor) only once the clock
// has come to it, as a busy machine delivers what the hand did meanwhile at its next look. 0:
// injected events come at once (the default). A wait with timed input to come ends when it comes.
void headless_set_input_time(uint32_t at_ms);
// Timed input not yet delivered.
int headless_timed_events();

// As a window system reports them: a button goes down or up where the cursor is. When the program
// moved the cursor (cursor_warp) after the hand's last motion reached the window, the hand's
// buttons that reach it after that move are reported where the program put the cursor, though
// the hand did not move: a press before the move and its release after it are a press here and a
// release there. Off (the default), every button comes where the test injected it.
void headless_place_buttons_at_cursor(bool on);

// Stalls: the places where a busy machine takes the program's time away. The hook is called at
// each of them and may move the clock on (headless_advance_clock); the timed input whose time
// has then come is delivered there.
enum HeadlessStallPoint {
  HEADLESS_STALL_CLOCK,    // a reading of the clock (every read of the program's queue reads it)
  HEADLESS_STALL_POLL,     // the program looks for window events (every pump)
  HEADLESS_STALL_PRESENT,  // the program shows what it drew
};
void headless_set_stall_hook(void (*hook)(HeadlessStallPoint point));
// The program's own moves of the cursor (cursor_warp) reported late, as a busy window system
// reports them: the motion of each reaches the window's queue as many ms of the virtual clock
// after the move as `hook` answers for it (0 or null: at once), behind the hand's events of the
// time between, and never before a move made earlier. A wait ends when it comes.
void headless_set_echo_lag_hook(uint32_t (*hook)());

// Clock
void headless_advance_clock(uint32_t ms);
// Every clock_now_ms read moves the clock by step_ms afterwards (0, the default: off). For code
// that spins on the clock instead of waiting.
void headless_set_clock_auto_step(uint32_t step_ms);
void headless_set_idle_limit(uint64_t limit_ms);
// Calls `call` once, at the reads-th reading of the clock from now (1: the next), inside that
// reading: a moment in the middle of whatever the program does then. Null or 0: none.
void headless_call_at_clock_read(uint64_t reads, void (*call)());
// Readings of the clock since the reset: how much the program did, whatever the machine's load.
uint64_t headless_clock_reads();

// System cursor
// While set, cursor_warp is refused as a display server that forbids it refuses it.
void headless_refuse_warps(bool refuse);

// Reading back
int headless_pending_events();
// Number of times window_present found a changed framebuffer and "showed" it.
int headless_present_count();
// Called after each such showing (null: none), so that a runner can keep every screen the
// program showed while it worked, not only the screens it waits on.
void headless_set_present_hook(void (*hook)());
bool headless_cursor_visible();
bool headless_window_minimised();
std::string headless_window_title();
// The texts of the system message boxes shown since the reset, oldest first.
const std::vector<std::string>& headless_message_boxes();
// Writes a surface as an 8-bit RGB PNG file; false with the reason in *error on failure.
bool headless_write_png(const Surface& surface, const std::string& path, std::string* error);

// Test hooks
// Everything back to the start: no events, clock 0, empty 0 x 0 framebuffer, cursor visible at
// (0, 0), empty clipboard, default idle limit.
void reset_headless();
