// The names a save computes for each kind of output (its own, its backup, its working file, the
// old file's second name, the folder's turn) never meet those of another name a user may choose:
// a program named as a job's stem never takes the job's backup.
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// How each kind of output names itself from the stem a user chose.
struct OutputKind {
  const char* what;
  std::string (*own_name)(const std::string& stem);
};
const OutputKind OUTPUT_KINDS[] = {
    {"job", [](const std::string& s) { return s + ".job"; }},
    {"job, capitals", [](const std::string& s) { return s + ".JOB"; }},
    {"program with an extension", [](const std::string& s) { return s + ".nc"; }},
    {"program named as it stands", [](const std::string& s) { return s; }},
    {"program named as its job", [](const std::string& s) { return s + ".job.nc"; }},
    {"print", [](const std::string& s) { return s + ".pdf"; }},
    {"DXF", [](const std::string& s) { return s + ".dxf"; }},
    {"proof", [](const std::string& s) { return s + ".v3d"; }},
    {"preferences", [](const std::string& s) { return s + ".KR5"; }},
    {"tool list", [](const std::string& s) { return s + ".fed"; }},
    {"name ending in a dot", [](const std::string& s) { return s + "."; }},
};

bool same_name(const std::string& a, const std::string& b) {
  // A FAT disc holds names without regard to case.
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A name the program keeps for its own side files is no name a user chooses for an output.
bool is_side_name(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot + 1);
  return same_name(extension, "BAK") || same_name(extension, "TMP");
}

struct ComputedNames {
  std::string own, backup, scratch, second;
};
ComputedNames names_of(const std::string& folder, const std::string& name) {
  ComputedNames n;
  n.own = folder + "/" + name;
  n.backup = backup_path_of(n.own);
  n.scratch = scratch_path_of(n.own);
  n.second = n.backup + ".TMP";
  return n;
}

// A stem as users make them: letters, digits and dots, "job" and its capitals among them.
std::string random_stem(std::mt19937* source) {
  static const char* const PIECES[] = {"a", "b", "7", "plate", ".", "job", "JOB", "nc", ".", "x"};
  const int count = 1 + static_cast<int>((*source)() % 4);
  std::string stem;
  for (int i = 0; i < count; ++i) stem += PIECES[(*source)() % std::size(PIECES)];
  return stem;
}

TEST(SaveNameTable, NoTwoNamesAUserChoosesShareASideName) {
  const std::string folder = make_test_folder("brenvik_save_name_table").string();
  std::mt19937 source(1220);
  int pairs = 0;
  for (int round = 0; round < 3000; ++round) {
    const OutputKind& kind_a = OUTPUT_KINDS[source() % std::size(OUTPUT_KINDS)];
    const OutputKind& kind_b = OUTPUT_KINDS[source() % std::size(OUTPUT_KINDS)];
    // Half the rounds give both kinds one stem, as a job, its program and its print have.
    const std::string stem_a = random_stem(&source);
    const std::string stem_b = round % 2 == 0 ? stem_a : random_stem(&source);
    const std::string name_a = kind_a.own_name(stem_a), name_b = kind_b.own_name(stem_b);
    if (same_name(name_a, name_b) || is_side_name(name_a) || is_side_name(name_b)) continue;
    ++pairs;
    const ComputedNames a = names_of(folder, name_a), b = names_of(folder, name_b);
    const std::vector<std::pair<const char*, std::string>> of_a = {
        {"name", a.own}, {"backup", a.backup}, {"working file", a.scratch},
        {"second name", a.second}};
    const std::vector<std::pair<const char*, std::string>> of_b = {
        {"name", b.own}, {"backup", b.backup}, {"working file", b.scratch},
        {"second name", b.second}};
    for (const auto& [what_a, path_a] : of_a) {
      for (const auto& [what_b, path_b] : of_b) {
        EXPECT_FALSE(same_name(path_a, path_b))
            << kind_a.what << " " << name_a << " (its " << what_a << ") and " << kind_b.what << " "
            << name_b << " (its " << what_b << ") both use " << path_a;
      }
      for (const char* turn : {".brenvik-save-turn", ".brenvik-save-turn-1000"})
        EXPECT_FALSE(same_name(path_a, folder + "/" + turn)) << name_a << " takes the turn's name";
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(pairs, 1000);
  fs::remove_all(folder);
}

bool write_text_of(SaveFile* file, const std::string& text) { return save_write_text(file, text); }

void save_text(const std::string& path, const std::string& text) {
  std::string error;
  ASSERT_EQ(save_file_safely(path, [&](SaveFile* f) { return write_text_of(f, text); }, &error),
            SAVE_OK)
      << path << ": " << error;
}

// A job saved twice keeps its old file as the backup the program offers back; a program then
// saved twice under the job's stem keeps its own backup and leaves the job's alone.
TEST(SaveNameTable, AProgramNamedAsAJobsStemLeavesTheJobsBackup) {
  const struct {
    const char* job;
    const char* program;
  } cases[] = {{"plate7.job", "plate7"}, {"a.b.job", "a.b"}, {"prog.nc.job", "prog.nc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " beside " + c.program);
    reset_files();
    const std::string folder = make_test_folder("brenvik_save_job_stem").string();
    const std::string job = folder + "/" + c.job, program = folder + "/" + c.program;
    save_text(job, "job one");
    save_text(job, "job two");
    const std::string job_backup = last_save_backup();
    save_text(program, "program one");
    save_text(program, "program two");
    EXPECT_NE(last_save_backup(), job_backup);
    EXPECT_EQ(read_file_bytes(job_backup), "job one") << "the job's backup was taken";
    EXPECT_EQ(read_file_bytes(last_save_backup()), "program one");
    EXPECT_EQ(read_file_bytes(job), "job two");
    EXPECT_EQ(read_file_bytes(program), "program two");
    fs::remove_all(folder);
  }
  reset_files();
}

}  // namespace
