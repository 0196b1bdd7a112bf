// The programs run on the heap of large pages where it pays: started as a user starts them on a
// large input, where the system gives large pages only to those who ask, they start themselves
// again with the C library's tunable in their environment, keeping the tunables the user gave;
// on a small input, or where the system's mode makes the tunable change nothing, they start only
// once. A user who named the tunable keeps the choice. Read from the running program's own
// environment while it waits on a FIFO.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/large_page_heap.h"
#include "tests/support/item_grid_job.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The GLIBC_TUNABLES of the running process `pid`; "(none)" when its environment has none.
std::string tunables_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The C library parses the value where it stands, ending each tunable it took with a 0: the
  // ones after the first follow it as entries of their own.
  std::vector<std::string> entries;
  for (size_t at = 0; at < all.size(); at = all.find('\0', at) + 1) {
    entries.emplace_back(all.c_str() + at);
    if (all.find('\0', at) == std::string::npos) break;
  }
  const std::string key = "GLIBC_TUNABLES=";
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].rfind(key, 0) != 0) continue;
    std::string value = entries[k].substr(key.size());
    while (++k < entries.size() && entries[k].rfind("glibc.", 0) == 0) value += ":" + entries[k];
    return value;
  }
  return "(none)";
}

// brenvik-nc started on `job` into `out` with `tunables` (null: none) in its environment.
pid_t start_tool(const std::string& job, const std::string& out, const char* tunables) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env_text.emplace_back(*e);
  if (tunables != nullptr) env_text.push_back(std::string("GLIBC_TUNABLES=") + tunables);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(job.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The tunables brenvik-nc runs with, read while it waits on a FIFO: its job (a small one, read
// from the FIFO) or its program (the job a file, the program written into the FIFO).
std::string tunables_of_running_tool(const fs::path& folder, const std::string& big_job,
                                     const char* tunables) {
  const fs::path fifo = folder / "tool.fifo";
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) return "no FIFO";
  const bool small = big_job.empty();
  const pid_t pid = small ? start_tool(fifo.string(), (folder / "out.nc").string(), tunables)
                          : start_tool(big_job, fifo.string(), tunables);
  if (pid < 0) return "not started";
  // The open returns once the tool opened its end: its start is behind it.
  const int end = open(fifo.c_str(), (small ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  const std::string running = tunables_of(pid);
  if (end >= 0) {
    char block[65536];
    while (!small && read(end, block, sizeof block) > 0) {
    }
    close(end);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return running;
}

TEST(LargePageHeap, AProgramStartsAgainOnLargePagesForALargeInputOnly) {
  const fs::path folder = make_test_folder("large_pages");
  const std::string big_job = (folder / "grid.job").string();
  ASSERT_TRUE(write_item_grid_job(big_job, 100000, true));
  ASSERT_GE(static_cast<int64_t>(fs::file_size(big_job)), LARGE_PAGE_INPUT_BYTES);
  const bool asked = system_large_page_mode().find("[madvise]") != std::string::npos;
  const std::string on = std::string(LARGE_PAGE_TUNABLE) + "=1";
  const std::string off = std::string(LARGE_PAGE_TUNABLE) + "=0";
  const std::string other = "glibc.malloc.check=0";
  struct Case {
    const char* name;
    bool big;
    const char* given;
    std::string running;
  };
  const Case cases[] = {
      {"a large job", true, nullptr, asked ? on : "(none)"},
      {"a large job, another tunable", true, other.c_str(), asked ? other + ":" + on : other},
      {"a large job, the user's own choice", true, off.c_str(), off},
      {"a small job", false, nullptr, "(none)"},
      {"a small job, another tunable", false, other.c_str(), other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tunables_of_running_tool(folder, c.big ? big_job : "", c.given), c.running) << c.name;
  }
  fs::remove_all(folder);
}

// Whether a second start pays, by the system's mode as the kernel words it and the first file
// among the arguments.
TEST(LargePageHeap, ASecondStartPaysInTheMadviseModeOnALargeInput) {
  const fs::path folder = make_test_folder("large_page_pays");
  const std::string big = (folder / "big.job").string();
  const std::string small = (folder / "small.job").string();
  {
    std::ofstream(big).put('x');
    std::ofstream(small).put('x');
  }
  fs::resize_file(big, static_cast<uintmax_t>(LARGE_PAGE_INPUT_BYTES));
  const std::string program = "brenvik-nc", option = "--rotate", folder_name = folder.string();
  const std::string missing = (folder / "missing.job").string();
  struct Case {
    const char* name;
    const char* mode;
    std::vector<std::string> arguments;
    bool pays;
  };
  const char* madvise = "always [madvise] never";
  const Case cases[] = {
      {"madvise, a large input", madvise, {big, small}, true},
      {"madvise, options and a folder before it", madvise, {option, folder_name, missing, big}, true},
      {"madvise, a small input and a large old output", madvise, {small, big}, false},
      {"madvise, no file", madvise, {option, missing}, false},
      {"always", "[always] madvise never", {big}, false},
      {"never", "always madvise [never]", {big}, false},
      {"not told", "", {big}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> text = {program};
    text.insert(text.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& t : text) argv.push_back(t.data());
    argv.push_back(nullptr);
    EXPECT_EQ(large_page_heap_pays(argv.data(), c.mode), c.pays) << c.name;
  }
  fs::remove_all(folder);
}

}  // namespace
