// The screen stays whole: after every way out of a form, menu, message box or panel, the page
// shows exactly what a fresh draw of it shows. Each case opens something on a page, leaves it
// one way, snaps the screen, then leaves the page and comes back (a fresh draw of the same
// state) and snaps again; the two must agree in every pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/screen_check.h"

namespace fs = std::filesystem;

namespace {

enum Page { JOB_SETUP, ENGRAVING_LIST, DRAWING, VIEW_3D, NC_PROGRAM, UTILITIES };

struct WayCase {
  const char* name;  // what is opened and how it is left
  Page page;
  const char* open;   // steps that open it
  const char* leave;  // steps that leave it
};

constexpr WayCase WAY_CASES[] = {
    {"Draw menu, Esc", DRAWING, "click 138 70\n", "key Esc\n"},
    {"Draw menu, right button", DRAWING, "click 138 70\n", "click 600 650 right\n"},
    {"Draw menu, click outside", DRAWING, "click 138 70\n", "click 600 650\n"},
    {"File menu, Esc", DRAWING, "click 48 70\n", "key Esc\n"},
    {"Main menu, Esc", DRAWING, "click 58 30\n", "key Esc\n"},
    {"CIRCLE form, Esc", DRAWING, "click 138 70\nwait 300\nclick 180 156\n", "key Esc\n"},
    {"CIRCLE form, Cancel", DRAWING, "click 138 70\nwait 300\nclick 180 156\n",
     "click 948 110\n"},
};

class ScreenIntegrity : public ::testing::TestWithParam<WayCase> {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik-screen");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_P(ScreenIntegrity, LeavesThePageAsAFreshDrawShowsIt) {
  const WayCase& c = GetParam();
  const PagePlace& page = PAGE_PLACES[c.page];
  std::string script = "wait 300\n";
  if (c.page != DRAWING)
    script += "click " + std::to_string(page.tab_x) + " " + std::to_string(page.tab_y) +
              "\nwait 600\n";
  // Pixels that no page draws keep what the first page left there; one visit to the page used
  // for the fresh draw beforehand leaves both snapshots the same such pixels.
  script += round_trip_steps(c.page);
  script += std::string(c.open) + "wait 300\n" + c.leave + "wait 300\n";
  script += snap_steps("after", c.page) + round_trip_steps(c.page) + snap_steps("fresh", c.page);
  ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script), 0)
      << read_file_bytes((folder_ / "stderr.txt").string());
  const std::string differences = compare_snapshots(folder_, "after", "fresh");
  EXPECT_EQ(differences, "") << c.name << " left the screen unlike a fresh draw (pictures in "
                             << folder_.string() << "):\n" << differences;
}

std::string case_name(const ::testing::TestParamInfo<WayCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != 0; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ScreenIntegrity, ::testing::ValuesIn(WAY_CASES), case_name);

}  // namespace
