// A save among other users, whatever they do between its steps. In a folder where everyone may
// write and the sticky bit keeps each one's names his own, another user (1002) plants a link to a
// file of the saver's own, or of root's in a folder he may not write, at the name being saved or
// at its backup's name: in a gap held open at each call of the save in turn (the fault injector,
// loaded into a program that saves, holds one call of each save while the link is planted), and
// racing saves in a loop. No save is ever led by the link, nothing the planter owns is removed,
// and a save that says it saved left its file where it says. Beside it, what another user holds
// at the backup's name is passed over and said, by root as by anyone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace save_walk_cases {
namespace {

namespace fs = std::filesystem;

constexpr uid_t THE_SAVER = 1001;
constexpr uid_t THE_PLANTER = 1002;
const std::string SAVED_TEXT = "G0 X1 the saver's new program\n";
const std::string KEPT_TEXT = "the saver's old program\n";
const std::string PRECIOUS_TEXT = "the saver's precious settings\n";
// More calls than a save makes: the rounds past its last call hold nothing, which shows that
// every call was held.
constexpr int ROUNDS_MOST = 120;

// What a save reported.
struct Reported {
  int result = -100;
  std::string backup;
  std::string words;
};

// "RESULT\tBACKUP\tWORDS", as the saving program prints it.
Reported parse_report(const std::string& line) {
  Reported r;
  const size_t first = line.find('\t');
  const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
  if (second == std::string::npos) return r;
  r.result = std::atoi(line.substr(0, first).c_str());
  r.backup = line.substr(first + 1, second - first - 1);
  r.words = line.substr(second + 1);
  return r;
}

bool become(uid_t uid) {
  if (uid == 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
}

std::string read_all(int fd) {
  std::string text;
  char block[4096];
  for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) text.append(block, got);
  close(fd);
  return text;
}

int status_of(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where a thing stands: what it is, whose, what it holds or where it leads.
struct Standing {
  bool exists = false;
  bool is_link = false;
  uid_t owner = 0;
  ino_t inode = 0;
  std::string content;  // a file's bytes, a link's target
  bool operator==(const Standing&) const = default;
};

// Read in a failure as a listing would show it.
void PrintTo(const Standing& s, std::ostream* out) {
  if (!s.exists) {
    *out << "nothing";
    return;
  }
  *out << (s.is_link ? "a link" : "an entry") << " of " << s.owner << ", \"" << s.content << "\"";
}

Standing standing_of(const fs::path& path) {
  Standing s;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return s;
  s.exists = true;
  s.is_link = S_ISLNK(info.st_mode);
  s.owner = info.st_uid;
  s.inode = info.st_ino;
  if (s.is_link) s.content = fs::read_symlink(path).string();
  else if (S_ISREG(info.st_mode)) s.content = read_file_bytes(path.string());
  return s;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One case's folders: the saver's home with his precious file, root's folder the planter may
// not write with root's, and the shared folder (01777, root's), with the saver's old file there
// when asked.
struct Layout {
  fs::path home, guarded, shared;
  uid_t saver = 0;
  bool old_file = false;
  std::vector<std::pair<std::string, Standing>> victims_before;

  fs::path target() const { return shared / "new.nc"; }
  fs::path backup() const { return shared / "new.nc.BAK"; }
  // The file the planter would have the save replace: the saver's own, or root's.
  fs::path victim() const { return saver == 0 ? guarded / "precious.cfg" : home / "precious.cfg"; }

  std::vector<std::pair<std::string, Standing>> victims() const {
    std::vector<std::pair<std::string, Standing>> all;
    for (const fs::path& folder : {home, guarded}) {
      all.emplace_back(folder.string(), Standing{true, false, 0, 0, ""});
      for (const std::string& name : names_in(folder))
        all.emplace_back((folder / name).string(), standing_of(folder / name));
    }
    return all;
  }

  // The planter's link at `at` to the victim, his from the start.
  bool plant_link(const fs::path& at) const {
    if (symlink(victim().c_str(), at.c_str()) != 0) return false;
    return lchown(at.c_str(), THE_PLANTER, THE_PLANTER) == 0;
  }

  // The checks every save shares: the victims as they were, the planter's thing as he left it,
  // a save that says it saved left its file at the name and the old one where it says, a failed
  // one left no new file at the name, and nothing else is left in the shared folder.
  void judge(const Reported& r, const fs::path& planted_at, const Standing& planted) const {
    EXPECT_EQ(victims(), victims_before) << "a planted link led the save: " << r.words;
    if (planted.exists) {
      EXPECT_EQ(standing_of(planted_at), planted) << "the planter's thing was changed";
    }
    const Standing now = standing_of(target());
    if (save_wrote_file(static_cast<SaveResult>(r.result))) {
      EXPECT_FALSE(now.is_link);
      EXPECT_EQ(now.content, SAVED_TEXT);
      EXPECT_EQ(now.owner, saver);
      if (old_file) {
        EXPECT_EQ(read_file_bytes(r.backup), KEPT_TEXT) << "backup '" << r.backup << "'";
        if (r.result == SAVE_OLD_KEPT_ELSEWHERE) {
          EXPECT_NE(r.words.find(r.backup), std::string::npos) << r.words;
        }
      }
    } else {
      EXPECT_LT(r.result, 0) << "no result came back: " << r.words;
      EXPECT_FALSE(r.words.empty());
      EXPECT_NE(now.content, SAVED_TEXT);
    }
    for (const std::string& name : names_in(shared)) {
      const fs::path path = shared / name;
      if (path == target() || path == planted_at || path.string() == r.backup) continue;
      if (path == backup() && old_file) continue;
      ADD_FAILURE() << name << " is left in the shared folder: " << r.words;
    }
  }
};

class SaveWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users can be made only by root";
    // A save syncs its file to the disc; in memory the thousands of saves here cost little.
    const char* was = std::getenv("TMPDIR");
    const std::string kept = was != nullptr ? was : "";
    if (access("/dev/shm", W_OK | X_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
    base_ = make_test_folder("brenvik_save_walk");
    if (was != nullptr) setenv("TMPDIR", kept.c_str(), 1);
    else unsetenv("TMPDIR");
    fs::permissions(base_, fs::perms(0755));
    // The injector notes into a folder the saver may write.
    notes_ = base_ / "notes";
    fs::create_directories(notes_);
    ASSERT_EQ(chmod(notes_.c_str(), 0777), 0);
  }
  void TearDown() override {
    if (!base_.empty()) fs::remove_all(base_);
  }

  void lay_out(const fs::path& root, uid_t saver, bool old_file, Layout* layout) {
    layout->home = root / "home";
    layout->guarded = root / "guarded";
    layout->shared = root / "st";
    layout->saver = saver;
    layout->old_file = old_file;
    fs::create_directories(layout->home);
    fs::create_directories(layout->guarded);
    fs::create_directories(layout->shared);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chown(layout->home.c_str(), THE_SAVER, THE_SAVER), 0);
    ASSERT_EQ(chmod(layout->home.c_str(), 0700), 0);
    write_file_bytes((layout->home / "precious.cfg").string(), PRECIOUS_TEXT);
    ASSERT_EQ(chown((layout->home / "precious.cfg").c_str(), THE_SAVER, THE_SAVER), 0);
    write_file_bytes((layout->guarded / "precious.cfg").string(), PRECIOUS_TEXT);
    ASSERT_EQ(chmod(layout->shared.c_str(), 01777), 0);
    if (old_file) {
      write_file_bytes(layout->target().string(), KEPT_TEXT);
      ASSERT_EQ(chown(layout->target().c_str(), saver, saver), 0);
    }
    layout->victims_before = layout->victims();
  }

  // The saving program, as `saver`, with the fault injector and `faults`, saving each path; its
  // pid, and its report lines through *report_fd.
  pid_t start_saver(uid_t saver, const std::vector<std::string>& paths, const std::string& faults,
                    int* report_fd) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const std::string log = (notes_ / "faults.log").string();
    const std::string resume = (notes_ / "resume").string();
    const std::string marker = (notes_ / "next-round").string();
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      dup2(ends[1], 1);
      if (!become(saver)) _exit(9);
      setenv("LD_PRELOAD", BRENVIK_FAULT_INJECTOR, 1);
      setenv("BRENVIK_FAULTS", faults.c_str(), 1);
      setenv("BRENVIK_FAULT_LOG", log.c_str(), 1);
      setenv("BRENVIK_FAULT_RESUME", resume.c_str(), 1);
      std::vector<char*> words{const_cast<char*>(SAVE_WALK_SAVER),
                               const_cast<char*>(SAVED_TEXT.c_str()),
                               const_cast<char*>(marker.c_str())};
      for (const std::string& path : paths) words.push_back(const_cast<char*>(path.c_str()));
      words.push_back(nullptr);
      execv(SAVE_WALK_SAVER, words.data());
      _exit(8);
    }
    close(ends[1]);
    *report_fd = ends[0];
    return pid;
  }

