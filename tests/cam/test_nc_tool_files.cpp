// The brenvik-nc tool on every kind of input and output the command line may name: missing,
// folders, empty, unreadable, endless and huge inputs are refused at once with their message and
// exit status; standard output, pipes and devices are written in place, a file that is there
// becomes its .BAK, and an output that cannot be written is said. Programs it writes are read
// back by the outside G-code reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cam/gcode_reading.h"
#include "tests/cam/nc_tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int EXIT_NOTHING_MADE = 1;
constexpr int EXIT_UNREADABLE = 3;
constexpr int EXIT_NOT_WRITTEN = 4;

class NcToolFiles : public NcToolFixture {
 protected:
  fs::path job_with_a_circle() {
    make_circle(2, 2, 1, centerline_cut(0.1f, 0, 1, 10));
    return save_job();
  }
  // Runs a shell command line; its exit status, the time it took below `most`. Endless input
  // would run until memory ran out: the bound leaves room for a sanitized build on a busy
  // machine, which reads a pipe's million lines to their bound in several seconds.
  int shell(const std::string& line, std::chrono::seconds most = std::chrono::seconds(30)) {
    const Clock::time_point start = Clock::now();
    const int status = std::system(("bash -c " + quoted(line) + " > '" +
                                    (folder_ / "tool.log").string() + "' 2>&1").c_str());
    EXPECT_LT(Clock::now() - start, most) << line;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string tool() const { return "'" BRENVIK_PROGRAM_DIR "/brenvik-nc'"; }
  // The program reads back as moves.
  static void expect_read_back(const fs::path& program) {
    Reading reading;
    std::string why;
    ASSERT_TRUE(read_program(program, "0,0,0", &reading, &why)) << why;
    EXPECT_FALSE(reading.moves.empty());
  }
};

TEST_F(NcToolFiles, InputsThatCannotBeReadAreRefusedAtOnceWithTheirKind) {
  const fs::path job = job_with_a_circle();
  const fs::path program = folder_ / "plate.nc";
  ASSERT_EQ(run_tool(quoted(job) + " " + quoted(program)), 0) << tool_log();
  fs::create_directories(folder_ / "folder.job");
  std::ofstream(folder_ / "empty.job").close();
  std::ofstream(folder_ / "locked.nc") << "G0 X1\n";
  fs::permissions(folder_ / "locked.nc", fs::perms::none);
  const bool can_lock = ::access((folder_ / "locked.nc").c_str(), R_OK) != 0;  // not for root
  {
    // Short lines past the byte bound: refused before the memory holds them.
    std::ofstream huge(folder_ / "huge.nc", std::ios::binary);
    const std::string line = "G1 X1.2345 Y6.7890 Z-0.1000 F100.0\n";
    for (int64_t written = 0; written <= 33 * 1024 * 1024; written += line.size()) huge << line;
  }
  const std::string proof = " " + quoted(folder_ / "out.v3d");
  struct Case {
    const char* what;
    std::string arguments;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"missing job", quoted(folder_ / "missing.job") + " out.nc", EXIT_UNREADABLE,
       "missing.job: no such file"},
      {"folder as job", quoted(folder_ / "folder.job") + " out.nc", EXIT_UNREADABLE,
       "is a folder, not a file"},
      {"empty job", quoted(folder_ / "empty.job") + " out.nc", EXIT_UNREADABLE,
       "is not a job file"},
      {"missing program", "--proof " + quoted(job) + " " + quoted(folder_ / "missing.nc") + proof,
       EXIT_UNREADABLE, "no such file"},
      {"folder as program", "--proof " + quoted(job) + " " + quoted(folder_ / "folder.job") + proof,
       EXIT_UNREADABLE, "is a folder"},
      {"endless zeros", "--proof " + quoted(job) + " /dev/zero" + proof, EXIT_UNREADABLE,
       "no NC program is"},
      {"endless lines", "--proof " + quoted(job) + " <(yes G1X1Y1)" + proof, EXIT_UNREADABLE,
       "no NC program is"},
      {"huge program", "--proof " + quoted(job) + " " + quoted(folder_ / "huge.nc") + proof,
       EXIT_UNREADABLE, "no NC program is"},
      {"unreadable program", "--proof " + quoted(job) + " " + quoted(folder_ / "locked.nc") + proof,
       can_lock ? EXIT_UNREADABLE : 0, can_lock ? "cannot read" : "proof of"},
      {"empty program", "--proof " + quoted(job) + " " + quoted(folder_ / "empty.job") + proof,
       EXIT_NOTHING_MADE, "nothing in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shell("cd " + quoted(folder_) + " && " + tool() + " " + c.arguments), c.status)
        << tool_log();
    EXPECT_NE(tool_log().find(c.said), std::string::npos) << tool_log();
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(folder_ / "out.nc"));
      EXPECT_FALSE(fs::exists(folder_ / "out.v3d"));
    }
    fs::remove(folder_ / "out.v3d");
  }
}

