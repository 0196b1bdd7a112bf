// The names a save uses beside its target are its own: a working file made new (never a name
// something bears, never through a link), a backup that never replaces the run's input nor the
// backup of a file of another kind, and two saves at once, of one name or of one stem, each end
// whole or are told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

class SaveSideNames : public ::testing::Test {
 public:
  std::string at(const std::string& name) const { return folder_ + "/" + name; }

 protected:
  void SetUp() override {
    reset_files();
    folder_ = make_test_folder("brenvik_save_side_names").string();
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

bool write_new(SaveFile* file) { return save_write_text(file, "new"); }

// What stands beside a target before its save, and what the save must leave.
struct SideCase {
  const char* name;
  const char* target;
  std::function<void(SaveSideNames*)> plant;
  SaveResult result;
  std::vector<std::pair<const char*, const char*>> after;  // name, bytes ("" absent, "->" a link)
};

TEST_F(SaveSideNames, EachSideNameIsTheSavesOwnOrLeftAsItStands) {
  const SideCase cases[] = {
      {"a link planted at the working file's name is neither followed nor replaced", "out.nc",
       [](SaveSideNames* t) {
         write_file_bytes(t->at("out.nc"), "old");
         write_file_bytes(t->at("elsewhere"), "not the program's");
         fs::create_symlink(t->at("elsewhere"), t->at("out.nc.TMP"));
       },
       SAVE_OK,
       {{"out.nc", "new"}, {"out.nc.BAK", "old"}, {"elsewhere", "not the program's"}, {"out.nc.TMP", "->"}}},
      {"a link planted there that leads nowhere makes no file", "out.nc",
       [](SaveSideNames* t) { fs::create_symlink(t->at("made-by-the-link"), t->at("out.nc.TMP")); },
       SAVE_OK,
       {{"out.nc", "new"}, {"made-by-the-link", ""}, {"out.nc.TMP", "->"}}},
      {"a link planted at the old file's second name is left", "out.nc",
       [](SaveSideNames* t) {
         write_file_bytes(t->at("out.nc"), "old");
         write_file_bytes(t->at("elsewhere"), "not the program's");
         fs::create_symlink(t->at("elsewhere"), t->at("out.nc.BAK.TMP"));
       },
       SAVE_OK,
       {{"out.nc", "new"}, {"out.nc.BAK", "old"}, {"elsewhere", "not the program's"},
        {"out.nc.BAK.TMP", "->"}}},
      {"an input named like the working file is read, never consumed", "w.nc",
       [](SaveSideNames* t) {
         write_file_bytes(t->at("w.nc.TMP"), "the job");
         RunInput input;
         std::string error;
         ASSERT_EQ(take_run_input(t->at("w.nc.TMP"), {100}, "", &input, &error), INPUT_OK) << error;
       },
       SAVE_OK,
       {{"w.nc.TMP", "the job"}, {"w.nc", "new"}}},
      {"an input named like the backup is never replaced by it", "w.job",
       [](SaveSideNames* t) {
         write_file_bytes(t->at("w.job"), "old job");
         write_file_bytes(t->at("w.BAK"), "the drawing");
         RunInput input;
         std::string error;
         ASSERT_EQ(take_run_input(t->at("w.BAK"), {100}, "", &input, &error), INPUT_OK) << error;
       },
       SAVE_IS_INPUT,
       {{"w.BAK", "the drawing"}, {"w.job", "old job"}}},
      {"a job's backup stays when its print beside it is saved", "shop.pdf",
       [](SaveSideNames* t) {
         write_file_bytes(t->at("shop.job"), "the job");
         write_file_bytes(t->at("shop.BAK"), "the job's backup");
         write_file_bytes(t->at("shop.pdf"), "the old print");
       },
       SAVE_OK,
       {{"shop.BAK", "the job's backup"}, {"shop.job", "the job"}, {"shop.pdf", "new"},
        {"shop.pdf.BAK", "the old print"}}},
      {"a job keeps its backup under the stem the program offers back", "shop.job",
       [](SaveSideNames* t) {
         write_file_bytes(t->at("shop.job"), "the old job");
         write_file_bytes(t->at("shop.nc.BAK"), "the program's backup");
       },
       SAVE_OK,
       {{"shop.job", "new"}, {"shop.BAK", "the old job"}, {"shop.nc.BAK", "the program's backup"}}},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    reset_files();
    c.plant(this);
    std::string error;
    EXPECT_EQ(save_file_safely(at(c.target), write_new, &error), c.result) << error;
    for (const auto& [name, bytes] : c.after) {
      SCOPED_TRACE(name);
      if (std::string(bytes) == "->") EXPECT_TRUE(fs::is_symlink(at(name)));
      else if (*bytes == '\0') EXPECT_FALSE(fs::exists(fs::symlink_status(at(name))));
      else EXPECT_EQ(read_file_bytes(at(name)), bytes);
    }
    EXPECT_FALSE(fs::is_symlink(at(c.target))) << "the target is a file of its own";
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : c.after)
      if (*bytes != '\0') expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected) << "nothing else is left beside the target";
  }
}

