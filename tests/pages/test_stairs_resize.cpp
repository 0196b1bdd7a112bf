// The staircase designer resized while it runs is the designer opened at the new size: after the
// window is made larger, smaller or the smallest the program takes, at a moment of the design
// (just opened, a value half typed, values typed, on the second tab, a row clicked), its tabs,
// buttons and form stand in the cells they take when the designer opens at that size, and every
// click and key after acts where the page now shows it: a click on a tab takes that tab, a click
// on a row types into that row, and the staircase saved at the end is byte for byte the one of
// the run that never resized. The whole program runs headless from the Utilities page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/full_sweeps.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A window size with the places of the pages the designer is opened from, and its cells.
struct StairsWindowSize {
  const char* name;
  int width, height;
  int utilities_x, utilities_y;  // the Utilities page's tab
  int staircase_x, staircase_y;  // its Staircase button
  int normal_width, normal_height;  // the normal face's cells (forms, buttons)
  int menu_width, menu_height;      // the menu face's cells (the tabs' words)
};

// The runner's own size, where a resized run opens the designer.
constexpr StairsWindowSize STAIRS_RUNNER_SIZE = {"1024x768", 1024, 768, 760, 30, 263, 265,
                                                12, 24, 10, 20};
// Larger, smaller, and the smallest the program takes.
const StairsWindowSize STAIRS_RESIZES[] = {
    {"1280x1024", 1280, 1024, 914, 37, 375, 334, 14, 28, 12, 24},
    {"800x600", 800, 600, 612, 26, 151, 240, 10, 20, 8, 16},
    {"630x474", 630, 474, 458, 18, 88, 200, 8, 14, 6, 12},
};

// The design's steps, in order: a moment of the sweep falls after one of them. `{...}` stands
// for a place the page shows at the size the step acts in (stairs_places_in).
struct StairsStep {
  const char* name;
  const char* script;
  // The step ends with a value half typed: its entry line stands open on the form, drawn again
  // by its own repaint at the new size; the form's rows are held to the cells there, and no box
  // of the page the designer was opened from stands over the designer.
  bool leaves_entry_open = false;
};
const StairsStep STAIRS_STEPS[] = {
    {"just opened", "click {UTILITIES}\nwait 300\nclick {STAIRCASE}\nwait 300\nmove 40 {LOW}\n"
                    "wait 200\nkey Delete\ntype 11\nwait 100\n", true},
    {"total rise half typed", "type 2\nkey Enter\nwait 100\n"},
    {"values typed", "key Down\nkey Down\nkey Down\nkey Down\nkey Delete\ntype 7\nkey Enter\n"
                     "wait 100\nkey Up\nkey Up\nkey Up\nkey Delete\ntype 40\nkey Enter\n"
                     "wait 100\n"},
    {"on the Stringer tab", "click {STRINGER}\nwait 300\n"},
    {"a row clicked", "click {WIDTH}\nwait 200\nkey Delete\ntype 11.5\nkey Enter\nwait 200\n"
                      "click {STAIR}\nwait 300\n"},
};
constexpr int STAIRS_STEP_COUNT = sizeof STAIRS_STEPS / sizeof STAIRS_STEPS[0];
// Before the cells are read, in both runs: the pointer on the drawing, where it hides no cell of
// the tabs, the buttons or the form, and shows no hint.
constexpr char STAIRS_POINTER_ASIDE[] = "move 40 {LOW}\nwait 200\n";
// After the last step: the staircase saved as resized.str, then Cancel.
constexpr char STAIRS_SAVE_AND_LEAVE[] =
    "click {SAVE}\nwait 300\nkey Tab\ntype resized.str\nkey Enter\nwait 300\nclick {CANCEL}\n"
    "wait 300\n";

// How the hand meets the program: at its pace, with no rest at all, or on a busy machine.
enum class StairsSchedule { HAND, NO_REST, STALL };
constexpr StairsSchedule STAIRS_SCHEDULES[] = {StairsSchedule::HAND, StairsSchedule::NO_REST,
                                               StairsSchedule::STALL};

// The places of the designer's page at a size, read off the cells of the designer opened there.
struct StairsPlaces {
  std::string stringer_tab, stair_tab, width_row, save, cancel;
};

