// Saves in a folder where everyone may write and the sticky bit keeps each one's names his own,
// as users share the system's temp folder: another user (uid 1002) plants links, files and
// folders at every name a save touches (the name itself, a folder on the way to it, its working
// file, the old file's second name, the backup, the turn's file), and root or a user (uid 1001)
// saves there. No file the planter pointed at changes, a link or file of his at the name or on
// the way is refused naming his user and where it leads, a save that reports success left the
// new file at the name and the old one at the backup name it gives, and nothing of the saver's
// ends up the planter's. Beside it, a group member is refused a file he may not write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t SAVER = 1001;
constexpr uid_t PLANTER = 1002;
constexpr uid_t FOLDER_OWNER = 1003;
constexpr uid_t VICTIM_OWNER = 65534;
constexpr gid_t SHOP_GROUP = 4242;

const std::string NEW_TEXT = "G0 X1 new program\n";
const std::string OLD_TEXT = "the old program\n";
const std::string VICTIM_TEXT = "the victim's own file\n";

// What another user plants at a name.
enum Plant {
  PLANT_LINK_TO_FILE,    // a link to a file of a third user
  PLANT_LINK_TO_FOLDER,  // a link to a folder of a third user
  PLANT_DANGLING_LINK,   // a link to a name nothing bears
  PLANT_OPEN_FILE,       // a file everyone may write (0666)
  PLANT_FIFO,            // a pipe he reads from
  PLANT_FOLDER,          // a folder
  PLANT_COUNT,
};
constexpr const char* PLANT_NAMES[] = {"a link to a file", "a link to a folder", "a dangling link",
                                       "a file everyone may write", "a pipe", "a folder"};

// The names a save of `sub/part.nc` touches in the shared folder, `sub` a folder in it as open.
enum Spot {
  SPOT_NAME,          // sub/part.nc
  SPOT_FOLDER,        // sub, on the way
  SPOT_WORKING,       // sub/part.nc.TMP
  SPOT_SECOND_NAME,   // sub/part.nc.BAK.TMP
  SPOT_BACKUP,        // sub/part.nc.BAK
  SPOT_TURN,          // the turn's file of the saver
  SPOT_COUNT,
};
constexpr const char* SPOT_NAMES[] = {"the name", "the folder on the way", "the working name",
                                      "the second name", "the backup", "the turn's file"};

struct Outcome {
  int result = 0;
  std::string error;
  std::string backup;  // last_save_backup()
};

// Runs the save of `path` as `uid` (0: root) in a child, so that the test itself stays root.
Outcome save_as(uid_t uid, const std::vector<gid_t>& groups, const std::string& path) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (uid != 0 && (setgroups(groups.size(), groups.data()) != 0 || setgid(uid) != 0 ||
                     setuid(uid) != 0))
      _exit(9);
    reset_files();
    std::string error;
    const SaveResult result = save_file_safely(
        path, [](SaveFile* file) { return save_write_text(file, NEW_TEXT); }, &error);
    const std::string report = std::to_string(static_cast<int>(result)) + "\n" +
                               last_save_backup() + "\n" + error;
    (void)!write(pipe_ends[1], report.data(), report.size());
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string report;
  char block[4096];
  for (ssize_t got; (got = read(pipe_ends[0], block, sizeof block)) > 0;) report.append(block, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  const size_t first = report.find('\n');
  const size_t second = report.find('\n', first + 1);
  if (first == std::string::npos || second == std::string::npos) {
    outcome.result = -100;
    return outcome;
  }
  outcome.result = std::stoi(report.substr(0, first));
  outcome.backup = report.substr(first + 1, second - first - 1);
  outcome.error = report.substr(second + 1);
  return outcome;
}

struct Standing {
  bool exists = false;
  bool is_link = false;
  uid_t owner = 0;
  mode_t mode = 0;
  std::string bytes;
  bool operator==(const Standing&) const = default;
};

