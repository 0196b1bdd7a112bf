// The staircase designer's Pan button held and dragged, the window repainted or resized while it
// is held. A repaint draws the page, the staircase and the form anew and the pan goes on to the
// release: the screen once the pan and the keys typed during it are done is the quiet pan's,
// pixel for pixel. A resize lays the designer out for the new size once the button is let go:
// its form stands there with every value, the keys typed during the pan act after it, and the
// staircase drawn and saved is the one of the quiet pan followed by the same resize, drawn where
// that pan and resize leave it and as large. The whole program runs headless from the Utilities
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/headless_script.h"
#include "tests/support/png_surface.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The designer opened at the runner's size (1024x768), the total rise typed, the pointer on the
// Pan button of the drawing's zoom row.
constexpr char STAIRS_OPEN[] =
    "click 760 30\nwait 300\nclick 263 265\nwait 300\nmove 40 708\nwait 200\nkey Delete\n"
    "type 112\nkey Enter\nwait 100\nmove 510 48\nwait 300\n";
// The hand's drag: this many moves of this many pixels from the Pan button, each more than a
// pan's step. It takes the staircase left and up, so that it stays in sight in the drawing area
// with the smaller rise typed during the pan.
constexpr int PAN_MOVES = 3;
constexpr int PAN_X = 510, PAN_Y = 48, PAN_DX = 12, PAN_DY = 7;
// Typed while the button is held: a value for the form's current row, acted on after the pan.
constexpr char KEYS_DURING_PAN[] = "key Delete\ntype 40\nkey Enter\n";
// Two rows shorter: the drawing area takes another height (a pan step after the resize keeps
// the staircase's scale all the same), and the cells above it stay where they were, so that the
// places the hand clicks after are the same.
constexpr char RESIZE[] = "resize 1024 736\n";
// After the pan: the pointer aside, the screen, then the staircase saved and Cancel.
constexpr char AFTER_PAN[] =
    "move 40 708\nwait 300\ndump cells\npng screen\nclick 40 70\nwait 300\nkey Tab\n"
    "type panned.str\nkey Enter\nwait 300\nclick 965 30\nwait 300\n";

enum class PanRepaint { NONE, EXPOSE, RESIZE };

// The drag with a repaint of `repaint` before pan input `moment` (1..PAN_MOVES the moves,
// PAN_MOVES + 1 the release) and the keys before pan input `keys_at`; `resize_after` resizes once
// the pan is done.
std::string pan_script(PanRepaint repaint, int moment, int keys_at, bool resize_after,
                       int moves = PAN_MOVES) {
  std::string s = std::string(STAIRS_OPEN) + "press " + std::to_string(PAN_X) + " " +
                  std::to_string(PAN_Y) + "\nwait 50\n";
  int x = PAN_X, y = PAN_Y;
  for (int k = 1; k <= moves + 1; ++k) {
    if (k == moment) s += repaint == PanRepaint::EXPOSE ? "expose\n" : RESIZE;
    if (k == keys_at) s += KEYS_DURING_PAN;
    if (k <= moves) {
      x += PAN_DX, y += PAN_DY;
      s += "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 50\n";
    } else {
      s += "release " + std::to_string(x) + " " + std::to_string(y) + "\nwait 300\n";
    }
  }
  if (resize_after) s += std::string(RESIZE) + "wait 300\n";
  return s + AFTER_PAN;
}

// A dump's row from a cell column on (its text is UTF-8: a cell may take more than one byte).
std::string row_from_column(const std::string& line, size_t column) {
  size_t at = 0;
  for (size_t cell = 0; cell < column && at < line.size(); ++cell) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  return line.substr(at);
}

// The cells of the stair form, its frame's rows above and below with them, from its left frame
// on: the staircase drawn left of it shares its rows.
std::string form_rows(const std::string& cells) {
  const size_t label = cells.find("Total rise:");
  if (label == std::string::npos) return "(no stair form)\n" + cells;
  const size_t row_start = cells.rfind('\n', label) + 1;
  const auto row_of = [&cells](size_t at) {
    return static_cast<int>(
        std::count(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  size_t left = 0;  // the label's cell column
  for (size_t at = row_start; at < label; ++at)
    if ((static_cast<unsigned char>(cells[at]) & 0xC0) != 0x80) ++left;
  const size_t last_label = cells.find("Housing tool:");
  if (left == 0 || last_label == std::string::npos) return "(no stair form)\n" + cells;
  std::string rows;
  for (int row = row_of(label) - 1; row <= row_of(last_label) + 1; ++row)
    rows += row_from_column(dump_row(cells, row), left - 1) + "\n";
  return rows;
}

class StairsPan : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_stairs_pan");
    program_ = folder_ / "program";
    copy_program_data_files(BRENVIK_PROGRAM_DIR, program_);
  }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  struct Seen {
    std::string cells, saved, log;
    Surface screen;
  };
  Seen run(const std::string& name, const std::string& script) {
    const fs::path out = folder_ / name;
    fs::create_directories(out);
    fs::copy(program_, out / "program", fs::copy_options::recursive);
    const int status = run_headless_script(out, out / "program", out, script + "close\n");
    Seen seen;
    seen.log = read_file_bytes((out / "stderr.txt").string());
    EXPECT_TRUE(ended_by_itself(status)) << name << " " << status << "\n" << seen.log;
    seen.cells = read_file_bytes((out / "cells.txt").string());
    seen.saved = read_file_bytes((out / "program" / "panned.str").string());
    EXPECT_TRUE(load_png_surface(out / "screen.png", &seen.screen)) << name;
    return seen;
  }

  fs::path folder_;
  fs::path program_;
};

// The pixels that differ between two screens of one size in their columns left of `columns`.
int count_differing(const Surface& a, const Surface& b, int columns = INT_MAX) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < std::min(columns, a.width); ++x) {
      const size_t k = static_cast<size_t>(y) * a.width + x;
      n += a.pixels[k] != b.pixels[k] ? 1 : 0;
    }
  return n;
}

