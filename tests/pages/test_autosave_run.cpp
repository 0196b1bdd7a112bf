// Autosave in the whole program, headless on a 1024 x 768 window with its virtual clock: the
// period typed in the Preferences form outlives a restart, and a changed job left on the Drawing
// page is written to Auto_Save.job when the period has passed (the job reader reads it back with
// the change); with the period off nothing is written in ten minutes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "job/job_file.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The tabs and the Utilities page's Preferences button on a 1024 x 768 screen.
constexpr char TO_UTILITIES[] = "move 5 400\nwait 100\nclick 760 30\nwait 300\n";
constexpr char TO_PREFERENCES[] = "click 263 125\nwait 300\n";
constexpr char AUTOSAVE_TO_JOB_SETUP[] = "click 180 30\nwait 300\n";
constexpr char AUTOSAVE_TO_DRAWING[] = "click 440 30\nwait 300\n";
// On the Job setup page of a flat surface: three rows down is the tolerance, emptied by Delete
// and typed anew.
constexpr char CHANGE_TOLERANCE[] =
    "key Down\nkey Down\nkey Down\nkey Delete\ntype 0.004\nkey Enter\nwait 100\ndump changed\n";
// The window's close box; the changed job's save question answered with d (discard).
constexpr char CLOSE_DISCARDING[] = "close\nwait 200\nkey d\n";

class AutosaveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_autosave_run");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, program());
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }
  fs::path program() const { return folder_ / "program"; }
  fs::path autosaved() const { return program() / AUTOSAVE_FILE_NAME; }
  int run(const std::string& script) {
    return run_headless_script(folder_, program(), folder_, script);
  }
  std::string read(const char* name) const {
    return read_file_bytes((folder_ / name).string());
  }
  fs::path folder_;
};

TEST_F(AutosaveRun, ThePeriodSetInThePreferencesOutlivesARestartAndSavesTheChangedJob) {
  // The autosave row (four rows down), one minute, then Up to the bar and O for OK.
  std::string set = std::string(TO_UTILITIES) + TO_PREFERENCES;
  set += "key Down\nkey Down\nkey Down\nkey Down\nkey Delete\ntype 1\nkey Enter\nwait 100\n";
  set += "dump preferences\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey o\nwait 300\nclose\n";
  ASSERT_EQ(run(set), 0) << read("stderr.txt");
  EXPECT_EQ(dump_value_after(read("preferences.txt"), "Save the job every (minutes):"), "1")
      << read("preferences.txt");

  // Started again: the job changed, then the Drawing page for a little more than a minute.
  const std::string change = std::string("move 5 400\nwait 100\n") + AUTOSAVE_TO_JOB_SETUP +
                             CHANGE_TOLERANCE + AUTOSAVE_TO_DRAWING + "wait 70000\ndump late\n";
  ASSERT_EQ(run(change + CLOSE_DISCARDING), 0) << read("stderr.txt");
  ASSERT_TRUE(fs::exists(autosaved())) << read("late.txt");
  ASSERT_EQ(read_job_file(autosaved().string(), nullptr), 0);
  free_current_list();
  const std::string shown = dump_value_after(read("changed.txt"), "Tolerance:");
  ASSERT_FALSE(shown.empty()) << read("changed.txt");
  EXPECT_NE(shown, "0.002") << "the factory tolerance was changed";
  EXPECT_FLOAT_EQ(g_job_settings.tolerance, std::stof(shown)) << "the autosave holds the change";
}

TEST_F(AutosaveRun, WithThePeriodOffNothingIsWrittenInTenMinutes) {
  const std::string script = std::string("move 5 400\nwait 100\n") + AUTOSAVE_TO_JOB_SETUP +
                             CHANGE_TOLERANCE + AUTOSAVE_TO_DRAWING + "wait 600000\ndump after\n" +
                             CLOSE_DISCARDING;
  ASSERT_EQ(run(script), 0) << read("stderr.txt");
  EXPECT_FALSE(fs::exists(autosaved())) << read("after.txt");
}

}  // namespace
