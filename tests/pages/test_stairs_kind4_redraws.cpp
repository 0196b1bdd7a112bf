// The third staircase designer keeps what was typed into it whatever rebuilt its drawing between
// two values: a value typed on each of its forms (the board width, the first and last goings and
// the corner height among them), then the page's tabs changed and changed back, the window resized
// and put back, uncovered, or OK pressed on a design not yet whole and refused, at places and in
// an order a seed draws; the staircase saved, and the defaults the accepted design writes, are
// byte for byte those of the run that was left alone. The whole program runs headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/full_sweeps.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The runner's 1024 x 768 screen: the Utilities tab and its third Staircase button, the type
// menu's keys before Enter, the designer's tabs, Save, OK and the values' cells.
std::string open_kind4(const char* type_keys) {
  return std::string("move 5 400\nwait 100\nclick 760 30\nwait 300\nclick 583 265\nwait 300\n") +
         type_keys + "key Enter\nwait 300\nmove 200 650\nwait 200\n";
}
constexpr char STAIR_TAB[] = "click 160 25\nwait 300\n";
constexpr char STRINGER_TAB[] = "click 250 25\nwait 300\n";
constexpr char TABLE_TAB[] = "click 335 25\nwait 300\n";
// A value typed anew into a stringer form row's cell (its pixel row).
std::string stringer_value(int y, const char* digits) {
  return "click 786 " + std::to_string(y) + "\nwait 200\nkey Delete\ntype " + digits +
         "\nkey Enter\nwait 200\n";
}

// The design's steps, in order; a disturbance may come after any of them.
std::vector<std::string> design_steps() {
  return {
      // The stair form: total rise, rise and pitch.
      "key Delete\ntype 56\nkey Enter\nwait 100\n",
      "key Down\nkey Down\nkey Down\nkey Down\nkey Delete\ntype 7\nkey Enter\nwait 100\n",
      "key Up\nkey Up\nkey Up\nkey Delete\ntype 40\nkey Enter\nwait 100\n",
      // The stringer form: board width, first and last goings, corner height.
      std::string(STRINGER_TAB) + stringer_value(276, "11.37"),
      stringer_value(420, "9.13"),
      stringer_value(444, "8.71"),
      stringer_value(492, "3.3"),
  };
}

// What rebuilds the drawing between two steps. Each ends on the tab it started on.
struct Disturbance {
  const char* name;
  std::string script;  // {TAB}: the tab the design stands on
  bool before_whole_only = false;  // OK is refused only while the design is not whole
};
std::vector<Disturbance> disturbances() {
  return {
      {"the tabs round", std::string(STAIR_TAB) + STRINGER_TAB + TABLE_TAB + "{TAB}"},
      {"resized and put back", "resize 800 600\nwait 300\nresize 1024 768\nwait 300\n"},
      {"uncovered", "expose\nwait 300\n"},
      {"OK refused", "click 750 40\nwait 300\nkey Enter\nwait 300\n", true},
  };
}

// The end of every run: the staircase saved, OK, the program closed without saving the job.
constexpr char SAVE_AND_ACCEPT[] =
    "click 40 70\nwait 300\nkey Tab\ntype kept.str\nkey Enter\nwait 300\n"
    "click 750 40\nwait 500\nclose\nwait 200\nkey d\n";

class StairsKind4Redraws : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_stairs_kind4_redraws");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }
  struct Saved {
    std::string staircase, defaults, log;
  };
  // A run in a folder of its own with a fresh program folder: the staircase file and the
  // defaults file the accepted design wrote.
  Saved run(const std::string& name, const std::string& script) {
    const fs::path out = folder_ / name;
    fs::create_directories(out);
    fs::copy(folder_ / "program", out / "program", fs::copy_options::recursive);
    const int status = run_headless_script(out, out / "program", out, script);
    Saved s;
    s.log = read_file_bytes((out / "stderr.txt").string());
    EXPECT_TRUE(ended_by_itself(status)) << status << "\n" << s.log;
    s.staircase = read_file_bytes((out / "program" / "kept.str").string());
    s.defaults = read_file_bytes((out / "program" / "KR_STAIRS_DEFAULTsE.KR5").string());
    return s;
  }
  fs::path folder_;
};

TEST_F(StairsKind4Redraws, WhatWasTypedIsSavedWhateverRebuiltTheDrawing) {
  struct Type {
    const char* name;
    const char* keys;  // in the type menu
  };
  // The three types whose forms take a board width, each its own outline.
  const Type types[] = {{"type 0", ""}, {"type 1", "key Right\n"}, {"type 2", "key Right\nkey Right\n"}};
  const std::vector<std::string> steps = design_steps();
  const std::vector<Disturbance> kinds = disturbances();
  std::mt19937 seed(119);
  for (size_t t = 0; t < std::size(types); ++t) {
    SCOPED_TRACE(types[t].name);
    std::string plain = open_kind4(types[t].keys);
    for (const std::string& step : steps) plain += step;
    const Saved alone = run(std::string("alone_") + std::to_string(t), plain + SAVE_AND_ACCEPT);
    ASSERT_EQ(alone.staircase.size(), 1640u) << alone.log;
    ASSERT_EQ(alone.defaults.size(), 1640u) << alone.log;
    // The values typed on the stringer form are the block's: the width, the goings, the corner.
    const auto field = [&alone](size_t offset) {
      float value = 0;
      std::memcpy(&value, alone.staircase.data() + offset, sizeof value);
      return value;
    };
    EXPECT_EQ(field(72), 11.37f);
    EXPECT_EQ(field(80), 9.13f);
    EXPECT_EQ(field(84), 8.71f);
    EXPECT_EQ(field(760), 3.3f);
    // Disturbances at seeded places: by default two runs a type, every one of four with
    // BRENVIK_FULL_SWEEPS=1.
    for (size_t r = 0; r < 4; ++r) {
      std::string script = open_kind4(types[t].keys);
      std::string what;
      const size_t first = seed() % kinds.size();
      if (!sweep_takes(r, 2, t)) continue;
      for (size_t k = 0; k <= steps.size(); ++k) {
        const bool on_stringer = k > 3;
        // One disturbance after some steps, the kind drawn; OK only before the first value,
        // while the design is not whole (the total rise and the rise make it whole).
        if (k == 0 || seed() % 3 == 0) {
          const Disturbance& d = kinds[(first + k) % kinds.size()];
          if (!d.before_whole_only || k == 0) {
            std::string s = d.script;
            const size_t tab = s.find("{TAB}");
            if (tab != std::string::npos) s.replace(tab, 5, on_stringer ? STRINGER_TAB : STAIR_TAB);
            script += s;
            what += std::string(d.name) + " after step " + std::to_string(k) + "; ";
          }
        }
        if (k < steps.size()) script += steps[k];
      }
      SCOPED_TRACE(what);
      const Saved disturbed =
          run("disturbed_" + std::to_string(t) + "_" + std::to_string(r), script + SAVE_AND_ACCEPT);
      EXPECT_TRUE(disturbed.staircase == alone.staircase) << "the staircase saved differs\n"
                                                          << disturbed.log;
      EXPECT_TRUE(disturbed.defaults == alone.defaults) << "the defaults written differ\n"
                                                        << disturbed.log;
    }
  }
}

}  // namespace