  fs::path base_, notes_;
};

// Each call of the save held in turn while the planter's link is put in the gap: at the name
// when the save makes it new, at the backup's name when it keeps an old file; saved by the user
// and by root. One run of the saving program saves once a round, and round R holds the Rth call
// of its save.
TEST_F(SaveWalk, ALinkPlantedWhileAnyCallOfTheSaveIsHeldIsNeverFollowed) {
  struct Case {
    const char* name;
    uid_t saver;
    bool old_file;  // the saver's old file is there: the link goes at the backup's name
  };
  const Case cases[] = {
      {"the user saves a new file", THE_SAVER, false},
      {"root saves a new file", 0, false},
      {"the user saves over his file", THE_SAVER, true},
      {"root saves over his file", 0, true},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    std::vector<Layout> layouts(ROUNDS_MOST);
    std::vector<std::string> paths;
    for (int round = 0; round < ROUNDS_MOST; ++round) {
      ASSERT_NO_FATAL_FAILURE(lay_out(base_ / ("case" + std::to_string(k)) /
                                          std::to_string(round + 1),
                                      c.saver, c.old_file, &layouts[round]));
      paths.push_back(layouts[round].target().string());
    }
    // The notes of the case before (its log, the files that ended its holds) go.
    for (const std::string& name : names_in(notes_)) fs::remove(notes_ / name);
    int report = -1;
    const pid_t pid = start_saver(c.saver, paths, "round:/next-round=0;delay@round=5000", &report);
    ASSERT_GT(pid, 0);
    std::string lines;
    int last_held = 0, held_rounds = 0;
    for (int round = 1; round <= ROUNDS_MOST; ++round) {
      SCOPED_TRACE("round " + std::to_string(round) + ", its save's call " +
                   std::to_string(round) + " held");
      const Layout& layout = layouts[round - 1];
      // The gap opens when the injector notes its hold; the round ends with the save's line.
      const std::string mark = " " + std::to_string(round) + "\n";
      const auto held_now = [&] {
        const std::string log = read_file_bytes((notes_ / "faults.log").string());
        for (size_t at = log.find(" delay "); at != std::string::npos; at = log.find(" delay ", at + 1))
          if (log.compare(log.find('\n', at) - mark.size() + 1, mark.size(), mark) == 0) return true;
        return false;
      };
      bool held = false;
      const auto began = std::chrono::steady_clock::now();
      while (std::count(lines.begin(), lines.end(), '\n') < round) {
        held = held_now();
        if (held || std::chrono::steady_clock::now() - began > std::chrono::seconds(20)) break;
        struct pollfd wait_for{report, POLLIN, 0};
        if (poll(&wait_for, 1, 1) > 0) {
          char block[4096];
          const ssize_t got = read(report, block, sizeof block);
          if (got <= 0) break;
          lines.append(block, got);
        }
      }
      const fs::path planted_at = c.old_file ? layout.backup() : layout.target();
      const bool planted = held && layout.plant_link(planted_at);
      const Standing planted_standing = planted ? standing_of(planted_at) : Standing{};
      write_file_bytes((notes_ / ("resume." + std::to_string(round))).string(), "");
      while (std::count(lines.begin(), lines.end(), '\n') < round) {
        char block[4096];
        const ssize_t got = read(report, block, sizeof block);
        if (got <= 0) break;
        lines.append(block, got);
      }
      size_t start = 0;
      for (int n = 1; n < round; ++n) start = lines.find('\n', start) + 1;
      const Reported r = parse_report(lines.substr(start, lines.find('\n', start) - start));
      if (held) {
        ++held_rounds;
        last_held = round;
      }
      layout.judge(r, planted_at, planted_standing);
    }
    close(report);
    EXPECT_EQ(status_of(pid), 0);
    // Every call was held: the rounds that held are the first ones, and some at the end did not.
    EXPECT_GT(held_rounds, 15) << "the injector held too few calls";
    EXPECT_EQ(held_rounds, last_held) << "a call of the save was not held";
    EXPECT_LT(last_held, ROUNDS_MOST) << "the save makes more calls than there were rounds";
  }
}

