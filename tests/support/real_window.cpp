// The real window's harness: the X server and the program as child processes of the test, the
// hands as xdotool runs, the screen read straight from the X server.
#include "tests/support/real_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "shell/headless_script.h"
#include "tests/support/busy_cores.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

// Last: the X library's macros (None, Bool, Status) would otherwise reach the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace fs = std::filesystem;

namespace {

// Time for the X server to name its display and for the program to show its window on a quiet
// machine: a loaded two-core machine starting several servers at once still makes it well inside
// these. Every limit grows with the load (`after_ms`).
constexpr int SERVER_START_MS = 10000;
constexpr int WINDOW_START_MS = 20000;
// The gap between two captures that judge whether the screen has settled.
constexpr int SETTLE_GAP_MS = 60;

bool program_on_path(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string rest = path;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const fs::path candidate = fs::path(rest.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using Clock = std::chrono::steady_clock;

bool past(Clock::time_point deadline) { return Clock::now() >= deadline; }

// A limit tells a program that has stopped from one the machine is slow to run: it grows with the
// load per core at the moment it is set, so that a run at a load of 40 is judged on what the
// program did, not on how long it waited for a core. A waiting test ends at once on success.
Clock::time_point after_ms(int ms) {
  return Clock::now() + std::chrono::milliseconds(static_cast<long>(ms * load_per_core()));
}

// What a command prints on its standard output.
std::string command_output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  return text;
}

bool same_screen(const Surface& a, const Surface& b) {
  return a.width == b.width && a.height == b.height && !a.pixels.empty() && a.pixels == b.pixels;
}

// The X library's own answer to an error is to end the process: a window that went between a
// search and a capture (a program may replace its first window) would end the whole test with
// no word of the journey. An error makes the request that caused it fail instead.
int note_x_error(Display*, XErrorEvent*) { return 0; }

// A lost connection cannot be gone on from; the X library ends the process after this, which
// says first what happened.
int say_x_connection_lost(Display*) {
  std::fprintf(stderr, "The real window's X server went away (or closed the harness's "
                       "connection) in the middle of the journey.\n");
  return 0;
}

// The last lines of a log, for a failure message.
std::string log_tail(const fs::path& path) {
  const std::string text = read_file_bytes(path.string());
  const size_t most = 2000;
  return text.size() <= most ? text : "..." + text.substr(text.size() - most);
}

// A picture of the window's size in memory the X server writes into: a capture a tick, as
// the hands wait for the screen to settle, once carried the whole screen through the
// connection's socket and spent most of a journey's CPU copying it.
struct SharedCapture {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  int width = 0, height = 0;
};

void free_shared_capture(Display* x, SharedCapture* capture) {
  if (capture == nullptr) return;
  if (capture->image != nullptr) {
    XShmDetach(x, &capture->segment);
    XDestroyImage(capture->image);
    shmdt(capture->segment.shmaddr);
  }
  delete capture;
}

// A shared picture of the window's size and depth, or null where the server shares none.
SharedCapture* make_shared_capture(Display* x, const XWindowAttributes& window) {
  if (XShmQueryExtension(x) == False) return nullptr;
  auto* capture = new SharedCapture;
  capture->width = window.width;
  capture->height = window.height;
  capture->image = XShmCreateImage(x, window.visual, static_cast<unsigned>(window.depth), ZPixmap,
                                   nullptr, &capture->segment, static_cast<unsigned>(window.width),
                                   static_cast<unsigned>(window.height));
  if (capture->image == nullptr) {
    delete capture;
    return nullptr;
  }
  capture->segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(capture->image->bytes_per_line) * window.height,
             IPC_CREAT | 0600);
  void* memory = capture->segment.shmid < 0 ? reinterpret_cast<void*>(-1)
                                            : shmat(capture->segment.shmid, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    if (capture->segment.shmid >= 0) shmctl(capture->segment.shmid, IPC_RMID, nullptr);
    XDestroyImage(capture->image);
    delete capture;
    return nullptr;
  }
  capture->segment.shmaddr = capture->image->data = static_cast<char*>(memory);
  capture->segment.readOnly = False;
  const bool attached = XShmAttach(x, &capture->segment) != False;
  XSync(x, False);
  // Marked for removal at once: it goes with the last process that detaches it, whatever ends
  // the test.
  shmctl(capture->segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    XDestroyImage(capture->image);
    shmdt(memory);
    delete capture;
    return nullptr;
  }
  return capture;
}

}  // namespace