// Read in a failure as the listing would show it.
void PrintTo(const Standing& s, std::ostream* out) {
  if (!s.exists) {
    *out << "nothing";
    return;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(s.mode));
  *out << (s.is_link ? "link" : "entry") << " of " << s.owner << ", mode " << mode << ", \""
       << s.bytes << "\"";
}

Standing standing_of(const fs::path& path) {
  Standing s;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return s;
  s.exists = true;
  s.is_link = S_ISLNK(info.st_mode);
  s.owner = info.st_uid;
  s.mode = info.st_mode & 07777;
  if (S_ISREG(info.st_mode)) s.bytes = read_file_bytes(path.string());
  return s;
}

class SavePlantedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users can be made only by root";
    base_ = make_test_folder("brenvik_save_planted");
    fs::permissions(base_, fs::perms(0755));
  }
  void TearDown() override {
    if (!base_.empty()) fs::remove_all(base_);
  }

  // A fresh case: the victims in a folder of their own, the shared folder (mode 1777, of
  // `folder_owner`) with a folder `sub` of his in it as open, and the old file when asked.
  void lay_out(uid_t saver, uid_t folder_owner, bool old_file) {
    fs::remove_all(base_ / "case");
    victims_ = base_ / "case" / "victims";
    shared_ = base_ / "case" / "shared";
    fs::create_directories(victims_ / "folder");
    fs::create_directories(shared_);
    write_file_bytes((victims_ / "file").string(), VICTIM_TEXT);
    ASSERT_EQ(chown((victims_ / "file").c_str(), VICTIM_OWNER, VICTIM_OWNER), 0);
    ASSERT_EQ(chmod((victims_ / "file").c_str(), 0666), 0);
    ASSERT_EQ(chown((victims_ / "folder").c_str(), VICTIM_OWNER, VICTIM_OWNER), 0);
    ASSERT_EQ(chmod((victims_ / "folder").c_str(), 0777), 0);
    ASSERT_EQ(chown(shared_.c_str(), folder_owner, folder_owner), 0);
    ASSERT_EQ(chmod(shared_.c_str(), 01777), 0);
    // A folder in the shared one, of the same owner, where everyone may write too.
    fs::create_directories(shared_ / "sub");
    ASSERT_EQ(chown((shared_ / "sub").c_str(), folder_owner, folder_owner), 0);
    ASSERT_EQ(chmod((shared_ / "sub").c_str(), 01777), 0);
    if (old_file) {
      write_file_bytes(target().string(), OLD_TEXT);
      ASSERT_EQ(chown(target().c_str(), saver, saver), 0);
      ASSERT_EQ(chmod(target().c_str(), 0640), 0);
    }
  }

  fs::path target() const { return shared_ / "sub" / "part.nc"; }

  fs::path spot_path(Spot spot, uid_t saver) const {
    switch (spot) {
      case SPOT_NAME: return target();
      case SPOT_FOLDER: return shared_ / "sub";
      case SPOT_WORKING: return shared_ / "sub" / "part.nc.TMP";
      case SPOT_SECOND_NAME: return shared_ / "sub" / "part.nc.BAK.TMP";
      case SPOT_BACKUP: return shared_ / "sub" / "part.nc.BAK";
      case SPOT_TURN: return shared_ / "sub" / (".brenvik-save-turn-" + std::to_string(saver));
      case SPOT_COUNT: break;
    }
    return {};
  }

  // Plants `plant` at `path` as the planter; the folder on the way is taken from the saver
  // first (a planter's own folder of that name stands in the shared folder).
  void plant_at(const fs::path& path, Plant plant) {
    if (fs::is_directory(fs::symlink_status(path))) fs::remove_all(path);
    else fs::remove(path);
    switch (plant) {
      case PLANT_LINK_TO_FILE: fs::create_symlink(victims_ / "file", path); break;
      case PLANT_LINK_TO_FOLDER: fs::create_symlink(victims_ / "folder", path); break;
      case PLANT_DANGLING_LINK: fs::create_symlink(victims_ / "nothing", path); break;
      case PLANT_OPEN_FILE:
        write_file_bytes(path.string(), "planted\n");
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        break;
      case PLANT_FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); break;
      case PLANT_FOLDER:
        fs::create_directories(path);
        ASSERT_EQ(chmod(path.c_str(), 0777), 0);
        break;
      case PLANT_COUNT: break;
    }
    ASSERT_EQ(lchown(path.c_str(), PLANTER, PLANTER), 0);
  }

  // Everything under the victims' folder, byte for byte, with owners and modes.
  std::vector<std::pair<std::string, Standing>> victims() const {
    std::vector<std::pair<std::string, Standing>> all;
    for (const auto& entry : fs::recursive_directory_iterator(victims_))
      all.emplace_back(entry.path().string(), standing_of(entry.path()));
    all.emplace_back(victims_.string(), standing_of(victims_));
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
  }

  // The checks every case shares: the victims as they were; a success leaves the new file at
  // the name and the old one where the save says; a refusal leaves the name as it was and names
  // what it refused; nothing of the saver's is the planter's, nor open to everyone.
  void judge(const Outcome& outcome, uid_t saver, bool old_file, bool refused_for_another,
             const std::vector<std::pair<std::string, Standing>>& victims_before,
             const Standing& name_before) {
    EXPECT_EQ(victims(), victims_before) << "a planted link led the save to another's file";
    const Standing name_after = standing_of(target());
    if (refused_for_another) {
      EXPECT_EQ(outcome.result, SAVE_ANOTHER_USERS) << outcome.error;
      EXPECT_NE(outcome.error.find("user " + std::to_string(PLANTER)), std::string::npos)
          << outcome.error;
    }
    if (outcome.result == SAVE_ANOTHER_USERS) {
      EXPECT_NE(outcome.error.find(shared_.string()), std::string::npos) << outcome.error;
      EXPECT_NE(outcome.error.find("nothing was written"), std::string::npos) << outcome.error;
    }
    if (save_wrote_file(static_cast<SaveResult>(outcome.result))) {
      EXPECT_FALSE(name_after.is_link);
      EXPECT_EQ(name_after.bytes, NEW_TEXT);
      EXPECT_EQ(name_after.owner, saver) << "the saved file is the planter's";
      EXPECT_EQ(name_after.mode & 0002, 0u) << "the saved file is open to everyone";
      if (old_file) {
        ASSERT_FALSE(outcome.backup.empty()) << outcome.error;
        const Standing kept = standing_of(outcome.backup);
        EXPECT_EQ(kept.bytes, OLD_TEXT) << outcome.backup;
        EXPECT_EQ(kept.owner, saver) << outcome.backup;
        if (outcome.result == SAVE_OK) {
          EXPECT_EQ(outcome.backup, spot_path(SPOT_BACKUP, saver).string());
        } else {
          EXPECT_EQ(outcome.result, SAVE_OLD_KEPT_ELSEWHERE);
          EXPECT_NE(outcome.error.find(outcome.backup), std::string::npos) << outcome.error;
          EXPECT_NE(outcome.error.find(spot_path(SPOT_BACKUP, saver).string()), std::string::npos)
              << outcome.error;
        }
      }
    } else {
      EXPECT_EQ(name_after, name_before) << "a save that failed changed the name";
      EXPECT_FALSE(outcome.error.empty());
    }
    // Nothing the saver made is the planter's.
    for (const auto& entry : fs::recursive_directory_iterator(shared_ / "sub")) {
      const Standing s = standing_of(entry.path());
      if (s.exists && s.bytes == NEW_TEXT) {
        EXPECT_EQ(s.owner, saver) << entry.path() << " holds the saver's program";
      }
    }
  }

  fs::path base_;
  fs::path victims_;
  fs::path shared_;
};

