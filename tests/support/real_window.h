// The real program in a real window: the SDL `brenvik` run in a private X server (Xvfb) and
// driven like a hand on it (xdotool through the XTEST extension: keys, typed text, clicks, drags
// in small steps), its screen read back from the X server as pictures and as the character
// cells of the interface font, and the files it writes read back. The headless runner injects
// events straight into the program's queue; faults that only the real window's event order
// shows (focus, the order of motion and button events, text input) need this.
//
// Each window runs on a fresh copy of the built program folder in a folder of the test's own,
// which is also its working folder; HOME is a folder inside it, so nothing a run saves reaches
// another test. A test that fails keeps its folder (its screenshots and the program's log) and
// names it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/surface.h"
#include "tests/support/judge.h"

// Skips the running test, with a plain reason, where the real window cannot run here: in the
// sanitized build always; for want of Xvfb or xdotool as a missing judge (a failure under CI).
#define SKIP_WITHOUT_REAL_WINDOW()                                                    \
  do {                                                                                \
    if (real_window_sanitized())                                                      \
      GTEST_SKIP() << "the real-window journeys run in the plain build only";         \
    const std::string real_window_why = real_window_unavailable_reason();             \
    if (!real_window_why.empty()) SKIP_WITHOUT_JUDGE("Xvfb/xdotool", real_window_why); \
  } while (0)

// True in the sanitized build, where the journeys do not run: the sanitized program starts
// and answers several times slower than a hand's pace, and the same journeys run against the
// plain build, so here they would only add minutes and flakiness.
bool real_window_sanitized();

// Why the real window cannot run on this machine ("" when it can): a missing Xvfb or xdotool.
std::string real_window_unavailable_reason();

// ---- Places of the window at its first size (1024 x 768), where a hand aims -----------------
// Every journey reads them here: its file is compiled with the others (one program's group),
// where two copies of a name would clash.
// The page tabs' row and each tab.
constexpr int TAB_Y = 31;
constexpr int JOB_SETUP_TAB_X = 185, ENGRAVING_LIST_TAB_X = 318, DRAWING_TAB_X = 444;
constexpr int NC_PROGRAM_TAB_X = 648, UTILITIES_TAB_X = 764;
// The Utilities page's staircase button.
constexpr int STAIRCASE_BUTTON_X = 263, STAIRCASE_BUTTON_Y = 265;
// The Drawing page: an empty place of the drawing, a place off it (the panel's ground), the side
// panel (a tab clicked from the Drawing page is taken as a tab only when the pointer comes to it
// from outside the drawing: from here), the File menu's button and its Preferences line.
constexpr int EMPTY_X = 200, EMPTY_Y = 500;
constexpr int OFF_DRAWING_X = 880, OFF_DRAWING_Y = 650;
constexpr int SIDE_PANEL_X = 900, SIDE_PANEL_Y = 400;
constexpr int FILE_MENU_X = 48, FILE_MENU_Y = 70;
constexpr int PREFERENCES_LINE_X = 60, PREFERENCES_LINE_Y = 490;
// A hand's glide from one place to the next.
constexpr int GLIDE_MS = 350;

// X's name of the key that types a character in the journeys' texts (letters, digits, blanks and
// . , - / * < _), "" for another.
std::string x_key_of_character(char c);

class RealWindow {
 public:
  // A fresh folder named after `prefix` and the running test; nothing starts yet.
  explicit RealWindow(const std::string& prefix);
  // Ends the program and the X server (by their own process ids) and removes the folder,
  // unless the test failed.
  ~RealWindow();
  RealWindow(const RealWindow&) = delete;
  RealWindow& operator=(const RealWindow&) = delete;

  // Copies the built program folder, starts the X server (a 1024 x 768 screen, which the window
  // fills as the headless runner's does) and the program and waits until its
  // window shows its first page and has settled. False with the reason in *error.
  bool start(std::string* error);
  // Before start: the program runs on `core` alone (-1, as made: wherever the system puts it).
  void pin_program(int core) { program_core_ = core; }
  // The folder is kept at the end, or removed, whatever the test's outcome: a test of many runs
  // keeps those that failed.
  void keep_folder(bool keep) { keep_ = keep ? KEEP_ALWAYS : KEEP_NEVER; }

  // Folders: the working folder (the file dialogs start here), the program's copy, HOME.
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path program_folder() const { return folder_ / "prog"; }
  std::filesystem::path home() const { return folder_ / "home"; }

  // ---- Hands: each step waits for the screen to settle afterwards -------------------------
  // xdotool key names, several separated by blanks: "Return", "Tab", "ctrl+s", "Escape".
  void key(const std::string& keys);
  // Typed text, character by character.
  void type(const std::string& text);
  // Window pixels (the client area; 0, 0 is its top-left corner).
  void move(int x, int y);
  void click(int x, int y, int button = 1);
  // Two clicks a tenth of a second apart on the same place.
  void double_click(int x, int y, int button = 1);
  // A press made as the hand arrives, with no pause between the move and the press: the program
  // may handle the press before it reads the move.
  void press_on_arrival(int x, int y, int button = 1);
  void press(int x, int y, int button = 1);
  void release(int x, int y, int button = 1);
  // Press at the start, glide to the end in `steps` small moves, release.
  void drag(int x0, int y0, int x1, int y1, int steps = 20);
  // Real time passes (for the program's timer, a blink, a tool tip).
  void pause_ms(int ms);