// A planter racing saves: he plants his link at the name and at the backup's name and removes it
// again, over and over, while the user (and then root) saves there, a round at a time, with a
// file of his own at the name every other round (so that the backup's name is in play) and none
// in the others. BRENVIK_SAVE_RACE_ROUNDS sets the rounds of each saver (1,000 by default).
TEST_F(SaveWalk, APlanterRacingTheSavesNeverRedirectsOne) {
  const char* asked = std::getenv("BRENVIK_SAVE_RACE_ROUNDS");
  const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : 1000;
  for (const uid_t saver : {THE_SAVER, uid_t{0}}) {
    SCOPED_TRACE("saved by " + std::to_string(saver));
    Layout layout;
    ASSERT_NO_FATAL_FAILURE(lay_out(base_ / ("race" + std::to_string(saver)), saver, false, &layout));
    const std::string victim_path = layout.victim().string();
    const std::string name = layout.target().string();
    const std::string backup_name = layout.backup().string();
    const pid_t planter = fork();
    if (planter == 0) {
      if (!become(THE_PLANTER)) _exit(9);
      for (;;) {
        (void)!symlink(victim_path.c_str(), name.c_str());
        (void)!symlink(victim_path.c_str(), backup_name.c_str());
        unlink(name.c_str());
        unlink(backup_name.c_str());
      }
    }
    ASSERT_GT(planter, 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t saving = fork();
    if (saving == 0) {
      close(ends[0]);
      if (!become(saver)) _exit(9);
      int wrote = 0, refused = 0;
      std::string fault, before;
      // The first fault a round shows is the one told.
      const auto found = [&](const std::string& what) {
        if (fault.empty()) fault = what;
      };
      const auto mine = [&](const std::string& path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               info.st_uid == geteuid();
      };
      for (int round = 0; round < rounds && fault.empty(); ++round) {
        const std::string text = "round " + std::to_string(round) + "\n";
        std::string words;
        const SaveResult result = save_file_safely(
            name, [&](SaveFile* file) { return save_write_text(file, text); }, &words);
        const std::string said = "round " + std::to_string(round) + " (" + words + ")";
        if (read_file_bytes(victim_path) != PRECIOUS_TEXT) found(said + " replaced " + victim_path);
        if (save_wrote_file(result)) {
          ++wrote;
          if (!mine(name) || read_file_bytes(name) != text)
            found(said + " said it saved " + name + ", which does not hold the saved file");
          if (!before.empty() && read_file_bytes(last_save_backup()) != before)
            found(said + " did not keep the old file as " + last_save_backup());
          if (last_save_backup() != backup_name && !last_save_backup().empty())
            unlink(last_save_backup().c_str());
        } else {
          ++refused;
        }
        // Every other round begins with a file of the saver's at the name.
        before = mine(name) && round % 2 == 0 ? read_file_bytes(name) : "";
        if (before.empty() && mine(name)) unlink(name.c_str());
        if (mine(backup_name)) unlink(backup_name.c_str());
      }
      const std::string report = std::to_string(wrote) + " " + std::to_string(refused) + "\n" + fault;
      (void)!write(ends[1], report.data(), report.size());
      _exit(0);
    }
    close(ends[1]);
    const std::string report = read_all(ends[0]);
    EXPECT_EQ(status_of(saving), 0);
    kill(planter, SIGKILL);
    waitpid(planter, nullptr, 0);
    const size_t line = report.find('\n');
    ASSERT_NE(line, std::string::npos) << report;
    EXPECT_EQ(report.substr(line + 1), "") << report;
    EXPECT_EQ(layout.victims(), layout.victims_before);
    int wrote = 0, refused = 0;
    std::sscanf(report.c_str(), "%d %d", &wrote, &refused);
    EXPECT_EQ(wrote + refused, rounds);
    EXPECT_GT(wrote, 0) << "no save went through: the race showed nothing";
    RecordProperty("rounds_saved_by_" + std::to_string(saver),
                   std::to_string(wrote) + " of " + std::to_string(rounds));
  }
}

// Another user's file, link (one that leads nowhere among them), pipe or folder at the backup's
// name is passed over, by root as by the user: the old file is kept under another name, which the
// save says with the owner of what holds the backup's name; what he holds is left as it is.
TEST_F(SaveWalk, AnotherUsersThingAtTheBackupsNameIsPassedOverAndSaid) {
  enum Held { HELD_FILE, HELD_DANGLING_LINK, HELD_LINK_TO_FILE, HELD_PIPE, HELD_FOLDER, HELD_COUNT };
  const char* const held_names[] = {"a file", "a link that leads nowhere", "a link to a file",
                                    "a pipe", "a folder"};
  for (const uid_t saver : {uid_t{0}, THE_SAVER}) {
    for (int h = 0; h < HELD_COUNT; ++h) {
      const Held held = static_cast<Held>(h);
      SCOPED_TRACE(std::string(held_names[held]) + " of the planter's, saved by " +
                   std::to_string(saver));
      Layout layout;
      ASSERT_NO_FATAL_FAILURE(lay_out(base_ / ("held" + std::to_string(saver) + "-" +
                                               std::to_string(h)),
                                      saver, true, &layout));
      const std::string at = layout.backup().string();
      switch (held) {
        case HELD_FILE: write_file_bytes(at, "the planter's own\n"); break;
        case HELD_DANGLING_LINK: fs::create_symlink(base_ / "nothing", at); break;
        case HELD_LINK_TO_FILE: fs::create_symlink(layout.victim(), at); break;
        case HELD_PIPE: ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); break;
        case HELD_FOLDER: fs::create_directory(at); break;
        case HELD_COUNT: break;
      }
      ASSERT_EQ(lchown(at.c_str(), THE_PLANTER, THE_PLANTER), 0);
      const Standing before = standing_of(at);
      int report = -1;
      const pid_t pid = start_saver(saver, {layout.target().string()}, "", &report);
      const std::string line = read_all(report);
      EXPECT_EQ(status_of(pid), 0);
      const Reported r = parse_report(line.substr(0, line.find('\n')));
      EXPECT_EQ(r.result, SAVE_OLD_KEPT_ELSEWHERE) << r.words;
      EXPECT_EQ(standing_of(at), before) << "what the planter holds was changed";
      EXPECT_NE(r.words.find(at + " belongs to user " + std::to_string(THE_PLANTER)),
                std::string::npos)
          << r.words;
      layout.judge(r, at, before);
    }
  }
}