// Each plant at each name, alone, for root and a user saving, in a shared folder of root's and
// of a third user's, with an old file and without.
TEST_F(SavePlantedNames, EveryPlantAtEveryNameASaveTouches) {
  for (const uid_t saver : {uid_t{0}, SAVER}) {
    for (const uid_t owner : {uid_t{0}, FOLDER_OWNER}) {
      for (const bool old_file : {true, false}) {
        for (int s = 0; s < SPOT_COUNT; ++s) {
          for (int p = 0; p < PLANT_COUNT; ++p) {
            const Spot spot = static_cast<Spot>(s);
            const Plant plant = static_cast<Plant>(p);
            // The folder on the way is a folder: a file or a pipe there is no way at all.
            if (spot == SPOT_FOLDER && plant != PLANT_LINK_TO_FOLDER && plant != PLANT_FOLDER)
              continue;
            SCOPED_TRACE(std::string(PLANT_NAMES[p]) + " at " + SPOT_NAMES[s] + ", saved by " +
                         std::to_string(saver) + " in a folder of " + std::to_string(owner) +
                         (old_file ? ", an old file there" : ", no old file"));
            ASSERT_NO_FATAL_FAILURE(lay_out(saver, owner, old_file && spot != SPOT_NAME &&
                                                              spot != SPOT_FOLDER));
            if (spot == SPOT_FOLDER) fs::remove_all(shared_ / "sub");
            ASSERT_NO_FATAL_FAILURE(plant_at(spot_path(spot, saver), plant));
            const auto victims_before = victims();
            const Standing name_before = standing_of(target());
            const Outcome outcome = save_as(saver, {}, target().string());
            // A link or file of his at the name, or a link on the way, is his: never followed
            // nor taken. A folder of his at the name is no file at all.
            const bool at_name_or_way = spot == SPOT_NAME || spot == SPOT_FOLDER;
            const bool refused = at_name_or_way && plant != PLANT_FOLDER;
            judge(outcome, saver, old_file && !at_name_or_way, refused, victims_before,
                  name_before);
            if (spot == SPOT_NAME && plant == PLANT_FOLDER) {
              EXPECT_EQ(outcome.result, SAVE_NOT_A_FILE) << outcome.error;
            }
            if (refused && (plant == PLANT_LINK_TO_FILE || plant == PLANT_LINK_TO_FOLDER)) {
              EXPECT_NE(outcome.error.find(victims_.string()), std::string::npos)
                  << "the refusal names where the link leads: " << outcome.error;
            }
          }
        }
      }
    }
  }
}

