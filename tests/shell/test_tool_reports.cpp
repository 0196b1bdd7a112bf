// What the command-line tools say and where: a tool whose data go to standard output, by
// whatever name, says its report on standard error, so that the reader of the data gets the data
// alone; a line that names no file is refused before any work; a proof whose work file cannot be
// made names why; a stream is refused by what it holds, long before the bound of its kind; a
// drawing whose layer names are longer than a job keeps is imported; a step the image tool
// cannot take is refused in words. Each runs the built tools as a user does, from bash.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/rs274_run.h"
#include "tests/support/test_folder.h"
#include "tests/shell/tool_inputs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TimedRun {
  int status = -1;  // -1: ended by a signal
  std::string said;  // standard error, and standard output where the line sends it there too
  double seconds = 0;
};

// A tool in one output mode: its command line for an output, and the words of its report.
struct Mode {
  const char* name;
  const char* extension;
  std::string line;    // OUT stands for the output
  const char* report;  // a part of its report line; "" when it reports nothing
  bool dash = true;    // takes "-" and names without an extension (the image tool does not)
};

class ToolReports : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("brenvik_tool_reports"); }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      if (entry.is_directory())
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_, ignored);
  }

  // Runs `line` under bash in the test's folder, as `uid` when one is given and the test may
  // take it; its standard error (and what the line sends there) in TimedRun::said.
  TimedRun run(const std::string& line, uid_t uid = 0) {
    const fs::path log = folder_ / "said.log";
    const std::string whole = "cd " + quoted(folder_) + " && { " + line + " ; } 2> " + quoted(log);
    // The second user writes it too.
    write_file_bytes(log.string(), "");
    fs::permissions(log, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                            fs::perms::others_exec));
    const Clock::time_point start = Clock::now();
    TimedRun ran;
    const pid_t pid = fork();
    if (pid == 0) {
      if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
        _exit(126);
      execl("/bin/bash", "bash", "-c", whole.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      ran.status = WEXITSTATUS(status);
    ran.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ran.said = read_file_bytes(log.string());
    return ran;
  }

  fs::path at(const std::string& name) const { return folder_ / name; }

  // The inputs of every mode: a drawing, a plot, a job and its program, a text, a picture and a
  // staircase design.
  void make_inputs() {
    ASSERT_NO_FATAL_FAILURE(write_tool_inputs(folder_));
    write_file_bytes(at("plot.plt").string(), "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;\n");
    TimedRun made = run(tool("brenvik-import") + " drawing.dxf job.job > /dev/null");
    ASSERT_EQ(made.status, EXIT_STATUS_DONE) << made.said;
    made = run(tool("brenvik-nc") + " job.job program.nc > /dev/null");
    ASSERT_EQ(made.status, EXIT_STATUS_DONE) << made.said;
  }

  std::vector<Mode> modes() const {
    return {
        {"brenvik-nc", "nc", tool("brenvik-nc") + " job.job OUT", " machined into "},
        {"brenvik-nc --dxf", "dxf", tool("brenvik-nc") + " --dxf job.job OUT", " entities of "},
        {"brenvik-nc --proof", "v3d", tool("brenvik-nc") + " --proof job.job program.nc OUT",
         "proof of program.nc written into "},
        {"brenvik-import DXF", "job", tool("brenvik-import") + " drawing.dxf OUT",
         " imported into "},
        {"brenvik-import HPGL", "job", tool("brenvik-import") + " plot.plt OUT",
         " imported into "},
        {"brenvik-stairs", "job", tool("brenvik-stairs") + " stairs.str OUT", " items placed into "},
        {"brenvik-image BMP", "bmp", tool("brenvik-image") + " picture.bmp OUT", "2 2 24 ", false},
        {"brenvik-image TIF", "tif", tool("brenvik-image") + " picture.bmp OUT", "2 2 24 ", false},
        {"brenvik-image PCX", "pcx", tool("brenvik-image") + " picture.bmp OUT", "2 2 ", false},
        {"brenvik-print --text", "pdf", tool("brenvik-print") + " --text notes.txt OUT", ""},
        {"block exploder", "dxf", tool("KR_X_DXF.EXE") + " drawing.dxf OUT", ""},
    };
  }

  static std::string with_output(const Mode& mode, const std::string& out) {
    std::string line = mode.line;
    line.replace(line.find("OUT"), 3, out);
    return line;
  }

  fs::path folder_;
};

