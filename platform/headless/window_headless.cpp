// The headless backend: window.h and headless.h over memory and a virtual clock.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/library_calls.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

// The PNG writer's calls, looked up when the first picture is written: linked, libpng would be
// loaded at each start of every program on this backend.
#define PNG_WRITE_CALLS(X) \
  X(png_image_write_to_memory) \
  X(png_image_free)

struct PngWriteCalls {
  PNG_WRITE_CALLS(LIBRARY_CALL_POINTER)
};
PngWriteCalls g_png_write;

#define PNG_WRITE_CALL_ENTRY(name) LIBRARY_CALL_ENTRY(g_png_write, name)

// True when every call is there, loading the library the first time.
bool load_png_write_calls() {
  static const bool loaded =
      load_library_calls("libpng16.so.16", {PNG_WRITE_CALLS(PNG_WRITE_CALL_ENTRY)});
  return loaded;
}

struct HeadlessState {
  WindowEventFifo fifo;              // injected events not yet taken by the program
  Surface framebuffer;               // what the program draws into
  Surface shown;                     // the framebuffer as last "presented"
  std::string title;                 // cp1252, as the program set it
  bool minimised = false;
  int min_width = 0;                 // client pixels the size never goes below
  int min_height = 0;
  uint32_t clock_ms = 0;             // the virtual clock, wraps like a system tick count
  uint32_t clock_auto_step_ms = 0;   // added after every clock read; 0 = off
  uint64_t clock_reads = 0;          // readings of the clock so far
  uint64_t clock_call_reads = 0;     // reads of the clock left until clock_call; 0 none
  void (*clock_call)() = nullptr;
  uint64_t idle_ms = 0;              // clock moved by waits and sleeps since the last injection
  uint64_t idle_limit_ms = HEADLESS_IDLE_LIMIT_MS;
  bool cursor_visible = true;
  bool warps_refused = false;        // cursor_warp is refused
  int cursor_x = 0;                  // client pixels
  int cursor_y = 0;
  bool clipboard_has_text = false;
  std::string clipboard;             // cp1252 bytes exactly as set
  int present_count = 0;             // presents that found a changed framebuffer
  void (*present_hook)() = nullptr;  // called after each of them
  std::vector<std::string> message_boxes;  // texts of the system message boxes, oldest first
  std::vector<std::pair<WindowRect, WindowRect>> displays = {
      {WindowRect{0, 0, 2560, 1600}, WindowRect{0, 0, 2560, 1600}}};
  bool positions_refused = false;
  int window_x = 0;                  // screen pixels of the client area's top-left corner
  int window_y = 0;
  bool fullscreen = false;
  uint32_t input_time_ms = 0;        // the hand's time of the events injected now; 0: now
  std::deque<WindowEvent> timed;     // the hand's events still to come, in the order of their
                                     // time_ms (each later than the clock when injected)
  int hand_x = 0;                    // where the hand's last mouse event put the cursor,
  int hand_y = 0;                    // delivered or not (client pixels)
  bool buttons_at_cursor = false;    // a button takes the cursor's place (see headless.h)
  bool cursor_warped = false;        // the program moved the cursor since the hand's last motion
  void (*stall_hook)(HeadlessStallPoint) = nullptr;
  bool stalling = false;             // the hook runs: its own readings of the clock stall nothing
  uint32_t (*echo_lag)() = nullptr;  // how long after a warp its motion comes (ms of the virtual
                                     // clock; null: at once)
  struct LateEcho {
    WindowEvent motion;              // the motion the window reports for the program's move
    uint32_t due_ms = 0;             // when it reaches the window's queue
  };
  std::deque<LateEcho> late_echoes;  // the program's moves still to be reported, oldest first
};

HeadlessState g_headless;

bool moves_cursor(const WindowEvent& event) {
  return event.kind == WINDOW_EVENT_MOUSE_MOVE || event.kind == WINDOW_EVENT_MOUSE_DOWN ||
         event.kind == WINDOW_EVENT_MOUSE_UP;
}

