// Every command-line tool and output mode against every kind of target its output may name: a
// new name, a file that is there, the run's own input, a pipe with and without a reader, a
// device, a link to standard output, a link to a file, a read-only folder and a folder; and
// against what may stand at the names a save uses beside it: a link planted at its working
// file's name, the run's input there or at the backup's name, another kind's backup. Each run
// leaves what it should (the output whole, the old file as its backup, a stream written in place,
// everything else as it was), exits with the status of its kind and says why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/test_folder.h"
#include "tests/shell/tool_inputs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One run of a shell line in its own process, with what a FIFO's reader got while it ran.
struct RunResult {
  int status = -1;        // the exit status; -1 killed (it did not end in time)
  std::string from_fifo;  // what the reader of the FIFO read
  double seconds = 0;
};

// Runs `line` under bash; while it runs, reads `fifo` when it names one (opened before the run,
// so the tool meets a reader). A run that does not end within the bound is killed.
RunResult run_line(const std::string& line, const fs::path& fifo) {
  RunResult run;
  const int reader = fifo.empty() ? -1 : ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const Clock::time_point start = Clock::now();
  char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"),
                  const_cast<char*>(line.c_str()), nullptr};
  // A group of its own, so that a run that hangs is ended with everything it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/bash", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return run;
  // The run's end is waited for as an event of its own (a descriptor of the process, readable
  // once it has ended), so that the wait ends when the run does, not at the next look of a poll;
  // where the system gives no such descriptor, the run is looked at every few milliseconds.
  const int ended_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const Clock::time_point bound = start + std::chrono::seconds(30);
  int wait_status = 0;
  for (;;) {
    pollfd watched[2];
    nfds_t count = 0;
    if (reader >= 0) watched[count++] = {reader, POLLIN, 0};
    if (ended_fd >= 0) watched[count++] = {ended_fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(bound - Clock::now());
    int timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()) + 1);
    if (reader >= 0) timeout_ms = std::min(timeout_ms, 10);
    if (ended_fd < 0) timeout_ms = std::min(timeout_ms, 5);
    ::poll(watched, count, timeout_ms);
    if (reader >= 0) {
      char block[65536];
      ssize_t got = 0;
      while ((got = ::read(reader, block, sizeof block)) > 0)
        run.from_fifo.append(block, static_cast<size_t>(got));
    }
    const pid_t ended = ::waitpid(pid, &wait_status, WNOHANG);
    if (ended == pid) break;
    if (Clock::now() > bound) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wait_status, 0);
      break;
    }
  }
  if (ended_fd >= 0) ::close(ended_fd);
  if (reader >= 0) {
    char block[65536];
    ssize_t got = 0;
    while ((got = ::read(reader, block, sizeof block)) > 0)
      run.from_fifo.append(block, static_cast<size_t>(got));
    ::close(reader);
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

enum Target {
  TARGET_MISSING,
  TARGET_EXISTING,
  TARGET_OWN_INPUT,
  TARGET_FIFO_WITH_READER,
  TARGET_FIFO_WITHOUT_READER,
  TARGET_DEVICE,
  TARGET_FULL_DEVICE,
  TARGET_LINK_TO_STDOUT,
  TARGET_LINK_TO_FILE,
  TARGET_READ_ONLY_FOLDER,
  TARGET_FOLDER,
  TARGET_LINK_AT_WORKING_NAME,
  TARGET_INPUT_AT_WORKING_NAME,
  TARGET_INPUT_AT_BACKUP_NAME,
  TARGET_ANOTHER_KINDS_BACKUP,
  TARGET_COUNT,
};
constexpr const char* TARGET_NAMES[] = {"missing",          "existing file",   "own input",
                                        "FIFO, a reader",   "FIFO, no reader", "device",
                                        "full device",      "link to stdout",  "link to a file",
                                        "read-only folder", "folder",
                                        "a link at the working name", "the input at the working name",
                                        "the input at the backup's name", "another kind's backup"};

// The backup a save keeps of out.EXT: a job's by its stem, every other file's by its whole name.
std::string backup_of(const std::string& stem, const std::string& ext) {
  return ext == ".job" ? stem + ".BAK" : stem + ext + ".BAK";
}
// The working file a save of STEM+EXT writes first, formed as its backup is.
std::string working_of(const std::string& stem, const std::string& ext) {
  return ext == ".job" ? stem + ".TMP" : stem + ext + ".TMP";
}

class ToolOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_tool_outputs");
    in_ = folder_ / "in";
    fs::create_directories(in_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      if (entry.is_directory())
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_, ignored);
  }

  // The inputs every mode reads: a drawing, a job made of it, its NC program, a text, a picture
  // and a staircase design.
  void make_inputs() {
    ASSERT_NO_FATAL_FAILURE(write_tool_inputs(in_));
    const std::string log = quoted(folder_ / "inputs.log");
    ASSERT_EQ(run_line(tool("brenvik-import") + " " + quoted(in_ / "drawing.dxf") + " " +
                           quoted(in_ / "job.job") + " > " + log + " 2>&1",
                       {})
                  .status,
              0)
        << read_file_bytes((folder_ / "inputs.log").string());
    ASSERT_EQ(run_line(tool("brenvik-nc") + " " + quoted(in_ / "job.job") + " " +
                           quoted(in_ / "program.nc") + " > " + log + " 2>&1",
                       {})
                  .status,
              0)
        << read_file_bytes((folder_ / "inputs.log").string());
  }

  std::vector<ToolMode> modes() const { return tool_modes(in_); }

  fs::path folder_;
  fs::path in_;
};

