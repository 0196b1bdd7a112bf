// Every command-line tool and output mode among other users, as they meet them: in a folder where
// everyone may write and the sticky bit keeps each one's names his own, another user (1002) plants
// a link at the output's name, or a file everyone may write, or his own file at the backup's
// name; a group member saves over a file his group may only read; the backup's rename fails
// with an input-output error; every call of a save fails in turn with EIO or ENOSPC. The user
// (1001) runs the tool through setpriv, root as root; the faults come from the fault injector
// (tests/support/fault_injector.c) loaded into the tool, which also cuts an input short before
// each of its reads in turn, as another user's program would. Each case ends with the exit
// status of its kind, the words that name the file and why, and every file where the words say
// it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_status.h"
#include "tests/platform/image_writers.h"
#include "tests/shell/tool_inputs.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t TOOL_USER = 1001;
constexpr uid_t TOOL_PLANTER = 1002;
constexpr uid_t OWNER = 1003;
constexpr gid_t SHOP_GROUP = 4242;
const std::string OLD_TEXT = "the old one\n";

std::string tool_backup_of(const std::string& stem, const std::string& ext) {
  return ext == ".job" ? stem + ".BAK" : stem + ext + ".BAK";
}

// How a case runs its tool.
struct RunAs {
  uid_t uid = 0;                 // 0: root
  std::vector<gid_t> groups;     // the user's groups
  std::string faults;            // BRENVIK_FAULTS for the injector; "" none
};

struct Ran {
  int status = -1;
  std::string said;
  std::string faults_done;  // what the injector did
};

class ToolOtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users can be made only by root";
    if (std::system("command -v setpriv >/dev/null") != 0)
      GTEST_SKIP() << "setpriv is not installed";
    folder_ = make_test_folder("brenvik_tool_other_users");
    fs::permissions(folder_, fs::perms(0755));
    in_ = folder_ / "in";
    fs::create_directories(in_);
    ASSERT_NO_FATAL_FAILURE(write_tool_inputs(in_));
    const std::string log = quoted(folder_ / "inputs.log");
    ASSERT_EQ(std::system((tool("brenvik-import") + " " + quoted(in_ / "drawing.dxf") + " " +
                           quoted(in_ / "job.job") + " > " + log + " 2>&1")
                              .c_str()),
              0);
    ASSERT_EQ(std::system((tool("brenvik-nc") + " " + quoted(in_ / "job.job") + " " +
                           quoted(in_ / "program.nc") + " > " + log + " 2>&1")
                              .c_str()),
              0);
    for (const auto& entry : fs::directory_iterator(in_))
      fs::permissions(entry.path(), fs::perms(0644));
  }
  void TearDown() override {
    if (!folder_.empty() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  // A folder of the case's own; `sticky`: everyone may write there and each keeps his own names.
  fs::path case_folder(const std::string& name, bool sticky) {
    const fs::path folder = folder_ / name;
    fs::create_directories(folder);
    EXPECT_EQ(chmod(folder.c_str(), sticky ? 01777 : 0755), 0);
    return folder;
  }

  // The line of a run: as the user through setpriv, the injector loaded into the tool alone, in
  // a temp folder of its own, what it says into `log`.
  std::string line_of(const std::string& command, const RunAs& as, const fs::path& folder) {
    const fs::path temp = folder / ".temp";
    fs::create_directories(temp);
    chmod(temp.c_str(), 01777);
    std::string line = "cd " + quoted(folder) + " && ";
    if (as.uid != 0) {
      line += "setpriv --reuid=" + std::to_string(as.uid) + " --regid=" + std::to_string(as.uid);
      if (as.groups.empty()) {
        line += " --clear-groups";
      } else {
        line += " --groups=";
        for (size_t i = 0; i < as.groups.size(); ++i)
          line += (i == 0 ? "" : ",") + std::to_string(as.groups[i]);
      }
      line += " ";
    }
    line += "env -u TMP -u TEMP TMPDIR=" + quoted(temp);
    if (!as.faults.empty())
      line += " LD_PRELOAD=" + quoted(fs::path(BRENVIK_FAULT_INJECTOR)) + " BRENVIK_FAULTS='" + as.faults +
              "' BRENVIK_FAULT_LOG=" + quoted(folder / ".faults");
    return line + " " + command + " > " + quoted(folder / ".said") + " 2>&1";
  }

  // Runs the lines side by side, a few more at a time than the machine has cores.
  std::vector<Ran> run_all(const std::vector<std::pair<std::string, fs::path>>& lines) {
    std::vector<Ran> ran(lines.size());
    const size_t at_once = 2 * std::max(1u, std::thread::hardware_concurrency());
    for (size_t first = 0; first < lines.size(); first += at_once) {
      std::vector<std::thread> threads;
      for (size_t k = first; k < std::min(lines.size(), first + at_once); ++k) {
        threads.emplace_back([&, k] {
          const int status = std::system(("bash -c " + shell_quoted(lines[k].first)).c_str());
          ran[k].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
      }
      for (std::thread& thread : threads) thread.join();
    }
    for (size_t k = 0; k < lines.size(); ++k) {
      ran[k].said = read_file_bytes((lines[k].second / ".said").string());
      ran[k].faults_done = read_file_bytes((lines[k].second / ".faults").string());
    }
    return ran;
  }

  static std::string shell_quoted(const std::string& text) {
    std::string quoted_text = "'";
    for (const char c : text) quoted_text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted_text + "'";
  }

  // The files a case leaves, but for its own log, faults and temp folder.
  static std::vector<std::string> left_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  fs::path in_;
};

struct FileState {
  bool exists = false;
  uid_t owner = 0;
  mode_t mode = 0;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};

FileState state_of(const fs::path& path) {
  FileState s;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return s;
  s.exists = true;
  s.owner = info.st_uid;
  s.mode = info.st_mode & 07777;
  s.bytes = read_file_bytes(path.string());
  return s;
}

// The cases another user makes, for every tool and output mode.
TEST_F(ToolOtherUsers, EveryToolInEveryCaseAnotherUserMakes) {
  enum Case {
    LINK_AT_THE_NAME,       // 1002's link to a file of a third user, saved by 1001
    FILE_AT_THE_NAME,       // 1002's file everyone may write, saved by root
    FILE_AT_THE_BACKUP,     // 1002's file at the backup's name, 1001 saving his own file
    BACKUP_RENAME_FAILS,    // the backup's rename fails with EIO, root saving
    GROUP_MAY_ONLY_READ,    // 1001, a member of the file's group, which may only read it
    CASE_COUNT,
  };
  const char* const case_names[] = {"a link another user planted at the name",
                                    "a file another user planted at the name",
                                    "another user's file at the backup's name",
                                    "the backup's rename fails with EIO",
                                    "a group member and a file his group may only read"};
  const fs::path victims = folder_ / "victims";
  fs::create_directories(victims);
  const fs::path victim = victims / "precious.cfg";
  write_file_bytes(victim.string(), "the third user's own\n");
  ASSERT_EQ(chown(victim.c_str(), OWNER, OWNER), 0);
  ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
  const FileState victim_before = state_of(victim);

  struct Row {
    const ToolMode* mode;
    Case c;
    fs::path folder, out, backup;
    FileState planted;  // what stood at the name (or the backup's) before
  };
  const std::vector<ToolMode> modes = tool_modes(in_);
  std::vector<Row> rows;
  std::vector<std::pair<std::string, fs::path>> lines;
  for (const ToolMode& mode : modes) {
    const std::string ext = std::string(".") + mode.extension;
    for (int k = 0; k < CASE_COUNT; ++k) {
      const Case c = static_cast<Case>(k);
      Row row{&mode, c, {}, {}, {}, {}};
      const bool shared = c != BACKUP_RENAME_FAILS && c != GROUP_MAY_ONLY_READ;
      row.folder = case_folder(std::string(mode.name) + " " + std::to_string(k), shared);
      row.out = row.folder / ("out" + ext);
      row.backup = row.folder / tool_backup_of("out", ext);
      RunAs as;
      switch (c) {
        case LINK_AT_THE_NAME:
          fs::create_symlink(victim, row.out);
          ASSERT_EQ(lchown(row.out.c_str(), TOOL_PLANTER, TOOL_PLANTER), 0);
          as.uid = TOOL_USER;
          break;
        case FILE_AT_THE_NAME:
          write_file_bytes(row.out.string(), "planted\n");
          ASSERT_EQ(chown(row.out.c_str(), TOOL_PLANTER, TOOL_PLANTER), 0);
          ASSERT_EQ(chmod(row.out.c_str(), 0666), 0);
          break;
        case FILE_AT_THE_BACKUP:
          write_file_bytes(row.out.string(), OLD_TEXT);
          ASSERT_EQ(chown(row.out.c_str(), TOOL_USER, TOOL_USER), 0);
          write_file_bytes(row.backup.string(), "planted\n");
          ASSERT_EQ(chown(row.backup.c_str(), TOOL_PLANTER, TOOL_PLANTER), 0);
          as.uid = TOOL_USER;
          break;
        case BACKUP_RENAME_FAILS:
          write_file_bytes(row.out.string(), OLD_TEXT);
          as.faults = "rename:/" + tool_backup_of("out", ext) + "=EIO";
          break;
        case GROUP_MAY_ONLY_READ:
          ASSERT_EQ(chown(row.folder.c_str(), 0, SHOP_GROUP), 0);
          ASSERT_EQ(chmod(row.folder.c_str(), 02775), 0);
          write_file_bytes(row.out.string(), OLD_TEXT);
          ASSERT_EQ(chown(row.out.c_str(), OWNER, SHOP_GROUP), 0);
          ASSERT_EQ(chmod(row.out.c_str(), 0644), 0);
          as.uid = TOOL_USER;
          as.groups = {SHOP_GROUP};
          break;
        case CASE_COUNT: break;
      }
      row.planted = state_of(c == FILE_AT_THE_BACKUP ? row.backup : row.out);
      lines.emplace_back(line_of(mode.line(quoted(row.out)), as, row.folder), row.folder);
      rows.push_back(row);
    }
  }
  const std::vector<Ran> ran = run_all(lines);
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const Ran& r = ran[k];
    SCOPED_TRACE(std::string(row.mode->name) + ", " + case_names[row.c] + ": " + lines[k].first);
    const std::string ext = std::string(".") + row.mode->extension;
    EXPECT_EQ(state_of(victim), victim_before) << "a planted link led the tool elsewhere";
    switch (row.c) {
      case LINK_AT_THE_NAME:
        EXPECT_EQ(r.status, EXIT_STATUS_REFUSED) << r.said;
        EXPECT_NE(r.said.find("user " + std::to_string(TOOL_PLANTER)), std::string::npos) << r.said;
        EXPECT_NE(r.said.find(victim.string()), std::string::npos) << r.said;
        EXPECT_TRUE(fs::is_symlink(row.out));
        EXPECT_EQ(left_in(row.folder), std::vector<std::string>{"out" + ext});
        break;
      case FILE_AT_THE_NAME:
        EXPECT_EQ(r.status, EXIT_STATUS_REFUSED) << r.said;
        EXPECT_NE(r.said.find("belongs to user " + std::to_string(TOOL_PLANTER)), std::string::npos)
            << r.said;
        EXPECT_NE(r.said.find(row.out.string()), std::string::npos) << r.said;
        EXPECT_EQ(state_of(row.out), row.planted) << "root's output took the planted file over";
        EXPECT_EQ(left_in(row.folder), std::vector<std::string>{"out" + ext});
        break;
      case FILE_AT_THE_BACKUP:
      case BACKUP_RENAME_FAILS: {
        EXPECT_EQ(r.status, EXIT_STATUS_OLD_KEPT_ELSEWHERE) << r.said;
        if (row.c == BACKUP_RENAME_FAILS) {
          EXPECT_NE(r.faults_done.find("rename"), std::string::npos) << "no fault was made";
          EXPECT_NE(r.said.find("Input/output error"), std::string::npos) << r.said;
        } else {
          EXPECT_EQ(state_of(row.backup), row.planted);
          EXPECT_NE(r.said.find("user " + std::to_string(TOOL_PLANTER)), std::string::npos) << r.said;
        }
        EXPECT_NE(read_file_bytes(row.out.string()), OLD_TEXT) << "the output was not written";
        // The old file is where the words say, and only there.
        bool found = false;
        for (const std::string& name : left_in(row.folder)) {
          if (read_file_bytes((row.folder / name).string()) != OLD_TEXT) continue;
          found = true;
          EXPECT_NE(r.said.find((row.folder / name).string()), std::string::npos)
              << "the old file is kept as " << name << ", which is not told: " << r.said;
        }
        EXPECT_TRUE(found) << "the old file is gone";
        break;
      }
      case GROUP_MAY_ONLY_READ:
        EXPECT_EQ(r.status, EXIT_STATUS_REFUSED) << r.said;
        EXPECT_NE(r.said.find("Permission denied"), std::string::npos) << r.said;
        EXPECT_NE(r.said.find(row.out.string()), std::string::npos) << r.said;
        EXPECT_EQ(state_of(row.out), row.planted);
        EXPECT_EQ(left_in(row.folder), std::vector<std::string>{"out" + ext});
        break;
      case CASE_COUNT: break;
    }
  }
}

// Each call a save makes (the working file's open, a write, the sync, the close, the old file's
// second name, the renames) fails in turn, with EIO and with ENOSPC, in every mode: whatever the
// exit status, the output's name holds the old file or the whole new one, the old file is where
// the words say, and a failure names the file and the system's reason.
TEST_F(ToolOtherUsers, EachCallOfTheSaveFailsInTurn) {
  // The calls on the output's names: its working file (out.TMP), the old file's second name
  // (a link, else a copy), the new file's rename to the name and the second name's to the
  // backup. The calls of a tool's own work files are other tests' cases.
  enum Place { WORKING_FILE, SECOND_NAME, NAME, BACKUP };
  struct Fault {
    const char* call;
    Place place;
  };
  const Fault faults[] = {{"open", WORKING_FILE},  {"write", WORKING_FILE},
                          {"fsync", WORKING_FILE}, {"close", WORKING_FILE},
                          {"link", SECOND_NAME},   {"rename", NAME},
                          {"rename", BACKUP}};
  struct Error {
    const char* name;
    const char* words;
  };
  const Error errors[] = {{"EIO", "Input/output error"}, {"ENOSPC", "No space left on device"}};
  const std::vector<ToolMode> modes = tool_modes(in_);
  struct Row {
    const ToolMode* mode;
    const Fault* fault;
    const Error* error;
    fs::path folder, out;
  };
  std::vector<Row> rows;
  std::vector<std::pair<std::string, fs::path>> lines;
  for (const ToolMode& mode : modes) {
    const std::string ext = std::string(".") + mode.extension;
    for (const Fault& fault : faults) {
      for (const Error& error : errors) {
        Row row{&mode, &fault, &error,
                case_folder(std::string(mode.name) + " " + fault.call + " " +
                                std::to_string(fault.place) + " " + error.name,
                            false),
                {}};
        row.out = row.folder / ("out" + ext);
        write_file_bytes(row.out.string(), OLD_TEXT);
        const std::string suffix = fault.place == WORKING_FILE  ? ".TMP"
                                   : fault.place == SECOND_NAME ? ".BAK.TMP"
                                   : fault.place == NAME        ? "/out" + ext
                                                                : "/" + tool_backup_of("out", ext);
        RunAs as;
        as.faults = std::string(fault.call) + ":" + suffix + "=" + error.name;
        lines.emplace_back(line_of(mode.line(quoted(row.out)), as, row.folder), row.folder);
        rows.push_back(row);
      }
    }
  }
  const std::vector<Ran> ran = run_all(lines);
  int faults_done = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const Ran& r = ran[k];
    SCOPED_TRACE(std::string(row.mode->name) + ", " + row.fault->call + " at place " +
                 std::to_string(row.fault->place) + " fails with " + row.error->name + ": " +
                 lines[k].first);
    // The shell says 128 and the signal's number for a tool a signal ended (135: a bus error).
    EXPECT_TRUE(r.status >= 0 && r.status < 128) << "ended by signal " << r.status - 128 << ": "
                                                 << r.said;
    const bool done = !r.faults_done.empty();
    faults_done += done ? 1 : 0;
    const std::string now = read_file_bytes(row.out.string());
    std::vector<std::string> holding_old;
    for (const std::string& name : left_in(row.folder))
      if (read_file_bytes((row.folder / name).string()) == OLD_TEXT) holding_old.push_back(name);
    EXPECT_FALSE(holding_old.empty()) << "the old file is gone: " << r.said;
    if (!done) {
      EXPECT_EQ(r.status, EXIT_STATUS_DONE) << r.said;
      continue;
    }
    switch (r.status) {
      case EXIT_STATUS_DONE:
        // A fault the save got over (a second name made by a copy, a close after the sync).
        EXPECT_NE(now, OLD_TEXT);
        EXPECT_EQ(holding_old,
                  std::vector<std::string>{tool_backup_of("out", std::string(".") + row.mode->extension)});
        break;
      case EXIT_STATUS_OLD_KEPT_ELSEWHERE:
        EXPECT_NE(now, OLD_TEXT);
        for (const std::string& name : holding_old)
          EXPECT_NE(r.said.find((row.folder / name).string()), std::string::npos) << r.said;
        EXPECT_NE(r.said.find(row.error->words), std::string::npos) << r.said;
        break;
      default:
        EXPECT_EQ(r.status, EXIT_STATUS_NOT_WRITTEN) << r.said;
        EXPECT_EQ(now, OLD_TEXT) << "a save that failed changed the output";
        EXPECT_NE(r.said.find(row.error->words), std::string::npos) << r.said;
        EXPECT_NE(r.said.find(row.folder.string()), std::string::npos) << r.said;
        EXPECT_EQ(left_in(row.folder), std::vector<std::string>{"out." + std::string(row.mode->extension)})
            << "a failed save left its files: " << r.said;
        break;
    }
  }
  EXPECT_GT(faults_done, static_cast<int>(rows.size()) / 2) << "the injector failed too few calls";
}

// The import's scratch file (ERASE.ME in the run's folder) whose open, write, close or reading
// back fails, as on a full temp folder or a failing disc: the import ends without a job, naming
// the file and the system's reason.
TEST_F(ToolOtherUsers, TheImportsScratchFileNamesItselfAndTheSystemsReason) {
  struct Case {
    const char* faults;
    const char* words;
  };
  const Case cases[] = {
      {"open:/ERASE.ME=ENOSPC", "No space left on device"},
      {"write:/ERASE.ME=ENOSPC", "No space left on device"},
      {"write:/ERASE.ME=EIO", "Input/output error"},
      {"close:/ERASE.ME=EIO", "Input/output error"},
      {"openr:/ERASE.ME=EIO", "Input/output error"},
      {"openr:/ERASE.ME=EMFILE", "Too many open files"},
  };
  std::vector<std::pair<std::string, fs::path>> lines;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const fs::path folder = case_folder("scratch " + std::to_string(k), false);
    RunAs as;
    as.faults = cases[k].faults;
    lines.emplace_back(line_of(tool("brenvik-import") + " " + quoted(in_ / "drawing.dxf") +
                                   " " + quoted(folder / "out.job"),
                               as, folder),
                       folder);
  }
  const std::vector<Ran> ran = run_all(lines);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].faults);
    EXPECT_NE(ran[k].faults_done, "") << "no fault was made";
    EXPECT_NE(ran[k].status, EXIT_STATUS_DONE) << ran[k].said;
    EXPECT_TRUE(ran[k].status >= 0 && ran[k].status < 128) << "ended by a signal: " << ran[k].said;
    EXPECT_NE(ran[k].said.find("ERASE.ME"), std::string::npos) << ran[k].said;
    EXPECT_NE(ran[k].said.find(cases[k].words), std::string::npos) << ran[k].said;
    EXPECT_FALSE(fs::exists(lines[k].second / "out.job"));
  }
}

