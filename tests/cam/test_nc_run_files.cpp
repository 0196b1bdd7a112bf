// A run's working files are its own: runs side by side (brenvik-nc beside brenvik-nc, and the
// program's own run beside a brenvik-nc run) each make the program they make alone, byte for
// byte, although all of them spill their tool-path records to disk in one temp folder; and a
// working file taken away during a run stops that run with a message, with no program written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cam/toolpath_engine.h"
#include "job/job_file.h"
#include "platform/files.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A pocket cut in 100 passes with a small tool: its records outgrow the buffer several times
// over, so the run spills to its working file long before it reads the records back.
struct SpillingPocket {
  float width, height;
};
constexpr SpillingPocket POCKET_A{40, 40};
constexpr SpillingPocket POCKET_B{36, 44};
constexpr SpillingPocket POCKET_C{44, 32};

class NcRunFiles : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    folder_ = make_test_folder("brenvik_nc_run_files");
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      kill(pid, SIGCONT);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    MakeNcFixture::TearDown();
    std::error_code ignored;
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_, ignored);
  }

  void build_job(const SpillingPocket& pocket) {
    free_current_list();
    last_id_ = 0;
    g_job_settings = JobSettings{};
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.01f;
    const CamParams p =
        one_tool_cut(CAM_OP_SPIRAL_POCKET, 1, 2.0f, flat_cut(1, 0.5f, 5.0f, 0.05f, 600.0f));
    make_filleted_rectangle(0, 0, pocket.width, pocket.height, 2, p);
  }

  fs::path save_job(const SpillingPocket& pocket, const std::string& name) {
    build_job(pocket);
    g_job_settings.post_processor_number = 1;
    reset_layers();
    const fs::path job = folder_ / (name + ".job");
    EXPECT_EQ(write_job_to_path(job.string()), 0);
    return job;
  }

  // Starts brenvik-nc on the job; its output and messages go to NAME.nc and NAME.log.
  pid_t start_tool(const fs::path& job, const std::string& name) {
    const std::string program = (folder_ / (name + ".nc")).string();
    const std::string log = (folder_ / (name + ".log")).string();
    const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      execl(tool.c_str(), tool.c_str(), job.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    started_.push_back(pid);
    return pid;
  }

  int wait_tool(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::erase(started_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int run_tool(const fs::path& job, const std::string& name) { return wait_tool(start_tool(job, name)); }

  // Waits until a brenvik-nc run has spilled records to a working file in the temp folder
  // and stops the run there; the path of that file ("" when none came within the time).
  std::string stop_when_spilling(pid_t pid) {
    const std::string pattern = (temp_->path() / "brenvik-run-*" / PATH_SPILL_FILE_NAME).string();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      glob_t found;
      const bool any = glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0;
      std::string path = any ? found.gl_pathv[0] : "";
      globfree(&found);
      // The test's own run folder holds no spill file while the tool runs alone.
      if (any && file_size(path) > 0) {
        kill(pid, SIGSTOP);
        return path;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        std::erase(started_, pid);
        return "";
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return "";
  }

  std::string text_of(const std::string& name) const { return file_text(folder_ / name); }
  static std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The program of the job made in this process, as the NC page makes it.
  std::string make_here(const SpillingPocket& pocket) {
    build_job(pocket);
    use_definition(1);
    free_list(g_lists.slots[LIST_SLOT_TOOL_PATHS].first);
    g_lists.slots[LIST_SLOT_TOOL_PATHS] = LineList{};
    reset_make_nc();
    EXPECT_EQ(make_nc_program(), 1) << g_make_nc.failure;
    std::string text;
    for (const TextLine* line = g_lists.slots[LIST_SLOT_NC_PROGRAM].first; line != nullptr;
         line = line->next)
      text += line->text + "\n";
    return text;
  }

  void expect_read_back(const std::string& name) {
    Reading reading;
    std::string error;
    EXPECT_TRUE(read_program(folder_ / name, "0,0,50", &reading, &error)) << error;
    EXPECT_FALSE(reading.moves.empty()) << name;
  }

  fs::path folder_;
  std::vector<pid_t> started_;
};

// Three runs on three jobs, all spilling into one temp folder at once: one brenvik-nc run held
// mid-spill while the program's own run and a second brenvik-nc run go from start to end, then
// let go. Each program is the one its run makes alone.
TEST_F(NcRunFiles, RunsSideBySideEachMakeTheirProgramAlone) {
  const fs::path job_a = save_job(POCKET_A, "a");
  const fs::path job_c = save_job(POCKET_C, "c");
  ASSERT_EQ(run_tool(job_a, "a_alone"), 0) << text_of("a_alone.log");
  ASSERT_EQ(run_tool(job_c, "c_alone"), 0) << text_of("c_alone.log");
  const std::string b_alone = make_here(POCKET_B);
  ASSERT_FALSE(b_alone.empty());
  EXPECT_NE(text_of("a_alone.nc"), text_of("c_alone.nc"));

  // On a loaded machine the run may write and read back its records before the test sees the
  // spill file; such a run never stood beside the others, so it is started again.
  pid_t a = 0;
  std::string spill;
  for (int attempt = 0; attempt < 5 && spill.empty(); ++attempt) {
    a = start_tool(job_a, "a_beside");
    spill = stop_when_spilling(a);
  }
  ASSERT_NE(spill, "") << "the run never spilled: " << text_of("a_beside.log");
  const std::string b_beside = make_here(POCKET_B);
  EXPECT_EQ(run_tool(job_c, "c_beside"), 0) << text_of("c_beside.log");
  kill(a, SIGCONT);
  EXPECT_EQ(wait_tool(a), 0) << text_of("a_beside.log");

  EXPECT_TRUE(text_of("a_beside.nc") == text_of("a_alone.nc")) << text_of("a_beside.log");
  EXPECT_TRUE(text_of("c_beside.nc") == text_of("c_alone.nc")) << text_of("c_beside.log");
  EXPECT_TRUE(b_beside == b_alone);
  // Each run took its folder away at its end.
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(temp_->path()))
    if (e.path() != fs::path(run_folder()) && e.path() != folder_)
      left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
  std::ofstream(folder_ / "b.nc", std::ios::binary) << b_alone;
  for (const char* name : {"a_alone.nc", "c_alone.nc", "b.nc"}) expect_read_back(name);
}

// The working file deleted while the run spills to it: the run stops with the file named, and
// no program is written in place of the old one.
TEST_F(NcRunFiles, WorkingFileDeletedMidRunStopsTheRun) {
  const fs::path job = save_job(POCKET_A, "a");
  std::ofstream(folder_ / "a.nc") << "old program\n";
  // The run is stopped once its spill file is seen; on a slow machine it may have read the file
  // back before the stop lands, and then the delete comes too late to matter: try again.
  std::string spill;
  int status = 0;
  for (int attempt = 0; attempt < 5 && status == 0; ++attempt) {
    std::ofstream(folder_ / "a.nc", std::ios::trunc) << "old program\n";
    const pid_t a = start_tool(job, "a");
    spill = stop_when_spilling(a);
    ASSERT_NE(spill, "") << "the run never spilled: " << text_of("a.log");
    const bool removed = fs::remove(spill);
    kill(a, SIGCONT);
    status = wait_tool(a);
    if (!removed) status = 0;
  }
  EXPECT_EQ(status, 1);
  const std::string log = text_of("a.log");
  EXPECT_NE(log.find(spill + " is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("no NC program"), std::string::npos) << log;
  EXPECT_EQ(log.find("items machined"), std::string::npos) << log;
  EXPECT_EQ(text_of("a.nc"), "old program\n");
  // The run took its folder away at its end, stopped as it was.
  EXPECT_FALSE(fs::exists(fs::path(spill).parent_path()));
}

}  // namespace