TEST_F(ToolOutputs, EveryToolLeavesEachKindOfTargetAsItShouldAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  const std::vector<ToolMode> all = modes();
  // Rows that cannot be made here are skipped, each with its reason.
  std::string no_device, no_read_only;
  {
    const fs::path probe = folder_ / "probe-device";
    if (::mknod(probe.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      no_device = std::string("no device node can be made here: ") + std::strerror(errno);
    } else {
      const int fd = ::open(probe.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0)
        no_device =
            std::string("the test folder's file system takes no devices: ") + std::strerror(errno);
      else
        ::close(fd);
      fs::remove(probe);
    }
    fs::create_directories(folder_ / "probe-ro");
    fs::permissions(folder_ / "probe-ro", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((folder_ / "probe-ro").c_str(), W_OK) == 0)
      no_read_only = "a read-only folder can be written here (the tests run as root)";
    fs::remove(folder_ / "probe-ro");
  }
  for (const std::string& why : {no_device, no_read_only})
    if (!why.empty()) std::printf("[ SKIPPED ROW ] %s\n", why.c_str());

  struct Row {
    const ToolMode* mode;
    Target target;
    fs::path folder;
    fs::path out;
    std::string line;
    fs::path fifo;  // read while the tool runs
    RunResult run;
  };
  std::vector<Row> rows;
  for (const ToolMode& mode : all) {
    const std::string ext = std::string(".") + mode.extension;
    for (int t = 0; t < TARGET_COUNT; ++t) {
      const Target target = static_cast<Target>(t);
      if (((target == TARGET_DEVICE || target == TARGET_FULL_DEVICE) && !no_device.empty()) ||
          (target == TARGET_READ_ONLY_FOLDER && !no_read_only.empty()))
        continue;
      Row row{&mode, target, folder_ / (std::string(mode.name) + " " + std::to_string(t)), {}, {},
              {},    {}};
      fs::create_directories(row.folder);
      row.out = row.folder / ("out" + ext);
      std::string redirect = " > " + quoted(row.folder / "log") + " 2>&1";
      switch (target) {
        case TARGET_MISSING:
          break;
        case TARGET_EXISTING:
          write_file_bytes(row.out.string(), "the old one\n");
          break;
        case TARGET_OWN_INPUT:
          row.out = mode.input;
          break;
        case TARGET_FIFO_WITH_READER:
          ASSERT_EQ(::mkfifo(row.out.c_str(), 0600), 0);
          row.fifo = row.out;
          break;
        case TARGET_FIFO_WITHOUT_READER:
          ASSERT_EQ(::mkfifo(row.out.c_str(), 0600), 0);
          break;
        case TARGET_DEVICE:
          ASSERT_EQ(::mknod(row.out.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
          break;
        // The device that is always full: a disk without room, for a stream.
        case TARGET_FULL_DEVICE:
          ASSERT_EQ(::mknod(row.out.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
          break;
        case TARGET_LINK_TO_STDOUT:
          fs::create_symlink("/dev/stdout", row.out);
          redirect = " > " + quoted(row.folder / "stdout") + " 2> " + quoted(row.folder / "log");
          break;
        case TARGET_LINK_TO_FILE:
          write_file_bytes((row.folder / ("target" + ext)).string(), "the old one\n");
          fs::create_symlink("target" + ext, row.out);
          break;
        case TARGET_READ_ONLY_FOLDER:
          fs::create_directories(row.folder / "ro");
          fs::permissions(row.folder / "ro", fs::perms::owner_read | fs::perms::owner_exec);
          row.out = row.folder / "ro" / ("out" + ext);
          break;
        case TARGET_FOLDER:
          fs::create_directories(row.out);
          break;
        case TARGET_LINK_AT_WORKING_NAME:
          write_file_bytes((row.folder / "victim").string(), "not the tool's\n");
          fs::create_symlink("victim", row.folder / working_of("out", ext));
          break;
        // The input under a second name: a save that opened or consumed the name would write
        // over the input itself.
        case TARGET_INPUT_AT_WORKING_NAME:
          fs::create_hard_link(mode.input, row.folder / working_of("out", ext));
          break;
        case TARGET_INPUT_AT_BACKUP_NAME:
          write_file_bytes(row.out.string(), "the old one\n");
          fs::create_hard_link(mode.input, row.folder / backup_of("out", ext));
          break;
        case TARGET_ANOTHER_KINDS_BACKUP:
          write_file_bytes(row.out.string(), "the old one\n");
          write_file_bytes((row.folder / backup_of("out", ext == ".job" ? ".nc" : ".job")).string(),
                           "another kind's backup\n");
          break;
        case TARGET_COUNT:
          break;
      }
      // Each run its own temp folder: the work files of runs side by side never meet.
      const fs::path temp = folder_ / "temp" / std::to_string(rows.size());
      fs::create_directories(temp);
      row.line = "cd " + quoted(row.folder) + " && env -u TMP -u TEMP TMPDIR=" + quoted(temp) +
                 " " + mode.line(quoted(row.out)) + redirect;
      rows.push_back(row);
    }
  }
  const auto input_bytes = [&] {
    std::vector<std::string> bytes;
    for (const auto& entry : fs::directory_iterator(in_))
      bytes.push_back(read_file_bytes(entry.path().string()));
    return bytes;
  };
  const std::vector<std::string> inputs_before = input_bytes();
  // The rows run side by side, each a process of its own in a folder of its own, a few more at a
  // time than the machine has cores: all at once, a sanitized build on a small machine took each
  // row past the bound below by sharing the cores among them all.
  const size_t at_once = 2 * std::max(1u, std::thread::hardware_concurrency());
  for (size_t first = 0; first < rows.size(); first += at_once) {
    std::vector<std::thread> threads;
    for (size_t k = first; k < std::min(rows.size(), first + at_once); ++k)
      threads.emplace_back([&row = rows[k]] { row.run = run_line(row.line, row.fifo); });
    for (std::thread& thread : threads) thread.join();
  }
  // What each mode writes into a new file is what every other row must leave.
  std::vector<std::string> made(all.size());
  for (const Row& row : rows)
    if (row.target == TARGET_MISSING)
      made[static_cast<size_t>(row.mode - all.data())] = read_file_bytes(row.out.string());

  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mode->name) + " into " + TARGET_NAMES[row.target] + ": " +
                 row.line);
    const std::string log = read_file_bytes((row.folder / "log").string());
    const std::string& output = made[static_cast<size_t>(row.mode - all.data())];
    const std::string ext = std::string(".") + row.mode->extension;
    EXPECT_LT(row.run.seconds, 20.0) << "no run waits for a reader that never comes";
    auto expect_refused = [&](const char* said) {
      EXPECT_EQ(row.run.status, EXIT_STATUS_NOT_WRITTEN) << log;
      // Said once, with the name.
      const size_t at = log.find(said);
      EXPECT_NE(at, std::string::npos) << log;
      EXPECT_EQ(log.find(said, at + 1), std::string::npos) << log;
    };
    auto expect_written = [&] { EXPECT_EQ(row.run.status, EXIT_STATUS_DONE) << log; };
    // A refused run says of a file at the output's name that it is not this run's; a pipe, a
    // device or a folder holds no older output.
    auto expect_left_told = [&](bool told) {
      const std::string left_as_it_was = row.out.string() + " was left as it was";
      EXPECT_EQ(log.find(left_as_it_was) != std::string::npos, told) << log;
    };
    // Nothing is left beside the target but what the row expects.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(row.folder))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected_left;
    switch (row.target) {
      case TARGET_MISSING:
        expect_written();
        EXPECT_FALSE(output.empty());
        expected_left = {"log", "out" + ext};
        break;
      case TARGET_EXISTING:
        expect_written();
        EXPECT_EQ(comparable(read_file_bytes(row.out.string())), comparable(output));
        EXPECT_EQ(read_file_bytes((row.folder / backup_of("out", ext)).string()), "the old one\n");
        // The tools that report what they wrote say where the old file went.
        if (std::string(row.mode->name).rfind("brenvik-image", 0) != 0 &&
            row.mode->name != std::string("block exploder")) {
          EXPECT_NE(log.find("was kept as " + (row.folder / backup_of("out", ext)).string()),
                    std::string::npos)
              << log;
        }
        expected_left = {"log", "out" + ext, backup_of("out", ext)};
        break;
      case TARGET_OWN_INPUT:
        expect_refused("an input of this run");
        expect_left_told(true);
        expected_left = {"log"};
        break;
      case TARGET_FIFO_WITH_READER:
        expect_written();
        EXPECT_EQ(comparable(row.run.from_fifo), comparable(output));
        EXPECT_TRUE(fs::is_fifo(row.out));
        expected_left = {"log", "out" + ext};
        break;
      case TARGET_FIFO_WITHOUT_READER:
        expect_refused("nothing reads from");
        expect_left_told(false);
        EXPECT_TRUE(fs::is_fifo(row.out));
        expected_left = {"log", "out" + ext};
        break;
      case TARGET_DEVICE:
        expect_written();
        EXPECT_TRUE(fs::is_character_file(row.out));
        expected_left = {"log", "out" + ext};
        break;
      case TARGET_FULL_DEVICE:
        expect_refused("No space left on device");
        EXPECT_TRUE(fs::is_character_file(row.out));
        expected_left = {"log", "out" + ext};
        break;
      case TARGET_LINK_TO_STDOUT: {
        expect_written();
        const std::string got = read_file_bytes((row.folder / "stdout").string());
        // The output alone: the tool's report goes to standard error.
        EXPECT_EQ(comparable(got), comparable(output));
        EXPECT_TRUE(fs::is_symlink(row.out));
        expected_left = {"log", "out" + ext, "stdout"};
        break;
      }
      case TARGET_LINK_TO_FILE:
        expect_written();
        EXPECT_TRUE(fs::is_symlink(row.out));
        EXPECT_EQ(comparable(read_file_bytes((row.folder / ("target" + ext)).string())),
                  comparable(output));
        EXPECT_EQ(read_file_bytes((row.folder / backup_of("target", ext)).string()),
                  "the old one\n");
        expected_left = {"log", "out" + ext, "target" + ext, backup_of("target", ext)};
        break;
      case TARGET_READ_ONLY_FOLDER:
        expect_refused("Permission denied");
        expect_left_told(false);
        EXPECT_TRUE(fs::is_empty(row.folder / "ro"));
        expected_left = {"log", "ro"};
        break;
      case TARGET_FOLDER:
        expect_refused("is not a file");
        expect_left_told(false);
        EXPECT_TRUE(fs::is_directory(row.out));
        EXPECT_TRUE(fs::is_empty(row.out));
        expected_left = {"log", "out" + ext};
        break;
      case TARGET_LINK_AT_WORKING_NAME:
        expect_written();
        EXPECT_EQ(comparable(read_file_bytes(row.out.string())), comparable(output));
        EXPECT_FALSE(fs::is_symlink(row.out)) << "the output is a file of its own, not the link";
        EXPECT_TRUE(fs::is_symlink(row.folder / working_of("out", ext)));
        EXPECT_EQ(read_file_bytes((row.folder / "victim").string()), "not the tool's\n");
        expected_left = {"log", "out" + ext, working_of("out", ext), "victim"};
        break;
      case TARGET_INPUT_AT_WORKING_NAME:
        expect_written();
        EXPECT_EQ(comparable(read_file_bytes(row.out.string())), comparable(output));
        EXPECT_EQ(read_file_bytes((row.folder / working_of("out", ext)).string()),
                  read_file_bytes(row.mode->input.string()));
        expected_left = {"log", "out" + ext, working_of("out", ext)};
        break;
      case TARGET_INPUT_AT_BACKUP_NAME:
        expect_refused("an input of this run");
        expect_left_told(true);
        EXPECT_EQ(read_file_bytes(row.out.string()), "the old one\n");
        expected_left = {"log", "out" + ext, backup_of("out", ext)};
        break;
      case TARGET_ANOTHER_KINDS_BACKUP: {
        expect_written();
        const std::string other = backup_of("out", ext == ".job" ? ".nc" : ".job");
        EXPECT_EQ(read_file_bytes((row.folder / other).string()), "another kind's backup\n");
        EXPECT_EQ(read_file_bytes((row.folder / backup_of("out", ext)).string()), "the old one\n");
        expected_left = {"log", "out" + ext, backup_of("out", ext), other};
        break;
      }
      case TARGET_COUNT:
        break;
    }
    std::sort(expected_left.begin(), expected_left.end());
    EXPECT_EQ(left, expected_left);
  }
  EXPECT_EQ(input_bytes(), inputs_before) << "no input was written over";
}

// A run that makes nothing (its input read but refused, or missing) meets an older file at its
// output's name: the file is left as it was, byte for byte, and the run says so, naming it, so
// that nobody takes it for this run's output; with no file there, or standard output, it says
// nothing of the kind and makes no file. Every tool and output mode alike.
TEST_F(ToolOutputs, ARefusedRunLeavesTheFileThereAndSaysItIsNotItsOutput) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  // A job whose items are not set for machining, a drawing of nothing, a program that moves
  // nothing.
  const std::string log = quoted(folder_ / "inputs.log");
  ASSERT_EQ(run_line(tool("brenvik-import") + " --cut-type 0 " + quoted(in_ / "drawing.dxf") +
                         " " + quoted(in_ / "uncut.job") + " > " + log + " 2>&1",
                     {})
                .status,
            0)
      << read_file_bytes((folder_ / "inputs.log").string());
  write_file_bytes((in_ / "nothing.dxf").string(), "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
  write_file_bytes((in_ / "still.nc").string(), "%\n");
  const fs::path missing = in_ / "missing";
  struct Refusal {
    const char* name;
    std::string line;  // the tool's line before its output
    int status;
  };
  const Refusal refusals[] = {
      {"brenvik-nc, nothing set for machining", tool("brenvik-nc") + " " + quoted(in_ / "uncut.job"),
       EXIT_STATUS_NOTHING_MADE},
      {"brenvik-nc, a job that is not there", tool("brenvik-nc") + " " + quoted(missing),
       EXIT_STATUS_UNREADABLE},
      {"brenvik-nc --dxf, nothing set for machining",
       tool("brenvik-nc") + " --dxf " + quoted(in_ / "uncut.job"), EXIT_STATUS_NOTHING_MADE},
      {"brenvik-nc --proof, a program that moves nothing",
       tool("brenvik-nc") + " --proof " + quoted(in_ / "job.job") + " " + quoted(in_ / "still.nc"),
       EXIT_STATUS_NOTHING_MADE},
      {"brenvik-import, a drawing of nothing",
       tool("brenvik-import") + " " + quoted(in_ / "nothing.dxf"), EXIT_STATUS_NOTHING_MADE},
      {"brenvik-print --drawing, a job that is not there",
       tool("brenvik-print") + " --drawing " + quoted(missing), EXIT_STATUS_UNREADABLE},
      {"brenvik-print --text, a text that is not there",
       tool("brenvik-print") + " --text " + quoted(missing), EXIT_STATUS_UNREADABLE},
      {"brenvik-stairs, a design that is not there", tool("brenvik-stairs") + " " + quoted(missing),
       EXIT_STATUS_UNREADABLE},
      {"brenvik-image, a picture that is not there", tool("brenvik-image") + " " + quoted(missing),
       EXIT_STATUS_UNREADABLE},
      {"block exploder, a drawing that is not there", tool("KR_X_DXF.EXE") + " " + quoted(missing),
       EXIT_STATUS_UNREADABLE},
  };
  const std::string old = "an older output\n";
  int row = 0;
  for (const Refusal& r : refusals) {
    for (const char* target : {"a file", "nothing", "standard output"}) {
      SCOPED_TRACE(std::string(r.name) + ", into " + target);
      const fs::path folder = folder_ / ("refused " + std::to_string(row++));
      fs::create_directories(folder);
      const fs::path out = folder / "out.x";
      const bool file = std::string(target) == "a file";
      const bool stream = std::string(target) == "standard output";
      if (file) write_file_bytes(out.string(), old);
      const RunResult run = run_line(r.line + " " + (stream ? std::string("-") : quoted(out)) +
                                         " > " + quoted(folder / "log") + " 2>&1",
                                     {});
      const std::string said = read_file_bytes((folder / "log").string());
      EXPECT_EQ(run.status, r.status) << said;
      const std::string told = out.string() + " was left as it was: it is not the output of this run";
      if (file) {
        EXPECT_EQ(read_file_bytes(out.string()), old);
        const size_t at = said.find(told);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(told, at + 1), std::string::npos) << said;
      } else {
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(said.find("was left as it was"), std::string::npos) << said;
      }
    }
  }
}

}  // namespace