// Where they differ there: the box of the differing pixels, for a failure message.
std::string differing_box(const Surface& a, const Surface& b, int columns) {
  if (a.width != b.width || a.height != b.height) return "screens of different sizes";
  int left = a.width, top = a.height, right = -1, bottom = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < std::min(columns, a.width); ++x) {
      const size_t k = static_cast<size_t>(y) * a.width + x;
      if (a.pixels[k] == b.pixels[k]) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return "no pixel differs";
  return "pixels differ within x " + std::to_string(left) + ".." + std::to_string(right) + ", y " +
         std::to_string(top) + ".." + std::to_string(bottom);
}

// The screen's pixel columns left of the stair form's frame: the drawing area, and the page's
// tabs, buttons and help left of the form. The frame takes its look from the tick the form
// opened at, which a form opened again after a resize meets at another moment. 0 when the cells
// show no form.
int columns_left_of_form(const std::string& cells, int screen_width) {
  const std::string line = dump_line_with(cells, "Total rise:");
  const auto cells_in = [](const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  int across = 0;  // the widest row: a dump's row may end at its last written cell
  std::istringstream rows(cells);
  for (std::string row; std::getline(rows, row);) across = std::max(across, cells_in(row));
  if (across == 0 || line.empty()) return 0;
  const int label = cells_in(line.substr(0, line.find("Total rise:")));
  // The frame's rings and margin take the cell and a half left of the labels.
  return std::max(label - 2, 0) * (screen_width / across);
}

// Every moment of the drag meets an expose and a resize in turn, the keys typed at a seeded
// moment (more seeds with BRENVIK_FULL_SWEEPS=1).
TEST_F(StairsPan, ARepaintOrResizeDuringThePanDrawsTheDesignerAnewAndThePanGoesOn) {
  const unsigned seeds = full_sweeps() ? 3u : 1u;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(seed);
    const int keys_at = 1 + static_cast<int>(random() % (PAN_MOVES + 1));
    SCOPED_TRACE("keys with pan input " + std::to_string(keys_at));
    const std::string tag = std::to_string(seed);
    const Seen quiet = run("quiet_" + tag, pan_script(PanRepaint::NONE, -1, keys_at, false));
    const Seen quiet_resized =
        run("quiet_resized_" + tag, pan_script(PanRepaint::NONE, -1, keys_at, true));
    ASSERT_FALSE(quiet.saved.empty()) << "the quiet pan saved no staircase\n" << quiet.log;
    ASSERT_NE(quiet.cells.find("Total rise:"), std::string::npos) << quiet.cells;
    // The pan goes on while the button is held: the whole drag takes the staircase further than
    // its first move.
    const Seen first_move = run("first_move_" + tag, pan_script(PanRepaint::NONE, -1, 1, false, 1));
    EXPECT_GT(count_differing(first_move.screen, quiet.screen), 0)
        << "the drag panned no further than its first move";
    for (int moment = 1; moment <= PAN_MOVES + 1; ++moment) {
      SCOPED_TRACE("with pan input " + std::to_string(moment));
      const std::string at = tag + "_" + std::to_string(moment);
      const Seen exposed = run("expose_" + at, pan_script(PanRepaint::EXPOSE, moment, keys_at, false));
      EXPECT_EQ(exposed.cells, quiet.cells) << "after an expose";
      EXPECT_EQ(count_differing(exposed.screen, quiet.screen), 0) << "after an expose";
      EXPECT_TRUE(exposed.saved == quiet.saved) << "the staircase saved after an expose differs";
      const Seen resized = run("resize_" + at, pan_script(PanRepaint::RESIZE, moment, keys_at, false));
      EXPECT_EQ(form_rows(resized.cells), form_rows(quiet_resized.cells)) << "after a resize";
      // The staircase stands where the quiet pan followed by the resize leaves it, as large.
      const int columns = columns_left_of_form(quiet_resized.cells, quiet_resized.screen.width);
      ASSERT_GT(columns, 0) << quiet_resized.cells;
      EXPECT_EQ(count_differing(resized.screen, quiet_resized.screen, columns), 0)
          << "the drawing after a resize: "
          << differing_box(resized.screen, quiet_resized.screen, columns);
      EXPECT_TRUE(resized.saved == quiet_resized.saved)
          << "the staircase saved after a resize differs";
    }
  }
}

}  // namespace