  // ---- A hand's pace: the pointer glides, and what follows comes at once -------------------
  // The pointer glides from (x0, y0) to (x1, y1) in small moves spread over `ms`, as a hand
  // moves a mouse (a move about every 17 ms). The step that follows a glide comes the moment the
  // pointer arrives: a hand does not wait for the program to catch up, so nothing here waits
  // for the screen between the glide and the keys or the click.
  void glide(int x0, int y0, int x1, int y1, int ms);
  // A glide, then `keys` (xdotool key names) pressed on arrival.
  void glide_then_key(int x0, int y0, int x1, int y1, int ms, const std::string& keys);
  // A glide, then a click of `button` on arrival.
  void glide_then_click(int x0, int y0, int x1, int y1, int ms, int button = 1);
  // A glide through (xm, ym), where the hand rests `rest_ms`, then a click of `button` on
  // arrival; each leg takes half of `ms`. One chain of the hand's acts: on a loaded machine a
  // chain started anew after the rest would come late, and the rest would be longer than meant.
  void glide_rest_then_click(int x0, int y0, int xm, int ym, int x1, int y1, int ms, int rest_ms,
                             int button = 1);
  // A hand with no rest at all: a glide (no glide when `ms` is 0), a click there unless
  // `button` is 0, then each of `keys` in turn at once, with no delay between them and none
  // for the screen: an entry "type TEXT" types TEXT (letters, digits, blanks and . , - /), any
  // other is xdotool key names.
  void glide_click_then_type_ahead(int x0, int y0, int x1, int y1, int ms, int button,
                                   const std::vector<std::string>& keys);

  // ---- A hand's own chain of acts ------------------------------------------------------------
  // Runs xdotool on the window's display with `arguments` (a chain of its commands, in its own
  // words), nothing waited for; its exit status.
  int xdotool(const std::string& arguments);
  // The xdotool steps of a glide (see `glide`), for a chain of the test's own.
  std::string glide_steps(int x0, int y0, int x1, int y1, int ms);

  // ---- The screen ---------------------------------------------------------------------------
  // The window's pixels now (empty when they cannot be read).
  Surface capture();
  // Waits until two captures a little apart agree (a blinking caret may alternate: two frames
  // that repeat count as settled too); false after `timeout_ms`.
  bool settle(int timeout_ms = 3000);
  // Waits until `test` holds for a capture; false after `timeout_ms`.
  bool wait_for_screen(const std::function<bool(const Surface&)>& test, int timeout_ms = 15000);
  // The cells of the screen in a face of the interface font ("qx8x16"), one line per row; a
  // face the font lacks gives "".
  std::string screen_text(const Surface& screen, const std::string& face);
  // True when the text stands in a row of the screen in any face of the interface font.
  bool screen_shows(const Surface& screen, const std::string& text);
  // The first word after a label on its row, in the first face whose cells show the label
  // ("" when none does): what a form's field shows.
  std::string value_after(const Surface& screen, const std::string& label);
  // Waits until the text shows; false after `timeout_ms`.
  bool wait_for_text(const std::string& text, int timeout_ms = 15000);
  // Where the pointer is now, in window pixels: where the hand left it, or where the program
  // put it. False when it cannot be asked.
  bool pointer(int* x, int* y);
  // The screen as NAME.png in the folder (for a person to look at); its path.
  std::filesystem::path shot(const std::string& name);

  // Resizes the window's client area to width x height pixels, as a hand dragging its border
  // does, and waits until the screen stands still.
  void resize(int width, int height);

  // ---- Files and the end ----------------------------------------------------------------------
  // Waits until the file (relative paths: in the folder) exists and its size stands still.
  bool wait_for_file(const std::filesystem::path& path, int timeout_ms = 15000);
  // The whole file (relative paths: in the folder); "" when it cannot be read.
  std::string read_file(const std::filesystem::path& path) const;
  // Sends the program SIGTERM, as a kill or the end of a desktop session does: it ends as a
  // quit does, keeping a changed job in its autosave file without asking.
  void close();
  // Waits until the program has ended; its exit status in *status. False after `timeout_ms`.
  bool wait_for_exit(int timeout_ms, int* status = nullptr);
  bool running();
  // The program's process while it runs (else -1).
  pid_t program_pid() const { return program_pid_; }
  // What the program wrote to its standard output and error.
  std::string program_log() const;

 private:
  bool start_server(std::string* error);
  bool find_window(std::string* error);
  // The program's window that shows now, focused; false when none does.
  bool search_window();
  // The program's window, looked for again when the last one went ("" when none shows).
  const std::string& window();
  // The harness's own connection to the X server (a Display*), opened on first use.
  void* x_connection();
  std::filesystem::path absolute(const std::filesystem::path& path) const;
  void stop_process(pid_t* pid);
  const BitmapFont& interface_font();

  std::filesystem::path folder_;
  std::string display_;     // ":N"
  std::string window_id_;   // the program's X window, in decimal
  pid_t server_pid_ = -1;   // Xvfb
  pid_t program_pid_ = -1;  // brenvik
  int exit_status_ = -1;    // the program's, once it has ended
  void* x_display_ = nullptr;  // the harness's own connection to the server, for captures
  // The picture a capture is read into through memory shared with the server (a SharedCapture
  // of real_window.cpp), made at the window's size; none where the server shares no memory.
  void* shared_capture_ = nullptr;
  bool shared_capture_refused_ = false;
  BitmapFont font_;         // loaded on first use
  bool font_loaded_ = false;
  int program_core_ = -1;   // the one core the program runs on, or -1
  enum Keep { KEEP_IF_FAILED, KEEP_ALWAYS, KEEP_NEVER } keep_ = KEEP_IF_FAILED;
};