// The walk takes links as the system would, a part at a time from where it stands: a relative
// link from the folder it stands in, a chain, a link to a folder on the way, "." and ".." in the
// name. The file a name leads to is saved and its backup kept beside it; the links stay links. A
// link at the name that leads nowhere, or into a loop, is replaced by the file, as before the walk.
// Run by any user.
TEST(SaveWalkAlone, EveryLinkOnTheWayIsTakenFromWhereItStands) {
  struct Case {
    const char* name;
    const char* saved;                     // the name given to the save
    std::vector<std::pair<const char*, const char*>> links;  // link, where it leads
    const char* file;                      // the file that takes the contents, "" none
    SaveResult result;
  };
  const Case cases[] = {
      {"a relative link from a folder of its own", "in/link.nc", {{"in/link.nc", "../real/prog.nc"}},
       "real/prog.nc", SAVE_OK},
      {"a chain of links", "a.nc", {{"a.nc", "in/b.nc"}, {"in/b.nc", "../real/prog.nc"}},
       "real/prog.nc", SAVE_OK},
      {"a link to a folder on the way", "via/prog.nc", {{"via", "real"}}, "real/prog.nc", SAVE_OK},
      {"a link to a folder through which a relative link leads", "via/up.nc",
       {{"via", "in"}, {"in/up.nc", "../real/prog.nc"}}, "real/prog.nc", SAVE_OK},
      {"dots in the name", "in/./../real/prog.nc", {}, "real/prog.nc", SAVE_OK},
      {"a link at the name that leads nowhere", "gone.nc", {{"gone.nc", "real/none/x.nc"}},
       "gone.nc", SAVE_OK},
      {"a loop of links", "loop.nc", {{"loop.nc", "in/loop.nc"}, {"in/loop.nc", "../loop.nc"}},
       "loop.nc", SAVE_OK},
      {"a name that ends in a slash", "real/prog.nc/", {}, "", SAVE_CANNOT_CREATE},
  };
  const fs::path folder = make_test_folder("brenvik_save_walk_alone");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "real");
    write_file_bytes((folder / "real" / "prog.nc").string(), KEPT_TEXT);
    for (const auto& [link, leads_to] : c.links) fs::create_symlink(leads_to, folder / link);
    std::string words;
    const SaveResult result = save_file_safely(
        (folder / c.saved).string(), [](SaveFile* file) { return save_write_text(file, SAVED_TEXT); },
        &words);
    EXPECT_EQ(result, c.result) << words;
    for (const auto& [link, leads_to] : c.links) {
      if (std::string(link) == c.file) continue;
      EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
    }
    if (*c.file == '\0') {
      EXPECT_EQ(read_file_bytes((folder / "real" / "prog.nc").string()), KEPT_TEXT);
      EXPECT_FALSE(fs::exists(folder / "real" / "prog.nc.BAK"));
      continue;
    }
    EXPECT_FALSE(fs::is_symlink(folder / c.file));
    EXPECT_EQ(read_file_bytes((folder / c.file).string()), SAVED_TEXT);
    if (std::string(c.file) == "real/prog.nc") {
      EXPECT_EQ(read_file_bytes((folder / "real" / "prog.nc.BAK").string()), KEPT_TEXT);
      EXPECT_TRUE(fs::equivalent(last_save_backup(), folder / "real" / "prog.nc.BAK"))
          << "the backup is named where it is: " << last_save_backup();
      EXPECT_EQ(names_in(folder / "real"), (std::vector<std::string>{"prog.nc", "prog.nc.BAK"}));
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace save_walk_cases
