// A run's working files are its own: runs side by side (brenvik-nc beside brenvik-nc, and the
// program's own run beside a brenvik-nc run) each make the program they make alone, byte for
// byte, although all of them spill their tool-path records to disk in one temp folder; and a
// working file taken away during a run stops that run with a message, with no program written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cam/toolpath_engine.h"
#include "job/job_file.h"
#include "platform/files.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/support/rs274_run.h"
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

  // Starts brenvik-nc on the job; its output and messages go to NAME.nc and NAME.log. A watched
  // run is traced by the test: it waits at its start until hold_while_spilling lets it go.
  pid_t start_tool(const fs::path& job, const std::string& name, bool watched = false) {
    return start_tool_at(job, folder_ / (name + ".nc"), folder_ / (name + ".log"), watched);
  }
  pid_t start_tool_at(const fs::path& job, const fs::path& program_path, const fs::path& log_path,
                      bool watched = false) {
    const std::string program = program_path.string();
    const std::string log = log_path.string();
    const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      if (watched && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
        static constexpr char REFUSED[] = "the test may not trace its own runs here\n";
        (void)!write(2, REFUSED, sizeof REFUSED - 1);
        _exit(126);
      }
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

  // Lets a watched run go one system call at a time until it holds its working file open for
  // writing with records in it, and keeps it stopped there. A run is only ever held in that
  // state: it has spilled, and has not begun to read its records back, however slowly or
  // quickly either process is scheduled. The file's path; "" when the run ended without
  // spilling (it is then reaped).
  std::string hold_while_spilling(pid_t pid) {
    int status = 0;
    // The first stop is the one at its start, before any of its own code ran; the trap that
    // made it is not the run's to see.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return forget_ended(pid);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           trace_word(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
    int pass_on = 0;
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, pid, nullptr, trace_word(pass_on)) != 0) return "";
      if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return forget_ended(pid);
      // A signal stop hands its signal on; a system-call stop is a point to look at. The stop
      // of the run starting itself again (on the heap of large pages) is the tracer's alone.
      const bool at_call = WSTOPSIG(status) == (SIGTRAP | 0x80);
      const bool at_exec = (status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXEC << 8));
      pass_on = at_call || at_exec ? 0 : WSTOPSIG(status);
      if (!at_call) continue;
      std::string spill = spill_file_open_for_writing(pid);
      if (!spill.empty()) return spill;
    }
  }

  // A held run goes on by itself, untraced.
  static void let_go(pid_t pid) { ptrace(PTRACE_DETACH, pid, nullptr, trace_word(0)); }

  // The tracing call takes its number as a whole machine word.
  static void* trace_word(long value) { return reinterpret_cast<void*>(value); }

  std::string forget_ended(pid_t pid) {
    std::erase(started_, pid);
    return "";
  }

  // The working file a stopped run holds open for writing, with records in it; "" when none.
  static std::string spill_file_open_for_writing(pid_t pid) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator(fds, error)) {
      const fs::path target = fs::read_symlink(fd.path(), error);
      if (error || target.filename() != PATH_SPILL_FILE_NAME ||
          target.parent_path().filename().string().rfind("brenvik-run-", 0) != 0)
        continue;
      std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd.path().filename().string());
      std::string key;
      unsigned long flags = 0;
      while (info >> key && key != "flags:") info.ignore(1 << 12, '\n');
      if (!(info >> std::oct >> flags) || (flags & O_ACCMODE) != O_WRONLY) continue;
      if (file_size(target.string()) > 0) return target.string();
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

// Every name the folder takes is saved, new and again: the job under a long name, and the
// program brenvik-nc makes of it under another, each with its backup beside it, and the program
// is one a control runs to its end.
TEST_F(NcRunFiles, LongNamesAreSavedNewAndAgain) {
  REQUIRE_GCODE_READER();
  constexpr SpillingPocket SMALL_POCKET{6, 5};
  for (const bool multibyte : {false, true}) {
    for (const size_t length : {200, 252, 255}) {
      SCOPED_TRACE(std::to_string(length) + (multibyte ? " bytes, multibyte" : " bytes"));
      for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        fs::remove_all(entry.path());
      const fs::path job = folder_ / name_of_bytes(length, ".job", multibyte);
      const fs::path program = folder_ / name_of_bytes(length, ".nc", multibyte);
      build_job(SMALL_POCKET);
      g_job_settings.post_processor_number = 1;
      reset_layers();
      for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(write_job_to_path(job.string()), 0) << g_job_file.last_save_error;
        ASSERT_EQ(wait_tool(start_tool_at(job, program, folder_ / "run.log")), 0)
            << text_of("run.log");
      }
      const std::string job_bytes = file_text(job), program_text = file_text(program);
      ASSERT_FALSE(program_text.empty());
      int backups = 0;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        if (entry.path() == job || entry.path() == program || name == "run.log") continue;
        EXPECT_EQ(name.substr(name.size() - 4), ".BAK") << name;
        const std::string bytes = file_text(entry.path());
        EXPECT_TRUE(bytes == job_bytes || bytes == program_text) << name;
        ++backups;
      }
      EXPECT_EQ(backups, 2) << "the job's backup and the program's";
      fs::copy_file(program, folder_ / "read.nc");
      expect_read_back("read.nc");
      std::string said;
      EXPECT_TRUE(rs274_run::runs_to_the_end(folder_ / "read.nc", &said)) << said;
    }
  }
}

// Three runs on three jobs, all spilling into one temp folder at once: one brenvik-nc run held
// mid-spill while the program's own run and a second brenvik-nc run go from start to end, then
// let go. Each program is the one its run makes alone.
TEST_F(NcRunFiles, RunsSideBySideEachMakeTheirProgramAlone) {
  REQUIRE_GCODE_READER();
  const fs::path job_a = save_job(POCKET_A, "a");
  const fs::path job_c = save_job(POCKET_C, "c");
  ASSERT_EQ(run_tool(job_a, "a_alone"), 0) << text_of("a_alone.log");
  ASSERT_EQ(run_tool(job_c, "c_alone"), 0) << text_of("c_alone.log");
  const std::string b_alone = make_here(POCKET_B);
  ASSERT_FALSE(b_alone.empty());
  EXPECT_NE(text_of("a_alone.nc"), text_of("c_alone.nc"));

  const pid_t a = start_tool(job_a, "a_beside", true);
  const std::string spill = hold_while_spilling(a);
  ASSERT_NE(spill, "") << "the run never spilled: " << text_of("a_beside.log");
  const std::string b_beside = make_here(POCKET_B);
  EXPECT_EQ(run_tool(job_c, "c_beside"), 0) << text_of("c_beside.log");
  let_go(a);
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
  const pid_t a = start_tool(job, "a", true);
  const std::string spill = hold_while_spilling(a);
  ASSERT_NE(spill, "") << "the run never spilled: " << text_of("a.log");
  ASSERT_TRUE(fs::remove(spill));
  let_go(a);
  const int status = wait_tool(a);
  EXPECT_EQ(status, 1);
  const std::string log = text_of("a.log");
  EXPECT_NE(log.find(spill + " is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("no NC program"), std::string::npos) << log;
  EXPECT_EQ(log.find("machined into"), std::string::npos) << log;
  EXPECT_EQ(text_of("a.nc"), "old program\n");
  // The older program is named as no program of this run.
  EXPECT_NE(log.find("a.nc was left as it was: it is not the output of this run"), std::string::npos)
      << log;
  // The run took its folder away at its end, stopped as it was.
  EXPECT_FALSE(fs::exists(fs::path(spill).parent_path()));
}

}  // namespace