namespace {

// Waits, for a few seconds at most, until a process sent SIGSTOP has stopped or ended: a stop
// takes effect when the process is next scheduled, and what it writes until then is written.
void wait_until_stopped(pid_t pid) {
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  while (Clock::now() < give_up) {
    const std::string stat = read_file_bytes(stat_path);
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return;
    const char state = stat[name_end + 2];
    if (state == 'T' || state == 't' || state == 'Z' || state == 'X') return;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Runs a line; its exit status and what it said, within a bound that no wait for ever meets.
struct Said {
  int status;
  std::string text;
};

class ToolInputs : public ToolOutputs {
 protected:
  Said run(const std::string& line) {
    const fs::path log = folder_ / "said.log";
    const RunResult r =
        run_line("cd " + quoted(folder_) + " && " + line + " > " + quoted(log) + " 2>&1", {});
    EXPECT_LT(r.seconds, 20.0) << line;
    return {r.status, read_file_bytes(log.string())};
  }
  // Runs a line and gives what it said and how long it took.
  Said run_timed(const std::string& line, double* seconds) {
    const auto start = Clock::now();
    Said said = run(line);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return said;
  }
  // Runs a line whose input is refused as unreadable: told in the words `said`, within a few
  // seconds more than the tool takes over a small file (`late` says what a slower refusal
  // means). The tool's own start is the measure: a sanitized build on a small, busy machine
  // takes seconds to start at all.
  void expect_unreadable_at_once(const std::string& line, double start_seconds, const char* said,
                                 const char* late) {
    SCOPED_TRACE(line);
    double seconds = 0;
    const Said refused = run_timed(line, &seconds);
    EXPECT_EQ(refused.status, EXIT_STATUS_UNREADABLE) << refused.text;
    EXPECT_NE(refused.text.find(said), std::string::npos) << refused.text;
    // Never as long as the stalled streams below wait: a read past the bound waits them out.
    EXPECT_LT(seconds, std::min(5.0 + 2 * start_seconds, 9.0))
        << late << " (the tool's start: " << start_seconds << " s)";
  }
};

// A pipe as the input is opened once and read whole: a writer that has finished before the tool
// reads leaves nothing to wait for.
TEST_F(ToolInputs, APipeAsTheInputIsReadOnceWhole) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  ASSERT_EQ(::mkfifo((folder_ / "drawing.dxf").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder_ / "program.nc").c_str(), 0600), 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Said said = run("(cat " + quoted(in_ / "drawing.dxf") + " > drawing.dxf &) ; " +
                    tool("brenvik-import") + " drawing.dxf from-pipe.job");
    EXPECT_EQ(said.status, EXIT_STATUS_DONE) << said.text;
    EXPECT_EQ(read_file_bytes((folder_ / "from-pipe.job").string()),
              read_file_bytes((in_ / "job.job").string()));
    said = run("(cat " + quoted(in_ / "program.nc") + " > program.nc &) ; " + tool("brenvik-nc") +
               " --proof " + quoted(in_ / "job.job") + " program.nc from-pipe.v3d");
    EXPECT_EQ(said.status, EXIT_STATUS_DONE) << said.text;
    EXPECT_GT(fs::file_size(folder_ / "from-pipe.v3d"), 0u);
    fs::remove(folder_ / "from-pipe.job");
    fs::remove(folder_ / "from-pipe.v3d");
    fs::remove(folder_ / "from-pipe.BAK");
    fs::remove(folder_ / "from-pipe.v3d.BAK");
  }
}

// A device or an endless pipe of nonsense as the input is refused by what it begins with, or at
// once when the tool reads files only, in well under a second; none is read to its bound.
TEST_F(ToolInputs, AStreamOfNonsenseIsRefusedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  const std::string job = quoted(in_ / "job.job");
  struct Case {
    std::string line;  // IN stands for the stream
    const char* said;
  };
  const Case cases[] = {
      {tool("brenvik-nc") + " IN out.nc", "does not begin as a job file does"},
      {tool("brenvik-nc") + " --dxf IN out.dxf", "does not begin as a job file does"},
      {tool("brenvik-print") + " --drawing IN out.pdf", "does not begin as a job file does"},
      {tool("brenvik-image") + " IN out.bmp", "is not a file (a pipe or a device)"},
      {tool("brenvik-import") + " IN out.job", "does not begin as a drawing does"},
      {tool("KR_X_DXF.EXE") + " IN out.dxf", "does not begin as a DXF file does"},
  };
  // A file of the same nonsense, small, read whole whatever the tool makes of it.
  write_file_bytes((folder_ / "nonsense.bin").string(), std::string(64, '\0'));
  for (const Case& c : cases) {
    std::string small = c.line;
    small.replace(small.find("IN"), 2, "nonsense.bin");
    double start_seconds = 0;
    run_timed(small, &start_seconds);
    for (const char* stream : {"/dev/zero", "/dev/urandom", "<(cat /dev/zero)"}) {
      std::string line = c.line;
      line.replace(line.find("IN"), 2, stream);
      expect_unreadable_at_once(line, start_seconds, c.said,
                                "read far past what a file of its kind begins with");
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "out.nc"));
}

// A stream whose kind has no head to check is read no further than its kind's bound and refused
// there, naming the bound: the stream here gives more than the bound and then stalls, so that a
// read past the bound waits on it.
TEST_F(ToolInputs, AStreamIsReadNoFurtherThanItsKindsBound) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  struct Case {
    std::string line;  // IN stands for the stream
    const char* bytes_given;
    const char* said;
  };
  const Case cases[] = {
      {tool("brenvik-nc") + " --proof " + quoted(in_ / "job.job") + " IN out.v3d", "40000000",
       "stream is larger than 33554432 bytes"},
      {tool("brenvik-stairs") + " IN out.job", "2000000", "stream is larger than 1,048,576 bytes"},
  };
  ASSERT_EQ(::mkfifo((folder_ / "stream").c_str(), 0600), 0);
  write_file_bytes((folder_ / "nonsense.bin").string(), std::string(64, '\0'));
  for (const Case& c : cases) {
    std::string small = c.line;
    small.replace(small.find("IN"), 2, "nonsense.bin");
    double start_seconds = 0;
    run_timed(small, &start_seconds);
    std::string line = c.line;
    line.replace(line.find("IN"), 2, "stream");
    // The writer stalls only once a reader has taken every byte given, as a tool that reads past
    // its bound would: a tool that stops at the bound and ends leaves the writer's bytes unread,
    // and the writer, refused the rest, ends then too. A stall left to run out would hold this
    // run's standard error open, and CTest's wait for the test with it, ten seconds longer.
    line = std::string("({ head -c ") + c.bytes_given + " /dev/zero && sleep 10; } > stream &) ; " +
           line;
    expect_unreadable_at_once(line, start_seconds, c.said, "read past its bound");
  }
  EXPECT_FALSE(fs::exists(folder_ / "out.v3d"));
  EXPECT_FALSE(fs::exists(folder_ / "out.job"));
}