// The program folder's tool list, or its NC formats, there but not to be read (too many files
// open, a failing disc): brenvik-nc says which file and why and makes nothing, where a stand-in
// tool list would leave the job's tools out as unlisted, and a stand-in format would write
// another program.
TEST_F(ToolOtherUsers, AToolListOrNcFormatsThatCannotBeReadAreNamed) {
  struct Case {
    bool four_files;  // the tool may have four files open, its standard streams among them
    const char* faults;
    const char* named;
    const char* words;
  };
  const Case cases[] = {
      {true, "", "the tool list ", "Too many open files"},
      {false, "openr:/KR_TOOLm.KR4=EIO", "the tool list ", "Input/output error"},
      {false, "openr:/KR_MILLm.KR4=EIO", "the NC formats ", "Input/output error"},
  };
  std::vector<std::pair<std::string, fs::path>> lines;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const fs::path folder = case_folder("program folder " + std::to_string(k), false);
    RunAs as;
    as.faults = cases[k].faults;
    std::string command = tool("brenvik-nc") + " " + quoted(in_ / "job.job") + " " +
                          quoted(folder / "out.nc");
    if (cases[k].four_files) {
      // What the test runner left open goes first (not the shell's own script, 255), so that
      // the limit counts the tool's own files. A sanitized build's leak check, which needs
      // files of its own at the end, is left out.
      write_file_bytes((folder / ".four-files").string(),
                       "for f in /proc/$$/fd/*; do n=${f##*/}; if [ \"$n\" -gt 2 ] && "
                       "[ \"$n\" -lt 255 ]; then eval \"exec $n>&-\"; fi; done\n"
                       "export ASAN_OPTIONS=detect_leaks=0\nulimit -n 4\nexec \"$@\"\n");
      command = "bash " + quoted(folder / ".four-files") + " " + command;
    }
    lines.emplace_back(line_of(command, as, folder), folder);
  }
  const std::vector<Ran> ran = run_all(lines);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(std::string(cases[k].four_files ? "ulimit -n 4 " : "") + cases[k].faults);
    EXPECT_EQ(ran[k].status, EXIT_STATUS_UNREADABLE) << ran[k].said;
    EXPECT_NE(ran[k].said.find(std::string("brenvik-nc: ") + cases[k].named + BRENVIK_PROGRAM_DIR),
              std::string::npos)
        << ran[k].said;
    EXPECT_NE(ran[k].said.find(cases[k].words), std::string::npos) << ran[k].said;
    EXPECT_EQ(ran[k].said.find("is not in the tool list"), std::string::npos) << ran[k].said;
    EXPECT_FALSE(fs::exists(lines[k].second / "out.nc"));
  }
}

