// Running another program: the import runs the DXF block exploder beside the program and
// waits for it. The child's standard error is captured so that its reason can be shown.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  bool started = false;      // false: the program could not be run at all
  int exit_status = -1;      // the child's exit status; -1 when it ended by a signal
  std::string error_text;    // what the child wrote on standard error (at most 64 KiB kept)
  int error_number = 0;      // why it could not be run (errno); 0 when it ran
};

// Runs `program` with `arguments` (argv[1..]), its standard input and output on /dev/null,
// and waits for it to end.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments);

// Handing work to another program that may go on after we stop waiting (a mail program): started
// with its standard input and output on /dev/null, waited for a while, then left to run.
struct ProcessHandle {
  int pid = -1;  // -1: nothing running
};
// Starts `program` (found on PATH when it holds no '/'); false when it could not be run.
bool start_process(const std::string& program, const std::vector<std::string>& arguments,
                   ProcessHandle* handle);
// Waits up to timeout_ms of real time, calling `between` (may be null) about every 20 ms so that
// the program's window stays alive. 1 when the child ended (its exit status in *exit_status, -1
// after a signal), 0 when it is still running (it is then left to run and reaped later).
int wait_process_for(ProcessHandle* handle, int timeout_ms, void (*between)(), int* exit_status);
// The path of an executable `name` on PATH, or "" when there is none.
std::string find_program_on_path(const std::string& name);

// Handing a file or a URL to the desktop's opener, as the mail goes to its mail program. Only
// where a desktop session is there (DISPLAY or WAYLAND_DISPLAY set): without one the opener
// falls back on text browsers that have no terminal here. Waits up to wait_ms of real time,
// calling `between` (may be null), and says how it went. An opener still running then is left
// to run: it may yet show the target, or fail later, so it is not taken for either.
constexpr char DESKTOP_OPENER[] = "xdg-open";
enum class DesktopOpening {
  SHOWN,          // the opener ended with status 0
  NO_DESKTOP,     // no desktop session to open it in
  NO_OPENER,      // the opener could not be run
  FAILED,         // the opener ended with another status, or by a signal
  STILL_RUNNING,  // the opener had not ended when the wait was over
};
DesktopOpening open_with_desktop(const std::string& target, int wait_ms, void (*between)());

