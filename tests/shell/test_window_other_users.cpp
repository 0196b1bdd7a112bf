// The window's saves among other users, the whole program run headless as the user (1001, through
// setpriv) or as root in a folder where everyone may write and each keeps his own names: a link
// another user (1002) planted at the job's name, or a file of his everyone may write, is refused
// after the "Replace it?" question with the link's owner and target, or the file's owner, on the
// screen; his file at the job's backup name leaves the job saved and its old file kept under
// another name, told on the screen; the preferences the program saves at its close whose backup
// cannot take its name (the fault injector fails the rename) say so on the screen too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t USER = 1001;
constexpr uid_t PLANTER = 1002;
constexpr uid_t THIRD = 1003;

// A new inch job's rectangle typed on the Drawing page: the job has changes and no name.
constexpr char RECTANGLE[] =
    "wait 300\nmove 200 500\ntype 1,1\nkey Enter\ntype 3,1\nkey Enter\ntype 3,2\nkey Enter\n"
    "type 1,2\nkey Enter\ntype c\nkey Enter\nwait 300\n";
// A triangle besides, so that the job has changes again.
constexpr char ONE_MORE_SHAPE[] =
    "type 5,5\nkey Enter\ntype 6,5\nkey Enter\ntype 6,6\nkey Enter\ntype c\nkey Enter\nwait 300\n";
// The pointer off every box, so that it covers no word of one, and the screen's dump.
std::string dump(const std::string& name) { return "move 1020 760\nwait 100\ndump " + name + "\n"; }
// Ctrl+S on a job without a name: its name in the file browser, then the answer to a question.
// The pointer goes to the window's corner first, where it covers no word of a box.
std::string save_as(const std::string& name, const std::string& answer) {
  return "move 1020 760\nwait 100\nkey Ctrl+S\nwait 300\ntype " + name + "\nkey Enter\nwait 600\n" +
         (answer.empty() ? "" : "type " + answer + "\nwait 1500\n");
}

// Text without its blanks, so that words a box wraps anywhere (a long path among them) are
// found as they were written.
std::string squeezed(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == 0xE2) {  // a cell the face does not read, or a box's edge
      at += 3;
      continue;
    }
    if (c != '\n' && c != ' ') out += static_cast<char>(c);
    ++at;
  }
  return out;
}

// The screen's text of a dump, squeezed.
std::string words_on(const fs::path& dump) { return squeezed(read_file_bytes(dump.string())); }

// Whether the words stand on the screen. The program's pointer stays where a question's box put
// it and may cover one cell of the next box's words: one character of them may be missing.
::testing::AssertionResult on_screen(const std::string& screen, const std::string& words) {
  const std::string needle = squeezed(words);
  bool found = screen.find(needle) != std::string::npos;
  for (size_t hidden = 0; !found && hidden < needle.size(); ++hidden)
    found = screen.find(needle.substr(0, hidden) + needle.substr(hidden + 1)) != std::string::npos;
  if (found) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << words << "\" is not on the screen: " << screen;
}

class WindowOtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users can be made only by root";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    folder_ = make_test_folder("brenvik_window_other_users");
    fs::permissions(folder_, fs::perms(0755));
    shared_ = folder_ / "shared";
    fs::create_directories(shared_);
    ASSERT_EQ(chmod(shared_.c_str(), 01777), 0);
    program_ = folder_ / "program";
    copy_program_data_files(BRENVIK_PROGRAM_DIR, program_);
    out_ = folder_ / "out";
    fs::create_directories(out_);
    for (const fs::path& p : {program_, out_}) {
      ASSERT_EQ(chown(p.c_str(), USER, USER), 0);
      for (const auto& entry : fs::directory_iterator(p))
        ASSERT_EQ(chown(entry.path().c_str(), USER, USER), 0);
    }
    victim_ = folder_ / "victims" / "precious.cfg";
    fs::create_directories(victim_.parent_path());
    write_file_bytes(victim_.string(), "the third user's own\n");
    ASSERT_EQ(chown(victim_.c_str(), THIRD, THIRD), 0);
    ASSERT_EQ(chmod(victim_.c_str(), 0666), 0);
  }
  void TearDown() override {
    if (!folder_.empty() && !HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  // Runs the script from the shared folder, as `uid` (0: root), with `faults` for the injector.
  int run(const std::string& script, uid_t uid, const std::string& faults = "") {
    const fs::path script_path = out_ / "script.txt";
    write_file_bytes(script_path.string(), script);
    chmod(script_path.c_str(), 0644);
    std::string line = "cd " + shell_quoted_path(shared_) + " && ";
    if (uid != 0)
      line += "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
              " --clear-groups ";
    line += "env";
    if (!faults.empty())
      line += " LD_PRELOAD=" + shell_quoted_path(BRENVIK_FAULT_INJECTOR) + " BRENVIK_FAULTS='" +
              faults + "' BRENVIK_FAULT_LOG=" + shell_quoted_path(out_ / "faults.txt");
    line += " " + shell_quoted_path(fs::path(BRENVIK_PROGRAM_DIR) / "brenvik-headless") +
            " --folder " + shell_quoted_path(program_) + " --out " + shell_quoted_path(out_) +
            " " + shell_quoted_path(script_path) + " 2>" + shell_quoted_path(out_ / "stderr.txt");
    const int status = std::system(line.c_str());
    return status == -1 || (status & 0x7F) != 0 ? -1 : (status >> 8) & 0xFF;
  }

  fs::path folder_, shared_, program_, out_, victim_;
};

// A link of another user's at the job's name, and a file of his everyone may write there: the
// question is asked, and after Yes the refusal stands on the screen, naming his user and where
// the link leads; nothing he planted, nor what his link leads to, changes.
TEST_F(WindowOtherUsers, AnotherUsersLinkOrFileAtTheJobsNameIsRefusedOnTheScreen) {
  struct Case {
    const char* name;
    bool link;
    uid_t saver;
    const char* words;
  };
  const Case cases[] = {
      {"a link, saved by a user", true, USER, "is a link that user 1002 made in"},
      {"a file everyone may write, saved by root", false, 0, "belongs to user 1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path job = shared_ / "part.job";
    fs::remove(job);
    if (c.link) {
      fs::create_symlink(victim_, job);
    } else {
      write_file_bytes(job.string(), "planted\n");
      ASSERT_EQ(chmod(job.c_str(), 0666), 0);
    }
    ASSERT_EQ(lchown(job.c_str(), PLANTER, PLANTER), 0);
    const std::string victim_before = read_file_bytes(victim_.string());
    const int status = run(std::string(RECTANGLE) + save_as("part", "") + dump("question") +
                               "type y\nwait 1500\n" + dump("refused") +
                               "key Enter\nwait 300\nclose\nwait 300\nkey d\n",
                           c.saver);
    EXPECT_TRUE(ended_by_itself(status)) << read_file_bytes((out_ / "stderr.txt").string());
    const std::string question = words_on(out_ / "question.txt");
    EXPECT_TRUE(on_screen(question, "part.job already exists"));
    const std::string refused = words_on(out_ / "refused.txt");
    EXPECT_TRUE(on_screen(refused, (shared_ / "part.job").string() + ": the job was not saved"));
    EXPECT_TRUE(on_screen(refused, c.words));
    if (c.link) {
      EXPECT_TRUE(on_screen(refused, "to " + victim_.string()));
      EXPECT_TRUE(fs::is_symlink(job));
    } else {
      EXPECT_EQ(read_file_bytes(job.string()), "planted\n");
      struct stat info;
      ASSERT_EQ(stat(job.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, PLANTER);
      EXPECT_EQ(info.st_mode & 07777, 0666u);
    }
    EXPECT_EQ(read_file_bytes(victim_.string()), victim_before);
    EXPECT_FALSE(fs::exists(shared_ / "part.BAK"));
  }
}

// Another user's file at the job's backup name: Ctrl+S saves the job, and the screen says that
// its old file could not become the backup and where it is kept; his file stays his.
TEST_F(WindowOtherUsers, AJobWhoseBackupNameIsAnotherUsersIsSavedAndSaysWhereItsOldFileIs) {
  write_file_bytes((shared_ / "plate.BAK").string(), "his\n");
  ASSERT_EQ(chown((shared_ / "plate.BAK").c_str(), PLANTER, PLANTER), 0);
  const int status = run(std::string(RECTANGLE) + save_as("plate", "") + ONE_MORE_SHAPE +
                             "move 1020 760\nwait 100\nkey Ctrl+S\nwait 1500\n" + dump("kept") +
                             "key Enter\nwait 300\nclose\n",
                         USER);
  EXPECT_TRUE(ended_by_itself(status)) << read_file_bytes((out_ / "stderr.txt").string());
  const std::string kept = words_on(out_ / "kept.txt");
  EXPECT_TRUE(on_screen(kept, "The job is saved. Its old file could not become its backup"));
  EXPECT_TRUE(on_screen(kept, "kept as " + (shared_ / "plate.BAK.TMP").string()));
  EXPECT_TRUE(on_screen(kept, "belongs to user 1002"));
  EXPECT_EQ(read_file_bytes((shared_ / "plate.BAK").string()), "his\n");
  // The first save is what the second kept.
  const std::string old_job = read_file_bytes((shared_ / "plate.BAK.TMP").string());
  EXPECT_FALSE(old_job.empty());
  EXPECT_NE(read_file_bytes((shared_ / "plate.job").string()), old_job);
}

// The preferences saved at the close whose backup's rename fails: the screen says the settings
// are saved and where the old file is kept, before the program ends.
TEST_F(WindowOtherUsers, ThePreferencesAtTheCloseSayWhereTheirOldFileIs) {
  // A first run leaves the preferences file that the second replaces.
  ASSERT_TRUE(ended_by_itself(run("wait 300\nclose\n", USER)));
  std::string preferences;
  for (const auto& entry : fs::directory_iterator(program_))
    if (entry.path().filename().string().rfind("KR_INIT_", 0) == 0)
      preferences = entry.path().filename().string();
  ASSERT_FALSE(preferences.empty()) << "the first run saved no preferences";
  const int status =
      run("wait 300\nclose\nwait 300\n" + dump("closing") + "key Enter\n", USER,
          "rename:/" + preferences + ".BAK=EIO");
  EXPECT_TRUE(ended_by_itself(status)) << read_file_bytes((out_ / "stderr.txt").string());
  EXPECT_NE(read_file_bytes((out_ / "faults.txt").string()).find("rename"), std::string::npos)
      << "the injector failed no rename";
  const std::string closing = words_on(out_ / "closing.txt");
  EXPECT_TRUE(on_screen(closing, "The settings are saved."));
  EXPECT_TRUE(on_screen(closing, "kept as " + (program_ / (preferences + ".BAK.TMP")).string()));
  EXPECT_TRUE(on_screen(closing, "Input/output error"));
}

}  // namespace