// Every mode, its output named as standard output every way there is, with standard output a
// file and a pipe: what arrives there is the output alone, byte for byte as a file of it, and
// the report is on standard error. The same for an output named as the very file standard
// output was sent to.
TEST_F(ToolReports, StandardOutputByAnyNameCarriesTheDataAlone) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  int row = 0;
  for (const Mode& mode : modes()) {
    const std::string ext = std::string(".") + mode.extension;
    const std::string reference = "reference" + std::to_string(row) + ext;
    const TimedRun made = run(with_output(mode, reference) + " > /dev/null");
    ASSERT_EQ(made.status, EXIT_STATUS_DONE) << mode.name << ": " << made.said;
    const std::string expected = comparable(read_file_bytes(at(reference).string()));
    ASSERT_FALSE(expected.empty()) << mode.name;
    struct Spelling {
      const char* name;
      std::string out;
      bool pipe;  // standard output a pipe, else a file
    };
    const std::string link = "to-stdout" + std::to_string(row) + ext;
    fs::create_symlink("/dev/stdout", at(link));
    std::vector<Spelling> spellings;
    for (const bool pipe : {false, true}) {
      if (mode.dash) {
        spellings.push_back({"-", "-", pipe});
        spellings.push_back({"/dev/stdout", "/dev/stdout", pipe});
        spellings.push_back({"/proc/self/fd/1", "/proc/self/fd/1", pipe});
        spellings.push_back({"/dev/fd/1", "/dev/fd/1", pipe});
      }
      spellings.push_back({"a link to /dev/stdout", link, pipe});
    }
    spellings.push_back({"the file standard output was sent to", "", false});
    for (const Spelling& s : spellings) {
      SCOPED_TRACE(std::string(mode.name) + " into " + s.name + (s.pipe ? ", a pipe" : ", a file"));
      const std::string data = "data" + std::to_string(row++) + ext;
      const std::string out = s.out.empty() ? data : s.out;
      const TimedRun ran = run(with_output(mode, quoted(fs::path(out))) +
                          (s.pipe ? " | cat > " + data + "; exit ${PIPESTATUS[0]}" : " > " + data));
      EXPECT_EQ(ran.status, EXIT_STATUS_DONE) << ran.said;
      EXPECT_EQ(comparable(read_file_bytes(at(data).string())), expected)
          << "standard output holds more or less than the output; standard error: " << ran.said;
      if (mode.report[0] != '\0') {
        EXPECT_NE(ran.said.find(mode.report), std::string::npos) << ran.said;
      }
    }
  }
}

// A tool's output read straight from another's standard output, named /dev/stdout and
// /dev/stdin: the job imported goes whole into the program, which a machine's control runs.
TEST_F(ToolReports, AJobPipedByNameFromOneToolIntoAnotherIsMachined) {
  REQUIRE_RS274();
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  const TimedRun ran = run("set -o pipefail; " + tool("brenvik-import") +
                           " drawing.dxf /dev/stdout | " + tool("brenvik-nc") +
                           " /dev/stdin piped.nc");
  ASSERT_EQ(ran.status, EXIT_STATUS_DONE) << ran.said;
  EXPECT_EQ(read_file_bytes(at("piped.nc").string()), read_file_bytes(at("program.nc").string()));
  std::string said;
  EXPECT_TRUE(rs274_run::runs_to_the_end(at("piped.nc"), &said)) << said;
}