TEST_F(NcToolFiles, OutputsAreWrittenInPlaceOrRefusedAndNeverReplacedByAFile) {
  REQUIRE_GCODE_READER();
  const fs::path job = job_with_a_circle();
  const fs::path made = folder_ / "made.nc";
  ASSERT_EQ(run_tool(quoted(job) + " " + quoted(made)), 0) << tool_log();
  expect_read_back(made);
  const std::string program = file_text(made);
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder_ / "null.nc");
  fs::create_directories(folder_ / "folder.nc");
  std::ofstream(folder_ / "old.nc") << "old program\n";
  const std::string run = tool() + " " + quoted(job) + " ";
  struct Case {
    const char* what;
    std::string line;
    int status;
    const char* said;
    const char* got;  // the file that holds the program afterwards; "" none
    bool reader = false;  // the test reads the FIFO
  };
  const Case cases[] = {
      {"standard output", run + "- > got.nc", 0, "1 item machined into -", "got.nc"},
      {"a pipe", "set -o pipefail; " + run + "- | cat > got.nc", 0, "", "got.nc"},
      {"a FIFO with a reader", run + "fifo", 0, "1 item machined into fifo", "got.nc", true},
      {"a FIFO without a reader", run + "fifo", EXIT_NOT_WRITTEN, "nothing reads from", ""},
      {"a link to a device", run + "null.nc", 0, "1 item machined into null.nc", ""},
      {"a folder", run + "folder.nc", EXIT_NOT_WRITTEN, "folder.nc is not a file", ""},
      {"a missing folder", run + "no/out.nc", EXIT_NOT_WRITTEN, "no/out.nc was not written", ""},
      {"a file that is there", run + "old.nc", 0, "", "old.nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder_ / "got.nc");
    // A reader that is there before the tool opens the FIFO; the program fits the pipe's buffer.
    const int reader =
        c.reader ? ::open((folder_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    EXPECT_EQ(shell("cd " + quoted(folder_) + " && " + c.line), c.status) << tool_log();
    if (reader >= 0) {
      std::string got;
      char block[4096];
      ssize_t n = 0;
      while ((n = ::read(reader, block, sizeof block)) > 0) got.append(block, static_cast<size_t>(n));
      ::close(reader);
      write_file_bytes((folder_ / "got.nc").string(), got);
    }
    EXPECT_NE(tool_log().find(c.said), std::string::npos) << tool_log();
    if (*c.got != 0) {
      EXPECT_EQ(file_text(folder_ / c.got), program);
      expect_read_back(folder_ / c.got);
    }
  }
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "null.nc"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.nc"));
  EXPECT_EQ(file_text(folder_ / "old.nc.BAK"), "old program\n");
  EXPECT_FALSE(fs::exists(folder_ / "fifo..TMP"));
  EXPECT_FALSE(fs::exists(folder_ / "null.nc.TMP"));
  // The proof goes to standard output just as well.
  EXPECT_EQ(shell("cd " + quoted(folder_) + " && " + tool() + " --proof " + quoted(job) +
                  " made.nc - > proof.v3d"),
            0)
      << tool_log();
  EXPECT_GT(fs::file_size(folder_ / "proof.v3d"), 0u);
}

TEST_F(NcToolFiles, HelpNamesEveryExitStatus) {
  EXPECT_EQ(shell(tool() + " --help"), 0);
  for (const char* kind : {"0 done", "1 nothing could be made", "2 a bad", "3 an input",
                           "4 the output", "5 written, but without some", "- for standard output",
                           "-- ends the options"})
    EXPECT_NE(tool_log().find(kind), std::string::npos) << tool_log();
  EXPECT_EQ(shell(tool() + " one"), 2);
  EXPECT_NE(tool_log().find("usage:"), std::string::npos);
}

}  // namespace
