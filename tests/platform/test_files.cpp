// Folders, data-file lookup, wildcard listings and saving through a temporary file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_files();
    folder_ = make_test_folder("brenvik_files").string();
  }
  void TearDown() override {
    reset_files();
    fs::remove_all(folder_);
  }
  std::string at(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }
  std::string folder_;
};

// ---- folders ----

class SavedEnvironment {
 public:
  SavedEnvironment() {
    for (const char* name : NAMES) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedEnvironment() {
    for (size_t i = 0; i < std::size(NAMES); ++i) {
      if (saved_[i]) setenv(NAMES[i], saved_[i]->c_str(), 1);
      else unsetenv(NAMES[i]);
    }
  }
  static constexpr const char* NAMES[] = {"TMP", "TEMP", "TMPDIR"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(Files, TempFolderTakesTmpThenTempThenTmpdirThenTheSystemsFolder) {
  SavedEnvironment saved;
  set_program_folder_for_tests("/opt/brenvik");
  struct Case {
    const char* tmp;  // nullptr: unset
    const char* temp;
    const char* tmpdir;
    const char* expected;
  };
  const Case cases[] = {
      {"/a", "/b", "/c", "/a"},
      {nullptr, "/b", "/c", "/b"},
      {nullptr, nullptr, "/c", "/c"},
      {nullptr, nullptr, nullptr, "/tmp"},  // never the program folder while /tmp is there
      {"", "/b", nullptr, "/b"},  // set but empty counts as unset
      {"", "", "", "/tmp"},
      {"/a/", nullptr, nullptr, "/a"},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.tmp, c.temp, c.tmpdir};
    for (size_t i = 0; i < 3; ++i) {
      if (values[i]) setenv(SavedEnvironment::NAMES[i], values[i], 1);
      else unsetenv(SavedEnvironment::NAMES[i]);
    }
    EXPECT_EQ(temp_folder(), c.expected)
        << "TMP=" << (c.tmp ? c.tmp : "-") << " TEMP=" << (c.temp ? c.temp : "-")
        << " TMPDIR=" << (c.tmpdir ? c.tmpdir : "-");
  }
}

// Each run keeps its working files in a folder of its own under the temp folder, for the user
// alone; it lasts through the run, and a folder that vanished or a temp folder that moved gets a
// new one, never a file of another run.
TEST_F(Files, RunFolderIsPrivateToTheRunAndRemovedWithItsFiles) {
  SavedEnvironment saved;
  setenv("TMP", folder_.c_str(), 1);
  const std::string run = run_folder();
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(fs::path(run).parent_path(), fs::path(folder_));
  struct stat info;
  ASSERT_EQ(lstat(run.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(run_folder(), run) << "one folder for the whole run";
  EXPECT_EQ(run_file_path("FPATHS.TMP"), run + "/FPATHS.TMP");
  write_file_bytes(run_file_path("FPATHS.TMP"), "records");

  // A folder loosened or taken away is not used again.
  chmod(run.c_str(), 0755);
  const std::string second = run_folder();
  EXPECT_NE(second, run);
  fs::remove_all(second);
  const std::string third = run_folder();
  EXPECT_NE(third, second);
  EXPECT_TRUE(fs::is_directory(third));

  // Another temp folder, another run folder.
  const std::string other = at("other");
  fs::create_directory(other);
  setenv("TMP", other.c_str(), 1);
  const std::string fourth = run_folder();
  EXPECT_EQ(fs::path(fourth).parent_path(), fs::path(other));
  write_file_bytes(run_file_path("ERASE.ME"), "items");
  remove_run_folder();
  EXPECT_FALSE(fs::exists(fourth));

  // No folder can be made: no path at all, never a bare name in the working directory.
  setenv("TMP", at("missing").c_str(), 1);
  EXPECT_EQ(run_folder(), "");
  EXPECT_EQ(run_file_path("FPATHS.TMP"), "");
  fs::remove_all(run);
}

TEST_F(Files, ProgramFolderIsTheFolderOfTheRunningExecutable) {
  const std::string folder = program_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(fs::is_directory(folder));
  // This test program lies in it under its own name.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "tests_platform"));
  set_program_folder_for_tests("/x");
  EXPECT_EQ(program_folder(), "/x");
  set_program_folder_for_tests("");
  EXPECT_EQ(program_folder(), folder);
}

TEST_F(Files, PathJoinAddsOneSlash) {
  EXPECT_EQ(path_join("/a", "b"), "/a/b");
  EXPECT_EQ(path_join("/a/", "b"), "/a/b");
  EXPECT_EQ(path_join("/", "b"), "/b");
  EXPECT_EQ(path_join("", "b"), "b");
}

// ---- finding and listing ----

TEST_F(Files, DataFileIsFoundWhateverTheCaseOfItsName) {
  write_file_bytes(at("KR_TOOLm.KR4"), "tools");
  fs::create_directory(at("kr_menus.kr5"));  // a folder of the name is no data file
  write_file_bytes(at("Exact.txt"), "exact");
  write_file_bytes(at("exact.txt"), "lower");
  EXPECT_EQ(find_file_ignoring_case(folder_, "KR_TOOLM.KR4"), at("KR_TOOLm.KR4"));
  EXPECT_EQ(find_file_ignoring_case(folder_, "kr_toolm.kr4"), at("KR_TOOLm.KR4"));
  EXPECT_EQ(find_file_ignoring_case(folder_, "exact.txt"), at("exact.txt")) << "exact name first";
  EXPECT_EQ(find_file_ignoring_case(folder_, "EXACT.TXT"), at("Exact.txt")) << "first by name";
  EXPECT_EQ(find_file_ignoring_case(folder_, "KR_MENUs.KR5"), "");
  EXPECT_EQ(find_file_ignoring_case(folder_, "KR_TOOLM.KR"), "");
  EXPECT_EQ(find_file_ignoring_case(folder_ + "/missing", "x"), "");
}

TEST_F(Files, WildcardsMatchLikeTheFileDialogsOfTheDesign) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.Q2?", "ROMAN.Q2F", true},   {"*.Q2?", "roman.q2_", true},
      {"*.Q2?", "ROMAN.Q2", false},   {"*.Q2?", "ROMAN.Q2FX", false},
      {"*.Q2?", "A.B.Q2F", true},     {"*.job", "Part 1.JOB", true},
      {"*.job", "job", false},        {"*.*", "README", true},
      {"*", "", true},                {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},     {"?", "", false},
      {"**x", "abx", true},           {"DIR_LIST._?_", "DIR_LIST._C_", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST_F(Files, ListingGivesMatchingEntriesSortedWithSizes) {
  write_file_bytes(at("b.Q2F"), "12345");
  write_file_bytes(at("a.q2_"), "");
  write_file_bytes(at("c.txt"), "x");
  fs::create_directory(at("sub.Q2D"));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(list_folder(folder_, "*.Q2?", &entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.q2_");
  EXPECT_EQ(entries[1].name, "b.Q2F");
  EXPECT_EQ(entries[1].size, 5);
  EXPECT_FALSE(entries[1].is_folder);
  EXPECT_EQ(entries[2].name, "sub.Q2D");
  EXPECT_TRUE(entries[2].is_folder);
  EXPECT_FALSE(list_folder(at("missing"), "*", &entries));
}

TEST_F(Files, SingleFileOperations) {
  write_file_bytes(at("f"), "abc");
  EXPECT_TRUE(file_exists(at("f")));
  EXPECT_FALSE(file_exists(folder_)) << "a folder is not a file";
  EXPECT_EQ(file_size(at("f")), 3);
  EXPECT_EQ(file_size(at("none")), -1);
  write_file_bytes(at("g"), "old");
  EXPECT_TRUE(file_rename(at("f"), at("g")));
  EXPECT_EQ(read_file_bytes(at("g")), "abc");
  EXPECT_FALSE(file_rename(at("f"), at("h")));
  EXPECT_TRUE(file_delete(at("g")));
  EXPECT_FALSE(file_delete(at("g")));
}

// A move to a new name never replaces what bears that name: a file, a folder or a link (even one
// that names nothing).
TEST_F(Files, MovingNeverReplacesAnything) {
  write_file_bytes(at("src"), "mine");
  write_file_bytes(at("file"), "theirs");
  fs::create_directory(at("folder"));
  fs::create_symlink(at("nowhere"), at("dangling"));
  for (const char* taken : {"file", "folder", "dangling"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(file_move_no_replace(at("src"), at(taken)), MOVE_TARGET_EXISTS);
    EXPECT_EQ(read_file_bytes(at("src")), "mine");
  }
  EXPECT_EQ(read_file_bytes(at("file")), "theirs");
  EXPECT_FALSE(fs::exists(at("nowhere")));
  EXPECT_EQ(file_move_no_replace(at("missing"), at("new")), MOVE_FAILED);
  EXPECT_FALSE(fs::exists(at("new")));
  EXPECT_EQ(file_move_no_replace(at("src"), at("new")), MOVE_OK);
  EXPECT_FALSE(fs::exists(at("src")));
  EXPECT_EQ(read_file_bytes(at("new")), "mine");
}

// Onto another file system the bytes are copied and the old file goes.
TEST_F(Files, MovingToAnotherFileSystemCopies) {
  const fs::path other = "/dev/shm";
  struct stat here{};
  struct stat there{};
  if (::stat(folder_.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev || ::access(other.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second writable file system here";
  const std::string target = (other / fs::path(folder_).filename()).string() + ".moved";
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_file_bytes(at("big"), bytes);
  EXPECT_EQ(file_move_no_replace(at("big"), target), MOVE_OK);
  EXPECT_FALSE(fs::exists(at("big")));
  EXPECT_TRUE(read_file_bytes(target) == bytes);
  write_file_bytes(at("again"), "x");
  EXPECT_EQ(file_move_no_replace(at("again"), target), MOVE_TARGET_EXISTS);
  EXPECT_TRUE(fs::exists(at("again")));
  fs::remove(target);
}

// ---- saving ----

bool write_new_contents(SaveFile* file) {
  return save_write_text(file, "new ") && save_write_text(file, "contents ") &&
         save_write_text(file, "here");
}

TEST_F(Files, SaveReplacesTheFileAndKeepsTheOldOneAsBackup) {
  write_file_bytes(at("job.job"), "old contents");
  write_file_bytes(at("job.BAK"), "older backup");
  std::string error;
  EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_OK) << error;
  EXPECT_EQ(read_file_bytes(at("job.job")), "new contents here");
  EXPECT_EQ(read_file_bytes(at("job.BAK")), "old contents");
  EXPECT_EQ(names(), (std::vector<std::string>{"job.BAK", "job.job"})) << "no TMP left";
}

TEST_F(Files, SaveThroughASymbolicLinkKeepsTheLinkAndThePermissions) {
  fs::create_directory(at("real"));
  write_file_bytes(at("real/prog.nc"), "old contents");
  fs::permissions(at("real/prog.nc"), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read);
  fs::create_symlink(at("real/prog.nc"), at("link.nc"));
  std::string error;
  EXPECT_EQ(save_file_safely(at("link.nc"), write_new_contents, &error),
            SAVE_OK) << error;
  EXPECT_TRUE(fs::is_symlink(at("link.nc")));
  EXPECT_EQ(read_file_bytes(at("link.nc")), "new contents here");
  EXPECT_EQ(read_file_bytes(at("real/prog.nc.BAK")), "old contents");
  EXPECT_EQ(fs::status(at("real/prog.nc")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Files, AFailedSaveKeepsTheFormerBackup) {
  write_file_bytes(at("job.job"), "old contents");
  write_file_bytes(at("job.BAK"), "older backup");
  std::string error;
  fail_nth_save_write(2);
  EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_WRITE_FAILED);
  fail_nth_save_write(0);
  EXPECT_EQ(read_file_bytes(at("job.job")), "old contents");
  EXPECT_EQ(read_file_bytes(at("job.BAK")), "older backup");
  EXPECT_EQ(names(), (std::vector<std::string>{"job.BAK", "job.job"}));
}

TEST_F(Files, SaveOfANewFileMakesNoBackup) {
  std::string error;
  EXPECT_EQ(save_file_safely(at("notes"), write_new_contents, &error), SAVE_OK) << error;
  EXPECT_EQ(read_file_bytes(at("notes")), "new contents here");
  EXPECT_EQ(names(), (std::vector<std::string>{"notes"}));
}

TEST_F(Files, FailedWriteLeavesTheOldFileAndSaysSo) {
  for (int n = 1; n <= 3; ++n) {
    write_file_bytes(at("job.job"), "old contents");
    fail_nth_save_write(n);
    std::string error;
    EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_WRITE_FAILED)
        << "write " << n;
    EXPECT_EQ(read_file_bytes(at("job.job")), "old contents") << "write " << n;
    EXPECT_EQ(names(), (std::vector<std::string>{"job.job"})) << "write " << n;
    EXPECT_NE(error.find("job.TMP"), std::string::npos) << error;
    EXPECT_NE(error.find("No space"), std::string::npos) << error;
  }
  fail_nth_save_write(4);  // past the last write: the save goes through
  std::string error;
  EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_OK);
}

TEST_F(Files, WriterThatGivesUpLeavesTheOldFile) {
  write_file_bytes(at("a.txt"), "old");
  std::string error;
  const auto give_up = [](SaveFile* file) { return save_write_text(file, "half") && false; };
  EXPECT_EQ(save_file_safely(at("a.txt"), give_up, &error), SAVE_WRITE_FAILED);
  EXPECT_EQ(read_file_bytes(at("a.txt")), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"a.txt"}));
  EXPECT_FALSE(error.empty());
}

TEST_F(Files, SavingAFileNamedLikeItsTempFileDoesNotWriteOverIt) {
  write_file_bytes(at("X.TMP"), "old");
  fail_nth_save_write(2);
  std::string error;
  EXPECT_EQ(save_file_safely(at("X.TMP"), write_new_contents, &error), SAVE_WRITE_FAILED);
  EXPECT_EQ(read_file_bytes(at("X.TMP")), "old");
  fail_nth_save_write(0);
  EXPECT_EQ(save_file_safely(at("X.TMP"), write_new_contents, &error), SAVE_OK);
  EXPECT_EQ(read_file_bytes(at("X.TMP")), "new contents here");
  EXPECT_EQ(read_file_bytes(at("X.TMP.BAK")), "old");
}

TEST_F(Files, SaveThatCannotMakeTheBackupLeavesTheOldFile) {
  write_file_bytes(at("job.job"), "old contents");
  fs::create_directory(at("job.BAK"));
  write_file_bytes(at("job.BAK/inside"), "x");  // a folder in the backup's place cannot be replaced
  std::string error;
  EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_CANNOT_REPLACE);
  EXPECT_EQ(read_file_bytes(at("job.job")), "old contents");
  EXPECT_FALSE(file_exists(at("job.TMP")));
  EXPECT_FALSE(error.empty());
}

TEST_F(Files, AFolderAtTheNameIsRefusedBeforeAnythingIsWritten) {
  fs::create_directory(at("job.job"));
  write_file_bytes(at("job.job/inside"), "x");
  std::string error;
  EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_NOT_A_FILE);
  EXPECT_EQ(read_file_bytes(at("job.job/inside")), "x");
  EXPECT_EQ(names(), (std::vector<std::string>{"job.job"}));
  EXPECT_NE(error.find("job.job"), std::string::npos) << error;
}

// Every step of a save failed, or the program stopped dead after it: the name always holds the
// old file or the new one, a failure leaves everything as it was, and the next save works
// beside what a stopped save left, which it never opens or replaces (it may be all that is left
// of the user's work, and the program offers it back).
TEST_F(Files, TheNameHoldsTheOldOrTheNewFileAtEveryStepOfASave) {
  const std::string old_text = "old contents";
  const std::string new_text = "new contents here";
  for (int step = SAVE_STEP_TEMP_WRITTEN; step <= SAVE_STEP_LAST; ++step) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE((stop ? "stopped after step " : "failed at step ") + std::to_string(step));
      fs::remove_all(folder_);
      fs::create_directories(folder_);
      write_file_bytes(at("job.job"), old_text);
      write_file_bytes(at("job.BAK"), "older backup");
      reset_files();
      if (stop) stop_save_after_step(step);
      else fail_save_at_step(step);
      std::string error;
      const SaveResult result = save_file_safely(at("job.job"), write_new_contents, &error);
      const std::string now = read_file_bytes(at("job.job"));
      EXPECT_TRUE(now == old_text || now == new_text) << now;
      const std::string backup = read_file_bytes(at("job.BAK"));
      EXPECT_TRUE(backup == "older backup" || backup == old_text) << backup;
      if (!stop && step < SAVE_STEP_BACKUP_NAMED) {
        EXPECT_LT(result, 0);
        EXPECT_EQ(now, old_text);
        EXPECT_EQ(backup, "older backup");
        EXPECT_EQ(names(), (std::vector<std::string>{"job.BAK", "job.job"}));
        EXPECT_FALSE(error.empty());
      }
      if (!stop && step == SAVE_STEP_BACKUP_NAMED) {
        // Saved, but not as a save that kept its backup: the old file is kept under its second
        // name, which the result says apart and the message and the last backup name.
        EXPECT_EQ(result, SAVE_OLD_KEPT_ELSEWHERE);
        EXPECT_TRUE(save_wrote_file(result));
        EXPECT_EQ(now, new_text);
        EXPECT_EQ(read_file_bytes(at("job.BAK.TMP")), old_text);
        EXPECT_EQ(last_save_backup(), at("job.BAK.TMP"));
        EXPECT_NE(error.find("job.BAK.TMP"), std::string::npos) << error;
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
      }
      reset_files();
      write_file_bytes(at("before"), now);
      std::vector<std::pair<std::string, std::string>> left;
      for (const std::string& name : names())
        if (name != "before" && name != "job.job" && name != "job.BAK")
          left.emplace_back(name, read_file_bytes(at(name)));
      const auto write_again = [](SaveFile* file) { return save_write_text(file, "third"); };
      ASSERT_EQ(save_file_safely(at("job.job"), write_again, &error), SAVE_OK) << error;
      EXPECT_EQ(read_file_bytes(at("job.job")), "third");
      EXPECT_EQ(read_file_bytes(at("job.BAK")), now);
      std::vector<std::string> expected = {"before", "job.BAK", "job.job"};
      for (const auto& [name, bytes] : left) {
        EXPECT_EQ(read_file_bytes(at(name)), bytes) << name << " was opened by the next save";
        expected.push_back(name);
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names(), expected);
    }
  }
}

// Streams are written where they stand, never swapped for a file; what is neither a file nor a
// stream is refused.
TEST_F(Files, AStreamIsWrittenInPlaceAndAPipeWithoutReaderIsRefused) {
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    std::FILE* in = std::fopen(at("pipe").c_str(), "rb");
    char block[64];
    size_t n = 0;
    while (in != nullptr && (n = std::fread(block, 1, sizeof block, in)) > 0) got.append(block, n);
    if (in != nullptr) std::fclose(in);
  });
  std::string error;
  // The reader may not have opened the pipe yet: try until it has.
  SaveResult result = SAVE_CANNOT_CREATE;
  for (int tries = 0; tries < 500 && result == SAVE_CANNOT_CREATE; ++tries) {
    result = save_file_safely(at("pipe"), write_new_contents, &error);
    if (result == SAVE_CANNOT_CREATE) usleep(2000);
  }
  reader.join();
  EXPECT_EQ(result, SAVE_OK) << error;
  EXPECT_EQ(got, "new contents here");
  EXPECT_TRUE(fs::is_fifo(at("pipe")));

  EXPECT_EQ(save_file_safely(at("pipe"), write_new_contents, &error), SAVE_CANNOT_CREATE);
  EXPECT_NE(error.find("nothing reads from"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_fifo(at("pipe")));

  // A link to a device stays a link, and the device a device.
  fs::create_symlink("/dev/null", at("null.nc"));
  EXPECT_EQ(save_file_safely(at("null.nc"), write_new_contents, &error), SAVE_OK) << error;
  EXPECT_TRUE(fs::is_symlink(at("null.nc")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  std::vector<std::string> expected = {"null.nc", "pipe"};
  if (fs::is_character_file("/dev/full")) {
    fs::create_symlink("/dev/full", at("full.nc"));
    EXPECT_EQ(save_file_safely(at("full.nc"), write_new_contents, &error), SAVE_WRITE_FAILED);
    EXPECT_NE(error.find("full.nc"), std::string::npos) << error;
    expected.insert(expected.begin(), "full.nc");
  }
  EXPECT_EQ(names(), expected) << "no temporary file or backup beside a stream";
}

// An input of the run is never written over, by whatever name leads to it; the refusal names it
// and leaves it byte for byte.
TEST_F(Files, AnInputOfTheRunIsNeverItsOutput) {
  write_file_bytes(at("shop.job"), "the job");
  write_file_bytes(at("other.job"), "another job");
  fs::create_symlink(at("shop.job"), at("link.job"));
  fs::create_hard_link(at("shop.job"), at("hard.job"));
  RunInput input;
  std::string error;
  ASSERT_EQ(take_run_input(at("shop.job"), {100}, "", &input, &error), INPUT_OK) << error;
  EXPECT_EQ(input.read_path, at("shop.job")) << "a file is read under its own name";
  for (const char* name : {"shop.job", "link.job", "hard.job"}) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_EQ(save_file_safely(at(name), write_new_contents, &error), SAVE_IS_INPUT);
    EXPECT_NE(error.find("an input of this run"), std::string::npos) << error;
    EXPECT_EQ(check_save_target(at(name), &error), SAVE_IS_INPUT);
  }
  EXPECT_EQ(read_file_bytes(at("shop.job")), "the job");
  EXPECT_EQ(save_file_safely(at("other.job"), write_new_contents, &error), SAVE_OK) << error;
  EXPECT_EQ(last_save_backup(), at("other.BAK"));
  EXPECT_EQ(save_file_safely(at("new.job"), write_new_contents, &error), SAVE_OK) << error;
  EXPECT_EQ(last_save_backup(), "") << "a new file replaced none";
  EXPECT_FALSE(fs::exists(at("shop.BAK")));
  EXPECT_FALSE(fs::exists(at("shop.TMP")));
  forget_run_inputs();
  EXPECT_EQ(save_file_safely(at("shop.job"), write_new_contents, &error), SAVE_OK) << error;
}

// Each kind of input: opened once, refused with its kind and the name, bounded; what a stream gave
// is read from a copy, under the name it was given by in messages.
TEST_F(Files, InputsAreTakenOnceBoundedAndNamedForWhatTheyAre) {
  write_file_bytes(at("small.txt"), "12345");
  fs::create_directories(at("folder.txt"));
  ASSERT_EQ(mkfifo(at("pipe.txt").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int64_t most_bytes;
    InputResult result;
    const char* said;
  };
  const Case cases[] = {
      {"missing.txt", 100, INPUT_MISSING, "missing.txt: no such file"},
      {"folder.txt", 100, INPUT_NOT_A_FILE, "folder.txt is a folder, not a file"},
      {"small.txt", 4, INPUT_TOO_LARGE, "small.txt is larger than 4 bytes"},
      {"small.txt", 5, INPUT_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunInput input;
    std::string error;
    EXPECT_EQ(take_run_input(at(c.name), {c.most_bytes}, "", &input, &error), c.result);
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    std::string bytes;
    EXPECT_EQ(read_run_input(at(c.name), {c.most_bytes}, &bytes, &error), c.result);
  }
  // Endless input ends at the bound.
  std::string bytes, error;
  EXPECT_EQ(read_run_input("/dev/zero", {1000000}, &bytes, &error), INPUT_TOO_LARGE);
  EXPECT_NE(error.find("/dev/zero is larger than 1,000,000 bytes"), std::string::npos) << error;
  // A pipe whose writer has finished is read once, whole: a second open would wait for ever.
  fs::create_directories(at("copies"));
  for (const std::string& copy_folder : {std::string(), at("copies")}) {
    SCOPED_TRACE(copy_folder.empty() ? "copy in memory" : "copy in a folder");
    std::thread writer([&] {
      std::FILE* out = std::fopen(at("pipe.txt").c_str(), "wb");
      if (out != nullptr) std::fputs("G1 X1\n", out);
      if (out != nullptr) std::fclose(out);
    });
    RunInput input;
    const InputResult taken = take_run_input(at("pipe.txt"), {100}, copy_folder, &input, &error);
    writer.join();
    ASSERT_EQ(taken, INPUT_OK) << error;
    EXPECT_NE(input.read_path, at("pipe.txt"));
    EXPECT_EQ(read_file_bytes(input.read_path), "G1 X1\n");
    EXPECT_EQ(read_file_bytes(input.read_path), "G1 X1\n") << "the copy reads again";
    EXPECT_EQ(with_input_names("line 3 of " + input.read_path + " is bad"),
              "line 3 of " + at("pipe.txt") + " is bad");
    EXPECT_EQ(save_file_safely(at("pipe.txt"), write_new_contents, &error), SAVE_IS_INPUT);
    if (!copy_folder.empty()) fs::remove(input.read_path);
  }
}

// A name of one of the process's open descriptors is written through it, where it stands: a
// file opened for appending keeps what it had, and nothing is put in its place.
TEST_F(Files, ANameOfAnOpenDescriptorIsWrittenThroughIt) {
  write_file_bytes(at("log.txt"), "before\n");
  const int fd = ::open(at("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const struct stat before = [&] { struct stat s{}; ::stat(at("log.txt").c_str(), &s); return s; }();
  fs::create_symlink("/proc/self/fd/" + std::to_string(fd), at("to-log"));
  std::string error;
  for (const std::string& name : {"/dev/fd/" + std::to_string(fd), at("to-log")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(save_file_safely(name, write_new_contents, &error), SAVE_OK) << error;
  }
  ::close(fd);
  EXPECT_EQ(read_file_bytes(at("log.txt")), "before\nnew contents herenew contents here");
  struct stat after {};
  ::stat(at("log.txt").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
  EXPECT_FALSE(fs::exists(at("log.BAK")));
  // A descriptor that is not open is refused with the system's reason.
  EXPECT_EQ(save_file_safely("/dev/fd/999", write_new_contents, &error), SAVE_CANNOT_CREATE);
  EXPECT_NE(error.find("Bad file descriptor"), std::string::npos) << error;
}

TEST_F(Files, SaveIntoAMissingFolderCannotCreate) {
  std::string error;
  EXPECT_EQ(save_file_safely(at("missing/job.job"), write_new_contents, &error),
            SAVE_CANNOT_CREATE);
  EXPECT_NE(error.find("missing/job.TMP"), std::string::npos) << error;
}

}  // namespace

// ---- data files of the program folder ----

static std::string read_stream(FILE* stream) {
  std::string text;
  char buffer[64];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, got);
  return text;
}

TEST_F(Files, DataFileWrittenTruncatedReadAndDeleted) {
  set_program_folder_for_tests(folder_);
  FILE* out = open_data_file("ERASE_ME.V3D", true);
  ASSERT_NE(out, nullptr);
  std::fputs("a longer first text", out);
  std::fclose(out);
  out = open_data_file("ERASE_ME.V3D", true);  // writing again starts the file anew
  ASSERT_NE(out, nullptr);
  std::fputs("short", out);
  std::fclose(out);
  EXPECT_EQ(fs::status(at("ERASE_ME.V3D")).permissions() & fs::perms::owner_read,
            fs::perms::owner_read);

  FILE* in = open_data_file("ERASE_ME.V3D", false);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(read_stream(in), "short");
  EXPECT_EQ(std::fputs("x", in), EOF);  // read-only
  std::fclose(in);

  EXPECT_EQ(delete_data_file("ERASE_ME.V3D"), 0);
  EXPECT_FALSE(fs::exists(at("ERASE_ME.V3D")));
  EXPECT_EQ(delete_data_file("ERASE_ME.V3D"), 0);  // already gone is no failure
  EXPECT_EQ(open_data_file("ERASE_ME.V3D", false), nullptr);
}

TEST_F(Files, DataFileNamesStayInTheProgramFolder) {
  const std::string inner = at("program");
  fs::create_directory(inner);
  set_program_folder_for_tests(inner);
  { std::FILE* f = std::fopen(at("outside.txt").c_str(), "w"); std::fclose(f); }
  for (const char* name : {"", ".", "..", "../outside.txt", "sub/x.txt", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open_data_file(name, false), nullptr);
    EXPECT_EQ(open_data_file(name, true), nullptr);
    EXPECT_EQ(delete_data_file(name), -1);
  }
  EXPECT_TRUE(fs::exists(at("outside.txt")));
}

TEST_F(Files, DataFileDeleteFailureIsTold) {
  set_program_folder_for_tests(folder_);
  fs::create_directory(at("FOLDER.TMP"));  // a folder of that name cannot be unlinked
  EXPECT_EQ(delete_data_file("FOLDER.TMP"), -1);
  EXPECT_TRUE(fs::exists(at("FOLDER.TMP")));
}

// The old file's second name goes once the backup has the old file: also where the backup was a
// name of the old file already, so that the rename onto it changed nothing and left both names.
TEST_F(Files, SaveLeavesNoSecondNameBesideTheBackup) {
  struct Case {
    const char* label;
    bool backup_is_a_link;  // job.BAK is another name of job.job before the save
  };
  for (const Case& c : {Case{"a separate backup", false}, Case{"a backup linked to the file", true}}) {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    write_file_bytes(at("job.job"), "old contents");
    if (c.backup_is_a_link) fs::create_hard_link(at("job.job"), at("job.BAK"));
    else write_file_bytes(at("job.BAK"), "older backup");
    std::string error;
    EXPECT_EQ(save_file_safely(at("job.job"), write_new_contents, &error), SAVE_OK) << c.label << error;
    EXPECT_EQ(read_file_bytes(at("job.job")), "new contents here") << c.label;
    EXPECT_EQ(read_file_bytes(at("job.BAK")), "old contents") << c.label;
    EXPECT_EQ(last_save_backup(), at("job.BAK")) << c.label;
    EXPECT_EQ(names(), (std::vector<std::string>{"job.BAK", "job.job"})) << c.label;
  }
}
