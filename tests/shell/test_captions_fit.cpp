// Every caption fits its control and no control covers another: the whole program is walked
// through its pages, their menus and forms in the display modes of three window sizes (each
// with its own faces), and every control caption drawn wider than its box or cells, or past the
// screen's edge, and every two controls of a table whose boxes overlap, are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

struct SizeCase {
  const char* size;                 // the window, WxH
  int tab_y;                        // the page tabs' row of pixels
  int tab_x[6];                     // each page's tab, Job setup to Utilities
  int tool_y;                       // the Utilities board's first row of pictures
  int tool_x[4];                    // its pictures: preferences, tool list, ports, layer names
};

constexpr SizeCase CAPTION_SIZES[] = {
    {"800x600", 24, {150, 270, 350, 425, 505, 605}, 110, {150, 312, 472, 632}},
    {"1024x768", 31, {185, 319, 444, 539, 649, 764}, 128, {264, 424, 584, 744}},
    {"1280x1024", 32, {226, 387, 537, 642, 774, 916}, 146, {375, 543, 712, 880}},
};

// Each page in turn, its menu opened and closed; the Job setup page's list of NC formats; the
// NC program page after its notice that nothing is set for machining; the Utilities board's
// tools, the tool list with a tool's form opened over it.
std::string tour(const SizeCase& s) {
  auto tab = [&](int page) {
    return "click " + std::to_string(s.tab_x[page]) + " " + std::to_string(s.tab_y) +
           "\nwait 600\n";
  };
  auto tool = [&](int n) {
    return "click " + std::to_string(s.tool_x[n]) + " " + std::to_string(s.tool_y) +
           "\nwait 600\n";
  };
  std::string script = "wait 300\n";
  for (int page : {0, 1, 2, 5}) script += tab(page) + "key Esc\nwait 300\nkey Esc\nwait 300\n";
  script += tab(0) + "key Enter\nwait 600\nkey Esc\nwait 300\n";
  script += tab(4) + "key Enter\nwait 600\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  script += tab(5) + tool(1) + "key Right\nwait 600\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  for (int n : {0, 2, 3}) script += tool(n) + "key Esc\nwait 300\n";
  return script;
}

TEST(CaptionsFit, EveryControlOfThePagesInEveryDisplayMode) {
  for (const SizeCase& s : CAPTION_SIZES) {
    SCOPED_TRACE(s.size);
    const fs::path folder = make_test_folder("brenvik-captions");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
    const fs::path misfits = folder / "misfits.txt";
    ASSERT_EQ(run_headless_script(folder, folder / "program", folder, tour(s),
                                  std::string("--size ") + s.size + " --misfits " +
                                      shell_quoted_path(misfits)),
              0)
        << read_file_bytes((folder / "stderr.txt").string());
    ASSERT_TRUE(fs::exists(misfits));
    EXPECT_EQ(read_file_bytes(misfits.string()), "")
        << "captions that do not fit, or controls over each other, at " << s.size;
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

}  // namespace