// The event reaches the window's queue, and a mouse event the cursor with it.
void deliver(WindowEvent event) {
  g_headless.idle_ms = 0;
  if (event.time_ms == 0) event.time_ms = g_headless.clock_ms;
  const bool button = event.kind == WINDOW_EVENT_MOUSE_DOWN || event.kind == WINDOW_EVENT_MOUSE_UP;
  if (button && g_headless.buttons_at_cursor && g_headless.cursor_warped) {
    event.x = g_headless.cursor_x;
    event.y = g_headless.cursor_y;
  }
  if (event.kind == WINDOW_EVENT_MOUSE_MOVE) g_headless.cursor_warped = false;
  if (moves_cursor(event)) {
    g_headless.cursor_x = event.x;
    g_headless.cursor_y = event.y;
  }
  window_fifo_push(&g_headless.fifo, event);
}

// True when `at` has not come yet on the virtual clock.
bool still_to_come(uint32_t at_ms) {
  return static_cast<int32_t>(at_ms - g_headless.clock_ms) > 0;
}

// The window reports the program's move whose time has come, after the hand's events of times
// before it.
bool report_late_echo_due(uint32_t before_ms) {
  if (g_headless.late_echoes.empty()) return false;
  const uint32_t due = g_headless.late_echoes.front().due_ms;
  if (still_to_come(due) || static_cast<int32_t>(before_ms - due) <= 0) return false;
  window_fifo_push(&g_headless.fifo, g_headless.late_echoes.front().motion);
  g_headless.late_echoes.pop_front();
  return true;
}

void deliver_timed_input_due() {
  for (;;) {
    const bool hand_due =
        !g_headless.timed.empty() && !still_to_come(g_headless.timed.front().time_ms);
    if (report_late_echo_due(hand_due ? g_headless.timed.front().time_ms : g_headless.clock_ms + 1))
      continue;
    if (!hand_due) return;
    const WindowEvent event = g_headless.timed.front();
    g_headless.timed.pop_front();
    deliver(event);
  }
}

// The clock moves on, and the hand's input of the time it passes reaches the program.
void move_clock(uint32_t ms) {
  g_headless.clock_ms += ms;
  deliver_timed_input_due();
}

void inject(WindowEvent event) {
  g_headless.idle_ms = 0;
  if (moves_cursor(event)) {
    g_headless.hand_x = event.x;
    g_headless.hand_y = event.y;
  }
  if (g_headless.input_time_ms == 0 || !still_to_come(g_headless.input_time_ms)) {
    deliver(event);
    return;
  }
  event.time_ms = g_headless.input_time_ms;
  // In the hand's order: an event of the same time goes after those injected before it.
  auto at = g_headless.timed.end();
  while (at != g_headless.timed.begin() &&
         static_cast<int32_t>(std::prev(at)->time_ms - event.time_ms) > 0)
    --at;
  g_headless.timed.insert(at, event);
}

// A place where a busy machine may take the program's time.
void stall(HeadlessStallPoint point) {
  if (g_headless.stall_hook == nullptr || g_headless.stalling) return;
  g_headless.stalling = true;
  g_headless.stall_hook(point);
  g_headless.stalling = false;
}

WindowEvent key_event(WindowEventKind kind, int vk, int mods, int scan) {
  WindowEvent event;
  event.kind = kind;
  event.key = vk;
  event.mods = mods;
  event.scan = scan;
  return event;
}

WindowEvent mouse_event(WindowEventKind kind, int x, int y) {
  WindowEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  return event;
}

// Waits and sleeps move the clock; too much of that without input means the test forgot one.
void pass_idle_time(uint32_t ms) {
  move_clock(ms);
  g_headless.idle_ms += ms;
  if (g_headless.idle_ms > g_headless.idle_limit_ms) {
    std::fprintf(stderr,
                 "headless: the program has waited %llu ms of virtual time for input that no "
                 "test sends\n",
                 static_cast<unsigned long long>(g_headless.idle_ms));
    std::abort();
  }
}

void clamp_to_minimum(int* width, int* height) {
  *width = std::max(*width, g_headless.min_width);
  *height = std::max(*height, g_headless.min_height);
}

}  // namespace

// ---- window.h ----

bool window_open(int width, int height, const std::string& title, std::string* /*error*/) {
  g_headless.title = title;
  g_headless.minimised = false;
  surface_resize(&g_headless.framebuffer, std::max(width, 0), std::max(height, 0));
  return true;
}

void window_close() {}

void window_set_size(int width, int height) {
  clamp_to_minimum(&width, &height);
  resize_keeping_pixels(&g_headless.framebuffer, width, height);
}