// The rows of the stair form, its frame's above and below with them, in a screen's cells.
std::string stairs_form_rows(const std::string& cells) {
  const auto row_of = [&cells](const char* label) {
    const size_t at = cells.find(label);
    return at == std::string::npos ? -1 : static_cast<int>(std::count(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  const int first = row_of("Total rise:"), last = row_of("Housing tool:");
  if (first < 1 || last < first) return "(no stair form)\n" + cells;
  std::string rows;
  for (int row = first - 1; row <= last + 1; ++row) rows += dump_row(cells, row) + "\n";
  return rows;
}

std::string stairs_replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string stairs_places_in(std::string script, const StairsWindowSize& size,
                             const StairsPlaces& places) {
  script = stairs_replace_all(script, "{UTILITIES}", std::to_string(size.utilities_x) + " " +
                                                         std::to_string(size.utilities_y));
  script = stairs_replace_all(script, "{STAIRCASE}", std::to_string(size.staircase_x) + " " +
                                                         std::to_string(size.staircase_y));
  script = stairs_replace_all(script, "{LOW}", std::to_string(size.height - 60));
  script = stairs_replace_all(script, "{STRINGER}", places.stringer_tab);
  script = stairs_replace_all(script, "{STAIR}", places.stair_tab);
  script = stairs_replace_all(script, "{WIDTH}", places.width_row);
  script = stairs_replace_all(script, "{SAVE}", places.save);
  return stairs_replace_all(script, "{CANCEL}", places.cancel);
}

class StairsDesignerResized : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_stairs_resize");
    program_ = folder_ / "program";
    copy_program_data_files(BRENVIK_PROGRAM_DIR, program_);
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }

  // A run in a folder of its own under the test's (its program folder a fresh copy, so that the
  // staircase saved and the defaults are the run's own): the runner's status.
  int run(const std::string& name, const std::string& script, const std::string& options) {
    const fs::path out = folder_ / name;
    fs::create_directories(out);
    fs::copy(program_, out / "program", fs::copy_options::recursive);
    return run_headless_script(out, out / "program", out, script + "close\n", options);
  }
  std::string file(const std::string& run, const std::string& name) const {
    return read_file_bytes((folder_ / run / name).string());
  }

  // The designer opened at a size: its places there, and the cells after each step.
  struct Opened {
    StairsPlaces places;
    std::vector<std::string> normal, menu;  // the normal and menu faces' cells after each step
    std::string saved;                      // the staircase file
  };
  // The places of the designer's page at a size.
  StairsPlaces places_at(const StairsWindowSize& size) {
    StairsPlaces p;
    const std::string run_name = std::string("places_") + size.name;
    // The tabs' words stand on the strip's base line, off the cells of any face: their places
    // are the strip's, 14 menu cells in, two cells between the tabs' words.
    const int base_line = 2 * size.menu_height - size.menu_height / 4;
    const auto tab_at = [&size, base_line](int column) {
      return std::to_string(column * size.menu_width) + " " +
             std::to_string(base_line - size.menu_height / 2);
    };
    p.stair_tab = tab_at(14 + 2);
    p.stringer_tab = tab_at(14 + 5 + 2 + 4);
    // The buttons stand in the menu face's cells, Save from the left, Cancel from the right.
    const int last_column = size.width / size.menu_width - 1;
    p.save = std::to_string(4 * size.menu_width) + " " +
             std::to_string(3 * size.menu_height + size.menu_height / 2);
    p.cancel = std::to_string((last_column - 5) * size.menu_width + size.menu_width / 2) + " " +
               std::to_string(size.menu_height + size.menu_height / 2);
    // The Stringer form's board width, its value's cell: the form opened on its tab.
    const std::string script =
        stairs_places_in(std::string(STAIRS_STEPS[0].script) + STAIRS_STEPS[1].script, size, p) +
        "click " + p.stringer_tab + "\nwait 300\ndump stringer\n";
    EXPECT_TRUE(ended_by_itself(run(run_name, script, std::string("--size ") + size.name)))
        << file(run_name, "stderr.txt");
    const std::string stringer = file(run_name, "stringer.txt");
    int row = -1, column = -1;
    EXPECT_TRUE(find_value_cell(stringer, "Board width:", &row, &column)) << stringer;
    p.width_row = std::to_string(column * size.normal_width + size.normal_width / 2) + " " +
                  std::to_string(row * size.normal_height + size.normal_height / 2);
    return p;
  }

  Opened open_at(const StairsWindowSize& size) {
    Opened o;
    const std::string run_name = std::string("opened_") + size.name;
    o.places = places_at(size);
    const StairsPlaces& p = o.places;
    std::string script;
    // Then the whole design at the size, its cells after each step.
    for (int k = 0; k < STAIRS_STEP_COUNT; ++k)
      script += stairs_places_in(std::string(STAIRS_STEPS[k].script) + STAIRS_POINTER_ASIDE, size,
                                 p) +
                "dump n" + std::to_string(k) + "\ndump m" + std::to_string(k) + " menu\n";
    script += stairs_places_in(STAIRS_SAVE_AND_LEAVE, size, p);
    EXPECT_TRUE(ended_by_itself(run(run_name, script, std::string("--size ") + size.name)))
        << file(run_name, "stderr.txt");
    for (int k = 0; k < STAIRS_STEP_COUNT; ++k) {
      o.normal.push_back(file(run_name, "n" + std::to_string(k) + ".txt"));
      o.menu.push_back(file(run_name, "m" + std::to_string(k) + ".txt"));
    }
    o.saved = file(run_name, "program/resized.str");
    return o;
  }

  // The design opened at the runner's size and resized after step `moment`: the cells once the
  // resize is taken, and the staircase saved at the end.
  struct Resized {
    std::vector<std::string> normal, menu;  // after the resize, then after each later step
    std::string saved, log;
  };
  Resized resize_after(int moment, const StairsPlaces& opened_places, const StairsWindowSize& size,
                       const StairsPlaces& places, StairsSchedule schedule, unsigned seed) {
    std::string script;
    for (int k = 0; k <= moment; ++k)
      script += stairs_places_in(STAIRS_STEPS[k].script, STAIRS_RUNNER_SIZE, opened_places);
    script += "resize " + std::to_string(size.width) + " " + std::to_string(size.height) +
              "\nwait 300\n" + stairs_places_in(STAIRS_POINTER_ASIDE, size, places) +
              "dump n" + std::to_string(moment) + "\ndump m" + std::to_string(moment) + " menu\n";
    for (int k = moment + 1; k < STAIRS_STEP_COUNT; ++k)
      script += stairs_places_in(std::string(STAIRS_STEPS[k].script) + STAIRS_POINTER_ASIDE, size,
                                 places) +
                "dump n" + std::to_string(k) + "\ndump m" + std::to_string(k) + " menu\n";
    script += stairs_places_in(STAIRS_SAVE_AND_LEAVE, size, places);
    const std::string options = schedule == StairsSchedule::NO_REST ? "--no-rest " + std::to_string(seed)
                                : schedule == StairsSchedule::STALL ? "--stall " + std::to_string(seed)
                                                                    : "";
    const std::string name =
        std::string("resized_") + size.name + "_" + std::to_string(moment) + "_" + std::to_string(seed);
    Resized r;
    const int status = run(name, script, options);
    r.log = file(name, "stderr.txt");
    EXPECT_TRUE(ended_by_itself(status)) << status << "\n" << r.log;
    for (int k = moment; k < STAIRS_STEP_COUNT; ++k)
    {
      r.normal.push_back(file(name, "n" + std::to_string(k) + ".txt"));
      r.menu.push_back(file(name, "m" + std::to_string(k) + ".txt"));
    }
    r.saved = file(name, "program/resized.str");
    return r;
  }

  fs::path folder_;
  fs::path program_;
};

TEST_F(StairsDesignerResized, IsLaidOutAsOpenedAtTheSizeAndEveryClickAndKeyActsThere) {
  // The seed gives each case's runner its seed; the default sweep takes every other case,
  // turning from one size to the next, so that every moment meets a resize at some size.
  const unsigned seed = 119;
  std::mt19937 schedules(seed);
  const StairsPlaces runner_places = places_at(STAIRS_RUNNER_SIZE);
  for (size_t s = 0; s < std::size(STAIRS_RESIZES); ++s) {
    const StairsWindowSize& size = STAIRS_RESIZES[s];
    SCOPED_TRACE(size.name);
    const Opened opened = open_at(size);
    ASSERT_EQ(opened.saved.size(), 1640u) << "the run opened at the size saved no staircase";
    for (int moment = 0; moment < STAIRS_STEP_COUNT; ++moment) {
      const unsigned draw = schedules();
      if (!sweep_takes(static_cast<size_t>(moment), 2, s)) continue;
      // Most cases at a hand's pace, where the cells are compared; some with no rest, where the
      // staircase saved must still be the same. Not after a click: with no rest the click comes
      // when the program next waits, behind the resize the script gives after it, and the hand
      // would be clicking the old page's place on the new one, another journey.
      const bool ends_with_click = std::string(STAIRS_STEPS[moment].script).find("click") !=
                                   std::string::npos;
      // The schedules take turns from case to case, the seed drawn for each.
      const StairsSchedule turn = STAIRS_SCHEDULES[(static_cast<size_t>(moment) + s) % 3];
      const StairsSchedule schedule = ends_with_click ? StairsSchedule::HAND : turn;
      SCOPED_TRACE(std::string("resized ") + STAIRS_STEPS[moment].name + " after, schedule " +
                   std::to_string(static_cast<int>(schedule)) + ", seed " +
                   std::to_string(draw % 1000));
      const Resized resized = resize_after(moment, runner_places, size, opened.places, schedule,
                                           draw % 1000);
      if (schedule == StairsSchedule::HAND) {
        // The form and the buttons read in the normal face's cells; the tabs stand off them,
        // and the menu face's cells see their shapes (another page's tabs, a button over them).
        for (int k = moment; k < STAIRS_STEP_COUNT; ++k) {
          const size_t seen = static_cast<size_t>(k - moment);
          if (k == moment && STAIRS_STEPS[k].leaves_entry_open) {
            // The entry half typed stands on its field as the same entry typed at the size.
            EXPECT_EQ(stairs_form_rows(resized.normal[seen]), stairs_form_rows(opened.normal[k]))
                << "the entry half typed, after the resize";
          }
          EXPECT_EQ(resized.normal[seen], opened.normal[k]) << "after " << STAIRS_STEPS[k].name;
          EXPECT_EQ(resized.menu[seen], opened.menu[k])
              << "after " << STAIRS_STEPS[k].name << ", the menu face's cells";
        }
      }
      EXPECT_TRUE(resized.saved == opened.saved)
          << "the staircase saved differs from the one of the run opened at the size\n"
          << resized.log;
    }
  }
}

}  // namespace