// Under a file-size limit every mode says the write failed and why, and leaves no working file;
// with standard output closed, "-" is refused in words and nothing else takes its place.
TEST_F(ToolInputs, AFileSizeLimitAndAClosedStandardOutputAreToldInWords) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  for (const ToolMode& mode : modes()) {
    SCOPED_TRACE(mode.name);
    const fs::path folder = folder_ / (std::string("limit ") + mode.name);
    fs::create_directories(folder);
    const std::string out = quoted(folder / (std::string("out.") + mode.extension));
    // The limit is the tool's alone: what it says goes through a pipe to the log.
    const Said said =
        run("{ (ulimit -f 0; exec " + mode.line(out) + ") 2>&1 | cat; exit ${PIPESTATUS[0]}; }");
    EXPECT_NE(said.status, EXIT_STATUS_DONE) << said.text;
    EXPECT_LT(said.status, 128) << "ended by a signal: " << said.text;
    EXPECT_NE(said.text.find("File too large"), std::string::npos) << said.text;
    EXPECT_TRUE(fs::is_empty(folder)) << "a working file was left";
  }
  const Said closed = run("(" + tool("brenvik-nc") + " " + quoted(in_ / "job.job") + " - >&-)");
  EXPECT_EQ(closed.status, EXIT_STATUS_NOT_WRITTEN) << closed.text;
  EXPECT_NE(closed.text.find("standard output is closed"), std::string::npos) << closed.text;
}