void window_set_minimum_size(int width, int height) {
  g_headless.min_width = std::max(width, 0);
  g_headless.min_height = std::max(height, 0);
}

void window_minimise() {
  if (g_headless.minimised) return;
  g_headless.minimised = true;
  window_fifo_push(&g_headless.fifo, WindowEvent{.kind = WINDOW_EVENT_FOCUS_LOST});
}

void window_restore() {
  if (!g_headless.minimised) return;
  g_headless.minimised = false;
  window_fifo_push(&g_headless.fifo, WindowEvent{.kind = WINDOW_EVENT_FOCUS_GAINED});
}

Surface* window_surface() { return &g_headless.framebuffer; }

void window_present() {
  stall(HEADLESS_STALL_PRESENT);
  if (!take_changed_frame(g_headless.framebuffer, &g_headless.shown)) return;
  ++g_headless.present_count;
  if (g_headless.present_hook != nullptr) g_headless.present_hook();
}

bool window_poll_event(WindowEvent* event) {
  stall(HEADLESS_STALL_POLL);
  if (!window_fifo_pop(&g_headless.fifo, event)) return false;
  if (event->kind == WINDOW_EVENT_RESIZE) {
    clamp_to_minimum(&event->width, &event->height);
    resize_keeping_pixels(&g_headless.framebuffer, event->width, event->height);
  } else if (event->kind == WINDOW_EVENT_EXPOSE) {
    g_headless.shown = Surface();
  }
  return true;
}

bool window_wait_event(int timeout_ms) {
  if (!g_headless.fifo.events.empty()) return true;
  uint32_t wait_ms = timeout_ms < 0 ? HEADLESS_IDLE_STEP_MS : static_cast<uint32_t>(timeout_ms);
  // The hand's next input ends the wait, and so does the report of a move of the program's.
  if (!g_headless.timed.empty())
    wait_ms = std::min(wait_ms, g_headless.timed.front().time_ms - g_headless.clock_ms);
  if (!g_headless.late_echoes.empty())
    wait_ms = std::min(wait_ms, g_headless.late_echoes.front().due_ms - g_headless.clock_ms);
  pass_idle_time(wait_ms);
  return !g_headless.fifo.events.empty();
}

uint32_t clock_now_ms() {
  stall(HEADLESS_STALL_CLOCK);
  const uint32_t now = g_headless.clock_ms;
  if (g_headless.clock_auto_step_ms != 0) move_clock(g_headless.clock_auto_step_ms);
  ++g_headless.clock_reads;
  if (g_headless.clock_call_reads > 0 && --g_headless.clock_call_reads == 0) {
    void (*call)() = g_headless.clock_call;
    g_headless.clock_call = nullptr;
    if (call != nullptr) call();
  }
  return now;
}

void clock_sleep_ms(uint32_t ms) { pass_idle_time(ms); }

void cursor_set_visible(bool visible) { g_headless.cursor_visible = visible; }

bool cursor_warp(int x, int y) {
  if (g_headless.warps_refused) return false;
  g_headless.cursor_x = x;
  g_headless.cursor_y = y;
  g_headless.cursor_warped = true;
  const WindowEvent motion = mouse_event(WINDOW_EVENT_MOUSE_MOVE, x, y);
  const uint32_t lag = g_headless.echo_lag != nullptr ? g_headless.echo_lag() : 0;
  // Behind a move still owed, this one is owed too: the window reports them in their order.
  if (lag == 0 && g_headless.late_echoes.empty()) {
    window_fifo_push(&g_headless.fifo, motion);
    return true;
  }
  uint32_t due = g_headless.clock_ms + std::max<uint32_t>(lag, 1);
  if (!g_headless.late_echoes.empty() &&
      static_cast<int32_t>(g_headless.late_echoes.back().due_ms - due) > 0)
    due = g_headless.late_echoes.back().due_ms;
  g_headless.late_echoes.push_back({motion, due});
  return true;
}

void cursor_get_position(int* x, int* y) {
  *x = g_headless.cursor_x;
  *y = g_headless.cursor_y;
}

// No one is there to close a box: it is noted and closes at once.
void window_message_box(const std::string& text) { g_headless.message_boxes.push_back(text); }

bool memory_status(MemoryStatus* status) {
  *status = HEADLESS_MEMORY;
  return true;
}

