// What the old file carried is kept on the new one or said, with a status: its permissions, its
// access list and extended attributes (never a wider access than the list gave), and its other
// hard links, which go on naming the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/run_output.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_told;
void keep_told(const std::string& text, bool) { g_told.push_back(text); }

class SaveCarries : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_files();
    g_told.clear();
    set_save_notice(keep_told);
    folder_ = make_test_folder("brenvik_save_carries").string();
  }
  void TearDown() override {
    set_save_notice(nullptr);
    reset_files();
    fs::remove_all(folder_);
  }
  std::string at(const std::string& name) const { return folder_ + "/" + name; }
  SaveResult save_new(const std::string& name) {
    std::string error;
    const SaveResult result = save_file_safely(
        at(name), [](SaveFile* file) { return save_write_text(file, "new"); }, &error);
    EXPECT_TRUE(save_wrote_file(result)) << error;
    return result;
  }
  std::string told() const {
    std::string all;
    for (const std::string& line : g_told) all += line + "\n";
    return all;
  }
  std::string folder_;
};

mode_t mode_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// An access list in the system's stored form: version 2, then tag, permissions, id per entry.
std::string access_list(const std::vector<std::array<uint32_t, 3>>& entries) {
  std::string bytes;
  const auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}
constexpr uint32_t NO_ID = 0xFFFFFFFFu;
constexpr uint32_t NOBODY = 65534;
// user::rw- user:nobody:r-- group::r-- mask::rw- other::---
const std::string READ_FOR_NOBODY =
    access_list({{0x01, 6, NO_ID}, {0x02, 4, NOBODY}, {0x04, 4, NO_ID}, {0x10, 6, NO_ID},
                 {0x20, 0, NO_ID}});

std::string attribute(const std::string& path, const char* name) {
  std::string value(1024, '\0');
  const ssize_t length = getxattr(path.c_str(), name, value.data(), value.size());
  if (length < 0) return "(none: " + std::string(std::strerror(errno)) + ")";
  value.resize(static_cast<size_t>(length));
  return value;
}

// The old out.nc with the access list and an attribute of the user's; false (with why) where
// the file system keeps neither.
bool give_access_list_and_attribute(const std::string& path, std::string* why) {
  write_file_bytes(path, "old");
  if (chmod(path.c_str(), 0660) != 0 ||
      setxattr(path.c_str(), "user.customer", "42", 2, 0) != 0 ||
      setxattr(path.c_str(), "system.posix_acl_access", READ_FOR_NOBODY.data(),
               READ_FOR_NOBODY.size(), 0) != 0) {
    *why = std::string("this file system keeps no access lists or user attributes: ") +
           std::strerror(errno);
    return false;
  }
  return true;
}

TEST_F(SaveCarries, TheAccessListAndAttributesGoOnTheNewFile) {
  std::string why;
  if (!give_access_list_and_attribute(at("out.nc"), &why)) GTEST_SKIP() << why;
  const mode_t before = mode_of(at("out.nc"));
  EXPECT_EQ(save_new("out.nc"), SAVE_OK);
  EXPECT_EQ(read_file_bytes(at("out.nc")), "new");
  EXPECT_EQ(attribute(at("out.nc"), "user.customer"), "42");
  EXPECT_EQ(attribute(at("out.nc"), "system.posix_acl_access"), READ_FOR_NOBODY);
  EXPECT_EQ(mode_of(at("out.nc")), before) << "the group bits are the list's mask";
  EXPECT_EQ(last_save_lost(), "");
  EXPECT_EQ(save_exit_status(SAVE_OK), EXIT_STATUS_DONE);
}

// Where the list cannot go on the new file, its group gets no more than the list gave it
// (read, not the mask's read and write), and the loss is told with a status.
TEST_F(SaveCarries, AnAccessListThatCannotBeKeptNeverWidensAccessAndIsSaid) {
  std::string why;
  if (!give_access_list_and_attribute(at("out.nc"), &why)) GTEST_SKIP() << why;
  g_files.fail_attribute_copy = EOPNOTSUPP;
  EXPECT_EQ(save_new("out.nc"), SAVE_OK);
  EXPECT_EQ(read_file_bytes(at("out.nc")), "new");
  EXPECT_EQ(mode_of(at("out.nc")) & 0070, 0040u) << "the group may now write";
  const std::string lost = last_save_lost();
  EXPECT_NE(lost.find("access list"), std::string::npos) << lost;
  EXPECT_NE(lost.find("user.customer"), std::string::npos) << lost;
  EXPECT_NE(told().find(lost), std::string::npos) << told();
  EXPECT_EQ(save_exit_status(SAVE_OK), EXIT_STATUS_PARTIAL);
}

// Permissions the file system refused to set are said, naming both, with a status.
TEST_F(SaveCarries, PermissionsThatCouldNotBeSetAreSaid) {
  write_file_bytes(at("out.nc"), "old");
  ASSERT_EQ(chmod(at("out.nc").c_str(), 0664), 0);
  g_files.fail_mode_change = EPERM;
  EXPECT_EQ(save_new("out.nc"), SAVE_OK);
  EXPECT_EQ(read_file_bytes(at("out.nc")), "new");
  const std::string lost = last_save_lost();
  EXPECT_NE(lost.find("0600, not 0664"), std::string::npos) << lost;
  EXPECT_NE(told().find(lost), std::string::npos) << told();
  EXPECT_EQ(save_exit_status(SAVE_OK), EXIT_STATUS_PARTIAL);
  // The next save that keeps everything is done again.
  g_files.fail_mode_change = 0;
  ASSERT_EQ(chmod(at("out.nc").c_str(), 0664), 0);
  EXPECT_EQ(save_new("out.nc"), SAVE_OK);
  EXPECT_EQ(last_save_lost(), "");
  EXPECT_EQ(save_exit_status(SAVE_OK), EXIT_STATUS_DONE);
}

// A second name of the old program (a hard link) goes on naming the old program: the save says
// which, and says nothing of its own side names left by a save stopped dead.
TEST_F(SaveCarries, TheOldFilesOtherNamesAreNamed) {
  fs::create_directory(at("elsewhere"));
  const struct {
    const char* what;
    std::vector<std::string> links;
    const char* said;  // in what the save tells; "" nothing told
  } cases[] = {
      {"no other name", {}, ""},
      {"a second name beside it", {"machine-current.nc"}, "machine-current.nc"},
      {"a name in another folder", {"elsewhere/copy.nc"}, "1 other name in other folders"},
      {"a second name a stopped save left", {"a.nc.BAK.TMP"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_told.clear();
    write_file_bytes(at("a.nc"), "old");
    for (const std::string& name : c.links) ASSERT_EQ(link(at("a.nc").c_str(), at(name).c_str()), 0);
    EXPECT_EQ(save_new("a.nc"), SAVE_OK);
    EXPECT_EQ(read_file_bytes(at("a.nc")), "new");
    for (const std::string& name : c.links) EXPECT_EQ(read_file_bytes(at(name)), "old");
    if (*c.said == '\0') {
      EXPECT_EQ(last_save_lost(), "");
      EXPECT_EQ(told(), "");
    } else {
      EXPECT_NE(last_save_lost().find(c.said), std::string::npos) << last_save_lost();
      EXPECT_NE(told().find("still lead"), std::string::npos) << told();
      EXPECT_EQ(save_exit_status(SAVE_OK), EXIT_STATUS_PARTIAL);
    }
    for (const std::string& name : c.links) fs::remove(at(name));
  }
}

}  // namespace