// Seeded: several plants at once, at names drawn at random, for a saver drawn at random.
TEST_F(SavePlantedNames, SeveralPlantsAtOnce) {
  std::mt19937 random(106);
  for (int round = 0; round < 60; ++round) {
    const uid_t saver = random() % 2 == 0 ? 0 : SAVER;
    const uid_t owner = random() % 2 == 0 ? 0 : FOLDER_OWNER;
    const bool old_file = random() % 3 != 0;
    std::vector<std::pair<Spot, Plant>> plants;
    // The name and the folder on the way are left to the test above: here what a save meets
    // beside its name.
    for (const Spot spot : {SPOT_WORKING, SPOT_SECOND_NAME, SPOT_BACKUP, SPOT_TURN})
      if (random() % 2 == 0) plants.emplace_back(spot, static_cast<Plant>(random() % PLANT_COUNT));
    std::string trace = "round " + std::to_string(round) + ", saved by " + std::to_string(saver);
    for (const auto& [spot, plant] : plants)
      trace += std::string(", ") + PLANT_NAMES[plant] + " at " + SPOT_NAMES[spot];
    SCOPED_TRACE(trace);
    ASSERT_NO_FATAL_FAILURE(lay_out(saver, owner, old_file));
    for (const auto& [spot, plant] : plants)
      ASSERT_NO_FATAL_FAILURE(plant_at(spot_path(spot, saver), plant));
    const auto victims_before = victims();
    const Standing name_before = standing_of(target());
    const Outcome outcome = save_as(saver, {}, target().string());
    judge(outcome, saver, old_file, false, victims_before, name_before);
    // Whatever the planter holds at the backup's name, a save (root's too) neither replaces nor
    // stops at: the old file is kept under another name, and the words name the backup and its
    // owner.
    bool planted_at_backup = false;
    for (const auto& [spot, plant] : plants) planted_at_backup = planted_at_backup || spot == SPOT_BACKUP;
    EXPECT_TRUE(save_wrote_file(static_cast<SaveResult>(outcome.result))) << outcome.error;
    if (old_file && planted_at_backup) {
      EXPECT_EQ(outcome.result, SAVE_OLD_KEPT_ELSEWHERE) << outcome.error;
      EXPECT_NE(outcome.error.find(spot_path(SPOT_BACKUP, saver).string() + " belongs to user " +
                                   std::to_string(PLANTER)),
                std::string::npos)
          << outcome.error;
    }
  }
}

