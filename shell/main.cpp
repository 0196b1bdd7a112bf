// The program's entry: the window, the main form and the application's message loop, inside
// whose first idle call the whole program runs.
#include "platform/out_of_memory.h"
#include "shell/startup.h"

namespace {

// The window's first client size; the display mode takes the screen from it.
constexpr int START_WIDTH = 1024;
constexpr int START_HEIGHT = 768;

int open_window(int, char**) { return run_application(START_WIDTH, START_HEIGHT, app_idle); }

}  // namespace

int main(int argc, char** argv) { return run_program_main("brenvik", open_window, argc, argv); }