bool clipboard_get_text(std::string* text) {
  if (!g_headless.clipboard_has_text) return false;
  *text = g_headless.clipboard;
  return true;
}

bool clipboard_set_text(const std::string& text) {
  g_headless.clipboard = text;
  g_headless.clipboard_has_text = true;
  return true;
}

// ---- headless.h ----

void headless_inject_key_down(int vk, int mods, int scan) {
  inject(key_event(WINDOW_EVENT_KEY_DOWN, vk, mods, scan));
}

void headless_inject_key_up(int vk, int mods, int scan) {
  inject(key_event(WINDOW_EVENT_KEY_UP, vk, mods, scan));
}

void headless_inject_keystroke(int vk, int mods) {
  struct Modifier {
    int bit;
    int vk;
  };
  static const Modifier MODIFIERS[] = {
      {WINDOW_MOD_SHIFT, VK_SHIFT}, {WINDOW_MOD_CTRL, VK_CONTROL}, {WINDOW_MOD_ALT, VK_MENU}};
  int held = 0;
  for (const Modifier& m : MODIFIERS) {
    if (!(mods & m.bit)) continue;
    held |= m.bit;
    headless_inject_key_down(m.vk, held);
  }
  headless_inject_key_down(vk, held);
  headless_inject_key_up(vk, held);
  for (int i = 2; i >= 0; --i) {
    if (!(held & MODIFIERS[i].bit)) continue;
    held &= ~MODIFIERS[i].bit;
    headless_inject_key_up(MODIFIERS[i].vk, held);
  }
}

void headless_inject_text(const std::string& text) {
  for (char c : text) {
    WindowEvent event;
    event.kind = WINDOW_EVENT_CHAR;
    event.ch = static_cast<uint8_t>(c);
    inject(event);
  }
}

void headless_inject_mouse_move(int x, int y) {
  inject(mouse_event(WINDOW_EVENT_MOUSE_MOVE, x, y));
}

void headless_inject_mouse_button(int button, bool down, int x, int y) {
  WindowEvent event = mouse_event(down ? WINDOW_EVENT_MOUSE_DOWN : WINDOW_EVENT_MOUSE_UP, x, y);
  event.button = button;
  inject(event);
}

void headless_inject_mouse_button_with_mods(int button, bool down, int x, int y, int mods) {
  WindowEvent event = mouse_event(down ? WINDOW_EVENT_MOUSE_DOWN : WINDOW_EVENT_MOUSE_UP, x, y);
  event.button = button;
  event.mods = mods;
  event.mods_own = true;
  inject(event);
}

void headless_inject_wheel(int notches) {
  WindowEvent event = mouse_event(WINDOW_EVENT_WHEEL, g_headless.hand_x, g_headless.hand_y);
  event.wheel_delta = notches * WINDOW_WHEEL_NOTCH;
  inject(event);
}

void headless_inject_resize(int width, int height) {
  WindowEvent event;
  event.kind = WINDOW_EVENT_RESIZE;
  event.width = width;
  event.height = height;
  inject(event);
}

void headless_inject_close() { inject(WindowEvent{.kind = WINDOW_EVENT_CLOSE}); }

void headless_inject_focus(bool gained) {
  inject(WindowEvent{.kind = gained ? WINDOW_EVENT_FOCUS_GAINED : WINDOW_EVENT_FOCUS_LOST});
}

void headless_inject_expose() { inject(WindowEvent{.kind = WINDOW_EVENT_EXPOSE}); }

void headless_advance_clock(uint32_t ms) { move_clock(ms); }

void headless_set_input_time(uint32_t at_ms) { g_headless.input_time_ms = at_ms; }

void headless_place_buttons_at_cursor(bool on) { g_headless.buttons_at_cursor = on; }

int headless_timed_events() { return static_cast<int>(g_headless.timed.size()); }

void headless_set_echo_lag_hook(uint32_t (*hook)()) { g_headless.echo_lag = hook; }

void headless_set_stall_hook(void (*hook)(HeadlessStallPoint point)) {
  g_headless.stall_hook = hook;
}

void headless_set_clock_auto_step(uint32_t step_ms) { g_headless.clock_auto_step_ms = step_ms; }

void headless_set_idle_limit(uint64_t limit_ms) { g_headless.idle_limit_ms = limit_ms; }

uint64_t headless_clock_reads() { return g_headless.clock_reads; }