// Two tools writing programs of one stem at once, the first held halfway through its write as
// on a slow disk: each writes its own working file, and each output is whole and its own.
TEST_F(ToolInputs, TwoToolsWritingOneStemAtOnceEachEndWhole) {
  // A drawing large enough that its program is still being written when the first is held.
  std::string dxf = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string x = std::to_string(i % 60 * 3), y = std::to_string(i / 60 * 3);
    dxf += "0\nCIRCLE\n8\n0\n10\n" + x + "\n20\n" + y + "\n40\n1\n";
  }
  dxf += "0\nENDSEC\n0\nEOF\n";
  write_file_bytes((folder_ / "big.dxf").string(), dxf);
  ASSERT_EQ(run(tool("brenvik-import") + " big.dxf big.job").status, EXIT_STATUS_DONE);
  fs::create_directories(folder_ / "alone");
  ASSERT_EQ(run(tool("brenvik-nc") + " big.job alone/same.nc").status, EXIT_STATUS_DONE);
  ASSERT_EQ(run(tool("brenvik-nc") + " --dxf big.job alone/same.dxf").status, EXIT_STATUS_DONE);
  // Several of the save's 64 KiB writes, so that it is held with part of the program written.
  ASSERT_GT(fs::file_size(folder_ / "alone/same.nc"), 128u * 1024) << "too small to be held";

  // The first run is held while its working file holds part of the program. It runs at the
  // lowest priority so that the watch below sees its first writes on a busy machine; should it
  // still end before it is seen (a sanitized build on two busy cores), it is run again. A run
  // stopped with its whole program written may be taking its turn in the folder, where the
  // other would rightly wait for it: it goes on and is run again.
  const uintmax_t whole_size = fs::file_size(folder_ / "alone/same.nc");
  const fs::path log = folder_ / "held.log";
  char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"), nullptr, nullptr};
  const std::string held = "cd " + quoted(folder_) + " && exec nice -n 19 " + tool("brenvik-nc") +
                           " big.job both/same.nc > " + quoted(log) + " 2>&1";
  argv[2] = const_cast<char*>(held.c_str());
  pid_t pid = 0;
  bool caught = false;
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    if (pid != 0) {
      ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    }
    fs::remove_all(folder_ / "both");
    fs::create_directories(folder_ / "both");
    ASSERT_EQ(posix_spawn(&pid, "/bin/bash", nullptr, nullptr, argv, environ), 0);
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (!caught && Clock::now() < give_up) {
      for (const auto& entry : fs::directory_iterator(folder_ / "both")) {
        std::error_code ignored;
        if (entry.path().extension() != ".TMP" || fs::file_size(entry.path(), ignored) == 0)
          continue;
        ::kill(pid, SIGSTOP);
        wait_until_stopped(pid);
        const uintmax_t written = fs::file_size(entry.path(), ignored);
        if (!ignored && written > 0 && written < whole_size) {
          caught = true;
        } else {
          ::kill(pid, SIGCONT);
        }
        break;
      }
      if (caught) break;
      // Ended before it was caught: looked at, not reaped, for the wait below.
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid)
        break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  const Said dxf_run = run(tool("brenvik-nc") + " --dxf big.job both/same.dxf");
  ::kill(pid, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(caught) << "the first run finished before it could be held";
  EXPECT_EQ(dxf_run.status, EXIT_STATUS_DONE) << dxf_run.text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_STATUS_DONE)
      << read_file_bytes(log.string());
  EXPECT_EQ(read_file_bytes((folder_ / "both/same.nc").string()),
            read_file_bytes((folder_ / "alone/same.nc").string()));
  EXPECT_EQ(read_file_bytes((folder_ / "both/same.dxf").string()),
            read_file_bytes((folder_ / "alone/same.dxf").string()));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_ / "both"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"same.dxf", "same.nc"}));
}

