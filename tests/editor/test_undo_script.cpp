// Undo in the whole program, headless: a step recorded before a change that cannot be undone is
// never applied after it. A rectangle is edited on its page (one step), then Transform all items
// turns the whole drawing, which records no step; Ctrl+Z then changes nothing and says why. (It
// once brought the rectangle back unturned and unedited while the circle stayed turned.) And
// Ctrl+Z with nothing to undo leaves the job unchanged: leaving asks nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A new inch job: a rectangle (1,1)-(5,3) and a circle of radius 1 about (7,2) from their forms,
// fitted (the rectangle's bottom edge runs through pixel (240, 495)); the rectangle's corner X
// typed as 2 on its page.
constexpr char DRAWN_AND_EDITED[] =
    "wait 500\nkey d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype 1\nkey Enter\ntype 3\n"
    "key Enter\nclick 943 310\ntype 2\nkey Enter\nclick 943 350\ntype 4\nkey Enter\n"
    "click 868 110\nwait 600\nclick 948 110\nwait 600\nkey d\nwait 300\nkey c\nwait 500\n"
    "click 943 150\ntype 7\nkey Enter\ntype 2\nkey Enter\nclick 943 210\ntype 1\nkey Enter\n"
    "click 868 110\nwait 600\nclick 948 110\nwait 600\nkey a\nwait 600\n"
    "move 240 495\nwait 500\nkey e\nwait 800\ntype 2\nkey Enter\nwait 300\nkey Esc\nwait 500\n"
    "key Esc\nwait 600\n";
// Drawing menu > Transform all items > Rotate by an angle: 90 degrees about the drawing's centre.
constexpr char TURNED[] =
    "key Esc\nwait 500\nkey r\nwait 500\nkey r\nwait 800\nclick 440 348\ntype 90\nkey Enter\n"
    "wait 300\nclick 443 324\nwait 1000\nmove 300 650\nwait 500\n";
constexpr char UNDO[] = "key Ctrl+Z\nwait 300\ndump undone\nwait 4000\n";
constexpr char SAVED[] = "key Ctrl+S\nwait 500\ntype plate\nkey Enter\nwait 1500\nclose\n";

std::string read_text(const fs::path& path) { return read_file_bytes(path.string()); }

class UndoScript : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("brenvik_undo_script"); }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }
  // Runs the script from factory settings in a folder of its own; the runner's status.
  int run(const std::string& name, const std::string& script) {
    const fs::path run = folder_ / name;
    fs::create_directories(run / "work");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, run / "program");
    return run_headless_script(run / "work", run / "program", run, script);
  }
  std::string file(const std::string& name, const std::string& path) const {
    return read_text(folder_ / name / path);
  }

  fs::path folder_;
};

TEST_F(UndoScript, AnUndoAfterATransformOfAllItemsChangesNothingAndSaysWhy) {
  ASSERT_EQ(run("kept", std::string(DRAWN_AND_EDITED) + TURNED + SAVED), 0)
      << file("kept", "stderr.txt");
  ASSERT_EQ(run("undone", std::string(DRAWN_AND_EDITED) + TURNED + UNDO + SAVED), 0)
      << file("undone", "stderr.txt");
  const std::string kept = file("kept", "work/plate.job");
  ASSERT_FALSE(kept.empty()) << "no job saved";
  EXPECT_TRUE(file("undone", "work/plate.job") == kept)
      << "the Ctrl+Z changed the turned drawing; the jobs are in " << folder_.string();
  EXPECT_NE(file("undone", "undone.txt").find("the steps before it were dropped"),
            std::string::npos)
      << file("undone", "undone.txt");
}

// A job opened and left alone, Ctrl+Z, then the window closed: the program ends at once, with no
// question about saving changes (the runner would wait for an answer and fail).
TEST_F(UndoScript, CtrlZWithNothingToUndoLeavesTheJobUnchanged) {
  ASSERT_EQ(run("saved", std::string(DRAWN_AND_EDITED) + SAVED), 0) << file("saved", "stderr.txt");
  fs::create_directories(folder_ / "opened" / "work");
  fs::copy_file(folder_ / "saved" / "work" / "plate.job", folder_ / "opened" / "work" / "plate.job");
  const std::string script =
      "wait 500\nmove 5 400\nkey Ctrl+O\nwait 100\nkey Tab\ntype plate.job\nkey Enter\n"
      "wait 1000\nmove 300 650\nwait 300\nkey Ctrl+Z\nwait 300\nkey Ctrl+Z\nwait 1500\n"
      "dump after\nclose\n";
  EXPECT_EQ(run("opened", script), 0) << file("opened", "stderr.txt") << file("opened", "after.txt");
}

}  // namespace