bool real_window_sanitized() {
#ifdef BRENVIK_REAL_WINDOW_SANITIZED
  return true;
#else
  return false;
#endif
}

std::string real_window_unavailable_reason() {
  for (const char* tool : {"Xvfb", "xdotool"})
    if (!program_on_path(tool))
      return std::string("no ") + tool + " on this machine (tools/install-deps.sh installs it): "
             "the real window cannot run here";
  return "";
}

RealWindow::RealWindow(const std::string& prefix) : folder_(make_test_folder(prefix)) {}

RealWindow::~RealWindow() {
  if (x_display_ != nullptr) {
    free_shared_capture(static_cast<Display*>(x_display_),
                        static_cast<SharedCapture*>(shared_capture_));
    XCloseDisplay(static_cast<Display*>(x_display_));
  }
  // The journey is over: whatever the program would still ask is of no use.
  if (program_pid_ > 0) kill(program_pid_, SIGKILL);
  stop_process(&program_pid_);
  stop_process(&server_pid_);
  // BRENVIK_KEEP_TEST_FILES keeps a passing journey's screenshots too, for a person to look at.
  const bool keep = keep_ == KEEP_IF_FAILED ? ::testing::Test::HasFailure() : keep_ == KEEP_ALWAYS;
  if (keep || std::getenv("BRENVIK_KEEP_TEST_FILES") != nullptr) {
    std::printf("The real window's folder is kept: %s\n", folder_.c_str());
    return;
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

bool RealWindow::start(std::string* error) {
  // The data files and the program itself; the other tools beside it play no part here.
  std::error_code failed;
  copy_program_data_files(BRENVIK_PROGRAM_DIR, program_folder());
  fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "brenvik", program_folder() / "brenvik", failed);
  if (failed) {
    *error = "cannot copy the program folder: " + failed.message();
    return false;
  }
  fs::create_directories(home());
  fs::create_directories(folder_ / "tmp");
  if (!start_server(error)) return false;

  program_pid_ = fork();
  if (program_pid_ < 0) {
    *error = "cannot start the program";
    return false;
  }
  if (program_pid_ == 0) {
    const int log = open((folder_ / "program.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (chdir(folder_.c_str()) != 0) _exit(127);
    setenv("HOME", home().c_str(), 1);
    setenv("TMP", (folder_ / "tmp").c_str(), 1);
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    if (program_core_ >= 0 && !pin_to_core(program_core_)) _exit(126);
    const std::string program = (program_folder() / "brenvik").string();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!find_window(error)) return false;
  // The window stands before the program is ready for a hand: it drops what was typed until its
  // pages run, and a loaded machine shows a still, half-made screen long enough to pass for
  // settled. The caption naming the (new) job is written once the pages run.
  if (!wait_for_text("no name yet", WINDOW_START_MS)) {
    *error = std::string(running() ? "the program did not show its first page"
                                   : "the program ended before it showed its first page") +
             ":\n" + log_tail(folder_ / "program.log");
    return false;
  }
  settle(5000);
  return true;
}

bool RealWindow::start_server(std::string* error) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    *error = "cannot make a pipe for the X server";
    return false;
  }
  server_pid_ = fork();
  if (server_pid_ < 0) {
    *error = "cannot start the X server";
    return false;
  }
  if (server_pid_ == 0) {
    ::close(pipe_ends[0]);
    const int log = open((folder_ / "xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // The server takes the first free display itself and writes its number to the pipe, so
    // servers started side by side never race for one. The hands strike keys and never hold
    // one, so the server repeats none: on a loaded machine a key's release can reach it after
    // the repeat delay, and the repeat it made would be a key no hand typed.
    const std::string fd = std::to_string(pipe_ends[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-r", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pipe_ends[1]);
  std::string number;
  const Clock::time_point deadline = after_ms(SERVER_START_MS);
  while (!past(deadline)) {
    pollfd wait_for = {pipe_ends[0], POLLIN, 0};
    if (poll(&wait_for, 1, 100) <= 0) continue;
    char c;
    const ssize_t n = read(pipe_ends[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  ::close(pipe_ends[0]);
  if (number.empty()) {
    *error = "the X server did not name its display in time:\n" + log_tail(folder_ / "xvfb.log");
    return false;
  }
  display_ = ":" + number;
  return true;
}

bool RealWindow::find_window(std::string* error) {
  const Clock::time_point deadline = after_ms(WINDOW_START_MS);
  while (!past(deadline)) {
    if (!running()) {
      *error =
          "the program ended before its window showed:\n" + log_tail(folder_ / "program.log");
      return false;
    }
    if (search_window() && !capture().pixels.empty()) return true;
    sleep_ms(100);
  }
  *error = "the program showed no window in time:\n" + log_tail(folder_ / "program.log");
  return false;
}

const std::string& RealWindow::window() {
  if (window_id_.empty()) search_window();
  return window_id_;
}

bool RealWindow::search_window() {
  window_id_.clear();
  if (program_pid_ <= 0) return false;
  const std::string found = command_output("DISPLAY=" + display_ +
                                           " xdotool search --onlyvisible --pid " +
                                           std::to_string(program_pid_) + " 2>/dev/null");
  const size_t last = found.find_last_of("0123456789");
  if (last == std::string::npos) return false;
  size_t first = last;
  while (first > 0 && std::isdigit(static_cast<unsigned char>(found[first - 1]))) --first;
  window_id_ = found.substr(first, last - first + 1);
  // Without a window manager the keys go where the focus is: on the program's window. Bounded:
  // the wait for the focus would last for ever on a window that went meanwhile.
  std::system(("DISPLAY=" + display_ + " timeout 5 xdotool windowfocus --sync " + window_id_ +
               " >/dev/null 2>&1").c_str());
  return true;
}

int RealWindow::xdotool(const std::string& arguments) {
  return std::system(("DISPLAY=" + display_ + " xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

void RealWindow::key(const std::string& keys) {
  xdotool("key --delay 40 " + keys);
  settle();
}

void RealWindow::resize(int width, int height) {
  xdotool("windowsize --sync " + window() + " " + std::to_string(width) + " " +
          std::to_string(height));
  settle();
}

void RealWindow::type(const std::string& text) {
  xdotool("type --delay 40 -- " + shell_quoted_path(text));
  settle();
}

void RealWindow::move(int x, int y) {
  xdotool("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y));
  settle();
}

namespace {

// A hand's click: the button is held a moment, so that the program reads its press before the
// release has come, as it does a person's.
std::string held_click(int button) {
  const std::string b = std::to_string(button);
  return " mousedown " + b + " sleep 0.09 mouseup " + b;
}

}  // namespace

// The pointer arrives a moment before the button goes down, as a hand's does.
void RealWindow::click(int x, int y, int button) {
  xdotool("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.05" + held_click(button));
  settle();
}

// Two clicks a tenth of a second apart, the pointer still: a double-click of the hand.
void RealWindow::double_click(int x, int y, int button) {
  xdotool("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.05 click --repeat 2 --delay 100 " + std::to_string(button));
  settle();
}

void RealWindow::press_on_arrival(int x, int y, int button) {
  xdotool("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y) +
          " mousedown " + std::to_string(button));
  settle();
}

void RealWindow::press(int x, int y, int button) {
  xdotool("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.05 mousedown " + std::to_string(button));
  settle();
}

void RealWindow::release(int x, int y, int button) {
  xdotool("mousemove --window " + window() + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.05 mouseup " + std::to_string(button));
  settle();
}

void RealWindow::drag(int x0, int y0, int x1, int y1, int steps) {
  std::string chain = "mousemove --window " + window() + " " + std::to_string(x0) + " " +
                      std::to_string(y0) + " sleep 0.05 mousedown 1";
  for (int i = 1; i <= steps; ++i)
    chain += " sleep 0.02 mousemove --window " + window() + " " +
             std::to_string(x0 + (x1 - x0) * i / steps) + " " +
             std::to_string(y0 + (y1 - y0) * i / steps);
  xdotool(chain + " sleep 0.05 mouseup 1");
  settle();
}

void RealWindow::pause_ms(int ms) { sleep_ms(ms); }

std::string RealWindow::glide_steps(int x0, int y0, int x1, int y1, int ms) {
  constexpr int MOVE_GAP_MS = 17;
  const int steps = std::max(2, ms / MOVE_GAP_MS);
  char gap[32];
  std::snprintf(gap, sizeof gap, "%.3f", static_cast<double>(ms) / steps / 1000.0);
  std::string chain = "mousemove --window " + window() + " " + std::to_string(x0) + " " +
                      std::to_string(y0);
  for (int i = 1; i <= steps; ++i)
    chain += std::string(" sleep ") + gap + " mousemove --window " + window() + " " +
             std::to_string(x0 + (x1 - x0) * i / steps) + " " +
             std::to_string(y0 + (y1 - y0) * i / steps);
  return chain;
}

void RealWindow::glide(int x0, int y0, int x1, int y1, int ms) {
  xdotool(glide_steps(x0, y0, x1, y1, ms));
}

void RealWindow::glide_then_key(int x0, int y0, int x1, int y1, int ms, const std::string& keys) {
  xdotool(glide_steps(x0, y0, x1, y1, ms) + " key --delay 40 " + keys);
  settle();
}

void RealWindow::glide_then_click(int x0, int y0, int x1, int y1, int ms, int button) {
  xdotool(glide_steps(x0, y0, x1, y1, ms) + held_click(button));
  settle();
}

void RealWindow::glide_rest_then_click(int x0, int y0, int xm, int ym, int x1, int y1, int ms,
                                       int rest_ms, int button) {
  char rest[32];
  std::snprintf(rest, sizeof rest, " sleep %.3f ", rest_ms / 1000.0);
  xdotool(glide_steps(x0, y0, xm, ym, ms / 2) + rest + glide_steps(xm, ym, x1, y1, ms / 2) +
          held_click(button));
  settle();
}

void RealWindow::glide_click_then_type_ahead(int x0, int y0, int x1, int y1, int ms, int button,
                                              const std::vector<std::string>& keys) {
  std::string chain = ms > 0 ? glide_steps(x0, y0, x1, y1, ms) : std::string();
  if (button != 0) chain += held_click(button);
  // xdotool's type takes the rest of its line as text: typed characters go as their keys.
  for (const std::string& key : keys) {
    if (key.rfind("type ", 0) != 0) {
      chain += " key --delay 0 " + key;
      continue;
    }
    for (const char c : key.substr(5)) chain += " key --delay 0 " + x_key_of_character(c);
  }
  if (!chain.empty()) xdotool(chain);
  settle();
}

std::string x_key_of_character(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, c);
  switch (c) {
    case ' ': return "space";
    case '.': return "period";
    case ',': return "comma";
    case '-': return "minus";
    case '/': return "slash";
    case '*': return "asterisk";
    case '<': return "less";
    case '_': return "underscore";
    default: return "";
  }
}

void* RealWindow::x_connection() {
  if (x_display_ == nullptr) {
    x_display_ = XOpenDisplay(display_.c_str());
    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(say_x_connection_lost);
  }
  return x_display_;
}

bool RealWindow::pointer(int* x, int* y) {
  if (window_id_.empty() && !search_window()) return false;
  Display* display = static_cast<Display*>(x_connection());
  if (display == nullptr) return false;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0;
  unsigned int buttons = 0;
  return XQueryPointer(display, std::stoul(window_id_), &root, &child, &root_x, &root_y, x, y,
                       &buttons) != 0;
}

// The window's pixels straight from the X server: a picture a tick, as a test polls it, costs
// no process of its own.
Surface RealWindow::capture() {
  Surface screen;
  if (window_id_.empty() && !search_window()) return screen;
  Display* x = static_cast<Display*>(x_connection());
  if (x == nullptr) return screen;
  const Window shown = std::stoul(window_id_);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x, shown, &attributes) == 0) {
    // The window is gone: the program's window is looked for again at the next capture.
    window_id_.clear();
    return screen;
  }
  if (attributes.map_state != IsViewable) return screen;
  auto* shared = static_cast<SharedCapture*>(shared_capture_);
  if (shared != nullptr && (shared->width != attributes.width || shared->height != attributes.height)) {
    free_shared_capture(x, shared);
    shared_capture_ = shared = nullptr;
  }
  if (shared == nullptr && !shared_capture_refused_) {
    shared_capture_ = shared = make_shared_capture(x, attributes);
    shared_capture_refused_ = shared == nullptr;
  }
  XImage* image = nullptr;
  if (shared != nullptr && XShmGetImage(x, shown, shared->image, 0, 0, AllPlanes) != False)
    image = shared->image;
  else
    image = XGetImage(x, shown, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return screen;
  surface_resize(&screen, attributes.width, attributes.height);
  const bool same_layout = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                           image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                           image->blue_mask == 0xFF;
  for (int y = 0; y < attributes.height; ++y) {
    uint32_t* row = &screen.pixels[static_cast<size_t>(y) * attributes.width];
    if (same_layout) {
      std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line,
                  static_cast<size_t>(attributes.width) * 4);
      for (int px = 0; px < attributes.width; ++px) row[px] &= 0xFFFFFF;
    } else {
      for (int px = 0; px < attributes.width; ++px)
        row[px] = static_cast<uint32_t>(XGetPixel(image, px, y)) & 0xFFFFFF;
    }
  }
  if (shared == nullptr || image != shared->image) XDestroyImage(image);
  return screen;
}

bool RealWindow::settle(int timeout_ms) {
  const Clock::time_point deadline = after_ms(timeout_ms);
  sleep_ms(SETTLE_GAP_MS);
  std::vector<Surface> seen;
  while (true) {
    seen.push_back(capture());
    const size_t n = seen.size();
    if (n >= 2 && same_screen(seen[n - 1], seen[n - 2])) return true;
    // A blinking caret or cursor bar: the last frames alternate between two pictures.
    if (n >= 4 && same_screen(seen[n - 1], seen[n - 3]) && same_screen(seen[n - 2], seen[n - 4]))
      return true;
    if (past(deadline)) return false;
    if (n >= 4) seen.erase(seen.begin());
    sleep_ms(SETTLE_GAP_MS);
  }
}

bool RealWindow::wait_for_screen(const std::function<bool(const Surface&)>& test,
                                 int timeout_ms) {
  const Clock::time_point deadline = after_ms(timeout_ms);
  while (true) {
    const Surface screen = capture();
    if (!screen.pixels.empty() && test(screen)) return true;
    if (past(deadline)) return false;
    sleep_ms(100);
  }
}

const BitmapFont& RealWindow::interface_font() {
  if (!font_loaded_) {
    std::string ignored;
    font_load((program_folder() / "Q5_FONT.FON").string(), &font_, &ignored);
    font_loaded_ = true;
  }
  return font_;
}

std::string RealWindow::screen_text(const Surface& screen, const std::string& face) {
  const FontFace* found = font_find_face(interface_font(), face);
  return found == nullptr ? std::string() : dump_screen_cells(screen, *found);
}

bool RealWindow::screen_shows(const Surface& screen, const std::string& text) {
  for (const FontFace& face : interface_font().faces)
    if (dump_screen_cells(screen, face).find(text) != std::string::npos) return true;
  return false;
}

std::string RealWindow::value_after(const Surface& screen, const std::string& label) {
  for (const FontFace& face : interface_font().faces) {
    const std::string cells = dump_screen_cells(screen, face);
    if (cells.find(label) != std::string::npos) return dump_value_after(cells, label);
  }
  return "";
}

bool RealWindow::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_for_screen([&](const Surface& screen) { return screen_shows(screen, text); },
                         timeout_ms);
}

fs::path RealWindow::shot(const std::string& name) {
  const fs::path path = folder_ / (name + ".png");
  std::string ignored;
  headless_write_png(capture(), path.string(), &ignored);
  return path;
}

fs::path RealWindow::absolute(const fs::path& path) const {
  return path.is_absolute() ? path : folder_ / path;
}

bool RealWindow::wait_for_file(const fs::path& path, int timeout_ms) {
  const fs::path file = absolute(path);
  const Clock::time_point deadline = after_ms(timeout_ms);
  std::uintmax_t last_size = static_cast<std::uintmax_t>(-1);
  while (true) {
    std::error_code failed;
    const std::uintmax_t size = fs::file_size(file, failed);
    if (!failed && size == last_size) return true;
    last_size = failed ? static_cast<std::uintmax_t>(-1) : size;
    if (past(deadline)) return false;
    sleep_ms(100);
  }
}

std::string RealWindow::read_file(const fs::path& path) const {
  return read_file_bytes(absolute(path).string());
}

void RealWindow::close() {
  if (program_pid_ > 0) kill(program_pid_, SIGTERM);
}

bool RealWindow::running() {
  if (program_pid_ <= 0) return false;
  int status = 0;
  if (waitpid(program_pid_, &status, WNOHANG) == program_pid_) {
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    program_pid_ = -1;
    return false;
  }
  return true;
}

bool RealWindow::wait_for_exit(int timeout_ms, int* status) {
  const Clock::time_point deadline = after_ms(timeout_ms);
  while (running()) {
    if (past(deadline)) return false;
    sleep_ms(50);
  }
  if (status != nullptr) *status = exit_status_;
  return true;
}

std::string RealWindow::program_log() const {
  return read_file_bytes((folder_ / "program.log").string());
}

// Asks the process to end, and after a moment ends it; only the process this harness started.
void RealWindow::stop_process(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 40; ++i) {
    if (waitpid(*pid, &status, WNOHANG) == *pid) {
      *pid = -1;
      return;
    }
    sleep_ms(50);
  }
  kill(*pid, SIGKILL);
  waitpid(*pid, &status, 0);
  *pid = -1;
}