// The script of the headless runner: endless input is refused at its bound, a folder is refused,
// and a name after -- is a name even when it begins with '-'.
TEST_F(ToolInputs, TheHeadlessScriptIsBoundedAndNoFolder) {
  fs::create_directories(folder_ / "scripts");
  const std::string headless = tool("brenvik-headless");
  struct Case {
    std::string arguments;
    const char* said;
  };
  const Case cases[] = {
      {"/dev/zero", "/dev/zero is larger than"},
      {"scripts", "scripts is a folder, not a file"},
      {"-- -script", "-script: no such file"},
      {"-script", "unknown option -script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Said said = run(headless + " " + c.arguments);
    EXPECT_NE(said.status, 0);
    EXPECT_NE(said.text.find(c.said), std::string::npos) << said.text;
  }
}

// Every tool answers for its command line one way: --help or -h, alone, prints the help with the
// exit statuses on standard output; an option it does not know, a help word among others or a
// known option without its value is refused on standard error, named after the tool, followed by
// the usage and the statuses. Every tool takes names after --.
TEST_F(ToolInputs, EveryToolSharesOneSchemeAndTakesNamesAfterTheDoubleDash) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  struct Tool {
    const char* name;
    const char* statuses;  // what its help says of the exit statuses
    const char* dash;      // what its help says of "-" ("" nothing)
    int refused;           // the exit status of a command line it refuses
  };
  const std::string statuses = exit_status_help();
  const Tool tools[] = {
      {"brenvik-nc", statuses.c_str(), "- for standard output", EXIT_STATUS_USAGE},
      {"brenvik-import", statuses.c_str(), "- for standard output", EXIT_STATUS_USAGE},
      {"brenvik-stairs", statuses.c_str(), "- for standard output", EXIT_STATUS_USAGE},
      {"brenvik-image", statuses.c_str(), "", EXIT_STATUS_USAGE},
      {"brenvik-print", statuses.c_str(), "- for standard output", EXIT_STATUS_USAGE},
      {"KR_X_DXF.EXE", statuses.c_str(), "- for standard output", EXIT_STATUS_USAGE},
      // The script runner's statuses are its own, and its help is the whole script language,
      // which a refusal points at instead of printing it.
      {"brenvik-headless", "Exit codes: 0 the script ran", "- for standard input", 1},
  };
  struct Refusal {
    const char* arguments;
    const char* said;  // after "TOOL: "
  };
  const Refusal refusals[] = {
      {"--bogus", "unknown option --bogus"},
      {"-x", "unknown option -x"},
      {"a --help", "--help stands alone on its command line"},
      {"-h a", "-h stands alone on its command line"},
  };
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.name);
    const Said help = run("(" + tool(t.name) + " --help 2>/dev/null)");
    EXPECT_EQ(help.status, EXIT_STATUS_DONE) << help.text;
    EXPECT_NE(help.text.find(std::string("sage: ") + t.name), std::string::npos) << help.text;
    EXPECT_NE(help.text.find(t.statuses), std::string::npos) << help.text;
    EXPECT_NE(help.text.find("-- ends the"), std::string::npos) << help.text;
    EXPECT_NE(help.text.find(t.dash), std::string::npos) << help.text;
    const Said short_help = run("(" + tool(t.name) + " -h 2>/dev/null)");
    EXPECT_EQ(short_help.status, EXIT_STATUS_DONE) << short_help.text;
    EXPECT_EQ(short_help.text, help.text);
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.arguments);
      const Said refused = run("(" + tool(t.name) + " " + r.arguments + " >/dev/null)");
      EXPECT_EQ(refused.status, t.refused) << refused.text;
      const bool shares_statuses = t.refused == EXIT_STATUS_USAGE;
      const std::string reason = std::string(t.name) + ": " + r.said;
      EXPECT_EQ(refused.text,
                shares_statuses ? reason + "\n" + help.text : reason + " (see --help)\n");
    }
  }
  // A known option given no value, or a value it cannot take, is refused for its value, never
  // called unknown, and the value is never read as something else.
  struct BadValue {
    const char* tool;
    const char* line;
    const char* said;  // the refusal's first line
  };
  const BadValue bad_values[] = {
      {"brenvik-print", "--text", "brenvik-print: --text takes a value\n"},
      {"brenvik-print", "--font-size 3 a.pdf", "brenvik-print: --font-size takes 4 to 99\n"},
      {"brenvik-image", "--rotate", "brenvik-image: --rotate takes a value\n"},
      {"brenvik-image", "--rotate ninety a.bmp", "brenvik-image: --rotate takes a number\n"},
      {"brenvik-import", "a b --type", "brenvik-import: --type takes 0 to 3\n"},
      {"brenvik-import", "--cut-type 7 a b", "brenvik-import: --cut-type takes 0 to 6\n"},
      {"brenvik-headless", "--out", "brenvik-headless: --out takes a value (see --help)\n"},
      {"brenvik-headless", "--size big a",
       "brenvik-headless: --size needs WxH, such as 1024x768 (see --help)\n"},
      {"brenvik-headless", "--size 800x600px a",
       "brenvik-headless: --size needs WxH, such as 1024x768 (see --help)\n"},
  };
  for (const BadValue& b : bad_values) {
    SCOPED_TRACE(std::string(b.tool) + " " + b.line);
    const Said refused = run("(" + tool(b.tool) + " " + b.line + " >/dev/null)");
    EXPECT_NE(refused.status, EXIT_STATUS_DONE) << refused.text;
    EXPECT_EQ(refused.text.rfind(b.said, 0), 0u) << refused.text;
  }
  for (const char* file : {"-drawing.dxf", "-job.job", "-notes.txt", "-picture.bmp", "-stairs.str"})
    fs::copy_file(in_ / (file + 1), folder_ / file);
  struct Case {
    std::string line;
    const char* made;
  };
  const Case cases[] = {
      {tool("brenvik-nc") + " -- -job.job -out.nc", "-out.nc"},
      {tool("brenvik-nc") + " --dxf -- -job.job -out.dxf", "-out.dxf"},
      {tool("brenvik-import") + " -- -drawing.dxf -out.job", "-out.job"},
      {tool("brenvik-stairs") + " -- -stairs.str -stairs.job", "-stairs.job"},
      {tool("brenvik-image") + " -- -picture.bmp -out.bmp", "-out.bmp"},
      {tool("brenvik-print") + " --text -notes.txt -- -notes.pdf", "-notes.pdf"},
      {tool("brenvik-print") + " --drawing -job.job -- -drawing.pdf", "-drawing.pdf"},
      {tool("KR_X_DXF.EXE") + " -- -drawing.dxf -exploded.dxf", "-exploded.dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Said said = run(c.line);
    EXPECT_EQ(said.status, EXIT_STATUS_DONE) << said.text;
    EXPECT_TRUE(fs::is_regular_file(folder_ / c.made)) << said.text;
  }
  // "-" is standard output for the DXF of the tool path as for the program.
  const Said dxf = run("(" + tool("brenvik-nc") + " --dxf -- -job.job - > stdout.dxf)");
  EXPECT_EQ(dxf.status, EXIT_STATUS_DONE) << dxf.text;
  EXPECT_NE(read_file_bytes((folder_ / "stdout.dxf").string()).find("SECTION"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "-"));
}