void headless_call_at_clock_read(uint64_t reads, void (*call)()) {
  g_headless.clock_call_reads = call != nullptr ? reads : 0;
  g_headless.clock_call = call;
}

int headless_pending_events() { return static_cast<int>(g_headless.fifo.events.size()); }

const std::vector<std::string>& headless_message_boxes() { return g_headless.message_boxes; }

int headless_present_count() { return g_headless.present_count; }

void headless_set_present_hook(void (*hook)()) { g_headless.present_hook = hook; }

bool headless_cursor_visible() { return g_headless.cursor_visible; }

void headless_refuse_warps(bool refuse) { g_headless.warps_refused = refuse; }

bool headless_window_minimised() { return g_headless.minimised; }

std::string headless_window_title() { return g_headless.title; }

bool headless_write_png(const Surface& surface, const std::string& path, std::string* error) {
  if (surface.width <= 0 || surface.height <= 0) {
    *error = "cannot write an empty picture to " + path;
    return false;
  }
  if (!load_png_write_calls()) {
    *error = "cannot make the picture for " + path + ": the PNG library is missing";
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(surface.width) * surface.height * 3);
  for (size_t i = 0; i < surface.pixels.size(); ++i) {
    const uint32_t pixel = surface.pixels[i];
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixel >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixel);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width);
  image.height = static_cast<png_uint_32>(surface.height);
  image.format = PNG_FORMAT_RGB;
  // Made in memory and saved as every file is; a picture of the screen is made again by running
  // the script, so it keeps no backup.
  // Compressed once, into room for the largest picture of its size: asked first for the size,
  // the library compressed every picture twice. The room is written only as far as the picture.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
  bool made = g_png_write.png_image_write_to_memory(&image, bytes.get(), &size, 0, rgb.data(),
                                                    surface.width * 3, nullptr) != 0;
  if (!made) {
    *error = "cannot make the picture for " + path + ": " + image.message;
    g_png_write.png_image_free(&image);
    return false;
  }
  std::string why;
  if (save_file_safely(path, [&](SaveFile* file) { return save_write(file, bytes.get(), size); },
                       &why, SAVE_NO_BACKUP) != SAVE_OK) {
    *error = "cannot write " + path + ": " + why;
    return false;
  }
  return true;
}

void reset_headless() { g_headless = HeadlessState(); }

void headless_set_displays(const std::vector<std::pair<WindowRect, WindowRect>>& displays) {
  if (!displays.empty()) g_headless.displays = displays;
}

void headless_refuse_positions(bool refuse) { g_headless.positions_refused = refuse; }

bool headless_window_fullscreen() { return g_headless.fullscreen; }

int window_display_count() { return static_cast<int>(g_headless.displays.size()); }

bool window_display_bounds(int display, WindowRect* bounds, WindowRect* usable) {
  if (display < 0 || display >= window_display_count()) return false;
  *bounds = g_headless.displays[static_cast<size_t>(display)].first;
  *usable = g_headless.displays[static_cast<size_t>(display)].second;
  return true;
}

int window_display_index() {
  // The monitor that holds the window's centre, else the first.
  const int cx = g_headless.window_x + g_headless.framebuffer.width / 2;
  const int cy = g_headless.window_y + g_headless.framebuffer.height / 2;
  for (size_t i = 0; i < g_headless.displays.size(); ++i) {
    const WindowRect& r = g_headless.displays[i].first;
    if (cx >= r.x && cx < r.x + r.width && cy >= r.y && cy < r.y + r.height) return static_cast<int>(i);
  }
  return 0;
}

void window_get_position(int* x, int* y) {
  *x = g_headless.window_x;
  *y = g_headless.window_y;
}

void window_set_position(int x, int y) {
  if (g_headless.positions_refused) return;
  g_headless.window_x = x;
  g_headless.window_y = y;
}

void window_set_fullscreen(bool whole_screen) {
  g_headless.fullscreen = whole_screen;
  if (!whole_screen) return;
  WindowRect bounds;
  WindowRect usable;
  window_display_bounds(window_display_index(), &bounds, &usable);
  g_headless.window_x = bounds.x;
  g_headless.window_y = bounds.y;
  resize_keeping_pixels(&g_headless.framebuffer, bounds.width, bounds.height);
}

void window_set_hit_test(WindowHitTest /*hit_test*/) {}
