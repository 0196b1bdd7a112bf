// The job commands in the whole program, headless on a 1024 x 768 window, one table: each case
// drives the Job setup page by its keys and its File list and is judged by what the screen
// showed and whether the program was still running.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int RAN_TO_THE_END = 0;
constexpr int QUIT_BEFORE_THE_END = 2;  // the runner: the program ended before the script

constexpr char TO_JOB_SETUP[] = "move 5 400\nwait 100\nclick 180 30\nwait 300\n";
// Three rows down is the tolerance, emptied by Delete and typed anew: the job is changed.
constexpr char CHANGE_THE_JOB[] =
    "key Down\nkey Down\nkey Down\nkey Delete\ntype 0.004\nkey Enter\nwait 100\n";
constexpr char FORM_SHOWN[] = "NC format (post processor):";

class JobCommandsRun : public ::testing::Test {
 public:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_job_commands_run");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }
  std::string dump(const std::string& name) const {
    return read_file_bytes((folder_ / (name + ".txt")).string());
  }
  fs::path folder_;
};

struct Case {
  const char* name;
  std::function<void(const fs::path& folder)> prepare;  // files of the working folder
  std::string script;                                   // after the Job setup page's tab
  int exit_code;
  std::function<void(const JobCommandsRun& run)> judge;
};

TEST_F(JobCommandsRun, EachCommandDoesWhatItSays) {
  const auto nothing = [](const fs::path&) {};
  const Case cases[] = {
      {"quit with an unchanged job: no question, the program ends at once", nothing,
       "close\nwait 200\ndump after\n", QUIT_BEFORE_THE_END, [](const JobCommandsRun&) {}},
      {"quit with a changed job, Save, the name prompt cancelled: still running", nothing,
       std::string(CHANGE_THE_JOB) + "close\nwait 200\ndump question\nkey s\nwait 200\n" +
           "dump prompt\nkey Esc\nwait 300\ndump still\nclose\nwait 200\nkey d\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("Save them first?"), std::string::npos)
             << r.dump("question");
         EXPECT_NE(r.dump("still").find(FORM_SHOWN), std::string::npos) << r.dump("still");
       }},
      {"a new job after a change asks first, and Discard starts it", nothing,
       std::string(CHANGE_THE_JOB) + "dump changed\nkey Ctrl+N\nwait 200\ndump question\n" +
           "key d\nwait 300\ndump after\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("new job?"), std::string::npos) << r.dump("question");
         EXPECT_NE(dump_value_after(r.dump("changed"), "Tolerance:"), "0.002") << r.dump("changed");
         EXPECT_EQ(dump_value_after(r.dump("after"), "Tolerance:"), "0.002") << r.dump("after");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::directory_entry& e : fs::directory_iterator(folder_))
      if (e.path().filename() != "program") fs::remove_all(e.path());
    c.prepare(folder_);
    const int code = run_headless_script(folder_, folder_ / "program", folder_,
                                         std::string(TO_JOB_SETUP) + c.script);
    EXPECT_EQ(code, c.exit_code) << read_file_bytes((folder_ / "stderr.txt").string());
    c.judge(*this);
  }
}

}  // namespace