// An empty name is refused as a bad command line, whichever name it is, before anything is
// read or made: nothing new is left in the folder.
TEST_F(ToolReports, AnEmptyNameIsABadCommandLine) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  const std::vector<std::string> lines = {
      tool("brenvik-nc") + " job.job ''",
      tool("brenvik-nc") + " '' out.nc",
      tool("brenvik-nc") + " --dxf job.job ''",
      tool("brenvik-nc") + " --proof job.job '' out.v3d",
      tool("brenvik-nc") + " --proof job.job program.nc ''",
      tool("brenvik-import") + " drawing.dxf ''",
      tool("brenvik-stairs") + " stairs.str ''",
      tool("brenvik-image") + " picture.bmp ''",
      tool("brenvik-print") + " --text notes.txt ''",
      tool("KR_X_DXF.EXE") + " drawing.dxf ''",
  };
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder_)) before.push_back(entry.path().string());
  std::sort(before.begin(), before.end());
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const TimedRun ran = run(line + " > out.log");
    EXPECT_EQ(ran.status, EXIT_STATUS_USAGE) << ran.said;
    EXPECT_NE(ran.said.find("an empty name names no file"), std::string::npos) << ran.said;
    fs::remove(at("out.log"));
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename() != "said.log") after.push_back(entry.path().string());
    std::sort(after.begin(), after.end());
    std::vector<std::string> expected = before;
    expected.erase(std::remove(expected.begin(), expected.end(), at("said.log").string()),
                   expected.end());
    EXPECT_EQ(after, expected);
  }
}

