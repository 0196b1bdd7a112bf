// What the screen tests of the whole program share: a run on a fresh copy of the program's data,
// and the steps that make a circle, open its panel and its operation list, and quit.
#pragma once

#include <filesystem>
#include <string>

#include "tests/shell/screen_check.h"

// Runs the script headless on a fresh copy of the program's data in folder/program, with the
// folder as its working and output folder; the runner's exit code.
inline int run_program_copy(const std::filesystem::path& folder, const std::string& script,
                            const std::string& options = "") {
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  return run_headless_script(folder, folder / "program", folder, script, options);
}

constexpr const char* CIRCLE_FORM = "click 138 70\nwait 300\nclick 180 156\n";
// A circle of radius 1 about the origin, made by the CIRCLE form's values and OK; the form is
// left with Cancel. Its rightmost point stands at (460, 405) in the view the page then shows.
constexpr const char* CIRCLE_AT_ORIGIN =
    "click 138 70\nwait 300\nclick 180 156\nwait 300\nclick 943 150\ntype 0\nkey Enter\n"
    "wait 100\nclick 943 170\ntype 0\nkey Enter\nclick 943 210\ntype 1\nkey Enter\nwait 300\n"
    "click 868 110\nwait 600\nclick 948 110\nwait 600\n";
// The item panel of the circle, opened with e over its rightmost point.
constexpr const char* CIRCLE_PANEL = "move 460 405\nwait 300\nkey e\nwait 300\n";
// The circle's operation list, opened by a click on its row of the panel, and the keys that
// choose another operation there: the drawing aid, whose panel has fewer rows, and contour
// outside, whose panel has more.
constexpr const char* OPERATION_LIST = "click 800 348\nwait 300\n";
constexpr const char* FEWER_ROWS = "key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n";
constexpr const char* MORE_ROWS = "key Down\nkey Down\nkey Down\n";
// The question a changed job's quit asks, answered with Discard.
constexpr const char* DISCARD_AT_QUIT = "close\nwait 600\nkey d\n";