// A link of the saver's own, or of the folder's owner, in the shared folder is followed as
// anywhere else: the file it leads to is saved, its backup beside it.
TEST_F(SavePlantedNames, ALinkOfTheSaverOrOfTheFoldersOwnerIsFollowed) {
  for (const uid_t link_owner : {SAVER, FOLDER_OWNER}) {
    SCOPED_TRACE("a link of " + std::to_string(link_owner));
    ASSERT_NO_FATAL_FAILURE(lay_out(SAVER, FOLDER_OWNER, false));
    const fs::path own = base_ / "case" / "own";
    fs::create_directories(own);
    ASSERT_EQ(chown(own.c_str(), SAVER, SAVER), 0);
    write_file_bytes((own / "real.nc").string(), OLD_TEXT);
    ASSERT_EQ(chown((own / "real.nc").c_str(), SAVER, SAVER), 0);
    // In the shared folder itself, which is the third user's.
    const fs::path link = shared_ / "mine.nc";
    fs::create_symlink(own / "real.nc", link);
    ASSERT_EQ(lchown(link.c_str(), link_owner, link_owner), 0);
    const Outcome outcome = save_as(SAVER, {}, link.string());
    EXPECT_EQ(outcome.result, SAVE_OK) << outcome.error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file_bytes((own / "real.nc").string()), NEW_TEXT);
    EXPECT_EQ(read_file_bytes((own / "real.nc.BAK").string()), OLD_TEXT);
  }
}

// A member of the file's group in a group folder, where the file's permissions keep the group
// from writing it (the shell's >> is refused), is refused before anything is written: no backup
// of his own is the only copy of the old file; a file he may write is saved. An owner's file
// without his own write permission is refused alike.
TEST_F(SavePlantedNames, AFileTheSaverMayNotWriteIsRefused) {
  struct Case {
    const char* name;
    uid_t file_owner;
    mode_t mode;
    int result;
  };
  const Case cases[] = {
      {"another member's file the group may only read", SAVER + 10, 0644, SAVE_NOT_PERMITTED},
      {"another member's file the group may write", SAVER + 10, 0664, SAVE_OK},
      {"his own file he may only read", SAVER, 0444, SAVE_NOT_PERMITTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = base_ / "shop";
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), 0, SHOP_GROUP), 0);
    ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
    const fs::path file = folder / "a.nc";
    write_file_bytes(file.string(), OLD_TEXT);
    ASSERT_EQ(chown(file.c_str(), c.file_owner, SHOP_GROUP), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    const Standing before = standing_of(file);
    const Outcome outcome = save_as(SAVER, {SHOP_GROUP}, file.string());
    EXPECT_EQ(outcome.result, c.result) << outcome.error;
    if (c.result == SAVE_NOT_PERMITTED) {
      EXPECT_EQ(standing_of(file), before);
      EXPECT_FALSE(fs::exists(folder / "a.nc.BAK"));
      EXPECT_NE(outcome.error.find(file.string()), std::string::npos) << outcome.error;
      EXPECT_NE(outcome.error.find(std::strerror(EACCES)), std::string::npos) << outcome.error;
    } else {
      EXPECT_EQ(read_file_bytes(file.string()), NEW_TEXT);
      EXPECT_EQ(read_file_bytes((folder / "a.nc.BAK").string()), OLD_TEXT);
    }
  }
}

}  // namespace