// Each tool says what happened in words: the staircase names the backup of the job it replaced
// and has no bare error numbers; the import keeps its working files where TMPDIR says and names
// the folder it cannot use; an image that may not be read is not called missing.
TEST_F(ToolInputs, MessagesNameWhatHappened) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  write_file_bytes((folder_ / "old.job").string(), "the old job");
  Said said = run(tool("brenvik-stairs") + " " + quoted(in_ / "stairs.str") + " old.job");
  EXPECT_EQ(said.status, EXIT_STATUS_DONE) << said.text;
  EXPECT_NE(said.text.find("the old old.job was kept as old.BAK"), std::string::npos) << said.text;
  said = run(tool("brenvik-stairs") + " " + quoted(in_ / "stairs.str") + " no/such/folder.job");
  EXPECT_EQ(said.status, EXIT_STATUS_NOT_WRITTEN) << said.text;
  EXPECT_NE(said.text.find("No such file or directory"), std::string::npos) << said.text;
  EXPECT_EQ(said.text.find("(error"), std::string::npos) << said.text;
  said = run(tool("brenvik-stairs") + " " + quoted(in_ / "notes.txt") + " new.job");
  EXPECT_EQ(said.status, EXIT_STATUS_UNREADABLE) << said.text;

  fs::create_directories(folder_ / "work");
  said = run("env -u TMP -u TEMP TMPDIR=" + quoted(folder_ / "work") + " " +
             tool("brenvik-import") + " " + quoted(in_ / "drawing.dxf") + " imported.job");
  EXPECT_EQ(said.status, EXIT_STATUS_DONE) << said.text;
  EXPECT_TRUE(fs::is_empty(folder_ / "work")) << "the run's working folder goes when it ends";
  said = run("env -u TMP -u TEMP TMPDIR=" + quoted(folder_ / "gone") + " " +
             tool("brenvik-import") + " " + quoted(in_ / "drawing.dxf") + " imported.job");
  EXPECT_EQ(said.status, EXIT_STATUS_NOT_WRITTEN) << said.text;
  EXPECT_NE(said.text.find((folder_ / "gone").string() + ": No such file or directory"),
            std::string::npos)
      << said.text;

  fs::copy_file(in_ / "picture.bmp", folder_ / "locked.bmp");
  fs::permissions(folder_ / "locked.bmp", fs::perms::none);
  if (::access((folder_ / "locked.bmp").c_str(), R_OK) == 0) {
    std::printf(
        "[ SKIPPED CASE ] a file without permissions can be read here (the tests run as root)\n");
  } else {
    said = run(tool("brenvik-image") + " locked.bmp");
    EXPECT_EQ(said.status, EXIT_STATUS_UNREADABLE) << said.text;
    EXPECT_NE(said.text.find("Permission denied"), std::string::npos) << said.text;
    EXPECT_EQ(said.text.find("not found"), std::string::npos) << said.text;
  }
}

