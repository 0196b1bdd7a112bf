// A save meets other users: one who may only read the folder cannot hold it up, a save that waits
// for another save of the program says so, the working file is never more open than the file it
// replaces, and the saved file keeps its owner and group wherever the saver may set them (where
// it cannot, the save says so). The second user is uid 65534, made by forking while root.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uid_t OTHER_USER = 65534;
constexpr gid_t SAVE_SHOP_GROUP = 4242;  // a group the second user is a member of

std::vector<std::string> g_notices;
// A file made as a notice is told ("" none): a child holding a save's turn holds it until then.
std::string g_told_marker;
void note(const std::string& text, bool) {
  g_notices.push_back(text);
  if (!g_told_marker.empty()) write_file_bytes(g_told_marker, "");
}

class SaveOtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_files();
    g_notices.clear();
    set_save_notice(note);
    folder_ = make_test_folder("brenvik_save_other_users").string();
    fs::permissions(folder_, fs::perms(0755));
  }
  void TearDown() override {
    for (const pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    set_save_notice(nullptr);
    reset_files();
    fs::remove_all(folder_);
  }
  std::string at(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
  // Runs `work` in a child that signals through the returned pipe when `work` has done its
  // first part; the child stays until killed or `work` returns.
  pid_t start_child(const std::function<int(int ready)>& work, int* ready_read) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      _exit(work(ready[1]));
    }
    close(ready[1]);
    *ready_read = ready[0];
    children_.push_back(pid);
    return pid;
  }
  int wait_child(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::erase(children_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string folder_;
  std::vector<pid_t> children_;
};

std::string name_of_path(const std::string& path) { return fs::path(path).filename().string(); }

bool become_other_user(const std::vector<gid_t>& groups) {
  return setgroups(groups.size(), groups.data()) == 0 && setgid(OTHER_USER) == 0 &&
         setuid(OTHER_USER) == 0;
}

void signal_ready(int fd) {
  const char byte = 'r';
  (void)!write(fd, &byte, 1);
  close(fd);
}

bool wait_ready(int fd) {
  char byte = 0;
  const bool ready = read(fd, &byte, 1) == 1;
  close(fd);
  return ready;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A user who may read the folder but not write in it locks everything it can open there (the
// folder itself, and the turn file a killed save left) and stays: every save goes through at
// once, whole, and says nothing of waiting.
TEST_F(SaveOtherUsers, AReaderOfTheFolderCannotHoldASaveUp) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user can be made only by root";
  write_file_bytes(at("shop.nc"), "old program");
  write_file_bytes(at("shop.job"), "old job");
  // A save of this program killed in its turn leaves the turn's file behind.
  int held = -1;
  const pid_t killed = start_child(
      [&](int ready) {
        std::string error;
        if (!take_save_turn(folder_, &error)) return 1;
        signal_ready(ready);
        pause();
        return 0;
      },
      &held);
  ASSERT_TRUE(wait_ready(held));
  kill(killed, SIGKILL);
  wait_child(killed);
  int locked = -1;
  start_child(
      [&](int ready) {
        if (!become_other_user({})) return 2;
        const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (folder < 0 || flock(folder, LOCK_EX) != 0) return 3;
        for (const auto& entry : fs::directory_iterator(folder_)) {
          for (const int mode : {O_RDONLY, O_WRONLY, O_RDWR}) {
            const int fd = open(entry.path().c_str(), mode | O_NONBLOCK);
            if (fd < 0) continue;
            flock(fd, LOCK_EX | LOCK_NB);
            struct flock range {};
            range.l_type = mode == O_RDONLY ? F_RDLCK : F_WRLCK;
            fcntl(fd, F_OFD_SETLK, &range);
          }
        }
        signal_ready(ready);
        pause();
        return 0;
      },
      &locked);
  ASSERT_TRUE(wait_ready(locked)) << "the second user could not lock the folder";
  for (const char* name : {"shop.nc", "shop.job"}) {
    SCOPED_TRACE(name);
    const Clock::time_point start = Clock::now();
    std::string error;
    EXPECT_EQ(save_file_safely(at(name),
                               [](SaveFile* file) { return save_write_text(file, "new"); }, &error),
              SAVE_OK)
        << error;
    EXPECT_LT(seconds_since(start), 2.0);
    EXPECT_EQ(read_file_bytes(at(name)), "new");
  }
  EXPECT_EQ(read_file_bytes(at("shop.nc.BAK")), "old program");
  EXPECT_EQ(read_file_bytes(at("shop.BAK")), "old job");
  EXPECT_EQ(g_notices, std::vector<std::string>{});
  EXPECT_EQ(names(), (std::vector<std::string>{"shop.BAK", "shop.job", "shop.nc", "shop.nc.BAK"}))
      << "the turn's file a killed save left is gone with the next turn";
}

// In a folder where everyone may write and the sticky bit keeps each user's files their own (the
// system's temp folder), another user's save in its turn, and files that user makes under the
// names of this user's turn and locks, hold no save of this user up.
TEST_F(SaveOtherUsers, AnotherUserInASharedTempFolderCannotHoldASaveUp) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user can be made only by root";
  ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
  write_file_bytes(at("mine.nc"), "old");
  int locked = -1;
  start_child(
      [&](int ready) {
        if (!become_other_user({})) return 2;
        std::string error;
        if (!take_save_turn(folder_, &error)) return 3;
        // Locked unless its own turn holds it already.
        for (const std::string name : {".brenvik-save-turn", ".brenvik-save-turn-0"}) {
          const int fd = open(at(name).c_str(), O_WRONLY | O_CREAT, 0666);
          struct flock range {};
          range.l_type = F_WRLCK;
          if (fd < 0 || fchmod(fd, 0666) != 0) return 4;
          fcntl(fd, F_OFD_SETLK, &range);
        }
        signal_ready(ready);
        pause();
        return 0;
      },
      &locked);
  ASSERT_TRUE(wait_ready(locked)) << "the second user could not take its turn";
  const Clock::time_point start = Clock::now();
  std::string error;
  EXPECT_EQ(save_file_safely(at("mine.nc"),
                             [](SaveFile* file) { return save_write_text(file, "new"); }, &error),
            SAVE_OK)
      << error;
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_EQ(read_file_bytes(at("mine.nc")), "new");
  EXPECT_EQ(read_file_bytes(at("mine.nc.BAK")), "old");
  EXPECT_EQ(g_notices, std::vector<std::string>{});
}

// Another run of the program in its turn holds a save up until it is done, and the save says
// what it waits for; a run killed in its turn holds nothing up.
TEST_F(SaveOtherUsers, ASaveWaitsOnlyForAnotherSaveInItsTurnAndSaysSo) {
  struct Case {
    const char* name;
    bool killed;  // the other run is killed in its turn, else it ends its turn after a while
  };
  for (const Case& c : {Case{"the other save ends its turn", false},
                        Case{"the other save is killed in its turn", true}}) {
    SCOPED_TRACE(c.name);
    g_notices.clear();
    write_file_bytes(at("a.nc"), "old");
    int held = -1;
    const pid_t other = start_child(
        [&](int ready) {
          std::string error;
          if (!take_save_turn(folder_, &error)) return 1;
          signal_ready(ready);
          std::this_thread::sleep_for(std::chrono::milliseconds(c.killed ? 30000 : 400));
          release_save_turn();
          return 0;
        },
        &held);
    ASSERT_TRUE(wait_ready(held));
    if (c.killed) {
      kill(other, SIGKILL);
      wait_child(other);
    }
    const Clock::time_point start = Clock::now();
    std::string error;
    EXPECT_EQ(save_file_safely(at("a.nc"),
                               [](SaveFile* file) { return save_write_text(file, "new"); }, &error),
              SAVE_OK)
        << error;
    const double took = seconds_since(start);
    if (!c.killed) {
      EXPECT_EQ(wait_child(other), 0);
      EXPECT_GE(took, 0.3);
      ASSERT_EQ(g_notices.size(), 1u);
      EXPECT_EQ(g_notices[0], "waiting for another save in " + folder_ + " to finish");
    } else {
      EXPECT_LT(took, 2.0);
      EXPECT_EQ(g_notices, std::vector<std::string>{});
    }
    EXPECT_EQ(read_file_bytes(at("a.nc")), "new");
    EXPECT_EQ(read_file_bytes(at("a.nc.BAK")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.nc", "a.nc.BAK"}));
  }
}

// Another save of this user in its turn holds a save up until it is done, also where another
// user holds the name of this user's turn in a shared temp folder (it is passed over, never a
// reason to go on without the turn) and where the file system keeps no locks (the turn is the
// file its save made); so two saves of one job at once both end whole.
TEST_F(SaveOtherUsers, ASaveNeverGoesOnWithoutItsTurn) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user can be made only by root";
  struct Case {
    const char* name;
    bool planted;      // another user's file holds this user's turn's name
    int locks_answer;  // every lock of the turn fails so; 0 they work
  };
  const Case cases[] = {{"another user holds the turn's name", true, 0},
                        {"the file system keeps no locks", false, ENOLCK},
                        {"both", true, ENOLCK}};
  ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_notices.clear();
    g_files.fail_turn_locks = c.locks_answer;
    write_file_bytes(at("shop.job"), "old");
    const std::string turn = at(".brenvik-save-turn-" + std::to_string(geteuid()));
    if (c.planted) {
      int planted = -1;
      const pid_t planter = start_child(
          [&](int ready) {
            if (!become_other_user({})) return 2;
            write_file_bytes(turn, "");
            signal_ready(ready);
            return 0;
          },
          &planted);
      ASSERT_TRUE(wait_ready(planted));
      ASSERT_EQ(wait_child(planter), 0);
    }
    // The other save holds its turn until this one has said it waits (a save writes its file
    // before it asks for its turn, which on a busy machine may take longer than any fixed hold),
    // or for at most a few seconds when it never says so.
    const std::string told = at("told");
    g_told_marker = told;
    int held = -1;
    const pid_t other = start_child(
        [&](int ready) {
          std::string error;
          if (!take_save_turn(folder_, &error)) return 1;
          signal_ready(ready);
          const Clock::time_point holding = Clock::now();
          while (!fs::exists(told) && seconds_since(holding) < 5.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          release_save_turn();
          return 0;
        },
        &held);
    ASSERT_TRUE(wait_ready(held));
    const Clock::time_point start = Clock::now();
    std::string error;
    EXPECT_EQ(save_file_safely(at("shop.job"),
                               [](SaveFile* file) { return save_write_text(file, "new"); }, &error),
              SAVE_OK)
        << error;
    EXPECT_GE(seconds_since(start), 0.2) << "the save went on while another held the turn";
    EXPECT_EQ(wait_child(other), 0);
    EXPECT_EQ(g_notices, std::vector<std::string>{"waiting for another save in " + folder_ +
                                                  " to finish"});
    EXPECT_EQ(read_file_bytes(at("shop.job")), "new");
    EXPECT_EQ(read_file_bytes(at("shop.BAK")), "old");
    std::vector<std::string> left = {"shop.BAK", "shop.job"};
    if (c.planted) left.insert(left.begin(), name_of_path(turn));
    g_told_marker.clear();
    fs::remove(told);
    EXPECT_EQ(names(), left) << "a turn's file was left, or another user's was taken";
    fs::remove(turn);
    fs::remove(at("shop.BAK"));
  }
}

// Where another user holds every name of this user's turn, the save says so and writes
// nothing.
TEST_F(SaveOtherUsers, TurnNamesAllHeldByAnotherUserAreSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user can be made only by root";
  ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
  write_file_bytes(at("shop.job"), "old");
  int planted = -1;
  const pid_t planter = start_child(
      [&](int ready) {
        if (!become_other_user({})) return 2;
        const std::string turn = at(".brenvik-save-turn-" + std::to_string(0));
        write_file_bytes(turn, "");
        for (int i = 1; i < 64; ++i) fs::create_directory(turn + "." + std::to_string(i));
        signal_ready(ready);
        return 0;
      },
      &planted);
  ASSERT_TRUE(wait_ready(planted));
  ASSERT_EQ(wait_child(planter), 0);
  std::string error;
  EXPECT_EQ(save_file_safely(at("shop.job"),
                             [](SaveFile* file) { return save_write_text(file, "new"); }, &error),
            SAVE_ANOTHER_USERS);
  EXPECT_NE(error.find("user nobody"), std::string::npos) << error;
  EXPECT_EQ(read_file_bytes(at("shop.job")), "old");
  EXPECT_FALSE(fs::exists(at("shop.BAK")));
}

// The working file is seen by the writer before its first byte: no more open than the file it
// replaces (a private file stays private while it is written); a new file as the umask says.
TEST_F(SaveOtherUsers, AWorkingFileIsNeverMoreOpenThanTheFileItReplaces) {
  struct Case {
    std::optional<mode_t> old_mode;  // none: a new file
    mode_t umask_bits;
    mode_t mode;  // while written and after
  };
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 022, 0640}, {0644, 077, 0644}, {0400, 022, 0400},
      {std::nullopt, 077, 0600}, {std::nullopt, 022, 0644},
  };
  for (const Case& c : cases) {
    char trace[64];
    std::snprintf(trace, sizeof trace, "old mode %s%o, umask %03o", c.old_mode ? "0" : "none ",
                  c.old_mode.value_or(0), c.umask_bits);
    SCOPED_TRACE(trace);
    fs::remove(at("private.nc"));
    fs::remove(at("private.nc.BAK"));
    if (c.old_mode) {
      write_file_bytes(at("private.nc"), "old");
      chmod(at("private.nc").c_str(), *c.old_mode);
    }
    const mode_t was = umask(c.umask_bits);
    mode_t while_written = 0;
    std::string error;
    const SaveResult result = save_file_safely(
        at("private.nc"),
        [&](SaveFile* file) {
          struct stat info;
          if (fstat(fileno(file->stream), &info) != 0) return false;
          while_written = info.st_mode & 07777;
          return save_write_text(file, "secret");
        },
        &error);
    umask(was);
    EXPECT_EQ(result, SAVE_OK) << error;
    EXPECT_EQ(while_written, c.mode);
    struct stat after;
    ASSERT_EQ(stat(at("private.nc").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
  }
}

// Root saving another user's file leaves it theirs, owner and group.
TEST_F(SaveOtherUsers, RootSavingAUsersFileLeavesItTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  for (const char* name : {"theirs.nc", "theirs.job"}) {
    SCOPED_TRACE(name);
    write_file_bytes(at(name), "old");
    ASSERT_EQ(chown(at(name).c_str(), OTHER_USER, OTHER_USER), 0);
    ASSERT_EQ(chmod(at(name).c_str(), 0640), 0);
    std::string error;
    EXPECT_EQ(save_file_safely(at(name),
                               [](SaveFile* file) { return save_write_text(file, "new"); }, &error),
              SAVE_OK)
        << error;
    struct stat after;
    ASSERT_EQ(stat(at(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, OTHER_USER);
    EXPECT_EQ(after.st_gid, OTHER_USER);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file_bytes(at(name)), "new");
  }
  EXPECT_EQ(g_notices, std::vector<std::string>{});
}

// A member of the file's group saving a file of another member in a group folder: the file keeps
// its group and permissions, so its owner can still write it; its owner this user may not set,
// and the save says so, naming the file.
TEST_F(SaveOtherUsers, AGroupMemberKeepsTheGroupAndIsToldOfTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user can be made only by root";
  ASSERT_EQ(chown(folder_.c_str(), 0, SAVE_SHOP_GROUP), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0775), 0);
  write_file_bytes(at("a.nc"), "old");
  ASSERT_EQ(chown(at("a.nc").c_str(), 1001, SAVE_SHOP_GROUP), 0);
  ASSERT_EQ(chmod(at("a.nc").c_str(), 0664), 0);
  int told = -1;
  const pid_t member = start_child(
      [&](int out) {
        if (!become_other_user({SAVE_SHOP_GROUP})) return 2;
        set_save_notice([](const std::string& text, bool) { g_notices.push_back(text); });
        g_notices.clear();
        std::string error;
        const SaveResult result = save_file_safely(
            at("a.nc"), [](SaveFile* file) { return save_write_text(file, "new"); }, &error);
        for (const std::string& text : g_notices) {
          const std::string line = text + "\n";
          (void)!write(out, line.data(), line.size());
        }
        close(out);
        return result == SAVE_OK ? 0 : 1;
      },
      &told);
  std::string notices;
  char buffer[512];
  for (ssize_t got; (got = read(told, buffer, sizeof buffer)) > 0;) notices.append(buffer, got);
  close(told);
  EXPECT_EQ(wait_child(member), 0);
  struct stat after;
  ASSERT_EQ(stat(at("a.nc").c_str(), &after), 0);
  EXPECT_EQ(read_file_bytes(at("a.nc")), "new");
  EXPECT_EQ(after.st_gid, SAVE_SHOP_GROUP);
  EXPECT_EQ(after.st_uid, OTHER_USER);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_NE(notices.find(at("a.nc")), std::string::npos) << notices;
  EXPECT_NE(notices.find("not to user 1001"), std::string::npos) << notices;
  EXPECT_EQ(notices.find("group"), std::string::npos) << "the group was kept: " << notices;
  EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 1) << notices;
}

}  // namespace