// A save whose writer is held halfway, as on a slow disk, while another save runs whole: each
// has a working file of its own and each file ends whole. Of one name, the later keeps the
// earlier's file as its backup; of one stem, neither touches the other's file.
TEST_F(SaveSideNames, TwoSavesAtOnceEachEndWhole) {
  const std::string big(300000, 'A');
  struct Case {
    const char* slow_target;
    const char* quick_target;
    std::vector<std::pair<const char*, std::string>> after;
  };
  const Case cases[] = {
      {"same.nc", "same.dxf", {{"same.nc", "slow" + big}, {"same.dxf", "quick"}}},
      {"same.nc", "same.nc", {{"same.nc", "slow" + big}, {"same.nc.BAK", "quick"}}},
      {"same.job", "same.job", {{"same.job", "slow" + big}, {"same.BAK", "quick"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slow_target) + " held while " + c.quick_target + " is saved");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    int halfway[2], go_on[2];
    ASSERT_EQ(pipe(halfway), 0);
    ASSERT_EQ(pipe(go_on), 0);
    const pid_t slow = fork();
    ASSERT_GE(slow, 0);
    if (slow == 0) {
      std::string error;
      const SaveResult result = save_file_safely(
          at(c.slow_target),
          [&](SaveFile* file) {
            if (!save_write_text(file, "slow") || std::fflush(file->stream) != 0) return false;
            char byte = 'h';
            if (write(halfway[1], &byte, 1) != 1 || read(go_on[0], &byte, 1) != 1) return false;
            return save_write_text(file, big);
          },
          &error);
      _exit(result == SAVE_OK ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(halfway[0], &byte, 1), 1);
    std::string error;
    EXPECT_EQ(save_file_safely(at(c.quick_target),
                               [](SaveFile* file) { return save_write_text(file, "quick"); },
                               &error),
              SAVE_OK)
        << error;
    ASSERT_EQ(write(go_on[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(slow, &status, 0), slow);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the held save was not whole";
    for (int fd : {halfway[0], halfway[1], go_on[0], go_on[1]}) close(fd);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : c.after) {
      EXPECT_EQ(read_file_bytes(at(name)), bytes) << name;
      expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected) << "no working file is left";
  }
}

// A failure's words are checked, not assumed: a name another program changed while the save
// wrote is not called unchanged.
TEST_F(SaveSideNames, AFailureSaysWhenTheNameWasChangedMeanwhile) {
  write_file_bytes(at("job.job"), "old");
  std::string error;
  const auto changed_meanwhile = [this](SaveFile* file) {
    write_file_bytes(at("other"), "another program's");
    fs::rename(at("other"), at("job.job"));
    return save_write_text(file, "new") && false;
  };
  EXPECT_EQ(save_file_safely(at("job.job"), changed_meanwhile, &error), SAVE_WRITE_FAILED);
  EXPECT_FALSE(last_save_kept_old_file());
  EXPECT_NE(error.find("changed by another program"), std::string::npos) << error;
  const auto gives_up = [](SaveFile* file) { return save_write_text(file, "half") && false; };
  EXPECT_EQ(save_file_safely(at("job.job"), gives_up, &error), SAVE_WRITE_FAILED);
  EXPECT_TRUE(last_save_kept_old_file());
  EXPECT_EQ(error.find("changed by another program"), std::string::npos) << error;
}

// A folder moved or renamed while a save writes in it: the save leaves nothing there and says
// the true cause; the file there is as it was, under the folder's new name.
TEST_F(SaveSideNames, AFolderMovedMeanwhileIsNamedAsTheCauseAndLeftAsItWas) {
  const std::string moved = folder_ + "-moved";
  for (const bool writer_ends : {true, false}) {
    SCOPED_TRACE(writer_ends ? "the writer ends its work" : "the writer gives up");
    fs::remove_all(moved);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write_file_bytes(at("job.job"), "old");
    std::string error;
    const SaveResult result = save_file_safely(
        at("job.job"),
        [&](SaveFile* file) {
          fs::rename(folder_, moved);
          return save_write_text(file, "new") && writer_ends;
        },
        &error);
    EXPECT_LT(result, 0);
    EXPECT_NE(error.find(folder_ + " was moved or renamed"), std::string::npos) << error;
    EXPECT_EQ(error.find("changed by another program"), std::string::npos) << error;
    EXPECT_TRUE(last_save_kept_old_file());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(moved))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"job.job"}) << "the working file was left";
    EXPECT_EQ(read_file_bytes(moved + "/job.job"), "old");
    EXPECT_FALSE(fs::exists(folder_));
  }
  fs::remove_all(moved);
}

// A stream of nonsense is refused as soon as its head is read, whatever its bound.
TEST_F(SaveSideNames, AStreamIsRefusedByItsHeadAtOnce) {
  std::string bytes, error;
  // A bound the read would reach in a moment without the head check, so that its lack fails
  // here rather than holding the test.
  const int64_t bound = 64 << 20;
  const InputKind kind = {bound, [](const std::string& head) { return head.rfind("TAG", 0) == 0; },
                          "a tagged file"};
  EXPECT_EQ(read_run_input("/dev/zero", kind, &bytes, &error), INPUT_NOT_OF_KIND);
  EXPECT_NE(error.find("/dev/zero does not begin as a tagged file does"), std::string::npos) << error;
  EXPECT_EQ(read_run_input("/dev/urandom", {bound, head_is_text}, &bytes, &error),
            INPUT_NOT_OF_KIND);
  RunInput input;
  const InputKind files_only = {100, nullptr, "a picture", true};
  EXPECT_EQ(take_run_input("/dev/zero", files_only, "", &input, &error), INPUT_NOT_A_FILE);
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
}

}  // namespace