// An import ended by a signal while it still reads its drawing (a pipe whose writer has not
// finished) ends as the signal says and leaves no working file, nor its folder, in TMPDIR.
TEST_F(ToolInputs, AnInterruptedImportLeavesNoWorkingFiles) {
  const fs::path work = folder_ / "work";
  fs::create_directories(work);
  const fs::path drawing = folder_ / "drawing.dxf";
  ASSERT_EQ(::mkfifo(drawing.c_str(), 0600), 0);
  // exec: the shell becomes the tool, whose process id the signal is sent to.
  const std::string line = "cd " + quoted(folder_) + " && exec env -u TMP -u TEMP TMPDIR=" +
                           quoted(work) + " " + tool("brenvik-import") +
                           " drawing.dxf imported.job >/dev/null 2>&1";
  char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"),
                  const_cast<char*>(line.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/bash", nullptr, nullptr, argv, environ), 0);
  // The tool opens the pipe once its working folder stands; the first part of a drawing follows.
  int writer = -1;
  const Clock::time_point start = Clock::now();
  while (writer < 0 && Clock::now() - start < std::chrono::seconds(20)) {
    writer = ::open(drawing.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(writer, 0) << "the import never opened its drawing";
  const std::string part = "0\nSECTION\n2\nENTITIES\n";
  EXPECT_EQ(::write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  while (fs::is_empty(work) && Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(fs::is_empty(work)) << "the import made no working folder";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  std::string left;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work))
    left += entry.path().string() + "\n";
  EXPECT_EQ(left, "");
  EXPECT_FALSE(fs::exists(folder_ / "imported.job"));
}

}  // namespace
