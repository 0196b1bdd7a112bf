// Every name the folder takes can be saved, new or existing: a side name (working file, second
// name, backup) whose usual form would be too long is a short name of its own in the same folder,
// cut where a character begins, and two long names never share one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t LONGEST_NAME = 255;  // the file systems the suite runs on

class SaveLongNames : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_files();
    folder_ = make_test_folder("brenvik_save_long_names").string();
  }
  void TearDown() override {
    reset_files();
    fs::remove_all(folder_);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
  std::string folder_;
};

bool valid_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = text[i];
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                          : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

SaveResult save_text(const std::string& path, const std::string& text, std::string* error) {
  return save_file_safely(path, [&](SaveFile* file) { return save_write_text(file, text); }, error);
}

TEST_F(SaveLongNames, EveryLengthTheFolderTakesIsSavedNewAndAgain) {
  for (const char* extension : {".nc", ".job"}) {
    for (const bool multibyte : {false, true}) {
      for (size_t length = 200; length <= LONGEST_NAME; ++length) {
        const std::string name = name_of_bytes(length, extension, multibyte);
        SCOPED_TRACE(std::to_string(length) + " bytes, " + extension +
                     (multibyte ? ", multibyte" : ""));
        ASSERT_EQ(name.size(), length);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const std::string path = folder_ + "/" + name;
        std::string error;
        ASSERT_EQ(save_text(path, "first", &error), SAVE_OK) << error;
        ASSERT_EQ(save_text(path, "second", &error), SAVE_OK) << error;
        EXPECT_EQ(read_file_bytes(path), "second");
        const std::string backup = backup_path_of(path);
        const std::string backup_name = fs::path(backup).filename().string();
        EXPECT_EQ(last_save_backup(), backup);
        EXPECT_EQ(read_file_bytes(backup), "first");
        std::vector<std::string> expected = {name, backup_name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(), expected) << "nothing but the file and its backup";
        EXPECT_LE(backup_name.size(), LONGEST_NAME);
        EXPECT_TRUE(valid_utf8(backup_name)) << backup_name;
        // What stored files and the offer of a job's backup rely on: a name whose usual backup
        // fits keeps it.
        const std::string usual = std::string(extension) == ".job"
                                      ? name.substr(0, name.size() - 4) + ".BAK"
                                      : name + ".BAK";
        if (usual.size() <= LONGEST_NAME) EXPECT_EQ(backup_name, usual);
        else EXPECT_EQ(backup_name.substr(backup_name.size() - 4), ".BAK");
      }
    }
  }
}

// Two long names alike in all their first bytes keep backups of their own.
TEST_F(SaveLongNames, TwoLongNamesKeepBackupsOfTheirOwn) {
  const std::string first = folder_ + "/" + name_of_bytes(LONGEST_NAME, "1.nc", false);
  const std::string second = folder_ + "/" + name_of_bytes(LONGEST_NAME, "2.nc", false);
  std::string error;
  for (const std::string& path : {first, second}) {
    ASSERT_EQ(save_text(path, "old " + path.substr(path.size() - 4), &error), SAVE_OK) << error;
    ASSERT_EQ(save_text(path, "new", &error), SAVE_OK) << error;
  }
  EXPECT_NE(backup_path_of(first), backup_path_of(second));
  EXPECT_EQ(read_file_bytes(backup_path_of(first)), "old 1.nc");
  EXPECT_EQ(read_file_bytes(backup_path_of(second)), "old 2.nc");
  EXPECT_EQ(names().size(), 4u);
}

}  // namespace