// Every tool's input cut to half its length before each of its reads in turn (the first read
// the tool makes of it, the second, ...), pictures of every kind the image tool reads among
// them (a TIF the TIFF library is handed whole, as it is for its own reader of tiles and
// unusual pixels): no tool ends by a signal, and a run whose input was cut writes nothing and
// says the input became shorter while it was read; a run whose input was not cut (every read
// done before the cut) ends as it does without one.
TEST_F(ToolOtherUsers, AnInputCutShortWhileItIsReadIsRefusedNamingIt) {
  // Pictures large enough to be read in many pieces.
  const fs::path pictures = folder_ / "pictures";
  fs::create_directories(pictures);
  TiffSpec cmyk;
  cmyk.width = 400;
  cmyk.height = 300;
  cmyk.samples = 4;
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  cmyk.tiled = true;
  ASSERT_TRUE(write_tiff_file((pictures / "cmyk.tif").string(), cmyk));
  TiffSpec rgb = cmyk;
  rgb.samples = 3;
  rgb.photometric = PHOTOMETRIC_RGB;
  rgb.tiled = false;
  ASSERT_TRUE(write_tiff_file((pictures / "rgb.tif").string(), rgb));
  PngSpec png;
  png.width = 400;
  png.height = 300;
  ASSERT_TRUE(write_png_file((pictures / "picture.png").string(), png));
  JpegSpec jpeg;
  jpeg.width = 400;
  jpeg.height = 300;
  ASSERT_TRUE(write_jpeg_file((pictures / "picture.jpg").string(), jpeg));
  const std::vector<uint8_t> pcx = planar_pcx(400, 300, 4);
  write_file_bytes((pictures / "picture.pcx").string(), std::string(pcx.begin(), pcx.end()));
  struct Input {
    const char* name;
    fs::path source;  // copied into each case's folder as in.EXT, which the command reads
    std::string command;  // IN and OUT stand for the input and the output
  };
  const std::string job = quoted(in_ / "job.job");
  const std::vector<Input> inputs = {
      {"the job of brenvik-nc", in_ / "job.job", tool("brenvik-nc") + " IN OUT"},
      {"the program of brenvik-nc --proof", in_ / "program.nc",
       tool("brenvik-nc") + " --proof " + job + " IN OUT"},
      {"the drawing of brenvik-import", in_ / "drawing.dxf", tool("brenvik-import") + " IN OUT"},
      {"the design of brenvik-stairs", in_ / "stairs.str", tool("brenvik-stairs") + " IN OUT"},
      {"the text of brenvik-print --text", in_ / "notes.txt", tool("brenvik-print") + " --text IN OUT"},
      {"the job of brenvik-print --drawing", in_ / "job.job", tool("brenvik-print") + " --drawing IN OUT"},
      {"the drawing of the block exploder", in_ / "drawing.dxf", tool("KR_X_DXF.EXE") + " IN OUT"},
      {"a TIF of CMYK tiles", pictures / "cmyk.tif", tool("brenvik-image") + " --ppi 100 IN OUT"},
      {"a TIF of RGB strips", pictures / "rgb.tif", tool("brenvik-image") + " --ppi 100 IN OUT"},
      {"a PNG", pictures / "picture.png", tool("brenvik-image") + " --ppi 100 IN OUT"},
      {"a JPEG", pictures / "picture.jpg", tool("brenvik-image") + " --ppi 100 IN OUT"},
      {"a PCX", pictures / "picture.pcx", tool("brenvik-image") + " --ppi 100 IN OUT"},
  };
  struct Row {
    const Input* input;
    int nth;  // the read the input is cut before; 0: none
    fs::path folder, in, out;
  };
  // A run of every input whose reads are counted; then a run for each read, cut before it.
  const auto rows_of = [&](const std::vector<int>& reads) {
    std::vector<Row> rows;
    for (size_t i = 0; i < inputs.size(); ++i)
      for (int nth = reads.empty() ? 0 : 1; nth <= (reads.empty() ? 0 : reads[i]); ++nth)
        rows.push_back({&inputs[i], nth, {}, {}, {}});
    return rows;
  };
  const auto lines_of = [&](std::vector<Row>* rows) {
    std::vector<std::pair<std::string, fs::path>> lines;
    for (Row& row : *rows) {
      const Input& input = *row.input;
      row.folder = case_folder("cut " + std::string(input.name) + " " + std::to_string(row.nth),
                               false);
      row.in = row.folder / ("in" + input.source.extension().string());
      const bool image = input.command.find("brenvik-image") != std::string::npos;
      const bool proof = input.command.find("--proof") != std::string::npos;
      row.out = row.folder / (image ? "out.bmp" : proof ? "out.v3d" : "out.x");
      fs::copy_file(input.source, row.in);
      fs::permissions(row.in, fs::perms(0644));
      std::string command = input.command;
      command.replace(command.find("IN"), 2, quoted(row.in));
      command.replace(command.find("OUT"), 3, quoted(row.out));
      RunAs as;
      const std::string suffix = "/" + row.in.filename().string();
      as.faults = row.nth == 0 ? "reads:" + suffix + "=0"
                               : "shorten:" + suffix + "@" + std::to_string(row.nth) + "=" +
                                     std::to_string(fs::file_size(row.in) / 2);
      lines.emplace_back(line_of(command, as, row.folder), row.folder);
    }
    return lines;
  };
  std::vector<Row> whole = rows_of({});
  const std::vector<Ran> counted = run_all(lines_of(&whole));
  std::vector<int> reads;
  for (size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE(std::string(whole[i].input->name) + ", whole");
    EXPECT_EQ(counted[i].status, EXIT_STATUS_DONE) << counted[i].said;
    // Each process cuts before its own reads (the import's exploder reads the drawing too): the
    // reads of the process that reads most.
    std::map<std::string, int> reads_of_process;
    std::istringstream log(counted[i].faults_done);
    for (std::string process, rest; log >> process && std::getline(log, rest);)
      ++reads_of_process[process];
    int most = 0;
    for (const auto& [process, count] : reads_of_process) most = std::max(most, count);
    reads.push_back(most);
    EXPECT_GT(reads.back(), 0) << "no read of the input was seen";
  }
  std::vector<Row> rows = rows_of(reads);
  const std::vector<std::pair<std::string, fs::path>> lines = lines_of(&rows);
  const std::vector<Ran> ran = run_all(lines);
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const Ran& r = ran[k];
    SCOPED_TRACE(std::string(row.input->name) + ", cut before read " + std::to_string(row.nth) +
                 ": " + lines[k].first);
    // The shell says 128 and the signal's number for a tool a signal ended (135: a bus error).
    EXPECT_TRUE(r.status >= 0 && r.status < 128) << "ended by signal " << r.status - 128 << ": "
                                                 << r.said;
    EXPECT_NE(r.faults_done.find("shorten"), std::string::npos) << "the input was not cut";
    EXPECT_EQ(r.status, EXIT_STATUS_UNREADABLE) << r.said;
    EXPECT_NE(r.said.find(row.in.filename().string()), std::string::npos) << r.said;
    EXPECT_NE(r.said.find("became shorter while it was read"), std::string::npos) << r.said;
    EXPECT_FALSE(fs::exists(row.out)) << "what was made of a cut input was written: " << r.said;
  }
}

}  // namespace
