// A save that reports success has its bytes on the disc, not only in the kernel's cache: the
// new file is synced, whole, before it takes the name, so that a power cut after "saved" can
// not leave an empty or half file under the job's name. The system's sync calls of this test
// program are counted here (the program's own definitions stand in front of the C library's
// for every call linked into it) and passed on to the kernel unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace {

struct SyncSeen {
  uint64_t device;
  uint64_t inode;
  int64_t size;  // the file's length when it was synced
};

std::mutex g_syncs_lock;
std::vector<SyncSeen> g_syncs;

void note_sync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  std::lock_guard<std::mutex> hold(g_syncs_lock);
  g_syncs.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size)});
}

}  // namespace

extern "C" int fsync(int fd) {
  note_sync(fd);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  note_sync(fd);
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

namespace fs = std::filesystem;

class SaveReachesTheDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_files();
    folder_ = make_test_folder("brenvik_synced");
    std::lock_guard<std::mutex> hold(g_syncs_lock);
    g_syncs.clear();
  }
  void TearDown() override {
    reset_files();
    fs::remove_all(folder_);
  }
  // Whether the file now at `path` was synced at its present length.
  static bool synced_whole(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    std::lock_guard<std::mutex> hold(g_syncs_lock);
    for (const SyncSeen& s : g_syncs)
      if (s.device == static_cast<uint64_t>(st.st_dev) &&
          s.inode == static_cast<uint64_t>(st.st_ino) && s.size == st.st_size)
        return true;
    return false;
  }
  fs::path folder_;
};

TEST_F(SaveReachesTheDisc, TheSavedFileIsSyncedWholeBeforeItIsNamed) {
  struct Case {
    const char* name;
    const char* old_contents;  // null: no file there yet
    size_t bytes;              // more than the save's stream gathers makes several writes
    SaveBackup backup;
  };
  const Case cases[] = {
      {"a new file", nullptr, 17, SAVE_KEEP_BACKUP},
      {"a file replaced, its backup kept", "old", 17, SAVE_KEEP_BACKUP},
      {"a file replaced without a backup", "old", 17, SAVE_NO_BACKUP},
      {"a file of several writes", "old", 300 * 1024 + 7, SAVE_KEEP_BACKUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / (std::string(c.name) + ".nc");
    if (c.old_contents != nullptr) write_file_bytes(target.string(), c.old_contents);
    const std::string contents(c.bytes, 'G');
    std::string error;
    ASSERT_EQ(save_file_safely(
                  target.string(),
                  [&contents](SaveFile* file) { return save_write_text(file, contents); }, &error,
                  c.backup),
              SAVE_OK)
        << error;
    ASSERT_EQ(fs::file_size(target), c.bytes);
    EXPECT_TRUE(synced_whole(target)) << "the saved file was never synced at its full length";
  }
}

}  // namespace