// A proof whose work file cannot be made, the temp folder missing, a file or not writable, or
// written past a file-size limit, says so naming the folder or the file and the system's reason,
// and that the output was not written: never that the program moves nothing.
TEST_F(ToolReports, AProofWithoutItsWorkFileNamesWhy) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  write_file_bytes(at("a-file").string(), "not a folder\n");
  fs::create_directories(at("read-only"));
  fs::permissions(at("read-only"), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(at("temp"));
  fs::create_directories(at("out"));
  fs::permissions(at("out"), fs::perms::all);
  fs::permissions(folder_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const char* name : {"job.job", "program.nc"})
    fs::permissions(at(name), fs::perms::others_read, fs::perm_options::add);
  // Root writes into any folder: the read-only one is tried as a user without that right.
  const uid_t nobody = getuid() == 0 ? 65534 : 0;
  struct Case {
    const char* name;
    std::string temp;
    const char* limit;
    uid_t uid;
    std::string named;  // the folder or file the reason names
    const char* reason;
  };
  const Case cases[] = {
      {"no such temp folder", at("missing").string(), "", 0, at("missing").string(),
       "No such file or directory"},
      {"the temp folder a file", at("a-file").string(), "", 0, at("a-file").string(),
       "Not a directory"},
      {"the temp folder read-only", at("read-only").string(), "", nobody, at("read-only").string(),
       "Permission denied"},
      {"a file-size limit", at("temp").string(), "ulimit -f 0; ", 0, "ERASE_ME.V3D",
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is the tool's alone: what it says reaches the log through a pipe.
    const TimedRun ran = run(std::string("(") + c.limit + "exec env -u TMP -u TEMP TMPDIR=" +
                            quoted(fs::path(c.temp)) + " " + tool("brenvik-nc") +
                            " --proof job.job program.nc out/proof.v3d > /dev/null) 2>&1 | cat >&2; "
                            "exit ${PIPESTATUS[0]}",
                        c.uid);
    ASSERT_NE(ran.status, 126) << "cannot become the second user";
    EXPECT_EQ(ran.status, EXIT_STATUS_NOT_WRITTEN) << ran.said;
    EXPECT_NE(ran.said.find(c.named), std::string::npos) << ran.said;
    EXPECT_NE(ran.said.find(c.reason), std::string::npos) << ran.said;
    EXPECT_NE(ran.said.find("out/proof.v3d was not written"), std::string::npos) << ran.said;
    EXPECT_EQ(ran.said.find("moves the tool"), std::string::npos) << ran.said;
    EXPECT_FALSE(fs::exists(at("out/proof.v3d")));
  }
}

// A stream that begins as a file of its kind would and goes on with what none holds, or past
// what a real one of the kind its head shows needs, is refused for what it holds within a few
// seconds: never read on to the bound of its kind (a gigabyte).
TEST_F(ToolReports, AStreamIsRefusedByWhatItHolds) {
  ASSERT_NO_FATAL_FAILURE(make_inputs());
  double start_seconds = 0;
  {
    const TimedRun small = run(tool("brenvik-nc") + " job.job small.nc > /dev/null");
    ASSERT_EQ(small.status, EXIT_STATUS_DONE) << small.said;
    start_seconds = small.seconds;
  }
  // A drawing whose head (a long comment) shows nothing amiss.
  write_file_bytes(at("long-head.dxf").string(),
                   "999\n" + std::string(6000, 'c') + "\n" + read_file_bytes(at("drawing.dxf").string()));
  struct Case {
    const char* name;
    std::string line;  // the tool's status is the line's
    const char* said;
  };
  const Case cases[] = {
      {"an endless NC program as a drawing",
       "timeout 60 yes 'G01 X1 Y1' | " + tool("brenvik-import") +
           " /dev/stdin endless.job; exit ${PIPESTATUS[1]}",
       "more than any NC program holds"},
      {"a job followed by zero bytes",
       "cat job.job /dev/zero | timeout 60 " + tool("brenvik-nc") +
           " /dev/stdin zeros.nc; exit ${PIPESTATUS[1]}",
       "zero bytes in a row, which no job file holds"},
      {"a drawing followed by zero bytes",
       "cat long-head.dxf /dev/zero | timeout 60 " + tool("brenvik-import") +
           " /dev/stdin zeros.job; exit ${PIPESTATUS[1]}",
       "holds a zero byte, which no drawing holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TimedRun ran = run(c.line + " > /dev/null");
    EXPECT_EQ(ran.status, EXIT_STATUS_UNREADABLE) << ran.said;
    EXPECT_NE(ran.said.find(c.said), std::string::npos) << ran.said;
    EXPECT_LT(ran.seconds, std::min(5.0 + 2 * start_seconds, 9.0)) << "read on past what it holds";
  }
  for (const char* left : {"endless.job", "zeros.nc", "zeros.job"}) EXPECT_FALSE(fs::exists(at(left)));
}

// A DXF layer name longer than a job keeps names its layer by its first 255 characters: the
// job is saved, says so, and is machined.
TEST_F(ToolReports, ALayerNameLongerThanAJobKeepsIsImported) {
  REQUIRE_RS274();
  const std::string long_name(300, 'L');
  write_file_bytes(at("long.dxf").string(),
                   "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n" + long_name +
                       "\n10\n0\n20\n0\n11\n10\n21\n10\n0\nLINE\n8\nshort\n10\n0\n20\n5\n11\n10\n"
                       "21\n5\n0\nENDSEC\n0\nEOF\n");
  TimedRun ran = run(tool("brenvik-import") + " long.dxf long.job > /dev/null");
  ASSERT_EQ(ran.status, EXIT_STATUS_DONE) << ran.said;
  EXPECT_NE(ran.said.find("first 255 characters"), std::string::npos) << ran.said;
  EXPECT_EQ(ran.said.find("not written"), std::string::npos) << ran.said;
  ran = run(tool("brenvik-nc") + " long.job long.nc > /dev/null");
  ASSERT_EQ(ran.status, EXIT_STATUS_DONE) << ran.said;
  std::string said;
  EXPECT_TRUE(rs274_run::runs_to_the_end(at("long.nc"), &said)) << said;
}

// A quarter turn has two directions: any other is refused as a bad command line, in words,
// before the picture is read.
TEST_F(ToolReports, AQuarterTurnOfNoDirectionIsRefusedInWords) {
  write_file_bytes(at("picture.bmp").string(), small_bmp());
  for (const char* direction : {"2", "-1", "0.5"}) {
    SCOPED_TRACE(direction);
    const TimedRun ran =
        run(tool("brenvik-image") + " --quarter " + direction + " picture.bmp turned.bmp > /dev/null");
    EXPECT_EQ(ran.status, EXIT_STATUS_USAGE) << ran.said;
    EXPECT_NE(ran.said.find("--quarter takes 0"), std::string::npos) << ran.said;
    EXPECT_FALSE(fs::exists(at("turned.bmp")));
  }
  const TimedRun turned =
      run(tool("brenvik-image") + " --quarter 1 picture.bmp turned.bmp > /dev/null");
  EXPECT_EQ(turned.status, EXIT_STATUS_DONE) << turned.said;
}

}  // namespace
